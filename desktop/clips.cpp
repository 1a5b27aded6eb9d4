// The clip records of the desktop reels: creating, growing, moving and deleting them. Frame
// references of the entries go through the frame-reference calls the clip model uses.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/desktop.h"
#include "shell/base/error.h"
#include "shell/neighbours.h"

using namespace clipstore;

// Keeps the ordered list of clip records of each reel and the destination that new results follow.
// Creating, moving and deleting all pass through insertRecord and removeRecord, which keep the
// vector, the reel's clip count, its role indices and the destination globals in step. Records and
// their frame arrays come from calloc and realloc, so they are released with free. Each change
// ends by marking the reels it touched dirty.
std::vector<ClipRecord*> Clip[ReelCount];
int16_t DestinationClip = -1;
int16_t DestinationReel = -1;
ClipRecord* DestinationClipRecord = nullptr;
int32_t DestinationFrame = 0;
ClipFrame* DestinationFramePtr = nullptr;

namespace {

constexpr int32_t FrameAllocationStep = 25;

bool visibleReel(int16_t reel) { return reel != ReelHidden && reel != ReelHiddenSecond; }

// The place a record goes after `position`: the end when position is -1 or past the last.
int16_t insertionIndex(int16_t reel, int16_t position) {
  int16_t n = Reel[reel].Clips;
  // With 3 clips, position 0 gives index 1, while -1, 2 or 7 gives 3.
  return position < 0 || position >= n ? n : int16_t(position + 1);
}

void forEachIndex(int16_t reel, void (*fn)(int16_t& index, int16_t at), int16_t at) {
  ReelRecord& r = Reel[reel];
  fn(r.Front, at);
  fn(r.Back, at);
  fn(r.Matte, at);
  fn(r.View, at);
}

// An index equal to `at` also shifts, since its clip was pushed up by one; -1 stays -1.
void indexInserted(int16_t& index, int16_t at) {
  if (index >= at) ++index;
}
// Removing clip 1 turns index 3 into 2, and an index of 1 into -1 (no clip).
void indexRemoved(int16_t& index, int16_t at) {
  if (index == at) index = -1;
  else if (index > at) --index;
}

void insertRecord(int16_t reel, int16_t at, ClipRecord* rec) {
  Clip[reel].insert(Clip[reel].begin() + at, rec);
  Reel[reel].Clips = int16_t(Clip[reel].size());
  forEachIndex(reel, indexInserted, at);
  // This index moves even for a hidden reel, while the reel and record below do not, so callers
  // read the destination before an insert.
  DestinationClip = at;
  if (visibleReel(reel)) {
    DestinationReel = reel;
    DestinationClipRecord = rec;
    DestinationFrame = 0;
    DestinationFramePtr = rec->Frame;
  }
}

ClipRecord* removeRecord(int16_t reel, int16_t position) {
  ClipRecord* rec = Clip[reel][size_t(position)];
  Clip[reel].erase(Clip[reel].begin() + position);
  Reel[reel].Clips = int16_t(Clip[reel].size());
  forEachIndex(reel, indexRemoved, position);
  // The caller may free the record next, so no destination pointer may still name it.
  if (DestinationClipRecord == rec) {
    DestinationClipRecord = nullptr;
    DestinationFramePtr = nullptr;
  }
  return rec;
}

bool validPlace(int16_t reel, int16_t position) {
  return reel >= 0 && reel < ReelCount && position >= 0 && position < Reel[reel].Clips;
}

}  // namespace

ClipRecord* ReelDoAllocateClip(int16_t reel, int32_t frames, int16_t position) {
  if (reel < 0 || reel >= ReelCount || frames < 0) return nullptr;
  auto* rec = static_cast<ClipRecord*>(std::calloc(1, sizeof(ClipRecord)));
  if (!rec) Error(323);
  rec->Tag = ClipRecordTag;
  const NumericRecord* fps = ShellNeighbours.FramesPerSecondNumeric;
  rec->FramesPerSecond = int16_t(fps ? fps->Value : 0);
  try {
    ClipAllocateFrames(rec, frames);
  } catch (...) {
    // Only the record needs freeing: a failed allocation leaves its Frame null.
    std::free(rec);
    throw;
  }
  // Inserted last, so an error above leaves the reel unchanged.
  insertRecord(reel, insertionIndex(reel, position), rec);
  ReelDisplayDirty(reel);
  return rec;
}

void ClipAllocateFrames(ClipRecord* clip, int32_t delta) {
  int64_t want = int64_t(clip->Frames) + delta;
  if (want < 0) want = 0;
  // Leaves room for rounding up to a whole step without passing 32 bits.
  if (want > INT32_MAX - FrameAllocationStep) Error(323);
  if (want > clip->Allocated) {
    // Rounds up to whole steps: 25 allocated and 60 wanted gives 2 steps, so 75.
    int64_t steps = (want - clip->Allocated + FrameAllocationStep - 1) / FrameAllocationStep;
    int64_t allocated = clip->Allocated + steps * FrameAllocationStep;
    // The array may move, so entry pointers taken before a growth must be fetched again.
    void* grown = std::realloc(clip->Frame, size_t(allocated) * sizeof(ClipFrame));
    if (!grown) Error(323);
    clip->Frame = static_cast<ClipFrame*>(grown);
    clip->Allocated = int32_t(allocated);
  }
  for (int64_t i = clip->Frames; i < want; ++i) {
    clip->Frame[i] = ClipFrame{};
    clip->Frame[i].No = FrameBlack;
  }
  // Shrinking lowers only the count; the storage stays for later growth.
  clip->Frames = int32_t(want);
}

void ClipDoMove(int16_t oldReel, int16_t oldPosition, int16_t newReel, int16_t newPosition) {
  if (!validPlace(oldReel, oldPosition) || newReel < 0 || newReel >= ReelCount) return;
  ClipRecord* rec = removeRecord(oldReel, oldPosition);
  // The place is worked out after the removal, so within one reel newPosition counts the clips
  // without the moved one.
  insertRecord(newReel, insertionIndex(newReel, newPosition), rec);
  ReelDisplayDirty(oldReel);
  ReelDisplayDirty(newReel);
}

void ClipDoDelete(int16_t reel, int16_t position) {
  if (!validPlace(reel, position)) return;
  // Unlinked before the references are dropped and the memory freed, so the reel never lists a
  // dead record.
  ClipRecord* rec = removeRecord(reel, position);
  for (int32_t i = 0; i < rec->Frames; ++i) decFrameRef(rec->Frame[i].No);
  std::free(rec->Frame);
  std::free(rec);
  ReelDisplayDirty(reel);
}

void ReelDoCenterClip(int16_t reel, int16_t position, int32_t frame) {
  if (!validPlace(reel, position)) return;
  int32_t before = 0;
  for (int16_t p = 0; p < position; ++p) before += Clip[reel][size_t(p)]->Frames;
  // Centre counts frames from the reel's start: after clips of 10 and 20 frames, frame 5 gives 35.
  Reel[reel].Centre = before + frame;
  ReelDisplayDirty(reel);
}

void SetAbbreviatedClipName(ClipRecord* clip) {
  size_t n = std::strlen(clip->Name);
  // A short name is copied with its terminator; a longer one keeps its last 19 characters after
  // the dots.
  if (n < size_t(ClipAbbreviatedNameSize)) std::memcpy(clip->AbbreviatedName, clip->Name, n + 1);
  else std::snprintf(clip->AbbreviatedName, sizeof clip->AbbreviatedName, "... %s", clip->Name + n - 19);
}

// Stereo 16-bit samples at 48 kHz, levels untouched.
void resetAudioParams(AudioParams* params) {
  *params = AudioParams{};
  params->channels = 2;
  params->queueSize = 48000;
  params->sampFmt = 1;
  params->width = 2;
  params->floatMax = 1.0;
  params->inputRate = 48000;
  params->outputRate = 48000;
}

int16_t ReelClipCount(int16_t reel) { return reel >= 0 && reel < ReelCount ? Reel[reel].Clips : 0; }

ClipRecord* ReelClipAt(int16_t reel, int16_t position) {
  // Any reel or position out of range gives null.
  return validPlace(reel, position) ? Clip[reel][size_t(position)] : nullptr;
}
