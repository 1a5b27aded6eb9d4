// Preconditions of the frame-store classes are programming checks: a violated one names its
// condition and stops the process.
#pragma once

[[noreturn]] void ZvAssertFail(const char* condition, const char* file, int line);

#define ZV_ASSERT(cond) ((cond) ? void(0) : ZvAssertFail(#cond, __FILE__, __LINE__))
