/*
 * Checks the built library from outside, through commands run in a pipe whose exit status is part
 * of the result. One test compares the names in the linker map with those nm lists; the other
 * starts a separate program to read a frame this process wrote, so the volume has to stay open
 * here until that program ends.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "zevezazave/frameRefMap.h"

namespace {

// libvexa exports exactly the names its map lists, unmangled, and nothing else.
TEST(Libvexa, ExportsExactlyTheInterface) {
  std::set<std::string> want;
  std::ifstream map(VEXA_MAP);
  std::string line;
  // Names are taken only between "global:" and "local:", one to a line: "    foo;" gives "foo".
  bool global = false;
  while (std::getline(map, line)) {
    if (line.find("global:") != std::string::npos) global = true;
    else if (line.find("local:") != std::string::npos) global = false;
    else if (global && line.find(';') != std::string::npos)
      want.insert(line.substr(line.find_first_not_of(' '), line.find(';') - line.find_first_not_of(' ')));
  }
  // A map that cannot be opened leaves the set empty and stops here, before any comparison.
  ASSERT_EQ(want.size(), 87u);
  std::string cmd = std::string("nm -D --defined-only '") + VEXA_SO + "'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> got;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) {
    std::string s(buf);
    s.erase(s.find_last_not_of("\n") + 1);
    got.insert(s.substr(s.find_last_of(' ') + 1));
  }
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(got, want);
}

using LibvexaSlaveTest = VolumeFixture;

// A program linked with libvexa alone joins a volume held by this master and reads back a
// frame it wrote.
TEST_F(LibvexaSlaveTest, SlaveReadsTheFrameTheMasterWrote) {
  openVolume();
  int32_t f = allocFreeFrame();
  ASSERT_GE(f, 10);
  std::vector<uint8_t> frame(kFrameBlocks * 512, 0);
  for (int i = 0; i < 8; ++i) frame[size_t(i)] = uint8_t(0xA0 + i);
  ASSERT_EQ(WriteVideoFrame(frame.data(), f, 0, nullptr), 0);
  std::string cmd = "ZELKO_ARENA_DIR='" + SharedArena::ArenaDirectory() + "' " + VEXA_SLAVE + " '" + device + "' " +
                    std::to_string(f) + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_NE(out.find("a0a1a2a3a4a5a6a7\n"), std::string::npos) << out;
  // pclose has waited for the program to end, so only this process may still be counted.
  EXPECT_EQ(getCurrentVolumeManager()->GetVolumeHeader()->GetNbUsers(), 1) << "the slave has left";
}

}  // namespace
