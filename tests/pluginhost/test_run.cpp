// A plug-in button end to end against a file-backed frame store: the input selection (picks
// scripted), the clip-set file, the processing run writing the result clip, the host
// services with their argument checks, and the module's rows and their held keys.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <csignal>
#include <cstring>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/imgproc.hpp>
#endif

#include "base/message.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "model/libclip.h"
#include "model/mo_video.h"
#include "channels/channel.h"
#include "pluginhost/pluginhost.h"
#include "platform/irisgl/calllog.h"
#include "platform/irisgl/internal.h"
#include "shell/cursor.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/neighbours.h"
#include "shell/library.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "platform/bytes/pixel.h"
#include "effects/timeline.h"
#include "tests/effects/module_fixture.h"
#include "tests/pluginhost/plugin_files.h"
#include "tests/support/replay_pointer.h"
#include "tests/support/unwritable_channel.h"
#include "zevezazave/frameRefMap.h"

namespace fs = std::filesystem;

namespace {

constexpr int PoolBuffers = 6;  // five for the plug-in, the last the viewer's

// A source clip whose identity the test chooses.
class FixedSource : public MoVSource {
 public:
  explicit FixedSource(const PbUId& id) { uid_ = id; }
};

MoClip* FindOnReels(const c_PbUId* id, const char*) {
  for (int16_t r = 0; r < ReelCount; ++r)
    for (int16_t c = 0; c < Reel[r].ClipCount; ++c) {
      MoClip* obj = Clip[r][c]->SoftClip;
      c_PbUId own{};
      if (obj && id && SoftClipGetID(obj, &own) && std::memcmp(&own, id, sizeof own) == 0) return obj;
    }
  return nullptr;
}

// One answer of the scripted clip pick: the clip chosen (null: the pick is abandoned), after
// `during` ran as a press on a menu item would while the pick waits.
struct Pick {
  ClipRecord* clip = nullptr;
  std::function<void()> during;
};
std::deque<Pick> Picks;
std::vector<int32_t> SelectStates;  // the selection state at each pick

ClipSet* scriptedSelect(int16_t mask, int16_t) {
  SelectStates.push_back(BrivoSelectState);
  if (Picks.empty()) return nullptr;
  Pick p = Picks.front();
  Picks.pop_front();
  ClipSelectResetFlag = 0;
  if (p.during) p.during();
  if (mask == 0x20) {
    if (!p.clip) return nullptr;
    DestinationReel = 5;
    DestinationClip = int16_t(Reel[5].ClipCount - 1);
    return &ClipSelectSet;
  }
  if (!p.clip || ClipSelectResetFlag) return nullptr;
  SelectClipPtr = p.clip;
  SelectFrames = &p.clip->Frames;
  return &ClipSelectSet;
}

class PluginRun : public ModuleFixture {
 protected:
  std::string dir;
  std::vector<std::vector<uint8_t>> pool;
  std::vector<uint8_t*> pointers;
  uint8_t** savedBuffers = nullptr;
  int16_t savedTotal = 0;
  std::vector<uint8_t> scratch;  // the kernels' scratch buffer
  ClipRecord* anyDestination = nullptr;  // a non-null clip that stands for "a destination was chosen"

  void SetUp() override {
    ModuleFixture::SetUp();
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
    savedBuffers = FrameBuffers;
    savedTotal = MemoryTotalBuffers;
    pool.assign(PoolBuffers, std::vector<uint8_t>(size_t(std::max(FrameBufferSize, FramePageSize)), 0));
    pointers.clear();
    for (auto& b : pool) pointers.push_back(b.data());
    FrameBuffers = pointers.data();
    MemoryTotalBuffers = PoolBuffers;
    IP_Init();
    scratch.assign(size_t(FrameBufferSize) * 4, 0);
    IP_Buffer = scratch.data();
    dir = StartPluginDirectory("brivorun");
    BrivoAssignSlot(0, InstallPlugin(dir, "good").c_str());
    BrivoCurrentSlot = 0;
    BrivoOpenPlugin(BrivoSlotPaths[0]);
    ShellNeighbours.clipMgtFindClip = FindOnReels;
    BrivoClipSelect = scriptedSelect;
    Picks.clear();
    SelectStates.clear();
    BrivoFrameNumeric.Value = 1;
    anyDestination = reinterpret_cast<ClipRecord*>(&pool);
  }
  void TearDown() override {
    try {
      BrivoClosePlugin();
    } catch (const ErrorUnwind&) {
    }
    BrivoClipSelect = ClipSelect;
    ShellNeighbours.clipMgtFindClip = nullptr;
    BrivoMasterInfo = {};
    BrivoFrameNumeric = {{1}, {1}, {100}, 1};
    BrivoFramesNumeric = {{100}, {1}, {100000}, 1};
    BrivoShownBuffer = nullptr;
    BrivoInteractive = BrivoSelectState = BrivoStartPending = 0;
    Picks.clear();
    clearDesktop();
    std::free(BrivoClipPtrs);
    std::free(BrivoCurrentFrame);
    BrivoClipPtrs = nullptr;
    BrivoCurrentFrame = nullptr;
    FrameBuffers = savedBuffers;
    MemoryTotalBuffers = savedTotal;
    IP_Buffer = nullptr;
    ModuleFixture::TearDown();
  }

  void clearDesktop() {
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) {
        ClipStruct* rec = Clip[r][Reel[r].ClipCount - 1];
        if (MoClip* obj = rec->SoftClip) {
          obj->ref();
          obj->removeFromDesktop();
          obj->unref();
        } else {
          ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
        }
      }
  }

  template <class T>
  static T* symbol(const char* name) {
    return static_cast<T*>(dlsym(BrivoHandle, name));
  }
  static void outputs(int32_t each, int32_t atLast = -1) {
    *symbol<int32_t>("TestOutputs") = each;
    *symbol<int32_t>("TestOutputsAtLast") = atLast;
  }
  static void clips(int32_t n) { *symbol<int32_t>("TestClips") = n; }

  // A source clip on `reel` of n new frames of the store, each holding its frame number.
  static ClipRecord* source(int16_t reel, int32_t n, PbUId id = PbUId()) {
    MoVSource* s = id.isValid() ? new FixedSource(id) : new MoVSource;
    ClipRecord* rec = SoftAllocateClip(s, reel, n, -1);
    std::vector<uint8_t> picture(size_t(FramePageSize), 0);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t no = ::allocFreeFrame();
      be::put32(picture.data(), uint32_t(no));
      ::WriteFrame(no, picture.data());
      rec->Frame[i].No = no;
    }
    return rec;
  }
  // The frame number of the input frame the result clip's entry i was made from: the test
  // plug-in writes the negative of input 0.
  static int32_t madeFrom(int32_t i) {
    std::vector<uint8_t> picture(size_t(FramePageSize), 0);
    ::ReadFrame(DestinationClipPtr->Frame[i].No, picture.data());
    for (int b = 0; b < 4; ++b) picture[size_t(b)] = uint8_t(255 - picture[size_t(b)]);
    return int32_t(be::get32(picture.data()));
  }
  // The button picked with these inputs and a destination, then the next selection abandoned.
  void runWith(const std::vector<ClipRecord*>& inputs) {
    for (ClipRecord* c : inputs) Picks.push_back({c, nullptr});
    Picks.push_back({anyDestination, nullptr});
    BrivoSelectSlot(0);
  }
  // The plug-in in its module with one input of n frames, at time-line frame `frame` of n.
  ClipRecord* inModule(int32_t n, int32_t frame) {
    clips(1);
    ClipRecord* a = source(1, n);
    BrivoCallClips();
    BrivoResetInputs();
    BrivoClipPtrs[0] = a;
    BrivoMasterInfo.ModuleFlag = 1;
    BrivoFramesNumeric.Value = n;
    BrivoFrameNumeric.Value = frame;
    return a;
  }
  std::string clipSet() const { return std::string(BrivoSlotPaths[0]) + ".clips"; }
  std::string fileBytes(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(PluginRun, TheRunWritesOneResultFramePerOutput) {
  struct Case {
    const char* name;
    std::vector<int32_t> lengths;  // the inputs' frame counts
    int32_t each, atLast;          // what BrivoProcessStart returns
    int32_t error;                 // the run's error, 0 none
    std::vector<int32_t> madeFrom;  // the input-0 frame index of each result frame; empty: unchecked
    int32_t frames = -1;           // result frames when madeFrom is unchecked
    bool press = false;            // a press once three frames are written
  } cases[] = {
      {"two inputs of 10 and 25", {10, 25}, 1, -1, 0,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
      {"two outputs a frame", {4}, 2, -1, 0, {0, 0, 1, 1, 2, 2, 3, 3}},
      {"outputs only at the last frame", {10}, 0, 3, 0, {9, 9, 9}},
      {"no output ever", {3}, 0, 0, 662, {}, 0},
      {"no inputs", {}, 1, -1, 0, {}, 1},
      {"a press during the run", {10}, 1, -1, 5, {0, 1, 2}, -1, true},
      {"a full store", {10}, 20, -1, 113, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearDesktop();
    clips(int32_t(c.lengths.size()));
    outputs(c.each, c.atLast);
    std::vector<ClipRecord*> inputs;
    for (size_t i = 0; i < c.lengths.size(); ++i) inputs.push_back(source(int16_t(1 + i), c.lengths[i]));
    bool pressed = false;
    ScriptedPen::beforeRead = [&] {
      if (c.press && !pressed && DestinationClipPtr && DestinationClipPtr->Frames == 3) {
        ScriptedPen::script.push_back({10, 10, 1018});
        pressed = true;
      }
    };
    Reel[5].Scroll = -777;
    std::string text;
    EXPECT_EQ(RaisedError([&] { runWith(inputs); }, &text), c.error) << text;
    ScriptedPen::beforeRead = nullptr;
    ScriptedPen::script.clear();
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(Reel[5].ClipCount, 1);  // the result, kept on the destination reel
    if (c.error != 662) {
      EXPECT_EQ(Reel[5].Scroll, Reel[5].Home);  // and centred there
    }
    if (c.error == 662) {
      EXPECT_NE(text.find("no output at the last frame"), std::string::npos) << text;
    }
    if (c.error == 113) {
      EXPECT_GT(DestinationClipPtr->Frames, 0);
      EXPECT_EQ(::allocFreeFrame(), -1);
      for (int32_t i = 0; i < DestinationClipPtr->Frames; ++i)
        EXPECT_EQ(madeFrom(i), inputs[0]->Frame[i / 20].No) << i;
    }
    if (!c.madeFrom.empty()) {
      ASSERT_EQ(DestinationClipPtr->Frames, int32_t(c.madeFrom.size()));
      for (size_t i = 0; i < c.madeFrom.size(); ++i)
        EXPECT_EQ(madeFrom(int32_t(i)), inputs[0]->Frame[c.madeFrom[i]].No) << i;
    } else if (c.frames >= 0) {
      EXPECT_EQ(DestinationClipPtr->Frames, c.frames);
    }
  }
  // The cap: the last frame offered 10,000 times, then no more.
  EXPECT_EQ(symbol<int32_t>("TestCalls")[2] >= 10000, true);
}

// A run cut short by a failed write of its output or by a plug-in that raises keeps every
// frame it took in the result clip under its own number: no black entry, and deleting the
// clip gives back every frame the run took. The write fails through the file-size limit set
// at the store offset of the frame the run takes for that output.
TEST_F(PluginRun, AFailedWriteOrPluginLeavesEveryTakenFrameInTheClip) {
  struct Case {
    const char* name;
    bool write;     // the write of the output fails; otherwise the plug-in raises
    int32_t at;     // the output it happens at
    int32_t error;  // the run's error
    int32_t frames; // the result clip's frames
  } cases[] = {
      {"write of the first output", true, 0, 116, 1},
      {"write of the third output", true, 2, 116, 3},
      {"plug-in at the first frame", false, 0, BrivoErrorPlugin, 0},
      {"plug-in at the third frame", false, 2, BrivoErrorPlugin, 2},
  };
  VKPartitionTable t;
  ASSERT_EQ(GetPartitionParameters(0, &t), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearDesktop();
    clips(1);
    outputs(1);
    ClipRecord* a = source(1, 5);
    // Frames are taken in turn after the last one taken: the sources' last, then the run's.
    const int32_t failing = a->Frame[4].No + 1 + c.at;
    ASSERT_LT(failing, int32_t(t.frames));
    static int32_t free, raiseAt;
    free = getNbFreeFrames();
    raiseAt = c.write ? -1 : c.at;
    ScriptedPen::beforeRead = [] {
      if (free - getNbFreeFrames() == raiseAt) *symbol<int32_t>("TestRaise") = 1;
    };
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (c.write) {
      rlimit limit = saved;
      limit.rlim_cur = rlim_t((uint64_t(t.framefirstlbn) + uint64_t(failing) * t.frameblocksize) * FS_BLOCK_SIZE);
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    std::string text;
    const int32_t error = RaisedError([&] { runWith({a}); }, &text);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    ScriptedPen::beforeRead = nullptr;
    *symbol<int32_t>("TestRaise") = 0;
    EXPECT_EQ(error, c.error) << text;
    ClipRecord* result = DestinationClipPtr;
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Frames, c.frames);
    for (int32_t i = 0; i < result->Frames; ++i) EXPECT_GE(result->Frame[i].No, FramesDataFrames) << i;
    for (int32_t i = 0; i < std::min(c.at, result->Frames); ++i) EXPECT_EQ(madeFrom(i), a->Frame[i].No) << i;
    for (int16_t n = 0; n < Reel[DestinationReel].ClipCount; ++n)
      if (Clip[DestinationReel][n] == result) ClipDelete(DestinationReel, n);
    EXPECT_EQ(getNbFreeFrames(), free);
  }
}

TEST_F(PluginRun, AProcessStartCountAboveTheLimitIsRefused) {
  clips(1);
  outputs(10001);
  std::string text;
  EXPECT_EQ(RaisedError([&] { runWith({source(1, 3)}); }, &text), 662);
  EXPECT_NE(text.find("More than 10000 outputs"), std::string::npos) << text;
  EXPECT_EQ(DestinationClipPtr->Frames, 0);
}

TEST_F(PluginRun, TheClipSetHoldsTheCountAndTheIdentities) {
  clips(2);
  ClipRecord* a = source(1, 2, PbUId(0x01020304, 0x05060708, 0x090A0B0C));
  ClipRecord* b = source(2, 3, PbUId(-2, 0x7FFFFFFF, 1));
  runWith({a, b});
  const std::string expected("\x00\x00\x00\x02"
                             "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C"
                             "\xFF\xFF\xFF\xFE\x7F\xFF\xFF\xFF\x00\x00\x00\x01",
                             28);
  EXPECT_EQ(fileBytes(clipSet()), expected);
  struct stat st;
  ASSERT_EQ(lstat(clipSet().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  // The same plug-in again: "BrivoSame" is offered while the inputs are picked, and picking it
  // takes the remembered clips.
  SelectStates.clear();
  Picks.push_back({nullptr, [] { BrivoSameAction(); }});
  Picks.push_back({anyDestination, nullptr});
  BrivoSelectSlot(0);
  ASSERT_GE(SelectStates.size(), 2u);
  EXPECT_EQ(SelectStates[0], 1);
  ASSERT_EQ(DestinationClipPtr->Frames, 3);  // the longer input
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(madeFrom(i), a->Frame[std::min(i, 1)].No) << i;
  EXPECT_EQ(BrivoSelectState, 0);

  // Asked for three inputs, the set of two is not offered.
  clips(3);
  SelectStates.clear();
  BrivoSelectSlot(0);
  ASSERT_EQ(SelectStates.size(), 1u);
  EXPECT_EQ(SelectStates[0], 0);
}

TEST_F(PluginRun, ADamagedClipSetIsRefused) {
  clips(2);
  BrivoCallClips();
  ClipRecord* a = source(1, 2);
  const std::string path = clipSet();
  const auto write = [&](const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };
  c_PbUId id;
  ASSERT_TRUE(SoftClipGetID(a->SoftClip, &id));
  uint8_t known[12];
  be::put32(known, uint32_t(id.host));
  be::put32(known + 4, uint32_t(id.seconds));
  be::put32(known + 8, uint32_t(id.microseconds));
  const std::string one(reinterpret_cast<const char*>(known), 12);
  const std::string unknown(12, '\x11');
  struct Case {
    const char* name;
    std::string bytes;
    int32_t countOnly;  // what the count-only read gives
    int32_t full;       // the error of the full read, 0 none
    bool removed;
  } cases[] = {
      {"a short count", std::string("\x00\x00", 2), 0, 331, true},
      {"an unknown identity", std::string("\x00\x00\x00\x02", 4) + one + unknown, 2, 664, false},
      {"a short entry", std::string("\x00\x00\x00\x02", 4) + one + "\x01\x02", 2, 664, false},
      {"a count above the inputs", std::string("\x00\x00\x00\x03", 4) + one + one + one, 3, 664, false},
      {"a count of 0", std::string("\x00\x00\x00\x00", 4), 0, 331, false},
      {"two known clips", std::string("\x00\x00\x00\x02", 4) + one + one, 2, 0, false},
  };
  const auto openFiles = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()); };
  const auto filesBefore = openFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.bytes);
    EXPECT_EQ(BrivoLoadClipSet(false), c.countOnly);
    EXPECT_EQ(fs::exists(path), !c.removed);
    write(c.bytes);
    BrivoSelectState = 1;
    std::string text;
    EXPECT_EQ(RaisedError([] { BrivoSameAction(); }, &text), c.full) << text;
    if (c.full) {
      EXPECT_EQ(BrivoSelectState, 0);
    }
    EXPECT_EQ(openFiles(), filesBefore) << "the clip set file is closed on every way out";
  }
  EXPECT_EQ(BrivoClipPtrs[0], a);
  EXPECT_EQ(BrivoClipPtrs[1], a);
}

TEST_F(PluginRun, TheClipSetReplacesALinkAtItsName) {
  clips(1);
  const std::string victim = std::string(ZELKO_TEST_TMP) + "/clipvictim";
  std::ofstream(victim) << "keep";
  fs::remove(clipSet());
  fs::create_symlink(victim, clipSet());
  runWith({source(1, 2)});
  EXPECT_FALSE(fs::is_symlink(clipSet()));
  EXPECT_EQ(fs::file_size(clipSet()), 16u);
  EXPECT_EQ(fileBytes(victim), "keep");
}

// A clip set that cannot be written (a plug-in folder the user may not write in; here a folder
// stands where its new file goes) is skipped: the run goes ahead and the old set stays.
TEST_F(PluginRun, AClipSetThatCannotBeWrittenDoesNotStopTheRun) {
  clips(1);
  ClipRecord* a = source(1, 3);
  ClipRecord* b = source(2, 2);
  runWith({a});
  const std::string kept = fileBytes(clipSet());
  ASSERT_EQ(kept.size(), 16u);
  fs::create_directory(clipSet() + ".new");
  std::string text;
  EXPECT_EQ(RaisedError([&] { runWith({b}); }, &text), 0) << text;
  fs::remove(clipSet() + ".new");
  ASSERT_EQ(Reel[5].ClipCount, 2);
  ASSERT_EQ(DestinationClipPtr->Frames, 2);
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(madeFrom(i), b->Frame[i].No) << i;
  EXPECT_EQ(fileBytes(clipSet()), kept);
}

// In the module the run starts at the time-line frame and tells the disk recorders each frame;
// the message box ends on every frame done.
TEST_F(PluginRun, InTheModuleTheRunStartsAtTheTimeLineFrame) {
  ClipRecord* a = inModule(5, 3);
  DestinationReel = 5;
  DestinationClip = -1;
  BrivoProcessRun();
  ASSERT_EQ(DestinationClipPtr->Frames, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(madeFrom(i), a->Frame[2 + i].No) << i;
  EXPECT_EQ(ddr, (std::vector<Ddr>{{'B', 0}, {'R', 0}, {'R', 1}, {'R', 2}, {'E', 3}}));
  EXPECT_EQ(BrivoShownBuffer, FrameBuffers[1]);
  EXPECT_EQ(BrivoFrameNumeric.Value, 5);
  EXPECT_NE(std::string(MessageBuffer).find(": 3 frames, 3 done"), std::string::npos) << MessageBuffer;
}

// A plug-in that works both ways offers "BrivoEdit" while the destination is picked; turned on,
// the selection opens the module and renders the current frame instead of running.
TEST_F(PluginRun, EditOpensTheModuleInsteadOfRunning) {
  BrivoAssignSlot(1, InstallPlugin(dir, "both").c_str());
  BrivoCurrentSlot = 1;
  BrivoOpenPlugin(BrivoSlotPaths[1]);
  ClipRecord* a = source(1, 4);
  Picks.push_back({a, nullptr});
  Picks.push_back({anyDestination, [] { BrivoInteractive = 1; }});
  BrivoSelectSlot(1);
  ASSERT_EQ(SelectStates.size(), 2u);
  EXPECT_EQ(SelectStates[1], 2);
  EXPECT_EQ(BrivoMasterInfo.ModuleFlag, 1);
  EXPECT_EQ(BrivoFramesNumeric.Value, 4);
  EXPECT_EQ(BrivoShownBuffer, FrameBuffers[1]);
  EXPECT_EQ(Reel[5].ClipCount, 0);  // nothing processed
  EXPECT_EQ(symbol<int32_t>("TestCalls")[2], 1);
}

// The module open on two inputs, then a clip of them leaves the desktop (emptied by a short
// load and swept, or deleted): that input is no input from then on, for the render, the run and
// the plug-in's own frame requests; the other input is still read.
TEST_F(PluginRun, AnInputLeavingTheDesktopIsNoInputOfTheOpenModule) {
  struct HookInstalled {
    HookInstalled() { ClipRecordGoingHook = BrivoClipGoing; }
    ~HookInstalled() { ClipRecordGoingHook = nullptr; }
  } hook;
  struct Case {
    const char* name;
    bool sameClip;  // one clip is both inputs
    int32_t goes;   // the input whose clip goes
    bool swept;     // emptied and swept, else deleted
  } cases[] = {
      {"the first input swept", false, 0, true},
      {"the second input deleted", false, 1, false},
      {"one clip as both inputs swept", true, 0, true},
  };
  BrivoAssignSlot(1, InstallPlugin(dir, "both").c_str());
  BrivoCurrentSlot = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrivoOpenPlugin(BrivoSlotPaths[1]);
    clips(2);
    ClipRecord* in[2] = {source(1, 4), nullptr};
    in[1] = c.sameClip ? in[0] : source(2, 4);
    Picks.push_back({in[0], nullptr});
    Picks.push_back({in[1], nullptr});
    Picks.push_back({anyDestination, [] { BrivoInteractive = 1; }});
    BrivoSelectSlot(1);
    ASSERT_EQ(BrivoMasterInfo.ModuleFlag, 1);
    ASSERT_EQ(BrivoClipPtrs[1], in[1]);

    ClipRecord* gone = in[c.goes];
    const int16_t reel = c.goes == 0 ? 1 : 2;
    if (c.swept) {
      for (int32_t k = 0; k < gone->Frames; ++k) decFrameRef(gone->Frame[k].No);
      gone->Frames = 0;
      ReelRemoveEmptyClips();
    } else {
      ClipDelete(reel, 0);
    }
    ASSERT_EQ(Reel[reel].ClipCount, 0);
    for (int32_t i = 0; i < 2; ++i) {
      const bool lost = c.sameClip || i == c.goes;
      EXPECT_EQ(BrivoClipPtrs[i], lost ? nullptr : in[i]) << "input " << i;
      if (lost) {
        EXPECT_EQ(BrivoCurrentFrame[i], -1) << "input " << i;
      }
    }

    BrivoFrameNumeric.Value = 4;
    BrivoStartPending = 1;
    BrivoRenderCurrent();
    if (!c.sameClip) {
      const int32_t kept = 1 - c.goes;
      EXPECT_EQ(int32_t(be::get32(FrameBuffers[kept])), in[kept]->Frame[3].No);
      EXPECT_EQ(BrivoCurrentFrame[kept], in[kept]->Frame[3].No);
    }
    std::string text;
    EXPECT_EQ(RaisedError([&] { brivoGetFrame(c.goes, 0, FrameBuffers[3]); }, &text), 662);
    EXPECT_NE(text.find("Invalid Clip Selected in <brivoGetFrame>"), std::string::npos) << text;
    EXPECT_EQ(RaisedError([] { BrivoProcessRun(); }), 0);
    BrivoExit();
    clearDesktop();
  }
}

// Frames are read only when an input's wanted frame changes.
TEST_F(PluginRun, InputsAreReadOnlyWhenTheirFrameChanges) {
  clips(2);
  ClipRecord* a = source(1, 2);
  ClipRecord* b = source(2, 4);
  BrivoCallClips();
  BrivoResetInputs();
  BrivoClipPtrs[0] = a;
  BrivoClipPtrs[1] = b;
  const struct {
    int32_t index;
    bool reloaded;
    int32_t frame0, frame1;  // entries the buffers hold
  } steps[] = {{0, true, 0, 0}, {0, false, 0, 0}, {1, true, 1, 1}, {3, true, 1, 3}, {9, false, 1, 3}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.index);
    BrivoLoadInputs(s.index);
    EXPECT_EQ(BrivoInputsReloaded, s.reloaded ? 1 : 0);
    EXPECT_EQ(int32_t(be::get32(FrameBuffers[0])), a->Frame[s.frame0].No);
    EXPECT_EQ(int32_t(be::get32(FrameBuffers[1])), b->Frame[s.frame1].No);
  }
}

// What a service writes into an input's buffer is not that input's frame: the next load reads
// the frame again (a short input held at its last frame, a render of the same frame again). A
// frame brivoGetFrame read is the frame the buffer holds; a work buffer is no input's.
TEST_F(PluginRun, AnInputBufferAServiceWroteIntoIsReadAgain) {
  clips(2);
  ClipRecord* a = source(1, 3);
  ClipRecord* b = source(2, 3);
  BrivoCallClips();
  BrivoResetInputs();
  BrivoClipPtrs[0] = a;
  BrivoClipPtrs[1] = b;
  uint8_t** f = FrameBuffers;
  std::vector<uint8_t> frame1(pool[0].size());
  ::ReadFrame(a->Frame[1].No, frame1.data());
  const struct {
    const char* name;
    std::function<void()> service;  // at input frame 1; buffer 2 is a work buffer of grey
    bool reloaded;
  } cases[] = {
      {"brivoGetFrame of another frame", [&] { brivoGetFrame(0, 0, f[0]); }, true},
      {"brivoGetFrame of the other input", [&] { brivoGetFrame(1, 1, f[0]); }, true},
      {"brivoGetFrame of the frame it holds", [&] { brivoGetFrame(0, 1, f[0]); }, false},
      {"brivoCopyBuffer", [&] { brivoCopyBuffer(f[2], f[0]); }, true},
      {"brivoCopyChannel", [&] { brivoCopyChannel(f[2], 0, 24, f[0], 0, 24); }, true},
      {"brivoNegative", [&] { brivoNegative(f[2], f[0]); }, true},
      {"brivoToYUV", [&] { brivoToYUV(f[2], f[0]); }, true},
      {"brivoResizeBuffer", [&] { brivoResizeBuffer(f[2], 24, f[0], 32); }, true},
      {"brivoBlur", [&] { brivoBlur(f[2], f[0], 1, 1, 4); }, true},
      {"brivoComposite", [&] { brivoComposite(f[2], f[2], f[2], f[0]); }, true},
      {"brivoCopyBuffer into a work buffer", [&] { brivoCopyBuffer(f[2], f[3]); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(pool[2].begin(), pool[2].end(), uint8_t(0x5A));
    BrivoLoadInputs(0);
    BrivoLoadInputs(1);
    c.service();
    BrivoLoadInputs(1);
    EXPECT_EQ(BrivoInputsReloaded, c.reloaded ? 1 : 0);
    EXPECT_EQ(std::memcmp(f[0], frame1.data(), size_t(FrameByteSize)), 0)
        << "buffer 0 starts " << be::get32(f[0]) << " where input 0's frame 1 is " << a->Frame[1].No;
  }
}

TEST_F(PluginRun, TheModuleRendersTheCurrentFrameWithoutWriting) {
  ClipRecord* a = inModule(5, 3);
  outputs(1);
  BrivoStartPending = 1;
  BrivoRenderCurrent();
  EXPECT_EQ(BrivoShownBuffer, FrameBuffers[1]);
  EXPECT_EQ(int32_t(be::get32(FrameBuffers[0])), a->Frame[2].No);
  EXPECT_EQ(BrivoStartPending, 0);
  // Nothing changed: no second call.
  const int32_t calls = symbol<int32_t>("TestCalls")[2];
  BrivoRenderCurrent();
  EXPECT_EQ(symbol<int32_t>("TestCalls")[2], calls);
  // brivoReprocess renders again once a start is pending.
  BrivoStartPending = 1;
  brivoReprocess();
  EXPECT_EQ(symbol<int32_t>("TestCalls")[2], calls + 1);
  EXPECT_EQ(Reel[5].ClipCount, 0);
}

// The services' argument checks: each bad call raises 662 naming the service before a pixel is
// touched, and the next call runs.
std::atomic<int> WorkerRuns{0};
void messageWorker() {
  ++WorkerRuns;
  brivoMessage("from a worker");
}
void nestedWorker() { brivoMpFork(reinterpret_cast<BrivoMpFunction>(messageWorker), 0); }
void pixelWorker(intptr_t out) {
  int32_t offset = 0, count = 0, y, u, v;
  brivoMpInfo(&offset, &count);
  brivoRGBtoYUV(255, 255, 255, &y, &u, &v);
  if (offset == 0) *reinterpret_cast<int32_t*>(out) = y;
}
void nullResultWorker() {
  int32_t y, u;
  brivoRGBtoYUV(1, 2, 3, &y, &u, nullptr);
}

TEST_F(PluginRun, ServicesCheckTheirArgumentsFirst) {
  clips(4);
  ClipRecord* ten = source(1, 10);
  BrivoCallClips();
  BrivoResetInputs();
  for (int i = 0; i < 4; ++i) BrivoClipPtrs[i] = ten;
  static uint32_t foreign[64];
  uint8_t** b = FrameBuffers;
  uint8_t* viewer = b[PoolBuffers - 1];
  for (int i = 0; i < PoolBuffers; ++i)
    for (size_t k = 0; k < pool[size_t(i)].size(); ++k) pool[size_t(i)][k] = uint8_t(k * 7 + size_t(i));
  int32_t y = -1, white = -2, u, v;
  brivoRGBtoYUV(255, 255, 255, &white, &u, &v);
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* text;  // in the error; null: runs
  } cases[] = {
      {"frame 500 of 10 reads frame 9", [&] { brivoGetFrame(1, 500, b[4]); }, nullptr},
      {"clip 3", [&] { brivoGetFrame(3, 0, b[4]); }, "Invalid Clip Selected in <brivoGetFrame>"},
      {"frame -1", [&] { brivoGetFrame(0, -1, b[4]); }, "Invalid Frame Index in <brivoGetFrame>"},
      {"into the viewer", [&] { brivoGetFrame(0, 0, viewer); }, "Invalid Destination Buffer in <brivoGetFrame>"},
      {"buffer 0 + 1", [&] { brivoNegative(b[0] + 1, b[1]); }, "<source> in <brivoNegative>"},
      {"a static array", [&] { brivoCopyBuffer(b[0], foreign); }, "<destination> in <brivoCopyBuffer>"},
      {"the viewer's buffer", [&] { brivoBlur(b[0], viewer, 1, 1, 4); }, "<destination> in <brivoBlur>"},
      {"pixel size 16", [&] { brivoCopyChannel(b[0], 0, 16, b[1], 0, 24); }, "<source pixel size> in <brivoCopyChannel>"},
      {"resize to 16", [&] { brivoResizeBuffer(b[0], 24, b[1], 16); }, "<destination pixel size> in <brivoResizeBuffer>"},
      {"a blur wider than the frame", [&] { brivoBlur(b[0], b[1], FrameWidth + 1, 1, 4); }, "<size x> in <brivoBlur>"},
      {"a blur taller than the frame", [&] { brivoBlur(b[0], b[1], 1, -1, 4); }, "<size y> in <brivoBlur>"},
      {"a composite into the viewer", [&] { brivoComposite(b[0], b[1], b[2], viewer); }, "<result> in <brivoComposite>"},
      {"a null result", [&] { int32_t h, l; brivoRGBtoHLS(1, 2, 3, &h, &l, nullptr); }, "<result> in <brivoRGBtoHLS>"},
      {"control slot 64", [&] { brivoControlUpdate(64); }, "<slot> in <brivoControlUpdate>"},
      {"an empty control slot", [&] { brivoControlUpdate(3); }, "<slot> in <brivoControlUpdate>"},
      {"a setup name with /", [&] { brivoSaveSetup("../x"); }, "<name> in <brivoSaveSetup>"},
      {"a setup name with ..", [&] { brivoLoadSetup("a..b"); }, "<name> in <brivoLoadSetup>"},
      {"a setup path", [&] { brivoSetPermissions("/etc/passwd"); }, "<name> in <brivoSetPermissions>"},
      {"a message from a worker", [&] { brivoMpFork(reinterpret_cast<BrivoMpFunction>(messageWorker), 0); },
       "<brivoMessage> called inside brivoMpFork"},
      {"a fork in a worker", [&] { brivoMpFork(reinterpret_cast<BrivoMpFunction>(nestedWorker), 0); },
       "<brivoMpFork> called inside brivoMpFork"},
      {"a null result in a worker", [&] { brivoMpFork(reinterpret_cast<BrivoMpFunction>(nullResultWorker), 0); },
       "<result> in <brivoRGBtoYUV>"},
      {"a buffer service in a worker",
       [&] { brivoMpFork(reinterpret_cast<BrivoMpFunction>(+[] { brivoNegative(FrameBuffers[0], FrameBuffers[1]); }), 0); },
       "<brivoNegative> called inside brivoMpFork"},
      {"pixel services in a worker", [&] { brivoMpFork(reinterpret_cast<BrivoMpFunction>(pixelWorker), 1, intptr_t(&y)); },
       nullptr},
  };
  std::snprintf(BrivoSlotNames[0], BrivoPathSize, "Good");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::vector<uint8_t>> before = pool;
    std::string text;
    const int32_t error = RaisedError(c.call, &text);
    if (c.text) {
      EXPECT_EQ(error, 662);
      EXPECT_EQ(text.find("BRIVO Good : "), 0u) << text;
      EXPECT_NE(text.find(c.text), std::string::npos) << text;
      for (int i = 0; i < PoolBuffers; ++i) EXPECT_TRUE(pool[size_t(i)] == before[size_t(i)]) << "buffer " << i;
    } else {
      EXPECT_EQ(error, 0) << text;
    }
    // The next call runs.
    EXPECT_EQ(RaisedError([&] { brivoCopyBuffer(b[0], b[3]); }), 0);
    EXPECT_EQ(std::memcmp(b[0], b[3], size_t(FrameByteSize)), 0);
  }
  EXPECT_EQ(int32_t(be::get32(b[4])), ten->Frame[9].No);
  EXPECT_EQ(y, white);
}

TEST_F(PluginRun, EachBlurModeChangesOnlyItsChannels) {
  // The bytes each mode blurs: 24-bit pixels are blue, green, red; 32-bit alpha, blue, green, red.
  struct Mode {
    int32_t mode, pixelBytes;
    std::vector<int> blurred;
  } modes[] = {{0, 3, {2}}, {1, 3, {1}}, {2, 3, {0}}, {3, 4, {0}}, {4, 3, {0, 1, 2}},
               {5, 4, {1, 2, 3}}, {6, 4, {0, 1, 2, 3}}, {7, 4, {3}}, {8, 4, {2}}, {9, 4, {1}}};
  uint8_t** b = FrameBuffers;
  const size_t bytes = size_t(FramePixelSize) * 4;
  for (size_t k = 0; k < bytes; ++k) b[0][k] = uint8_t((k * 37 + k / 97 * 11) & 0xFF);
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.mode);
    std::memcpy(b[1], b[0], bytes);
    brivoBlur(b[0], b[1], 2, 3, m.mode);
    int changed[4] = {};
    for (int32_t p = 0; p < FramePixelSize; ++p)
      for (int ch = 0; ch < m.pixelBytes; ++ch) {
        const size_t at = size_t(p) * size_t(m.pixelBytes) + size_t(ch);
        changed[ch] += b[1][at] != b[0][at];
      }
    for (int ch = 0; ch < m.pixelBytes; ++ch) {
      const bool blurred = std::find(m.blurred.begin(), m.blurred.end(), ch) != m.blurred.end();
      EXPECT_EQ(changed[ch] > 0, blurred) << "byte " << ch;
    }
    EXPECT_EQ(std::memcmp(b[1] + size_t(FramePixelSize) * size_t(m.pixelBytes),
                          b[0] + size_t(FramePixelSize) * size_t(m.pixelBytes),
                          bytes - size_t(FramePixelSize) * size_t(m.pixelBytes)),
              0);
  }
  std::memcpy(b[1], b[0], bytes);
  brivoBlur(b[0], b[1], 2, 2, 10);  // no such mode: nothing
  EXPECT_EQ(std::memcmp(b[0], b[1], bytes), 0);
#ifdef ZELKO_OPENCV
  // Mode 4 is the box mean of the RGB channels: away from the edges, OpenCV's blur of the box.
  const cv::Mat src(FrameHeight, FrameWidth, CV_8UC3, b[0]);
  cv::Mat ref;
  cv::blur(src, ref, cv::Size(2 * 2 + 1, 2 * 3 + 1));
  brivoBlur(b[0], b[1], 2, 3, 4);
  int worst = 0;
  for (int yy = 3; yy < FrameHeight - 3; ++yy)
    for (int xx = 2; xx < FrameWidth - 2; ++xx)
      for (int ch = 0; ch < 3; ++ch)
        worst = std::max(worst, std::abs(int(b[1][(size_t(yy) * FrameWidth + xx) * 3 + ch]) -
                                         int(ref.at<cv::Vec3b>(yy, xx)[ch])));
  EXPECT_LE(worst, 1);
#endif
}

// A plug-in's setup folder made for a user who started zelko with root's rights is that
// user's, as the setups in it are; the folder that holds it stays root's. Only the user's own
// setups are opened up for them.
TEST_F(PluginRun, SetupFoldersGoToTheUserWhoStartedZelko) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act for another user";
  fs::remove_all(dir + "/setups");
  const std::string other = dir + "/setups/Good/other.Good", linked = dir + "/setups/Good/linked.Good";
  const std::string outside = std::string(ZELKO_TEST_TMP) + "/outside.Good";
  ASSERT_EQ(setresuid(4242, 0, 0), 0);
  brivoSaveSetup("mine");
  std::ofstream(other) << "root's";
  std::ofstream(outside) << "root's";
  chmod(other.c_str(), 0600);
  chmod(outside.c_str(), 0600);
  const bool hardLinked = link(outside.c_str(), linked.c_str()) == 0;
  brivoSetPermissions("mine");
  const int32_t notMine = RaisedError([] { brivoSetPermissions("other"); });
  const int32_t viaLink = hardLinked ? RaisedError([] { brivoSetPermissions("linked"); }) : 1;
  ASSERT_EQ(setresuid(0, 0, 0), 0);
  for (const auto& [p, uid] : {std::pair{dir + "/setups", 0u}, std::pair{dir + "/setups/Good", 4242u},
                               std::pair{dir + "/setups/Good/mine.Good", 4242u}}) {
    struct stat st;
    ASSERT_EQ(lstat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_uid, uid) << p;
  }
  EXPECT_NE(notMine, 0);
  EXPECT_NE(viaLink, 0);
  for (const std::string& p : {other, outside}) {
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << p;
  }
  unlink(outside.c_str());
}

TEST_F(PluginRun, TheSetupServicesWriteAndReadInTheSetupDirectory) {
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  auto* mix = symbol<BrivoFloatControl>("BrivoFloat7");
  auto* name = symbol<BrivoStringControl>("BrivoString2");
  blur->value = 42;
  mix->value = 0.123456f;
  name->value[0] = 0;
  BrivoShownBuffer = FrameBuffers[1];
  brivoSaveSetup("warm");
  EXPECT_EQ(BrivoShownBuffer, FrameBuffers[1]) << "the result stays shown; only the picture is left out";
  const std::string path = dir + "/setups/Good/warm.Good";
  ASSERT_TRUE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path + ProxyFileExtension)) << "no picture";
  BrivoWriteSetup((dir + "/pictured.Good").c_str(), true);
  EXPECT_TRUE(fs::exists(dir + "/pictured.Good" + ProxyFileExtension)) << "the module's save stores one";
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  const std::string text = fileBytes(path);
  for (const char* line : {"BRIVO_PUP  1 \n", "BRIVO_BOOL  1 \n", "BRIVO_STRING <null>\n", "BRIVO_OFF \n",
                           "BRIVO_INT  42 \n", "BRIVO_FLOAT  0.123 \n", "BRIVO_COLOR  16744512 \n", "Name Good \n",
                           "frameWidth 64 \n", "frameHeight 48 \n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.substr(text.size() - 4), "End\n");

  blur->value = 1;
  mix->value = 0.9f;
  std::snprintf(name->value, sizeof name->value, "other");
  brivoLoadSetup("warm");
  EXPECT_EQ(blur->value, 42);
  EXPECT_FLOAT_EQ(mix->value, 0.123f);
  EXPECT_STREQ(name->value, "");

  // Made for a frame twice as wide: the horizontal size halves here.
  std::string twice = text;
  twice.replace(twice.find("frameWidth 64"), 13, "frameWidth 128");
  std::ofstream(dir + "/setups/Good/wide.Good") << twice;
  brivoLoadSetup("wide");
  EXPECT_NEAR(mix->value, 0.0615f, 1e-5);
  EXPECT_EQ(blur->value, 42);  // no size flag

  // A link planted where the setup goes is replaced; its target stays.
  const std::string victim = std::string(ZELKO_TEST_TMP) + "/setupvictim";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, dir + "/setups/Good/linked.Good");
  brivoSaveSetup("linked");
  EXPECT_FALSE(fs::is_symlink(dir + "/setups/Good/linked.Good"));
  EXPECT_EQ(fileBytes(victim), "keep");
}

// The open plug-in's setups and messages belong to the button it was opened from, whichever
// button was made current since: "BrivoLoad" and "BrivoSave" make their row current without
// opening anything, and picking another plug-in's button closes this one (which may save as
// it closes) once that button is current.
TEST_F(PluginRun, TheSetupServicesKeepTheButtonThePluginWasOpenedFrom) {
  BrivoAssignSlot(3, InstallPlugin(dir, "intfloat", "other").c_str());
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  BrivoCurrentSlot = 3;  // as the Load and Save rows of slot 3 leave it
  blur->value = 42;
  brivoSaveSetup("warm");
  blur->value = 1;
  brivoLoadSetup("warm");
  EXPECT_EQ(blur->value, 42);
  EXPECT_TRUE(fs::exists(dir + "/setups/Good/warm.Good"));
  std::string text;
  EXPECT_EQ(RaisedError([] { brivoError("failed"); }, &text), BrivoErrorPlugin);
  EXPECT_NE(text.find("Good"), std::string::npos) << text;
  EXPECT_EQ(text.find("Other"), std::string::npos) << text;

  std::snprintf(symbol<char>("TestSaveAtClose"), 64, "closing");
  blur->value = 17;
  BrivoSelectSlot(3);  // opens the other plug-in; its selection is abandoned
  ASSERT_STREQ(BrivoLoadedPath, BrivoSlotPaths[3]);
  EXPECT_NE(fileBytes(dir + "/setups/Good/closing.Good").find("BRIVO_INT  17 \n"), std::string::npos);
  // The plug-in opened now keeps its own.
  brivoSaveSetup("mine");
  EXPECT_TRUE(fs::exists(dir + "/setups/Other/mine.Other"));
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir + "/setups"))
    if (e.is_regular_file()) files.push_back(e.path().string().substr(dir.size()));
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"/setups/Good/closing.Good", "/setups/Good/warm.Good",
                                             "/setups/Other/mine.Other"}));
}

// A plug-in whose opening failed, refused by its BrivoInitialise (mode 0) or unwound in it, is
// not taken as open: the next pick of its button opens it afresh and reports the failure again,
// and no selection starts; the mode of the plug-in open before does not stay.
TEST_F(PluginRun, AFailedOpenIsNotTakenAsOpenByTheNextPick) {
  struct Case {
    const char* name;
    const char* plugin;
    bool stateFile;  // its BrivoInitialise cannot read its state and raises
    const char* text;
  } cases[] = {{"refused", "mode0", false, "Brivo Mode Not Supported"},
               {"unwound", "both", true, "cannot read the state file"}};
  int32_t slot = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrivoCurrentSlot = 0;
    BrivoOpenPlugin(BrivoSlotPaths[0]);
    ASSERT_EQ(BrivoMode, 1);
    const std::string path = InstallPlugin(dir, c.plugin, std::string("failing_") + c.plugin);
    if (c.stateFile) std::ofstream(path + ".setup") << "damaged";
    BrivoAssignSlot(slot, path.c_str());
    for (int pick = 0; pick < 2; ++pick) {
      SCOPED_TRACE(pick);
      SelectStates.clear();
      std::string text;
      EXPECT_EQ(RaisedError([&] { BrivoSelectSlot(slot); }, &text), BrivoErrorPlugin);
      EXPECT_NE(text.find(c.text), std::string::npos) << text;
      EXPECT_TRUE(SelectStates.empty()) << "a selection started";
      EXPECT_EQ(BrivoMode, 0);
      EXPECT_STREQ(BrivoLoadedPath, "");
    }
    ++slot;
  }
}

// Channels a setup load makes before the module is first entered (a plug-in loads its setup as
// it opens) are set up as those module entry makes: their values clipped to the control's
// range, and the editor's current channel chosen at entry; the keys loaded stay.
TEST_F(PluginRun, ChannelsMadeByASetupLoadAreSetUpAsAtModuleEntry) {
  const std::string path = dir + "/keyed.Good";
  BrivoResetChannels(0);
  ChSetValue(BrivoChannels[6], 40.0f);
  ChKey(BrivoChannels[6], 3.0f, 1);
  BrivoWriteSetup(path.c_str(), false);
  struct Case {
    const char* name;
    bool loaded;
  } cases[] = {{"made at module entry", false}, {"made by a setup load", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrivoClosePlugin();
    BrivoOpenPlugin(BrivoSlotPaths[0]);
    ASSERT_EQ(BrivoChannels[6], nullptr);
    if (c.loaded) BrivoReadSetup(path.c_str(), true);
    BrivoResetChannels(0);  // module entry
    ChannelStruct* channel = BrivoChannels[6];
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(BrivoChannelSlot, 6);
    float lo = -1, hi = -1;
    EXPECT_EQ(ChGetValueClipping(channel, &lo, &hi), 1);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 100.0f);
    ASSERT_EQ(ChGetSize(channel), c.loaded ? 1 : 0);
    if (c.loaded) {
      EXPECT_EQ(ChKeyGetValue(ChGetKeyFromIndex(channel, 0)), 40.0f);
    }
    ChSetValue(channel, 900.0f);
    ChKey(channel, 1.0f, 1);
    BrivoChannelsToControls(1.0f);
    EXPECT_EQ(symbol<BrivoIntControl>("BrivoInt6")->value, 100);
  }
}

TEST_F(PluginRun, ControlUpdateRefreshesTheEditValue) {
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  auto* pup = symbol<BrivoPupControl>("BrivoPup0");
  blur->value = 17;
  brivoControlUpdate(6);
  EXPECT_EQ(BrivoIntEdit.Value, 17);
  EXPECT_EQ(BrivoIntEdit.Max, 100);
  EXPECT_EQ(BrivoCurrentControl, 6);
  EXPECT_EQ(BrivoDrawOne, 0);
  pup->value = 2;
  brivoControlUpdate(0);
  EXPECT_EQ(BrivoPupEdit, 2);
}

// The module's rows as the menu engine runs them.
const MenuFunctionRecord& row(const char* name) {
  for (const MenuFunctionRecord* r = BrivoMenuFunctions; r->Name[0]; ++r)
    if (!std::strcmp(r->Name, name)) return *r;
  ADD_FAILURE() << name;
  return BrivoMenuFunctions[0];
}

// An undo right after a setup load keeps the animation loaded, where it gave back the one
// from before the last edit ahead of the load.
TEST_F(PluginRun, AnUndoRightAfterASetupLoadKeepsTheLoadedAnimation) {
  BrivoResetChannels(0);
  ChannelStruct* c = BrivoChannels[6];
  ASSERT_NE(c, nullptr);
  const auto onlyKeyFrame = [&] { return ChGetSize(c) == 1 ? ChKeyGetFrame(ChGetKeyFromIndex(c, 0)) : -1.0f; };
  ChSetValue(c, 9.0f);
  ChKey(c, 2.0f, 1);
  const std::string file = dir + "/keyed.Good";
  BrivoWriteSetup(file.c_str(), false);
  // An edit in the curve editor, which backs the channels up first, keys another frame.
  ChClear(c);
  CeBackupChannel(BrivoChannelEditor);
  ChSetValue(c, 3.0f);
  ChKey(c, 8.0f, 1);
  BrivoReadSetup(file.c_str(), true);
  ASSERT_EQ(onlyKeyFrame(), 2.0f);
  row("BrivoChannelUndo").Action();
  EXPECT_EQ(onlyKeyFrame(), 2.0f) << ChGetSize(c) << " keys";
}

// A plug-in button pressed while another button's pick waits, handed to the menu engine as the
// wait hands it over, is put off: that pick ends, and the button pressed runs once the first
// button's action is over. The first button never goes on with the plug-in of the second.
TEST_F(PluginRun, AButtonPressedDuringAnotherButtonsPickRunsAfterIt) {
  BrivoAssignSlot(1, InstallPlugin(dir, "intfloat", "other").c_str());
  constexpr int16_t Button = MenuItemsMax - 1;
  const MenuItemRecord savedItem = MenuItems[Button];
  const MenuDispatchHooks savedHooks = MenuDispatch;
  MenuItems[Button] = MenuItemRecord{};
  MenuItems[Button].Function = const_cast<MenuFunctionRecord*>(&row("BrivoSelect"));
  MenuItems[Button].Bits = ITEM_OWN_VALUE;
  MenuItems[Button].OwnValue = 1;
  // The engine's drawing, logging and waits are not what this is about.
  MenuDispatch = MenuDispatchHooks();
  MenuDispatch.pick = [] { return Button; };
  MenuDispatch.redisplay = [] {};
  MenuDispatch.updateItem = [](MenuItemRecord*, int32_t) {};
  MenuDispatch.update = [](const void*, int32_t) {};
  MenuDispatch.log = [] {};
  MenuDispatch.waitOff = [] {};
  MenuDispatch.clearStatus = [] {};
  ClipRecord* a = source(1, 2);
  ClipRecord* c = source(3, 4);
  int32_t pass = -1;
  std::string openDuring;
  Picks.push_back({a, [&] {
                     pass = MenuCheckCommon(1);
                     openDuring = BrivoLoadedPath;
                     if (pass != MenuHandled) ClipSelectResetFlag = 1;  // the wait ends
                   }});
  // The second button's own picks.
  Picks.push_back({c, nullptr});
  Picks.push_back({anyDestination, nullptr});
  std::string text;
  EXPECT_EQ(RaisedError([] { BrivoSelectSlot(0); }, &text), 0) << text;
  EXPECT_EQ(pass, MenuRefused);
  EXPECT_EQ(openDuring, BrivoSlotPaths[0]) << "the second button ran inside the first one's pick";
  EXPECT_STREQ(BrivoLoadedPath, BrivoSlotPaths[0]);
  EXPECT_EQ(Reel[5].ClipCount, 0) << "the first button's pick ended";
  // The main loop's next pass runs the press put off.
  EXPECT_EQ(RaisedError([] { MenuCheckCommon(0); }, &text), 0) << text;
  MenuItems[Button] = savedItem;
  MenuDispatch = savedHooks;
  EXPECT_STREQ(BrivoLoadedPath, BrivoSlotPaths[1]);
  ASSERT_EQ(Reel[5].ClipCount, 1);
  EXPECT_STREQ(Clip[5][0]->Name, "Other");
  ASSERT_EQ(Clip[5][0]->Frames, 4);
  EXPECT_EQ(madeFrom(3), c->Frame[3].No);
  EXPECT_FALSE(fs::exists(clipSet())) << "the first button made no selection";
}

class PluginModule : public PluginRun {
 protected:
  void SetUp() override {
    PluginRun::SetUp();
    BrivoMasterInfo.ModuleFlag = 1;
    BrivoMasterInfo.ClipCount = 1;
    *symbol<int32_t>("TestReasonCount") = 0;
    *symbol<int32_t>("TestNullAtReason0") = 0;
    BrivoResetChannels(0);
  }
  void TearDown() override {
    BrivoPage = 1;
    BrivoAutoKey = 0;
    BrivoCurrentControl = -1;
    BrivoResetNumericEdit();
    PluginRun::TearDown();
  }
  std::vector<int32_t> reasons() {
    const int32_t* r = symbol<int32_t>("TestReasons");
    return {r, r + *symbol<int32_t>("TestReasonCount")};
  }
  ChannelStruct* channel(int32_t slot) { return BrivoChannels[slot]; }
};

TEST_F(PluginModule, NumericEditsCallTheCallbackByPhase) {
  struct Case {
    const char* name;
    bool nullAtStep;               // the plug-in returns no buffer for reason 0
    std::vector<int32_t> phases;   // from the numeric editor
    std::vector<int32_t> reasons;  // the callbacks made
  } cases[] = {
      {"a drag: reason 0 per step, 1 at release", true, {0, 1, 1, 1, 2}, {0, 0, 0, 1}},
      {"a drag whose steps rendered: no release call", false, {0, 1, 1, 2}, {0, 0}},
      {"a typed value: one reason-1 call", true, {0, 3}, {1}},
      {"a typed value reported twice: still one call", true, {0, 3, 3}, {1}},
      {"arrow steps and an expression update: reason 0", true, {0, 5, 4}, {0, 0}},
  };
  const auto& intRow = row("BrivoInt");
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *symbol<int32_t>("TestReasonCount") = 0;
    *symbol<int32_t>("TestNullAtReason0") = c.nullAtStep;
    BrivoResetNumericEdit();
    BrivoCurrentControl = 6;
    for (int32_t phase : c.phases) {
      BrivoIntEdit.Value = 10 + phase;
      intRow.Action(phase);
    }
    EXPECT_EQ(reasons(), c.reasons);
    // The value follows the editor except at its start and its release.
    const int32_t last = c.phases.back();
    if (last != 2) {
      EXPECT_EQ(blur->value, 10 + last);
    }
  }
}

TEST_F(PluginModule, ControlItemsActOnlyOnTheirKindAndEditableControls) {
  MenuItemRecord item{};
  item.Bits = ITEM_OWN_VALUE;
  struct Case {
    const char* row;
    int32_t slot;
    bool taken;
  } cases[] = {
      {"BrivoInt", 6, true},     {"BrivoFloat", 6, false},  // slot 6 holds an Int
      {"BrivoFloat", 7, true},   {"BrivoPup", 7, false},    {"BrivoInt", 12, false},  // empty slot
      {"BrivoColor", 8, true},   {"BrivoString", 2, true},  {"BrivoBoolean", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " on slot " + std::to_string(c.slot));
    MenuFunctionRecord r = row(c.row);
    item.Function = &r;
    item.OwnValue = c.slot;
    PickItem = &item;
    BrivoCurrentControl = -1;
    // The engine runs every item's pick function to find the one under the pen: that takes
    // nothing. The item chosen is told through its ghost function.
    r.Pick();
    EXPECT_EQ(BrivoCurrentControl, -1);
    r.Ghost(1);
    EXPECT_EQ(BrivoCurrentControl, c.taken ? c.slot : -1);
  }
  // A draw-only control is drawn but takes no pick.
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  BrivoControls[6].Flags = BRIVO_DISPLAY_ONLY;
  MenuFunctionRecord r = row("BrivoInt");
  item.Function = &r;
  item.OwnValue = 6;
  PickItem = &item;
  BrivoCurrentControl = -1;
  r.Ghost(1);
  EXPECT_EQ(BrivoCurrentControl, -1);
  BrivoControls[6].Flags = blur->flags;
  PickItem = nullptr;
}

// The slot rows offer an occupied slot by the keys held at the pick: "BrivoLoad" with Alt (to
// put another plug-in in it), "BrivoSave" with Ctrl; an empty slot takes a load, no save. The
// mask of the last read says otherwise where it could count. An item is offered when its
// pick function draws its pick rectangle.
TEST_F(PluginRun, SlotRowsReadTheKeysHeldAtThePick) {
  ASSERT_TRUE(BrivoSlotPaths[0][0]);
  ASSERT_FALSE(BrivoSlotPaths[5][0]);
  struct Case {
    const char* name;
    const char* row;
    int32_t slot;
    int16_t key;    // held now, 0: none
    int32_t stale;  // the mask as last read
    bool offered;
  } cases[] = {
      {"load, empty slot", "BrivoLoad", 5, 0, 0, true},
      {"load, Alt held, the mask read without it", "BrivoLoad", 0, LEFTALTKEY, 0, true},
      {"load, right Alt held", "BrivoLoad", 0, RIGHTALTKEY, 0, true},
      {"load, Alt let go, the mask read with it", "BrivoLoad", 0, 0, 4, false},
      {"load, Ctrl held", "BrivoLoad", 0, LEFTCTRLKEY, 0, false},
      {"save, empty slot, Ctrl held", "BrivoSave", 5, LEFTCTRLKEY, 1, false},
      {"save, Ctrl held, the mask read without it", "BrivoSave", 0, RIGHTCTRLKEY, 0, true},
      {"save, Ctrl let go, the mask read with it", "BrivoSave", 0, 0, 1, false},
      {"save, Alt held", "BrivoSave", 0, LEFTALTKEY, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuFunctionRecord r = row(c.row);
    MenuItemRecord item{};
    item.Bits = ITEM_OWN_VALUE;
    item.OwnValue = c.slot;
    item.Width = item.Height = 10;
    item.Function = &r;
    KeyboardStatus = c.stale;
    if (c.key) irisgl::detail::pushEvent(Device(c.key), 1);
    std::vector<irisgl::GLCall> log;
    irisgl::setCallLog(&log);
    PickItem = &item;
    r.Pick();
    PickItem = nullptr;
    irisgl::setCallLog(nullptr);
    if (c.key) irisgl::detail::pushEvent(Device(c.key), 0);
    EXPECT_EQ(std::any_of(log.begin(), log.end(), [](const irisgl::GLCall& g) { return g.name == "rectf"; }),
              c.offered);
  }
  KeyboardStatus = 0;
}

// The animation page's idle function picks the edit mode, and the cursor of some, from the
// keys held at each pass, not from the mask of the last read.
TEST_F(PluginModule, TheAnimationIdleReadsTheKeysHeldAtEachPass) {
  BrivoPage = 2;
  row("BrivoAnim").Action();
  ASSERT_TRUE(IdleFunction);
  struct Case {
    const char* name;
    int16_t key;    // held now, 0: none
    int32_t stale;  // the mask as last read
    int16_t cursor;
  } cases[] = {
      {"the 4096 key held", SEMICOLONKEY, 0, 14},
      {"Space held", SPACEKEY, 0, 14},
      {"the 0x100000 key held", ZKEY, 0x1000, 15},
      {"the 4096 key let go", 0, 0x1000, 1},
      {"the 0x100000 key let go", 0, 0x100000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CursorInitialized = 1;
    CursorCurrent = CursorPrevious = 1;
    KeyboardStatus = c.stale;
    if (c.key) irisgl::detail::pushEvent(Device(c.key), 1);
    IdleFunction();
    if (c.key) irisgl::detail::pushEvent(Device(c.key), 0);
    EXPECT_EQ(CursorCurrent, c.cursor);
  }
  CursorInitialized = 0;
  KeyboardStatus = 0;
  BrivoPage = 1;
  row("BrivoAnim").Action();
  EXPECT_FALSE(IdleFunction) << "another page has no idle function";
}

// A pop-up control's item offers the control's titles while its pop-up is open, takes the
// item chosen and gets its own titles back; a boolean's pick turns it over. Each edit ends in
// one reason-1 callback.
TEST_F(PluginModule, ChosenItemsEditTheirControls) {
  *symbol<int32_t>("TestReasonCount") = 0;
  auto* pup = symbol<BrivoPupControl>("BrivoPup0");
  auto* flag = symbol<BrivoBooleanControl>("BrivoBoolean1");
  const char* own[] = {"own"};
  MenuFunctionRecord pupRow = row("BrivoPup"), flagRow = row("BrivoBoolean");
  MenuItemRecord item{};
  item.Bits = ITEM_OWN_VALUE;
  item.OwnValue = 0;
  item.Function = &pupRow;
  item.Titles = own;
  item.TitleCount = 1;
  PickItem = &item;
  pup->value = 1;
  pupRow.Ghost(1);
  ASSERT_EQ(item.TitleCount, 3);
  EXPECT_STREQ(item.Titles[2], "Hard");
  EXPECT_EQ(item.TitleCurrent, 1);
  item.TitleCurrent = 2;  // the pop-up closed on "Hard"
  pupRow.Ghost(2);
  EXPECT_EQ(item.Titles, own);
  EXPECT_EQ(item.TitleCount, 1);
  pupRow.Action();
  EXPECT_EQ(pup->value, 2);

  item.Function = &flagRow;
  item.OwnValue = 1;
  flag->value = 1;
  flagRow.Ghost(1);
  flagRow.Action();
  EXPECT_EQ(flag->value, 0);
  flagRow.Ghost(1);
  flagRow.Action();
  EXPECT_EQ(flag->value, 1);
  PickItem = nullptr;
  EXPECT_EQ(reasons(), (std::vector<int32_t>{1, 1, 1}));
}

TEST_F(PluginModule, TitlesAreFormatsOnlyWithTheOneConversionOfTheirKind) {
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  auto* mix = symbol<BrivoFloatControl>("BrivoFloat7");
  char* const saved[2] = {blur->title, mix->title};
  struct Case {
    int32_t slot;
    const char* title;
    const char* shown;
  } cases[] = {
      {6, "Blur: %d", "Blur: 5"},   {6, "Blur %i px", "Blur 5 px"}, {6, "%s", "%s"},
      {6, "%d %d", "%d %d"},        {6, "100%% at %d", "100% at 5"}, {6, "%n", "%n"},
      {7, "Mix: %.2f", "Mix: 0.50"}, {7, "Mix: %d", "Mix: %d"},     {7, "Mix %g", "Mix 0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::string title = c.title;
    (c.slot == 6 ? blur->title : mix->title) = title.data();
    char out[MenuTitleSize];
    BrivoFormatTitle(c.slot, out, sizeof out);
    EXPECT_STREQ(out, c.shown);
  }
  blur->title = saved[0];
  mix->title = saved[1];
}

TEST_F(PluginModule, AnimatableControlsGetNamedChannels) {
  EXPECT_EQ(BrivoAnimatableCount, 2);
  for (int32_t slot = 0; slot < BRIVO_CONTROL_SLOTS; ++slot)
    EXPECT_EQ(channel(slot) != nullptr, slot == 6 || slot == 7) << "slot " << slot;
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  char* const saved = blur->title;
  struct Case {
    const char* title;
    const char* name;
  } cases[] = {{"Blur: %d", "Blur:"}, {"Blur radius %d", "Blur radius"}, {"Blur", ""}, {"", "<no name>"}};
  for (const Case& c : cases) {
    std::string title = c.title;
    blur->title = title.data();
    char name[64];
    BrivoChannelName(6, name, sizeof name);
    EXPECT_STREQ(name, c.name) << c.title;
  }
  blur->title = saved;
}

TEST_F(PluginModule, ChannelsGiveTheControlsTheirValuesFrameByFrame) {
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  auto* gain = symbol<BrivoFloatControl>("BrivoFloat40");
  // One key holds at every frame.
  ChSetValue(channel(6), 5.0f);
  ChKey(channel(6), 10.0f, 1);
  gain->value = 1.5f;
  for (float frame : {1.0f, 10.0f, 80.0f}) {
    blur->value = 0;
    BrivoChannelsToControls(frame);
    EXPECT_EQ(blur->value, 5) << frame;
    EXPECT_FLOAT_EQ(gain->value, 1.5f) << "not animated";
  }
  // Int keys 1 at 1 and 2 at 3, linear: 1.5 at frame 2 gives 2.
  ChClear(channel(6));
  ChSetInterpType(channel(6), ChInterpLinear);
  ChSetValue(channel(6), 1.0f);
  ChKey(channel(6), 1.0f, 1);
  ChSetValue(channel(6), 2.0f);
  ChKey(channel(6), 3.0f, 1);
  BrivoChannelsToControls(2.0f);
  EXPECT_EQ(blur->value, 2);
}

// A whole-number control takes its channel's value rounded to the nearest, negative keys
// too, as the page shows it.
TEST(PluginControls, AnAnimatedWholeNumberTakesTheNearestValueOfItsKeys) {
  const BrivoControlEntry kept = BrivoControls[6];
  ChannelStruct* keptChannel = BrivoChannels[6];
  BrivoIntControl control{};
  control.minimum = -100;
  control.maximum = 100;
  BrivoControls[6] = BrivoControlEntry{BrivoKindInt, &control, 0};
  ChannelStruct* channel = ChAllocate("");
  BrivoChannels[6] = channel;
  const struct {
    float key;
    int32_t want;
  } cases[] = {{3.0f, 3}, {0.0f, 0}, {-1.0f, -1}, {-2.0f, -2}, {-50.0f, -50}, {-2.5f, -2}, {2.5f, 3}};
  for (const auto& c : cases) {
    ChClear(channel);
    ChSetValue(channel, c.key);
    ChKey(channel, 1.0f, 1);
    control.value = 99;
    BrivoChannelsToControls(1.0f);
    EXPECT_EQ(control.value, c.want) << "key " << c.key;
  }
  BrivoChannels[6] = keptChannel;
  BrivoControls[6] = kept;
  ChDispose(&channel);
  EXPECT_EQ(BrivoRoundedControlValue(3e9f), INT32_MAX);
  EXPECT_EQ(BrivoRoundedControlValue(-3e9f), INT32_MIN);
}

TEST_F(PluginModule, TheLastKeyOfAChannelStays) {
  // Removing every key inside a box spares delete-locked keys.
  const auto removeAll = [&] { ChRemoveKeys(channel(7), -1000.0f, -1000.0f, 1000.0f, 1000.0f, 1.0f); };
  ChSetValue(channel(7), 0.5f);
  ChKey(channel(7), 4.0f, 1);
  BrivoChannelChanged(channel(7), 4.0f);
  EXPECT_EQ(BrivoChannelSlot, 7);
  removeAll();
  EXPECT_EQ(ChGetSize(channel(7)), 1);
  ChSetValue(channel(7), 0.7f);
  ChKey(channel(7), 8.0f, 1);
  BrivoChannelChanged(channel(7), 8.0f);
  ASSERT_EQ(ChGetSize(channel(7)), 2);
  EXPECT_FALSE(ChKeyGetDeleteLock(ChGetKeyFromIndex(channel(7), 0))) << "two keys: either may go";
  EXPECT_FALSE(ChKeyGetDeleteLock(ChGetKeyFromIndex(channel(7), 1)));
  removeAll();
  EXPECT_EQ(ChGetSize(channel(7)), 1) << "the one left became the last";
}

TEST_F(PluginModule, AutoKeyKeysTheEditedControlOnAControlPage) {
  BrivoAutoKey = 1;
  BrivoFrameNumeric.Value = 12;
  *symbol<int32_t>("TestNullAtReason0") = 1;
  BrivoCurrentControl = 6;
  BrivoIntEdit.Value = 33;
  row("BrivoInt").Action(0);
  row("BrivoInt").Action(3);
  ASSERT_EQ(ChGetSize(channel(6)), 1);
  EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(channel(6), 0)), 12.0f);
  EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(channel(6), 0)), 33.0f);
  // A drag whose steps rendered makes no reason-1 call, and is keyed all the same.
  *symbol<int32_t>("TestNullAtReason0") = 0;
  *symbol<int32_t>("TestReasonCount") = 0;
  BrivoFrameNumeric.Value = 20;
  for (int32_t phase : {0, 1, 1, 2}) {
    BrivoIntEdit.Value = 40 + phase;
    row("BrivoInt").Action(phase);
  }
  EXPECT_EQ(reasons(), (std::vector<int32_t>{0, 0}));
  ASSERT_EQ(ChGetSize(channel(6)), 2);
  EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(channel(6), 1)), 20.0f);
  EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(channel(6), 1)), 41.0f);
}

TEST_F(PluginModule, ASetupThatDoesNotFitLeavesControlsAndChannels) {
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  auto* mix = symbol<BrivoFloatControl>("BrivoFloat7");
  blur->value = 5;
  BrivoWriteSetup((dir + "/fits.Good").c_str(), false);
  std::string text = fileBytes(dir + "/fits.Good");
  const size_t at = text.find("BRIVO_FLOAT  0.5 \n");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 18, "BRIVO_INT  3 \n");
  std::ofstream(dir + "/misfit.Good") << text;

  blur->value = 9;
  mix->value = 0.25f;
  ChSetValue(channel(6), 9.0f);
  ChKey(channel(6), 2.0f, 1);
  EXPECT_EQ(RaisedError([&] { BrivoReadSetup((dir + "/misfit.Good").c_str(), true); }), BrivoErrorSetup);
  EXPECT_EQ(blur->value, 9) << "read before the misfit, put back";
  EXPECT_FLOAT_EQ(mix->value, 0.25f);
  ASSERT_EQ(ChGetSize(channel(6)), 1) << "the animation survives";
  EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(channel(6), 0)), 2.0f);

  // A whole file replaces values and animation.
  BrivoReadSetup((dir + "/fits.Good").c_str(), true);
  EXPECT_EQ(blur->value, 5);
  EXPECT_EQ(ChGetSize(channel(6)), 0);

  // A load a plug-in asks for keeps the values read before a channel block cut short, and
  // that channel's animation as it was.
  ChSetValue(channel(6), 7.0f);
  ChKey(channel(6), 4.0f, 1);
  BrivoWriteSetup((dir + "/animated.Good").c_str(), false);
  const std::string animated = fileBytes(dir + "/animated.Good");
  const size_t block = animated.find("BRIVO_CHANNEL");
  ASSERT_NE(block, std::string::npos) << animated;
  const size_t cut = animated.find('\n', animated.find('\n', block) + 1);
  ASSERT_NE(cut, std::string::npos);
  std::ofstream(dir + "/cut.Good") << animated.substr(0, cut + 1);
  ChReset(channel(6));
  ChSetValue(channel(6), 9.0f);
  ChKey(channel(6), 2.0f, 1);
  blur->value = 1;
  EXPECT_EQ(RaisedError([&] { BrivoReadSetup((dir + "/cut.Good").c_str(), false); }), 0);
  EXPECT_EQ(blur->value, 5) << "read before the cut, kept";
  ASSERT_EQ(ChGetSize(channel(6)), 1);
  EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(channel(6), 0)), 2.0f);
}

// The setup names the button, whose title is the plug-in file's name and may hold blanks: a
// setup written under such a title loads whole.
TEST_F(PluginModule, ASetupLoadsWhateverTheButtonTitleHolds) {
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  const int32_t slot = BrivoCurrentSlot;
  const std::string name = BrivoSlotNames[5], path = BrivoSlotPaths[5];
  for (const char* file : {"plain", "my plug", "a b c d"}) {
    SCOPED_TRACE(file);
    BrivoAssignSlot(5, (dir + "/" + file).c_str());
    BrivoCurrentSlot = 5;
    blur->value = 5;
    BrivoWriteSetup((dir + "/titled.Good").c_str(), false);
    blur->value = 9;
    EXPECT_EQ(RaisedError([&] { BrivoReadSetup((dir + "/titled.Good").c_str(), true); }), 0);
    EXPECT_EQ(blur->value, 5);
    BrivoCurrentSlot = slot;
  }
  BrivoCopyText(BrivoSlotNames[5], name.c_str(), BrivoPathSize);
  BrivoCopyText(BrivoSlotPaths[5], path.c_str(), BrivoPathSize);
}

// A pop-up of no items holds 0, which its setup is written with: that loads back, any other
// value does not fit.
TEST_F(PluginModule, ASetupOfAPopUpOfNoItemsLoadsBack) {
  auto* pup = symbol<BrivoPupControl>("BrivoPup0");
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  const int32_t count = pup->count, value = pup->value;
  pup->count = 0;
  BrivoCheckControls();
  blur->value = 5;
  BrivoWriteSetup((dir + "/none.Good").c_str(), false);
  std::string text = fileBytes(dir + "/none.Good");
  const size_t at = text.find("BRIVO_PUP  0 \n");
  ASSERT_NE(at, std::string::npos) << text;
  std::ofstream(dir + "/one.Good") << text.replace(at, 14, "BRIVO_PUP  1 \n");
  struct Case {
    const char* file;
    int32_t error, blur;
  } cases[] = {{"none.Good", 0, 5}, {"one.Good", BrivoErrorSetup, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    blur->value = 9;
    EXPECT_EQ(RaisedError([&] { BrivoReadSetup((dir + "/" + c.file).c_str(), true); }), c.error);
    EXPECT_EQ(blur->value, c.blur);
    EXPECT_EQ(pup->value, 0);
  }
  pup->count = count, pup->value = value;
}

// A setup's Int and Float values must lie in their control's range, as a pop-up's index must
// lie among its items: one outside, or a float that is no number, does not fit the plug-in. A
// strict load puts every control back; a plug-in's own load keeps what it read before.
TEST_F(PluginModule, ASetupValueOutsideItsControlsRangeDoesNotFit) {
  auto* pup = symbol<BrivoPupControl>("BrivoPup0");
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");     // 0 .. 100
  auto* mix = symbol<BrivoFloatControl>("BrivoFloat7");  // 0 .. 1, a width
  auto* gain = symbol<BrivoFloatControl>("BrivoFloat40");  // 0 .. 2
  blur->value = 5;
  BrivoWriteSetup((dir + "/ranged.Good").c_str(), false);
  const std::string text = fileBytes(dir + "/ranged.Good");
  // The entries in the order of the file; a plug-in's own load keeps those before a misfit.
  enum Entry { Blur, Mix, Gain };
  const char* const from[] = {"BRIVO_INT  5 ", "BRIVO_FLOAT  0.5 ", "BRIVO_FLOAT  1 "};
  struct Case {
    Entry entry;
    const char* to;
    bool fits;
    float value = 0;  // of the entry, after the load that fits
  } cases[] = {
      {Blur, "BRIVO_INT  101 ", false},       {Blur, "BRIVO_INT  -1 ", false},
      {Blur, "BRIVO_INT  100 ", true, 100},   {Blur, "BRIVO_INT  0 ", true, 0},
      {Gain, "BRIVO_FLOAT  2.01 ", false},    {Gain, "BRIVO_FLOAT  -0.01 ", false},
      {Gain, "BRIVO_FLOAT  2 ", true, 2},     {Gain, "BRIVO_FLOAT  0 ", true, 0},
      {Mix, "BRIVO_FLOAT  nan ", false},      {Mix, "BRIVO_FLOAT  inf ", false},
      // A size keeps a value past its range: a setup rescaled from a larger frame, saved again.
      {Mix, "BRIVO_FLOAT  1.5 ", true, 1.5f}, {Mix, "BRIVO_FLOAT  -0.01 ", true, -0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string edited = text;
    const size_t at = edited.find(from[c.entry]);
    ASSERT_NE(at, std::string::npos) << edited;
    std::ofstream(dir + "/edited.Good") << edited.replace(at, std::strlen(from[c.entry]), c.to);
    for (const bool strict : {true, false}) {
      SCOPED_TRACE(strict ? "strict" : "the plug-in's own");
      pup->value = 0;
      blur->value = 9;
      mix->value = 0.25f;
      gain->value = 1.5f;
      const int32_t error = RaisedError([&] { BrivoReadSetup((dir + "/edited.Good").c_str(), strict); });
      EXPECT_EQ(error, c.fits || !strict ? 0 : BrivoErrorSetup);
      if (c.fits) {
        EXPECT_EQ(blur->value, c.entry == Blur ? int32_t(c.value) : 5);
        EXPECT_EQ(mix->value, c.entry == Mix ? c.value : 0.5f);
        EXPECT_EQ(gain->value, c.entry == Gain ? c.value : 1.0f);
        continue;
      }
      // Nothing of a strict load stays.
      EXPECT_EQ(pup->value, strict ? 0 : 1);
      EXPECT_EQ(blur->value, strict || c.entry == Blur ? 9 : 5);
      EXPECT_EQ(mix->value, strict || c.entry <= Mix ? 0.25f : 0.5f);
      EXPECT_EQ(gain->value, 1.5f);
    }
  }
}

// A Float is saved with three significant digits, so a value at an end of its range with more
// digits is saved just past that end: it loads back as that end. A value past the end's
// rounding still does not fit.
TEST_F(PluginModule, AFloatSavedAtAnEndOfItsRangeLoadsBack) {
  auto* gain = symbol<BrivoFloatControl>("BrivoFloat40");
  const float minimum = gain->minimum, maximum = gain->maximum;
  struct Case {
    float minimum, maximum, value;
    const char* written;  // the entry as saved; empty: as the host writes it
    int32_t error;
    float loaded;
  } cases[] = {
      {0.0f, 0.1236f, 0.1236f, "", 0, 0.1236f},
      {-12.36f, 12.36f, 12.36f, "", 0, 12.36f},
      {-12.36f, 12.36f, -12.36f, "", 0, -12.36f},
      {-12.36f, 12.36f, 12.3f, "", 0, 12.3f},
      {0.0f, 2.0f, 2.0f, "", 0, 2.0f},
      {0.0f, 0.1236f, 0.1f, "BRIVO_FLOAT  0.125 ", BrivoErrorSetup, 0.5f},
      {-12.36f, 12.36f, 0.0f, "BRIVO_FLOAT  -12.5 ", BrivoErrorSetup, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << " .. " << c.maximum << " at " << c.value << c.written);
    gain->minimum = c.minimum;
    gain->maximum = c.maximum;
    gain->value = c.value;
    const std::string path = dir + "/edge.Good";
    BrivoWriteSetup(path.c_str(), false);
    if (c.written[0]) {
      std::string text = fileBytes(path);
      char from[64];
      std::snprintf(from, sizeof from, "BRIVO_FLOAT  %.3g ", double(c.value));
      const size_t at = text.rfind(from);
      ASSERT_NE(at, std::string::npos) << text;
      std::ofstream(path) << text.replace(at, std::strlen(from), c.written);
    }
    gain->value = 0.5f;
    EXPECT_EQ(RaisedError([&] { BrivoReadSetup(path.c_str(), true); }), c.error);
    EXPECT_EQ(gain->value, c.loaded);
  }
  gain->minimum = minimum, gain->maximum = maximum;
}

// What the plug-in leaves in its own records is saved as a load takes it back: a number held to
// its range, a size to any finite value, NaN to the minimum. The records are held so after each
// call, and a save made within a call writes them the same.
TEST_F(PluginModule, ASetupSavedFromThePluginsOwnValuesLoadsBack) {
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");      // 0 .. 100
  auto* mix = symbol<BrivoFloatControl>("BrivoFloat7");   // 0 .. 1, a width
  auto* gain = symbol<BrivoFloatControl>("BrivoFloat40"); // 0 .. 2
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Values {
    int32_t blur;
    float mix, gain;
  };
  struct Case {
    const char* what;
    Values set, held, loaded;
  } cases[] = {
      {"an Int above its maximum", {150, 0.5f, 1}, {100, 0.5f, 1}, {100, 0.5f, 1}},
      {"an Int below its minimum", {-5, 0.5f, 1}, {0, 0.5f, 1}, {0, 0.5f, 1}},
      {"a Float above its maximum", {5, 0.5f, 3}, {5, 0.5f, 2}, {5, 0.5f, 2}},
      {"a Float that is no number", {5, 0.5f, nan}, {5, 0.5f, 0}, {5, 0.5f, 0}},
      {"a Float at minus infinity", {5, 0.5f, -inf}, {5, 0.5f, 0}, {5, 0.5f, 0}},
      {"a size past its range", {5, 1.5f, 1}, {5, 1.5f, 1}, {5, 1.5f, 1}},
      {"a size that is no number", {5, nan, 1}, {5, 0, 1}, {5, 0, 1}},
      {"a size at infinity", {5, inf, 1}, {5, FLT_MAX, 1}, {5, 3.4e38f, 1}},
  };
  const std::string path = dir + "/own.Good";
  for (const Case& c : cases)
    for (const bool inCall : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (inCall ? ", saved within the call" : ", saved after it"));
      blur->value = c.set.blur, mix->value = c.set.mix, gain->value = c.set.gain;
      if (!inCall) {
        BrivoCheckControls();
        EXPECT_EQ(blur->value, c.held.blur);
        EXPECT_EQ(mix->value, c.held.mix);
        EXPECT_EQ(gain->value, c.held.gain);
      }
      ASSERT_EQ(RaisedError([&] { BrivoWriteSetup(path.c_str(), false); }), 0);
      blur->value = 7, mix->value = 0.25f, gain->value = 0.5f;
      std::string text;
      EXPECT_EQ(RaisedError([&] { BrivoReadSetup(path.c_str(), true); }, &text), 0) << text << fileBytes(path);
      EXPECT_EQ(blur->value, c.loaded.blur);
      EXPECT_EQ(mix->value, c.loaded.mix);
      EXPECT_EQ(gain->value, c.loaded.gain);
    }
  blur->value = 5, mix->value = 0.5f, gain->value = 1.0f;
}

// A range the checks hold no value to (ends given high end first, or an end that is NaN)
// refuses no value on a load either: what the plug-in holds loads back, strict or its own, and
// so do the slots after it.
TEST_F(PluginModule, ASetupLoadsBackWhateverTheShapeOfTheRange) {
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");       // then mix and gain
  auto* mix = symbol<BrivoFloatControl>("BrivoFloat7");
  auto* gain = symbol<BrivoFloatControl>("BrivoFloat40");  // the last slot
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    bool isFloat;  // the range is gain's, else blur's
    float minimum, maximum, value;
  } cases[] = {
      {"an Int of an ordered range", false, 0, 100, 50},
      {"an Int given high end first", false, 100, 0, 50},
      {"an Int given high end first, past both", false, 100, 0, 150},
      {"a Float of an ordered range", true, 0, 2, 1.5f},
      {"a Float given high end first", true, 2, 0, 1.5f},
      {"a Float of no minimum", true, nan, 2, 1.5f},
      {"a Float of no maximum", true, 0, nan, 3},
  };
  const std::string path = dir + "/shaped.Good";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    blur->minimum = c.isFloat ? 0 : int32_t(c.minimum), blur->maximum = c.isFloat ? 100 : int32_t(c.maximum);
    gain->minimum = c.isFloat ? c.minimum : 0, gain->maximum = c.isFloat ? c.maximum : 2;
    blur->value = c.isFloat ? 5 : int32_t(c.value), mix->value = 0.5f, gain->value = c.isFloat ? c.value : 1;
    BrivoCheckControls();
    EXPECT_EQ(c.isFloat ? gain->value : float(blur->value), c.value) << "held as the plug-in left it";
    ASSERT_EQ(RaisedError([&] { BrivoWriteSetup(path.c_str(), false); }), 0);
    for (const bool strict : {true, false}) {
      SCOPED_TRACE(strict ? "strict" : "the plug-in's own");
      blur->value = 9, mix->value = 0.25f, gain->value = 0.75f;
      std::string text;
      EXPECT_EQ(RaisedError([&] { BrivoReadSetup(path.c_str(), strict); }, &text), 0) << text << fileBytes(path);
      EXPECT_EQ(blur->value, c.isFloat ? 5 : int32_t(c.value));
      EXPECT_EQ(mix->value, 0.5f);
      EXPECT_EQ(gain->value, c.isFloat ? c.value : 1.0f);
    }
  }
  blur->minimum = 0, blur->maximum = 100, gain->minimum = 0, gain->maximum = 2;
  blur->value = 5, mix->value = 0.5f, gain->value = 1.0f;
}

// A setup holds a String as the rest of its line: the checks end the value at its first line
// break, and what they hold loads back with the slots after it.
TEST_F(PluginModule, AStringIsHeldToOneLineAndLoadsBack) {
  auto* name = symbol<BrivoStringControl>("BrivoString2");
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  struct Case {
    const char* value;
    const char* held;
  } cases[] = {
      {"plain", "plain"},
      {" blanks around ", " blanks around "},
      {"two\nlines", "two"},
      {"carriage\rreturn", "carriage"},
      {"ended\r\n", "ended"},
      {"\nbelow", ""},
  };
  const std::string path = dir + "/lined.Good";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.value)));
    BrivoCopyText(name->value, c.value, sizeof name->value);
    blur->value = 5;
    BrivoCheckControls();
    EXPECT_STREQ(name->value, c.held);
    ASSERT_EQ(RaisedError([&] { BrivoWriteSetup(path.c_str(), false); }), 0);
    for (const bool strict : {true, false}) {
      SCOPED_TRACE(strict ? "strict" : "the plug-in's own");
      BrivoCopyText(name->value, "other", sizeof name->value);
      blur->value = 9;
      std::string text;
      EXPECT_EQ(RaisedError([&] { BrivoReadSetup(path.c_str(), strict); }, &text), 0) << text << fileBytes(path);
      EXPECT_STREQ(name->value, c.held);
      EXPECT_EQ(blur->value, 5) << "the slot after it";
    }
  }
  BrivoCopyText(name->value, "name", sizeof name->value);
}

// A setup that cannot be opened changes nothing. The module's load tells the user; a
// plug-in's own load (as it opens, before it saved any) says nothing.
TEST_F(PluginModule, ASetupThatCannotBeOpenedIsToldOnlyForTheModulesLoad) {
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  struct Case {
    const char* name;
    bool strict;
    bool told;
  } cases[] = {{"the module's load", true, true}, {"the plug-in's own load", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBuffer[0] = 0;
    blur->value = 9;
    EXPECT_EQ(RaisedError([&] { BrivoReadSetup((dir + "/missing.Good").c_str(), c.strict); }), 0);
    EXPECT_EQ(std::string(MessageBuffer).find("cannot open") != std::string::npos, c.told) << MessageBuffer;
    EXPECT_EQ(blur->value, 9);
  }
  MessageBuffer[0] = 0;
  EXPECT_EQ(RaisedError([] { brivoLoadSetup("missing"); }), 0);
  EXPECT_STREQ(MessageBuffer, "");
}

// A channel is named after its control's title, which may hold blanks, line breaks and the
// words of the channel block ("Size", "Value", "End"): its keys load back whatever the name.
TEST_F(PluginModule, ChannelsLoadBackWhateverTheirNames) {
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  char* const title = blur->title;
  const std::string kept = channel(6)->name;
  for (const char* titled : {"Blur %d", "Blur radius %d", "Size %d", "Value %d", "End %d", "Blur Size %d",
                             "Blur\nradius %d", "Blur\nEnd %d", "Blur\r\nSize %d", "Blur\rEnd %d"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(titled)));
    blur->title = const_cast<char*>(titled);
    char name[BrivoTextMax + 1];
    BrivoChannelName(6, name, sizeof name);
    ChSetName(channel(6), name);
    ChClear(channel(6));
    ChSetValue(channel(6), 12.0f);
    ChKey(channel(6), 4.0f, 1);
    BrivoWriteSetup((dir + "/named.Good").c_str(), false);
    ChClear(channel(6));
    EXPECT_EQ(RaisedError([&] { BrivoReadSetup((dir + "/named.Good").c_str(), true); }), 0);
    ASSERT_EQ(ChGetSize(channel(6)), 1);
    EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(channel(6), 0)), 4.0f);
    EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(channel(6), 0)), 12.0f);
  }
  blur->title = title;
  ChSetName(channel(6), kept.c_str());
}

TEST_F(PluginModule, SetupsRoundTripChannelsAndScaleSizesWithTheirKeys) {
  auto* mix = symbol<BrivoFloatControl>("BrivoFloat7");  // a horizontal size
  mix->value = 0.2f;
  ChSetValue(channel(7), 0.2f);
  ChKey(channel(7), 3.0f, 1);
  BrivoWriteSetup((dir + "/keyed.Good").c_str(), false);
  const std::string text = fileBytes(dir + "/keyed.Good");
  EXPECT_NE(text.find("BRIVO_CHANNEL  7 \n"), std::string::npos) << text;
  struct Case {
    int32_t width;  // the file's frame width against this frame's
    float value;
  } cases[] = {{FrameWidth, 0.2f}, {FrameWidth / 2, 0.4f}, {FrameWidth * 2, 0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::string scaled = text;
    const std::string from = "frameWidth " + std::to_string(FrameWidth) + " ";
    scaled.replace(scaled.find(from), from.size(), "frameWidth " + std::to_string(c.width) + " ");
    std::ofstream(dir + "/scaled.Good") << scaled;
    ChClear(channel(7));
    mix->value = 0.9f;
    BrivoReadSetup((dir + "/scaled.Good").c_str(), true);
    EXPECT_NEAR(mix->value, c.value, 1e-4);
    ASSERT_EQ(ChGetSize(channel(7)), 1);
    EXPECT_NEAR(ChKeyGetValue(ChGetKeyFromIndex(channel(7), 0)), c.value, 1e-4);
  }
}

// A key holding a number no reader takes cannot be written: the save fails and the setup saved
// before, with its animation, stays as it was.
TEST_F(PluginModule, ASetupWhoseChannelCannotBeWrittenKeepsTheOldFile) {
  const std::string path = dir + "/kept.Good";
  for (const UnwritableKey& c : kUnwritableKeys) {
    SCOPED_TRACE(c.what);
    BrivoResetChannels(0);
    ChSetValue(channel(6), 40.0f);
    ChKey(channel(6), 3.0f, 1);
    ChSetValue(channel(6), 60.0f);
    ChKey(channel(6), 9.0f, 1);
    ASSERT_EQ(RaisedError([&] { BrivoWriteSetup(path.c_str(), false); }), 0);
    const std::string saved = fileBytes(path);
    c.spoil(ChGetKeyFromIndex(channel(6), 1));
    EXPECT_EQ(RaisedError([&] { BrivoWriteSetup(path.c_str(), false); }), EINVAL);
    EXPECT_EQ(fileBytes(path), saved);
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    BrivoResetChannels(0);
    ASSERT_EQ(RaisedError([&] { BrivoReadSetup(path.c_str(), true); }), 0);
    EXPECT_EQ(ChGetSize(channel(6)), 2) << "the animation saved before is kept";
  }
  BrivoResetChannels(0);
}

// A plug-in of the test's directory opened in place of the open one, on slot 1 (the fixture's
// own on slot 0), with its channels built.
void openOnSlot1(const std::string& dir, const char* name) {
  // The fixture's plug-in is on slot 0 already: a loaded file is never copied over.
  const int32_t slot = std::string(name) == "good" ? 0 : 1;
  if (slot == 1) BrivoAssignSlot(1, InstallPlugin(dir, name).c_str());
  BrivoCurrentSlot = slot;
  BrivoOpenPlugin(BrivoSlotPaths[slot]);
  BrivoResetChannels(0);
}

// The module entered with its viewer at zoom 1 and no pan, whatever earlier tests left; the
// host's viewer is made for this frame size (tests of other sizes may have opened it first).
void enterModule() {
  if (BrivoViewer->ImageWidth[1] != FrameWidth || BrivoViewer->ImageHeight[1] != FrameHeight)
    BrivoViewer = ViewingOpen();
  BrivoModuleEnter();
  ViewingSetViewer(BrivoViewer);
  VuSetZoom(1);
  VuSetPan(0, 0);
}

// The packed colour of screen pixel (x, y) of the front buffer, where a redraw shows its picture.
uint32_t screenPixel(int16_t x, int16_t y, int32_t source = SRC_FRONT) {
  uint32_t p = 0;
  readsource(source);
  lrectread(x, y, x, y, &p);
  return px::load32(reinterpret_cast<const uint8_t*>(&p)) & 0xFFFFFFu;
}

// The screen pixel showing image pixel (x, y) of the module's viewer.
uint32_t imagePixel(float x, float y, int32_t source = SRC_FRONT) {
  int16_t wx = 0, wy = 0;
  ViewingImageToWindow(x, y, &wx, &wy);
  return screenPixel(wx, wy, source);
}

TEST_F(PluginModule, ThePageRowsFollowTheHighestSlotAndTheAnimatedControls) {
  struct Case {
    const char* plugin;
    int32_t highest;
    const char* first;   // the first control page's title
    bool second, animation;
  } cases[] = {{"good", 40, "Controls 1", true, true}, {"low", 20, "Control", false, true},
               {"intfloat", 9, "Control", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    openOnSlot1(dir, c.plugin);
    EXPECT_EQ(BrivoHighestSlot, c.highest);
    EXPECT_STREQ(BrivoPageTitle(1, "Controls 1"), c.first);
    EXPECT_EQ(BrivoPageTitle(3, "Controls 2") != nullptr, c.second);
    EXPECT_EQ(BrivoPageTitle(2, "Animation") != nullptr, c.animation);
    EXPECT_STREQ(BrivoPageTitle(0, "Setup"), "Setup");
  }
}

// Numeric controls of the setup slots 0 .. 5 get no channel whatever their flags; slot 20 does.
TEST_F(PluginModule, SetupSlotsNeverAnimate) {
  openOnSlot1(dir, "low");
  EXPECT_EQ(BrivoAnimatableCount, 1);
  for (int32_t slot = 0; slot < BRIVO_CONTROL_SLOTS; ++slot)
    EXPECT_EQ(channel(slot) != nullptr, slot == 20) << "slot " << slot;
  auto* width = symbol<BrivoIntControl>("BrivoInt3");
  width->value = 7;
  BrivoChannelsToControls(5.0f);
  BrivoControlsToChannels();
  EXPECT_EQ(width->value, 7);
}

// A setup made at 720 x 486: loaded at twice the size the width and height controls double,
// keys too; at half the size they halve. Controls without a size flag stay.
TEST_F(PluginModule, ASetupRescalesTheSizedControlsToTheFrame) {
  openOnSlot1(dir, "low");
  auto* width = symbol<BrivoIntControl>("BrivoInt3");
  auto* setup = symbol<BrivoFloatControl>("BrivoFloat5");
  auto* height = symbol<BrivoIntControl>("BrivoInt20");
  width->value = 40;
  setup->value = 0.5f;
  height->value = 100;
  ChSetValue(channel(20), 100.0f);
  ChKey(channel(20), 3.0f, 1);
  ChSetValue(channel(20), 31.0f);
  ChKey(channel(20), 9.0f, 1);
  BrivoWriteSetup((dir + "/sized.Low").c_str(), false);
  std::string text = fileBytes(dir + "/sized.Low");
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"frameWidth 64 ", "frameWidth 720 "},
                                 {"frameHeight 48 ", "frameHeight 486 "}}) {
    ASSERT_NE(text.find(from), std::string::npos) << text;
    text.replace(text.find(from), from.size(), to);
  }
  std::ofstream(dir + "/sized.Low") << text;
  const int32_t savedWidth = FrameWidth, savedHeight = FrameHeight;
  struct Case {
    int32_t width, height;
    int32_t controlWidth, controlHeight;
    float key3, key9;
  } cases[] = {{1440, 972, 80, 200, 200.0f, 62.0f}, {360, 243, 20, 50, 50.0f, 15.0f}, {720, 486, 40, 100, 100.0f, 31.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    FrameWidth = c.width;
    FrameHeight = c.height;
    BrivoReadSetup((dir + "/sized.Low").c_str(), true);
    FrameWidth = savedWidth;
    FrameHeight = savedHeight;
    EXPECT_EQ(width->value, c.controlWidth);
    EXPECT_EQ(height->value, c.controlHeight);
    EXPECT_FLOAT_EQ(setup->value, 0.5f);
    ASSERT_EQ(ChGetSize(channel(20)), 2);
    EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(channel(20), 0)), c.key3);
    EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(channel(20), 1)), c.key9);
    EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(channel(20), 1)), 9.0f);
  }
  // A value the file holds beyond the control's range, doubled past the 32 bits, saturates.
  const std::string from = "BRIVO_INT  40 ";
  ASSERT_NE(text.find(from), std::string::npos) << text;
  text.replace(text.find(from), from.size(), "BRIVO_INT  2000000000 ");
  std::ofstream(dir + "/huge.Low") << text;
  FrameWidth = 1440;
  FrameHeight = 972;
  BrivoReadSetup((dir + "/huge.Low").c_str(), true);
  FrameWidth = savedWidth;
  FrameHeight = savedHeight;
  EXPECT_EQ(width->value, INT32_MAX);
}

// The setup file of a plug-in with a control of every kind and a keyed channel, byte for byte
// but for its date. ZELKO_UPDATE_GOLDEN=1 takes the new file: read it first.
TEST_F(PluginModule, ASetupFileHoldsEveryKindAsTheGoldenDoes) {
  auto* name = symbol<BrivoStringControl>("BrivoString2");
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  auto* mix = symbol<BrivoFloatControl>("BrivoFloat7");
  name->value[0] = 0;
  blur->value = 12;
  mix->value = 0.123456f;
  ChSetInterpType(channel(6), ChInterpLinear);
  ChSetValue(channel(6), 2.0f);
  ChKey(channel(6), 1.0f, 1);
  ChSetValue(channel(6), 30.0f);
  ChKey(channel(6), 20.0f, 1);
  BrivoWriteSetup((dir + "/every.Good").c_str(), false);
  std::string text = fileBytes(dir + "/every.Good");
  const size_t date = text.find("CreationDate");
  ASSERT_NE(date, std::string::npos) << text;
  const size_t end = text.find('\n', date);
  text.replace(date, end - date, "CreationDate <date>");
  const std::string golden = ZELKO_SOURCE_PATH("/tests/pluginhost/data/every_kind.Good");
  if (getenv("ZELKO_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
  EXPECT_EQ(text, fileBytes(golden));

  // Read back, the empty string stays empty and the float keeps its three digits.
  std::snprintf(name->value, sizeof name->value, "other");
  mix->value = 0.9f;
  ChClear(channel(6));
  BrivoReadSetup((dir + "/every.Good").c_str(), true);
  EXPECT_STREQ(name->value, "");
  EXPECT_FLOAT_EQ(mix->value, 0.123f);
  EXPECT_EQ(blur->value, 12);
  ASSERT_EQ(ChGetSize(channel(6)), 2);
  EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(channel(6), 1)), 30.0f);
}

// A plug-in of five inputs offers the auxiliary view of inputs 3 and 4: aux numbers 0 .. 1.
TEST_F(PluginModule, FiveInputsOfferTheAuxiliaryViewOfTheTwoBeyondTheThird) {
  struct Case {
    int32_t inputs, enable, maximum;
  } cases[] = {{5, 1, 1}, {4, 1, 0}, {1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inputs);
    clips(c.inputs);
    BrivoCallClips();
    BrivoMasterInfo.ModuleFlag = 1;
    enterModule();
    EXPECT_EQ(BrivoAuxEnable, c.enable);
    EXPECT_EQ(BrivoAuxNumeric.Min, 0);
    EXPECT_EQ(BrivoAuxNumeric.Max, c.maximum);
    BrivoExit();
  }
  // The view shows buffer 3 + the aux number.
  clips(5);
  BrivoCallClips();
  BrivoMasterInfo.ModuleFlag = 1;
  enterModule();
  const uint8_t greys[2] = {0x30, 0xC0};
  std::memset(FrameBuffers[3], greys[0], size_t(FrameBufferSize));
  std::memset(FrameBuffers[4], greys[1], size_t(FrameBufferSize));
  BrivoView = 3;
  for (int32_t n = 0; n < 2; ++n) {
    BrivoAuxNumeric.Value = n;
    BrivoViewerRedraw();
    EXPECT_EQ(imagePixel(32, 24), greys[n] * 0x010101u) << "aux " << n;
  }
  // An aux number past the inputs' buffers (the always pickable view of a plug-in with fewer
  // inputs, or a typed number) shows no picture: not the viewer's own buffer, nor a pointer
  // read past the table.
  std::memset(FrameBuffers[BrivoMaxClips], 0x55, size_t(FrameBufferSize));
  for (int32_t n : {int32_t(BrivoMaxClips) - 3, int32_t(BrivoMaxClips) - 2, -4}) {
    BrivoAuxNumeric.Value = n;
    BrivoViewerRedraw();
    EXPECT_EQ(imagePixel(32, 24), MenuColors[0].Display & 0xFFFFFFu) << "aux " << n;
  }
  BrivoExit();
  // With three inputs or fewer there is no input beyond the third: the aux view, still
  // pickable, shows no picture, not whatever buffer 3 was left holding.
  for (int32_t n : {1, 3}) {
    clips(n);
    BrivoCallClips();
    BrivoMasterInfo.ModuleFlag = 1;
    enterModule();
    std::memset(FrameBuffers[3], 0x60, size_t(FrameBufferSize));
    BrivoView = 3;
    BrivoAuxNumeric.Value = 0;
    BrivoViewerRedraw();
    EXPECT_EQ(imagePixel(32, 24), MenuColors[0].Display & 0xFFFFFFu) << n << " inputs";
    BrivoExit();
  }
  BrivoView = 4;
}

// With the pen held on the time line over the result view each frame reached shows the front
// input at that frame and nothing is processed; the release renders the frame it ends on.
TEST_F(PluginModule, ThePenHeldOnTheTimeLineShowsTheFrontAndTheReleaseRenders) {
  ClipRecord* a = inModule(10, 1);
  enterModule();
  const int32_t* calls = symbol<int32_t>("TestCalls");
  const int32_t starts = calls[2];
  struct Seen {
    int32_t frame, front, starts;
    uint32_t pixel;
  };
  std::vector<Seen> seen;
  ScriptedPen::beforeRead = [&] {
    seen.push_back({BrivoFrameNumeric.Value, int32_t(be::get32(FrameBuffers[0])), calls[2], imagePixel(32, 24)});
  };
  MenuItemRecord bar{};
  bar.ScreenX = 0;
  bar.Width = 100;
  PickItem = &bar;
  pen({{5, 10, 800}});
  PointerRead();
  pen({{50, 10, 800}, {50, 10, 800}, {95, 10, 800}, {95, 10, 800}, {95, 10, 0}});
  TimeLine();
  ScriptedPen::beforeRead = nullptr;
  PickItem = nullptr;
  // The frames the scrub reached, each as the last read of the pen at that frame saw it.
  std::vector<Seen> last;
  for (const Seen& s : seen) {
    if (s.frame == 1) continue;
    if (!last.empty() && last.back().frame == s.frame) last.back() = s;
    else last.push_back(s);
  }
  std::vector<int32_t> frames;
  for (const Seen& s : last) {
    frames.push_back(s.frame);
    EXPECT_EQ(s.front, a->Frame[s.frame - 1].No) << "frame " << s.frame;
    EXPECT_EQ(s.starts, starts) << "frame " << s.frame;
    EXPECT_EQ(s.pixel, 0u) << "the front: black; frame " << s.frame;
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{6, 10}));
  EXPECT_EQ(BrivoFrameNumeric.Value, 10);
  EXPECT_EQ(calls[2], starts + 1) << "the release renders once";
  EXPECT_EQ(BrivoShownBuffer, FrameBuffers[1]);
  EXPECT_EQ(int32_t(be::get32(FrameBuffers[0])), a->Frame[9].No);
  EXPECT_EQ(imagePixel(32, 24), 0xFFFFFFu) << "the result: the negative of black";
  BrivoExit();
}

// First, Last and the key steps render the frame they move to, as the step buttons do: the
// front input, the controls and the picture all follow the frame field. A key step passes a key
// between two frames and holds a key far past the int range within the time line.
TEST_F(PluginModule, FirstLastAndTheKeyStepsShowTheFrameTheyMoveTo) {
  ClipRecord* a = inModule(10, 6);
  enterModule();
  auto* blur = symbol<BrivoIntControl>("BrivoInt6");
  ChSetInterpType(channel(6), ChInterpLinear);
  ChSetValue(channel(6), 1.0f);
  ChKey(channel(6), 1.0f, 1);
  ChSetValue(channel(6), 10.0f);
  ChKey(channel(6), 10.0f, 1);
  // The key steps follow the current channel, the mix's.
  for (const float key : {-3.0e9f, 7.5f, 3.0e9f}) {
    ChSetValue(channel(7), 0.5f);
    ChKey(channel(7), key, 1);
  }
  BrivoChannelSlot = 7;
  BrivoFrameNumeric.Max = 10;  // the time line ends at the longest input, as the run sets it
  const int32_t* calls = symbol<int32_t>("TestCalls");
  struct Case {
    const char* what;
    void (*press)();
    int32_t from, frame;
  };
  for (const Case& k : {Case{"First", TimeLineFirst, 6, 1}, Case{"Last", TimeLineLast, 6, 10},
                        Case{"Next Key past a key between frames", TimeLineNextKey, 7, 8},
                        Case{"Next Key to a key past the int range", TimeLineNextKey, 8, 10},
                        Case{"Previous Key to a key below the int range", TimeLinePreviousKey, 7, 1}}) {
    BrivoFrameNumeric.Value = k.from;
    BrivoRenderFrame();
    ASSERT_EQ(blur->value, k.from) << k.what;
    const int32_t starts = calls[2];
    k.press();
    EXPECT_EQ(BrivoFrameNumeric.Value, k.frame) << k.what;
    EXPECT_EQ(calls[2], starts + 1) << k.what << " renders once";
    EXPECT_EQ(int32_t(be::get32(FrameBuffers[0])), a->Frame[k.frame - 1].No) << k.what;
    EXPECT_EQ(blur->value, k.frame) << k.what << ": the control at the new frame";
  }
  BrivoExit();
}

// The overlay draws over the picture with the graphics calls, inside the viewer's frame
// mask; what it does to the matrix and the viewport never reaches the drawing after it.
TEST_F(PluginRun, TheOverlayDrawsOverThePictureAndLeavesTheGraphicsState) {
  openOnSlot1(dir, "overlay");
  int32_t* mode = symbol<int32_t>("TestOverlayMode");
  ASSERT_NE(mode, nullptr);
  BrivoCallClips();
  BrivoResetInputs();
  BrivoMasterInfo.ModuleFlag = 1;
  enterModule();
  BrivoView = 0;
  std::memset(FrameBuffers[0], 0x40, size_t(FrameBufferSize));
  int16_t x0 = 0, y0 = 0;
  ViewingImageToWindow(0, 0, &x0, &y0);
  // The viewer drawn, then a menu item in its window, read from the back buffer.
  const auto drawn = [&](int32_t m) {
    *mode = m;
    frontbuffer(FALSE);
    backbuffer(TRUE);
    GraphicsScreen();
    cpack(0xFF000000u);
    clear();
    BrivoCanvasDraw();
    cpack(0xFF00FF00u);
    rectfi(x0 + 30, y0 + 20, x0 + 40, y0 + 30);
    std::vector<uint32_t> screen(size_t(W) * H);
    readsource(SRC_BACK);
    lrectread(0, 0, W - 1, H - 1, screen.data());
    return screen;
  };
  const std::vector<uint32_t> plain = drawn(0), line = drawn(1), moved = drawn(2);
  const auto at = [&](const std::vector<uint32_t>& s, int x, int y) { return px::load32(reinterpret_cast<const uint8_t*>(&s[size_t(y) * W + size_t(x)])) & 0xFFFFFFu;
  };
  // The line's last pixel is the graphics layer's rule; the 20 before it are red.
  for (int x = x0; x < x0 + 20; ++x) {
    EXPECT_EQ(at(line, x, y0 + 10), 0x0000FFu) << x;
    EXPECT_EQ(at(plain, x, y0 + 10), 0x404040u) << x;
  }
  EXPECT_EQ(at(line, x0 + 22, y0 + 10), 0x404040u);
  EXPECT_EQ(at(line, x0 + 10, y0 + 11), 0x404040u);
  EXPECT_EQ(at(line, x0 + 35, y0 + 25), 0x00FF00u) << "the item drawn after the viewer";
  size_t differ = 0;
  for (size_t i = 0; i < line.size(); ++i) differ += line[i] != plain[i];
  EXPECT_EQ(differ, 20u + (at(line, x0 + 20, y0 + 10) == 0x0000FFu)) << "the overlay's line and nothing else";
  EXPECT_TRUE(moved == line) << "a matrix and viewport the overlay set are put back";
  EXPECT_GE(*symbol<int32_t>("TestOverlayCalls"), 3);
  BrivoExit();
  BrivoView = 4;
}

// A plug-in that asks for a reprocess or a redraw from inside the host's own call of it is not
// entered again: the render, the run or the redraw it is in stands for what it asked. Asked
// from inside another entry point, a redraw still runs the overlay.
TEST_F(PluginRun, APluginAskingFromInsideItsCallIsNotEnteredAgain) {
  enum How { Render, Run, Draw };
  struct Case {
    const char* name;
    int32_t reprocess, draw;  // the entry points asking (1 ProcessStart, 2 Process, 4 Overlay)
    How how;
    int32_t starts, processes, overlays;  // the calls the host's one request makes
  } cases[] = {
      {"a reprocess from BrivoProcessStart of a render", 1, 0, Render, 1, 1, 0},
      {"a reprocess from BrivoProcess of a render", 2, 0, Render, 1, 1, 0},
      {"a reprocess from BrivoProcessStart of a run", 1, 0, Run, 3, 3, 3},
      {"a redraw from the overlay", 0, 4, Draw, 0, 0, 1},
      {"a redraw from BrivoProcessStart of a render", 0, 1, Render, 1, 1, 1},
  };
  int32_t* calls = symbol<int32_t>("TestCalls");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearDesktop();
    inModule(3, 1);
    BrivoMasterInfo.FrameCount = 3;
    enterModule();
    BrivoShownBuffer = FrameBuffers[1];
    *symbol<int32_t>("TestMaxDepth") = *symbol<int32_t>("TestDepth") = 0;
    *symbol<int32_t>("TestReprocessIn") = c.reprocess;
    *symbol<int32_t>("TestDrawIn") = c.draw;
    const int32_t starts = calls[2], processes = calls[3], overlays = calls[7];
    // Each request with a start pending, which a reprocess from inside would find still set.
    BrivoStartPending = 1;
    std::string text;
    const int32_t error = RaisedError(
        [&] {
          if (c.how == Render) BrivoRenderCurrent();
          if (c.how == Run) {
            DestinationReel = 5;
            DestinationClip = -1;
            BrivoProcessRun();
          }
          if (c.how == Draw) brivoViewingDraw();
        },
        &text);
    *symbol<int32_t>("TestReprocessIn") = *symbol<int32_t>("TestDrawIn") = 0;
    EXPECT_EQ(error, 0) << text;
    EXPECT_EQ(*symbol<int32_t>("TestMaxDepth"), 1) << "entered again from inside itself";
    EXPECT_EQ(calls[2] - starts, c.starts);
    EXPECT_EQ(calls[3] - processes, c.processes);
    EXPECT_EQ(calls[7] - overlays, c.overlays);
    if (c.how == Run) {
      ASSERT_NE(DestinationClipPtr, nullptr);
      EXPECT_EQ(DestinationClipPtr->Frames, 3);
    } else {
      EXPECT_EQ(BrivoShownBuffer, FrameBuffers[1]);
    }
    BrivoExit();
  }
}

// Play renders each frame it reaches and steps on by the BrivoProcessStart calls of that
// render: a plug-in that gives its output only at the inputs' last frame is rendered once, one
// giving two outputs a frame at every frame.
TEST_F(PluginRun, PlayStepsByTheStartCallsOfEachRender) {
  struct Case {
    const char* name;
    int32_t each, atLast;         // what BrivoProcessStart returns
    std::vector<int32_t> starts;  // the input frame of each BrivoProcessStart call of the play
    int32_t startCalls;           // BrivoProcessStart calls of the last render
  } cases[] = {
      {"one output a frame", 1, -1, {0, 1, 2, 3}, 1},
      {"two outputs a frame", 2, -1, {0, 1, 2, 3}, 1},
      {"outputs only at the last frame", 0, 1, {0, 1, 2, 3}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearDesktop();
    inModule(4, 1);
    BrivoMasterInfo.FrameCount = 4;
    BrivoFrameNumeric.Max = 4;
    outputs(c.each, c.atLast);
    enterModule();
    *symbol<int32_t>("TestStartFrameCount") = 0;
    TimeLineForward();
    const int32_t* frames = symbol<int32_t>("TestStartFrames");
    EXPECT_EQ(std::vector<int32_t>(frames, frames + *symbol<int32_t>("TestStartFrameCount")), c.starts);
    EXPECT_EQ(BrivoStartCalls, c.startCalls);
    EXPECT_EQ(BrivoFrameNumeric.Value, 4) << "run through, it rests at the end";
    BrivoExit();
  }
}

// Play is started by a click whose press is still held when the first frame is rendered; a
// held mouse button is a stop, so play lets the press go first. The replay script is read once
// a process, at the first poll: the case runs in a process of its own, handed its script in
// ZELKO_PLAY_EVENTS, which holds at its first "idle" until the click's press is read.
class PluginReplayedPlay : public PluginRun {
 protected:
  static void SetUpTestSuite() {
    TakeReplayScriptFrom("ZELKO_PLAY_EVENTS");
    PluginRun::SetUpTestSuite();
  }
};

TEST_F(PluginReplayedPlay, TheClickOnPlayDoesNotStopIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteReplayScript("ZELKO_PLAY_EVENTS", ReplayClick);
  EXPECT_EXIT(
      {
        clearDesktop();
        inModule(4, 1);
        BrivoMasterInfo.FrameCount = 4;
        BrivoFrameNumeric.Max = 4;
        outputs(1, -1);
        enterModule();
        UseReplayMouse("ZELKO_PLAY_EVENTS");
        short v = 0;
        if (qread(&v) != LEFTMOUSE || v != 1) std::exit(4);
        TimeLineForward();
        std::fprintf(stderr, "[frame %d]\n", int(BrivoFrameNumeric.Value));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "\\[frame 4\\]");
}

}  // namespace
