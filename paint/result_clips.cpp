/*
 * Writes the painted canvas and mask back as frames of the result clips, sharing frames by
 * reference count and taking a fresh one when a write would change a picture that someone else
 * shows. A save counts the free frames it will take, creates a missing clip, extends it to the
 * frame count, converts the picture to 24 bits in IP_Buffer and stores it in the current entry.
 * Creating, extending and appending keep the clip pointers, frame totals and reference counts in
 * step. The canvas store, the mask store and the detach copy all use IP_Buffer, so its content
 * lasts only until the next of them.
 */
#include "paint/result_clips.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "frames/frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "paint/buffers.h"
#include "paint/entry.h"
#include "paint/modes.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "shell/cursor.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"

int32_t paintDestinationFrameCount = 0, paintMaskFrameCount = 0;
ClipStruct* MaskClipPtr = nullptr;
ClipFrame* MaskFramePtr = nullptr;
int32_t* MaskFrames = nullptr;
int32_t paintNoClipRefFrame = -1, paintNoClipRefFrameAllocated = 0;

namespace {

// The two modes with a matte input. The mask clip is created, extended and stored only while this
// holds.
bool matteMode() { return PaintClipSelect == PAINT_FRONT_MATTE_CLIP || PaintClipSelect == PAINT_FRONT_BACK_MATTE_CLIP; }

// A null count pointer, as for an input that is not there, reads as 0 frames.
int32_t count(const int32_t* frames) { return frames ? *frames : 0; }

// Frame i of an input clip, its last frame past its end; -1 for an empty input.
int32_t inputFrame(const ClipFrame* frames, const int32_t* n, int32_t i) {
  if (!frames || count(n) < 1) return -1;
  // With 3 frames, i = 1 gives entry 1 and i = 5 gives entry 2, the last one.
  return frames[i < *n ? i : *n - 1].No;
}

// The frame entry i of the destination clip shows until a canvas is stored into it.
int32_t sharedDestinationFrame(int32_t i) {
  if (PaintClipSelect == PAINT_NO_CLIP) return paintNoClipRefFrame;
  return inputFrame(FrontFramePtr, FrontFrames, i);
}
int32_t sharedMaskFrame(int32_t i) { return inputFrame(MatteFramePtr, MatteFrames, i); }

// 1 when storing into entry i takes a free frame: the entry does not exist yet (the clip is
// created or extended first and the entry then shows the input), shows the input's frame, or
// shares its frame with another holder.
int32_t takesFrame(bool exists, const ClipFrame* frames, const int32_t* n, int32_t i, int32_t shared) {
  // The tests run in this order because frames[i] may be read only once the clip exists and i lies
  // inside it.
  if (!exists || !frames || i >= count(n)) return 1;
  const int32_t no = frames[i].No;
  return no == shared || getFrameRef(no) >= 2 ? 1 : 0;
}

// Stores the 24-bit image into the entry with copy on write.
void storeEntry(ClipFrame& entry, int32_t shared, void* image) {
  // The input's frame is compared by number as well as by count, so it is not overwritten even if
  // its count should be 1. This condition must match takesFrame, or the free frames counted before
  // a save would not cover what the save takes.
  if (entry.No == shared || getFrameRef(entry.No) >= 2) {
    const int32_t old = entry.No;
    const int32_t fresh = allocFreeFrame();
    if (fresh < 0) Error(PaintErrorNoFreeFrame);
    // The entry keeps its old picture until the fresh frame holds the new one: a write that
    // fails gives the fresh frame back.
    try {
      WriteFrame(fresh, image);
    } catch (...) {
      decFrameRef(fresh);
      throw;
    }
    // The entry is switched before the old reference is dropped, so it does not point at a frame
    // it no longer holds.
    entry.No = fresh;
    decFrameRef(old);
    return;
  }
  // Here the entry is the frame's only holder, so the picture can be replaced in place without
  // taking a free frame.
  WriteFrame(entry.No, image);
}

// Entries [from, to) of `frames` each take `frame` with one more reference.
void holdFrame(ClipFrame* frames, int32_t from, int32_t to, int32_t frame) {
  // incFrameRef returns the frame number it was given, so counting the reference and filling the
  // entry are one step.
  for (int32_t k = from; k < to; ++k) frames[k].No = incFrameRef(frame);
}

// Shows the busy cursor for the length of a scope. The destructor puts back the glyph found at the
// start, also when a store unwinds with an error. Nested use works, since the inner object
// restores the glyph it found, not a fixed one; copying is disabled because a copy would restore
// it a second time.
class BusyCursor {
 public:
  BusyCursor() : glyph_(CursorCurrent) { CursorBusy(); }
  ~BusyCursor() { CursorChange(glyph_); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  int16_t glyph_;
};

void printClip(const ClipStruct* clip, int32_t position) {
  std::printf("clip nb = %d\n", position);
  std::printf("name = %s\n", clip->Name);
  std::printf("active frames cnt = %d\n", clip->Frames);
  std::printf("allocated frame cnt = %d\n", clip->Allocated);
  for (int32_t k = 0; k < clip->Frames; ++k)
    std::printf("clip->Frame[%d].No  = %d, refCnt = %d\n", k, clip->Frame[k].No, getFrameRef(clip->Frame[k].No));
}

void printDestination() {
  if (DestinationClipAllocated && DestinationClipPtr) printClip(DestinationClipPtr, DestinationClip);
  else std::printf("no destination clip allocated\n");
}

}  // namespace

void p_maskToIPBuffer() {
  IP_CopyChannel_Buffer(PaintMask, IP_Buffer, 1, 7, 32, 24);
  // The inversion works in place on the copy, so PaintMask keeps its own sense.
  if (PaintReverseMask == 1) IP_Negative_Buffer(IP_Buffer, IP_Buffer);
}

// Collects the frame numbers of both clips and sorts them, so that equal numbers form runs. A
// frame is freed when its run is as long as its reference count. With entries 4, 4, 9 and two
// references on each frame, 4 is freed and 9, which has one more holder elsewhere, is not: the
// result is 1. The two arguments must be different clips, or each reference would be counted
// twice.
int32_t p_framesFreedByDeleting(const ClipStruct* first, const ClipStruct* second) {
  std::vector<int32_t> held;
  for (const ClipStruct* clip : {first, second})
    for (int32_t k = 0; clip && clip->Frame && k < clip->Frames; ++k) held.push_back(clip->Frame[k].No);
  std::sort(held.begin(), held.end());
  int32_t freed = 0;
  for (size_t i = 0; i < held.size();) {
    size_t j = i;
    while (j < held.size() && held[j] == held[i]) ++j;
    // A shielded frame (a desktop save's) stays taken when its count drops to 0.
    if (held[i] >= 0 && getFrameRef(held[i]) == int32_t(j - i) && !getFrameShield(held[i])) ++freed;
    i = j;
  }
  return freed;
}

int32_t p_framesNeededToStore() { return p_framesNeededToStore(CanvasModified, MaskModified); }

int32_t p_framesNeededToStore(int32_t canvasModified, int32_t maskModified) {
  // The frame control counts from 1 and the clip entries from 0.
  const int32_t i = PaintFrameNumeric.Value - 1;
  int32_t need = 0;
  // The canvas and the mask are counted separately: with both modified in a matte mode and neither
  // clip created yet, the result is 2.
  if (canvasModified)
    need += takesFrame(DestinationClipAllocated, DestinationFramePtr, DestinationFrames, i, sharedDestinationFrame(i));
  if (matteMode() && maskModified)
    need += takesFrame(MaskClipAllocated, MaskFramePtr, MaskFrames, i, sharedMaskFrame(i));
  return need;
}

// The free frames are checked before anything else, so a shortage leaves the frame count, the
// previous pictures and the clips untouched.
void PaintSaveCurrentFrame() {
  const int32_t need = p_framesNeededToStore();
  if (need > 0 && getNbFreeFrames() < need) Error(PaintErrorNoFreeFrame);
  const int32_t i = PaintFrameNumeric.Value - 1;
  // A count lowered below the current frame is raised back to it before anything is stored:
  // the frame's entry must exist and the clip cannot shrink.
  if ((CanvasModified || (matteMode() && MaskModified)) && PaintFramesNumeric.Value < i + 1)
    PaintFramesNumeric.Value = i + 1;
  if (PaintMenu != 1) {
    PaintSaveBuffers();
    // The rotation brings the oldest buffer to the front, and the copy below overwrites it with
    // the current picture. Without the rotation the newest previous picture would be lost instead.
    PaintRotatePrevious();
    std::memcpy(PaintPrevious1, PaintDestination, size_t(FrameBufferSize));
  }
  if (CanvasModified) {
    BusyCursor busy;
    // Creation and extension come before the store because they make entry i exist and may replace
    // DestinationFramePtr.
    PaintAllocateDestinationClip();
    PaintExtendDestinationClip();
    IP_PixSizeChange_Buffer(PaintDestination, IP_Buffer, 32, 24);
    storeEntry(DestinationFramePtr[i], sharedDestinationFrame(i), IP_Buffer);
  }
  if (matteMode() && MaskModified) {
    BusyCursor busy;
    PaintAllocateMaskClip();
    PaintExtendMaskClip();
    p_maskToIPBuffer();
    storeEntry(MaskFramePtr[i], sharedMaskFrame(i), IP_Buffer);
  }
  // Cleared only after both stores. If the mask store fails, the canvas stays marked too and is
  // written again at the next save.
  MaskModified = CanvasModified = 0;
}

void PaintAllocateDestinationClip() {
  if (DestinationClipAllocated || PaintClipSelect == PAINT_NO_CLIP) return;
  const int32_t n = count(FrontFrames);
  // ReelAllocateClip also points the desktop's destination variables at the new clip, which
  // PaintAllocateMaskClip relies on and has to undo.
  ClipStruct* clip = ReelAllocateClip(DestinationReel, n, DestinationClip);
  if (!clip) return;
  for (int32_t k = 0; k < n; ++k) clip->Frame[k].No = incFrameRef(FrontFramePtr[k].No);
  DestinationClipAllocated = 1;
}

void PaintAllocateMaskClip() {
  if (!matteMode() || MaskClipAllocated) return;
  // The mask clip is made through the same reel call as the destination clip, which redirects the
  // destination variables. They are kept here, read out as the mask's variables after the call and
  // then put back.
  ClipStruct* const keptClip = DestinationClipPtr;
  ClipFrame* const keptFrames = DestinationFramePtr;
  int32_t* const keptCount = DestinationFrames;
  const int32_t matte = count(MatteFrames), front = count(FrontFrames);
  // The clip is as long as the longer input. With 3 matte and 5 front frames it gets 5 entries,
  // and entries 3 and 4 show the last matte frame.
  const int32_t n = matte > front ? matte : front;
  ClipStruct* clip = ReelAllocateClip(DestinationReel, n, DestinationClip);
  if (!clip) return;
  paintMaskFrameCount = n;
  MaskClipPtr = DestinationClipPtr;
  MaskFramePtr = DestinationFramePtr;
  MaskFrames = DestinationFrames;
  for (int32_t k = 0; k < n; ++k) MaskFramePtr[k].No = incFrameRef(sharedMaskFrame(k));
  DestinationClipPtr = keptClip;
  DestinationFramePtr = keptFrames;
  DestinationFrames = keptCount;
  MaskClipAllocated = 1;
}

void PaintExtendDestinationClip() {
  if (paintDestinationFrameCount >= PaintFramesNumeric.Value) return;
  BusyCursor busy;
  // With 10 frames so far and a count of 12, two entries are added, at positions 10 and 11.
  const int32_t n = PaintFramesNumeric.Value - paintDestinationFrameCount;
  if (PaintClipSelect != PAINT_NO_CLIP) PaintAllocateDestinationClip();
  if (DestinationClipPtr) {
    // Read before the clip grows, because it is the position of the first new entry.
    const int32_t from = DestinationClipPtr->Frames;
    const int32_t frame = PaintClipSelect == PAINT_NO_CLIP ? paintNoClipRefFrame : sharedDestinationFrame(count(FrontFrames));
    DestinationFramePtr = ClipAllocateFrames(DestinationClipPtr, n);
    holdFrame(DestinationFramePtr, from, from + n, frame);
  }
  paintDestinationFrameCount = PaintFramesNumeric.Value;
  // Raising the minimum keeps the control from going below the frames the clip now has.
  PaintFramesNumeric.Min = PaintFramesNumeric.Value;
}

void PaintExtendMaskClip() {
  if (!matteMode()) return;
  // Has to come before the comparison, since creating the clip sets paintMaskFrameCount.
  PaintAllocateMaskClip();
  if (!MaskClipPtr || paintMaskFrameCount >= PaintFramesNumeric.Value) return;
  const int32_t n = PaintFramesNumeric.Value - paintMaskFrameCount;
  const int32_t from = MaskClipPtr->Frames;
  MaskFramePtr = ClipAllocateFrames(MaskClipPtr, n);
  holdFrame(MaskFramePtr, from, from + n, sharedMaskFrame(count(MatteFrames)));
  paintMaskFrameCount = PaintFramesNumeric.Value;
}

// Unlike the extension, the new entry repeats the clip's own last picture, painted or not. Both
// entries then share one frame, so the next store into either of them takes a fresh frame and
// leaves the other as it was.
void PaintAppendDestinationFrame() {
  if (PaintClipSelect != PAINT_NO_CLIP) PaintAllocateDestinationClip();
  if (!DestinationClipPtr || DestinationClipPtr->Frames < 1) return;
  const int32_t last = DestinationClipPtr->Frames - 1;
  DestinationFramePtr = ClipAllocateFrames(DestinationClipPtr, 1);
  holdFrame(DestinationFramePtr, last + 1, last + 2, DestinationFramePtr[last].No);
  paintDestinationFrameCount = DestinationClipPtr->Frames;
  PaintFramesNumeric.Min = PaintFramesNumeric.Value;
}

void PaintAppendMaskFrame() {
  if (!matteMode()) return;
  PaintAllocateMaskClip();
  if (!MaskClipPtr || MaskClipPtr->Frames < 1) return;
  const int32_t last = MaskClipPtr->Frames - 1;
  MaskFramePtr = ClipAllocateFrames(MaskClipPtr, 1);
  holdFrame(MaskFramePtr, last + 1, last + 2, MaskFramePtr[last].No);
  paintMaskFrameCount = MaskClipPtr->Frames;
}

void PaintDetachMaskClip() {
  if (!MaskClipAllocated || !MaskClipPtr || !MatteClipPtr) return;
  ClipFrame* frames = MaskFramePtr;
  const int32_t n = MaskClipPtr->Frames;
  // One copy per distinct matte frame the clip still shows.
  int32_t need = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (!PaintClipHasFrame(frames[k].No, MatteClipPtr)) continue;
    bool seen = false;
    // Looks back over earlier entries so that a repeated frame counts once: entries 7, 7, 9, all
    // from the matte clip, need 2 copies.
    for (int32_t j = 0; j < k && !seen; ++j) seen = frames[j].No == frames[k].No;
    need += seen ? 0 : 1;
  }
  if (need > 0 && getNbFreeFrames() < need) Error(PaintErrorNoFreeFrame);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t old = frames[k].No;
    if (!PaintClipHasFrame(old, MatteClipPtr)) continue;
    ReadFrame(old, IP_Buffer);
    // The entry gives up its old frame only once the copy holds its picture; a write that
    // fails gives the copy back.
    const int32_t fresh = allocFreeFrame();
    if (fresh < 0) Error(PaintErrorNoFreeFrame);
    try {
      WriteFrame(fresh, IP_Buffer);
    } catch (...) {
      decFrameRef(fresh);
      throw;
    }
    decFrameRef(old);
    frames[k].No = fresh;
    // Later entries with the same old frame move to the copy now, each trading one reference. The
    // outer loop then passes over them, because the fresh frame is not in the matte clip.
    for (int32_t j = k + 1; j < n; ++j)
      if (frames[j].No == old) {
        decFrameRef(old);
        frames[j].No = incFrameRef(fresh);
      }
  }
}

int32_t PaintClipHasFrame(int32_t frame, const ClipStruct* clip) {
  if (!clip || !clip->Frame) return 0;
  for (int32_t k = 0; k < clip->Frames; ++k)
    if (clip->Frame[k].No == frame) return 1;
  return 0;
}

// Only the pointers move, no pixels. Afterwards PaintPrevious1 holds the oldest picture until the
// caller fills it.
void PaintRotatePrevious() {
  uint8_t* const third = PaintPrevious3;
  PaintPrevious3 = PaintPrevious2;
  PaintPrevious2 = PaintPrevious1;
  PaintPrevious1 = third;
}

void p_printPaintClips() {
  switch (PaintClipSelect) {
    case PAINT_NO_CLIP:
      std::printf("PAINT_NO_CLIP, no original clip\n");
      if (paintNoClipRefFrameAllocated)
        std::printf("paintNoClipRefFrame = %d, refCnt = %d\n", paintNoClipRefFrame, getFrameRef(paintNoClipRefFrame));
      else
        std::printf("paintNoClipRefFrame not allocated\n");
      printDestination();
      return;
    case PAINT_FRONT_CLIP:
    case PAINT_FRONT_BACK_CLIP:
      std::printf(PaintClipSelect == PAINT_FRONT_CLIP ? "PAINT_FRONT_CLIP\n" : "PAINT_FRONT_BACK_CLIP\n");
      std::printf("original clip\n");
      if (FrontClipPtr) printClip(FrontClipPtr, FrontClip);
      // The heading is left out when there is no clip, and printDestination then prints its own
      // line saying so.
      if (DestinationClipAllocated && DestinationClipPtr) std::printf("destination clip\n");
      printDestination();
      return;
    case PAINT_FRONT_MATTE_CLIP:
    case PAINT_FRONT_BACK_MATTE_CLIP:
      std::printf(PaintClipSelect == PAINT_FRONT_MATTE_CLIP ? "PAINT_FRONT_MATTE_CLIP\n" : "PAINT_FRONT_BACK_MATTE_CLIP\n");
      std::printf("original front clip\n");
      if (FrontClipPtr) printClip(FrontClipPtr, FrontClip);
      std::printf("original matte clip\n");
      if (MatteClipPtr) printClip(MatteClipPtr, MatteClip);
      if (DestinationClipAllocated && DestinationClipPtr) std::printf("destination clip\n");
      printDestination();
      if (MaskClipAllocated && MaskClipPtr) {
        std::printf("destination mask clip\n");
        printClip(MaskClipPtr, DestinationClip - 1);
      } else {
        std::printf("no mask clip allocated\n");
      }
      return;
    default:
      return;
  }
}
