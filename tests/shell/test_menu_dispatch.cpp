// The dispatch sequence of each row kind: which steps a pick runs, in which order, for a
// table of attribute and item bits, with the picker, drawing, log and waits recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/irisgl/gl.h"
#include "base/error.h"
#include "base/message.h"
#include "base/numeric_record.h"
#include "platform/process/process.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "tests/shell/menu_stack.h"

namespace {

std::vector<std::string> Trace;
int16_t Picked = -1;

void Note(const char* step) { Trace.push_back(step); }
void Action() { Note("action"); }
void Second() { Note("second"); }
void ClearsConditional() {
  Note("action");
  MenuConditionalFlag = 0;
}

std::string Joined() {
  std::string s;
  for (const auto& t : Trace) s += (s.empty() ? "" : " ") + t;
  return s;
}

int32_t Word = 0;
float Real = 0;
char Text[16] = "abc";
TextFieldRecord Field = {Text, int16_t(sizeof Text), 0, nullptr};

constexpr int16_t Picks = 10;  // the picked item, first of menu 1
constexpr int16_t Other = 11;  // a second item of the same menu
constexpr int16_t Sub = 2;     // the sub-menu's number
constexpr int16_t Pushed = 3;  // the menu an ITEM_PUSH item switches to

class Dispatch : public ::testing::Test {
 protected:
  MenuFunctionRecord row{};
  MenuFunctionRecord end{};

  void SetUp() override {
    Trace.clear();
    Word = 0;
    Real = 0;
    MenuDispatch.pick = [] { return Picked; };
    MenuDispatch.redisplay = [] { Note("redisplay"); };
    MenuDispatch.updateItem = [](MenuItemRecord*, int32_t) { Note("item"); };
    MenuDispatch.update = [](const void*, int32_t) { Note("data"); };
    MenuDispatch.add = [](uint16_t) { Note("add"); };
    MenuDispatch.log = [] { Note("log"); };
    MenuDispatch.waitOff = [] { Note("wait"); };
    MenuDispatch.popUp = [] { Note("popup"); };
    MenuDispatch.clearStatus = [] { Note("clear"); };
    Picked = Picks;
    end = MENU_TABLE_END;
    for (int m = 1; m <= 3; m++) MenuList[m] = MenuListEntry{uint16_t(10 * m), 0, "M", nullptr, 0, 0, nullptr, 0};
    FlexMenuListCount = 4;
    MenuCurrent = 1;
    MenuStackPointer = 0;
    MenuReprocessItem = 0;
    MenuReDraw = 0;
    MenuConfirmFlag = 0;
    MenuConfirmFunction = nullptr;
    for (int i = 0; i < 40; i++) MenuItems[i] = MenuItemRecord{};
    MenuItems[Picks].Function = &row;
    MenuItems[Other].Function = &row;
    MenuItems[Other].Status = 1;
    MenuItems[12].Function = &end;
    for (int m = 2; m <= 3; m++) MenuItems[10 * m].Function = &end;
  }

  // The picked item outlives the pick: a later keypad drag would run along its sides.
  MenuItemRecord* const pickItem_ = PickItem;
  MenuFunctionRecord* const pickFunction_ = PickFunction;
  KeptMenuStack menuStack_;  // the menus these tests push and return to
  void TearDown() override {
    // An edit row opens the keypad with the row's action as its check: closed here, with this
    // test's hooks, it calls no later test's row.
    NumericEnd();
    // The items point at this test's rows, which go with it.
    for (int i = 0; i < 40; i++) MenuItems[i] = MenuItemRecord{};
    MenuDispatch = MenuDispatchHooks();
    PickItem = pickItem_, PickFunction = pickFunction_;
  }

  MenuItemRecord& item() { return MenuItems[Picks]; }
};

struct Case {
  const char* name;
  uint32_t kind;
  uint32_t attributes;
  uint32_t bits;
  int32_t option;
  const char* trace;
  int32_t result;
};

// Rows with an action and a second action; items with a sub-menu where `bits` asks for
// one (ITEM_PUSH items switch to menu Pushed).
const Case Cases[] = {
    {"ButtonExitRow", MENU_BUTTON, 0x21a, 0, 0, "log item action redisplay second wait", 1},
    {"ButtonPlain", MENU_BUTTON, 0, 0, 0, "log action second", 1},
    {"ButtonExclusiveUpdatesData", MENU_BUTTON, ATTR_EXCLUSIVE | ATTR_UPDATE_DATA, 0, 0,
     "log clear data action second", 1},
    {"ButtonExclusiveInOptionPassIsPutOff", MENU_BUTTON, ATTR_EXCLUSIVE, 0, 1, "log", 2},
    {"ButtonInOptionPassRuns", MENU_BUTTON, ATTR_REDISPLAY, 0, 1, "log action redisplay second", 1},
    {"ButtonPops", MENU_BUTTON, 0, ITEM_POP, 0, "log action redisplay second", 1},
    {"ButtonPushes", MENU_BUTTON, ATTR_REDISPLAY, ITEM_PUSH, 0,
     "log action redisplay redisplay second", 1},
    {"ButtonConditionalReturns", MENU_BUTTON, 0, ITEM_CONDITIONAL, 0, "log action redisplay second", 1},
    {"ChangeRuns", MENU_CHANGE, 0x282, 0, 0, "log clear action second wait", 1},
    {"ChangeInOptionPassIsRefused", MENU_CHANGE, 0x282, 0, 1, "log", 2},
    {"TextUpdates", MENU_TEXT, ATTR_UPDATE_ITEM | ATTR_REDISPLAY, 0, 0,
     "item action redisplay second log", 1},
    {"TextExclusiveInOptionPassIsRefused", MENU_TEXT, ATTR_EXCLUSIVE, 0, 1, "", 2},
    {"StringEditLogsBeforeRedisplay", MENU_STRING, ATTR_EDIT | ATTR_REDISPLAY, 0, 0,
     "action log redisplay second", 1},
    {"ToggleSetsAndRedraws", MENU_TOGGLE, 0x21b, 0, 0, "item action log redisplay second wait", 1},
    {"TogglePops", MENU_TOGGLE, ATTR_SET, ITEM_POP, 0, "action log redisplay second", 1},
    {"MaskUpdatesData", MENU_MASK, ATTR_SET | ATTR_UPDATE_DATA, 0, 0, "data action log second", 1},
    {"IntStores", MENU_INT, 0x213, 0, 0, "action log redisplay second wait", 1},
    {"IntPushIsIgnored", MENU_INT, ATTR_SET, ITEM_PUSH, 0, "action log second", 1},
    // The row's action becomes the keypad's check function, which the opening keypad calls.
    {"IntEditHandsOverToTheKeypad", MENU_INT, 0x226, 0, 0, "action log wait", 1},
    {"FloatStores", MENU_FLOAT, ATTR_SET | ATTR_UPDATE_ITEM, 0, 0, "item action log second", 1},
    {"ColorRuns", MENU_COLOR, ATTR_UPDATE_ITEM | ATTR_REDISPLAY, 0, 0,
     "log item action redisplay second", 1},
    {"VideoDoesNothing", MENU_VIDEO, 0x2ff, 0, 0, "", 1},
};

class DispatchKinds : public Dispatch, public ::testing::WithParamInterface<Case> {};

TEST_P(DispatchKinds, RunsTheStepsOfItsKindInOrder) {
  const Case& c = GetParam();
  row = MenuFunctionRecord{"Row", c.kind, c.attributes, nullptr, Action, Second, 4, nullptr, nullptr, nullptr};
  if (c.kind == MENU_TOGGLE || c.kind == MENU_MASK || c.kind == MENU_INT) row.Data = &Word;
  if (c.kind == MENU_FLOAT) row.Data = &Real;
  if (c.kind == MENU_STRING) row.Data = &Field;
  // An edit row carries the bounds the keypad opens its value with.
  static NumericRecord Bounds{{0}, {0}, {9}, 1};
  if (c.attributes & ATTR_EDIT) row.SecondAction.Record = &Bounds;
  item().Bits = c.bits;
  item().SubMenuPush = Pushed;
  if (c.bits & (ITEM_POP | ITEM_CONDITIONAL)) {
    MenuStackPointer = 1;
    MenuStack[1].Menu = Sub;
  }
  EXPECT_EQ(MenuCheckCommon(c.option), c.result);
  EXPECT_EQ(Joined(), c.trace);
  KeyboardClear();
}

INSTANTIATE_TEST_SUITE_P(Table, DispatchKinds, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dispatch, ValuesAreStoredByKind) {
  struct {
    uint32_t kind;
    uint32_t bits;
    int32_t own;
    int32_t word;
    int32_t wantWord;
  } cases[] = {
      {MENU_TOGGLE, 0, 0, 0, 1},            // toggles exclusive-or 1, whatever Value is
      {MENU_TOGGLE, 0, 0, 1, 0},
      {MENU_MASK, 0, 0, 0x5, 0x1},          // masks exclusive-or Value (4)
      {MENU_INT, 0, 0, 9, 4},               // choice rows store Value
      {MENU_INT, ITEM_OWN_VALUE, 7, 9, 7},  // or the item's own value
  };
  for (const auto& c : cases) {
    row = MenuFunctionRecord{"Row", c.kind, ATTR_SET, &Word, nullptr, nullptr, 4, nullptr, nullptr, nullptr};
    item().Bits = c.bits;
    item().OwnValue = c.own;
    Word = c.word;
    MenuCheckCommon(0);
    EXPECT_EQ(Word, c.wantWord) << "kind " << c.kind;
  }
  row = MenuFunctionRecord{"Row", MENU_FLOAT, ATTR_SET, &Real, nullptr, nullptr, 3, nullptr, nullptr, nullptr};
  item().Bits = 0;
  MenuCheckCommon(0);
  EXPECT_EQ(Real, 3.0f);
}

TEST_F(Dispatch, PutOffButtonRunsOnTheNextPassWhateverIsUnderThePointer) {
  row = MenuFunctionRecord{"Row", MENU_BUTTON, ATTR_EXCLUSIVE, nullptr, Action, nullptr, 0, nullptr, nullptr, nullptr};
  EXPECT_EQ(MenuCheckCommon(1), 2);
  EXPECT_EQ(MenuReprocessItem, Picks);
  EXPECT_EQ(MenuReDraw, 1);
  Picked = -1;  // nothing under the pointer now
  Trace.clear();
  EXPECT_EQ(MenuCheckCommon(0), 1);
  // The redraw it asked for comes first.
  EXPECT_EQ(Joined(), "log clear redisplay action");
  EXPECT_EQ(MenuReprocessItem, 0);
}

TEST_F(Dispatch, NothingPickedDispatchesNothing) {
  Picked = -1;
  EXPECT_EQ(MenuCheckCommon(0), 0);
  EXPECT_EQ(Joined(), "");
}

TEST_F(Dispatch, ConditionalButtonStaysWhenItsActionSaysSo) {
  row = MenuFunctionRecord{"Row", MENU_BUTTON, 0, nullptr, ClearsConditional, nullptr, 0, nullptr, nullptr, nullptr};
  item().Bits = ITEM_CONDITIONAL;
  MenuStackPointer = 1;
  MenuStack[1].Menu = Sub;
  MenuCheckCommon(0);
  EXPECT_EQ(MenuCurrent, 1);
  EXPECT_EQ(MenuStackPointer, 1);
  // Without the action's say, it returns to the previous menu.
  row.Action = Action;
  MenuCheckCommon(0);
  EXPECT_EQ(MenuCurrent, Sub);
  EXPECT_EQ(MenuStackPointer, 0);
}

TEST_F(Dispatch, ChangeAndPushSwitchMenus) {
  row = MenuFunctionRecord{"Row", MENU_CHANGE, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  item().SubMenu = Sub;
  MenuCheckCommon(0);
  EXPECT_EQ(MenuCurrent, Sub);
  EXPECT_EQ(MenuStackPointer, 0);  // a change does not save the menu

  MenuCurrent = 1;
  row = MenuFunctionRecord{"Row", MENU_BUTTON, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  item().SubMenu = 0;
  item().Bits = ITEM_PUSH;
  item().SubMenuPush = Pushed;
  MenuCheckCommon(0);
  EXPECT_EQ(MenuCurrent, Pushed);
  EXPECT_EQ(MenuStackPointer, 1);
  EXPECT_EQ(MenuStack[1].Menu, 1);
}

// A module's start, run by the action of the item that opens its menu, installs its key
// handlers: they stay with the pushed menu, and the menu left gets its own back on return.
// The same when the action pushes the module's page by name after the start.
void CallerKeys(int16_t) {}
void ModuleKeys(int16_t) {}
void StartsModule() { KeyboardSet(ModuleKeys, ModuleKeys); }
void StartsModuleThenPushesItsPage() {
  const MenuKeyboardHandlers caller = MenuKeyboardHandlersNow();
  StartsModule();
  PushMenuByName("Page", caller);
}

TEST_F(Dispatch, APushedModuleKeepsTheKeyHandlersItsStartInstalledAndTheCallerGetsItsOwnBack) {
  const struct {
    const char* name;
    uint32_t kind;
    uint32_t bits;
    void (*action)();
  } cases[] = {
      {"button pushes", MENU_BUTTON, ITEM_PUSH, StartsModule},
      {"text pushes", MENU_TEXT, ITEM_PUSH, StartsModule},
      {"toggle pushes", MENU_TOGGLE, ITEM_PUSH, StartsModule},
      {"action pushes by name", MENU_BUTTON, 0, StartsModuleThenPushesItsPage},
  };
  MenuList[Pushed].Name = "Page";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MenuCurrent = 1;
    MenuStackPointer = 0;
    KeyboardSet(CallerKeys, CallerKeys);
    row = MenuFunctionRecord{"Row", c.kind, 0, nullptr, c.action, nullptr, 0, nullptr, nullptr, nullptr};
    item().Bits = c.bits;
    item().SubMenuPush = Pushed;
    MenuCheckCommon(0);
    ASSERT_EQ(MenuCurrent, Pushed);
    EXPECT_EQ(KeyboardEventFunction, &ModuleKeys);
    EXPECT_EQ(KeyboardInputFunction, &ModuleKeys);
    KeyboardClear();  // the module's end
    PushMenu(-1);
    EXPECT_EQ(MenuCurrent, 1);
    EXPECT_EQ(KeyboardEventFunction, &CallerKeys);
    EXPECT_EQ(KeyboardInputFunction, &CallerKeys);
  }
  KeyboardClear();
}

TEST_F(Dispatch, ExclusiveAndStatus) {
  // The real clearing: every item's state goes to 0; the picked button is 1 while its
  // action runs and 0 afterwards.
  MenuDispatch.clearStatus = MenuClearStatus;
  static int32_t during = -1;
  during = -1;
  row = MenuFunctionRecord{"Row", MENU_BUTTON, ATTR_EXCLUSIVE, nullptr,
                           +[] { during = MenuItems[Picks].Status; }, nullptr, 0, nullptr, nullptr, nullptr};
  MenuCheckCommon(0);
  EXPECT_EQ(during, 1);
  EXPECT_EQ(item().Status, 0);
  EXPECT_EQ(MenuItems[Other].Status, 0);
}

TEST_F(Dispatch, SeveralTitles) {
  static const char* titles[] = {"One", "Two", "Three"};
  row = MenuFunctionRecord{"Row", MENU_BUTTON, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                           [](int32_t stage) { Note(stage == 1 ? "ghost1" : "ghost2"); }};
  item().Titles = titles;
  item().TitleCount = 3;
  item().TitleCurrent = 2;
  item().Bits = ITEM_NO_POPUP;
  MenuCheckCommon(0);
  EXPECT_EQ(item().TitleCurrent, 0);  // the next title, around the end
  EXPECT_EQ(row.Value, 0);
  EXPECT_EQ(Joined(), "ghost1 ghost2 log");
  Trace.clear();
  item().Bits = 0;
  MenuCheckCommon(0);
  EXPECT_EQ(Joined(), "ghost1 popup ghost2 log");
}

TEST_F(Dispatch, PendingConfirmationEndsWithTheNextPick) {
  row = MenuFunctionRecord{"Row", MENU_BUTTON, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  MenuConfirmFlag = 1;
  MenuCheckCommon(0);
  EXPECT_EQ(MenuConfirmFlag, 0);
  // A put-off pick leaves it pending.
  row.Attributes = ATTR_EXCLUSIVE;
  MenuConfirmFlag = 1;
  MenuCheckCommon(1);
  EXPECT_EQ(MenuConfirmFlag, 1);
}

TEST_F(Dispatch, ConfirmRowCountsOnlyWhenAConfirmationIsPending) {
  MenuWireEngineRows();
  MenuFunctionRecord* confirm = nullptr;
  for (MenuFunctionRecord* r = MenuMenuFunctions; r->Name[0]; r++)
    if (!strcmp(r->Name, "Confirm")) confirm = r;
  ASSERT_NE(confirm, nullptr);
  static int ran = 0;
  ran = 0;
  MenuConfirmFlag = 1;
  MenuConfirmFunction = [] { ran++; };
  MenuConfirmPressedFlag = 0;
  confirm->Action();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(MenuConfirmPressedFlag, 1);
  EXPECT_EQ(MenuConfirmFlag, 0);
  EXPECT_EQ(MenuConfirmFunction, nullptr);
}


// The confirmation waits on a pen that reads as its script says, then stays lifted; what each
// press picks comes from the test.
std::deque<int16_t> PickQueue;
std::deque<bool> PenDown;
class ScriptedPen : public PointerTablet {
 public:
  const char* name() const override { return "Scripted pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    bool down = false;
    if (!PenDown.empty()) down = PenDown.front(), PenDown.pop_front();
    *x = 10, *y = 10, *pressure = down ? 1000 : 0;
    return true;
  }
};

int32_t InnerAnswer = -1;
void AsksItsOwnConfirmation() { InnerAnswer = MenuCheckConfirm(nullptr); }

class Confirmation : public Dispatch {
 protected:
  static constexpr int16_t Asks = Picks, Confirm = Other, Plain = 13;
  MenuFunctionRecord plain_{"Plain", MENU_BUTTON, 0x202, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  void SetUp() override {
    Dispatch::SetUp();
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> {
      return std::make_unique<ScriptedPen>();
    };
    PointerDevice = -1;
    PointerNap = [](long) { return sginap(0); };
    PointerInit();
    MenuWireEngineRows();
    for (MenuFunctionRecord* r = MenuMenuFunctions; r->Name[0]; r++)
      if (!strcmp(r->Name, "Confirm")) MenuItems[Confirm].Function = r;
    ASSERT_NE(MenuItems[Confirm].Function, &row);
    MenuItems[Confirm].Status = 0;
    MenuItems[Plain].Function = &plain_;
    row = MenuFunctionRecord{"Asks", MENU_BUTTON, 0x202, nullptr, AsksItsOwnConfirmation, nullptr, 0, nullptr, nullptr, nullptr};
    MenuDispatch.pick = [] {
      if (PickQueue.empty()) return int16_t(-1);
      const int16_t n = PickQueue.front();
      PickQueue.pop_front();
      return n;
    };
    InnerAnswer = -1;
  }
  void TearDown() override {
    PointerUnInit();
    PointerTabletOpen = PointerTabletOpenDefault;
    PointerNap = sginap;
    PointerDevice = -1;
    PickQueue.clear();
    PenDown.clear();
    Dispatch::TearDown();
  }
};

// Only the wait's own "Confirm" confirms it: another item picked during the wait that asks and
// gets its own confirmation leaves this one unconfirmed.
TEST_F(Confirmation, OnlyItsOwnConfirmCounts) {
  const struct {
    const char* name;
    std::deque<int16_t> picks;
    int presses;
    int32_t outer, inner;
  } cases[] = {
      {"Confirm picked", {Confirm}, 1, 1, -1},
      {"another item confirmed", {Asks, Confirm}, 2, 0, 1},
      {"another item not confirmed", {Asks, Plain}, 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PickQueue = c.picks;
    // Each wait reads the pen lifted, then pressed.
    PenDown.clear();
    for (int i = 0; i < c.presses; i++) PenDown.insert(PenDown.end(), {false, true});
    InnerAnswer = -1;
    EXPECT_EQ(MenuCheckConfirm(nullptr), c.outer);
    EXPECT_EQ(InnerAnswer, c.inner);
    EXPECT_EQ(MenuConfirmFlag, 0);
    EXPECT_TRUE(PickQueue.empty());
    EXPECT_TRUE(PenDown.empty());
  }
}

void ShowsItsOwnMessage() { std::snprintf(MessageBuffer, sizeof MessageBuffer, "%s", "FRAMES WRITTEN : 12"); }

// The question asked before a wait leaves the message box once it is answered, whichever
// item answers it; a message shown meanwhile by the item picked stays in its place.
TEST_F(Confirmation, AnAnsweredQuestionLeavesTheMessageBox) {
  MenuFunctionRecord shows{"Shows", MENU_BUTTON, 0x202, nullptr, ShowsItsOwnMessage, nullptr, 0, nullptr, nullptr, nullptr};
  constexpr int16_t Shows = 14;
  MenuItems[Shows].Function = &shows;
  const struct {
    const char* name;
    bool only;
    std::deque<int16_t> picks;
    int presses;
    int32_t answer;
    const char* left;
  } cases[] = {
      {"Confirm picked", false, {Confirm}, 1, 1, ""},
      {"another item picked", false, {Plain}, 1, 0, ""},
      {"an item that asks its own", false, {Asks, Plain}, 2, 0, ""},
      {"an item that shows a message", false, {Shows}, 1, 0, "FRAMES WRITTEN : 12"},
      {"Confirm picked, only Confirm acting", true, {Confirm}, 1, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::snprintf(MessageBuffer, sizeof MessageBuffer, "%s", "ERASE ALL REELS ?");
    PickQueue = c.picks;
    PenDown.clear();
    for (int i = 0; i < c.presses; i++) PenDown.insert(PenDown.end(), {false, true});
    EXPECT_EQ(c.only ? MenuCheckConfirmOnly(nullptr) : MenuCheckConfirm(nullptr), c.answer);
    EXPECT_STREQ(MessageBuffer, c.left);
    EXPECT_TRUE(PickQueue.empty());
  }
  MessageClear();
}

TEST_F(Dispatch, ModalFilterOnlyTakesItemsBoundToItsData) {
  row = MenuFunctionRecord{"Row", MENU_TOGGLE, 0, &Word, Action, nullptr, 1, nullptr, nullptr, nullptr};
  int32_t other = 0;
  EXPECT_EQ(MenuCheckModalCommon(0, &other), 0);
  EXPECT_EQ(Joined(), "");
  EXPECT_EQ(MenuCheckModalCommon(0, &Word), 1);
  EXPECT_EQ(Joined(), "action log");
}

// A module called on behalf of another returns to the caller's menu once, whether or not the
// item that leaves it returns there itself.
TEST_F(Dispatch, LeavingACalledModuleReturnsToTheCallersMenuOnce) {
  row = MenuFunctionRecord{"Row", MENU_BUTTON, 0, nullptr, MenuReturnToCaller, nullptr, 0, nullptr, nullptr, nullptr};
  for (uint32_t bits : {uint32_t(ITEM_POP), 0u}) {
    MenuStackPointer = 0;
    MenuCurrent = 1;
    PushMenu(Sub);     // the caller's menu
    PushMenu(Pushed);  // the called module's
    item().Bits = bits;
    MenuCheckCommon(0);
    EXPECT_EQ(MenuCurrent, Sub) << "item bits " << bits;
    EXPECT_EQ(MenuStackPointer, 1) << "item bits " << bits;
  }
}

TEST_F(Dispatch, MenuStack) {
  static void (*const idle)() = [] {};
  IdleFunction = idle;
  PushMenu(Sub);
  EXPECT_EQ(MenuCurrent, Sub);
  EXPECT_EQ(IdleFunction, nullptr);  // a menu starts with no idle function
  PushMenu(Sub);                     // the current menu: nothing saved
  EXPECT_EQ(MenuStackPointer, 1);
  PushMenu(-1);
  EXPECT_EQ(MenuCurrent, 1);
  EXPECT_EQ(IdleFunction, idle);
  IdleFunction = nullptr;
  // Returning with no saved menu is error 351; a twentieth saved menu error 350.
  try {
    PushMenu(-1);
    ADD_FAILURE() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 351);
  }
  for (int i = 0; i < 19; i++) PushMenu(int16_t(i % 2 ? 1 : Sub));
  try {
    PushMenu(Pushed);
    ADD_FAILURE() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 350);
  }
}

TEST_F(Dispatch, UnknownKindIsAnError) {
  row = MenuFunctionRecord{"Row", 3, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  try {
    MenuCheckCommon(0);
    ADD_FAILURE() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 355);
  }
}

// A report raised while the menu is picked (a row of a kind that cannot be picked, after
// an item that was hit) leaves pick mode and puts the picked item back.
TEST_F(Dispatch, ReportWhilePickingLeavesPickModeAndThePickedItem) {
  unsetenv("DISPLAY");
  irisgl::setScreenSize(320, 240);
  const int32_t gid = GraphicsInitFlag ? 0 : winopen("pick");
  const int32_t graphicsUp = GraphicsInitFlag;
  GraphicsInitFlag = 1;
  MenuFunctionRecord hit{"Hit", MENU_BUTTON, 0, nullptr, nullptr, nullptr, 0, nullptr,
                         [] { rectfi(-5000, -5000, 5000, 5000); }, nullptr};
  row = MenuFunctionRecord{"Row", 99, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  MenuItems[Picks].Function = &hit;
  MenuItems[Other].Function = &row;
  PickItem = &MenuItems[12];
  PickFunction = &end;
  try {
    MenuPick();
    ADD_FAILURE() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 354);
  }
  EXPECT_EQ(PickItem, &MenuItems[12]);
  EXPECT_EQ(PickFunction, &end);
  short probe[100] = {};
  EXPECT_EQ(endpick(probe), 0);  // pick mode is off: no hit is left to report
  GraphicsInitFlag = graphicsUp;
  if (gid) winclose(gid);
}


// A numeric field picked without a drag opens the keypad, which takes the keys from then on; a
// text field picked later takes them back. The keys reach the handlers as the main loop routes
// them. Scripts: 'I' picks the numeric field (its keypad as a sub-menu when the case says so),
// 'J' a second numeric field with no sub-menu, 'S' the text field, 'E' the keypad's Enter key;
// any other character is a key.
class KeypadAndText : public Dispatch {
 protected:
  static constexpr int16_t Number = Picks, Words = Other, Second = 14, EnterKey = 15;
  NumericRecord number_{{0}, {0}, {99}, 1};
  NumericRecord second_{{0}, {0}, {99}, 1};
  char text_[16] = "abc";
  TextFieldRecord field_{text_, int16_t(sizeof text_), 0, nullptr};
  MenuFunctionRecord numberRow_{"Number", MENU_INT, ATTR_EDIT, &number_, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  MenuFunctionRecord secondRow_{"Second", MENU_INT, ATTR_EDIT, &second_, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  MenuFunctionRecord textRow_{"Words", MENU_STRING, ATTR_EDIT | ATTR_KEEP_TEXT, &field_, nullptr, nullptr, 0,
                              nullptr, nullptr, nullptr};
  EntryWidgetInput entry_ = EntryInput;
  void SetUp() override {
    Dispatch::SetUp();
    // The real redraw clears the request it acts on.
    MenuDispatch.redisplay = [] {
      Note("redisplay");
      MenuReDraw = 0;
    };
    EntryInput = {[] { return int16_t(0); }, [] {}, [](int32_t) {}};  // the pen is up
    KeyboardMenuStatus = nullptr;  // no edit is open, whatever an earlier test left
    KeyboardAsciiUpper = 0;        // and the letters are typed as they are
    for (MenuFunctionRecord* r = KeyboardMenuFunctions; r->Name[0]; r++)
      if (!strcmp(r->Name, "KeyboardAsciiUpper")) r->Action();
    MenuItems[Number].Function = &numberRow_;
    MenuItems[Words].Function = &textRow_;
    MenuItems[Words].Status = 0;
    MenuItems[Second].Function = &secondRow_;
    MenuItems[EnterKey].Function = &NumericMenuFunctions[0];
    ASSERT_STREQ(NumericMenuFunctions[0].Name, "NumericEnter");
  }
  void TearDown() override {
    KeyboardEditAbort();
    KeyboardMenuStatus = nullptr;
    Dispatch::TearDown();
    EntryInput = entry_;
  }
  // Runs the script; the redraws each step made, one digit a step.
  std::string run(const char* script) {
    std::string redraws;
    for (const char* c = script; *c; c++) {
      Trace.clear();
      const int16_t picks[] = {Number, Second, Words, EnterKey};
      if (*c == 'D') {
        // The field picked and the pen dragged along it over two polls.
        static int polls;
        polls = 0;
        const EntryWidgetInput up = EntryInput;
        EntryInput.read = [] {
          PointerX = int16_t(PointerX + 40);  // along the field, whichever way it lies
          PointerY = int16_t(PointerY + 40);
          return int16_t(++polls <= 2);
        };
        const int16_t pressure = PointerPressure;
        PointerPressure = 25;  // a step a pixel
        Picked = Number;
        EXPECT_EQ(MenuCheckCommon(0), MenuHandled) << *c;
        EntryInput = up;
        PointerPressure = pressure;
      } else if (const char* at = strchr("IJSE", *c)) {
        Picked = picks[at - "IJSE"];
        EXPECT_EQ(MenuCheckCommon(0), MenuHandled) << *c;
      } else if (NumericInputFunction) {
        NumericInputFunction(*c);
      } else {
        KeyboardInput(*c);
      }
      redraws += char('0' + std::count(Trace.begin(), Trace.end(), "redisplay"));
    }
    return redraws;
  }
};

TEST_F(KeypadAndText, KeysGoToTheFieldPickedLast) {
  const struct {
    const char* script;
    int32_t number;
    const char* text;
  } cases[] = {
      {"I7\r", 7, "abc"},
      {"IS7\r", 0, "abc7"},
      {"I4Sx", 4, "abcx"},  // what was typed before the text pick is stored
      {"SxI5\r", 5, "abcx"},
      {"I4Sx\r7", 4, "abcx7"},  // a Return in the text is the text's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    number_.Value = 0;
    snprintf(text_, sizeof text_, "abc");
    run(c.script);
    EXPECT_EQ(number_.Value, c.number);
    EXPECT_STREQ(text_, c.text);
    EXPECT_EQ(NumericInputFunction, nullptr);
    KeyboardEditAbort();
    NumericEnd();
  }
}

// A keypad shown as its field's sub-menu is drawn when the pick opens it and erased when it
// ends, however it ends, a drag that steps the field at once too ('D': what the steps redraw
// meanwhile shows the keypad); one that is not shown leaves the redraws as they were.
TEST_F(KeypadAndText, AShownKeypadIsDrawnWhenItOpensAndErasedWhenItEnds) {
  const struct {
    const char* script;
    bool subMenu;
    const char* redraws;  // per step
    int32_t number;
  } cases[] = {
      {"I27\r", true, "1001", 27},
      {"I2E", true, "101", 2},   // the keypad's own Enter key
      {"I2J", true, "101", 2},   // another field without a keypad
      {"I2I", true, "101", 2},   // the same field again
      {"I2S", true, "101", 2},   // a text field
      {"D", true, "1", 80},      // dragged 40 pixels twice
      {"I27\r", false, "0000", 27},
      {"I2J\r", false, "0000", 2},
      {"D", false, "0", 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.script) + (c.subMenu ? " shown" : " hidden"));
    number_.Value = 0;
    second_.Value = 0;
    MenuItems[Number].SubMenu = c.subMenu ? Sub : 0;
    MenuReDraw = 0;
    EXPECT_EQ(run(c.script), c.redraws);
    EXPECT_EQ(number_.Value, c.number);
    KeyboardEditAbort();
    NumericEnd();
  }
}

// A name field and its Enter item, drawn: on a page reached without a push (menu 1), the field
// either redrawn by its pick or not; and in a name-edit menu pushed for it (menu Sub), whose
// Enter item returns. Return ends the edit as the Enter item does, the change function runs
// once, and only the pushed menu goes back to its caller. Scripts: 'P' picks the field that
// is not redrawn, 'R' the redrawn one, 'E' the Enter item; any other character is a key.
class NameField : public Dispatch {
 protected:
  static constexpr int16_t Plain = Picks, Redrawn = Other, Enter = 12, PushedField = 20,
                           PushedEnter = 21;
  static inline int Changes = 0;
  static inline std::string Changed;
  char text_[16] = "";
  TextFieldRecord field_{text_, int16_t(sizeof text_), 0, [](char* t) {
                           Changes++;
                           Changed = t;
                         }};
  static constexpr uint32_t Edit = ATTR_TITLE | ATTR_EDIT | ATTR_KEEP_TEXT;
  MenuFunctionRecord plainRow_{"Plain", MENU_STRING, Edit, &field_, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  MenuFunctionRecord redrawnRow_{"Redrawn", MENU_STRING, Edit | ATTR_REDISPLAY, &field_, nullptr, nullptr, 0,
                                 nullptr, nullptr, nullptr};
  int32_t gid_ = 0;
  const int32_t graphicsUp_ = GraphicsInitFlag;

  void SetUp() override {
    Dispatch::SetUp();
    unsetenv("DISPLAY");
    if (!GraphicsInitFlag) {
      irisgl::setScreenSize(320, 240);
      gid_ = winopen("name");
      RGBmode();
      doublebuffer();
      gconfig();
    }
    GraphicsInitFlag = 1;
    MenuDispatch.redisplay = MenuDisplay;
    MenuList[Sub].Name = "NameEdit";
    KeyboardMenuStatus = nullptr;
    KeyboardAsciiUpper = 0;
    for (MenuFunctionRecord* r = KeyboardMenuFunctions; r->Name[0]; r++)
      if (!strcmp(r->Name, "KeyboardAsciiUpper")) r->Action();
    MenuFunctionRecord* enter = KeyboardMenuFunctions;
    while (strcmp(enter->Name, "EnterKeyboard")) enter++;
    MenuItems[Plain].Function = &plainRow_;
    MenuItems[Redrawn].Function = &redrawnRow_;
    MenuItems[Redrawn].Status = 0;
    MenuItems[Enter].Function = enter;
    MenuItems[13].Function = &end;
    MenuItems[PushedField].Function = &plainRow_;
    MenuItems[PushedEnter].Function = enter;
    MenuItems[PushedEnter].Bits = ITEM_POP;
    MenuItems[22].Function = &end;
  }
  void TearDown() override {
    KeyboardEditAbort();
    KeyboardMenuStatus = nullptr;
    Dispatch::TearDown();
    GraphicsInitFlag = graphicsUp_;
    if (gid_) winclose(gid_);
  }
  // Runs the script; the number of the error it raised, or 0.
  int run(const char* script) {
    try {
      for (const char* c = script; *c; c++) {
        const int16_t picks[] = {Plain, Redrawn, Enter};
        if (const char* at = strchr("PRE", *c)) {
          Picked = picks[at - "PRE"];
          if (MenuCurrent == Sub) Picked = *c == 'E' ? PushedEnter : PushedField;
          EXPECT_EQ(MenuCheckCommon(0), MenuHandled) << *c;
        } else {
          KeyboardInput(*c);
        }
      }
    } catch (const ErrorUnwind& e) {
      return e.number;
    }
    return 0;
  }
};

TEST_F(NameField, ReturnEndsTheEditAndOnlyAPushedMenuGoesBack) {
  const struct {
    bool pushed;
    const char* script;
    const char* text;
  } cases[] = {
      {false, "Pab\r", "ab"},
      {false, "Pab\rc", "ab"},  // a key after the end changes nothing
      {false, "Rab\r", "ab"},
      {false, "PabE", "ab"},
      {false, "RaPb\r", "b"},  // a pick on another field starts its edit anew
      {true, "Pab\r", "ab"},
      {true, "PabE", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pushed ? "pushed " : "page ") + c.script);
    MenuStackPointer = 0;
    MenuCurrent = 1;
    text_[0] = 0;
    Changes = 0;
    Changed.clear();
    if (c.pushed) PushMenuByName("NameEdit");
    MenuDisplay();
    EXPECT_EQ(run(c.script), 0) << "no error";
    EXPECT_STREQ(text_, c.text);
    EXPECT_EQ(KeyboardAddress, nullptr) << "the edit is over";
    EXPECT_EQ(MenuItems[Plain].Status + MenuItems[Redrawn].Status + MenuItems[PushedField].Status, 0);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Changed, c.text);
    EXPECT_EQ(MenuCurrent, 1) << "back on the page";
    EXPECT_EQ(MenuStackPointer, 0);
    KeyboardEditAbort();
  }
}

// An edit left open on its page is abandoned when a pick leaves that page (a change, a push,
// a pop): nothing on the next page shows the field, so the keys typed there, Escape and
// Return included, are not the field's, and Return does not send the next page back. A pick
// that begins the edit and pushes the keyboard overlay for it (a button's action, a text
// row's own push) keeps it: the overlay's keys end it. Scripts as above, with 'C' a change to
// menu Pushed, 'U' a push to it, 'O' a pop, 'K' a button whose action begins the edit and
// that pushes the name-edit menu, 'T' a text row that pushes it, 'M' a change whose action
// installs a module's key handlers.
class LeftEdit : public NameField {
 protected:
  static constexpr int16_t Change = 14, Push = 15, Pop = 16, Opens = 17, TextPush = 18, Module = 19;
  static inline TextFieldRecord* Opened = nullptr;
  static void ModuleKeys(int16_t) {}
  MenuFunctionRecord changeRow_{"Change", MENU_CHANGE, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  MenuFunctionRecord buttonRow_{"Button", MENU_BUTTON, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr};
  MenuFunctionRecord opensRow_{"Opens", MENU_BUTTON, 0, nullptr, +[] { KeyboardEditInitNoClear(Opened, nullptr); },
                               nullptr, 0, nullptr, nullptr, nullptr};
  MenuFunctionRecord moduleRow_{"Module", MENU_CHANGE, 0, nullptr, +[] { KeyboardSet(ModuleKeys, ModuleKeys); },
                                nullptr, 0, nullptr, nullptr, nullptr};
  void SetUp() override {
    NameField::SetUp();
    Opened = &field_;
    MenuList[Pushed].Name = "Other";
    MenuItems[Change] = MenuItemRecord{};
    MenuItems[Change].Function = &changeRow_;
    MenuItems[Change].SubMenu = Pushed;
    MenuItems[Push].Function = &buttonRow_;
    MenuItems[Push].Bits = ITEM_PUSH;
    MenuItems[Push].SubMenuPush = Pushed;
    MenuItems[Pop].Function = &buttonRow_;
    MenuItems[Pop].Bits = ITEM_POP;
    MenuItems[Opens].Function = &opensRow_;
    MenuItems[Opens].Bits = ITEM_PUSH;
    MenuItems[Opens].SubMenuPush = Sub;
    MenuItems[TextPush].Function = &plainRow_;
    MenuItems[TextPush].Bits = ITEM_PUSH;
    MenuItems[TextPush].SubMenuPush = Sub;
    MenuItems[Module].Function = &moduleRow_;
    MenuItems[Module].SubMenu = Pushed;
  }
  void TearDown() override {
    KeyboardClear();
    NameField::TearDown();
  }
  void runScript(const char* script) {
    for (const char* c = script; *c; c++) {
      const char* const letters = "CUOKTM";
      const int16_t picks[] = {Change, Push, Pop, Opens, TextPush, Module};
      if (const char* at = strchr(letters, *c)) {
        Picked = picks[at - letters];
        EXPECT_EQ(MenuCheckCommon(0), MenuHandled) << *c;
      } else {
        EXPECT_EQ(run(std::string(1, *c).c_str()), 0) << *c;
      }
    }
  }
};

TEST_F(LeftEdit, LeavingThePageAbandonsTheEditButTheOverlayPushedForItKeepsIt) {
  const struct {
    bool pushed;  // the page is a menu pushed for the edit
    const char* script;
    const char* text;
    int changes;
    int16_t menu;
    int16_t depth;
  } cases[] = {
      {false, "PabCx\x1b", "old", 0, Pushed, 0},  // typing and Escape on the next page
      {false, "PabCx\r", "old", 0, Pushed, 0},
      {false, "PabU\r", "old", 0, Pushed, 1},  // Return on a pushed page stays there
      {false, "PabUx", "old", 0, Pushed, 1},
      {true, "PabOx\r", "old", 0, 1, 0},  // the pushed page popped
      {false, "Kab\r", "oldab", 1, 1, 0},  // the overlay opened by the button's action
      {false, "Tab\r", "oldab", 1, 1, 0},  // the overlay pushed by the text row
      {false, "PabTc\r", "oldc", 1, 1, 0},  // a second field's pick aborts the first edit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pushed ? "pushed " : "page ") + c.script);
    MenuStackPointer = 0;
    MenuCurrent = 1;
    snprintf(text_, sizeof text_, "old");
    Changes = 0;
    Changed.clear();
    if (c.pushed) PushMenuByName("NameEdit");
    MenuDisplay();
    runScript(c.script);
    EXPECT_STREQ(text_, c.text);
    EXPECT_EQ(KeyboardAddress, nullptr) << "no edit is open";
    EXPECT_EQ(Changes, c.changes);
    EXPECT_EQ(MenuCurrent, c.menu);
    EXPECT_EQ(MenuStackPointer, c.depth);
    KeyboardEditAbort();
  }
}

// The handlers the leaving pick's own action installs (a module's start) stay; the editor's
// does not, so no later key reaches the field.
TEST_F(LeftEdit, ThePickThatLeavesKeepsTheHandlersItsActionInstalled) {
  MenuStackPointer = 0;
  MenuCurrent = 1;
  snprintf(text_, sizeof text_, "old");
  MenuDisplay();
  runScript("PabM");
  EXPECT_EQ(MenuCurrent, Pushed);
  EXPECT_EQ(KeyboardInputFunction, &ModuleKeys);
  EXPECT_EQ(KeyboardEventFunction, &ModuleKeys);
  EXPECT_STREQ(text_, "old");
  // The editor left behind on the page pushed over takes nothing either.
  KeyboardClear();
  MenuCurrent = 1;
  runScript("PabU");
  EXPECT_EQ(KeyboardInputFunction, nullptr);
  PushMenu(-1);
  EXPECT_EQ(MenuCurrent, 1);
  EXPECT_EQ(KeyboardInputFunction, nullptr);
  EXPECT_EQ(KeyboardAddress, nullptr);
}

}  // namespace
