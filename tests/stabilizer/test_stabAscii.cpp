// Track and shift text files: the line format, the frames written, reading back, and the
// frame walk past the float counter's limit.
#include "stabilizer/stabAscii.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/library_path.h"
#include "stab_fixture.h"
#include "stabilizer/stabInternal.h"
#include "stabilizer/stabMenus.h"
#include "tests/support/error_text.h"

namespace {

using stab_test::StabContext;

// Everything a writer put into a scratch file, or a scratch file holding `text` to read.
template <typename Write>
std::string written(Write write) {
  FILE* f = std::tmpfile();
  write(f);
  // The stream has to be repositioned between writing and reading, and the writer leaves it at the
  // end of its text.
  std::rewind(f);
  std::string out;
  // The character is kept as an int so that a byte of 255 is not mistaken for EOF.
  for (int c; (c = std::fgetc(f)) != EOF;) out += char(c);
  std::fclose(f);
  return out;
}
// The caller closes the returned stream, which also deletes the temporary file. It is rewound so
// that the importer starts at the first line.
FILE* reading(const std::string& text) {
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  return f;
}
// Only text ended by a newline counts as a line; a tail without one is dropped, so a writer that
// left out the last newline would come out one line short.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  for (size_t at = 0, end; (end = s.find('\n', at)) != std::string::npos; at = end + 1) out.push_back(s.substr(at, end - at));
  return out;
}

class StabAscii : public StabContext {
 protected:
  void SetUp() override { open(720, 576); }
  StabTrackerStruct& tracker(int t) { return ctx->trackers[t]; }
  // Keys both axes at the same frame, as the exporters and importers treat a shift as a pair. The
  // value is set on the channel first because ChKey is not given one.
  void keyShift(int t, float frame, float x, float y) {
    ChSetValue(tracker(t).shiftX, x);
    ChKey(tracker(t).shiftX, frame, 1);
    ChSetValue(tracker(t).shiftY, y);
    ChKey(tracker(t).shiftY, frame, 1);
  }
  std::string exportShift(int t = 0) {
    return written([&](FILE* f) { stabExportShiftASCII(ctx, t, f); });
  }
};

TEST_F(StabAscii, ShiftExportWritesEveryFrameBetweenKeysInTheFixedColumns) {
  keyShift(0, 3, -1.25f, 0.5f);
  keyShift(0, 7, 2.75f, -3.5f);
  // Keys at 3 and 7 give the five frames 3, 4, 5, 6 and 7, both ends included.
  const std::vector<std::string> got = lines(exportShift());
  ASSERT_EQ(got.size(), 5u);
  const std::regex form(R"( *(\d+) : +([+-]\d+\.\d\d), +([+-]\d+\.\d\d))");
  for (size_t i = 0; i < got.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(got[i], m, form)) << got[i];
    // The width is 5 for the frame, 3 for " : ", 7 for x, 2 for ", " and 7 for y, 24 in all. The
    // pattern above accepts any run of blanks, so the columns need this check of their own.
    EXPECT_EQ(got[i].size(), 5u + 3u + 7u + 2u + 7u) << got[i];
    EXPECT_EQ(std::stoi(m[1]), int(3 + i));
    // The file holds the applied shift negated; frames between keys carry the interpolation.
    EXPECT_NEAR(std::stof(m[2]), -stGetAppliedShiftX(ctx, 0, int(3 + i)), 0.005f);
    EXPECT_NEAR(std::stof(m[3]), -stGetAppliedShiftY(ctx, 0, int(3 + i)), 0.005f);
  }
  // The shift keyed at frame 3 is (-1.25, 0.5), and both signs are turned in the file.
  EXPECT_EQ(got[0], "    3 :   +1.25,   -0.50");
  EXPECT_EQ(got[4], "    7 :   -2.75,   +3.50");
}

TEST_F(StabAscii, ExportsWithoutLinesForNoKeysKeysAtOrBeforeZeroAndBadTrackers) {
  EXPECT_EQ(exportShift(), "");
  keyShift(0, 0, 1, 1);
  keyShift(0, -4, 1, 1);
  EXPECT_EQ(exportShift(), "") << "keys at frame 0 or before are not written";
  keyShift(0, 2, 1, 1);
  // Frame 1 lies between the keys at 0 and 2 but gets no line in addition to the one for the key
  // at 2.
  EXPECT_EQ(lines(exportShift()).size(), 1u);
  for (int t : {-1, 4, 99}) {
    EXPECT_EQ(exportShift(t), "") << t;
    FILE* f = reading("5 : 1, 2\n");
    stabImportShiftASCII(ctx, t, f);  // an index outside the context is ignored
    std::fclose(f);
  }
}

TEST_F(StabAscii, FixedAxisWritesZeroAndTrackFileHoldsTheFoundPosition) {
  keyShift(1, 2, 4, -6);
  tracker(1).fixedY = 1;
  // The keyed y shift of -6 would be written as +6.00; the fixed axis makes it zero. The sign
  // matters too: a negated zero printed with %+7.2f would read -0.00.
  EXPECT_EQ(lines(exportShift(1)), std::vector<std::string>{"    2 :   -4.00,   +0.00"});
  const std::string track = written([&](FILE* f) { stabExportTrackASCII(ctx, 1, f); });
  // Track lines share the layout of shift lines but carry the found position as it is, without
  // turning its sign.
  char expect[64];
  std::snprintf(expect, sizeof expect, "%5d : %+7.2f, %+7.2f\n", 2, double(stGetFoundX(ctx, 1, 2)),
                double(stGetFoundY(ctx, 1, 2)));
  EXPECT_EQ(track, expect);
}

TEST_F(StabAscii, ImportReplacesTheKeysUpToTheFirstBadLine) {
  keyShift(0, 40, 9, 9);
  struct Case {
    const char* text;
    std::vector<std::pair<int, std::pair<float, float>>> keys;  // frame, shift x, shift y
  };
  // The cases run in order on one tracker and each starts from the keys the one before left. The
  // garbage case expects the key at frame 1 because the case above it keyed that; moving it would
  // change what it has to expect. Values are negated on the way in, so "12 : 3.5, -2" keys -3.5
  // and 2.
  const Case cases[] = {
      {"12 : 3.5, -2\n", {{12, {-3.5f, 2.0f}}}},
      {"", {}},
      {"    3 :   +1.25,   -0.50\n    4 :   +0.25,   +7.00\n", {{3, {-1.25f, 0.5f}}, {4, {-0.25f, -7.0f}}}},
      {"1 : 1, 1\n2 : 2\n3 : 3, 3\n", {{1, {-1.0f, -1.0f}}}},
      {"garbage\n1 : 1, 1\n", {{1, {-1.0f, -1.0f}}}},  // no track file: the keys stay
      {"5 : 1, 2", {{5, {-1.0f, -2.0f}}}},
      {"1 : 1, 1\n2 : nan, 2\n3 : 3, 3\n", {{1, {-1.0f, -1.0f}}}},
      {"1 : 1, 1\n2 : 2, -inf\n", {{1, {-1.0f, -1.0f}}}},
      {"1 : 1, 1\n99999999999 : 2, 2\n", {{1, {-1.0f, -1.0f}}}},
  };
  for (const Case& c : cases) {
    FILE* f = reading(c.text);
    stabImportShiftASCII(ctx, 0, f);
    std::fclose(f);
    ASSERT_EQ(ChGetSize(tracker(0).shiftX), int32_t(c.keys.size())) << c.text;
    ASSERT_EQ(ChGetSize(tracker(0).shiftY), int32_t(c.keys.size())) << c.text;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      ChKeyStruct* kx = ChGetKeyFromIndex(tracker(0).shiftX, int32_t(i));
      ChKeyStruct* ky = ChGetKeyFromIndex(tracker(0).shiftY, int32_t(i));
      // The frame must match exactly, while the values may differ by the rounding of the parsed
      // text.
      EXPECT_EQ(ChKeyGetFrame(kx), float(c.keys[i].first)) << c.text;
      EXPECT_FLOAT_EQ(ChKeyGetValue(kx), c.keys[i].second.first) << c.text;
      EXPECT_FLOAT_EQ(ChKeyGetValue(ky), c.keys[i].second.second) << c.text;
    }
  }
}

// A frame no key holds (past 2^24 a float key is no longer each whole frame, and 2^31 - 1
// becomes 2^31, no int) ends an import from the file library with an error naming it; the
// lines before it are keyed.
TEST_F(StabAscii, ImportRefusesAFrameNoKeyHolds) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  // The library functions take only a file name; context and tracker come from these globals. Page
  // 1 stands for tracker 0, the one whose keys are read below.
  StabilizerCurrent = ctx;
  const int32_t page = StabilizerPage;
  StabilizerPage = 1;
  std::snprintf(StabilizerAsciiDirectory, sizeof StabilizerAsciiDirectory, "%s", ZELKO_TEST_TMP);
  char full[LibraryPathSize];
  LibraryMakePath(StabilizerAsciiDirectory, StabilizerAsciiExtension, "far", full, sizeof full);
  // Floats from 2^24 to 2^25 are 2 apart, so 16777218 can be keyed but 16777217 falls between two
  // of them. The last two cases are refused because 2147483647 would round up to 2147483648 and
  // 99999999999 is past the int range.
  const struct {
    const char* frame;
    std::vector<float> keys;  // empty: refused
  } cases[] = {
      {"12", {1, 3, 12}},
      {"16777216", {1, 3, 16777216.0f}},
      {"16777218", {1, 3, 16777218.0f}},
      {"16777217", {}},
      {"2147483647", {}},
      {"99999999999", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    {
      // The unnamed stream is destroyed at the end of the statement, so the text is flushed and
      // the file closed before the import opens it.
      std::ofstream(full) << "1 : 1, 1\n3 : 3, 3\n" << c.frame << " : 2, 2\n5 : 5, 5\n";
    }
    char name[LibraryPathSize] = "far";
    int32_t error = 0;
    // A refused import leaves by an exception that carries the error number; 0 stands for an
    // import that returned normally.
    try {
      stLibraryImportShift(name);
    } catch (const ErrorUnwind& e) {
      error = e.number;
    }
    std::vector<float> keys;
    for (int32_t i = 0; i < ChGetSize(tracker(0).shiftX); ++i)
      keys.push_back(ChKeyGetFrame(ChGetKeyFromIndex(tracker(0).shiftX, i)));
    if (c.keys.empty()) {
      EXPECT_EQ(error, 621);
      EXPECT_EQ(std::string(ERROR_Buffer), error_text::Held(std::string("STABILIZER : No key can hold frame ") +
                                                            c.frame + " of " + full + ", the lines before it are kept"));
      // Frames 1 and 3 come before the refused line and stay keyed; frame 5 comes after it and is
      // not read.
      EXPECT_EQ(keys, (std::vector<float>{1, 3}));
    } else {
      EXPECT_EQ(error, 0);
      std::vector<float> want = c.keys;
      // Frame 5 stands last in the file, but the keys are listed in frame order: the case of 12
      // expects 1, 3, 5, 12.
      want.insert(want.begin() + 2, 5.0f);
      std::sort(want.begin(), want.end());
      EXPECT_EQ(keys, want);
    }
    // Both axes must hold the same number of keys, also when the read ended early.
    EXPECT_EQ(ChGetSize(tracker(0).shiftY), int32_t(keys.size()));
  }
  std::remove(full);
  // These globals outlive the test, so the pointer to the fixture's context must not stay in them.
  StabilizerCurrent = nullptr;
  StabilizerPage = page;
  StabilizerAsciiDirectory[0] = 0;
}

// A file the browser hands over that keys nothing but is not empty (another kind of file, a
// line short of a value, a first frame no key holds, a directory) is refused and leaves the
// tracker's keys as they were; an empty file clears them, and a bad line after a good one
// ends the read with the lines before it keyed.
TEST_F(StabAscii, LibraryImportOfNoTrackFileKeepsTheKeys) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  StabilizerCurrent = ctx;
  const int32_t page = StabilizerPage;
  StabilizerPage = 1;
  char directory[LibraryPathSize];
  std::snprintf(directory, sizeof directory, "%s", StabilizerAsciiDirectory);
  std::snprintf(StabilizerAsciiDirectory, sizeof StabilizerAsciiDirectory, "%s", ZELKO_TEST_TMP);
  char full[LibraryPathSize];
  LibraryMakePath(StabilizerAsciiDirectory, StabilizerAsciiExtension, "notrack", full, sizeof full);
  // The frames keyed before each import; none of the files below names them, so finding them
  // afterwards shows that the import left the tracker alone.
  const std::vector<float> before{40, 42};
  const std::string notTrack = std::string("STABILIZER : Not a track or shift file, the keys are kept : ") + full;
  const struct {
    const char* text;  // nullptr: a directory of the file's name
    std::vector<float> keys;
    // 622 is the refusal of a file whose first line is no track line, 621 that of a frame no key
    // can hold, and a directory reports the system's own EISDIR.
    int32_t error;
    std::string report;
  } cases[] = {
      {"2 : 1, 1\n4 : 2, -2\n", {2, 4}, 0, ""},
      {"", {}, 0, ""},
      {"\n  \n", {}, 0, ""},
      {"1 : 1, 1\ngarbage\n3 : 3, 3\n", {1}, 0, ""},
      {"garbage\n1 : 1, 1\n", before, 622, notTrack},
      {"NumPatches 3\nNumEdges 9\n", before, 622, notTrack},
      {"1 : 1\n2 : 2, 2\n", before, 622, notTrack},
      {"1 : nan, 1\n", before, 622, notTrack},
      {"99999999999 : 1, 1\n", before, 621,
       std::string("STABILIZER : No key can hold frame 99999999999 of ") + full + ", the lines before it are kept"},
      {nullptr, before, EISDIR, std::string("UNIX : Is a directory. ") + full},
  };
  // Both importers must treat the files alike, so the whole table runs once for each.
  for (void (*import)(char*) : {stLibraryImportShift, stLibraryImportTrack}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(import == stLibraryImportShift ? "shift " : "track ") + (c.text ? c.text : "directory"));
      // Unlike the table for the stream import, each case here starts from the same two keys,
      // whatever the previous one left. Their values follow from the frame: 40 carries 4 and -4.
      stabResetShift(ctx, 0);
      for (float f : before) keyShift(0, f, f / 10, -f / 10);
      if (c.text) {
        std::ofstream(full) << c.text;
      } else {
        ASSERT_EQ(mkdir(full, 0755), 0);
      }
      char name[LibraryPathSize] = "notrack";
      int32_t error = 0;
      // Emptied for each case, since a successful import is expected to leave no text and would
      // otherwise show the message of an earlier failure.
      ERROR_Buffer[0] = 0;
      try {
        import(name);
      } catch (const ErrorUnwind& e) {
        error = e.number;
      }
      // The next case needs the name free, as it may want a file where this one had a directory.
      c.text ? std::remove(full) : rmdir(full);
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(std::string(ERROR_Buffer), error ? error_text::Held(c.report) : "");
      std::vector<float> keys;
      for (int32_t i = 0; i < ChGetSize(tracker(0).shiftX); ++i)
        keys.push_back(ChKeyGetFrame(ChGetKeyFromIndex(tracker(0).shiftX, i)));
      // Only the frames are compared for a file that was read, because the same numbers mean
      // shifts to one importer and positions to the other.
      EXPECT_EQ(keys, c.keys);
      ASSERT_EQ(ChGetSize(tracker(0).shiftY), int32_t(keys.size()));
      // Where the old keys are expected, their values are checked as well, so keys written again
      // at the same frames with other values would be noticed.
      if (keys == before)
        for (size_t i = 0; i < keys.size(); ++i) {
          EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(tracker(0).shiftX, int32_t(i))), before[i] / 10);
          EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(tracker(0).shiftY, int32_t(i))), -before[i] / 10);
        }
    }
  }
  StabilizerCurrent = nullptr;
  StabilizerPage = page;
  std::snprintf(StabilizerAsciiDirectory, sizeof StabilizerAsciiDirectory, "%s", directory);
}

// The file rows of a tracker page work on that page's tracker; the curve editor's page (5) and
// page 6 belong to no tracker and work on the current one, also when a setup has grown the
// context past four trackers.
TEST_F(StabAscii, LibraryRowsWorkOnThePageTrackerOrTheCurrentOne) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  // The fixture's context is replaced by one with six trackers. StabilizerCurrent is set after
  // that, since the old pointer is no longer valid once the context is closed.
  stabClose(ctx);
  open(720, 576, 6);
  StabilizerCurrent = ctx;
  const int32_t page = StabilizerPage;
  char directory[LibraryPathSize];
  std::snprintf(directory, sizeof directory, "%s", StabilizerAsciiDirectory);
  std::snprintf(StabilizerAsciiDirectory, sizeof StabilizerAsciiDirectory, "%s", ZELKO_TEST_TMP);
  char full[LibraryPathSize];
  LibraryMakePath(StabilizerAsciiDirectory, StabilizerAsciiExtension, "pages", full, sizeof full);
  const std::string file = "    2 :   +1.50,   -2.00\n    3 :   +2.50,   -3.00\n";
  const struct {
    int32_t page, current, tracker;
  } cases[] = {{1, 2, 0}, {4, 1, 3}, {5, 1, 1}, {6, 2, 2}, {5, 5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page) + ", current tracker " + std::to_string(c.current));
    ctx->currentTrack = c.current, ctx->menuPage = c.page;
    // All trackers are emptied, so the key counts after the import show which one it went to and
    // that no other was touched.
    for (int32_t t = 0; t < ctx->nbTrackers; ++t) stabResetShift(ctx, t);
    std::ofstream(full) << file;
    StabilizerPage = c.page;
    char name[LibraryPathSize] = "pages";
    stLibraryImportShift(name);
    for (int32_t t = 0; t < ctx->nbTrackers; ++t)
      EXPECT_EQ(ChGetSize(tracker(t).shiftX), t == c.tracker ? 2 : 0) << "tracker " << t;

    // The imported file has the very text the export should write, so it is removed first; left in
    // place, it would let an export that wrote nothing pass.
    std::remove(full);
    for (int32_t t = 0; t < ctx->nbTrackers; ++t) stabResetShift(ctx, t);
    // These are the file's numbers with their signs turned, so that the export has to reproduce
    // the text exactly.
    keyShift(c.tracker, 2, -1.5f, 2);
    keyShift(c.tracker, 3, -2.5f, 3);
    StabilizerPage = c.page;
    // The buffer is filled again because the import was given it as writable memory, and the
    // export should not depend on what is left in it.
    std::snprintf(name, sizeof name, "%s", "pages");
    stLibraryExportShift(name);
    std::ifstream in(full);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, file);
  }
  std::remove(full);
  StabilizerCurrent = nullptr;
  StabilizerPage = page;
  std::snprintf(StabilizerAsciiDirectory, sizeof StabilizerAsciiDirectory, "%s", directory);
}

TEST_F(StabAscii, ExportThenImportRestoresTheShiftToHundredths) {
  keyShift(2, 1, 0.123f, -4.567f);
  keyShift(2, 5, 3.333f, 1.001f);
  keyShift(2, 9, -2.5f, 0.0f);
  std::vector<std::pair<float, float>> before;
  // The applied shift is recorded for all nine frames before the import replaces the three keys it
  // is interpolated from.
  for (int f = 1; f <= 9; ++f) before.emplace_back(stGetAppliedShiftX(ctx, 2, f), stGetAppliedShiftY(ctx, 2, f));
  const std::string text = exportShift(2);
  FILE* f = reading(text);
  stabImportShiftASCII(ctx, 2, f);
  std::fclose(f);
  // The file has a line for each frame from 1 to 9, so three keys come back as nine.
  EXPECT_EQ(ChGetSize(tracker(2).shiftX), 9);
  for (int fr = 1; fr <= 9; ++fr) {
    // Two decimals put a value at most 0.005 off; the rest of the tolerance is for float rounding.
    EXPECT_NEAR(stGetAppliedShiftX(ctx, 2, fr), before[size_t(fr - 1)].first, 0.0051f) << fr;
    EXPECT_NEAR(stGetAppliedShiftY(ctx, 2, fr), before[size_t(fr - 1)].second, 0.0051f) << fr;
  }
  // The imported values are already whole hundredths, so a second export rounds nothing further
  // and must give the same text.
  EXPECT_EQ(exportShift(2), text);
}

TEST_F(StabAscii, TrackImportKeysTheShiftThatPutsTheFeatureThere) {
  // A track file holds positions in the image, so the test asks for a point 3.25 right of the
  // reference and 1.5 off it in y; the import has to find the shift that leads there.
  const float x = stGetRefX(ctx, 0, 6) + 3.25f, y = stGetRefY(ctx, 0, 6) - 1.5f;
  char text[64];
  std::snprintf(text, sizeof text, "%5d : %+7.2f, %+7.2f\n", 6, double(x), double(y));
  FILE* f = reading(text);
  stabImportTrackASCII(ctx, 0, f);
  std::fclose(f);
  ASSERT_EQ(ChGetSize(tracker(0).shiftX), 1);
  EXPECT_NEAR(stGetFoundX(ctx, 0, 6), x, 0.006f);
  EXPECT_NEAR(stGetFoundY(ctx, 0, 6), y, 0.006f);
  // The lowest frame has its reference frame before it too.
  f = reading("-2147483648 : 1, 1\n");
  stabImportTrackASCII(ctx, 0, f);
  std::fclose(f);
  ASSERT_EQ(ChGetSize(tracker(0).shiftX), 1);
  // -2^31 is a power of two, so a float holds it exactly, unlike 2^31 - 1 at the other end.
  // Subtracting 1 from it in a 32-bit int would overflow, which makes it the edge for finding the
  // frame before.
  EXPECT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(tracker(0).shiftX, 0)), -2147483648.0f);
}

TEST_F(StabAscii, FramesPastTheFloatCounterLimitAreWalkedOneByOne) {
  // 2^24 is where adding 1 to a float gives the same float again, so a walk with a float counter
  // would never leave this frame. The middle line, 16777217, is a frame that no key can hold but
  // that still gets its line.
  keyShift(0, 16777216.0f, 1, 1);
  keyShift(0, 16777218.0f, 3, 3);
  const std::vector<std::string> got = lines(exportShift());
  ASSERT_EQ(got.size(), 3u);
  // Eight digits overflow the five-column field, so the line starts with the number itself and no
  // blanks.
  EXPECT_EQ(got[0].substr(0, 8), "16777216");
  EXPECT_EQ(got[1].substr(0, 8), "16777217");
  EXPECT_EQ(got[2].substr(0, 8), "16777218");
}

// Keys a setup put far away (its channels keep any finite frame): an export whose last key lies
// at a frame no line can key, or more frames past the first than the import keys one by one,
// writes nothing instead of walking towards it; what is written reads back as it was.
TEST_F(StabAscii, ExportsNothingTowardsAFarLastKey) {
  struct Case {
    float first, last;
    size_t lines;
  } const cases[] = {{16777213.0f, 16777216.0f, 4},  {16777213.0f, 2147483648.0f, 0}, {16777213.0f, 1e10f, 0},
                     {16777213.0f, 3e38f, 0},        {3.0f, 16777220.0f, 0},          {7.0f, 1073741824.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("keys at " + std::to_string(c.first) + " and " + std::to_string(c.last));
    stabResetShift(ctx, 0);
    keyShift(0, c.first, 1.5f, -2);
    keyShift(0, c.last, 2.5f, 3);
    const std::string shift = exportShift();
    EXPECT_EQ(lines(shift).size(), c.lines);
    // The track export has to stop under the same conditions as the shift export, so it is held to
    // the same line count.
    const std::string track = written([&](FILE* f) { stabExportTrackASCII(ctx, 0, f); });
    EXPECT_EQ(lines(track).size(), c.lines);
    FILE* in = reading(shift);
    // Tracker 1 is not reset between the cases. Importing an empty text clears its keys, so the
    // comparison also holds after a case that wrote nothing.
    stabImportShiftASCII(ctx, 1, in);
    std::fclose(in);
    EXPECT_EQ(exportShift(1), shift) << "read back";
  }
}

}  // namespace
