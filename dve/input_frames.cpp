/*
 * Keeps input pictures loaded for the current frame and turns time-line positions into frames and
 * back. Each input has a `current` number naming the stored frame its buffer holds, with -1 for
 * not loaded. The two invalidating functions set it to -1, so they must run before InputReadFrame,
 * which skips the read when the number is unchanged; InputCorrect then works on the freshly read
 * buffer. ResultClipWrite is called once to begin, once per frame and once to end.
 */
#include "dve/input_frames.h"

#include <cstring>

#include "base/error.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "ddr/ddr_process.h"
#include "effects/module.h"
#include "platform/irisgl/gl.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"

// A lock of 0 still counts as a lock; InputReadFrame then clamps it to the first entry.
int32_t InputLockedFrame(int32_t lock, int32_t frame) { return lock != -1 ? lock : frame; }

int32_t InputReadFrame(const ClipStruct* clip, int32_t frame, uint8_t* buffer, int32_t& current, bool read) {
  if (!clip || !buffer || clip->Frames <= 0 || !clip->Frame) return 0;
  // Clamped before the shift to an entry index, so that no frame number overflows.
  const int32_t i = frame < 1 ? 0 : frame > clip->Frames ? clip->Frames - 1 : frame - 1;
  // In a 10-frame clip, frames 0 and 1 give entry 0, and frames 10 and 25 give entry 9. The stored
  // frame's number is compared rather than the position, so neighbouring entries that name the
  // same frame cause one read.
  const int32_t no = clip->Frame[i].No;
  if (no == current) return 0;
  if (read && ModelNeighbours.ReadFrame) ModelNeighbours.ReadFrame(no, buffer);
  current = no;
  return 1;
}

void InputDropIfCorrectionMoves(Correction* correction, int32_t& current, int32_t frame, int32_t loadedAt) {
  // Inputs already marked not loaded skip the comparison, and an input without a correction keeps
  // its picture.
  if (current != -1 && correction && CorrCompareMotionValues(correction, float(frame), float(loadedAt)) == 0)
    current = -1;
}

void InputCorrect(Correction* correction, uint8_t* buffer, int32_t frame, uint8_t* work) {
  if (!correction || !work) return;
  // The result is built in the work buffer and copied back when the call reports one; otherwise
  // the picture stays as read. Both buffers must hold FrameByteSize bytes.
  if (ColourIndirectProcessBuffer(correction, buffer, nullptr, nullptr, work, frame))
    std::memcpy(buffer, work, size_t(FrameByteSize));
}

int32_t TimeLineFrame(int32_t x, int32_t left, int32_t width, int32_t frames) {
  if (x < left) return 1;
  if (x >= left + width || width <= 0) return frames;
  // For a bar at 100, 200 wide, with 50 frames, x 100 gives 1 and x 299 gives 49; the last frame
  // comes from x 300 onwards.
  return int32_t(double(frames - 1) * double(x - left) / double(width) + 1);
}

int32_t TimeLineMarker(int32_t left, int32_t width, int32_t current, int32_t frames) {
  if (frames <= 1) return left;
  // Taking 3 off the width keeps the marker inside the bar: at 100, 203 wide, with 51 frames,
  // frame 26 gives 200 and frame 51 gives 300, drawn up to 303. The early return avoids dividing
  // by zero.
  return left + int32_t(double(current - 1) / double(frames - 1) * double(width - 3));
}

void TimeLineDraw(int32_t current, int32_t frames) {
  const int32_t x = TimeLineMarker(ButtonCanvasLeft, ButtonCanvasRight - ButtonCanvasLeft, current, frames);
  uint8_t colour = 0;
  if (MenuItem) colour = MenuItem->Status == 1 ? MenuItem->ActiveColor : MenuItem->InActiveColor;
  cpack(MenuColors[colour].Display);
  rectfs(Scoord(x), ButtonCanvasBottom, Scoord(x + 3), ButtonCanvasTop);
}

void ResultClipWrite(uint8_t* buffer, int32_t begin, int32_t end, int32_t index) {
  constexpr int ErrorStoreFull = 113;
  if (begin) {
    ReelAllocateClip(DestinationReel, 0, DestinationClip);
    DdrProcessBegin();
  } else if (end) {
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    DdrProcessEnd(0, DestinationClipPtr ? DestinationClipPtr->Frames : 0);
  } else {
    if (!DestinationClipPtr) return;
    // The frame is taken before its entry is added, so that a full store leaves the clip
    // holding only the frames written, never an entry naming no frame; an entry the clip
    // cannot take gives its frame back.
    const int32_t no = clipstore::allocFreeFrame();
    if (no < 0) {
      ReelCenterClip(DestinationReel, DestinationClip, 0);
      Error(ErrorStoreFull);
    }
    ModuleAddResultEntry(no);
    if (ModelNeighbours.WriteFrame) ModelNeighbours.WriteFrame(no, buffer);
    DdrProcessRecordFrame(buffer, index);
  }
}

void InputRereadLeavingOff(int32_t mode, int32_t previous, int32_t& current) {
  // Only the step from 0 to another mode drops the picture; a change from 1 to 2 keeps it.
  if (previous == 0 && mode != 0) current = -1;
}
