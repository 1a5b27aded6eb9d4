// Batch's time line: the walk that visits every node once, the node states after a frame
// change, the marker and the scrub mapping, the transport rows, playing until the pen comes
// down, scrubbing (also by a replay script), the Batch file rows and renaming the current node.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "action/batch_timeline.h"
#include "base/error.h"
#include "scene/coDatabase.h"
#include "scene/coNodeIO.h"
#include "tests/action/batch_edit_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/replay_pointer.h"

namespace {

using BatchTimeLineTest = BatchEditTest;

// out1 and out2 both take mono1's result through their front ports; lone has no link.
struct Chain {
  CoNode *out1, *out2, *mono, *lone;
};

class BatchGraphTimeLineTest : public BatchEditTest {
 protected:
  Chain MakeChain() {
    Chain c{Add(BATCH_OUTPUT), Add(BATCH_OUTPUT), Add(BATCH_MONOCHROME), Add(BATCH_NEGATIVE)};
    Feed(c.out1, BATCH_FRONT_CLIP, c.mono);
    Feed(c.out2, BATCH_FRONT_CLIP, c.mono);
    return c;
  }
  std::vector<std::string> Walk(CoNode* start, int32_t withParents) {
    std::vector<std::string> names;
    BatchVisitNodes(start, withParents, [&](CoNode* n) {
      names.push_back(n == root ? "root" : std::string(CoNodeGetName(n)) +
                                               (BatchIsPortNode(n) ? "@" + std::string(CoNodeGetName(BatchGetOperatorOf(n))) : ""));
    });
    return names;
  }
  static CoNode* BatchGetOperatorOf(CoNode* port) {
    CoNode* op = nullptr;
    BatchGetOperator(port, &op, nullptr);
    return op;
  }
  int32_t Marked() const {
    int32_t n = 0;
    for (int32_t i = 0; i < CoDatabaseGetSize(db); ++i) n += CoNodeCompareFlag(CoDatabaseGetNode(db, i), MARKED) ? 1 : 0;
    return n;
  }
};

TEST_F(BatchGraphTimeLineTest, TheWalkVisitsEachNodeOnceChildrenFirst) {
  Chain c = MakeChain();
  const std::vector<std::string> down = Walk(root, 0);
  EXPECT_EQ(down, (std::vector<std::string>{"front@mono1", "mono1", "front@output1", "output1", "front@output2",
                                            "output2", "front@neg1", "neg1", "root"}));
  EXPECT_EQ(Marked(), 0);

  // Upwards from mono1: everything joined to it, the root and the lone node not, and mono1
  // once although the walk comes back to it through its input's parents.
  const std::vector<std::string> joined = Walk(c.mono, 1);
  std::map<std::string, int> seen;
  for (const std::string& n : joined) ++seen[n];
  EXPECT_EQ(seen, (std::map<std::string, int>{{"front@mono1", 1},
                                              {"mono1", 1},
                                              {"front@output1", 1},
                                              {"output1", 1},
                                              {"front@output2", 1},
                                              {"output2", 1}}));
  EXPECT_EQ(Marked(), 0);
}

TEST_F(BatchGraphTimeLineTest, NodeStatesFollowTheirInputsAfterAFrameChange) {
  // out1 takes mono1's result, out2 that of col1, which has no inputs of its own.
  CoNode *out1 = Add(BATCH_OUTPUT), *out2 = Add(BATCH_OUTPUT);
  CoNode *mono = Add(BATCH_MONOCHROME), *col = Add(BATCH_COLOURED);
  Feed(out1, BATCH_FRONT_CLIP, mono);
  Feed(out2, BATCH_FRONT_CLIP, col);
  CoNode *monoPort = PortOf(out1, BATCH_FRONT_CLIP), *colPort = PortOf(out2, BATCH_FRONT_CLIP);
  CoNode* clipPort = PortOf(mono, BATCH_FRONT_CLIP);
  struct Case {
    int32_t before, after;          // an operator with inputs
    int32_t colBefore, colPortAfter;  // the port fed by the operator without inputs
  } cases[] = {
      {BATCH_STATE_DONE, BATCH_STATE_DIRTY, BATCH_STATE_DONE, BATCH_STATE_DONE},
      {BATCH_STATE_DIRTY, BATCH_STATE_DIRTY, BATCH_STATE_DIRTY, BATCH_STATE_DIRTY},
      {BATCH_STATE_MISSING, BATCH_STATE_MISSING, BATCH_STATE_MISSING, BATCH_STATE_DIRTY},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.before);
    for (CoNode* n : {out1, out2, mono}) B(n)->state = k.before;
    B(col)->state = k.colBefore;
    B(monoPort)->state = B(colPort)->state = 5 - k.colPortAfter;  // anything else
    B(clipPort)->state = k.before;
    BatchUpdateNodeStates(root);
    for (CoNode* n : {out1, out2, mono}) EXPECT_EQ(B(n)->state, k.after) << CoNodeGetName(n);
    EXPECT_EQ(B(col)->state, k.colBefore);
    // A port follows the operator feeding it, as the walk left that operator.
    EXPECT_EQ(B(monoPort)->state, BATCH_STATE_DIRTY);
    EXPECT_EQ(B(colPort)->state, k.colPortAfter);
    EXPECT_EQ(B(clipPort)->state, k.before);  // reads a clip: its state stays
  }
}

TEST(BatchTimeLineMapping, MarkerAndScrubFrames) {
  struct Marker {
    int32_t frame, frames, width, position;
  } markers[] = {{1, 100, 203, 0}, {100, 100, 203, 200}, {50, 100, 203, 98}, {1, 1, 203, 0}, {5, 1, 203, 0}};
  for (const Marker& m : markers)
    EXPECT_EQ(BatchTimeLineMarker(m.frame, m.frames, m.width), m.position) << m.frame << "/" << m.frames;

  struct Scrub {
    int32_t x, frame;
  } scrubs[] = {{99, 1}, {100, 1}, {200, 50}, {299, 99}, {300, 100}, {1000, 100}};
  for (const Scrub& s : scrubs) EXPECT_EQ(BatchTimeLineFrame(s.x, 100, 200, 100), s.frame) << s.x;
}

TEST_F(BatchGraphTimeLineTest, TransportRowsMoveTheFrameAndRefresh) {
  Chain c = MakeChain();
  BatchFrames().Value = 100;
  struct Case {
    void (*row)();
    int32_t from, to;
  } cases[] = {{BatchStepBackward, 1, 1}, {BatchStepBackward, 7, 6},  {BatchStepForward, 100, 100},
               {BatchStepForward, 7, 8},  {BatchFirst, 40, 1},        {BatchLast, 40, 100},
               {BatchNextKey, 40, 40},    {BatchPreviousKey, 40, 40}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.from);
    Frame().Value = k.from;
    B(c.out1)->state = BATCH_STATE_DONE;
    k.row();
    EXPECT_EQ(Frame().Value, k.to);
    EXPECT_EQ(B(c.out1)->state, BATCH_STATE_DIRTY);  // refreshed even without a move
  }
}

TEST_F(BatchTimeLineTest, TheFrameCountBoundsTheCurrentFrame) {
  Frame().Value = 50;
  BatchFrames().Value = 20;
  BatchFramesChange(1);  // a drag step: nothing yet
  EXPECT_EQ(Frame().Value, 50);
  BatchFramesChange(3);
  EXPECT_EQ(Frame().Value, 20);
  EXPECT_EQ(Frame().Max, 20);
  BatchFrames().Value = 60;
  Frame().Max = 1;
  BatchFrameChange(0);  // the keypad opens on the current frame
  EXPECT_EQ(Frame().Max, 60);
  EXPECT_EQ(Frame().Value, 20);
}

TEST_F(BatchTimeLineTest, PlayingStopsWhenThePenComesDownOrAtTheEnd) {
  BatchFrames().Value = 10;
  Frame().Value = 2;
  Pen({{0, 0, Down}, {0, 0, Up}, {0, 0, Up}, {0, 0, Up}, {0, 0, Down}});  // held, released, then pressed
  BatchForward();
  EXPECT_EQ(Frame().Value, 5);

  Frame().Value = 3;
  BatchBackward();  // the pen stays up
  EXPECT_EQ(Frame().Value, 1);
  Frame().Value = 8;
  BatchForward();
  EXPECT_EQ(Frame().Value, 10);
}

TEST_F(BatchTimeLineTest, ScrubbingFollowsHorizontalMovesAndRefreshesOnce) {
  CoNode* out = Add(BATCH_OUTPUT);
  MenuItemRecord item{};
  item.ScreenX = 100, item.Width = 200;
  PickItem = &item;
  Frame().Value = 7;
  // A press without a horizontal move leaves the frame; moves to the middle and past the end.
  Pen({{0, 30, Down}, {0, 40, Down}, {200, 40, Down}, {400, 40, Down}, {400, 40, Up}});
  ScriptedBatchPen::last = {0, 30, Up};
  PointerRead();
  B(out)->state = BATCH_STATE_DONE;
  BatchTimeLinePick();
  EXPECT_EQ(Frame().Value, 100);
  EXPECT_EQ(B(out)->state, BATCH_STATE_DIRTY);

  // Back where it started: no refresh.
  Pen({{300, 40, Down}, {150, 40, Down}, {150, 40, Up}});
  Frame().Value = 25;
  B(out)->state = BATCH_STATE_DONE;
  BatchTimeLinePick();
  EXPECT_EQ(Frame().Value, 25);
  EXPECT_EQ(B(out)->state, BATCH_STATE_DONE);
  PickItem = nullptr;
}

// A replayed scrub with "idle" lines between its changes, as a user's session is written: the
// loop lets the script go on while it waits for the pen, so it sees the moves and the release;
// a script that ends with the pen down ends the program, as one that ends while the program
// waits for input does. Each case runs in a process of its own, since the script is read once,
// at the first poll: the suite's set-up polls with ZELKO_EVENTS cleared, so the process is
// handed its script in ZELKO_SCRUB_EVENTS and reads it first; it holds at its first "idle"
// until the scrub's press is read.
class BatchReplayedScrubTest : public BatchTimeLineTest {
 protected:
  static void SetUpTestSuite() {
    TakeReplayScriptFrom("ZELKO_SCRUB_EVENTS");
    BatchTimeLineTest::SetUpTestSuite();
  }
};

TEST_F(BatchReplayedScrubTest, TheScrubSeesTheMovesAndTheRelease) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CoNode* out = Add(BATCH_OUTPUT);
  MenuItemRecord item{};
  item.ScreenX = 100, item.Width = 200;
  PickItem = &item;
  Frame().Value = 7;
  auto script = [](const char* after) {
    WriteReplayScript("ZELKO_SCRUB_EVENTS", std::string("idle\nmove 120 40\npress LEFTMOUSE\n") + after);
  };
  auto scrub = [] {
    setenv("ZELKO_EVENTS", getenv("ZELKO_SCRUB_EVENTS"), 1);
    PointerUnInit();
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<ReplayMouseTablet>(1023, 1018); };
    PointerInit();
    qdevice(LEFTMOUSE);
    short v = 0;
    if (qread(&v) != LEFTMOUSE || v != 1) std::exit(4);
    BatchTimeLinePick();
  };
  // Frame 75 at 250: three quarters of the way along 99 frames.
  script("idle\nmove 200 40\nidle\nmove 250 40\nidle\nrelease LEFTMOUSE\nidle\n");
  EXPECT_EXIT(
      {
        B(out)->state = BATCH_STATE_DONE;
        scrub();
        std::fprintf(stderr, "[frame %d, dirty %d, button %d]\n", int(Frame().Value),
                     int(B(out)->state == BATCH_STATE_DIRTY), int(getbutton(LEFTMOUSE)));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "\\[frame 75, dirty 1, button 0\\]");
  script("idle\nmove 200 40\n");
  EXPECT_EXIT(
      {
        scrub();
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "event script ended");
  unsetenv("ZELKO_SCRUB_EVENTS");
  PickItem = nullptr;
}

class BatchFileTest : public BatchGraphTimeLineTest {
 protected:
  void SetUp() override {
    BatchGraphTimeLineTest::SetUp();
    BatchRegisterNodeKinds();
    keptDirectory = BatchDirectory;
    std::snprintf(BatchDirectory, sizeof BatchDirectory, "%s", ZELKO_TEST_TMP);
    // A graph file left by an earlier case (a repeated run) would make a save ask to overwrite.
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(ZELKO_TEST_TMP, ignored))
      if (e.path().extension() == ".batch") std::filesystem::remove(e.path(), ignored);
  }
  void TearDown() override {
    std::snprintf(BatchDirectory, sizeof BatchDirectory, "%s", keptDirectory.c_str());
    BatchGraphTimeLineTest::TearDown();
  }
  std::string Path(const char* name) const { return std::string(ZELKO_TEST_TMP) + "/" + name + ".batch"; }
  int32_t Count(int32_t kind) const {
    int32_t n = 0;
    for (int32_t i = 0; i < CoDatabaseGetSize(db); ++i) n += BatchIsKindNode(CoDatabaseGetNode(db, i), kind);
    return n;
  }
  std::string keptDirectory;
};

TEST_F(BatchFileTest, ASavedGraphLoadsBackIntoTheGraph) {
  MakeChain();
  char name[] = "graph";
  BatchSaveFile(name);
  EXPECT_STREQ(BatchFileName, "graph");
  std::ifstream saved(Path("graph"));
  ASSERT_TRUE(saved.good());
  const int32_t size = CoDatabaseGetSize(db);

  // Loading adds the file's nodes to what is there: twice the graph under the one root.
  char again[] = "graph";
  BatchLoadFile(again);
  EXPECT_EQ(CoDatabaseGetSize(db), 2 * size - 1);
  EXPECT_EQ(Count(BATCH_OUTPUT), 4);
  EXPECT_EQ(Count(BATCH_MONOCHROME), 2);
  EXPECT_EQ(CoDatabaseCountNodes(db, CO_NODE_GROUP), 1);
}

TEST_F(BatchFileTest, ADamagedFileIsReportedAndLeavesTheGraphAsItWas) {
  Chain c = MakeChain();
  BatchSelectNode(c.out1, BATCH_SELECT_NODE);
  char name[] = "whole";
  BatchSaveFile(name);
  std::stringstream text;
  text << std::ifstream(Path("whole")).rdbuf();
  const std::string whole = text.str();
  // Cut inside the last node's record: the nodes before it were read when the fault shows.
  std::ofstream(Path("cut")) << whole.substr(0, whole.rfind("Node"));
  const int32_t size = CoDatabaseGetSize(db);
  const int32_t rootChildren = CoNodeGetNumChildren(root);

  char cut[] = "cut";
  try {
    BatchLoadFile(cut);
    ADD_FAILURE() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 675);
  }
  EXPECT_EQ(CoDatabaseGetSize(db), size);
  EXPECT_EQ(CoNodeGetNumChildren(root), rootChildren);
  EXPECT_EQ(Count(BATCH_OUTPUT), 2);
  EXPECT_EQ(CoSelectionGetNum(db), 2);  // what was selected stays selected
  EXPECT_EQ(CoSelectionGetCurrentNode(db), c.out1);

  char missing[] = "nowhere";
  EXPECT_THROW(BatchLoadFile(missing), ErrorUnwind);
  EXPECT_EQ(CoDatabaseGetSize(db), size);
}

// The file's Group record is read into the graph's own root before the fault shows: a failed
// load gives the root back its name, position and flags too. An error raised inside the read
// (here by a kind's creator) is taken back the same way and goes on, with the file closed.
TEST_F(BatchFileTest, AFailedLoadLeavesTheRootAsItWas) {
  MakeChain();
  const std::string name = CoNodeGetName(root);
  root->PosX = 12, root->PosY = -34;
  const int32_t flags = root->flags;
  CoNodeIOAddMethod("Raising", [](CoNode*) -> int32_t { return 0; },
                    []() -> CoNode* { throw ErrorUnwind(373, false); });
  const std::string output = "Node Output\n Name o\n Number 1\n Specifics\n {\n End\n }\nEnd\n";
  struct Case {
    const char* what;
    std::string records;  // after the Group record
    int32_t error;
  };
  const Case cases[] = {
      {"a child of no node", "Node Output\n Name o\n Number 1\n Child 7\n Specifics\n {\n End\n }\nEnd\n", 675},
      {"an error raised by the reader", output + "Node Raising\nEnd\n", 373},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(Path("bad")) << "ConcreteFileVersion 1.0\nCreationDate x\n\n"
                                  "Node Group\n Name taken\n Number 0\n Child 1\n PosX 999\n PosY -999\n"
                                  " Flags HIDDEN\n Specifics\n {\n }\nEnd\n"
                               << c.records << "ConcreteEnd\n";
    const int32_t size = CoDatabaseGetSize(db);
    // The lowest free descriptor is the one the file takes: free again once the load ends.
    const int lowest = open("/dev/null", O_RDONLY);
    close(lowest);
    char bad[] = "bad";
    try {
      BatchLoadFile(bad);
      ADD_FAILURE() << "no error";
    } catch (const ErrorUnwind& e) {
      EXPECT_EQ(e.number, c.error);
    }
    const int after = open("/dev/null", O_RDONLY);
    EXPECT_EQ(after, lowest);
    close(after);
    EXPECT_EQ(CoDatabaseGetSize(db), size);
    EXPECT_EQ(std::string(CoNodeGetName(root)), name);
    EXPECT_EQ(root->PosX, 12);
    EXPECT_EQ(root->PosY, -34);
    EXPECT_EQ(root->flags, flags);
  }
}

TEST_F(BatchFileTest, ASaveThatFailsIsReportedAndLeavesNoPartBehind) {
  MakeChain();
  // A name in a directory that does not exist cannot be written.
  char nowhere[] = "missing/graph";
  try {
    BatchSaveFile(nowhere);
    ADD_FAILURE() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 676);
  }
  // What stands at the path (here a directory) is not replaced; the written copy goes again.
  std::filesystem::create_directory(Path("taken"));
  Answer(true);
  char taken[] = "taken";
  EXPECT_THROW(BatchSaveFile(taken), ErrorUnwind);
  EXPECT_TRUE(std::filesystem::is_directory(Path("taken")));
  EXPECT_FALSE(std::filesystem::exists(Path("taken") + ".saving"));
}

// A graph cut short by the disk is a failed save: the file saved before stays as it was.
TEST_F(BatchFileTest, ASaveCutShortByTheDiskKeepsTheEarlierFile) {
  MakeChain();
  char name[] = "kept";
  BatchSaveFile(name);
  std::stringstream text;
  text << std::ifstream(Path("kept")).rdbuf();
  const std::string whole = text.str();
  ASSERT_GT(whole.size(), 64u);
  Answer(true);
  int32_t error = 0;
  {
    const FileSizeLimit limit(64);
    try {
      BatchSaveFile(name);
    } catch (const ErrorUnwind& e) {
      error = e.number;
    }
  }
  EXPECT_EQ(error, 676);
  std::stringstream after;
  after << std::ifstream(Path("kept")).rdbuf();
  EXPECT_EQ(after.str(), whole);
  EXPECT_FALSE(std::filesystem::exists(Path("kept") + ".saving"));
}

TEST_F(BatchTimeLineTest, RenamingTheCurrentNodeRenamesItsOperator) {
  CoNode* cc = Add(BATCH_CC);
  CoNode* keyer = Add(BATCH_KEYER);
  B(keyer)->setupNameSet = BatchSetupNameFile;
  std::snprintf(B(keyer)->setupName, BatchSetupNameSize, "%s", "green");
  struct Case {
    CoNode* select;  // a port of the operator
    CoNode* op;
    const char* text;
    const char* name;
    const char* setup;
  } cases[] = {
      {PortOf(cc, BATCH_BACK_CLIP), cc, "warm grade", "warm_grade", "warm_grade"},
      {keyer, keyer, "key\tfront", "key_front", "green"},  // names its own setup file
      {cc, cc, "", "warm_grade", "warm_grade"},           // an empty text changes nothing
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    BatchSelectNode(k.select, BATCH_SELECT_NODE);
    std::vector<char> text(k.text, k.text + std::strlen(k.text) + 1);
    BatchChangeNodeName(text.data());
    EXPECT_STREQ(CoNodeGetName(k.op), k.name);
    EXPECT_STREQ(B(k.op)->setupName, k.setup);
  }
  // The menus show the new name: the CC setup field says its node names no setup file.
  EXPECT_STREQ(BatchCCSetupName, "None (warm_grade)");
}

}  // namespace
