// The paint module's start in the real zelko on the shipped home: the home configures every
// paint library and ships its directory, and the program starts and leaves cleanly.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/program/program_run.h"

namespace {

using namespace program_run;

class PaintStartUp : public ProgramRun {};

TEST_F(PaintStartUp, ShippedHomeConfiguresEveryLibraryAndStartsAndExitsCleanly) {
  const std::string cfg = ReadFile(home_ / "cfg/default.cfg");
  for (const char* keyword : {"Brush", "Medium", "Paper", "Set", "Picture", "Mask", "Cutout", "Palette",
                              "Geometry", "AutoPaint", "Sequence"}) {
    SCOPED_TRACE(keyword);
    const std::string start = "\n" + std::string(keyword) + " ~/";
    const size_t at = cfg.find(start);
    ASSERT_NE(at, std::string::npos);
    const size_t from = at + start.size(), comma = cfg.find(',', from), end = cfg.find('\n', from);
    ASSERT_LT(comma, end);
    const std::string directory = cfg.substr(from, comma - from), extension = cfg.substr(comma + 1, end - comma - 1);
    EXPECT_TRUE(fs::is_directory(home_ / directory)) << directory;
    EXPECT_LT(extension.size(), 21u) << extension;  // a blank and at most 19 characters
  }
  const Outcome run = Start({}, "idle\n" + ExitHotKey);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("longer than"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("LeakSanitizer"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("AddressSanitizer"), std::string::npos) << run.err;
}

// Start-up loads the shipped brush library and geometry icons (their memory lines under -d) and
// cannot go on without either.
TEST_F(PaintStartUp, ShippedLibrariesFillBothStripsAndMissingOnesAreFatal) {
  const Outcome run = Start({"-d"}, "idle\n" + ExitHotKey);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Paint Brush Icon Memory 0.04 MB\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Paint Geometry Icon Memory 0.01 MB\n"), std::string::npos) << run.out;
  struct Case {
    const char* directory;
    const char* text;
  } cases[] = {{"paint/brush", "No brushes in"}, {"paint/geometry", "No geometry icons in"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    const fs::path kept = dir_ / "kept";
    fs::rename(home_ / c.directory, kept);
    fs::create_directories(home_ / c.directory);
    const Outcome without = Start({}, "idle\n" + ExitHotKey);
    EXPECT_NE(without.status, 0);
    EXPECT_NE((without.err + without.out + Log()).find(c.text), std::string::npos) << without.err;
    fs::remove_all(home_ / c.directory);
    fs::rename(kept, home_ / c.directory);
  }
}

}  // namespace
