// Key tables and span workers: every per-pixel decision of the raw matte sits in lookup
// tables rebuilt when a setting changes; the workers only look up and take maxima.
#include <algorithm>
#include <array>
#include <vector>

#include "channels/channel.h"
#include "colour/corrRender.h"
#include "imgproc/ip_filters.h"
#include "imgproc/mp.h"
#include "keyer/keyInstance.h"
#include "platform/forkjoin/forkjoin.h"
#include "zevezazave/frameGeometry.h"

// Turns the keyer's channel settings into lookup tables and runs forked span workers that send
// each converted pixel through them to a raw matte byte. Settings go first into the component
// tables and the output table; KeyRunKeyWorker then picks the worker for the current range, and
// KeyMatteOutput applies curve and mask to give the front and back mattes. The workers take their
// parameters from file-level variables, which must be set before the fork. KeyChanTable holds
// values copied from KeyMatteOutLut, so it has to be rebuilt after that table changes.
uint8_t KeyChannelLutTable[3][1024];
uint8_t KeyMatteOutLut[256];
uint16_t KeyLevelsLut[256];
uint8_t KeyGreyRamp[256][3];
uint8_t KeyChanTable[256][256];
uint32_t KeyHistogramCounts[256];

namespace {
// Set before each fork, only read by the workers.
const uint8_t* WorkerSource = nullptr;
uint8_t* WorkerMatte = nullptr;
bool WorkerCounts = false;
float WorkerSoftness = 1.0f;
// One set of counters a worker, added into KeyHistogramCounts after the fork.
std::vector<std::array<uint32_t, 256>> WorkerHistograms;

float Value(ChannelStruct* c) { return ChGetCurrentValue(c); }

// Gives 0 from a1 to a2, 255 at or beyond a0 and a3, and a linear ramp between. With 50, 100, 150,
// 200 the low slope is 5.1, so entry 75 gives 25 * 5.1, truncated to 127.
void FillTable(int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t enabled, uint8_t* table,
               int32_t entries, int32_t key, bool hue) {
  if (!enabled) {
    // Zero cannot raise the maximum taken in ColourWorker, so a disabled component has no say. The
    // fill covers 1024 bytes whatever the entry count, so the table must be that long.
    std::fill(table, table + 1024, uint8_t(0));
    return;
  }
  // With a0 equal to a1 the ramp branch is not reached, so the 255 merely avoids a division by
  // zero; the high side works the same way.
  const float sL = a1 - a0 == 0 ? 255.0f : float(255.0 / double(a1 - a0));
  const float sH = a3 - a2 == 0 ? 255.0f : float(255.0 / double(a3 - a2));
  for (int32_t v = 0; v < entries; ++v) {
    int32_t w = v;
    if (hue) {
      // Hue is a circle of 256, so each entry is moved to the turn nearest the key. With key 240,
      // entry 20 lies below 113 and becomes 276, 36 above the key instead of 220 below it.
      if (v > key + 128) w = v - 256;
      else if (v < key - 127) w = v + 256;
    }
    int32_t e;
    if (w < a1) e = w <= a0 ? 255 : int32_t(float(a1 - w) * sL);
    else if (w <= a2) e = 0;
    else if (w < a3) e = int32_t(float(w - a2) * sH);
    else e = 255;
    table[v] = uint8_t(std::clamp(e, 0, 255));
  }
}

struct BreakPoints {
  int32_t a0, a1, a2, a3;
};
// Tolerance sets the inner points and softness the outer ones; g widens the outer ones alone. Key
// 100, tolerances 20 and 30, softnesses 10 and 15 and g 0 give 70, 80, 130, 145.
BreakPoints Points(ChannelStruct* key, ChannelStruct* lowTol, ChannelStruct* highTol,
                   ChannelStruct* lowSoft, ChannelStruct* highSoft, float g) {
  const float k = Value(key), tl = Value(lowTol), th = Value(highTol);
  const float sl = Value(lowSoft), sh = Value(highSoft);
  return {int32_t(((k - tl) - sl) - g), int32_t(k - tl), int32_t(th + k), int32_t((sh + (k + th)) + g)};
}

// One row per worker id, so counting needs no lock. KeyRunKeyWorker must have sized the rows
// before the fork.
uint32_t* Counters() { return WorkerHistograms[size_t(m_get_myid())].data(); }

// Runs pixel(source pixel, matte byte) over every pixel of the spans this worker takes.
template <class Pixel>
void ForEachSpanPixel(Pixel pixel) {
  while (MpSpanNext()) {
    int32_t offset = 0, pixels = 0, x = 0, y = 0;
    MpSpanInfo(&offset, &pixels, &x, &y);
    const uint8_t* src = WorkerSource + 3 * size_t(offset);
    uint8_t* dst = WorkerMatte + offset;
    for (int32_t i = 0; i < pixels; ++i, src += 3) pixel(src, dst[i]);
  }
}

// The colour-range worker over the tables of bytes b1, b2, b3 of each pixel.
template <int B1, int B2, int B3>
void ColourWorker(const KeySpaceState& s) {
  // With no component enabled or no key picked, the matte becomes 255 without passing
  // KeyMatteOutLut, and nothing is counted. The range comes from MpForkInfo, not from the spans.
  if (!(s.flag1 || s.flag2 || s.flag3) || !s.keySet) {
    int32_t offset = 0, count = 0;
    MpForkInfo(&offset, &count);
    std::fill(WorkerMatte + offset, WorkerMatte + offset + count, uint8_t(255));
    return;
  }
  uint32_t* counts = WorkerCounts ? Counters() : nullptr;
  const uint8_t *t1 = KeyChannelLutTable[0], *t2 = KeyChannelLutTable[1], *t3 = KeyChannelLutTable[2];
  ForEachSpanPixel([&](const uint8_t* src, uint8_t& out) {
    // The component furthest from the key decides: table values 0, 51 and 20 give 51. The
    // histogram counts this value before levels, lift, gain and inversion.
    const uint8_t m = std::max({t1[src[B1]], t2[src[B2]], t3[src[B3]]});
    if (counts) ++counts[m];
    out = KeyMatteOutLut[m];
  });
}
}  // namespace

void KeyChannelLut(int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t enabled, uint8_t* table) {
  FillTable(a0, a1, a2, a3, enabled, table, 1024, 0, false);
}

void KeyHueLut(int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t enabled, uint8_t* table) {
  const int32_t key = KeyCurrent ? int32_t(Value(KeyCurrent->channels.hls.key1)) : 0;
  FillTable(a0, a1, a2, a3, enabled, table, 512, key, true);
}

// Ranges outside 0 to 2 return with the tables untouched, since the channel-difference range uses
// KeyChanTable instead.
void KeyBuildSpaceLuts(uint8_t* t1, uint8_t* t2, uint8_t* t3, int32_t extra) {
  KeyStruct* k = KeyCurrent;
  if (!k || k->keyRange < 0 || k->keyRange > 2) return;
  const KeySpaceChannels* spaces[3] = {&k->channels.rgb, &k->channels.yuv, &k->channels.hls};
  const KeySpaceState* states[3] = {&k->rgb, &k->yuv, &k->hls};
  const KeySpaceChannels& c = *spaces[k->keyRange];
  const KeySpaceState& s = *states[k->keyRange];
  const float g = float(extra);
  const BreakPoints p1 = Points(c.key1, c.lowTol1, c.highTol1, c.lowSoft1, c.highSoft1, g);
  const BreakPoints p2 = Points(c.key2, c.lowTol2, c.highTol2, c.lowSoft2, c.highSoft2, g);
  const BreakPoints p3 = Points(c.key3, c.lowTol3, c.highTol3, c.lowSoft3, c.highSoft3, g);
  // Component 1 of the HLS space is the circular one; the other components take the straight
  // table.
  if (k->keyRange == 2) KeyHueLut(p1.a0, p1.a1, p1.a2, p1.a3, s.flag1, t1);
  else KeyChannelLut(p1.a0, p1.a1, p1.a2, p1.a3, s.flag1, t1);
  KeyChannelLut(p2.a0, p2.a1, p2.a2, p2.a3, s.flag2, t2);
  KeyChannelLut(p3.a0, p3.a1, p3.a2, p3.a3, s.flag3, t3);
}

void KeyBuildLuts() {
  KeyBuildSpaceLuts(KeyChannelLutTable[0], KeyChannelLutTable[1], KeyChannelLutTable[2], 0);
  KeyDirty.matteStale = 1;
}

// Applies levels, then lift, then gain in percent, then the clamp and last the inversion. A level
// of 100 with lift 10 and gain 150 becomes 165, or 90 when inverted.
void KeyBuildOutputLut() {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  const KeyChannels& c = k->channels;
  const float lift = Value(c.lift);
  const float g = float(double(Value(c.gain)) / 100.0);
  for (int i = 0; i < 256; ++i) KeyLevelsLut[i] = uint16_t(i);
  CorrRenderComputeHistLut(KeyLevelsLut, int32_t(Value(c.histoMinIn)), int32_t(Value(c.histoMaxIn)),
                           int32_t(Value(c.histoMinOut)), int32_t(Value(c.histoMaxOut)));
  for (int i = 0; i < 256; ++i) {
    int32_t v = int32_t((float(KeyLevelsLut[i]) + lift) * g);
    v = std::clamp(v, 0, 255);
    if (k->invertOn) v = 255 - v;
    KeyMatteOutLut[i] = uint8_t(v);
    KeyGreyRamp[i][0] = KeyGreyRamp[i][1] = KeyGreyRamp[i][2] = uint8_t(i);
  }
  KeyDirty.matteStale = 1;
}

// Rows are the value of the other channels, columns the key channel. At softness 100, row 50 and
// column 200 give 255 - 150 = 105, which is then looked up in KeyMatteOutLut.
void KeyBuildChanTable() {
  if (!KeyCurrent) return;
  const float s = float(double(Value(KeyCurrent->channels.softness)) / 100.0);
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c) {
      const int32_t v = int32_t(255.0f - (float(c) - float(r) * s));
      KeyChanTable[r][c] = v < 0 ? KeyMatteOutLut[0] : v > 255 ? KeyMatteOutLut[255] : KeyMatteOutLut[v];
    }
}

// The template arguments are the bytes read by tables 1, 2 and 3. Red is component 1 but byte 2,
// as pixels are stored blue, green, red.
void KeyWorkerRGB() { ColourWorker<2, 1, 0>(KeyCurrent->rgb); }
void KeyWorkerYUV() { ColourWorker<1, 0, 2>(KeyCurrent->yuv); }
void KeyWorkerHLS() { ColourWorker<0, 1, 2>(KeyCurrent->hls); }

void KeyWorkerCHAN() {
  const int32_t channel = KeyCurrent->chanChannel;
  if (channel < 0 || channel > 2) return;
  const bool more = KeyCurrent->chanMore != 0;
  // Byte of the key component and of the two others (bytes are blue, green, red).
  static constexpr int32_t KeyByte[3] = {2, 1, 0};
  static constexpr int32_t Others[3][2] = {{1, 0}, {2, 0}, {2, 1}};
  const int32_t kb = KeyByte[channel], ob1 = Others[channel][0], ob2 = Others[channel][1];
  uint32_t* counts = WorkerCounts ? Counters() : nullptr;
  const float s = WorkerSoftness;
  ForEachSpanPixel([&](const uint8_t* src, uint8_t& out) {
    const uint8_t k = src[kb];
    // Compares the key channel with the smaller of the other two when chanMore is set, else with
    // the larger.
    const uint8_t o = more ? std::min(src[ob1], src[ob2]) : std::max(src[ob1], src[ob2]);
    if (!counts) {
      out = KeyChanTable[o][k];
      return;
    }
    // The same formula and clamp as in KeyBuildChanTable, worked out here because the histogram
    // needs the value before the output table. Change both together, or the matte will differ
    // between playing and standing still.
    const int32_t v = std::clamp(int32_t(255.0f - (float(k) - float(o) * s)), 0, 255);
    ++counts[v];
    out = KeyMatteOutLut[v];
  });
}

void KeyRunKeyWorker() {
  KeyStruct* k = KeyCurrent;
  if (!k || k->keyRange < 0 || k->keyRange > 3) return;
  static void (*const workers[4])() = {KeyWorkerRGB, KeyWorkerYUV, KeyWorkerHLS, KeyWorkerCHAN};
  WorkerSource = KeyBuffers.converted;
  WorkerMatte = KeyBuffers.matte;
  WorkerCounts = !KeyNoHistogram && !KeyPlaying;
  WorkerSoftness = float(double(Value(k->channels.softness)) / 100.0);
  // The table serves the run without counting; the counting run computes its values directly, so
  // the rebuild is left out there.
  if (k->keyRange == 3 && !WorkerCounts) KeyBuildChanTable();
  if (WorkerCounts) {
    std::fill(std::begin(KeyHistogramCounts), std::end(KeyHistogramCounts), 0u);
    // Sizes one row per processor and zeroes them all, so counts from the previous run do not
    // carry over.
    WorkerHistograms.assign(size_t(std::max(1, m_get_numprocs())), {});
  }
  MpFork(workers[k->keyRange], FramePixelSize, 0);
  if (WorkerCounts)
    for (const auto& h : WorkerHistograms)
      for (int i = 0; i < 256; ++i) KeyHistogramCounts[i] += h[size_t(i)];
}

// ---- matte outputs ----

namespace {
// What one output run hands to its workers: matte and mask are indexed by pixel, and curve by
// matte value, so curve needs 256 bytes.
struct OutputJob {
  int32_t which;
  const uint8_t* matte;
  uint8_t* destination;
  const uint8_t* mask;
  const uint8_t* curve;
  int32_t rule;  // 0 curve only, 1 cut, 2 add
  bool bytes;    // one byte a pixel, else the first byte of four
};
OutputJob Job{};

void OutputWorker() {
  const OutputJob& j = Job;
  while (MpSpanNext()) {
    int32_t offset = 0, pixels = 0, x = 0, y = 0;
    MpSpanInfo(&offset, &pixels, &x, &y);
    for (int32_t p = offset; p < offset + pixels; ++p) {
      const uint8_t c = j.curve[j.matte[p]];
      uint8_t v = c;
      const uint8_t k = j.rule ? j.mask[p] : 0;
      if (k) {
        const float keep = float(1.0 - double(k) / 255.0);
        // With curve value 200 and mask 51, keep is 0.8: a cut gives 160, an add 51 + 160 = 211. A
        // mask of 255 forces 0 or 255.
        v = j.rule == 1 ? uint8_t(float(c) * keep) : uint8_t(std::min(255.0f, float(k) + float(c) * keep));
      }
      // In the four-byte layout the other three bytes of the pixel stay as they are, so the matte
      // can change without the colour being written again.
      j.destination[j.bytes ? size_t(p) : 4 * size_t(p)] = v;
    }
  }
}
}  // namespace

void KeyBoxFilter(uint8_t* plane, int32_t width, int32_t height, uint8_t* destination) {
  IP_Channel_Rect_Filter(plane, width, height, 8, destination, 8);
}

void KeyMatteOutput(int32_t which, const uint8_t* matte, uint8_t* destination, const uint8_t* mask,
                    const uint8_t* curve) {
  KeyStruct* k = KeyCurrent;
  if (!k || !matte || !destination || !curve) return;
  // The front output takes the opposite sense of the back one, so a mask that cuts one adds to the
  // other. In mode 0 without inversion the front is cut and the back is added to.
  const bool inv = which == 0 ? !k->invertOn : k->invertOn != 0;
  int32_t rule = 0;
  if (k->maskOn) {
    // With the mask on but no mask plane, the destination and the stale flags are left alone.
    if (!mask) return;
    if (k->maskMode == 0 || k->maskMode == 2) rule = inv ? 1 : 2;
    else if (k->maskMode == 1 || k->maskMode == 3) rule = inv ? 2 : 1;
    else return;
  }
  Job = {which, matte, destination, mask, curve, rule, KeyEngineMode != 0};
  MpFork(OutputWorker, FramePixelSize, 0);
  KeyDirty.viewStale = 1;
}

void KeyBuildMatteOutputs() {
  KeyMatteOutput(0, KeyBuffers.matte, KeyBuffers.frontMatte, KeyBuffers.mask, KeyMatteCurveTables[0].bytes);
  KeyMatteOutput(1, KeyBuffers.matte, KeyBuffers.backMatte, KeyBuffers.mask, KeyMatteCurveTables[1].bytes);
  KeyDirty.outputsStale = 0;
}

// Works in place, matte and destination being the same plane. That relies on KeyEngineMode being
// nonzero: each byte is then read before it is written, while the four-byte layout would overwrite
// pixels not yet read.
void KeyBuildEngineMatte(int32_t front) {
  if (front) KeyMatteOutput(0, KeyBuffers.matte, KeyBuffers.matte, KeyBuffers.mask, KeyMatteCurveTables[0].bytes);
  else KeyMatteOutput(1, KeyBuffers.matte, KeyBuffers.matte, KeyBuffers.mask, KeyMatteCurveTables[1].bytes);
  KeyDirty.outputsStale = 0;
}
