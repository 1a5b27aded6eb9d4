// Pointer presses and drags on the layer stack, with a scripted pointer on the off-screen
// renderer and the layers drawn through the outline font kit (NimbusSans-Regular): making
// layers on empty space, switching layers, placing the cursor, Shift-clicks, drag selection,
// the pick region, and the axis drag with snapping and keys; then typing into a new layer and
// a picture of three layers with the axis and the grid against a golden one.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "channels/chEdit.h"
#include "tests/channels/golden.h"
#include "tests/platform/irisgl/screen_fixture.h"
#include "tests/text/doc/txgen_fixture.h"
#include "tests/text/font_fixture.h"
#include "text/doc/txCursor.h"
#include "text/doc/txInput.h"
#include "text/gfont/gfcache.h"
#include "text/gfont/gfont.h"

using namespace txtest;

namespace {

constexpr char FontName[] = "NimbusSans-Regular";

// The scripted pointer: each read takes the next sample and moves the cursor there, as the
// text module's pointer function reads the cursor; past the last sample it is released.
struct Sample {
  int16_t x, y, pressure;
};
std::deque<Sample>& Script() {
  static std::deque<Sample> script;
  return script;
}
int& Reads() {
  static int reads = 0;
  return reads;
}
void ScriptedPointer(int16_t* x, int16_t* y, int16_t* pressure) {
  static Sample last{0, 0, 0};
  ++Reads();
  if (Script().empty()) {
    last.pressure = 0;
  } else {
    last = Script().front();
    Script().pop_front();
    irisgl::detail::pushEvent(MOUSEX, last.x);
    irisgl::detail::pushEvent(MOUSEY, last.y);
  }
  *x = last.x;
  *y = last.y;
  *pressure = last.pressure;
}

// What the view showed at each display call.
std::vector<std::string>& Shown() {
  static std::vector<std::string> shown;
  return shown;
}
std::function<std::string()>& ShowWhat() {
  static std::function<std::string()> what;
  return what;
}
void Display(void*) { Shown().push_back(ShowWhat() ? ShowWhat()() : ""); }

int& PickCalls() {
  static int calls = 0;
  return calls;
}
void PickSpy(TxDoc*) { ++PickCalls(); }

int Index(const TxDoc* doc, const TxTok* token) {
  if (!token) return -1;
  int i = 0;
  for (const TxTok* t = doc->firstTok; t; t = t->next, ++i)
    if (t == token) return i;
  return -2;
}

// Cursor and selection end as token numbers ("1-2", "3" without a selection).
std::string Selection(const TxDoc* doc) {
  std::string s = std::to_string(Index(doc, doc->curTok));
  if (doc->selEnd) s += "-" + std::to_string(Index(doc, doc->selEnd));
  return s;
}

using PointerScreen = SizedScreenTest<400, 240>;

class PointerTest : public PointerScreen {
 protected:
  static void SetUpTestSuite() {
    const LibraryFont files = InstallLibraryFont(FontName, FontName);
    if (!files.font.empty()) font_ = GFontFind(files.font.c_str(), files.metrics.c_str());
  }
  static void TearDownTestSuite() {
    GFontFree(font_);
    font_ = nullptr;
  }

  void SetUp() override {
    if (!font_) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
    PointerScreen::SetUp();
    GfSeedRandom(1);
    kit_ = std::make_unique<FontKitScope>();
    scope_ = std::make_unique<GenScope>(0, W - 1, 0, H - 1);
    ASSERT_NE(theGen, nullptr);
    gen = theGen;
    // As the text module sets the stack up.
    TxgSetPointerFunction(ScriptedPointer);
    TxgSetPickCallBack(PickSpy);
    TxgSetDefaultFont(FontName, 40, 0, TxStyleFill, 0xffffffffu, 0xff0000ffu, 0x7f000000u);
    TxgSetDefaultDocWidth(W);
    TxgSetDefaultDocHeight(50);
    TxgSetDefaultRightMargin(W);
    TxgSetTextAddingMode(1);
    gen->display = Display;
    Script().clear();
    Shown().clear();
    ShowWhat() = nullptr;
    Reads() = 0;
    PickCalls() = 0;
  }
  void TearDown() override {
    if (!font_) return;
    TxgSetChannelEditor(nullptr);
    CeDispose(&editor_);
    scope_.reset();
    kit_.reset();
    ShowWhat() = nullptr;
    PointerScreen::TearDown();
  }

  // The screen pixel of a document point (document units, before the layer transform).
  std::pair<int, int> ScreenOf(TxDoc* doc, float x, float y) {
    Matrix m;
    TxXfmCalcMat(m, &doc->xfm);
    MathVector local{x, y, 0}, world{};
    VctMultMatrix(m, &local, &world);
    ChCameraSetup(gen->camera);
    int16_t sx = 0, sy = 0;
    EXPECT_TRUE(ChCameraProjectPoint(gen->camera, &world, &sx, &sy));
    return {sx, sy};
  }
  // The middle of a token's pick box.
  std::pair<int, int> ScreenOf(TxDoc* doc, TxTok* token) {
    TxLine* line = TxLineFind(token->para, token);
    const float x = token->x + (token->layMin[0] + token->layMax[0]) / 2;
    const float y = token->para->pos[1] + line->pos[1] + (line->min[1] + line->max[1]) / 2;
    return ScreenOf(doc, x, y);
  }
  static void MoveTo(std::pair<int, int> at) {
    irisgl::detail::pushEvent(MOUSEX, int16_t(at.first));
    irisgl::detail::pushEvent(MOUSEY, int16_t(at.second));
  }
  static int32_t Press(std::pair<int, int> at) {
    MoveTo(at);
    return TxgHandlerPointer(at.first, at.second, 50);
  }
  // A new layer made by a press at the window point, with the text typed into it.
  TxDoc* Layer(std::pair<int, int> at, const std::string& text) {
    EXPECT_EQ(Press(at), 2);
    TxDoc* doc = gen->cur;
    for (char c : text) TxgHandleKeyboard(c == '\n' ? 13 : static_cast<unsigned char>(c));
    return doc;
  }
  ChannelEditorStruct* Editor() {
    if (!editor_) editor_ = CeAllocate();
    return editor_;
  }
  void Draw() {
    cpack(0);
    clear();
    ChCameraViewport(gen->camera);
    ChCameraSetup(gen->camera);
    TxgDrawGrid(1);
    TxgDrawLayers(0);
    TxgDrawDecoration();
    gflush();
  }

  TxGen* gen = nullptr;

 private:
  static inline GFont* font_ = nullptr;
  std::unique_ptr<FontKitScope> kit_;
  std::unique_ptr<GenScope> scope_;
  ChannelEditorStruct* editor_ = nullptr;
};

TEST_F(PointerTest, PressesOutsideTheViewOrWithoutPressureAreIgnored) {
  TxgSetViewport(10, W - 11, 20, H - 21);
  EXPECT_EQ(TxgHandlerPointer(100, 100, 0), 0);
  EXPECT_EQ(TxgHandlerPointer(100, 100, -1), 0);
  for (auto at : {std::pair{9, 100}, std::pair{W - 10, 100}, std::pair{100, 19}, std::pair{100, H - 20}})
    EXPECT_EQ(TxgHandlerPointer(at.first, at.second, 50), 0) << at.first << "," << at.second;
  EXPECT_EQ(gen->bottom, nullptr);
  EXPECT_EQ(TxgHandlerPointer(10, 20, 50), 2) << "the limits are inside";
  EXPECT_NE(gen->cur, nullptr);
}

TEST_F(PointerTest, AClickOnEmptySpaceReplacesAnEmptyCurrentLayer) {
  EXPECT_EQ(Press({100, 60}), 2);
  TxDoc* first = gen->cur;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(gen->layerCount, 1);
  EXPECT_EQ(Press({300, 180}), 2);
  TxDoc* second = gen->cur;
  EXPECT_EQ(gen->layerCount, 1) << "the empty layer went";
  EXPECT_EQ(gen->bottom, second);
  EXPECT_EQ(gen->top, second);
  MathVector world{};
  ASSERT_TRUE(ChCameraScreenToWorld(gen->camera, 300, 180, &world));
  EXPECT_FLOAT_EQ(ChGetCurrentValue(second->xfm.translationX), world.x);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(second->xfm.translationY), world.y);

  // A layer with text stays when empty space is clicked; without the adding mode nothing is made.
  TxgHandleKeyboard('A');
  EXPECT_EQ(Press({60, 200}), 2);
  EXPECT_EQ(gen->layerCount, 2);
  TxgSetTextAddingMode(0);
  EXPECT_EQ(Press({340, 30}), 2);
  EXPECT_EQ(gen->layerCount, 2);
  EXPECT_EQ(PickCalls(), 0);
}

TEST_F(PointerTest, AClickOnAnotherLayerMakesItCurrentThenASecondPlacesTheCursor) {
  TxDoc* alpha = Layer({200, 170}, "Alpha");
  TxDoc* beta = Layer({200, 60}, "Beta");
  ASSERT_NE(alpha, beta);
  EXPECT_EQ(gen->cur, beta);
  TxTok* p = Nth(alpha, 2);
  EXPECT_EQ(Press(ScreenOf(alpha, p)), 2);
  EXPECT_EQ(gen->cur, alpha);
  EXPECT_EQ(alpha->curTok, alpha->lastTok) << "the cursor did not move";
  EXPECT_EQ(gen->layerCount, 2) << "the layer left holds text and stays";
  EXPECT_EQ(PickCalls(), 1) << "becoming current";
  EXPECT_EQ(Press(ScreenOf(alpha, p)), 2);
  EXPECT_EQ(alpha->curTok, p);
  EXPECT_EQ(alpha->selEnd, nullptr);
  EXPECT_EQ(PickCalls(), 2) << "once, when the press ends";
  EXPECT_EQ(beta->curTok, beta->lastTok);
}

TEST_F(PointerTest, ShiftClicksAfterAndBeforeTheCursor) {
  TxDoc* doc = Layer({200, 120}, "Shift");
  struct {
    int cursor, selEnd;  // before the click; -1 none
    int clicked;
    const char* after;
  } cases[] = {
      {1, -1, 3, "1-2"},  // after the cursor: up to the token in front of the clicked one
      {1, -1, 2, "1-1"},
      {1, 2, 0, "0-2"},   // before, with a selection: its end stays
      {3, -1, 1, "1-2"},  // before, without: up to the token in front of the cursor
      {2, -1, 2, "2"},    // on the cursor: nothing between, nothing selected
      {2, 3, 2, "2"},
      {0, -1, 5, "0-4"},  // the final paragraph end
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.clicked);
    if (k.selEnd < 0)
      TxdCurSet(doc, Nth(doc, k.cursor));
    else
      TxdSelSet(doc, Nth(doc, k.cursor), Nth(doc, k.selEnd));
    {
      const Held shift{Device(k.clicked % 2 ? LEFTSHIFTKEY : RIGHTSHIFTKEY)};
      EXPECT_EQ(Press(ScreenOf(doc, Nth(doc, k.clicked))), 2);
    }
    EXPECT_EQ(Selection(doc), k.after);
    int flagged = 0;
    for (TxTok* t = doc->firstTok; t; t = t->next) flagged += (t->flags & TxTokSelected) != 0;
    EXPECT_EQ(flagged, doc->selEnd ? Index(doc, doc->selEnd) - Index(doc, doc->curTok) + 1 : 0);
    EXPECT_EQ(Check(doc), "");
  }
}

TEST_F(PointerTest, DraggingSelectsAndBackOntoTheStartSelectsItAlone) {
  TxDoc* doc = Layer({200, 120}, "Drag me");
  ShowWhat() = [doc] { return Selection(doc); };
  PickCalls() = 0;
  const auto t1 = ScreenOf(doc, Nth(doc, 1)), t4 = ScreenOf(doc, Nth(doc, 4));
  const auto t5 = ScreenOf(doc, Nth(doc, 5));
  const std::pair<int, int> gap{t4.first, t4.second + 60};  // above the text
  Script() = {{int16_t(t4.first), int16_t(t4.second), 40}, {int16_t(t4.first), int16_t(t4.second), 40},
              {int16_t(gap.first), int16_t(gap.second), 40}, {int16_t(t5.first), int16_t(t5.second), 40},
              {int16_t(t1.first), int16_t(t1.second), 40}};
  EXPECT_EQ(Press(t1), 2);
  EXPECT_EQ(Shown(), std::vector<std::string>({"1", "1-3", "1-4", "1-1"}));
  EXPECT_EQ(Selection(doc), "1-1");
  EXPECT_EQ(PickCalls(), 1) << "the pick hook runs once, at the end";
  EXPECT_EQ(Reads(), 6) << "five samples and the release";

  // Backwards from the start, and past an extended selection's end.
  Shown().clear();
  const auto t0 = ScreenOf(doc, Nth(doc, 0)), t3 = ScreenOf(doc, Nth(doc, 3));
  Script() = {{int16_t(t0.first), int16_t(t0.second), 40}};
  EXPECT_EQ(Press(t3), 2);
  EXPECT_EQ(Shown(), std::vector<std::string>({"3", "0-2"}));
  TxdSelSet(doc, Nth(doc, 3), Nth(doc, 4));
  Shown().clear();
  const auto t6 = ScreenOf(doc, Nth(doc, 6));
  Script() = {{int16_t(t5.first), int16_t(t5.second), 40}, {int16_t(t6.first), int16_t(t6.second), 40},
              {int16_t(t0.first), int16_t(t0.second), 40}};
  {
    const Held shift{LEFTSHIFTKEY};
    EXPECT_EQ(Press(ScreenOf(doc, Nth(doc, 2))), 2);
  }
  // Shift before the cursor extends to the selection's end (4); just past it nothing is left
  // to select.
  EXPECT_EQ(Shown(), std::vector<std::string>({"2-4", "5", "5-5", "0-4"}));
  EXPECT_EQ(Check(doc), "");
}

TEST_F(PointerTest, TheSecondOfTwoTokensInThePickRegionWins) {
  TxDoc* doc = Layer({200, 120}, "HI");
  TxTok* h = Nth(doc, 0);
  TxTok* i = Nth(doc, 1);
  TxLine* line = doc->firstPara->firstLine;
  const float middle = doc->firstPara->pos[1] + line->pos[1] + (line->min[1] + line->max[1]) / 2;
  const float border = h->x + h->layMax[0];
  ASSERT_FLOAT_EQ(border, i->x + i->layMin[0]);
  struct {
    float x, y;
    TxTok* picked;
  } cases[] = {
      {h->x + h->layMax[0] / 2, middle, h},
      {border, middle, i},
      {border - 2, middle, i},
      {border + 2, middle, i},
      {border - 6, middle, h},
      {border, line->max[1] + 20, nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.x);
    MoveTo(ScreenOf(doc, k.x, k.y));
    EXPECT_EQ(TxdTokenPick(doc, txIdentMat, gen->camera), k.picked);
  }
  // The pick matrix of the paragraph: its place in the document.
  EXPECT_FLOAT_EQ(doc->firstPara->pickMatrix[13], doc->firstPara->pos[1]);
}

TEST_F(PointerTest, AnAxisDragSnapsToTheGridAndKeysAtTheEditorsFrame) {
  TxDoc* doc = Layer({200, 120}, "Axis");
  ChannelEditorStruct* editor = Editor();
  ASSERT_NE(editor, nullptr);
  TxgSetChannelEditor(editor);
  CeSetCurrentFrame(editor, 12);
  gen->decoration = TxgDecorationAxis | TxgDecorationAxisDrag;
  gen->options = TxgOptionKeyAxisDrag;
  TxgSetGridSnapMode(1);
  ShowWhat() = [doc] {
    return std::to_string(int(ChGetCurrentValue(doc->xfm.translationX))) + "," +
           std::to_string(int(ChGetCurrentValue(doc->xfm.translationY)));
  };
  // The axis stands on the layer's position.
  MathVector p{ChGetCurrentValue(doc->xfm.translationX), ChGetCurrentValue(doc->xfm.translationY), 0};
  int16_t sx, sy;
  ChCameraSetup(gen->camera);
  ASSERT_TRUE(ChCameraProjectPoint(gen->camera, &p, &sx, &sy));
  auto at = [&](float x, float y) {
    MathVector w{x, y, 0};
    int16_t px, py;
    EXPECT_TRUE(ChCameraProjectPoint(gen->camera, &w, &px, &py));
    return Sample{px, py, 30};
  };
  Script() = {at(10, 10), at(10, 10), at(30, 0), at(70, -20), at(130, 80), at(-74, -76)};
  EXPECT_EQ(Press({sx, sy}), 2);
  EXPECT_EQ(Shown(), std::vector<std::string>({"0,0", "50,0", "50,0", "150,100", "-50,-100"}));
  EXPECT_NE(editor->undo, nullptr) << "backed up for undo";
  for (ChannelStruct* ch : {doc->xfm.translationX, doc->xfm.translationY}) {
    ASSERT_EQ(ch->size, 1);
    EXPECT_FLOAT_EQ(ch->keys[0].frame, 12);
  }
  EXPECT_FLOAT_EQ(doc->xfm.translationX->keys[0].value, -50);
  EXPECT_FLOAT_EQ(doc->xfm.translationY->keys[0].value, -100);
  EXPECT_EQ(doc->curTok, doc->lastTok) << "the text was not edited";

  // Without the option nothing is keyed, and without snapping the point is taken as it is.
  gen->options = 0;
  TxgSetGridSnapMode(0);
  ChReset(doc->xfm.translationX);
  ChReset(doc->xfm.translationY);
  Shown().clear();
  p = {ChGetCurrentValue(doc->xfm.translationX), ChGetCurrentValue(doc->xfm.translationY), 0};
  ASSERT_TRUE(ChCameraProjectPoint(gen->camera, &p, &sx, &sy));
  Script() = {at(30, 20)};
  EXPECT_EQ(Press({sx, sy}), 2);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NEAR(ChGetCurrentValue(doc->xfm.translationX), 30, 1.5);
  EXPECT_NEAR(ChGetCurrentValue(doc->xfm.translationY), 20, 1.5);
  EXPECT_EQ(doc->xfm.translationX->size, 0);

  // With one decoration bit the axis cannot be grabbed: the press lands on empty space.
  gen->decoration = TxgDecorationAxis;
  p = {ChGetCurrentValue(doc->xfm.translationX), ChGetCurrentValue(doc->xfm.translationY) - 70, 0};
  ASSERT_TRUE(ChCameraProjectPoint(gen->camera, &p, &sx, &sy));
  Script() = {at(0, 0)};
  EXPECT_EQ(Press({sx, sy}), 2);
  EXPECT_EQ(gen->layerCount, 2) << "a new layer instead";
}

// The road of typed keys into a new layer, laid out as they come.
TEST_F(PointerTest, TypingTitleReturnTwoLaysOutTwoParagraphs) {
  TxDoc* doc = Layer({200, 120}, "Title\nTwo");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Text(doc), "Title|Two|");
  EXPECT_EQ(ParaCount(doc), 2);
  EXPECT_EQ(Check(doc), "");
  TxPara* first = doc->firstPara;
  TxPara* second = first->next;
  ASSERT_TRUE(first->firstLine && second->firstLine);
  EXPECT_EQ(first->firstLine, first->lastLine);
  EXPECT_LT(second->pos[1] + second->firstLine->pos[1], first->pos[1] + first->firstLine->pos[1])
      << "the second paragraph lies below the first";
  EXPECT_GT(first->firstLine->width, 60);
  EXPECT_GT(second->firstLine->width, 60);
  EXPECT_LT(doc->min[1], -50) << "the box holds both lines of size 40";
  for (TxTok* t = doc->firstTok; t != doc->lastTok; t = t->next)
    EXPECT_TRUE(t->code == TxCodeParaEnd || t->advance > 0) << char(t->code);
}

TEST_F(PointerTest, ThreeLayersWithTheAxisAndTheGridMatchTheGoldenPicture) {
  TxgSetGridSize(50);
  // Centred lines in boxes narrower than the view, so that each box shows whole.
  TxgSetDefaultJustification(Justify_Centre);
  TxgSetDefaultDocWidth(240);
  TxgSetDefaultRightMargin(240);
  TxgSetDefaultFont(FontName, 36, 0, TxStyleFill, 0xff40c0ffu, 0xff0000ffu, 0x7f000000u);
  Layer({200, 200}, "Layers");
  TxgSetDefaultFont(FontName, 28, 12, TxStyleFill | TxStyleUnderline, 0xffffc040u, 0xff0000ffu,
                    0x7f000000u);
  Layer({270, 130}, "of text");
  TxgSetDefaultFont(FontName, 44, 0, TxStyleOutline, 0xffffffffu, 0xff60ff60u, 0x7f000000u);
  TxDoc* current = Layer({150, 60}, "Three");
  ASSERT_EQ(gen->layerCount, 3);
  ASSERT_EQ(gen->cur, current);
  gen->decoration = TxgDecorationAxis | TxgDecorationAxisDrag;
  Draw();
  const std::string shot = std::string(ZELKO_TEST_TMP) + "/text-layers.png";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_TRUE(MatchesGolden(shot, ZELKO_SOURCE_PATH("/tests/text/fixtures/text-layers.png")));
}

}  // namespace
