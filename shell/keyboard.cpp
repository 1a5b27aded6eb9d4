/*
 * Edits one text field at a time and passes key codes to the handler in charge. Starting an edit
 * ties the field's buffer, status flag and change function to the shared Keyboard variables;
 * KeyboardInput then sends keys to KeyboardStandardInput, which changes the field's buffer in
 * place. KeyboardEditEnd hands the text to the change function, while KeyboardEditAbort puts the
 * saved text back, and both finish through KeyboardClear. KeyboardSave and KeyboardRestore set an
 * open edit aside and reopen it. The function table offers these steps to the menus by name.
 */
#include "shell/keyboard.h"

#include <cctype>
#include <cstring>

#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"

MenuKeyboardFunction KeyboardInputFunction = nullptr;
MenuKeyboardFunction KeyboardEventFunction = nullptr;
int32_t KeyboardStatus = 0;
int32_t KeyboardMode = 0;
// Null means that no edit is open; the functions below test this before they touch the text.
TextFieldRecord* KeyboardAddress = nullptr;
int32_t* KeyboardMenuStatus = nullptr;
// Points at the edited field's own buffer, not at a copy, so each key changes the field at once.
char* KeyboardString = nullptr;
// Index of the terminating zero. Typing and deleting happen at the end of the text.
int16_t KeyboardPointer = 0;
std::string KeyboardStringSave;
// Set as soon as an edit starts, so confirming without typing still calls the change function.
int32_t KeyboardChangeFlag = 0;
void (*KeyboardChangeFunction)(char*) = nullptr;
MenuItemRecord* KeyboardItem = nullptr;
TextFieldRecord* KeyboardSaveAddress = nullptr;
int32_t* KeyboardSaveMenuStatus = nullptr;
int32_t asciiOffset = 0;
int32_t KeyboardAsciiUpper = 0;
int32_t LibraryOverwriteConfirmAborted = 0;
void (*KeyboardBell)() = ringbell;

const KeyboardStatusKey KeyboardStatusKeys[] = {
    {0x1, {LEFTCTRLKEY, RIGHTCTRLKEY}}, {0x2, {RIGHTSHIFTKEY, LEFTSHIFTKEY}},
    {0x4, {LEFTALTKEY, RIGHTALTKEY}},   {0x8, {AKEY, 0}},
    {0x10, {BKEY, 0}},                  {0x20, {CKEY, 0}},
    {0x40, {DKEY, 0}},                  {0x80, {EKEY, 0}},
    {0x100, {HKEY, 0}},                 {0x200, {LKEY, 0}},
    {0x400, {ZEROKEY, 0}},              {0x800, {OKEY, 0}},
    {0x1000, {SEMICOLONKEY, 0}},        {0x2000, {RKEY, 0}},
    {0x4000, {SKEY, 0}},                {0x8000, {TKEY, 0}},
    {0x10000, {UKEY, 0}},               {0x20000, {VKEY, 0}},
    {0x40000, {XKEY, 0}},               {0x80000, {YKEY, 0}},
    {0x100000, {ZKEY, 0}},              {0x200000, {SPACEKEY, 0}},
    {0, {0, 0}},
};

namespace {

void setAsciiOffset() { asciiOffset = KeyboardAsciiUpper ? 129 : 0; }
// The alternate font mode lasts until KeyboardClear switches it off.
void wysiwygStart() { setAlternateFontMode(1); }

// Every item showing the text being edited.
void redrawText() {
  // Items can be tied to the shared string pointer or to the field record, so both are updated.
  MenuUpdate(&KeyboardString, 1);
  MenuUpdate(KeyboardAddress, 1);
}

// The menu shown when the open edit began, and the edit's number.
int16_t editMenu = -1;
uint32_t editNumber = 0;

void startEdit(TextFieldRecord* record, int32_t* status, bool clear) {
  KeyboardAddress = record;
  editMenu = MenuCurrent;
  // 0 is skipped when the counter wraps, because KeyboardEditNumber returns 0 for no open edit.
  if (++editNumber == 0) editNumber = 1;
  KeyboardMenuStatus = status;
  if (status) *status = 1;
  KeyboardChangeFunction = record->Change;
  KeyboardChangeFlag = 1;
  KeyboardString = record->Text;
  // The text must be saved before the clearing below, or an abort would bring back an empty field.
  KeyboardStringSave = record->Text ? record->Text : "";
  if (clear && KeyboardString) KeyboardString[0] = 0;
  KeyboardPointer = int16_t(KeyboardString ? strlen(KeyboardString) : 0);
  KeyboardInputFunction = KeyboardStandardInput;
}

void endStatus() {
  if (KeyboardMenuStatus) *KeyboardMenuStatus = 0;
}

}  // namespace

MenuFunctionRecord KeyboardMenuFunctions[] = {
    {"KeyboardInput", MENU_BUTTON, 0, &KeyboardString, nullptr, nullptr, 0,
     KeyboardDisplayString, nullptr, nullptr},
    {"Keyboard", MENU_BUTTON, 0x28a, nullptr, KeyboardCallInput, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"KeyMode", MENU_INT, 0, &KeyboardMode, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"SetKeyMode", MENU_INT, 0x213, &KeyboardMode, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"EnterKeyboard", MENU_BUTTON, 0x12, nullptr, KeyboardMenuEditEnd, KeyboardRestore, 0,
     KeyboardEnterInit, MenuPickRect, nullptr},
    {"AbortKeyboard", MENU_BUTTON, 0x12, nullptr, KeyboardEditAbort, KeyboardRestore, 0,
     nullptr, MenuPickRect, nullptr},
    {"WYSIWYGStart", MENU_BUTTON, 0x12, nullptr, nullptr, nullptr, 0, wysiwygStart,
     MenuPickRect, nullptr},
    {"KeyboardAsciiUpper", MENU_TOGGLE, 0x213, &KeyboardAsciiUpper, setAsciiOffset, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

// Either device of an entry sets its bit, a device of 0 is unused, and the entry with bit 0 ends
// the table. Control held with A gives 0x1 | 0x8 = 0x9.
int32_t KeyboardCheckStatus() {
  int32_t status = 0;
  for (const KeyboardStatusKey* k = KeyboardStatusKeys; k->bit; k++)
    for (int16_t device : k->devices)
      if (device && getbutton(Device(device))) status |= k->bit;
  KeyboardStatus = status;
  return status;
}

void KeyboardSet(MenuKeyboardFunction input, MenuKeyboardFunction event) {
  KeyboardInputFunction = input;
  KeyboardEventFunction = event;
}

// Forgets the edit without restoring the text, calling the change function or resetting the status
// flag. Callers that need those do them first, while the pointers are still set.
void KeyboardClear() {
  KeyboardInputFunction = nullptr;
  KeyboardEventFunction = nullptr;
  KeyboardAddress = nullptr;
  KeyboardString = nullptr;
  KeyboardChangeFunction = nullptr;
  KeyboardItem = nullptr;
  setAlternateFontMode(0);
}

void KeyboardInput(int16_t key) {
  // An open text edit takes the characters until it ends, whatever handlers a redraw of its
  // page (a viewer's, a module's) has installed since it began; another page shown since keeps
  // its own.
  const bool editing = KeyboardAddress && MenuCurrent == editMenu;
  const MenuKeyboardFunction input = editing ? KeyboardStandardInput : KeyboardInputFunction;
  if (!input) return;
  // Codes below 32 are not shifted, so backspace, enter and escape keep working with the offset
  // on. With offset 129, key 65 becomes 194.
  if (KeyboardAddress && key >= 32 && key <= 255) key = int16_t(key + asciiOffset);
  input(key);
}

void KeyboardCallInput() {
  if (!PickItem) return;
  // The picked item's own value is the key code, so a key on the screen takes the same path as a
  // typed one.
  KeyboardInput(int16_t(PickItem->OwnValue));
  PickItem->Status = 0;
  MenuUpdateItem(PickItem, 1);
}

void KeyboardEditInit(TextFieldRecord* record, int32_t* status) { startEdit(record, status, true); }

void KeyboardEditInitNoClear(TextFieldRecord* record, int32_t* status) {
  startEdit(record, status, false);
}

void KeyboardStandardInput(int16_t key) {
  if (!KeyboardAddress || !KeyboardString) return;
  switch (key) {
    case 8:
      MenuClearConfirm();
      // At the start of the text the bell rings and the pointer stays, so the write below cannot
      // land before the buffer.
      if (KeyboardPointer == 0) KeyboardBell();
      else KeyboardPointer--;
      KeyboardChangeFlag = 1;
      KeyboardString[KeyboardPointer] = 0;
      redrawText();
      break;
    case 13:
      // Enter acts only after KeyboardEnterInit has noted an item.
      if (!KeyboardItem) break;
      CursorChange(0);
      MenuCallConfirm();
      KeyboardEditEnd();
      CursorChange(1);
      // An abort flagged during the calls above keeps the current menu, and the flag is reset for
      // the next Enter.
      if (LibraryOverwriteConfirmAborted) {
        LibraryOverwriteConfirmAborted = 0;
      } else {
        // An edit in a menu pushed for it goes back to the caller; one on a page that was not
        // pushed just ends.
        KeyboardClear();
        if (MenuStackPointer > 0) PushMenu(-1);
        MenuDisplay();
      }
      break;
    // Escape empties the field but leaves the edit open; it does not bring back the saved text as
    // KeyboardEditAbort does.
    case 27:
      MenuClearConfirm();
      KeyboardString[0] = 0;
      KeyboardPointer = 0;
      KeyboardChangeFlag = 1;
      redrawText();
      break;
    default:
      MenuClearConfirm();
      KeyboardChangeFlag = 1;
      // The range test must come before isprint, which is defined only for unsigned char values
      // and EOF. Length counts the terminating zero: a Length of 8 takes 7 characters, the last at
      // index 6.
      if (key >= 0 && key <= 255 && isprint(key) && KeyboardPointer < KeyboardAddress->Length - 1) {
        KeyboardString[KeyboardPointer++] = char(key);
        KeyboardString[KeyboardPointer] = 0;
        redrawText();
      } else {
        KeyboardBell();
      }
      break;
  }
  // A press made while typing is swallowed.
  while (PointerRead()) PointerIdle();
}

void KeyboardDisplayString() { MenuDrawItemTitle(KeyboardString ? KeyboardString : "NULL"); }

void KeyboardEnterInit() { KeyboardItem = MenuItem; }

void KeyboardEditEnd() {
  if (KeyboardAddress && KeyboardChangeFlag && KeyboardChangeFunction) {
    // The change function gets the whole text, whatever its length.
    std::string copy = KeyboardString ? KeyboardString : "";
    // Runs before KeyboardClear, which sets the function pointer to null. The function may write
    // to its argument without changing the field.
    KeyboardChangeFunction(copy.data());
  }
  endStatus();
  KeyboardClear();
  CursorChange(1);
}

void KeyboardMenuEditEnd() {
  KeyboardEditEnd();
  LibraryOverwriteConfirmAborted = 0;
  MenuConditionalFlag = 0;
}

void KeyboardEditAbort() {
  if (KeyboardAddress && KeyboardChangeFlag && KeyboardString) {
    size_t n = KeyboardStringSave.size();
    // One place is kept for the terminating zero, so a Length of 8 restores at most 7 characters
    // and a Length of 0 restores none.
    size_t room = KeyboardAddress->Length > 0 ? size_t(KeyboardAddress->Length - 1) : 0;
    if (n > room) n = room;
    memcpy(KeyboardString, KeyboardStringSave.data(), n);
    KeyboardString[n] = 0;
  }
  endStatus();
  KeyboardClear();
  CursorChange(1);
}

uint32_t KeyboardEditNumber() { return KeyboardAddress ? editNumber : 0; }

bool KeyboardLeaveMenu(int16_t menu, uint32_t edit) {
  // The number tells one edit from a later one in the same menu, so a caller with an outdated
  // number closes nothing.
  if (!KeyboardAddress || edit != editNumber || menu != editMenu) return false;
  // The handlers installed since the edit began (a module started by the pick that leaves)
  // stay; the editor goes with its edit.
  const MenuKeyboardFunction input = KeyboardInputFunction, event = KeyboardEventFunction;
  KeyboardEditAbort();
  // The abort has just cleared both handlers. The text editor itself is not put back, since its
  // field is gone.
  if (input != KeyboardStandardInput) KeyboardInputFunction = input;
  KeyboardEventFunction = event;
  return true;
}

void KeyboardSave() {
  // There is room for one saved edit; while it is taken, a further call changes nothing and the
  // open edit stays open.
  if (KeyboardSaveAddress || !KeyboardAddress) return;
  KeyboardSaveAddress = KeyboardAddress;
  KeyboardSaveMenuStatus = KeyboardMenuStatus;
  // With the address null, KeyboardStandardInput ignores keys, and a new edit can start without
  // losing the saved one.
  KeyboardAddress = nullptr;
}

void KeyboardRestore() {
  if (!KeyboardSaveAddress) return;
  // This counts as a new edit with its own number. The text as it stands now becomes the text that
  // a later abort restores.
  KeyboardEditInitNoClear(KeyboardSaveAddress, KeyboardSaveMenuStatus);
  MenuUpdate(&KeyboardString, 1);
  KeyboardSaveAddress = nullptr;
  KeyboardSaveMenuStatus = nullptr;
}
