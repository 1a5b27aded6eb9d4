#include "paint/brushes.h"

int16_t PaintBrush = 0;
int32_t PaintMedium = 0;
int32_t PaintFilter = 0;
char PaintFilterName[PaintNameSize] = "Soften_medium";
char PaintLibraryFilterName[PaintNameSize] = "Soften_medium";
struct FilterGroup PaintFilterGroup = {"Untitled", {}};
int32_t PaintSet = 1;
int32_t PaintSetEditFlag = 0;
