// Menu tables and menu items: the rows every module compiles in (`MenuFunctionRecord`, one
// table `XxxMenuFunctions` per module), the on-screen items a menu description file builds
// from them (`MenuItemRecord`), the menu list, the menu stack, the engine's globals, the
// drawing resources the reader fills, the item state rule and the menu walk that the
// dispatcher and the drawer share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/irisgl/gl.h"
#include "shell/icon.h"

// Row kinds (`Kind`).
enum : uint32_t {
  MENU_END = 1,
  MENU_INCLUDE = 2,
  MENU_CHANGE = 4,
  MENU_VIDEO = 8,
  MENU_BUTTON = 16,
  MENU_TEXT = 32,
  MENU_STRING = 64,
  MENU_MASK = 128,
  MENU_TOGGLE = 256,
  MENU_INT = 512,
  MENU_FLOAT = 1024,
  MENU_TIMECODE = 2048,
  MENU_COLOR = 4096,
};

// Row attribute bits (`Attributes`).
enum : uint32_t {
  ATTR_SET = 0x1,
  ATTR_TITLE = 0x2,
  ATTR_EDIT = 0x4,
  ATTR_UPDATE_ITEM = 0x8,
  ATTR_REDISPLAY = 0x10,
  ATTR_FORMAT = 0x20,
  ATTR_UPDATE_DATA = 0x40,
  ATTR_EXCLUSIVE = 0x80,
  ATTR_ACTIVE_ONLY = 0x100,
  ATTR_WAIT_RELEASE = 0x200,
  ATTR_KEEP_TEXT = 0x400,
  ATTR_MARK = 0x2000,
  ATTR_HIDDEN = 0x4000,
};

// Item flag bits (`Bits`).
enum : uint32_t {
  ITEM_PUSH = 0x1,
  ITEM_POP = 0x2,
  ITEM_CONDITIONAL = 0x4,
  ITEM_OWN_VALUE = 0x8,
  ITEM_POPUP_LIST = 0x10,
  ITEM_NO_TITLE = 0x20,
  ITEM_HIDDEN = 0x40,
  ITEM_TRUNCATE_LEFT = 0x80,
  ITEM_NO_POPUP = 0x100,
};

constexpr bool MenuKindKnown(uint32_t kind) {
  return kind != 0 && kind <= MENU_COLOR && (kind & (kind - 1)) == 0;
}
// The kinds whose state the state rule recomputes from the bound data.
constexpr bool MenuKindIsValue(uint32_t kind) {
  return kind == MENU_MASK || kind == MENU_TOGGLE || kind == MENU_INT || kind == MENU_FLOAT ||
         kind == MENU_TIMECODE;
}

// A row's first action. Most rows take no argument; the check function of an ATTR_EDIT
// value row and the notify function of a colour row take the keypad's or picker's reason
// code. Either form may be given in a table.
struct MenuAction {
  void (*Plain)() = nullptr;
  void (*Reason)(int32_t) = nullptr;
  constexpr MenuAction() = default;
  constexpr MenuAction(std::nullptr_t) {}
  constexpr MenuAction(void (*f)()) : Plain(f) {}
  constexpr MenuAction(void (*f)(int32_t)) : Reason(f) {}
  constexpr explicit operator bool() const { return Plain || Reason; }
  // Runs the function that is set; a reason function gets `reason`.
  void operator()(int32_t reason = 0) const {
    if (Plain) Plain();
    else if (Reason) Reason(reason);
  }
};

// A row's second action, or, for MENU_INT, MENU_FLOAT and MENU_TIMECODE rows with ATTR_EDIT,
// the numeric-field record (bounds and step) that the keypad edits the value with.
struct MenuSecondAction {
  void (*Function)() = nullptr;
  void* Record = nullptr;
  constexpr MenuSecondAction() = default;
  constexpr MenuSecondAction(std::nullptr_t) {}
  constexpr MenuSecondAction(void (*f)()) : Function(f) {}
  constexpr MenuSecondAction(void* record) : Record(record) {}
  constexpr explicit operator bool() const { return Function != nullptr; }
  void operator()() const {
    if (Function) Function();
  }
};

// One menu row. A table ends with a row whose Name is "" and whose Kind is MENU_END.
struct MenuFunctionRecord {
  const char* Name = "";
  uint32_t Kind = MENU_END;
  uint32_t Attributes = 0;
  void* Data = nullptr;
  MenuAction Action;
  MenuSecondAction SecondAction;
  int32_t Value = 0;
  void (*Display)() = nullptr;
  void (*Pick)() = nullptr;
  void (*Ghost)(int32_t) = nullptr;
};

// The closing row of every table.
#define MENU_TABLE_END \
  MenuFunctionRecord { "", MENU_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr }

// One on-screen item.
struct MenuItemRecord {
  MenuFunctionRecord* Function;
  int16_t TitleCount;
  int16_t TitleCurrent;
  const char** Titles;
  int16_t TitleX, TitleY;
  uint8_t InActiveButton, ActiveButton;
  uint32_t Bits;
  uint16_t SubMenu;
  uint16_t SubMenuAux;
  int16_t SubMenuPush;
  uint8_t InActiveColor, ActiveColor;
  int16_t ScreenX, ScreenY, Width, Height;
  int16_t Icon;
  int16_t HelpNo;
  int32_t Status;
  int32_t OwnValue;
  // Bit i set: title i failed the format check when it was read and is drawn as it stands.
  uint64_t LiteralTitles;
};

constexpr int MenuItemsMax = 10000;
constexpr int MenuListMax = 850;
constexpr int MenuStackMax = 20;     // entry 0 is never used: 19 saved menus
constexpr int MenuWalkDepthMax = 19;
constexpr int MenuTitlesMax = 50;

struct MenuListEntry {
  uint16_t First;
  uint16_t Screen;
  const char* Name;
  // Used while reading and by MenuSave.
  const char* RefName;
  int16_t RefLine;
  int16_t RefMenu;
  const char* IncludeName;
  int32_t IncludeEnded;
};

extern MenuItemRecord MenuItems[MenuItemsMax];
extern MenuListEntry MenuList[MenuListMax];
extern int16_t FlexMenuListCount;  // next free menu number
extern int16_t FlexMenuItemCount;  // next free item number

// Current menu and menu stack.
using MenuKeyboardFunction = void (*)(int16_t);
struct MenuStackEntry {
  int16_t Menu;
  MenuKeyboardFunction KeyboardEventFunction;
  MenuKeyboardFunction KeyboardInputFunction;
  void (*IdleFunction)();
  void (*MenuGhostFunction)(int32_t);
};
extern int16_t MenuCurrent;  // -1 until a menu named Main is read
extern MenuStackEntry MenuStack[MenuStackMax];
extern int16_t MenuStackPointer;

// Engine globals read by the dispatcher, the drawer and the modules' display functions.
extern MenuItemRecord* PickItem;
extern MenuFunctionRecord* PickFunction;
extern MenuItemRecord* GhostItem;
extern MenuFunctionRecord* GhostFunction;
extern MenuItemRecord* MenuItem;
extern MenuFunctionRecord* MenuFunction;
extern int16_t MenuReprocessItem;
extern int32_t MenuReDraw;
extern int32_t MenuConditionalFlag;
extern int32_t MenuConfirmFlag;
extern void (*MenuConfirmFunction)();
extern int32_t MenuConfirmPressedFlag;
extern void (*MenuPreDisplayFunction)();
extern void (*MenuPostDisplayFunction)();
extern void (*MenuGhostFunction)(int32_t);
extern int32_t MenuSwipeX, MenuSwipeY, MenuSwipeXEnable, MenuSwipeYEnable;
extern void (*MenuSwipeXFunction)();
extern void (*MenuSwipeYFunction)();
extern int32_t MenuEditFlag;

// Drawing resources, filled by the menu description reader.
struct MenuButtonEntry {
  const char* Name;
  int16_t* Shape;  // command words ending with opcode 0
  int32_t Length;  // words in Shape, the closing 0 included
};
struct MenuColorEntry {
  const char* Name;
  uint32_t Display;  // after the inverse gamma ramps
  uint32_t Written;  // as the file gives it
};
struct MenuFontEntry {
  const char* Name;
  fmfonthandle Handle;  // set by the graphics set-up
  float SizeWritten;   // as the file gives it
  float Size;          // scaled for the screen
  int16_t Height;      // set by the graphics set-up
};
struct MenuGridSlot {
  int16_t X, Y;  // -1: empty
};

constexpr int MenuFontsMax = 10;
constexpr int MenuColorsMax = 256;
constexpr int MenuButtonsMax = 100;
constexpr int MenuIconsMax = 100;
constexpr int MenuGridsMax = 13;
constexpr int MenuGridSlotsMax = 50;

extern MenuFontEntry MenuFonts[MenuFontsMax];
extern MenuColorEntry MenuColors[MenuColorsMax];
extern MenuButtonEntry MenuButtons[MenuButtonsMax];
extern IconRecord MenuIcons[MenuIconsMax];  // numbered from 1
extern MenuGridSlot MenuGrids[MenuGridsMax][MenuGridSlotsMax];

// The menu engine's own rows.
extern MenuFunctionRecord MenuMenuFunctions[];

// Storage of the texts and title arrays of the menu tables: they live until the menus are
// read again. Run-time title lists (pop-up lists) take their arrays from here as well.
const char* MenuStoreText(const char* text);
const char** MenuStoreTitles(int count);
void MenuStoreClear();

// The choice value of a MENU_INT, MENU_FLOAT or MENU_TIMECODE item.
int32_t MenuChoiceValue(const MenuItemRecord* item);

// The state rule: recomputes Status of a value item from its bound data. With
// `titleFollows` (drawing walks and the reel check) an item with two or more titles first
// shows the title that the bound value selects. Other kinds keep their state.
void MenuItemState(MenuItemRecord* item, bool titleFollows);

// The title an item shows, "" when its title list is empty or TitleCurrent is out of range.
const char* MenuCurrentTitle(const MenuItemRecord* item);

// Titles that the drawer and the pick log use as printf formats: the check that makes one
// safe to format, and the formatting itself. A title that fails the check is written as it
// stands. The conversion a title must hold is fixed by its row: a text for MENU_TEXT and
// MENU_STRING, an integer for MENU_INT and MENU_TIMECODE, a double for MENU_FLOAT.
enum class MenuFormatKind { Plain, Integer, Double, Text, Invalid };
// The one conversion of `title`: Plain without any, Invalid for several, for "%n", "*",
// "$" or an unknown or unterminated conversion.
MenuFormatKind MenuTitleFormatKind(const char* title);
// The conversion that the items of `row` format their titles with (Plain: never formats).
MenuFormatKind MenuRowFormatKind(const MenuFunctionRecord* row);
// Marks the titles of `item` that cannot be used as formats of its row.
void MenuCheckTitleFormats(MenuItemRecord* item);
// Writes the current title of `item` formatted with the value, or literally.
void MenuFormatTitleText(char* out, size_t size, const MenuItemRecord* item, const char* text);
// The same, whole however long the text (a full path or file name can be): the cut to the
// item's room comes when it is drawn, so a row cut from the left keeps the text's end.
std::string MenuFormatTitleTextWhole(const MenuItemRecord* item, const char* text);
void MenuFormatTitleInt(char* out, size_t size, const MenuItemRecord* item, int32_t value);
void MenuFormatTitleDouble(char* out, size_t size, const MenuItemRecord* item, double value);

// The menu walk. Visits the items of menu `menu` in walk order: hidden items are skipped
// unless `withHidden`; an Include item walks its SubMenu in its place; after `visit(item
// number)` handled an item (state rule, drawing or picking), SubMenu is walked in its
// place while Status is 1 and SubMenuAux while it is 0. A twentieth nested menu is error
// 350. `visit` returns false to end the walk early. The sub-menu of an open editor (the
// keypad or colour picker of a value item being edited) is walked once the rest of the menu
// is, so that it is drawn over the page and takes the picks on its own items.
template <class Visit>
void MenuWalk(int menu, bool withHidden, Visit&& visit);

// True for an item whose sub-menu is its open editor: a numeric, timecode or colour row
// edited in place, in state 1.
constexpr bool MenuItemShowsEditor(const MenuItemRecord* item) {
  const MenuFunctionRecord* row = item->Function;
  return item->Status == 1 && item->SubMenu != 0 && row && (row->Attributes & ATTR_EDIT) &&
         (row->Kind == MENU_INT || row->Kind == MENU_FLOAT || row->Kind == MENU_TIMECODE ||
          row->Kind == MENU_COLOR);
}
// Whether the rectangles of two items share a pixel.
constexpr bool MenuItemsOverlap(const MenuItemRecord& a, const MenuItemRecord& b) {
  return a.ScreenX < b.ScreenX + b.Width && b.ScreenX < a.ScreenX + a.Width && a.ScreenY < b.ScreenY + b.Height &&
         b.ScreenY < a.ScreenY + a.Height;
}
// The menu of the open editor shown on the current menu (0 when none is), and its items.
int MenuEditorShown();
std::vector<int> MenuEditorItems(int editor);

// Every row name across the tables of FlexFunctionsList compared without regard to case:
// prints "Duplicate menu entry : %s\n" on standard error for each later row that repeats
// an earlier name and returns how many there were. Start-up runs it through the reader.
int MenuCheckRowNames();

// ---------------------------------------------------------------------------------------

template <class Visit>
void MenuWalk(int menu, bool withHidden, Visit&& visit) {
  if (menu < 1 || menu >= FlexMenuListCount) return;
  int stack[MenuWalkDepthMax];
  int depth = 0;
  int n = MenuList[menu].First;
  // A menu number that names no menu walks as an empty menu.
  auto enter = [&](int next, int sub) {
    if (sub < 1 || sub >= FlexMenuListCount) return next;
    if (depth >= MenuWalkDepthMax) Error(350);
    stack[depth++] = next;
    return int(MenuList[sub].First);
  };
  int editor = 0;
  bool editorWalked = false;
  for (;;) {
    while (n >= 0 && n < MenuItemsMax) {
      MenuItemRecord* item = &MenuItems[n];
      MenuFunctionRecord* row = item->Function;
      if (!row) break;
      if ((item->Bits & ITEM_HIDDEN) && !withHidden) {
        n++;
        continue;
      }
      if (row->Kind == MENU_END) {
        if (depth == 0) break;
        n = stack[--depth];
        continue;
      }
      if (row->Kind == MENU_INCLUDE) {
        n = enter(n + 1, item->SubMenu);
        continue;
      }
      if (!visit(n)) return;
      if (!editorWalked && editor == 0 && MenuItemShowsEditor(item)) {
        editor = item->SubMenu;
        n++;
      } else if (item->Status == 1 && item->SubMenu != 0) {
        n = enter(n + 1, item->SubMenu);
      } else if (item->Status == 0 && item->SubMenuAux != 0) {
        n = enter(n + 1, item->SubMenuAux);
      } else {
        n++;
      }
    }
    if (editorWalked || editor < 1 || editor >= FlexMenuListCount) return;
    editorWalked = true;
    depth = 0;
    n = MenuList[editor].First;
  }
}
