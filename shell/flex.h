// Menu description files: the reader that turns a file set (a main file and the files it
// includes) into the menu tables of shell/menu.h, the writer MenuSave, and the list of the
// modules' row tables that item lines name rows from.
//
// Every module defines its own row table in its own unit, next to its Init and UnInit:
//
//   MenuFunctionRecord XxxMenuFunctions[] = {
//       {"RowName", MENU_BUTTON, 0x21a, nullptr, XxxAction, nullptr, 0, nullptr,
//        MenuPickRect, nullptr},
//       MENU_TABLE_END,
//   };
//
// The program lists the tables (FlexFunctionsList); a module's menus go into a file of
// home/menu/ that default.menu includes. Row names are unique across all tables
// without regard to case (MenuCheckRowNames).
#pragma once

#include <cstdint>
#include <cstdio>

#include "shell/menu.h"

// The shell's own row tables; every module declares its own in its header.
extern MenuFunctionRecord ColorPickerMenuFunctions[], GraphicsMenuFunctions[],
    HelpMenuFunctions[], KeyboardMenuFunctions[], LibraryMenuFunctions[], MenuMenuFunctions[],
    MessageMenuFunctions[], NumericMenuFunctions[], TileMenuFunctions[], ViewingMenuFunctions[],
    PointerMenuFunctions[];

// The modules' row tables in their fixed order, ended by a null pointer. The program, which
// knows every module, sets it before the menus are read.
extern MenuFunctionRecord* const* FlexFunctionsList;

constexpr int FlexPathSize = 1024;
constexpr int FlexExtensionSize = 20;
constexpr int FlexLineSize = 200;     // a line holds 199 characters with its newline
constexpr int FlexIncludeMax = 4;     // levels of Include below the main file

extern char FlexDefault[FlexPathSize];      // base name of the file set, "default"
extern char MenuDirectory[FlexPathSize];    // directory of the file set
extern char MenuExtension[FlexExtensionSize];  // extension of the main file, "menu"
extern char MenuFileName[FlexPathSize];     // the main file, then its base name

// Reader state, kept after reading where MenuSave and the editor read it.
extern int16_t FlexOffsetX;  // (screen width - 1280) / 2
extern int16_t FlexIncludeFileNumber;
extern int16_t FlexDefineMode;  // 0 top level, 1 button, 2 cursor, 3 menu, 4 finished
extern int16_t FlexSubMenuListCount;
extern int16_t FlexIconCount;
extern char FlexNULLString[];
// For each menu slot, what MenuSave makes its included files from: the level of the file the
// slot's menu is defined in (0 the main file, 1 a file the main file includes, ...) and the
// level of the file the slot's IncludeName opened (the last Include before the menu).
extern int16_t FlexMenuLevel[MenuListMax], FlexIncludeLevel[MenuListMax];

// The screen the menus are laid out for: width and height in pixels and, for the font
// sizes, the width in millimetres. Asked when reading starts; the default asks getgdesc.
extern void (*FlexScreenQuery)(int32_t* width, int32_t* height, int32_t* widthMM);

// Reads the file set named by FlexDefault in MenuDirectory (start-up).
void FlexReadDefault();
// Reads the file set whose main file has that extension, with its included files. Every
// error is fatal: ErrorFatal with the numbered texts 50 to 77.
void FlexRead(const char* extension);

// Whether a line of the top level is read as a definition (Button, Color, Include, End, ...)
// rather than as an assignment: a name the writer assigns must not read as one.
bool FlexIsDefinitionLine(const char* line);

// Writes the current menus and definitions as the file set `name`: the main file
// LibraryMakePath(MenuDirectory, MenuExtension, name) and, beside it, one file for each
// Include, holding the menus of the included file read (none for one that defined none).
// Failures unwind with ErrorUnix.
void MenuSave(const char* name);
// The two halves of MenuSave: one button's shape list, one menu's items.
void SaveMenuButton(FILE* file, const int16_t* shape, int32_t length);
void SaveMenuMenu(FILE* file, int first);

// Prints "Item |%s|\n" for every row of every table, closing rows included.
void SpillGuts();
