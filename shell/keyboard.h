// Keyboard text entry: routing of typed characters to whoever listens, the editing of text
// fields in menus (a MENU_STRING row binds a text-field record), the on-screen keyboard
// rows, and the mask of held modifier and hot keys.
#pragma once

#include <cstdint>
#include <string>

#include "shell/menu.h"

// The value a text-field row binds. A file-library descriptor starts with the same four
// fields.
struct TextFieldRecord {
  char* Text;
  int16_t Length;  // buffer size: at most Length - 1 characters are held
  int16_t Flags;
  void (*Change)(char* text);  // called with a copy of the text when an edit ends
};

extern MenuKeyboardFunction KeyboardInputFunction;
extern MenuKeyboardFunction KeyboardEventFunction;
extern int32_t KeyboardStatus;
extern int32_t KeyboardMode;
extern TextFieldRecord* KeyboardAddress;
extern int32_t* KeyboardMenuStatus;
extern char* KeyboardString;
extern int16_t KeyboardPointer;
extern std::string KeyboardStringSave;
extern int32_t KeyboardChangeFlag;
extern void (*KeyboardChangeFunction)(char* text);
extern MenuItemRecord* KeyboardItem;
extern TextFieldRecord* KeyboardSaveAddress;
extern int32_t* KeyboardSaveMenuStatus;
extern int32_t asciiOffset;
extern int32_t KeyboardAsciiUpper;

// Set by the file library when the operator refused to overwrite a file.
extern int32_t LibraryOverwriteConfirmAborted;

extern MenuFunctionRecord KeyboardMenuFunctions[];

// Rings the bell for a refused key (the graphics library's bell).
extern void (*KeyboardBell)();

// The held keys: the device numbers of each bit of KeyboardStatus.
struct KeyboardStatusKey {
  int32_t bit;
  int16_t devices[2];  // 0: none
};
extern const KeyboardStatusKey KeyboardStatusKeys[];  // ends with bit 0

int32_t KeyboardCheckStatus();
void KeyboardSet(MenuKeyboardFunction input, MenuKeyboardFunction event);
void KeyboardClear();
void KeyboardInput(int16_t key);
void KeyboardCallInput();
void KeyboardEditInit(TextFieldRecord* record, int32_t* status);
void KeyboardEditInitNoClear(TextFieldRecord* record, int32_t* status);
void KeyboardStandardInput(int16_t key);
void KeyboardDisplayString();
void KeyboardEnterInit();
void KeyboardEditEnd();
void KeyboardMenuEditEnd();
void KeyboardEditAbort();
// The open edit's number (0: none); every edit begun gets a new one.
uint32_t KeyboardEditNumber();
// The menu `menu` is being left: the open edit, when it is `edit` and was begun on that menu,
// is abandoned as KeyboardEditAbort does (nothing on the next menu shows its field), keeping
// the key handlers other than the editor. Whether it was.
bool KeyboardLeaveMenu(int16_t menu, uint32_t edit);
void KeyboardSave();
void KeyboardRestore();
