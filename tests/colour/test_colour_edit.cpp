// The colour module's editing rows driven as the menu engine and the keypad drive them: value
// fields by notification code, layers, the editor's keypad and pressure drag, undo, the crop
// rubber band under a scripted pen, resets and the setup files.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/error.h"
#include "channels/chEdit.h"
#include "colour/corrFile.h"
#include "colour/vectorScope.h"
#include "imgproc/ip.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "tests/colour/colour_fixture.h"

namespace fs = std::filesystem;

namespace {

MenuFunctionRecord& row(const char* name) {
  for (MenuFunctionRecord* r = ColourMenuFunctions; r->Name[0]; ++r)
    if (!std::strcmp(r->Name, name)) return *r;
  ADD_FAILURE() << "no row " << name;
  static MenuFunctionRecord none;
  return none;
}

// The menu engine's calls of a field row: the notification codes, the field changed before
// each one but the first.
void notify(const char* name, std::initializer_list<int32_t> codes) {
  for (int32_t code : codes) row(name).Action(code);
}

class ColourRowsTest : public ColourFixture {
 protected:
  void SetUp() override {
    ColourFixture::SetUp();
    ColourContext& c = ColourCurrent;
    c.front = FrameA, c.back = FrameB, c.matte = FrameC, c.result = FrameD, c.spare = FrameE;
    c.hueSource = FrameF, c.source = FrameG, c.output = FrameH, c.back32 = FrameI, c.display = FrameJ;
    const Bytes p = Picture(3);
    std::memcpy(FrameA, p.data(), size_t(FrameByteSize));
    std::memcpy(FrameB, p.data(), size_t(FrameByteSize));
    IP_Clear_Buffer(FrameC, 0xffffff, 24);
    ColourChannelMode = 0;
    ColourApplyEditMode(ColourEditor, 0);
    ColourLayer = 0;
    ColourLevelsChannel = 0;
    ColourRewireRed = 0, ColourRewireGreen = 1, ColourRewireBlue = 2;
    ColourCache.fullRedo = 1;
    ColourPrepareSource();
    ColourRewireSource();
    ColourRender();
    CeBackupChannel(ColourEditor);
    ViewingSetViewer(ColourViewerB);
    ViewingZoomHome();
  }
  void TearDown() override {
    if (NumericActive) NumericAbort();
    CorrSetCurrentLayer(ColourCorrection, 0);
    ColourLayer = 0;
    ColourChannelMode = 0;
    ColourApplyEditMode(ColourEditor, 0);
    ColourResetCrop();
    ColourWriteCropping();
    std::strcpy(ColourDirectory, "");
    ColourFixture::TearDown();
  }
  using Bytes = std::vector<uint8_t>;
  Correction* c() { return ColourCorrection; }
  static ChKeyStruct* keyAt(ChannelStruct* ch, float f) { return ChGetKeyFromFrame(ch, f); }
};

TEST_F(ColourRowsTest, WithAutoKeyADragOfTheRedGainKeysOnlyThatLayersRedGain) {
  ColourAutoKeyMode = 1;
  row("ColourAutoKeyMode").Action();
  ColourLayer = 2;
  row("ColourMidtones").Action();
  CorrSetCurrentFrame(c(), 4.0f);
  notify("ColourGainRed", {0});
  for (float v : {110.0f, 130.0f, 150.0f}) {
    ColourGainRed.FloatValue = v;
    notify("ColourGainRed", {1});
  }
  notify("ColourGainRed", {2});
  EXPECT_FLOAT_EQ(CorrGetGainRGB(c(), 2, 1), 150.0f);
  ASSERT_NE(keyAt(c()->layer[2].colour[0].gain, 4), nullptr);
  EXPECT_FLOAT_EQ(ChKeyGetValue(keyAt(c()->layer[2].colour[0].gain, 4)), 150.0f);
  // No other leaf of the tree got a key.
  ChannelStruct* top = CorrGetChannel(c());
  int32_t depth = 0, keyed = 0;
  for (ChannelStruct* ch = top; ch; ch = ChGetNext(top, ch, &depth))
    if (!ChIsGroup(ch) && ChGetKeyFromIndex(ch, 0)) ++keyed;
  EXPECT_EQ(keyed, 1);
  // Undo brings back the values before the drag, in the correction and in the field.
  row("ColourUndo").Action();
  EXPECT_FLOAT_EQ(CorrGetGainRGB(c(), 2, 1), 100.0f);
  EXPECT_FLOAT_EQ(ColourGainRed.FloatValue, 100.0f);
  EXPECT_EQ(ChGetKeyFromIndex(c()->layer[2].colour[0].gain, 0), nullptr);
}

TEST_F(ColourRowsTest, ATypedValueIsUndoneToo) {
  notify("ColourGamma", {0});
  ColourGamma.FloatValue = 2.5f;
  notify("ColourGamma", {3});
  EXPECT_FLOAT_EQ(CorrGetGamma(c(), 0), 2.5f);
  row("ColourUndoNumeric").Action();
  EXPECT_FLOAT_EQ(CorrGetGamma(c(), 0), 1.0f);
  EXPECT_FLOAT_EQ(ColourGamma.FloatValue, 1.0f);
  // A typed value taken over because another item was picked changes nothing.
  ColourGamma.FloatValue = 3.0f;
  notify("ColourGamma", {0, 4});
  EXPECT_FLOAT_EQ(CorrGetGamma(c(), 0), 1.0f);
}

TEST_F(ColourRowsTest, SwitchingLayersShowsTheOtherLayerWhileHueShiftAndFlagsStay) {
  CorrSetGainRGB(c(), 1, 1, 40.0f);
  CorrSetGainRGB(c(), 3, 1, 170.0f);
  CorrSetHueShift(c(), 0, 30.0f);
  CorrSetNegative(c(), 1);
  CorrSetSuppress(c(), 4, 1);
  struct Case {
    const char* row;
    int32_t layer;
    float redGain;
  } cases[] = {{"ColourShadows", 1, 40}, {"ColourHighlights", 3, 170}, {"ColourMaster", 0, 100}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row);
    ColourLayer = row(k.row).Value;
    row(k.row).Action();
    EXPECT_EQ(CorrGetCurrentLayer(c()), k.layer);
    EXPECT_EQ(ColourVectorScope->current, k.layer);
    EXPECT_FLOAT_EQ(ColourGainRed.FloatValue, k.redGain);
    EXPECT_EQ(ColourHue.Value, 30);
    EXPECT_EQ(ColourNegative, 1);
    EXPECT_EQ(ColourMagentaMode, 0);
  }
}

TEST_F(ColourRowsTest, AmountModesApplyAKeypadEntryOnceOnEnterAndZeroNotAtAll) {
  ChannelStruct* gamma = c()->layer[0].contrast;
  ChSetValue(gamma, 1.0f);
  ChKey(gamma, 2.0f, 1);
  ChSetValue(gamma, 3.0f);
  ChKey(gamma, 10.0f, 1);
  CeSetCurrentChannel(ColourEditor, gamma);
  struct Case {
    int32_t mode;
    float frame0, value0, frame1, value1;  // the keys after an entry of 5
  } cases[] = {{1, 2, 6, 10, 8}, {8, 2, 5, 10, 15}, {7, 2, 1, 42, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    ColourChannelMode = k.mode;
    for (const char* typed : {"0", "5"}) {
      ChannelStruct* saved = ChCopy(gamma);
      // A click on the value: the keypad opens on the amount, then takes the typed digits.
      ColourValueUpdate(ColourEditor);
      ASSERT_TRUE(NumericActive);
      EXPECT_FLOAT_EQ(ColourChannelValue.FloatValue, 0.0f);
      EXPECT_LT(ColourChannelValue.FloatMin, -1e38f);
      for (const char* d = typed; *d; ++d) NumericInput(int16_t(*d));
      NumericEnd();
      ColourChannelValueCheck(NUMERIC_UPDATED);  // a later code of the same entry
      if (typed[0] == '0') {
        EXPECT_EQ(ChCompareChannels(saved, gamma), 1) << "an amount of 0 changes nothing";
      } else {
        ASSERT_NE(ChGetKeyFromIndex(gamma, 1), nullptr);
        EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(gamma, 0)), k.frame0);
        EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(gamma, 0)), k.value0);
        EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(gamma, 1)), k.frame1);
        EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(gamma, 1)), k.value1);
        // Undo gives the keys from before the entry.
        CeChannelUndo(ColourEditor);
        EXPECT_EQ(ChCompareChannels(saved, gamma), 1);
      }
      ChDispose(&saved);
    }
  }
  // Other modes: the keypad shows the value and its clipping; Enter sets and keys it.
  ColourChannelMode = 0;
  ColourAutoKeyMode = 1;
  ColourFrame.Value = 6;
  CeSetCurrentFrame(ColourEditor, 6.0f);
  ChSetValue(gamma, 2.0f);
  ColourValueUpdate(ColourEditor);
  EXPECT_FLOAT_EQ(ColourChannelValue.FloatValue, 2.0f);
  NumericClear();
  NumericInput('4');
  NumericEnd();
  ASSERT_NE(keyAt(gamma, 6), nullptr);
  EXPECT_FLOAT_EQ(ChKeyGetValue(keyAt(gamma, 6)), 4.0f);
  ChClear(gamma);
}

// Without auto key nothing keys the typed value, so nothing else brings it into the fields:
// a field left behind is written back by the next row and undoes the entry, and the preview
// takes its hue shift from the field.
TEST_F(ColourRowsTest, AKeypadEntryWithoutAutoKeyReachesTheFieldsAndOutlivesTheNextRow) {
  struct Case {
    const char* name;
    const char* layerRow;
    ChannelStruct* CorrLayer::*leaf;  // null: the red gain
    const char* typed;
    float value;
    float (*shown)();
  } cases[] = {
      {"master gamma", "ColourMaster", &CorrLayer::gamma, "2", 2, [] { return ColourGamma.FloatValue; }},
      {"shadows red gain", "ColourShadows", nullptr, "40", 40, [] { return ColourGainRed.FloatValue; }},
      {"hue shift", "ColourMaster", &CorrLayer::hueShift, "90", 90, [] { return float(ColourHue.Value); }},
  };
  ColourAutoKeyMode = 0;
  row("ColourAutoKeyMode").Action();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CorrReset(c());
    ColourLayer = row(k.layerRow).Value;
    row(k.layerRow).Action();
    ColourRender();
    CorrLayer& layer = c()->layer[ColourLayer];
    ChannelStruct* leaf = k.leaf ? layer.*k.leaf : layer.colour[0].gain;
    CeSetCurrentChannel(ColourEditor, leaf);
    ColourValueUpdate(ColourEditor);
    ASSERT_TRUE(NumericActive);
    NumericClear();
    for (const char* d = k.typed; *d; ++d) NumericInput(int16_t(*d));
    NumericEnd();
    EXPECT_FLOAT_EQ(ChGetCurrentValue(leaf), k.value);
    EXPECT_FLOAT_EQ(k.shown(), k.value) << "the field shows the typed value";
    Bytes preview(size_t(FrameBufferSize), 0), processed(size_t(FrameBufferSize), 0);
    IP_PixSizeChange_Buffer_Soft(FrameD, preview.data(), 32, 24);
    Correction* entered = CorrAllocate("entered");
    CorrCopyAllValues(c(), entered);
    ColourMonochrome = 1;
    row("ColourMonochrome").Action();
    EXPECT_FLOAT_EQ(ChGetCurrentValue(leaf), k.value) << "the next row kept the entry";
    EXPECT_EQ(ChGetKeyFromIndex(leaf, 0), nullptr);
    // The preview after the entry was the processed frame of the correction as entered.
    ASSERT_EQ(ColourIndirectProcessBuffer(entered, FrameA, nullptr, nullptr, processed.data(), 1), 1);
    CorrDispose(&entered);
    processed.resize(size_t(FrameByteSize));
    preview.resize(size_t(FrameByteSize));
    EXPECT_TRUE(preview == processed) << "the preview differs from the processed frame";
  }
  CorrReset(c());
  ColourValuesFromCorrection();
}

TEST_F(ColourRowsTest, APressureDragMovesByWholeStepsAndTakesOneCopyOnlyWhenItMoves) {
  ChannelStruct* gain = c()->layer[0].colour[1].gain;
  CeSetCurrentChannel(ColourEditor, gain);
  ColourAutoKeyMode = 0;
  ChSetValue(gain, 100.0f);
  CeBackupChannel(ColourEditor);
  ChSetValue(gain, 120.0f);  // not yet in the undo copy
  // At full pressure (raw 1018 reads 50) a step is half the pixels moved: one pixel is none.
  ScriptedPen::script = {{100, 50, 1018}, {100, 50, 1018}, {101, 50, 1018}, {101, 50, 1018}};
  PointerRead();
  ColourValueUpdate(ColourEditor);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(gain), 120.0f);
  CeChannelUndo(ColourEditor);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(gain), 100.0f) << "the short drag took no undo copy";

  // A drag of 10 then 20 more pixels at full pressure: steps 5 and 10.
  ChSetValue(gain, 120.0f);
  ScriptedPen::script = {{100, 50, 1018}, {100, 50, 1018}, {110, 50, 1018}, {130, 50, 1018}};
  PointerRead();
  ColourValueUpdate(ColourEditor);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(gain), 135.0f);
  EXPECT_FLOAT_EQ(ColourGainGreen.FloatValue, 135.0f) << "without auto key the fields follow";
  CeChannelUndo(ColourEditor);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(gain), 120.0f) << "one copy, from before the drag";
}

// Whole-number fields show an animated value truncated; an edit of another row at a frame
// between keys must leave those channels as they are, keys and curve alike.
TEST_F(ColourRowsTest, AnEditBetweenKeysLeavesTheUntouchedWholeNumberChannelsAlone) {
  struct Watched {
    const char* name;
    ChannelStruct* CorrLayer::*leaf;
    int32_t colour;  // -1: a leaf of the layer, else that colour's offset
  };
  const Watched watched[] = {{"hue shift", &CorrLayer::hueShift, -1},
                             {"offset", &CorrLayer::offset, -1},
                             {"balance hue", &CorrLayer::hueBalance, -1},
                             {"red offset", nullptr, 0},
                             {"green offset (12.5, no keys)", nullptr, 1}};
  auto channel = [&](const Watched& w) {
    CorrLayer& l = c()->layer[0];
    return w.colour < 0 ? l.*w.leaf : l.colour[w.colour].offset;
  };
  auto keyCount = [](ChannelStruct* ch) {
    int32_t n = 0;
    while (ChGetKeyFromIndex(ch, n)) ++n;
    return n;
  };
  struct Case {
    const char* edit;
    void (*run)();
    float (*result)();  // what the edit itself set
    float expected;
  } cases[] = {
      {"monochrome turned on",
       [] {
         ColourMonochrome = 1;
         row("ColourMonochrome").Action();
       },
       [] { return float(CorrGetGrayScale(ColourCorrection)); }, 1.0f},
      {"a gamma typed",
       [] {
         notify("ColourGamma", {0});
         ColourGamma.FloatValue = 2.0f;
         notify("ColourGamma", {3});
       },
       [] { return CorrGetGamma(ColourCorrection, 0); }, 2.0f},
      {"a balance gain typed",
       [] {
         notify("ColourBalanceGain", {0});
         ColourBalanceGain.FloatValue = 20.0f;
         notify("ColourBalanceGain", {3});
       },
       [] { return CorrGetGainBalance(ColourCorrection, 0); }, 20.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.edit);
    CorrReset(c());
    CorrSetAutoKey(c(), 0);
    CorrSetOffsetRGB(c(), 0, 2, 12.5f);
    CorrSetAutoKey(c(), 1);
    ColourAutoKeyMode = 1;
    ColourFrames.Value = 10;
    for (float frame : {1.0f, 10.0f}) {
      CorrSetCurrentFrame(c(), frame);
      const float v = frame == 1.0f ? 0.0f : 1.0f;
      CorrSetHueShift(c(), 0, 100 * v);
      CorrSetOffset(c(), 0, 10 * v);
      CorrSetHueBalance(c(), 0, 100 * v);
      CorrSetOffsetRGB(c(), 0, 1, 10 * v);
    }
    ColourSetFrame(2.0f, 1);  // as the frame row does: every value fractional here
    float before[std::size(watched)];
    for (size_t i = 0; i < std::size(watched); ++i) before[i] = ChGetInterpolatedValue(channel(watched[i]), 5);
    k.run();
    EXPECT_FLOAT_EQ(k.result(), k.expected);
    for (size_t i = 0; i < std::size(watched); ++i) {
      SCOPED_TRACE(watched[i].name);
      ChannelStruct* ch = channel(watched[i]);
      EXPECT_EQ(keyCount(ch), watched[i].colour == 1 ? 0 : 2);
      EXPECT_EQ(keyAt(ch, 2), nullptr);
      EXPECT_FLOAT_EQ(ChGetInterpolatedValue(ch, 5), before[i]);
    }
  }
  CorrReset(c());
  ColourSetFrame(1.0f, 1);
}

// ---- crop ----

class ColourCropTest : public ColourRowsTest {
 protected:
  // A press at image point a, a move to b, a release there.
  void drag(float ax, float ay, float bx, float by) {
    int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ViewingImageToWindow(ax, ay, &x0, &y0);
    ViewingImageToWindow(bx, by, &x1, &y1);
    ScriptedPen::script = {{x0, y0, 1018}, {int16_t((x0 + x1) / 2), y1, 1018}, {x1, y1, 1018}, {x1, y1, 0}};
    PointerRead();
    ColourPointerControl();
  }
  std::array<int32_t, 4> margins() {
    return {ColourCropLeft.Value, ColourCropRight.Value, ColourCropBottom.Value, ColourCropTop.Value};
  }
};

TEST_F(ColourCropTest, TheRubberBandGivesTheSameMarginsEitherWayAndClampsAtTheEdges) {
  ColourCropMode = 1;
  row("ColourCropMode").Action();
  drag(10.5f, 8.5f, 40.5f, 30.5f);
  const auto forward = margins();
  EXPECT_EQ(forward[0], 10);
  EXPECT_EQ(forward[2], 8);
  EXPECT_EQ(forward[1], FrameWidth - 40 - 1);
  EXPECT_EQ(forward[3], FrameHeight - 30 - 1);
  int32_t l = 0, r = 0, b = 0, t = 0;
  EXPECT_EQ(CorrGetCropping(c(), &l, &r, &b, &t), 1);
  EXPECT_EQ((std::array<int32_t, 4>{l, r, b, t}), forward);
  ColourResetCrop();
  ColourCropMode = 1;
  drag(40.5f, 30.5f, 10.5f, 8.5f);
  EXPECT_EQ(margins(), forward) << "from lower right to upper left";
  // Past the right and top edges: margin 0, not -1.
  drag(10.5f, 8.5f, float(FrameWidth) + 5, float(FrameHeight) + 5);
  EXPECT_EQ(ColourCropRight.Value, 0);
  EXPECT_EQ(ColourCropTop.Value, 0);
  // A drag without width changes nothing.
  const auto before = margins();
  drag(20.5f, 5.5f, 20.5f, 40.5f);
  EXPECT_EQ(margins(), before);
  // Cropping off: the press is not a crop.
  ColourCropMode = 0;
  drag(1.5f, 1.5f, 30.5f, 30.5f);
  EXPECT_EQ(margins(), before);
}

TEST_F(ColourCropTest, MarginFieldsReachTheCorrectionOnTheirFinalCodes) {
  ColourCropMode = 1;
  ColourWriteCropping();
  ColourCropLeft.Value = 12;
  notify("ColourCropLeft", {0, 1});
  int32_t l = 0, r = 0, b = 0, t = 0;
  CorrGetCropping(c(), &l, &r, &b, &t);
  EXPECT_EQ(l, 0) << "a drag step only moves the field";
  notify("ColourCropLeft", {2});
  CorrGetCropping(c(), &l, &r, &b, &t);
  EXPECT_EQ(l, 12);
}

// ---- resets ----

TEST_F(ColourRowsTest, ResetsPutBackTheirPartAndARefusedResetChangesNothing) {
  CorrSetGamma(c(), 0, 2.0f);
  CorrSetGainBalance(c(), 0, 40.0f);
  CorrSetHistMaxInput(c(), 0, 0, 200.0f);
  ColourValuesFromCorrection();
  // Refused: the press that answers falls on no item.
  ScriptedPen::script = {{5, 5, 0}, {5, 5, 1018}, {5, 5, 0}};
  row("ColourReset").Action();
  EXPECT_FLOAT_EQ(CorrGetGamma(c(), 0), 2.0f);

  row("ColourResetBalance").Action();
  EXPECT_FLOAT_EQ(CorrGetGainBalance(c(), 0), 0.0f);
  EXPECT_FLOAT_EQ(CorrGetGamma(c(), 0), 2.0f);
  row("ColourResetHisto").Action();
  EXPECT_EQ(ColourHistoMaxInput.Value, 255);
  row("ColourResetBasics").Action();
  EXPECT_FLOAT_EQ(ColourGamma.FloatValue, 1.0f);
  // Each reset took an undo copy first.
  row("ColourUndoNumeric").Action();
  EXPECT_FLOAT_EQ(CorrGetGamma(c(), 0), 2.0f);

  ColourSampleMode = 3;
  ColourAutoKeyMode = 0;
  ColourCropMode = 1;
  ColourCropTop.Value = 4;
  ColourWriteCropping();
  row("ColourResetAll").Action();
  EXPECT_FLOAT_EQ(CorrGetGamma(c(), 0), 1.0f);
  EXPECT_EQ(ColourAutoKeyMode, 1);
  EXPECT_EQ(CorrGetAutoKey(c()), 1);
  EXPECT_EQ(ColourSampleMode, 1);
  EXPECT_EQ(ColourCropMode, 0);
  EXPECT_EQ(ColourCropTop.Value, 0);
  CorrSetAutoKey(c(), 0);
}

// ---- setup files ----

class ColourSetupTest : public ColourRowsTest {
 protected:
  void SetUp() override {
    ColourRowsTest::SetUp();
    dir = fs::path(ZELKO_TEST_TMP) / "colour_setups";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::snprintf(ColourDirectory, sizeof ColourDirectory, "%s", dir.c_str());
  }
  std::string path(const char* name) { return (dir / (std::string(name) + ".correct")).string(); }
  static int32_t errorOf(void (*f)(char*), const char* name) {
    std::string n = name;
    try {
      f(n.data());
    } catch (const ErrorUnwind& e) {
      return e.number ? e.number : -1;
    }
    return 0;
  }
  fs::path dir;
};

TEST_F(ColourSetupTest, ASavedSetupReadsBackEqualAndLoadKeepsFrameAndLayerAndRewiresAtOnce) {
  CorrSetGamma(c(), 1, 1.7f);
  CorrSetGainRGB(c(), 0, 2, 140.0f);
  CorrRenderSetRewire(c(), 2, 1, 0);
  ChKey(c()->layer[0].contrast, 3.0f, 1);
  char name[] = "warm";
  ColourSaveSetup(name);
  ASSERT_TRUE(fs::exists(path("warm")));
  EXPECT_TRUE(fs::exists(path("warm") + ".p")) << "the proxy";
  ASSERT_NE(ColourSetupPath, nullptr);
  EXPECT_EQ(std::string(ColourSetupPath), path("warm"));
  Correction* back = CorrAllocate("back");
  ASSERT_EQ(CorrReadFile(path("warm").c_str(), back), 1);
  EXPECT_EQ(CorrCompareCurrentValues(c(), back, CorrCompareAll), 1);
  EXPECT_EQ(ChCompareChannels(CorrGetChannel(c()), CorrGetChannel(back)), 1);
  CorrDispose(&back);

  // Back to neutral, then load on frame 3 of 5 in the midtones.
  CorrReset(c());
  ChClear(CorrGetChannel(c()));
  ColourValuesFromCorrection();
  ColourRewireSource();
  ColourRender();
  ColourFrames.Value = 5;
  ColourFrame.Value = 3;
  ColourLayer = 2;
  row("ColourMidtones").Action();
  ColourLoadSetup(name);
  EXPECT_EQ(ColourFrame.Value, 3);
  EXPECT_EQ(CorrGetCurrentLayer(c()), 2);
  EXPECT_FLOAT_EQ(ColourGamma.FloatValue, 1.0f) << "the midtones' gamma";
  EXPECT_EQ(ColourRewireRed, 2);
  // The source already holds the rewired front: red from blue, blue from red.
  for (int32_t p = 0; p < FramePixelSize; p += 97) {
    const uint8_t* f = FrameA + size_t(p) * 3;
    const uint8_t* s = ColourCurrent.source + size_t(p) * 4;
    ASSERT_EQ(s[3], f[0]) << p;
    ASSERT_EQ(s[1], f[2]) << p;
  }
  // Undo gives back what was there before the load.
  row("ColourUndo").Action();
  EXPECT_FLOAT_EQ(CorrGetGainRGB(c(), 0, 2), 100.0f);
}

TEST_F(ColourSetupTest, ASetupThatCannotBeReadIsRefusedAndLosesNothing) {
  CorrSetGamma(c(), 1, 1.7f);
  CorrRenderSetRewire(c(), 2, 1, 0);
  char name[] = "good";
  ColourSaveSetup(name);
  std::string good;
  {
    std::ifstream in(path("good"));
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t rewire = good.find("RedRewire");
  ASSERT_NE(rewire, std::string::npos);
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"not-a-setup", "hello\n"},
      {"rewire-out-of-range", good.substr(0, rewire) + "RedRewire 7\n" + good.substr(good.find('\n', rewire) + 1)},
      {"cut-before-end", good.substr(0, good.rfind("End"))},
  };
  for (const auto& k : cases) {
    std::ofstream(path(k.name)) << k.text;
    CorrSetGamma(c(), 1, 1.5f);
    CorrRenderSetRewire(c(), 0, 2, 1);
    EXPECT_EQ(errorOf(ColourLoadSetup, k.name), 480) << k.name;
    EXPECT_FLOAT_EQ(CorrGetGamma(c(), 1), 1.5f) << k.name;
    int32_t r = -1, g = -1, b = -1;
    CorrRenderGetRewire(c(), &r, &g, &b);
    EXPECT_EQ(std::vector<int32_t>({r, g, b}), std::vector<int32_t>({0, 2, 1})) << k.name;
    ASSERT_NE(ColourSetupPath, nullptr);
    EXPECT_EQ(std::string(ColourSetupPath), path("good")) << k.name;
  }
}

TEST_F(ColourSetupTest, ValuesBeyondTheirRangesLoadHeldToThemAndRender) {
  // Values as they stand, not through keys: the writer never gives them, a file may.
  std::ofstream(path("wild")) << "CorrectionFileVersion 1.0\nCreationDate Sun Sep  9 01:46:40 2001\n\n\n"
                                 "Animation\n"
                                 "\tChannel master/gain_balance\n\t\tValue 1e30\n\t\tEnd\n"
                                 "\tChannel master/red/offset\n\t\tValue -1e30\n\t\tEnd\n"
                                 "\tChannel master/saturation\n\t\tValue 3e38\n\t\tEnd\n"
                                 "\tChannel master/hue_balance\n\t\tValue 1e30\n\t\tEnd\n"
                                 "\tChannel master/hue_shift\n\t\tValue -3e9\n\t\tEnd\n"
                                 "\tChannelEnd\nEnd\n";
  ColourLayer = 0;
  EXPECT_EQ(errorOf(ColourLoadSetup, "wild"), 0);
  EXPECT_FLOAT_EQ(CorrGetGainBalance(c(), 0), 100.0f);
  EXPECT_FLOAT_EQ(CorrGetOffsetRGB(c(), 0, 1), -256.0f);
  EXPECT_FLOAT_EQ(CorrGetSaturation(c(), 0), 1000.0f);
  EXPECT_EQ(ColourBalanceHue.Value, int32_t(std::fmod(1e30f, 360.0f)));
  EXPECT_EQ(ColourHue.Value, int32_t(std::fmod(-3e9f, 360.0f)));
  EXPECT_TRUE(ran(ColourStageBalance));
}

TEST_F(ColourSetupTest, SaveAsksBeforeOverwritingAndNeverFollowsALink) {
  {
    std::ofstream(path("kept")) << "old\n";
  }
  char kept[] = "kept";
  // The press that answers falls on no item: refused, the file stays.
  ScriptedPen::script = {{5, 5, 0}, {5, 5, 1018}, {5, 5, 0}};
  ColourSaveSetup(kept);
  std::ifstream in(path("kept"));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "old");

  // Alt held answers yes; a planted link is not followed and its target stays.
  const fs::path target = dir / "target.txt";
  {
    std::ofstream(target) << "precious\n";
  }
  fs::create_symlink(target, path("linked"));
  irisgl::detail::pushEvent(LEFTALTKEY, 1);
  EXPECT_NE(errorOf(ColourSaveSetup, "linked"), 0);
  irisgl::detail::pushEvent(LEFTALTKEY, 0);
  std::ifstream t(target);
  std::getline(t, line);
  EXPECT_EQ(line, "precious");
  EXPECT_TRUE(fs::is_symlink(path("linked")));

  // A setup that cannot be opened: a system error, and nothing changes.
  CorrSetGamma(c(), 0, 1.5f);
  EXPECT_NE(errorOf(ColourLoadSetup, "absent"), 0);
  EXPECT_FLOAT_EQ(CorrGetGamma(c(), 0), 1.5f);
  // The library rows open the browser on the module's records.
  EXPECT_EQ(row("CorrectLoad").Data, &ColourLibraryLoad);
  EXPECT_EQ(row("CorrectSave").Data, &ColourLibrarySave);
  EXPECT_EQ(ColourLibraryLoad.Field.Change, ColourLoadSetup);
  EXPECT_EQ(ColourLibrarySave.Field.Change, ColourSaveSetup);
}

}  // namespace
