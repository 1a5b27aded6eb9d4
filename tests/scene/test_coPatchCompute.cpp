/*
 * Checks how a pixel span or an image size, cut at a step, turns into counts and remainders, and
 * where the square, bilinear and bicubic patches then put their vertices and normals. The counting
 * tests compare with tables. The surface tests take the remainders from CoPatchComputeGrid, turn
 * each column and row into a patch parameter and compare with an evaluation of their own. A
 * partial last step gets a column or row of its own, and the last column and row lie at 1.00125,
 * slightly past the edge. Several tests fill their buffers with a marker value first, so that a
 * vertex or normal left unwritten, or written against the rules, shows. The tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "scene/coPatch.h"
#include "tests/scene/patch_fixture.h"

using patchfix::Grid;
using patchfix::Net;

namespace {

// The two directions count different things. X gives the columns on whole steps, the first one
// included, and leaves a partial step to rem; Y gives the steps, a partial one included. So 10 to
// 200 at step 10 is 20 in X but 19 in Y.
TEST(CoPatchSpan, AlignsCountsAndClamps) {
  struct Case {
    const char* what;
    bool alongY;
    // A nonzero exact keeps first and last as they are given; zero widens them to multiples of
    // step. It is passed to the Y call only.
    int32_t n, first, last, step, exact;
    int32_t length, start, count, rem;
  };
  // Traced for 13 to 719 at step 10: the start goes down to 10 and the end would go up to 720, but
  // the last pixel is 719. The length is 709, which is 70 whole steps and 9 pixels over, so count
  // is 71 and rem 9. In the exact Y row, 13 to 200 is 187 pixels: 18 whole steps and 7 over,
  // counted as 19.
  const Case cases[] = {
      {"X aligned both ends", false, 720, 13, 200, 10, 0, 190, 10, 20, 0},
      {"X last past a multiple", false, 720, 13, 205, 10, 0, 200, 10, 21, 0},
      {"X end clamped to the last pixel", false, 720, 13, 719, 10, 0, 709, 10, 71, 9},
      {"X last 0 ends on one step", false, 720, 0, 0, 10, 0, 10, 0, 2, 0},
      {"X step 1", false, 720, 5, 9, 1, 0, 4, 5, 5, 0},
      {"Y exact", true, 486, 13, 200, 10, 1, 187, 13, 19, 7},
      {"Y aligned counts steps", true, 486, 13, 200, 10, 0, 190, 10, 19, 0},
      {"Y partial step counted", true, 486, 0, 485, 10, 0, 485, 0, 49, 5},
      {"Y exact single row", true, 486, 40, 40, 1, 1, 0, 40, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No row of the table expects -7, so an output that the call leaves unset fails the
    // comparison.
    int32_t start = -7, count = -7, rem = -7;
    const int32_t length = c.alongY
        ? CoPatchComputeSpanY(c.n, c.first, c.last, c.step, c.exact, &start, &count, &rem)
        : CoPatchComputeSpanX(c.n, c.first, c.last, c.step, &start, &count, &rem, nullptr);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(rem, c.rem);
  }
  // Unlike count, total includes the column of the partial step. For 720 pixels, 719 is 71 whole
  // steps and 9 over: 72 columns on whole steps and one more, 73. For 721 pixels, 720 is 72 whole
  // steps with nothing over, again 73. The other outputs may be null.
  int32_t total = 0;
  CoPatchComputeSpanX(720, 0, 719, 10, nullptr, nullptr, nullptr, &total);
  EXPECT_EQ(total, 73);
  CoPatchComputeSpanX(721, 0, 720, 10, nullptr, nullptr, nullptr, &total);
  EXPECT_EQ(total, 73);
}

// A refused span returns -1 and also zeroes its counts, so a caller that loops up to count without
// looking at the result does nothing.
TEST(CoPatchSpan, RefusesSpansOutsideTheRow) {
  struct Case {
    int32_t n, first, last, step;
  };
  // In order: a zero step, a first past the last, a negative first, a last equal to the row's size
  // (the highest pixel is 719), and an empty row.
  const Case cases[] = {{720, 0, 10, 0}, {720, 20, 10, 10}, {720, -1, 10, 10}, {720, 0, 720, 10}, {0, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.first << ".." << c.last << " step " << c.step);
    int32_t start = 9, count = 9, rem = 9, total = 9;
    EXPECT_EQ(CoPatchComputeSpanX(c.n, c.first, c.last, c.step, &start, &count, &rem, &total), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(total, 0);
    // The X call has just zeroed count, so it is set again to show that the Y call clears it too.
    count = 9;
    EXPECT_EQ(CoPatchComputeSpanY(c.n, c.first, c.last, c.step, 1, &start, &count, &rem), -1);
    EXPECT_EQ(count, 0);
  }
}

TEST(CoPatchGrid, CountsAndRemainders) {
  struct Case {
    int32_t width, height, step;
    int32_t result, columns, rows, remX, remY;
  };
  // Sizes are measured between pixel centres, so 486 rows span 485: 48 whole steps and 5 over,
  // giving 49 rows on whole steps and one for the partial step, 50. A single pixel spans nothing
  // and keeps one column and one row.
  const Case cases[] = {
      {720, 486, 10, 0, 73, 50, 9, 5},
      {721, 481, 10, 0, 73, 49, 0, 0},
      {720, 486, 1, 0, 720, 486, 0, 0},
      {5, 5, 10, 0, 2, 2, 4, 4},      // a partial step and no whole one
      {1, 1, 10, 0, 1, 1, 0, 0},
      {720, 486, 0, -1, 0, 0, 0, 0},
      {0, 486, 10, -1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " step " << c.step);
    int32_t columns = -1, rows = -1, remX = -1, remY = -1;
    EXPECT_EQ(CoPatchComputeGrid(c.width, c.height, c.step, &columns, &rows, &remX, &remY), c.result);
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(remX, c.remX);
    EXPECT_EQ(remY, c.remY);
    EXPECT_EQ(CoPatchComputeSize(c.width, c.height, c.step, &columns, &rows), c.result);
    EXPECT_EQ(columns, c.columns);
  }
}

// Where the square's columns and rows land, against the closed form: the whole steps cover
// (size - rem) / size of the extent, the last column and row lie at 1.00125 of it.
TEST(CoPatchSquare, ColumnsAndRowsLieOnTheImageGrid) {
  // Float sums of many steps drift: the step-1 grid adds 719 of them.
  struct Case {
    int32_t width, height, step;
    double tolerance;
  };
  const Case cases[] = {{720, 486, 10, 4e-3}, {721, 481, 10, 4e-3}, {37, 23, 4, 1e-3}, {720, 486, 1, 0.05}};
  const float sizeX = 720.0f, sizeY = 486.0f;
  // The points are evenly spaced, x depending on i alone and y on j alone, with z constant.
  // Position is then linear in the parameter, and a misplaced column shows directly in x, a
  // misplaced row in y.
  const CoPatchControlNet net = Net([&](int i, int j) {
    return std::vector<float>{-20.0f + sizeX * float(i) / 3.0f, 10.0f + sizeY * float(j) / 3.0f, 5.0f};
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " step " << c.step);
    Grid g = Grid::Quick(c.width, c.height, c.step);
    int32_t remX = 0, remY = 0;
    CoPatchComputeGrid(c.width, c.height, c.step, nullptr, nullptr, &remX, &remY);
    CoPatchComputeSquareQuick(&net, c.width, c.height, c.step, g.v(), nullptr, 0);
    // With a remainder, the count - 2 whole steps share (pixels - rem) / pixels of the extent. For
    // 720 pixels at step 10, 71 steps share 711 / 720, so columns lie about 10.014 apart, and
    // column 71 lies 711 from the left edge. Without a remainder, as for 721 pixels, the spacing
    // is 1 / (count - 1), exactly 10 here.
    auto expected = [](int32_t k, int32_t count, int32_t pixels, int32_t rem) {
      // This comes first because the last column does not follow the even spacing, with or without
      // a remainder.
      if (k == count - 1) return 1.00125;
      return rem ? double(k) * double(pixels - rem) / double(pixels) / double(count - 2) : double(k) / double(count - 1);
    };
    for (int32_t col = 0; col < g.columns; ++col)
      EXPECT_NEAR(g.at(0, col)[0], -20.0 + sizeX * expected(col, g.columns, c.width, remX), c.tolerance) << "column " << col;
    for (int32_t row = 0; row < g.rows; ++row) {
      EXPECT_NEAR(g.at(row, g.columns - 1)[1], 10.0 + sizeY * expected(row, g.rows, c.height, remY), c.tolerance) << "row " << row;
      EXPECT_EQ(g.at(row, 0)[2], 5.0f);
    }
  }
}

// Independent evaluations of both patches, in double.
void Reference(const CoPatchControlNet& net, bool bicubic, double u, double v, double out[3]) {
  auto bernstein = [](int i, double t) {
    const double s = 1.0 - t;
    const double b[4] = {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
    return b[i];
  };
  for (int k = 0; k < 3; ++k) {
    double sum = 0;
    if (bicubic) {
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) sum += bernstein(i, u) * bernstein(j, v) * net.points[4 * i + j][k];
    } else {
      sum = (1 - u) * (1 - v) * net.points[0][k] + u * (1 - v) * net.points[12][k] +
            (1 - u) * v * net.points[3][k] + u * v * net.points[15][k];
    }
    out[k] = sum;
  }
}

TEST(CoPatchSurface, BilinearAndBicubicMatchTheirPatches) {
  const CoPatchControlNet net = patchfix::CurvedNet();
  // 96 is 9 whole steps and 6 over, which gives 11 columns; 63 is 6 whole steps and 3 over, which
  // gives 8 rows.
  const int32_t width = 97, height = 64, step = 10;  // partial steps both ways
  int32_t remX = 0, remY = 0;
  CoPatchComputeGrid(width, height, step, nullptr, nullptr, &remX, &remY);
  for (bool bicubic : {false, true}) {
    SCOPED_TRACE(bicubic ? "bicubic" : "bilinear");
    Grid g = Grid::Quick(width, height, step);
    (bicubic ? CoPatchComputeBicubicQuick : CoPatchComputeBilinearQuick)(&net, width, height, step, g.v(), nullptr, 0);
    // There is no case for a zero remainder, since both directions have one here. A size without
    // one would need the divisor count - 1 instead of count - 2.
    auto param = [](int32_t k, int32_t count, int32_t pixels, int32_t rem) {
      return k == count - 1 ? 1.00125 : double(k) * double(pixels - rem) / double(pixels) / double(count - 2);
    };
    for (int32_t r = 0; r < g.rows; ++r)
      for (int32_t c = 0; c < g.columns; ++c) {
        double want[3];
        Reference(net, bicubic, param(c, g.columns, width, remX), param(r, g.rows, height, remY), want);
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(g.at(r, c)[k], want[k], 2e-3) << "row " << r << " column " << c;
      }
  }
}

TEST(CoPatchSurface, BicubicOfABilinearNetIsTheBilinearPatch) {
  const float corners[4][3] = {{0, 0, 0}, {10, 300, 40}, {400, -20, 10}, {380, 260, -30}};  // P0 P3 P12 P15
  // Control points taken from the bilinear patch at thirds make the bicubic patch reproduce it,
  // because cubic Bernstein weights on evenly spaced values give back a linear function. The two
  // evaluators can therefore be checked against each other, normals included.
  const CoPatchControlNet net = Net([&](int i, int j) {
    const float u = float(i) / 3.0f, v = float(j) / 3.0f;
    std::vector<float> p(3);
    for (int k = 0; k < 3; ++k)
      p[k] = (1 - u) * (1 - v) * corners[0][k] + (1 - u) * v * corners[1][k] + u * (1 - v) * corners[2][k] + u * v * corners[3][k];
    return p;
  });
  Grid bilinear(41, 33), bicubic(41, 33);
  CoPatchComputeBilinear(&net, 41, 33, bilinear.v(), bilinear.n(), 0);
  CoPatchComputeBicubic(&net, 41, 33, bicubic.v(), bicubic.n(), 0);
  for (size_t i = 0; i < bilinear.vertices.size(); ++i) {
    ASSERT_NEAR(bicubic.vertices[i], bilinear.vertices[i], 2e-3) << i;
    ASSERT_NEAR(bicubic.normals[i], bilinear.normals[i], 1e-3) << i;
  }
}

TEST(CoPatchSurface, QuickGridAtStepOneIsTheFullGrid) {
  const CoPatchControlNet net = patchfix::CurvedNet();
  using Quick = void (*)(const CoPatchControlNet*, int32_t, int32_t, int32_t, float (*)[3], float (*)[3], int32_t);
  using Full = void (*)(const CoPatchControlNet*, int32_t, int32_t, float (*)[3], float (*)[3], int32_t);
  const std::pair<Quick, Full> shapes[] = {{CoPatchComputeSquareQuick, CoPatchComputeSquare},
                                           {CoPatchComputeBilinearQuick, CoPatchComputeBilinear},
                                           {CoPatchComputeBicubicQuick, CoPatchComputeBicubic}};
  for (const auto& [quick, full] : shapes) {
    Grid a(45, 31), b(45, 31);
    quick(&net, 45, 31, 1, a.v(), a.n(), 1);
    full(&net, 45, 31, b.v(), b.n(), 1);
    // Compares bytes, not values within a tolerance: the quick form at step 1 must give the same
    // floats to the last bit, so a change in the order of its sums can fail here.
    EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(a.normals.data(), b.normals.data(), a.normals.size() * sizeof(float)));
  }
}

// The normal at each vertex is the unit face normal of the quad it starts, towards the next
// column and row, reversed by flip; the last column and row repeat their neighbours.
TEST(CoPatchNormals, FaceNormalsOfTheQuadsFlipAndRepeat) {
  const CoPatchControlNet net = patchfix::CurvedNet();
  for (int32_t flip : {0, 1}) {
    SCOPED_TRACE(flip ? "flipped" : "unflipped");
    Grid g = Grid::Quick(60, 50, 10);
    CoPatchComputeBicubicQuick(&net, 60, 50, 10, g.v(), g.n(), flip);
    for (int32_t r = 0; r < g.rows; ++r)
      for (int32_t c = 0; c < g.columns; ++c) {
        // The last column and row start no quad and take the one before. With 7 columns, column 6
        // uses the quad that starts at column 5.
        const int32_t qr = std::min(r, g.rows - 2), qc = std::min(c, g.columns - 2);
        const float *p = g.at(qr, qc), *px = g.at(qr, qc + 1), *py = g.at(qr + 1, qc), *pxy = g.at(qr + 1, qc + 1);
        // The edges are crossed as a x b. Unflipped, they leave p towards the next column and the
        // next row. Flipped, they leave py, towards pxy and back to p, which turns the normal
        // round. On a bent quad the two use different corners, so one need not be the exact
        // negative of the other.
        double a[3], b[3];
        for (int k = 0; k < 3; ++k) {
          a[k] = flip ? pxy[k] - py[k] : px[k] - p[k];
          b[k] = flip ? p[k] - py[k] : py[k] - p[k];
        }
        double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const float* got = g.normal(r, c);
        // The fast root is short by under 1.2 %, so the normal is that much long at most.
        const double gotLength = std::sqrt(double(got[0]) * got[0] + double(got[1]) * got[1] + double(got[2]) * got[2]);
        ASSERT_GE(gotLength, 1.0 - 1e-5);
        ASSERT_LE(gotLength, 1.013);
        // The length is divided out first, so this tolerance judges direction alone.
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(got[k] / gotLength, n[k] / length, 1e-4) << r << " " << c;
      }
  }
  // The bump rises towards +z from an XY net whose u runs along +x and v along +y.
  Grid up = Grid::Quick(60, 50, 10), down = Grid::Quick(60, 50, 10);
  CoPatchComputeBilinearQuick(&net, 60, 50, 10, up.v(), up.n(), 0);
  CoPatchComputeBilinearQuick(&net, 60, 50, 10, down.v(), down.n(), 1);
  EXPECT_GT(up.normal(2, 2)[2], 0.9f);
  EXPECT_LT(down.normal(2, 2)[2], -0.9f);
}

// The square's normals are exactly (0, 0, 1), or (0, 0, -1) when flipped, even though the net here
// is curved.
TEST(CoPatchNormals, SquareNormalsAreFlatAndNullNormalsAreLeftAlone) {
  const CoPatchControlNet net = patchfix::CurvedNet();
  for (int32_t flip : {0, 1}) {
    Grid g = Grid::Quick(50, 40, 10);
    CoPatchComputeSquareQuick(&net, 50, 40, 10, g.v(), g.n(), flip);
    for (size_t i = 0; i < g.normals.size(); i += 3) {
      ASSERT_EQ(g.normals[i], 0.0f);
      ASSERT_EQ(g.normals[i + 1], 0.0f);
      ASSERT_EQ(g.normals[i + 2], flip ? -1.0f : 1.0f);
    }
  }
  for (auto quick : {CoPatchComputeSquareQuick, CoPatchComputeBilinearQuick, CoPatchComputeBicubicQuick}) {
    Grid g = Grid::Quick(50, 40, 10, -3.0f);
    quick(&net, 50, 40, 10, g.v(), nullptr, 0);
    for (float n : g.normals) ASSERT_EQ(n, -3.0f);
    // Shows that the call did run: with null normals the vertices are still computed.
    EXPECT_NE(g.at(1, 1)[0], -3.0f);
  }
}

// Grids too small for a step of their own, and nets with no area, come out finite.
TEST(CoPatchSurface, SmallGridsAndFlatNetsStayFinite) {
  const CoPatchControlNet curved = patchfix::CurvedNet();
  // All sixteen points coincide, so every edge has length zero and a face normal has no direction
  // to take; dividing by its length unguarded would give NaN.
  const CoPatchControlNet point = Net([](int, int) { return std::vector<float>{3, 4, 5}; });
  struct Case {
    int32_t width, height, step;
  };
  // These include grids with a single column or row, which have no quad to take a normal from, and
  // spans shorter than one step.
  const Case cases[] = {{1, 1, 10}, {5, 4, 10}, {1, 30, 10}, {30, 2, 10}, {12, 12, 10}};
  for (const CoPatchControlNet* net : {&curved, &point})
    for (const Case& c : cases)
      for (auto quick : {CoPatchComputeSquareQuick, CoPatchComputeBilinearQuick, CoPatchComputeBicubicQuick}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " step " << c.step);
        // Filling with NaN makes an element that is never written fail the finite check as well.
        Grid g = Grid::Quick(c.width, c.height, c.step, NAN);
        quick(net, c.width, c.height, c.step, g.v(), g.n(), 0);
        for (float x : g.vertices) ASSERT_TRUE(std::isfinite(x));
        for (float x : g.normals) ASSERT_TRUE(std::isfinite(x));
      }
  // The corners of a five-pixel image at step 10: one whole step to 1.00125 of the extent.
  Grid g = Grid::Quick(5, 4, 10);
  CoPatchComputeBilinearQuick(&curved, 5, 4, 10, g.v(), nullptr, 0);
  double far[3];
  Reference(curved, false, 1.00125, 1.00125, far);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(g.at(1, 1)[k], far[k], 1e-3);
  // A net collapsed to a point has the flat normal.
  Grid p = Grid::Quick(30, 30, 10);
  CoPatchComputeBicubicQuick(&point, 30, 30, 10, p.v(), p.n(), 1);
  EXPECT_EQ(p.normal(1, 1)[2], -1.0f);
}

TEST(CoPatchSurface, RefusedArgumentsWriteNothing) {
  const CoPatchControlNet net = patchfix::CurvedNet();
  // One grid serves all the refused calls, so a write by any of them shows in the checks after the
  // last.
  Grid g(10, 10, -3.0f);
  CoPatchComputeBicubic(nullptr, 10, 10, g.v(), g.n(), 0);
  CoPatchComputeBicubic(&net, 0, 10, g.v(), g.n(), 0);
  CoPatchComputeBilinearQuick(&net, 10, 10, 0, g.v(), g.n(), 0);
  CoPatchComputeSquareQuick(&net, -4, 10, 2, g.v(), g.n(), 0);
  CoPatchEvaluateBicubic(&net, 10, 10, 10, 10, 10, 0, g.v(), g.n(), 0);  // remainder the whole width
  CoPatchComputeNormals(10, 10, nullptr, g.n(), 0);
  for (float x : g.vertices) ASSERT_EQ(x, -3.0f);
  for (float x : g.normals) ASSERT_EQ(x, -3.0f);
  // Starting from 1 shows that the refused call sets s to zero instead of leaving the caller's old
  // value in it.
  float s = 1, l = 1, t = 1, m = 1;
  EXPECT_EQ(CoPatchComputeXYSteps(1, 1, 10, 10, 0, 10, 0, 0, &s, &l, &t, &m), 0);
  EXPECT_EQ(s, 0.0f);
}

}  // namespace
