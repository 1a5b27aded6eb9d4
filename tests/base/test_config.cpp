/*
 * Runs the configuration reader on small files written to the test directory and checks the
 * variables, report numbers and standard error text that come out. Most tests name their file
 * through ConfigDefault, call ConfigParse and read the result back with EvalString. The keyword
 * test instead hands single lines to ConfigParseCommands, with a table whose handlers record their
 * arguments in Taken. Variables, ConfigOk and ConfigDefault are globals, so the fixture resets
 * them around each test; a test that provokes a fatal report lowers ERROR_FatalFlag itself.
 */
#include "base/config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/error.h"
#include "base/eval.h"

namespace {

// Written by the handlers below and cleared before each case, so an empty string means that no
// handler ran.
std::string Taken;

// Arguments start at EvalChar[1]. The prefix tells which handler ran, as Image and ImageInLut may
// get the same argument.
void takeImage() { Taken = std::string("image:") + EvalChar[1]; }
void takeImageInLut() { Taken = std::string("inlut:") + EvalChar[1]; }
// The brackets make an empty argument visible: "Dve one" gives "dve:[one][]".
void takeDve() { Taken = std::string("dve:[") + EvalChar[1] + "][" + EvalChar[2] + "]"; }

// The first number limits the arguments: "Dve a,b,c" has three against 2 and raises 301. "Image"
// is also the start of "ImageInLut", so the pair shows that a keyword must match whole. The null
// row ends the table.
const ConfigCommand Table[] = {
    {"Image", 1, 0, takeImage},
    {"ImageInLut", 1, 0, takeImageInLut},
    {"Dve", 2, 0, takeDve},
    {nullptr, 0, 0, nullptr},
};

class Config : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res")); }
  void SetUp() override {
    EvalReset();
    ConfigOk = 0;
    // Bare file names are looked up in this directory; the final 1 replaces a value already in the
    // environment.
    setenv("ZELKO_CONFIG", ZELKO_TEST_TMP, 1);
  }
  void TearDown() override {
    EvalReset();
    unsetenv("ZELKO_CONFIG");
    strcpy(ConfigDefault, "default");
  }
  // The length is passed to fwrite, so zero bytes inside the text reach the file. A failed
  // ASSERT_TRUE leaves only this function, not the test that called it.
  static void write(const char* name, const std::string& text) {
    std::string path = std::string(ZELKO_TEST_TMP) + "/" + name;
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
};

TEST_F(Config, KeywordNeedsABlankOrACommaAfterIt) {
  struct Case {
    const char* line;
    int taken;
    const char* result;
  };
  const Case cases[] = {
      {"Image sgi", 1, "image:sgi"},
      {"image sgi", 1, "image:sgi"},
      {"IMAGE\tsgi", 0, ""},  // the reader turns tabs into blanks before this
      {"ImageInLut film", 1, "inlut:film"},
      {"Image", 0, ""},
      {"Imagesgi", 0, ""},
      {"Dve,path", 1, "dve:[][path]"},
      {"dve a , b", 1, "dve:[a][b]"},
      {"Dve one", 1, "dve:[one][]"},
      {"Other x", 0, ""},
  };
  for (const Case& c : cases) {
    Taken.clear();
    EXPECT_EQ(ConfigParseCommands(c.line, Table), c.taken) << c.line;
    EXPECT_EQ(Taken, c.result) << c.line;
  }
  // Too many arguments; a comma right after the keyword starts an empty first one.
  for (const char* line : {"Dve a,b,c", "Image,sgi"}) {
    // "Image,sgi" makes two arguments, an empty one and "sgi", where Image takes one.
    try {
      ConfigParseCommands(line, Table);
      ADD_FAILURE() << line << " taken";
    } catch (const ErrorUnwind& e) {
      EXPECT_EQ(e.number, 301) << line;
    }
  }
}

TEST_F(Config, CommentsBlanksAndAssignments) {
  // The text after a closing comment mark is still parsed, so beta and zeta are set although their
  // lines begin inside or with a comment.
  write("test.cfg",
        "# a comment line\n"
        "   \t \n"
        "alpha = 2*3\n"
        "/* a comment opened here\n"
        "hidden = 1\n"
        "unknown keyword inside a comment\n"
        "closed here */ beta = alpha+1\n"
        "\t epsilon\t= 4  \n"
        "delta = 1 # 2\n"
        "/* one line */\n"
        "/* twice */ /* again */ zeta = 9\n");
  strcpy(ConfigDefault, "test");
  testing::internal::CaptureStderr();
  ConfigParse();
  std::string err = testing::internal::GetCapturedStderr();
  std::string path = std::string(ZELKO_TEST_TMP) + "/test.cfg";
  // The whole output is compared, so an extra warning would fail the test.
  EXPECT_EQ(err, "CONFIG     : " + path + "\n");
  EXPECT_STREQ(ConfigFileName, path.c_str());
  EXPECT_EQ(ConfigOk, 1);
  EXPECT_EQ(EvalString("alpha"), 6);
  EXPECT_EQ(EvalString("beta"), 7);
  EXPECT_EQ(EvalString("epsilon"), 4);
  EXPECT_EQ(EvalString("delta"), 3);  // "#" after the first character is exclusive or
  EXPECT_EQ(EvalString("zeta"), 9);
  // A name without a value evaluates to 0, which shows that the line inside the comment was
  // skipped.
  EXPECT_EQ(EvalString("hidden"), 0);
  // alpha, beta, epsilon, delta and zeta; looking up hidden has not added a sixth.
  EXPECT_EQ(TotalVariables, 5);
}

TEST_F(Config, UnknownKeywordIsFatal290WithLineNumber) {
  write("bad.cfg", "alpha = 1\n# note\nunknownkeyword 5\nbeta = 2\n");
  strcpy(ConfigDefault, "bad");
  testing::internal::CaptureStderr();
  try {
    ConfigParse();
    FAIL() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 290);
    EXPECT_TRUE(e.fatal);
    EXPECT_STREQ(ERROR_Buffer, "CONFIG : Unknown keyword at line 3 : unknownkeyword 5");
  }
  // The capture must be ended after the exception as well, since only one can be open at a time.
  testing::internal::GetCapturedStderr();
  ERROR_FatalFlag = 0;
  EXPECT_EQ(ConfigOk, 0);
  EXPECT_EQ(EvalString("beta"), 0);
}

TEST_F(Config, LineFillingTheBufferExactlyIsRead) {
  std::string text = "#" + std::string(1022, 'x') + "\nbeta = 2\n";  // 1023 and the newline
  write("full.cfg", text.c_str());
  strcpy(ConfigDefault, "full");
  testing::internal::CaptureStderr();
  ConfigParse();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(EvalString("beta"), 2);
}

TEST_F(Config, OverlongLineIsAnError) {
  // The excess is all blanks: cutting the line short would quietly give alpha = 1 and lose the
  // "+1".
  std::string text = "alpha = 1" + std::string(1100, ' ') + "+1\n";
  write("long.cfg", text.c_str());
  strcpy(ConfigDefault, "long");
  testing::internal::CaptureStderr();
  try {
    ConfigParse();
    FAIL() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 289);
  }
  testing::internal::GetCapturedStderr();
  ERROR_FatalFlag = 0;
}

TEST_F(Config, AZeroByteEndsTheLinesTextButNotItsLength) {
  // Built by count, because a "\0" literal converts to an empty string.
  const std::string nul(1, '\0');
  struct Case {
    const char* what;
    std::string text;
    int error;              // 0: read to the end
    const char* message;    // the fatal report, when there is one
    int zz;                 // the variable the line's tail would set
  };
  // Lengths before the newline: the first line has 1 + 1 + 1021 + 6 = 1029 characters and is
  // refused, the second has 1023 and just fits. In the short line the text ends at the zero byte,
  // so zz stays 3.
  const Case cases[] = {
      {"overlong comment", "#" + nul + std::string(1021, 'x') + "zz = 2\n", 289,
       "CONFIG : Line 1 too long", 0},
      {"full comment, then a bad line", "#" + nul + std::string(1021, 'x') + "\nunknownkeyword 5\n",
       290, "CONFIG : Unknown keyword at line 2 : unknownkeyword 5", 0},
      {"short line", "zz = 3" + nul + "zz = 4\n", 0, nullptr, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one fixture, so variables and the fatal flag are cleared here for each.
    EvalReset();
    ERROR_FatalFlag = 0;
    write("nul.cfg", c.text);
    strcpy(ConfigDefault, "nul");
    testing::internal::CaptureStderr();
    int error = 0;
    try {
      ConfigParse();
    } catch (const ErrorUnwind& e) {
      error = e.number;
    }
    testing::internal::GetCapturedStderr();
    ERROR_FatalFlag = 0;
    EXPECT_EQ(error, c.error);
    if (c.message) {
      EXPECT_STREQ(ERROR_Buffer, c.message);
    }
    EXPECT_EQ(EvalString("zz"), c.zz);
  }
}

TEST_F(Config, MissingFileWarnsAndLeavesConfigOkZero) {
  strcpy(ConfigDefault, "absent");
  testing::internal::CaptureStderr();
  ConfigParse();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "CONFIG     : Warning - could not read " + std::string(ZELKO_TEST_TMP) +
                     "/absent.cfg\n");
  EXPECT_EQ(ConfigOk, 0);
}

// A file that opens but will not read is no configuration either, not an empty one.
TEST_F(Config, AFileThatCannotBeReadWarnsAsAMissingOne) {
  const std::string dir = ZELKO_TEST_TMP;
  std::filesystem::create_directories(dir + "/folder.cfg");
  // Links left by an earlier run are removed first, as create_symlink throws when the name exists.
  // loop.cfg points to itself and cannot be opened at all.
  std::filesystem::remove(dir + "/loop.cfg");
  std::filesystem::create_symlink("loop.cfg", dir + "/loop.cfg");
  std::filesystem::remove(dir + "/failing.cfg");
  std::filesystem::create_symlink("/proc/self/mem", dir + "/failing.cfg");  // reads give EIO
  for (const char* name : {"absent", "folder", "loop", "failing"}) {
    SCOPED_TRACE(name);
    ConfigOk = 0;
    strcpy(ConfigDefault, name);
    testing::internal::CaptureStderr();
    ConfigParse();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string warning = "CONFIG     : Warning - could not read " + dir + "/" + name + ".cfg\n";
    // Only the end of the output is compared, so lines written before the warning are allowed.
    EXPECT_TRUE(err.size() >= warning.size() && err.compare(err.size() - warning.size(), warning.size(), warning) == 0)
        << err;
    EXPECT_EQ(ConfigOk, 0);
  }
}

TEST_F(Config, FileNameRules) {
  write("named.cfg", "alpha = 5\n");
  struct Case {
    std::string name;
    std::string expected;
  };
  const std::string dir = ZELKO_TEST_TMP;
  // A bare name gets the directory and ".cfg", a name with a directory keeps it, and an existing
  // ".cfg" is not doubled.
  const Case cases[] = {
      {"named", dir + "/named.cfg"},
      {dir + "/named.cfg", dir + "/named.cfg"},
      {dir + "/other", dir + "/other.cfg"},
      // Another extension stays part of the name, as every path the library builds.
      {"named.conf", dir + "/named.conf.cfg"},
  };
  for (const Case& c : cases) {
    strcpy(ConfigDefault, c.name.c_str());
    testing::internal::CaptureStderr();
    ConfigParse();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(ConfigFileName), c.expected) << c.name;
  }
  // The later cases name files this test does not write; alpha keeps the value read from
  // named.cfg.
  EXPECT_EQ(EvalString("alpha"), 5);
}

}  // namespace
