// The pressure tablet through the X input extension: the device is found by name, or as
// the first pointer device with a pressure valuator; its pressure is read from the
// valuator's current value, while the pen moves the window system's pointer and so the
// graphics library's mouse valuators.
// The shell's headers come first: the X headers define macros (Status, Bool) that would
// change their declarations.
#include "platform/irisgl/gl.h"
#include "shell/pointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The server's errors go to one handler for the whole process, and Xlib's default one ends
// the program. A tablet read puts its own in place for its one request, so that a device that
// has gone (unplugged, its driver restarted) fails the read instead. The connection is
// synchronous: the request's error arrives inside the call. Errors of other connections, which
// other threads may meet meanwhile, go on to the handler that was in place.
std::mutex TrapLock;
std::atomic<Display*> TrapDisplay{nullptr};
std::atomic<XErrorHandler> TrapPrevious{nullptr};
std::atomic<bool> TrapFired{false};

int trapError(Display* dpy, XErrorEvent* event) {
  if (dpy == TrapDisplay.load()) {
    TrapFired = true;
    return 0;
  }
  XErrorHandler previous = TrapPrevious.load();
  return previous ? previous(dpy, event) : 0;
}

// Runs `request` on `dpy`; false when the server answered it with an error.
template <class Request>
bool trapErrors(Display* dpy, Request request) {
  std::lock_guard<std::mutex> lock(TrapLock);
  TrapFired = false;
  TrapDisplay = dpy;
  TrapPrevious = XSetErrorHandler(trapError);
  request();
  XSetErrorHandler(TrapPrevious.load());
  TrapDisplay = nullptr;
  return !TrapFired;
}

class XInputTablet : public PointerTablet {
 public:
  XInputTablet(Display* dpy, int id, int valuator, double max, const char* name)
      : dpy_(dpy), id_(id), valuator_(valuator), max_(max), name_(name) {}
  ~XInputTablet() override { XCloseDisplay(dpy_); }
  const char* name() const override { return name_.c_str(); }
  // Pressures in the pointer's 16 bits: a valuator of a wider range is scaled into them.
  int16_t maxPressure() override { return int16_t(top()); }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    *x = int16_t(getvaluator(MOUSEX));
    *y = int16_t(getvaluator(MOUSEY));
    return readPressure(pressure);
  }
  // The input extension has no stop request of its own: the pen held down (pressed past one
  // raw unit, the pointer's pen-down rule) asks to stop, as a mouse button does.
  bool interrupt() override {
    int16_t pressure = 0;
    return readPressure(&pressure) && pressure > 1;
  }
  bool failed() const override { return failed_; }

 private:
  // The pressure valuator's current value; false when the device cannot be queried.
  bool readPressure(int16_t* pressure) {
    *pressure = 0;
    int count = 0;
    XIDeviceInfo* info = nullptr;
    const bool answered = trapErrors(dpy_, [&] { info = XIQueryDevice(dpy_, id_, &count); });
    failed_ = !answered || !info || count < 1;
    if (failed_) {
      if (info) XIFreeDeviceInfo(info);
      return false;
    }
    double value = 0;
    for (int i = 0; i < info[0].num_classes; i++) {
      auto* c = reinterpret_cast<XIValuatorClassInfo*>(info[0].classes[i]);
      if (c->type == XIValuatorClass && c->number == valuator_) value = c->value;
    }
    XIFreeDeviceInfo(info);
    const double full = range();
    if (!(value > 0)) value = 0;
    if (value > full) value = full;
    *pressure = int16_t(full > 0 ? value * top() / full : 0);
    return true;
  }

  // The valuator's range, none when it reports no positive number; and its top in 16 bits.
  double range() const { return max_ > 0 && std::isfinite(max_) ? max_ : 0; }
  double top() const { return std::min(range(), 32767.0); }
  Display* dpy_;
  int id_, valuator_;
  double max_;
  std::string name_;
  bool failed_ = false;
};

// A synchronous connection to the default display, or null.
Display* openSynchronous() {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy) XSynchronize(dpy, True);
  return dpy;
}

// The valuator of `device` labelled as pressure, or -1.
int pressureValuator(Display* dpy, const XIDeviceInfo& device, double* max) {
  Atom pressure = XInternAtom(dpy, "Abs Pressure", True);
  if (pressure == None) return -1;
  for (int i = 0; i < device.num_classes; i++) {
    auto* c = reinterpret_cast<XIValuatorClassInfo*>(device.classes[i]);
    if (c->type == XIValuatorClass && c->label == pressure) {
      *max = c->max;
      return c->number;
    }
  }
  return -1;
}

}  // namespace

std::unique_ptr<PointerTablet> PointerTabletOpenXDevice(const char* name, int id, int valuator,
                                                        double max) {
  Display* dpy = openSynchronous();
  if (!dpy) return nullptr;
  return std::make_unique<XInputTablet>(dpy, id, valuator, max, name ? name : "");
}

std::unique_ptr<PointerTablet> PointerTabletOpenX(const char* name) {
  Display* dpy = openSynchronous();
  if (!dpy) {
    fprintf(stderr, "Can't connect to server.\n");
    return nullptr;
  }
  int opcode = 0, event = 0, error = 0, major = 2, minor = 0;
  if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error) ||
      XIQueryVersion(dpy, &major, &minor) != Success) {
    fprintf(stderr, "Server doesn't support the input extension.\n");
    XCloseDisplay(dpy);
    return nullptr;
  }
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(dpy, XIAllDevices, &count);
  std::unique_ptr<PointerTablet> tablet;
  for (int i = 0; devices && i < count && !tablet; i++) {
    const XIDeviceInfo& d = devices[i];
    if (name && *name ? strcmp(d.name, name) != 0 : d.use != XISlavePointer) continue;
    double max = 0;
    int valuator = pressureValuator(dpy, d, &max);
    if (valuator >= 0) tablet = std::make_unique<XInputTablet>(dpy, d.deviceid, valuator, max, d.name);
  }
  if (devices) XIFreeDeviceInfo(devices);
  if (!tablet) {
    // Without a configured tablet the search is a quiet look for any pen: finding none
    // is the usual case of a mouse user.
    if (name && *name) fprintf(stderr, "Device\t    :\"%s\" not found.\n", name);
    XCloseDisplay(dpy);
  }
  return tablet;
}
