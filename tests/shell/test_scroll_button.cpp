// Scroll buttons: the offset limits, the click index and the click-or-drag rule of the
// pick, over a table of strips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/icon.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "shell/scroll_button.h"
#include "tests/shell/menu_stack.h"
#include "tests/shell/screen_window.h"

namespace {

ScrollButton Strip(int16_t count, int32_t offset, int16_t* value) {
  // A horizontal canvas 200 x 40 at (100, 300).
  return ScrollButton{value, nullptr, count, offset, 100, 300, 299, 339, 200, 40, 1, nullptr};
}

struct LimitCase {
  const char* name;
  int16_t count;
  int32_t offset, limited;
};

const LimitCase Limits[] = {
    {"ShortStripStaysAtZero", 3, -50, 0},
    {"LongStripLowerLimit", 10, -500, -200},
    {"LongStripWithinRange", 10, -120, -120},
    {"LongStripUpperLimit", 10, 30, 0},
};

TEST(ScrollButtonLimits, KeepTheStripOverTheCanvas) {
  for (const LimitCase& c : Limits) {
    int16_t v = 0;
    ScrollButton b = Strip(c.count, 0, &v);
    EXPECT_EQ(ScrollButtonLimit(&b, c.offset), c.limited) << c.name;
  }
  int16_t v = 0;
  ScrollButton vertical{&v, nullptr, 10, 0, 100, 0, 139, 199, 40, 200, 0, nullptr};
  EXPECT_EQ(ScrollButtonLimit(&vertical, 500), 200);
  EXPECT_EQ(ScrollButtonLimit(&vertical, -5), 0);
}

// The pen stays pressed for the moves listed, one a read, then is lifted.
std::vector<int16_t> Moves;
size_t Next = 0;
int16_t FakeRead() {
  if (Next >= Moves.size()) return 0;
  PointerDeltaX = Moves[Next];
  PointerX = int16_t(PointerX + Moves[Next++]);
  return 1;
}

struct PickCase {
  const char* name;
  int16_t count;
  int32_t offset;
  int16_t pressX;  // pixels from the canvas's left edge
  std::vector<int16_t> moves;
  int32_t clicked;
  int16_t value;  // the chosen icon, 99 when unchanged
  int32_t offsetAfter;
};

const PickCase Picks[] = {
    {"ClickChoosesUnderThePointer", 10, -120, 50, {}, 1, 4, -120},
    {"TenPixelsAndBackIsAClick", 10, -120, 50, {5, 5, -10}, 1, 4, -120},
    {"ElevenPixelsScrolls", 10, -120, 50, {11}, 0, 99, -109},
    {"ShortStripDoesNotMove", 3, 0, 10, {20, 20}, 0, 99, 0},
    {"BeyondTheLastIconChoosesIt", 3, 0, 190, {}, 1, 2, 0},
    {"LeftOfTheStripChoosesTheFirst", 3, 0, -30, {}, 1, 0, 0},
    {"MoreThanACellLeftOfTheStripChoosesTheFirst", 3, 0, -50, {}, 1, 0, 0},
};

// No menu is up: a strip's value belongs to none that an update would walk. The pointer
// reads come back afterwards.
class NoMenu {
 public:
  NoMenu() { MenuCurrent = -1; }
  ~NoMenu() { EntryInput.read = PointerRead; }

 private:
  KeptMenuStack kept_;
};

TEST(ScrollButtonPick, ClickOrDrag) {
  NoMenu none;
  EntryInput.read = FakeRead;
  for (const PickCase& c : Picks) {
    int16_t value = 99;
    ScrollButton b = Strip(c.count, c.offset, &value);
    PointerX = int16_t(b.left + c.pressX);
    PointerY = 320;
    Moves = c.moves;
    Next = 0;
    EXPECT_EQ(MenuPickScrollButton(&b), c.clicked) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
    EXPECT_EQ(b.offset, c.offsetAfter) << c.name;
  }
}

TEST(ScrollButtonArrows, MovePressureOverFourARedraw) {
  NoMenu none;
  int presses = 1;
  EntryInput.read = [] { return int16_t(0); };
  static int* left;
  left = &presses;
  EntryInput.read = [] { return int16_t((*left)-- > 0); };
  int16_t v = 0;
  ScrollButton b = Strip(10, 0, &v);
  PointerPressure = 50;  // the pointer's most
  MenuScrollScrollButton(&b);
  EXPECT_EQ(b.offset, -12);
  EntryInput.read = PointerRead;
}

// The strip draws each icon as a square of its width: an icon lower than wide is drawn from
// its own pixels, the rows above it black, and never from memory past them.
TEST(ScrollButtonDisplay, AnIconLowerThanWideIsDrawnFromItsOwnPixels) {
  const int32_t gid = OpenScreenWindow("strip", 640, 480);
  for (int16_t depth : {32, 8}) {
    SCOPED_TRACE(depth);
    IconRecord* icon = IconAllocate("wide");
    IconMakeVarSize(icon, nullptr, 1, 1, depth, 40, 30);
    IconFill(icon, depth == 32 ? 0xFF0000FFu : 0x7Fu);
    MenuItemRecord item{};
    MenuItemRecord* kept = MenuItem;
    MenuItem = &item;
    ButtonCanvasLeft = 100;
    ButtonCanvasRight = 299;
    ButtonCanvasBottom = 300;
    ButtonCanvasTop = 339;
    int16_t value = 0;
    ScrollButton b = Strip(1, 0, &value);
    b.icons = icon;
    MenuDisplayScrollButton(&b);
    gflush();
    MenuItem = kept;
    const auto at = [](int x, int y) {
      uint32_t p = 0;
      readsource(SRC_FRONT);
      lrectread(Screencoord(x), Screencoord(y), Screencoord(x), Screencoord(y), &p);
      return px::load32(reinterpret_cast<const uint8_t*>(&p)) & 0xFFFFFFu;
    };
    // An 8-bit icon's values go through the colour map: only its reads are checked.
    if (depth == 32) {
      EXPECT_EQ(at(110, 310), 0x0000FFu);
      EXPECT_EQ(at(110, 335), 0u);
    }
    IconDispose(&icon);
  }
  winclose(gid);
}

}  // namespace
