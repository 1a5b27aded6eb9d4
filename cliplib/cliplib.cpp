#include "cliplib/cliplib.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "desktop/desktop.h"
#include "shell/cursor.h"

#include "shell/base/error.h"
#include "shell/base/message.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameIdMap.h"
#include "zevezazave/frameStore.h"

namespace {
int32_t AutoSaveDelay = 0;
time_t LastDesktopSave = 0;
bool ClipMgtOpen = false;
}  // namespace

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

void clipMgtDeviceMessage(int, const char* text) {
  if (text && *text) MessageDisplay(762, text);
}

// Until the clip server runs, the live clip objects are those whose records stand on the
// reels, the holding reel 18 among them. The identity is looked for first, then the name.
MoClip* clipMgtFindClip(const c_PbUId* id, const char* name) {
  const int16_t cursor = CursorCurrent;
  if (cursor != 0) CursorChange(0);
  MoClip* found = nullptr;
  const PbUId wanted = id ? PbUId(*id) : PbUId(0);
  for (int16_t r = 0; r < ReelCount && !found && wanted.isValid(); ++r)
    for (int16_t c = 0; c < Reel[r].ClipCount && !found; ++c)
      if (MoClip* obj = Clip[r][c]->SoftClip; obj && obj->who() == wanted) found = obj;
  for (int16_t r = 0; r < ReelCount && !found && name && *name; ++r)
    for (int16_t c = 0; c < Reel[r].ClipCount && !found; ++c) {
      MoClip* obj = Clip[r][c]->SoftClip;
      const char* own = obj ? obj->getName(0) : nullptr;
      if (own && std::strcmp(own, name) == 0) found = obj;
    }
  if (cursor != 0) CursorChange(cursor);
  return found;
}

MenuFunctionRecord clipMgtMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord oldClipMgtMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand clipMgtConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int clipMgtConfig(const char* line) { return ConfigParseCommands(line, clipMgtConfigCommands); }
