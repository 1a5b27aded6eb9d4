// The one-level undo and the composites shown while painting: the mask laid over the
// destination in MaskColor and the show mix, in memory against their formulas and on the
// screen against the memory forms; the grab of a picture or a mask from the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/home.h"
#include "imgproc/ip_colour.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/canvas_loop.h"
#include "paint/controls.h"
#include "paint/display.h"
#include "paint/entry.h"
#include "paint/lookup.h"
#include "paint/parked.h"
#include "paint/prepare.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/undo.h"
#include "platform/process/process.h"
#include "shell/pointer.h"
#include "tests/paint/frame_screen.h"
#include "tests/paint/prepare_fixture.h"
#include "tests/vtr/video_fixture.h"
#include "vtr/videosirius.h"

namespace {

using frame_screen::Bytes;
using frame_screen::FrameScreen;
using paint_test::Keep;

// The canvas buffers a test points paint at, each filled with its own colour.
class Canvases : public FrameScreen {
 protected:
  explicit Canvases(int w = 64, int h = 48) : FrameScreen(w, h) {}
  Keep<uint8_t*> kd{PaintDestination}, ku{PaintUndoSave}, km{PaintMask}, kum{PaintUndoMaskSave},
      kms{PaintMaskSource}, kbb{PaintBackBuffer};
  Keep<int32_t> kmode{MaskMode}, kboth{PaintBoth}, kshow{PaintShow}, kmod{CanvasModified},
      kdm{DisplayDestMaskModified}, ktransp{PaintShowTransp}, kscreen{ScreenModified}, ksave{SaveBuffersMaskMode};
  Keep<uint32_t> kcolour{MaskColor};
  Bytes dest_, undo_, mask_, undoMask_, source_, back_;

  void SetUp() override {
    FrameScreen::SetUp();
    fill();
  }
  void fill() {
    dest_ = uniform(0xff000011), undo_ = uniform(0xff000022), mask_ = uniform(0xff000033),
    undoMask_ = uniform(0xff000044), source_ = uniform(0xff000055), back_ = uniform(0xff000066);
    PaintDestination = dest_.data(), PaintUndoSave = undo_.data(), PaintMask = mask_.data();
    PaintUndoMaskSave = undoMask_.data(), PaintMaskSource = source_.data(), PaintBackBuffer = back_.data();
    ScreenModified = 0;
  }
  // The red of the first pixel of each buffer, in the order destination, undo, mask, undo mask,
  // mask source.
  std::vector<int> reds() const {
    std::vector<int> r;
    for (const Bytes* b : {&dest_, &undo_, &mask_, &undoMask_, &source_}) r.push_back((*b)[3]);
    return r;
  }
};

TEST_F(Canvases, UndoSwapsByModeAndASecondUndoSwapsBack) {
  // With the mask or the show image on screen the undo prepares the canvas planes again: at once
  // in RGB graphics, deferred in colour-index graphics. The preparation works on the test's
  // pictures.
  Keep<int32_t> kdelay{PaintDelayPrepare}, kpend{PaintPreparePending}, kmim{PaintMaskInMemory},
      kcs{BrushColorSource}, kmed{PaintMedium}, kfil{PaintFilter};
  Keep<uint8_t*> kz{PaintZBuffer}, kfb{PaintFilterBuffer}, kt2{PaintTmp2}, kzd{PaintZDisplay}, kbd{PaintBackDisplay};
  Keep<void (*)()> kshl{PaintPrepareShowLoad};
  Bytes zplane = uniform(0), filter = uniform(0), tmp = uniform(0);
  PaintZBuffer = zplane.data(), PaintFilterBuffer = filter.data(), PaintTmp2 = tmp.data();
  PaintDelayPrepare = 1, PaintMaskInMemory = 1, BrushColorSource = 0, PaintMedium = 0, PaintFilter = 0;
  PaintPrepareShowLoad = nullptr;
  struct Case {
    int32_t mode, both, rgb;
    std::vector<int> once;  // destination, undo, mask, undo mask, mask source after one undo
    int32_t modified, destMask;
    int32_t pending = 0, show = 0;  // a deferred preparation asked for; the show image on
  } cases[] = {
      {0, 0, 1, {0x22, 0x11, 0x33, 0x44, 0x55}, 1, 0},
      {2, 0, 0, {0x22, 0x11, 0x33, 0x44, 0x55}, 1, 0},
      {1, 0, 1, {0x11, 0x22, 0x44, 0x33, 0x55}, 0, 0},
      {1, 0, 0, {0x11, 0x22, 0x44, 0x33, 0x55}, 0, 1, 1},
      {0, 1, 1, {0x22, 0x11, 0x44, 0x33, 0x22}, 1, 0},  // the mask source follows the canvas
      {1, 1, 0, {0x22, 0x11, 0x44, 0x33, 0x22}, 1, 1, 1},
      {0, 0, 0, {0x22, 0x11, 0x33, 0x44, 0x55}, 1, 0, 1, 1},
      {2, 0, 1, {0x22, 0x11, 0x33, 0x44, 0x55}, 1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " both " + std::to_string(c.both) + " rgb " +
                 std::to_string(c.rgb) + " show " + std::to_string(c.show));
    fill();
    MaskMode = c.mode, PaintBoth = c.both, GraphicsRGB = c.rgb, PaintShow = c.show;
    CanvasModified = 0, DisplayDestMaskModified = 0, PaintPreparePending = 0;
    PaintUndo();
    EXPECT_EQ(reds(), c.once);
    EXPECT_EQ(CanvasModified, c.modified);
    EXPECT_EQ(DisplayDestMaskModified, c.destMask);
    EXPECT_EQ(PaintPreparePending, c.pending);
    PaintUndo();
    std::vector<int> twice = {0x11, 0x22, 0x33, 0x44, c.both ? 0x11 : 0x55};
    EXPECT_EQ(reds(), twice);
    EXPECT_EQ(CanvasModified, c.modified) << "stays set after the second undo";
  }
}

// An undo between two strokes of the brush loop, where the canvas planes hold what is painted:
// the mask drawn on the back plane, or the canvas under the show image. The undone stroke must
// stay undone once the next stroke is saved, and not come back from the planes.
class UndoBetweenStrokes : public prepare_test::PrepareScreen {
 protected:
  UndoBetweenStrokes() : PrepareScreen(64, 48) {}
  Keep<int32_t> kair{PaintContAirbrush}, ksize{BrushSizeNumeric.Value}, kpr{BrushPressureNumeric.Value},
      kss{BrushSizeSource}, kps{BrushPressureSource}, kds{BrushDirectionSource}, kdebug{Debug},
      kcm{CanvasModified}, kmm{MaskModified}, ksbm{SaveBuffersMaskMode}, kdelay{PaintDelayPrepare},
      kpend{PaintPreparePending}, kdm{DisplayDestMaskModified};
  Keep<int32_t (*)()> kflow{PointerFlowFunction};
  Keep<long (*)(long)> knap{PaintCanvasNap};
  Keep<int (*)(struct itimerval*)> kg{ClockGetTimer};
  Keep<int (*)(const struct itimerval*)> ks{ClockSetTimer};
  Keep<struct itimerval> kstart{ClockTimerStart};
  Keep<uint8_t*> ku{PaintUndoSave}, kum{PaintUndoMaskSave};
  Bytes undo_, undoMask_;

  struct Sample {
    int16_t x, y;
  };
  static inline std::vector<Sample> samples;
  static inline size_t next = 0;
  // The pen along the samples at full pressure, then lifted.
  static int32_t scriptedFlow() {
    if (next >= samples.size()) return PointerPressureOn = 0;
    const Sample s = samples[next++];
    PointerDeltaX = int16_t(s.x - PointerX), PointerDeltaY = int16_t(s.y - PointerY);
    PointerX = s.x, PointerY = s.y;
    PointerSubX = int16_t(s.x * 4), PointerSubY = int16_t(s.y * 4);
    FloatPointerPressure = 1.0f;
    return PointerPressureOn = 1;
  }
  static int getTimer(struct itimerval* v) {
    *v = ClockTimerStart;
    return 0;
  }
  static int setTimer(const struct itimerval*) { return 0; }

  void SetUp() override {
    PrepareScreen::SetUp();
    ClockGetTimer = getTimer, ClockSetTimer = setTimer;  // no real interval timer is started
    ClockTimerStart = {};
    ClockTimerStart.it_value.tv_sec = 500;
    PointerFlowFunction = scriptedFlow;
    PaintCanvasNap = [](long) { return 0L; };
    PaintContAirbrush = 0, Debug = 0;
    BrushSizeSource = 1, BrushPressureSource = 1, BrushDirectionSource = 0;
    SetDrawBrushFunctions();
    BrushSizeNumeric.Value = 7, BrushPressureNumeric.Value = 100;
    BrushColorNumeric.Value = 100, BrushColorSource = 0, PaintMaskNumeric.Value = 100;
  }
  void TearDown() override {
    BrushSizeSource = 1, BrushPressureSource = 2, BrushDirectionSource = 3;
    SetDrawBrushFunctions();
    PrepareScreen::TearDown();
  }
  // A fresh picture and a clear mask, the undo copies their own, the planes prepared for them.
  void start(int32_t maskMode, int32_t show) {
    seed(3);
    k_.assign(k_.size(), 0);
    undo_ = t_, undoMask_ = k_;
    PaintUndoSave = undo_.data(), PaintUndoMaskSave = undoMask_.data();
    PaintMenu = 0, MaskMode = maskMode, PaintMedium = 0, PaintBoth = 0, PaintShow = show;
    PaintDelayPrepare = 0, PaintPreparePending = 0;
    ScreenModified = 0;
    PrepareBuffers();
    SetupBackBuffer();
    p_frontbufferActive();
  }
  void stroke(int16_t y) {
    samples.clear();
    for (int16_t x = 8; x <= 56; x += 2) samples.push_back({x, y});
    next = 0;
    PointerX = samples[0].x, PointerY = samples[0].y;
    PaintCanvasNow();
  }
  // Pixels of a band of rows around y whose `bytes` differ from `before`.
  int changedIn(const Bytes& now, const Bytes& before, int y, uint32_t bytes) const {
    int n = 0;
    for (int yy = y - 2; yy <= y + 2; ++yy)
      for (int x = 12; x < 52; ++x) {
        const size_t i = size_t(yy) * size_t(W) + size_t(x);
        n += (at(now, i) & bytes) != (at(before, i) & bytes);
      }
    return n;
  }
};

TEST_F(UndoBetweenStrokes, AnUndoneStrokeStaysUndoneAfterTheNextStroke) {
  struct Case {
    const char* what;
    int32_t maskMode, show;
    bool mask;  // the stroke is in the mask (its red byte), else in the canvas's colour
  } cases[] = {
      {"mask drawing", 1, 0, true},
      // The redraw after the undo draws the back plane from the swapped canvas already.
      {"canvas under the show image", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.maskMode, c.show);
    const Bytes& painted = c.mask ? k_ : t_;
    const Bytes before = painted;
    const auto changed = [&](int y) { return changedIn(painted, before, y, c.mask ? 0xffu : 0xffffffu); };
    stroke(12);  // stroke A
    PaintSaveBuffers();
    ASSERT_GT(changed(12), 0) << "stroke A is painted";
    PaintUndo();
    PaintPostDisplay();  // what the menu's redraw after the key ends with
    ASSERT_EQ(changed(12), 0) << "the undo took stroke A back";
    stroke(36);  // stroke B, elsewhere
    PaintSaveBuffers();
    EXPECT_GT(changed(36), 0) << "stroke B is painted";
    EXPECT_EQ(changed(12), 0) << "stroke A came back with stroke B";
    PaintUndo();
    EXPECT_EQ(changed(36), 0) << "the next undo takes stroke B back";
    EXPECT_EQ(changed(12), 0) << "and leaves stroke A undone";
  }
}

// The mask tint in memory: 0 leaves the pixel, 255 gives MaskColor, the transparent display
// half way; the alpha of the result is never written.
TEST_F(Canvases, MaskTintInMemory) {
  GraphicsRGB = 0;
  MaskColor = 0x008080FF;
  struct Case {
    int32_t transparent;
    uint8_t mask;
    uint32_t pixel, want;  // packed 0xAABBGGRR; the target's alpha is 0x5A before and after
  } cases[] = {
      {0, 0, 0x00204060, 0x5A204060},   {1, 0, 0x00204060, 0x5A204060},
      {0, 255, 0x00204060, 0x5A8080FF}, {1, 255, 0x00000000, 0x5A3F3F7F},
      {1, 255, 0x00FFFFFF, 0x5ABFBFFF}, {0, 128, 0x00000000, 0x5A404080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.transparent) + " " + std::to_string(c.mask));
    PaintShowTransp = c.transparent;
    const Bytes d = uniform(c.pixel);
    Bytes m = uniform(0xff000000 | c.mask), t = uniform(0x5A000000);
    const Bytes before = d;
    PaintMakeDestMaskBuffer(d.data(), t.data(), m.data(), 0x00123456, 3);
    EXPECT_EQ(d, before);
    for (size_t i : {size_t(0), size_t(W * H - 1)}) EXPECT_EQ(at(t, i), c.want) << std::hex << at(t, i);
  }
}

// The tint worked out in the loop equals the mask tables for every mask value against every
// value of each channel, from every mask byte, in both displays and for colours at the ends of
// the channels' range, over a count of pixels that ends in a partial vector and on buffers off
// their natural alignment.
TEST_F(Canvases, MaskTintInMemoryEqualsTheMaskTables) {
  GraphicsRGB = 0;
  Keep<int32_t> kpixels{FramePixelSize};
  const size_t n = 65536 + 7;
  FramePixelSize = int32_t(n);
  std::vector<uint8_t> d(n * 4 + 4), m(n * 4 + 1), t(n * 4), before;
  uint8_t* const dest = d.data() + 4;
  uint8_t* const mask = m.data() + 1;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t v = uint8_t(i);
    const uint8_t pixel[4] = {uint8_t(i * 13), v, uint8_t(255 - v), uint8_t(v * 7)};
    std::memcpy(dest + i * 4, pixel, 4);
    for (int b = 0; b < 4; ++b) t[i * 4 + size_t(b)] = uint8_t(i * 31 + size_t(b));
  }
  for (uint32_t colour : {0x00C83A91u, 0x00000000u, 0x00FFFFFFu, 0x0000FF00u})
    for (int32_t transparent : {0, 1})
      for (int32_t byte = 0; byte < 4; ++byte) {
        SCOPED_TRACE("colour " + std::to_string(colour) + " transparent " + std::to_string(transparent) + " byte " +
                     std::to_string(byte));
        MaskColor = colour;
        PaintShowTransp = transparent;
        for (size_t i = 0; i < n * 4; ++i) mask[i] = uint8_t(i % 4 == size_t(byte) ? i / 4 >> 8 : ~(i / 4));
        before = t;
        PaintMakeDestMaskBuffer(dest, t.data(), mask, MaskColor, byte);
        ASSERT_TRUE(p_maskLookupBuiltFor(MaskColor, transparent));
        for (size_t i = 0; i < n; ++i) {
          const size_t row = size_t(mask[i * 4 + size_t(byte)]) << 8;
          const uint8_t* p = dest + i * 4;
          const uint8_t want[4] = {before[i * 4], masklub[row + p[1]], masklug[row + p[2]], masklur[row + p[3]]};
          ASSERT_EQ(std::memcmp(&t[i * 4], want, 4), 0) << "pixel " << i;
        }
      }
}

TEST_F(Canvases, ShowMixInMemoryHalvesEachBeforeAdding) {
  GraphicsRGB = 0;
  struct Case {
    uint32_t dest, show, want;
  } cases[] = {{0x00FFFFFF, 0x00FFFFFF, 0x77FEFEFE}, {0x00000000, 0x00FFFFFF, 0x777F7F7F},
               {0x00010203, 0x00030201, 0x77010201}};
  for (const Case& c : cases) {
    const Bytes d = uniform(c.dest), s = uniform(c.show);
    Bytes t = uniform(0x77000000);
    PaintMakeShowBuffer(d.data(), s.data(), t.data());
    EXPECT_EQ(at(t, 0), c.want) << std::hex << c.dest << " " << c.show;
  }
}

// Each colour byte of the mix is the sum of the halves, over a count that ends in a partial
// vector; the target's alpha stays.
TEST_F(Canvases, ShowMixInMemoryOverEveryByteValue) {
  GraphicsRGB = 0;
  Keep<int32_t> kpixels{FramePixelSize};
  const size_t n = 65536 + 5;
  FramePixelSize = int32_t(n);
  std::vector<uint8_t> d(n * 4), s(n * 4 + 4), t(n * 4);
  uint8_t* const show = s.data() + 4;
  for (size_t i = 0; i < n * 4; ++i) d[i] = uint8_t(i / 4), show[i] = uint8_t(i / 4 >> 8), t[i] = uint8_t(i * 7);
  const std::vector<uint8_t> before = t;
  PaintMakeShowBuffer(d.data(), show, t.data());
  for (size_t i = 0; i < n * 4; ++i)
    ASSERT_EQ(t[i], i % 4 ? uint8_t(d[i] / 2 + show[i] / 2) : before[i]) << "byte " << i;
}

// Both composites over a table of pixel counts (partial vectors up to whole film frames), target
// offsets from a cache line, contents and aliasing: each result pixel equals the mask tables'
// value or the halves' sum, and the target's alpha stays.
TEST_F(Canvases, CompositesInMemoryOverSizesOffsetsAndContents) {
  GraphicsRGB = 0;
  MaskColor = 0x00C83A91;
  Keep<int32_t> kpixels{FramePixelSize};
  enum Content { Noise, Zero, Full, Alternating };
  enum Alias { Separate, IntoMask, IntoDestination };
  struct Case {
    size_t n, offset;  // pixels, and the target's distance in pixels past a 64-byte boundary
    Content content;
    Alias alias;
  } cases[] = {
      {1, 0, Noise, Separate},         {15, 0, Noise, Separate},      {16, 0, Noise, Separate},
      {17, 3, Noise, Separate},        {33, 15, Full, Separate},      {1000, 1, Noise, Separate},
      {4099, 7, Alternating, Separate}, {4096, 0, Zero, Separate},    {4101, 2, Noise, IntoMask},
      {4101, 5, Noise, IntoDestination}, {size_t(1) << 20, 0, Noise, Separate},
      {2048 * 1556, 4, Noise, Separate}, {2048 * 1556 + 9, 13, Alternating, IntoMask},
      {(size_t(1) << 20) + 5, 9, Full, IntoDestination},
  };
  auto content = [](Content c, size_t bytes, uint32_t seed) {
    std::vector<uint8_t> v(bytes + 64);
    uint32_t x = seed;
    for (size_t i = 0; i < v.size(); ++i) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      v[i] = c == Noise ? uint8_t(x) : c == Zero ? 0 : c == Full ? 255 : uint8_t(i / 4 % 2 ? 255 : 0);
    }
    return v;
  };
  for (const Case& c : cases)
    for (int32_t transparent : {0, 1}) {
      SCOPED_TRACE(std::to_string(c.n) + " pixels at +" + std::to_string(c.offset) + ", content " +
                   std::to_string(int(c.content)) + ", alias " + std::to_string(int(c.alias)) + ", transparent " +
                   std::to_string(transparent));
      PaintShowTransp = transparent;
      FramePixelSize = int32_t(c.n);
      const size_t bytes = c.n * 4;
      // The sources sit off the target's alignment; the target at its offset from a boundary.
      std::vector<uint8_t> dBuf = content(c.content, bytes, 7), mBuf = content(Noise, bytes, 11),
                           sBuf = content(c.content == Zero ? Full : c.content, bytes, 13),
                           tBuf = content(Noise, bytes + 64, 17);
      uint8_t* t = tBuf.data() + (-reinterpret_cast<uintptr_t>(tBuf.data()) & 63) + c.offset * 4;
      uint8_t* d = c.alias == IntoDestination ? t : dBuf.data() + 4;
      uint8_t* m = c.alias == IntoMask ? t : mBuf.data() + 8;
      if (c.alias == IntoDestination) std::memcpy(t, dBuf.data() + 4, bytes);
      if (c.alias == IntoMask) std::memcpy(t, mBuf.data() + 8, bytes);
      const std::vector<uint8_t> d0(d, d + bytes), m0(m, m + bytes), t0(t, t + bytes);
      const uint8_t* s = sBuf.data() + 12;

      for (int32_t byte : {3, 0}) {
        std::memcpy(t, t0.data(), bytes);
        if (c.alias == IntoDestination) std::memcpy(t, d0.data(), bytes);
        if (c.alias == IntoMask) std::memcpy(t, m0.data(), bytes);
        PaintMakeDestMaskBuffer(d, t, m, MaskColor, byte);
        ASSERT_TRUE(p_maskLookupBuiltFor(MaskColor, transparent));
        for (size_t i = 0; i < c.n; ++i) {
          const uint8_t* p = &d0[i * 4];
          const size_t row = size_t(m0[i * 4 + size_t(byte)]) << 8;
          const uint8_t alpha = c.alias == IntoDestination ? d0[i * 4] : c.alias == IntoMask ? m0[i * 4] : t0[i * 4];
          const uint8_t want[4] = {alpha, masklub[row + p[1]], masklug[row + p[2]], masklur[row + p[3]]};
          ASSERT_EQ(std::memcmp(t + i * 4, want, 4), 0) << "tint from byte " << byte << ", pixel " << i;
        }
      }
      if (transparent || c.alias == IntoMask) continue;
      std::memcpy(t, c.alias == IntoDestination ? d0.data() : t0.data(), bytes);
      PaintMakeShowBuffer(d, s, t);
      for (size_t i = 0; i < bytes; ++i) {
        const uint8_t old = c.alias == IntoDestination ? d0[i] : t0[i];
        ASSERT_EQ(t[i], i % 4 ? uint8_t(d0[i] / 2 + s[i] / 2) : old) << "mix, byte " << i;
      }
    }
}

// A pen that is up, then pressed.
class Pen : public PointerTablet {
 public:
  static inline std::vector<bool> script;
  const char* name() const override { return "Scripted pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    bool pressed = false;
    if (!script.empty()) pressed = script.front(), script.erase(script.begin());
    *x = 10, *y = 10, *pressure = pressed ? 1000 : 0;
    return true;
  }
};

// Grabbing with no video board takes the picture on the screen when the pen goes down. The
// grab prepares the brush-loop planes again: the preparation's inputs are the test's, with the
// parked pictures in memory.
class Grab : public Canvases {
 protected:
  explicit Grab(int w = 64, int h = 48) : Canvases(w, h) {}
  Keep<uint8_t*> kf{PaintFront}, kb{PaintBack}, ks{PaintSave}, kmsave{PaintMaskSave}, kz{PaintZBuffer},
      kfb{PaintFilterBuffer}, kt2{PaintTmp2}, kzd{PaintZDisplay}, kbd{PaintBackDisplay};
  Keep<int32_t> kmed{PaintMedium}, kcs{BrushColorSource}, kcn{BrushColorNumeric.Value}, kfil{PaintFilter},
      kmn{PaintMaskNumeric.Value}, kacc{GraphicsAcbuf}, kws{paintWashShadeType}, kmim{PaintMaskInMemory},
      ksim{PaintSaveInMemory}, kmsim{PaintMaskSaveInMemory}, kpend{PaintPreparePending};
  Keep<void (*)()> kshl{PaintPrepareShowLoad};
  Bytes front_, zplane_, filter_, tmp_, save_, maskSave_;
  static void SetUpTestSuite() {
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<Pen>(); };
    PointerDevice = -1;
    PointerNap = [](long) { return 0L; };
  }
  static void TearDownTestSuite() { PointerNap = sginap; }
  void SetUp() override {
    Canvases::SetUp();
    front_ = frame(21), zplane_ = uniform(0), filter_ = uniform(0), tmp_ = uniform(0), save_ = frame(22),
    maskSave_ = frame(23);
    PaintFront = PaintBack = front_.data(), PaintZBuffer = zplane_.data(), PaintFilterBuffer = filter_.data();
    PaintTmp2 = tmp_.data(), PaintSave = save_.data(), PaintMaskSave = maskSave_.data();
    PaintMedium = 0, BrushColorSource = 4, BrushColorNumeric.Value = 50, PaintFilter = 0;
    PaintMaskNumeric.Value = 50, GraphicsAcbuf = 0, paintWashShadeType = 0, PaintPrepareShowLoad = nullptr;
    PaintMaskInMemory = PaintSaveInMemory = PaintMaskSaveInMemory = 1;
    PointerInit();
    Pen::script = {false, false, true};
  }
  void TearDown() override {
    PointerUnInit();
    Canvases::TearDown();
  }
};

TEST_F(Grab, PictureInMaskMode2KeepsTheMaskSourceWhereTheMaskIsFull) {
  // The grabbed picture is what the screen shows, whichever buffer the swaps leave in front.
  const Bytes grabbed = frame(7), maskSource = frame(8);
  Bytes mask(size_t(W) * H * 4, 0);
  for (int i = 0; i < W * H; ++i) mask[size_t(i) * 4 + 3] = (i % 3 == 0) ? 255 : (i % 3 == 1 ? 0 : 128);
  std::memcpy(PaintMask, mask.data(), mask.size());
  std::memcpy(PaintMaskSource, maskSource.data(), maskSource.size());
  for (int32_t mode : {2, 0}) {
    SCOPED_TRACE(mode);
    MaskMode = mode;
    CanvasModified = 0;
    fillPlane(SRC_BACK, grabbed);
    fillPlane(SRC_FRONT, grabbed);
    Pen::script = {false, false, true};
    GrabPicture();
    EXPECT_EQ(CanvasModified, 1);
    for (int i = 0; i < W * H; ++i) {
      const uint32_t got = at(dest_, size_t(i)) & 0xffffff;
      const uint32_t g = at(grabbed, size_t(i)) & 0xffffff, s = at(maskSource, size_t(i)) & 0xffffff;
      if (mode != 2 || i % 3 == 1) {
        ASSERT_EQ(got, g) << i;
      } else if (i % 3 == 0) {
        ASSERT_EQ(got, s) << i;
      }
    }
  }
}

TEST_F(Grab, MaskIsTheGreyOfThePictureOnScreen) {
  const Bytes grabbed = frame(9);
  fillPlane(SRC_BACK, grabbed);
  fillPlane(SRC_FRONT, grabbed);
  PaintMaskInMemory = 0;
  GrabMask();
  Bytes grey(grabbed.size());
  IP_Monochrome_Buffer32(grabbed.data(), grey.data());
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(at(mask_, size_t(i)) & 0xffffff, at(grey, size_t(i)) & 0xffffff) << i;
  EXPECT_EQ(PaintMaskInMemory, 1);
}

// What the brush loop paints against after a grab is prepared from the grabbed picture or mask:
// the z plane equals what a preparation made afresh from them gives. The colour is half the
// target's own (medium 2), so that the plane follows the picture; in mask mode 2 it follows
// the mask as well.
TEST_F(Grab, TheBrushPlanesArePreparedFromWhatWasGrabbed) {
  struct Case {
    const char* what;
    void (*grab)();
    int32_t maskMode;
  } cases[] = {{"picture", GrabPicture, 0}, {"picture, mask in use", GrabPicture, 2}, {"mask", GrabMask, 2}};
  uint32_t seed = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fill();
    std::memcpy(PaintMask, frame(seed++).data(), mask_.size());
    MaskMode = c.maskMode, PaintMedium = 2, BrushColorSource = 7;
    PaintPrepareNow();  // the planes of the canvas before the grab
    const Bytes grabbed = frame(seed++);
    fillPlane(SRC_BACK, grabbed);
    fillPlane(SRC_FRONT, grabbed);
    PaintPreparePending = 1;
    Pen::script = {false, false, true};
    c.grab();
    EXPECT_EQ(PaintPreparePending, 0);
    const Bytes afterGrab = zplane_;
    PaintPrepareNow();
    size_t stale = 0;
    for (int i = 0; i < W * H; ++i) stale += (at(afterGrab, size_t(i)) & 0xffffff) != (at(zplane_, size_t(i)) & 0xffffff);
    EXPECT_EQ(stale, 0u) << "z plane pixels still prepared from what was there before the grab";
  }
}

// The grab of the mask from the simulated video board: a 525-line picture whose colours change
// along each line, placed in the frame area of an 800 x 640 screen.
class BoardGrab : public Grab {
 protected:
  BoardGrab() : Grab(800, 640) {}
  Keep<int16_t> kdepth{FrameDepth}, kcx{MenuFrameCenterX}, kcy{MenuFrameCenterY};
  void SetUp() override {
    Grab::SetUp();
    VideoResetGlobals();
    vl::sim::reset();
    setenv("ZELKO_SETMON_LOG", (std::string(ZELKO_TEST_TMP) + "/paint_setmon.log").c_str(), 1);
    setenv("ZELKO_SETMON_STATE", (std::string(ZELKO_TEST_TMP) + "/paint_setmon.state").c_str(), 1);
    unsetenv("ZELKO_SETMON");
    MenuFrameCenterX = int16_t(W / 2), MenuFrameCenterY = int16_t(H / 2);
    VideoDevice = 0;
    VideoStandard = 1;
    VideoInputFormat = VideoOutputFormat = 6;
    VideoInSync = VideoOutSync = 2;
    VideoInit(0);
    VideoInit(1);
    // The frame is the board's picture, where the board puts it.
    FrameWidth = 720, FrameHeight = 486;
    FrameBufferX = VideoBufferX, FrameBufferXX = int16_t(VideoBufferX + 719);
    FrameBufferY = VideoBufferY, FrameBufferYY = int16_t(VideoBufferY + 485);
    FrameBufferWidth = 720, FrameBufferHeight = 486;
    FramePixelSize = 720 * 486;
    FrameBufferSize = FramePixelSize * 4;
    p_setImageBufferCoord();
    vl::sim::setInput([](int64_t, int fw, int fh, uint32_t* out) {
      for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x)
          out[size_t(y) * fw + size_t(x)] = px::pack(uint8_t(x), uint8_t(255 - x), uint8_t(3 * x));
      return true;
    });
  }
  void TearDown() override {
    if (Server) UnInitVideoSirius();
    VideoResetGlobals();
    Grab::TearDown();
  }
};

TEST_F(BoardGrab, MaskIsTheGreyOfTheBoardsPicture) {
  ASSERT_EQ(PaintImageBufferX, VideoBufferX);
  ASSERT_EQ(PaintImageBufferWidth, 720);
  GrabMask();
  Bytes line(720 * 4), grey(720 * 4);
  for (int x = 0; x < 720; ++x) px::store32(&line[size_t(x) * 4], px::pack(uint8_t(x), uint8_t(255 - x), uint8_t(3 * x), 0xff));
  FramePixelSize = 720;
  IP_Monochrome_Buffer32(line.data(), grey.data());
  FramePixelSize = 720 * 486;
  for (int y = 1; y < 485; ++y)
    for (int x = 0; x < 720; ++x)
      ASSERT_EQ(at(mask_, size_t(y) * 720 + size_t(x)) & 0xffffff, at(grey, size_t(x)) & 0xffffff) << x << "," << y;
}

// The screen forms, through the graphics planes, agree with the memory forms on film frames.
class FilmFrames : public FrameScreen {
 protected:
  FilmFrames() : FrameScreen(2048, 1556) {}
  Keep<int32_t> ktransp{PaintShowTransp};
};

TEST_F(FilmFrames, ScreenAndMemoryCompositesAgree) {
  const Bytes d = frame(1), s = frame(2);
  Bytes m = frame(3);
  for (size_t i = 0; i < m.size(); i += 4) {
    if (i % 20 == 0) m[i + 3] = 0;
    if (i % 20 == 4) m[i + 3] = 255;
  }
  auto colourDiff = [&](const Bytes& a, const Bytes& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size(); i += 4)
      for (size_t k = 1; k < 4; ++k) worst = std::max(worst, std::abs(int(a[i + k]) - int(b[i + k])));
    return worst;
  };
  for (int32_t transparent : {0, 1}) {
    SCOPED_TRACE(transparent);
    PaintShowTransp = transparent;
    Bytes memory(d.size(), 0), screen(d.size(), 0);
    GraphicsRGB = 0;
    PaintMakeDestMaskBuffer(d.data(), memory.data(), m.data(), MaskColor, 3);
    GraphicsRGB = 1;
    PaintMakeDestMaskBuffer(d.data(), screen.data(), m.data(), MaskColor, 3);
    EXPECT_LE(colourDiff(memory, screen), 1);
    // Where the mask is 0 both give the destination exactly.
    for (size_t i = 0; i < m.size(); i += 20 * 4)
      ASSERT_EQ(at(screen, i / 4) & 0xffffff, at(d, i / 4) & 0xffffff) << i;
  }
  Bytes memory(d.size(), 0), screen(d.size(), 0);
  GraphicsRGB = 0;
  PaintMakeShowBuffer(d.data(), s.data(), memory.data());
  GraphicsRGB = 1;
  const Bytes back = frame(4);
  fillPlane(SRC_BACK, back);
  PaintMakeShowBuffer(d.data(), s.data(), screen.data());
  EXPECT_LE(colourDiff(memory, screen), 2);
  EXPECT_EQ(readPlane(SRC_BACK), back) << "the back buffer is put back";
}

}  // namespace
