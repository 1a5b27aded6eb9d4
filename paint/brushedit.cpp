#include "paint/brushedit.h"

BrushEditRecord BrushEditType = {0, 0, 799, 0, 199, 0, 2, 0, "userbrush"};
