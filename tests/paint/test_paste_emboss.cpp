// The paste emboss, offset silhouettes and outline preview: the offsets table, the zoomed
// shift, the three ways of building the emboss against each other, the plain preview, the
// outline's points and shear, its pick rectangles, and an emboss without memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "channels/channel.h"
#include "paint/paste_draw.h"
#include "paint/paste_emboss.h"
#include "tests/paint/gl_calls.h"
#include "tests/paint/paste_stroke_fixture.h"

namespace {

using namespace paste_test;
using paint_test::Calls;

class Emboss : public PasteScreen {
 protected:
  Emboss() : PasteScreen(160, 120) {}
  Keep<PaintSystemAllocator> kalloc{p_systemAllocator};
};

TEST_F(Emboss, OffsetsFollowTheLightDirection) {
  struct Case {
    float direction;
    int32_t dx, dy;
  } cases[] = {{0, -3, 0},  {1, -3, -3}, {2, 0, -3}, {3, 3, -3}, {4, 3, 0},  {5, 3, 3},
               {6, 0, 3},   {7, -3, 3},  {8, -3, -3}, {9, -3, -3}, {-1, -3, -3}, {4.9f, 3, 0}};
  for (const auto& c : cases) {
    PointStroke s({10, 10});
    // Stored values need not lie in the range the menu keeps.
    ChSetValueClipping(s->chEmbossLdir, 0, 0, 0);
    ChSetValue(s->chEmbossOffset, 3.7f);
    ChSetValue(s->chEmbossLdir, c.direction);
    int32_t dx = 99, dy = 99, d = 99;
    p_getEmbossOffsets(s.get(), &dx, &dy, &d);
    EXPECT_EQ(dx, c.dx) << "direction " << c.direction;
    EXPECT_EQ(dy, c.dy) << "direction " << c.direction;
    EXPECT_EQ(d, 3);
  }
  int32_t dx = 99, dy = 99, d = 99;
  p_getEmbossOffsets(nullptr, &dx, &dy, &d);
  EXPECT_EQ(dx + dy + d, 3 * 99);
}

// Offset 2.9 is 2 image pixels, 4 screen pixels at zoom 2; offset 0 puts all three together.
TEST_F(Emboss, SilhouettesSitAtThePasteAndEitherSideOfIt) {
  paintTextureCutPaste = 1;
  paste(8, 8, std::vector<uint32_t>(64, 0xFF00FF00));
  for (auto [offset, shift] : {std::pair{2.9f, 4.0}, {0.0f, 0.0}}) {
    SCOPED_TRACE(offset);
    PaintZoomNumeric.Value = 2;
    p_setImageBufferCoord();
    PointStroke s({40, 30});
    s->aux_draw_type = 4;
    s.set(&s->chEmbossOffset, offset);
    s.set(&s->chEmbossLdir, 4);
    Calls calls;
    render(s.get(), 2, 0x0000FF);
    const auto quads = calls.polygons();
    ASSERT_EQ(quads.size(), 3u);
    std::vector<double> left;
    for (const auto& q : quads) left.push_back(q[0].first);
    EXPECT_NEAR(left[1] - left[0], shift, 1e-4);
    EXPECT_NEAR(left[2] - left[0], -shift, 1e-4);
    // Flat, in the first colour at full opacity.
    bool flatColour = false;
    for (const auto& c : calls.log)
      if (c.name == "cpack" && uint32_t(c.args.at(0)) == 0xFFFFFFFFu) flatColour = true;
    EXPECT_TRUE(flatColour);
  }
}

TEST_F(Emboss, TheThreeWaysBuildTheSameEmboss) {
  // An opaque paste of smooth colours (its last row and column clear) over a random canvas.
  const int pw = 30, ph = 20;
  std::vector<uint32_t> pixels(size_t(pw) * ph);
  for (int r = 0; r < ph; ++r)
    for (int c = 0; c < pw; ++c)
      pixels[size_t(r) * pw + c] = px::pack(uint8_t(60 + 4 * c), uint8_t(200 - 5 * r), 90,
                                            c == pw - 1 || r == ph - 1 ? 0 : 255);
  paste(pw, ph, pixels);
  const auto canvas = randomColours(size_t(W) * H, 5);
  struct Way {
    const char* name;
    int32_t version, acbuf;
  } ways[] = {{"scratch in the z-buffer plane", 5, 1}, {"scratch in the back plane", 3, 1}, {"in memory", 3, 0}};
  std::vector<std::vector<uint32_t>> results;
  for (const auto& w : ways) {
    GraphicsVersion = w.version;
    GraphicsAcbuf = w.acbuf;
    PointStroke s({80, 60});
    s->aux_draw_type = 3;
    s.set(&s->chEmbossOffset, 3);
    s.set(&s->chEmbossLdir, 5);
    write(1, canvas);
    render(s.get(), 2, 0);
    results.push_back(back());
  }
  // The emboss changed the canvas around the paste and the ways agree.
  EXPECT_NE(results[0], canvas);
  for (size_t k = 1; k < results.size(); ++k) {
    SCOPED_TRACE(ways[k].name);
    int worst = 0, at = -1;
    for (size_t i = 0; i < canvas.size(); ++i)
      for (int b = 0; b < 24; b += 8) {
        const int e = std::abs(int(results[k][i] >> b & 0xFF) - int(results[0][i] >> b & 0xFF));
        if (e > worst) worst = e, at = int(i);
      }
    EXPECT_LE(worst, 1) << "at " << at % W << ", " << at / W;
  }
}

TEST_F(Emboss, DirectModeInMemoryShowsThePlainPreview) {
  paste(16, 16, std::vector<uint32_t>(256, 0xFF3060A0));
  GraphicsAcbuf = 0;
  PointStroke s({80, 60});
  s->aux_draw_type = 3;
  s.set(&s->chEmbossOffset, 3);
  write(1, std::vector<uint32_t>(size_t(W) * H, 0));
  Calls calls;
  render(s.get(), 0, 0);
  const auto embossed = back();
  EXPECT_GT(calls.count("bgnqstrip"), 0u);
  write(1, std::vector<uint32_t>(size_t(W) * H, 0));
  target(1);
  blendfunction(BF_SA, BF_MSA);
  p_objectDrawQuickQuad(paintPasteList, paintGeometryPasteStepNumeric.Value, 80, 60, 0, 0, 100, 1, 1,
                        0, 0, 0);
  blendfunction(BF_ONE, BF_ZERO);
  EXPECT_EQ(embossed, back());
}

TEST_F(Emboss, WithoutMemoryForTheWorkImageNothingIsDrawn) {
  paste(16, 16, std::vector<uint32_t>(256, 0xFF3060A0));
  GraphicsAcbuf = 0;
  const auto canvas = randomColours(size_t(W) * H, 9);
  write(1, canvas);
  PointStroke s({80, 60});
  s->aux_draw_type = 3;
  s.set(&s->chEmbossOffset, 3);
  const PaintSystemAllocator saved = p_systemAllocator;
  p_systemAllocator.calloc = [](size_t, size_t) -> void* { return nullptr; };
  render(s.get(), 2, 0);
  p_systemAllocator = saved;
  EXPECT_EQ(back(), canvas);
}

class Outline : public PasteScreen {
 protected:
  Outline() : PasteScreen(320, 240) {}
  // A w x h paste with the given outline points (x, y pairs).
  PaintPaste* outlined(int32_t w, int32_t h, const std::vector<int16_t>& xy) {
    PaintPaste* p = paste(w, h, {});
    p->outline = static_cast<int16_t*>(p_malloc(std::max<size_t>(xy.size(), 1) * sizeof(int16_t)));
    std::copy(xy.begin(), xy.end(), p->outline);
    p->outline_count = int32_t(xy.size() / 2);
    return p;
  }
  // The points of each bgnpoint group.
  static std::vector<std::vector<std::pair<double, double>>> groups(const Calls& calls) {
    std::vector<std::vector<std::pair<double, double>>> out;
    bool in = false;
    for (const auto& c : calls.log) {
      if (c.name == "bgnpoint") out.emplace_back(), in = true;
      if (c.name == "endpoint") in = false;
      if (c.name == "v2f" && in) out.back().push_back({c.args.at(0), c.args.at(1)});
    }
    return out;
  }
};

TEST_F(Outline, ShadowOutlineIsScaledAndShearedFromTheSecondPoint) {
  outlined(60, 100, {0, 0, 30, 0, 0, 50, 59, 99});
  PointStroke s({100, 100, 200, 120});
  s->aux_draw_type = 1;
  s.set(&s->chShadShearX, 10);
  s.set(&s->chShadScaleX, 2);
  s.set(&s->chShadScaleY, 1.5f);
  Calls calls;
  render(s.get(), 1, 0x00FF00);
  const auto g = groups(calls);
  ASSERT_EQ(g.size(), 2u);
  const double pts[4][2] = {{0, 0}, {30, 0}, {0, 50}, {59, 99}};
  for (int i = 0; i < 4; ++i) {
    const double x = pts[i][0], y = pts[i][1];
    EXPECT_NEAR(g[0][i].first, 100 + x - 30, 1e-3) << i;
    EXPECT_NEAR(g[0][i].second, 100 + y - 50, 1e-3) << i;
    // Row y moves by y / 10 x the shadow scale x; row 0 does not move.
    EXPECT_NEAR(g[1][i].first, 200 + (x - 30) * 2 + y / 10 * 2, 1e-3) << i;
    EXPECT_NEAR(g[1][i].second, 120 + (y - 50) * 1.5, 1e-3) << i;
  }
  // The points invert what is under them, and plain drawing comes back.
  // The points invert what is under them: drawn twice, the canvas is back.
  const auto canvas = randomColours(size_t(W) * H, 4);
  write(1, canvas);
  render(s.get(), 1, 0x00FF00);
  const size_t at = size_t(100 - 50) * W + 100 - 30;
  EXPECT_EQ(back()[at] & 0xFFFFFF, ~canvas[at] & 0xFFFFFF);
  render(s.get(), 1, 0x00FF00);
  EXPECT_EQ(back(), canvas);
  // A trail's outline is never sheared.
  s->aux_draw_type = 5;
  Calls trail;
  render(s.get(), 1, 0x00FF00);
  EXPECT_NEAR(groups(trail)[1][3].first, 200 + (59 - 30) * 2, 1e-3);
}

TEST_F(Outline, PickingDrawsRectanglesThatChangeNoPixel) {
  struct Case {
    uint8_t aux;
    int16_t points;
    bool onePoint;
    size_t rectangles, groups;
  } cases[] = {
      {0, 1, false, 1, 0}, {1, 1, false, 2, 0}, {6, 1, false, 2, 0}, {1, 1, true, 2, 0}, {0, 3, false, 1, 1},
  };
  const auto canvas = randomColours(size_t(W) * H, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE("aux " + std::to_string(c.aux) + " points " + std::to_string(c.points));
    releasePastes();
    std::vector<int16_t> xy;
    for (int16_t i = 0; i < c.points; ++i) xy.push_back(i), xy.push_back(i);
    outlined(20, 10, xy);
    PointStroke two({100, 100, 150, 100}), one({100, 100});
    PointStroke& s = c.onePoint ? one : two;
    s->aux_draw_type = c.aux;
    paintGeometryPick = 1;
    write(1, canvas);
    Calls calls;
    render(s.get(), 1, 0);
    paintGeometryPick = 0;
    EXPECT_EQ(calls.count("rectf"), c.rectangles);
    EXPECT_EQ(groups(calls).size(), c.groups);
    if (c.groups == 0) {
      EXPECT_EQ(back(), canvas);
    }
  }
  // Not picking, no rectangles.
  PointStroke s({100, 100});
  Calls calls;
  render(s.get(), 1, 0);
  EXPECT_EQ(calls.count("rectf"), 0u);
}

}  // namespace
