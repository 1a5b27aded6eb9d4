// The composite's setup files and input corrections: the text setup against a golden file,
// save-load-save, the rescale to another frame size, the readers' errors, the old binary
// setup built byte by byte, mutated setups, and the correction menu's arguments and return.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "base/error.h"
#include "channels/chPath_io.h"
#include "channels/channel_io.h"
#include "colour/corr.h"
#include "desktop/desktop.h"
#include "dve/input_frames.h"
#include "platform/bytes/bigendian.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "shell/graphics.h"
#include "tests/dve/colour_capture.h"
#include "tests/dve/composite_fixture.h"
#include "tests/dve/text_files.h"
#include "tests/support/error_text.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_tmp.h"
#include "zevezazave/frameGeometry.h"

namespace {

class CompositeSetupTest : public CompositeFixture {
 protected:
  std::filesystem::path cwd;

  void SetUp() override {
    CompositeFixture::SetUp();
    cwd = std::filesystem::current_path();
    std::snprintf(CompDirectory, sizeof CompDirectory, "%s", dir.path.c_str());
    savedAspect = GraphicsScreenAspectRatio;
    GraphicsScreenAspectRatio = 1.5f;
  }
  void TearDown() override {
    // A removal rescans the library, which moves the process into the scratch folder that
    // goes when the test ends: back where the test began.
    std::filesystem::current_path(cwd);
    CompDirectory[0] = 0;
    GraphicsScreenAspectRatio = savedAspect;
    SystemScaleSetups = 0;
    CompGridMode = CompSafeActionMode = CompSafeTitleMode = 0;
    CompDisposeCorrections();
    CompColourEntry = ColourIndirectCall;
    CompositeFixture::TearDown();
  }
  std::string pathOf(const char* name) const { return dir.path + "/" + name + ".composite"; }

  // A setup worth saving: settings off their defaults, keys on channels and both paths.
  static void someSetup() {
    CompFrameNumeric.Value = 7, CompFramesNumeric.Value = 40;
    CompMatteMode = 2, CompBackMode = 2, CompBackLockFrame = 5, CompEdgeMode = 1, CompGridMode = 1, CompRotationMode = 1;
    CompSafeTitleMode = 1, CompQuickResolutionNumeric.Value = 12, CompPathModes[1] = 0;
    for (const auto& [name, frame, v] : {std::tuple{"object/rotate", 1.0f, 15.0f}, {"object/rotate", 9.0f, -30.0f},
                                         {"camera/translate/x", 2.0f, 40.0f}, {"object/crop/left", 3.0f, 6.0f},
                                         {"trackers/tracker1/y", 4.0f, -8.0f}}) {
      ChannelStruct* c = channel(name);
      ChSetValue(c, v);
      ChKey(c, frame, 1);
    }
    const float a[2] = {10, 20}, b[2] = {-30, 5}, c[2] = {4, -6};
    ChPathAddKey(CompPaths[0], 1, a);
    ChPathAddKey(CompPaths[0], 8, b);
    ChPathAddKey(CompPaths[1], 3, c);
    CompSetFrame(float(CompFrameNumeric.Value), 1);
  }

  // Writes the setup as the module does into `path`, at the frame size given.
  static void writeSetup(const std::string& path, int32_t width, int32_t height) {
    const int32_t w = FrameWidth, h = FrameHeight;
    FrameWidth = width, FrameHeight = height;
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    CompSaveSettings(f);
    CompSaveChannels(f);
    std::fclose(f);
    FrameWidth = w, FrameHeight = h;
  }
  // Reads settings and channels as the module does, at the frame size given.
  static int32_t readSetup(const std::string& path, int32_t width, int32_t height) {
    const int32_t w = FrameWidth, h = FrameHeight;
    FrameWidth = width, FrameHeight = height;
    FILE* f = std::fopen(path.c_str(), "r");
    EXPECT_NE(f, nullptr);
    int32_t ok = 0;
    if (f && CompLoadSettings(f)) ok = CompLoadChannels(f);
    if (f) std::fclose(f);
    FrameWidth = w, FrameHeight = h;
    return ok;
  }
  static int32_t load(const char* name) {
    char buffer[LibraryPathSize];
    std::snprintf(buffer, sizeof buffer, "%s", name);
    return errorOf([&] { CompLoad(buffer); });
  }
  static int32_t save(const char* name) {
    char buffer[LibraryPathSize];
    std::snprintf(buffer, sizeof buffer, "%s", name);
    return errorOf([&] { CompSave(buffer); });
  }

  float savedAspect = 1;
};

TEST_F(CompositeSetupTest, TheTextSetupMatchesTheGoldenFile) {
  someSetup();
  const std::string path = dir.path + "/golden.composite";
  writeSetup(path, 720, 486);
  const std::string text = readFile(path);
  EXPECT_NE(text.find("\nFrameHeight 720\nFrameWidth 486\n"), std::string::npos);
  EXPECT_EQ(text.find("LinetestMode"), std::string::npos);
  EXPECT_EQ(undated(text), undated(readFile(kDveData + "composite_setup.golden")));
}

TEST_F(CompositeSetupTest, SaveLoadSaveIsStableAndLoadingAtTwiceTheSizeDoublesThePositions) {
  someSetup();
  ASSERT_EQ(save("first"), 0);
  const std::string first = readFile(pathOf("first"));
  firstSettings();
  ASSERT_EQ(load("first"), 0);
  EXPECT_EQ(CompMatteMode, 2);
  EXPECT_EQ(CompBackLockFrame, 5);
  EXPECT_EQ(CompPathModes[1], 0);
  EXPECT_EQ(ChPathGetSize(CompPaths[0]), 2);
  ASSERT_EQ(save("second"), 0);
  EXPECT_EQ(undated(readFile(pathOf("second"))), undated(first));

  // Made at 720 x 486, read at 1440 x 972 with rescaling: every positional key and both paths
  // doubled; the same size leaves them.
  firstSettings();
  someSetup();
  const std::string made = dir.path + "/made.composite";
  writeSetup(made, 720, 486);
  SystemScaleSetups = 1;
  for (int32_t factor : {1, 2}) {
    firstSettings();
    ASSERT_EQ(readSetup(made, 720 * factor, 486 * factor), 1) << factor;
    EXPECT_EQ(CompSetupFrameWidth, 720);
    EXPECT_EQ(CompSetupFrameHeight, 486);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(channel("camera/translate/x"), 2), 40.0f * factor);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(channel("object/crop/left"), 3), 6.0f * factor);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(channel("trackers/tracker1/y"), 4), -8.0f * factor);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(channel("object/rotate"), 9), -30.0f);  // not positional
    EXPECT_FLOAT_EQ(ChPathGetLastKey(CompPaths[0])->pos[0], -30.0f * factor);
    EXPECT_FLOAT_EQ(ChPathGetLastKey(CompPaths[0])->pos[1], 5.0f * factor);
    EXPECT_FLOAT_EQ(ChPathGetFirstKey(CompPaths[1])->pos[1], -6.0f * factor);
  }
}

// A setup whose text did not all reach the file (a full disk) is the system's error, never a
// saved setup.
TEST_F(CompositeSetupTest, ASetupCutShortByTheDiskIsAnError) {
  someSetup();
  int32_t error = 0;
  {
    const FileSizeLimit limit(64);
    error = save("cut");
  }
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(save("room"), 0);
}

// A channel holding a number no reader takes, in the setup or in an input's correction, cannot
// be written: the save is an error, and the setup and the correction companions saved before,
// with that channel's keys, stay as they were.
TEST_F(CompositeSetupTest, ASetupWhoseChannelCannotBeWrittenKeepsTheOldFile) {
  const struct {
    const char* where;
    std::function<ChannelStruct*()> leaf;
  } cases[] = {
      {"a channel of the setup", [] { return channel("camera/translate/x"); }},
      {"a channel of the back's correction", [] { return firstLeaf(CorrGetChannel(CompCorrection(1))); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.where);
    ASSERT_NE(CompCorrection(0), nullptr) << "a companion saved beside the setup";
    expectUnwritableChannelKeepsTheOldFile(k.leaf, dir.path, pathOf("kept"), save, load);
  }
}

// A motion path holding a number no reader takes cannot be written either: the save is an
// error, and the setup saved before, with that path's keys, stays as it was.
TEST_F(CompositeSetupTest, ASetupWhoseMotionPathCannotBeWrittenKeepsTheOldFile) {
  someSetup();
  expectUnwritablePathKeepsTheOldFile(CompPaths[0], dir.path, pathOf("kept"), save, load);
  EXPECT_EQ(ChPathGetSize(CompPaths[1]), 1) << "the path after it is read";
}

TEST_F(CompositeSetupTest, TextReaderErrorsAndBooleans) {
  someSetup();
  const std::string path = pathOf("base");
  writeSetup(path, FrameWidth, FrameHeight);
  const std::string text = readFile(path);
  // Without "End", another module's setup, or with a value that cannot be read, the file goes
  // to the binary reader, which refuses it; the settings read before the fault are not kept.
  const std::string noEnd = text.substr(0, text.find("\nEnd\n") + 1);
  std::string other = text;
  other.replace(other.find("Composite"), 9, "Something");
  std::string unreadable = text;
  unreadable.replace(unreadable.find("\tBlendMode ") + 11, 1, std::string(1100, '9'));  // longer than a word
  for (const auto& [name, t] : {std::pair{"noend", noEnd}, {"other", other}, {"unreadable", unreadable}}) {
    writeFile(pathOf(name), t);
    firstSettings();
    EXPECT_EQ(load(name), 470) << name;
    EXPECT_EQ(CompFrameNumeric.Value, 1) << name;
    EXPECT_EQ(CompFramesNumeric.Value, 100) << name;
    EXPECT_EQ(CompMatteMode, 1) << name;
    EXPECT_EQ(CompBackLockFrame, -1) << name;
  }
  // "yes" is true, any other word false.
  for (const auto& [word, expected] : {std::pair{"yes", 1}, {"Yes", 0}, {"no", 0}, {"1", 0}}) {
    std::string t = text;
    t.replace(t.find("GridMode yes"), 12, std::string("GridMode ") + word);
    writeFile(pathOf("bool"), t);
    CompGridMode = 1 - expected;
    EXPECT_EQ(load("bool"), 0) << word;
    EXPECT_EQ(CompGridMode, expected) << word;
  }
}

// An old binary setup of version 3.5, built byte by byte.
std::string binarySetup(uint16_t magic = 0xFBF0, float version = 3.5f) {
  uint8_t b[148] = {};
  be::put16(b, magic);
  be::put32(b + 4, std::bit_cast<uint32_t>(version));
  const int32_t fields[15] = {9, 50, 1, 3, 20, 8, 2, 1, 2, 1, 1, 0, 1, 1, 1};
  for (int i = 0; i < 15; ++i) be::put32(b + 8 + 4 * i, uint32_t(fields[i]));
  for (int i = 68; i < 148; ++i) b[i] = uint8_t(0xA5);
  return std::string(reinterpret_cast<char*>(b), sizeof b);
}

TEST_F(CompositeSetupTest, TheOldBinarySetupSetsItsFieldsAndLeavesTheTranslationConstraint) {
  CompTranslationMode = 0, CompTranslationModeInvert = 1, CompRotationModeInvert = 1;
  writeFile(pathOf("old"), binarySetup());
  ASSERT_EQ(load("old"), 0);
  EXPECT_EQ(CompFrameNumeric.Value, 9);
  EXPECT_EQ(CompFramesNumeric.Value, 50);
  EXPECT_EQ(CompFieldMode, 1);
  EXPECT_EQ(CompAALevelNumeric.Value, 3);
  EXPECT_EQ(CompSoftnessNumeric.Value, 20);
  EXPECT_EQ(CompQuickResolutionNumeric.Value, 8);
  EXPECT_EQ(CompFrontMode, 2);
  EXPECT_EQ(CompBackMode, 1);
  EXPECT_EQ(CompMatteMode, 2);
  EXPECT_EQ(CompShadowMode, 1);
  EXPECT_EQ(CompEdgeMode, 1);
  EXPECT_EQ(CompPlayLock, 0);
  EXPECT_EQ(CompBlendingMode, 1);
  EXPECT_EQ(CompRotationMode, 1);  // offset 60
  EXPECT_EQ(CompScalingMode, 1);   // offset 64
  EXPECT_EQ(CompTranslationMode, 0);
  EXPECT_EQ(CompTranslationModeInvert, 1);
  EXPECT_EQ(CompRotationModeInvert, 1);

  // Wrong magic, wrong version, one byte short: refused with nothing changed.
  firstSettings();
  struct Bad {
    std::string bytes;
    int32_t error;
  } bad[] = {{binarySetup(0xFBF1), 470}, {binarySetup(0xFBF0, 3.4f), 471}, {binarySetup().substr(0, 147), 470}};
  for (const Bad& b : bad) {
    writeFile(pathOf("bad"), b.bytes);
    EXPECT_EQ(load("bad"), b.error) << b.bytes.size();
    EXPECT_EQ(CompFrameNumeric.Value, 1);
    EXPECT_EQ(CompRotationMode, 0);
  }
}

// A setup that holds no lock frames (the binary one, a text one without the lock lines) locks
// its locked inputs at its own frame, whatever the session had locked before.
TEST_F(CompositeSetupTest, ASetupWithoutLockFramesLocksAtItsOwnFrame) {
  enterWith(50, 50, 50);
  std::string binary = binarySetup();
  be::put32(reinterpret_cast<uint8_t*>(binary.data()) + 36, 2);  // back locked too
  CompFramesNumeric.Value = 50, CompFrameNumeric.Value = 9;
  CompFrontMode = CompBackMode = 2;
  CompSetFrontMode();
  CompSetBackMode();
  ASSERT_EQ(save("text"), 0);
  const std::string text = withoutLinesHolding(readFile(pathOf("text")), "LockFrame");
  struct Case {
    const char* name;
    const std::string& bytes;
    int32_t liveLock;  // -1: nothing locked
  } cases[] = {{"binary", binary, -1}, {"binary", binary, 3}, {"text", text, -1}, {"text", text, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " over live lock " << c.liveLock);
    CompFrameNumeric.Value = c.liveLock > 0 ? c.liveLock : 1;
    CompGoToFrame();
    CompFrontMode = CompBackMode = c.liveLock > 0 ? 2 : 1;
    CompSetFrontMode();
    CompSetBackMode();
    writeFile(pathOf("loaded"), c.bytes);
    ASSERT_EQ(load("loaded"), 0);
    EXPECT_EQ(CompFrameNumeric.Value, 9);
    EXPECT_EQ(CompFrontLockFrame, 9);
    EXPECT_EQ(CompBackLockFrame, 9);
    EXPECT_EQ(CurrentFrontFrame, FrontClipPtr->Frame[8].No);
    EXPECT_EQ(CurrentBackFrame, BackClipPtr->Frame[8].No);
  }
}

// The tree and both paths as their files hold them, without dates.
std::pair<std::string, std::string> animationText(const std::string& folder) {
  const std::string channels = folder + "/snapshot.channel", paths = folder + "/snapshot.motionpath";
  EXPECT_EQ(ChSaveAscii(channels.c_str(), CeGetChannel(CompEditor)), 1);
  EXPECT_EQ(ChPathArraySaveAscii(paths.c_str(), CompPaths, 2), 1);
  return {undated(readFile(channels)), undated(readFile(paths))};
}

// The companions of an old binary setup: a pair that reads replaces the animation; without a
// channel companion it stays, and without a motion-path companion the paths do, silently. A
// companion there that does not read is the module's error naming it, and leaves the tree and
// the paths as they were, for undo too.
TEST_F(CompositeSetupTest, ABinarySetupsCompanionThatDoesNotReadLeavesTheAnimation) {
  // The companions' animation, at the binary setup's frame 9.
  for (const auto& [name, frame, v] : {std::tuple{"object/rotate", 9.0f, -30.0f},
                                       {"camera/translate/x", 2.0f, 40.0f}, {"object/crop/left", 3.0f, 6.0f}}) {
    ChSetValue(channel(name), v);
    ChKey(channel(name), frame, 1);
  }
  const float a[2] = {10, 20}, b[2] = {-30, 5}, c[2] = {4, -6};
  ChPathAddKey(CompPaths[0], 1, a);
  ChPathAddKey(CompPaths[0], 8, b);
  ChPathAddKey(CompPaths[1], 3, c);
  CompFrameNumeric.Value = 9;
  CompSetFrame(9, 1);
  const std::string base = pathOf("old");
  ASSERT_EQ(ChSaveAscii((base + ".channel").c_str(), CeGetChannel(CompEditor)), 1);
  ASSERT_EQ(ChPathArraySaveAscii((base + ".motionpath").c_str(), CompPaths, 2), 1);
  const std::string channels = readFile(base + ".channel"), paths = readFile(base + ".motionpath");
  const auto loaded = animationText(dir.path);
  const std::string shortChannels = channels.substr(0, channels.size() / 2);
  const std::string shortPaths = paths.substr(0, paths.size() / 2);
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));

  struct Case {
    const char* name;
    const std::string* channel;  // null: no such file
    const std::string* motionpath;
    const char* unread;  // the companion reported, null when the load succeeds
  } cases[] = {
      {"a pair that reads", &channels, &paths, nullptr},
      {"no companions", nullptr, nullptr, nullptr},
      {"a channel companion alone", &channels, nullptr, nullptr},
      {"a channel companion cut short", &shortChannels, &paths, ".channel"},
      {"a motion-path companion cut short", &channels, &shortPaths, ".motionpath"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (const auto& [suffix, text] : {std::pair{".channel", k.channel}, {".motionpath", k.motionpath}}) {
      std::remove((base + suffix).c_str());
      if (text) writeFile(base + suffix, *text);
    }
    writeFile(base, binarySetup());
    // The session's own animation, at its own frame.
    firstSettings();
    ChSetValue(channel("object/translate/y"), 12);
    ChKey(channel("object/translate/y"), 1, 1);
    ChSetValue(channel("trackers/tracker1/y"), -8);
    ChKey(channel("trackers/tracker1/y"), 4, 1);
    const float p[2] = {7, 70}, q[2] = {1, 2};
    ChPathAddKey(CompPaths[1], 1, p);
    ChPathAddKey(CompPaths[0], 5, q);
    CompSetFrame(1, 1);
    const auto prepared = animationText(dir.path);
    ASSERT_NE(prepared, loaded);

    const int32_t error = load("old");
    if (!k.unread) {
      EXPECT_EQ(error, 0);
      const auto now = animationText(dir.path);
      EXPECT_EQ(now.second, k.channel && k.motionpath ? loaded.second : prepared.second);
      // Alone, the channel companion gives its keys; the paths kept drive their channels.
      if (k.channel && !k.motionpath) EXPECT_FLOAT_EQ(ChGetInterpolatedValue(channel("object/rotate"), 9), -30.0f);
      else EXPECT_EQ(now.first, k.channel ? loaded.first : prepared.first);
      continue;
    }
    EXPECT_EQ(error, 474);
    EXPECT_EQ(std::string(ERROR_Buffer), error_text::Held("COMPOSITE : The animation file " + base + k.unread +
                                                          " cannot be read, the animation is left as it was"));
    EXPECT_EQ(animationText(dir.path), prepared);
    EXPECT_EQ(CompFramesNumeric.Value, 50) << "the rest of the setup is taken";
    CeChannelUndo(CompEditor);
    EXPECT_EQ(animationText(dir.path), prepared) << "undo brings back nothing the file held";
  }
}

TEST_F(CompositeSetupTest, MutatedSetupsAreReadOrRefusedCleanly) {
  someSetup();
  const std::string path = pathOf("seed");
  writeSetup(path, FrameWidth, FrameHeight);
  const std::string text = readFile(path), binary = binarySetup();
  std::mt19937 random(105);
  for (int round = 0; round < 24; ++round) {
    std::string t = round % 2 ? text : binary;
    const size_t cut = random() % (t.size() + 1);
    if (round % 3 == 0) t.resize(cut);
    for (int k = 0; k < 4 && !t.empty(); ++k) t[random() % t.size()] = char(random() % 256);
    writeFile(pathOf("mutant"), t);
    firstSettings();
    const int32_t e = load("mutant");
    EXPECT_TRUE(e == 0 || e == 470 || e == 471) << round << " " << e;
    // Whatever was read stays within the fields' limits.
    for (const NumericRecord* n : {&CompAALevelNumeric, &CompSoftnessNumeric, &CompQuickResolutionNumeric,
                                   &CompFramesNumeric, &CompFrameNumeric}) {
      EXPECT_GE(n->Value, n->Min) << round;
      EXPECT_LE(n->Value, n->Max) << round;
    }
  }
}

TEST_F(CompositeSetupTest, CorrectionCompanionsFollowTheSetup) {
  ASSERT_NE(CompCorrection(1), nullptr);
  // A file that cannot be opened, or is refused, takes no correction away.
  writeFile(pathOf("refused"), "Module Composite\n\tMatteMode 2\n");
  for (const char* name : {"missing", "refused"}) {
    EXPECT_NE(load(name), 0) << name;
    EXPECT_NE(CompBackCorrection, nullptr) << name;
  }
  ASSERT_EQ(save("graded"), 0);
  const std::string back = pathOf("graded") + ".b." + ColourExtension;
  EXPECT_TRUE(std::ifstream(back).good());
  EXPECT_FALSE(std::ifstream(pathOf("graded") + ".f." + ColourExtension).good());
  CompDisposeCorrections();
  ASSERT_EQ(load("graded"), 0);
  ASSERT_NE(CompBackCorrection, nullptr);
  EXPECT_EQ(CompFrontCorrection, nullptr);
  // A save without the correction leaves no companion behind; a remove takes the rest.
  CompDisposeCorrections();
  std::remove(pathOf("graded").c_str());
  ASSERT_EQ(save("graded"), 0);
  EXPECT_FALSE(std::ifstream(back).good());
  char name[LibraryPathSize] = "graded";
  Library = &CompLibraryRemove;
  irisgl::detail::pushEvent(LEFTALTKEY, 1);  // Alt: removed without asking
  CompRemove(name);
  irisgl::detail::pushEvent(LEFTALTKEY, 0);
  Library = nullptr;
  EXPECT_FALSE(std::ifstream(pathOf("graded")).good());
}

// A correction companion that is there but does not read brings no correction back, default or
// half-read: the input stays uncorrected, the file stays as it was, and the load reports it once
// the setup is in; the other inputs' companions load as usual.
TEST_F(CompositeSetupTest, ACompanionThatDoesNotReadLeavesItsInputUncorrectedAndIsReported) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  Correction* back = CompCorrection(1);
  CorrSetOffset(back, 0, 60);
  CorrSetGamma(back, 0, 2.0f);
  CorrSetNegative(back, 1);
  CorrSetOffset(CompCorrection(2), 0, 30);
  CompMatteMode = 2;
  ASSERT_EQ(save("graded"), 0);
  const std::string suffix = std::string(".b.") + ColourExtension, matteSuffix = std::string(".m.") + ColourExtension;
  const std::string good = readFile(pathOf("graded") + suffix);
  const size_t negative = good.find("Negative yes"), end = good.rfind("End");
  ASSERT_NE(negative, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  struct Case {
    const char* name;
    std::string text;  // the damaged companion; none for a folder in its place
    bool folder;
  } cases[] = {
      {"empty", "", false},
      {"foreign text", "hello\n", false},
      {"a folder in its place", "", true},
      {"a bad value part way", good.substr(0, negative) + "RedRewire 9\n" + good.substr(negative), false},
      {"no End", good.substr(0, end), false},
  };
  const std::string kept = readFile(pathOf("graded")), matte = readFile(pathOf("graded") + matteSuffix);
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string name = "damaged" + std::to_string(n++);
    writeFile(pathOf(name.c_str()), kept);
    writeFile(pathOf(name.c_str()) + matteSuffix, matte);
    const std::string file = pathOf(name.c_str()) + suffix;
    if (k.folder) std::filesystem::create_directories(file + "/inside");
    else writeFile(file, k.text);

    CompDisposeCorrections();
    CompMatteMode = 1;
    EXPECT_EQ(load(name.c_str()), 473);
    EXPECT_EQ(std::string(ERROR_Buffer),
              error_text::Held("COMPOSITE : The correction setup " + file + " cannot be read, its input is left uncorrected"));
    EXPECT_EQ(CompMatteMode, 2) << "the rest of the setup is in";
    EXPECT_EQ(CompBackCorrection, nullptr);
    ASSERT_NE(CompMatteCorrection, nullptr);
    CorrSetCurrentFrame(CompMatteCorrection, 1);
    EXPECT_FLOAT_EQ(CorrGetOffset(CompMatteCorrection, 0), 30.0f);
    if (k.folder) EXPECT_TRUE(std::filesystem::is_directory(file + "/inside"));
    else EXPECT_EQ(readFile(file), k.text);
  }
  // A load whose companions all read has nothing to report.
  CompDisposeCorrections();
  EXPECT_EQ(load("graded"), 0);
  ASSERT_NE(CompBackCorrection, nullptr);
  CorrSetCurrentFrame(CompBackCorrection, 1);
  EXPECT_FLOAT_EQ(CorrGetOffset(CompBackCorrection, 0), 60.0f);
}

// The removal asks before anything goes: declined, the setup keeps its old companions and
// its correction companions; accepted, all of them go.
TEST_F(CompositeSetupTest, ADeclinedRemovalKeepsTheCompanions) {
  ASSERT_NE(CompCorrection(0), nullptr);
  ASSERT_NE(CompCorrection(1), nullptr);
  ASSERT_EQ(save("graded"), 0);
  const std::string setup = pathOf("graded");
  for (const char* suffix : {".channel", ".motionpath"}) writeFile(setup + suffix, "kept\n");
  const std::string files[] = {setup, setup + ".channel", setup + ".motionpath", setup + ".f." + ColourExtension,
                               setup + ".b." + ColourExtension};
  char name[LibraryPathSize] = "graded";
  Library = &CompLibraryRemove;
  pen({{1, 1, 0}, {1, 1, 800}, {1, 1, 0}});  // a press on no item declines
  EXPECT_EQ(errorOf([&] { CompRemove(name); }), 10);
  for (const std::string& f : files) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  irisgl::detail::pushEvent(LEFTALTKEY, 1);  // Alt: removed without asking
  EXPECT_EQ(errorOf([&] { CompRemove(name); }), 0);
  irisgl::detail::pushEvent(LEFTALTKEY, 0);
  Library = nullptr;
  for (const std::string& f : files) EXPECT_FALSE(std::filesystem::exists(f)) << f;
}

// A loaded frame is kept within the loaded frame count, whatever count the setup before had;
// the frame field then runs to the loaded count.
TEST_F(CompositeSetupTest, TheLoadedFrameIsKeptWithinTheLoadedCount) {
  struct Case {
    int32_t live, frame, frames, loaded;
  } cases[] = {{10, 30, 40, 30}, {100, 30, 40, 30}, {40, 40, 40, 40}, {10, 50, 40, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.live << " " << c.frame << " " << c.frames);
    const std::string name = "at" + std::to_string(c.frame) + "of" + std::to_string(c.live);
    CompFramesNumeric.Value = c.frames, CompFrameNumeric.Value = c.frame;
    ASSERT_EQ(save(name.c_str()), 0);
    CompFramesNumeric.Value = c.live;
    CompFramesChanged(3);
    ASSERT_EQ(load(name.c_str()), 0);
    EXPECT_EQ(CompFramesNumeric.Value, c.frames);
    EXPECT_EQ(CompFrameNumeric.Value, c.loaded);
    EXPECT_EQ(CompFrameNumeric.Max, c.frames);
  }
  // The old binary setup the same: frame 9 of 50 after a count of 5.
  writeFile(pathOf("old"), binarySetup());
  CompFramesNumeric.Value = 5;
  CompFramesChanged(3);
  ASSERT_EQ(load("old"), 0);
  EXPECT_EQ(CompFrameNumeric.Value, 9);
  EXPECT_EQ(CompFrameNumeric.Max, 50);
}

// ---- input corrections ----

TEST_F(CompositeSetupTest, CorrectionRowsHandTheMenuTheirInputs) {
  enterWith(30, 30, 30);
  CompColourEntry = captureColour;
  colourCalls.clear();
  MenuFunctionRecord row{};
  PickFunction = &row;
  CompFrameNumeric.Value = 4, CompFramesNumeric.Value = 30;
  const auto correct = [&](int32_t input) {
    row.Value = input;
    CompCorrect();
    return colourCalls.back();
  };
  CompBackMode = 0;
  ColourCall c = correct(0);
  EXPECT_STREQ(c.c->name, "CompositorFront");
  EXPECT_EQ(c.front, CompFrontBuffer);
  EXPECT_EQ(c.back, nullptr);
  EXPECT_EQ(c.matte, nullptr);
  EXPECT_EQ(c.loaders[0], &CompLoadFront);
  EXPECT_EQ(c.loaders[1], nullptr);
  uint8_t* const tail[7] = {CompCorrectionBuffer, CompViewerBuffer, CompWorkBufferE, CompWorkBufferK,
                            CompWorkBufferO,      CompWorkBufferP,  CompWorkBufferQ};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(c.t[i], tail[i]) << i;
  EXPECT_EQ(c.sink, &CompWriteResult);
  EXPECT_EQ(c.frame, 4);
  EXPECT_EQ(c.frames, 30);
  EXPECT_EQ(c.autoKey, 1);
  EXPECT_EQ(c.backup, 0);
  EXPECT_EQ(CompFrontCorrection->invertMatte, 0);

  CompBackMode = 1, CompMatteMode = 2;
  c = correct(0);
  EXPECT_EQ(c.back, CompBackBuffer);
  EXPECT_EQ(c.matte, CompMatteBuffer);
  EXPECT_EQ(c.loaders[1], &CompLoadBackCorrected);
  EXPECT_EQ(c.loaders[2], &CompLoadMatte);
  EXPECT_EQ(CompFrontCorrection->invertMatte, 1);
  EXPECT_EQ(CurrentBackFrame, -1);

  c = correct(1);
  EXPECT_STREQ(c.c->name, "CompositorBack");
  EXPECT_EQ(c.front, CompBackBuffer);
  EXPECT_EQ(c.loaders[0], &CompLoadBack);
  EXPECT_EQ(CompCorrectionTarget, 1);
  c = correct(2);
  EXPECT_STREQ(c.c->name, "CompositorMatte");
  EXPECT_EQ(c.front, CompMatteBuffer);
  EXPECT_EQ(c.loaders[0], &CompLoadMatte);
  EXPECT_EQ(c.back, nullptr);

  // The return: at frame 12 of 30 the composite is at 12; at 40 it keeps its frame.
  CompCorrectionExit(12);
  EXPECT_EQ(CompFrameNumeric.Value, 12);
  CompCorrectionExit(40);
  EXPECT_EQ(CompFrameNumeric.Value, 12);
  // A reset without a correction asks nothing.
  CompDisposeCorrections();
  row.Value = 1;
  CompCorrectReset();
  EXPECT_EQ(CompBackCorrection, nullptr);
  PickFunction = nullptr;
}

// The front's menu with back and matte on reads its inputs through the loaders it was lent,
// the matte's plain reader among them, wherever the user steps; the composite comes back at
// the frame left with the matte corrected, also a short matte held on its last entry.
int32_t menuLeavesAt = 1;
void menuStepsAndLeaves(Correction*, uint8_t* front, uint8_t* back, uint8_t* matte, uint8_t*, uint8_t*, uint8_t*,
                        uint8_t*, uint8_t*, uint8_t*, uint8_t*, ColourLoader lf, ColourLoader lb, ColourLoader lm,
                        ColourSink, ColourEndCallback end, int32_t, int32_t, int32_t, int32_t, ColourShowResult,
                        void*) {
  if (lf) lf(menuLeavesAt, front);
  if (lb) lb(menuLeavesAt, back);
  if (lm) lm(menuLeavesAt, matte);
  end(menuLeavesAt, nullptr);
}

TEST_F(CompositeSetupTest, TheMatteKeepsItsCorrectionAfterTheFrontsMenu) {
  struct Case {
    int32_t matteFrames, leftAt;
  } cases[] = {{10, 1}, {10, 5}, {3, 5}};
  MenuFunctionRecord row{};
  row.Value = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.matteFrames << "-frame matte, left at " << k.leftAt);
    enterWith(10, 10, k.matteFrames);
    Correction* mc = CompCorrection(2);
    CorrSetOffset(mc, 0, 60);
    CurrentMatteFrame = -1;
    CompGoToFrame();
    CompColourEntry = menuStepsAndLeaves;
    menuLeavesAt = k.leftAt;
    PickFunction = &row;
    CompCorrect();
    PickFunction = nullptr;
    CompColourEntry = ColourIndirectCall;
    ASSERT_EQ(CompFrameNumeric.Value, k.leftAt);
    std::vector<uint8_t> want(static_cast<size_t>(FrameBufferSize)), work(want.size());
    int32_t none = -1;
    InputReadFrame(MatteClipPtr, k.leftAt, want.data(), none);
    const std::vector<uint8_t> raw = want;
    InputCorrect(mc, want.data(), k.leftAt, work.data());
    ASSERT_NE(want, raw);
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + FrameByteSize, CompMatteBuffer));
    CompDisposeCorrections();
  }
}

}  // namespace
