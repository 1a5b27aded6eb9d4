// The keyer module over a file-backed frame store: the menu table, start and end, the
// confirmed resets, the key colour sampling and its bars, the views against ImageMagick's
// composite, clip processing, and the setup files with their companions.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "channels/channel.h"
#include "colour/corr.h"
#include "imgproc/ip_buffer.h"
#include "keyer/keyModule.h"
#include "keyer/keyPipeline.h"
#include "keyer/keyer.h"
#include "platform/irisgl/device.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/viewer.h"
#include "tests/effects/module_fixture.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The 208 rows in table order.
const char* const Rows[] = {
    "KeySelect", "KeySame", "KeyEnd", "KeyDisplay", "KeyerCalledIndirect", "KeyProcess", "KeyResetAll", "KeySetMenu",
    "KeyMatteMenu", "KeyRangeMenu", "KeyLoad", "KeySave", "KeyRemove", "KeyShowFront", "KeyShowKeyIn", "KeyShowBack",
    "KeyShowKey", "KeyShowBackKey", "KeyShowResult", "KeyShowComp", "KeyCompColor", "KeyRectSample", "KeyYUVYHigh",
    "KeyYUVYLow", "KeyYUVUHigh", "KeyYUVULow", "KeyYUVVHigh", "KeyYUVVLow", "KeyYUVYHighTolerance",
    "KeyYUVYLowTolerance", "KeyYUVUHighTolerance", "KeyYUVULowTolerance", "KeyYUVVHighTolerance",
    "KeyYUVVLowTolerance", "KeyYUVYHighSoftness", "KeyYUVYLowSoftness", "KeyYUVUHighSoftness", "KeyYUVULowSoftness",
    "KeyYUVVHighSoftness", "KeyYUVVLowSoftness", "KeyYUVSampleTolY", "KeyYUVSampleTolU", "KeyYUVSampleTolV",
    "KeyYUVSetKeyColor", "KeyYUVPlotColor", "KeyYUVSetTolColor", "KeyYUVSetTolMore", "KeyYUVSetTolLess",
    "KeyYUVSetSoftColor", "KeyYUVSetSoftMore", "KeyYUVSetSoftLess", "KeyYUVUndo", "KeyYUVReset", "KeyRGBRHigh",
    "KeyRGBRLow", "KeyRGBGHigh", "KeyRGBGLow", "KeyRGBBHigh", "KeyRGBBLow", "KeyRGBRHighTolerance",
    "KeyRGBRLowTolerance", "KeyRGBGHighTolerance", "KeyRGBGLowTolerance", "KeyRGBBHighTolerance",
    "KeyRGBBLowTolerance", "KeyRGBRHighSoftness", "KeyRGBRLowSoftness", "KeyRGBGHighSoftness", "KeyRGBGLowSoftness",
    "KeyRGBBHighSoftness", "KeyRGBBLowSoftness", "KeyRGBSampleTolR", "KeyRGBSampleTolG", "KeyRGBSampleTolB",
    "KeyRGBSetKeyColor", "KeyRGBPlotColor", "KeyRGBSetTolColor", "KeyRGBSetTolMore", "KeyRGBSetTolLess",
    "KeyRGBSetSoftColor", "KeyRGBSetSoftMore", "KeyRGBSetSoftLess", "KeyRGBUndo", "KeyRGBReset", "KeyHLSHHigh",
    "KeyHLSHLow", "KeyHLSLHigh", "KeyHLSLLow", "KeyHLSSHigh", "KeyHLSSLow", "KeyHLSHHighTolerance",
    "KeyHLSHLowTolerance", "KeyHLSLHighTolerance", "KeyHLSLLowTolerance", "KeyHLSSHighTolerance",
    "KeyHLSSLowTolerance", "KeyHLSHHighSoftness", "KeyHLSHLowSoftness", "KeyHLSLHighSoftness", "KeyHLSLLowSoftness",
    "KeyHLSSHighSoftness", "KeyHLSSLowSoftness", "KeyHLSSampleTolH", "KeyHLSSampleTolL", "KeyHLSSampleTolS",
    "KeyHLSSetKeyColor", "KeyHLSPlotColor", "KeyHLSSetTolColor", "KeyHLSSetTolMore", "KeyHLSSetTolLess",
    "KeyHLSSetSoftColor", "KeyHLSSetSoftMore", "KeyHLSSetSoftLess", "KeyHLSUndo", "KeyHLSReset", "KeyGlobalSoftness",
    "KeyGlobalTolerance", "KeyDIFFMenu", "KeyDIFFMore", "KeyDIFFSoft", "KeyDIFFReset", "KeyHisto", "KeyHistoZoom",
    "KeyHistoMinInput", "KeyHistoMaxInput", "KeyHistoMinOutput", "KeyHistoMaxOutput", "KeyErodeWidth", "KeyErode",
    "KeyShrinkWidth", "KeyShrink", "KeyInvert", "KeyGain", "KeyLift", "KeyMatteFilter", "KeyMatteFilterWidth",
    "KeyMatteFilterHeight", "KeyMatteReset", "KeyPreview", "KeyCompMenu", "KeyFilterWidth", "KeyFilterHeight",
    "KeyFilter", "KeyDisplayProcess", "KeyFrontSlip", "KeyBackSlip", "KeyKeyInSlip", "KeyCrop", "KeyCropDraw",
    "KeyCallCorrectFront", "KeyCorrectFront", "KeySuppMenu", "KeyCurvesOn", "KeyCurves", "KeyCurvesSetMenu",
    "KeyCurvesEditMode", "KeyCurvesPlotColor", "KeyCurvesFrameAll", "KeyCurvesUndo", "KeyCurvesReset",
    "KeyCurvesResetSelected", "KeyMatteCurves", "KeyMatteCurvesSetMenu", "KeyMatteCurvesEditMode",
    "KeyMatteCurvesPlotColor", "KeyMatteCurvesFrameAll", "KeyMatteCurvesUndo", "KeyMatteCurvesReset",
    "KeyMatteCurvesResetSelected", "KeyMaskSelect", "KeyMask", "KeyMaskDraw", "KeyMaskAddShape", "KeyMaskRemoveShape",
    "KeyFeather", "KeyFeatherWidth", "KeyMaskInterpType", "KeyMaskReset", "KeyMaskFilter", "KeyMaskFilterWidth",
    "KeyMaskFilterHeight", "KeyChEdit", "KeyChMode", "KeyChSetKey", "KeyChRemoveKey", "KeyChUndo",
    "KeyChToggleViews", "KeyChFrameAll", "KeyChFrameSelection", "KeyChResetSelected", "KeyChResetAll",
    "KeyChCopyChannel", "KeyChPasteChannel", "KeyChInterpType", "KeyChExtrapType", "KeyChAutoKey", "KeyUpdateMode",
    "KeyFrame", "KeyFrames", "KeyTimeLine", "KeyFirst", "KeyPreviousKey", "KeyStepBackward", "KeyBackward",
    "KeyForward", "KeyStepForward", "KeyNextKey", "KeyLast"};
static_assert(std::size(Rows) == 208);

const MenuFunctionRecord* row(const char* name) {
  for (const MenuFunctionRecord* r = KeyMenuFunctions; r->Kind != MENU_END; ++r)
    if (std::strcmp(r->Name, name) == 0) return r;
  return nullptr;
}

NumericRecord field(int32_t value = 0, int32_t max = 10000) {
  NumericRecord r{};
  r.Value = value, r.Min = 0, r.Max = max, r.Step = 1;
  return r;
}

class KeyModule : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    for (auto& b : slots) b.assign(size_t{uint32_t(FramePageSize)} + 8, 0);
    sat.assign(size_t{uint32_t(FramePageSize)} * 2, 0);
    IP_Buffer = sat.data();
    uint8_t** pool[] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI,
                        &FrameJ, &FrameK, &FrameL, &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
    for (size_t i = 0; i < std::size(pool); ++i) *pool[i] = slots[i].data();
    if (!KeyViewer) KeyViewer = ViewingOpen();
    KeyBuildPipelineTables();
    KeyMatteCurveNumbers();
    KeyInstance = KeyOpen();
    KeyRows.frame = {{1}, {1}, {10000}, 1};
    KeyRows.frames = {{1}, {1}, {10000}, 1};
    KeyStart();
    k = KeyInstance;
  }
  void TearDown() override {
    KeyClose(&KeyInstance);
    KeyCurrent = nullptr;
    KeyBuffers = {};
    KeyIndirect = KeyCalledIndirect = 0;
    KeyEndCallback = nullptr;
    KeyIndirectLoaders = {};
    FrontClipPtr = BackClipPtr = MatteClipPtr = nullptr;
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    uint8_t** pool[] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI,
                        &FrameJ, &FrameK, &FrameL, &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
    for (uint8_t** p : pool) *p = nullptr;
    IP_Buffer = nullptr;
    ModuleFixture::TearDown();
  }
  // The pen pressed at image pixel (x, y), then lifted; a lifted sample first, so that a
  // loop's wait for a new press sees one.
  static void pressAt(float x, float y) {
    int16_t wx = 0, wy = 0;
    ViewingImageToWindow(x + 0.5f, y + 0.5f, &wx, &wy);
    pen({{wx, wy, 0}, {wx, wy, 800}, {wx, wy, 800}, {wx, wy, 0}});
  }
  static uint8_t* at(uint8_t* picture, int x, int y) { return picture + 3 * (size_t(y) * size_t(FrameWidth) + size_t(x)); }

  KeyStruct* k = nullptr;
  Bytes slots[17], sat;
};

// ---- the menu table ----

TEST_F(KeyModule, TheTableHoldsTheRowsInOrderWithTheirKinds) {
  for (int i = 0; i < 208; ++i) ASSERT_STREQ(KeyMenuFunctions[i].Name, Rows[i]) << i;
  EXPECT_EQ(KeyMenuFunctions[208].Kind, uint32_t(MENU_END));
  EXPECT_STREQ(KeyMenuFunctions[208].Name, "");
  struct Case {
    const char* name;
    uint32_t kind, attributes;
    int32_t value;
  } cases[] = {{"KeySelect", 16, 0x29a, 0},       {"KeySame", 16, 0x21a, 0},         {"KeyDisplay", 16, 0, 0},
               {"KeyerCalledIndirect", 256, 0x213, 1}, {"KeyProcess", 16, 0x1a, 0},    {"KeyResetAll", 16, 0x1a, 0},
               {"KeyRangeMenu", 512, 0x213, 0},   {"KeyLoad", 64, 0x28e, 0},        {"KeyShowFront", 512, 0x203, 0},
               {"KeyShowKeyIn", 512, 0x203, 2},   {"KeyShowBack", 512, 0x203, 1},   {"KeyShowKey", 512, 0x203, 4},
               {"KeyShowBackKey", 512, 0x203, 6}, {"KeyShowResult", 512, 0x203, 3}, {"KeyShowComp", 512, 0x203, 5},
               {"KeyCompColor", 4096, 0x206, 0},  {"KeyRectSample", 16, 0x213, 0},  {"KeyHLSSLow", 256, 0x213, 1},
               {"KeyRGBBLowSoftness", 512, 0x226, 0}, {"KeyYUVSampleTolV", 16, 0x213, 0},
               {"KeyHLSSetKeyColor", 16, 0xa, 0}, {"KeyRGBSetTolMore", 16, 0x1a, 0}, {"KeyYUVReset", 16, 0x1a, 0},
               {"KeyGlobalTolerance", 512, 0x226, 0}, {"KeyDIFFMenu", 512, 0x213, 0}, {"KeyDIFFMore", 256, 0x213, 1},
               {"KeyHisto", 16, 0x29a, 0},        {"KeyHistoZoom", 1024, 0x226, 0}, {"KeyMaskReset", 16, 0x1a, 0},
               {"KeyPreview", 16, 0x28e, 0},      {"KeyDisplayProcess", 256, 0x213, 1}, {"KeyChEdit", 16, 0x29a, 0},
               {"KeyChMode", 512, 0x21b, 0},      {"KeyFrame", 512, 0x226, 0}};
  for (const Case& c : cases) {
    const MenuFunctionRecord* r = row(c.name);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->Kind, c.kind) << c.name;
    EXPECT_EQ(r->Attributes, c.attributes) << c.name;
    EXPECT_EQ(r->Value, c.value) << c.name;
  }
  EXPECT_TRUE(bool(row("KeySame")->SecondAction));
  EXPECT_EQ(row("KeyDisplay")->Pick, ViewingMenuPickBuffer);
  EXPECT_EQ(row("KeyRGBRHigh")->Data, row("KeyRGBRLow")->Data) << "a component's two rows share its flag";
  EXPECT_EQ(row("KeyRGBSampleTolG")->Data, row("KeyRGBGLowTolerance")->Data);
  for (const char* name : {"KeySetMenu", "KeyRGBRLowTolerance", "KeyTimeLine", "KeyCompColor"})
    EXPECT_EQ(row(name)->Pick, MenuPickRect) << name;
}

// ---- start and end ----

TEST_F(KeyModule, TheStartTakesThePoolBuffersWithSpareTwoOfItsOwn) {
  const KeyBufferSet& b = KeyBuffers;
  EXPECT_EQ(b.backMatte, FrameH);
  EXPECT_EQ(b.spare[1], FrameQ);
  for (uint8_t* s : b.spare) EXPECT_NE(s, b.backMatte);
  EXPECT_EQ(b.matte, KeyMatteFromBuffer(FrameF));
  EXPECT_EQ(b.mask, KeyMatteFromBuffer(FrameJ));
  EXPECT_EQ(KeyCurrent, KeyInstance);
  EXPECT_EQ(KeyIndirect, 0);
}

TEST_F(KeyModule, ACancelledSelectionChangesNothing) {
  const KeyBufferSet before = KeyBuffers;
  KeyRows.frame.Value = 1;
  k->displayMode = 5;
  // The desktop's pick ends at once when the pen goes down outside every reel.
  pen({{1, 1, 0}, {1, 1, 800}, {1, 1, 0}});
  bool abandoned = false;
  try {
    KeySelect();
  } catch (const ErrorUnwind&) {
    abandoned = true;
  }
  EXPECT_TRUE(abandoned);
  EXPECT_EQ(std::memcmp(&before, &KeyBuffers, sizeof before), 0);
  EXPECT_EQ(k->displayMode, 5);
  EXPECT_EQ(KeyCurrent, KeyInstance);
}

namespace EndCalls {
int calls = 0;
int32_t frame = 0;
void end(int32_t f) {
  ++calls;
  frame = f;
}
}  // namespace EndCalls

TEST_F(KeyModule, TheEndCallsTheCallerOnceAndAsksOnlyOnTheSecondTitle) {
  KeyStruct* theirs = KeyOpen();
  auto call = [&](int32_t calledIndirect) {
    KeyIndirectCall(theirs, FrameA, FrameB, FrameD, FrameC, FrameE, FrameF, FrameG, FrameH, FrameI, FrameK, FrameP,
                    FrameO, 2, 4, nullptr, nullptr, nullptr, EndCalls::end, calledIndirect);
  };
  EndCalls::calls = 0;
  call(0);
  EXPECT_EQ(KeyCurrent, theirs);
  EXPECT_EQ(KeyBuffers.mask, KeyMatteFromBuffer(FrameE));
  EXPECT_EQ(KeyRows.frame.Value, 2);
  KeyEnd();
  KeyEnd();
  EXPECT_EQ(EndCalls::calls, 1);
  EXPECT_EQ(EndCalls::frame, 2);
  EXPECT_EQ(KeyIndirect, 0);

  // Called from a menu that waits: "Cancel" (title 1) asks, and a pick elsewhere declines.
  MenuItemRecord item{};
  item.TitleCurrent = 1;
  PickItem = &item;
  const int16_t callers = MenuCurrent;
  PushMenu(int16_t(callers + 1));  // the keyer's menu over the caller's
  call(1);
  pen({{1, 1, 0}, {1, 1, 800}, {1, 1, 0}});
  KeyEnd();
  EXPECT_EQ(EndCalls::calls, 1);
  EXPECT_EQ(KeyIndirect, 1);
  // "Done" (title 0) ends without asking.
  item.TitleCurrent = 0;
  KeyEnd();
  EXPECT_EQ(EndCalls::calls, 2);
  EXPECT_EQ(KeyCalledIndirect, 0);
  EXPECT_EQ(MenuCurrent, callers) << "back in the caller's menu";
  PickItem = nullptr;
  KeyClose(&theirs);
}

TEST_F(KeyModule, ADeclinedResetTakesNoBackupAndResetAllKeepsThePage) {
  k->rgb.keySet = 1;
  k->setMenu = 3, k->matteMenu = 2, k->keyRange = 1, k->displayMode = 6;
  KeyRows.frame.Value = 1;
  const int32_t index = KeyUndoIndex;
  pen({{1, 1, 0}, {1, 1, 800}, {1, 1, 0}});
  row("KeyRGBReset")->Action();
  EXPECT_EQ(KeyUndoIndex, index);
  EXPECT_EQ(k->rgb.keySet, 1);

  k->maskOn = 1, k->erodeOn = 1, k->punch = 0;
  KeyResetAll();
  EXPECT_NE(KeyUndoIndex, index);
  EXPECT_EQ(k->maskOn, 0);
  EXPECT_EQ(k->erodeOn, 0);
  EXPECT_EQ(k->punch, 1);
  EXPECT_EQ(k->rgb.keySet, 0);
  EXPECT_EQ(k->setMenu, 3);
  EXPECT_EQ(k->matteMenu, 2);
  EXPECT_EQ(k->keyRange, 1);
  EXPECT_EQ(k->displayMode, 6);
  EXPECT_EQ(KeyRows.frame.Value, 1);
}

// ---- sampling ----

TEST_F(KeyModule, ToleranceAndSoftnessFollowTheSampleRange) {
  struct Case {
    int32_t mode, lo, hi, key;
    int32_t lowSoft, lowTol, highTol, highSoft;  // before
    int32_t wantLowSoft, wantLowTol, wantHighTol, wantHighSoft;
  } cases[] = {
      // Widening below the key by more than tolerance and softness.
      {0, 50, 50, 100, 20, 10, 0, 0, 0, 50, 0, 0},
      // Widening within the soft ramp keeps its outer edge.
      {0, 85, 85, 100, 20, 10, 0, 0, 15, 15, 0, 0},
      // A sample equal to the key is looked at on both sides and changes nothing.
      {0, 100, 100, 100, 5, 5, 5, 5, 5, 5, 5, 5},
      // Widening above: the high side only.
      {0, 130, 130, 100, 0, 0, 10, 30, 0, 0, 30, 10},
      // A range over both sides at once.
      {0, 90, 140, 100, 0, 0, 0, 0, 0, 10, 40, 0},
      // Narrowing inside the low tolerance moves it and adds to the softness.
      {1, 95, 95, 100, 4, 20, 0, 0, 19, 5, 0, 0},
      // Narrowing inside the high tolerance.
      {1, 110, 110, 100, 0, 0, 30, 2, 0, 0, 10, 22},
      // Narrowing outside the tolerance changes nothing.
      {1, 70, 70, 100, 4, 20, 0, 0, 4, 20, 0, 0},
  };
  for (const Case& c : cases) {
    NumericRecord ls = field(c.lowSoft), lt = field(c.lowTol, 255), ht = field(c.highTol, 255), hs = field(c.highSoft);
    KeyToleranceFromSample(c.mode, c.lo, c.hi, c.key, &ls, &lt, &ht, &hs);
    EXPECT_EQ(ls.Value, c.wantLowSoft) << c.mode << " " << c.lo << ".." << c.hi;
    EXPECT_EQ(lt.Value, c.wantLowTol) << c.mode << " " << c.lo << ".." << c.hi;
    EXPECT_EQ(ht.Value, c.wantHighTol) << c.mode << " " << c.lo << ".." << c.hi;
    EXPECT_EQ(hs.Value, c.wantHighSoft) << c.mode << " " << c.lo << ".." << c.hi;
  }
  struct Soft {
    int32_t mode, s, key, lowTol, lowSoft, highSoft, highTol, wantLowSoft, wantHighSoft;
  } softs[] = {{0, 60, 100, 10, 5, 0, 0, 30, 0},   {0, 88, 100, 10, 5, 0, 0, 5, 0},
               {0, 150, 100, 0, 0, 10, 20, 0, 30}, {1, 88, 100, 10, 5, 0, 0, 2, 0},
               {1, 95, 100, 10, 5, 0, 0, 0, 0},    {1, 115, 100, 0, 0, 20, 10, 0, 5}};
  for (const Soft& c : softs) {
    NumericRecord lt = field(c.lowTol, 255), ls = field(c.lowSoft), hs = field(c.highSoft), ht = field(c.highTol, 255);
    KeySoftnessFromSample(c.mode, c.s, c.key, &lt, &ls, &hs, &ht);
    EXPECT_EQ(ls.Value, c.wantLowSoft) << c.mode << " " << c.s;
    EXPECT_EQ(hs.Value, c.wantHighSoft) << c.mode << " " << c.s;
    EXPECT_EQ(lt.Value, c.lowTol) << "tolerances stay";
    EXPECT_EQ(ht.Value, c.highTol) << "tolerances stay";
  }
  EXPECT_EQ(KeyHueNextToKey(250, 5), -6);
  EXPECT_EQ(KeyHueNextToKey(5, 250), 261);
  EXPECT_EQ(KeyHueNextToKey(133, 5), 133);
  EXPECT_EQ(KeyHueNextToKey(134, 5), -122);
}

TEST_F(KeyModule, AHueOfTwoFiftyAgainstKeyFiveIsBelowTheKeyForMoreButNotForTheSampleRow) {
  k->keyRange = 2;
  KeyCurrent = k;
  std::memset(KeyBuffers.converted, 0, size_t(FrameByteSize));
  at(KeyBuffers.converted, 10, 10)[0] = 250;
  KeyChannelSetValue(k->channels.hls.key1, 5);
  KeySpaceToFields(k->channels.hls, KeyRows.hls, KeySpaceKeyBytes[2]);
  KeySpaceFields& f = KeyRows.hls;
  k->hls.flag2 = k->hls.flag3 = 0;
  pressAt(10, 10);
  KeyToleranceDrag(0);
  EXPECT_EQ(f.lowTol[0].Value, 11) << "250 read as -6";
  EXPECT_EQ(f.highTol[0].Value, 0);
  EXPECT_EQ(ChGetCurrentValue(k->channels.hls.lowTol1), 11.0f);
  pressAt(10, 10);
  KeySampleComponent(0);
  EXPECT_EQ(f.highTol[0].Value, 245) << "250 read as it stands";
  // The channel-difference method keeps every range.
  k->keyRange = 3;
  pressAt(10, 10);
  KeyToleranceDrag(0);
  EXPECT_EQ(f.lowTol[0].Value, 11);
}

TEST_F(KeyModule, TheKeyColourIsTheRunningAverageOfThePixelsDraggedOver) {
  for (int x = 0; x < 4; ++x) {
    uint8_t* p = at(KeyBuffers.keyIn, x, 5);
    p[0] = uint8_t(10 * x), p[1] = 100, p[2] = uint8_t(200 + x);  // blue, green, red
  }
  int16_t wx[4], wy = 0;
  for (int x = 0; x < 4; ++x) ViewingImageToWindow(float(x) + 0.5f, 5.5f, &wx[x], &wy);
  pen({{wx[0], wy, 0}, {wx[0], wy, 800}, {wx[1], wy, 800}, {wx[2], wy, 800}, {wx[3], wy, 800}, {wx[3], wy, 0}});
  KeySetKeyColourRow(0);
  EXPECT_EQ(k->rgb.keySet, 1);
  EXPECT_EQ(int(ChGetCurrentValue(k->channels.rgb.key1)), 201);  // red: 201.5 truncated
  EXPECT_EQ(int(ChGetCurrentValue(k->channels.rgb.key2)), 100);
  EXPECT_EQ(int(ChGetCurrentValue(k->channels.rgb.key3)), 15);
  EXPECT_EQ(KeyRows.rgb.keyColour, 201u << 16 | 100u << 8 | 15u);
  // Pressed outside the picture nothing is sampled.
  k->yuv.keySet = 0;
  pen({{1, 1, 0}, {1, 1, 800}, {1, 1, 0}});
  KeySetKeyColourRow(1);
  EXPECT_EQ(k->yuv.keySet, 0);
}

TEST_F(KeyModule, ABoxAtTheTopRightCornerReadsNothingPastThePicture) {
  k->keyRange = 0;
  KeyCurrent = k;
  uint8_t* picture = KeyBuffers.converted;
  std::memset(picture, 100, size_t(FrameByteSize));
  // Whatever lies after the picture is poison: the frame buffer's spare bytes.
  std::memset(picture + FrameByteSize, 255, size_t(FramePageSize) - size_t(FrameByteSize));
  std::memset(picture + FrameByteSize, 0, 16);
  at(picture, FrameWidth - 1, FrameHeight - 1)[2] = 120;
  if (!KeySampleBox) KeySampleBox = LassoAllocate(LassoModeBox);
  LassoSet(KeySampleBox);
  LassoBoxSetCoordinates(FrameWidth - 2, FrameHeight - 2, FrameWidth, FrameHeight);
  LassoCurrent->Visible = 1;
  int32_t lo[3], hi[3];
  ASSERT_EQ(KeySampleBoxRange(&lo[0], &hi[0], &lo[1], &hi[1], &lo[2], &hi[2]), 1);
  EXPECT_EQ(lo[0], 100);  // red
  EXPECT_EQ(hi[0], 120);
  for (int c = 1; c < 3; ++c) {
    EXPECT_EQ(lo[c], 100);
    EXPECT_EQ(hi[c], 100);
  }
  LassoCurrent->Visible = 0;
  EXPECT_EQ(KeySampleBoxRange(&lo[0], &hi[0], &lo[1], &hi[1], &lo[2], &hi[2]), 0);
}

// ---- bars and swatch ----

TEST_F(KeyModule, BarMarksMapValuesOntoTheCanvas) {
  struct Case {
    int32_t index, space, k, sl, tl, th, sh, plotOn, p;
    KeyBarMarks want;
  } cases[] = {
      {2, 0, 0, 0, 0, 10, 5, 0, 9, {100, 111, 100, 107, -1}},
      // The white high mark of k = 200, Th = 100 lies past the canvas (R = 299).
      {1, 0, 200, 0, 20, 100, 0, 1, 255, {241, 335, 241, 335, 300}},
      // The hue bar is centred on the key: k = 0 puts the key at the centre, the plotted
      // hue 0 there too.
      {0, 2, 0, 10, 10, 10, 10, 1, 0, {184, 216, 192, 208, 200}},
      // Lightness and saturation bars map unshifted.
      {1, 2, 0, 0, 0, 0, 0, 1, 64, {100, 100, 100, 100, 150}},
  };
  for (const Case& c : cases) {
    const KeyBarMarks m = KeyRangeMarkPositions(100, 299, c.index, c.space, c.k, c.sl, c.tl, c.th, c.sh, c.plotOn, c.p);
    EXPECT_EQ(m.softLow, c.want.softLow) << c.index << " " << c.k;
    EXPECT_EQ(m.softHigh, c.want.softHigh) << c.index << " " << c.k;
    EXPECT_EQ(m.tolLow, c.want.tolLow) << c.index << " " << c.k;
    EXPECT_EQ(m.tolHigh, c.want.tolHigh) << c.index << " " << c.k;
    EXPECT_EQ(m.plot, c.want.plot) << c.index << " " << c.k;
  }
  EXPECT_GT(KeyBarX(100, 299, 300), 299) << "past the canvas, cut by the mask";
  // The hue ramp with k = 0 starts at hue 128 and wraps through red at its middle.
  EXPECT_EQ(KeyHueBarHue(0, 0), 128);
  EXPECT_EQ(KeyHueBarHue(0, 16), 3);
  EXPECT_EQ(KeyHueBarHue(0, 31), 127);
  EXPECT_EQ(KeyHueBarHue(200, 0), 72);
}

TEST_F(KeyModule, NoKeyColourDrawsNoBarAndNoSwatch) {
  k->keyRange = 0;
  KeyCurrent = k;
  k->rgb.keySet = 0;
  ButtonCanvasLeft = 10, ButtonCanvasRight = 109, ButtonCanvasBottom = 10, ButtonCanvasTop = 29;
  GraphicsScreen();
  cpack(0x00123456);
  clear();
  std::vector<uint32_t> before(100 * 20), after(100 * 20);
  lrectread(10, 10, 109, 29, before.data());
  KeyRangeBar(0);
  KeyKeyColourDisplay();
  lrectread(10, 10, 109, 29, after.data());
  EXPECT_EQ(before, after);
  // With a key colour the swatch shows it.
  k->rgb.keySet = 1;
  KeySetKeyRGB(10, 20, 30);
  KeyKeyColourDisplay();
  lrectread(10, 10, 109, 29, after.data());
  EXPECT_NE(after, before);
  std::vector<uint32_t> swatch(after.size());
  scrmask(10, 109, 10, 29);
  cpack(uint32_t(KeyPackColour(10, 20, 30)));
  clear();
  GraphicsScreenMask();
  lrectread(10, 10, 109, 29, swatch.data());
  EXPECT_EQ(after, swatch);
}

}  // namespace
