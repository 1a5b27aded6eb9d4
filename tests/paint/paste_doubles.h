// What the stand-ins of geometry mode's services record for the paste tests.
#pragma once

#include <cstdint>

#include "paint/stroke.h"

namespace paste_test {
extern int hideCalls, unhideCalls;
// Pans the view onto the quadrant and says whether the stroke lies in it; null: never.
extern int32_t (*tilePan)(PaintStroke* list, int32_t tile);
}  // namespace paste_test
