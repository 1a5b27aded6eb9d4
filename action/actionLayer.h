// The layer list of one Action state: up to 100 layers, each a front clip and a matte clip
// combined into one image that surfaces of the scene map onto, and the back clip they all
// share. This unit holds the records, their channel trees, the limits, the current layer and
// the binding of layers to desktop clips; the operations that take no list work on the list
// `ActionLayers` points at.
#pragma once

#include <cstdint>

#include "channels/channel.h"
#include "model/clip_desktop.h"
#include "model/po_base.h"

struct KeyStruct;
struct Correction;

constexpr int ActionLayerSlots = 100;
constexpr int ActionLayerClipNameSize = 64;

// One clip a layer or the back is bound to, and the frame buffer its pictures go into.
struct ActionLayerClip {
  ClipRecord* ClipPtr;
  c_PbUId ClipID;  // host 0: no identity recorded
  char ClipName[ActionLayerClipNameSize];
  int32_t CurrentFrame;  // frame-store frame in Buffer; -1 reads again
  int32_t CachedFrame;   // frame in Cache; -1 when empty
  uint8_t* Buffer;
  uint8_t* Cache;        // not owned; null when caching is off
  int32_t Dirty;
  int32_t External;      // frames come from the module's external source
  int32_t Lock;          // clip frame (from 1) shown at every frame; -1 unlocked
  int32_t Slip;
};

struct ActionLayer {
  ActionLayerClip Front;
  ActionLayerClip Matte;
  uint8_t* FrontBuffer32;  // the layer image, A, B, G, R bytes
  int32_t FrontMode;       // 0 off, 1 on, 2 frame locked
  int32_t MatteMode;       // 0 off, 1 on, 2 inverted
  int32_t Loaded;
  int32_t AlphaChanged;
  ChannelStruct* shadowSoftness;
  int32_t ShadowSoftnessUsed;
  int32_t ImageTaken;
  int32_t ShadowTaken;
  ChannelStruct* channel;  // "layer%d", numbered from 1
  int32_t BlurDirty;
  ChannelStruct* blur;     // "x", "y", "mx", "my"
  int32_t BlurUsed[4];
  int32_t CropMode;
  int32_t CropDirty;
  int32_t CropUsed[4];
  ChannelStruct* crop;     // "left", "right", "bottom", "top", "softness"
  int32_t CropSoftnessUsed;
  KeyStruct* Keyer;
  Correction* FrontCorrection;
  Correction* MatteCorrection;
  int32_t FrontCorrectionFrame;
  int32_t MatteCorrectionFrame;
  int32_t KeyerCorrectionFrame;
};

struct ActionLayerList {
  int16_t MaxLayers;
  int16_t CurrentLayer;  // -1: none
  ActionLayer Layers[ActionLayerSlots];
  ActionLayerClip Back;
  int32_t BackMode;      // 0 off, 1 on, 2 frame locked
  int32_t BackIs32;
  Correction* BackCorrection;
  int32_t BackCorrectionFrame;
  ChannelStruct* LayersChannel;  // "layers": the trees of the used slots
};

// The layer list of the state Action works on.
extern ActionLayerList* ActionLayers;

// Life of a list. A new list is zero-filled and usable once Init and ChannelsInit have run.
ActionLayerList* ActionLayersAllocate();
// Limits, current layer, clip references and buffers; `full` also resets locks, slips and
// the front and matte modes.
void ActionLayersInit(ActionLayerList* list, int32_t full);
// The "layers" group and the 100 layer trees; the first max-layers trees hang under it.
ChannelStruct* ActionLayerChannelsInit(ActionLayerList* list);
void ActionLayersDispose(ActionLayerList** list);
void ActionLayersUnInit(ActionLayerList** list);
// The number of usable slots for a pool of that many frame buffers.
int16_t ActionLayersMaxFor(int32_t poolBuffers);

// Lookups on `ActionLayers`. A layer is present when both its front and its matte are bound.
ActionLayer* ActionLayerGetFromIndex(int16_t i);
void ActionLayerSetCurrent(int16_t i, int32_t* frontMode, int32_t* matteMode, int32_t* cropMode);
int16_t ActionLayerGetCurrent();
ActionLayer* ActionLayerGetCurrentPointer();

// Binding to desktop clips.
void ActionLayerRecord(int16_t i, ClipRecord* front, ClipRecord* matte);
void ActionLayerRecordBack(ClipRecord* back);
void ActionLayerClipFindAll();
void ActionLayerValidate();
int32_t ActionLayerRemoveCurrent();

// Resets; a negative index takes all 100 slots, present or not.
void ActionLayerResetCrop(int16_t i);
void ActionLayerResetBlur(int16_t i);
void ActionLayerResetLock(int16_t i);
void ActionLayerResetSlip(int16_t i);
void ActionLayerResetShadowSoftness(int16_t i);
void ActionLayerBackResetSlip();
