// The brush stroke loop on the canvas, driven by a scripted flow and the real dab: prepared
// media laid through the coverage in each layout and mask mode against a model of the same
// squares, and the loop's edge cases (no sample, a still pen with and without the airbrush, a
// mask mode that paints nothing, the last paint position, the debug log).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/home.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/display.h"
#include "paint/modes.h"
#include "paint/palette.h"
#include "paint/stamp.h"
#include "paint/canvas_loop.h"
#include "paint/controls.h"
#include "paint/dab_rules.h"
#include "paint/brushcache.h"
#include "base/message.h"
#include "paint/entry.h"
#include "paint/paint.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/zoom.h"
#include "shell/pointer.h"
#include "tests/paint/canvas_screen.h"
#include "tests/paint/prepare_fixture.h"
#include "tests/channels/golden.h"
#include "tests/support/test_tmp.h"
#include "paint/prepare.h"

namespace {

using canvas_test::CanvasScreen;
using paint_test::Keep;

struct Sample {
  int16_t x, y;
  int64_t after;  // microseconds the timer moves on before this sample
  float pressure = 1.0f;
};
std::vector<Sample> samples;
std::vector<std::pair<float, float>> centres;  // the morph centre at each sample taken
size_t next = 0;
int64_t elapsed = 0;
int naps = 0;

int getTimer(struct itimerval* v) {
  *v = ClockTimerStart;
  const int64_t us = int64_t(v->it_value.tv_sec) * 1000000 + v->it_value.tv_usec - elapsed;
  v->it_value.tv_sec = us / 1000000;
  v->it_value.tv_usec = us % 1000000;
  return 0;
}
int setTimer(const struct itimerval*) {
  elapsed = 0;
  return 0;
}

int16_t flowX = 0, flowY = 0;  // added to the samples' places on the screen

int32_t scriptedFlow() {
  if (next >= samples.size()) return PointerPressureOn = 0;
  Sample s = samples[next++];
  s.x = int16_t(s.x + flowX), s.y = int16_t(s.y + flowY);
  elapsed += s.after;
  PointerDeltaX = int16_t(s.x - PointerX), PointerDeltaY = int16_t(s.y - PointerY);
  PointerX = s.x, PointerY = s.y;
  PointerSubX = int16_t(s.x * 4), PointerSubY = int16_t(s.y * 4);
  FloatPointerPressure = s.pressure;
  centres.emplace_back(MorphBrushCenter[0], MorphBrushCenter[1]);
  return PointerPressureOn = 1;
}

// The scripted flow at its start: no samples, none taken, no time gone, no offset.
void resetFlow() {
  samples.clear();
  centres.clear();
  next = 0;
  elapsed = 0;
  naps = 0;
  flowX = flowY = 0;
}

class CanvasLoop : public CanvasScreen {
 protected:
  Keep<int32_t> kmask{MaskMode}, kmed{PaintMedium}, kshow{PaintShow}, kboth{PaintBoth}, kair{PaintContAirbrush},
      kairt{PaintContAirbrushDeltaTime}, kcm{CanvasModified}, kmm{MaskModified}, ksm{ScreenModified},
      ksbm{SaveBuffersMaskMode}, kdebug{Debug}, ksize{BrushSizeNumeric.Value}, kpr{BrushPressureNumeric.Value},
      kss{BrushSizeSource}, kps{BrushPressureSource}, kds{BrushDirectionSource}, kpsrc{PaintShowSource};
  Keep<int32_t (*)()> kflow{PointerFlowFunction};
  Keep<long (*)(long)> knap{PaintCanvasNap};
  Keep<int (*)(struct itimerval*)> kg{ClockGetTimer};
  Keep<int (*)(const struct itimerval*)> ks{ClockSetTimer};
  Keep<struct itimerval> kstart{ClockTimerStart};

  void SetUp() override {
    CanvasScreen::SetUp();
    resetFlow();
    ClockGetTimer = getTimer, ClockSetTimer = setTimer;
    ClockTimerStart = {};
    ClockTimerStart.it_value.tv_sec = 500;
    PaintCanvasNap = [](long ticks) {
      naps += int(ticks);
      return 0L;
    };
    PointerFlowFunction = scriptedFlow;
    PointerX = PointerY = 0;
    MaskMode = 0, PaintMedium = 0, PaintShow = 0, PaintBoth = 0, PaintContAirbrush = 0, Debug = 0;
    BrushSizeSource = 1, BrushPressureSource = 1, BrushDirectionSource = 0;
    SetDrawBrushFunctions();
    BrushSizeNumeric.Value = 8;
    BrushPressureNumeric.Value = 50;  // alpha 127
    CanvasModified = MaskModified = ScreenModified = 0;
  }
  void TearDown() override {
    BrushSizeSource = 1, BrushPressureSource = 2, BrushDirectionSource = 3;
    SetDrawBrushFunctions();
    CanvasScreen::TearDown();
  }

  // Fills the image area of the planes: front canvas D, z paint S, back (mask store red K,
  // mask value green G).
  void planes(uint32_t d, uint32_t s, uint32_t back, bool window = false) {
    if (window)
      scrmask(Screencoord(wx_), Screencoord(wx_ + SW - 1), Screencoord(wy_), Screencoord(wy_ + SH - 1));
    else
      scrmask(0, Screencoord(width_ - 1), 0, Screencoord(height_ - 1));
    wmpack(0xFFFFFFFF);
    p_frontbufferActive();
    cpack(d);
    clear();
    p_zbufferActive();
    cpack(s);
    clear();
    p_backbufferActive();
    cpack(back);
    clear();
    p_frontbufferActive();
  }
  // Writes the planes of the SW x SH window at (wx_, wy_): front canvas, z paint, back mask
  // store and value.
  template <class P>
  void load(const P& p) {
    scrmask(0, Screencoord(width_ - 1), 0, Screencoord(height_ - 1));
    wmpack(0xFFFFFFFF);
    auto put = [this](const std::vector<uint32_t>& v) {
      std::vector<uint32_t> raw(v.size());
      for (size_t i = 0; i < v.size(); ++i) px::store32(reinterpret_cast<uint8_t*>(&raw[i]), v[i]);
      lrectwrite(Screencoord(wx_), Screencoord(wy_), Screencoord(wx_ + SW - 1), Screencoord(wy_ + SH - 1), raw.data());
    };
    p_frontbufferActive();
    put(p.front);
    p_zbufferActive();
    put(p.z);
    p_backbufferActive();
    put(p.back);
    p_frontbufferActive();
  }
  // The packed colours of the plane of `source` in the window.
  std::vector<uint32_t> plane(int32_t source) const {
    std::vector<uint32_t> raw(size_t(SW) * SH);
    readsource(source);
    lrectread(Screencoord(wx_), Screencoord(wy_), Screencoord(wx_ + SW - 1), Screencoord(wy_ + SH - 1), raw.data());
    for (auto& p : raw) p = px::load32(reinterpret_cast<const uint8_t*>(&p));
    return raw;
  }
  // The whole screen's plane of `source` as frame memory, into `into` (kept between calls).
  const std::vector<uint32_t>& screenMemory(int32_t source, std::vector<uint32_t>& into) const {
    into.resize(size_t(width_) * size_t(height_));
    readsource(source);
    lrectread(0, 0, Screencoord(width_ - 1), Screencoord(height_ - 1), into.data());
    return into;
  }
  std::vector<uint32_t> wholeFront_, wholeBack_;
  void everyMediumLaysTheModelsSquares();

  int wx_ = 0, wy_ = 0;  // the model's window on the screen
};

// The squares the dabs at the samples cover: an 8-pixel dab at (x, y) covers x - 4 .. x + 3.
bool inDab(int x, int y) {
  for (const Sample& s : samples)
    if (x >= s.x - 4 && x <= s.x + 3 && y >= s.y - 4 && y <= s.y + 3) return true;
  return false;
}

// Rounded to the nearest, as the graphics blends.
int blend(int s, int d, int c) { return (s * c + d * (255 - c) + 127) / 255; }

// The screen planes as the model lays the same squares into them: packed rgb of front, z and
// back (back red the mask store K, green the mask value G, blue the mask of the both layout).
struct Planes {
  static constexpr int W = 160, H = 120;  // the test screen
  std::vector<uint32_t> front, z, back;
  static int at(uint32_t p, int ch) { return int(p >> (8 * ch)) & 255; }
  static uint32_t rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }
  static size_t i(int x, int y) { return size_t(y) * W + size_t(x); }
};
// A canvas graded in x and y, a flat paint source, a mask store of full and empty 3-pixel
// cells under a mask value of 200.
Planes pattern() {
  Planes p;
  for (int y = 0; y < Planes::H; ++y)
    for (int x = 0; x < Planes::W; ++x) {
      p.front.push_back(Planes::rgb((x * 5) & 255, (y * 7) & 255, 0x40));
      p.z.push_back(0x00C0A080);
      p.back.push_back(Planes::rgb((x / 3 + y / 3) % 2 ? 255 : 0, 200, 0));
    }
  return p;
}
uint32_t blendRgb(uint32_t s, uint32_t d, int c) {
  uint32_t out = 0;
  for (int ch = 0; ch < 3; ++ch) out |= uint32_t(blend(Planes::at(s, ch), Planes::at(d, ch), c)) << (8 * ch);
  return out;
}
uint32_t withRed(uint32_t p, int red) { return (p & ~0xFFu) | uint32_t(red); }

// The planes around the model's window on a larger screen: front, z and back.
constexpr uint32_t AroundFront = 0x00405060, AroundZ = 0x00C0A080, AroundBack = 0x00C80000;

struct Layer {
  int32_t medium, maskMode, both, show;
};
constexpr int Coverage = 127, Half = 4;
constexpr int16_t CloneDX = 10, CloneDY = -6;

// The model of one stroke of 8-pixel square dabs at the samples, the pen starting on the first
// sample, inside the image (ix1, iy1) .. (ix2, iy2). Pixels it leaves open (the morph's warped
// disc) are marked in `loose`.
Planes modelStroke(const Layer& l, const Planes& start, int ix1, int iy1, int ix2, int iy2, uint32_t paintColour,
                   std::vector<bool>& loose) {
  using P = Planes;
  Planes m = start;
  loose.assign(size_t(P::W) * P::H, false);
  auto inImage = [&](int x, int y) { return x >= ix1 && x <= ix2 && y >= iy1 && y <= iy2; };
  // Mask mode 0 takes from the working copy of the canvas, WipeColor (0) beyond the image;
  // mask mode 2 from the front plane itself.
  // In show mode the canvas is the back plane, and the front shows it over the dab.
  auto plane = [&](const Planes& p) -> const std::vector<uint32_t>& { return l.show ? p.back : p.front; };
  auto canvas = [&](const Planes& p, int x, int y) {
    return inImage(x, y) || l.maskMode == 2 ? plane(p)[P::i(x, y)] : 0u;
  };
  const bool prepared = l.medium < 5;
  const int x0 = samples[0].x, y0 = samples[0].y;
  int px = x0, py = y0, lastX = 0, lastY = 0;
  for (const Sample& s : samples) {
    const int dx = s.x - px, dy = s.y - py;
    px = s.x, py = s.y;
    if (s.x == lastX && s.y == lastY) continue;
    lastX = s.x, lastY = s.y;
    const int x1 = s.x - Half, y1 = s.y - Half, x2 = s.x + Half - 1, y2 = s.y + Half - 1;
    if (l.medium == 7) {
      for (int y = y0 - 8; y < y0 + 8; ++y)
        for (int x = x0 - 8; x < x0 + 8; ++x) loose[P::i(x, y)] = true;
      continue;
    }
    // Smear copies from the dab moved back by the pen's motion, recursive clone (mask mode 0)
    // from the dab moved by the clone offset; a smear source off the image copies nothing.
    int ox = dx, oy = dy;
    if (l.medium == 9) ox = -CloneDX, oy = -CloneDY;
    const bool outside = l.medium == 5 && !(x1 - ox <= ix2 && x2 - ox >= ix1 && y1 - oy <= iy2 && y2 - oy >= iy1);
    const Planes before = m;
    for (int y = std::max(y1, iy1); y <= std::min(y2, iy2); ++y)
      for (int x = std::max(x1, ix1); x <= std::min(x2, ix2); ++x) {
        const uint32_t old = plane(before)[P::i(x, y)], oldK = before.back[P::i(x, y)];
        const int k = P::at(oldK, 0);
        if (l.maskMode == 1) {
          int target = P::at(oldK, 1);  // the prepared media lay the mask value
          switch (l.medium) {
            case 5: target = outside ? k : P::at(before.back[P::i(x - ox, y - oy)], 0); break;
            case 9: target = P::at(before.back[P::i(x + CloneDX, y + CloneDY)], 0); break;
            case 6: target = P::at(start.back[P::i(x - s.x + x0, y - s.y + y0)], 0); break;
            case 8: target = P::at(start.back[P::i(x0, y0)], 0); break;
            case 10: target = 0; break;
          }
          m.back[P::i(x, y)] = withRed(oldK, blend(target, k, Coverage));
          if (prepared) m.front[P::i(x, y)] = blendRgb(m.z[P::i(x, y)], old, Coverage);
          continue;
        }
        uint32_t paint = m.z[P::i(x, y)];
        // A smear source partly beyond the image: the dab's pixels that came from beyond it
        // repeat the last one laid from inside.
        const int cx = std::clamp(x - ox, ix1, ix2), cy = std::clamp(y - oy, iy1, iy2);
        const bool extended = (l.medium == 5 || (l.medium == 9 && l.maskMode == 0)) && !outside && (cx != x - ox || cy != y - oy);
        switch (l.medium) {
          case 5: paint = outside ? old : canvas(before, x - ox, y - oy); break;
          case 9: paint = canvas(before, x - ox, y - oy); break;
          case 6: paint = canvas(start, x - s.x + x0, y - s.y + y0); break;
          case 8: paint = paintColour; break;
          case 10: paint = 0; break;
        }
        uint32_t laid = extended ? blendRgb(canvas(before, cx, cy), plane(before)[P::i(cx + ox, cy + oy)], Coverage)
                                 : blendRgb(paint, old, Coverage);
        // Mask mode 2 puts the protected picture back where the mask is full: the z plane, or
        // the canvas the drag's grab copied there.
        const int mask = P::at(oldK, l.both ? 2 : 0);
        if (l.maskMode == 2 && !prepared && mask == 255 && !l.show)
          laid = l.medium == 6 ? start.front[P::i(x, y)] : m.z[P::i(x, y)];
        m.front[P::i(x, y)] = laid;
        if (l.show) m.back[P::i(x, y)] = laid;
        if (l.both && !(outside && l.maskMode == 0)) m.back[P::i(x, y)] = withRed(oldK, blend(P::at(oldK, 1), k, Coverage));
      }
  }
  return m;
}

// Every medium in each mask mode and layout lays the model's squares in the SW x SH window at
// (wx_, wy_) of the screen, and nothing outside the window changes.
void CanvasLoop::everyMediumLaysTheModelsSquares() {
  // The third sample is still: no dab. The first smear dab has no motion, the second's source
  // lies within the image, the fourth's beyond it.
  samples = {{70, 55, 0}, {85, 60, 0}, {85, 60, 0}, {78, 52, 0}, {79, 66, 0}, {79, 20, 0}, {79, 64, 0}};
  Keep<int16_t> kcx{CloneX}, kcy{CloneY};
  Keep<uint32_t> kpc{PaintColor}, kwc{WipeColor};
  Keep<int32_t> kbc{BrushColorNumeric.Value}, kfps{FramePixelSize};
  // The scratch buffers hold max(frame, screen).
  FramePixelSize = std::max(int32_t(FrameWidth) * FrameHeight, int32_t(width_) * height_);
  flowX = int16_t(wx_), flowY = int16_t(wy_);
  CloneX = CloneDX, CloneY = CloneDY;
  PaintColor = 0x00336699;
  WipeColor = 0;
  BrushColorNumeric.Value = 100;  // the impression's mask target is the mask store itself
  std::vector<uint8_t> tmp2(size_t(FramePixelSize) * 4), zbuf(size_t(FramePixelSize) * 4);
  Keep<uint8_t*> kt2{PaintTmp2}, kzb{PaintZBuffer}, kzd{PaintZDisplay}, kbd{PaintBackDisplay};
  PaintTmp2 = tmp2.data(), PaintZBuffer = zbuf.data();
  const char* names[] = {"solid", "clone", "", "", "", "smear", "drag", "morph", "impression", "recursive clone", "stamp"};
  // Show mode keeps the canvas in the back plane with a clear reveal; its mask mode 2 has no
  // mask in memory.
  const Layer layers[] = {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}, {0, 2, 0, 0}, {0, 2, 1, 0}, {0, 2, 0, 1}};
  Keep<int32_t> kst{PaintShowTransp};
  Keep<uint8_t*> kmk{PaintMask}, ksb{PaintShowBuffer};
  PaintShowSource = 0, PaintShowTransp = 0, PaintMask = nullptr, PaintShowBuffer = nullptr;
  Planes shown = pattern();
  shown.back = shown.front;
  const Planes plain = pattern();
  // Each stroke leaves the screen around the window as it was.
  const bool wider = width_ > SW || height_ > SH;
  if (wider) planes(AroundFront, AroundZ, AroundBack);
  for (int32_t medium : {0, 1, 5, 6, 7, 8, 9, 10})
    for (Layer l : layers) {
      l.medium = medium;
      SCOPED_TRACE(std::string(names[medium]) + " mask mode " + std::to_string(l.maskMode) +
                   (l.both ? " both" : l.show ? " show" : " plain"));
      const Planes& start = l.show ? shown : plain;
      next = 0;
      PointerX = int16_t(samples[0].x + wx_), PointerY = int16_t(samples[0].y + wy_);
      MaskMode = l.maskMode, PaintShow = l.show, PaintBoth = l.both, PaintMedium = medium;
      if (medium == 10) {
        planes(0, 0, 0, true);
        p_resetStampBrush();
        // A blank stamp grabbed from a black canvas.
        ASSERT_EQ(PaintLoadStampImage(int32_t(wx_ + SW / 2), int32_t(wy_ + SH / 2)), 1);
      }
      load(start);
      PaintCanvasNow();
      std::vector<bool> loose;
      const Planes want = modelStroke(l, start, PaintImageBufferX - wx_, PaintImageBufferY - wy_,
                                      PaintImageBufferXX - wx_, PaintImageBufferYY - wy_, PaintColor, loose);
      if (wider) {
        // Compared in frame memory as read: bytes alpha, blue, green, red.
        uint32_t front = 0, back = 0, colour = 0;
        px::store32(reinterpret_cast<uint8_t*>(&front), AroundFront);
        px::store32(reinterpret_cast<uint8_t*>(&back), AroundBack);
        px::store32(reinterpret_cast<uint8_t*>(&colour), 0x00FFFFFF);
        const std::vector<uint32_t>&wholeFront = screenMemory(SRC_FRONT, wholeFront_),
                                    &wholeBack = screenMemory(SRC_BACK, wholeBack_);
        int changed = 0;
        for (int y = 0; y < height_; ++y)
          for (int x = 0; x < width_; ++x) {
            if (x >= wx_ && x < wx_ + SW && y >= wy_ && y < wy_ + SH) continue;
            const size_t i = size_t(y) * size_t(width_) + size_t(x);
            if ((((wholeFront[i] ^ front) | (wholeBack[i] ^ back)) & colour) && changed++ < 3)
              ADD_FAILURE() << "outside the window " << x << ", " << y;
          }
      }
      const auto front = plane(SRC_FRONT), back = plane(SRC_BACK);
      int wrong = 0;
      const bool maskPainted = l.maskMode == 1 || l.both;
      for (int y = 0; y < SH; ++y)
        for (int x = 0; x < SW; ++x) {
          const size_t i = Planes::i(x, y);
          if (loose[i]) continue;
          // In mask mode 1 the media past the prepared ones show the mask over the picture.
          const bool shown = l.maskMode == 1 && medium >= 5 && inDab(x, y);
          for (int ch = 0; ch < 3 && !shown; ++ch)
            if (std::abs(Planes::at(front[i], ch) - Planes::at(want.front[i], ch)) > 1 && wrong++ < 3)
              ADD_FAILURE() << "front " << x << ", " << y << " channel " << ch << ": " << std::hex << front[i]
                            << " want " << want.front[i];
          for (int ch = 0; ch < 3 && l.show; ++ch)
            if (std::abs(Planes::at(back[i], ch) - Planes::at(want.back[i], ch)) > 1 && wrong++ < 3)
              ADD_FAILURE() << "canvas " << x << ", " << y << " channel " << ch;
          if (maskPainted && std::abs(Planes::at(back[i], 0) - Planes::at(want.back[i], 0)) > 1 && wrong++ < 3)
            ADD_FAILURE() << "mask " << x << ", " << y << ": " << std::hex << back[i] << " want " << want.back[i];
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(SaveBuffersMaskMode, l.maskMode);
      EXPECT_EQ(ScreenModified, 1);
    }
  p_resetStampBrush();
}

TEST_F(CanvasLoop, EveryMediumLaysTheModelsSquaresInEachMaskModeAndLayout) {
  // A 40 x 30 frame in the middle of the small screen: dabs reach past the image.
  everyMediumLaysTheModelsSquares();
}

TEST_F(CanvasLoop, EveryMediumLaysTheModelsSquaresOnAFilmFrameLargerThanAHighDefinitionScreen) {
  // A 2048 x 1556 frame over all of a 1920 x 1080 screen; the window at its top right corner.
  largeScreen(1920, 1080);
  setFrame(2048, 1556);
  setZoom(1);
  wx_ = 1920 - SW, wy_ = 1080 - SH;
  everyMediumLaysTheModelsSquares();
}

TEST_F(CanvasLoop, AShowDabLargerThanTheFrameScratchAndHalfOffTheScreenShowsItsOnScreenHalfAndPutsTheBackPlaneBack) {
  // A 64-pixel dab whose rectangle has more pixels than the 40 x 30 frame's scratch, half off
  // the screen's left edge.
  Keep<int32_t> kfps{FramePixelSize};
  Keep<uint32_t> kmc{MaskColor};
  FramePixelSize = 40 * 30;
  planes(0x00102030, 0, 0xFF405060);
  MaskColor = 0x00A0B0C0;
  PaintShowSource = 0;
  BrushX = -32, BrushXX = 31, BrushY = 50, BrushYY = 113;
  p_showBrushArea();
  const auto front = plane(SRC_FRONT), back = plane(SRC_BACK);
  for (int y = 0; y < SH; ++y)
    for (int x = 0; x < SW; ++x) {
      const bool shown = x <= BrushXX && y >= BrushY && y <= std::min<int>(BrushYY, PaintImageBufferYY);
      ASSERT_EQ(front[Planes::i(x, y)] & 0xFFFFFF, shown ? 0xA0B0C0u : 0x102030u) << x << " " << y;
      ASSERT_EQ(back[Planes::i(x, y)] & 0xFFFFFF, 0x405060u) << x << " " << y;
    }
}

// A smear dab at the image's top right corner whose source reaches past both edges: the dab
// repeats the last column and row taken from inside the image (not the wipe colour beyond it),
// and nothing outside the dab changes.
TEST_F(CanvasLoop, ASmearAtTheImagesTopAndRightEdgesRepeatsTheLastInsideRowAndColumn) {
  BrushPressureNumeric.Value = 100;  // full coverage
  PaintMedium = 5;
  Keep<uint32_t> kwc{WipeColor};
  WipeColor = 0;
  const Planes start = pattern();
  load(start);
  const int ix2 = PaintImageBufferXX, iy2 = PaintImageBufferYY;
  ASSERT_EQ(ix2, 99);
  ASSERT_EQ(iy2, 74);
  // The pen moves by (-3, -3) onto (97, 72): the dab covers 93..100 x 68..75, its source
  // 96..103 x 71..78 lies 4 columns and 4 rows past the image.
  PointerX = 100, PointerY = 75;
  samples = {{97, 72, 0}};
  PaintCanvasNow();
  const auto front = plane(SRC_FRONT);
  int wrong = 0;
  for (int y = 0; y < Planes::H; ++y)
    for (int x = 0; x < Planes::W; ++x) {
      const bool dab = x >= 93 && x <= 100 && y >= 68 && y <= 75 && x <= ix2 && y <= iy2;
      const uint32_t want = dab ? start.front[Planes::i(std::min(x + 3, ix2), std::min(y + 3, iy2))]
                                : start.front[Planes::i(x, y)];
      if ((front[Planes::i(x, y)] & 0xFFFFFF) != (want & 0xFFFFFF) && wrong++ < 3)
        ADD_FAILURE() << x << "," << y << ": " << std::hex << front[Planes::i(x, y)] << " want " << want;
    }
  EXPECT_EQ(wrong, 0);
}

// Before a smear or recursive clone stroke, the z plane takes the canvas's colour over the
// image and the wipe colour over the rest of the screen, its alpha kept: for an image inside
// the screen, and for frames that reach past the screen's edges.
TEST_F(CanvasLoop, TheWorkingCopyIsTheCanvasOverTheImageAndTheWipeColourAroundIt) {
  Keep<uint32_t> kwc{WipeColor};
  WipeColor = 0x00123456;
  samples = {};
  struct Frame {
    int w, h;
  } frames[] = {{40, 30}, {200, 60}, {40, 150}, {200, 150}};
  for (const Frame& f : frames)
    for (int32_t medium : {5, 9})
      for (int32_t show : {0, 1}) {
        SCOPED_TRACE(testing::Message() << f.w << " x " << f.h << " medium " << medium << " show " << show);
        setFrame(f.w, f.h);
        setZoom(1);
        Planes start = pattern();
        for (auto& z : start.z) z |= 0x5A000000;
        for (auto& b : start.back) b = (b & 0xFF) | 0x00607000;  // a canvas in the back plane too
        load(start);
        MaskMode = 0, PaintMedium = medium, PaintShow = show, PaintBoth = 0;
        PaintCanvasNow();
        const auto z = plane(SRC_ZBUFFER), canvas = plane(show ? SRC_BACK : SRC_FRONT);
        int wrong = 0;
        for (int y = 0; y < SH; ++y)
          for (int x = 0; x < SW; ++x) {
            const size_t i = Planes::i(x, y);
            const bool image = x >= PaintImageBufferX && x <= PaintImageBufferXX && y >= PaintImageBufferY &&
                               y <= PaintImageBufferYY;
            const uint32_t want = 0x5A000000u | ((image ? canvas[i] : WipeColor) & 0xFFFFFF);
            if (z[i] != want && wrong++ < 3)
              ADD_FAILURE() << x << "," << y << ": " << std::hex << z[i] << " want " << want;
          }
        EXPECT_EQ(wrong, 0);
      }
}

TEST_F(CanvasLoop, EdgeCasesOfTheLoop) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("zelko_pcn_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string keptDirectory = SetDirectory;
  std::snprintf(SetDirectory, sizeof SetDirectory, "%s", dir.c_str());
  planes(0, 0x00FFFFFF, 0);

  // No sample: the flags, the log's head, the nap.
  Debug = 1;
  PaintCanvasNow();
  EXPECT_EQ(CanvasModified, 1);
  EXPECT_EQ(ScreenModified, 1);
  EXPECT_EQ(MaskModified, 0);
  EXPECT_EQ(naps, 2);
  std::ifstream in(dir / ("pr_log." + std::string(SetExtension)));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "\nPCN new stroke \n");

  // A still pen lays one dab; with the airbrush one more each time the interval is passed
  // (equal is not enough).
  Debug = 0;
  struct Case {
    int32_t airbrush;
    int dabs;
  } cases[] = {{0, 1}, {1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.airbrush);
    PaintContAirbrush = c.airbrush;
    PaintContAirbrushDeltaTime = 1000;
    samples = {{70, 55, 0}, {70, 55, 1000}, {70, 55, 1001}, {70, 55, 500}, {70, 55, 501}};
    next = 0;
    int dabs = 0;
    // Count the dabs by their log lines.
    Debug = 1;
    fs::remove(dir / ("pr_log." + std::string(SetExtension)));
    PaintCanvasNow();
    Debug = 0;
    std::ifstream log(dir / ("pr_log." + std::string(SetExtension)));
    std::string line;
    while (std::getline(log, line)) dabs += line.rfind("PCN: (x,y,p) = (70,55,50)", 0) == 0;
    EXPECT_EQ(dabs, c.dabs);
  }

  // Mask mode 3 takes no sample and still ends the stroke.
  MaskMode = 3;
  samples = {{70, 55, 0}};
  next = 0;
  naps = 0;
  PaintCanvasNow();
  EXPECT_EQ(next, 0u);
  EXPECT_EQ(naps, 2);

  // A stroke ending left of and below the image leaves the last paint position at 0.
  MaskMode = 0;
  samples = {{70, 55, 0}, {10, 5, 0}};
  next = 0;
  PaintCanvasNow();
  EXPECT_EQ(LastPaintX, 0);
  EXPECT_EQ(LastPaintY, 0);
  samples = {{70, 55, 0}};
  next = 0;
  PaintCanvasNow();
  EXPECT_EQ(LastPaintX, 70 - PaintImageBufferX);
  EXPECT_EQ(LastPaintY, 55 - PaintImageBufferY);
  fs::remove_all(dir);
  std::snprintf(SetDirectory, sizeof SetDirectory, "%s", keptDirectory.c_str());
}

// The media's own edge cases. Full pressure lays the paint unblended, so a dab's pixels show
// what the medium laid.
class CanvasMedia : public CanvasLoop {
 protected:
  Keep<int32_t> kfps{FramePixelSize}, kimp{ImpressionSamplesNumeric.Value}, kbc{BrushColorNumeric.Value};
  Keep<uint8_t*> kt2{PaintTmp2}, kzb{PaintZBuffer}, kzd{PaintZDisplay}, kbd{PaintBackDisplay};
  Keep<uint32_t> kpc{PaintColor}, kwc{WipeColor};
  std::vector<uint8_t> tmp2, zbuf;

  void SetUp() override {
    CanvasLoop::SetUp();
    FramePixelSize = SW * SH;
    tmp2.assign(size_t(SW) * SH * 4, 0), zbuf.assign(size_t(SW) * SH * 4, 0);
    PaintTmp2 = tmp2.data(), PaintZBuffer = zbuf.data();
    BrushPressureNumeric.Value = 100;
    WipeColor = 0;
    MorphBrushShapeInit();
    tevdef(1, 0, nullptr);
    tevbind(TV_ENV0, 1);
  }
  void TearDown() override {
    p_resetStampBrush();
    CanvasLoop::TearDown();
  }
  void stroke(int32_t medium, int32_t maskMode) {
    next = 0;
    PaintMedium = medium, MaskMode = maskMode;
    PointerX = samples[0].x, PointerY = samples[0].y;
    PaintCanvasNow();
  }
  // The canvas graded in x and y; the mask store graded in x.
  void graded() {
    Planes p = pattern();
    for (int y = 0; y < SH; ++y)
      for (int x = 0; x < SW; ++x) p.back[Planes::i(x, y)] = Planes::rgb((x * 3) & 255, 200, 0);
    load(p);
  }
  uint32_t at(int32_t source, int x, int y) { return plane(source)[Planes::i(x, y)]; }
};

TEST_F(CanvasMedia, TheImpressionRampFollowsTheTargetOneSamplingPeriodLate) {
  // Mask mode 1: the target is the mask store under the pen.
  BrushColorNumeric.Value = 100;
  samples = {{64, 50, 0}, {73, 50, 0}, {82, 50, 0}, {91, 50, 0}, {64, 60, 0}, {73, 60, 0},
             {82, 60, 0}, {91, 60, 0}, {64, 70, 0}, {73, 70, 0}, {130, 70, 0}, {82, 70, 0}};
  struct Case {
    int32_t numeric, taken;  // below 1 the ramp takes 1
  } cases[] = {{4, 4}, {0, 1}, {-3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numeric);
    graded();
    ImpressionSamplesNumeric.Value = c.numeric;
    stroke(8, 1);
    const auto back = plane(SRC_BACK);
    auto target = [](int x) { return float((x * 3) & 255); };
    float current = target(samples[0].x), last = current, step = 0;
    int count = c.taken;
    for (const Sample& s : samples) {
      if (s.x > PaintImageBufferXX) continue;  // beyond the image: neither painted nor counted
      if (--count == 0) {
        step = (target(s.x) - last) / float(c.taken);
        current = last, last = target(s.x), count = c.taken;
      }
      current = std::clamp(current + step, 0.0f, 255.0f);
      EXPECT_NEAR(Planes::at(back[Planes::i(s.x, s.y)], 0), int(current), 1) << s.x << ", " << s.y;
    }
  }
}

// With colour amount 0 the mask drawing impression lays the mask value alone: the value the
// preparation lays for the same setting (50 gives 127, 90 gives 229).
TEST_F(CanvasMedia, TheImpressionMaskValueIsThePreparationsMaskValue) {
  Keep<int32_t> kmn{PaintMaskNumeric.Value};
  BrushColorNumeric.Value = 0;
  struct Case {
    int32_t percent, value;
  } cases[] = {{50, 127}, {90, 229}, {10, 26}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    PaintMaskNumeric.Value = c.percent;
    graded();
    samples = {{64, 50, 0}};
    stroke(8, 1);
    EXPECT_EQ(Planes::at(at(SRC_BACK, 64, 50), 0), c.value);
  }
}

TEST_F(CanvasMedia, ADragOfChangingSizeWritesTheGrabResampled) {
  BrushSizeSource = 2;  // the size follows the pressure
  SetDrawBrushFunctions();
  graded();
  std::vector<uint32_t> grab(64), half(16), laid(64);
  readsource(SRC_FRONT);
  lrectread(66, 51, 73, 58, grab.data());
  ASSERT_EQ(p_resizeImage(grab.data(), 8, 8, 4, half.data(), 4, 4, 4), 1);
  samples = {{70, 55, 0, 1.0f}, {85, 60, 0, 0.5f}, {76, 66, 0, 1.0f}};
  stroke(6, 0);
  readsource(SRC_FRONT);
  lrectread(83, 58, 86, 61, laid.data());
  auto colours = [](const uint32_t* p, size_t n) {
    std::vector<uint32_t> c(n);
    for (size_t i = 0; i < n; ++i) c[i] = px::load32(reinterpret_cast<const uint8_t*>(p + i)) & 0xFFFFFF;
    return c;
  };
  EXPECT_EQ(colours(laid.data(), 16), colours(half.data(), 16));
  lrectread(72, 62, 79, 69, laid.data());  // back at the grab size: the grab unchanged
  EXPECT_EQ(colours(laid.data(), 64), colours(grab.data(), 64));
}

TEST_F(CanvasMedia, TheMorphCentreStaysOnTheCircleOfItsReach) {
  graded();
  const auto before = plane(SRC_FRONT);
  // Out along x, further out, back in; then out on a diagonal.
  samples = {{80, 60, 0}, {84, 60, 0}, {90, 60, 0}, {86, 60, 0}, {82, 57, 0}, {74, 51, 0}, {66, 43, 0}};
  stroke(7, 0);
  ASSERT_EQ(centres.size(), samples.size());
  centres.emplace_back(MorphBrushCenter[0], MorphBrushCenter[1]);
  auto reach = [](const std::pair<float, float>& c) { return std::hypot(c.first - 0.5, c.second - 0.5); };
  EXPECT_NEAR(reach(centres[1]), 0.0, 1e-6);  // the first dab, at the start, pulls nothing
  EXPECT_NEAR(reach(centres[2]), 0.45, 1e-6);
  EXPECT_NEAR(reach(centres[3]), 0.45, 1e-6);
  EXPECT_NEAR(centres[4].first, 0.45f, 1e-6);  // half a size back from the circle
  EXPECT_NEAR(reach(centres[7]), 0.45, 1e-6);
  EXPECT_LT(centres[7].first, 0.5f);
  EXPECT_LT(centres[7].second, 0.5f);
  // The warp redraws the disc of the start point and nothing beyond its square.
  const auto after = plane(SRC_FRONT);
  int changed = 0;
  for (int y = 0; y < SH; ++y)
    for (int x = 0; x < SW; ++x) {
      const size_t i = Planes::i(x, y);
      const bool square = x >= 72 && x < 88 && y >= 52 && y < 68;
      if ((after[i] & 0xFFFFFF) != (before[i] & 0xFFFFFF)) {
        ++changed;
        EXPECT_TRUE(square) << x << ", " << y;
      }
    }
  EXPECT_GT(changed, 20);
}

TEST_F(CanvasMedia, AStampWithoutImageSaysSoAndLaysThePaintColour) {
  MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  static std::vector<std::string> shown;
  shown.clear();
  Keep<void (*)(const char*)> kbox{MessageDrawBox};
  MessageDrawBox = [](const char* text) { shown.push_back(text); };
  p_resetStampBrush();
  PaintColor = 0x00336699;
  graded();
  samples = {{70, 55, 0}, {85, 60, 0}};
  stroke(10, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("no stamp image"), std::string::npos) << shown[0];
  for (const Sample& s : samples) EXPECT_EQ(at(SRC_FRONT, s.x, s.y) & 0xFFFFFF, PaintColor) << s.x;
}

TEST_F(CanvasMedia, HugeDabsAndDabsPastTheScreenEdgesStayInTheirBuffers) {
  // Frame-sized scratch buffers, a 400-pixel brush at zoom 8, dabs on and past every edge.
  FramePixelSize = 40 * 30;
  tmp2.assign(size_t(FramePixelSize) * 4, 0), zbuf.assign(size_t(FramePixelSize) * 4, 0);
  PaintTmp2 = tmp2.data(), PaintZBuffer = zbuf.data();
  std::vector<uint8_t> ip(size_t(FramePixelSize) * 4);
  IP_Buffer = ip.data();
  ASSERT_EQ(PaintLoadStampImage(0, 0), 1);
  struct Case {
    int32_t size, zoom;
  } cases[] = {{400, 8}, {24, 1}};
  for (const Case& c : cases)
    for (int32_t medium : {0, 5, 6, 7, 8, 9, 10})
      for (int32_t maskMode : {0, 1, 2})
        for (int32_t layout : {0, 1, 2}) {
          SCOPED_TRACE(std::to_string(c.size) + " medium " + std::to_string(medium) + " mask mode " +
                       std::to_string(maskMode) + " layout " + std::to_string(layout));
          setZoom(c.zoom);
          BrushSizeNumeric.Value = c.size;
          PaintShow = layout == 1, PaintBoth = layout == 2;
          samples = {{80, 60, 0}, {-30, 60, 0}, {0, 60, 0}, {190, 60, 0}, {159, 60, 0},
                     {80, -30, 0}, {80, 0, 0},  {80, 150, 0}, {80, 119, 0}, {-5, -5, 0}};
          stroke(medium, maskMode);
          EXPECT_EQ(ScreenModified, 1);
        }
}


// Show mode on a magnified or reduced canvas. The viewer is larger than the 40 x 30 frame, so
// paint runs with the wide block (the canvas rectangle's pixels) as IP_Buffer. The show image
// numbers its pixels: red x + 1, green y + 1.
class CanvasShowZoom : public CanvasMedia {
 protected:
  Keep<uint8_t*> ksb{PaintShowBuffer}, kpip{PaintIP_Buffer}, kmk{PaintMask}, kfb{PaintFilterBuffer},
      kdm{PaintDestMaskBuffer};
  Keep<int32_t> kst{PaintShowTransp}, kac{GraphicsAcbuf}, kv{GraphicsVersion}, kcs{BrushColorSource};
  std::vector<uint32_t> show_, mask_, fb_, dm_;

  void SetUp() override {
    CanvasMedia::SetUp();
    FramePixelSize = 40 * 30;
    show_.resize(size_t(FramePixelSize)), mask_.resize(size_t(FramePixelSize));
    fb_.resize(size_t(SW) * SH), dm_.resize(size_t(SW) * SH);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) px::store32(reinterpret_cast<uint8_t*>(&show_[size_t(y) * 40 + x]), showPixel(x, y));
    PaintShowBuffer = reinterpret_cast<uint8_t*>(show_.data());
    PaintMask = reinterpret_cast<uint8_t*>(mask_.data());
    PaintFilterBuffer = reinterpret_cast<uint8_t*>(fb_.data());
    PaintDestMaskBuffer = reinterpret_cast<uint8_t*>(dm_.data());
    PaintIP_Buffer = ip_.data();
    PaintShow = 1, PaintShowSource = 1, PaintShowTransp = 0, GraphicsAcbuf = 0, GraphicsVersion = 0;
    BrushColorSource = 0;
    BrushPressureNumeric.Value = 100;
  }
  static uint32_t showPixel(int x, int y) { return uint32_t(x + 1) | uint32_t(y + 1) << 8 | 0x00800000u; }
  // The show image's pixel the canvas shows at screen (x, y).
  static uint32_t shownAt(int x, int y) {
    const int32_t z = PaintZoomNumeric.Value;
    const float f = p_getZfactor(z);
    const int px0 = z >= 1 ? TilePanX : 0, py0 = z >= 1 ? TilePanY : 0;
    return showPixel(px0 + int(float(x - PaintImageBufferX) / f), py0 + int(float(y - PaintImageBufferY) / f));
  }
  struct View {
    int32_t zoom, tiles, wide;
    int16_t panX, panY;
    bool wideBlock;  // IP_Buffer is the wide block; otherwise a frame's pixels
  };
  void view(const View& v) {
    setZoom(v.zoom);
    Tiles = v.tiles, PaintWideScreen = v.wide;
    TilePanX = v.panX, TilePanY = v.panY;
    p_setImageBufferCoord();
    PaintIP_Buffer = v.wideBlock ? ip_.data() : nullptr;
  }
  static std::string name(const View& v) {
    return "zoom " + std::to_string(v.zoom) + " tiles " + std::to_string(v.tiles) + " wide " + std::to_string(v.wide) +
           " pan " + std::to_string(v.panX) + "," + std::to_string(v.panY) + (v.wideBlock ? "" : " frame-sized IP_Buffer");
  }
};

// The start of a show stroke: IP_Buffer holds the show image as the canvas shows it (nothing
// is read when the image rectangle does not fit it), and the back plane, the canvas being
// painted, is left as it was.
TEST_F(CanvasShowZoom, TheShowImageIsHeldAsTheCanvasShowsItAndTheCanvasIsKept) {
  const View views[] = {{1, 0, 0, 0, 0, true},  {0, 0, 0, 0, 0, true},  {-1, 0, 0, 0, 0, true},
                        {2, 0, 0, 0, 0, true},  {3, 0, 0, 0, 0, true},  {2, 0, 1, 0, 0, true},
                        {8, 0, 0, 12, 8, true}, {1, 1, 0, 0, 0, true},  {2, 0, 0, 0, 0, false}};
  const std::vector<uint8_t> canvas = canvas_test::randomPixels(size_t(SW) * SH, 5);
  for (const View& v : views) {
    SCOPED_TRACE(name(v));
    view(v);
    MaskMode = 3;  // no dab: the start of the stroke alone
    scrmask(0, SW - 1, 0, SH - 1);
    p_backbufferActive();
    wmpack(0xFFFFFFFF);
    lrectwrite(0, 0, SW - 1, SH - 1, reinterpret_cast<const uint32_t*>(canvas.data()));
    p_frontbufferActive();
    std::fill(ip_.begin(), ip_.end(), uint8_t(0));
    PaintCanvasNow();
    int wrong = 0;
    const int w = PaintImageBufferWidth, h = PaintImageBufferHeight;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        const uint32_t got = px::load32(&ip_[(size_t(r) * size_t(w) + size_t(c)) * 4]) & 0xFFFFFF;
        const uint32_t want = v.wideBlock ? shownAt(PaintImageBufferX + c, PaintImageBufferY + r) : 0;
        if (got != want && wrong++ < 3)
          ADD_FAILURE() << "image pixel " << c << "," << r << ": " << std::hex << got << " want " << want;
      }
    EXPECT_EQ(wrong, 0);
    std::vector<uint32_t> back;
    screenMemory(SRC_BACK, back);
    int changed = 0;
    for (size_t i = 0; i < back.size(); ++i)
      if (((px::load32(reinterpret_cast<const uint8_t*>(&back[i])) ^ px::load32(&canvas[i * 4])) & 0xFFFFFF) &&
          changed++ < 3)
        ADD_FAILURE() << "back plane " << i % SW << "," << i / SW << " changed";
    EXPECT_EQ(changed, 0);
  }
}

// A full-pressure dab in show mode with a full reveal shows the show image as the canvas shows
// it; when IP_Buffer cannot hold the image rectangle, no reveal: the dab shows the canvas.
TEST_F(CanvasShowZoom, AZoomedDabRevealsTheShowImageAsTheCanvasShowsIt) {
  const View views[] = {{2, 0, 0, 0, 0, true}, {3, 0, 0, 0, 0, true}, {8, 0, 0, 12, 8, true}, {2, 0, 0, 0, 0, false}};
  for (const View& v : views) {
    SCOPED_TRACE(name(v));
    view(v);
    planes(0, 0xFF0000FF, 0xFF2040C0);  // front; z: the paint; back: the canvas, reveal full
    samples = {{80, 60, 0}};
    stroke(0, 0);
    const auto front = plane(SRC_FRONT), back = plane(SRC_BACK);
    int wrong = 0, n = 0;
    for (int y = std::max(BrushY, PaintImageBufferY); y <= std::min(BrushYY, PaintImageBufferYY); ++y)
      for (int x = std::max(BrushX, PaintImageBufferX); x <= std::min(BrushXX, PaintImageBufferXX); ++x, ++n) {
        const uint32_t want = v.wideBlock ? shownAt(x, y) : back[Planes::i(x, y)] & 0xFFFFFF;
        const uint32_t got = front[Planes::i(x, y)] & 0xFFFFFF;
        if (got != want && wrong++ < 3) ADD_FAILURE() << x << "," << y << ": " << std::hex << got << " want " << want;
      }
    EXPECT_EQ(n, 64);
    EXPECT_EQ(wrong, 0);
  }
}

// Mask use in show mode with the media that put the protected picture back after each dab:
// the mask set over the left half of the frame keeps the z plane's picture on the canvas there
// and only there, at every zoom, wherever in the image the dab lies.
TEST_F(CanvasShowZoom, MaskUseKeepsTheProtectedPictureWhereTheMaskIsSetAtEveryZoom) {
  constexpr uint32_t Canvas = 0x00AA0000, Protected = 0x00112233;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) px::store32(reinterpret_cast<uint8_t*>(&mask_[size_t(y) * 40 + x]), x < 20 ? 0xFFu : 0u);
  PaintShowSource = 0;
  PaintColor = 0x000000FF;
  planes(0x0000FF00, 0x00FF00FF, 0x00FF0000);
  ASSERT_EQ(PaintLoadStampImage(80, 60), 1);
  const char* names[] = {"", "", "", "", "", "smear", "", "", "impression", "", "stamp"};
  for (int32_t zoom : {1, 2, 3, 0})
    for (int32_t medium : {8, 5, 10}) {
      setZoom(zoom);
      const int x1 = PaintImageBufferX, x2 = PaintImageBufferXX, y1 = PaintImageBufferY, y2 = PaintImageBufferYY;
      const int mid = (y1 + y2) / 2, w = x2 - x1 + 1;
      struct Place {
        int16_t x, y;
        bool masked;
      } places[] = {{int16_t(x1 + 4), int16_t(y1 + 4), true},
                    {int16_t(x1 + w / 4), int16_t(mid), true},
                    {int16_t(x2 - 3), int16_t(y2 - 3), false},
                    {int16_t(x2 - w / 4), int16_t(mid), false}};
      for (const Place& at : places) {
        SCOPED_TRACE("zoom " + std::to_string(zoom) + " " + names[medium] + " dab at " + std::to_string(at.x) + "," +
                     std::to_string(at.y));
        planes(0, Protected, Canvas);  // front; z: the protected picture S; back: the canvas
        samples = {{at.x, at.y, 0}};
        stroke(medium, 2);
        const auto back = plane(SRC_BACK);
        int wrong = 0;
        for (int y = at.y - 4; y <= at.y + 3; ++y)
          for (int x = at.x - 4; x <= at.x + 3; ++x)
            wrong += ((back[Planes::i(x, y)] & 0xFFFFFF) == Protected) != at.masked;
        EXPECT_EQ(wrong, 0) << "pixels " << (at.masked ? "not kept" : "put back");
      }
    }
}

// Three strokes on a frame as the operator sees them: a solid stroke, a clone of the picture
// moved by the clone offset, and a smear pulling the picture along; the brush is the square
// dab.
class CanvasStrokes : public prepare_test::PrepareScreen {
 protected:
  CanvasStrokes() : PrepareScreen(128, 96) {}
  Keep<int32_t> kmask{MaskMode}, kmed{PaintMedium}, kair{PaintContAirbrush}, ksize{BrushSizeNumeric.Value},
      kpr{BrushPressureNumeric.Value}, kss{BrushSizeSource}, kps{BrushPressureSource}, kds{BrushDirectionSource},
      kdebug{Debug}, kcm{CanvasModified}, kmm{MaskModified}, ksbm{SaveBuffersMaskMode};
  Keep<int32_t (*)()> kflow{PointerFlowFunction};
  Keep<long (*)(long)> knap{PaintCanvasNap};
  Keep<uint32_t> kwc{WipeColor};
  Keep<int (*)(struct itimerval*)> kg{ClockGetTimer};
  Keep<int (*)(const struct itimerval*)> ks{ClockSetTimer};
  Keep<struct itimerval> kstart{ClockTimerStart};

  void SetUp() override {
    PrepareScreen::SetUp();
    resetFlow();
    ClockGetTimer = getTimer, ClockSetTimer = setTimer;  // no real interval timer is started
    ClockTimerStart = {};
    ClockTimerStart.it_value.tv_sec = 500;
    PointerFlowFunction = scriptedFlow;
    PaintCanvasNap = [](long) { return 0L; };
    PaintContAirbrush = 0, Debug = 0;
    BrushSizeSource = 1, BrushPressureSource = 1, BrushDirectionSource = 0;
    SetDrawBrushFunctions();
    BrushSizeNumeric.Value = 9;
    BrushPressureNumeric.Value = 80;
    BrushColorNumeric.Value = 100, BrushColorSource = 6;  // clone from the saved picture as it is
    WipeColor = 0;
  }
  void TearDown() override {
    BrushSizeSource = 1, BrushPressureSource = 2, BrushDirectionSource = 3;
    SetDrawBrushFunctions();
    PrepareScreen::TearDown();
  }
  void stroke(int32_t medium, std::vector<Sample> line) {
    PaintMedium = medium, MaskMode = 0;
    p_doPrepareBuffers(t_.data(), k_.data(), nullptr, 0, 0, 0, 0);
    p_frontbufferActive();
    samples = std::move(line);
    next = 0;
    PointerX = samples[0].x, PointerY = samples[0].y;
    PaintCanvasNow();
  }
};

TEST_F(CanvasStrokes, ThreeStrokesOnAFrameLookAsTheyShould) {
  // A smooth picture: red across, green up, a blue disc in the middle.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool disc = (x - 64) * (x - 64) + (y - 48) * (y - 48) < 18 * 18;
      px::store32(&t_[(size_t(y) * W + size_t(x)) * 4], px::pack(uint8_t(x * 2), uint8_t(y * 2 + 40), disc ? 220 : 60));
    }
  c_ = t_;
  fillPlane(SRC_FRONT, t_);
  PaintColor = 0x0030D0F0;  // yellow
  auto line = [](int x1, int y1, int x2, int y2) {
    std::vector<Sample> s;
    for (int i = 0; i <= 24; ++i)
      s.push_back({int16_t(x1 + (x2 - x1) * i / 24), int16_t(y1 + (y2 - y1) * i / 24), 0});
    return s;
  };
  stroke(0, line(10, 80, 118, 80));
  CloneX = -40, CloneY = 0;  // a stroke right of the disc lays the disc's edge
  stroke(1, line(88, 34, 100, 62));
  stroke(5, line(60, 20, 110, 40));
  gflush();
  const std::string shot = std::string(ZELKO_TEST_TMP) + "/canvas_strokes.png";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_TRUE(MatchesGolden(shot, std::string(ZELKO_SOURCE_DIR) + "/tests/paint/golden/canvas_strokes.png"));
}

}  // namespace
