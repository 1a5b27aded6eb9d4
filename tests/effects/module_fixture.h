// The effect-module framework's test module over a file-backed frame store whose frames carry
// their numbers: two inputs on reels 1 and 2, a result that render copies from input 1, and
// one animated parameter ("Opacity") in the module's channel editor. Spies record the frames
// the store served and wrote, the hooks' calls and the disk-recorder process calls; a
// scripted pen drives the pointer loops.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "channels/chEdit.h"
#include "platform/process/process.h"
#include "channels/channel.h"
#include "ddr/ddr_process.h"
#include "desktop/desktop.h"
#include "effects/module.h"
#include "platform/bytes/bigendian.h"
#include "platform/irisgl/gl.h"
#include "base/error.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "tests/zevezazave/fixtures.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"
#include "frames/frames.h"
#include "zevezazave/volumeManager.h"

// One sample of the scripted pen: position and raw pressure (1018 is the full 50).
struct PenSample {
  int16_t x, y, raw;
};

class ScriptedPen : public PointerTablet {
 public:
  static inline std::deque<PenSample> script;
  static inline PenSample last{0, 0, 0};
  // Run before every read; may queue samples (a press that comes during play).
  static inline std::function<void()> beforeRead;
  const char* name() const override { return "Scripted pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    if (beforeRead) beforeRead();
    if (!script.empty()) {
      last = script.front();
      script.pop_front();
    } else {
      last.raw = 0;
    }
    *x = last.x;
    *y = last.y;
    *pressure = last.raw;
    return true;
  }
};

// The destination clip as a run's second result frame finds it, set as the recorder's frame
// watcher: gone, or its entry array unable to grow (shown by counts at the limit). mend() puts
// the clip back as it was.
struct BrokenResultClip {
  static inline bool noClip = false;
  static inline ClipRecord* clip = nullptr;
  static inline int32_t frames = 0, allocated = 0;
  static void breakAfterFirst(void*, int32_t f) {
    if (f == 0) breakNow();
  }
  // The destination clip gone (noClip) or unable to grow, until mend().
  static void breakNow() {
    if (clip) return;
    clip = DestinationClipPtr, frames = clip->Frames, allocated = clip->Allocated;
    if (noClip) {
      DestinationClipPtr = nullptr;
    } else {
      clip->Frames = clip->Allocated = INT32_MAX;
    }
  }
  static void mend() {
    if (!clip) return;
    DestinationClipPtr = clip;
    clip->Frames = frames, clip->Allocated = allocated;
    clip = nullptr;
  }
  // The two ways, each with the error a frame then raises.
  struct Way {
    const char* name;
    bool noClip;
    int32_t error;
  };
  static constexpr Way ways[] = {{"no destination clip", true, 113}, {"entry array at its limit", false, 323}};
};

class ModuleFixture : public VolumeFixture {
 protected:
  static constexpr int W = 640, H = 480;
  int32_t StoreFrames = 100;  // a test fixture may raise it in its constructor
  int16_t StoreWidth = 64, StoreHeight = 48;  // and set another frame size there

  // Every picture frame's count equals the desktop entries holding it, and only the frames
  // nothing holds are free.
  static void expectCountsMatchHolders() {
    std::vector<int32_t> held(size_t(FramesTotal), 0);
    for (int16_t r = 0; r < ReelCount; ++r)
      for (int16_t c = 0; c < Reel[r].ClipCount; ++c)
        for (int32_t i = 0; i < Clip[r][c]->Frames; ++i)
          if (const int32_t f = Clip[r][c]->Frame[i].No; f >= FramesDataFrames && f < FramesTotal) ++held[size_t(f)];
    int32_t free = 0;
    for (int32_t f = FramesDataFrames; f < FramesTotal; ++f) {
      ASSERT_EQ(getFrameRef(f), held[size_t(f)]) << "frame " << f;
      free += held[size_t(f)] == 0;
    }
    EXPECT_EQ(getNbFreeFrames(), free);
  }
  struct Ddr {
    char kind;  // 'B' begin, 'R' record, 'E' end
    int32_t value;
    bool operator==(const Ddr&) const = default;
  };
  static inline std::vector<int32_t> served, written, renders, saves, loadAsked;
  static inline std::vector<Ddr> ddr;
  static inline int backups = 0, restores = 0, resets = 0, defaultKeys = 0;
  static inline int32_t checkAnswer = 1;
  static inline std::function<void(int32_t)> onRender;

  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(W, H);
    prefposition(0, W - 1, 0, H - 1);
    noborder();
    window = winopen("module");
    RGBmode();
    doublebuffer();
    gconfig();
    GraphicsMaxX = W - 1;
    GraphicsMaxY = H - 1;
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<ScriptedPen>(); };
    PointerDevice = -1;
    // The pointer's second of rest after it starts and ends passes at once.
    PointerNap = [](long) { return sginap(0); };
    PointerInit();
  }
  static void TearDownTestSuite() {
    PointerUnInit();
    PointerNap = sginap;
    winclose(window);
  }

  void SetUp() override {
    VolumeFixture::SetUp();
    openStore();
    served.clear(), written.clear(), renders.clear(), saves.clear(), loadAsked.clear(), ddr.clear();
    backups = restores = resets = defaultKeys = 0;
    checkAnswer = 1;
    onRender = nullptr;
    ScriptedPen::script.clear();
    ScriptedPen::beforeRead = nullptr;
    ScriptedPen::last = {0, 0, 0};
    ReProcess = 0;
    PointerRead();

    ReelInit();
    ModelNeighbourHooks& m = ModelNeighbours;
    m = ModelNeighbourHooks{};
    m.incFrameRef = [](int32_t f) { incFrameRef(f); };
    m.decFrameRef = [](int32_t f) { decFrameRef(f); };
    m.allocFreeFrame = [] { return ::allocFreeFrame(); };
    m.FrameByteSize = &FrameByteSize;
    m.ReadFrame = [](int32_t no, void* b) {
      ::ReadFrame(no, b);
      served.push_back(int32_t(be::get32(static_cast<uint8_t*>(b))));
    };
    m.WriteFrame = [](int32_t no, void* b) {
      ::WriteFrame(no, b);
      written.push_back(no);
    };
    DesktopWireModelHooks(m);
    DdrProcessWatch.Begin = [] { ddr.push_back({'B', 0}); };
    DdrProcessWatch.RecordFrame = [](void*, int32_t f) { ddr.push_back({'R', f}); };
    DdrProcessWatch.End = [](int32_t flag, int32_t n) { ddr.push_back({'E', flag * 1000 + n}); };

    for (int i = 0; i < 5; ++i) {
      buffers[i].assign(size_t(FramePageSize), 0);
      pointers[i] = buffers[i].data();
      ModuleNeighbours.Frame[i] = &pointers[i];
    }
    ModuleFrameNumeric = {{1}, {1}, {10000}, 1};
    ModuleFramesNumeric = {{10}, {1}, {10000}, 1};
    ModuleAutoKeyMode = 1;
    ModuleUpdateMode = 1;

    info = ModuleInfoStruct{};
    info.name = "Test";
    info.quick = 1;
    info.render = [](int32_t f, int32_t) {
      renders.push_back(f);
      std::memcpy(ModuleInfo->result, ModuleInfo->buffer[0], size_t(FrameByteSize));
      if (onRender) onRender(f);
    };
    info.save = [](int32_t index, ClipFrame*) { saves.push_back(index); };
    info.backup = [](int32_t save) { ++(save ? backups : restores); };
    info.reset = [](ModuleInfoStruct*) { ++resets; };
    info.defaultKeys = [](int32_t) { ++defaultKeys; };
    editor = CeAllocate();
    opacity = ChAllocate("Opacity");
    CeAddChannel(editor, opacity);
    CeSetCurrentChannel(editor, opacity);
    param.channel = opacity;
    // The callback's data is the channel's client data: the parameter's field.
    ChSetUpdateCallback(opacity, ModuleUpdateCallback, &param);
    info.channelEditor = editor;
    ModuleInit(&info, 3);
    DestinationReel = 5;
    DestinationClip = -1;
    pickRow = MenuFunctionRecord{"TestOpacity", MENU_FLOAT, 0x206, &param, Module_NC_Param, nullptr, 0, nullptr,
                                 MenuPickRect, nullptr};
  }

  void TearDown() override {
    ReProcess = 0;
    PickItem = nullptr;
    PickFunction = nullptr;
    // The module's viewer would show it again with no module: it shows nothing.
    ViewingSetDisplayFunction(nullptr);
    ModuleInfo = nullptr;
    ScriptedPen::beforeRead = nullptr;
    instFrameRefMapNoFrameHandler(nullptr);
    DdrProcessWatch = DdrProcessWatchers{};
    ModuleNeighbours = ModuleNeighbourHooks{};
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
    CeDispose(&editor);
    ModelNeighbours = ModelNeighbourHooks{};
    VolumeFixture::TearDown();
  }

  // A partition of StoreWidth x StoreHeight frames on a file volume, with the geometry
  // published.
  void openStore() {
    device = dir.path + "/volume";
    clips = dir.path + "/clips";
    mkdir(clips.c_str(), 0700);
    const uint64_t blocks =
        (uint64_t(StoreWidth) * uint64_t(StoreHeight) * 3 + 16 + FS_BLOCK_SIZE - 1) / FS_BLOCK_SIZE;
    const uint64_t bytes =
        std::max(uint64_t(8) << 20, uint64_t(StoreFrames) * blocks * FS_BLOCK_SIZE + (uint64_t(4) << 20));
    ASSERT_EQ(OpenVolume(device.c_str(), bytes, 1, 1), 0);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), uint32_t(uint64_t(StoreFrames) * blocks), first,
                               StoreWidth, StoreHeight, 3, 1.0f, 1.0f, 3, 0),
              0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    ScreenMAX_X = W - 1;
    ScreenMAX_Y = H - 1;
    MenuFrameCenterX = 320;
    MenuFrameCenterY = 400;
    // A frame larger than the window gets a screen it fits on whole.
    if (StoreWidth > W || StoreHeight > H) {
      ScreenMAX_X = int16_t(StoreWidth + 511), ScreenMAX_Y = int16_t(StoreHeight + 443);
      MenuFrameCenterX = int16_t((ScreenMAX_X + 1) / 2), MenuFrameCenterY = int16_t((ScreenMAX_Y + 1) / 2);
    }
    Tiles = 0;
    ZevezAzavePartition = 0;
    FramesMainPid = getpid();
    FramesSetGeometry(1);
  }

  // An input clip on a reel: n new frames of the store, each holding its own number.
  ClipRecord* input(int16_t reel, int32_t n) {
    ClipRecord* rec = ReelDoAllocateClip(reel, n, -1);
    std::vector<uint8_t> picture(size_t(FramePageSize), 0);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t no = ::allocFreeFrame();
      EXPECT_GE(no, FramesDataFrames);
      be::put32(picture.data(), uint32_t(no));
      ::WriteFrame(no, picture.data());
      rec->Frame[i].No = no;
    }
    return rec;
  }
  // The frame number entry i of a clip holds.
  static int32_t no(const ClipRecord* clip, int32_t i) { return clip->Frame[i].No; }
  void enter(int32_t n1, int32_t n2) {
    info.clip[0] = input(1, n1);
    info.clip[1] = input(2, n2);
    ModuleSetup(&info);
    served.clear();
  }
  // The number the result clip's entry i carries, read back from the store.
  int32_t resultFrame(int32_t i) {
    std::vector<uint8_t> picture(size_t(FramePageSize), 0);
    ::ReadFrame(DestinationClipPtr->Frame[i].No, picture.data());
    return int32_t(be::get32(picture.data()));
  }
  // Pen samples: pressed at (x, y) with raw pressure, then released.
  static void pen(std::initializer_list<PenSample> samples) {
    for (const PenSample& s : samples) ScriptedPen::script.push_back(s);
  }
  // Runs a play with a press coming after `pressAfter` pointer reads, which ends a play that
  // would not end by itself; the reads it took. The press is not handed on.
  static int playPressedAfter(void (*play)(), int pressAfter) {
    int reads = 0;
    ScriptedPen::beforeRead = [&] {
      if (++reads == pressAfter && ScriptedPen::script.empty()) pen({{10, 10, 1018}});
    };
    play();
    ScriptedPen::beforeRead = nullptr;
    ScriptedPen::script.clear();
    ReProcess = 0;
    return reads;
  }
  // The parameter field's row, picked as a module's menu would.
  void pickParam() {
    PickFunction = &pickRow;
  }
  static int32_t errorOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const ErrorUnwind& e) {
      return e.number ? e.number : ERROR_Number;
    }
    return 0;
  }

  // What a module's pick row first waits for on the desktop, as {ClipSelectFlag,
  // ReelSelectFlag} at that wait, which is abandoned; {-1, -1} when it asked nothing or did not
  // end silently.
  struct PickWait {
    int32_t clip, reel;
  };
  static PickWait firstPickWait(void (*pick)()) {
    static PickWait seen;
    seen = {-1, -1};
    void (*const kept)() = ShellNeighbours.QueueCheck;
    ShellNeighbours.QueueCheck = [] {
      seen = {ClipSelectFlag, ReelSelectFlag};
      ErrorAbort();
    };
    const int32_t error = errorOf(pick);
    ShellNeighbours.QueueCheck = kept;
    ClipSelectFlag = ReelSelectFlag = ClipSelectResetFlag = 0;
    return error == 0 ? seen : PickWait{-1, -1};
  }

  // A result frame whose entry cannot be made, each way the destination clip can refuse it
  // after the first frame (gone: 113; its entry array at its limit: 323): the run ends with
  // that error after the one frame written, and the store keeps no frame that no entry holds.
  // `prepare` sets the module up before each run.
  static void expectABrokenResultClipKeepsNoFrame(const std::function<void()>& prepare,
                                                  const std::function<void()>& process) {
    for (const BrokenResultClip::Way& c : BrokenResultClip::ways) {
      SCOPED_TRACE(c.name);
      prepare();
      BrokenResultClip::noClip = c.noClip;
      DdrProcessWatch.RecordFrame = BrokenResultClip::breakAfterFirst;
      const int32_t error = errorOf(process);
      BrokenResultClip::mend();
      EXPECT_EQ(error, c.error);
      ASSERT_NE(DestinationClipPtr, nullptr);
      EXPECT_EQ(DestinationClipPtr->Frames, 1);
      expectCountsMatchHolders();
    }
  }

  static inline int32_t window = -1;
  ModuleInfoStruct info;
  ModuleParamRecord param{{{.FloatValue = 0}, {.FloatMin = -1000}, {.FloatMax = 1000}, 1}, nullptr};
  ChannelEditorStruct* editor = nullptr;
  ChannelStruct* opacity = nullptr;
  MenuFunctionRecord pickRow;
  std::vector<uint8_t> buffers[5];
  uint8_t* pointers[5] = {};
};
