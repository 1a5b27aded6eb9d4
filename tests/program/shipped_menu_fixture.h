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
};
