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
