// The glyph records and the Type 1 reader's interface, over a small font assembled from text
// at test time whose glyphs show the decoder's corners.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "channels/crv.h"
#include "tests/support/run_program.h"
#include "tests/text/gfont/glyph_outline.h"
#include "tests/text/gfont/type1_fixtures.h"
#include "text/gfont/gfontdata.h"
#include "text/gfont/type1/type1.h"

namespace {

// ---- glyph records

// A record of codes 32 .. 254 without code 100, each glyph named "g<code>".
GfFontData* MakeFont() {
  GfFontData* font = static_cast<GfFontData*>(std::calloc(1, sizeof(GfFontData)));
  for (int32_t& index : font->codeMap) index = -1;
  font->glyphs = static_cast<GFontChar*>(std::calloc(223, sizeof(GFontChar)));
  for (int32_t code = 32; code <= 254; ++code) {
    if (code == 100) continue;
    GFontChar& glyph = font->glyphs[font->glyphCount];
    glyph.code = code;
    glyph.name = strdup(("g" + std::to_string(code)).c_str());
    font->codeMap[code] = font->glyphCount++;
  }
  return font;
}

TEST(GlyphRecords, LookupsByCodeIndexAndNameAnswerAsTheTableSays) {
  GfFontData* font = MakeFont();
  struct Case {
    int32_t code;
    int32_t index;
  } cases[] = {{300, -1}, {-5, -1}, {100, -1}, {32, 0}, {99, 67}, {101, 68}, {254, 221}, {256, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(GfCharIndex(font, c.code), c.index) << c.code;
    GFontChar* glyph = GfCharFindByID(font, c.code);
    if (c.index < 0) {
      EXPECT_EQ(glyph, nullptr) << c.code;
      EXPECT_EQ(GfCharNameFromID(font, c.code), nullptr) << c.code;
    } else {
      ASSERT_NE(glyph, nullptr);
      EXPECT_EQ(glyph->code, c.code);
      EXPECT_EQ(GfCharNameFromID(font, c.code), "g" + std::to_string(c.code));
    }
  }
  EXPECT_EQ(GfCharIDFromName(font, "g65"), 65);
  EXPECT_EQ(GfCharIDFromName(font, "nosuch"), 0);
  EXPECT_EQ(GfCharFindByName(font, "g254"), &font->glyphs[221]);
  EXPECT_EQ(GfCharIDFromIndex(font, 0), 32);
  EXPECT_EQ(GfCharIDFromIndex(font, -1), -1);
  EXPECT_EQ(GfCharIDFromIndex(font, 222), -1);
  GfFontData empty{};
  EXPECT_EQ(GfCharIndex(&empty, 300), -1);
  EXPECT_EQ(GfCharFindByName(&empty, "g65"), nullptr);
  GfKill(font);
}

TEST(GlyphRecords, EmptyingFreesWhatTheGlyphOwnsAndNothingOfAnEmptyOne) {
  GFontChar* glyph = GfCharMake();
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->curves, nullptr);
  EXPECT_EQ(glyph->advanceX, 0.0f);
  GfCharEmpty(glyph);  // nothing owned, nothing freed
  glyph->name = strdup("A");
  glyph->curves = static_cast<CurveStruct**>(std::malloc(2 * sizeof(CurveStruct*)));
  glyph->curveCount = 2;
  const float p[2] = {1, 2};
  for (CurveStruct*& curve : std::span(glyph->curves, 2)) {
    curve = CrvBeginOpen(BEZLIN, 2);
    CrvAddPt(curve, SEG_LINEAR, p, p, p);
  }
  glyph->kerns = static_cast<GfKernPair*>(std::malloc(sizeof(GfKernPair)));
  glyph->kernCount = 1;
  glyph->mesh = static_cast<unsigned char*>(std::malloc(16));
  glyph->loopCount = 1;
  glyph->loopSizes = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
  glyph->loops = static_cast<float**>(std::malloc(sizeof(float*)));
  glyph->loops[0] = static_cast<float*>(std::malloc(8 * sizeof(float)));
  GfCharEmpty(glyph);  // LSan finds whatever was left
  std::free(glyph);
}

// ---- the reader over the corner font

// The corner font, with the first occurrence of from replaced by to.
std::string AssembleCorners(const std::string& name, const std::string& from = "",
                            const std::string& to = "") {
  std::string text = ReadWhole(std::string(ZELKO_SOURCE_DIR) + "/tests/text/gfont/glyphcorners.txt");
  if (!from.empty()) {
    size_t at = text.find(from);
    if (at == std::string::npos) return "";
    text.replace(at, from.size(), to);
  }
  std::string source = WriteScratch(name + ".txt", text);
  std::string assembled = ScratchPath(name + ".pfa");
  if (RunProgram({"/usr/bin/t1asm", "-a", source, assembled}, ScratchPath(name + ".log")) != 0) {
    return "";
  }
  return assembled;
}

void FreeGlyph(GFontChar* glyph) {
  GfCharEmpty(glyph);
  std::free(glyph);
}

// Every glyph of codes 32 .. 254, by name; codes that gave none are counted.
struct FontGlyphs {
  std::map<std::string, GFontChar*> byName;
  std::map<int, std::string> nameOfCode;
  ~FontGlyphs() {
    for (auto& [name, glyph] : byName) FreeGlyph(glyph);
  }
};

void ReadGlyphs(Type1FontHandle* font, FontGlyphs& glyphs) {
  for (int code = 32; code <= 254; ++code) {
    if (GFontChar* glyph = AdobeType1NextGlyphs(font)) {
      glyphs.nameOfCode[code] = glyph->name;
      // A name at two codes (hyphen under ISO Latin-1) is kept once.
      if (!glyphs.byName.emplace(glyph->name, glyph).second) FreeGlyph(glyph);
    }
  }
}

class CornerFont : public testing::Test {
 protected:
  void SetUp() override {
    path = AssembleCorners("corners");
    ASSERT_FALSE(path.empty());
    reference = std::make_unique<FreeTypeFace>(path);
    ASSERT_NE(reference->face, nullptr);
  }
  void TearDown() override { EXPECT_FALSE(AdobeType1Active()); }

  struct FreeTypeFace {
    explicit FreeTypeFace(const std::string& file) {
      if (FT_Init_FreeType(&library) == 0) FT_New_Face(library, file.c_str(), 0, &face);
    }
    ~FreeTypeFace() {
      if (face) FT_Done_Face(face);
      if (library) FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
  };

  Outline Reference(const char* name) {
    FT_UInt index = FT_Get_Name_Index(reference->face, name);
    EXPECT_NE(index, 0u) << name;
    EXPECT_EQ(FT_Load_Glyph(reference->face, index, FT_LOAD_NO_SCALE), 0) << name;
    return OutlineOf(reference->face->glyph->outline);
  }

  std::string path;
  std::unique_ptr<FreeTypeFace> reference;
};

TEST_F(CornerFont, GlyphsEqualFreeTypesOutlinesWhereBothDrawThem) {
  Type1FontHandle* font = AdobeType1Open(path.c_str(), EncodingISOLatin1);
  ASSERT_NE(font, nullptr);
  FontGlyphs glyphs;
  testing::internal::CaptureStdout();
  ReadGlyphs(font, glyphs);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(AdobeType1Close(font), 1);

  // Accent with the base's side bearing, two moves after hsbw, a curve, ten-deep subroutines
  // and a path of exactly 1000 entries.
  for (const char* name : {"A", "Agrave", "eacute", "B", "G", "I"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(glyphs.byName.count(name));
    EXPECT_EQ(OutlineOf(*glyphs.byName[name]), Reference(name));
    EXPECT_EQ(glyphs.byName[name]->advanceX,
              static_cast<float>(reference->face->glyph->metrics.horiAdvance));
  }
  EXPECT_EQ(glyphs.nameOfCode[192], "Agrave");
  EXPECT_EQ(glyphs.nameOfCode[233], "eacute");
  // The two moves collapse into one at the second point.
  EXPECT_EQ(OutlineOf(*glyphs.byName["B"])[0][0], (OutlinePoint{170, 50, true}));
  EXPECT_EQ(OutlineOf(*glyphs.byName["Agrave"]).size(), 2u);
  EXPECT_EQ(OutlineOf(*glyphs.byName["I"])[0].size(), 999u);
  // div is an integer division: -7 / 2 is -3, 7 / 2 is 3, and 7 / 0 gives the largest integer.
  EXPECT_EQ(OutlineOf(*glyphs.byName["E"]),
            (Outline{{{-3, 0, true}, {0, 100, true}}}));
  EXPECT_EQ(glyphs.byName["E"]->advanceX, 2147483647.0f);

  // The accent of an unequal side bearing starts at the base's side bearing point plus
  // (adx, ady), whatever its own side bearing; the advance is the base's.
  ASSERT_TRUE(glyphs.byName.count("Aacute"));
  Outline aacute = OutlineOf(*glyphs.byName["Aacute"]);
  ASSERT_EQ(aacute.size(), 2u);
  EXPECT_EQ(aacute[0], OutlineOf(*glyphs.byName["A"])[0]);
  EXPECT_EQ(aacute[1], (Contour{{220, 600, true}, {320, 600, true}, {270, 700, true}}));
  EXPECT_EQ(glyphs.byName["Aacute"]->advanceX, 600.0f);

  // The open last contour is left out.
  ASSERT_TRUE(glyphs.byName.count("C"));
  EXPECT_EQ(glyphs.byName["C"]->curveCount, 1);
  // An unknown command, subroutines twelve deep, 1001 path entries and 513 operands each fail
  // their glyph.
  EXPECT_FALSE(glyphs.byName.count("D"));
  EXPECT_FALSE(glyphs.byName.count("J"));
  EXPECT_FALSE(glyphs.byName.count("F"));
  EXPECT_FALSE(glyphs.byName.count("H"));
  EXPECT_EQ(printed, "CharString command not found->index->7, 15\n");
}

// lenIV -1 marks charstrings written without encryption.
TEST_F(CornerFont, ANegativeLenIVReadsPlainCharstrings) {
  std::string plain = AssembleCorners("plain", "/lenIV 0 def", "/lenIV -1 def");
  ASSERT_FALSE(plain.empty());
  Type1FontHandle* font = AdobeType1Open(plain.c_str(), EncodingStandard);
  ASSERT_NE(font, nullptr);
  font->nextCode = 'G';
  GFontChar* glyph = AdobeType1NextGlyphs(font);
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(OutlineOf(*glyph), (Outline{{{20, 0, true}, {120, 0, true}, {120, 100, true}}}));
  EXPECT_EQ(OutlineOf(*glyph), Reference("G"));
  FreeGlyph(glyph);
  EXPECT_EQ(AdobeType1Close(font), 1);
}

// Counter hints (other-subroutines 12 and 13, up to 22 values a call) leave their values on
// the operand stack for the rest of the glyph; the glyph is drawn all the same.
TEST_F(CornerFont, CounterHintsOfManyValuesLeaveTheGlyphAsItIs) {
  const Outline plain = Reference("A");
  for (int values : {0, 22, 44, 66}) {
    SCOPED_TRACE(values);
    std::string hints;
    for (int left = values; left > 0; left -= 22) {
      const int call = left > 22 ? 22 : left;
      hints += "\t";
      for (int i = 0; i < call; ++i) hints += std::to_string(10 * i + 5) + " ";
      hints += std::to_string(call) + (left > 22 ? " 13" : " 12") + " callothersubr\n";
    }
    std::string file = AssembleCorners("counters" + std::to_string(values),
                                       "/A {\n\t20 600 hsbw\n", "/A {\n\t20 600 hsbw\n" + hints);
    ASSERT_FALSE(file.empty());
    Type1FontHandle* font = AdobeType1Open(file.c_str(), EncodingStandard);
    ASSERT_NE(font, nullptr);
    font->nextCode = 'A';
    GFontChar* glyph = AdobeType1NextGlyphs(font);
    EXPECT_NE(glyph, nullptr);
    if (glyph) {
      EXPECT_EQ(OutlineOf(*glyph), plain);
      EXPECT_EQ(glyph->advanceX, 600.0f);
      FreeGlyph(glyph);
    }
    EXPECT_EQ(AdobeType1Close(font), 1);
  }
}

// Font editors write comment lines between /OtherSubrs and its array; the array is skipped,
// comments and all, and the font reads as without it.
TEST_F(CornerFont, CommentedOtherSubrsAreSkippedWithTheirComments) {
  std::string file = AssembleCorners(
      "othersubrs", "/Subrs 19 array",
      "/OtherSubrs\n"
      "% Flex and hint replacement.\n"
      "% Version 1.1\n"
      "[ systemdict /internaldict known\n"
      "{ 1183615869 systemdict /internaldict get exec /FlxProc known { save true } { false } ifelse }\n"
      "{ userdict /internaldict known not { userdict /internaldict { count 0 eq\n"
      "% a comment inside the array\n"
      "{ /internaldict errordict /invalidaccess get exec } if } executeonly put } if } ifelse\n"
      "[ 100 dict /begin cvx /mtx matrix /def cvx ] cvx bind\n"
      "{ } { } { } ] noaccess def\n"
      "/Subrs 19 array");
  ASSERT_FALSE(file.empty());
  testing::internal::CaptureStdout();
  Type1FontHandle* font = AdobeType1Open(file.c_str(), EncodingStandard);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(AdobeType1NGlyphs(font), reference->face->num_glyphs);
  font->nextCode = 'A';
  GFontChar* glyph = AdobeType1NextGlyphs(font);
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(OutlineOf(*glyph), Reference("A"));
  FreeGlyph(glyph);
  EXPECT_EQ(AdobeType1Close(font), 1);
}

TEST_F(CornerFont, TheHandleCarriesTheFontsEntriesAndDefaultsForMissingOnes) {
  Type1FontHandle* font = AdobeType1Open(path.c_str(), EncodingStandard);
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->fontName, "ZelkoGlyphs");
  EXPECT_STREQ(font->fullName, "ZelkoGlyphs");
  EXPECT_EQ(font->uniqueID, 0);
  EXPECT_EQ(font->nextCode, 32);
  EXPECT_EQ(font->italicAngle, -12.5f);
  EXPECT_EQ(font->underlinePosition, -100.0f);
  EXPECT_EQ(font->underlineThickness, 50.0f);
  EXPECT_EQ(font->isFixedPitch, 0);
  const float matrix[6] = {0.001f, 0, 0, 0.001f, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(font->fontMatrix[i], matrix[i]) << i;
  const int32_t box[4] = {-50, -200, 1000, 800};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(font->fontBBox[i], box[i]) << i;
  EXPECT_EQ(AdobeType1NGlyphs(font), reference->face->num_glyphs);
  // Under the standard encoding 233 names a glyph the font lacks: it decodes ".notdef".
  font->nextCode = 233;
  GFontChar* glyph = AdobeType1NextGlyphs(font);
  ASSERT_NE(glyph, nullptr);
  EXPECT_STREQ(glyph->name, "Oslash");
  EXPECT_EQ(glyph->curveCount, 0);
  EXPECT_EQ(glyph->advanceX, 250.0f);
  FreeGlyph(glyph);
  EXPECT_EQ(font->nextCode, 234);
  EXPECT_EQ(AdobeType1Close(font), 1);
  EXPECT_EQ(AdobeType1NGlyphs(nullptr), 0);
  EXPECT_EQ(AdobeType1NextGlyphs(nullptr), nullptr);
  EXPECT_EQ(AdobeType1Close(nullptr), 0);
}

TEST_F(CornerFont, FilesThatDefineNoUsableFontGiveNullAndLeaveNoInterpreter) {
  std::string text = ReadWhole(path);
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"another header", WriteScratch("header.pfa", "%!FontType1-1.0: ZelkoGlyphs\n" +
                                                        text.substr(text.find('\n') + 1))},
      {"a segment header", WriteScratch("segment.pfa", std::string("\x80\x01\x10\x00\x00\x00", 6) + text)},
      {"no definefont", AssembleCorners("nodefine", "/FontName get exch definefont pop", "pop pop")},
      {"a three-number FontBBox",
       AssembleCorners("box3", "{-50 -200 1000 800}", "{-50 -200 1000}")},
      {"a FontBBox real above the 32-bit range",
       AssembleCorners("boxbig", "{-50 -200 1000 800}", "{-50 -200 3000000000.0 800}")},
      {"a FontBBox real that is infinite as a float",
       AssembleCorners("boxinf", "{-50 -200 1000 800}", "{-50 -1e40 1000 800}")},
      {"no file", ScratchPath("missing.pfa")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.file.empty());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Type1FontHandle* font = AdobeType1Open(c.file.c_str(), EncodingStandard);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(font, nullptr);
    EXPECT_FALSE(AdobeType1Active());
  }
}

// A font program that leaves an encoding array, an operator and the font directory on the
// operand stack, twice each and under user names as well: closing forgets them all once.
TEST_F(CornerFont, ClosingAfterObjectsSharedAcrossStacksAndDictionariesIsSound) {
  std::string shared = AssembleCorners(
      "shared", "mark currentfile closefile",
      "StandardEncoding dup userdict /enc 2 index put\n"
      "systemdict /pop get dup userdict /pop 2 index put\n"
      "FontDirectory dup userdict /fd 2 index put\n"
      "mark currentfile closefile");
  ASSERT_FALSE(shared.empty());
  Type1FontHandle* first = AdobeType1Open(shared.c_str(), EncodingStandard);
  ASSERT_NE(first, nullptr);
  // A second font on the same interpreter, without closing the first.
  Type1FontHandle* second = AdobeType1Open(path.c_str(), EncodingISOLatin1);
  ASSERT_NE(second, nullptr);
  second->nextCode = 'A';
  GFontChar* glyph = AdobeType1NextGlyphs(second);
  ASSERT_NE(glyph, nullptr);
  EXPECT_STREQ(glyph->name, "A");
  FreeGlyph(glyph);
  std::free(first->fontName);
  std::free(first->fullName);
  std::free(first);
  EXPECT_EQ(AdobeType1Close(second), 1);
  EXPECT_FALSE(AdobeType1Active());
  // The next open starts from a fresh interpreter.
  Type1FontHandle* again = AdobeType1Open(shared.c_str(), EncodingStandard);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(AdobeType1Close(again), 1);
}

}  // namespace
