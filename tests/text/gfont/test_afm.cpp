// The font metrics reader, over small metrics files and against FreeType's reading of a URW
// font's metrics file.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/text/gfont/type1_fixtures.h"
#include "text/gfont/afm.h"
#include "text/gfont/gfontdata.h"
#include "text/gfont/type1/type1.h"

namespace {

// A record with the defaults of loading and glyphs of the given names at the given codes.
GfFontData* MakeFont(const std::vector<std::pair<int32_t, std::string>>& glyphs) {
  // The zeroed block leaves all that is not set below at 0 or null: the bbox, the underline band
  // and the kern counts and lists. The tests rely on those zeros, as when glyph L must still have
  // an empty box.
  GfFontData* font = static_cast<GfFontData*>(std::calloc(1, sizeof(GfFontData)));
  // Zero is a valid glyph index, so a code without a glyph needs -1 to be told from the first
  // glyph.
  for (int32_t& index : font->codeMap) index = -1;
  font->capHeight = 720;
  font->xHeight = 450;
  font->descender = -250;
  font->ascender = 720;
  // The extra element keeps the request above zero bytes for an empty list, where calloc could
  // otherwise give null.
  font->glyphs = static_cast<GFontChar*>(std::calloc(glyphs.size() + 1, sizeof(GFontChar)));
  for (const auto& [code, name] : glyphs) {
    GFontChar& glyph = font->glyphs[font->glyphCount];
    glyph.code = code;
    // The name is copied because the strings belong to the caller's list, often a temporary that
    // is gone once this call returns.
    glyph.name = strdup(name.c_str());
    // An advance of 1 marks a glyph that no metrics line has reached; a test that still finds 1
    // knows its line was skipped.
    glyph.advanceX = 1;
    // A code outside 0 .. 255 has no slot in the map, and its glyph can then be found by name
    // only. Of two glyphs with one code the later keeps the slot.
    if (code >= 0 && code < 256) font->codeMap[code] = font->glyphCount;
    ++font->glyphCount;
  }
  return font;
}

TEST(MetricsFile, KeywordsStoreTheirValuesAndOtherLinesChangeNothing) {
  // One character too long for the reader. Glyph 88 below carries the first GfAfmNameLength
  // characters of it, so a reader that cut the name short would match that glyph and change its
  // advance.
  const std::string longName(GfAfmNameLength + 1, 'x');
  const std::string afm =
      "StartFontMetrics 2.0\n"
      "Comment ItalicAngle 99\n"
      "ItalicAngle -12.5\n"
      "italicangle\t33\n"  // a tab is not the keyword's blank
      "UnderlinePosition -100\n"
      "UnderlineThickness 50\n"
      "FontBBox -168 -281 1000.5\n"  // a fourth number missing keeps the field
      "CapHeight 718\n"
      "XHeight 450.7\n"
      "Descender -217\n"
      "StartCharMetrics 5\n"
      "C 65 ; WX 722 ; N A ; B 15 0 706 674 ;\n"
      "c 86 ; WX 700 ; N V ; B 16 -11 697 662 ; L i fi ;\n"
      "C -1 ; WX 500 ; N I ; B 1 2 3 4 ;\n"
      "C 73 ; WX 333 ; N I ; B 18 0 315 662 ;\n"
      "C 74 ; WX 389 ; N J ; B 10 -14 370 662 ;\n"
      "C 99 ; WX 444 ; N nosuch ; B 1 2 3 4 ;\n"
      "C 88 ; WX 1 ; N " + longName + " ; B 1 2 3 4 ;\n"
      "C 75 ; WX 400 ; N K ; B 7 7 7 100 ;\n"
      "C 76 ; WX 400 ; N L ; B 7 7\n"
      "C 87 ; WX 500 ; N W ; B -2147483648 -1000 2147483647 1000 ;\n"
      "EndCharMetrics\n"
      "StartKernPairs 4\n"
      "KPX A V -80\n"
      "KPX A nosuch -20\n"
      "KPX A " + longName + " -20\n"
      "KPX V A -60\n"
      "KPX A J -15\n"
      "EndKernPairs\n"
      "EndFontMetrics\n"
      "Ascender 690\n"  // reading goes on to the end of the file
      + std::string(4094, '%') + "CapHeight 650\n";  // the second piece of a long line
  std::string path = WriteScratch("table.afm", afm);
  GfFontData* font = MakeFont({{65, "A"}, {73, "I"}, {74, "J"}, {75, "K"}, {76, "L"}, {86, "V"},
                               {88, longName.substr(0, GfAfmNameLength)}, {87, "W"}});
  // The FontBBox line gives only three numbers, so this value has to survive the read; the zero
  // left by calloc would not show whether the field was kept or cleared.
  font->bbox[3] = 777;
  ASSERT_EQ(GfReadAdobeFM(path.c_str(), font), 1);
  EXPECT_EQ(font->italicAngle, -12.5f);
  // The position is the middle of the band and the thickness is split around it: -100 - 50 / 2 =
  // -125 and -100 + 50 / 2 = -75.
  EXPECT_EQ(font->underlineLow, -125.0f);
  EXPECT_EQ(font->underlineHigh, -75.0f);
  EXPECT_EQ(font->bbox[0], -168.0f);
  EXPECT_EQ(font->bbox[2], 1000.5f);
  EXPECT_EQ(font->bbox[3], 777.0f);
  // The 718 read earlier is replaced by the last line: its 4094 percent signs fill one piece, so
  // the next piece starts with the keyword and is read like a line of its own.
  EXPECT_EQ(font->capHeight, 650.0f);
  EXPECT_EQ(font->xHeight, 450.0f);
  EXPECT_EQ(font->descender, -217.0f);
  EXPECT_EQ(font->ascender, 690.0f);

  struct Expected {
    const char* name;
    float advance;
    float bbox[4];
    // Width over height of the box: for V (697 - 16) / (662 + 11) = 681 / 673. K has no width,
    // which gives 0.
    float aspect;
  } expected[] = {
      {"A", 722, {15, 0, 706, 674}, 691.0f / 674.0f},
      {"V", 700, {16, -11, 697, 662}, 681.0f / 673.0f},
      {"I", 333, {18, 0, 315, 662}, 297.0f / 662.0f},
      {"K", 400, {7, 7, 7, 100}, 0},  // llx equal to urx
      {"L", 1, {0, 0, 0, 0}, 0},      // a line short of fields is skipped
      // A box as wide as the 32-bit range: its width is taken whole, not wrapped.
      {"W", 500, {-2147483648.0f, -1000, 2147483647.0f, 1000}, 4294967295.0f / 2000.0f},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    GFontChar* glyph = GfCharFindByName(font, e.name);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->advanceX, e.advance);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(glyph->bbox[i], e.bbox[i]) << i;
    // The quotient is compared with a tolerance of a few rounding steps, while the values taken
    // straight from the file must match exactly.
    EXPECT_FLOAT_EQ(glyph->aspect, e.aspect);
  }
  // The over-long name skipped its line instead of matching the glyph of its first characters.
  EXPECT_EQ(font->glyphs[6].advanceX, 1.0f);

  GFontChar* a = GfCharFindByName(font, "A");
  // Four lines start with "KPX A", but the one with an unknown second name and the one with the
  // over-long name add nothing. V and J remain, in file order, and stored by code instead of name.
  ASSERT_EQ(a->kernCount, 2);
  EXPECT_EQ(a->kerns[0].firstCode, 65);
  EXPECT_EQ(a->kerns[0].secondCode, 86);
  EXPECT_EQ(a->kerns[0].amount, -80.0f);
  EXPECT_EQ(a->kerns[1].secondCode, 74);
  EXPECT_EQ(a->kerns[1].amount, -15.0f);
  // A pair belongs to its first glyph, so "KPX V A" is found in V's list and not in A's.
  ASSERT_EQ(GfCharFindByName(font, "V")->kernCount, 1);
  EXPECT_EQ(GfCharFindByName(font, "V")->kerns[0].secondCode, 65);
  GfKill(font);
}

// The record holds the band the font program gave (low -132, high -82: position -107,
// thickness 50); the file's lines replace its position, its thickness or both, and a file
// without them leaves it as it is.
TEST(MetricsFile, TheUnderlineLinesReplaceOnlyWhatTheyGiveOfTheBand) {
  // The expected band is position -/+ half the thickness, with the missing part taken from the old
  // band. Position only: -100 -/+ 50 / 2 gives -125 and -75. Thickness only: -107 -/+ 20 / 2 gives
  // -117 and -97.
  struct Case {
    const char* name;
    const char* lines;
    float low, high;
  } cases[] = {
      {"both lines", "UnderlinePosition -100\nUnderlineThickness 20\n", -110, -90},
      {"no underline lines", "", -132, -82},
      {"position only", "UnderlinePosition -100\n", -125, -75},
      {"thickness only", "UnderlineThickness 20\n", -117, -97},
  };
  for (const Case& k : cases) {
    const std::string path = WriteScratch(
        "underline.afm", std::string("StartFontMetrics 2.0\nItalicAngle 0\n") + k.lines +
                             "StartCharMetrics 1\nC 65 ; WX 722 ; N A ; B 15 0 706 674 ;\n"
                             "EndCharMetrics\nEndFontMetrics\n");
    // Each case needs a fresh record, since a read changes the band that the next case would start
    // from.
    GfFontData* font = MakeFont({{65, "A"}});
    font->underlineLow = -132;
    font->underlineHigh = -82;
    EXPECT_EQ(GfReadAdobeFM(path.c_str(), font), 1) << k.name;
    EXPECT_EQ(font->underlineLow, k.low) << k.name;
    EXPECT_EQ(font->underlineHigh, k.high) << k.name;
    GfKill(font);
  }
}

TEST(MetricsFile, AMissingFileOrRecordReadsNothing) {
  GfFontData* font = MakeFont({{65, "A"}});
  EXPECT_EQ(GfReadAdobeFM(ScratchPath("none.afm").c_str(), font), 0);
  EXPECT_EQ(GfReadAdobeFM(nullptr, font), 0);
  // The file exists and holds a valid line, so the 0 can only come from the missing record.
  EXPECT_EQ(GfReadAdobeFM(WriteScratch("empty.afm", "CapHeight 1\n").c_str(), nullptr), 0);
  EXPECT_EQ(font->capHeight, 720.0f);
  GfKill(font);
}

// The glyphs of codes 32 .. 254 of a URW font as the reader gives them, in a record.
GfFontData* LoadUrwGlyphs(const std::string& path) {
  Type1FontHandle* handle = AdobeType1Open(path.c_str(), EncodingStandard);
  if (!handle) return nullptr;
  GfFontData* font = MakeFont({});
  // One slot for each code from 32 to 254, 254 - 32 + 1 = 223, so the appending below cannot run
  // past the end.
  font->glyphs = static_cast<GFontChar*>(std::realloc(font->glyphs, 223 * sizeof(GFontChar)));
  for (int code = 32; code <= 254; ++code) {
    // The calls and the codes advance together: a call that gives no glyph still uses up its code,
    // and leaving the loop there would lose the glyphs of the later codes.
    GFontChar* glyph = AdobeType1NextGlyphs(handle);
    if (!glyph) continue;
    font->codeMap[code] = font->glyphCount;
    // The copy is shallow: the name and whatever else the glyph points to now belong to the
    // record, so only the outer struct is freed.
    font->glyphs[font->glyphCount++] = *glyph;
    std::free(glyph);
  }
  AdobeType1Close(handle);
  return font;
}

TEST(MetricsFile, NimbusRomanAdvancesAndKernPairsEqualFreeTypesWithTheFileAttached) {
  const std::string name = "NimbusRoman-Regular";
  const std::string afm = std::string(UrwDirectory) + "/" + name + ".afm";
  if (!std::filesystem::exists(afm)) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  std::string path = ConvertUrwFont(name);
  ASSERT_FALSE(path.empty());
  GfFontData* font = LoadUrwGlyphs(path);
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(GfReadAdobeFM(afm.c_str(), font), 1);

  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, (std::string(UrwDirectory) + "/" + name + ".t1").c_str(), 0, &face), 0);
  // FreeType gets the same metrics file attached, so both sides take their kerning from one source
  // and only the reading differs.
  ASSERT_EQ(FT_Attach_File(face, afm.c_str()), 0);
  int pairs = 0;
  for (int32_t i = 0; i < font->glyphCount; ++i) {
    const GFontChar& glyph = font->glyphs[i];
    SCOPED_TRACE(glyph.name);
    // The two sides number their glyphs differently, so the name is the common key.
    FT_UInt index = FT_Get_Name_Index(face, glyph.name);
    // Without scaling FreeType reports font units, the unit of the metrics file; no pixel size has
    // to be set.
    ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE), 0);
    EXPECT_EQ(glyph.advanceX, static_cast<float>(face->glyph->metrics.horiAdvance));
    for (int32_t k = 0; k < glyph.kernCount; ++k) {
      const GfKernPair& pair = glyph.kerns[k];
      FT_Vector kern;
      // The pair holds the second glyph as a code, which is turned back into a name and then into
      // FreeType's index.
      ASSERT_EQ(FT_Get_Kerning(face, index,
                               FT_Get_Name_Index(face, GfCharNameFromID(font, pair.secondCode)),
                               FT_KERNING_UNSCALED, &kern),
                0);
      EXPECT_EQ(pair.amount, static_cast<float>(kern.x)) << GfCharNameFromID(font, pair.secondCode);
      ++pairs;
    }
  }
  // Guards against a loop that passes because it found no pairs to compare.
  EXPECT_GT(pairs, 100);
  GFontChar* a = GfCharFindByName(font, "A");
  ASSERT_NE(a, nullptr);
  // One pair is checked against a fixed number, so an error shared with FreeType's reading would
  // still show.
  bool av = false;
  for (int32_t k = 0; k < a->kernCount; ++k) {
    if (a->kerns[k].secondCode == 'V') av = a->kerns[k].amount == -128.0f;
  }
  EXPECT_TRUE(av);
  // The face goes first: closing the library also destroys its open faces, and the face pointer
  // would then be stale.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  GfKill(font);
}

}  // namespace
