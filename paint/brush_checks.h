// Checks the brush loops make for every pointer sample: whether a dab is laid, how a dab
// rectangle crosses the canvas image or a brush area, and the edge extension of a dab-sized
// image that came partly from beyond such an edge.
#pragma once

#include <cstdint>

#include "imgproc/colorspace.h"

// Crossing directions: the edges a rectangle lies beyond.
constexpr int32_t CrossTop = 1, CrossRight = 2, CrossBottom = 4, CrossLeft = 8;

// 1 when a sample lays a dab: the pointer moved from the last dab, or with `continuous` on the
// timer has run longer than `interval` microseconds since the loop last restarted it. The
// timer is read, never restarted.
int32_t p_chkApplyBrush(int32_t continuous, uint32_t interval, int16_t x, int16_t y,
                        int16_t lastX, int16_t lastY);
// The edges of the canvas image rectangle (or of the area) that the inclusive rectangle
// (x1, y1)-(x2, y2) lies beyond. dx and dy count the columns and rows beyond the crossed edge
// plus one (0 on an axis not crossed); right is tested before left and top before bottom.
int32_t p_CrossPaintImageBorder(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                int32_t& direction, int32_t& dx, int32_t& dy);
int32_t p_CrossAreaBorder(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t areaX1,
                          int32_t areaY1, int32_t areaX2, int32_t areaY2, int32_t& direction,
                          int32_t& dx, int32_t& dy);
// 1 when the two rectangles share no pixel; rectangles meeting on an edge overlap.
int32_t p_outsideArea(const Rect* rect, const Rect* area);
// result = rect clipped to clip; an empty result is not detected.
void p_clipArea(const Rect* rect, Rect* result, const Rect* clip);
// Fills the pixels of the width x height packed image (bottom row first) that lie beyond the
// crossed edges with the nearest kept pixel, in the channels of `channels` only (1 red,
// 2 green, 4 blue, 8 alpha). dx, dy and direction as a crossing test gave them; outside the
// sizes the image holds, or for directions naming opposite edges, nothing changes.
void p_extendBufferRGBAC(uint8_t* image, int32_t width, int32_t height, int32_t dx, int32_t dy,
                         int32_t direction, int32_t channels);
