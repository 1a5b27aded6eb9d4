// Canvas buffer preparation: every medium in every mask mode, plain, painting the mask along
// and in show mode, against the channel formulas computed per pixel; the edge cases of the
// amounts, the clone offset and the tiled offset drawing; wash and shade; the filter path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "channels/channel.h"
#include "effects/filter.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "paint/zoom.h"
#include "platform/irisgl/calllog.h"
#include "paint/paintgrad.h"
#include "platform/process/lanes.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "tests/paint/prepare_fixture.h"
#include "tests/paint/stroke_fixture.h"

namespace {

using prepare_test::blend;
using prepare_test::Bytes;
using prepare_test::channel;
using prepare_test::PrepareScreen;
using paint_test::Keep;
using prepare_test::Row;

int showLoads = 0;
void countShowLoad() { ++showLoads; }

enum Variant { Plain, Both, Show };
const char* const VariantNames[] = {"plain", "both", "show"};

// What a preparation leaves in memory and in both planes.
struct Outcome {
  Bytes z, back, zPlane, backPlane;
};

// What one preparation must leave.
struct Expected {
  Row z;                // PaintZBuffer and the z plane
  Row back;             // the back plane (mask 0: not checked)
  bool backBuffer = false;  // PaintBackBuffer holds `back` too
  const uint8_t* zDisplay = nullptr;
  const uint8_t* backDisplay = nullptr;
  bool showLoaded = false;
};

class Prepare : public PrepareScreen {
 protected:
  explicit Prepare(int w = 8, int h = 6) : PrepareScreen(w, h) {}
  // A plane as a frame: the screen's frame area at the frame pixels it shows. The frame is
  // kept per plane until the next read of that plane.
  virtual const Bytes& planeFrame(int32_t source) {
    planes_[source] = readPlane(source);
    return planes_[source];
  }
  std::map<int32_t, Bytes> planes_;

  // The wash or shade of a picture as the memory kernels give it.
  Bytes changed(Bytes b) const {
    if (PaintMedium == 3)
      IP_ChromaBuffer(int32_t(PaintColor), b.data(), paintWashShadeType, FramePixelSize);
    else
      IP_LumaBuffer(int32_t(PaintColor), b.data(), paintWashShadeType, FramePixelSize);
    return b;
  }

  Row row(uint32_t mask) const {
    Row r;
    r.mask = mask;
    for (auto& v : r.v) v.assign(sel_.size(), 0);
    r.exact.assign(sel_.size(), true);
    r.spread.assign(sel_.size(), 0);
    return r;
  }

  // The rows for the current settings; the colour source is the save picture (6), so C is
  // PaintSave and KC the saved mask.
  Expected expected(Variant variant) const {
    Expected e;
    const int n = PaintFilter ? 100 - BrushColorNumeric.Value : BrushColorNumeric.Value;
    const bool mixes = n != 100;
    const double a = p_colourAmountByte(n), m = p_maskValueByte(PaintMaskNumeric.Value);
    const bool aEnd = !mixes || a == 0 || a == 255;
    const int medium = PaintMedium;
    const bool both = variant == Both, show = variant == Show;
    Bytes w;
    if (medium == 3 || medium == 4) {
      if (MaskMode == 1) {
        Bytes grey(t_.size(), 0);
        for (size_t j = 0, i = 0; j < sel_.size() && (i = sel_[j], true); ++j)
          for (int c = 1; c <= 3; ++c) grey[i * 4 + c] = kc_[i * 4 + 3];
        w = changed(grey);
        IP_Monochrome_Buffer32(w.data(), w.data());
      } else {
        w = changed(c_);
      }
    }
    auto K = [&](size_t i) { return channel(px(k_, i), 0); };
    auto KC = [&](size_t i) { return channel(px(kc_, i), 0); };
    auto kEnd = [&](size_t i) { return K(i) == 0 || K(i) == 255; };
    if (MaskMode == 0) {
      e.zDisplay = PaintZBuffer;
      e.z = row(0x00FFFFFF);
      for (size_t j = 0, i = 0; j < sel_.size() && (i = sel_[j], true); ++j)
        for (int c = 0; c < 3; ++c) {
          const double t = channel(px(t_, i), c), src = channel(px(c_, i), c);
          double paint = src;
          if (medium == 0) paint = channel(pc_, c);
          if (medium == 3 || medium == 4) paint = channel(px(w, i), c);
          e.z.v[c][j] = medium == 8 || !mixes ? paint : blend(t, paint, a);
          e.z.exact[j] = medium == 8 || aEnd;
        }
      if (both) {
        e.back = row(0x0000FFFF);
        for (size_t j = 0, i = 0; j < sel_.size() && (i = sel_[j], true); ++j) e.back.v[0][j] = K(i), e.back.v[1][j] = m;
        e.backBuffer = true;
        e.backDisplay = PaintBackBuffer;
      } else if (show) {
        e.back = row(0x00FFFFFF);
        for (size_t j = 0, i = 0; j < sel_.size() && (i = sel_[j], true); ++j)
          for (int c = 0; c < 3; ++c) e.back.v[c][j] = channel(px(t_, i), c);
        e.backDisplay = t_.data();
        e.showLoaded = true;
      }
      return e;
    }
    if (MaskMode == 1) {
      e.zDisplay = PaintZBuffer;
      e.backDisplay = PaintBackBuffer;
      e.backBuffer = true;
      e.back = row(0x0000FFFF);
      for (size_t j = 0, i = 0; j < sel_.size() && (i = sel_[j], true); ++j) {
        e.back.v[0][j] = K(i);
        double green = K(i);
        if (medium == 0) green = m;
        if (medium == 1 || medium == 2 || medium == 8) green = KC(i);
        if (medium == 3 || medium == 4) green = channel(px(w, i), 1);
        if (medium <= 4 && mixes) green = blend(K(i), green, a);
        e.back.v[1][j] = green;
        e.back.exact[j] = medium > 4 || aEnd;
      }
      // The tint (or T) is checked against the back plane's green by tinted().
      e.z = row(0);
      return e;
    }
    // Mask use.
    e.zDisplay = PaintZBuffer;
    e.z = row(0x00FFFFFF);
    for (size_t j = 0, i = 0; j < sel_.size() && (i = sel_[j], true); ++j)
      for (int c = 0; c < 3; ++c) {
        const double s = channel(px(s_, i), c);
        if (medium >= 5) {
          e.z.v[c][j] = s;
          continue;
        }
        double paint = channel(px(c_, i), c);
        if (medium == 0) paint = channel(pc_, c);
        if (medium == 3 || medium == 4) paint = channel(px(w, i), c);
        // The protected paint is a byte in the plane before the mix: it may lie a rounding
        // away, which the mix carries at weight A.
        const double kept = blend(paint, s, K(i));
        e.z.v[c][j] = mixes ? blend(s, kept, a) : kept;
        if (mixes) e.z.spread[j] = a / 255;
        e.z.exact[j] = kEnd(i) && aEnd;
      }
    if (both) {
      e.back = row(0xFFFFFFFF);
      for (size_t j = 0, i = 0; j < sel_.size() && (i = sel_[j], true); ++j) {
        e.back.v[0][j] = e.back.v[2][j] = e.back.v[3][j] = K(i);
        e.back.v[1][j] = K(i) + m * (255 - K(i)) / 255;
        e.back.exact[j] = kEnd(i);
      }
      e.backBuffer = true;
      e.backDisplay = PaintBackBuffer;
    } else if (show) {
      e.back = row(0x00FFFFFF);
      for (size_t j = 0, i = 0; j < sel_.size() && (i = sel_[j], true); ++j)
        for (int c = 0; c < 3; ++c) e.back.v[c][j] = channel(px(t_, i), c);
      e.backDisplay = t_.data();
      e.showLoaded = true;
    } else if (medium >= 5) {
      e.back = row(0x00FFFFFF);
      for (size_t j = 0, i = 0; j < sel_.size() && (i = sel_[j], true); ++j)
        for (int c = 0; c < 3; ++c) e.back.v[c][j] = channel(px(k_, i), c);
      e.backBuffer = true;
      e.backDisplay = PaintBackBuffer;
    }
    return e;
  }

  // Mask draw's z plane: the target tinted in MaskColor by the back plane's green (media 0 to
  // 4), the target itself for the others.
  Row tinted(const Bytes& back) const {
    Row r = row(0x00FFFFFF);
    for (size_t j = 0, i = 0; j < sel_.size() && (i = sel_[j], true); ++j) {
      const int g = channel(px(back, i), 1);
      for (int c = 0; c < 3; ++c) {
        const double t = channel(px(t_, i), c);
        r.v[c][j] = PaintMedium <= 4 ? blend(t, channel(MaskColor, c), g) : t;
      }
      r.exact[j] = PaintMedium > 4 || g == 0 || g == 255;
    }
    return r;
  }

  // From the buffers of seed n and the same planes, computed in memory where it can be (1) or
  // wholly through the planes (0).
  Outcome prepared(uint32_t n, int32_t inMemory) {
    seed(n);
    fillPlane(SRC_ZBUFFER, frame(n + 91));
    fillPlane(SRC_BACK, frame(n + 92));
    Keep<int32_t> kin{paintPrepareInMemory};
    paintPrepareInMemory = inMemory;
    PaintZDisplay = PaintBackDisplay = nullptr;  // as PrepareBuffers leaves them
    p_doPrepareBuffers(t_.data(), k_.data(), nullptr, 0, 0, 0, 0);
    return {z_, bb_, readPlane(SRC_ZBUFFER), readPlane(SRC_BACK)};
  }

  // The mask value as set (50) and as a selected stroke without a mask channel leaves it
  // (255, past a byte once scaled: the graphics path keeps its low byte).
  void expectMemoryFormsMatch() {
    BrushColorSource = 6;
    CloneX = 2, CloneY = -1;
    for (int32_t mask : {50, 255})
      for (int32_t amount : {50, 0, 100})
        for (int32_t mode = 0; mode <= 2; ++mode)
          for (int32_t medium = 0; medium <= 10; ++medium)
            for (Variant v : {Plain, Both, Show}) {
              SCOPED_TRACE("mask " + std::to_string(mask) + " amount " + std::to_string(amount) + " mask mode " +
                           std::to_string(mode) + " medium " + std::to_string(medium) + " " + VariantNames[v]);
              PaintMaskNumeric.Value = mask;
              MaskMode = mode, PaintMedium = medium, BrushColorNumeric.Value = amount;
              PaintBoth = v == Both, PaintShow = v == Show, PaintShowTransp = medium % 2;
              const uint32_t n = uint32_t(amount + mode * 11 + medium * 3 + v);
              const Outcome screen = prepared(n, 0), memory = prepared(n, 1);
              ASSERT_EQ(memory.z, screen.z) << "PaintZBuffer";
              ASSERT_EQ(memory.back, screen.back) << "PaintBackBuffer";
              ASSERT_EQ(memory.zPlane, screen.zPlane) << "z plane";
              ASSERT_EQ(memory.backPlane, screen.backPlane) << "back plane";
            }
  }

  void check(Variant variant, const std::string& what) {
    const Expected e = expected(variant);
    PaintZDisplay = PaintBackDisplay = nullptr;
    showLoads = 0;
    PaintPrepareShowLoad = countShowLoad;
    PaintBoth = variant == Both;
    PaintShow = variant == Show;
    p_doPrepareBuffers(t_.data(), k_.data(), nullptr, 3, 2, 5, 1);
    EXPECT_EQ(PaintZDisplay, e.zDisplay) << what;
    EXPECT_EQ(PaintBackDisplay, e.backDisplay) << what;
    EXPECT_EQ(showLoads, e.showLoaded ? 1 : 0) << what;
    const Bytes &zPlane = planeFrame(SRC_ZBUFFER), &backPlane = planeFrame(SRC_BACK);
    if (MaskMode == 1) {
      const Row z = tinted(bb_);
      expectRow(z_, z, what + " PaintZBuffer");
      expectRow(zPlane, z, what + " z plane");
    } else {
      expectRow(z_, e.z, what + " PaintZBuffer");
      expectRow(zPlane, e.z, what + " z plane");
    }
    if (e.back.mask) expectRow(backPlane, e.back, what + " back plane");
    if (e.backBuffer) expectRow(bb_, e.back, what + " PaintBackBuffer");
  }
};

// Every medium in every mask mode, plain, with PaintBoth and in show mode, at colour amounts
// 50 (a mix at 128), 0 (the source alone comes back exactly where the mask is 0 or 255) and
// 100 (nothing is mixed).
TEST_F(Prepare, EveryMediumAndMaskModeLeavesTheRowsOfItsTable) {
  BrushColorSource = 6;
  for (int32_t amount : {50, 0, 100})
    for (int32_t mode = 0; mode <= 2; ++mode)
      for (int32_t medium = 0; medium <= 10; ++medium)
        for (Variant v : {Plain, Both, Show}) {
          seed(uint32_t(amount + mode * 11 + medium * 3 + v));
          MaskMode = mode, PaintMedium = medium, BrushColorNumeric.Value = amount;
          check(v, "amount " + std::to_string(amount) + " mask mode " + std::to_string(mode) +
                       " medium " + std::to_string(medium) + " " + VariantNames[v]);
        }
}

// The memory forms give the bytes of the graphics path: every medium in every mask mode,
// plain, with PaintBoth and in show mode, at amounts that mix and that do not, with the
// transparent show and without it; on the 8 x 6 frame, on one whose rows end part-way
// through a vector, and on one whose rows hold two of the kernels' sixteen-pixel vectors and
// end part-way through a third.
class PrepareOddWidth : public Prepare {
 protected:
  PrepareOddWidth() : Prepare(13, 5) {}
};
class PrepareVectorWidth : public Prepare {
 protected:
  PrepareVectorWidth() : Prepare(37, 3) {}
};

TEST_F(Prepare, TheMemoryFormsLeaveTheBytesOfTheGraphicsPath) { expectMemoryFormsMatch(); }
TEST_F(PrepareOddWidth, TheMemoryFormsLeaveTheBytesOfTheGraphicsPath) { expectMemoryFormsMatch(); }
TEST_F(PrepareVectorWidth, TheMemoryFormsLeaveTheBytesOfTheGraphicsPath) {
  expectMemoryFormsMatch();
}

// The kernels of both paths, run on narrower vectors than the processors' widest, leave the
// bytes of the widest: rows of whole vectors and a remainder at every width.
TEST_F(PrepareVectorWidth, EveryVectorWidthLeavesTheBytesOfTheWidest) {
  struct Width {
    int was = lanes::Width();
    ~Width() { lanes::SetWidth(was); }
  } restore;
  BrushColorSource = 6;
  CloneX = 2, CloneY = -1;
  for (int32_t amount : {50, 0})
    for (int32_t mode = 0; mode <= 2; ++mode)
      for (int32_t medium : {0, 1, 3, 4, 5, 7})
        for (Variant v : {Plain, Both, Show})
          for (int32_t inMemory : {0, 1}) {
            MaskMode = mode, PaintMedium = medium, BrushColorNumeric.Value = amount;
            PaintBoth = v == Both, PaintShow = v == Show, PaintShowTransp = medium % 2;
            const uint32_t n = uint32_t(amount + mode * 11 + medium * 3 + v);
            lanes::SetWidth(64);
            const Outcome widest = prepared(n, inMemory);
            for (int width : {16, 32}) {
              if (width >= lanes::Widest()) continue;
              SCOPED_TRACE("width " + std::to_string(width) + " amount " + std::to_string(amount) +
                           " mask mode " + std::to_string(mode) + " medium " + std::to_string(medium) +
                           " " + VariantNames[v] + (inMemory ? " in memory" : " on the planes"));
              lanes::SetWidth(width);
              const Outcome o = prepared(n, inMemory);
              ASSERT_EQ(o.z, widest.z) << "PaintZBuffer";
              ASSERT_EQ(o.back, widest.back) << "PaintBackBuffer";
              ASSERT_EQ(o.zPlane, widest.zPlane) << "z plane";
              ASSERT_EQ(o.backPlane, widest.backPlane) << "back plane";
            }
          }
}

TEST(PrepareAmounts, ColourAmountRoundsThroughSinglePrecisionAndMaskValueDoesNot) {
  struct Case {
    int32_t percent, amount, mask;
  } cases[] = {{50, 128, 127}, {90, 230, 229}, {0, 0, 0}, {100, 255, 255}, {10, 26, 26}};
  for (const Case& c : cases) {
    EXPECT_EQ(p_colourAmountByte(c.percent), c.amount) << c.percent;
    EXPECT_EQ(p_maskValueByte(c.percent), c.mask) << c.percent;
  }
}

// The picture a clone offset leaves: `image` drawn displaced by (-CloneX, -CloneY) over
// `under`, channel c of each pixel (red 0).
Bytes displaced(const Bytes& image, const Bytes& under, int w, int h, int ox, int oy) {
  Bytes out = under;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = x + ox, sy = y + oy;
      if (sx >= 0 && sx < w && sy >= 0 && sy < h)
        std::memcpy(&out[size_t(y * w + x) * 4], &image[size_t(sy * w + sx) * 4], 4);
    }
  return out;
}

TEST_F(Prepare, CloneOffsetsKeepWhatThePlaneHeldInTheGap) {
  BrushColorNumeric.Value = 100;
  BrushColorSource = 6;
  PaintMedium = 1;
  struct Case {
    int16_t x, y;
  } cases[] = {{0, 0}, {3, -2}, {-2, 1}, {100, 0}, {0, -100}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
    CloneX = k.x, CloneY = k.y;
    MaskMode = 0;
    p_doPrepareBuffers(t_.data(), k_.data(), nullptr, 0, 0, 0, 0);
    const Bytes want = displaced(c_, t_, W, H, k.x, k.y);
    for (size_t i = 0; i < pixels(); ++i)
      ASSERT_EQ(px(z_, i) & 0xFFFFFF, at(want, i) & 0xFFFFFF) << "mask mode 0, pixel " << i;
    // Mask draw: the saved mask's red lands in green over K.
    MaskMode = 1;
    p_doPrepareBuffers(t_.data(), k_.data(), nullptr, 0, 0, 0, 0);
    const Bytes greenWant = displaced(kc_, k_, W, H, k.x, k.y);
    for (size_t i = 0; i < pixels(); ++i) {
      ASSERT_EQ(channel(px(bb_, i), 1), channel(at(greenWant, i), 0)) << "mask mode 1, pixel " << i;
      ASSERT_EQ(channel(px(bb_, i), 0), channel(px(k_, i), 0));
    }
  }
}

TEST_F(Prepare, UnknownMaskModesAndMediaPrepareNothing) {
  struct Case {
    int32_t mode, medium;
  } cases[] = {{3, 0}, {-1, 1}, {0, 11}, {1, 11}, {2, 11}, {0, -1}, {2, 12}};
  for (const Case& k : cases) {
    SCOPED_TRACE("mask mode " + std::to_string(k.mode) + " medium " + std::to_string(k.medium));
    MaskMode = k.mode, PaintMedium = k.medium;
    const Bytes zBefore = frame(91), backBefore = frame(92);
    fillPlane(SRC_ZBUFFER, zBefore);
    fillPlane(SRC_BACK, backBefore);
    Bytes zb = z_, bb = bb_;
    PaintZDisplay = PaintBackDisplay = nullptr;
    p_doPrepareBuffers(t_.data(), k_.data(), nullptr, 0, 0, 0, 0);
    EXPECT_EQ(PaintZDisplay, nullptr);
    EXPECT_EQ(PaintBackDisplay, nullptr);
    EXPECT_EQ(z_, zb);
    EXPECT_EQ(bb_, bb);
    EXPECT_EQ(readPlane(SRC_ZBUFFER), zBefore);
    EXPECT_EQ(readPlane(SRC_BACK), backBefore);
  }
}

// At zoom 1 mask mode 0 leaves the z plane as drawn; at any other zoom SetupZBuffer draws it
// again from PaintZBuffer.
TEST_F(Prepare, ZoomOneInMaskModeZeroDoesNotReloadTheZPlane) {
  BrushColorNumeric.Value = 100;  // solid without a mix draws no picture of its own
  for (int32_t zoom : {1, 2, 0}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    PaintZoomNumeric.Value = zoom;
    std::vector<irisgl::GLCall> log;
    irisgl::setCallLog(&log);
    p_doPrepareBuffers(t_.data(), k_.data(), nullptr, 0, 0, 0, 0);
    irisgl::setCallLog(nullptr);
    int writes = 0;
    for (const irisgl::GLCall& c : log) writes += c.name == "lrectwrite";
    EXPECT_EQ(writes, zoom == 1 ? 0 : 1);
  }
}

TEST_F(Prepare, PrepareBuffersPreparesTheWholeDestinationWhateverItIsPassed) {
  Keep<int16_t> kc{CursorCurrent};
  PaintMedium = 2;
  BrushColorSource = 7;  // the target: restore lays the target onto itself
  BrushColorNumeric.Value = 50;
  PaintZDisplay = PaintBackDisplay = t_.data();
  ScreenModified = 0;
  const int16_t cursor = CursorCurrent;
  PrepareBuffers(12345);
  EXPECT_EQ(CursorCurrent, cursor);
  EXPECT_EQ(PaintZDisplay, PaintZBuffer);
  EXPECT_EQ(PaintBackDisplay, nullptr) << "cleared, and not set by a plain preparation";
  for (size_t i = 0; i < pixels(); ++i)
    for (int c = 0; c < 3; ++c)
      ASSERT_NEAR(channel(px(z_, i), c), channel(px(t_, i), c), 1) << i;
}

// A 3 x 3 soften in the paint filter group.
void softenGroup() {
  PaintFilterGroup = {};
  FilterStruct& f = PaintFilterGroup.filter[0];
  f.size = 3, f.enable = 1, f.gain = 100, f.type = FilterTypeMatrixFilter;
  for (int y = 4; y <= 6; ++y)
    for (int x = 4; x <= 6; ++x) f.matrix[y][x] = y == 5 && x == 5 ? 2 : 1;
}

// With the filter on, colour amount 100 gives n 0: the z plane is the filtered colour source
// alone, as FilterTile makes it of C; colour amount 0 gives n 100: no filter runs at all.
TEST_F(Prepare, TheFilterPathIsFilterTileOfTheColourSource) {
  Keep<struct FilterGroup> kg{PaintFilterGroup};
  Keep<uint8_t*> kfb{FilteredBuffer};
  softenGroup();
  PaintFilter = 1;
  PaintMedium = 2;
  for (int32_t mode : {0, 2}) {
    SCOPED_TRACE("mask mode " + std::to_string(mode));
    MaskMode = mode;
    BrushColorNumeric.Value = 100;
    p_doPrepareBuffers(t_.data(), k_.data(), nullptr, 0, 0, 0, 0);
    Bytes in24(t_.size()), out24(t_.size()), scratch(t_.size()), want(t_.size());
    Bytes c = c_;
    IP_PixSizeChange_Buffer(c.data(), in24.data(), 32, 24);
    FilteredBuffer = scratch.data();
    FilterTile(in24.data(), out24.data(), &PaintFilterGroup);
    IP_PixSizeChange_Buffer(out24.data(), want.data(), 24, 32);
    EXPECT_NE(want, c_) << "the soften changes the picture";
    EXPECT_EQ(FilteredBuffer, scratch.data());
    for (size_t i = 0; i < pixels(); ++i) {
      const uint32_t f = at(want, i), s = px(s_, i);
      const int k = channel(px(k_, i), 0);
      for (int ch = 0; ch < 3; ++ch) {
        // Mask use protects the filtered picture with S.
        const double v = mode == 0 ? channel(f, ch) : blend(channel(f, ch), channel(s, ch), k);
        ASSERT_NEAR(channel(px(z_, i), ch), v, 1) << "pixel " << i << " channel " << ch;
      }
    }
    // In colour-index graphics the same filter runs with the software filter's work image on
    // PaintTmp2 for the call.
    Keep<int32_t> krgb2{GraphicsRGB};
    Keep<uint8_t*> kh{FrameH};
    GraphicsRGB = 0;
    uint8_t* const h = FrameH;
    Bytes out(t_.size(), 0), src = c_;
    p_filterPaintBuffer(src.data(), out.data());
    GraphicsRGB = 1;
    EXPECT_EQ(FrameH, h);
    for (size_t i = 0; i < pixels(); ++i)
      ASSERT_EQ(px(out, i) & 0xFFFFFF, at(want, i) & 0xFFFFFF) << "colour-index, pixel " << i;
    // n 100: the filter does not run.
    std::fill(fb_.begin(), fb_.end(), uint8_t(0x5A));
    BrushColorNumeric.Value = 0;
    p_doPrepareBuffers(t_.data(), k_.data(), nullptr, 0, 0, 0, 0);
    EXPECT_TRUE(std::all_of(fb_.begin(), fb_.end(), [](uint8_t b) { return b == 0x5A; }));
  }
}

// Wash keeps each pixel's luminance and takes the paint colour's U and V; shade scales the
// luminance by the paint colour's over 128. The accumulation-buffer path and the memory path
// agree within 2 for wash and in luminance for shade (the screen's table conversion and
// accumulation scale round apart from the memory kernel), and the memory kernel's luminance lies up to 1.12 below the exact one (it truncates).
TEST_F(Prepare, WashAndShadeOnBothPaths) {
  auto y = [](uint32_t p) { return 0.299 * channel(p, 0) + 0.587 * channel(p, 1) + 0.114 * channel(p, 2); };
  auto u = [&](uint32_t p) { return channel(p, 2) - y(p); };
  auto v = [&](uint32_t p) { return channel(p, 0) - y(p); };
  IP_Init();  // the screen conversion's tables
  BrushColorNumeric.Value = 100;
  BrushColorSource = 4;
  PaintColor = 0x00306090;
  for (int32_t medium : {3, 4}) {
    PaintMedium = medium;
    Bytes planes[2];
    for (int32_t acc : {0, 1}) {
      GraphicsAcbuf = acc;
      p_doPrepareBuffers(t_.data(), k_.data(), nullptr, 0, 0, 0, 0);
      planes[acc] = z_;
    }
    for (size_t i = 0; i < pixels(); ++i) {
      const uint32_t c = px(c_, i), got = px(planes[0], i);
      if (medium == 3)
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_NEAR(channel(px(planes[1], i), ch), channel(got, ch), 2) << "paths, pixel " << i;
      else
        ASSERT_NEAR(y(px(planes[1], i)), y(got), 1.5 + 0.02 * y(got)) << "paths, pixel " << i;
      const bool clamped = channel(got, 0) % 255 == 0 || channel(got, 1) % 255 == 0 ||
                           channel(got, 2) % 255 == 0;
      if (clamped) continue;  // a channel at its end cannot carry the exact colour change
      if (medium == 3) {
        EXPECT_NEAR(y(got), y(c), 1.125) << "wash keeps Y, pixel " << i;
        EXPECT_NEAR(u(got), u(PaintColor), 2) << "wash takes U, pixel " << i;
        EXPECT_NEAR(v(got), v(PaintColor), 2) << "wash takes V, pixel " << i;
      } else {
        // The kernel takes the colour's luminance in its own integer form: within 2 % and 1.5.
        const double want = std::min(255.0, y(c) * y(PaintColor) / 128);
        EXPECT_NEAR(y(got), want, 1.5 + 0.02 * want) << "shade, pixel " << i;
      }
    }
  }
}

}  // namespace

namespace {

// A 2048 x 1556 film frame through the tiled display: the screen is the 1024 x 778 frame area,
// showing one quarter (tiles 3 to 6) or the pan window (tile 1).
class PrepareTiled : public Prepare {
 protected:
  PrepareTiled() : Prepare(1024, 778) {}
  static constexpr int FW = 2048, FH = 1556;
  Keep<uint32_t> o1{TileOffset_32_1}, o15{TileOffset_32_15}, o2{TileOffset_32_2},
      o25{TileOffset_32_25}, o3{TileOffset_32_3}, o35{TileOffset_32_35}, o4{TileOffset_32_4},
      o45{TileOffset_32_45}, p1{TileOffset_24_1}, p15{TileOffset_24_15}, p2{TileOffset_24_2},
      p25{TileOffset_24_25}, p3{TileOffset_24_3}, p35{TileOffset_24_35}, p4{TileOffset_24_4},
      p45{TileOffset_24_45}, q1{TileOffset_8_1}, q15{TileOffset_8_15}, q2{TileOffset_8_2},
      q25{TileOffset_8_25}, q3{TileOffset_8_3}, q35{TileOffset_8_35}, q4{TileOffset_8_4},
      q45{TileOffset_8_45};
  Keep<int16_t> kmx{TileMarginX}, kmxx{TileMarginXX}, kmy{TileMarginY}, kmyy{TileMarginYY},
      kcx{FrameBufferCX}, kcy{FrameBufferCY};

  void SetUp() override {
    Prepare::SetUp();
    FrameWidth = FW, FrameHeight = FH;
    FramePixelSize = FW * FH, FrameBufferSize = FramePixelSize * 4, FrameByteSize = FramePixelSize * 3;
    FrameBufferCX = int16_t(W / 2), FrameBufferCY = int16_t(H / 2);
    Tiles = 1;
    TileInit();
    ip_.assign(size_t(FrameBufferSize), 0);
    IP_Buffer = ip_.data();
    seed(3);
  }
  // The frame pixel at the lower-left corner of the screen for the current tile.
  void corner(int& x, int& y) const {
    const int t = TileCurrent;
    if (t == 1) x = TilePanX, y = TilePanY;
    else x = (t - 3) % 2 * (FW / 2), y = (t - 3) / 2 * (FH / 2);
  }
  void setTile(int32_t t) {
    TileCurrent = t;
    TilePanX = FW / 4 + 2, TilePanY = FH / 4;  // the pan ends a multiple of 4 where it is used
    p_setImageBufferCoord();
  }
  // The sampled pixels: random ones of the tile and its four corners.
  void sample() {
    int x0, y0;
    corner(x0, y0);
    sel_.clear();
    uint32_t r = 12345;
    for (int k = 0; k < 1500; ++k) {
      r ^= r << 13, r ^= r >> 17, r ^= r << 5;
      sel_.push_back(size_t(y0 + int(r % 778)) * FW + size_t(x0 + int((r >> 10) % 1024)));
    }
    for (int cy : {0, 777})
      for (int cx : {0, 1023}) sel_.push_back(size_t(y0 + cy) * FW + size_t(x0 + cx));
  }
  // The frame is cleared in place: a fresh frame-sized one at every read costs this suite most
  // of its time in page faults.
  const Bytes& planeFrame(int32_t source) override {
    const Bytes screen = readPlane(source);
    Bytes& out = planes_[source];
    if (out.size() != pixels() * 4) out.assign(pixels() * 4, 0);
    else std::memset(out.data(), 0, out.size());
    int x0, y0;
    corner(x0, y0);
    for (int y = 0; y < H; ++y)
      std::memcpy(&out[(size_t(y0 + y) * FW + size_t(x0)) * 4], &screen[size_t(y) * W * 4], size_t(W) * 4);
    return out;
  }
};

TEST_F(PrepareTiled, EveryTileLeavesTheRowsOfItsTable) {
  BrushColorSource = 6;
  int k = 0;
  for (int32_t t : {1, 3, 4, 5, 6})
    for (int32_t mode = 0; mode <= 2; ++mode)
      for (int32_t medium : {0, 1, 3, 5, 8}) {
        setTile(t);
        const Variant v = Variant(k++ % 3);
        MaskMode = mode, PaintMedium = medium;
        TilePanX = int16_t(TilePanX / 4 * 4);
        sample();
        check(v, "tile " + std::to_string(t) + " mask mode " + std::to_string(mode) + " medium " +
                     std::to_string(medium) + " " + VariantNames[v]);
      }
}

// The clone offset over the tiled display: each sampled pixel of the tile shows C at the
// offset where that lies in the frame, the target in the gap; tiles 3 to 6 draw the three
// other quarters first, tile 1 takes what it can of the offset into its pan and leaves the pan
// a multiple of 4.
TEST_F(PrepareTiled, CloneOffsetReachesAcrossTilesAndThePan) {
  BrushColorNumeric.Value = 100;
  BrushColorSource = 4;
  PaintMedium = 1;
  struct Case {
    int32_t tile;
    int16_t x, y, pan;
  } cases[] = {{3, 37, -23, 0},   {3, -40, 30, 0},  {4, -37, 23, 0},   {5, 60, -9, 0},
               {6, -11, -300, 0}, {1, 37, -23, 512}, {1, -700, 500, 512}, {1, 0, 0, 512},
               {1, 37, -23, 514}};  // truncated before anything is drawn
  for (const Case& c : cases) {
    SCOPED_TRACE("tile " + std::to_string(c.tile) + " offset " + std::to_string(c.x) + "," +
                 std::to_string(c.y));
    setTile(c.tile);
    if (c.tile == 1) TilePanX = c.pan;
    CloneX = c.x, CloneY = c.y;
    // Tile 1 shows the offset picture through a pan window of image columns p .. p + 1023 and
    // rows q .. q + 777: the pan less the displacement, kept in the frame, p a multiple of 4.
    const int p0 = TilePanX / 4 * 4, q0 = TilePanY;  // TilePanX >= 0 here
    const int p = c.x == 0 ? p0 : std::clamp(p0 + c.x, 0, FW - W) / 4 * 4;
    const int q = c.y == 0 ? q0 : std::clamp(q0 + c.y, 0, FH - H);
    std::vector<irisgl::GLCall> log;
    irisgl::setCallLog(&log);
    p_doPrepareBuffers(t_.data(), k_.data(), nullptr, 0, 0, 0, 0);
    irisgl::setCallLog(nullptr);
    if (c.tile == 1) {
      EXPECT_EQ(TilePanX, 512) << "truncated to a multiple of 4";
    }
    sample();
    const Bytes& plane = planeFrame(SRC_ZBUFFER);
    for (size_t i : sel_) {
      const int fx = int(i % FW), fy = int(i / FW), sx = fx + c.x, sy = fy + c.y;
      bool inside = sx >= 0 && sx < FW && sy >= 0 && sy < FH;
      if (c.tile == 1) inside = inside && sx >= p && sx < p + W && sy >= q && sy < q + H;
      const uint32_t want = inside ? px(c_, size_t(sy) * FW + size_t(sx)) : px(t_, i);
      ASSERT_EQ(px(plane, i) & 0xFFFFFF, want & 0xFFFFFF) << fx << "," << fy;
      ASSERT_EQ(px(z_, i) & 0xFFFFFF, want & 0xFFFFFF) << fx << "," << fy;
    }
    // The offset picture's writes (after the target's): three neighbours, then the tile.
    std::vector<std::pair<int, int>> writes;
    for (const irisgl::GLCall& g : log)
      if (g.name == "lrectwrite") writes.emplace_back(int(g.args[0]), int(g.args[1]));
    ASSERT_GE(writes.size(), size_t(2));
    if (c.tile >= 3) {
      ASSERT_GE(writes.size(), size_t(5));
      const int w = FW / 2, h = FH / 2, ox = -c.x, oy = -c.y;
      std::vector<std::pair<int, int>> want;
      const int col = (c.tile - 3) % 2, row = (c.tile - 3) / 2;
      for (int q = 3; q <= 6; ++q)
        if (q != c.tile) want.emplace_back(ox + ((q - 3) % 2 - col) * w, oy + ((q - 3) / 2 - row) * h);
      want.emplace_back(ox, oy);
      using Writes = std::vector<std::pair<int, int>>;
      EXPECT_EQ(Writes(writes.begin() + 1, writes.begin() + 5), want);
    }
  }
}

// Tile 1 at full size filters the frame quarter by quarter through the back plane: the result
// is FilterTile's of each quarter, the source comes back as it was, and FilteredBuffer is put
// back.
TEST_F(PrepareTiled, TheFilterRunsQuarterByQuarterOnTileOne) {
  Keep<struct FilterGroup> kg{PaintFilterGroup};
  Keep<uint8_t*> kfb{FilteredBuffer};
  softenGroup();
  setTile(1);
  TilePanX = 512;
  uint8_t* const before = FilteredBuffer;
  Bytes source = c_;
  p_filterPaintBuffer(source.data(), fb_.data());
  EXPECT_EQ(FilteredBuffer, before);
  EXPECT_EQ(TileCurrent, 1);
  for (size_t i = 0; i < pixels(); i += 997)
    ASSERT_EQ(px(source, i) & 0xFFFFFF, px(c_, i) & 0xFFFFFF) << "source back as it was, " << i;
  // The reference: every quarter through FilterTile on the 24-bit source.
  Bytes in24(c_.size()), out24(c_.size()), scratch(c_.size()), want(c_.size());
  IP_PixSizeChange_Buffer(c_.data(), in24.data(), 32, 24);
  FilteredBuffer = scratch.data();
  for (int32_t q = 3; q <= 6; ++q) {
    TileCurrent = q;
    FilterTile(in24.data(), out24.data(), &PaintFilterGroup);
  }
  TileCurrent = 1;
  IP_PixSizeChange_Buffer(out24.data(), want.data(), 24, 32);
  for (size_t i = 0; i < pixels(); i += 331)
    ASSERT_EQ(px(fb_, i) & 0xFFFFFF, px(want, i) & 0xFFFFFF) << "pixel " << i % FW << "," << i / FW;
}

// The same over the tiled film frame: the pan window and the quarters, each mask mode, solid
// paint, the clone and the wash in every one and the other media in mask drawing.
TEST_F(PrepareTiled, TheMemoryFormsLeaveTheBytesOfTheGraphicsPath) {
  BrushColorSource = 6;
  CloneX = 37, CloneY = -23;
  int k = 0;
  for (int32_t t : {1, 3, 6})
    for (int32_t mode = 0; mode <= 2; ++mode)
      for (int32_t medium : {0, 1, 3, 4, 5}) {
        if (mode != 1 && medium != 0 && medium != 1 && medium != 3) continue;
        const Variant v = Variant(k++ % 3);
        SCOPED_TRACE("tile " + std::to_string(t) + " mask mode " + std::to_string(mode) +
                     " medium " + std::to_string(medium) + " " + VariantNames[v]);
        setTile(t);
        TilePanX = int16_t(TilePanX / 4 * 4);
        MaskMode = mode, PaintMedium = medium;
        PaintBoth = v == Both, PaintShow = v == Show, PaintShowTransp = k % 2;
        const uint32_t n = uint32_t(k);
        const Outcome screen = prepared(n, 0), memory = prepared(n, 1);
        ASSERT_TRUE(memory.z == screen.z) << "PaintZBuffer";
        ASSERT_TRUE(memory.back == screen.back) << "PaintBackBuffer";
        ASSERT_TRUE(memory.zPlane == screen.zPlane) << "z plane";
        ASSERT_TRUE(memory.backPlane == screen.backPlane) << "back plane";
      }
}

// A solid stroke with a gradient lays the gradient where solid paint lays the paint colour:
// the z plane in mask modes 0 and 2 (kept out of the mask in 2), the mask value in mask mode
// 1 (the gradient's alpha as grey); mixed with the target as the colour would be. The gradient
// runs along x from red to cyan, and in alpha from 0 to full.
class PrepareGradient : public PrepareScreen {
 protected:
  PrepareGradient() : PrepareScreen(64, 8) {}
};

TEST_F(PrepareGradient, ASolidStrokeWithAGradientLaysTheGradient) {
  Keep<int32_t> kin{paintPrepareInMemory};
  GraphicsScreen();  // the paint window's view, as the strokes are drawn in
  TestStroke s("gradient", 0);
  ChSetValue(s->chGradStartX, 0), ChSetValue(s->chGradStartY, 4);
  ChSetValue(s->chGradEndX, float(W - 1)), ChSetValue(s->chGradEndY, 4);
  ChSetValue(s->chGradStartR, 100), ChSetValue(s->chGradStartG, 0), ChSetValue(s->chGradStartB, 0);
  ChSetValue(s->chGradEndR, 0), ChSetValue(s->chGradEndG, 100), ChSetValue(s->chGradEndB, 100);
  ChSetValue(s->chGradStartA, 0), ChSetValue(s->chGradEndA, 100);  // mask drawing: grey alpha
  // The mask is set on row 6 only.
  for (size_t i = 0; i < pixels(); ++i) k_[i * 4 + 3] = i / size_t(W) == 6 ? 255 : 0;
  struct Case {
    int32_t mode, inMemory, amount, zoom, type;
  } cases[] = {{0, 0, 100, 1, GRADIENT_LINEAR}, {0, 1, 100, 1, GRADIENT_LINEAR},
               {0, 0, 50, 1, GRADIENT_LINEAR},  {0, 1, 50, 1, GRADIENT_LINEAR},
               {0, 1, 100, 2, GRADIENT_LINEAR}, {1, 0, 100, 1, GRADIENT_LINEAR},
               {1, 1, 100, 1, GRADIENT_LINEAR}, {1, 1, 50, 1, GRADIENT_LINEAR},
               {2, 0, 100, 1, GRADIENT_LINEAR}, {2, 1, 100, 1, GRADIENT_LINEAR},
               {2, 1, 50, 1, GRADIENT_LINEAR},  {0, 1, 50, 1, GRADIENT_OFF},
               {2, 1, 100, 1, GRADIENT_OFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mask mode " + std::to_string(c.mode) + " in memory " + std::to_string(c.inMemory) +
                 " amount " + std::to_string(c.amount) + " zoom " + std::to_string(c.zoom) + " type " +
                 std::to_string(c.type));
    s->gradient_type = c.type;
    paintPrepareInMemory = c.inMemory;
    PaintZoomNumeric.Value = c.zoom;
    p_setImageBufferCoord();
    MaskMode = c.mode, PaintMedium = 0, BrushColorNumeric.Value = c.amount, PaintFilter = 0;
    p_doPrepareBuffers(t_.data(), k_.data(), s.get(), 0, W - 1, 0, H - 1);
    const double a = p_colourAmountByte(c.amount);
    const bool mixes = c.amount != 100;
    // Mask mode 1 lays into the green of PaintBackBuffer, the others into PaintZBuffer.
    const Bytes& got = c.mode == 1 ? bb_ : z_;
    double worst = 0;
    for (size_t i = 0; i < pixels() && worst <= 4; ++i) {
      const double t = double(i % size_t(W)) / double(W - 1);
      const double g[3] = {255 * (1 - t), 255 * t, 255 * t};
      for (int ch = 0; ch < 3; ++ch) {
        if (c.mode == 1 && ch != 1) continue;
        const double paint = c.type ? g[ch] : channel(pc_, ch);
        double want = 0;
        if (c.mode == 0) {
          want = mixes ? blend(channel(px(t_, i), ch), paint, a) : paint;
        } else if (c.mode == 1) {
          want = mixes ? blend(channel(px(k_, i), 0), paint, a) : paint;
        } else {
          const double kept = blend(paint, channel(px(s_, i), ch), channel(px(k_, i), 0));
          want = mixes ? blend(channel(px(s_, i), ch), kept, a) : kept;
        }
        const double off = std::abs(channel(px(got, i), ch) - want);
        if (off > worst) worst = off;
        EXPECT_LE(off, 4) << "pixel " << i % size_t(W) << "," << i / size_t(W) << " channel " << ch << " is "
                          << channel(px(got, i), ch) << ", want " << want;
      }
    }
  }
}

}  // namespace
