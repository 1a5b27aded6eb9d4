// Row tables of the shell's widgets that are not built yet: the colour picker, the file
// library browser, the numeric keypad and the image viewer.
#include "shell/flex.h"

MenuFunctionRecord ColorPickerMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord LibraryMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord NumericMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord ViewingMenuFunctions[] = {MENU_TABLE_END};
