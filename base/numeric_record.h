// The numeric field record that integer, float and timecode menu rows bind and that a
// timecode binding (model/timecode.h) begins with. The keypad that edits it is the shell's
// (shell/numeric.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// A numeric field: value (integer or float, by the field), bounds and the step of one drag
// or add step. Integer and timecode fields use the integer members, float fields the float
// ones; both share the same 4-byte slots.
struct NumericRecord {
  union {
    int32_t Value;
    float FloatValue;
  };
  union {
    int32_t Min;
    float FloatMin;
  };
  union {
    int32_t Max;
    float FloatMax;
  };
  float Step;
};


// A value as an integer field holds it: truncated, within lo ... hi, NaN as lo. For values a
// file, a channel or a float rounding can put past the field's limits, which a plain
// conversion would take out of range.
inline int32_t NumericIntegerWithin(double v, int32_t lo, int32_t hi) {
  return std::isnan(v) ? lo : int32_t(std::clamp(std::trunc(v), double(lo), double(hi)));
}
// Within the field's own limits.
inline int32_t NumericIntegerWithin(double v, const NumericRecord& field) {
  return NumericIntegerWithin(v, field.Min, field.Max);
}
