// The colour module's sampled pixel and its panels: sampling under a scripted pen, the
// one-pixel correction against the buffer render, the readout, and the histogram, balance
// and curves panels with their callbacks.
#include <cmath>

#include "channels/chCanvas.h"
#include "channels/chEdit.h"
#include "colour/histogram.h"
#include "colour/vectorScope.h"
#include "imgproc/ip.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "tests/colour/colour_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The scan stops at the record with an empty name, so the table has to end with one. An unknown
// name adds a failure without stopping the test, and the caller then gets a reference to one
// shared static record.
MenuFunctionRecord& row(const char* name) {
  for (MenuFunctionRecord* r = ColourMenuFunctions; r->Name[0]; ++r)
    if (!std::strcmp(r->Name, name)) return *r;
  ADD_FAILURE() << "no row " << name;
  static MenuFunctionRecord none;
  return none;
}

// Frame memory holds blue, green, red, while the sample words keep red in the low byte. The bytes
// 0x30, 0x60, 0x90 become 0x306090, and the top byte stays zero so that a caller can add the matte
// there.
uint32_t packed(const uint8_t* bgr) { return uint32_t(bgr[2]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[0]) << 16; }

class ColourSampleTest : public ColourFixture {
 protected:
  void SetUp() override {
    ColourFixture::SetUp();
    ColourContext& c = ColourCurrent;
    // Each role gets a frame of its own. The expected values depend on this: rendered() overwrites
    // FrameE, which is only the spare, so the front, back and matte survive repeated renders.
    c.front = FrameA, c.back = FrameB, c.matte = FrameC, c.result = FrameD, c.spare = FrameE;
    c.hueSource = FrameF, c.source = FrameG, c.output = FrameH, c.back32 = FrameI, c.display = FrameJ;
    front = Picture(11);
    back = Picture(12);
    std::memcpy(FrameA, front.data(), size_t(FrameByteSize));
    std::memcpy(FrameB, back.data(), size_t(FrameByteSize));
    // Matte 0 in the left third, 255 in the middle third, 100 on the right.
    const Bytes m = Matte([](int32_t x, int32_t) { return x < FrameWidth / 3 ? 0 : x < 2 * FrameWidth / 3 ? 255 : 100; });
    std::memcpy(FrameC, m.data(), size_t(FrameByteSize));
    // The sample state is a global, so it is cleared here; a valid flag left by one test would
    // otherwise satisfy the next test's check.
    ColourSample = ColourSampleState{};
    ColourCache.sampleRecompute = 1;  // a fresh sample is corrected at its first display
    ColourSetMenu = 1;
    ColourSampleMode = 1;
    ColourLevelsChannel = 0;
    ColourRewireRed = 0, ColourRewireGreen = 1, ColourRewireBlue = 2;
    ViewingSetViewer(ColourViewerB);
    ViewingZoomHome();
  }
  void TearDown() override {
    // What the sampling drew into the back buffer is shown, as the main loop would, and the
    // screen's mask and projection put back.
    swapbuffers();
    GraphicsScreenMask();
    GraphicsScreen();
    ColourSample = ColourSampleState{};
    ColourSetMenu = 1;
    ColourSelectMode = 0;
    ColourFixture::TearDown();
  }
  // A press and release on the image point with the row's sampling action.
  void sampleAt(void (*action)(), float x, float y) {
    int16_t wx = 0, wy = 0;
    ViewingImageToWindow(x, y, &wx, &wy);
    // The pen is up, down for two steps and up again, all at one position, so the action sees a
    // press that does not move.
    ScriptedPen::script = {{wx, wy, 0}, {wx, wy, 1018}, {wx, wy, 1018}, {wx, wy, 0}};
    action();
  }
  // Three bytes per pixel, rows one after another. The widening to size_t comes before the
  // multiplication, so the offset is not computed in 32 bits. Both coordinates must lie inside the
  // frame.
  const uint8_t* at(const Bytes& p, int32_t x, int32_t y) { return &p[(size_t(y) * size_t(FrameWidth) + size_t(x)) * 3]; }
  // The buffer render of the front alone, at the pixel.
  uint32_t rendered(int32_t x, int32_t y) {
    ColourRenderBuffer(FrameA, nullptr, nullptr, FrameE);
    return packed(FrameE + (size_t(y) * size_t(FrameWidth) + size_t(x)) * 3);
  }
  Bytes front, back;
  Correction* c() { return ColourCorrection; }
};

// With a calling module's composite shown, the front sample is the screen's pixel, its bytes
// those of frame memory (alpha, blue, green, red): red, green and blue stay in place.
TEST_F(ColourSampleTest, TheCallersScreenPixelKeepsItsChannels) {
  ColourIndirect = 1;
  // The callback draws nothing, because the test itself writes the pixels that are to be sampled.
  ColourShowResultFunction = [](int32_t, void*, int32_t) {};
  ColourView = 4;
  ASSERT_TRUE(ColourResultShown());
  int16_t wx = 0, wy = 0;
  ViewingImageToWindow(7.5f, 9.5f, &wx, &wy);
  uint8_t pixels[25][4];
  // All 25 pixels are alike, so it does not matter which of them the sample reads. The alpha byte
  // 0x11 differs from the 0xff expected below, which shows that the screen's alpha is not carried
  // into the sample.
  for (auto& p : pixels) p[0] = 0x11, p[1] = 0x30, p[2] = 0x60, p[3] = 0x90;
  frontbuffer(1);
  backbuffer(0);
  wmpack(0xffffffff);
  lrectwrite(Screencoord(wx - 2), Screencoord(wy - 2), Screencoord(wx + 2), Screencoord(wy + 2),
             reinterpret_cast<const uint32_t*>(pixels));
  frontbuffer(0);
  backbuffer(1);
  sampleAt(ColourSampleFront, 7.5f, 9.5f);
  ColourIndirect = 0;
  ColourShowResultFunction = nullptr;
  ColourView = 3;
  EXPECT_EQ(ColourSample.front, 0xff306090u);  // red 0x90, green 0x60, blue 0x30
}

TEST_F(ColourSampleTest, TheMatteLaysTheCorrectedFrontOverTheBack) {
  CorrSetGamma(c(), 0, 1.8f);
  CorrSetSaturation(c(), 0, 60.0f);
  ColourValuesFromCorrection();
  struct Case {
    int32_t x, y, matte;
  } cases[] = {{3, 10, 0}, {FrameWidth / 2, 20, 255}, {FrameWidth - 4, 30, 100}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.matte);
    // Half a pixel is added to aim at the pixel's centre, away from the edges where the conversion
    // to whole window units could pick a neighbour.
    sampleAt(row("ColourSampleFront").Action.Plain, float(k.x) + 0.5f, float(k.y) + 0.5f);
    ASSERT_EQ(ColourSample.frontValid, 1);
    // The matte value travels in the top byte: 100 appears as 0x64 in bits 24 to 31.
    EXPECT_EQ(ColourSample.front, packed(at(front, k.x, k.y)) | uint32_t(k.matte) << 24);
    EXPECT_EQ(ColourSample.backUnder, packed(at(back, k.x, k.y)));
    // Sampling only marks the corrected colour as stale. ColourRenderSample computes it, so it has
    // to run before the corrected value is read.
    EXPECT_EQ(ColourCache.sampleRecompute, 1);
    ColourRenderSample();
    const uint32_t corrected = rendered(k.x, k.y), under = ColourSample.backUnder;
    uint32_t want = k.matte == 0 ? under : corrected;
    if (k.matte == 100) {
      want = 0;
      // The two products are divided separately, so both truncate: with 200 on both sides the
      // result is 78 + 121 = 199, not 200. The weights add up to 255, so the sum fits a byte and
      // cannot carry into the next colour.
      for (int s = 0; s <= 16; s += 8)
        want |= (((corrected >> s) & 0xff) * 100 / 255 + ((under >> s) & 0xff) * 155 / 255) << s;
    }
    EXPECT_EQ(ColourSample.corrected, want);
  }
  // Outside the picture, inside the viewer: nothing changes.
  const ColourSampleState before = ColourSample;
  sampleAt(row("ColourSampleFront").Action.Plain, -3.0f, -3.0f);
  EXPECT_EQ(ColourSample.front, before.front);
  EXPECT_EQ(ColourSample.backUnder, before.backUnder);
  // The back sample is the back pixel alone.
  sampleAt(row("ColourSampleBack").Action.Plain, 7.5f, 9.5f);
  EXPECT_EQ(ColourSample.back, packed(at(back, 7, 9)));
  EXPECT_EQ(ColourSample.front, before.front);
}

TEST_F(ColourSampleTest, TheOnePixelCorrectionEqualsTheBufferRenderWhenLayersDoNotOverlap) {
  struct Case {
    const char* name;
    void (*set)(Correction*);
  } cases[] = {
      {"tone", [](Correction* k) { CorrSetGamma(k, 0, 1.6f), CorrSetGainRGB(k, 0, 2, 130.0f), CorrSetContrast(k, 0, 120.0f); }},
      {"levels", [](Correction* k) { CorrSetHistMinInput(k, 0, 1, 20.0f), CorrSetHistMaxOutput(k, 0, 0, 220.0f); }},
      {"curves", [](Correction* k) { ChKeySetValue(ChGetKeyFromIndex(CorrGetCurve(k, 3), 1), 180.0f); }},
      {"balance and saturation", [](Correction* k) { CorrSetGainBalance(k, 0, 35.0f), CorrSetHueBalance(k, 0, 200.0f), CorrSetSaturation(k, 0, 140.0f); }},
      {"hue, rewire, suppress, negative",
       [](Correction* k) { CorrSetHueShift(k, 0, 70.0f), CorrRenderSetRewire(k, 1, 2, 0), CorrSetSuppress(k, 3, 1), CorrSetNegative(k, 1); }},
      {"monochrome", [](Correction* k) { CorrSetGrayScale(k, 1), CorrSetOffset(k, 0, 20.0f); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Without this reset the settings of the earlier cases would pile up, and a mismatch could not
    // be tied to the named one.
    CorrReset(c());
    k.set(c());
    ColourValuesFromCorrection();
    ColourRenderBuffer(FrameA, nullptr, nullptr, FrameE);
    for (int32_t p = 0; p < FramePixelSize; p += 13) {
      // The sample is written directly, with no pen involved. The top byte 0xff is full matte, so
      // the back has no share in the corrected colour.
      ColourSample.front = packed(&front[size_t(p) * 3]) | 0xff000000u;
      ColourRenderSample();
      ASSERT_EQ(ColourSample.corrected, packed(FrameE + size_t(p) * 3)) << "pixel " << p;
    }
  }
  // The intermediate colours: balance changes what comes after "before balance" only.
  CorrReset(c());
  CorrSetGainBalance(c(), 0, 50.0f);
  ColourValuesFromCorrection();
  ColourSample.front = 0xff204080u;
  ColourRenderSample();
  EXPECT_EQ(ColourSample.beforeBalance & 0xffffff, 0x204080u);
  EXPECT_NE(ColourSample.beforeLevels & 0xffffff, 0x204080u);
  EXPECT_EQ(ColourSample.beforeCurves, ColourSample.beforeLevels);
  struct Panel {
    int32_t menu;
    uint32_t ColourSampleState::*colour;
  } panels[] = {{3, &ColourSampleState::beforeBalance}, {4, &ColourSampleState::beforeLevels},
                {5, &ColourSampleState::beforeCurves}, {1, &ColourSampleState::front}};
  for (const Panel& p : panels) {
    ColourSetMenu = p.menu;
    EXPECT_EQ(ColourSampleUpper(), ColourSample.*(p.colour)) << p.menu;
  }
}

TEST_F(ColourSampleTest, TheReadoutByMode) {
  struct Line {
    int16_t height;
    std::string text;
    bool operator==(const Line&) const = default;
  };
  auto lines = [](uint32_t colour, int32_t alpha, int32_t mode) {
    std::vector<Line> out;
    for (const ColourReadoutLine& l : ColourSampleLines(colour, alpha, mode)) out.push_back({l.height, l.text});
    return out;
  };
  const uint32_t cyan = 0xffff00;
  // Red is the low byte: 0x12 is 18, 0xc0 is 192 and 0x30 is 48. An alpha of -1 means that no
  // alpha line is wanted.
  EXPECT_EQ(lines(0x30c012, -1, 1), (std::vector<Line>{{39, "R  18"}, {26, "G 192"}, {13, "B  48"}}));
  EXPECT_EQ(lines(cyan, -1, 2), (std::vector<Line>{{39, "H 180"}, {26, "L 128"}, {13, "S 255"}}));
  EXPECT_EQ(lines(0x808080, -1, 3), (std::vector<Line>{{39, "Lum 128"}}));
  // The alpha line takes the next height down, 13 below the last colour line: 26 after one line, 0
  // after three. An alpha of 0 is a real value and still gets its line.
  EXPECT_EQ(lines(0x808080, 77, 3), (std::vector<Line>{{39, "Lum 128"}, {26, "A  77"}}));
  EXPECT_EQ(lines(0x808080, 0, 1).back(), (Line{0, "A   0"}));
  EXPECT_TRUE(lines(cyan, -1, 0).empty());
  // Black text above luminance 128.
  EXPECT_EQ(ColourSampleLuminance(0x808080), 128);
  EXPECT_EQ(ColourSampleTextColour(0x808080), 0xffffffu);
  // The comparison is strict: luminance 128 still gets white text, and 129 is the first to get
  // black.
  EXPECT_EQ(ColourSampleTextColour(0x818181), 0u);
  // The swatches draw in every mode without a sample (mode 0: no text at all).
  for (int32_t mode = 0; mode < 4; ++mode) {
    ColourSampleMode = mode;
    ButtonCanvasLeft = 10, ButtonCanvasRight = 90, ButtonCanvasBottom = 10, ButtonCanvasTop = 70;
    ColourSelectMode = 2;
    ColourSampleFrontDisplay();
    ColourSampleBackDisplay();
  }
  EXPECT_EQ(ColourCache.sampleRecompute, 0);
}

TEST_F(ColourSampleTest, HistogramPanelCountsOnDemandAndItsDragsReachTheCorrection) {
  ColourCache.fullRedo = 1;
  ColourPrepareSource();
  ColourCache.histRecount = 1;
  ButtonCanvasLeft = 20, ButtonCanvasRight = 300, ButtonCanvasBottom = 20, ButtonCanvasTop = 200;
  ColourHistoDisplay();
  EXPECT_EQ(ColourCache.histRecount, 0);
  for (int32_t ch = 0; ch < 4; ++ch) {
    int64_t sum = 0;
    // The bins of each channel add up to the pixel count, so no pixel is dropped at the ends of
    // the range.
    for (int32_t i = 0; i < 256; ++i) sum += ColourHistCounts[ch][i];
    EXPECT_EQ(sum, FramePixelSize) << ch;
  }
  // A drag of the widget's red points writes them into the correction's layer.
  ColourLevelsChannel = 1;
  row("ColourHistoRed").Action();
  EXPECT_EQ(HistGetCurrentChannel(ColourHistogram), 1);
  HistSetMinMaxInput(ColourHistogram, 1, 30, 210);
  // The second argument is 1 for a step during the drag and 0, further down, for its end. The
  // single undo after that goes back to 0, past the whole drag.
  ColourHistoExpose(ColourHistogram, 1);
  EXPECT_FLOAT_EQ(CorrGetHistMinInput(c(), 0, 1), 30.0f);
  EXPECT_FLOAT_EQ(CorrGetHistMaxInput(c(), 0, 1), 210.0f);
  ColourHistoExpose(ColourHistogram, 0);
  row("ColourUndo").Action();
  EXPECT_FLOAT_EQ(CorrGetHistMinInput(c(), 0, 1), 0.0f) << "the drag took one undo copy";
  // The levels fields by code.
  ColourHistoMaxOutput.Value = 180;
  row("ColourHistoMaxOutput").Action(0);
  // Code 4 leaves the correction at 255 although the field holds 180; code 3 is the one that
  // writes the field's value.
  row("ColourHistoMaxOutput").Action(4);
  EXPECT_FLOAT_EQ(CorrGetHistMaxOutput(c(), 0, 1), 255.0f);
  row("ColourHistoMaxOutput").Action(3);
  EXPECT_FLOAT_EQ(CorrGetHistMaxOutput(c(), 0, 1), 180.0f);
  row("ColourResetHisto").Action();
  ColourLevelsChannel = 0;
  row("ColourHistoLum").Action();
}

TEST_F(ColourSampleTest, BalancePanelWritesTheTargetOfTheLayer) {
  ColourLayer = 2;
  row("ColourMidtones").Action();
  VectorScopeSetHue(ColourVectorScope, 120);
  VectorScopeSetGain(ColourVectorScope, 40.0f);
  ColourBalanceExpose(ColourVectorScope, 1);
  EXPECT_FLOAT_EQ(CorrGetHueBalance(c(), 2), 120.0f);
  EXPECT_FLOAT_EQ(CorrGetGainBalance(c(), 2), 40.0f);
  // The master layer must stay at zero, or the panel would be writing outside the layer in use.
  EXPECT_FLOAT_EQ(CorrGetGainBalance(c(), 0), 0.0f);
  EXPECT_EQ(ColourPanels.placeScope, 0);
  ColourBalanceExpose(ColourVectorScope, 0);
  // The flag stays down while the drag runs and goes up at its end.
  EXPECT_EQ(ColourPanels.placeScope, 1);
  ColourBalanceGain.FloatValue = 25.0f;
  row("ColourBalanceGain").Action(0);
  row("ColourBalanceGain").Action(2);
  EXPECT_FLOAT_EQ(CorrGetGainBalance(c(), 2), 25.0f);
  EXPECT_FLOAT_EQ(VectorScopeGetGain(ColourVectorScope, 2), 25.0f);
  ColourLayer = 0;
  row("ColourMaster").Action();
}

TEST_F(ColourSampleTest, CurvesAndLevelsChannelFollowEachOtherAndADragStaysInTheSquare) {
  // Picking the blue curve makes blue the levels channel; choosing green selects its curve.
  ChSetSelected(CorrGetCurves(c()), 0);
  ChSetSelected(CorrGetCurve(c(), 3), 1);
  ColourCurvesExpose(ColourCurvesEditor, 0, 1);
  // One numbering serves the curves, the levels and the histogram widget: 0 luminance, 1 red, 2
  // green, 3 blue.
  EXPECT_EQ(ColourLevelsChannel, 3);
  EXPECT_EQ(HistGetCurrentChannel(ColourHistogram), 3);
  EXPECT_EQ(CorrGetHistCurrentChannel(c(), 0), 3);
  ColourLevelsChannel = 2;
  row("ColourHistoGreen").Action();
  EXPECT_EQ(CeGetCurrentChannel(ColourCurvesEditor), CorrGetCurve(c(), 2));
  EXPECT_TRUE(ChGetSelected(CorrGetCurve(c(), 2)));
  EXPECT_FALSE(ChGetSelected(CorrGetCurve(c(), 3)));

  // A drag of the green curve's top key far above the square.
  ChannelEditorStruct* e = ColourCurvesEditor;
  ButtonCanvasLeft = 100, ButtonCanvasRight = 435, ButtonCanvasBottom = 60, ButtonCanvasTop = 415;
  // The panel is drawn first, so that the editor's canvas has these bounds before points are
  // mapped through it.
  ColourCurvesDisplay();
  CanvasStruct* canvas = CeGetCurrentCanvas(e);
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  CcWorldToScreen(canvas, 255, 255, &x0, &y0);
  CcWorldToScreen(canvas, 255, 200, &x1, &y1);
  CcWorldToScreen(canvas, 255, 400, &x2, &y2);
  ColourCurvesMode = 0;
  ColourApplyEditMode(e, 0);
  ScriptedPen::script = {{x0, y0, 1018}, {x0, y0, 1018}, {x1, y1, 1018}, {x1, y1, 1018}, {x1, y1, 0}};
  PointerRead();
  row("ColourCurves").Action();
  ChKeyStruct* top = ChGetKeyFromIndex(CorrGetCurve(c(), 2), 1);
  ASSERT_NE(top, nullptr);
  // The pen moves in whole window units, so the value can miss 200 slightly; two levels are
  // allowed.
  EXPECT_NEAR(ChKeyGetValue(top), 200.0f, 2.0f) << "the drag moved the key";
  // The key now sits near 200, so the second drag has to grab it there and not at its old 255.
  CcWorldToScreen(canvas, 255, 200, &x0, &y0);
  ScriptedPen::script = {{x0, y0, 1018}, {x0, y0, 1018}, {x2, y2, 1018}, {x2, y2, 1018}, {x2, y2, 0}};
  PointerRead();
  row("ColourCurves").Action();
  // Checking the key alone would not be enough, since an interpolated curve can overshoot between
  // its keys.
  for (int32_t level = 0; level <= 255; level += 5) {
    const float v = ChGetInterpolatedValue(CorrGetCurve(c(), 2), float(level));
    ASSERT_GE(v, 0.0f) << level;
    ASSERT_LE(v, 255.0f) << level;
  }
  EXPECT_LE(ChKeyGetValue(top), 255.0f);
  row("ColourCurvesReset").Action();
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(CorrGetCurve(c(), 2), 100.0f), 100.0f);
  ColourLevelsChannel = 0;
  row("ColourHistoLum").Action();
}

}  // namespace

namespace {

// A drag step of a value field recomputes the corrected sample with the new value.
TEST_F(ColourSampleTest, AValueDragRecomputesTheCorrectedSample) {
  ColourSample.frontValid = 1;
  ColourSample.front = 0xfffdfdfdu;
  ButtonCanvasLeft = 10, ButtonCanvasRight = 90, ButtonCanvasBottom = 10, ButtonCanvasTop = 70;
  ColourSampleFrontDisplay();
  EXPECT_EQ(ColourSample.corrected, 0xfdfdfdu);
  row("ColourBrightness").Action(0);
  // Brightness is a percentage: 253 times 1.09 is about 275.8, above the top of the range, so each
  // colour is expected to stop at 255.
  ColourBrightness.FloatValue = 109.0f;
  row("ColourBrightness").Action(1);
  // The drag step only raises the flag; the next display does the recomputation.
  EXPECT_EQ(ColourCache.sampleRecompute, 1);
  ColourSampleFrontDisplay();
  EXPECT_EQ(ColourSample.corrected, 0xffffffu);
  row("ColourBrightness").Action(2);
  EXPECT_FLOAT_EQ(CorrGetBrightness(c(), 0), 109.0f);
}

}  // namespace
