// Layout on the fake kit of fixed widths (a character 10, a space 5, "W" 30, glyphs from -2
// to 8): line breaking, trailing blanks, the seven justifications, tabs, the y of lines and
// paragraphs, the leading and separation fixes, and incremental layout against full layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "tests/text/doc/txdoc_fixture.h"

using namespace txtest;

namespace {

// Blanks and paragraph ends become visible marks in the expected strings. Test text must therefore
// not contain "|", "_" or ">" itself, or the two could not be told apart.
char Show(int code) {
  if (code == TxCodeParaEnd) return '|';
  if (code == ' ') return '_';
  if (code == TxCodeTab) return '>';
  return char(code);
}

// %g keeps six significant digits, so a float near 100.1 prints as "100.1" and rounding noise
// stays out of the string comparisons.
std::string Num(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", double(v));
  return buffer;
}

// Each line as "tokens@x,width", lines joined by " / ".
std::string Lines(const TxPara* para) {
  std::string s;
  for (TxLine* line = para->firstLine; line; line = line->next) {
    if (!s.empty()) s += " / ";
    // Tokens are chained through the whole document, so the walk has to stop at the line's last
    // token, after showing it. Following next alone would run on into later lines.
    for (TxTok* t = line->first; t; t = t->next) {
      s += Show(t->code);
      if (t == line->last) break;
    }
    s += "@" + Num(line->pos[0]) + "," + Num(line->width);
  }
  return s;
}

// The marked tokens are gathered over the whole document, so the result does not tell which line
// each belongs to.
std::string Trailing(const TxDoc* doc) {
  std::string s;
  for (TxTok* t = doc->firstTok; t; t = t->next)
    if (t->flags & TxTokTrailing) s += Show(t->code);
  return s;
}

// A token's x already includes the start of its line: a title line placed at 155 has its first
// token at 155, not 0.
std::string Xs(const TxDoc* doc) {
  std::string s;
  for (TxTok* t = doc->firstTok; t; t = t->next) s += (s.empty() ? "" : " ") + Num(t->x);
  return s;
}

// Only codes 10, 9 and 32 have classes of their own. The extremes 0 and 255 count as ordinary
// characters.
TEST(TxLayout, TokenClasses) {
  struct Case {
    int code, cls;
  } cases[] = {{10, TxClassParaEnd}, {9, TxClassTab}, {32, TxClassSpace}, {'a', TxClassChar},
               {0, TxClassChar},     {255, TxClassChar}};
  for (const Case& c : cases) {
    TxTok t{};
    t.code = c.code;
    EXPECT_EQ(TxTokClass(&t), c.cls) << c.code;
  }
}

// A positive advance keeps the left edge and moves the right: 1 + 15 = 16. A zero or negative one
// keeps the right edge and moves the left: 9 - 4 = 5. The vertical edges are copied unchanged.
TEST(TxLayout, LayoutBoxTakesTheAdvanceAsItsWidth) {
  struct Case {
    float advance, left, right;
  } cases[] = {{15, 1, 16}, {0, 9, 9}, {-4, 5, 9}};
  for (const Case& c : cases) {
    TxTok t{};
    t.min[0] = 1;
    t.max[0] = 9;
    t.min[1] = -2;
    t.max[1] = 8;
    t.advance = c.advance;
    TxTokFixBox(&t);
    EXPECT_FLOAT_EQ(t.layMin[0], c.left) << c.advance;
    EXPECT_FLOAT_EQ(t.layMax[0], c.right) << c.advance;
    EXPECT_FLOAT_EQ(t.layMin[1], -2);
    EXPECT_FLOAT_EQ(t.layMax[1], 8);
  }
}

// Expected numbers follow from the fixed widths. "ab cd" is 20 + 5 + 20 = 45 wide, so
// right-aligned to 100 it starts at 55, and as a title centred on 200 at 177.5. Justified to 50,
// its one inner space takes the missing 5 and becomes 10 wide.
TEST(TxLayout, LineBreakingAndJustification) {
  struct Case {
    const char* name;
    const char* text;
    int32_t justification;
    // The right edge is the smaller of right and docWidth: 500 against 100 puts an 80 wide line at
    // 20. Centring ignores the margins and uses docWidth, so 20 in 1000 starts at 490.
    float right, docWidth, left, indent, title;
    const char* lines;
    // The blanks that close a line and the paragraph end, which are left out of the line's width.
    // A tab is not among them, even where it closes a line.
    const char* trailing;
    const char* xs;  // null: not checked
  } cases[] = {
      {"a word wider than the line stays whole", "abcdefgh ij", Justify_Left, 50, 1000, 0, 0, 0,
       "abcdefgh_@0,80 / ij|@0,20", "_|", nullptr},
      {"the paragraph ends after an over-long word", "abcdefgh", Justify_Left, 50, 1000, 0, 0, 0,
       "abcdefgh|@0,80", "|", nullptr},
      {"an over-long word moves to a line of its own", "ab abcdefgh", Justify_Left, 50, 1000, 0,
       0, 0, "ab_@0,20 / abcdefgh|@0,80", "_|", nullptr},
      {"a tab closes the line of an over-long word, outside its width", "abcdefgh\tij",
       Justify_Left, 50, 1000, 0, 0, 0, "abcdefgh>@0,80 / ij|@0,20", "|",
       "0 10 20 30 40 50 60 70 80 0 10 20"},
      {"so does the paragraph end after that tab", "abcdefgh\t", Justify_Left, 50, 1000, 0, 0,
       0, "abcdefgh>|@0,80", "|", nullptr},
      {"only the one tab: a second opens the next line", "abcdefgh\t\tij", Justify_Left, 50,
       1000, 0, 0, 0, "abcdefgh>@0,80 / >@0,100.1 / ij|@0,20", "|", nullptr},
      {"a tab that does not fit behind a word that does opens the next line", "abc\tdefgh",
       Justify_Left, 50, 1000, 0, 0, 0, "abc@0,30 / >@0,100.1 / defgh|@0,50", "|", nullptr},
      {"spaces before a moved word stay behind, uncounted", "ab   cd", Justify_Left, 40, 1000, 0,
       0, 0, "ab___@0,20 / cd|@0,20", "___|", "0 10 20 25 30 0 10 20"},
      {"an empty paragraph is one line", "", Justify_Left, 500, 1000, 0, 0, 0, "|@0,0", "|",
       nullptr},
      {"left margin and indent of the first line", "ab cd", Justify_Left, 50, 1000, 10, 15, 0,
       "ab_@25,20 / cd|@10,20", "_|", nullptr},
      {"right", "ab cd", Justify_Right, 100, 1000, 0, 0, 0, "ab_cd|@55,45", "|", nullptr},
      {"a right margin beyond the width is clamped", "abcdefgh ij", Justify_Right, 500, 100, 0,
       0, 0, "abcdefgh_@20,80 / ij|@80,20", "_|", nullptr},
      {"centre takes the document's edges", "ab", Justify_Centre, 300, 1000, 100, 20, 0,
       "ab|@490,20", "|", nullptr},
      {"just stretches spaces, not the last line", "ab cd ef", Justify_Just, 50, 1000, 0, 0, 0,
       "ab_cd_@0,50 / ef|@0,20", "_|", "0 10 20 30 40 50 0 10 20"},
      {"just without spaces reports the full width", "abcdefgh ij", Justify_Just, 50, 1000, 0,
       0, 0, "abcdefgh_@0,50 / ij|@0,20", "_|", nullptr},
      {"title left never wraps", "ab cd", Justify_Title_Left, 30, 1000, 0, 0, 200,
       "ab_cd|@200,45", "|", nullptr},
      {"title centre", "ab cd", Justify_Title_Centre, 30, 1000, 0, 0, 200, "ab_cd|@177.5,45", "|",
       nullptr},
      {"title right", "ab cd", Justify_Title_Right, 30, 1000, 0, 0, 200, "ab_cd|@155,45", "|",
       "155 165 175 180 190 200"},
      {"tab from 0 to 100.1", "\ta", Justify_Left, 500, 1000, 0, 0, 0, ">a|@0,110.1", "|",
       "0 100.1 110.1"},
      {"tab from 150 to 200.1", "abcdefghijklmno\tz", Justify_Left, 500, 1000, 0, 0, 0,
       "abcdefghijklmno>z|@0,210.1", "|", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    // The ruler is filled in before Make, which copies it onto the first paragraph. Later changes
    // to f.ruler would not reach the document.
    f.ruler.justification = c.justification;
    f.ruler.rightMargin = c.right;
    f.ruler.leftMargin = c.left;
    f.ruler.leftIndent = c.indent;
    f.ruler.titleOrigin = c.title;
    TxDoc* doc = f.Make();
    doc->max[0] = c.docWidth;
    Type(doc, c.text);
    TxDocPaginateAll(doc);
    EXPECT_EQ(Lines(doc->firstPara), c.lines);
    EXPECT_EQ(Trailing(doc), c.trailing);
    if (c.xs) {
      EXPECT_EQ(Xs(doc), c.xs);
    }
    EXPECT_EQ(Check(doc), "");
    TxRuler* r = &doc->firstPara->ruler;
    EXPECT_FLOAT_EQ(r->rightMargin, c.right);  // the ruler keeps its own
    // Centring also writes to the paragraph's ruler: left margin and indent are set to 0, while
    // the right margin above keeps its value.
    if (c.justification == Justify_Centre) {
      EXPECT_FLOAT_EQ(r->leftMargin, 0);
      EXPECT_FLOAT_EQ(r->leftIndent, 0);
    }
    TxDocKill(doc);
  }
}

// From 0 upwards, interval stops lie 0.1 past the multiples of 100. A position exactly on a stop
// goes on to the next one, 100.1 to 200.1, so the tab still advances.
TEST(TxLayout, NextTab) {
  TxRuler r{};
  r.tabInterval = 100;
  struct Case {
    float x, tab;
  } cases[] = {{0, 100.1f}, {50, 100.1f}, {100.1f, 200.1f}, {150, 200.1f}, {-50, -99.9f}};
  for (const Case& c : cases) EXPECT_NEAR(TxRulerFindNextTab(&r, c.x), c.tab, 1e-3) << c.x;
  // Explicit stops come first: 40 goes to 70 and 80 to 120. Past the last of them the interval
  // takes over, so 130 goes to 200.1. The array is on the stack, which works because this ruler is
  // never emptied.
  float stops[3] = {30, 70, 120};
  r.tabs = stops;
  r.tabCount = 3;
  EXPECT_FLOAT_EQ(TxRulerFindNextTab(&r, 40), 70);
  EXPECT_FLOAT_EQ(TxRulerFindNextTab(&r, 80), 120);
  EXPECT_NEAR(TxRulerFindNextTab(&r, 130), 200.1f, 1e-3);
  r.tabCount = 0;
  r.tabInterval = 0;  // read from a damaged file: no stops, the tab does not advance
  EXPECT_FLOAT_EQ(TxRulerFindNextTab(&r, 40), 40);
}

// "ab" then "cd ef" wrapped in two lines; the second paragraph has leading 3 and separation 7.
TEST(TxLayout, LinesAndParagraphsGoDownWithLeadingAndSeparation) {
  // A line is 10 high, from 8 above its baseline to 2 below. The first paragraph ends at -10 and
  // separation 7 puts the second at -17. Leading 3 makes its lines step by 13, at -11 and -24
  // within the paragraph, so the document ends at -17 - 24 - 2 = -43.
  DocFixture f;
  f.ruler.rightMargin = 30;
  TxDoc* doc = f.Make();
  Type(doc, "ab\ncd ef");
  TxPara* first = doc->firstPara;
  TxPara* second = doc->lastPara;
  ChSetValue(second->ruler.leading, 3);
  ChSetValue(second->ruler.separation, 7);
  TxDocPaginateAll(doc);
  EXPECT_FLOAT_EQ(first->pos[1], 0);
  EXPECT_FLOAT_EQ(first->firstLine->pos[1], -8);  // its top touches y = 0
  EXPECT_FLOAT_EQ(first->min[1], -10);
  EXPECT_FLOAT_EQ(second->pos[1], -17);
  ASSERT_NE(second->firstLine->next, nullptr);
  EXPECT_FLOAT_EQ(second->firstLine->advance, -13);
  EXPECT_FLOAT_EQ(second->firstLine->pos[1], -11);
  EXPECT_FLOAT_EQ(second->lastLine->pos[1], -24);
  EXPECT_FLOAT_EQ(doc->min[1], -43);
  EXPECT_FLOAT_EQ(doc->max[1], 0);
  EXPECT_FLOAT_EQ(doc->centre[1], -21.5f);
  EXPECT_FLOAT_EQ(doc->size[1], 43);
  EXPECT_FLOAT_EQ(doc->max[0], 1000);

  // Leading moves the lines but keeps size and centre; separation moves the paragraph.
  const float size = second->size[1], centre = second->centre[1];
  // Setting the value lays nothing out by itself; the callback does. With leading 13 the last line
  // is at -8 - 13 - 23 = -44, which takes the document's bottom to -63.
  ChSetValue(second->ruler.leading, 13);
  ChCallUpdateCallback(second->ruler.leading, 0);  // no keys: the value stays
  EXPECT_FLOAT_EQ(second->lastLine->pos[1], -44);
  EXPECT_FLOAT_EQ(second->size[1], size);
  EXPECT_FLOAT_EQ(second->centre[1], centre);
  EXPECT_FLOAT_EQ(doc->min[1], -63);
  // Ten more separation moves the paragraph from -17 to -27 and the document's bottom by the same
  // ten.
  ChSetValue(second->ruler.separation, 17);
  ChCallUpdateCallback(second->ruler.separation, 0);
  EXPECT_FLOAT_EQ(second->pos[1], -27);
  EXPECT_FLOAT_EQ(doc->min[1], -73);
  // Kern lays the paragraph out again.
  ChSetValue(second->ruler.kern, 1);
  ChCallUpdateCallback(second->ruler.kern, 0);
  // Token 4 is the "d", one character of 10 plus a kern of 1 from the start of its line.
  EXPECT_FLOAT_EQ(Nth(doc, 4)->x, 11);
  EXPECT_EQ(Check(doc), "");
  TxDocKill(doc);
}

// Everything layout writes, as text.
std::string Layout(const TxDoc* doc) {
  // Values pass through Num, so two layouts count as equal when they agree to six significant
  // digits. Of the flags only the trailing mark is included.
  std::string s;
  for (TxTok* t = doc->firstTok; t; t = t->next)
    s += Num(t->x) + "/" + Num(t->advance) + "/" + Num(t->layMin[0]) + "/" + Num(t->layMax[0]) +
         "/" + std::to_string(t->flags & TxTokTrailing) + " ";
  for (TxPara* p = doc->firstPara; p; p = p->next) {
    s += "\n" + Lines(p) + " y" + Num(p->pos[1]);
    for (TxLine* l = p->firstLine; l; l = l->next) s += " " + Num(l->pos[1]);
    for (int i = 0; i < 3; ++i) s += " " + Num(p->min[i]) + ":" + Num(p->max[i]);
  }
  for (int i = 0; i < 3; ++i) s += " " + Num(doc->min[i]) + ":" + Num(doc->max[i]);
  return s;
}

// Random edits, each followed by pagination of the range it touched only: the result equals a
// full pagination of the document.
TEST(TxLayout, PaginatingTheEditedRangeEqualsPaginatingAll) {
  DocFixture f;
  // A narrow margin makes lines wrap often, so that edits frequently shift words between lines.
  f.ruler.rightMargin = 120;
  TxDoc* doc = f.Make();
  TxDocPaginateAll(doc);
  // The fixed seed and the plain modulo give the same edits with every library, so the step number
  // in a failure is enough to find it again. Standard distributions would not promise that. n must
  // not be 0.
  std::mt19937 rng(1210);
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  for (int step = 0; step < 800; ++step) {
    const int n = doc->tokCount;
    // Half of the steps insert a character. The other five operations get a tenth each: split,
    // remove one token, delete a range, delete at the cursor, change a ruler.
    const int op = pick(10);
    TxTok* from = nullptr;
    TxTok* to = nullptr;
    if (op < 5) {
      TxSetCurToken(doc, Nth(doc, pick(n)));
      // The string holds eight characters, so index 7 is the tab and the terminator is never
      // picked. Half of the picks are blanks, to exercise trailing spaces and tabs.
      from = to = TxCharInsert(doc, "abc W  \t"[pick(8)]);
    } else if (op == 5) {
      TxSetCurToken(doc, Nth(doc, pick(n)));
      // A split changes two paragraphs, so the range runs from the returned token to the cursor
      // token after it.
      from = TxParaInsert(doc);
      to = doc->curTok;
    } else if (op == 6) {
      // The removed token's neighbours stay and hold the paragraph that changed.
      TxTok* gone = Nth(doc, pick(n));
      // At either end of the document the one existing neighbour serves for both. If the token had
      // none, from stays null and pagination of the range is skipped below.
      from = gone->prev ? gone->prev : gone->next;
      to = gone->next ? gone->next : gone->prev;
      TxTokRemove(doc, gone);
    } else if (op == 7) {
      int a = pick(n), b = pick(n);
      // The selection takes its start first. Equal picks are allowed and select one token.
      if (a > b) std::swap(a, b);
      TxSelSet(doc, Nth(doc, a), Nth(doc, b));
      TxDelete(doc);
      from = to = doc->curTok;
    } else if (op == 8) {
      TxSetCurToken(doc, Nth(doc, pick(n)));
      TxDelete(doc);
      from = to = doc->curTok;
    } else {
      TxPara* p = TxParaFindNext(Nth(doc, pick(n)));
      p->ruler.justification = pick(7);
      // Setting the channel does not call its callback, so the new kern and justification take
      // effect only through the pagination below.
      ChSetValue(p->ruler.kern, float(pick(3)));
      from = p->first;
      to = p->last;
    }
    if (from) TxDocPaginate(doc, from, to);
    // The text has to be taken before the full pagination, which writes the same fields.
    const std::string incremental = Layout(doc);
    TxDocPaginateAll(doc);
    // The first difference ends the test, since later steps would only build on a state already
    // known to differ.
    ASSERT_EQ(incremental, Layout(doc)) << "step " << step << " op " << op;
    ASSERT_EQ(Check(doc), "") << "step " << step;
  }
  TxDocKill(doc);
}

// Typing one character into a document of 5000 characters in 50 paragraphs asks the kit about
// the new token and its predecessor only, and builds the lines of one paragraph.
TEST(TxLayout, TypingLaysOutOneParagraph) {
  DocFixture f;
  TxDoc* doc = f.Make();
  std::string text;
  // Twenty words of five characters make 100 per paragraph. The last newline leaves an empty
  // paragraph behind the fifty, and it has a line too.
  for (int p = 0; p < 50; ++p) {
    for (int w = 0; w < 20; ++w) text += "abcd ";
    text += "\n";
  }
  Type(doc, text);
  TxDocPaginateAll(doc);
  for (TxPara* p = doc->firstPara; p; p = p->next)
    for (TxLine* l = p->firstLine; l; l = l->next) l->depth = 1;  // read by nothing
  // A paragraph takes 101 tokens with its end, so token 2000 is number 81 of the twentieth, inside
  // a word and with a predecessor in the same paragraph.
  TxSetCurToken(doc, Nth(doc, 2000));
  // The counters are cleared only now, so the measuring done by the first full layout does not
  // count.
  Counts().asked.clear();
  Counts().metrics = 0;
  TxTok* typed = TxCharInsert(doc, 'x');
  TxDocPaginate(doc, typed, typed);
  EXPECT_EQ(Counts().metrics, 4);  // predecessor and token, by both measuring operations
  int rebuilt = 0;
  // A newly built line has depth 0, while the old ones were marked 1. A paragraph's first line is
  // therefore enough to tell whether it was rebuilt.
  for (TxPara* p = doc->firstPara; p; p = p->next) rebuilt += p->firstLine->depth == 0;
  EXPECT_EQ(rebuilt, 1);
  const std::string incremental = Layout(doc);
  TxDocPaginateAll(doc);
  EXPECT_EQ(incremental, Layout(doc));
  TxDocKill(doc);
}

}  // namespace
