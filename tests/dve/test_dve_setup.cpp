// The DVE's setup files: the text setup against a golden file, save-load-save, the rescale to
// another frame size, the text reader's words, the old binary setup built byte by byte and its
// companions, mutated setups through both readers, raw key tables, and files never written
// through a planted link.
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <cstring>
#include <functional>
#include <string>

#include "channels/chPath_io.h"
#include "channels/channel_io.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "base/error.h"
#include "desktop/desktop.h"
#include "platform/bytes/bigendian.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/tile.h"
#include "tests/dve/dve_fixture.h"
#include "tests/dve/text_files.h"
#include "tests/support/error_text.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_tmp.h"
#include "zevezazave/frameGeometry.h"

namespace {

// The settings a setup stores that the fixture's first settings leave alone, kept and put back.
struct StoredSettings {
  int32_t* fields[17] = {&DveFieldMode,      &DveBlendingMode,   &DveLinetestMode, &DveCameraType, &DveGridType,
                         &DveSmoothShade,    &DvePlayLock,       &DveSafeActionMode, &DveSafeTitleMode,
                         &DveQuickResolutionNumeric.Value, &DveAALevelNumeric.Value, &DveSoftnessNumeric.Value,
                         &DveDispOffsetNumeric.Value, &DveFrontLockFrame, &DveBackLockFrame, &DveEdgeMode,
                         &DveLightingMode};
  int32_t values[17] = {};
  void keep() {
    for (int i = 0; i < 17; ++i) values[i] = *fields[i];
  }
  void restore() {
    for (int i = 0; i < 17; ++i) *fields[i] = values[i];
  }
};

class DveSetupTest : public DveFixture {
 protected:
  void SetUp() override {
    DveFixture::SetUp();
    stored.keep();
    // The leaves' curve types as the module builds them, whatever tests before changed.
    ChannelStruct* root = CeGetChannel(DveEditor);
    int32_t depth = 0;
    for (ChannelStruct* c = root; c; c = ChGetNext(root, c, &depth)) {
      if (ChIsGroup(c)) continue;
      ChSetInterpType(c, ChInterpHermite);
      ChSetExtrapType(c, ChExtrapConstant);
    }
    std::snprintf(DveDirectory, sizeof DveDirectory, "%s", dir.path.c_str());
    savedAspect = GraphicsScreenAspectRatio;
    GraphicsScreenAspectRatio = 1.5f;
  }
  void TearDown() override {
    DveDirectory[0] = 0;
    GraphicsScreenAspectRatio = savedAspect;
    SystemScaleSetups = 0;
    DveDisposeCorrections();
    stored.restore();
    DveFixture::TearDown();
  }
  std::string pathOf(const char* name, const char* extension = "dve") const {
    return dir.path + "/" + name + "." + extension;
  }

  // A setup worth saving: settings off their defaults, keys on channels, two paths.
  static void someSetup() {
    DveFrameNumeric.Value = 7, DveFramesNumeric.Value = 40;
    DveMatteMode = 2, DveBackMode = 2, DveBackLockFrame = 5, DveEdgeMode = 1, DveDisplacementMode = 3;
    DveLightingMode = 1, DveBlendingMode = 1, DveLinetestMode = 1, DveCameraType = 2, DveGridType = 1;
    DveShadowMode = 1, DveSafeTitleMode = 1, DveQuickResolutionNumeric.Value = 9, DveAALevelNumeric.Value = 3;
    DveSoftnessNumeric.Value = 4, DveDispOffsetNumeric.Value = 12, DveFieldMode = 1;
    DvePathModes[0] = 0, DvePathModes[14] = 0;
    for (const auto& [name, frame, v] :
         {std::tuple{"object/translate/x", 1.0f, 15.0f}, {"object/translate/y", 9.0f, -30.0f},
          {"object/translate/z", 2.0f, 40.0f}, {"object/crop/top", 3.0f, 6.0f}, {"object/rotate/x", 4.0f, 25.0f},
          {"lights/light2/direction/y", 5.0f, -8.0f}, {"object/shear/x", 6.0f, 2.0f}}) {
      ChannelStruct* c = channel(name);
      ChSetValue(c, v);
      ChKey(c, frame, 1);
    }
    const float a[3] = {10, 20, 30}, b[3] = {-30, 5, 100}, c[3] = {4, -6, 722};
    ChPathAddKey(DveMotionPaths[2], 1, a);
    ChPathAddKey(DveMotionPaths[2], 8, b);
    ChPathAddKey(DveMotionPaths[1], 3, c);
    DveSetFrame(float(DveFrameNumeric.Value), 1);
  }

  // Writes settings and animation as the module does into `path`, at the frame size given.
  static void writeSetup(const std::string& path, int32_t width, int32_t height) {
    const int32_t w = FrameWidth, h = FrameHeight;
    FrameWidth = width, FrameHeight = height;
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    DveWriteSettings(f);
    DveWriteAnimation(f);
    std::fclose(f);
    FrameWidth = w, FrameHeight = h;
  }
  // Reads settings and animation as the module does, at the frame size given; the settings'
  // result.
  static int32_t readSetup(const std::string& path, int32_t width, int32_t height) {
    const int32_t w = FrameWidth, h = FrameHeight;
    FrameWidth = width, FrameHeight = height;
    FILE* f = std::fopen(path.c_str(), "r");
    EXPECT_NE(f, nullptr);
    int32_t ok = 0;
    if (f && (ok = DveReadSettings(f))) DveReadAnimation(f);
    if (f) std::fclose(f);
    FrameWidth = w, FrameHeight = h;
    return ok;
  }
  static int32_t call(void (*fn)(char*), const char* name) {
    char buffer[LibraryPathSize];
    std::snprintf(buffer, sizeof buffer, "%s", name);
    return errorOf([&] { fn(buffer); });
  }
  static float at(const char* name, float frame) { return ChGetInterpolatedValue(channel(name), frame); }

  StoredSettings stored;
  float savedAspect = 1;
};

TEST_F(DveSetupTest, TheTextSetupMatchesTheGoldenFile) {
  someSetup();
  const std::string path = dir.path + "/golden.dve";
  writeSetup(path, 720, 486);
  const std::string text = readFile(path);
  EXPECT_EQ(text.rfind("Module 3VEvideri\nProgram zelko\nVersion 4.0.2\nCreationDate ", 0), 0u);
  EXPECT_NE(text.find("\nFrameHeight 720\nFrameWidth 486\n"), std::string::npos);
  EXPECT_EQ(undated(text), undated(readFile(kDveData + "dve_setup.golden")));
}

TEST_F(DveSetupTest, SaveLoadSaveGivesTheSameFileAndTheSettingsBack) {
  someSetup();
  ASSERT_EQ(call(DveSave, "first"), 0);
  const std::string first = readFile(pathOf("first"));
  firstSettings();
  stored.restore();
  DveLastEdgeMode = 1;  // the crop mode is not newly chosen: the crop keeps its values
  ASSERT_EQ(call(DveLoad, "first"), 0);
  EXPECT_EQ(DveFrameNumeric.Value, 7);
  EXPECT_EQ(DveMatteMode, 2);
  EXPECT_EQ(DveBackLockFrame, 5);
  EXPECT_EQ(DveDisplacementMode, 3);
  EXPECT_EQ(DveCameraType, 2);
  EXPECT_EQ(DveAALevelNumeric.Value, 3);
  EXPECT_EQ(DveDispOffsetNumeric.Value, 12);
  EXPECT_EQ(DveFieldMode, 1);
  EXPECT_EQ(DvePathModes[0], 0);
  EXPECT_EQ(DvePathModes[14], 0);
  EXPECT_EQ(DvePathModes[1], 1);
  EXPECT_EQ(ChPathGetSize(DveMotionPaths[2]), 2);
  EXPECT_FLOAT_EQ(at("object/translate/y", 9), -30.0f);
  EXPECT_EQ(CeGetCurrentFrame(DveEditor), 7.0f) << "the loaded frame is set";
  ASSERT_EQ(call(DveSave, "second"), 0);
  EXPECT_EQ(undated(readFile(pathOf("second"))), undated(first));
}

TEST_F(DveSetupTest, ASetupMadeAtAnotherHeightIsRescaledOnlyWhenItSaysItsSize) {
  someSetup();
  const std::string made = dir.path + "/made.dve";
  writeSetup(made, 720, 486);
  // The distance at which a frame of a height fills the camera, as the camera's focal length
  // and the frame margin give it.
  const auto distance = [](double height) {
    return (height * 0.5 + 0.5) / std::tan((652.05 / 35.0) * std::numbers::pi / 180.0);
  };
  const float sy = 576.0f / 486.0f, sz = float(distance(576) / distance(486));
  SystemScaleSetups = 1;
  firstSettings();
  ASSERT_EQ(readSetup(made, 720, 576), 1);
  EXPECT_EQ(DveSetupWidth, 720);
  EXPECT_EQ(DveSetupHeight, 486);
  EXPECT_FLOAT_EQ(at("object/translate/x", 1), 15.0f);
  EXPECT_FLOAT_EQ(at("object/translate/y", 9), -30.0f * sy);
  EXPECT_FLOAT_EQ(at("object/translate/z", 2), 40.0f * sz);
  EXPECT_FLOAT_EQ(at("object/crop/top", 3), 6.0f * sy);
  EXPECT_FLOAT_EQ(at("lights/light2/direction/y", 5), -8.0f * sy);
  EXPECT_FLOAT_EQ(at("object/shear/x", 6), 2.0f);
  EXPECT_FLOAT_EQ(at("object/rotate/x", 4), 25.0f) << "an angle is no position";
  const ChPathKeyStruct* last = ChPathGetLastKey(DveMotionPaths[2]);
  EXPECT_FLOAT_EQ(last->pos[0], -30.0f);
  EXPECT_FLOAT_EQ(last->pos[1], 5.0f * sy);
  EXPECT_FLOAT_EQ(last->pos[2], 100.0f * sz);

  // Without its frame lines, or at the same size, nothing moves.
  std::string text = readFile(made);
  for (const char* line : {"FrameHeight 720\n", "FrameWidth 486\n"}) text.erase(text.find(line), std::strlen(line));
  writeFile(pathOf("sizeless"), text);
  for (const auto& [file, height] : {std::pair{pathOf("sizeless"), 576}, {made, 486}}) {
    firstSettings();
    ASSERT_EQ(readSetup(file, 720, height), 1);
    EXPECT_FLOAT_EQ(at("object/translate/y", 9), -30.0f) << file;
    EXPECT_FLOAT_EQ(ChPathGetLastKey(DveMotionPaths[2])->pos[2], 100.0f) << file;
  }
}

TEST_F(DveSetupTest, TheTextReaderTakesOnlyYesForTrueSkipsUnknownWordsAndNeedsAllPaths) {
  someSetup();
  const std::string path = pathOf("base");
  writeSetup(path, FrameWidth, FrameHeight);
  const std::string text = readFile(path);
  // "yes" is true, any other word false; an unknown keyword line is passed over.
  for (const auto& [word, expected] : {std::pair{"yes", 1}, {"true", 0}, {"Yes", 0}, {"no", 0}}) {
    std::string t = text;
    t.replace(t.find("ShadowMode yes"), 14, std::string("ShadowMode ") + word + "\n\tWobbleMode 3");
    writeFile(pathOf("words"), t);
    DveShadowMode = 1 - expected;
    DveSafeTitleMode = 0;
    EXPECT_EQ(call(DveLoad, "words"), 0) << word;
    EXPECT_EQ(DveShadowMode, expected) << word;
    EXPECT_EQ(DveSafeTitleMode, 1) << "read past the unknown line";
  }
  // Without "End", of another module, or with a value that cannot be read, the file goes to the
  // binary reader, which refuses it; the settings read before the fault are not kept.
  std::string other = text, unreadable = text;
  other.replace(other.find("3VEvideri"), 9, "Composite");
  unreadable.replace(unreadable.find("\tCurrentCamera ") + 15, 1, std::string(1100, '9'));  // longer than a word
  for (const auto& [name, t] : {std::pair{"noend", text.substr(0, text.find("\nEnd\n") + 1)}, {"other", other},
                                {"unreadable", unreadable}}) {
    writeFile(pathOf(name), t);
    firstSettings();
    EXPECT_EQ(call(DveLoad, name), 430) << name;
    EXPECT_EQ(DveFrameNumeric.Value, 1) << name;
    EXPECT_EQ(DveFramesNumeric.Value, 100) << name;
    EXPECT_EQ(DveMatteMode, 1) << name;
    EXPECT_EQ(DveBackLockFrame, -1) << name;
  }
  EXPECT_NE(call(DveLoad, "missing"), 0);

  // Fewer than 15 paths: the settings are in, the channels are not read.
  const size_t lastPath = text.rfind("Path", text.find("# animation channels"));
  const size_t cut = text.rfind("\n", text.rfind("Path", lastPath - 1)) + 1;
  writeFile(pathOf("short"), text.substr(0, cut) + text.substr(text.find("\n#\n# animation channels")));
  firstSettings();
  ASSERT_EQ(readSetup(pathOf("short"), FrameWidth, FrameHeight), 1);
  EXPECT_EQ(DveMatteMode, 2);
  EXPECT_EQ(keys("object/translate/y"), 0);
}

// A setup cut short keeps the session's keys where the file gives none: with the rescale on,
// they are not scaled by the file's frame size, however often the file is loaded.
TEST_F(DveSetupTest, ASetupCutShortDoesNotRescaleWhatItDidNotRead) {
  const std::string made = pathOf("made");
  writeSetup(made, FrameWidth / 2, FrameHeight);
  const std::string text = readFile(made);
  const size_t firstPath = text.find("\nPath ");
  size_t fourthPath = firstPath;
  for (int i = 0; i < 3; ++i) fourthPath = text.find("\nPath ", fourthPath + 1);
  const size_t header = text.find("ChannelFileVersion");
  ASSERT_NE(fourthPath, std::string::npos);
  ASSERT_NE(header, std::string::npos);
  struct Case {
    const char* name;
    size_t cut;
    bool pathsKept;  // the cut comes before path 10
  };
  for (const Case& c : {Case{"in the first path", text.find("Dimension", firstPath), true},
                        Case{"after the third path", fourthPath + 1, true},
                        Case{"in the channel header", header + std::strlen("ChannelFileVersion "), false}}) {
    SCOPED_TRACE(c.name);
    writeFile(pathOf("cut"), text.substr(0, c.cut));
    firstSettings();
    ChannelStruct* x = channel("object/translate/x");
    ChSetValue(x, 15.0f);
    ChKey(x, 1.0f, 1);
    const float p[3] = {10, 0, 0};
    ChPathAddKey(DveMotionPaths[10], 1, p);
    SystemScaleSetups = 1;
    for (int load = 1; load <= 2; ++load) {
      EXPECT_EQ(call(DveLoad, "cut"), 0);
      EXPECT_EQ(DveSetupWidth, FrameWidth / 2) << "the file's size was read";
      EXPECT_FLOAT_EQ(at("object/translate/x", 1), 15.0f) << "load " << load;
      if (!c.pathsKept) continue;
      const ChPathKeyStruct* k = ChPathGetLastKey(DveMotionPaths[10]);
      ASSERT_NE(k, nullptr);
      EXPECT_FLOAT_EQ(k->pos[0], 10.0f) << "load " << load;
    }
  }
}

// An old binary setup of version 3.5, built byte by byte: the 16 fields from offset 8.
std::string binarySetup(uint16_t magic = 0xFAF1, float version = 3.5f) {
  uint8_t b[152] = {};
  be::put16(b, magic);
  b[2] = b[3] = 0x5A;
  be::put32(b + 4, std::bit_cast<uint32_t>(version));
  const int32_t fields[16] = {9, 50, 1, 3, 20, 8, 2, 1, 2, 4, 1, 1, 2, 1, 0, 1};
  for (int i = 0; i < 16; ++i) be::put32(b + 8 + 4 * i, uint32_t(fields[i]));
  for (int i = 72; i < 152; ++i) b[i] = uint8_t(0xA5);
  return std::string(reinterpret_cast<char*>(b), sizeof b);
}

TEST_F(DveSetupTest, TheOldBinarySetupSetsItsSixteenFieldsAndRefusesWhatIsNotOne) {
  DvePlayLock = 1;
  writeFile(pathOf("old"), binarySetup());
  ASSERT_EQ(call(DveLoad, "old"), 0);
  const std::pair<int32_t*, int32_t> expected[16] = {
      {&DveFrameNumeric.Value, 9}, {&DveFramesNumeric.Value, 50}, {&DveFieldMode, 1}, {&DveAALevelNumeric.Value, 3},
      {&DveSoftnessNumeric.Value, 20}, {&DveQuickResolutionNumeric.Value, 8}, {&DveFrontMode, 2}, {&DveBackMode, 1},
      {&DveMatteMode, 2}, {&DveDisplacementMode, 4}, {&DveLightingMode, 1}, {&DveShadowMode, 1}, {&DveEdgeMode, 2},
      {&DveSmoothShade, 1}, {&DvePlayLock, 0}, {&DveBlendingMode, 1}};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(*expected[i].first, expected[i].second) << "field " << i;

  // Wrong magic, wrong version, one byte short: refused with no field changed.
  struct Bad {
    std::string bytes;
    int32_t error;
  } bad[] = {{binarySetup(0xFAF0), 430}, {binarySetup(0xFAF1, 3.4f), 431}, {binarySetup().substr(0, 151), 430},
             {"", 430}};
  for (const Bad& b : bad) {
    firstSettings();
    stored.restore();
    DvePlayLock = 1, DveSmoothShade = 0;
    writeFile(pathOf("bad"), b.bytes);
    EXPECT_EQ(call(DveLoad, "bad"), b.error) << b.bytes.size();
    EXPECT_EQ(DveFrameNumeric.Value, 1);
    EXPECT_EQ(DveFramesNumeric.Value, 100);
    EXPECT_EQ(DveBlendingMode, stored.values[1]);
    EXPECT_EQ(DvePlayLock, 1);
    EXPECT_EQ(DveSmoothShade, 0);
  }
}

// A setup that holds no lock frames (the binary one, a text one without the lock lines) locks
// its locked inputs at its own frame, whatever the session had locked before.
TEST_F(DveSetupTest, ASetupWithoutLockFramesLocksAtItsOwnFrame) {
  std::string binary = binarySetup();
  be::put32(reinterpret_cast<uint8_t*>(binary.data()) + 36, 2);  // back locked too
  DveFramesNumeric.Value = 50, DveFrameNumeric.Value = 9;
  DveFrontMode = DveBackMode = 2;
  DveFrontLockFrame = DveBackLockFrame = 9;
  ASSERT_EQ(call(DveSave, "text"), 0);
  const std::string text = withoutLinesHolding(readFile(pathOf("text")), "LockFrame");
  ASSERT_NE(text, readFile(pathOf("text")));
  struct Case {
    const char* name;
    const std::string& bytes;
    int32_t liveLock;  // -1: nothing locked
  } cases[] = {{"binary", binary, -1}, {"binary", binary, 3}, {"text", text, -1}, {"text", text, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " over live lock " << c.liveLock);
    DveFrameNumeric.Value = c.liveLock > 0 ? c.liveLock : 1;
    DveFrontMode = DveBackMode = c.liveLock > 0 ? 2 : 1;
    DveFrontLockFrame = DveBackLockFrame = c.liveLock;
    writeFile(pathOf("loaded"), c.bytes);
    ASSERT_EQ(call(DveLoad, "loaded"), 0);
    EXPECT_EQ(DveFrameNumeric.Value, 9);
    EXPECT_EQ(DveFrontMode, 2);
    EXPECT_EQ(DveBackMode, 2);
    EXPECT_EQ(DveFrontLockFrame, 9);
    EXPECT_EQ(DveBackLockFrame, 9);
  }
}

TEST_F(DveSetupTest, OldCompanionsOfVersionOneTwoLeaveTheChannelsThoseFilesLack) {
  // A channel companion holding keys on translate, shear, shadow scale and shear and blur.
  for (const char* name : {"object/translate/x", "object/shear/x", "object/shadow/scale/y", "object/shadow/shear/z",
                           "object/material/blur"}) {
    ChSetValue(channel(name), 33);
    ChKey(channel(name), 2, 1);
  }
  const float p[3] = {1, 2, 3};
  ChPathAddKey(DveMotionPaths[4], 2, p);
  const std::string base = pathOf("old");
  ASSERT_EQ(ChSaveAscii((base + ".channel").c_str(), CeGetChannel(DveEditor)), 1);
  ASSERT_EQ(ChPathArraySaveAscii((base + ".motionpath").c_str(), DveMotionPaths, DvePathCount), 1);
  const std::string current = readFile(base + ".channel");
  // The same file as that version writes it: without the blocks of the channels it lacks.
  std::string old = current;
  old.replace(old.find("ChannelFileVersion 1.4"), 22, "ChannelFileVersion 1.2");
  for (const char* lacking : {"object/shear/", "object/shadow/scale/", "object/shadow/shear/", "object/material/blur"})
    for (size_t at; (at = old.find(std::string("Channel ") + lacking)) != std::string::npos;)
      old.erase(at, old.find("\nChannel", at) + 1 - at);
  writeFile(pathOf("binary"), binarySetup());

  for (const auto& [text, lacking] : {std::pair{old, true}, {current, false}}) {
    firstSettings();
    for (const char* name : {"object/shear/x", "object/shadow/scale/y", "object/shadow/shear/z",
                             "object/material/blur"}) {
      ChSetValue(channel(name), 5);
      ChKey(channel(name), 9, 1);
    }
    writeFile(base + ".channel", text);
    ASSERT_EQ(rename(pathOf("binary").c_str(), base.c_str()), 0);
    ASSERT_EQ(call(DveLoad, "old"), 0);
    ASSERT_EQ(rename(base.c_str(), pathOf("binary").c_str()), 0);
    EXPECT_FLOAT_EQ(at("object/translate/x", 2), 33.0f) << lacking;
    EXPECT_EQ(ChPathGetSize(DveMotionPaths[4]), 1) << lacking;
    for (const char* name : {"object/shear/x", "object/shadow/scale/y", "object/shadow/shear/z",
                             "object/material/blur"}) {
      const ChKeyStruct* key = ChGetKeyFromIndex(channel(name), 0);
      ASSERT_NE(key, nullptr) << name;
      EXPECT_EQ(key->frame, lacking ? 9.0f : 2.0f) << name;
    }
    EXPECT_EQ(DveSubtreeSelected(CeGetChannel(DveEditor)), 0) << "the selection is put back";
  }
}

// The tree and the paths as their files hold them, without dates.
std::pair<std::string, std::string> animationText(const std::string& folder) {
  const std::string channels = folder + "/snapshot.channel", paths = folder + "/snapshot.motionpath";
  EXPECT_EQ(ChSaveAscii(channels.c_str(), CeGetChannel(DveEditor)), 1);
  EXPECT_EQ(ChPathArraySaveAscii(paths.c_str(), DveMotionPaths, DvePathCount), 1);
  return {undated(readFile(channels)), undated(readFile(paths))};
}

// The companions of an old binary setup: a pair that reads replaces the animation; without a
// channel companion it stays, and without a motion-path companion the paths do, silently. A
// companion there that does not read is the module's error naming it, and leaves the tree and
// the paths as they were, for undo too.
TEST_F(DveSetupTest, ABinarySetupsCompanionThatDoesNotReadLeavesTheAnimation) {
  // The companions' animation, at the binary setup's frame 9.
  for (const auto& [name, frame, v] : {std::tuple{"object/translate/y", 9.0f, -30.0f},
                                       {"object/rotate/x", 4.0f, 25.0f}, {"object/shear/x", 6.0f, 2.0f}}) {
    ChSetValue(channel(name), v);
    ChKey(channel(name), frame, 1);
  }
  const float a[3] = {10, 20, 30}, b[3] = {-30, 5, 100};
  ChPathAddKey(DveMotionPaths[2], 1, a);
  ChPathAddKey(DveMotionPaths[2], 8, b);
  DveFrameNumeric.Value = 9;
  DveSetFrame(9, 1);
  const std::string base = pathOf("old");
  ASSERT_EQ(ChSaveAscii((base + ".channel").c_str(), CeGetChannel(DveEditor)), 1);
  ASSERT_EQ(ChPathArraySaveAscii((base + ".motionpath").c_str(), DveMotionPaths, DvePathCount), 1);
  const std::string channels = readFile(base + ".channel"), paths = readFile(base + ".motionpath");
  const auto loaded = animationText(dir.path);
  std::string old = channels;
  old.replace(old.find("ChannelFileVersion 1.4"), 22, "ChannelFileVersion 1.2");
  const std::string shortChannels = channels.substr(0, channels.size() / 2), shortOld = old.substr(0, old.size() / 2);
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
      {"a channel companion of version 1.2 cut short", &shortOld, &paths, ".channel"},
      {"a motion-path companion cut short", &channels, &shortPaths, ".motionpath"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [suffix, text] : {std::pair{".channel", c.channel}, {".motionpath", c.motionpath}}) {
      std::remove((base + suffix).c_str());
      if (text) writeFile(base + suffix, *text);
    }
    writeFile(base, binarySetup());
    // The session's own animation, at its own frame.
    firstSettings();
    ChSetValue(channel("object/rotate/y"), 12);
    ChKey(channel("object/rotate/y"), 1, 1);
    ChSetValue(channel("object/translate/x"), -4);
    ChKey(channel("object/translate/x"), 3, 1);
    const float p[3] = {4, -6, 72}, q[3] = {1, 2, 3};
    ChPathAddKey(DveMotionPaths[10], 1, p);
    ChPathAddKey(DveMotionPaths[2], 5, q);
    DveSetFrame(1, 1);
    const auto prepared = animationText(dir.path);
    ASSERT_NE(prepared, loaded);

    const int32_t error = call(DveLoad, "old");
    if (!c.unread) {
      EXPECT_EQ(error, 0);
      const auto now = animationText(dir.path);
      EXPECT_EQ(now.second, c.channel && c.motionpath ? loaded.second : prepared.second);
      // Alone, the channel companion gives its keys; the paths kept drive their channels.
      if (c.channel && !c.motionpath) EXPECT_FLOAT_EQ(at("object/translate/y", 9), -30.0f);
      else EXPECT_EQ(now.first, c.channel ? loaded.first : prepared.first);
      continue;
    }
    EXPECT_EQ(error, 435);
    EXPECT_EQ(std::string(ERROR_Buffer), error_text::Held("DVE : The animation file " + base + c.unread +
                                                          " cannot be read, the animation is left as it was"));
    EXPECT_EQ(animationText(dir.path), prepared);
    // The rest of the setup is taken and shown at its frame before the companion is reported.
    EXPECT_EQ(DveFramesNumeric.Value, 50);
    EXPECT_FLOAT_EQ(CeGetCurrentFrame(DveEditor), 9.0f);
    CeChannelUndo(DveEditor);
    EXPECT_EQ(animationText(dir.path), prepared) << "undo brings back nothing the file held";
  }
}

// A setup in crop mode 1 loaded into a session whose crop mode was off, or not yet applied:
// the box it stores comes back, keyed or not, through either reader.
TEST_F(DveSetupTest, ACropBoxComesBackWhateverTheSessionsCropModeWas) {
  struct Case {
    bool binary, keyed;
    int32_t lastEdgeMode;
  } cases[] = {{false, false, 0}, {false, true, 0}, {false, false, -1}, {false, true, -1},
               {true, false, 0},  {true, true, 0},  {true, false, -1},  {true, true, -1}};
  const std::pair<const char*, float> box[4] = {
      {"object/crop/left", 10}, {"object/crop/right", 50}, {"object/crop/bottom", 5}, {"object/crop/top", 20}};
  int i = 0;
  for (const Case& k : cases) {
    const std::string name = "crop" + std::to_string(i++), again = name + "again";
    SCOPED_TRACE(name + (k.binary ? " binary" : " text") + (k.keyed ? " keyed" : " unkeyed") + " last " +
                 std::to_string(k.lastEdgeMode));
    firstSettings();
    stored.restore();
    DveEdgeMode = 1;
    DveEdgeModeChange();  // chosen by the user: the box starts at the full frame
    for (const auto& [channelName, v] : box) {
      ChSetValue(channel(channelName), v);
      if (k.keyed) ChKey(channel(channelName), 1, 1);
    }
    std::string first;
    if (k.binary) {
      const std::string base = pathOf(name.c_str());
      ASSERT_EQ(ChSaveAscii((base + ".channel").c_str(), CeGetChannel(DveEditor)), 1);
      ASSERT_EQ(ChPathArraySaveAscii((base + ".motionpath").c_str(), DveMotionPaths, DvePathCount), 1);
      std::string bytes = binarySetup();
      be::put32(reinterpret_cast<uint8_t*>(bytes.data()) + 56, 1);  // the crop mode
      writeFile(base, bytes);
    } else {
      ASSERT_EQ(call(DveSave, name.c_str()), 0);
      first = readFile(pathOf(name.c_str()));
    }

    firstSettings();
    stored.restore();
    DveEdgeMode = 0;
    DveLastEdgeMode = k.lastEdgeMode;
    ASSERT_EQ(call(DveLoad, name.c_str()), 0);
    EXPECT_EQ(DveEdgeMode, 1);
    EXPECT_EQ(DveLastEdgeMode, 1);
    for (const auto& [channelName, v] : box) {
      EXPECT_FLOAT_EQ(ChGetCurrentValue(channel(channelName)), v) << channelName;
      EXPECT_FLOAT_EQ(at(channelName, 3), v) << channelName;
    }
    if (k.binary) continue;
    ASSERT_EQ(call(DveSave, again.c_str()), 0);
    EXPECT_EQ(undated(readFile(pathOf(again.c_str()))), undated(first));
  }
}

TEST_F(DveSetupTest, MutatedSetupsAreReadOrRefusedCleanlyByBothReaders) {
  someSetup();
  const std::string path = pathOf("seed");
  writeSetup(path, FrameWidth, FrameHeight);
  const std::string text = readFile(path), binary = binarySetup();
  std::mt19937 random(115);
  for (int round = 0; round < 32; ++round) {
    std::string t = round % 2 ? text : binary;
    if (round % 3 == 0) t.resize(random() % (t.size() + 1));
    for (int k = 0; k < 4 && !t.empty(); ++k) t[random() % t.size()] = char(random() % 256);
    writeFile(pathOf("mutant"), t);
    firstSettings();
    const int32_t e = call(DveLoad, "mutant");
    EXPECT_TRUE(e == 0 || e == 430 || e == 431) << round << " " << e;
    for (const NumericRecord* n : {&DveAALevelNumeric, &DveSoftnessNumeric, &DveQuickResolutionNumeric,
                                   &DveFramesNumeric, &DveFrameNumeric, &DveDispOffsetNumeric}) {
      EXPECT_GE(n->Value, n->Min) << round;
      EXPECT_LE(n->Value, n->Max) << round;
    }
  }
}

TEST_F(DveSetupTest, RawKeyTablesRoundTripAndReportTheirFailures) {
  ChannelStruct* x = channel("object/translate/x");
  ChSetInterpType(x, ChInterpLinear);
  ChSetValue(x, 0);
  ChKey(x, 1, 1);
  ChSetValue(x, 40);
  ChKey(x, 5, 1);
  DveFramesNumeric.Value = 5;
  // Without a current channel nothing is written.
  EXPECT_EQ(call(DveRawSave, "none"), 0);
  EXPECT_FALSE(std::ifstream(pathOf("none", "raw")).good());
  CeSetCurrentChannel(DveEditor, x);
  ASSERT_EQ(call(DveRawSave, "table"), 0);
  ChClear(x);
  ASSERT_EQ(call(DveRawLoad, "table"), 0);
  EXPECT_EQ(ChGetSize(x), 5);
  for (float f = 1; f <= 5; f += 1) EXPECT_NEAR(ChGetInterpolatedValue(x, f), 10.0f * (f - 1), 1e-3f) << f;
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  EXPECT_EQ(call(DveRawLoad, "missing"), 432);
  writeFile(pathOf("bad", "raw"), "3 2\n1 2 3\n");
  EXPECT_EQ(call(DveRawLoad, "bad"), 432);
  EXPECT_EQ(std::string(ERROR_Buffer), "dve : Cannot read the key table " + pathOf("bad", "raw"));
  EXPECT_EQ(call(DveRawSave, "nodir/table"), 433);
  ASSERT_EQ(call(DveRawRemove, "table"), 0);
  EXPECT_FALSE(std::ifstream(pathOf("table", "raw")).good());
  CeSetCurrentChannel(DveEditor, nullptr);
}

TEST_F(DveSetupTest, NoWriterFollowsALinkPlantedInTheLibrary) {
  const std::string target = dir.path + "/target";
  writeFile(target, "kept");
  ASSERT_EQ(symlink(target.c_str(), pathOf("planted").c_str()), 0);
  ASSERT_EQ(symlink(target.c_str(), pathOf("planted", "raw").c_str()), 0);
  CeSetCurrentChannel(DveEditor, channel("object/translate/x"));
  irisgl::detail::pushEvent(LEFTALTKEY, 1);  // Alt: overwritten without asking
  EXPECT_NE(call(DveSave, "planted"), 0);
  EXPECT_EQ(call(DveRawSave, "planted"), 433);
  irisgl::detail::pushEvent(LEFTALTKEY, 0);
  EXPECT_EQ(readFile(target), "kept");
  CeSetCurrentChannel(DveEditor, nullptr);
}

// A setup whose text did not all reach the file (a full disk) is the system's error, never a
// saved setup.
TEST_F(DveSetupTest, ASetupCutShortByTheDiskIsAnError) {
  int32_t error = 0;
  {
    const FileSizeLimit limit(64);
    error = call(DveSave, "cut");
  }
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(call(DveSave, "room"), 0);
}

// A channel holding a number no reader takes, in the setup or in an input's correction, cannot
// be written: the save is an error, and the setup and the correction sub-setups saved before,
// with that channel's keys, stay as they were.
TEST_F(DveSetupTest, ASetupWhoseChannelCannotBeWrittenKeepsTheOldFile) {
  const struct {
    const char* where;
    std::function<ChannelStruct*()> leaf;
  } cases[] = {
      {"a channel of the setup", [] { return channel("object/translate/x"); }},
      {"a channel of the back's correction", [] { return firstLeaf(CorrGetChannel(DveCorrection(1))); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.where);
    ASSERT_NE(DveCorrection(0), nullptr) << "a sub-setup saved beside the setup";
    expectUnwritableChannelKeepsTheOldFile(
        k.leaf, dir.path, pathOf("kept"), [](const char* name) { return call(DveSave, name); },
        [](const char* name) { return call(DveLoad, name); });
  }
}

// A motion path holding a number no reader takes cannot be written either: the save is an
// error, and the setup saved before, with that path's keys, stays as it was.
TEST_F(DveSetupTest, ASetupWhoseMotionPathCannotBeWrittenKeepsTheOldFile) {
  someSetup();
  expectUnwritablePathKeepsTheOldFile(
      DveMotionPaths[1], dir.path, pathOf("kept"), [](const char* name) { return call(DveSave, name); },
      [](const char* name) { return call(DveLoad, name); });
  EXPECT_EQ(ChPathGetSize(DveMotionPaths[2]), 2) << "the paths after it are read";
  EXPECT_EQ(ChGetSize(channel("object/translate/x")), 1) << "the channels are read";
}

TEST_F(DveSetupTest, SavingAnOutOfDateResultRendersTheProxyFirst) {
  std::fill(work[6].begin(), work[6].end(), uint8_t(0x5C));
  DveResultBuffer = work[6].data();
  DveResultValid = 0;
  ASSERT_EQ(call(DveSave, "proxy"), 0);
  EXPECT_NE(std::count(work[6].begin(), work[6].end(), uint8_t(0x5C)), std::ptrdiff_t(work[6].size()));
  struct stat s{};
  EXPECT_EQ(stat((pathOf("proxy") + ProxyFileExtension).c_str(), &s), 0);
}

// A loaded frame is kept within the loaded frame count, whatever count the setup before had;
// the frame field then runs to the loaded count.
TEST_F(DveSetupTest, TheLoadedFrameIsKeptWithinTheLoadedCount) {
  struct Case {
    int32_t live, frame, frames, loaded;
  } cases[] = {{10, 30, 40, 30}, {100, 30, 40, 30}, {40, 40, 40, 40}, {10, 50, 40, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.live << " " << c.frame << " " << c.frames);
    const std::string name = "at" + std::to_string(c.frame) + "of" + std::to_string(c.live);
    DveFramesNumeric.Value = c.frames, DveFrameNumeric.Value = c.frame;
    ASSERT_EQ(call(DveSave, name.c_str()), 0);
    DveFramesNumeric.Value = c.live;
    DveFramesChange(3);
    ASSERT_EQ(call(DveLoad, name.c_str()), 0);
    EXPECT_EQ(DveFramesNumeric.Value, c.frames);
    EXPECT_EQ(DveFrameNumeric.Value, c.loaded);
    EXPECT_EQ(DveFrameNumeric.Max, c.frames);
  }
  // The old binary setup the same: frame 9 of 50 after a count of 5.
  writeFile(pathOf("old"), binarySetup());
  DveFramesNumeric.Value = 5;
  DveFramesChange(3);
  ASSERT_EQ(call(DveLoad, "old"), 0);
  EXPECT_EQ(DveFrameNumeric.Value, 9);
  EXPECT_EQ(DveFrameNumeric.Max, 50);
}

}  // namespace
