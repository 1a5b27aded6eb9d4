// Show, mask and preview controls: moving pictures and masks between the canvas and the save
// buffers, mask drawing and mask use, the show image, the reversed and automatic masks, the
// preview of a source image while the pen or a key is held, and the disk-recorder preview.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"

// 0 no mask, 1 the mask is painted ("MaskDraw"), 2 painting is limited by it ("MaskUse").
extern int32_t MaskMode;
// PaintShow as it was when mask drawing started; leaving mask drawing puts it back.
extern int32_t maskDrawSavedShow;
// Packed colour (0xAABBGGRR) the mask is shown in.
extern uint32_t MaskColor;
// PaintShow: the show image is displayed with the picture; PaintShowTransp: the mask tint is
// drawn at half strength; PaintBoth: the mask is painted together with the canvas.
extern int32_t PaintShow, PaintShowTransp, PaintBoth;
// Where the show image comes from (PaintShowLoad); 0: the mask is what the show displays.
extern int32_t PaintShowSource;
// 1 when the mask changed since the colour-index mask view was last built.
extern int32_t DisplayDestMaskModified;
// PaintReverseMask: the mask is shown reversed (masks are inverted as they are loaded);
// PaintReverseMaskLock keeps it on, and the end of paint then reverses the whole mask clip.
extern int32_t PaintReverseMask, PaintReverseMaskLock;
// Gain in percent (0 to 1000) of the automatic mask.
extern NumericRecord PaintAutoGainNumeric;
// The palette words holding the two colours of the automatic mask.
constexpr int32_t PaintAutoMaskWord1 = 254, PaintAutoMaskWord2 = 255;

// Message shown while the mask clip is reversed with progress.
constexpr int PaintMessageReverseMaskClip = 148;
// Inverts every stored frame of the mask clip once (entries sharing a frame invert it once),
// first creating the mask clip and giving it its own copies of the matte frames. Nothing
// while PaintFrameLock is set or outside the matte modes. showProgress: message 148 at each
// frame; interruptible: waits for the pen to be released, and a press stops the run.
void p_reverseMaskClip(int32_t showProgress, int32_t interruptible);

// Loads PaintShowBuffer by PaintShowSource: 1, 2 the destination of the frame before or after
// the current one, 3, 4 the front of those frames, 5 the front, 6, 7, 8 the back of the frame
// before, after, or the current frame, 9 the saved picture. A frame that cannot be loaded gives
// the destination (1, 2) or the front (3, 4, 6 to 8). The saved mask, whose memory the show
// image takes, is written to its frame first.
void PaintShowLoad();

// Shows the image of `source` (4 front, 5 back, 6 saved picture, 8 the mask in grey, any other
// the destination; in mask drawing the mask, or the saved mask for 6) on the canvas until the
// pen is released (waitRelease 1) or while the key with device number `key` is held, then puts
// the canvas back as it was.
void p_previewSource(int32_t waitRelease, int32_t key, int32_t source);
// Waits for a press and returns the packed colour of the screen pixel under the pointer.
uint32_t p_readScreenPixel();

// Menu actions. SavePictureMask and RestorePicture act on the picture outside mask drawing and
// on the mask in it; Alt alone swaps which save buffer they use. RestorePicture keeps an undo
// copy of what it replaces.
void SavePictureMask();
void RestorePicture();
void PreviewBuffer();
void PaintPlayFromDdr();
// After the toggles and the choice of their items.
void PaintShowAction();
void PaintShowSourceAction();
// Also run by the T key after it toggled PaintShowTransp.
void PaintShowTranspAction();
void PaintBothAction();
// MaskDraw (row value 1) and MaskUse (2): each switches its mode on, or off when it is on.
void PaintMaskModeAction();
// After the colour pick of the mask colour item.
void MaskColorAction();
void ReverseMask();
void PaintReverseMaskAction();
void PaintReverseMaskLockAction();
void ReverseMaskClip();
void PaintAutoMask();
void PaintAutoMaskColour1();
void PaintAutoMaskColour2();
void PaintAutoMaskColour1Display();
void PaintAutoMaskColour2Display();
