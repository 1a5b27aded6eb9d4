/*
 * Reports errors by throwing: the functions fill the ERROR_ globals and throw ErrorUnwind, so none
 * returns to its caller. The message stays in the shared ERROR_Buffer, which what() returns, so a
 * later report changes the text of an earlier exception.
 */
#include "shell/error.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

int32_t ERROR_Number = 0;
char ERROR_Buffer[ErrorBufferSize] = {};
int32_t ERROR_FatalFlag = 0;
int32_t ErrorOk = 0;
int32_t HelpSubject = 0;
int32_t HelpMode = 0;

namespace {

struct ErrorEntry {
  std::string text;
  int32_t help = 0;
  bool defined = false;
};
ErrorEntry Errors[ErrorCount];

[[noreturn]] void numbered(bool fatal, int n, va_list ap) {
  if (fatal) ERROR_FatalFlag = 1;
  // These two carry no message: the number becomes 0, while the buffer and HelpSubject keep their
  // old contents.
  if (n == 0 || n == -1) {
    ERROR_Number = 0;
  } else {
    ERROR_Number = n;
    // A number without a defined text, say 7, reads "Error : 7" and leaves HelpSubject alone.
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
  // Saved first, since the formatting calls below may change errno.
  int code = errno;
  if (fatal) ERROR_FatalFlag = 1;
  char args[204];
  vsnprintf(args, sizeof args, format, ap);
  ERROR_Number = code;
  snprintf(ERROR_Buffer, sizeof ERROR_Buffer, "UNIX : %s. %s", strerror(code), args);
  throw ErrorUnwind(ERROR_Number, fatal);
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
  ERROR_Number = 0;
  throw ErrorUnwind(0, false);
}
