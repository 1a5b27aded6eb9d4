// Action's layers: the layer list of one Action state, each layer a front and a matte clip
// combined into one 32-bit picture with alpha, over one back clip shared by all layers; the
// animated crop, blur and shadow-softness channels of every layer; binding the slots to
// desktop clips and finding them again by identity or name; and the layer block of the
// setup files (with the old ".layers" files that older setups kept beside them).
//
// Every operation that takes no list works on the list ActionLayers points at. Layer indices
// are signed 16-bit; a present layer has both its front and its matte bound. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "channels/channel.h"
#include "model/po_base.h"

struct ClipRecord;
struct Correction;
struct KeyStruct;

constexpr int16_t ActionLayerSlots = 100;   // slots of every list, used or not
constexpr int32_t ActionLayerClipNameSize = 64;
constexpr int32_t ActionLayerAttributes = 10;  // attribute codes 0..9
constexpr int32_t ActionLayerPathSize = 1024;

// Attribute codes of ActionLayerSetAttribute and ActionLayerGetAttribute.
enum : int32_t {
  ActionLayerCropLeft = 0,
  ActionLayerCropRight = 1,
  ActionLayerCropBottom = 2,
  ActionLayerCropTop = 3,
  ActionLayerCropSoftness = 4,
  ActionLayerBlurX = 5,
  ActionLayerBlurY = 6,
  ActionLayerBlurMatteX = 7,
  ActionLayerBlurMatteY = 8,
  ActionLayerShadowSoftness = 9,
};

// One clip of a layer (front or matte) or the back clip.
struct ActionLayerClip {
  ClipRecord* ClipPtr;        // null when unbound
  c_PbUId ClipID;             // host 0: no identity recorded
  char ClipName[ActionLayerClipNameSize];
  int32_t CurrentFrame;       // frame-store frame in Buffer; -1 forces the next load to read
  int32_t CachedFrame;        // frame held in Cache, -1 when empty
  uint8_t* Buffer;            // a pool buffer, not owned
  uint8_t* Cache;             // lent by the layer editors, not owned; null when off
  int32_t Dirty;              // Buffer changed since the picture was built
  int32_t External;           // frames come from the module's external source
  int32_t Lock;               // 1-based clip frame shown at every frame, -1 unlocked
  int32_t Slip;
};

struct ActionLayer {
  ActionLayerClip Front;
  ActionLayerClip Matte;
  uint8_t* FrontBuffer32;     // the layer picture: A, B, G, R bytes, rows bottom to top
  int32_t FrontMode;          // 0 off, 1 on, 2 locked
  int32_t MatteMode;          // 0 off, 1 on, 2 inverted
  int32_t Loaded;
  int32_t AlphaChanged;
  ChannelStruct* shadowSoftness;
  int32_t ShadowSoftnessUsed;
  int32_t ImageTaken;
  int32_t ShadowTaken;
  ChannelStruct* channel;     // "layer%d", owned
  int32_t BlurDirty;
  ChannelStruct* blur;        // "blur" and its leaves x, y, mx, my
  ChannelStruct* blurLeaf[4];
  int32_t BlurUsed[4];
  int32_t CropMode;
  int32_t CropDirty;
  int32_t CropUsed[4];        // left, right, bottom, top
  ChannelStruct* crop;        // "crop" and its leaves left, right, bottom, top, softness
  ChannelStruct* cropLeaf[5];
  int32_t CropSoftnessUsed;
  KeyStruct* Keyer;           // owned
  Correction* FrontCorrection;  // owned, "ActionFront"
  Correction* MatteCorrection;  // owned, "ActionMatte"
  int32_t FrontCorrectionFrame;
  int32_t MatteCorrectionFrame;
  int32_t KeyerCorrectionFrame;
};

struct ActionLayerList {
  int16_t MaxLayers;
  int16_t CurrentLayer;       // -1 when none
  ActionLayer Layers[ActionLayerSlots];
  ActionLayerClip Back;
  int32_t BackMode;           // 0 off, 1 on, 2 locked
  int32_t BackIs32Bit;
  Correction* BackCorrection;  // owned, "ActionBack"
  int32_t BackCorrectionFrame;
  ChannelStruct* channel;     // "layers", owned
};

// The list of the Action state being worked on.
extern ActionLayerList* ActionLayers;
// Crop and blur are applied only while this is on (set by ActionLayerUpdateLongEffects).
extern int32_t ActionLayerLongEffects;

// ---- the list ----
ActionLayerList* ActionLayersAllocate();
void ActionLayersInit(ActionLayerList* list, int32_t full);
ChannelStruct* ActionLayerChannelsInit(ActionLayerList* list);
void ActionLayersDispose(ActionLayerList** list);
void ActionLayersUnInit(ActionLayerList** list);
void ActionLayersInvalidate(ActionLayerList* list);
// The number of usable slots a pool of that many frame buffers gives: 2 to 100.
int16_t ActionLayersMaxFor(int32_t totalBuffers);

// ---- looking layers up ----
ActionLayer* ActionLayerGetFromIndex(int16_t i);
// Any slot in range, present or not (the setup loaders fill slots before their clips exist).
ActionLayer* ActionLayerGetSlot(int16_t i);
int32_t ActionLayerIsPresent(const ActionLayer* layer);
void ActionLayerSetCurrent(int16_t i, int32_t* frontMode, int32_t* matteMode, int32_t* cropMode);
int16_t ActionLayerGetCurrent();
ActionLayer* ActionLayerGetCurrentPointer();
uint8_t* ActionLayerGetCurrentFront();
uint8_t* ActionLayerGetCurrentMatte();
uint8_t* ActionLayerGetImage(int16_t i);
uint8_t* ActionLayerGetCurrentImage();
int32_t ActionLayerGetMatteOn(int16_t i);
int32_t ActionLayerGetCurrentMatteOn();
int32_t ActionLayerGetLoaded(int16_t i);
void ActionLayerResetLoaded(int16_t i);
void ActionLayerSetLoaded(int16_t i, int32_t shadow);

// ---- binding clips ----
void ActionLayerClipInit(ActionLayerClip* clip, int32_t full);
void ActionLayerRecord(int16_t i, ClipRecord* front, ClipRecord* matte);
void ActionLayerRecordBack(ClipRecord* back);
void ActionLayerClipFindAll();
void ActionLayerValidate();
int32_t ActionLayerRemoveCurrent();
void ActionLayerClipSetCache(ActionLayerClip* clip, uint8_t* cache, int32_t keep);
// A desktop record about to be freed: every front, matte and back of every list bound to it
// is unbound. The identity and name stay, so that the layer shows as missing and a later
// search finds the clip again.
void ActionLayerClipGoing(const ClipRecord* record);

// ---- channels ----
void ActionLayerSetAttribute(int16_t i, int32_t attribute, float value, int32_t key, float frame);
float ActionLayerGetAttribute(int16_t i, int32_t attribute);
void ActionLayerScaleAnimation(const float scale[2]);

// ---- resets: a negative index resets all 100 slots ----
void ActionLayerResetCrop(int16_t i);
void ActionLayerResetBlur(int16_t i);
void ActionLayerResetLock(int16_t i);
void ActionLayerResetSlip(int16_t i);
void ActionLayerResetShadowSoftness(int16_t i);
void ActionLayerBackResetSlip();
// Every slot as before a layer file is read: bindings, locks and slips cleared, modes on,
// crop, blur and all channels back at their defaults.
void ActionLayerResetForRead(ActionLayerList* list);
void ActionLayerUpdateLongEffects(int32_t on);

// ---- the layer block of the setup files ----
// 0 when a layer channel could not be written (its block is left empty).
int32_t ActionLayerSave(FILE* file);
int32_t ActionLayerRead(FILE* file);
int32_t ActionLayerSkipRead(FILE* file);
int32_t ActionLayerReadOld(const char* setupName);
void ActionLayerRemoveFileOld(const char* setupName);
