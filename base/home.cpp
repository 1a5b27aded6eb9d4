#include "base/home.h"

char BaseDirectory[BaseDirectorySize] = {};
const char* ProgramTitle = "Zelko Visual Effects Workstation - ";
const char ProgramVersion[] = "Version %s";
const char ProgramVersionNumber[] = "4.0.2";
const char* ProgramNotice = "Compositing, paint and effects on a digital frame store";

int32_t Debug = 0;
int32_t Demo = 0;
int32_t RealUserID = 0, EffectiveUserID = 0, RealGroupID = 0, EffectiveGroupID = 0;
