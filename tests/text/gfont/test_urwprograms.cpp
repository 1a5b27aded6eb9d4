// Every URW font's program, converted to the hexadecimal form, run through the interpreter up
// to its definefont: the font dictionary it leaves agrees with what FreeType reads in the
// same file.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TYPE1_TABLES_H

#include <cmath>
#include <string>

#include "tests/text/gfont/interpreter_fixtures.h"

namespace {

// What FreeType reads of a Type 1 font.
struct Reference {
  // Set only once FreeType has returned the font info record; the test stops if it is still false,
  // so the defaults below are never taken for a font's values.
  bool read = false;
  std::string fontName;
  double matrix[6] = {};
  double bbox[4] = {};
  // 0 is also what Number returns for a missing key, so a font without a UniqueID agrees on both
  // sides.
  long uniqueID = 0;
  long lenIV = -1;
  long glyphs = -1;
  long subrs = -1;
  long unitsPerEm = 0;
  std::string version, notice, fullName, familyName, weight;
  long italicAngle = 0;
  bool fixedPitch = false;
  long underlinePosition = 0;
  long underlineThickness = 0;
};

// Turns FreeType's 16.16 fixed point into a double: 65536 becomes 1.0 and 32768 becomes 0.5.
double Fixed(FT_Fixed value) { return static_cast<double>(value) / 65536.0; }

Reference FreeTypeReference(const std::string& path) {
  Reference ref;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return ref;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
    PS_FontInfoRec info;
    if (FT_Get_PS_Font_Info(face, &info) == 0) {
      ref.read = true;
      // A null string becomes an empty one, which is also what Text returns for a missing key. The
      // copy is needed because the record's strings belong to the face, which is closed before ref
      // is returned.
      auto text = [](const FT_String* s) { return std::string(s ? s : ""); };
      ref.version = text(info.version);
      ref.notice = text(info.notice);
      ref.fullName = text(info.full_name);
      ref.familyName = text(info.family_name);
      ref.weight = text(info.weight);
      ref.italicAngle = info.italic_angle;
      ref.fixedPitch = info.is_fixed_pitch != 0;
      ref.underlinePosition = info.underline_position;
      ref.underlineThickness = info.underline_thickness;
    }
    if (const char* name = FT_Get_Postscript_Name(face)) ref.fontName = name;
    for (FT_UInt i = 0; i < 6; ++i) {
      FT_Fixed value = 0;
      // The index i picks one element of the matrix. The result isn't checked: value starts at 0,
      // so an element that FreeType can't give is recorded as 0.
      FT_Get_PS_Font_Value(face, PS_DICT_FONT_MATRIX, i, &value, sizeof value);
      ref.matrix[i] = Fixed(value);
    }
    for (FT_UInt i = 0; i < 4; ++i) {
      FT_Fixed value = 0;
      FT_Get_PS_Font_Value(face, PS_DICT_FONT_BBOX, i, &value, sizeof value);
      ref.bbox[i] = Fixed(value);
    }
    FT_UInt uniqueID = 0;
    // The call returns a byte count, or -1 on failure, so a positive result means that the value
    // was written.
    if (FT_Get_PS_Font_Value(face, PS_DICT_UNIQUE_ID, 0, &uniqueID, sizeof uniqueID) > 0)
      ref.uniqueID = static_cast<long>(uniqueID);
    FT_Int value = 0;
    if (FT_Get_PS_Font_Value(face, PS_DICT_LEN_IV, 0, &value, sizeof value) > 0) ref.lenIV = value;
    if (FT_Get_PS_Font_Value(face, PS_DICT_NUM_SUBRS, 0, &value, sizeof value) > 0) ref.subrs = value;
    ref.glyphs = face->num_glyphs;
    ref.unitsPerEm = face->units_per_EM;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return ref;
}

class UrwProgram : public InterpreterTest, public testing::WithParamInterface<std::string> {
 protected:
  // Checks the type before the cast, so a missing key, an object of another type and a null
  // dictionary all come back as nullptr, which the tests assert on.
  Dictionary* Entry(Dictionary* d, const char* key) {
    BasicAdobeObject* o = d ? d->findElement(key) : nullptr;
    return o && o->getType() == DictionaryType ? static_cast<Dictionary*>(o) : nullptr;
  }
  // Reads strings and names alike, since FontName is a name while entries such as Notice are
  // strings. An object of another type gives "?", so that it can't pass for a missing entry, which
  // gives "".
  std::string Text(Dictionary* d, const char* key) {
    BasicAdobeObject* o = d ? d->findElement(key) : nullptr;
    if (!o) return "";
    if (o->getType() == StringType) return static_cast<AString*>(o)->Text();
    if (o->getType() == NameType) return static_cast<const char*>(o->getValue());
    return "?";
  }
  // A real is read through its float storage and other types through getIValue. A missing key
  // gives 0.
  double Number(Dictionary* d, const char* key) {
    BasicAdobeObject* o = d ? d->findElement(key) : nullptr;
    if (!o) return 0;
    if (o->getType() == RealType) return *static_cast<float*>(o->getValue());
    return o->getIValue();
  }
};

TEST_P(UrwProgram, RunsToItsDefinefontAndDefinesTheFontFreeTypeReads) {
  std::string path = ConvertUrwFont(GetParam());
  ASSERT_FALSE(path.empty()) << "t1ascii did not convert " << GetParam();
  Reference ref = FreeTypeReference(path);
  ASSERT_TRUE(ref.read) << "FreeType did not read " << path;

  testing::internal::CaptureStdout();
  int ran = in->RunFontProgram(path.c_str());
  // The capture ends before the first assertion, so that failure messages reach the real output
  // and can include what the interpreter printed.
  said = testing::internal::GetCapturedStdout();
  ASSERT_EQ(ran, 1) << said;
  EXPECT_EQ(said, "") << "a font program runs without a word";
  Dictionary* font = in->fontDict;
  ASSERT_NE(font, nullptr);
  // Compares pointers: the directory has to hold the very dictionary that the run left in
  // fontDict, not an equal copy.
  EXPECT_EQ(in->fontDirectory->findElement(ref.fontName.c_str()), font);
  EXPECT_EQ(std::string(font->getName()), ref.fontName);
  EXPECT_EQ(Text(font, "FontName"), ref.fontName);
  // The program leaves the stack as it found it: the two Bools, the mark's operands gone.
  EXPECT_EQ(Operands(), "false false");
  EXPECT_EQ(Dicts(), "systemdict userdict");

  // FreeType gives the matrix in font units (scaled by the units per em).
  BasicAdobeObject* matrix = font->findElement("FontMatrix");
  ASSERT_TRUE(matrix && matrix->getType() == ArrayType);
  Array* m = static_cast<Array*>(matrix);
  // Checked before the loop, which reads elements 0 to 5 without testing the bounds.
  ASSERT_EQ(m->Count(), 6);
  // An element of 0.001 with 1000 units per em becomes 1.0, which FreeType holds as 65536 and
  // Fixed turns back into 1.0. The tolerance is one step of the 16.16 format, as the product is
  // computed in float.
  for (int32_t i = 0; i < 6; ++i)
    EXPECT_NEAR(m->Get(i) * static_cast<float>(ref.unitsPerEm), ref.matrix[i], 1.0 / 65536) << i;

  BasicAdobeObject* bbox = font->findElement("FontBBox");
  // The box is written in braces in these programs, so the interpreter keeps it as a procedure and
  // its numbers are read as the procedure's elements.
  ASSERT_TRUE(bbox && bbox->getType() == ProcedureType) << "a procedure in these fonts";
  Procedure* b = static_cast<Procedure*>(bbox);
  ASSERT_EQ(b->Count(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    ASSERT_TRUE((*b)[i] && (*b)[i]->getType() == IntType);
    EXPECT_EQ((*b)[i]->getIValue(), ref.bbox[i]) << i;
  }
  EXPECT_EQ(static_cast<long>(Number(font, "UniqueID")), ref.uniqueID);

  Dictionary* info = Entry(font, "FontInfo");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Text(info, "version"), ref.version);
  EXPECT_EQ(Text(info, "Notice"), ref.notice);
  EXPECT_EQ(Text(info, "FullName"), ref.fullName);
  EXPECT_EQ(Text(info, "FamilyName"), ref.familyName);
  EXPECT_EQ(Text(info, "Weight"), ref.weight);
  // The cast drops any fraction, because FreeType's record holds the angle as a whole number; -9.5
  // would be compared as -9.
  EXPECT_EQ(static_cast<long>(Number(info, "ItalicAngle")), ref.italicAngle);
  BasicAdobeObject* pitch = info->findElement("isFixedPitch");
  ASSERT_TRUE(pitch && pitch->getType() == BoolType);
  // The Bool is stored as an int32_t; comparing it with 0 reduces any nonzero value to true before
  // it meets the C++ bool.
  EXPECT_EQ(*static_cast<int32_t*>(pitch->getValue()) != 0, ref.fixedPitch);
  EXPECT_EQ(static_cast<long>(Number(info, "UnderlinePosition")), ref.underlinePosition);
  EXPECT_EQ(static_cast<long>(Number(info, "UnderlineThickness")), ref.underlineThickness);

  Dictionary* priv = Entry(font, "Private");
  ASSERT_NE(priv, nullptr);
  BasicAdobeObject* lenIV = priv->findElement("lenIV");
  // lenIV is optional in a Type 1 font and defaults to 4, so a missing key is compared as 4.
  EXPECT_EQ(lenIV ? lenIV->getIValue() : 4, ref.lenIV);
  BasicAdobeObject* subrs = priv->findElement("Subrs");
  ASSERT_TRUE(subrs && subrs->getType() == ArrayType);
  EXPECT_EQ(static_cast<Array*>(subrs)->Count(), ref.subrs);
  Dictionary* glyphs = Entry(font, "CharStrings");
  ASSERT_NE(glyphs, nullptr);
  // Each glyph has one entry in CharStrings, so the size of the dictionary has to equal FreeType's
  // glyph count.
  EXPECT_EQ(glyphs->Count(), ref.glyphs);
  // OtherSubrs stands replaced by four empty procedures.
  EXPECT_EQ(Describe(in, priv->findElement("OtherSubrs")), "[{} {} {} {}]");
}

INSTANTIATE_TEST_SUITE_P(Installed, UrwProgram, testing::ValuesIn(UrwFontNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UrwProgram);

}  // namespace
