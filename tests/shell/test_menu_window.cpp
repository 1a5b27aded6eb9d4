// Title pop-ups and run-time pop-up lists, the cutting of titles too wide for their item, and
// the menu directory and extension the configuration names.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/eval.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/retrace.h"
#include "shell/flex.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"

namespace {

// A 1024-line screen while a test runs; the height a test found comes back afterwards.
struct Screen1024 {
  const int32_t kept = GraphicsMaxY;
  Screen1024() { GraphicsMaxY = 1023; }
  ~Screen1024() { GraphicsMaxY = kept; }
};

MenuItemRecord Column(int16_t y, int16_t current, int16_t count) {
  MenuItemRecord item{};
  item.ScreenY = y;
  item.Height = 40;
  item.TitleCurrent = current;
  item.TitleCount = count;
  return item;
}

TEST(PopUp, ColumnPlacesTheCurrentTitleOnTheItem) {
  struct {
    int16_t y, current;
    int32_t shift;
    int32_t pointerY, index;
  } cases[] = {
      {500, 2, 0, 500 + 5, 2},      // on the item: its own title
      {500, 2, 0, 500 - 40 + 5, 1},  // one row down: the title before
      {500, 2, 0, 500 + 80 + 5, -1}, // above the last title: none
      {500, 0, 0, 500 - 5, -1},      // below the first title: none
      // Near the bottom the column opens upward, starting just above the item.
      {30, 2, 120, 30 + 40 + 5, 0},
      {30, 2, 120, 30 + 120 + 5, 2},
  };
  Screen1024 screen;
  for (const auto& c : cases) {
    const MenuItemRecord item = Column(c.y, c.current, 4);
    const int32_t shift = MenuPopUpShift(&item);
    EXPECT_EQ(shift, c.shift) << c.y;
    const int32_t index = MenuPopUpIndex(&item, shift, c.pointerY);
    if (c.index == -1) EXPECT_TRUE(index == -1 || index >= item.TitleCount) << c.pointerY;
    else EXPECT_EQ(index, c.index) << c.pointerY;
  }
}

MenuItemRecord List(int16_t y, int16_t height, int16_t count, int16_t current) {
  MenuItemRecord item{};
  item.ScreenY = y;
  item.Height = height;
  item.TitleCount = count;
  item.TitleCurrent = current;
  return item;
}

// The titles the pointer can choose anywhere on the screen while the column stands at `shift`.
void Reachable(const MenuItemRecord& item, int32_t shift, std::vector<bool>* seen) {
  for (int y = 0; y <= GraphicsMaxY; ++y) {
    const int32_t index = MenuPopUpIndex(&item, shift, y);
    if (index >= 0 && index < item.TitleCount) (*seen)[size_t(index)] = true;
  }
}

// The run-time lists of the shipped menus, at their items' places and largest counts.
const struct ListCase {
  const char* what;
  int16_t y, height, count;
} Lists[] = {
    {"library selection, 41 libraries, Default and <new>", 100, 34, 43},
    {"library selection, 100 libraries", 100, 34, 100},
    {"deck name, 9 decks and none", 880, 34, 10},
    {"tape name, 20 tapes", 860, 40, 20},
    {"transfer device, 20 and none", 480, 34, 21},
    {"a list that just fits", 500, 32, 32},
};

// Whatever the current title, a column that fits the screen opens wholly on it, and one taller
// than the screen covers it and shows the current title; either way every title can be chosen,
// scrolling a tall column while the pointer rests on its top or bottom row.
TEST(PopUp, EveryTitleOfARunTimeListCanBeChosen) {
  Screen1024 screen;
  const int32_t top = GraphicsMaxY + 1;
  for (const ListCase& c : Lists) {
    for (int16_t current = 0; current < c.count; ++current) {
      SCOPED_TRACE(std::string(c.what) + ", current " + std::to_string(current));
      const MenuItemRecord item = List(c.y, c.height, c.count, current);
      const int32_t shift = MenuPopUpShift(&item);
      const int32_t bottom = c.y + shift - current * c.height;
      const int32_t columnTop = bottom + c.count * c.height;
      if (c.count * c.height <= top) {
        EXPECT_GE(bottom, 0);
        EXPECT_LE(columnTop, top);
      } else {
        EXPECT_LE(bottom, 0);
        EXPECT_GE(columnTop, top);
      }
      const int32_t own = c.y + shift;  // the current title's row
      EXPECT_GE(own, 0);
      EXPECT_LE(own + c.height, top);
      EXPECT_EQ(MenuPopUpIndex(&item, shift, own + c.height / 2), current);

      std::vector<bool> seen(size_t(c.count), false);
      Reachable(item, shift, &seen);
      for (const int32_t rest : {top - 1, 0}) {  // the top row, then the bottom row
        int32_t at = shift;
        for (int step = 0; step <= c.count; ++step) {
          const int32_t next = MenuPopUpScroll(&item, at, rest);
          if (next == at) break;
          EXPECT_LE(std::abs(next - at), c.height) << "scrolls by more than a row";
          at = next;
          Reachable(item, at, &seen);
        }
        // Scrolled as far as it goes, the column's end row lies on the screen's edge.
        const int32_t end = rest == 0 ? c.y + at - current * c.height
                                      : c.y + at + (c.count - current) * c.height - top;
        if (c.count * c.height > top) EXPECT_EQ(end, 0) << "rest at " << rest;
        else EXPECT_EQ(at, shift) << "a column that fits does not scroll";
      }
      EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
    }
  }
}

// A pen that reads the positions given, pressed, then lifted.
std::deque<std::pair<int16_t, int16_t>> PenPath;
class PathPen : public PointerTablet {
 public:
  const char* name() const override { return "Path pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    if (PenPath.empty()) {
      *pressure = 0;
      return true;
    }
    *x = PenPath.front().first, *y = PenPath.front().second, *pressure = 1000;
    PenPath.pop_front();
    return true;
  }
};

std::atomic<int64_t> Retraces{0};

// The pop-up of a list driven by the pen over a 1280 x 1024 screen; retraces pass at once.
class PopUpColumn : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefposition(0, 1279, 0, 1023);
    irisgl::setScreenSize(1280, 1024);
    gid_ = winopen("popup");
    RGBmode();
    singlebuffer();
    gconfig();
    ortho2(-0.5f, 1279.5f, -0.5f, 1023.5f);
  }
  static void TearDownTestSuite() { winclose(gid_); }
  static inline int32_t gid_ = 0;
  void SetUp() override {
    irisgl::setRetraceSource([] { return double(Retraces.load()); },
                             [](int64_t count) { Retraces.store(count); });
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> {
      return std::make_unique<PathPen>();
    };
    keptDevice_ = PointerDevice;
    keptNap_ = PointerNap;
    PointerDevice = -1;
    PointerNap = [](long) { return 0L; };
    PointerInit();
    keptItem_ = PickItem;
  }
  void TearDown() override {
    PickItem = keptItem_;
    PointerUnInit();
    PointerTabletOpen = PointerTabletOpenDefault;
    PointerNap = keptNap_;
    PointerDevice = keptDevice_;
    PenPath.clear();
    irisgl::setRetraceSource(nullptr);
  }
  Screen1024 screen_;
  int32_t keptDevice_ = -1;
  long (*keptNap_)(long) = nullptr;
  MenuItemRecord* keptItem_ = nullptr;
};

// The pen presses on the library item of 43 titles, goes to a row and rests there for some
// reads, then may move on before it lifts: the title chosen is the one under it on the column
// as the rests have scrolled it. The first read on an edge row chooses the title there; each
// further read on it scrolls one row.
TEST_F(PopUpColumn, RestingOnAnEdgeRowScrollsTheColumn) {
  std::vector<std::string> texts;
  const char* titles[43];
  for (int i = 0; i < 43; ++i) texts.push_back("Library " + std::to_string(i));
  for (int i = 0; i < 43; ++i) titles[i] = texts[size_t(i)].c_str();
  const struct {
    const char* name;
    int16_t current;
    int16_t rowY;  // where the pen goes after the press at y 117
    int rests;     // further reads there
    int16_t thenY; // where it goes last (0: stays)
    int16_t chosen;
  } cases[] = {
      // Default opens on the screen's bottom row, Library 29 on its top row.
      {"onto the top row", 0, 1010, 0, 0, 29},
      {"one rest scrolls one row", 0, 1010, 1, 0, 30},
      {"twelve rests", 0, 1010, 12, 0, 41},
      {"thirteen rests bring <new> onto the top row", 0, 1010, 13, 0, 42},
      {"and it scrolls no further", 0, 1010, 20, 0, 42},
      {"two rests, then down to a middle row", 0, 1010, 2, 900, 28},
      {"a middle row does not scroll", 0, 500, 10, 0, 14},
      // A high current title opens in view, the column's top on the screen's top.
      {"a high current title", 40, 940, 0, 0, 40},
      {"onto the bottom row", 40, 10, 0, 0, 13},
      {"thirteen rests bring Default onto the bottom row", 40, 10, 13, 0, 0},
      {"scrolled down, then up to the top row", 40, 10, 13, 1010, 29},
  };
  MenuFunctionRecord row{"List", MENU_BUTTON, ATTR_TITLE, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MenuItemRecord item = List(100, 34, 43, c.current);
    item.ScreenX = 40;
    item.Width = 400;
    item.Function = &row;
    item.Titles = titles;
    PickItem = &item;
    PenPath = {{200, 117}, {200, c.rowY}};
    for (int i = 0; i < c.rests; ++i) PenPath.push_back({200, c.rowY});
    if (c.thenY) PenPath.push_back({200, c.thenY});
    MenuPopUp();
    EXPECT_TRUE(PenPath.empty());
    EXPECT_EQ(item.TitleCurrent, c.chosen);
  }
}

TEST(PopUp, ListsGrowAndClear) {
  MenuFunctionRecord row{"List", MENU_BUTTON, ATTR_TITLE, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  const char* declared[] = {"Declared"};
  MenuItemRecord item{};
  item.Function = &row;
  item.Titles = declared;
  item.TitleCount = 1;
  item.Bits = ITEM_NO_TITLE;
  MenuClearPopup(&item);  // no list yet: nothing changes
  EXPECT_EQ(item.Titles, declared);
  MenuAddPopup(&item, "one");
  EXPECT_EQ(item.TitleCount, 1);
  EXPECT_STREQ(item.Titles[0], "one");  // replaces the declared title
  EXPECT_EQ(item.Bits, uint32_t(ITEM_POPUP_LIST));  // and makes it titled
  MenuAddPopup(&item, "two");
  MenuAddPopup(&item, "three");
  EXPECT_EQ(item.TitleCount, 3);
  EXPECT_STREQ(item.Titles[2], "three");
  MenuClearPopup(&item);
  EXPECT_EQ(item.TitleCount, 1);
  EXPECT_EQ(item.TitleCurrent, 0);
  EXPECT_STREQ(item.Titles[0], "");
  EXPECT_EQ(item.Bits, uint32_t(ITEM_NO_TITLE));
}

// Ten pixels a character.
int32_t Width(fmfonthandle, const char* text) { return int32_t(10 * strlen(text)); }

TEST(TitleCut, TooWideTitlesLoseCharacters) {
  struct {
    const char* title;
    int room;
    uint32_t bits;
    const char* shown;
  } cases[] = {
      {"Render", 60, 0, "Render"},  // exactly as wide as the room
      {"Render", 59, 0, "Rende"},
      {"Render", 59, ITEM_TRUNCATE_LEFT, "...er"},  // "...nder" and "...der" are still too wide
      {"Render", 60, ITEM_TRUNCATE_LEFT, "Render"},
      {"Rendering", 85, ITEM_TRUNCATE_LEFT, "...ering"},
      {"Render", 5, 0, ""},
      {"Render", 5, ITEM_TRUNCATE_LEFT, "..."},
      {"", 0, 0, ""},
  };
  for (const auto& c : cases) {
    char out[MenuTitleSize];
    MenuTruncateTitle(out, sizeof out, c.title, c.room, nullptr, c.bits, Width);
    EXPECT_STREQ(out, c.shown) << c.title << " in " << c.room;
  }
}

// A directory or extension too long for the menu names is refused, named in the box, and the
// names in use are kept.
TEST(MenuPath, ANameTooLongIsRefusedAndNamed) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  const std::string dir = "/" + std::string(FlexPathSize, 'm'), ext(FlexExtensionSize, 'e');
  struct {
    std::string dir, ext;
    int error;
    std::string shown;
  } cases[] = {{dir, "menu", 371, dir}, {"/menus", ext, 373, ext}};
  char* const kept[] = {EvalChar[1], EvalChar[2]};
  const std::string keptDir = MenuDirectory, keptExt = MenuExtension;
  for (auto& c : cases) {
    EvalChar[1] = c.dir.data();
    EvalChar[2] = c.ext.data();
    ERROR_Buffer[0] = 0;
    int n = 0;
    try {
      MenuPath();
    } catch (const ErrorUnwind& e) {
      n = e.number;
    }
    EXPECT_EQ(n, c.error);
    EXPECT_NE(std::string(ERROR_Buffer).find(" : " + c.shown.substr(0, 20)), std::string::npos) << ERROR_Buffer;
    EXPECT_EQ(MenuDirectory, keptDir);
    EXPECT_EQ(MenuExtension, keptExt);
  }
  EvalChar[1] = kept[0];
  EvalChar[2] = kept[1];
}

}  // namespace
