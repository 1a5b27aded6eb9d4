// Runs of filled primitives (polygons, quad strips, triangle meshes) are drawn together while
// their state stays the same. What lies between two of them (a state change, a read-back, a
// redefinition) must still take effect exactly between them, and primitives of one run must
// stay separate primitives (overlaps drawn twice).
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/irisgl/reference_gl.h"
#include "tests/platform/irisgl/screen_fixture.h"

namespace {

// Draws the same rectangle as a polygon, a quad strip or a triangle mesh, and checks the pixels of
// scenes built from many of them. The first test runs a table of small scenes once per shape and
// reads single pixels at the end. The second compares a long XOR scene with the same scene broken
// up by read-backs. The third draws blended squares under nine sets of state and compares the
// screen with a picture made by direct OpenGL calls. Scenes run in one window after another, so
// state changed by one has to be put back before the next.
void box(float x0, float y0, float x1, float y1) {
  const float v[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  bgnpolygon();
  for (const auto& p : v) v2f(p);
  endpolygon();
}

// A quad strip takes its vertices in pairs, here the left edge and then the right one, so the
// order differs from the walk round the outline in box.
void strip(float x0, float y0, float x1, float y1) {
  const float v[4][2] = {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}};
  bgnqstrip();
  for (const auto& p : v) v2f(p);
  endqstrip();
}

// The four vertices make two triangles sharing the diagonal from (x1, y0) to (x0, y1). Under XOR a
// pixel on that diagonal must be drawn once, or it would cancel itself.
void triangles(float x0, float y0, float x1, float y1) {
  const float v[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  bgntmesh();
  for (const auto& p : v) v2f(p);
  endtmesh();
}

using Shape = void (*)(float, float, float, float);

// A pixel to read after the scene is drawn. The check masks off the top byte, so alpha in colour
// is not compared.
struct Probe {
  int x, y;
  uint32_t colour;
};

// The scene takes the shape as a parameter, so the same steps and probes serve the three kinds of
// primitive. A scene must undo the modes it sets, because nothing in the loop resets them.
struct Case {
  const char* name;
  std::function<void(Shape)> draw;
  std::vector<Probe> probes;
};

// Packed colours hold red in the lowest byte, then green, blue and alpha in the highest.
constexpr uint32_t kRed = 0xff0000ff, kGreen = 0xff00ff00, kBlue = 0xffff0000;

class DrawRuns : public ScreenTest {};

TEST_F(DrawRuns, WhatComesBetweenPrimitivesTakesEffectBetweenThem) {
  static const unsigned short stripes[16] = {0xffff, 0, 0xffff, 0, 0xffff, 0, 0xffff, 0,
                                             0xffff, 0, 0xffff, 0, 0xffff, 0, 0xffff, 0};
  static const unsigned short solid[16] = {0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff,
                                           0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff,
                                           0xffff, 0xffff, 0xffff, 0xffff};
  const Case cases[] = {
      {"each keeps the colour it was given",
       [](Shape s) {
         cpack(kRed);
         s(2, 2, 10, 10);
         cpack(kGreen);
         s(12, 2, 20, 10);
       },
       {{5, 5, kRed}, {15, 5, kGreen}, {11, 5, 0xff000000}}},
      {"overlaps under XOR are drawn twice",
       [](Shape s) {
         // Red XOR red is 0, so the overlap at (15, 15) turns black if both shapes are drawn.
         // Merged into one area it would stay red.
         logicop(LO_XOR);
         cpack(kRed);
         s(2, 2, 20, 20);
         s(10, 10, 30, 30);
         logicop(LO_SRC);
       },
       {{5, 5, kRed}, {15, 15, 0}, {25, 25, kRed}}},
      {"a blend set between two applies to the second only",
       [](Shape s) {
         cpack(kRed);
         s(2, 2, 20, 20);
         blendfunction(BF_SA, BF_MSA);
         // Alpha 0x80 is 128 of 255. Over red this gives green 255 * 128 / 255 = 128 (0x80) and
         // leaves red 255 * 127 / 255 = 127 (0x7f), hence 0x00807f. Over black it gives 0x008000.
         cpack(0x8000ff00);
         s(10, 10, 30, 30);
         blendfunction(BF_ONE, BF_ZERO);
       },
       {{5, 5, kRed}, {25, 25, 0xff008000}, {15, 15, 0xff00807f}}},
      {"a matrix change between two moves the second only",
       [](Shape s) {
         cpack(kBlue);
         pushmatrix();
         s(2, 2, 6, 6);
         // Moves the second shape from x 2..6 to 32..36, so the probe at 34 is covered and the one
         // at 18, between the two, stays black.
         translate(30, 0, 0);
         s(2, 2, 6, 6);
         popmatrix();
       },
       {{4, 4, kBlue}, {34, 4, kBlue}, {18, 4, 0xff000000}}},
      {"a pattern redefined between two draws the second through the new one",
       [](Shape s) {
         defpattern(7, 16, solid);
         setpattern(7);
         cpack(kGreen);
         s(0, 0, 40, 20);
         // Reuses number 7 while it is the current pattern. The green shape must already be drawn
         // solid; the red one then covers even rows and lets green show in odd ones.
         defpattern(7, 16, stripes);
         cpack(kRed);
         s(0, 0, 40, 20);
         setpattern(0);
       },
       {{5, 0, kRed}, {5, 1, kGreen}, {5, 2, kRed}, {5, 3, kGreen}}},
      {"a read-back between two sees the first and not the second",
       [](Shape s) {
         cpack(kRed);
         s(2, 2, 10, 10);
         uint32_t seen[2] = {};
         lrectread(5, 5, 6, 5, seen);
         // The value read picks the next colour, so a read-back that missed the first shape shows
         // up as blue at the probe. This comparison is on all 32 bits, alpha included.
         cpack(seen[0] == kRed ? kGreen : kBlue);
         s(12, 2, 20, 10);
         lrectread(5, 5, 6, 5, seen);
         cpack(seen[0] == kRed ? kGreen : kBlue);
         s(22, 2, 30, 10);
       },
       {{5, 5, kRed}, {15, 5, kGreen}, {25, 5, kGreen}}},
      {"a read-back between two keeps the logic operation for the second",
       [](Shape s) {
         logicop(LO_XOR);
         cpack(kRed);
         s(2, 2, 20, 20);
         uint32_t seen = 0;
         lrectread(5, 5, 5, 5, &seen);
         s(10, 10, 30, 30);
         logicop(LO_SRC);
       },
       {{5, 5, kRed}, {15, 15, 0}, {25, 25, kRed}}},
      {"a read-back between two blended ones keeps the blend for the second",
       [](Shape s) {
         cpack(kRed);
         s(2, 2, 20, 20);
         blendfunction(BF_SA, BF_MSA);
         cpack(0x8000ff00);
         s(10, 10, 30, 30);
         uint32_t seen = 0;
         lrectread(5, 5, 5, 5, &seen);
         s(22, 2, 30, 8);
         blendfunction(BF_ONE, BF_ZERO);
       },
       {{15, 15, 0xff00807f}, {25, 25, 0xff008000}, {26, 5, 0xff008000}}},
      {"a read-back between two keeps the write and screen masks for the second",
       [](Shape s) {
         cpack(kRed);
         s(2, 2, 20, 20);
         // Opens the green bits alone, and the screen mask ends at x = 24. Drawing green plus blue
         // then gives yellow over red at (15, 15), plain green over black at (22, 22) and nothing
         // at (27, 27).
         wmpack(0x0000ff00);
         scrmask(0, 24, 0, 47);
         uint32_t seen = 0;
         lrectread(5, 5, 5, 5, &seen);
         cpack(kGreen | kBlue);
         s(10, 10, 30, 30);
         // Both masks are opened again here, since the clear before the next scene would otherwise
         // be limited by them.
         scrmask(0, W - 1, 0, 47);
         wmpack(0xffffffff);
       },
       {{5, 5, kRed}, {15, 15, 0xff00ffff}, {22, 22, 0xff00ff00}, {27, 27, 0xff000000}}},
      {"text drawn between two leaves the second drawn",
       [](Shape s) {
         cpack(kRed);
         s(2, 2, 10, 10);
         cmov2i(30, 30);
         charstr("W");
         cpack(kGreen);
         s(12, 2, 20, 10);
       },
       {{5, 5, kRed}, {15, 5, kGreen}}},
  };
  const std::pair<const char*, Shape> shapes[] = {
      {"polygon", box}, {"quad strip", strip}, {"triangle mesh", triangles}};
  for (const Case& c : cases)
    for (const auto& [shapeName, shape] : shapes) {
      SCOPED_TRACE(std::string(c.name) + ", " + shapeName);
      cpack(0);
      clear();
      c.draw(shape);
      for (const Probe& p : c.probes)
        EXPECT_EQ(at(p.x, p.y) & 0xffffff, p.colour & 0xffffff) << "at " << p.x << ", " << p.y;
    }
}

// Long runs of each kind (the triangles more vertices than one draw takes) give the pixels of the same primitives
// drawn one by one with a read-back after each.
TEST_F(DrawRuns, ALongRunMatchesPrimitivesDrawnOneByOne) {
  // Builds the scene from scratch and returns the window's pixels. The flag changes nothing but
  // the read after each primitive, which forces the drawing so far to be finished.
  auto scene = [](bool readEach) {
    cpack(0);
    clear();
    logicop(LO_XOR);
    uint32_t sink = 0;
    for (int i = 0; i < 9000; ++i) {
      // Walks a grid of 61 by 45 places, 2745 in all, so 9000 primitives go round it more than
      // three times. Shapes 3.5 by 2.5 at steps of 1 also overlap their neighbours, and under XOR
      // a lost or doubled one changes pixels.
      const float x = float(i % 61), y = float((i / 61) % 45);
      // The product wraps at 32 bits and its upper 24 bits become the colour, so i = 1 gives
      // 0x9e3779. Neighbours get unlike colours and do not simply cancel.
      cpack(0xff000000u | uint32_t(i * 2654435761u) >> 8);
      const Shape shape = i < 3000 ? box : i < 6000 ? strip : triangles;
      shape(x, y, x + 3.5f, y + 2.5f);
      if (readEach) lrectread(0, 0, 0, 0, &sink);
    }
    logicop(LO_SRC);
    std::vector<uint32_t> pixels(size_t(W) * H);
    lrectread(0, 0, W - 1, H - 1, pixels.data());
    return pixels;
  };
  const std::vector<uint32_t> together = scene(false), apart = scene(true);
  EXPECT_EQ(together, apart);
  // Two pictures of nothing but zeros would also be equal, so this makes sure something was drawn.
  EXPECT_NE(std::count(together.begin(), together.end(), 0u), W * H);
}

// Brush dabs: squares, each under a matrix of its own (a translation, a scale and a rotation
// about its centre), blended over a picture in one run; most of one colour, some shaded from
// corner to corner. Sizes odd and even, whole and fractional, at centres on pixels, between
// them and off the pixel grid, over the window's edges and corners, under a screen mask, a
// viewport of part of the window (inside the screen mask and around it), write masks, a bound
// texture that was never defined and in a window away from the screen's corner: the pixels are
// those of plain OpenGL drawing each polygon under its matrix.
TEST_F(DrawRuns, DabsUnderMatricesOfTheirOwnEqualPlainOpenGl) {
  // The size is the edge length, as it scales a unit square; x and y are the centre and the angle
  // is in degrees.
  struct Dab {
    float size, x, y, angle;
    uint32_t colour;
    bool shaded;
  };
  std::vector<Dab> dabs;
  const float sizes[] = {1, 2, 3.25f, 5, 7.5f, 10, 10.3f, 11, 24};
  const float centres[][2] = {{10, 10},  {20.5f, 15},  {30.25f, 20.75f}, {40.3f, 12.6f},
                              {0, 0},    {63, 47},     {1.5f, 46},       {62, 2.5f},
                              {32, 47.9f}, {12 + 1.0f / 512, 30}, {50.125f, 33.5f}};
  uint32_t seed = 12345;
  for (float size : sizes)
    for (const auto& c : centres) {
      seed = seed * 1103515245u + 12345u;
      // Alpha lies between 40 and 219, so no dab is fully clear or fully opaque and the blend
      // matters everywhere.
      const uint32_t alpha = 40 + (seed >> 16) % 180;
      // Size 7.5 alone is turned, and size 10 alone is shaded, at the centres right of x = 30.
      // Both sizes are exact as floats, so comparing with == is reliable.
      dabs.push_back({size, c[0], c[1], size == 7.5f ? 30.0f : 0.0f, alpha << 24 | (seed & 0xffffff),
                      size == 10 && c[0] > 30});
    }
  std::vector<uint32_t> picture(size_t(W) * H);
  // Every channel varies over the picture, alpha too, so a wrongly written plane shows. At x = 10,
  // y = 2 the channels are red 40, green 10, blue 20, alpha 225.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      picture[size_t(y) * W + size_t(x)] = uint32_t(x * 4) | uint32_t(y * 5) << 8 | uint32_t(x * y & 255) << 16 |
                                           uint32_t(255 - x * 3) << 24;
  const float square[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  // For a shaded dab, corner 0 keeps the colour and corners 1 to 3 flip bits by 0x302010, 0x604020
  // and 0x906030. Alpha stays the same at all four.
  auto corner = [](const Dab& d, int k) { return d.shaded ? d.colour ^ uint32_t(k) * 0x00302010u : d.colour; };
  // One set of state per pass. The reference below knows just two blends, none for BF_ONE and
  // source alpha for the rest, so a state with other factors needs a change there too.
  struct State {
    const char* name;
    int32_t blendS, blendD;
    uint32_t wmask;
    short viewport[4], mask[4];  // left, right, bottom, top; the whole window when right is 0
    int32_t texture;
    short window[4];  // on the screen; the screen's window when right is 0
  } states[] = {{"blended", BF_SA, BF_MSA, 0xffffffff, {}, {}, 0, {}},
                {"written", BF_ONE, BF_ZERO, 0xffffffff, {}, {}, 0, {}},
                {"screen mask", BF_SA, BF_MSA, 0xffffffff, {}, {5, 40, 3, 29}, 0, {}},
                {"part viewport", BF_SA, BF_MSA, 0xffffffff, {8, 55, 4, 43}, {10, 50, 6, 40}, 0, {}},
                {"viewport in the mask", BF_SA, BF_MSA, 0xffffffff, {8, 55, 4, 43}, {0, 63, 0, 47}, 0, {}},
                {"colour planes only", BF_SA, BF_MSA, 0x00ffffff, {}, {}, 0, {}},
                {"green and alpha", BF_SA, BF_MSA, 0xff00ff00, {}, {}, 0, {}},
                {"undefined texture", BF_SA, BF_MSA, 0xffffffff, {}, {}, 77, {}},
                {"window away from the corner", BF_SA, BF_MSA, 0xffffffff, {}, {}, 0, {9, 50, 5, 38}}};
  for (const State& st : states) {
    SCOPED_TRACE(st.name);
    const short whole[4] = {0, W - 1, 0, H - 1};
    const short* win = st.window[1] ? st.window : whole;
    int32_t gid = gid_;
    if (st.window[1]) {
      // Position and border are preferences for the next window, so they come before winopen; the
      // modes after it take effect at gconfig.
      prefposition(win[0], win[1], win[2], win[3]);
      noborder();
      gid = winopen("dabs");
      ASSERT_GT(gid, 0);
      RGBmode();
      singlebuffer();
      gconfig();
    }
    const int ww = win[1] - win[0] + 1, wh = win[3] - win[2] + 1;
    // Fills the whole screen area, not just the current window, so that a dab leaking outside a
    // smaller window is seen in the comparison.
    irisgl::detail::writePacked(irisgl::detail::Plane::Front, 0, 0, W, H, picture.data());
    frontbuffer(1);
    // Setting the viewport also sets the screen mask to it, so scrmask has to come second.
    if (st.viewport[1]) viewport(st.viewport[0], st.viewport[1], st.viewport[2], st.viewport[3]);
    if (st.mask[1]) scrmask(st.mask[0], st.mask[1], st.mask[2], st.mask[3]);
    // The half-pixel shift puts whole coordinates on pixel centres when the viewport is the whole
    // window.
    ortho2(-0.5f, float(ww) - 0.5f, -0.5f, float(wh) - 0.5f);
    blendfunction(st.blendS, st.blendD);
    wmpack(st.wmask);
    // The reference never turns texturing on, so binding the undefined number 77 must leave the
    // dabs plain.
    texbind(TX_TEXTURE_0, st.texture);
    std::vector<Matrix> matrices(dabs.size());
    for (size_t i = 0; i < dabs.size(); ++i) {
      const Dab& d = dabs[i];
      cpack(d.colour);
      pushmatrix();
      translate(d.x, d.y, 0);
      scale(d.size, d.size, 1);
      rot(d.angle, 'z');
      // Taken after the last transform, so it holds projection, translation, scale and rotation
      // together. The reference can then load it over an identity projection and use the very same
      // numbers.
      getmatrix(matrices[i]);
      bgnpolygon();
      for (int k = 0; k < 4; ++k) {
        cpack(corner(d, k));
        v2f(square[k]);
      }
      endpolygon();
      popmatrix();
    }
    // State is put back before the read and the next pass; the viewport call also widens the
    // screen mask again.
    texbind(TX_TEXTURE_0, 0);
    wmpack(0xffffffff);
    blendfunction(BF_ONE, BF_ZERO);
    viewport(0, Screencoord(ww - 1), 0, Screencoord(wh - 1));
    std::vector<uint32_t> got(size_t(W) * H);
    irisgl::detail::readPacked(irisgl::detail::Plane::Front, 0, 0, W, H, got.data());
    // Closes a window opened by this pass and makes the fixture's own current again.
    if (gid != gid_) {
      winclose(gid);
      winset(gid_);
    }
    const ReferencePicture ref = drawReference(W, H, [&](const irisgl::detail::GlApi& g) {
      // The picture goes in before scissor, blending and colour mask are set, so it arrives
      // unchanged.
      g.glWindowPos2i(0, 0);
      g.glDrawPixels(W, H, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
      const short* vp = st.viewport[1] ? st.viewport : nullptr;
      g.glViewport(win[0] + (vp ? vp[0] : 0), win[2] + (vp ? vp[2] : 0), vp ? vp[1] - vp[0] + 1 : ww,
                   vp ? vp[3] - vp[2] + 1 : wh);
      // The scissor follows the screen mask if one is set, else the viewport, else the window.
      // Bounds are inclusive and relative to the window, hence the offsets and the + 1: a mask of
      // 5..40 is 36 pixels wide.
      const short* m = st.mask[1] ? st.mask : vp;
      g.glEnable(GL_SCISSOR_TEST);
      if (m)
        g.glScissor(win[0] + m[0], win[2] + m[2], m[1] - m[0] + 1, m[3] - m[2] + 1);
      else
        g.glScissor(win[0], win[2], ww, wh);
      if (st.blendS != BF_ONE) {
        g.glEnable(GL_BLEND);
        g.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      }
      g.glColorMask(st.wmask & 0xff, st.wmask >> 8 & 0xff, st.wmask >> 16 & 0xff, st.wmask >> 24);
      g.glMatrixMode(GL_PROJECTION);
      g.glLoadIdentity();
      g.glMatrixMode(GL_MODELVIEW);
      for (size_t i = 0; i < dabs.size(); ++i) {
        g.glLoadMatrixf(&matrices[i][0][0]);
        g.glBegin(GL_POLYGON);
        for (int k = 0; k < 4; ++k) {
          const uint32_t c = corner(dabs[i], k);
          g.glColor4ub(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), GLubyte(c >> 24));
          g.glVertex2f(square[k][0], square[k][1]);
        }
        g.glEnd();
      }
    });
    // Sizes are checked first because the loop indexes both pictures alike. Pixels must then match
    // exactly, with no tolerance.
    ASSERT_EQ(ref.colour.size(), got.size());
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(got[size_t(y) * W + size_t(x)], ref.colour[size_t(y) * W + size_t(x)])
            << "pixel (" << x << ", " << y << ")";
    // Guards against both sides leaving the picture untouched, which would pass the comparison.
    EXPECT_NE(got, picture);
  }
}

}  // namespace
