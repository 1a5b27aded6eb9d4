/*
 * Keeps the lists of clip layers: which desktop clips each slot is bound to, which pool buffers it
 * uses, and its animated crop, blur and shadow softness. A list is allocated zeroed, then needs
 * ActionLayersInit before ActionLayerChannelsInit, which reads the layer limit set there. Lookups
 * by index and clip binding work on the global ActionLayers, while set-up and disposal take the
 * list as an argument. A binding stores a clip's ID, name and frame beside its pointer, so the
 * clip can be searched for again after the pointer is dropped. Changes are recorded as dirty flags
 * and -1 markers; no image is computed here.
 */
#include "action/actionLayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "colour/corr.h"
#include "desktop/desktop.h"
#include "frames/memory.h"
#include "keyer/keyInstance.h"
#include "model/libclip.h"
#include "zevezazave/frameGeometry.h"

// The list that the index-based functions work on. They treat null as having no layers.
ActionLayerList* ActionLayers = nullptr;
// Non-zero lets crop and blur be computed; the drags in the editor set it to 0 while they run.
int32_t ActionLayerLongEffects = 1;

namespace {

// Desktop roles of the clip search.
constexpr int16_t RoleFront = 1, RoleBack = 2, RoleMatte = 4;

// The bound is MaxLayers, which depends on the buffer pool, and not the 100 slots a list
// physically has.
bool InRange(int16_t i, const ActionLayerList* list) { return list && i >= 0 && i < list->MaxLayers; }

// Every list allocated and not yet disposed of: the module's own and those of the setups that
// other modules keep, any of which may be bound to desktop clips.
std::vector<ActionLayerList*> LiveLists;

// Brings a leaf to its animated value at the frame; the channel library walks the groups.
void LayerChannelUpdate(ChannelStruct* channel, float frame) {
  // The callback is installed on the whole tree, so it is also called for groups, which are
  // skipped here.
  if (channel && !ChIsGroup(channel)) ChUpdateMotion(channel, frame);
}

ChannelStruct* Leaf(const char* name, ChannelStruct* father, float minimum, float maximum) {
  ChannelStruct* leaf = ChAllocate(name);
  ChSetFather(leaf, father);
  ChSetValueClipping(leaf, 1, minimum, maximum);
  return leaf;
}

// The leaf of an attribute code, null for a code outside the table.
ChannelStruct* AttributeLeaf(ActionLayer* layer, int32_t attribute) {
  if (attribute < 0 || attribute >= ActionLayerAttributes) return nullptr;
  // Relies on the order of the attribute codes: crop codes index their leaves directly, blur codes
  // follow and are counted from ActionLayerBlurX, and what remains is the shadow softness. Codes
  // and leaf arrays must be reordered together.
  if (attribute <= ActionLayerCropSoftness) return layer->cropLeaf[attribute];
  if (attribute <= ActionLayerBlurMatteY) return layer->blurLeaf[attribute - ActionLayerBlurX];
  return layer->shadowSoftness;
}

// Binds one clip reference to a desktop clip, taking its identity and name from its clip
// object, and the frame the desktop last loaded for the role.
void BindClip(ActionLayerClip& ref, ClipRecord* clip, int32_t currentFrame) {
  // The pointer is replaced even by null, but then the ID, name and frame stay as they were. A
  // layer whose clip was not found can therefore be searched for again later.
  ref.ClipPtr = clip;
  if (!clip) return;
  MoClip* object = clip->SoftClip;
  // A host of 0 marks a reference without an ID, and ActionLayerClipFindAll passes over such
  // layers.
  if (!object || !SoftClipGetID(object, &ref.ClipID)) ref.ClipID.host = 0;
  const char* name = object ? SoftClipGetName(object, 0) : clip->Name;
  std::strncpy(ref.ClipName, name ? name : "", ActionLayerClipNameSize - 1);
  // strncpy writes no terminator when the name fills the field, so it is set by hand.
  ref.ClipName[ActionLayerClipNameSize - 1] = '\0';
  ref.CurrentFrame = currentFrame;
}

// The slots a reset index names: one slot, or all 100 for a negative index.
template <class F>
void ForSlots(int16_t i, F&& f) {
  ActionLayerList* list = ActionLayers;
  // The bound here is the slot count, so a reset also reaches slots above MaxLayers that no lookup
  // returns.
  if (!list || i >= ActionLayerSlots) return;
  if (i >= 0) {
    f(list->Layers[i]);
    return;
  }
  for (ActionLayer& layer : list->Layers) f(layer);
}

void ResetCrop(ActionLayer& layer) {
  layer.CropMode = 0;
  layer.CropDirty = 1;
  // Margins lie in 0 .. 10000, so -1 matches no real margin and the next comparison sees a change.
  for (int32_t& used : layer.CropUsed) used = -1;
  layer.CropSoftnessUsed = -1;
  layer.Matte.Dirty = 1;
  ChReset(layer.crop);
}

void ResetBlur(ActionLayer& layer) {
  layer.BlurDirty = 1;
  for (int32_t& used : layer.BlurUsed) used = -1;
  layer.Matte.Dirty = 1;
  ChReset(layer.blur);
}

}  // namespace

// ---- the list ----

ActionLayerList* ActionLayersAllocate() {
  // Zeroed memory gives null clips, channels and corrections from the start. The list is
  // registered so that ActionLayerClipGoing can reach it; ActionLayersDispose takes it off again
  // and frees it.
  auto* list = static_cast<ActionLayerList*>(std::calloc(1, sizeof(ActionLayerList)));
  if (list) LiveLists.push_back(list);
  return list;
}

// Two layers are the minimum, and each further one takes three buffers beyond the first 17. So 19
// buffers give 2 layers, 20 give 2 + 3 / 3 = 3, 32 give 7, and 311 or more give the limit of 100.
int16_t ActionLayersMaxFor(int32_t totalBuffers) {
  int32_t n = 2;
  if (totalBuffers >= 20) n = 2 + (totalBuffers - 17) / 3;
  return int16_t(n > ActionLayerSlots ? ActionLayerSlots : n);
}

// Forgets the clip, its frames and its cache pointer but leaves Buffer alone. Lock and Slip are
// user settings, so they survive unless full is set. The cache memory is not freed here.
void ActionLayerClipInit(ActionLayerClip* clip, int32_t full) {
  if (!clip) return;
  clip->ClipPtr = nullptr;
  clip->ClipID.host = 0;
  std::strcpy(clip->ClipName, "Untitled");
  clip->CurrentFrame = -1;
  clip->CachedFrame = -1;
  clip->Cache = nullptr;
  clip->Dirty = 1;
  clip->External = 0;
  if (full) {
    clip->Lock = -1;
    clip->Slip = 0;
  }
}

void ActionLayersInit(ActionLayerList* list, int32_t full) {
  if (!list) return;
  // The pool must already exist, since its size decides how many layers the list may use.
  list->MaxLayers = ActionLayersMaxFor(MemoryTotalBuffers);
  list->CurrentLayer = -1;
  // Slots from MaxLayers on are not touched, so after a calloc they keep their zeroes.
  for (int16_t i = 0; i < list->MaxLayers; ++i) {
    ActionLayer& layer = list->Layers[i];
    ActionLayerClipInit(&layer.Front, full);
    ActionLayerClipInit(&layer.Matte, full);
    layer.Front.Buffer = layer.Matte.Buffer = layer.FrontBuffer32 = nullptr;
    layer.FrontCorrectionFrame = layer.MatteCorrectionFrame = layer.KeyerCorrectionFrame = -1;
    layer.AlphaChanged = 0;
    if (full) layer.FrontMode = layer.MatteMode = 1;
  }
  ActionLayerClipInit(&list->Back, full);
  list->BackMode = 1;
  list->BackIs32Bit = 0;
  list->BackCorrectionFrame = -1;

  // Every list shares the pool's buffers: the back, layers 0 and 1 in the named buffers, the
  // later layers three by three from pool entry 17 on.
  list->Back.Buffer = FrameC;
  uint8_t* const named[2][3] = {{FrameD, FrameE, FrameF}, {FrameG, FrameH, FrameI}};
  for (int16_t i = 0; i < list->MaxLayers; ++i) {
    ActionLayer& layer = list->Layers[i];
    uint8_t* buffers[3] = {nullptr, nullptr, nullptr};
    if (i < 2) {
      for (int k = 0; k < 3; ++k) buffers[k] = named[i][k];
    } else if (FrameBuffers) {
      // Layer 2 gets entries 17 to 19, layer 3 gets 20 to 22. An entry past the end of the pool
      // leaves that buffer null.
      const int32_t first = MemoryNamedBuffers + 3 * (i - 2);
      for (int k = 0; k < 3; ++k)
        if (first + k < MemoryTotalBuffers) buffers[k] = FrameBuffers[first + k];
    }
    layer.Front.Buffer = buffers[0];
    layer.Matte.Buffer = buffers[1];
    layer.FrontBuffer32 = buffers[2];
  }
}

// Channels are made for all 100 slots, so each leaf pointer is valid whatever the layer limit.
// Channel names count from 1: slot 0 is "layer1".
ChannelStruct* ActionLayerChannelsInit(ActionLayerList* list) {
  if (!list) return nullptr;
  list->channel = ChAllocate("layers");
  for (int16_t i = 0; i < ActionLayerSlots; ++i) {
    ActionLayer& layer = list->Layers[i];
    char name[16];
    std::snprintf(name, sizeof name, "layer%d", i + 1);
    layer.channel = ChAllocate(name);

    layer.BlurDirty = 1;
    for (int32_t& used : layer.BlurUsed) used = -1;
    layer.blur = ChAllocate("blur");
    ChSetFather(layer.blur, layer.channel);
    layer.blurLeaf[0] = Leaf("x", layer.blur, 0, 200);
    layer.blurLeaf[1] = Leaf("y", layer.blur, 0, 200);
    // The two matte leaves can be negative, unlike the blur amounts in x and y.
    layer.blurLeaf[2] = Leaf("mx", layer.blur, -200, 200);
    layer.blurLeaf[3] = Leaf("my", layer.blur, -200, 200);

    layer.CropMode = 0;
    layer.CropDirty = 1;
    for (int32_t& used : layer.CropUsed) used = -1;
    layer.CropSoftnessUsed = -1;
    layer.crop = ChAllocate("crop");
    ChSetFather(layer.crop, layer.channel);
    const char* const margins[5] = {"left", "right", "bottom", "top", "softness"};
    for (int k = 0; k < 5; ++k) layer.cropLeaf[k] = Leaf(margins[k], layer.crop, 0, 10000);

    layer.Loaded = 0;
    layer.AlphaChanged = 0;
    layer.shadowSoftness = Leaf("shadowSoftness", layer.channel, 0, 200);
    ChSetDefaultValue(layer.shadowSoftness, 0);
    layer.ImageTaken = layer.ShadowTaken = 0;
    layer.ShadowSoftnessUsed = -1;

    ChSetCollapsedRec(layer.channel, 1);
    // Comes after the leaves are linked and the softness default is set, so that one reset covers
    // the whole layer.
    ChReset(layer.channel);
    ChSetUpdateCallbackRec(layer.channel, LayerChannelUpdate, nullptr);
    // Slots above the limit stay without a parent, which hides them from the "layers" tree.
    if (i < list->MaxLayers) ChSetFather(layer.channel, list->channel);
  }
  ChSetCollapsedRec(list->channel, 1);
  return list->channel;
}

void ActionLayersDispose(ActionLayerList** list) {
  if (!list || !*list) return;
  ActionLayerList* l = *list;
  CorrDispose(&l->BackCorrection);
  // Runs over all slots, not just MaxLayers, because each has its own channel and those above the
  // limit do not hang under the list's channel. The pool buffers are shared and are not freed.
  for (ActionLayer& layer : l->Layers) {
    CorrDispose(&layer.FrontCorrection);
    CorrDispose(&layer.MatteCorrection);
    KeyClose(&layer.Keyer);
    ChDispose(&layer.channel);
  }
  ChDispose(&l->channel);
  // Must happen before the free, or ActionLayerClipGoing would later write into released memory.
  // The caller's pointer is then cleared; other copies of it are up to their holders.
  LiveLists.erase(std::remove(LiveLists.begin(), LiveLists.end(), l), LiveLists.end());
  std::free(l);
  *list = nullptr;
}

void ActionLayersUnInit(ActionLayerList** list) { ActionLayersDispose(list); }

// A frame of -1 says the buffer holds nothing usable. Lists share the same pool buffers, so what
// one list has noted may have been overwritten through another.
void ActionLayersInvalidate(ActionLayerList* list) {
  if (!list) return;
  for (int16_t i = 0; i < list->MaxLayers; ++i)
    list->Layers[i].Front.CurrentFrame = list->Layers[i].Matte.CurrentFrame = -1;
  list->Back.CurrentFrame = -1;
}

// ---- looking layers up ----

int32_t ActionLayerIsPresent(const ActionLayer* layer) {
  // A layer counts as present with both its front and its matte clip bound; one alone is not
  // enough.
  return layer && layer->Front.ClipPtr && layer->Matte.ClipPtr ? 1 : 0;
}

// Returns the slot even when it is empty, which binding needs. ActionLayerGetFromIndex is the
// variant that also demands both clips.
ActionLayer* ActionLayerGetSlot(int16_t i) {
  return InRange(i, ActionLayers) ? &ActionLayers->Layers[i] : nullptr;
}

ActionLayer* ActionLayerGetFromIndex(int16_t i) {
  ActionLayer* layer = ActionLayerGetSlot(i);
  return ActionLayerIsPresent(layer) ? layer : nullptr;
}

void ActionLayerSetCurrent(int16_t i, int32_t* frontMode, int32_t* matteMode, int32_t* cropMode) {
  if (!InRange(i, ActionLayers)) return;
  // An empty slot can become current as well; the three modes are then reported as 0. An index out
  // of range changes neither the current layer nor the outputs.
  ActionLayers->CurrentLayer = i;
  const ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (frontMode) *frontMode = layer ? layer->FrontMode : 0;
  if (matteMode) *matteMode = layer ? layer->MatteMode : 0;
  if (cropMode) *cropMode = layer ? layer->CropMode : 0;
}

int16_t ActionLayerGetCurrent() { return ActionLayers ? ActionLayers->CurrentLayer : int16_t(-1); }

// With no current layer the index is -1, which the range check turns into null.
ActionLayer* ActionLayerGetCurrentPointer() { return ActionLayerGetFromIndex(ActionLayerGetCurrent()); }

uint8_t* ActionLayerGetCurrentFront() {
  ActionLayer* layer = ActionLayerGetCurrentPointer();
  return layer ? layer->Front.Buffer : nullptr;
}

uint8_t* ActionLayerGetCurrentMatte() {
  ActionLayer* layer = ActionLayerGetCurrentPointer();
  return layer ? layer->Matte.Buffer : nullptr;
}

uint8_t* ActionLayerGetImage(int16_t i) {
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  return layer ? layer->FrontBuffer32 : nullptr;
}

uint8_t* ActionLayerGetCurrentImage() { return ActionLayerGetImage(ActionLayerGetCurrent()); }

int32_t ActionLayerGetMatteOn(int16_t i) {
  const ActionLayer* layer = ActionLayerGetFromIndex(i);
  return layer && layer->MatteMode != 0 ? 1 : 0;
}

int32_t ActionLayerGetCurrentMatteOn() { return ActionLayerGetMatteOn(ActionLayerGetCurrent()); }

int32_t ActionLayerGetLoaded(int16_t i) {
  const ActionLayer* layer = ActionLayerGetFromIndex(i);
  // An absent layer answers 1, so a caller looking for layers that still need loading passes it
  // over.
  return layer ? layer->Loaded : 1;
}

void ActionLayerResetLoaded(int16_t i) {
  if (ActionLayer* layer = ActionLayerGetFromIndex(i)) layer->Loaded = 0;
}

void ActionLayerSetLoaded(int16_t i, int32_t shadow) {
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer) return;
  // Notes which of the two pictures was taken; the Loaded field itself is not written here.
  if (shadow) layer->ShadowTaken = 1;
  else layer->ImageTaken = 1;
}

// ---- binding clips ----

void ActionLayerRecord(int16_t i, ClipRecord* front, ClipRecord* matte) {
  // Callers pass a used slot; anything else would bind a slot no operation looks at, or none.
  ActionLayer* layer = ActionLayerGetSlot(i);
  if (!layer) return;
  // The frames come from the desktop's globals, so this must follow the pick or search that set
  // them.
  BindClip(layer->Front, front, CurrentFrontFrame);
  layer->Front.Dirty = 1;
  BindClip(layer->Matte, matte, CurrentMatteFrame);
  layer->Matte.Dirty = 1;
  layer->AlphaChanged = 1;
}

void ActionLayerRecordBack(ClipRecord* back) {
  // Unlike a layer's clips, a null back clip keeps the previous binding.
  if (!ActionLayers || !back) return;
  BindClip(ActionLayers->Back, back, CurrentBackFrame);
  ActionLayers->Back.Lock = -1;
  ActionLayers->Back.Dirty = 1;
}

void ActionLayerClipFindAll() {
  ActionLayerList* list = ActionLayers;
  if (!list) return;
  for (int16_t i = 0; i < list->MaxLayers; ++i) {
    ActionLayer& layer = list->Layers[i];
    if (layer.Front.ClipID.host == 0 || layer.Matte.ClipID.host == 0) continue;
    // The search reports its clip through a global, which is read on success alone; after a
    // failure it could still hold the clip of an earlier search. With null the layer is no longer
    // present but keeps its ID and name.
    ClipRecord* front =
        ClipFindByNameOrID(RoleFront, &layer.Front.ClipID, layer.Front.ClipName, layer.Front.CurrentFrame)
            ? FrontClipPtr
            : nullptr;
    ClipRecord* matte =
        ClipFindByNameOrID(RoleMatte, &layer.Matte.ClipID, layer.Matte.ClipName, layer.Matte.CurrentFrame)
            ? MatteClipPtr
            : nullptr;
    ActionLayerRecord(i, front, matte);
  }
}

// Called for a clip that is about to vanish. It goes through every live list and all slots, since
// setups kept elsewhere may be bound to the clip too. The record is compared by address and not
// read, and IDs and names stay for a later search.
void ActionLayerClipGoing(const ClipRecord* record) {
  if (!record) return;
  for (ActionLayerList* list : LiveLists) {
    for (ActionLayer& layer : list->Layers) {
      if (layer.Front.ClipPtr == record) layer.Front.ClipPtr = nullptr;
      if (layer.Matte.ClipPtr == record) layer.Matte.ClipPtr = nullptr;
    }
    if (list->Back.ClipPtr == record) list->Back.ClipPtr = nullptr;
  }
}

void ActionLayerValidate() {
  ActionLayerList* list = ActionLayers;
  if (!list) return;
  ClipFind(RoleBack, &list->Back.ClipID, list->Back.ClipName, list->Back.CurrentFrame);
  ActionLayerRecordBack(BackClipPtr);
  ActionLayerClipFindAll();
}

// Clears the two clips and the selection; channels, modes and buffers stay with the slot. The
// cleared IDs keep ActionLayerClipFindAll from binding the slot again.
int32_t ActionLayerRemoveCurrent() {
  ActionLayerList* list = ActionLayers;
  if (!list || !InRange(list->CurrentLayer, list)) return 0;
  ActionLayer& layer = list->Layers[list->CurrentLayer];
  ActionLayerClipInit(&layer.Front, 1);
  ActionLayerClipInit(&layer.Matte, 1);
  list->CurrentLayer = -1;
  return 1;
}

void ActionLayerClipSetCache(ActionLayerClip* clip, uint8_t* cache, int32_t keep) {
  if (!clip) return;
  clip->Cache = cache;
  // Stays -1 unless the copy below is made, so a new cache is not mistaken for a filled one.
  clip->CachedFrame = -1;
  // There is something to copy only when the buffer exists and holds a known frame. The cache must
  // have room for FrameByteSize bytes.
  if (cache && keep && clip->CurrentFrame != -1 && clip->Buffer) {
    std::memcpy(cache, clip->Buffer, size_t(uint32_t(FrameByteSize)));
    clip->CachedFrame = clip->CurrentFrame;
  }
}

// ---- channels ----

void ActionLayerSetAttribute(int16_t i, int32_t attribute, float value, int32_t key, float frame) {
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  if (!layer) return;
  ChannelStruct* leaf = AttributeLeaf(layer, attribute);
  if (!leaf) return;
  // The value is set before the key, so the key records the new value.
  ChSetValue(leaf, value);
  if (!key) return;
  // The four margins move together as one rectangle, so a key on one keys them all.
  if (attribute <= ActionLayerCropTop) {
    for (int k = 0; k < 4; ++k) ChKey(layer->cropLeaf[k], frame, 1);
  } else {
    ChKey(leaf, frame, 1);
  }
}

float ActionLayerGetAttribute(int16_t i, int32_t attribute) {
  ActionLayer* layer = ActionLayerGetFromIndex(i);
  // The 0 given for an absent layer is also a valid value, so it does not tell the two cases
  // apart.
  return layer ? ChGetCurrentValue(AttributeLeaf(layer, attribute)) : 0.0f;
}

void ActionLayerScaleAnimation(const float scale[2]) {
  if (!ActionLayers || !scale) return;
  // The keys are scaled by the channel library; a margin that is not animated keeps its size
  // in its current value alone, which is scaled here so that it fits the new frame too.
  auto apply = [](ChannelStruct* leaf, float factor) {
    ChScaleValues(leaf, 0.0f, factor);
    ChSetValue(leaf, ChGetCurrentValue(leaf) * factor);
  };
  // Horizontal margins and the softness take the first factor, bottom and top the second. With
  // factors 0.5 and 1, an unanimated left margin of 72 becomes 36 and a bottom margin of 72 stays.
  for (ActionLayer& layer : ActionLayers->Layers) {
    apply(layer.cropLeaf[0], scale[0]);
    apply(layer.cropLeaf[1], scale[0]);
    apply(layer.cropLeaf[4], scale[0]);
    apply(layer.cropLeaf[2], scale[1]);
    apply(layer.cropLeaf[3], scale[1]);
  }
}

// ---- resets ----

void ActionLayerResetCrop(int16_t i) { ForSlots(i, ResetCrop); }

void ActionLayerResetBlur(int16_t i) { ForSlots(i, ResetBlur); }

// Also sets the front and matte modes back to 1 along with the locks.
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
  ForSlots(i, [](ActionLayer& layer) { ChReset(layer.shadowSoftness); });
}

void ActionLayerBackResetSlip() {
  if (ActionLayers) ActionLayers->Back.Slip = 0;
}

// Prepares all slots of the given list, which need not be the current one and must already have
// its channels. Back clip and current layer are left alone.
void ActionLayerResetForRead(ActionLayerList* list) {
  if (!list) return;
  for (ActionLayer& layer : list->Layers) {
    ActionLayerClipInit(&layer.Front, 1);
    ActionLayerClipInit(&layer.Matte, 1);
    layer.FrontMode = layer.MatteMode = 1;
    ResetCrop(layer);
    ResetBlur(layer);
    // Crop and blur have been reset above, where their dirty flags are set too; this also covers
    // the shadow softness.
    ChReset(layer.channel);
  }
}

// Stores the flag and updates nothing by itself, so whoever passes 0 must pass 1 again afterwards.
void ActionLayerUpdateLongEffects(int32_t on) { ActionLayerLongEffects = on; }
