// The Action setup file: the settings block byte for byte and the order of the sections, a
// save read back, files that are no setups or are damaged (which leave the module's state as
// it was), the settings' edge values, the layers kept by the setup mode, the names the library
// takes, a save that cannot be written (the setup, or one of its layer files), and the resize
// to the current frame geometry.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "action/actionLayerSetups.h"
#include "action/render.h"
#include "colour/corr.h"
#include "keyer/keyInstance.h"
#include "tests/action/setupFile_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/unwritable_channel.h"

namespace {

class SetupFile : public SetupFileFixture {};

const std::string SettingsBlock =
    "Module Action\nProgram zelko\nVersion 4.0.2\nCreationDate DATE\n\n"
    "FrameHeight 64\nFrameWidth 48\nFrameAspectRatio 1.333\n\n"
    "\tCurrentFrame 3\n\tMaxFrames 40\n\tFieldRenderingMode yes\n\tShadingMode yes\n\tTextureMode no\n"
    "\tWireframeMode yes\n\tZBufferMode shadowMix\n\tLinetestMode yes\n\tCurrentCamera 2\n\tGridMode 3\n"
    "\tPlayLockMode no\n\tSafeActionMode yes\n\tSafeTitleMode no\n\tQuickResolution 8\n\tAntiAliasingLevel 4\n"
    "\tAntiAliasingSoftness 1.5\n\tMotionBlurMode yes\n\tMotionBlurShutter 0.5\n\tMotionBlurSamples 7\nEnd\n";

TEST_F(SetupFile, WritesTheSettingsBlockThenSceneLayersAndCamera) {
  Distinct();
  ActionSaveAll("shot", 0);
  const std::string text = Masked(ReadText(Path("shot")));
  ASSERT_EQ(text.substr(0, SettingsBlock.size()), SettingsBlock) << "the width under FrameHeight, the height under FrameWidth";
  EXPECT_EQ(text.substr(SettingsBlock.size(), 44), "\n#\n# node database\n#\nConcreteFileVersion 1.0");
  const size_t scene = text.find("ConcreteEnd"), layers = text.find("\n#\n# layers\n#\n"),
               camera = text.find("\n#\n# camera channels\n#\nChannelFileVersion");
  ASSERT_NE(scene, std::string::npos);
  EXPECT_LT(scene, layers);
  EXPECT_LT(layers, camera);
  EXPECT_NE(camera, std::string::npos);
  EXPECT_EQ(text.find("BlendMode"), std::string::npos);
  EXPECT_FALSE(Exists(Path("shot") + ".new"));
}

TEST_F(SetupFile, ReadsBackWhatWasSaved) {
  Distinct();
  const ActionSettings saved = ActionCurrentSettings;
  ActionSaveAll("shot", 0);
  Other();
  ASSERT_EQ(ActionLoadAll("shot", 0), 1);
  const ActionSettings& s = ActionCurrentSettings;
  EXPECT_EQ(std::memcmp(&s, &saved, sizeof s), 0);
  EXPECT_EQ(ActionFrameNumeric.Value, 3);
  EXPECT_EQ(ActionFramesNumeric.Value, 40);
  EXPECT_EQ(ActionMotionBlurStepNumeric.Value, 7);
  EXPECT_NE(Find("pivot"), nullptr);
  EXPECT_EQ(Find("keep"), nullptr);
  EXPECT_FLOAT_EQ(Camera("position", 0), 123.0f);
  EXPECT_STREQ(ActionLayers->Layers[0].Front.ClipName, "clip1");
  EXPECT_FLOAT_EQ(ChGetCurrentValue(ActionLayers->Layers[0].cropLeaf[0]), 12.0f);
  EXPECT_EQ(ActionSavedWidth, 64);
  EXPECT_EQ(ActionSavedHeight, 48);

  // A quiet load reads the same file, given as the full path.
  Other();
  EXPECT_EQ(ActionLoadAll(Path("shot").c_str(), 1), 1);
  EXPECT_NE(Find("pivot"), nullptr);
}

// An anti-aliasing level no title names loads, and renders one sample without jitter.
TEST_F(SetupFile, AnAntiAliasingLevelPastTheTitlesLoadsAsOneSample) {
  Distinct();
  ActionSaveAll("good", 0);
  std::string text = ReadText(Path("good"));
  const std::string level = "\tAntiAliasingLevel 4\n";
  ASSERT_NE(text.find(level), std::string::npos);
  for (const char* value : {"9", "-1"}) {
    SCOPED_TRACE(value);
    std::string t = text;
    WriteText(Path("aa"), t.replace(t.find(level), level.size(), std::string("\tAntiAliasingLevel ") + value + "\n"));
    Other();
    ASSERT_EQ(ActionLoadAll("aa", 1), 1);
    EXPECT_EQ(ActionCurrentSettings.AntiAliasingLevel, 0);
    EXPECT_EQ(ActionAntiAliasSampleCount(), 1);
  }
}

// The nodes a load brings in are born after its undo copy: their motion paths must still
// hold their keys through an undo, for a load from the menu and a quiet one alike.
TEST_F(SetupFile, UndoAfterALoadKeepsTheMotionPathsItRead) {
  PathedNodes();
  ActionSaveAll("shot", 0);
  for (const int32_t quiet : {0, 1}) {
    SCOPED_TRACE(quiet ? "quiet load" : "load");
    Other();
    ASSERT_EQ(ActionLoadAll("shot", quiet), 1);
    ActionLoadFinish();
    ExpectUndoKeepsTheLoadedPaths();
  }
}

// Each file is tried quietly (0) and interactively (the error); neither touches the state.
TEST_F(SetupFile, AFileThatIsNoSetupOrIsDamagedChangesNothing) {
  Distinct();
  ActionSaveAll("good", 0);
  const std::string good = ReadText(Path("good"));
  auto cut = [&](const char* before) { return good.substr(0, good.rfind(before)); };
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    return t.replace(t.find(from), from.size(), to);
  };
  const struct {
    const char* name;
    std::string text;
    int32_t error;
  } cases[] = {
      {"another module's file", "Module Text\nEnd\n", 450},
      {"empty", "", 450},
      {"settings without End", "Module Action\n\tCurrentFrame 2\n", 450},
      {"no frames", replaced("MaxFrames 40", "MaxFrames 0"), 450},
      {"current frame past the count", replaced("CurrentFrame 3", "CurrentFrame 41"), 450},
      {"no such view", replaced("CurrentCamera 2", "CurrentCamera 9"), 450},
      {"unknown depth mode", replaced("ZBufferMode shadowMix", "ZBufferMode sometimes"), 450},
      {"scene without its end", cut("ConcreteEnd"), 461},
      {"layers without their end", cut("LayerEnd"), 461},
      {"no camera section", cut("\n#\n# camera channels"), 461},
      {"camera cut short", good.substr(0, good.rfind("End", good.rfind("ChannelEnd") - 1)), 461},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(Path("bad"), c.text);
    Other();
    EXPECT_EQ(ActionLoadAll("bad", 1), 0);
    ExpectOther();
    EXPECT_EQ(ErrorOf([] { ActionLoadAll("bad", 0); }), c.error);
    ExpectOther();
  }
  EXPECT_EQ(ActionLoadAll("missing", 1), 0);
  EXPECT_NE(ErrorOf([] { ActionLoadAll("missing", 0); }), 0);
  ExpectOther();
}

TEST_F(SetupFile, SettingsTheFileLeavesOutKeepTheirValuesButLineTestIsOff) {
  Distinct();
  ActionSaveAll("shot", 0);
  std::string text = ReadText(Path("shot"));
  for (const char* drop : {"\tLinetestMode yes\n", "\tGridMode 3\n"}) text.erase(text.find(drop), std::strlen(drop));
  // Samples of 0 would divide the shutter by 0; BlendMode is an old word without effect.
  text.replace(text.find("MotionBlurSamples 7"), 19, "MotionBlurSamples 0");
  text.insert(text.find("\tCurrentCamera"), "\tBlendMode 1\n");
  WriteText(Path("shot"), text);
  ActionCurrentSettings.GridMode = 5;
  ActionCurrentSettings.LinetestMode = 1;
  ASSERT_EQ(ActionLoadAll("shot", 0), 1);
  EXPECT_EQ(ActionCurrentSettings.GridMode, 5);
  EXPECT_EQ(ActionCurrentSettings.LinetestMode, 0);
  EXPECT_EQ(ActionCurrentSettings.MotionBlurSamples, 1);
  EXPECT_EQ(ActionMotionBlurStepNumeric.Value, 1);
  EXPECT_EQ(ActionCurrentSettings.CurrentCamera, 2);
}

TEST_F(SetupFile, TheSetupModeWithoutLayersKeepsThemButAQuietLoadReadsThem) {
  Distinct();
  ActionSaveAll("shot", 0);
  Other();
  ActionSetupMode = 1;
  ASSERT_EQ(ActionLoadAll("shot", 0), 1);
  EXPECT_NE(Find("pivot"), nullptr);
  EXPECT_EQ(ActionCurrentSettings.CurrentCamera, 2);
  EXPECT_FLOAT_EQ(Camera("position", 0), 123.0f);
  EXPECT_STREQ(ActionLayers->Layers[0].Front.ClipName, "other");
  ASSERT_EQ(ActionLoadAll("shot", 1), 1);
  EXPECT_STREQ(ActionLayers->Layers[0].Front.ClipName, "clip1");
}

TEST_F(SetupFile, TakesOnlyNamesOfTheLibrary) {
  const std::string inside = Path("shot");
  const struct {
    std::string name;
    bool taken;
  } cases[] = {
      {"shot", true},        {inside, true},      {"shot.action", true}, {"sub/shot", false},
      {"../shot", false},    {"host:shot", false}, {"/tmp/shot.action", false},
      {".hidden", false},    {"", false},          {dir + "/../shot", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char path[LibraryPathSize] = "x";
    EXPECT_EQ(ActionSetupPath(c.name.c_str(), "action", path, 1), c.taken ? 1 : 0);
    EXPECT_EQ(std::string(path), c.taken ? inside : "");
    if (!c.taken) {
      EXPECT_EQ(ErrorOf([&] { ActionSetupPath(c.name.c_str(), "action", path, 0); }), 462);
    }
  }
  WriteText(dir + "/../outside.action", "Module Action\nEnd\n");
  EXPECT_EQ(ActionLoadAll("../outside", 1), 0);
}

// The new setup is written beside the old one: when it cannot be, the old setup and its
// companions stay.
TEST_F(SetupFile, ASaveThatCannotBeWrittenKeepsTheOldSetup) {
  WriteText(Path("shot"), "old");
  WriteText(Path("shot") + ".nodes", "old nodes");
  mkdir((Path("shot") + ".new").c_str(), 0700);
  EXPECT_NE(ErrorOf([] { ActionSaveAll("shot", 0); }), 0);
  rmdir((Path("shot") + ".new").c_str());
  EXPECT_EQ(ReadText(Path("shot")), "old");
  EXPECT_TRUE(Exists(Path("shot") + ".nodes"));
  ActionSaveAll("shot", 0);
  EXPECT_FALSE(Exists(Path("shot") + ".nodes"));
  EXPECT_EQ(ReadText(Path("shot")).rfind("Module Action\n", 0), 0u);

  // Nor can a scene whose node name would not read back: the setup would load as damaged.
  WriteText(Path("shot"), "old");
  CoAxisAllocate(Scene(), "two words");
  EXPECT_EQ(ErrorOf([] { ActionSaveAll("shot", 0); }), 463);
  EXPECT_EQ(ReadText(Path("shot")), "old");
  EXPECT_FALSE(Exists(Path("shot") + ".new"));
}

// A channel holding a number no reader takes cannot be written, whether it is a layer's or the
// camera's: the save is the system's error and the setup saved before, with that channel's
// keys, stays as it was.
TEST_F(SetupFile, ASetupWhoseChannelCannotBeWrittenKeepsTheOldFile) {
  struct Case {
    const char* what;
    ChannelStruct* (*leaf)();
  } cases[] = {
      {"a layer channel", [] { return ActionLayers->Layers[0].cropLeaf[1]; }},
      {"a camera channel", [] { return CameraLeaf("interest", 1); }},
  };
  Distinct();  // layer 0 present
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChannelStruct* leaf = c.leaf();
    ChSetValue(leaf, 5.0f);
    ChKey(leaf, 1.0f, 1);
    ChSetValue(leaf, 9.0f);
    ChKey(leaf, 6.0f, 1);
    ActionSaveAll("kept", 0);
    const std::string saved = ReadText(Path("kept"));
    const std::set<std::string> files = namesIn(dir);
    spoilKeyValue(ChGetKeyFromIndex(leaf, 1));
    EXPECT_EQ(ErrorOf([] { ActionSaveAll("kept", 0); }), EINVAL);
    EXPECT_EQ(ReadText(Path("kept")), saved);
    EXPECT_EQ(namesIn(dir), files) << "nothing is left beside the setup";
    ASSERT_EQ(ActionLoadAll("kept", 0), 1);
    EXPECT_EQ(ChGetSize(c.leaf()), 2) << "the keys saved before are kept";
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(c.leaf(), 6.0f), 9.0f);
  }
}

// The layer files beside a setup: a save that cannot write one of them keeps the previous
// save's file (a keyer with its companions), still writes the others, and removes the files of
// whatever the layers no longer carry; a save with nothing left removes them all.
TEST_F(SetupFile, ALayerFileThatCannotBeWrittenKeepsThePreviousOne) {
  struct Case {
    const char* name;
    Correction* (*big)();                // grown past the size limit
    std::vector<std::string> kept;       // the files of the one that cannot be written, its own first
    void (*drop)();                      // dropped before the failing save
    std::vector<std::string> dropped;    // its files
  };
  const std::vector<std::string> keyer = {".1.key", ".1.key.Front.correct", ".1.key.Mask"};
  const Case cases[] = {
      {"back", [] { return ActionLayers->BackCorrection; }, {".Back.correct"},
       [] { ActionCorrectResetMatteSetup(0); }, {".1.Matte.correct"}},
      {"front", [] { return ActionLayers->Layers[0].FrontCorrection; }, {".1.Front.correct"},
       [] { ActionKeyerResetSetup(0); }, keyer},
      {"matte", [] { return ActionLayers->Layers[0].MatteCorrection; }, {".1.Matte.correct"},
       [] { ActionCorrectResetBackSetup(); }, {".Back.correct"}},
      {"keyer", [] { return ActionLayers->Layers[0].Keyer->frontCorrection; },
       {".1.key.Front.correct", ".1.key", ".1.key.Mask"},
       [] { ActionCorrectResetFrontSetup(0); }, {".1.Front.correct"}},
  };
  Distinct();  // layer 0 present
  const std::string base = dir + "/graded";
  std::vector<std::string> all = keyer;
  for (const char* f : {".1.Front.correct", ".1.Matte.correct", ".Back.correct"}) all.emplace_back(f);
  auto size = [](const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? off_t(st.st_size) : off_t(-1);
  };
  auto keyUp = [](Correction* c, int from, int to) {
    for (int k = from; k < to; ++k) ChKey(c->curve[0], float(k), float(k % 7));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActionLayer& layer = ActionLayers->Layers[0];
    ActionKeyerResetSetup(-1);
    ActionCorrectResetFrontSetup(-1);
    ActionCorrectResetMatteSetup(-1);
    ActionCorrectResetBackSetup();
    layer.Keyer = KeyOpen();
    layer.FrontCorrection = CorrAllocate("ActionFront");
    layer.MatteCorrection = CorrAllocate("ActionMatte");
    ActionLayers->BackCorrection = CorrAllocate("ActionBack");
    keyUp(c.big(), 0, 400);
    ActionSaveAll("graded", 0);
    off_t limit = size(Path("graded"));
    for (const std::string& f : all) {
      ASSERT_GE(size(base + f), 0) << f;
      if (f != c.kept.front()) limit = std::max(limit, size(base + f));
    }
    limit += 50;
    ASSERT_GT(size(base + c.kept.front()), limit + 100);
    std::vector<std::string> before;
    for (const std::string& f : c.kept) before.push_back(ReadText(base + f));
    keyUp(c.big(), 400, 410);  // the next save would differ
    c.drop();
    int32_t error;
    {
      const FileSizeLimit held{rlim_t(limit)};
      error = ErrorOf([] { ActionSaveAll("graded", 0); });
    }
    EXPECT_NE(error, 0) << "the failure is reported";
    for (size_t i = 0; i < c.kept.size(); ++i)
      EXPECT_TRUE(ReadText(base + c.kept[i]) == before[i]) << c.kept[i] << " is the previous save's";
    for (const std::string& f : c.dropped) EXPECT_FALSE(Exists(base + f)) << f;
    for (const std::string& f : all) {
      if (std::find(c.kept.begin(), c.kept.end(), f) == c.kept.end() &&
          std::find(c.dropped.begin(), c.dropped.end(), f) == c.dropped.end()) {
        EXPECT_TRUE(Exists(base + f)) << f << " is written all the same";
      }
    }
  }
  ActionKeyerResetSetup(-1);
  ActionCorrectResetFrontSetup(-1);
  ActionCorrectResetMatteSetup(-1);
  ActionCorrectResetBackSetup();
  ActionSaveAll("graded", 0);
  for (const std::string& f : all) EXPECT_FALSE(Exists(base + f)) << f;
}

TEST_F(SetupFile, ScalesASetupSavedOnAnotherFrameSize) {
  // A keyed axis x scales with the width and the aspect; the camera with the height only.
  ChannelStruct* pivotX = ChVectorGetX(CoAxisGet(CoAxisAllocate(Scene(), "pivot"))->position);
  ChSetValue(pivotX, 40.0f);
  ChKey(pivotX, 1.0f, 1);
  ChSetValue(CameraLeaf("position", 0), 100.0f);
  ChSetValue(CameraLeaf("position", 1), 50.0f);
  ChSetValue(CameraLeaf("interest", 2), 200.0f);
  ActionSaveAll("shot", 0);
  std::string text = ReadText(Path("shot"));
  const std::string same = text;
  text.replace(text.find("FrameHeight 64\nFrameWidth 48"), 28, "FrameHeight 128\nFrameWidth 96");
  WriteText(Path("big"), text);
  // A damaged header aspect on top of the other size: no scaling at all, as for an aspect of 0.
  for (const char* aspect : {"inf", "nan", "-inf"}) {
    std::string damaged = text;
    damaged.replace(damaged.find("FrameAspectRatio 1.333"), 22, std::string("FrameAspectRatio ") + aspect);
    WriteText(Path(std::string("big ") + aspect), damaged);
  }
  const struct {
    const char* name;
    int32_t scale;
    float pivot, x, y, z;
  } cases[] = {
      {"big", 1, 20.0f, 50.0f, 25.0f, 100.0f},  // width and height halved, depth with the height
      {"big", 0, 40.0f, 100.0f, 50.0f, 200.0f},
      {"shot", 1, 40.0f, 100.0f, 50.0f, 200.0f},
      {"big inf", 1, 40.0f, 100.0f, 50.0f, 200.0f},
      {"big nan", 1, 40.0f, 100.0f, 50.0f, 200.0f},
      {"big -inf", 1, 40.0f, 100.0f, 50.0f, 200.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.scale ? " scaled" : " not scaled"));
    SystemScaleSetups = c.scale;
    ASSERT_EQ(ActionLoadAll(c.name, 0), 1);
    CoNode* pivot = Find("pivot");
    ASSERT_NE(pivot, nullptr);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(ChVectorGetX(CoAxisGet(pivot)->position), 1.0f), c.pivot);
    EXPECT_FLOAT_EQ(Camera("position", 0), c.x);
    EXPECT_FLOAT_EQ(Camera("position", 1), c.y);
    EXPECT_FLOAT_EQ(Camera("interest", 2), c.z);
  }
}

}  // namespace
