// The event queue, button and valuator state. Input comes from the window system (X11
// events of the GLX window) or, when ZELKO_EVENTS names a script, from the script only.
#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

#include "platform/irisgl/internal.h"

namespace irisgl::detail {

namespace {

constexpr int kDevices = 1024;
constexpr size_t kQueueLimit = 4096;

std::bitset<kDevices> queued;
std::deque<std::pair<Device, short>> events;
int32_t state[kDevices] = {};
int32_t vmin[kDevices], vmax[kDevices];
bool rangesSet = false;
bool fullReported = false;

bool isValuator(Device dev) { return dev >= 256 && dev < 512; }
bool isButton(Device dev) { return dev > 0 && dev < 256; }

// Window-system input comes in bursts: a press and its release can both arrive between two
// polls of the button, and the press would never be seen. A press is kept until getbutton
// has reported it, so the next poll sees it down and the one after that the release, as
// with a replay script. A press nobody polls for soon is old news and is dropped.
constexpr double kPressKept = 0.25;  // seconds
std::bitset<256> pressKept;
double pressTime[256] = {};

double pressNow() { return pressClock ? pressClock() : nowSeconds(); }

void initRanges() {
  if (rangesSet) return;
  rangesSet = true;
  for (int i = 0; i < kDevices; ++i) {
    vmin[i] = -32768;
    vmax[i] = 32767;
  }
}

void enqueue(Device dev, short value) {
  if (events.size() >= kQueueLimit) {
    if (!fullReported && queued.test(QFULL)) events.emplace_back(Device(QFULL), 0);
    fullReported = true;
    return;
  }
  fullReported = false;
  events.emplace_back(dev, value);
}

[[noreturn]] void inputEnded() {
  std::fflush(stdout);
  std::fprintf(stderr, replayActive()
                           ? "irisgl: the event script ended while the program waits for input\n"
                           : "irisgl: no input source (no DISPLAY and no ZELKO_EVENTS)\n");
  std::exit(3);
}

}  // namespace

double (*pressClock)() = nullptr;

void pushEvent(Device dev, short value) {
  initRanges();
  if (dev >= kDevices) return;
  int32_t v = value;
  if (isValuator(dev)) v = std::clamp(v, vmin[dev], vmax[dev]);
  state[dev] = v;
  if ((dev == MOUSEX || dev == MOUSEY) && screenOpen() && screen().cursorOn &&
      screen().cursorIndex > 0)
    markChanged();  // the cursor glyph moves
  if (queued.test(dev)) enqueue(dev, short(v));
}

void windowInput(Device dev, short value) {
  if (replayActive()) return;
  if (isButton(dev) && value != 0) {
    pressKept.set(dev);
    pressTime[dev] = pressNow();
  }
  pushEvent(dev, value);
}

void windowLetGo(Device dev) {
  if (replayActive() || !isButton(dev)) return;
  pressKept.reset(dev);
  pushEvent(dev, 0);
}

void setValuatorRaw(Device dev, int32_t value) {
  initRanges();
  if (dev < kDevices) state[dev] = std::clamp(value, vmin[dev], vmax[dev]);
}

int32_t valuatorValue(Device dev) { return dev < kDevices ? state[dev] : 0; }

bool queueEmpty() { return events.empty(); }

bool pollInput(bool block) {
  if (screenOpen()) {
    Screen& s = screen();
    if (s.changed && (block || nowSeconds() - s.lastShow > 1.0 / 60)) present();
  }
  bool haveWindow = screenOpen() && screen().backend->pollInput(block && !replayActive() ? -1 : 0);
  if (replayActive()) return replayStep(block) || !block;
  return haveWindow;
}

}  // namespace irisgl::detail

using namespace irisgl::detail;

void qdevice(Device dev) {
  if (dev < kDevices) queued.set(dev);
}

void unqdevice(Device dev) {
  if (dev < kDevices) queued.reset(dev);
}

int32_t isqueued(Device dev) { return dev < kDevices && queued.test(dev) ? 1 : 0; }

void qreset() { events.clear(); }

int32_t qtest() {
  if (events.empty()) pollInput(false);
  return events.empty() ? 0 : events.front().first;
}

int32_t qread(short* value) {
  while (events.empty())
    if (!pollInput(true)) inputEnded();
  auto [dev, v] = events.front();
  events.pop_front();
  replayRead(Device(dev));
  if (value) *value = v;
  return dev;
}

void qenter(Device dev, short value) { enqueue(dev, value); }

int32_t getvaluator(Device dev) {
  pollInput(false);
  replayRead(dev);
  return valuatorValue(dev);
}

void setvaluator(Device dev, short init, short vmin_, short vmax_) {
  initRanges();
  if (dev >= kDevices) return;
  vmin[dev] = std::min(vmin_, vmax_);
  vmax[dev] = std::max(vmin_, vmax_);
  state[dev] = std::clamp(int32_t(init), vmin[dev], vmax[dev]);
  if ((dev == MOUSEX || dev == MOUSEY) && screenOpen()) {
    if (!replayActive()) screen().backend->warpPointer(state[MOUSEX], state[MOUSEY]);
    markChanged();
  }
}

int32_t getbutton(Device dev) {
  pollInput(false);
  replayRead(dev);
  if (dev >= 256) return 0;
  if (pressKept.test(dev)) {
    pressKept.reset(dev);
    if (pressNow() - pressTime[dev] <= kPressKept) return 1;
  }
  return state[dev] != 0 ? 1 : 0;
}
