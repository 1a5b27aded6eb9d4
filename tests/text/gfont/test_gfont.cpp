// The font store, metrics and kerning, drawing on a headless screen and the string outlines,
// on NimbusRoman-Regular with FreeType reading the same font as the reference.
#include "text/gfont/gfont.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/irisgl/screen_fixture.h"
#include "tests/text/gfont/font_library_fixture.h"
#include "text/gfont/gfcache.h"
#include "text/gfont/gfpath.h"
#include "text/gfont/textindirect.h"

namespace {

constexpr char Roman[] = "NimbusRoman-Regular";

const LibraryFont& RomanFiles() {
  static const LibraryFont files = InstallLibraryFont(Roman, Roman);
  return files;
}

// Every test leaves the store empty and the global state as it found it.
void ResetManager() {
  GFontSetCur(nullptr);
  GFontSetStyle(0);
  GFontSetEncodingOffset(0);
  GFontSetCurrentCharEncoding(EncodingStandard);
  setUnderOutEnding(2);
}

class FontStore : public testing::Test {
 protected:
  void SetUp() override {
    if (RomanFiles().font.empty()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  }
  void TearDown() override {
    ResetManager();
    EXPECT_EQ(GFontNFonts(), 0) << "a test left a font in the store";
  }
  static GFont* Load(bool withMetrics = true) {
    return GFontFind(RomanFiles().font.c_str(), withMetrics ? RomanFiles().metrics.c_str() : nullptr);
  }
};

TEST_F(FontStore, HandlesShareOneRecordFoundByBaseNameOrFontName) {
  GFont* a = Load();
  ASSERT_NE(a, nullptr);
  GFont* b = Load();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->data, b->data);
  EXPECT_EQ(a->data->refCount, 2);
  EXPECT_EQ(GFontNFonts(), 1);
  EXPECT_STREQ(GFontGetName(a), Roman);
  EXPECT_FLOAT_EQ(a->size, 1.0f);
  EXPECT_FLOAT_EQ(a->scale, 0.001f);

  // Files that would not read as fonts: found, so never read.
  const std::string elsewhere = ScratchPath("elsewhere");
  std::filesystem::create_directories(elsewhere);
  const std::string sameBase = WriteScratch("elsewhere/" + std::string(Roman) + ".pfa", "not a font");
  const std::string byFontName = WriteScratch("elsewhere/" + std::string(Roman), "not a font");
  for (const std::string& path : {sameBase, byFontName}) {
    GFont* c = GFontFind(path.c_str(), nullptr);
    ASSERT_NE(c, nullptr) << path;
    EXPECT_EQ(c->data, a->data);
    EXPECT_EQ(a->data->refCount, 3);
    GFontFree(c);
  }
  EXPECT_EQ(GFontFind(ScratchPath("elsewhere/Other-Font").c_str(), nullptr), nullptr);
  EXPECT_EQ(GFontNFonts(), 1);

  GFont* copy = GFontCopy(a);
  EXPECT_EQ(a->data->refCount, 3);
  GFontFree(copy);
  GFontFree(a);
  EXPECT_EQ(b->data->refCount, 1);
  EXPECT_EQ(GFontNFonts(), 1);
  GFontFree(b);
  EXPECT_EQ(GFontNFonts(), 0);
  EXPECT_EQ(GFontNthName(0), nullptr);
}

TEST_F(FontStore, TheListIsNewestFirst) {
  const LibraryFont sans = InstallLibraryFont("NimbusSans-Bold", "NimbusSans-Bold");
  ASSERT_FALSE(sans.font.empty());
  GFont* roman = Load();
  GFont* bold = GFontFind(sans.font.c_str(), sans.metrics.c_str());
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(GFontNFonts(), 2);
  EXPECT_STREQ(GFontNthName(0), "NimbusSans-Bold");
  EXPECT_STREQ(GFontNthName(1), Roman);
  EXPECT_EQ(GFontNthName(2), nullptr);
  EXPECT_EQ(GFontNthName(-1), nullptr);
  GFontFree(bold);
  EXPECT_STREQ(GFontNthName(0), Roman);
  GFontFree(roman);
}

TEST_F(FontStore, LoadingKeepsCodes32To254AndDropsGlyphsWithoutCurvesButTheSpace) {
  GFont* font = Load();
  ASSERT_NE(font, nullptr);
  GfFontData* data = font->data;
  EXPECT_GT(GFontNChars(font), 140);
  EXPECT_EQ(GFontCharIDFromName(font, "space"), 32);
  EXPECT_EQ(GFontCharIDFromName(font, ".notdef"), 0);
  EXPECT_EQ(GFontCharNameFromID(font, 128), nullptr) << "the standard encoding has no code 128";
  for (int32_t i = 0; i < data->glyphCount; ++i) {
    const GFontChar& g = data->glyphs[i];
    ASSERT_TRUE(g.code >= 32 && g.code <= 254) << g.name;
    EXPECT_EQ(data->codeMap[g.code], i);
    if (i > 0) {
      EXPECT_LT(data->glyphs[i - 1].code, g.code);
    }
    EXPECT_TRUE(g.curveCount > 0 || std::strcmp(g.name, "space") == 0) << g.name;
    EXPECT_EQ(g.meshWanted, 1) << g.name;
    EXPECT_TRUE(g.curveCount == 0 || g.loopCount > 0) << g.name << " is cached";
    for (int32_t k = 1; k < g.kernCount; ++k) EXPECT_LE(g.kerns[k - 1].secondCode, g.kerns[k].secondCode);
  }
  GFontFree(font);
}

TEST_F(FontStore, AnEncodingChangeLeavesLoadedFontsAlone) {
  GFont* standard = Load();
  ASSERT_NE(standard, nullptr);
  EXPECT_STREQ(GFontCharNameFromID(standard, 233), "Oslash");
  GFontSetCurrentCharEncoding(EncodingISOLatin1);
  EXPECT_EQ(GFontGetCurrentCharEncoding(), EncodingISOLatin1);
  GFont* again = Load();
  EXPECT_EQ(again->data, standard->data);
  EXPECT_STREQ(GFontCharNameFromID(again, 233), "Oslash");
  GFontFree(again);
  GFontFree(standard);
  GFont* latin = Load();
  EXPECT_STREQ(GFontCharNameFromID(latin, 233), "eacute") << "loaded again under the new encoding";
  GFontFree(latin);
}

TEST_F(FontStore, MetricsWithoutAMetricsFileAreTheDefaults) {
  GFont* font = GFontSetSize(Load(false), 1000, 0);
  ASSERT_NE(font, nullptr);
  EXPECT_FLOAT_EQ(font->scale, 1.0f);
  GFontMetrics m{};
  ASSERT_EQ(GFontGetMetrics(font, &m), 1);
  EXPECT_FLOAT_EQ(m.capHeight, 720);
  EXPECT_FLOAT_EQ(m.xHeight, 450);
  EXPECT_FLOAT_EQ(m.descender, -250);
  EXPECT_FLOAT_EQ(m.ascender, 720);
  EXPECT_FLOAT_EQ(m.size, 1000);
  EXPECT_STREQ(m.name, Roman);
  EXPECT_EQ(m.glyphCount, font->data->glyphCount);
  // Without widths from a metrics file the advances are the charstrings' own.
  const GFontChar* a = GfCharFindByID(font->data, 'A');
  ASSERT_NE(a, nullptr);
  EXPECT_GT(a->advanceX, 600);
  EXPECT_EQ(a->kernCount, 0);
  GFontFree(font);
}

TEST_F(FontStore, NullHandlesAndTheCurrentFont) {
  EXPECT_EQ(GFontCopy(nullptr), nullptr);
  EXPECT_EQ(GFontSetSize(nullptr, 5, 0), nullptr);
  EXPECT_EQ(GFontGetSize(nullptr), 0);
  EXPECT_EQ(GFontNChars(nullptr), -1);
  EXPECT_EQ(GFontGetName(nullptr), nullptr);
  EXPECT_EQ(GFontCharIDFromName(nullptr, "A"), -1);
  EXPECT_EQ(GFontCharIDFromIndex(nullptr, 0), -1);
  EXPECT_EQ(GFontCharNameFromID(nullptr, 65), nullptr);
  EXPECT_EQ(GFontKernPair(nullptr, 'A', 'V'), 0);
  EXPECT_EQ(GFontStrWid(nullptr, "A"), 0);
  GFontFree(nullptr);

  GFont* font = Load();
  GFontSetCur(font);
  GFont* current = GFontGetCur();
  ASSERT_NE(current, nullptr);
  EXPECT_NE(current, font) << "the current font is a copy";
  EXPECT_EQ(font->data->refCount, 2);
  GFontSetCur(current);
  EXPECT_EQ(font->data->refCount, 2) << "setting the current font itself";
  GFont* copy = GFontCopyCur();
  EXPECT_EQ(font->data->refCount, 3);
  GFontFree(copy);
  GFontFree(font);
  EXPECT_EQ(GFontNFonts(), 1) << "the current font holds the record";
  GFontSetCur(nullptr);
  EXPECT_EQ(GFontGetCur(), nullptr);
  EXPECT_EQ(GFontNFonts(), 0);

  GFontSetStyle(1);
  GFontAddStyle(6);
  EXPECT_EQ(GFontGetStyle(), 7);
  GFontRemoveStyle(3);
  EXPECT_EQ(GFontGetStyle(), 4);
}

// A font file that will not read, whether for its bytes or because the system refuses the
// reads, gives no handle and leaves nothing in the store.
TEST(FontStoreFailures, AFileThatIsNoFontOrCannotBeReadGivesNoHandle) {
  const std::string folder = ScratchPath("Unreadable.font");
  std::filesystem::create_directories(folder);
  struct Case { const char* what; std::string path; };
  const Case cases[] = {{"garbage", WriteScratch("Garbage.font", "%!PS-AdobeFont-1.0: G\n{ ( [\n")},
                        {"a directory", folder},
                        {"an input/output error", "/proc/self/mem"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GFontFind(c.path.c_str(), nullptr), nullptr);
    EXPECT_EQ(GFontNFonts(), 0);
  }
}

// FreeType's view of the same font with its metrics file attached.
struct FreeTypeFont {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FreeTypeFont() {
    const std::string file = std::string(UrwDirectory) + "/" + Roman;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, (file + ".t1").c_str(), 0, &face)) return;
    FT_Attach_File(face, (file + ".afm").c_str());
  }
  ~FreeTypeFont() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  FT_UInt Index(char c) const { return FT_Get_Char_Index(face, FT_ULong(static_cast<unsigned char>(c))); }
  float Advance(char c) const {
    FT_Load_Glyph(face, Index(c), FT_LOAD_NO_SCALE);
    return float(face->glyph->metrics.horiAdvance);
  }
  float Kern(char a, char b) const {
    FT_Vector k{};
    FT_Get_Kerning(face, Index(a), Index(b), FT_KERNING_UNSCALED, &k);
    return float(k.x);
  }
};

TEST_F(FontStore, WidthsAndKernPairsAreFreeTypesWithTheMetricsFile) {
  FreeTypeFont ft;
  ASSERT_NE(ft.face, nullptr);
  ASSERT_NE(ft.Kern('A', 'V'), 0) << "the reference knows the pair";
  GFont* font = GFontSetSize(Load(), 10, 0);
  ASSERT_NE(font, nullptr);
  EXPECT_NEAR(GFontStrWid(font, "AV"), (ft.Advance('A') + ft.Kern('A', 'V') + ft.Advance('V')) * 0.01f,
              1e-4);
  EXPECT_NEAR(GFontKernPair(font, 'A', 'V'), (ft.Advance('A') + ft.Kern('A', 'V')) * 0.01f, 1e-4);
  EXPECT_NEAR(GFKernPairByName(font->data, "A", "V"), ft.Advance('A') + ft.Kern('A', 'V'), 1e-3);
  ASSERT_EQ(ft.Kern('A', 'D'), 0);
  EXPECT_NEAR(GFontKernPair(font, 'A', 'D'), ft.Advance('A') * 0.01f, 1e-4) << "no pair: the advance";
  EXPECT_NEAR(GFKernPairByName(font->data, "A", "nosuchglyph"), ft.Advance('A'), 1e-3);
  EXPECT_EQ(GFKernPairByID(font->data, 128, 'V'), 0) << "no first glyph";
  const struct {
    const char* text;
    float width;  // in character units
  } widths[] = {
      {"", 0},
      {"A", ft.Advance('A')},
      {"\x80", ft.Advance(' ')},  // a missing character counts as a space
      {"A\x80" "A", 2 * ft.Advance('A') + ft.Advance(' ') + ft.Kern(' ', 'A')},
      {"WAY", ft.Advance('W') + ft.Kern('W', 'A') + ft.Advance('A') + ft.Kern('A', 'Y') + ft.Advance('Y')},
  };
  for (const auto& w : widths) EXPECT_NEAR(GFontStrWid(font, w.text), w.width * 0.01f, 1e-3) << w.text;

  GFontCharMetrics cm{};
  EXPECT_EQ(GFontGetCharMetrics(font, 128, &cm), 0);
  ASSERT_EQ(GFontGetCharMetrics(font, 'A', &cm), 1);
  EXPECT_STREQ(cm.name, "A");
  EXPECT_NEAR(cm.advanceX, ft.Advance('A') * 0.01f, 1e-4);
  GFontFree(font);
}

const float (&IdentityMatrix())[4][4] {
  static const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  return identity;
}

// Ink of a picture: coverage summed, and the box of the inked pixels.
struct Ink {
  double area = 0;
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};

// Drawing on a screen whose object units are its pixels.
class FontScreen : public SizedScreenTest<960, 160> {
 protected:
  void SetUp() override {
    if (RomanFiles().font.empty()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
    SizedScreenTest::SetUp();
    ortho2(-0.5f, W - 0.5f, -0.5f, H - 0.5f);
    GfSeedRandom(1);
  }
  void TearDown() override {
    ResetManager();
    if (font_) GFontFree(font_);
    EXPECT_EQ(GFontNFonts(), 0);
    SizedScreenTest::TearDown();
  }
  GFont* Current(float size) {
    font_ = GFontSetSize(GFontFind(RomanFiles().font.c_str(), RomanFiles().metrics.c_str()), size, 0);
    GFontSetCur(font_);
    return GFontGetCur();
  }
  static void Clear() {
    cpack(0);
    clear();
    cpack(0xffffffff);
  }
  static std::vector<uint32_t> Shot() {
    gflush();
    std::vector<uint32_t> pixels(size_t(W) * H);
    irisgl::detail::readPacked(irisgl::detail::Plane::Front, 0, 0, W, H, pixels.data());
    for (uint32_t& p : pixels) p &= 0xffffff;
    return pixels;
  }
  static Ink InkOf(const std::vector<uint32_t>& shot) {
    Ink ink;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (!shot[size_t(y) * W + size_t(x)]) continue;
        ink.area += 1;
        ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x + 1);
        ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y + 1);
      }
    return ink;
  }
  GFont* font_ = nullptr;
};

TEST_F(FontScreen, TheScreenSizeIsTheLongestEdgeInPixelsAndZeroBeyondTheViewport) {
  const struct {
    float box[4];
    float aspect;
    float x, y;  // where the glyph's origin is placed
    float pixels;
  } table[] = {
      {{0, 0, 500, 1000}, 0, 100, 20, 100},    // the vertical edges
      {{0, 0, 1000, 500}, 0, 100, 20, 50},     // no aspect: the vertical edges alone
      {{0, 0, 1000, 500}, 1, 100, 20, 100},    // the horizontal edges by the aspect
      {{0, 0, 1000, 500}, 0.5f, 100, 20, 50},
      {{0, 0, 500, 1000}, 0, -2000, 20, 0},    // wholly left of the viewport
      {{0, 0, 500, 1000}, 0, 100, 400, 0},     // wholly above it
      {{0, 0, 500, 1000}, 0, -30, 20, 100},    // partly left: measured
  };
  for (short mode : {short(MSINGLE), short(MVIEWING)}) {
    for (const auto& row : table) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " at " << row.x << "," << row.y);
      GFontChar glyph{};
      std::copy(row.box, row.box + 4, glyph.bbox);
      glyph.aspect = row.aspect;
      if (mode == MVIEWING) {
        mmode(MPROJECTION);
        ortho2(-0.5f, W - 0.5f, -0.5f, H - 0.5f);
        mmode(MVIEWING);
        loadmatrix(IdentityMatrix());
      }
      pushmatrix();
      translate(row.x, row.y, 0);
      scale(0.1f, 0.1f, 1);
      const float size = GfCharScreenSize(&glyph);
      popmatrix();
      EXPECT_NEAR(size, row.pixels, row.pixels * 0.015f);
      EXPECT_LE(size, row.pixels) << "the system's root is never above the true one";
      EXPECT_EQ(getmmode(), mode);
    }
  }
  mmode(MSINGLE);
}

TEST_F(FontScreen, AGlyphWhoseBoxLiesLeftOfTheViewportIsNotDrawn) {
  GFont* font = Current(72);
  GFontChar* glyph = GfCharFindByID(font->data, 'H');
  ASSERT_NE(glyph, nullptr);
  const float box[4] = {glyph->bbox[0], glyph->bbox[1], glyph->bbox[2], glyph->bbox[3]};
  const struct {
    const char* name;
    void (*draw)(const GFont*, int32_t);
  } calls[] = {{"GFontDraw", GFontDraw}, {"GFontRender", GFontRender},
               {"GFontDrawOut", GFontDrawOut}, {"GFontRenderOut", GFontRenderOut}};
  for (const auto& call : calls) {
    SCOPED_TRACE(call.name);
    for (bool leftOfViewport : {false, true}) {
      // The outline stays on the screen; only the box that decides the skip moves.
      glyph->bbox[0] = leftOfViewport ? -20000 : box[0];
      glyph->bbox[2] = leftOfViewport ? -19000 : box[2];
      Clear();
      pushmatrix();
      translate(100, 40, 0);
      call.draw(font, 'H');
      popmatrix();
      EXPECT_EQ(InkOf(Shot()).area > 0, !leftOfViewport) << leftOfViewport;
    }
  }
  std::copy(box, box + 4, glyph->bbox);
  Clear();
  GFontRender(font, ' ');
  EXPECT_EQ(InkOf(Shot()).area, 0) << "the space";
}

// The string drawn by FreeType at 72 pixels to the em, glyph by glyph at the advances of the
// metrics file without kerning: the ink box of the outlines and the ink area of its coverage.
Ink FreeTypeInk(const char* text, float size) {
  FreeTypeFont ft;
  Ink ink;
  if (!ft.face || FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(size))) return ink;
  double pen = 0, x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const char* c = text; *c; ++c) {
    if (FT_Load_Glyph(ft.face, ft.Index(*c), FT_LOAD_NO_HINTING)) return {};
    const double advance = double(ft.face->glyph->linearHoriAdvance) / 65536.0;
    if (ft.face->glyph->outline.n_points > 0) {
      FT_BBox box;
      FT_Outline_Get_BBox(&ft.face->glyph->outline, &box);
      x0 = std::min(x0, pen + box.xMin / 64.0), x1 = std::max(x1, pen + box.xMax / 64.0);
      y0 = std::min(y0, box.yMin / 64.0), y1 = std::max(y1, box.yMax / 64.0);
      FT_Render_Glyph(ft.face->glyph, FT_RENDER_MODE_NORMAL);
      const FT_Bitmap& b = ft.face->glyph->bitmap;
      for (unsigned r = 0; r < b.rows; ++r)
        for (unsigned k = 0; k < b.width; ++k) ink.area += b.buffer[r * unsigned(b.pitch) + k] / 255.0;
    }
    pen += advance;
  }
  ink.x0 = int(std::lround(x0)), ink.x1 = int(std::lround(x1));
  ink.y0 = int(std::lround(y0)), ink.y1 = int(std::lround(y1));
  return ink;
}

TEST_F(FontScreen, AStringHasTheInkBoxAndAreaOfFreeTypesRendering) {
  const char text[] = "Hamburgefonstiv AVWAY";
  const Ink reference = FreeTypeInk(text, 72);
  ASSERT_GT(reference.area, 1000);
  Current(72);
  for (int32_t style : {int32_t(0), int32_t(GFontRenderStyle)}) {
    SCOPED_TRACE(style);
    GFontSetStyle(style);
    Clear();
    pushmatrix();
    translate(20, 40, 0);
    GFontDrawStr(text);
    popmatrix();
    const Ink ink = InkOf(Shot());
    EXPECT_NEAR(ink.area, reference.area, reference.area * 0.02);
    const double width = reference.x1 - reference.x0, height = reference.y1 - reference.y0;
    EXPECT_NEAR(ink.x1 - ink.x0, width, width * 0.02);
    EXPECT_NEAR(ink.y1 - ink.y0, height, height * 0.02);
    EXPECT_NEAR(ink.x0 - 20, reference.x0, 2);
    EXPECT_NEAR(ink.y0 - 40, reference.y0, 2);
  }
}

TEST_F(FontScreen, TheEncodingOffsetIsAddedAndACodeWithoutGlyphEndsTheText) {
  GFont* font = Current(72);
  auto drawn = [&](auto draw) {
    Clear();
    pushmatrix();
    translate(100, 40, 0);
    draw();
    popmatrix();
    return Shot();
  };
  // 'A' + 128 is 193, the grave accent of the standard encoding, drawn alone from its mesh.
  GFontChar* grave = GfCharFindByID(font->data, 193);
  ASSERT_NE(grave, nullptr);
  ASSERT_STREQ(grave->name, "grave");
  const auto single = drawn([&] {
    scale(72, 72, 72);
    multmatrix(font->data->matrix);
    GfTrigCacheChar(grave);
    GfDrawMesh(grave->mesh, grave->meshRecords);
  });
  EXPECT_GT(InkOf(single).area, 50);
  GFontSetEncodingOffset(128);
  EXPECT_EQ(drawn([] { GFontDrawStr("A"); }), single);
  // Past 255 there is no glyph: nothing is drawn, not the font's first glyph.
  GFontSetEncodingOffset(200);
  EXPECT_EQ(InkOf(drawn([] { GFontDrawStr("AB"); })).area, 0);
  GFontSetEncodingOffset(0);
  const auto justA = drawn([] { GFontDrawStr("A"); });
  EXPECT_EQ(drawn([] { GFontDrawStr("A\x80" "B"); }), justA) << "the text stops at the missing code";
  GFontSetStyle(GFontUnderline);
  const auto underlined = drawn([] { GFontDrawStr("AB"); });
  EXPECT_GT(InkOf(underlined).area, InkOf(drawn([] {
              GFontSetStyle(0);
              GFontDrawStr("AB");
            })).area)
      << "the underline";
  GFontSetStyle(GFontUnderline);
  EXPECT_EQ(drawn([] { GFontDrawStr("A\x80" "B"); }), justA) << "no underline after a stop";
}

TEST_F(FontScreen, OutlineStyleTracesTheContoursOnly) {
  Current(120);
  auto inkOf = [&](int32_t style) {
    GFontSetStyle(style);
    Clear();
    pushmatrix();
    translate(100, 20, 0);
    GFontDrawStr("I");
    popmatrix();
    return Shot();
  };
  for (int32_t render : {int32_t(0), int32_t(GFontRenderStyle)}) {
    SCOPED_TRACE(render);
    const auto filled = inkOf(render);
    const auto traced = inkOf(render | GFontOutline);
    const Ink f = InkOf(filled), t = InkOf(traced);
    ASSERT_GT(f.area, 500);
    EXPECT_LT(t.area, f.area * 0.5);
    EXPECT_NEAR(t.x0, f.x0, 1);
    EXPECT_NEAR(t.x1, f.x1, 1);
    EXPECT_NEAR(t.y0, f.y0, 1);
    EXPECT_NEAR(t.y1, f.y1, 1);
    const int cx = (f.x0 + f.x1) / 2, cy = (f.y0 + f.y1) / 2;
    EXPECT_NE(filled[size_t(cy) * W + size_t(cx)], 0u);
    EXPECT_EQ(traced[size_t(cy) * W + size_t(cx)], 0u) << "the middle of the stem stays empty";
  }
}

TEST_F(FontScreen, UnderlineEndingsCloseTheEndsTheirPieceNeeds) {
  GfFontData data{};
  data.underlineLow = 10;
  data.underlineHigh = 30;
  const struct {
    int32_t ending;
    bool filledFromX0;    // else from x0 + 20
    bool leftClosed, rightClosed;
  } table[] = {{0, true, true, false}, {1, false, false, true}, {2, true, true, true}, {3, false, false, false}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.ending);
    Clear();
    GfDrawUnderline(&data, 50, 300, row.ending);
    auto filled = Shot();
    EXPECT_EQ(filled[20 * W + 55] != 0, row.filledFromX0);
    EXPECT_NE(filled[20 * W + 75], 0u);
    EXPECT_EQ(filled[20 * W + 305], 0u);
    Clear();
    GfDrawUnderlineOutline(&data, 50, 300, row.ending);
    auto traced = Shot();
    EXPECT_EQ(traced[20 * W + 50] != 0, row.leftClosed);
    EXPECT_EQ(traced[20 * W + 300] != 0, row.rightClosed);
    EXPECT_NE(traced[10 * W + 175], 0u);
    EXPECT_NE(traced[30 * W + 175], 0u);
    EXPECT_EQ(traced[20 * W + 175], 0u);
  }
  Clear();
  GfDrawUnderline(&data, 50, 50, 2);
  GfDrawUnderline(nullptr, 50, 300, 2);
  EXPECT_EQ(InkOf(Shot()).area, 0);
  setUnderOutEnding(1);
  setUnderOutEnding(7);
  setUnderOutEnding(-1);
  EXPECT_EQ(GFontGetUnderEnding(), 1);
}

// The string outlines: placement, size, slant, kerning and the limits.
class Segments : public FontStore {
 protected:
  void SetUp() override {
    FontStore::SetUp();
    if (IsSkipped()) return;
    font_ = Load();
    GFontSetCur(font_);
  }
  void TearDown() override {
    GFontFree(font_);
    FontStore::TearDown();
  }
  // The box of the points of one entry.
  static std::vector<float> BoxOf(const TextSegment* entry) {
    std::vector<float> box{1e9f, 1e9f, -1e9f, -1e9f};
    for (const GfPath* p = entry->paths; p; p = p->next)
      for (const GfVertex* v = p->first; v; v = v->next) {
        box[0] = std::min(box[0], v->x), box[1] = std::min(box[1], v->y);
        box[2] = std::max(box[2], v->x), box[3] = std::max(box[3], v->y);
      }
    return box;
  }
  GFont* font_ = nullptr;
};

TEST_F(Segments, TheTextIsPlacedSizedAndKernedInOutputUnits) {
  TextSegments* none = TextIndirectGetSegments("", 100, 0, 0, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->count, 0);
  for (float v : none->bbox) EXPECT_EQ(v, 0);
  TextIndirectFreeSegments(none);
  TextIndirectFreeSegments(nullptr);

  // 'l' reaches from the baseline to its box top; the space has no loops.
  const GFontChar* l = GfCharFindByID(font_->data, 'l');
  const GFontChar* a = GfCharFindByID(font_->data, 'A');
  TextSegments* s = TextIndirectGetSegments("l AV", 100, 5, 0, 1);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->count, 4);
  EXPECT_EQ(s->fill, 1);
  EXPECT_EQ(exportFont, font_->data);
  const std::vector<float> lBox = BoxOf(s->entries[0]);
  EXPECT_NEAR(lBox[3] - lBox[1], (l->bbox[3] - l->bbox[1]) * 0.1f, 0.3f) << "size 100: a tenth";
  EXPECT_EQ(s->entries[1]->paths, nullptr);
  EXPECT_EQ(s->entries[1]->mesh, nullptr);
  ASSERT_NE(s->entries[2]->mesh, nullptr) << "the fill was asked for";
  EXPECT_GT(s->entries[2]->meshRecords, 3);
  const float aStart = (l->advanceX + GfCharFindByID(font_->data, ' ')->advanceX) * 0.1f + 10;
  EXPECT_NEAR(BoxOf(s->entries[2])[0], aStart + a->bbox[0] * 0.1f, 0.3f) << "advance plus spacing";
  const float vStart = aStart + GFKernPairByID(font_->data, 'A', 'V') * 0.1f + 5;
  const GFontChar* v = GfCharFindByID(font_->data, 'V');
  EXPECT_NEAR(BoxOf(s->entries[3])[0], vStart + v->bbox[0] * 0.1f, 0.3f) << "the pair's kern";
  float lowest = 0, highest = 0;
  for (int32_t i : {0, 2, 3}) {
    lowest = std::min(lowest, BoxOf(s->entries[i])[1]);
    highest = std::max(highest, BoxOf(s->entries[i])[2]);
  }
  EXPECT_EQ(s->bbox[1], lowest);
  EXPECT_EQ(s->bbox[2], highest);
  EXPECT_EQ(s->bbox[0], 0.0f) << "the origin is in the box";
  TextIndirectFreeSegments(s);
}

TEST_F(Segments, ItalicSlantsByTheTangentAndTheCountStopsAtAHundred) {
  TextSegments* upright = TextIndirectGetSegments("l", 1000, 0, 0, 0);
  TextSegments* italic = TextIndirectGetSegments("l", 1000, 0, 15, 0);
  ASSERT_TRUE(upright && italic);
  // The same vertices in the same order; each moves by its height times tan 15 degrees.
  const GfVertex* u = upright->entries[0]->paths->first;
  const GfVertex* i = italic->entries[0]->paths->first;
  int compared = 0;
  for (; u && i; u = u->next, i = i->next, ++compared) {
    EXPECT_NEAR(i->y, u->y, 1e-3);
    EXPECT_NEAR(i->x - u->x, u->y * 0.267949f, 0.05f);
  }
  EXPECT_GT(compared, 3);
  TextIndirectFreeSegments(upright);
  TextIndirectFreeSegments(italic);

  const std::string longText(150, 'x');
  TextSegments* s = TextIndirectGetSegments(longText.c_str(), 10, 0, 0, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->count, 100);
  TextIndirectFreeSegments(s);

  EXPECT_FLOAT_EQ(TextIndirectSetScreenSize(80), 50);
  EXPECT_FLOAT_EQ(TextIndirectSetScreenSize(50), 80);
  GFontSetCur(nullptr);
  EXPECT_EQ(TextIndirectGetSegments("x", 10, 0, 0, 0), nullptr) << "no current font";
}

}  // namespace
