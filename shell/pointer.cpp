/*
 * Polls a pressure tablet or the mouse and leaves position, movement and pressure in shared
 * globals, the pressure both as 0 to 50 and as a fraction. PointerInit opens the tablet, or falls
 * back to the mouse, and sets the pressure scale that later reads compare against. Single reads go
 * through PointerRead; strokes go through PointerFlow, which hands out interpolated points between
 * tablet samples and keeps its anchor and remaining steps from call to call. A tablet that fails a
 * read is dropped, and the mouse takes over within the same call.
 */
#include "shell/pointer.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "shell/cursor.h"
#include "base/eval.h"
#include "shell/menu_draw.h"
#include "base/message.h"
#include "base/tools.h"

int32_t PointerDevice = -1;
int32_t PointerDeviceOriginal = -1;
int16_t PointerX = 0, PointerY = 0;
int16_t PointerDeltaX = 0, PointerDeltaY = 0;
int16_t PointerPressure = 0;
float FloatPointerPressure = 0;
int32_t PointerPressureOn = 0;
int32_t PointerSample = 1;
int16_t PointerDirection = 0;
int16_t PointerSubX = 0, PointerSubY = 0;
uint16_t PointerStatus = 0;
int32_t PointerSpacing = 0;
uint16_t PointerInterpolateRate = 0;
int32_t PointerDirectionLockEpsilon = 2;
NumericRecord PointerThresholdNumeric = {{5}, {0}, {31}, 1};
NumericRecord PointerRateNumeric = {{2}, {0}, {20}, 1};
float DeviceMaxPressure = 50;
// One raw unit on the current scale, as a fraction; anything lower counts as no pressure.
float DevicePressureEpsilon = 1.0f / 50;
int32_t ReProcess = 0;
int16_t ReProcessX = 0, ReProcessY = 0;
int32_t PointerSuppressedMode = 0;
int32_t PointerDirectionLockState = 0;
int16_t PointerPreviousX = 0, PointerPreviousY = 0, PointerPreviousPressure = 0;
char tabletName[40] = {};
// Code relies on this order by index: 0 and 1 are valuators, 2 to 4 are buttons, and PollValues
// keeps the readings in the same slots.
const int16_t PollMouseDevices[5] = {MOUSEX, MOUSEY, LEFTMOUSE, MIDDLEMOUSE, RIGHTMOUSE};
int16_t PollValues[5] = {};
char TabletDriverName[256] = {};
char TabletPortName[256] = {};

std::unique_ptr<PointerTablet> (*PointerTabletOpen)(const char*) = PointerTabletOpenDefault;
long (*PointerNap)(long ticks) = sginap;

MenuFunctionRecord PointerMenuFunctions[] = {
    {"PointerThreshold", MENU_INT, ATTR_TITLE | ATTR_EDIT | ATTR_FORMAT | ATTR_WAIT_RELEASE,
     &PointerThresholdNumeric, PointerThreshold, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"PointerRate", MENU_INT, ATTR_TITLE | ATTR_EDIT | ATTR_FORMAT | ATTR_WAIT_RELEASE,
     &PointerRateNumeric, PointerRateNC, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

namespace {

void TabletDriver();

std::unique_ptr<PointerTablet> Tablet;

// Flow state of PointerFlow.
int32_t FlowStarted = 0;
// Interpolated points still to be handed out; while some remain, PointerFlow takes no new tablet
// sample.
int32_t FlowSteps = 0;
// The point the next segment is measured from. It may lag behind the last sample, so that distance
// not yet covered carries over.
int32_t FlowAnchorX = 0, FlowAnchorY = 0;
float FlowAnchorPressure = 0;
float FlowX = 0, FlowY = 0, FlowPressure = 0;
float FlowStepX = 0, FlowStepY = 0, FlowStepPressure = 0;

bool shiftDown() { return getbutton(LEFTSHIFTKEY) || getbutton(RIGHTSHIFTKEY); }

bool tabletOpen() { return PointerDevice == -1 && Tablet != nullptr; }

void control(const char* name, const char* value) {
  if (Tablet) Tablet->control(name, value);
}

void readMouseDevices() {
  for (int i = 0; i < 5; i++)
    PollValues[i] = int16_t(i < 2 ? getvaluator(PollMouseDevices[i])
                                  : getbutton(PollMouseDevices[i]));
}

// Moves the pointer to the mouse valuators through the direction lock.
void followMouse() {
  readMouseDevices();
  int16_t dx = int16_t(PollValues[0] - PointerX), dy = int16_t(PollValues[1] - PointerY);
  // The lock acts on the difference, so a locked axis stays put while the mouse drifts. Once Shift
  // is up the whole difference is applied and the pointer catches up.
  getPointerDeltaXY(&dx, &dy, &PointerDirectionLockState);
  PointerDeltaX = dx;
  PointerDeltaY = dy;
  PointerX = int16_t(PointerX + dx);
  PointerY = int16_t(PointerY + dy);
}

// The weights add up: with left at 5, left and middle give 25, and all three give 65, which
// PointerRead cuts to 50.
int16_t buttonPressure(int left) {
  return int16_t(left * PollValues[2] + 20 * PollValues[3] + 40 * PollValues[4]);
}

int32_t roundAway(double v) { return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

const char* deviceLabel() { return tabletOpen() ? tabletName : "Mouse"; }

// The pressure scale of a device whose largest raw pressure is `max`, less the threshold.
void pressureScale(float max) {
  // A top of 1023 with a threshold of 5 gives a scale of 1018 and an epsilon of 1/1018. When the
  // threshold reaches the top the scale becomes 1, which keeps the division below from a zero or
  // negative divisor.
  DeviceMaxPressure = max - float(PointerThresholdNumeric.Value);
  if (DeviceMaxPressure <= 0) DeviceMaxPressure = 1.0f;
  DevicePressureEpsilon = 1.0f / DeviceMaxPressure;
}

// The open tablet can no longer be read (unplugged, its driver restarted): the pointer goes
// on with the mouse, as when no tablet is found at start-up, until the tablet is opened again.
void tabletLost() {
  // The message needs tabletName, so it goes out before the name is cleared.
  MessageDisplay(31, tabletName);
  Tablet.reset();
  tabletName[0] = 0;
  PointerDevice = 0;
  pressureScale(50);
}

// Reads the open tablet through `read` (data or flowData); a tablet that fails has gone and
// leaves the mouse, which the caller then reads instead.
bool tabletRead(bool (PointerTablet::*read)(int16_t*, int16_t*, int16_t*), int16_t* x, int16_t* y,
                int16_t* pressure) {
  // Tablet must be set here; the callers check tabletOpen first.
  if ((Tablet.get()->*read)(x, y, pressure)) return true;
  tabletLost();
  return false;
}

bool replayDriven() {
  const char* script = getenv("ZELKO_EVENTS");
  return script && *script;
}

// The device's message stands for a second for the user to read. A replay script cannot act
// while it stands (its next line is read after the pause), so a run it drives goes on at
// once; the message is still drawn and shown.
long deviceMessageNap() {
  if (!replayDriven()) return 100;
  gflush();
  return 0;
}

}  // namespace

const ConfigCommand PointerConfigCommands[] = {
    {"TabletDriver", 3, 0, TabletDriver},
    {nullptr, 0, 0, nullptr},
};

int PointerConfig(const char* line) { return ConfigParseCommands(line, PointerConfigCommands); }

namespace {

// "TabletDriver directory, name, port". The tablet is found through the X input extension
// by its device name; no driver is registered and no device link is made.
void TabletDriver() {
  // A missing argument becomes an empty string and a long one is cut to 255 characters.
  // PointerInit uses the name when it opens the tablet, so a later change does not affect one
  // already open.
  snprintf(TabletDriverName, sizeof TabletDriverName, "%s", EvalChar[2] ? EvalChar[2] : "");
  snprintf(TabletPortName, sizeof TabletPortName, "%s", EvalChar[3] ? EvalChar[3] : "");
  ToolsStripBlank(TabletDriverName);
  ToolsStripBlank(TabletPortName);
}

}  // namespace

PointerTablet* PointerTabletCurrent() { return Tablet.get(); }

namespace {

// The pen of a replay script.
class ReplayPen : public PointerTablet {
 public:
  const char* name() const override { return "Replay pen"; }
  int16_t maxPressure() override { return Range; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    *x = int16_t(getvaluator(MOUSEX));
    *y = int16_t(getvaluator(MOUSEY));
    // The script's fraction is scaled to raw units, 0.5 becoming 512; a negative value reads as 0.
    const float p = irisgl::replayPressure();
    *pressure = int16_t(p > 0 ? std::lround(p * Range) : 0);
    return true;
  }

 private:
  static constexpr int16_t Range = 1023;
};

}  // namespace

std::unique_ptr<PointerTablet> PointerTabletOpenDefault(const char* name) {
  if (replayDriven()) {
    qtest();  // takes in the script's first lines, where a pen pressure is set
    // Zero is a pen that is up; a negative value means the script set none. The null result then
    // sends PointerInit to the mouse without a search for a real tablet.
    if (irisgl::replayPressure() >= 0) return std::make_unique<ReplayPen>();
    return nullptr;
  }
  return PointerTabletOpenX(name);
}

void PointerDeviceConfig() {
  PointerDevice = -1;
  PointerDeviceOriginal = -1;
}

void PointerInit() {
  PointerDeviceOriginal = PointerDevice;
  tabletName[0] = 0;
  if (PointerDevice == -1) {
    Tablet = PointerTabletOpen ? PointerTabletOpen(TabletDriverName) : nullptr;
    int16_t max = Tablet ? Tablet->maxPressure() : 0;
    // A device that reports no pressure range is closed again and handled as if no tablet were
    // found.
    if (Tablet && max > 0) {
      snprintf(tabletName, sizeof tabletName, "%s", Tablet->name());
      DeviceMaxPressure = max;
      PointerThreshold();
    } else {
      Tablet.reset();
      DeviceMaxPressure = 50;
      PointerDevice = 0;
    }
  } else {
    DeviceMaxPressure = 50;
  }
  MessageDisplay(30, deviceLabel());
  // DeviceMaxPressure goes in as the raw top and comes out less the threshold, so a second call
  // would subtract the threshold twice. This has to precede PointerSwitchStream, whose wait loop
  // already reads pressures on the new scale.
  pressureScale(DeviceMaxPressure);
  PointerSwitchStream();
  PointerNap(deviceMessageNap());
}

void PointerUnInit() {
  MessageDisplay(31, deviceLabel());
  Tablet.reset();
  PointerNap(deviceMessageNap());
}

void PointerReInit(int16_t device) {
  // Closing comes before the assignment because deviceLabel looks at PointerDevice; with the new
  // value in place the closing message could name the wrong device.
  PointerUnInit();
  PointerDevice = device;
  PointerInit();
  MenuDisplay();
}

int16_t PointerRead() {
  PointerPreviousX = PointerX;
  PointerPreviousY = PointerY;
  PointerPreviousPressure = PointerPressure;
  // The queued point is served once, before any device is polled. The deltas are taken before
  // PointerX and PointerY are overwritten, and the early return leaves the flow state and the
  // cursor function alone.
  if (ReProcess) {
    PointerSetX(ReProcessX);
    PointerSetY(ReProcessY);
    PointerDeltaX = int16_t(ReProcessX - PointerX);
    PointerDeltaY = int16_t(ReProcessY - PointerY);
    PointerX = ReProcessX;
    PointerY = ReProcessY;
    PointerPressure = 1;
    FloatPointerPressure = DevicePressureEpsilon;
    PointerPressureOn = 1;
    ReProcess = 0;
    return 1;
  }
  int16_t x = PointerX, y = PointerY, raw = 0;
  // The order of these tests matters: the tablet is read only when open and not suppressed, and a
  // failed read leads straight into the mouse branch.
  if (!tabletOpen() || PointerSuppressedMode || !tabletRead(&PointerTablet::data, &x, &y, &raw)) {
    followMouse();
    PointerPressure = buttonPressure(5);
    FloatPointerPressure = PointerPressure / 50.0f;
  } else {
    int16_t dx = int16_t(x - PointerX), dy = int16_t(y - PointerY);
    getPointerDeltaXY(&dx, &dy, &PointerDirectionLockState);
    PointerDeltaX = dx;
    PointerDeltaY = dy;
    PointerX = int16_t(PointerX + dx);
    PointerY = int16_t(PointerY + dy);
    FloatPointerPressure = raw * DevicePressureEpsilon;
    PointerPressure = int16_t(FloatPointerPressure * 50);
    // A light touch would truncate to 0 and look like pen up: raw 10 on a scale of 1018 gives
    // 0.49. From one raw unit on, at least 1 is reported.
    if (FloatPointerPressure >= DevicePressureEpsilon && PointerPressure < 1) PointerPressure = 1;
    // Writes the locked position back to the valuators, so that the graphics library's mouse
    // position agrees with the pointer's.
    if (dx || dy) {
      PointerSetX(PointerX);
      PointerSetY(PointerY);
    }
  }
  PointerSample = 1;
  if (PointerPressure > 50) PointerPressure = 50;
  PointerPressureOn = FloatPointerPressure > DevicePressureEpsilon;
  CallFunction(CursorFunction);
  // Ends a running stroke: the next PointerFlow call takes its first sample as a new anchor
  // instead of joining it to the old one.
  FlowStarted = 0;
  FlowSteps = 0;
  return PointerPressure;
}

// Refreshes the pressure without touching position, deltas or flow state.
int16_t PointerReadPressure() {
  int16_t x = PointerX, y = PointerY, raw = 0;
  if (!tabletOpen() || PointerSuppressedMode || !tabletRead(&PointerTablet::data, &x, &y, &raw)) {
    for (int i = 2; i < 5; i++) PollValues[i] = int16_t(getbutton(PollMouseDevices[i]));
    PointerPressure = buttonPressure(5);
    FloatPointerPressure = PointerPressure / 50.0f;
  } else {
    FloatPointerPressure = raw * DevicePressureEpsilon;
    PointerPressure = int16_t(FloatPointerPressure * 50);
    if (FloatPointerPressure > DevicePressureEpsilon && PointerPressure < 1) PointerPressure = 1;
  }
  return PointerPressure;
}

// Reads the mouse even when a tablet is open and ignores a queued point. The left button weighs 10
// here, so a plain left press gives a pressure of 10 and a fraction of 0.2.
int16_t PointerMouseRead() {
  PointerPreviousX = PointerX;
  PointerPreviousY = PointerY;
  PointerPreviousPressure = PointerPressure;
  followMouse();
  PointerPressure = buttonPressure(10);
  if (PointerPressure > 50) PointerPressure = 50;
  FloatPointerPressure = PointerPressure / 50.0f;
  PointerSample = 1;
  PointerPressureOn = FloatPointerPressure > DevicePressureEpsilon;
  return PointerPressure;
}

namespace {

// One interpolated point of the stroke.
void flowStep() {
  // The running position stays in floats so that fractional steps add up; only the published point
  // is truncated to whole pixels.
  FlowX += FlowStepX;
  FlowY += FlowStepY;
  FlowPressure += FlowStepPressure;
  int16_t x = int16_t(FlowX), y = int16_t(FlowY);
  PointerDeltaX = int16_t(x - PointerX);
  PointerDeltaY = int16_t(y - PointerY);
  PointerX = x;
  PointerY = y;
  // Held at one epsilon or more, because PointerFlow takes anything lower as the end of the
  // stroke.
  FloatPointerPressure = FlowPressure < DevicePressureEpsilon ? DevicePressureEpsilon : FlowPressure;
  PointerPressure = int16_t(FloatPointerPressure * 50);
  PointerSample = 0;
  // The last point of a batch becomes the anchor, so the next segment starts where this one ended.
  // The cursor function runs once per batch.
  if (--FlowSteps == 0) {
    FlowAnchorX = PointerX;
    FlowAnchorY = PointerY;
    FlowAnchorPressure = FloatPointerPressure;
    CallFunction(CursorFunction);
  }
}

}  // namespace

int32_t (*PointerFlowFunction)() = PointerFlow;

int32_t PointerFlow() {
  int16_t x = PointerX, y = PointerY, raw = 0;
  if (tabletOpen() && FlowSteps == 0) {
    // A replay script's pen (or mouse, below) moves on between the samples the brush loops
    // take; the live devices' reports come by themselves.
    PointerIdle();
    tabletRead(&PointerTablet::flowData, &x, &y, &raw);
  }
  if (!tabletOpen()) {
    FlowAnchorX = PointerX;
    FlowAnchorY = PointerY;
    FlowAnchorPressure = FloatPointerPressure;
    PointerIdle();
    PointerMouseRead();
    // Drops points left over from a tablet that was lost in the middle of a batch.
    FlowSteps = 0;
  } else if (FlowSteps > 0) {
    flowStep();
  } else {
    const float pressure = raw * DevicePressureEpsilon;
    // The first sample of a stroke is its own anchor and so has no movement. Later ones are
    // measured from the last point handed out or, with PointerSpacing on, from an anchor that
    // stays until a full step is covered.
    if (!FlowStarted) {
      FlowStarted = 1;
      FlowAnchorPressure = pressure;
      FlowAnchorX = PointerX = x;
      FlowAnchorY = PointerY = y;
    } else if (!PointerSpacing) {
      FlowAnchorX = PointerX;
      FlowAnchorY = PointerY;
      FlowAnchorPressure = FloatPointerPressure;
    }
    int16_t dx = int16_t(x - FlowAnchorX), dy = int16_t(y - FlowAnchorY);
    getPointerDeltaXY(&dx, &dy, &PointerDirectionLockState);
    PointerX = x;
    PointerY = y;
    FloatPointerPressure = pressure;
    PointerPressure = int16_t(pressure * 50);
    // Pen up: the pointer returns to the anchor, so lifting the pen adds no movement to the
    // stroke.
    if (FloatPointerPressure < DevicePressureEpsilon) {
      PointerDeltaX = PointerDeltaY = 0;
      PointerX = int16_t(FlowAnchorX);
      PointerY = int16_t(FlowAnchorY);
    } else {
      PointerDeltaX = dx;
      PointerDeltaY = dy;
      double distance = 0;
      if (dx || dy) {
        // The negated vector points from the sample back to the anchor. Without movement the
        // previous direction stands.
        PointerDirection = int16_t(std::atan2(-double(dy), -double(dx)) / 0.01745329252222);
        distance = std::hypot(double(dx), double(dy));
      }
      const int r = PointerInterpolateRate;
      // Only whole steps count. At a rate of 4, a move of 10 to the right gives two steps, to 4
      // and 8; the point at 8 becomes the anchor and the remaining 2 count towards the next
      // sample.
      FlowSteps = r > 0 ? int32_t(distance / r) : 0;
      if (FlowSteps > 0) {
        const double a = std::atan2(double(dy), double(dx));
        const int32_t coveredX = roundAway(std::cos(a) * r * FlowSteps);
        const int32_t coveredY = roundAway(std::sin(a) * r * FlowSteps);
        FlowStepX = float(coveredX) / float(FlowSteps);
        FlowStepY = float(coveredY) / float(FlowSteps);
        FlowStepPressure = (pressure - FlowAnchorPressure) / float(FlowSteps);
        if (FlowAnchorPressure < DevicePressureEpsilon) FlowAnchorPressure = DevicePressureEpsilon;
        FlowX = float(FlowAnchorX);
        FlowY = float(FlowAnchorY);
        FlowPressure = FlowAnchorPressure;
        // Back to the anchor, so that flowStep takes its delta from there and not from the sample.
        PointerX = int16_t(FlowAnchorX);
        PointerY = int16_t(FlowAnchorY);
        flowStep();
      } else {
        CallFunction(CursorFunction);
        // The move was too short for a step. With spacing on, the anchor is repeated with zero
        // movement while distance gathers; otherwise the sample itself is handed out and becomes
        // the anchor.
        if (PointerSpacing) {
          PointerX = int16_t(FlowAnchorX);
          PointerY = int16_t(FlowAnchorY);
          FloatPointerPressure = FlowAnchorPressure;
          PointerPressure = int16_t(FlowAnchorPressure * 50);
          PointerDeltaX = PointerDeltaY = 0;
        } else {
          FlowAnchorX = x;
          FlowAnchorY = y;
          FlowAnchorPressure = pressure;
        }
        PointerSample = 1;
      }
    }
  }
  if (FloatPointerPressure < DevicePressureEpsilon) FloatPointerPressure = 0;
  PointerSubX = int16_t(4 * PointerX);
  PointerSubY = int16_t(4 * PointerY);
  PointerPressureOn = FloatPointerPressure > 0;
  return PointerPressureOn;
}

void PointerGet(int16_t* x, int16_t* y, int16_t* pressure) {
  PointerRead();
  *x = PointerX;
  *y = PointerY;
  *pressure = PointerPressure;
}

int32_t PointerGetUserInterrupt() {
  // The failed test follows interrupt because it reports on that read. A lost tablet falls through
  // to the mouse buttons, where a press gives a nonzero result.
  if (tabletOpen()) {
    if (Tablet->interrupt()) return 1;
    if (!Tablet->failed()) return 0;
    tabletLost();
  }
  readMouseDevices();
  return buttonPressure(5);
}

void PointerIdle() {
  if (replayDriven()) irisgl::replayWaitForInput();
}

// Waits for a release first, so a press already held on entry does not count.
void PointerWaitOn() {
  while (PointerRead()) PointerIdle();
  while (!PointerRead()) PointerIdle();
}

void PointerWaitOff() {
  while (PointerRead()) PointerIdle();
}

void PointerReProcess(int16_t x, int16_t y) {
  ReProcess = 1;
  ReProcessX = x;
  ReProcessY = y;
}

void PointerSetX(int16_t x) { setvaluator(MOUSEX, x, -10000, 10000); }
void PointerSetY(int16_t y) { setvaluator(MOUSEY, y, -10000, 10000); }

void PointerStream() {
  if (tabletOpen()) {
    control("VKStream", "");
    control("pushpointer", "off");
    PointerWaitOff();
  }
  PointerSuppressedMode = 0;
}

void PointerSwitchStream() {
  if (tabletOpen()) {
    control("VKSwitchStream", "");
    control("pushpointer", "off");
    PointerWaitOff();
  }
  PointerSuppressedMode = 0;
}

// The mode flag is set last: with it already set, PointerWaitOff would watch the mouse instead of
// the pen. The queued point moves the mouse valuators to the present position, so reading goes on
// from there.
void PointerSuppressed() {
  if (tabletOpen()) {
    control("pushpointer", "on");
    control("VKSuppressed", "");
    PointerWaitOff();
    PointerReProcess(PointerX, PointerY);
    PointerRead();
  }
  PointerSuppressedMode = 1;
}

void PointerStop() {
  if (tabletOpen()) {
    control("VKStop", "");
    PointerWaitOff();
  }
  PointerStatus = 0;
}

void PointerStart() {
  if (PointerStatus != 0) return;
  if (tabletOpen()) {
    control("VKStart", "");
    PointerWaitOff();
  }
  PointerStatus = 1;
}

// Informs the tablet only; the pressure scale takes in a changed threshold when pressureScale next
// runs.
void PointerThreshold() {
  char value[16];
  snprintf(value, sizeof value, "%d", int(PointerThresholdNumeric.Value));
  control("VKThreshold", value);
}

void PointerRateNC() {}

void PointerSetRate(int16_t rate) { PointerInterpolateRate = uint16_t(rate); }
void PointerFlowSetSpacing(int32_t on) { PointerSpacing = on; }
int32_t PointerFlowGetSpacing() { return PointerSpacing; }

int32_t getPointerDirectionLock(int32_t state, int16_t dx, int16_t dy) {
  const bool shift = shiftDown();
  // A chosen axis is held until Shift is released, however the movement turns meanwhile.
  if (state == 1 || state == 2) return shift ? state : 0;
  // With Shift down, moves of dx 5 and dy 3 give state 1, which holds y; equal moves past the
  // epsilon give state 2, which holds x.
  if (shift && (dx > PointerDirectionLockEpsilon || dy > PointerDirectionLockEpsilon))
    return dy < dx ? 1 : 2;
  return 0;
}

void getPointerDeltaXY(int16_t* dx, int16_t* dy, int32_t* state) {
  *state = getPointerDirectionLock(*state, *dx, *dy);
  if (*state == 1) *dy = 0;
  else if (*state == 2) *dx = 0;
}
