// Canvas buffer preparation: every medium in every mask mode, plain, painting the mask along
// and in show mode, against the channel formulas computed per pixel; the edge cases of the
// amounts, the clone offset and the tiled offset drawing; wash and shade; the filter path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effects/filter.h"
#include "imgproc/ip.h"
#include "paint/zoom.h"
#include "tests/paint/prepare_fixture.h"

namespace {

using prepare_test::blend;
using prepare_test::Bytes;
using prepare_test::channel;
using prepare_test::PrepareScreen;
using prepare_test::Row;

int showLoads = 0;
void countShowLoad() { ++showLoads; }

enum Variant { Plain, Both, Show };
const char* const VariantNames[] = {"plain", "both", "show"};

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
    for (auto& v : r.v) v.assign(pixels(), 0);
    r.exact.assign(pixels(), true);
    r.spread.assign(pixels(), 0);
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
        for (size_t i = 0; i < pixels(); ++i)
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
      for (size_t i = 0; i < pixels(); ++i)
        for (int c = 0; c < 3; ++c) {
          const double t = channel(px(t_, i), c), src = channel(px(c_, i), c);
          double paint = src;
          if (medium == 0) paint = channel(pc_, c);
          if (medium == 3 || medium == 4) paint = channel(px(w, i), c);
          e.z.v[c][i] = medium == 8 || !mixes ? paint : blend(t, paint, a);
          e.z.exact[i] = medium == 8 || aEnd;
        }
      if (both) {
        e.back = row(0x0000FFFF);
        for (size_t i = 0; i < pixels(); ++i) e.back.v[0][i] = K(i), e.back.v[1][i] = m;
        e.backBuffer = true;
        e.backDisplay = PaintBackBuffer;
      } else if (show) {
        e.back = row(0x00FFFFFF);
        for (size_t i = 0; i < pixels(); ++i)
          for (int c = 0; c < 3; ++c) e.back.v[c][i] = channel(px(t_, i), c);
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
      for (size_t i = 0; i < pixels(); ++i) {
        e.back.v[0][i] = K(i);
        double green = K(i);
        if (medium == 0) green = m;
        if (medium == 1 || medium == 2 || medium == 8) green = KC(i);
        if (medium == 3 || medium == 4) green = channel(px(w, i), 1);
        if (medium <= 4 && mixes) green = blend(K(i), green, a);
        e.back.v[1][i] = green;
        e.back.exact[i] = medium > 4 || aEnd;
      }
      // The tint (or T) is checked against the back plane's green by tinted().
      e.z = row(0);
      return e;
    }
    // Mask use.
    e.zDisplay = PaintZBuffer;
    e.z = row(0x00FFFFFF);
    for (size_t i = 0; i < pixels(); ++i)
      for (int c = 0; c < 3; ++c) {
        const double s = channel(px(s_, i), c);
        if (medium >= 5) {
          e.z.v[c][i] = s;
          continue;
        }
        double paint = channel(px(c_, i), c);
        if (medium == 0) paint = channel(pc_, c);
        if (medium == 3 || medium == 4) paint = channel(px(w, i), c);
        // The protected paint is a byte in the plane before the mix: it may lie a rounding
        // away, which the mix carries at weight A.
        const double kept = blend(paint, s, K(i));
        e.z.v[c][i] = mixes ? blend(s, kept, a) : kept;
        if (mixes) e.z.spread[i] = a / 255;
        e.z.exact[i] = kEnd(i) && aEnd;
      }
    if (both) {
      e.back = row(0xFFFFFFFF);
      for (size_t i = 0; i < pixels(); ++i) {
        e.back.v[0][i] = e.back.v[2][i] = e.back.v[3][i] = K(i);
        e.back.v[1][i] = K(i) + m * (255 - K(i)) / 255;
        e.back.exact[i] = kEnd(i);
      }
      e.backBuffer = true;
      e.backDisplay = PaintBackBuffer;
    } else if (show) {
      e.back = row(0x00FFFFFF);
      for (size_t i = 0; i < pixels(); ++i)
        for (int c = 0; c < 3; ++c) e.back.v[c][i] = channel(px(t_, i), c);
      e.backDisplay = t_.data();
      e.showLoaded = true;
    } else if (medium >= 5) {
      e.back = row(0x00FFFFFF);
      for (size_t i = 0; i < pixels(); ++i)
        for (int c = 0; c < 3; ++c) e.back.v[c][i] = channel(px(k_, i), c);
      e.backBuffer = true;
      e.backDisplay = PaintBackBuffer;
    }
    return e;
  }

  // Mask draw's z plane: the target tinted in MaskColor by the back plane's green (media 0 to
  // 4), the target itself for the others.
  Row tinted(const Bytes& back) const {
    Row r = row(0x00FFFFFF);
    for (size_t i = 0; i < pixels(); ++i) {
      const int g = channel(px(back, i), 1);
      for (int c = 0; c < 3; ++c) {
        const double t = channel(px(t_, i), c);
        r.v[c][i] = PaintMedium <= 4 ? blend(t, channel(MaskColor, c), g) : t;
      }
      r.exact[i] = PaintMedium > 4 || g == 0 || g == 255;
    }
    return r;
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
    const Bytes zPlane = readPlane(SRC_ZBUFFER), backPlane = readPlane(SRC_BACK);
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
// 50 (a mix at 128) and 0 (the source alone comes back exactly where the mask is 0 or 255).
TEST_F(Prepare, EveryMediumAndMaskModeLeavesTheRowsOfItsTable) {
  BrushColorSource = 6;
  for (int32_t amount : {50, 0})
    for (int32_t mode = 0; mode <= 2; ++mode)
      for (int32_t medium = 0; medium <= 10; ++medium)
        for (Variant v : {Plain, Both, Show}) {
          seed(uint32_t(amount + mode * 11 + medium * 3 + v));
          MaskMode = mode, PaintMedium = medium, BrushColorNumeric.Value = amount;
          check(v, "amount " + std::to_string(amount) + " mask mode " + std::to_string(mode) +
                       " medium " + std::to_string(medium) + " " + VariantNames[v]);
        }
}

}  // namespace
