// The pointer as the program reads it while a replay script drives it: the mouse valuators and
// the left button, polled, the button down reading as pressure Down. A drag loop that never
// sees the script's release ends its process (status 5) after a bounded number of polls
// instead of spinning.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/irisgl/gl.h"
#include "shell/pointer.h"

// One poll of the pen: the count of polls so far is `polls`.
inline void ReadReplayPen(int& polls, int16_t down, int16_t* x, int16_t* y, int16_t* pressure) {
  if (++polls > 5000) {
    std::fprintf(stderr, "[the loop never ended]\n");
    std::exit(5);
  }
  *x = int16_t(getvaluator(MOUSEX));
  *y = int16_t(getvaluator(MOUSEY));
  *pressure = getbutton(LEFTMOUSE) ? down : int16_t(0);
}

template <int16_t Down>
void ReplayPointer(int16_t* x, int16_t* y, int16_t* pressure) {
  static int polls = 0;
  ReadReplayPen(polls, Down, x, y, pressure);
}

// The same pen as a tablet the pointer layer opens: raw pressure `down` of at most `full` while
// the button is down.
class ReplayMouseTablet : public PointerTablet {
 public:
  ReplayMouseTablet(int16_t full, int16_t down) : full_(full), down_(down) {}
  const char* name() const override { return "replay mouse"; }
  int16_t maxPressure() override { return full_; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    ReadReplayPen(reads_, down_, x, y, pressure);
    return true;
  }

 private:
  int16_t full_, down_;
  int reads_ = 0;
};

// For a suite whose set-up polls the input with ZELKO_EVENTS cleared (which reads the script
// as none, once a process): a death test's script is handed over in `variable` and made the
// replay's before that set-up runs. WriteReplayScript writes one and names it there.
inline void TakeReplayScriptFrom(const char* variable) {
  if (const char* path = std::getenv(variable)) {
    setenv("ZELKO_EVENTS", path, 1);
    getbutton(LEFTMOUSE);
  }
}
inline void WriteReplayScript(const char* variable, const std::string& text) {
  const std::string path = std::string(ZELKO_TEST_TMP) + "/" + variable + ".events";
  std::ofstream(path) << text;
  setenv(variable, path.c_str(), 1);
}

// One click of the script's mouse: pressed once the program waits, let go at its next wait.
inline constexpr const char* ReplayClick = "idle\npress LEFTMOUSE\nidle\nrelease LEFTMOUSE\nidle\n";

// In the process its script was handed to in `variable`: the pointer waits on the script, and
// the left button's presses and releases are queued.
inline void WaitOnReplayScript(const char* variable) {
  setenv("ZELKO_EVENTS", getenv(variable), 1);
  qdevice(LEFTMOUSE);
}
// The same with the pointer as the script's mouse, whose held button is a stop.
inline void UseReplayMouse(const char* variable) {
  PointerDevice = 0;
  WaitOnReplayScript(variable);
}
