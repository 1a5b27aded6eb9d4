// The document model: a new document, paragraph split and join, removal of the last token,
// shared font names, duplicate and scale, and a seeded random sequence of edits checked for
// structure after every step.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tests/text/doc/txdoc_fixture.h"

using namespace txtest;

namespace {

std::string Names(ChannelStruct* group) {
  std::string s;
  for (ChannelStruct* c = group->child; c; c = c->brother) s += std::string(s.empty() ? "" : " ") + c->name;
  return s;
}

TEST(TxDocModel, ANewDocumentHoldsOneEmptyParagraphWithItsChannelTree) {
  DocFixture f;
  TxDoc* doc = f.Make();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Check(doc), "");
  EXPECT_EQ(doc->tokCount, 1);
  EXPECT_EQ(ParaCount(doc), 1);
  EXPECT_EQ(doc->curTok, doc->lastTok);
  EXPECT_EQ(doc->firstTok->code, TxCodeParaEnd);
  EXPECT_EQ(doc->selEnd, nullptr);
  const float min[3] = {0, 0, 0}, max[3] = {1000, -1000, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(doc->min[i], min[i]);
    EXPECT_EQ(doc->max[i], max[i]);
  }
  EXPECT_STREQ(doc->layer->name, "layer");
  EXPECT_TRUE(doc->layer->hidden);
  EXPECT_EQ(Names(doc->layer), "transparency transformations paragraph");
  EXPECT_EQ(Names(doc->firstPara->group), "transparency transformations ruler");
  EXPECT_EQ(Names(doc->firstPara->ruler.group), "kern leading separation super chars shadows");
  EXPECT_FLOAT_EQ(TxGetDocTransparency(doc), 1);
  EXPECT_FLOAT_EQ(TxGetParaTransparency(doc->firstPara), 1);
  // The paragraph end is measured as a space.
  EXPECT_FLOAT_EQ(doc->lastTok->max[0], FakeWidth(' ', 10));
  EXPECT_STREQ(doc->curFontName->name, "Fake");
  TxDocKill(doc);
  EXPECT_EQ(Counts().makes, Counts().releases);
}

// "abcd" with the cursor in front of "c": the paragraph end goes in, the first paragraph is
// the new one (copies of ruler and transform), the second keeps the old channels; joining
// back keeps the first paragraph's ruler and makes it current.
TEST(TxDocModel, SplitInFrontOfCAndJoinBack) {
  DocFixture f;
  TxDoc* doc = f.Make();
  Type(doc, "abcd");
  TxPara* old = doc->firstPara;
  ChannelStruct* oldGroup = old->group;
  ChSetValue(old->ruler.leading, 7);
  old->ruler.leftMargin = 20;
  const float shift[2] = {3, 4};
  TxXfmSetPos(&old->xfm, shift);
  TxSetCurToken(doc, Nth(doc, 2));
  TxTok* end = TxParaInsert(doc);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(Check(doc), "");
  EXPECT_EQ(Text(doc), "ab|cd|");
  TxPara* first = doc->firstPara;
  TxPara* second = first->next;
  EXPECT_EQ(second, old);
  EXPECT_EQ(second->group, oldGroup);
  EXPECT_EQ(first->last, end);
  EXPECT_NE(first->group, oldGroup);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(first->ruler.leading), 7);
  EXPECT_FLOAT_EQ(first->ruler.leftMargin, 20);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(first->xfm.translationY), 4);
  EXPECT_EQ(doc->curPara, second);
  EXPECT_FALSE(second->group->hidden);
  EXPECT_TRUE(first->group->hidden);
  // The copy's ruler hooks are its own.
  EXPECT_EQ(ChGetClientData(first->ruler.leading), first);

  first->ruler.leftMargin = 33;
  TxTokRemove(doc, end);
  EXPECT_EQ(Check(doc), "");
  EXPECT_EQ(Text(doc), "abcd|");
  ASSERT_EQ(ParaCount(doc), 1);
  EXPECT_EQ(doc->firstPara, first);
  EXPECT_FLOAT_EQ(doc->firstPara->ruler.leftMargin, 33);
  EXPECT_EQ(doc->curPara, first);
  EXPECT_FALSE(first->group->hidden);
  TxDocKill(doc);
  EXPECT_EQ(Counts().makes, Counts().releases);
}

TEST(TxDocModel, TheLastTokenGoesOnlyWithItsEmptyParagraph) {
  DocFixture f;
  TxDoc* doc = f.Make();
  Type(doc, "ab");
  TxTok* last = doc->lastTok;
  last->flags |= TxTokSelected;
  TxTokRemove(doc, last);
  EXPECT_EQ(Text(doc), "ab|");
  EXPECT_EQ(doc->lastTok, last);
  EXPECT_EQ(last->flags & TxTokSelected, 0);

  Type(doc, "\n");  // "ab|" then an empty last paragraph
  EXPECT_EQ(Text(doc), "ab||");
  TxTok* before = doc->lastTok->prev;
  TxTokRemove(doc, doc->lastTok);
  EXPECT_EQ(Check(doc), "");
  EXPECT_EQ(Text(doc), "ab|");
  EXPECT_EQ(doc->lastTok, before);
  EXPECT_EQ(doc->curTok, before);
  EXPECT_EQ(ParaCount(doc), 1);
  // A document of one empty paragraph keeps it.
  TxDelete(doc);
  TxDelete(doc);
  EXPECT_EQ(Text(doc), "|");
  TxTokRemove(doc, doc->lastTok);
  EXPECT_EQ(Text(doc), "|");
  EXPECT_EQ(Check(doc), "");
  TxDocKill(doc);
}

TEST(TxDocModel, DeleteTakesTheTokenBeforeTheCursorOrTheSelection) {
  struct Case {
    const char* name;
    const char* text;
    int cursor, selEnd;  // token indices, selEnd -1 for none
    const char* after;
    int cursorAfter;  // index of the cursor token afterwards
  } cases[] = {
      {"at the start nothing", "abc", 0, -1, "abc|", 0},
      {"the token before the cursor", "abc", 2, -1, "ac|", 1},
      {"a paragraph end joins", "ab\ncd", 3, -1, "abcd|", 2},
      {"a selection", "abcd", 1, 2, "ad|", 1},
      {"a selection across paragraphs", "ab\ncd", 1, 3, "ad|", 1},
      {"a selection to the end keeps the last token", "ab", 0, 2, "|", 0},
      {"a selection given backwards", "abcd", 2, 1, "ad|", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    TxDoc* doc = f.Make();
    Type(doc, c.text);
    if (c.selEnd >= 0)
      TxSelSet(doc, Nth(doc, c.cursor), Nth(doc, c.selEnd));
    else
      TxSetCurToken(doc, Nth(doc, c.cursor));
    TxDelete(doc);
    EXPECT_EQ(Check(doc), "");
    EXPECT_EQ(Text(doc), c.after);
    EXPECT_EQ(doc->curTok, Nth(doc, c.cursorAfter));
    EXPECT_EQ(doc->selEnd, nullptr);
    for (TxTok* t = doc->firstTok; t; t = t->next) EXPECT_EQ(t->flags & TxTokSelected, 0);
    TxDocKill(doc);
    EXPECT_EQ(Counts().makes, Counts().releases);
  }
}

// Without a cursor nothing can be linked: the made token or paragraph goes again.
TEST(TxDocModel, InsertsWithoutACursorLeaveNothingBehind) {
  DocFixture f;
  TxDoc* doc = f.Make();
  Type(doc, "ab");
  TxTok* cursor = doc->curTok;
  doc->curTok = nullptr;
  EXPECT_EQ(TxCharInsert(doc, 'x'), nullptr);
  EXPECT_EQ(TxTokInsertCopy(doc, doc->lastTok, TxAttAll), nullptr);
  EXPECT_EQ(TxTokInsertCopy(doc, doc->firstTok, TxAttAll), nullptr);
  EXPECT_EQ(TxParaInsert(doc), nullptr);
  doc->curTok = cursor;
  EXPECT_EQ(Check(doc), "");
  EXPECT_EQ(Text(doc), "ab|");
  EXPECT_EQ(Names(doc->layer), "transparency transformations paragraph");
  TxDocKill(doc);
  EXPECT_EQ(Counts().makes, Counts().releases);
}

TEST(TxDocModel, FontNameEntriesAreSharedAndFreedWithTheLastUser) {
  DocFixture f;
  TxDoc* a = f.Make("Serif");
  TxDoc* b = f.Make("Serif");
  Type(a, "xy");
  ASSERT_EQ(a->curFontName, b->curFontName);
  TxFontName* serif = a->curFontName;
  EXPECT_EQ(serif->count, 6);  // two documents, two paragraph ends, two characters
  EXPECT_EQ(f.att->fontHead, serif);
  EXPECT_EQ(serif->next, nullptr);
  TxFontName* sans = TxAttAddFontName(a, "Sans");
  EXPECT_EQ(sans->count, 0);
  EXPECT_EQ(f.att->fontHead, sans);
  EXPECT_EQ(TxAttAddFontName(a, "Sans"), sans);
  EXPECT_EQ(TxAttAddFontName(a, nullptr), nullptr);
  TxAttCharSetFontName(a, Nth(a, 0), sans);
  EXPECT_EQ(sans->count, 1);
  EXPECT_EQ(serif->count, 5);
  TxDocKill(b);
  EXPECT_EQ(serif->count, 3);
  TxAttCharSetFontName(a, Nth(a, 0), serif);  // "Sans" loses its only user
  EXPECT_EQ(f.att->fontHead, serif);
  TxDocKill(a);
  EXPECT_EQ(f.att->fontHead, nullptr);
  EXPECT_EQ(Counts().makes, Counts().releases);
}

TEST(TxDocModel, DuplicateCopiesTextRulersAndAttributes) {
  DocFixture f;
  TxDoc* doc = f.Make();
  Type(doc, "ab\ncd\n");
  doc->firstPara->ruler.justification = Justify_Right;
  ChSetValue(doc->firstPara->ruler.kern, 2);
  TxAttCharSetFontSize(doc, Nth(doc, 4), 20);
  TxTokSetSize(Nth(doc, 4));
  TxAttCharSetFillColour(doc, Nth(doc, 4), 0x12345678u);
  doc->curKern = 1.5f;
  TxDocPaginateAll(doc);
  TxDoc* copy = TxDocDuplicate(doc);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Check(copy), "");
  EXPECT_EQ(Text(copy), Text(doc));
  EXPECT_EQ(copy->firstPara->ruler.justification, Justify_Right);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(copy->firstPara->ruler.kern), 2);
  EXPECT_FLOAT_EQ(Nth(copy, 4)->fontSize, 20);
  EXPECT_EQ(Nth(copy, 4)->fill, 0x12345678u);
  EXPECT_NE(Nth(copy, 4)->instance, Nth(doc, 4)->instance);
  EXPECT_FLOAT_EQ(copy->curKern, 1.5f);
  EXPECT_EQ(copy->curFontName, doc->curFontName);
  for (TxTok *s = doc->firstTok, *c = copy->firstTok; s && c; s = s->next, c = c->next)
    EXPECT_FLOAT_EQ(s->x, c->x);
  EXPECT_FLOAT_EQ(copy->min[1], doc->min[1]);
  EXPECT_EQ(TxDocDuplicate(nullptr), nullptr);
  TxDocKill(copy);
  TxDocKill(doc);
  EXPECT_EQ(Counts().makes, Counts().releases);
}

TEST(TxDocModel, ScaleSizesEveryCharacterButTheLastToken) {
  DocFixture f;
  TxDoc* doc = f.Make();
  Type(doc, "a\nb");
  const float shift[2] = {10, 20};
  TxXfmSetPos(&doc->firstPara->xfm, shift);
  ChKey(doc->firstPara->xfm.translationX, 0, 1);
  const float factors[2] = {3, 2};
  TxDocScale(doc, factors);
  EXPECT_FLOAT_EQ(Nth(doc, 0)->fontSize, 20);
  EXPECT_FLOAT_EQ(Nth(doc, 0)->max[0], FakeWidth('a', 20));
  EXPECT_FLOAT_EQ(Nth(doc, 1)->fontSize, 20);  // a paragraph end that is not the last
  EXPECT_FLOAT_EQ(doc->lastTok->fontSize, 10);
  EXPECT_FLOAT_EQ(doc->lastTok->size[0], FakeWidth(' ', 10));
  EXPECT_FLOAT_EQ(doc->firstPara->xfm.translationX->keys[0].value, 30);
  TxDocKill(doc);
  EXPECT_EQ(Counts().makes, Counts().releases);
}

TEST(TxDocModel, OrderAndIndexing) {
  DocFixture f;
  TxDoc* doc = f.Make();
  Type(doc, "ab\ncd");
  struct Case {
    int a, b, expect;
  } cases[] = {{0, 1, 1}, {1, 0, 0}, {1, 1, 0}, {2, 3, 1}, {4, 1, 0}, {0, -1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " before " + std::to_string(c.b));
    EXPECT_EQ(TxTokOrderred(doc, Nth(doc, c.a), c.b < 0 ? nullptr : Nth(doc, c.b)), c.expect);
  }
  EXPECT_EQ(TxIndexParaChars(doc, doc->lastPara), 3);
  EXPECT_EQ(TxIndexParaChars(doc, nullptr), 0);
  EXPECT_EQ(TxIndexParas(doc), 2);
  TxDocKill(doc);
}

// Random edits of every kind, each followed by the structure check; the kit's makes and
// releases balance once the documents are gone, and LSan sees nothing left.
TEST(TxDocModel, RandomEditsKeepTheStructure) {
  DocFixture f;
  TxDoc* doc = f.Make();
  std::mt19937 rng(1121);
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  for (int step = 0; step < 1500; ++step) {
    const int n = doc->tokCount;
    const int op = pick(10);
    if (op < 4) {
      TxSetCurToken(doc, Nth(doc, pick(n)));
      TxCharInsert(doc, "ab cWd\t"[pick(7)]);
    } else if (op == 4) {
      TxSetCurToken(doc, Nth(doc, pick(n)));
      TxParaInsert(doc);
    } else if (op == 5) {
      TxTokRemove(doc, Nth(doc, pick(n)));
    } else if (op == 6) {
      int a = pick(n), b = pick(n);
      if (a > b) std::swap(a, b);
      TxSelSet(doc, Nth(doc, a), Nth(doc, b));
      TxDelete(doc);
    } else if (op == 7) {
      TxSetCurToken(doc, Nth(doc, pick(n)));
      TxDelete(doc);
    } else if (op == 8) {
      TxSetCurToken(doc, Nth(doc, pick(n)));
      TxTokInsertCopy(doc, Nth(doc, pick(n)), TxAttAll);
    } else {
      TxDoc* copy = TxDocDuplicate(doc);
      ASSERT_NE(copy, nullptr);
      ASSERT_EQ(Check(copy), "") << "copy at step " << step;
      ASSERT_EQ(Text(copy), Text(doc));
      if (pick(2)) std::swap(copy, doc);
      TxDocKill(copy);
    }
    ASSERT_EQ(Check(doc), "") << "step " << step << " op " << op << " text " << Text(doc);
  }
  TxDocKill(doc);
  EXPECT_EQ(Counts().makes, Counts().releases);
  EXPECT_EQ(f.att->fontHead, nullptr);
}

}  // namespace
