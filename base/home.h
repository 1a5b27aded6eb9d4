// The installation directory every resource path is built under, the program's identity
// texts printed at start-up and written into the log, and the run settings every layer
// reads: debug output, demo mode and the user identities.
#pragma once

#include <cstdint>

constexpr int BaseDirectorySize = 1024;

extern char BaseDirectory[BaseDirectorySize];  // copied from ZELKO_HOME
extern const char* ProgramTitle;
extern const char ProgramVersion[];       // "Version %s"
extern const char ProgramVersionNumber[];  // "4.0.2"
extern const char* ProgramNotice;

extern int32_t Debug;  // -d, the debug hot key and the "Debug" row
extern int32_t Demo;   // -D
extern int32_t RealUserID, EffectiveUserID, RealGroupID, EffectiveGroupID;
