// The mix and dissolve setup files: both versions against golden files at a fixed clock, a
// round trip, a damaged body that loads nothing, the lenient header, and a transition's own
// curve read back as it renders.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "base/error.h"
#include "channels/channel.h"
#include "effects/dissolve.h"
#include "effects/effects.h"
#include "effects/mix.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/menu.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/unwritable_channel.h"
#include "zevezazave/frameGeometry.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string fixture(const char* name) { return std::string(ZELKO_SOURCE_DIR) + "/tests/effects/fixtures/" + name; }

int32_t errorOf(void (*fn)(char*), const char* name) {
  std::string copy = name;
  try {
    fn(copy.data());
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : -1;
  }
  return 0;
}

// A picture of one pixel of 3 bytes, blended in software, for the time of a test.
class OnePixel {
 public:
  OnePixel() {
    FrameWidth = FrameHeight = 1;
    FrameDepth = 3;
    FramePixelSize = 1;
    FrameByteSize = 3;
    FrameBufferSize = 4;
    GraphicsAlpha = 0;
  }
  ~OnePixel() {
    std::tie(FrameWidth, FrameHeight, FrameDepth, FramePixelSize, FrameByteSize, FrameBufferSize) = geometry;
    GraphicsAlpha = alpha;
  }

 private:
  std::tuple<int16_t, int16_t, int16_t, int32_t, int32_t, int32_t> geometry{
      FrameWidth, FrameHeight, FrameDepth, FramePixelSize, FrameByteSize, FrameBufferSize};
  int32_t alpha = GraphicsAlpha;
};

class SetupFiles : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    DissolveClock = [] { return 1000000000L; };
    std::snprintf(MixDirectory, sizeof MixDirectory, "%s", ZELKO_TEST_TMP);
    std::snprintf(DissolveDirectory, sizeof DissolveDirectory, "%s", ZELKO_TEST_TMP);
    DissolveLength = 10;
    MixInit();
    DissolveInit();
    MixResetAll();
    DissolveResetAll();
    ModuleFramesNumeric = {{10}, {1}, {10000}, 1};
    ModuleFrameNumeric = {{1}, {1}, {10000}, 1};
  }
  void TearDown() override {
    DissolveClock = [] { return long(std::time(nullptr)); };
    MixDirectory[0] = DissolveDirectory[0] = 0;
    MixInfo.fieldMode = DissolveInfo.fieldMode = 0;
    MixResetAll();
    DissolveResetAll();
    DissolveRateNumeric.Value = 10;
    ModuleFramesNumeric = {{10}, {1}, {10000}, 1};
    ModuleFrameNumeric = {{1}, {1}, {10000}, 1};
    std::snprintf(MixName, sizeof MixName, "%s", "None");
  }
  static std::string path(const std::string& name, const char* extension) {
    return std::string(ZELKO_TEST_TMP) + "/" + name + "." + extension;
  }
  // A mix of type 1 in field mode over 24 frames, keyed 0 at 1 and 100 at 24.
  static void mixState() {
    MixOperation = 1;
    MixInfo.fieldMode = 1;
    ModuleFramesNumeric.Value = 24;
    ChClear(MixChannel);
    ChSetValue(MixChannel, 0.0f);
    ChKey(MixChannel, 1.0f, 1);
    ChSetValue(MixChannel, 100.0f);
    ChKey(MixChannel, 24.0f, 1);
  }
  // A darker-wins dissolve of 8 frames with an inner key.
  static void dissolveState() {
    DissolveOperation = 2;
    DissolveInfo.fieldMode = 1;
    DissolveMixParam.numeric.FloatValue = 62.5f;
    DissolveRateNumeric.Value = 8;
    ModuleFramesNumeric.Value = 8;
    ChSetValue(DissolveChannels, 30.0f);
    ChKey(DissolveChannels, 4.0f, 1);
  }
  static void saveMix(const char* name) {
    std::remove(path(name, "mix").c_str());
    std::string n = name;
    MixSaveFromLibrary(n.data());
  }
};

TEST_F(SetupFiles, BothVersionsAtAFixedClockEqualTheGoldenFiles) {
  mixState();
  saveMix("ramp");
  EXPECT_EQ(readFile(path("ramp", "mix")), readFile(fixture("ramp.mix")));
  EXPECT_STREQ(MixName, "ramp");
  dissolveState();
  std::remove(path("dark", "dissolve").c_str());
  EXPECT_STREQ(DissolveSave("dark", "", 1), "dark");
  EXPECT_EQ(readFile(path("dark", "dissolve")), readFile(fixture("dark.dissolve")));
}

// A setup whose text did not all reach the file (a full disk) is the system's error, never a
// saved setup: from the library, and in the dissolve's save for the clip it makes.
TEST_F(SetupFiles, ASetupCutShortByTheDiskIsAnError) {
  mixState();
  dissolveState();
  struct Case {
    const char* what;
    void (*save)(char*);
    const char* extension;
  } cases[] = {
      {"mix from the library", MixSaveFromLibrary, "mix"},
      {"dissolve from the library", DissolveSaveFromLibrary, "dissolve"},
      {"dissolve for a clip", [](char* name) { DissolveSave(name, "", 1); }, "dissolve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(path("cut", c.extension).c_str());
    int32_t error = 0;
    {
      const FileSizeLimit limit(32);
      error = errorOf(c.save, "cut");
    }
    EXPECT_EQ(error, EFBIG);
  }
}

// A curve holding a number no reader takes cannot be written: each save is an error, and the
// setup saved before, with its keys, stays as it was.
TEST_F(SetupFiles, ASetupWhoseCurveCannotBeWrittenKeepsTheOldFile) {
  struct Case {
    const char* what;
    void (*save)(char*);
    const char* extension;
    ChannelStruct* curve;
    ChannelStruct* (*load)(char*);
  } cases[] = {
      {"mix from the library", MixSaveFromLibrary, "mix", MixChannel,
       [](char* name) {
         MixResetAll();
         MixLoadFromLibrary(name);
         return MixChannel;
       }},
      {"dissolve from the library", DissolveSaveFromLibrary, "dissolve", DissolveChannels,
       [](char* name) { return DissolveLoadChannel(name, 0); }},
      {"dissolve for a clip", [](char* name) { DissolveSave(name, "", 1); }, "dissolve", DissolveChannels,
       [](char* name) { return DissolveLoadChannel(name, 0); }},
      {"a transition's own curve",
       [](char* name) { DissolveSaveTransition(name, DISSOLVE_BLEND, RENDER_FRAMES, 8, DissolveChannels); }, "dissolve",
       DissolveChannels, [](char* name) { return DissolveLoadTransition(name, 0); }},
  };
  const AltHeld alt;  // overwritten without asking
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MixResetAll();
    DissolveResetAll();
    mixState();
    dissolveState();
    ASSERT_EQ(errorOf(c.save, "kept"), 0);
    ChannelStruct* want = ChCopy(c.curve);
    const std::string saved = readFile(path("kept", c.extension));
    const std::set<std::string> before = namesIn(ZELKO_TEST_TMP);
    spoilKeyValue(ChGetKeyFromIndex(c.curve, 1));
    EXPECT_EQ(errorOf(c.save, "kept"), EINVAL);
    EXPECT_EQ(readFile(path("kept", c.extension)), saved);
    EXPECT_EQ(namesIn(ZELKO_TEST_TMP), before) << "nothing left beside the setup";
    std::string name = "kept";
    ChannelStruct* back = c.load(name.data());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(ChCompareChannels(back, want)) << "the keys saved before are kept";
    ChDispose(&want);
  }
}

TEST_F(SetupFiles, WhatIsWrittenReadsBack) {
  mixState();
  ChannelStruct* mix = ChCopy(MixChannel);
  saveMix("again");
  MixResetAll();
  MixInfo.fieldMode = 0;
  ModuleFramesNumeric.Value = 3;
  std::string name = "again";
  MixLoadFromLibrary(name.data());
  EXPECT_TRUE(ChCompareChannels(MixChannel, mix));
  EXPECT_EQ(MixOperation, 1);
  EXPECT_EQ(MixInfo.fieldMode, 1);
  EXPECT_EQ(ModuleFramesNumeric.Value, 24);
  EXPECT_EQ(ModuleFrameNumeric.Max, 24);
  EXPECT_STREQ(MixName, "again");
  ChDispose(&mix);
  // Both bodies the writer makes read to their "End", past the curve's closing word.
  FILE* f = std::fopen(path("again", "mix").c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(MixReadHeader(f), 1);
  EXPECT_EQ(MixReadSetup(f), 1);
  std::fclose(f);

  dissolveState();
  ChannelStruct* curve = ChCopy(DissolveChannels);
  DissolveSave("again", "", 1);
  DissolveResetAll();
  DissolveInfo.fieldMode = 0;
  DissolveRateNumeric.Value = 1;
  ASSERT_EQ(DissolveLoadChannel("again", 1), DissolveChannels);
  EXPECT_TRUE(ChCompareChannels(DissolveChannels, curve));
  EXPECT_EQ(DissolveOperation, 2);
  EXPECT_EQ(DissolveRateNumeric.Value, 8);
  EXPECT_EQ(DissolveMixParam.numeric.FloatValue, 62.5f);
  ChDispose(&curve);
  f = std::fopen(path("again", "dissolve").c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(DissolveReadHeader(f), 1);
  EXPECT_EQ(DissolveReadSetup(f), 1);
  std::fclose(f);
  // A transition's own read gives the same curve and leaves the editor as it is.
  DissolveResetAll();
  ChannelStruct* own = DissolveLoadTransition("again", 0);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, DissolveChannels);
  EXPECT_EQ(ChGetSize(own), 3);
  EXPECT_EQ(ChGetSize(DissolveChannels), 2);
  EXPECT_EQ(DissolveOperation, 0);
}

// A body that does not read to its "End" loads nothing: the settings, the curve and the
// setup's name stay as they were, and the error names the file. A whole body still loads.
TEST_F(SetupFiles, ADamagedMixBodyLoadsNothing) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  const std::string head = "MixFileVersion 1.0\nCreationDate whenever\n\n";
  struct Case {
    const char* what;
    std::string body;
  };
  const Case cases[] = {
      {"unknown keyword", "Field 0\nColour 3\nOperator 2\nEnd\n"},
      {"a value missing at the end", "Operator 2\nField 0\nTotalFrames"},
      {"a value out of range", "Operator 2\nValue 1e39\nEnd\n"},
      {"a curve that is no channel", "Operator 2\nAnimation\nField 0\nEnd\n"},
      {"no End", "Operator 3\nTotalFrames 5\nName other\n"},
      {"a rate is no mix keyword", "Operator 2\nRate 4\nTotalFrames 5\nEnd\n"},
      {"settings after the curve",
       "Operator 2\nAnimation\n\tChannel Mix\n\t\tEnd\n\tChannelEnd\nValue 7\nField 0\nColour 1\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MixResetAll();
    mixState();
    MixParam.numeric.FloatValue = 40.0f;
    std::snprintf(MixName, sizeof MixName, "%s", "before");
    std::snprintf(MixFileName, sizeof MixFileName, "%s", "given");
    ModuleFrameNumeric.Max = 24;
    ChannelStruct* curve = ChCopy(MixChannel);
    writeFile(path("damaged", "mix"), head + k.body);
    ERROR_Buffer[0] = 0;
    EXPECT_EQ(errorOf(MixLoadFromLibrary, "damaged"), 502);
    EXPECT_EQ(std::string(ERROR_Buffer),
              ("MIX : Not a readable setup, nothing was loaded: " + path("damaged", "mix")).substr(0, 199));
    EXPECT_EQ(MixOperation, 1);
    EXPECT_EQ(MixInfo.fieldMode, 1);
    EXPECT_EQ(MixParam.numeric.FloatValue, 40.0f);
    EXPECT_EQ(ModuleFramesNumeric.Value, 24);
    EXPECT_EQ(ModuleFrameNumeric.Max, 24);
    EXPECT_TRUE(ChCompareChannels(MixChannel, curve));
    EXPECT_STREQ(MixName, "before");
    EXPECT_STREQ(MixFileName, "given");
    ChDispose(&curve);
  }
  writeFile(path("damaged", "mix"), head + "Field 0\nOperator 2\nTotalFrames 7\nEnd\n");
  EXPECT_EQ(errorOf(MixLoadFromLibrary, "damaged"), 0);
  EXPECT_EQ(MixOperation, 2);
  EXPECT_EQ(MixInfo.fieldMode, 0);
  EXPECT_EQ(ModuleFramesNumeric.Value, 7);
  EXPECT_STREQ(MixName, "damaged");
}

// The same for the dissolve: from the library an error naming the file, in the quiet load no
// curve; either way the editor's settings and curve stay as they were.
TEST_F(SetupFiles, ADamagedDissolveBodyLoadsNothing) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  const std::string head = "DissolveFileVersion 2.0\nCreationDate whenever\n\n";
  const std::string bodies[] = {
      "Field 0\nColour 3\nOperator 1\nEnd\n",
      "Operator 1\nRate\n",
      "Operator 1\nValue 1e39\nEnd\n",
      "Operator 1\nRate 4\nTotalFrames 4\nName other\n",
      "Operator 1\nAnimation\n\tChannel Dissolve\n\t\tEnd\n\tChannelEnd\nField 0\n",
  };
  const std::string file = path("damaged", "dissolve");
  for (const std::string& body : bodies) {
    for (int report : {1, 0}) {
      SCOPED_TRACE(body + (report ? " from the library" : " quietly"));
      DissolveResetAll();
      dissolveState();
      std::snprintf(DissolveFileName, sizeof DissolveFileName, "%s", "given");
      DissolveInfo.interpType = 2;
      ModuleFrameNumeric.Max = 8;
      ChannelStruct* curve = ChCopy(DissolveChannels);
      writeFile(file, head + body);
      ERROR_Buffer[0] = 0;
      if (report) {
        EXPECT_EQ(errorOf(DissolveLoadFromLibrary, "damaged"), 502);
        EXPECT_EQ(std::string(ERROR_Buffer),
                  ("DISSOLVE : Not a readable setup, nothing was loaded: " + file).substr(0, 199));
      } else {
        EXPECT_EQ(DissolveLoadChannel("damaged", 0), nullptr);
        EXPECT_STREQ(ERROR_Buffer, "");
      }
      EXPECT_EQ(DissolveOperation, 2);
      EXPECT_EQ(DissolveInfo.fieldMode, 1);
      EXPECT_EQ(DissolveInfo.interpType, 2);
      EXPECT_EQ(DissolveMixParam.numeric.FloatValue, 62.5f);
      EXPECT_EQ(DissolveRateNumeric.Value, 8);
      EXPECT_EQ(ModuleFramesNumeric.Value, 8);
      EXPECT_EQ(ModuleFrameNumeric.Max, 8);
      EXPECT_TRUE(ChCompareChannels(DissolveChannels, curve));
      EXPECT_STREQ(DissolveFileName, "given");
      ChDispose(&curve);
    }
  }
  writeFile(file, head + "Operator 1\nRate 30\nEnd\n");
  EXPECT_EQ(errorOf(DissolveLoadFromLibrary, "damaged"), 0);
  EXPECT_EQ(DissolveOperation, 1);
  EXPECT_EQ(DissolveRateNumeric.Value, 30);
  EXPECT_EQ(DissolveLoadChannel("damaged", 0), DissolveChannels);
}

TEST_F(SetupFiles, TheHeaderIsLenientAndAMissingOneLoadsNothing) {
  // Any version number, any second line; a "Value" line sets the parameter.
  writeFile(path("old", "mix"), "MixFileVersion 0.5\nwritten by hand\n\nValue 33\nOperator 2\nEnd\n");
  std::string name = "old";
  MixLoadFromLibrary(name.data());
  EXPECT_EQ(MixParam.numeric.FloatValue, 33.0f);
  EXPECT_EQ(MixOperation, 2);
  writeFile(path("none", "mix"), "Operator 1\nEnd\n");
  name = "none";
  MixLoadFromLibrary(name.data());
  EXPECT_STREQ(MixName, "Untitled");
  EXPECT_EQ(MixOperation, 2);
  // A rate that differs from the curve's end key is taken as it stands.
  writeFile(path("rate", "dissolve"), "DissolveFileVersion 2.0\n\n\nRate 30\nEnd\n");
  ASSERT_NE(DissolveLoadChannel("rate", 0), nullptr);
  EXPECT_EQ(DissolveRateNumeric.Value, 30);
  EXPECT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(DissolveChannels, 1)), 11.0f);
  writeFile(path("bare", "dissolve"), "Rate 30\nEnd\n");
  EXPECT_EQ(DissolveLoadChannel("bare", 0), nullptr);
  EXPECT_EQ(DissolveLoadTransition("bare", 0), nullptr);
  // A file that cannot be opened: a system error, or silently nothing for the clip model.
  EXPECT_EQ(DissolveLoadChannel("absent", 0), nullptr);
  EXPECT_EQ(DissolveLoadTransition("absent", 0), nullptr);
  EXPECT_NE(errorOf(MixLoadFromLibrary, "absent"), 0);
  EXPECT_NE(errorOf(DissolveLoadFromLibrary, "absent"), 0);
}

// A transition's curve read back from its setup file renders as the copy the clip model kept:
// the file holds no value range, yet a smooth curve overshooting 100 between its keys must not
// give weights below 0 that make the blend tables wrap.
TEST_F(SetupFiles, ATransitionCurveReadBackRendersAsTheCurveSaved) {
  OnePixel geometry;
  const uint8_t white[4] = {255, 255, 255, 0}, black[4] = {};
  for (int32_t interpolation : {ChInterpLinear, ChInterpHermite}) {
    for (DissolveTypes type : {DISSOLVE_BLEND, DISSOLVE_LIGHTER, DISSOLVE_DARKER}) {
      const std::string what = std::to_string(interpolation) + "/" + std::to_string(type);
      // The editor's 10-frame curve (100 at 0, 0 at 11) with a key of 100 at 4.
      DissolveResetAll();
      ChSetValue(DissolveChannels, 100.0f);
      ChKey(DissolveChannels, 4.0f, 1);
      ChSetInterpType(DissolveChannels, interpolation);
      ChannelStruct* kept = ChCopy(DissolveChannels);
      DissolveSaveTransition("overshoot", type, RENDER_FRAMES, 10, kept);
      ChannelStruct* reread = ChCopy(DissolveLoadTransition("overshoot", 0));
      ASSERT_NE(reread, nullptr) << what;
      for (long j = 0; j < 10; ++j) {
        float k1 = -1, k2 = -1, r1 = -2, r2 = -2;
        DissolveCompute(j, 10, RENDER_FRAMES, kept, &k1, &k2);
        DissolveCompute(j, 10, RENDER_FRAMES, reread, &r1, &r2);
        EXPECT_EQ(r1, k1) << what << " frame " << j;
        EXPECT_EQ(r2, k2) << what << " frame " << j;
        uint8_t fromKept[4] = {}, fromReread[4] = {};
        Dissolve(white, black, fromKept, k1, k2, int16_t(type));
        Dissolve(white, black, fromReread, r1, r2, int16_t(type));
        EXPECT_EQ(fromReread[0], fromKept[0]) << what << " frame " << j;
      }
      ChDispose(&kept);
      ChDispose(&reread);
    }
  }
}

// A transition setup whose body stops before its curve is read, or inside it, gives no curve,
// so that the transition takes the S-curve, never a curve without keys that renders as a cut.
// A curve read whole stays, whatever damage follows it.
TEST_F(SetupFiles, ATransitionSetupWithoutItsCurveGivesTheSCurve) {
  const std::string head = "DissolveFileVersion 2.0\nCreationDate whenever\n\n";
  const std::string curve =
      "Animation\n\tChannel Dissolve\n\t\tInterpolation linear\n\t\tSize 2\n"
      "\t\tKey 0\n\t\t\tFrame 0\n\t\t\tValue 100\n\t\t\tEnd\n"
      "\t\tKey 1\n\t\t\tFrame 11\n\t\t\tValue 0\n\t\t\tEnd\n\t\tEnd\n\tChannelEnd\n";
  struct Case {
    const char* what;
    std::string body;
    bool curve;  // the curve read is returned
  };
  const Case cases[] = {
      {"cut short after the settings", "Field 0\nOperator 0\nValue 100\nRate 10\nTotalFrames 10\n", false},
      {"an unknown word before the curve", "Field 0\nOperator 0\nColour 3\n" + curve + "End\n", false},
      {"header only", "", false},
      {"cut short inside the curve's keys", curve.substr(0, curve.find("Key 1")), false},
      {"damage after the curve", "Operator 0\n" + curve + "Colour 3\n", true},
  };
  for (const Case& c : cases) {
    writeFile(path("cut", "dissolve"), head + c.body);
    ChannelStruct* read = DissolveLoadTransition("cut", 0);
    EXPECT_EQ(read != nullptr, c.curve) << c.what;
    for (long j = 0; j < 10; ++j) {
      float w1 = -1, w2 = -1, s1 = -2, s2 = -2;
      DissolveCompute(j, 10, RENDER_FRAMES, read, &w1, &w2);
      DissolveCompute(j, 10, RENDER_FRAMES, nullptr, &s1, &s2);
      // The whole curve read is the linear one: frame j at (j + 1) / 11.
      EXPECT_NEAR(w1, c.curve ? float(j + 1) / 11.0f : s1, 1e-6) << c.what << " frame " << j;
    }
  }
}

// The library rows of both menus open the browser on their directory and extension; a file
// chosen there is loaded, and the remove row takes it away (Alt held: no question).
TEST_F(SetupFiles, TheLibraryRowsGoThroughTheBrowser) {
  const auto row = [](const char* name) -> MenuFunctionRecord* {
    for (MenuFunctionRecord* r = DissolveMenuFunctions; r->Name[0]; ++r)
      if (std::string(r->Name) == name) return r;
    return nullptr;
  };
  const auto listed = [] {
    std::vector<std::string> names;
    for (int i = 0; i < LibraryTotalFiles; ++i) names.push_back(FileNames[i].Name);
    return names;
  };
  // The first file of the list chosen, as a pick on the browser's first title item does.
  MenuFunctionRecord fileRow = LibraryMenuFunctions[9];
  const auto chooseFirst = [&] {
    MenuItems[0] = MenuItemRecord{};
    MenuItems[0].Function = &fileRow;
    PickFunction = &fileRow;
    PickItem = &MenuItems[0];
    Page = 0;
    MaxDisplayedFiles = 4;
    LibraryDisplayMode = 0;
    LibraryFileSelect();
  };
  const std::string dir = std::string(ZELKO_TEST_TMP) + "/library";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::snprintf(MixDirectory, sizeof MixDirectory, "%s", dir.c_str());
  std::snprintf(DissolveDirectory, sizeof DissolveDirectory, "%s", dir.c_str());
  mixState();
  saveMix("keyed");
  dissolveState();
  DissolveSave("dark", "", 1);
  writeFile(dir + "/other.txt", "x");

  for (const char* name : {"MixLoad", "MixSave", "MixRemove", "DissolveLoad", "DissolveSave", "DissolveRemove"}) {
    MenuFunctionRecord* r = row(name);
    ASSERT_NE(r, nullptr) << name;
    EXPECT_EQ(r->Action.Plain, LibraryFileInit) << name;
  }
  PickFunction = row("MixLoad");
  LibraryFileInit();
  EXPECT_EQ(Library, &MixLibraryLoad);
  EXPECT_EQ(listed(), (std::vector<std::string>{"../", "keyed.mix"}));
  MixResetAll();
  chooseFirst();
  EXPECT_EQ(MixOperation, 1);
  EXPECT_EQ(ChGetSize(MixChannel), 2);

  PickFunction = row("DissolveLoad");
  LibraryFileInit();
  EXPECT_EQ(listed(), (std::vector<std::string>{"../", "dark.dissolve"}));
  DissolveResetAll();
  chooseFirst();
  EXPECT_EQ(DissolveOperation, 2);
  EXPECT_EQ(ChGetSize(DissolveChannels), 3);

  PickFunction = row("DissolveRemove");
  LibraryFileInit();
  irisgl::detail::pushEvent(LEFTALTKEY, 1);
  chooseFirst();
  irisgl::detail::pushEvent(LEFTALTKEY, 0);
  EXPECT_FALSE(std::filesystem::exists(dir + "/dark.dissolve"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/keyed.mix"));
  // The item stood for the browser's row, a local of this test: no later test may walk it.
  MenuItems[0] = MenuItemRecord{};
  PickFunction = nullptr;
  PickItem = nullptr;
  Library = nullptr;
}

}  // namespace
