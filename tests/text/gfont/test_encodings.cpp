// The built-in encodings: spot entries, the number of named codes, the Latin fonts' metrics
// and the symbol font's metrics as independent references, and unknown names.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/text/gfont/type1_fixtures.h"
#include "text/gfont/type1/encodings.h"

namespace {

using Encodings = PoolTest;

// The array is indexed by an Int object, not by a plain number. A code without an element gives
// "(none)", which keeps it apart from an element named .notdef.
std::string NameAt(Array* array, int32_t code) {
  Int index(code);
  BasicAdobeObject* element = array->Get(&index);
  if (!element) return "(none)";
  // The cast below holds for names only. This check records a failure but does not end the helper,
  // which has a value to return.
  EXPECT_EQ(element->getType(), NameType);
  return static_cast<const char*>(element->getValue());
}

TEST_F(Encodings, SpotEntriesOfTheThreeArrays) {
  struct Case { const char* encoding; int32_t code; const char* name; };
  const Case cases[] = {
      {"StandardEncoding", 65, "A"},          {"StandardEncoding", 39, "quoteright"},
      {"StandardEncoding", 96, "quoteleft"},  {"StandardEncoding", 127, ".notdef"},
      {"StandardEncoding", 128, ".notdef"},   {"StandardEncoding", 160, ".notdef"},
      {"StandardEncoding", 225, "AE"},        {"StandardEncoding", 0, ".notdef"},
      {"StandardEncoding", 32, "space"},      {"StandardEncoding", 251, "germandbls"},
      {"ISOLatin1Encoding", 45, "hyphen"},    {"ISOLatin1Encoding", 173, "hyphen"},
      {"ISOLatin1Encoding", 144, "dotlessi"}, {"ISOLatin1Encoding", 153, ".notdef"},
      {"ISOLatin1Encoding", 159, "caron"},    {"ISOLatin1Encoding", 160, "space"},
      {"ISOLatin1Encoding", 233, "eacute"},   {"ISOLatin1Encoding", 255, "ydieresis"},
      {"SymbolEncoding", 97, "alpha"},        {"SymbolEncoding", 160, ".notdef"},
      {"SymbolEncoding", 240, ".notdef"},     {"SymbolEncoding", 192, "aleph"},
      {"SymbolEncoding", 255, ".notdef"},     {"SymbolEncoding", 45, "minus"}};
  // Keeps one array for each encoding, so the many cases share three arrays instead of building
  // one each.
  std::map<std::string, Array*> arrays;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(c.code));
    // The reference is to the map's own entry, which starts as null for a new key; the assignment
    // below therefore stores the array for the later cases.
    Array*& array = arrays[c.encoding];
    if (!array) array = BuildEncodingArray(c.encoding);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(NameAt(array, c.code), c.name);
  }
}

TEST_F(Encodings, EachArrayHolds256NamesAndItsCountOfNamedCodes) {
  const struct { const char* encoding; int named; } cases[] = {
      {"StandardEncoding", 149}, {"ISOLatin1Encoding", 205}, {"SymbolEncoding", 188}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    Array* array = BuildEncodingArray(c.encoding);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->Count(), 256);
    EXPECT_EQ(array->Capacity(), 256);
    int named = 0;
    // The comparison adds 1 for a code with a name and 0 for .notdef. A code without an element
    // would count as named, which the check of the count of 256 rules out.
    for (int32_t code = 0; code < 256; ++code) named += NameAt(array, code) != ".notdef";
    EXPECT_EQ(named, c.named);
    // The codes run from 0 to 255, so 256 is the first index without an element.
    Int beyond(256);
    EXPECT_EQ(array->Get(&beyond), nullptr);
  }
}

TEST_F(Encodings, AnyOtherNameGivesAnArrayWithRoomAndNoElements) {
  // Names must match exactly: a different case, a trailing blank or a shortened name is unknown.
  // The result is still a usable array, empty with 256 free slots, and not null.
  for (const char* name : {"standardencoding", "StandardEncoding ", "Symbol", "", "ISOLatin1"}) {
    SCOPED_TRACE(name);
    Array* array = BuildEncodingArray(name);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->Count(), 0);
    EXPECT_EQ(array->Capacity(), 256);
  }
  // A null name is treated like an unknown one.
  Array* none = BuildEncodingArray(nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->Count(), 0);
}

// The code-to-name map of a font's metrics file ("C code ; ... N name ;").
std::map<int, std::string> MetricsCodes(const std::string& path) {
  std::map<int, std::string> codes;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    int code = -1;
    char name[64] = "";
    // The width is read but not stored, so a full match counts 2: "C 65 ; WX 722 ; N A ;" gives 65
    // and A. The limit of 63 leaves room for the terminator in name, and glyphs without a code,
    // written as -1, are left out.
    if (std::sscanf(line.c_str(), "C %d ; WX %*d ; N %63s", &code, name) == 2 && code >= 0)
      codes[code] = name;
  }
  return codes;
}

TEST(EncodingTables, AgreeWithTheMetricsOfTheInstalledFonts) {
  const std::string dir = UrwDirectory;
  std::map<int, std::string> roman = MetricsCodes(dir + "/NimbusRoman-Regular.afm");
  // A file that cannot be opened yields no lines and so an empty map, which serves as the test for
  // the fonts being installed.
  if (roman.empty()) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  // A Latin font in the standard encoding names exactly the standard codes.
  for (int code = 0; code < 256; ++code) {
    auto it = roman.find(code);
    // This checks both directions: a code the font leaves out must be .notdef in the table, and a
    // code it names must have the same name there.
    EXPECT_EQ(it == roman.end() ? ".notdef" : it->second, StandardEncodingVector[code]) << code;
  }
  // The symbol font names the symbol codes; it adds two glyphs, at 128 and 160, where the
  // built-in table keeps .notdef.
  std::map<int, std::string> symbol = MetricsCodes(dir + "/StandardSymbolsPS.afm");
  // The fonts are known to be present at this point, so an empty map is a failure and no longer a
  // reason to skip.
  ASSERT_FALSE(symbol.empty());
  for (int code = 0; code < 256; ++code) {
    if (code == 128 || code == 160) continue;
    auto it = symbol.find(code);
    EXPECT_EQ(it == symbol.end() ? ".notdef" : it->second, SymbolEncodingVector[code]) << code;
  }
}

}  // namespace
