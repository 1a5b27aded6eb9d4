// The filter module's menu rows, configuration line and file-library items: the edit copy of
// the filter being edited is what every filter row shows and changes.
#include <cstdio>
#include <cstring>
#include <vector>

#include "effects/effects.h"
#include "effects/filter.h"
#include "imgproc/ip_buffer.h"
#include "base/eval.h"
#include "base/library_path.h"
#include "base/message.h"
#include "shell/library.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"

// Ties the filter page's controls to the filter state and decides when a change there has the
// picture filtered again. The menu table is built once at start-up, with its editing rows pointing
// into FilterEdit, while Filter itself reads FilterGroup. Callbacks that alter a setting call
// FilterChange and may then reach FilterGenerateIfChanged, which calls FilterSaveCurrentMatrix
// before it generates. These automatic updates happen only while FilterDisplayMode is 1. Reset and
// save are each split in two, one function that asks and one that acts, because the second is
// handed to MenuCheckConfirm.
NumericRecord FilterFrameNumeric = {{.Value = 1}, {.Min = 1}, {.Max = 2147483647}, 1.0f};
NumericRecord FilterFramesNumeric = {{.Value = 100}, {.Min = 1}, {.Max = 2147483647}, 1.0f};
NumericRecord FilterLimits = {{.Value = 0}, {.FloatMin = -255.0f}, {.FloatMax = 255.0f}, 1.0f};
// The gain is a percentage: the matrix filter divides it by 100, so 100 leaves the sums as they
// are and the upper limit of 1000 multiplies them by ten.
NumericRecord FilterGainLimits = {{.Value = 0}, {.FloatMin = 0.0f}, {.FloatMax = 1000.0f}, 1.0f};
NumericRecord FilterLowHighLimits = {{.Value = 0}, {.Min = 0}, {.Max = 255}, 1.0f};
NumericRecord FilterDimensionW = {{.Value = 1}, {.Min = 1}, {.Max = 255}, 1.0f};
// Each of these is a copy of its own, so a change to one value does not move the others. The
// copies must stay below FilterDimensionW, which has to be initialised before they are taken.
NumericRecord FilterDimensionH = FilterDimensionW, FilterGaussianW = FilterDimensionW,
              FilterGaussianH = FilterDimensionW, FilterGaussianB = FilterDimensionW,
              FilterGonzalesW = FilterDimensionW, FilterGonzalesH = FilterDimensionW;

constexpr int MessageFilterLoading = 171, MessageFilterSaving = 172, MessageFilterReset = 173,
              MessageFilterSave = 174;

// The load, save and remove descriptors name the same file-name buffer, directory and extension;
// only the callback that receives the chosen name differs.
LibraryDescriptor FilterLibraryLoad = {{FilterFileName, FilterPathSize, 0, FilterLoad}, FilterDirectory, FilterExtension};
LibraryDescriptor FilterLibrarySave = {{FilterFileName, FilterPathSize, 0, FilterSave}, FilterDirectory, FilterExtension};
LibraryDescriptor FilterLibraryRemove = {{FilterFileName, FilterPathSize, 0, [](char* name) { LibraryRemoveAll(name); }}, FilterDirectory,
                                         FilterExtension};

namespace {

// Takes the directory from the line's first argument and the extension from its second. A missing
// directory becomes an empty string, and text too long for either buffer is cut to fit.
void FilterConfigFilter() {
  std::snprintf(FilterDirectory, sizeof FilterDirectory, "%s", EvalChar[1] ? EvalChar[1] : "");
  // Unlike the directory, a missing or empty extension leaves the one already set in place.
  if (EvalChar[2] && *EvalChar[2]) std::snprintf(FilterExtension, sizeof FilterExtension, "%s", EvalChar[2]);
}

// The range tests come first so that an index below 0 or at FilterCount never reaches the array.
// The flag read is the one stored in the group, not the one in the edit copy.
bool currentEnabled() { return FilterCurrent >= 0 && FilterCurrent < FilterCount && FilterGroup.filter[FilterCurrent].enable; }

// The half of the reset that acts, handed over by FilterReset. Outside display mode 1 the filters
// are cleared and the change noted, but no new result is made here.
void FilterResetFunction() {
  FilterClearAllFilters();
  FilterChange();
  if (FilterDisplayMode == 1) FilterGenerateIfChanged();
}

// Takes no argument, so the name comes from FilterSaveName, which FilterSave must have filled
// before handing this function over.
void FilterSaveFunction() {
  char path[LibraryPathSize];
  LibraryMakePath(FilterDirectory, FilterExtension, FilterSaveName, path, sizeof path);
  MessageDisplay(MessageFilterSaving, path);
  FilterSaveFile(path);
}

}  // namespace

// The row with the null name closes the table.
const ConfigCommand FilterConfigCommands[] = {{"Filter", 2, 0, FilterConfigFilter}, {nullptr, 0, 0, nullptr}};
int FilterConfig(const char* line) { return ConfigParseCommands(line, FilterConfigCommands); }

// The result of the current frame, which the viewer then shows. The viewer draws the whole
// frame at its own zoom and pan, whatever tile mode another page left chosen: the result is the
// whole frame's (the tile's form would make only the part a tile shows, the rest left stale).
void FilterGenerate() {
  // Filtering needs both buffers; without them this step is skipped, but the redraw below can
  // still take place.
  if (FilterIn && FilterResult) Filter(FilterIn, FilterResult, &FilterGroup);
  // Redraws only when the filter page's own viewer is the current one, so another page's view is
  // left alone, and not in display mode 2, the value the FilterEdit row carries.
  if (FilterViewer && ViewingGetCurrentViewer() == FilterViewer && FilterDisplayMode != 2) ViewingDraw(1);
}

// With no change noted this does nothing, so callers may call it freely. The save has to precede
// the generation: the menu rows write to FilterEdit, but Filter is given FilterGroup.
void FilterGenerateIfChanged() {
  if (!FilterChangeFlag) return;
  FilterSaveCurrentMatrix();
  FilterGenerate();
}

// Serves the setting callbacks and is also the callback of the FilterResult row, whose value for
// FilterDisplayMode is the 1 tested here.
void FilterGenerateResult() {
  if (FilterDisplayMode == 1) FilterGenerateIfChanged();
}

// Does not ask currentEnabled as FilterButtonChange does: turning a filter off also alters the
// result, and the group's flag is not the one the toggle writes.
void FilterEnableChange() {
  FilterChange();
  FilterGenerateResult();
}

// The change is noted even for a disabled filter, but the picture is made again only if the
// current filter is enabled, since otherwise its settings do not show.
void FilterButtonChange() {
  FilterChange();
  if (currentEnabled()) FilterGenerateResult();
}

void FilterSetType() { FilterButtonChange(); }

// Only codes 2 and 3 count as a change; any other code returns without noting one or filtering.
void FilterSliderChange(int32_t code) {
  if (code == 2 || code == 3) FilterButtonChange();
}

// Works from the input and the already filtered picture into the result, so moving this slider
// neither runs the filter again nor notes a change. All three buffers must exist.
void FilterEffectChange(int32_t code) {
  if ((code == 2 || code == 3) && FilterIn && FilteredBuffer && FilterResult)
    FilterApplyEffect(FilterIn, FilteredBuffer, FilterResult);
}

void FilterDrawMatrix() { FilterDrawType = FilterEdit.size; }

void FilterReset() {
  MessageDisplay(MessageFilterReset);
  MenuCheckConfirm(FilterResetFunction);
}

// Builds the path from the chosen name and loads into the whole group. Only display mode 1 goes on
// to make a result at once.
void FilterLoad(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(FilterDirectory, FilterExtension, name, path, sizeof path);
  MessageDisplay(MessageFilterLoading, path);
  FilterChange();
  LoadFilterInTo(path, &FilterGroup, 0);
  if (FilterDisplayMode == 1) FilterGenerateIfChanged();
}

// Writes no file itself. The name is copied because FilterSaveFunction cannot be passed one; a
// null name becomes empty and a long one is cut to the buffer.
void FilterSave(char* name) {
  std::snprintf(FilterSaveName, sizeof FilterSaveName, "%s", name ? name : "");
  MessageDisplay(MessageFilterSave);
  MenuCheckConfirm(FilterSaveFunction);
}

namespace {

constexpr uint32_t Button = 0x10, Text = 0x20, String = 0x40, Toggle = 0x100, Int = 0x200, Float = 0x400;

// Several rows may share one variable and differ only in the number they stand for:
// FilterProcSobel carries 4 and FilterProcPrewitt 5, both on e.processor, and Filter3x3 to
// Filter11x11 carry the matrix size on e.size.
std::vector<MenuFunctionRecord> rows() {
  // A reference, not a copy: the addresses taken through e below must be those of the global edit
  // filter, or the rows would change something that is gone after the return.
  FilterStruct& e = FilterEdit;
  std::vector<MenuFunctionRecord> r = {
      {"Filter", Button, 0x29a, nullptr, FilterSelect, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterEnd", Button, 0x29a, nullptr, FilterEnd, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterDisplay", Button, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay, ViewingMenuPickBuffer,
       [](int32_t) { ViewingGhost(); }},
      {"FilterSetup", Int, 0x213, &e.size, FilterChange, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterReset", Button, 0x1a, nullptr, FilterReset, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterProcess", Button, 0x1a, nullptr, FilterProcess, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterPlay", Button, 0x1a, nullptr, FilterPlayResult, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterErase", Button, 0x1a, nullptr, FilterEraseResult, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterName", Text, 0x2, FilterGroup.name, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterIn", Int, 0x213, &FilterDisplayMode, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterResult", Int, 0x213, &FilterDisplayMode, FilterGenerateResult, nullptr, 1, nullptr, nullptr, nullptr},
      {"FilterEdit", Int, 0x213, &FilterDisplayMode, nullptr, nullptr, 2, nullptr, nullptr, nullptr},
      {"FilterDrawMatrix", Int, 0x213, &FilterDrawType, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterTypeMatrix", Int, 0x213, &e.type, FilterSetType, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterTypeProc", Int, 0x213, &e.type, FilterSetType, nullptr, 1, nullptr, nullptr, nullptr},
      {"FilterFrame", Int, 0x236, &FilterFrameNumeric, Filter_NC_Frame, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterFrames", Int, 0x236, &FilterFramesNumeric, Filter_NC_Frames, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterFirst", Button, 0x21a, nullptr, FilterFirst, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterPreviousKey", Button, 0x21a, nullptr, FilterPreviousKey, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterStepBackward", Button, 0x21a, nullptr, FilterStepBackward, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterBackward", Button, 0x21a, nullptr, FilterBackward, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterForward", Button, 0x21a, nullptr, FilterForward, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterStepForward", Button, 0x21a, nullptr, FilterStepForward, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterNextKey", Button, 0x21a, nullptr, FilterNextKey, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterLast", Button, 0x21a, nullptr, FilterLast, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterTimeLine", Button, 0x212, &FilterFrameNumeric, FilterTimeLine, nullptr, 0, FilterDisplayTimeLine,
       nullptr, nullptr},
      {"FilterEnable", Toggle, 0x213, &e.enable, FilterEnableChange, nullptr, 1, nullptr, nullptr, nullptr},
      {"FilterChrBypass", Toggle, 0x213, &e.chrBypass, FilterButtonChange, nullptr, 1, nullptr, nullptr, nullptr},
      {"FilterLumBypass", Toggle, 0x213, &e.lumBypass, FilterButtonChange, nullptr, 1, nullptr, nullptr, nullptr},
      {"FilterGain", Float, 0x226, &e.gain, FilterSliderChange, &FilterGainLimits, 0, nullptr, nullptr, nullptr},
      {"FilterHigh", Int, 0x6226, &e.high, FilterSliderChange, &FilterLowHighLimits, 0, nullptr, nullptr, nullptr},
      {"FilterLow", Int, 0x6226, &e.low, FilterSliderChange, &FilterLowHighLimits, 0, nullptr, nullptr, nullptr},
      {"FilterProcInvert", Int, 0x213, &e.processor, FilterButtonChange, nullptr, 1, nullptr, nullptr, nullptr},
      {"FilterProcRect", Int, 0x213, &e.processor, FilterButtonChange, nullptr, 2, nullptr, nullptr, nullptr},
      {"FilterProcSobel", Int, 0x213, &e.processor, FilterButtonChange, nullptr, 4, nullptr, nullptr, nullptr},
      {"FilterProcPrewitt", Int, 0x213, &e.processor, FilterButtonChange, nullptr, 5, nullptr, nullptr, nullptr},
      {"FilterSobelEdgeType", Int, 0x213, &e.sobelEdge, FilterButtonChange, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterPrewittEdgeType", Int, 0x213, &e.prewittEdge, FilterButtonChange, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterProcMedian", Int, 0x6213, &e.processor, nullptr, nullptr, 3, nullptr, nullptr, nullptr},
      {"FilterDimensionWidth", Int, 0x226, &e.boxWidth, FilterSliderChange, &FilterDimensionW, 0, nullptr, nullptr, nullptr},
      {"FilterDimensionHeight", Int, 0x226, &e.boxHeight, FilterSliderChange, &FilterDimensionH, 0, nullptr, nullptr, nullptr},
      {"FilterGaussianW", Int, 0x226, &FilterGaussianW, FilterChange, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterGaussianH", Int, 0x226, &FilterGaussianH, FilterChange, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterGaussianB", Int, 0x226, &FilterGaussianB, FilterChange, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterEffect", Float, 0x226, &FilterEffect, FilterEffectChange, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterMatrixCopy", Button, 0x1a, nullptr, FilterMatrixCopy, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterMatrixPaste", Button, 0x1a, nullptr, FilterMatrixPaste, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterMatrixClear", Button, 0x1a, nullptr, FilterMatrixClear, nullptr, 0, nullptr, nullptr, nullptr},
      {"FilterMatrix", Int, 0x213, &FilterSetMenu, FilterSetCurrentMatrix, nullptr, 0, nullptr, nullptr, nullptr},
      {"Filter3x3", Int, 0x213, &e.size, FilterChange, nullptr, 3, nullptr, nullptr, nullptr},
      {"Filter5x5", Int, 0x213, &e.size, FilterChange, nullptr, 5, nullptr, nullptr, nullptr},
      {"Filter7x7", Int, 0x213, &e.size, FilterChange, nullptr, 7, nullptr, nullptr, nullptr},
      {"Filter9x9", Int, 0x213, &e.size, FilterChange, nullptr, 9, nullptr, nullptr, nullptr},
      {"Filter11x11", Int, 0x213, &e.size, FilterChange, nullptr, 11, nullptr, nullptr, nullptr},
      {"LoadFilter", String, 0x28e, &FilterLibraryLoad, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr},
      {"SaveFilter", String, 0x28e, &FilterLibrarySave, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr},
      {"RemoveFilter", String, 0x28e, &FilterLibraryRemove, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr},
  };
  // Static because the names must outlive this call. With 11 cells a side the longest,
  // Filter_10_10, takes 13 bytes with its terminator.
  static char names[FilterCells * FilterCells][32];
  for (int a = 0; a < FilterCells; ++a)
    for (int b = 0; b < FilterCells; ++b) {
      // Gives each cell a slot of its own: with 11 cells a side, a = 2 and b = 3 use slot 25 and
      // the name Filter_2_3.
      char* name = names[a * FilterCells + b];
      std::snprintf(name, sizeof names[0], "Filter_%d_%d", a, b);
      // The first index runs across and the second down, as the matrix filter reads them, with the
      // centre at [5][5]. A 3x3 matrix therefore uses only cells 4 to 6 each way, though every
      // cell has its row here.
      r.push_back({name, Float, 0x226, &e.matrix[a][b], FilterChange, &FilterLimits, 0, nullptr, nullptr, nullptr});
    }
  // Every row but the viewer's is picked by its rectangle.
  for (MenuFunctionRecord& row : r)
    if (!row.Pick) row.Pick = MenuPickRect;
  // Added after the loop that fills in Pick, so the closing row keeps its own contents.
  r.push_back(MENU_TABLE_END);
  return r;
}

}  // namespace

// The rows above, the 121 cell rows and the closing row.
MenuFunctionRecord FilterMenuFunctions[FilterMenuRows] = {};
namespace {
// The bool exists only so that its initialiser runs at start-up and fills the table. It must stay
// below FilterMenuFunctions, so that the array is initialised before it is written.
const bool FilterRowsFilled = [] {
  std::vector<MenuFunctionRecord> r = rows();
  // The copy stops at the end of the array, and the closing row is the last one in. A row added to
  // rows() therefore needs FilterMenuRows to have room for it, or the closing row is the first to
  // be dropped.
  for (size_t i = 0; i < r.size() && i < size_t(FilterMenuRows); ++i) FilterMenuFunctions[i] = r[i];
  return true;
}();
}  // namespace
