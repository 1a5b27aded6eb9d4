// Paste variants along the emboss light direction, and the outline preview of paste strokes:
// the embossed paste (a half-bright copy offset one way, a double-bright copy the other way
// and the paste on top), three flat silhouettes at the paste and either side of it, and the
// paste's edge points drawn inverted while editing, with pick rectangles while picking.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

struct PaintPaste;

// The emboss offset d (image pixels, truncated) along the light direction (truncated): 0
// left, then clockwise through 7 down-left as (dx, dy) of -d, 0 or d; any other direction is
// 1 (-d, -d). Nothing written for a null stroke.
void p_getEmbossOffsets(PaintStroke* stroke, int32_t* dx, int32_t* dy, int32_t* d);
// The caller has set the default read source, the colour write mask and blending off; the
// screen mask is left at the frame area.
void p_drawPasteEmboss(PaintStroke* stroke, PaintPaste* paste, int32_t mode);
// Blending as the caller set it.
void p_drawPasteSilhouettes(PaintStroke* stroke, PaintPaste* paste, int32_t mode,
                            uint32_t colour);
void p_drawPasteOutline(PaintStroke* stroke, int32_t mode, uint32_t colour, PaintPaste* paste);
