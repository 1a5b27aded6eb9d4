// Stabilizer setup files: the written layout against a golden file, save-load-save, colours,
// tracker counts and indices, the older layout's reference keys, rescaling to the frame
// store's size, damaged files, far frames and deltas, and loads through the browser.
#include "stabilizer/stabSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "channels/chIO.h"
#include "desktop/desktop.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "base/error.h"
#include "stabilizer/stabAscii.h"
#include "stabilizer/stabCommands.h"
#include "stabilizer/stabMenus.h"
#include "stabilizer/stabilizer.h"
#include "tests/stabilizer/clip_fixture.h"
#include "tests/support/error_text.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/unwritable_channel.h"

namespace {

using stab_test::keyAt;

std::string slurp(FILE* f) {
  std::rewind(f);
  std::string out;
  for (int c; (c = std::fgetc(f)) != EOF;) out += char(c);
  return out;
}
FILE* reading(const std::string& text) {
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  return f;
}
std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// The lines of a setup, the CreationDate line emptied: it holds the time of the save.
std::vector<std::string> withoutDate(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line.rfind("CreationDate", 0) == 0 ? "CreationDate" : line);
  return out;
}

class StabSetup : public stab_test::ClipContext {
 protected:
  void SetUp() override { openClip(160, 120); }
  void TearDown() override {
    SystemScaleSetups = 0;
    StabilizerView = 0;
    ClipContext::TearDown();
  }
  std::string save(StabStruct* c = nullptr) {
    FILE* f = std::tmpfile();
    stSaveSetup(c ? c : ctx, f);
    std::string s = slurp(f);
    std::fclose(f);
    return s;
  }
  int32_t load(const std::string& text) {
    FILE* f = reading(text);
    const int32_t ok = stabLoadASCII(ctx, f);
    std::fclose(f);
    return ok;
  }
  // A saved setup with every occurrence of `from` replaced.
  static std::string edited(std::string text, const std::string& from, const std::string& to) {
    EXPECT_NE(text.find(from), std::string::npos) << from;
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
  }
  // Loads through the browser's Load callback a setup whose tracker 0 is referenced at (x, y)
  // on frame 1.
  void loadFromLibrary(float x, float y) {
    StabStruct* other = stabOpen(4);
    keyAt(other->trackers[0].refX, 1, x);
    keyAt(other->trackers[0].refY, 1, y);
    const std::string path = std::string(ZELKO_TEST_TMP) + "/other.stabilizer";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    stSaveSetup(other, f);
    std::fclose(f);
    stabClose(other);
    StabilizerCurrent = ctx;
    std::snprintf(StabilizerDirectory, sizeof StabilizerDirectory, "%s", ZELKO_TEST_TMP);
    char name[LibraryPathSize] = "other";
    stLibraryLoad(name);
    StabilizerCurrent = nullptr;
    StabilizerDirectory[0] = 0;
    std::remove(path.c_str());
  }
  // A context with something in every part of the file.
  void fill() {
    ctx->mode = StabModeCompositing;
    ctx->currentTrack = 2;
    ctx->tolerance = 42.5f;
    ctx->matchEdges = 1;
    ctx->autoKey = 1;
    ctx->wrapAround = 1;
    ctx->color[0] = 255;
    ctx->color[1] = 0;
    ctx->color[2] = 77;
    ctx->average = 3;
    StabTrackerStruct& t = ctx->trackers[1];
    t.active = 1;
    t.fixedY = 1;
    keyAt(t.refX, 1, 40.0f);
    keyAt(t.refY, 1, 30.0f);
    keyAt(t.shiftX, 4, 1.5f);
    keyAt(t.shiftY, 4, -2.25f);
    keyAt(t.offsetY, 2, 6.0f);
  }
};

TEST_F(StabSetup, SavedSetupMatchesTheGoldenFileAndSurvivesSaveLoadSave) {
  fill();
  const std::string first = save();
  const std::vector<std::string> lines = withoutDate(first);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "StabilizerFileVersion 4.0");
  EXPECT_EQ(lines[2], "") << "ctime's own line end leaves an empty line";
  EXPECT_EQ(lines.back(), "End");
  const std::string golden = ZELKO_SOURCE_PATH("/tests/stabilizer/data/setup.stabilizer");
  if (const char* renew = std::getenv("ZELKO_WRITE_GOLDEN"); renew && std::string(renew) == "1")
    std::ofstream(golden) << first;
  std::ifstream in(golden);
  ASSERT_TRUE(in) << golden;
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(lines, withoutDate(want.str()));

  const int32_t mode = ctx->mode;
  ctx->mode = StabModeTracking;
  ASSERT_EQ(load(first), 1);
  EXPECT_EQ(ctx->mode, StabModeTracking) << "the file's Mode leaves the context's mode";
  EXPECT_EQ(ctx->currentTrack, 2);
  EXPECT_EQ(ctx->trackers[1].fixedY, 1);
  ctx->mode = mode;
  EXPECT_EQ(withoutDate(save()), lines);
}

// A setup or an exported track whose text did not all reach the file (a full disk) is the
// system's error, never a saved file.
TEST_F(StabSetup, AFileCutShortByTheDiskIsAnError) {
  fill();
  StabilizerCurrent = ctx;
  const int32_t page = StabilizerPage;
  StabilizerPage = 2;  // the page of tracker 1, whose shift has a key
  std::snprintf(StabilizerDirectory, sizeof StabilizerDirectory, "%s", ZELKO_TEST_TMP);
  std::snprintf(StabilizerAsciiDirectory, sizeof StabilizerAsciiDirectory, "%s", ZELKO_TEST_TMP);
  struct Case {
    const char* what;
    void (*save)(char*);
  } cases[] = {{"setup", stLibrarySave}, {"exported shift", stLibraryExportShift}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char name[] = "cut";
    int32_t error = 0;
    {
      const FileSizeLimit limit(8);
      try {
        c.save(name);
      } catch (const ErrorUnwind& e) {
        error = e.number;
      }
    }
    EXPECT_EQ(error, EFBIG);
  }
  StabilizerCurrent = nullptr;
  StabilizerPage = page;
  StabilizerDirectory[0] = StabilizerAsciiDirectory[0] = 0;
}

// A key holding a number no reader takes cannot be written: the save is the system's error and
// the setup saved before, with its keys, stays as it was.
TEST_F(StabSetup, ASetupWhoseChannelCannotBeWrittenKeepsTheOldFile) {
  fill();
  StabilizerCurrent = ctx;
  const std::string folder = std::string(ZELKO_TEST_TMP) + "/kept-setups";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::snprintf(StabilizerDirectory, sizeof StabilizerDirectory, "%s", folder.c_str());
  const std::string path = folder + "/kept.stabilizer";
  auto save = [] {
    char name[] = "kept";
    try {
      stLibrarySave(name);
    } catch (const ErrorUnwind& e) {
      return int32_t(e.number);
    }
    return int32_t(0);
  };
  const AltHeld alt;  // overwritten without asking
  ChannelStruct* leaf = ctx->trackers[1].shiftX;
  keyAt(leaf, 9, 3.0f);
  ASSERT_EQ(save(), 0);
  const std::string saved = ReadFileText(path);
  const std::set<std::string> files = namesIn(folder);
  spoilKeyValue(ChGetKeyFromIndex(leaf, 0));
  EXPECT_EQ(save(), EINVAL);
  EXPECT_EQ(ReadFileText(path), saved);
  EXPECT_EQ(namesIn(folder), files) << "nothing is left beside the setup";
  ASSERT_EQ(load(saved), 1);
  EXPECT_EQ(ChGetSize(ctx->trackers[1].shiftX), 2) << "the keys saved before are kept";
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(ctx->trackers[1].shiftX, 4), 1.5f);
  StabilizerCurrent = nullptr;
  StabilizerDirectory[0] = 0;
}

TEST_F(StabSetup, EveryColourByteSurvivesARoundTrip) {
  for (int v = 0; v < 256; ++v) {
    const uint8_t colour[3] = {uint8_t(v), uint8_t(255 - v), uint8_t(v / 2)};
    FILE* f = std::tmpfile();
    stPutColour(f, "Color", colour);
    std::rewind(f);
    uint8_t got[3] = {1, 2, 3};
    ASSERT_TRUE(ChGetToken(f, "Color"));
    ASSERT_EQ(stGetColour(f, got), 1);
    std::fclose(f);
    EXPECT_EQ(got[0], colour[0]) << v;
    EXPECT_EQ(got[1], colour[1]) << v;
    EXPECT_EQ(got[2], colour[2]) << v;
  }
  FILE* f = std::tmpfile();
  const uint8_t red[3] = {255, 0, 0};
  stPutColour(f, "Color", red);
  EXPECT_EQ(slurp(f), "Color\n\tRed 100\n\tGreen 0\n\tBlue 0\n");
  std::fclose(f);
}

TEST_F(StabSetup, TrackerCountKeepsOrGrowsAndTrackingWorksAfterTheLoad) {
  for (int n : {2, 6}) {
    SCOPED_TRACE("NbTrackers " + std::to_string(n));
    StabStruct* other = stabOpen(n);
    ASSERT_NE(other, nullptr);
    keyAt(other->trackers[0].refX, 1, 50.0f);
    keyAt(other->trackers[0].refY, 1, 75.0f);
    other->trackers[0].active = 1;
    const std::string text = save(other);
    stabClose(other);
    ASSERT_EQ(load(text), 1);
    EXPECT_EQ(ctx->nbTrackers, n < 4 ? 4 : n);
    stRelendBuffers(ctx);
    for (int i = 0; i < ctx->nbTrackers; ++i) EXPECT_NE(ctx->trackers[i].patchBuffer, nullptr) << i;
    ctx->tolerance = 50;
    for (int f = 1; f <= 4; ++f) stabAnalyzeTracks(ctx, f);
    for (int f = 1; f <= 4; ++f) {
      EXPECT_NEAR(stGetFoundX(ctx, 0, f), trueX(50, f), 0.1) << f;
      EXPECT_NEAR(stGetFoundY(ctx, 0, f), trueY(75, f), 0.1) << f;
    }
  }
}

TEST_F(StabSetup, BadValuesAndEarlyEndsFailTheRead) {
  const std::string head = "StabilizerFileVersion 4.0\nCreationDate Thu Dec 17 00:00:00 2026\n\n";
  struct Case {
    const char* body;
    int32_t ok;
  } const cases[] = {
      {"NbTrackers 4\nTracker 3\n\tActive yes\nEnd\n", 1},
      {"Unknown 12 words\nEnd\n", 1},
      {"NbTrackers 4\nTracker 7\n\tActive yes\nEnd\n", 0},
      {"Tracker -1\nEnd\n", 0},
      {"NbTrackers 0\nEnd\n", 0},
      {"NbTrackers -3\nEnd\n", 0},
      {"CurrentTrack 9\nEnd\n", 0},
      {"RefOffsetX 1\nEnd\n", 0},
      {"Tolerance\n", 0},
      {"Color\n\tRed 10\n\tGreen\nEnd\n", 0},
      {"AutoKey yes\n", 0},
      {"Average 100\nEnd\n", 1},
      {"Average 101\nEnd\n", 0},
      {"Average 0\nEnd\n", 0},
      {"Average 2000000000\nEnd\n", 0},
      {"Tolerance 0\nEnd\n", 1},
      {"Tolerance 100\nEnd\n", 1},
      {"Tolerance 100.5\nEnd\n", 0},
      {"Tolerance -50\nEnd\n", 0},
      {"Tolerance nan\nEnd\n", 0},
      {"Tolerance inf\nEnd\n", 0},
  };
  // The older layout's positions and offsets: a value that is not finite fails the read, so
  // no channel is left holding a number the next save could not write.
  const std::string old = "StabilizerFileVersion 3.0\nCreationDate x\n";
  const Case oldCases[] = {
      {"Tracker 1\nRefX nan\nRefFrame 1\nEnd\n", 0},
      {"Tracker 1\nRefY -inf\nRefFrame 1\nEnd\n", 0},
      {"OffsetX nan\nCurrentTrack 1\nEnd\n", 0},
      {"OffsetY inf\nCurrentTrack 1\nEnd\n", 0},
      {"Tracker 1\nTrackX nan\nEnd\n", 0},
      {"Tracker 1\nTrackY inf\nEnd\n", 0},
  };
  const auto check = [&](const std::string& text, int32_t ok) {
    EXPECT_EQ(load(text), ok) << text;
    FILE* f = std::tmpfile();
    EXPECT_TRUE(stSaveSetup(ctx, f)) << text << ": the context can no longer be saved";
    std::fclose(f);
  };
  for (const Case& c : cases) check(head + c.body, c.ok);
  for (const Case& c : oldCases) check(old + c.body, c.ok);
  EXPECT_EQ(load(""), 0);
  EXPECT_EQ(load("Version 4.0\nEnd\n"), 0);
  EXPECT_EQ(ctx->nbTrackers, 4);
}

TEST_F(StabSetup, ARefusedCountOrIndexLeavesTheContextWhole) {
  const std::string head = "StabilizerFileVersion 4.0\nCreationDate x\n\n";
  const std::string old = "StabilizerFileVersion 3.0\nCreationDate x\n";
  struct Case {
    std::string text;
    int32_t ok, trackers, current;
  } const cases[] = {
      {head + "CurrentTrack 2\nCurrentTrack 9\nEnd\n", 0, 4, 2},
      {head + "CurrentTrack 3\nCurrentTrack -1\nEnd\n", 0, 4, 3},
      {old + "CurrentTrack 1\nCurrentTrack 4\nEnd\n", 0, 4, 1},
      {head + "NbTrackers 64\nCurrentTrack 63\nEnd\n", 1, 64, 63},
      {head + "NbTrackers 65\nEnd\n", 0, 4, 0},
      {head + "NbTrackers 2000000000\nEnd\n", 0, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    stabClose(ctx);
    ctx = stabOpen(4);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(load(c.text), c.ok);
    EXPECT_EQ(ctx->nbTrackers, c.trackers);
    EXPECT_EQ(ctx->currentTrack, c.current);
    ASSERT_NE(ctx->trackers, nullptr);
    EXPECT_NE(ctx->trackers[ctx->currentTrack].refX, nullptr);
  }
}

TEST_F(StabSetup, OldLayoutKeysTheReferenceOnlyAtRefFrame) {
  const std::string text =
      "StabilizerFileVersion 3.0\nCreationDate x\n"
      "Stable yes\nFilter 5\nOffsetX 2.5\nOffsetY -1\n"
      "Tracker 1\nActive yes\nRefWidth 12\nRefHeight 14\nRefX 33.5\nRefY 44\nRefFrame 7\n"
      "RefX 99\nRefWidth 50\nTrackX 60\nTrackWidth 30\n"
      "CurrentTrack 1\nEnd\n";
  ASSERT_EQ(load(text), 1);
  const StabTrackerStruct& t = ctx->trackers[1];
  EXPECT_EQ(t.active, 1);
  EXPECT_EQ(ctx->matchLuminance, 1);
  EXPECT_EQ(ctx->matchEdges, 0);
  ASSERT_EQ(ChGetSize(t.refX), 1);
  EXPECT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(t.refX, 0)), 7.0f);
  EXPECT_FLOAT_EQ(stGetRefX(ctx, 1, 7), 33.5f);
  EXPECT_FLOAT_EQ(stGetRefY(ctx, 1, 7), 44.0f);
  EXPECT_FLOAT_EQ(stGetRefWidth(ctx, 1, 7), 12.0f);
  EXPECT_FLOAT_EQ(stGetRefHeight(ctx, 1, 7), 14.0f);
  EXPECT_EQ(ChGetSize(t.trackX), 0) << "search values are not keyed";
  EXPECT_FLOAT_EQ(stGetOffsetX(ctx, 1, 1), 2.5f);
  EXPECT_FLOAT_EQ(stGetOffsetY(ctx, 1, 1), -1.0f);
  EXPECT_EQ(load("StabilizerFileVersion 3.0\nx\nTracker 7\nEnd\n"), 0);
}

TEST_F(StabSetup, ScaledSetupKeepsXAndScalesEveryYByTheFrameHeights) {
  StabTrackerStruct& t = ctx->trackers[0];
  ctx->frameWidth = 720;
  ctx->frameHeight = 576;
  keyAt(t.refX, 1, 360.0f);
  keyAt(t.refY, 1, 288.0f);
  keyAt(t.refHeight, 1, 40.0f);
  keyAt(t.trackY, 1, 100.0f);
  keyAt(t.shiftX, 3, 4.0f);
  keyAt(t.shiftY, 3, -57.6f);
  keyAt(t.offsetY, 1, 5.76f);
  const std::string text = save();
  FrameWidth = 720;
  FrameHeight = 486;
  SystemScaleSetups = 1;
  ASSERT_EQ(load(text), 1);
  const float sy = 486.0f / 576.0f;
  EXPECT_EQ(ctx->frameWidth, 720);
  EXPECT_EQ(ctx->frameHeight, 486);
  EXPECT_FLOAT_EQ(stGetRefX(ctx, 0, 1), 360.0f);
  EXPECT_FLOAT_EQ(stGetShiftX(ctx, 0, 3), 4.0f);
  EXPECT_NEAR(stGetRefY(ctx, 0, 1), 288.0f * sy, 1e-3);
  EXPECT_NEAR(stGetRefHeight(ctx, 0, 1), 40.0f * sy, 1e-3);
  EXPECT_NEAR(stGetTrackY(ctx, 0, 1), 100.0f * sy, 1e-3);
  EXPECT_NEAR(stGetShiftY(ctx, 0, 3), -57.6f * sy, 1e-3);
  EXPECT_NEAR(stGetOffsetY(ctx, 0, 1), 5.76f * sy, 1e-3);
}

// A setup made on another frame size, or cut short after its size, keeps that size for the
// save and for scaling, while tracking and the result walk the lent frames at the store's size.
TEST_F(StabSetup, ASetupOfAnotherFrameSizeLeavesTheFramesAtTheStoreSize) {
  StabTrackerStruct& t = ctx->trackers[0];
  keyAt(t.refX, 1, 50.0f);
  keyAt(t.refY, 1, 75.0f);
  ctx->oversampling = 1;
  const std::string saved = save(), stored = "FrameWidth 160\nFrameHeight 120\n";
  ASSERT_NE(saved.find(stored), std::string::npos);
  struct Case {
    int w, h;
    bool cut;  // ends in a failing keyword right after the size
    int32_t scale;
  } const cases[] = {{320, 240, false, 0}, {80, 60, false, 0}, {4096, 4096, false, 0}, {4096, 4096, true, 1}};
  for (const Case& c : cases) {
    const std::string size = "FrameWidth " + std::to_string(c.w) + "\nFrameHeight " + std::to_string(c.h) + "\n";
    SCOPED_TRACE(size + (c.cut ? "cut" : "whole") + ", scaling " + std::to_string(c.scale));
    std::string text = saved;
    text.replace(text.find(stored), stored.size(), size);
    if (c.cut) text = text.substr(0, text.find("Tolerance")) + "RefOffsetX 0\n";
    SystemScaleSetups = c.scale;
    EXPECT_EQ(load(text), c.cut ? 0 : 1);
    EXPECT_EQ(ctx->frameWidth, c.w);
    EXPECT_EQ(ctx->frameHeight, c.h);
    EXPECT_NE(save().find(size), std::string::npos) << "the setup's size is saved again";
    stRelendBuffers(ctx);
    ctx->oversampling = 1;
    ctx->tolerance = 50;
    const float x0 = stGetRefX(ctx, 0, 1), y0 = stGetRefY(ctx, 0, 1);
    for (int f = 1; f <= 4; ++f) stabAnalyzeTracks(ctx, f);
    for (int f = 1; f <= 4; ++f) {
      EXPECT_NEAR(stGetFoundX(ctx, 0, f), trueX(x0, f), 0.1) << f;
      EXPECT_NEAR(stGetFoundY(ctx, 0, f), trueY(y0, f), 0.1) << f;
    }
    // Frame 4 moved by its shift over the whole frame, as the store's size gives it.
    stRenderResult(ctx, 0, 4);
    std::vector<uint8_t> want(result.size()), temporary(work.size());
    stShiftImage(image.data(), 160, want.data(), 160, temporary.data(), 160, 160, 120, ctx->resultShiftX,
                 ctx->resultShiftY, ctx->color, 24, 1);
    EXPECT_EQ(result, want);
  }
}

TEST_F(StabSetup, DamagedFilesAreReadWithoutFault) {
  fill();
  const std::string good = save();
  std::mt19937 rng(5);
  for (int round = 0; round < 60; ++round) {
    std::string text = good;
    if (round % 3 == 0) {
      text.resize(rng() % text.size());
    } else {
      for (int k = 0; k < 4; ++k) text[rng() % text.size()] = "0-9 \n\tx.e+"[rng() % 10];
    }
    load(text);  // any result: no fault under the sanitizers
    ASSERT_GE(ctx->nbTrackers, 4);
    ASSERT_GE(ctx->currentTrack, 0);
  }
}

// A load starts afresh: the match the previous setup's search rejected at a frame is no
// longer judged there (a tolerance change would key its position against the loaded reference),
// and the picture shown is frame 1's, not the one current before the load.
TEST_F(StabSetup, ALoadThroughTheBrowserKeepsNothingOfThePreviousWork) {
  StabTrackerStruct& t = ctx->trackers[0];
  keyAt(t.refX, 1, 50.0f);
  keyAt(t.refY, 1, 75.0f);
  ctx->tolerance = 0;  // every search rejected
  stabAnalyzeTracks(ctx, 1);
  stabAnalyzeTracks(ctx, 2);
  ASSERT_EQ(t.rejectedFrame, 2);
  uiSetFrame(ctx, 10);
  ASSERT_TRUE(image == clip.picture(10));
  clip.reads.clear();
  StabilizerView = 3;
  loadFromLibrary(100.0f, 40.0f);
  EXPECT_EQ(ctx->currentFrame, 1);
  EXPECT_EQ(ctx->trackers[0].rejectedFrame, -1);
  EXPECT_NE(std::find(clip.reads.begin(), clip.reads.end(), 1), clip.reads.end()) << "frame 1 is read";
  EXPECT_TRUE(image == clip.picture(1)) << "the picture shown is frame 1's";
  // The Tolerance field's handler at frame 2: the frame's own search with the loaded reference.
  uiSetFrame(ctx, 2);
  EXPECT_EQ(stRejudgeMatch(ctx, 0, 2, 100.0f), 1);
  EXPECT_NEAR(stGetFoundX(ctx, 0, 2), trueX(100, 2), 0.1);
  EXPECT_NEAR(stGetFoundY(ctx, 0, 2), trueY(40, 2), 0.1);
}

// A file that is no whole setup, opened through the browser, loads nothing: the setup before
// it stays, with its trackers and the frame shown, and the report names the file. A whole
// file still loads.
TEST_F(StabSetup, ADamagedFileThroughTheBrowserLeavesTheSetupAndIsReported) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  fill();
  uiSetFrame(ctx, 3);
  const std::vector<std::string> before = withoutDate(save());
  // Another setup, so that a part of it read shows; one of eight trackers grows the context.
  const auto other = [](int32_t trackers) {
    StabStruct* c = stabOpen(trackers);
    c->mode = StabModeCompositing;  // a load keeps the context's mode
    c->tolerance = 7;
    c->trackers[1].active = 1;
    keyAt(c->trackers[1].refX, 2, 90.0f);
    FILE* f = std::tmpfile();
    stSaveSetup(c, f);
    std::string text = slurp(f);
    std::fclose(f);
    stabClose(c);
    return text;
  };
  const std::string whole = other(4), wide = other(8);
  const std::string cut = whole.substr(0, whole.rfind("End\n"));
  struct Case {
    const char* what;
    std::string text;
  } const cases[] = {
      {"empty", ""},
      {"no version token", whole.substr(whole.find('\n') + 1)},
      {"cut before End", cut},
      {"cut after the tracker blocks", whole.substr(0, whole.find("Anim"))},
      {"a tracker index past the trackers", edited(whole, "Tracker 1\n", "Tracker 9\n")},
      {"eight trackers, cut before End", wide.substr(0, wide.rfind("End\n"))},
  };
  StabilizerCurrent = ctx;
  std::snprintf(StabilizerDirectory, sizeof StabilizerDirectory, "%s", ZELKO_TEST_TMP);
  char full[LibraryPathSize];
  LibraryMakePath(StabilizerDirectory, StabilizerExtension, "damaged", full, sizeof full);
  const auto loadFile = [&](const std::string& text) {
    std::ofstream(full, std::ios::binary) << text;
    char name[LibraryPathSize] = "damaged";
    ERROR_Buffer[0] = 0;
    try {
      stLibraryLoad(name);
    } catch (const ErrorUnwind& e) {
      return int32_t(e.number);
    }
    return int32_t(0);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(loadFile(c.text), 502);
    EXPECT_EQ(std::string(ERROR_Buffer),
              error_text::Held(std::string("STABILIZER : Not a readable setup, nothing was loaded: ") + full));
    EXPECT_EQ(ctx->nbTrackers, 4);
    EXPECT_EQ(withoutDate(save()), before);
    EXPECT_EQ(ctx->currentFrame, 3);
    EXPECT_TRUE(image == clip.picture(3)) << "the picture shown stays";
  }
  EXPECT_EQ(loadFile(whole), 0);
  EXPECT_EQ(withoutDate(save()), withoutDate(whole));
  EXPECT_EQ(ctx->currentFrame, 1);
  EXPECT_STREQ(StabilizerSetupName, "Untitled");
  std::remove(full);
  StabilizerCurrent = nullptr;
  StabilizerDirectory[0] = 0;
}

// A reference key at a frame no clip reaches, up to the int range's end and past it, governs
// every frame and is tracked without fault. The reader rounds numbers as the writer's %g gives
// them, so 16777216 reads as 16777200.
TEST_F(StabSetup, FarReferenceKeyFramesAreTrackedWithoutFault) {
  StabTrackerStruct& t = ctx->trackers[0];
  keyAt(t.refX, 7, 50.0f);
  keyAt(t.refY, 7, 75.0f);
  const std::string saved = save();
  const std::string old = "StabilizerFileVersion 3.0\nCreationDate x\nStable yes\nTracker 0\nActive yes\n"
                          "RefWidth 10\nRefHeight 10\nRefX 50\nRefY 75\nRefFrame 2147483647\nCurrentTrack 0\nEnd\n";
  struct Case {
    std::string text;
    int32_t governing;
  } const cases[] = {
      {saved, 7},
      {edited(saved, "\t\tFrame 7\n", "\t\tFrame 16777216\n"), 16777200},
      {edited(saved, "\t\tFrame 7\n", "\t\tFrame 2147483647\n"), 2147480064},
      {edited(saved, "\t\tFrame 7\n", "\t\tFrame 1e10\n"), INT32_MAX},
      {old, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("governing frame " + std::to_string(c.governing));
    ASSERT_EQ(load(c.text), 1);
    stRelendBuffers(ctx);
    EXPECT_EQ(stGetRefFrame(ctx, 0, 1), c.governing);
    EXPECT_EQ(stGetRefFrame(ctx, 0, INT32_MAX), c.governing);
    ctx->tolerance = 50;
    for (int f = 1; f <= 3; ++f) stabAnalyzeTracks(ctx, f);
    EXPECT_EQ(ctx->trackers[0].cachedRefFrame, c.governing);
    if (c.governing == 7) {
      for (int f = 1; f <= 3; ++f) EXPECT_NEAR(stGetFoundX(ctx, 0, f), trueX(50 - 6 * clip.vx, f), 0.1) << f;
    }
  }
}

// A reference delta (a channel without value limits) far off the frame, with the reference
// following the track from an accepted frame: the patch there, at a centre up to the int
// range's ends, lies off the frame and is black, and no frame is matched with it.
TEST_F(StabSetup, AFarReferenceDeltaTakesABlackPatchAndMatchesNothing) {
  StabTrackerStruct& t = ctx->trackers[0];
  keyAt(t.refX, 1, 50.0f);
  keyAt(t.refY, 1, 75.0f);
  keyAt(t.shiftX, 5, 1.0f);
  keyAt(t.shiftY, 5, 1.0f);
  t.fixedRef = 0;
  keyAt(t.refDx, 1, 7.0f);
  const std::string saved = save();
  for (const char* dx : {"7", "3e9", "-3e9", "3e38", "1e6"}) {
    SCOPED_TRACE(std::string("dx ") + dx);
    const bool near = std::string(dx) == "7";
    ASSERT_EQ(load(edited(saved, "\t\tValue 7\n", std::string("\t\tValue ") + dx + "\n")), 1);
    stRelendBuffers(ctx);
    ctx->tolerance = 50;
    stabAnalyzeTracks(ctx, 7);
    EXPECT_EQ(t.cachedRefFrame, near ? 7 : 5) << "taken at the accepted frame, then after the match";
    EXPECT_EQ(ChGetKeyFromFrame(t.shiftX, 7.0f) != nullptr, near);
    if (near) {
      // The feature at frame 5's found position (50 + 7 - 1, 75 - 1), two frames on.
      EXPECT_NEAR(stGetFoundX(ctx, 0, 7), 56 + 2 * clip.vx, 0.1);
      EXPECT_NEAR(stGetFoundY(ctx, 0, 7), 74 + 2 * clip.vy, 0.1);
      continue;
    }
    const size_t bytes = size_t(2 * t.refHalfWidth + 1) * size_t(2 * t.refHalfHeight + 1) * 3;
    EXPECT_EQ(std::count(t.patchBuffer, t.patchBuffer + bytes, 0), std::ptrdiff_t(bytes)) << "a black patch";
  }
}

}  // namespace
