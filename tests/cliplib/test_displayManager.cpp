// The display manager's worked examples as one table (list and tile layouts, line and item
// numbers, positions), the screen width's tile rows, mode changes keeping the top entry, a
// stored first entry beyond the table, page and line moves with the bell at either end, and
// under the off-screen renderer the columns of a list drawn and picked at their lines' places.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "cliplib/catalogEntry.h"
#include "cliplib/displayManager.h"
#include "cliplib/reelEntry.h"
#include "cliplib/videoEntry.h"
#include "model/po_stream.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/menu_draw.h"

namespace {

int bells = 0;

// A catalog of `reels` reels then `clips` clips (entries that name clips of their own
// identities without clip objects: only their classes matter to the layout), expanded, with
// its display in `mode`.
CatalogEntry* catalogOf(int reels, int clips, int mode, bool expanded = true) {
  auto* c = new CatalogEntry;
  c->ref();
  for (int i = 0; i < reels; ++i) c->addChild(new ReelEntry);
  for (int i = 0; i < clips; ++i) {
    auto* e = new VideoEntry;
    e->clip = MoClipPointer(PbUId());
    c->addChild(e);
  }
  c->expanded = expanded;
  c->getDisplay()->setDisplayMode(mode);
  c->getDisplay()->refresh();
  return c;
}

MenuItemRecord itemNumbered(int32_t n) {
  MenuItemRecord item{};
  item.OwnValue = n;
  item.Width = 20;
  item.Height = 10;
  return item;
}

class DisplayLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    irisgl::setScreenSize(1280, 1024);
    bells = 0;
    DisplayManager::bell = [] { ++bells; };
  }
  void TearDown() override { DisplayManager::bell = nullptr; }
};

}  // namespace

TEST_F(DisplayLayout, WorkedExamples) {
  struct Line {
    int first, last, x, y, item;
  };
  struct Case {
    const char* what;
    int reels, clips, mode;
    bool expanded;
    int nbLines;
    std::vector<Line> lines;
  };
  const Case cases[] = {
      {"closed catalog", 2, 3, 0, false, 1, {{0, 0, 201, 985, 100}}},
      {"list",
       2,
       3,
       0,
       true,
       8,
       {{0, 0, 201, 985, 100},
        {2, 2, 239, 935, 101},
        {3, 3, 239, 910, 102},
        {5, 5, 239, 860, 103},
        {6, 6, 239, 835, 104},
        {7, 7, 239, 810, 105}}},
      {"tiles",
       2,
       3,
       1,
       true,
       13,
       {{0, 0, 201, 985, 100},
        {2, 2, 239, 935, 101},
        {3, 3, 239, 910, 102},
        {5, 12, 239, 685, 0},
        {5, 12, 475, 685, 1},
        {5, 12, 711, 685, 2}}},
      {"five tiles at 1280 pixels",
       0,
       5,
       1,
       true,
       18,
       {{0, 0, 201, 985, 100},
        {2, 9, 239, 760, 0},
        {2, 9, 475, 760, 1},
        {2, 9, 711, 760, 2},
        {2, 9, 947, 760, 3},
        {10, 17, 239, 560, 4}}},
  };
  for (const Case& k : cases) {
    CatalogEntry* c = catalogOf(k.reels, k.clips, k.mode, k.expanded);
    DisplayManager* d = c->getDisplay();
    ASSERT_EQ(d->getNbEntries(), int(k.lines.size())) << k.what;
    EXPECT_EQ(d->getNbLines(), k.nbLines) << k.what;
    for (size_t i = 0; i < k.lines.size(); ++i) {
      const DisplayLine* r = d->getLine(int32_t(i));
      const Line& w = k.lines[i];
      EXPECT_EQ(r->firstLine, w.first) << k.what << " record " << i;
      EXPECT_EQ(r->lastLine, w.last) << k.what << " record " << i;
      EXPECT_EQ(r->x, w.x) << k.what << " record " << i;
      EXPECT_EQ(r->y, w.y) << k.what << " record " << i;
      EXPECT_EQ(r->itemNumber, w.item) << k.what << " record " << i;
      EXPECT_EQ(r->parentLine, i ? 0 : -1);
    }
    EXPECT_EQ(d->getLastDisplayedLine(), k.nbLines - 1) << k.what;
    c->unref();
  }
}

TEST_F(DisplayLayout, ItemsBoundToNoRecord) {
  CatalogEntry* c = catalogOf(1, 1, 0);
  DisplayManager* d = c->getDisplay();
  MenuItemRecord bound = itemNumbered(101), unbound = itemNumbered(150);
  bound.ScreenX = 3;
  bound.ScreenY = 4;
  int x = 0, y = 0, w = 0, h = 0;
  EXPECT_EQ(d->getEntry(&bound, &x, &y, &w, &h), c->getEntry(0));
  EXPECT_EQ(x, 3 + 239);
  EXPECT_EQ(y, 4 + 935);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(d->getEntry(&unbound, &x, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(d->findEntry(&unbound), -1);
  d->displayEntry(&unbound, 4);
  d->pickEntry(&unbound, 4);
  EXPECT_EQ(unbound.ScreenX, 0);
  struct Found {
    int line, record;
  };
  for (Found f : {Found{-5, 0}, Found{0, 0}, Found{1, 1}, Found{2, 1}, Found{3, 2}, Found{4, 2}, Found{99, 2}})
    EXPECT_EQ(d->findEntry(f.line), f.record) << f.line;
  c->unref();
}

TEST_F(DisplayLayout, ModeChangeKeepsTheTopEntry) {
  CatalogEntry* c = catalogOf(3, 40, 1);
  DisplayManager* d = c->getDisplay();
  d->setFirstDisplayedLine(d->getLine(22)->firstLine);
  const int32_t top = d->getFirstEntry();
  ArchiveEntry* shown = d->getLine(top)->entry;
  EXPECT_EQ(top, 20) << "a tile row is shown from its first tile";
  d->setDisplayMode(0);
  EXPECT_EQ(d->getDisplayMode(), 0);
  EXPECT_EQ(d->getLine(d->getFirstEntry())->entry, shown);
  EXPECT_EQ(d->getLine(d->getFirstEntry())->itemNumber, 100);
  c->unref();
}

TEST_F(DisplayLayout, StoredFirstEntryBeyondTheTable) {
  CatalogEntry* c = catalogOf(0, 3, 0);
  PoDeviceMemory mem(256, 256);
  {
    PoOutput out(mem);
    PoOutput rec(out, ClassIdDisplayManager);
    {
      PoOutput base(rec, ClassIdPoBase);
      base << PbUId();
    }
    rec << int(0) << int(500);
  }
  std::istringstream is(std::string(reinterpret_cast<const char*>(mem.data()), mem.size()));
  PoInput in(is);
  DisplayManager* d = nullptr;
  in >> d;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->getFirstEntry(), 500);
  d->displayOf(c);
  d->refresh();
  EXPECT_EQ(d->getFirstEntry(), 0);
  EXPECT_EQ(d->getLine(0)->itemNumber, 100);
  d->displayOf(nullptr);
  d->refresh();
  EXPECT_EQ(d->getNbEntries(), 0);
  d->unref();
  c->unref();
}

TEST_F(DisplayLayout, MovesAndTheBell) {
  CatalogEntry* c = catalogOf(0, 100, 0);
  DisplayManager* d = c->getDisplay();
  MenuItemRecord arrow = itemNumbered(-1);
  arrow.Status = 1;
  // Lines 0 (root) and 2 to 101; line 31 is the last placed, cut by the bottom of the area.
  EXPECT_EQ(d->getFirstDisplayedLine(), 0);
  EXPECT_EQ(d->getLastDisplayedLine(), 30);
  EXPECT_EQ(d->getEntry(&arrow, nullptr, nullptr, nullptr, nullptr), nullptr) << "-1 binds to no hidden record";
  d->move(&arrow, 2);
  EXPECT_EQ(bells, 1) << "line back at line 0";
  EXPECT_EQ(arrow.Status, 0);
  d->move(&arrow, 1);
  EXPECT_EQ(d->getFirstDisplayedLine(), 31);
  d->move(&arrow, 3);
  EXPECT_EQ(d->getFirstDisplayedLine(), 32);
  d->move(&arrow, 2);
  EXPECT_EQ(d->getFirstDisplayedLine(), 31);
  d->move(&arrow, 0);
  EXPECT_EQ(d->getLastDisplayedLine(), 30) << "the page ends just before the old first line";
  EXPECT_EQ(d->getFirstDisplayedLine(), 0);
  d->move(&arrow, 0);
  EXPECT_EQ(bells, 2) << "page back at the top";
  d->setFirstDisplayedLine(1000);
  EXPECT_EQ(d->getFirstEntry(), d->getNbEntries() - 1);
  d->move(&arrow, 3);
  EXPECT_EQ(bells, 3) << "line forward from the last record";
  d->move(&arrow, 7);
  EXPECT_EQ(bells, 4) << "an unknown direction changes nothing";
  c->unref();
}

namespace {

constexpr uint32_t Black = 0xFF000000;
uint32_t colourOf(int index) { return 0xFF000000u | uint32_t(index * 4) << 16 | uint32_t(index) << 8 | 0x40; }

class DisplayDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefposition(0, 1279, 0, 1023);
    irisgl::setScreenSize(1280, 1024);
    window = winopen("display");
    RGBmode();
    doublebuffer();
    gconfig();
    ortho2(-0.5f, 1279.5f, -0.5f, 1023.5f);
  }
  // The screen goes with its window, so that the next suite's screen size takes.
  static void TearDownTestSuite() {
    if (window > 0) winclose(window);
    window = 0;
  }
  static inline int32_t window = 0;
  void SetUp() override {
    frontbuffer(FALSE);
    backbuffer(TRUE);
    cpack(Black);
    clear();
    for (int i = 40; i < 60; ++i) MenuColors[i].Display = colourOf(i);
    MenuButtons[9] = MenuButtonEntry{"Fill", shape.data(), int32_t(shape.size())};
  }
  static uint32_t At(int x, int y) {
    uint32_t p = 0;
    readsource(SRC_BACK);
    lrectread(Screencoord(x), Screencoord(y), Screencoord(x), Screencoord(y), &p);
    return px::load32(reinterpret_cast<const uint8_t*>(&p)) | 0xFF000000;
  }
  // An item of a column: a filled 20 x 10 rectangle in its colour, at (5, 3) from its line.
  static MenuItemRecord columnItem(int32_t number, uint8_t colour) {
    MenuItemRecord item = itemNumbered(number);
    item.ScreenX = 5;
    item.ScreenY = 3;
    item.InActiveButton = item.ActiveButton = 9;
    item.InActiveColor = item.ActiveColor = colour;
    item.Bits = ITEM_NO_TITLE;
    return item;
  }
  std::vector<int16_t> shape = {SHAPE_ACTIVE, SHAPE_RECTF, 0, 0, -1, -1, SHAPE_END};
};

}  // namespace

TEST_F(DisplayDrawing, ColumnsDrawAtTheirLinesPlaces) {
  CatalogEntry* c = catalogOf(2, 2, 0);
  c->getEntry(1)->setSelectedFlag(1, 0);
  DisplayManager* d = c->getDisplay();
  struct Case {
    int32_t number;
    int column;
    int x, y;           // the record's place
    int colour;         // what the rectangle shows, 0 for nothing drawn
  };
  const Case cases[] = {
      {100, 3, 201, 985, 57},  // catalog: its own colour in the info column
      {101, 3, 239, 935, 55},  // first reel
      {101, 7, 239, 935, 0},   // a reel without children shows no expand mark
      {100, 7, 201, 985, 51},  // the catalog's children partly selected
      {104, 3, 239, 835, 53},  // second clip
      {102, 0, 239, 910, 45},  // background keeps the item's colour in list mode
      {103, 8, 239, 860, 45},
  };
  for (const Case& k : cases) {
    cpack(Black);
    clear();
    MenuItemRecord item = columnItem(k.number, 45);
    MenuItemRecord* before = MenuItem;
    d->displayEntry(&item, k.column);
    EXPECT_EQ(MenuItem, before) << "the shell's current item is put back";
    EXPECT_EQ(item.ScreenX, 5) << "the item is shifted back";
    EXPECT_EQ(item.ScreenY, 3);
    const uint32_t want = k.colour ? colourOf(k.colour) : Black;
    EXPECT_EQ(At(k.x + 5, k.y + 3), want) << k.number << "/" << k.column;
    EXPECT_EQ(At(k.x + 24, k.y + 12), want) << k.number << "/" << k.column;
    EXPECT_EQ(At(k.x + 4, k.y + 3), Black) << k.number << "/" << k.column;
    EXPECT_EQ(At(5, 3), Black) << "nothing at the item's own coordinates";
  }
  // The selected flag column shows the entry's selection as the on-state.
  MenuItemRecord flag = columnItem(102, 45);
  flag.ActiveColor = 46;
  d->displayEntry(&flag, 1);
  EXPECT_EQ(flag.Status, 1);
  EXPECT_EQ(At(239 + 5, 910 + 3), colourOf(46));
  // Picking draws the item's rectangle at the line's place.
  cpack(0xFFFFFFFF);
  clear();
  cpack(Black);
  MenuItemRecord pick = columnItem(104, 45);
  d->pickEntry(&pick, 4);
  EXPECT_EQ(At(239 + 5, 835 + 3), Black);
  EXPECT_EQ(At(239 + 4, 835 + 3), 0xFFFFFFFF);
  EXPECT_EQ(pick.ScreenY, 3);
  c->unref();
}
