// Primitive families drawn off-screen, checked pixel by pixel: what each call covers under
// the pixel-centred projection, in the current colour, through patterns, line widths, the
// screen mask, viewports and matrices.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/irisgl/calllog.h"
#include "tests/platform/irisgl/screen_fixture.h"

namespace {

// Packed as alpha, blue, green, red from the high byte down: red 0xcc, green 0x66, blue 0x33.
// Every byte differs from the 0 the cases clear to.
constexpr uint32_t kInk = 0xff3366cc;

// A pixel to look at after a case has drawn. `inked` false asks only that the pixel is not exactly
// kInk; it does not demand black.
struct Probe {
  int x, y;
  bool inked;
};

struct Case {
  const char* name;
  std::function<void()> draw;
  std::vector<Probe> probes;
};

class Draw : public ScreenTest {};

TEST_F(Draw, PrimitivesCoverTheirPixels) {
  // Row 0 is 0x5555, whose high bit is clear, so (0,0) stays dark and (1,0) is inked; row 1 is
  // 0xaaaa and begins with an inked pixel. In row 15, pixel 14 takes bit 1 of 0xaaaa, which is
  // set, and pixel 15 takes bit 0, which is clear.
  static const unsigned short checker[16] = {0x5555, 0xaaaa, 0x5555, 0xaaaa, 0x5555, 0xaaaa,
                                             0x5555, 0xaaaa, 0x5555, 0xaaaa, 0x5555, 0xaaaa,
                                             0x5555, 0xaaaa, 0x5555, 0xaaaa};
  const Case cases[] = {
      {"rectf includes both edges under the old polygon rule", [] { rectf(2, 3, 5, 7); },
       {{2, 3, true}, {5, 7, true}, {5, 3, true}, {6, 7, false}, {5, 8, false}, {1, 3, false}}},
      {"rectf with the new rule leaves the right and top edges",
       [] {
         // The edges run through pixel centres here, so the rule alone decides who gets them: x =
         // 2 and y = 3 are filled, x = 5 and y = 7 are not. The setting is left changed; the
         // TearDown and SetUp at the end of the loop start the next case afresh.
         glcompat(GLC_OLDPOLYGON, 0);
         rectf(2, 3, 5, 7);
       },
       {{2, 3, true}, {4, 6, true}, {5, 7, false}, {5, 3, false}, {2, 7, false}}},
      {"rectfi with the corners given in any order", [] { rectfi(9, 9, 4, 4); },
       {{4, 4, true}, {9, 9, true}, {10, 9, false}}},
      {"rect outlines the rectangle, corners once even under XOR",
       [] {
         // On black, the first XOR with the ink gives the ink and a second one gives 0 again. A
         // corner drawn by both of its sides would therefore read 0 and fail its probe.
         logicop(LO_XOR);
         rect(10, 10, 20, 16);
         logicop(LO_SRC);
       },
       {{10, 10, true}, {20, 10, true}, {20, 16, true}, {10, 16, true}, {15, 10, true},
        {20, 13, true}, {15, 13, false}, {21, 10, false}}},
      {"circf fills the disc", [] { circf(30, 24, 6); },
       {{30, 24, true}, {34, 24, true}, {30, 19, true}, {37, 24, false}, {35, 29, false}}},
      {"circ draws only the ring", [] { circ(30, 24, 8.3f); },
       {{30, 24, false}, {38, 24, true}, {22, 24, true}, {30, 32, true}, {30, 16, true}}},
      // A radius far beyond the window, or no number, still gives a defined circle of points.
      {"circf of a huge radius covers its centre", [] { circf(30, 24, 3e10f); }, {{30, 24, true}}},
      {"circf of no number draws nothing", [] { circf(30, 24, std::nanf("")); },
       {{30, 24, false}, {0, 0, false}}},
      {"polf2 fills a triangle",
       [] {
         static const Coord tri[3][2] = {{2, 2}, {20, 2}, {2, 20}};
         polf2(3, tri);
       },
       {{3, 3, true}, {10, 5, true}, {18, 18, false}, {1, 1, false}}},
      {"concave polygons are filled without their notch",
       [] {
         // An L shape: (5,15) lies in the upright arm, (15,5) in the foot and (15,15) in the notch
         // between them, which a fill of the convex outline would partly cover.
         static const Coord ell[6][2] = {{2, 2}, {20, 2}, {20, 8}, {8, 8}, {8, 20}, {2, 20}};
         concave(TRUE);
         polf2(6, ell);
         concave(FALSE);
       },
       {{5, 15, true}, {15, 5, true}, {15, 15, false}}},
      {"concave polygons drawn in turn are each filled as their own, moved by the matrix",
       [] {
         static const Coord ell[6][2] = {{2, 2}, {20, 2}, {20, 8}, {8, 8}, {8, 20}, {2, 20}};
         // As many vertices, the notch on the other side.
         static const Coord mirrored[6][2] = {{26, 26}, {44, 26}, {44, 44}, {38, 44}, {38, 32}, {26, 32}};
         // The second polygon has the vertex count of the first but other points, and the third
         // has the same points under another matrix, so neither the count nor the vertices alone
         // identify a picture. The moved L is probed 30 pixels to the right: (5,15) becomes
         // (35,15) and the notch at (15,15) becomes (45,15).
         concave(TRUE);
         polf2(6, ell);
         polf2(6, mirrored);
         pushmatrix();
         translate(30, 0, 0);
         polf2(6, ell);
         popmatrix();
         concave(FALSE);
       },
       {{5, 15, true}, {15, 15, false}, {41, 40, true}, {30, 40, false}, {35, 15, true}, {45, 15, false},
        {45, 5, true}}},
      {"move2/draw2 draw a line without its last pixel",
       [] {
         move2(2, 30);
         draw2(12, 30);
       },
       {{2, 30, true}, {7, 30, true}, {11, 30, true}, {12, 30, false}, {7, 31, false}}},
      {"bgnline/v2f/endline draw a line strip",
       [] {
         static const float a[2] = {40, 2}, b[2] = {40, 12}, c[2] = {50, 12};
         bgnline();
         v2f(a);
         v2f(b);
         v2f(c);
         endline();
       },
       {{40, 2, true}, {40, 8, true}, {40, 12, true}, {45, 12, true}, {45, 8, false}}},
      {"bgnclosedline closes the outline",
       [] {
         // The closing side runs from (50,30) back to (40,20) and passes through (45,25), a pixel
         // that neither of the two drawn sides touches.
         static const float a[2] = {40, 20}, b[2] = {50, 20}, c[2] = {50, 30};
         bgnclosedline();
         v2f(a);
         v2f(b);
         v2f(c);
         endclosedline();
       },
       {{40, 20, true}, {45, 25, true}, {50, 25, true}, {44, 28, false}}},
      {"a line style lights the pixels of its set bits, low bit first",
       [] {
         // Read from the low bit, 0x0f0f is four bits on, four off, four on, four off. The line
         // starts at x = 2, so pixels 2 to 5 are lit, 6 to 9 dark and 10 to 13 lit.
         deflinestyle(1, 0x0f0f);
         setlinestyle(1);
         move2(2, 44);
         draw2(30, 44);
         setlinestyle(0);
       },
       {{2, 44, true}, {5, 44, true}, {6, 44, false}, {9, 44, false}, {10, 44, true}}},
      {"a line style counts the pixels left outside the screen mask",
       [] {
         deflinestyle(1, 0x0f0f);
         setlinestyle(1);
         // The mask hides pixels 2 to 5, which still use up the first four bits. So 6 to 9 are
         // dark and 10 to 13 lit; had the count begun at the first visible pixel, 6 would be lit
         // instead.
         scrmask(6, 63, 0, 47);
         move2(2, 44);
         draw2(30, 44);
         scrmask(0, 63, 0, 47);
         setlinestyle(0);
       },
       {{5, 44, false}, {6, 44, false}, {9, 44, false}, {10, 44, true}, {13, 44, true},
        {14, 44, false}}},
      {"a closed line that crosses itself lights the crossing once under XOR",
       [] {
         // Sides a-b and c-d cross at (15,15). Drawn one after the other under XOR they would
         // cancel there, and the shared corners such as (20,10) would cancel too; the probes want
         // each of these pixels lit.
         static const float a[2] = {10, 10}, b[2] = {20, 20}, c[2] = {20, 10}, d[2] = {10, 20};
         logicop(LO_XOR);
         bgnclosedline();
         v2f(a);
         v2f(b);
         v2f(c);
         v2f(d);
         endclosedline();
         logicop(LO_SRC);
       },
       {{15, 15, true}, {12, 12, true}, {10, 10, true}, {20, 10, true}, {15, 12, false}}},
      {"bgnpoint lights the pixel of each vertex",
       [] {
         static const float a[2] = {7, 7}, b[2] = {9, 8};
         bgnpoint();
         v2f(a);
         v2f(b);
         endpoint();
       },
       {{7, 7, true}, {9, 8, true}, {8, 7, false}}},
      {"a triangle mesh fills a quad, swaptmesh included",
       [] {
         static const float a[2] = {10, 10}, b[2] = {20, 10}, c[2] = {10, 20}, d[2] = {20, 20};
         // The triangle a, b, c fills the lower left half. The triangle that d completes uses the
         // two held vertices b and c, and exchanging them leaves the same pair, so the upper right
         // half must still be filled; (18,18) lies in it, while (12,18) and (18,12) lie on the
         // shared diagonal.
         bgntmesh();
         v2f(a);
         v2f(b);
         v2f(c);
         swaptmesh();
         v2f(d);
         endtmesh();
       },
       {{11, 11, true}, {18, 18, true}, {12, 18, true}, {18, 12, true}, {21, 15, false}}},
      {"a quad strip fills between its pairs",
       [] {
         static const float a[2] = {30, 10}, b[2] = {30, 20}, c[2] = {40, 10}, d[2] = {40, 20};
         // Vertices come in pairs, a with b and c with d, each pair being one side across the
         // strip. This differs from the order around an outline, which would be a, b, d, c.
         bgnqstrip();
         v2f(a);
         v2f(b);
         v2f(c);
         v2f(d);
         endqstrip();
       },
       {{31, 11, true}, {39, 19, true}, {41, 15, false}}},
      {"linewidth 3 widens a line",
       [] {
         linewidth(3);
         move2(2, 40);
         draw2(20, 40);
         linewidth(1);
       },
       {{10, 39, true}, {10, 40, true}, {10, 41, true}, {10, 42, false}}},
      {"a fill pattern masks pixels, leftmost pixel in the high bit, bottom row first",
       [] {
         defpattern(1, 16, checker);
         setpattern(1);
         rectf(0, 0, 15, 15);
         setpattern(0);
       },
       {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, false}, {14, 15, true},
        {15, 15, false}}},
      {"the screen mask clips",
       [] {
         // The bounds are given as left, right, bottom, top and are inclusive, so pixels 10 and 19
         // are still drawn while 9 and 20 are not.
         scrmask(10, 19, 10, 19);
         rectf(0, 0, 63, 47);
         scrmask(0, W - 1, 0, H - 1);
       },
       {{10, 10, true}, {19, 19, true}, {9, 10, false}, {20, 19, false}}},
      {"a viewport maps the projection onto its pixels",
       [] {
         // The projection spans 0 to 1 over ten pixels each way, so the unit square must fill x 20
         // to 29 and y 10 to 19 exactly. The rule that adds the right and top edges is switched
         // off so that it has no say at the border.
         viewport(20, 29, 10, 19);
         ortho2(0, 1, 0, 1);
         glcompat(GLC_OLDPOLYGON, 0);
         rectf(0, 0, 1, 1);
       },
       {{20, 10, true}, {29, 19, true}, {30, 19, false}, {19, 10, false}, {29, 20, false}}},
      {"translate inside push/pop moves only what is drawn between",
       [] {
         pushmatrix();
         // The first rectangle lands on pixels 30 to 31 by 5 to 6. The one after popmatrix has no
         // extent, yet lights the single pixel (0,0), since the old polygon rule includes both
         // edges.
         translate(30, 5, 0);
         rectf(0, 0, 1, 1);
         popmatrix();
         rectf(0, 0, 0, 0);
       },
       {{30, 5, true}, {31, 6, true}, {0, 0, true}, {1, 1, false}, {32, 5, false}}},
      {"a projection that maps the vertices to no number draws nothing",
       [] {
         // With infinite bounds the scale 2 / (right - left) is 0 and the offset is infinity minus
         // infinity, which is not a number. The probes include the corners and the centre row,
         // where a careless conversion to pixels could leave marks.
         ortho2(-INFINITY, INFINITY, 0, 1);
         move2(2, 0.5f);
         draw2(12, 0.5f);
       },
       {{0, 0, false}, {2, 24, false}, {32, 24, false}, {63, 47, false}}},
      {"loadmatrix replaces the matrix",
       [] {
         // Vectors are rows, so the translation sits in the last row. The loop and the two
         // assignments below replace the placeholders, giving x' = (2x + 1) / W - 1, which is the
         // centre of pixel x; y does the same with H.
         Matrix m = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}, {-1, -1, 0, 1}};
         float k[2] = {2.0f / W, 2.0f / H};
         for (int i = 0; i < 2; ++i) m[i][i] = k[i];
         m[3][0] = -1 + 1.0f / W;
         m[3][1] = -1 + 1.0f / H;
         loadmatrix(m);  // pixel-centred projection built by hand
         rectf(40, 40, 41, 41);
       },
       {{40, 40, true}, {41, 41, true}, {42, 41, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cpack(0);
    clear();
    cpack(kInk);
    c.draw();
    for (const Probe& p : c.probes)
      EXPECT_EQ(at(p.x, p.y) == kInk, p.inked) << "pixel " << p.x << "," << p.y << " is 0x"
                                                << std::hex << at(p.x, p.y);
    // Runs the fixture's own pair by hand between cases, because several of them leave a polygon
    // rule, viewport or projection behind. SetUp comes last so that the test framework's final
    // TearDown has a set-up window to close.
    TearDown();
    SetUp();
  }
}

TEST_F(Draw, ColoursArePackedRedInTheLowByte) {
  cpack(0x80402010);
  clear();
  EXPECT_EQ(at(0, 0), 0x80402010u);
  // Integer components are taken as they are, and a colour given without alpha becomes opaque: 1,
  // 2, 3 reads back as 0xff030201.
  const short rgb[3] = {1, 2, 3};
  c3s(rgb);
  rectf(1, 1, 1, 1);
  EXPECT_EQ(at(1, 1), 0xff030201u);
  // Floats scale by 255 and round to the nearest step: blue 0.5 is 127.5 and becomes 0x80. The
  // alpha of 0 is kept as given.
  const float f[4] = {1, 0, 0.5f, 0};
  c4f(f);
  rectf(2, 2, 2, 2);
  EXPECT_EQ(at(2, 2), 0x008000ffu);
  // Index 9 is looked up in the colour map: 10, 20, 30 are 0x0a, 0x14, 0x1e, red lowest, with
  // alpha 255.
  mapcolor(9, 10, 20, 30);
  color(9);
  rectf(3, 3, 3, 3);
  EXPECT_EQ(at(3, 3), 0xff1e140au);
}

TEST_F(Draw, BlendingAndLogicOperations) {
  struct Case {
    const char* name;
    uint32_t dst, src;
    std::function<void()> mode;
    uint32_t expected;
  } cases[] = {
      {"one, one adds", 0x10203040, 0x01020304, [] { blendfunction(BF_ONE, BF_ONE); },
       0x11223344},
      {"one, one saturates", 0xf0f0f0f0, 0x20202020, [] { blendfunction(BF_ONE, BF_ONE); },
       0xffffffff},
      {"source alpha 255 replaces", 0x00112233, 0xff445566,
       [] { blendfunction(BF_SA, BF_MSA); }, 0xff445566},
      {"source alpha 0 keeps", 0x00112233, 0x00445566, [] { blendfunction(BF_SA, BF_MSA); },
       0x00112233},
      {"zero, one-minus-source-alpha darkens", 0xffffffff, 0xff000000,
       [] { blendfunction(BF_ZERO, BF_MSA); }, 0x00000000},
      {"xor", 0x0f0f0f0f, 0xff00ff00, [] { logicop(LO_XOR); }, 0xf00ff00f},
      {"invert destination", 0x0f0f0f0f, 0x12345678, [] { logicop(LO_NDST); }, 0xf0f0f0f0},
      {"inverted source", 0x0f0f0f0f, 0x12345678, [] { logicop(LO_NSRC); }, 0xedcba987},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The background is laid down before the mode is switched on, so the clear itself is neither
    // blended nor combined. Both modes go back to plain replacement afterwards, whichever the case
    // used, or the next clear would mix with this picture.
    cpack(c.dst);
    clear();
    c.mode();
    cpack(c.src);
    rectf(4, 4, 8, 8);
    blendfunction(BF_ONE, BF_ZERO);
    logicop(LO_SRC);
    EXPECT_EQ(at(5, 5), c.expected) << std::hex << at(5, 5);
    // One pixel beyond the corner (8,8), which the old polygon rule still fills: nothing outside
    // the rectangle may change.
    EXPECT_EQ(at(9, 9), c.dst);
  }
}

TEST_F(Draw, WriteMasksOfAnyBits) {
  struct Case {
    uint32_t mask;
    std::function<void()> draw;
  } cases[] = {
      {0x00ffffff, [] { clear(); }},
      {0xff000000, [] { rectf(0, 0, 20, 20); }},
      {0x0f0f0f0f, [] { rectf(0, 0, 20, 20); }},
      {0x80000001, [] { clear(); }},
      {0x7f000000, [] {
         move2(0, 5);
         draw2(30, 5);
       }},
  };
  // The digits of the two colours differ in each place, so a wrongly kept digit shows. With mask
  // 0x0f0f0f0f the high digit of each byte comes from dst and the low one from src, giving
  // 0x53627180.
  const uint32_t dst = 0x5a6b7c8d, src = 0xc3d2e1f0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.mask);
    // The mask must be fully open while the background is drawn, or the bits the previous case
    // protected would keep its picture.
    wmpack(0xffffffff);
    cpack(dst);
    clear();
    wmpack(c.mask);
    cpack(src);
    c.draw();
    wmpack(0xffffffff);
    EXPECT_EQ(at(10, 5), (dst & ~c.mask) | (src & c.mask)) << std::hex << at(10, 5);
    // The masks named here belong to the cases that draw a rectangle or a line, neither of which
    // reaches (40,40), so the background stays. The other two cases clear the window, and the
    // masked mixture is expected there as well.
    EXPECT_EQ(at(40, 40), c.mask == 0x7f000000 || c.mask == 0xff000000 || c.mask == 0x0f0f0f0f
                              ? dst
                              : (dst & ~c.mask) | (src & c.mask));
  }
  // The mask applies with the logic operation: XOR of the masked bits only.
  cpack(0);
  clear();
  wmpack(0x00000003);
  logicop(LO_XOR);
  cpack(0xffffffff);
  // The first rectangle turns on the two open bits over pixels 0 to 3, and the second flips them
  // back over 0 to 1. So (0,0) returns to 0 and (2,2), outside the second, holds 3.
  rectf(0, 0, 3, 3);
  rectf(0, 0, 1, 1);
  logicop(LO_SRC);
  wmpack(0xffffffff);
  EXPECT_EQ(at(0, 0), 0u);
  EXPECT_EQ(at(2, 2), 3u);
}

TEST_F(Draw, BuffersZAsColourAndSwap) {
  doublebuffer();
  gconfig();
  // Both buffers are made the same first and then the back one alone is changed, so each of the
  // four reads around the swap has one possible source.
  frontbuffer(TRUE);
  backbuffer(TRUE);
  cpack(0x11111111);
  clear();
  frontbuffer(FALSE);
  cpack(0x22222222);
  clear();  // back only
  EXPECT_EQ(at(0, 0, irisgl::detail::Plane::Front), 0x11111111u);
  EXPECT_EQ(at(0, 0, irisgl::detail::Plane::Back), 0x22222222u);
  swapbuffers();
  EXPECT_EQ(at(0, 0, irisgl::detail::Plane::Front), 0x22222222u);
  EXPECT_EQ(at(0, 0, irisgl::detail::Plane::Back), 0x11111111u);
  // Colour drawn into the z-buffer reads back with readsource(SRC_ZBUFFER) and leaves the
  // colour buffers alone.
  backbuffer(FALSE);
  zdraw(TRUE);
  cpack(0x00abcdef);
  rectf(0, 0, 9, 9);
  zdraw(FALSE);
  backbuffer(TRUE);
  uint32_t z[4] = {};
  readsource(SRC_ZBUFFER);
  lrectread(0, 0, 0, 0, z);
  // lrectread fills the array in frame-memory layout, and load32 turns a pixel into the packed
  // value that cpack takes. Comparing the raw word instead would depend on the byte order of the
  // machine.
  EXPECT_EQ(px::load32(reinterpret_cast<uint8_t*>(z)), 0x00abcdefu);
  readsource(SRC_BACK);
  lrectread(0, 0, 0, 0, z);
  EXPECT_EQ(px::load32(reinterpret_cast<uint8_t*>(z)), 0x11111111u);
  EXPECT_EQ(at(0, 0, irisgl::detail::Plane::Front), 0x22222222u);
}

TEST_F(Draw, DepthTestKeepsTheNearer) {
  static const Coord nearQuad[4][3] = {{0, 0, 0.5f}, {10, 0, 0.5f}, {10, 10, 0.5f}, {0, 10, 0.5f}};
  static const Coord farQuad[4][3] = {{5, 5, -0.5f}, {15, 5, -0.5f}, {15, 15, -0.5f}, {5, 15, -0.5f}};
  zbuffer(TRUE);
  zfunction(ZF_LEQUAL);
  czclear(0, getgdesc(GD_ZMAX));
  cpack(0xff0000ff);
  // The nearer quad goes first. If the test were not applied, the later green quad would win at
  // (7,7), where the two overlap; (12,12) and (2,2) each lie in one quad only.
  polf(4, nearQuad);
  cpack(0xff00ff00);
  polf(4, farQuad);
  zbuffer(FALSE);
  EXPECT_EQ(at(7, 7), 0xff0000ffu);   // the far quad lies behind
  EXPECT_EQ(at(12, 12), 0xff00ff00u);
  EXPECT_EQ(at(2, 2), 0xff0000ffu);
}

TEST_F(Draw, SwapExchangesOnlyTheWindowsRectangle) {
  frontbuffer(TRUE);
  cpack(0xff111111);
  clear();
  // The window is 20 by 10 pixels with its lower left corner at (10,5). The probes take its two
  // opposite corners and the pixels just left and right of it, which the swap must leave alone.
  prefposition(10, 29, 5, 14);
  int32_t small = winopen("small");
  RGBmode();
  doublebuffer();
  gconfig();
  EXPECT_EQ(getdisplaymode(), DMRGBDOUBLE);
  cpack(0xff222222);
  clear();  // back buffer, window rectangle only
  EXPECT_EQ(at(10, 5), 0xff111111u);
  swapbuffers();
  EXPECT_EQ(at(10, 5), 0xff222222u);
  EXPECT_EQ(at(29, 14), 0xff222222u);
  EXPECT_EQ(at(30, 14), 0xff111111u);
  EXPECT_EQ(at(9, 5), 0xff111111u);
  // Window coordinates start at the window's corner.
  cpack(0xff333333);
  frontbuffer(TRUE);
  // The same pixel has two names here: (0,0) for drawing in the small window and (10,5) for `at`,
  // which reads in screen coordinates.
  rectf(0, 0, 0, 0);
  EXPECT_EQ(at(10, 5), 0xff333333u);
  // Closing the window that is current leaves the fixture's window to be selected again by hand
  // before anything else draws.
  winclose(small);
  winset(gid_);
}

TEST_F(Draw, SwapOfAWindowAboutTheScreensSize) {
  using irisgl::detail::Plane;
  struct Case {
    const char* name;
    int x0, x1, y0, y1;
  } cases[] = {
      {"one row short", 0, W - 1, 0, H - 2},
      {"one column short on the left", 1, W - 1, 0, H - 1},
      {"a border all round", 1, W - 2, 2, H - 3},
      {"the whole screen", 0, W - 1, 0, H - 1},
  };
  const std::vector<uint32_t> front(size_t(W) * H, 0xff0000aau), back(size_t(W) * H, 0xff00bb00u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both planes are filled directly, edge to edge and without regard to any window, so that each
    // starts in one colour of its own. After the swap a pixel's colour then tells which plane it
    // came from.
    irisgl::detail::writePacked(Plane::Front, 0, 0, W, H, front.data());
    irisgl::detail::writePacked(Plane::Back, 0, 0, W, H, back.data());
    prefposition(c.x0, c.x1, c.y0, c.y1);
    int32_t big = winopen("big");
    RGBmode();
    doublebuffer();
    gconfig();
    swapinterval(0);
    swapbuffers();
    swapinterval(1);
    std::vector<uint32_t> nowFront(front.size()), nowBack(back.size());
    irisgl::detail::readPacked(Plane::Front, 0, 0, W, H, nowFront.data());
    irisgl::detail::readPacked(Plane::Back, 0, 0, W, H, nowBack.data());
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        bool in = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
        size_t i = size_t(y) * W + size_t(x);
        // Inside the window the planes have changed places, outside they have not. Element 0
        // stands for a whole plane because each was filled with a single colour. ASSERT ends the
        // test at the first wrong pixel, where EXPECT could report thousands.
        ASSERT_EQ(nowFront[i], in ? back[0] : front[0]) << x << "," << y;
        ASSERT_EQ(nowBack[i], in ? front[0] : back[0]) << x << "," << y;
      }
    // Drawing goes on into the planes as they now are.
    cpack(0xff333333);
    rectf(0, 0, 0, 0);
    // Window pixel (0,0) is screen pixel (x0, y0). The new colour must appear in the back plane
    // only; the front still shows what the swap brought there.
    EXPECT_EQ(at(c.x0, c.y0, Plane::Back), 0xff333333u);
    EXPECT_EQ(at(c.x0, c.y0, Plane::Front), back[0]);
    winclose(big);
    winset(gid_);
  }
}

// A program that sets the retrace counter back (a player or an edit starting its count at 1)
// gets its next swap at the next retrace, not once the counter is back where it was.
TEST_F(Draw, SettingTheRetraceCounterBackKeepsTheSwapPace) {
  doublebuffer();
  gconfig();
  // The first swap happens with the counter near 600. If the second took that count as its
  // reference after the counter went back to 1, it would wait some 600 retraces and the value read
  // at the end would be far above 60. The bound leaves room for a slow run.
  glcompat(GLC_SET_VSYNC, 600);
  swapbuffers();
  glcompat(GLC_SET_VSYNC, 1);
  swapbuffers();
  int32_t count = -1;
  glcompat(GLC_GET_VSYNC, reinterpret_cast<intptr_t>(&count));
  EXPECT_LT(count, 60);
}

TEST_F(Draw, AHigherWindowOwnsItsPixels) {
  doublebuffer();
  gconfig();
  frontbuffer(TRUE);
  cpack(0xff111111);
  clear();
  frontbuffer(FALSE);
  prefposition(10, 29, 5, 14);
  int32_t sub = winopen("sub");
  RGBmode();
  gconfig();  // single-buffered, over the main window
  cpack(0xff222222);
  clear();
  winset(gid_);
  frontbuffer(TRUE);
  cpack(0xff333333);
  clear();
  std::vector<uint32_t> frame(size_t(W) * H);
  for (auto& p : frame) px::store32(reinterpret_cast<uint8_t*>(&p), 0xff444444);
  // Two ways of drawing into the lower window are tried against the upper one: a pixel transfer
  // over rows 0 to 9 and a rectangle along row 12. The upper window covers rows 5 to 14, so both
  // run under it, and both must show again beside it, at (9,5) and (30,12).
  lrectwrite(0, 0, W - 1, 9, frame.data());
  rectf(0, 12, 63, 12);
  EXPECT_EQ(at(10, 5), 0xff222222u);
  EXPECT_EQ(at(29, 12), 0xff222222u);
  EXPECT_EQ(at(9, 5), 0xff444444u);
  EXPECT_EQ(at(30, 12), 0xff333333u);
  // Swapping the main window leaves the covered rectangle alone.
  frontbuffer(FALSE);
  // The main window's back buffer is cleared in full, the part under the upper window included, so
  // only the swap itself can keep (20,10) at the upper window's colour.
  cpack(0xff555555);
  clear();
  swapbuffers();
  EXPECT_EQ(at(0, 0), 0xff555555u);
  EXPECT_EQ(at(20, 10), 0xff222222u);
  // Once the window above closes, the main window owns the rectangle again.
  winclose(sub);
  winset(gid_);
  frontbuffer(TRUE);
  cpack(0xff666666);
  clear();
  EXPECT_EQ(at(20, 10), 0xff666666u);
}

TEST_F(Draw, MatrixCallsCompose) {
  // Matrices act on row vectors: the translation is in the last row, and a new transformation is
  // applied to points before those already there. After scale(2, 3, 1), translate(1, 1, 0)
  // therefore moves by (2, 3, 0).
  const Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  struct Case {
    const char* name;
    std::function<void()> calls;
    Matrix expected;
  } cases[] = {
      {"translate", [] { translate(1, 2, 3); },
       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}},
      {"scale then translate applies the translation scaled",
       [] {
         scale(2, 3, 1);
         translate(1, 1, 0);
       },
       {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, {2, 3, 0, 1}}},
      {"rot 90 about z", [] { rot(90, 'z'); },
       {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
      {"rotate in tenths", [] { rotate(900, 'z'); },
       {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
      {"lookat down the z axis", [] { lookat(0, 0, 5, 0, 0, 0, 0); },
       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 1}}},
  };
  // The cases read back the viewing matrix, which is kept apart from the projection in this mode.
  // The mode is returned to MSINGLE after the loop.
  mmode(MVIEWING);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    loadmatrix(identity);
    c.calls();
    Matrix m;
    getmatrix(m);
    // Compared with a tolerance because sines and cosines of 90 degrees do not come out as exact 0
    // and 1 in floating point.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(m[i][j], c.expected[i][j], 1e-5) << i << j;
  }
  mmode(MSINGLE);
}

TEST_F(Draw, AccumulationAverages) {
  cpack(0x00204060);
  clear();
  // Each channel ends at the mean of the two pictures: red is 0x60 / 2 + 0x20 / 2 = 0x40, alpha 0
  // / 2 + 0x80 / 2 = 0x40. The clear to 0 before the return makes sure that what is read was
  // written by the return.
  acbuf(AC_CLEAR_ACCUMULATE, 0.5f);
  cpack(0x80604020);
  clear();
  acbuf(AC_ACCUMULATE, 0.5f);
  cpack(0);
  clear();
  acbuf(AC_RETURN, 1.0f);
  EXPECT_EQ(at(3, 3), 0x40404040u);
  // Doubling after a return gives 0x80, twice the 0x40 just returned, which shows that the return
  // left the accumulated values in place.
  acbuf(AC_MULT, 2.0f);
  acbuf(AC_RETURN, 1.0f);
  EXPECT_EQ(at(3, 3), 0x80808080u);
}

// What a return writes: each component rounded half up and clamped to 0..255, through the
// write mask and within the screen mask, whatever the blending; the pixels around keep theirs.
TEST_F(Draw, AccumulationReturnRoundsClampsAndKeepsToTheMasks) {
  struct Op {
    int32_t op;
    float value;
  };
  const struct {
    const char* name;
    uint32_t before;            // the pixels under the return
    std::vector<Op> ops;        // accumulation operations, then a return by `factor`
    float factor;
    uint32_t writemask, inside; // write mask, what the returned pixel holds after it
  } cases[] = {
      {"a half step rounds up", 0, {{AC_CLEAR, 0.5f}}, 1.0f, 0xffffffff, 0x80808080},
      {"the factor scales before rounding", 0, {{AC_CLEAR, 0.5f}}, 0.5f, 0xffffffff, 0x40404040},
      {"above 255 clamps", 0, {{AC_CLEAR, 1.0f}, {AC_ADD, 0.5f}}, 1.0f, 0xffffffff, 0xffffffff},
      {"below 0 clamps", 0, {{AC_CLEAR, 0.0f}, {AC_ADD, -0.25f}}, 1.0f, 0xffffffff, 0},
      {"accumulated halves of 1 and 3 round to 1 and 2", 0x01030103,
       {{AC_CLEAR_ACCUMULATE, 0.5f}}, 1.0f, 0xffffffff, 0x01020102},
      {"a weighted sum", 0x10203040, {{AC_CLEAR_ACCUMULATE, 0.25f}, {AC_ACCUMULATE, 0.75f}}, 1.0f,
       0xffffffff, 0x10203040},
      {"multiplied by 0", 0, {{AC_CLEAR, 1.0f}, {AC_MULT, 0.0f}}, 1.0f, 0xffffffff, 0},
      {"a mask of whole channels keeps the others", 0x11223344, {{AC_CLEAR, 1.0f}}, 1.0f,
       0x00ff00ff, 0x11ff33ff},
      {"a mask of single bits keeps the others", 0x11223344, {{AC_CLEAR, 1.0f}}, 1.0f,
       0x0f0f0f0f, 0x1f2f3f4f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scrmask(0, W - 1, 0, H - 1);
    wmpack(0xffffffff);
    cpack(c.before);
    clear();
    // The operations run over the whole screen, while the picture they accumulate is still there.
    // Only then is the screen repainted with 0x55555555 and `before` put back inside the mask, so
    // pixels inside and outside can be told apart after the return.
    for (const Op& o : c.ops) acbuf(o.op, o.value);
    cpack(0x55555555);
    clear();
    cpack(c.before);
    scrmask(10, 20, 5, 9);
    clear();
    // Zero and one as blend factors would keep the destination unchanged, so a return that did
    // pass through blending would leave `before` and fail.
    blendfunction(BF_ZERO, BF_ONE);  // a return is not blended
    wmpack(c.writemask);
    acbuf(AC_RETURN, c.factor);
    blendfunction(BF_ONE, BF_ZERO);
    wmpack(0xffffffff);
    scrmask(0, W - 1, 0, H - 1);
    // Two opposite corners of the masked rectangle, then the pixels one step beyond it on the
    // left, on the right and above.
    EXPECT_EQ(at(10, 5), c.inside);
    EXPECT_EQ(at(20, 9), c.inside);
    EXPECT_EQ(at(9, 5), 0x55555555u);
    EXPECT_EQ(at(21, 9), 0x55555555u);
    EXPECT_EQ(at(15, 10), 0x55555555u);
  }
}

// Every component of rectangles of every width (shorter than, equal to and past runs of 8
// and 32 components) takes the single-precision steps of each operation in turn: the weighted
// sums, an offset, and the return's scaling, rounding and clamping at both ends.
TEST_F(Draw, AccumulationOfEveryWidthTakesEachComponentsSteps) {
  constexpr int Rows = 3;
  uint32_t seed = 11;
  // Packed colours (0xAABBGGRR).
  auto picture = [&seed] {
    std::vector<uint32_t> p(size_t(W) * H);
    for (uint32_t& v : p) {
      // A generator with a fixed seed, so each run sees the same pictures. Its low bits repeat
      // after short periods, hence the high bits are folded over them.
      seed = seed * 1103515245u + 12345u;
      v = seed ^ seed >> 15;
    }
    return p;
  };
  // Written in frame-memory layout.
  auto write = [](const std::vector<uint32_t>& packed) {
    std::vector<uint32_t> frame(packed.size());
    for (size_t i = 0; i < packed.size(); ++i)
      px::store32(reinterpret_cast<uint8_t*>(&frame[i]), packed[i]);
    lrectwrite(0, 0, W - 1, H - 1, frame.data());
  };
  for (bool cleared : {false, true}) {
    // A pixel has 4 components, so widths 2 and 8 are runs of 8 and 32 components, and 3 and 9 go
    // one pixel past them. At 62 the rectangle still leaves a column free on the right.
    for (int width : {1, 2, 3, 8, 9, 11, 16, 17, 33, 61, 62}) {
      SCOPED_TRACE(width);
      SCOPED_TRACE(cleared ? "cleared to 0.2, then accumulated" : "cleared by the first accumulation");
      const std::vector<uint32_t> first = picture(), second = picture();
      // The screen mask would clip the picture too, so it is opened for each write and narrowed
      // again for the accumulation operations.
      scrmask(0, W - 1, 0, H - 1);
      write(first);
      scrmask(1, Screencoord(width), 2, Screencoord(1 + Rows));
      if (cleared) {
        acbuf(AC_CLEAR, 0.2f);
        acbuf(AC_ACCUMULATE, 0.37f);
      } else {
        acbuf(AC_CLEAR_ACCUMULATE, 0.37f);
      }
      scrmask(0, W - 1, 0, H - 1);
      write(second);
      scrmask(1, Screencoord(width), 2, Screencoord(1 + Rows));
      acbuf(AC_ACCUMULATE, 0.81f);
      acbuf(AC_ADD, -0.1f);
      acbuf(AC_RETURN, 1.3f);
      scrmask(0, W - 1, 0, H - 1);
      for (int y = 2; y < 2 + Rows; ++y)
        for (int x = 0; x <= width + 1 && x < W; ++x) {
          const size_t i = size_t(y) * W + size_t(x);
          uint32_t want = second[i];
          if (x >= 1 && x <= width) {
            want = 0;
            for (int c = 0; c < 32; c += 8) {
              // The operations are repeated in the same order and in float, since the comparison
              // is exact and another order could round differently. With 100 in both pictures and
              // no clear before: 37 + 81 - 25.5 = 92.5, times 1.3 is 120.25, and adding 0.5 and
              // cutting off gives 120.
              float a = 0.37f * float(first[i] >> c & 0xff);
              if (cleared) a = 0.2f * 255 + 0.37f * float(first[i] >> c & 0xff);
              a = a + 0.81f * float(second[i] >> c & 0xff);
              a = a + -0.1f * 255;
              // The clamp has to come before the conversion, because a negative float has no
              // defined value as an unsigned integer. Two black components reach it at about
              // -32.7, two full ones at about 358.5.
              const float r = std::clamp(a * 1.3f + 0.5f, 0.0f, 255.0f);
              want |= uint32_t(r) << c;
            }
          }
          ASSERT_EQ(at(x, y), want) << x << "," << y;
        }
    }
  }
}

// Sequences of operations over rectangles, each against the single-precision steps of every
// component of the whole buffer: clears to 0 and accumulations of weight 1 (whole steps, also
// past 16 bits) mixed with offsets, products, other weights and other rectangles.
TEST_F(Draw, AccumulationSequencesOverRectanglesTakeEachComponentsSteps) {
  // Corners in pixels, both included, in the order left, bottom, right, top. scrmask takes left,
  // right, bottom, top, so the call further down reorders them.
  struct Box {
    int x0, y0, x1, y1;
  };
  const Box full{0, 0, W - 1, H - 1}, a{3, 2, 39, 6}, around{1, 1, 50, 8}, apart{45, 10, 60, 12};
  // Variations on `a`: `inner` lies within it, `wider` adds a column, `higher` adds a row, and
  // `across` covers only part of it and reaches beyond.
  const Box inner{10, 3, 20, 5}, wider{3, 2, 40, 6}, higher{3, 2, 39, 7}, across{30, 4, 45, 9};
  struct Op {
    int32_t op;
    float value;
    Box box;
    int times = 1;  // accumulations repeated, each of a picture of its own
    // With 0xf0 set in each byte a component is at least 240, so 300 accumulations of weight 1
    // reach at least 72000, more than the 65535 that 16 bits hold.
    uint32_t bright = 0;  // bits set in every picture's pixels
  };
  const struct {
    const char* name;
    std::vector<Op> ops;
  } cases[] = {
      {"an average of four", {{AC_CLEAR, 0, a}, {AC_ACCUMULATE, 1, a, 4}, {AC_RETURN, 0.25f, a}}},
      {"an offset after whole steps", {{AC_CLEAR, 0, a}, {AC_ACCUMULATE, 1, a, 2}, {AC_ADD, 0.1f, a}, {AC_RETURN, 0.5f, a}}},
      {"a product after whole steps", {{AC_CLEAR_ACCUMULATE, 1, a}, {AC_MULT, 0.3f, a}, {AC_RETURN, 1, a}}},
      {"another weight after whole steps", {{AC_CLEAR_ACCUMULATE, 1, a}, {AC_ACCUMULATE, 0.5f, a}, {AC_RETURN, 1, a}}},
      {"a return around the rectangle", {{AC_CLEAR, 0, a}, {AC_ACCUMULATE, 1, a, 3}, {AC_RETURN, 0.3f, around}}},
      {"an accumulation around the rectangle", {{AC_CLEAR, 0, a}, {AC_ACCUMULATE, 1, a}, {AC_ACCUMULATE, 1, around}, {AC_RETURN, 0.5f, around}}},
      {"a clear of a rectangle apart keeps the first",
       {{AC_CLEAR, 0, a}, {AC_ACCUMULATE, 1, a}, {AC_CLEAR, 0, apart}, {AC_ACCUMULATE, 1, apart, 2}, {AC_ACCUMULATE, 1, a},
        {AC_RETURN, 1, full}}},
      {"a clear to another value", {{AC_CLEAR, 0, a}, {AC_ACCUMULATE, 1, a}, {AC_CLEAR, 0.2f, a}, {AC_ACCUMULATE, 1, a}, {AC_RETURN, 0.5f, a}}},
      {"a return between accumulations", {{AC_CLEAR, 0, a}, {AC_ACCUMULATE, 1, a}, {AC_RETURN, 1, a}, {AC_ACCUMULATE, 1, a}, {AC_RETURN, 0.5f, a}}},
      {"negative zero", {{AC_CLEAR, -0.0f, a}, {AC_ACCUMULATE, 1, a, 2}, {AC_RETURN, -1, a}}},
      {"accumulations within a clear of the screen",
       {{AC_CLEAR, 0, full}, {AC_ACCUMULATE, 1, a, 3}, {AC_RETURN, 0.5f, a}, {AC_RETURN, 1, around}}},
      {"a clear to 0 within", {{AC_CLEAR_ACCUMULATE, 1, around}, {AC_CLEAR, 0, a}, {AC_ACCUMULATE, 1, a}, {AC_RETURN, 1, around}}},
      {"a clearing accumulation within",
       {{AC_CLEAR, 0, full}, {AC_CLEAR_ACCUMULATE, 1, a}, {AC_ACCUMULATE, 1, a, 2}, {AC_RETURN, 1, full}}},
      {"accumulations a column or a row past the rectangle",
       {{AC_CLEAR, 0, a}, {AC_ACCUMULATE, 1, a}, {AC_ACCUMULATE, 1, wider}, {AC_RETURN, 1, around}, {AC_CLEAR, 0, a},
        {AC_ACCUMULATE, 1, higher}, {AC_RETURN, 1, around}}},
      {"a clearing accumulation within after many, past 16 bits",
       {{AC_CLEAR, 0, full}, {AC_ACCUMULATE, 1, a, 200, 0xf0f0f0f0}, {AC_CLEAR_ACCUMULATE, 1, inner},
        {AC_ACCUMULATE, 1, a, 100, 0xf0f0f0f0}, {AC_RETURN, 1.0f / 300, a}}},
      {"accumulations of the screen, in bands of rows",
       {{AC_CLEAR, 0, full}, {AC_ACCUMULATE, 1, full, 2}, {AC_RETURN, 0.5f, full}, {AC_ACCUMULATE, 0.5f, full},
        {AC_RETURN, 0.4f, full}}},
      {"a clear within the accumulated part",
       {{AC_CLEAR, 0, full}, {AC_ACCUMULATE, 1, a}, {AC_CLEAR, 0, inner}, {AC_ACCUMULATE, 1, a}, {AC_RETURN, 1, around}}},
      {"a clear across the accumulated part",
       {{AC_CLEAR, 0, full}, {AC_ACCUMULATE, 1, a}, {AC_CLEAR, 0, across}, {AC_ACCUMULATE, 1, a}, {AC_RETURN, 1, a}}},
      {"a clear around the accumulated part, then accumulations within",
       {{AC_CLEAR, 0, full}, {AC_ACCUMULATE, 1, a, 2}, {AC_CLEAR, 0, around}, {AC_ACCUMULATE, 1, inner}, {AC_RETURN, 1, inner},
        {AC_RETURN, 1, around}}},
      {"an accumulation apart from the accumulated part",
       {{AC_CLEAR, 0, full}, {AC_ACCUMULATE, 1, a}, {AC_ACCUMULATE, 1, apart}, {AC_RETURN, 1, full}}},
      {"a clear below 0", {{AC_CLEAR, -0.5f, a}, {AC_ACCUMULATE, 1, a}, {AC_RETURN, 1, a}}},
      {"300 bright accumulations, past 16 bits",
       {{AC_CLEAR, 0, full}, {AC_ACCUMULATE, 1, a, 300, 0xf0f0f0f0}, {AC_RETURN, 1.0f / 300, a}}},
  };
  uint32_t seed = 5;
  // A picture of packed colours (0xAABBGGRR) put on the screen.
  auto show = [&seed](uint32_t bright) {
    std::vector<uint32_t> packed(size_t(W) * H), frame(packed.size());
    for (size_t i = 0; i < packed.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      packed[i] = (seed ^ seed >> 15) | bright;
      px::store32(reinterpret_cast<uint8_t*>(&frame[i]), packed[i]);
    }
    // Opened here because the previous operation left its own rectangle as the mask, which would
    // cut the new picture. The packed pixels are handed back for the model to read.
    scrmask(0, W - 1, 0, H - 1);
    lrectwrite(0, 0, W - 1, H - 1, frame.data());
    return packed;
  };
  wmpack(0xffffffff);
  // Four floats for each pixel, red first: what the accumulation buffer should hold. It is carried
  // through all operations of a case, so an early mistake shows at a later return.
  std::vector<float> model(size_t(W) * H * 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scrmask(0, W - 1, 0, H - 1);
    // Fills the whole buffer with 153, a value no case clears to. Pixels that a case's rectangles
    // leave out keep it, and a return over a larger rectangle then shows whether an operation
    // spilled over or lost what was around it.
    acbuf(AC_CLEAR, 0.6f);
    std::fill(model.begin(), model.end(), 0.6f * 255);
    for (const Op& o : c.ops)
      for (int t = 0; t < o.times; ++t) {
        const std::vector<uint32_t> screen = show(o.bright);
        scrmask(Screencoord(o.box.x0), Screencoord(o.box.x1), Screencoord(o.box.y0), Screencoord(o.box.y1));
        acbuf(o.op, o.value);
        // Starts as the picture just shown. Only a return changes the screen, and only inside its
        // box.
        std::vector<uint32_t> want = screen;
        for (int y = o.box.y0; y <= o.box.y1; ++y)
          for (int x = o.box.x0; x <= o.box.x1; ++x) {
            const size_t i = size_t(y) * W + size_t(x);
            uint32_t returned = 0;
            for (int k = 0; k < 4; ++k) {
              float& m = model[i * 4 + size_t(k)];
              const float b = float(screen[i] >> (8 * k) & 0xff);
              // One float step for each operation, as in the test above. The default is AC_RETURN,
              // which builds the pixel and leaves the model as it is: a sum of 101 returned by
              // 0.25 is 25.25, plus 0.5 and cut off is 25.
              switch (o.op) {
                case AC_CLEAR: m = o.value * 255; break;
                case AC_ADD: m = m + o.value * 255; break;
                case AC_MULT: m = m * o.value; break;
                case AC_ACCUMULATE: m = m + o.value * b; break;
                case AC_CLEAR_ACCUMULATE: m = o.value * b; break;
                default: returned |= uint32_t(std::clamp(m * o.value + 0.5f, 0.0f, 255.0f)) << (8 * k);
              }
            }
            if (o.op == AC_RETURN) want[i] = returned;
          }
        // The other operations change nothing visible, so their effect is checked at the next
        // return.
        if (o.op != AC_RETURN) continue;
        scrmask(0, W - 1, 0, H - 1);
        std::vector<uint32_t> drawn(size_t(W) * H);
        irisgl::detail::readPacked(irisgl::detail::Plane::Front, 0, 0, W, H, drawn.data());
        for (size_t i = 0; i < drawn.size(); ++i) ASSERT_EQ(drawn[i], want[i]) << i % W << "," << i / W;
      }
  }
  scrmask(0, W - 1, 0, H - 1);
}

// This program never calls fminit: charstr must draw all the same.
TEST_F(Draw, CharstrWritesTheSystemFontAtTheCharacterPosition) {
  constexpr int X0 = 10, Y0 = 20;
  // The bounds start the wrong way round, so the first inked pixel sets all four. Blank text
  // leaves them so, with count 0.
  struct Ink {
    int count = 0, left = W, right = -1, bottom = H, top = -1;
  };
  // Draws `text` at (X0, Y0) on a clear window: what it inked and how far the position moved.
  auto write = [&](const char* text, Ink* ink) {
    cpack(0);
    clear();
    cpack(kInk);
    cmov2i(X0, Y0);
    charstr(text);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        uint32_t v = at(x, y);
        if (v == 0) continue;
        // Only the background and the full ink may occur, so glyph edges blended to shades in
        // between would fail.
        EXPECT_EQ(v, kInk) << x << "," << y;
        ++ink->count;
        ink->left = std::min(ink->left, x);
        ink->right = std::max(ink->right, x);
        ink->bottom = std::min(ink->bottom, y);
        ink->top = std::max(ink->top, y);
      }
    Screencoord x, y;
    getcpos(&x, &y);
    EXPECT_EQ(y, Y0) << "text moves the position along the baseline only";
    return x - X0;
  };
  Ink one;
  const int advance = write("W", &one);
  ASSERT_GT(one.count, 0) << "nothing drawn";
  EXPECT_GE(advance, 7);
  EXPECT_LE(advance, 9);
  // The glyph must stay in its own cell: not left of the position, not past the advance, not below
  // the baseline.
  EXPECT_GE(one.left, X0);
  EXPECT_LT(one.right, X0 + advance);
  EXPECT_GE(one.bottom, Y0);
  EXPECT_LE(one.top, Y0 + 13);

  struct Case {
    const char* text;
    int cells;  // the face is fixed width
    // Each byte takes one cell, be it a space, a narrow letter or the byte 0xe9 outside ASCII.
    // With an advance of 8, "iW" must move the position by 16; the empty string moves it by 0.
    bool inked;
  } cases[] = {{"", 0, false}, {"  ", 2, false}, {"iW", 2, true}, {"W\xe9", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Ink ink;
    EXPECT_EQ(write(c.text, &ink), c.cells * advance);
    EXPECT_EQ(ink.count > 0, c.inked);
    if (c.inked) {
      EXPECT_LT(ink.right, X0 + c.cells * advance);
    }
  }

  // The program freeing the face it shares with charstr takes nothing from charstr.
  fmfreefont(fmscalefont(fmfindfont("DejaVuSansMono"), 13));
  // Written after the free: the same advance and the same number of inked pixels as the first
  // time.
  Ink again;
  EXPECT_EQ(write("W", &again), advance);
  EXPECT_EQ(again.count, one.count);
}

}  // namespace

// The call log keeps each call with its arguments, a property list after them, while it is
// set, and the calls still draw.
TEST_F(Draw, CallLogRecordsCallsAndArguments) {
  std::vector<irisgl::GLCall> log;
  irisgl::setCallLog(&log);
  cpack(0xff0000ffu);
  bgnqstrip();
  const float a[2] = {1.5f, 2}, b[2] = {1.5f, 9}, c[2] = {9, 2}, d[2] = {9, 9};
  v2f(a), v2f(b), v2f(c), v2f(d);
  endqstrip();
  // The property list carries no length; it ends at TV_NULL. In the log its values follow the
  // first argument, and the count of 0 passed between them does not appear.
  const float env[] = {TV_MODULATE, TV_NULL};
  tevdef(3, 0, env);
  acbuf(AC_CLEAR, 0.5f);
  // Ends the recording before the last cpack, and before `log` goes out of scope, since the
  // library was given its address.
  irisgl::setCallLog(nullptr);
  cpack(0);  // not recorded
  // One entry for each call in order: cpack, bgnqstrip, four v2f, endqstrip, tevdef and acbuf. So
  // the first vertex is at index 2 and endqstrip at 6.
  ASSERT_EQ(log.size(), 9u);
  EXPECT_EQ(log[0].name, "cpack");
  EXPECT_EQ(log[0].args, (std::vector<double>{double(0xff0000ffu)}));
  EXPECT_EQ(log[1].name, "bgnqstrip");
  EXPECT_TRUE(log[1].args.empty());
  EXPECT_EQ(log[2].args, (std::vector<double>{1.5, 2}));
  EXPECT_EQ(log[6].name, "endqstrip");
  EXPECT_EQ(log[7].name, "tevdef");
  EXPECT_EQ(log[7].args, (std::vector<double>{3, TV_MODULATE, TV_NULL}));
  EXPECT_EQ(log[8].args, (std::vector<double>{AC_CLEAR, 0.5}));
  EXPECT_EQ(at(5, 5), 0xff0000ffu) << "the strip was drawn";
}

// A mode's parameters reach a context made after the one that last had them: the screen is
// made again between a draw with the mode on and the same mode on the new screen, with a
// clear (the mode off) in between, as when a program closes one screen and opens the next.
TEST(DrawOnANewScreen, ModesOnAgainTakeTheirParameters) {
  unsetenv("DISPLAY");
  unsetenv("ZELKO_EVENTS");
  struct Mode {
    const char* name;
    uint32_t dst, src;
    std::function<void()> on;
    uint32_t expected;
  } modes[] = {
      {"invert destination", 0x0f0f0f0f, 0x12345678, [] { logicop(LO_NDST); }, 0xf0f0f0f0},
      {"source alpha 0 keeps", 0x00112233, 0x00445566, [] { blendfunction(BF_SA, BF_MSA); },
       0x00112233},
      {"alpha test rejects", 0x00112233, 0x10445566, [] { afunction(0x80, AF_GREATER); },
       0x00112233},
  };
  // Puts back plain drawing: source replaces destination and no pixel is rejected by its alpha.
  auto off = [] {
    blendfunction(BF_ONE, BF_ZERO);
    logicop(LO_SRC);
    afunction(0, AF_ALWAYS);
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    int32_t gid = openScreenWindow(64, 48);
    ASSERT_GT(gid, 0);
    // Draws once with the mode on, so that its parameters have reached the first context. Its
    // colour does not matter, as nothing is read from this screen.
    m.on();
    rectf(4, 4, 8, 8);
    off();
    winclose(gid);
    irisgl::detail::closeScreen();
    gid = openScreenWindow(64, 48);
    ASSERT_GT(gid, 0);
    cpack(m.dst);
    clear();
    // The same parameters as on the closed screen. If they were taken as already set, the new
    // context would use its defaults and the source would simply replace the background:
    // 0x12345678, 0x00445566 and 0x10445566 instead of the expected values.
    m.on();
    cpack(m.src);
    rectf(4, 4, 8, 8);
    off();
    uint32_t v = 0;
    irisgl::detail::readPacked(irisgl::detail::Plane::Front, 5, 5, 1, 1, &v);
    EXPECT_EQ(v, m.expected) << std::hex << v;
    winclose(gid);
  }
}
