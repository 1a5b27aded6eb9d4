// The event queue and the replay script. Each replay case runs in a fresh process (death-test
// style), since the script is read once, from ZELKO_EVENTS, when input is first needed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"

namespace {

std::string writeScript(const char* name, const std::string& text) {
  std::string path = std::string(ZELKO_TEST_TMP) + "/" + name;
  std::ofstream(path) << text;
  return path;
}

void useScript(const std::string& path) {
  unsetenv("DISPLAY");
  setenv("ZELKO_EVENTS", path.c_str(), 1);
}

TEST(Queue, OrderStateAndQueuedDevices) {
  unsetenv("ZELKO_EVENTS");
  qreset();
  qdevice(LEFTMOUSE);
  qenter(REDRAW, 1);
  irisgl::detail::pushEvent(LEFTMOUSE, 1);
  irisgl::detail::pushEvent(MIDDLEMOUSE, 1);  // not queued: state only
  qenter(KEYBD, 'z');
  EXPECT_EQ(qtest(), REDRAW);
  EXPECT_EQ(qtest(), REDRAW);  // qtest leaves the event in the queue
  short v = 0;
  EXPECT_EQ(qread(&v), REDRAW);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(qread(&v), LEFTMOUSE);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(qread(&v), KEYBD);
  EXPECT_EQ(v, 'z');
  EXPECT_EQ(qtest(), 0);
  EXPECT_EQ(getbutton(LEFTMOUSE), 1);
  EXPECT_EQ(getbutton(MIDDLEMOUSE), 1);
  EXPECT_EQ(getbutton(RIGHTMOUSE), 0);
  EXPECT_EQ(isqueued(LEFTMOUSE), 1);
  unqdevice(LEFTMOUSE);
  irisgl::detail::pushEvent(LEFTMOUSE, 0);
  EXPECT_EQ(qtest(), 0);
  EXPECT_EQ(getbutton(LEFTMOUSE), 0);
  // setvaluator sets the value and the range that later input is clamped to.
  setvaluator(MOUSEX, 20000, -10000, 10000);
  EXPECT_EQ(getvaluator(MOUSEX), 10000);
  irisgl::detail::pushEvent(MOUSEX, -20000);
  EXPECT_EQ(getvaluator(MOUSEX), -10000);
  qenter(INPUTCHANGE, 0);
  qreset();
  EXPECT_EQ(qtest(), 0);
}

// A press and release of the window system between two polls: the next poll sees the
// press, the one after the release. A held button stays down; a press that no poll asks
// for soon is forgotten.
TEST(Queue, ShortWindowClickIsSeenOnceThenTheRelease) {
  unsetenv("ZELKO_EVENTS");
  using irisgl::detail::windowInput;
  // The presses are kept on a clock of the test's, which moves only when it says.
  static double seconds = 100;
  irisgl::detail::pressClock = [] { return seconds; };
  windowInput(LEFTMOUSE, 1);
  windowInput(LEFTMOUSE, 0);
  seconds += 0.2;
  EXPECT_EQ(getbutton(LEFTMOUSE), 1);
  EXPECT_EQ(getbutton(LEFTMOUSE), 0);
  EXPECT_EQ(getbutton(LEFTMOUSE), 0);

  windowInput(RIGHTMOUSE, 1);
  EXPECT_EQ(getbutton(RIGHTMOUSE), 1);
  EXPECT_EQ(getbutton(RIGHTMOUSE), 1);
  windowInput(RIGHTMOUSE, 0);
  EXPECT_EQ(getbutton(RIGHTMOUSE), 0);

  windowInput(ESCKEY, 1);
  windowInput(ESCKEY, 0);
  seconds += 0.4;
  EXPECT_EQ(getbutton(ESCKEY), 0);
  irisgl::detail::pressClock = nullptr;
}

class Replay : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Replay, DeliversEventsInOrder) {
  std::string path = writeScript("order.events",
                                 "# a click, some keys and a redraw\n"
                                 "\n"
                                 "move 100 50\n"
                                 "press LEFTMOUSE\n"
                                 "key ab\\n\\x41\n"
                                 "event F1KEY 1\n"
                                 "   release LEFTMOUSE\n"
                                 "click RIGHTMOUSE\n"
                                 "event 528 7\n");
  EXPECT_EXIT(
      {
        useScript(path);
        for (Device d : {Device(LEFTMOUSE), Device(KEYBD), Device(F1KEY), Device(MOUSEX),
                         Device(REDRAW)})
          qdevice(d);
        std::string out;
        for (int i = 0; i < 9; ++i) {
          short v;
          int32_t d = qread(&v);
          out += std::to_string(d) + "=" + std::to_string(v) + " ";
        }
        out += "y=" + std::to_string(getvaluator(MOUSEY)) +
               " right=" + std::to_string(getbutton(RIGHTMOUSE));
        std::fprintf(stderr, "[%s]\n", out.c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "\\[266=100 103=1 513=97 513=98 513=10 513=65 146=1 103=0 528=7 y=50 right=0\\]");
}

TEST_F(Replay, PollsSeeEachChangeAndIdleWaitsForTheQueue) {
  std::string path = writeScript("poll.events",
                                 "press LEFTMOUSE\n"
                                 "release LEFTMOUSE\n"
                                 "pressure 0.25\n"
                                 "idle\n"
                                 "key x\n");
  EXPECT_EXIT(
      {
        useScript(path);
        qdevice(KEYBD);
        std::string out;
        for (int i = 0; i < 4; ++i) out += std::to_string(getbutton(LEFTMOUSE));
        out += " qtest=" + std::to_string(qtest());
        short v;
        int32_t d = qread(&v);
        out += " read=" + std::to_string(d) + ":" + std::to_string(v);
        out += " pressure=" + std::to_string(irisgl::replayPressure());
        std::fprintf(stderr, "[%s]\n", out.c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "\\[1000 qtest=0 read=513:120 pressure=0.250000\\]");
}

TEST_F(Replay, ModalLoopsAdvanceOneChangeAtATimeThroughIdleLines) {
  std::string png = std::string(ZELKO_TEST_TMP) + "/advance.png";
  std::remove(png.c_str());
  std::string path = writeScript("advance.events",
                                 "press LEFTMOUSE\n"
                                 "idle\n"
                                 "move 5 6\n"
                                 "move 5 6\n"
                                 "pressure 0.5\n"
                                 "idle\n"
                                 "key ab\n"
                                 "screenshot " + png + "\n"
                                 "idle\n");
  EXPECT_EXIT(
      {
        useScript(path);
        irisgl::setScreenSize(16, 16);
        winopen("advance");
        qdevice(KEYBD);
        // Each call: what it returned, then button, pointer, pressure, queue and screenshot,
        // read without polling (a poll would take in input itself).
        using irisgl::detail::valuatorValue;
        std::string out;
        for (int i = 0; i < 7; ++i) {
          bool more = irisgl::replayAdvance();
          short v = 0;
          int32_t d = irisgl::detail::queueEmpty() ? 0 : qread(&v);
          bool shot = std::fopen(png.c_str(), "rb") != nullptr;
          out += std::to_string(more) + ":" + std::to_string(valuatorValue(LEFTMOUSE)) +
                 std::to_string(valuatorValue(MOUSEX)) + std::to_string(valuatorValue(MOUSEY)) +
                 (irisgl::replayPressure() > 0 ? "p" : "") + (d ? "k" + std::to_string(v) : "") +
                 (shot ? "s" : "") + " ";
        }
        std::fprintf(stderr, "[%s]\n", out.c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "\\[1:100 1:156 1:156 1:156pk97 1:156pk98 0:156ps 0:156ps \\]");
}

// A drag loop as the shell's pop-up runs it: each pass reads the pointer and the three buttons
// (five polls, each may take in a change) and then advances. The release lands on a poll
// after the left button's: the loop must still see it before the next click's changes.
TEST_F(Replay, ALoopThatReadsSeveralDevicesSeesTheReleaseBeforeTheNextClick) {
  std::string path = writeScript("drag.events",
                                 "move 10 10\n"
                                 "press LEFTMOUSE\n"
                                 "idle\n"
                                 "move 10 15\n"
                                 "move 10 40\n"
                                 "move 10 40\n"
                                 "move 10 40\n"
                                 "release LEFTMOUSE\n"
                                 "idle\n"
                                 "move 90 99\n"
                                 "press LEFTMOUSE\n"
                                 "idle\n"
                                 "release LEFTMOUSE\n"
                                 "idle\n");
  EXPECT_EXIT(
      {
        useScript(path);
        int32_t state[5] = {};
        auto read = [&] {
          state[0] = getvaluator(MOUSEX);
          state[1] = getvaluator(MOUSEY);
          state[2] = getbutton(LEFTMOUSE);
          state[3] = getbutton(MIDDLEMOUSE);
          state[4] = getbutton(RIGHTMOUSE);
          return state[2] != 0;
        };
        while (!read()) irisgl::replayAdvance();
        std::string out;
        while (read()) {
          out += std::to_string(state[1]) + " ";
          irisgl::replayAdvance();
        }
        std::fprintf(stderr, "[%sreleased at %d %d]\n", out.c_str(), state[0], state[1]);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "\\[10 40 released at 10 40\\]");
  // A change the loop never reads (a key) holds the "idle" line for one pass only.
  std::string key = writeScript("key.events", "key x\nidle\npress LEFTMOUSE\nidle\n");
  EXPECT_EXIT(
      {
        useScript(key);
        int passes = 0;
        while (!getbutton(LEFTMOUSE) && passes < 10) {
          irisgl::replayAdvance();
          ++passes;
        }
        std::fprintf(stderr, "[%d]\n", passes);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "\\[2\\]");
}

TEST_F(Replay, EndsWhenTheScriptEndsAndRejectsBadLines) {
  std::string ended = writeScript("end.events", "key a\n");
  EXPECT_EXIT(
      {
        useScript(ended);
        qdevice(KEYBD);
        short v;
        qread(&v);
        qread(&v);
      },
      ::testing::ExitedWithCode(3), "event script ended");
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"key a\njump 3\n", "line 2: unknown command"},
      {"press NOSUCHKEY\n", "line 1: unknown device"},
      {"move 1\n", "line 1: move needs two coordinates"},
      {"pressure 2\n", "line 1: pressure needs a value from 0 to 1"},
      {"key \\q\n", "line 1: bad text"},
      {"event KEYBD 99999\n", "line 1: bad value"},
      {"later 1000001\n", "line 1: later needs a number of seconds from 0 to 1000000"},
      {"later -1\n", "line 1: later needs a number of seconds from 0 to 1000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string path = writeScript("bad.events", c.text);
    EXPECT_EXIT(
        {
          useScript(path);
          qtest();
        },
        ::testing::ExitedWithCode(2), c.message);
  }
}

// "later" lets up to a million seconds pass, past the 16 bits of other numbers.
TEST_F(Replay, LaterTakesSecondsUpToAMillion) {
  for (const int seconds : {0, 32768, 1000000}) {
    SCOPED_TRACE(seconds);
    std::string path = writeScript("later.events", "later " + std::to_string(seconds) + "\nkey a\n");
    EXPECT_EXIT(
        {
          useScript(path);
          qdevice(KEYBD);
          short v;
          qread(&v);
          std::fprintf(stderr, "[%lld]\n", static_cast<long long>(irisgl::replaySecondsAhead()));
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[" + std::to_string(seconds) + "\\]");
  }
}

TEST_F(Replay, WritesScreenshots) {
  std::string png = std::string(ZELKO_TEST_TMP) + "/replay.png";
  std::remove(png.c_str());
  std::string path = writeScript("shot.events", "key q\nidle\nscreenshot " + png + "\n");
  EXPECT_EXIT(
      {
        useScript(path);
        irisgl::setScreenSize(32, 16);
        winopen("replay");
        RGBmode();
        gconfig();
        qdevice(KEYBD);
        short v;
        qread(&v);
        cpack(0xff00ff00);
        clear();
        qtest();  // not waiting: the idle line holds the screenshot back
        if (std::fopen(png.c_str(), "rb")) std::exit(4);
        qreset();
        qread(&v);  // waits: idle passes, the screenshot is written, the script ends
      },
      ::testing::ExitedWithCode(3), "event script ended");
  FILE* f = std::fopen(png.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[8] = {};
  EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
  std::fclose(f);
  EXPECT_EQ(sig[1], 'P');
  EXPECT_EQ(sig[2], 'N');
}

}  // namespace
