#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/bytes/pixel.h"
#include "scene/coPatch.h"
#include "tests/scene/patch_fixture.h"

using patchfix::CallLog;
using patchfix::Grid;
using patchfix::Strip;
using patchfix::Strips;

namespace {

// An image whose every pixel names its own position: red and green the low bytes of x and y,
// blue their high bits, alpha given.
uint32_t Named(int32_t x, int32_t y, uint8_t alpha = 255) {
  return px::pack(uint8_t(x), uint8_t(y), uint8_t((x >> 8) | ((y >> 8) << 4)), alpha);
}
std::pair<int32_t, int32_t> PixelOf(uint32_t colour) {
  const uint8_t b = px::blue(colour);
  return {px::red(colour) | ((b & 15) << 8), px::green(colour) | ((b >> 4) << 8)};
}

struct Image {
  int32_t width, height;
  std::vector<uint8_t> bytes;
  template <class F>
  Image(int32_t w, int32_t h, F colour) : width(w), height(h), bytes(size_t(w) * size_t(h) * 4) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) px::store32(&bytes[(size_t(y) * size_t(w) + size_t(x)) * 4], colour(x, y));
  }
  static Image Opaque(int32_t w, int32_t h) { return Image(w, h, [](int32_t x, int32_t y) { return Named(x, y); }); }
  // Clear everywhere but at the given pixels.
  static Image Spots(int32_t w, int32_t h, std::set<std::pair<int32_t, int32_t>> spots) {
    return Image(w, h, [&](int32_t x, int32_t y) { return Named(x, y, spots.count({x, y}) ? 255 : 0); });
  }
};

// The lower-left corner of every quad of a drawing: consecutive column pairs of each strip.
std::set<std::pair<int32_t, int32_t>> Quads(const std::vector<Strip>& strips) {
  std::set<std::pair<int32_t, int32_t>> out;
  for (const Strip& s : strips)
    for (size_t i = 0; i + 3 < s.size(); i += 2) out.insert({int32_t(std::floor(s[i].x)), int32_t(std::floor(s[i].y))});
  return out;
}

// Every test leaves the program's transparency off.
class CoPatchDraw : public testing::Test {
 protected:
  void TearDown() override { CoPatchSetTransparency(0.0f); }
};

TEST_F(CoPatchDraw, TransparencyTable) {
  struct Case {
    float t;
    int32_t visible, on;
    float stored;
    int32_t at0, at1, at255;
  };
  const Case cases[] = {
      {0.5f, 1, 1, 0.5f, 0, 1, 128},
      {1.0f, 0, 1, 1.0f, 0, 0, 0},
      {1.7f, 0, 1, 1.0f, 0, 0, 0},
      {0.25f, 1, 1, 0.25f, 0, 1, 191},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(CoPatchSetTransparency(c.t), c.visible);
    EXPECT_EQ(CoPatchTransparencyOn, c.on);
    EXPECT_EQ(CoPatchTransparency, c.stored);
    EXPECT_EQ(CoPatchAlphaTable[0], c.at0);
    EXPECT_EQ(CoPatchAlphaTable[1], c.at1);
    EXPECT_EQ(CoPatchAlphaTable[255], c.at255);
  }
  // At or below 0 (and not a number) transparency goes off and the table stays.
  CoPatchSetTransparency(0.5f);
  for (float t : {-0.2f, 0.0f, NAN}) {
    EXPECT_EQ(CoPatchSetTransparency(t), 1);
    EXPECT_EQ(CoPatchTransparencyOn, 0);
    EXPECT_EQ(CoPatchTransparency, 0.0f);
    EXPECT_EQ(CoPatchAlphaTable[255], 128);
  }
}

// Columns every step from the aligned start and a partial one on the crop's last pixel; strips
// every step rows, the last one short; the last column and row pushed out; each vertex in the
// colour of its own pixel.
TEST_F(CoPatchDraw, SquareStripsFollowTheStepGrid) {
  const Image image = Image::Opaque(720, 21);
  CallLog log;
  CoPatchDrawSquareNew(720, 21, 0, 0, 719, 20, 10, 10, 0, image.bytes.data(), 0, 0, 0);
  const auto strips = Strips(log.calls);
  ASSERT_EQ(strips.size(), 2u);
  for (size_t s = 0; s < strips.size(); ++s) {
    ASSERT_EQ(strips[s].size(), 2u * 73u);
    for (size_t i = 0; i < strips[s].size(); ++i) {
      const auto& v = strips[s][i];
      const int32_t column = i / 2 < 72 ? int32_t(i / 2) * 10 : 719;
      const int32_t row = int32_t(s) * 10 + (i % 2 ? 10 : 0);
      EXPECT_EQ(v.x, i / 2 < 72 ? float(column) : 719.0f + last_poly_add);
      EXPECT_EQ(v.y, s == 1 && i % 2 ? 20.0f + last_poly_add : float(row));
      EXPECT_EQ(PixelOf(v.colour), std::make_pair(column, row)) << "strip " << s << " vertex " << i;
    }
  }
  EXPECT_EQ(log.count("n3f"), 0u);
}

TEST_F(CoPatchDraw, StripRowsStartAlignedOrExact) {
  struct Case {
    const char* what;
    int32_t y1, y2, stepY, exact;
    std::vector<std::pair<float, float>> rows;  // each strip's lower and upper row
  };
  const float push = last_poly_add;
  const std::vector<Case> cases = {
      {"exact rows from y1", 13, 17, 1, 1, {{13, 14}, {14, 15}, {15, 16}, {16, 17 + push}}},
      {"exact every other row", 13, 17, 2, 1, {{13, 15}, {15, 17 + push}}},
      {"aligned to the step below y1", 13, 17, 10, 0, {{10, 20 + push}}},
      {"aligned, short last strip", 3, 29, 10, 0, {{0, 10}, {10, 20}, {20, 29 + push}}},
      {"a single row", 13, 13, 1, 1, {}},
  };
  const Image image = Image::Opaque(40, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallLog log;
    CoPatchDrawSquareNew(40, 30, 2, c.y1, 5, c.y2, 1, c.stepY, c.exact, image.bytes.data(), 0, 1, 1);
    const auto strips = Strips(log.calls);
    ASSERT_EQ(strips.size(), c.rows.size());
    for (size_t s = 0; s < strips.size(); ++s) {
      EXPECT_EQ(strips[s].front().y, c.rows[s].first);
      EXPECT_EQ(strips[s][1].y, c.rows[s].second);
      EXPECT_EQ(strips[s].front().normal[2], -1.0f);
    }
    EXPECT_EQ(log.count("n3f"), 1u);
  }
}

// Culling draws exactly the quads with an opaque corner.
TEST_F(CoPatchDraw, CullingKeepsTheQuadsAroundOpaquePixels) {
  struct Case {
    const char* what;
    std::set<std::pair<int32_t, int32_t>> spots, quads;
  };
  const std::vector<Case> cases = {
      {"one inside", {{5, 4}}, {{4, 3}, {5, 3}, {4, 4}, {5, 4}}},
      {"the first corner", {{0, 0}}, {{0, 0}}},
      {"the last corner", {{11, 9}}, {{10, 8}}},
      {"two apart on a row", {{2, 4}, {8, 4}}, {{1, 3}, {2, 3}, {1, 4}, {2, 4}, {7, 3}, {8, 3}, {7, 4}, {8, 4}}},
      {"clear", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Image image = Image::Spots(12, 10, c.spots);
    CallLog log;
    CoPatchDrawSquareNew(12, 10, 0, 0, 11, 9, 1, 1, 1, image.bytes.data(), 1, 0, 0);
    EXPECT_EQ(Quads(Strips(log.calls)), c.quads);
    EXPECT_EQ(log.count("bgnqstrip"), log.count("endqstrip"));
  }
  // Without culling every strip is drawn whole, clear or not.
  const Image clear = Image::Spots(12, 10, {});
  CallLog log;
  CoPatchDrawSquareNew(12, 10, 0, 0, 11, 9, 1, 1, 1, clear.bytes.data(), 0, 0, 0);
  EXPECT_EQ(Quads(Strips(log.calls)).size(), 11u * 9u);
}

TEST_F(CoPatchDraw, TransparencyScalesEveryAlphaAndKeepsClearPixelsCulled) {
  const Image image = Image::Spots(12, 10, {{5, 4}});
  CoPatchSetTransparency(0.5f);
  CallLog log;
  CoPatchDrawSquareNew(12, 10, 0, 0, 11, 9, 1, 1, 1, image.bytes.data(), 1, 0, 0);
  const auto strips = Strips(log.calls);
  EXPECT_EQ(Quads(strips).size(), 4u);
  for (const Strip& s : strips)
    for (const auto& v : s) {
      const auto [x, y] = PixelOf(v.colour);
      EXPECT_EQ(px::alpha(v.colour), x == 5 && y == 4 ? 128 : 0);
      EXPECT_EQ(v.colour & 0xFFFFFFu, Named(x, y) & 0xFFFFFFu);
    }
  // Shadows: the matte byte is the alpha of the shadow colour, whose own alpha is dropped.
  std::vector<uint8_t> matte(12 * 10, 0);
  matte[4 * 12 + 5] = 200;
  CallLog shadow;
  CoPatchDrawSquareShadowNew(12, 10, 0, 0, 11, 9, 1, 1, 1, matte.data(), 1, 0x7F102030u);
  std::set<uint32_t> colours;
  for (const Strip& s : Strips(shadow.calls))
    for (const auto& v : s) colours.insert(v.colour);
  EXPECT_EQ(colours, (std::set<uint32_t>{0x00102030u, 0x64102030u}));  // 200 through the table: 100
  EXPECT_EQ(shadow.count("n3f"), 0u);
}

// The mesh variants walk the vertex grid in step with the pixels they colour from.
TEST_F(CoPatchDraw, MeshVerticesAreTheGridPointsOfTheirPixels) {
  struct Case {
    const char* what;
    int32_t width, height, x1, y1, x2, y2, stepX, stepY, exact;
  };
  const Case cases[] = {
      {"quick grid, partial both ways", 720, 486, 13, 13, 719, 485, 10, 10, 0},
      {"quick grid inside", 720, 486, 25, 40, 200, 100, 10, 10, 0},
      {"full grid", 23, 17, 3, 2, 20, 16, 1, 1, 1},
      {"full grid, every other row", 23, 17, 0, 1, 22, 15, 1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Image image = Image::Opaque(c.width, c.height);
    Grid g = Grid::Quick(c.width, c.height, c.stepX);
    // Each grid point and normal holds its own index.
    for (size_t i = 0; i < g.vertices.size(); ++i) g.vertices[i] = g.normals[i] = float(i / 3);
    CallLog log;
    CoPatchDrawMeshNew(g.v(), g.n(), c.width, c.height, c.x1, c.y1, c.x2, c.y2, c.stepX, c.stepY, c.exact,
                       image.bytes.data(), 0);
    const auto strips = Strips(log.calls);
    ASSERT_FALSE(strips.empty());
    auto pixelOf = [&](int32_t k, int32_t count, int32_t pixels) {
      return k == count - 1 ? pixels - 1 : k * c.stepX;
    };
    for (const Strip& s : strips)
      for (const auto& v : s) {
        const int32_t index = int32_t(v.x);
        ASSERT_EQ(v.normal[0], v.x);
        const int32_t row = index / g.columns, column = index % g.columns;
        const std::pair<int32_t, int32_t> pixel = c.exact
            ? std::make_pair(column, row)
            : std::make_pair(pixelOf(column, g.columns, c.width), pixelOf(row, g.rows, c.height));
        ASSERT_EQ(PixelOf(v.colour), pixel) << "grid point " << index;
      }
    // The crop's first and last pixels are drawn.
    const auto first = PixelOf(strips.front().front().colour), last = PixelOf(strips.back().back().colour);
    EXPECT_LE(first.first, c.x1);
    EXPECT_LE(first.second, c.y1);
    EXPECT_GE(last.first, c.x2);
    EXPECT_GE(last.second, c.y2);
    // Colour, normal, vertex for each.
    for (size_t i = 0; i + 2 < log.calls.size(); ++i)
      if (log.calls[i + 2].name == "v3f") {
        EXPECT_EQ(log.calls[i].name, "cpack");
        EXPECT_EQ(log.calls[i + 1].name, "n3f");
      }
  }
}

TEST_F(CoPatchDraw, RefusedDrawingsMakeNoCalls) {
  const Image image = Image::Opaque(30, 20);
  std::vector<uint8_t> matte(30 * 20, 255);
  Grid quick = Grid::Quick(30, 20, 10), full(30, 20);
  const uint8_t* pixels = image.bytes.data();
  struct Case {
    const char* what;
    int32_t x1, y1, x2, y2, stepX, stepY, exact;
  };
  const Case cases[] = {
      {"x2 past the image", 0, 0, 30, 19, 1, 1, 1},  {"y2 past the image", 0, 0, 29, 20, 1, 1, 1},
      {"x1 after x2", 9, 0, 8, 19, 1, 1, 1},         {"negative y1", 0, -1, 29, 19, 1, 1, 1},
      {"step 0", 0, 0, 29, 19, 0, 1, 0},             {"row step 0", 0, 0, 29, 19, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallLog log;
    CoPatchDrawSquareNew(30, 20, c.x1, c.y1, c.x2, c.y2, c.stepX, c.stepY, c.exact, pixels, 0, 1, 0);
    CoPatchDrawSquareShadowNew(30, 20, c.x1, c.y1, c.x2, c.y2, c.stepX, c.stepY, c.exact, matte.data(), 0, 0);
    CoPatchDrawMeshNew(full.v(), nullptr, 30, 20, c.x1, c.y1, c.x2, c.y2, c.stepX, c.stepY, c.exact, pixels, 0);
    CoPatchDrawMeshShadowNew(full.v(), 30, 20, c.x1, c.y1, c.x2, c.y2, c.stepX, c.stepY, c.exact, matte.data(), 0, 0);
    CoPatchDrawSquareTextureNew(30, 20, c.x1, c.y1, c.x2, c.y2, c.stepX, 0, 1, 0, 1, c.stepY, 0, 0, 1, 1, 0);
    CoPatchDrawMeshTextureNew(quick.v(), nullptr, 30, 20, c.x1, c.y1, c.x2, c.y2, c.stepX, 0, 1, 0, 1, c.stepY, 1, 1, 0);
    EXPECT_EQ(log.calls.size(), 0u);
  }
  CallLog log;
  CoPatchDrawSquareNew(30, 20, 0, 0, 29, 19, 1, 1, 1, nullptr, 0, 0, 0);
  CoPatchDrawMeshNew(nullptr, nullptr, 30, 20, 0, 0, 29, 19, 1, 1, 1, pixels, 0);
  // The mesh's grid must be the one its steps name: rows of a quick grid at the column step,
  // the full-resolution grid at step 1.
  CoPatchDrawMeshNew(quick.v(), nullptr, 30, 20, 0, 0, 29, 19, 10, 5, 0, pixels, 0);
  CoPatchDrawMeshNew(quick.v(), nullptr, 30, 20, 0, 0, 29, 19, 10, 10, 1, pixels, 0);
  // A crop one column wide at full resolution has no quads.
  CoPatchDrawMeshNew(full.v(), nullptr, 30, 20, 7, 0, 7, 19, 1, 1, 1, pixels, 0);
  CoPatchDrawSquareTextureNew(30, 20, 0, 0, 29, 19, 10, 0, 1, 0, 1, 0, 0, 0, 1, 1, 0);
  EXPECT_EQ(log.calls.size(), 0u);
}

// Texture coordinates: at texel centres over the pixel grid, stretched to the texel edges over
// the vertex grid; the pushes reach the coordinates, the one colour is opaque.
TEST_F(CoPatchDraw, TextureCoordinatesAtCentresAndEdges) {
  const float scale = 1.0f / 1024.0f;
  Grid g = Grid::Quick(720, 486, 10);
  struct Case {
    const char* what;
    int32_t mesh, normalsOn, extendX;
    float first, last, lastX;
  };
  const float push = last_poly_add;
  const Case cases[] = {
      {"square polygon", 0, 0, 0, 0.5f * scale, 719.5f * scale, 719.0f},
      {"square polygon pushed", 0, 0, 1, 0.5f * scale, (719.0f + push) * scale + 0.5f * scale, 719.0f + push},
      {"square strips", 0, 1, 0, 0.5f * scale, 719.5f * scale, 719.0f},
      {"mesh strips", 1, 0, 0, 0.0f, 720.0f * scale, -1},
      {"mesh strips pushed", 1, 0, 1, 0.0f, (719.0f + push) * 720.0f * scale / 719.0f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallLog log;
    if (c.mesh)
      CoPatchDrawMeshTextureNew(g.v(), nullptr, 720, 486, 0, 0, 719, 485, 10, 0, scale, 0, scale, 1, c.extendX, 0, 0x00336699u);
    else
      CoPatchDrawSquareTextureNew(720, 486, 0, 0, 719, 485, 10, 0, scale, 0, scale, 1, c.normalsOn, 1, c.extendX, 0,
                                  0x00336699u);
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.front().name, "cpack");
    EXPECT_EQ(uint32_t(log.calls.front().args.at(0)), 0xFF336699u);
    EXPECT_EQ(log.count("cpack"), 1u);
    const auto strips = Strips(log.calls);
    ASSERT_FALSE(strips.empty());
    const Strip& s = strips.front();
    EXPECT_FLOAT_EQ(s.front().s, c.first);
    const auto& right = c.mesh || c.normalsOn ? s.back() : s[1];
    EXPECT_NEAR(right.s, c.last, 1e-5);
    if (c.lastX >= 0) {
      EXPECT_FLOAT_EQ(right.x, c.lastX);
    }
    if (c.normalsOn) {
      EXPECT_EQ(log.count("n3f"), log.count("v2f"));
      EXPECT_EQ(s.front().normal[2], -1.0f);
    }
    // t runs from the first row's texel centre or edge up the strips.
    EXPECT_FLOAT_EQ(s.front().t, c.mesh ? 0.0f : 0.5f * scale);
  }
}

}  // namespace
