// Layer composite text setups read as the module loads them, with its two motion paths (the
// checks are in fuzz_module_setup.h).
#include <iterator>

#include "channels/chEdit.h"
#include "dve/composite.h"
#include "tests/fuzz/fuzz_module_setup.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Builds the module's state and its description once, on the first call; later inputs get the same
// object by reference and so share the same globals.
FuzzModuleSetup& setup() {
  static FuzzModuleSetup s = [] {
    FrameWidth = 64, FrameHeight = 48;
    SystemScaleSetups = 1;
    // Comes before the paths, which are handed the speed channels of CompChannel, and before the
    // editor's tree is fetched.
    CompBuildChannels();
    CompPaths[0] = ChPathAllocate("translation", 2, CompChannel.speed, &CompPathModes[0]);
    CompPaths[1] = ChPathAllocate("camera_pos", 2, CompChannel.cameraSpeed, &CompPathModes[1]);
    // Set after the allocations, which receive these addresses, so both modes start at 1 whatever
    // was stored there.
    CompPathModes[0] = CompPathModes[1] = 1;
    FuzzModuleSetup m;
    // Addresses, not values: a check through them sees what a load has just put in the globals.
    m.fields = {&CompFrameNumeric.Value, &CompFramesNumeric.Value, &CompFrontMode, &CompBackMode, &CompMatteMode,
                &CompFrontLockFrame, &CompBackLockFrame, &CompFieldMode, &CompEdgeMode, &CompBlendingMode,
                &CompGridMode, &CompShadowMode, &CompPlayLock, &CompSafeActionMode, &CompSafeTitleMode,
                &CompQuickResolutionNumeric.Value, &CompAALevelNumeric.Value, &CompSoftnessNumeric.Value,
                &CompTranslationMode, &CompRotationMode, &CompScalingMode, &CompTranslationModeInvert,
                &CompRotationModeInvert, &CompScalingModeInvert, &CompPathModes[0], &CompPathModes[1]};
    // The numerics whose Value is also listed in the fields above.
    m.limited = {&CompFrameNumeric, &CompFramesNumeric, &CompQuickResolutionNumeric, &CompAALevelNumeric,
                 &CompSoftnessNumeric};
    m.tree = CeGetChannel(CompEditor);
    // Copies the entries, so both paths must already be allocated.
    m.paths.assign(std::begin(CompPaths), std::end(CompPaths));
    m.readSettings = CompLoadSettings;
    // Returns nothing, so any result of CompLoadChannels is dropped here.
    m.readAnimation = [](FILE* f) { CompLoadChannels(f); };
    m.writeSettings = CompSaveSettings;
    m.writeAnimation = CompSaveChannels;
    m.scratchName = "fuzz.composite";
    // Called last, when the fields, tree, paths and functions are all in place.
    m.keepFresh();
    return m;
  }();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setup().run(data, size);
  return 0;
}
