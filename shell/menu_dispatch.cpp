#include "shell/menu_dispatch.h"

#include <cstring>
#include <string>

#include "platform/irisgl/gl.h"
#include "base/clock.h"
#include "shell/cursor.h"
#include "base/error.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/neighbours.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "base/message.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "base/tools.h"

MenuDispatchHooks MenuDispatch;
// The main loop's idle hook lives with the menu stack, which saves and restores it.
void (*IdleFunction)() = nullptr;
ShellNeighbourHooks ShellNeighbours;

void Diagnostics() { NeighbourCall(ShellNeighbours.MemoryUsage); }
void DiagnosticsExit() { IdleFunction = nullptr; }

namespace {

constexpr int PickBufferSize = 100;
constexpr int16_t ConfirmGlyph = 13;

int16_t GhostPreviousX = 0, GhostPreviousY = 0;

void redisplay() { MenuDispatch.redisplay(); }
void updateItem(MenuItemRecord* item) { MenuDispatch.updateItem(item, 1); }
void updateData(const MenuFunctionRecord* row) { MenuDispatch.update(row->Data, 1); }
void clearStatus() { MenuDispatch.clearStatus(); }
void logPick() { MenuDispatch.log(); }
void waitRelease(const MenuFunctionRecord* row) {
  if (row->Attributes & ATTR_WAIT_RELEASE) MenuDispatch.waitOff();
}
// The menu and its keyboard handlers when a pick began. A module's start, run by the action
// of the item that opens the module's menu, installs the module's own handlers; the menu left
// gets back the handlers it had, not the module's, when the module's menu is left. A pick that
// first returned to another menu leaves that one, with the handlers it got back. The open
// edit is noted too: one the pick itself begins is not left with its menu.
struct PickStart {
  int16_t menu = MenuCurrent;
  MenuKeyboardFunction event = KeyboardEventFunction;
  MenuKeyboardFunction input = KeyboardInputFunction;
  uint32_t edit = KeyboardEditNumber();
};
// A text edit left open on the menu being left is abandoned: nothing on the next menu shows
// its field, so the keys typed there are not the field's, nor does Return there send that
// menu back. An edit the pick began (a keyboard overlay pushed for it) goes on.
bool leaveMenu(const PickStart& before) { return KeyboardLeaveMenu(MenuCurrent, before.edit); }
void previousMenu(const PickStart& before) {
  if (MenuStackPointer > 0) leaveMenu(before);
  PushMenu(-1);
  redisplay();
}
void pushMenu(const MenuItemRecord* item, const PickStart& before) {
  const int16_t depth = MenuStackPointer;
  const bool samePlace = MenuCurrent == before.menu;
  const bool left = item->SubMenuPush != MenuCurrent && leaveMenu(before);
  PushMenu(int16_t(item->SubMenuPush));
  if (samePlace && MenuStackPointer > depth) {
    MenuStack[MenuStackPointer].KeyboardEventFunction = before.event;
    // The abandoned edit's editor is not given back with the menu.
    MenuStack[MenuStackPointer].KeyboardInputFunction =
        left && before.input == KeyboardStandardInput ? nullptr : before.input;
  }
  redisplay();
}
// The row's action; what the action of a row that then opens or changes to a menu shows
// belongs to that menu.
void action(const MenuItemRecord* item, const MenuFunctionRecord* row) {
  if (!row->Action) return;
  struct Opening {
    int32_t saved = MessageOpeningMenu;
    ~Opening() { MessageOpeningMenu = saved; }
  } opening;
  if (item->Bits & ITEM_PUSH)
    MessageOpeningMenu = int32_t(item->SubMenuPush);
  else if (row->Kind == MENU_CHANGE && item->SubMenu)
    MessageOpeningMenu = int32_t(item->SubMenu);
  row->Action();
}
void secondAction(const MenuFunctionRecord* row) { row->SecondAction(); }

// The redraw that follows a value change: full when one is due, else in place.
void showChange(MenuItemRecord* item, const MenuFunctionRecord* row, bool subMenuFirst) {
  if (MenuReDraw) {
    redisplay();
    return;
  }
  if (subMenuFirst && item->SubMenu) MenuDispatch.add(item->SubMenu);
  if (row->Attributes & ATTR_UPDATE_ITEM) updateItem(item);
  if (row->Attributes & ATTR_UPDATE_DATA) updateData(row);
  if (!subMenuFirst && item->SubMenu) MenuDispatch.add(item->SubMenu);
}

void updates(MenuItemRecord* item, const MenuFunctionRecord* row) {
  if (row->Attributes & ATTR_UPDATE_ITEM) updateItem(item);
  if (row->Attributes & ATTR_UPDATE_DATA) updateData(row);
}

bool exclusive(const MenuFunctionRecord* row) { return row->Attributes & ATTR_EXCLUSIVE; }

// The per-kind sequences. They return MenuRefused when the pick is refused or put off.
int32_t runChange(MenuItemRecord* item, MenuFunctionRecord* row, int32_t option) {
  logPick();
  if (option) return MenuRefused;
  if (exclusive(row)) clearStatus();
  const PickStart before;
  action(item, row);
  if (item->SubMenu) {
    if (item->SubMenu != uint16_t(MenuCurrent)) leaveMenu(before);
    MenuCurrent = int16_t(item->SubMenu);
    clearStatus();
    redisplay();
  }
  secondAction(row);
  waitRelease(row);
  return MenuHandled;
}

int32_t runButton(int16_t n, MenuItemRecord* item, MenuFunctionRecord* row, int32_t option) {
  logPick();
  if (option && exclusive(row)) {
    MenuReDraw = 1;
    MenuReprocessItem = n;
    return MenuRefused;
  }
  if (option) {
    NumericUpdate();
    ColorPickerUpdate();
  } else {
    NumericEnd();
    ColorPickerEnd();
  }
  if (exclusive(row)) clearStatus();
  const PickStart before;
  item->Status = 1;
  showChange(item, row, false);
  action(item, row);
  item->Status = 0;
  if (item->Bits & ITEM_CONDITIONAL) {
    if (KeyboardCheckStatus() & 0x1) redisplay();
    else if (MenuConditionalFlag == 1) previousMenu(before);
  }
  if (item->Bits & ITEM_POP) previousMenu(before);
  if (item->Bits & ITEM_PUSH) pushMenu(item, before);
  if (row->Attributes & ATTR_REDISPLAY) redisplay();
  secondAction(row);
  waitRelease(row);
  return MenuHandled;
}

int32_t runText(MenuItemRecord* item, MenuFunctionRecord* row, int32_t option, bool modal) {
  if (option && exclusive(row)) return MenuRefused;
  NumericUpdate();
  // A text edit takes the keyboard: an open keypad, whose entry the update has just stored,
  // is closed, or it would go on taking the keys typed into the text. The redraw its end asks
  // for is the one below.
  const bool textEdit = row->Kind == MENU_STRING && (row->Attributes & ATTR_EDIT);
  if (textEdit) NumericEnd();
  if (exclusive(row)) clearStatus();
  const PickStart before;
  item->Status = 1;
  showChange(item, row, true);
  action(item, row);
  item->Status = 0;
  if (row->Kind == MENU_STRING) {
    if (textEdit) {
      // Ending an edit left open forgets the Enter item last drawn, which only a redraw sets
      // again. A field whose pick draws nothing keeps it while it is on the menu shown, so that
      // Return ends the new edit.
      MenuItemRecord* const enter = KeyboardItem;
      KeyboardEditAbort();
      auto* record = static_cast<TextFieldRecord*>(row->Data);
      if (record) {
        if ((row->Attributes & ATTR_KEEP_TEXT) && !modal) KeyboardEditInitNoClear(record, &item->Status);
        else KeyboardEditInit(record, &item->Status);
      }
      if (item->SubMenuPush == 0) {
        MenuReDraw = 1;
        if (enter && record) MenuWalk(MenuCurrent, false, [&](int n) {
          if (&MenuItems[n] != enter) return true;
          KeyboardItem = enter;
          return false;
        });
      }
    }
    logPick();
  }
  if (item->Bits & ITEM_PUSH) pushMenu(item, before);
  else if (row->Attributes & ATTR_REDISPLAY) redisplay();
  if (item->Bits & ITEM_POP) previousMenu(before);
  secondAction(row);
  waitRelease(row);
  if (row->Kind == MENU_TEXT) logPick();
  return MenuHandled;
}

int32_t runToggle(MenuItemRecord* item, MenuFunctionRecord* row) {
  if (exclusive(row)) clearStatus();
  const PickStart before;
  if ((row->Attributes & ATTR_SET) && row->Data) {
    if (row->Kind == MENU_MASK) *static_cast<uint32_t*>(row->Data) ^= uint32_t(row->Value);
    else *static_cast<int32_t*>(row->Data) ^= 1;
  }
  updates(item, row);
  action(item, row);
  logPick();
  if (item->Bits & ITEM_PUSH) pushMenu(item, before);
  else if (row->Attributes & ATTR_REDISPLAY) redisplay();
  if (item->Bits & ITEM_POP) previousMenu(before);
  secondAction(row);
  waitRelease(row);
  return MenuHandled;
}

// The keypad's check function for a row: its reason function, or its plain action run for
// every reason (the colour picker's sliders recompute the colour that way).
void (*plainCheck)() = nullptr;
void runPlainCheck(int32_t) {
  if (plainCheck) plainCheck();
}
void (*checkFunction(const MenuFunctionRecord* row))(int32_t) {
  if (row->Action.Reason || !row->Action.Plain) return row->Action.Reason;
  plainCheck = row->Action.Plain;
  return runPlainCheck;
}

int32_t runValue(MenuItemRecord* item, MenuFunctionRecord* row) {
  if (exclusive(row)) clearStatus();
  const PickStart before;
  if ((row->Attributes & ATTR_SET) && row->Data) {
    const int32_t choice = MenuChoiceValue(item);
    if (row->Kind == MENU_FLOAT) *static_cast<float*>(row->Data) = float(choice);
    else *static_cast<int32_t*>(row->Data) = choice;
  }
  updates(item, row);
  const bool edit = row->Attributes & ATTR_EDIT;
  // A keypad shown before this pick or opened by it changes what the menu walks: the whole
  // menu is redrawn, as for the colour picker.
  bool keypadShown = false;
  if (edit) {
    keypadShown = NumericShown();
    NumericEnd();
    NumericInit(row->Data, row->Kind, &item->Status, checkFunction(row), row->SecondAction.Record,
                item->SubMenu);
    // A drag ends the edit at the release; redraws the steps made meanwhile drew the keypad.
    keypadShown = keypadShown || NumericShown() || (item->SubMenu && !NumericActive);
  } else {
    action(item, row);
  }
  logPick();
  if (keypadShown) redisplay();
  else if (item->Bits & ITEM_POP) previousMenu(before);
  else if (row->Attributes & ATTR_REDISPLAY) redisplay();
  if (!edit) secondAction(row);
  waitRelease(row);
  return MenuHandled;
}

int32_t runColor(MenuItemRecord* item, MenuFunctionRecord* row) {
  logPick();
  if (exclusive(row)) clearStatus();
  const PickStart before;
  if (MenuReDraw) redisplay();
  else updates(item, row);
  if (row->Attributes & ATTR_EDIT) {
    ColorPickerEnd();
    ColorPickerInit(static_cast<uint32_t*>(row->Data), &item->Status, row->Action.Reason);
    if (row->Attributes & ATTR_UPDATE_ITEM) updateItem(item);
  } else {
    action(item, row);
  }
  if (item->SubMenu && item->Status == 1) redisplay();
  else if (item->Bits & ITEM_POP) previousMenu(before);
  else if (row->Attributes & ATTR_REDISPLAY) redisplay();
  secondAction(row);
  waitRelease(row);
  return MenuHandled;
}

// The dispatch of MenuCheckCommon and MenuCheckModalCommon; `modal` restricts it to the
// items bound to `data`.
int32_t dispatch(int32_t option, bool modal, const void* data) {
  const bool reprocessed = MenuReprocessItem != 0;
  int16_t n = reprocessed ? MenuReprocessItem : MenuDispatch.pick();
  if (n < 0 || n >= MenuItemsMax || !MenuItems[n].Function) return MenuNothing;
  if (modal && !reprocessed && MenuItems[n].Function->Data != data) return MenuNothing;

  const int32_t confirmPending = MenuConfirmFlag;
  MenuItemRecord* const savedItem = PickItem;
  MenuFunctionRecord* const savedRow = PickFunction;

  MenuConditionalFlag = 1;
  if (GraphicsInitFlag) {
    frontbuffer(TRUE);
    backbuffer(TRUE);
    GraphicsScreenMask();
  }
  if (!modal) NeighbourCall(ShellNeighbours.clipMgtClearMsgArea);

  MenuItemRecord* item = &MenuItems[n];
  MenuFunctionRecord* row = item->Function;
  PickItem = item;
  PickFunction = row;
  if (reprocessed) MenuReprocessItem = 0;
  if (row->Ghost) row->Ghost(1);
  if (item->TitleCount >= 2) {
    CallFunction(MenuPreDisplayFunction);
    if (item->Bits & ITEM_NO_POPUP) {
      item->TitleCurrent = int16_t((item->TitleCurrent + 1) % item->TitleCount);
      row->Value = item->TitleCurrent;
    } else {
      MenuDispatch.popUp();
    }
    if (row->Ghost) row->Ghost(2);
  }

  int32_t result = MenuHandled;
  switch (row->Kind) {
    case MENU_END:
    case MENU_INCLUDE:
    case MENU_VIDEO:
      break;
    case MENU_CHANGE:
      result = runChange(item, row, option);
      break;
    case MENU_BUTTON:
      result = runButton(n, item, row, option);
      break;
    case MENU_TEXT:
    case MENU_STRING:
      result = runText(item, row, option, modal);
      break;
    case MENU_MASK:
    case MENU_TOGGLE:
      result = runToggle(item, row);
      break;
    case MENU_INT:
    case MENU_TIMECODE:
    case MENU_FLOAT:
      result = runValue(item, row);
      break;
    case MENU_COLOR:
      result = runColor(item, row);
      break;
    default:
      Error(355);
  }
  if (result == MenuHandled && confirmPending) MenuClearConfirm();
  PickItem = savedItem;
  PickFunction = savedRow;
  return result;
}

// Whether a value item can be picked: state 0 under ATTR_ACTIVE_ONLY is not, nor an item
// without a title (except a bit mask).
bool valuePickable(MenuItemRecord* item, const MenuFunctionRecord* row, bool mask) {
  MenuItemState(item, false);
  if (item->Status == 0 && (row->Attributes & ATTR_ACTIVE_ONLY)) return false;
  return mask || !(item->Bits & ITEM_NO_TITLE);
}

// The last hit record's name.
int16_t lastHit(const short* buffer, int32_t hits) {
  if (hits < 0) hits = -hits;
  int16_t name = -1;
  int at = 0;
  for (int32_t h = 0; h < hits && at < PickBufferSize; h++) {
    const int count = buffer[at];
    if (count <= 0 || at + count >= PickBufferSize) break;
    name = buffer[at + count];
    at += count + 1;
  }
  return name;
}

template <class Visit>
int16_t pickWalk(Visit&& visit) {
  if (MenuCurrent < 1 || !GraphicsInitFlag) return -1;
  MenuItemRecord* const savedItem = PickItem;
  MenuFunctionRecord* const savedRow = PickFunction;
  short buffer[PickBufferSize] = {};
  int32_t hits = 0;
  {
    // Pick mode, the projection and the picked item are restored on every way out, a
    // report raised by a row's pick function included: pick mode must not outlive the
    // buffer, which lives on this stack.
    struct Restore {
      short* buffer;
      int32_t& hits;
      MenuItemRecord* item;
      MenuFunctionRecord* row;
      ~Restore() {
        hits = endpick(buffer);
        GraphicsScreen();
        PickItem = item;
        PickFunction = row;
      }
    } restore{buffer, hits, savedItem, savedRow};
    GraphicsPick(buffer, PickBufferSize);
    initnames();
    MenuWalk(MenuCurrent, false, [&](int n) {
      loadname(short(n));
      PickItem = &MenuItems[n];
      PickFunction = PickItem->Function;
      visit(PickItem, PickFunction);
      return true;
    });
  }
  return hits == 0 ? -1 : lastHit(buffer, hits);
}

}  // namespace

MenuDispatchHooks::MenuDispatchHooks()
    : pick(MenuPick),
      redisplay(MenuDisplay),
      updateItem(MenuUpdateItem),
      update(MenuUpdate),
      add(MenuAdd),
      log(MenuLog),
      waitOff(PointerWaitOff),
      popUp(MenuPopUp),
      clearStatus(MenuClearStatus) {}

void MenuCheck() {
  const ShellNeighbourHooks& soft = ShellNeighbours;
  if (NeighbourValue(soft.SoftEditTask) && soft.SoftEditTaskProcess &&
      UsecRead(0) >= NeighbourValue(soft.SoftEditTaskTimeToElaps))
    soft.SoftEditTaskProcess();
  if (PointerRead() || MenuReprocessItem) {
    const int32_t r = MenuCheckCommon(0);
    if (r == MenuNothing) {
      MenuClearStatus();
      if (MenuReDraw) MenuDisplay();
    } else if (r == MenuRefused) {
      MenuClearStatus();
    }
  }
}

int32_t MenuCheckCommon(int32_t option) { return dispatch(option, false, nullptr); }

int32_t MenuCheckModalCommon(int32_t option, const void* data) { return dispatch(option, true, data); }

int32_t MenuCheckOption() {
  const int16_t cursor = CursorCurrent;
  const int32_t r = MenuCheckCommon(1);
  if (r == MenuNothing || r == MenuRefused) MenuClearStatus();
  CursorChange(cursor);
  return r;
}

int16_t MenuPick() {
  return pickWalk([](MenuItemRecord* item, MenuFunctionRecord* row) {
    switch (row->Kind) {
      case MENU_CHANGE:
      case MENU_BUTTON:
      case MENU_TEXT:
      case MENU_STRING:
      case MENU_COLOR:
        if (row->Pick) row->Pick();
        break;
      case MENU_VIDEO:
        break;
      case MENU_MASK:
      case MENU_TOGGLE:
      case MENU_INT:
      case MENU_TIMECODE:
      case MENU_FLOAT:
        if (valuePickable(item, row, row->Kind == MENU_MASK) && row->Pick) row->Pick();
        break;
      default:
        Error(354);
    }
  });
}

int16_t MenuEditPickAny() {
  return pickWalk([](MenuItemRecord* item, MenuFunctionRecord* row) {
    switch (row->Kind) {
      case MENU_CHANGE:
      case MENU_BUTTON:
      case MENU_TEXT:
      case MENU_STRING:
      case MENU_COLOR:
        MenuPickRect();
        break;
      case MENU_MASK:
      case MENU_TOGGLE:
      case MENU_INT:
      case MENU_TIMECODE:
      case MENU_FLOAT:
        if (row->Attributes != 0 && valuePickable(item, row, row->Kind == MENU_MASK)) MenuPickRect();
        break;
      default:
        break;
    }
  });
}

void MenuCheckGhost() {
  if (PointerDeltaX == 0 && PointerDeltaY == 0) return;
  bool flipped = false;
  if (MenuSwipeYEnable && PointerY < 5 && GhostPreviousY >= 5) {
    MenuSwipeY = !MenuSwipeY;
    CallFunction(MenuSwipeYFunction);
    flipped = true;
  }
  if (MenuSwipeXEnable && PointerX > GraphicsMaxX - 5 && !(GhostPreviousX > GraphicsMaxX - 5)) {
    MenuSwipeX = !MenuSwipeX;
    CallFunction(MenuSwipeXFunction);
    flipped = true;
  }
  if (flipped) MenuDisplay();
  GhostPreviousX = PointerX;
  GhostPreviousY = PointerY;
  const int16_t n = MenuPick();
  if (n < 0) {
    if (MenuGhostFunction) MenuGhostFunction(0);
    return;
  }
  GhostItem = &MenuItems[n];
  GhostFunction = GhostItem->Function;
  if (GhostFunction->Ghost) GhostFunction->Ghost(0);
  else if (MenuGhostFunction) MenuGhostFunction(0);
}

void MenuCheckHelp() {
  if (HelpMode != 1) return;
  const int16_t n = MenuPick();
  if (n < 0) return;
  const int32_t subject = MenuItems[n].HelpNo;
  if (subject == HelpSubject) return;
  HelpSubject = subject;
  if (subject == 0) return;
  frontbuffer(FALSE);
  backbuffer(TRUE);
  wmpack(0xFFFFFFFF);
  HelpDisplay(1);
}

void MenuSwipeXDisplay() { MenuSwipeXEnable = 1; }
void MenuSwipeYDisplay() { MenuSwipeYEnable = 1; }

namespace {

int32_t confirm(void (*fn)(), bool only) {
  // A press during the wait may run an action that asks its own confirmation: that one's
  // "Confirm" is not this wait's, so each wait gives the caller's pressed state back.
  struct RestorePressed {
    int32_t saved = MenuConfirmPressedFlag;
    ~RestorePressed() { MenuConfirmPressedFlag = saved; }
  } restorePressed;
  // The question shown for this wait leaves the message box once answered, unless a message
  // shown meanwhile has taken its place.
  const std::string asked = MessageBuffer;
  MenuConfirmFlag = 1;
  MenuConfirmPressedFlag = 0;
  MenuConfirmFunction = fn;
  const int16_t cursor = CursorCurrent;
  CursorChange(ConfirmGlyph);
  if (GraphicsInitFlag) ringbell();
  MenuUpdate(&MenuConfirmFlag, 1);
  PointerWaitOn();
  if (only) MenuCheckModalCommon(0, &MenuConfirmFlag);
  else MenuCheckCommon(0);
  CursorChange(cursor);
  MenuConfirmFunction = nullptr;
  MenuConfirmFlag = 0;
  if (ShellNeighbours.ClipClearSelectedFrames) ShellNeighbours.ClipClearSelectedFrames();
  if (asked == MessageBuffer) MessageClear();
  MenuDisplay();
  const int32_t pressed = MenuConfirmPressedFlag;
  return pressed;
}

}  // namespace

int32_t MenuCheckConfirm(void (*fn)()) { return confirm(fn, false); }
int32_t MenuCheckConfirmOnly(void (*fn)()) { return confirm(fn, true); }

void MenuCheckModal(const void* data) {
  const int16_t cursor = CursorCurrent;
  CursorChange(ConfirmGlyph);
  if (GraphicsInitFlag) ringbell();
  PointerWaitOn();
  MenuCheckModalCommon(0, data);
  CursorChange(cursor);
  if (ShellNeighbours.ClipClearSelectedFrames) ShellNeighbours.ClipClearSelectedFrames();
  MenuDisplay();
}

void MenuClearConfirm() {
  if (MenuConfirmFunction) {
    if (ShellNeighbours.ClipClearSelectedFrames) ShellNeighbours.ClipClearSelectedFrames();
    MenuDisplay();
  }
  MenuConfirmFunction = nullptr;
  MenuConfirmFlag = 0;
}

void MenuCallConfirm() {
  if (MenuConfirmFlag) {
    void (*fn)() = MenuConfirmFunction;
    if (fn) {
      MenuClearConfirm();
      fn();
    }
  }
  MenuConfirmPressedFlag = 1;
}

void MenuPickConfirm() {
  if (MenuConfirmFlag || MenuEditFlag) MenuPickRect();
}

// A menu left keeps its message: the message belongs to its menu (MessageMenu) and shows again
// when that menu is drawn.
void PushMenu(int16_t menu) {
  if (menu == -1) {
    if (MenuStackPointer < 1) Error(351);
    const MenuStackEntry& e = MenuStack[MenuStackPointer];
    MenuCurrent = e.Menu;
    KeyboardEventFunction = e.KeyboardEventFunction;
    KeyboardInputFunction = e.KeyboardInputFunction;
    IdleFunction = e.IdleFunction;
    MenuGhostFunction = e.MenuGhostFunction;
    if (MenuStackPointer > 0) MenuStackPointer--;
  } else if (menu != MenuCurrent) {
    if (MenuStackPointer >= MenuStackMax - 1) Error(350);
    MenuStackEntry& e = MenuStack[++MenuStackPointer];
    e.Menu = MenuCurrent;
    e.KeyboardEventFunction = KeyboardEventFunction;
    e.KeyboardInputFunction = KeyboardInputFunction;
    e.IdleFunction = IdleFunction;
    e.MenuGhostFunction = MenuGhostFunction;
    IdleFunction = nullptr;
    MenuGhostFunction = nullptr;
    MenuCurrent = menu;
  }
  MenuClearStatus();
  MenuReDraw = 1;
  if (MenuGhostFunction) MenuGhostFunction(0);
}

void MenuReturnToCaller() {
  if (PickItem != nullptr && (PickItem->Bits & ITEM_POP)) return;
  PushMenu(-1);
}

void PushMenuByName(const char* name) {
  if (!name) return;
  for (int m = 0; m < FlexMenuListCount && m < MenuListMax; m++) {
    if (!MenuList[m].Name || strcmp(MenuList[m].Name, name) != 0) continue;
    PushMenu(int16_t(m));
    return;
  }
}

MenuKeyboardHandlers MenuKeyboardHandlersNow() { return {KeyboardEventFunction, KeyboardInputFunction}; }

void PushMenuByName(const char* name, const MenuKeyboardHandlers& left) {
  const int16_t depth = MenuStackPointer;
  PushMenuByName(name);
  if (MenuStackPointer > depth) {
    MenuStack[MenuStackPointer].KeyboardEventFunction = left.event;
    MenuStack[MenuStackPointer].KeyboardInputFunction = left.input;
  }
}

void MenuClearStatus() {
  if (NumericActive || ColorPickerActive) MenuReDraw = 1;
  NumericAbort();
  ColorPickerAbort();
  for (MenuItemRecord& item : MenuItems) item.Status = 0;
}

void MenuErrorReset(int32_t) {
  MenuClearConfirm();
  MenuClearStatus();
  MenuReDraw = 1;
}

void MenuWireEngineRows() {
  for (MenuFunctionRecord* row = MenuMenuFunctions; row->Name[0]; row++) {
    const char* name = row->Name;
    if (!strcmp(name, "ChangeMenu") || !strcmp(name, "Box") || !strcmp(name, "Cancell") ||
        !strcmp(name, "MenuLoad") || !strcmp(name, "MenuSave") || !strcmp(name, "MenuRemove")) {
      if (!row->Pick) row->Pick = MenuPickRect;
    } else if (!strcmp(name, "Confirm")) {
      if (!row->Action) row->Action = MenuCallConfirm;
      if (!row->Pick) row->Pick = MenuPickConfirm;
    } else if (!strcmp(name, "MenuSwipeX")) {
      if (!row->Display) row->Display = MenuSwipeXDisplay;
    } else if (!strcmp(name, "MenuSwipeY")) {
      if (!row->Display) row->Display = MenuSwipeYDisplay;
    }
  }
}
