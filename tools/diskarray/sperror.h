// The error report of the disk-array tools.
#pragma once

// Formats "<source> <number> <text>" into a 256-byte buffer and hands it to perror, so that
// standard error gets that line, ": " and the system's text for errno.
extern "C" void sperror(const char* source, int number, const char* text);
