#include "paint/brushes.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "base/tools.h"
#include "base/library_path.h"
#include "base/message.h"
#include "frames/memory.h"
#include "imgproc/ip_buffer.h"
#include "paint/brush_library.h"
#include "paint/brushdab.h"
#include "paint/brushedit.h"
#include "paint/brushset.h"
#include "paint/brushset_file.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/cursor.h"
#include "paint/controls.h"
#include "paint/correct.h"
#include "paint/display.h"
#include "paint/entry.h"
#include "paint/frame_load.h"
#include "paint/library_files.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/parked.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/stamp.h"
#include "paint/stroke_update.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/library.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

int16_t PaintBrush = 0;
int16_t PreviousPaintBrush = -1;
int16_t BrushSize = 0;
int32_t PaintMedium = 0;
int32_t PaintDisplayMedium = 0, PaintCustomMedium = 0;
int32_t PaintStampMediumDummy = 0;
int32_t PaintFilter = 0;
char PaintFilterName[PaintNameSize] = "Soften_medium";
char PaintLibraryFilterName[PaintNameSize] = "Soften_medium";
struct FilterGroup PaintFilterGroup = {"Untitled", {}};
LibraryDescriptor PaintFilterLibrary[3] = {
    {{PaintLibraryFilterName, PaintNameSize, 0, PaintFilterChosen}, FilterDirectory, "filter"},
    // The brush editor's load and save requests are filled in by the brush editor.
    {},
    {}};
int32_t PaintPapersValue = 0;
int32_t PaintSet = 1, PaintPreviousSet = 1;
int32_t PaintSetEditFlag = 0;
char PaintSetName[PaintNameSize] = "";
long (*PaintSetNap)(long ticks) = sginap;
const float PaintTevProps[] = {TV_MODULATE, TV_NULL};
const float BrushTextureProps[] = {TX_MINFILTER, TX_MIPMAP_BILINEAR, TX_MAGFILTER, TX_BILINEAR,
                                   TX_WRAP,      TX_CLAMP,           TX_NULL};

namespace {

constexpr int MessageSetLoad = 130, MessageSetSave = 139;
constexpr int ErrorSetMagic = 403, ErrorSetVersion = 404, ErrorSetName = 406;
constexpr int32_t CtrlKey = 1;

bool validBrush(int32_t n) { return Brushes && n >= 0 && n < BrushesButton.count; }

// The attributes a brush record keeps, by the record's attribute slot; noise (slot 3) is not
// one of them.
struct BrushAttribute {
  int slot;
  NumericRecord* value;
  int32_t* source;
};
const BrushAttribute brushAttributes[] = {
    {0, &BrushSizeNumeric, &BrushSizeSource},           {1, &BrushRateNumeric, &BrushRateSource},
    {2, &BrushPressureNumeric, &BrushPressureSource},   {4, &BrushJitterNumeric, &BrushJitterSource},
    {5, &BrushDirectionNumeric, &BrushDirectionSource}, {6, &BrushRollNumeric, &BrushRollSource},
    {7, &BrushColorNumeric, &BrushColorSource}};

void storeAttributes(BrushRecord& r) {
  for (const BrushAttribute& a : brushAttributes) {
    r.value[a.slot] = int16_t(a.value->Value);
    r.source[a.slot] = *a.source;
  }
  std::copy(BrushPressureMap, BrushPressureMap + BrushPressurePoints, r.pressure);
}

// A brush file's values are taken within the controls' limits, as a set file's are.
void loadAttributes(const BrushRecord& r) {
  for (const BrushAttribute& a : brushAttributes) {
    const int32_t v = r.value[a.slot];
    a.value->Value = v < a.value->Min ? a.value->Min : v > a.value->Max ? a.value->Max : v;
    *a.source = r.source[a.slot];
  }
}

// The brush name text and the pressure curve of the selected brush.
void showBrush() {
  if (!validBrush(PaintBrush)) return;
  const char* name = BrushesButton.icons[PaintBrush].name;
  const size_t n = name ? strnlen(name, PaintBrushNameSize - 1) : 0;
  std::memcpy(PaintBrushName, name ? name : "", n);
  PaintBrushName[n] = '\0';
  std::copy(Brushes[PaintBrush].pressure, Brushes[PaintBrush].pressure + BrushPressurePoints,
            BrushPressureMap);
}

// Smear, drag, morph and stamp paint every pointer sample.
bool everySample(int32_t medium) { return medium == 5 || medium == 6 || medium == 7 || medium == 10; }

// The back-canvas and z-buffer planes filled again.
void refreshPlanes() {
  SetupBackBuffer();
  SetupZBuffer();
}

// After a medium change: the selected strokes on the graphics page, else the canvas buffers.
void mediumChanged() {
  if (PaintMenu == 1) {
    p_updateStroke(19, 1, 1, 1);
    return;
  }
  PaintPrepareOrDefer();
  if (GraphicsRGB) refreshPlanes();
}

void filterPath(char* out) { LibraryMakePath(FilterDirectory, "filter", PaintFilterName, out); }

void loadFilter() {
  char path[LibraryPathSize];
  filterPath(path);
  PaintLoadFilterGroup(path, 0);
}

PaintContext& setRecord(int32_t set) { return gPaintContext[std::clamp(set, 1, PaintSets) - 1]; }

void copyFramePixels(uint8_t* to, const uint8_t* from) {
  if (to && from) std::memcpy(to, from, size_t(FrameWidth) * FrameHeight * 4);
}

void setPath(char* name, char* out) {
  LibraryMakePath(SetDirectory, SetExtension, name, out);
  const size_t n = strnlen(out, PaintNameSize - 1);
  std::memcpy(PaintSetName, out, n);
  PaintSetName[n] = '\0';
}

// The current set's record into the live settings as a selection of the set loads it: the
// brush texture, curve, medium, filter and corrections follow what changed.
void selectCurrentSet() {
  const int32_t edit = PaintSetEditFlag;
  PaintSetEditFlag = 0;
  PaintPreviousSet = 0;
  PaintSetSelect();
  PaintSetEditFlag = edit;
}

// Writes the header and the sets through `write` to a file made for the user.
void saveSets(char* name, void (*write)(FILE*), bool allSets) {
  char path[LibraryPathSize];
  setPath(name, path);
  // A name that would not read back as written (a quote would cut it short): nothing is written.
  const char* word = nullptr;
  if (const char* refused = p_setNameNotReadable(allSets, &word)) Error(ErrorSetName, path, word, refused);
  MessageDisplay(MessageSetSave, path);
  FILE* file = LibraryCreateStream(path);
  std::fprintf(file, "%d %g\n", PaintSetMagic, PaintSetVersion);
  // Writing all sets leaves the current set's record in the live settings without what makes
  // it take effect: the settings painted with are put back and, once the file is in place, the
  // set is selected, so that everything differing is refreshed. The selection may fail (a
  // filter setup no longer in the library): the file is saved and closed by then.
  PaintContext live;
  if (allSets) p_getPaintContext(&live);
  write(file);
  if (allSets) {
    int32_t changes[PaintContextChanges];
    p_updatePaintContext(&live, changes);
  }
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed) ErrorUnix("%s", path);
  LibrarySetPermissions(path);
  PaintSetNap(100);
  if (allSets) selectCurrentSet();
}

}  // namespace

void PaintSelectBrush() {
  const int32_t keys = KeyboardCheckStatus();
  if (PreviousPaintBrush != -1 && keys == CtrlKey && validBrush(PreviousPaintBrush))
    storeAttributes(Brushes[PreviousPaintBrush]);
  setupBrushTexture();
  if ((keys == CtrlKey || PreviousPaintBrush == -1) && validBrush(PaintBrush))
    loadAttributes(Brushes[PaintBrush]);
  showBrush();
  PaintSetRate(0);
  SetDrawBrushFunctions();
  PreviousPaintBrush = PaintBrush;
  if (PaintMenu == 1) p_updateStroke(1, 1, 1, 1);
  if (BrushMenu == 1) BrushEditInit();
}

void setupBrushTexture() {
  BrushSize = validBrush(PaintBrush) ? BrushesButton.icons[PaintBrush].width : 0;
  if (!GraphicsRGB) return;
  tevdef(PaintBrushTextureEnvironment, 0, PaintTevProps);
  tevbind(TV_ENV0, PaintBrushTextureEnvironment);
  // Two components a texel, alpha then intensity; rows padded to 4 bytes. A brush without
  // pixels is one transparent texel, so its dabs lay nothing (not the previous brush's image).
  const uint32_t* pixels = BrushSize > 0 ? BrushesButton.icons[PaintBrush].pixels : nullptr;
  const size_t side = BrushSize > 0 ? size_t(BrushSize) : 1, row = (side * 2 + 3) & ~size_t(3);
  std::vector<uint32_t> words((row * side + 3) / 4);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(words.data());
  for (size_t y = 0; y < side; ++y)
    for (size_t x = 0; x < side; ++x) {
      uint8_t* t = bytes + y * row + x * 2;
      t[0] = pixels ? uint8_t(pixels[y * side + x]) : 0;
      t[1] = 255;
    }
  texdef2d(PaintBrushTexture, 2, int32_t(side), int32_t(side), words.data(), 0, BrushTextureProps);
}

void PaintResizeBrush() {}

void p_checkMedium() {
  if (PaintMedium >= 5) PaintMedium = PaintDisplayMedium = PaintCustomMedium = 0;
  else if (PaintCustomMedium >= 2) PaintCustomMedium = 0;
}

void PaintSetRate(int32_t) {
  int32_t r = BrushRateNumeric.Value;
  if (!GraphicsRGB && r >= 99) r = 98;
  const int32_t s = BrushSize;
  const int32_t e = s * BrushSizeNumeric.Value / 100;
  const double t = s / 10.0;
  const double lo = e - t;
  // A brush without pixels has no rate to follow: the slowest.
  const double hi = t > 0.0 ? std::max(e / t, 1.0) : 1.0;
  const double v = lo + r * (hi - lo) / 99.0;
  PointerSetRate(v > 1.0 ? int16_t(std::min(v, 32767.0)) : int16_t(1));
}

void PaintColourChanged() {
  if (PaintMedium == 0 || PaintMedium == 3 || PaintMedium == 4) PaintPrepareOrDefer();
}

void PaintMediumSelect() {
  const bool wasPlain = PaintMedium >= 0 && PaintMedium <= 2;
  bool redraw = false;
  if (PaintDisplayMedium >= 0 && PaintDisplayMedium <= 2) {
    redraw = !wasPlain;
    PaintSetSpacing();
    PaintMedium = PaintDisplayMedium;
  } else if (PaintDisplayMedium == 3) {
    redraw = wasPlain;
    PaintMedium = PaintCustomMedium + 3;
    if (everySample(PaintMedium)) PaintSpacingOff();
  } else {
    return;
  }
  mediumChanged();
  CursorChange(1);
  if (redraw) MenuDisplay();
}

void PaintCustomMediumSelect() {
  if (PaintDisplayMedium != 3) return;
  PaintMedium = PaintCustomMedium + 3;
  if (everySample(PaintMedium)) PaintSpacingOff();
  else PaintSetSpacing();
  mediumChanged();
  CursorChange(1);
}

void PaintStampImage() {
  CursorChange(10);
  PointerWaitOff();
  PointerWaitOn();
  RemovePaintCursor();
  PaintLoadStampImage(PointerX, PointerY);
  DrawPaintCursor();
  CursorChange(1);
  PointerWaitOff();
  MenuUpdate(&PaintStampMediumDummy, 1);
}

void PaintStampImageDisplay() {
  const int32_t w = ButtonCanvasRight - ButtonCanvasLeft + 1, h = ButtonCanvasTop - ButtonCanvasBottom + 1;
  if (!IP_Buffer || w < 1 || h < 1 || int64_t(w) * h > int64_t(FrameWidth) * FrameHeight) return;
  if (!PaintGetStampImage(w, h, FrameWidth, FrameHeight, IP_Buffer)) {
    uint8_t* p = static_cast<uint8_t*>(IP_Buffer);
    for (int64_t i = 0, n = int64_t(w) * h; i < n; ++i, p += 4) {
      p[0] = uint8_t(PaintColor >> 24), p[1] = uint8_t(PaintColor >> 16);
      p[2] = uint8_t(PaintColor >> 8), p[3] = uint8_t(PaintColor);
    }
  }
  lrectwrite(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight, ButtonCanvasTop,
             static_cast<const uint32_t*>(IP_Buffer));
}

int PaintLoadFilterGroup(const char* path, int quiet) {
  // Static: the reader's FilterGroupPtr is left pointing at it after the load.
  static struct FilterGroup loading;
  FilterClearGroup(&loading);
  if (!LoadFilterInTo(path, &loading, quiet)) return 0;
  PaintFilterGroup = loading;
  return 1;
}

void PaintFilterToggle() {
  if (PaintFilter) {
    loadFilter();
    refreshPlanes();
  }
  if (PaintMenu == 1) p_updateStroke(44, 1, 1, 1);
  else PaintPrepareOrDefer();
}

void PaintFilterChosen(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(FilterDirectory, "filter", name, path);
  const size_t n = strnlen(Library_File, PaintNameSize - 1);
  std::memmove(PaintLibraryFilterName, Library_File, n);
  PaintLibraryFilterName[n] = '\0';
  std::memcpy(PaintFilterName, PaintLibraryFilterName, n + 1);
  if (PaintFilter) {
    PaintLoadFilterGroup(path, 0);
    refreshPlanes();
    if (PaintMenu == 1) p_updateStroke(44, 1, 1, 1);
    else PaintPrepareOrDefer();
  } else if (PaintMenu == 1) {
    p_doUpdateStroke(44, 1);
  }
}

void PaintSetEdit() {
  if (PaintSetEditFlag == 0) p_getPaintContext(&setRecord(PaintSet));
}

void PaintSetSelect() {
  if (PaintSet == PaintPreviousSet) return;
  if (PaintSet < 1 || PaintSet > PaintSets) return;
  PaintSaveBuffers();
  if (KeyboardCheckStatus() & CtrlKey) {
    PaintPreviousSet = PaintSet;
    return;
  }
  if (PaintSetEditFlag == 1 && PaintPreviousSet >= 1 && PaintPreviousSet <= PaintSets)
    p_getPaintContext(&setRecord(PaintPreviousSet));
  int32_t changed[PaintContextChanges];
  p_updatePaintContext(&setRecord(PaintSet), changed);
  // The live settings are the new set's from here on, even when a load below fails: set edit
  // must not store them into the set that was left.
  PaintPreviousSet = PaintSet;

  if (changed[PaintContextMedium]) {
    if (PaintMedium >= 0 && PaintMedium <= 2) {
      PaintDisplayMedium = PaintMedium;
    } else {
      PaintCustomMedium = PaintMedium - 3;
      PaintDisplayMedium = 3;
    }
    if (everySample(PaintMedium)) PaintSpacingOff();
    if (PaintMenu == 1) p_checkMedium();
  }
  const int32_t frame = PaintFrameNumeric.Value;
  if (changed[PaintContextMaskCorrect]) {
    p_loadMaskFrame(frame, PaintMask, 32);
    p_correctBuffers(0, 1, PaintCorrectMaskIndex);
  }
  if (changed[PaintContextFrontCorrect]) {
    p_loadFrontFrame(frame, PaintFront, 32);
    p_correctBuffers(0, 1, PaintCorrectFrontIndex);
  }
  if (changed[PaintContextBackCorrect]) {
    p_loadBackFrame(frame, PaintBack, 32);
    p_correctBuffers(0, 1, PaintCorrectBackIndex);
  }
  if (changed[PaintContextSaveCorrect]) {
    SaveInMemory();
    p_correctBuffers(0, 1, PaintCorrectSaveIndex);
  }
  if (changed[PaintContextMaskSaveCorrect]) {
    MaskSaveInMemory();
    p_correctBuffers(0, 1, PaintCorrectMaskSaveIndex);
  }
  if (changed[PaintContextDestCorrect]) {
    copyFramePixels(PaintUndoSave, PaintDestination);
    p_correctBuffers(0, 1, PaintCorrectDestIndex);
    copyFramePixels(PaintMaskSource, PaintDestination);
    if (!GraphicsRGB) Window_winset(PaintGID, 0, 0);
    p_frontbufferActive();
    wmpack(0xFFFFFF);
    if (PaintDestination) PaintDisplayBuffer(PaintDestination, TileCurrent, 32, 0, 0);
  }
  if (changed[PaintContextFilter] && PaintFilter == 1) loadFilter();
  bool strokesUpdated = false;
  // The dab functions follow the brush and where it takes its colour.
  if (changed[PaintContextBrushColour] && !changed[PaintContextBrush]) SetDrawBrushFunctions();
  if (changed[PaintContextBrush]) {
    setupBrushTexture();
    showBrush();
    PaintSetRate(0);
    SetDrawBrushFunctions();
    if (PaintMenu == 1) {
      p_updateStroke(0, 1, 1, 0);
      strokesUpdated = true;
    }
  }
  bool others = false;
  for (int i = 0; i < PaintContextChanges; ++i)
    if (i != PaintContextBrush && changed[i]) others = true;
  if (others) {
    if (PaintMenu == 1) {
      if (!strokesUpdated) p_updateStroke(0, 1, 1, 0);
    } else {
      PaintPrepareOrDefer();
    }
  }
}

void SaveSet(char* name) { saveSets(name, p_writeSet, true); }
void SaveCurrentSet(char* name) { saveSets(name, p_writeCurrentSet, false); }

void LoadSet(char* name) {
  char path[LibraryPathSize];
  setPath(name, path);
  MessageDisplay(MessageSetLoad, path);
  // A FIFO or a device named as the set is refused as a file that is not a set.
  bool notRegular = false;
  FILE* file = FileOpenRegular(path, &notRegular);
  if (!file) {
    if (notRegular) Error(ErrorSetMagic, path);
    ErrorUnix("%s", path);
  }
  int32_t magic = 0;
  float version = 0;
  const int got = std::fscanf(file, "%d %f", &magic, &version);
  if (got < 1 || magic != PaintSetMagic) {
    std::fclose(file);
    Error(ErrorSetMagic, path);
  }
  // A version that is no number ("nan" reads as one) is no version this reader knows either.
  if (got < 2 || !(version <= PaintSetVersion + 0.0001)) {
    std::fclose(file);
    Error(ErrorSetVersion, path);
  }
  p_readSet(file);
  std::fclose(file);
  selectCurrentSet();
}

void LoadSetIfThere(char* name) {
  char path[LibraryPathSize];
  setPath(name, path);
  if (CheckFileExists(path)) LoadSet(name);
}

int32_t p_increasedBrushSize(int32_t v) {
  if (v < 10) return 10;
  if (v < 500) return v / 25 * 25 + 25;
  if (v < 512) return 512;
  return 10;
}

int32_t p_decreasedBrushSize(int32_t v) {
  if (v <= 10) return 512;
  if (v <= 25) return 10;
  if (v > 500 && v <= 512) return 500;
  return v % 25 == 0 ? v - 25 : v / 25 * 25;
}

namespace {
void stepSize(int32_t v) {
  BrushSizeNumeric.Value = v;
  PaintSetRate(0);
  if (PaintMenu != 1) return;
  BrushSizeNumeric.Value = int32_t(p_worldToScreenBrushSize(PaintZoomNumeric.Value, float(v)));
  p_updateStroke(2, 1, 1, 0);
  BrushSizeNumeric.Value = v;
}
}  // namespace

void PaintIncSize() { stepSize(p_increasedBrushSize(BrushSizeNumeric.Value)); }
void PaintDecSize() { stepSize(p_decreasedBrushSize(BrushSizeNumeric.Value)); }

void PaintPapers() {}
void PaintPapersDisplay() {}
void PaintPaper() {}
void PaintPapersScroll() {}
void PaintPaperPicked() {}
