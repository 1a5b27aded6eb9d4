// The status file in the clip directory: written at shut-down (also by an exit after one its
// confirmations refused), read at start-up, values out of range keep their defaults, and a
// link planted in its place is not followed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/error.h"
#include "cliplib/tape.h"
#include "program/program.h"
#include "shell/pointer.h"
#include "shell/status.h"
#include "frames/frames.h"
#include "tests/support/error_text.h"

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
    EXPECT_TRUE(error_text::Names(ERROR_Buffer, (dir_ / ".status").string())) << ERROR_Buffer;
  }
  std::ifstream in(victim);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
}

// An exit refused by a confirmation (a tape load running: error 640) is abandoned; the exit
// picked once the load has ended runs the whole shut-down, which saves the status.
TEST_F(StatusFile, AnExitAfterARefusedOneStillSavesIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PointerNap = [](long) { return 0L; };  // the pointer's goodbye message waits no second
        TapeTotalDevices = 1;
        Tape[0].configured = 1;
        Tape[0].loadProcess = Tape[0].saveProcess = -1;
        Tape[0].loadFd = 0;
        Tape[0].saveFd = -1;
        int32_t refused = 0;
        try {
          ProgramExit();
        } catch (const ErrorUnwind& e) {
          refused = e.number;
        }
        if (refused != 640 || fs::exists(dir_ / ".status")) std::_Exit(2);
        Tape[0].loadFd = -1;
        ProgramExit();
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::exists(dir_ / ".status"));
}

}  // namespace
