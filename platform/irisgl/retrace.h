// The retrace counter as a simulation of the video board steers it.
#pragma once

#include <cstdint>

namespace irisgl {

// The retrace counter with the part of the current retrace period that has passed.
double retraceTime();
// A source of the retrace counter (periods, with their fraction) for a simulation that steps
// it itself; null goes back to the clock. The count goes on from where it was. With `reach`,
// a wait for a retrace (a paced swap, gsync) calls it with the period waited for, in the
// source's count, in place of sleeping; with `looked`, every read of the counter through
// glcompat calls it first, so that a poll of the counter lets the source move on.
void setRetraceSource(double (*source)(), void (*reach)(int64_t period) = nullptr,
                      void (*looked)() = nullptr);

}  // namespace irisgl
