#include "shell/menu.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "shell/menu_draw.h"

MenuItemRecord MenuItems[MenuItemsMax];
MenuListEntry MenuList[MenuListMax];
int16_t FlexMenuListCount = 1;
int16_t FlexMenuItemCount = 0;

int16_t MenuCurrent = -1;
MenuStackEntry MenuStack[MenuStackMax];
int16_t MenuStackPointer = 0;

MenuItemRecord* PickItem = nullptr;
MenuFunctionRecord* PickFunction = nullptr;
MenuItemRecord* GhostItem = nullptr;
MenuFunctionRecord* GhostFunction = nullptr;
MenuItemRecord* MenuItem = nullptr;
MenuFunctionRecord* MenuFunction = nullptr;
int16_t MenuReprocessItem = 0;
int32_t MenuReDraw = 0;
int32_t MenuConditionalFlag = 1;
int32_t MenuConfirmFlag = 0;
void (*MenuConfirmFunction)() = nullptr;
int32_t MenuConfirmPressedFlag = 0;
void (*MenuPreDisplayFunction)() = nullptr;
void (*MenuPostDisplayFunction)() = nullptr;
void (*MenuGhostFunction)(int32_t) = nullptr;
int32_t MenuSwipeX = 0, MenuSwipeY = 0, MenuSwipeXEnable = 0, MenuSwipeYEnable = 0;
void (*MenuSwipeXFunction)() = nullptr;
void (*MenuSwipeYFunction)() = nullptr;
int32_t MenuEditFlag = 0;

MenuFontEntry MenuFonts[MenuFontsMax];
MenuColorEntry MenuColors[MenuColorsMax];
MenuButtonEntry MenuButtons[MenuButtonsMax];
IconRecord MenuIcons[MenuIconsMax];
MenuGridSlot MenuGrids[MenuGridsMax][MenuGridSlotsMax];

namespace {

std::vector<std::unique_ptr<char[]>> storedTexts;
std::vector<std::unique_ptr<const char*[]>> storedTitles;

}  // namespace

const char* MenuStoreText(const char* text) {
  size_t n = strlen(text) + 1;
  storedTexts.emplace_back(new char[n]);
  memcpy(storedTexts.back().get(), text, n);
  return storedTexts.back().get();
}

const char** MenuStoreTitles(int count) {
  storedTitles.emplace_back(new const char*[count > 0 ? count : 1]());
  return storedTitles.back().get();
}

void MenuStoreClear() {
  storedTexts.clear();
  storedTitles.clear();
}

int32_t MenuChoiceValue(const MenuItemRecord* item) {
  return (item->Bits & ITEM_OWN_VALUE) ? item->OwnValue : item->Function->Value;
}

namespace {

// A float bound value as the title index it selects, truncated toward zero; values no
// 32-bit integer holds select nothing.
bool floatIndex(float f, int32_t* out) {
  if (!std::isfinite(f) || f <= -2147483648.0f || f >= 2147483648.0f) return false;
  *out = int32_t(f);
  return true;
}

}  // namespace

void MenuItemState(MenuItemRecord* item, bool titleFollows) {
  MenuFunctionRecord* row = item->Function;
  if (!row || !row->Data || !MenuKindIsValue(row->Kind)) return;
  const uint32_t kind = row->Kind;
  if (titleFollows && item->TitleCount >= 2) {
    int32_t v = 0;
    bool ok = true;
    if (kind == MENU_FLOAT) ok = floatIndex(*static_cast<const float*>(row->Data), &v);
    else v = *static_cast<const int32_t*>(row->Data);
    if (ok) {
      row->Value = v;
      // A value beyond the title list keeps the title shown, so no title past the
      // array is ever drawn.
      if (v >= 0 && v < item->TitleCount) item->TitleCurrent = int16_t(v);
    }
  }
  switch (kind) {
    case MENU_MASK: {
      uint32_t word = *static_cast<const uint32_t*>(row->Data);
      uint32_t mask = uint32_t(row->Value);
      item->Status = (word & mask) == mask;
      break;
    }
    case MENU_TOGGLE:
      item->Status = *static_cast<const int32_t*>(row->Data) == row->Value;
      break;
    case MENU_INT:
    case MENU_TIMECODE:
      if (!(row->Attributes & ATTR_EDIT))
        item->Status = *static_cast<const int32_t*>(row->Data) == MenuChoiceValue(item);
      break;
    case MENU_FLOAT:
      if (!(row->Attributes & ATTR_EDIT))
        item->Status = *static_cast<const float*>(row->Data) == float(MenuChoiceValue(item));
      break;
    default:
      break;
  }
}

const char* MenuCurrentTitle(const MenuItemRecord* item) {
  if (!item->Titles || item->TitleCurrent < 0 || item->TitleCurrent >= item->TitleCount)
    return "";
  const char* t = item->Titles[item->TitleCurrent];
  return t ? t : "";
}

MenuFormatKind MenuTitleFormatKind(const char* title) {
  MenuFormatKind found = MenuFormatKind::Plain;
  int conversions = 0;
  for (const char* p = title; *p; p++) {
    if (*p != '%') continue;
    p++;
    if (*p == '%') continue;
    while (*p && strchr("-+ #0'", *p)) p++;
    // A width or precision wider than the title buffer shows nothing more and costs every
    // redraw the time of writing it out: such a title is literal.
    auto number = [&p] {
      long n = 0;
      for (; isdigit(static_cast<unsigned char>(*p)); p++)
        if (n < MenuTitleSize) n = n * 10 + (*p - '0');
      return n;
    };
    if (number() > MenuTitleSize - 1) return MenuFormatKind::Invalid;
    if (*p == '.') {
      p++;
      if (number() > MenuTitleSize - 1) return MenuFormatKind::Invalid;
    }
    int shorts = 0, longs = 0;
    while (*p == 'h') shorts++, p++;
    while (*p == 'l') longs++, p++;
    MenuFormatKind kind = MenuFormatKind::Invalid;
    switch (*p) {
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'c':
        if (longs == 0) kind = MenuFormatKind::Integer;
        break;
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        if (shorts == 0 && longs <= 1) kind = MenuFormatKind::Double;
        break;
      case 's':
        if (shorts == 0 && longs == 0) kind = MenuFormatKind::Text;
        break;
      default:  // '*', '$', 'n', 'p', an unknown letter or the end of the title
        break;
    }
    if (kind == MenuFormatKind::Invalid) return kind;
    found = kind;
    if (++conversions > 1) return MenuFormatKind::Invalid;
  }
  return found;
}

MenuFormatKind MenuRowFormatKind(const MenuFunctionRecord* row) {
  switch (row->Kind) {
    case MENU_TEXT:
    case MENU_STRING:
      return MenuFormatKind::Text;
    case MENU_INT:
    case MENU_TIMECODE:
      return (row->Attributes & (ATTR_FORMAT | ATTR_EDIT)) ? MenuFormatKind::Integer
                                                           : MenuFormatKind::Plain;
    case MENU_FLOAT:
      return (row->Attributes & (ATTR_FORMAT | ATTR_EDIT)) ? MenuFormatKind::Double
                                                           : MenuFormatKind::Plain;
    default:
      return MenuFormatKind::Plain;
  }
}

void MenuCheckTitleFormats(MenuItemRecord* item) {
  item->LiteralTitles = 0;
  MenuFormatKind want = MenuRowFormatKind(item->Function);
  if (want == MenuFormatKind::Plain || !item->Titles) return;
  for (int i = 0; i < item->TitleCount && i < 64; i++) {
    const char* t = item->Titles[i];
    if (t && *t && MenuTitleFormatKind(t) != want) item->LiteralTitles |= uint64_t(1) << i;
  }
}

namespace {

// Whether the current title may be handed to printf with one argument of `want`. Titles
// read from a file were checked then; run-time titles (pop-up lists) are checked now.
bool titleIsFormat(const MenuItemRecord* item, MenuFormatKind want) {
  int i = item->TitleCurrent;
  if (i >= 0 && i < 64 && !(item->Bits & ITEM_POPUP_LIST) &&
      MenuRowFormatKind(item->Function) == want)
    return !((item->LiteralTitles >> i) & 1);
  return MenuTitleFormatKind(MenuCurrentTitle(item)) == want;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <class T>
void formatTitle(char* out, size_t size, const MenuItemRecord* item, MenuFormatKind want, T v) {
  if (size == 0) return;
  const char* title = MenuCurrentTitle(item);
  if (titleIsFormat(item, want)) snprintf(out, size, title, v);
  else snprintf(out, size, "%s", title);
}
#pragma GCC diagnostic pop

}  // namespace

void MenuFormatTitleText(char* out, size_t size, const MenuItemRecord* item, const char* text) {
  if (!text) text = "";
  if (size && !*MenuCurrentTitle(item)) snprintf(out, size, "%s", text);
  else formatTitle(out, size, item, MenuFormatKind::Text, text);
}

std::string MenuFormatTitleTextWhole(const MenuItemRecord* item, const char* text) {
  if (!text) text = "";
  // A title's field widths stay below MenuTitleSize, so the result fits.
  std::vector<char> title(strlen(MenuCurrentTitle(item)) + strlen(text) + MenuTitleSize);
  MenuFormatTitleText(title.data(), title.size(), item, text);
  return title.data();
}

void MenuFormatTitleInt(char* out, size_t size, const MenuItemRecord* item, int32_t value) {
  formatTitle(out, size, item, MenuFormatKind::Integer, int(value));
}

void MenuFormatTitleDouble(char* out, size_t size, const MenuItemRecord* item, double value) {
  formatTitle(out, size, item, MenuFormatKind::Double, value);
}

int MenuEditorShown() {
  int editor = 0;
  MenuWalk(MenuCurrent, false, [&](int n) {
    if (!MenuItemShowsEditor(&MenuItems[n])) return true;
    editor = MenuItems[n].SubMenu;
    return false;
  });
  return editor;
}

std::vector<int> MenuEditorItems(int editor) {
  std::vector<int> items;
  MenuWalk(editor, false, [&](int n) {
    items.push_back(n);
    return true;
  });
  return items;
}
