// Clip management and tape transfers as the shell sees them: start-up, desktop saving, the
// auto-save check of the main loop, and the background tape transfer checks.
#pragma once

#include <cstdint>
#include "model/clip.h"
#include "shell/menu.h"
#include "cliplib/tape.h"
#include "base/config.h"

void clipMgtInit(int32_t mode);
void clipMgtLoadDesktop();
void clipMgtSaveDesktop();
void clipMgtResetDesktop(const char* directory);
void clipMgtResetClipLibraries(const char* directory);
void clipMgtUnInit();
void clipMgtAutoSaveDesktop();
void clipMgtSetAutoSaveDelay(int32_t seconds);
int32_t clipMgtGetAutoSaveDelay();
void clipMgtClearMsgArea();
// Shows an archiving device's progress text (message 762); an empty text takes the last one off
// the line unless another message has been shown since.
void clipMgtDeviceMessage(int aux, const char* text);
// The clip object of that identity (null or all zero: none given), else the first of that
// name (null: none given); null when neither is found.
MoClip* clipMgtFindClip(const c_PbUId* id, const char* name);

// Menu rows and configuration keywords: the clip-management rows are defined in
// clipMgtMenu.cpp, the old video-tape loader's are still empty. The OMF menu is
// cliplib/omfmenu/omfMenu.h.
extern MenuFunctionRecord clipMgtMenuFunctions[];
extern const ConfigCommand clipMgtConfigCommands[];
int clipMgtConfig(const char* line);
