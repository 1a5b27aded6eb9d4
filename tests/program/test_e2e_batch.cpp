// Batch in the real zelko: entered from the Effects menu with a destination on reel 2, an
// Action node is added to the graph, its editor opened from the Action row and left by the
// Action menu's Done, which returns to Batch. The schematic shows the node's kind icon and
// its name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program/effects_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace effects_replay;

// Places by the buttons' centres in default.processing and default.batch.
const std::string ToBatch = ToEffects + Click(750, 111) + Reel2;
const std::string NextNodeType = Click(125, 211), AddNode = Click(249, 211), ActionEditor = Click(1201, 249);

class BatchPage : public ProgramRun {};

TEST_F(BatchPage, AnActionNodesEditorReturnsToBatch) {
  const fs::path graph = dir_ / "batch_graph.png";
  std::string toAction;
  for (int i = 0; i < 10; ++i) toAction += NextNodeType;  // from Output to Action
  const std::string script = "idle\n" + ToDesktop + ToBatch + toAction + AddNode + "move 1270 1000\nidle\nscreenshot " +
                             graph.string() + "\n" + ActionEditor + Back + Back + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  const size_t edit = log.find("\t[Action]\tBatchAction\n");
  ASSERT_NE(edit, std::string::npos) << log;
  const size_t done = log.find("\t[Done]\tActionEnd\n", edit);
  ASSERT_NE(done, std::string::npos) << log;
  const size_t batch = log.find("\tBatch\n", done), effects = log.find("\tEffects\n", done);
  ASSERT_NE(batch, std::string::npos) << log;
  EXPECT_LT(batch, effects) << "Done in the Action editor leads back to Batch first\n" << log;
  EXPECT_NE(log.find("\t[Done]\tBatchEnd\n", batch), std::string::npos) << log;
  // Done, the first title of the Action menu's exit, saved the edited setup under the node's
  // name in the setups directory.
  EXPECT_TRUE(fs::exists(home_ / "setups/action1.action")) << log;

  // The Action node's icon: the cube's front face.
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba(graph.string(), &px, &w, &h));
  size_t face = 0, label = 0;
  for (size_t i = 0; i + 3 < px.size(); i += 4) {
    face += px[i] == 110 && px[i + 1] == 130 && px[i + 2] == 200;
    label += px[i] == 140 && px[i + 1] == 140 && px[i + 2] == 140;
  }
  EXPECT_GT(face, 200u) << "the node's kind icon is drawn";
  EXPECT_GT(label, 30u) << "the name of a node still to process shows dimmed, not black on the dark view";
}

}  // namespace
