// Keys of a warp map: whole copies of the map taken at frames, and the current map rebuilt
// from them by a linear or a cubic Bezier blend. The blends split their rows over the
// processors and give the same entries on any number of them.
#pragma once

#include <cstdint>

#include "warp/warp_map.h"

struct WarpAnim {
  int32_t frame;
  WarpEntry* map;  // a private copy of width x height entries
  WarpAnim* next;
};

// The Bezier basis, rows for t^3, t^2, t and 1.
extern float bm[4][4];
// Bernstein weights (1-t)^3, 3t(1-t)^2, 3t^2(1-t), t^3 for t = i / 199.
constexpr int WarpAnimTmRows = 200;
extern float WarpAnimTm[WarpAnimTmRows][4];
void WarpAnimComputeTm();

// A key at the frame holding a fresh copy of the current map, not linked; null when memory is
// short (nothing left allocated).
WarpAnim* WarpAnimNew(Warp* warp, int32_t frame);
void WarpAnimDelete(WarpAnim* key);
// Stores the current map as the key at the frame (overwriting one there, else linking a new
// one in frame order): 1, or 0 with the keys unchanged when the copy cannot be made.
int32_t WarpAnimSetKey(Warp* warp, int32_t frame);
// Unlinks and frees the key at the frame: 1, or 0 when there is none.
int32_t WarpAnimRemoveKey(Warp* warp, int32_t frame);
WarpAnim* GetKey(const Warp* warp, int32_t frame);
// Frames of keys, or -1 for none.
int32_t WarpAnimGetNextKey(const Warp* warp, int32_t frame);
int32_t WarpAnimGetPreviousKey(const Warp* warp, int32_t frame);
int32_t WarpAnimGetFirstKey(const Warp* warp);
int32_t WarpAnimGetLastKey(const Warp* warp);
// "Keys (5 10 20 )" and a new line on standard output.
void ShowKeys(const Warp* warp);

void WarpAnimSaveMap(Warp* warp, WarpAnim* key);
void WarpAnimLoadMap(Warp* warp, const WarpAnim* key);
void WarpAnimCurrentFromKey(Warp* warp, int32_t frame);

// Rebuild the current map at a fractional frame: every entry for a step of 1 (below 2 for the
// cubic blend), else only the sample grid of the step. Before the first key and with one key
// the first key is loaded, beyond the last the last; no keys leave the map as it is.
void WarpAnimCurrentFromLinear(Warp* warp, float frame, int32_t step);
void WarpAnimCurrentFromCubic(Warp* warp, float frame, int32_t step);

// The blends between chosen keys, at t in [0, 1].
void WarpAnimLinearMap(Warp* warp, const WarpAnim* k1, const WarpAnim* k2, float t);
void WarpAnimLinearGrid(Warp* warp, const WarpAnim* k1, const WarpAnim* k2, float t, int32_t step);
void WarpAnimCubicMap(Warp* warp, const WarpAnim* k0, const WarpAnim* k1, const WarpAnim* k2,
                      const WarpAnim* k3, float t);
void WarpAnimCubicGrid(Warp* warp, const WarpAnim* k0, const WarpAnim* k1, const WarpAnim* k2,
                       const WarpAnim* k3, float t, int32_t step);
