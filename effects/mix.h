// The Mix module: two clips, front and back, blended frame by frame into a new clip by an
// animated share of the front clip (the channel "Mix", in percent) and one of the dissolve
// types, on the effect-module framework.
#pragma once

#include <cstdint>
#include <cstdio>

#include "desktop/desktop.h"
#include "effects/module.h"

extern ModuleInfoStruct MixInfo;
extern int32_t MixOperation;  // 0 blend, 1 lighter wins, 2 darker wins
extern ChannelStruct* MixChannel;
extern ModuleParamRecord MixParam;
extern ModuleParamRecord MixQuickParam;
extern ClipSet MixClipSet;
extern int32_t MixSameFlag;
extern char MixName[1024];      // the setup last loaded or saved
extern char MixFileName[1024];  // the name a setup file gives

void MixSelect();
void MixSame();
void MixEdit();
void MixSetup();
void MixUpdate();
void MixRender(int32_t frame, int32_t draw);
int32_t MixCheck(int32_t frame);
void MixChannelDefault();
void MixSetDefaultKeys(int32_t all);
void MixResetAll(ModuleInfoStruct* info = nullptr);

// The file library's requests of the Load, Save and Remove rows.
struct LibraryDescriptor;
extern LibraryDescriptor MixLibraryLoad, MixLibrarySave, MixLibraryRemove;

void MixSaveHeader(FILE* file);
void MixSaveSetup(FILE* file);
int32_t MixReadHeader(FILE* file);
int32_t MixReadSetup(FILE* file);
int32_t MixReadToken(FILE* file, int index);
void MixSaveFromLibrary(char* name);
void MixLoadFromLibrary(char* name);
