// Numbered error reports. Every report function formats its text and unwinds to the
// recovery point of the main loop by throwing ErrorUnwind; it never returns. In an sproc
// child the same exception ends that child alone (platform/process catches it).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <exception>

// Thrown by every report function; `number` is ERROR_Number at the time of the report.
struct ErrorUnwind : std::exception {
  int32_t number = 0;
  bool fatal = false;
  bool child = false;  // raised in an sproc child: ends that child, never the main loop
  ErrorUnwind(int32_t n, bool f, bool c = false) : number(n), fatal(f), child(c) {}
  const char* what() const noexcept override;
};

constexpr int ErrorCount = 801;        // entries 0 to 800
constexpr int ErrorBufferSize = 200;   // longer texts are cut to 199 characters

extern int32_t ERROR_Number;
extern char ERROR_Buffer[ErrorBufferSize];
extern int32_t ERROR_FatalFlag;
extern int32_t ErrorOk;
extern int32_t HelpSubject;
extern int32_t HelpMode;
extern pid_t ERROR_MainPID;
extern const char ErrorUnknown[];  // "SYSTEM : UNKNOWN ERROR"
extern const char ErrorFileName[];  // "/bin/res/error.res", under BaseDirectory

[[noreturn]] void Error(int n, ...);
[[noreturn]] void ErrorFatal(int n, ...);
[[noreturn]] void ErrorUnix(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ErrorUnixFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ErrorAbort();
[[noreturn]] void ErrorImage();
[[noreturn]] void ErrorSignalFPE(int signal);

void ErrorSetMainPID();
void ErrorInit();
// Reads the error resource file at path (ErrorInit reads BaseDirectory + ErrorFileName).
void ErrorRead(const char* path);
// The text of entry n (ErrorUnknown when undefined) and its help subject.
const char* ErrorText(int n);
int32_t ErrorHelp(int n);

// Called at the recovery point each time a report has unwound to it.
void ErrorHandler();

// The steps the handler takes when graphics are up, in the order it takes them. The
// modules that own them install them at their Init; a null step is skipped.
struct ErrorRestoreHooks {
  int32_t* graphicsInitFlag = nullptr;  // GraphicsInitFlag; null: graphics never come up
  void (*unlockVolume)() = nullptr;
  void (*cursorOn)() = nullptr;
  void (*menuErrorReset)(int32_t n) = nullptr;
  void (*vtrError)() = nullptr;
  void (*paintCaptureUnInit)() = nullptr;
  void (*paintApplyUnInit)() = nullptr;
  void (*graphicsKnownState)() = nullptr;
  void (*graphicsScreen)() = nullptr;
  void (*cursorChange)(int glyph) = nullptr;
  void (*reelRemoveEmptyClips)() = nullptr;
  void (*clipClearSelectedFrames)() = nullptr;
  void (*pointerStart)() = nullptr;
  // Showing the report.
  void (*menuDisplay)() = nullptr;
  void (*ringBell)() = nullptr;
  int (*escapeDown)() = nullptr;  // getbutton(ESCKEY); null counts as down
  void (*pointerWaitOff)() = nullptr;
  // Leaving after a fatal report, graphics up or not.
  void (*framesUnInit)() = nullptr;
  // ImageFileName of the image-file library, for ErrorImage.
  const char* (*imageFileName)() = nullptr;
};
extern ErrorRestoreHooks ErrorHooks;

// Shut-down. Once ProgramExit has passed its confirmations it sets ErrorShuttingDown;
// from then on a report never resumes the main loop: ErrorShutdownStep runs one UnInit
// step, reports an error it raises (log and standard error) and lets shut-down go on,
// and ErrorShutdownStatus gives the exit status (1 when a step failed, else 0). A report
// that still reaches the handler during shut-down ends the program with status 1.
extern int32_t ErrorShuttingDown;
void ErrorShutdownStep(void (*step)());
int ErrorShutdownStatus();
