// The status file in the clip directory: written at shut-down, read at start-up, values out
// of range keep their defaults, and a link planted in its place is not followed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/error.h"
#include "shell/pointer.h"
#include "shell/status.h"
#include "frames/frames.h"

namespace fs = std::filesystem;

namespace {

class StatusFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(ZELKO_TEST_TMP) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    snprintf(ClipDirectory, sizeof ClipDirectory, "%s", dir_.c_str());
  }
  fs::path dir_;
};

TEST_F(StatusFile, SavedValuesComeBack) {
  PointerRateNumeric.Value = 7;
  HelpMode = 2;
  StatusSave();
  EXPECT_EQ(fs::file_size(dir_ / ".status"), 68u);
  struct stat st {};
  ASSERT_EQ(stat((dir_ / ".status").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  PointerRateNumeric.Value = 2;
  HelpMode = 0;
  StatusLoad();
  EXPECT_EQ(PointerRateNumeric.Value, 7);
  EXPECT_EQ(HelpMode, 2);
}

TEST_F(StatusFile, ValuesOutOfRangeKeepTheirDefaults) {
  StatusValues v{};
  v.HelpMode = 9;
  v.PointerRate = 99;
  v.PointerThreshold = 3;
  const std::vector<uint8_t> bytes = StatusEncode(v);
  std::ofstream(dir_ / ".status", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  HelpMode = 1;
  PointerRateNumeric.Value = 2;
  StatusLoad();
  EXPECT_EQ(HelpMode, 1);
  EXPECT_EQ(PointerRateNumeric.Value, 2);
  EXPECT_EQ(PointerThresholdNumeric.Value, 3);
}

TEST_F(StatusFile, LinkInItsPlaceIsNotFollowed) {
  const fs::path victim = dir_ / "victim";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, dir_ / ".status");
  try {
    StatusSave();
    ADD_FAILURE() << "no error";
  } catch (const ErrorUnwind&) {
    EXPECT_NE(std::string(ERROR_Buffer).find(".status"), std::string::npos) << ERROR_Buffer;
  }
  std::ifstream in(victim);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
}

}  // namespace
