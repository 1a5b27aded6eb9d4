// The font kit's slots and the binding and measuring of tokens through them, on a fake kit
// that records what it is asked.
#include <gtest/gtest.h>

#include "tests/text/doc/txdoc_fixture.h"

using namespace txtest;

namespace {

using Asked = std::vector<std::pair<int, int>>;

// Constructing FakeKit fills the metrics, instance, release and validity slots and leaves the draw
// slot null. Passing ten nulls to TxFontKitSet must then empty what was filled.
TEST(TxFontKit, SetStoresAndEmptiesTheSlots) {
  FakeKit kit;
  EXPECT_NE(TxFontKitChMetrics, nullptr);
  EXPECT_NE(TxFontKitInstance, nullptr);
  EXPECT_NE(TxFontKitUnInstance, nullptr);
  EXPECT_NE(TxFontKitValid, nullptr);
  EXPECT_EQ(TxFontKitDraw, nullptr);
  TxFontKitSet(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr);
  EXPECT_EQ(TxFontKitChMetrics, nullptr);
  EXPECT_EQ(TxFontKitValid, nullptr);
}

// No FakeKit is made here, so the test needs the slots to be empty when it starts.
TEST(TxFontKit, EmptySlotsLeaveTokensWithoutInstanceAndEmptyBoxes) {
  TxTok token{};
  token.code = 'a';
  // The box starts at 7 by 7, so the zeros checked below prove that TxTokSetSize writes them.
  token.max[0] = token.max[1] = 7;
  EXPECT_EQ(TxTokSetFont(&token, "Fake", 10, 0), 0);
  EXPECT_EQ(token.instance, nullptr);
  TxTokSetSize(&token);
  EXPECT_EQ(token.max[0], 0);
  EXPECT_EQ(token.max[1], 0);
}

// Which codes the metrics hook is asked about, in order, when the middle token of a row is
// measured.
TEST(TxFontKit, MeasureAsksForTheCodeAndASpaceAfterThePredecessor) {
  struct Case {
    const char* name;
    int prev, code, next;  // 0: no such token
    bool prevHasFont;
    Asked asked;
  } cases[] = {
      {"predecessor first, each against a space", 'a', 'V', 'A', true, {{'a', 32}, {'V', 32}}},
      {"no predecessor", 0, 'V', 'A', true, {{'V', 32}}},
      {"paragraph end alone, as space and space", 'a', 10, 'b', true, {{32, 32}}},
      {"predecessor without a font is not asked", 'a', 'V', 0, false, {{'V', 32}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeKit kit;
    TxTok prev{}, token{}, next{};
    token.code = c.code;
    TxTokSetFont(&token, "Fake", 10, 0);
    if (c.prev) {
      prev.code = c.prev;
      if (c.prevHasFont) TxTokSetFont(&prev, "Fake", 10, 0);
      prev.next = &token;
      token.prev = &prev;
    }
    if (c.next) {
      next.code = c.next;
      // Same name and size, but a binding of its own: the handles differ, so 'V' is still asked
      // against 32 and not against 'A'.
      TxTokSetFont(&next, "Fake", 10, 0);
      next.prev = &token;
      token.next = &next;
    }
    // Cleared after the fonts are bound and the row is linked, so the log holds just what
    // TxTokSetSize asks.
    Counts().asked.clear();
    TxTokSetSize(&token);
    EXPECT_EQ(Counts().asked, c.asked);
    // A paragraph end (code 10) is measured as a space, so its expected width is that of 32.
    const float width = FakeWidth(c.code == 10 ? 32 : c.code, 10);
    EXPECT_FLOAT_EQ(token.max[0], width);
    EXPECT_FLOAT_EQ(token.size[0], width);
    EXPECT_FLOAT_EQ(token.min[1], -2);
    EXPECT_FLOAT_EQ(token.size[1], 10);
    TxTokUnSetFont(&prev);
    TxTokUnSetFont(&token);
    TxTokUnSetFont(&next);
    EXPECT_EQ(Counts().makes, Counts().releases);
  }
}

// Only a next token holding the very same handle gives its code as the following one.
TEST(TxFontKit, ASharedHandleGivesThePairToTheKit) {
  FakeKit kit;
  TxTok a{}, b{};
  a.code = 'A';
  b.code = 'V';
  TxTokSetFont(&a, "Fake", 10, 0);
  // b borrows a's handle. It must be taken away again before a is unbound, as one instance was
  // made and one may be released.
  b.instance = a.instance;
  a.next = &b;
  b.prev = &a;
  Counts().asked.clear();
  TxTokSetItalize(&b);
  EXPECT_EQ(Counts().asked, (Asked{{'A', 'V'}, {'V', 32}}));
  b.instance = nullptr;
  TxTokUnSetFont(&a);
}

// Binding at 12 makes a second instance and releases the first (2 makes, 1 release). "Missing"
// fails but still releases the second, leaving null and 2 releases. The last unbinding then has
// nothing to release, so the counts stay equal.
TEST(TxFontKit, SetFontReleasesTheOldInstanceAlsoWhenTheNewOneFails) {
  FakeKit kit;
  TxTok token{};
  token.code = 'x';
  EXPECT_EQ(TxTokSetFont(&token, "Fake", 10, 0), 1);
  EXPECT_EQ(TxTokSetFont(&token, "Fake", 12, 15), 1);
  EXPECT_EQ(Counts().makes, 2);
  EXPECT_EQ(Counts().releases, 1);
  EXPECT_FLOAT_EQ(static_cast<FakeFont*>(token.instance)->italic, 15);
  EXPECT_EQ(TxTokSetFont(&token, "Missing", 10, 0), 0);
  EXPECT_EQ(token.instance, nullptr);
  EXPECT_EQ(Counts().releases, 2);
  TxTokSetSize(&token);
  EXPECT_EQ(token.max[0], 0);
  TxTokUnSetFont(&token);
  EXPECT_EQ(Counts().makes, Counts().releases);
  EXPECT_EQ(Counts().failures, 1);
}

}  // namespace
