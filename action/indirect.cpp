// The state stack and the calls through which other modules load, render and edit Action
// setups of their own.
#include "action/indirect.h"

#include <cstring>

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/batch.h"
#include "action/process.h"
#include "action/setupFile.h"
#include "scene/coTextureCache.h"
#include "shell/graphics.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"

ActionBackSourceFunction ActionBackSource = nullptr;

namespace {

constexpr int32_t StackSlots = 2;

// Light setups, made on first use and kept for the rest of the program.
ActionTotalSetup* Stack[StackSlots] = {nullptr, nullptr};
int32_t Top = -1;

ActionIndirectEndFunction EndCallback = nullptr;
ActionTotalSetup* IndirectSetup = nullptr;

// Only a full setup can be the module state: a light one has no layers or scene of its own.
bool Full(const ActionTotalSetup* setup) {
  return setup != nullptr && setup->Settings != nullptr && setup->Layers != nullptr && setup->Editor != nullptr;
}

// The caller's setup as the module state. Its back is marked External, so the back is never
// read from a desktop clip but comes from the caller.
void MakeCurrent(ActionTotalSetup* setup) {
  ActionSettingsCopy(&ActionCurrentSettings, setup->Settings);
  ActionSettingsApply(&ActionCurrentSettings);
  ActionLayers = setup->Layers;
  ActionEditor = setup->Editor;
  ActionChannelEditor = setup->ChannelEditor;
  ActionLayers->Back.External = 1;
  ActionLayers->Back.CurrentFrame = -1;
}

// Pops the state pushed by a call that is left by an error report, so that the module's own
// state comes back whatever happens inside; the setup then stays the caller's.
class PushedState {
 public:
  explicit PushedState(ActionBackSourceFunction restore) : restore_(restore) {}
  ~PushedState() {
    if (armed_) {
      ActionStatePop();
      ActionBackSource = restore_;
    }
  }
  void release() { armed_ = false; }
  PushedState(const PushedState&) = delete;
  PushedState& operator=(const PushedState&) = delete;

 private:
  ActionBackSourceFunction restore_;
  bool armed_ = true;
};

// Puts back the shell's current viewer and view buffer as they were when it was made. Reading a
// setup applies its camera type as Action's own menu does, which makes Action's viewer current;
// a quiet read for another module must leave that module's screen as it was, also when the read
// is left by an error report.
class ViewerKept {
 public:
  ViewerKept() : viewer_(ViewingGetCurrentViewer()), buffer_(VuBuffer) {}
  ~ViewerKept() {
    // ViewingSetViewer ignores null: with no viewer before, there is none to put back.
    if (viewer_ != nullptr && ViewingGetCurrentViewer() != viewer_) ViewingSetViewer(viewer_);
    VuSetBuffer(buffer_);
  }
  ViewerKept(const ViewerKept&) = delete;
  ViewerKept& operator=(const ViewerKept&) = delete;

 private:
  Viewer* viewer_;
  void* buffer_;
};

// Batch hands the back source as an untyped pointer; it is a back-picture function or null.
int32_t BatchProcessBuffer(ActionTotalSetup* setup, uint8_t* destination, uint8_t* back, void* backSource,
                           int32_t frame) {
  return ActionIndirectProcessBuffer(setup, destination, back,
                                     reinterpret_cast<ActionBackSourceFunction>(backSource), frame);
}

}  // namespace

// ---- the state stack ----

int32_t ActionStatePush() {
  if (Top >= StackSlots - 1) return 0;
  ++Top;
  ActionTotalSetup*& slot = Stack[Top];
  if (slot == nullptr) slot = ActionTotalSetupAllocate(1);
  if (slot == nullptr) {
    --Top;
    return 0;
  }
  ActionSettingsCapture(&ActionCurrentSettings);
  ActionSettingsCopy(slot->Settings, &ActionCurrentSettings);
  slot->Layers = ActionLayers;
  slot->Editor = ActionEditor;
  slot->ChannelEditor = ActionChannelEditor;
  return 1;
}

void ActionStatePop() {
  if (Top < 0 || Stack[Top] == nullptr) return;
  ActionTotalSetup* slot = Stack[Top];
  ActionSettingsCopy(&ActionCurrentSettings, slot->Settings);
  ActionSettingsApply(&ActionCurrentSettings);
  ActionLayers = slot->Layers;
  ActionEditor = slot->Editor;
  ActionChannelEditor = slot->ChannelEditor;
  // The textures were defined from the caller's pictures.
  CoTextureTouchDefinition();
  --Top;
}

int32_t ActionStateDepth() { return Top + 1; }

// ---- the calls ----

int32_t ActionIndirectLoadSetup(const char* path, ActionTotalSetup* setup) {
  if (!Full(setup)) return 0;
  if (!ActionStatePush()) return 0;
  const ViewerKept viewer;
  PushedState pushed(ActionBackSource);
  MakeCurrent(setup);
  const int32_t read = ActionLoadAll(path, 1);
  if (read) ActionSettingsCopy(setup->Settings, &ActionCurrentSettings);
  return read;
}

int32_t ActionIndirectProcessBuffer(ActionTotalSetup* setup, uint8_t* destination, uint8_t* back,
                                    ActionBackSourceFunction backSource, int32_t frame) {
  if (!Full(setup)) return 0;
  const ActionBackSourceFunction remembered = ActionBackSource;
  ActionBackSource = backSource;
  if (!ActionStatePush()) {
    ActionBackSource = remembered;
    return 0;
  }
  PushedState pushed(remembered);
  setup->Settings->CurrentFrame = frame;
  setup->Settings->MaxFrames = frame;
  MakeCurrent(setup);
  ActionCachesReset();

  // The caller's back picture is 24-bit.
  ActionLayerList* layers = ActionLayers;
  if (back != nullptr && back != layers->Back.Buffer && layers->Back.Buffer != nullptr) {
    std::memcpy(layers->Back.Buffer, back, size_t(FrameByteSize));
    layers->BackIs32Bit = 0;
  }

  GraphicsBlankFrameInit();
  const uint8_t* picture = ActionProcessFrames(0, 1);
  GraphicsBlankFrameUnInit();

  // Without a picture the destination would keep whatever it held before, which the caller
  // could not tell from a render: the call reports that it gave nothing.
  if (picture == nullptr) return 0;
  if (destination != nullptr && picture != destination)
    std::memcpy(destination, picture, size_t(FrameByteSize));
  pushed.release();
  ActionTotalSetupDispose(&setup);
  ActionStatePop();
  ActionBackSource = remembered;
  return 1;
}

int32_t ActionIndirectCall(ActionTotalSetup* setup, ActionBackSourceFunction backSource,
                           ActionIndirectEndFunction endCallback, int32_t frame, int32_t frames) {
  if (!Full(setup)) return 0;
  if (!ActionStatePush()) return 0;
  PushedState pushed(ActionBackSource);
  try {
    ActionCalledIndirect = 1;
    IndirectSetup = setup;
    setup->Settings->Indirect = 1;
    setup->Settings->CurrentFrame = frame;
    setup->Settings->MaxFrames = frames;
    MakeCurrent(setup);

    ActionLayerSetCurrent(0, &ActionFrontMode, &ActionMatteMode, &ActionCropMode);
    ActionCachesReset();
    ActionBackSource = backSource;
    ActionLoadFinish();
    ActionEnter();
    GraphicsMultiSampleOn();
  } catch (...) {
    // An edit that could not be opened is no edit: the setup goes back to the caller.
    ActionCalledIndirect = 0;
    IndirectSetup = nullptr;
    setup->Settings->Indirect = 0;
    throw;
  }
  EndCallback = endCallback;
  pushed.release();
  return 1;
}

void ActionIndirectEnd() {
  ActionBackSource = nullptr;
  // The edit ends even when the callback leaves by an error report.
  struct Ending {
    ~Ending() {
      if (IndirectSetup == nullptr) return;
      ActionTotalSetupDispose(&IndirectSetup);
      ActionStatePop();
    }
  } ending;
  if (EndCallback != nullptr) {
    const ActionIndirectEndFunction callback = EndCallback;
    EndCallback = nullptr;
    callback(ActionFrameNumeric.Value, IndirectSetup);
  }
}

ActionTotalSetup* ActionIndirectSetup() { return IndirectSetup; }

void ActionIndirectForget() {
  IndirectSetup = nullptr;
  EndCallback = nullptr;
  ActionBackSource = nullptr;
  ActionCalledIndirect = 0;
}

void ActionIndirectInit() {
  BatchActionIndirect.loadSetup = ActionIndirectLoadSetup;
  BatchActionIndirect.processBuffer = BatchProcessBuffer;
  BatchActionIndirect.editSetup = ActionIndirectCall;
  BatchActionIndirect.saveSetup = [](const char* path) { ActionSaveAll(path, 0); };
}
