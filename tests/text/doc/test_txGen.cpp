// The layer stack: order and the current layer, the pick hook, the channel editor's tree,
// layers made at a point, snapping, scaling and frames, and drawing in stack order, with the
// fake kits of the document tests on the off-screen renderer.
#include "text/doc/txGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "channels/chEdit.h"
#include "tests/platform/irisgl/screen_fixture.h"
#include "tests/text/doc/txgen_fixture.h"
#include "text/doc/txDraw.h"

using namespace txtest;

namespace {

// The size of every screen of this program.
using GenScreen = SizedScreenTest<200, 200>;

// The pick hook is a plain function without a context argument, so its record lives in a static.
// That outlives a test, which is why the fixtures that install PickSpy clear it in SetUp.
std::vector<TxDoc*>& Picked() {
  static std::vector<TxDoc*> picked;
  return picked;
}
void PickSpy(TxDoc* doc) { Picked().push_back(doc); }

// Three layers stacked A, B, C from the bottom, with C current because it was added last. The kit
// is declared before the scope, so the scope is destroyed first, while the fonts' kit still
// exists.
struct StackTest : GenScreen {
  FakeKit kit;
  GenScope scope{0, W - 1, 0, H - 1};
  TxDoc *a = nullptr, *b = nullptr, *c = nullptr;
  void SetUp() override {
    GenScreen::SetUp();
    ASSERT_NE(scope.gen, nullptr);
    Picked().clear();
    TxgSetPickCallBack(PickSpy);
    a = scope.Add("A");
    b = scope.Add("B");
    c = scope.Add("C");
    ASSERT_TRUE(a && b && c);
  }
  // A letter other than A, B or C, such as '-', gives null and stands for "no current layer".
  TxDoc* Named(char name) { return name == 'A' ? a : name == 'B' ? b : name == 'C' ? c : nullptr; }
};

TEST_F(StackTest, MakingGivesTheDocumentedStartingState) {
  TxGen* gen = scope.gen;
  EXPECT_EQ(theGen, gen);
  EXPECT_STREQ(gen->defFontName, "Helvetica");
  EXPECT_EQ(gen->defFontSize, 50);
  EXPECT_EQ(gen->defStyle, TxStyleFill);
  EXPECT_EQ(gen->defFill, 0xff000000u);
  EXPECT_EQ(gen->defOutline, 0xffffffffu);
  EXPECT_EQ(gen->defDrop, 0x7f000000u);
  EXPECT_EQ(gen->defCentring, 1);
  EXPECT_EQ(gen->gridSize, 50);
  EXPECT_EQ(gen->snapMode, 0);
  EXPECT_EQ(gen->addingMode, 0);
  EXPECT_EQ(gen->decoration, 0);
  int32_t l, r, bt, t;
  TxgGetViewport(&l, &r, &bt, &t);
  EXPECT_EQ(std::vector<int32_t>({l, r, bt, t}), std::vector<int32_t>({0, W - 1, 0, H - 1}));
  // With H = 200 this entry is 199, while the third value from TxgGetViewport is the bottom, 0.
  // The two orders must not be mixed up.
  EXPECT_EQ(gen->viewport[2], H - 1) << "the record keeps left, right, top, bottom";
  // One unit a pixel about the viewport's centre, on the plane z = 0.
  EXPECT_FLOAT_EQ(gen->camera->winLeft, -(W - 1) / 2.0f);
  // For the 200 pixel screen the window runs from -99.5 to 99.5, so a world coordinate is a pixel
  // distance from the centre.
  EXPECT_FLOAT_EQ(gen->camera->winTop, (H - 1) / 2.0f);
  EXPECT_EQ(gen->camera->projType, 0);
  EXPECT_EQ(gen->camera->plane[2], 1);
  EXPECT_EQ(gen->camera->plane[3], 0);
}

// The two directions differ at the ends: next wraps from the top C to the bottom A, but previous
// stays on A at the bottom. Without a current layer, next answers the bottom one and previous the
// top one.
TEST_F(StackTest, NextAndPreviousLayerFromEachCurrentLayer) {
  struct {
    char cur, next, prev;
  } cases[] = {{'A', 'B', 'A'}, {'B', 'C', 'A'}, {'C', 'A', 'B'}, {'-', 'A', 'C'}};
  for (const auto& k : cases) {
    scope.gen->cur = Named(k.cur);
    EXPECT_EQ(TxgGetNextLayer(), Named(k.next)) << "current " << k.cur;
    EXPECT_EQ(TxgGetPrevLayer(), Named(k.prev)) << "current " << k.cur;
  }
}

// Orders are written bottom first. A pop moves a layer one place up and a push one place down, so
// popping A turns ABC into BAC; at the end of the stack either one leaves the order as it was.
TEST_F(StackTest, ReorderingOperations) {
  struct {
    const char* what;
    std::function<void(StackTest&)> op;
    const char* order;
  } cases[] = {
      {"push of the bottom", [](StackTest& t) { TxgDocPush(t.a); }, "ABC"},
      {"pop of the top", [](StackTest& t) { TxgDocPop(t.c); }, "ABC"},
      {"pop of the second from the top", [](StackTest& t) { TxgDocPop(t.b); }, "ACB"},
      {"pop of the bottom", [](StackTest& t) { TxgDocPop(t.a); }, "BAC"},
      {"push of the top", [](StackTest& t) { TxgDocPush(t.c); }, "ACB"},
      {"push of the middle", [](StackTest& t) { TxgDocPush(t.b); }, "BAC"},
      {"top to the back", [](StackTest& t) { TxgDocPushToBack(t.c); }, "CAB"},
      {"bottom to the back", [](StackTest& t) { TxgDocPushToBack(t.a); }, "ABC"},
      {"bottom to the front", [](StackTest& t) { TxgDocPopToFront(t.a); }, "BCA"},
      {"top to the front", [](StackTest& t) { TxgDocPopToFront(t.c); }, "ABC"},
      {"middle out", [](StackTest& t) { TxgDocRemove(t.b); }, "AC"},
      {"bottom out", [](StackTest& t) { TxgDocRemove(t.a); }, "BC"},
      {"top out and to the bottom",
       [](StackTest& t) {
         TxgDocRemove(t.c);
         TxgDocAddToBottom(t.c);
       },
       "CAB"},
      {"middle out and below the bottom",
       [](StackTest& t) {
         TxgDocRemove(t.b);
         TxgDocAddBefore(t.b, t.a);
       },
       "BAC"},
      {"middle out and below nothing",
       [](StackTest& t) {
         TxgDocRemove(t.b);
         // With no layer to go below, the layer lands on top: AC becomes ACB.
         TxgDocAddBefore(t.b, nullptr);
       },
       "ACB"},
  };
  for (const auto& k : cases) {
    // Back to A, B, C.
    for (TxDoc* doc : {a, b, c}) doc->prevLayer = doc->nextLayer = nullptr;
    // A case may leave a layer out of the stack, so the links and both ends are cleared by hand
    // before the three are added again. Stale links would otherwise carry one case's order into
    // the next.
    scope.gen->bottom = scope.gen->top = nullptr;
    for (TxDoc* doc : {a, b, c}) TxgDocAddToTop(doc);
    k.op(*this);
    EXPECT_EQ(Order(), k.order) << k.what;
    // The stack is doubly linked. The same string is expected from both walks, so an operation
    // that mends the links in one direction only fails here.
    EXPECT_EQ(OrderFromTop(), k.order) << k.what;
  }
  // Whatever was left out goes back, so that the scope frees it.
  for (TxDoc* doc : {a, b, c}) doc->prevLayer = doc->nextLayer = nullptr;
  scope.gen->bottom = scope.gen->top = nullptr;
  for (TxDoc* doc : {a, b, c}) TxgDocAddToTop(doc);
}

TEST_F(StackTest, ThePickHookAndTheCurrentLayer) {
  EXPECT_TRUE(Picked().empty()) << "adding a layer does not call the hook";
  EXPECT_EQ(scope.gen->cur, c);
  EXPECT_EQ(scope.gen->layerCount, 3);
  EXPECT_EQ(c->layer->hidden, 0);
  EXPECT_EQ(a->layer->hidden, 1);

  // Selected beforehand so that the switch to A can be seen to clear the selection of the layer it
  // leaves, as well as hiding its group.
  ChSetSelected(c->layer, 1);
  TxgDocSetCur(a);
  EXPECT_EQ(Picked(), std::vector<TxDoc*>({a}));
  EXPECT_EQ(c->layer->hidden, 1);
  EXPECT_EQ(c->layer->selected, 0);
  EXPECT_EQ(a->layer->hidden, 0);
  TxgDocSetCur(a);
  TxgDocSetCur(nullptr);
  EXPECT_EQ(Picked().size(), 1u) << "the current layer again, or none, changes nothing";

  TxgDocDelete(b);
  EXPECT_EQ(scope.gen->cur, a) << "deleting another layer keeps the current one";
  // No neighbour takes over when the current layer is deleted: cur becomes null although C is
  // still in the stack.
  TxgDocDelete(a);
  EXPECT_EQ(scope.gen->cur, nullptr);
  EXPECT_EQ(Picked().size(), 1u) << "deleting the current layer calls no hook";
  EXPECT_EQ(scope.gen->layerCount, 1);
  EXPECT_EQ(Order(), "C");
  TxgDocWipeAll();
  EXPECT_EQ(scope.gen->layerCount, 0);
  EXPECT_EQ(scope.gen->bottom, nullptr);
  EXPECT_EQ(scope.gen->top, nullptr);
}

TEST_F(StackTest, TheChannelEditorHoldsTheLayersGroups) {
  ChannelEditorStruct* editor = CeAllocate();
  ChannelEditorStruct* other = CeAllocate();
  ASSERT_TRUE(editor && other);
  // Lists the groups directly under the editor's root channel, following child and then the
  // brother links, so the order of attachment is checked too.
  auto children = [](ChannelEditorStruct* e) {
    std::vector<ChannelStruct*> list;
    for (ChannelStruct* ch = CeGetChannel(e)->child; ch; ch = ch->brother) list.push_back(ch);
    return list;
  };
  // A lambda without captures converts to a plain function pointer, which is what the editor
  // stores and what is compared below.
  auto pointer = [](int16_t*, int16_t*, int16_t*) {};
  TxgSetChannelEditor(editor);
  EXPECT_EQ(children(editor), std::vector<ChannelStruct*>({c->layer})) << "the current layer's";
  TxgSetPointerFunction(pointer);
  EXPECT_EQ(editor->pointerFunction, static_cast<CePointerFunction>(pointer));

  // Adding D makes it current but leaves C's group attached, so the editor now holds both.
  // Deleting C must take its group out, or the editor would keep a pointer to a freed channel.
  TxDoc* d = scope.Add("D");
  EXPECT_EQ(children(editor), std::vector<ChannelStruct*>({c->layer, d->layer}));
  EXPECT_EQ(d->layer->father, CeGetChannel(editor));
  TxgDocDelete(c);
  EXPECT_EQ(children(editor), std::vector<ChannelStruct*>({d->layer}));

  TxgDocSetCur(a);
  // The new editor receives just the current layer's group. D, which the old editor held, is let
  // go and not carried over.
  TxgSetChannelEditor(other);
  EXPECT_TRUE(children(editor).empty()) << "the old editor lets go of every layer";
  EXPECT_EQ(children(other), std::vector<ChannelStruct*>({a->layer}));
  TxgSetEditedChannels();
  EXPECT_EQ(children(other), std::vector<ChannelStruct*>({a->layer})) << "attached once";
  EXPECT_EQ(a->xfm.group->father, a->layer) << "the transform stays in its layer";

  // The layers own their groups and outlive the editors here, so the groups are detached before
  // the editors are disposed of.
  TxgSetChannelEditor(nullptr);
  EXPECT_TRUE(children(other).empty());
  CeDispose(&editor);
  CeDispose(&other);
}

// The curve editor holding the layers' groups, for undo across edits of the text.
struct UndoTest : GenScreen {
  FakeKit kit;
  GenScope scope{0, W - 1, 0, H - 1};
  ChannelEditorStruct* editor = nullptr;
  void SetUp() override {
    GenScreen::SetUp();
    ASSERT_NE(scope.gen, nullptr);
    editor = CeAllocate();
    TxgSetChannelEditor(editor);
  }
  // The editor goes while the scope still holds the layers, and is detached first. The scope
  // itself is destroyed after TearDown, as a member of the fixture.
  void TearDown() override {
    TxgSetChannelEditor(nullptr);
    CeDispose(&editor);
    GenScreen::TearDown();
  }
};

// An undo copy taken before paragraphs or layers went leaves every paragraph's ruler hooks
// on that paragraph: a copy of a freed one never reaches a live one.
TEST_F(UndoTest, UndoAfterParagraphsOrLayersWentKeepsEachParagraphsHooks) {
  // The paragraph count covers all layers that remain. In the last case the deleted layer takes
  // two paragraphs with it and "c" leaves one.
  struct {
    const char* change;
    std::vector<std::string> layers;
    void (*apply)(TxDoc* first);
    int paragraphsLeft;
  } cases[] = {
      {"backspace joining two paragraphs", {"a\nb"},
       [](TxDoc* d) {
         // The tokens of "a\nb" are a, paragraph end, b. With the cursor on b (position 2), the
         // delete removes the paragraph end before it and joins the two.
         TxdCurSet(d, Nth(d, 2));
         TxdDelete(d);
       },
       1},
      {"a cut across a paragraph end", {"ab\ncd"},
       [](TxDoc* d) {
         // Positions 1 to 3 of "ab\ncd" are b, the paragraph end and c, so the cut frees a
         // paragraph whose channels are in the undo copy.
         TxdSelSet(d, Nth(d, 1), Nth(d, 3));
         TxdClipCutText(d);
       },
       1},
      {"deleting the first of two layers", {"a\nb", "c"}, [](TxDoc* d) { TxgDocDelete(d); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    TxDoc* first = nullptr;
    for (const std::string& text : c.layers) {
      TxDoc* doc = scope.Add(text);
      ASSERT_NE(doc, nullptr);
      // Layers are added on top, so the first one made is the bottom one, and it is the one the
      // change is applied to.
      if (!first) first = doc;
    }
    // The order matters: the copy is taken while all paragraphs exist, and the undo runs after
    // some are freed. Restoring must not write a freed paragraph's client data into a channel of a
    // live one.
    CeBackupChannel(editor);
    c.apply(first);
    CeChannelUndo(editor);
    int paragraphs = 0;
    for (TxDoc* doc = scope.gen->bottom; doc; doc = doc->nextLayer) {
      for (TxPara* para = doc->firstPara; para; para = para->next, ++paragraphs) {
        EXPECT_EQ(ChGetClientData(para->ruler.kern), para);
        EXPECT_EQ(ChGetClientData(para->ruler.leading), para);
        EXPECT_EQ(ChGetClientData(para->ruler.separation), para);
      }
    }
    EXPECT_EQ(paragraphs, c.paragraphsLeft);
    // Emptying the stack keeps this case's layers out of the next count, which walks from
    // gen->bottom.
    TxgDocWipeAll();
  }
}

// With factors 2 and 0.5, X keys 10 and 40 become 20 and 80, and the Y key -20 becomes -10. Width
// and font size halve: 400 to 200 and 10 to 5.
TEST_F(StackTest, ScalingAllLayers) {
  const float widths[] = {400, 300, 200};
  TxDoc* layers[] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    TxDoc* doc = layers[i];
    TxdDocWidth(doc, widths[i]);
    // ChKey stores the channel's current value at the given frame, so each value is set before its
    // key. After the second pair the current value is 40.
    ChSetValue(doc->xfm.translationX, 10);
    ChKey(doc->xfm.translationX, 0, 1);
    ChSetValue(doc->xfm.translationX, 40);
    ChKey(doc->xfm.translationX, 10, 1);
    ChSetValue(doc->xfm.translationY, -20);
    ChKey(doc->xfm.translationY, 10, 1);
    ChSetValue(doc->xfm.rotation, 30);
    ChKey(doc->xfm.rotation, 10, 1);
  }
  const float factors[2] = {2, 0.5f};
  TxgScaleAll(factors);
  for (int i = 0; i < 3; ++i) {
    TxDoc* doc = layers[i];
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(doc->max[0], widths[i] / 2);
    EXPECT_FLOAT_EQ(doc->firstTok->fontSize, 5);
    EXPECT_FLOAT_EQ(doc->xfm.translationX->keys[0].value, 20);
    EXPECT_FLOAT_EQ(doc->xfm.translationX->keys[1].value, 80);
    EXPECT_FLOAT_EQ(doc->xfm.translationY->keys[0].value, -10);
    EXPECT_FLOAT_EQ(doc->xfm.rotation->keys[0].value, 30) << "only translation keys scale";
    EXPECT_FLOAT_EQ(ChGetCurrentValue(doc->xfm.translationX), 40) << "the current value stays";
  }
  // Scaling changed the keys and not the current values. Going to a frame evaluates the keys
  // again, so X moves from 40 to 80 at frame 10 and to 20 at frame 0.
  TxgGoFrame(10);
  for (TxDoc* doc : layers) EXPECT_FLOAT_EQ(ChGetCurrentValue(doc->xfm.translationX), 80);
  TxgGoFrame(0);
  for (TxDoc* doc : layers) EXPECT_FLOAT_EQ(ChGetCurrentValue(doc->xfm.translationX), 20);
}

TEST_F(StackTest, ResettingTheCurrentLayersPosition) {
  struct {
    void (*reset)();
    bool x, y;  // reset
  } cases[] = {{TxgResetCurrentDocPosX, true, false},
               {TxgResetCurrentDocPosY, false, true},
               {TxgResetCurrentDocPosXY, true, true}};
  for (const auto& k : cases) {
    // The default position (5, 6) differs from the keyed value 30 on both axes, so a reset axis
    // can be told from an untouched one. A reset both restores the default and drops the axis's
    // keys.
    TxXfmSetDefPos(&c->xfm, std::vector<float>({5, 6}).data());
    for (ChannelStruct* ch : {c->xfm.translationX, c->xfm.translationY}) {
      ChSetValue(ch, 30);
      ChKey(ch, 4, 1);
    }
    k.reset();
    EXPECT_EQ(ChGetCurrentValue(c->xfm.translationX), k.x ? 5 : 30);
    EXPECT_EQ(c->xfm.translationX->size, k.x ? 0 : 1);
    EXPECT_EQ(ChGetCurrentValue(c->xfm.translationY), k.y ? 6 : 30);
    EXPECT_EQ(c->xfm.translationY->size, k.y ? 0 : 1);
  }
  // The last case left X without keys. One is added so that a size of 1 afterwards shows that the
  // call without a current layer removed nothing.
  ChKey(c->xfm.translationX, 4, 1);
  scope.gen->cur = nullptr;
  TxgResetCurrentDocPosXY();  // no current layer: nothing
  EXPECT_EQ(c->xfm.translationX->size, 1);
}

TEST(TxgSnap, RoundsToTheNearestGridLine) {
  struct {
    float value, grid, snapped;
  } cases[] = {{74.9f, 50, 50},  {75, 50, 100},   {-75, 50, -100}, {-74.9f, 50, -50},
               {0, 50, 0},       {24.9f, 50, 0},  {-125, 50, -150}, {130, 20, 140},
               {7, 0, 7},        {7, -5, 7}};
  for (const auto& k : cases)
    EXPECT_EQ(TxgSnap(k.value, k.grid), k.snapped) << k.value << " on grid " << k.grid;
}

// Starts with an empty stack and sets the defaults before a layer is made. The numbers differ from
// one another (size 20, italic 12, kern 3), so a default that reaches the wrong field shows up.
struct MakeTest : GenScreen {
  FakeKit kit;
  GenScope scope{0, W - 1, 0, H - 1};
  void SetUp() override {
    GenScreen::SetUp();
    ASSERT_NE(scope.gen, nullptr);
    Picked().clear();
    TxgSetPickCallBack(PickSpy);
    TxgSetDefaultFont("Fake", 20, 12, TxStyleFill | TxStyleUnderline, 1, 2, 3);
    TxgSetDefaultDocWidth(150);
    TxgSetDefaultDocHeight(50);
    TxgSetDefaultKern(3);
  }
  // Where window pixel (x, y) meets the working plane.
  MathVector World(int x, int y) {
    MathVector p{};
    EXPECT_TRUE(ChCameraScreenToWorld(scope.gen->camera, int16_t(x), int16_t(y), &p));
    return p;
  }
};

// The defaults are set first because TxgMakeDocAt applies them while making the layer. Pixel x =
// 150 lies about 50.5 units right of the centre at 99.5, hence the tolerance of 1 below.
TEST_F(MakeTest, ALayerMadeAtAPointTakesTheDefaults) {
  TxgSetDefaultLeftMargin(12);
  TxgSetDefaultLeftIndent(4);
  TxgSetDefaultRightMargin(140);
  TxgSetDefaultJustification(Justify_Right);
  TxgSetDefaultLeading(7);
  TxgSetDefaultSeparation(9);
  TxDoc* doc = TxgMakeDocAt(150, 40);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(scope.gen->cur, doc);
  EXPECT_EQ(scope.gen->layerCount, 1);
  EXPECT_TRUE(Picked().empty()) << "a fresh layer does not call the pick hook";
  EXPECT_EQ(doc->pickHook, PickSpy) << "but it is installed";
  const MathVector p = World(150, 40);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(doc->xfm.translationX), p.x);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(doc->xfm.translationY), p.y);
  EXPECT_NEAR(p.x, 150 - (W - 1) / 2.0, 1) << "one unit a pixel from the centre";
  EXPECT_EQ(doc->curKern, 3);
  EXPECT_EQ(doc->curItalic, 12);
  EXPECT_EQ(doc->curFontSize, 20);
  EXPECT_EQ(doc->curStyle, TxStyleFill | TxStyleUnderline);
  EXPECT_EQ(doc->curFill, 1u);
  EXPECT_EQ(doc->max[0], 150);
  EXPECT_EQ(doc->xfm.offset, doc->centre) << "centred on its position";
  EXPECT_EQ(doc->xfm.pivot, 0);
  EXPECT_NE(doc->firstPara->firstLine, nullptr) << "laid out";
  const TxRuler& ruler = doc->firstPara->ruler;
  EXPECT_EQ(ruler.leftMargin, 12);
  EXPECT_EQ(ruler.leftIndent, 4);
  EXPECT_EQ(ruler.rightMargin, 140);
  EXPECT_EQ(ruler.justification, Justify_Right);
  EXPECT_EQ(ChGetCurrentValue(ruler.leading), 7);
  EXPECT_EQ(ChGetCurrentValue(ruler.separation), 9);

  // Changing the default affects the layer made next: this one has no offset, while the first was
  // centred.
  TxgSetDefaultCentering(0);
  TxDoc* plain = TxgMakeDocAt(20, 20);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->xfm.offset, nullptr);
  // Nothing was typed into either layer, and each shows as a dash.
  EXPECT_EQ(Order(), "--");
}

TEST_F(MakeTest, SnappingPlacesTheLayerOnTheGrid) {
  TxgSetGridSnapMode(1);
  // Pixels 124 and 126 lie on either side of the halfway point 25 units from the centre: about
  // 24.5 snaps to 0 and about 26.5 to 50. Pixel 20 covers the negative side and 199 the right
  // edge.
  for (int x : {20, 60, 124, 126, 199}) {
    TxDoc* doc = TxgMakeDocAt(x, 170);
    ASSERT_NE(doc, nullptr);
    const MathVector p = World(x, 170);
    EXPECT_EQ(ChGetCurrentValue(doc->xfm.translationX), TxgSnap(p.x, 50)) << x;
    EXPECT_EQ(ChGetCurrentValue(doc->xfm.translationY), TxgSnap(p.y, 50)) << x;
  }
}

// The glyphs the drawing kit logged, in order.
std::vector<std::string> Glyphs() {
  // rfind with position 0 can match at the start of the entry alone, so it works as a prefix test;
  // other log entries are skipped and the order is kept.
  std::vector<std::string> glyphs;
  for (const std::string& entry : DrawLog())
    if (entry.rfind("draw ", 0) == 0 || entry.rfind("render ", 0) == 0) glyphs.push_back(entry);
  return glyphs;
}

struct DrawOrderTest : GenScreen {
  DrawingKit kit;
  GenScope scope{0, W - 1, 0, H - 1};
  TxDoc *a = nullptr, *b = nullptr, *c = nullptr;
  void SetUp() override {
    GenScreen::SetUp();
    ASSERT_NE(scope.gen, nullptr);
    a = scope.Add("a");
    b = scope.Add("b");
    c = scope.Add("c");
    // The middle layer is made current, so the expected a, b, c order cannot come from drawing the
    // current layer first or last. The log is cleared afterwards to leave out anything logged
    // during setup.
    TxgDocSetCur(b);
    DrawLog().clear();
  }
};

TEST_F(DrawOrderTest, LayersDrawAndRenderBottomUp) {
  std::vector<irisgl::GLCall> calls;
  // The log is attached just around the drawing and detached before the vector is read or cleared.
  irisgl::setCallLog(&calls);
  TxgDrawLayers(0);
  irisgl::setCallLog(nullptr);
  EXPECT_EQ(Glyphs(), std::vector<std::string>({"draw a", "draw b", "draw c"}));
  // The editing marks (the red frame of the document box) only on the current layer.
  auto frames = [&] {
    // Counts a red cpack directly followed by a rect. The condition i + 1 < size also holds off an
    // empty log, where size - 1 would wrap round to a huge number.
    int n = 0;
    for (size_t i = 0; i + 1 < calls.size(); ++i)
      n += calls[i].name == "cpack" && calls[i].args[0] == double(0xff0000ffu) &&
           calls[i + 1].name == "rect";
    return n;
  };
  const int edited = frames();
  calls.clear();
  irisgl::setCallLog(&calls);
  TxgDrawLayers(1);
  irisgl::setCallLog(nullptr);
  EXPECT_GT(edited, 0);
  EXPECT_EQ(frames(), 0) << "quick drawing leaves the marks out";

  DrawLog().clear();
  TxgRenderLayers();
  EXPECT_EQ(Glyphs(), std::vector<std::string>({"render a", "render b", "render c"}));
}

// Bits 2 and 4 each draw nothing alone; 6 has both and draws the axis, provided there is a current
// layer.
TEST_F(DrawOrderTest, DecorationNeedsBothBits) {
  auto drawnPixels = [&](int32_t decoration) {
    scope.gen->decoration = decoration;
    // Clearing to black makes any pixel with colour count as drawn. The mask 0xffffff drops the
    // alpha byte, and gflush must come before the pixels are read.
    cpack(0);
    clear();
    ChCameraViewport(scope.gen->camera);
    ChCameraSetup(scope.gen->camera);
    TxgDrawDecoration();
    gflush();
    int n = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) n += (at(x, y) & 0xffffffu) != 0;
    return n;
  };
  EXPECT_EQ(drawnPixels(2), 0);
  EXPECT_EQ(drawnPixels(4), 0);
  EXPECT_GT(drawnPixels(6), 20);
  scope.gen->cur = nullptr;
  EXPECT_EQ(drawnPixels(6), 0) << "no current layer, no axis";
}

// With useSize 0 the size of 30 is ignored and the step is 50; with 1 the size itself, 40, is the
// step.
TEST_F(DrawOrderTest, GridSteps) {
  struct {
    int32_t useSize;
    float size;
    int step;
  } cases[] = {{0, 30, 50}, {1, 40, 40}};
  ChCameraStruct* camera = scope.gen->camera;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.size);
    TxgSetGridSize(k.size);
    cpack(0);
    clear();
    ChCameraViewport(camera);
    ChCameraSetup(camera);
    TxgDrawGrid(k.useSize);
    gflush();
    // Along the row through world y = 7 (off the thick centre line), every grey pixel lies on
    // a line of the grid, and every line of the grid is there.
    MathVector p{0, 7, 0};
    int16_t sx, sy;
    ASSERT_TRUE(ChCameraProjectPoint(camera, &p, &sx, &sy));
    // The row is kept as a number because p is overwritten in the loop below, where it receives
    // the world position of each grey pixel.
    const int row = sy;
    std::vector<float> found;
    for (int x = 0; x < W; ++x) {
      if (at(x, row) != 0xff3f3f3fu) continue;
      ASSERT_TRUE(ChCameraScreenToWorld(camera, int16_t(x), int16_t(row), &p));
      // Pixels within 3 units of x = 0 are left out, as they may belong to the thick centre line.
      if (std::abs(p.x) > 3) found.push_back(p.x);
    }
    // A line falls on whole pixels, so its world position can be off by about a unit; 1.5 allows
    // for that and is far below either step.
    auto near = [](float a, float b) { return std::abs(a - b) <= 1.5f; };
    for (float x : found)
      EXPECT_TRUE(near(x, std::round(x / k.step) * k.step)) << "grey at world x " << x;
    // The window ends at 99.5, so lines up to 99 are expected on both sides: 50 for the first
    // case, 40 and 80 for the second. Together with the check above, this rules out both stray and
    // missing lines.
    for (int m = k.step; m < 99; m += k.step)
      for (int line : {m, -m})
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](float x) { return near(x, line); }))
            << "no line at " << line;
  }
}

TEST_F(DrawOrderTest, AGridFinerThanOneUnitIsDrawnAtOneUnit) {
  // Picking tests the lines without drawing their pixels: a 1 x 1 region halfway between the
  // lines of a 50 grid meets a line only on the finer grid.
  ChCameraStruct* camera = scope.gen->camera;
  MathVector p{25, 25, 0};
  int16_t sx, sy;
  ChCameraSetup(camera);
  ASSERT_TRUE(ChCameraProjectPoint(camera, &p, &sx, &sy));
  // Picking works around the mouse position, so the cursor is placed on the projected point (25,
  // 25) through queued events.
  irisgl::detail::pushEvent(MOUSEX, sx);
  irisgl::detail::pushEvent(MOUSEY, sy);
  // Draws the grid in picking mode and answers the number of hits: 0 when no line crosses the
  // region, 1 when one does, as a single name is loaded. The camera's matrix is read before pick
  // begins and loaded once it is on, and initnames must come before loadname.
  auto hits = [&](int32_t useSize, float size) {
    TxgSetGridSize(size);
    Matrix m;
    ChCameraGetMatrix(camera, m);
    short buffer[10];
    ChCameraViewport(camera);
    picksize(1, 1);
    pick(buffer, 10);
    initnames();
    loadmatrix(m);
    loadname(1);
    TxgDrawGrid(useSize);
    return endpick(buffer);
  };
  EXPECT_EQ(hits(0, 0.5f), 0) << "without the size the step is 50";
  EXPECT_EQ(hits(1, 50), 0);
  // A step of 0.5 is raised to 1, which puts lines through x = 25 and y = 25 and gives a hit.
  // Sizes 0 and -3 end at the same step; without that lower bound, stepping by them would never
  // reach the far edge.
  EXPECT_EQ(hits(1, 0.5f), 1);
  EXPECT_EQ(hits(1, 0), 1);
  EXPECT_EQ(hits(1, -3), 1);
}

}  // namespace
