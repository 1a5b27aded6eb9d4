// Animation channels: every animated parameter of every module is a named float that may
// carry keys, and channels are arranged in trees (a node with children is a group, a node
// without is a leaf; only leaves hold keys and values).
//
// Plain functions over plain records. Every function that takes a channel does nothing and
// returns 0, null or the stated neutral value for a null channel; an operation on a group acts
// on every leaf of its subtree in pre-order. Frames and values are 32-bit floats.
//
// Evaluation refreshes cached slopes and coefficients, so a channel is never evaluated or
// edited from two threads at once.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

struct ChannelStruct;

// The module that owns a parameter recomputes it for a frame.
using ChUpdateCallback = void (*)(ChannelStruct* channel, float frame);
// The owner of a channel learns of edits; the reasons are listed below.
using ChPrivateCallback = void (*)(ChannelStruct* channel, int32_t reason, int32_t keyIndex,
                                   float frame);

enum : int32_t {
  ChInterpConstant = 0,
  ChInterpLinear = 1,
  ChInterpHermite = 2,
};
enum : int32_t {
  ChExtrapConstant = 0,
  ChExtrapLinear = 1,
  ChExtrapCycle = 2,
};

// Reasons passed through ChCallPrivateCallback.
enum : int32_t {
  ChReasonKeysMoved = 1,      // key frames or values moved or rescaled
  ChReasonSlopes = 2,         // a key's slopes or slope flags changed
  ChReasonKeysAdded = 3,      // keys added or contents replaced
  ChReasonAboutToKey = 4,     // a key is about to be set at the frame (key index -1)
  ChReasonKeyRemoved = 5,     // the key with the index was removed
  ChReasonReset = 6,          // all keys removed
  ChReasonBackedUp = 7,       // backed up for the editor's undo
  ChReasonRestored = 8,       // restored by undo
};

constexpr int ChFullNameSize = 256;     // full names are at most 255 characters
constexpr int32_t ChMaxKeys = 1000000;  // most keys a file or table may give one leaf
constexpr float ChKeySpacing = 0.002f;  // least distance kept between neighbouring keys
// The frames the key spacing away from a key's frame. From 65536 up a float's step is larger
// than the spacing and frame + spacing rounds back to the frame itself, so the result is at
// least the next float.
inline float ChSpacedAfter(float frame) { return std::max(frame + ChKeySpacing, std::nextafter(frame, INFINITY)); }
inline float ChSpacedBefore(float frame) { return std::min(frame - ChKeySpacing, std::nextafter(frame, -INFINITY)); }
constexpr float ChKeyTolerance = 0.001f;

// One key; `a`..`d` are the cubic of the segment to the next key under hermite interpolation:
// value = d + c t + b t^2 + a t^3 with t in frames from `frame`.
struct ChKeyStruct {
  float frame = 0;
  float value = 0;
  float rightSlope = 0;
  float leftSlope = 0;
  int32_t rightAutomaticSlope = 1;
  int32_t leftAutomaticSlope = 1;
  int32_t breakSlope = 0;
  int32_t frameLock = 0;
  int32_t valueLock = 0;
  int32_t deleteLock = 0;
  float a = 0;
  float b = 0;
  float c = 0;
  float d = 0;
};

struct ChannelStruct {
  char* name = nullptr;          // owned
  int32_t selected = 0;
  int32_t collapsed = 0;
  int32_t hidden = 0;
  int32_t dirty = 0;             // slopes and coefficients need recomputing
  ChannelStruct* father = nullptr;
  ChannelStruct* child = nullptr;
  ChannelStruct* brother = nullptr;
  float value = 0;
  float defaultValue = 0;
  float min = 0;                 // cached frame range (ChFrameRange)
  float max = 0;
  int32_t size = 0;              // number of keys
  ChKeyStruct* keys = nullptr;   // owned, ascending by frame
  int32_t lastModifiedKey = -1;
  int32_t changed = 0;           // bits tested and cleared by ChCheckChanged
  int32_t flags = 0;             // the owning module's bits
  int16_t drawColour[3] = {50, 50, 50};
  int16_t selectedColour[3] = {255, 255, 255};
  int32_t interpType = ChInterpHermite;
  int32_t extrapType = ChExtrapConstant;
  int16_t pickId = 0;
  int32_t valueClipping = 0;
  float valueMin = -10000;
  float valueMax = 10000;
  int32_t frameClipping = 0;
  float frameMin = -10000;
  float frameMax = 10000;
  int32_t easeInOut = 1;
  ChUpdateCallback updateCallback = nullptr;
  void* clientData = nullptr;    // not owned
  ChPrivateCallback privateCallback = nullptr;
  void* privateData = nullptr;   // not owned
  uint64_t serial = 0;           // given by ChAllocate; no two nodes made get the same one
};

// Allocation and tree structure.
ChannelStruct* ChAllocate(const char* name);
void ChDispose(ChannelStruct** channel);
void ChSetFather(ChannelStruct* channel, ChannelStruct* father);
void ChCutChildFromParent(ChannelStruct* channel);
void ChCutLink(ChannelStruct* channel);
ChannelStruct* ChGetFather(ChannelStruct* channel);
ChannelStruct* ChGetBrother(ChannelStruct* channel);
ChannelStruct* ChGetChild(ChannelStruct* channel);
// Next node of the pre-order walk of root's subtree; depth rises by one per step down and
// falls by one per level climbed.
ChannelStruct* ChGetNext(ChannelStruct* root, ChannelStruct* current, int32_t* depth);
// Calls fn on every leaf of the subtree of channel (the channel itself when it is a leaf).
template <typename Fn>
void ChForEachLeaf(ChannelStruct* channel, Fn&& fn) {
  int32_t depth = 0;
  for (ChannelStruct* node = channel; node; node = ChGetNext(channel, node, &depth)) {
    if (!node->child) fn(node);
  }
}
int32_t ChIsGroup(const ChannelStruct* channel);
int32_t ChGetSize(ChannelStruct* channel);
int32_t ChGetLeafNumber(ChannelStruct* channel);

// Copying and clearing.
ChannelStruct* ChCopy(ChannelStruct* channel);
void ChCopyInnars(ChannelStruct* source, ChannelStruct* destination);
void ChCopyInnarsNoCB(ChannelStruct* source, ChannelStruct* destination);
// Exchanges the contents of two nodes, what ChCopyInnars copies of each node, without touching
// their children or callbacks.
void ChExchangeContents(ChannelStruct* first, ChannelStruct* second);
void ChClear(ChannelStruct* channel);
void ChReset(ChannelStruct* channel);

// Names.
void ChSetName(ChannelStruct* channel, const char* name);
char* ChGetName(ChannelStruct* channel);
ChannelStruct* ChGetByName(ChannelStruct* root, const char* name);
// Writes the names from just below root down to the channel, joined by "/", into a buffer of
// ChFullNameSize characters (cut at 255).
void ChGetFullName(ChannelStruct* channel, ChannelStruct* root, char* buffer);
ChannelStruct* ChGetFromFullName(ChannelStruct* root, const char* fullName);

// Display state.
void ChSetSelected(ChannelStruct* channel, int32_t on);
void ChToggleSelected(ChannelStruct* channel);
int32_t ChGetSelected(ChannelStruct* channel);
void ChSetCollapsed(ChannelStruct* channel, int32_t on);
void ChSetCollapsedRec(ChannelStruct* channel, int32_t on);
void ChToggleCollapsed(ChannelStruct* channel);
int32_t ChGetCollapsed(ChannelStruct* channel);
int32_t ChIsCollapsed(ChannelStruct* channel);
void ChSetHidden(ChannelStruct* channel, int32_t on);
void ChToggleHidden(ChannelStruct* channel);
int32_t ChGetHidden(ChannelStruct* channel);
int32_t ChIsHidden(ChannelStruct* channel);
void ChSetColour(ChannelStruct* channel, int red, int green, int blue);
void ChGetColour(ChannelStruct* channel, int16_t* red, int16_t* green, int16_t* blue);
void ChSetSelectedColour(ChannelStruct* channel, int red, int green, int blue);
void ChGetSelectedColour(ChannelStruct* channel, int16_t* red, int16_t* green, int16_t* blue);
void ChSetFlags(ChannelStruct* channel, int32_t setBits, int32_t clearBits);

// Callbacks.
void ChSetUpdateCallback(ChannelStruct* channel, ChUpdateCallback callback, void* data);
void ChSetUpdateCallbackRec(ChannelStruct* channel, ChUpdateCallback callback, void* data);
void ChSetClientData(ChannelStruct* channel, void* data);
void* ChGetClientData(ChannelStruct* channel);
void ChCallUpdateCallback(ChannelStruct* channel, float frame);
void ChSetPrivateCallback(ChannelStruct* channel, ChPrivateCallback callback, void* data);
void ChSetPrivateData(ChannelStruct* channel, void* data);
void* ChGetPrivateData(ChannelStruct* channel);
void ChCallPrivateCallback(ChannelStruct* channel, int32_t reason, int32_t keyIndex, float frame);

void ChDump(ChannelStruct* channel);

// Keys of a leaf.
int32_t ChFindKey(ChannelStruct* channel, float frame, float tolerance);
ChKeyStruct* ChGetKeyFromIndex(ChannelStruct* channel, int32_t index);
ChKeyStruct* ChGetKeyFromFrame(ChannelStruct* channel, float frame);
int32_t ChGetKeyIndexFromFrame(ChannelStruct* channel, float frame);
int32_t ChKeyAllocate(ChannelStruct* channel, int32_t count);
void ChCopyKeys(ChannelStruct* source, ChannelStruct* destination, int32_t reverse);

// Key record accessors; they store their argument unchanged (no clipping, no lock check).
float ChKeyGetFrame(const ChKeyStruct* key);
float ChKeyGetValue(const ChKeyStruct* key);
float ChKeyGetRightVel(const ChKeyStruct* key);
float ChKeyGetLeftVel(const ChKeyStruct* key);
int32_t ChKeyGetAutoRightVel(const ChKeyStruct* key);
int32_t ChKeyGetAutoLeftVel(const ChKeyStruct* key);
int32_t ChKeyGetBreakVel(const ChKeyStruct* key);
int32_t ChKeyGetFrameLock(const ChKeyStruct* key);
int32_t ChKeyGetValueLock(const ChKeyStruct* key);
int32_t ChKeyGetDeleteLock(const ChKeyStruct* key);
void ChKeySetFrame(ChKeyStruct* key, float frame);
void ChKeySetValue(ChKeyStruct* key, float value);
void ChKeySetRightVel(ChKeyStruct* key, float slope);
void ChKeySetLeftVel(ChKeyStruct* key, float slope);
void ChKeySetAutoRightVel(ChKeyStruct* key, int32_t on);
void ChKeySetAutoLeftVel(ChKeyStruct* key, int32_t on);
void ChKeySetBreakVel(ChKeyStruct* key, int32_t on);
void ChKeySetFrameLock(ChKeyStruct* key, int32_t on);
void ChKeySetValueLock(ChKeyStruct* key, int32_t on);
void ChKeySetDeleteLock(ChKeyStruct* key, int32_t on);
void ChKeySetRightVelFromPoint(ChKeyStruct* key, float frame, float value);
void ChKeySetLeftVelFromPoint(ChKeyStruct* key, float frame, float value);

// Value of a leaf.
float ChGetCurrentValue(ChannelStruct* channel);
void ChSetValue(ChannelStruct* channel, float value);
void ChSetDefaultValue(ChannelStruct* channel, float value);
float ChGetDefaultValue(ChannelStruct* channel);
void ChResetToDefault(ChannelStruct* channel);
int32_t ChCheckChanged(ChannelStruct* channel, int32_t mask);
void ChUpdateMotion(ChannelStruct* channel, float frame);
void ChSetLastModifiedKey(ChannelStruct* channel, int32_t index);
int32_t ChGetLastModifiedKey(ChannelStruct* channel);

// Types, ease and clipping.
void ChSetInterpType(ChannelStruct* channel, int32_t type);
void ChSetInterpTypeSelected(ChannelStruct* channel, int32_t type);
void ChSetExtrapType(ChannelStruct* channel, int32_t type);
void ChSetExtrapTypeSelected(ChannelStruct* channel, int32_t type);
int32_t ChGetInterpType(ChannelStruct* channel);
int32_t ChGetExtrapType(ChannelStruct* channel);
int32_t ChGetInterpTypeLabel(ChannelStruct* channel);
int32_t ChGetExtrapTypeLabel(ChannelStruct* channel);
void ChSetEaseInOut(ChannelStruct* channel, int32_t on);
int32_t ChGetEaseInOut(ChannelStruct* channel);
void ChSetValueClipping(ChannelStruct* channel, int32_t on, float minimum, float maximum);
void ChSetFrameClipping(ChannelStruct* channel, int32_t on, float minimum, float maximum);
int32_t ChGetValueClipping(ChannelStruct* channel, float* minimum, float* maximum);
int32_t ChGetFrameClipping(ChannelStruct* channel, float* minimum, float* maximum);

// Evaluation: the value at the frame, with extrapolation outside the keys, interpolation
// between them and value clipping. Does not change `value`.
float ChGetInterpolatedValue(ChannelStruct* channel, float frame);

// Adding and removing keys.
int32_t ChKey(ChannelStruct* channel, float frame, int32_t replace);
int32_t ChRemoveKey(ChannelStruct* channel, float frame);
int32_t ChRemoveKeys(ChannelStruct* channel, float frameMin, float valueMin, float frameMax,
                     float valueMax, float frame);

// Moving keys.
void ChMoveKey(ChannelStruct* channel, int32_t index, float frame, float value);
void ChPropMoveKey(ChannelStruct* channel, int32_t index, float value, float radius,
                   int32_t begin, int32_t end);
void ChOffset(ChannelStruct* channel, float frameOffset, float valueOffset);
void ChScaleFrames(ChannelStruct* channel, float pivot, float scale);
void ChScaleValues(ChannelStruct* channel, float pivot, float scale);
void ChInverse(ChannelStruct* channel);

// Finding keys.
int32_t ChNextKey(ChannelStruct* channel, float frame, float* next);
int32_t ChPreviousKey(ChannelStruct* channel, float frame, float* previous);
// The frame a transport's Previous Key (next 0) or Next Key (next 1) goes to from `frame`: the
// nearest key before or after it, rounded down to a whole frame but at least one frame on for
// Next Key (a key between two frames is passed, not stopped before), and held within
// first..last (keys far past the int range too). 1 with it in *target when there is such a key
// and it moves the frame; 0 (target untouched) otherwise, and when last < first.
int32_t ChStepToKey(ChannelStruct* channel, int32_t frame, int32_t next, int32_t first, int32_t last,
                    int32_t* target);
// The frame such a step lands on for a key found at `key`: `frame` itself for a key that is no
// number or when last < first.
int32_t ChKeyStepFrame(float key, int32_t frame, int32_t next, int32_t first, int32_t last);

// Ranges.
int32_t ChFrameRange(ChannelStruct* channel, float* minimum, float* maximum, int32_t selectedOnly,
                     int32_t visibleOnly);
int32_t ChValueRange(ChannelStruct* channel, float* minimum, float* maximum, int32_t selectedOnly,
                     int32_t visibleOnly);
void ChUpdateMinMax(ChannelStruct* channel);

// Comparing and copying values of trees of the same shape.
int32_t ChCompareCurrentValues(ChannelStruct* first, ChannelStruct* second);
void ChCopyCurrentValues(ChannelStruct* source, ChannelStruct* destination);
int32_t ChCompareChannels(ChannelStruct* first, ChannelStruct* second);
