// Cursor glyphs: the built-in glyph, and the glyph shown and remembered for a sequence of
// requests, on an off-screen window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "tests/support/png.h"

namespace {

class Cursors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    irisgl::setScreenSize(320, 240);
    prefposition(0, 319, 0, 239);
    gid_ = winopen("cursors");
    RGBmode();
    doublebuffer();
    gconfig();
  }
  // A screen of another size opens for a later suite only once no window is left.
  static void TearDownTestSuite() { winclose(gid_); }
  // The cursor glyphs as before CursorInit: another suite's graphics start-up made them.
  void SetUp() override {
    CursorInitialized = 0;
    CursorCurrent = CursorPrevious = 1;
    CursorChangeEnable = 1;
    CursorMappedRed = CursorMappedGreen = CursorMappedBlue = -1;
  }
  // The pointer's whole range again: the tests narrow it to this screen.
  void TearDown() override {
    setvaluator(MOUSEX, 0, -32768, 32767);
    setvaluator(MOUSEY, 0, -32768, 32767);
  }
  static inline int32_t gid_ = 0;
};

TEST_F(Cursors, FollowsTheRequestsInOrder) {
  // Before CursorInit nothing changes.
  EXPECT_EQ(CursorChange(5), 1);
  EXPECT_EQ(CursorCurrent, 1);

  for (int i = 0; i < 256; ++i)
    GraphicsGammaRampInverseR[i] = GraphicsGammaRampInverseG[i] = GraphicsGammaRampInverseB[i] =
        int16_t(i);
  GraphicsGammaRampInverseG[255] = 200;  // glyph 0's white passes through the inverse ramps
  for (int n = 1; n < CursorRecords; ++n) {
    CursorData[n].Red = uint8_t(n);
    CursorData[n].Green = uint8_t(2 * n);
    CursorData[n].Blue = uint8_t(3 * n);
  }
  CursorInit();
  EXPECT_EQ(CursorCurrent, 0);
  EXPECT_EQ(CursorPrevious, 0);
  EXPECT_EQ(CursorData[0].Green, 200);
  EXPECT_EQ(CursorMappedGreen, 200);

  enum Call { Change, Busy };
  struct Step {
    Call call;
    int16_t n;
    int16_t returned, current, previous, mappedRed;
  } steps[] = {
      {Change, 1, 0, 1, 0, 1},
      {Change, 1, 0, 1, 0, 1},     // already shown: not even CursorPrevious changes
      {Change, 5, 0, 5, 1, 5},
      {Change, -2, 1, 5, 1, 5},    // shown again, CursorPrevious kept
      {Change, -3, 1, 1, 5, 1},    // back to the previous glyph
      {Busy, 0, 0, 21, 1, 21},
      {Busy, 0, 0, 22, 1, 22},
      {Busy, 0, 0, 23, 1, 23},
      {Busy, 0, 0, 24, 1, 24},
      {Busy, 0, 0, 21, 1, 21},     // 24 wraps to 21
      {Change, -3, 1, 1, 21, 1},   // one -3 ends the animation
      {Change, -1, 21, -1, 1, 1},  // the window system's cursor: colour map untouched
      {Change, 32, 1, -1, 1, 1},   // no such glyph: nothing changes
      {Change, -4, 1, -1, 1, 1},
      {Change, 7, 1, 7, -1, 7},
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    if (s.call == Change) {
      EXPECT_EQ(CursorChange(s.n), s.returned);
    } else {
      CursorBusy();
    }
    EXPECT_EQ(CursorCurrent, s.current);
    EXPECT_EQ(CursorPrevious, s.previous);
    EXPECT_EQ(CursorMappedRed, s.mappedRed);
  }

  // With -C every request shows glyph 1, while CursorCurrent records what was asked.
  CursorChangeEnable = 0;
  CursorChange(9);
  EXPECT_EQ(CursorCurrent, 9);
  EXPECT_EQ(CursorPrevious, 7);
  EXPECT_EQ(CursorMappedRed, 1);
  CursorBusy();
  EXPECT_EQ(CursorCurrent, 21);
  EXPECT_EQ(CursorMappedRed, 1);
  CursorChangeEnable = 1;
}

TEST_F(Cursors, BuiltInGlyphComesFromItsPicture) {
  CursorInit();
  // Row r of the planes (bottom first) is picture line 31 - r; column c is bit 15 - c % 16
  // of word c / 16.
  const CursorRecord& g = CursorData[0];
  for (int r = 0; r < 32; ++r) {
    for (int c = 0; c < 32; ++c) {
      char ch = ActionCursor[31 - r][c];
      bool p1 = (g.Plane1[r][c / 16] >> (15 - c % 16)) & 1;
      bool p2 = (g.Plane2[r][c / 16] >> (15 - c % 16)) & 1;
      ASSERT_EQ(p1, ch == '1' || ch == '3') << r << "," << c;
      ASSERT_EQ(p2, ch == '2' || ch == '3') << r << "," << c;
    }
  }
  EXPECT_STREQ(g.Name, "Action");
  EXPECT_EQ(g.Plane2[31][0], 0xE000);  // the top line starts "222"
  EXPECT_EQ(g.Plane1[30][0], 0x4000);  // then "2122"
  EXPECT_EQ(g.Plane2[30][0], 0xB000);
}

// The screen as packed colours, bottom row first, from a screenshot.
std::vector<uint32_t> shownScreen() {
  std::string path = std::string(ZELKO_TEST_TMP) + "/cursor.png";
  std::vector<uint32_t> out;
  if (!irisgl::screenshot(path.c_str())) return out;
  return ReadPngPacked(path);
}

// The glyph shown at the pointer: plane 1 in the glyph's colour (cursor entries 1 and 3),
// plane 2 alone in entry 2, the hot spot on the pointer, rows bottom first, the leftmost
// pixel in the top bit of a row's first word.
TEST_F(Cursors, GlyphIsShownAtThePointerByItsHotSpot) {
  CursorRecord& g = CursorData[6];
  g = CursorRecord{};
  g.HotX = 3;
  g.HotY = 4;
  g.Red = 250, g.Green = 10, g.Blue = 20;
  g.Plane1[0][0] = 0x8000;  // bottom left
  g.Plane1[0][1] = 0x0001;  // bottom right
  g.Plane2[31][1] = 0x0001;  // top right
  g.Plane1[5][0] = 0x0100;   // row 5, column 7, in both planes
  g.Plane2[5][0] = 0x0100;
  cpack(0);
  clear();
  swapbuffers();
  clear();
  drawmode(CURSORDRAW);
  mapcolor(2, 0, 0, 255);
  drawmode(NORMALDRAW);
  CursorInit();
  CursorChange(6);
  setvaluator(MOUSEX, 100, 0, 319);
  setvaluator(MOUSEY, 80, 0, 239);
  auto s = shownScreen();
  ASSERT_EQ(s.size(), size_t(320 * 240));
  auto at = [&](int x, int y) { return s[size_t(y) * 320 + x]; };
  const uint32_t glyph = px::pack(250, 10, 20), second = px::pack(0, 0, 255);
  const int x0 = 100 - 3, y0 = 80 - 4;  // the glyph's lower left corner
  struct Case {
    int x, y;
    uint32_t want;
  } cases[] = {
      {x0, y0, glyph},          {x0 + 31, y0, glyph},     {x0 + 31, y0 + 31, second},
      {x0 + 7, y0 + 5, glyph},  {x0 + 1, y0, 0},          {x0, y0 + 31, 0},
      {x0 + 8, y0 + 5, 0},      {x0 - 1, y0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(at(c.x, c.y), c.want) << "pixel " << c.x - x0 << "," << c.y - y0 << " of the glyph";
}

}  // namespace
