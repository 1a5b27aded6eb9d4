#include "paint/modes.h"

#include "paint/brushdab.h"

int32_t PaintMenu = 0;

void p_setBrushColourTmpSource(int32_t source) {
  BrushColorTmpSource = source >= 4 && source <= 7 ? source - 3 : 0;
}
