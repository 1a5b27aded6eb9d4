// The keyer module over a file-backed frame store: the menu table, start and end, the
// confirmed resets, the key colour sampling and its bars, the views against ImageMagick's
// composite, clip processing, and the setup files with their companions.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "channels/channel.h"
#include "colour/corr.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/mp.h"
#include "keyer/keyModule.h"
#include "keyer/keyPipeline.h"
#include "keyer/keyer.h"
#include "frames/memory.h"
#include "frames/frames.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "shell/keyboard.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "tests/support/back_buffer_mark.h"
#include "tests/effects/end_item_pick.h"
#include "tests/effects/module_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/run_program.h"
#include "tests/support/unwritable_channel.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string ReadFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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
    for (size_t i = 0; i < std::size(pool); ++i) *pool[i] = poolPointers[i] = slots[i].data();
    savedPool = FrameBuffers, savedTotal = MemoryTotalBuffers;
    FrameBuffers = poolPointers;
    MemoryTotalBuffers = 17;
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
    FrameBuffers = savedPool, MemoryTotalBuffers = savedTotal;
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

  // Clips of n frames for front (and key-in) and back, and the keyer started on them.
  void clips(int32_t n) {
    FrontClipPtr = MatteClipPtr = input(1, n);
    BackClipPtr = input(2, n);
    KeyStart();
  }
  Bytes frame(int32_t no) {
    Bytes picture(size_t(FramePageSize), 0);
    ::ReadFrame(no, picture.data());
    picture.resize(size_t(FrameByteSize));
    return picture;
  }

  KeyStruct* k = nullptr;
  Bytes slots[17], sat;
  uint8_t* poolPointers[17] = {};
  uint8_t** savedPool = nullptr;
  int16_t savedTotal = 0;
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

// The picture's display clears the viewer's window. On the Animation page that window stops short
// of the curve editor (175 right of the screen's centre, 494 on this 640-wide screen), so the
// editor drawn beside the picture stays; on the other pages, and after leaving, the viewer has
// its own window again.
TEST_F(KeyModule, TheAnimationPageKeepsThePictureLeftOfTheCurveEditor) {
  ViewingSetViewer(KeyViewer);
  const int32_t own = KeyViewer->WindowRight[1];
  ASSERT_GT(own, 560) << "the mark below lies inside the viewer's own window";
  const MenuFunctionRecord* display = row("KeyDisplay");
  ASSERT_NE(display, nullptr);
  // A mark right of the edge stands for the editor, drawn before the picture in the walk.
  auto markAndShow = [&](int32_t page) {
    return BackBufferMarkSurvives(560, 405, [&] {
      KeyRows.setMenu = page;
      display->Display();
    });
  };
  struct Case {
    int32_t page;
    int32_t right;  // the window's right edge after the display
    bool markKept;
  } cases[] = {{3, 494, true}, {0, own, false}, {3, 494, true}, {3, 494, true}, {1, own, false}, {3, 494, true},
               {2, own, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(markAndShow(c.page), c.markKept) << "page " << c.page;
    EXPECT_EQ(ViewingFrameBufferXX, c.right) << "page " << c.page;
    EXPECT_EQ(KeyViewer->WindowRight[1], c.right) << "page " << c.page;
    EXPECT_EQ(KeyViewer->WindowWidth[1], c.right - KeyViewer->WindowLeft[1] + 1) << "page " << c.page;
  }
  markAndShow(3);
  ASSERT_EQ(KeyViewer->WindowRight[1], 494);
  KeyEnd();
  EXPECT_EQ(KeyViewer->WindowRight[1], own) << "leaving gives the viewer its own window back";
  KeyRows.setMenu = 1;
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
  bool abandoned = false;
  try {
    KeyEnd();
  } catch (const ErrorUnwind&) {
    abandoned = true;
  }
  EXPECT_TRUE(abandoned) << "a refusal abandons the pick, so the menu stays";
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

// The End item as the shipped menu has it (two titles, PopMenu) over a caller's menu: leaving
// goes back to the caller once, with its end callback; a refused "Cancel" leaves the keyer on
// its menu, still keying for the caller.
TEST_F(KeyModule, TheEndItemLeavesForTheCallerOnlyWhenNotRefused) {
  MenuFunctionRecord* endRow = const_cast<MenuFunctionRecord*>(row("KeyEnd"));
  ASSERT_NE(endRow, nullptr);
  KeyStruct* theirs = KeyOpen();
  struct Case {
    const char* what;
    int16_t title;
    EndItemPick::Answer answer;
    bool left;
  } cases[] = {
      {"Done", 0, EndItemPick::NotAsked, true},
      {"Cancel, confirmed", 1, EndItemPick::Confirmed, true},
      {"Cancel, refused", 1, EndItemPick::Refused, false},
  };
  const int16_t savedMenu = MenuCurrent;
  const int16_t savedDepth = MenuStackPointer;
  constexpr int16_t callers = 5, module = 6;
  constexpr int16_t depth = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EndCalls::calls = 0;
    MenuStackPointer = depth;
    MenuCurrent = callers;
    PushMenu(module);
    KeyIndirectCall(theirs, FrameA, FrameB, FrameD, FrameC, FrameE, FrameF, FrameG, FrameH, FrameI, FrameK, FrameP,
                    FrameO, 3, 4, nullptr, nullptr, nullptr, EndCalls::end, 1);
    EXPECT_EQ(EndItemPick::pick(endRow, c.title, c.answer), !c.left) << "a refusal abandons the pick";
    EXPECT_EQ(MenuCurrent, c.left ? callers : module);
    EXPECT_EQ(MenuStackPointer, c.left ? depth : depth + 1);
    EXPECT_EQ(EndCalls::calls, c.left ? 1 : 0);
    EXPECT_EQ(KeyIndirect, c.left ? 0 : 1);
    EXPECT_EQ(KeyCalledIndirect, c.left ? 0 : 1);
    EXPECT_EQ(KeyEndCallback, c.left ? nullptr : &EndCalls::end);
    if (c.left) {
      EXPECT_EQ(EndCalls::frame, 3);
      continue;
    }
    EXPECT_EQ(KeyCurrent, theirs);
    // Still keying for the caller: a later Done leaves once.
    EXPECT_FALSE(EndItemPick::pick(endRow, 0, EndItemPick::NotAsked));
    EXPECT_EQ(MenuCurrent, callers);
    EXPECT_EQ(MenuStackPointer, depth);
    EXPECT_EQ(EndCalls::calls, 1);
    EXPECT_EQ(KeyIndirect, 0);
  }
  MenuCurrent = savedMenu;
  MenuStackPointer = savedDepth;
  KeyCurrent = KeyInstance;
  KeyClose(&theirs);
}

namespace SpanAtEnd {
int32_t box = -1;
void end(int32_t) { box = MpSpanModeBox; }
}  // namespace SpanAtEnd

// The key's crop box is handed to the workers (MpSpanSetBox(1) + MpSpanSetCrop, as KeyApplyCrop
// leaves it): leaving the keyer, directly or back to a caller, gives the whole frame back.
TEST_F(KeyModule, LeavingPutsTheWorkersBackOnTheWholeFrame) {
  KeyStruct* theirs = KeyOpen();
  for (const bool indirect : {false, true}) {
    SCOPED_TRACE(indirect ? "back to a caller" : "direct");
    SpanAtEnd::box = -1;
    if (indirect)
      KeyIndirectCall(theirs, FrameA, FrameB, FrameD, FrameC, FrameE, FrameF, FrameG, FrameH, FrameI, FrameK, FrameP,
                      FrameO, 2, 4, nullptr, nullptr, nullptr, SpanAtEnd::end, 0);
    MpSpanSetBox(1);
    MpSpanSetCrop(0, 0, 20, 20);
    KeyEnd();
    EXPECT_EQ(MpSpanModeBox, 0);
    EXPECT_EQ(MpCropWidth, FrameWidth);
    EXPECT_EQ(MpCropHeight, FrameHeight);
    if (indirect) {
      EXPECT_EQ(SpanAtEnd::box, 0) << "the caller already has the whole frame";
    }
    MpSpanSetBox(0);
  }
  KeyClose(&theirs);
}

// The front correction lends the colour module the keyer's spares; an indirect keyer's are its
// own converted key-in and front and back mattes. What the colour module writes there for one
// frame must not become the key-in of the matte at the next, nor of the view after the edit.
namespace CorrectFront {
struct Handed {
  uint8_t* work[4];  // hue source, source, output, 32-bit back
  ColourLoader matte;
} handed{};
void spy(Correction*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t* hueSource, uint8_t* source,
         uint8_t* output, uint8_t* back32, ColourLoader, ColourLoader, ColourLoader matte, ColourSink,
         ColourEndCallback, int32_t, int32_t, int32_t, int32_t, ColourShowResult, void*) {
  handed = {{hueSource, source, output, back32}, matte};
}
Bytes keyIn;  // left half blue, right half red
int32_t loads = 0;
int32_t held(int32_t, uint8_t* buffer) {
  if (loads++) return 0;
  std::memcpy(buffer, keyIn.data(), keyIn.size());
  return 1;
}
int32_t reloaded(int32_t, uint8_t* buffer) {
  ++loads;
  std::memcpy(buffer, keyIn.data(), keyIn.size());
  return 1;
}
int32_t unchanged(int32_t, uint8_t*) { return 0; }
}  // namespace CorrectFront

TEST_F(KeyModule, TheCorrectionsMatteIsPulledFromTheKeyInWhateverTheColourModuleWrites) {
  using namespace CorrectFront;
  keyIn.assign(size_t(FrameByteSize), 0);
  for (int32_t p = 0; p < FramePixelSize; ++p) keyIn[3 * size_t(p) + (p % FrameWidth < FrameWidth / 2 ? 0 : 2)] = 255;
  struct Case {
    const char* name;
    bool indirect;
    KeyInputLoader keyInLoader;
  } cases[] = {{"direct", false, nullptr}, {"indirect, key-in held", true, held},
               {"indirect, key-in reloaded", true, reloaded}};
  struct Seen {
    Bytes matte[2], view;
  } seen[std::size(cases)];
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    KeyStruct* theirs = KeyOpen();
    theirs->keyRange = 0;
    theirs->rgb.keySet = 1;
    theirs->displayMode = 3;
    loads = 0;
    if (c.indirect) {
      KeyIndirectCall(theirs, FrameA, FrameB, FrameD, FrameC, FrameE, FrameF, FrameG, FrameH, FrameI, FrameK, FrameP,
                      FrameO, 1, 4, unchanged, unchanged, c.keyInLoader, nullptr, 0);
    } else {
      KeyClose(&KeyInstance);
      KeyInstance = theirs;
      KeyStart();
      std::memcpy(KeyBuffers.keyIn, keyIn.data(), keyIn.size());  // the direct keyer holds it
      KeyRows.frames.Value = KeyRows.frame.Max = 4;
      KeyDirty.keyInStale = KeyDirty.matteStale = 1;
    }
    // An RGB key on pure blue, and the gain animated so that the matte is pulled again at frame
    // 2; a matte of 0 and 255 only is the same at every gain.
    KeySpaceChannels& rgb = KeyCurrent->channels.rgb;
    ChSetValue(rgb.key1, 0), ChSetValue(rgb.key2, 0), ChSetValue(rgb.key3, 255);
    for (ChannelStruct* t : {rgb.lowTol1, rgb.highTol1, rgb.lowTol2, rgb.highTol2, rgb.lowTol3, rgb.highTol3})
      ChSetValue(t, 20);
    ChannelStruct* gain = KeyCurrent->channels.gain;
    ChSetValue(gain, 130), ChKey(gain, 4, 1);
    ChSetValue(gain, 100), ChKey(gain, 1, 1);
    KeyToMenus();
    KeyBuildLuts();
    KeyColourEntry = spy;
    KeyCallCorrectFront();
    // Two processed frames: the matte loaded, then the colour module's buffers written.
    for (int32_t f = 1; f <= 2; ++f) {
      seen[i].matte[f - 1].assign(size_t{uint32_t(FrameBufferSize)}, 0);
      handed.matte(f, seen[i].matte[f - 1].data());
      for (uint8_t* w : handed.work) std::memset(w, 0x80, size_t{uint32_t(FrameBufferSize)});
    }
    KeyCorrectEnd(2, nullptr);
    seen[i].view.assign(KeyBuffers.view, KeyBuffers.view + FrameByteSize);
    const Bytes& m = seen[i].matte[0];
    EXPECT_EQ((std::vector<int>{m[0], m[3 * size_t(FrameWidth - 1)]}), (std::vector<int>{0, 255})) << "the key keys";
    if (c.indirect) {
      EXPECT_GE(loads, 3) << "the key-in was asked for at each frame and at the end";
      EXPECT_TRUE(seen[i].matte[0] == seen[0].matte[0]);
      EXPECT_TRUE(seen[i].matte[1] == seen[0].matte[1]) << "frame 2";
      EXPECT_TRUE(seen[i].view == seen[0].view) << "the view after the edit";
    }
    KeyColourEntry = ColourIndirectCall;
    KeyCorrectingFront = 0;
    KeyIndirect = 0;
    KeyIndirectLoaders = {};
    if (c.indirect) KeyClose(&theirs);
    KeyCurrent = KeyInstance;
  }
  EXPECT_TRUE(seen[0].matte[1] == seen[0].matte[0]) << "the gain leaves a matte of 0 and 255 as it is";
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

// The plot rows sample only presses inside the viewer: zoomed, the picture goes on under the
// menu, and a press there must leave the plot where it was.
TEST_F(KeyModule, PlotRowsSampleOnlyInsideTheViewer) {
  KeyCurrent = k;
  k->keyRange = 0;
  for (int i = 0; i < FrameWidth * FrameHeight; ++i) {
    uint8_t* front = KeyBuffers.front + 3 * i;
    front[0] = 0, front[1] = 255, front[2] = 0;  // green
    std::memset(KeyBuffers.converted + 3 * i, 90, 3);
    KeyBuffers.matte[i] = 200;
  }
  struct ZoomBack {
    ~ZoomBack() { VuSetZoom(1); }
  } zoomBack;
  VuSetZoom(16);
  int16_t outX = -1, outY = -1;
  for (int y = 0; y < 480 && outX < 0; ++y)
    for (int x = 0; x < 640 && outX < 0; ++x) {
      float ix = 0, iy = 0;
      if (!ViewingInside(float(x), float(y)) && ViewingWindowToImage(int16_t(x), int16_t(y), &ix, &iy) && ix >= 0 &&
          iy >= 0 && int(ix) < FrameWidth && int(iy) < FrameHeight)
        outX = int16_t(x), outY = int16_t(y);
    }
  ASSERT_GE(outX, 0) << "no point of the picture lies outside the viewer";
  int16_t inX = 0, inY = 0;
  ViewingImageToWindow(float(FrameWidth) / 2 + 0.5f, float(FrameHeight) / 2 + 0.5f, &inX, &inY);
  ASSERT_TRUE(ViewingInside(inX, inY));
  struct Case {
    const char* row;
    void (*plot)();
    int32_t* value;
    int32_t want;
  } cases[] = {{"KeyCurvesPlotColor", KeyCurvesPlotColor, &k->curvesPlotHue, 128},
               {"KeyMatteCurvesPlotColor", KeyMatteCurvesPlotColor, &k->matteCurvesPlotLevel, 200},
               {"KeyRGBPlotColor", KeyPlotColour, &k->rgb.plot1, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    *c.value = 7;
    pen({{outX, outY, 0}, {outX, outY, 800}, {outX, outY, 800}, {outX, outY, 0}});
    c.plot();
    EXPECT_EQ(*c.value, 7) << "a press outside the viewer";
    pen({{inX, inY, 0}, {inX, inY, 800}, {inX, inY, 800}, {inX, inY, 0}});
    c.plot();
    EXPECT_EQ(*c.value, c.want) << "a press inside the viewer";
  }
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

// ---- views ----

// The front and back with a key-in whose blue channel makes every matte level.
void gradients(int w, int h) {
  std::mt19937 random(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = 3 * (size_t(y) * size_t(w) + size_t(x));
      for (int c = 0; c < 3; ++c) {
        KeyBuffers.front[i + size_t(c)] = uint8_t(random());
        KeyBuffers.back[i + size_t(c)] = uint8_t(random());
      }
      KeyBuffers.keyIn[i] = uint8_t(x * 255 / (w - 1));
      KeyBuffers.keyIn[i + 1] = uint8_t(y * 255 / (h - 1));
      KeyBuffers.keyIn[i + 2] = 60;
    }
}

// A picture as a binary PPM (or PGM for one byte a pixel), rows top first.
void writePnm(const fs::path& path, const uint8_t* picture, int w, int h, int bytes, int stride) {
  std::ofstream out(path, std::ios::binary);
  out << (bytes == 1 ? "P5" : "P6") << "\n" << w << " " << h << "\n255\n";
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = picture + (size_t(y) * size_t(w) + size_t(x)) * size_t(stride);
      if (bytes == 1) out.put(char(p[0]));
      else out.put(char(p[2])), out.put(char(p[1])), out.put(char(p[0]));
    }
}

Bytes readPpm(const fs::path& path, int w, int h) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int fw = 0, fh = 0, max = 0;
  in >> magic >> fw >> fh >> max;
  in.get();
  Bytes top(size_t(w) * size_t(h) * 3);
  in.read(reinterpret_cast<char*>(top.data()), std::streamsize(top.size()));
  EXPECT_TRUE(in && fw == w && fh == h) << path;
  Bytes rows(top.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        rows[3 * (size_t(y) * size_t(w) + size_t(x)) + size_t(c)] =
            top[3 * (size_t(h - 1 - y) * size_t(w) + size_t(x)) + size_t(2 - c)];
  return rows;
}

TEST_F(KeyModule, ResultAndCompEqualTheFrontOverTheBackByTheFrontMatte) {
  const char* convert = "/usr/bin/convert";
  if (access(convert, X_OK) != 0) GTEST_SKIP() << "ImageMagick missing";
  const int w = FrameWidth, h = FrameHeight;
  gradients(w, h);
  k->keyRange = 3;
  k->correctFront = 0;
  KeyCurrent = k;
  KeyBuildAlphaPicture(KeyBuffers.backMatte, KeyBuffers.back, 0, 0);
  KeyBuildChanTable();
  KeyBuildOutputLut();
  KeyMarkAllStale();
  const fs::path dir = fs::path(ZELKO_TEST_TMP) / "key-views";
  fs::create_directories(dir);
  for (int mode : {3, 5}) {
    k->displayMode = mode;
    k->compColour = 0x00306090;
    KeyDirty.frontStale = 1;
    KeyRender();
    Bytes alpha(size_t(w) * size_t(h));
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = KeyBuffers.frontMatte[4 * i];
    size_t partial = 0;
    for (uint8_t a : alpha) partial += a > 0 && a < 255;
    ASSERT_GT(partial, alpha.size() / 4) << "the matte has soft levels";
    writePnm(dir / "front.ppm", KeyBuffers.front, w, h, 3, 3);
    writePnm(dir / "matte.pgm", alpha.data(), w, h, 1, 1);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    std::vector<std::string> under = {convert, "-size", size, "xc:#906030", (dir / "under.ppm").string()};
    if (mode == 3) writePnm(dir / "under.ppm", KeyBuffers.back, w, h, 3, 3);
    else ASSERT_EQ(RunProgram(under, (dir / "err.txt").string()), 0);
    ASSERT_EQ(RunProgram({convert, (dir / "front.ppm").string(), (dir / "matte.pgm").string(), "-alpha", "off",
                          "-compose", "CopyOpacity", "-composite", "PNG32:" + (dir / "keyed.png").string()},
                         (dir / "err.txt").string()),
              0);
    ASSERT_EQ(RunProgram({"/usr/bin/composite", "-compose", "over", (dir / "keyed.png").string(),
                          (dir / "under.ppm").string(), "-depth", "8", (dir / "over.ppm").string()},
                         (dir / "err.txt").string()),
              0);
    const Bytes want = readPpm(dir / "over.ppm", w, h);
    int worst = 0;
    for (size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(int(want[i]) - int(KeyBuffers.result[i])));
    EXPECT_LE(worst, 1) << "mode " << mode;
  }
}

TEST_F(KeyModule, F3ShowsTheKeyAndCompNeverReadsTheBackClip) {
  clips(3);
  KeyViewKey(F3KEY);
  EXPECT_EQ(k->displayMode, 4);
  KeyViewKey(F4KEY);
  EXPECT_EQ(k->displayMode, 3);
  KeyViewKey(F1KEY);
  EXPECT_EQ(k->displayMode, 0);
  const int32_t backFrames[3] = {no(BackClipPtr, 0), no(BackClipPtr, 1), no(BackClipPtr, 2)};
  KeyRows.displayMode = 5;
  KeyShowMode();
  served.clear();
  for (int32_t f = 1; f <= 3; ++f) {
    KeyRows.frame.Value = f;
    KeyLoadInputs();
    KeyRender();
  }
  for (int32_t n : served)
    for (int32_t b : backFrames) EXPECT_NE(n, b) << "the back was read";
  EXPECT_FALSE(served.empty());
}

// ---- processing ----

TEST_F(KeyModule, ProcessingWritesFromTheCurrentFrameToTheLast) {
  clips(10);
  k->displayMode = 4;
  KeyRows.frame.Value = 5;
  EXPECT_EQ(errorOf(KeyDoProcess), 0);
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 6);
  EXPECT_EQ(KeyRows.frame.Value, 10);
  EXPECT_EQ(KeyBuffers.view, FrameF) << "the view slot is back";
  // From past the last frame an empty clip is made.
  KeyRows.frame.Value = 11;
  EXPECT_EQ(errorOf(KeyDoProcess), 0);
  EXPECT_EQ(DestinationClipPtr->Frames, 0);
  expectCountsMatchHolders();
}

TEST_F(KeyModule, EachDisplayModeWritesItsPicture) {
  clips(2);
  // A key-in whose red byte makes the channel difference soft.
  for (int i = 0; i < 2; ++i) {
    Bytes picture(size_t(FramePageSize), 0);
    for (int p = 0; p < FramePixelSize; ++p) {
      picture[size_t(3 * p)] = uint8_t(p % 256);
      picture[size_t(3 * p + 2)] = uint8_t((p * 7) % 256);
    }
    ::WriteFrame(no(FrontClipPtr, i), picture.data());
  }
  k->keyRange = 3;
  Bytes frontMatte, backMatte, keyed;
  for (int mode : {4, 0, 1, 2, 6, 3, 5}) {
    k->displayMode = mode;
    KeyRows.frame.Value = 1;
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    ASSERT_EQ(errorOf(KeyDoProcess), 0) << mode;
    ASSERT_EQ(DestinationClipPtr->Frames, 2) << mode;
    const Bytes last = frame(DestinationClipPtr->Frame[1].No);
    if (mode == 4) frontMatte = last;
    else if (mode == 3 || mode == 5) EXPECT_EQ(last, Bytes(KeyBuffers.result, KeyBuffers.result + FrameByteSize)) << mode;
    else backMatte = last;
    if (mode != 4 && mode != 3 && mode != 5) {
      for (size_t i = 0; i < last.size(); ++i) ASSERT_EQ(last[i], 255 - frontMatte[i]) << mode << " at " << i;
    }
  }
  size_t soft = 0;
  for (uint8_t v : frontMatte) soft += v > 0 && v < 255;
  EXPECT_GT(soft, frontMatte.size() / 4);
}

TEST_F(KeyModule, APressEndsProcessingWithErrorFiveAndKeepsTheFrames) {
  clips(6);
  k->displayMode = 3;
  k->cropOn = 1;
  KeyRows.frame.Value = 2;
  // The release the process waits for, then a press at the first frame's check.
  pen({{1, 1, 0}, {1, 1, 800}});
  EXPECT_EQ(errorOf(KeyDoProcess), 5);
  EXPECT_EQ(DestinationClipPtr->Frames, 1);
  EXPECT_GE(DestinationClipPtr->Frame[0].No, FramesDataFrames);
  EXPECT_EQ(KeyRows.frame.Value, 2);
  EXPECT_EQ(k->cropOn, 1);
  EXPECT_EQ(KeyNoHistogram, 0);
  expectCountsMatchHolders();
}

TEST_F(KeyModule, AFullPartitionLeavesTheKeyerAsItFoundIt) {
  clips(4);
  k->displayMode = 4;
  k->cropOn = 1;
  KeyRows.frame.Value = 1;
  std::vector<int32_t> taken;
  for (int32_t n = ::allocFreeFrame(); n >= 0; n = ::allocFreeFrame()) taken.push_back(n);
  // Room for two frames only.
  for (int i = 0; i < 2; ++i) {
    decFrameRef(taken.back());
    taken.pop_back();
  }
  EXPECT_EQ(errorOf(KeyDoProcess), 113);
  EXPECT_EQ(DestinationClipPtr->Frames, 2);
  for (int i = 0; i < 2; ++i) EXPECT_GE(DestinationClipPtr->Frame[i].No, FramesDataFrames);
  EXPECT_EQ(k->cropOn, 1);
  EXPECT_EQ(KeyNoHistogram, 0);
  EXPECT_EQ(KeyBuffers.view, FrameF);
  for (int32_t n : taken) decFrameRef(n);
  expectCountsMatchHolders();
}

// A result frame whose entry cannot be made (no destination clip, or its entry array at its
// limit) ends the run with its error after the frames written, and the store keeps no frame
// that no entry holds.
TEST_F(KeyModule, AnEntryTheClipCannotTakeLeavesNoFrameTaken) {
  clips(4);
  expectABrokenResultClipKeepsNoFrame(
      [&] {
        k->displayMode = 3;
        KeyRows.frame.Value = 1;
      },
      KeyDoProcess);
}

// An input frame that cannot be read ends the run with error 116. The frame taken for the
// failed frame stays in the result clip, so deleting that clip gives back every frame taken.
TEST_F(KeyModule, AFailedReadLeavesEveryTakenFrameInTheClip) {
  clips(6);
  static int32_t failOn;
  failOn = -1;
  ModelNeighbours.ReadFrame = [](int32_t no, void* b) {
    if (no == failOn) {
      failOn = -1;
      ErrorFatal(116, "injected");
    }
    ::ReadFrame(no, b);
  };
  struct Case {
    int mode;       // 3 keyed, 4 front matte (cached), 6 back matte (cached)
    int32_t index;  // the front entry whose read fails
  };
  for (Case c : {Case{3, 0}, Case{3, 3}, Case{4, 0}, Case{4, 3}, Case{6, 0}, Case{6, 3}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.index);
    const int32_t free = getNbFreeFrames();
    k->displayMode = c.mode;
    KeyRows.frame.Value = 1;
    KeyRows.frames.Value = 6;
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    failOn = no(FrontClipPtr, c.index);
    EXPECT_EQ(errorOf(KeyDoProcess), 116);
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, c.index + 1);
    for (int32_t i = 0; i < DestinationClipPtr->Frames; ++i) EXPECT_GE(no(DestinationClipPtr, i), FramesDataFrames) << i;
    for (int16_t n = 0; n < Reel[DestinationReel].ClipCount; ++n)
      if (Clip[DestinationReel][n] == DestinationClipPtr) ClipDelete(DestinationReel, n);
    EXPECT_EQ(getNbFreeFrames(), free);
  }
}

namespace CropOutside {
int32_t grey(int32_t, uint8_t* buffer) {
  std::memset(buffer, 100, size_t(FrameByteSize));
  return 1;
}
}  // namespace CropOutside

// With the crop box on only the box is keyed. Outside it the front and back mattes hold the
// cleared matte through their curves, not what the buffers held before: another module's
// leftovers at either start, the whole matte of the last frame after processing.
TEST_F(KeyModule, OutsideTheCropBoxTheMattesHoldTheClearedMatte) {
  clips(3);
  Bytes picture(size_t(FramePageSize), 0);
  CropOutside::grey(0, picture.data());
  for (int32_t i = 0; i < 3; ++i) ::WriteFrame(no(FrontClipPtr, i), picture.data());
  // Grey: the channel difference on blue keeps every pixel, matte 255.
  k->keyRange = 3;
  k->chanChannel = 2;
  // The front curve lifted, level 0 to 100, so that the outside goes through a curve.
  ChannelStruct* front = k->matteCurves.curve[0];
  ChClear(front);
  ChSetInterpType(front, ChInterpLinear);
  ChSetValue(front, 100.0f);
  ChKey(front, 0.0f, 1);
  ChSetValue(front, 255.0f);
  ChKey(front, 255.0f, 1);
  k->cropOn = 1;
  k->cropX1 = 5, k->cropY1 = 5, k->cropX2 = 20, k->cropY2 = 20;
  const size_t in = size_t(10 * FrameWidth + 10), out = size_t(30 * FrameWidth + 40);
  enum Path { Start, Process, Indirect };
  for (const Path path : {Start, Process, Indirect})
    for (const int mode : {3, 4}) {
      SCOPED_TRACE(testing::Message() << (path == Start ? "start" : path == Process ? "process" : "indirect")
                                      << ", mode " << mode);
      k->displayMode = mode;
      KeyRows.frame.Value = 1;
      CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
      for (uint8_t* leftover : {FrameG, FrameH}) std::memset(leftover, 0x77, size_t(FramePageSize));
      if (path == Start) {
        KeyStart();
      } else if (path == Indirect) {
        KeyIndirectCall(k, FrameA, FrameB, FrameD, FrameC, FrameE, FrameF, FrameG, FrameH, FrameI, FrameK, FrameP,
                        FrameO, 1, 3, CropOutside::grey, CropOutside::grey, CropOutside::grey, nullptr, 0);
      } else {
        KeyApplyCrop();
        ASSERT_EQ(errorOf(KeyDoProcess), 0);
      }
      KeyUpdateView();
      const Bytes got = {KeyBuffers.frontMatte[4 * out], KeyBuffers.backMatte[4 * out], KeyBuffers.view[3 * out]};
      const uint8_t* c0 = KeyMatteCurveTables[0].bytes;
      const uint8_t* c1 = KeyMatteCurveTables[1].bytes;
      ASSERT_EQ(c0[0], 100);
      EXPECT_EQ(KeyBuffers.matte[in], 255);
      EXPECT_EQ(KeyBuffers.matte[out], 0);
      EXPECT_EQ(KeyBuffers.frontMatte[4 * in], c0[255]);
      EXPECT_EQ(KeyBuffers.backMatte[4 * in], c1[255]);
      EXPECT_EQ(got, (Bytes{c0[0], c1[0], KeyGreyRamp[mode == 4 ? c0[0] : c1[0]][0]}));
      KeyIndirect = 0;
    }
}

TEST_F(KeyModule, AnIndirectKeyerDoesNotProcess) {
  KeyStruct* theirs = KeyOpen();
  KeyIndirectCall(theirs, FrameA, FrameB, FrameD, FrameC, FrameE, FrameF, FrameG, FrameH, FrameI, FrameK, FrameP,
                  FrameO, 1, 3, nullptr, nullptr, nullptr, nullptr, 0);
  DestinationClipPtr = nullptr;
  EXPECT_EQ(errorOf(KeyDoProcess), 0);
  EXPECT_EQ(DestinationClipPtr, nullptr);
  KeyIndirect = 0;
  KeyClose(&theirs);
}

// ---- setup files ----

class KeyFiles : public KeyModule {
 protected:
  void SetUp() override {
    KeyModule::SetUp();
    dir = fs::path(ZELKO_TEST_TMP) / "key-files";
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("TZ", "UTC", 1);
    tzset();
    KeyClock = [] { return 86400L; };
    SystemScaleSetups = 0;
  }
  void TearDown() override {
    KeyClock = [] { return long(std::time(nullptr)); };
    SystemScaleSetups = 0;
    KeyModule::TearDown();
  }
  std::string path(const char* name) { return (dir / name).string(); }
  // A setup file of the given body lines after the header.
  std::string setup(const char* name, const std::string& body) {
    const std::string p = path(name);
    std::ofstream(p) << "KeyFileVersion 1.1\nCreationDate Fri Jan  2 00:00:00 1970\n\n\n" << body;
    return p;
  }
  fs::path dir;
};

TEST_F(KeyFiles, ASetupSavedAtAFixedClockEqualsTheGoldenFileAndItsCompanionsReadBack) {
  KeyCurrent = k;
  k->keyRange = 2, k->displayMode = 5, k->punch = 0, k->compColour = 0x00102030;
  k->hls.keySet = 1, k->hls.flag2 = 0, k->chanChannel = 1, k->curvesSupp = 1, k->maskMode = 1;
  k->cropX1 = 2, k->cropY1 = 3, k->cropX2 = 40, k->cropY2 = 30;
  ChSetValue(k->channels.hls.key1, 17);
  ChKey(k->channels.erodeWidth, 4, 1);
  ChSetValue(k->channels.erodeWidth, 3);
  CorrSetBrightness(k->frontCorrection, 0, 120.0f);
  LassoSet(k->maskLasso);
  LassoCurrent->Poly.NbPoints = 3;
  LassoCurrent->Poly.Points[0] = {1, 1}, LassoCurrent->Poly.Points[1] = {20, 1}, LassoCurrent->Poly.Points[2] = {5, 9};
  LassoKeyAdd(1);
  ASSERT_EQ(KeySaveSetup(k, path("a.key").c_str()), 1);
  EXPECT_STREQ(k->name, path("a.key").c_str());
  // ZELKO_UPDATE_GOLDEN=1 takes the new file (look at it first).
  const fs::path want = fs::path(ZELKO_SOURCE_DIR) / "tests/keyer/fixtures/key_setup.key";
  if (getenv("ZELKO_UPDATE_GOLDEN")) fs::copy_file(path("a.key"), want, fs::copy_options::overwrite_existing);
  const std::string golden = ReadFileText(want);
  EXPECT_EQ(ReadFileText(path("a.key")), golden);
  ASSERT_TRUE(fs::exists(path("a.key.Front.correct")));
  ASSERT_TRUE(fs::exists(path("a.key.Mask")));

  KeyStruct* back = KeyOpen();
  ASSERT_EQ(KeyLoadSetup(back, path("a.key").c_str()), 1);
  EXPECT_EQ(back->keyRange, 2);
  EXPECT_EQ(back->displayMode, 5);
  EXPECT_EQ(back->punch, 0);
  EXPECT_EQ(back->compColour, 0x00102030u);
  EXPECT_EQ(back->hls.keySet, 1);
  EXPECT_EQ(back->hls.flag2, 0);
  EXPECT_EQ(back->chanChannel, 1);
  EXPECT_EQ(back->curvesSupp, 1);
  EXPECT_EQ(back->maskMode, 1);
  EXPECT_EQ(back->cropX2, 40);
  EXPECT_EQ(ChGetCurrentValue(back->channels.hls.key1), 17.0f);
  EXPECT_EQ(ChGetInterpolatedValue(back->channels.erodeWidth, 4), ChGetInterpolatedValue(k->channels.erodeWidth, 4));
  EXPECT_FLOAT_EQ(CorrGetBrightness(back->frontCorrection, 0), 120.0f);
  LassoSet(back->maskLasso);
  ASSERT_EQ(LassoCurrent->NbKeys, 1);
  EXPECT_EQ(LassoCurrent->Keys[0].Poly->NbPoints, 3);
  EXPECT_FLOAT_EQ(LassoCurrent->Keys[0].Poly->Points[1].x, 20);
  KeyClose(&back);
}

// A setup and its companions are saved together or not at all: a save whose front
// correction or mask does not reach its file keeps all three files as they were.
TEST_F(KeyFiles, AFailedCompanionKeepsTheSetupAndBothCompanions) {
  const char* const names[] = {"a.key", "a.key.Front.correct", "a.key.Mask"};
  const char* const fresh[] = {"b.key", "b.key.Front.correct", "b.key.Mask"};
  KeyCurrent = k;
  struct Case {
    const char* what;
    int failing;  // the file past the limit: 1 front correction, 2 mask
    int maskKeys;
  };
  for (const Case& c : {Case{"front correction", 1, 1}, Case{"mask", 2, 38}}) {
    SCOPED_TRACE(c.what);
    k->keyRange = 1;
    LassoSet(k->maskLasso);
    LassoKeyRemoveAll();
    LassoCurrent->Poly.NbPoints = 3;
    LassoCurrent->Poly.Points[0] = {1, 1}, LassoCurrent->Poly.Points[1] = {20, 1}, LassoCurrent->Poly.Points[2] = {5, 9};
    LassoKeyAdd(1);
    ASSERT_EQ(KeySaveSetup(k, path("a.key").c_str()), 1);
    std::string old[3];
    for (int i = 0; i < 3; i++) old[i] = ReadFileText(path(names[i]));

    // The new setup, and the sizes of its files where nothing limits them.
    k->keyRange = 2;
    LassoSet(k->maskLasso);
    LassoCurrent->Poly.NbPoints = 200;
    for (int i = 0; i < 200; i++) LassoCurrent->Poly.Points[i] = {float(i % 30), float(i % 15)};
    for (int t = 2; t <= c.maskKeys; t++) LassoKeyAdd(float(t));
    ASSERT_EQ(KeySaveSetup(k, path("b.key").c_str()), 1);
    size_t size[3], fits = 0;
    for (int i = 0; i < 3; i++) size[i] = fs::file_size(path(fresh[i]));
    for (int i = 0; i < c.failing; i++) fits = std::max(fits, size[i]);
    ASSERT_GT(size[c.failing], fits) << "the failing file must be the largest so far";

    int saved = 0;
    {
      const FileSizeLimit limit(fits);
      saved = KeySaveSetup(k, path("a.key").c_str());
    }
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(errno, EFBIG);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(ReadFileText(path(names[i])) == old[i]) << names[i] << " was replaced";
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator())), 6u)
        << "nothing is left beside the setup";
  }
}

// A channel holding a number no reader takes cannot be written, in any of the setup's three
// groups: the save fails and the setup saved before, with both companions and that channel's
// keys, stays as it was.
TEST_F(KeyFiles, ASetupWhoseChannelCannotBeWrittenKeepsTheOldFiles) {
  const char* const names[] = {"a.key", "a.key.Front.correct", "a.key.Mask"};
  KeyCurrent = k;
  struct Case {
    const char* what;
    ChannelStruct* (*leaf)(KeyStruct* k);
  } cases[] = {
      {"a suppression curve", [](KeyStruct* k) { return k->suppressCurves.curve[1]; }},
      {"an animation channel", [](KeyStruct* k) { return k->channels.erodeWidth; }},
      {"a matte curve", [](KeyStruct* k) { return k->matteCurves.curve[0]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChannelStruct* leaf = c.leaf(k);
    ChKey(leaf, 4, 1);
    ChKey(leaf, 9, 1);
    const int32_t keys = ChGetSize(leaf);
    const float frame = ChGetKeyFromIndex(leaf, 0)->frame, value = ChGetKeyFromIndex(leaf, 0)->value;
    ASSERT_EQ(KeySaveSetup(k, path("a.key").c_str()), 1);
    std::string old[3];
    for (int i = 0; i < 3; i++) old[i] = ReadFileText(path(names[i]));
    const std::set<std::string> files = namesIn(dir);
    spoilKeyValue(ChGetKeyFromIndex(leaf, 0));
    errno = 0;
    EXPECT_EQ(KeySaveSetup(k, path("a.key").c_str()), 0);
    EXPECT_EQ(errno, EINVAL);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(ReadFileText(path(names[i])) == old[i]) << names[i] << " was replaced";
    EXPECT_EQ(namesIn(dir), files) << "nothing is left beside the setup";
    ChGetKeyFromIndex(leaf, 0)->value = value;
    KeyStruct* back = KeyOpen();
    ASSERT_EQ(KeyLoadSetup(back, path("a.key").c_str()), 1);
    ChannelStruct* read = c.leaf(back);
    EXPECT_EQ(ChGetSize(read), keys) << "the keys saved before are kept";
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(read, frame), value);
    KeyClose(&back);
    KeyCurrent = k;
  }
}

TEST_F(KeyFiles, ASmallerSetupIsScaledToTheFrame) {
  SystemScaleSetups = 1;
  const std::string p = setup("small.key",
                              "CropX1 4\nCropY1 2\nCropX2 30\nCropY2 20\nFrameWidth 32\nFrameHeight 24\nAnimation\n"
                              "Channel Key_Matte/Erode_Width\n\tValue 3\n\tEnd\nChannel Setup/Blur_Height\n\tValue 5\n\tEnd\n"
                              "ChannelEnd\nEnd\n");
  // Its mask companion: one shape key.
  LassoSet(k->maskLasso);
  LassoCurrent->Poly.NbPoints = 3;
  LassoCurrent->Poly.Points[0] = {1, 1}, LassoCurrent->Poly.Points[1] = {10, 5}, LassoCurrent->Poly.Points[2] = {3, 8};
  LassoKeyAdd(1);
  ASSERT_EQ(LassoSave(path("small.key.Mask").c_str()), 1);
  ASSERT_EQ(KeyLoadSetup(k, p.c_str()), 1);
  LassoSet(k->maskLasso);
  ASSERT_EQ(LassoCurrent->NbKeys, 1);
  EXPECT_FLOAT_EQ(LassoCurrent->Keys[0].Poly->Points[1].x, 20);
  EXPECT_FLOAT_EQ(LassoCurrent->Keys[0].Poly->Points[1].y, 10);
  EXPECT_EQ(k->cropX1, 8);
  EXPECT_EQ(k->cropY1, 4);
  EXPECT_EQ(k->cropX2, 60);
  EXPECT_EQ(k->cropY2, 40);
  EXPECT_EQ(ChGetCurrentValue(k->channels.erodeWidth), 6.0f);
  EXPECT_EQ(ChGetCurrentValue(k->channels.keyInBlurHeight), 10.0f);
  EXPECT_EQ(ChGetCurrentValue(k->channels.matteBlurWidth), 2.0f);
  // A saved size of 0 gives no scale.
  const std::string zero = setup("zero.key", "CropX2 30\nFrameWidth 0\nFrameHeight 24\nEnd\n");
  ASSERT_EQ(KeyLoadSetup(k, zero.c_str()), 1);
  EXPECT_EQ(k->cropX2, 30);
  // A corner scaled past the integer range (a damaged file) stops at that end, and the crop
  // box then holds it to the frame.
  const std::string far = setup("far.key", "CropX1 -2000000000\nCropY1 7\nCropX2 2000000000\nCropY2 1500000000\n"
                                           "FrameWidth 32\nFrameHeight 24\nEnd\n");
  ASSERT_EQ(KeyLoadSetup(k, far.c_str()), 1);
  EXPECT_EQ(k->cropX1, 0);
  EXPECT_EQ(k->cropY1, 14);
  EXPECT_EQ(k->cropX2, 64);
  EXPECT_EQ(k->cropY2, 48);
}

TEST_F(KeyFiles, TheReaderTakesItsWordsAndRefusesValuesOutOfRange) {
  const std::string p = setup("words.key",
                              "CompColor 255 255 255 0\nRGBKeySet Yes\nYUVKeySet yes\nNoSuchWord 12\nFrames 40\n"
                              "KeyRange 1\nEnd\n");
  ASSERT_EQ(KeyLoadSetup(k, p.c_str()), 1);
  EXPECT_EQ(k->compColour, 0x00FFFFFFu);
  EXPECT_EQ(k->rgb.keySet, 0) << "only yes is true";
  EXPECT_EQ(k->yuv.keySet, 1);
  EXPECT_EQ(k->keyRange, 1);
  for (const char* bad : {"CurvesSupp 7", "CurvesSupp -1", "KeyRange 4", "CHANChannel 3", "MaskMode 4", "DisplayMode 7",
                          "DisplayMode -1"}) {
    const std::string q = setup("bad.key", std::string(bad) + "\nEnd\n");
    EXPECT_EQ(KeyLoadSetup(k, q.c_str()), 0) << bad;
  }
  EXPECT_EQ(KeyLoadSetup(k, setup("short.key", "KeyRange 1\n").c_str()), 0) << "no End";
  // A front correction companion refused part way fails the setup and is not half read.
  const std::string front = setup("front.key", "KeyRange 1\nEnd\n");
  std::ofstream(front + ".Front.correct")
      << "CorrectionFileVersion 1.0\nCreationDate Thu Jan  1 00:00:00 1970\n\nNegative yes\nRedRewire 7\nEnd\n";
  EXPECT_EQ(KeyLoadSetup(k, front.c_str()), 0) << "damaged front correction";
  EXPECT_EQ(k->frontCorrection->negative, 0) << "half read";
  // So does a mask companion that is there but does not load (cut short inside its second
  // key, or not readable as a file), and the instance keeps its mask and settings.
  const std::string masked = setup("mask.key", "KeyRange 1\nEnd\n");
  for (const char* damaged : {"Keys 2\nTime 1\nPoly\nNbPoints 1\n1 2 \nTime 5\nPoly\nNbPoints", ""}) {
    SCOPED_TRACE(damaged[0] ? "cut short" : "a directory");
    fs::remove_all(masked + ".Mask");
    if (damaged[0]) std::ofstream(masked + ".Mask") << damaged;
    else fs::create_directory(masked + ".Mask");
    k->keyRange = 2;
    LassoSet(k->maskLasso);
    LassoKeyRemoveAll();
    for (float t : {1.0f, 2.0f, 3.0f}) LassoKeyAdd(t);
    EXPECT_EQ(KeyLoadSetup(k, masked.c_str()), 0);
    EXPECT_EQ(k->keyRange, 2);
    EXPECT_EQ(k->maskLasso->NbKeys, 3) << "the mask in use was replaced";
  }
  // With no companion at all the setup loads, without mask shapes.
  fs::remove_all(masked + ".Mask");
  EXPECT_EQ(KeyLoadSetup(k, masked.c_str()), 1);
  EXPECT_EQ(k->keyRange, 1);
  EXPECT_EQ(k->maskLasso->NbKeys, 0);
  std::ofstream(path("other.key")) << "CorrectionFileVersion 1.0\nEnd\n";
  EXPECT_EQ(KeyLoadSetup(k, path("other.key").c_str()), 0);
  const std::string longPath(1100, 'a');
  EXPECT_EQ(KeySaveSetup(k, longPath.c_str()), 0);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(KeyLoadSetup(k, longPath.c_str()), 0);
}

// A damaged file's channel values and keys beyond their fields' ranges are held within them,
// whether the setup is scaled or not: the matte passes take the shrink width as a count of
// passes and the erode width as a filter's.
TEST_F(KeyFiles, ChannelValuesBeyondTheirRangesAreHeldWithinThem) {
  const std::string body =
      "Animation\nChannel Key_Matte/Erode_Width\n\tValue 6\n\tSize 1\n\tKey 0\n\t\tFrame 4\n\t\tValue -3\n"
      "\t\tEnd\n\tEnd\nChannel Key_Matte/Shrink_Width\n\tValue 1e+09\n\tEnd\nChannel Key_Matte/Gain\n"
      "\tValue -1e+06\n\tEnd\nChannelEnd\nEnd\n";
  for (const char* size : {"", "FrameWidth 64\nFrameHeight 48\n"}) {
    SCOPED_TRACE(size);
    SystemScaleSetups = size[0] ? 1 : 0;
    const std::string p = setup("range.key", size + body);
    ASSERT_EQ(KeyLoadSetup(k, p.c_str()), 1);
    EXPECT_EQ(ChGetCurrentValue(k->channels.shrinkWidth), 10.0f);
    ChKeyStruct* key = ChGetKeyFromIndex(k->channels.erodeWidth, 0);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(ChKeyGetValue(key), 1.0f) << "the key is saved as it is used";
    float lo = 0, hi = 0;
    ASSERT_TRUE(ChGetValueClipping(k->channels.gain, &lo, &hi));
    EXPECT_EQ(ChGetCurrentValue(k->channels.gain), lo);
  }
}

TEST_F(KeyFiles, AFailedLoadFromTheMenuLosesNothing) {
  std::snprintf(KeyDirectory, sizeof KeyDirectory, "%s", dir.c_str());
  KeyCurrent = k;
  k->rgb.keySet = 1;
  k->rgb.flag2 = 0;
  k->maskOn = 1, k->punch = 0, k->cropOn = 1;
  ChSetValue(k->channels.rgb.key1, 90);
  CorrSetBrightness(k->frontCorrection, 0, 130.0f);
  LassoSet(k->maskLasso);
  LassoCurrent->Poly.NbPoints = 3;
  LassoKeyAdd(1);
  setup("broken.key", "RGBKeySet no\nRGBGFlag yes\nPunch 1\nCurvesSupp 7\nEnd\n");
  // A whole setup whose mask companion is cut short inside its second key.
  setup("cutMask.key", "RGBKeySet no\nRGBGFlag yes\nPunch 1\nEnd\n");
  std::ofstream(path("cutMask.key.Mask")) << "Keys 2\nTime 1\nPoly\nNbPoints 1\n1 2 \nTime 5\nPoly\nNbPoints";
  for (const char* broken : {"broken", "cutMask"}) {
    SCOPED_TRACE(broken);
    char name[LibraryPathSize];
    std::snprintf(name, sizeof name, "%s", broken);
    EXPECT_NE(errorOf([&] { KeyLoad(name); }), 0);
    EXPECT_EQ(KeyCurrent, k);
    EXPECT_EQ(k->rgb.keySet, 1);
    EXPECT_EQ(k->rgb.flag2, 0);
    EXPECT_EQ(ChGetCurrentValue(k->channels.rgb.key1), 90.0f);
    // Nothing else is lost either: switches, the front correction and the mask shapes.
    EXPECT_EQ(k->maskOn, 1);
    EXPECT_EQ(k->punch, 0);
    EXPECT_EQ(k->cropOn, 1);
    EXPECT_FLOAT_EQ(CorrGetBrightness(k->frontCorrection, 0), 130.0f);
    LassoSet(k->maskLasso);
    EXPECT_EQ(LassoCurrent->NbKeys, 1);
  }
  // A good setup then loads into the keyer's instance.
  setup("good.key", "KeyRange 1\nPunch 1\nEnd\n");
  char good[LibraryPathSize] = "good";
  EXPECT_EQ(errorOf([&] { KeyLoad(good); }), 0);
  EXPECT_EQ(KeyCurrent, k);
  EXPECT_EQ(k->keyRange, 1);
  EXPECT_EQ(k->punch, 1);
  EXPECT_EQ(k->maskOn, 0);
  KeyDirectory[0] = 0;
}

// A file that opens but holds no setup is refused by a numbered report naming it, whatever
// errno earlier work left: never a silent abandon nor a system error of no failed call. A
// file that does not open keeps its system error.
TEST_F(KeyFiles, AFileThatIsNoSetupIsReportedByNameAndLosesNothing) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  std::snprintf(KeyDirectory, sizeof KeyDirectory, "%s", dir.c_str());
  KeyCurrent = k;
  std::ofstream(path("empty.key")).flush();
  std::ofstream(path("cut.key")) << "KeyFile";
  std::ofstream(path("header.key")) << "KeyFileVersion 1.1\n";
  setup("good.key", "Punch 1\nEnd\n");
  // Whole setups whose front correction companion does not load: refused part way, or no
  // correction at all.
  setup("halfFront.key", "Punch 1\nEnd\n");
  std::ofstream(path("halfFront.key.Front.correct"))
      << "CorrectionFileVersion 1.0\nCreationDate Thu Jan  1 00:00:00 1970\n\nNegative yes\nRedRewire 7\nEnd\n";
  setup("alienFront.key", "Punch 1\nEnd\n");
  std::ofstream(path("alienFront.key.Front.correct")) << "not a correction\n";
  constexpr int32_t NotASetup = 502;
  struct Case {
    const char* name;
    int errnoBefore;
    int32_t error;
    const char* text;  // the report before the path; null: the system's
  };
  const char* const notASetup = "KEYER : Not a readable setup, nothing was loaded: ";
  const Case cases[] = {
      {"empty", 0, NotASetup, notASetup},
      {"empty", ENOENT, NotASetup, notASetup},
      {"cut", 0, NotASetup, notASetup},
      {"cut", ENOENT, NotASetup, notASetup},
      {"header", 0, NotASetup, notASetup},
      {"halfFront", 0, NotASetup, notASetup},
      {"alienFront", 0, NotASetup, notASetup},
      {"absent", 0, ENOENT, "UNIX : No such file or directory. "},
      {"good", ENOENT, 0, nullptr},
  };
  // Curve tables of the instance's own curves: a flat front matte curve of 200, no
  // suppression.
  const auto flat = [](ChannelStruct* curve, float value, float last) {
    ChClear(curve);
    ChSetValue(curve, value);
    ChKey(curve, 0.0f, 1);
    ChKey(curve, last, 1);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " errno " << c.errnoBefore);
    k->punch = 0, k->cropOn = 1;
    ChSetValue(k->channels.rgb.key1, 90);
    CorrSetBrightness(k->frontCorrection, 0, 130.0f);
    flat(k->matteCurves.curve[0], 200.0f, 255.0f);
    flat(k->suppressCurves.curve[0], 0.0f, 256.0f);
    KeyBuildMatteCurveTables(k);
    KeyBuildSuppressTables(k);
    char name[LibraryPathSize];
    std::snprintf(name, sizeof name, "%s", c.name);
    ERROR_Buffer[0] = 0;
    errno = c.errnoBefore;
    EXPECT_EQ(errorOf([&] { KeyLoad(name); }), c.error);
    EXPECT_EQ(KeyCurrent, k);
    if (c.error) {
      EXPECT_EQ(std::string(ERROR_Buffer), (c.text + path((std::string(c.name) + ".key").c_str())).substr(0, 199));
      EXPECT_EQ(k->punch, 0);
      EXPECT_EQ(k->cropOn, 1);
      EXPECT_EQ(ChGetCurrentValue(k->channels.rgb.key1), 90.0f);
      EXPECT_FLOAT_EQ(CorrGetBrightness(k->frontCorrection, 0), 130.0f);
      // The tables the matte and the suppression read are still those of its curves.
      EXPECT_EQ(KeyMatteCurveTables[0].bytes[0], 200);
      EXPECT_EQ(KeyMatteCurveTables[0].bytes[100], 200);
      EXPECT_FLOAT_EQ(KeySuppressTables[0][10], 2.0f);
    } else {
      EXPECT_EQ(k->punch, 1);
    }
  }
  KeyDirectory[0] = 0;
}

TEST_F(KeyFiles, ASymbolicLinkAtThePathIsNotFollowed) {
  const std::string target = path("target.txt");
  std::ofstream(target) << "keep";
  ASSERT_EQ(symlink(target.c_str(), path("link.key").c_str()), 0);
  ASSERT_EQ(symlink(target.c_str(), path("safe.key.Mask").c_str()), 0);
  EXPECT_EQ(KeySaveSetup(k, path("link.key").c_str()), 0);
  EXPECT_EQ(ReadFileText(target), "keep");
  // The mask companion through a link is not written either, and the save is a failure.
  EXPECT_EQ(KeySaveSetup(k, path("safe.key").c_str()), 0);
  EXPECT_EQ(ReadFileText(target), "keep");
  EXPECT_TRUE(fs::is_symlink(path("safe.key.Mask")));
}

TEST_F(KeyFiles, RemovingASetupRemovesItsCompanions) {
  std::snprintf(KeyDirectory, sizeof KeyDirectory, "%s", dir.c_str());
  ASSERT_EQ(KeySaveSetup(k, path("gone.key").c_str()), 1);
  std::ofstream(path("gone.key.Front.correct.p")) << "proxy";
  // Alt held removes without asking.
  irisgl::detail::pushEvent(LEFTALTKEY, 1);
  KeyboardCheckStatus();
  EXPECT_EQ(KeyRemoveSetup(path("gone.key").c_str()), 1);
  irisgl::detail::pushEvent(LEFTALTKEY, 0);
  KeyboardCheckStatus();
  for (const char* f : {"gone.key", "gone.key.Front.correct", "gone.key.Front.correct.p", "gone.key.Mask"})
    EXPECT_FALSE(fs::exists(path(f))) << f;
  KeyDirectory[0] = 0;
}

}  // namespace
