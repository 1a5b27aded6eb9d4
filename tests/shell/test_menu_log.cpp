// The pick log: the line each row kind writes, the menu name once per menu, titles used as
// formats only when they are safe ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/home.h"
#include "shell/keyboard.h"
#include "base/log.h"
#include "shell/menu.h"
#include "shell/menu_window.h"

namespace fs = std::filesystem;

namespace {

// Runs a set of picks with the log directed at a freshly emptied directory and returns the text
// written, which the tests search for expected lines. Each pick goes through Pick, which rebuilds
// the shared Item, Row and Title, has the title's format checked, then lets MenuLog write from
// PickItem and PickFunction. LogInit must follow the setting of BaseDirectory, and LogUnInit runs
// before the file is read back. Since `picks` is a plain function pointer, its lambdas capture
// nothing and take their data from the globals here.
std::string Logged(void (*picks)()) {
  const fs::path dir = fs::path(ZELKO_TEST_TMP) / "log";
  fs::remove_all(dir);
  fs::create_directories(dir);
  snprintf(BaseDirectory, sizeof BaseDirectory, "%s", dir.c_str());
  LogActive = 1;
  LogInitalise = 1;
  LogInit();
  MenuLogReset();
  picks();
  LogUnInit();
  std::ifstream in(dir / ".log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// These outlive each call of Pick because PickItem and PickFunction are left pointing at them.
MenuItemRecord Item;
MenuFunctionRecord Row;
const char* Title[1];
int32_t Word;
float Real;
char FieldText[16] = "x.menu";
// The 16 repeats the size of FieldText, so change both together.
TextFieldRecord Field = {FieldText, 16, 0, nullptr};

// Starts from a cleared item each time, so bits or status from one pick cannot reach the next. The
// format check comes after the titles and row are in place and before the line is written.
void Pick(const char* title, MenuFunctionRecord row, uint32_t bits = 0, int32_t status = 0) {
  Row = row;
  Title[0] = title;
  Item = MenuItemRecord{};
  Item.Function = &Row;
  Item.Titles = Title;
  Item.TitleCount = 1;
  Item.Bits = bits;
  // Shows up only for a pick with ITEM_OWN_VALUE: "Go" logs Go(7), while "Exit" logs no value.
  Item.OwnValue = 7;
  Item.Status = status;
  MenuCheckTitleFormats(&Item);
  PickItem = &Item;
  PickFunction = &Row;
  MenuLog();
}

MenuFunctionRecord R(const char* name, uint32_t kind, uint32_t attributes, void* data, int32_t value = 0) {
  return MenuFunctionRecord{name, kind, attributes, data, nullptr, nullptr, value, nullptr, nullptr, nullptr};
}

class PickLog : public ::testing::Test {
 protected:
  void SetUp() override {
    MenuList[1] = MenuListEntry{0, 0, "Main", nullptr, 0, 0, nullptr, 0};
    MenuList[2] = MenuListEntry{0, 0, "Other", nullptr, 0, 0, nullptr, 0};
    // The count includes entry 0, so 3 covers the two menus named at 1 and 2.
    FlexMenuListCount = 3;
    MenuCurrent = 1;
  }
  // The logged pick's item outlives the test: a later keypad drag would run along its sides.
  MenuItemRecord* const pickItem_ = PickItem;
  MenuFunctionRecord* const pickFunction_ = PickFunction;
  const int16_t menus_ = FlexMenuListCount, current_ = MenuCurrent;
  void TearDown() override {
    PickItem = pickItem_, PickFunction = pickFunction_;
    FlexMenuListCount = menus_, MenuCurrent = current_;
  }
};

TEST_F(PickLog, LineOfEachKind) {
  const std::string log = Logged([] {
    Word = 5;
    Real = 2.5f;
    Pick("Exit", R("Exit", MENU_BUTTON, 0x21a, nullptr));
    Pick("Go", R("Go", MENU_CHANGE, 0, nullptr), ITEM_OWN_VALUE);
    Pick("Name %s", R("Label", MENU_TEXT, ATTR_TITLE, const_cast<char*>("abc")));
    Pick("", R("Label", MENU_TEXT, ATTR_TITLE, const_cast<char*>("abc")));
    Pick("Rate %n", R("Label", MENU_TEXT, ATTR_TITLE, const_cast<char*>("abc")));
    Pick("File %s", R("MenuLoad", MENU_STRING, 0x28e, &Field));
    Pick("Play", R("VtrPlay", MENU_MASK, 0x200a, &Word, 4), 0, 1);
    // A toggle compares rather than masks: Word is 5, so a row value of 5 gives ON and a value of
    // 1 gives OFF, though 5 has bit 1 set.
    Pick("Debug", R("Debug", MENU_TOGGLE, 0x213, &Word, 5));
    Pick("Debug", R("Debug", MENU_TOGGLE, 0x213, &Word, 1));
    Pick("Size", R("Size", MENU_INT, ATTR_TITLE, &Word));
    Pick("Size %d", R("Size", MENU_INT, ATTR_TITLE, &Word));
    Pick("Gain %.1f", R("Gain", MENU_FLOAT, ATTR_TITLE, &Real));
    Pick("Size %d", R("Size", MENU_INT, ATTR_FORMAT, &Word));
    Pick("Size %d", R("Size", MENU_INT, ATTR_EDIT, &Word));
    Pick("Gain %.1f", R("Gain", MENU_FLOAT, ATTR_FORMAT, &Real));
    Pick("", R("Video", MENU_VIDEO, 0, nullptr));
  });
  const char* lines[] = {
      "\tMain\n",
      "\t\t[Exit]\tExit\n",
      "\t\t[Go]\tGo(7)\n",
      "\t\t[Name abc]\tLabel\n",
      "\t\t[abc]\tLabel\n",
      "\t\t[Rate %n]\tLabel\n",  // not a safe format: written as it stands
      "\t\t[File x.menu]\tMenuLoad\n",
      "\t\t[Play]\tVtrPlay(TRUE)\n",
      "\t\t[Debug]\tDebug(ON)\n",
      "\t\t[Debug]\tDebug(OFF)\n",
      "\t\t[Size]\tSize(5)\n",
      "\t\t[Size %d]\tSize(5)\n",  // neither editing nor formatting: the title as it stands
      "\t\t[Gain %.1f]\tGain(2.5)\n",
      "\t\t[Size 5]\tSize(5)\n",
      "\t\t[Size 5]\tSize\n",
      "\t\t[Gain 2.5]\tGain(2.5)\n",
  };
  // Each search starts just past the previous match, so the lines must appear in the order of the
  // picks.
  size_t at = 0;
  for (const char* line : lines) {
    const size_t found = log.find(line, at);
    // Has to stop the test here: going on with npos would wrap `at` to 0 and search from the top
    // again.
    ASSERT_NE(found, std::string::npos) << "missing " << line << "in\n" << log;
    at = found + 1;
  }
}

TEST_F(PickLog, MenuNameOncePerMenuAndNothingWhileLoggingIsOff) {
  const std::string log = Logged([] {
    Pick("A", R("A", MENU_BUTTON, 0, nullptr));
    Pick("B", R("B", MENU_BUTTON, 0, nullptr));
    MenuCurrent = 2;
    Pick("C", R("C", MENU_BUTTON, 0, nullptr));
    LogActive = 0;
    Pick("D", R("D", MENU_BUTTON, 0, nullptr));
    // Switched back on so that Logged closes the log in the state it opened it.
    LogActive = 1;
  });
  // Two picks were made in this menu, so a name written per pick would give different first and
  // last positions.
  EXPECT_EQ(log.find("\tMain\n"), log.rfind("\tMain\n"));
  EXPECT_LT(log.find("\t[B]\tB\n"), log.find("\tOther\n"));
  EXPECT_EQ(log.find("[D]"), std::string::npos);
}

}  // namespace
