// Rulers (as made, copied onto paragraphs and stand-alone rulers, going to a frame, their
// hooks under txChnGoFrame) and the moves of character attributes under each mask.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/text/doc/txdoc_fixture.h"

using namespace txtest;

namespace {

// Sets the global for one scope and puts the old value back on every way out, a failed ASSERT
// included. The member initialiser saves the old value before the constructor body overwrites it.
struct GoFrame {
  int32_t kept = txChnGoFrame;
  explicit GoFrame(int32_t value) { txChnGoFrame = value; }
  ~GoFrame() { txChnGoFrame = kept; }
};

void Key(ChannelStruct* channel, float frame, float value) {
  // ChKey is given no value and keys the one the channel holds, so the value has to be set first.
  // The channel is left at the value keyed last, not at that of any frame.
  ChSetValue(channel, value);
  ChKey(channel, frame, 1);
}

// A ruler fresh from TxRulerInit has no update callbacks on these four channels. They arrive with
// TxRulerCopy, as the next test shows.
TEST(TxRuler, AsMade) {
  TxRuler r{};
  TxRulerInit(&r);
  EXPECT_EQ(r.justification, Justify_Left);
  EXPECT_EQ(r.tabCount, 0);
  EXPECT_EQ(r.tabs, nullptr);
  EXPECT_FLOAT_EQ(r.tabInterval, 100);
  EXPECT_FLOAT_EQ(r.leftMargin, 0);
  EXPECT_FLOAT_EQ(r.leftIndent, 0);
  EXPECT_FLOAT_EQ(r.rightMargin, 500);
  EXPECT_FLOAT_EQ(r.titleOrigin, 0);
  EXPECT_TRUE(r.group->collapsed);
  EXPECT_TRUE(r.super->hidden);
  for (ChannelStruct* c : {r.kern, r.leading, r.separation, r.super}) {
    EXPECT_EQ(c->value, 0);
    EXPECT_EQ(c->defaultValue, 0);
    EXPECT_EQ(c->updateCallback, nullptr);
  }
  EXPECT_FLOAT_EQ(ChGetCurrentValue(r.shadows.translationX), 5);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(r.shadows.translationY), -5);
  EXPECT_FLOAT_EQ(r.shadows.translationY->defaultValue, -5);
  EXPECT_FLOAT_EQ(ChGetCurrentValue(r.chars.translationX), 0);
  EXPECT_STREQ(r.chars.group->name, "chars");
  EXPECT_STREQ(r.shadows.group->name, "shadows");
  // Emptying also clears the group pointer, so the struct does not keep pointing at released
  // channels.
  TxRulerEmpty(&r);
  EXPECT_EQ(r.group, nullptr);
}

TEST(TxRuler, CopyCarriesAnimationAndInstallsTheHooksOfItsOwner) {
  DocFixture f;
  float stops[2] = {40, 90};
  // The ruler gets its stops in a heap block. The paragraph's copy must have a block of its own,
  // hence the pointer comparison further down.
  f.ruler.tabs = static_cast<float*>(std::malloc(sizeof stops));
  std::memcpy(f.ruler.tabs, stops, sizeof stops);
  f.ruler.tabCount = 2;
  f.ruler.justification = Justify_Just;
  Key(f.ruler.leading, 0, 1);
  Key(f.ruler.leading, 10, 11);
  Key(f.ruler.super, 0, 3);
  Key(f.ruler.shadows.translationX, 5, 8);
  TxDoc* doc = f.Make();
  TxRuler* r = &doc->firstPara->ruler;
  EXPECT_EQ(r->justification, Justify_Just);
  ASSERT_EQ(r->tabCount, 2);
  EXPECT_NE(r->tabs, f.ruler.tabs);
  EXPECT_FLOAT_EQ(r->tabs[1], 90);
  // The size of a channel is its number of keys, so these lines show that the keys were copied and
  // not just the current values.
  EXPECT_EQ(r->leading->size, 2);
  EXPECT_EQ(r->super->size, 1);
  EXPECT_EQ(r->shadows.translationX->size, 1);
  // The three channels that affect layout carry their paragraph as client data, which is how a
  // hook knows what to lay out again. Transform channels carry their own transform instead.
  for (ChannelStruct* c : {r->kern, r->leading, r->separation})
    EXPECT_EQ(ChGetClientData(c), doc->firstPara);
  EXPECT_EQ(ChGetClientData(r->shadows.translationX), &r->shadows);

  // Back onto a stand-alone ruler: the plain hook, no client.
  TxRuler alone{};
  TxRulerInit(&alone);
  // A null owner still installs a callback, but one without a client, since there is no paragraph
  // to lay out.
  TxRulerCopy(&alone, r, nullptr);
  EXPECT_EQ(alone.leading->size, 2);
  for (ChannelStruct* c : {alone.kern, alone.leading, alone.separation}) {
    EXPECT_NE(c->updateCallback, nullptr);
    EXPECT_EQ(ChGetClientData(c), nullptr);
  }
  TxDocKill(doc);
  // The copy stands on its own once the paragraph is gone.
  ChCallUpdateCallback(alone.group, 10);
  // Calling the group reached the leading channel inside it: the key at frame 10 gives 11.
  EXPECT_FLOAT_EQ(ChGetCurrentValue(alone.leading), 11);
  TxRulerEmpty(&alone);
}

TEST(TxRuler, GoFrameReportsOnlyKernLeadingAndSeparation) {
  struct Case {
    const char* name;
    // A pointer to member lets one loop body serve all rulers' plain channels; null sends the row
    // to a rotation channel, picked by shadows.
    ChannelStruct* TxRuler::*channel;  // null: a transform channel
    bool shadows;
    int32_t expect;
  } cases[] = {
      {"kern", &TxRuler::kern, false, 1},
      {"leading", &TxRuler::leading, false, 1},
      {"separation", &TxRuler::separation, false, 1},
      {"super", &TxRuler::super, false, 0},
      {"chars", nullptr, false, 0},
      {"shadows", nullptr, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TxRuler r{};
    TxRulerInit(&r);
    ChannelStruct* channel = c.channel ? r.*c.channel
                                       : (c.shadows ? r.shadows.rotation : r.chars.rotation);
    Key(channel, 0, 0);
    Key(channel, 10, 20);
    // Key left the channel at 20, so going to frame 0 is itself a change. This first call settles
    // the ruler and its result is ignored; the second has nothing left to report.
    TxRulerGoFrame(&r, 0);
    EXPECT_EQ(TxRulerGoFrame(&r, 0), 0);
    EXPECT_EQ(TxRulerGoFrame(&r, 5), c.expect);
    // Halfway between 0 and 20 the channel stands at 10 in every row. So channels that report 0
    // were moved as well, and the result says only whether layout is affected.
    EXPECT_FLOAT_EQ(ChGetCurrentValue(channel), 10);
    EXPECT_EQ(TxRulerGoFrame(&r, 5), 0);
    TxRulerEmpty(&r);
  }
}

// A paragraph's leading hook lays out again; with txChnGoFrame cleared it keeps the value set
// by hand instead of the animation's.
TEST(TxRuler, HooksFollowTxChnGoFrame) {
  for (int32_t go : {1, 0}) {
    SCOPED_TRACE(go);
    DocFixture f;
    TxDoc* doc = f.Make();
    Type(doc, "ab\ncd");
    TxDocPaginateAll(doc);
    TxPara* second = doc->lastPara;
    // The reference is taken with leading 0, so afterwards the line must have gone down by exactly
    // the new leading.
    const float before = second->firstLine->pos[1];
    Key(second->ruler.leading, 0, 0);
    Key(second->ruler.leading, 10, 10);
    // The value 4 matches no key at the frame used. At frame 10 the animation gives 10, so the
    // result shows which of the two the hook kept.
    ChSetValue(second->ruler.leading, 4);
    // Declared inside the loop, so the global is back to its old value before the next row.
    GoFrame hold(go);
    ChCallUpdateCallback(second->ruler.leading, 10);
    const float leading = go ? 10 : 4;
    EXPECT_FLOAT_EQ(ChGetCurrentValue(second->ruler.leading), leading);
    EXPECT_FLOAT_EQ(second->firstLine->pos[1], before - leading);
    EXPECT_EQ(Check(doc), "");
    TxDocKill(doc);
  }
}

// Transparency follows its keys whatever txChnGoFrame says, and is read as a fraction.
TEST(TxRuler, TransparencyIgnoresTxChnGoFrame) {
  DocFixture f;
  TxDoc* doc = f.Make();
  // With the flag cleared, a ruler's hook would keep a value set by hand. Here it must make no
  // difference.
  GoFrame hold(0);
  for (ChannelStruct* c : {doc->transparency, doc->firstPara->transparency}) {
    EXPECT_FLOAT_EQ(c->defaultValue, 100);
    Key(c, 0, 100);
    Key(c, 10, 40);
    ChCallUpdateCallback(c, 5);
    // The hand-set value is clipped, then replaced by the key at frame 10. That key holds 40, read
    // back as 0.4.
    ChSetValue(c, 150);  // clipped to 100
    EXPECT_FLOAT_EQ(ChGetCurrentValue(c), 100);
    ChCallUpdateCallback(c, 10);
  }
  EXPECT_FLOAT_EQ(TxGetDocTransparency(doc), 0.4f);
  EXPECT_FLOAT_EQ(TxGetParaTransparency(doc->firstPara), 0.4f);
  TxDocKill(doc);
}

// Each mask moves its own attributes and leaves the others alone. Name, size, style and italic
// need a new font instance; colours and kern do not. TxAttAll moves everything with a single new
// instance.
TEST(TxAtt, MasksMoveTheirAttributes) {
  struct Case {
    int32_t mask;
    bool name, size, italic, style, colours, kern, newInstance;
  } cases[] = {
      {TxAttColours, false, false, false, false, true, false, false},
      {TxAttFontName, true, false, false, false, false, false, true},
      {TxAttFontSize, false, true, false, false, false, false, true},
      {TxAttStyle, false, false, false, true, false, false, true},
      {TxAttKern, false, false, false, false, false, true, false},
      {TxAttItalic, false, false, true, false, false, false, true},
      {TxAttAll, true, true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    DocFixture f;
    TxDoc* doc = f.Make("Old", 10);
    TxTok* t = TxCharInsert(doc, 'a');
    const int makes = Counts().makes;
    // Kept for comparing addresses only and never read through, since moving the name may drop the
    // last reference to the old entry.
    TxFontName* old = t->fontName;
    // The document holds a reference to its current name, so it is given back before the pointer
    // is replaced. Otherwise the font list would not be empty at the end.
    TxAttUnrefFontName(doc, doc->curFontName);
    doc->curFontName = TxAttRefFontName(doc, TxAttAddFontName(doc, "New"));
    doc->curFontSize = 20;
    doc->curItalic = 12;
    doc->curStyle = TxStyleUnderline;
    doc->curFill = 1;
    doc->curOutline = 2;
    doc->curDrop = 3;
    doc->curKern = 4;
    TxAttSetChar(doc, t, c.mask);
    EXPECT_STREQ(t->fontName->name, c.name ? "New" : "Old");
    EXPECT_EQ(t->fontName == old, !c.name);
    EXPECT_FLOAT_EQ(t->fontSize, c.size ? 20 : 10);
    EXPECT_FLOAT_EQ(t->italic, c.italic ? 12 : 0);
    EXPECT_EQ(t->style, c.style ? TxStyleUnderline : TxStyleFill);
    EXPECT_EQ(t->fill, c.colours ? 1u : 0xff0000ffu);
    EXPECT_EQ(t->drop, c.colours ? 3u : 0xff000000u);
    EXPECT_FLOAT_EQ(t->kern, c.kern ? 4 : 0);
    EXPECT_EQ(Counts().makes - makes, c.newInstance ? 1 : 0);
    ASSERT_NE(t->instance, nullptr);
    // Whether or not the instance was remade, it must agree with the size the token now holds.
    EXPECT_FLOAT_EQ(static_cast<FakeFont*>(t->instance)->size, t->fontSize);

    // And back from the token to the document, under the same mask.
    TxDoc* other = f.Make("Other", 30);
    TxAttSetCur(other, t, c.mask);
    EXPECT_STREQ(other->curFontName->name, c.name ? "New" : "Other");
    EXPECT_FLOAT_EQ(other->curFontSize, c.size ? 20 : 30);
    EXPECT_EQ(other->curFill, c.colours ? 1u : 0xff0000ffu);
    TxAttSetCur(other, other->lastTok, TxAttAll);  // a paragraph end gives nothing
    EXPECT_STREQ(other->curFontName->name, c.name ? "New" : "Other");
    TxDocKill(other);
    TxDocKill(doc);
    // Once both documents are gone, every instance made has been released, and the font list has
    // lost its last entry with its last reference.
    EXPECT_EQ(Counts().makes, Counts().releases);
    EXPECT_EQ(f.att->fontHead, nullptr);
  }
}

// Unlike TxAttSetChar, this copy takes italic only along with the size, and style without a new
// instance. A name copied alone remakes the instance even though both tokens use the same font.
TEST(TxAtt, CopyRemakesTheInstanceOnlyForNameAndSize) {
  struct Case {
    int32_t mask;
    float size, italic;
    bool newInstance;
  } cases[] = {
      {TxAttItalic, 10, 0, false},  // 128 alone copies nothing
      {TxAttItalic | TxAttFontSize, 20, 9, true},
      {TxAttStyle, 10, 0, false},
      {TxAttFontName, 10, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    DocFixture f;
    TxDoc* doc = f.Make();
    TxTok* dst = TxCharInsert(doc, 'a');
    TxTok* src = TxCharInsert(doc, 'b');
    TxAttCharSetFontSize(doc, src, 20);
    TxAttCharSetFontItalize(doc, src, 9);
    TxAttCharAddFontStyle(doc, src, TxStyleOutline);
    // Counted after the source was prepared, because its setters may make instances too.
    const int makes = Counts().makes;
    TxAttCopy(doc, dst, src, c.mask);
    EXPECT_FLOAT_EQ(dst->fontSize, c.size);
    EXPECT_FLOAT_EQ(dst->italic, c.italic);
    EXPECT_EQ(Counts().makes - makes, c.newInstance ? 1 : 0);
    EXPECT_EQ((dst->style & TxStyleOutline) != 0, c.mask == TxAttStyle);
    TxDocKill(doc);
    EXPECT_EQ(Counts().makes, Counts().releases);
  }
}

TEST(TxAtt, SingleSettersAndClear) {
  DocFixture f;
  TxDoc* doc = f.Make();
  TxTok* t = TxCharInsert(doc, 'a');
  const int makes = Counts().makes;
  TxAttCharSetFontSize(doc, t, 10);  // equal: nothing
  EXPECT_EQ(Counts().makes, makes);
  TxAttCharSetFontName(doc, t, nullptr);
  EXPECT_EQ(t->instance, nullptr);
  EXPECT_EQ(t->fontName, nullptr);
  // The size is stored even while there is no instance, and the one made when the name returns has
  // size 30.
  TxAttCharSetFontSize(doc, t, 30);  // without a name there is no instance
  EXPECT_EQ(t->instance, nullptr);
  TxAttCharSetFontName(doc, t, doc->curFontName);
  ASSERT_NE(t->instance, nullptr);
  EXPECT_FLOAT_EQ(static_cast<FakeFont*>(t->instance)->size, 30);
  // Setting replaces the whole style, while removing clears only the bits given, so the subscript
  // remains.
  TxAttCharSetFontStyle(doc, t, TxStyleSubscript | TxStyleUnderline);
  TxAttCharRemoveFontStyle(doc, t, TxStyleUnderline);
  EXPECT_EQ(t->style, TxStyleSubscript);
  TxAttCharSetColour(doc, t, {7, 8, 9});
  // The outline colour is set on its own after the triple, so 5 replaces the 8 while the fill
  // stays 7.
  TxAttCharSetOutColour(doc, t, 5);
  EXPECT_EQ(t->fill, 7u);
  EXPECT_EQ(t->outline, 5u);
  TxSurf surface{};
  TxAttCharSetSurf(doc, t, &surface);
  // The token's use of a surface is counted on the surface, and clearing the attribute gives it
  // back. The same clear drops the font name and with it the instance.
  EXPECT_EQ(surface.count, 1);
  TxAttCharClear(doc, t, TxAttSurface | TxAttFontName);
  EXPECT_EQ(surface.count, 0);
  EXPECT_EQ(t->instance, nullptr);
  EXPECT_EQ(t->fontName, nullptr);
  TxDocKill(doc);
  EXPECT_EQ(Counts().makes, Counts().releases);
}

}  // namespace
