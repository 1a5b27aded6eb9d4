/*
 * Puts short-lived pictures over the menu screen and writes picks to the log. A sub-window is
 * opened and closed through the caller's handle, where -1 means closed. The pop-up loop works on
 * PickItem: the column is placed once, then pointer reads go through the scroll and index
 * functions, which share one geometry built on TitleCurrent and the shift. Logging reads PickItem,
 * PickFunction and MenuCurrent, so these must be set beforehand.
 */
#include "shell/menu_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/irisgl/gl.h"
#include "base/error.h"
#include "base/eval.h"
#include "shell/flex.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "base/log.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"

const ConfigCommand MenuConfigCommands[] = {
    {"Menu", 2, 0, MenuPath},
    {nullptr, 0, 0, nullptr},
};

int MenuConfig(const char* line) { return ConfigParseCommands(line, MenuConfigCommands); }

void MenuPath() {
  const char* directory = EvalChar[1] ? EvalChar[1] : "";
  const char* extension = EvalChar[2] ? EvalChar[2] : "";
  // A length equal to the buffer size is refused too, since the terminating zero needs a byte.
  if (strlen(directory) >= sizeof MenuDirectory) Error(371, directory);
  if (strlen(extension) >= sizeof MenuExtension) Error(373, extension);
  snprintf(MenuDirectory, sizeof MenuDirectory, "%s", directory);
  snprintf(MenuExtension, sizeof MenuExtension, "%s", extension);
}

void MenuInit() { MenuWireEngineRows(); }
void MenuUnInit() {}

namespace {

constexpr uint32_t ColourPlanes = 0xFFFFFF;

// scrmask confines a following clear() to the rectangle; without it the whole viewport would be
// painted. The write mask leaves the top 8 bits, alpha, alone.
void maskTo(int16_t left, int16_t right, int16_t bottom, int16_t top) {
  scrmask(left, right, bottom, top);
  wmpack(ColourPlanes);
}

// Without pixels the caller must have set the mask, as clear() takes no rectangle. With pixels the
// corners are inclusive: 0 to 9 by 0 to 4 reads 10 * 5 = 50 values.
void fill(int16_t left, int16_t right, int16_t bottom, int16_t top, const uint32_t* pixels,
          uint32_t colour) {
  if (pixels) {
    lrectwrite(left, bottom, right, top, pixels);
  } else {
    cpack(colour);
    clear();
  }
}

}  // namespace

int32_t Window_winset(int32_t gid, int32_t clearIt, uint32_t colour) {
  if (GraphicsRGB != 0 || gid == -1) return 0;
  winset(gid);
  if (clearIt) {
    cpack(colour);
    clear();
  }
  return 1;
}

void Window_openRGB(int16_t left, int16_t right, int16_t bottom, int16_t top, uint32_t colour,
                    int32_t* gid, int32_t doubleBuffered) {
  if (!gid || (GraphicsRGB == 0 && *gid != -1)) return;
  frontbuffer(TRUE);
  backbuffer(TRUE);
  maskTo(left, right, bottom, top);
  cpack(colour);
  clear();
  zdraw(FALSE);
  frontbuffer(FALSE);
  backbuffer(TRUE);

  prefposition(left, right, bottom, top);
  noborder();
  *gid = winopen("sub");
  winposition(left, right, bottom, top);
  RGBmode();
  overlay(2);
  if (doubleBuffered) doublebuffer();
  else singlebuffer();
  // The mode calls above take effect only here, so drawing has to wait until after it.
  gconfig();
  fullscrn();

  zdraw(FALSE);
  frontbuffer(TRUE);
  backbuffer(FALSE);
  maskTo(left, right, bottom, top);
  cpack(colour);
  clear();
}

void Window_close(int16_t left, int16_t right, int16_t bottom, int16_t top, const uint32_t* pixels,
                  uint32_t colour, int32_t* gid) {
  if (GraphicsRGB != 0 || !gid || *gid == -1) return;
  winset(*gid);
  zdraw(FALSE);
  frontbuffer(TRUE);
  backbuffer(FALSE);
  maskTo(left, right, bottom, top);
  if (pixels) dither(0);
  fill(left, right, bottom, top, pixels, colour);
  winclose(*gid);
  *gid = -1;

  // The main window gets the area in both buffers, so that a later swap does not bring back what
  // lay there before.
  Window_winset(WindowGID, 0, 0);
  frontbuffer(TRUE);
  backbuffer(TRUE);
  maskTo(left, right, bottom, top);
  fill(left, right, bottom, top, pixels, colour);
  if (pixels) dither(1);
  zdraw(FALSE);
  frontbuffer(FALSE);
  backbuffer(TRUE);
}

// A column that would start below the screen is lifted to begin just above the item. With Height
// 20, TitleCurrent 2, ScreenY 10 and five titles, 10 - 40 is negative, so the shift is 60 and the
// column's bottom lies at 10 + 60 - 40 = 30. On a screen 1024 high the limits are 30 and 954, so
// 60 stands.
int32_t MenuPopUpShift(const MenuItemRecord* item) {
  const int32_t height = item->Height, current = item->TitleCurrent, y = item->ScreenY;
  const int32_t shift = y - current * height < 0 ? (current + 1) * height : 0;
  if (height <= 0) return shift;
  const int32_t screenTop = GraphicsMaxY + 1;
  // The shifts that put the column's top on the screen's top, and its bottom on the bottom.
  const int32_t topOnTop = screenTop - y - (item->TitleCount - current) * height;
  const int32_t bottomOnBottom = current * height - y;
  // std::clamp needs its lower bound first. For a column that fits, bottomOnBottom is the smaller
  // limit; for a taller one the two change places, as in the call below.
  if (item->TitleCount * height <= screenTop) return std::clamp(shift, bottomOnBottom, topOnTop);
  // Taller than the screen: it covers the screen, the current title as near its item as
  // that allows and in view; the rest scrolls in.
  const int32_t covering = std::clamp(0, topOnTop, bottomOnBottom);
  return std::min(std::max(covering, -y), screenTop - height - y);
}

// An unchanged shift tells the caller that nothing scrolls. With rows of 20 and a column from 0 to
// 1200 on a screen 1024 high, a pointer held at 1010 moves it down 20 eight times, then by the 16
// that remain.
int32_t MenuPopUpScroll(const MenuItemRecord* item, int32_t shift, int32_t y) {
  const int32_t height = item->Height;
  if (height <= 0) return shift;
  const int32_t screenTop = GraphicsMaxY + 1;
  const int32_t bottom = item->ScreenY + shift - item->TitleCurrent * height;
  const int32_t top = bottom + item->TitleCount * height;
  if (y >= screenTop - height && top > screenTop) return shift - std::min(height, top - screenTop);
  if (y < height && bottom < 0) return shift + std::min(height, -bottom);
  return shift;
}

int32_t MenuPopUpIndex(const MenuItemRecord* item, int32_t shift, int32_t y) {
  const int32_t k = y - shift - item->ScreenY + item->TitleCurrent * item->Height;
  // Integer division would turn a k of -5 into title 0, so values below the column are rejected
  // first. With Height 20, k of 19 gives title 0 and 20 gives title 1.
  if (k <= 0 || item->Height <= 0) return -1;
  const int32_t index = k / item->Height;
  return index < item->TitleCount ? index : -1;
}

namespace {

constexpr int PopUpScrollRetraces = 3;

void drawColumn(const MenuItemRecord* item, int32_t shift, int32_t highlighted) {
  for (int i = 0; i < item->TitleCount; i++) {
    const bool lit = i == highlighted;
    const int16_t y = int16_t(item->ScreenY + shift + (i - item->TitleCurrent) * item->Height);
    const char* title = item->Titles && item->Titles[i] ? item->Titles[i] : "";
    MenuDrawItem(lit ? item->InActiveButton : item->ActiveButton, item->Icon, item->ScreenX, y,
                 item->Width, item->Height, title, item->TitleX, item->TitleY,
                 lit ? item->InActiveColor : item->ActiveColor, item->Bits);
  }
}

}  // namespace

void MenuPopUp() {
  MenuItemRecord* item = PickItem;
  if (!item || !item->Function) return;
  MenuFunctionRecord* row = item->Function;
  GraphicsScreenMask();
  frontbuffer(TRUE);
  backbuffer(FALSE);
  wmpack(0xFFFFFFFF);
  int32_t shift = MenuPopUpShift(item);
  row->Value = item->TitleCurrent;
  drawColumn(item, shift, item->TitleCurrent);
  // The pointer's arrival on an edge row chooses the title there; each further read on it
  // scrolls the column a row, some retraces apart so that the user can follow it.
  int32_t edge = 0;  // the last read's: 1 on a bottom row that scrolls, -1 on such a top row
  while (PointerRead()) {
    const int32_t scrolled = MenuPopUpScroll(item, shift, PointerY);
    const int32_t way = scrolled > shift ? 1 : scrolled < shift ? -1 : 0;
    const bool scrolls = way != 0 && way == edge;
    edge = way;
    if (scrolls) {
      // Two waits here and the gsync before the redraw make up the three retraces for one scrolled
      // row.
      for (int i = 1; i < PopUpScrollRetraces; i++) gsync();
      shift = scrolled;
    }
    if (scrolls || PointerDeltaY != 0) {
      const int32_t index = MenuPopUpIndex(item, shift, PointerY);
      if (scrolls || (index >= 0 && index != row->Value)) {
        if (index >= 0) row->Value = index;
        gsync();
        drawColumn(item, shift, row->Value);
      }
    }
    PointerIdle();
  }
  // TitleCurrent anchors the column's geometry, so it must not change during the loop; the running
  // choice is kept in row->Value and stored here at the end.
  item->TitleCurrent = int16_t(row->Value);
  MenuReDraw = 1;
}

// The pointer is stored, not the characters, so text must outlive its use in the list. The first
// call replaces the item's own titles with a list of one; later calls copy the pointers into an
// array one longer. ITEM_NO_TITLE is flipped, not set, and MenuClearPopup flips it back.
void MenuAddPopup(MenuItemRecord* item, const char* text) {
  if (!(item->Bits & ITEM_POPUP_LIST)) {
    item->TitleCurrent = 0;
    item->Titles = MenuStoreTitles(1);
    item->Titles[0] = text;
    item->TitleCount = 1;
    item->Bits |= ITEM_POPUP_LIST;
    item->Bits ^= ITEM_NO_TITLE;
    return;
  }
  const char** titles = MenuStoreTitles(item->TitleCount + 1);
  for (int i = 0; i < item->TitleCount; i++) titles[i] = item->Titles[i];
  titles[item->TitleCount] = text;
  item->Titles = titles;
  item->TitleCount++;
}

// Leaves one empty title, not the titles the item had before its first MenuAddPopup. An item that
// is no pop-up list is untouched, which keeps ITEM_NO_TITLE from being flipped twice.
void MenuClearPopup(MenuItemRecord* item) {
  if (!(item->Bits & ITEM_POPUP_LIST)) return;
  item->Bits &= ~uint32_t(ITEM_POPUP_LIST);
  item->Bits ^= ITEM_NO_TITLE;
  item->Titles = MenuStoreTitles(1);
  item->Titles[0] = FlexNULLString;
  item->TitleCurrent = 0;
  item->TitleCount = 1;
}

namespace {

// Compared by address, not by text, so a menu's name is logged once for a run of picks in it.
const char* LastLoggedMenu = nullptr;

}  // namespace

void MenuLogReset() { LastLoggedMenu = nullptr; }

void MenuLog() {
  if (!LogActive || !PickItem || !PickFunction) return;
  const MenuItemRecord* item = PickItem;
  const MenuFunctionRecord* row = PickFunction;
  if (MenuCurrent >= 1 && MenuCurrent < FlexMenuListCount) {
    const char* name = MenuList[MenuCurrent].Name;
    if (name && name != LastLoggedMenu) {
      Log("%s\n", name);
      LastLoggedMenu = name;
    }
  }
  const char* title = MenuCurrentTitle(item);
  char text[MenuTitleSize];
  switch (row->Kind) {
    case MENU_CHANGE:
    case MENU_BUTTON:
    case MENU_COLOR:
      if (item->Bits & ITEM_OWN_VALUE) Log("\t[%s]\t%s(%d)\n", title, row->Name, int(item->OwnValue));
      else Log("\t[%s]\t%s\n", title, row->Name);
      break;
    case MENU_TEXT:
      MenuFormatTitleText(text, sizeof text, item, static_cast<const char*>(row->Data));
      Log("\t[%s]\t%s\n", text, row->Name);
      break;
    case MENU_STRING:
      MenuFormatTitleText(text, sizeof text, item,
                          row->Data ? static_cast<const TextFieldRecord*>(row->Data)->Text : nullptr);
      Log("\t[%s]\t%s\n", text, row->Name);
      break;
    case MENU_MASK:
      Log("\t[%s]\t%s(%s)\n", title, row->Name, item->Status == 1 ? "TRUE" : "FALSE");
      break;
    case MENU_TOGGLE: {
      const bool on = row->Data && *static_cast<const int32_t*>(row->Data) == row->Value;
      Log("\t[%s]\t%s(%s)\n", title, row->Name, on ? "ON" : "OFF");
      break;
    }
    case MENU_INT:
    case MENU_TIMECODE:
    case MENU_FLOAT: {
      const bool isFloat = row->Kind == MENU_FLOAT;
      const int32_t i = row->Data && !isFloat ? *static_cast<const int32_t*>(row->Data) : 0;
      const double f = row->Data && isFloat ? double(*static_cast<const float*>(row->Data)) : 0.0;
      // A row that neither edits nor formats its value logs its title as it stands, as it draws
      // it: a "%" there is text.
      if (!(row->Attributes & (ATTR_EDIT | ATTR_FORMAT))) std::snprintf(text, sizeof text, "%s", title);
      else if (isFloat) MenuFormatTitleDouble(text, sizeof text, item, f);
      else MenuFormatTitleInt(text, sizeof text, item, i);
      // An edit row's text already holds the formatted value; the other rows get it added in
      // brackets.
      if (row->Attributes & ATTR_EDIT) Log("\t[%s]\t%s\n", text, row->Name);
      else if (isFloat) Log("\t[%s]\t%s(%g)\n", text, row->Name, f);
      else Log("\t[%s]\t%s(%d)\n", text, row->Name, int(i));
      break;
    }
    case MENU_END:
    case MENU_INCLUDE:
    case MENU_VIDEO:
      break;
    default:
      Error(355);
  }
}
