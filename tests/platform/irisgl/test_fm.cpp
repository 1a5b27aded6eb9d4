// The font manager: names, sizes and widths of the package's fonts, and text drawn at the
// character position in the current colour, the position advanced by the text's width.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/fmclient.h"

namespace {

// Lookup ignores case and takes a space or a hyphen before the style, with or without the DejaVu
// family prefix. A style that is not known fails the whole name instead of falling back to the
// plain face: "Sans-Heavy" gives null although "Sans" is found. Style words also go by family,
// since "Serif-Oblique" is found and "Times-Oblique" is not.
TEST(FontManager, FindsFontsByName) {
  fminit();
  struct Case {
    const char* name;
    bool found;
  } cases[] = {
      {"DejaVuSans", true},        {"dejavusans-bold", true},    {"DejaVu Sans Mono", true},
      {"Sans", true},              {"Serif-Italic", true},       {"mono bold", true},
      {"Serif-Oblique", true},     {"SansCondensed-Bold", true}, {"Fixed", true},
      {"NoSuchFont", false},       {"", false},                  {"Sans-Heavy", false},
      {"../../etc/passwd", false},  {"Times-Roman", true},       {"times bold", true},
      {"Times-BoldItalic", true},   {"Times-Oblique", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fmfindfont(c.name) != nullptr, c.found) << c.name;
  EXPECT_EQ(fmfindfont(nullptr), nullptr);
}

TEST(FontManager, SizesAndWidths) {
  fmfonthandle sans = fmfindfont("Sans"), mono = fmfindfont("Mono");
  ASSERT_TRUE(sans && mono);
  fmfonthandle s12 = fmscalefont(sans, 12), s24 = fmscalefont(sans, 24);
  fmfonthandle m16 = fmscalefont(mono, 16);
  ASSERT_TRUE(s12 && s24 && m16);
  // Handles are compared as pointers here and below, so an equal but separate copy would fail.
  EXPECT_EQ(fmscalefont(sans, 12), s12) << "the same face and size share a handle";
  EXPECT_EQ(fmfindfont("dejavu sans"), sans);
  // Scaling multiplies the size the handle already has: 6 and then 2 ends at 12, and must reach
  // the handle made by scaling once by 12.
  EXPECT_EQ(fmscalefont(fmscalefont(sans, 6), 2), s12);
  EXPECT_EQ(fmscalefont(sans, 0), nullptr);
  EXPECT_EQ(fmscalefont(sans, 1e30), nullptr) << "a size beyond FreeType's fails";
  EXPECT_EQ(fmscalefont(sans, 70000), nullptr);
  EXPECT_EQ(fmscalefont(nullptr, 12), nullptr);

  fmfontinfo i12, i24, im;
  ASSERT_EQ(fmgetfontinfo(s12, &i12), 0);
  ASSERT_EQ(fmgetfontinfo(s24, &i24), 0);
  ASSERT_EQ(fmgetfontinfo(m16, &im), 0);
  EXPECT_EQ(fmgetfontinfo(nullptr, &i12), -1);
  EXPECT_GE(i12.height, 12);
  EXPECT_LE(i12.height, 16);
  // Each height is a whole number of its own, so the larger may miss the exact double by rounding.
  // With a height of 14 at size 12, size 24 must give at least 26.
  EXPECT_GE(i24.height, 2 * i12.height - 2);
  EXPECT_EQ(im.fixed_width, 1);
  EXPECT_EQ(i12.fixed_width, 0);

  EXPECT_EQ(fmgetstrwidth(s12, ""), 0);
  // Widths add up glyph by glyph, so there is no kerning between a pair.
  EXPECT_EQ(fmgetstrwidth(s12, "ab"), fmgetstrwidth(s12, "a") + fmgetstrwidth(s12, "b"));
  EXPECT_LT(fmgetstrwidth(s12, "iiii"), fmgetstrwidth(s12, "WWWW"));
  EXPECT_EQ(fmgetstrwidth(m16, "iiii"), fmgetstrwidth(m16, "WWWW"));
  EXPECT_GT(fmgetstrwidth(s24, "Zelko"), fmgetstrwidth(s12, "Zelko"));
  EXPECT_EQ(fmgetstrwidth(nullptr, "x"), 0);
}

TEST(FontManager, SharedHandleLastsUntilEveryCallerFreedIt) {
  // Faces and sizes that no other test asks for, so that this test holds every use.
  struct Case {
    const char* how;
    fmfonthandle (*get)();
  } cases[] = {
      {"fmfindfont", [] { return fmfindfont("DejaVuSerifCondensed-BoldItalic"); }},
      {"fmscalefont", [] { return fmscalefont(fmfindfont("Sans"), 17.25); }},
  };
  // Each get() takes one use of the same handle and each fmfreefont gives one back; only the
  // second free may close the font.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    fmfonthandle first = c.get(), second = c.get();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first, second);
    int32_t width = fmgetstrwidth(first, "Zelko");
    ASSERT_GT(width, 0);
    fmfreefont(first);
    fmfontinfo info;
    EXPECT_EQ(fmgetstrwidth(second, "Zelko"), width) << "one caller's free broke the other's";
    EXPECT_EQ(fmgetfontinfo(second, &info), 0);
    fmfreefont(second);
    // The freed handle is passed on purpose: it must be recognised as closed and measure 0.
    EXPECT_EQ(fmgetstrwidth(second, "Zelko"), 0) << "freed by its last user";
    fmfonthandle again = c.get();
    EXPECT_GT(fmgetstrwidth(again, "Zelko"), 0) << "asking again opens the font anew";
    fmfreefont(again);
  }
}

// One window serves the whole suite, so drawing state carries over from test to test; each test
// therefore clears and sets its own font, colour and position.
class FontDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    irisgl::setScreenSize(200, 100);
    prefposition(0, 199, 0, 99);
    noborder();
    window_ = winopen("fonts");
    RGBmode();
    singlebuffer();
    gconfig();
    viewport(0, 199, 0, 99);
    // The half-unit margins make one unit one pixel, with whole coordinates on pixel centres: 200
    // units over 200 pixels, so x = 30 is the middle of column 30.
    ortho2(-0.5f, 199.5f, -0.5f, 99.5f);
    frontbuffer(TRUE);
    readsource(SRC_FRONT);
  }
  // The window goes with the suite, so that the screen takes the next suite's size.
  static void TearDownTestSuite() { winclose(window_); }
  static inline int32_t window_ = 0;
  // Returns the window row by row from the bottom, pixel (x, y) at index y * 200 + x. The mask
  // drops the alpha byte, which lets results compare directly with cpack colours such as 0x0000FF.
  static std::vector<uint32_t> read() {
    std::vector<uint32_t> raw(200 * 100), out(200 * 100);
    pixmode(PM_SIZE, 32);
    lrectread(0, 0, 199, 99, raw.data());
    for (size_t i = 0; i < raw.size(); ++i)
      out[i] = px::load32(reinterpret_cast<const uint8_t*>(&raw[i])) & 0xFFFFFF;
    return out;
  }
};

// Text drawn through a fill pattern keeps to the pattern's pixels, as polygons do: a pattern
// of every other line draws the glyphs on those lines only.
TEST_F(FontDrawing, TextThroughAPatternKeepsToItsPixels) {
  fmfonthandle font = fmscalefont(fmfindfont("Sans-Bold"), 30);
  ASSERT_NE(font, nullptr);
  fmsetfont(font);
  const unsigned short evenLines[16] = {0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0,
                                        0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0};
  defpattern(7, 16, evenLines);
  int lines[2] = {0, 0};
  // The pass without a pattern is the control: it shows that the glyphs do cover odd lines, so
  // zero there in the second pass is the pattern's doing.
  for (short pattern : {short(0), short(7)}) {
    cpack(0x000000);
    clear();
    cmov2i(20, 30);
    cpack(0xFFFFFF);
    setpattern(pattern);
    fmprstr("HH");
    // Back to no pattern before the next clear, so that the pattern applies to the text alone.
    setpattern(0);
    auto p = read();
    lines[0] = lines[1] = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) lines[y % 2] += p[size_t(y) * 200 + x] != 0;
    if (pattern == 0) {
      EXPECT_GT(lines[1], 20) << "without a pattern both lines of a pair";
    } else {
      EXPECT_GT(lines[0], 20);
      EXPECT_EQ(lines[1], 0) << "the pattern's empty lines stay empty";
    }
  }
}

TEST_F(FontDrawing, TextAtTheCharacterPositionInTheCurrentColour) {
  fmfonthandle font = fmscalefont(fmfindfont("Sans-Bold"), 20);
  ASSERT_NE(font, nullptr);
  fmsetfont(font);
  cpack(0x000000);
  clear();
  cmov2i(30, 40);
  // The position was set while black was current. If the colour were latched with the position, as
  // OpenGL does with its raster position, the text would be black on black and no pixel would be
  // found.
  cpack(0x0000FF);  // the colour current when the text is drawn counts
  ASSERT_EQ(fmprstr("HH"), 0);
  auto p = read();
  // The box starts inside out, so if nothing is drawn maxX stays -1 and the checks on it fail.
  int minX = 200, maxX = -1, minY = 100, maxY = -1, other = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      uint32_t v = p[size_t(y) * 200 + x];
      if (v == 0) continue;
      if (v != 0x0000FF) ++other;
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  EXPECT_EQ(other, 0) << "one-bit glyphs draw only the current colour";
  int width = fmgetstrwidth(font, "HH");
  EXPECT_GE(minX, 30);
  EXPECT_LE(maxX, 30 + width);
  EXPECT_GT(maxX, 30 + width / 2);
  EXPECT_EQ(minY, 40) << "capitals stand on the baseline";
  EXPECT_GE(maxY, 40 + 12);
  EXPECT_LE(maxY, 40 + 20);
  Screencoord cx, cy;
  getcpos(&cx, &cy);
  // The position moves by exactly what fmgetstrwidth reports, so callers can lay out text by
  // measuring it.
  EXPECT_EQ(cx, 30 + width);
  EXPECT_EQ(cy, 40);

  // A glyph with a descender reaches below the baseline; a space only moves the position.
  cpack(0);
  clear();
  cmov2i(30, 40);
  cpack(0x00FF00);
  fmprstr(" ");
  p = read();
  EXPECT_EQ(std::count(p.begin(), p.end(), 0x00FF00u), 0);
  // No cmov2i comes before this, so the glyph starts where the space left the position.
  fmprstr("g");
  p = read();
  // Both start past the window's edge, so an undrawn glyph leaves lowest at 100 and fails the
  // check against 40.
  int lowest = 100, leftmost = 200;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (p[size_t(y) * 200 + x]) lowest = std::min(lowest, y), leftmost = std::min(leftmost, x);
  EXPECT_LT(lowest, 40);
  EXPECT_GE(leftmost, 30 + fmgetstrwidth(font, " "));
}

}  // namespace
