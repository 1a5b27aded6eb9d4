#include "channels/chPath_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace {

std::string Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

std::string Tmp(const char* name) { return std::string(ZELKO_TEST_TMP) + "/" + name; }

std::string Fixture(const char* name) {
  return std::string(ZELKO_SOURCE_DIR) + "/tests/channels/fixtures/" + name;
}

// The creation date changes with every write: its line is replaced by a fixed one.
std::string WithoutDate(std::string text) {
  size_t at = text.find("CreationDate ");
  if (at == std::string::npos) return text;
  size_t end = text.find('\n', at);
  return text.replace(at, end - at, "CreationDate Thu Jan  1 00:00:00 1970");
}

struct Owned {
  ChannelStruct* timing = ChAllocate("timing");
  ChPathStruct* path;
  Owned(const char* name, int32_t dimension)
      : path(ChPathAllocate(name, dimension, timing, nullptr)) {}
  ~Owned() {
    ChPathDispose(&path);
    ChDispose(&timing);
  }
};

// A 2D path of three keys, one with fixed mirrored tangents, and a closed 3D path.
void Build2D(ChPathStruct* path) {
  const float a[3] = {0, 0, 0}, b[3] = {100.5f, 20, 0}, c[3] = {50, -40.25f, 0};
  ChPathAddKey(path, 0, a);
  ChPathKeyStruct* k = ChPathAddKey(path, 12, b);
  ChPathAddKey(path, 25, c);
  ChPathSetContinuity(path, k, 2);
  const float handle[3] = {110, 30, 0};
  ChPathMoveTangent(path, k, 1, handle);
  ChPathUpdateCurve(path);
}

void Build3D(ChPathStruct* path) {
  const float p[4][3] = {{0, 0, 0}, {1, 2, 3}, {-4, 5, 6.5f}, {7, -8, 9}};
  for (int i = 0; i < 4; ++i) ChPathAddKey(path, float(i * 10), p[i]);
  ChPathSetClosed(path, 1);
  ChPathUpdateCurve(path);
}

void ExpectSameKeys(ChPathStruct* a, ChPathStruct* b) {
  ASSERT_EQ(ChPathGetSize(a), ChPathGetSize(b));
  EXPECT_EQ(a->dimension, b->dimension);
  EXPECT_EQ(a->closed, b->closed);
  for (ChPathKeyStruct *x = a->first, *y = b->first; x && y; x = x->next, y = y->next) {
    EXPECT_EQ(x->frame, y->frame);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(x->pos[i], y->pos[i], 1e-4f * (1 + std::fabs(x->pos[i])));
      EXPECT_NEAR(x->leftTangent[i], y->leftTangent[i], 1e-4f * (1 + std::fabs(x->leftTangent[i])));
      EXPECT_NEAR(x->rightTangent[i], y->rightTangent[i],
                  1e-4f * (1 + std::fabs(x->rightTangent[i])));
    }
    EXPECT_EQ(x->automatic, y->automatic);
    EXPECT_EQ(x->continuity, y->continuity);
    EXPECT_EQ(x->locked, y->locked);
    EXPECT_EQ(x->lockIndex, y->lockIndex);
  }
}

// Reads a file of the given text into a fresh path.
int ReadText(const std::string& text, Owned& into, const char* name = "in.path") {
  Spit(Tmp(name), text);
  return ChPathReadAscii(Tmp(name).c_str(), into.path);
}

}  // namespace

TEST(ChPathFile, GoldenFilesRoundTrip) {
  struct Case {
    const char* golden;
    int32_t dimension;
    void (*build)(ChPathStruct*);
  } cases[] = {{"path2d.path", 2, Build2D}, {"path3d.path", 3, Build3D}};
  for (const Case& c : cases) {
    Owned original("translation", c.dimension);
    c.build(original.path);
    std::string written = Tmp(c.golden);
    ASSERT_TRUE(ChPathSaveAscii(written.c_str(), original.path)) << c.golden;
    std::string text = Slurp(written);
    EXPECT_EQ(WithoutDate(text), Slurp(Fixture(c.golden))) << c.golden;
    EXPECT_NE(text.find("\n\nPath translation\n"), std::string::npos) << "empty line after date";

    Owned back("other name", 3);
    ASSERT_TRUE(ChPathReadAscii(Fixture(c.golden).c_str(), back.path)) << c.golden;
    EXPECT_STREQ(back.path->name, "other name");
    ExpectSameKeys(original.path, back.path);
    EXPECT_TRUE(back.path->dirty);
    EXPECT_NEAR(ChPathLength(back.path), ChPathLength(original.path), 1e-3f);
  }
}

TEST(ChPathFile, EmptyPathsArraysAndNames) {
  Owned empty("two words", 3);
  ASSERT_TRUE(ChPathSaveAscii(Tmp("empty.path").c_str(), empty.path));
  std::string text = Slurp(Tmp("empty.path"));
  EXPECT_NE(text.find("Path two words\n\tDimension 3\n\tClosed no\n\tSize 0\n\tEnd\n\n"),
            std::string::npos);
  EXPECT_EQ(text.find("Key"), std::string::npos);
  Owned back("x", 2);
  EXPECT_TRUE(ChPathReadAscii(Tmp("empty.path").c_str(), back.path));  // the blank name is skipped
  EXPECT_EQ(ChPathGetSize(back.path), 0);
  EXPECT_EQ(back.path->dimension, 3);

  Owned a("a", 2), b("b", 3);
  Build2D(a.path);
  Build3D(b.path);
  ChPathStruct* both[] = {a.path, b.path};
  ASSERT_TRUE(ChPathArraySaveAscii(Tmp("array.path").c_str(), both, 2));
  Owned ra("ra", 3), rb("rb", 3), rc("rc", 3);
  ChPathStruct* three[] = {ra.path, rb.path, rc.path};
  EXPECT_TRUE(ChPathArrayReadAscii(Tmp("array.path").c_str(), three, 2));
  ExpectSameKeys(a.path, ra.path);
  ExpectSameKeys(b.path, rb.path);
  EXPECT_FALSE(ChPathArrayReadAscii(Tmp("array.path").c_str(), three, 3));  // one too many
  ExpectSameKeys(b.path, rb.path);

  EXPECT_FALSE(ChPathReadAscii(Tmp("missing.path").c_str(), ra.path));
  EXPECT_FALSE(ChPathSaveAscii((Tmp("no such dir") + "/x.path").c_str(), a.path));
}

// Readers are lenient in the ways the files of other writers need: key lines in any order,
// unknown words between the block keywords, a key without its "End".
TEST(ChPathFile, LenientReading) {
  const std::string head = "ChannelPathFileVersion 1.2\nCreationDate today\n\nPath p\n";
  struct Case {
    const char* what;
    std::string body;
    int result;
    int32_t size;
    int32_t dimension;
    int32_t closed;
  } cases[] = {
      {"reordered key lines",
       "\tDimension 3\n\tClosed yes\n\tSize 1\n\tKey\n\t\tLockIndex 4\n\t\tPosition 1 2 3\n"
       "\t\tContinuity 2\n\t\tFrame 7\n\t\tLock yes\n\t\tAutomaticTangent no\n\t\tEnd\n\tEnd\n",
       1, 1, 3, 1},
      {"unknown words, Closed before Dimension",
       "\tClosed yes\n\tDimension 2\n\tColour red\n\tSize 0\n\tEnd\n", 1, 0, 2, 0},
      {"key without End",
       "\tDimension 3\n\tSize 2\n\tKey\n\t\tFrame 1\n\tKey\n\t\tFrame 2\n\t\tEnd\n\tEnd\n", 1, 2, 3,
       0},
      {"dimension above 3", "\tDimension 7\n\tSize 0\n", 1, 0, 3, 0},
      {"dimension below 2", "\tDimension -4\n\tSize 0\n", 1, 0, 2, 0},
  };
  for (const Case& c : cases) {
    Owned in("p", 3);
    EXPECT_EQ(ReadText(head + c.body, in), c.result) << c.what;
    EXPECT_EQ(ChPathGetSize(in.path), c.size) << c.what;
    EXPECT_EQ(in.path->dimension, c.dimension) << c.what;
    EXPECT_EQ(in.path->closed, c.closed) << c.what;
  }
  Owned in("p", 3);
  ASSERT_TRUE(ReadText(head + cases[0].body, in));
  ChPathKeyStruct* k = ChPathGetFirstKey(in.path);
  EXPECT_EQ(k->frame, 7);
  EXPECT_EQ(k->pos[2], 3);
  EXPECT_EQ(k->continuity, 2);
  EXPECT_EQ(k->lockIndex, 4);
  EXPECT_FALSE(k->automatic);
  EXPECT_TRUE(k->locked);
  // The lock index names no timing key: synchronisation passes it over.
  ChPathSetClosed(in.path, 0);
  EXPECT_EQ(ChGetSize(in.timing), 0);
}

// A closed path read back and reopened keeps its last key where it lies (on the first key),
// moved with the path, since the file holds no other place for it.
TEST(ChPathFile, AClosedPathReadBackReopensWithItsLastKeyWhereItLies) {
  const std::string text =
      "ChannelPathFileVersion 1.2\nCreationDate today\n\nPath p\n\tDimension 3\n\tClosed yes\n"
      "\tSize 3\n\tKey\n\t\tPosition 5 5 5\n\t\tEnd\n\tKey\n\t\tPosition 10 0 0\n\t\tEnd\n"
      "\tKey\n\t\tPosition 5 5 5\n\t\tEnd\n\tEnd\n";
  Owned in("p", 3);
  ASSERT_TRUE(ReadText(text, in));
  ASSERT_TRUE(ChPathGetClosed(in.path));
  const float offset[3] = {1, 2, 3};
  ChPathTranslate(in.path, offset);
  ChPathSetClosed(in.path, 0);
  const float* last = ChPathGetLastKey(in.path)->pos;
  EXPECT_EQ(last[0], 6);
  EXPECT_EQ(last[1], 7);
  EXPECT_EQ(last[2], 8);
}

// Cut, hostile and wrong files (a key number infinite or no number among them) fail with 0,
// quickly, keeping what was read.
TEST(ChPathFile, BadFilesFailWithoutHanging) {
  Owned original("translation", 3);
  Build3D(original.path);
  ASSERT_TRUE(ChPathSaveAscii(Tmp("whole.path").c_str(), original.path));
  const std::string whole = Slurp(Tmp("whole.path"));
  // Every cut before the last key's last line fails.
  const size_t lastLine = whole.rfind("LockIndex");
  for (size_t cut = 0; cut < lastLine; cut += 7) {
    Owned in("p", 3);
    EXPECT_EQ(ReadText(whole.substr(0, cut), in), 0) << "cut at " << cut;
    EXPECT_LE(ChPathGetSize(in.path), 4);
  }
  Owned cutInKey("p", 3);
  EXPECT_EQ(ReadText(whole.substr(0, whole.rfind("Lock yes")), cutInKey), 0);
  EXPECT_EQ(ChPathGetSize(cutInKey.path), 4);  // the cut key is kept with what it had

  const std::string head = "ChannelPathFileVersion 1.2\nPath p\n";
  const std::string longWord(5000, 'w');
  struct Case {
    const char* what;
    std::string text;
    int32_t keysKept;
  } cases[] = {
      {"no header", "Path p\n\tDimension 3\n\tSize 0\n", 0},
      {"no Path", "ChannelPathFileVersion 1.2\n" + longWord + "\n", 0},
      {"no Dimension", head + "\tSize 3\n\tKey\n", 0},
      {"no Size", head + "\tDimension 3\n\tClosed no\n" + longWord + "\n", 0},
      {"Size without value", head + "\tDimension 3\n\tSize", 0},
      {"Size not followed by Key", head + "\tDimension 3\n\tSize 1\n\tFrame 1\n", 0},
      {"huge Size", head + "\tDimension 3\n\tSize 2147483647\n\tKey\n\t\tFrame 1\n\t\tEnd\n\tEnd\n", 1},
      {"long word in a key", head + "\tDimension 3\n\tSize 1\n\tKey\n\t\tFrame 1\n" + longWord + "\n", 0},
      {"missing value", head + "\tDimension 3\n\tSize 1\n\tKey\n\t\tPosition 1 2\n", 0},
      {"missing End at the end", head + "\tDimension 3\n\tSize 1\n\tKey\n\t\tFrame 5\n", 1},
      {"infinite frame", head + "\tDimension 3\n\tSize 1\n\tKey\n\t\tFrame inf\n\t\tEnd\n\tEnd\n", 0},
      {"position no number", head + "\tDimension 3\n\tSize 1\n\tKey\n\t\tPosition 0 nan 0\n\t\tEnd\n\tEnd\n", 0},
      {"right tangent infinite",
       head + "\tDimension 3\n\tSize 1\n\tKey\n\t\tRightTangent 0 0 -inf\n\t\tEnd\n\tEnd\n", 0},
      {"left tangent no number",
       head + "\tDimension 3\n\tSize 1\n\tKey\n\t\tLeftTangent NaN 0 0\n\t\tEnd\n\tEnd\n", 0},
      {"second key infinite",
       head + "\tDimension 3\n\tSize 2\n\tKey\n\t\tFrame 1\n\t\tEnd\n\tKey\n\t\tFrame 10\n"
              "\t\tPosition infinity 0 0\n\t\tEnd\n\tEnd\n",
       1},
      // A count past the keys held makes no key of the next block's words.
      {"Size past the keys",
       head + "\tDimension 3\n\tSize 3\n\tKey\n\t\tFrame 1\n\t\tEnd\n\tEnd\nPath q\n\tDimension 3\n", 1},
      // A count below the keys held fails too, whether the last counted key has its "End" or not.
      {"Size below the keys",
       head + "\tDimension 3\n\tSize 1\n\tKey\n\t\tFrame 1\n\t\tEnd\n\tKey\n\t\tFrame 10\n\t\tEnd\n\tEnd\n", 1},
      {"Size below the keys, the last without End",
       head + "\tDimension 3\n\tSize 1\n\tKey\n\t\tFrame 1\n\tKey\n\t\tFrame 10\n\t\tEnd\n\tEnd\n", 1},
      {"cut after the last key's End", head + "\tDimension 3\n\tSize 1\n\tKey\n\t\tFrame 1\n\t\tEnd\n", 1},
  };
  for (const Case& c : cases) {
    Owned in("p", 3);
    // A reader that trusted "Size" would loop two thousand million times: the test's time
    // limit catches that, no clock here.
    EXPECT_EQ(ReadText(c.text, in), 0) << c.what;
    EXPECT_EQ(ChPathGetSize(in.path), c.keysKept) << c.what;
  }
  // A long word before "Dimension" is skipped like any other.
  Owned in("p", 3);
  EXPECT_EQ(ReadText(head + longWord + "\n\tDimension 2\n\tSize 0\n", in), 1);
  EXPECT_EQ(in.path->dimension, 2);
}

// A path holding a number the reader refuses is written as a block without keys and its save
// fails: the file still reads, and so do the blocks around it.
TEST(ChPathFile, APathTheReaderWouldRefuseIsWrittenWithoutKeysAndFails) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    void (*spoil)(ChPathStruct* path);
  } cases[] = {
      {"positions scaled past the float range",
       [](ChPathStruct* path) {
         const float factors[3] = {3e38f, 3e38f, 3e38f};
         ChPathScale(path, factors);
       }},
      {"positions moved past the float range",
       [](ChPathStruct* path) {
         const float offset[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
         ChPathTranslate(path, offset);
         ChPathTranslate(path, offset);
       }},
      {"a key added at no number",
       [](ChPathStruct* path) {
         const float p[3] = {std::nanf(""), 0, 0};
         ChPathAddKey(path, 50, p);
       }},
      {"a frame at infinity", [](ChPathStruct* path) { ChPathGetFirstKey(path)->frame = inf; }},
      {"a left tangent at infinity",
       [](ChPathStruct* path) { ChPathGetLastKey(path)->leftTangent[2] = -inf; }},
  };
  for (const Case& c : cases) {
    Owned bad("bad", 3), before("before", 2), after("after", 3);
    Build3D(bad.path);
    Build2D(before.path);
    Build3D(after.path);
    c.spoil(bad.path);
    EXPECT_EQ(ChPathSaveAscii(Tmp("refused.path").c_str(), bad.path), 0) << c.what;
    Owned back("back", 2);
    Build2D(back.path);
    EXPECT_EQ(ChPathReadAscii(Tmp("refused.path").c_str(), back.path), 1) << c.what;
    EXPECT_EQ(ChPathGetSize(back.path), 0) << c.what;

    ChPathStruct* three[] = {before.path, bad.path, after.path};
    EXPECT_EQ(ChPathArraySaveAscii(Tmp("refused-array.path").c_str(), three, 3), 0) << c.what;
    Owned ra("ra", 3), rb("rb", 3), rc("rc", 3);
    ChPathStruct* read[] = {ra.path, rb.path, rc.path};
    EXPECT_EQ(ChPathArrayReadAscii(Tmp("refused-array.path").c_str(), read, 3), 1) << c.what;
    SCOPED_TRACE(c.what);
    ExpectSameKeys(before.path, ra.path);
    EXPECT_EQ(ChPathGetSize(rb.path), 0);
    ExpectSameKeys(after.path, rc.path);
  }
}

// The file is created as root creates files for the user: never through a symbolic link.
TEST(ChPathFile, SaveFollowsNoSymbolicLink) {
  Owned p("p", 3);
  Build3D(p.path);
  const std::string target = Tmp("target"), link = Tmp("link.path");
  Spit(target, "keep me");
  unlink(link.c_str());
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(ChPathSaveAscii(link.c_str(), p.path), 0);
  EXPECT_EQ(Slurp(target), "keep me");

  const std::string plain = Tmp("plain.path");
  ASSERT_TRUE(ChPathSaveAscii(plain.c_str(), p.path));
  struct stat st;
  ASSERT_EQ(stat(plain.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  EXPECT_EQ(st.st_uid, getuid());
}
