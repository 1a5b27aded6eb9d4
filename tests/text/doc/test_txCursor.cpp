// Cursor and selection: the four expansions, the moves and the pick hook, the show-or-hide
// rule of the paragraph channels, and the finders of lines and of the tokens under a position.
#include <gtest/gtest.h>

#include "tests/text/doc/txdoc_fixture.h"

using namespace txtest;

namespace {

int picks = 0;
void CountPick(TxDoc*) { ++picks; }

int IndexOf(const TxDoc* doc, const TxTok* token) {
  int i = 0;
  for (TxTok* t = doc->firstTok; t; t = t->next, ++i)
    if (t == token) return i;
  return -1;
}

std::string Selected(const TxDoc* doc) {
  std::string s;
  for (TxTok* t = doc->firstTok; t; t = t->next)
    if (t->flags & TxTokSelected) s += t->code == TxCodeParaEnd ? '|' : char(t->code);
  return s;
}

// "abc def" in a paragraph 30 wide: lines "abc " and "def|", characters 10 apart.
struct TwoLines : DocFixture {
  TxDoc* doc;
  TwoLines() {
    ruler.rightMargin = 30;
    doc = Make();
    Type(doc, "abc def");
    TxDocPaginateAll(doc);
    TxdSetPickCallBack(doc, CountPick);
    picks = 0;
  }
  ~TwoLines() { TxDocKill(doc); }
};

TEST(TxCursor, TheLinesOfTheFixture) {
  TwoLines f;
  TxPara* p = f.doc->firstPara;
  ASSERT_NE(p->firstLine, nullptr);
  ASSERT_EQ(p->firstLine->next, p->lastLine);
  EXPECT_EQ(p->firstLine->last, Nth(f.doc, 3));
  EXPECT_EQ(TxLineFindBegin(f.doc, Nth(f.doc, 6)), Nth(f.doc, 4));
  EXPECT_EQ(TxLineFindEnd(f.doc, Nth(f.doc, 1)), Nth(f.doc, 3));
  EXPECT_EQ(TxLineFindEnd(f.doc, nullptr), nullptr);
}

TEST(TxCursor, Expansions) {
  struct Case {
    const char* name;
    int cursor, selEnd;  // selEnd -1: nothing selected
    const char* moves;   // F forward, B back, D down, U up
    int cursorAfter, selEndAfter;
    const char* selected;
    int picks;
  } cases[] = {
      {"forward once selects the cursor token", 0, -1, "F", 0, 0, "a", 0},
      {"forward twice", 0, -1, "FF", 0, 1, "ab", 0},
      {"forward stops at the last token", 6, -1, "FFF", 6, 7, "f|", 0},
      {"back from a caret before c", 2, -1, "B", 0, 1, "ab", 2},
      {"back once more", 2, -1, "BB", 0, 1, "ab", 3},
      {"back at the start does nothing", 0, -1, "B", 0, -1, "", 0},
      {"down without a selection", 1, -1, "D", 1, 1, "b", 0},
      {"down twice reaches the token below", 1, -1, "DD", 1, 5, "bc de", 0},
      {"up from the second line", 5, -1, "U", 0, 4, "abc d", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoLines f;
    if (c.selEnd >= 0)
      TxSelSet(f.doc, Nth(f.doc, c.cursor), Nth(f.doc, c.selEnd));
    else
      TxSetCurToken(f.doc, Nth(f.doc, c.cursor));
    picks = 0;
    for (const char* m = c.moves; *m; ++m) {
      if (*m == 'F') TxSelExpandFor(f.doc);
      if (*m == 'B') TxSelExpandBack(f.doc);
      if (*m == 'D') TxSelExpandDown(f.doc);
      if (*m == 'U') TxSelExpandUp(f.doc);
    }
    EXPECT_EQ(IndexOf(f.doc, f.doc->curTok), c.cursorAfter);
    EXPECT_EQ(IndexOf(f.doc, f.doc->selEnd), c.selEndAfter);
    EXPECT_EQ(Selected(f.doc), c.selected);
    EXPECT_EQ(picks, c.picks);
    EXPECT_EQ(Check(f.doc), "");
  }
}

TEST(TxCursor, MovesCallThePickHookAlsoWhenTheyCannotMove) {
  struct Case {
    const char* name;
    void (*move)(TxDoc*);
    int from, to;
  } cases[] = {
      {"forward", TxCurForward, 2, 3},        {"forward at the end", TxCurForward, 7, 7},
      {"backward", TxCurBackward, 2, 1},      {"backward at the start", TxCurBackward, 0, 0},
      {"up in the first line", TxCurUp, 1, 1}, {"up", TxCurUp, 6, 2},
      {"down", TxCurDown, 1, 5},              {"down in the last line", TxCurDown, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoLines f;
    TxSetCurToken(f.doc, Nth(f.doc, c.from));
    picks = 0;
    c.move(f.doc);
    EXPECT_EQ(IndexOf(f.doc, f.doc->curTok), c.to);
    EXPECT_EQ(picks, 1);
  }
}

TEST(TxCursor, FindIndentedTakesTheNextTokenFromTheMiddleOn) {
  TwoLines f;
  TxLine* line = f.doc->firstPara->firstLine;
  struct Case {
    float x;
    int token;
  } cases[] = {{-5, 0}, {4.9f, 0}, {5, 1}, {14, 1}, {15, 2}, {29, 3}, {32, 3}, {100, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(IndexOf(f.doc, TxTokFindIndented(line, c.x)), c.token);
  }
  EXPECT_EQ(TxTokFindIndented(nullptr, 0), nullptr);
}

TEST(TxCursor, ParagraphFinders) {
  DocFixture f;
  TxDoc* doc = f.Make();
  Type(doc, "ab\ncd");
  TxPara* first = doc->firstPara;
  TxPara* second = doc->lastPara;
  EXPECT_EQ(TxParaFindNext(Nth(doc, 0)), first);
  EXPECT_EQ(TxParaFindNext(Nth(doc, 2)), first);
  EXPECT_EQ(TxParaFindNext(Nth(doc, 3)), second);
  EXPECT_EQ(TxParaFindNext(nullptr), nullptr);
  EXPECT_EQ(TxParaFindLast(Nth(doc, 2)), first);
  EXPECT_EQ(TxParaFindLast(Nth(doc, 3)), first);
  EXPECT_EQ(TxParaFindLast(Nth(doc, 1)), nullptr);
  // Not laid out: no lines.
  EXPECT_EQ(TxLineFind(first, Nth(doc, 0)), nullptr);
  EXPECT_EQ(TxTokFindBelow(doc, Nth(doc, 0)), nullptr);
  TxDocPaginateAll(doc);
  EXPECT_EQ(TxTokFindBelow(doc, Nth(doc, 1)), Nth(doc, 4));
  EXPECT_EQ(TxTokFindAbove(doc, Nth(doc, 3)), Nth(doc, 0));
  EXPECT_EQ(TxTokFindAbove(doc, Nth(doc, 0)), nullptr);
  TxDocKill(doc);
}

TEST(TxCursor, ASelectionAcrossParagraphsHidesTheParagraphChannels) {
  DocFixture f;
  TxDoc* doc = f.Make();
  Type(doc, "ab\ncd");
  TxPara* first = doc->firstPara;
  TxPara* second = doc->lastPara;
  TxSetCurToken(doc, Nth(doc, 0));
  EXPECT_EQ(doc->curPara, first);
  EXPECT_FALSE(first->group->hidden);
  EXPECT_TRUE(second->group->hidden);
  ChSetSelected(first->group, 1);
  TxSetEndSelToken(doc, Nth(doc, 4));
  EXPECT_EQ(doc->selEndPara, second);
  EXPECT_TRUE(first->group->hidden);
  TxSetEndSelToken(doc, Nth(doc, 1));  // back into one paragraph
  EXPECT_FALSE(first->group->hidden);
  TxSetEndSelToken(doc, Nth(doc, 4));
  TxSetCurToken(doc, Nth(doc, 3));  // both ends in the second paragraph
  EXPECT_EQ(doc->curPara, second);
  EXPECT_FALSE(second->group->hidden);
  EXPECT_TRUE(first->group->hidden);
  EXPECT_FALSE(first->group->selected);
  TxUnSelect(doc);
  EXPECT_EQ(doc->selEnd, nullptr);
  EXPECT_EQ(doc->selEndPara, second);
  TxDocKill(doc);
}

TEST(TxCursor, CursorOnAParagraphEndKeepsTheCurrentAttributes) {
  DocFixture f;
  TxDoc* doc = f.Make();
  TxTok* a = TxCharInsert(doc, 'a');
  TxAttCharSetFontSize(doc, a, 42);
  TxSetCurToken(doc, a);
  EXPECT_FLOAT_EQ(doc->curFontSize, 42);
  TxSetCurToken(doc, doc->lastTok);
  EXPECT_FLOAT_EQ(doc->curFontSize, 42);
  TxDocKill(doc);
}

// The tokens between the two ends are flagged whichever end the cursor is on, and the same
// tokens are unflagged when the selection goes.
TEST(TxCursor, SelectionFlagsRunBetweenItsEnds) {
  struct {
    const char* name;
    int cursor, selEnd;
    const char* selected;
  } cases[] = {
      {"forwards", 1, 3, "b|c"},
      {"backwards", 3, 1, "b|c"},
      {"one token", 4, 4, "d"},
      {"backwards from the last token", 8, 6, "ef|"},
      {"backwards over the whole text", 8, 0, "ab|cd|ef|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    TxDoc* doc = f.Make();
    Type(doc, "ab\ncd\nef");  // a b | c d | e f |
    TxSelSet(doc, Nth(doc, c.cursor), Nth(doc, c.selEnd));
    EXPECT_EQ(Selected(doc), c.selected);
    TxUnSelect(doc);
    EXPECT_EQ(Selected(doc), "");
    TxDocKill(doc);
  }
}

TEST(TxCursor, FlagClearAlwaysClearsTheLastToken) {
  DocFixture f;
  TxDoc* doc = f.Make();
  Type(doc, "abc");
  TxSelSet(doc, Nth(doc, 0), Nth(doc, 1));
  EXPECT_EQ(Selected(doc), "ab");
  doc->lastTok->flags |= TxTokSelected;
  TxSelFlagClear(doc);
  EXPECT_EQ(Selected(doc), "");
  TxDocKill(doc);
}

}  // namespace
