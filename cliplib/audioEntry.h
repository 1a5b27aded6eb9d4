// The entry of an audio clip: makes the segment that stores the data frames holding the
// clip's samples, and gives them back to the clip on restore.
#pragma once

#include "cliplib/clipEntry.h"

class AudioEntry : public ClipEntry {
 public:
  explicit AudioEntry(MoClip* clip = nullptr, const char* comment = nullptr) : ClipEntry(clip, comment) {}
  AudioEntry(const AudioEntry& o, DuplicationModes mode, int shareSegments) : ClipEntry(o, mode, shareSegments) {}
  ~AudioEntry() override;

  int whatIs() const override { return ClassIdAudioEntry; }
  bool isA(int cls) const override { return cls == ClassIdAudioEntry || ClipEntry::isA(cls); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  ArchiveEntry* duplicate(DuplicationModes mode, int shareSegments) override;
  ArchiveSeg* createSegment() override;
  void restoreFromSegment(int reel, int position, int third) override;

  static PoClass ignitor;
};

PoBase* createAudioEntry();
PbError readAudioEntry(PoInput& in, PoBase* obj);
