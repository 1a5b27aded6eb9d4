#include "effects/dissolve.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "desktop/editing_curve.h"
#include "imgproc/mp.h"
#include "model/mo_video.h"
#include "base/clock.h"
#include "base/neighbours.h"
#include "shell/graphics.h"
#include "zevezazave/frameGeometry.h"

uint32_t DissolveTimeHardware = 0;
uint32_t DissolveTimeSoftware = 0;
int32_t RealTimeProcess = 0;
int32_t (*DissolveUsecRead)(int restart) = UsecRead;

namespace {

// ---- kernels ----

// The tables and pictures the workers read; set before each fork.
struct Tables {
  uint8_t a1[256], b1[256], a2[256], b2[256];
  int32_t lr[256], lg[256], lb[256];
};
Tables K;
const uint8_t* KA = nullptr;
const uint8_t* KB = nullptr;
uint8_t* KD = nullptr;
int32_t KDepth = 3;
bool KDarker = false;

// True when line y (0 at the bottom) belongs to the first field.
bool firstField(int32_t y) { return ((y & 1) != 0) == (NeighbourVideoStandard() == NeighbourVideoFieldDominance()); }

void blendTables(float w, uint8_t* ta, uint8_t* tb) {
  for (int v = 0; v < 256; ++v) {
    tb[v] = uint8_t(int(float(v) * w));
    ta[v] = uint8_t(v - tb[v]);
  }
}

// Lighter and darker wins scale the incoming picture up over the first half and the
// outgoing one down over the second.
void rampTables(float w, uint8_t* sa, uint8_t* sb) {
  float second = w < 0.5f ? 2.0f * w : 1.0f;
  float first = w < 0.5f ? 1.0f : 2.0f * (1.0f - w);
  for (int v = 0; v < 256; ++v) {
    sb[v] = uint8_t(int(float(v) * second));
    sa[v] = uint8_t(int(float(v) * first));
  }
}

void blendPixels(int32_t first, int32_t count, const uint8_t* ta, const uint8_t* tb) {
  size_t from = size_t(first) * size_t(KDepth), to = from + size_t(count) * size_t(KDepth);
  size_t n = to - from, i = from;
  for (size_t r = n % 4; r > 0; --r, ++i) KD[i] = uint8_t(ta[KA[i]] + tb[KB[i]]);
  for (; i < to; i += 4) {
    KD[i] = uint8_t(ta[KA[i]] + tb[KB[i]]);
    KD[i + 1] = uint8_t(ta[KA[i + 1]] + tb[KB[i + 1]]);
    KD[i + 2] = uint8_t(ta[KA[i + 2]] + tb[KB[i + 2]]);
    KD[i + 3] = uint8_t(ta[KA[i + 3]] + tb[KB[i + 3]]);
  }
}

// The colour is blue, green, red; a 32-bit pixel has its alpha in byte 0 before them. The
// winner is chosen by its colour alone and its alpha is copied as it is.
void winPixels(int32_t first, int32_t count, const uint8_t* sa, const uint8_t* sb) {
  const bool alpha = KDepth == 4;
  const size_t colour = alpha ? 1 : 0;
  for (int32_t p = first; p < first + count; ++p) {
    size_t i = size_t(p) * size_t(KDepth), c0 = i + colour;
    uint8_t a[3], b[3];
    for (int c = 0; c < 3; ++c) {
      a[c] = sa[KDarker ? 255 - KA[c0 + c] : KA[c0 + c]];
      b[c] = sb[KDarker ? 255 - KB[c0 + c] : KB[c0 + c]];
    }
    int32_t la = K.lb[a[0]] + K.lg[a[1]] + K.lr[a[2]];
    int32_t lb = K.lb[b[0]] + K.lg[b[1]] + K.lr[b[2]];
    const bool bWins = la < lb;
    const uint8_t* won = bWins ? b : a;
    for (int c = 0; c < 3; ++c) KD[c0 + c] = KDarker ? uint8_t(255 - won[c]) : won[c];
    if (alpha) KD[i] = bWins ? KB[i] : KA[i];
  }
}

using PixelKernel = void (*)(int32_t first, int32_t count, const uint8_t* t1, const uint8_t* t2);
PixelKernel KKernel = blendPixels;

void oneFieldWorker() {
  int32_t first = 0, count = 0;
  MpForkInfo(&first, &count);
  KKernel(first, count, K.a1, K.b1);
}

// Each line takes the tables of its field.
void fieldWorker() {
  int32_t first = 0, count = 0;
  MpForkInfo(&first, &count);
  int32_t width = FrameWidth > 0 ? FrameWidth : 1;
  for (int32_t p = first; p < first + count;) {
    int32_t y = p / width;
    int32_t lineEnd = std::min(first + count, (y + 1) * width);
    if (firstField(y)) KKernel(p, lineEnd - p, K.a1, K.b1);
    else KKernel(p, lineEnd - p, K.a2, K.b2);
    p = lineEnd;
  }
}

void setPictures(const uint8_t* a, const uint8_t* b, uint8_t* d) {
  KA = a;
  KB = b;
  KD = d;
  KDepth = FramePixelSize > 0 ? FrameByteSize / FramePixelSize : 3;
}

void runKernel(PixelKernel kernel, bool fields) {
  KKernel = kernel;
  MpFork(fields ? fieldWorker : oneFieldWorker, FramePixelSize, 0);
}

// The two sources and the result: the frame store moves whole blocks into and out of them.
std::vector<uint8_t>& frameBuffer(int which) {
  static std::vector<uint8_t> buffers[3];
  std::vector<uint8_t>& b = buffers[which];
  if (b.size() != FrameTransferSize()) b.assign(FrameTransferSize(), 0);
  return b;
}

}  // namespace

void DissolveCompute(long frame, long length, RenderingModes mode, ChannelStruct* curve, float* first,
                     float* second) {
  if (curve) {
    // The mixing curve holds the outgoing share in percent; a group is read through its
    // first leaf.
    ChannelStruct* leaf = curve;
    while (leaf->child) leaf = leaf->child;
    *first = float(1.0 - double(ChGetInterpolatedValue(leaf, float(frame) + 1.0f)) / 100.0);
    *second = mode == RENDER_FIELDS
                  ? float(1.0 - double(ChGetInterpolatedValue(leaf, float(frame) + 1.5f)) / 100.0)
                  : *first;
    return;
  }
  float x = float(frame + 1) / float(length + 1);
  *first = SCurve(0.5f, 0.5f, x);
  *second = mode == RENDER_FIELDS ? SCurve(0.5f, 0.5f, (float(frame) + 1.5f) / float(length + 1)) : *first;
}

int DissolveSpecialCase(float m1, float m2) {
  if (m1 == 0.0f && m2 == 0.0f) return -1;
  if (m1 == 1.0f && m2 == 1.0f) return 1;
  return 0;
}

void DissolveMixPictures(const uint8_t* front, const uint8_t* back, uint8_t* result, float m1, float m2,
                         int16_t type) {
  switch (DissolveSpecialCase(m1, m2)) {
    case -1: std::memcpy(result, back, size_t(FrameByteSize)); break;
    case 1: std::memcpy(result, front, size_t(FrameByteSize)); break;
    default: Dissolve(front, back, result, 1.0f - m1, 1.0f - m2, type);
  }
}

void DissolveBlendSoftware(const uint8_t* a, const uint8_t* b, uint8_t* d, float w1, float w2) {
  if (FramePixelSize <= 0) return;
  setPictures(a, b, d);
  const bool fields = w1 != w2;
  blendTables(w1, K.a1, K.b1);
  if (fields) blendTables(w2, K.a2, K.b2);
  runKernel(blendPixels, fields);
}

// The graphics blend: the weight of each field goes into the alpha planes (8 bits), A is
// written, then B blended over it by that alpha, each byte rounded to the nearest.
void DissolveBlendHardware(const uint8_t* a, const uint8_t* b, uint8_t* d, float w1, float w2) {
  if (FramePixelSize <= 0) return;
  setPictures(a, b, d);
  uint16_t ha[2][256], hb[2][256];
  const float w[2] = {w1, w2};
  for (int f = 0; f < 2; ++f) {
    const float clamped = std::clamp(w[f], 0.0f, 1.0f);
    const int alpha = int(clamped * 255.0f + 0.5f);
    for (int v = 0; v < 256; ++v) {
      hb[f][v] = uint16_t(v * alpha);
      ha[f][v] = uint16_t(v * (255 - alpha));
    }
  }
  const int32_t width = FrameWidth > 0 ? FrameWidth : FramePixelSize;
  for (int32_t p = 0; p < FramePixelSize;) {
    const int32_t y = p / width;
    const int32_t lineEnd = std::min(FramePixelSize, (y + 1) * width);
    const int f = firstField(y) ? 0 : 1;
    for (size_t i = size_t(p) * size_t(KDepth), e = size_t(lineEnd) * size_t(KDepth); i < e; ++i)
      KD[i] = uint8_t((ha[f][KA[i]] + hb[f][KB[i]] + 127) / 255);
    p = lineEnd;
  }
}

void Dissolve(const uint8_t* a, const uint8_t* b, uint8_t* d, float w1, float w2, int16_t type) {
  if (type < 0 || type > 2 || FramePixelSize <= 0) return;
  if (type == 0) {
    // With alpha planes and a whole frame on screen the faster of the two blends runs, as
    // the last run of each measured; both start at 0, so software runs first.
    if (GraphicsAlpha && !Tiles) {
      DissolveUsecRead(1);
      if (DissolveTimeHardware < DissolveTimeSoftware) {
        DissolveBlendHardware(a, b, d, w1, w2);
        DissolveTimeHardware = uint32_t(DissolveUsecRead(1));
      } else {
        DissolveBlendSoftware(a, b, d, w1, w2);
        DissolveTimeSoftware = uint32_t(DissolveUsecRead(1));
      }
      return;
    }
    DissolveBlendSoftware(a, b, d, w1, w2);
    return;
  }
  setPictures(a, b, d);
  const bool fields = w1 != w2;
  for (int v = 0; v < 256; ++v) {
    K.lr[v] = 79 * v;
    K.lg[v] = 156 * v;
    K.lb[v] = 21 * v;
  }
  rampTables(w1, K.a1, K.b1);
  if (fields) rampTables(w2, K.a2, K.b2);
  KDarker = type == 2;
  runKernel(winPixels, fields);
}

int32_t RealTimePossible() {
  if (GraphicsAlpha) RealTimeProcess = 1;
  return 1;
}

void DissolveRenderFrame(DissolveTypes type, ClipFrame* outgoing, ClipFrame* incoming, float first, float second,
                         ClipFrame* result) {
  if (!outgoing || !incoming || !result || !ModelNeighbours.ReadFrame || !ModelNeighbours.WriteFrame) return;
  std::vector<uint8_t>& a = frameBuffer(0);
  std::vector<uint8_t>& b = frameBuffer(1);
  std::vector<uint8_t>& c = frameBuffer(2);
  ModelNeighbours.ReadFrame(outgoing->No, a.data());
  ModelNeighbours.ReadFrame(incoming->No, b.data());
  Dissolve(a.data(), b.data(), c.data(), first, second, int16_t(type));
  int32_t n = clipstore::allocFreeFrame();
  // A full store leaves the frame black.
  if (n < 0) return;
  result->No = n;
  std::memset(result->Bytes, 0, sizeof result->Bytes);
  result->State = FilterFlag(outgoing->State | incoming->State, 1);
  ModelNeighbours.WriteFrame(n, c.data());
}

