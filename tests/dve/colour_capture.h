// A stand-in for the correction menu's entry that records the arguments of every call, for the
// tests of the modules that start the menu on their inputs.
#pragma once

#include <cstdint>
#include <vector>

#include "colour/colour.h"

struct ColourCall {
  Correction* c;
  uint8_t *front, *back, *matte, *t[7];
  ColourLoader loaders[3];
  ColourSink sink;
  ColourEndCallback end;
  int32_t frame, frames, autoKey, backup;
};
inline std::vector<ColourCall> colourCalls;

inline void captureColour(Correction* c, uint8_t* front, uint8_t* back, uint8_t* matte, uint8_t* result,
                          uint8_t* display, uint8_t* spare, uint8_t* hue, uint8_t* source, uint8_t* output,
                          uint8_t* back32, ColourLoader lf, ColourLoader lb, ColourLoader lm, ColourSink sink,
                          ColourEndCallback end, int32_t frame, int32_t frames, int32_t autoKey, int32_t backup,
                          ColourShowResult, void*) {
  colourCalls.push_back({c, front, back, matte, {result, display, spare, hue, source, output, back32}, {lf, lb, lm},
                         sink, end, frame, frames, autoKey, backup});
}
