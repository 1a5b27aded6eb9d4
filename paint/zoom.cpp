#include "paint/zoom.h"

NumericRecord PaintZoomNumeric = {{1}, {1}, {30}, 1};
