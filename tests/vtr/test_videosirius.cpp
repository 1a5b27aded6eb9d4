// The Sirius driver on the simulated board: the controls of start-up in their order with
// the board's codes, syncs, the output signal, field dominance, field copies into the video
// area and the late-grab checks.
#include <sys/time.h>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "base/clock.h"
#include "video_fixture.h"
#include "vtr/videosirius.h"

namespace {

using vl::sim::ControlSet;

// One control the board should have been given. The y value is compared only for VL_SIR_GFX_SIZE
// and VL_ORIGIN, so the 0 in the other entries is a filler.
struct Expected {
  VLControlType type;
  VLNode node;
  int32_t x, y;
};

// Gives each test an 800 x 640 single-buffered window cleared to 0, with VideoDevice 0. The board
// is not started here: a test calls start() once it has set whatever globals start() does not take
// as arguments.
class Sirius : public VideoTest {
 protected:
  static constexpr int W = 800, H = 640;
  void SetUp() override {
    VideoTest::SetUp();
    irisgl::setScreenSize(W, H);
    prefposition(0, W - 1, 0, H - 1);
    noborder();
    gid_ = winopen("sirius");
    ASSERT_GT(gid_, 0);
    RGBmode();
    singlebuffer();
    gconfig();
    cpack(0);
    clear();
    GraphicsMaxX = W - 1;
    GraphicsMaxY = H - 1;
    MenuFrameCenterX = W / 2;
    MenuFrameCenterY = H / 2;
    VideoDevice = 0;
  }
  void TearDown() override {
    // Some tests close the board themselves, so it is shut down here only if Server is still set.
    if (Server) UnInitVideoSirius();
    winclose(gid_);
    VideoTest::TearDown();
  }
  void start(int32_t standard, int32_t format, int32_t sync) {
    VideoStandard = standard;
    VideoInputFormat = VideoOutputFormat = format;
    VideoInSync = VideoOutSync = sync;
    // VideoInit(0) goes first and its controls are thrown away, so the log holds what VideoInit(1)
    // sends and nothing else. The globals have to be in place before either call.
    VideoInit(0);
    vl::sim::clearControls();
    VideoInit(1);
  }
  int32_t gid_ = 0;
};

VLNode node(int32_t type, int32_t kind, int32_t number) {
  return vl::sim::nodeId(type, kind, number);
}

// Runs all 2 x 12 x 8 = 192 combinations and compares the whole control log, order included.
// Formats 0 to 5 expect 5 + 2 + 10 = 17 controls; formats 6 to 11 have no input sync and expect
// 15.
TEST_F(Sirius, StartUpSetsControlsInOrderForEveryFormatAndSync) {
  for (int32_t standard : {0, 1})
    for (int32_t format = 0; format < 12; ++format)
      for (int32_t sync = 0; sync < 8; ++sync) {
        SCOPED_TRACE(testing::Message() << "standard " << standard << " format " << format
                                        << " sync " << sync);
        VideoResetGlobals();
        VideoDevice = 0;
        start(standard, format, sync);
        const int32_t timing = standard == 0 ? 3 : 2;
        const int32_t height = standard == 0 ? 576 : 486;
        // These tables are indexed by the program's format number. Formats 6 and 7, for example,
        // share input code 7 and differ only in the video node, 0 or 1; format 9 reads with code 8
        // on node 0 but sends with code 7.
        const int32_t inFormat[] = {0, 1, 2, 3, 4, 5, 7, 7, 9, 8, 8, 10};
        const int32_t inNode[] = {2, 2, 2, 2, 2, 2, 0, 1, 0, 0, 1, 0};
        const int32_t outFormat[] = {0, 1, 2, 3, 4, 5, 7, 7, 9, 7, 8, 9};
        // Indexed by sync: sync 0 is the only one with mode 0, and the source code is the sync
        // number plus one.
        const int32_t mode[] = {0, 2, 2, 2, 2, 2, 2, 2}, source[] = {1, 2, 3, 4, 5, 6, 7, 8};
        VLNode inSrc = node(VL_SRC, VL_VIDEO, inNode[format]), inDrn = node(VL_DRN, VL_GFX, 0);
        VLNode outSrc = node(VL_SRC, VL_GFX, 0), outDrn = node(VL_DRN, VL_VIDEO, 0);
        std::vector<Expected> want = {
            {VL_FORMAT, inDrn, inFormat[format], 0}, {VL_TIMING, inDrn, timing, 0},
            {VL_FORMAT, inSrc, inFormat[format], 0}, {VL_TIMING, inSrc, timing, 0},
            {VL_SIR_FIELD_DOMINANCE, inSrc, 1, 0},
        };
        // Only the formats that read from video node 2 get an input sync, and its source is set
        // before its mode.
        if (format < 6) {
          want.push_back({VL_SYNC_SOURCE, inSrc, source[sync], 0});
          want.push_back({VL_SYNC, inSrc, mode[sync], 0});
        }
        // The output half is the same list for every format. In the 800 x 640 window the origin
        // comes to x = 400 - 360 = 40, and y = 639 - 320 - 288 + 1 = 32 for height 576 or 77 for
        // height 486.
        std::vector<Expected> out = {
            {VL_FORMAT, outDrn, outFormat[format], 0},
            {VL_TIMING, outDrn, timing, 0},
            {VL_TIMING, outSrc, timing, 0},
            {VL_SIR_GFX_SIZE, outSrc, 720, height},
            {VL_ORIGIN, outSrc, W / 2 - 360, H - 1 - H / 2 - height / 2 + 1},
            {VL_SIR_FIELD_DOMINANCE, outDrn, 1, 0},
            {VL_SYNC_SOURCE, outDrn, source[sync], 0},
            {VL_SYNC, outDrn, mode[sync], 0},
            {VL_SIR_SIGNAL_B, outDrn, 2, 0},
            {VL_SIR_SIGNAL_A, outDrn, 2, 0},
        };
        want.insert(want.end(), out.begin(), out.end());
        const auto& got = vl::sim::controls();
        // This has to be an ASSERT: the loop below indexes got by the length of want and would run
        // past the end of a shorter log.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
          SCOPED_TRACE(i);
          EXPECT_EQ(got[i].type, want[i].type);
          EXPECT_EQ(got[i].node, want[i].node);
          EXPECT_EQ(got[i].x, want[i].x);
          if (want[i].type == VL_SIR_GFX_SIZE || want[i].type == VL_ORIGIN) {
            EXPECT_EQ(got[i].y, want[i].y);
          }
        }
        EXPECT_EQ(VideoOutputStatus, 1);
        // Closed inside the loop, so that the next combination goes through a full start-up again.
        UnInitVideoSirius();
      }
}

TEST_F(Sirius, SyncsOutputSignalAndDominance) {
  start(1, 0, 2);
  // A digital input format leaves the input sync alone.
  VideoInputFormat = 6;
  vl::sim::clearControls();
  VideoSiriusSetInSync(1);
  EXPECT_TRUE(vl::sim::controls().empty());
  // The front end does not touch the board for an unchanged sync.
  VideoInputFormat = 0;
  // The direct driver call above left VideoInSync at the 2 given to start(), so 2 is the unchanged
  // value here and 1 is the change. A change costs two controls, as the input sync does at
  // start-up.
  VideoSetInSync(2);
  EXPECT_TRUE(vl::sim::controls().empty());
  VideoSetInSync(1);
  EXPECT_EQ(vl::sim::controls().size(), 2u);
  EXPECT_EQ(VideoInSync, 1);

  // On twice sets the controls once; VideoChangeOutput with the same state does nothing.
  vl::sim::clearControls();
  VideoSiriusVideoOutput(1);
  VideoChangeOutput(1);
  EXPECT_TRUE(vl::sim::controls().empty());
  // Off with -B leaves the signal on.
  VideoOutputBlank = 0;
  VideoSiriusVideoOutput(0);
  EXPECT_TRUE(vl::sim::controls().empty());
  EXPECT_EQ(VideoOutputStatus, 1);
  VideoOutputBlank = 1;
  VideoChangeOutput(0);
  ASSERT_EQ(vl::sim::controls().size(), 2u);
  // Going off sends two controls, the first with value 1, where start-up gave both signals value
  // 2.
  EXPECT_EQ(vl::sim::controls()[0].x, 1);
  EXPECT_EQ(VideoOutputStatus, 0);

  // Dominance 1 is board value 2; a board already holding it is not set again.
  vl::sim::clearControls();
  VideoSiriusFieldDominance(1);
  ASSERT_EQ(vl::sim::controls().size(), 2u);
  // The output drain is set before the input source, the reverse of their order at start-up.
  EXPECT_EQ(vl::sim::controls()[0].node, OutDrain);
  EXPECT_EQ(vl::sim::controls()[1].node, InSource);
  EXPECT_EQ(vl::sim::controls()[1].x, 2);
  vl::sim::clearControls();
  VideoSiriusFieldDominance(1);
  EXPECT_TRUE(vl::sim::controls().empty());
}

// Pairs each failing library call with an operation that reaches it, and expects the error number
// belonging to that call. vlSetControl appears twice because a format change and a sync change
// both report 156.
TEST_F(Sirius, FailuresRaiseTheirErrors) {
  start(0, 6, 2);
  struct Case {
    const char* call;
    void (*operation)();
    int32_t error;
  } cases[] = {
      {"vlGetNode", [] { VideoSiriusInputFormat(1); }, 154},
      {"vlCreatePath", [] { VideoSiriusOutputFormat(1); }, 152},
      {"vlSetupPaths", [] { VideoSiriusInputFormat(1); }, 153},
      {"vlSetControl", [] { VideoSiriusOutputFormat(1); }, 156},
      {"vlSetControl", [] { VideoSiriusSetOutSync(1); }, 156},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    vl::sim::failCall(c.call);
    EXPECT_EQ(ErrorOf(c.operation), c.error);
  }
  // Formats run from 0 to 11, so 12 is the first one refused, with no library failure armed.
  EXPECT_EQ(ErrorOf([] { VideoSiriusInputFormat(12); }), 155);
  // The board is closed first so that InitVideoSirius has to open it again and meets the failing
  // vlOpenVideo.
  UnInitVideoSirius();
  vl::sim::failCall("vlOpenVideo");
  // Caught by hand because the fatal flag matters as well as the number. It starts false, so an
  // opening that raises nothing fails the last check.
  bool fatal = false;
  try {
    InitVideoSirius();
  } catch (const ErrorUnwind& e) {
    fatal = e.fatal;
    EXPECT_EQ(e.number, 151);
  }
  EXPECT_TRUE(fatal);
}

TEST_F(Sirius, GrabFramePutsFieldsInTheOrderOfStandardAndDominance) {
  struct Case {
    int32_t standard, dominance;
    // True where standard and dominance are equal. The other field then starts one row lower, at
    // VideoBufferY - 1.
    bool firstFieldAtBufferY;
  } cases[] = {{0, 0, true}, {0, 1, false}, {1, 0, false}, {1, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.standard << "/" << c.dominance);
    VideoResetGlobals();
    VideoDevice = 0;
    // Set after the reset, which would otherwise undo it, and before the board starts.
    VideoFieldDominance = c.dominance;
    start(c.standard, 6, 2);
    const int w = 720, h = c.standard == 0 ? 576 : 486;
    // Each frame line carries its number (counted from the top) in red and green.
    vl::sim::setInput([](int64_t, int fw, int fh, uint32_t* out) {
      for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) out[size_t(y) * fw + x] = px::pack(uint8_t(y), uint8_t(y >> 8), 9);
      return true;
    });
    // Clears the window so that rows left by the previous case cannot pass for this one's.
    cpack(0);
    clear();
    VideoGrabFrame(0);
    // One row more than the frame, because the lower field begins a row below VideoBufferY.
    std::vector<uint32_t> px(size_t(w) * (h + 1));
    lrectread(VideoBufferX, VideoBufferY - 1, VideoBufferX + w - 1, VideoBufferY + h - 1,
              px.data());
    // Field f is frame lines f, f + 2, ...; its top line lands highest, on every second row
    // from the row its copy starts on.
    int firstRow = c.firstFieldAtBufferY ? VideoBufferY : VideoBufferY - 1;
    int secondRow = c.firstFieldAtBufferY ? VideoBufferY - 1 : VideoBufferY;
    for (int f = 0; f < 2; ++f) {
      int start = f == 0 ? firstRow : secondRow;
      for (int j : {0, 1, h / 4, h / 2 - 1}) {
        int row = start + 2 * (h / 2 - 1 - j);
        uint32_t v = px::load32(reinterpret_cast<const uint8_t*>(
            &px[size_t(row - (VideoBufferY - 1)) * w + 5]));
        int line = px::red(v) | px::green(v) << 8;
        EXPECT_EQ(line, 2 * j + f) << "field " << f << " line " << j;
      }
    }
    UnInitVideoSirius();
  }
}

// Checks the toggle only, not pixels: a grab turns 0 into 1, and VideoBumpField turns it back to
// 0.
TEST_F(Sirius, GrabFieldAlternatesFieldLines) {
  start(0, 6, 2);
  SiriusFieldToggle = 0;
  VideoSiriusGrabField();
  EXPECT_EQ(SiriusFieldToggle, 1);
  VideoBumpField();
  EXPECT_EQ(SiriusFieldToggle, 0);
}

// Stands in for the process's interval timer, so that the elapsed times below are exact and do not
// depend on how fast the test runs. Both fakes work on this one value.
itimerval fakeTimer;
int fakeGet(itimerval* v) {
  *v = fakeTimer;
  return 0;
}
int fakeSet(const itimerval* v) {
  fakeTimer = *v;
  return 0;
}

// The frame limit is 1.25 periods and must be exceeded: 50000 of 40000 is not yet a drop. The
// field limit is looser, between 29000 (1.45 periods of 20000) and 31000 (1.55).
TEST_F(Sirius, LateGrabsCountDrops) {
  auto oldGet = ClockGetTimer;
  auto oldSet = ClockSetTimer;
  ClockGetTimer = fakeGet;
  ClockSetTimer = fakeSet;
  ClockUsecPerFrame = 40000;
  ClockUsecPerField = 20000;
  struct Case {
    void (*check)();
    int32_t elapsed;
    int32_t drops;
  } cases[] = {
      {DropFrameCheck, 52000, 1},  // 1.3 frame periods
      {DropFrameCheck, 48000, 0},  // 1.2
      {DropFrameCheck, 50000, 0},  // exactly 1.25
      {DropFieldCheck, 31000, 1},
      {DropFieldCheck, 29000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsed);
    UsecRead(1);  // restarts the timer at 500 s
    // The timer counts down, so time passes by lowering it. For 52000 it loses 1 s and gains
    // 948000 us, a net 0.052 s; the carry below keeps tv_usec under a million.
    fakeTimer.it_value.tv_sec -= c.elapsed / 1000000 + 1;
    fakeTimer.it_value.tv_usec += 1000000 - c.elapsed % 1000000;
    if (fakeTimer.it_value.tv_usec >= 1000000) {
      fakeTimer.it_value.tv_usec -= 1000000;
      ++fakeTimer.it_value.tv_sec;
    }
    VideoDroppedFrame = 0;
    c.check();
    // The elapsed time is stored whether or not it counts as a drop.
    EXPECT_EQ(VideoInterFrameTime, c.elapsed);
    EXPECT_EQ(VideoDroppedFrame, c.drops);
  }
  ClockGetTimer = oldGet;
  ClockSetTimer = oldSet;
}

TEST_F(Sirius, BoardDropEventsCount) {
  start(1, 6, 2);
  int32_t now = 0;
  glcompat(GLC_GET_VSYNC, reinterpret_cast<intptr_t>(&now));
  // The drop is set for the next retrace, and the two waits carry the board past it. The counter
  // is zeroed after them, so that only the event check can raise it.
  vl::sim::dropAt(now + 1);
  VideoFrameCountGet(1);
  VideoFrameCountGet(1);
  VideoDroppedFrame = 0;
  VideoSiriusCheckEvents();
  EXPECT_EQ(VideoDroppedFrame, 1);
  // The first check used up the event, so a second one must not count it again.
  VideoSiriusCheckEvents();
  EXPECT_EQ(VideoDroppedFrame, 1);
}

}  // namespace
