/*
 * Pins down the exact results of the helpers in base/tools.h: path strings, in-place line edits,
 * magic headers, time differences and descriptor moves. Most checks are tables of inputs and
 * expected results run through one loop, with the row's input in the failure message. Header tests
 * write to a temporary file, compare its bytes with a literal, then read the same stream back. The
 * descriptor test runs in a forked child, because it closes standard input, output and error.
 */
#include "base/tools.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes ownership of a malloc'd result and frees it, so each string helper can be checked in one
// expression. A null result becomes "<null>", which keeps it distinct from an empty string.
std::string take(char* s) {
  std::string out = s ? s : "<null>";
  free(s);
  return out;
}

struct StrCase {
  const char* fn;
  const char* input;
  const char* expected;
};

TEST(Str, FunctionsOnPathsAndSuffixes) {
  const StrCase cases[] = {
      {"StripSuffix", "dir.d/file", "dir.d/file"},
      {"StripSuffix", ".profile", ".profile"},
      {"StripSuffix", "a/.b", "a/.b"},
      {"StripSuffix", "a/b.c", "a/b"},
      {"StripSuffix", "x.tar.gz", "x.tar"},
      {"AddSuffix", "clip.rgb", "clip.rgb"},
      {"AddSuffix", "clip.", "clip..rgb"},
      {"AddSuffix", "clip", "clip.rgb"},
      {"AddSuffix", "clip.RGB", "clip.RGB.rgb"},
      {"GetSuffix", "x.tar@2", "2"},
      {"GetSuffix", "x@2.tar", "tar"},
      {"GetSuffix", "dir.d/file", ""},
      {"GetSuffix", "name.", ""},
      {"GetDir", "/a/b/c", "/a/b"},
      {"GetDir", "/file", ""},
      {"GetDir", "file", ""},
      {"StripDir", "/a/b/c", "c"},
      {"StripDir", "a/b/", ""},
      {"StripDir", "plain", "plain"},
      {"BaseName", "/a/b/name.ext", "name"},
      {"BaseName", "a/b/", ""},
      {"BaseName", "take@3", "take"},
      {"BaseName", "dir/.hidden", ""},
      {"BaseName", "noext", "noext"},
  };
  for (const StrCase& c : cases) {
    std::string fn = c.fn;
    std::string got;
    // A row's fn must spell one of these names exactly: with no match, got stays empty, which a
    // row expecting "" would accept.
    if (fn == "StripSuffix") got = take(StrStripSuffix(c.input));
    if (fn == "AddSuffix") got = take(StrAddSuffix(c.input, "rgb"));
    if (fn == "GetSuffix") got = take(StrGetSuffix(c.input));
    if (fn == "GetDir") got = take(StrGetDir(c.input));
    if (fn == "StripDir") got = take(StrStripDir(c.input));
    if (fn == "BaseName") got = take(StrBaseName(c.input));
    EXPECT_EQ(got, c.expected) << fn << "(" << c.input << ")";
  }
}

TEST(Str, CatAddDirAndShifts) {
  EXPECT_EQ(take(StrCat("a", "/", "bc", nullptr)), "a/bc");
  // The list ends at the first null, and an empty list gives null rather than "".
  EXPECT_EQ(take(StrCat(nullptr, "x", nullptr)), "<null>");
  EXPECT_EQ(take(StrAddDir("", "x")), "x");
  EXPECT_EQ(take(StrAddDir("/", "x")), "/x");
  EXPECT_EQ(take(StrAddDir("d", "x")), "d/x");
  // A dot in a directory name does not count, nor does one with nothing after it. Otherwise the
  // result points at the separator itself, here index 3 of "a/b.c".
  EXPECT_EQ(StrFindSuffix("a.b/c", '.'), nullptr);
  EXPECT_EQ(StrFindSuffix("abc.", '.'), nullptr);
  const char* name = "a/b.c";
  EXPECT_EQ(StrFindSuffix(name, '.'), name + 3);

  char s[16] = "abcdef";
  StrDownShift(s, 2);
  EXPECT_STREQ(s, "cdef");
  // A shift longer than the string leaves it unchanged.
  StrDownShift(s, 9);
  EXPECT_STREQ(s, "cdef");
  StrUpShift(s, 2);
  // The up shift opens a gap of two characters at the front, which the test fills before comparing
  // the whole string.
  s[0] = 'x';
  s[1] = 'y';
  EXPECT_STREQ(s, "xycdef");

  const char* digits = "12a4";
  // The second pointer is inclusive: digits + 1 covers "12", while digits + 2 reaches the 'a'.
  EXPECT_EQ(StrIsInteger(digits, digits + 1), 1);
  EXPECT_EQ(StrIsInteger(digits, digits + 2), 0);
  EXPECT_EQ(StrIsInteger(digits + 2, digits + 1), 0);  // first is always tested
}

TEST(Tools, LineCleanUp) {
  struct Case {
    const char* input;
    const char* blank;
    const char* escaped;
  };
  const Case cases[] = {
      {"\t  a b \t", "a b", "\t  a b \t"},
      {"   ", "", "   "},
      {"", "", ""},
      {"x\\ty\\n", "x\\ty\\n", "x\ty\n"},
      {"\\b\\f\\r\\v", "\\b\\f\\r\\v", "\b\f\r\v"},
      {"keep \\q and \\", "keep \\q and \\", "keep \\q and \\"},
  };
  for (const Case& c : cases) {
    char line[64];
    strcpy(line, c.input);
    ToolsStripBlank(line);
    EXPECT_STREQ(line, c.blank) << "blank of [" << c.input << "]";
    // Both helpers edit in place, so the input is copied in again before the second one. An input
    // must fit line with its terminator.
    strcpy(line, c.input);
    ToolsStripEscaped(line);
    EXPECT_STREQ(line, c.escaped) << "escaped of [" << c.input << "]";
  }
  // Just one trailing newline goes, even when there are two.
  char nl[] = "text\n\n";
  ToolsStripNewLine(nl);
  EXPECT_STREQ(nl, "text\n");
  char mixed[] = "MiXed 1";
  ToolsStrupper(mixed);
  EXPECT_STREQ(mixed, "MIXED 1");
  ToolsStrlower(mixed);
  EXPECT_STREQ(mixed, "mixed 1");
  unsigned char pair[2] = {0x12, 0x34};
  ToolsSwapShort(pair);
  EXPECT_EQ(pair[0], 0x34);
  EXPECT_EQ(pair[1], 0x12);
}

// Reads the whole stream from the start and leaves it rewound, so a header reader can follow
// directly. The first rewind is also what lets a stream just written be read.
std::vector<unsigned char> contents(FILE* f) {
  rewind(f);
  std::vector<unsigned char> out;
  // An int, so that a 0xFF byte is not taken for EOF.
  int c;
  while ((c = fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
  rewind(f);
  return out;
}

TEST(MagicHeader, BinaryGoldenBytesAndReading) {
  FILE* f = tmpfile();
  ASSERT_TRUE(f);
  ASSERT_EQ(MagicWriteBinaryHeader(f, "Setup", 1.5f), 1);
  std::string expected = "MORVENIL TAVEX'S STUFFSetup";
  // The explicit length keeps the two zero bytes, at which a plain C string would end.
  expected += std::string("\x3f\xc0\x00\x00", 4);  // 1.5 as a big-endian float
  std::vector<unsigned char> bytes = contents(f);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);

  EXPECT_FLOAT_EQ(MagicReadBinaryHeader(f, "Setup"), 1.5f);
  rewind(f);
  EXPECT_EQ(MagicReadBinaryHeader(f, "Other"), -1.0f);
  fclose(f);

  // A device that takes nothing: the first write is short.
  FILE* full = fopen("/dev/full", "w");
  ASSERT_TRUE(full);
  // Unbuffered, so the failure shows in the write call itself; with a buffer it would surface only
  // at the flush.
  setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(MagicWriteBinaryHeader(full, "Setup", 1.5f), 0);
  fclose(full);

  FILE* shortFile = tmpfile();
  // 22 bytes of magic, 5 of type and just 1 of the float's 4.
  fwrite("MORVENIL TAVEX'S STUFFSetup\x3f", 1, 28, shortFile);
  rewind(shortFile);
  EXPECT_EQ(MagicReadBinaryHeader(shortFile, "Setup"), -1.0f);
  fclose(shortFile);

  FILE* wrongMagic = tmpfile();
  // One letter of the magic differs while type and value are intact, so the magic alone causes the
  // -1.
  fwrite("MORVENIL TAVEX'S STUFXSetup\x3f\xc0\x00\x00", 1, 31, wrongMagic);
  rewind(wrongMagic);
  EXPECT_EQ(MagicReadBinaryHeader(wrongMagic, "Setup"), -1.0f);
  fclose(wrongMagic);
}

TEST(MagicHeader, TextGoldenAndReading) {
  FILE* f = tmpfile();
  MagicWriteAsciiHeader(f, "Channels", 2.25f);
  std::vector<unsigned char> bytes = contents(f);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "MORVENIL TAVEX'S STUFF\nChannels\n2.25\n");
  EXPECT_FLOAT_EQ(MagicReadAsciiHeader(f, "Channels"), 2.25f);
  rewind(f);
  EXPECT_EQ(MagicReadAsciiHeader(f, "Keys"), -1.0f);
  fclose(f);

  FILE* untyped = tmpfile();
  // A null type leaves out the type line, and reading with null expects none.
  MagicWriteAsciiHeader(untyped, nullptr, 3.0f);
  bytes = contents(untyped);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "MORVENIL TAVEX'S STUFF\n3\n");
  EXPECT_FLOAT_EQ(MagicReadAsciiHeader(untyped, nullptr), 3.0f);
  fclose(untyped);

  FILE* missing = tmpfile();
  fputs("MORVENIL TAVEX'S STUFF\nChannels\n", missing);
  rewind(missing);
  EXPECT_EQ(MagicReadAsciiHeader(missing, "Channels"), -1.0f);
  fclose(missing);
}

TEST(Timestamp, DiffMsecBorrowsAcrossSeconds) {
  struct Case {
    long as, aus, bs, bus;
    int32_t expected;
  };
  // Seconds and microseconds are combined before rounding toward zero. In the first row 1000 ms -
  // 899.9 ms is 100.1, hence 100; truncating the microseconds separately would give 1000 - 899 =
  // 101.
  const Case cases[] = {
      {5, 100, 4, 900000, 100},
      {4, 900000, 5, 100, -100},
      {10, 0, 10, 0, 0},
      {7, 500000, 5, 250000, 2250},
      {5, 999, 5, 0, 0},
  };
  for (const Case& c : cases) {
    struct timeval a = {c.as, c.aus}, b = {c.bs, c.bus};
    EXPECT_EQ(TimestampDiffMsec(&a, &b), c.expected) << c.as << "." << c.aus << " - " << c.bs << "." << c.bus;
  }
  struct timeval now;
  EXPECT_EQ(TimestampNow(&now), &now);
  EXPECT_GT(now.tv_sec, 0);
  EXPECT_EQ(HostCpuType(), 0);
  EXPECT_EQ(HostOsType(), 0);
  int calls = 0;
  // Static, so the lambda below can reach the count without a capture and still convert to a plain
  // function pointer.
  static int* counter;
  counter = &calls;
  CallFunction(nullptr);
  CallFunction([] { ++*counter; });
  EXPECT_EQ(calls, 1);
}

// In a process started with standard input, output and error closed, files come back as 0, 1
// and 2: each is moved above them, closed where it was and kept closed on exec. Other
// descriptors and a failed open pass through. Runs in a child, whose exit status has a bit for
// each check that failed.
TEST(Descriptors, StandardOnesAreMovedAbove) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    for (int fd = 0; fd <= 2; ++fd) close(fd);
    int failed = 0;
    // open returns the lowest free descriptor, so these three come back as 0, 1 and 2 in order.
    for (int fd = 0; fd <= 2; ++fd)
      if (open("/dev/null", O_RDONLY) != fd) failed |= 1;
    for (int fd = 0; fd <= 2; ++fd) {
      const int moved = FdAboveStandard(fd);
      if (moved < 3) failed |= 2;
      if (fcntl(fd, F_GETFD) != -1) failed |= 4;
      if (moved >= 3 && !(fcntl(moved, F_GETFD) & FD_CLOEXEC)) failed |= 8;
    }
    // The standard numbers are free again by now, so the duplicate is requested at 10 or above to
    // get one that needs no move.
    const int other = fcntl(open("/dev/null", O_RDONLY), F_DUPFD, 10);
    if (other < 10 || FdAboveStandard(other) != other || fcntl(other, F_GETFD) == -1) failed |= 16;
    if (FdAboveStandard(-1) != -1) failed |= 32;
    // _exit skips the exit handlers and stdio buffers inherited from the parent. The bits add up
    // to at most 63, which fits the 8-bit exit status; 12, for example, means checks 4 and 8
    // failed.
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
