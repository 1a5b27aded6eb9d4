// The menu rows of the message box and the help box: drawing an item of these rows
// records where the box is and how it looks.
#include "shell/flex.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "base/message.h"

namespace {

// Copies the look and place of the item being drawn, MenuItem, into the globals of the message box
// or the help box. The two rows below trigger this through their display functions, so the globals
// follow the item drawn last. With no current item they keep their earlier values.
void copyBox(int16_t* x, int16_t* y, int16_t* width, int16_t* height, int16_t* titleX,
             int16_t* titleY, uint8_t* button, uint8_t* color, int16_t* icon) {
  const MenuItemRecord* item = MenuItem;
  if (!item) return;
  *titleX = item->TitleX;
  *titleY = item->TitleY;
  *button = item->InActiveButton;
  *color = item->InActiveColor;
  *x = item->ScreenX;
  *y = item->ScreenY;
  *width = item->Width;
  *height = item->Height;
  *icon = item->Icon;
}

}  // namespace

void MessageDisplayInit() {
  copyBox(&MessageX, &MessageY, &MessageWidth, &MessageHeight, &MessageTitleX, &MessageTitleY,
          &MessageButton, &MessageColor, &MessageIcon);
  if (!MenuItem) return;
  MessageBits = int32_t(MenuItem->Bits);
  // Without a MessageCurrentMenu hook the box's menu is recorded as -1.
  MessageBoxMenu = MessageCurrentMenu ? MessageCurrentMenu() : -1;
}

// Unlike the message box, the help box records neither the item's bits nor its menu.
void HelpDisplayInit() {
  copyBox(&HelpX, &HelpY, &HelpWidth, &HelpHeight, &HelpTitleX, &HelpTitleY, &HelpButton,
          &HelpColor, &HelpIcon);
}

MenuFunctionRecord MessageMenuFunctions[] = {
    {"Message", MENU_BUTTON, 0, nullptr, nullptr, nullptr, 0, MessageDisplayInit, nullptr, nullptr},
    MENU_TABLE_END,
};

MenuFunctionRecord HelpMenuFunctions[] = {
    {"HelpMessage", MENU_BUTTON, ATTR_MARK | ATTR_HIDDEN, nullptr, nullptr, nullptr, 0,
     HelpDisplayInit, nullptr, nullptr},
    {"HelpMode", MENU_INT,
     ATTR_SET | ATTR_TITLE | ATTR_REDISPLAY | ATTR_WAIT_RELEASE | ATTR_MARK | ATTR_HIDDEN,
     &HelpMode, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};
