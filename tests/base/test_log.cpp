#include "base/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "base/error.h"
#include "base/home.h"

namespace {

constexpr time_t Start = 1772600767;  // Wed Mar  4 05:06:07 2026 UTC
time_t Now = Start;

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    snprintf(BaseDirectory, sizeof BaseDirectory, "%s", ZELKO_TEST_TMP);
    Now = Start;
    LogClock = [] { return Now; };
    LogActive = 1;
    LogInitalise = 1;
  }
  void TearDown() override {
    LogUnInit();
    LogClock = [] { return time(nullptr); };
  }
  static std::string contents() {
    std::ifstream in(std::string(ZELKO_TEST_TMP) + "/.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string banner(const char* stamp, const char* when) {
    return std::string(stamp) + "\t" + ProgramTitle + "Version 4.0.2\n" + ProgramNotice +
           "\n\n" + stamp + "\tLOG START at " + when + "\n";
  }
};

TEST_F(LogFile, ExactTextOfACallSequence) {
  LogInit();
  Now += 1;  // 05:06:08
  Log("first ");
  Log("part %d\n", 1);
  Now += 1;  // 05:06:09
  Log("same\n");
  Log("same\n");
  Log("same\n");
  Log("other\n");
  Log("\n");
  Log("\n");
  Log("last\n");
  LogActive = 0;  // the hot key: off
  LogUnInit();
  LogInit();
  Log("dropped\n");
  LogActive = 1;  // and on again, appending
  Now += 60;  // 05:07:09
  LogUnInit();
  LogInit();
  Log("again\n");
  LogUnInit();

  std::string expected =
      banner("03 04 05:06:07", "Wed Mar  4 05:06:07 2026\n") +
      "03 04 05:06:08\tfirst part 1\n"
      "03 04 05:06:09\tsame\n"
      "\tLast line repeated 3 times\n"
      "03 04 05:06:09\tother\n"
      "\n"
      "\tLast line repeated 2 times\n"
      "03 04 05:06:09\tlast\n"
      "03 04 05:06:09\t\nLOG END at Wed Mar  4 05:06:09 2026\n\n\n"
      "\n" +
      banner("03 04 05:07:09", "Wed Mar  4 05:07:09 2026\n") +
      "03 04 05:07:09\tagain\n"
      "03 04 05:07:09\t\nLOG END at Wed Mar  4 05:07:09 2026\n\n\n"
      "\n";
  EXPECT_EQ(contents(), expected);
}

TEST_F(LogFile, InactiveLogWritesNothingAndDefaultStartTruncates) {
  LogInit();
  Log("old run\n");
  LogUnInit();
  LogInitalise = 1;  // a new run without -l
  LogActive = 0;
  LogInit();
  EXPECT_EQ(LogFd, nullptr);
  Log("nothing\n");
  LogUnInit();
  EXPECT_NE(contents().find("old run"), std::string::npos);
  LogActive = 1;
  LogInit();
  LogUnInit();
  EXPECT_EQ(contents().find("old run"), std::string::npos);
}

TEST_F(LogFile, OverlongTextIsCutAndStillEndsItsLine) {
  LogInit();
  std::string big(3000, 'x');
  Log("%s", big.c_str());
  Log("%s\n", big.c_str());
  Log("after\n");
  LogUnInit();
  std::string text = contents();
  size_t start = text.find("\txxx");
  ASSERT_NE(start, std::string::npos);
  size_t end = text.find('\n', start);
  EXPECT_EQ(end - start - 1, 1022u);
  EXPECT_NE(text.find("\tafter\n"), std::string::npos);
}

TEST_F(LogFile, HomeTooLongForThePathIsAFatalSystemReport) {
  std::string home(1020, 'd');
  snprintf(BaseDirectory, sizeof BaseDirectory, "/%s", home.c_str());
  try {
    LogInit();
    FAIL() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_TRUE(e.fatal);
    EXPECT_EQ(e.number, ENAMETOOLONG);
  }
  ERROR_FatalFlag = 0;
  EXPECT_EQ(LogFd, nullptr);
}

TEST_F(LogFile, LinkInPlaceOfTheLogIsRefused) {
  std::string target = std::string(ZELKO_TEST_TMP) + "/precious";
  std::string log = std::string(ZELKO_TEST_TMP) + "/.log";
  for (int32_t truncate : {1, 0}) {
    std::ofstream(target) << "keep me\n";
    unlink(log.c_str());
    ASSERT_EQ(symlink(target.c_str(), log.c_str()), 0);
    LogInitalise = truncate;
    try {
      LogInit();
      ADD_FAILURE() << "opened through the link, truncate " << truncate;
    } catch (const ErrorUnwind& e) {
      EXPECT_TRUE(e.fatal);
      EXPECT_EQ(e.number, ELOOP);
    }
    ERROR_FatalFlag = 0;
    EXPECT_EQ(LogFd, nullptr);
    std::ifstream in(target);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "keep me\n") << "truncate " << truncate;
  }
  unlink(log.c_str());
}

}  // namespace
