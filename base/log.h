// The log: a text file under the installation directory ("/.log") with a time stamp per
// entry; an entry that repeats the previous one is counted and the count written once a
// different entry arrives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

constexpr int LogBufferSize = 1024;

extern char LogFileName[LogBufferSize];
extern FILE* LogFd;
extern int32_t LogActive;
extern int32_t LogInitalise;

// Opens a log file for reading and writing, truncated or appended to, never through a
// symbolic link nor when the file there has a second name or is not the real user's (the
// program runs as root under a home the user names); null and errno on failure.
FILE* LogOpenFile(const char* path, bool truncate);

void LogInit();
void LogUnInit();
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The clock the stamps and the start and end lines read; time() unless a test sets it.
extern time_t (*LogClock)();
