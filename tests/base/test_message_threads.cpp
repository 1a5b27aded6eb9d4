// Background children report and log beside the main program, which shows and clears their
// reports: every report shown and every line logged is one child's whole. Run under
// ThreadSanitizer too, where an unguarded buffer is reported.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <ctime>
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

constexpr time_t LogTime = 1772600767;

// The log's hot key turns the log off and on while a child logs: the log is assigned under
// its lock, every entry is the banner whole, the log's own start or end, or one child line,
// and while the log is open no child line goes missing.
TEST(BackgroundMessages, LogTurnedOffAndOnKeepsEveryEntryWhole) {
  std::snprintf(BaseDirectory, sizeof BaseDirectory, "%s", ZELKO_TEST_TMP);
  LogClock = [] { return LogTime; };
  LogActive = 1;
  LogInitalise = 1;
  LogInit();
  std::atomic<bool> stop{false};
  std::atomic<int> logged{0};
  std::thread child([&] {
    for (int i = 0; !stop.load(); ++i) {
      Log("child frame %d\n", i);
      logged.store(i + 1);
    }
  });
  constexpr int Toggles = 300;
  for (int t = 0; t < Toggles; ++t) {
    // Each toggle meets a child that is logging, and a line of it begun after the log opened.
    for (const int seen = logged.load(); logged.load() < seen + 2;) std::this_thread::yield();
    LogUnInit();
    LogInit();
  }
  stop.store(true);
  child.join();
  LogUnInit();
  LogClock = [] { return time(nullptr); };

  struct tm local;
  localtime_r(&LogTime, &local);
  char stamp[64], when[64];
  strftime(stamp, sizeof stamp, "%m %d %T\t", &local);
  ctime_r(&LogTime, when);
  const std::string banner = std::string(stamp) + ProgramTitle + "Version " + ProgramVersionNumber + "\n" +
                             ProgramNotice + "\n\n";
  const std::string start = std::string(stamp) + "LOG START at " + when + "\n";
  const std::string end = std::string(stamp) + "\nLOG END at " + when + "\n\n";
  const std::string childLine = std::string(stamp) + "child frame ";
  const std::string text = readAll(std::string(ZELKO_TEST_TMP) + "/.log");
  size_t at = 0;
  const auto take = [&](const std::string& piece) {
    if (text.compare(at, piece.size(), piece) != 0) return false;
    at += piece.size();
    return true;
  };
  // A repeat count of the last line logged before the test may come first.
  if (take("\tLast line repeated ")) at = text.find('\n', at) + 1;
  int banners = 0, lines = 0, last = -1;
  bool mayMiss = false;  // the log was closed and opened again: child lines may be missing
  while (at < text.size()) {
    if (take(banner)) {
      ++banners;
      continue;
    }
    if (take(end)) {
      mayMiss = true;  // the close follows
      continue;
    }
    if (take(start) || take("\n")) continue;
    ASSERT_TRUE(take(childLine)) << "entry " << text.substr(at, 160);
    const size_t eol = text.find('\n', at);
    ASSERT_NE(eol, std::string::npos);
    const std::string number = text.substr(at, eol - at);
    ASSERT_TRUE(!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
        << "child line " << number;
    const int n = std::stoi(number);
    EXPECT_GT(n, last) << "child line written twice or out of order";
    if (n != last + 1) {
      EXPECT_TRUE(mayMiss) << "child line " << last + 1 << " missing while the log was open";
      mayMiss = false;
    }
    last = n;
    ++lines;
    at = eol + 1;
  }
  EXPECT_EQ(banners, Toggles + 1);
  EXPECT_GE(lines, Toggles);
}

}  // namespace
