// The text-field editor: key sequences typed into a field and what the field, the bell and
// the field's change function make of them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/keyboard.h"
#include "shell/menu.h"
#include "tests/shell/menu_stack.h"

namespace {

int Bells = 0;
std::vector<std::string> Changes;

void Changed(char* text) { Changes.push_back(text); }

struct Case {
  const char* name;
  const char* before;
  int16_t length;
  bool clear;  // the edit starts with an emptied text
  std::vector<int16_t> keys;
  const char* after;
  int bells;
  bool editing;  // still editing after the keys
};

const Case Cases[] = {
    {"TypingReplacesTheText", "old", 16, true, {'a', 'b'}, "ab", 0, true},
    {"KeepTextAppends", "old", 16, false, {'x', ' ', '1'}, "oldx 1", 0, true},
    {"BackspaceRemovesTheLast", "abc", 16, false, {8, 8}, "a", 0, true},
    {"BackspaceOnEmptyRings", "", 16, false, {8}, "", 1, true},
    {"FullFieldRings", "", 8, true, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, "abcdefg", 1, true},
    {"EscapeEmpties", "abc", 16, false, {27}, "", 0, true},
    {"ControlCharacterRings", "abc", 16, false, {1, 9}, "abc", 2, true},
    {"ReturnWithoutEnterItemIsIgnored", "abc", 16, false, {13}, "abc", 0, true},
    {"ReturnEnds", "abc", 16, false, {'d', 13}, "abcd", 0, false},
    {"BackspaceThenType", "abc", 16, false, {8, 'z'}, "abz", 0, true},
};

class KeyboardEditor : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    Bells = 0;
    Changes.clear();
    KeyboardBell = [] { Bells++; };
    KeyboardClear();
    KeyboardAsciiUpper = 0;
    asciiOffset = 0;
    // Return goes back to the menu the edit was started from.
    MenuCurrent = 2;
    MenuStackPointer = 1;
    MenuStack[1].Menu = 1;
    FlexMenuListCount = 1;
  }
  // What the cases set is not left to the next suite: the upper-code shift, and the status of
  // an edit, which is a local of the case.
  void TearDown() override {
    KeyboardClear();
    KeyboardAsciiUpper = 0;
    asciiOffset = 0;
    KeyboardMenuStatus = nullptr;
  }
  KeptMenuStack menuStack_;
};

TEST_P(KeyboardEditor, KeySequence) {
  const Case& c = GetParam();
  std::vector<char> buffer(size_t(c.length), 0);
  strncpy(buffer.data(), c.before, buffer.size() - 1);
  TextFieldRecord field{buffer.data(), c.length, 0, Changed};
  int32_t status = 0;
  if (c.clear) KeyboardEditInit(&field, &status);
  else KeyboardEditInitNoClear(&field, &status);
  EXPECT_EQ(status, 1);
  MenuItemRecord enter{};
  if (std::string(c.name) != "ReturnWithoutEnterItemIsIgnored") KeyboardItem = &enter;
  for (int16_t key : c.keys) KeyboardInput(key);
  EXPECT_STREQ(buffer.data(), c.after);
  EXPECT_EQ(Bells, c.bells);
  EXPECT_EQ(status, c.editing ? 1 : 0);
  EXPECT_EQ(KeyboardAddress != nullptr, c.editing);
  if (!c.editing) {
    ASSERT_EQ(Changes.size(), 1u);
    EXPECT_EQ(Changes[0], c.after);
    EXPECT_EQ(MenuCurrent, 1);  // back in the menu the edit came from
  } else {
    EXPECT_TRUE(Changes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, KeyboardEditor, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardEditor, AbortBringsBackTheTextOfTheStart) {
  char buffer[16] = "abc";
  TextFieldRecord field{buffer, 16, 0, Changed};
  int32_t status = 0;
  KeyboardEditInitNoClear(&field, &status);
  KeyboardInput(27);
  KeyboardInput('q');
  EXPECT_STREQ(buffer, "q");
  KeyboardEditAbort();
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Changes.empty());
  // An emptied start is brought back too.
  KeyboardEditInit(&field, &status);
  KeyboardInput('z');
  KeyboardEditAbort();
  EXPECT_STREQ(buffer, "abc");
}

TEST_F(KeyboardEditor, EndingCallsTheChangeFunctionEvenWithoutKeys) {
  std::string longText(300, 'x');  // longer than the old 200-byte copies
  std::vector<char> buffer(longText.begin(), longText.end());
  buffer.push_back(0);
  TextFieldRecord field{buffer.data(), int16_t(buffer.size()), 0, Changed};
  int32_t status = 0;
  KeyboardEditInitNoClear(&field, &status);
  KeyboardEditEnd();
  ASSERT_EQ(Changes.size(), 1u);
  EXPECT_EQ(Changes[0], longText);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(KeyboardInputFunction, nullptr);
}

TEST_F(KeyboardEditor, UpperCodesAreShiftedWhileEditing) {
  char buffer[16] = "";
  TextFieldRecord field{buffer, 16, 0, Changed};
  int32_t status = 0;
  KeyboardEditInit(&field, &status);
  KeyboardAsciiUpper = 1;
  for (MenuFunctionRecord* row = KeyboardMenuFunctions; row->Name[0]; row++)
    if (!strcmp(row->Name, "KeyboardAsciiUpper")) row->Action();
  EXPECT_EQ(asciiOffset, 129);
  // 'a' + 129 is no printable character: the editor refuses it.
  KeyboardInput('a');
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(Bells, 1);
  // Without an edit the offset is not added.
  static int16_t seen = 0;
  KeyboardClear();
  KeyboardSet([](int16_t key) { seen = key; }, nullptr);
  KeyboardInput('a');
  EXPECT_EQ(seen, 'a');
}

}  // namespace
