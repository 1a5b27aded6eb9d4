#include "paint/show.h"

int32_t MaskMode = 0;
uint32_t MaskColor = 0x008080FF;
int32_t PaintShow = 0, PaintShowTransp = 1, PaintBoth = 0;
int32_t PaintShowSource = 0;
int32_t DisplayDestMaskModified = 1;
