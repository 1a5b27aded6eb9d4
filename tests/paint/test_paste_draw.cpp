// Drawing pastes, headless in the off-screen renderer with the graphics layer's call log: the
// choice of texture or mesh, opacity, skew, zoom, clear areas, the quick mesh's closing column,
// the pixel-rectangle paste and the agreement of mesh and texture.
#include <gtest/gtest.h>

#include <cmath>

#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/geometry.h"
#include "paint/paste_draw.h"
#include "paint/paste_image.h"
#include "tests/paint/gl_calls.h"
#include "tests/paint/canvas_screen.h"
#include "tests/paint/paste_fixture.h"

namespace {

using paint_test::Keep;

using paint_test::Calls;

class PasteDraw : public canvas_test::CanvasScreen {
 protected:
  Keep<int32_t> ktype{paintGeometryDisplayType}, kstep{paintGeometryPasteStepNumeric.Value},
      kpick{paintGeometryPick};
  void SetUp() override {
    CanvasScreen::SetUp();
    releaseAll();
    paintGeometryDisplayType = 0;
    paintGeometryPasteStepNumeric.Value = 4;
    p_backbufferActive();
    blendfunction(BF_ONE, BF_ZERO);
  }
  void TearDown() override {
    releaseAll();
    CanvasScreen::TearDown();
  }
  static void releaseAll() {
    p_deleteAllPaste();
    p_copyAllPasteToSave();
  }
  // A w x h paste of the given packed colour (0xAABBGGRR) everywhere.
  static PaintPaste* solid(int32_t w, int32_t h, uint32_t colour) {
    PaintPaste* p = p_addPaste(0, 0, w, h, 4, PaintPasteSingle, nullptr);
    for (int64_t i = 0; i < int64_t(w) * h; ++i) px::store32(p->data + i * 4, colour);
    return p;
  }
  // Sharp colour steps between neighbours: red alternates by column, green by row.
  static uint32_t stepTexel(int32_t x, int32_t y) {
    return px::pack(uint8_t(x % 2 ? 255 : 0), uint8_t(y % 2 ? 200 : 20), uint8_t(x * 30), 255);
  }
  static PaintPaste* stepped(int32_t w, int32_t h) {
    PaintPaste* p = p_addPaste(0, 0, w, h, 4, PaintPasteSingle, nullptr);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) px::store32(p->data + (size_t(y) * w + x) * 4, stepTexel(x, y));
    return p;
  }
  static std::vector<uint32_t> plane(int32_t source, int x0, int y0, int x1, int y1) {
    std::vector<uint32_t> raw(size_t(x1 - x0 + 1) * size_t(y1 - y0 + 1));
    readsource(source);
    lrectread(Screencoord(x0), Screencoord(y0), Screencoord(x1), Screencoord(y1), raw.data());
    for (auto& v : raw) v = px::load32(reinterpret_cast<const uint8_t*>(&v));
    return raw;
  }
  static std::vector<uint32_t> back() { return plane(SRC_BACK, 0, 0, SW - 1, SH - 1); }
  static std::vector<uint32_t> zplane() { return plane(SRC_ZBUFFER, 0, 0, SW - 1, SH - 1); }
  // Random pixels in the back buffer (alpha included).
  static std::vector<uint8_t> randomBack(uint32_t seed) {
    auto pixels = canvas_test::randomPixels(size_t(SW) * SH, seed);
    pixmode(PM_SIZE, 32);
    lrectwrite(0, 0, SW - 1, SH - 1, reinterpret_cast<const uint32_t*>(pixels.data()));
    return pixels;
  }
};

TEST_F(PasteDraw, SizeChoosesTextureOrMesh) {
  struct Case {
    int32_t w, h, displayType;
    bool texture;
    size_t vertices;  // 0: not counted
  } cases[] = {
      {1024, 512, 0, true, 4},
      {1025, 512, 0, false, 0},
      {1024, 513, 0, false, 0},
      {1024, 513, 1, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " type " +
                 std::to_string(c.displayType));
    releaseAll();
    paintGeometryDisplayType = c.displayType;
    PaintPaste* p = solid(c.w, c.h, 0x00000000);
    // A small opaque block keeps the meshes short.
    for (int y = 100; y < 104; ++y)
      for (int x = 200; x < 208; ++x) px::store32(p->data + (size_t(y) * c.w + x) * 4, 0xFF00FF00);
    Calls calls;
    p_objectDrawTexture(p, 80, 60, 0, 0, 100, 0.1f, 0.1f, 0, 0, 0);
    EXPECT_EQ(calls.count("texdef2d") == 1, c.texture);
    EXPECT_EQ(calls.count("bgnpolygon") == 1, c.texture);
    EXPECT_EQ(calls.count("bgnqstrip") > 0, !c.texture);
    if (c.texture) {
      EXPECT_EQ(calls.count("v2f"), 4u);
      const auto* def = calls.first("texdef2d");
      ASSERT_NE(def, nullptr);
      EXPECT_EQ(def->args.at(0), p->texture_name);
      EXPECT_EQ(def->args.at(1), 4);
      EXPECT_EQ(def->args.at(2), c.w);
      EXPECT_EQ(def->args.at(3), c.h);
      EXPECT_EQ(calls.count("texbind"), 2u);  // bound and unbound
    } else {
      // The quick mesh samples every 4th row: bands end on rows 100 and 104 only.
      const size_t pairs = calls.count("v2f") / 2;
      EXPECT_GT(pairs, 0u);
      if (c.displayType == 0) EXPECT_LT(pairs, 40u);
      else EXPECT_GT(pairs, 40u);
    }
  }
}

TEST_F(PasteDraw, TextureOpacityIsTheAlphaOfItsWhite) {
  PaintPaste* p = solid(16, 8, 0xFF4080C0);
  for (auto [opacity, colour] : {std::pair{50, 0x7FFFFFFFu}, {100, 0xFFFFFFFFu}, {0, 0x00FFFFFFu}}) {
    SCOPED_TRACE(opacity);
    Calls calls;
    p_objectDrawTexture(p, 80, 60, 1, 0x123456, opacity, 1, 1, 0, 0, 0);
    size_t i = 0;
    while (i < calls.log.size() && calls.log[i].name != "bgnpolygon") ++i;
    ASSERT_GT(i, 0u);
    EXPECT_EQ(calls.log[i - 1].name, "cpack");
    EXPECT_EQ(uint32_t(calls.log[i - 1].args.at(0)), colour);
  }
  // The texture is defined once while its pixels stay the ones wished for.
  Calls again;
  p_objectDrawTexture(p, 80, 60, 0, 0, 100, 1, 1, 0, 0, 1);  // no corrected pixels: plain
  EXPECT_EQ(again.count("texdef2d"), 0u);
  ASSERT_EQ(p_allocatePasteCorrectData(p), 1);
  p_objectDrawTexture(p, 80, 60, 0, 0, 100, 1, 1, 0, 0, 1);
  EXPECT_EQ(again.count("texdef2d"), 1u);
  EXPECT_EQ(p->corrected, 1);
  // Drawn over black with source-alpha blending, opacity 50 gives half the colour.
  cpack(0);
  clear();
  blendfunction(BF_SA, BF_MSA);
  p_objectDrawTexture(p, 80, 60, 0, 0, 50, 1, 1, 0, 0, 0);
  blendfunction(BF_ONE, BF_ZERO);
  const uint32_t centre = back()[size_t(60) * SW + 80];
  EXPECT_NEAR(int(centre & 0xFF), 0xC0 * 127 / 255, 1);
  EXPECT_NEAR(int((centre >> 8) & 0xFF), 0x80 * 127 / 255, 1);
}

// Each way of drawing: a skew of 0.00005 is none, and zoom 3 moves every vertex by 1, onto the
// middle of the 3 x 3 block that starts at the point.
TEST_F(PasteDraw, TinySkewIsNoneAndZoomThreeShiftsToTheMiddleOfItsBlock) {
  PaintPaste* small = solid(12, 9, 0xFF102030);
  PaintPaste* large = solid(1030, 9, 0xFF102030);
  struct Way {
    const char* name;
    std::function<void(float skew)> draw;
  } ways[] = {
      {"texture", [&](float k) { p_objectDrawTexture(small, 50, 40, 0, 0, 100, 2, 3, k, k, 0); }},
      {"full mesh", [&](float k) { p_objectDrawQuad(small, 50, 40, 0, 0, 100, 2, 3, k, k, 0); }},
      {"quick mesh",
       [&](float k) { p_objectDrawQuickQuad(small, 4, 50, 40, 0, 0, 100, 2, 3, k, k, 0); }},
      {"large paste", [&](float k) { p_objectDrawTexture(large, 50, 40, 0, 0, 100, 0.1f, 3, k, k, 0); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.name);
    PaintZoomNumeric.Value = 1;
    Calls none, tiny, real;
    irisgl::setCallLog(&none.log);
    w.draw(0);
    irisgl::setCallLog(&tiny.log);
    w.draw(0.00005f);
    irisgl::setCallLog(&real.log);
    w.draw(0.5f);
    irisgl::setCallLog(nullptr);
    ASSERT_FALSE(none.vertices().empty());
    EXPECT_EQ(tiny.vertices(), none.vertices());
    EXPECT_NE(real.vertices(), none.vertices());
    PaintZoomNumeric.Value = 3;
    Calls zoomed;
    w.draw(0);
    const auto a = none.vertices(), b = zoomed.vertices();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_NEAR(b[i].first - a[i].first, 1.0, 1e-4) << i;
      EXPECT_NEAR(b[i].second - a[i].second, 1.0, 1e-4) << i;
    }
  }
}

TEST_F(PasteDraw, MeshesSkipClearColumnsAndCloseTheRightEdge) {
  // A clear paste sends no vertex by either mesh.
  PaintPaste* clear = solid(40, 30, 0x00FFFFFF);
  {
    Calls calls;
    p_objectDrawQuad(clear, 80, 60, 0, 0, 100, 1, 1, 0, 0, 0);
    p_objectDrawQuickQuad(clear, 4, 80, 60, 0, 0, 50, 1, 1, 0, 0, 0);
    EXPECT_EQ(calls.count("v2f"), 0u);
    EXPECT_EQ(calls.count("bgnqstrip"), 0u);
  }
  // Columns 4 to 7 clear: the strip ends after column 4 and starts again at column 7.
  PaintPaste* gap = solid(12, 2, 0xFF0000FF);
  for (int y = 0; y < 2; ++y)
    for (int x = 4; x < 8; ++x) px::store32(gap->data + (y * 12 + x) * 4, 0x000000FF);
  {
    Calls calls;
    p_objectDrawQuad(gap, 6, 10, 0, 0, 100, 1, 1, 0, 0, 0);  // hw 6: column c at x = c
    using S = std::vector<std::vector<double>>;
    EXPECT_EQ(calls.strips(), (S{{0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, {7, 7, 8, 8, 9, 9, 10, 10, 11, 11}}));
  }
  // Quick mesh, step 4 over 10 x 9: columns 0 and 4, then the closing column 9; bands from
  // rows 0, 4 and 8 (the last of zero height).
  PaintPaste* q = solid(10, 9, 0xFF00FF00);
  {
    Calls calls;
    p_objectDrawQuickQuad(q, 4, 5, 4, 0, 0, 100, 1, 1, 0, 0, 0);  // hw 5, hh 4
    using S = std::vector<std::vector<double>>;
    EXPECT_EQ(calls.strips(), (S{{0, 0, 4, 4, 9, 9}, {0, 0, 4, 4, 9, 9}, {0, 0, 4, 4, 9, 9}}));
    const auto v = calls.vertices();
    ASSERT_EQ(v.size(), 18u);
    EXPECT_EQ(v[0].second, 0);
    EXPECT_EQ(v[1].second, 4);
    EXPECT_EQ(v[6].second, 4);
    EXPECT_EQ(v[7].second, 8);
    EXPECT_EQ(v[12].second, 8);
    EXPECT_EQ(v[13].second, 8);
  }
  // Narrower than the step: column 0 and the closing column, in each band.
  struct Narrow {
    int32_t w, h;
    std::vector<std::vector<double>> strips;
  } narrow[] = {{3, 9, {{0, 0, 2, 2}, {0, 0, 2, 2}, {0, 0, 2, 2}}}, {2, 2, {{0, 0, 1, 1}}}};
  for (const auto& c : narrow) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    PaintPaste* p = solid(c.w, c.h, 0xFF00FF00);
    Calls calls;
    p_objectDrawQuickQuad(p, 4, float(c.w / 2), 4, 0, 0, 100, 1, 1, 0, 0, 0);  // column c at x = c
    EXPECT_EQ(calls.strips(), c.strips);
  }
  // Vertex colours: opacity scales the alpha, flat takes the colour with the pixel's alpha.
  PaintPaste* one = solid(2, 2, 0xC8332211);
  struct Case {
    int32_t flat, opacity;
    uint32_t want;
  } cases[] = {{0, 100, 0xC8332211}, {0, 50, 0x64332211}, {1, 100, 0xC8ABCDEF}, {1, 25, 0x32ABCDEF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.flat) + " " + std::to_string(c.opacity));
    for (int quick : {0, 1}) {
      Calls calls;
      if (quick) p_objectDrawQuickQuad(one, 1, 5, 5, c.flat, 0xFFABCDEF, c.opacity, 1, 1, 0, 0, 0);
      else p_objectDrawQuad(one, 5, 5, c.flat, 0xFFABCDEF, c.opacity, 1, 1, 0, 0, 0);
      const auto* cp = calls.first("cpack");
      ASSERT_NE(cp, nullptr);
      EXPECT_EQ(uint32_t(cp->args.at(0)), c.want);
    }
  }
}

// Mesh and texture of one smooth paste give the same pixels within 2 a channel where both
// draw (the mesh ends on the last pixel centres, the texture a pixel further).
TEST_F(PasteDraw, MeshAndTextureAgree) {
  const int32_t w = 64, h = 48;
  PaintPaste* p = p_addPaste(0, 0, w, h, 4, PaintPasteSingle, nullptr);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      px::store32(p->data + (size_t(y) * w + x) * 4,
                  px::pack(uint8_t(40 + 2 * x), uint8_t(30 + 3 * y), uint8_t(200 - x - y), 255));
  cpack(0);
  clear();
  p_objectDrawQuad(p, 80, 60, 0, 0, 100, 1, 1, 0, 0, 0);
  const auto mesh = back();
  cpack(0);
  clear();
  p_objectDrawTexture(p, 80, 60, 0, 0, 100, 1, 1, 0, 0, 0);
  const auto texture = back();
  int worst = 0;
  for (int32_t y = 60 - h / 2 + 1; y < 60 + h / 2 - 1; ++y)
    for (int32_t x = 80 - w / 2 + 1; x < 80 + w / 2 - 1; ++x)
      for (int s = 0; s < 24; s += 8) {
        const int a = int((mesh[size_t(y) * SW + x] >> s) & 0xFF);
        const int b = int((texture[size_t(y) * SW + x] >> s) & 0xFF);
        worst = std::max(worst, std::abs(a - b));
      }
  EXPECT_LE(worst, 2);
  EXPECT_NE(mesh[size_t(60) * SW + 80], 0u);
}

// At zoom 1 and scale 1 the texture lays each paste pixel on one canvas pixel, the first at
// (x - w / 2, y - h / 2): a paste of sharp colour steps comes back unblurred, the pixels round
// it untouched. Half a pixel off, every pixel would be a mean of two neighbours.
TEST_F(PasteDraw, TextureLaysEachPastePixelOnOneCanvasPixel) {
  const int32_t w = 8, h = 6;
  PaintPaste* p = stepped(w, h);
  const int32_t cx = 80, cy = 60, x0 = cx - w / 2, y0 = cy - h / 2;
  cpack(0);
  clear();
  p_objectDrawTexture(p, float(cx), float(cy), 0, 0, 100, 1, 1, 0, 0, 0);
  const auto shown = back();
  for (int32_t y = y0 - 1; y <= y0 + h; ++y)
    for (int32_t x = x0 - 1; x <= x0 + w; ++x) {
      const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
      const uint32_t want = inside ? stepTexel(x - x0, y - y0) : 0;
      const uint32_t got = shown[size_t(y) * SW + x];
      for (int s = 0; s < 24; s += 8)
        EXPECT_NEAR(int((got >> s) & 0xFF), int((want >> s) & 0xFF), 1) << "at " << x << ", " << y;
    }
}

// Drawn at the view's zoom and pan, as a paste stroke is (scale = zoom factor, centre at the
// screen point of its image point), each paste pixel fills exactly the zoom x zoom block of
// screen pixels the canvas gives its image pixel, unblended, and nothing round the paste
// changes. Switching back to zoom 1 gives the smooth texture again.
TEST_F(PasteDraw, ZoomedTextureFillsEachImagePixelsBlock) {
  const int32_t w = 6, h = 4;
  PaintPaste* p = stepped(w, h);
  struct Case {
    int32_t zoom, panX, panY;
  } cases[] = {{1, 0, 0}, {2, 0, 0}, {2, 7, 3}, {3, 5, 9}, {4, 0, 0}, {4, 11, 6}};
  const int32_t ix = 20, iy = 16;  // the paste's image point
  for (const auto& c : cases) {
    SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " pan " + std::to_string(c.panX) + ", " +
                 std::to_string(c.panY));
    PaintZoomNumeric.Value = c.zoom;
    const float z = p_getZfactor(c.zoom);
    float sx, sy, x0, y0;
    p_worldToScreen(c.zoom, c.panX, c.panY, &sx, &sy, float(ix), float(iy));
    p_worldToScreen(c.zoom, c.panX, c.panY, &x0, &y0, float(ix - w / 2), float(iy - h / 2));
    const int32_t bx = int32_t(x0), by = int32_t(y0), bw = w * c.zoom, bh = h * c.zoom;
    ASSERT_TRUE(bx >= 1 && by >= 1 && bx + bw < SW && by + bh < SH);
    cpack(0);
    clear();
    p_objectDrawTexture(p, sx, sy, 0, 0, 100, z, z, 0, 0, 0);
    const auto shown = back();
    int wrong = 0;
    for (int32_t y = by - 1; y <= by + bh; ++y)
      for (int32_t x = bx - 1; x <= bx + bw; ++x) {
        const bool inside = x >= bx && x < bx + bw && y >= by && y < by + bh;
        const uint32_t want = inside ? stepTexel((x - bx) / c.zoom, (y - by) / c.zoom) : 0;
        const uint32_t got = shown[size_t(y) * SW + x];
        for (int s = 0; s < 24; s += 8)
          if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > 1 && ++wrong <= 4)
            ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << got << " for " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
  // Back at zoom 1, a paste drawn twice its size blends its neighbours between their centres.
  PaintZoomNumeric.Value = 1;
  cpack(0);
  clear();
  p_objectDrawTexture(p, 80, 60, 0, 0, 100, 2, 2, 0, 0, 0);
  const uint32_t between = back()[size_t(60) * SW + 80 - 2 * (w / 2) + 1];  // texels 0 and 1
  EXPECT_GT(int(between & 0xFF), 20);
  EXPECT_LT(int(between & 0xFF), 235);
}

TEST_F(PasteDraw, FastPasteChangesOnlyItsRectangle) {
  const int32_t w = 10, h = 6;
  PaintPaste* p = p_addPaste(0, 0, w, h, 4, PaintPasteSingle, nullptr);
  for (int32_t i = 0; i < w * h; ++i)
    px::store32(p->data + i * 4, px::pack(uint8_t(i), uint8_t(3 * i), uint8_t(200 - i), 255));
  px::store32(p->data, px::pack(9, 9, 9, 0));  // a clear pixel keeps the canvas
  const auto canvas = randomBack(7);
  const auto z = zplane();
  p_fastPaste(p, 50, 40, 0, 0, 0, 100, nullptr);  // corner (45, 37)
  const auto after = back();
  EXPECT_EQ(zplane(), z);  // nothing saved
  for (int32_t y = 0; y < SH; ++y)
    for (int32_t x = 0; x < SW; ++x) {
      const uint32_t was = px::load32(&canvas[(size_t(y) * SW + x) * 4]);
      const bool inside = x >= 45 && x < 45 + w && y >= 37 && y < 37 + h;
      const uint32_t now = after[size_t(y) * SW + x];
      if (!inside) {
        ASSERT_EQ(now, was) << x << "," << y;
        continue;
      }
      const int32_t i = (y - 37) * w + (x - 45);
      const uint32_t want = i == 0 ? was : px::load32(p->data + i * 4);
      ASSERT_EQ(now & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
    }
}

// Opacity, matte and mask on the pixel-rectangle path against the blends they stand for.
TEST_F(PasteDraw, FastPasteFadesMattesAndMasks) {
  const int32_t w = 8, h = 4;
  std::vector<uint8_t> mask(size_t(SW) * SH * 4, 0);
  struct Case {
    const char* what;
    int32_t masked, matte, opacity;
  } cases[] = {{"opacity 40", 0, 0, 40}, {"matte", 0, 1, 100}, {"mask", 1, 0, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    releaseAll();
    PaintPaste* p = solid(w, h, 0xFF2040C0);
    px::store32(p->data + 4, 0x80000000);  // half alpha, black: the matte's half
    const auto canvas = randomBack(11);
    // The frame-sized mask of the canvas (40 x 30 at the screen centre): set on its left half.
    std::fill(mask.begin(), mask.end(), 0);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 20; ++x) mask[(size_t(y) * 40 + x) * 4 + 3] = 255;
    p_fastPaste(p, 64, 50, c.masked, c.matte, 0xFF00FF00, c.opacity, mask.data());  // corner (60, 48)
    const auto after = back();
    for (int32_t y = 48; y < 48 + h; ++y)
      for (int32_t x = 60; x < 60 + w; ++x) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        const uint8_t* was = &canvas[(size_t(y) * SW + x) * 4];
        const uint32_t now = after[size_t(y) * SW + x];
        const uint8_t* pp = p->data + (size_t(y - 48) * w + (x - 60)) * 4;
        const int a = pp[0];
        for (int k = 1; k < 4; ++k) {
          const int paste = (pp[k] * a + was[k] * (255 - a)) / 255;
          int want = paste;
          if (c.opacity < 100) want = (paste * 102 + was[k] * (255 - 102)) / 255;
          if (c.matte) {
            const int green = k == 2 ? 255 : 0;
            want = (green * a + was[k] * (255 - a)) / 255;
          }
          // The mask covers the canvas columns 60 to 79 (frame columns 0 to 19).
          if (c.masked && x < 80) want = was[k];
          const int got = int((now >> (8 * (3 - k))) & 0xFF);
          EXPECT_NEAR(got, want, 2) << "byte " << k;
        }
      }
  }
}

// A paste wholly off the canvas draws nothing, however far off it is: the 16-bit screen
// coordinates never bring it back on, and coordinates past the int range are no fault.
TEST_F(PasteDraw, FastPasteOffTheCanvasDrawsNothingAtAnyDistance) {
  const int32_t w = 10, h = 6;
  struct Case {
    float x, y;
    bool on;
  } cases[] = {{80, 60, true},          {200, 60, false},        {80, 200, false},
               {65616, 60, false},      {-65446, 60, false},     {131142, 60, false},
               {80, 65596, false},      {3e9f, 60, false},       {-3e9f, 60, false},
               {80, -3e9f, false},      {std::nanf(""), 60, false}};
  for (const Case& c : cases)
    for (int32_t matte : {0, 1})
      for (int32_t opacity : {100, 40}) {
        SCOPED_TRACE(testing::Message() << "centre " << c.x << "," << c.y << " matte " << matte << " opacity "
                                        << opacity);
        releaseAll();
        PaintPaste* p = solid(w, h, 0xFF2040C0);
        randomBack(5);
        const auto canvas = back();
        const auto z = zplane();
        p_fastPaste(p, c.x, c.y, 0, matte, 0xFF00FF00, opacity, nullptr);
        const auto after = back();
        int changed = 0, outside = 0;
        for (int32_t y = 0; y < SH; ++y)
          for (int32_t x = 0; x < SW; ++x) {
            const bool differs = after[size_t(y) * SW + x] != canvas[size_t(y) * SW + x];
            changed += differs;
            outside += differs && !(x >= 75 && x < 75 + w && y >= 57 && y < 57 + h);
          }
        EXPECT_EQ(outside, 0);
        if (c.on) {
          EXPECT_GT(changed, 0);
        } else {
          EXPECT_EQ(changed, 0);
          EXPECT_TRUE(zplane() == z);
        }
      }
}

// The proxy drawn on screen and read back agrees with the one composed in memory.
TEST_F(PasteDraw, ProxyOnScreenMatchesTheOneInMemory) {
  Keep<int16_t> kdepth{FrameDepth};
  Keep<int32_t> kbytes{FrameByteSize};
  Keep<uint8_t*> ktmp{PaintTmp2};
  FrameDepth = 3;
  FrameByteSize = 40 * 30 * 3;
  std::vector<uint8_t> onScreen(40 * 30 * 4), inMemory(40 * 30 * 4);
  PaintPaste* p = p_addPaste(0, 0, 13, 7, 4, PaintPasteSingle, "proxy");
  for (int32_t i = 0; i < 13 * 7; ++i)
    px::store32(p->data + i * 4, px::pack(uint8_t(9 * i), uint8_t(200 - i), uint8_t(3 * i),
                                          i % 5 == 0 ? 0 : 255));
  const std::string path = std::string(ZELKO_TEST_TMP) + "/proxy";
  PaintTmp2 = onScreen.data();
  GraphicsRGB = 1;
  p_makePasteProxy(p, path.c_str());
  EXPECT_EQ(PaintZoomNumeric.Value, 1);
  PaintTmp2 = inMemory.data();
  GraphicsRGB = 0;
  p_makePasteProxy(p, path.c_str());
  EXPECT_TRUE(std::equal(onScreen.begin(), onScreen.begin() + 40 * 30 * 3, inMemory.begin()));
  int lit = 0;
  for (int i = 0; i < 40 * 30 * 3; ++i) lit += inMemory[size_t(i)] != 0;
  EXPECT_GT(lit, 100);
}

}  // namespace
