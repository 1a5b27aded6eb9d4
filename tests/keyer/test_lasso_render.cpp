// The filled lasso render against ImageMagick's fill of the same vertices, its soft edge, its
// tiles, and the outline drawn in the pop-up planes over a viewer picture.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/bytes/pixel.h"
#include "tests/keyer/lasso_fixture.h"
#include "tests/support/png.h"
#include "tests/support/polygons.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const char* const Convert = "/usr/bin/convert";
constexpr uint32_t White = 0xFFFFFF, Black = 0;

fs::path scratch(const std::string& name) {
  fs::path dir = fs::path(ZELKO_TEST_TMP) / "lasso-render";
  fs::create_directories(dir);
  return dir / name;
}

// ImageMagick's aliased fill of the vertices, white on black, as rows bottom first like the
// frame buffer. Its rows run top down.
Bytes magickFill(const LassoPoly& p, int w, int h) {
  std::ostringstream points;
  points.precision(9);
  points << "polygon";
  for (int j = 0; j < p.NbPoints; ++j)
    points << " " << p.Points[j].x << "," << double(h) - 1 - p.Points[j].y;
  const fs::path out = scratch("magick.pgm");
  const int status = RunProgram({Convert, "-size", std::to_string(w) + "x" + std::to_string(h), "xc:black",
                                 "+antialias", "-fill", "white", "-draw", points.str(), "-depth", "8", out.string()},
                                scratch("stderr.txt").string());
  EXPECT_EQ(status, 0);
  std::ifstream in(out, std::ios::binary);
  std::string magic;
  int fw = 0, fh = 0, maxval = 0;
  in >> magic >> fw >> fh >> maxval;
  in.get();
  Bytes top(size_t(w) * size_t(h));
  in.read(reinterpret_cast<char*>(top.data()), std::streamsize(top.size()));
  EXPECT_TRUE(magic == "P5" && fw == w && fh == h && in) << "the reference picture";
  Bytes rows(top.size());
  for (int y = 0; y < h; ++y)
    std::copy_n(top.begin() + std::ptrdiff_t(size_t(h - 1 - y) * size_t(w)), w, rows.begin() + std::ptrdiff_t(size_t(y) * size_t(w)));
  return rows;
}

double intersectionOverUnion(const Bytes& a, const Bytes& b) {
  size_t both = 0, either = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const bool x = a[i] > 127, y = b[i] > 127;
    both += x && y;
    either += x || y;
  }
  return either ? double(both) / double(either) : 1.0;
}

class LassoRenderTest : public LassoScreenTest {
 protected:
  void SetUp() override {
    LassoScreenTest::SetUp();
    MenuColors[1].Display = 0x00404040;
  }
  // The current lasso rendered at 8 bits a pixel.
  static Bytes render(uint32_t fill = White, uint32_t background = Black) {
    Bytes out(size_t(FrameWidth) * size_t(FrameHeight) + 4, 0x5A);
    LassoRender(out.data(), fill, background, 8);
    out.resize(size_t(FrameWidth) * size_t(FrameHeight));
    return out;
  }
  static uint8_t pixel(const Bytes& b, int x, int y) { return b[size_t(y) * size_t(FrameWidth) + size_t(x)]; }
};

TEST_F(LassoRenderTest, AnUnfeatheredFillMatchesTheReferenceFill) {
  if (access(Convert, X_OK) != 0) GTEST_SKIP() << "ImageMagick missing";
  polygons::Loop star;
  for (int k = 0; k < 10; ++k) {
    const double a = M_PI / 2 + k * M_PI / 5, r = k % 2 ? 118 : 240;
    star.push_back({double(float(360 + r * std::cos(a))), double(float(243 + r * std::sin(a)))});
  }
  struct Case {
    const char* name;
    polygons::Loop loop;
  } cases[] = {
      {"star", star},
      {"comb", {{40, 40}, {680, 40}, {680, 440}, {560, 440}, {560, 120}, {440, 120}, {440, 440}, {300, 440},
                {300, 120.5}, {180, 120.5}, {180, 440}, {40, 440}}},
  };
  lasso(LassoModePoly);
  LassoSetFeather(0, 0);
  for (const Case& c : cases) {
    LassoPoly& p = LassoCurrent->Poly;
    p.NbPoints = 0;
    for (const polygons::Point& v : c.loop) p.Points[p.NbPoints++] = {float(v.x), float(v.y)};
    const Bytes ours = render();
    const Bytes reference = magickFill(p, FrameWidth, FrameHeight);
    EXPECT_GE(intersectionOverUnion(ours, reference), 0.99) << c.name;
    for (uint8_t v : ours) ASSERT_TRUE(v == 0 || v == 255) << c.name << ": an aliased fill";
  }
}

TEST_F(LassoRenderTest, TheSoftEdgeRisesOverTheFeatherWidthAlongAnEdgesNormal) {
  // A square with a vertex in the middle of its bottom edge: there the inset runs straight up.
  const float F = 8;
  lasso(LassoModePoly);
  LassoSetFeather(1, F);
  polygon({{100, 100}, {150, 100}, {200, 100}, {200, 200}, {100, 200}});
  const Bytes ccw = render();
  for (int y = 90; y < 100; ++y) EXPECT_EQ(pixel(ccw, 150, y), 0) << y;
  for (int k = 1; k < int(F); ++k)
    EXPECT_NEAR(pixel(ccw, 150, 100 + k), 255.0 * k / F, 2.5) << "at " << k << " pixels in";
  for (int y = 100 + int(F) + 1; y < 190; ++y) EXPECT_EQ(pixel(ccw, 150, y), 255) << y;

  // Traced the other way round the band lies outside: it falls from the fill at the outline to
  // the background the feather width beyond, and the inside is whole.
  polygon({{100, 200}, {200, 200}, {200, 100}, {150, 100}, {100, 100}});
  const Bytes cw = render();
  for (int y = 101; y < 190; ++y) EXPECT_EQ(pixel(cw, 150, y), 255) << y;
  for (int k = 1; k < int(F); ++k)
    EXPECT_NEAR(pixel(cw, 150, 100 - k), 255.0 * (F - k) / F, 2.5) << "at " << k << " pixels out";
  for (int y = 80; y < 100 - int(F); ++y) EXPECT_EQ(pixel(cw, 150, y), 0) << y;

  // Width 0: the band has no width and the result is the plain fill.
  polygon({{100, 100}, {150, 100}, {200, 100}, {200, 200}, {140, 150}, {100, 200}});
  LassoSetFeather(1, 0);
  const Bytes zero = render();
  LassoSetFeather(0, 0);
  EXPECT_EQ(zero, render());
}

TEST_F(LassoRenderTest, SmallShapesAndBoxes) {
  lasso(LassoModePoly);
  // No vertices: the background alone, in the background colour asked for.
  const Bytes empty = render(Black, White);
  for (uint8_t v : empty) ASSERT_EQ(v, 255);
  // Two vertices with a feather: a sliver of band, nothing past the feather width.
  polygon({{300, 200}, {400, 200}});
  LassoSetFeather(1, 4);
  const Bytes two = render();
  size_t lit = 0;
  for (int y = 0; y < FrameHeight; ++y)
    for (int x = 0; x < FrameWidth; ++x)
      if (pixel(two, x, y)) {
        ++lit;
        EXPECT_TRUE(x >= 295 && x <= 405 && y >= 194 && y <= 206) << x << "," << y;
      }
  EXPECT_LT(lit, 2000u);

  // A box renders hard-edged whatever the feather.
  lasso(LassoModeBox);
  LassoSetFeather(1, 6);
  LassoCurrent->Box = {10, 20, 100, 50};
  const Bytes box = render();
  for (int y = 0; y < FrameHeight; ++y)
    for (int x = 0; x < FrameWidth; ++x) {
      const uint8_t v = pixel(box, x, y);
      ASSERT_TRUE(v == 0 || v == 255) << x << "," << y;
      const bool inside = x >= 11 && x <= 98 && y >= 21 && y <= 48;
      const bool outside = x <= 8 || x >= 102 || y <= 18 || y >= 52;
      if (inside || outside) {
        ASSERT_EQ(v, inside ? 255 : 0) << x << "," << y;
      }
    }
}

TEST_F(LassoRenderTest, AMaskFileWithCoordinatesThatAreNotFiniteRendersTheBackground) {
  // Four keys whose first vertex lies at -3e38, -3e38, 3e38, 3e38: finite in the file, but
  // the cubic segment between the middle two overflows to a vertex that is not a number.
  const char* const farKeys =
      "Interp 2 Keys 4 "
      "Time 0 Poly NbPoints 4 -3e38 100 300 100 300 300 100 300 "
      "Time 1 Poly NbPoints 4 -3e38 100 300 100 300 300 100 300 "
      "Time 2 Poly NbPoints 4 3e38 100 300 100 300 300 100 300 "
      "Time 3 Poly NbPoints 4 3e38 100 300 100 300 300 100 300 "
      "CurrentPoly Poly NbPoints 0 End";
  struct Case {
    const char* name;
    const char* file;
    bool played;     // the shape taken between keys 1 and 2
    bool insetOnly;  // finite vertices whose edges overflow: only the soft edge has none
    int32_t whole;   // the reader takes the file to its end
  } cases[] = {
      {"vertex not a number", "CurrentPoly Poly NbPoints 4 100 100 300 100 nan 300 100 300 End", false, false, 0},
      {"clockwise, vertex not a number", "CurrentPoly Poly NbPoints 4 100 100 100 300 -nan 300 300 100 End", false,
       false, 0},
      {"infinite vertex", "CurrentPoly Poly NbPoints 4 100 100 300 100 300 inf 100 300 End", false, false, 0},
      {"far keys played between", farKeys, true, false, 1},
      {"edges beyond the float range", "CurrentPoly Poly NbPoints 4 -3e38 100 3e38 100 3e38 300 -3e38 300 End", false,
       true, 1},
  };
  const std::string path = scratch("mask.lasso");
  for (const Case& c : cases) {
    std::ofstream(path) << c.file;
    lasso(LassoModePoly);
    ASSERT_EQ(LassoLoad(path.c_str()), c.whole) << c.name;
    const LassoPoly& p = LassoCurrent->Poly;
    if (c.played) {
      LassoKeyMotionIndex(1.5f);
      ASSERT_EQ(p.NbPoints, 4) << c.name;
      EXPECT_TRUE(std::isnan(p.Points[0].x)) << c.name << ": the shape drawn has a vertex that is not a number";
    } else {
      for (int j = 0; j < p.NbPoints; ++j)
        EXPECT_TRUE(std::isfinite(p.Points[j].x) && std::isfinite(p.Points[j].y)) << c.name << ": vertex " << j;
    }
    for (float feather : {0.0f, 5.0f}) {
      if (c.insetOnly && feather == 0) continue;  // the plain fill is the rasteriser's
      LassoSetFeather(feather > 0, feather);
      const Bytes out = render();
      EXPECT_EQ(std::count(out.begin(), out.end(), uint8_t(0)), std::ptrdiff_t(out.size()))
          << c.name << ", feather " << feather << ": the background alone";
    }
  }
}

TEST_F(LassoRenderTest, ABandCutByTheFramesEdgeLeavesNoHoleAndKeepsTheOtherPlanes) {
  // A triangle larger than the frame: the filled inset triangle is cut at the viewport. Every
  // pixel farther than the feather width from the outline is fill, and none of the band
  // between is the background.
  const LassoPoint corners[3] = {{-100, -50}, {900, 30}, {500, 700}};
  lasso(LassoModePoly);
  polygon({corners[0], corners[1], corners[2]});
  for (float F : {2.0f, 5.0f, 13.0f}) {
    LassoSetFeather(1, F);
    // The alpha plane lies outside the render's write mask: it keeps what the screen held.
    backbuffer(TRUE);
    frontbuffer(FALSE);
    cpack(0x7F000000);
    clear();
    Bytes out(size_t(FrameWidth) * size_t(FrameHeight) * 4);
    LassoRender(out.data(), White, Black, 32);
    size_t holes = 0, alpha = 0;
    for (int y = 0; y < FrameHeight; ++y)
      for (int x = 0; x < FrameWidth; ++x) {
        double nearest = 1e9;
        for (int k = 0; k < 3; ++k) {
          const LassoPoint &a = corners[k], &b = corners[(k + 1) % 3];
          const double ex = b.x - a.x, ey = b.y - a.y;
          nearest = std::min(nearest, (ex * (y - a.y) - ey * (x - a.x)) / std::hypot(ex, ey));
        }
        const uint8_t* p = &out[4 * (size_t(y) * size_t(FrameWidth) + size_t(x))];
        alpha += p[0] != 0x7F;
        if (nearest > F + 0.5) holes += p[1] != 255 || p[2] != 255 || p[3] != 255;
        else if (nearest > 1) holes += p[1] == 0 || p[2] == 0 || p[3] == 0;  // in the band
      }
    EXPECT_EQ(holes, 0u) << "feather " << F;
    EXPECT_EQ(alpha, 0u) << "feather " << F;
  }
}

TEST_F(LassoRenderTest, FourTilesGiveTheRenderOfTheWholeFrame) {
  // The quadrants pass one after the other through a half-size frame area, each at its own
  // place on the screen: the fill and its soft band are the same to the byte as one render of
  // the whole frame, at a size whose halves fall on no even block of pixels (324 x 242) too.
  struct Size {
    int w, h;
  } sizes[] = {{640, 480}, {648, 484}};
  for (const Size& z : sizes) {
    std::mt19937 rng(1556);
    const polygons::Loop star = polygons::StarLoop(rng, 40, z.w / 2.0, z.h / 2.0, 40, 235);
    const polygons::Loop clockwise(star.rbegin(), star.rend());
    struct Shape {
      const char* name;
      const polygons::Loop& loop;
    } shapes[] = {{"counter-clockwise", star}, {"clockwise", clockwise}};
    for (const Shape& shape : shapes) {
      for (int bits : {8, 24, 32}) {
        for (int feather : {0, 5}) {
          const std::string name = std::to_string(z.w) + " x " + std::to_string(z.h) + ", " + shape.name + ", " +
                                   std::to_string(bits) + " bits, feather " + std::to_string(feather);
          const size_t size = size_t(z.w) * size_t(z.h) * size_t(bits) / 8;
          Bytes whole(size, 0x11), tiled(size, 0x22);
          frame(z.w, z.h, 0);
          lasso(LassoModePoly);
          LassoSetFeather(feather, float(feather));
          for (const polygons::Point& v : shape.loop)
            LassoCurrent->Poly.Points[LassoCurrent->Poly.NbPoints++] = {float(v.x), float(v.y)};
          LassoRender(whole.data(), 0x00FFC040, 0x00102030, bits);
          frame(z.w, z.h, 2);
          LassoRender(tiled.data(), 0x00FFC040, 0x00102030, bits);
          size_t soft = 0, off = 0, first = size;
          for (size_t i = 0; i < size; ++i) {
            const uint8_t v = whole[i];
            const bool alpha = bits == 32 && i % 4 == 0;  // pixels A, B, G, R; the render keeps A
            soft += !alpha && v != 0x10 && v != 0x20 && v != 0x30 && v != 0x40 && v != 0xC0 && v != 0xFF;
            if (tiled[i] != whole[i] && off++ == 0) first = i;
          }
          EXPECT_EQ(off, 0u) << name << ": first at byte " << first;
          if (feather) {
            EXPECT_GT(soft, 1000u) << name << ": the band is there";
          } else {
            EXPECT_EQ(soft, 0u) << name;
          }
        }
      }
    }
  }
  frame(720, 486, 0);
}

TEST_F(LassoRenderTest, TheOutlineIsDrawnInThePopUpPlanesOverTheViewer) {
  drawmode(PUPDRAW);
  mapcolor(1, 255, 255, 0);
  mapcolor(3, 0, 255, 255);
  drawmode(NORMALDRAW);
  GraphicsScreen();
  frontbuffer(TRUE);
  backbuffer(FALSE);
  // A viewer picture: a ramp in the frame area.
  std::vector<uint32_t> picture(size_t(FrameWidth) * size_t(FrameHeight));
  for (int y = 0; y < FrameHeight; ++y)
    for (int x = 0; x < FrameWidth; ++x)
      picture[size_t(y) * size_t(FrameWidth) + size_t(x)] = px::pack(uint8_t(x / 3), uint8_t(y / 2), 96);
  cpack(0x00202020);
  clear();
  lrectwrite(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, picture.data());
  const std::string shot = scratch("overlay.png").string();
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  const std::vector<uint32_t> plain = ReadPngPacked(shot);

  LassoStruct* l = lasso(LassoModePoly);
  polygon({{120, 80}, {600, 140}, {420, 420}, {300, 250}, {150, 380}});
  l->Visible = 1;
  l->HandleOn = 1;
  l->HandleSize = 3;
  l->ColorIndex = 1;
  LassoDraw(0);
  LassoStruct* b = lasso(LassoModeBox);
  b->Box = {40, 30, 680, 450};
  b->Visible = 1;
  b->ColorIndex = 3;
  LassoDraw(0);
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  const std::vector<uint32_t> shown = ReadPngPacked(shot);
  const auto at = [&](const std::vector<uint32_t>& s, float x, float y, int dx = 0, int dy = 0) {
    int16_t wx = 0, wy = 0;
    GetWindowCoord(x, y, &wx, &wy);
    return s[size_t(wy + dy) * ScreenW + size_t(wx + dx)];
  };
  EXPECT_EQ(at(shown, 120, 80, 3, -3), px::pack(255, 255, 0)) << "a handle's corner";
  EXPECT_EQ(at(shown, 40, 240), px::pack(0, 255, 255)) << "the box's left side";
  EXPECT_EQ(at(shown, 500, 300), at(plain, 500, 300)) << "the picture shows inside";
  const std::string golden = std::string(ZELKO_SOURCE_DIR) + "/tests/keyer/fixtures/lasso_overlay.png";
  // ZELKO_UPDATE_GOLDEN=1 takes the new picture as the golden one (look at it first).
  if (getenv("ZELKO_UPDATE_GOLDEN")) fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
  EXPECT_EQ(shown, ReadPngPacked(golden)) << "the lasso as the golden picture shows it";

  // An inactive, invisible lasso draws nothing and clears nothing; forced, it clears first.
  b->Active = 0;
  b->Visible = 0;
  LassoDraw(0);
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_EQ(ReadPngPacked(shot), shown);
  LassoDraw(1);
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_EQ(ReadPngPacked(shot), plain);
  LassoSet(l);
  LassoDraw(1);
  LassoClear();
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_EQ(ReadPngPacked(shot), plain);
  EXPECT_EQ(getdrawmode(), NORMALDRAW);
}

}  // namespace
