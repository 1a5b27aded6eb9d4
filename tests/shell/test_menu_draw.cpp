// Button shapes drawn into the back buffer: coordinates from the near and the far edges of
// the item, the item's own colour, and the canvas the shape leaves for display functions; the
// titles text rows draw.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"

namespace {

// A double-buffered RGB window of w x h pixels filling a screen of that size.
int32_t OpenWindow(const char* name, int16_t w, int16_t h) {
  prefposition(0, w - 1, 0, h - 1);
  irisgl::setScreenSize(w, h);
  const int32_t gid = winopen(name);
  RGBmode();
  doublebuffer();
  gconfig();
  return gid;
}

constexpr uint32_t Red = 0xFF0000FF, Green = 0xFF00FF00, Black = 0xFF000000;

class Shapes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gid_ = OpenWindow("shapes", 640, 480);
    glcompat(GLC_OLDPOLYGON, 1);
    ortho2(-0.5f, 639.5f, -0.5f, 479.5f);
  }
  // A screen of another size opens for a later suite only once no window is left.
  static void TearDownTestSuite() { winclose(gid_); }
  static inline int32_t gid_ = 0;
  void SetUp() override {
    frontbuffer(FALSE);
    backbuffer(TRUE);
    cpack(Black);
    clear();
    MenuColors[1].Display = Red;
    MenuColors[2].Display = Green;
  }
  // The packed colour of back-buffer pixel (x, y).
  static uint32_t At(int x, int y) {
    uint32_t p = 0;
    readsource(SRC_BACK);
    lrectread(Screencoord(x), Screencoord(y), Screencoord(x), Screencoord(y), &p);
    return px::load32(reinterpret_cast<const uint8_t*>(&p)) | 0xFF000000;
  }
};

TEST_F(Shapes, FarEdgeCoordinatesAndTheItemsColour) {
  // A red frame of the whole item, the inside in the item's own colour, 2 pixels in.
  std::vector<int16_t> shape = {SHAPE_COLOR,  1,  SHAPE_RECTF, 0,  0, -1, -1, SHAPE_ACTIVE,
                                SHAPE_RECTF, 2, 2,           -3, -3, SHAPE_END};
  MenuButtons[5] = MenuButtonEntry{"Framed", shape.data(), int32_t(shape.size())};
  MenuDrawItem(5, 0, 100, 100, 20, 10, "", 0, 0, 2, 0);
  const struct {
    int x, y;
    uint32_t colour;
  } pixels[] = {
      {100, 100, Red},   {119, 109, Red},   // the item's corners: x + width - 1, y + height - 1
      {120, 110, Black}, {99, 99, Black},   // just outside
      {102, 102, Green}, {117, 107, Green}, // -3 from the far edges
      {118, 108, Red},   {101, 105, Red},
  };
  for (const auto& p : pixels) EXPECT_EQ(At(p.x, p.y), p.colour) << p.x << "," << p.y;
  // The canvas is the whole item unless the shape sets one.
  EXPECT_EQ(ButtonCanvasLeft, 100);
  EXPECT_EQ(ButtonCanvasRight, 119);
  EXPECT_EQ(ButtonCanvasTop, 109);
}

TEST_F(Shapes, SelectDrawsNothingAndCanvasIsKept) {
  std::vector<int16_t> shape = {SHAPE_SELECT, 0, 0, -1, -1, SHAPE_CANVAS, 4, 3, -5, -4, SHAPE_END};
  MenuButtons[6] = MenuButtonEntry{"Pickable", shape.data(), int32_t(shape.size())};
  cpack(Red);
  MenuDrawItem(6, 0, 200, 200, 30, 20, "", 0, 0, 1, 0);
  EXPECT_EQ(At(210, 210), Black);
  EXPECT_EQ(ButtonCanvasLeft, 204);
  EXPECT_EQ(ButtonCanvasBottom, 203);
  EXPECT_EQ(ButtonCanvasRight, 225);
  EXPECT_EQ(ButtonCanvasTop, 216);
}

TEST_F(Shapes, ShortShapeListStopsWithoutReadingPastIt) {
  // A command whose arguments the list does not hold is not run.
  std::vector<int16_t> shape = {SHAPE_COLOR, 1, SHAPE_RECTF, 0, 0};
  MenuButtons[7] = MenuButtonEntry{"Cut", shape.data(), int32_t(shape.size())};
  MenuDrawItem(7, 0, 300, 300, 10, 10, "", 0, 0, 1, 0);
  EXPECT_EQ(At(305, 305), Black);
}


// MenuUpdate redraws every item bound to a word: mode 2 draws each of them with the buffers as
// the caller set them (a display function's own drawing state is not taken back between
// items), any other mode in the back buffer.
std::vector<int32_t> BuffersSeen;
void NoteBuffers() { BuffersSeen.push_back(getbuffer()); }
int32_t Bound = 0;

TEST(Update, ModeTwoDrawsEveryBoundItemWithTheCallersBuffers) {
  const int32_t gid = OpenWindow("update", 64, 48);
  MenuFunctionRecord row = {"Bound", MENU_BUTTON, 0, &Bound, nullptr, nullptr, 0, NoteBuffers, nullptr, nullptr};
  MenuFunctionRecord end = MENU_TABLE_END;
  MenuList[1] = MenuListEntry{10, 0, "M", nullptr, 0, 0, nullptr, 0};
  const int16_t menus = FlexMenuListCount;
  FlexMenuListCount = 2;
  MenuCurrent = 1;
  for (int i = 10; i < 14; i++) MenuItems[i] = MenuItemRecord{};
  for (int i = 10; i < 13; i++) MenuItems[i].Function = &row;
  MenuItems[13].Function = &end;
  GraphicsInitFlag = 1;
  for (int32_t mode : {2, 0}) {
    BuffersSeen.clear();
    frontbuffer(TRUE);
    backbuffer(TRUE);
    MenuUpdate(&Bound, mode);
    const int32_t expected = mode == 2 ? (FRNTBUFFER | BCKBUFFER) : BCKBUFFER;
    EXPECT_EQ(BuffersSeen, std::vector<int32_t>(3, expected)) << "mode " << mode;
  }
  GraphicsInitFlag = 0;
  MenuCurrent = 0;
  FlexMenuListCount = menus;
  winclose(gid);
}


// An item without a title (a channel editor, say) is drawn by its display function alone, in
// the canvas it is given: its own rectangle whichever way it is redrawn, not the one of the
// item drawn before it.
struct Canvas {
  int l, b, r, t;
  bool operator==(const Canvas&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Canvas& c) {
    return out << "(" << c.l << ", " << c.b << ")-(" << c.r << ", " << c.t << ")";
  }
};
std::vector<Canvas> CanvasSeen;
void NoteCanvas() {
  CanvasSeen.push_back({ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight, ButtonCanvasTop});
}
void Pressed() {}

class UntitledItem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gid_ = OpenWindow("untitled", 640, 480);
  }
  static void TearDownTestSuite() { winclose(gid_); }
  static inline int32_t gid_ = 0;

  static constexpr int16_t Editor = 10, Titled = 11;
  std::vector<int16_t> shape_ = {SHAPE_COLOR, 1, SHAPE_RECTF, 0, 0, -1, -1, SHAPE_END};
  // Update item, redisplay, exclusive, wait release; no title. Drawn first, then the titled
  // item, whose rectangle the last drawing leaves as the canvas.
  MenuFunctionRecord editor_ = {"Editor", MENU_BUTTON, 0x298, nullptr, Pressed, nullptr, 0, NoteCanvas, nullptr, nullptr};
  MenuFunctionRecord titled_ = {"Titled", MENU_BUTTON, 0x202, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  MenuFunctionRecord end_ = MENU_TABLE_END;
  const int16_t menus_ = FlexMenuListCount;

  void SetUp() override {
    GraphicsMaxX = 639;
    GraphicsMaxY = 479;
    GraphicsInitFlag = 1;
    GraphicsScreen();
    GraphicsKnownState();
    MenuButtons[8] = MenuButtonEntry{"Plain", shape_.data(), int32_t(shape_.size())};
    MenuList[1] = MenuListEntry{Editor, 0, "M", nullptr, 0, 0, nullptr, 0};
    FlexMenuListCount = 2;
    MenuCurrent = 1;
    for (int i = Editor; i <= Titled + 1; i++) MenuItems[i] = MenuItemRecord{};
    MenuItemRecord& e = MenuItems[Editor];
    e.Function = &editor_;
    e.ScreenX = 20, e.ScreenY = 30, e.Width = 100, e.Height = 50;
    MenuItemRecord& t = MenuItems[Titled];
    t.Function = &titled_;
    t.ScreenX = 300, t.ScreenY = 300, t.Width = 50, t.Height = 20;
    t.InActiveButton = t.ActiveButton = 8;
    MenuItems[Titled + 1].Function = &end_;
    MenuDispatch.pick = [] { return Editor; };
    MenuDispatch.redisplay = [] {};
    MenuDispatch.waitOff = [] {};
    MenuDispatch.log = [] {};
  }
  void TearDown() override {
    MenuDispatch = MenuDispatchHooks();
    for (int i = Editor; i <= Titled + 1; i++) MenuItems[i] = MenuItemRecord{};
    MenuCurrent = 0;
    FlexMenuListCount = menus_;
    GraphicsInitFlag = 0;
  }
};

TEST_F(UntitledItem, DisplayFunctionGetsItsOwnRectangleOnEveryRedraw) {
  const struct {
    const char* redraw;
    void (*run)();
  } cases[] = {
      {"whole menu", [] { MenuDisplay(); }},
      {"the item alone", [] { MenuUpdateItem(&MenuItems[Editor], 1); }},
      {"a press on it", [] { EXPECT_EQ(MenuCheckCommon(0), MenuHandled); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redraw);
    MenuDisplay();
    ASSERT_EQ(ButtonCanvasLeft, 300) << "the titled item is drawn last";
    CanvasSeen.clear();
    c.run();
    ASSERT_EQ(CanvasSeen.size(), 1u);
    EXPECT_EQ(CanvasSeen[0], (Canvas{20, 30, 119, 79}));
  }
}

// A text or string row shows its title formatted with the row's text, cut to the item's room
// only when drawn: a row that loses its start keeps the end of a path of any length (the file
// name), and a row wide enough shows the whole of it. Without a font a character is 8 pixels,
// so a 390-pixel row with its title 8 pixels in holds 47 characters.
std::vector<std::string> Printed;
void NotePrinted(int32_t, int32_t, const char* text, int32_t) { Printed.emplace_back(text); }

TEST(TextRowTitle, IsFormattedWholeThenCutToTheRoom) {
  const int32_t gid = OpenWindow("textrow", 640, 480);
  GraphicsMaxX = 639;
  GraphicsMaxY = 479;
  GraphicsInitFlag = 1;
  GraphicsScreen();
  GraphicsKnownState();
  // A button that only prints its name, through the alternate text hook.
  std::vector<int16_t> shape = {SHAPE_AFONTNO, 1, SHAPE_NAME, SHAPE_END};
  MenuButtons[8] = MenuButtonEntry{"Named", shape.data(), int32_t(shape.size())};
  const MenuAltTextFunction previousPrint = SetAltStrPrtFunc(NotePrinted);
  const fmfonthandle previousFont = MenuCurrentFont;
  MenuCurrentFont = nullptr;
  MenuList[1] = MenuListEntry{10, 0, "M", nullptr, 0, 0, nullptr, 0};
  const int16_t menus = FlexMenuListCount;
  FlexMenuListCount = 2;
  MenuCurrent = 1;

  enum Shown { Whole, Tail, Head };  // Tail: "..." and the last 44 characters; Head: the first 47
  const struct {
    uint32_t kind;
    const char* title;
    const char* prefix;  // what the title puts before the text
    size_t folder;       // characters of the folder name
    int16_t width;
    uint32_t bits;
    Shown shown;
  } cases[] = {
      {MENU_STRING, "Import %s", "Import ", 20, 390, ITEM_TRUNCATE_LEFT, Whole},
      {MENU_STRING, "Import %s", "Import ", 120, 390, ITEM_TRUNCATE_LEFT, Tail},
      {MENU_STRING, "Import %s", "Import ", 300, 390, ITEM_TRUNCATE_LEFT, Tail},
      {MENU_STRING, "File %s", "File ", 300, 390, ITEM_TRUNCATE_LEFT, Tail},
      {MENU_STRING, "", "", 300, 390, ITEM_TRUNCATE_LEFT, Tail},
      {MENU_TEXT, "Remove %s", "Remove ", 300, 390, ITEM_TRUNCATE_LEFT, Tail},
      {MENU_STRING, "Import %s", "Import ", 300, 390, 0, Head},
      {MENU_STRING, "Import %s", "Import ", 300, 3000, ITEM_TRUNCATE_LEFT, Whole},
  };
  for (const auto& c : cases) {
    std::string path = "/" + std::string(c.folder, 'd') + "/picture_0001.sgi";
    char* text = path.data();
    void* data = c.kind == MENU_TEXT ? static_cast<void*>(text) : static_cast<void*>(&text);
    MenuFunctionRecord row = {"Path", c.kind,  ATTR_TITLE, data,    nullptr,
                              nullptr, 0,      nullptr,    nullptr, nullptr};
    MenuFunctionRecord end = MENU_TABLE_END;
    const char* titles[] = {c.title};
    MenuItems[10] = MenuItemRecord{};
    MenuItems[11] = MenuItemRecord{};
    MenuItemRecord& item = MenuItems[10];
    item.Function = &row;
    item.Titles = titles;
    item.TitleCount = 1;
    item.TitleX = 8;
    item.ScreenX = 40, item.ScreenY = 40, item.Width = c.width, item.Height = 34;
    item.InActiveButton = item.ActiveButton = 8;
    item.Bits = c.bits;
    MenuItems[11].Function = &end;
    Printed.clear();
    MenuUpdateItem(&item, 1);
    const std::string whole = c.prefix + path;
    const std::string expected = c.shown == Whole  ? whole
                                 : c.shown == Tail ? "..." + whole.substr(whole.size() - 44)
                                                   : whole.substr(0, 47);
    EXPECT_EQ(Printed.size(), 1u) << c.title << " with a folder of " << c.folder;
    if (Printed.size() == 1u) {
      EXPECT_EQ(Printed[0], expected) << "\"" << c.title << "\" with a folder of " << c.folder
                                      << " characters in " << c.width << " pixels";
    }
  }
  MenuItems[10] = MenuItemRecord{};
  MenuItems[11] = MenuItemRecord{};
  MenuCurrent = 0;
  FlexMenuListCount = menus;
  MenuButtons[8] = MenuButtonEntry{};
  MenuCurrentFont = previousFont;
  SetAltStrPrtFunc(previousPrint);
  GraphicsInitFlag = 0;
  winclose(gid);
}

}  // namespace
