// The filter module's editing steps and menu rows: the edit copy, copy and paste, the renaming
// of a changed setup, and the rows bound to the edit copy.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "effects/effects.h"
#include "effects/filter.h"
#include "base/config.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"

namespace {

// Checks the editing side of the filter module: one edit copy, FilterEdit, stands between the menu
// rows and the filters stored in FilterGroup. The tests fill the edit copy, call a module step,
// then look at the edit copy, the group or the flags that step should have moved. Other tests walk
// the menu table and parse a configuration line. All of this is global state, so the fixture
// clears the filters and resets the selection and flags around each test.
class FilterModuleFixture : public testing::Test {
 protected:
  // FilterSetMenu counts from 1 and FilterCurrent from 0, so 1 and 0 both mean the first filter
  // and must be set together.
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
  // An off-centre cell with unequal indices, like the unequal box sides below, shows up a copy
  // that swaps the two.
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
  // Emptying the edit copy and zeroing the flag means that the values and the 1 checked below can
  // only come from the paste.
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
  // The flag is not zeroed again here, so this second change must find the state left by the first
  // and keep the name.
  std::strcpy(FilterGroup.name, "kept");
  FilterChange();
  EXPECT_STREQ(FilterGroup.name, "kept");
}

TEST_F(FilterModuleFixture, ChoosingAFilterWritesTheEditCopyBack) {
  FilterEdit = unusual();
  FilterSetMenu = 3;
  // The write-back goes to the filter being left, index 0. Then menu entry 3 selects index 3 - 1 =
  // 2, whose cleared contents replace the edit copy.
  FilterSetCurrentMatrix();
  EXPECT_EQ(FilterGroup.filter[0].processor, FilterPrewitt);  // the edited filter went back
  EXPECT_EQ(FilterCurrent, 2);
  EXPECT_EQ(FilterEdit.processor, 0);
  // After a load the edit copy belongs to no filter and is not written back.
  FilterEdit = unusual();
  // With the flag set, filter 2 must stay cleared although it is current and the edit copy is
  // full. The call also drops the flag, so the next choice writes back again.
  FilterLoadFlag = 1;
  FilterSetMenu = 1;
  FilterSetCurrentMatrix();
  EXPECT_EQ(FilterGroup.filter[2].processor, 0);
  EXPECT_EQ(FilterLoadFlag, 0);
  // Menu value 0 follows the same subtraction and gives -1, an index that belongs to no filter.
  FilterSetMenu = 0;
  FilterSetCurrentMatrix();
  EXPECT_EQ(FilterCurrent, -1);
}

TEST_F(FilterModuleFixture, MenuRowsEndWithTheCellsBoundToTheEditCopy) {
  int n = 0;
  while (std::strlen(FilterMenuFunctions[n].Name) != 0) ++n;
  EXPECT_EQ(FilterMenuFunctions[n].Kind, uint32_t(MENU_END));
  // The cell rows are found by counting back from n, so a wrong count has to stop the test here.
  ASSERT_EQ(n + 1, FilterMenuRows);
  for (int i = 0; i < FilterCells * FilterCells; ++i) {
    // Cells fill the last rows before the end mark, row by row. With 11 cells a side, i = 13 gives
    // 13 / 11 = 1 and 13 % 11 = 2, hence Filter_1_2.
    const MenuFunctionRecord& row = FilterMenuFunctions[n - FilterCells * FilterCells + i];
    std::string want = "Filter_" + std::to_string(i / FilterCells) + "_" + std::to_string(i % FilterCells);
    EXPECT_EQ(row.Name, want);
    EXPECT_EQ(row.Kind, 0x400u);
    EXPECT_EQ(row.Attributes, 0x226u);
    // Compares addresses, not values: the row must point into FilterEdit itself for a menu edit to
    // reach it.
    EXPECT_EQ(row.Data, &FilterEdit.matrix[i / FilterCells][i % FilterCells]);
    EXPECT_EQ(row.SecondAction.Record, &FilterLimits);
  }
}

TEST_F(FilterModuleFixture, MenuRowsComeInTheirOrderAndArePickable) {
  struct Row {
    const char* name;
    uint32_t kind, attributes;
    int32_t value;
  };
  // Rows are compared by position. Inserting one also shifts the fixed indices 2, 15 and 25 used
  // further down.
  const Row rows[] = {
      {"Filter", 0x10, 0x29a, 0},           {"FilterEnd", 0x10, 0x29a, 0},
      {"FilterDisplay", 0x10, 0, 0},        {"FilterSetup", 0x200, 0x213, 0},
      {"FilterReset", 0x10, 0x1a, 0},       {"FilterProcess", 0x10, 0x1a, 0},
      {"FilterPlay", 0x10, 0x1a, 0},        {"FilterErase", 0x10, 0x1a, 0},
      {"FilterName", 0x20, 0x2, 0},         {"FilterIn", 0x200, 0x213, 0},
      {"FilterResult", 0x200, 0x213, 1},    {"FilterEdit", 0x200, 0x213, 2},
      {"FilterDrawMatrix", 0x200, 0x213, 0}, {"FilterTypeMatrix", 0x200, 0x213, 0},
      {"FilterTypeProc", 0x200, 0x213, 1},  {"FilterFrame", 0x200, 0x236, 0},
      {"FilterFrames", 0x200, 0x236, 0},    {"FilterFirst", 0x10, 0x21a, 0},
      {"FilterPreviousKey", 0x10, 0x21a, 0}, {"FilterStepBackward", 0x10, 0x21a, 0},
      {"FilterBackward", 0x10, 0x21a, 0},   {"FilterForward", 0x10, 0x21a, 0},
      {"FilterStepForward", 0x10, 0x21a, 0}, {"FilterNextKey", 0x10, 0x21a, 0},
      {"FilterLast", 0x10, 0x21a, 0},       {"FilterTimeLine", 0x10, 0x212, 0},
      {"FilterEnable", 0x100, 0x213, 1},    {"FilterChrBypass", 0x100, 0x213, 1},
      {"FilterLumBypass", 0x100, 0x213, 1}, {"FilterGain", 0x400, 0x226, 0},
      {"FilterHigh", 0x200, 0x6226, 0},     {"FilterLow", 0x200, 0x6226, 0},
      {"FilterProcInvert", 0x200, 0x213, 1}, {"FilterProcRect", 0x200, 0x213, 2},
      {"FilterProcSobel", 0x200, 0x213, 4}, {"FilterProcPrewitt", 0x200, 0x213, 5},
      {"FilterSobelEdgeType", 0x200, 0x213, 0}, {"FilterPrewittEdgeType", 0x200, 0x213, 0},
      {"FilterProcMedian", 0x200, 0x6213, 3}, {"FilterDimensionWidth", 0x200, 0x226, 0},
      {"FilterDimensionHeight", 0x200, 0x226, 0}, {"FilterGaussianW", 0x200, 0x226, 0},
      {"FilterGaussianH", 0x200, 0x226, 0}, {"FilterGaussianB", 0x200, 0x226, 0},
      {"FilterEffect", 0x400, 0x226, 0},    {"FilterMatrixCopy", 0x10, 0x1a, 0},
      {"FilterMatrixPaste", 0x10, 0x1a, 0}, {"FilterMatrixClear", 0x10, 0x1a, 0},
      {"FilterMatrix", 0x200, 0x213, 0},    {"Filter3x3", 0x200, 0x213, 3},
      {"Filter5x5", 0x200, 0x213, 5},       {"Filter7x7", 0x200, 0x213, 7},
      {"Filter9x9", 0x200, 0x213, 9},       {"Filter11x11", 0x200, 0x213, 11},
      {"LoadFilter", 0x40, 0x28e, 0},       {"SaveFilter", 0x40, 0x28e, 0},
      {"RemoveFilter", 0x40, 0x28e, 0},
  };
  // Named rows, cells and the end mark: with 11 cells a side, 57 + 121 + 1 = 179.
  ASSERT_EQ(std::size(rows) + FilterCells * FilterCells + 1, size_t(FilterMenuRows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const MenuFunctionRecord& row = FilterMenuFunctions[i];
    EXPECT_STREQ(row.Name, rows[i].name) << i;
    EXPECT_EQ(row.Kind, rows[i].kind) << rows[i].name;
    EXPECT_EQ(row.Attributes, rows[i].attributes) << rows[i].name;
    EXPECT_EQ(row.Value, rows[i].value) << rows[i].name;
  }
  // The viewer is picked by its window, every other row by its rectangle.
  EXPECT_EQ(FilterMenuFunctions[2].Pick, ViewingMenuPickBuffer);
  EXPECT_EQ(FilterMenuFunctions[2].Action.Plain, ViewingPC);
  // The bound i + 1 leaves out the end mark, whose Pick is not checked.
  for (int i = 0; i + 1 < FilterMenuRows; ++i)
    if (i != 2) {
      EXPECT_EQ(FilterMenuFunctions[i].Pick, MenuPickRect) << FilterMenuFunctions[i].Name;
    }
  EXPECT_EQ(FilterMenuFunctions[15].Data, &FilterFrameNumeric);
  EXPECT_EQ(FilterMenuFunctions[25].Display, FilterDisplayTimeLine);
}

TEST_F(FilterModuleFixture, ConfigurationSetsTheSetupDirectory) {
  // The comma ends the directory, and the blank after it must not become part of the extension.
  EXPECT_EQ(FilterConfig("Filter /tmp/filters, flt"), 1);
  EXPECT_STREQ(FilterDirectory, "/tmp/filters");
  EXPECT_STREQ(FilterExtension, "flt");
  // The fixture does not reset the extension, so it is put back by hand for later tests.
  std::strcpy(FilterExtension, "filter");
}

}  // namespace
