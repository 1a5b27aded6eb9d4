// The morph module in the real zelko: two clips of bars made from the Processing menu are
// entered as front and back from the Effects menu's Morph row (input mode front and back),
// a destination picked on the next reel; a patch is added, the front destination mesh keyed
// in two shapes, and three frames processed. The viewer and the desktop with the result clip
// match golden pictures; every row of the module is placed by the menu files.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "tests/program/clip_frames.h"
#include "tests/program/morph_replay.h"
#include "tests/program/program_run.h"
#include "warp/warp.h"

namespace {

using namespace program_run;

class MorphPage : public ProgramRun {
 protected:
  std::string Shot(const std::string& name) { return "move 20 1000\nidle\nscreenshot " + (dir_ / name).string() + "\n"; }
};

// The frame area of the default 720 x 486 frames is centred on (640, 600): a patch dragged
// out over its middle, the front destination mesh current and in move mode; its top right
// corner dragged at frame 1 and again at frame 3 (each drag keys the shape); three frames.
TEST_F(MorphPage, APatchKeyedInTwoShapesRendersThreeFrames) {
  const std::string frames3 = Tap(990, 157) + "key 3\\r\nidle\n";
  const std::string first = Click(80, 157), last = Click(668, 157), process = Click(1160, 157);
  const std::string frontDst = Click(218, 77), move = Click(218, 117);
  const std::string edit = frames3 + first + Drag(480, 480, 800, 720) + frontDst + move + Drag(800, 720, 790, 730) +
                           last + Drag(790, 730, 740, 770);
  const std::string script = "idle\n" + ToDesktop + Bars + ToMorph + edit + Shot("keyed.png") + first + process +
                             Back + Back + Shot("desktop.png") + RenameClip(640, 875, "smpte") +
                             RenameClip(640, 675, "pal") + RenameClip(640, 475, "morphed") + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Morph]\tMorfSelect\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Process]\tMorfProcess\n"), std::string::npos) << log;

  for (auto [shot, golden] : {std::pair{"keyed.png", "morph_keyed.png"}, std::pair{"desktop.png", "morph_desktop.png"}}) {
    const size_t differ = GoldenDiffer(dir_ / shot, golden);
    EXPECT_LT(differ, size_t(1280 * 1024 / 1000)) << shot << ": " << differ << " pixels differ";
  }

  const ClipFrames smpte = ReadClipFrames(home_, "smpte"), morphed = ReadClipFrames(home_, "morphed");
  ASSERT_FALSE(smpte.frames.empty()) << log;
  ASSERT_EQ(morphed.frames.size(), 3u) << log;
  // The warp grows from frame to frame.
  EXPECT_NE(morphed.frames[2], morphed.frames[0]);
}

// Every row of the module's table is placed by the menu files but the hidden ones, which are
// never drawn and would leave a hole, and every row they name is one of the shell's or the
// module's.
TEST(MorphPageRows, EveryRowIsPlaced) {
  std::set<std::string> rows, hidden;
  for (const MenuFunctionRecord* r = MorfMenuFunctions; r->Kind != MENU_END; ++r) {
    rows.insert(r->Name);
    if (r->Attributes & ATTR_HIDDEN) hidden.insert(r->Name);
  }
  EXPECT_FALSE(hidden.empty());
  const std::set<std::string> shell = {"Message", "Confirm", "Box"};
  const std::set<std::string> keywords = {"Menu", "Button", "Active", "InActive", "Size", "Location", "AbsLocation",
                                          "TextAt", "Title", "NoPopUp", "PushMenu", "PopMenu", "End"};
  std::set<std::string> placed;
  std::ifstream in(fs::path(ZELKO_SOURCE_DIR) / "home/menu/default.morph");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word[0] == '#' || keywords.count(word) || shell.count(word)) continue;
    EXPECT_TRUE(rows.count(word)) << word;
    placed.insert(word);
  }
  // The three rows that choose the inputs stand in the Effects menu.
  std::ifstream effects(fs::path(ZELKO_SOURCE_DIR) / "home/menu/default.processing");
  while (std::getline(effects, line)) {
    std::istringstream words(line);
    std::string word;
    if (words >> word && rows.count(word)) placed.insert(word);
  }
  for (const std::string& row : rows)
    EXPECT_EQ(placed.count(row), hidden.count(row) ? 0u : 1u) << row << (hidden.count(row) ? " is hidden" : " is not placed");
}

}  // namespace
