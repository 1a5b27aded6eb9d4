#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/keyer/key_fixture.h"
#include "channels/chCanvas.h"
#include "channels/chEdit.h"
#include "colour/histogram.h"
#include "shell/menu_draw.h"
#include "tests/keyer/lasso_fixture.h"

namespace {

class KeyMask : public KeyFixture {
 protected:
  ChannelStruct* shapes() { return k->channels.maskShapes; }
  // The (frame, value) of every key of "Shapes", and the lasso's shapes by their point count.
  std::vector<std::pair<float, float>> timing() {
    std::vector<std::pair<float, float>> t;
    for (int i = 0; ChKeyStruct* key = ChGetKeyFromIndex(shapes(), i); ++i)
      t.emplace_back(ChKeyGetFrame(key), ChKeyGetValue(key));
    return t;
  }
  std::vector<int> shapeTags() {
    std::vector<int> t;
    for (int i = 0; i < k->maskLasso->NbKeys; ++i) t.push_back(k->maskLasso->Keys[i].Poly->NbPoints);
    return t;
  }
  // Keys the current polygon, tagged by its point count, at the frame.
  int32_t keyAt(int frame, int tag) {
    KeyRows.frame.Value = frame;
    k->maskLasso->Poly.NbPoints = tag;
    return KeyMaskSetShapeKey();
  }
  int32_t removeAt(int frame) {
    KeyRows.frame.Value = frame;
    return KeyMaskRemoveShapeKey();
  }
  using Timing = std::vector<std::pair<float, float>>;
};

TEST_F(KeyMask, ShapeKeysInsertReplaceAndRemoveInStepWithTheirTiming) {
  EXPECT_EQ(keyAt(10, 3), 1);
  EXPECT_EQ(keyAt(20, 4), 1);
  EXPECT_EQ(timing(), (Timing{{10, 0}, {20, 1}}));
  // Before every shape: shape 0, the others renumbered +1.
  EXPECT_EQ(keyAt(5, 5), 1);
  EXPECT_EQ(timing(), (Timing{{5, 0}, {10, 1}, {20, 2}}));
  EXPECT_EQ(shapeTags(), (std::vector<int>{5, 3, 4}));
  // On a keyed frame the shape is replaced and the timing left alone.
  EXPECT_EQ(keyAt(20, 6), 1);
  EXPECT_EQ(timing(), (Timing{{5, 0}, {10, 1}, {20, 2}}));
  EXPECT_EQ(shapeTags(), (std::vector<int>{5, 3, 6}));
  for (int i = 0; ChKeyStruct* key = ChGetKeyFromIndex(shapes(), i); ++i)
    EXPECT_TRUE(ChKeyGetValueLock(key) && ChKeyGetDeleteLock(key));
  // A re-timing key without the value lock: removing it removes only the channel key.
  ChSetValue(shapes(), 1.5f);
  ChKey(shapes(), 15, 1);
  EXPECT_EQ(removeAt(15), 1);
  EXPECT_EQ(shapeTags(), (std::vector<int>{5, 3, 6}));
  // Removing a shape renumbers the later ones -1, so the rest keep their frames.
  EXPECT_EQ(removeAt(10), 1);
  EXPECT_EQ(timing(), (Timing{{5, 0}, {20, 1}}));
  EXPECT_EQ(shapeTags(), (std::vector<int>{5, 6}));
  // A frame without a shape key changes nothing.
  EXPECT_EQ(removeAt(7), 1);
  EXPECT_EQ(timing(), (Timing{{5, 0}, {20, 1}}));
}

TEST_F(KeyMask, AShapeKeyValueBeyondTheIntRangeRemovesNoShape) {
  // A setup may hold a value-locked key of any finite value; it names no shape.
  struct Case {
    float value;
    bool keepsTiming;  // below the int range the other keys are still renumbered -1
  } cases[] = {{1e20f, true}, {3e9f, true}, {-1e20f, false}};
  for (const Case& c : cases) {
    open(W, H);
    ASSERT_EQ(keyAt(10, 3), 1);
    ASSERT_EQ(keyAt(20, 4), 1);
    ChSetValue(shapes(), c.value);
    ChKey(shapes(), 30, 1);
    ChKeyStruct* key = ChGetKeyFromFrame(shapes(), 30);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(ChKeyGetValue(key), c.value);
    ChKeySetValueLock(key, 1);
    EXPECT_EQ(removeAt(30), 1) << c.value;
    EXPECT_EQ(ChGetKeyFromFrame(shapes(), 30), nullptr) << c.value;
    EXPECT_EQ(shapeTags(), (std::vector<int>{3, 4})) << c.value;
    if (c.keepsTiming) {
      EXPECT_EQ(timing(), (Timing{{10, 0}, {20, 1}})) << c.value;
    }
  }
}

TEST_F(KeyMask, FullMaskKeysNoFurtherShape) {
  for (int f = 1; f <= LassoMaxKeys; ++f) ASSERT_EQ(keyAt(2 * f, 3), 1) << f;
  ASSERT_EQ(k->maskLasso->NbKeys, LassoMaxKeys);
  const Timing before = timing();
  EXPECT_EQ(keyAt(1, 9), 0);
  EXPECT_EQ(keyAt(3, 9), 0);
  EXPECT_EQ(timing(), before);
  EXPECT_EQ(k->maskLasso->NbKeys, LassoMaxKeys);
  // A keyed frame still takes a replacement.
  EXPECT_EQ(keyAt(4, 9), 1);
  EXPECT_EQ(k->maskLasso->Keys[1].Poly->NbPoints, 9);
}

TEST_F(KeyMask, MaskBlurStaysBelowHalfTheFrame) {
  open(720, 486);
  struct Case {
    int entered, frameSize, stored;
  } cases[] = {{360, 720, 359}, {359, 720, 359}, {1000, 720, 359}, {243, 486, 242}, {3, 486, 3}, {0, 720, 0}};
  for (const Case& c : cases) {
    KeyRows.maskFilterWidth.Value = c.entered;
    KeyMaskFilterSizeRow(3, &KeyRows.maskFilterWidth, c.frameSize);
    EXPECT_EQ(KeyRows.maskFilterWidth.Value, c.stored) << c.entered;
    EXPECT_EQ(value(k->channels.maskBlurWidth), float(c.stored));
  }
  // Editing starts (0) and drags (1) leave the value as it is.
  KeyRows.maskFilterWidth.Value = 500;
  KeyMaskFilterSizeRow(0, &KeyRows.maskFilterWidth, 720);
  KeyMaskFilterSizeRow(1, &KeyRows.maskFilterWidth, 720);
  EXPECT_EQ(KeyRows.maskFilterWidth.Value, 500);
}

TEST_F(KeyMask, LassosAreActiveOnlyOnTheirPages) {
  struct Case {
    int setMenu, matteMenu, mask, crop;
  } cases[] = {{1, 3, 1, 0}, {1, 0, 0, 0}, {0, 3, 0, 1}, {2, 3, 0, 0}};
  for (const Case& c : cases) {
    k->setMenu = c.setMenu, k->matteMenu = c.matteMenu;
    KeyLassoActivate();
    EXPECT_EQ(k->maskLasso->Active, c.mask) << c.setMenu << c.matteMenu;
    EXPECT_EQ(k->cropLasso->Active, c.crop) << c.setMenu << c.matteMenu;
  }
}

// A grey key-in keys nothing: the crop box shows where the matte was computed.
TEST_F(KeyMask, CropBoxLimitsTheKeyAndOneOutsideTheFrameKeysTheWholeFrame) {
  std::memset(KeyBuffers.converted, 128, size_t(3 * FramePixelSize));
  KeyBuildOutputLut();
  KeyNoHistogram = 1;
  struct Case {
    int x1, y1, x2, y2;
    int inside, outside;  // matte at (5, 5) and (20, 12)
  } cases[] = {{2, 2, 10, 10, 255, 0}, {-500, -500, -400, -400, 255, 255}, {100, 100, 200, 200, 255, 255}};
  k->cropOn = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x1);
    LassoSet(k->cropLasso);
    LassoBoxSetCoordinates(c.x1, c.y1, c.x2, c.y2);
    KeyApplyCrop();
    EXPECT_EQ(KeyDirty.matteStale, 1);
    KeyRunKeyWorker();
    EXPECT_EQ(KeyBuffers.matte[5 * W + 5], c.inside);
    EXPECT_EQ(KeyBuffers.matte[12 * W + 20], c.outside);
  }
  // The box as the lasso clamped it.
  LassoSet(k->cropLasso);
  LassoBoxSetCoordinates(-3, 4, 50, 9);
  EXPECT_EQ(k->cropX1, 0);
  EXPECT_EQ(k->cropY1, 4);
  EXPECT_EQ(k->cropX2, W);
  EXPECT_EQ(k->cropY2, 9);
  // A box wholly outside the image at the far end of the integers reads back as it was set.
  LassoBoxSetCoordinates(INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX);
  int32_t x1, y1, x2, y2;
  EXPECT_EQ(LassoBoxGetImageCoordinates(&x1, &y1, &x2, &y2), 0);
  EXPECT_EQ(x2, INT32_MAX);
  EXPECT_EQ(y2, INT32_MAX);
}

class KeyMaskRender : public LassoScreenTest {
 protected:
  void SetUp() override {
    LassoScreenTest::SetUp();
    k = KeyOpen();
    plane.assign(size_t(FrameWidth) * size_t(FrameHeight) + 4, 0x5A);
    KeyBuffers = {};
    KeyBuffers.mask = plane.data();
    k->maskOn = 1;
    LassoSet(k->maskLasso);
    polygon({{100, 100}, {600, 120}, {500, 400}, {150, 380}});
  }
  void TearDown() override {
    KeyClose(&k);
    KeyBuffers = {};
    LassoScreenTest::TearDown();
  }
  std::vector<uint8_t> render(int mode) {
    k->maskMode = mode;
    KeyDirty.maskStale = 1;
    KeyRenderMask();
    EXPECT_EQ(KeyDirty.maskStale, 0);
    return {plane.begin(), plane.begin() + std::ptrdiff_t(FrameWidth) * FrameHeight};
  }
  KeyStruct* k = nullptr;
  std::vector<uint8_t> plane;
};

TEST_F(KeyMaskRender, InvertedModesRenderTheNegative) {
  k->featherOn = 1;
  k->featherWidth = 6;
  const auto white = render(0), black = render(2), white1 = render(1), black3 = render(3);
  EXPECT_EQ(white[size_t(250 * FrameWidth + 350)], 255);
  EXPECT_EQ(white[size_t(10 * FrameWidth + 10)], 0);
  EXPECT_EQ(white, white1);
  EXPECT_EQ(black, black3);
  int band = 0;
  for (size_t i = 0; i < white.size(); ++i) {
    ASSERT_LE(std::abs(int(white[i]) + int(black[i]) - 255), 1) << i;
    band += white[i] != 0 && white[i] != 255;
  }
  EXPECT_GT(band, 100);  // the feather band is there
  // An unknown mode renders nothing; a switched-off mask renders nothing.
  std::fill(plane.begin(), plane.end(), 0x5A);
  EXPECT_EQ(render(4)[0], 0x5A);
  k->maskOn = 0;
  KeyDirty.maskStale = 1;
  KeyRenderMask();
  EXPECT_EQ(KeyDirty.maskStale, 1);
}

}  // namespace

namespace {

using KeyPanelDraw = KeyMaskRender;

TEST_F(KeyPanelDraw, HistogramPanelKeepsTheRectangleOfItsFirstDisplay) {
  KeyHistoViewportSet = 0;
  struct Rect {
    int16_t l, r, b, t;
  } rects[] = {{100, 400, 50, 200}, {600, 900, 300, 500}, {0, 10, 0, 10}};
  for (const Rect& rc : rects) {
    ButtonCanvasLeft = rc.l, ButtonCanvasRight = rc.r, ButtonCanvasBottom = rc.b, ButtonCanvasTop = rc.t;
    KeyHistoDisplay();
    int16_t l = 0, r = 0, b = 0, t = 0;
    CcGetViewport(k->histogram->canvas, &l, &r, &b, &t);
    EXPECT_EQ(l, 100);
    EXPECT_EQ(r, 400);
    EXPECT_EQ(b, 50);
    EXPECT_EQ(t, 200);
  }
  // The display shows the widget's levels in the four fields.
  HistSetMinMaxInput(k->histogram, 0, 3, 250);
  HistSetMinMaxOutput(k->histogram, 0, 7, 200);
  KeyHistoDisplay();
  EXPECT_EQ(KeyRows.histoMinIn.Value, 3);
  EXPECT_EQ(KeyRows.histoMaxIn.Value, 250);
  EXPECT_EQ(KeyRows.histoMinOut.Value, 7);
  EXPECT_EQ(KeyRows.histoMaxOut.Value, 200);
  KeyHistoViewportSet = 0;
}

}  // namespace

namespace {

int16_t CurvePenPressure = 0;
void CurvePen(int16_t* x, int16_t* y, int16_t* pressure) { *x = 0, *y = 0, *pressure = CurvePenPressure; }

TEST_F(KeyPanelDraw, CurveTablesAreRebuiltWhenThePenLifts) {
  // The editors' panel below the frame area, as on the keyer's menu.
  ButtonCanvasLeft = 100, ButtonCanvasRight = 500, ButtonCanvasBottom = 50, ButtonCanvasTop = 300;
  struct Case {
    ChannelEditorStruct* editor;
    ChannelStruct* curve;
    float frame, value;
    const float* table;  // the entry the edit changes
    float before, after;
  } cases[] = {
      {k->suppressEditor, k->suppressCurves.curve[1], 128, 100, &KeySuppressTables[1][128], 0.0f, 1.0f},
      {k->matteCurvesEditor, k->matteCurves.curve[0], 128, 0, nullptr, 128, 0},
  };
  for (const Case& c : cases) {
    CeSetPointerFunction(c.editor, CurvePen);
    ChSetValue(c.curve, c.value);
    ChKey(c.curve, c.frame, 1);
    const auto entry = [&] { return c.table ? *c.table : float(KeyMatteCurveTables[0].bytes[128]); };
    CurvePenPressure = 20;  // a drag step
    CeCallExposeCallback(c.editor, 1, 1);
    EXPECT_EQ(entry(), c.before);
    CurvePenPressure = 0;  // released
    CeCallExposeCallback(c.editor, 1, 1);
    EXPECT_EQ(entry(), c.after);
  }
  EXPECT_EQ(k->frontCurveIdentity, 0);
}

}  // namespace
