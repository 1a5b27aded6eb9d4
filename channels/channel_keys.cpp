// Keys of a leaf, its value and default, clipping, and evaluation: constant, linear and cubic
// hermite interpolation with automatic slopes; constant, linear and cycle extrapolation.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "channels/channel.h"
#include "channels/channel_internal.h"

using chinternal::ForEachLeaf;

namespace chinternal {

ChKeyStruct* NewKeys(int32_t count) {
  if (count <= 0) return nullptr;
  void* block = std::calloc(static_cast<size_t>(count), sizeof(ChKeyStruct));
  if (!block) return nullptr;
  ChKeyStruct* keys = static_cast<ChKeyStruct*>(block);
  for (int32_t i = 0; i < count; ++i) new (&keys[i]) ChKeyStruct;
  return keys;
}

void FreeKeys(ChannelStruct* channel) {
  std::free(channel->keys);
  channel->keys = nullptr;
  channel->size = 0;
}

bool InsertKey(ChannelStruct* channel, int32_t index) {
  if (index < 0 || index > channel->size || channel->size >= INT32_MAX - 1) return false;
  size_t n = static_cast<size_t>(channel->size) + 1;
  void* block = std::realloc(channel->keys, n * sizeof(ChKeyStruct));
  if (!block) return false;
  ChKeyStruct* keys = static_cast<ChKeyStruct*>(block);
  std::memmove(&keys[index + 1], &keys[index],
               static_cast<size_t>(channel->size - index) * sizeof(ChKeyStruct));
  new (&keys[index]) ChKeyStruct;
  channel->keys = keys;
  channel->size = static_cast<int32_t>(n);
  return true;
}

void EraseKey(ChannelStruct* channel, int32_t index) {
  if (index < 0 || index >= channel->size) return;
  if (channel->size == 1) {
    FreeKeys(channel);
    return;
  }
  std::memmove(&channel->keys[index], &channel->keys[index + 1],
               static_cast<size_t>(channel->size - index - 1) * sizeof(ChKeyStruct));
  --channel->size;
  void* block = std::realloc(channel->keys, static_cast<size_t>(channel->size) * sizeof(ChKeyStruct));
  if (block) channel->keys = static_cast<ChKeyStruct*>(block);
}

void AdoptKeys(ChannelStruct* channel, ChKeyStruct* keys, int32_t count) {
  FreeKeys(channel);
  channel->keys = count > 0 ? keys : nullptr;
  channel->size = count > 0 ? count : 0;
  if (count <= 0) std::free(keys);
}

float ClipValue(ChannelStruct* channel, float value) {
  float lo, hi;
  if (!ChGetValueClipping(channel, &lo, &hi)) return value;
  if (value < lo) return lo;
  if (value > hi) return hi;
  return value;
}

float ClipFrame(ChannelStruct* channel, float frame) {
  float lo, hi;
  if (!ChGetFrameClipping(channel, &lo, &hi)) return frame;
  if (frame < lo) return lo;
  if (frame > hi) return hi;
  return frame;
}

// A result that float arithmetic took beyond the float range, computed again in double: held
// to the float range, so that finite keys never give an infinite value. A result that is
// infinite in double too (an infinite frame or key) is left as it is.
float HeldToFloatRange(double exact) {
  if (std::isfinite(exact) && exact > FLT_MAX) return FLT_MAX;
  if (std::isfinite(exact) && exact < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(exact);
}

HermiteCubic HermiteInDouble(const ChKeyStruct& k0, const ChKeyStruct& k1) {
  const double dx = static_cast<double>(k1.frame) - k0.frame;
  const double dv = static_cast<double>(k1.value) - k0.value;
  const double m0 = k0.rightSlope;
  const double m1 = k1.breakSlope ? k1.leftSlope : k1.rightSlope;
  const double b = 3.0 * dv / (dx * dx) - (2.0 * m0 + m1) / dx;
  const double a = (m0 + m1) / (dx * dx) - 2.0 * dv / (dx * dx * dx);
  return {a, b, m0, static_cast<double>(k0.value), dx};
}

namespace {

// A slope over a zero-width run of keys (equal frames from files or direct setting) is
// taken as flat instead of infinite.
float Chord(float v0, float v1, float f0, float f1) {
  float df = f1 - f0;
  if (!(df > 0)) return 0.0f;
  const float slope = (v1 - v0) / df;
  if (std::isfinite(slope)) return slope;
  return HeldToFloatRange((static_cast<double>(v1) - v0) / (static_cast<double>(f1) - f0));
}

void ComputeAutomaticSlopes(ChannelStruct* channel) {
  int32_t n = channel->size;
  if (n < 2) return;
  ChKeyStruct* k = channel->keys;
  for (int32_t i = 0; i < n; ++i) {
    if (!k[i].rightAutomaticSlope && !k[i].leftAutomaticSlope) continue;
    float s;
    if (i > 0 && i < n - 1) {
      s = Chord(k[i - 1].value, k[i + 1].value, k[i - 1].frame, k[i + 1].frame);
    } else if (channel->easeInOut) {
      s = 0;
    } else if (i == 0) {
      s = Chord(k[0].value, k[1].value, k[0].frame, k[1].frame);
    } else {
      s = Chord(k[n - 2].value, k[n - 1].value, k[n - 2].frame, k[n - 1].frame);
    }
    if (k[i].rightAutomaticSlope) k[i].rightSlope = s;
    if (k[i].leftAutomaticSlope) k[i].leftSlope = s;
  }
}

void ComputeCoefficients(ChannelStruct* channel) {
  ChKeyStruct* k = channel->keys;
  for (int32_t i = 0; i + 1 < channel->size; ++i) {
    ChKeyStruct& k0 = k[i];
    const ChKeyStruct& k1 = k[i + 1];
    double dx = static_cast<double>(k1.frame) - k0.frame;
    float m0 = k0.rightSlope;
    float m1 = k1.breakSlope ? k1.leftSlope : k1.rightSlope;
    k0.d = k0.value;
    if (!(dx > 0)) {
      // A zero-width segment is never interpolated inside; keep it flat.
      k0.c = 0;
      k0.b = 0;
      k0.a = 0;
      continue;
    }
    double dv = static_cast<double>(k1.value) - k0.value;
    float dx2 = static_cast<float>(dx * dx);
    k0.c = m0;
    k0.b = static_cast<float>(3.0 * dv / (dx * dx) - (2.0 * m0 + m1) / dx);
    // Slopes whose sum or quotient goes beyond the float range have the term formed in double.
    const float slopes = (m0 + m1) / dx2;
    const double slopeTerm = std::isfinite(slopes) ? slopes : (static_cast<double>(m0) + m1) / (dx * dx);
    k0.a = static_cast<float>(slopeTerm - 2.0 * dv / (dx * dx * dx));
  }
}

// The segment from k0 to k1 formed and evaluated in double, t frames after k0, for a value that
// the single-precision coefficients took beyond the float range: finite keys and slopes give a
// finite result here, held to the float range as a straight line's is.
float HermiteHeldToFloatRange(const ChKeyStruct& k0, const ChKeyStruct& k1, double t) {
  const HermiteCubic s = HermiteInDouble(k0, k1);
  return HeldToFloatRange(s.d + t * (s.c + t * (s.b + t * s.a)));
}

}  // namespace

void RefreshCoefficients(ChannelStruct* channel) {
  if (!channel->dirty) return;
  if (channel->interpType == ChInterpHermite) {
    ComputeAutomaticSlopes(channel);
    ComputeCoefficients(channel);
  }
  channel->dirty = 0;
}

}  // namespace chinternal

namespace {

bool IsLeafWithKeys(const ChannelStruct* channel) {
  return channel && !channel->child && channel->size > 0 && channel->keys;
}

// Index of the first key within the tolerance: the difference in single precision, compared
// in double precision.
int32_t FindKey(ChannelStruct* channel, float frame, double tolerance) {
  if (!IsLeafWithKeys(channel)) return -1;
  for (int32_t i = 0; i < channel->size; ++i) {
    float diff = std::fabs(channel->keys[i].frame - frame);
    if (static_cast<double>(diff) < tolerance) return i;
  }
  return -1;
}

float StartSlope(const ChannelStruct* channel) {
  const ChKeyStruct* k = channel->keys;
  switch (channel->interpType) {
    case ChInterpLinear:
      if (channel->size < 2) return 0;
      return chinternal::Chord(k[0].value, k[1].value, k[0].frame, k[1].frame);
    case ChInterpHermite:
      return k[0].breakSlope ? k[0].leftSlope : k[0].rightSlope;
    default:
      return 0;
  }
}

float EndSlope(const ChannelStruct* channel) {
  const ChKeyStruct* k = channel->keys;
  int32_t n = channel->size;
  switch (channel->interpType) {
    case ChInterpLinear:
      if (n < 2) return 0;
      return chinternal::Chord(k[n - 2].value, k[n - 1].value, k[n - 2].frame, k[n - 1].frame);
    case ChInterpHermite:
      return k[n - 1].rightSlope;
    default:
      return 0;
  }
}

float Interpolate(ChannelStruct* channel, float frame) {
  if (!IsLeafWithKeys(channel)) return channel->value;
  const int32_t n = channel->size;
  const ChKeyStruct* first = &channel->keys[0];
  const ChKeyStruct* last = &channel->keys[n - 1];
  if (static_cast<double>(frame) <= static_cast<double>(first->frame) + 0.001) {
    if (channel->extrapType != ChExtrapLinear) return first->value;
    float s = StartSlope(channel);
    if (s == 0) return first->value;
    const float v = first->value + s * (frame - first->frame);
    if (std::isfinite(v)) return v;
    return chinternal::HeldToFloatRange(first->value + s * (static_cast<double>(frame) - first->frame));
  }
  if (static_cast<double>(frame) >= static_cast<double>(last->frame) - 0.001) {
    if (channel->extrapType != ChExtrapLinear) return last->value;
    float s = EndSlope(channel);
    if (s == 0) return last->value;
    const float v = last->value + s * (frame - last->frame);
    if (std::isfinite(v)) return v;
    return chinternal::HeldToFloatRange(last->value + s * (static_cast<double>(frame) - last->frame));
  }
  // The first key after the first that the frame is on or before. Over keys in ascending
  // order "on (within 0.001) or before" holds from some key on, so it is found by halving.
  auto onOrBefore = [frame](const ChKeyStruct& k) {
    return static_cast<double>(std::fabs(frame - k.frame)) < 0.001 || frame < k.frame;
  };
  int32_t lo = 1, hi = n;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (onOrBefore(channel->keys[mid])) hi = mid;
    else lo = mid + 1;
  }
  // Only a frame that is not a number, or keys set out of order directly, find no segment.
  if (lo >= n || !onOrBefore(channel->keys[lo])) return last->value;
  if (static_cast<double>(std::fabs(frame - channel->keys[lo].frame)) < 0.001)
    return channel->keys[lo].value;
  int32_t segment = lo - 1;
  chinternal::RefreshCoefficients(channel);
  const ChKeyStruct& k0 = channel->keys[segment];
  const ChKeyStruct& k1 = channel->keys[segment + 1];
  switch (channel->interpType) {
    case ChInterpConstant:
      return k0.value;
    case ChInterpLinear: {
      float width = k1.frame - k0.frame;
      if (!(width > 0)) return k0.value;
      const float v = k0.value + (k1.value - k0.value) * (frame - k0.frame) / width;
      if (std::isfinite(v)) return v;
      return chinternal::HeldToFloatRange(
          k0.value + (static_cast<double>(k1.value) - k0.value) * (static_cast<double>(frame) - k0.frame) /
                         (static_cast<double>(k1.frame) - k0.frame));
    }
    default: {
      float t = frame - k0.frame;
      const float v = k0.d + t * (k0.c + t * (k0.b + t * k0.a));
      if (std::isfinite(v)) return v;
      return chinternal::HermiteHeldToFloatRange(k0, k1, static_cast<double>(frame) - k0.frame);
    }
  }
}

// Moves a frame outside the keys into [first, last] by whole periods. A period of zero or
// less (keys on one frame) cycles nothing: the frame is left for constant extrapolation.
float CycleFrame(const ChannelStruct* channel, float frame) {
  double first = channel->keys[0].frame;
  double last = channel->keys[channel->size - 1].frame;
  double period = last - first;
  if (!(period > 0) || !std::isfinite(period) || !std::isfinite(frame)) return frame;
  double f = frame;
  if (f < first) {
    double r = std::fmod(first - f, period);
    f = r == 0 ? first : last - r;
  } else if (f > last) {
    double r = std::fmod(f - first, period);
    f = r == 0 ? last : first + r;
  } else {
    return frame;
  }
  float moved = static_cast<float>(f);
  if (moved < channel->keys[0].frame) moved = channel->keys[0].frame;
  if (moved > channel->keys[channel->size - 1].frame) moved = channel->keys[channel->size - 1].frame;
  return moved;
}

// The label of a node for ChGetInterpTypeLabel: -1 none, -2 mixed, else the type.
constexpr int32_t LabelNone = -1;
constexpr int32_t LabelMixed = -2;

int32_t TypeLabel(ChannelStruct* node, bool interp) {
  if (!node) return LabelNone;
  if (!node->child) {
    if (!node->selected) return LabelNone;
    return interp ? node->interpType : node->extrapType;
  }
  int32_t result = LabelNone;
  bool firstChild = true;
  for (ChannelStruct* c = node->child; c; c = c->brother) {
    if (!firstChild && result == LabelMixed) break;
    int32_t label = TypeLabel(c, interp);
    if (firstChild) {
      result = label;
      firstChild = false;
    } else if (label == LabelNone || label == result) {
      continue;
    } else if (result == LabelNone) {
      result = label;
    } else {
      result = LabelMixed;
    }
  }
  return result;
}

int32_t NearestClipping(ChannelStruct* channel, bool values, float* minimum, float* maximum) {
  for (ChannelStruct* node = channel; node; node = node->father) {
    if (values ? node->valueClipping : node->frameClipping) {
      if (minimum) *minimum = values ? node->valueMin : node->frameMin;
      if (maximum) *maximum = values ? node->valueMax : node->frameMax;
      return 1;
    }
  }
  return 0;
}

}  // namespace

int32_t ChFindKey(ChannelStruct* channel, float frame, float tolerance) {
  return FindKey(channel, frame, static_cast<double>(tolerance));
}

ChKeyStruct* ChGetKeyFromIndex(ChannelStruct* channel, int32_t index) {
  if (!IsLeafWithKeys(channel) || index < 0 || index >= channel->size) return nullptr;
  return &channel->keys[index];
}

ChKeyStruct* ChGetKeyFromFrame(ChannelStruct* channel, float frame) {
  int32_t i = FindKey(channel, frame, 0.001);
  return i < 0 ? nullptr : &channel->keys[i];
}

int32_t ChGetKeyIndexFromFrame(ChannelStruct* channel, float frame) {
  return FindKey(channel, frame, 0.001);
}

int32_t ChKeyAllocate(ChannelStruct* channel, int32_t count) {
  if (!channel || channel->child || channel->size > 0 || count <= 0) return 0;
  ChKeyStruct* keys = chinternal::NewKeys(count);
  if (!keys) return 0;
  channel->keys = keys;
  channel->size = count;
  channel->dirty = 1;
  return 1;
}

void ChCopyKeys(ChannelStruct* source, ChannelStruct* destination, int32_t reverse) {
  if (!source || !destination || source == destination) return;
  // New keys make the destination's cached slopes and coefficients stale, even when the
  // source's were up to date (a reversed copy's coefficients belong to other segments).
  chinternal::FreeKeys(destination);
  destination->dirty = 1;
  if (source->size <= 0 || !source->keys) return;
  ChKeyStruct* keys = chinternal::NewKeys(source->size);
  if (!keys) return;
  for (int32_t i = 0; i < source->size; ++i) {
    keys[i] = source->keys[reverse ? source->size - 1 - i : i];
  }
  destination->keys = keys;
  destination->size = source->size;
}

float ChKeyGetFrame(const ChKeyStruct* key) { return key ? key->frame : 0.0f; }
float ChKeyGetValue(const ChKeyStruct* key) { return key ? key->value : 0.0f; }
float ChKeyGetRightVel(const ChKeyStruct* key) { return key ? key->rightSlope : 0.0f; }
float ChKeyGetLeftVel(const ChKeyStruct* key) { return key ? key->leftSlope : 0.0f; }
int32_t ChKeyGetAutoRightVel(const ChKeyStruct* key) { return key ? key->rightAutomaticSlope : 0; }
int32_t ChKeyGetAutoLeftVel(const ChKeyStruct* key) { return key ? key->leftAutomaticSlope : 0; }
int32_t ChKeyGetBreakVel(const ChKeyStruct* key) { return key ? key->breakSlope : 0; }
int32_t ChKeyGetFrameLock(const ChKeyStruct* key) { return key ? key->frameLock : 0; }
int32_t ChKeyGetValueLock(const ChKeyStruct* key) { return key ? key->valueLock : 0; }
int32_t ChKeyGetDeleteLock(const ChKeyStruct* key) { return key ? key->deleteLock : 0; }

void ChKeySetFrame(ChKeyStruct* key, float frame) { if (key) key->frame = frame; }
void ChKeySetValue(ChKeyStruct* key, float value) { if (key) key->value = value; }
void ChKeySetRightVel(ChKeyStruct* key, float slope) { if (key) key->rightSlope = slope; }
void ChKeySetLeftVel(ChKeyStruct* key, float slope) { if (key) key->leftSlope = slope; }
void ChKeySetAutoRightVel(ChKeyStruct* key, int32_t on) { if (key) key->rightAutomaticSlope = on; }
void ChKeySetAutoLeftVel(ChKeyStruct* key, int32_t on) { if (key) key->leftAutomaticSlope = on; }
void ChKeySetBreakVel(ChKeyStruct* key, int32_t on) { if (key) key->breakSlope = on; }
void ChKeySetFrameLock(ChKeyStruct* key, int32_t on) { if (key) key->frameLock = on; }
void ChKeySetValueLock(ChKeyStruct* key, int32_t on) { if (key) key->valueLock = on; }
void ChKeySetDeleteLock(ChKeyStruct* key, int32_t on) { if (key) key->deleteLock = on; }

namespace {

// Rise over run from (f0, v0) to (f1, v1), the run taken as 0.1 frame when below it. A point
// far from the key in value takes the float quotient beyond the float range: it is formed again
// in double and held to the range, as an automatic slope is. A point that is not a finite
// number gives no slope, and the slope kept stays.
float SlopeThroughPoint(float f0, float v0, float f1, float v1, float kept) {
  float dx = f1 - f0;
  if (dx < 0.1f) dx = 0.1f;
  const float slope = (v1 - v0) / dx;
  if (std::isfinite(slope)) return slope;
  double exactDx = static_cast<double>(f1) - f0;
  if (exactDx < 0.1f) exactDx = 0.1f;
  const double exact = (static_cast<double>(v1) - v0) / exactDx;
  return std::isfinite(exact) ? chinternal::HeldToFloatRange(exact) : kept;
}

}  // namespace

void ChKeySetRightVelFromPoint(ChKeyStruct* key, float frame, float value) {
  if (!key) return;
  key->rightSlope = SlopeThroughPoint(key->frame, key->value, frame, value, key->rightSlope);
}

void ChKeySetLeftVelFromPoint(ChKeyStruct* key, float frame, float value) {
  if (!key) return;
  key->leftSlope = SlopeThroughPoint(frame, value, key->frame, key->value, key->leftSlope);
}

float ChGetCurrentValue(ChannelStruct* channel) {
  return channel && !channel->child ? channel->value : 0.0f;
}

void ChSetValue(ChannelStruct* channel, float value) {
  ForEachLeaf(channel, [&](ChannelStruct* leaf) {
    float clipped = chinternal::ClipValue(leaf, value);
    if (clipped != leaf->value) {
      leaf->value = clipped;
      leaf->changed = ~0;
    }
  });
}

void ChSetDefaultValue(ChannelStruct* channel, float value) {
  ForEachLeaf(channel, [&](ChannelStruct* leaf) { leaf->defaultValue = value; });
}

float ChGetDefaultValue(ChannelStruct* channel) { return channel ? channel->defaultValue : 0.0f; }

void ChResetToDefault(ChannelStruct* channel) {
  ForEachLeaf(channel, [](ChannelStruct* leaf) {
    if (leaf->value != leaf->defaultValue) {
      leaf->value = leaf->defaultValue;
      leaf->changed = ~0;
    }
  });
}

int32_t ChCheckChanged(ChannelStruct* channel, int32_t mask) {
  if (!channel) return 0;
  if (!channel->child) {
    int32_t bits = channel->changed & mask;
    channel->changed &= ~mask;
    return bits;
  }
  int32_t bits = 0;
  for (ChannelStruct* c = channel->child; c; c = c->brother) bits |= ChCheckChanged(c, mask);
  return bits;
}

void ChUpdateMotion(ChannelStruct* channel, float frame) {
  ForEachLeaf(channel, [&](ChannelStruct* leaf) {
    if (leaf->size > 0) ChSetValue(leaf, ChGetInterpolatedValue(leaf, frame));
  });
}

void ChSetLastModifiedKey(ChannelStruct* channel, int32_t index) {
  if (channel && !channel->child) channel->lastModifiedKey = index;
}

int32_t ChGetLastModifiedKey(ChannelStruct* channel) {
  return channel && !channel->child ? channel->lastModifiedKey : -1;
}

void ChSetInterpType(ChannelStruct* channel, int32_t type) {
  ForEachLeaf(channel, [&](ChannelStruct* leaf) {
    leaf->interpType = type;
    leaf->dirty = 1;
  });
}

void ChSetInterpTypeSelected(ChannelStruct* channel, int32_t type) {
  ForEachLeaf(channel, [&](ChannelStruct* leaf) {
    if (!leaf->selected) return;
    leaf->interpType = type;
    leaf->dirty = 1;
  });
}

void ChSetExtrapType(ChannelStruct* channel, int32_t type) {
  ForEachLeaf(channel, [&](ChannelStruct* leaf) { leaf->extrapType = type; });
}

void ChSetExtrapTypeSelected(ChannelStruct* channel, int32_t type) {
  ForEachLeaf(channel, [&](ChannelStruct* leaf) {
    if (leaf->selected) leaf->extrapType = type;
  });
}

int32_t ChGetInterpType(ChannelStruct* channel) {
  return channel ? channel->interpType : ChInterpHermite;
}

int32_t ChGetExtrapType(ChannelStruct* channel) {
  return channel ? channel->extrapType : ChExtrapConstant;
}

int32_t ChGetInterpTypeLabel(ChannelStruct* channel) {
  int32_t label = TypeLabel(channel, true);
  return label < 0 ? -1 : label;
}

int32_t ChGetExtrapTypeLabel(ChannelStruct* channel) {
  int32_t label = TypeLabel(channel, false);
  return label < 0 ? -1 : label;
}

void ChSetEaseInOut(ChannelStruct* channel, int32_t on) {
  // Ease changes the automatic end slopes, so they are recomputed before the next evaluation.
  ForEachLeaf(channel, [&](ChannelStruct* leaf) {
    leaf->easeInOut = on;
    leaf->dirty = 1;
  });
}

int32_t ChGetEaseInOut(ChannelStruct* channel) { return channel ? channel->easeInOut : 0; }

void ChSetValueClipping(ChannelStruct* channel, int32_t on, float minimum, float maximum) {
  if (!channel) return;
  channel->valueClipping = on;
  channel->valueMin = minimum;
  channel->valueMax = maximum;
}

void ChSetFrameClipping(ChannelStruct* channel, int32_t on, float minimum, float maximum) {
  if (!channel) return;
  channel->frameClipping = on;
  channel->frameMin = minimum;
  channel->frameMax = maximum;
}

int32_t ChGetValueClipping(ChannelStruct* channel, float* minimum, float* maximum) {
  return NearestClipping(channel, true, minimum, maximum);
}

int32_t ChGetFrameClipping(ChannelStruct* channel, float* minimum, float* maximum) {
  return NearestClipping(channel, false, minimum, maximum);
}

float ChGetInterpolatedValue(ChannelStruct* channel, float frame) {
  if (!channel || channel->child) return 0.0f;
  if (channel->extrapType == ChExtrapCycle && channel->size >= 2 && channel->keys) {
    frame = CycleFrame(channel, frame);
  }
  return chinternal::ClipValue(channel, Interpolate(channel, frame));
}
