// The Action layer list: its records, channel trees, limits, current layer and the binding of
// its layers to desktop clips.
#include "action/actionLayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "colour/corr.h"
#include "desktop/desktop.h"
#include "frames/memory.h"
#include "keyer/keyInstance.h"
#include "model/libclip.h"

ActionLayerList* ActionLayers = nullptr;

namespace {

// A clip reference back to unbound; the full form also forgets its lock and slip. The
// buffer stays: it is the pool's and assigned by the list.
void ClipInit(ActionLayerClip& clip, int32_t full) {
  clip.ClipPtr = nullptr;
  clip.ClipID.host = 0;
  std::snprintf(clip.ClipName, sizeof clip.ClipName, "%s", "Untitled");
  clip.CurrentFrame = -1;
  clip.CachedFrame = -1;
  clip.Cache = nullptr;
  clip.Dirty = 1;
  clip.External = 0;
  if (full) {
    clip.Lock = -1;
    clip.Slip = 0;
  }
}

// Binds a reference to a desktop clip, taking its identity and name from its clip object;
// a clip without one leaves no identity and the desktop record's name.
void ClipBind(ActionLayerClip& clip, ClipRecord* record, int32_t currentFrame) {
  clip.ClipPtr = record;
  if (record == nullptr) return;
  if (record->SoftClip == nullptr || !SoftClipGetID(record->SoftClip, &clip.ClipID)) clip.ClipID.host = 0;
  const char* name = record->SoftClip != nullptr ? SoftClipGetName(record->SoftClip, 0) : nullptr;
  std::snprintf(clip.ClipName, sizeof clip.ClipName, "%s", name != nullptr ? name : record->Name);
  clip.CurrentFrame = currentFrame;
}

bool Present(const ActionLayer& layer) { return layer.Front.ClipPtr != nullptr && layer.Matte.ClipPtr != nullptr; }

bool InRange(const ActionLayerList* list, int16_t i) { return list != nullptr && i >= 0 && i < list->MaxLayers; }

// Leaves bring themselves to their animated value; groups are walked by the library.
void LayerChannelUpdate(ChannelStruct* channel, float frame) {
  if (!ChIsGroup(channel)) ChUpdateMotion(channel, frame);
}

ChannelStruct* Leaf(const char* name, ChannelStruct* parent, float minimum, float maximum) {
  ChannelStruct* leaf = ChAllocate(name);
  if (leaf == nullptr) return nullptr;
  ChSetFather(leaf, parent);
  ChSetValueClipping(leaf, 1, minimum, maximum);
  return leaf;
}

// Runs a reset on slot i, or on all 100 slots for a negative index.
template <class F>
void ForSlots(int16_t i, F reset) {
  if (ActionLayers == nullptr || i >= ActionLayerSlots) return;
  if (i >= 0) {
    reset(ActionLayers->Layers[i]);
    return;
  }
  for (ActionLayer& layer : ActionLayers->Layers) reset(layer);
}

}  // namespace

int16_t ActionLayersMaxFor(int32_t poolBuffers) {
  int32_t n = 2;
  if (poolBuffers >= 20) n = 2 + (poolBuffers - 17) / 3;
  return int16_t(std::min(n, ActionLayerSlots));
}

ActionLayerList* ActionLayersAllocate() {
  auto* list = static_cast<ActionLayerList*>(std::calloc(1, sizeof(ActionLayerList)));
  return list;
}

void ActionLayersInit(ActionLayerList* list, int32_t full) {
  if (list == nullptr) return;
  list->MaxLayers = ActionLayersMaxFor(MemoryTotalBuffers);
  list->CurrentLayer = -1;
  for (int16_t i = 0; i < list->MaxLayers; ++i) {
    ActionLayer& layer = list->Layers[i];
    ClipInit(layer.Front, full);
    ClipInit(layer.Matte, full);
    layer.Front.Buffer = layer.Matte.Buffer = layer.FrontBuffer32 = nullptr;
    layer.FrontCorrectionFrame = layer.MatteCorrectionFrame = layer.KeyerCorrectionFrame = -1;
    layer.AlphaChanged = 0;
    if (full) layer.FrontMode = layer.MatteMode = 1;
  }
  ClipInit(list->Back, full);
  list->BackMode = 1;
  list->BackIs32 = 0;
  list->BackCorrectionFrame = -1;
  // The pool's buffers, the same for every list: the back, layers 0 and 1 in the named
  // buffers, further layers three pool entries each from entry 17.
  list->Back.Buffer = FrameC;
  uint8_t* const named[2][3] = {{FrameD, FrameE, FrameF}, {FrameG, FrameH, FrameI}};
  for (int16_t i = 0; i < list->MaxLayers; ++i) {
    ActionLayer& layer = list->Layers[i];
    if (i < 2) {
      layer.Front.Buffer = named[i][0], layer.Matte.Buffer = named[i][1], layer.FrontBuffer32 = named[i][2];
    } else if (FrameBuffers != nullptr) {
      const int32_t first = 17 + 3 * (i - 2);
      layer.Front.Buffer = FrameBuffers[first];
      layer.Matte.Buffer = FrameBuffers[first + 1];
      layer.FrontBuffer32 = FrameBuffers[first + 2];
    }
  }
}

ChannelStruct* ActionLayerChannelsInit(ActionLayerList* list) {
  if (list == nullptr) return nullptr;
  list->LayersChannel = ChAllocate("layers");
  if (list->LayersChannel == nullptr) return nullptr;
  for (int16_t i = 0; i < ActionLayerSlots; ++i) {
    ActionLayer& layer = list->Layers[i];
    char name[16];
    std::snprintf(name, sizeof name, "layer%d", i + 1);
    layer.channel = ChAllocate(name);
    if (layer.channel == nullptr) return nullptr;
    ChannelStruct* group = layer.channel;
    // Slots beyond the limit keep their trees apart from the group.
    if (i < list->MaxLayers) ChSetFather(group, list->LayersChannel);

    layer.BlurDirty = 1;
    layer.BlurUsed[0] = layer.BlurUsed[1] = -1;
    layer.blur = ChAllocate("blur");
    if (layer.blur == nullptr) return nullptr;
    ChSetFather(layer.blur, group);
    for (const char* leaf : {"x", "y"})
      if (Leaf(leaf, layer.blur, 0.0f, 200.0f) == nullptr) return nullptr;
    for (const char* leaf : {"mx", "my"})
      if (Leaf(leaf, layer.blur, -200.0f, 200.0f) == nullptr) return nullptr;

    layer.CropMode = 0;
    layer.CropDirty = 1;
    std::fill(std::begin(layer.CropUsed), std::end(layer.CropUsed), -1);
    layer.CropSoftnessUsed = -1;
    layer.crop = ChAllocate("crop");
    if (layer.crop == nullptr) return nullptr;
    ChSetFather(layer.crop, group);
    for (const char* leaf : {"left", "right", "bottom", "top", "softness"})
      if (Leaf(leaf, layer.crop, 0.0f, 10000.0f) == nullptr) return nullptr;

    layer.Loaded = 0;
    layer.AlphaChanged = 0;
    layer.shadowSoftness = Leaf("shadowSoftness", group, 0.0f, 200.0f);
    if (layer.shadowSoftness == nullptr) return nullptr;
    ChSetDefaultValue(layer.shadowSoftness, 0.0f);
    layer.ImageTaken = layer.ShadowTaken = 0;
    layer.ShadowSoftnessUsed = -1;

    ChSetCollapsedRec(group, 1);
    ChResetToDefault(group);
    ChSetUpdateCallbackRec(group, LayerChannelUpdate, nullptr);
  }
  ChSetCollapsedRec(list->LayersChannel, 1);
  return list->LayersChannel;
}

void ActionLayersDispose(ActionLayerList** list) {
  if (list == nullptr || *list == nullptr) return;
  ActionLayerList* l = *list;
  CorrDispose(&l->BackCorrection);
  for (ActionLayer& layer : l->Layers) {
    CorrDispose(&layer.FrontCorrection);
    CorrDispose(&layer.MatteCorrection);
    KeyClose(&layer.Keyer);
    // A tree under the group goes with it; the others are freed alone.
    if (layer.channel != nullptr && ChGetFather(layer.channel) != l->LayersChannel) ChDispose(&layer.channel);
    layer.channel = nullptr;
  }
  // Cut from the scene's root channel first, whose tree the editor frees later.
  ChDispose(&l->LayersChannel);
  std::free(l);
  *list = nullptr;
}

void ActionLayersUnInit(ActionLayerList** list) { ActionLayersDispose(list); }

ActionLayer* ActionLayerGetFromIndex(int16_t i) {
  if (!InRange(ActionLayers, i)) return nullptr;
  ActionLayer& layer = ActionLayers->Layers[i];
  return Present(layer) ? &layer : nullptr;
}

void ActionLayerSetCurrent(int16_t i, int32_t* frontMode, int32_t* matteMode, int32_t* cropMode) {
  if (!InRange(ActionLayers, i)) return;
  ActionLayers->CurrentLayer = i;
  const ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (frontMode != nullptr) *frontMode = layer != nullptr ? layer->FrontMode : 0;
  if (matteMode != nullptr) *matteMode = layer != nullptr ? layer->MatteMode : 0;
  if (cropMode != nullptr) *cropMode = layer != nullptr ? layer->CropMode : 0;
}

int16_t ActionLayerGetCurrent() { return ActionLayers != nullptr ? ActionLayers->CurrentLayer : int16_t(-1); }

ActionLayer* ActionLayerGetCurrentPointer() { return ActionLayerGetFromIndex(ActionLayerGetCurrent()); }

void ActionLayerRecord(int16_t i, ClipRecord* front, ClipRecord* matte) {
  if (ActionLayers == nullptr || i < 0 || i >= ActionLayerSlots) return;
  ActionLayer& layer = ActionLayers->Layers[i];
  ClipBind(layer.Front, front, CurrentFrontFrame);
  layer.Front.Dirty = 1;
  ClipBind(layer.Matte, matte, CurrentMatteFrame);
  layer.Matte.Dirty = 1;
  layer.AlphaChanged = 1;
}

void ActionLayerRecordBack(ClipRecord* back) {
  if (ActionLayers == nullptr || back == nullptr) return;
  ClipBind(ActionLayers->Back, back, CurrentBackFrame);
  ActionLayers->Back.Lock = -1;
  ActionLayers->Back.Dirty = 1;
}

void ActionLayerClipFindAll() {
  if (ActionLayers == nullptr) return;
  for (int16_t i = 0; i < ActionLayers->MaxLayers; ++i) {
    ActionLayer& layer = ActionLayers->Layers[i];
    if (layer.Front.ClipID.host == 0 || layer.Matte.ClipID.host == 0) continue;
    ClipRecord* front =
        ClipFindByNameOrID(1, &layer.Front.ClipID, layer.Front.ClipName, layer.Front.CurrentFrame) ? FrontClipPtr
                                                                                                    : nullptr;
    ClipRecord* matte =
        ClipFindByNameOrID(4, &layer.Matte.ClipID, layer.Matte.ClipName, layer.Matte.CurrentFrame) ? MatteClipPtr
                                                                                                    : nullptr;
    ActionLayerRecord(i, front, matte);
  }
}

void ActionLayerValidate() {
  if (ActionLayers == nullptr) return;
  ActionLayerClip& back = ActionLayers->Back;
  ClipFind(2, &back.ClipID, back.ClipName, back.CurrentFrame);
  ActionLayerRecordBack(BackClipPtr);
  ActionLayerClipFindAll();
}

int32_t ActionLayerRemoveCurrent() {
  if (!InRange(ActionLayers, ActionLayerGetCurrent())) return 0;
  ActionLayer& layer = ActionLayers->Layers[ActionLayers->CurrentLayer];
  ClipInit(layer.Front, 1);
  ClipInit(layer.Matte, 1);
  ActionLayers->CurrentLayer = -1;
  return 1;
}

void ActionLayerResetCrop(int16_t i) {
  ForSlots(i, [](ActionLayer& layer) {
    layer.CropMode = 0;
    layer.CropDirty = 1;
    std::fill(std::begin(layer.CropUsed), std::end(layer.CropUsed), -1);
    layer.CropSoftnessUsed = -1;
    layer.Matte.Dirty = 1;
    ChResetToDefault(layer.crop);
  });
}

void ActionLayerResetBlur(int16_t i) {
  ForSlots(i, [](ActionLayer& layer) {
    layer.BlurDirty = 1;
    std::fill(std::begin(layer.BlurUsed), std::end(layer.BlurUsed), -1);
    layer.Matte.Dirty = 1;
    ChResetToDefault(layer.blur);
  });
}

void ActionLayerResetLock(int16_t i) {
  ForSlots(i, [](ActionLayer& layer) {
    layer.FrontMode = layer.MatteMode = 1;
    layer.Front.Lock = layer.Matte.Lock = -1;
  });
}

void ActionLayerResetSlip(int16_t i) {
  ForSlots(i, [](ActionLayer& layer) { layer.Front.Slip = layer.Matte.Slip = 0; });
}

void ActionLayerResetShadowSoftness(int16_t i) {
  ForSlots(i, [](ActionLayer& layer) { ChResetToDefault(layer.shadowSoftness); });
}

void ActionLayerBackResetSlip() {
  if (ActionLayers != nullptr) ActionLayers->Back.Slip = 0;
}
