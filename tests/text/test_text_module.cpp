// The text module's handlers over a real layer stack with the fake font kit on the off-screen
// renderer: colour words, the attribute and ruler rows with and without a layer, the rows a
// picked layer's values far out of range read back into, the centring rows; and the animation
// controls: value drags with a scripted pen, the time line's frames, navigation and playback
// at the ends, the frame-count field, and the edit-mode and cursor tables; and the picture's
// window kept left of the channel editor on the animation page.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "channels/channel.h"
#include "platform/irisgl/calllog.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/numeric.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "text/doc/txXfm.h"
#include "tests/platform/irisgl/screen_fixture.h"
#include "tests/text/doc/txgen_fixture.h"
#include "text/doc/txEdit.h"
#include "text/text.h"
#include "text/textFiles.h"
#include "tests/support/back_buffer_mark.h"
#include "tests/support/key_steps.h"

using namespace txtest;

namespace {

using ModuleScreen = SizedScreenTest<200, 200>;

// The frames the channel tree was evaluated at.
std::vector<float>& Evaluated() {
  static std::vector<float> frames;
  return frames;
}
void EvaluateSpy(ChannelStruct*, float frame) { Evaluated().push_back(frame); }

struct TextModuleTest : ModuleScreen {
  FakeKit kit;
  GenScope scope{0, W - 1, 0, H - 1};
  void SetUp() override {
    ModuleScreen::SetUp();
    ASSERT_NE(scope.gen, nullptr);
    textGen = scope.gen;
    TextChannelEditorInit();
    TxgSetChannelEditor(textChannelEditor);
    std::snprintf(textFontName, sizeof textFontName, "Fake");
    ResetRows();
    textFillColour = 0xFFFFFF, textOutColour = 0, textDropColour = 0xFFFFFF;
    textFillOpacity.Value = textOutOpacity.Value = 100, textDropOpacity.Value = 50;
    textStyle = TxStyleFill;
    textFrame.Value = 1, textFrames.Value = 10, textFrame.Max = 10;
    textUpdateMode = 1, textPlayLock = 1, textAutoKey = 1, textChannelMode = 0;
    Evaluated().clear();
  }
  static void ResetRows() {
    textFontSize.Value = 50, textItalic.Value = 0, textKerning.Value = 0;
    textLeftIndent.Value = textLeftMargin.Value = 0, textRightMargin.Value = 100, textDocWidth.Value = 100;
    textLeading.Value = textSeparation.Value = 0, textJustification = 1;
  }
  void TearDown() override {
    TxgSetChannelEditor(nullptr);  // the stack, freed later, must not reach the freed editor
    CeDispose(&textChannelEditor);
    textGen = nullptr;
    ModuleScreen::TearDown();
  }
};

TEST(TextColours, PackAndUnpackClampTheOpacity) {
  struct {
    int32_t opacity;
    uint32_t alpha;
    int32_t back;
  } cases[] = {{-5, 0, 0}, {0, 0, 0}, {50, 127, 50}, {100, 255, 100}, {150, 255, 100}};
  for (const auto& c : cases) {
    const uint32_t word = TextPackColour(0x123456, c.opacity);
    EXPECT_EQ(word, 0x123456u | (c.alpha << 24)) << c.opacity;
    uint32_t colour = 0;
    int32_t opacity = -1;
    TextUnpackColour(word, &colour, &opacity);
    EXPECT_EQ(colour, 0x123456u) << c.opacity;
    EXPECT_EQ(opacity, c.back) << c.opacity;
  }
}

TEST_F(TextModuleTest, TheRightMarginIsAddedToTheLeftOneAndReadBackFromTheLayer) {
  TxDoc* doc = scope.Add("ab");
  ASSERT_NE(doc, nullptr);
  textDocWidth.Value = 400;
  textLeftMargin.Value = 20;
  textRightMargin.Value = 300;
  TextRulerChanged();
  EXPECT_FLOAT_EQ(TxdGetCurRightMargin(doc), 320.0f);
  EXPECT_EQ(textRightMargin.Value, 300);
  EXPECT_FLOAT_EQ(theGen->defRuler.rightMargin, 320.0f);
  // A margin the layer keeps otherwise is what the field shows afterwards.
  TxdRightMargin(doc, 250);
  TextDocWidthChanged();
  EXPECT_EQ(textRightMargin.Value, int32_t(TxdGetCurRightMargin(doc)) - 20);
}

// The layer saved as a layer section with the line of one keyword given the value (the line
// added after the font size when the section has none), read back.
TxDoc* ReloadedWith(TxDoc* doc, const std::string& key, const std::string& value) {
  FILE* f = std::tmpfile();
  LibTextSaveDoc(f, doc);
  std::rewind(f);
  std::string text;
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text += char(c);
  std::fclose(f);
  const std::string line = key + " " + value;
  const size_t at = text.find("\n" + key + " ");
  if (at != std::string::npos) text.replace(at + 1, text.find('\n', at + 1) - at - 1, line);
  else text.insert(text.find('\n', text.find("\nFontSize ") + 1) + 1, line + "\n");
  f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  int32_t complete = 0;
  TxDoc* back = LibTextLoadDoc(f, doc->att, &complete);
  std::fclose(f);
  EXPECT_EQ(complete, 1) << line;
  return back;
}

// Whatever float a layer holds, picking it leaves each row within its own limits: rows set
// to their menu maximum (which a float holds as 2^31), and a layer file's values far out of
// range or not a number.
TEST_F(TextModuleTest, PickingALayerKeepsEveryRowWithinItsLimits) {
  TxDoc* doc = scope.Add("ab");
  ASSERT_NE(doc, nullptr);
  const int32_t largest = textDocWidth.Max;
  struct {
    const char* what;
    void (*atLimit)();        // the rows set and their handler called, or
    const char *key, *value;  // the layer file's keyword and value
    NumericRecord* row;
    int32_t shown;
  } cases[] = {
      {"right margin", [] { textRightMargin.Value = textRightMargin.Max, TextRulerChanged(); }, nullptr,
       nullptr, &textRightMargin, largest},
      {"right margin after the widest left one",
       [] {
         textLeftMargin.Value = textLeftMargin.Max, textRightMargin.Value = textRightMargin.Max;
         TextRulerChanged();
       },
       nullptr, nullptr, &textRightMargin, largest},
      {"document width", [] { textDocWidth.Value = textDocWidth.Max, TextDocWidthChanged(); }, nullptr,
       nullptr, &textDocWidth, largest},
      {"leading", [] { textLeading.Value = textLeading.Max, TextRulerChanged(); }, nullptr, nullptr,
       &textLeading, largest},
      {"separation", [] { textSeparation.Value = textSeparation.Max, TextSeparationChanged(); }, nullptr,
       nullptr, &textSeparation, largest},
      {nullptr, nullptr, "FontSize", "1e12", &textFontSize, 2000},
      {nullptr, nullptr, "FontSize", "-1e12", &textFontSize, 1},
      {nullptr, nullptr, "FontSize", "nan", &textFontSize, 1},
      {nullptr, nullptr, "DocWidth", "1e12", &textDocWidth, largest},
      {nullptr, nullptr, "DocWidth", "nan", &textDocWidth, 1},
      {nullptr, nullptr, "RightMargin", "-1e12", &textRightMargin, 1},
      {nullptr, nullptr, "RightMargin", "1e12", &textRightMargin, largest},
      {nullptr, nullptr, "LeftMargin", "1e12", &textLeftMargin, 1000},
      {nullptr, nullptr, "LeftIndent", "-1e12", &textLeftIndent, 0},
      {nullptr, nullptr, "Kern", "1e12", &textKerning, 1000},
      {nullptr, nullptr, "ItalicAngle", "-1e12", &textItalic, -60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key ? std::string("file ") + c.key + " " + c.value : std::string(c.what));
    ResetRows();
    textJustification = 0;  // a centred paragraph takes its margins from the document
    TextRulerChanged();
    TextSeparationChanged();
    TxDoc* picked = doc;
    if (c.atLimit) c.atLimit();
    else picked = ReloadedWith(doc, c.key, c.value);
    ASSERT_NE(picked, nullptr);
    TextPickDocument(picked);
    EXPECT_EQ(c.row->Value, c.shown);
    for (const NumericRecord* r : {&textFontSize, &textItalic, &textKerning, &textLeftIndent, &textLeftMargin,
                                   &textRightMargin, &textDocWidth, &textSeparation, &textLeading})
      EXPECT_TRUE(r->Value >= r->Min && r->Value <= r->Max) << r->Value;
    if (picked != doc) TxDocKill(picked);
  }
  // A value within its row reads back as before, truncated.
  TxdLeftMargin(doc, 20);
  TxdRightMargin(doc, 270.75f);
  TxdFontSize(doc, 72.5f);
  TextPickDocument(doc);
  EXPECT_EQ(textRightMargin.Value, 250);
  EXPECT_EQ(textFontSize.Value, 72);
}

TEST_F(TextModuleTest, WithoutALayerTheRowsChangeTheStacksDefaultsButKerningDoesNot) {
  ASSERT_EQ(theGen->cur, nullptr);
  struct {
    const char* row;
    void (*set)();
    bool (*check)();
  } cases[] = {
      {"size", [] { textFontSize.Value = 72, TextFontSizeChanged(); },
       [] { return theGen->defFontSize == 72.0f && theGen->defDocHeight == 72.0f; }},
      {"slant", [] { textItalic.Value = 12, TextItalizeChanged(); }, [] { return theGen->defItalic == 12.0f; }},
      {"fill colour", [] { textFillColour = 0x0000FF, textFillOpacity.Value = 50, TextFillColourChanged(); },
       [] { return theGen->defFill == (0x0000FFu | (127u << 24)); }},
      {"outline colour", [] { textOutColour = 0x00FF00, TextOutColourChanged(); },
       [] { return theGen->defOutline == (0x00FF00u | (255u << 24)); }},
      {"drop colour", [] { textDropColour = 0x112233, textDropOpacity.Value = 0, TextDropColourChanged(); },
       [] { return theGen->defDrop == 0x112233u; }},
      {"ruler", [] { textLeftMargin.Value = 10, textRightMargin.Value = 90, textLeading.Value = 4, TextRulerChanged(); },
       [] {
         return theGen->defRuler.leftMargin == 10.0f && theGen->defRuler.rightMargin == 100.0f &&
                theGen->defDocWidth == 100.0f;
       }},
  };
  for (const auto& c : cases) {
    c.set();
    EXPECT_TRUE(c.check()) << c.row;
  }
  const float kern = theGen->defKern;
  textKerning.Value = 33;
  TextKerningChanged();
  EXPECT_EQ(theGen->defKern, kern);
}

TEST_F(TextModuleTest, CentringValueZeroMeansCentred) {
  TxDoc* doc = scope.Add("ab");
  ASSERT_NE(doc, nullptr);
  textDocCentre = 1;
  TextDocCentreChanged();
  EXPECT_EQ(doc->xfm.offset, nullptr);
  EXPECT_EQ(theGen->defCentring, 0);
  textDocCentre = 0;
  TextDocCentreChanged();
  EXPECT_NE(doc->xfm.offset, nullptr);
  EXPECT_EQ(theGen->defCentring, 1);

  ASSERT_NE(doc->curPara, nullptr);
  textParaCentre = 0;
  TextParaCentreChanged();
  EXPECT_NE(doc->curPara->xfm.offset, nullptr);
  textParaCentre = 1;
  TextParaCentreChanged();
  EXPECT_EQ(doc->curPara->xfm.offset, nullptr);
  // Picking the layer reads both back in the rows' sense.
  textDocCentre = textParaCentre = 7;
  TextPickDocument(doc);
  EXPECT_EQ(textDocCentre, 0);
  EXPECT_EQ(textParaCentre, 1);
}

// ---- animation ----

TEST(TextAnimation, TheDragStepIsTheWeightedMotionHalvedTowardZero) {
  struct {
    int32_t dx, pressure, step;
  } cases[] = {{10, 50, 5}, {1, 50, 0}, {3, 50, 1}, {-3, 50, -1}, {-1, 50, 0},
               {7, 25, 1}, {-7, 25, -1}, {100, 10, 10}, {0, 50, 0}, {-100, 50, -50}};
  for (const auto& c : cases) EXPECT_EQ(TextChannelDragStep(c.dx, c.pressure), c.step) << c.dx << " " << c.pressure;
}

std::deque<std::array<int16_t, 3>>& Pen() {
  static std::deque<std::array<int16_t, 3>> pen;
  return pen;
}
void ScriptedPen(int16_t* x, int16_t* y, int16_t* pressure) {
  static std::array<int16_t, 3> last{0, 0, 0};
  if (Pen().empty()) last[2] = 0;
  else last = Pen().front(), Pen().pop_front();
  *x = last[0], *y = last[1], *pressure = last[2];
}

TEST_F(TextModuleTest, APenDragChangesTheValueByHalfTheWeightedMotionAndKeysIt) {
  ChannelStruct* channel = ChAllocate("value");
  CeAddChannel(textChannelEditor, channel);
  CeSetCurrentChannel(textChannelEditor, channel);
  CeSetPointerFunction(textChannelEditor, ScriptedPen);
  CeSetCurrentFrame(textChannelEditor, 4);
  // Down at the check, the press at 100, then +10 at full pressure (+5), no motion, and -7 at
  // a pressure averaged to 40 ((-7 * 40 / 50) / 2 = -2).
  Pen() = {{100, 0, 50}, {100, 0, 50}, {110, 0, 50}, {110, 0, 50}, {103, 0, 30}};
  TextChannelValueEdit(textChannelEditor);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(channel), 3.0f);
  EXPECT_EQ(ChGetKeyIndexFromFrame(channel, 4), 0);
  EXPECT_EQ(txChnGoFrame, 1);
  ChCutChildFromParent(channel);
  ChDispose(&channel);
}

// The first entry places a layer at the picture's centre; entering again adds none.
TEST_F(TextModuleTest, ASecondEntryAddsNoLayer) {
  TxgSetPointerFunction(ScriptedPen);
  TxgSetTextAddingMode(1);
  Pen().clear();
  textFirstEntry = 1;
  TextPlaceFirstLayer();
  ASSERT_EQ(theGen->layerCount, 1);
  TxDoc* placed = theGen->cur;
  EXPECT_NE(placed, nullptr);
  EXPECT_EQ(textFirstEntry, 0);
  TextPlaceFirstLayer();
  EXPECT_EQ(theGen->layerCount, 1);
  EXPECT_EQ(theGen->bottom, theGen->top);
  EXPECT_EQ(theGen->cur, placed);
}

TEST(TextAnimation, TheTimeLineFrameUnderThePointer) {
  struct {
    int32_t x, count, frame;
  } cases[] = {{99, 10, 1}, {-500, 10, 1}, {100, 10, 1}, {150, 10, 3}, {299, 10, 9},
               {300, 10, 10}, {1000, 10, 10}, {200, 1, 1}, {299, 2, 1}, {300, 2, 2}};
  for (const auto& c : cases) EXPECT_EQ(TextTimeLineFrame(c.x, 100, 200, c.count), c.frame) << c.x << " " << c.count;
}

TEST_F(TextModuleTest, SteppingAtEitherEndDoesNothing) {
  ChSetUpdateCallback(CeGetChannel(textChannelEditor), EvaluateSpy, nullptr);
  CeSetCurrentFrame(textChannelEditor, 99);
  textFrame.Value = 1;
  TextStepBackward();
  EXPECT_EQ(textFrame.Value, 1);
  textFrame.Value = 10;
  TextStepForward();
  EXPECT_EQ(textFrame.Value, 10);
  EXPECT_TRUE(Evaluated().empty());
  EXPECT_EQ(CeGetCurrentFrame(textChannelEditor), 99.0f);
  TextStepBackward();
  EXPECT_EQ(textFrame.Value, 9);
  EXPECT_EQ(Evaluated(), std::vector<float>{9});
}

TEST_F(TextModuleTest, KeyStepsPassKeysBetweenFramesAndStopWithinTheFrames) {
  ChannelStruct* channel = ChAllocate("value");
  CeAddChannel(textChannelEditor, channel);
  CeSetCurrentChannel(textChannelEditor, channel);
  keysteps::Expect(
      keysteps::OverTenFrames(), channel, TextPreviousKey, TextNextKey, [](int32_t f) { textFrame.Value = f; },
      [] { return textFrame.Value; });
  ChCutChildFromParent(channel);
  ChDispose(&channel);
}

TEST_F(TextModuleTest, PlayingFromTheEndsStartsAgainAtTheOtherEnd) {
  ChSetUpdateCallback(CeGetChannel(textChannelEditor), EvaluateSpy, nullptr);
  textFrames.Value = 4;
  textFrame.Value = 4;
  TextForward();
  EXPECT_EQ(Evaluated(), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(textFrame.Value, 4);
  Evaluated().clear();
  textFrame.Value = 1;
  TextBackward();
  EXPECT_EQ(Evaluated(), (std::vector<float>{4, 3, 2, 1}));
  EXPECT_EQ(textFrame.Value, 1);
  EXPECT_EQ(textQuickDraw, 0);
}

TEST_F(TextModuleTest, LoweringTheFrameCountBelowTheFrameMovesItDownWhenTheEntryEnds) {
  ChSetUpdateCallback(CeGetChannel(textChannelEditor), EvaluateSpy, nullptr);
  textFrame.Value = 8;
  textFrames.Value = 5;
  TextFramesKeypad(NUMERIC_DRAG_STEP);
  EXPECT_EQ(textFrame.Value, 8);
  EXPECT_EQ(textFrame.Max, 5);
  TextFramesKeypad(NUMERIC_ENDED);
  EXPECT_EQ(textFrame.Value, 5);
  EXPECT_EQ(Evaluated(), std::vector<float>{5});
  TextFramesKeypad(NUMERIC_ENDED);
  EXPECT_EQ(Evaluated().size(), 1u);
}

TEST_F(TextModuleTest, EditModesAndCursors) {
  const int32_t modes[12] = {0, 1, 2, 3, 4, 5, 7, 8, 6, 9, 10, 11};
  for (int32_t v = 0; v < 12; ++v) {
    EXPECT_EQ(TextChannelEditMode(v), modes[v]) << v;
    textChannelMode = v;
    TextChannelModeSet();
    EXPECT_EQ(CeGetEditMode(textChannelEditor), modes[v]) << v;
  }
  struct {
    int32_t shown, mode, cursor;
  } cursors[] = {{0, 0, 1}, {0, 9, 1}, {1, 0, 20}, {1, 1, 18}, {1, 2, 19},
                 {1, 9, 14}, {1, 10, 15}, {1, 3, -1}, {1, 7, -1}, {1, 14, -1}};
  for (const auto& c : cursors) EXPECT_EQ(TextChannelCursorFor(c.shown, c.mode), c.cursor) << c.shown << " " << c.mode;
}

// Deleting layers and joining paragraphs free channels the curve editor may be on: it is left
// on none, so Copy channel does nothing and Paste channel rings the bell.
TEST_F(TextModuleTest, FreeingTheCurrentChannelLeavesTheEditorOnNone) {
  struct Case {
    const char* change;
    ChannelStruct* (*current)(TxDoc* doc);
    void (*free)(TxDoc* doc);
  };
  const Case cases[] = {
      {"its layer deleted", [](TxDoc* d) { return d->xfm.translationX; },
       [](TxDoc* d) { TxgDocDelete(d); }},
      {"every layer deleted", [](TxDoc* d) { return d->xfm.translationX; },
       [](TxDoc*) { TxgDocWipeAll(); }},
      {"its paragraph joined to the one before", [](TxDoc* d) { return d->lastPara->xfm.translationX; },
       [](TxDoc* d) { TxTokRemove(d, d->firstPara->last); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    TxgDocWipeAll();
    scope.Add("b");
    TxDoc* doc = scope.Add("a\nb");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->firstPara->next, doc->lastPara);
    ChannelStruct* channel = c.current(doc);
    ChSetValue(channel, 3);
    ChKey(channel, 1, 1);
    CeSelectChannel(textChannelEditor, channel);  // a press on its row
    TextCopyChannel();
    c.free(doc);
    EXPECT_EQ(CeGetCurrentChannel(textChannelEditor), nullptr);
    std::vector<irisgl::GLCall> calls;
    irisgl::setCallLog(&calls);
    TextCopyChannel();
    TextPasteChannel();
    irisgl::setCallLog(nullptr);
    int bells = 0;
    for (const irisgl::GLCall& call : calls) bells += call.name == "ringbell";
    EXPECT_EQ(bells, 1) << "nowhere to paste";
  }
}

// The picture's item on a screen of the module's proportions, double-buffered so that the
// viewer's clear reaches the back buffer, with a viewer of its own. What opening and showing
// the viewer changes (the current viewer, its window's globals, the screen's size, the
// dispatchers) goes back as it was for the program's other tests.
template <class T>
struct Kept {
  T& at;
  T was;
  explicit Kept(T& v) : at(v), was(v) {}
  ~Kept() { at = was; }
};

struct TextPictureTest : SizedScreenTest<640, 480> {
  Kept<Viewer*> cv{CV};
  Kept<VuContext*> vu{VuCurrent};
  Kept<void*> vuBuffer{VuBuffer};
  Kept<int32_t> vuBufferSize{VuBufferSize}, maxX{GraphicsMaxX}, maxY{GraphicsMaxY}, wide{ViewingWide},
      flag{ViewingFlag};
  Kept<int16_t> fx{ViewingFrameBufferX}, fy{ViewingFrameBufferY}, fxx{ViewingFrameBufferXX},
      fyy{ViewingFrameBufferYY}, fw{ViewingFrameBufferWidth}, fh{ViewingFrameBufferHeight},
      fcx{ViewingFrameBufferCX}, fcy{ViewingFrameBufferCY}, iw{ViewingFrameWidth}, ih{ViewingFrameHeight},
      ix{ViewingImageBufferX}, iy{ViewingImageBufferY}, ixx{ViewingImageBufferXX}, iyy{ViewingImageBufferYY};
  Kept<float> icx{ViewingImageBufferCX}, icy{ViewingImageBufferCY};
  Kept<MenuKeyboardFunction> input{KeyboardInputFunction}, event{KeyboardEventFunction};
  Kept<void (*)()> idle{IdleFunction};
  Kept<void (*)(int32_t)> ghost{MenuGhostFunction};
  Kept<int32_t> page{TextSubMenuMode};
  Viewer* viewer = nullptr;

  void SetUp() override {
    SizedScreenTest::SetUp();
    doublebuffer();
    gconfig();
    GraphicsMaxX = W - 1, GraphicsMaxY = H - 1;
    viewer = ViewingOpen();
  }
};

// The picture's display clears the viewer's window. On the animation page that window stops
// short of the channel editor (175 right of the screen's centre, 494 on this 640-wide screen),
// so the editor drawn beside the picture stays; on the other pages, and after leaving, the
// viewer has its own window again.
TEST_F(TextPictureTest, TheAnimationPageKeepsThePictureLeftOfTheChannelEditor) {
  const MenuFunctionRecord* display = nullptr;
  for (const MenuFunctionRecord* r = TextMenuFunctions; r->Kind != MENU_END; ++r)
    if (std::strcmp(r->Name, "TextDisplay") == 0) display = r;
  ASSERT_NE(display, nullptr);
  ASSERT_NE(display->Display, nullptr);
  const int32_t own = viewer->WindowRight[1];
  ASSERT_GT(own, 560) << "the mark below lies inside the viewer's own window";
  // A mark right of the edge stands for the editor, drawn before the picture in the walk.
  auto markAndShow = [&](int32_t page) {
    return BackBufferMarkSurvives(560, 405, [&] {
      TextSubMenuMode = page;
      display->Display();
    });
  };
  enum { Layout = 0, Animation = 1, Typing = 2 };
  struct Case {
    int32_t page;
    int32_t right;  // the window's right edge after the display
    bool markKept;
  } cases[] = {{Animation, 494, true}, {Layout, own, false}, {Animation, 494, true}, {Animation, 494, true},
               {Typing, own, false},   {Animation, 494, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(markAndShow(c.page), c.markKept) << "page " << c.page;
    EXPECT_EQ(ViewingFrameBufferXX, c.right) << "page " << c.page;
    EXPECT_EQ(viewer->WindowRight[1], c.right) << "page " << c.page;
    EXPECT_EQ(viewer->WindowWidth[1], c.right - viewer->WindowLeft[1] + 1) << "page " << c.page;
  }
  ASSERT_EQ(viewer->WindowRight[1], 494);
  TextEnd();
  EXPECT_EQ(viewer->WindowRight[1], own) << "leaving gives the viewer its own window back";
  EXPECT_EQ(ViewingFrameBufferXX, own);
}

}  // namespace
