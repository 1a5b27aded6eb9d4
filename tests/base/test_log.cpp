/*
 * Checks the log's exact output and the rules for opening its file, with the clock, time zone and
 * home directory under test control. The fixture points the global log state at a scratch home and
 * replaces the clock, so the stamps in the expected text are literal. Its tests drive LogInit, Log
 * and LogUnInit in order, then read the closed file back. A last table-driven test calls
 * LogOpenFile directly under several user identities and checks both the outcome and the file left
 * on disk.
 */
#include "base/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/error.h"
#include "base/home.h"
#include "base/library_path.h"
#include "tests/support/started_as.h"

namespace {

// A file that cannot be opened reads as an empty string, so a check that text is absent would also
// pass on a missing file.
std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

constexpr time_t Start = 1772600767;  // Wed Mar  4 05:06:07 2026 UTC
time_t Now = Start;

// The log's state is global and outlives a test, so each test begins with the log closed, switched
// on and set to truncate at its first LogInit.
class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stamps are local time; without a fixed zone the literal times would fail on machines
    // elsewhere.
    setenv("TZ", "UTC", 1);
    tzset();
    snprintf(BaseDirectory, sizeof BaseDirectory, "%s", ZELKO_TEST_TMP);
    Now = Start;
    LogClock = [] { return Now; };
    LogActive = 1;
    // A repeat an earlier test left pending (its file closed behind the log's back) is written
    // out here, into a file each test's own start truncates again.
    unlink((std::string(ZELKO_TEST_TMP) + "/.log").c_str());
    LogInitalise = 1;
    LogInit();
    LogUnInit();
    // Set again because the LogInit above used it up: a start that opens the file clears the flag,
    // and later starts append.
    LogInitalise = 1;
  }
  void TearDown() override {
    // Closes before the real clock returns, since the closing entry is stamped too.
    LogUnInit();
    LogClock = [] { return time(nullptr); };
  }
  static std::string contents() { return fileText(std::string(ZELKO_TEST_TMP) + "/.log"); }
  // The caller's text for the start time brings its own newline, as ctime's does; the one added
  // here makes the blank line after it.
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
  // The file opened earlier still gets its LOG END although the log is now off; the LogInit that
  // follows opens nothing.
  LogUnInit();
  LogInit();
  Log("dropped\n");
  LogActive = 1;  // and on again, appending
  Now += 60;  // 05:07:09
  LogUnInit();
  LogInit();
  Log("again\n");
  LogUnInit();

  // A stamp is written at the start of a line, so "first " and "part 1" share one. The repeat
  // count includes the line already written: three calls of "same" give one line and "repeated 3
  // times", put out when a different line arrives. A bare newline gets no stamp but is counted
  // likewise.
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
  // The inactive LogInit left LogInitalise set, so this start still truncates.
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
  // start is the tab's index, so the extra 1 leaves the tab out: 1022 characters remain of 3000. A
  // longer run would mean the two calls had joined into one line.
  EXPECT_EQ(end - start - 1, 1022u);
  EXPECT_NE(text.find("\tafter\n"), std::string::npos);
}

TEST_F(LogFile, HomeTooLongForThePathIsAFatalSystemReport) {
  // With the slash the home has 1021 characters, and "/.log" would make 1026.
  std::string home(1020, 'd');
  snprintf(BaseDirectory, sizeof BaseDirectory, "/%s", home.c_str());
  try {
    LogInit();
    FAIL() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_TRUE(e.fatal);
    EXPECT_EQ(e.number, ENAMETOOLONG);
  }
  // The flag is global, so it is reset by hand before another test runs.
  ERROR_FatalFlag = 0;
  EXPECT_EQ(LogFd, nullptr);
}

TEST_F(LogFile, LinkInPlaceOfTheLogIsRefused) {
  std::string target = std::string(ZELKO_TEST_TMP) + "/precious";
  std::string log = std::string(ZELKO_TEST_TMP) + "/.log";
  // Both ways of opening could harm the target: truncating would empty it, appending would add the
  // banner.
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
    EXPECT_EQ(fileText(target), "keep me\n") << "truncate " << truncate;
  }
  unlink(log.c_str());
}

// The log (and the message log) opened in a home the user may name: only the real user's own
// file (any file, for root started as itself) with no second name is taken, and it is
// truncated only once that is known.
TEST(LogOpenFile, TakesAndTruncatesOnlyTheRealUsersOwnFile) {
  enum class Kind { Fresh, Plain, SymbolicLink, HardLink };
  enum class Owner { RealUser, OtherUser, Root };
  struct Case {
    const char* name;
    Kind kind;
    Owner owner;  // of the file there, or behind the link
  };
  const Case cases[] = {
      {"fresh home", Kind::Fresh, Owner::RealUser},
      {"own log", Kind::Plain, Owner::RealUser},
      {"another user's log", Kind::Plain, Owner::OtherUser},
      {"root's file as the log", Kind::Plain, Owner::Root},
      {"symbolic link to an own file", Kind::SymbolicLink, Owner::RealUser},
      {"second name of an own file", Kind::HardLink, Owner::RealUser},
  };
  const char* const startNames[] = {"as started", "set-user-root", "ordinary user"};
  const bool root = geteuid() == 0;
  const std::string dir = std::string(ZELKO_TEST_TMP) + "/owner";
  const std::string log = dir + "/.log", kept = dir + "/kept";
  int runs = 0;
  for (Started start : {Started::AsStarted, Started::SetUserRoot, Started::OrdinaryUser}) {
    if (start != Started::AsStarted && !root) continue;  // another identity needs root
    const uid_t real = start == Started::AsStarted ? getuid() : OrdinaryUid;
    for (const Case& c : cases) {
      const uid_t owner = c.owner == Owner::RealUser ? real : c.owner == Owner::OtherUser ? OtherUid : 0;
      if (owner != getuid() && !root) continue;  // another user's file needs root to make
      // For example, root's file met by an ordinary user has owner 0 and a different, nonzero
      // real, so EACCES; for root as started real is 0 and the same file is taken.
      int expected = 0;
      if (c.kind == Kind::SymbolicLink) {
        expected = ELOOP;
      } else if (c.kind == Kind::HardLink || (c.kind == Kind::Plain && owner != real && real != 0)) {
        // Root started as itself takes any owner's log; a second name it refuses too.
        expected = EACCES;
      }
      // The file there before: the log itself, or the file the link names. Group-writable, so
      // that an ordinary user of the group can open it: a refusal is the log's own.
      const std::string before = c.kind == Kind::Plain ? log : kept;
      for (bool truncate : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + ", " + startNames[int(start)] + (truncate ? ", truncate" : ", append"));
        ++runs;
        std::filesystem::remove_all(dir);
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        ASSERT_TRUE(!root || chown(dir.c_str(), real, getgid()) == 0);
        if (c.kind != Kind::Fresh) {
          std::ofstream(before) << "yesterday\n";
          ASSERT_TRUE(!root || chown(before.c_str(), owner, getgid()) == 0);
          // Set explicitly because the umask applies when the stream creates the file.
          ASSERT_EQ(chmod(before.c_str(), 0660), 0);
        }
        ASSERT_TRUE(c.kind != Kind::SymbolicLink || symlink(kept.c_str(), log.c_str()) == 0);
        ASSERT_TRUE(c.kind != Kind::HardLink || link(kept.c_str(), log.c_str()) == 0);

        int error = 0;
        {
          StartedAs as(start);
          ASSERT_TRUE(as.ok());
          if (FILE* file = LogOpenFile(log.c_str(), truncate)) {
            fputs("today\n", file);
            fclose(file);
          } else {
            // Copied before as is destroyed, since later calls may overwrite errno.
            error = errno;
          }
        }
        EXPECT_EQ(error, expected);
        struct stat st {};
        if (expected != 0) {
          // A refusal must leave text, owner and mode as they were.
          ASSERT_EQ(lstat(before.c_str(), &st), 0);
          EXPECT_EQ(fileText(before), "yesterday\n");
          EXPECT_EQ(st.st_uid, owner);
          EXPECT_EQ(st.st_mode & 07777, 0660u);
        } else {
          ASSERT_EQ(lstat(log.c_str(), &st), 0);
          EXPECT_TRUE(S_ISREG(st.st_mode));
          // Holds for a taken file of another owner too: root's open must hand it to root and
          // change its mode from 0660.
          EXPECT_EQ(st.st_uid, real);
          EXPECT_EQ(st.st_mode & 07777, LibraryPermissions);
          // The condition groups as (Fresh or truncate), so the old line survives just when an
          // existing file is appended to.
          EXPECT_EQ(fileText(log), c.kind == Kind::Fresh || truncate ? "today\n" : "yesterday\ntoday\n");
        }
      }
    }
  }
  std::filesystem::remove_all(dir);
  // Guards against every case being skipped: an ordinary user still gets the four own-file cases
  // twice, 8 runs, and root gets 3 x 6 x 2 = 36.
  EXPECT_GT(runs, 0);
}

}  // namespace
