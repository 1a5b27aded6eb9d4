// The desktop modules still to come: the soft-edit menu and task hold their least forms
// here until they are built.
#include "desktop/desktop.h"
#include "desktop/play.h"
#include "shell/menu.h"

int32_t SoftEditMenuEnabled = 0;
int32_t SoftEditTask = 0;
int32_t SoftEditTaskTimeToElaps = 0;

void SoftEditTaskProcess() { SoftEditTask = 0; }

// Entering the Play menu opens the player on the clip centred on the picked reel; leaving it
// closes the player. Without the soft-edit menu there is nothing to load, update or commit.
void SoftEditMenuInit() {
  const int32_t n = PickItem ? MenuChoiceValue(PickItem) : 0;
  const int16_t reel = int16_t(n >= 0 && n < ReelDesktopCount ? n : 0);
  ReelFindCenterClip(reel);
  const int32_t frame = DestinationFrame;
  Play(reel);
  PlayFrameNumeric.Value = frame < 0 ? 0 : frame > PlayFrameNumeric.Max ? PlayFrameNumeric.Max : frame;
}
void SoftEditMenuUnInit() { EndPlay(); }
void SoftEditLoadReel() {}
int32_t SoftEditUpdateMenus() { return 0; }
void SoftEditUpdateReel() {}
void SoftEditUpdateViewer() { RefreshViewer(); }
void SoftEditForceProcessMenuOff() {}

MenuFunctionRecord EditingMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord EDLMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord SoftEditMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand EDLConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int EDLConfig(const char* line) { return ConfigParseCommands(line, EDLConfigCommands); }
