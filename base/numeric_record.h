// The numeric field record that integer, float and timecode menu rows bind and that a
// timecode binding (model/timecode.h) begins with. The keypad that edits it is the shell's
// (shell/numeric.h).
#pragma once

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

