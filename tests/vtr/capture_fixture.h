// Deck capture over a real frame store and the simulated board: a file volume of small
// frames with the desktop reels, the Sirius board showing live video in a window with the
// retrace counter stepped by its frames (so that a loaded machine changes nothing), and a
// deck whose tape plays one frame a retrace period and stamps each frame's timecode into its
// picture. The deck answers the front end's slots like a deck on a line would: it cues
// to in less its pre-roll, reports the cue, plays from there and reports its position.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"
#include "platform/irisgl/retrace.h"
#include "platform/process/process.h"
#include "platform/vl/vl.h"
#include "base/home.h"
#include "base/log.h"
#include "base/message.h"
#include "shell/pointer.h"
#include "tests/desktop/render_fixture.h"
#include "tests/vtr/tape_stamp.h"
#include "vtr/video.h"
#include "vtr/videosirius.h"
#include "vtr/vtr.h"
#include "vtr/vtr_capture.h"

// A nap of the front end or a driver in a test on the stepped retrace counter: it passes at
// once (a yield), the simulated decks, recorders and board acting on the counter and on
// their lines, never on the time that passes.
inline long NapAtOnce(long) { return sginap(0); }

// The tape: a position in frames that moves one frame a retrace period while it plays.
struct Tape {
  static inline int64_t position = 0;  // at `since`
  static inline int64_t since = 0;
  static inline int speed = 0;
  static inline bool cued = false;
  static inline int64_t in = 0;
  // Faults of the next cues: the first `late` cues end past the in point; the first `short_`
  // cues stop one frame short and never report the cue.
  static inline int late = 0, shortCues = 0;
  static inline int32_t prerolls = 0;
  static inline std::vector<int64_t> ins;  // the in point of every cue
  static inline bool stuck = false;
  // A press of the pen when the stopped tape shows this frame (-1 none); a late grab (the board
  // misses the frame) the first time it shows this one.
  static inline int64_t pressAt = -1, slowAt = -1;
  static inline int32_t pressAtFrame = -1;  // a press when the capture has handed this many
  static inline int32_t releaseAtFrame = -1;  // a release likewise
  static inline std::atomic<int64_t> grabs{0};

  static int64_t now() { return int64_t(std::floor(irisgl::retraceTime())); }
  static int64_t at(int64_t retrace) { return position + speed * (retrace - since); }
  static void move(int s) {
    const int64_t r = now();
    position = at(r);
    since = r;
    speed = s;
  }
  static void reset() {
    position = since = 0;
    speed = 0;
    cued = stuck = false;
    in = 0;
    late = shortCues = 0;
    prerolls = 0;
    ins.clear();
    pressAt = slowAt = -1;
    pressAtFrame = releaseAtFrame = -1;
  }

  static void toTime(int64_t p, int32_t* h, int32_t* m, int32_t* s, int32_t* f) {
    int hh, mm, ss, ff;
    TCFramesToInts(long(p), &hh, &mm, &ss, &ff, VtrFCM);
    *h = hh, *m = mm, *s = ss, *f = ff;
  }
  static int64_t frames(int32_t h, int32_t m, int32_t s, int32_t f) { return TCIntsToFrames(h, m, s, f, VtrFCM); }

  static VtrFunctionStruct record() {
    VtrFunctionStruct d = {};
    d.fd = -1;
    d.locationPid = -1;
    d.Stop = [](VtrFunctionStruct*) {
      move(0);
      cued = false;
      return int32_t(0);
    };
    d.Pause = [](VtrFunctionStruct*) {
      move(0);
      return int32_t(0);
    };
    d.Play = [](VtrFunctionStruct*, float v) {
      move(int(v));
      cued = false;
      return int32_t(0);
    };
    d.Roll = [](VtrFunctionStruct*, float) {
      if (stuck) return int32_t(0);
      move(1);
      cued = false;
      return int32_t(0);
    };
    d.ResetInOut = [](VtrFunctionStruct*) { return int32_t(0); };
    d.SetIn = [](VtrFunctionStruct*, int32_t h, int32_t m, int32_t s, int32_t f, int32_t) {
      in = frames(h, m, s, f);
      return int32_t(0);
    };
    d.SetOut = [](VtrFunctionStruct*, int32_t, int32_t, int32_t, int32_t, int32_t) { return int32_t(0); };
    d.Preroll = [](VtrFunctionStruct*, int32_t) {
      ++prerolls;
      ins.push_back(in);
      move(0);
      const int64_t pre = Vtr[VtrCurrent].preRoll;
      if (shortCues > 0) {
        --shortCues;
        position = in - pre - 1;
        stuck = true;
        return int32_t(0);
      }
      position = late > 0 ? in + 5 : in - pre;
      if (late > 0) --late;
      cued = true;
      return int32_t(0);
    };
    d.CueTo = [](VtrFunctionStruct*, int32_t h, int32_t m, int32_t s, int32_t f, int32_t) {
      move(0);
      position = frames(h, m, s, f);
      return int32_t(0);
    };
    d.LocationRequest = [](VtrFunctionStruct*, int32_t* h, int32_t* m, int32_t* s, int32_t* f, int32_t* field,
                           int32_t* st, int32_t withStatus) {
      toTime(at(now()), h, m, s, f);
      *field = 0;
      if (withStatus) *st = status();
      return int32_t(0);
    };
    d.StatusRequest = [](VtrFunctionStruct*, int32_t* st) {
      *st = status();
      return int32_t(0);
    };
    return d;
  }
  static int32_t status() {
    int32_t s = speed == 1 ? VTR_PLAY : VTR_STILL;
    if (cued && !stuck) s |= VTR_CUEUP_COMPLETE;
    return s;
  }

  static vl::sim::InputFrame input() {
    return faults([](int64_t retrace) { return at(retrace); }, nullptr);
  }
  // A deck's picture (null: this tape's stamp) with the pen presses and late grabs above,
  // placed by the deck's position at each retrace.
  static vl::sim::InputFrame faults(std::function<int64_t(int64_t)> positionAt, vl::sim::InputFrame picture) {
    return [positionAt, picture](int64_t retrace, int w, int h, uint32_t* out) {
      const int64_t p = positionAt(retrace);
      ++grabs;
      if ((p == pressAt && !VtrEditActive) || (pressAtFrame >= 0 && VtrEditActive && InputFrames == pressAtFrame))
        irisgl::detail::pushEvent(LEFTMOUSE, 1);
      if (releaseAtFrame >= 0 && VtrEditActive && InputFrames == releaseAtFrame)
        irisgl::detail::pushEvent(LEFTMOUSE, 0);
      if (p == slowAt) {
        slowAt = -1;
        // The board misses two frames while this one is copied.
        vl::sim::skipRetraces(2);
      }
      if (picture) return picture(retrace, w, h, out);
      for (int i = 0; i < w * h; ++i) out[i] = TapeStamp(p);
      return true;
    };
  }
};

class CaptureFixture : public RenderFixture {
 protected:
  static constexpr int W = 1280, H = 1024;
  static constexpr double Rate = 25;

  void SetUp() override {
    RenderFixture::SetUp();
    if (HasFatalFailure()) return;
    setenv("ZELKO_SETMON_LOG", (dir.path + "/setmon.log").c_str(), 1);
    setenv("ZELKO_SETMON_STATE", (dir.path + "/setmon.state").c_str(), 1);
    unsetenv("DISPLAY");
    irisgl::setScreenSize(W, H);
    prefposition(0, W - 1, 0, H - 1);
    noborder();
    gid_ = winopen("capture");
    ASSERT_GT(gid_, 0);
    RGBmode();
    singlebuffer();
    gconfig();
    cpack(0);
    clear();
    GraphicsMaxX = W - 1;
    GraphicsMaxY = H - 1;
    vl::sim::reset();
    VideoDevice = 0;
    VideoStandard = 0;
    VideoInputFormat = VideoOutputFormat = 6;
    VideoInSync = VideoOutSync = 2;
    VideoInit(0);
    VideoInit(1);
    irisgl::setRetraceRate(Rate);
    // Every test's retraces count from 0, as in a process of its own, whatever count an
    // earlier test set: the simulated deck's tape runs from retrace 0.
    glcompat(GLC_SET_VSYNC, 0);
    ShellNeighbours.VideoBufferX = &VideoBufferX;
    ShellNeighbours.VideoBufferY = &VideoBufferY;
    ShellNeighbours.VideoBufferXX = &VideoBufferXX;
    ShellNeighbours.VideoBufferYY = &VideoBufferYY;
    vl::sim::setInput(Tape::input());
    vl::sim::stepRetrace(true);
    VtrNap = NapAtOnce;

    Tape::reset();
    VtrTableClear();
    VtrFCM = FCM_25;
    VtrStatus = 0;
    VtrDevice = 1;
    VtrEditInProgress = VtrEditActive = 0;
    VtrOutputRetryNumeric.Value = 10;
    VtrPostRollNumeric.Value = 2;
    VtrAudioCapture = 0;
    VtrRecStartOn = VtrRecStopOn = 0;
    VtrNeighbours = VtrNeighbourHooks{};
    FramesPerSecondNumeric.Value = 25;
    deck_ = Tape::record();
    Vtr[0] = VtrStruct{};
    Vtr[0].defined = 1;
    Vtr[0].protocol = VtrProtocolSony;
    Vtr[0].driver = &deck_;
    Vtr[0].preRoll = 25;
    // The deck shows the roll point in the period the roll wait ends; the first frame taken
    // comes ten periods later, at start + playDelay + 1.
    Vtr[0].playDelay = -1;
    Vtr[0].videoInputPort = -1;
    Vtr[1] = VtrStruct{};
    Vtr[1].defined = 1;
    Vtr[1].driver = &VtrNullFunctions;
    VtrTotal = 2;
    VtrCurrent = 0;
    VtrNoneIndex = 1;
    Debug = 0;
    VideoDebug = 0;
    PointerSuppressed();
    irisgl::detail::pushEvent(LEFTMOUSE, 0);
    Messages.clear();
    MessageDrawBox = [](const char* text) { Messages.push_back(text); };
    logPath = dir.path + "/log";
    LogFd = LogOpenFile(logPath.c_str(), true);
  }
  void TearDown() override {
    irisgl::detail::pushEvent(LEFTMOUSE, 0);
    VtrCaptureWriterHook = nullptr;
    VtrCaptureWriterWaitHook = nullptr;
    MessageDrawBox = nullptr;
    ShellNeighbours.VideoBufferX = ShellNeighbours.VideoBufferY = nullptr;
    ShellNeighbours.VideoBufferXX = ShellNeighbours.VideoBufferYY = nullptr;
    LogUnInit();
    VtrTableClear();
    VtrFCM = FCM_30;
    VtrNap = sginap;
    vl::sim::reset();
    if (Server) UnInitVideoSirius();
    VideoDevice = -1;
    winclose(gid_);
    RenderFixture::TearDown();
  }

  // The tape positions the clip's entries show, decoded from the stored frames.
  static std::vector<int64_t> positions(const ClipRecord* clip) {
    std::vector<int64_t> out;
    for (int32_t k = 0; k < clip->Frames; ++k) {
      const Picture p = read(clip->Frame[k].No);
      out.push_back(TapeStampDecode(p.data()));
    }
    return out;
  }
  static std::vector<int64_t> run(int64_t from, int64_t n) {
    std::vector<int64_t> out;
    for (int64_t i = 0; i < n; ++i) out.push_back(from + i);
    return out;
  }
  // Record in at 01:00:00:00, record out `seconds` later.
  static void recordRange(int32_t seconds) {
    VtrRecInHoursNumeric.head.Value = VtrRecOutHoursNumeric.head.Value = 1;
    VtrRecInMinutesNumeric.head.Value = VtrRecInSecondsNumeric.head.Value = VtrRecInFramesNumeric.head.Value = 0;
    VtrRecOutMinutesNumeric.head.Value = VtrRecOutFramesNumeric.head.Value = 0;
    VtrRecOutSecondsNumeric.head.Value = seconds;
  }
  // A capture of two seconds from 01:00:00:00, by the menu or by the external entry point, its
  // error handled as the main loop's handler does; with the destination reel's clips and the
  // free frames from before it.
  struct CaptureAttempt {
    int32_t free;
    int16_t clips;
    ClipRecord* got = nullptr;
    int32_t error = 0;
  };
  static CaptureAttempt capture(bool menu) {
    VtrCaptureStatus = 0;
    recordRange(2);
    CaptureAttempt a{getNbFreeFrames(), Reel[DestinationReel].ClipCount};
    a.error = RaisedError([&] { menu ? VtrInputEdit() : void(a.got = VtrCapture(1, 0, 0, 0, 50, 1)); });
    VtrError();
    return a;
  }
  std::string logText() const {
    if (LogFd) fflush(LogFd);
    FILE* f = fopen(logPath.c_str(), "r");
    std::string all;
    if (!f) return all;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
    fclose(f);
    return all;
  }

  // The message box's texts (external captures show none).
  static inline std::vector<std::string> Messages;
  VtrFunctionStruct deck_ = {};
  int32_t gid_ = 0;
  std::string logPath;
};
