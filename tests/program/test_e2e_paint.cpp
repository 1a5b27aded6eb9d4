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

}  // namespace
