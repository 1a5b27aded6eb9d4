// LUT files: both forms, the reader's codes and line counter, copies and error texts.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "imagefiles/lut.h"

namespace {

const std::string Tmp = ZELKO_TEST_TMP;

// The temporary stream closes at the end of the statement, so the text is on disk before a reader
// opens the file.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Consecutive numbers, one a line: lines(6, 255) runs from 6 to 260.
std::string lines(int from, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += std::to_string(from + i) + "\n";
  return s;
}

TEST(LutFiles, ReadsLutFiles) {
  struct Case {
    const char* name;
    std::string text;
    int code;
    // Compared for readable files only; the failing rows carry 0 as filler.
    int channels;
    // The line counter when the reader stops, with comments and blank lines counted: "header3" has
    // 1 comment, 1 header and 3 * 256 values, so 770. In "huge tables announced" it stays at 1, so
    // that shortfall is reported before any value line is counted.
    int lineAfter;
  } cases[] = {
      {"header3", "# film\nLUT: 3 256\n" + lines(0, 768), 0, 3, 770},
      {"short", "LUT: 3 256\n" + lines(0, 767), 1, 0, 768},
      {"lowercase", "lut: 1 4\n1\n2\n# x\n\n3\n4\n", 0, 1, 7},
      {"bare", "5\n# c\n\n" + lines(6, 255), 0, 1, 258},
      {"bare257", lines(0, 257), 4, 0, 257},
      {"extra item", "LUT: 1 4 x\n1\n2\n3\n4\n", 4, 0, 1},
      {"trailing blank", "LUT: 1 4 \n1\n2\n3\n4\n", 4, 0, 1},
      {"zero count", "LUT: 0 4\n", 4, 0, 1},
      {"huge tables announced", "LUT: 100000 100000\n1\n2\n", 1, 0, 1},
      {"empty", "", 1, 0, 0},
      {"comments only", "# a\n\n#b\n", 1, 0, 3},
      {"too long to allocate", "LUT: 1 2000000000\n1\n", 3, 0, 1},
      {"text after the tables", "LUT: 1 2\n1\n2\nend\n", 4, 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Tmp + "/" + c.name + ".lut";
    writeFile(path, c.text);
    IMLut* lut = nullptr;
    // Starts at -1 because 0 is a real result, the one expected for the empty file.
    int line = -1;
    EXPECT_EQ(IMLutGet(path.c_str(), &lut, &line), c.code);
    EXPECT_EQ(line, c.lineAfter);
    if (c.code == 0) {
      ASSERT_NE(lut, nullptr);
      EXPECT_EQ(lut->channels, c.channels);
      IMLutFree(&lut);
      EXPECT_EQ(lut, nullptr);
    } else {
      EXPECT_EQ(lut, nullptr);
    }
  }
  IMLut* lut = nullptr;
  int line = 0;
  // 70000 plus 255 more values makes the 256 of the form without a header.
  writeFile(Tmp + "/big.lut", "70000\n" + lines(1, 255));
  ASSERT_EQ(IMLutGet((Tmp + "/big.lut").c_str(), &lut, &line), 0);
  // 70000 - 65536 = 4464: an entry too large for 16 bits wraps and is not refused.
  EXPECT_EQ(uint16_t(lut->tables[0][0]), 4464);  // the low 16 bits
  IMLutFree(&lut);
  EXPECT_EQ(IMLutGet((Tmp + "/missing.lut").c_str(), &lut, &line), 2);
}

TEST(LutFiles, CopiesAndNamesCodes) {
  // A non-null marker, never dereferenced. Copying no LUT counts as success and must overwrite it
  // with null.
  IMLut* none = reinterpret_cast<IMLut*>(1);
  EXPECT_EQ(IMLutCopy(nullptr, &none), 1);
  EXPECT_EQ(none, nullptr);

  IMLut* lut = nullptr;
  // IMLutAlloc and IMLutCopy return 1 for success and 0 for failure, the reverse of IMLutGet,
  // where 0 is success.
  ASSERT_EQ(IMLutAlloc(&lut, 2, 3), 1);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 3; ++i) lut->tables[c][i] = int16_t(c * 10 + i);
  IMLut* copy = nullptr;
  ASSERT_EQ(IMLutCopy(lut, &copy), 1);
  // Altering the source after the copy shows that the tables themselves were duplicated: the copy
  // keeps 1 * 10 + 2 = 12.
  lut->tables[1][2] = 99;
  EXPECT_EQ(copy->channels, 2);
  EXPECT_EQ(copy->length, 3);
  EXPECT_EQ(copy->tables[1][2], 12);
  int32_t channels = 0, length = 0;
  EXPECT_EQ(IMLutTable(copy, 1, &channels, &length), copy->tables[1]);
  // Index 2 is one past the last of two channels and gives null. Both size pointers may be null.
  EXPECT_EQ(IMLutTable(copy, 2, nullptr, nullptr), nullptr);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(length, 3);
  IMLutFree(&lut);
  IMLutFree(&copy);
  IMLutFree(&copy);  // already none

  IMLut* bad = nullptr;
  // A negative count or length is refused and leaves the pointer null.
  EXPECT_EQ(IMLutAlloc(&bad, -1, 4), 0);
  EXPECT_EQ(IMLutAlloc(&bad, 1, -4), 0);
  EXPECT_EQ(bad, nullptr);

  struct {
    int code;
    const char* text;
  } texts[] = {{0, ""},
               {1, "Premature EOF reading LUT file"},
               {2, "Cannot open LUT file"},
               {3, "Cannot allocate memory for LUT"},
               {4, "Syntax error reading LUT file"},
               {5, "Unknown error for LUT"},
               {-1, "Unknown error for LUT"}};
  // Codes outside 0 to 4, negative ones included, share one fallback text.
  for (const auto& t : texts) EXPECT_STREQ(IMLutErrorStr(t.code), t.text) << t.code;
}

}  // namespace
