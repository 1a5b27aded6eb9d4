// The Galileo driver on the simulated board: screen paths and the live-input subwindow,
// single-frame and streaming transfers with their UYVY bytes, the event wait, status codes
// of injected failures and the path ids.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "video_fixture.h"
#include "vtr/videogalileo.h"

namespace {

int recorded = 0;
int32_t countRecord(int32_t n) {
  recorded += n;
  return 0;
}
int naps = 0;
long napTicks = 0;
long countNap(long ticks) {
  ++naps;
  napTicks += ticks;
  return 0;
}

// The test's own BT.601 coding of packed pixels (top line first) as UYVY bytes.
std::vector<uint8_t> uyvy(const std::vector<uint32_t>& px, int w, int h) {
  std::vector<uint8_t> out(size_t(w) * h * 2);
  auto y601 = [](uint32_t p) {
    return 16 + (65.738 * px::red(p) + 129.057 * px::green(p) + 25.064 * px::blue(p)) / 256;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; x += 2) {
      uint32_t a = px[size_t(y) * w + x], b = px[size_t(y) * w + x + 1];
      double r = (px::red(a) + px::red(b)) / 2.0, g = (px::green(a) + px::green(b)) / 2.0,
             bl = (px::blue(a) + px::blue(b)) / 2.0;
      uint8_t* o = &out[(size_t(y) * w + x) * 2];
      o[0] = uint8_t(std::lround(128 + (-37.945 * r - 74.494 * g + 112.439 * bl) / 256));
      o[1] = uint8_t(std::lround(y601(a)));
      o[2] = uint8_t(std::lround(128 + (112.439 * r - 94.154 * g - 18.285 * bl) / 256));
      o[3] = uint8_t(std::lround(y601(b)));
    }
  return out;
}

std::vector<uint32_t> pattern(int w, int h, int seed) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[size_t(y) * w + x] = px::pack(uint8_t(x + seed), uint8_t(y * 3 + seed), uint8_t(x ^ y));
  return px;
}

class Galileo : public VideoTest {
 protected:
  static constexpr int W = 800, H = 640, FW = 720, FH = 486;
  int32_t savedPageSize = 0;
  void SetUp() override {
    VideoTest::SetUp();
    irisgl::setScreenSize(W, H);
    prefposition(0, W - 1, 0, H - 1);
    noborder();
    WindowGID = winopen("galileo");
    ASSERT_GT(WindowGID, 0);
    RGBmode();
    doublebuffer();
    gconfig();
    GraphicsMaxX = W - 1;
    GraphicsMaxY = H - 1;
    MenuFrameCenterX = W / 2;
    MenuFrameCenterY = H / 2;
    FrameBufferX = 40;
    FrameBufferXX = 759;
    FrameBufferY = 77;
    FrameBufferYY = 562;
    VideoDevice = 1;
    VideoStandard = 1;
    VideoInputFormat = 6;
    recorded = naps = 0;
    napTicks = 0;
    VideoNeighbours.DdrRecordFrames = countRecord;
    VGNap = countNap;
    vlPathIdCounter = 999999;
    VGSize = {};
    // Frames are copied into frame buffers of a 720 x 486 x 3 partition.
    savedPageSize = FramePageSize;
    FramePageSize = 1052672;
    VideoInit(1);
    ASSERT_NE(vlSvr, nullptr);
  }
  void TearDown() override {
    FramePageSize = savedPageSize;
    if (vlSvr) UnInitVideoGalileo();
    winclose(WindowGID);
    VGNap = sginap;
    // The path count as the program starts: one run up here leaves later paths ids of their own.
    vlPathIdCounter = 999999;
    VideoTest::TearDown();
  }
  // Paths whose source or drain is a screen node.
  static int screenPaths() {
    int n = 0;
    for (const auto& p : vl::sim::paths())
      if (vl::sim::nodeKind(p.source) == VL_SCREEN || vl::sim::nodeKind(p.drain) == VL_SCREEN) ++n;
    return n;
  }
};

TEST_F(Galileo, StartsSendingTheScreenWithCentredOrigin) {
  EXPECT_EQ(VGSize.xyVal.x, FW);
  EXPECT_EQ(VGSize.xyVal.y, FH);
  EXPECT_EQ(VGOrigin.xyVal.x, W / 2 - FW / 2 + 1);
  EXPECT_EQ(VGOrigin.xyVal.y, H - 1 - H / 2 - FH / 2 + 1);
  EXPECT_NE(OutputPath, 0);
  EXPECT_EQ(InputPath, 0);
  EXPECT_EQ(OutputActive, 1);
  // The first path id is the library's word (0 here) plus 1,000,000.
  EXPECT_EQ(OutputPath, 1000000);
  // The screen source keeps its region once a retrace.
  VideoFrameCountGet(1);
  vl::sim::tick();
  EXPECT_FALSE(vl::sim::keptScreenFrames().empty());
}

TEST_F(Galileo, RandomSwitchesKeepOneScreenPathAndTheSubwindowWithInput) {
  std::mt19937 rng(42);
  for (int i = 0; i < 40; ++i) {
    if (rng() & 1) VideoSetInput(int32_t(rng() % 3));
    else VideoSetOutput();
    SCOPED_TRACE(i);
    EXPECT_EQ(screenPaths(), 1);
    EXPECT_EQ(InputPath != 0, WindowGalileoInput != 0);
    EXPECT_NE(InputPath != 0, OutputPath != 0);
  }
  EXPECT_EQ(VideoGalileoDestroyPaths(), 0);
  EXPECT_EQ(screenPaths(), 0);
  EXPECT_EQ(WindowGalileoInput, 0);
  EXPECT_EQ(VideoGalileoDestroyPaths(), 0);
  EXPECT_EQ(VGDestroyPath(nullptr, 5, nullptr, nullptr, 0), 0);
  EXPECT_EQ(VGDestroyPath(vlSvr, 0, nullptr, nullptr, 0), 0);
}

TEST_F(Galileo, LiveInputShowsTheInputAtTheOrigin) {
  auto frame = pattern(FW, FH, 3);
  vl::sim::setInputFrames(FW, FH, {frame});
  VideoSetInput(1);
  ASSERT_NE(InputPath, 0);
  // Screen pixel of frame line 10 (from the top), column 20.
  uint32_t v = 0;
  irisgl::videoReadScreen(VGOrigin.xyVal.x + 20, VGOrigin.xyVal.y + 10, 1, 1, &v);
  EXPECT_EQ(v & 0xffffff, frame[size_t(10) * FW + 20] & 0xffffff);
}

TEST_F(Galileo, OneFrameInGivesTheUYVYBytes) {
  auto frame = pattern(FW, FH, 1);
  vl::sim::setInputFrames(FW, FH, {frame});
  // The single-frame capture reuses the video source that the live input found.
  VideoSetInput(1);
  std::vector<uint8_t> buf(size_t(FW) * FH * 2, 0xEE);
  EXPECT_EQ(VideoGalileoInputToMemory(buf.data()), 0);
  EXPECT_EQ(buf, uyvy(frame, FW, FH));
  EXPECT_EQ(InputMemPath, 0);
  EXPECT_EQ(vl::sim::buffersAlive(), 0);
  // A transfer that fails leaves the frame as it was and says so.
  std::vector<uint8_t> before(buf.size(), 0x11);
  buf = before;
  vl::sim::failTransfers(1);
  EXPECT_EQ(VideoGalileoInputToMemory(buf.data()), VG_TRANSFER_FAILED);
  EXPECT_EQ(buf, before);
  // No event at all: 9 after the naps, and the transfer is torn down.
  vl::sim::stallTransfers(1);
  EXPECT_EQ(VideoGalileoInputToMemory(buf.data()), VG_NO_EVENT);
  EXPECT_EQ(vl::sim::buffersAlive(), 0);
  EXPECT_EQ(naps, 17);
  // Frame buffers of a partition smaller than the picture cannot take it: nothing is copied.
  FramePageSize = 4096;
  std::vector<uint8_t> small(4096, 0x22);
  EXPECT_EQ(VideoGalileoInputToMemory(small.data()), VG_TRANSFER_SIZE);
  EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t b) { return b == 0x22; }));
  EXPECT_EQ(vl::sim::buffersAlive(), 0);
}

TEST_F(Galileo, OneFrameOutIsKeptAndRecorded) {
  std::vector<uint8_t> frame(size_t(FW) * FH * 2);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7);
  EXPECT_EQ(VideoGalileoMemoryToOutput(frame.data()), 0);
  ASSERT_EQ(vl::sim::keptMemoryFrames().size(), 1u);
  EXPECT_EQ(vl::sim::keptMemoryFrames()[0], frame);
  EXPECT_EQ(recorded, 1);
  EXPECT_EQ(OutputMemPath, 0);
  EXPECT_EQ(vl::sim::buffersAlive(), 0);
}

TEST_F(Galileo, StreamingRoundTripKeepsEveryFrame) {
  constexpr int N = 10;
  std::vector<std::vector<uint8_t>> out(N, std::vector<uint8_t>(size_t(FW) * FH * 2));
  for (int i = 0; i < N; ++i)
    for (size_t b = 0; b < out[i].size(); ++b) out[i][b] = uint8_t(b + i * 31);
  ASSERT_EQ(vgSetupMemToVid(), 0);
  EXPECT_EQ(vgTransferSize, FW * FH * 2);
  for (int i = 0; i < N; ++i) EXPECT_EQ(vgMemToVid(out[i].data()), 0) << i;
  ASSERT_EQ(vgUnsetMemToVid(), 0);
  ASSERT_EQ(vl::sim::keptMemoryFrames().size(), size_t(N));
  for (int i = 0; i < N; ++i) EXPECT_EQ(vl::sim::keptMemoryFrames()[i], out[i]) << i;
  EXPECT_EQ(recorded, N);
  // The board is left sending the screen.
  EXPECT_NE(OutputPath, 0);
  EXPECT_EQ(screenPaths(), 1);

  // In: each transfer takes the next scripted frame.
  std::vector<std::vector<uint32_t>> in;
  for (int i = 0; i < N; ++i) in.push_back(pattern(FW, FH, i * 11));
  int next = 0;
  vl::sim::setInput([&](int64_t, int w, int h, uint32_t* px) {
    if (w != FW || h != FH) return false;
    std::copy(in[size_t(next)].begin(), in[size_t(next)].end(), px);
    next = (next + 1) % N;
    return true;
  });
  ASSERT_EQ(vgSetupVidToMem(), 0);
  std::vector<uint8_t> buf(size_t(FW) * FH * 2);
  for (int i = 0; i < N; ++i) {
    ASSERT_EQ(vgVidToMem(buf.data()), 0) << i;
    EXPECT_EQ(buf, uyvy(in[size_t(i)], FW, FH)) << i;
  }
  EXPECT_EQ(vgUnsetVidToMem(), 0);
  EXPECT_EQ(vl::sim::buffersAlive(), 0);
}

TEST_F(Galileo, BoardSizeBeyondThePictureIsRefused) {
  // The caller's frame holds one VGSize picture; a board transfer larger than that is not
  // copied into it.
  ASSERT_EQ(vgSetupVidToMem(), 0);
  VGSize.xyVal = {16, 16};
  std::vector<uint8_t> frame(16 * 16 * 2, 0x5A), before = frame;
  EXPECT_EQ(vgVidToMem(frame.data()), VG_TRANSFER_SIZE);
  EXPECT_EQ(frame, before);
  EXPECT_EQ(vgUnsetVidToMem(), 0);
  if (vgInBuffer) vlDestroyBuffer(vlSvr, vgInBuffer);
  vgInBuffer = nullptr;
}

TEST_F(Galileo, EventWaitGivesNineAfterSeventeenNaps) {
  VLEvent e{};
  EXPECT_EQ(VGEventWait(vlSvr, 0x600, &e), VG_NO_EVENT);
  EXPECT_EQ(naps, 17);
  EXPECT_EQ(napTicks, 17 * 16);
}

TEST_F(Galileo, InjectedFailuresGiveTheirCodes) {
  struct Case {
    const char* call;
    int nth;
    int32_t (*operation)();
    int32_t status;
  } cases[] = {
      // Every step of a path runs; a failed creation fails the controls after it too.
      {"vlSetupPaths", 1, [] { VideoGalileoDestroyPaths(); return vgSetupVidToMem(); }, 14},
      {"vlSetControl", 1, [] { return vgSetupVidToMem(); }, 15},
      {"vlCreatePath", 1, [] { return vgSetupVidToMem(); }, 15},
      {"vlGetNode", 1, [] { return vgSetupVidToMem(); }, 15},
      {"vlAddNode", 1,
       [] {
         VLPath p = 0;
         VLNode a = 0, b = 0, c = 0;
         int32_t s = VGCreatePath(&p, &a, &b, &c, vlSvr, VL_VIDEO, VL_ANY, VL_MEM, VL_ANY,
                                  VL_VIDEO, 2, 720, 486, 0, 0);
         vlDestroyPath(vlSvr, p);
         return s;
       },
       26},
      {"vlGetTransferSize", 1, [] { return vgSetupMemToVid(); }, 4},
      {"vlCreateBuffer", 1, [] { vgSetupVidToMem(); return vgVidToMem(nullptr); }, 21},
      {"vlRegisterBuffer", 1, [] { vgSetupVidToMem(); return vgVidToMem(nullptr); }, 22},
      {"vlGetNextValid", 1,
       [] {
         std::vector<uint8_t> b(720 * 486 * 2);
         vgSetupVidToMem();
         return vgVidToMem(b.data());
       },
       6},
      {"vlEndTransfer", 1,
       [] {
         std::vector<uint8_t> b(720 * 486 * 2);
         vgSetupVidToMem();
         return vgVidToMem(b.data());
       },
       17},
      {"vlGetActiveRegion", 1,
       [] {
         std::vector<uint8_t> b(720 * 486 * 2);
         vgSetupVidToMem();
         return vgVidToMem(b.data());
       },
       7},
      {"vlPutValid", 1,
       [] {
         std::vector<uint8_t> b(720 * 486 * 2);
         vgSetupMemToVid();
         return vgMemToVid(b.data());
       },
       25},
      {"vlSelectEvents", 1,
       [] {
         VLPath p = vlCreatePath(vlSvr, VL_ANY, vl::sim::nodeId(VL_SRC, VL_VIDEO, VL_ANY),
                                 vl::sim::nodeId(VL_DRN, VL_MEM, VL_ANY));
         int32_t s = VGEventSelect(vlSvr, p, 0x600);
         vlDestroyPath(vlSvr, p);
         return s;
       },
       23},
      {"vlBeginTransfer", 1,
       [] {
         VLPath p = 0;
         VLNode a = 0, b = 0, c = 0;
         VGCreatePath(&p, &a, &b, &c, vlSvr, VL_VIDEO, VL_ANY, VL_MEM, VL_ANY, 0, 0, 720, 486,
                      0, 0);
         int32_t s = VGMemTransferBegin(vlSvr, p);
         vlDestroyPath(vlSvr, p);
         return s;
       },
       16},
      {"vlDestroyPath", 1, [] { int32_t a = 0; return VGDestroyPath(vlSvr, OutputPath, &a, nullptr, 0); }, 18},
      {"vlEndTransfer", 1, [] { return VGDestroyPath(vlSvr, OutputPath, &OutputActive, nullptr, 0); }, 17},
      {"vlPutFree", 1,
       [] {
         std::vector<uint8_t> b(720 * 486 * 2);
         return VideoGalileoInputToMemory(b.data());
       },
       8},
      {"vlDeregisterBuffer", 1,
       [] {
         std::vector<uint8_t> b(720 * 486 * 2);
         return VideoGalileoMemoryToOutput(b.data());
       },
       2},
      {"vlDestroyBuffer", 1,
       [] {
         std::vector<uint8_t> b(720 * 486 * 2);
         return VideoGalileoMemoryToOutput(b.data());
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    VideoGalileoSetOutput();
    vl::sim::failCall(c.call, c.nth);
    EXPECT_EQ(c.operation(), c.status);
    // Whatever the failure left behind is cleared for the next case.
    if (InputMemPath) vlDestroyPath(vlSvr, InputMemPath);
    if (OutputMemPath) vlDestroyPath(vlSvr, OutputMemPath);
    InputMemPath = OutputMemPath = 0;
    InputMemActive = OutputMemActive = 0;
    if (vgInBuffer) vlDestroyBuffer(vlSvr, vgInBuffer);
    if (vgOutBuffer) vlDestroyBuffer(vlSvr, vgOutBuffer);
    vgInBuffer = vgOutBuffer = nullptr;
    OutputPath = 0;
    vl::sim::failCall(c.call, 1000000);  // disarms what did not fire
  }
  UnInitVideoGalileo();
  vl::sim::failCall("vlOpenVideo");
  InitVideoGalileo();
  EXPECT_EQ(vlSvr, nullptr);
  UnInitVideoGalileo();
}

// A streaming frame that stops before its last step, whatever the step, ends its transfer and
// gives back its board buffer, and still returns that step's status. A transfer the board never
// answers gives 9 once VGEventWait's time has passed on the retrace counter, which here moves
// only as the wait reads it.
TEST_F(Galileo, StreamingFrameThatStopsShortGivesBackItsBuffer) {
  ASSERT_TRUE(vl::sim::stepByWaits(std::string(ZELKO_TEST_TMP) + "/retrace"));
  std::vector<uint8_t> frame(size_t(FW) * FH * 2, 0x33);
  const struct Case {
    const char* what;
    bool in;
    const char* call;  // the library call that fails
    int failed, stalled;  // transfers ending with the failed event, or with none
    int32_t status;
  } cases[] = {
      {"in: transfer-failed event", true, nullptr, 1, 0, 0},
      {"in: no event", true, nullptr, 0, 1, VG_NO_EVENT},
      {"in: vlRegisterBuffer", true, "vlRegisterBuffer", 0, 0, VG_REGISTER_BUFFER},
      {"in: vlGetNextValid", true, "vlGetNextValid", 0, 0, VG_NEXT_VALID},
      {"in: vlEndTransfer", true, "vlEndTransfer", 0, 0, VG_END_TRANSFER},
      {"in: vlGetActiveRegion", true, "vlGetActiveRegion", 0, 0, VG_ACTIVE_REGION},
      {"out: transfer-failed event", false, nullptr, 1, 0, 0},
      {"out: no event", false, nullptr, 0, 1, VG_NO_EVENT},
      {"out: vlGetActiveRegion", false, "vlGetActiveRegion", 0, 0, VG_ACTIVE_REGION},
      {"out: vlPutValid", false, "vlPutValid", 0, 0, VG_PUT_VALID},
      {"out: vlEndTransfer", false, "vlEndTransfer", 0, 0, VG_END_TRANSFER},
      {"out: vlDeregisterBuffer", false, "vlDeregisterBuffer", 0, 0, VG_DEREGISTER_BUFFER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.in ? vgSetupVidToMem() : vgSetupMemToVid(), 0);
    const VLPath path = c.in ? InputMemPath : OutputMemPath;
    if (c.call) vl::sim::failCall(c.call);
    vl::sim::failTransfers(c.failed);
    vl::sim::stallTransfers(c.stalled);
    // A board that stops answering polls ends an unbounded wait as a failure, not a hang.
    vl::sim::failCall("vlPending", 100000);
    EXPECT_EQ(c.in ? vgVidToMem(frame.data()) : vgMemToVid(frame.data()), c.status);
    vl::sim::failCall("vlPending", 1000000);
    EXPECT_EQ(vl::sim::buffersAlive(), 0);
    EXPECT_EQ(c.in ? InputMemActive : OutputMemActive, 0);
    // Out, the transfer's end is the step that failed, and it is not tried again.
    const bool endFailed = !c.in && c.call && std::strcmp(c.call, "vlEndTransfer") == 0;
    for (const auto& p : vl::sim::paths()) {
      if (p.id == path && !endFailed) {
        EXPECT_FALSE(p.active) << "transfer left running";
      }
    }
    EXPECT_EQ(c.in ? vgUnsetVidToMem() : vgUnsetMemToVid(), 0);
    EXPECT_EQ(vl::sim::buffersAlive(), 0);
    if (c.call) vl::sim::failCall(c.call, 1000000);  // disarms what did not fire
  }
}

// The unset calls give back a buffer a frame left, before the path goes.
TEST_F(Galileo, UnsetGivesBackALeftoverBuffer) {
  for (bool in : {true, false}) {
    SCOPED_TRACE(in ? "in" : "out");
    ASSERT_EQ(in ? vgSetupVidToMem() : vgSetupMemToVid(), 0);
    VLBuffer& left = in ? vgInBuffer : vgOutBuffer;
    ASSERT_EQ(VGCreateBuffer(&left, vlSvr, in ? InputMemPath : OutputMemPath,
                             in ? OutputDrainMemory : InputSourceMemory), 0);
    EXPECT_EQ(in ? vgUnsetVidToMem() : vgUnsetMemToVid(), 0);
    EXPECT_EQ(left, nullptr);
    EXPECT_EQ(vl::sim::buffersAlive(), 0);
  }
}

TEST_F(Galileo, PathIdsCountFromTheLibrarysWord) {
  vl::sim::setRecordWord(7000);
  VideoGalileoSetOutput();
  EXPECT_EQ(OutputPath, 1007001);
  vlPathIdCounter = 3999999;
  int32_t rec[8] = {0, 0, 0, 0, 0, 0, 0, 5};
  EXPECT_EQ(_vlAllocPathID(rec), 4000005);
  EXPECT_EQ(_vlAllocPathID(rec), 4000005);
  EXPECT_EQ(vlPathIdCounter, 4000000);
}

TEST_F(Galileo, SizeByStandardAndInputFormat) {
  struct Case {
    int32_t standard, format, w, h;
  } cases[] = {{1, 0, 646, 486}, {1, 6, 720, 486}, {1, 9, 720, 486}, {0, 0, 720, 576},
               {0, 6, 720, 576}, {0, 9, 720, 576}, {1, 3, 0, 0},     {0, 11, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.standard << "/" << c.format);
    UnInitVideoGalileo();
    VGSize = {};
    VideoStandard = c.standard;
    VideoInputFormat = c.format;
    InitVideoGalileo();
    EXPECT_EQ(VGSize.xyVal.x, c.w);
    EXPECT_EQ(VGSize.xyVal.y, c.h);
    EXPECT_EQ(VGOrigin.xyVal.x, W / 2 - c.w / 2 + 1);
  }
}

}  // namespace
