// The canvas buffer preparation on a frame-sized screen: random target, mask, colour source,
// mask source and paint colour, every paint setting the preparation reads kept for the test,
// and the per-pixel rows the planes must hold, computed here from the channel formulas.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "imgproc/ip_colour.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/controls.h"
#include "paint/display.h"
#include "paint/palette.h"
#include "paint/parked.h"
#include "paint/prepare.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "tests/paint/frame_screen.h"

namespace prepare_test {

using frame_screen::Bytes;
using paint_test::Keep;

inline int channel(uint32_t p, int c) { return int((p >> (8 * c)) & 0xFF); }
inline uint32_t withChannel(uint32_t p, int c, int v) {
  return (p & ~(0xFFu << (8 * c))) | (uint32_t(v & 0xFF) << (8 * c));
}
// x x (255 - a) / 255 + p x a / 255.
inline double blend(double x, double p, double a) { return x * (255 - a) / 255 + p * a / 255; }

// The expected channels (`mask`) of a picture, per channel (red first) and pixel; a pixel
// whose weights all lie at 0 or 255 must match exactly, any other within 1 (plus the spread
// an intermediate byte's rounding carries into it).
struct Row {
  std::vector<double> v[4];
  std::vector<bool> exact;
  std::vector<double> spread;
  uint32_t mask = 0;
};

class PrepareScreen : public frame_screen::FrameScreen {
 protected:
  explicit PrepareScreen(int w = 8, int h = 6) : FrameScreen(w, h) {}
  Keep<uint8_t*> kd{PaintDestination}, km{PaintMask}, kf{PaintFront}, kb{PaintBack},
      ks{PaintSave}, kms{PaintMaskSave}, ksrc{PaintMaskSource}, kz{PaintZBuffer},
      kbb{PaintBackBuffer}, kfb{PaintFilterBuffer}, kt2{PaintTmp2}, kzd{PaintZDisplay},
      kbd{PaintBackDisplay};
  Keep<int32_t> kmode{MaskMode}, kmed{PaintMedium}, kcs{BrushColorSource},
      kcn{BrushColorNumeric.Value}, kfil{PaintFilter}, kmn{PaintMaskNumeric.Value},
      kboth{PaintBoth}, kshow{PaintShow}, ksrcs{PaintShowSource}, ktr{PaintShowTransp},
      kacc{GraphicsAcbuf}, kmim{PaintMaskInMemory}, ksim{PaintSaveInMemory},
      kmsim{PaintMaskSaveInMemory}, kws{paintWashShadeType}, kscr{ScreenModified},
      kfbs{FrameByteSize};
  Keep<uint32_t> kpc{PaintColor}, kmc{MaskColor};
  Keep<int16_t> kcx{CloneX}, kcy{CloneY};
  Keep<void (*)()> kshl{PaintPrepareShowLoad};

  Bytes t_, k_, c_, kc_, s_, z_, bb_, fb_, tmp_;
  uint32_t pc_ = 0;
  // The pixels the rows are computed and compared at: all of a small frame.
  std::vector<size_t> sel_;

  void SetUp() override {
    FrameScreen::SetUp();
    FrameByteSize = FramePixelSize * 3;
    seed(1);
    MaskMode = 0, PaintMedium = 0, BrushColorSource = 4, BrushColorNumeric.Value = 50;
    PaintFilter = 0, PaintMaskNumeric.Value = 50, PaintBoth = 0, PaintShow = 0;
    PaintShowSource = 0, PaintShowTransp = 0, GraphicsAcbuf = 0, paintWashShadeType = 0;
    PaintMaskInMemory = PaintSaveInMemory = PaintMaskSaveInMemory = 1;
    ScreenModified = 0;
    MaskColor = 0x00FF4010;
    CloneX = CloneY = 0;
    PaintPrepareShowLoad = nullptr;
  }

  // New random pictures; the mask has clear and full pixels among its random ones.
  void seed(uint32_t n) {
    auto frame = [&](uint32_t s) { return canvas_test::randomPixels(pixels(), s); };
    t_ = frame(n * 7 + 1), k_ = frame(n * 7 + 2), c_ = frame(n * 7 + 3), kc_ = frame(n * 7 + 4);
    s_ = frame(n * 7 + 5);
    for (size_t i = 0; i < pixels(); i += 5) k_[i * 4 + 3] = i % 2 ? 255 : 0;
    z_.assign(t_.size(), 0), bb_.assign(t_.size(), 0), fb_.assign(t_.size(), 0);
    tmp_.assign(t_.size(), 0);
    pc_ = canvas_test::randomPixels(1, n * 7 + 6).at(0) | uint32_t(canvas_test::randomPixels(1, n).at(1)) << 8;
    PaintColor = pc_;
    PaintDestination = t_.data(), PaintMask = k_.data(), PaintFront = c_.data();
    PaintBack = c_.data(), PaintSave = c_.data(), PaintMaskSave = kc_.data();
    PaintMaskSource = s_.data(), PaintZBuffer = z_.data(), PaintBackBuffer = bb_.data();
    PaintFilterBuffer = fb_.data(), PaintTmp2 = tmp_.data();
    sel_.resize(pixels());
    for (size_t i = 0; i < pixels(); ++i) sel_[i] = i;
  }
  size_t pixels() const { return size_t(FrameWidth) * size_t(FrameHeight); }
  uint32_t px(const Bytes& b, size_t i) const { return at(b, i); }

  // Compares channels of `got` with a row: within 1, exact where the row's weight is 0 or
  // 255.
  void expectRow(const Bytes& got, const Row& row, const std::string& what) const {
    int bad = 0;
    for (size_t j = 0, i = 0; j < sel_.size() && (i = sel_[j], true) && bad < 4; ++j)
      for (int c = 0; c < 4; ++c) {
        if (!(row.mask >> (8 * c) & 0xFF)) continue;
        const double want = row.v[c][j];
        const int g = channel(at(got, i), c);
        const bool exact = !row.exact.empty() && row.exact[j];
        const double tolerance =
            exact ? 0.5 : 1.0 + (row.spread.empty() ? 0.0 : row.spread[j]) + 1e-9;
        if (std::fabs(g - want) > tolerance) {
          ADD_FAILURE() << what << ": pixel " << i << " channel " << c << " is " << g << ", want "
                        << want << (exact ? " exactly" : " within 1");
          ++bad;
        }
      }
  }
};

}  // namespace prepare_test
