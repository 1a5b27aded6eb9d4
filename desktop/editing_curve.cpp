/*
 * Evaluates one point of the ease as the area under a speed that rises, holds and falls, scaled to
 * total 1.
 */
#include "desktop/editing_curve.h"

#include <cmath>

#include "base/error.h"

float SCurve(float a, float b, float t) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  if (a + b > 1.0f) Error(25);
  constexpr double Pi = 3.14159265358979323846;
  // The straight middle is scaled so that the curve ends at exactly 1.
  double k = 1.0 / (1.0 - (double(a) + double(b)) * 0.3633802276324186);
  double headArea = 2.0 * a / Pi;
  // Here t is above 0, so an ease-in of 0 skips this division.
  if (t < a) return float(k * headArea * (1.0 - double(std::cos(float(Pi * t / (2.0 * a))))));
  if (t <= 1.0f - b) return float(k * (headArea + t - a));
  double tail = (2.0 * b / Pi) * double(std::sin(float(Pi * (t - (1.0 - b)) / (2.0 * b))));
  return float(k * (headArea + (1.0 - a - b) + tail));
}
