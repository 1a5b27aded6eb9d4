// The paint engine's flood fills: the connected region around a seed pixel of a frame buffer,
// grown over pixels near the seed's values (range fills) or up to pixels near a picked
// boundary colour (boundary fills), in RGB frames, YUV frames (U, Y, V in bytes 1 to 3) and the
// red byte of a matte. Pixels are `pixelSize` bytes apart (at least 4), rows from the bottom;
// byte 0 is never read or written.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"

// The picked boundary colour of the boundary fills: red, green and blue, or Y, U and V when
// the fill colour space is YUV. The matte boundary fill uses the first alone.
extern NumericRecord BFillPickRNumeric, BFillPickGNumeric, BFillPickBNumeric;

// Range fill of an RGB frame. The region grows over pixels whose enabled channels lie within
// range + softness of the seed's; each filled channel blends towards its fill value (fillR,
// fillG, fillB, or the same pixel of `source` when it is not null) by the softness ramp over
// the pixel's luma, times the opacity. A channel takes part only when its enable is exactly 1.
// The bounding box of the filled pixels goes to the four outputs; an invalid seed, no enable
// or no memory for the visited map changes nothing and leaves them as they were.
void p_fillImageRGB(const uint8_t* test, uint8_t* destination, const uint8_t* source, int32_t x, int32_t y,
                    int32_t width, int32_t height, int32_t pixelSize, int32_t range, int32_t softness,
                    int32_t fillR, int32_t fillG, int32_t fillB, int32_t* xMin, int32_t* yMin, int32_t* xMax,
                    int32_t* yMax, float opacity, int32_t enableR, int32_t enableG, int32_t enableB);
// Boundary fill of an RGB frame: the region grows over pixels that are not boundary pixels
// (with all three enables 1, pixels whose red, green and blue all lie within range + softness
// of the picked colour; with any other enables none is) and its enabled channels take the fill
// values. The opacity has no effect.
void p_boundaryFillImageRGB(const uint8_t* test, uint8_t* destination, const uint8_t* source, int32_t x,
                            int32_t y, int32_t width, int32_t height, int32_t pixelSize, int32_t range,
                            int32_t softness, int32_t fillR, int32_t fillG, int32_t fillB, int32_t* xMin,
                            int32_t* yMin, int32_t* xMax, int32_t* yMax, float opacity, int32_t enableR,
                            int32_t enableG, int32_t enableB);
// The same two in a YUV frame; the ramp runs over Y, and the picked colour's three values are
// compared with Y, U and V.
void p_fillImageYUV(const uint8_t* test, uint8_t* destination, const uint8_t* source, int32_t x, int32_t y,
                    int32_t width, int32_t height, int32_t pixelSize, int32_t range, int32_t softness,
                    int32_t fillU, int32_t fillY, int32_t fillV, int32_t* xMin, int32_t* yMin, int32_t* xMax,
                    int32_t* yMax, float opacity, int32_t enableU, int32_t enableY, int32_t enableV);
void p_boundaryFillImageYUV(const uint8_t* test, uint8_t* destination, const uint8_t* source, int32_t x,
                            int32_t y, int32_t width, int32_t height, int32_t pixelSize, int32_t range,
                            int32_t softness, int32_t fillU, int32_t fillY, int32_t fillV, int32_t* xMin,
                            int32_t* yMin, int32_t* xMax, int32_t* yMax, float opacity, int32_t enableU,
                            int32_t enableY, int32_t enableV);
// Fills of a matte's red byte, which takes the green byte of `source` (required): the range
// fill blends towards it by the ramp over the red byte, the boundary fill copies it and stops
// at reds near the picked red. `unused` is ignored (callers pass the paint colour's red).
void p_fillRedChannelWithGreenChannelImage(const uint8_t* test, uint8_t* destination, const uint8_t* source,
                                           int32_t x, int32_t y, int32_t width, int32_t height,
                                           int32_t pixelSize, int32_t range, int32_t softness, int32_t unused,
                                           float opacity);
void p_boundaryFillRedChannelWithGreenChannelImage(const uint8_t* test, uint8_t* destination,
                                                   const uint8_t* source, int32_t x, int32_t y, int32_t width,
                                                   int32_t height, int32_t pixelSize, int32_t range,
                                                   int32_t softness, int32_t unused, float opacity);
