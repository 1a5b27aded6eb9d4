// The brush stroke loop on the canvas, driven by a scripted flow and the real dab: prepared
// media laid through the coverage in each layout and mask mode against a model of the same
// squares, and the loop's edge cases (no sample, a still pen with and without the airbrush, a
// mask mode that paints nothing, the last paint position, the debug log).
#include <gtest/gtest.h>

#include <unistd.h>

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
#include "paint/canvas_loop.h"
#include "paint/controls.h"
#include "paint/entry.h"
#include "paint/paint.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/zoom.h"
#include "shell/pointer.h"
#include "tests/paint/canvas_screen.h"

namespace {

using canvas_test::CanvasScreen;
using paint_test::Keep;

struct Sample {
  int16_t x, y;
  int64_t after;  // microseconds the timer moves on before this sample
};
std::vector<Sample> samples;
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

int32_t scriptedFlow() {
  if (next >= samples.size()) return PointerPressureOn = 0;
  const Sample& s = samples[next++];
  elapsed += s.after;
  PointerDeltaX = int16_t(s.x - PointerX), PointerDeltaY = int16_t(s.y - PointerY);
  PointerX = s.x, PointerY = s.y;
  PointerSubX = int16_t(s.x * 4), PointerSubY = int16_t(s.y * 4);
  FloatPointerPressure = 1.0f;
  return PointerPressureOn = 1;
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
    samples.clear();
    next = 0;
    elapsed = 0;
    naps = 0;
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
  void planes(uint32_t d, uint32_t s, uint32_t back) {
    scrmask(0, SW - 1, 0, SH - 1);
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
  static std::vector<uint32_t> plane(int32_t source) {
    std::vector<uint32_t> raw(size_t(SW) * SH);
    readsource(source);
    lrectread(0, 0, SW - 1, SH - 1, raw.data());
    for (auto& p : raw) p = px::load32(reinterpret_cast<const uint8_t*>(&p));
    return raw;
  }
};

// The squares the dabs at the samples cover: an 8-pixel dab at (x, y) covers x - 4 .. x + 3.
bool inDab(int x, int y) {
  for (const Sample& s : samples)
    if (x >= s.x - 4 && x <= s.x + 3 && y >= s.y - 4 && y <= s.y + 3) return true;
  return false;
}

int blend(int s, int d, int c) { return (s * c + d * (255 - c)) / 255; }

TEST_F(CanvasLoop, PreparedMediaLayTheZPaintThroughTheCoverageInEachLayout) {
  samples = {{70, 55, 0}, {85, 60, 0}, {85, 60, 0}};  // the third is still: no dab
  constexpr uint32_t D = 0x00204060, S = 0x00C0A080, Back = 0x0000FF00;  // mask value 255, store 0
  struct Case {
    const char* name;
    int32_t maskMode, show, both;
  } cases[] = {{"plain", 0, 0, 0}, {"both", 0, 0, 1}, {"mask mode 2 plain", 2, 0, 0}, {"mask mode 1", 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    next = 0;
    MaskMode = c.maskMode, PaintShow = c.show, PaintBoth = c.both;
    planes(D, S, Back);
    PaintCanvasNow();
    const auto front = plane(SRC_FRONT), back = plane(SRC_BACK);
    int wrong = 0;
    for (int y = 0; y < SH; ++y)
      for (int x = 0; x < SW; ++x) {
        const uint32_t f = front[size_t(y) * SW + size_t(x)], b = back[size_t(y) * SW + size_t(x)];
        const bool in = inDab(x, y) && x >= PaintImageBufferX && x <= PaintImageBufferXX &&
                        y >= PaintImageBufferY && y <= PaintImageBufferYY;
        for (int ch = 0; ch < 3; ++ch) {
          const int dv = int(D >> (8 * ch)) & 255, sv = int(S >> (8 * ch)) & 255;
          const int want = in ? blend(sv, dv, 127) : dv;
          if (std::abs(int((f >> (8 * ch)) & 255) - want) > 1 && wrong++ < 3)
            ADD_FAILURE() << "front " << x << ", " << y << " channel " << ch;
        }
        // The mask store moves toward the mask value by the coverage where the mask is painted.
        const bool mask = c.both || c.maskMode == 1;
        const int k = int(b & 255), wantK = mask && in ? blend(255, 0, 127) : 0;
        if (std::abs(k - wantK) > 1 && wrong++ < 3) ADD_FAILURE() << "mask " << x << ", " << y;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(SaveBuffersMaskMode, c.maskMode);
    EXPECT_EQ(ScreenModified, 1);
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

}  // namespace
