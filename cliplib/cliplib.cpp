#include "cliplib/cliplib.h"

#include <cstdio>
#include <ctime>

#include "shell/base/error.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameIdMap.h"
#include "zevezazave/frameStore.h"

namespace {
int32_t AutoSaveDelay = 0;
time_t LastDesktopSave = 0;
bool ClipMgtOpen = false;
}  // namespace

int32_t TapeTransferRunning = 0;

// The frame identities of the partition open at start-up live from here to the end.
void clipMgtInit(int32_t) {
  if (getCurrentPartitionManager() && getFrameIdMapSize() == 0 && initFrameIdMap(FramesTotal) != 0)
    std::fprintf(stderr, "clipMgtInit : the frame-id map of %s could not be read\n", ClipDirectory);
  ClipMgtOpen = true;
  LastDesktopSave = time(nullptr);
}

// The desktop holds no clips until the desktop module arrives, so there is nothing to
// restore or save yet; the save time still moves so that the auto-save check keeps its pace.
void clipMgtLoadDesktop() {}
void clipMgtSaveDesktop() { LastDesktopSave = time(nullptr); }
void clipMgtResetDesktop(const char*) {}
void clipMgtResetClipLibraries(const char*) {}
void clipMgtUnInit() { ClipMgtOpen = false; }

void clipMgtAutoSaveDesktop() {
  if (!ClipMgtOpen || AutoSaveDelay == 0) return;
  if (time(nullptr) - LastDesktopSave >= AutoSaveDelay) clipMgtSaveDesktop();
}

void clipMgtSetAutoSaveDelay(int32_t seconds) { AutoSaveDelay = seconds; }
int32_t clipMgtGetAutoSaveDelay() { return AutoSaveDelay; }
void clipMgtClearMsgArea() {}

void TapeInit() {}
void TapeUnInit() {}
void TapeCheckIdle() {}

// Leaving while a tape transfer runs stops at the recovery point with error 640.
void TapeCheckUnInit() {
  if (TapeTransferRunning) Error(640);
}

void OMFInit() {}
void OMFUnInit() {}

MenuFunctionRecord OMFMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord TapeMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord clipMgtMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord oldClipMgtMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand TapeConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int TapeConfig(const char* line) { return ConfigParseCommands(line, TapeConfigCommands); }
const ConfigCommand OMFConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int OMFConfig(const char* line) { return ConfigParseCommands(line, OMFConfigCommands); }
const ConfigCommand clipMgtConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int clipMgtConfig(const char* line) { return ConfigParseCommands(line, clipMgtConfigCommands); }
