#include "cliplib/videoEntry.h"

#include <string>
#include <vector>

#include "cliplib/archiveSeg.h"
#include "cliplib/slate.h"
#include "model/po_stream.h"
#include "zevezazave/frameRefMap.h"

VideoEntry::~VideoEntry() = default;

PbError VideoEntry::write(PoOutput& out) {
  PoOutput base(out, ClassIdClipEntry);
  return ClipEntry::write(base);
}

PbError VideoEntry::read(PoInput& in) { return poClassRead(in, *this); }

ArchiveEntry* VideoEntry::duplicate(DuplicationModes mode, int shareSegments) {
  return new VideoEntry(*this, mode, shareSegments);
}

ArchiveSeg* VideoEntry::createSegment() {
  MoClip* c = getClip();
  // The slate and the segment carry the same description: formatted once, and kept (by the
  // slate when it takes it) before anything else can format one over it.
  const char* d = getDescription();
  std::string description;
  auto* slate = new Slate(Slate::SLATE_VIDEO);
  if (ClipRecord* rec = c->getClipStructPtr(nullptr, nullptr)) {
    slate->setDescription(d);
    d = slate->getDescription();
    if (int32_t* shown = slate->makeFrameNbs(rec->Frames))
      for (int32_t i = 0; i < rec->Frames; ++i) shown[i] = rec->Frame[i].No;
    slate->setName(getDisplayName());
  } else if (d) {
    description = d;
    d = description.c_str();
  }
  long count = 0;
  long* saved = c->getFramesToSave(count);
  if (count < 0 || !saved) count = 0;
  auto* frames = new int32_t[size_t(count) + 1];
  for (long i = 0; i < count; ++i) frames[i] = int32_t(saved[i]);
  delete[] saved;
  auto* seg = new VideoArchiveSeg(getId(), getName(), getComment(), d, getCreationDate());
  seg->setSlate(slate);
  seg->setLentFrames(frames, int32_t(count), VideoArchiveSeg::SEQ_CLIP);
  return seg;
}

void VideoEntry::restoreFromSegment(int reel, int position, int) {
  CLIP_ASSERT(segment != nullptr, "seg != NULL", "videoEntry");
  auto* seg = dynamic_cast<VideoArchiveSeg*>(segment);
  if (!seg) return reportMissing("HAS STORED DATA OF ANOTHER KIND: NOT RESTORED");
  MoClip* c = getClip();
  int32_t n = 0;
  VideoArchiveSeg::FrameSeqType type;
  int32_t* frames = seg->getFrames(n, type);
  // A segment whose frames were not loaded would give a clip of none.
  if (!frames && n > 0) return reportMissing("HAS NO LOADED FRAMES: NOT RESTORED");
  // getFrames took one reference per frame for the clip. A plain clip takes them over only
  // once its record is made, so a raise before that leaves them to be given back here. A
  // montage hands them to its transitions one by one and keeps what it was given.
  bool ours = frames != nullptr;
  try {
    std::vector<long> numbers(size_t(frames ? n : 0));
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = frames[i];
    if (c->isA(ClassIdMoMontage)) ours = false;
    c->restoreFromSavedFrames(short(reel), short(position), numbers.data(), long(numbers.size()));
  } catch (...) {
    if (ours) decFrameRefs(frames, n);
    throw;
  }
  c->render(COMPUTE_LAYOUT);
  c->move(short(reel), short(position));
  if (centerClip) c->center(0);
}

PoBase* createVideoEntry() { return new VideoEntry; }
PbError readVideoEntry(PoInput& in, PoBase* obj) { return static_cast<VideoEntry*>(obj)->VideoEntry::read(in); }
PoClass VideoEntry::ignitor(ClassIdVideoEntry, "VideoEntry", createVideoEntry, readVideoEntry, ClassIdVideoEntry);
