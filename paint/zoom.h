// Canvas zoom and pan: the zoom code of the canvas (1 or more magnifies that many times; 0 and
// below reduce to 1 / (2 - code)). The pan is the shell's TilePanX and TilePanY.
#pragma once

#include "base/numeric_record.h"

extern NumericRecord PaintZoomNumeric;
