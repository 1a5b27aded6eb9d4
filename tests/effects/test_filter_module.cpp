// The filter module's editing steps and menu rows: the edit copy, copy and paste, the renaming
// of a changed setup, and the rows bound to the edit copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "effects/effects.h"
#include "effects/filter.h"
#include "shell/base/config.h"

namespace {

class FilterModuleFixture : public testing::Test {
 protected:
  void SetUp() override {
    FilterClearAllFilters();
    FilterSetMenu = 1;
    FilterCurrent = OldFilter = 0;
    FilterLoadFlag = 0;
    FilterChangeFlag = 1;
  }
  void TearDown() override { SetUp(); }
};

// A filter whose every field differs from the cleared one.
FilterStruct unusual() {
  FilterStruct f = FilterCleared();
  f.size = 9;
  f.enable = 1;
  f.lumBypass = 1;
  f.chrBypass = 1;
  f.gain = 33.0f;
  f.low = 4;
  f.high = 200;
  f.matrix[2][7] = -5.5f;
  f.type = FilterTypeProcessor;
  f.processor = FilterPrewitt;
  f.boxWidth = 17;
  f.boxHeight = 19;
  f.sobelEdge = 1;
  f.prewittEdge = 2;
  return f;
}

TEST_F(FilterModuleFixture, CopyAndPasteCarryEveryField) {
  FilterEdit = unusual();
  FilterMatrixCopy();
  FilterEdit = FilterCleared();
  FilterChangeFlag = 0;
  FilterMatrixPaste();
  FilterStruct want = unusual();
  EXPECT_EQ(std::memcmp(&FilterEdit, &want, sizeof want), 0);
  EXPECT_EQ(FilterChangeFlag, 1);
  // Clear keeps all but the cells, and leaves one 1.0 at the centre.
  FilterMatrixClear();
  EXPECT_EQ(FilterEdit.processor, FilterPrewitt);
  for (int a = 0; a < FilterCells; ++a)
    for (int b = 0; b < FilterCells; ++b) EXPECT_EQ(FilterEdit.matrix[a][b], a == 5 && b == 5 ? 1.0f : 0.0f);
}

TEST_F(FilterModuleFixture, TheFirstChangeAfterALoadOrSaveRenames) {
  std::strcpy(FilterGroup.name, "edges");
  FilterChangeFlag = 0;  // as after the result was computed
  FilterChange();
  EXPECT_STREQ(FilterGroup.name, "Untitled");
  std::strcpy(FilterGroup.name, "kept");
  FilterChange();
  EXPECT_STREQ(FilterGroup.name, "kept");
}

TEST_F(FilterModuleFixture, ChoosingAFilterWritesTheEditCopyBack) {
  FilterEdit = unusual();
  FilterSetMenu = 3;
  FilterSetCurrentMatrix();
  EXPECT_EQ(FilterGroup.filter[0].processor, FilterPrewitt);  // the edited filter went back
  EXPECT_EQ(FilterCurrent, 2);
  EXPECT_EQ(FilterEdit.processor, 0);
  // After a load the edit copy belongs to no filter and is not written back.
  FilterEdit = unusual();
  FilterLoadFlag = 1;
  FilterSetMenu = 1;
  FilterSetCurrentMatrix();
  EXPECT_EQ(FilterGroup.filter[2].processor, 0);
  EXPECT_EQ(FilterLoadFlag, 0);
  FilterSetMenu = 0;
  FilterSetCurrentMatrix();
  EXPECT_EQ(FilterCurrent, -1);
}

TEST_F(FilterModuleFixture, MenuRowsEndWithTheCellsBoundToTheEditCopy) {
  int n = 0;
  while (std::strlen(FilterMenuFunctions[n].Name) != 0) ++n;
  EXPECT_EQ(FilterMenuFunctions[n].Kind, uint32_t(MENU_END));
  ASSERT_EQ(n + 1, FilterMenuRows);
  for (int i = 0; i < FilterCells * FilterCells; ++i) {
    const MenuFunctionRecord& row = FilterMenuFunctions[n - FilterCells * FilterCells + i];
    std::string want = "Filter_" + std::to_string(i / FilterCells) + "_" + std::to_string(i % FilterCells);
    EXPECT_EQ(row.Name, want);
    EXPECT_EQ(row.Kind, 0x400u);
    EXPECT_EQ(row.Attributes, 0x226u);
    EXPECT_EQ(row.Data, &FilterEdit.matrix[i / FilterCells][i % FilterCells]);
    EXPECT_EQ(row.SecondAction.Record, &FilterLimits);
  }
}

TEST_F(FilterModuleFixture, ConfigurationSetsTheSetupDirectory) {
  EXPECT_EQ(FilterConfig("Filter /tmp/filters, flt"), 1);
  EXPECT_STREQ(FilterDirectory, "/tmp/filters");
  EXPECT_STREQ(FilterExtension, "flt");
  std::strcpy(FilterExtension, "filter");
}

}  // namespace
