// The Processing menu's table and its averages: a running temporal average over a window of
// frames around each frame (uniform or triangular weights), and the compound, which averages
// groups of consecutive frames into one. The sums are kept in an accumulation buffer: the
// graphics hardware's, or the software one of the image kernels. Both keep at least 32 bits a
// channel (the software buffer saturating, the graphics' in floating point), so no window the
// menu allows can wrap.
#include "desktop/processing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "desktop/clip_render.h"
#include "imgproc/ip.h"
#include "platform/irisgl/gl.h"
#include "base/error.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"
#include "frames/frames.h"
#include "frames/memory.h"

int32_t AverageType = 0;
int32_t AverageWhichFrames = 0;
NumericRecord AverageOverNumeric = {{2}, {1}, {1000}, 1.0f};
NumericRecord CompoundOverNumeric = {{2}, {1}, {1000}, 1.0f};
int32_t AverageFrameFieldMode = 0;

#define PROCESSING_ROW(name, kind, attributes, data, action) \
  {name, kind, attributes, data, action, nullptr, 0, nullptr, MenuPickRect, nullptr}
#define PROCESSING_BOX(n)                                                                                         \
  {"ColorFrameBox" #n, MENU_COLOR, 0x202, &ColorFramePalette[n], ColorFrameColorBox, nullptr, n, MenuDrawColor, \
   MenuPickRect, nullptr}
MenuFunctionRecord ProcessingMenuFunctions[] = {
    PROCESSING_ROW("Average", MENU_BUTTON, 0x9a, nullptr, ProcessingAverage),
    PROCESSING_ROW("AverageType", MENU_INT, 0x213, &AverageType, nullptr),
    PROCESSING_ROW("AverageWhichFrames", MENU_INT, 0x213, &AverageWhichFrames, nullptr),
    PROCESSING_ROW("AverageOver", MENU_INT, 0x226, &AverageOverNumeric, nullptr),
    PROCESSING_ROW("Compound", MENU_BUTTON, 0x9a, nullptr, ProcessingCompound),
    PROCESSING_ROW("CompoundOver", MENU_INT, 0x226, &CompoundOverNumeric, nullptr),
    PROCESSING_ROW("Flip", MENU_BUTTON, 0x9a, nullptr, ProcessingFlip),
    PROCESSING_ROW("FlipMode", MENU_INT, 0x213, &FlipMode, nullptr),
    PROCESSING_ROW("LogicOps", MENU_BUTTON, 0x9a, nullptr, ProcessingLogicOps),
    PROCESSING_ROW("LogicOpsMode", MENU_INT, 0x213, &LogicOpsMode, nullptr),
    PROCESSING_ROW("AutoMatte", MENU_BUTTON, 0x9a, nullptr, ProcessingAutoMatte),
    PROCESSING_ROW("AutoMatteMin", MENU_FLOAT, 0x226, &AutoMatteMinNumeric, ProcessingAutoMatte_NC),
    PROCESSING_ROW("AutoMatteMax", MENU_FLOAT, 0x226, &AutoMatteMaxNumeric, ProcessingAutoMatte_NC),
    PROCESSING_ROW("AutoMatteGain", MENU_FLOAT, 0x226, &AutoMatteGainNumeric, nullptr),
    PROCESSING_ROW("Monochrome", MENU_BUTTON, 0x9a, nullptr, ProcessingMonochrome),
    PROCESSING_ROW("Negative", MENU_BUTTON, 0x9a, nullptr, ProcessingNegative),
    PROCESSING_ROW("ToYUV", MENU_BUTTON, 0x9a, nullptr, ProcessingToYUV),
    PROCESSING_ROW("FromYUV", MENU_BUTTON, 0x9a, nullptr, ProcessingFromYUV),
    PROCESSING_ROW("Posterise", MENU_BUTTON, 0x9a, nullptr, ProcessingPosterise),
    PROCESSING_ROW("PosteriseMode", MENU_INT, 0x213, &PosteriseMode, nullptr),
    PROCESSING_ROW("PosteriseLevel", MENU_INT, 0x226, &PosteriseLevelNumeric, nullptr),
    PROCESSING_ROW("ColorFrame", MENU_BUTTON, 0x9a, nullptr, ProcessingColorFrame),
    PROCESSING_ROW("ColorFrameMode", MENU_INT, 0x213, &ColorFrameMode, nullptr),
    PROCESSING_ROW("ColorFrameCount", MENU_INT, 0x226, &ColorFrameNumeric, nullptr),
    {"ColorFrameColor", MENU_COLOR, 0x206, &ColorFrameColor, nullptr, nullptr, 0, MenuDrawColor, MenuPickRect,
     nullptr},
    PROCESSING_BOX(0),
    PROCESSING_BOX(1),
    PROCESSING_BOX(2),
    PROCESSING_BOX(3),
    PROCESSING_BOX(4),
    PROCESSING_BOX(5),
    PROCESSING_BOX(6),
    PROCESSING_BOX(7),
    PROCESSING_ROW("ToneType", MENU_INT, 0x213, &ToneType, nullptr),
    MENU_TABLE_END,
};
#undef PROCESSING_BOX
#undef PROCESSING_ROW

ProcessingPath ProcessingAccumulationPath() {
  if (!GraphicsAcbuf) return ProcessingPath::Software;
  return Tiles ? ProcessingPath::Tiled : ProcessingPath::Hardware;
}

namespace {

// The accumulation buffer of one path, for one tile of the frame (0: the whole frame).
class Sum {
 public:
  Sum(ProcessingPath path, int16_t tile) : path(path), tile(tile) {}
  // Clear and accumulate (first) or accumulate `picture` with weight v.
  void add(bool first, void* picture, float v) const {
    if (path == ProcessingPath::Software) {
      IP_acbuf(first ? IP_AC_CLEAR_ACCUMULATE : IP_AC_ACCUMULATE, v, picture);
      return;
    }
    lrectwriteBuffer(picture, tile, 24);
    acbuf(first ? AC_CLEAR_ACCUMULATE : AC_ACCUMULATE, v);
  }
  // The sum over the sum of the weights into the picture (the tile's part of it on the
  // tiled path). The software buffer divides its whole sums exactly; the graphics returns
  // its floating-point sums times the reciprocal, rounded.
  void put(void* picture, int32_t divisor) const {
    if (path == ProcessingPath::Software) {
      IP_acbuf_Divide(divisor, picture);
      return;
    }
    acbuf(AC_RETURN, float(1.0 / double(divisor)));
    lrectreadBuffer(picture, tile, 24);
  }

 private:
  ProcessingPath path;
  int16_t tile;
};

// The graphics state of the hardware paths: the frame area of the back buffer, read from it,
// all colours written.
void hardwareState() {
  GraphicsFrameMask();
  backbuffer(TRUE);
  frontbuffer(FALSE);
  readsource(SRC_BACK);
  wmpack(0xffffff);
}

int32_t clampIndex(int32_t i, int32_t frames) { return i < 0 ? 0 : i >= frames ? frames - 1 : i; }

// How a render ends, by path: the frame cache (not on the tiled path) and where the reel is
// centred (the plain hardware path on the Destination clip, the others on the reel's last).
bool flushes(ProcessingPath path) { return path != ProcessingPath::Tiled; }
ClipRenderCentre centreAverage(ProcessingPath path) {
  return path == ProcessingPath::Software ? ClipRenderCentre::LastClip : ClipRenderCentre::Destination;
}
ClipRenderCentre centreCompound(ProcessingPath path) {
  return path == ProcessingPath::Hardware ? ClipRenderCentre::Destination : ClipRenderCentre::LastClip;
}

// One output of an average: its window's frames and weights, and where its picture goes.
struct AverageRender {
  ClipStruct* front;
  ClipStruct* result;
  ProcessingPath path;
  int16_t tile;
  bool firstPass;  // the tiled path's later passes fill their tile into frames already made
  ProcessTimer* timer;

  // The output picture of output i (whose entry copies source entry `source`): a frame-cache
  // buffer, or on the tiled path FrameB holding the frame as written so far.
  uint8_t* open(int32_t i, int32_t source) {
    if (!firstPass) {
      ReadFrame(result->Frame[i].No, FrameB);
      return FrameB;
    }
    const int32_t frame = ClipRenderNewFrame();
    ClipRenderAppend(result, &front->Frame[source], frame);
    if (path == ProcessingPath::Tiled) return FrameB;
    return static_cast<uint8_t*>(FrameCache(frame));
  }
  void close(int32_t i, uint8_t* picture) {
    if (path == ProcessingPath::Tiled) WriteFrame(result->Frame[i].No, picture);
  }
  void interrupt() {
    if (path != ProcessingPath::Tiled) {
      ClipRenderInterrupt(true, centreAverage(path));
      return;
    }
    if (!PointerRead()) return;
    Error(6);  // the caller deletes the incomplete clip
  }
  void read(int32_t index) { ReadFrame(front->Frame[clampIndex(index, front->Frames)].No, FrameA); }
};

// The uniform average as a running sum: primed before the first output, then for each output
// the window's last frame added and, after the picture is taken, its first frame taken away.
void uniformPass(AverageRender& r, int32_t n) {
  const Sum sum(r.path, r.tile);
  const int32_t frames = r.front->Frames, h = n / 2;
  const bool centred = AverageWhichFrames == 1;
  r.read(0);
  if (!centred) {
    sum.add(true, FrameA, float(n - 1));
  } else {
    sum.add(true, FrameA, float(h));
    const int32_t k = n % 2 ? h : h - 1;
    for (int32_t j = 0; j < k; ++j) {
      r.read(j);
      sum.add(false, FrameA, 1.0f);
    }
  }
  for (int32_t i = 0; i < frames; ++i) {
    if (r.firstPass) ClipRenderProgress(r.timer, 200, frames, i + 1);
    const int32_t last = centred ? (n % 2 ? i + h : i + h - 1) : i;
    const int32_t first = centred ? i - h : i - n + 1;
    r.read(last);
    sum.add(false, FrameA, 1.0f);
    uint8_t* out = r.open(i, r.path == ProcessingPath::Tiled ? i : clampIndex(last, frames));
    sum.put(out, n);
    r.close(i, out);
    r.read(first);
    sum.add(false, FrameA, -1.0f);
    r.interrupt();
  }
}

// The triangular average, rebuilt for every output, the frame itself weighted most. The
// weights (k + 1) x N / (h + 1) are taken without their common factor N / (h + 1), which the
// division by their sum cancels: with whole weights every sum is exact and its mean comes
// back exactly, so a constant clip stays constant.
void triangularPass(AverageRender& r, int32_t n) {
  const Sum sum(r.path, r.tile);
  const int32_t frames = r.front->Frames, h = n / 2;
  const bool centred = AverageWhichFrames == 1;
  std::vector<int32_t> weight(static_cast<size_t>(n));
  int32_t total = 0;
  for (int32_t k = 0; k < n; ++k) {
    weight[size_t(k)] = !centred || k <= h ? k + 1 : n - k;
    total += weight[size_t(k)];
  }
  for (int32_t i = 0; i < frames; ++i) {
    if (r.firstPass) ClipRenderProgress(r.timer, 200, frames, i + 1);
    for (int32_t k = 0; k < n; ++k) {
      r.read(centred ? i + k - h : i + k - n + 1);
      sum.add(k == 0, FrameA, float(weight[size_t(k)]));
    }
    uint8_t* out = r.open(i, i);
    sum.put(out, total);
    r.close(i, out);
    r.interrupt();
  }
}

}  // namespace

void ProcessingAverage() {
  for (;;) {
    if (!ClipSelect(33, 6)) return;
    ProcessingDoAverage();
    MenuDisplay();
  }
}

void ProcessingDoAverage() {
  ClipStruct* front = FrontClipPtr;
  if (!front || front->Frames <= 0) return;
  const ProcessingPath path = ProcessingAccumulationPath();
  const int32_t n = std::clamp(AverageOverNumeric.Value, int32_t(1), int32_t(1000));
  ClipStruct* result = ClipRenderStart();
  if (path != ProcessingPath::Software) hardwareState();
  if (path != ProcessingPath::Tiled) FrameCacheInit(FrameB);
  ProcessTimer timer;
  ProcessTimerStart(&timer, front->Frames);
  AverageRender render{front, result, path, int16_t(path == ProcessingPath::Hardware ? TileCurrent : 0), true, &timer};
  const auto passes = [&] {
    IpForEachTile(path == ProcessingPath::Tiled ? int16_t(1) : int16_t(0), [&](int16_t tile) {
      if (path == ProcessingPath::Tiled) render.tile = tile;
      if (AverageType == 1) triangularPass(render, n);
      else uniformPass(render, n);
      render.firstPass = false;
    });
  };
  if (path != ProcessingPath::Tiled) {
    passes();
  } else {
    // Until the last pass every frame of the tiled result holds only some of its tiles: any
    // error (the interrupt, a full store) deletes the clip rather than keep partial pictures,
    // and drops the progress line that no finish will close.
    try {
      passes();
    } catch (const ErrorUnwind&) {
      ClipRenderDropProgress();
      if (DestinationClip >= 0 && DestinationClip < Reel[DestinationReel].ClipCount &&
          Clip[DestinationReel][DestinationClip] == result)
        ClipDelete(DestinationReel, DestinationClip);
      throw;
    }
  }
  ClipRenderFinish(flushes(path), centreAverage(path));
}

void ProcessingCompound() {
  for (;;) {
    if (!ClipSelect(33, 6)) return;
    ProcessingDoCompound();
    MenuDisplay();
  }
}

void ProcessingDoCompound() {
  ClipStruct* front = FrontClipPtr;
  if (!front) return;
  const ProcessingPath path = ProcessingAccumulationPath();
  const int32_t m = std::clamp(CompoundOverNumeric.Value, int32_t(1), int32_t(1000));
  const int32_t n = front->Frames / m;
  if (n == 0) Error(510);
  ClipStruct* result = ClipRenderStart();
  if (path != ProcessingPath::Software) hardwareState();
  if (path != ProcessingPath::Tiled) FrameCacheInit(FrameB);
  ProcessTimer timer;
  ProcessTimerStart(&timer, n);
  for (int32_t j = 0; j < n; ++j) {
    ClipRenderProgress(&timer, 201, n, j);
    const auto accumulate = [&](const Sum& sum) {
      for (int32_t k = 0; k < m; ++k) {
        ReadFrame(front->Frame[j * m + k].No, FrameA);
        sum.add(k == 0, FrameA, 1.0f);
      }
    };
    const int32_t frame = ClipRenderNewFrame();
    ClipRenderAppend(result, nullptr, frame);
    if (path == ProcessingPath::Tiled) {
      IpForEachTile(1, [&](int16_t tile) {
        const Sum sum(path, tile);
        accumulate(sum);
        sum.put(FrameB, m);
      });
      WriteFrame(frame, FrameB);
    } else {
      const Sum sum(path, int16_t(path == ProcessingPath::Hardware ? TileCurrent : 0));
      accumulate(sum);
      sum.put(static_cast<uint8_t*>(FrameCache(frame)), m);
    }
    ClipRenderInterrupt(flushes(path), centreCompound(path));
  }
  ClipRenderFinish(flushes(path), centreCompound(path));
}
