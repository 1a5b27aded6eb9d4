// Filter setup files: the text format against a golden file, reading back what was written,
// the reader's edge cases, and old binary files built byte by byte.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <limits>
#include <string>
#include <vector>

#include "effects/filter.h"
#include "platform/bytes/bigendian.h"
#include "imgproc/ip_buffer.h"
#include "base/error.h"
#include "shell/library.h"
#include "tests/support/file_size_limit.h"
#include "zevezazave/frameGeometry.h"

namespace {

// A given name maps to one fixed path, so writing it a second time replaces the earlier file;
// tests that need several files at once must use different names.
std::string tmpPath(const std::string& name) { return std::string(ZELKO_TEST_TMP) + "/" + name; }

// Binary mode and the string's own length let zero bytes through unchanged. The temporary stream
// closes at the end of the statement, so the file is complete when this returns.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened gives an empty string rather than an error.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The module under test keeps its state in globals (the filter group, the edit copy, the effect,
// the load flag), so every test starts from the values SetUp puts there.
class FilterFileFixture : public testing::Test {
 protected:
  void SetUp() override {
    // The written text carries a creation date, so both the time zone and the clock are pinned;
    // tzset makes the C library take up the new TZ.
    setenv("TZ", "UTC", 1);
    tzset();
    FilterClock = [] { return 1000000000L; };
    FilterClearAllFilters();
    FilterEffect.FloatValue = 100.0f;
    FilterCurrent = 0;
    // Zero here, so that a test finding 1 knows a load set it.
    FilterLoadFlag = 0;
  }
  void TearDown() override {
    FilterClearAllFilters();
    FilterEffect.FloatValue = 100.0f;
  }
  // Writes the module's group, but the name in the file is the argument, not FilterGroup.name. The
  // file is closed before the path is returned, so its buffered text is on disk when a test reads
  // it.
  std::string save(const char* name) {
    std::string path = tmpPath(std::string(name) + ".filter");
    FILE* f = std::fopen(path.c_str(), "w");
    FilterWriteText(f, name);
    std::fclose(f);
    return path;
  }
};

// A group with one of each kind of filter.
void fillGroup() {
  std::strcpy(FilterGroup.name, "edges");
  FilterStruct& m = FilterGroup.filter[0];
  m.enable = 1;
  m.size = 5;
  // 12.5, like -2.25 and 62.5 below, is exact in binary, so the values can be compared with ==
  // after going through decimal text.
  m.gain = 12.5f;
  m.lumBypass = 1;
  // Size 5 uses indices 3 to 7 of the 11 x 11 matrix, centred on [5][5], so this cell takes part
  // in the filter.
  m.matrix[4][6] = -2.25f;
  m.matrix[0][10] = 7.0f;  // outside the size, written all the same
  FilterStruct& r = FilterGroup.filter[1];
  r.type = FilterTypeProcessor;
  r.processor = FilterRect;
  r.boxWidth = 7;
  r.boxHeight = 12;
  r.enable = 1;
  // This filter and the two after it stay disabled as cleared, so the files hold both values of
  // Enable.
  FilterGroup.filter[2].type = FilterTypeProcessor;
  FilterGroup.filter[2].processor = FilterSobel;
  FilterGroup.filter[2].sobelEdge = 2;
  FilterGroup.filter[2].chrBypass = 1;
  FilterGroup.filter[3].type = FilterTypeProcessor;
  FilterGroup.filter[3].processor = FilterPrewitt;
  FilterGroup.filter[3].prewittEdge = 1;
  FilterGroup.filter[4].type = FilterTypeProcessor;
  FilterGroup.filter[4].processor = FilterInvert;
  FilterEffect.FloatValue = 62.5f;
}

// The matrix counts only for matrix filters, because a processor's block carries none and the
// reader leaves the target's cells alone. For a matrix filter all 121 cells are compared bit by
// bit, those outside the size included.
bool sameFilter(const FilterStruct& a, const FilterStruct& b) {
  bool matrix = a.type != FilterTypeMatrixFilter || std::memcmp(a.matrix, b.matrix, sizeof a.matrix) == 0;
  return a.size == b.size && a.enable == b.enable && a.lumBypass == b.lumBypass && a.chrBypass == b.chrBypass &&
         a.gain == b.gain && a.type == b.type && a.processor == b.processor && a.boxWidth == b.boxWidth &&
         a.boxHeight == b.boxHeight && a.sobelEdge == b.sobelEdge && a.prewittEdge == b.prewittEdge && matrix;
}

TEST_F(FilterFileFixture, TextAtAFixedClockEqualsTheGoldenFile) {
  fillGroup();
  std::string path = save("edges");
  // The comparison is byte for byte, so any change to spacing, number format or field order fails
  // here until the golden file is changed with it.
  EXPECT_EQ(readFile(path), readFile(std::string(ZELKO_SOURCE_DIR) + "/tests/effects/fixtures/edges.filter"));
}

TEST_F(FilterFileFixture, WriteThenReadGivesTheSameGroup) {
  fillGroup();
  // The copy has to be taken before the load: loading into another group clears the module's own,
  // and there would be nothing left to compare with.
  struct FilterGroup written = FilterGroup;
  std::string path = save("edges");
  struct FilterGroup other{};
  // Fields that a processor's block does not mention keep what the target held, so the target
  // starts from the same cleared values as the group that was written.
  for (auto& f : other.filter) f = FilterCleared();
  ASSERT_EQ(LoadFilterInTo(path.c_str(), &other, 0), 1);
  EXPECT_STREQ(other.name, "edges");
  for (int i = 0; i < FilterCount; ++i) EXPECT_TRUE(sameFilter(other.filter[i], written.filter[i])) << i;
  EXPECT_EQ(FilterEffect.FloatValue, 62.5f);
  EXPECT_EQ(FilterLoadFlag, 1);
  // Into the module's own group: the edit copy follows the loaded filter, so writing it back
  // keeps the setup.
  FilterCurrent = 0;
  ASSERT_EQ(LoadFilterInTo(path.c_str(), &FilterGroup, 0), 1);
  EXPECT_TRUE(sameFilter(FilterEdit, written.filter[0]));
  FilterSaveCurrentMatrix();
  EXPECT_TRUE(sameFilter(FilterGroup.filter[0], written.filter[0]));
}

TEST_F(FilterFileFixture, TheFirstChangeAfterALoadRenamesTheSetup) {
  fillGroup();
  std::string path = save("edges");
  // The load leaves a result due (the change flag set) as in display mode 0; the name goes
  // all the same with the first change, and only with it.
  FilterChangeFlag = 1;
  ASSERT_EQ(LoadFilterInTo(path.c_str(), &FilterGroup, 0), 1);
  EXPECT_STREQ(FilterGroup.name, "edges");
  // The load set FilterNamedByFile; this first change renames the group and uses the mark up.
  FilterChange();
  EXPECT_STREQ(FilterGroup.name, "Untitled");
  // A name set by hand shows that the second change leaves the name alone; with "Untitled" still
  // there, a second renaming would go unseen.
  std::strcpy(FilterGroup.name, "kept");
  FilterChange();
  EXPECT_STREQ(FilterGroup.name, "kept");
  // Loading into another group names the module's group after no file.
  FilterNamedByFile = 1;
  struct FilterGroup other{};
  ASSERT_EQ(LoadFilterInTo(path.c_str(), &other, 0), 1);
  EXPECT_EQ(FilterNamedByFile, 0);
  // The name "kept" is gone because a load into another group still clears the module's group.
  EXPECT_STREQ(FilterGroup.name, "Untitled");
}

// A load into the module's group refreshes the edit copy from it: edits made after the load
// go back into the group when another filter is chosen. After a load into another group the
// edit copy belongs to no filter and is not written back.
TEST_F(FilterFileFixture, EditsAfterALoadSurviveChoosingAnotherFilter) {
  FilterGroup.filter[1].gain = 40.0f;
  const std::string path = save("two");
  // Clears the 40 from memory, so that the gain checked after the load can only come from the
  // file.
  FilterClearAllFilters();
  // The menu counts from 1 and the filter indices from 0: menu value 1 is filter[0], 2 is
  // filter[1].
  FilterSetMenu = 1;
  FilterCurrent = OldFilter = 0;
  ASSERT_EQ(LoadFilterInTo(path.c_str(), &FilterGroup, 0), 1);
  ASSERT_EQ(FilterGroup.filter[1].gain, 40.0f);
  // Edits are made in the edit copy, not in the group; they have to reach filter[0] before the
  // copy is refilled with another filter.
  FilterEdit.matrix[5][4] = 3.0f;
  FilterChange();
  FilterEdit.gain = 70.0f;
  FilterSliderChange(3);
  FilterSetMenu = 2;
  // Leaves filter[0] for filter[1]. The copy now shows the loaded gain of 40, and the edited 70
  // must already be in filter[0], or the return to menu value 1 below would not find it.
  FilterSetCurrentMatrix();
  EXPECT_EQ(FilterEdit.gain, 40.0f);
  FilterSetMenu = 1;
  FilterSetCurrentMatrix();
  EXPECT_EQ(FilterEdit.matrix[5][4], 3.0f);
  EXPECT_EQ(FilterEdit.gain, 70.0f);
  EXPECT_EQ(FilterGroup.filter[0].gain, 70.0f);
  EXPECT_EQ(FilterGroup.filter[1].gain, 40.0f);
  // Into another group: the module's group is cleared and stays so.
  struct FilterGroup other{};
  ASSERT_EQ(LoadFilterInTo(path.c_str(), &other, 0), 1);
  EXPECT_EQ(FilterLoadFlag, 1);
  // This copy belongs to no filter now. If choosing the second filter wrote it back, filter[0]
  // would hold 55 instead of the cleared 100.
  FilterEdit.gain = 55.0f;
  FilterSetMenu = 2;
  FilterSetCurrentMatrix();
  EXPECT_EQ(FilterGroup.filter[0].gain, 100.0f);
  FilterSetMenu = 1;
  FilterSetCurrentMatrix();
}

// The name is the rest of the Filter line: blanks and the header's own keywords stay in it,
// and the Effect after it is read.
TEST_F(FilterFileFixture, ANameWithBlanksOrHeaderKeywordsComesBackWhole) {
  for (const char* name : {"edges", "High End", "x Effect y"}) {
    SCOPED_TRACE(name);
    fillGroup();
    FilterEffect.FloatValue = 40.0f;
    const std::string path = save(name);
    // The file holds 40; the different value in memory proves that the 40 checked below was read
    // and not left over.
    FilterEffect.FloatValue = 100.0f;
    ASSERT_EQ(LoadFilterInTo(path.c_str(), &FilterGroup, 1), 1);
    EXPECT_EQ(FilterEffect.FloatValue, 40.0f);
    // fillGroup named the group "edges", so for the other two names this can only match through
    // the file.
    EXPECT_STREQ(FilterGroup.name, name);
    EXPECT_EQ(FilterGroup.filter[1].boxWidth, 7) << "the blocks after the header";
  }
}

// The three places take the name, the version and the effect, all as text. The name runs to the
// end of its line, and the End line closes the header before the filter blocks.
const char* const Head = "Filter %s\nVersion %s\nCreationDate x\nEffect %s\n\nEnd\n\n";

// The effect is a string so that a case can pass a word, "nan" or a value out of range. Text
// beyond 511 characters would be cut by snprintf.
std::string header(const char* name, const char* version = "3.6", const char* effect = "40") {
  char text[512];
  std::snprintf(text, sizeof text, Head, name, version, effect);
  return text;
}

// Type "0" is a matrix filter and "1" a processor. The data must end in white space of its own,
// since EndFilter follows it directly; empty data puts EndFilter right after the Data line.
std::string block(const std::string& type, const std::string& data) {
  return "\tFilterType " + type + "\n\tEnable 1\n\tChrBypass 0\n\tLumBypass 1\n\tData\n" + data + "\tEndFilter\n\n";
}

// The Sobel and Invert blocks that follow a block cut short load as written into the filters
// after it, and the filter after them keeps its cleared processor.
void theBlocksAfter(const struct FilterGroup& g) {
  EXPECT_EQ(g.filter[1].type, FilterTypeProcessor);
  EXPECT_EQ(g.filter[1].processor, FilterSobel);
  EXPECT_EQ(g.filter[1].sobelEdge, 2);
  EXPECT_EQ(g.filter[2].processor, FilterInvert);
  // 99 is the mark ReaderCases plants in each target filter, so finding it means that no block was
  // read into this one.
  EXPECT_EQ(g.filter[3].processor, 99);
}

TEST_F(FilterFileFixture, ReaderCases) {
  struct Case {
    const char* name;
    std::string text;
    void (*check)(const struct FilterGroup& g);
  };
  std::string cells;
  // The 121 cells are stored with the second index running fastest: cell 60 is 5 * 11 + 5, the
  // centre [5][5].
  for (int i = 0; i < 121; ++i) cells += i == 60 ? "2.5 " : "0 ";
  std::vector<Case> cases = {
      {"a newer version loads", header("new", "9.9") + block("0", "Size 7\nGain 50\n" + cells),
       [](const struct FilterGroup& g) {
         EXPECT_EQ(g.filter[0].size, 7);
         EXPECT_EQ(g.filter[0].gain, 50.0f);
         EXPECT_EQ(g.filter[0].matrix[5][5], 2.5f);
         EXPECT_EQ(FilterEffect.FloatValue, 40.0f);
       }},
      {"a name is the rest of its line", header("two words"),
       [](const struct FilterGroup& g) { EXPECT_STREQ(g.name, "two words"); }},
      {"white space around the name is dropped", header(" \tedges \r"),
       [](const struct FilterGroup& g) {
         // Blanks and tabs go at both ends, and so does the carriage return that a file with CR LF
         // line ends leaves before the newline.
         EXPECT_STREQ(g.name, "edges");
         EXPECT_EQ(FilterEffect.FloatValue, 40.0f);
       }},
      {"an empty name takes no word of the next line", header(""),
       [](const struct FilterGroup& g) {
         // Skipping white space across the newline would take "Version" as the name and put the
         // reader out of step with the header.
         EXPECT_STREQ(g.name, "");
         EXPECT_EQ(FilterEffect.FloatValue, 40.0f);
       }},
      {"fewer than five blocks leave the rest", header("few") + block("1", "Invert\n"),
       [](const struct FilterGroup& g) {
         EXPECT_EQ(g.filter[0].processor, FilterInvert);
         EXPECT_EQ(g.filter[1].processor, 99);
         EXPECT_EQ(g.filter[4].processor, 99);
       }},
      {"Effect before a word ends the header", header("word", "3.6", "much") + block("1", "Sobel 2\n"),
       [](const struct FilterGroup& g) {
         // The effect keeps the 100 set before the load, and the block after the header is still
         // found.
         EXPECT_EQ(FilterEffect.FloatValue, 100.0f);
         EXPECT_EQ(g.filter[0].sobelEdge, 2);
       }},
      {"an Effect that is no finite number ends the header", header("nan", "3.6", "nan") + block("1", "Sobel 2\n"),
       [](const struct FilterGroup& g) {
         // Number parsers such as strtod accept "nan", so a successful parse is not enough: the
         // value must be finite as well.
         EXPECT_EQ(FilterEffect.FloatValue, 100.0f);
         EXPECT_EQ(g.filter[0].sobelEdge, 2);
       }},
      {"an Effect far above its field is held at its top", header("high", "3.6", "3e38"),
       [](const struct FilterGroup&) { EXPECT_EQ(FilterEffect.FloatValue, 200.0f); }},
      {"an Effect below its field is held at its bottom", header("low", "3.6", "-500"),
       [](const struct FilterGroup&) { EXPECT_EQ(FilterEffect.FloatValue, -100.0f); }},
      {"None and an unknown processor", header("procs") + block("1", "None\n") + block("1", "Blur 3 4\n"),
       [](const struct FilterGroup& g) {
         EXPECT_EQ(g.filter[0].processor, 0);
         // An unknown name stores -1, while None stores 0. The numbers after the unknown name are
         // not taken as a box size, so the mark 99 stays.
         EXPECT_EQ(g.filter[1].processor, -1);
         EXPECT_EQ(g.filter[1].boxWidth, 99);
       }},
      {"a processor filter without a processor ends at its own EndFilter",
       header("none") + block("1", "") + block("1", "Sobel 2\n"),
       [](const struct FilterGroup& g) {
         // The planted 99 is replaced even though the block names no processor. The Sobel block
         // then landing in filter[1] shows that EndFilter was not read as a processor's name.
         EXPECT_EQ(g.filter[0].processor, FilterProcNone);
         EXPECT_EQ(g.filter[1].type, FilterTypeProcessor);
         EXPECT_EQ(g.filter[1].processor, FilterSobel);
         EXPECT_EQ(g.filter[1].sobelEdge, 2);
         EXPECT_EQ(g.filter[2].processor, 99);
       }},
      {"a matrix filter of nine cells ends at its own EndFilter",
       header("nine") + block("0", "Size 3\nGain 100\n0 0 0 0 2 0 0 0 0\n") + block("1", "Sobel 2\n") +
           block("1", "Invert\n"),
       [](const struct FilterGroup& g) {
         EXPECT_EQ(g.filter[0].type, FilterTypeMatrixFilter);
         // Cells fill the matrix from [0][0] whatever the size says, so the fifth of the nine
         // values lands in [0][4], not in the centre. Cell [1][1] would be the thirteenth value,
         // so it keeps its mark.
         EXPECT_EQ(g.filter[0].matrix[0][4], 2.0f);
         EXPECT_EQ(g.filter[0].matrix[0][9], 0.0f);
         EXPECT_EQ(g.filter[0].matrix[1][1], 9.0f);
         theBlocksAfter(g);
       }},
      {"a matrix filter without cells ends at its own EndFilter",
       header("bare") + block("0", "Size 5\nGain 50\n") + block("1", "Sobel 2\n") + block("1", "Invert\n"),
       [](const struct FilterGroup& g) {
         EXPECT_EQ(g.filter[0].size, 5);
         EXPECT_EQ(g.filter[0].gain, 50.0f);
         EXPECT_EQ(g.filter[0].matrix[1][1], 9.0f);
         theBlocksAfter(g);
       }},
      {"a matrix filter with no data at all ends at its own EndFilter",
       header("empty") + block("0", "") + block("1", "Sobel 2\n") + block("1", "Invert\n"),
       [](const struct FilterGroup& g) {
         EXPECT_EQ(g.filter[0].type, FilterTypeMatrixFilter);
         EXPECT_EQ(g.filter[0].matrix[1][1], 9.0f);
         theBlocksAfter(g);
       }},
      {"a processor keeps its matrix", header("keep") + block("1", "Median\n"),
       [](const struct FilterGroup& g) {
         EXPECT_EQ(g.filter[0].processor, FilterMedian);
         EXPECT_EQ(g.filter[0].matrix[1][1], 9.0f);
       }},
      {"sizes 13 and -1 are not stored", header("sizes") + block("0", "Size 13\nGain 100\n" + cells) +
                                                    block("0", "Size -1\nGain 100\n" + cells),
       [](const struct FilterGroup& g) {
         // Only the size is refused and stays at the cleared 3; the gain and cells after it are
         // still read, or the centre checked below would not be 2.5.
         EXPECT_EQ(g.filter[0].size, 3);
         EXPECT_EQ(g.filter[1].size, 3);
         EXPECT_EQ(g.filter[1].matrix[5][5], 2.5f);
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = tmpPath("case.filter");
    writeFile(path, c.text);
    struct FilterGroup target{};
    for (auto& f : target.filter) {
      // Starts from cleared values and plants marks (99, 99 and 9) that no case writes, so each
      // check can tell a field that was stored from one left alone.
      f = FilterCleared();
      f.processor = 99;
      f.boxWidth = 99;
      f.matrix[1][1] = 9.0f;
    }
    FilterEffect.FloatValue = 100.0f;
    // Gives the module's group a name and an enabled filter, so that its clearing by the load can
    // be seen below.
    std::strcpy(FilterGroup.name, "mine");
    FilterGroup.filter[2].enable = 1;
    ASSERT_EQ(LoadFilterInTo(path.c_str(), &target, 0), 1);
    c.check(target);
    // Another group was the target: the module's own is cleared all the same.
    EXPECT_STREQ(FilterGroup.name, "Untitled");
    EXPECT_EQ(FilterGroup.filter[2].enable, 0);
  }
}

// Old binary files, byte by byte.
struct Binary {
  // Layout: a 104-byte header, a 200-byte name, then records of 596 bytes each, with numbers in
  // big-endian order whatever the machine.
  std::vector<uint8_t> bytes;
  explicit Binary(float version = 3.0f, const std::string& name = "old") : bytes(104 + 200, 0) {
    // The reader checks these first bytes: BadFilesGiveTheirErrorsOrZeroWhenQuiet changes byte 0
    // and gets error 420.
    be::put16(bytes.data(), 0xF9FF);
    be::putf32(bytes.data() + 4, version);
    // A shorter name is followed by zeros; one of 200 bytes fills the field and leaves no
    // terminator.
    std::memcpy(bytes.data() + 104, name.data(), std::min<size_t>(name.size(), 200));
  }
  // One 596-byte record; cell [5][5] holds `centre`.
  Binary& record(int32_t size, int32_t invert, float centre, int32_t enable = 1) {
    std::vector<uint8_t> r(596, 0);
    be::put32(r.data(), uint32_t(size));
    be::put32(r.data() + 4, uint32_t(enable));
    be::put32(r.data() + 16, uint32_t(invert));
    be::putf32(r.data() + 20, 100.0f);
    be::put32(r.data() + 28, 255);
    // The matrix starts at byte 112 and its 121 floats end exactly at 596. The centre is cell 60,
    // at byte 112 + 240 = 352.
    be::putf32(r.data() + 112 + 4 * 60, centre);
    bytes.insert(bytes.end(), r.begin(), r.end());
    return *this;
  }
  // Every call writes the same path, so a second file replaces the first; tests that need several
  // at once write the bytes under names of their own.
  std::string write() const {
    std::string path = tmpPath("old.filter");
    writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }
};

TEST_F(FilterFileFixture, BinaryInvertFlagsExpandIntoProcessors) {
  Binary b;
  // Each set invert flag adds an Invert processor after its matrix filter, so three records want
  // six places: 5, Invert, 7, Invert, 9 fill the five there are, and the last Invert is dropped.
  b.record(5, 1, 1.0f).record(7, 1, 2.0f).record(9, 1, 3.0f);
  struct FilterGroup g{};
  // A value other than 100, to show that loading a binary file sets the effect back to 100.
  FilterEffect.FloatValue = 20.0f;
  ASSERT_EQ(LoadFilterInTo(b.write().c_str(), &g, 0), 1);
  EXPECT_STREQ(g.name, "old");
  EXPECT_EQ(FilterEffect.FloatValue, 100.0f);
  // The zeros among the sizes stand at the processor places and are not compared.
  int32_t types[5] = {0, 1, 0, 1, 0}, sizes[5] = {5, 0, 7, 0, 9};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(g.filter[i].type, types[i]) << i;
    EXPECT_EQ(g.filter[i].enable, 1) << i;
    if (types[i] == 0) EXPECT_EQ(g.filter[i].size, sizes[i]) << i;
    else EXPECT_EQ(g.filter[i].processor, FilterInvert) << i;
  }
  EXPECT_EQ(g.filter[4].matrix[5][5], 3.0f);
}

TEST_F(FilterFileFixture, BinaryEdgeCases) {
  // Five records, the fifth with the invert flag: nothing is added after it.
  Binary five;
  for (int i = 0; i < 5; ++i) five.record(3, i == 4, float(i));
  struct FilterGroup g{};
  ASSERT_EQ(LoadFilterInTo(five.write().c_str(), &g, 0), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g.filter[i].type, 0) << i;
  // Centres run from 0 to 4, so a 4 here shows that the fifth record was stored in its own place.
  EXPECT_EQ(g.filter[4].matrix[5][5], 4.0f);

  // Sizes 13 and -1 are not stored; a name of 200 bytes ends at its last byte; a short record
  // ends the reading and keeps the whole ones before it.
  Binary odd(3.5f, std::string(200, 'n'));
  odd.record(13, 0, 1.0f).record(-1, 0, 1.0f).record(11, 0, 6.0f);
  // One byte less leaves the third record at 595 of its 596 bytes.
  odd.bytes.resize(odd.bytes.size() - 1);
  struct FilterGroup h{};
  for (auto& f : h.filter) f = FilterCleared();
  ASSERT_EQ(LoadFilterInTo(odd.write().c_str(), &h, 0), 1);
  // The terminator takes the last of the 200 bytes, leaving 199 characters.
  EXPECT_EQ(std::strlen(h.name), 199u);
  EXPECT_EQ(h.filter[0].size, 3);
  EXPECT_EQ(h.filter[1].size, 3);
  // The refused size does not drop the whole record: its enable flag is still stored.
  EXPECT_EQ(h.filter[1].enable, 1);
  EXPECT_EQ(h.filter[2].matrix[5][5], 1.0f);  // the cut record left the filter as it was
}

// A setup whose text did not all reach the file (a full disk) is the system's error, never a
// saved setup.
TEST_F(FilterFileFixture, ASetupCutShortByTheDiskIsAnError) {
  fillGroup();
  const std::string path = tmpPath("cut.filter");
  int32_t error = 0;
  {
    // A limit of 32 bytes on file size stands in for the full disk; writing past it gives EFBIG.
    // The inner block ends the limit before the checks run.
    const FileSizeLimit limit(32);
    try {
      FilterSaveFile(path.c_str());
    } catch (const ErrorUnwind& e) {
      error = e.number;
    }
  }
  EXPECT_EQ(error, EFBIG);
  // The setup's own error, not its proxy picture's beside it.
  const std::string text = ERROR_Buffer;
  // Compares the end of the message with the setup's path. Taking the smaller length keeps substr
  // within range when the message is shorter than the path.
  EXPECT_EQ(text.substr(text.size() - std::min(text.size(), path.size())), path) << text;
}

TEST_F(FilterFileFixture, BadFilesGiveTheirErrorsOrZeroWhenQuiet) {
  // Versions 3.0 and 3.5 load in the tests above; 3.6 is too new for a binary file. Every ordered
  // comparison with NaN is false, so a bare "greater than the newest" test would let it through.
  Binary newer(3.6f), noVersion(std::numeric_limits<float>::quiet_NaN());
  Binary wrong;
  wrong.bytes[0] = 0x12;
  Binary shortHeader;
  shortHeader.bytes.resize(50);
  struct Case {
    const char* name;
    std::string path;
    int error;  // 0: a system error
  } cases[] = {
      {"newer", newer.write(), 421},
      {"not a filter file", "", 420},
      {"short header", "", 420},
      {"missing", tmpPath("missing.filter"), 0},
      {"a version that is no number", "", 421},
  };
  // The paths are filled in after the table is built, because write() has a single file name and
  // the cases need their files side by side.
  cases[1].path = tmpPath("wrong.filter");
  writeFile(cases[1].path, std::string(wrong.bytes.begin(), wrong.bytes.end()));
  cases[2].path = tmpPath("short.filter");
  writeFile(cases[2].path, std::string(shortHeader.bytes.begin(), shortHeader.bytes.end()));
  cases[0].path = tmpPath("newer.filter");
  writeFile(cases[0].path, std::string(newer.bytes.begin(), newer.bytes.end()));
  cases[4].path = tmpPath("noversion.filter");
  writeFile(cases[4].path, std::string(noVersion.bytes.begin(), noVersion.bytes.end()));
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    struct FilterGroup g{};
    std::strcpy(FilterGroup.name, "mine");
    // A last argument of 1 makes the load quiet: it returns 0 where 0 raises ErrorUnwind. The
    // module's group is cleared even though the load fails.
    EXPECT_EQ(LoadFilterInTo(c.path.c_str(), &g, 1), 0);
    EXPECT_STREQ(FilterGroup.name, "Untitled");
    try {
      LoadFilterInTo(c.path.c_str(), &g, 0);
      ADD_FAILURE() << "no error";
    } catch (const ErrorUnwind& e) {
      // For a system error only the raising is checked, not its number.
      if (c.error) {
        EXPECT_EQ(e.number, c.error);
      }
    }
    // Neither failed load put anything into the target's name.
    EXPECT_EQ(g.name[0], 0);
  }
}

}  // namespace

namespace {

// The proxy of a 40 x 20 frame: input left of the divider, the filtered region right of it.
TEST_F(FilterFileFixture, ProxyShowsInputLeftAndResultRight) {
  // The member initialisers copy the globals when the object is made, so it must come before the
  // assignments below; the end of the test puts the values back.
  struct Saved {
    int16_t w = FrameWidth, h = FrameHeight, bx = FrameBufferX, by = FrameBufferY, pw = LibraryProxyWidth,
            ph = LibraryProxyHeight;
    int32_t size = ProxyBufferSize;
    void* proxy = ProxyBuffer;
  } saved;
  FrameWidth = 40;
  FrameHeight = 20;
  FrameBufferX = 100;
  FrameBufferY = 50;
  LibraryProxyWidth = 16;
  LibraryProxyHeight = 8;
  std::vector<uint8_t> in(40 * 20 * 3), result(in.size()), proxy(16 * 8 * 3);
  // The two pictures differ at every byte, since a value and 255 minus it are never equal, so
  // showing the wrong one at the right place is noticed.
  for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i), result[i] = uint8_t(255 - i);
  FilterIn = in.data();
  FilterResult = result.data();
  ProxyBuffer = proxy.data();
  ProxyBufferSize = int32_t(proxy.size());
  FilterChangeFlag = 0;
  FilterProxyX = 0;  // raised to the frame's corner
  // Five rows above the frame's corner at 50, so proxy row r shows frame row 5 + r.
  FilterProxyY = 55;
  FilterGenerateProxy();
  EXPECT_EQ(FilterProxyX, 100);
  auto pixel = [&](const std::vector<uint8_t>& b, int x, int y) { return b[(size_t(y) * 40 + size_t(x)) * 3]; };
  // The outermost rows and columns of the 16 x 8 proxy are left out of the comparison.
  for (int r = 1; r < 7; ++r)
    for (int c = 1; c < 15; ++c) {
      if (c == 7) continue;  // the divider
      // Both sides show the same region: with r = 2, column 3 is input pixel (3, 7) and column 10
      // is result pixel (10 - 7, 7), the same place after filtering.
      uint8_t want = c < 7 ? pixel(in, c, 5 + r) : pixel(result, c - 7, 5 + r);
      EXPECT_EQ(proxy[(size_t(r) * 16 + size_t(c)) * 3], want) << c << "," << r;
    }
  FrameWidth = saved.w;
  FrameHeight = saved.h;
  FrameBufferX = saved.bx;
  FrameBufferY = saved.by;
  LibraryProxyWidth = saved.pw;
  LibraryProxyHeight = saved.ph;
  ProxyBufferSize = saved.size;
  ProxyBuffer = saved.proxy;
  // Both pointed into vectors local to this test, which are gone once it returns.
  FilterIn = FilterResult = nullptr;
}

}  // namespace
