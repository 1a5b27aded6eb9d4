// A fixture that reads the shipped menu files as the program does, on a 1280 x 1024 screen,
// with the look-ups the menu tests share.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/eval.h"
#include "shell/flex.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "program/program.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "shell/numeric.h"

// Two items shown one at a time by the value they share (a frames-or-fields pair: value items
// drawn and picked only while their value is set), standing on one rectangle.
inline bool MenuAlternatesOnOnePlace(const MenuItemRecord& a, const MenuItemRecord& b) {
  const auto alternate = [](const MenuItemRecord& i) {
    return i.Function && MenuKindIsValue(i.Function->Kind) && (i.Function->Attributes & ATTR_ACTIVE_ONLY) &&
           i.Function->Data;
  };
  return alternate(a) && alternate(b) && a.Function->Data == b.Function->Data && a.ScreenX == b.ScreenX &&
         a.ScreenY == b.ScreenY && a.Width == b.Width && a.Height == b.Height;
}

class ShippedMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramWireModules();
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
    FlexScreenQuery = [](int32_t* w, int32_t* h, int32_t* mm) {
      *w = 1280;
      *h = 1024;
      *mm = 340;
    };
    snprintf(LutFileName, sizeof LutFileName, "1.0");
    GraphicsGamma = 1.0f;
    snprintf(MenuExtension, sizeof MenuExtension, "menu");
    snprintf(MenuDirectory, sizeof MenuDirectory, "%s", ZELKO_SOURCE_PATH("/home/menu"));
    snprintf(FlexDefault, sizeof FlexDefault, "default");
    EvalReset();
    FlexRead("menu");
  }
  // The headless 1280 x 1024 screen the menus draw on (call it under ASSERT_NO_FATAL_FAILURE).
  static void OpenScreen() {
    unsetenv("DISPLAY");
    GraphicsInitFlag = 0;
    irisgl::setScreenSize(1280, 1024);
    GraphicsCalculateGamma();
    GraphicsInit();
    ASSERT_EQ(GraphicsInitFlag, 1);
  }
  // The number of the menu of that name, or -1.
  static int menuNamed(const char* name) {
    for (int m = 1; m < FlexMenuListCount; ++m)
      if (MenuList[m].Name && std::string(MenuList[m].Name) == name) return m;
    return -1;
  }
  // The items of a menu with their rows, hidden ones too.
  static std::vector<const MenuItemRecord*> items(int menu) {
    std::vector<const MenuItemRecord*> out;
    MenuWalk(menu, true, [&](int n) {
      out.push_back(&MenuItems[n]);
      return true;
    });
    return out;
  }
  // The first item of a menu whose row has that name, or null.
  static const MenuItemRecord* itemNamed(int menu, const char* name) {
    for (const MenuItemRecord* it : items(menu))
      if (std::string(it->Function->Name) == name) return it;
    return nullptr;
  }
  // A click at the item's centre as the menus take it, then the keys typed into the keypad it
  // opens.
  static void clickItem(const MenuItemRecord* it, const char* keys) {
    setvaluator(MOUSEX, int16_t(it->ScreenX + it->Width / 2), 0, 1279);
    setvaluator(MOUSEY, int16_t(it->ScreenY + it->Height / 2), 0, 1023);
    MenuCheckCommon(0);
    for (const char* k = keys; *k && NumericInputFunction; ++k) NumericInputFunction(*k);
  }
};
