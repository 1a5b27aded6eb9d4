// Batch's node editors and setup rows over the module and a real frame store: the loaders the
// editors fetch frames through, the opening checks, the exits that take over and save setups,
// and the load, save-as and reset rows of the setup files.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "action/action.h"
#include "action/batch_editors.h"
#include "action/batch_params.h"
#include "base/message.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "effects/filter.h"
#include "keyer/keyInstance.h"
#include "keyer/keyModule.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "shell/menu_dispatch.h"
#include "tests/action/batch_run_fixture.h"

namespace {

// What a stand-in for the Action module was handed.
struct ActionEdit {
  ActionTotalSetup* setup = nullptr;
  void (*end)(int32_t, ActionTotalSetup*) = nullptr;
  int saveError = 0;
};
ActionEdit actionEdit;

class BatchEditorTest : public BatchRun {
 protected:
  static void SetUpTestSuite() {
    BatchRun::SetUpTestSuite();
    MessageRead((std::string(ZELKO_SOURCE_DIR) + "/home/bin/res/message.res").c_str());
  }
  void SetUp() override {
    BatchRun::SetUp();
    spares.assign(size_t(4) * size_t(FramePageSize), 0);
    for (int i = 0; i < 4; ++i) BatchModule.spare[i] = spares.data() + size_t(i) * size_t(FramePageSize);
    library = dir.path + "/library";
    mkdir(library.c_str(), 0700);
    for (char* d : {ColourDirectory, KeyDirectory, FilterDirectory, ActionDirectory})
      std::snprintf(d, 1024, "%s", library.c_str());
    BatchEditorLast = {};
    saved = PickItem;
    savedStack = {MenuStackPointer, MenuStack[1], IdleFunction};
  }
  void TearDown() override {
    PickItem = saved;
    MenuStackPointer = savedStack.pointer;
    MenuStack[1] = savedStack.caller;
    IdleFunction = savedStack.idle;
    for (int i = 0; i < 4; ++i) BatchModule.spare[i] = nullptr;
    BatchRun::TearDown();
  }

  void Current(CoNode* node) {
    CoSelectionDeselectAll(db);
    CoSelectionAddNodePaths(node, 0);
    ASSERT_EQ(CoSelectionGetCurrentNode(db), node);
  }
  // A Coloured node of a flat colour.
  CoNode* Colour(const char* name, uint32_t colour) {
    CoNode* node = Node(BATCH_COLOURED, name);
    B(node)->param.coloured = {0, colour};
    return node;
  }
  // Leaving an editor through the item's title.
  void LeaveBy(int16_t title) {
    exitItem = MenuItemRecord{};
    exitItem.TitleCount = 2;
    exitItem.TitleCurrent = title;
    PickItem = &exitItem;
  }
  static void Capture() { testing::internal::CaptureStdout(); }
  static std::string Captured() {
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  std::string File(const std::string& name) const { return library + "/" + name; }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static bool Exists(const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0;
  }
  static Picture Buffer(const uint8_t* buffer) { return Picture(buffer, buffer + bytes()); }

  // The editor is opened from a menu of its own (Batch's), which has an idle function.
  static void CallerIdle() {}
  static void OpenedFromMenu() {
    MenuStackPointer = 1;
    MenuStack[1] = MenuStackEntry{MenuCurrent, nullptr, nullptr, CallerIdle, nullptr};
    IdleFunction = nullptr;
  }
  // Back in the caller's menu, what its idle function raises (0: nothing); a second pass of
  // the idle function raises nothing more.
  static int32_t ReportedOnceBack() {
    if (MenuStackPointer == 1) PushMenu(-1);  // the editor's return to its caller
    const auto idle = [] {
      if (IdleFunction) IdleFunction();
    };
    const int32_t raised = RaisedError(idle);
    EXPECT_EQ(IdleFunction, &CallerIdle) << "the menu's own idle function is back";
    EXPECT_EQ(RaisedError(idle), 0) << "reported once";
    return raised;
  }
  void FeedKeyer(CoNode* keyer) {
    Feed(PortOf(keyer, BATCH_FRONT_CLIP), Colour("front", 0x0A0B0C));
    Feed(PortOf(keyer, BATCH_BACK_CLIP), Colour("back", 0x141516));
    Feed(PortOf(keyer, BATCH_MATTE_CLIP), Colour("key", 0x1E1F20));
  }

  // A stand-in for the Action module's indirect edit: it keeps what it is handed, and its
  // save writes the file or fails as told.
  static void FakeActionModule(int saveError) {
    actionEdit = {};
    actionEdit.saveError = saveError;
    BatchActionIndirect.editSetup = [](ActionTotalSetup* setup, void (*)(int32_t, void*),
                                       void (*end)(int32_t, ActionTotalSetup*), int32_t, int32_t) {
      // As the Action module does first: the setup is read.
      if (!setup->Settings || !setup->Layers) return 0;
      actionEdit.setup = setup, actionEdit.end = end;
      return 1;
    };
    BatchActionIndirect.saveSetup = [](const char* path) {
      if (actionEdit.saveError) {
        errno = actionEdit.saveError;
        ErrorUnix("%s", path);
      }
      std::ofstream(path) << "saved";
    };
  }
  // The Action module's end: Batch's exit, then the setup disposed of whatever the exit did.
  static int32_t EndActionEdit() {
    ActionTotalSetup* setup = actionEdit.setup;
    const int32_t raised = RaisedError([&] { actionEdit.end(1, setup); });
    ActionTotalSetupDispose(&setup);
    actionEdit.setup = nullptr;
    return raised;
  }

  std::vector<uint8_t> spares;
  std::string library;
  MenuItemRecord exitItem{};
  MenuItemRecord* saved = nullptr;
  struct {
    int16_t pointer;
    MenuStackEntry caller;
    void (*idle)();
  } savedStack{};
};

TEST_F(BatchEditorTest, LoadersProcessAnInputOnlyForAFrameNotLoadedBefore) {
  CoNode* cc = Op(BATCH_CC, "cc1");
  CoNode* colour = Colour("colour1", 0x102030);
  Feed(PortOf(cc, BATCH_FRONT_CLIP), colour);
  Picture buffer(static_cast<size_t>(FramePageSize));
  Current(PortOf(cc, BATCH_MATTE_CLIP));  // a port acts for its operator

  ASSERT_EQ(BatchLoadEditorFront(5, buffer.data()), 1);
  EXPECT_EQ(Buffer(buffer.data()), flat(0x10, 0x20, 0x30));
  EXPECT_EQ(BatchEditorLast.front, 5);
  // The node changes without being marked: only a new frame number makes the loader look.
  B(colour)->param.coloured.colour = 0x405060;
  ASSERT_EQ(BatchLoadEditorFront(5, buffer.data()), 1);
  EXPECT_EQ(Buffer(buffer.data()), flat(0x10, 0x20, 0x30)) << "the same frame is not processed again";
  ASSERT_EQ(BatchLoadEditorFront(6, buffer.data()), 1);
  EXPECT_EQ(Buffer(buffer.data()), flat(0x40, 0x50, 0x60));

  // Absent ports: the back is optional, the matte is not; no operator, nothing loads.
  for (int32_t kind : {BATCH_BACK_CLIP, BATCH_MATTE_CLIP}) {
    CoNode* port = PortOf(cc, kind);
    CoNodeDisposeBranch(&port, 0);
  }
  Current(cc);
  EXPECT_EQ(BatchLoadEditorBack(7, buffer.data()), 1);
  EXPECT_EQ(BatchLoadEditorMatte(7, buffer.data()), 0);
  EXPECT_EQ(BatchEditorLast.matte, -1) << "a failed load is not remembered";
  CoSelectionDeselectAll(db);
  EXPECT_EQ(BatchLoadEditorFront(8, buffer.data()), 0);
}

TEST_F(BatchEditorTest, EditorsOpenOnlyOnTheirKindWithTheirInputs) {
  EXPECT_EQ(RaisedError(BatchCorrect), 670);
  EXPECT_EQ(RaisedError(BatchKeyer), 670);
  EXPECT_EQ(RaisedError([] { BatchCorrectEnd(1, nullptr); }), 670);
  Capture();
  BatchActionEnd(1, nullptr);
  EXPECT_EQ(Captured(), "BatchActionEnd: Error, no node\n");

  CoNode* flip = Op(BATCH_FLIP, "flip1");
  Current(flip);
  struct Case {
    void (*row)();
    const char* printed;
  };
  for (const Case& c : {Case{BatchCorrect, "BatchCorrect: Error, not a correct node\n"},
                        Case{BatchKeyer, "BatchKeyer: Error, not a keyer node\n"},
                        Case{BatchAction, "BatchAction: Error, not an action node\n"}}) {
    Capture();
    // The pick ends without an error, so that the editor's menu is not shown.
    EXPECT_EQ(RaisedError(c.row), -1) << c.printed;
    EXPECT_EQ(Captured(), c.printed);
  }

  // A keyer without its key input does not open, and says nothing.
  CoNode* keyer = Op(BATCH_KEYER, "keyer1");
  CoNode* keyIn = PortOf(keyer, BATCH_MATTE_CLIP);
  CoNodeDisposeBranch(&keyIn, 0);
  Current(keyer);
  Capture();
  EXPECT_EQ(RaisedError(BatchKeyer), -1);
  EXPECT_EQ(Captured(), "");
  EXPECT_EQ(KeyCalledIndirect, 0);
}

TEST_F(BatchEditorTest, AnActionSetupThatCannotBeReadOpensOnDefaults) {
  Source("shot", 2, [](int32_t) { return grey(4); });
  FakeActionModule(0);
  CoNode* action = Op(BATCH_ACTION, "action1");
  Read(PortOf(action, BATCH_BACK_CLIP), "shot");
  B(action)->setupNameSet = BatchSetupNameFile;
  std::snprintf(B(action)->setupName, BatchSetupNameSize, "removed");
  Current(action);
  EXPECT_EQ(RaisedError(BatchAction), 0);
  EXPECT_EQ(B(action)->state, BATCH_STATE_MISSING);
  EXPECT_NE(std::string(MessageBuffer).find("removed.action"), std::string::npos) << MessageBuffer;
  ASSERT_NE(BatchModule.actionSetup[0], nullptr) << "the editor's setup, at the defaults";
  EXPECT_EQ(actionEdit.setup, BatchModule.actionSetup[0]);
  EXPECT_EQ(BatchEditorLast.back, BatchModule.frame.Value);

  // Leaving takes over the setup the editor saved, empties the slot and shows the result.
  ActionTotalSetup* setup = BatchModule.actionSetup[0];
  std::snprintf(setup->Name, sizeof setup->Name, "%s", "/elsewhere/shot7.action");
  B(action)->frame = -1;
  LeaveBy(1);
  BatchActionEnd(1, setup);
  EXPECT_EQ(std::string(B(action)->setupName), "shot7");
  EXPECT_EQ(B(action)->setupNameSet, BatchSetupNameFile);
  EXPECT_EQ(BatchModule.actionSetup[0], nullptr);
  EXPECT_EQ(std::string(BatchActionSetupName), "shot7");
  ActionTotalSetupDispose(&setup);
  BatchActionIndirect = {};
}

// The Action edit: the node's setup goes to Action with Batch's back loader and exit, and
// leaving by the first title saves the edited state under the node's setup name.
TEST_F(BatchEditorTest, TheActionEditorGetsTheNodesSetupAndItsExitSavesUnderTheNodeName) {
  struct Handed {
    ActionTotalSetup* setup = nullptr;
    void (*back)(int32_t, void*) = nullptr;
    void (*end)(int32_t, ActionTotalSetup*) = nullptr;
    int32_t frame = 0, frames = 0, calls = 0;
    std::vector<std::string> saved;
  };
  static Handed handed;
  handed = {};
  static int32_t opens;
  BatchActionIndirect.editSetup = [](ActionTotalSetup* setup, void (*back)(int32_t, void*),
                                     void (*end)(int32_t, ActionTotalSetup*), int32_t frame, int32_t frames) {
    handed.setup = setup, handed.back = back, handed.end = end;
    handed.frame = frame, handed.frames = frames, ++handed.calls;
    return opens;
  };
  BatchActionIndirect.saveSetup = [](const char* path) {
    handed.saved.emplace_back(path);
    std::ofstream(path) << "saved";
  };

  Source("shot", 3, [](int32_t) { return grey(7); });
  CoNode* action = Op(BATCH_ACTION, "action2");
  Read(PortOf(action, BATCH_BACK_CLIP), "shot");
  Current(action);
  BatchModule.frame.Value = 2;

  // Action refuses (its state stack is full): the pick ends and the setup no edit took is freed.
  opens = 0;
  EXPECT_EQ(RaisedError(BatchAction), -1);
  EXPECT_EQ(handed.calls, 1);
  EXPECT_EQ(BatchModule.actionSetup[0], nullptr);

  opens = 1;
  EXPECT_EQ(RaisedError(BatchAction), 0);
  ASSERT_EQ(handed.calls, 2);
  EXPECT_EQ(handed.setup, BatchModule.actionSetup[0]);
  EXPECT_EQ(handed.frame, 2);
  EXPECT_EQ(handed.frames, BatchModule.frames.Value);
  EXPECT_EQ(handed.end, &BatchActionEnd);
  ASSERT_NE(handed.back, nullptr);
  Picture back(static_cast<size_t>(FramePageSize));
  handed.back(3, back.data());
  EXPECT_EQ(Buffer(back.data()), grey(7)) << "Action asks Batch for the node's back picture";
  EXPECT_EQ(BatchEditorLast.back, 3);

  // Leaving by another title keeps the file as it was; the first title writes it.
  LeaveBy(1);
  ActionTotalSetup* setup = handed.setup;
  handed.end(4, setup);
  EXPECT_TRUE(handed.saved.empty());
  EXPECT_EQ(BatchModule.actionSetup[0], nullptr) << "the setup is Action's to free";
  EXPECT_EQ(B(action)->setupNameSet, BatchSetupNameDefault);

  BatchModule.actionSetup[0] = setup;
  LeaveBy(0);
  handed.end(4, setup);
  ASSERT_EQ(handed.saved.size(), 1u);
  EXPECT_EQ(handed.saved[0], File("action2.action"));
  EXPECT_EQ(B(action)->setupNameSet, BatchSetupNameFile);
  EXPECT_EQ(std::string(B(action)->setupName), "action2");
  ActionTotalSetupDispose(&setup);
  BatchActionIndirect = {};
}

// An Action edit that does not open on one node leaves nothing of that node's setup for the
// next node's edit: a node without a setup file of its own opens on the defaults.
TEST_F(BatchEditorTest, AnActionEditThatDoesNotOpenLeavesNoSetupForTheNextNode) {
  // What the read leaves in the setup, and what each edit found in the setup it was handed.
  static constexpr int32_t ReadMark = 77;
  enum Failure { None, Refused, RaisedOpening, RaisedReading };
  struct Case {
    const char* what;
    Failure failure;
    int32_t raised;
    std::vector<int32_t> handed;
  };
  const Case cases[] = {
      {"Action refuses the edit", Refused, -1, {ReadMark}},
      {"the edit is left by an error report as it opens", RaisedOpening, ENOMEM, {ReadMark}},
      {"the read is left by an error report", RaisedReading, ENOMEM, {}},
  };
  static Failure failure;
  static std::vector<int32_t> handedMark;
  BatchActionIndirect.loadSetup = [](const char*, ActionTotalSetup* setup) {
    setup->Settings->MaxFrames = ReadMark;
    if (failure == RaisedReading) {
      errno = ENOMEM;
      ErrorUnix("read");
    }
    return int32_t(1);
  };
  BatchActionIndirect.editSetup = [](ActionTotalSetup* setup, void (*)(int32_t, void*),
                                     void (*end)(int32_t, ActionTotalSetup*), int32_t, int32_t) {
    handedMark.push_back(setup->Settings->MaxFrames);
    if (failure == Refused) return int32_t(0);
    if (failure == RaisedOpening) {
      errno = ENOMEM;
      ErrorUnix("open");
    }
    actionEdit.setup = setup, actionEdit.end = end;
    return int32_t(1);
  };
  Source("shot", 3, [](int32_t) { return grey(7); });
  for (const Case& c : cases) {
    handedMark.clear();
    actionEdit = {};
    CoNode* first = Op(BATCH_ACTION, "first");
    Read(PortOf(first, BATCH_BACK_CLIP), "shot");
    B(first)->setupNameSet = BatchSetupNameFile;
    std::snprintf(B(first)->setupName, BatchSetupNameSize, "withfile");
    Current(first);
    failure = c.failure;
    EXPECT_EQ(RaisedError(BatchAction), c.raised) << c.what;
    EXPECT_EQ(BatchModule.actionSetup[0], nullptr) << c.what << ": the slot keeps the first node's setup";
    EXPECT_EQ(handedMark, c.handed) << c.what;

    CoNode* next = Op(BATCH_ACTION, "next");
    Read(PortOf(next, BATCH_BACK_CLIP), "shot");
    Current(next);
    ASSERT_EQ(B(next)->setupNameSet, BatchSetupNameDefault);
    failure = None;
    handedMark.clear();
    ASSERT_EQ(RaisedError(BatchAction), 0) << c.what;
    ASSERT_EQ(actionEdit.setup, BatchModule.actionSetup[0]) << c.what;
    ASSERT_EQ(handedMark.size(), 1u) << c.what;
    EXPECT_NE(handedMark[0], ReadMark) << c.what << ": the next node's edit opens on the first node's setup";
    LeaveBy(1);
    EXPECT_EQ(EndActionEdit(), 0) << c.what;
    CoNodeDisposeBranch(&next, 0);
    CoNodeDisposeBranch(&first, 0);
  }
  BatchActionIndirect = {};
}

TEST_F(BatchEditorTest, TheColourEditorRunsOnTheNodeAndItsExitSavesUnderTheNodeName) {
  CoNode* cc = Op(BATCH_CC, "cc2");
  Feed(PortOf(cc, BATCH_FRONT_CLIP), Colour("colour1", 0x010203));
  CoNode* matte = PortOf(cc, BATCH_MATTE_CLIP);
  CoNodeDisposeBranch(&matte, 0);
  Current(cc);
  std::memset(BatchModule.work[2], 7, bytes());
  BatchCorrect();
  ASSERT_EQ(ColourIndirect, 1) << "the colour module runs on the node";
  EXPECT_EQ(Buffer(BatchModule.work[0]), flat(1, 2, 3)) << "the front is loaded for the editor";
  EXPECT_EQ(ColourCurrent.matteLoader, nullptr) << "no matte port, no matte loader";
  EXPECT_EQ(ColourCurrent.matte, BatchModule.work[2]);
  EXPECT_EQ(ColourCurrent.correction, BatchModule.correction[0]);

  // Leaving by the first title saves under the node's own name.
  LeaveBy(0);
  ColourIndirectEnd();
  EXPECT_EQ(ColourIndirect, 0);
  EXPECT_TRUE(Exists(File("cc2.correct")));
  EXPECT_EQ(B(cc)->setupNameSet, BatchSetupNameFile);
  EXPECT_EQ(std::string(BatchCCSetupName), "cc2");
}

TEST_F(BatchEditorTest, ANodeWhoseSetupFileIsGoneStillOpensItsEditorOnADefaultSetup) {
  // The keyer: every input fed, its setup file gone, the node already marked missing.
  CoNode* keyer = Op(BATCH_KEYER, "keyer3");
  Feed(PortOf(keyer, BATCH_FRONT_CLIP), Colour("front1", 0x0A0B0C));
  Feed(PortOf(keyer, BATCH_BACK_CLIP), Colour("back1", 0x141516));
  Feed(PortOf(keyer, BATCH_MATTE_CLIP), Colour("key1", 0x1E1F20));
  B(keyer)->setupNameSet = BatchSetupNameFile;
  B(keyer)->state = BATCH_STATE_MISSING;
  std::snprintf(B(keyer)->setupName, BatchSetupNameSize, "gone");
  Current(keyer);
  BatchKeyer();
  ASSERT_EQ(KeyCurrent, BatchModule.keyer[0]) << "the keyer runs on the node";
  EXPECT_EQ(B(keyer)->state, BATCH_STATE_MISSING);
  EXPECT_EQ(Buffer(KeyBuffers.front), flat(0x0A, 0x0B, 0x0C));
  EXPECT_EQ(Buffer(KeyBuffers.keyIn), flat(0x1E, 0x1F, 0x20));
  EXPECT_EQ(KeyIndirectLoaders.back, BatchLoadEditorBack);
  // Leaving by the first title writes the file the node names, which it can use from now on.
  LeaveBy(0);
  RaisedError(KeyEnd);  // the keyer goes back to a menu this test never showed
  EXPECT_EQ(KeyIndirect, 0);
  EXPECT_TRUE(Exists(File("gone.key")));
  EXPECT_EQ(B(keyer)->state, BATCH_STATE_DIRTY);

  // The same for a correction whose file was removed: the editor opens on a reset one.
  CoNode* cc = Op(BATCH_CC, "cc6");
  Feed(PortOf(cc, BATCH_FRONT_CLIP), Colour("front2", 0x010101));
  B(cc)->setupNameSet = BatchSetupNameFile;
  std::snprintf(B(cc)->setupName, BatchSetupNameSize, "removed");
  Current(cc);
  BatchCorrect();
  ASSERT_EQ(ColourIndirect, 1);
  EXPECT_EQ(B(cc)->state, BATCH_STATE_MISSING);
  EXPECT_NE(std::string(MessageBuffer).find("removed.correct"), std::string::npos) << MessageBuffer;
  LeaveBy(1);
  ColourIndirectEnd();
  EXPECT_FALSE(Exists(File("removed.correct"))) << "another title saves nothing";
  EXPECT_EQ(B(cc)->state, BATCH_STATE_MISSING);
}

TEST_F(BatchEditorTest, ExitsTakeOverTheChosenFileAndSaveOnlyByTheFirstTitle) {
  struct Case {
    const char* what;
    int16_t title;
    const char* chosen;  // the file the editor last loaded or saved
    const char* file;    // saved in the library, or null
    const char* name;    // the node's setup name after
    int32_t set;
  };
  const Case cases[] = {
      {"first title, nothing chosen", 0, nullptr, "cc3.correct", "cc3", BatchSetupNameFile},
      {"first title, a file chosen elsewhere", 0, "/other/warm.correct", "warm.correct", "warm", BatchSetupNameFile},
      {"another title, nothing chosen", 1, nullptr, nullptr, "cc3", BatchSetupNameDefault},
      {"another title, a file chosen", 1, "cool.correct", nullptr, "cool", BatchSetupNameFile},
  };
  for (const Case& c : cases) {
    CoNode* cc = Op(BATCH_CC, "cc3");
    Current(cc);
    LeaveBy(c.title);
    char chosen[LibraryPathSize] = "";
    if (c.chosen) std::snprintf(chosen, sizeof chosen, "%s", c.chosen);
    BatchCorrectEnd(1, c.chosen ? chosen : nullptr);
    EXPECT_EQ(std::string(B(cc)->setupName), c.name) << c.what;
    EXPECT_EQ(B(cc)->setupNameSet, c.set) << c.what;
    for (const char* f : {"cc3.correct", "warm.correct", "cool.correct"})
      EXPECT_EQ(Exists(File(f)), c.file && std::string(f) == c.file) << c.what << ": " << f;
    for (const char* f : {"cc3.correct", "warm.correct", "cool.correct"}) std::remove(File(f).c_str());
    CoNodeDisposeBranch(&cc, 0);
  }

  // The keyer's exit takes the setup name the keyer holds.
  CoNode* keyer = Op(BATCH_KEYER, "keyer1");
  Current(keyer);
  std::snprintf(BatchModule.keyer[0]->name, sizeof BatchModule.keyer[0]->name, "%s", "spill");
  LeaveBy(0);
  BatchKeyerEnd(1);
  EXPECT_EQ(std::string(B(keyer)->setupName), "spill");
  EXPECT_TRUE(Exists(File("spill.key")));
}

TEST_F(BatchEditorTest, SetupRowsNameFilesOfTheirKindInTheLibraryOnly) {
  CoNode* cc = Op(BATCH_CC, "cc4");
  B(cc)->state = BATCH_STATE_MISSING;
  Current(PortOf(cc, BATCH_FRONT_CLIP));
  // A keyer's load row leaves a CC node alone; its own row names the file.
  BatchSetupLoadFile(BATCH_KEYER, BatchKeyerSetupName, KeyDirectory, KeyExtension, "/x/matte.key");
  EXPECT_EQ(B(cc)->setupNameSet, BatchSetupNameDefault);
  EXPECT_EQ(std::string(BatchKeyerSetupName), "matte");
  BatchSetupLoadFile(BATCH_CC, BatchCCSetupName, ColourDirectory, ColourExtension, "/x/grade.correct");
  EXPECT_EQ(std::string(B(cc)->setupName), "grade");
  EXPECT_EQ(B(cc)->setupNameSet, BatchSetupNameFile);
  EXPECT_EQ(B(cc)->state, BATCH_STATE_DIRTY) << "a missing setup may be tried again";

  // Save as with no file behind the name: nothing is made yet.
  CoNode* other = Op(BATCH_CC, "cc5");
  Current(other);
  BatchSetupSaveAsFile(BATCH_CC, ColourDirectory, ColourExtension, "later");
  EXPECT_EQ(std::string(B(other)->setupName), "later");
  EXPECT_EQ(B(other)->setupNameSet, BatchSetupNameDefault);
  EXPECT_FALSE(Exists(File("later.correct")));

  // With a file: a copy of its own in the library, whatever directory the name carried.
  std::ofstream(File("grade.correct"), std::ios::binary) << "first";
  Current(cc);
  BatchSetupSaveAsFile(BATCH_CC, ColourDirectory, ColourExtension, "../copy");
  EXPECT_EQ(std::string(B(cc)->setupName), "copy");
  EXPECT_EQ(Contents(File("copy.correct")), "first");
  EXPECT_FALSE(Exists(dir.path + "/copy.correct"));
  std::ofstream(File("grade.correct"), std::ios::binary) << "second";
  EXPECT_EQ(Contents(File("copy.correct")), "first") << "the names do not share one file";

  // A keyer's companions go with it.
  CoNode* keyer = Op(BATCH_KEYER, "keyer2");
  B(keyer)->setupNameSet = BatchSetupNameFile;
  std::snprintf(B(keyer)->setupName, BatchSetupNameSize, "k");
  for (const char* f : {"k.key", "k.key.Front.correct", "k.key.Mask", "k.key.p"}) std::ofstream(File(f)) << f;
  Current(keyer);
  BatchSetupSaveAsFile(BATCH_KEYER, KeyDirectory, KeyExtension, "k2");
  for (const char* f : {"k2.key", "k2.key.Front.correct", "k2.key.Mask", "k2.key.p"}) EXPECT_TRUE(Exists(File(f))) << f;
  EXPECT_EQ(Contents(File("k2.key.Mask")), "k.key.Mask");

  // An Action setup's layer files go with it; layer files the new name had before are gone.
  CoNode* action = Op(BATCH_ACTION, "action1");
  B(action)->setupNameSet = BatchSetupNameFile;
  std::snprintf(B(action)->setupName, BatchSetupNameSize, "comp");
  const std::string layers[] = {"1.key", "1.key.Front.correct", "1.key.Mask", "1.Front.correct",
                                "1.Matte.correct", "100.Front.correct", "Back.correct"};
  std::ofstream(File("comp.action")) << "comp";
  for (const std::string& f : layers) std::ofstream(File("comp." + f)) << f;
  std::ofstream(File("comp2.7.key")) << "stale";
  std::ofstream(File("comp.v2.action")) << "another setup";
  Current(action);
  BatchSetupSaveAsFile(BATCH_ACTION, ActionDirectory, ActionExtension, "comp2");
  EXPECT_EQ(std::string(B(action)->setupName), "comp2");
  EXPECT_EQ(Contents(File("comp2.action")), "comp");
  for (const std::string& f : layers) EXPECT_EQ(Contents(File("comp2." + f)), f) << f;
  EXPECT_FALSE(Exists(File("comp2.7.key"))) << "the new name's old layer file";
  EXPECT_FALSE(Exists(File("comp2.v2.action"))) << "another setup is no layer file";
  EXPECT_TRUE(Exists(File("comp.1.key"))) << "the copied setup keeps its own";

  // The reset row: back to no setup file, the node's own name.
  Current(cc);
  BatchSetupResetRow();
  EXPECT_EQ(B(cc)->setupNameSet, BatchSetupNameDefault);
  EXPECT_EQ(std::string(B(cc)->setupName), "cc4");
}

// Save as: what lies beside the copied setup goes with it, and what lay beside a setup it
// replaces goes, so that the new name reads back as the copied setup alone (an Action setup of
// the old form reads its scene, camera and layers from beside it).
TEST_F(BatchEditorTest, SaveAsTakesTheFilesBesideTheSetupInPlaceOfTheReplacedOnes) {
  struct Case {
    int32_t kind;
    const char *directory, *extension, *from, *to;
    std::vector<std::string> beside;    // the copied setup's files
    std::vector<std::string> replaced;  // the new name's files before; none: no setup there
  };
  const Case cases[] = {
      {BATCH_CC, ColourDirectory, ColourExtension, "grade", "look", {}, {".p"}},
      {BATCH_KEYER, KeyDirectory, KeyExtension, "matte", "blue", {".p"}, {".Front.correct", ".Mask", ".p"}},
      {BATCH_ACTION, ActionDirectory, ActionExtension, "old", "copy", {".nodes", ".camera", ".layers"}, {}},
      {BATCH_ACTION, ActionDirectory, ActionExtension, "scene", "shot", {".nodes", ".layers"}, {".camera", ".nodes"}},
  };
  // The overwrite is confirmed.
  struct AltHeld {
    AltHeld() { irisgl::detail::pushEvent(LEFTALTKEY, 1); }
    ~AltHeld() { irisgl::detail::pushEvent(LEFTALTKEY, 0); }
  } alt;
  for (const Case& c : cases) {
    const std::string from = File(std::string(c.from) + "." + c.extension);
    const std::string to = File(std::string(c.to) + "." + c.extension);
    const std::string what = std::string(c.from) + " as " + c.to;
    std::ofstream(from) << "copied";
    for (const std::string& suffix : c.beside) std::ofstream(from + suffix) << "copied" << suffix;
    if (!c.replaced.empty()) std::ofstream(to) << "replaced";
    for (const std::string& suffix : c.replaced) std::ofstream(to + suffix) << "replaced";
    CoNode* op = Op(c.kind, "node");
    B(op)->setupNameSet = BatchSetupNameFile;
    std::snprintf(B(op)->setupName, BatchSetupNameSize, "%s", c.from);
    Current(op);
    BatchSetupSaveAsFile(c.kind, c.directory, c.extension, c.to);
    EXPECT_EQ(std::string(B(op)->setupName), c.to) << what;
    EXPECT_EQ(Contents(to), "copied") << what;
    for (const std::string& suffix : c.beside)
      EXPECT_EQ(Contents(to + suffix), "copied" + suffix) << what << ": " << suffix;
    for (const std::string& suffix : c.replaced) {
      if (std::find(c.beside.begin(), c.beside.end(), suffix) != c.beside.end()) continue;
      EXPECT_FALSE(Exists(to + suffix)) << what << ": the replaced setup's " << suffix << " stays";
    }
    CoNodeDisposeBranch(&op, 0);
  }
}

// An Action exit that does not get to its end (a save that fails, no current node) still
// lets go of the setup the Action module frees, so the next edit starts on a new one.
TEST_F(BatchEditorTest, AnActionExitLetsGoOfTheSetupHoweverItEnds) {
  struct Case {
    const char* what;
    std::string name;
    int saveError;
    bool noCurrentNode;
    int32_t reported;
  };
  const Case cases[] = {
      {"a library path too long", std::string(1000, 'a'), 0, false, 372},
      {"a save that fails", "action3", ENOSPC, false, ENOSPC},
      {"no current node", "action4", 0, true, 0},
  };
  Source("shot", 3, [](int32_t) { return grey(7); });
  for (const Case& c : cases) {
    FakeActionModule(c.saveError);
    CoNode* action = Op(BATCH_ACTION, c.name.c_str());
    Read(PortOf(action, BATCH_BACK_CLIP), "shot");
    Current(action);
    OpenedFromMenu();
    ASSERT_EQ(RaisedError(BatchAction), 0) << c.what;
    ASSERT_EQ(actionEdit.setup, BatchModule.actionSetup[0]) << c.what;
    LeaveBy(0);
    if (c.noCurrentNode) CoSelectionDeselectAll(db);
    Capture();
    const int32_t raised = EndActionEdit();
    const std::string printed = Captured();
    EXPECT_EQ(raised, 0) << c.what << ": the Action module ends its edit";
    EXPECT_EQ(printed, c.noCurrentNode ? "BatchActionEnd: Error, no node\n" : "") << c.what;
    ASSERT_EQ(BatchModule.actionSetup[0], nullptr) << c.what << ": the slot names a freed setup";
    EXPECT_EQ(B(action)->setupNameSet, BatchSetupNameDefault) << c.what << ": nothing was saved";
    EXPECT_EQ(ReportedOnceBack(), c.reported) << c.what;

    // The next edit, on another node, opens on a setup of its own.
    CoNode* other = Op(BATCH_ACTION, "next");
    Read(PortOf(other, BATCH_BACK_CLIP), "shot");
    Current(other);
    ASSERT_EQ(RaisedError(BatchAction), 0) << c.what;
    ASSERT_NE(BatchModule.actionSetup[0], nullptr) << c.what;
    LeaveBy(1);
    EXPECT_EQ(EndActionEdit(), 0) << c.what;
    CoNodeDisposeBranch(&other, 0);
    CoNodeDisposeBranch(&action, 0);
  }
  BatchActionIndirect = {};
}

// A save that fails as the colour editor or the keyer is left: the module is left all the
// same, and the failure is raised once, when control is back in Batch's menu.
TEST_F(BatchEditorTest, AnExitWhoseSaveFailsLeavesTheEditorAndReportsOnceBack) {
  struct Case {
    const char* what;
    int32_t kind;
    size_t length;  // of the node's name
    int32_t reported;
  };
  const Case cases[] = {
      {"CC, a name longer than a file name", BATCH_CC, 300, ENAMETOOLONG},
      {"CC, a library path too long", BATCH_CC, 1000, 372},
      {"Keyer, a name longer than a file name", BATCH_KEYER, 300, ENAMETOOLONG},
      {"Keyer, a library path too long", BATCH_KEYER, 1000, 372},
  };
  for (const Case& c : cases) {
    const std::string name(c.length, 'n');
    CoNode* op = Op(c.kind, name.c_str());
    Current(op);
    OpenedFromMenu();
    LeaveBy(0);
    if (c.kind == BATCH_CC) {
      Feed(PortOf(op, BATCH_FRONT_CLIP), Colour("colour", 0x010203));
      const int32_t depth = ColourStackDepth;
      BatchCorrect();
      ASSERT_EQ(ColourIndirect, 1) << c.what;
      EXPECT_EQ(RaisedError(ColourIndirectEnd), 0) << c.what;
      EXPECT_EQ(ColourIndirect, 0) << c.what << ": the colour module still edits for Batch";
      EXPECT_EQ(ColourStackDepth, depth) << c.what << ": the colour module's own context is not back";
      for (ColourIndirect = 0; ColourStackDepth > depth;) ColourPopContext();
    } else {
      FeedKeyer(op);
      BatchKeyer();
      ASSERT_EQ(KeyIndirect, 1) << c.what;
      EXPECT_EQ(RaisedError(KeyEnd), 0) << c.what;
      EXPECT_EQ(KeyIndirect, 0) << c.what;
      EXPECT_EQ(KeyCalledIndirect, 0) << c.what << ": the keyer's menus stay";
      KeyCalledIndirect = 0;
    }
    EXPECT_EQ(B(op)->setupNameSet, BatchSetupNameDefault) << c.what;
    EXPECT_EQ(ReportedOnceBack(), c.reported) << c.what;
    CoNodeDisposeBranch(&op, 0);
  }
}

// A node name the library cannot hold as a setup name: the first title saves under its
// library-safe form, which the node names from then on, and says so as an error.
TEST_F(BatchEditorTest, AnExitSavesANodeNameTheLibraryCannotHoldUnderASafeName) {
  struct Case {
    int32_t kind;
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {BATCH_CC, "shot:2", "shot_2.correct"},      {BATCH_CC, "grade/v2", "grade_v2.correct"},
      {BATCH_CC, ".cc1", "_cc1.correct"},          {BATCH_KEYER, "shot:2", "shot_2.key"},
      {BATCH_KEYER, "grade/v2", "grade_v2.key"},   {BATCH_KEYER, ".cc1", "_cc1.key"},
      {BATCH_ACTION, "shot:2", "shot_2.action"},   {BATCH_ACTION, "grade/v2", "grade_v2.action"},
      {BATCH_ACTION, ".cc1", "_cc1.action"},
  };
  Source("shot", 3, [](int32_t) { return grey(7); });
  FakeActionModule(0);
  for (const Case& c : cases) {
    const std::string what = std::string(c.name) + " -> " + c.file;
    CoNode* op = Op(c.kind, c.name);
    ASSERT_EQ(std::string(B(op)->setupName), c.name) << what;
    Current(op);
    OpenedFromMenu();
    LeaveBy(0);
    Capture();
    if (c.kind == BATCH_CC) {
      Feed(PortOf(op, BATCH_FRONT_CLIP), Colour("colour", 0x010203));
      BatchCorrect();
      EXPECT_EQ(RaisedError(ColourIndirectEnd), 0) << what;
    } else if (c.kind == BATCH_KEYER) {
      FeedKeyer(op);
      BatchKeyer();
      EXPECT_EQ(RaisedError(KeyEnd), 0) << what;
    } else {
      Read(PortOf(op, BATCH_BACK_CLIP), "shot");
      ASSERT_EQ(RaisedError(BatchAction), 0) << what;
      EXPECT_EQ(EndActionEdit(), 0) << what;
    }
    EXPECT_EQ(Captured(), "") << what;
    const std::string safe = std::string(c.file).substr(0, std::string(c.file).rfind('.'));
    EXPECT_TRUE(Exists(File(c.file))) << what;
    EXPECT_EQ(std::string(B(op)->setupName), safe) << what;
    EXPECT_EQ(B(op)->setupNameSet, BatchSetupNameFile) << what;
    EXPECT_EQ(ReportedOnceBack(), 677) << what;
    EXPECT_EQ(std::string(ERROR_Buffer), "BATCH : " + std::string(c.name) +
                                             " is not a setup name of the library, the setup is saved as " + safe)
        << what;
    std::remove(File(c.file).c_str());
    CoNodeDisposeBranch(&op, 0);
  }
  BatchActionIndirect = {};
}

}  // namespace
