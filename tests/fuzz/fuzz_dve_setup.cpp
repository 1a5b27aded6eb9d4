// 3D DVE text setups read as the module loads them, with its fifteen motion paths (the checks
// are in fuzz_module_setup.h).
#include <iterator>

#include "channels/chEdit.h"
#include "dve/dve.h"
#include "tests/fuzz/fuzz_module_setup.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Built once, on the first input, and returned by reference, so every later input runs against the
// same object and the module state prepared here is not set up again.
FuzzModuleSetup& setup() {
  static FuzzModuleSetup s = [] {
    FrameWidth = 64, FrameHeight = 48;
    SystemScaleSetups = 1;
    DveBuildChannels();
    FuzzModuleSetup m;
    // These are addresses of the module's live globals, not copies of their values.
    m.fields = {&DveFrameNumeric.Value, &DveFramesNumeric.Value, &DveFrontMode, &DveBackMode, &DveMatteMode,
                &DveFrontLockFrame, &DveBackLockFrame, &DveFieldMode, &DveEdgeMode, &DveDisplacementMode,
                &DveLightingMode, &DveBlendingMode, &DveLinetestMode, &DveCameraType, &DveGridType, &DveShadowMode,
                &DveSmoothShade, &DvePlayLock, &DveSafeActionMode, &DveSafeTitleMode,
                &DveQuickResolutionNumeric.Value, &DveAALevelNumeric.Value, &DveSoftnessNumeric.Value,
                &DveDispOffsetNumeric.Value};
    // The loop variable must be a reference: without it, each pushed address would be that of a
    // loop copy, dead after its pass.
    for (int32_t& mode : DvePathModes) m.fields.push_back(&mode);
    // The Value of each of these six records is also listed in fields above.
    m.limited = {&DveFrameNumeric,   &DveFramesNumeric,   &DveQuickResolutionNumeric,
                 &DveAALevelNumeric, &DveSoftnessNumeric, &DveDispOffsetNumeric};
    m.tree = CeGetChannel(DveEditor);
    m.paths.assign(std::begin(DveMotionPaths), std::end(DveMotionPaths));
    m.readSettings = DveReadSettings;
    m.readAnimation = DveReadAnimation;
    m.writeSettings = DveWriteSettings;
    m.writeAnimation = DveWriteAnimation;
    m.scratchName = "fuzz.dve";
    // Called last, once every member above is filled in.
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
