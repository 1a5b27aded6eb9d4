#include "cliplib/cliplib.h"

// The clip-management functions are in clipLibMgt.cpp.

MenuFunctionRecord clipMgtMenuFunctions[] = {MENU_TABLE_END};
