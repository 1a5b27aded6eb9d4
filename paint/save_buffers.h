// The screen canvas read back into the memory canvases after painting, keeping the one-step
// undo copies of the destination and the mask.
#pragma once

#include <cstdint>

// 1 while the screen planes hold paint not yet read back; raised by painting.
extern int32_t ScreenModified;
// The mask mode (0, 1 or 2, as MaskMode) the save reads the planes for; callers copy MaskMode.
extern int32_t SaveBuffersMaskMode;

// When ScreenModified: the undo copies take the memory canvases, then the planes painted on
// the screen go into the destination, mask, mask-source or back-canvas buffers by page, mask
// mode, PaintBoth, PaintShow and graphics mode; ScreenModified is cleared.
void PaintSaveBuffers();
