// The brush stroke loop in a screen area (a 256 x 128 palette area on a 1920 x 1080 screen),
// driven by a scripted pen: solid colour without the M key whatever the medium, the media with
// it (restore, wash and shade in both colour spaces, drag and stamp at a changing dab size),
// nothing outside the area, dabs past the screen edges; and the smear edge replication against
// the edge extension of an image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/message.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/area_loop.h"
#include "paint/brush_checks.h"
#include "paint/brushcache.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/dab_rules.h"
#include "paint/grid.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/prepare.h"
#include "paint/stamp.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/pointer.h"
#include "tests/paint/canvas_screen.h"
#include "tests/paint/keep.h"
#include "tests/paint/pen_fixture.h"
#include "zevezazave/frameGeometry.h"

namespace {

using paint_test::Keep;
using paint_test::PenSample;
using paint_test::ScriptedPen;
using Plane = std::vector<uint32_t>;  // packed 0xAABBGGRR, the bottom row first

constexpr int W = 1920, H = 1080;
constexpr int16_t Left = 1500, Right = 1755, Bottom = 900, Top = 1027;  // 256 x 128
constexpr int32_t MKey = 0x400;
constexpr int16_t Full = 1000;  // the scripted pen's full pressure

int channel(uint32_t p, int ch) { return int(p >> (8 * ch)) & 255; }
uint32_t rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }
// s x c/255 + d x (255 - c)/255 per colour channel, rounded to the nearest as the graphics blends.
uint32_t mix(uint32_t s, uint32_t d, int c) {
  uint32_t out = 0;
  for (int ch = 0; ch < 3; ++ch)
    out |= uint32_t((channel(s, ch) * c + channel(d, ch) * (255 - c) + 127) / 255) << (8 * ch);
  return out;
}
// The colour channels of a and b differ by `by` at most (the graphics' 8-bit blend rounds
// within one step of the exact mix).
bool near(uint32_t a, uint32_t b, int by) {
  for (int ch = 0; ch < 3; ++ch)
    if (std::abs(channel(a, ch) - channel(b, ch)) > by) return false;
  return true;
}
bool inArea(int x, int y) { return x >= Left && x <= Right && y >= Bottom && y <= Top; }

// A plane as lrectwrite takes it: each pixel's bytes in frame-memory order.
std::vector<uint32_t> rawOf(const Plane& p) {
  std::vector<uint32_t> raw(p.size());
  for (size_t i = 0; i < p.size(); ++i) px::store32(reinterpret_cast<uint8_t*>(&raw[i]), p[i]);
  return raw;
}

// Random pixels whose channels lie in lo..hi (alpha random), or greys of that range, packed
// and as written to the screen. Each plane is made once for the program: the tests load the
// same few planes again and again.
struct MadePlane {
  Plane packed;
  std::vector<uint32_t> raw;
};
const MadePlane& madePlane(uint32_t seed, int lo = 0, int hi = 255, bool grey = false) {
  static std::map<std::tuple<uint32_t, int, int, bool>, MadePlane> made;
  MadePlane& m = made[{seed, lo, hi, grey}];
  if (!m.packed.empty()) return m;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> c(lo, hi), a(0, 255);
  m.packed.resize(size_t(W) * H);
  for (auto& v : m.packed) {
    const int r = c(rng), g = grey ? r : c(rng), b = grey ? r : c(rng);
    v = rgb(r, g, b) | uint32_t(a(rng)) << 24;
  }
  m.raw = rawOf(m.packed);
  return m;
}
const Plane& randomPlane(uint32_t seed, int lo = 0, int hi = 255, bool grey = false) {
  return madePlane(seed, lo, hi, grey).packed;
}

// The 2D squares the dabs of a stroke cover: an s-pixel dab at (x, y) covers x - s/2 ..
// x - s/2 + s - 1.
struct Dab {
  int x, y, size;
  bool covers(int px, int py) const {
    return px >= x - size / 2 && px < x - size / 2 + size && py >= y - size / 2 && py < y - size / 2 + size;
  }
};

class AreaLoop : public canvas_test::CanvasScreen {
 protected:
  Keep<int32_t> kk{KeyboardStatus}, kmed{PaintMedium}, kbc{BrushColorNumeric.Value}, ksize{BrushSizeNumeric.Value},
      kpr{BrushPressureNumeric.Value}, kss{BrushSizeSource}, kps{BrushPressureSource}, kds{BrushDirectionSource},
      kws{paintWashShadeType}, kac{GraphicsAcbuf}, klock{paintGridLockType}, kfps{FramePixelSize},
      kfbs{FrameBufferSize}, ksp{PointerSpacing}, kis{ImpressionSamplesNumeric.Value};
  Keep<uint32_t> kpc{PaintColor}, kwc{WipeColor};
  Keep<int16_t> kcx{CloneX}, kcy{CloneY}, kpx{PointerX}, kpy{PointerY}, kbs{BrushSize};
  Keep<int32_t> krn{BrushRateNumeric.Value}, klast{lastDrawBrushSize};
  Keep<uint16_t> krate{PointerInterpolateRate};
  Keep<int32_t*> kacb{IP_AcbufBuffer};
  std::vector<int32_t> acc_;
  bool hadGrid_ = false;
  int32_t gridOn_ = 0;

  void SetUp() override {
    hadGrid_ = PaintGrid != nullptr;
    gridOn_ = p_getGridOn();
    CanvasScreen::SetUp();
    largeScreen(W, H);
    IP_Init();
    paint_test::UseScriptedPen();
    PointerInit();
    ScriptedPen::script.clear();
    // The pen's samples are the dabs: no steps between them, for the constant 8-pixel dab
    // (whose size never resets the rate) and for the pressure-sized ones of a 16-pixel brush
    // (a rate of 600 pixels).
    PointerInterpolateRate = 0, PointerSpacing = 0;
    lastDrawBrushSize = 8, BrushSize = 10000, BrushRateNumeric.Value = 0;
    KeyboardStatus = 0, paintGridLockType = 0, GraphicsAcbuf = 0;
    BrushSizeSource = 1, BrushPressureSource = 1, BrushDirectionSource = 0;
    SetDrawBrushFunctions();
    BrushSizeNumeric.Value = 8, BrushPressureNumeric.Value = 100, BrushColorNumeric.Value = 40;
    PaintColor = 0x00336699, WipeColor = 0;
    FramePixelSize = W * H, FrameBufferSize = W * H * 4;
    acc_.assign(size_t(W) * H * 4, 0);
    IP_AcbufBuffer = acc_.data();
    // The morph draws with a texture environment, as the module binds one.
    MorphBrushShapeInit();
    tevdef(1, 0, nullptr);
    tevbind(TV_ENV0, 1);
  }
  void TearDown() override {
    if (hadGrid_)
      p_setGridOn(gridOn_);
    else
      p_setGridXYRes(0, 0);
    PointerUnInit();
    PointerNap = sginap;
    // The pen is left up at the origin for the tests that follow.
    ScriptedPen::script.clear();
    ScriptedPen::last = {0, 0, 0};
    BrushSizeSource = 1, BrushPressureSource = 2, BrushDirectionSource = 3;
    SetDrawBrushFunctions();
    CanvasScreen::TearDown();
  }

  static void putRaw(void (*active)(), const std::vector<uint32_t>& raw) {
    GraphicsScreenMask();
    active();
    wmpack(0xFFFFFFFF);
    blendfunction(BF_ONE, BF_ZERO);
    lrectwrite(0, 0, W - 1, H - 1, raw.data());
  }
  static Plane get(int32_t source) {
    Plane raw(size_t(W) * H);
    GraphicsScreenMask();
    readsource(source);
    lrectread(0, 0, W - 1, H - 1, raw.data());
    for (auto& p : raw) p = px::load32(reinterpret_cast<const uint8_t*>(&p));
    return raw;
  }
  static size_t at(int x, int y) { return size_t(y) * W + size_t(x); }

  // The three planes before the stroke, and the front and back as written.
  Plane front0, back0, z0;
  std::vector<uint32_t> rawFront0_;
  const std::vector<uint32_t>* rawBack0_ = nullptr;
  void load(const Plane& front, uint32_t seed = 7) {
    front0 = front, back0 = randomPlane(seed + 1), z0 = randomPlane(seed + 2);
    rawFront0_ = rawOf(front0), rawBack0_ = &madePlane(seed + 1).raw;
    putRaw(p_zbufferActive, madePlane(seed + 2).raw);
    putRaw(p_backbufferActive, *rawBack0_);
    putRaw(p_frontbufferActive, rawFront0_);
  }
  // The front and back planes of the last load again.
  void reload() {
    putRaw(p_frontbufferActive, rawFront0_);
    putRaw(p_backbufferActive, *rawBack0_);
  }

  // One area stroke: the pen goes down on the first sample (which lays nothing: no motion)
  // and is lifted after the last.
  static void stroke(const std::vector<PenSample>& pen) {
    PointerX = pen.front().x, PointerY = pen.front().y;
    ScriptedPen::script.assign(pen.begin(), pen.end());
    ScriptedPen::script.push_back({pen.back().x, pen.back().y, 0});
    ScriptedPen::last = pen.front();
    PaintAreaNow(Left, Right, Bottom, Top);
  }

  // Outside the area the front plane keeps every pixel (its colour only once the M key cleared
  // its alpha) and the back plane every pixel; inside, the back plane holds the front's colour.
  // `read` is the front plane when the caller has just read it.
  void expectOnlyTheAreaChanged(bool alphaCleared, const Plane* read = nullptr) {
    Plane mine;
    const Plane& front = read ? *read : (mine = get(SRC_FRONT));
    const Plane back = get(SRC_BACK);
    int wrong = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const size_t i = at(x, y);
        if (inArea(x, y)) {
          if ((back[i] & 0xFFFFFF) != (front[i] & 0xFFFFFF) && wrong++ < 3)
            ADD_FAILURE() << "back " << x << "," << y << " " << std::hex << back[i] << " front " << front[i];
          continue;
        }
        const uint32_t want = alphaCleared ? front0[i] & 0xFFFFFF : front0[i];
        if (front[i] != want && wrong++ < 3)
          ADD_FAILURE() << "front outside " << x << "," << y << " " << std::hex << front[i] << " want " << want;
        if (back[i] != back0[i] && wrong++ < 3) ADD_FAILURE() << "back outside " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
  }
};

// Dabs: two moves, a still sample, one outside the area, one half past the area's top right
// corner, one near its bottom left.
const std::vector<PenSample> Pen = {{1560, 950, Full}, {1570, 955, Full}, {1570, 955, Full}, {1590, 970, Full},
                                    {1800, 960, Full}, {1754, 1025, Full}, {1530, 905, Full}};
const std::vector<Dab> PenDabs = {{1570, 955, 8}, {1590, 970, 8}, {1754, 1025, 8}, {1530, 905, 8}};

bool inDabs(const std::vector<Dab>& dabs, int x, int y) {
  return std::any_of(dabs.begin(), dabs.end(), [&](const Dab& d) { return d.covers(x, y); });
}

TEST_F(AreaLoop, WithoutTheMKeyEveryMediumLaysSolidColourAndRestoreWithItChangesNothing) {
  struct Case {
    int32_t medium, keys, amount, washType;
    bool unchanged;  // else the dabs lay PaintColor over the area at the amount
  } cases[] = {
      {0, 0, 40, 0, false},  {1, 0, 40, 0, false},    {2, 0, 40, 0, false},   {3, 0, 40, 0, false},
      {4, 0, 40, 0, false},  {5, 0, 40, 0, false},    {6, 0, 40, 0, false},   {7, 0, 40, 0, false},
      {8, 0, 40, 0, false},  {9, 0, 40, 0, false},    {10, 0, 40, 0, false},  {0, 0, 100, 0, false},
      {0, 0, 0, 0, true},    {2, MKey, 40, 0, true},  {0, MKey, 0, 0, true},  {3, MKey, 0, 0, true},
      {4, MKey, 0, 0, true}, {3, MKey, 0, 1, true},   {4, MKey, 0, 1, true},
  };
  load(randomPlane(3));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "medium " << c.medium << " keys " << c.keys << " amount " << c.amount
                                    << " type " << c.washType);
    reload();
    PaintMedium = c.medium, KeyboardStatus = c.keys, BrushColorNumeric.Value = c.amount;
    paintWashShadeType = c.washType;
    stroke(Pen);
    const int a = int(c.amount * 2.55 + 0.5);
    const Plane front = get(SRC_FRONT);
    int wrong = 0;
    for (int y = Bottom; y <= Top; ++y)
      for (int x = Left; x <= Right; ++x) {
        const uint32_t d = front0[at(x, y)] & 0xFFFFFF;
        const uint32_t want = !c.unchanged && inDabs(PenDabs, x, y) ? mix(PaintColor, d, a) : d;
        if (!near(front[at(x, y)], want, c.unchanged ? 0 : 1) && wrong++ < 3)
          ADD_FAILURE() << x << "," << y << ": " << std::hex << front[at(x, y)] << " want " << want;
      }
    EXPECT_EQ(wrong, 0);
    expectOnlyTheAreaChanged(c.keys & MKey, &front);
    if (c.keys & MKey) {
      EXPECT_EQ(front[at(10, 10)] >> 24, 0u) << "the M key clears the front alpha";
    }
  }
}

TEST_F(AreaLoop, AStillPenLaysOneDabAndTheGridAndCursorComeBack) {
  BrushPressureNumeric.Value = 50;  // coverage 127: a second dab on the same square shows
  BrushColorNumeric.Value = 100;
  paintGridLockType = 1;
  p_setGridOn(1);
  load(randomPlane(5));
  stroke({{1600, 950, Full}, {1601, 950, Full}, {1601, 950, Full}, {1601, 950, Full}, {1601, 950, Full}});
  Screencoord l, r, b, t;
  getscrmask(&l, &r, &b, &t);
  EXPECT_EQ(std::vector<int>({l, r, b, t}), std::vector<int>({Left, Right, Bottom, Top})) << "the mask stays at the area";
  const Plane front = get(SRC_FRONT);
  const Dab dab{1601, 950, 8};
  for (int y = 940; y <= 960; ++y)
    for (int x = 1590; x <= 1612; ++x) {
      const uint32_t d = front0[at(x, y)] & 0xFFFFFF;
      ASSERT_TRUE(near(front[at(x, y)], dab.covers(x, y) ? mix(PaintColor, d, 127) : d, 1)) << x << "," << y;
    }
  EXPECT_EQ(p_getGridOn(), 1) << "grid snapping is back on after the stroke";
  // Without a grid lock the grid stays off.
  paintGridLockType = 0;
  stroke({{1600, 950, Full}, {1602, 950, Full}});
  EXPECT_EQ(p_getGridOn(), 0);
}

// Colour models written out here: the luma with two scaled colour differences, and the
// hexcone model whose lightness is the mean of the largest and smallest component.
struct Yuv {
  double y, u, v;
};
Yuv yuvOf(uint32_t p) {
  const double r = channel(p, 0), g = channel(p, 1), b = channel(p, 2);
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  return {y, (b - y) * 0.564 + 128, (r - y) * 0.713 + 128};
}
struct Hsl {
  double h, s, l;  // degrees, 0..1, 0..1
};
Hsl hslOf(uint32_t p) {
  const double r = channel(p, 0) / 255.0, g = channel(p, 1) / 255.0, b = channel(p, 2) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), l = (mx + mn) / 2, d = mx - mn;
  if (d == 0) return {0, 0, l};
  const double s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
  double h = mx == r ? (g - b) / d : mx == g ? 2 + (b - r) / d : 4 + (r - g) / d;
  h *= 60;
  if (h < 0) h += 360;
  return {h, s, l};
}
uint32_t rgbOfHsl(const Hsl& c) {
  const double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s, p = 2 * c.l - q;
  auto component = [&](double t) {
    t = std::fmod(t + 360, 360);
    const double v = t < 60 ? p + (q - p) * t / 60 : t < 180 ? q : t < 240 ? p + (q - p) * (240 - t) / 60 : p;
    return int(std::lround(v * 255));
  };
  return rgb(component(c.h + 120), component(c.h), component(c.h - 120));
}

TEST_F(AreaLoop, WashAndShadeWorkOnTheLuminanceOrLightness) {
  KeyboardStatus = MKey;
  BrushColorNumeric.Value = 100;
  const uint32_t colour = rgb(150, 120, 100), dark = rgb(110, 95, 70);  // the shade's Y about 96
  struct Case {
    int32_t medium, type, acbuf;
    uint32_t paint;
    bool grey;  // the front holds greys, whose lightness both models agree on
  } cases[] = {
      {3, 0, 0, colour, false}, {4, 0, 0, dark, false}, {4, 0, 1, dark, false},
      {3, 1, 0, rgb(180, 60, 90), true}, {4, 1, 0, dark, true}, {4, 1, 1, dark, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "medium " << c.medium << " type " << c.type << " acbuf " << c.acbuf);
    PaintMedium = c.medium, paintWashShadeType = c.type, GraphicsAcbuf = c.acbuf, PaintColor = c.paint;
    load(randomPlane(11, 96, 160, c.grey));
    stroke(Pen);
    const Plane front = get(SRC_FRONT);
    const Yuv cy = yuvOf(c.paint);
    const Hsl ch = hslOf(c.paint);
    const double lightness = (channel(c.paint, 0) + channel(c.paint, 1) + channel(c.paint, 2)) * 0.3334;
    int wrong = 0;
    for (int y = Bottom; y <= Top; ++y)
      for (int x = Left; x <= Right; ++x) {
        if (!inDabs(PenDabs, x, y)) continue;
        const uint32_t was = front0[at(x, y)], got = front[at(x, y)];
        bool ok = true;
        if (c.type == 0) {
          const Yuv w = yuvOf(was), g = yuvOf(got);
          const Yuv want = c.medium == 3 ? Yuv{w.y, cy.u, cy.v} : Yuv{w.y * std::floor(cy.y) / 128, w.u, w.v};
          ok = std::abs(g.y - want.y) <= 2 && std::abs(g.u - want.u) <= 2 && std::abs(g.v - want.v) <= 2;
        } else {
          const int grey = channel(was, 0);
          const uint32_t want = c.medium == 3 ? rgbOfHsl({ch.h, ch.s, grey / 255.0})
                                              : 0x010101u * uint32_t(std::lround(grey * std::round(lightness) / 128));
          for (int k = 0; k < 3; ++k) ok = ok && std::abs(channel(got, k) - channel(want, k)) <= 3;
        }
        if (!ok && wrong++ < 3) ADD_FAILURE() << x << "," << y << ": " << std::hex << was << " -> " << got;
      }
    EXPECT_EQ(wrong, 0);
    expectOnlyTheAreaChanged(true, &front);
  }
}

}  // namespace

namespace {

constexpr int16_t CloneDX = 10, CloneDY = -6;

// With the M key: clone, recursive clone, smear and impression against a model of their 8-pixel
// dabs at full coverage, and the morph's changes kept to its disc. The pen adds to the usual
// dabs one whose smear source crosses the area's left edge.
TEST_F(AreaLoop, WithTheMKeyEachMediumLaysItsOwnDabs) {
  KeyboardStatus = MKey;
  CloneX = CloneDX, CloneY = CloneDY;
  BrushColorNumeric.Value = 40;
  std::vector<PenSample> pen = Pen;
  pen.push_back({1502, 950, Full});  // the dab crosses the left edge, its source lies inside
  pen.push_back({1506, 950, Full});  // the source crosses the left edge by 2 columns
  const Plane& start = randomPlane(21);
  const char* names[] = {"", "clone", "", "", "", "smear", "", "morph", "impression", "recursive clone"};
  for (int32_t medium : {1, 5, 7, 8, 9}) {
    SCOPED_TRACE(names[medium]);
    PaintMedium = medium;
    load(start);
    stroke(pen);
    // The model: z and back as the set-up leaves them (the area's snapshot over the planes).
    Plane f = front0, b = back0, z = z0;
    for (int y = Bottom; y <= Top; ++y)
      for (int x = Left; x <= Right; ++x) b[at(x, y)] = z[at(x, y)] = front0[at(x, y)];
    const int n = BrushColorNumeric.Value;
    uint32_t impression = 0;
    for (int ch = 0; ch < 3; ++ch)
      impression |= uint32_t((channel(front0[at(pen[0].x, pen[0].y)], ch) * n + channel(PaintColor, ch) * (100 - n)) /
                             100) << (8 * ch);
    for (size_t k = 1; k < pen.size(); ++k) {
      const int x0 = pen[k].x, y0 = pen[k].y, dx = x0 - pen[k - 1].x, dy = y0 - pen[k - 1].y;
      if (!inArea(x0, y0) || (dx == 0 && dy == 0) || medium == 7) continue;
      // A smear source wholly beyond the area on one axis lays nothing.
      if (medium == 5 && (x0 - 4 - dx > Right || x0 + 3 - dx < Left || y0 - 4 - dy > Top || y0 + 3 - dy < Bottom))
        continue;
      const Plane before = b;
      for (int y = y0 - 4; y <= y0 + 3; ++y)
        for (int x = x0 - 4; x <= x0 + 3; ++x) {
          if (!inArea(x, y)) continue;
          const size_t i = at(x, y);
          switch (medium) {
            case 1: f[i] = z[at(x + CloneDX, y + CloneDY)]; break;
            case 8: f[i] = impression; break;
            case 9: f[i] = b[i] = before[at(x + CloneDX, y + CloneDY)]; break;
            case 5:
              f[i] = b[i] = before[at(std::clamp(x - dx, int(Left), int(Right)), std::clamp(y - dy, int(Bottom), int(Top)))];
              break;
          }
        }
    }
    const Plane front = get(SRC_FRONT);
    int wrong = 0, changed = 0;
    for (int y = Bottom; y <= Top; ++y)
      for (int x = Left; x <= Right; ++x) {
        const size_t i = at(x, y);
        const bool differs = (front[i] & 0xFFFFFF) != (f[i] & 0xFFFFFF);
        if (medium == 7) {
          // The morph redraws the disc of the brush size around the start point.
          const bool disc = std::abs(x - pen[0].x) <= 8 && std::abs(y - pen[0].y) <= 8;
          changed += differs;
          if (differs && !disc && wrong++ < 3) ADD_FAILURE() << "morph outside its disc " << x << "," << y;
          continue;
        }
        if (differs && wrong++ < 3)
          ADD_FAILURE() << x << "," << y << ": " << std::hex << front[i] << " want " << f[i];
      }
    EXPECT_EQ(wrong, 0);
    if (medium == 7) {
      EXPECT_GT(changed, 0);
    }
    expectOnlyTheAreaChanged(true, &front);
  }
}

// The drag's grab and the stamp are refitted when the pen's pressure changes the dab size:
// each dab shows the image resampled to its size, also after going back to the first size.
TEST_F(AreaLoop, DragAndStampAreRefittedToEachDabSize) {
  KeyboardStatus = MKey;
  BrushSizeNumeric.Value = 16;
  BrushSizeSource = 2;  // the size follows the pressure
  SetDrawBrushFunctions();
  // Pressures whose sizes (16, 8, 12, 16, 8 pixels) lie clear of whole numbers, so that where
  // the squares land does not hang on the last bit of the pressure.
  const std::vector<PenSample> pen = {
      {1560, 960, Full}, {1580, 960, 1020}, {1610, 980, 530}, {1640, 960, 780}, {1680, 990, 1020}, {1710, 960, 530}};
  struct Square {
    int x1, y1, size;
  };
  std::vector<Square> dabs;
  for (size_t k = 1; k < pen.size(); ++k) {
    const float size = 16.0f * (float(pen[k].raw) * (1.0f / 1000.0f));
    const int x1 = int(float(pen[k].x) - size / 2), y1 = int(float(pen[k].y) - size / 2);
    dabs.push_back({x1, y1, int(float(x1) + size - 1) - x1 + 1});
  }
  ASSERT_EQ(dabs[0].size, 16);
  ASSERT_EQ(dabs[1].size, 8);
  ASSERT_EQ(dabs[2].size, 12);
  load(randomPlane(31));
  // The grab: the 16-pixel square around the press; the stamp: one of the screen.
  std::vector<uint32_t> grab(16 * 16);
  readsource(SRC_FRONT);
  lrectread(1560 - 8, 960 - 8, 1560 + 7, 960 + 7, grab.data());
  p_resetStampBrush();
  ASSERT_EQ(PaintLoadStampImage(1200, 700), 1);
  for (int32_t medium : {6, 10}) {
    SCOPED_TRACE(medium == 6 ? "drag" : "stamp");
    PaintMedium = medium;
    reload();
    stroke(pen);
    readsource(SRC_FRONT);
    for (const Square& d : dabs) {
      SCOPED_TRACE(testing::Message() << "dab of " << d.size << " at " << d.x1);
      std::vector<uint32_t> want(size_t(d.size) * d.size), got(want.size());
      if (medium == 6)
        ASSERT_EQ(p_resizeImage(grab.data(), 16, 16, 4, want.data(), d.size, d.size, 4), 1);
      else
        ASSERT_EQ(PaintGetStampImage(d.size, d.size, d.size, d.size, want.data()), 1);
      const int x1 = d.x1, y1 = d.y1;
      lrectread(Screencoord(x1), Screencoord(y1), Screencoord(x1 + d.size - 1), Screencoord(y1 + d.size - 1), got.data());
      // The coverage of a dab of a fractional size starts half a pixel in: its square's first
      // column and row show nothing.
      int wrong = 0;
      for (size_t i = 0; i < got.size(); ++i)
        if (i % size_t(d.size) != 0 && i >= size_t(d.size) && (px::load32(reinterpret_cast<uint8_t*>(&got[i])) & 0xFFFFFF) !=
                (px::load32(reinterpret_cast<uint8_t*>(&want[i])) & 0xFFFFFF) &&
            wrong++ < 3)
          ADD_FAILURE() << "pixel " << i % d.size << "," << i / d.size;
      EXPECT_EQ(wrong, 0);
    }
    expectOnlyTheAreaChanged(true);
  }
  p_resetStampBrush();
}

TEST_F(AreaLoop, AStampWithoutImageSaysSoAndLaysThePaintColour) {
  MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  static std::vector<std::string> shown;
  shown.clear();
  Keep<void (*)(const char*)> kbox{MessageDrawBox};
  MessageDrawBox = [](const char* text) { shown.push_back(text); };
  p_resetStampBrush();
  KeyboardStatus = MKey;
  PaintMedium = 10;
  load(randomPlane(41));
  stroke(Pen);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("no stamp image"), std::string::npos) << shown[0];
  const Plane front = get(SRC_FRONT);
  for (const Dab& d : PenDabs)
    if (inArea(d.x, d.y)) {
      EXPECT_EQ(front[at(d.x, d.y)] & 0xFFFFFF, PaintColor) << d.x;
    }
}

// An area in the screen's top right corner, dabs half past the screen's edges, a 512-pixel
// brush and one of 1000 whose grab does not fit the scratch buffers (which hold a frame
// smaller than the screen), in every medium, the pressure changing the dab size.
TEST_F(AreaLoop, DabsPastTheScreenEdgesAndAHugeBrushStayInTheirBuffers) {
  KeyboardStatus = MKey;
  FrameWidth = 720, FrameHeight = 486;
  FramePixelSize = 720 * 486, FrameBufferSize = FramePixelSize * 4;
  std::vector<uint8_t> ip(size_t(FramePixelSize) * 4);
  IP_Buffer = ip.data();
  p_resetStampBrush();
  BrushSizeNumeric.Value = 16;
  ASSERT_EQ(PaintLoadStampImage(1200, 700), 1);
  const int16_t l = W - 256, r = W - 1, b = H - 128, t = H - 1;
  load(randomPlane(51));
  BrushSizeSource = 2;
  SetDrawBrushFunctions();
  for (int32_t size : {16, 512, 1000})
    for (int32_t medium = 0; medium <= 10; ++medium) {
      SCOPED_TRACE(testing::Message() << "medium " << medium << " size " << size);
      PaintMedium = medium, BrushSizeNumeric.Value = size;
      paintWashShadeType = medium % 2;
      PointerX = W - 3, PointerY = H - 3;
      ScriptedPen::script = {{W - 3, H - 3, Full}, {W - 1, H - 2, Full}, {W - 20, H - 1, 700}, {W - 200, H - 100, 400},
                             {W - 1, H - 1, Full}, {W - 1, H - 1, 0}};
      PaintAreaNow(l, r, b, t);
      const Plane front = get(SRC_FRONT);
      int wrong = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          if (!(x >= l && y >= b) && (front[at(x, y)] & 0xFFFFFF) != (front0[at(x, y)] & 0xFFFFFF) && wrong++ < 3)
            ADD_FAILURE() << x << "," << y;
      EXPECT_EQ(wrong, 0);
    }
  p_resetStampBrush();
}

}  // namespace

namespace {

// The smear edge replication on the small screen against the edge extension of the same
// rectangle read into memory, for every direction on random rectangles and counts (counts past
// the rectangle included).
class SmearEdge : public canvas_test::CanvasScreen {};

TEST_F(SmearEdge, ReplicationMatchesTheImageExtensionForEveryDirection) {
  const auto screenPixels = canvas_test::randomPixels(size_t(SW) * SH, 3);
  std::vector<uint32_t> start(size_t(SW) * SH);
  std::memcpy(start.data(), screenPixels.data(), screenPixels.size());
  std::mt19937 rng(61);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int32_t direction = 0; direction <= 13; ++direction)
    for (int trial = 0; trial < 12; ++trial) {
      const int w = pick(1, 30), h = pick(1, 30), x1 = pick(0, SW - w), y1 = pick(0, SH - h);
      const int dx = pick(0, w + 1), dy = pick(0, h + 1);
      SCOPED_TRACE(testing::Message() << "direction " << direction << " rectangle " << x1 << "," << y1 << " " << w
                                      << "x" << h << " counts " << dx << "," << dy);
      GraphicsScreenMask();
      p_frontbufferActive();
      wmpack(0xFFFFFFFF);
      blendfunction(BF_ONE, BF_ZERO);
      lrectwrite(0, 0, SW - 1, SH - 1, start.data());
      std::vector<uint32_t> want(size_t(w) * h);
      readsource(SRC_FRONT);
      lrectread(Screencoord(x1), Screencoord(y1), Screencoord(x1 + w - 1), Screencoord(y1 + h - 1), want.data());
      p_extendBufferRGBAC(reinterpret_cast<uint8_t*>(want.data()), w, h, dx, dy, direction, 7);
      wmpack(0x00FFFFFF);
      p_extendSmearBrush(x1, y1, x1 + w - 1, y1 + h - 1, direction, dx, dy);
      Screencoord l, r, b, t;
      getscrmask(&l, &r, &b, &t);
      ASSERT_EQ(std::vector<int>({l, r, b, t}),
                std::vector<int>({PaintImageBufferX, PaintImageBufferXX, PaintImageBufferY, PaintImageBufferYY}))
          << "the mask goes back to the canvas image";
      std::vector<uint32_t> got(size_t(SW) * SH);
      lrectread(0, 0, SW - 1, SH - 1, got.data());
      int wrong = 0;
      for (int y = 0; y < SH; ++y)
        for (int x = 0; x < SW; ++x) {
          const bool inside = x >= x1 && x < x1 + w && y >= y1 && y < y1 + h;
          const uint32_t expect = inside ? want[size_t(y - y1) * w + size_t(x - x1)] : start[size_t(y) * SW + x];
          if (got[size_t(y) * SW + x] != expect && wrong++ < 3) ADD_FAILURE() << x << "," << y;
        }
      ASSERT_EQ(wrong, 0);
      // The zoom is back to 1: a copied pixel lands on one pixel.
      rectcopy(0, 0, 0, 0, 50, 50);
      uint32_t beside[2] = {};
      lrectread(51, 50, 52, 50, beside);
      ASSERT_EQ(beside[0], got[size_t(50) * SW + 51]);
    }
}

}  // namespace
