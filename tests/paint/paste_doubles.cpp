// Stand-ins for geometry mode's window and tile services, which the paste renderer calls.
#include <cstdint>

#include "paint/stroke.h"
#include "tests/paint/paste_doubles.h"

namespace paste_test {
int hideCalls = 0, unhideCalls = 0;
int32_t (*tilePan)(PaintStroke*, int32_t) = nullptr;
}  // namespace paste_test

// stands in until p_hidePaintWindow lands
void p_hidePaintWindow() { ++paste_test::hideCalls; }
// stands in until p_unhidePaintWindow lands
void p_unhidePaintWindow() { ++paste_test::unhideCalls; }
// stands in until p_setTilePan lands: the test's own pan of the view onto a quadrant
int32_t p_setTilePan(PaintStroke* list, int32_t tile, int32_t) {
  return paste_test::tilePan ? paste_test::tilePan(list, tile) : 0;
}
