#include "effects/spline_keys.h"

#include "channels/channel.h"

void ChKeyMove(ChannelStruct* channel, int32_t key, float frame) {
  ChKeyStruct* k = ChGetKeyFromIndex(channel, key);
  if (!k) return;
  const float from = ChKeyGetFrame(k);
  if (from == frame) return;
  const float value = ChKeyGetValue(k);
  const int32_t frameLock = ChKeyGetFrameLock(k), valueLock = ChKeyGetValueLock(k),
                deleteLock = ChKeyGetDeleteLock(k), breakVel = ChKeyGetBreakVel(k);
  const float left = ChKeyGetLeftVel(k), right = ChKeyGetRightVel(k);
  ChSetValue(channel, value);
  ChKey(channel, frame, 1);
  ChKeyStruct* moved = ChGetKeyFromFrame(channel, frame);
  if (moved) {
    ChKeySetFrameLock(moved, frameLock);
    ChKeySetValueLock(moved, valueLock);
    ChKeySetDeleteLock(moved, deleteLock);
    ChKeySetBreakVel(moved, breakVel);
    ChKeySetLeftVel(moved, left);
    ChKeySetRightVel(moved, right);
    ChKeySetAutoLeftVel(moved, 0);
    ChKeySetAutoRightVel(moved, 0);
  }
  ChRemoveKey(channel, from);
}

namespace {

void moveScaled(ChannelStruct* channel, int32_t i, float pivot, float factor) {
  ChKeyStruct* k = ChGetKeyFromIndex(channel, i);
  if (k) ChKeyMove(channel, i, pivot + (ChKeyGetFrame(k) - pivot) * factor);
}

}  // namespace

void ChScaleSpline(ChannelStruct* channel, float pivot, float left, float right) {
  if (left < 0.0f || right < 0.0f) return;
  const int32_t n = ChGetSize(channel);
  if (n <= 0) return;
  // The pivot's place among the keys: a key's index, or half-way between two.
  double p = -0.5;
  const int32_t at = ChGetKeyIndexFromFrame(channel, pivot);
  if (at >= 0) {
    p = at;
  } else {
    for (int32_t i = 0; i < n; ++i)
      if (ChKeyGetFrame(ChGetKeyFromIndex(channel, i)) < pivot) p = i + 0.5;
  }
  // Moves keep the frame order, so the indices stay put: each side is walked so that no
  // moved key passes one not yet moved.
  if (right != 1.0f) {
    if (right < 1.0f) {
      for (int32_t i = 0; i < n; ++i)
        if (i > p) moveScaled(channel, i, pivot, right);
    } else {
      for (int32_t i = n - 1; i >= 0; --i)
        if (i > p) moveScaled(channel, i, pivot, right);
    }
  }
  if (left != 1.0f) {
    if (left < 1.0f) {
      for (int32_t i = n - 1; i >= 0; --i)
        if (i < p) moveScaled(channel, i, pivot, left);
    } else {
      for (int32_t i = 0; i < n; ++i)
        if (i < p) moveScaled(channel, i, pivot, left);
    }
  }
}

void ChTranslateSpline(ChannelStruct* channel, float offset) {
  const int32_t n = ChGetSize(channel);
  if (offset == 0.0f || n <= 0) return;
  if (offset > 0.0f) {
    for (int32_t i = n - 1; i >= 0; --i) ChKeyMove(channel, i, ChKeyGetFrame(ChGetKeyFromIndex(channel, i)) + offset);
  } else {
    for (int32_t i = 0; i < n; ++i) ChKeyMove(channel, i, ChKeyGetFrame(ChGetKeyFromIndex(channel, i)) + offset);
  }
}
