// Action setup files loaded quietly into a module state of a scene with one named axis, a
// camera position of its own and a layer list. A load that fails must leave the settings, the
// scene, the camera and the layers as they were; a load that succeeds leaves settings within
// their ranges, and the state saved again loads back to the same file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/nodes.h"
#include "action/setup.h"
#include "action/setupFile.h"
#include "channels/channel.h"
#include "channels/channel_io.h"
#include "scene/coAxis.h"
#include "scene/coDatabase.h"
#include "scene/coEditor.h"
#include "scene/coNodeIO.h"
#include "scene/coSurface.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int32_t W = 8, H = 6;
float Vertices[W * H][3], Normals[W * H][3];

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  FrameWidth = W, FrameHeight = H;
  CoDatabaseInit();
  CoSurfaceInitialize(W, H, Vertices, Normals);
  ActionRegisterNodeKinds();
  ActionEditor = ActionEditorAllocate();
  ActionChannelEditor = ActionChannelEditorInit(ActionEditor);
  ActionLayers = ActionLayersAllocate();
  if (!ActionEditor || !ActionLayers) FuzzFail("no module state");
  ActionLayersInit(ActionLayers, 1);
  ChSetFather(ActionLayerChannelsInit(ActionLayers), CoNodeGetChannel(CoEditorGetRoot(ActionEditor)));
  const std::string path = FuzzFile(nullptr, 0, "fuzz.action");
  std::snprintf(ActionDirectory, sizeof ActionDirectory, "%s", path.substr(0, path.rfind('/')).c_str());
}

// A fresh known state before each input.
void known() {
  ActionSettingsReset(&ActionCurrentSettings);
  ActionSettingsApply(&ActionCurrentSettings);
  CoEditorDoDeleteAll(ActionEditor, 0);
  CoAxisAllocate(CoEditorGetDatabase(ActionEditor), "known");
  ChSetValue(ChGetChild(ChGetChild(CoEditorCameraGetChannel(ActionEditor))), 11.0f);
  ActionLayersInit(ActionLayers, 1);
  ActionLayers->Back.Slip = 3;
}

// Settings, scene, layers and camera as text.
std::string state() {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buffer, &size);
  ActionSaveSettings(f);
  ActionSaveNodes(f);
  ActionLayerSave(f);
  ActionSaveCamera(f);
  std::fclose(f);
  std::string s(buffer, size);
  std::free(buffer);
  for (size_t at = 0; (at = s.find("CreationDate", at)) != std::string::npos; ++at)
    s.erase(at, s.find('\n', at) - at);
  return s;
}

void load(const std::string& text) { FuzzFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "fuzz.action"); }

bool usable(const ActionSettings& s) {
  return s.MaxFrames >= 1 && s.CurrentFrame >= 1 && s.CurrentFrame <= s.MaxFrames && s.CurrentCamera >= 0 &&
         s.CurrentCamera <= 4 && s.MotionBlurSamples >= 1 && s.MotionBlurSamples <= 50 &&
         s.ZBufferMode >= 0 && s.ZBufferMode <= 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  known();
  const std::string before = state();
  load(std::string(reinterpret_cast<const char*>(data), size));
  if (!ActionLoadAll("fuzz", 1)) {
    if (state() != before) FuzzFail("a failed load changed the state");
    return 0;
  }
  if (!usable(ActionCurrentSettings)) FuzzFail("a load took settings out of range");
  const std::string loaded = state();
  load(loaded);
  known();
  if (!ActionLoadAll("fuzz", 1)) FuzzFail("a saved setup does not load");
  if (state() != loaded) FuzzFail("a saved setup loads differently");
  return 0;
}
