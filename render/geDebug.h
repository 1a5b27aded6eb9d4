// Diagnostics of the geometry library: plain text on standard error, filtered by level.
#pragma once

#include <cstdint>

// Messages of a level from 0 up are printed only up to this level; -1 prints none of them.
extern int32_t debug_print_level;
// Spaces printed before every message but those of level -1; a negative value prints none.
extern int32_t debugIndent;

// printf-style message to standard error: a negative level is always printed, a level of 0 or
// more only when it does not exceed debug_print_level.
void geDebugPrint(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
