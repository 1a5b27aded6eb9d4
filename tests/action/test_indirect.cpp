// Action on a caller's setups: the state stack and the module's own state coming back, the
// render of one frame over the caller's back (what is copied, what the render sees, who frees
// the setup), a refused or interrupted render, reading a setup file into a setup (the caller's
// viewer staying current), the edit from its opening to its end callback, a render during an
// edit, a save during an edit naming the edited setup, shutting down with an edit open, and
// Batch's hook.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "action/action.h"
#include "action/batch.h"
#include "action/indirect.h"
#include "action/layerDisplay.h"
#include "action/layerRows.h"
#include "action/oldSetup.h"
#include "base/error.h"
#include "channels/channel_io.h"
#include "platform/bytes/bigendian.h"
#include "scene/coIntList.h"
#include "scene/coNodeIO.h"
#include "shell/menu_dispatch.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "tests/action/setupFile_fixture.h"

namespace {

class ActionIndirect : public SetupFileFixture {
 protected:
  // What the render saw when it brought the layers to its frame.
  struct Seen {
    ActionLayerList* layers = nullptr;
    CoEditor* editor = nullptr;
    int32_t frame = 0, frames = 0, external = -1, is32 = -1, depth = -1;
    ActionBackSourceFunction source = nullptr;
    std::vector<uint8_t> back;
  };
  static inline std::vector<Seen> seen;

  void SetUp() override {
    SetupFileFixture::SetUp();
    seen.clear();
    ActionBackSource = nullptr;
    ActionServices.layersLoadFrame = [](int32_t frame, int32_t) {
      Seen s;
      s.layers = ActionLayers, s.editor = ActionEditor;
      s.frame = frame, s.frames = ActionFramesNumeric.Value;
      s.external = ActionLayers->Back.External, s.is32 = ActionLayers->BackIs32Bit;
      s.depth = ActionStateDepth(), s.source = ActionBackSource;
      s.back.assign(ActionLayers->Back.Buffer, ActionLayers->Back.Buffer + FrameByteSize);
      seen.push_back(std::move(s));
    };
  }
  void TearDown() override {
    ActionServices.layersLoadFrame = ActionLayersLoadFrame;
    for (ActionTotalSetup*& s : setups) ActionTotalSetupDispose(&s);
    ActionBackSource = nullptr;
    ActionSetupFailAllocation(0);
    SetupFileFixture::TearDown();
  }

  // A caller's full setup whose back buffer is one of its own (the pool's are a few bytes).
  ActionTotalSetup* Caller(std::vector<uint8_t>& backBuffer) {
    ActionTotalSetup* setup = ActionTotalSetupAllocate(0);
    EXPECT_NE(setup, nullptr);
    backBuffer.assign(size_t(FrameBufferSize), 0);
    setup->Layers->Back.Buffer = backBuffer.data();
    setup->Settings->MaxFrames = 50;
    setup->Settings->AntiAliasingLevel = 0;
    return setup;
  }
  // A setup the test keeps and frees itself unless Action took it.
  ActionTotalSetup*& Kept(ActionTotalSetup* setup) {
    setups.push_back(setup);
    return setups.back();
  }

  // The module's own state, as the rows see it.
  struct Own {
    ActionLayerList* layers;
    CoEditor* editor;
    ChannelEditorStruct* channelEditor;
    int32_t frame, frames, level;
    bool operator==(const Own&) const = default;
  };
  static Own Now() {
    return {ActionLayers, ActionEditor, ActionChannelEditor, ActionFrameNumeric.Value, ActionFramesNumeric.Value,
            ActionCurrentSettings.AntiAliasingLevel};
  }
  void OwnState() {
    ActionFramesNumeric.Value = 30;
    ActionFrameNumeric.Max = 30;
    ActionFrameNumeric.Value = 12;
    ActionCurrentSettings.AntiAliasingLevel = 3;
  }

  static void Source(int32_t, void*) {}
  static void OtherSource(int32_t, void*) {}

  std::deque<ActionTotalSetup*> setups;  // references to entries stay valid
};

TEST_F(ActionIndirect, TheStackParksTwoStatesAndGivesThemBackInOrder) {
  OwnState();
  const Own own = Now();
  ASSERT_EQ(ActionStatePush(), 1);
  ActionFrameNumeric.Value = 5;  // a value the live record has not captured yet
  ActionLayerList* second = ActionLayersAllocate();
  ActionLayers = second;
  ASSERT_EQ(ActionStatePush(), 1);
  EXPECT_EQ(ActionStatePush(), 0) << "a third state is refused";
  EXPECT_EQ(ActionStateDepth(), 2);
  ActionLayers = nullptr;
  ActionFrameNumeric.Value = 9;
  ActionStatePop();
  EXPECT_EQ(ActionLayers, second);
  EXPECT_EQ(ActionFrameNumeric.Value, 5) << "the fields as they were at the push";
  ActionStatePop();
  EXPECT_EQ(Now(), own);
  ActionStatePop();
  EXPECT_EQ(Now(), own) << "popping an empty stack changes nothing";
  EXPECT_EQ(ActionStateDepth(), 0);
  ActionLayersDispose(&second);
}

TEST_F(ActionIndirect, ARenderDrawsTheCallersSetupOverItsBackAndFreesIt) {
  OwnState();
  const Own own = Now();
  ActionBackSource = OtherSource;
  std::vector<uint8_t> setupBack;
  ActionTotalSetup* setup = Caller(setupBack);
  setup->Layers->BackIs32Bit = 1;
  ActionLayerList* theirs = setup->Layers;
  std::vector<uint8_t> destination(size_t(FrameByteSize), 0);

  ASSERT_EQ(ActionIndirectProcessBuffer(setup, destination.data(), back.data(), Source, 7), 1);
  ASSERT_EQ(seen.size(), 1u) << "one frame";
  const Seen& s = seen[0];
  EXPECT_EQ(s.layers, theirs);
  EXPECT_EQ(s.frame, 7);
  EXPECT_EQ(s.frames, 7);
  EXPECT_EQ(s.external, 1) << "the back is the caller's";
  EXPECT_EQ(s.is32, 0) << "the caller's back is 24-bit";
  EXPECT_EQ(s.source, Source);
  EXPECT_EQ(s.depth, 1);
  EXPECT_TRUE(s.back == BackFrame()) << "the back picture was copied in";
  EXPECT_TRUE(destination == BackFrame()) << "an empty scene renders the back unchanged";
  EXPECT_EQ(Now(), own);
  EXPECT_EQ(ActionBackSource, OtherSource);
  EXPECT_EQ(ActionStateDepth(), 0);
}

TEST_F(ActionIndirect, ABackThatIsTheListsOwnIsNeitherCopiedNorReflagged) {
  std::vector<uint8_t> setupBack;
  ActionTotalSetup* setup = Caller(setupBack);
  std::memset(setupBack.data(), 0x5a, setupBack.size());
  setup->Layers->BackIs32Bit = 1;
  std::vector<uint8_t> destination(size_t(FrameByteSize), 0);
  ASSERT_EQ(ActionIndirectProcessBuffer(setup, destination.data(), setupBack.data(), nullptr, 2), 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].is32, 1);
  EXPECT_EQ(seen[0].back, std::vector<uint8_t>(size_t(FrameByteSize), 0x5a));
  EXPECT_EQ(seen[0].source, nullptr);
}

// Neither a refused nor an interrupted render touches the destination or takes the setup,
// which the test then frees (ASan reports a setup freed twice or lost).
TEST_F(ActionIndirect, ARenderThatGivesNoPictureLeavesDestinationAndSetupToTheCaller) {
  OwnState();
  const Own own = Now();
  std::vector<uint8_t> setupBack;
  const std::vector<uint8_t> untouched(size_t(FrameByteSize), 0x33);
  std::vector<uint8_t> destination = untouched;

  ActionTotalSetup*& interrupted = Kept(Caller(setupBack));
  interrupted->Settings->AntiAliasingLevel = 2;
  ActionPen::interruptNow = [] { return true; };
  EXPECT_EQ(ActionIndirectProcessBuffer(interrupted, destination.data(), back.data(), Source, 4), 0);
  EXPECT_TRUE(destination == untouched);
  EXPECT_EQ(Now(), own);
  EXPECT_EQ(ActionBackSource, nullptr);
  ActionPen::interruptNow = nullptr;

  seen.clear();
  ActionTotalSetup*& refused = Kept(Caller(setupBack));
  ASSERT_EQ(ActionStatePush(), 1);
  ASSERT_EQ(ActionStatePush(), 1);
  EXPECT_EQ(ActionIndirectProcessBuffer(refused, destination.data(), back.data(), Source, 4), 0);
  EXPECT_EQ(ActionIndirectLoadSetup(Path("none").c_str(), refused), 0);
  EXPECT_EQ(ActionIndirectCall(refused, Source, nullptr, 1, 10), 0);
  ActionStatePop();
  ActionStatePop();
  ActionTotalSetup*& light = Kept(ActionTotalSetupAllocate(1));
  EXPECT_EQ(ActionIndirectProcessBuffer(light, destination.data(), back.data(), Source, 4), 0) << "no scene of its own";
  EXPECT_EQ(ActionIndirectCall(light, Source, nullptr, 1, 10), 0);
  EXPECT_EQ(ActionCalledIndirect, 0);
  EXPECT_EQ(refused->Settings->Indirect, 0);
  EXPECT_EQ(ActionBackSource, nullptr);
  EXPECT_TRUE(destination == untouched);
  EXPECT_TRUE(seen.empty()) << "nothing was rendered";
  EXPECT_EQ(Now(), own);
  EXPECT_EQ(ActionStateDepth(), 0);
}

TEST_F(ActionIndirect, ASetupFileIsReadIntoTheCallersSetupAndNotIntoTheModule) {
  Distinct();  // 3 of 40 frames, anti-aliasing 4, a node "pivot"
  ActionSaveAll("shot", 0);
  Other();
  const Own own = Now();
  std::vector<uint8_t> setupBack;
  ActionTotalSetup*& setup = Kept(Caller(setupBack));

  ASSERT_EQ(ActionIndirectLoadSetup(Path("shot").c_str(), setup), 1);
  EXPECT_EQ(setup->Settings->CurrentFrame, 3);
  EXPECT_EQ(setup->Settings->MaxFrames, 40);
  EXPECT_EQ(setup->Settings->AntiAliasingLevel, 4);
  EXPECT_EQ(setup->Settings->Indirect, 0);
  EXPECT_EQ(CoDatabaseCountNodes(CoEditorGetDatabase(setup->Editor), CO_NODE_AXIS), 1);
  EXPECT_EQ(Now(), own);
  ExpectOther();
  EXPECT_EQ(ActionStateDepth(), 0);

  EXPECT_EQ(ActionIndirectLoadSetup(Path("missing").c_str(), setup), 0);
  EXPECT_EQ(setup->Settings->MaxFrames, 40) << "a failed read copies nothing back";
  WriteText(Path("text"), "Module Text\nEnd\n");
  EXPECT_EQ(ActionIndirectLoadSetup(Path("text").c_str(), setup), 0);
  EXPECT_EQ(Now(), own);
  EXPECT_EQ(ActionStateDepth(), 0);
}

// A read for another module (Batch reads its Action node's setup this way, then renders it)
// applies the setup's camera type as Action's menu does; the caller's viewer and view buffer
// must still be the shell's afterwards, however the read ends.
TEST_F(ActionIndirect, ASetupReadLeavesTheCallersViewerAndViewBufferCurrent) {
  ActionSaveAll("text", 0);
  std::string header(ActionOldHeaderSize, '\0');
  auto* h = reinterpret_cast<uint8_t*>(header.data());
  be::put16(h, ActionOldMagic);
  be::putf32(h + 4, ActionOldVersion);
  const int32_t fields[] = {1, 10, 0, 2, 8, 0, 0, 1};
  for (size_t i = 0; i < std::size(fields); ++i) be::put32(h + 8 + 4 * i, uint32_t(fields[i]));
  for (const char* name : {"old", "raises"}) {
    WriteText(Path(name), header);
    const std::string p = Path(name);
    ASSERT_EQ(CoNodeSaveFile((p + ".nodes").c_str(), CoDatabaseGetRoot(Scene())), 1);
    ASSERT_EQ(ChSaveAscii((p + ".camera").c_str(), CoEditorCameraGetChannel(ActionEditor)), 1);
    FILE* layers = std::fopen((p + ".layers").c_str(), "w");
    ASSERT_NE(layers, nullptr);
    ActionLayerSave(layers);
    std::fclose(layers);
  }
  WriteText(Path("bare"), header);
  WriteText(Path("short"), header.substr(0, ActionOldHeaderSize - 1));

  constexpr int32_t Raised = -1;
  struct Row {
    const char* name;
    bool raise;      // the layers raise when brought to a frame once the read made another viewer current
    int32_t answer;  // what the read gives, or Raised
  };
  const Row rows[] = {
      {"text", false, 1},
      {"old", false, 1},  // a header with its companions
      {"bare", false, 1},  // a header alone
      {"raises", true, Raised},
      {"short", false, 0},  // a header one byte short
  };

  Viewer* const before = ViewingGetCurrentViewer();
  void* const beforeBuffer = VuBuffer;
  Viewer* const callers = ViewingOpen();
  ASSERT_NE(callers, ActionViewers[0]);
  ASSERT_NE(callers, ActionViewers[1]);
  uint8_t sentinel[4] = {};
  std::vector<uint8_t> setupBack;
  std::vector<uint8_t> destination(size_t(FrameByteSize), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    static bool raise;
    static Viewer* mine;
    raise = row.raise, mine = callers;
    ActionServices.layersLoadFrame = [](int32_t, int32_t) {
      if (raise && ViewingGetCurrentViewer() != mine) Error(461, "layers");  // a damaged file
    };
    ViewingSetViewer(callers);
    VuSetBuffer(sentinel);
    ActionTotalSetup* setup = Caller(setupBack);
    ActionTotalSetup*& kept = Kept(setup);
    int32_t answer = Raised;
    try {
      answer = ActionIndirectLoadSetup(Path(row.name).c_str(), setup);
    } catch (const ErrorUnwind&) {
    }
    EXPECT_EQ(answer, row.answer);
    EXPECT_EQ(ViewingGetCurrentViewer(), callers);
    EXPECT_EQ(VuBuffer, sentinel);
    EXPECT_EQ(ActionStateDepth(), 0);
    if (answer != 1) continue;
    // The render that follows the read, as Batch's node does; it takes the setup over.
    kept = nullptr;
    EXPECT_EQ(ActionIndirectProcessBuffer(setup, destination.data(), back.data(), nullptr, 1), 1);
    EXPECT_EQ(ViewingGetCurrentViewer(), callers);
    EXPECT_EQ(VuBuffer, sentinel);
  }
  ViewingSetViewer(before);
  VuSetBuffer(beforeBuffer);
}

TEST_F(ActionIndirect, AnEditRunsOnTheCallersSetupUntilItEnds) {
  OwnState();
  const Own own = Now();
  std::vector<uint8_t> setupBack;
  ActionTotalSetup* setup = Caller(setupBack);
  ActionLayerList* theirs = setup->Layers;
  static ActionTotalSetup* handed;
  static int32_t endedAt;
  static ActionLayerList* stateAtEnd;
  handed = nullptr, endedAt = 0, stateAtEnd = nullptr;

  ASSERT_EQ(ActionIndirectCall(setup, Source,
                               [](int32_t frame, ActionTotalSetup* s) {
                                 handed = s, endedAt = frame, stateAtEnd = ActionLayers;
                               },
                               6, 20),
            1);
  EXPECT_EQ(ActionCalledIndirect, 1);
  EXPECT_EQ(ActionCurrentSettings.Indirect, 1);
  EXPECT_EQ(ActionLayers, theirs);
  EXPECT_EQ(ActionEditor, setup->Editor);
  EXPECT_EQ(ActionFrameNumeric.Value, 6);
  EXPECT_EQ(ActionFramesNumeric.Value, 20);
  EXPECT_EQ(ActionLayers->Back.External, 1);
  EXPECT_EQ(ActionLayerGetCurrent(), 0);
  EXPECT_EQ(ActionBackSource, Source);
  EXPECT_EQ(ActionStateDepth(), 1);
  EXPECT_EQ(ErrorOf(ActionProcess), 459) << "the back and the processing are the caller's";
  EXPECT_EQ(ErrorOf(ActionLoadBackLayerCheck), 459);

  // A render asked for meanwhile comes back to the edited setup, not to the module's own.
  std::vector<uint8_t> renderBack;
  std::vector<uint8_t> destination(size_t(FrameByteSize), 0);
  ASSERT_EQ(ActionIndirectProcessBuffer(Caller(renderBack), destination.data(), back.data(), nullptr, 2), 1);
  EXPECT_EQ(seen.back().depth, 2);
  EXPECT_EQ(ActionLayers, theirs);
  EXPECT_EQ(ActionFrameNumeric.Value, 6);
  EXPECT_EQ(ActionBackSource, Source);

  ActionFrameNumeric.Value = 9;
  ActionIndirectEnd();
  EXPECT_EQ(handed, setup);
  EXPECT_EQ(endedAt, 9);
  EXPECT_EQ(stateAtEnd, theirs) << "the callback sees the caller's state";
  EXPECT_EQ(Now(), own);
  EXPECT_EQ(ActionCurrentSettings.Indirect, 0);
  EXPECT_EQ(ActionBackSource, nullptr);
  EXPECT_EQ(ActionStateDepth(), 0);
  ActionCalledIndirect = 0;  // the End row clears it
}

// Leaving after an entry from the effects menu, and an end callback that reports an error,
// met by the end of the edit alone or by the End row, which then still stops working for the
// caller and returns to the caller's menu.
TEST_F(ActionIndirect, EndingWithoutAnEditOrThroughAFailingCallbackKeepsTheStackRight) {
  OwnState();
  const Own own = Now();
  ActionBackSource = Source;
  ActionIndirectEnd();
  EXPECT_EQ(ActionBackSource, nullptr);
  EXPECT_EQ(Now(), own);
  EXPECT_EQ(ActionStateDepth(), 0);

  MenuItemRecord* const picked = PickItem;
  PickItem = nullptr;  // the End row's first title: no question asked
  const struct {
    const char* what;
    void (*leave)();
    bool row;
  } ways[] = {{"end of the edit", ActionIndirectEnd, false}, {"End row", ActionEnd, true}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    const int16_t callers = MenuStackPointer;
    PushMenu(0);
    std::vector<uint8_t> setupBack;
    ASSERT_EQ(ActionIndirectCall(Caller(setupBack), Source, [](int32_t, ActionTotalSetup*) { Error(461, "x"); }, 1, 5),
              1);
    EXPECT_EQ(ErrorOf(way.leave), 461);
    EXPECT_EQ(Now(), own) << "the setup was freed and the module's state is back";
    EXPECT_EQ(ActionStateDepth(), 0);
    ActionIndirectEnd();
    EXPECT_EQ(ActionStateDepth(), 0) << "the callback ran once";
    EXPECT_EQ(ActionCalledIndirect, way.row ? 0 : 1);
    EXPECT_EQ(MenuStackPointer, way.row ? callers : callers + 1);
    while (MenuStackPointer > callers) PushMenu(-1);
    ActionCalledIndirect = 0;
  }
  PickItem = picked;
}

// A save while Action edits a setup for another module gives that setup the path saved to,
// which the caller takes over when the edit ends; a save the overwrite question refuses
// names nothing.
TEST_F(ActionIndirect, ASaveDuringAnEditNamesTheEditedSetup) {
  const struct Case {
    int32_t mode;
    bool existing;  // a file of that name is there, and the overwrite is declined
  } cases[] = {{0, false}, {1, false}, {0, true}};
  const auto pick = MenuDispatch.pick;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.existing ? ", declined" : ""));
    const std::string path = Path("shotA");
    std::remove(path.c_str());
    if (c.existing) WriteText(path, "kept");
    std::vector<uint8_t> setupBack;
    static std::string named;
    named = "<not ended>";
    ASSERT_EQ(ActionIndirectCall(Caller(setupBack), Source,
                                 [](int32_t, ActionTotalSetup* s) { named = s != nullptr ? s->Name : "<none>"; }, 1,
                                 10),
              1);
    EXPECT_EQ(ActionIndirectSetup()->Name[0], '\0');
    ActionSetupMode = c.mode;
    // The question waits for a press, which picks no item: declined.
    MenuDispatch.pick = [] { return int16_t(-1); };
    ActionPen::samples = {{0, 0, 0}, {0, 0, 1018}};
    char name[] = "shotA";
    ActionSaveLibrary(name);
    MenuDispatch.pick = pick;
    ActionIndirectEnd();
    ActionCalledIndirect = 0;
    EXPECT_EQ(ActionIndirectSetup(), nullptr);
    if (c.existing) {
      EXPECT_EQ(ReadText(path), "kept");
      EXPECT_EQ(named, "");
    } else {
      EXPECT_NE(ReadText(path).find("Module Action"), std::string::npos);
      EXPECT_EQ(named, path);
    }
  }
  // Outside an edit there is no setup to name.
  ActionSaveAll("alone", 0);
  EXPECT_TRUE(Exists(Path("alone")));
}

// The program shut down with an edit open, in the edit and with a call of the caller's
// parked on top of it: the module's own state comes back and its own layer list is the one
// freed, while the caller's setup is left whole to the caller, which frees it (ASan reports
// a list freed twice).
TEST_F(ActionIndirect, ShuttingDownDuringAnEditFreesOnlyTheModulesOwnState) {
  for (const bool parked : {false, true}) {
    SCOPED_TRACE(parked ? "a second state parked" : "in the edit");
    CoEditor* const editor = ActionEditor;
    ChannelEditorStruct* const channelEditor = ActionChannelEditor;
    ChannelStruct* const root = CoNodeGetChannel(CoEditorGetRoot(editor));
    ASSERT_EQ(ChGetFromFullName(root, "layers"), ActionLayers->channel) << "the module's own list";
    std::vector<uint8_t> setupBack, otherBack;
    ActionTotalSetup*& setup = Kept(Caller(setupBack));
    static int32_t ends;
    ends = 0;
    ASSERT_EQ(ActionIndirectCall(setup, Source, [](int32_t, ActionTotalSetup*) { ++ends; }, 1, 10), 1);
    if (parked) {
      ActionTotalSetup* other = Kept(Caller(otherBack));
      ASSERT_EQ(ActionStatePush(), 1);
      ActionLayers = other->Layers, ActionEditor = other->Editor, ActionChannelEditor = other->ChannelEditor;
    }

    ActionUnInit();
    EXPECT_EQ(ActionStateDepth(), 0);
    EXPECT_EQ(ActionEditor, editor);
    EXPECT_EQ(ActionChannelEditor, channelEditor);
    EXPECT_EQ(ActionLayers, nullptr);
    EXPECT_EQ(ChGetFromFullName(root, "layers"), nullptr) << "the module's own list was freed";
    EXPECT_EQ(ActionIndirectSetup(), nullptr);
    EXPECT_EQ(ActionBackSource, nullptr);
    EXPECT_EQ(ActionCalledIndirect, 0);
    EXPECT_EQ(setup->Layers->Back.External, 1) << "the caller's list is whole";
    ActionIndirectEnd();
    EXPECT_EQ(ends, 0) << "the edit was forgotten, not ended";
    EXPECT_EQ(ActionStateDepth(), 0);

    // The module as start-up leaves it, for what follows.
    ModuleLayers();
    ActionLayersUsed = CoIntListAllocate(16);
    ActionLoadIcons();
  }
}

TEST_F(ActionIndirect, BatchRendersItsActionNodesThroughTheInterface) {
  BatchActionIndirect = {};
  ActionIndirectInit();
  ASSERT_NE(BatchActionIndirect.loadSetup, nullptr);
  ASSERT_NE(BatchActionIndirect.processBuffer, nullptr);
  std::vector<uint8_t> setupBack;
  std::vector<uint8_t> destination(size_t(FrameByteSize), 0);
  EXPECT_EQ(BatchActionIndirect.processBuffer(Caller(setupBack), destination.data(), back.data(), nullptr, 1), 1);
  EXPECT_TRUE(destination == BackFrame());
  EXPECT_EQ(BatchActionIndirect.loadSetup(Path("missing").c_str(), Kept(Caller(setupBack))), 0);

  // An edit for Batch: the saved state is the edited setup's, and it reads back into a setup.
  ASSERT_NE(BatchActionIndirect.editSetup, nullptr);
  ASSERT_NE(BatchActionIndirect.saveSetup, nullptr);
  ActionTotalSetup* edited = Caller(setupBack);
  edited->Settings->AntiAliasingLevel = 3;
  static int32_t ends;
  ends = 0;
  ASSERT_EQ(BatchActionIndirect.editSetup(edited, Source, [](int32_t, ActionTotalSetup*) { ++ends; }, 2, 8), 1);
  EXPECT_EQ(ActionCurrentSettings.AntiAliasingLevel, 3);
  BatchActionIndirect.saveSetup(Path("edited").c_str());
  ActionIndirectEnd();
  EXPECT_EQ(ends, 1);
  ActionCalledIndirect = 0;
  ActionTotalSetup*& readBack = Kept(Caller(setupBack));
  ASSERT_EQ(BatchActionIndirect.loadSetup(Path("edited").c_str(), readBack), 1);
  EXPECT_EQ(readBack->Settings->AntiAliasingLevel, 3);
}

}  // namespace
