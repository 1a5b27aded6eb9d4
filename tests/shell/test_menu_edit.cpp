// The menu editor's own logic: snapping to the grid lines, the six pop-up texts, the
// handle and grid-line picks on a small window, the report of a full grid, and the removal
// of a menu file set with its include files.
#include "shell/menu_edit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"
#include "base/error.h"
#include "base/home.h"
#include "base/message.h"
#include "shell/flex.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "tests/support/file_environment.h"

namespace fs = std::filesystem;

namespace {

// GoogleTest calls SetUp once before the first test suite starts, so the cases below find the
// error and message tables loaded and the two ids set to those of the running process.
class Texts : public ::testing::Environment {
 public:
  void SetUp() override {
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
    RealUserID = int32_t(getuid());
    RealGroupID = int32_t(getgid());
  }
};
const auto* const Env = ZELKO_FILE_ENVIRONMENT(new Texts);

// -1 marks a coordinate that holds no line. X and Y of a slot are separate, so a slot of {200, -1}
// has an x line and no y line. All grids are emptied, not just the current one, which keeps lines
// of an earlier case out of the next.
void emptyGrids() {
  for (auto& grid : MenuGrids)
    for (MenuGridSlot& s : grid) s = {-1, -1};
}

// Holds the keys of a case while it runs.
struct HeldKeys {
  // Kept after the presses so that the destructor can release the same keys.
  std::vector<Device> keys;
  explicit HeldKeys(std::vector<Device> k) : keys(std::move(k)) {
    for (Device d : keys) irisgl::detail::pushEvent(d, 1);
  }
  // The release sits in the destructor so that it also happens when a case leaves its scope early
  // or by an exception; otherwise the key would still count as held in later cases.
  ~HeldKeys() {
    for (Device d : keys) irisgl::detail::pushEvent(d, 0);
  }
};

TEST(SnapToGrid, EdgesStopAtTheLinesOfTheCurrentGrid) {
  struct Line {
    int slot;
    int16_t x, y;
  };
  struct Case {
    const char* name;
    std::vector<Line> lines;  // in grid 2; every other slot is empty
    std::vector<Device> keys;
    int16_t x, y, wantX, wantY;
  };
  // With the line at 200, x 196 is exactly 4 away and moves to 200, while 205 is 5 away and stays.
  // With alt the edge keeps a gap: 199 goes to 200 - 4 = 196. Slots are applied in index order to
  // the value already moved: 201 goes to 200 by slot 1, and from there, 3 away, to 203 by slot 5.
  const Case cases[] = {
      {"within 4 below stops", {{3, 200, -1}}, {}, 196, 300, 200, 300},
      {"within 4 above stops", {{3, 200, -1}}, {}, 204, 300, 200, 300},
      {"5 away is free", {{3, 200, -1}}, {}, 205, 300, 205, 300},
      {"alt stops 4 before the line", {{3, 200, -1}}, {LEFTALTKEY}, 199, 300, 196, 300},
      {"alt: past the line is free", {{3, 200, -1}}, {LEFTALTKEY}, 201, 300, 201, 300},
      {"ctrl does not snap", {{3, 200, -1}}, {LEFTCTRLKEY}, 202, 300, 202, 300},
      {"ctrl with shift snaps", {{3, 200, -1}}, {LEFTCTRLKEY, LEFTSHIFTKEY}, 202, 300, 200, 300},
      {"empty slots near 0 are no lines", {}, {}, 2, 3, 2, 3},
      {"a line at 0 is no line", {{0, 0, 0}}, {}, 3, 2, 3, 2},
      {"the later slot moves it again", {{1, 200, -1}, {5, 203, -1}}, {}, 201, 300, 203, 300},
      {"slot order, not line order", {{1, 203, -1}, {5, 200, -1}}, {}, 201, 300, 200, 300},
      {"y lines of a slot", {{7, -1, 512}}, {}, 40, 509, 40, 512},
      {"x and y at once", {{7, 640, 512}}, {}, 642, 515, 640, 512},
  };
  MenuLayoutNumber = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emptyGrids();
    for (const Line& l : c.lines) MenuGrids[2][l.slot] = {l.x, l.y};
    // A line of another grid is never snapped to.
    MenuGrids[0][0] = {c.x, c.y};
    // Declared inside the loop, so the keys are up again before the next case presses its own.
    HeldKeys held(c.keys);
    // SnapToGrid moves the values through its pointers, so it works on copies and the table stays
    // as written.
    int16_t x = c.x, y = c.y;
    SnapToGrid(&x, &y);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
  }
  // Grid 0 is the number later tests start from; the full-grid case fills MenuGrids[0] without
  // choosing a grid itself.
  MenuLayoutNumber = 0;
}

// A group of two items as the editor holds it, over rows, buttons and colours of a fixture.
class PopUps : public ::testing::Test {
 protected:
  MenuFunctionRecord debugRow{"Debug", MENU_TOGGLE, 0, nullptr, nullptr, nullptr, 1, nullptr,
                              nullptr, nullptr};
  MenuFunctionRecord levelRow{"Level", MENU_INT, 0, nullptr, nullptr, nullptr, 3, nullptr,
                              nullptr, nullptr};
  const char* debugTitles[1] = {"Debug"};
  const char* levelTitles[2] = {"Level %d", "other"};

  // The button and colour tables are wiped first, so the pop-up texts can list only what is named
  // here. The gaps are deliberate: "Frame" in slot 4 must come out as code 1004, not as the third
  // entry.
  void SetUp() override {
    for (auto& b : MenuButtons) b = MenuButtonEntry{};
    for (auto& c : MenuColors) c = MenuColorEntry{};
    MenuButtons[0].Name = "Plain";
    MenuButtons[1].Name = "Raised";
    MenuButtons[4].Name = "Frame";
    MenuColors[0].Name = "Background";
    MenuColors[6].Name = "Highlight";
    MenuItems[0] = MenuItemRecord{};
    MenuItems[1] = MenuItemRecord{};
    MenuItems[0].Function = &debugRow;
    MenuItems[0].TitleCount = 1;
    MenuItems[0].Titles = debugTitles;
    MenuItems[1].Function = &levelRow;
    MenuItems[1].TitleCount = 2;
    MenuItems[1].Titles = levelTitles;
    MenuItems[1].OwnValue = 3;
    // The value shown after the title in the Name text: "Level %d, 3". The second title, "other",
    // does not appear there.
    MenuItems[1].InActiveButton = 1;
    // Inactive 1 and active 4 differ so that both marks show: ">" before "Raised" for the inactive
    // choice, "<" after "Frame" for the active one.
    MenuItems[1].ActiveButton = 4;
    MenuItems[1].InActiveColor = 0;
    MenuItems[1].ActiveColor = 6;
    EditGroup[0] = {&MenuItems[0], &debugRow, 0, 0, 10, 10};
    EditGroup[1] = {&MenuItems[1], &levelRow, 0, 0, 10, 10};
    EditGroupPointer = 2;
    // The marks in the texts follow this item and not the first of the group: item 0 has button 0
    // for both states, yet "Plain" is expected without a mark.
    EditItem = &MenuItems[1];
    EditFunction = &levelRow;
    // Puts the ">" before "Edit Grid" in the main text, whose entry code is also 1.
    MenuEditMode = 1;
    // Puts the ">" before layout 2. Layout codes start at 4, so it is listed as 2 + 4 = 6.
    MenuLayoutNumber = 2;
  }
  void TearDown() override {
    EditGroupPointer = 0;
    EditItem = nullptr;
    MenuEditMode = 0;
    MenuLayoutNumber = 0;
  }
};

TEST_F(PopUps, TextsOfAGroupAndOfAnEmptyGroup) {
  struct Case {
    MenuEditPupKind kind;
    const char* group;
    // Null where the text does not depend on the group; the loop then expects the same text as for
    // a full one.
    const char* empty;
  };
  // A code tells which pop-up a choice came from: 1000 + index for buttons, 2000 + index for
  // colours. Name and Function entries carry -1, a value that MenuEditChoose takes as no choice.
  const Case cases[] = {
      {MenuEditPupKind::Button, " Plain %x1000|>Raised %x1001| Frame<%x1004|", "None%x-1"},
      {MenuEditPupKind::Color, ">Background %x2000| Highlight<%x2006|", "None%x-1"},
      {MenuEditPupKind::Name, "Debug%x-1|Level %d, 3%x-1|", "None%x-1"},
      {MenuEditPupKind::Function, "Debug%x-1|Level%x-1|", "None%x-1"},
      {MenuEditPupKind::Layout,
       " 0%x4%l| 1%x5%l|>2%x6%l| 3%x7%l| 4%x8%l| 5%x9%l| 6%x10%l| 7%x11%l| 8%x12%l| 9%x13%l|"
       " 10%x14%l| 11%x15%l| 12%x16%l",
       nullptr},
      {MenuEditPupKind::Main,
       "Menu Edit%t| Edit Button%x0|>Edit Grid%x1|Button%m|Color%m|Name%m|Function%m|Layout%m|"
       "Save%x2|Exit%x3",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    EditGroupPointer = 2;
    EXPECT_EQ(MenuEditPupText(c.kind), c.group);
    EditGroupPointer = 0;
    EXPECT_EQ(MenuEditPupText(c.kind), c.empty ? c.empty : c.group);
  }
}

TEST_F(PopUps, NamesCannotAddEntriesOrEntryCodes) {
  // A "|" would split the entry and "%m" would take a sub-menu that was never passed.
  levelTitles[0] = "a|b %m 50%";
  // The bar turns into "/" and a space parts "%" from "m", while the lone "%" after 50 stays. The
  // title has no %d here, and the value 3 still follows it.
  EXPECT_EQ(MenuEditPupText(MenuEditPupKind::Name), "Debug%x-1|a/b % m 50%, 3%x-1|");
}

TEST_F(PopUps, EveryNamedColourIsListedHoweverLongTheNames) {
  std::vector<std::string> names;
  for (int c = 0; c < MenuColorsMax; c++) names.push_back("Colour name number " + std::to_string(c));
  // A second loop, because push_back may move the strings to new storage, while the colour table
  // keeps bare pointers to their characters.
  for (int c = 0; c < MenuColorsMax; c++) MenuColors[c].Name = names[c].c_str();
  const std::string text = MenuEditPupText(MenuEditPupKind::Color);
  // The shortest entry has 29 characters (mark, 20 of name, mark, "%x2000", bar), so 256 of them
  // come to more than 7400.
  EXPECT_GT(text.size(), 2000u);
  size_t entries = 0;
  for (char ch : text) entries += ch == '|';
  EXPECT_EQ(entries, 256u);
  // SetUp makes 6 the active colour, so that entry alone ends in "<". The search starts at the
  // name and so does not see the ">" before entry 0.
  for (int c = 0; c < MenuColorsMax; c++)
    EXPECT_NE(text.find(names[c] + (c == 6 ? "<" : " ") + "%x" + std::to_string(2000 + c) + "|"),
              std::string::npos)
        << c;
  // The whole text reaches the pop-up menu that is built from it.
  MenuEditDefPup();
  EXPECT_EQ(MenuPup, MenuEditPupText(MenuEditPupKind::Main));
  EXPECT_NE(MenuEditColorPup, 0);
}

// Bit 0x2 of the key state is shift and 0x1 is ctrl. Shift picks the active state and wins over
// ctrl; ctrl alone sets both states for a button but changes nothing for a colour.
TEST_F(PopUps, ButtonAndColourChoicesFollowTheKeysHeld) {
  struct Case {
    const char* name;
    int32_t keys;
    int32_t value;
    int inActiveButton, activeButton, inActiveColor, activeColor;
  };
  // Items start with buttons 0/0 and colours 0/0.
  const Case cases[] = {
      {"button, no key: inactive", 0, 1004, 4, 0, 0, 0},
      {"button, shift: active", 0x2, 1004, 0, 4, 0, 0},
      {"button, ctrl: both", 0x1, 1004, 4, 4, 0, 0},
      {"button, shift and ctrl: active", 0x3, 1004, 0, 4, 0, 0},
      {"colour, no key: inactive", 0, 2006, 0, 0, 6, 0},
      {"colour, shift: active", 0x2, 2006, 0, 0, 0, 6},
      {"colour, ctrl: inactive", 0x1, 2006, 0, 0, 6, 0},
      {"no value", 0, -1, 0, 0, 0, 0},
      {"between the ranges", 0, 999, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A choice stays in the items, so both go back to 0 before the next case. Afterwards both are
    // checked, since a choice applies to the whole group.
    for (int i = 0; i < 2; i++) {
      MenuItems[i].InActiveButton = MenuItems[i].ActiveButton = 0;
      MenuItems[i].InActiveColor = MenuItems[i].ActiveColor = 0;
    }
    KeyboardStatus = c.keys;
    MenuEditChoose(c.value);
    for (int i = 0; i < 2; i++) {
      EXPECT_EQ(MenuItems[i].InActiveButton, c.inActiveButton);
      EXPECT_EQ(MenuItems[i].ActiveButton, c.activeButton);
      EXPECT_EQ(MenuItems[i].InActiveColor, c.inActiveColor);
      EXPECT_EQ(MenuItems[i].ActiveColor, c.activeColor);
    }
  }
  // An empty group takes no choice.
  EditGroupPointer = 0;
  KeyboardStatus = 0;
  // 1001 would set button 1. The last case of the table chose nothing, so item 0 still has the 0
  // it was reset to.
  MenuEditChoose(1001);
  EXPECT_EQ(MenuItems[0].InActiveButton, 0);
}

// Picking on a 640 x 480 window.
class Picks : public ::testing::Test {
 protected:
  // The position and screen size must be set before winopen, which uses them for the new window.
  // RGBmode and doublebuffer take effect only at gconfig.
  static void SetUpTestSuite() {
    prefposition(0, 639, 0, 479);
    irisgl::setScreenSize(640, 480);
    gid_ = winopen("edit");
    RGBmode();
    doublebuffer();
    gconfig();
    GraphicsMaxX = 639;
    GraphicsMaxY = 479;
    // A pick region of one pixel leaves the reach of a handle or line to the size it is drawn
    // with, so the tables below can test it to the pixel.
    picksize(1, 1);
  }
  // A screen of another size opens for a later suite only once no window is left.
  static void TearDownTestSuite() { winclose(gid_); }
  static inline int32_t gid_ = 0;
  // The window starts at the screen's origin, so these screen positions are window positions too.
  static void pointAt(int x, int y) {
    irisgl::detail::pushEvent(MOUSEX, short(x));
    irisgl::detail::pushEvent(MOUSEY, short(y));
  }
};

TEST_F(Picks, HandlesAreDrawnOverTheBody) {
  MenuFunctionRecord row{"Box", MENU_BUTTON, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                         nullptr};
  MenuItems[0] = MenuItemRecord{};
  MenuItems[0].Function = &row;
  MenuItems[0].ScreenX = 100;
  MenuItems[0].ScreenY = 100;
  MenuItems[0].Width = 201;
  MenuItems[0].Height = 41;
  EditGroup[0] = {&MenuItems[0], &row, 100, 100, 201, 41};
  EditGroupPointer = 1;
  // right 300, top 140, middle x 100 + 100 - 1 = 199, middle y 100 + 20 - 1 = 119
  const struct {
    int x, y;
    int16_t want;
  } cases[] = {
      {200, 125, EditPickBody},       {100, 100, EditPickBottomLeft}, {96, 119, EditPickLeft},
      {100, 140, EditPickTopLeft},    {199, 144, EditPickTop},        {300, 140, EditPickTopRight},
      {304, 115, EditPickRight},      {300, 100, EditPickBottomRight}, {195, 96, EditPickBottom},
      {104, 104, EditPickBottomLeft}, {105, 105, EditPickBody},       {95, 100, EditPickNone},
      {50, 400, EditPickNone},
  };
  // A handle reaches 4 pixels to either side of its centre. The bottom left one, centred on (100,
  // 100), covers 96 to 104: (104, 104) hits it, (105, 105) falls through to the body and (95, 100)
  // misses everything.
  for (const auto& c : cases) {
    pointAt(c.x, c.y);
    EXPECT_EQ(MenuEditPick(), c.want) << c.x << "," << c.y;
  }
  // The group entry points to the local row, so the group is emptied before the row goes out of
  // scope.
  EditGroupPointer = 0;
}

TEST_F(Picks, GridLinesOfTheCurrentGridWithinTwoPixels) {
  emptyGrids();
  MenuLayoutNumber = 3;
  // An x line is reported as its slot, here 7, and a y line as 50 + slot, so slot 4 set below
  // gives 54. The other coordinate of both slots stays empty.
  MenuGrids[3][7].X = 300;
  MenuGrids[3][4].Y = 250;
  MenuGrids[1][0].X = 500;  // another grid
  const struct {
    int x, y;
    int16_t want;
  } cases[] = {
      {302, 100, 7}, {298, 100, 7}, {305, 100, -1}, {295, 100, -1}, {100, 251, 54},
      {300, 250, 54},  // where they cross, the y line is drawn last
      {500, 100, -1},
      {1, 100, -1}, {100, 1, -1},  // empty slots lie off the screen
  };
  for (const auto& c : cases) {
    pointAt(c.x, c.y);
    EXPECT_EQ(MenuEditPickGrid(), c.want) << c.x << "," << c.y;
  }
  MenuLayoutNumber = 0;
}

// A full grid: error 356, and the editor's flag does not outlive it.
TEST_F(Picks, NoFreeGridLineIsError356AndLeavesTheEditor) {
  emptyGrids();
  // Only Y is filled and X stays -1, which is enough to leave no room for a line asked for with
  // the Y key. The lines lie at 470, far from the pointer at 100, so the press does not land on
  // one of them.
  for (MenuGridSlot& s : MenuGrids[0]) s.Y = 470;
  MenuEditMode = 1;
  // The button has to be queued before its press is pushed, or the press would not enter the
  // queue; qreset then drops whatever earlier cases left there.
  qdevice(LEFTMOUSE);
  qreset();
  pointAt(100, 100);
  HeldKeys held({YKEY});
  // Pushed ahead of the call, because MenuEdit runs on this same thread and nothing could press
  // the button once it has started.
  irisgl::detail::pushEvent(LEFTMOUSE, 1);
  // Stays 0 if MenuEdit returns without an error, so the check against 356 fails in that case too.
  int number = 0;
  try {
    MenuEdit();
  } catch (const ErrorUnwind& e) {
    number = e.number;
  }
  irisgl::detail::pushEvent(LEFTMOUSE, 0);
  EXPECT_EQ(number, 356);
  // The error leaves MenuEdit by an exception, past its normal end, and the flag must be cleared
  // on that way out as well.
  EXPECT_EQ(MenuEditFlag, 0);
  MenuEditMode = 0;
  qreset();
}

// Removing a menu file set: its main file and proxy, then every file of the menu
// directory named after it with another extension; nothing else.
TEST(MenuRemove, TheSetAndItsIncludeFilesOnly) {
  const fs::path dir = fs::path(ZELKO_TEST_TMP) / "remove";
  const fs::path outside = fs::path(ZELKO_TEST_TMP) / "outside";
  // Files left by an earlier run would show up in the listing at the end.
  fs::remove_all(dir);
  fs::remove_all(outside);
  // A directory whose name fits the pattern of an include file; it is expected to stay.
  fs::create_directories(dir / "t1.d");
  fs::create_directories(outside);
  // Near misses stand beside the real set: "t10" and "t1x" only begin with the name, "at1" only
  // ends with it, "t1" has no extension and "t1." an empty one.
  for (const char* name : {"t1.menu", "t1.menu.p", "t1.shell", "t1.keypad", "t10.menu",
                           "t10.shell", "t1", "t1x.menu", "at1.menu", "t1."})
    std::ofstream(dir / name) << "x";
  std::ofstream(outside / "t1.target") << "keep";
  // The link fits the pattern and is removed, but what it points to must survive.
  fs::create_symlink(outside / "t1.target", dir / "t1.link");

  snprintf(MenuDirectory, sizeof MenuDirectory, "%s", dir.c_str());
  snprintf(MenuExtension, sizeof MenuExtension, "menu");
  Library = &MenuLibraryRemove;
  char path[LibraryPathSize];
  snprintf(path, sizeof path, "%s/t1.menu", dir.c_str());
  {
    // Alt is held for this call only; the block ends right after it and releases the key.
    HeldKeys alt({LEFTALTKEY});  // no confirmation
    MenuRemove(path);
  }
  Library = nullptr;

  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"at1.menu", "t1", "t1.", "t1.d", "t10.menu",
                                            "t10.shell", "t1x.menu"}));
  std::ifstream target(outside / "t1.target");
  std::string kept;
  // Reading the word back shows that the target still exists and was not emptied.
  target >> kept;
  EXPECT_EQ(kept, "keep");
}

// A set whose name extends another's ("Auto.v2", "Auto.old" beside "Auto") is a set of its
// own: removing either one leaves every file of the other.
TEST(MenuRemove, ASetWhoseNameExtendsAnotherIsKept) {
  const fs::path dir = fs::path(ZELKO_TEST_TMP) / "remove-dotted";
  // "Auto.v2.shell" begins with "Auto." just as "Auto.shell" does, but "Auto.v2.menu" marks it as
  // part of another set. "Auto.old.menu" is a main file itself, so it stays when "Auto" goes,
  // while "Auto.paint" goes with it.
  const std::vector<std::string> files = {"Auto.menu",    "Auto.menu.p",    "Auto.shell",
                                          "Auto.paint",   "Auto.v2.menu",   "Auto.v2.menu.p",
                                          "Auto.v2.shell", "Auto.old.menu", "default.menu"};
  struct Case {
    const char* removed;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"Auto", {"Auto.old.menu", "Auto.v2.menu", "Auto.v2.menu.p", "Auto.v2.shell", "default.menu"}},
      {"Auto.v2", {"Auto.menu", "Auto.menu.p", "Auto.old.menu", "Auto.paint", "Auto.shell", "default.menu"}},
  };
  snprintf(MenuDirectory, sizeof MenuDirectory, "%s", dir.c_str());
  snprintf(MenuExtension, sizeof MenuExtension, "menu");
  for (const Case& c : cases) {
    // The previous case removed some of the files, so the directory is built anew for each
    // removal.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const std::string& name : files) std::ofstream(dir / name) << "x";
    Library = &MenuLibraryRemove;
    char path[LibraryPathSize];
    snprintf(path, sizeof path, "%s/%s.menu", dir.c_str(), c.removed);
    {
      HeldKeys alt({LEFTALTKEY});  // no confirmation
      MenuRemove(path);
    }
    Library = nullptr;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left) << "removing " << c.removed;
  }
}

}  // namespace
