// Paint colour correction: the correction setups applied to the canvas buffers. "Linear"
// means no correction.
#pragma once

#include "paint/brushes.h"

extern char paintCorrectFrontName[PaintNameSize], paintCorrectBackName[PaintNameSize],
    paintCorrectDestName[PaintNameSize], paintCorrectMaskName[PaintNameSize],
    paintCorrectSaveName[PaintNameSize], paintCorrectMaskSaveName[PaintNameSize];
