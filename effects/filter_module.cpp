// The filter module's state and the editing steps of its group: the edit copy of the filter
// being edited, copy and paste, and the renaming of a setup once it no longer matches its file.
#include <cstring>

#include "effects/filter.h"

struct FilterGroup FilterGroup;
struct FilterGroup* FilterGroupPtr = &FilterGroup;
FilterStruct FilterEdit = FilterCleared(), FilterNull = FilterCleared(), FilterPaste{};
int32_t FilterSetMenu = 1, FilterCurrent = 0, OldFilter = 0, FilterLoadFlag = 0, FilterLoadCurrent = 0;
int32_t FilterDisplayMode = 0, FilterDrawType = 0;
uint8_t *FilterIn = nullptr, *FilterResult = nullptr, *FilterView = nullptr;
char FilterDirectory[FilterPathSize], FilterExtension[FilterPathSize] = "filter";
char FilterFileName[FilterPathSize], FilterSaveName[FilterPathSize];
int16_t FilterProxyX = 0, FilterProxyY = 0;
int32_t FilterNamedByFile = 0;
NumericRecord FilterEffect = [] {
  NumericRecord r{};
  r.FloatValue = 100.0f;
  r.FloatMin = -100.0f;
  r.FloatMax = 200.0f;
  r.Step = 1.0f;
  return r;
}();

namespace {
// Built once and copied whole by FilterClearGroup, so each filter of a cleared group starts from
// FilterCleared.
const struct FilterGroup InitialGroup = [] {
  struct FilterGroup g{};
  std::strcpy(g.name, "Untitled");
  for (FilterStruct& f : g.filter) f = FilterCleared();
  return g;
}();
}  // namespace

FilterStruct FilterCleared() {
  FilterStruct f{};
  f.size = 3;
  f.gain = 100.0f;
  f.high = 255;
  f.boxWidth = 1;
  f.boxHeight = 1;
  f.matrix[5][5] = 1.0f;
  return f;
}

void FilterClearGroup(struct FilterGroup* group) { *group = InitialGroup; }

void FilterClearAllFilters() {
  FilterClearGroup(&FilterGroup);
  FilterEdit = FilterNull;
  FilterNamedByFile = 0;
}

// The first change after FilterChangeFlag was 0 drops the name, and so does a change to a setup
// named by its file. Later changes find the flag at 1 and FilterNamedByFile at 0, so a name
// entered in between stays.
void FilterChange() {
  if (FilterChangeFlag == 0 || FilterNamedByFile) std::strcpy(FilterGroup.name, "Untitled");
  FilterNamedByFile = 0;
  FilterChangeFlag = 1;
}

// FilterSetMenu counts from 1, the group's filters from 0. Going from menu 1 to 2 stores
// FilterEdit in filter[0], copies filter[1] out and leaves OldFilter at 1.
void FilterSetCurrentMatrix() {
  FilterCurrent = FilterSetMenu - 1;
  if (FilterCurrent < 0 || FilterCurrent >= FilterCount) {
    // At -1 FilterSaveCurrentMatrix stores nothing; FilterEdit and OldFilter keep their values.
    FilterCurrent = -1;
    return;
  }
  // Must come before FilterEdit is overwritten below. A set FilterLoadFlag skips the store, so the
  // old edit copy does not replace what the group now holds.
  if (FilterCurrent != OldFilter && FilterLoadFlag == 0 && OldFilter >= 0 && OldFilter < FilterCount)
    FilterGroup.filter[OldFilter] = FilterEdit;
  FilterEdit = FilterGroup.filter[FilterCurrent];
  OldFilter = FilterCurrent;
  FilterLoadFlag = 0;
}

void FilterSaveCurrentMatrix() {
  if (FilterCurrent >= 0 && FilterCurrent < FilterCount) FilterGroup.filter[FilterCurrent] = FilterEdit;
}

void FilterMatrixCopy() { FilterPaste = FilterEdit; }

void FilterMatrixPaste() {
  FilterEdit = FilterPaste;
  FilterChangeFlag = 1;
}

// Resets the coefficients only; size, gain and the other settings of FilterEdit stay.
void FilterMatrixClear() {
  for (auto& row : FilterEdit.matrix)
    for (float& c : row) c = 0.0f;
  FilterEdit.matrix[5][5] = 1.0f;
  FilterChangeFlag = 1;
}
