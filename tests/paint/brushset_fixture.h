// The brush and brush-set state of a test: every live setting a brush set or a brush selection
// touches, the five set records and the brush library kept and put back, with a brush library
// of a few square brushes whose records and images a test can tell apart.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "paint/brush_library.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/brushset.h"
#include "paint/controls.h"
#include "paint/correct.h"
#include "paint/fill.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/prepare.h"
#include "paint/runs.h"
#include "shell/graphics.h"
#include "shell/icon.h"
#include "shell/pointer.h"

namespace brushset_test {

// Bytes of a global kept for the length of a test.
class KeepBytes {
 public:
  KeepBytes(void* p, size_t n) : p_(p), old_(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n) {}
  ~KeepBytes() {
    if (p_) std::memcpy(p_, old_.data(), old_.size());
  }
  KeepBytes(KeepBytes&& o) noexcept : p_(o.p_), old_(std::move(o.old_)) { o.p_ = nullptr; }
  KeepBytes(const KeepBytes&) = delete;

 private:
  void* p_;
  std::vector<uint8_t> old_;
};

#define BRUSHSET_KEEP(v) keeps_.emplace_back(static_cast<void*>(&(v)), sizeof(v))

class BrushState : public ::testing::Test {
 protected:
  static constexpr int Brushes_ = 4;

  static void SetUpTestSuite() {
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  }
  void SetUp() override {
    keeps_.reserve(128);
    BRUSHSET_KEEP(BrushSizeNumeric), BRUSHSET_KEEP(BrushRateNumeric), BRUSHSET_KEEP(BrushPressureNumeric);
    BRUSHSET_KEEP(BrushNoiseNumeric), BRUSHSET_KEEP(BrushJitterNumeric), BRUSHSET_KEEP(BrushDirectionNumeric);
    BRUSHSET_KEEP(BrushRollNumeric), BRUSHSET_KEEP(BrushColorNumeric);
    BRUSHSET_KEEP(FillRangeNumeric), BRUSHSET_KEEP(FillSoftnessNumeric);
    BRUSHSET_KEEP(BrushSizeSource), BRUSHSET_KEEP(BrushRateSource), BRUSHSET_KEEP(BrushPressureSource);
    BRUSHSET_KEEP(BrushNoiseSource), BRUSHSET_KEEP(BrushJitterSource), BRUSHSET_KEEP(BrushDirectionSource);
    BRUSHSET_KEEP(BrushRollSource), BRUSHSET_KEEP(BrushColorSource), BRUSHSET_KEEP(BrushColorTmpSource);
    BRUSHSET_KEEP(paintKeySource), BRUSHSET_KEEP(paintKeyName);
    BRUSHSET_KEEP(PaintBrush), BRUSHSET_KEEP(PreviousPaintBrush), BRUSHSET_KEEP(BrushSize);
    BRUSHSET_KEEP(BrushPressureMap), BRUSHSET_KEEP(PaintBrushName);
    BRUSHSET_KEEP(PaintMedium), BRUSHSET_KEEP(PaintDisplayMedium), BRUSHSET_KEEP(PaintCustomMedium);
    BRUSHSET_KEEP(paintWashShadeType), BRUSHSET_KEEP(PaintFilter);
    BRUSHSET_KEEP(PaintFilterName), BRUSHSET_KEEP(PaintLibraryFilterName);
    BRUSHSET_KEEP(paintCorrectFrontName), BRUSHSET_KEEP(paintCorrectBackName);
    BRUSHSET_KEEP(paintCorrectDestName), BRUSHSET_KEEP(paintCorrectMaskName);
    BRUSHSET_KEEP(paintCorrectSaveName), BRUSHSET_KEEP(paintCorrectMaskSaveName);
    BRUSHSET_KEEP(PaintFillColourSpace), BRUSHSET_KEEP(PaintFillChannelR), BRUSHSET_KEEP(PaintFillChannelG);
    BRUSHSET_KEEP(PaintFillChannelB), BRUSHSET_KEEP(PaintFillChannelU), BRUSHSET_KEEP(PaintFillChannelY);
    BRUSHSET_KEEP(PaintFillChannelV);
    BRUSHSET_KEEP(gPaintContext), BRUSHSET_KEEP(PaintSet), BRUSHSET_KEEP(PaintPreviousSet);
    BRUSHSET_KEEP(PaintSetEditFlag), BRUSHSET_KEEP(PaintSetName), BRUSHSET_KEEP(PaintSetNap);
    BRUSHSET_KEEP(SetDirectory), BRUSHSET_KEEP(GraphicsRGB), BRUSHSET_KEEP(PaintMenu);
    BRUSHSET_KEEP(PointerInterpolateRate), BRUSHSET_KEEP(PointerSpacing), BRUSHSET_KEEP(PaintSpacing);
    BRUSHSET_KEEP(PaintPreparePending), BRUSHSET_KEEP(PaintDelayPrepare);
    BRUSHSET_KEEP(BrushesButton), BRUSHSET_KEEP(Brushes);
    installBrushes();
    GraphicsRGB = 0;
    PaintMenu = 0;
    PaintDelayPrepare = 1;  // colour-index graphics: preparation is only marked
  }
  void TearDown() override {
    keeps_.clear();  // puts the library pointers back before the test's own go
  }

  // Brush i: side 8 * (i + 1), pixel (x, y) = (x + y + i) & 0xff, attribute values 10 * i + slot,
  // sources (i + slot) % 8, pressure curve p -> p + i.
  void installBrushes() {
    icons_.assign(Brushes_, IconRecord{});
    records_.assign(Brushes_, BrushRecord{});
    pixels_.assign(Brushes_, {});
    names_.clear();
    for (int i = 0; i < Brushes_; ++i) {
      const int side = 8 * (i + 1);
      names_.push_back("/brushes/brush" + std::to_string(i) + ".brush");
      pixels_[i].resize(size_t(side) * side);
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) pixels_[i][size_t(y) * side + x] = uint32_t((x + y + i) & 0xff);
      icons_[i] = {names_[i].data(), int16_t(side), int16_t(side), 8, 24, pixels_[i].data(), 0};
      BrushRecord& r = records_[i];
      r.editor = 0;
      for (int p = 0; p < BrushPressurePoints; ++p) r.pressure[p] = p + i;
      for (int s = 0; s < BrushAttributes; ++s) {
        r.value[s] = int16_t(10 * i + s);
        r.source[s] = (i + s) % 8;
      }
    }
    BrushesButton.icons = icons_.data();
    BrushesButton.count = Brushes_;
    Brushes = records_.data();
  }

  std::vector<KeepBytes> keeps_;
  std::vector<IconRecord> icons_;
  std::vector<BrushRecord> records_;
  std::vector<std::vector<uint32_t>> pixels_;
  std::vector<std::string> names_;
};

#undef BRUSHSET_KEEP

}  // namespace brushset_test
