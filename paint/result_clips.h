// The clips paint leaves on the desktop: the destination clip (the desktop's destination
// role) and, in the matte modes, the mask clip beside it. Both start as references to their
// input's frames (the front clip's, the matte clip's; past an input's end its last frame) and
// a frame is copied only when a painted canvas or mask is stored into it.
#pragma once

#include <cstdint>

#include "desktop/desktop.h"

// Frames the destination and the mask clip have, or will have when created.
extern int32_t paintDestinationFrameCount, paintMaskFrameCount;
// The mask clip while MaskClipAllocated is 1: its record, frame entries and frame count.
extern ClipStruct* MaskClipPtr;
extern ClipFrame* MaskFramePtr;
extern int32_t* MaskFrames;
// The blank frame PAINT_NO_CLIP paints on, filled with WipeColor; it holds one reference of
// its own from entry to end and one per clip entry that still shows it.
extern int32_t paintNoClipRefFrame, paintNoClipRefFrameAllocated;

// Error: the partition has too few free frames to store the canvas and the mask.
constexpr int PaintErrorNoFreeFrame = 398;

// Stores the canvas (when CanvasModified) and, in the matte modes, the mask (when
// MaskModified) of the current frame into the result clips, creating and extending them as
// needed. The frames the store must take are counted first: with too few free it reports
// error 398 before writing anything and both flags stay set. With PaintReverseMask on the
// mask is stored inverted; PaintMask itself is left as it is.
void PaintSaveCurrentFrame();
// The free frames the store of the current frame would take; the second form as if the
// canvas and the mask had those modified flags.
int32_t p_framesNeededToStore();
int32_t p_framesNeededToStore(int32_t canvasModified, int32_t maskModified);
// The mask as it is stored: its red byte as a 24-bit grey picture in IP_Buffer, inverted with
// PaintReverseMask on.
void p_maskToIPBuffer();
// The frames that deleting the two clips (either may be null) would free: those no other
// holder shows and no shield keeps.
int32_t p_framesFreedByDeleting(const ClipStruct* first, const ClipStruct* second);

// Create the result clips when they do not exist yet (the destination clip never in
// PAINT_NO_CLIP, the mask clip only in the matte modes).
void PaintAllocateDestinationClip();
void PaintAllocateMaskClip();
// Grow the result clips to the frame count (PaintFramesNumeric): new entries show the
// input's last frame (the reference frame in PAINT_NO_CLIP).
void PaintExtendDestinationClip();
void PaintExtendMaskClip();
// Grow the result clips by the one frame just added to the frame count: the new entry shows
// the clip's previous last frame.
void PaintAppendDestinationFrame();
void PaintAppendMaskFrame();
// Gives the mask clip its own copy of every frame it still shares with the matte clip;
// entries that referred to one matte frame then share one copy. Error 398 before anything
// is copied when the partition has too few free frames.
void PaintDetachMaskClip();
// 1 when one of the clip's frame entries holds the frame number.
int32_t PaintClipHasFrame(int32_t frame, const ClipStruct* clip);
// The buffer of PaintPrevious3 becomes PaintPrevious1, PaintPrevious1's PaintPrevious2 and
// PaintPrevious2's PaintPrevious3.
void PaintRotatePrevious();

// The debug listing of the input and result clips of the current mode, on standard output.
void p_printPaintClips();
