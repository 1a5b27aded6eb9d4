// Pointer and tablet input: every module polls the pointer through these calls. A read
// gives the position in window coordinates, a pressure from 0 to 50 and whether the pen is
// down. The mouse is read from the graphics library's valuators and buttons; a pressure
// tablet is found through the X input extension and gives the pressure, while the pen
// drives the window system's pointer.
#pragma once

#include <cstdint>
#include <memory>

#include "base/config.h"
#include "shell/menu.h"
#include "shell/numeric.h"

extern int32_t PointerDevice;          // -1 tablet (default), 0 mouse
extern int32_t PointerDeviceOriginal;  // the choice before any fallback
extern int16_t PointerX, PointerY;
extern int16_t PointerDeltaX, PointerDeltaY;
extern int16_t PointerPressure;  // 0 to 50
extern float FloatPointerPressure;
extern int32_t PointerPressureOn;
extern int32_t PointerSample;
extern int16_t PointerDirection;
extern int16_t PointerSubX, PointerSubY;
extern uint16_t PointerStatus;
extern int32_t PointerSpacing;
extern uint16_t PointerInterpolateRate;
extern int32_t PointerDirectionLockEpsilon;
extern NumericRecord PointerThresholdNumeric;
extern NumericRecord PointerRateNumeric;
extern float DeviceMaxPressure;
extern float DevicePressureEpsilon;
extern int32_t ReProcess;
extern int16_t ReProcessX, ReProcessY;
extern int32_t PointerSuppressedMode;
extern int32_t PointerDirectionLockState;
extern int16_t PointerPreviousX, PointerPreviousY, PointerPreviousPressure;
extern char tabletName[40];
extern const int16_t PollMouseDevices[5];
extern int16_t PollValues[5];

// Tablet set-up from the "TabletDriver" keyword: the input device's name.
extern char TabletDriverName[256];
extern char TabletPortName[256];

// An open tablet. The X input extension gives one; tests give their own.
class PointerTablet {
 public:
  virtual ~PointerTablet() = default;
  virtual const char* name() const = 0;
  // The largest raw pressure, 0 or less when the device reports none.
  virtual int16_t maxPressure() = 0;
  // "pointerData": position in window coordinates and raw pressure.
  virtual bool data(int16_t* x, int16_t* y, int16_t* pressure) = 0;
  // "pointerFData": the same for stroke points (the default reads "pointerData").
  virtual bool flowData(int16_t* x, int16_t* y, int16_t* pressure) { return data(x, y, pressure); }
  // Report-mode and threshold controls ("VKStream", "pushpointer", "VKThreshold", ...).
  virtual void control(const char* /*name*/, const char* /*value*/) {}
  // "VKInterrupt": the operator asks to stop a long operation.
  virtual bool interrupt() { return false; }
  // The last read (data, flowData or interrupt) failed: the device has gone.
  virtual bool failed() const { return false; }
};

// Opens the tablet named `name` (empty: the first device with a pressure valuator); null
// with a message on standard error when there is none. Tests replace it.
extern std::unique_ptr<PointerTablet> (*PointerTabletOpen)(const char* name);
// The pause after the device's opening and closing, for its message to be read: sginap, or
// a clock of a test's.
extern long (*PointerNap)(long ticks);
// The default: while a replay script drives the program and has set a pen pressure, the
// script's pen (position of the mouse valuators, the script's pressure); otherwise the
// tablet of the X input extension.
std::unique_ptr<PointerTablet> PointerTabletOpenDefault(const char* name);
std::unique_ptr<PointerTablet> PointerTabletOpenX(const char* name);
// The tablet of the X input extension on the device `id`, its pressure on the valuator
// numbered `valuator` up to `max`, on a connection of its own; null when the server cannot be
// reached. PointerTabletOpenX finds these by the valuator's pressure label.
std::unique_ptr<PointerTablet> PointerTabletOpenXDevice(const char* name, int id, int valuator,
                                                        double max);
PointerTablet* PointerTabletCurrent();

extern MenuFunctionRecord PointerMenuFunctions[];
extern const ConfigCommand PointerConfigCommands[];
int PointerConfig(const char* line);

void PointerInit();
void PointerUnInit();
void PointerReInit(int16_t device);
void PointerDeviceConfig();
int16_t PointerRead();
int16_t PointerReadPressure();
int16_t PointerMouseRead();
int32_t PointerFlow();
// The flow the brush loops take their samples from, one call a dab: it leaves the next sample
// in the pointer globals and gives 1 while the stroke goes on, 0 when it ends. The paint
// module installs its flows here; PointerFlow until then.
extern int32_t (*PointerFlowFunction)();
void PointerGet(int16_t* x, int16_t* y, int16_t* pressure);
int32_t PointerGetUserInterrupt();
void PointerWaitOn();
void PointerWaitOff();
void PointerReProcess(int16_t x, int16_t y);
void PointerSetX(int16_t x);
void PointerSetY(int16_t y);
void PointerStream();
void PointerSwitchStream();
void PointerSuppressed();
void PointerStart();
void PointerStop();
void PointerThreshold();
void PointerRateNC();
void PointerSetRate(int16_t rate);
void PointerFlowSetSpacing(int32_t on);
int32_t PointerFlowGetSpacing();
void getPointerDeltaXY(int16_t* dx, int16_t* dy, int32_t* state);
int32_t getPointerDirectionLock(int32_t state, int16_t dx, int16_t dy);

// Takes in the next change of input while a replay script drives the program (passing its
// "idle" lines, since the program waits); returns at once otherwise. The modal waits call it where
// the program has nothing to do until the operator acts, the main loop when its queue is
// empty as well.
void PointerIdle();
