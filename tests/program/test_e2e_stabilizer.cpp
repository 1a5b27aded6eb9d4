// The stabilizer in the real zelko: a three-frame grey-noise clip made in the Processing menu
// is picked from the Effects menu's Stabilizer page, the tracker's reference box is dragged
// with Ctrl held from a press on empty picture, and two steps track it; the boxes are found on
// the screenshots' pixels, the previous-key button finds the step's key, the time line marks
// the frame, and the page matches a golden picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

// Places by the buttons' centres (default.shell, default.desktop, default.processing,
// default.stabilizer) and reels 0 and 1 of the layout across the screen.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40), Back = Click(1160, 37);
const std::string ToProcessing = ToDesktop + Click(535, 197), ToEffects = Click(135, 197);
const std::string GreyNoiseMode = Click(955, 187), ColorFrame = Click(750, 187);
const std::string Frames3 = Tap(1160, 187) + "key 3\\r\nidle\n";
const std::string Reel0 = Click(640, 875), Reel1 = Click(640, 675);
const std::string ToStabilizer = Click(547, 187), PickClips = Click(135, 301);
const std::string Step = Click(965, 287), PreviousKey = Click(150, 209), Done = Click(1160, 37);

// The 720 x 486 picture stands 1:1 with its lower left corner at screen pixel (280, 357).
constexpr int PictureX = 280, PictureY = 357, ScreenH = 1024;

// A drag with Ctrl held from a press on empty picture at (500, 700) to (540, 680): each place
// is followed by "idle", which the drag passes as it waits with the pointer at rest.
std::string CtrlDrag() {
  std::string s = "move 500 700\npress LEFTCTRLKEY\nidle\npress LEFTMOUSE\nidle\n";
  for (const char* at : {"510 700", "520 700", "530 690", "540 680"}) s += std::string("move ") + at + "\nidle\n";
  return s + "release LEFTMOUSE\nidle\nrelease LEFTCTRLKEY\nidle\n";
}

std::string Shot(const fs::path& file) { return "move 20 1000\nidle\nscreenshot " + file.string() + "\n"; }

struct Picture {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  bool red(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return p[0] == 255 && p[1] == 0 && p[2] == 0;
  }
};

Picture Load(const fs::path& file) {
  Picture p;
  EXPECT_TRUE(ReadPngRgba(file.string(), &p.px, &p.w, &p.h)) << file;
  return p;
}

// Tracker 1's boxes in its colour (red) over the picture: the solid reference outline is the
// columns and rows holding an unbroken red run as long as its side (21 pixels); the dashed
// search box has none. Given in screen pixels, rows counted from the top.
struct Boxes {
  int refLeft = 1 << 20, refRight = -1, refTop = 1 << 20, refBottom = -1;
  int redLeft = 1 << 20, redRight = -1, redTop = 1 << 20, redBottom = -1;
};

Boxes FindBoxes(const Picture& p) {
  Boxes b;
  const int x0 = PictureX, x1 = PictureX + 720, y0 = ScreenH - (PictureY + 486), y1 = ScreenH - PictureY;
  for (int y = y0; y < y1; ++y)
    for (int x = x0, run = 0; x < x1; ++x) {
      run = p.red(x, y) ? run + 1 : 0;
      if (!run) continue;
      b.redLeft = std::min(b.redLeft, x), b.redRight = std::max(b.redRight, x);
      b.redTop = std::min(b.redTop, y), b.redBottom = std::max(b.redBottom, y);
      if (run >= 21) b.refTop = std::min(b.refTop, y), b.refBottom = std::max(b.refBottom, y);
    }
  for (int x = x0; x < x1; ++x)
    for (int y = y0, run = 0; y < y1; ++y) {
      run = p.red(x, y) ? run + 1 : 0;
      if (run >= 21) b.refLeft = std::min(b.refLeft, x), b.refRight = std::max(b.refRight, x);
    }
  return b;
}

// The frame field's pixels (660, 194 to 810, 224 on the screen).
std::vector<uint8_t> FrameField(const Picture& p) {
  std::vector<uint8_t> out;
  for (int y = ScreenH - 224; y < ScreenH - 194; ++y)
    for (int x = 660; x < 810; ++x)
      out.insert(out.end(), &p.px[(size_t(y) * size_t(p.w) + size_t(x)) * 4],
                 &p.px[(size_t(y) * size_t(p.w) + size_t(x)) * 4 + 3]);
  return out;
}

class StabilizerPage : public ProgramRun {};

TEST_F(StabilizerPage, CtrlDragTheReferenceBoxThenStepTrackIt) {
  const fs::path picked = dir_ / "picked.png", dragged = dir_ / "dragged.png", second = dir_ / "second.png",
                 third = dir_ / "third.png", key = dir_ / "key.png";
  const std::string clip = ToProcessing + Frames3 + GreyNoiseMode + ColorFrame + Reel0 + Back + ToEffects;
  const std::string script = "idle\n" + clip + ToStabilizer + PickClips + Reel0 + Reel1 + Shot(picked) + CtrlDrag() +
                             Shot(dragged) + Step + Shot(second) + Step + Shot(third) + PreviousKey + Shot(key) +
                             Done + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  for (const char* row : {"\t[Pick clips]\tStabilizerSelect\n", "\tStabilizerPage\n", "\t[]\tStabilizerDisplay\n",
                          "\t[Step]\tStabilizerStep\n", "\t[<K]\tStabilizerPreviousKey\n", "\t[Done]\tStabilizerExit\n"})
    EXPECT_NE(log.find(row), std::string::npos) << row << log;

  // The reference box (image 360, 243, half sides 10) inside the search box at the picture's
  // centre; the drag moves it by the pointer's (40, -20) and leaves the search box.
  const Boxes before = FindBoxes(Load(picked)), after = FindBoxes(Load(dragged));
  EXPECT_EQ((before.refLeft + before.refRight) / 2, PictureX + 360);
  EXPECT_EQ(ScreenH - 1 - (before.refTop + before.refBottom) / 2, PictureY + 243);
  EXPECT_EQ(before.refRight - before.refLeft, 22);
  EXPECT_EQ(after.refLeft - before.refLeft, 40);
  EXPECT_EQ(after.refRight - before.refRight, 40);
  EXPECT_EQ(after.refTop - before.refTop, 20);
  EXPECT_EQ(after.refBottom - before.refBottom, 20);
  EXPECT_EQ(after.redLeft, before.redLeft) << "the search box stays";
  EXPECT_EQ(after.redTop, before.redTop) << "the search box stays";

  // The first step keys frame 1, the reference frame, on its own reference: at frame 2 the
  // search box stands on the reference box. The search box was left off the reference box,
  // so frame 1 is searched rather than taken as its own match, and the sub-pixel fit of the
  // patch against itself lands a few hundredths of a pixel off in noise; the box edges are
  // truncated to window pixels, so each may lie one pixel off. Tracked at frame 2 it moves
  // to the match: none of it is left at its old place, all of it lies within its half side
  // and a few pixels of the reference box, and the match found in this noise lies three
  // pixels above.
  const Boxes held = FindBoxes(Load(second)), tracked = FindBoxes(Load(key));
  EXPECT_NEAR(held.redLeft + held.redRight, after.refLeft + after.refRight, 2);
  EXPECT_NEAR(held.redTop + held.redBottom, after.refTop + after.refBottom, 2);
  EXPECT_GE(held.redTop - tracked.redTop, 3);
  EXPECT_EQ(tracked.refLeft, after.refLeft);
  EXPECT_EQ(tracked.refTop, after.refTop);
  EXPECT_GT(tracked.redLeft, before.redRight - 10) << tracked.redLeft;
  EXPECT_GE(tracked.redLeft, after.refLeft - 16);
  EXPECT_LE(tracked.redRight, after.refRight + 16);
  EXPECT_GE(tracked.redTop, after.refTop - 16);
  EXPECT_LE(tracked.redBottom, after.refBottom + 16);

  // The steps keyed frames 1 and 2: from frame 3 the previous key is frame 2, as the frame
  // field shows it after the first step; the second step showed frame 3.
  const Picture p2 = Load(second), p3 = Load(third), pk = Load(key);
  EXPECT_TRUE(FrameField(pk) == FrameField(p2)) << "the previous key is at frame 2";
  EXPECT_FALSE(FrameField(p3) == FrameField(p2)) << "the second step went on to frame 3";

  // The time line (40, 160, 1200 x 24) marks frame 2 of 3 halfway, at x 40 + (1200 - 3) / 2,
  // five pixels wide in the item's yellow.
  auto marked = [&](int x) {
    const uint8_t* px = &pk.px[(size_t(ScreenH - 1 - 172) * size_t(pk.w) + size_t(x)) * 4];
    return px[0] == 240 && px[1] == 220 && px[2] == 60;
  };
  EXPECT_FALSE(marked(637));
  for (int x = 638; x <= 642; ++x) EXPECT_TRUE(marked(x)) << x;
  EXPECT_FALSE(marked(643));

  const size_t differ = GoldenDiffer(key, "stabilizer_page.png");
  EXPECT_LT(differ, size_t(1280 * 1024 / 1000)) << differ << " pixels differ";
}

}  // namespace
