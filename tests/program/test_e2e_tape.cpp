// The Tape menu in the real zelko: reached from Menu files, it shows the configured tapes
// and the current one's settings; the shipped page read through the program's tables takes a
// click at each of its rows and shows its messages in a box of its own.
#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "base/message.h"
#include "cliplib/tape.h"
#include "platform/irisgl/gl.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/numeric.h"
#include "tests/program/program_run.h"
#include "tests/program/shipped_menu_fixture.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

class TapeMenu : public ProgramRun {};

TEST_F(TapeMenu, ShowsTheConfiguredTapeAndItsSettings) {
  std::ofstream(home_ / "cfg/default.cfg", std::ios::app)
      << "Tape ZELKO, Frames file, " << (dir_ / "frames.tape").string() << ", 65536\n"
      << "Tape tar, Archive drive, /dev/nst0, 131072\n";
  const fs::path files = dir_ / "files.png", shot = dir_ / "tape.png";
  const std::string script = "idle\n" + Click(1160, 40) + "move 20 1000\nidle\nscreenshot " + files.string() +
                             "\nidle\n" + Click(940, 100) + "move 20 1000\nidle\nscreenshot " + shot.string() +
                             "\nidle\n" + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("TAPE       : Format ZELKO Device " + (dir_ / "frames.tape").string() +
                         " Block Size 65536\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("TAPE       : Format TAR Device /dev/nst0 Block Size 131072\n"), std::string::npos);
  ASSERT_TRUE(fs::exists(files)) << run.err;
  ASSERT_TRUE(fs::exists(shot)) << run.err;
  // The Tape menu is another screen than Menu files: the pick of its button changed it.
  EXPECT_NE(ReadFile(files), ReadFile(shot));
}

// The shipped Tape page drawn on the screen, its first tape configured: a click at the centre
// of an item reaches the item's row.
class TapePage : public ShippedMenuTest {
 protected:
  void SetUp() override {
    ShippedMenuTest::SetUp();
    page_ = menuNamed("Tape");
    ASSERT_GT(page_, 0);
    hooks_ = MenuDispatch;
    testing::internal::CaptureStdout();
    for (TapeStruct& t : Tape) t.configured = 0, t.loadProcess = t.saveProcess = -1, t.loadFd = t.saveFd = -1;
    TapeTotalDevices = 0;
    tapeCurDev = 0;
    const int configured = TapeConfig("Tape ZELKO, Frames file, /tmp/zelko_no_such.tape, 65536");
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(configured, 1);
    TapeInit();
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    MenuCurrent = int16_t(page_);
    MenuDisplay();
  }
  void TearDown() override {
    NumericEnd();
    KeyboardEditAbort();
    MenuDispatch = hooks_;
    PickItem = pickItem_, PickFunction = pickFunction_;
    for (TapeStruct& t : Tape) t.configured = 0;
    TapeTotalDevices = 0;
    tapeCurDev = 0;
  }
  const MenuItemRecord* item(const char* name) const { return itemNamed(page_, name); }
  // A click at the item's centre, then the keys typed into the keypad it opens: the error
  // the row raised, or 0.
  static int32_t click(const MenuItemRecord* it, const char* keys) {
    try {
      clickItem(it, keys);
    } catch (const ErrorUnwind& e) {
      return e.number ? e.number : -1;
    }
    return 0;
  }
  int page_ = -1;
  MenuDispatchHooks hooks_;
  MenuItemRecord* const pickItem_ = PickItem;
  MenuFunctionRecord* const pickFunction_ = PickFunction;
};

// The settings reach the current tape, the aborts put out their lights, a save or a load with
// no tape configured is refused, and the device path opens for typing.
TEST_F(TapePage, EachRowTakesAClickAtItsItem) {
  const struct {
    const char* name;
    const char* keys;
    bool configured;
    int32_t* value;
    int32_t before, after;
    int32_t error;
  } cases[] = {
      {"TapeFormat", "", true, &Tape[0].format, 0, 1, 0},  // the pop-up's second title
      {"TapeFileFormat", "", true, &Tape[0].fileFormat, 0, 1, 0},
      {"TapeResize", "", true, &Tape[0].resize, 0, 1, 0},
      {"TapeResizeFilter", "", true, &Tape[0].resizeFilter, 0, 1, 0},
      {"TapeBlockSize", "1024\r", true, &Tape[0].blockSize, 65536, 1024, 0},
      {"TapeLoadStartFrame", "5\r", true, &Tape[0].loadStart, 0, 4, 0},
      {"TapeLoadFrames", "3\r", true, &Tape[0].loadFrames, 0, 3, 0},
      {"TapeSaveAbort", "", true, &TapeSaveActive, 1, 0, 0},
      {"TapeLoadAbort", "", true, &TapeLoadActive, 1, 0, 0},
      {"TapeSave", "", false, nullptr, 0, 0, 631},
      {"TapeLoad", "", false, nullptr, 0, 0, 631},
  };
  MenuDispatch.popUp = [] {
    PickItem->TitleCurrent = 1;
    PickItem->Function->Value = 1;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MenuItemRecord* it = item(c.name);
    ASSERT_NE(it, nullptr);
    Tape[0].configured = c.configured;
    TapeInit();
    if (c.value) *c.value = c.before;
    EXPECT_EQ(click(it, c.keys), c.error);
    if (c.value) {
      EXPECT_EQ(*c.value, c.after);
    }
    NumericEnd();
    Tape[0].configured = 1;
  }
  const MenuItemRecord* path = item("TapeDeviceName");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(click(path, ""), 0);
  EXPECT_EQ(KeyboardAddress, static_cast<TextFieldRecord*>(path->Function->Data));
}

// What the page's rows and transfers report is shown on the page, in a box of its own clear of
// its items (without one, the box stays with the page shown before, which is not on the screen).
TEST_F(TapePage, ShowsItsMessagesInABoxOfItsOwn) {
  const MenuItemRecord* box = item("Message");
  ASSERT_NE(box, nullptr);
  for (const MenuItemRecord* it : items(page_)) {
    if (it == box || (it->Bits & ITEM_HIDDEN)) continue;
    const bool apart = it->ScreenX >= box->ScreenX + box->Width || box->ScreenX >= it->ScreenX + it->Width ||
                       it->ScreenY >= box->ScreenY + box->Height || box->ScreenY >= it->ScreenY + it->Height;
    EXPECT_TRUE(apart) << it->Function->Name;
  }
  static std::string Shown;
  Shown.clear();
  const auto drawBox = MessageDrawBox;
  const auto currentMenu = MessageCurrentMenu;
  MessageDrawBox = [](const char* text) { Shown = text; };
  MessageCurrentMenu = [] { return int32_t(MenuCurrent); };
  MessageBoxMenu = menuNamed("MenuFiles");  // the page the Tape page is entered from
  MenuDisplay();
  EXPECT_EQ(MessageBoxMenu, page_);
  EXPECT_EQ(MessageX, box->ScreenX);
  EXPECT_EQ(MessageY, box->ScreenY);
  MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  MessageDisplay(0, "TAPE : NO TAPE");
  EXPECT_EQ(Shown, "TAPE : NO TAPE");
  MessageClear();
  MessageDrawBox = drawBox;
  MessageCurrentMenu = currentMenu;
  MessageBoxMenu = -1;
}

}  // namespace
