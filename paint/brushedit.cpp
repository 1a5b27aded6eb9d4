#include "paint/brushedit.h"

BrushEditRecord BrushEditType = {0, 0, 799, 0, 199, 0, 2, 0, "userbrush"};
int32_t BrushMenu = 0;
