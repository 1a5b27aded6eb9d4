// The menu editor: entered with F9, a modal loop over the event queue in which the operator
// gathers menu items into an edit group, moves and resizes the group or one item by its
// handles, moves title positions, gives the group other button shapes and colours from
// pop-up menus, edits the snapping grids and saves the whole set as "Auto". Its marks are
// drawn in the pop-up planes (colour 0 clears, 2 outlines, 3 texts), so the menus under
// them stay intact. Also the callbacks of the menu file-library rows.
#pragma once

#include <cstdint>
#include <string>

#include "shell/library.h"
#include "shell/menu.h"

extern int32_t MenuEditMode;      // 0 item mode, 1 grid mode
extern int32_t MenuLayoutNumber;  // the grid (0 to 12) shown, edited and snapped to
extern int32_t MenuGrid;          // 1: the grid is drawn and positions snap to it

constexpr int EditGroupMax = 200;

// One member of the edit group, with its rectangle when it was added.
struct EditGroupEntry {
  MenuItemRecord* Item;
  MenuFunctionRecord* Function;
  int16_t ScreenX, ScreenY, Width, Height;
};
extern EditGroupEntry EditGroup[EditGroupMax];
extern int16_t EditGroupPointer;  // members in the group
extern MenuItemRecord* EditItem;
extern MenuFunctionRecord* EditFunction;
extern int16_t EditItemNo;  // item of the last pick, -1 for none
extern int16_t EditGroupX, EditGroupY, EditGroupWidth, EditGroupHeight;

// The text each pop-up menu is composed in. It grows with its entries, so that every
// named colour and button is listed however long the names are.
extern std::string MenuPup;
extern int32_t MenuEditPup, MenuEditButtonPup, MenuEditColorPup, MenuEditNamePup,
    MenuEditFunctionPup, MenuEditGridPup;

// Values of the main pop-up.
constexpr int32_t MenuEditChooseButtons = 0, MenuEditChooseGrid = 1, MenuEditChooseSave = 2,
                  MenuEditChooseExit = 3, MenuEditLayoutValue = 4, MenuEditButtonValue = 1000,
                  MenuEditColorValue = 2000;

// The pick names of the group's bounding box: nothing, the body, then the eight handles
// counter-clockwise from the bottom-left corner.
enum : int16_t {
  EditPickNone = 0,
  EditPickBody = 1,
  EditPickBottomLeft = 2,
  EditPickLeft = 3,
  EditPickTopLeft = 4,
  EditPickTop = 5,
  EditPickTopRight = 6,
  EditPickRight = 7,
  EditPickBottomRight = 8,
  EditPickBottom = 9,
};

void MenuEdit();
void MenuEditQueueCheck();
void MenuEditDefPup();
void MenuEditButtonCheck();
void MenuEditButton();
void MenuEditTitle();
void MenuEditGridCheck();
void MenuEditDisplay();
void SnapToGrid(int16_t* x, int16_t* y);
void DrawMenuEditItem(int16_t colour);
void EditGroupExtent();
void DrawHandle(int16_t x, int16_t y);
void DrawHandleBox(int16_t x, int16_t y);
int16_t MenuEditPick();
int16_t MenuEditPickGrid();
// Acts on one value chosen from the main pop-up, with KeyboardStatus as read after it.
void MenuEditChoose(int32_t value);

// The six pop-up texts as MenuEditDefPup composes them from the current state.
enum class MenuEditPupKind { Button, Color, Name, Function, Layout, Main };
std::string MenuEditPupText(MenuEditPupKind kind);

// Callbacks of the rows "MenuLoad", "MenuSave" and "MenuRemove".
void MenuLoad(char* path);
void MenuRemove(char* path);
extern LibraryDescriptor MenuLibraryLoad, MenuLibrarySave, MenuLibraryRemove;
