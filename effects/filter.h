// Filter groups: five filters run one after the other over a 24-bit frame (a convolution matrix
// of 3 x 3 up to 11 x 11 with a gain, or one of the processors invert, box, Sobel and Prewitt
// edges and median), each able to keep the unfiltered luminance or chrominance, followed by a
// mix of the filtered picture with the unfiltered one. The filter module drives the module's
// own group; Paint and Batch load setups into groups of their own and run them with FilterTile.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/numeric_record.h"

constexpr int FilterNameSize = 200;
constexpr int FilterCount = 5;
constexpr int FilterCells = 11;

// One filter; the fields up to matrix are the records of the old binary setup files.
struct FilterStruct {
  int32_t size;       // matrix size: 3, 5, 7, 9 or 11
  int32_t enable;     // non-zero: the filter takes part
  int32_t lumBypass;  // non-zero: the result keeps the unfiltered luminance
  int32_t chrBypass;  // non-zero: the result keeps the unfiltered chrominance
  int32_t invert;     // old binary files only: an invert processor follows this filter
  float gain;         // percent; 100 leaves the sum as it is
  int32_t low, high;  // edited by the module, read by no kernel
  char spare[80];
  float matrix[FilterCells][FilterCells];  // the centre is [5][5]
  int32_t type;       // 0 matrix, 1 processor
  int32_t processor;  // 1 invert, 2 rect, 3 median, 4 Sobel, 5 Prewitt
  int32_t boxWidth, boxHeight;
  int32_t sobelEdge, prewittEdge;  // edge type 0, 1 or 2
};

struct FilterGroup {
  char name[FilterNameSize];
  FilterStruct filter[FilterCount];
};

enum { FilterTypeMatrixFilter = 0, FilterTypeProcessor = 1 };
enum { FilterProcNone = 0, FilterInvert = 1, FilterRect = 2, FilterMedian = 3, FilterSobel = 4, FilterPrewitt = 5 };

// The largest box of the rect processor.
constexpr int32_t FilterRectMax = 240;

// True for the sizes a matrix filter runs with.
bool FilterSizeValid(int32_t size);

// The two kernels of the edge processor being run.
extern FilterStruct FilterEdge1, FilterEdge2;
// The buffer the chain works in; Paint and Batch point it at one of their own for a call.
extern uint8_t* FilteredBuffer;
// The mix of filtered and unfiltered picture, percent, -100 to 200.
extern NumericRecord FilterEffect;
// Set by every change of the module's group; cleared when Filter or FilterTile has run.
extern int32_t FilterChangeFlag;

// The whole frame `in` through every enabled filter of group into out, mixed with in by
// FilterEffect.
void Filter(const uint8_t* in, uint8_t* out, FilterGroup* group);
// The same for the tile on screen: only the tile's part of out changes, and no mix is made.
void FilterTile(const uint8_t* in, uint8_t* out, FilterGroup* group);
// One matrix filter over buffer, in place (in is not read); a filter of a size other than 3, 5,
// 7, 9 or 11 leaves buffer as it is.
void FilterMatrix(const uint8_t* in, uint8_t* buffer, const FilterStruct* filter);
void FilterMatrixSW(const uint8_t* in, uint8_t* buffer, const FilterStruct* filter);
void FilterMatrixHW(const uint8_t* in, uint8_t* buffer, const FilterStruct* filter);
// A matrix filter whose cells are all whole numbers (up to 65536 each) from source into target,
// with the bytes of the accumulation buffer's sums; false, and nothing done, for any other.
bool FilterMatrixWhole(const uint8_t* source, uint8_t* target, const FilterStruct* filter);
// Processors: read buffer (converted in place when a bypass is set), write out.
void FilterProcInvert(uint8_t* buffer, uint8_t* out, const FilterStruct* filter);
void FilterProcRect(uint8_t* buffer, uint8_t* out, const FilterStruct* filter);
void FilterProcSobel(uint8_t* buffer, uint8_t* out, const FilterStruct* filter);
void FilterProcPrewitt(uint8_t* buffer, uint8_t* out, const FilterStruct* filter);
void FilterProcMedian(uint8_t* buffer, uint8_t* out, const FilterStruct* filter);
// out = in and filtered mixed by FilterEffect.
void FilterApplyEffect(const uint8_t* in, const uint8_t* filtered, uint8_t* out);

// ---- the module's state (filter_module.cpp) ----

constexpr int FilterPathSize = 1024;

extern struct FilterGroup FilterGroup;  // the module's own group
extern struct FilterGroup* FilterGroupPtr;  // the group the text reader fills
extern FilterStruct FilterEdit, FilterNull, FilterPaste;
extern int32_t FilterSetMenu, FilterCurrent, OldFilter, FilterLoadFlag, FilterLoadCurrent;
extern int32_t FilterDisplayMode, FilterDrawType;
extern uint8_t *FilterIn, *FilterResult, *FilterView;
extern char FilterDirectory[FilterPathSize], FilterExtension[FilterPathSize];
extern char FilterFileName[FilterPathSize], FilterSaveName[FilterPathSize];
extern int16_t FilterProxyX, FilterProxyY;
// 1 from a load into the module's group or a save until the next change: the group's name is
// then a file's, which the change takes away even while a result is still due.
extern int32_t FilterNamedByFile;

// The cleared filter: size 3, gain 100, high 255, box 1 x 1, 1.0 at the centre.
FilterStruct FilterCleared();
// The group named "Untitled" with five cleared filters.
void FilterClearGroup(struct FilterGroup* group);
// The module's group cleared as above; FilterEdit cleared.
void FilterClearAllFilters();
// The group's name becomes "Untitled" on the first change after a load or save.
void FilterChange();
void FilterSetCurrentMatrix();
void FilterSaveCurrentMatrix();
void FilterMatrixCopy();
void FilterMatrixPaste();
void FilterMatrixClear();

// ---- the menu (filter_menu.cpp) ----

// The module's rows, the 121 cell rows Filter_0_0 to Filter_10_10 and the closing row.
constexpr int FilterMenuRows = 57 + FilterCells * FilterCells + 1;
extern NumericRecord FilterFrameNumeric, FilterFramesNumeric, FilterLimits, FilterGainLimits, FilterLowHighLimits;
extern NumericRecord FilterDimensionW, FilterDimensionH, FilterGaussianW, FilterGaussianH, FilterGaussianB;
extern NumericRecord FilterGonzalesW, FilterGonzalesH;
// The result of the current frame, whatever the display mode; only when the group changed; only
// in display mode 1.
void FilterGenerate();
void FilterGenerateIfChanged();
void FilterGenerateResult();
void FilterEnableChange();
void FilterButtonChange();
void FilterSetType();
void FilterSliderChange(int32_t code);
void FilterEffectChange(int32_t code);
void FilterDrawMatrix();
void FilterReset();
void FilterLoad(char* name);
void FilterSave(char* name);

// ---- setup files (filter_file.cpp) ----

// The clock of "CreationDate"; tests fix it.
extern long (*FilterClock)();
// Loads the setup at path into group; 1 when loaded. With quiet, 0 for a file that can't be
// opened, is not a filter file or is newer; else those raise errors.
int LoadFilterInTo(const char* path, struct FilterGroup* group, int quiet);
// Writes the module's group and FilterEffect as a text setup named name.
void FilterWriteText(FILE* file, const char* name);
// The module's group, named after Library_File, as a text setup at path (created afresh).
// Then the proxy picture beside it.
void FilterSaveFile(const char* path);
// The proxy picture in ProxyBuffer: the proxy box's region of the input, left, and of the result
// of the same region, right, with the box's outline and divider.
void FilterGenerateProxy();

// ---- entry, viewer, navigation and processing (filter_view.cpp) ----

struct Viewer;
// The module's own viewer, opened by FilterInit.
extern Viewer* FilterViewer;

// The window rectangle (corners included) where the picture is on screen: through the module's
// viewer, with its pan and tile placement, while that viewer is current; else the frame area.
void FilterPictureArea(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
// The frame pixel shown at window point (x, y) in the same way; false off the picture.
bool FilterPicturePixel(int32_t x, int32_t y, int32_t* px, int32_t* py);

// Asks for the front and destination clips, then enters on the front clip's current frame.
void FilterSelect();
// The entry once the clips are chosen: the work buffers, the frame fields from the front clip,
// the viewer made current and the current frame shown.
void FilterSelectFront();
void FilterEnd();
void FilterDisplay();
void FilterDisplayImage();
// The current frame of the front clip into FilterIn, when the clip has it.
void FilterLoadFrames();
// FilterLoadFrames; in display mode 1 the result; the viewer redrawn.
void FilterLoadFramesUpdate();
// Pointer control in the viewer: with Ctrl the proxy box, else the pan of tile 1.
void FilterPC();
void FilterTimeLine();
void FilterDisplayTimeLine();
// The frame of a time line `width` pixels wide from `left` under pointer x, for count frames.
int32_t FilterTimeLineFrame(int32_t x, int32_t left, int32_t width, int32_t count);
void FilterFirst();
void FilterLast();
void FilterStepBackward();
void FilterStepForward();
void FilterPreviousKey();
void FilterNextKey();
void FilterBackward();
void FilterForward();
void Filter_NC_Frame(int32_t code);
void Filter_NC_Frames(int32_t code);
// Every frame from the current one to the count through the group into a new clip on the
// destination reel; a press ends the clip with error 5.
void FilterProcess();
void FilterPlayResult();
void FilterEraseResult();
