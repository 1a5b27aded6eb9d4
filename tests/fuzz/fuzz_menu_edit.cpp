// A menu description file read over the shell's own row tables and handed to the menu
// editor as the operator would: every item in the edit group, the pop-up menus composed from
// the names and titles the file gave, buttons and colours chosen for the group, the set saved
// as "Auto". Checked: each pop-up has one entry per name and only the entry codes the editor
// puts there (a "|" or a "%m" of a name would add entries or take a sub-menu never passed),
// and "Auto" reads back to the edited tables.
#include <string>
#include <vector>

#include "shell/keyboard.h"
#include "shell/menu_edit.h"
#include "tests/fuzz/fuzz_shell_menus.h"
#include "tests/shell/menu_dump.h"

using namespace fuzz_menus;

namespace {

// The entries of a pop-up text, each with the value of its "%x"; stops the fuzzer at any
// other entry code.
std::vector<int> entryValues(const std::string& text, const char* what) {
  std::vector<int> values;
  size_t start = 0;
  while (start < text.size()) {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos) bar = text.size();
    const std::string entry = text.substr(start, bar - start);
    const size_t code = entry.rfind("%x");
    if (code == std::string::npos) FuzzFail(what);
    for (size_t at = entry.find('%'); at < code; at = entry.find('%', at + 1))
      if (at + 1 < entry.size() && strchr("txlm", entry[at + 1])) FuzzFail(what);
    values.push_back(atoi(entry.c_str() + code + 2));
    start = bar + 1;
  }
  return values;
}

void checkPopUps() {
  // An empty group has one entry "None" in each pop-up.
  const bool empty = EditGroupPointer == 0;
  std::vector<int> buttons, colours;
  for (int b = 0; b < MenuButtonsMax && !empty; b++)
    if (MenuButtons[b].Name) buttons.push_back(MenuEditButtonValue + b);
  for (int c = 0; c < MenuColorsMax && !empty; c++)
    if (MenuColors[c].Name) colours.push_back(MenuEditColorValue + c);
  if (empty) buttons = colours = {-1};
  if (entryValues(MenuEditPupText(MenuEditPupKind::Button), "a button name changes its pop-up") != buttons)
    FuzzFail("the button pop-up does not list each named button once");
  if (entryValues(MenuEditPupText(MenuEditPupKind::Color), "a colour name changes its pop-up") != colours)
    FuzzFail("the colour pop-up does not list each named colour once");
  const std::vector<int> group(empty ? 1 : size_t(EditGroupPointer), -1);
  if (entryValues(MenuEditPupText(MenuEditPupKind::Name), "a title changes the name pop-up") != group)
    FuzzFail("the name pop-up does not list each item of the group once");
  if (entryValues(MenuEditPupText(MenuEditPupKind::Function), "a row name changes its pop-up") != group)
    FuzzFail("the row pop-up does not list each item of the group once");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  removeSets();
  writeFile("fuzz.menu", std::string(reinterpret_cast<const char*>(data), size));
  if (!readSet("fuzz")) return 0;
  keptGridLines();

  EditGroupPointer = 0;
  EditItem = nullptr;
  for (int i = 0; i < FlexMenuItemCount && EditGroupPointer < EditGroupMax; i++) {
    MenuItemRecord& item = MenuItems[i];
    if (item.Function == &MenuMenuFunctions[0]) continue;  // End rows have no rectangle
    EditGroup[EditGroupPointer++] = {&item, item.Function, item.ScreenX, item.ScreenY,
                                     item.Width, item.Height};
    EditItem = &item;
    EditFunction = item.Function;
  }
  checkPopUps();
  MenuEditDefPup();

  // The group's box snapped as a drag would snap it, then a button and a colour for it:
  // the last named ones, with the keys that choose the active and the inactive ones.
  EditGroupExtent();
  int16_t x = EditGroupX, y = EditGroupY;
  MenuLayoutNumber = 0;
  KeyboardStatus = 0;
  SnapToGrid(&x, &y);
  int button = -1, colour = -1;
  for (int b = 0; b < MenuButtonsMax; b++)
    if (MenuButtons[b].Name) button = b;
  for (int c = 0; c < MenuColorsMax; c++)
    if (MenuColors[c].Name) colour = c;
  const int32_t keys[] = {0, 0x2};  // none: inactive, shift: active
  for (int32_t k : keys) {
    KeyboardStatus = k;
    if (button >= 0) MenuEditChoose(MenuEditButtonValue + button);
    if (colour >= 0) MenuEditChoose(MenuEditColorValue + colour);
  }
  KeyboardStatus = 0;
  checkPopUps();
  const std::string edited = dumpMenus(false);

  if (!saveSet([] { MenuEditChoose(MenuEditChooseSave); })) return 0;
  readBack("Auto");
  sameAfterSave("Auto", edited, dumpMenus(false), "the edited menus saved as Auto read back to other tables");
  EditGroupPointer = 0;
  EditItem = nullptr;
  EditFunction = nullptr;
  return 0;
}
