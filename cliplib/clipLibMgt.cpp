#include "cliplib/clipLibMgt.h"

#include <cstdarg>
#include <cstdio>

#include "shell/base/error.h"

char ClipMgtMsgBuffer[ClipMgtMsgBufferSize] = "";

void jumpError(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vsnprintf(ClipMgtMsgBuffer, sizeof ClipMgtMsgBuffer, format, ap);
  va_end(ap);
  Error(ClipMgtErrorNumber, ClipMgtMsgBuffer);
}
