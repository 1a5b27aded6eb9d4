/*
 * Keeps snapshots of a warp's displacement map as keys in a singly linked list sorted by frame,
 * and rebuilds the current map for a frame between keys by linear or cubic blending. A lookup
 * picks the neighbouring keys and the fraction between them, or one key to copy outright. The
 * blend is then split by rows over worker threads, each writing straight into the warp's map. The
 * cubic form reads its weights from a shared table, so WarpAnimComputeTm must have run before any
 * cubic blend.
 */
#include "warp/warp_anim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imgproc/mp.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Row k holds the t^3, t^2, t and constant coefficients of the k-th cubic Bezier weight; row 0
// expands (1 - t)^3.
float bm[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};
float WarpAnimTm[WarpAnimTmRows][4];

// Tabulates the four weights at evenly spaced t, both ends included. At t = 0.5 they would be
// 0.125, 0.375, 0.375, 0.125. Until this has run the table is all zero, and a cubic blend would
// write zeros.
void WarpAnimComputeTm() {
  for (int i = 0; i < WarpAnimTmRows; ++i) {
    const float t = float(i) / float(WarpAnimTmRows - 1);
    const float p[4] = {t * t * t, t * t, t, 1.0f};
    for (int k = 0; k < 4; ++k) WarpAnimTm[i][k] = p[0] * bm[k][0] + p[1] * bm[k][1] + p[2] * bm[k][2] + p[3] * bm[k][3];
  }
}

namespace {

size_t entries(const Warp* w) { return size_t(w->width) * size_t(w->height); }

}  // namespace

// The new key owns a copy of the current map and is not linked into the list; that is left to the
// caller. Null when the warp has no map or an allocation fails, with nothing leaked.
WarpAnim* WarpAnimNew(Warp* warp, int32_t frame) {
  if (!warp->map) return nullptr;
  auto* key = static_cast<WarpAnim*>(WarpAllocate(sizeof(WarpAnim)));
  if (!key) return nullptr;
  key->map = static_cast<WarpEntry*>(WarpAllocate(entries(warp) * sizeof(WarpEntry)));
  if (!key->map) {
    std::free(key);
    return nullptr;
  }
  key->frame = frame;
  key->next = nullptr;
  WarpAnimSaveMap(warp, key);
  return key;
}

// Frees the key without unlinking it, so it must already be out of the list.
void WarpAnimDelete(WarpAnim* key) {
  std::free(key->map);
  std::free(key);
}

// Copies width x height entries, so the key's map must have been made at the warp's present size.
void WarpAnimSaveMap(Warp* warp, WarpAnim* key) {
  if (warp->map) std::memcpy(key->map, warp->map, entries(warp) * sizeof(WarpEntry));
}

void WarpAnimLoadMap(Warp* warp, const WarpAnim* key) {
  if (warp->map) std::memcpy(warp->map, key->map, entries(warp) * sizeof(WarpEntry));
}

// Overwrites the key already at this frame, else inserts a new one in ascending order, which the
// searches below depend on. Returns 0, with the list unchanged, when there is no map or no memory.
int32_t WarpAnimSetKey(Warp* warp, int32_t frame) {
  // Walking the links rather than the keys lets an insertion at the head, in the middle or at the
  // end use the same two assignments.
  WarpAnim** link = &warp->keys;
  while (*link && (*link)->frame < frame) link = &(*link)->next;
  if (*link && (*link)->frame == frame) {
    if (!warp->map) return 0;
    WarpAnimSaveMap(warp, *link);
    return 1;
  }
  WarpAnim* key = WarpAnimNew(warp, frame);
  if (!key) return 0;
  key->next = *link;
  *link = key;
  return 1;
}

int32_t WarpAnimRemoveKey(Warp* warp, int32_t frame) {
  for (WarpAnim** link = &warp->keys; *link; link = &(*link)->next)
    if ((*link)->frame == frame) {
      WarpAnim* key = *link;
      *link = key->next;
      WarpAnimDelete(key);
      return 1;
    }
  return 0;
}

WarpAnim* GetKey(const Warp* warp, int32_t frame) {
  for (WarpAnim* k = warp->keys; k; k = k->next)
    if (k->frame == frame) return k;
  return nullptr;
}

int32_t WarpAnimGetNextKey(const Warp* warp, int32_t frame) {
  for (const WarpAnim* k = warp->keys; k; k = k->next)
    if (k->frame > frame) return k->frame;
  return -1;
}

// Stops at the first key not before the frame, so the last one passed is the nearest earlier key;
// -1 when there is none.
int32_t WarpAnimGetPreviousKey(const Warp* warp, int32_t frame) {
  int32_t found = -1;
  for (const WarpAnim* k = warp->keys; k && k->frame < frame; k = k->next) found = k->frame;
  return found;
}

int32_t WarpAnimGetFirstKey(const Warp* warp) { return warp->keys ? warp->keys->frame : -1; }

int32_t WarpAnimGetLastKey(const Warp* warp) {
  const WarpAnim* k = warp->keys;
  if (!k) return -1;
  while (k->next) k = k->next;
  return k->frame;
}

void ShowKeys(const Warp* warp) {
  std::printf("Keys (");
  for (const WarpAnim* k = warp->keys; k; k = k->next) std::printf("%d ", k->frame);
  std::printf(")\n");
}

void WarpAnimCurrentFromKey(Warp* warp, int32_t frame) {
  if (const WarpAnim* k = GetKey(warp, frame)) WarpAnimLoadMap(warp, k);
}

namespace {

// The keys around a frame: K0 K1 K2 K3 and t, or only the key to load.
struct Choice {
  const WarpAnim *k0 = nullptr, *k1 = nullptr, *k2 = nullptr, *k3 = nullptr;
  const WarpAnim* load = nullptr;
  float t = 0;
};

// With keys at 10, 20, 30 and 40, frame 25 gives k0 to k3 = 10, 20, 30, 40 and t = 0.5. A lone
// key, or a frame outside the keyed range, yields only `load`; no keys leaves everything null.
Choice choose(const Warp* warp, float f) {
  Choice c;
  const WarpAnim* first = warp->keys;
  if (!first) return c;
  if (!first->next || f < float(first->frame)) {
    c.load = first;
    return c;
  }
  const WarpAnim *before = first, *k1 = first, *k2 = first->next;
  // The strict comparison makes a frame exactly on a later key end its segment: frame 20 gives k1
  // = 10, k2 = 20, t = 1.
  while (k2 && float(k2->frame) < f) {
    before = k1;
    k1 = k2;
    k2 = k2->next;
  }
  if (!k2) {
    c.load = k1;
    return c;
  }
  // At either end of the list the missing outer neighbour is replaced by the segment's own end
  // key.
  c.k0 = k1 == first ? k1 : before;
  c.k1 = k1;
  c.k2 = k2;
  c.k3 = k2->next ? k2->next : k2;
  c.t = (f - float(k1->frame)) / (float(k2->frame) - float(k1->frame));
  return c;
}

// The cubic's tangents can overshoot the 16-bit range; the value is held at its ends.
int16_t stored(float v) { return int16_t(int32_t(std::min(std::max(v, -32768.0f), 32767.0f))); }

// Truncates towards zero: halfway between 3 and 4 gives 3, between -3 and -4 gives -3. There is no
// clamp, as t within 0 to 1 keeps the result between its inputs.
int16_t linear(int16_t a, int16_t b, float t) { return int16_t(int32_t(float(a) * (1.0f - t) + float(b) * t)); }

struct Weights {
  float w[4];
};

// The curve runs from k1 to k2; k0 and k3 only shape the inner control points. For 0, 100, 200,
// 300 these are 160 and 140, and the weights 0.125, 0.375, 0.375, 0.125 give 150.
int16_t cubic(int32_t k0, int32_t k1, int32_t k2, int32_t k3, const Weights& w) {
  const float c1 = float(k1) + 0.3f * float(k2 - k0);
  const float c2 = float(k2) + 0.3f * float(k1 - k3);
  return stored(((w.w[0] * float(k1) + w.w[1] * c1) + w.w[2] * c2) + w.w[3] * float(k2));
}

// One blend pass over whole rows, or over the sample rows and columns of a grid: the row range
// is split over the workers, each writing only its own rows.
struct Blend {
  Warp* warp;
  const WarpEntry *k0, *k1, *k2, *k3;
  float t;
  Weights weights;
  const WarpGrid* grid;  // null: every entry
  bool cubic;
};

void blendEntry(const Blend& b, size_t e) {
  WarpEntry& out = b.warp->map[e];
  if (b.cubic) {
    out.x = cubic(b.k0[e].x, b.k1[e].x, b.k2[e].x, b.k3[e].x, b.weights);
    out.y = cubic(b.k0[e].y, b.k1[e].y, b.k2[e].y, b.k3[e].y, b.weights);
  } else {
    out.x = linear(b.k1[e].x, b.k2[e].x, b.t);
    out.y = linear(b.k1[e].y, b.k2[e].y, b.t);
  }
}

#if defined(__SSE2__)
// Eight 16-bit values as two vectors of floats.
inline void widen(const int16_t* p, __m128& lo, __m128& hi) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // The shift fills each lane with its sign bit; interleaved as the upper halves, these make
  // correctly signed 32-bit integers.
  const __m128i sign = _mm_srai_epi16(v, 15);
  lo = _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, sign));
  hi = _mm_cvtepi32_ps(_mm_unpackhi_epi16(v, sign));
}
// Truncated towards zero and held in the 16-bit range, as the scalar forms store them.
inline void narrow(int16_t* p, __m128 lo, __m128 hi) {
  const __m128 top = _mm_set1_ps(32767.0f), bottom = _mm_set1_ps(-32768.0f);
  lo = _mm_min_ps(_mm_max_ps(lo, bottom), top);
  hi = _mm_min_ps(_mm_max_ps(hi, bottom), top);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(_mm_cvttps_epi32(lo), _mm_cvttps_epi32(hi)));
}
#endif

// n 16-bit values of a row, linear: the same operations in the same order in every lane.
void linearRow(const int16_t* a, const int16_t* z, int16_t* o, size_t n, float t) {
  const float u = 1.0f - t;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128 vu = _mm_set1_ps(u), vt = _mm_set1_ps(t);
  for (; i + 8 <= n; i += 8) {
    __m128 a0, a1, z0, z1;
    widen(a + i, a0, a1);
    widen(z + i, z0, z1);
    narrow(o + i, _mm_add_ps(_mm_mul_ps(a0, vu), _mm_mul_ps(z0, vt)), _mm_add_ps(_mm_mul_ps(a1, vu), _mm_mul_ps(z1, vt)));
  }
#endif
  // Finishes the values left over from the groups of eight, or the whole row without SSE2: a width
  // of 5 gives 10 values, 8 in the vector loop and 2 here.
  for (; i < n; ++i) o[i] = int16_t(int32_t(float(a[i]) * u + float(z[i]) * t));
}

void cubicRow(const int16_t* k0, const int16_t* k1, const int16_t* k2, const int16_t* k3, int16_t* o, size_t n,
              const Weights& w) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128 w0 = _mm_set1_ps(w.w[0]), w1 = _mm_set1_ps(w.w[1]), w2 = _mm_set1_ps(w.w[2]), w3 = _mm_set1_ps(w.w[3]);
  const __m128 tangent = _mm_set1_ps(0.3f);
  for (; i + 8 <= n; i += 8) {
    __m128 f0[2], f1[2], f2[2], f3[2], out[2];
    widen(k0 + i, f0[0], f0[1]);
    widen(k1 + i, f1[0], f1[1]);
    widen(k2 + i, f2[0], f2[1]);
    widen(k3 + i, f3[0], f3[1]);
    for (int h = 0; h < 2; ++h) {
      // The differences of 16-bit values are exact in single precision.
      const __m128 c1 = _mm_add_ps(f1[h], _mm_mul_ps(tangent, _mm_sub_ps(f2[h], f0[h])));
      // Operand order follows the scalar cubic, so a value comes out alike whether it falls in the
      // vector loop or the remainder.
      const __m128 c2 = _mm_add_ps(f2[h], _mm_mul_ps(tangent, _mm_sub_ps(f1[h], f3[h])));
      out[h] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, f1[h]), _mm_mul_ps(w1, c1)), _mm_mul_ps(w2, c2)),
                          _mm_mul_ps(w3, f2[h]));
    }
    narrow(o + i, out[0], out[1]);
  }
#endif
  for (; i < n; ++i) o[i] = cubic(k0[i], k1[i], k2[i], k3[i], w);
}

// Runs in each worker on its own share of rows. With a grid, r indexes the grid's row list rather
// than the map, and entries off the grid keep their old values.
void BlendFork(const Blend* b) {
  int32_t first, count;
  MpForkInfo(&first, &count);
  const size_t width = size_t(b->warp->width);
  for (int32_t r = first; r < first + count; ++r) {
    if (!b->grid) {
      // A row of entries is 2 x width 16-bit values, x and y alike.
      const size_t row = size_t(r) * width;
      // Treating the row as one run of 16-bit values needs WarpEntry to be exactly x followed by
      // y, without padding.
      int16_t* o = &b->warp->map[row].x;
      if (b->cubic)
        cubicRow(&b->k0[row].x, &b->k1[row].x, &b->k2[row].x, &b->k3[row].x, o, 2 * width, b->weights);
      else
        linearRow(&b->k1[row].x, &b->k2[row].x, o, 2 * width, b->t);
    } else {
      const size_t row = size_t(b->grid->rows[size_t(r)]) * width;
      for (int32_t c : b->grid->columns) blendEntry(*b, row + size_t(c));
    }
  }
}

void run(Blend& b) {
  const int32_t rows = b.grid ? int32_t(b.grid->rows.size()) : b.warp->height;
  // The Blend sits on the caller's stack, so this relies on the call returning only after the
  // workers have finished.
  MpForkVar(BlendFork, rows, 1, static_cast<const Blend*>(&b));
}

Weights rowOf(float t) {
  // Takes the table row at or below t without interpolating: t = 0.5 gives 99.5, hence index 99.
  // The clamp keeps a t outside 0 to 1 inside the table.
  const int32_t i = std::clamp(int32_t(t * 199.0f), 0, WarpAnimTmRows - 1);
  return Weights{{WarpAnimTm[i][0], WarpAnimTm[i][1], WarpAnimTm[i][2], WarpAnimTm[i][3]}};
}

void blend(Warp* warp, const WarpAnim* k0, const WarpAnim* k1, const WarpAnim* k2, const WarpAnim* k3, float t,
           const WarpGrid* grid, bool isCubic) {
  if (!warp->map) return;
  Blend b{warp, k0->map, k1->map, k2->map, k3->map, t, isCubic ? rowOf(t) : Weights{}, grid, isCubic};
  run(b);
}

}  // namespace

void WarpAnimLinearMap(Warp* warp, const WarpAnim* k1, const WarpAnim* k2, float t) {
  // The outer keys are only placeholders here, since the linear path reads just k1 and k2.
  blend(warp, k1, k1, k2, k2, t, nullptr, false);
}

void WarpAnimLinearGrid(Warp* warp, const WarpAnim* k1, const WarpAnim* k2, float t, int32_t step) {
  const WarpGrid g = WarpSampleGrid(warp, step);
  blend(warp, k1, k1, k2, k2, t, &g, false);
}

void WarpAnimCubicMap(Warp* warp, const WarpAnim* k0, const WarpAnim* k1, const WarpAnim* k2,
                      const WarpAnim* k3, float t) {
  blend(warp, k0, k1, k2, k3, t, nullptr, true);
}

void WarpAnimCubicGrid(Warp* warp, const WarpAnim* k0, const WarpAnim* k1, const WarpAnim* k2,
                       const WarpAnim* k3, float t, int32_t step) {
  const WarpGrid g = WarpSampleGrid(warp, step);
  blend(warp, k0, k1, k2, k3, t, &g, true);
}

// Without keys the map stays as it is. A step above 1 refreshes only the sample grid's entries,
// leaving the others stale until a full blend or a load.
void WarpAnimCurrentFromLinear(Warp* warp, float frame, int32_t step) {
  const Choice c = choose(warp, frame);
  if (c.load) WarpAnimLoadMap(warp, c.load);
  if (!c.k1) return;
  if (step <= 1)
    WarpAnimLinearMap(warp, c.k1, c.k2, c.t);
  else
    WarpAnimLinearGrid(warp, c.k1, c.k2, c.t, step);
}

void WarpAnimCurrentFromCubic(Warp* warp, float frame, int32_t step) {
  const Choice c = choose(warp, frame);
  if (c.load) WarpAnimLoadMap(warp, c.load);
  // k1 is null both when a single key was loaded above and when there are no keys, so no blend
  // follows.
  if (!c.k1) return;
  if (step < 2)
    WarpAnimCubicMap(warp, c.k0, c.k1, c.k2, c.k3, c.t);
  else
    WarpAnimCubicGrid(warp, c.k0, c.k1, c.k2, c.k3, c.t, step);
}
