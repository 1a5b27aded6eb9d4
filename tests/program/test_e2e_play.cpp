// The clip player in the real zelko, headless, on a file-backed volume small enough that a
// recovery of every frame gives a clip of 50 frames: the player opens on it from the desktop,
// plays it forwards to its last frame and backwards to its first, stopping each time, and
// closes again; the screen is looked at after each run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

// Places of the desktop (default.desktop) and of the Play menu (default.play), by centres.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40);
const std::string RecoverAllFrames = Click(1175, 237) + Click(1175, 237) + Click(975, 237) + Click(640, 875);
const std::string OpenPlayer = Click(1005, 781);
const std::string Forwards = Click(610, 287), Backwards = Click(194, 287), ClosePlayer = Click(1175, 37);

// The time line's canvas (item at 40, 236, 1200 x 24; canvas inset 2): its cursor is 5 pixels
// wide at left + frame / max x (width - 3), in the item's foreground colour.
constexpr int TimeLineLeft = 42, TimeLineWidth = 1192, TimeLineY = 247;

class Player : public ProgramRun {
 protected:
  // 61 MB hold the 10 data frames and 50 picture frames with their proxies.
  void SmallVolume() {
    const auto cfg = home_ / "cfg/default.cfg";
    std::string text = ReadFile(cfg);
    const std::string from = "ZevezAzave ~/volume/zelko0, Main, 4096";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), "ZevezAzave ~/volume/zelko0, Main, 61");
    WriteFile(cfg, text);
  }
  std::string Shot(const std::string& name) { return "idle\nscreenshot " + (dir_ / name).string() + "\n"; }

  // Columns of the time line in the cursor's colour.
  std::vector<int> CursorColumns(const std::string& name) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(ReadPngRgba((dir_ / name).string(), &px, &w, &h));
    std::vector<int> columns;
    if (px.empty()) return columns;
    const int row = h - 1 - TimeLineY;  // the picture's rows run from the top
    for (int x = TimeLineLeft; x < TimeLineLeft + TimeLineWidth + 5; ++x) {
      const uint8_t* p = &px[(size_t(row) * size_t(w) + size_t(x)) * 4];
      if (p[0] > 200 && p[1] > 180 && p[2] < 120) columns.push_back(x);  // yellow
    }
    return columns;
  }
};

TEST_F(Player, PlaysAFiftyFrameClipBothWaysAndStopsOnItsEnds) {
  SmallVolume();
  const std::string script = "idle\n" + ToDesktop + RecoverAllFrames + OpenPlayer + Shot("open.png") + Forwards +
                             Shot("forwards.png") + Backwards + Shot("backwards.png") + ClosePlayer + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  // Each loop ends with the transport at Stop (3), logged as the row's value after its action.
  EXPECT_NE(log.find("[Player]\tPlay(0)"), std::string::npos) << log;
  EXPECT_NE(log.find("[>>]\tPlayForwards(3)"), std::string::npos) << log;
  EXPECT_NE(log.find("[<<]\tPlayBackwards(3)"), std::string::npos) << log;
  EXPECT_NE(log.find("[Back]\tEndPlay"), std::string::npos) << log;
  EXPECT_EQ(log.find("PLAY :"), std::string::npos) << log;

  // The cursor stands on frame 0 when the player opens, on frame 49 of 0..49 after playing
  // forwards and on frame 0 again after playing backwards.
  const std::vector<int> first = {42, 43, 44, 45, 46};
  const std::vector<int> last = {1234, 1235, 1236, 1237, 1238};
  EXPECT_EQ(CursorColumns("open.png"), first);
  EXPECT_EQ(CursorColumns("forwards.png"), last);
  EXPECT_EQ(CursorColumns("backwards.png"), first);
}

// The desktop's "Play result" opens the Play menu on the latest result, here a black clip of
// the Processing menu, and its Back closes the player. The menus keep their colours: the row
// once left the drawing in the pop-up planes, and every later menu showed in their colours.
TEST_F(Player, PlayResultOpensThePlayMenuOnTheLatestResult) {
  const std::string BlackClip = Click(535, 197) + Click(750, 187) + Click(640, 875) + Click(1160, 37);
  const std::string PlayResult = Click(135, 117);
  const std::string script = "idle\n" + ToDesktop + BlackClip + PlayResult + Shot("result.png") + ClosePlayer +
                             Shot("desktop.png") + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("[Play result]\tClipPlayResultSave"), std::string::npos) << log;
  EXPECT_NE(log.find("[Back]\tEndPlay"), std::string::npos) << log;
  EXPECT_EQ(CursorColumns("result.png"), (std::vector<int>{42, 43, 44, 45, 46}));
  // The desktop's Back button, in the grey of a raised button.
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba((dir_ / "desktop.png").string(), &px, &w, &h));
  const uint8_t* p = &px[(size_t(h - 1 - 30) * size_t(w) + 1100) * 4];
  EXPECT_LT(std::abs(int(p[0]) - int(p[1])) + std::abs(int(p[1]) - int(p[2])), 12)
      << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
}

}  // namespace
