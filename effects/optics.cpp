/*
 * Renders a glow around a matte: tinted, displaced copies of the matte are added to the back
 * picture, and the front picture can be mixed in through the matte. OpticsSelect must run first,
 * as it takes the clips and borrows the frame buffers everything else works on. From then on
 * OpticsLoadFrames fills the input buffers for the shared current frame, and
 * OpticsCurrentFrameTile describes one region in Job and forks glowRows over its rows into
 * OpticsResult. Navigation, keypads and toggles change the frame or a setting and go back through
 * these steps, while OpticsProcess repeats them for each frame and stores the results in a new
 * clip.
 */
#include "effects/optics.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "ddr/ddr_process.h"
#include "desktop/desktop.h"
#include "effects/effects.h"
#include "effects/module.h"
#include "effects/random15.h"
#include "imgproc/ip_colour.h"
#include "imgproc/mp.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

// 0 front, 1 back, 2 matte, 3 result. Only in mode 3 does OpticsCurrentFrameUpdate render.
int32_t OpticsDisplayMode = 3;
NumericRecord OpticsFrameNumeric = {{1}, {1}, {1000}, 1};
NumericRecord OpticsFramesNumeric = {{1}, {1}, {1000}, 1};
int32_t OpticsFrontEnable = 0, OpticsBackEnable = 1, OpticsMatteEnable = 1, OpticsInvertMatte = 0;
// Spreads the copies: a profile cell is size / 5 pixels wide, so 20 gives 4 pixels per cell and a
// reach of about 40 pixels before noise.
ModuleParamRecord GlowSizeNumeric = {{{.FloatValue = 20.0f}, {.FloatMin = 0.0f}, {.FloatMax = 100.0f}, 1.0f}, nullptr};
ModuleParamRecord GlowIntensityNumeric = {{{.FloatValue = 10.0f}, {.FloatMin = 0.0f}, {.FloatMax = 100.0f}, 1.0f}, nullptr};
ModuleParamRecord GlowNoiseNumeric = {{{.FloatValue = 5.0f}, {.FloatMin = 0.0f}, {.FloatMax = 100.0f}, 1.0f}, nullptr};
// Acts on the front picture, not on the glow: 0 shows it at its strongest, 100 not at all.
ModuleParamRecord GlowTransparencyNumeric = {{{.FloatValue = 0.0f}, {.FloatMin = 0.0f}, {.FloatMax = 100.0f}, 1.0f},
                                             nullptr};
NumericRecord GlowSamplesNumeric = {{1}, {1}, {10}, 1};
// 0: the random numbers restart from the frame number, so a frame gets the same scatter each time
// it is rendered. 1: they simply run on and differ from render to render.
int32_t GlowRandomFlag = 0;
uint32_t GlowInteriorColor = px::pack(157, 255, 110);
uint32_t GlowExteriorColor = px::pack(255, 34, 34);
// Borrowed from the shared frame buffers by OpticsSelect and null until then; nothing here frees
// them.
uint8_t *OpticsFront = nullptr, *OpticsBack = nullptr, *OpticsMatte = nullptr, *OpticsResult = nullptr;
// The box of the matte, both ends included. Right below left and top below bottom mean empty,
// which holds until a matte has been read.
int16_t MatteLeft = 0, MatteRight = -1, MatteBottom = 0, MatteTop = -1;

constexpr int MessageOpticsSelect = 330, MessageOpticsProcess = 331;
constexpr int ErrorOpticsInterrupted = 5, ErrorStoreFull = 113;

// Rows dy = -10 to 10, columns dx = -10 to 10.
const int16_t GlowProfile[GlowSide][GlowSide] = {
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 19,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},
    { 0,  0,  0,  0,  0,  0,  0,  0,  0, 19, 18, 19,  0,  0,  0,  0,  0,  0,  0,  0,  0},
    { 0,  0,  0,  0,  0,  0,  0, 19, 18, 17, 16, 17, 18, 19,  0,  0,  0,  0,  0,  0,  0},
    { 0,  0,  0,  0,  0, 19, 18, 17, 16, 15, 14, 15, 16, 17, 18, 19,  0,  0,  0,  0,  0},
    { 0,  0,  0,  0, 19, 17, 16, 15, 14, 13, 12, 13, 14, 15, 16, 17, 19,  0,  0,  0,  0},
    { 0,  0,  0, 19, 17, 16, 14, 13, 12, 11, 10, 11, 12, 13, 14, 16, 17, 19,  0,  0,  0},
    { 0,  0,  0, 18, 16, 14, 12, 11, 10,  9,  8,  9, 10, 11, 12, 14, 16, 18,  0,  0,  0},
    { 0,  0, 19, 17, 15, 13, 11, 10,  8,  7,  6,  7,  8, 10, 11, 13, 15, 17, 19,  0,  0},
    { 0,  0, 18, 16, 14, 12, 10,  8,  6,  5,  4,  5,  6,  8, 10, 12, 14, 16, 18,  0,  0},
    { 0, 19, 17, 15, 13, 11,  9,  7,  5,  3,  2,  3,  5,  7,  9, 11, 13, 15, 17, 19,  0},
    {19, 18, 16, 14, 12, 10,  8,  6,  4,  2,  1,  2,  4,  6,  8, 10, 12, 14, 16, 18, 19},
    { 0, 19, 17, 15, 13, 11,  9,  7,  5,  3,  2,  3,  5,  7,  9, 11, 13, 15, 17, 19,  0},
    { 0,  0, 18, 16, 14, 12, 10,  8,  6,  5,  4,  5,  6,  8, 10, 12, 14, 16, 18,  0,  0},
    { 0,  0, 19, 17, 15, 13, 11, 10,  8,  7,  6,  7,  8, 10, 11, 13, 15, 17, 19,  0,  0},
    { 0,  0,  0, 18, 16, 14, 12, 11, 10,  9,  8,  9, 10, 11, 12, 14, 16, 18,  0,  0,  0},
    { 0,  0,  0, 19, 17, 16, 14, 13, 12, 11, 10, 11, 12, 13, 14, 16, 17, 19,  0,  0,  0},
    { 0,  0,  0,  0, 19, 17, 16, 15, 14, 13, 12, 13, 14, 15, 16, 17, 19,  0,  0,  0,  0},
    { 0,  0,  0,  0,  0, 19, 18, 17, 16, 15, 14, 15, 16, 17, 18, 19,  0,  0,  0,  0,  0},
    { 0,  0,  0,  0,  0,  0,  0, 19, 18, 17, 16, 17, 18, 19,  0,  0,  0,  0,  0,  0,  0},
    { 0,  0,  0,  0,  0,  0,  0,  0,  0, 19, 18, 19,  0,  0,  0,  0,  0,  0,  0,  0,  0},
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 19,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},
};

namespace {

// What the workers of one render read: set before the fork, constant during it.
struct GlowJob {
  // Pictures have three bytes per pixel and no padding between rows; of the matte only the first
  // byte of each pixel is read.
  const uint8_t *back, *front, *matte;
  uint8_t* out;
  int32_t width, height;
  int32_t x0, x1, y0;  // the region: columns x0 to x1 - 1, rows from y0
  bool invert, backOn, frontOn;
  double frontOpacity;  // t / 255
  int32_t left, right, bottom, top;  // the matte's box; bottom > top when it is empty
  const GlowSample* samples;
};
// Shared by all workers, because the function given to MpFork takes no arguments. Only one render
// can therefore be under way at a time.
GlowJob Job;

// M' at (x, y); the matte is 0 outside the frame.
inline int32_t mattePrime(const GlowJob& j, int32_t x, int32_t y) {
  // The position is tested before the matte is read. Since the outside counts as 0, it becomes 255
  // once inverted, which glowRows matches with its constant runs.
  const int32_t m = x >= 0 && x < j.width && y >= 0 && y < j.height ? j.matte[(size_t(y) * size_t(j.width) + size_t(x)) * 3] : 0;
  return j.invert ? 255 - m : m;
}

// Every copy adds a non-negative amount, so saturating after each one, as the channels of
// the picture do, ends where the whole sum is limited once at the end.
// Columns xa to xb of the line gain the matte from `src` (the pixel under xa), or its inverse.
template <bool Invert>
inline void addRun(float* acc, const uint8_t* src, int32_t n, const float* gain) {
  // The inversion is a template argument, so it is settled at compile time and costs no test per
  // pixel in this innermost loop.
  for (int32_t i = 0; i < n; ++i, src += 3, acc += 3) {
    const float m = Invert ? float(255 - src[0]) : float(src[0]);
    acc[0] += gain[0] * m, acc[1] += gain[1] * m, acc[2] += gain[2] * m;
  }
}
inline void addConstant(float* acc, int32_t n, const float* gain, float m) {
  // A count of 0 adds nothing, which the border strips in glowRows rely on.
  for (int32_t i = 0; i < n; ++i, acc += 3) acc[0] += gain[0] * m, acc[1] += gain[1] * m, acc[2] += gain[2] * m;
}

// Rows of the region, in the share MpForkInfo gives; each row is summed in a line buffer of
// floats (blue, green, red per pixel).
void glowRows() {
  const GlowJob& j = Job;
  int32_t first = 0, count = 0;
  // `first` and `count` are relative to the region, so y0 is added to reach the row in the frame.
  MpForkInfo(&first, &count);
  const int32_t n = j.x1 - j.x0;
  // Each worker has its own line. Floats let the sum rise past 255 and keep the small shares of
  // the faint copies, which bytes would round away.
  std::vector<float> line(size_t(n) * 3);
  const size_t stride = size_t(j.width) * 3;
  for (int32_t r = first; r < first + count; ++r) {
    const int32_t y = j.y0 + r;
    const size_t row = size_t(y) * size_t(j.width);
    // The sum starts from the back picture, or from black when that is switched off or has no
    // buffer.
    for (int32_t i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) line[size_t(i) * 3 + size_t(c)] = j.backOn ? float(j.back[(row + size_t(j.x0 + i)) * 3 + size_t(c)]) : 0.0f;
    for (int s = 0; s < GlowSampleCount; ++s) {
      const GlowSample& g = j.samples[s];
      // Channel gains in the line's byte order.
      const float gain[3] = {g.gain[2], g.gain[1], g.gain[0]};
      // The matte row that lands on y once moved by sy: with sy = 8, row 100 takes from row 92.
      const int32_t ys = y - g.sy;
      if (!j.invert) {
        // Only the displaced box of the matte adds anything.
        if (ys < j.bottom || ys > j.top) continue;
        // The columns that both the region and the displaced box cover, ends included. A box of 50
        // to 80 with sx = 10 lands on 60 to 90; in a region starting at 70 this leaves 70 to 90,
        // read from matte column 60 on. The box must lie inside the frame, as nothing else guards
        // the read.
        const int32_t xa = std::max(j.x0, j.left + g.sx), xb = std::min(j.x1 - 1, j.right + g.sx);
        if (xa <= xb)
          addRun<false>(&line[size_t(xa - j.x0) * 3], j.matte + size_t(ys) * stride + size_t(xa - g.sx) * 3, xb - xa + 1, gain);
        continue;
      }
      // Inverted, the matte outside the frame counts as full.
      if (ys < 0 || ys >= j.height) {
        addConstant(line.data(), n, gain, 255.0f);
        continue;
      }
      // The columns whose source lies inside the frame. For a width of 720, a full region and sx =
      // -12 these are 0 to 707; the last 12 columns look past the edge and get the constant below.
      const int32_t xa = std::max(j.x0, int32_t(g.sx)), xb = std::min(j.x1 - 1, j.width - 1 + g.sx);
      // Large displacements can miss the region altogether: columns 0 to 359 with sx = 400 give xa
      // = 400 and xb = 359. All of the line is then outside the matte.
      if (xa > xb) {
        addConstant(line.data(), n, gain, 255.0f);
        continue;
      }
      addConstant(line.data(), xa - j.x0, gain, 255.0f);
      addRun<true>(line.data() + size_t(xa - j.x0) * 3, j.matte + size_t(ys) * stride + size_t(xa - g.sx) * 3, xb - xa + 1, gain);
      // Past xb: the run may be empty and start at the line's end.
      addConstant(line.data() + size_t(xb + 1 - j.x0) * 3, j.x1 - 1 - xb, gain, 255.0f);
    }
    for (int32_t i = 0; i < n; ++i) {
      const size_t at = (row + size_t(j.x0 + i)) * 3;
      double w = 0.0;
      // The front shows where the matte is full and fades with it. The same inversion applies as
      // for the glow, so both agree on what is inside.
      if (j.frontOn) w = j.frontOpacity * double(mattePrime(j, j.x0 + i, y)) / 255.0;
      for (int c = 0; c < 3; ++c) {
        // The glow is limited before the mix, or an overbright sum would shine through the front.
        // A sum of 300 becomes 255; with w = 0.2 and a front of 100 the pixel is 20 + 204 = 224.
        double v = std::min(255.0, double(line[size_t(i) * 3 + size_t(c)]));
        if (j.frontOn) v = double(j.front[at + size_t(c)]) * w + v * (1.0 - w);
        j.out[at + size_t(c)] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
      }
    }
  }
}

int32_t& current() { return OpticsFrameNumeric.Value; }

// The display item has no data pointer, so it is named to MenuUpdate by its function; the inner
// cast fixes the function type first.
const void* displayItem() { return reinterpret_cast<const void*>(static_cast<void (*)()>(OpticsPC)); }

// The buffer the display mode names.
const uint8_t* shownBuffer() {
  switch (OpticsDisplayMode) {
    case 0: return OpticsFront;
    case 1: return OpticsBack;
    case 2: return OpticsMatte;
    default: return OpticsResult;
  }
}

void drawShown() {
  const uint8_t* b = shownBuffer();
  if (!b) return;
  lrectwriteBuffer(b, int16_t(TileCurrent | (OpticsDisplayMode == 3 ? 0x100 : 0)), 24);
}

// One role's frame for the current frame: entry i, or the clip's last entry past its end.
void loadRole(ClipRecord* clip, uint8_t* buffer, int32_t& loaded, bool matte) {
  // A missing or empty clip leaves the buffer and its `loaded` number as they were.
  if (!clip || !buffer || clip->Frames <= 0 || !clip->Frame) return;
  int32_t i = current() - 1;
  // A clip shorter than the run holds its last picture: with 30 entries, frame 45 reads entry 29.
  if (i >= clip->Frames) i = clip->Frames - 1;
  if (i < 0) i = 0;
  const int32_t no = clip->Frame[i].No;
  // Compares frames of the store, not entries, so entries that share a frame are not read twice.
  if (no == loaded) return;
  if (ModelNeighbours.ReadFrame) ModelNeighbours.ReadFrame(no, buffer);
  loaded = no;
  // The box belongs to the matte now in the buffer and has to be renewed with each read, because
  // glowRows skips everything outside it.
  if (matte) MatteEdgeDetect(buffer, &MatteLeft, &MatteRight, &MatteBottom, &MatteTop);
}

void showFrame() {
  // Loading comes first, since the render reads whatever the buffers hold.
  OpticsLoadFrames();
  OpticsCurrentFrameUpdate();
}

void play(int32_t step) {
  PointerWaitOff();
  if (OpticsFrameNumeric.Max < 1) return;  // no frame to play: the loop would never reach its end
  const int32_t first = step > 0 ? 1 : OpticsFrameNumeric.Max, last = step > 0 ? OpticsFrameNumeric.Max : 1;
  // Started at its end, the play starts again from the other one; the frame count lowered
  // below the current frame leaves the frame past the end, where a play forward would never
  // meet the last frame.
  if (step > 0 ? current() >= last : current() <= last) current() = first;
  frontbuffer(0);
  backbuffer(1);
  for (;;) {
    MenuUpdate(&OpticsFrameNumeric, 0);
    showFrame();
    // Checked once per frame, after it has been shown; the press is then passed on to the item
    // under the pen.
    if (PointerRead()) {
      PointerReProcess(PointerX, PointerY);
      return;
    }
    if (current() == last) break;
    current() += step;
  }
}

// The end of a run, finished or stopped.
void endProcess() {
  if (Tiles && TileCurrent == 2) OpticsCurrentFrameTile(2);
  ReelCenterClip(DestinationReel, DestinationClip, 0);
  DdrProcessEnd(0, DestinationClipPtr ? DestinationClipPtr->Frames : 0);
}

// A press inside a frame's tiles: the frame taken is released and its entry dropped, so the
// clip keeps only the frames written.
[[noreturn]] void stopInsideFrame(int32_t no) {
  // The entry is dropped before endProcess, which reports the clip's number of frames and would
  // otherwise count the unfinished one.
  clipstore::decFrameRef(no);
  if (DestinationClipPtr) ClipAllocateFrames(DestinationClipPtr, -1);
  endProcess();
  Error(ErrorOpticsInterrupted);
}

}  // namespace

// Turns the profile into a list of displacements and channel gains, one per non-zero cell. The
// caller provides room for GlowSampleCount entries, and the non-zero cells must number exactly
// that many, since glowRows reads them all.
void GlowSamples(int32_t frame, GlowSample* samples) {
  if (!GlowRandomFlag) EffectRandomSeed(uint32_t(frame));
  const double noise = GlowNoiseNumeric.numeric.FloatValue, size = GlowSizeNumeric.numeric.FloatValue;
  const double intensity = GlowIntensityNumeric.numeric.FloatValue;
  const int32_t inner[3] = {px::red(GlowInteriorColor), px::green(GlowInteriorColor), px::blue(GlowInteriorColor)};
  const int32_t outer[3] = {px::red(GlowExteriorColor), px::green(GlowExteriorColor), px::blue(GlowExteriorColor)};
  int n = 0;
  for (int dy = -GlowRadius; dy <= GlowRadius; ++dy)
    for (int dx = -GlowRadius; dx <= GlowRadius; ++dx) {
      const int32_t p = GlowProfile[dy + GlowRadius][dx + GlowRadius];
      // Empty cells are skipped before any random number is drawn, so the sequence depends only on
      // the cells used.
      if (!p) continue;
      // Two numbers per cell, always u before v; swapping or skipping a draw would change the
      // scatter of every later cell for the same seed.
      const float u = float(EffectRandom()) / 32767.0f;
      const float v = float(EffectRandom()) / 32767.0f;
      GlowSample& g = samples[n++];
      // Noise shifts a cell by up to noise / 10 cells either way. For dx = 10, noise 5 and size
      // 20, u = 0.5 gives 10 * 4 = 40 pixels, u = 1 gives 10.5 * 4 = 42.
      g.sx = int16_t(int32_t(std::trunc((dx + (double(u) - 0.5) * noise / 5.0) * size / 5.0)));
      g.sy = int16_t(int32_t(std::trunc((dy + (double(v) - 0.5) * noise / 5.0) * size / 5.0)));
      // The profile value is the distance rank: 1 at the centre gives the full intensity, 19 at
      // the rim gives 1/19 of it.
      const double a = (intensity / 100.0) * (20.0 - p) / 19.0;
      for (int c = 0; c < 3; ++c) {
        // Runs from the interior colour at the centre to the exterior one at the rim, in whole
        // numbers. An inner 157 and outer 255 at p = 1 give 157 + 13 = 170. The weights add up to
        // 20/19, so bright colours can pass 255, hence the limit in the next line.
        const int32_t mix = (inner[c] * (20 - p)) / 19 + (outer[c] * p) / 19;
        g.gain[c] = float(std::min(1.0, mix / 255.0) * a);
      }
    }
}

void OpticsInit() {}
void OpticsUnInit() {}
void OpticsEnd() {}

void OpticsSelect() {
  if (!ClipSelect(1 | 2 | 4 | 0x20, 2)) ErrorAbort();
  MessageDisplay(MessageOpticsSelect);
  // FrontFrame counts from 0, the frame field from 1.
  current() = FrontFrame + 1;
  // The front clip sets the length of the run; without one it is a single frame.
  OpticsFramesNumeric.Value = FrontClipPtr ? FrontClipPtr->Frames : 1;
  OpticsFrameNumeric.Max = OpticsFramesNumeric.Value;
  // Each hook is the address of a buffer pointer, so both the hook and the pointer it leads to may
  // be null.
  uint8_t** const* f = ModuleNeighbours.Frame;
  OpticsFront = f[0] ? *f[0] : nullptr;
  OpticsBack = f[1] ? *f[1] : nullptr;
  OpticsMatte = f[2] ? *f[2] : nullptr;
  OpticsResult = f[3] ? *f[3] : nullptr;
  // The buffers are shared and may hold other pictures by now; -1 matches no stored frame and so
  // forces the load below to read.
  CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
  OpticsLoadFrames();
  CursorChange(1);
  // Entering shows the front picture, which saves a render before anything has been set.
  OpticsDisplayMode = 0;
}

void OpticsLoadFrames() {
  loadRole(FrontClipPtr, OpticsFront, CurrentFrontFrame, false);
  loadRole(BackClipPtr, OpticsBack, CurrentBackFrame, false);
  loadRole(MatteClipPtr, OpticsMatte, CurrentMatteFrame, true);
}

void OpticsDisplay() {
  MenuDrawItemBuffer();
  // The mask keeps the top byte of each screen pixel from being overwritten. It must be opened
  // again below, or later drawing would stay masked.
  wmpack(0x00ffffff);
  drawShown();
  // Over the matte its detected box is outlined in red; the line style is put back so that other
  // drawing is unaffected.
  if (OpticsDisplayMode == 2) {
    cpack(0xff);
    setlinestyle(1);
    recti(FrameBufferX + MatteLeft, FrameBufferY + MatteBottom, FrameBufferX + MatteRight, FrameBufferY + MatteTop);
    setlinestyle(0);
  }
  wmpack(0xffffffff);
  // Set on each display, so that a change of tile renders the newly shown region.
  TileChangeFunction = OpticsCurrentFrame;
}

// Drags the view while the half-size tile (code 1) is shown. During the drag only the existing
// buffer is drawn; the result for the new position is rendered on release.
void OpticsPC() {
  if (!Tiles || TileCurrent != 1) return;
  frontbuffer(0);
  backbuffer(1);
  GraphicsFrameMask();
  int16_t x = PointerX, y = PointerY;
  while (PointerRead()) {
    if (PointerX == x && PointerY == y) {
      PointerIdle();
      continue;
    }
    x = PointerX, y = PointerY;
    // Tile 1 covers half the frame each way, so a pan of at most half the frame keeps it inside.
    TilePanX = int16_t(std::clamp(TilePanX - PointerDeltaX, 0, FrameWidth / 2));
    TilePanY = int16_t(std::clamp(TilePanY - PointerDeltaY, 0, FrameHeight / 2));
    wmpack(0x00ffffff);
    drawShown();
    wmpack(0xffffffff);
    swapbuffers();
  }
  OpticsCurrentFrameUpdate();
}

void OpticsFrameNC(int32_t code) {
  // The limit is refreshed when the keypad opens, so it is right however the count was last
  // changed.
  if (code == 0) OpticsFrameNumeric.Max = OpticsFramesNumeric.Value;
  else if (code == 2 || code == 3) showFrame();
}

void OpticsFramesNC(int32_t code) {
  // The current frame is not moved here, even if it now lies past the end; play() allows for that.
  if (code == 2 || code == 3) OpticsFrameNumeric.Max = OpticsFramesNumeric.Value;
}

void Optics_NC_Glow(int32_t code) {
  // Other codes are passed over, so a render runs only for these two and not for every
  // intermediate value.
  if (code == 2 || code == 3) OpticsCurrentFrameUpdate();
}

void OpticsCurrentFrame() {
  CursorChange(0);
  OpticsCurrentFrameTile(TileCurrent);
  CursorChange(1);
}

// The result is drawn into the back buffer before the swap shows it.
void OpticsCurrentFrameUpdate() {
  // With an input on show the render is left out; the menu's result row renders when the result is
  // chosen.
  if (OpticsDisplayMode == 3) OpticsCurrentFrame();
  MenuUpdate(displayItem(), 0);
  swapbuffers();
}

// Renders one region: 0 and 2 the whole frame, 1 the panned half-size view, 3 to 6 the four
// quarters. Any other code renders nothing.
void OpticsCurrentFrameTile(int32_t tile) {
  // Result and matte are required; the front and back pictures may be missing and are then left
  // out.
  if (!OpticsResult || !OpticsMatte) return;
  const int32_t w = FrameWidth, h = FrameHeight, hw = w / 2, hh = h / 2;
  int32_t x0 = 0, x1 = w, y0 = 0, y1 = h;
  switch (tile) {
    case 0:
    case 2: break;
    case 1: {
      // Rounded down to a multiple of 4, so a pan of 37 starts at column 36.
      const int32_t panX = TilePanX / 4 * 4;
      x0 = std::clamp(panX, 0, w), x1 = std::clamp(panX + hw, 0, w);
      y0 = std::clamp(int32_t(TilePanY), 0, h), y1 = std::clamp(TilePanY + hh, 0, h);
      break;
    }
    // The second half runs to the full size, not to twice hw or hh, so odd sizes lose nothing: 243
    // rows split into 0 to 120 and 121 to 242.
    case 3: x1 = hw, y1 = hh; break;
    case 4: x0 = hw, y1 = hh; break;
    case 5: x1 = hw, y0 = hh; break;
    case 6: x0 = hw, y0 = hh; break;
    default: return;
  }
  if (x1 <= x0 || y1 <= y0) return;
  static GlowSample samples[GlowSampleCount];
  // Drawn once before the fork, so all workers use the same list and the random sequence does not
  // depend on how the rows are shared out.
  GlowSamples(current(), samples);
  Job = GlowJob{};
  Job.back = OpticsBack, Job.front = OpticsFront, Job.matte = OpticsMatte, Job.out = OpticsResult;
  Job.width = w, Job.height = h, Job.x0 = x0, Job.x1 = x1, Job.y0 = y0;
  Job.invert = OpticsInvertMatte != 0;
  Job.backOn = OpticsBackEnable && OpticsBack;
  Job.frontOn = OpticsFrontEnable && OpticsFront;
  // Truncated to a whole step of 1/255: a transparency of 50 gives 127.5, hence 127 / 255.
  Job.frontOpacity = std::trunc((100.0 - GlowTransparencyNumeric.numeric.FloatValue) * 2.55) / 255.0;
  Job.left = MatteLeft, Job.right = MatteRight, Job.bottom = MatteBottom, Job.top = MatteTop;
  Job.samples = samples;
  // Job must be complete at this point, because the workers start reading it at once.
  MpFork(glowRows, y1 - y0, 24);
}

// Renders from the current frame to the frame count into a new clip. A press stops the run;
// finished frames stay in the clip.
void OpticsProcess() {
  // The press that picked the item is not a request to stop.
  PointerWaitOff();
  ReelAllocateNamedClip("Glow");
  DdrProcessBegin();
  // Frame 0 (Last on an empty clip) is no frame: the run starts at frame 1.
  const int32_t s = std::max(current(), 1), n = OpticsFramesNumeric.Value;
  std::time_t t0 = std::time(nullptr), t1 = t0;
  for (int32_t f = s; f <= n; ++f) {
    // The last number is an estimate of the seconds left: the time of the previous frame times the
    // frames to go. 3 seconds with 10 frames left give 30; the first frame has nothing to go by
    // and shows 0.
    MessageDisplay(MessageOpticsProcess, n - s + 1, f - s, int32_t((t1 - t0) * (n - f + 1)));
    t0 = std::time(nullptr);
    // The clip is looked for and the frame taken before its entry is added: a full store
    // leaves the clip with the frames written only, and a clip missing or unable to take the
    // entry leaves no frame taken.
    const int32_t no = DestinationClipPtr ? clipstore::allocFreeFrame() : -1;
    if (no < 0) {
      ReelCenterClip(DestinationReel, DestinationClip, 0);
      // The lines below need a valid frame number, so they depend on Error not coming back.
      Error(ErrorStoreFull);
    }
    // The entry names the frame at once, so that a failed read or write leaves it in the
    // clip, not lost behind a black entry; a press inside the tiles drops both.
    ModuleAddResultEntry(no);
    // Loading and the random seed both take their frame from here, so it is set before either.
    current() = f;
    OpticsLoadFrames();
    if (Tiles) {
      // The quarters together make up the whole frame; rendering them one by one lets a press be
      // noticed between them.
      for (int32_t mode = 3; mode <= 6; ++mode) {
        CursorBusy();
        OpticsCurrentFrameTile(mode);
        if (PointerRead()) stopInsideFrame(no);
      }
    } else {
      CursorBusy();
      OpticsCurrentFrameTile(0);
    }
    wmpack(0x00ffffff);
    drawShown();
    wmpack(0xffffffff);
    swapbuffers();
    if (ModelNeighbours.WriteFrame) ModelNeighbours.WriteFrame(no, OpticsResult);
    DdrProcessRecordFrame(OpticsResult, f - 1);
    // By now the frame has been written, so unlike a press between tiles this one keeps it and its
    // entry.
    if (PointerRead()) {
      endProcess();
      Error(ErrorOpticsInterrupted);
    }
    MenuUpdate(&OpticsFrameNumeric, 1);
    t1 = std::time(nullptr);
  }
  endProcess();
  // Left out when the run was empty, that is when the current frame lay beyond the count.
  if (n >= s) MessageDisplay(MessageOpticsProcess, n - s + 1, n - s + 1, 0);
  CursorChange(1);
}

void OpticsFirst() {
  current() = 1;
  showFrame();
}

void OpticsLast() {
  // Can be 0 when the count is 0; OpticsProcess then starts at 1 and play() returns at once.
  current() = OpticsFrameNumeric.Max;
  showFrame();
}

void OpticsStepBackward() {
  if (current() <= 1) return;
  --current();
  showFrame();
}

void OpticsStepForward() {
  if (current() >= OpticsFrameNumeric.Max) return;
  ++current();
  showFrame();
}

// The glow parameters are bound to no channel, so there are no keys to step to; the menu rows
// still need a function.
void OpticsPreviousKey() {}
void OpticsNextKey() {}
void OpticsBackward() { play(-1); }
void OpticsForward() { play(1); }

void OpticsTimeLine() {
  // A width of at least 1 keeps the division below defined without an item.
  const int16_t left = PickItem ? PickItem->ScreenX : 0, width = PickItem && PickItem->Width > 0 ? PickItem->Width : 1;
  int16_t x = PointerX;
  while (PointerRead()) {
    if (PointerX == x) {
      PointerIdle();
      continue;
    }
    x = PointerX;
    const int32_t maximum = OpticsFrameNumeric.Max;
    int32_t f = 0;
    if (x < left) f = 1;
    else if (x >= left + width) f = maximum;
    else f = int32_t(float(maximum - 1) * float(x - left) / float(width)) + 1;
    if (f == current()) continue;
    current() = f;
    MenuUpdate(&OpticsFrameNumeric, 0);
    // All inputs are loaded while scrubbing, but only the front picture is drawn, whatever the
    // display mode. The glow is rendered once, after the release.
    OpticsLoadFrames();
    frontbuffer(0);
    backbuffer(1);
    if (OpticsFront) lrectwriteBuffer(OpticsFront, int16_t(TileCurrent), 24);
    swapbuffers();
  }
  OpticsCurrentFrameUpdate();
}

void OpticsDisplayTimeLine() {
  // The last frame puts the marker at right - left - 3; a single frame has no span to divide by
  // and stays at the left edge.
  const int32_t maximum = OpticsFrameNumeric.Max;
  const int16_t offset =
      maximum > 1 ? int16_t(float(current() - 1) / float(maximum - 1) * float(ButtonCanvasRight - ButtonCanvasLeft - 3)) : 0;
  const int16_t x = int16_t(ButtonCanvasLeft + offset);
  uint8_t colour = 0;
  if (MenuItem) colour = MenuItem->Status == 1 ? MenuItem->ActiveColor : MenuItem->InActiveColor;
  cpack(MenuColors[colour].Display);
  rectfi(x, ButtonCanvasBottom, x + 4, ButtonCanvasTop);
}

namespace {
constexpr uint32_t B = MENU_BUTTON, Toggle = MENU_TOGGLE, Int = MENU_INT, Float = MENU_FLOAT, Colour = MENU_COLOR;
}  // namespace

// The four show rows share OpticsDisplayMode and differ in their value, 0 to 3; only the result
// row calls a function, since the inputs need no render. Toggles render at once through
// OpticsCurrentFrame, whereas the keypads go through Optics_NC_Glow.
MenuFunctionRecord OpticsMenuFunctions[] = {
    {"Optics", B, 0x229a, nullptr, OpticsSelect, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsEnd", B, 0x29a, nullptr, OpticsEnd, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsDisplay", B, 0, nullptr, OpticsPC, nullptr, 0, OpticsDisplay, MenuPickBuffer, nullptr},
    {"OpticsProcess", B, 0x1a, nullptr, OpticsProcess, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsShowFront", Int, 0x213, &OpticsDisplayMode, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsShowBack", Int, 0x213, &OpticsDisplayMode, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"OpticsShowMatte", Int, 0x213, &OpticsDisplayMode, nullptr, nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"OpticsShowResult", Int, 0x213, &OpticsDisplayMode, OpticsCurrentFrame, nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"OpticsFrame", Int, 0x226, &OpticsFrameNumeric, OpticsFrameNC, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsFrames", Int, 0x226, &OpticsFramesNumeric, OpticsFramesNC, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsFirst", B, 0x21a, nullptr, OpticsFirst, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsPreviousKey", B, 0x21a, nullptr, OpticsPreviousKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsStepBackward", B, 0x21a, nullptr, OpticsStepBackward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsBackward", B, 0x21a, nullptr, OpticsBackward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsForward", B, 0x21a, nullptr, OpticsForward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsStepForward", B, 0x21a, nullptr, OpticsStepForward, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsNextKey", B, 0x21a, nullptr, OpticsNextKey, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsLast", B, 0x21a, nullptr, OpticsLast, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OpticsTimeLine", B, 0x212, &OpticsFrameNumeric, OpticsTimeLine, nullptr, 0, OpticsDisplayTimeLine, MenuPickRect,
     nullptr},
    {"OpticsFrontEnable", Toggle, 0x213, &OpticsFrontEnable, OpticsCurrentFrame, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"OpticsBackEnable", Toggle, 0x213, &OpticsBackEnable, OpticsCurrentFrame, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"OpticsMatteEnable", Toggle, 0x213, &OpticsMatteEnable, OpticsCurrentFrame, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"OpticsInvertMatte", Toggle, 0x213, &OpticsInvertMatte, OpticsCurrentFrame, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"GlowSize", Float, 0x226, &GlowSizeNumeric, Optics_NC_Glow, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"GlowIntensity", Float, 0x226, &GlowIntensityNumeric, Optics_NC_Glow, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"GlowNoise", Float, 0x226, &GlowNoiseNumeric, Optics_NC_Glow, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"GlowTransparency", Float, 0x226, &GlowTransparencyNumeric, Optics_NC_Glow, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"GlowSamples", Int, 0x226, &GlowSamplesNumeric, Optics_NC_Glow, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"GlowRandom", Toggle, 0x213, &GlowRandomFlag, OpticsCurrentFrame, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"GlowInteriorColor", Colour, 0x206, &GlowInteriorColor, Optics_NC_Glow, nullptr, 0, MenuDrawColor, MenuPickRect,
     nullptr},
    {"GlowExteriorColor", Colour, 0x206, &GlowExteriorColor, Optics_NC_Glow, nullptr, 0, MenuDrawColor, MenuPickRect,
     nullptr},
    MENU_TABLE_END,
};
