#include "cliplib/cliplib.h"

// The clip-management functions are in clipLibMgt.cpp, their menu rows in clipMgtMenu.cpp.

