// Mesh editing and the viewer's display modes of the morph module in the real zelko: a patch
// added over the front, its right side box-selected with Ctrl held and dragged as a group,
// then the meshes shown alone from the options page and the channel editor opened. The
// screen matches golden pictures.
#include <gtest/gtest.h>

#include "tests/program/morph_replay.h"
#include "tests/program/program_run.h"

namespace {

using namespace program_run;

class MorfEditPage : public ProgramRun {
 protected:
  std::string Shot(const std::string& name) { return "move 20 1000\nidle\nscreenshot " + (dir_ / name).string() + "\n"; }
};

// The frame of the default 720 x 486 frames is centred on (640, 600). The patch spans
// (480, 480) to (800, 720); the box takes its two right corners, which the drag on the top
// one moves 60 right and 20 down together, stretching the front's right side.
TEST_F(MorfEditPage, ABoxSelectedSideMovesAsAGroupThenTheMeshesAndChannelsShow) {
  const std::string frontDst = Click(218, 77), select = Click(578, 117), move = Click(218, 117);
  const std::string options = Click(678, 37), meshes = Click(490, 197), channels = Click(798, 37);
  const std::string box = "press LEFTCTRLKEY\nidle\n" + Drag(700, 440, 850, 760) + "release LEFTCTRLKEY\nidle\n";
  const std::string edit = Drag(480, 480, 800, 720) + frontDst + select + box + move + Drag(800, 720, 860, 700);
  const std::string script = "idle\n" + ToDesktop + Bars + ToMorph + edit + Shot("group.png") + options + meshes +
                             Shot("meshes.png") + Back + channels +
                             Shot("channels.png") + Back + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  for (const char* row : {"\t[Select]\tMorfMeshSelect(4)\n", "\t[Move]\tMorfMeshMove(0)\n", "\t[Meshes]\tMorfShowMeshes(4)\n",
                          "\t[Channels]\tBox\n"})
    EXPECT_NE(log.find(row), std::string::npos) << row << log;
  for (auto [shot, golden] : {std::pair{"group.png", "morf_group.png"}, std::pair{"meshes.png", "morf_meshes.png"},
                              std::pair{"channels.png", "morf_channels.png"}}) {
    const size_t differ = GoldenDiffer(dir_ / shot, golden);
    EXPECT_LT(differ, size_t(1280 * 1024 / 1000)) << shot << ": " << differ << " pixels differ";
  }
}

}  // namespace
