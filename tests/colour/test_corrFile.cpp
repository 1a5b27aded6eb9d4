// Correction files: the text of a fresh record against a golden file, reading back what was
// written, hand-written files, the crop rescale, damaged files and the safe creation.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "channels/channel.h"
#include "colour/corrFile.h"
#include "tests/support/unwritable_channel.h"

namespace {

struct RecordDeleter {
  void operator()(Correction* c) const { CorrDispose(&c); }
};
using Record = std::unique_ptr<Correction, RecordDeleter>;

std::string TmpPath(const std::string& name) { return std::string(ZELKO_TEST_TMP) + "/" + name; }

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The header every hand-written file starts with.
const std::string Header = "CorrectionFileVersion 1.0\nCreationDate Sun Sep  9 01:46:40 2001\n\n\n";

class CorrectionFile : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    CorrClock = [] { return 1000000000L; };
    CorrSetCurrentResolution(-1, -1);
  }
  void TearDown() override {
    CorrClock = [] { return long(std::time(nullptr)); };
    CorrSetCurrentResolution(-1, -1);
  }
  // Reads the text as a file into a fresh record.
  Record ReadText(const std::string& name, const std::string& text, int32_t* result) {
    const std::string path = TmpPath(name);
    WriteFile(path, text);
    Record c(CorrAllocate("before"));
    *result = CorrReadFile(path.c_str(), c.get());
    return c;
  }
};

TEST_F(CorrectionFile, AFreshRecordIsWrittenAsTheGoldenFile) {
  Record c(CorrAllocate("grade"));
  const std::string path = TmpPath("fresh.correct");
  ASSERT_NE(CorrSaveFile(path.c_str(), c.get()), 0);
  const std::string text = ReadFile(path);
  EXPECT_EQ(text, ReadFile(ZELKO_SOURCE_PATH("/tests/colour/fixtures/fresh.correct")));
  for (const char* line : {"\nBlackSlope -0.01\n", "\nWhiteSlope 0.01\n", "\nRangeMax 255\n",
                           "\nBlueRewire 2\n", "\nFrameWidth -1\n", "\nFrameHeight -1\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(text.rfind("End\n"), text.size() - 4);
  // Written for the user, not world-readable, even with a loose umask.
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
}

TEST_F(CorrectionFile, WhatIsWrittenReadsBackWithKeysAndSettings) {
  CorrSetCurrentResolution(720, 486);
  Record c(CorrAllocate("night"));
  CorrSetCurrentFrame(c.get(), 0);
  CorrSetSaturation(c.get(), 1, 40);
  CorrSetCurrentFrame(c.get(), 25);
  CorrSetSaturation(c.get(), 1, 140);
  CorrSetGammaRGB(c.get(), 3, 3, 1.75f);
  CorrSetHistMaxOutput(c.get(), 2, 0, 230);
  ChSetInterpType(c->layer[0].offset, ChInterpLinear);
  ChSetValue(c->curve[2], 90);
  ChKey(c->curve[2], 64, 1);
  CorrSetNegative(c.get(), 1);
  CorrSetSuppress(c.get(), 4, 1);
  CorrSetRange(c.get(), 16, 235, -0.03f, 0.125f);
  CorrSetCropping(c.get(), 1, 10, 20, 30, 40);
  CorrSetInvertMatte(c.get(), 1);
  CorrRenderSetRewire(c.get(), 1, 2, 0);
  const std::string path = TmpPath("night.correct");
  ASSERT_NE(CorrSaveFile(path.c_str(), c.get()), 0);

  Record back(CorrAllocate("other"));
  ASSERT_EQ(CorrReadFile(path.c_str(), back.get()), 1);
  EXPECT_STREQ(back->name, "night");
  EXPECT_EQ(CorrCompareCurrentValues(back.get(), c.get(), CorrCompareAll), 1);
  EXPECT_EQ(ChCompareChannels(back->root, c->root), 1);
  EXPECT_EQ(ChGetInterpType(back->layer[0].offset), ChInterpLinear);
  EXPECT_EQ(ChGetSize(back->curve[2]), 3);
  for (int32_t k = 0; k < 2; ++k) {
    ChannelStruct* curve = back->curve[0];
    EXPECT_EQ(ChKeyGetDeleteLock(ChGetKeyFromIndex(curve, k)), 1);
  }
  // The record's own working state is not in the file.
  EXPECT_EQ(back->autoKey, 1);
  EXPECT_EQ(back->currentFrame, 0.0f);
}

TEST_F(CorrectionFile, KeywordsInAnyOrderWithJunkBetweenReadTheSame) {
  const std::string text = Header +
                           "BlueRewire 0 junk\nRedRewire 2\nstray words here\nCropTop 8\n"
                           "Monochrome yes\nYellowSuppress yes\nRangeMax 200\nWhiteSlope 0.5\n"
                           "BlackSlope -0.25\nRangeMin 20\nCropBox yes\nCropLeft 3\n"
                           "GreenSuppress Yes\nInvertMatte yes\nName graded\nNegative no\n"
                           "RangeMax 210\nEnd\nRangeMin 99\n";
  int32_t result = 0;
  Record got = ReadText("shuffled.correct", text, &result);
  EXPECT_EQ(result, 1);

  Record want(CorrAllocate("graded"));
  CorrRenderSetRewire(want.get(), 2, 1, 0);
  CorrSetCropping(want.get(), 1, 3, 0, 0, 8);
  CorrSetGrayScale(want.get(), 1);
  CorrSetSuppress(want.get(), 5, 1);  // "Yes" is not "yes": green stays off
  CorrSetRange(want.get(), 20, 210, -0.25f, 0.5f);  // the last value wins; after "End" nothing
  CorrSetInvertMatte(want.get(), 1);
  EXPECT_STREQ(got->name, "graded");
  EXPECT_EQ(CorrCompareCurrentValues(got.get(), want.get(), CorrCompareAll), 1);
  EXPECT_EQ(ChCompareChannels(got->root, want->root), 1);
}

TEST_F(CorrectionFile, ReadingResetsWhatTheFileDoesNotMention) {
  const std::string path = TmpPath("partial.correct");
  WriteFile(path, Header + "Negative yes\nEnd\n");
  Record c(CorrAllocate("keep"));
  CorrSetCurrentFrame(c.get(), 5);
  CorrSetBrightness(c.get(), 0, 0);
  CorrSetGainRGB(c.get(), 2, 1, 300);
  CorrSetGrayScale(c.get(), 1);
  ChKey(c->curve[3], 100, 1);
  ASSERT_EQ(CorrReadFile(path.c_str(), c.get()), 1);
  Record fresh(CorrAllocate("fresh"));
  CorrSetNegative(fresh.get(), 1);
  EXPECT_EQ(CorrCompareCurrentValues(c.get(), fresh.get(), CorrCompareAll), 1);
  EXPECT_EQ(ChCompareChannels(c->root, fresh->root), 1);  // no keys left
  EXPECT_STREQ(c->name, "keep");
  EXPECT_EQ(c->currentFrame, 5.0f);
}

TEST_F(CorrectionFile, CropMarginsFollowTheFrameSize) {
  struct Case {
    const char* name;
    int32_t fileWidth, fileHeight, width, height;
    int32_t left, right, bottom, top;  // expected after reading 72, 36, 10, 21
  };
  const Case cases[] = {
      {"wider", 720, 486, 1440, 486, 144, 72, 10, 21},
      {"taller", 720, 486, 720, 972, 72, 36, 20, 42},
      {"smaller", 720, 486, 480, 324, 48, 24, 6, 14},
      {"same size", 720, 486, 720, 486, 72, 36, 10, 21},
      {"no current size", 720, 486, -1, -1, 72, 36, 10, 21},
      {"file without size", -1, -1, 1440, 972, 72, 36, 10, 21},
      {"file width 0", 0, 486, 1440, 972, 72, 36, 10, 21},
      {"file height 0", 720, 0, 1440, 972, 72, 36, 10, 21},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CorrSetCurrentResolution(k.width, k.height);
    std::ostringstream text;
    text << Header << "CropLeft 72\nCropRight 36\nCropBottom 10\nCropTop 21\nFrameWidth "
         << k.fileWidth << "\nFrameHeight " << k.fileHeight << "\nEnd\n";
    int32_t result = 0;
    Record c = ReadText("crop.correct", text.str(), &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(c->cropLeft, k.left);
    EXPECT_EQ(c->cropRight, k.right);
    EXPECT_EQ(c->cropBottom, k.bottom);
    EXPECT_EQ(c->cropTop, k.top);
  }
  // The rescale runs on a file that fails, too.
  CorrSetCurrentResolution(1440, 486);
  int32_t result = 1;
  Record c = ReadText("crop-cut.correct", Header + "FrameWidth 720\nFrameHeight 486\nCropLeft 72\n", &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(c->cropLeft, 144);
}

TEST_F(CorrectionFile, DamagedFiles) {
  // No "End": 0, with what was read kept.
  int32_t result = 1;
  Record cut = ReadText("cut.correct", Header + "Negative yes\nRangeMin 30\n", &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(cut->negative, 1);
  EXPECT_EQ(cut->blackPoint, 30);

  // A value missing at the end of the file fails it.
  Record short_ = ReadText("short.correct", Header + "Negative yes\nRangeMin", &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(short_->negative, 1);

  // A broken channel block fails the file.
  Record block = ReadText("block.correct", Header + "RedCurve\n\tChannel red\n\t\tSize 4\n", &result);
  EXPECT_EQ(result, 0);

  // A rewire that names no channel of the pixel fails the file and is not kept.
  for (const char* bad : {"3", "-1", "2000000000"}) {
    Record rewire = ReadText("rewire.correct", Header + "Negative yes\nGreenRewire " + bad + "\nEnd\n", &result);
    EXPECT_EQ(result, 0) << bad;
    EXPECT_EQ(rewire->rewire[1], 1) << bad;
    EXPECT_EQ(rewire->negative, 1);
  }

  // A slope that is no finite number fails the file and is not kept.
  for (const char* bad : {"BlackSlope nan", "WhiteSlope inf", "BlackSlope -inf"}) {
    Record slope = ReadText("slope.correct", Header + "Negative yes\n" + bad + "\nEnd\n", &result);
    EXPECT_EQ(result, 0) << bad;
    EXPECT_TRUE(std::isfinite(slope->blackSlope) && std::isfinite(slope->whiteSlope)) << bad;
  }

  // A margin too large to rescale stops at the largest value.
  CorrSetCurrentResolution(1440, 486);
  Record huge = ReadText("huge.correct",
                         Header + "FrameWidth 720\nFrameHeight 486\nCropLeft 2000000000\nEnd\n", &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(huge->cropLeft, INT32_MAX);
}

TEST_F(CorrectionFile, ANonCorrectionFileLeavesTheRecordUntouched) {
  for (const char* text : {"ChannelFileVersion 1.4\nNegative yes\nEnd\n", "", "Negative yes\nEnd\n",
                           "CorrectionFileVersion\n"}) {
    SCOPED_TRACE(text);
    const std::string path = TmpPath("other.correct");
    WriteFile(path, text);
    Record c(CorrAllocate("mine"));
    CorrSetAutoKey(c.get(), 0);
    CorrSetSaturation(c.get(), 0, 20);
    CorrSetGrayScale(c.get(), 1);
    Record copy(CorrAllocate("copy"));
    CorrCopyAllValues(c.get(), copy.get());
    EXPECT_EQ(CorrReadFile(path.c_str(), c.get()), 0);
    EXPECT_STREQ(c->name, "mine");
    EXPECT_EQ(CorrCompareCurrentValues(c.get(), copy.get(), CorrCompareAll), 1);
  }
  Record c(CorrAllocate("mine"));
  EXPECT_EQ(CorrReadFile(TmpPath("no-such.correct").c_str(), c.get()), 0);
  EXPECT_EQ(CorrReadFile(TmpPath("no-such.correct").c_str(), nullptr), 0);
}

TEST_F(CorrectionFile, AnyVersionNumberIsRead) {
  int32_t result = 0;
  Record c = ReadText("v25.correct",
                      "CorrectionFileVersion 2.5\nCreationDate today\nNegative yes\nEnd\n", &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(c->negative, 1);
}

TEST_F(CorrectionFile, NamesAreOneWordKeptWhole) {
  // A name with blanks is written as it is and comes back as its first word.
  Record spaced(CorrAllocate("dusk grade two"));
  const std::string path = TmpPath("spaced.correct");
  ASSERT_NE(CorrSaveFile(path.c_str(), spaced.get()), 0);
  EXPECT_NE(ReadFile(path).find("\nName dusk grade two\n"), std::string::npos);
  Record back(CorrAllocate("x"));
  EXPECT_EQ(CorrReadFile(path.c_str(), back.get()), 1);
  EXPECT_STREQ(back->name, "dusk");
  EXPECT_EQ(back->whitePoint, 255);

  // A name far longer than the old 80 bytes comes back whole.
  const std::string longName(1000, 'n');
  int32_t result = 0;
  Record c = ReadText("long.correct", Header + "Name " + longName + "\nNegative yes\nEnd\n", &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(std::string(c->name), longName);
  EXPECT_EQ(c->negative, 1);

  // A name word that starts with a NUL byte names nothing: the file fails there and the record
  // keeps its name, rather than taking an empty one that would be written back as no word.
  const std::string nul("Name \0dusk\nNegative yes\nEnd\n", 28);
  Record empty = ReadText("nul.correct", Header + nul, &result);
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(empty->name, "before");
  EXPECT_EQ(empty->negative, 0);
}

// A channel holding a number no reader takes cannot be written, in any of the file's five
// channel blocks: the save fails, and the file saved before, with its keys, stays as it was.
TEST_F(CorrectionFile, ARecordWhoseChannelCannotBeWrittenKeepsTheOldFile) {
  struct Case {
    const char* what;
    ChannelStruct* (*leaf)(Correction* c);
  } cases[] = {
      {"the luminance curve", [](Correction* c) { return c->curve[0]; }},
      {"the red curve", [](Correction* c) { return c->curve[1]; }},
      {"the green curve", [](Correction* c) { return c->curve[2]; }},
      {"the blue curve", [](Correction* c) { return c->curve[3]; }},
      {"the animation", [](Correction* c) { return c->layer[0].offset; }},
  };
  const std::string path = TmpPath("kept.correct");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Record c(CorrAllocate("kept"));
    ChannelStruct* leaf = k.leaf(c.get());
    ChSetValue(leaf, 90);
    ChKey(leaf, 64, 1);
    ChSetValue(leaf, 120);
    ChKey(leaf, 96, 1);
    ASSERT_NE(CorrSaveFile(path.c_str(), c.get()), 0);
    ChannelStruct* want = ChCopy(leaf);
    const std::string saved = ReadFile(path);
    const std::set<std::string> before = namesIn(ZELKO_TEST_TMP);
    spoilKeyValue(ChGetKeyFromIndex(leaf, 1));
    errno = 0;
    EXPECT_EQ(CorrSaveFile(path.c_str(), c.get()), 0);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(ReadFile(path), saved);
    EXPECT_EQ(namesIn(ZELKO_TEST_TMP), before) << "nothing left beside the file";
    Record back(CorrAllocate("other"));
    ASSERT_EQ(CorrReadFile(path.c_str(), back.get()), 1);
    EXPECT_TRUE(ChCompareChannels(k.leaf(back.get()), want)) << "the keys saved before are kept";
    ChDispose(&want);
  }
}

TEST_F(CorrectionFile, SavingFollowsNoLinkAndReportsFailure) {
  const std::string victim = TmpPath("victim");
  WriteFile(victim, "precious\n");
  const std::string link = TmpPath("planted.correct");
  unlink(link.c_str());
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  Record c(CorrAllocate("grade"));
  EXPECT_EQ(CorrSaveFile(link.c_str(), c.get()), 0);
  EXPECT_EQ(ReadFile(victim), "precious\n");

  EXPECT_EQ(CorrSaveFile(TmpPath("no-such-folder/x.correct").c_str(), c.get()), 0);
  EXPECT_EQ(CorrSaveFile(TmpPath("null.correct").c_str(), nullptr), 0);
  EXPECT_NE(access(TmpPath("null.correct").c_str(), F_OK), 0);
}

}  // namespace
