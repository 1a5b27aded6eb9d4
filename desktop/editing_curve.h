// The ease curve of the soft edit's dissolves: a sine ease-in over the first `easeIn` of the
// way, a straight middle, and a sine ease-out over the last `easeOut`.
#pragma once

// 0 for t <= 0, 1 for t >= 1; ease fractions that add up to more than 1 are error 25.
float SCurve(float easeIn, float easeOut, float t);
