// Brush evaluators and the dab: one evaluator table per attribute source, the colour evaluators
// of the four images, the binding of sources (a bad one binds "off"), the colour-source item,
// and DrawBrush's graphics calls as a recorded list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/modes.h"
#include "paint/palette.h"
#include "paint/zoom.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/calllog.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "tests/paint/keep.h"
#include "zevezazave/frameGeometry.h"

namespace {

using paint_test::Keep;

// A 4 x 4 frame shown at zoom 1 from screen (10, 20); every image pixel's red is 51 x (x + y)
// in the front image and 255 - that in the back image.
class BrushDab : public ::testing::Test {
 protected:
  Keep<int16_t> kfw{FrameWidth}, kfh{FrameHeight}, kpx{TilePanX}, kpy{TilePanY}, kx{PointerX}, ky{PointerY},
      ksx{PointerSubX}, ksy{PointerSubY}, kd{PointerDirection};
  Keep<int16_t> kix{PaintImageBufferX}, kixx{PaintImageBufferXX}, kiy{PaintImageBufferY}, kiyy{PaintImageBufferYY};
  Keep<int32_t> kps{FramePixelSize}, kz{PaintZoomNumeric.Value}, ks1{BrushSizeSource}, ks2{BrushRateSource},
      ks3{BrushPressureSource}, ks4{BrushJitterSource}, ks5{BrushDirectionSource}, ks6{BrushRollSource},
      ks7{BrushColorSource}, kts{BrushColorTmpSource}, kmenu{PaintMenu}, klast{lastDrawBrushSize};
  Keep<int32_t> kv1{BrushSizeNumeric.Value}, kv2{BrushPressureNumeric.Value}, kv3{BrushJitterNumeric.Value},
      kv4{BrushDirectionNumeric.Value}, kv5{BrushRollNumeric.Value};
  Keep<float> kfp{FloatPointerPressure};
  Keep<uint8_t*> kf{PaintFront}, kb{PaintBack};
  Keep<uint32_t> kw{WipeColor};
  Keep<uint16_t> krate{PointerInterpolateRate};
  std::vector<uint8_t> front = std::vector<uint8_t>(16 * 4), back = std::vector<uint8_t>(16 * 4);

  void SetUp() override {
    FrameWidth = FrameHeight = 4;
    FramePixelSize = 16;
    TilePanX = TilePanY = 0;
    PaintZoomNumeric.Value = 1;
    PaintImageBufferX = 10, PaintImageBufferXX = 13, PaintImageBufferY = 20, PaintImageBufferYY = 23;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        px::store32(&front[size_t(y * 4 + x) * 4], px::pack(uint8_t(51 * (x + y) / 2), 7, 9));
        px::store32(&back[size_t(y * 4 + x) * 4], px::pack(uint8_t(255 - 51 * (x + y) / 2), 70, 90));
      }
    PaintFront = front.data();
    PaintBack = back.data();
    WipeColor = 0x00FFFFFF;
  }
  void TearDown() override {
    BrushSizeSource = 1, BrushRateSource = 1, BrushPressureSource = 2, BrushJitterSource = 0;
    BrushDirectionSource = 3, BrushRollSource = 0, BrushColorSource = 0;
    SetDrawBrushFunctions();
  }
};

TEST_F(BrushDab, EachSourceHasItsBrushEvaluator) {
  PointerX = 12, PointerY = 21;  // image (2, 1): front red 76, back red 179
  FloatPointerPressure = 0.5f;
  PointerDirection = 90;
  struct Case {
    int source;
    int16_t value;
    float want;
  } cases[] = {{0, 100, 0.0f},
               {1, 37, 37.0f},
               {2, 100, 50.0f},
               {3, 100, 25.0f},
               {4, 100, float(double(76 * 100) / 255.0)},
               {5, 100, float(double(179 * 100) / 255.0)},
               {6, 100, 0.0f}};  // no save image
  Keep<uint8_t*> ksave{PaintSave};
  PaintSave = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_FLOAT_EQ(BrushFunctions[c.source](c.value), c.want);
  }
  // Outside the image rectangle the image sources give 0 and the colour evaluators WipeColor.
  for (int16_t x : {9, 14}) {
    PointerX = x;
    EXPECT_EQ(BrushFunctions[4](100), 0.0f);
    EXPECT_EQ(ColorFunctions[4](50, 0x102030), 0x00FFFFFFu);
  }
  PointerX = 12;
  // The colour evaluators mix by percent: 100 the image, 0 the colour, 50 halfway (integer).
  EXPECT_EQ(ColorFunctions[4](100, 0x00102030), px::pack(76, 7, 9));
  EXPECT_EQ(ColorFunctions[4](0, 0x00102030), 0x00102030u);
  EXPECT_EQ(ColorFunctions[5](50, 0x00000000), px::pack(179 / 2, 35, 45));
  for (int s = 0; s < 4; ++s) EXPECT_EQ(ColorFunctions[s](100, 0x00123456), 0x00123456u);
}

// Zoomed in, every screen pixel over an image pixel reads that pixel, in the brush value as in
// the colour: pixel (x, y) at zoom 2 covers screen (10 + 2x .. 11 + 2x, 20 + 2y .. 21 + 2y).
TEST_F(BrushDab, AZoomedPointerReadsThePixelUnderIt) {
  for (int i = 0; i < 16; ++i) px::store32(&front[size_t(i) * 4], px::pack(uint8_t(10 * i + 5), 0, 0));
  PaintZoomNumeric.Value = 2;
  PaintImageBufferXX = 17, PaintImageBufferYY = 27;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (int d = 0; d < 4; ++d) {
        PointerX = int16_t(10 + 2 * x + d % 2), PointerY = int16_t(20 + 2 * y + d / 2);
        const int red = 10 * (y * 4 + x) + 5;
        SCOPED_TRACE(testing::Message() << "screen " << PointerX << ", " << PointerY);
        EXPECT_FLOAT_EQ(BrushFunctions[4](255), float(red));
        EXPECT_EQ(px::red(ColorFunctions[4](100, 0)), red);
      }
}

TEST_F(BrushDab, SourcesBindTheirEvaluatorsAndABadSourceBindsOff) {
  BrushSizeSource = 9;
  BrushPressureSource = -3;
  BrushColorSource = 12;
  SetDrawBrushFunctions();
  EXPECT_EQ(EvaluateBrushSize, BrushFunctions[0]);
  EXPECT_EQ(EvaluateBrushPressure, BrushFunctions[0]);
  EXPECT_EQ(EvaluateBrushColor, ColorFunctions[0]);
  EXPECT_EQ(EvaluateBrushDirection, BrushFunctions[3]);
  // The colour-source item: positions 0..4 give 1, 4, 5, 6, 7; 5 leaves the source but rebinds.
  PaintMenu = 1;  // the graphics page: no canvas rebuild
  const int want[] = {1, 4, 5, 6, 7};
  for (int pos = 0; pos < 5; ++pos) {
    BrushColorTmpSource = pos;
    BrushColorSourceAction();
    EXPECT_EQ(BrushColorSource, want[pos]);
    EXPECT_EQ(EvaluateBrushColor, ColorFunctions[want[pos]]);
  }
  BrushColorTmpSource = 5;
  BrushSizeSource = 0;
  BrushColorSourceAction();
  EXPECT_EQ(BrushColorSource, 7);
  EXPECT_EQ(EvaluateBrushSize, BrushFunctions[0]);
}

// The calls of one dab.
std::vector<irisgl::GLCall> dab(uint32_t colour, int32_t clear) {
  std::vector<irisgl::GLCall> log;
  irisgl::setCallLog(&log);
  DrawBrush(colour, clear);
  irisgl::setCallLog(nullptr);
  return log;
}

const irisgl::GLCall* find(const std::vector<irisgl::GLCall>& log, const std::string& name) {
  for (const auto& c : log)
    if (c.name == name) return &c;
  return nullptr;
}

TEST_F(BrushDab, ADabIsOneTexturedQuadAtTheSampleAfterTheClearedSquare) {
  BrushSizeSource = 1, BrushPressureSource = 1, BrushJitterSource = 0, BrushDirectionSource = 1, BrushRollSource = 0;
  SetDrawBrushFunctions();
  BrushSizeNumeric.Value = 10;
  BrushPressureNumeric.Value = 100;
  BrushDirectionNumeric.Value = 25;  // 90 degrees
  PointerSubX = 400, PointerSubY = 200;  // (100, 50)
  const auto log = dab(0x00112233, 1);
  std::vector<std::string> names;
  for (const auto& c : log) names.push_back(c.name);
  // (The matrix calls are not recorded; the dab's placement is in its globals.)
  const std::vector<std::string> want = {"cpack", "rectf", "texbind", "cpack", "bgnpolygon", "t2f", "v2f", "t2f",
                                         "v2f", "t2f", "v2f", "t2f", "v2f", "endpolygon", "texbind"};
  EXPECT_EQ(names, want);
  // trunc(10 x 1.5 + 6) = 21 pixels cleared, from 10 below and left of the centre.
  const auto* fill = find(log, "rectf");
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->args, (std::vector<double>{90, 40, 110, 60}));
  EXPECT_EQ(DrawBrushX, 100);
  EXPECT_EQ(DrawBrushY, 50);
  EXPECT_FLOAT_EQ(DrawBrushSize, 10.0f);
  EXPECT_FLOAT_EQ(DrawBrushDirection, 90.0f);
  EXPECT_FLOAT_EQ(DrawBrushRoll, 0.0f);
  EXPECT_EQ(FillX, 90);
  EXPECT_EQ(FillYY, 60);
  EXPECT_EQ(BrushX, 95);
  EXPECT_EQ(BrushXX, 104);
  EXPECT_EQ(log[3].args, (std::vector<double>{double(BrushPressureMap[100] | 0x00112233)}));
  EXPECT_EQ(log[2].args, (std::vector<double>{0, 1}));
  EXPECT_EQ(log.back().args, (std::vector<double>{0, 0}));
  // Without clearFirst no square is cleared.
  EXPECT_EQ(find(dab(0, 0), "rectf"), nullptr);
}

TEST_F(BrushDab, TheRateFollowsSizeChangesAndThePressureIndexStaysOnTheCurve) {
  BrushSizeSource = 1, BrushPressureSource = 1, BrushJitterSource = 0;
  SetDrawBrushFunctions();
  BrushSizeNumeric.Value = 40;
  BrushPressureNumeric.Value = 100;
  lastDrawBrushSize = 100;
  constexpr uint16_t Untouched = 7777;
  // A whole size: the first dab recomputes the rate, the next leaves it.
  PointerInterpolateRate = Untouched;
  dab(0, 0);
  EXPECT_NE(PointerInterpolateRate, Untouched);
  PointerInterpolateRate = Untouched;
  dab(0, 0);
  EXPECT_EQ(PointerInterpolateRate, Untouched);
  // 50.5 (101 x pressure 0.5) never equals the stored truncated size: every dab recomputes.
  BrushSizeSource = 2;
  SetDrawBrushFunctions();
  BrushSizeNumeric.Value = 101;
  FloatPointerPressure = 0.5f;
  for (int i = 0; i < 3; ++i) {
    PointerInterpolateRate = Untouched;
    dab(0, 0);
    EXPECT_FLOAT_EQ(DrawBrushSize, 50.5f);
    EXPECT_NE(PointerInterpolateRate, Untouched) << i;
  }
  // A pressure of 150 (a file's direction source, say) takes the curve's last entry.
  BrushPressureNumeric.Value = 150;
  const auto log = dab(0x00000001, 0);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(DrawBrushPressure, 150);
  EXPECT_EQ(log[1].name, "cpack");
  EXPECT_EQ(log[1].args[0], double(BrushPressureMap[100] | 1));

  // A replayed point of a damaged stroke file (16-bit pressure 20000: 400 times full) carries
  // the pressure and the size past 16 bits: they saturate, so the dab still takes the curve's
  // last entry and its square keeps its corners in order.
  BrushPressureSource = 2, BrushSizeSource = 2;
  SetDrawBrushFunctions();
  BrushPressureNumeric.Value = 100;
  BrushSizeNumeric.Value = 500;
  FloatPointerPressure = 400.0f;
  const auto far = dab(0x00000001, 1);
  EXPECT_EQ(DrawBrushPressure, 32767);
  const irisgl::GLCall* pack = nullptr;
  for (const auto& call : far)
    if (call.name == "cpack" && call.args[0] != 0) pack = &call;
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(pack->args[0], double(BrushPressureMap[100] | 1));
  EXPECT_EQ(BrushXX, 32767);
  EXPECT_EQ(BrushX, -32768);
  EXPECT_LE(FillX, FillXX);
  FloatPointerPressure = 1.0f;
}

}  // namespace
