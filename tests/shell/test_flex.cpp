// The menu description reader and writer: one small fixture per reader error, the layout
// rules, and the round trip read -> MenuSave -> read. The shipped file set's round trip, over
// the program's own tables, is in tests/program.
#include "shell/flex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/cursor.h"
#include "base/error.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "base/home.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "shell/library.h"
#include "shell/menu_dispatch.h"
#include "tests/paint/menu_confirm.h"
#include "tests/shell/menu_dump.h"
#include "tests/support/file_size_limit.h"

namespace fs = std::filesystem;

namespace {

const std::string Fixtures = ZELKO_SOURCE_PATH("/tests/shell/data/menu");
const std::string Tmp = ZELKO_TEST_TMP;

int32_t screenW = 1280, screenH = 1024, screenMM = 340;
void fakeScreen(int32_t* w, int32_t* h, int32_t* mm) {
  *w = screenW;
  *h = screenH;
  *mm = screenMM;
}

// Rows of the tests themselves: the reel strip and value
// rows whose titles are formats.
int32_t level = 0;
float gain = 0;
char label[] = "label";
MenuFunctionRecord TestRows[] = {
    {"Reel", MENU_BUTTON, ATTR_TITLE, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"Level", MENU_INT, ATTR_SET | ATTR_TITLE | ATTR_FORMAT, &level, nullptr, nullptr, 3,
     nullptr, nullptr, nullptr},
    {"Gain", MENU_FLOAT, ATTR_TITLE | ATTR_FORMAT, &gain, nullptr, nullptr, 0, nullptr, nullptr,
     nullptr},
    {"Label", MENU_TEXT, ATTR_TITLE, label, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"Secret", MENU_BUTTON, ATTR_TITLE | ATTR_HIDDEN, nullptr, nullptr, nullptr, 0, nullptr,
     nullptr, nullptr},
    MENU_TABLE_END,
};

MenuFunctionRecord NoRows[] = {MENU_TABLE_END};


// The slot of TestRows in Tables, which a test may point at other rows.
constexpr int TestSlot = 11;
MenuFunctionRecord* Tables[] = {
    ColorPickerMenuFunctions, GraphicsMenuFunctions, HelpMenuFunctions, KeyboardMenuFunctions,
    LibraryMenuFunctions, MenuMenuFunctions, MessageMenuFunctions, NumericMenuFunctions,
    TileMenuFunctions, ViewingMenuFunctions, PointerMenuFunctions, TestRows, NoRows, nullptr};

class Flex : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res")); }

  void SetUp() override {
    FlexFunctionsList = Tables;
    slot = &Tables[TestSlot];
    *slot = TestRows;
    FlexScreenQuery = fakeScreen;
    screenW = 1280, screenH = 1024, screenMM = 340;
    strcpy(LutFileName, "1.0");
    GraphicsGamma = 1.0f;
    strcpy(MenuExtension, "menu");
    EvalReset();
    assignLayout();
    fs::create_directories(Tmp);
    // Several tests save over a set saved before: Alt held lets the question before an
    // overwrite pass.
    holdAlt(true);
  }
  void TearDown() override {
    holdAlt(false);
    FlexFunctionsList = nullptr;
  }

  static void holdAlt(bool held) { irisgl::detail::pushEvent(LEFTALTKEY, held ? 1 : 0); }

  // Sets every layout variable, so that small fixtures need not.
  static void assignLayout() {
    for (EvalSystemVariable* v = EvalSystemVariables; v->value; v++) *v->value = 1;
  }

  static void read(const std::string& dir, const std::string& base) {
    snprintf(MenuDirectory, sizeof MenuDirectory, "%s", dir.c_str());
    snprintf(FlexDefault, sizeof FlexDefault, "%s", base.c_str());
    FlexRead("menu");
  }

  // Writes `text` as t.menu in the scratch folder and reads it.
  static void readText(const std::string& text, const std::string& name = "t") {
    std::ofstream(Tmp + "/" + name + ".menu") << text;
    read(Tmp, name);
  }

  // The error a reading ends with: its number and text (0 and "" when it reads).
  static std::pair<int, std::string> readError(const std::string& dir, const std::string& base) {
    try {
      read(dir, base);
    } catch (const ErrorUnwind& e) {
      return {e.number, ERROR_Buffer};
    }
    return {0, ""};
  }

  MenuFunctionRecord** slot = nullptr;
};

TEST_F(Flex, EveryReaderErrorNamesItsLine) {
  struct Case {
    const char* fixture;
    int error;
    const char* where;  // expected in the message
  };
  const Case cases[] = {
      {"e52", 52, "e52.menu ends at line 2"},
      {"e53", 53, "e53.menu line 3 : Buttons 3"},
      {"e53include", 53, "line 2 : Include"},
      {"e54", 54, "menu Main, " },
      {"e55", 55, "line 3 : Square 1"},
      {"e56", 56, "line 3 : Row 1"},
      {"e57", 57, "e57.d line 2 : Include e"},
      {"e59", 59, "line 2 : Font 10, Sans, 12"},
      {"e59shape", 59, "line 3 : Font 10"},
      {"e60", 60, "line 2 : Color 256"},
      {"e60component", 60, "line 1 : Color 4, 1, 256, 3"},
      {"e61", 61, "line 3 : Button 100"},
      {"e61item", 61, "line 2 : Button 3, 100"},
      {"e62", 62, "line 4 : Button 7"},
      {"e63", 63, "line 3 : Color 300"},
      {"e64", 64, "line 1 : Cursor 0"},
      {"e64high", 64, "line 1 : Cursor 33"},
      {"e64component", 64, "line 1 : Cursor 2"},
      {"e65", 65, "line 2 : {"},
      {"e65digit", 65, "line 2 : {"},
      {"e66", 66, "line 34 : {"},
      {"e67", 67, "line 2 : GridX 13, 10"},
      {"e68", 68, "line 1 : Menu , Blank"},
      {"e68push", 68, "line 2 : PushMenu"},
      {"e69", 69, "line 1 : Menu Main"},
      {"e70", 70, "line 1 : Menu Main, Sideways"},
      {"e73", 73, "line 4 : Reel, 20"},
      {"e74", 74, "nosuchpicture.sgi for "},
      {"e76", 76, "e76.menu"},
      {"e77", 77, "Nowhere in "},
  };
  for (const Case& c : cases) {
    auto [n, text] = readError(Fixtures, c.fixture);
    EXPECT_EQ(n, c.error) << c.fixture << ": " << text;
    EXPECT_NE(text.find(c.where), std::string::npos) << c.fixture << ": " << text;
  }
  auto [n54, text54] = readError(Fixtures, "e54");
  EXPECT_NE(text54.find("e54.menu line 3 : NoSuchRow"), std::string::npos) << text54;
  auto [n77, text77] = readError(Fixtures, "e77");
  EXPECT_NE(text77.find("e77.menu line 2"), std::string::npos) << text77;
}

TEST_F(Flex, LayoutVariableNeverSetIsError303) {
  EvalReset();
  auto [n, text] = readError(Fixtures, "e303");
  EXPECT_EQ(n, 303);
  EXPECT_NE(text.find("HorizontalFrameNumberButton"), std::string::npos) << text;
}

TEST_F(Flex, TablesAreBoundedWithTheReadersErrors) {
  auto many = [](int count, const std::string& line) {
    std::string s;
    for (int i = 0; i < count; i++) s += line;
    return s;
  };
  // 51 titles, the 849th menu, the 10000th item, the 100th icon.
  fs::create_directories(Tmp + "/icons");
  std::string icons;
  for (int i = 1; i <= 100; i++) {
    fs::copy_file(ZELKO_SOURCE_PATH("/home/menu/icons/zelko.sgi"),
                  Tmp + "/icons/i" + std::to_string(i) + ".sgi",
                  fs::copy_options::overwrite_existing);
    icons += "\tIcon i" + std::to_string(i) + "\n\tBox\n";
  }
  std::string menus;
  for (int i = 1; i <= 849; i++) menus += "Menu M" + std::to_string(i) + ", Blank\n\tEnd\n";
  struct Case {
    std::string text;
    int error;
    int line;
  };
  const Case cases[] = {
      {"Menu Main, Blank\n" + many(51, "\tTitle t\n") + "\tBox\n\tEnd\nEnd\n", 58, 52},
      {menus + "End\n", 71, 849 * 2 - 1},
      {"Menu Main, Blank\n" + many(10000, "\tBox\n") + "\tEnd\nEnd\n", 72, 10001},
      {"Menu Main, Blank\n" + icons + "\tEnd\nEnd\n", 75, 200},
  };
  for (const Case& c : cases) {
    std::ofstream(Tmp + "/big.menu") << c.text;
    auto [n, text] = readError(Tmp, "big");
    EXPECT_EQ(n, c.error) << text;
    EXPECT_NE(text.find("line " + std::to_string(c.line) + " "), std::string::npos) << text;
  }
}

TEST_F(Flex, LinesKeywordsAndAttributes) {
  readText(
      "button 3\nend\n"
      "Menu Main, Blank\n"
      "   Title  two blanks  \n"
      "\tLocation 100, 200\n"
      "\tBox\n"
      "\tLocation , 300\n"
      "\tBox\n"
      "\tLevel, 7\n"
      "\tTitle a\n"
      "\tTitle b\n"
      "\tLevel, 7\n"
      "\tmenu Second\n"
      "\tChangeMenu Main, 2, Second\n"
      "\tSecret\n"
      "\tEnd\n"
      "Menu Second, Current\n\tEnd\n"
      "Menu main, Reels\n\tEnd\n"
      "End\n"
      "this line is never read\n");
  EXPECT_STREQ(MenuButtons[3].Name, "3");
  EXPECT_EQ(MenuButtons[3].Shape[0], 0);
  const MenuItemRecord* it = MenuItems;
  EXPECT_STREQ(it[0].Titles[0], " two blanks  ");
  EXPECT_EQ(it[0].Bits, 0u);
  EXPECT_EQ(it[0].ScreenX, 100);
  EXPECT_EQ(it[1].ScreenX, 100);
  EXPECT_EQ(it[1].ScreenY, 300);
  EXPECT_EQ(it[1].Bits, ITEM_NO_TITLE);
  EXPECT_STREQ(it[1].Titles[0], "");
  EXPECT_EQ(it[2].Bits, ITEM_NO_TITLE | ITEM_OWN_VALUE);
  EXPECT_EQ(it[2].OwnValue, 7);
  EXPECT_EQ(it[3].TitleCount, 2);
  EXPECT_EQ(it[3].Bits & ITEM_OWN_VALUE, 0u) << "two titles: the value is not the item's own";
  EXPECT_EQ(it[4].Function, &MenuMenuFunctions[1]) << "row names ignore case";
  EXPECT_EQ(it[4].SubMenu, 2);
  EXPECT_EQ(it[5].SubMenu, 1) << "an item naming Main opens the first menu of that name";
  EXPECT_EQ(it[5].SubMenuAux, 2);
  EXPECT_EQ(it[5].OwnValue, 2);
  EXPECT_EQ(it[6].Bits, ITEM_NO_TITLE | ITEM_HIDDEN);
  EXPECT_EQ(MenuCurrent, 3) << "the last menu named Main is shown first";
  EXPECT_EQ(MenuList[3].Screen, 3);
  EXPECT_EQ(FlexMenuListCount, 4);
}

// An 8-bit field stores a number from 0 up modulo 256 and a negative one as 255, numbers
// past 2^31 included.
TEST_F(Flex, EightBitFieldsTakeTheirNumbersModulo256) {
  const struct {
    const char* number;
    uint8_t stored;
  } cases[] = {{"300", 44},  {"255.9", 255},      {"-0.5", 0},  {"-3", 255},
               {"2147483648", 0}, {"4294967296", 0}, {"1e30", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    readText(std::string("Menu Main, Blank\n\tActive ") + c.number + "\n\tInActive " + c.number +
             "\n\tBox\n\tEnd\nEnd\n");
    EXPECT_EQ(MenuItems[0].ActiveColor, c.stored);
    EXPECT_EQ(MenuItems[0].InActiveColor, c.stored);
  }
}

TEST_F(Flex, ScreenSizeMovesAndFitsTheLayout) {
  const std::string text =
      "GridX 0, 100\nGridY 0, 1000\nGridY 0, 1100\n"
      "Font 1, Sans, 12\n"
      "Color 0, 10, 20, 30\n"
      "Menu Main, Reels\n"
      "\tLocation 100, 50\n\tBox\n"
      "\tAbsLocation 100, 50\n\tBox\n"
      "\tSize 400, 100\n\tReel, 3\n"
      "\tLocation 30, 200\n\tSize 100, 400\n\tReel, 4\n"
      "\tEnd\nEnd\n";
  struct Case {
    int32_t w, h, mm;
    int16_t offset, x, gridX, reelWidth, reelHeight;
    float fontSize;
  };
  const Case cases[] = {
      {1280, 1024, 340, 0, 100, 100, 1260, 791, 12.0f},
      {1920, 1080, 340, 320, 420, 420, 1900, 847, float(12.0f * 0.666)},
      {1024, 768, 293, -128, -28, -1, 1004, 535, float(12.0 * 0.8333333333333334)},
      {1280, 1024, 500, 0, 100, 100, 1260, 791, 12.0f},
  };
  for (const Case& c : cases) {
    screenW = c.w, screenH = c.h, screenMM = c.mm;
    readText(text);
    EXPECT_EQ(FlexOffsetX, c.offset) << c.w;
    EXPECT_EQ(MenuItems[0].ScreenX, c.x) << c.w;
    EXPECT_EQ(MenuItems[1].ScreenX, 100) << c.w;
    EXPECT_EQ(MenuGrids[0][0].X, c.gridX) << c.w;
    EXPECT_EQ(MenuGrids[0][0].Y, c.h > 1000 ? 1000 : -1) << c.w;
    EXPECT_EQ(MenuGrids[0][1].Y, -1) << c.w;
    EXPECT_EQ(MenuItems[2].ScreenX, 10) << c.w;
    EXPECT_EQ(MenuItems[2].Width, c.reelWidth) << c.w;
    EXPECT_EQ(MenuItems[3].Height, c.reelHeight) << c.w;
    EXPECT_FLOAT_EQ(MenuFonts[1].Size, c.fontSize) << c.mm;
    EXPECT_EQ(MenuFonts[1].SizeWritten, 12.0f);
  }
  EXPECT_EQ(MenuColors[0].Written, 0xFF1E140Au);
  EXPECT_EQ(MenuColors[0].Display >> 24, 0u);
}

TEST_F(Flex, CursorsIconsAndIncludes) {
  fs::create_directories(Tmp + "/icons");
  fs::copy_file(ZELKO_SOURCE_PATH("/home/menu/icons/zelko.sgi"), Tmp + "/icons/zelko.sgi",
                fs::copy_options::overwrite_existing);
  std::ofstream(Tmp + "/inc.part") << "Menu Part, Blank\n\tEnd\n";
  std::ofstream(Tmp + "/inc.empty") << "# no menu\n";
  std::ofstream(Tmp + "/inc.menu")
      << "Cursor First, 1, 2, 10, 20, 30\n{ 10000000000000000000000000000000 }\nEnd\n"
         "Cursor 5, 3, 4, 40, 50, 60\n{ 02000000000000000000000000000003 }\nEnd\n"
         "Include part\n"
         "Menu Main, Blank\n\tIcon zelko\n\tBox\n\tIcon ZELKO\n\tBox\n\tEnd\n"
         "Include empty\n"
         "Menu Last, Blank\n\tEnd\n"
         "End\n";
  EvalAssign("First = 5");
  read(Tmp, "inc");
  const CursorRecord& c = CursorData[5];
  EXPECT_STREQ(c.Name, "5");
  EXPECT_EQ(c.HotX, 3);
  EXPECT_EQ(c.DefBlue, 60);
  EXPECT_EQ(c.Plane1[31][0], 0x8000) << "the bits of both definitions";
  EXPECT_EQ(c.Plane2[31][0], 0x4000);
  EXPECT_EQ(c.Plane1[31][1], 0x0001);
  EXPECT_EQ(c.Plane2[31][1], 0x0001);
  EXPECT_EQ(MenuItems[1].Icon, 1);
  EXPECT_EQ(MenuItems[2].Icon, 1) << "a name met before reuses its picture";
  EXPECT_EQ(FlexIconCount, 2);
  EXPECT_EQ(MenuIcons[1].width, 32);
  EXPECT_EQ(MenuIcons[1].depth, 24);
  EXPECT_STREQ(MenuList[1].IncludeName, "part");
  EXPECT_EQ(MenuList[2].IncludeEnded, 1);
  EXPECT_STREQ(MenuList[3].IncludeName, "empty");
  EXPECT_EQ(MenuList[3].IncludeEnded, 1);
}

TEST_F(Flex, AnEndInAnIncludedFileEndsAllReading) {
  std::ofstream(Tmp + "/stop.rest") << "Menu Main, Blank\n\tEnd\nEnd\n";
  readText("Include rest\nthis line would be error 53\n", "stop");
  EXPECT_EQ(MenuCurrent, 1);
  EXPECT_EQ(FlexDefineMode, 4);
}

TEST_F(Flex, ARowNameInTwoTablesNamesTheEarlierRow) {
  MenuFunctionRecord later[] = {TestRows[1], MENU_TABLE_END};
  MenuFunctionRecord** second = slot + 1;  // a table after the reel's
  MenuFunctionRecord* saved = *second;
  *second = later;
  testing::internal::CaptureStderr();
  readText("Menu Main, Blank\n\tlevel\n\tEnd\nEnd\n");
  const std::string printed = testing::internal::GetCapturedStderr();
  *second = saved;
  EXPECT_EQ(printed, "Duplicate menu entry : Level\n");
  EXPECT_EQ(MenuItems[0].Function, &TestRows[1]);
}

TEST_F(Flex, TitlesThatAreNotSafeFormatsAreDrawnLiterally) {
  readText(
      "Menu Main, Blank\n"
      "\tTitle Level %03d%%\n\tLevel\n"
      "\tTitle %n\n\tLevel\n"
      "\tTitle %s\n\tLevel\n"
      "\tTitle %d of %d\n\tLevel\n"
      "\tTitle %*d\n\tLevel\n"
      "\tTitle Gain %.2f\n\tGain\n"
      "\tTitle Gain %d\n\tGain\n"
      "\tTitle [%s]\n\tLabel\n"
      "\tTitle [%d]\n\tLabel\n"
      "\tEnd\nEnd\n");
  struct Case {
    int item;
    const char* shown;
  };
  const Case cases[] = {
      {0, "Level 042%"}, {1, "%n"},        {2, "%s"},         {3, "%d of %d"},
      {4, "%*d"},        {5, "Gain 1.50"}, {6, "Gain %d"},    {7, "[label]"},
      {8, "[%d]"},
  };
  for (const Case& c : cases) {
    const MenuItemRecord* item = &MenuItems[c.item];
    char out[200];
    switch (item->Function->Kind) {
      case MENU_INT: MenuFormatTitleInt(out, sizeof out, item, 42); break;
      case MENU_FLOAT: MenuFormatTitleDouble(out, sizeof out, item, 1.5); break;
      default: MenuFormatTitleText(out, sizeof out, item, label); break;
    }
    EXPECT_STREQ(out, c.shown) << c.item;
  }
}

// A file that opens but whose reads fail is reported with its name and the reason, not read
// as if it had ended there.
TEST_F(Flex, AFileThatCannotBeReadIsNamedWithTheReason) {
  fs::remove_all(Tmp + "/unread.menu");
  fs::create_directories(Tmp + "/unread.menu");
  fs::remove_all(Tmp + "/inner.folder");
  fs::create_directories(Tmp + "/inner.folder");
  fs::remove(Tmp + "/inner.failing");
  fs::create_symlink("/proc/self/mem", Tmp + "/inner.failing");  // reads give EIO
  struct Case { const char* what; std::string menu; std::string expected; };
  const Case cases[] = {
      {"the menu file a directory", "", "UNIX : Is a directory. " + Tmp + "/unread.menu"},
      {"an included file a directory", "Include folder\nMenu Main, Blank\n\tEnd\nEnd\n",
       "UNIX : Is a directory. " + Tmp + "/inner.folder"},
      {"an included file failing", "Include failing\nMenu Main, Blank\n\tEnd\nEnd\n",
       "UNIX : Input/output error. " + Tmp + "/inner.failing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string base = "unread";
    if (!c.menu.empty()) {
      base = "inner";
      std::ofstream(Tmp + "/inner.menu") << c.menu;
    }
    auto [n, text] = readError(Tmp, base);
    EXPECT_NE(n, 0);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(ERROR_FatalFlag, 1);
    ERROR_FatalFlag = 0;
  }
}

TEST_F(Flex, FilesAreFoundInTheMenuDirectoryThenInZelkoMenu) {
  const std::string empty = Tmp + "/empty", other = Tmp + "/other";
  fs::create_directories(empty);
  fs::create_directories(other);
  std::ofstream(other + "/alt.menu") << "Menu Main, Blank\n\tEnd\nEnd\n";
  setenv("ZELKO_MENU", other.c_str(), 1);
  EXPECT_EQ(readError(empty, "alt").first, 0);
  EXPECT_EQ(MenuCurrent, 1);
  unsetenv("ZELKO_MENU");
  auto [n, text] = readError(empty, "alt");
  EXPECT_NE(text.find("UNIX : No such file or directory. " + empty + "/alt.menu"),
            std::string::npos)
      << text;

  // Start-up: the installation's menu directory, or the directory the base name carries.
  const std::string base = Tmp + "/base";
  fs::create_directories(base + "/menu");
  std::ofstream(base + "/menu/default.menu") << "Menu Main, Blank\n\tEnd\nEnd\n";
  snprintf(BaseDirectory, sizeof BaseDirectory, "%s", base.c_str());
  MenuDirectory[0] = 0;
  strcpy(FlexDefault, "default");
  EvalReset();
  assignLayout();
  FlexReadDefault();
  EXPECT_EQ(std::string(MenuDirectory), base + "/menu");
  EXPECT_STREQ(MenuFileName, "default");
  EXPECT_STREQ(MenuList[MenuCurrent].Name, "Main");
  snprintf(FlexDefault, sizeof FlexDefault, "%s/alt", other.c_str());
  FlexReadDefault();
  EXPECT_EQ(std::string(MenuDirectory), other);
}

// A home too long for the start-up menu directory is refused, and the box names the directory.
TEST_F(Flex, AHomeTooLongForTheMenuDirectoryIsNamed) {
  const std::string kept = BaseDirectory, home = "/" + std::string(FlexPathSize - 4, 'z');
  ASSERT_LT(home.size(), sizeof BaseDirectory);
  snprintf(BaseDirectory, sizeof BaseDirectory, "%s", home.c_str());
  MenuDirectory[0] = 0;
  ERROR_Buffer[0] = 0;
  int n = 0;
  try {
    FlexReadDefault();
  } catch (const ErrorUnwind& e) {
    n = e.number;
  }
  snprintf(BaseDirectory, sizeof BaseDirectory, "%s", kept.c_str());
  EXPECT_EQ(n, 371);
  EXPECT_NE(std::string(ERROR_Buffer).find(" : " + home.substr(0, 40)), std::string::npos) << ERROR_Buffer;
  EXPECT_STREQ(MenuDirectory, "");
}

TEST_F(Flex, SaveWritesMode0660AndRefusesASymbolicLink) {
  const std::string dir = Tmp + "/save";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir + "/t.menu") << "Menu Main, Blank\n\tEnd\nEnd\n";
  read(dir, "t");
  MenuSave("plain");
  EXPECT_EQ(fs::status(dir + "/plain.menu").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write);

  // A save the disk cuts short keeps the file it would have replaced, and nothing beside it.
  const auto text = [](const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path).rdbuf();
    return s.str();
  };
  const std::string saved = text(dir + "/plain.menu");
  ASSERT_GT(saved.size(), 20u);
  const size_t files = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  bool refused = false;
  try {
    const FileSizeLimit limit(10);
    MenuSave("plain");
  } catch (const ErrorUnwind&) {
    refused = true;
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(text(dir + "/plain.menu"), saved);
  EXPECT_EQ(size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator())), files);

  std::ofstream(dir + "/victim") << "keep";
  fs::create_symlink(dir + "/victim", dir + "/linked.menu");
  try {
    MenuSave("linked");
    FAIL() << "a symbolic link was followed";
  } catch (const ErrorUnwind&) {
    EXPECT_NE(std::string(ERROR_Buffer).find("linked.menu"), std::string::npos) << ERROR_Buffer;
  }
  std::ifstream victim(dir + "/victim");
  std::string kept;
  victim >> kept;
  EXPECT_EQ(kept, "keep");
}

// A set that is there is replaced only when the question is answered yes (Alt held); declined
// (the pen pressed away from any item), the save ends before it writes anything: the old
// main file stays as it was and no file of the new set is made beside it.
TEST_F(Flex, AnExistingSetIsReplacedOnlyWhenConfirmed) {
  const auto text = [](const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
  };
  const std::string dir = Tmp + "/overwrite", old = "keep me\n";
  const struct {
    const char* what;
    bool alt;
    bool replaced;
  } cases[] = {
      {"Alt held", true, true},
      {"declined", false, false},
  };
  const MenuDispatchHooks dispatch = MenuDispatch;
  paint_test::AnsweringPointer::open();
  MenuDispatch.pick = [] { return int16_t(-1); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir + "/t.menu") << "Menu Main, Blank\n\tEnd\nInclude a\nEnd\n";
    std::ofstream(dir + "/t.a") << "Menu Part, Blank\n\tEnd\n";
    std::ofstream(dir + "/old.menu") << old;
    read(dir, "t");
    holdAlt(c.alt);
    paint_test::AnsweringPen::script = {false, true};  // lifted, then the press that answers
    LibraryOverwriteConfirmAborted = 0;
    MenuSave("old");
    EXPECT_EQ(LibraryOverwriteConfirmAborted, c.replaced ? 0 : 1);
    EXPECT_EQ(text(dir + "/old.menu") == old, !c.replaced);
    EXPECT_EQ(fs::exists(dir + "/old.a"), c.replaced);
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator())),
              c.replaced ? 4u : 3u);
  }
  LibraryOverwriteConfirmAborted = 0;
  paint_test::AnsweringPen::script.clear();
  paint_test::AnsweringPointer::close();
  MenuDispatch = dispatch;
}

// A set is saved whole or not at all: a save that fails in any of its files, after others
// were finished, keeps every file of the set as it was.
TEST_F(Flex, AFailedSaveKeepsEveryFileOfTheSet) {
  const auto text = [](const std::string& path) {
    std::stringstream s;
    s << std::ifstream(path).rdbuf();
    return s.str();
  };
  const auto many = [](const char* name) {
    std::string menus;
    for (int i = 0; i < 300; i++) menus += "Menu " + std::string(name) + std::to_string(i) + ", Blank\n\tEnd\n";
    return menus;
  };
  struct Case {
    const char* what;
    std::string main, a, b;  // the new set
  };
  const Case cases[] = {
      {"an include after another was finished", "Menu Main, Blank\n\tEnd\nInclude a\nInclude b\nEnd\n",
       "Menu NewA, Blank\n\tEnd\n", many("NewB")},
      {"the main file after its includes", "Menu Main, Blank\n\tEnd\nInclude a\nInclude b\n" + many("New") + "End\n",
       "Menu NewA, Blank\n\tEnd\n", "Menu NewB, Blank\n\tEnd\n"},
  };
  const std::string dir = Tmp + "/set";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir + "/t.menu") << "Menu Main, Blank\n\tEnd\nInclude a\nInclude b\nEnd\n";
    std::ofstream(dir + "/t.a") << "Menu OldA, Blank\n\tEnd\n";
    std::ofstream(dir + "/t.b") << "Menu OldB, Blank\n\tEnd\n";
    read(dir, "t");
    MenuSave("s");
    const std::string names[] = {dir + "/s.menu", dir + "/s.a", dir + "/s.b"};
    std::string old[3];
    size_t largest = 0;
    for (int i = 0; i < 3; i++) largest = std::max(largest, (old[i] = text(names[i])).size());
    ASSERT_NE(old[1].find("OldA"), std::string::npos);

    std::ofstream(dir + "/u.menu") << c.main;
    std::ofstream(dir + "/u.a") << c.a;
    std::ofstream(dir + "/u.b") << c.b;
    EvalReset();
    assignLayout();
    read(dir, "u");
    int error = 0;
    try {
      const FileSizeLimit limit(largest + 200);  // room for the small files, not the large one
      MenuSave("s");
    } catch (const ErrorUnwind& e) {
      error = e.number;
    }
    EXPECT_EQ(error, EFBIG);
    for (int i = 0; i < 3; i++) EXPECT_EQ(text(names[i]), old[i]) << names[i];
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator())), 9u)
        << "nothing is left beside the set";
  }
}

TEST_F(Flex, EveryAttributeSurvivesSaveAndRead) {
  screenW = 1920, screenH = 1080;
  fs::create_directories(Tmp + "/icons");
  fs::copy_file(ZELKO_SOURCE_PATH("/home/menu/icons/zelko.sgi"), Tmp + "/icons/zelko.sgi",
                fs::copy_options::overwrite_existing);
  std::ofstream(Tmp + "/rich.sub") << "Menu Sub, Current\n\tTitle sub\n\tBox\n\tEnd\n";
  readText(
      "FrameCenterY = 480\n"
      "Font 0, Sans, 12.5\nFont 9, Mono, 10\n"
      "Dark = 1\nColor Dark, 1, 2, 3\nColor 7, 200, 100, 50\n"
      "Frame = 2\nButton Frame\n\tActive\n\tColor Dark\n\tRect 0, 0, -1, -1\n\tRectf 1, 1, -2, -2\n"
      "\tCirc 5, 5, 3\n\tCircf 5, 5, 2\n\tTrianglef 0, 0, 5, 0, 0, 5\n\tLine 0, 0, 9, 9\n"
      "\tCanvas 2, 2, -3, -3\n\tNameAt 4, 5\n\tName\n\tSelect 0, 0, -1, -1\n\tFont 9\n"
      "\tAFont 1\n\tDither 0\n\tAFontNO 1\n\tPattern 2\nEnd\n"
      "Button 5\n\tName\nEnd\n"
      "Arrow = 3\nCursor Arrow, 4, 28, 255, 0, 0\n{ 12300000000000000000000000000321 }\n"
      "{ 03000000000000000000000000000030 }\nEnd\n"
      "GridX 2, 100\nGridY 2, 200\n"
      "Include sub\n"
      "Menu Main, Initial\n"
      "\tButton Frame, 5\n\tActive Dark\n\tInActive 7\n\tSize 80, 20\n\tLocation 100, 40\n"
      "\tTextAt 3, 4\n\tTitle one\n\tTitle two\n\tIcon zelko\n\tNoPopUp\n\tTruncateLeft\n"
      "\tHelp 12\n\tConditional\n\tPopMenu\n\tPushMenu Sub\n\tBox Sub, 5, Other\n"
      "\tTitle Level %d\n\tLevel, 4\n"
      "\tLevel, , Other\n"
      "\tLocation 200, 40\n\tMenu Sub\n"
      "\tSecret\n"
      "\tSize 400, 100\n\tReel, 3\n"
      "\tEnd\n"
      "Menu Other, Reels\n\tAbsLocation 7, 8\n\tVideo\n\tEnd\n"
      "End\n",
      "rich");
  const std::string first = dumpMenus();
  MenuSave("richsaved");
  EvalReset();
  assignLayout();
  read(Tmp, "richsaved");
  EXPECT_EQ(dumpMenus(), first);
}

// The reader lays a reel strip out by the size given: lower than wide, across the screen at
// x 10; otherwise down to 33 pixels above the bottom. A vertical strip low on the screen is
// fitted lower than wide, and must still read back vertical. The box after each strip has the
// strip's fitted size, so that it reads back with that size and not with what the writer
// wrote for the strip.
TEST_F(Flex, ReelStripsKeepTheirLayoutThroughSaveAndRead) {
  struct Case {
    int32_t screenH;
    int w, h, y;
    int16_t fittedX, fittedW, fittedH;
    int16_t movedX = -1;  // the strip moved there in the editor before the save; -1 kept
  };
  const Case cases[] = {
      {1024, 100, 600, 360, 40, 100, 631},  // the shipped strips
      {1024, 100, 600, 900, 40, 100, 91},
      {1024, 60, 600, 950, 40, 60, 41},
      {1024, 1260, 150, 800, 10, 1260, 150},  // horizontal
      {1024, 1260, 150, 800, 10, 1260, 150, 30},  // horizontal, moved sideways: back at x 10
      {480, 100, 600, 360, 40, 100, 87},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at y " << c.y << " on "
                                    << c.screenH << " lines");
    screenH = c.screenH;
    EvalReset();
    assignLayout();
    std::ostringstream text;
    text << "Menu Main, Current\n\tSize " << c.w << ", " << c.h << "\n\tLocation 40, " << c.y
         << "\n\tReel, 0\n\tSize " << c.fittedW << ", " << c.fittedH << "\n\tLocation "
         << c.fittedX << ", " << c.y << "\n\tBox\n\tEnd\nEnd\n";
    readText(text.str(), "reel");
    ASSERT_EQ(MenuItems[0].ScreenX, c.fittedX);
    ASSERT_EQ(MenuItems[0].Width, c.fittedW);
    ASSERT_EQ(MenuItems[0].Height, c.fittedH);
    const std::string first = dumpMenus();
    if (c.movedX >= 0) MenuItems[0].ScreenX = c.movedX;
    MenuSave("reelsaved");
    EvalReset();
    assignLayout();
    read(Tmp, "reelsaved");
    EXPECT_EQ(MenuItems[0].ScreenX, c.fittedX);
    EXPECT_EQ(MenuItems[0].Width, c.fittedW);
    EXPECT_EQ(MenuItems[0].Height, c.fittedH);
    if (c.movedX < 0) {
      EXPECT_EQ(dumpMenus(), first);
    }
  }
}

}  // namespace

// A colour, button or cursor is written by its name only where the name reads back as its
// number: an identifier assigned, and no other thing's name, or the number's own text. The
// others (a definition keyword, which "End = 0" would make the end of the set; an expression,
// which reads as its operands and not as the name assigned; a name two things share) are
// written as their numbers.
TEST_F(Flex, NamesAreWrittenWhereTheyReadBackAsTheirNumbers) {
  readText(
      "m = 7\n"
      "Color End, 1, 2, 3\n"
      "Color 50%m, 4, 5, 6\n"
      "Shared = 2\nColor Shared, 7, 8, 9\n"
      "Dark = 4\nColor Dark, 1, 1, 1\n"
      "Color 5, 2, 2, 2\n"
      "Light = 6\nColor Light|er, 3, 3, 3\n"
      "Button Include a\n\tName\nEnd\n"
      "Shared = 3\nButton Shared\n\tName\nEnd\n"
      "Cursor End +1, 1, 2, 3, 4, 5\n{ 10000000000000000000000000000001 }\nEnd\n"
      "Menu Main, Blank\n\tButton Shared\n\tInActive 50%m\n\tActive Dark\n\tBox\n\tEnd\n"
      "End\n",
      "names");
  ASSERT_EQ(MenuItems[0].InActiveButton, 3);
  ASSERT_EQ(MenuItems[0].InActiveColor, 1);
  ASSERT_EQ(MenuItems[0].ActiveColor, 4);
  const std::string first = dumpMenus(false);
  MenuSave("namessaved");
  EvalReset();
  assignLayout();
  read(Tmp, "namessaved");
  EXPECT_EQ(dumpMenus(false), first);
  struct Written {
    const char* what;
    const char* name;
    const char* want;
  };
  const Written cases[] = {
      {"a keyword", MenuColors[0].Name, "0"},
      {"an expression", MenuColors[1].Name, "1"},
      {"shared with a button", MenuColors[2].Name, "2"},
      {"assigned", MenuColors[4].Name, "Dark"},
      {"a number", MenuColors[5].Name, "5"},
      {"an expression that looks like a name", MenuColors[6].Name, "6"},
      {"a keyword and more", MenuButtons[0].Name, "0"},
      {"shared with a colour", MenuButtons[3].Name, "3"},
      {"a keyword in an expression", CursorData[1].Name, "1"},
  };
  for (const Written& c : cases) EXPECT_STREQ(c.name, c.want) << c.what;
}

// Included files as the writer makes them again: one that defines no menu stays empty, and
// the menus after it stay where they were, whether the same file is included again or a file
// opens another before its first menu.
TEST_F(Flex, IncludedFilesKeepTheirMenusThroughSaveAndRead) {
  std::ofstream(Tmp + "/nest.none") << "# no menu\n";
  std::ofstream(Tmp + "/nest.part") << "Menu Part, Blank\n\tEnd\nInclude none\n";
  std::ofstream(Tmp + "/nest.outer") << "Include part\nMenu Outer, Blank\n\tEnd\n";
  readText(
      "Include none\n"
      "Menu Main, Blank\n\tEnd\n"
      "Include none\n"
      "Menu Two, Blank\n\tEnd\n"
      "Include outer\n"
      "Include part\n"
      "Menu Last, Blank\n\tEnd\n"
      "End\n",
      "nest");
  const std::string first = dumpMenus();
  ASSERT_EQ(FlexMenuListCount, 7);
  MenuSave("nestsaved");
  EvalReset();
  assignLayout();
  read(Tmp, "nestsaved");
  EXPECT_EQ(dumpMenus(), first);
  std::ifstream none(Tmp + "/nestsaved.none");
  std::string text((std::istreambuf_iterator<char>(none)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("\nMenu "), std::string::npos) << text;
}

// A file included twice is read twice, and the menus are found by name at their first copy,
// the one the menu editor changes. The save writes each file once, from that copy: writing
// it again from the second copy would put back what the editor changed, and the Include
// lines of the first copy would name files nothing reads.
TEST_F(Flex, AFileIncludedTwiceIsSavedOnceFromItsFirstCopy) {
  std::ofstream(Tmp + "/twice.none") << "# no menu\n";
  std::ofstream(Tmp + "/twice.common")
      << "Menu Common, Blank\n\tLocation 10, 20\n\tLevel, 4\n\tEnd\nInclude none\n";
  readText(
      "Menu Main, Blank\n\tEnd\n"
      "Include common\n"
      "Menu Between, Blank\n\tEnd\n"
      "Include common\n"
      "End\n",
      "twice");
  ASSERT_EQ(FlexMenuListCount, 5);
  ASSERT_STREQ(MenuList[2].Name, "Common");
  ASSERT_STREQ(MenuList[4].Name, "Common");
  // The editor's move of the item, made where the menu is found.
  MenuItems[MenuList[2].First].ScreenX += 300;
  MenuSave("twicesaved");
  std::ifstream common(Tmp + "/twicesaved.common");
  const std::string text((std::istreambuf_iterator<char>(common)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\tLocation 310, 20\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Include none\n"), std::string::npos) << text;
  EvalReset();
  assignLayout();
  read(Tmp, "twicesaved");
  ASSERT_EQ(FlexMenuListCount, 5);
  EXPECT_EQ(MenuItems[MenuList[2].First].ScreenX, MenuItems[MenuList[4].First].ScreenX);
  EXPECT_EQ(MenuItems[MenuList[2].First].ScreenX - FlexOffsetX, 310);

  // A file that only the second reading reached (the first's Include of it was taken over
  // by the Include after that file) is named in the copy that is not written, so it is not
  // made either.
  std::ofstream(Tmp + "/again.part") << "Menu Part, Blank\n\tEnd\nInclude none\n";
  std::ofstream(Tmp + "/again.none") << "# no menu\n";
  readText("Include part\nInclude part\nMenu Main, Blank\n\tEnd\nEnd\n", "again");
  ASSERT_STREQ(MenuList[3].IncludeName, "none");
  fs::remove(Tmp + "/againsaved.none");
  MenuSave("againsaved");
  EXPECT_TRUE(fs::exists(Tmp + "/againsaved.part"));
  EXPECT_FALSE(fs::exists(Tmp + "/againsaved.none"));
}

// The reader takes a line of 199 characters with its newline and reads the rest of a longer
// one as a line of its own. Lines as long as that read back whole after a save: the writer's
// indent and the blanks after its commas do not push them past the limit, nor do names
// where the line gave a number or left out what the writer writes, nor a font's size of 0
// where the line gave none, nor an item's value that the line gave shorter than "%d" does.
TEST_F(Flex, LinesAtTheLengthLimitSurviveSaveAndRead) {
  const std::string a = "A" + std::string(94, 'a'), b = "B" + std::string(94, 'b');
  const std::string z = "Z" + std::string(103, 'z');  // button 0, named by its number below
  const std::string w = "W" + std::string(191, 'w');  // colour 0, without its components
  const std::string font = "F" + std::string(190, 'f');  // without its size
  const std::string sub = "S" + std::string(92, 's'), aux = "O" + std::string(92, 'o');
  const std::string menu = "M" + std::string(186, 'm'), colour = "C" + std::string(184, 'c');
  const std::string title = std::string(189, 'x') + "   ";
  const std::string saved = "S" + std::string(195, 's');  // the header that names it is longer
  const std::string lines[] = {
      a + "=1", b + "=2", colour + "=3", "Font 1," + font,
      "Color " + colour + ",1,2,3", "Color " + w,
      "Button " + a, "\tName", "End", "Button " + b, "\tName", "End",
      "Button " + z, "\tName", "End",
      "Menu Main,Blank", "Title " + title, "Button " + a + "," + b, "Inactive " + colour, "Box",
      "Button 0," + b, "Inactive 0", "Box", "Box " + sub + ",1e9," + aux,
      "Menu " + menu, "End",
      "Menu " + menu + ",Blank", "End",
      "Menu " + sub + ",Blank", "End", "Menu " + aux + ",Blank", "End",
      "End",
  };
  std::string text;
  for (const std::string& line : lines) {
    ASSERT_LE(line.size() + 1, size_t(FlexLineSize - 1)) << line;
    text += line + "\n";
  }
  readText(text, "long");
  ASSERT_STREQ(MenuItems[0].Titles[0], title.c_str());
  ASSERT_EQ(MenuItems[0].ActiveButton, 2);
  ASSERT_EQ(MenuItems[2].OwnValue, 1000000000);
  const std::string first = dumpMenus(false);
  MenuSave(saved.c_str());
  EvalReset();
  assignLayout();
  read(Tmp, saved);
  EXPECT_EQ(dumpMenus(false), first);
  EXPECT_EQ(MenuButtons[1].Name, a) << "a name that fits keeps it";
  EXPECT_STREQ(MenuColors[0].Name, "0");
  std::ifstream in(Tmp + "/" + saved + ".menu");
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written.find(w), std::string::npos) << "a name written as its number is not assigned";
  MenuFonts[1] = MenuFontEntry{};  // no font of that name opens for the tests after this one
}
