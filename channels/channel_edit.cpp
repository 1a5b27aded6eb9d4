// Key editing: keying, removing, moving, offsetting, scaling and mirroring keys, finding
// neighbouring keys, frame and value ranges, and comparing and copying trees.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

#include "channels/channel.h"
#include "channels/channel_internal.h"

using chinternal::ClipFrame;
using chinternal::ClipValue;
using chinternal::ForEachLeaf;

namespace {

int32_t KeyLeaf(ChannelStruct* leaf, float frame, int32_t replace) {
  float value = ClipValue(leaf, leaf->value);
  frame = ClipFrame(leaf, frame);
  leaf->lastModifiedKey = -1;
  // A key at no number, or beyond the float range, cannot be ordered, evaluated or saved.
  if (!std::isfinite(frame) || !std::isfinite(value)) return 0;
  if (leaf->size <= 0) {
    if (!chinternal::InsertKey(leaf, 0)) return 0;
    leaf->keys[0].frame = frame;
    leaf->keys[0].value = value;
    leaf->dirty = 1;
    leaf->lastModifiedKey = 0;
    return 1;
  }
  int32_t i = 0;
  while (i < leaf->size && !(leaf->keys[i].frame > frame)) ++i;
  int32_t j = i > 0 ? i - 1 : 0;
  if (std::fabs(leaf->keys[j].frame - frame) < ChKeySpacing) {
    if (!replace) return 0;
    leaf->keys[j].frame = frame;
    leaf->keys[j].value = value;
    leaf->dirty = 1;
    leaf->lastModifiedKey = j;
    return 1;
  }
  if (!chinternal::InsertKey(leaf, i)) return 0;
  leaf->keys[i].frame = frame;
  leaf->keys[i].value = value;
  leaf->dirty = 1;
  leaf->lastModifiedKey = i;
  return 1;
}


bool AllFinite(std::initializer_list<float> numbers) {
  return std::all_of(numbers.begin(), numbers.end(), [](float v) { return std::isfinite(v); });
}

// Keys must end ascending and at least the key spacing apart; the two neighbour checks
// separate any pair, and a last forward pass separates keys piled three or more on a frame.
void Respace(ChKeyStruct* k, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0 && k[i].frame <= k[i - 1].frame) k[i].frame = ChSpacedAfter(k[i - 1].frame);
    if (i < n - 1 && k[i + 1].frame <= k[i].frame) k[i].frame = ChSpacedBefore(k[i + 1].frame);
  }
  for (int32_t i = 1; i < n; ++i) {
    if (k[i].frame <= k[i - 1].frame) k[i].frame = ChSpacedAfter(k[i - 1].frame);
  }
}

// State of the proportional drag, from its begin call to its end call.
struct PropDrag {
  ChannelStruct* scratch = nullptr;
  float startValue = 0;
  int32_t first = 0;
  int32_t last = -1;
  bool active = false;
} Drag;

int32_t FrameRange(ChannelStruct* node, float* minimum, float* maximum, int32_t selectedOnly,
                   int32_t visibleOnly) {
  if (visibleOnly && (ChIsCollapsed(node) || ChIsHidden(node))) return 0;
  if (node->child) {
    node->min = FLT_MAX;
    *minimum = FLT_MAX;
    node->max = -FLT_MAX;
    *maximum = -FLT_MAX;
    int32_t any = 0;
    for (ChannelStruct* c = node->child; c; c = c->brother) {
      any |= FrameRange(c, minimum, maximum, selectedOnly, visibleOnly);
      if (*minimum < node->min) node->min = *minimum;
      if (*maximum > node->max) node->max = *maximum;
    }
    // The references take the range before an empty group's cache is zeroed, so an empty
    // group does not widen its parent's range to 0.
    *minimum = node->min;
    *maximum = node->max;
    if (!any) {
      node->min = 0;
      node->max = 0;
    }
    return any;
  }
  if ((selectedOnly && !node->selected) || node->size <= 0) {
    node->min = 0;
    node->max = 0;
    return 0;
  }
  node->min = node->keys[0].frame;
  node->max = node->keys[node->size - 1].frame;
  if (node->min < *minimum) *minimum = node->min;
  if (node->max > *maximum) *maximum = node->max;
  return 1;
}

void Include(float v, float* minimum, float* maximum) {
  if (v < *minimum) *minimum = v;
  if (v > *maximum) *maximum = v;
}

// The values of a segment's cubic at its end t = w and where its derivative 3a t^2 + 2b t + c
// vanishes strictly inside (0, w); at(t) evaluates the cubic. Returns how many were stored.
template <typename T, typename At>
int SegmentValues(T a, T b, T c, T w, At at, float values[3]) {
  int n = 0;
  values[n++] = at(w);
  if (!(w > 0)) return n;
  double a3 = 3.0 * a, b2 = 2.0 * b;
  double roots[2];
  int count = 0;
  if (a3 != 0) {
    double disc = b2 * b2 - 4.0 * a3 * c;
    if (disc >= 0) {
      double s = std::sqrt(disc);
      roots[count++] = (-b2 - s) / (2.0 * a3);
      roots[count++] = (-b2 + s) / (2.0 * a3);
    }
  } else if (b2 != 0) {
    roots[count++] = -c / b2;
  }
  for (int r = 0; r < count; ++r) {
    if (roots[r] > 0 && roots[r] < w) values[n++] = at(static_cast<T>(roots[r]));
  }
  return n;
}

int32_t ValueRangeLeaf(ChannelStruct* leaf, float* minimum, float* maximum) {
  const int32_t n = leaf->size;
  if (n == 1) {
    Include(leaf->keys[0].value, minimum, maximum);
    return 1;
  }
  if (leaf->interpType != ChInterpHermite) {
    for (int32_t i = 0; i < n; ++i) Include(leaf->keys[i].value, minimum, maximum);
    return 1;
  }
  chinternal::RefreshCoefficients(leaf);
  const float before[2] = {*minimum, *maximum};
  for (int32_t i = 0; i + 1 < n; ++i) {
    const ChKeyStruct& k = leaf->keys[i];
    float w = leaf->keys[i + 1].frame - k.frame;
    auto at = [&](float t) { return k.d + t * (k.c + t * (k.b + t * k.a)); };
    Include(k.d, minimum, maximum);
    float values[3];
    int count = SegmentValues(k.a, k.b, k.c, w, at, values);
    bool finite = std::isfinite(k.a) && std::isfinite(k.b) && std::isfinite(k.c);
    for (int j = 0; j < count; ++j) finite = finite && std::isfinite(values[j]);
    if (!finite) {
      // Steep slopes take the single-precision terms beyond the float range: the segment is
      // worked in double and its values held to the float range, as evaluation does.
      const chinternal::HermiteCubic s = chinternal::HermiteInDouble(k, leaf->keys[i + 1]);
      auto exact = [&](double t) {
        return chinternal::HeldToFloatRange(s.d + t * (s.c + t * (s.b + t * s.a)));
      };
      count = SegmentValues(s.a, s.b, s.c, s.width, exact, values);
    }
    for (int j = 0; j < count; ++j) Include(values[j], minimum, maximum);
  }
  float lo, hi;
  if (ChGetValueClipping(leaf, &lo, &hi)) {
    if (*maximum > before[1] && *maximum > hi) *maximum = hi;
    if (*minimum < before[0] && *minimum < lo) *minimum = lo;
  }
  return 1;
}

int32_t ValueRange(ChannelStruct* node, float* minimum, float* maximum, int32_t selectedOnly,
                   int32_t visibleOnly) {
  if (visibleOnly && (ChIsCollapsed(node) || ChIsHidden(node))) return 0;
  if (node->child) {
    int32_t any = 0;
    for (ChannelStruct* c = node->child; c; c = c->brother) {
      any |= ValueRange(c, minimum, maximum, selectedOnly, visibleOnly);
    }
    return any;
  }
  if ((selectedOnly && !node->selected) || node->size <= 0) return 0;
  return ValueRangeLeaf(node, minimum, maximum);
}

void ScaleFrames(ChannelStruct* node, float pivot, float scale) {
  float rangeMin = FLT_MAX, rangeMax = -FLT_MAX;
  int32_t hasRange = FrameRange(node, &rangeMin, &rangeMax, 0, 0);
  float lo, hi;
  if (hasRange && ChGetFrameClipping(node, &lo, &hi)) {
    if ((rangeMin - pivot) * scale + pivot < lo && rangeMin != pivot) {
      scale = (lo - pivot) / (rangeMin - pivot);
    } else if ((rangeMax - pivot) * scale + pivot > hi && rangeMax != pivot) {
      scale = (hi - pivot) / (rangeMax - pivot);
    }
  }
  if (!(scale > 0)) return;
  if (node->child) {
    for (ChannelStruct* c = node->child; c; c = c->brother) ScaleFrames(c, pivot, scale);
    return;
  }
  if (node->size <= 0) return;
  ChKeyStruct* k = node->keys;
  if (node->size == 1) {
    if (std::fabs(k[0].frame - pivot) * scale < 0.5f) return;
  } else if ((k[node->size - 1].frame - k[0].frame) * scale < 0.5f) {
    return;
  }
  // Nor is a leaf one of whose frames or manual slopes would leave the float range.
  for (int32_t i = 0; i < node->size; ++i) {
    if (!AllFinite({(k[i].frame - pivot) * scale + pivot,
                    k[i].rightAutomaticSlope ? 0.0f : k[i].rightSlope / scale,
                    k[i].leftAutomaticSlope ? 0.0f : k[i].leftSlope / scale})) {
      return;
    }
  }
  for (int32_t i = 0; i < node->size; ++i) {
    k[i].frame = (k[i].frame - pivot) * scale + pivot;
    if (!k[i].rightAutomaticSlope) k[i].rightSlope /= scale;
    if (!k[i].leftAutomaticSlope) k[i].leftSlope /= scale;
  }
  node->dirty = 1;
}

template <typename Fn>
int32_t ComparePairs(ChannelStruct* a, ChannelStruct* b, Fn&& leaves) {
  if (!a || !b) return 0;
  if (!a->child && !b->child) return leaves(a, b) ? 1 : 0;
  if (!a->child || !b->child) return 0;
  for (ChannelStruct *x = a->child, *y = b->child; x && y; x = x->brother, y = y->brother) {
    if (!ComparePairs(x, y, leaves)) return 0;
  }
  return 1;
}

}  // namespace

int32_t ChKey(ChannelStruct* channel, float frame, int32_t replace) {
  int32_t result = 0;
  ForEachLeaf(channel, [&](ChannelStruct* leaf) { result |= KeyLeaf(leaf, frame, replace); });
  return result;
}

int32_t ChRemoveKey(ChannelStruct* channel, float frame) {
  int32_t result = 0;
  ForEachLeaf(channel, [&](ChannelStruct* leaf) {
    leaf->lastModifiedKey = -1;
    int32_t i = ChGetKeyIndexFromFrame(leaf, frame);
    if (i < 0) return;
    chinternal::EraseKey(leaf, i);
    leaf->dirty = 1;
    result = 1;
  });
  return result;
}

int32_t ChRemoveKeys(ChannelStruct* channel, float frameMin, float valueMin, float frameMax,
                     float valueMax, float frame) {
  if (!channel || channel->child) return 0;
  const double f0 = static_cast<double>(frameMin) - 0.001, f1 = static_cast<double>(frameMax) + 0.001;
  const double v0 = static_cast<double>(valueMin) - 0.001, v1 = static_cast<double>(valueMax) + 0.001;
  int32_t removed = 0;
  int32_t i = 0;
  while (i < channel->size) {
    const ChKeyStruct& k = channel->keys[i];
    bool inside = !k.deleteLock && k.frame > f0 && k.frame < f1 && k.value > v0 && k.value < v1;
    if (!inside) {
      ++i;
      continue;
    }
    chinternal::EraseKey(channel, i);
    channel->dirty = 1;
    channel->lastModifiedKey = -1;
    removed = 1;
    ChCallPrivateCallback(channel, ChReasonKeyRemoved, i, frame);
    ChCallUpdateCallback(channel, frame);
  }
  return removed;
}

void ChMoveKey(ChannelStruct* channel, int32_t index, float frame, float value) {
  ChKeyStruct* key = ChGetKeyFromIndex(channel, index);
  if (!key || (key->frameLock && key->valueLock)) return;
  // A frame or value that is no finite number (a pointer in a view beyond the float range)
  // leaves the key's own.
  if (!key->frameLock) {
    frame = ClipFrame(channel, frame);
    const bool first = index == 0, last = index == channel->size - 1;
    // Neighbours closer than twice the spacing (after a frame scale, or on one frame as a file
    // may hold them) leave no room between them: the key keeps its frame, so the order holds.
    if (!first && !last &&
        ChSpacedBefore(channel->keys[index + 1].frame) < ChSpacedAfter(channel->keys[index - 1].frame)) {
      frame = key->frame;
    } else if (!first && frame - ChKeySpacing < channel->keys[index - 1].frame) {
      frame = ChSpacedAfter(channel->keys[index - 1].frame);
    } else if (!last && channel->keys[index + 1].frame < frame + ChKeySpacing) {
      frame = ChSpacedBefore(channel->keys[index + 1].frame);
    }
    if (std::isfinite(frame)) key->frame = frame;
  }
  value = ClipValue(channel, value);
  if (!key->valueLock && std::isfinite(value)) key->value = value;
  channel->lastModifiedKey = index;
  channel->dirty = 1;
}

void ChPropMoveKey(ChannelStruct* channel, int32_t index, float value, float radius,
                   int32_t begin, int32_t end) {
  if (end) {
    ChClear(Drag.scratch);
    Drag.active = false;
    return;
  }
  ChKeyStruct* key = ChGetKeyFromIndex(channel, index);
  if (!key || key->valueLock) return;
  value = ClipValue(channel, value);
  const float center = key->frame;
  if (begin) {
    if (!Drag.scratch) Drag.scratch = ChAllocate("");
    if (!Drag.scratch) return;
    ChCopyInnars(channel, Drag.scratch);
    Drag.startValue = key->value;
    Drag.first = index;
    Drag.last = index;
    if (radius > 0) {
      Drag.first = 0;
      while (Drag.first < channel->size && channel->keys[Drag.first].frame < center - radius) ++Drag.first;
      Drag.last = channel->size - 1;
      while (Drag.last >= 0 && channel->keys[Drag.last].frame > center + radius) --Drag.last;
    }
    Drag.active = true;
  }
  // A value that is no finite number (a pointer in a view beyond the float range) moves
  // nothing; the drag, once begun, goes on with the next value.
  if (!std::isfinite(value)) return;
  // Neighbours follow only within a drag whose copy still matches the channel's keys, and
  // only when every one of their new values is a finite number; else they keep theirs.
  if (Drag.active && radius > 0 && Drag.scratch && Drag.scratch->size == channel->size) {
    const float change = value - Drag.startValue;
    std::vector<float> values(std::max(channel->size, 0));
    bool finite = true;
    for (int32_t i = Drag.first; i <= Drag.last; ++i) {
      if (i == index || i < 0 || i >= channel->size) continue;
      float d = std::fabs(center - channel->keys[i].frame) / radius;
      float w = (1.0f - std::cos((1.0f - d) * std::numbers::pi_v<float>)) / 2.0f;
      values[i] = Drag.scratch->keys[i].value + change * w;
      finite = finite && std::isfinite(values[i]);
    }
    for (int32_t i = Drag.first; finite && i <= Drag.last; ++i) {
      if (i != index && i >= 0 && i < channel->size) channel->keys[i].value = values[i];
    }
  }
  key->value = value;
  channel->dirty = 1;
  channel->lastModifiedKey = index;
}

void ChOffset(ChannelStruct* channel, float frameOffset, float valueOffset) {
  ForEachLeaf(channel, [&](ChannelStruct* leaf) {
    // Made on a copy: a leaf one of whose keys would leave the float range keeps its keys.
    std::vector<ChKeyStruct> keys(leaf->keys, leaf->keys + std::max(leaf->size, 0));
    for (ChKeyStruct& k : keys) {
      if (!k.frameLock) k.frame = ClipFrame(leaf, k.frame + frameOffset);
      if (!k.valueLock) k.value = ClipValue(leaf, k.value + valueOffset);
    }
    Respace(keys.data(), int32_t(keys.size()));
    if (std::all_of(keys.begin(), keys.end(),
                    [](const ChKeyStruct& k) { return AllFinite({k.frame, k.value}); })) {
      std::copy(keys.begin(), keys.end(), leaf->keys);
    }
    leaf->dirty = 1;
  });
}

void ChScaleFrames(ChannelStruct* channel, float pivot, float scale) {
  if (!channel || !(scale > 0)) return;
  ScaleFrames(channel, pivot, scale);
}

void ChScaleValues(ChannelStruct* channel, float pivot, float scale) {
  if (!channel) return;
  // A leaf one of whose values or manual slopes would leave the float range keeps its keys.
  const auto scalable = [&](const ChKeyStruct& k) {
    return k.valueLock || AllFinite({ClipValue(channel, (k.value - pivot) * scale + pivot),
                                     k.rightAutomaticSlope ? 0.0f : k.rightSlope * scale,
                                     k.leftAutomaticSlope ? 0.0f : k.leftSlope * scale});
  };
  if (!channel->child &&
      std::all_of(channel->keys, channel->keys + std::max(channel->size, 0), scalable)) {
    for (int32_t i = 0; i < channel->size; ++i) {
      ChKeyStruct& k = channel->keys[i];
      if (k.valueLock) continue;
      k.value = ClipValue(channel, (k.value - pivot) * scale + pivot);
      if (!k.rightAutomaticSlope) k.rightSlope *= scale;
      if (!k.leftAutomaticSlope) k.leftSlope *= scale;
    }
  }
  channel->dirty = 1;
}

void ChInverse(ChannelStruct* channel) {
  ForEachLeaf(channel, [](ChannelStruct* leaf) {
    if (leaf->size <= 0) return;
    const float first = leaf->keys[0].frame;
    const float last = leaf->keys[leaf->size - 1].frame;
    ChannelStruct copy;
    ChCopyKeys(leaf, &copy, 1);
    if (copy.size != leaf->size) {
      chinternal::FreeKeys(&copy);
      return;
    }
    // In double and held within the first and last frames, where every mirrored frame lies:
    // in float, the sum of two frames near the float limit would be infinite.
    for (int32_t i = 0; i < copy.size; ++i) {
      const double mirrored = first + (double(last) - copy.keys[i].frame);
      copy.keys[i].frame = float(std::clamp(mirrored, double(first), double(last)));
    }
    chinternal::AdoptKeys(leaf, copy.keys, copy.size);
    copy.keys = nullptr;
    copy.size = 0;
    leaf->dirty = 1;
  });
}

int32_t ChNextKey(ChannelStruct* channel, float frame, float* next) {
  bool found = false;
  float best = 0;
  ForEachLeaf(channel, [&](ChannelStruct* leaf) {
    for (int32_t i = 0; i < leaf->size; ++i) {
      float f = leaf->keys[i].frame;
      if (f > frame && (!found || f < best)) {
        best = f;
        found = true;
      }
    }
  });
  if (found && next) *next = best;
  return found ? 1 : 0;
}

int32_t ChPreviousKey(ChannelStruct* channel, float frame, float* previous) {
  bool found = false;
  float best = 0;
  ForEachLeaf(channel, [&](ChannelStruct* leaf) {
    for (int32_t i = 0; i < leaf->size; ++i) {
      float f = leaf->keys[i].frame;
      if (f < frame && (!found || f > best)) {
        best = f;
        found = true;
      }
    }
  });
  if (found && previous) *previous = best;
  return found ? 1 : 0;
}

int32_t ChKeyStepFrame(float key, int32_t frame, int32_t next, int32_t first, int32_t last) {
  if (last < first || std::isnan(key)) return frame;
  // In doubles every float key and int frame is exact, and the clamp saturates far keys.
  double whole = std::floor(double(key));
  if (next) whole = std::max(whole, double(frame) + 1);
  return int32_t(std::clamp(whole, double(first), double(last)));
}

int32_t ChStepToKey(ChannelStruct* channel, int32_t frame, int32_t next, int32_t first, int32_t last,
                    int32_t* target) {
  float key = 0;
  if (!channel || last < first) return 0;
  if (!(next ? ChNextKey(channel, float(frame), &key) : ChPreviousKey(channel, float(frame), &key))) return 0;
  const int32_t to = ChKeyStepFrame(key, frame, next, first, last);
  if (to == frame) return 0;
  if (target) *target = to;
  return 1;
}

int32_t ChFrameRange(ChannelStruct* channel, float* minimum, float* maximum, int32_t selectedOnly,
                     int32_t visibleOnly) {
  if (!channel || !minimum || !maximum) return 0;
  return FrameRange(channel, minimum, maximum, selectedOnly, visibleOnly);
}

int32_t ChValueRange(ChannelStruct* channel, float* minimum, float* maximum, int32_t selectedOnly,
                     int32_t visibleOnly) {
  if (!channel || !minimum || !maximum) return 0;
  *minimum = FLT_MAX;
  *maximum = -FLT_MAX;
  return ValueRange(channel, minimum, maximum, selectedOnly, visibleOnly);
}

void ChUpdateMinMax(ChannelStruct* channel) {
  float lo = FLT_MAX, hi = -FLT_MAX;
  ChFrameRange(channel, &lo, &hi, 0, 0);
}

int32_t ChCompareCurrentValues(ChannelStruct* first, ChannelStruct* second) {
  return ComparePairs(first, second, [](ChannelStruct* a, ChannelStruct* b) {
    return std::fabs(ChGetCurrentValue(a) - ChGetCurrentValue(b)) < 0.0001f;
  });
}

void ChCopyCurrentValues(ChannelStruct* source, ChannelStruct* destination) {
  if (!source || !destination) return;
  if (!source->child && !destination->child) {
    ChSetValue(destination, source->value);
    return;
  }
  if (!source->child || !destination->child) return;
  for (ChannelStruct *s = source->child, *d = destination->child; s && d;
       s = s->brother, d = d->brother) {
    ChCopyCurrentValues(s, d);
  }
}

int32_t ChCompareChannels(ChannelStruct* first, ChannelStruct* second) {
  return ComparePairs(first, second, [](ChannelStruct* a, ChannelStruct* b) {
    if (a->size != b->size) return false;
    for (int32_t i = 0; i < a->size; ++i) {
      const ChKeyStruct& x = a->keys[i];
      const ChKeyStruct& y = b->keys[i];
      if (x.value != y.value || x.frame != y.frame || x.breakSlope != y.breakSlope ||
          x.leftAutomaticSlope != y.leftAutomaticSlope ||
          x.rightAutomaticSlope != y.rightAutomaticSlope || x.leftSlope != y.leftSlope ||
          x.rightSlope != y.rightSlope) {
        return false;
      }
    }
    return true;
  });
}
