// Video clips: the common base of sources and edits, the source whose recipe is its list of
// frames, the virtual source that shows one reserved frame everywhere, and the state-word
// functions of a desktop frame entry.
#pragma once

#include "model/mo_clip.h"

inline int32_t SetFlag(int32_t word, int32_t bits) { return word | bits; }
inline int32_t CheckFlag(int32_t word, int32_t bits) { return word & bits; }
// Clears the bits and everything above the lowest 16.
inline int32_t FilterFlag(int32_t word, int32_t bits) { return word & (bits ^ 0xFFFF); }

class MoVideo : public MoClip {
 public:
  MoVideo() = default;
  MoVideo(const MoVideo& o) = default;
  ~MoVideo() override;

  int whatIs() const override { return ClassIdMoVideo; }
  bool isA(int id) const override { return id == ClassIdMoVideo || MoClip::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  MoClip* dup(int) override { return new MoVideo(*this); }
  MoClipPointer commit() override;
  const char* getDescription() override { return "Video"; }
};

class MoVSource : public MoVideo {
 public:
  MoVSource() = default;
  MoVSource(const MoVSource& o) = default;
  explicit MoVSource(MoVideo& o) : MoVideo(o) {}
  ~MoVSource() override;

  int whatIs() const override { return ClassIdMoVSource; }
  bool isA(int id) const override { return id == ClassIdMoVSource || MoVideo::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  // A source is shared as it stands: only a non-zero argument makes a copy.
  MoClip* dup(int copy) override { return copy ? new MoVSource(*this) : this; }
  ClipRecord* render(ComputeModes mode) override;
  const char* getDescription() override;
  virtual MoClipPointer commit(short reel, short position);
  using MoVideo::commit;

  static MoVSource* extract(MoClip* source, long first, long last);

  int32_t reserved = 0;
};

class MoVSrcVirtual : public MoVSource {
 public:
  MoVSrcVirtual() = default;
  MoVSrcVirtual(long frame, long length);
  MoVSrcVirtual(const MoVSrcVirtual& o) = default;
  ~MoVSrcVirtual() override;

  int whatIs() const override { return ClassIdMoVSrcVirtual; }
  bool isA(int id) const override { return id == ClassIdMoVSrcVirtual || MoVSource::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  MoClip* dup(int copy) override { return copy ? new MoVSrcVirtual(*this) : this; }
  long GetLength() override { return length; }
  ClipFrame* GetInfoOnFrame(long frame, int* info) override;
  ClipRecord* render(ComputeModes mode) override;

  // The frame shown and the number of positions (this length hides the clip's stored one).
  int32_t frame = FrameBlack;
  int32_t length = 0;
};

PoBase* createMoVideo();
PbError readMoVideo(PoInput& in, PoBase* obj);
PoBase* createMoVSource();
PbError readMoVSource(PoInput& in, PoBase* obj);
PoBase* createMoVSrcVirtual();
PbError readMoVSrcVirtual(PoInput& in, PoBase* obj);
