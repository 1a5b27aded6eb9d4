// The status file's record: its bytes, the records it refuses, and the values a load applies.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/error.h"
#include "shell/graphics.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "shell/status.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Fourteen values in field order. 300 needs two bytes and -14 needs its sign, so a wrong byte
// order or a lost sign would change the bytes compared in the first test.
const StatusValues Sample = {1, 2, 3, 4, 2, 6, 1, 300, 1, 25, 7, 9, 1, -14};

// The layout is an 8-byte header, fourteen 4-byte values and 4 reserved bytes: 8 + 56 + 4 = 68.
// Value i starts at 8 + 4 * i, which puts 300 (value 7) at 36 and -14 (value 13) at 60.
TEST(StatusRecord, BytesAreBigEndianWithTheHeaderAndReservedZeros) {
  const std::vector<uint8_t> bytes = StatusEncode(Sample);
  ASSERT_EQ(bytes.size(), 68u);
  // The magic takes the first two bytes. The last four are the version as a big-endian
  // single-precision float: 0x3F800000 is 1.0.
  const uint8_t head[8] = {0xFA, 0xF8, 0, 0, 0x3F, 0x80, 0, 0};
  EXPECT_EQ(memcmp(bytes.data(), head, 8), 0);
  const uint8_t delay[4] = {0, 0, 0x01, 0x2C};       // 300 at offset 36
  const uint8_t last[4] = {0xFF, 0xFF, 0xFF, 0xF2};  // -14 at offset 60
  EXPECT_EQ(memcmp(bytes.data() + 36, delay, 4), 0);
  EXPECT_EQ(memcmp(bytes.data() + 60, last, 4), 0);
  for (int i = 64; i < 68; i++) EXPECT_EQ(bytes[i], 0) << i;
  StatusValues back{};
  const char* why = "";
  ASSERT_TRUE(StatusDecode(bytes.data(), bytes.size(), &back, &why));
  // The round trip is compared as whole structs, so two fields exchanged in only one of the two
  // directions would show here too.
  EXPECT_EQ(memcmp(&back, &Sample, sizeof back), 0);
}

// Each case spoils a fresh encoding in one place, so the reason text tells which check refused it.
// 67 bytes is one short of a full record, and 0xC0 at byte 5 turns the version 0x3F800000 (1.0)
// into 0x3FC00000 (1.5).
TEST(StatusRecord, RefusedRecords) {
  struct Case {
    const char* name;
    void (*spoil)(std::vector<uint8_t>& bytes);
    const char* why;
  } cases[] = {
      {"short", [](std::vector<uint8_t>& b) { b.resize(67); }, "Can not Read"},
      {"swapped magic", [](std::vector<uint8_t>& b) { b[0] = 0xF8, b[1] = 0xFA; }, "Bad Magic"},
      {"version 1.5", [](std::vector<uint8_t>& b) { b[5] = 0xC0; }, "Wrong Version"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = StatusEncode(Sample);
    c.spoil(bytes);
    StatusValues back{};
    const char* why = "";
    EXPECT_FALSE(StatusDecode(bytes.data(), bytes.size(), &back, &why)) << c.name;
    EXPECT_STREQ(why, c.why) << c.name;
  }
}

// A value the file holds for a menu setting is applied when that setting's row can give it; any
// other keeps the value the program holds. The System menu's label switches are derived from the
// label mode only when that mode is applied.
TEST(StatusRecord, LoadedValuesOutsideTheirRowsKeepTheProgramValue) {
  // The two member pointers name one setting twice: as the record's field and as the hook that
  // leads a load to the program's variable. `held` is what the program has before the load. It
  // must differ from `value`, or an applied value could not be told from a kept one.
  struct Case {
    const char* name;
    int32_t StatusValues::*field;
    int32_t* ShellNeighbourHooks::*hook;
    int32_t held, value;
    bool applied;
  } cases[] = {
      {"display mode 0x1b", &StatusValues::ClipDisplayMode, &ShellNeighbourHooks::ClipDisplayMode, 7, 0x1B, true},
      {"display mode 0", &StatusValues::ClipDisplayMode, &ShellNeighbourHooks::ClipDisplayMode, 7, 0, true},
      {"display mode 0x7fffffff", &StatusValues::ClipDisplayMode, &ShellNeighbourHooks::ClipDisplayMode, 7,
       0x7fffffff, false},
      {"display timecode bits 0x1c", &StatusValues::ClipDisplayMode, &ShellNeighbourHooks::ClipDisplayMode, 7, 0x1C,
       false},
      {"display bit 0x20", &StatusValues::ClipDisplayMode, &ShellNeighbourHooks::ClipDisplayMode, 7, 0x27, false},
      {"display mode -1", &StatusValues::ClipDisplayMode, &ShellNeighbourHooks::ClipDisplayMode, 7, -1, false},
      {"reel layout 0", &StatusValues::ReelMenu, &ShellNeighbourHooks::ReelMenu, 1, 0, true},
      {"reel layout 2", &StatusValues::ReelMenu, &ShellNeighbourHooks::ReelMenu, 1, 2, false},
      {"reel layout -1", &StatusValues::ReelMenu, &ShellNeighbourHooks::ReelMenu, 1, -1, false},
      {"image type 8", &StatusValues::ImageFileType, &ShellNeighbourHooks::ImageFileType, 0, 8, true},
      {"image type 9", &StatusValues::ImageFileType, &ShellNeighbourHooks::ImageFileType, 0, 9, false},
      {"compression 1", &StatusValues::ImageCompression, &ShellNeighbourHooks::ImageCompression, 0, 1, true},
      {"compression 2", &StatusValues::ImageCompression, &ShellNeighbourHooks::ImageCompression, 0, 2, false},
      {"compression -1", &StatusValues::ImageCompression, &ShellNeighbourHooks::ImageCompression, 0, -1, false},
      {"proxy type 3", &StatusValues::ProxyType, &ShellNeighbourHooks::ProxyType, 2, 3, true},
      {"proxy type 0", &StatusValues::ProxyType, &ShellNeighbourHooks::ProxyType, 2, 0, true},
      {"proxy type 4", &StatusValues::ProxyType, &ShellNeighbourHooks::ProxyType, 2, 4, false},
      {"proxy type 9", &StatusValues::ProxyType, &ShellNeighbourHooks::ProxyType, 2, 9, false},
      {"proxy type -1", &StatusValues::ProxyType, &ShellNeighbourHooks::ProxyType, 2, -1, false},
      {"proxy aspect 2", &StatusValues::ProxyAspectEnable, &ShellNeighbourHooks::ProxyAspectEnable, 0, 2, false},
      {"field dominance 1", &StatusValues::VideoFieldDominance, &ShellNeighbourHooks::VideoFieldDominance, 0, 1,
       true},
      {"field dominance 5", &StatusValues::VideoFieldDominance, &ShellNeighbourHooks::VideoFieldDominance, 0, 5,
       false},
      {"field dominance -1", &StatusValues::VideoFieldDominance, &ShellNeighbourHooks::VideoFieldDominance, 0, -1,
       false},
      {"scale setups 0", &StatusValues::SystemScaleSetups, &ShellNeighbourHooks::SystemScaleSetups, 1, 0, true},
      {"scale setups 2", &StatusValues::SystemScaleSetups, &ShellNeighbourHooks::SystemScaleSetups, 1, 2, false},
      {"scale setups -1", &StatusValues::SystemScaleSetups, &ShellNeighbourHooks::SystemScaleSetups, 1, -1, false},
  };
  const std::filesystem::path dir = std::filesystem::path(ZELKO_TEST_TMP) / "status-load";
  std::filesystem::create_directories(dir);
  // The whole array is copied, not just the string in it, so the bytes after the terminator come
  // back as well.
  char clipDirectory[sizeof ClipDirectory];
  memcpy(clipDirectory, ClipDirectory, sizeof ClipDirectory);
  // StatusLoad takes no path, so this global is what leads it to the file written below.
  snprintf(ClipDirectory, sizeof ClipDirectory, "%s", dir.c_str());
  const ShellNeighbourHooks hooks = ShellNeighbours;
  const int32_t helpMode = HelpMode, rate = PointerRateNumeric.Value, threshold = PointerThresholdNumeric.Value,
                multiSample = GraphicsMultiSampleEnable;
  // Static, so that the lambda installed below can write it without a capture.
  static int32_t restored;
  for (const Case& c : cases) {
    int32_t setting = c.held;
    // Starting from empty hooks leaves the tested setting as the one variable hooked up, and drops
    // the pointer to the previous case's `setting`, whose life has ended.
    ShellNeighbours = ShellNeighbourHooks{};
    ShellNeighbours.*c.hook = &setting;
    ShellNeighbours.SystemRestoreDisplayVariables = [](int32_t mode) { restored = mode; };
    // No case uses -2 as a display mode (-1 is taken), so finding it after the load means that the
    // restore function was not called.
    restored = -2;
    // Every other value in the record is one its row can give.
    StatusValues v = {0x7, 1, 0, 0, HelpMode, 2, 0, 0, 0, 0, PointerRateNumeric.Value,
                      PointerThresholdNumeric.Value, GraphicsMultiSampleEnable, 1};
    v.*c.field = c.value;
    const std::vector<uint8_t> bytes = StatusEncode(v);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // StatusLoad opens the file.
    std::ofstream(dir / StatusFileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    StatusLoad();
    EXPECT_EQ(setting, c.applied ? c.value : c.held) << c.name;
    const bool display = c.field == &StatusValues::ClipDisplayMode;
    // A refused display mode, such as 0x27, must leave the -2. In the cases of other fields the
    // record's display mode is the valid 7, and the switches are restored from it even when the
    // tested field is refused.
    EXPECT_EQ(restored, display && !c.applied ? -2 : v.ClipDisplayMode) << c.name << ": switches restored from";
  }
  // The hooks still point at the last case's `setting`, so they must be put back before another
  // test uses them. The checks in the loop are EXPECTs, which do not return, so a failed case
  // still gets here.
  ShellNeighbours = hooks;
  HelpMode = helpMode;
  PointerRateNumeric.Value = rate;
  PointerThresholdNumeric.Value = threshold;
  GraphicsMultiSampleEnable = multiSample;
  memcpy(ClipDirectory, clipDirectory, sizeof ClipDirectory);
  std::filesystem::remove_all(dir);
}

}  // namespace
