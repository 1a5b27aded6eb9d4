/*
 * Checks the frame identity as bytes, as an ordered value and as something new each time it is
 * made. The first tests pin the 16-byte raw record with its tag and the 12-byte stream form
 * without it, the next one the order by time. The last ones make ids in bulk, in one process and
 * then in several that share an arena's clock, and demand that no two are alike.
 */
#include "zevezazave/frameId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "fixtures.h"

namespace {

TEST(FrameId, RawRecordCarriesTheTag) {
  uint8_t raw[16];
  // 999999 is 0x0F423F, so the record ends in 00 0f 42 3f: the three fields follow the tag in
  // big-endian order.
  FrameId(0x01020304, 0x7f000001, 999999).toRaw(raw);
  const uint8_t expect[16] = {0xac, 0x1d, 0xca, 0xfe, 1, 2, 3, 4, 0x7f, 0, 0, 1, 0, 0x0f, 0x42, 0x3f};
  EXPECT_EQ(std::memcmp(raw, expect, 16), 0);
  EXPECT_EQ(FrameId(raw), FrameId(0x01020304, 0x7f000001, 999999));
  raw[0] = 0xad;
  EXPECT_TRUE(FrameId(raw).isNull()) << "a record without the tag is the null id";
  uint8_t nullRaw[16];
  FrameId::NULL_FRAME_ID.toRaw(nullRaw);
  const uint8_t nullExpect[16] = {0xac, 0x1d, 0xca, 0xfe};
  EXPECT_EQ(std::memcmp(nullRaw, nullExpect, 16), 0);
}

TEST(FrameId, StreamFormIsTwelveBytesWithoutTheTag) {
  PoDeviceMemory dev(16, 64);
  {
    PoOutput out(dev);
    out << FrameId::NULL_FRAME_ID << FrameId(-2, 1000, 7);
  }
  ASSERT_EQ(dev.size(), 8u + 24u);
  // PoOutput puts 8 bytes ahead of the ids, which take 12 bytes apiece, 32 in all.
  const std::vector<uint8_t> bytes(dev.data() + 8, dev.data() + dev.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), std::vector<uint8_t>(12, 0));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.end()),
            (std::vector<uint8_t>{0xff, 0xff, 0xff, 0xfe, 0, 0, 0x03, 0xe8, 0, 0, 0, 7}));
  std::istringstream is(std::string(dev.data(), dev.data() + dev.size()));
  PoInput in(is);
  FrameId a(1, 1, 1), b(1, 1, 1), c(1, 1, 1);
  in >> a >> b;
  EXPECT_TRUE(a.isNull());
  EXPECT_EQ(b, FrameId(-2, 1000, 7));
  EXPECT_TRUE(in.eof());
  in >> c;
  EXPECT_EQ(c, FrameId(1, 1, 1)) << "an exhausted record leaves the id as it was";
}

TEST(FrameId, OrderBySecondsThenMicrosecondsIgnoringTheHost) {
  const struct {
    FrameId a, b;
    int order;
  } cases[] = {
      {{1, 100, 5}, {1, 100, 6}, -1},
      {{1, 100, 6}, {1, 100, 5}, 1},
      {{1, 101, 0}, {1, 100, 999999}, 1},
      {{1, 100, 5}, {2, 100, 5}, 0},
      // Seconds past 2038 still come after earlier ones.
      {{1, int32_t(0x80000000u), 0}, {1, 0x7fffffff, 999999}, 1},
      {{1, int32_t(0xfffffff0u), 3}, {1, 5, 3}, 1},
  };
  // The late seconds are negative as int32_t. A signed comparison would put 0xfffffff0 before 5,
  // and so would the sign of their 32-bit difference; the order has to treat them as unsigned.
  for (const auto& c : cases) {
    EXPECT_EQ(compareFrameId(&c.a, &c.b), c.order) << c.a.getSeconds() << " " << c.b.getSeconds();
  }
  FrameId h1(1, 100, 5), h2(2, 100, 5);
  EXPECT_FALSE(h1 == h2);
}

TEST(FrameId, NewIdentitiesOfOneProcessAllDifferAndIncrease) {
  // The default constructor makes a new id for each element in turn. That can go faster than one
  // per microsecond, so the time in the id has to move on by itself.
  std::vector<FrameId> ids(20000);
  for (size_t i = 1; i < ids.size(); ++i)
    ASSERT_EQ(compareFrameId(&ids[i - 1], &ids[i]), -1) << i;
  EXPECT_EQ(ids[0].getHostId(), int32_t(gethostid()));
  EXPECT_GE(ids[0].getMicroseconds(), 0);
  EXPECT_LT(ids[0].getMicroseconds(), 1000000);
}

using FrameIdArenaTest = ArenaFixture;

TEST_F(FrameIdArenaTest, TwoProcessesOnOneArenaNeverMakeTheSameIdentity) {
  std::string name = arenaName();
  SharedArena arena(name.c_str());
  ASSERT_TRUE(arena.IsAttached());
  constexpr int kProcs = 3, kIds = 20000;
  auto* table = static_cast<int64_t*>(arena.Malloc(sizeof(int64_t) * kProcs * kIds));
  ASSERT_NE(table, nullptr);
  // Processes may map the arena at different addresses, so the table is handed over as an offset.
  uint64_t at = usoffset(arena.Handle(), table);
  int ok = InChildren(kProcs, [&](int me) {
    SharedArena mine(name.c_str());
    auto* row = static_cast<int64_t*>(usaddr(mine.Handle(), at, sizeof(int64_t) * kProcs * kIds)) + me * kIds;
    for (int i = 0; i < kIds; ++i) {
      FrameId id(SharedArena::ClockOf(row));
      // Packs both parts of the time into one number, 5 s and 7 us giving 5000007; the unsigned
      // cast keeps late seconds positive.
      row[i] = int64_t(uint32_t(id.getSeconds())) * 1000000 + id.getMicroseconds();
    }
    return 0;
  });
  EXPECT_EQ(ok, kProcs);
  EXPECT_EQ(SharedArena::ClockOf(table), &arena.Head()->idClock);
  EXPECT_EQ(SharedArena::ClockOf(&ok), nullptr) << "memory outside any arena has no clock";
  // The set drops repeats, so it reaches 60000 entries only if the three processes made 60000
  // different times.
  std::set<int64_t> seen(table, table + kProcs * kIds);
  EXPECT_EQ(seen.size(), size_t(kProcs * kIds)) << "identities made in one microsecond must still differ";
  arena.Free(table);
}

}  // namespace
