/*
 * Runs initPartitionFrameRefMap with a null first argument over small scratch directories and
 * checks its result: 0 when nothing there counts as a clip file, 2 when a library, desktop or
 * segment is found, 1 when the directory is missing or null.
 */
#include "zevezazave/clipRefScan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The scan's result codes over small clip directories.
TEST(ClipRefScan, ResultCodes) {
  const struct {
    const char* name;
    std::vector<std::string> files;
    int result;
  } cases[] = {
      {"empty", {}, 0},
      {"no clip files", {"notes.txt", "library.old", ".frameidmap"}, 0},
      {"a clip library", {"a.txt", "Main.library"}, 2},
      {"a desktop", {"Main.desktop"}, 2},
      {"a clip segment", {"shot.clipseg"}, 2},
  };
  for (const auto& c : cases) {
    fs::path dir = fs::path(ZELKO_TEST_TMP) / "clips" / c.name;
    fs::create_directories(dir);
    // With one byte in each file, the expected codes rest on the names: Main.library counts,
    // library.old does not.
    for (const auto& f : c.files) std::ofstream(dir / f) << "x";
    testing::internal::CaptureStderr();
    EXPECT_EQ(initPartitionFrameRefMap(nullptr, dir.c_str()), c.result) << c.name;
    testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(initPartitionFrameRefMap(nullptr, (std::string(ZELKO_TEST_TMP) + "/no/such/dir").c_str()), 1);
  EXPECT_EQ(initPartitionFrameRefMap(nullptr, nullptr), 1);
}

}  // namespace
