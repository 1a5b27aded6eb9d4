// Layer composite text setups read as the module loads them: the settings, then the two motion
// paths and the channel tree, rescaled to the frame size (which differs from the one seeds were saved
// at). A file whose settings are refused (it then goes to the old binary reader, which cannot
// take a file that starts as text) must leave the settings, paths and channels as they were;
// numeric settings stay within their fields' limits; a setup read is written out, read into a
// fresh state and written again, and both writings must be the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "channels/chEdit.h"
#include "channels/chPath.h"
#include "channels/channel.h"
#include "desktop/desktop.h"
#include "dve/composite.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

// The settings a setup stores, and their values in the fresh state; the fresh channel tree and
// the paths' dimensions.
std::vector<int32_t*> Fields;
std::vector<int32_t> Fresh;
ChannelStruct* FreshTree = nullptr;
std::vector<int32_t> FreshDimensions;

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  FrameWidth = 64, FrameHeight = 48;
  SystemScaleSetups = 1;
  CompBuildChannels();
  CompPaths[0] = ChPathAllocate("translation", 2, CompChannel.speed, &CompPathModes[0]);
  CompPaths[1] = ChPathAllocate("camera_pos", 2, CompChannel.cameraSpeed, &CompPathModes[1]);
  CompPathModes[0] = CompPathModes[1] = 1;
  Fields = {&CompFrameNumeric.Value, &CompFramesNumeric.Value, &CompFrontMode, &CompBackMode, &CompMatteMode,
            &CompFrontLockFrame, &CompBackLockFrame, &CompFieldMode, &CompEdgeMode, &CompBlendingMode,
            &CompGridMode, &CompShadowMode, &CompPlayLock, &CompSafeActionMode, &CompSafeTitleMode,
            &CompQuickResolutionNumeric.Value, &CompAALevelNumeric.Value, &CompSoftnessNumeric.Value,
            &CompTranslationMode, &CompRotationMode, &CompScalingMode, &CompTranslationModeInvert,
            &CompRotationModeInvert, &CompScalingModeInvert, &CompPathModes[0], &CompPathModes[1]};
  for (int32_t* f : Fields) Fresh.push_back(*f);
  FreshTree = ChCopy(CeGetChannel(CompEditor));
  for (ChPathStruct* p : CompPaths) FreshDimensions.push_back(p->dimension);
}

void fresh() {
  for (size_t i = 0; i < Fields.size(); ++i) *Fields[i] = Fresh[i];
  ChCopyInnars(FreshTree, CeGetChannel(CompEditor));
  for (size_t i = 0; i < std::size(CompPaths); ++i) {
    ChPathClear(CompPaths[i]);
    ChPathSetClosed(CompPaths[i], 0);
    CompPaths[i]->dimension = FreshDimensions[i];
  }
}

// Settings, paths and channels as the module writes them.
std::string written() {
  return FuzzWritten([](FILE* f) {
    CompSaveSettings(f);
    CompSaveChannels(f);
  });
}

// The same without its dates.
std::string state() {
  std::string s = written();
  for (size_t at = 0; (at = s.find("CreationDate", at)) != std::string::npos; ++at)
    s.erase(at, s.find('\n', at) - at);
  return s;
}

// Reads as the module's load does; whether the settings were taken.
bool read(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(FuzzFile(data, size, "fuzz.composite").c_str(), "r");
  if (!f) FuzzFail("cannot open the scratch file");
  const bool ok = CompLoadSettings(f) != 0;
  if (ok) CompLoadChannels(f);
  std::fclose(f);
  return ok;
}

bool withinLimits() {
  for (const NumericRecord* n : {&CompFrameNumeric, &CompFramesNumeric, &CompQuickResolutionNumeric,
                                 &CompAALevelNumeric, &CompSoftnessNumeric})
    if (n->Value < n->Min || n->Value > n->Max) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  fresh();
  // The fresh state as text, the same before every input.
  static const std::string before = state();
  if (!read(data, size)) {
    FuzzSame(before, state(), "a refused setup changed the state");
    return 0;
  }
  if (!withinLimits()) FuzzFail("a setting outside its field's limits");
  const std::string first = written(), undated = state();
  fresh();
  if (!read(reinterpret_cast<const uint8_t*>(first.data()), first.size()))
    FuzzFail("a written setup does not read back");
  FuzzSame(undated, state(), "a setup read back writes another text");
  return 0;
}
