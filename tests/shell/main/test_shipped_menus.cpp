// The shipped menu description files read through the program's own tables survive a save
// and a second reading unchanged: every row they name exists, and the writer keeps it all.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "shell/base/error.h"
#include "shell/base/eval.h"
#include "shell/flex.h"
#include "shell/graphics.h"
#include "shell/main/program.h"
#include "shell/menu.h"
#include "tests/shell/menu_dump.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& dir, const std::string& base) {
  snprintf(MenuDirectory, sizeof MenuDirectory, "%s", dir.c_str());
  snprintf(FlexDefault, sizeof FlexDefault, "%s", base.c_str());
  EvalReset();
  FlexRead("menu");
  return dumpMenus();
}

TEST(ShippedMenus, SurviveSaveAndRead) {
  ProgramWireModules();
  ErrorRead(ZELKO_SOURCE_DIR "/home/bin/res/error.res");
  FlexScreenQuery = [](int32_t* w, int32_t* h, int32_t* mm) {
    *w = 1280;
    *h = 1024;
    *mm = 340;
  };
  snprintf(LutFileName, sizeof LutFileName, "1.0");
  GraphicsGamma = 1.0f;
  snprintf(MenuExtension, sizeof MenuExtension, "menu");
  const std::string dir = std::string(ZELKO_TEST_TMP) + "/menu";
  fs::remove_all(dir);
  fs::copy(ZELKO_SOURCE_DIR "/home/menu", dir, fs::copy_options::recursive);

  const std::string first = Read(dir, "default");
  EXPECT_GT(FlexMenuListCount, 2);
  MenuSave("saved");
  EXPECT_TRUE(fs::exists(dir + "/saved.menu"));
  EXPECT_TRUE(fs::exists(dir + "/saved.shell")) << "menus of an included file go to their own file";
  EXPECT_EQ(Read(dir, "saved"), first);
}

}  // namespace
