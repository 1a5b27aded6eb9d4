// The video dump on the simulated Galileo board and disk recorder, over a real frame store of
// 720 x 486 frames: a clip dumped out and back, pacing and the recorder loop, an interrupted
// dump in, a worker that dies mid-dump, the menu rows, burn-in through the z-buffer and the
// dither through the accumulation buffer.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "imgproc/ip.h"
#include "imgproc/mp.h"
#include "imgproc/ip_buffer.h"
#include "model/libclip.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"
#include "platform/process/process.h"
#include "platform/vl/vl.h"
#include "tests/text/gfont/font_library_fixture.h"
#include "model/clip.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "base/neighbours.h"
#include "shell/graphics.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "tests/imgproc/kernel_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/frames_named.h"
#include "tests/support/replay_pointer.h"
#include "tests/vtr/ddr_sim.h"
#include "tests/zevezazave/fixtures.h"
#include "vtr/video.h"
#include "vtr/videodump.h"
#include "vtr/videogalileo.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"
#include "frames/memory.h"

namespace {

constexpr int ScreenW = 1280, ScreenH = 1024, FW = 720, FH = 486;
constexpr uint32_t FrameBlocks = (FW * FH * 3 + 16 + 511) / 512;
constexpr int PoolBuffers = 8;

// The dump's naps by length; the main process and the worker both nap.
std::mutex NapsLock;
std::map<long, int> Naps;
long countNap(long ticks) {
  {
    std::lock_guard g(NapsLock);
    ++Naps[ticks];
  }
  return sginap(ticks > 0 ? 1 : 0);
}
int napsOf(long ticks) {
  std::lock_guard g(NapsLock);
  auto it = Naps.find(ticks);
  return it == Naps.end() ? 0 : it->second;
}
void clearNaps() {
  std::lock_guard g(NapsLock);
  Naps.clear();
}

// The frame-store bytes (blue, green, red) of source frame k: colour in pairs of pixels, as
// 4:2:2 video carries it, inside the video range.
std::vector<uint8_t> source(int32_t k) {
  std::vector<uint8_t> p(size_t(FW) * FH * 3);
  for (int y = 0; y < FH; ++y)
    for (int x = 0; x < FW; ++x) {
      uint8_t* b = &p[(size_t(y) * FW + x) * 3];
      b[0] = uint8_t(40 + (y / 3) % 150);
      b[1] = uint8_t(50 + ((x / 2) * 3 + k * 7) % 140);
      b[2] = uint8_t(60 + k * 6);
    }
  return p;
}

class Dump : public VolumeFixture {
 protected:
  void SetUp() override {
    VolumeFixture::SetUp();
    device = dir.path + "/volume";
    clips = dir.path + "/clips";
    mkdir(clips.c_str(), 0700);
    ASSERT_EQ(OpenVolume(device.c_str(), uint64_t(96) << 20, 1, 1), 0);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 60 * FrameBlocks, first, FW, FH, 3, 1.0f, 1.0f, 3, 0), 0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    ScreenMAX_X = ScreenW;
    ScreenMAX_Y = ScreenH;
    MenuFrameCenterX = 640;
    MenuFrameCenterY = 512;
    GraphicsMaxX = ScreenW - 1;
    GraphicsMaxY = ScreenH - 1;
    Tiles = 0;
    TileCurrent = 0;
    ZevezAzavePartition = 0;
    FramesMainPid = getpid();
    FramesSetGeometry(1);
    ASSERT_EQ(FrameWidth, FW);
    workers.emplace(3);
    pool.assign(size_t(PoolBuffers) * size_t(FramePageSize), 0);
    for (int i = 0; i < PoolBuffers; ++i) buffers[i] = pool.data() + size_t(FramePageSize) * size_t(i);
    savedBuffers = FrameBuffers;
    FrameBuffers = buffers;
    FrameBuffersUsed = used;
    MemoryTotalBuffers = PoolBuffers;
    FrameA = buffers[4], FrameP = buffers[5], FrameQ = buffers[6];
    IP_Init();
    savedIPBuffer = IP_Buffer;
    IP_Buffer = buffers[7];

    ReelInit();
    ModelNeighbourHooks& m = ModelNeighbours;
    m = ModelNeighbourHooks{};
    m.incFrameRef = [](int32_t f) { incFrameRef(f); };
    m.decFrameRef = [](int32_t f) { decFrameRef(f); };
    m.allocFreeFrame = [] { return allocFreeFrame(); };
    DesktopWireModelHooks(m);
    BaseNeighbours.VideoStandard = &standard;
    BaseNeighbours.VideoFieldDominance = &VideoFieldDominance;
    ShellNeighbours.VideoFieldDominance = &VideoFieldDominance;
    DestinationReel = 0;
    DestinationClip = -1;

    unsetenv("DISPLAY");
    setenv("ZELKO_SETMON_LOG", (dir.path + "/setmon.log").c_str(), 1);
    setenv("ZELKO_SETMON_STATE", (dir.path + "/setmon.state").c_str(), 1);
    irisgl::setScreenSize(ScreenW, ScreenH);
    prefposition(0, ScreenW - 1, 0, ScreenH - 1);
    noborder();
    WindowGID = winopen("dump");
    ASSERT_GT(WindowGID, 0);
    RGBmode();
    doublebuffer();
    gconfig();
    defpattern(1, 16, FillPattern);
    defpattern(2, 16, OddFieldPattern);
    defpattern(3, 16, EvenFieldPattern);
    GraphicsRead24 = 1;

    vl::sim::reset();
    saved = {VideoStandard, VideoFieldDominance, VideoInputFormat, VideoOutputFormat, GraphicsRead24};
    VideoDevice = 1;
    VideoStandard = 1;
    VideoFieldDominance = 1;
    VideoInputFormat = VideoOutputFormat = 6;
    VideoInit(0);
    VideoInit(1);
    ShellNeighbours.VideoBufferX = &VideoBufferX;
    ShellNeighbours.VideoBufferY = &VideoBufferY;
    ShellNeighbours.VideoBufferXX = &VideoBufferXX;
    ShellNeighbours.VideoBufferYY = &VideoBufferYY;

    sim.emplace(300, FW, FH);
    sim->boardWidth = FW;
    sim->boardHeight = FH;
    sim->attachBoard();
    VideoNeighbours.DdrRecordFrames = [](int32_t n) { return DdrSim::current()->record(n); };
    VideoDumpNeighbourHooks& d = VideoDumpNeighbours;
    d = VideoDumpNeighbourHooks{};
    d.DdrValid = [] { return int32_t(1); };
    d.DdrFrames = [] { return DdrSim::current()->capacity; };
    d.DdrLoopOff = [] { return DdrSim::current()->loopOff(); };
    d.DdrGoTo = [](int32_t f) { return DdrSim::current()->goTo(f); };
    d.DdrVideoInput1 = [] { return DdrSim::current()->videoIn(1); };
    d.DdrVideoDisk = [] { return DdrSim::current()->videoIn(0); };
    d.DdrLoop = [](int32_t in, int32_t out, float v) { return DdrSim::current()->loop(in, out, v); };
    d.DdrStepForward = [] { return DdrSim::current()->jog(1); };
    d.DdrGetVideoInputPort = [] { return int32_t(0); };
    d.DdrSpeed = &speed;
    clearNaps();
    VideoDumpNap = countNap;
    VideoDumpFrameHook = nullptr;
    DumpDisplayOption = 0;
    D1Dither = 0;
    PointerSuppressed();
    irisgl::detail::pushEvent(LEFTMOUSE, 0);
  }

  void TearDown() override {
    irisgl::detail::pushEvent(LEFTMOUSE, 0);
    VideoDumpNap = sginap;
    VideoDumpFrameHook = nullptr;
    VideoDumpNeighbours = VideoDumpNeighbourHooks{};
    VideoNeighbours = VideoNeighbourHooks{};
    ShellNeighbours.VideoBufferX = ShellNeighbours.VideoBufferY = nullptr;
    ShellNeighbours.VideoBufferXX = ShellNeighbours.VideoBufferYY = nullptr;
    ShellNeighbours.VideoFieldDominance = nullptr;
    BaseNeighbours = BaseNeighbourHooks{};
    sim.reset();
    UnInitVideoGalileo();
    vl::sim::reset();
    VideoDevice = -1;
    // The standard, dominance and formats go back: a later capture kept the second field first.
    VideoStandard = saved.standard, VideoFieldDominance = saved.dominance;
    VideoInputFormat = saved.input, VideoOutputFormat = saved.output;
    GraphicsRead24 = saved.read24;
    winclose(WindowGID);
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) {
        const int16_t before = Reel[r].ClipCount;
        ClipDelete(r, int16_t(before - 1));
        if (Reel[r].ClipCount == before) ClipDoDelete(r, int16_t(before - 1));
      }
    ReelInit();
    ModelNeighbours = ModelNeighbourHooks{};
    FrameA = FrameP = FrameQ = nullptr;
    IP_Buffer = savedIPBuffer;
    FrameBuffers = savedBuffers;
    FrameBuffersUsed = nullptr;
    MemoryTotalBuffers = MemoryNamedBuffers;
    workers.reset();
    CloseVolume();
  }

  // A clip of n source frames at the end of reel 0.
  static ClipRecord* sourceClip(int32_t n) {
    ClipRecord* rec = ReelAllocateClip(0, n, Reel[0].ClipCount ? int16_t(Reel[0].ClipCount - 1) : -1);
    std::vector<uint8_t> page(static_cast<size_t>(FramePageSize));
    for (int32_t i = 0; i < n; ++i) {
      rec->Frame[i].No = allocFreeFrame();
      std::vector<uint8_t> p = source(i);
      std::copy(p.begin(), p.end(), page.begin());
      WriteFrame(rec->Frame[i].No, page.data());
    }
    return rec;
  }
  static std::vector<uint8_t> read(int32_t frame) {
    std::vector<uint8_t> p(static_cast<size_t>(FramePageSize));
    ReadFrame(frame, p.data());
    p.resize(size_t(FW) * FH * 3);
    return p;
  }
  static int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
  }

  int32_t dumpOut(ClipRecord* clip, int32_t start) {
    static DumpOutContext context;
    return RecordClipProcess(&context, clip->Frame, clip->Frames, FrameBufferX, FrameBufferXX, FrameBufferY,
                             FrameBufferYY, FrameWidth, FrameHeight, VideoWidth, VideoHeight, VideoBufferX,
                             VideoBufferY, VideoDevice, start, WindowGID, VideoDumpOutMessage, Tiles, TileCurrent,
                             D1Dither, speed, FrameA);
  }
  int32_t dumpIn(int32_t count, int32_t start) {
    static DumpInContext context;
    sim->videoIn(0);
    vgSetupVidToMem();
    return InputClipProcess(&context, count, 0, int16_t(Reel[0].ClipCount - 1), nullptr, start, FrameBufferX,
                            FrameBufferXX, FrameBufferY, FrameBufferYY, WindowGID, TileCurrent, VideoDevice,
                            VideoDumpInMessage, FrameP, FrameQ);
  }
  static int32_t raised(const std::function<void()>& f, std::string* text = nullptr) {
    try {
      f();
    } catch (const ErrorUnwind& e) {
      if (text) *text = ERROR_Buffer;
      return e.number ? e.number : -1;
    }
    return 0;
  }

  std::string device, clips;
  int32_t standard = 1;
  float speed = 0;
  std::optional<Workers> workers;
  std::optional<DdrSim> sim;
  std::vector<uint8_t> pool;
  uint8_t* buffers[PoolBuffers] = {};
  int32_t used[PoolBuffers] = {};
  uint8_t** savedBuffers = nullptr;
  void* savedIPBuffer = nullptr;
  struct {
    int32_t standard, dominance, input, output, read24;
  } saved{};
};

TEST_F(Dump, ClipOutAndBackStaysWithinTwoLevels) {
  ClipRecord* clip = sourceClip(20);
  ASSERT_EQ(dumpOut(clip, 5), 0);
  for (int32_t k = 0; k < 20; ++k) ASSERT_FALSE(sim->frame(5 + k).empty()) << "recorder frame " << 5 + k;
  EXPECT_TRUE(sim->frame(25).empty()) << "nothing past the clip";

  ASSERT_EQ(dumpIn(20, 5), 0);
  ClipRecord* back = Clip[0][Reel[0].ClipCount - 1];
  ASSERT_NE(back, clip);
  ASSERT_EQ(back->Frames, 20);
  for (int32_t k = 0; k < 20; ++k) {
    EXPECT_LE(maxDifference(read(back->Frame[k].No), source(k)), 2) << "frame " << k;
    EXPECT_EQ(back->Frame[k].Bytes[3], uint8_t(k % 30)) << "entry timecode counted from 00:00:00:00";
  }
  EXPECT_EQ(VideoDumpWorkerStatus.load(), -1);
  EXPECT_EQ(VideoDumpInProgress.load(), 0);
  EXPECT_EQ(ProcessChildren(), 0);
}

// Every frame after the first waits 6 ticks plus the whole part of 4 x DdrSpeed, held to the
// longest pause a long counts; the recorder then loops over the frames shown.
TEST_F(Dump, OutPacesFramesAndLoopsTheRecorderOverThem) {
  const struct {
    int32_t frames;
    float speed;
    long extra;
  } cases[] = {{3, 1.0f, 4},          {4, 2.0f, 8},           {1, 1.0f, 4},
               {2, 0.3f, 1},          {2, 1e30f, LONG_MAX},   {2, FLT_MAX, LONG_MAX},
               {2, HUGE_VALF, LONG_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames at speed " << c.speed);
    ClipRecord* clip = sourceClip(c.frames);
    speed = c.speed;
    clearNaps();
    sim->clearLog();
    ASSERT_EQ(dumpOut(clip, 7), 0);
    EXPECT_EQ(napsOf(6), c.frames - 1);
    EXPECT_EQ(napsOf(c.extra), c.frames - 1);
    const std::vector<std::string> log = sim->log();
    const std::string loop = "loop 7 " + std::to_string(7 + c.frames - 1) + " 0";
    EXPECT_NE(std::find(log.begin(), log.end(), loop), log.end()) << loop;
    EXPECT_EQ(log.back(), "loop off");
  }
}

TEST_F(Dump, DisplayOptionOpensNoWindow) {
  ClipRecord* clip = sourceClip(2);
  for (int32_t option : {0, 1}) {
    DumpDisplayOption = option;
    std::vector<int32_t> windows;
    static std::vector<int32_t>* seen;
    seen = &windows;
    VideoDumpFrameHook = [](int32_t) { seen->push_back(VideoDumpWindow); };
    ASSERT_EQ(dumpOut(clip, 0), 0);
    ASSERT_EQ(windows.size(), 2u);
    for (int32_t w : windows) EXPECT_EQ(w < 0, option == 1) << "option " << option;
    EXPECT_EQ(VideoDumpWindow, -1) << "closed at the end";
  }
}

TEST_F(Dump, InterruptedDumpInKeepsTheFramesDone) {
  ClipRecord* clip = sourceClip(20);
  ASSERT_EQ(dumpOut(clip, 0), 0);
  const int32_t freeBefore = getNbFreeFrames();
  VideoDumpFrameHook = [](int32_t i) {
    if (i == 9) irisgl::detail::pushEvent(LEFTMOUSE, 1);
  };
  EXPECT_EQ(dumpIn(20, 0), VideoDumpInterrupted);
  irisgl::detail::pushEvent(LEFTMOUSE, 0);
  ClipRecord* back = Clip[0][Reel[0].ClipCount - 1];
  ASSERT_EQ(back->Frames, 10);
  EXPECT_EQ(getNbFreeFrames(), freeBefore - 10) << "the ten frames not captured are free again";
  for (int32_t k = 0; k < 10; ++k) EXPECT_LE(maxDifference(read(back->Frame[k].No), source(k)), 2) << "frame " << k;
  EXPECT_EQ(ProcessChildren(), 0);
}

// A worker that ends early, killed or failing, ends the dump with the error instead of a hang.
TEST_F(Dump, DeadWorkerEndsTheDumpWithTheError) {
  ClipRecord* clip = sourceClip(20);
  // Frames cost as little as they can, so that the time measured is the dump's own.
  DumpDisplayOption = 1;
  VideoNeighbours.DdrRecordFrames = [](int32_t) { return int32_t(0); };
  for (bool in : {false, true}) {
    SCOPED_TRACE(in ? "dump in" : "dump out");
    static std::chrono::steady_clock::time_point killed;
    VideoDumpFrameHook = [](int32_t i) {
      if (i != 5) return;
      killed = std::chrono::steady_clock::now();
      ProcessKill(VideoDumpWorkerStatus.load(), SIGKILL);
    };
    std::string text;
    const int32_t n = raised([&] { in ? dumpIn(20, 0) : dumpOut(clip, 0); }, &text);
    const auto took = std::chrono::steady_clock::now() - killed;
    EXPECT_NE(n, 0);
    EXPECT_NE(text.find("failed to dump frame"), std::string::npos) << text;
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(VideoDumpWorkerStatus.load(), -1);
    EXPECT_EQ(ProcessChildren(), 0);
    EXPECT_EQ(VideoDumpWindow, -1);
  }
  // A board that refuses the capture ends the capture worker the same way.
  vl::sim::failCall("vlCreateBuffer");
  VideoDumpFrameHook = nullptr;
  std::string text;
  EXPECT_NE(raised([&] { dumpIn(5, 0); }, &text), 0);
  EXPECT_NE(text.find("failed to dump frame"), std::string::npos) << text;
}

// Dump out is started by a click on the clip to send, and a pick returns with its press still
// held; with a mouse a held button is a stop, so the dump lets the press go before it starts.
// The replay script is read once a process, at the first poll: the case runs in a process of
// its own, handed its script in ZELKO_DUMP_EVENTS, which holds at its first "idle" until the
// pick waits; its press is the pick's, taken in while the pick polls.
class DumpReplayed : public Dump {
 protected:
  static void SetUpTestSuite() { TakeReplayScriptFrom("ZELKO_DUMP_EVENTS"); }
};

TEST_F(DumpReplayed, ThePickThatStartsADumpOutDoesNotStopIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteReplayScript("ZELKO_DUMP_EVENTS", ReplayClick);
  EXPECT_EXIT(
      {
        ClipRecord* clip = sourceClip(6);
        UseReplayMouse("ZELKO_DUMP_EVENTS");
        // The pick lands on the clip; the script's press, taken in meanwhile, is the pick's.
        ShellNeighbours.QueueCheck = [] {
          SelectedReel = 0;
          SelectedClip = int16_t(Reel[0].ClipCount - 1);
          SelectedFrame = 0;
          ClipSelectFlag = 0;
          PointerReProcess(0, 0);
        };
        const int32_t r = raised([] { DumpClipOut(); });
        int32_t sent = 0;
        for (int32_t k = 0; k < 6; ++k) sent += sim->frame(k).empty() ? 0 : 1;
        std::fprintf(stderr, "[result %d, front %d, %d frames sent]\n", int(r), int(FrontClipPtr == clip), int(sent));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "\\[result 0, front 1, 6 frames sent\\]");
}

// A clip ending past the recorder's capacity asks first: no leaves the recorder untouched,
// yes dumps what fits.
TEST_F(Dump, OutPastTheRecorderAsksFirst) {
  ClipRecord* clip = sourceClip(4);
  sim->capacity = 3;
  NumericRecord start = {{0}, {0}, {2147483647}, 1.0f};
  VideoDumpSetStartFrameField(&start);
  sim->clearLog();
  irisgl::detail::pushEvent(NKEY, 1);
  EXPECT_EQ(raised([&] { DumpClipOutClip(clip); }), VideoDumpDeclined);
  irisgl::detail::pushEvent(NKEY, 0);
  EXPECT_TRUE(sim->log().empty()) << sim->log().front();
  EXPECT_EQ(VideoDumpInProgress.load(), 0);

  // Y pressed and let go before the question looks: the kept press answers it, and the
  // release is seen at the next look.
  static double pressSeconds = 0;
  irisgl::detail::pressClock = [] { return pressSeconds; };
  irisgl::detail::windowInput(YKEY, 1);
  irisgl::detail::windowInput(YKEY, 0);
  EXPECT_EQ(raised([&] { DumpClipOutClip(clip); }), 0);
  irisgl::detail::pressClock = nullptr;
  for (int32_t k = 0; k < 3; ++k) EXPECT_FALSE(sim->frame(k).empty()) << k;

  VideoDumpNeighbours.DdrValid = nullptr;
  EXPECT_EQ(raised([&] { DumpClipOutClip(clip); }), VideoDumpNoRecorder);
  VideoDumpSetStartFrameField(nullptr);
}

// The fit check counts in 64 bits: a start near the top of the start field still asks before
// a clip that cannot fit (no leaves the recorder untouched), and the recorder's loop ends at
// the last frame number there is.
TEST_F(Dump, OutNearTheTopOfTheFrameNumbersAsksAndLoopsWithin32Bits) {
  ClipRecord* clip = sourceClip(1);
  // Longer clips repeat the one frame.
  std::vector<ClipFrame> entries(1000, clip->Frame[0]);
  ClipRecord repeated = *clip;
  repeated.Frame = entries.data();
  sim->capacity = 749;
  NumericRecord start = {{0}, {0}, {2147483647}, 1.0f};
  VideoDumpSetStartFrameField(&start);
  // A dump that goes ahead stops after its first frame.
  VideoDumpFrameHook = [](int32_t) { VideoDumpAbort.store(1); };
  irisgl::detail::pushEvent(NKEY, 1);
  const struct { int32_t start, frames; bool asks; } cases[] = {{0, 10, false}, {749, 1, true}, {2147483000, 1000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames from " << c.start);
    start.Value = c.start;
    repeated.Frames = c.frames;
    sim->clearLog();
    EXPECT_EQ(raised([&] { DumpClipOutClip(&repeated); }), c.asks ? int32_t(VideoDumpDeclined) : 0);
    EXPECT_EQ(sim->log().empty(), c.asks);
  }
  irisgl::detail::pushEvent(NKEY, 0);
  VideoDumpSetStartFrameField(nullptr);

  VideoDumpFrameHook = nullptr;
  repeated.Frames = 3;
  sim->clearLog();
  ASSERT_EQ(dumpOut(&repeated, 2147483646), 0);
  const std::vector<std::string> log = sim->log();
  const auto loop = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("loop 2", 0) == 0; });
  ASSERT_NE(loop, log.end());
  EXPECT_EQ(*loop, "loop 2147483646 2147483647 0");
}

// Dump in of frames that run past the recorder's last frame asks first, counted in 64 bits:
// no leaves the recorder untouched and makes no clip; frames that fit are dumped in unasked.
TEST_F(Dump, InPastTheRecorderAsksFirst) {
  sim->capacity = 6;
  const NumericRecord savedStart = DumpClipInFrameNumeric, savedFrames = DumpClipInFramesNumeric;
  irisgl::detail::pushEvent(NKEY, 1);
  const struct { int32_t start, frames; bool asks; } cases[] = {
      {4, 2, false}, {4, 4, true}, {6, 1, true}, {2147483000, 1000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames from " << c.start);
    DumpClipInFrameNumeric.Value = c.start;
    DumpClipInFramesNumeric.Value = c.frames;
    const int16_t clips = Reel[0].ClipCount;
    sim->clearLog();
    EXPECT_EQ(raised([] { DumpClipInDestination(); }), c.asks ? int32_t(VideoDumpDeclined) : 0);
    EXPECT_EQ(sim->log().empty(), c.asks);
    ASSERT_EQ(Reel[0].ClipCount, clips + (c.asks ? 0 : 1));
    if (!c.asks) {
      EXPECT_EQ(Clip[0][DestinationClip]->Frames, c.frames);
    }
    EXPECT_EQ(VideoDumpInProgress.load(), 0);
  }
  irisgl::detail::pushEvent(NKEY, 0);
  DumpClipInFrameNumeric = savedStart, DumpClipInFramesNumeric = savedFrames;
}

TEST_F(Dump, DumpInWithoutRoomCreatesNothing) {
  const int16_t clipsBefore = Reel[0].ClipCount;
  EXPECT_EQ(dumpIn(getNbFreeFrames() + 1, 0), VideoDumpNoFreeFrames);
  EXPECT_EQ(Reel[0].ClipCount, clipsBefore);
  EXPECT_EQ(ProcessChildren(), 0);
}

// Paths whose drain is memory: the dump in's video-to-memory path.
int memoryDrainPaths() {
  int n = 0;
  for (const auto& p : vl::sim::paths())
    if (vl::sim::nodeKind(p.drain) == VL_MEM) ++n;
  return n;
}

// A dump in that stops at its set-up ends the video-to-memory path set up for it, and lets
// the workers and the dump go; with room again a dump in works.
TEST_F(Dump, DumpInStoppedAtSetUpLeavesNoMemoryPath) {
  const struct {
    const char* what;
    bool recorderFails, reelFull;
    int32_t result;  // returned, or the error raised
  } rows[] = {{"not enough free frames", false, false, VideoDumpNoFreeFrames},
              {"recorder cannot go to the start", true, false, 7},
              {"the destination reel is full", false, true, 322}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.recorderFails) VideoDumpNeighbours.DdrGoTo = [](int32_t) { return int32_t(7); };
    if (r.reelFull)
      while (Reel[0].ClipCount < ReelClipLimit) ReelDoAllocateClip(0, 0, -1);
    const int16_t clips = Reel[0].ClipCount;
    const int32_t free = getNbFreeFrames();
    int32_t result = 0;
    const int32_t error = raised([&] { result = dumpIn(r.recorderFails || r.reelFull ? 1 : free + 1, 0); });
    EXPECT_EQ(error ? error : result, r.result);
    VideoDumpNeighbours.DdrGoTo = [](int32_t f) { return DdrSim::current()->goTo(f); };
    EXPECT_EQ(memoryDrainPaths(), 0);
    EXPECT_EQ(ProcessChildren(), 0);
    EXPECT_EQ(MpRestricted, 0);
    EXPECT_EQ(VideoDumpIn, nullptr);
    EXPECT_EQ(Reel[0].ClipCount, clips);
    EXPECT_EQ(getNbFreeFrames(), free);
    while (Reel[0].ClipCount) ClipDoDelete(0, int16_t(Reel[0].ClipCount - 1));
  }
  EXPECT_EQ(dumpIn(2, 0), 0);
  ASSERT_EQ(Reel[0].ClipCount, 1);
  EXPECT_EQ(Clip[0][0]->Frames, 2);
}

// The dump in's nap that presses the pointer once the capture worker's transfer has begun:
// the main process's naps only, as input comes to the main process.
long pressWhileCapturing(long ticks) {
  if (pid_t(syscall(SYS_gettid)) == getpid())
    for (const auto& p : vl::sim::paths())
      if (p.id == InputMemPath && p.active) irisgl::detail::pushEvent(LEFTMOUSE, 1);
  return countNap(ticks);
}

// A board transfer that never ends ends the dump instead of hanging it. Out, the main
// process's wait gives up after the event wait's time on the retrace counter (moved here only
// by the wait's reads of it), and the dump fails; in, the capture worker gives up the same way,
// or at once when the pointer interrupts the dump (the counter then stands still).
TEST_F(Dump, StalledBoardTransferEndsTheDump) {
  ClipRecord* clip = sourceClip(10);
  ASSERT_EQ(dumpOut(clip, 0), 0);
  DumpDisplayOption = 1;
  const struct {
    const char* what;
    bool in, pointer;
  } rows[] = {{"dump out", false, false}, {"dump in", true, false}, {"dump in, pointer pressed", true, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.pointer) {
      vl::sim::stepRetrace(true);
      vl::sim::stallTransfers(1);  // the first capture
      VideoDumpNap = pressWhileCapturing;
    } else {
      ASSERT_TRUE(vl::sim::stepByWaits(dir.path + "/retrace"));
      VideoDumpFrameHook = [](int32_t i) {
        if (i == 2) vl::sim::stallTransfers(1);
      };
    }
    // A board that stops answering polls ends an unbounded wait as a failure, not a hang.
    vl::sim::failCall("vlPending", 100000);
    sim->clearLog();
    std::string text;
    int32_t result = -1;
    const int32_t raisedNumber = raised([&] { result = r.in ? dumpIn(10, 0) : dumpOut(clip, 0); }, &text);
    vl::sim::failCall("vlPending", 1000000);
    VideoDumpNap = countNap;
    VideoDumpFrameHook = nullptr;
    irisgl::detail::pushEvent(LEFTMOUSE, 0);
    if (r.pointer) {
      EXPECT_EQ(raisedNumber, 0) << text;
      EXPECT_EQ(result, VideoDumpInterrupted);
      for (const std::string& l : sim->log()) EXPECT_NE(l.rfind("jog", 0), 0u) << "a frame handed after the abort";
    } else {
      EXPECT_NE(raisedNumber, 0);
      EXPECT_NE(text.find("failed to dump frame"), std::string::npos) << text;
    }
    EXPECT_EQ(VideoDumpWorkerStatus.load(), -1);
    EXPECT_EQ(ProcessChildren(), 0);
    EXPECT_EQ(vl::sim::buffersAlive(), 0);
    EXPECT_EQ(memoryDrainPaths(), 0);
  }
}

TEST_F(Dump, EnablingActivatesOnlyTheDumpRows) {
  auto row = [](const char* name) -> MenuFunctionRecord* {
    for (MenuFunctionRecord* r = RecordMenuFunctions; r->Name[0]; ++r)
      if (!std::strcmp(r->Name, name)) return r;
    return nullptr;
  };
  ASSERT_NE(row("DumpClipIn"), nullptr);
  ASSERT_NE(row("BurnTC"), nullptr);
  EnableVideoDumpMenu();  // the board's start, again
  for (const char* name : {"DumpClipIn", "DumpClipOut"}) {
    EXPECT_EQ(row(name)->Attributes, 0x409au) << name;
    EXPECT_TRUE(row(name)->Action.Plain) << name;
  }
  EXPECT_EQ(row("BurnTC")->Attributes, 0x29au);
  NumericRecord field = {{42}, {0}, {2147483647}, 1.0f};
  VideoDumpSetStartFrameField(&field);
  EXPECT_EQ(VideoDumpOutStartFrame(), 42);
  VideoDumpSetStartFrameField(nullptr);
}

// The frame area of the back buffer, bottom row first, in pixel memory (bytes A, B, G, R).
std::vector<uint8_t> backArea() {
  std::vector<uint8_t> px(size_t(FrameBufferWidth) * FrameBufferHeight * 4);
  readsource(SRC_BACK);
  pixmode(PM_SIZE, 32);
  lrectread(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, reinterpret_cast<uint32_t*>(px.data()));
  readsource(SRC_AUTO);
  return px;
}

// Pixel (x, y) of the screen lies on fill pattern 1.
bool onPattern(int x, int y) { return (FillPattern[y % 16] >> (15 - x % 16)) & 1; }

TEST_F(Dump, DitherMovesEachComponentByTheValueInThePatternLayout) {
  for (int32_t value : {1, 7}) {
    SCOPED_TRACE(value);
    const int w = FrameBufferWidth, h = FrameBufferHeight;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    // Components at the ends of the range as well as inside it.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &px[(size_t(y) * w + x) * 4];
        p[0] = 0xFF;
        p[1] = uint8_t((x * 7) % 256);
        p[2] = uint8_t(y % 2 ? 255 : 0);
        p[3] = uint8_t((x + y) % 256);
      }
    frontbuffer(0);
    backbuffer(1);
    scrmask(0, ScreenW - 1, 0, ScreenH - 1);
    pixmode(PM_SIZE, 32);
    lrectwrite(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, reinterpret_cast<const uint32_t*>(px.data()));
    D1DitherValueNumeric.Value = value;
    // The dither keeps its copy apart from the read buffer the dump-out reader fills.
    std::memset(IP_Buffer, 0x5A, size_t(FramePageSize));
    D1DitherFrame();
    EXPECT_TRUE(std::all_of(static_cast<uint8_t*>(IP_Buffer), static_cast<uint8_t*>(IP_Buffer) + FramePageSize,
                            [](uint8_t b) { return b == 0x5A; }));
    const std::vector<uint8_t> out = backArea();
    int wrong = 0;
    for (int y = 0; y < h && wrong < 5; ++y)
      for (int x = 0; x < w && wrong < 5; ++x) {
        const int by = onPattern(FrameBufferX + x, FrameBufferY + y) ? -value : value;
        for (int k = 1; k < 4; ++k) {
          const size_t at = (size_t(y) * w + x) * 4 + size_t(k);
          const int want = std::clamp(int(px[at]) + by, 0, 255);
          if (int(out[at]) != want) {
            ADD_FAILURE() << "pixel " << x << "," << y << " byte " << k << " gives " << int(out[at]) << ", wants "
                          << want;
            ++wrong;
          }
        }
      }
  }
  D1DitherValueNumeric.Value = 1;
}

TEST_F(Dump, BurnInChangesOnlyTheTextAndStarsOneField) {
  ClipRecord* front = sourceClip(2);
  ASSERT_NE(front->SoftClip, nullptr);
  const RecordFontScope record;
  ASSERT_NE(record.font, nullptr) << "the record face of fonts-urw-base35";
  for (int32_t dominance : {1, 0}) {
    SCOPED_TRACE(dominance);
    VideoFieldDominance = dominance;
    BurnTCClip(front, 0, int16_t(Reel[0].ClipCount - 1));
    ClipRecord* dest = Clip[0][Reel[0].ClipCount - 1];
    ASSERT_NE(dest, front);
    ASSERT_EQ(dest->Frames, 2);
    for (int32_t i = 0; i < 2; ++i) {
      const std::vector<uint8_t> in = source(i), out = read(dest->Frame[i].No);
      EXPECT_NE(dest->Frame[i].No, front->Frame[i].No);
      char text[32] = "";
      FrameCodeModes mode = FCM_DEFAULT;
      softGetTimecode(front->SoftClip, 1, i, text, &mode);
      ASSERT_GT(std::strlen(text), 0u);
      GFont* font = GFontSetSize(GFontCopy(recordFont), float(BurnTCHeightNumeric.Value), 0);
      const int textWidth = int(std::ceil(GFontStrWid(font, text)));
      const std::string starred = std::string(text) + " *";
      const int starredWidth = int(std::ceil(GFontStrWid(font, starred.c_str())));
      GFontFree(font);
      const int left = BurnTCLeftNumeric.Value, bottom = BurnTCBottomNumeric.Value;
      int changed = 0, starRows[2] = {0, 0};
      for (int y = 0; y < FH; ++y)
        for (int x = 0; x < FW; ++x) {
          const size_t at = (size_t(y) * FW + x) * 3;
          if (!std::memcmp(&in[at], &out[at], 3)) continue;
          ++changed;
          const bool inBox = x >= left - 8 && x <= left + starredWidth + 8 && y >= bottom - 30 &&
                             y <= bottom + int(BurnTCHeightNumeric.Value) + 8;
          EXPECT_TRUE(inBox) << "pixel " << x << "," << y << " outside the text changed";
          if (x > left + textWidth + 8) ++starRows[(FrameBufferY + y) % 2];
          if (!inBox) return;
        }
      EXPECT_GT(changed, 100) << "frame " << i;
      // Pattern 2 keeps the rows of even screen lines, pattern 3 the odd ones.
      const int kept = dominance == 1 ? 0 : 1;
      EXPECT_GT(starRows[kept], 10) << "frame " << i;
      EXPECT_EQ(starRows[1 - kept], 0) << "frame " << i;
      char destText[32] = "";
      softGetTimecode(dest->SoftClip, 1, i, destText, &mode);
      EXPECT_STREQ(destText, text);
    }
  }
}

// The result clip of a burn-in, from the second frame's progress message on, unable to take
// one more entry; mend() puts its counts back.
struct RefusingResult {
  static inline int draws = 0;
  static inline ClipRecord* clip = nullptr;
  static inline int32_t frames = 0, allocated = 0;
  static void drawn(const char*) {
    if (++draws != 2 || clip) return;
    clip = DestinationClipPtr, frames = clip->Frames, allocated = clip->Allocated;
    clip->Frames = clip->Allocated = INT32_MAX;
  }
  static void mend() {
    if (clip) clip->Frames = frames, clip->Allocated = allocated;
    clip = nullptr;
  }
};

// A burn-in ended by an error leaves every frame it took named by its result clip.
TEST_F(Dump, BurnInEndedByAnErrorLeavesNoFrameOutsideAClip) {
  ClipRecord* front = sourceClip(2);
  const RecordFontScope record;
  ASSERT_NE(record.font, nullptr) << "the record face of fonts-urw-base35";
  struct Case {
    const char* name;
    bool refuseSecondEntry;  // else the store refuses the first write
    int32_t error;
  };
  const Case cases[] = {
      {"TheResultRefusesTheSecondEntry", true, 323},
      {"TheFirstWriteFails", false, 116},
  };
  ASSERT_EQ(FramesNoEntryNames(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t before = FramesNoEntryNames();
    RefusingResult::draws = 0;
    MessageDrawBox = c.refuseSecondEntry ? RefusingResult::drawn : nullptr;
    std::optional<FileSizeLimit> full;
    if (!c.refuseSecondEntry) full.emplace(1);
    const int32_t got = raised([&] { BurnTCClip(front, 0, int16_t(Reel[0].ClipCount - 1)); });
    full.reset();
    MessageDrawBox = nullptr;
    RefusingResult::mend();
    EXPECT_EQ(got, c.error);
    // Each way, the result keeps the one entry it took.
    EXPECT_EQ(Clip[0][Reel[0].ClipCount - 1]->Frames, 1);
    EXPECT_EQ(FramesNoEntryNames(), before) << "a frame the burn-in took is held by no clip";
  }
}

}  // namespace
