// Keys on the layer stack and its current layer, with held keys replayed into the graphics
// layer's button state: typing, the Alt table with its bell, cursor keys with Shift, and the
// Alt keys that walk and reorder the layers.
#include "text/doc/txInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/irisgl/calllog.h"
#include "tests/text/doc/txgen_fixture.h"
#include "text/doc/txCursor.h"

using namespace txtest;

namespace {

// Each test begins with adding mode on and one layer "Hello". With its closing paragraph end it
// has six tokens, numbered 0 to 5, and the numbers passed to Nth below count from there.
struct KeyTest : ::testing::Test {
  FakeKit kit;
  GenScope scope{0, 199, 0, 199};
  TxDoc* doc = nullptr;
  void SetUp() override {
    // A fatal assertion in SetUp also keeps the test body from running, so the tests use doc
    // without checking it again.
    ASSERT_NE(scope.gen, nullptr);
    TxgSetTextAddingMode(1);
    doc = scope.Add("Hello");
    ASSERT_NE(doc, nullptr);
  }
  // "He[ll]o": the cursor on the first l, the selection ending on the second.
  void SelectLl() { TxdSelSet(doc, Nth(doc, 2), Nth(doc, 3)); }
  static int Bells(const std::vector<irisgl::GLCall>& calls) {
    int n = 0;
    // The comparison adds 1 for a bell and 0 for any other call.
    for (const auto& call : calls) n += call.name == "ringbell";
    return n;
  }
};

TEST_F(KeyTest, TypingReturnAndBackspace) {
  // The cursor goes on the closing paragraph end, so typed characters land in front of it.
  TxdCurSet(doc, doc->lastTok);
  // Key 13 splits the paragraph and 8 takes back the "x" just typed, which leaves "orld" in the
  // second paragraph.
  for (int key : {int(' '), int('W'), 13, int('o'), int('r'), int('x'), 8, int('l'), int('d')})
    EXPECT_EQ(TxgHandleKeyboard(key), 1) << key;
  EXPECT_EQ(Text(doc), "Hello W|orld|");
  EXPECT_EQ(Check(doc), "");
  EXPECT_NE(doc->lastPara->firstLine, nullptr) << "the typed paragraph is laid out";
}

// Ctrl+J arrives as 10, the code of a paragraph end: it is not typed, wherever the cursor is,
// and the layer stays whole for what follows.
TEST_F(KeyTest, ALineFeedIsNotTyped) {
  struct {
    const char* name;
    int cursor;  // -1 with the selection "ll"
  } cases[] = {{"in a word", 2}, {"at the start", 0}, {"at the end", 5}, {"over a selection", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous row left its Return behind, so the text is emptied, typed and laid out again
    // before the cursor is placed.
    TxdSelectAll(doc);
    TxdDelete(doc);
    Type(doc, "Hello");
    TxDocPaginateAll(doc);
    c.cursor < 0 ? SelectLl() : TxdCurSet(doc, Nth(doc, c.cursor));
    // The token pointers are kept, not just their positions, so a cursor that was replaced by an
    // equal token would also fail.
    TxTok* cursor = doc->curTok;
    TxTok* selEnd = doc->selEnd;
    EXPECT_EQ(TxgHandleKeyboard(10), 1);
    EXPECT_EQ(Text(doc), "Hello|");
    EXPECT_EQ(doc->tokCount, 6);
    EXPECT_EQ(doc->curTok, cursor);
    EXPECT_EQ(doc->selEnd, selEnd);
    EXPECT_EQ(Check(doc), "");
    // A Return, a letter and two backspaces then edit around the same spot. Only the structure is
    // checked, because the resulting text depends on where the row put the cursor.
    for (int key : {13, int('x'), 8, 8}) TxgHandleKeyboard(key);
    EXPECT_EQ(Check(doc), "");
  }
}

TEST_F(KeyTest, KeysAreDroppedWithoutAddingModeOrLayer) {
  TxgSetTextAddingMode(0);
  EXPECT_EQ(TxgHandleKeyboard('x'), 0);
  TxgSetTextAddingMode(1);
  // With adding mode on again, the absent current layer is the sole reason left for refusing the
  // key.
  scope.gen->cur = nullptr;
  EXPECT_EQ(TxgHandleKeyboard('x'), 0);
  scope.gen->cur = doc;
  EXPECT_EQ(Text(doc), "Hello|");
}

// Lower-case x and c fill the clipboard as TxdClipText, upper-case as TxdClipChars. Without a
// selection they still answer 1, but ring once and leave the clipboard empty. An unknown key such
// as q answers 0 and is silent, and pasting from an empty clipboard answers 1 without a bell.
TEST_F(KeyTest, TheAltTable) {
  struct {
    int key;
    bool select;
    int answer;
    const char* text;  // after the key
    int clipKind;
    int bells;
  } cases[] = {
      {'x', true, 1, "Heo|", TxdClipText, 0},     {'X', true, 1, "Heo|", TxdClipChars, 0},
      {'c', true, 1, "Hello|", TxdClipText, 0},   {'C', true, 1, "Hello|", TxdClipChars, 0},
      {'x', false, 1, "Hello|", TxdClipEmpty, 1}, {'X', false, 1, "Hello|", TxdClipEmpty, 1},
      {'c', false, 1, "Hello|", TxdClipEmpty, 1}, {'C', false, 1, "Hello|", TxdClipEmpty, 1},
      {'q', true, 0, "Hello|", TxdClipEmpty, 0},  {'Q', true, 0, "Hello|", TxdClipEmpty, 0},
      {'B', true, 1, "Hello|", TxdClipEmpty, 0},  {'v', false, 1, "Hello|", TxdClipEmpty, 0},
  };
  for (Device alt : {Device(LEFTALTKEY), Device(RIGHTALTKEY)}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(1, char(k.key)) + (k.select ? " with a selection" : ""));
      // The clipboard outlives the layer's text. Without this release, a row that expects
      // TxdClipEmpty would see what an earlier cut or copy left.
      TxdClipRelease();
      TxdSelectAll(doc);
      TxdDelete(doc);
      Type(doc, "Hello");
      TxDocPaginateAll(doc);
      if (k.select) SelectLl();
      std::vector<irisgl::GLCall> calls;
      // The log is on only around the key, so bells from preparing the row are not counted. It
      // points at a local vector and has to be switched off before that vector goes.
      irisgl::setCallLog(&calls);
      int answer;
      {
        // The inner block bounds how long Alt is held, so it is up again before the checks and the
        // next row's typing.
        const Held held{alt};
        answer = TxgHandleKeyboard(k.key);
      }
      irisgl::setCallLog(nullptr);
      EXPECT_EQ(answer, k.answer);
      EXPECT_EQ(Text(doc), k.text);
      EXPECT_EQ(TxdClipKind(), k.clipKind);
      EXPECT_EQ(Bells(calls), k.bells);
      EXPECT_EQ(Check(doc), "");
    }
  }
}

TEST_F(KeyTest, AltPasteAndSelectAll) {
  SelectLl();
  {
    const Held held{LEFTALTKEY};
    EXPECT_EQ(TxgHandleKeyboard('c'), 1);
    // Moving the cursor drops the selection, so the pastes add to the end instead of replacing
    // "ll". Two pastes turn "Hello" into "Hellollll".
    TxdCurSet(doc, doc->lastTok);
    EXPECT_EQ(TxgHandleKeyboard('v'), 1);
    EXPECT_EQ(TxgHandleKeyboard('V'), 1);
  }
  EXPECT_EQ(Text(doc), "Hellollll|");
  {
    const Held held{RIGHTALTKEY};
    EXPECT_EQ(TxgHandleKeyboard('a'), 1);
  }
  EXPECT_EQ(doc->curTok, doc->firstTok);
  EXPECT_EQ(doc->selEnd, doc->lastTok);
  // This collapses the selection made by "a", so that "A" has to build it again to pass.
  TxdCurSet(doc, doc->firstTok);
  {
    const Held held{LEFTALTKEY};
    EXPECT_EQ(TxgHandleKeyboard('A'), 1);
  }
  EXPECT_EQ(doc->selEnd, doc->lastTok);
}

// From token 2, a plain arrow steps to 3 or 1. With Shift, Right selects token 2 alone and Left
// selects tokens 0 to 1. An arrow that is not held, or a key that is no arrow, changes nothing,
// yet the answer is still 1.
TEST_F(KeyTest, CursorKeysOfTheLayer) {
  struct {
    int key;
    // The key passed in and the button state are separate: down says whether the key is still held
    // when the handler looks.
    bool down, shift;
    int cursor, selEnd;  // token numbers after the key; -1 none
  } cases[] = {
      {RIGHTARROWKEY, true, false, 3, -1}, {LEFTARROWKEY, true, false, 1, -1},
      {RIGHTARROWKEY, false, false, 2, -1}, {RIGHTARROWKEY, true, true, 2, 2},
      {LEFTARROWKEY, true, true, 0, 1},     {'a', true, false, 2, -1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.key) + (k.shift ? " with Shift" : ""));
    TxdCurSet(doc, Nth(doc, 2));
    int answer;
    {
      const Held down(k.down ? std::vector<Device>{Device(k.key)} : std::vector<Device>{});
      // Left Shift goes with the left arrow and right Shift with the right, so both Shift keys are
      // covered.
      const Device shiftKey = k.key == LEFTARROWKEY ? LEFTSHIFTKEY : RIGHTSHIFTKEY;
      const Held shift(k.shift ? std::vector<Device>{shiftKey} : std::vector<Device>{});
      answer = TxgHandleArrowKeys(k.key);
    }
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(doc->curTok, Nth(doc, k.cursor));
    EXPECT_EQ(doc->selEnd, k.selEnd < 0 ? nullptr : Nth(doc, k.selEnd));
  }
}

TEST_F(KeyTest, CursorKeysUpAndDown) {
  TxdCurSet(doc, doc->lastTok);
  Type(doc, "\nworld");
  TxDocPaginateAll(doc);
  TxdCurSet(doc, Nth(doc, 7));  // "o" of world
  {
    const Held down{UPARROWKEY};
    TxgHandleArrowKeys(UPARROWKEY);
  }
  // Token 7 is the second character of its line, and so is token 1, the "e" of Hello.
  EXPECT_EQ(doc->curTok, Nth(doc, 1));
  {
    const Held down{DOWNARROWKEY};
    const Held shift{LEFTSHIFTKEY};
    TxgHandleArrowKeys(DOWNARROWKEY);
  }
  EXPECT_EQ(doc->curTok, Nth(doc, 1));
  EXPECT_EQ(doc->selEnd, Nth(doc, 1)) << "the first Shift step selects the cursor token";
}

// Orders read from bottom to top. Left and Right make the neighbour below or above current, with
// Shift the bottom or top layer. Up and Down move the current layer itself by one place, with
// Shift to the end: H goes from "HBC" to "BHC", or to "BCH". At either end nothing moves.
TEST_F(KeyTest, AltArrowsWalkAndReorderTheStack) {
  TxDoc* a = doc;  // "Hello" is the bottom layer
  TxDoc* b = scope.Add("B");
  TxDoc* c = scope.Add("C");
  auto name = [&](TxDoc* d) { return d == a ? 'H' : d == b ? 'B' : d == c ? 'C' : '-'; };
  struct {
    char cur;
    int key;
    bool shift;
    char after;
    const char* order;
  } cases[] = {
      {'B', LEFTARROWKEY, false, 'H', "HBC"},  {'C', LEFTARROWKEY, true, 'H', "HBC"},
      {'H', LEFTARROWKEY, false, 'H', "HBC"},  {'H', LEFTARROWKEY, true, 'H', "HBC"},
      {'B', RIGHTARROWKEY, false, 'C', "HBC"}, {'C', RIGHTARROWKEY, false, 'C', "HBC"},
      {'H', RIGHTARROWKEY, true, 'C', "HBC"},  {'C', RIGHTARROWKEY, true, 'C', "HBC"},
      {'H', UPARROWKEY, false, 'H', "BHC"},    {'H', UPARROWKEY, true, 'H', "BCH"},
      {'C', DOWNARROWKEY, false, 'C', "HCB"},  {'C', DOWNARROWKEY, true, 'C', "CHB"},
      {'H', DOWNARROWKEY, false, 'H', "HBC"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(1, k.cur) + " " + std::to_string(k.key) + (k.shift ? " Shift" : ""));
    // Rows reorder the stack, so all links and both ends are cleared before the layers are added
    // again as H, B, C. A link left from the last row would corrupt the new chain.
    for (TxDoc* d : {a, b, c}) d->prevLayer = d->nextLayer = nullptr;
    scope.gen->bottom = scope.gen->top = nullptr;
    for (TxDoc* d : {a, b, c}) TxgDocAddToTop(d);
    TxgDocSetCur(k.cur == 'H' ? a : k.cur == 'B' ? b : c);
    TxTok* cursor = scope.gen->cur->curTok;
    {
      const Held alt{LEFTALTKEY};
      const Held down{Device(k.key)};
      const Held shift(k.shift ? std::vector<Device>{RIGHTSHIFTKEY} : std::vector<Device>{});
      EXPECT_EQ(TxgHandleArrowKeys(k.key), 1);
    }
    EXPECT_EQ(name(scope.gen->cur), k.after);
    EXPECT_EQ(Order(), k.order);
    // Reading the chain from the other end as well catches a reorder that mends only one direction
    // of the links.
    EXPECT_EQ(OrderFromTop(), k.order);
    // When the same layer stays current, its text cursor must not have moved: with Alt, the arrow
    // acts on the stack alone.
    if (name(scope.gen->cur) == k.cur) {
      EXPECT_EQ(scope.gen->cur->curTok, cursor);
    }
  }
  // A key that is no longer down does nothing, with Alt.
  TxgDocSetCur(b);
  {
    const Held alt{LEFTALTKEY};
    EXPECT_EQ(TxgHandleArrowKeys(LEFTARROWKEY), 1);
  }
  // B has a layer below it here, so a step to the left would have shown.
  EXPECT_EQ(scope.gen->cur, b);
}

TEST_F(KeyTest, ArrowsWithoutALayer) {
  scope.gen->cur = nullptr;
  // The arrow is really held, so the missing layer is what stops it. The answer is 1 all the same,
  // whereas TxgHandleKeyboard answers 0 without a layer.
  const Held down{RIGHTARROWKEY};
  EXPECT_EQ(TxgHandleArrowKeys(RIGHTARROWKEY), 1);
  scope.gen->cur = doc;
}

}  // namespace
