// The editing interface over the fake kit: text, cursor, selection and the exact ranges each
// operation lays out, and the clipboard.
#include "text/doc/txEdit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "tests/text/doc/txdoc_fixture.h"

using namespace txtest;

namespace {
bool FailNothrowAllocation = false;
}  // namespace

// Allocations that may fail (the document's tokens and paragraphs) fail while the test says so.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (FailNothrowAllocation) return nullptr;
  try {
    return ::operator new(n);
  } catch (...) {
    return nullptr;
  }
}

namespace {

int Pos(const TxDoc* doc, const TxTok* token) {
  int i = 0;
  for (TxTok* t = doc->firstTok; t; t = t->next, ++i)
    if (t == token) return i;
  return -1;
}

using Range = std::pair<int, int>;

// Notes every layout range as token positions at the time of the call, then lays out.
std::vector<Range>& Spied() {
  static std::vector<Range> ranges;
  return ranges;
}

void Spy(TxDoc* doc, TxTok* from, TxTok* to) {
  Spied().push_back({Pos(doc, from), Pos(doc, to)});
  TxDocPaginate(doc, from, to);
}

struct EditTest : ::testing::Test {
  DocFixture f;
  TxDoc* doc = nullptr;
  EditTest() {
    TxdLayout = Spy;
    doc = f.Make();
  }
  ~EditTest() override {
    TxdClipRelease();
    TxDocKill(doc);
    TxdLayout = TxDocPaginate;
  }
  // Types the text, lays it all out, and starts the spy afresh.
  void Start(TxDoc* d, const std::string& text) {
    Type(d, text);
    TxDocPaginateAll(d);
    Spied().clear();
  }
  void Select(TxDoc* d, int from, int to) { TxdSelSet(d, Nth(d, from), Nth(d, to)); }
};

struct EditCase {
  const char* name;
  const char* text;
  int cursor;             // where the cursor is put before the operation, -1 at the end
  int selFrom, selTo;     // selection before the operation, -1 none
  std::function<void(TxDoc*)> op;
  const char* wantText;
  int wantCursor, wantSelEnd;  // positions after, -1 none
  std::vector<Range> wantLayout;
  std::function<void(TxDoc*)> more;  // further checks, may be empty
};

TEST_F(EditTest, OperationsLayOutExactlyWhatTheyChanged) {
  const std::vector<EditCase> cases = {
      {"typing over b..d", "abcde", -1, 1, 3, [](TxDoc* d) { TxdCharInsert(d, 'X'); }, "aXe|", 2,
       -1, {{1, 3}, {1, 1}}, {}},
      {"a line feed is not typed", "abcde", -1, 1, 3,
       [](TxDoc* d) { EXPECT_EQ(TxdCharInsert(d, TxCodeParaEnd), nullptr); }, "abcde|", 1, 3,
       {}, {}},
      {"delete at the start", "abc", 0, -1, -1, TxdDelete, "abc|", 0, -1, {{0, 2}},
       [](TxDoc* d) {
         // The current attributes come from the cursor token itself.
         EXPECT_EQ(d->curFontSize, 10);
       }},
      {"delete back", "abc", 2, -1, -1, TxdDelete, "ac|", 1, -1, {{0, 2}}, {}},
      {"delete a selection", "abcde", -1, 1, 2, TxdDelete, "ade|", 1, -1, {{0, 2}}, {}},
      {"delete joins paragraphs", "ab\ncd", 3, -1, -1, TxdDelete, "abcd|", 2, -1, {{1, 4}}, {}},
      {"paragraph over a selection", "abcd", -1, 1, 2, TxdParaInsert, "a|d|", 2, -1,
       {{1, 3}, {1, 2}}, [](TxDoc* d) { EXPECT_EQ(ParaCount(d), 2); }},
      {"font size without a selection", "ab", -1, -1, -1, [](TxDoc* d) { TxdFontSize(d, 20); },
       "ab|", 2, -1, {},
       [](TxDoc* d) {
         EXPECT_EQ(TxdGetCurFontSize(d), 20);
         EXPECT_EQ(Nth(d, 0)->fontSize, 10);
         EXPECT_EQ(TxdCharInsert(d, 'c')->fontSize, 20);
       }},
      {"font size over a selection", "abc", -1, 0, 1, [](TxDoc* d) { TxdFontSize(d, 20); },
       "abc|", 0, 1, {{0, 1}},
       [](TxDoc* d) {
         EXPECT_EQ(Nth(d, 1)->fontSize, 20);
         EXPECT_EQ(Nth(d, 2)->fontSize, 10);
         EXPECT_EQ(Nth(d, 1)->advance, 20);
       }},
      {"user kern over b..d", "abcde", -1, 1, 3, [](TxDoc* d) { TxdUserKern(d, 3); }, "abcde|",
       1, 3, {{1, 3}},
       [](TxDoc* d) {
         EXPECT_EQ(Nth(d, 0)->kern, 0);
         EXPECT_EQ(Nth(d, 1)->kern, 3);
         EXPECT_EQ(Nth(d, 2)->kern, 3);
         EXPECT_EQ(Nth(d, 3)->kern, 0);
       }},
      {"user kern before the cursor", "abc", 2, -1, -1, [](TxDoc* d) { TxdUserKern(d, 4); },
       "abc|", 2, -1, {{2, 3}}, [](TxDoc* d) { EXPECT_EQ(Nth(d, 1)->kern, 4); }},
      {"user kern at the start is refused", "abc", 0, -1, -1,
       [](TxDoc* d) { EXPECT_EQ(TxdUserKern(d, 4), 0); }, "abc|", 0, -1, {},
       [](TxDoc* d) { EXPECT_EQ(TxdGetCurUserKern(d), 4); }},
      {"fill colour lays out nothing", "ab", -1, 0, 1,
       [](TxDoc* d) { TxdFillColour(d, 0xff123456u); }, "ab|", 0, 1, {},
       [](TxDoc* d) { EXPECT_EQ(Nth(d, 1)->fill, 0xff123456u); }},
      {"unknown font name is refused", "ab", -1, 0, 1,
       [](TxDoc* d) { EXPECT_EQ(TxdFontDef(d, nullptr), 0); }, "ab|", 0, 1, {}, {}},
      {"kern without a selection lays out the paragraph", "ab\ncd", 4, -1, -1, TxdKern,
       "ab|cd|", 4, -1, {{3, 5}}, {}},
      {"justify a paragraph range", "ab\ncd\nef", -1, 1, 4, [](TxDoc* d) { TxdJust(d, 2); },
       "ab|cd|ef|", 1, 4, {{0, 5}},
       [](TxDoc* d) {
         EXPECT_EQ(d->firstPara->ruler.justification, 2);
         EXPECT_EQ(d->firstPara->next->ruler.justification, 2);
         EXPECT_EQ(d->lastPara->ruler.justification, Justify_Left);
       }},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    TxDoc* d = f.Make();
    Start(d, c.text);
    if (c.selFrom >= 0)
      Select(d, c.selFrom, c.selTo);
    else
      TxdCurSet(d, c.cursor >= 0 ? Nth(d, c.cursor) : nullptr);
    Spied().clear();
    c.op(d);
    EXPECT_EQ(Text(d), c.wantText);
    EXPECT_EQ(Pos(d, d->curTok), c.wantCursor);
    EXPECT_EQ(Pos(d, d->selEnd), c.wantSelEnd);
    EXPECT_EQ(Spied(), c.wantLayout);
    EXPECT_EQ(Check(d), "");
    if (c.more) c.more(d);
    TxDocKill(d);
  }
}

// A selection given backwards (cursor on d, selection end on b) is replaced as the same
// selection given forwards is; what is inserted takes the current attributes either way.
TEST_F(EditTest, InsertingOverABackwardSelectionReplacesIt) {
  struct {
    const char* name;
    std::function<void(TxDoc*)> op;
    int32_t (*copy)(TxDoc*);  // what the clipboard holds: "XY" as text or as characters
    const char* wantText;
    bool takesCurrent;  // the inserted token at 1 has the current attributes
  } cases[] = {
      {"typing", [](TxDoc* d) { TxdCharInsert(d, 'X'); }, TxdClipCopyText, "aXe|", true},
      {"a paragraph", [](TxDoc* d) { TxdParaInsert(d); }, TxdClipCopyText, "a|e|", true},
      {"pasting text", [](TxDoc* d) { TxdClipPaste(d); }, TxdClipCopyText, "aXYe|", false},
      {"pasting characters", [](TxDoc* d) { TxdClipPaste(d); }, TxdClipCopyChar, "aXYe|", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TxDoc* src = f.Make();
    Start(src, "XY");
    Select(src, 0, 1);
    ASSERT_EQ(c.copy(src), 1);
    struct Result {
      std::string text;
      int cursor, selEnd;
      std::vector<Range> layout;
    } results[2];
    for (bool backward : {false, true}) {
      TxDoc* d = f.Make();
      Start(d, "abcde");
      // d is larger, so the current attributes differ with the end the cursor is on.
      Nth(d, 3)->fontSize = 20;
      TxTokSetSize(Nth(d, 3));
      backward ? Select(d, 3, 1) : Select(d, 1, 3);
      const float size = d->curFontSize;
      EXPECT_EQ(size, backward ? 20 : 10);
      Spied().clear();
      c.op(d);
      EXPECT_EQ(Check(d), "") << backward;
      if (c.takesCurrent) {
        EXPECT_EQ(Nth(d, 1)->fontSize, size) << backward;
      }
      results[backward] = {Text(d), Pos(d, d->curTok), Pos(d, d->selEnd), Spied()};
      TxDocKill(d);
    }
    EXPECT_EQ(results[1].text, c.wantText);
    EXPECT_EQ(results[1].text, results[0].text);
    EXPECT_EQ(results[1].cursor, results[0].cursor);
    EXPECT_EQ(results[1].selEnd, -1);
    EXPECT_EQ(results[1].layout, results[0].layout);
    TxdClipRelease();
    TxDocKill(src);
  }
}

TEST_F(EditTest, MarginsKeepWithinTheParagraph) {
  struct {
    float right, margin, indent, wantLeft, wantIndent;
  } left[] = {{500, 600, 0, 500, 0}, {500, 300, 300, 300, 200}, {500, 100, 50, 100, 50}};
  Start(doc, "ab");
  TxRuler& r = doc->firstPara->ruler;
  for (const auto& c : left) {
    r.rightMargin = c.right;
    TxdSetLeftMargin(doc, c.margin, c.indent);
    EXPECT_EQ(r.leftMargin, c.wantLeft) << c.margin << "," << c.indent;
    EXPECT_EQ(r.leftIndent, c.wantIndent) << c.margin << "," << c.indent;
  }
  r.leftMargin = 200;
  TxdSetRightMargin(doc, 100);
  EXPECT_EQ(r.rightMargin, 200);
  TxdSetRightMargin(doc, 400);
  EXPECT_EQ(r.rightMargin, 400);
  EXPECT_TRUE(Spied().empty());
  TxdResetTitleOrigin(doc, 30);
  EXPECT_EQ(r.titleOrigin, 30);
  EXPECT_EQ(Spied(), (std::vector<Range>{{0, 2}}));
}

// b..d spans the first two paragraphs, given either way round.
TEST_F(EditTest, ParagraphSettersReachSelectedParagraphs) {
  Start(doc, "ab\ncd\nef");
  for (bool backward : {false, true}) {
    SCOPED_TRACE(backward ? "backwards" : "forwards");
    for (TxPara* p = doc->firstPara; p; p = p->next) p->ruler.leftIndent = 0;
    backward ? Select(doc, 4, 1) : Select(doc, 1, 4);
    Spied().clear();
    EXPECT_EQ(TxdLeftIndent(doc, 7), 1);
    EXPECT_EQ(doc->firstPara->ruler.leftIndent, 7);
    EXPECT_EQ(doc->firstPara->next->ruler.leftIndent, 7);
    EXPECT_EQ(doc->lastPara->ruler.leftIndent, 0);
    EXPECT_EQ(Spied(), (std::vector<Range>{{0, 8}}));
  }
  EXPECT_EQ(TxdLeading(doc, 5), 1);
  EXPECT_EQ(TxdGetCurLeading(doc), 5);
  EXPECT_EQ(TxdLeftMargin(nullptr, 5), 0);
}

TEST_F(EditTest, CurrentAttributesAndEmptiness) {
  EXPECT_EQ(TxdDocIsEmpty(nullptr), 1);
  EXPECT_EQ(TxdDocIsEmpty(doc), 1);
  char* name = TxdGetCurFontName(doc);
  EXPECT_STREQ(name, "Fake");
  name[0] = 'X';  // a copy: the document keeps its own
  std::free(name);
  EXPECT_STREQ(doc->curFontName->name, "Fake");
  char* none = TxdGetCurFontName(nullptr);
  EXPECT_STREQ(none, "");
  std::free(none);
  TxdCharInsert(doc, 'a');
  EXPECT_EQ(TxdDocIsEmpty(doc), 0);
  EXPECT_EQ(TxdFontDef(doc, "Other"), 1);
  name = TxdGetCurFontName(doc);
  EXPECT_STREQ(name, "Other");
  std::free(name);
  EXPECT_EQ(TxdGetCurFontStyle(nullptr), 0);
}

// Leaving the selection b..d either way round: back stays on b, forward goes on from d.
TEST_F(EditTest, CursorMovesLeaveTheSelection) {
  Start(doc, "abcde");
  struct {
    const char* name;
    void (*move)(TxDoc*);
    int cursor, selEnd, want;
  } cases[] = {
      {"forward", TxdCurForward, 1, 3, 4},
      {"forward, given backwards", TxdCurForward, 3, 1, 4},
      {"back", TxdCurBackward, 1, 3, 1},
      {"back, given backwards", TxdCurBackward, 3, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Select(doc, c.cursor, c.selEnd);
    c.move(doc);
    EXPECT_EQ(Pos(doc, doc->curTok), c.want);
    EXPECT_EQ(doc->selEnd, nullptr);
    EXPECT_EQ(Nth(doc, 2)->flags & TxTokSelected, 0);
  }
  TxdCurSet(doc, nullptr);
  EXPECT_EQ(doc->curTok, doc->lastTok);
  TxdSelectAll(doc);
  EXPECT_EQ(doc->curTok, doc->firstTok);
  EXPECT_EQ(doc->selEnd, doc->lastTok);
}

TEST_F(EditTest, CentringSwitchesTheOffset) {
  TxdDocToggleCentred(doc);
  EXPECT_EQ(doc->xfm.offset, doc->centre);
  EXPECT_EQ(doc->xfm.pivot, 0);
  TxdDocToggleCentred(doc);
  EXPECT_EQ(doc->xfm.offset, nullptr);
  TxdParaSetCentred(doc, 1);
  EXPECT_EQ(doc->curPara->xfm.offset, doc->curPara->centre);
  EXPECT_EQ(doc->curPara->xfm.pivot, 1);
}

TEST_F(EditTest, GoFrameLaysOutOnlyChangedRulers) {
  Start(doc, "ab\ncd\nef\ngh");
  TxPara* second = doc->firstPara->next;
  TxPara* third = second->next;
  for (TxPara* p : {second, third}) {
    ChSetValue(p->ruler.leading, 0);
    ChKey(p->ruler.leading, 0, 1);
    ChSetValue(p->ruler.leading, 10);
    ChKey(p->ruler.leading, 10, 1);
  }
  const int32_t kept = txChnGoFrame;
  txChnGoFrame = 0;
  TxdGoFrame(doc, 5);
  EXPECT_EQ(txChnGoFrame, 0);
  EXPECT_EQ(Spied(), (std::vector<Range>{{3, 8}}));
  EXPECT_NEAR(ChGetCurrentValue(third->ruler.leading), 5, 1e-4);
  Spied().clear();
  TxdGoFrame(doc, 5);
  EXPECT_TRUE(Spied().empty());
  txChnGoFrame = kept;
}

TEST_F(EditTest, ClipboardCopyRefusals) {
  Start(doc, "ab\ncd");
  EXPECT_EQ(TxdClipCopyText(doc), 0);  // no selection
  EXPECT_EQ(TxdClipKind(), TxdClipEmpty);
  Select(doc, 1, 1);
  EXPECT_EQ(TxdClipCopyStyle(doc), 1);
  EXPECT_EQ(TxdClipKind(), TxdClipStyle);
  Select(doc, 0, 1);
  EXPECT_EQ(TxdClipCopyStyle(doc), 0);
  EXPECT_EQ(TxdClipKind(), TxdClipStyle);
  Select(doc, 1, 4);
  EXPECT_EQ(TxdClipCopyRuler(doc), 0);
  Select(doc, 0, 1);
  EXPECT_EQ(TxdClipCopyRuler(doc), 1);
  EXPECT_EQ(TxdClipKind(), TxdClipRuler);
  EXPECT_EQ(TxdClipCopyText(nullptr), 0);
}

TEST_F(EditTest, PastingTextLeavesTheClipboardsOwnParagraphEnd) {
  Start(doc, "ab\ncd");
  Select(doc, 0, 2);
  ASSERT_EQ(TxdClipCopyText(doc), 1);
  EXPECT_EQ(Text(TxdClipDoc()), "ab||");
  // Each copy empties the clipboard first, joining its paragraphs back into one.
  ASSERT_EQ(TxdClipCopyText(doc), 1);
  EXPECT_EQ(Text(TxdClipDoc()), "ab||");
  EXPECT_EQ(Check(TxdClipDoc()), "");
  TxDoc* other = f.Make();
  Start(other, "xy");
  TxdCurSet(other, Nth(other, 1));
  EXPECT_EQ(TxdClipPaste(other), 1);
  EXPECT_EQ(Text(other), "xab|y|");
  EXPECT_EQ(ParaCount(other), 2);
  EXPECT_EQ(Pos(other, other->curTok), 4);
  EXPECT_EQ(Spied(), (std::vector<Range>{{1, 4}}));
  EXPECT_EQ(Check(other), "");
  // Pasting over a selection replaces it.
  Select(other, 0, 1);
  Spied().clear();
  TxdClipPaste(other);
  EXPECT_EQ(Text(other), "ab|b|y|");
  EXPECT_EQ(Spied(), (std::vector<Range>{{0, 3}}));
  EXPECT_EQ(Check(other), "");
  TxDocKill(other);
}

TEST_F(EditTest, CutAndCharacterCopies) {
  Start(doc, "abcd");
  Nth(doc, 1)->fill = 0xff0000aau;
  Select(doc, 1, 2);
  ASSERT_EQ(TxdClipCutChar(doc), 1);
  EXPECT_EQ(Text(doc), "ad|");
  EXPECT_EQ(Spied(), (std::vector<Range>{{1, 2}}));
  TxdCurSet(doc, nullptr);
  TxdClipPaste(doc);
  EXPECT_EQ(Text(doc), "adbc|");
  // Characters take the document's current attributes, not their own.
  EXPECT_NE(Nth(doc, 2)->fill, 0xff0000aau);
  EXPECT_EQ(Check(doc), "");
}

// A cut whose copy could not be made whole (memory short) answers 0 and deletes nothing:
// the text stays, the clipboard is empty.
TEST_F(EditTest, ACutThatCannotCopyEverythingKeepsTheText) {
  Start(doc, "ab\ncd");
  Select(doc, 0, 0);
  ASSERT_EQ(TxdClipCopyText(doc), 1);  // the clipboard exists from an earlier copy
  Select(doc, 1, 3);                   // "b|c"
  FailNothrowAllocation = true;
  const int32_t answer = TxdClipCutText(doc);
  FailNothrowAllocation = false;
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(Text(doc), "ab|cd|");
  ASSERT_NE(TxdClipDoc(), nullptr);
  EXPECT_EQ(Text(TxdClipDoc()), "|");
  EXPECT_EQ(Check(doc), "");
}

// A copy whose token could not be copied (memory short) answers 0 and arms no clipboard, so
// that no later paste applies text or a style that was never copied.
TEST_F(EditTest, ACopyThatCannotBeMadeWholeArmsNothing) {
  struct Case {
    const char* name;
    int from, to;  // the selection; one token for the style
    int32_t (*copy)(TxDoc*);
  } const cases[] = {
      {"text", 1, 3, TxdClipCopyText},
      {"characters", 1, 3, TxdClipCopyChar},
      {"style", 2, 2, TxdClipCopyStyle},  // the first paragraph's end
  };
  Start(doc, "ab\ncd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(doc, 0, 0);
    ASSERT_EQ(TxdClipCopyStyle(doc), 1);  // the clipboard holds a style from an earlier copy
    Select(doc, c.from, c.to);
    FailNothrowAllocation = true;
    const int32_t answer = c.copy(doc);
    FailNothrowAllocation = false;
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(TxdClipKind(), TxdClipEmpty);
    ASSERT_NE(TxdClipDoc(), nullptr);
    EXPECT_EQ(Text(TxdClipDoc()), "|");
  }
}

// A paste whose copies could not all be made (memory short) answers 0 and changes nothing:
// neither part of the clipboard goes in nor does the selection go.
TEST_F(EditTest, APasteThatCannotInsertEverythingKeepsTheSelection) {
  Start(doc, "ab\ncd");
  Select(doc, 1, 2);  // "b" and the first paragraph's end
  ASSERT_EQ(TxdClipCopyText(doc), 1);
  ASSERT_EQ(Text(TxdClipDoc()), "b||");
  Select(doc, 3, 4);  // "cd"
  Spied().clear();
  FailNothrowAllocation = true;
  const int32_t answer = TxdClipPaste(doc);
  FailNothrowAllocation = false;
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(Text(doc), "ab|cd|");
  EXPECT_EQ(ParaCount(doc), 2);
  EXPECT_EQ(Pos(doc, doc->curTok), 3);
  EXPECT_EQ(Pos(doc, doc->selEnd), 4);
  EXPECT_EQ(Spied(), std::vector<Range>{});
  EXPECT_EQ(Check(doc), "");
  // With memory the same paste replaces the selection.
  EXPECT_EQ(TxdClipPaste(doc), 1);
  EXPECT_EQ(Text(doc), "ab|b||");
  EXPECT_EQ(Check(doc), "");
}

TEST_F(EditTest, StyleAndRulerPaste) {
  Start(doc, "ab\ncd\nef");
  Nth(doc, 0)->style = TxStyleFill | TxStyleUnderline;
  TxdCurSet(doc, Nth(doc, 0));
  ASSERT_EQ(TxdClipCopyStyle(doc), 1);
  Select(doc, 3, 4);
  Spied().clear();
  TxdClipPaste(doc);
  EXPECT_EQ(Nth(doc, 3)->style, TxStyleFill | TxStyleUnderline);
  EXPECT_EQ(Nth(doc, 4)->style, TxStyleFill | TxStyleUnderline);
  EXPECT_EQ(TxdGetCurFontStyle(doc), TxStyleFill | TxStyleUnderline);
  EXPECT_EQ(Spied(), (std::vector<Range>{{3, 4}}));

  doc->firstPara->ruler.leftMargin = 77;
  TxdCurSet(doc, Nth(doc, 0));
  ASSERT_EQ(TxdClipCopyRuler(doc), 1);
  TxdCurSet(doc, Nth(doc, 3));
  Spied().clear();
  TxdClipPaste(doc);
  EXPECT_EQ(doc->firstPara->next->ruler.leftMargin, 77);
  EXPECT_EQ(doc->lastPara->ruler.leftMargin, 0);
  EXPECT_EQ(Spied(), (std::vector<Range>{{3, 3}}));
}

}  // namespace
