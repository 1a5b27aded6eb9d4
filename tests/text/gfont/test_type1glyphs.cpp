// The Type 1 reader's glyphs against FreeType's reading of the same URW fonts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/text/gfont/glyph_outline.h"
#include "tests/text/gfont/type1_fixtures.h"
#include "text/gfont/gfontdata.h"
#include "text/gfont/type1/type1.h"

namespace {

// Owns a FreeType library and one face opened from a file. If either step fails, face stays null,
// so callers check it before use.
struct FreeTypeFace {
  explicit FreeTypeFace(const std::string& path) {
    if (FT_Init_FreeType(&library) == 0) FT_New_Face(library, path.c_str(), 0, &face);
  }
  ~FreeTypeFace() {
    // The face goes first, because closing the library destroys the faces it still holds.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

void FreeGlyph(GFontChar* glyph) {
  GfCharEmpty(glyph);
  std::free(glyph);
}

class UrwGlyphs : public testing::TestWithParam<std::string> {};

TEST_P(UrwGlyphs, EveryGlyphOfCodes32To254EqualsFreeTypesOutlineAndAdvance) {
  const std::string name = GetParam();
  std::string path = ConvertUrwFont(name);
  ASSERT_FALSE(path.empty());
  FreeTypeFace reference(std::string(UrwDirectory) + "/" + name + ".t1");
  ASSERT_NE(reference.face, nullptr);

  Type1FontHandle* font = AdobeType1Open(path.c_str(), EncodingStandard);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(AdobeType1NGlyphs(font), reference.face->num_glyphs);
  EXPECT_STREQ(font->fontName, FT_Get_Postscript_Name(reference.face));
  int decoded = 0;
  for (int code = 32; code <= 254; ++code) {
    // The handle keeps its own position, so there must be exactly one call for each code,
    // including codes that give no glyph.
    GFontChar* glyph = AdobeType1NextGlyphs(font);
    if (!glyph) continue;
    SCOPED_TRACE(testing::Message() << name << " code " << code << " " << glyph->name);
    EXPECT_EQ(glyph->code, code);
    FT_UInt index = FT_Get_Name_Index(reference.face, glyph->name);
    // Index 0 means both "no such name" and .notdef, so only other names must give a nonzero
    // index.
    if (std::string(glyph->name) != ".notdef") {
      EXPECT_NE(index, 0u);
    }
    // Unscaled outlines stay in font units, which lets them be compared exactly.
    ASSERT_EQ(FT_Load_Glyph(reference.face, index, FT_LOAD_NO_SCALE), 0);
    EXPECT_EQ(glyph->advanceX, static_cast<float>(reference.face->glyph->metrics.horiAdvance));
    EXPECT_EQ(OutlineOf(*glyph), OutlineOf(reference.face->glyph->outline));
    ++decoded;
    FreeGlyph(glyph);
  }
  // Without this, a reader that returned null for all codes would pass.
  EXPECT_GT(decoded, 0);
  EXPECT_EQ(AdobeType1Close(font), 1);
  EXPECT_FALSE(AdobeType1Active());
}

INSTANTIATE_TEST_SUITE_P(Installed, UrwGlyphs, testing::ValuesIn(UrwFontNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param;
                           // Test names may not contain hyphens.
                           for (char& c : n) if (c == '-') c = '_';
                           return n;
                         });
// Where no URW fonts are found the list is empty, which GoogleTest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UrwGlyphs);

}  // namespace
