// Background children report and log beside the main program, which shows and clears their
// reports: every report shown and every line logged is one child's whole. Run under
// ThreadSanitizer too, where an unguarded buffer is reported.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/home.h"
#include "base/log.h"
#include "base/message.h"

namespace {

std::vector<std::string> Drawn;

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(BackgroundMessages, ReportsAndLogLinesStayWhole) {
  const std::string home = ZELKO_TEST_TMP;
  mkdir((home + "/bin").c_str(), 0755);
  mkdir((home + "/bin/res").c_str(), 0755);
  std::ofstream(home + "/bin/res/message.res") << readAll(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  std::snprintf(BaseDirectory, sizeof BaseDirectory, "%s", home.c_str());
  MessageInit();
  const std::string logPath = home + "/threads.log";
  LogFd = LogOpenFile(logPath.c_str(), true);
  ASSERT_NE(LogFd, nullptr);
  Drawn.clear();
  MessageDrawBox = [](const char* text) { Drawn.push_back(text); };
  MessageCurrentMenu = nullptr;
  MessageBoxMenu = -1;

  constexpr int Children = 3, Reports = 400;
  std::atomic<int> running{Children};
  std::vector<std::thread> children;
  for (int c = 0; c < Children; ++c)
    children.emplace_back([c, &running] {
      const std::string fill(40 + 20 * c, char('a' + c));
      for (int i = 0; i < Reports; ++i) {
        MessageBackground(-1, 0, ("child " + std::to_string(c) + " " + fill + " " + std::to_string(i)).c_str());
        Log("child %d %s %d\n", c, fill.c_str(), i);
      }
      running.fetch_sub(1);
    });
  while (running.load() > 0) MessageCheck();
  for (std::thread& t : children) t.join();
  MessageCheck();
  std::fclose(LogFd);
  LogFd = nullptr;
  MessageDrawBox = nullptr;

  const std::regex whole(R"(child ([0-2]) (a{40}|b{60}|c{80}) \d+)");
  ASSERT_FALSE(Drawn.empty());
  for (const std::string& text : Drawn) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, whole)) << "shown: " << text;
    EXPECT_EQ(m[2].str()[0], char('a' + (m[1].str()[0] - '0'))) << text;
  }
  // Each logged line is a stamp, a tab and one child's whole line (or a repeat count).
  std::istringstream log(readAll(logPath));
  int lines = 0;
  for (std::string line; std::getline(log, line); ++lines) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string text = line.substr(tab + 1);
    if (text.rfind("Last line repeated", 0) == 0) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, whole)) << "logged: " << line;
    EXPECT_EQ(m[2].str()[0], char('a' + (m[1].str()[0] - '0'))) << line;
  }
  EXPECT_GE(lines, Children) << "a line repeated at once is counted, not written again";
}

}  // namespace
