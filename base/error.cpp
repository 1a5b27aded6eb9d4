#include "base/error.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/process/process.h"
#include "base/home.h"
#include "base/log.h"
#include "base/message.h"
#include "base/resource.h"

int32_t ERROR_Number = 0;
char ERROR_Buffer[ErrorBufferSize] = {};
int32_t ERROR_FatalFlag = 0;
int32_t ErrorOk = 0;
int32_t HelpSubject = 0;
int32_t HelpMode = 0;
pid_t ERROR_MainPID = 0;
const char ErrorUnknown[] = "SYSTEM : UNKNOWN ERROR";
const char ErrorFileName[] = "/bin/res/error.res";
ErrorRestoreHooks ErrorHooks;
int32_t ErrorShuttingDown = 0;

namespace {

ResourceEntry Errors[ErrorCount];
int ShutdownFailed = 0;

// A report outside the main process never reaches the recovery point. An sproc child
// unwinds its own stack and ends with a failure status (platform/process catches the
// exception); a process of its own ends at once, also with a failure status.
void endIfChild(int32_t n, bool fatal) {
  pid_t self = ProcessSelf();
  bool main = ERROR_MainPID != 0 ? self == ERROR_MainPID : self < ProcessFirstId;
  if (main) return;
  if (self >= ProcessFirstId) throw ErrorUnwind(n, fatal, true);
  _exit(1);
}

[[noreturn]] void numbered(bool fatal, int n, va_list ap) {
  endIfChild(n, fatal);
  if (fatal) ERROR_FatalFlag = 1;
  if (n == 0 || n == -1) {
    ERROR_Number = 0;
  } else {
    ERROR_Number = n;
    if (n > 0 && n < ErrorCount && Errors[n].defined) {
      vsnprintf(ERROR_Buffer, sizeof ERROR_Buffer, Errors[n].text.c_str(), ap);
      HelpSubject = Errors[n].help;
    } else {
      snprintf(ERROR_Buffer, sizeof ERROR_Buffer, "Error : %d", n);
    }
  }
  throw ErrorUnwind(ERROR_Number, fatal);
}

[[noreturn]] void unixReport(bool fatal, const char* format, va_list ap) {
  int code = errno;
  endIfChild(code, fatal);
  if (fatal) ERROR_FatalFlag = 1;
  char args[204];
  vsnprintf(args, sizeof args, format, ap);
  ERROR_Number = code;
  // Longer texts are cut to fit the buffer.
  char full[sizeof ERROR_Buffer + sizeof args + 64];
  snprintf(full, sizeof full, "UNIX : %s. %s", strerror(code), args);
  const size_t n = strnlen(full, sizeof ERROR_Buffer - 1);
  memcpy(ERROR_Buffer, full, n);
  ERROR_Buffer[n] = '\0';
  throw ErrorUnwind(ERROR_Number, fatal);
}

void call(void (*fn)()) {
  if (fn) fn();
}

// One step of the handler's recovery. A report raised inside it is logged and the step is
// skipped: the handler carries on with the report it is handling, whose number and text it
// puts back. False when the step failed.
template <class Step>
bool guarded(int32_t n, const char* text, Step&& step) {
  try {
    step();
    return true;
  } catch (const ErrorUnwind& e) {
    if (e.child) throw;
    if (ERROR_Number != 0) Log("%s\n", ERROR_Buffer);
    ERROR_Number = n;
    std::snprintf(ERROR_Buffer, sizeof ERROR_Buffer, "%s", text);
    return false;
  }
}

}  // namespace

const char* ErrorUnwind::what() const noexcept { return ERROR_Buffer; }

void Error(int n, ...) {
  va_list ap;
  va_start(ap, n);
  numbered(false, n, ap);
}

void ErrorFatal(int n, ...) {
  va_list ap;
  va_start(ap, n);
  numbered(true, n, ap);
}

void ErrorUnix(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  unixReport(false, format, ap);
}

void ErrorUnixFatal(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  unixReport(true, format, ap);
}

void ErrorAbort() {
  endIfChild(0, false);
  ERROR_Number = 0;
  throw ErrorUnwind(0, false);
}

void ErrorImage() {
  const char* name = ErrorHooks.imageFileName ? ErrorHooks.imageFileName() : nullptr;
  ErrorUnix("%s", name ? name : "");
}

// Installed for SIGFPE and thrown through the signal frame. The signal is blocked while
// its handler runs; leaving the handler by an exception would keep it blocked, and a
// second fault would then end the program, so it is unblocked first.
void ErrorSignalFPE(int signal) {
  int code = errno;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  endIfChild(code, false);
  ERROR_Number = code;
  throw ErrorUnwind(code, false);
}

void ErrorSetMainPID() { ERROR_MainPID = ProcessSelf(); }

void ErrorRead(const char* path) { ResourceRead(path, Errors, ErrorCount - 1, ErrorUnknown, "Error"); }

void ErrorInit() {
  ErrorSetMainPID();
  std::string path = std::string(BaseDirectory) + ErrorFileName;
  ErrorRead(path.c_str());
}

const char* ErrorText(int n) {
  if (n < 0 || n >= ErrorCount || !Errors[n].defined) return ErrorUnknown;
  return Errors[n].text.c_str();
}

int32_t ErrorHelp(int n) {
  if (n < 0 || n >= ErrorCount) return 0;
  return Errors[n].help;
}

void ErrorHandler() {
  int32_t n = ERROR_Number;
  // An abandoned operation fills no text: the buffer still holds the previous report,
  // which is not written again.
  if (n != 0) Log("%s\n", ERROR_Buffer);
  char text[ErrorBufferSize];
  std::snprintf(text, sizeof text, "%s", ERROR_Buffer);
  auto step = [&](auto&& fn) { return guarded(n, text, fn); };

  if (ErrorShuttingDown) {
    if (n != 0) fprintf(stderr, "%s\n%c", text, 7);
    exit(1);
  }

  const ErrorRestoreHooks& h = ErrorHooks;
  if (h.graphicsInitFlag && *h.graphicsInitFlag) {
    step([&] { call(h.unlockVolume); });
    step([&] { call(h.cursorOn); });
    step([&] { if (h.menuErrorReset) h.menuErrorReset(n); });
    step([&] { call(h.vtrError); });
    step([&] { call(h.paintCaptureUnInit); });
    step([&] { call(h.paintApplyUnInit); });
    step([&] { call(h.graphicsKnownState); });
    step([&] { call(h.graphicsScreen); });
    step([&] { if (h.cursorChange) h.cursorChange(1); });
    step([&] { call(h.reelRemoveEmptyClips); });
    step([&] { call(h.clipClearSelectedFrames); });
    step([&] { call(h.pointerStart); });
    if (n == 0) return;

    if (!ERROR_FatalFlag) step([&] { call(h.menuDisplay); });
    step([&] { MessageDisplay(0, text); });
    if (HelpMode != 0) step([&] { HelpDisplay(1); });
    step([&] { call(h.ringBell); });
    if (HelpMode == 2) sginap(100);
    if (ERROR_FatalFlag || !ErrorOk) {
      // A poll that fails counts as Escape: the program ends rather than waiting for ever.
      bool down = false;
      while (!down && h.escapeDown) {
        if (!step([&] { down = h.escapeDown() != 0; })) down = true;
        if (!down) sginap(1);
      }
      step([&] { call(h.framesUnInit); });
      exit(1);
    }
    step([&] { call(h.pointerWaitOff); });
    return;
  }

  if (n == 0) return;
  fprintf(stderr, "%s\n%c", text, 7);
  step([&] { call(h.framesUnInit); });
  exit(1);
}

void ErrorShutdownStep(void (*step)()) {
  try {
    call(step);
  } catch (const ErrorUnwind& e) {
    if (e.child) throw;
    if (ERROR_Number != 0) {
      Log("%s\n", ERROR_Buffer);
      fprintf(stderr, "%s\n", ERROR_Buffer);
    }
    ShutdownFailed = 1;
  }
}

int ErrorShutdownStatus() { return ShutdownFailed; }
