#include "effects/spline_keys.h"

#include <algorithm>
#include <cmath>

#include "channels/channel.h"

namespace {

// The frame as keying clips it to the channel's frame clipping.
float clippedFrame(ChannelStruct* channel, float frame) {
  float lo, hi;
  if (!ChGetFrameClipping(channel, &lo, &hi)) return frame;
  return frame < lo ? lo : frame > hi ? hi : frame;
}

}  // namespace

void ChKeyMove(ChannelStruct* channel, int32_t key, float frame) {
  ChKeyStruct* k = ChGetKeyFromIndex(channel, key);
  if (!k) return;
  const float from = ChKeyGetFrame(k);
  if (from == frame) return;
  frame = clippedFrame(channel, frame);
  if (!std::isfinite(frame)) return;
  // A frame within the key spacing of another key stops that far short of it, on the side
  // the key comes from (keying there would take that key's place); the steps back end at the
  // key's own frame at the latest.
  ChKeyStruct* keys = channel->keys;
  const int32_t n = channel->size;
  const bool forward = from < frame;
  for (int32_t step = 0; step < n; ++step) {
    int32_t near = -1;
    for (int32_t i = 0; i < n; ++i) {
      const float f = keys[i].frame;
      if (i == key || !(frame > ChSpacedBefore(f) && frame < ChSpacedAfter(f))) continue;
      if (near < 0 || (forward ? f < keys[near].frame : f > keys[near].frame)) near = i;
    }
    if (near < 0) break;
    frame = forward ? ChSpacedBefore(keys[near].frame) : ChSpacedAfter(keys[near].frame);
    if (forward ? !(frame > from) : !(frame < from)) {
      frame = from;
      break;
    }
  }
  // The key keeps its record (locks, break, slopes, made manual) and takes the value as
  // keying clips it; it goes to its place in frame order, so no other key is touched.
  ChSetValue(channel, ChKeyGetValue(k));
  ChKeyStruct moved = *k;
  moved.frame = frame;
  moved.value = ChGetCurrentValue(channel);
  ChKeySetAutoLeftVel(&moved, 0);
  ChKeySetAutoRightVel(&moved, 0);
  int32_t to = 0;
  for (int32_t i = 0; i < n; ++i)
    if (i != key && (keys[i].frame < frame || (keys[i].frame == frame && i < key))) ++to;
  if (to < key) std::copy_backward(keys + to, keys + key, keys + key + 1);
  if (to > key) std::copy(keys + key + 1, keys + to + 1, keys + key);
  keys[to] = moved;
  channel->dirty = 1;
  ChSetLastModifiedKey(channel, -1);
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
