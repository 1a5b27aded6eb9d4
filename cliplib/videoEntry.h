// The entry of a video clip: makes the segment that stores the clip's frames, with a slate
// of the frames shown on the desktop, and rebuilds the clip on the desktop from it.
#pragma once

#include "cliplib/clipEntry.h"

class VideoEntry : public ClipEntry {
 public:
  explicit VideoEntry(MoClip* clip = nullptr, const char* comment = nullptr) : ClipEntry(clip, comment) {}
  VideoEntry(const VideoEntry& o, DuplicationModes mode, int shareSegments) : ClipEntry(o, mode, shareSegments) {}
  ~VideoEntry() override;

  int whatIs() const override { return ClassIdVideoEntry; }
  bool isA(int cls) const override { return cls == ClassIdVideoEntry || ClipEntry::isA(cls); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  ArchiveEntry* duplicate(DuplicationModes mode, int shareSegments) override;
  ArchiveSeg* createSegment() override;
  void restoreFromSegment(int reel, int position, int third) override;

  static PoClass ignitor;
};

PoBase* createVideoEntry();
PbError readVideoEntry(PoInput& in, PoBase* obj);
