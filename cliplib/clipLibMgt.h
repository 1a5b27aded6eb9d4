// Clip-library management as the other clip-management units use it: the message buffer that
// the clip-management messages share and the error that abandons an operation.
#pragma once

// Shell error of every clip-management failure; its text is the formatted message alone.
constexpr int ClipMgtErrorNumber = 710;
constexpr int ClipMgtMsgBufferSize = 256;

extern char ClipMgtMsgBuffer[ClipMgtMsgBufferSize];

// Formats into ClipMgtMsgBuffer (cut to the buffer) and raises error 710 with it; never returns.
[[noreturn]] void jumpError(const char* format, ...) __attribute__((format(printf, 1, 2)));
