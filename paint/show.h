// Show, mask and preview controls.
#pragma once

#include <cstdint>

// 0 no mask, 1 the mask is painted ("MaskDraw"), 2 painting is limited by it ("MaskUse").
extern int32_t MaskMode;
// Packed colour (0xAABBGGRR) the mask is shown in.
extern uint32_t MaskColor;
// PaintShow: the show image is displayed with the picture; PaintShowTransp: the mask tint is
// drawn at half strength; PaintBoth: the mask is painted together with the canvas.
extern int32_t PaintShow, PaintShowTransp, PaintBoth;
// 0: the mask is what the show displays; otherwise the show image in PaintShowBuffer.
extern int32_t PaintShowSource;
// 1 when the mask changed since the colour-index mask view was last built.
extern int32_t DisplayDestMaskModified;
// PaintReverseMask: the mask is shown reversed (masks are inverted as they are loaded);
// PaintReverseMaskLock keeps it on, and the end of paint then reverses the whole mask clip.
extern int32_t PaintReverseMask, PaintReverseMaskLock;

// Message shown while the mask clip is reversed with progress.
constexpr int PaintMessageReverseMaskClip = 148;
// Inverts every stored frame of the mask clip once (entries sharing a frame invert it once),
// first creating the mask clip and giving it its own copies of the matte frames. Nothing
// while PaintFrameLock is set or outside the matte modes. showProgress: message 148 at each
// frame; interruptible: waits for the pen to be released, and a press stops the run.
void p_reverseMaskClip(int32_t showProgress, int32_t interruptible);
