// The status file's record: its bytes, and the records it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/status.h"

namespace {

const StatusValues Sample = {1, 2, 3, 4, 2, 6, 1, 300, 1, 25, 7, 9, 1, -14};

TEST(StatusRecord, BytesAreBigEndianWithTheHeaderAndReservedZeros) {
  const std::vector<uint8_t> bytes = StatusEncode(Sample);
  ASSERT_EQ(bytes.size(), 68u);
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
  EXPECT_EQ(memcmp(&back, &Sample, sizeof back), 0);
}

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

}  // namespace
