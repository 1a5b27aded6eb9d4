// Row tables of the shell's widgets that are not built yet: the file library browser and
// the image viewer.
#include "shell/flex.h"

MenuFunctionRecord LibraryMenuFunctions[] = {MENU_TABLE_END};
MenuFunctionRecord ViewingMenuFunctions[] = {MENU_TABLE_END};
