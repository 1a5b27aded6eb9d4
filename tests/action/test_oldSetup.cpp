// Old binary Action setups: a header record with its three companions read into the module,
// the range of each header value, headers that are no setup and damaged companions (which
// leave the state as it was, quietly or with the error), missing companions, undo after a
// load and the setup mode that keeps the layers.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>

#include "action/actionEditor.h"
#include "action/oldSetup.h"
#include "channels/channel_io.h"
#include "platform/bytes/bigendian.h"
#include "scene/coNodeIO.h"
#include "tests/action/setupFile_fixture.h"

namespace {

struct Fields {
  int32_t current = 2, frames = 20, level = 1, softness = 2, quick = 8, lock = 0, blur = 1, samples = 9;
  float shutter = 0.5f;
};

// A header record; the bytes that are not read hold a pattern, to show that they are not.
std::string Header(const Fields& f, uint16_t magic = ActionOldMagic, float version = 3.5f) {
  std::string bytes(ActionOldHeaderSize, '\xee');
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  be::put16(p, magic);
  be::putf32(p + 4, version);
  const int32_t ints[] = {f.current, f.frames, f.level, f.softness, f.quick, f.lock, f.blur, f.samples};
  for (size_t i = 0; i < std::size(ints); ++i) be::put32(p + 8 + 4 * i, uint32_t(ints[i]));
  be::putf32(p + 40, f.shutter);
  return bytes;
}

class OldSetup : public SetupFileFixture {
 protected:
  // The next test finds no setup "shot" of this one, whose companions it would read.
  void TearDown() override {
    for (const char* suffix : {"", ".nodes", ".camera", ".layers"}) std::remove((Path("shot") + suffix).c_str());
    SetupFileFixture::TearDown();
  }
  // The module's scene, camera and layers as the companions of the setup "shot".
  void WriteCompanions() {
    const std::string p = Path("shot");
    ASSERT_EQ(CoNodeSaveFile((p + ".nodes").c_str(), CoDatabaseGetRoot(Scene())), 1);
    ASSERT_EQ(ChSaveAscii((p + ".camera").c_str(), CoEditorCameraGetChannel(ActionEditor)), 1);
    FILE* layers = std::fopen((p + ".layers").c_str(), "w");
    ASSERT_NE(layers, nullptr);
    ActionLayerSave(layers);
    std::fclose(layers);
  }
  // The report a call raised: its number, or -1 when it raised none.
  static int32_t Raised(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const ErrorUnwind& e) {
      return e.number;
    }
    return -1;
  }
  static float ResetCameraX() {
    ActionCameraReset();
    return Camera("position", 0);
  }
};

TEST_F(OldSetup, TheHeaderAndItsCompanionsBecomeTheModulesState) {
  Distinct();  // a node "pivot", camera x 123, layer 0 bound to "clip1" with a left crop of 12
  WriteCompanions();
  WriteText(Path("shot"), Header(Fields{}));
  Other();
  ASSERT_EQ(ActionLoadOld("shot", 1), 1);
  EXPECT_EQ(ActionFrameNumeric.Value, 2);
  EXPECT_EQ(ActionFramesNumeric.Value, 20);
  EXPECT_EQ(ActionFrameNumeric.Max, 20);
  EXPECT_EQ(ActionCurrentSettings.AntiAliasingLevel, 1);
  EXPECT_EQ(ActionSoftnessNumeric.FloatValue, 2.0f);
  EXPECT_EQ(ActionQuickResolutionNumeric.Value, 8);
  EXPECT_EQ(ActionCurrentSettings.PlayLockMode, 0);
  EXPECT_EQ(ActionCurrentSettings.MotionBlurMode, 1);
  EXPECT_EQ(ActionMotionBlurStepNumeric.Value, 9);
  EXPECT_EQ(ActionMotionBlurShutterNumeric.FloatValue, 0.5f);
  EXPECT_EQ(ActionCurrentSettings.MaxFrames, 20) << "the live record holds the fields' values";
  EXPECT_EQ(ActionCurrentSettings.CurrentCamera, 0) << "a setting the record does not hold keeps its value";
  EXPECT_NE(Find("pivot"), nullptr);
  EXPECT_EQ(Find("keep"), nullptr);
  EXPECT_FLOAT_EQ(Camera("position", 0), 123.0f);
  EXPECT_STREQ(ActionLayers->Layers[0].Front.ClipName, "clip1");
  EXPECT_FLOAT_EQ(ChGetCurrentValue(ActionLayers->Layers[0].cropLeaf[0]), 12.0f);
  EXPECT_EQ(CoEditorGetCurrentFrame(ActionEditor), 2.0f);
  EXPECT_EQ(ActionResultIsValid(), 0);

  // A quiet load takes the full path as well.
  Other();
  EXPECT_EQ(ActionLoadOld(Path("shot").c_str(), 0), 1);
  EXPECT_NE(Find("pivot"), nullptr);
}

// As for a text setup: the motion paths the companion brings in keep their keys through an undo.
TEST_F(OldSetup, UndoAfterALoadKeepsTheMotionPathsItRead) {
  PathedNodes();
  WriteCompanions();
  WriteText(Path("shot"), Header(Fields{}));
  for (const int32_t interactive : {1, 0}) {
    SCOPED_TRACE(interactive ? "load" : "quiet load");
    Other();
    ASSERT_EQ(ActionLoadOld("shot", interactive), 1);
    ExpectUndoKeepsTheLoadedPaths();
  }
}

TEST_F(OldSetup, EachHeaderValueIsTakenOnlyWithinItsRow) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    std::function<void(Fields&)> set;
    std::function<float()> get;
    float expected;  // the defaults are 1 of 100 frames, level 0, softness 1, quick 6, samples 5, shutter 1
  } cases[] = {
      {"samples 0", [](Fields& f) { f.samples = 0; }, [] { return float(ActionMotionBlurStepNumeric.Value); }, 5},
      {"samples 50", [](Fields& f) { f.samples = 50; }, [] { return float(ActionMotionBlurStepNumeric.Value); }, 50},
      {"samples 51", [](Fields& f) { f.samples = 51; }, [] { return float(ActionMotionBlurStepNumeric.Value); }, 5},
      {"shutter 5.0", [](Fields& f) { f.shutter = 5.0f; }, [] { return ActionMotionBlurShutterNumeric.FloatValue; }, 5},
      {"shutter 5.5", [](Fields& f) { f.shutter = 5.5f; }, [] { return ActionMotionBlurShutterNumeric.FloatValue; }, 1},
      {"shutter 0.05", [](Fields& f) { f.shutter = 0.05f; }, [] { return ActionMotionBlurShutterNumeric.FloatValue; },
       0.05f},
      {"shutter 0.04", [](Fields& f) { f.shutter = 0.04f; }, [] { return ActionMotionBlurShutterNumeric.FloatValue; }, 1},
      {"shutter nan", [=](Fields& f) { f.shutter = nan; }, [] { return ActionMotionBlurShutterNumeric.FloatValue; }, 1},
      {"motion blur 2", [](Fields& f) { f.blur = 2; }, [] { return float(ActionCurrentSettings.MotionBlurMode); }, 0},
      {"play lock -1", [](Fields& f) { f.lock = -1; }, [] { return float(ActionCurrentSettings.PlayLockMode); }, 1},
      {"level 6", [](Fields& f) { f.level = 6; }, [] { return float(ActionCurrentSettings.AntiAliasingLevel); }, 6},
      {"level 7", [](Fields& f) { f.level = 7; }, [] { return float(ActionCurrentSettings.AntiAliasingLevel); }, 0},
      {"level -1", [](Fields& f) { f.level = -1; }, [] { return float(ActionCurrentSettings.AntiAliasingLevel); }, 0},
      {"softness 0", [](Fields& f) { f.softness = 0; }, [] { return ActionSoftnessNumeric.FloatValue; }, 0.5f},
      {"softness 5000", [](Fields& f) { f.softness = 5000; }, [] { return ActionSoftnessNumeric.FloatValue; }, 1000},
      {"quick 1", [](Fields& f) { f.quick = 1; }, [] { return float(ActionQuickResolutionNumeric.Value); }, 2},
      {"0 frames", [](Fields& f) { f.frames = 0; }, [] { return float(ActionFramesNumeric.Value); }, 100},
      {"frame 30 of 20", [](Fields& f) { f.current = 30; }, [] { return float(ActionFrameNumeric.Value); }, 20},
      {"frame 0", [](Fields& f) { f.current = 0; }, [] { return float(ActionFrameNumeric.Value); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActionSettingsReset(&ActionCurrentSettings);
    ActionSettingsApply(&ActionCurrentSettings);
    Fields f;
    c.set(f);
    WriteText(Path("shot"), Header(f));
    ASSERT_EQ(ActionLoadOld("shot", 0), 1);
    EXPECT_EQ(c.get(), c.expected);
  }
}

TEST_F(OldSetup, AHeaderThatIsNoSetupChangesNothing) {
  const std::string good = Header(Fields{});
  const struct {
    const char* name;
    bool exists;
    std::string bytes;
    int32_t error;  // of the interactive load; a system error reports its errno
  } cases[] = {
      {"missing", false, "", ENOENT},
      {"empty", true, "", 450},
      {"one byte short", true, good.substr(0, ActionOldHeaderSize - 1), 450},
      {"another magic", true, Header(Fields{}, 0xFBF2), 450},
      {"a text setup", true, "Module Action\n" + good, 450},
      {"version 3.4", true, Header(Fields{}, ActionOldMagic, 3.4f), 451},
      {"version just above 3.5", true, Header(Fields{}, ActionOldMagic, std::nextafter(3.5f, 4.0f)), 451},
  };
  Distinct();
  WriteCompanions();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(Path("shot").c_str());
    if (c.exists) WriteText(Path("shot"), c.bytes);
    Other();
    EXPECT_EQ(ActionLoadOld("shot", 0), 0);
    ExpectOther();
    EXPECT_EQ(Raised([] { ActionLoadOld("shot", 1); }), c.error);
    ExpectOther();
  }
  EXPECT_EQ(Raised([] { ActionLoadOld("../shot", 1); }), 462) << "only names of the library";
}

// What missing companions leave: an empty scene, the reset camera and the layers as they were;
// the load itself succeeds.
TEST_F(OldSetup, MissingCompanionsDoNotFailTheLoad) {
  Distinct();
  WriteCompanions();
  const std::string p = Path("shot");
  const float resetX = ResetCameraX();
  WriteText(p, Header(Fields{}));
  for (const char* suffix : {".nodes", ".camera", ".layers"}) std::remove((p + suffix).c_str());
  Other();
  ASSERT_EQ(ActionLoadOld("shot", 0), 1);
  EXPECT_EQ(Find("keep"), nullptr);
  EXPECT_EQ(Find("pivot"), nullptr);
  EXPECT_FLOAT_EQ(Camera("position", 0), resetX);
  EXPECT_STREQ(ActionLayers->Layers[0].Front.ClipName, "other");
  EXPECT_EQ(ActionFramesNumeric.Value, 20);
}

// A companion that is there but cannot be read whole fails the load, quietly or with the
// damaged-setup error, before the header, the scene, the camera or the layers change. The
// layers file is not read, and so cannot fail the load, in the mode that keeps the layers.
TEST_F(OldSetup, ADamagedCompanionFailsTheLoadAndChangesNothing) {
  Distinct();
  WriteCompanions();
  const std::string p = Path("shot");
  const std::string nodes = ReadText(p + ".nodes"), camera = ReadText(p + ".camera"), layers = ReadText(p + ".layers");
  WriteText(p, Header(Fields{}));
  const struct {
    const char* name;
    const char* suffix;
    std::string text;
    int32_t mode;  // ActionSetupMode
    bool loads;
  } cases[] = {
      {"nodes cut before their end", ".nodes", nodes.substr(0, nodes.find("ConcreteEnd")), 0, false},
      {"nodes that are no node file", ".nodes", "not a node file\n", 0, false},
      {"nodes empty", ".nodes", "", 0, false},
      {"camera cut in half", ".camera", camera.substr(0, camera.size() / 2), 0, false},
      {"layers cut before their end", ".layers", layers.substr(0, layers.find("LayerEnd")), 0, false},
      {"layers cut, kept layers", ".layers", layers.substr(0, layers.find("LayerEnd")), 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(p + ".nodes", nodes);
    WriteText(p + ".camera", camera);
    WriteText(p + ".layers", layers);
    WriteText(p + c.suffix, c.text);
    ActionSetupMode = c.mode;
    Other();
    if (c.loads) {
      EXPECT_EQ(ActionLoadOld("shot", 0), 1);
      EXPECT_NE(Find("pivot"), nullptr);
      EXPECT_FLOAT_EQ(Camera("position", 0), 123.0f);
      EXPECT_STREQ(ActionLayers->Layers[0].Front.ClipName, "other");
      continue;
    }
    EXPECT_EQ(ActionLoadOld("shot", 0), 0);
    ExpectOther();
    EXPECT_EQ(Raised([] { ActionLoadOld("shot", 1); }), 461);
    ExpectOther();
  }
  ActionSetupMode = 0;
}

TEST_F(OldSetup, TheKeepLayersModeLeavesTheLayersFileUnread) {
  Distinct();
  WriteCompanions();
  WriteText(Path("shot"), Header(Fields{}));
  for (const int32_t interactive : {0, 1}) {
    SCOPED_TRACE(interactive);
    Other();
    ActionSetupMode = 1;
    ASSERT_EQ(ActionLoadOld("shot", interactive), 1);
    EXPECT_STREQ(ActionLayers->Layers[0].Front.ClipName, "other");
    EXPECT_NE(Find("pivot"), nullptr) << "the scene is read all the same";
  }
}

}  // namespace
