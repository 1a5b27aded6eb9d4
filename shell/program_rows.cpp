// The main program's menu rows. Their functions belong to the main program (shell/main),
// which the shell's tests do not link: there the rows keep null functions.
#include "shell/menu_draw.h"
#include "shell/program.h"

void DisplayTitle() __attribute__((weak));
[[noreturn]] void ProgramExit() __attribute__((weak));
void ProgramExitConfirm() __attribute__((weak));
extern int32_t Debug;

MenuFunctionRecord ProgramMenuFunctions[] = {
    {"ProgramTitle", MENU_BUTTON, 0, nullptr, nullptr, nullptr, 0, DisplayTitle, MenuPickRect,
     nullptr},
    {"Copyright", MENU_TEXT, ATTR_TITLE, nullptr, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"Exit", MENU_BUTTON, ATTR_TITLE | ATTR_UPDATE_ITEM | ATTR_REDISPLAY | ATTR_WAIT_RELEASE,
     nullptr, ProgramExitConfirm, ProgramExit, 0, nullptr, MenuPickRect, nullptr},
    {"Debug", MENU_TOGGLE, ATTR_SET | ATTR_TITLE | ATTR_REDISPLAY | ATTR_WAIT_RELEASE, &Debug,
     nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};
