/*
 * Keeps a 2D or 3D curve through a linked list of Bezier keys and turns a frame into a point on it
 * by way of a timing channel. For a locked key the timing channel holds the percentage of arc
 * length at which the key lies. Evaluation reads a percentage, makes it a distance and looks that
 * up in a table of curve samples. Edits set the dirty flag, and most end in SyncTiming, which
 * rebuilds the curve through ChPathLength and writes the percentages back. Changes made directly
 * to the channels arrive through PathPrivateCallback. The path owns its keys, one backup list, the
 * samples and its name, but not the channels or the autoKey flag.
 */
#include "channels/chPath.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "channels/fast_sqrt.h"

namespace {

// The closed flag counts only from three keys on, because the last key of a closed path is a
// duplicate of the first: with two keys no loop would remain.
bool Closed(const ChPathStruct* path) { return path->closed && path->size >= 3; }

// Stores a point into a key: the third component is 0 in a 2D path.
void StorePoint(const ChPathStruct* path, float* dst, const float* src) {
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = path->dimension == 3 ? src[2] : 0.0f;
}

// Writes two floats for a 2D path and three for a 3D one, so a caller's buffer needs only as many
// components as the path has.
void CopyOut(const ChPathStruct* path, const float* src, float* out) {
  for (int32_t i = 0; i < path->dimension; ++i) out[i] = src[i];
}

void FreeKeyList(ChPathKeyStruct* key) {
  while (key) {
    // The link is read before the key is deleted. A null list is accepted and does nothing.
    ChPathKeyStruct* next = key->next;
    delete key;
    key = next;
  }
}

// A full copy of a key list; false, with nothing left allocated, when memory runs out.
bool CopyKeyList(const ChPathKeyStruct* from, ChPathKeyStruct** first, ChPathKeyStruct** last) {
  *first = *last = nullptr;
  for (; from; from = from->next) {
    ChPathKeyStruct* key = new (std::nothrow) ChPathKeyStruct(*from);
    if (!key) {
      FreeKeyList(*first);
      *first = *last = nullptr;
      return false;
    }
    // The copied key still carries the links of the source list, so both are rewritten here before
    // anything can follow them into the other path.
    key->next = nullptr;
    key->previous = *last;
    if (*last) {
      (*last)->next = key;
    } else {
      *first = key;
    }
    *last = key;
  }
  return true;
}

// Setting the count to 0 along with the pointers makes ChPathUpdateCurve allocate again, and the
// null samples make the length and point lookups rebuild the curve.
void FreeSamples(ChPathStruct* path) {
  std::free(path->samples);
  std::free(path->sampleLengths);
  path->samples = nullptr;
  path->sampleLengths = nullptr;
  path->sampleCount = 0;
}

// A lock index may be used on the timing channel only after this test: the key must be locked and
// the index must lie in 0 to size - 1.
bool ValidLock(const ChPathStruct* path, const ChPathKeyStruct* key) {
  return key->locked && key->lockIndex >= 0 && key->lockIndex < ChGetSize(path->timing);
}

// Point at arc length d along the curve, three components.
void PointAtDistance(ChPathStruct* path, float d, float* out) {
  out[0] = out[1] = out[2] = 0;
  if (!path || path->size == 0) return;
  if (path->dirty || !path->samples) ChPathUpdateCurve(path);
  // A path of one key has no curve, and samples can be missing after a failed allocation. Both
  // cases give the first point, as does a distance at or before the start.
  if (path->size == 1 || d <= MathEpsilon || !path->samples) {
    std::memcpy(out, path->first->pos, sizeof(float[3]));
    return;
  }
  if (d >= path->length - MathEpsilon) {
    // On a closed path the end is the first key's point, since the closing duplicate may not have
    // received that position yet.
    std::memcpy(out, Closed(path) ? path->first->pos : path->last->pos, sizeof(float[3]));
    return;
  }
  const float* lengths = path->sampleLengths;
  // Binary search for the last sample whose length is not above d. With lengths 0, 2, 5, 9 and d =
  // 6 it tries index 2, then 3, and ends at 2. Rounding mid up is needed: rounding down would loop
  // for ever once hi is lo + 1.
  int32_t lo = 0, hi = path->sampleCount - 1;
  while (lo < hi) {
    int32_t mid = (lo + hi + 1) / 2;
    if (d < lengths[mid]) {
      hi = mid - 1;
    } else {
      lo = mid;
    }
  }
  const float* p = path->samples[lo];
  if (std::fabs(d - lengths[lo]) < MathEpsilon || lo + 1 >= path->sampleCount) {
    std::memcpy(out, p, sizeof(float[3]));
    return;
  }
  const float* q = path->samples[lo + 1];
  // The search gives the last of several equal lengths, so the next length is greater and the
  // divisor is not zero. In the example above f = (6 - 5) / (9 - 5) = 0.25.
  float f = (d - lengths[lo]) / (lengths[lo + 1] - lengths[lo]);
  for (int i = 0; i < 3; ++i) out[i] = p[i] + (q[i] - p[i]) * f;
}

// Writes every locked key's percentage of the arc length into its timing key.
void SyncTiming(ChPathStruct* path) {
  if (!path || path->size == 0 || !path->timing) return;
  ChannelStruct* timing = path->timing;
  // A single key has no arc length to take a percentage of, so its timing value is simply 0.
  if (path->size == 1) {
    if (ChGetSize(timing) > 0) {
      if (ValidLock(path, path->first)) {
        ChKeySetValue(ChGetKeyFromIndex(timing, path->first->lockIndex), 0.0f);
      }
      timing->dirty = 1;
    }
  } else {
    // ChPathLength also refreshes the distances of the keys when the path is dirty, so it has to
    // run before the loop reads them. If the length is 0, for instance when all points coincide,
    // the timing values stay as they are.
    float length = ChPathLength(path);
    if (length > 0) {
      for (ChPathKeyStruct* k = path->first; k; k = k->next) {
        if (!ValidLock(path, k)) continue;
        // A key at distance 2 on a path of length 8 gets 25. The last key gets 100.
        float percent = float(100.0 * (double(k->distance) / double(length)));
        ChKeySetValue(ChGetKeyFromIndex(timing, k->lockIndex), percent);
      }
      timing->dirty = 1;
    }
  }
  // Gives the closing duplicate the first key's position. This comes after the curve update, which
  // is why the curve code reads the first key wherever a closed path ends.
  if (Closed(path)) std::memcpy(path->last->pos, path->first->pos, sizeof(float[3]));
}

// Used when timing keys have moved in time: the indices still match, so each validly locked path
// key takes over the frame of its timing key.
void FramesFollowKeys(ChPathStruct* path) {
  for (ChPathKeyStruct* k = path->first; k; k = k->next) {
    if (ValidLock(path, k)) k->frame = ChKeyGetFrame(ChGetKeyFromIndex(path->timing, k->lockIndex));
  }
}

// Used when timing keys were added or removed: here the frames still match and the indices do not.
// A path key whose frame no longer has a timing key stays in the path but loses its lock.
void IndicesFollowFrames(ChPathStruct* path) {
  for (ChPathKeyStruct* k = path->first; k; k = k->next) {
    int32_t index = ChGetKeyIndexFromFrame(path->timing, k->frame);
    if (index >= 0) {
      k->lockIndex = index;
    } else {
      k->locked = 0;
      k->lockIndex = -1;
    }
  }
}

// Keys the timing channel at the new key's frame and locks the key to that timing key.
void LockNewKey(ChPathStruct* path, ChPathKeyStruct* key) {
  ChannelStruct* timing = path->timing;
  // The 0 is a placeholder. ChPathAddKey calls SyncTiming afterwards, which puts the real
  // percentage in its place once the curve includes the new key.
  ChSetValue(timing, 0.0f);
  int32_t before = ChGetSize(timing);
  int32_t keyed = ChKey(timing, key->frame, 1);
  int32_t index = ChGetLastModifiedKey(timing);
  ChKeySetValueLock(ChGetKeyFromIndex(timing, index), 1);
  key->locked = 1;
  key->lockIndex = index;
  // Only an inserted timing key moves the later ones up; one that replaced a key lying
  // within the channel's key spacing of the frame leaves their indices as they are.
  if (keyed && ChGetSize(timing) > before) {
    for (ChPathKeyStruct* k = key->next; k; k = k->next) {
      if (k->locked) ++k->lockIndex;
    }
  }
}

// Keeps the path in step with its channels. Key moves, additions, removals, resets, backups and
// restores matter only on the timing channel; a key about to be set matters only on a position
// channel.
void PathPrivateCallback(ChannelStruct* channel, int32_t reason, int32_t, float frame) {
  ChPathStruct* path = static_cast<ChPathStruct*>(ChGetPrivateData(channel));
  if (!path || !channel) return;
  const bool timing = channel == path->timing;
  const bool position =
      channel == path->xChannel || channel == path->yChannel || channel == path->zChannel;
  switch (reason) {
    case ChReasonKeysMoved:
      if (timing) FramesFollowKeys(path);
      break;
    case ChReasonKeysAdded:
    case ChReasonKeyRemoved:
      if (timing) IndicesFollowFrames(path);
      break;
    case ChReasonAboutToKey:
      if (!position) break;
      // With auto-keying on, a key on one position channel becomes a path key built from the
      // current values of all three. Otherwise the channel is keyed by itself. The flag is read
      // through the caller's pointer each time, so switching it takes effect at once.
      if (path->autoKey && *path->autoKey) {
        const float at[3] = {ChGetCurrentValue(path->xChannel), ChGetCurrentValue(path->yChannel),
                             ChGetCurrentValue(path->zChannel)};
        ChPathAddKey(path, frame, at);
      } else {
        ChKey(channel, frame, 1);
      }
      break;
    case ChReasonReset:
      if (timing) {
        // With the keys gone first, ChPathSetClosed finds nothing to restore and merely drops the
        // closed flag.
        ChPathClear(path);
        ChPathSetClosed(path, 0);
      }
      break;
    case ChReasonBackedUp:
      // The path's backup is taken and swapped together with the timing channel's, so that the two
      // undo as one.
      if (timing) ChPathBackup(path);
      break;
    case ChReasonRestored:
      if (timing) ChPathUndo(path);
      break;
    default:
      break;
  }
}

void DetachChannel(ChPathStruct* path, ChannelStruct* channel) {
  // The callback is removed only if the channel still points to this path; another path may have
  // registered itself on the channel since.
  if (channel && ChGetPrivateData(channel) == path) ChSetPrivateCallback(channel, nullptr, nullptr);
}

// Where pointers are wider than int only part of the address remains, so these numbers serve to
// match up the entries of a dump and cannot be turned back into pointers.
int Ref(const void* p) { return static_cast<int>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

// Creation and set-up.

ChPathStruct* ChPathAllocate(const char* name, int32_t dimension, ChannelStruct* timing,
                             int32_t* autoKey) {
  ChPathStruct* path = new (std::nothrow) ChPathStruct;
  if (!path) return nullptr;
  if (!name) name = "";
  size_t n = std::strlen(name) + 1;
  // The name is copied, so the caller's string need not outlive the path. A null name becomes an
  // empty one.
  path->name = static_cast<char*>(std::malloc(n));
  if (!path->name) {
    delete path;
    return nullptr;
  }
  std::memcpy(path->name, name, n);
  path->dimension = IntLimit(dimension, 2, 3);
  MathMatrixIdentity(path->transform);
  MathMatrixIdentity(path->inverse);
  path->identity = 1;
  // Only the pointer is kept, so the flag must live as long as the path can receive callbacks.
  path->autoKey = autoKey;
  ChPathSetTimingChannel(path, timing);
  return path;
}

void ChPathDispose(ChPathStruct** path) {
  if (!path || !*path) return;
  ChPathStruct* p = *path;
  // The channels outlive the path: they must not call back into freed memory.
  DetachChannel(p, p->timing);
  DetachChannel(p, p->xChannel);
  DetachChannel(p, p->yChannel);
  DetachChannel(p, p->zChannel);
  FreeKeyList(p->first);
  FreeKeyList(p->backup.first);
  FreeSamples(p);
  std::free(p->name);
  delete p;
  *path = nullptr;
}

void ChPathSetTimingChannel(ChPathStruct* path, ChannelStruct* channel) {
  if (!path) return;
  path->timing = channel;
  // Registering the path as the channel's private data is what lets PathPrivateCallback find it
  // again.
  if (channel) ChSetPrivateCallback(channel, PathPrivateCallback, path);
  path->dirty = 1;
}

ChannelStruct* ChPathGetTimingChannel(ChPathStruct* path) { return path ? path->timing : nullptr; }

void ChPathSetPositionChannels(ChPathStruct* path, ChannelStruct* x, ChannelStruct* y,
                               ChannelStruct* z) {
  if (!path) return;
  path->xChannel = x;
  path->yChannel = y;
  path->zChannel = z;
  // Any of the three may be null and is then skipped, as for a 2D path without a third channel.
  for (ChannelStruct* c : {x, y, z}) {
    if (c) ChSetPrivateCallback(c, PathPrivateCallback, path);
  }
  path->dirty = 1;
}

// Drops the keys, the samples and the current value. The closed flag, the transform, the backup
// and the channels stay.
void ChPathClear(ChPathStruct* path) {
  if (!path || path->size == 0) return;
  FreeKeyList(path->first);
  path->first = path->last = nullptr;
  path->size = 0;
  path->dirty = 0;
  path->length = 0;
  std::memset(path->currentValue, 0, sizeof path->currentValue);
  std::memset(path->savedLastPos, 0, sizeof path->savedLastPos);
  FreeSamples(path);
}

void ChPathCopyInnards(ChPathStruct* source, ChPathStruct* destination) {
  if (!source || !destination || source == destination) return;
  // The destination is emptied first, so if the key copy runs out of memory it is left with no
  // keys, not with a mixture of both paths.
  ChPathClear(destination);
  destination->dimension = source->dimension;
  destination->selected = source->selected;
  destination->closed = source->closed;
  // The timing channel is shared, not copied, and its callback registration is not changed here.
  destination->timing = source->timing;
  ChPathKeyStruct *first, *last;
  if (CopyKeyList(source->first, &first, &last)) {
    FreeKeyList(destination->first);
    destination->first = first;
    destination->last = last;
    destination->size = source->size;
  }
  // The copy of a closed path reopens where the source would.
  std::memcpy(destination->savedLastPos, source->savedLastPos, sizeof destination->savedLastPos);
  MathMatrixCopy(source->transform, destination->transform);
  MathMatrixCopy(source->inverse, destination->inverse);
  destination->identity = source->identity;
  destination->dirty = 1;
}

ChPathKeyStruct* ChPathKeyAllocate() { return new (std::nothrow) ChPathKeyStruct; }

// Links the key in and hands its ownership to the path. A null after means the front of the list.
// The caller must choose a place that keeps the frames in order, and must lock the key itself.
void ChPathKeyInsertAfter(ChPathStruct* path, ChPathKeyStruct* after, ChPathKeyStruct* key) {
  if (!path || !key) return;
  if (!path->first) {
    key->previous = key->next = nullptr;
    path->first = path->last = key;
  } else if (!after) {
    key->previous = nullptr;
    key->next = path->first;
    path->first->previous = key;
    path->first = key;
  } else {
    key->previous = after;
    key->next = after->next;
    if (after->next) {
      after->next->previous = key;
    } else {
      path->last = key;
    }
    after->next = key;
  }
  ++path->size;
  path->dirty = 1;
}

// Queries.

int32_t ChPathGetSize(ChPathStruct* path) { return path ? path->size : 0; }
ChPathKeyStruct* ChPathGetFirstKey(ChPathStruct* path) { return path ? path->first : nullptr; }
ChPathKeyStruct* ChPathGetLastKey(ChPathStruct* path) { return path ? path->last : nullptr; }
ChPathKeyStruct* ChPathGetNextKey(ChPathKeyStruct* key) { return key ? key->next : nullptr; }
ChPathKeyStruct* ChPathGetPreviousKey(ChPathKeyStruct* key) {
  return key ? key->previous : nullptr;
}

ChPathKeyStruct* ChPathGetKeyByIndex(ChPathStruct* path, int32_t index) {
  if (!path || index < 0 || index >= path->size) return nullptr;
  ChPathKeyStruct* k;
  // Walks from the nearer end: for index 7 of 10 keys it starts at the last key and takes two
  // steps back.
  if (index < path->size / 2) {
    k = path->first;
    for (int32_t i = 0; k && i < index; ++i) k = k->next;
  } else {
    k = path->last;
    for (int32_t i = path->size - 1; k && i > index; --i) k = k->previous;
  }
  return k;
}

// Compares addresses, so it also serves as the test of whether a key belongs to the path;
// ChPathRemoveKey uses it that way.
int32_t ChPathGetKeyIndex(ChPathStruct* path, ChPathKeyStruct* key) {
  if (!path || !key) return -1;
  int32_t i = 0;
  for (ChPathKeyStruct* k = path->first; k; k = k->next, ++i) {
    if (k == key) return i;
  }
  return -1;
}

ChPathKeyStruct* ChPathGetKeyByFrame(ChPathStruct* path, float frame) {
  if (!path) return nullptr;
  for (ChPathKeyStruct* k = path->first; k; k = k->next) {
    // Unlocked keys are passed over, because nothing keeps their frame in step with the timing
    // channel.
    if (k->locked && std::fabs(k->frame - frame) <= ChKeyTolerance) return k;
  }
  return nullptr;
}

void ChPathKeyGetPos(ChPathStruct* path, ChPathKeyStruct* key, float* out) {
  if (path && key && out) CopyOut(path, key->pos, out);
}
void ChPathKeyGetLeftTangent(ChPathStruct* path, ChPathKeyStruct* key, float* out) {
  if (path && key && out) CopyOut(path, key->leftTangent, out);
}
void ChPathKeyGetRightTangent(ChPathStruct* path, ChPathKeyStruct* key, float* out) {
  if (path && key && out) CopyOut(path, key->rightTangent, out);
}

void ChPathKeyGetPosByIndex(ChPathStruct* path, int32_t what, int32_t index, float* out) {
  // An index out of range gives a null key, which the getters ignore, leaving out untouched.
  ChPathKeyStruct* key = ChPathGetKeyByIndex(path, index);
  switch (what) {
    case ChPathWhatKey: ChPathKeyGetPos(path, key, out); break;
    case ChPathWhatLeftTangent: ChPathKeyGetLeftTangent(path, key, out); break;
    case ChPathWhatRightTangent: ChPathKeyGetRightTangent(path, key, out); break;
    default: break;
  }
}

// Rebuilds the curve on demand. After a failed sample allocation the length is 0 and the samples
// stay null, so the next call tries again even though the path is not dirty.
float ChPathLength(ChPathStruct* path) {
  if (!path || path->size == 0) return 0;
  if (path->dirty || !path->samples) ChPathUpdateCurve(path);
  return path->length;
}

// Works in three passes: automatic tangents from the neighbouring points, then the cubic of each
// segment, then the samples with their running lengths. The order matters, since each pass reads
// what the one before it wrote.
void ChPathUpdateCurve(ChPathStruct* path) {
  if (!path) return;
  path->length = 0;
  for (ChPathKeyStruct* k = path->first; k; k = k->next) k->distance = 0;
  if (path->size < 2) {
    path->dirty = 0;
    return;
  }
  const int32_t dim = path->dimension;
  const bool closed = Closed(path);

  for (ChPathKeyStruct* k = path->first; k; k = k->next) {
    if (!k->automatic) continue;
    const float *prev, *next;
    int32_t isFirst = 0, isLast = 0;
    if (k == path->first && closed) {
      // The last key repeats the first, so the real neighbour before the first key is the one
      // ahead of the last.
      prev = path->last->previous->pos;
      next = k->next->pos;
    } else if (k == path->first) {
      isFirst = 1;
      prev = k->pos;
      next = k->next->pos;
    } else if (k == path->last) {
      // A closed path also comes through here for its last key, but no segment reads those
      // tangents: the closing segment uses the first key's.
      isLast = 1;
      prev = k->previous->pos;
      next = k->pos;
    } else if (closed && k->next == path->last) {
      prev = k->previous->pos;
      // The last key may still hold its old position at this point, as SyncTiming overwrites it
      // only after the curve is built.
      next = path->first->pos;
    } else {
      prev = k->previous->pos;
      next = k->next->pos;
    }
    MathBezierAutoTangents(dim, k->continuity, isFirst, isLast, prev, k->pos, next,
                           k->leftTangent, k->rightTangent);
  }

  // In a closed path the last key is the closing duplicate: the segment before it ends on the
  // first key.
  for (ChPathKeyStruct* k = path->first; k->next; k = k->next) {
    const ChPathKeyStruct* n = closed && k->next == path->last ? path->first : k->next;
    // A key stores the cubic of the segment that starts at it, so the last key receives none.
    MathBezierCubicCoeff(dim, k->pos, k->rightTangent, n->leftTangent, n->pos, k->a, k->b, k->c,
                         k->d);
  }

  // Neighbouring segments share a sample, which is counted once: 4 keys make 3 segments and 3 *
  // ChPathSamplesPerSegment + 1 samples. The buffers are reused as long as this count stays the
  // same.
  const int32_t count = ChPathSamplesPerSegment * (path->size - 1) + 1;
  if (path->sampleCount != count || !path->samples) {
    FreeSamples(path);
    path->samples = static_cast<float(*)[3]>(std::malloc(sizeof(float[3]) * size_t(count)));
    path->sampleLengths = static_cast<float*>(std::malloc(sizeof(float) * size_t(count)));
    if (!path->samples || !path->sampleLengths) {
      FreeSamples(path);
      path->dirty = 0;
      return;
    }
    path->sampleCount = count;
  }
  std::memcpy(path->samples[0], path->first->pos, sizeof(float[3]));
  path->sampleLengths[0] = 0;
  float running = 0;
  int32_t at = 1;
  for (ChPathKeyStruct* k = path->first; k->next; k = k->next) {
    // The key's distance is taken before its own segment is added. Segments of length 3 and 5 give
    // the three keys 0, 3 and 8.
    k->distance = running;
    for (int32_t s = 1; s <= ChPathSamplesPerSegment; ++s, ++at) {
      float* point = path->samples[at];
      // The buffer comes from malloc, so in 2D the third component must be set here before dz
      // reads it.
      point[2] = 0;
      MathEvaluateCubic(dim, float(s) / float(ChPathSamplesPerSegment), k->a, k->b, k->c, k->d,
                        point);
      const float* before = path->samples[at - 1];
      float dx = point[0] - before[0], dy = point[1] - before[1], dz = point[2] - before[2];
      // The length is the sum of the straight steps between samples, so it is a close
      // approximation of the true arc length, not the exact value.
      running += MathSqrtf(dx * dx + dy * dy + dz * dz);
      path->sampleLengths[at] = running;
    }
  }
  path->length = running;
  path->last->distance = running;
  path->dirty = 0;
}

// A Bezier segment lies within the hull of its end points and tangent points, so the box encloses
// the curve but may be larger than it. Automatic tangents are read as ChPathUpdateCurve last left
// them.
int32_t ChPathGetBoundingBox(ChPathStruct* path, float* min, float* max) {
  if (!path || path->size == 0 || !min || !max) return 0;
  float lo[3], hi[3];
  std::memcpy(lo, path->first->pos, sizeof lo);
  std::memcpy(hi, path->first->pos, sizeof hi);
  for (ChPathKeyStruct* k = path->first; k; k = k->next) {
    for (const float* p : {k->pos, k->leftTangent, k->rightTangent}) {
      for (int i = 0; i < 3; ++i) {
        if (p[i] < lo[i]) lo[i] = p[i];
        if (p[i] > hi[i]) hi[i] = p[i];
      }
    }
  }
  CopyOut(path, lo, min);
  CopyOut(path, hi, max);
  return 1;
}

// Reports 0 below three keys even if the flag is set, in agreement with Closed.
int32_t ChPathGetClosed(ChPathStruct* path) { return path && path->size >= 3 ? path->closed : 0; }

void ChPathGetCurrentValue(ChPathStruct* path, float* out) {
  if (path && out) CopyOut(path, path->currentValue, out);
}

int32_t ChPathGetSelected(ChPathStruct* path) { return path ? path->selected : 0; }
int32_t ChPathKeyGetSelected(ChPathKeyStruct* key) { return key ? key->selected : 0; }

// Relies on the list being in frame order: the first locked key strictly later than frame is the
// answer. Without one, next is left alone.
int32_t ChPathNextKeyframe(ChPathStruct* path, float frame, float* next) {
  if (!path || !next) return 0;
  for (ChPathKeyStruct* k = path->first; k; k = k->next) {
    if (k->locked && k->frame > frame) {
      *next = k->frame;
      return 1;
    }
  }
  return 0;
}

int32_t ChPathPreviousKeyframe(ChPathStruct* path, float frame, float* previous) {
  if (!path || !previous) return 0;
  for (ChPathKeyStruct* k = path->last; k; k = k->previous) {
    if (k->locked && k->frame < frame) {
      *previous = k->frame;
      return 1;
    }
  }
  return 0;
}

void ChPathEvaluate(ChPathStruct* path, float frame, float* out) {
  if (!out) return;
  if (!path) {
    // Without a path the dimension is unknown, so only the two components that any caller has room
    // for are cleared.
    out[0] = out[1] = 0;
    return;
  }
  // The current value is the result while the path has no keys or no timing channel. With keys but
  // an empty timing channel it is replaced by the first point.
  CopyOut(path, path->currentValue, out);
  if (path->size == 0 || !path->timing) return;
  if (ChGetSize(path->timing) <= 0) {
    CopyOut(path, path->first->pos, out);
    return;
  }
  float percent = ChGetInterpolatedValue(path->timing, frame);
  // On a closed path percentages beyond 100 go round again: 125 becomes 25, and 100 becomes 0,
  // which is the same point. An open path stops at its last key instead.
  if (ChPathGetClosed(path)) percent = std::fmod(percent, 100.0f);
  // With a length of 8 and a percentage of 25, d is 2.
  float d = float(double(ChPathLength(path)) * double(percent) / 100.0);
  float point[3];
  PointAtDistance(path, d, point);
  CopyOut(path, point, out);
}

// Edits.

ChPathKeyStruct* ChPathAddKey(ChPathStruct* path, float frame, const float* position) {
  if (!path || !position) return nullptr;
  ChannelStruct* timing = path->timing;
  ChPathKeyStruct* after = nullptr;
  bool placed = path->size == 0;
  if (!placed && ChGetSize(timing) > 0) {
    float firstFrame = ChKeyGetFrame(ChGetKeyFromIndex(timing, 0));
    float lastFrame = ChKeyGetFrame(ChGetKeyFromIndex(timing, ChGetSize(timing) - 1));
    // Outside the range of the timing keys the place follows from the frame alone: before the
    // first one the key goes to the front, after the last one to the end.
    if (frame < firstFrame - ChKeyTolerance) {
      placed = true;
    } else if (frame > lastFrame + ChKeyTolerance) {
      after = path->last;
      placed = true;
    }
  }
  if (!placed) {
    // A frame that already has a key moves that key, so no second key is made within the
    // tolerance.
    if (ChPathKeyStruct* existing = ChPathGetKeyByFrame(path, frame)) {
      ChPathMoveKey(path, existing, position);
      return existing;
    }
    // The new key goes where the path is at this frame. With keys at distances 0, 3 and 8 and a
    // timing value of 50, d is 4 and the key follows the one at 3. ChPathLength also brings the
    // distances up to date for the search.
    float d = ChGetInterpolatedValue(timing, frame) / 100.0f * ChPathLength(path);
    after = path->last;
    while (after && !(after->distance - ChKeyTolerance <= d)) after = after->previous;
    if (!after) after = path->first;
  }
  ChPathKeyStruct* key = ChPathKeyAllocate();
  if (!key) return nullptr;
  key->frame = frame;
  StorePoint(path, key->pos, position);
  // The key must be in the list before it is locked, because LockNewKey raises the indices of the
  // keys behind it. SyncTiming comes last and needs both.
  ChPathKeyInsertAfter(path, after, key);
  LockNewKey(path, key);
  SyncTiming(path);
  return key;
}

void ChPathRemoveKey(ChPathStruct* path, ChPathKeyStruct** keyPointer) {
  if (!path || path->size == 0 || !keyPointer || !*keyPointer) return;
  ChPathKeyStruct* key = *keyPointer;
  if (ChPathGetKeyIndex(path, key) < 0) return;
  // The key is unlinked and the size lowered before the timing channel is touched, so that a
  // callback from the channel sees the path without it.
  if (key->previous) {
    key->previous->next = key->next;
  } else {
    path->first = key->next;
  }
  if (key->next) {
    key->next->previous = key->previous;
  } else {
    path->last = key->previous;
  }
  --path->size;
  ChannelStruct* timing = path->timing;
  if (ChGetSize(timing) > 0) {
    if (path->size == 0) {
      // ChPathClear does nothing on a path of size 0, so the samples have to be released here.
      FreeSamples(path);
      ChClear(timing);
    } else if (ValidLock(path, key)) {
      ChRemoveKey(timing, ChKeyGetFrame(ChGetKeyFromIndex(timing, key->lockIndex)));
    }
  }
  delete key;
  *keyPointer = nullptr;
  path->dirty = 1;
  if (path->size > 0) {
    // Removing a timing key shifts the later indices down, so they are looked up again by frame
    // before SyncTiming writes through them.
    IndicesFollowFrames(path);
    SyncTiming(path);
  }
}

void ChPathMoveKey(ChPathStruct* path, ChPathKeyStruct* key, const float* position) {
  if (!path || !key || !position) return;
  float to[3];
  StorePoint(path, to, position);
  // Tangents set by hand keep their offset from the key: moving it from 1 to 4 takes a tangent at
  // 0 to 3. Automatic ones are recomputed with the curve.
  if (!key->automatic) {
    for (int i = 0; i < 3; ++i) {
      float offset = to[i] - key->pos[i];
      key->leftTangent[i] += offset;
      key->rightTangent[i] += offset;
    }
  }
  std::memcpy(key->pos, to, sizeof to);
  path->dirty = 1;
  SyncTiming(path);
}

void ChPathMoveTangent(ChPathStruct* path, ChPathKeyStruct* key, int32_t right,
                       const float* point) {
  if (!path || !key || !point) return;
  const int32_t dim = path->dimension;
  float* self = right ? key->rightTangent : key->leftTangent;
  float* other = right ? key->leftTangent : key->rightTangent;
  // From now on the tangents are the user's; otherwise the next curve update would overwrite them.
  key->automatic = 0;
  StorePoint(path, self, point);
  const float* p = key->pos;
  // Continuity 1 turns the other tangent to point the opposite way and keeps its length. With the
  // key at (0,0), the moved tangent at (3,4) and the other one 2 long, D is (0.6,0.8) and the
  // other lands on (-1.2,-1.6). The epsilon test avoids dividing by zero when the tangent sits on
  // the key.
  if (key->continuity == 1) {
    float l2 = 0, d2 = 0, D[3] = {0, 0, 0};
    for (int32_t i = 0; i < dim; ++i) {
      l2 += (other[i] - p[i]) * (other[i] - p[i]);
      D[i] = self[i] - p[i];
      d2 += D[i] * D[i];
    }
    float L = MathSqrtf(l2), dl = MathSqrtf(d2);
    for (int32_t i = 0; i < dim; ++i) {
      if (dl > MathEpsilon) D[i] /= dl;
      other[i] = p[i] - D[i] * L;
    }
  } else if (key->continuity == 2) {
    for (int32_t i = 0; i < dim; ++i) {
      other[i] = float(double(p[i]) - (double(self[i]) - double(p[i])));
    }
  }
  path->dirty = 1;
  SyncTiming(path);
}

void ChPathMoveByIndex(ChPathStruct* path, int32_t what, int32_t index, const float* point) {
  ChPathKeyStruct* key = ChPathGetKeyByIndex(path, index);
  switch (what) {
    case ChPathWhatKey: ChPathMoveKey(path, key, point); break;
    case ChPathWhatLeftTangent: ChPathMoveTangent(path, key, 0, point); break;
    case ChPathWhatRightTangent: ChPathMoveTangent(path, key, 1, point); break;
    default: break;
  }
}

// A null key means all keys. Tangents set by hand do not move now; the new value applies to them
// when one is next dragged with ChPathMoveTangent.
void ChPathSetContinuity(ChPathStruct* path, ChPathKeyStruct* key, int32_t continuity) {
  if (!path || continuity < 0 || continuity > 2) return;
  if (key) {
    key->continuity = continuity;
  } else {
    for (ChPathKeyStruct* k = path->first; k; k = k->next) k->continuity = continuity;
  }
  path->dirty = 1;
}

void ChPathSetClosed(ChPathStruct* path, int32_t closed) {
  if (!path) return;
  if (closed && !path->closed && path->size >= 2) {
    // Closing makes SyncTiming overwrite the last key's position, so it is saved first. For (0,0),
    // (5,0), (5,5) the saved point is (5,5), the last key becomes (0,0), and reopening puts (5,5)
    // back. Closing a path that is already closed must not save again, or that point would be
    // lost.
    std::memcpy(path->savedLastPos, path->last->pos, sizeof path->savedLastPos);
  } else if (!closed && path->closed && path->size >= 2) {
    std::memcpy(path->last->pos, path->savedLastPos, sizeof path->savedLastPos);
  }
  path->closed = closed;
  path->dirty = 1;
  SyncTiming(path);
}

void ChPathSetCurrentValue(ChPathStruct* path, const float* value) {
  if (path && value) StorePoint(path, path->currentValue, value);
}

void ChPathSetTransform(ChPathStruct* path, const MathMatrix matrix) {
  if (!path || !matrix || MathMatrixIsEqual(matrix, path->transform)) return;
  MathMatrixCopy(matrix, path->transform);
  // The flag lets the two point conversions return at once when there is nothing to transform.
  path->identity = MathMatrixIsIdentity(matrix);
  if (path->identity) {
    MathMatrixCopy(matrix, path->inverse);
  } else {
    // A singular transform leaves the identity as its inverse.
    MathMatrixInvert(matrix, path->inverse);
  }
}

namespace {

void Transform(const ChPathStruct* path, const MathMatrix m, float* point) {
  float x = point[0], y = point[1], z = path->dimension == 3 ? point[2] : 0.0f;
  float r[3];
  // Points are row vectors, with the translation in row 3: an identity matrix whose row 3 starts
  // with 10, 0, 0 takes (1,2) to (11,2). The fourth column is not used, so there is no perspective
  // division.
  for (int j = 0; j < 3; ++j) r[j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j];
  CopyOut(path, r, point);
}

// Applies fn to one point with the path's dimension-many components.
template <typename Fn>
void EachMovablePoint(ChPathStruct* path, Fn&& fn) {
  for (ChPathKeyStruct* k = path->first; k; k = k->next) {
    fn(k->pos);
    // Automatic tangents are skipped because the curve update derives them from the points that
    // were moved.
    if (!k->automatic) {
      fn(k->leftTangent);
      fn(k->rightTangent);
    }
  }
  // The saved end point moves along, so that a closed path reopens in the right place after an
  // edit.
  fn(path->savedLastPos);
}

}  // namespace

void ChPathLocalToWorld(ChPathStruct* path, float* point) {
  if (path && point && !path->identity) Transform(path, path->transform, point);
}

void ChPathWorldToLocal(ChPathStruct* path, float* point) {
  if (path && point && !path->identity) Transform(path, path->inverse, point);
}

void ChPathTranslate(ChPathStruct* path, const float* offset) {
  if (!path || !offset) return;
  const int32_t dim = path->dimension;
  EachMovablePoint(path, [&](float* p) {
    for (int32_t i = 0; i < dim; ++i) p[i] += offset[i];
  });
  path->dirty = 1;
  SyncTiming(path);
}

// Scales about the origin of the path's own space, not about its centre. Unequal factors change
// the share of the length each segment has, so the timing percentages are written afresh.
void ChPathScale(ChPathStruct* path, const float* factors) {
  if (!path || !factors) return;
  const int32_t dim = path->dimension;
  EachMovablePoint(path, [&](float* p) {
    for (int32_t i = 0; i < dim; ++i) p[i] *= factors[i];
  });
  path->dirty = 1;
  SyncTiming(path);
}

void ChPathSetSelected(ChPathStruct* path, int32_t selected) {
  if (path) path->selected = selected;
}

// A null key sets the state of all keys in the path.
void ChPathKeySetSelected(ChPathStruct* path, ChPathKeyStruct* key, int32_t selected) {
  if (!path) return;
  if (key) {
    key->selected = selected;
    return;
  }
  for (ChPathKeyStruct* k = path->first; k; k = k->next) k->selected = selected;
}

void ChPathBackup(ChPathStruct* path) {
  if (!path) return;
  ChPathKeyStruct *first, *last;
  // The new copy is complete before the old backup is freed, so running out of memory leaves the
  // earlier backup in place. There is one level of backup, holding the keys and the closed flag.
  if (!CopyKeyList(path->first, &first, &last)) return;
  FreeKeyList(path->backup.first);
  path->backup.first = first;
  path->backup.last = last;
  path->backup.size = path->size;
  path->backup.closed = path->closed;
}

void ChPathUndo(ChPathStruct* path) {
  if (!path) return;
  // The present keys and the backup trade places, so a second undo brings the edits back.
  ChPathBackupStruct present{path->size, path->first, path->last, path->closed};
  path->size = path->backup.size;
  path->first = path->backup.first;
  path->last = path->backup.last;
  path->closed = path->backup.closed;
  path->backup = present;
  path->length = 0;
  // The samples belong to the keys that were just swapped out and must not be read for the
  // restored ones. Key pointers obtained earlier now refer to keys in the backup list.
  FreeSamples(path);
  path->dirty = 1;
}

// Prints the state as stored, without updating a dirty curve, so the length and distances may date
// from before the last edit. The closed line shows the raw flag, whatever the number of keys.
void ChPathDump(ChPathStruct* path) {
  if (!path) return;
  std::printf("Name = %s\n", path->name ? path->name : "");
  std::printf("Size = %d\n", path->size);
  std::printf("Length = %g\n", double(path->length));
  std::printf("Cache.size = %d\n", path->sampleCount);
  std::printf("First = %d\n", Ref(path->first));
  std::printf("Last  = %d\n", Ref(path->last));
  std::printf("Channel = %d\n", Ref(path->timing));
  std::printf("Closed = %s\n", path->closed ? "TRUE" : "FALSE");
  std::printf("Keys:\n");
  for (ChPathKeyStruct* k = path->first; k; k = k->next) {
    auto three = [](const char* label, const float* v) {
      std::printf("\t%s = %g %g %g\n", label, double(v[0]), double(v[1]), double(v[2]));
    };
    std::printf("\tFrame = %g\n", double(k->frame));
    three("Pos", k->pos);
    std::printf("\tKey = %d\n", Ref(k));
    std::printf("\tPrevious = %d\n", Ref(k->previous));
    std::printf("\tNext = %d\n", Ref(k->next));
    three("a", k->a);
    three("b", k->b);
    three("c", k->c);
    three("d", k->d);
    std::printf("\tLength = %g\n", double(k->distance));
    std::printf("\tLocked = %s\n", k->locked ? "TRUE" : "FALSE");
    std::printf("\tIndex = %d\n", k->lockIndex);
  }
}
