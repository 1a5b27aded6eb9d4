// Sub-pixel refinement of a match: squared colour differences between the patch and the frame
// at the 3 x 3 integer placements around it, parabolas through them, and at most one move of
// the neighbourhood by a pixel.
#include <cmath>
#include <cstdlib>

#include "stabilizer/stabContext.h"

namespace {

struct Vertex {
  double offset, value;
};

// The parabola through (-1, a), (0, b), (1, c).
Vertex parabola(double a, double b, double c) {
  const double d = 0.5 * (a + c) - b;
  if (d == 0) return {0.0, b};
  const double slope = 0.5 * (c - a);
  const double t = -0.5 * slope / d;
  return {t, b + d * t * t + slope * t};
}

struct Fit {
  int32_t ix, iy;
  double tx, ty;
};

// D[j + 1][i + 1]: the distance at column offset i and row offset j.
using Grid = double[3][3];

Fit fit(const Grid& D, int32_t ix, int32_t iy) {
  double C[3], R[3];
  for (int k = 0; k < 3; ++k) {
    C[k] = parabola(D[0][k], D[1][k], D[2][k]).value;
    R[k] = parabola(D[k][0], D[k][1], D[k][2]).value;
  }
  return {ix, iy, parabola(C[0], C[1], C[2]).offset, parabola(R[0], R[1], R[2]).offset};
}

int32_t step(double t) { return t < -0.5 ? -1 : t > 0.5 ? 1 : 0; }

float output(int32_t i, double t) {
  if (t > 0.5) return float(i + 1);
  if (t < -0.5) return float(i - 1);
  return float(double(i) + t);
}

}  // namespace

int32_t stClipBoxPair(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1, int32_t width, int32_t height,
                      int32_t* rx0, int32_t* ry0, int32_t* rx1, int32_t* ry1, int32_t, int32_t) {
  if (!(*x0 < width && *y0 < height && *x1 >= 0 && *y1 >= 0 && *rx0 <= *rx1 && *ry0 <= *ry1)) return 0;
  if (*x0 < 0) {
    *rx0 -= *x0;
    *x0 = 0;
  }
  if (*y0 < 0) {
    *ry0 -= *y0;
    *y0 = 0;
  }
  if (*x1 >= width) {
    *rx1 = *rx1 - *x1 + width - 1;
    *x1 = width - 1;
  }
  if (*y1 >= height) {
    *ry1 = *ry1 - *y1 + height - 1;
    *y1 = height - 1;
  }
  return 1;
}

double stSquaredDifference(const uint8_t* frame, int32_t x0, int32_t y0, int32_t, int32_t, int32_t width,
                           const uint8_t* patchEnd, int32_t rx0, int32_t ry0, int32_t rx1, int32_t ry1, int32_t RW) {
  double sum = 0;
  for (int32_t row = ry0; row <= ry1; ++row) {
    const uint8_t* f = frame + (size_t(y0 + row - ry0) * size_t(width) + size_t(x0)) * 3;
    // Box pixel (column, row) lies (row RW + column) pixels before the patch's last one.
    const uint8_t* p = patchEnd - (ptrdiff_t(row) * RW + rx0) * 3;
    for (int32_t column = rx0; column <= rx1; ++column, f += 3, p -= 3) {
      int32_t pixel = 0;
      for (int c = 0; c < 3; ++c) {
        const int32_t d = int32_t(f[c]) - int32_t(p[c]);
        pixel += d * d;
      }
      sum += pixel;
    }
  }
  return sum;
}

int32_t stMatchDistance(const uint8_t* frame, int32_t x, int32_t y, int32_t width, int32_t height,
                        const uint8_t* patch, int32_t rw, int32_t rh, double* distance) {
  const int32_t RW = 2 * rw + 1, RH = 2 * rh + 1;
  int32_t x0 = x - rw, y0 = y - rh, x1 = x + rw, y1 = y + rh;
  int32_t rx0 = 0, ry0 = 0, rx1 = RW - 1, ry1 = RH - 1;
  if (!stClipBoxPair(&x0, &y0, &x1, &y1, width, height, &rx0, &ry0, &rx1, &ry1, RW, RH)) return 0;
  const uint8_t* patchEnd = patch + (size_t(RW) * size_t(RH) - 1) * 3;
  const double sum = stSquaredDifference(frame, x0, y0, x1, y1, width, patchEnd, rx0, ry0, rx1, ry1, RW);
  // The visible part stands for the whole patch.
  *distance = sum * RW * RH / (double(x1 - x0 + 1) * double(y1 - y0 + 1));
  return 1;
}

void stRefineMatch(StabStruct*, int32_t, const uint8_t* frame, int32_t width, int32_t height, const uint8_t* patch,
                   int32_t rw, int32_t rh, float* x, float* y) {
  int32_t ix = int32_t(*x), iy = int32_t(*y);
  Grid D;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i)
      if (!stMatchDistance(frame, ix + i, iy + j, width, height, patch, rw, rh, &D[j + 1][i + 1])) return;
  Fit result = fit(D, ix, iy);
  const int32_t sx = step(result.tx), sy = step(result.ty);
  if (sx || sy) {
    // One move at most: reuse the distances that stay inside the moved neighbourhood.
    Grid moved;
    bool measured = true;
    for (int j = -1; j <= 1 && measured; ++j)
      for (int i = -1; i <= 1 && measured; ++i) {
        const int oi = i + sx, oj = j + sy;
        if (oi >= -1 && oi <= 1 && oj >= -1 && oj <= 1)
          moved[j + 1][i + 1] = D[oj + 1][oi + 1];
        else
          measured = stMatchDistance(frame, ix + oi, iy + oj, width, height, patch, rw, rh, &moved[j + 1][i + 1]);
      }
    if (measured) {
      const Fit second = fit(moved, ix + sx, iy + sy);
      if (std::fabs(second.tx) + std::fabs(second.ty) < std::fabs(result.tx) + std::fabs(result.ty)) result = second;
    }
  }
  *x = output(result.ix, result.tx);
  *y = output(result.iy, result.ty);
}
