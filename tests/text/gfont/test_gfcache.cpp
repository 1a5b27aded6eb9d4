// The glyph cache and triangulation: the flattening tolerance, re-flattening only beyond half
// a percent, retries whose meshes keep the points as handed over, playback of the mesh
// stream, the point limit, and on the URW fonts meshes that cover what their loops enclose,
// drawn on the screen against a golden picture.
#include "text/gfont/gfcache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "render/triangulator.h"
#include "tests/channels/golden.h"
#include "tests/platform/irisgl/screen_fixture.h"
#include "tests/text/gfont/outline_fixtures.h"
#include "tests/text/gfont/type1_fixtures.h"
#include "text/gfont/gfontdata.h"
#include "text/gfont/type1/type1.h"

namespace {

// A font record with the standard matrix (a thousand units to the em).
struct Font {
  GfFontData* font = static_cast<GfFontData*>(std::calloc(1, sizeof(GfFontData)));
  Font() {
    for (int i = 0; i < 4; ++i) font->matrix[i][i] = 1;
    font->matrix[0][0] = font->matrix[1][1] = 0.001f;
  }
  ~Font() { GfKill(font); }
};

// A glyph record owning curves through the polygons, emptied with the test.
struct Glyph {
  GFontChar g{};
  explicit Glyph(const std::vector<Poly>& polys) {
    g.meshWanted = 1;
    if (polys.empty()) return;
    g.curves = static_cast<CurveStruct**>(std::calloc(polys.size(), sizeof(CurveStruct*)));
    for (const Poly& p : polys) g.curves[g.curveCount++] = LinearCurve(p);
  }
  ~Glyph() { GfCharEmpty(&g); }
};

// The accuracy and the generator as a test found them are put back after it.
class GlyphCache : public testing::Test {
 protected:
  void SetUp() override { GfSeedRandom(1); }
  void TearDown() override { GFontSetPixelAccuracy(0.5f); }
};

TEST_F(GlyphCache, TheToleranceFollowsAccuracyMatrixAndSize) {
  Font standard;
  Font flat;
  flat.font->matrix[1][1] = 0;
  struct Case {
    const char* name;
    float accuracy;
    GfFontData* font;
    float size, tolerance;
  } cases[] = {
      {"standard font at load size", 0.5f, standard.font, 40, 12.5f},
      {"a quarter pixel", 0.25f, standard.font, 40, 6.25f},
      {"ten times larger", 0.5f, standard.font, 400, 1.25f},
      {"zero matrix", 0.5f, flat.font, 40, 1.0f},
      {"zero size", 0.5f, standard.font, 0, 1.0f},
      {"negative size", 0.5f, standard.font, -3, 1.0f},
      {"no font", 0.5f, nullptr, 40, 1.0f},
  };
  for (const Case& c : cases) {
    GFontSetPixelAccuracy(c.accuracy);
    EXPECT_EQ(GFontGetPixelAccuracy(), c.accuracy) << c.name;
    EXPECT_FLOAT_EQ(GfFlattenTolerance(c.font, c.size), c.tolerance) << c.name;
  }
}

TEST_F(GlyphCache, SetSizeReflattensOnlyCurvesOffByMoreThanHalfAPercent) {
  Font font;
  const Poly square{{0, 0}, {500, 0}, {500, 500}, {0, 500}};
  struct Case {
    const char* name;
    float size;  // against the load size of 40
    bool reflattened;
  } cases[] = {
      {"the same size", 40, false},
      {"0.4 percent finer", 40 / 0.996f, false},
      {"0.4 percent coarser", 40 / 1.004f, false},
      {"1 percent finer", 40 / 0.99f, true},
      {"1 percent coarser", 40 / 1.01f, true},
  };
  for (const Case& c : cases) {
    Glyph glyph({square, square});
    GfCacheChar(font.font, &glyph.g, 40);
    for (int32_t i = 0; i < glyph.g.curveCount; ++i) CrvPolyEnd(glyph.g.curves[i]);
    GfCharSetSize(font.font, &glyph.g, c.size);
    for (int32_t i = 0; i < glyph.g.curveCount; ++i) {
      const CurveStruct* curve = glyph.g.curves[i];
      EXPECT_EQ(curve->cache == nullptr, c.reflattened) << c.name << " curve " << i;
      EXPECT_FLOAT_EQ(curve->subFactor,
                      c.reflattened ? GfFlattenTolerance(font.font, c.size) : 12.5f) << c.name;
    }
  }
  // A curve never flattened adaptively takes the tolerance at once.
  Glyph fresh({square});
  GfCharSetSize(font.font, &fresh.g, 40);
  EXPECT_EQ(fresh.g.curves[0]->subdivision, CHORD);
  EXPECT_FLOAT_EQ(fresh.g.curves[0]->subFactor, 12.5f);
}

// The vertex records of a mesh stream, in order.
std::vector<Pt> MeshVertices(const unsigned char* mesh, int32_t records) {
  std::vector<Pt> points;
  size_t at = 0;
  for (int32_t i = 0; i < records; ++i) {
    if (mesh[at] == GfMeshVertex) {
      Pt p;
      std::memcpy(&p.x, mesh + at + 1, 4);
      std::memcpy(&p.y, mesh + at + 5, 4);
      points.push_back(p);
      at += GfMeshVertexBytes;
    } else {
      ++at;
    }
  }
  return points;
}

// The triangles' area, with the strip rules of the mesh: each vertex after the first two
// makes a triangle with the two held ones, and a swap exchanges those.
double MeshArea(const unsigned char* mesh, int32_t records) {
  double area = 0;
  size_t at = 0;
  Pt held[2];
  int count = 0;
  for (int32_t i = 0; i < records; ++i) {
    switch (mesh[at]) {
      case GfMeshBegin: count = 0; break;
      case GfMeshSwap: std::swap(held[0], held[1]); break;
      case GfMeshVertex: {
        Pt p;
        std::memcpy(&p.x, mesh + at + 1, 4);
        std::memcpy(&p.y, mesh + at + 5, 4);
        if (count >= 2) area += std::fabs(SignedArea({held[0], held[1], p}));
        held[0] = held[1];
        held[1] = p;
        ++count;
        at += GfMeshVertexBytes - 1;
        break;
      }
    }
    ++at;
  }
  return area;
}

// Makes the shared triangulator report an error at the start of the first `failures`
// polygons' output, as a triangulator meeting a degenerate outline does; counts every start.
struct FailingStarts {
  static inline int failures = 0;
  static inline int starts = 0;
  static inline TriCallback begin = nullptr;
  static void Begin() {
    ++starts;
    if (starts <= failures) GfTriangulator()->error("injected");
    begin();
  }
  explicit FailingStarts(int count) {
    failures = count;
    starts = 0;
    begin = GfTriangulator()->polygonBegin;
    GfTriangulator()->polygonBegin = Begin;
  }
  ~FailingStarts() { GfTriangulator()->polygonBegin = begin; }
};

TEST_F(GlyphCache, ARetryAfterAnErrorGivesTheUnjitteredPoints) {
  const Poly shape{{0, 0}, {300.25f, 0}, {300.25f, 410.5f}, {150, 200}, {0, 410.5f}};
  Glyph glyph({shape});
  {
    FailingStarts fail(1);
    ASSERT_EQ(GfTriChar(&glyph.g, 50), 1);
    EXPECT_EQ(FailingStarts::starts, 2);
  }
  EXPECT_EQ(triError, 0);
  std::vector<Pt> vertices = MeshVertices(triMesh, triNMesh);
  ASSERT_FALSE(vertices.empty());
  for (const Pt& v : vertices)
    EXPECT_NE(std::find(shape.begin(), shape.end(), v), shape.end()) << v;
  EXPECT_NEAR(MeshArea(triMesh, triNMesh), SignedArea(shape), 1e-3);
  EXPECT_EQ(triMesh[0], GfMeshPolygonBegin);
}

TEST_F(GlyphCache, AttemptsAreFiftyOrAThousandAndAFailedCacheIsNotTriedAgain) {
  Glyph glyph({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}});
  {
    FailingStarts fail(2000);
    GfTrigCacheChar(&glyph.g);
    EXPECT_EQ(FailingStarts::starts, 50);
    EXPECT_EQ(glyph.g.mesh, nullptr);
    EXPECT_EQ(glyph.g.meshWanted, 0);
    GfTrigCacheChar(&glyph.g);
    EXPECT_EQ(FailingStarts::starts, 50);
  }
  glyph.g.meshWanted = 1;
  GfTrigCacheChar(&glyph.g);
  ASSERT_NE(glyph.g.mesh, nullptr);
  EXPECT_EQ(glyph.g.meshBytes, triNBytes);
  EXPECT_EQ(glyph.g.meshRecords, triNMesh);
  EXPECT_EQ(std::memcmp(glyph.g.mesh, triMesh, size_t(triNBytes)), 0);
  // With a cached mesh a fresh triangulation may take a thousand attempts.
  FailingStarts fail(2000);
  EXPECT_EQ(GfTriChar(&glyph.g, 50), 0);
  EXPECT_EQ(FailingStarts::starts, 1000);
  EXPECT_EQ(triNBytes, 0);
  EXPECT_EQ(triNMesh, 0);
}

// A chevron whose loop starts at its sharp notch, as the resolved '<' of a bold face does.
const Poly Chevron{{278, 271}, {526, 389}, {565, 434}, {502, 488},
                   {15, 272},  {502, 51},  {565, 104}, {525, 150}};

// Loops closed by repetition, or holding a point twice in a row, are filled as the loops
// they enclose on the first attempt: no jitter is drawn from the generator, whose moved
// copies of a repeated notch point could otherwise cross and fill the notch's hull.
TEST_F(GlyphCache, RepeatedPointsAreFilledAsTheLoopTheyCloseWithoutJitter) {
  Poly closed = Chevron;
  closed.push_back(Chevron.front());
  Poly doubled = closed;
  doubled.insert(doubled.begin() + 5, doubled[4]);
  doubled.push_back(Chevron.front());
  const Poly square{{700, 100}, {800, 101}, {799, 201}, {699, 200}, {700, 100}};
  const double area = std::fabs(SignedArea(Chevron));
  struct Case {
    const char* name;
    std::vector<Poly> loops;
    bool asGlyph;  // through the glyph's curves and GfTriChar, else a path list and GfTriPath
    double enclosed;
  } cases[] = {
      {"open path", {Chevron}, false, area},
      {"path closed by repetition", {closed}, false, area},
      {"path with a doubled point and a doubled closing", {doubled}, false, area},
      {"two closed paths", {closed, square}, false, area + 100 * 100},
      {"glyph", {Chevron}, true, area},
  };
  for (const Case& c : cases) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
      SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
      GfSeedRandom(seed);
      const int32_t first = GfRandom();
      GfSeedRandom(seed);
      if (c.asGlyph) {
        Glyph glyph(c.loops);
        ASSERT_EQ(GfTriChar(&glyph.g, 50), 1);
      } else {
        GfPath* list = PathList(c.loops);
        const int32_t made = GfTriPath(list);
        freePath(list);
        ASSERT_EQ(made, 1);
      }
      ASSERT_NEAR(MeshArea(triMesh, triNMesh), c.enclosed, c.enclosed * 0.005);
      ASSERT_EQ(GfRandom(), first) << "the first attempt succeeded";
    }
  }
}

TEST_F(GlyphCache, TheTriangulatedOutlineHoldsFewerThan65535Points) {
  for (int32_t points : {65535, 65536}) {
    std::vector<Poly> polys(1);
    for (int32_t i = 0; i < points; ++i) {
      const double a = 2 * M_PI * i / points;
      polys[0].push_back({float(1000 * std::cos(a)), float(1000 * std::sin(a))});
    }
    GfPath* list = PathList(polys);
    EXPECT_EQ(GfTriPath(list), points < 65536 ? 1 : 0) << points;
    freePath(list);
  }
  EXPECT_EQ(GfTriPath(nullptr), 0);
}

TEST_F(GlyphCache, AGlyphOfManyLoopsCachesEveryLoop) {
  Font font;
  std::vector<Poly> squares;
  for (int i = 0; i < 60; ++i) {
    // In a row, tilted a little as outlines are, so that no two points share an x.
    const float x = float(30 * i), y = float(i % 3);
    squares.push_back({{x, y}, {x + 20, y + 1}, {x + 19, y + 21}, {x - 1, y + 20}});
  }
  Glyph glyph(squares);
  GfCacheChar(font.font, &glyph.g, 40);
  ASSERT_EQ(glyph.g.loopCount, 60);
  for (int32_t i = 0; i < 60; ++i) {
    ASSERT_EQ(glyph.g.loopSizes[i], 5);
    EXPECT_EQ(glyph.g.loops[i][4], squares[size_t(i)][2].x);
  }
  // Every loop is handed to the triangulator from tables that hold them all; the
  // triangulator of the render library gives up on this many separate loops today, and a
  // mesh it does make must cover them all.
  glyph.g.meshWanted = 1;
  GfTrigCacheChar(&glyph.g);
  if (glyph.g.mesh) {
    EXPECT_NEAR(MeshArea(glyph.g.mesh, glyph.g.meshRecords), 60 * 401, 1e-2);
  } else {
    EXPECT_EQ(glyph.g.meshWanted, 0);
  }
}

using MeshScreen = SizedScreenTest<640, 240>;

TEST_F(MeshScreen, PlaybackDrawsTheMeshAndSkipsUnknownBytesAsRecords) {
  ortho2(-0.5f, W - 0.5f, -0.5f, H - 0.5f);
  auto vertex = [](std::vector<unsigned char>& s, float x, float y) {
    s.push_back(GfMeshVertex);
    s.insert(s.end(), reinterpret_cast<unsigned char*>(&x), reinterpret_cast<unsigned char*>(&x) + 4);
    s.insert(s.end(), reinterpret_cast<unsigned char*>(&y), reinterpret_cast<unsigned char*>(&y) + 4);
  };
  std::vector<unsigned char> s{GfMeshPolygonBegin, GfMeshBegin};
  vertex(s, 10, 10);
  s.push_back(200);
  vertex(s, 100, 10);
  s.push_back(6);
  vertex(s, 10, 100);
  s.push_back(GfMeshSwap);
  vertex(s, 100, 100);
  s.push_back(GfMeshEnd);
  s.push_back(GfMeshPolygonEnd);
  cpack(0xffffffff);
  GfDrawMesh(s.data(), 11);
  gflush();
  EXPECT_EQ(at(30, 30) & 0xffffff, 0xffffffu) << "first triangle";
  EXPECT_EQ(at(80, 80) & 0xffffff, 0xffffffu) << "the triangle after the swap";
  EXPECT_EQ(at(200, 30) & 0xffffff, 0u);
}

TEST_F(MeshScreen, ASpaceHasNoLoopsAndDrawsNothing) {
  Font font;
  Glyph space({});
  GfCacheChar(font.font, &space.g, 40);
  EXPECT_EQ(space.g.loopCount, 0);
  GfTrigCacheChar(&space.g);
  EXPECT_EQ(space.g.mesh, nullptr);
  EXPECT_EQ(GfCharTriDraw(&space.g), 1);
  EXPECT_EQ(triNMesh, 0);
  EXPECT_EQ(GfCharTriDraw(nullptr), 0);
  gflush();
  for (int y = 0; y < H; y += 7)
    for (int x = 0; x < W; x += 7) ASSERT_EQ(at(x, y) & 0xffffff, 0u) << x << "," << y;
}

// The glyphs of a URW font, with the standard matrix, each cached at 40 pixels.
GfFontData* LoadCachedUrwFont(const std::string& name) {
  std::string path = ConvertUrwFont(name);
  if (path.empty()) return nullptr;
  Type1FontHandle* handle = AdobeType1Open(path.c_str(), EncodingStandard);
  if (!handle) return nullptr;
  GfFontData* font = static_cast<GfFontData*>(std::calloc(1, sizeof(GfFontData)));
  for (int32_t& index : font->codeMap) index = -1;
  for (int i = 0; i < 4; ++i) font->matrix[i][i] = 1;
  font->matrix[0][0] = handle->fontMatrix[0];
  font->matrix[1][1] = handle->fontMatrix[3];
  font->glyphs = static_cast<GFontChar*>(std::calloc(223, sizeof(GFontChar)));
  for (int code = 32; code <= 254; ++code) {
    GFontChar* glyph = AdobeType1NextGlyphs(handle);
    if (!glyph) continue;
    font->codeMap[code] = font->glyphCount;
    font->glyphs[font->glyphCount] = *glyph;
    std::free(glyph);
    GFontChar& cached = font->glyphs[font->glyphCount++];
    GfCacheChar(font, &cached, 40);
    cached.meshWanted = 1;
  }
  AdobeType1Close(handle);
  return font;
}

class UrwMesh : public testing::TestWithParam<const char*> {};

TEST_P(UrwMesh, EveryCachedMeshCoversWhatItsLoopsEnclose) {
  if (UrwFontNames().empty()) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  GfSeedRandom(1);
  GfFontData* font = LoadCachedUrwFont(GetParam());
  ASSERT_NE(font, nullptr);
  ASSERT_GT(font->glyphCount, 140);
  int meshes = 0;
  for (int32_t i = 0; i < font->glyphCount; ++i) {
    GFontChar& glyph = font->glyphs[i];
    GfTrigCacheChar(&glyph);
    if (glyph.curveCount == 0) continue;
    ASSERT_NE(glyph.mesh, nullptr) << glyph.name;
    ++meshes;
    double enclosed = 0;
    for (int32_t l = 0; l < glyph.loopCount; ++l) {
      Poly loop;
      for (int32_t k = 0; k < glyph.loopSizes[l]; ++k)
        loop.push_back({glyph.loops[l][2 * k], glyph.loops[l][2 * k + 1]});
      enclosed += SignedArea(loop);
    }
    enclosed = std::fabs(enclosed);
    EXPECT_NEAR(MeshArea(glyph.mesh, glyph.meshRecords), enclosed, enclosed * 0.005) << glyph.name;
  }
  EXPECT_GT(meshes, 140);
  GfKill(font);
}

INSTANTIATE_TEST_SUITE_P(Fonts, UrwMesh, testing::Values("NimbusRoman-Regular", "NimbusSans-Bold"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST_F(MeshScreen, CachedMeshesOfThreeGlyphsMatchTheGoldenPicture) {
  if (UrwFontNames().empty()) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  GfSeedRandom(1);
  GfFontData* font = LoadCachedUrwFont("NimbusRoman-Regular");
  ASSERT_NE(font, nullptr);
  ortho2(-0.5f, W - 0.5f, -0.5f, H - 0.5f);
  cpack(0xffffffff);
  float x = 20;
  for (int code : {'g', '@', '&'}) {
    GFontChar* glyph = GfCharFindByID(font, code);
    ASSERT_NE(glyph, nullptr) << char(code);
    GfTrigCacheChar(glyph);
    ASSERT_NE(glyph->mesh, nullptr) << char(code);
    pushmatrix();
    translate(x, 60, 0);
    scale(0.2f, 0.2f, 1);
    GfDrawMesh(glyph->mesh, glyph->meshRecords);
    popmatrix();
    x += 210;
  }
  gflush();
  GfKill(font);
  const std::string shot = std::string(ZELKO_TEST_TMP) + "/glyph-meshes.png";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_TRUE(MatchesGolden(shot, ZELKO_SOURCE_PATH("/tests/text/gfont/fixtures/glyph-meshes.png")));
}

}  // namespace
