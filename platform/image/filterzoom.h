// Separable resampling of one 8-bit channel held as 16-bit rows: the picture is read a row
// at a time through a source callback and written a row at a time through a sink callback,
// first across (each source row to the destination width), then down. Values handed to the
// sink are not limited: the cubic filter can overshoot 0..255, and the sink decides.
#pragma once

#include <cstdint>

enum FilterZoomKind : int32_t {
  FilterMitchell = 0,  // cubic, B = C = 1/3
  FilterTriangle = 1,
  FilterImpulse = 2,   // nearest sample
};

// Gives source row `y` (0 = bottom) as `width` values.
typedef void (*FilterZoomSource)(void* context, int16_t* row, int32_t y);
// Takes destination row `y` as `width` values.
typedef void (*FilterZoomSink)(void* context, const int16_t* row, int32_t y);

// Resamples a sw x sh picture to dw x dh. `blur` widens the filter (1.0 is its own width).
// Returns 0, or -1 when a size is not positive or the work memory cannot be had.
int filterzoom(FilterZoomSource source, FilterZoomSink sink, void* context, int32_t sw,
               int32_t sh, int32_t dw, int32_t dh, int32_t filter, float blur);
