// Action setups in a library folder of the test's own: the rendering fixture (whole frame
// buffers for the proxy picture) with the scene's node kinds registered, the file helpers and
// a recognisable live state (settings, a named axis, the camera's position, a bound layer),
// and nodes on motion paths with what an undo after their load must leave of them.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "action/actionEditor.h"
#include "action/library.h"
#include "action/nodes.h"
#include "action/setupFile.h"
#include "channels/chPath.h"
#include "channels/vector.h"
#include "desktop/desktop.h"
#include "scene/coAxis.h"
#include "scene/coLight.h"
#include "scene/coSelection.h"
#include "tests/action/render_fixture.h"

class SetupFileFixture : public ActionRenderFixture {
 protected:
  void SetUp() override {
    ActionRenderFixture::SetUp();
    ActionRegisterNodeKinds();
    dir = std::string(ZELKO_TEST_TMP) + "/actionsetups";
    mkdir(dir.c_str(), 0700);
    std::snprintf(ActionDirectory, sizeof ActionDirectory, "%s", dir.c_str());
    std::snprintf(ActionExtension, sizeof ActionExtension, "action");
    ActionSetupMode = 0;
    SystemScaleSetups = 0;
    aspect = GraphicsScreenAspectRatio;
    GraphicsScreenAspectRatio = 1.333f;
  }
  void TearDown() override {
    ActionSetupMode = 0;
    SystemScaleSetups = 0;
    ActionSubMenu = 1;
    GraphicsScreenAspectRatio = aspect;
    ActionDirectory[0] = '\0';
    ActionRenderFixture::TearDown();
  }

  std::string Path(const std::string& name) const { return dir + "/" + name + ".action"; }

  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
  // Every creation date replaced by DATE.
  static std::string Masked(std::string text) {
    for (size_t at = 0; (at = text.find("CreationDate ", at)) != std::string::npos; at += 13)
      text.replace(at + 13, text.find('\n', at) - at - 13, "DATE");
    return text;
  }

  static ChannelStruct* CameraLeaf(const char* vector, int axis) {
    ChannelStruct* group = ChGetFromFullName(CoEditorCameraGetChannel(ActionEditor), vector);
    return axis == 0 ? ChVectorGetX(group) : axis == 1 ? ChVectorGetY(group) : ChVectorGetZ(group);
  }
  static float Camera(const char* vector, int axis) { return ChGetCurrentValue(CameraLeaf(vector, axis)); }

  static CoNode* Find(const char* name) {
    for (int32_t i = 0; i < CoDatabaseGetSize(Scene()); ++i)
      if (std::string(CoNodeGetName(CoDatabaseGetNode(Scene(), i))) == name) return CoDatabaseGetNode(Scene(), i);
    return nullptr;
  }

  // A state every field of which differs from the defaults.
  void Distinct() {
    ActionSettings& s = ActionCurrentSettings;
    s.FieldRenderingMode = s.ShadingMode = s.WireframeMode = s.LinetestMode = s.SafeActionMode = 1;
    s.MotionBlurMode = 1;
    s.TextureMode = s.PlayLockMode = s.SafeTitleMode = 0;
    s.ZBufferMode = 2, s.CurrentCamera = 2, s.GridMode = 3, s.AntiAliasingLevel = 4;
    s.CurrentFrame = 3, s.MaxFrames = 40, s.QuickResolution = 8, s.AntiAliasingSoftness = 1.5f;
    s.MotionBlurShutter = 0.5f, s.MotionBlurSamples = 7;
    ActionSettingsApply(&s);
    CoAxisAllocate(Scene(), "pivot");
    ChSetValue(CameraLeaf("position", 0), 123.0f);
    ClipRecord* front = NewClip(10);
    ActionLayerRecord(0, front, NewClip(10));
    ChSetValue(ActionLayers->Layers[0].cropLeaf[0], 12.0f);
  }

  // Another state: the defaults, a node "keep", camera x 7 and layer 0's front named "other".
  void Other() {
    ActionSettingsReset(&ActionCurrentSettings);
    ActionSettingsApply(&ActionCurrentSettings);
    CoEditorDoDeleteAll(ActionEditor, 0);
    CoAxisAllocate(Scene(), "keep");
    ChSetValue(CameraLeaf("position", 0), 7.0f);
    std::snprintf(ActionLayers->Layers[0].Front.ClipName, ActionLayerClipNameSize, "other");
  }
  void ExpectOther() {
    EXPECT_EQ(ActionCurrentSettings.CurrentCamera, 0);
    EXPECT_EQ(ActionFramesNumeric.Value, 100);
    EXPECT_NE(Find("keep"), nullptr);
    EXPECT_EQ(Find("pivot"), nullptr);
    EXPECT_FLOAT_EQ(Camera("position", 0), 7.0f);
    EXPECT_STREQ(ActionLayers->Layers[0].Front.ClipName, "other");
  }

  // An axis "pivot" with path keys at frames 0 and 10 and a light "lamp" with three, both
  // moving along their paths.
  void PathedNodes() {
    CoNode* axis = CoAxisAllocate(Scene(), "pivot");
    CoNode* lamp = CoLightAllocate(Scene(), "lamp");
    const float keys[3][3] = {{1, 2, 3}, {40, 50, 60}, {-7, 8, -9}};
    for (CoNode* node : {axis, lamp}) CoNodeSetMotionPathMode(node, 1);
    for (int i = 0; i < 2; ++i) ChPathAddKey(CoAxisGet(axis)->path, float(10 * i), keys[i]);
    for (int i = 0; i < 3; ++i) ChPathAddKey(CoLightGet(lamp)->path, float(5 * i), keys[i]);
  }
  // The motion path of the named axis or light and its timing keys, as "frame:x,y,z ... | n".
  static std::string PathOf(const char* name) {
    CoNode* node = Find(name);
    if (!node) return "no node";
    ChPathStruct* path = CoAxisGet(node) ? CoAxisGet(node)->path : CoLightGet(node) ? CoLightGet(node)->path : nullptr;
    if (!path) return "no path";
    std::ostringstream out;
    for (ChPathKeyStruct* k = path->first; k; k = k->next)
      out << k->frame << ":" << k->pos[0] << "," << k->pos[1] << "," << k->pos[2] << " ";
    out << "| " << ChGetSize(ChPathGetTimingChannel(path));
    return out.str();
  }
  // After a load of PathedNodes' scene, undo with no edit between changes no path, neither
  // does an undo after the next backup, and an edit after that is still undone and redone.
  static void ExpectUndoKeepsTheLoadedPaths() {
    const std::string pivot = "0:1,2,3 10:40,50,60 | 2", lamp = "0:1,2,3 5:40,50,60 10:-7,8,-9 | 3";
    ASSERT_EQ(PathOf("pivot"), pivot);
    ASSERT_EQ(PathOf("lamp"), lamp);
    ActionUndo();
    EXPECT_EQ(PathOf("pivot"), pivot) << "undo straight after the load";
    EXPECT_EQ(PathOf("lamp"), lamp) << "undo straight after the load";
    ActionBackupChannels();
    ActionUndo();
    EXPECT_EQ(PathOf("pivot"), pivot) << "undo after the next backup";
    EXPECT_EQ(PathOf("lamp"), lamp) << "undo after the next backup";
    ActionBackupChannels();
    const float added[3] = {0, 0, 0};
    ChPathAddKey(CoLightGet(Find("lamp"))->path, 20, added);
    ActionUndo();
    EXPECT_EQ(PathOf("lamp"), lamp) << "an edit undone";
    ActionUndo();
    EXPECT_EQ(PathOf("lamp"), "0:1,2,3 5:40,50,60 10:-7,8,-9 20:0,0,0 | 4") << "the edit redone";
  }

  std::string dir;
  float aspect = 0;
};
