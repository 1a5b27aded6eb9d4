// The installation directory every resource path is built under, and the program's
// identity texts printed at start-up and written into the log.
#pragma once

constexpr int BaseDirectorySize = 1024;

extern char BaseDirectory[BaseDirectorySize];  // copied from ZELKO_HOME
extern const char* ProgramTitle;
extern const char ProgramVersion[];       // "Version %s"
extern const char ProgramVersionNumber[];  // "4.0.2"
extern const char* ProgramNotice;
