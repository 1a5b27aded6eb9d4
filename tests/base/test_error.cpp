/*
 * Checks how the error table is read, how reports are numbered and worded, and how the program
 * recovers from them. A report leaves its call as an ErrorUnwind, which unwound catches; the
 * Handler tests then call ErrorHandler, as the recovery point would. Hooks installed by
 * installRecorders append each step to Trace, so its order can be compared. Paths that end the
 * program run in a child process, whose Trace reaches the parent only as text on standard error.
 * Table, hooks and flags are globals, so the fixtures put them back after each test.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/message.h"

namespace {

const char* const RealErrors = ZELKO_SOURCE_PATH("/home/bin/res/error.res");
const char* const RealMessages = ZELKO_SOURCE_PATH("/home/bin/res/message.res");

// Replaces a file of the same name left by an earlier run and returns the path to hand to
// ErrorRead.
std::string fixture(const char* name, const std::string& text) {
  std::string path = std::string(ZELKO_TEST_TMP) + "/" + name;
  FILE* f = fopen(path.c_str(), "w");
  fputs(text.c_str(), f);
  fclose(f);
  return path;
}

// An unwinding report: its number and fatal flag, or number -99 when the call returned.
ErrorUnwind unwound(const std::function<void()>& call) {
  try {
    call();
  } catch (const ErrorUnwind& e) {
    return e;
  }
  return ErrorUnwind(-99, false);
}

// A number past the table is undefined whatever file an earlier test read.
TEST(Error, UndefinedEntryReportsItsNumber) {
  try {
    Error(ErrorCount);
    FAIL() << "Error returned";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, ErrorCount);
    EXPECT_FALSE(e.fatal);
    // A number outside the table is reported by its value; an unused number inside it gets the
    // "SYSTEM : UNKNOWN ERROR" text instead.
    EXPECT_EQ(std::string(ERROR_Buffer), "Error : " + std::to_string(ErrorCount));
  }
}

// ErrorRead replaces the one global table, so the real file is read again after each test that
// loaded its own. The fatal flag is lowered here because reports only raise it.
class ErrorFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ERROR_FatalFlag = 0;
    ErrorRead(RealErrors);
  }
  void TearDown() override {
    ERROR_FatalFlag = 0;
    ErrorRead(RealErrors);
  }
};

TEST_F(ErrorFile, GoodFileNumbersEntriesAndTexts) {
  // An entry without "= n" takes the previous number plus one: B is 6, D 13, F 22, I 41. An entry
  // with no usable comment still uses up its number, as NOTE does with 21. The number before the
  // colon is the help subject, the rest is the text with its outer blanks removed. Reading ends at
  // 800, so AFTER, which would be out of range, does no harm.
  std::string path = fixture("good.res",
                             "\n"
                             "A = 5 /* 3: first %d */\n"
                             "   \n"
                             "B /* 0: next */\n"
                             "  C = 12 /* 7 no colon */\n"
                             "D /* 4:    padded text   */\n"
                             "E = 20 /* 0: tab\\there */\n"
                             "NOTE = 21 no comment here\n"
                             "F /* 2: x = y */\n"
                             "G = 30 /* 0: " + std::string(183, 'y') + " */\n"  // 199 characters
                             "H = 40 /* 4294967303: past 32 bits */\n"
                             "I /* -4294967303: below them */\n"
                             "LAST = 800 /* 9: end */\n"
                             "AFTER = 801 /* 0: never read */\n");
  ErrorRead(path.c_str());
  struct Case {
    int n;
    const char* text;
    int help;
  };
  // The help numbers of 40 and 41 are plus and minus (2^32 + 7). Cut to 32 bits they would look
  // like 7 and -7; they are held at the limits instead.
  const Case cases[] = {
      {0, "SYSTEM : UNKNOWN ERROR", 0}, {5, "first %d", 3},
      {6, "next", 0},                   {7, "SYSTEM : UNKNOWN ERROR", 0},
      {12, "SYSTEM : UNKNOWN ERROR", 0}, {13, "padded text", 4},
      {20, "tab\there", 0},             {21, "SYSTEM : UNKNOWN ERROR", 0},
      {22, "x = y", 2},                 {31, "SYSTEM : UNKNOWN ERROR", 0},
      {40, "past 32 bits", INT32_MAX},  {41, "below them", INT32_MIN},
      {800, "end", 9},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(ErrorText(c.n), c.text) << c.n;
    EXPECT_EQ(ErrorHelp(c.n), c.help) << c.n;
  }
  EXPECT_EQ(std::string(ErrorText(30)), std::string(183, 'y'));
  // The table text is the format for the report's arguments: "first %d" with 17. The entry's help
  // number goes to HelpSubject.
  ErrorUnwind e = unwound([] { Error(5, 17); });
  EXPECT_EQ(e.number, 5);
  EXPECT_STREQ(ERROR_Buffer, "first 17");
  EXPECT_EQ(HelpSubject, 3);
  unwound([] { Error(7); });
  EXPECT_STREQ(ERROR_Buffer, "SYSTEM : UNKNOWN ERROR");
}

TEST_F(ErrorFile, ShortOrMissingFileIsAFatalSystemReport) {
  // The file stops at 799, one short of the final entry 800, so it counts as incomplete.
  std::string path = fixture("short.res", "A = 5 /* 0: a */\nB = 799 /* 0: b */\n");
  ErrorUnwind e = unwound([&] { ErrorRead(path.c_str()); });
  EXPECT_TRUE(e.fatal);
  EXPECT_NE(e.number, 0);  // never taken for an abandoned operation
  EXPECT_EQ(std::string(ERROR_Buffer), "UNIX : No data available. " + path);

  std::string missing = std::string(ZELKO_TEST_TMP) + "/missing.res";
  e = unwound([&] { ErrorRead(missing.c_str()); });
  EXPECT_EQ(e.number, ENOENT);
  EXPECT_EQ(std::string(ERROR_Buffer), "UNIX : No such file or directory. " + missing);
}

TEST_F(ErrorFile, MisplacedNumbersEndTheProgram) {
  struct Case {
    const char* name;
    std::string text;
    const char* report;
  };
  // In down.res B has already taken 6 as the number after 5, so C = 6 does not go up. In above.res
  // 801 lies past the last entry, 800. The reports are regular expressions, hence the escaped
  // asterisks.
  const Case cases[] = {
      {"down.res", "A = 5 /* 3: text */\nB /* 0: next */\nC = 6 /* 0: x */\n",
       "ILLEGAL Error Number in file .*down.res\nLine 3\nC = 6 /\\* 0: x \\*/\n\a"},
      {"above.res", "A = 801 /* 0: x */\n", "ILLEGAL Error Number in file .*above.res\nLine 1\n"},
      {"long.res", "A = 1 /* 0: " + std::string(300, 'x') + " */\n",
       "Line too long in file .*long.res\nLine 1\n"},
  };
  for (const Case& c : cases) {
    std::string path = fixture(c.name, c.text);
    // These faults call exit instead of unwinding, so each runs in a child process and its
    // standard error is matched.
    EXPECT_EXIT(ErrorRead(path.c_str()), ::testing::ExitedWithCode(1), c.report) << c.name;
  }
}

TEST_F(ErrorFile, ReportsFillTheBuffer) {
  unwound([] { Error(300, "first"); });
  EXPECT_STREQ(ERROR_Buffer, "EVAL : Too many variables : first");

  // Abandoning keeps the previous text.
  for (int n : {0, -1}) {
    // Zero and negative numbers both abandon the operation, and both are reported as 0.
    ErrorUnwind e = unwound([n] { Error(n); });
    EXPECT_EQ(e.number, 0);
    EXPECT_EQ(ERROR_Number, 0);
    EXPECT_STREQ(ERROR_Buffer, "EVAL : Too many variables : first");
  }
  ErrorUnwind e = unwound([] { ErrorAbort(); });
  EXPECT_EQ(e.number, 0);
  EXPECT_STREQ(ERROR_Buffer, "EVAL : Too many variables : first");

  std::string longText(500, 'z');
  unwound([&] { Error(300, longText.c_str()); });
  // The 500 letters are cut so that the text holds 199 characters before its terminating zero.
  EXPECT_EQ(strlen(ERROR_Buffer), 199u);

  unwound([] { Error(900); });
  EXPECT_STREQ(ERROR_Buffer, "Error : 900");

  // ErrorUnix takes its number and the system's wording from errno, so errno is set directly
  // before the call.
  errno = ENOENT;
  e = unwound([] { ErrorUnix("open %s", "x.cfg"); });
  EXPECT_EQ(e.number, ENOENT);
  EXPECT_FALSE(e.fatal);
  EXPECT_STREQ(ERROR_Buffer, "UNIX : No such file or directory. open x.cfg");
  errno = 0;
  e = unwound([] { ErrorUnix("nothing"); });
  // With errno at 0 the report has number 0, which the handler treats as an abandoned operation.
  EXPECT_EQ(e.number, 0);

  EXPECT_EQ(ERROR_FatalFlag, 0);
  e = unwound([] { ErrorFatal(304); });
  EXPECT_TRUE(e.fatal);
  EXPECT_EQ(ERROR_FatalFlag, 1);
  unwound([] { Error(304); });
  EXPECT_EQ(ERROR_FatalFlag, 1);  // never cleared by a report

  // The name holds a "%s" on purpose: it must appear in the report as it is and not be used as a
  // format.
  ErrorHooks.imageFileName = [] { return "/tmp/pic%s.sgi"; };
  errno = EACCES;
  unwound([] { ErrorImage(); });
  EXPECT_STREQ(ERROR_Buffer, "UNIX : Permission denied. /tmp/pic%s.sgi");
  // The ErrorFile fixture does not reset hooks, so this one is removed here.
  ErrorHooks.imageFileName = nullptr;
}

// A trapping instruction: an integer division by zero raises SIGFPE at the instruction itself,
// where the handler may unwind (raise() is declared not to throw). The sanitizer would stop at
// the division before it traps.
__attribute__((no_sanitize("integer-divide-by-zero"))) void divideByZero() {
  // volatile keeps the compiler from working out or dropping the division, so it really is
  // executed.
  volatile int zero = 0;
  volatile int quotient = 1 / zero;
  (void)quotient;
}

TEST_F(ErrorFile, FloatingPointSignalAbandonsAndStaysUsable) {
  signal(SIGFPE, ErrorSignalFPE);
  // Leaves a known text in the buffer; the signal's report must keep it and set only the number,
  // from errno.
  unwound([] { Error(304); });
  // The handler is left by an exception and not by a return. The second round shows that the
  // signal is still delivered afterwards.
  for (int round = 0; round < 2; ++round) {
    errno = EDOM;
    ErrorUnwind e = unwound(divideByZero);
    EXPECT_EQ(e.number, EDOM) << round;
    EXPECT_EQ(ERROR_Number, EDOM);
    EXPECT_STREQ(ERROR_Buffer, "EVAL : Unbalanced parentheses");
  }
  signal(SIGFPE, SIG_DFL);
}

// The handler's steps, recorded in the order it takes them.
std::vector<std::string> Trace;
// Read by the handler through graphicsInitFlag: 1 means the message goes to the box, 0 to standard
// error.
int32_t GraphicsUp = 0;
// The fake Escape key is down from the third poll on, so the wait is seen to repeat and then ends.
int EscapePolls = 0;

void installRecorders() {
  ErrorRestoreHooks& h = ErrorHooks;
  // Clears every hook first, so nothing set by an earlier test stays behind.
  h = {};
  h.graphicsInitFlag = &GraphicsUp;
  h.unlockVolume = [] { Trace.push_back("UnlockVolume"); };
  h.cursorOn = [] { Trace.push_back("CursorOn"); };
  h.menuErrorReset = [](int32_t n) { Trace.push_back("MenuErrorReset " + std::to_string(n)); };
  h.vtrError = [] { Trace.push_back("VtrError"); };
  h.paintCaptureUnInit = [] { Trace.push_back("PaintCaptureUnInit"); };
  h.paintApplyUnInit = [] { Trace.push_back("PaintApplyUnInit"); };
  h.graphicsKnownState = [] { Trace.push_back("GraphicsKnownState"); };
  h.graphicsScreen = [] { Trace.push_back("GraphicsScreen"); };
  h.cursorChange = [](int g) { Trace.push_back("CursorChange " + std::to_string(g)); };
  h.reelRemoveEmptyClips = [] { Trace.push_back("ReelRemoveEmptyClips"); };
  h.clipClearSelectedFrames = [] { Trace.push_back("ClipClearSelectedFrames"); };
  h.pointerStart = [] { Trace.push_back("PointerStart"); };
  h.menuDisplay = [] { Trace.push_back("MenuDisplay"); };
  h.ringBell = [] { Trace.push_back("ringbell"); };
  h.escapeDown = [] {
    Trace.push_back("escape?");
    return ++EscapePolls >= 3 ? 1 : 0;
  };
  h.pointerWaitOff = [] { Trace.push_back("PointerWaitOff"); };
  // The last step before the program exits, and so the place to print the whole Trace for the
  // parent process to match.
  h.framesUnInit = [] {
    Trace.push_back("FramesUnInit");
    std::string all;
    for (const std::string& s : Trace) all += s + ";";
    fprintf(stderr, "trace:%s\n", all.c_str());
  };
  // MessageDrawBox is not part of ErrorHooks, so TearDown has to clear it separately.
  MessageDrawBox = [](const char* text) { Trace.push_back(std::string("message ") + text); };
}

// The steps expected whenever graphics are up, in order. The N in the third is filled in by
// restoreWith.
const std::vector<std::string> RestoreSteps = {
    "UnlockVolume",       "CursorOn",       "MenuErrorReset N", "VtrError",
    "PaintCaptureUnInit", "PaintApplyUnInit", "GraphicsKnownState", "GraphicsScreen",
    "CursorChange 1",     "ReelRemoveEmptyClips", "ClipClearSelectedFrames", "PointerStart",
};

std::vector<std::string> restoreWith(int n) {
  std::vector<std::string> steps = RestoreSteps;
  // Index 2 is the MenuErrorReset entry, the one step that receives the report's number.
  steps[2] = "MenuErrorReset " + std::to_string(n);
  return steps;
}

// Starts each test as a running program: graphics up, start-up finished (ErrorOk 1), no shutdown.
// Tests change one of these to reach another path. The base SetUp and TearDown must be called by
// hand, since overriding them replaces them.
class Handler : public ErrorFile {
 protected:
  void SetUp() override {
    ErrorFile::SetUp();
    MessageRead(RealMessages);
    installRecorders();
    Trace.clear();
    EscapePolls = 0;
    GraphicsUp = 1;
    ErrorOk = 1;
    HelpMode = 0;
    ErrorShuttingDown = 0;
  }
  void TearDown() override {
    ErrorHooks = {};
    MessageDrawBox = nullptr;
    ErrorOk = 0;
    ErrorShuttingDown = 0;
    ErrorFile::TearDown();
  }
};

TEST_F(Handler, AbandonRestoresAndShowsNothing) {
  // Number 0 runs the restore steps only: no redraw, message or bell follows.
  unwound([] { Error(0); });
  ErrorHandler();
  EXPECT_EQ(Trace, restoreWith(0));

  Trace.clear();
  errno = 0;
  unwound([] { ErrorUnix("no code"); });
  ErrorHandler();
  EXPECT_EQ(Trace, restoreWith(0));
}

TEST_F(Handler, ErrorAfterStartUpIsShownAndTheLoopGoesOn) {
  unwound([] { Error(304); });
  ErrorHandler();
  // After the restore steps come the redraw, the message, the bell and PointerWaitOff, and then
  // the handler returns to its caller.
  std::vector<std::string> expected = restoreWith(304);
  for (const char* s : {"MenuDisplay", "message EVAL : Unbalanced parentheses", "ringbell",
                        "PointerWaitOff"})
    expected.push_back(s);
  EXPECT_EQ(Trace, expected);
}

TEST_F(Handler, FatalOrStartUpErrorWaitsForEscapeAndExits) {
  // A fatal report skips MenuDisplay and, instead of PointerWaitOff, polls Escape three times and
  // ends with FramesUnInit. The question marks are escaped because this is a regular expression.
  const char* fatalTrace =
      "trace:UnlockVolume;CursorOn;MenuErrorReset 304;VtrError;PaintCaptureUnInit;"
      "PaintApplyUnInit;GraphicsKnownState;GraphicsScreen;CursorChange 1;"
      "ReelRemoveEmptyClips;ClipClearSelectedFrames;PointerStart;"
      "message EVAL : Unbalanced parentheses;ringbell;escape\\?;escape\\?;escape\\?;FramesUnInit;";
  EXPECT_EXIT(
      {
        unwound([] { ErrorFatal(304); });
        ErrorHandler();
      },
      ::testing::ExitedWithCode(1), fatalTrace);

  // During start-up a plain error ends the program the same way, menus redrawn first.
  ErrorOk = 0;
  // The child's changes to Trace and EscapePolls do not reach this process, so the second child
  // starts with both still empty.
  EXPECT_EXIT(
      {
        unwound([] { Error(304); });
        ErrorHandler();
      },
      ::testing::ExitedWithCode(1), "PointerStart;MenuDisplay;message EVAL.*FramesUnInit;");
}

TEST_F(Handler, WithoutGraphicsTheTextGoesToStandardError) {
  GraphicsUp = 0;
  unwound([] { ErrorAbort(); });
  ErrorHandler();  // returns: start-up runs again
  EXPECT_TRUE(Trace.empty());
  // Without graphics no restore step runs: the text and a bell go to standard error, and
  // FramesUnInit is the only step in the trace.
  EXPECT_EXIT(
      {
        unwound([] { Error(300, "line"); });
        ErrorHandler();
      },
      ::testing::ExitedWithCode(1), "EVAL : Too many variables : line\n\a(.|\n)*trace:FramesUnInit;");
}

TEST_F(Handler, ErrorLateInShutDownNeverResumesTheLoop) {
  // Static, so that the lambda can set it without a capture; the assignment below resets it when
  // the test is repeated.
  static int laterStepRan;
  laterStepRan = 0;
  ErrorShuttingDown = 1;
  testing::internal::CaptureStderr();
  // ErrorShutdownStep catches the report and prints it, so the next step still runs;
  // ErrorShutdownStatus then returns 1 to keep the failure known.
  ErrorShutdownStep([] { Error(300, "saving status"); });
  ErrorShutdownStep([] { laterStepRan = 1; });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(laterStepRan, 1);
  EXPECT_EQ(err, "EVAL : Too many variables : saving status\n");
  EXPECT_EQ(ErrorShutdownStatus(), 1);

  // A report that still reaches the recovery point ends the program, failing.
  EXPECT_EXIT(
      {
        unwound([] { Error(304); });
        ErrorHandler();
      },
      ::testing::ExitedWithCode(1), "EVAL : Unbalanced parentheses");
}

// A restore step or the redraw raising a report of its own is skipped: the handler goes on
// to its end and shows the report it is handling.
TEST_F(Handler, FailingStepsAreSkippedAndTheReportIsStillShown) {
  // The step is recorded before it raises, so the expected trace is the same as without the
  // failure.
  ErrorHooks.graphicsScreen = [] {
    Trace.push_back("GraphicsScreen");
    Error(300, "in a restore step");
  };
  ErrorHooks.menuDisplay = [] {
    Trace.push_back("MenuDisplay");
    Error(300, "in the redraw");
  };
  unwound([] { Error(304); });
  ErrorHandler();
  std::vector<std::string> expected = restoreWith(304);
  for (const char* s : {"MenuDisplay", "message EVAL : Unbalanced parentheses", "ringbell",
                        "PointerWaitOff"})
    expected.push_back(s);
  EXPECT_EQ(Trace, expected);
  // The nested reports carry number 300 and their own text, yet number and buffer are those of the
  // first report again.
  EXPECT_EQ(ERROR_Number, 304);
  EXPECT_STREQ(ERROR_Buffer, "EVAL : Unbalanced parentheses");

  // During start-up the program still waits for Escape and ends failing.
  ErrorOk = 0;
  // The failing hooks are still installed, so this covers the same failures on the path that
  // exits.
  EXPECT_EXIT(
      {
        unwound([] { Error(304); });
        ErrorHandler();
      },
      ::testing::ExitedWithCode(1),
      "GraphicsScreen;CursorChange 1;.*MenuDisplay;message EVAL : Unbalanced parentheses;"
      "ringbell;escape\\?;escape\\?;escape\\?;FramesUnInit;");
}

}  // namespace
