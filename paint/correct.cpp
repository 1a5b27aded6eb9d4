#include "paint/correct.h"

char paintCorrectFrontName[PaintNameSize] = "Linear";
char paintCorrectBackName[PaintNameSize] = "Linear";
char paintCorrectDestName[PaintNameSize] = "Linear";
char paintCorrectMaskName[PaintNameSize] = "Linear";
char paintCorrectSaveName[PaintNameSize] = "Linear";
char paintCorrectMaskSaveName[PaintNameSize] = "Linear";
