// The edit classes of the clip model: the base of clips computed from other clips, the shot
// (a range of frames of one clip), the transition that joins two shots of a montage and its
// one kind, the dissolve, which keeps its mixed frames in the frame store.
#pragma once

#include <cstdint>

#include "model/mo_video.h"

class MoMontage;

// The most frames a stored edit may claim: a dissolve and a timewarp (either way); a
// montage's shots, each and together, up to the larger bound. A damaged length word is
// refused before anything is sized by it.
constexpr int32_t MaxStoredEditLength = 1 << 22;
constexpr int32_t MaxStoredMontageLength = 1 << 26;

// The values a stored edit's words may hold. The readers refuse anything else as damage, so the
// constructors and setters keep to them too: a value saved outside them would mark the stream
// damaged and lose everything saved after it.
inline bool MoStorableRenderMode(long m) { return m == RENDER_FRAMES || m == RENDER_FIELDS; }
inline bool MoStorableDissolveType(long t) { return t >= DISSOLVE_BLEND && t <= DISSOLVE_DARKER; }
inline bool MoStorableDissolveLength(long n) { return n >= 0 && n <= MaxStoredEditLength; }
// A negative length is a reversed timewarp.
inline bool MoStorableTimewarpLength(long n) { return n >= -MaxStoredEditLength && n <= MaxStoredEditLength; }
inline bool MoStorableSourceLength(long n) { return n >= 0 && n <= MaxStoredMontageLength; }

class MoVEdit : public MoVideo {
 public:
  MoVEdit() = default;
  MoVEdit(const MoVEdit& o) = default;
  ~MoVEdit() override;

  int whatIs() const override { return ClassIdMoVEdit; }
  bool isA(int id) const override { return id == ClassIdMoVEdit || MoVideo::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  MoClip* dup(int) override { return new MoVEdit(*this); }
  const char* getDescription() override { return constructDescription("Edit"); }
};

class MoShot : public PoBase {
 public:
  MoShot() = default;
  MoShot(const MoClipPointer& clip, long in, long out) : clip(clip), in(int32_t(in)), out(int32_t(out)) {}
  MoShot(const MoShot& o) : PoBase(o), clip(o.clip), in(o.in), out(o.out) {}
  MoShot& operator=(const MoShot& o) {
    clip = o.clip;
    in = o.in;
    out = o.out;
    return *this;
  }
  ~MoShot() override;

  int whatIs() const override { return ClassIdMoShot; }
  bool isA(int id) const override { return id == ClassIdMoShot || PoBase::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  long getLength() const { return long(out) - in + 1; }

  MoClipPointer clip;
  int32_t in = 0;
  int32_t out = -1;
};

class MoTransition : public PoBase {
 public:
  MoTransition() = default;
  // A copy keeps the computed state; its owner binds it to shots.
  MoTransition(const MoTransition& o) : PoBase(o), computed(o.computed) {}
  ~MoTransition() override;

  int whatIs() const override { return ClassIdMoTransition; }
  bool isA(int id) const override { return id == ClassIdMoTransition || PoBase::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  virtual MoTransition* dup() { return nullptr; }
  virtual long getLength() { return 0; }
  virtual void setLength(const long&) {}
  virtual int mustRecompute() { return computed <= 0; }
  virtual void recompute(ComputeModes mode) {
    if (mode != COMPUTE_LAYOUT) computed = 1;
  }
  virtual ClipFrame* getFrames(long& count) {
    count = 0;
    return nullptr;
  }
  virtual void setFrames(const long*) {}
  virtual void setMustRecompute() { computed = 0; }

  void setShots(const MoShot& prev, const MoShot& next) {
    prevShot = &prev;
    nextShot = &next;
  }

  const MoShot* prevShot = nullptr;
  const MoShot* nextShot = nullptr;
  int32_t computed = 0;
};

struct DissolveInfoStruct {
  long length;
  DissolveTypes type;
  RenderingModes renderMode;
  ChannelStruct* curve;
};

struct DissolveFrameInfoStruct {
  ClipFrame* outgoing;
  ClipFrame* incoming;
  float first;
  float second;
};

class MoDissolve : public MoTransition {
 public:
  MoDissolve() : MoDissolve(0, DISSOLVE_BLEND, RENDER_FRAMES, nullptr) {}
  MoDissolve(long length, DissolveTypes type, RenderingModes mode, ChannelStruct* curve);
  MoDissolve(const MoDissolve& o);
  MoDissolve& operator=(const MoDissolve&) = delete;
  ~MoDissolve() override;

  int whatIs() const override { return ClassIdMoDissolve; }
  bool isA(int id) const override { return id == ClassIdMoDissolve || MoTransition::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  MoTransition* dup() override { return new MoDissolve(*this); }
  long getLength() override { return length; }
  void setLength(const long& n) override;
  int mustRecompute() override;
  // Mode 0 blackens the frames; any other mode computes them, frame by frame, until the user
  // interrupts.
  void recompute(ComputeModes mode) override;
  ClipFrame* getFrames(long& count) override {
    count = length;
    return entries();
  }
  // The frames' references pass to the dissolve.
  void setFrames(const long* numbers) override;

  void getParameters(long& len, DissolveTypes& t, RenderingModes& m, const ChannelStruct*& c);
  void setParameters(long len, DissolveTypes t, RenderingModes m, ChannelStruct* c);
  ChannelStruct* getCurve();
  void getInfo(DissolveInfoStruct& info);
  void getInfoOnFrame(long j, DissolveFrameInfoStruct& info);
  const char* getSetupName() const { return setupName.text(); }

  DissolveTypes type;
  RenderingModes renderMode;
  int32_t length;

 private:
  void allocateBlack(long n);
  // The entries, allocated black on first use: a dissolve read from a stream holds only its
  // length until its frames are restored, rendered or asked for.
  ClipFrame* entries();
  void releaseFrames();
  void keepCurve(ChannelStruct* c);
  void weights(long j, float* first, float* second);
  // The source entries mixed into transition frame j; null where a shot or entry is missing.
  ClipFrame* outgoingEntry(long j);
  ClipFrame* incomingEntry(long j);

  ClipFrame* frames = nullptr;  // null: `length` black entries not yet allocated
  ChannelStruct* curve = nullptr;
  PoString setupName;
  bool curveLoadTried = false;
};

// The entry of a clip's frame, or null when the clip has none there.
ClipFrame* MoEntryOf(MoClip* clip, long frame);

// Curves through the hooks: a copy (null for none), disposal and comparison (both present,
// same structure and keys).
ChannelStruct* MoCurveCopy(ChannelStruct* c);
void MoCurveDispose(ChannelStruct*& c);
bool MoCurvesEqual(ChannelStruct* a, ChannelStruct* b);

PoBase* createMoVEdit();
PbError readMoVEdit(PoInput& in, PoBase* obj);
PoBase* createMoShot();
PbError readMoShot(PoInput& in, PoBase* obj);
PoBase* createMoTransition();
PbError readMoTransition(PoInput& in, PoBase* obj);
PoBase* createMoDissolve();
PbError readMoDissolve(PoInput& in, PoBase* obj);
