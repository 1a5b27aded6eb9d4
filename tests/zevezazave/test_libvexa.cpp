#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

// libvexa exports exactly the names its map lists, unmangled, and nothing else.
TEST(Libvexa, ExportsExactlyTheInterface) {
  std::set<std::string> want;
  std::ifstream map(VEXA_MAP);
  std::string line;
  bool global = false;
  while (std::getline(map, line)) {
    if (line.find("global:") != std::string::npos) global = true;
    else if (line.find("local:") != std::string::npos) global = false;
    else if (global && line.find(';') != std::string::npos)
      want.insert(line.substr(line.find_first_not_of(' '), line.find(';') - line.find_first_not_of(' ')));
  }
  ASSERT_EQ(want.size(), 69u);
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

}  // namespace
