#include "effects/timewarp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "desktop/desktop.h"
#include "desktop/editing.h"
#include "effects/random15.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_filters.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

int32_t TimewarpConstantSpeed = 1;
NumericRecord TimewarpLengthNumeric = {{30}, {1}, {10000}, 1};
NumericRecord TimewarpFramesNumeric = {{10}, {1}, {10000}, 1};
NumericRecord TimewarpFrameNumeric = {{1}, {1}, {10000}, 1};
NumericRecord TimewarpMixNumeric = {{.FloatValue = 2.0f}, {.FloatMin = 0.0f}, {.FloatMax = 1000.0f}, 0.1f};
NumericRecord TimewarpPreTrailNumeric = {{.FloatValue = 1.0f}, {.FloatMin = 0.0f}, {.FloatMax = 1000.0f}, 0.1f};
NumericRecord TimewarpPostTrailNumeric = {{.FloatValue = 1.0f}, {.FloatMin = 0.0f}, {.FloatMax = 1000.0f}, 0.1f};
NumericRecord TimewarpPreWeightNumeric = {{100}, {0}, {100}, 1};
NumericRecord TimewarpPostWeightNumeric = {{100}, {0}, {100}, 1};
int32_t TimewarpFieldMode = 0;
int32_t TimewarpTrailMode = 0;
int32_t TimewarpDirty = 0;
int32_t TimewarpSourceLength = 0;
ClipFrame* TimewarpSourceFrames = nullptr;
int32_t TimewarpUpdateMode = 1;
ChannelStruct* TimewarpChannels[TimewarpChannelCount] = {};
ChannelEditorStruct* TimewarpEditor = nullptr;
TimewarpCacheEntry TimewarpCache[TimewarpCacheSize];

namespace {

constexpr int MessageTimewarpProgress = 270;
constexpr int ErrorStoreFull = 113;

// Result buffers A and B, then the cache's buffers.
uint8_t* Buffers[2 + TimewarpCacheSize];
std::vector<float> Weights;
// The software accumulator's storage when the frame store keeps none (a machine whose
// graphics accumulate): the blend is always computed in memory.
std::vector<int32_t> OwnAccumulator;

int32_t outputFrames() { return TimewarpConstantSpeed ? TimewarpLengthNumeric.Value : TimewarpFramesNumeric.Value; }

void bindBuffers() {
  uint8_t* const named[2 + TimewarpCacheSize] = {FrameA, FrameB, FrameC, FrameD, FrameE, FrameF,
                                                 FrameG, FrameH, FrameI, FrameJ, FrameK, FrameL,
                                                 FrameM, FrameN, FrameO, FrameP, FrameQ};
  for (int i = 0; i < 2 + TimewarpCacheSize; ++i) Buffers[i] = named[i];
  for (int i = 0; i < TimewarpCacheSize; ++i) TimewarpCache[i].buffer = Buffers[2 + i];
}

bool buffersBound() {
  for (uint8_t* b : Buffers)
    if (!b) return false;
  return true;
}

struct KeptSource {
  bool kept = false, gone = false;
  ClipRecord* clip = nullptr;
  ClipRecord* const* role = nullptr;
  int32_t length = 0;
} Source;
// Renders of a clip under way: they read the source they were given, not the page's.
int32_t ClipRenders = 0;

void emptyCache() {
  for (TimewarpCacheEntry& e : TimewarpCache) e.key = -1.0f, e.age = 0;
}

void readSource(int32_t k, uint8_t* buffer) {
  if (k < 0 || k >= TimewarpSourceLength || !TimewarpSourceFrames || !buffer) return;
  if (ModelNeighbours.ReadFrame) ModelNeighbours.ReadFrame(TimewarpSourceFrames[k].No, buffer);
}

// Accumulates the weighted source frames of the last sampling into dest.
void blend(uint8_t* dest) {
  const int32_t n = 2 * TimewarpSourceLength;
  int32_t* kept = IP_AcbufBuffer;
  if (!IP_AcbufBuffer) {
    OwnAccumulator.assign(size_t(FramePixelSize) * 4, 0);
    IP_AcbufBuffer = OwnAccumulator.data();
  }
  // The accumulation truncates each weighted byte. Weights in 65536ths rather than percent keep
  // that loss under one part in 65536 a frame, so that even a wide window's many frames lose
  // less than the half level the rounded return allows.
  const auto parts = [](float percent) { return percent / 100.0f * 65536.0f; };
  IP_acbuf(IP_AC_CLEAR, 0.0f, dest);
  float W = 0.0f;
  if (!TimewarpFieldMode) {
    for (int32_t k = 0; k + 1 < n; k += 2) {
      const float w = parts(Weights[size_t(k)] + Weights[size_t(k + 1)]);
      if (Weights[size_t(k)] == 0.0f && Weights[size_t(k + 1)] == 0.0f) continue;
      IP_acbuf(IP_AC_ACCUMULATE, w, TimewarpSourceFrame(std::trunc(float(k) * 0.5f + 1.0f)));
      W += w;
    }
  } else {
    for (int32_t k = 0; k < n; ++k) {
      if (Weights[size_t(k)] == 0.0f) continue;
      const float w = parts(Weights[size_t(k)]);
      IP_acbuf(IP_AC_ACCUMULATE, w, TimewarpSourceFrame(float(k) * 0.5f + 1.0f));
      W += w;
    }
  }
  // Half the weights' sum added first makes the truncating return round the mean to the nearest
  // level: a blend of identical frames gives that frame back.
  IP_acbuf(IP_AC_ADD, W * 0.5f, nullptr);
  IP_acbuf(IP_AC_RETURN, 1.0f / W, dest);
  IP_AcbufBuffer = kept;
}

// A mix or trail within its field's range, whatever a clip's curve or record holds: a wider
// window would be sampled over millions of frames for every frame.
float held(float v, const NumericRecord& field) {
  return std::isfinite(v) ? std::clamp(v, field.FloatMin, field.FloatMax) : field.FloatMin;
}

// Samples [start, end) every 0.02 output frames, adding weight(u) to the sampled field.
template <class Weight>
void sample(float start, float end, Weight weight) {
  const auto add = [&](float u) {
    const int32_t i = TimewarpWeightIndex(TimewarpSourcePosition(u));
    Weights[size_t(i)] += weight(u);
  };
  float u = start;
  for (; u < end; u = float(double(u) + 0.02)) {
    add(u);
    if (float(double(u) + 0.02) <= u) break;
  }
  // Far from frame 0 a step of 0.02 rounds back to the same float, which would never reach the
  // end: the rest of the window is sampled by count, each sample at the float nearest it.
  if (u < end)
    for (int64_t s = 1;; ++s) {
      const float v = float(double(u) + 0.02 * double(s));
      if (!(v < end)) break;
      add(v);
    }
}

ChannelStruct* timingChannel() { return TimewarpChannels[1]; }

}  // namespace

void TimewarpSourceKeep(ClipRecord* clip, ClipRecord* const* role, int32_t length) {
  Source = KeptSource{true, false, clip, role, length};
  TimewarpSourceRefresh();
}

void TimewarpSourceRelease() { Source = KeptSource{}; }

bool TimewarpSourceRefresh() {
  if (!Source.kept || ClipRenders > 0) return !Source.gone;
  // The desktop clears the roles holding a record it deletes.
  if (Source.clip && Source.role && *Source.role != Source.clip) {
    Source.clip = nullptr;
    Source.gone = true;
  }
  const ClipRecord* c = Source.clip;
  if (c) TimewarpSourceLength = std::max(0, std::min(c->Frames, Source.length));
  else TimewarpSourceLength = Source.gone ? 0 : Source.length;
  TimewarpSourceFrames = c ? c->Frame : nullptr;
  return !Source.gone;
}

uint8_t* TimewarpResultA() { return Buffers[0]; }
uint8_t* TimewarpResultB() { return Buffers[1]; }
const float* TimewarpWeights() { return Weights.data(); }

float TimewarpSourcePosition(float t) {
  const double L = TimewarpSourceLength;
  float s;
  if (TimewarpConstantSpeed) {
    const double n = TimewarpLengthNumeric.Value != 0 ? TimewarpLengthNumeric.Value : 1;
    s = std::floor(float((double(t) - 0.5) * L / n + 1.0));
  } else {
    const float v = timingChannel() ? ChGetInterpolatedValue(timingChannel(), t + 0.5f) : 1.0f;
    s = std::trunc(v + 0.5f);
  }
  if (s < 1.0f) s = 1.0f;
  if (s > float(L + 1.0)) s = float(L + 1.0);
  return s;
}

int32_t TimewarpWeightIndex(float p) {
  const int32_t last = 2 * TimewarpSourceLength - 1;
  int32_t i = int32_t(std::trunc(2.0 * (double(p) - 1.0)));
  if (i > last) i = last;
  if (i < 0) i = 0;
  return i;
}

int32_t TimewarpCacheVictim(int32_t exclude) {
  for (int32_t i = 0; i < TimewarpCacheSize; ++i)
    if (TimewarpCache[i].key == -1.0f && i != exclude) return i;
  int32_t best = -1;
  uint32_t oldest = 0;
  for (int32_t i = 0; i < TimewarpCacheSize; ++i)
    if (i != exclude && TimewarpCache[i].age > oldest) best = i, oldest = TimewarpCache[i].age;
  if (best >= 0) return best;
  // Every entry served this output frame: any one will do. The generator's range is exactly
  // 0..32767, so the index stays within the cache.
  int32_t i = int32_t(std::trunc(double(EffectRandom()) / double(EffectRandomMax) * 14.0));
  if (i == exclude) i = (i + 1) % TimewarpCacheSize;
  return i;
}

uint8_t* TimewarpSourceFrame(float p) {
  const float L = float(TimewarpSourceLength);
  float q = p - 1.0f;
  if (q < 0.0f) q = 0.0f;
  if (q >= L) q = L - 0.5f;
  if (q < 0.0f) q = 0.0f;
  const int32_t k = int32_t(std::trunc(q));
  const bool second = q != std::trunc(q);
  const float key = TimewarpFieldMode && second ? float(k) + 0.5f : float(k);
  for (TimewarpCacheEntry& e : TimewarpCache)
    if (e.key == key) {
      e.age = 0;
      return e.buffer;
    }
  const int32_t e = TimewarpCacheVictim();
  TimewarpCacheEntry& first = TimewarpCache[e];
  first.age = 0;
  first.key = float(k);
  readSource(k, first.buffer);
  if (!TimewarpFieldMode) return first.buffer;
  TimewarpCacheEntry& other = TimewarpCache[TimewarpCacheVictim(e)];
  IP_DeInterlace_Buffer(first.buffer, other.buffer, 2, 0, 24);
  other.age = 0;
  other.key = float(k) + 0.5f;
  IP_DeInterlace_Buffer(first.buffer, first.buffer, 1, 0, 24);
  return second ? other.buffer : first.buffer;
}

float TimewarpTrailWeight(float total, float distance, float weightPercent) {
  // A trail side of no length (a window narrowed to its least) weighs the instant fully.
  double r = total > 0.0f ? double(distance) / double(total) : 0.0;
  r = r < 0.0 ? 0.0 : r > 1.0 ? 1.0 : r;
  double p = double(weightPercent) / 100.0;
  p = p < 0.0 ? 0.0 : p > 1.0 ? 1.0 : p;
  return float((1.0 - r) + r * p);
}

void TimewarpRenderFrame(uint8_t* dest, float t) {
  const float N = float(outputFrames());
  if (t < 1.0f) t = 1.0f;
  if (t > N + 0.5f) t = N + 0.5f;
  const float centre = TimewarpSourcePosition(t);
  for (TimewarpCacheEntry& e : TimewarpCache) ++e.age;
  const size_t n = size_t(2 * (TimewarpSourceLength > 0 ? TimewarpSourceLength : 0));
  if (Weights.size() < n) Weights.resize(n);
  std::fill(Weights.begin(), Weights.end(), 0.0f);
  if (n == 0 || !dest) {
    TimewarpDirty = 0;
    return;
  }
  if (!TimewarpConstantSpeed && TimewarpTrailMode) {
    const float a = held(ChGetInterpolatedValue(TimewarpChannels[5], t), TimewarpPreTrailNumeric);
    const float b = held(ChGetInterpolatedValue(TimewarpChannels[6], t), TimewarpPostTrailNumeric);
    float start = t - a, end = t + b;
    if (end - start < 0.1f) start = t, end = t + 0.02f;
    const float pre = float(TimewarpPreWeightNumeric.Value), post = float(TimewarpPostWeightNumeric.Value);
    sample(start, end, [&](float u) {
      if (b > 0.0f && t <= u && u <= end) return TimewarpTrailWeight(end - t, u - t, post);
      if (a > 0.0f && start <= u && u <= t) return TimewarpTrailWeight(t - start, t - u, pre);
      return 1.0f;
    });
  } else {
    const double m = held(TimewarpMixNumeric.FloatValue, TimewarpMixNumeric);
    const float start = float(double(t) - m / 2.0);
    float end = float(double(t) + m / 2.0);
    if (start == t) end = float(double(t) + 0.02);
    sample(start, end, [](float) { return 1.0f; });
  }
  float S = 0.0f;
  for (size_t i = 0; i < n; ++i) S += Weights[i];
  if (S > 0.01f) {
    for (size_t i = 0; i < n; ++i) Weights[i] = Weights[i] / S * 100.0f;
    S = 100.0f;
  }
  if (S == 0.0f)
    std::memcpy(dest, TimewarpSourceFrame(centre), size_t(FrameByteSize));
  else
    blend(dest);
  TimewarpDirty = 0;
}

void TimewarpRenderFields(int32_t n) {
  TimewarpRenderFrame(Buffers[0], float(n) - 0.25f);
  TimewarpRenderFrame(Buffers[1], float(n) + 0.25f);
  IP_Interlace_Buffer(Buffers[0], Buffers[1], Buffers[0], 24);
}

void TimewarpSetupRender() {
  if (TimewarpConstantSpeed) {
    TimewarpFramesNumeric.Value = TimewarpLengthNumeric.Value;
    TimewarpFrameNumeric.Value = 1;
  } else if (SoftEditMenuEnabled) {
    TimewarpFrameNumeric.Value = 1;
  }
  TimewarpFrameNumeric.Max = TimewarpFramesNumeric.Value;
  // The current frame stays within the frames it counts (a longer render may have left it
  // beyond them).
  if (TimewarpFrameNumeric.Value > TimewarpFrameNumeric.Max) TimewarpFrameNumeric.Value = TimewarpFrameNumeric.Max;
  if (TimewarpFrameNumeric.Value < 1) TimewarpFrameNumeric.Value = 1;
  // The frame store's work buffers stay the same for the program's life.
  bindBuffers();
  emptyCache();
  const int32_t L = TimewarpSourceLength > 0 ? TimewarpSourceLength : 0;
  Weights.assign(size_t(L) * 3, 0.0f);
  if (!TimewarpConstantSpeed) TimewarpFrameChanged(0);
  TimewarpDirty = 1;
  CursorChange(1);
}

void TimewarpResetCache() {
  emptyCache();
  TimewarpDirty = 1;
}

namespace {

// The curves whose values the module's fields show, the weights as whole numbers.
struct BoundField {
  int index;
  NumericRecord* field;
  bool whole;
};
const BoundField BoundFields[] = {{3, &TimewarpMixNumeric, false},
                                  {7, &TimewarpPreWeightNumeric, true},
                                  {8, &TimewarpPostWeightNumeric, true},
                                  {5, &TimewarpPreTrailNumeric, false},
                                  {6, &TimewarpPostTrailNumeric, false}};

// Each field takes its curve's current value: the keyed curves', or every curve's. A curve
// handed in by a clip may hold a value past a whole field's range: the field takes the
// nearest it can hold.
void takeCurveValues(bool unkeyedToo) {
  for (const BoundField& b : BoundFields) {
    ChannelStruct* c = TimewarpChannels[b.index];
    if (!c || (ChGetSize(c) == 0 && !unkeyedToo)) continue;
    const float v = ChGetCurrentValue(c);
    if (!std::isfinite(v)) continue;
    if (b.whole)
      b.field->Value = int32_t(std::clamp(double(v), double(b.field->Min), double(b.field->Max)));
    else
      b.field->FloatValue = v;
  }
}

}  // namespace

void TimewarpTakeLoadedValues() { takeCurveValues(true); }

void TimewarpRefreshValues() {
  takeCurveValues(false);
  if (!TimewarpConstantSpeed)
    for (int mode = 0; mode < 2; ++mode)
      for (const BoundField& b : BoundFields) MenuUpdate(b.field, mode);
  TimewarpDirty = 1;
}

void TimewarpFrameChanged(int32_t update) {
  const float n = float(TimewarpFrameNumeric.Value);
  if (TimewarpEditor) CeSetCurrentFrame(TimewarpEditor, n);
  if ((update || TimewarpUpdateMode) && TimewarpChannels[0]) ChUpdateMotion(TimewarpChannels[0], n);
  TimewarpRefreshValues();
  TimewarpDirty = 1;
}

void TimewarpRenderCurrent() {
  if (!TimewarpDirty || !buffersBound()) return;
  TimewarpSourceRefresh();
  CursorChange(0);
  if (TimewarpFieldMode)
    TimewarpRenderFields(TimewarpFrameNumeric.Value);
  else
    TimewarpRenderFrame(Buffers[0], float(TimewarpFrameNumeric.Value));
  CursorChange(1);
}

int TimewarpDoProcess(ClipRecord* source, ClipRecord* destination, long length, float mix,
                      RenderingModes renderMode, ChannelStruct* timing, long start) {
  int result = 0;
  TimewarpMakeChannels();
  if (SoftEditMenuEnabled) start = 0;
  const bool reversed = length < 0;
  length = std::labs(length);
  // A render that cannot fill its clip, or has nothing to read, does nothing.
  if (!source || !destination || source->Frames <= 0 || !source->Frame || !destination->Frame ||
      destination->Frames < length || start < 0) {
    TimewarpFrameChanged(0);
    return 0;
  }
  // A press made before the render started does not stop it.
  if (ModelNeighbours.PointerGetUserInterrupt) ModelNeighbours.PointerGetUserInterrupt();
  const bool swapAtEnd = !TimewarpConstantSpeed && !ForceRenderEnabled;
  {
  struct Rendering {
    Rendering() { ++ClipRenders; }
    ~Rendering() { --ClipRenders; }
  } rendering;
  // The module's speed mode, lengths, current frame, field mode, mix, curves and source come
  // back however the render ends (a full frame store leaves through the error path): the
  // rendered clip may go, and the module must not show or read it after.
  struct Kept {
    int32_t speed = TimewarpConstantSpeed, length = TimewarpLengthNumeric.Value, field = TimewarpFieldMode,
            frames = TimewarpFramesNumeric.Value, sourceLength = TimewarpSourceLength;
    int32_t frame = TimewarpFrameNumeric.Value, frameMax = TimewarpFrameNumeric.Max;
    ClipFrame* sourceFrames = TimewarpSourceFrames;
    float mix = TimewarpMixNumeric.FloatValue;
    int32_t preWeight = TimewarpPreWeightNumeric.Value, postWeight = TimewarpPostWeightNumeric.Value;
    float preTrail = TimewarpPreTrailNumeric.FloatValue, postTrail = TimewarpPostTrailNumeric.FloatValue;
    ChannelStruct* tree = nullptr;
    ~Kept() {
      TimewarpSourceLength = sourceLength;
      TimewarpSourceFrames = sourceFrames;
      emptyCache();
      Weights.assign(size_t(std::max<int32_t>(sourceLength, 0)) * 3, 0.0f);
      TimewarpDirty = 1;
      TimewarpConstantSpeed = speed;
      TimewarpLengthNumeric.Value = length;
      TimewarpFieldMode = field;
      TimewarpMixNumeric.FloatValue = mix;
      TimewarpPreWeightNumeric.Value = preWeight;
      TimewarpPostWeightNumeric.Value = postWeight;
      TimewarpPreTrailNumeric.FloatValue = preTrail;
      TimewarpPostTrailNumeric.FloatValue = postTrail;
      TimewarpFramesNumeric.Value = frames;
      TimewarpFrameNumeric.Max = frameMax;
      TimewarpFrameNumeric.Value = frame;
      if (tree) {
        ChCopyInnarsNoCB(tree, TimewarpChannels[0]);
        ChDispose(&tree);
      }
      CursorChange(1);
    }
  } kept;
  if (timing) {
    TimewarpConstantSpeed = 0;
    // The clip's own curves drive its render, the values typed without a key included.
    if (timing != TimewarpChannels[0]) {
      kept.tree = ChCopy(TimewarpChannels[0]);
      ChCopyInnarsNoCB(timing, TimewarpChannels[0]);
      TimewarpTakeLoadedValues();
    }
    // The clip covers output frames start + 1 to start + length of the curve.
    TimewarpFramesNumeric.Value = int32_t(start + length);
  } else {
    TimewarpConstantSpeed = 1;
    TimewarpLengthNumeric.Value = int32_t(length);
  }
  // The field shows a clip's mix as the render takes it, within the menu's range.
  TimewarpMixNumeric.FloatValue = held(mix, TimewarpMixNumeric);
  TimewarpFieldMode = renderMode == RENDER_FIELDS ? 1 : 0;
  const int32_t L = source->Frames;
  TimewarpSourceLength = L;
  TimewarpSourceFrames = source->Frame;
  TimewarpSetupRender();
  if (timing) TimewarpFrameNumeric.Value = int32_t(start + 1);
  result = 1;
  if (timing) {
    const double F = TimewarpFramesNumeric.Value;
    ChSetValueClipping(TimewarpChannels[1], 1, float(L * 0.5 / F), float((F + 1.0) * L / F));
  }
  CursorChange(0);
  ProcessTimer timer;
  ProcessTimerStart(&timer, int32_t(length));
  auto entry = [&](long i) -> ClipFrame& { return destination->Frame[reversed ? length - 1 - i : i]; };
  if (held(TimewarpMixNumeric.FloatValue, TimewarpMixNumeric) == 0.0f && length == L && !(reversed && TimewarpFieldMode)) {
    // Unblended at the input's own length, the result shares the input's frames.
    for (long i = 0; i < length; ++i) {
      TimewarpFrameChanged(1);
      long j = long(TimewarpSourcePosition(float(start + i) + 1.0f)) - 1;
      if (j > L - 1) j = L - 1;
      if (j < 0) j = 0;
      entry(i).No = clipstore::incFrameRef(source->Frame[j].No);
    }
  } else if (!buffersBound()) {
    // Without the frame store's work buffers there is nothing to blend in.
    result = 0;
  } else {
    uint8_t* A = Buffers[0];
    for (long i = 0; i < length; ++i) {
      TimewarpFrameChanged(1);
      if (TimewarpFieldMode)
        TimewarpRenderFields(int32_t(start + i + 1));
      else
        TimewarpRenderFrame(A, float(start + i) + 1.0f);
      const int32_t n = clipstore::allocFreeFrame();
      if (n < 0) Error(ErrorStoreFull);
      // The clip holds the frame before the write, which can throw.
      entry(i).No = n;
      if (ModelNeighbours.WriteFrame) ModelNeighbours.WriteFrame(n, A);
      ProcessTime(&timer);
      MessageDisplay(MessageTimewarpProgress, int32_t(length), int32_t(i + 1), timer.minutesLeft,
                     timer.secondsLeft);
      if (!TimewarpConstantSpeed && !SoftEditMenuEnabled && !ForceRenderEnabled) {
        MenuUpdate(&TimewarpFrameNumeric, 0);
        // Only the module's own viewer shows the frame just rendered.
        if (TimewarpViewerIsCurrent()) ViewingDraw(1);
      }
      const bool interrupted =
          ModelNeighbours.PointerGetUserInterrupt && ModelNeighbours.PointerGetUserInterrupt();
      ++TimewarpFrameNumeric.Value;
      if (interrupted) {
        result = 0;
        break;
      }
    }
    --TimewarpFrameNumeric.Value;
  }
  if (swapAtEnd) swapbuffers();
  }
  TimewarpFrameChanged(0);
  return result;
}
