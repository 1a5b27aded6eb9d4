// Drawing of a channel tree for the curve editor in three views, and the pick names through
// which the editor finds what the pointer is on:
// - the spline view: each leaf's curve over frames, its extrapolation, key markers and, for
//   hermite channels, tangent handles (names 1000 + i for key i, 10000 + 2i and 10001 + 2i
//   for its right and left handles, pushed inside the name the caller loaded);
// - the track view: one row per visible channel with a bar over its keys (the row under the
//   channel's pick number; handles of selected channels under 1000, 1001 and 1002);
// - the hierarchy list: one row per visible channel, and picking in it (1 and 2).
// Frames run along x; values (spline view) or rows in pixels (track view, list) along y.
// The functions read channels and never change them (beyond refreshing cached ranges and
// slopes).
#pragma once

#include <cstdint>

#include "channels/chCanvas.h"
#include "channels/channel.h"

// Pick names of the views.
constexpr int32_t ChPickKeyBase = 1000;
constexpr int32_t ChPickRightHandleBase = 10000;
constexpr int32_t ChPickLeftHandleBase = 10001;
constexpr int32_t ChPickTrackStart = 1000;
constexpr int32_t ChPickTrackMiddle = 1001;
constexpr int32_t ChPickTrackEnd = 1002;
// Channel pick numbers are 0 to ChPickMaxChannels - 1 and keys 0 to ChPickMaxKeys - 1: above
// them a name would read as another element's code.
constexpr int32_t ChPickMaxChannels = 1000;
constexpr int32_t ChPickMaxKeys = 9000;

// While on, everything the spline view draws is in the single shadow colour.
void ChDisplaySetShadowMode(int32_t on);
// While on (the editor sets it around its picks), channels whose pick number lies outside
// 0 to ChPickMaxChannels - 1 and keys past ChPickMaxKeys are left out of the drawings.
void ChDisplaySetPickMode(int32_t on);

// The frame step at which curves are sampled: 4 pixels, at least 0.1 frame.
float ChDisplaySampleStep(CanvasStruct* canvas);

void ChSplineDraw(ChannelStruct* channel, CanvasStruct* canvas);
void ChSplineDrawOne(ChannelStruct* channel, CanvasStruct* canvas);
// Handles of one key, or of every key in view for index -1.
void ChSplineDrawTangents(ChannelStruct* channel, CanvasStruct* canvas, int32_t key);
// One row per channel, the first centred at y, rows rowHeight pixels apart downwards.
void ChTrackDraw(ChannelStruct* root, CanvasStruct* canvas, int16_t y, int16_t rowHeight);
void ChHierarchyDraw(ChannelStruct* root, int16_t x, int16_t y, int16_t rowHeight,
                     int16_t indent, fmfonthandle font);
// The channel whose list row lies under the pointer (the GL cursor), with *part 1 or 2;
// null and -1 when none.
ChannelStruct* ChHierarchyPicking(ChannelStruct* root, CanvasStruct* canvas, int16_t x,
                                  int16_t y, int16_t rowHeight, int16_t indent,
                                  fmfonthandle font, int32_t* part);

// The texts of the views, formed in bounded buffers and cut to fit.
constexpr int ChFrameTextSize = 20;
constexpr int ChTrackLabelSize = 256;
constexpr int ChLeafTextSize = 80;
// A frame as "%g" when it lies within 0.001 of a whole number, else "%.2f".
void ChDisplayFrameText(float frame, char out[ChFrameTextSize]);
// "name [first,last]", or "name [first]" when both are equal.
void ChDisplayTrackLabel(const char* name, float first, float last, char out[ChTrackLabelSize]);
// "name value", the value written as the shorter of "%g" and "%.3f" ("%g" on a tie).
void ChDisplayLeafText(const char* name, float value, char out[ChLeafTextSize]);
