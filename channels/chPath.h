// Motion paths: 2D or 3D piecewise cubic Bezier curves through keys with two handles each.
// Shape and timing are kept apart: a leaf timing channel gives, for every frame, the
// percentage of the path's arc length reached, and path keys are locked to keys of that
// channel. The path follows edits of the channel through the channel's private callback.
//
// Shape edits only mark the path dirty; the next length, evaluation or drawing recomputes
// tangents, coefficients and 100 samples a segment with their cumulative arc lengths in one
// pass, so evaluation is a binary search plus one linear interpolation. Every function does
// nothing, or returns 0 or null, for a null path or key.
#pragma once

#include <cstdint>

#include "channels/channel.h"
#include "channels/math.h"

constexpr int32_t ChPathSamplesPerSegment = 100;

struct ChPathKeyStruct {
  float frame = 0;             // frame of the timing key this key is locked to
  float pos[3] = {0, 0, 0};
  float leftTangent[3] = {0, 0, 0};   // absolute position of the incoming handle
  float rightTangent[3] = {0, 0, 0};  // absolute position of the outgoing handle
  // The segment to the next key in power form: ((a t + b) t + c) t + d, t in 0..1.
  float a[3] = {0, 0, 0};
  float b[3] = {0, 0, 0};
  float c[3] = {0, 0, 0};
  float d[3] = {0, 0, 0};
  int32_t selected = 0;
  int32_t automatic = 1;       // tangents computed from the neighbours
  int32_t continuity = 1;      // 0 broken, 1 aligned, 2 mirrored
  ChPathKeyStruct* next = nullptr;
  ChPathKeyStruct* previous = nullptr;
  float distance = 0;          // arc length from the start of the path
  int32_t locked = 0;
  int32_t lockIndex = -1;      // index of the timing key, -1 when none
};

struct ChPathBackupStruct {
  int32_t size = 0;
  ChPathKeyStruct* first = nullptr;
  ChPathKeyStruct* last = nullptr;
  int32_t closed = 0;
};

struct ChPathStruct {
  char* name = nullptr;        // owned
  int32_t size = 0;
  int32_t dimension = 3;
  ChPathKeyStruct* first = nullptr;
  ChPathKeyStruct* last = nullptr;
  float length = 0;
  int32_t sampleCount = 0;
  float (*samples)[3] = nullptr;    // owned
  float* sampleLengths = nullptr;   // owned, arc length from the start to each sample
  int32_t dirty = 0;
  int32_t selected = 0;
  int32_t closed = 0;
  ChannelStruct* timing = nullptr;  // not owned
  ChannelStruct* xChannel = nullptr;
  ChannelStruct* yChannel = nullptr;
  ChannelStruct* zChannel = nullptr;
  ChPathBackupStruct backup;        // the one-level undo
  MathMatrix transform;             // path to world coordinates
  MathMatrix inverse;
  int32_t identity = 1;
  int32_t* autoKey = nullptr;       // owned by the caller
  float currentValue[3] = {0, 0, 0};
  float savedLastPos[3] = {0, 0, 0};  // where the last key stood before closing
};

// Which point of a key ChPathKeyGetPosByIndex and ChPathMoveByIndex address.
enum : int32_t {
  ChPathWhatKey = 1,
  ChPathWhatLeftTangent = 2,
  ChPathWhatRightTangent = 3,
};

// Creation and set-up.
ChPathStruct* ChPathAllocate(const char* name, int32_t dimension, ChannelStruct* timing,
                             int32_t* autoKey);
void ChPathDispose(ChPathStruct** path);
void ChPathSetTimingChannel(ChPathStruct* path, ChannelStruct* channel);
ChannelStruct* ChPathGetTimingChannel(ChPathStruct* path);
void ChPathSetPositionChannels(ChPathStruct* path, ChannelStruct* x, ChannelStruct* y,
                               ChannelStruct* z);
void ChPathClear(ChPathStruct* path);
void ChPathCopyInnards(ChPathStruct* source, ChPathStruct* destination);
ChPathKeyStruct* ChPathKeyAllocate();
void ChPathKeyInsertAfter(ChPathStruct* path, ChPathKeyStruct* after, ChPathKeyStruct* key);

// Queries.
int32_t ChPathGetSize(ChPathStruct* path);
ChPathKeyStruct* ChPathGetFirstKey(ChPathStruct* path);
ChPathKeyStruct* ChPathGetLastKey(ChPathStruct* path);
ChPathKeyStruct* ChPathGetNextKey(ChPathKeyStruct* key);
ChPathKeyStruct* ChPathGetPreviousKey(ChPathKeyStruct* key);
ChPathKeyStruct* ChPathGetKeyByIndex(ChPathStruct* path, int32_t index);
int32_t ChPathGetKeyIndex(ChPathStruct* path, ChPathKeyStruct* key);
ChPathKeyStruct* ChPathGetKeyByFrame(ChPathStruct* path, float frame);
void ChPathKeyGetPos(ChPathStruct* path, ChPathKeyStruct* key, float* out);
void ChPathKeyGetLeftTangent(ChPathStruct* path, ChPathKeyStruct* key, float* out);
void ChPathKeyGetRightTangent(ChPathStruct* path, ChPathKeyStruct* key, float* out);
void ChPathKeyGetPosByIndex(ChPathStruct* path, int32_t what, int32_t index, float* out);
float ChPathLength(ChPathStruct* path);
void ChPathUpdateCurve(ChPathStruct* path);
int32_t ChPathGetBoundingBox(ChPathStruct* path, float* min, float* max);
int32_t ChPathGetClosed(ChPathStruct* path);
void ChPathGetCurrentValue(ChPathStruct* path, float* out);
int32_t ChPathGetSelected(ChPathStruct* path);
int32_t ChPathKeyGetSelected(ChPathKeyStruct* key);
int32_t ChPathNextKeyframe(ChPathStruct* path, float frame, float* next);
int32_t ChPathPreviousKeyframe(ChPathStruct* path, float frame, float* previous);
void ChPathEvaluate(ChPathStruct* path, float frame, float* out);

// Edits; each marks the path dirty, and those that change the shape keep the timing channel
// in step.
ChPathKeyStruct* ChPathAddKey(ChPathStruct* path, float frame, const float* position);
void ChPathRemoveKey(ChPathStruct* path, ChPathKeyStruct** key);
void ChPathMoveKey(ChPathStruct* path, ChPathKeyStruct* key, const float* position);
void ChPathMoveTangent(ChPathStruct* path, ChPathKeyStruct* key, int32_t right,
                       const float* point);
void ChPathMoveByIndex(ChPathStruct* path, int32_t what, int32_t index, const float* point);
void ChPathSetContinuity(ChPathStruct* path, ChPathKeyStruct* key, int32_t continuity);
void ChPathSetClosed(ChPathStruct* path, int32_t closed);
void ChPathSetCurrentValue(ChPathStruct* path, const float* value);
void ChPathSetTransform(ChPathStruct* path, const MathMatrix matrix);
void ChPathLocalToWorld(ChPathStruct* path, float* point);
void ChPathWorldToLocal(ChPathStruct* path, float* point);
void ChPathTranslate(ChPathStruct* path, const float* offset);
void ChPathScale(ChPathStruct* path, const float* factors);
void ChPathSetSelected(ChPathStruct* path, int32_t selected);
void ChPathKeySetSelected(ChPathStruct* path, ChPathKeyStruct* key, int32_t selected);
void ChPathBackup(ChPathStruct* path);
void ChPathUndo(ChPathStruct* path);
void ChPathDump(ChPathStruct* path);
