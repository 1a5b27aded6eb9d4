// Numbered error reports. Every report function formats its text and unwinds to the
// recovery point of the main loop by throwing ErrorUnwind; it never returns. In an sproc
// child the same exception ends that child alone (platform/process catches it).
#pragma once

#include <cstdint>
#include <exception>

// Thrown by every report function; `number` is ERROR_Number at the time of the report.
struct ErrorUnwind : std::exception {
  int32_t number = 0;
  bool fatal = false;
  ErrorUnwind(int32_t n, bool f) : number(n), fatal(f) {}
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

[[noreturn]] void Error(int n, ...);
[[noreturn]] void ErrorFatal(int n, ...);
[[noreturn]] void ErrorUnix(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ErrorUnixFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ErrorAbort();
