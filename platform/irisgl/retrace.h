// The retrace counter as a simulation of the video board steers it.
#pragma once

namespace irisgl {

// The retrace counter with the part of the current retrace period that has passed.
double retraceTime();
// A source of the retrace counter (periods, with their fraction) for a simulation that steps
// it itself; null goes back to the clock. The count goes on from where it was.
void setRetraceSource(double (*source)());

}  // namespace irisgl
