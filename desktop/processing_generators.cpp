// The Processing menu's generators: clips of a flat colour (a virtual source of one frame),
// of noise, and of SMPTE or PAL colour bars with a reference tone; and the palette boxes the
// colour is chosen from.
#include <cstdlib>
#include <cstring>

#include "desktop/clip_render.h"
#include "desktop/processing.h"
#include "imgproc/ip.h"
#include "imgproc/mp.h"
#include "model/libclip.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"
#include "frames/memory.h"

int32_t ColorFrameMode = 0;
NumericRecord ColorFrameNumeric = {{1}, {1}, {1000}, 1.0f};
uint32_t ColorFrameColor = 0xFFFFFF;
uint32_t ColorFramePalette[8] = {0xFFFFFF, 0x00FFFF, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0xFF0000, 0x000000};
int32_t ToneType = 0;
int16_t ColorFrameDestinationClip = -1;

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// One row of segments, left to right: each width / count pixels, the last taking the rest
// (the whole row when the row is narrower than the count).
void segments(uint8_t* row, int32_t width, const Rgb* colours, int32_t count) {
  const int32_t each = width / count;
  for (int32_t x = 0; x < width; ++x) {
    const int32_t s = each > 0 && x / each < count ? x / each : count - 1;
    uint8_t* p = row + size_t(x) * 3;
    p[0] = colours[s].b;
    p[1] = colours[s].g;
    p[2] = colours[s].r;
  }
}

// The bars over rows q to H - 1, the lower pattern over rows 0 to q - 1, q = H / 4.
void bars(void* buffer, const Rgb* upper, const Rgb* lower, int32_t lowerCount) {
  const int32_t width = FrameWidth, height = FrameHeight, q = height / 4;
  uint8_t* frame = static_cast<uint8_t*>(buffer);
  const size_t rowBytes = size_t(width) * 3;
  if (height <= 0 || width <= 0) return;
  if (q > 0) segments(frame, width, lower, lowerCount);
  for (int32_t y = 1; y < q; ++y) std::memcpy(frame + size_t(y) * rowBytes, frame, rowBytes);
  if (q >= height) return;
  segments(frame + size_t(q) * rowBytes, width, upper, 8);
  for (int32_t y = q + 1; y < height; ++y) std::memcpy(frame + size_t(y) * rowBytes, frame + size_t(q) * rowBytes, rowBytes);
}

constexpr Rgb Bars75[8] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                           {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};
constexpr Rgb Bars100[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                            {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
constexpr Rgb SmpteLower75[6] = {{0, 18, 55}, {255, 255, 255}, {17, 0, 67}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
constexpr Rgb SmpteLower100[6] = {{0, 76, 127}, {255, 255, 255}, {75, 0, 139}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
constexpr Rgb PalLower75[8] = {{191, 191, 191}, {169, 169, 169}, {134, 134, 134}, {112, 112, 112},
                               {78, 78, 78},    {57, 57, 57},    {21, 21, 21},    {0, 0, 0}};
constexpr Rgb PalLower100[8] = {{255, 255, 255}, {225, 225, 225}, {178, 178, 178}, {149, 149, 149},
                                {105, 105, 105}, {76, 76, 76},    {29, 29, 29},    {0, 0, 0}};

int32_t NoiseSeed;

// Noise over this worker's pixels: grey (one value in all three channels) or colour (red,
// green, blue drawn in turn). Each row of the frame draws from a generator of its own, seeded
// from the clip's seed and the row, so that workers never share a generator's state and a
// seed gives the same picture however the frame is split over the processors. A worker whose
// pixels start inside a row first passes over that row's earlier draws. The seed and row are
// mixed (a 64-bit finaliser) before they become the 48-bit state: states that differ in a few
// bits would give neighbouring rows related sequences, seen as streaks down the picture.
void noiseWorker(uint8_t* buffer, int32_t colour) {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  const int32_t width = FrameWidth > 0 ? FrameWidth : 1, draws = colour ? 3 : 1;
  unsigned short state[3];
  auto seedRow = [&state](int32_t row) {
    uint64_t z = ((uint64_t(uint32_t(NoiseSeed)) << 32) | uint32_t(row)) + 0x9E3779B97F4A7C15u;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    state[0] = uint16_t(z);
    state[1] = uint16_t(z >> 16);
    state[2] = uint16_t(z >> 32);
  };
  seedRow(offset / width);
  for (int32_t k = (offset % width) * draws; k > 0; --k) erand48(state);
  uint8_t* p = buffer + size_t(offset) * 3;
  for (int32_t i = offset; i < offset + count; ++i, p += 3) {
    if (i % width == 0) seedRow(i / width);
    if (colour) {
      p[2] = uint8_t(erand48(state) * 255);
      p[1] = uint8_t(erand48(state) * 255);
      p[0] = uint8_t(erand48(state) * 255);
    } else {
      p[0] = p[1] = p[2] = uint8_t(erand48(state) * 255);
    }
  }
}

// Writes the picture of a frame that only the caller holds yet: a write that raises gives the
// caller's reference back before the error goes on, as no entry names the frame to free it.
void writeHeld(int32_t frame, void* picture) {
  try {
    WriteFrame(frame, picture);
  } catch (...) {
    decFrameRef(frame);
    throw;
  }
}

// A one-frame picture shown for `frames` frames as a virtual source at the reel and the
// kept Destination position; the caller's own reference on the frame is dropped. Returns
// the clip's record.
ClipStruct* placeVirtual(int32_t frame, int32_t frames, int16_t reel) {
  MoClip* clip = SoftVSrcVirtualCreate(frame, frames);
  ClipStruct* record = nullptr;
  try {
    record = softRender(clip, COMPUTE_MISSING);
    softMove(clip, reel, ColorFrameDestinationClip);
  } catch (...) {
    // A reel that refuses the clip (full) leaves it held by nothing on the hidden reel: it
    // goes with its entries, and the caller's reference on the frame is dropped as well.
    objRef(clip);
    objUnref(clip);
    if (frame != FrameBlackSecond) decFrameRef(frame);
    throw;
  }
  if (frame != FrameBlackSecond) decFrameRef(frame);
  return record;
}

}  // namespace

void ProcessNoiseSeed(int32_t seed) {
  srand48(seed);
  NoiseSeed = seed;
}

void ProcessNoise_Fork(uint8_t* buffer, int32_t colour) { noiseWorker(buffer, colour); }

void ProcessSmpteBars(void* buffer, int32_t mode) {
  bars(buffer, mode == 4 ? Bars100 : Bars75, mode == 4 ? SmpteLower100 : SmpteLower75, 6);
}

void ProcessPalBars(void* buffer, int32_t mode) {
  bars(buffer, mode == 6 ? Bars100 : Bars75, mode == 6 ? PalLower100 : PalLower75, 8);
}

void ProcessingColorFrame() {
  if (!ClipSelect(32, 6)) ErrorAbort();
  ColorFrameDestinationClip = DestinationClip;
  ProcessingDoColorFrame(ColorFrameNumeric.Value, ColorFrameMode, &ColorFrameColor, DestinationReel);
  ReelCenterClip(DestinationReel, DestinationClip, 0);
  CursorChange(1);
}

void ProcessingDoColorFrame(int32_t frames, int32_t mode, const uint32_t* colour, int16_t reel) {
  if (frames <= 0) return;
  switch (mode) {
    case 1:
    case 2: {
      MessageDisplay(208, frames);
      ClipStruct* result = ReelAllocateClip(reel, 0, DestinationClip);
      ProcessTimer timer;
      ProcessTimerStart(&timer, frames);
      ProcessNoiseSeed(frames);
      MpForkVar(ProcessNoise_Fork, FramePixelSize, 2, FrameA, int32_t(mode == 2));
      const size_t rowBytes = size_t(FrameWidth) * 3;
      const int32_t span = FramePixelSize - FrameWidth;
      for (int32_t j = 0; j < frames; ++j) {
        ProcessTime(&timer);
        MessageDisplay(209, frames, j, timer.minutesLeft, timer.secondsLeft);
        // The entry names the new frame before the write that can raise.
        const int32_t frame = ClipRenderAppend(result, nullptr, ClipRenderNewFrame())->No;
        if (j == 0) {
          WriteFrame(frame, FrameA);
        } else {
          for (int32_t y = 0; y < FrameHeight; ++y) {
            const size_t start = size_t(drand48() * double(span));
            std::memcpy(FrameB + size_t(y) * rowBytes, FrameA + start * 3, rowBytes);
          }
          WriteFrame(frame, FrameB);
        }
        ClipRenderInterrupt(false, ClipRenderCentre::Destination);
      }
      MessageDisplay(209, frames, frames, 0, 0);
      break;
    }
    case 3:
    case 4:
    case 5:
    case 6: {
      MessageDisplay(208, frames);
      if (mode <= 4) ProcessSmpteBars(FrameA, mode);
      else ProcessPalBars(FrameA, mode);
      const int32_t frame = ClipRenderNewFrame();
      writeHeld(frame, FrameA);
      ProcessingTone(placeVirtual(frame, frames, reel), ToneType, frames);
      break;
    }
    default: {
      MessageDisplay(208, frames);
      const uint32_t c = colour ? *colour : 0;
      int32_t frame = FrameBlackSecond;  // black is the reserved black frame as it is
      if (c != 0) {
        frame = ClipRenderNewFrame();
        IP_Clear_Buffer(FrameA, int32_t(c), 24);
        writeHeld(frame, FrameA);
      }
      placeVirtual(frame, frames, reel);
      break;
    }
  }
}

void ProcessingTone(ClipStruct* clip, int32_t type, int32_t frames) {
  static const double Frequency[5] = {0.0, 60.0, 400.0, 1000.0, 10000.0};
  static const char* const Label[5] = {"", "60Hz Tone", "400Hz Tone", "1kHz Tone", "10kHz Tone"};
  if (!clip || !clip->SoftClip || type < 1 || type > 4) return;
  // A clip without a frame rate has no length in samples: it gets no tone.
  if (clip->FramesPerSecond <= 0) return;
  AudioParams params;
  resetAudioParams(&params);
  const long samples = long(int64_t(frames) * params.channels * params.outputRate / clip->FramesPerSecond);
  MoClip* tone = SoftAToneCreate(&params, Frequency[type], 16384.0, samples);
  if (!tone) return;
  setSoftAudioClip(clip->SoftClip, tone, Label[type], 0, 1);
}

void ColorFrameColorBox() {
  const int32_t box = PickFunction ? PickFunction->Value : 0;
  if (box < 0 || box > 7) return;
  sginap(25);
  if (PointerRead()) {
    // A long press keeps the current colour (the colour picker's, when it is open) in the box.
    if (ColorPickerAddress) ColorFrameColor = ColorPickerColor;
    ColorFramePalette[box] = ColorFrameColor;
  } else {
    ColorFrameColor = ColorFramePalette[box];
    ColorPickerColor = ColorFrameColor;
  }
  MenuDisplay();
}
