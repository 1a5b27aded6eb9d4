// The Batch menu file read with the shipped menus and the program's tables, the Batch rows
// beside them: every row it names exists and the page holds the module's viewer and rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "action/batch.h"
#include "base/error.h"
#include "base/eval.h"
#include "program/program.h"
#include "shell/flex.h"
#include "shell/graphics.h"
#include "shell/menu.h"

namespace fs = std::filesystem;

namespace {

TEST(BatchMenu, ReadsWithTheShippedMenusAndPlacesTheModuleRows) {
  ProgramWireModules();
  std::vector<MenuFunctionRecord*> tables;
  for (MenuFunctionRecord* const* t = FlexFunctionsList; t && *t; ++t) tables.push_back(*t);
  tables.push_back(nullptr);
  MenuFunctionRecord* const* const wired = FlexFunctionsList;
  FlexFunctionsList = tables.data();

  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  FlexScreenQuery = [](int32_t* w, int32_t* h, int32_t* mm) {
    *w = 1280;
    *h = 1024;
    *mm = 340;
  };
  snprintf(LutFileName, sizeof LutFileName, "1.0");
  GraphicsGamma = 1.0f;
  snprintf(MenuExtension, sizeof MenuExtension, "menu");
  const std::string dir = std::string(ZELKO_TEST_TMP) + "/batch_menu";
  fs::remove_all(dir);
  fs::copy(ZELKO_SOURCE_PATH("/home/menu"), dir, fs::copy_options::recursive);
  {
    // The include goes before the file's closing End.
    std::ifstream in(dir + "/default.menu");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind("\nEnd");
    ASSERT_NE(end, std::string::npos);
    text.insert(end + 1, "Include batch\n");
    std::ofstream(dir + "/default.menu") << text;
  }
  snprintf(MenuDirectory, sizeof MenuDirectory, "%s", dir.c_str());
  snprintf(FlexDefault, sizeof FlexDefault, "default");
  EvalReset();
  FlexRead("menu");

  int batch = 0;
  for (int m = 1; m < FlexMenuListCount; ++m)
    if (MenuList[m].Name && std::string(MenuList[m].Name) == "Batch") batch = m;
  ASSERT_GT(batch, 0);
  std::set<std::string> placed;
  MenuWalk(batch, true, [&](int n) {
    if (MenuItems[n].Function) placed.insert(MenuItems[n].Function->Name);
    return true;
  });
  for (const char* row : {"BatchDisplay", "BatchEnd", "BatchSchematic", "BatchResult", "BatchEditType", "BatchGrid",
                          "BatchProcess", "BatchPreview"})
    EXPECT_TRUE(placed.count(row)) << row;
  FlexFunctionsList = wired;
}

}  // namespace
