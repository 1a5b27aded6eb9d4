// Document and token drawing on the off-screen renderer with the fake kit that draws a box
// per glyph, read back from the frame.
#include "text/doc/txDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/graphics.h"
#include "tests/platform/irisgl/screen_fixture.h"
#include "tests/text/doc/txdoc_fixture.h"
#include "text/doc/txCursor.h"
#include "text/doc/txEdit.h"

using namespace txtest;

namespace {

constexpr uint32_t Red = 0xff0000ffu, Green = 0xff00ff00u, Blue = 0xffff0000u;

// The document's origin sits at screen (2, 40); text runs down from there. The first line's
// glyphs at size 10 cover screen rows 30 to 39, "a" columns 2 to 11, "b" 12 to 21.
// The same screen size as the transform tests of this program (the screen must not change size).
using DrawScreen = SizedScreenTest<200, 200>;

struct DrawTest : DrawScreen {
  DocFixture f;
  DrawingKit kit;
  TxDoc* doc = nullptr;
  void SetUp() override {
    DrawScreen::SetUp();
    ortho(-0.5f, W - 0.5f, -0.5f, H - 0.5f, -10, 10);
    translate(2, 40, 0);
    doc = f.Make();
  }
  void TearDown() override {
    TxDocKill(doc);
    txDrawDocFactor = txDrawParaFactor = 1;
    DrawScreen::TearDown();
  }
  void Start(const std::string& text) {
    Type(doc, text);
    TxDocPaginateAll(doc);
    DrawLog().clear();
  }
  static uint32_t Rgb(int x, int y) { return at(x, y) & 0xffffffu; }
};

TEST_F(DrawTest, TransparencyScalesTheAlpha) {
  struct {
    float doc, para;
    uint32_t red;  // an opaque red fill blended over black
  } cases[] = {{100, 100, 255}, {50, 100, 127}, {50, 50, 63}, {0, 100, 0}};
  Start("a");
  for (const auto& c : cases) {
    cpack(0);
    clear();
    ChSetValue(doc->transparency, c.doc);
    ChSetValue(doc->firstPara->transparency, c.para);
    TxDocDraw(doc, 0, 0);
    EXPECT_EQ(Rgb(6, 35), c.red) << c.doc << " " << c.para;
    EXPECT_EQ(TxDrawScaleAlpha(0xff0000ffu) >> 24, c.red);
  }
  // Red, green and blue stay; only the alpha scales.
  EXPECT_EQ(TxDrawScaleAlpha(0x80123456u) & 0xffffffu, 0x123456u);
}

TEST_F(DrawTest, CaretAtAnEmptyParagraphsEnd) {
  Start("ab\n");
  doc->lastTok->fill = Green;
  // The paragraph's transform moves its text and caret 5 right of its box's outline.
  ChSetValue(doc->lastPara->xfm.translationX, 5);
  TxdCurSet(doc, doc->lastTok);
  TxDocDraw(doc, 1, 0);
  const TxPara* second = doc->lastPara;
  const int baseline = 40 + int(second->pos[1] + second->firstLine->pos[1]);
  // The caret's foot at the line's bottom (the paragraph's marker covers its upper part).
  EXPECT_EQ(at(7, baseline - 2), Green);
  EXPECT_EQ(Rgb(7, baseline - 4), 0u);
  EXPECT_EQ(at(2, baseline - 2), Red);  // the current paragraph's box
  // The paragraph end itself is not drawn.
  EXPECT_EQ(std::count(DrawLog().begin(), DrawLog().end(), std::string("draw \n")), 0);
  // Neither without editing marks nor with the cursor elsewhere is there a caret.
  cpack(0);
  clear();
  TxDocDraw(doc, 0, 0);
  EXPECT_EQ(Rgb(7, baseline - 2), 0u);
  TxdCurSet(doc, doc->firstTok);
  TxDocDraw(doc, 1, 0);
  EXPECT_NE(at(7, baseline - 2), Green);
}

// The caret stays visible where the current paragraph's box outline and marker pass through
// its column: at either end of the widest line and in an empty paragraph.
TEST_F(DrawTest, CaretShowsOverTheParagraphBox) {
  struct {
    const char* name;
    const char* text;
    int index;  // the cursor token; -1 is the last token (the paragraph end)
  } cases[] = {{"end", "ab", -1}, {"start", "ab", 0}, {"empty paragraph", "ab\n", -1},
               {"middle", "ab", 1}};
  for (const auto& c : cases) {
    TxDocKill(doc);
    doc = f.Make();
    Start(c.text);
    for (TxTok* t = doc->firstTok; t; t = t->next) t->fill = Green;
    TxTok* cur = c.index < 0 ? doc->lastTok : Nth(doc, c.index);
    cur->style = 0;  // its glyph draws nothing: only the caret can be green in its column
    TxdCurSet(doc, cur);
    cpack(0);
    clear();
    TxDocDraw(doc, 1, 0);
    const TxLine* line = TxLineFind(cur->para, cur);
    ASSERT_NE(line, nullptr) << c.name;
    const float base = 40 + cur->para->pos[1] + line->pos[1];
    const int col = 2 + int(cur->x);
    const int bottom = int(base + line->min[1]) + 1, top = int(base + line->max[1]) - 1;
    ASSERT_LT(bottom, top) << c.name;
    for (int row = bottom; row <= top; ++row)
      EXPECT_EQ(at(col, row), Green) << c.name << " row " << row;
    // While something is selected there is no caret, on top or underneath.
    TxdSelSet(doc, cur, cur);
    cpack(0);
    clear();
    TxDocDraw(doc, 1, 0);
    ASSERT_EQ(doc->curTok, cur) << c.name;
    for (int row = bottom; row <= top; ++row)
      EXPECT_NE(at(col, row), Green) << c.name << " row " << row;
  }
}

TEST_F(DrawTest, TrailingSpacesAreNotUnderlined) {
  Start("ab  ");
  for (TxTok* t = doc->firstTok; t; t = t->next) t->style |= TxStyleUnderline;
  TxDocDraw(doc, 0, 0);
  const int under = 40 - 8 - 4;  // the band's row below the baseline
  EXPECT_EQ(at(6, under), Red);
  EXPECT_EQ(at(16, under), Red);
  EXPECT_EQ(Rgb(24, under), 0u);
  EXPECT_EQ(Rgb(29, under), 0u);
  const std::vector<std::string> want = {"ending 0", "draw a", "under", "ending 3", "draw b",
                                         "under", "ending 3", "draw  ", "ending 1", "draw  ",
                                         "ending 3"};
  EXPECT_EQ(DrawLog(), want);
}

// Every character of a word wider than the line is drawn, also when a tab follows it.
TEST_F(DrawTest, AnOverlongWordBeforeATabIsDrawnWhole) {
  doc->max[0] = 50;
  Start("abcdefgh ij\nabcdefgh\tij\nabcdefgh\t\nxy abcdefgh\t\tij");
  TxDocDraw(doc, 0, 0);
  std::string drawn;
  for (const std::string& e : DrawLog())
    if (e.rfind("draw ", 0) == 0 && e != "draw \t") drawn += e.substr(5);
  // A line's last token, a blank here, is not drawn.
  EXPECT_EQ(drawn, "abcdefghij" "abcdefghij" "abcdefgh" "xyabcdefghij");
}

TEST_F(DrawTest, RenderDrawsNoEditingMarks) {
  Start("ab\ncd");
  // "b" draws no glyph (neither fill nor outline), so its highlight shows alone.
  Nth(doc, 1)->style = 0;
  Nth(doc, 1)->fill = Green;
  TxdSelSet(doc, Nth(doc, 1), Nth(doc, 3));
  const int frameRow = 40 + int(doc->max[1]);
  TxDocRender(doc);
  EXPECT_EQ(Rgb(40, frameRow), 0u);
  EXPECT_EQ(Rgb(17, 35), 0u);
  EXPECT_EQ(Rgb(2, 25), 0x0000ffu);  // "c" itself is drawn
  for (const std::string& call : DrawLog())
    EXPECT_EQ(call.rfind("draw", 0), std::string::npos) << call;
  cpack(0);
  clear();
  TxDocDraw(doc, 1, 0);
  EXPECT_EQ(at(40, frameRow), Red);
  // The highlight: the token's fill at alpha 0x4f over black.
  const uint32_t lit = Rgb(17, 35);
  EXPECT_EQ(lit & 0xff00ffu, 0u);
  EXPECT_NEAR(int(lit >> 8 & 0xff), 0x4f, 1);
}

TEST_F(DrawTest, ShadowLiesAtItsOffsetUnderTheGlyph) {
  Start("a");
  TxTok* a = doc->firstTok;
  a->style = TxStyleFill | TxStyleDropShadow;
  a->drop = Blue;
  ChSetValue(doc->firstPara->ruler.shadows.translationX, 3);
  ChSetValue(doc->firstPara->ruler.shadows.translationY, -3);
  TxDocDraw(doc, 0, 0);
  EXPECT_EQ(at(6, 35), Red);     // the glyph over its shadow
  EXPECT_EQ(at(13, 28), Blue);   // the shadow's corner outside the glyph
  EXPECT_EQ(Rgb(1, 35), 0u);
  EXPECT_EQ(Rgb(13, 39), 0u);    // above the shifted shadow, right of the glyph
  const std::vector<std::string> want = {"ending 2", "draw a", "draw a", "ending 3"};
  EXPECT_EQ(DrawLog(), want);
}

TEST_F(DrawTest, SuperscriptAndOutline) {
  Start("a");
  TxTok* a = doc->firstTok;
  a->style = TxStyleOutline | TxStyleSuperscript;
  ChSetValue(doc->firstPara->ruler.super, 4);
  TxDocRender(doc);
  EXPECT_EQ(at(2, 34), Green);   // the outline's left edge, 4 up
  EXPECT_EQ(Rgb(2, 31), 0u);
  EXPECT_EQ(Rgb(6, 38), 0u);     // an outline has no inside
  const std::vector<std::string> want = {"ending 2", "render outline a", "ending 3"};
  EXPECT_EQ(DrawLog(), want);
}

TEST_F(DrawTest, StateReadsBackAsItWas) {
  Start("ab\ncd");
  irisgl::detail::DrawState& ds = irisgl::detail::current()->ds;
  for (TxTok* t = doc->firstTok; t; t = t->next) t->style |= TxStyleDropShadow | TxStyleOutline;
  struct {
    int32_t rgb, shade;
  } cases[] = {{1, GOURAUD}, {1, FLAT}, {0, GOURAUD}};
  for (const auto& c : cases) {
    GraphicsRGB = c.rgb;
    shademodel(c.shade);
    const size_t depth = ds.stack.size();
    TxDocDraw(doc, 1, 0);
    GraphicsRGB = 1;
    EXPECT_EQ(ds.blendS, BF_ONE);
    EXPECT_EQ(ds.blendD, BF_ZERO);
    EXPECT_EQ(ds.shade, c.shade);
    EXPECT_EQ(ds.lineSmooth, 0);
    EXPECT_EQ(ds.stack.size(), depth);
    EXPECT_EQ(ds.zbuf, false);
    // The depth test moves only for the colour-map set-up, and returns to always.
    EXPECT_EQ(ds.zfunc, c.rgb ? ZF_LEQUAL : ZF_ALWAYS) << c.rgb;
  }
}

TEST_F(DrawTest, DecoratedTokensMarkBlanks) {
  Start("a \t");
  TxTokenDrawDecorated(Nth(doc, 1), 0, 1);
  TxTokenDrawDecorated(Nth(doc, 2), 0, 1);
  TxTokenDrawDecorated(doc->lastTok, 0, 1);
  const std::vector<std::string> want = {"draw .", "render  ", "draw >", "render \t"};
  EXPECT_EQ(DrawLog(), want);
  DrawLog().clear();
  TxTokenDraw(Nth(doc, 0), 1, 0);
  EXPECT_EQ(DrawLog(), std::vector<std::string>{"draw a"});
  // Inverted: red, green and blue exclusive-or white.
  EXPECT_EQ(irisgl::detail::current()->ds.packed & 0xffffffu, 0xffff00u);
}

}  // namespace
