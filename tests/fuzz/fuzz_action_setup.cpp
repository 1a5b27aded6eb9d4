// Action setup files loaded quietly into a module state of a scene with one named axis, a
// camera position of its own and a layer list. A load that fails must leave the settings, the
// scene, the camera and the layers as they were; a load that succeeds leaves settings within
// their ranges, and the state saved again loads back to the same file (its scene's link numbers
// aside, which follow the database's order).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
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

// The scene's link numbers are the nodes' places in the database, which a read gives in file
// order: they are renumbered by record order, so that one graph reads as one text.
std::string renumbered(const std::string& s) {
  std::map<std::string, std::string> by;
  for (size_t at = 0; (at = s.find("\n\tNumber ", at)) != std::string::npos; ++at) {
    const size_t from = at + 9;
    by.emplace(s.substr(from, s.find('\n', from) - from), std::to_string(by.size()));
  }
  std::string out;
  size_t line = 0;
  while (line < s.size()) {
    size_t end = s.find('\n', line);
    if (end == std::string::npos) end = s.size();
    std::string text = s.substr(line, end - line);
    for (const char* word : {"\tNumber ", "\tChild "})
      if (text.rfind(word, 0) == 0) {
        const auto found = by.find(text.substr(std::strlen(word)));
        if (found != by.end()) text = word + found->second;
      }
    out += text;
    if (end < s.size()) out += '\n';
    line = end + 1;
  }
  return out;
}

// Settings, scene, layers and camera as written.
std::string saved() {
  return FuzzWritten([](FILE* f) {
    ActionSaveSettings(f);
    ActionSaveNodes(f);
    ActionLayerSave(f);
    ActionSaveCamera(f);
  });
}

// The same text without its dates and with the scene renumbered: what two saves of one state
// share. (Reloading takes the text as written: a quoted name may run into a dated line.)
std::string state() { return renumbered(FuzzWithoutDates(saved())); }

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
  const std::string written = saved(), loaded = renumbered(FuzzWithoutDates(written));
  load(written);
  known();
  if (!ActionLoadAll("fuzz", 1)) FuzzFail("a saved setup does not load");
  FuzzSame(loaded, state(), "a saved setup loads differently");
  return 0;
}
