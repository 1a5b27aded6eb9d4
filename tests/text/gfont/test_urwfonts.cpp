// The font file reader on the URW fonts, each converted to the hexadecimal form: the header
// check, and a token stream that agrees with what FreeType reads in the same file.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TYPE1_TABLES_H

#include <string>
#include <vector>

#include "tests/text/gfont/type1_fixtures.h"

namespace {

// Converts each installed URW font to a hexadecimal .pfa file and compares what the File reader
// makes of it with what FreeType reads from the same file. One test checks which first bytes
// isValid accepts, using the font and two altered copies. The next reads the whole file as tokens
// and matches the font name, the Subrs count and the number of RD entries. UrwRewrap writes one
// font with different line lengths and expects the same tokens and bytes. The fixture's pool has
// to be current before a File is made, and the File is deleted before TearDown deletes the pool.
class UrwFont : public PoolTest, public testing::WithParamInterface<std::string> {};

// The PostScript name and the Subrs and CharStrings counts that FreeType reads.
struct Reference {
  std::string name;
  long subrs = -1;
  long charStrings = -1;
};

// FreeType owns the name string, so it is copied into ref while the face is still open. If the
// library or the face can't be opened, the name stays empty, and the caller asserts on that before
// it compares anything.
Reference FreeTypeReference(const std::string& path) {
  Reference ref;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return ref;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
    if (const char* name = FT_Get_Postscript_Name(face)) ref.name = name;
    FT_Int value = 0;
    // The call returns the size of the value in bytes, or -1 on failure. Converted to size_t, -1
    // can't equal the size of an FT_Int, so a failed read leaves the count at -1.
    if (FT_Get_PS_Font_Value(face, PS_DICT_NUM_SUBRS, 0, &value, sizeof value) == sizeof value)
      ref.subrs = value;
    if (FT_Get_PS_Font_Value(face, PS_DICT_NUM_CHAR_STRINGS, 0, &value, sizeof value) == sizeof value)
      ref.charStrings = value;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return ref;
}

// The position of the token sequence in the stream, or npos.
size_t Find(const std::vector<std::string>& tokens, const std::vector<std::string>& sequence,
            size_t from = 0) {
  // The sum on the left keeps the bound free of unsigned underflow when the sequence is longer
  // than the stream. With 5 tokens and a sequence of 2, i runs from 0 to 3.
  for (size_t i = from; i + sequence.size() <= tokens.size(); ++i) {
    if (std::equal(sequence.begin(), sequence.end(), tokens.begin() + static_cast<long>(i))) return i;
  }
  return std::string::npos;
}

TEST_P(UrwFont, TheConvertedFontPassesTheHeaderCheckAndOtherHeadersFail) {
  std::string path = ConvertUrwFont(GetParam());
  ASSERT_FALSE(path.empty()) << "t1ascii did not convert " << GetParam();
  File* file = new File(path.c_str(), "r");
  EXPECT_EQ(file->isValid(), 1);
  delete file;
  std::string text = ReadWhole(path);
  std::string segmented = std::string("\x80\x01", 2) + std::string(4, '\x10') + text;
  // Only the first line is swapped; the rest of the font stays intact, so a rejection can come
  // only from the header.
  std::string other = "%!PS-Adobe-3.0 Resource-Font\n" + text.substr(text.find('\n') + 1);
  for (const std::string& bytes : {segmented, other}) {
    File* wrong = new File(WriteScratch(GetParam() + "-wrong.pfa", bytes).c_str(), "r");
    EXPECT_EQ(wrong->isValid(), 0);
    delete wrong;
  }
}

TEST_P(UrwFont, TheTokenStreamNamesTheFontAndCountsItsSubroutinesAsFreeTypeDoes) {
  std::string path = ConvertUrwFont(GetParam());
  ASSERT_FALSE(path.empty());
  Reference ref = FreeTypeReference(path);
  ASSERT_FALSE(ref.name.empty()) << "FreeType did not read " << path;
  FontTokens stream = ReadFontTokens(path);
  ASSERT_TRUE(stream.ok);
  const std::vector<std::string>& t = stream.tokens;
  EXPECT_NE(Find(t, {"/", "FontName", "/", ref.name}), std::string::npos) << ref.name;

  // The encrypted part begins with the private dictionary and ends with closefile, after
  // which the clear trailer follows.
  size_t eexec = Find(t, {"currentfile", "eexec"});
  // The searches below start at this position. It has to be a real one, since npos plus the
  // sequence length would wrap round to a small number and pass the bound in Find.
  ASSERT_NE(eexec, std::string::npos);
  EXPECT_NE(Find(t, {"dup", "/", "Private"}, eexec), std::string::npos);
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t.back(), "cleartomark");
  // The converted trailer is 8 lines of 64 zeros, each read as one token, and then cleartomark.
  // Counting back from the end, cleartomark is at 1, the zeros are at 2 to 9 and closefile is at
  // 10.
  EXPECT_EQ(t[t.size() - 10], "closefile");

  size_t subrs = Find(t, {"/", "Subrs"}, eexec);
  size_t charStrings = Find(t, {"/", "CharStrings"}, eexec);
  ASSERT_NE(subrs, std::string::npos);
  ASSERT_NE(charStrings, std::string::npos);
  ASSERT_LT(subrs, charStrings);
  // The tokens run "/", "Subrs", count, so the declared count is two places after the match.
  EXPECT_EQ(std::strtol(t[subrs + 2].c_str(), nullptr, 10), ref.subrs);
  long subrEntries = 0, glyphEntries = 0;
  // Binary bytes are kept out of the token list, so they can't be mistaken for an RD. Starting at
  // Subrs also leaves out any RD token that comes earlier, such as its definition.
  for (size_t i = subrs; i < charStrings; ++i) subrEntries += t[i] == "RD";
  for (size_t i = charStrings; i < t.size(); ++i) glyphEntries += t[i] == "RD";
  EXPECT_EQ(subrEntries, ref.subrs);
  EXPECT_EQ(glyphEntries, ref.charStrings);
}

INSTANTIATE_TEST_SUITE_P(Installed, UrwFont, testing::ValuesIn(UrwFontNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "NimbusRoman-Regular" becomes "NimbusRoman_Regular".
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });
// Without the font directory the list of names is empty, and GoogleTest would otherwise report the
// suite as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UrwFont);

class UrwRewrap : public PoolTest, public testing::WithParamInterface<size_t> {};

TEST_P(UrwRewrap, TheSameFontWrittenWithOtherLineLengthsDecryptsToTheSameBytes) {
  const char* font = "NimbusRoman-Regular";
  if (UrwFontNames().empty()) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  std::string reference = ConvertUrwFont(font, 64);
  std::string rewrapped = ConvertUrwFont(font, GetParam());
  ASSERT_FALSE(reference.empty() || rewrapped.empty());
  // The two files must really differ, or the equal streams below would prove nothing. The line
  // length is part of the file name, so neither file overwrites the other.
  EXPECT_NE(ReadWhole(reference), ReadWhole(rewrapped));
  FontTokens expected = ReadFontTokens(reference);
  FontTokens stream = ReadFontTokens(rewrapped);
  ASSERT_TRUE(expected.ok && stream.ok);
  // Two empty streams would also compare equal; this makes sure that a real amount of charstring
  // data was read.
  ASSERT_GT(expected.binary.size(), 10000u);
  EXPECT_EQ(stream.tokens, expected.tokens);
  EXPECT_EQ(stream.binary, expected.binary);
}

// 80 digits a line, all on one line, and lines of an odd length that split the pairs.
INSTANTIATE_TEST_SUITE_P(LineLengths, UrwRewrap, testing::Values(80, 0, 63));

}  // namespace
