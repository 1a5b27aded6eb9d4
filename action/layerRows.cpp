#include "action/layerRows.h"

#include <cstring>

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/indirect.h"
#include "action/layerImage.h"
#include "action/layerLoad.h"
#include "colour/colour.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "scene/coDraw.h"
#include "scene/coEditor.h"
#include "scene/coIntList.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

// ---- the values the rows edit ----
namespace {
constexpr NumericRecord Field(int32_t min, int32_t max) {
  NumericRecord r{};
  r.Value = 0, r.Min = min, r.Max = max, r.Step = 1.0f;
  return r;
}
constexpr int32_t SlipRange = 100000;
}  // namespace

int32_t ActionBackMode = 1;
NumericRecord ActionLayerCropSoftnessNumeric = Field(0, 10000), ActionLayerBlurXNumeric = Field(0, 200),
              ActionLayerBlurYNumeric = Field(0, 200), ActionLayerBlurMatteXNumeric = Field(-200, 200),
              ActionLayerBlurMatteYNumeric = Field(-200, 200), ActionLayerShadowSoftnessNumeric = Field(0, 200),
              ActionLayerFrontSlipNumeric = Field(-SlipRange, SlipRange),
              ActionLayerMatteSlipNumeric = Field(-SlipRange, SlipRange),
              ActionLayerBackSlipNumeric = Field(-SlipRange, SlipRange);

namespace {

// The attribute row being edited and whether its edit has taken the undo copy yet.
MenuFunctionRecord* EditedRow = nullptr;
bool Editing = false;

int32_t CurrentFrame() { return ActionFrameNumeric.Value; }
CoDatabase* Scene() { return ActionEditor != nullptr ? CoEditorGetDatabase(ActionEditor) : nullptr; }
bool AltHeld() { return getbutton(LEFTALTKEY) || getbutton(RIGHTALTKEY); }

void LoadBackAtCurrent() { ActionLayerLoadBack(nullptr, CurrentFrame(), 1, 0, 1); }

// A caller's back source may work in the pool's frame buffers, which are also the layers'
// pictures and caches: what they hold is not known any more, so every layer is read again,
// and its picture and shadow are built again, also where nothing is read (front or matte off).
void ForgetLayerPictures(ActionLayerList* list) {
  for (ActionLayer& layer : list->Layers) {
    for (ActionLayerClip* clip : {&layer.Front, &layer.Matte}) clip->CurrentFrame = clip->CachedFrame = -1;
    layer.Front.Dirty = layer.Matte.Dirty = 1;
    layer.AlphaChanged = 1;
  }
}

}  // namespace

// ---- row actions ----

void ActionFrontModeChange() {
  ActionLayer* layer = ActionLayerGetCurrentPointer();
  if (layer == nullptr) return;
  const int32_t value = ActionFrontMode;
  layer->Front.Lock = layer->Matte.Lock = value == 2 ? CurrentFrame() : -1;
  // Choosing the locked mode again locks at the new current frame.
  if (value != layer->FrontMode || value == 2) {
    layer->FrontMode = value;
    layer->Front.Dirty = 1;
    ActionLayerLoad(ActionLayerGetCurrent());
  }
}

void ActionMatteModeChange() {
  ActionLayer* layer = ActionLayerGetCurrentPointer();
  if (layer == nullptr || ActionMatteMode == layer->MatteMode) return;
  layer->MatteMode = ActionMatteMode;
  layer->Matte.Dirty = 1;
  layer->AlphaChanged = 1;
  ActionLayerLoad(ActionLayerGetCurrent());
}

void ActionBackModeChange() {
  ActionLayerList* list = ActionLayers;
  if (list != nullptr) {
    const int32_t value = ActionBackMode;
    list->Back.Lock = value == 2 ? CurrentFrame() : -1;
    // As for the front, locking again moves the lock, so the back is read at the new frame.
    if (value != list->BackMode || value == 2) {
      list->BackMode = value;
      list->Back.Dirty = 1;
      LoadBackAtCurrent();
    }
  }
  ActionResultInvalidate();
}

void ActionLayerCropModeChange() {
  ActionLayer* layer = ActionLayerGetCurrentPointer();
  if (layer == nullptr) return;
  layer->AlphaChanged = 1;
  layer->Matte.Dirty = 1;
  layer->CropMode = ActionCropMode;
  ActionLayerCombineBuffers(Scene(), ActionLayerGetCurrent());
  ActionResultInvalidate();
}

void ActionLayerFrontSlipChange() {
  ActionLayer* layer = ActionLayerGetCurrentPointer();
  if (layer == nullptr) return;
  layer->Front.Slip = ActionLayerFrontSlipNumeric.Value;
  // Alt moves the matte with the front.
  if (AltHeld()) {
    layer->Matte.Slip = ActionLayerMatteSlipNumeric.Value = layer->Front.Slip;
    MenuUpdate(&ActionLayerMatteSlipNumeric, 1);
  }
  layer->Front.Dirty = 1;
  ActionLayerLoad(ActionLayerGetCurrent());
}

void ActionLayerMatteSlipChange() {
  ActionLayer* layer = ActionLayerGetCurrentPointer();
  if (layer == nullptr) return;
  layer->Matte.Slip = ActionLayerMatteSlipNumeric.Value;
  if (AltHeld()) {
    layer->Front.Slip = ActionLayerFrontSlipNumeric.Value = layer->Matte.Slip;
    MenuUpdate(&ActionLayerFrontSlipNumeric, 1);
  }
  layer->Matte.Dirty = 1;
  layer->AlphaChanged = 1;
  ActionLayerLoad(ActionLayerGetCurrent());
}

void ActionLayerBackSlipChange() {
  if (ActionLayerList* list = ActionLayers) {
    list->Back.Slip = ActionLayerBackSlipNumeric.Value;
    list->Back.Dirty = 1;
    LoadBackAtCurrent();
  }
  ActionResultInvalidate();
}

void ActionLayerAttributeRow(int32_t phase) {
  // Only a row of this action names an attribute; the keypad's own buttons do not.
  const auto isAttributeRow = [](const MenuFunctionRecord* row) {
    return row != nullptr && row->Action.Reason == ActionLayerAttributeRow && row->Data != nullptr;
  };
  switch (phase) {
    case 0:
    case 1:
    case 2:
      if (isAttributeRow(PickFunction)) EditedRow = PickFunction;
      if (phase == 0) return;
      break;
    case 3:
    case 5:
    case 6:
      break;
    default:
      return;
  }
  if (!isAttributeRow(EditedRow)) return;
  if (!Editing) {
    ActionBackupChannels();
    Editing = true;
  }
  if (phase != 1) {
    const float value = float(*static_cast<const int32_t*>(EditedRow->Data));
    if (ActionLayerSetCurrentAttribute(EditedRow->Value, value)) {
      ActionResultInvalidate();
      ViewingDraw(1);
    }
  }
  if (phase == 2 || phase == 3) Editing = false;
}

// ---- the current layer ----

void ActionLayerShowCurrent() {
  ActionLayerBackSlipNumeric.Value = ActionLayers != nullptr ? ActionLayers->Back.Slip : 0;
  NumericRecord* const attributes[] = {&ActionLayerCropSoftnessNumeric, &ActionLayerBlurXNumeric,
                                       &ActionLayerBlurYNumeric,        &ActionLayerBlurMatteXNumeric,
                                       &ActionLayerBlurMatteYNumeric,   &ActionLayerShadowSoftnessNumeric};
  const int16_t current = ActionLayerGetCurrent();
  const ActionLayer* layer = ActionLayerGetFromIndex(current);
  int32_t code = ActionLayerCropSoftness;
  for (NumericRecord* field : attributes)
    field->Value = layer != nullptr ? int32_t(ActionLayerGetAttribute(current, code++) + 0.5f) : 0;
  ActionLayerFrontSlipNumeric.Value = layer != nullptr ? layer->Front.Slip : 0;
  ActionLayerMatteSlipNumeric.Value = layer != nullptr ? layer->Matte.Slip : 0;
}

int32_t ActionLayerSetCurrentAttribute(int32_t attribute, float value) {
  const int16_t current = ActionLayerGetCurrent();
  if (ActionLayerGetFromIndex(current) == nullptr) return 0;
  ActionLayerSetAttribute(current, attribute, value, ActionAutoKeyMode, float(CurrentFrame()));
  return 1;
}

// ---- binding and loading ----

void ActionLayerRecordCurrent() {
  const int16_t current = ActionLayerGetCurrent();
  if (ActionLayers == nullptr || current < 0 || current >= ActionLayers->MaxLayers) return;
  ActionLayerRecord(current, ActionPickedFront, ActionPickedMatte);
  ActionLayerUpdateFrame(current, CurrentFrame());
  ActionLayerSetCurrent(current, &ActionFrontMode, &ActionMatteMode, &ActionCropMode);
}

void ActionLayerRecordBackClip() {
  ActionLayerRecordBack(ActionPickedBack);
  if (ActionLayers != nullptr) ActionLayers->Back.Dirty = 1;
  LoadBackAtCurrent();
  ActionResultInvalidate();
}

int32_t ActionLayerLoadBack(uint8_t* buffer, int32_t frame, int32_t widen, int32_t keepCorrection, int32_t useSlip) {
  ActionLayerList* list = ActionLayers;
  if (list == nullptr || list->BackMode == 0) return 0;
  if (!keepCorrection) ActionBackCheckCorrection(frame);

  ActionLayerClip& back = list->Back;
  uint8_t* target = buffer;
  // The back's frame record tells what its own buffer holds. A picture asked for in another
  // buffer is always read, and leaves that record (and the own buffer's depth) as they were.
  const bool own = buffer == nullptr || buffer == back.Buffer;
  const int32_t held = back.CurrentFrame;
  if (!own) back.CurrentFrame = -1;
  // An outside back (a caller's, while Action runs for another module) comes from its source.
  const int32_t loaded = ActionLayerClipLoad(&target, &back, frame, useSlip, ActionBackSource);
  if (!own) back.CurrentFrame = held;
  if (back.External && ActionBackSource != nullptr && target != nullptr) ForgetLayerPictures(list);
  if (!loaded || target == nullptr) return 0;

  if (!keepCorrection && list->BackCorrection != nullptr) {
    if (ActionTextureBuffer != nullptr &&
        ColourIndirectProcessBuffer(list->BackCorrection, target, nullptr, nullptr, ActionTextureBuffer, frame))
      std::memcpy(target, ActionTextureBuffer, size_t(FrameByteSize));
    list->BackCorrectionFrame = frame;
  }
  if (widen && !GraphicsRead24 && IP_Buffer != nullptr) {
    IP_PixSizeChange_Buffer(target, IP_Buffer, 24, 32);
    std::memcpy(target, IP_Buffer, size_t(FrameBufferSize));
    if (own) list->BackIs32Bit = 1;
  } else if (own) {
    list->BackIs32Bit = 0;
  }
  back.Dirty = 1;
  ActionResultInvalidate();
  return 1;
}

void ActionLayersLoadFrame(int32_t frame, int32_t all) {
  ActionLayerLoadBack(nullptr, frame, 1, 0, 1);
  ActionLayerList* list = ActionLayers;
  if (list == nullptr) return;
  if (ActionLayersUsed != nullptr && !all) {
    for (int16_t i = 0; i < list->MaxLayers; ++i) ActionLayerResetLoaded(i);
    // Without a scene the list is emptied all the same, so no layer of an earlier scene stays.
    CoIntListResetSize(ActionLayersUsed);
    if (CoDatabase* scene = Scene()) CoDrawGetVisibleLayersAll(scene, ActionLayersUsed);
    for (int32_t k = 0, n = CoIntListGetSize(ActionLayersUsed); k < n; ++k) {
      const int32_t i = CoIntListGet(ActionLayersUsed, k);
      if (i >= 0 && i < list->MaxLayers) ActionLayerUpdateFrame(int16_t(i), frame);
    }
    return;
  }
  for (int16_t i = 0; i < list->MaxLayers; ++i) ActionLayerUpdateFrame(i, frame);
}
