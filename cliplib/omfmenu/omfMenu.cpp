/*
 * Runs the import and export pages from menu callbacks that share one crop box and the file and
 * clip name fields. On import, OMFLoadFileChosen opens a file, reads its first frame into the
 * result buffer and keeps the handle in OMFFile; the display and frame callbacks then work from
 * that picture until OMFLoad runs the import loop and OMFLoadEnd closes the file. On export no
 * handle is kept: OMFSave opens, writes and closes the file in one call. The resize buffer holds
 * one scaled picture, valid while OMFResizeWidth and OMFResizeHeight equal the box size, so code
 * that overwrites or outdates it sets both to 0.
 */
#include "cliplib/omfmenu/omfMenu.h"

#include <cstdio>
#include <cstring>

#include "desktop/desktop.h"
#include "base/error.h"
#include "base/library_path.h"
#include "base/tools.h"
#include "shell/cursor.h"
#include "shell/keyboard.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"
#include "frames/memory.h"

ModuleInfoStruct OMFInfo = [] {
  ModuleInfoStruct info;
  info.name = "OMF";
  info.pointerControl = CropBoxPC;
  return info;
}();
CropBox* OMFCropBox = nullptr;
NumericRecord OMFPanX = {{0}, {-10000}, {10000}, 1.0f};
NumericRecord OMFPanY = {{0}, {-10000}, {10000}, 1.0f};

// Both file rows edit the same OMFFileName and both clip rows the same OMFClipName; the pages
// differ in the function called with the entered text. OMFReset empties both names, so nothing
// typed on one page carries over to the other.
LibraryDescriptor OMFLoadFileLibrary = {{OMFFileName, OMFNameSize, 0, OMFLoadFileChosen}, OMFDirectory, OMFExtension};
LibraryDescriptor OMFSaveFileLibrary = {{OMFFileName, OMFNameSize, 0, OMFSaveFileChosen}, OMFDirectory, OMFExtension};
LibraryDescriptor OMFLoadClipLibrary = {{OMFClipName, OMFNameSize, 0, nullptr}, OMFDirectory, OMFExtension};
LibraryDescriptor OMFSaveClipLibrary = {{OMFClipName, OMFNameSize, 0, OMFSaveClipNameEntered}, OMFDirectory,
                                        OMFExtension};

namespace {

int32_t KeyboardStatusWord = 0;

void StripBlanks(char* text) { ToolsStripBlank(text); }

// Cuts a longer name to fit and always terminates it; `out` must have room for OMFNameSize bytes.
void SetName(char* out, const char* name) { std::snprintf(out, OMFNameSize, "%s", name); }

// The frame-count numeric's maximum as the framework keeps it.
void SetFrames(int32_t frames, int32_t maximum) {
  ModuleFramesNumeric.Value = frames;
  ModuleFramesNumeric.Max = maximum;
}

void Redraw() { ViewingDraw(1); }

}  // namespace

void OMFInit() {
  ModuleInit(&OMFInfo, 0);
  OMFUseUserFiles();
}

void OMFUnInit() {}

// Common start of both pages. It removes the callbacks and empties the names, so a page installs
// its own callbacks and fills in its names after this call, not before.
void OMFReset() {
  ModuleSetDisplayCallback(&OMFInfo, nullptr);
  ModuleSetLoadFrameCallback(&OMFInfo, nullptr);
  ModuleSetup(&OMFInfo);
  ModuleUpdateSetup(&OMFInfo);
  OMFFileName[0] = OMFClipName[0] = '\0';
  OMFFileNameSet = OMFClipNameSet = 0;
  // Created on the first page opened and reused from then on.
  if (!OMFCropBox) OMFCropBox = CropBoxCreate();
  CropBoxSet(OMFCropBox);
  CropBoxSetMaxima(OMFMaxImageSize, OMFMaxImageSize);
  CropBoxSetValueChangedCallback(nullptr);
  CropBoxSetVisibility(1);
}

// ---- Import ----------------------------------------------------------------------------

void OMFLoadSelect() {
  if (!ClipSelect(32, 2)) ErrorAbort();
  for (auto& c : OMFInfo.clip) c = nullptr;
  for (auto& r : OMFInfo.role) r = nullptr;
  OMFInfo.display = 15;
  OMFInfo.result = FrameB;
  OMFReset();
  if (FrameB) std::memset(FrameB, 0, size_t(FrameByteSize));
  ModuleSetDisplayCallback(&OMFInfo, OMFLoadDisplay);
  ModuleSetLoadFrameCallback(&OMFInfo, OMFLoadFrame);
  if (!OMFMediaDesc) OMFMediaDesc = new omfMediaDesc;
  // Cleared before the default box is computed, which therefore covers the whole frame until a
  // file is chosen.
  OMFFile = nullptr;
  OMFLoadDefaultBox();
  CropBoxReset(0);
  CropBoxSetValueChangedCallback(OMFBoxChanged);
  CropBoxSetVisibility(OMFPreview ? 0 : 1);
}

void OMFLoadFileName() {
  CropBoxClear();
  LibraryFileInit();
}

void OMFLoadFileChosen(char* name) {
  CursorChange(0);
  // The previous file goes first and OMFFile stays null until the new one has been read
  // completely. If a later step fails, the display finds no file and draws just the crop box.
  if (OMFFile) {
    omfCloseFile(OMFFile);
    OMFFile = nullptr;
  }
  LibraryMakePath(OMFDirectory, OMFExtension, name, OMFFileName, sizeof OMFFileName);
  omfHdl_t file = omfOpenFile(OMFFileName);
  if (!file) Error(OMFErrorKit, omfGetErrorString(omfGetErrorCode()));
  OMFImageBuffer = OMFInfo.result + FramePageSize;
  OMFClipName[0] = '\0';
  if (!OMFMediaDesc) OMFMediaDesc = new omfMediaDesc;
  // The descriptor's name points at the menu's own buffer, so a name found with the media lands in
  // the clip name field. If it is blank, Library_File is used further down.
  OMFMediaDesc->name = OMFClipName;
  OMFMediaDesc->nameSize = OMFNameSize;
  if (!OMFFindVideoMedia(file, OMFMediaDesc)) {
    omfCloseFile(file);
    Error(OMFErrorNoVideo);
  }
  OMFFrames = omfGetNumSamples(file);
  int32_t pages = 0;
  try {
    // The handle is still local here, so a failed read has to close it before the error goes on to
    // the caller.
    OMFReadFrame(file, OMFFileName, OMFMediaDesc, 1, OMFImageBuffer, &OMFImageWidth, &OMFImageHeight, &pages);
  } catch (...) {
    omfCloseFile(file);
    throw;
  }
  OMFCurrentFrame = 1;
  OMFFile = file;
  SetFrames(OMFFrames, OMFFrames);
  ModuleFrameNumeric.Value = 1;
  ModuleFrameNumeric.Max = OMFFrames;
  // The resized picture starts right after the pages of the image, where the read also puts the
  // raw sample. With pages = 3 it begins four FramePageSize units after OMFInfo.result, one for
  // the skipped page and three for the image.
  OMFResizeBuffer = OMFImageBuffer + int64_t(pages) * FramePageSize;
  // What is left from the resize buffer to the end of the frame buffers, counted from FrameA.
  // OMFLoadDisplay and the import loop use it as the limit for a resized picture.
  OMFFreeSpace = int64_t(MemoryTotalBuffers) * FramePageSize - (OMFResizeBuffer - FrameA);
  OMFResizeWidth = OMFResizeHeight = 0;
  StripBlanks(OMFClipName);
  if (!OMFClipName[0]) SetName(OMFClipName, Library_File);
  OMFLoadDefaultBox();
  CropBoxReset(0);
  CursorChange(-3);
}

// Centres the picture at its own size, with inclusive corners. A 320x240 image in a 720x486 frame
// gives x = 200 and y = 123, so the box runs from (200, 123) to (519, 362). An image larger than
// the frame gives negative first corners.
void OMFLoadDefaultBox() {
  if (OMFFile) {
    const int32_t x = (FrameWidth - OMFImageWidth) / 2, y = (FrameHeight - OMFImageHeight) / 2;
    CropBoxSetDefaultPosition(x, y, x + OMFImageWidth - 1, y + OMFImageHeight - 1);
  } else {
    CropBoxSetDefaultPosition(0, 0, FrameWidth - 1, FrameHeight - 1);
  }
}

void OMFLoadDisplay() {
  if (!OMFFile) {
    CropBoxDraw();
    return;
  }
  if (OMFPreview) CropBoxClear();
  else CropBoxDraw();
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  CropBoxGetPosition(&x1, &y1, &x2, &y2);
  // The corners are inclusive, hence the + 1.
  const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
  if (w <= 0 || h <= 0) return;
  const uint8_t* picture = OMFImageBuffer;
  // A box of the image's own size needs no resize, and the image buffer is shown directly.
  if (w != OMFImageWidth || h != OMFImageHeight) {
    if (w != OMFResizeWidth || h != OMFResizeHeight) {
      // The room needed is counted with padded rows: a box 639 wide takes 1,917 bytes a row,
      // rounded up to 1,920, so 480 rows need 921,600 bytes. A picture that does not fit is not
      // drawn.
      if (int64_t(OMFRowBytes(w, 1)) * h > OMFFreeSpace) return;
      OMFResize(OMFImageBuffer, OMFResizeBuffer, OMFImageWidth, OMFImageHeight, 1, w, h, 1,
                OMFFilterType(OMFResizeFilter));
      OMFResizeWidth = w;
      OMFResizeHeight = h;
    }
    picture = OMFResizeBuffer;
  }
  if (OMFPreview) {
    // The preview places the picture at the box position in a full frame built in FrameA,
    // overwriting what was there, and shows that frame. Without the preview just the box rectangle
    // is written to the viewer.
    OMFCopyRect(picture, x1, y1, x2, y2, 1, 0, 0, FrameWidth - 1, FrameHeight - 1, 1, FrameA);
    ViewingRectWrite(FrameA, 0, 0, int16_t(FrameWidth - 1), int16_t(FrameHeight - 1), 24);
  } else {
    ViewingRectWrite(picture, int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), 24);
  }
}

// Takes a 0-based frame and turns it into the file's 1-based number, held within the file. With 10
// frames, 12 becomes 13 and then 10, and -1 becomes 0 and then 1. A frame that is already in the
// image buffer is not read again.
void OMFLoadFrame(int32_t frame) {
  if (!OMFFile) return;
  int32_t n = frame + 1;
  if (n < 1) n = 1;
  if (n > OMFFrames) n = OMFFrames;
  if (n == OMFCurrentFrame) return;
  if (omfSetFrameNumber(OMFFile, n) != 0) Error(OMFErrorKit, omfGetErrorString(omfGetErrorCode()));
  // The read overwrites the resize buffer with the raw sample, also when it fails.
  OMFResizeWidth = OMFResizeHeight = 0;
  int32_t pages = 0;
  OMFReadFrame(OMFFile, OMFFileName, OMFMediaDesc, 1, OMFImageBuffer, &OMFImageWidth, &OMFImageHeight, &pages);
  OMFCurrentFrame = n;
}

void OMFBoxChanged(int32_t kind) {
  if (kind == CropBoxFinished || kind == CropBoxMoved) Redraw();
}

// Switching the preview off makes the box visible again. Switching it on needs no counterpart,
// because OMFLoadDisplay clears the box itself.
void OMFLoadPreview() {
  if (!OMFPreview) CropBoxSetVisibility(1);
  Redraw();
}

// A new filter leaves the box size as it was, so without this the next display would take the
// picture made with the old filter as current.
void OMFLoadResizeFilter() { OMFResizeWidth = OMFResizeHeight = 0; }

void OMFLoad() {
  CursorChange(0);
  StripBlanks(OMFFileName);
  StripBlanks(OMFClipName);
  if (!OMFFile) Error(OMFErrorNoFile);
  if (omfSetFrameNumber(OMFFile, 1) != 0) Error(OMFErrorKit, omfGetErrorString(omfGetErrorCode()));
  // Frame numbers start at 1, so 0 matches none and the next OMFLoadFrame does read from the file.
  OMFCurrentFrame = 0;  // the image and resize buffers are rewritten by the load
  OMFResizeWidth = OMFResizeHeight = 0;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  CropBoxGetPosition(&x1, &y1, &x2, &y2);
  CropBoxClear();
  // The press that picked the row would read as an interrupt at the first frame.
  PointerWaitOff();
  int32_t first = ModuleFrameNumeric.Value, last = ModuleFramesNumeric.Value;
  // The range is 1-based and inclusive. In a file of 100 frames, 0 to 120 becomes 1 to 100.
  if (first < 1) first = 1;
  if (last > OMFFrames) last = OMFFrames;
  const int32_t interrupted =
      OMFLoadClip(OMFFile, OMFMediaDesc, OMFFileName, OMFClipName, OMFFilterType(OMFResizeFilter), x1, y1, x2, y2,
                  first, last, OMFImageBuffer, OMFResizeBuffer, OMFFreeSpace, OMFInfo.result, OMFLoadProgress);
  std::memset(OMFInfo.result, 0, size_t(FrameByteSize));
  OMFResizeWidth = OMFResizeHeight = 0;
  CursorChange(-3);
  // Raised last, since Error does not return: the buffers and the cursor are already restored by
  // then.
  if (interrupted) Error(OMFErrorInterrupted);
}

// The display callback is taken off for this redraw because OMFLoadDisplay would show, and perhaps
// resize into, the buffers the running import is using.
void OMFLoadProgress(int32_t frame) {
  ModuleFrameNumeric.Value = frame;
  MenuUpdate(&ModuleFrameNumeric, 0);
  ModuleSetDisplayCallback(&OMFInfo, nullptr);
  Redraw();
  ModuleSetDisplayCallback(&OMFInfo, OMFLoadDisplay);
}

void OMFLoadEnd() {
  CropBoxClear();
  if (OMFFile) omfCloseFile(OMFFile);
  OMFFile = nullptr;
  // SetFrames had lowered this maximum to the length of the file.
  ModuleFramesNumeric.Max = 10000;
}

// ---- Export ----------------------------------------------------------------------------

void OMFSaveSelect() {
  if (!ClipSelect(1, 2)) ErrorAbort();
  for (auto& c : OMFInfo.clip) c = nullptr;
  for (auto& r : OMFInfo.role) r = nullptr;
  // The desktop may delete the clip under the open page (a background load ending with
  // nothing): the role it came from tells when it has gone.
  OMFInfo.clip[0] = FrontClipPtr;
  OMFInfo.role[0] = &FrontClipPtr;
  OMFInfo.frontFrame = FrontFrame;
  OMFInfo.buffer[0] = FrameA;
  OMFInfo.display = 1;
  OMFReset();
  if (FrontClipPtr) SetName(OMFClipName, FrontClipPtr->Name);
  StripBlanks(OMFClipName);
  if (OMFClipName[0]) {
    // The front clip's name counts as set, so choosing a file name later does not replace it.
    // OMFFileNameSet stays 0, so the path built here still follows the clip name when that is
    // edited.
    OMFClipNameSet = 1;
    LibraryMakePath(OMFDirectory, OMFExtension, OMFClipName, OMFFileName, sizeof OMFFileName);
  }
  ModuleSetDisplayCallback(&OMFInfo, CropBoxDraw);
  OMFSaveDefaultBox();
  CropBoxReset(0);
}

// An AVR resolution gets a centred 640x480 box: in a 720x486 frame, (40, 3) to (679, 482). With
// OMFAVRNone the box is the whole frame.
void OMFSaveDefaultBox() {
  if (OMFAVR != OMFAVRNone) {
    const int32_t x = (FrameWidth - OMFAVRWidth) / 2, y = (FrameHeight - 480) / 2;
    CropBoxSetDefaultPosition(x, y, x + OMFAVRWidth - 1, y + 479);
  } else {
    CropBoxSetDefaultPosition(0, 0, FrameWidth - 1, FrameHeight - 1);
  }
}

void OMFAVRAction() {
  OMFSaveDefaultBox();
  CropBoxReset(1);
}

void OMFSaveFileName() {
  CropBoxClear();
  LibraryFileInit();
  KeyboardEditInitNoClear(&OMFSaveFileLibrary.Field, &KeyboardStatusWord);
}

// The file name and the clip name each supply the other until they are entered themselves. A file
// name fills in the clip name while that is unset; a blank entry empties the path and clears the
// flag, so the next clip name entered builds a path again.
void OMFSaveFileChosen(char* name) {
  StripBlanks(name);
  OMFFileNameSet = name[0] != '\0';
  if (OMFFileNameSet) {
    LibraryMakePath(OMFDirectory, OMFExtension, name, OMFFileName, sizeof OMFFileName);
    if (!OMFClipNameSet) SetName(OMFClipName, Library_File);
  } else {
    OMFFileName[0] = '\0';
  }
  KeyboardClear();
}

// The opposite direction: without a file name of its own, the path is rebuilt from the clip name,
// or emptied with it.
void OMFSaveClipNameEntered(char* name) {
  StripBlanks(name);
  OMFClipNameSet = name[0] != '\0';
  if (!OMFFileNameSet) {
    if (name[0]) LibraryMakePath(OMFDirectory, OMFExtension, name, OMFFileName, sizeof OMFFileName);
    else OMFFileName[0] = '\0';
  }
}

void OMFSave() {
  StripBlanks(OMFFileName);
  StripBlanks(OMFClipName);
  CursorChange(0);
  if (!OMFFileName[0]) Error(OMFErrorNoFile);
  if (std::strchr(OMFFileName, '%')) Error(OMFErrorPercent, OMFFileName);
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  CropBoxGetPosition(&x1, &y1, &x2, &y2);
  // The menu counts frames from 1 and the export from 0, so 1 to 25 becomes 0 to 24.
  const int32_t first = ModuleFrameNumeric.Value - 1, last = ModuleFramesNumeric.Value - 1;
  ClipRecord* clip = ModuleInput(&OMFInfo, 0);  // null once the desktop has deleted it
  // An export that would be refused is refused before an existing file is truncated.
  if (const int32_t refusal = OMFSaveRefusal(clip, first, last, OMFAVR, x1, y1, x2, y2))
    Error(refusal, OMFFileName);
  omfHdl_t file = nullptr;
  // A new path is created directly. An existing one is replaced after confirmation when OMFOper is
  // 0, and otherwise opened for modification without a question.
  if (!CheckFileExists(OMFFileName)) {
    omfClearError();
    file = omfCreateFile(OMFFileName);
  } else if (OMFOper == 0) {
    if (!LibraryCheckOverwrite(OMFFileName)) {
      // The refusal is this button's: no text field's Return is to read it as its own.
      LibraryOverwriteConfirmAborted = 0;
      CursorChange(-3);
      return;
    }
    omfClearError();
    file = omfCreateFile(OMFFileName);
  } else {
    file = omfModifyFile(OMFFileName);
  }
  if (!file) Error(OMFErrorKit, omfGetErrorString(omfGetErrorCode()));
  PointerWaitOff();
  // OMFSaveClip closes the file itself before an error leaves it, so this call needs no handler;
  // closing here as well would close it twice. A normal or interrupted return leaves the closing
  // to the next line.
  const int32_t interrupted = OMFSaveClip(clip, first, last, file, OMFFileName, OMFClipName, OMFAVR,
                                          OMFJPEGState, x1, y1, x2, y2, OMFSaveProgress);
  if (omfCloseFile(file) != 0) Error(OMFErrorKit, omfGetErrorString(omfGetErrorCode()));
  CursorChange(-3);
  if (interrupted) Error(OMFErrorInterrupted);
}

// The export reports 0-based frames, hence the + 1. The display callback can stay on, unlike
// during an import, because on this page it just draws the crop box.
void OMFSaveProgress(int32_t frame) {
  ModuleFrameNumeric.Value = frame + 1;
  MenuUpdate(&ModuleFrameNumeric, 0);
  Redraw();
}

void OMFSaveEnd() { CropBoxClear(); }

// Ties the names used by the menu to their variables and handlers. OMFLoadPreview and OMFAVRAction
// sit in the second action slot and read the variable of their own row, while OMFLoadResizeFilter
// sits in the first and does not look at the value. MENU_TABLE_END has to stay last.
MenuFunctionRecord OMFMenuFunctions[] = {
    {"OMFLoadEnd", MENU_BUTTON, 0x29a, nullptr, OMFLoadEnd, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OMFLoadSelect", MENU_BUTTON, 0x29a, nullptr, OMFLoadSelect, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OMFLoad", MENU_BUTTON, 0x29a, nullptr, OMFLoad, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OMFLoadFileName", MENU_STRING, 0x202, &OMFLoadFileLibrary, OMFLoadFileName, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"OMFLoadClipName", MENU_STRING, 0x606, &OMFLoadClipLibrary, CropBoxClear, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"OMFLoadPreview", MENU_TOGGLE, 0x213, &OMFPreview, nullptr, OMFLoadPreview, 1, nullptr, MenuPickRect, nullptr},
    {"OMFLoadResizeFilter", MENU_INT, 0x213, &OMFResizeFilter, OMFLoadResizeFilter, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"OMFSaveEnd", MENU_BUTTON, 0x29a, nullptr, OMFSaveEnd, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OMFSaveSelect", MENU_BUTTON, 0x29a, nullptr, OMFSaveSelect, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OMFSave", MENU_BUTTON, 0x29a, nullptr, OMFSave, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OMFSaveFileName", MENU_STRING, 0x202, &OMFSaveFileLibrary, OMFSaveFileName, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"OMFSaveClipName", MENU_STRING, 0x606, &OMFSaveClipLibrary, CropBoxClear, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"OMFDisplay", MENU_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay, ViewingMenuPickBuffer, nullptr},
    {"OMFOper", MENU_INT, 0x213, &OMFOper, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OMFJPEGState", MENU_TOGGLE, 0x213, &OMFJPEGState, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"OMFAVR", MENU_INT, 0x213, &OMFAVR, nullptr, OMFAVRAction, 1, nullptr, MenuPickRect, nullptr},
    {"OMFPanX", MENU_INT, 0x226, &OMFPanX, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OMFPanY", MENU_INT, 0x226, &OMFPanY, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};
