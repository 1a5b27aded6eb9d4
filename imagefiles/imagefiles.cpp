/*
 * Keeps the settings behind the image menu, ties them to menu rows and carries out the row
 * actions. Configuration lines fill the directory, the LUT names and the format extensions;
 * ImageInit then loads the named LUTs and hands them to the image library, so the configuration
 * has to be read first. Opening a load or save sets the extension from the chosen format and
 * points Library at the matching request. A LUT choice or an extension edit made meanwhile looks
 * at Library to find its way back. The load and save requests share one file-name buffer, so edits
 * on it are closed before it is refilled.
 */
#include "imagefiles/imagefiles.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "desktop/desktop.h"
#include "imagefiles/image.h"
#include "imagefiles/im.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library_path.h"
#include "base/tools.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"

char ImageFileName[ImageFileNameSize] = "";
// ImageFileType is an index into IM_Formats; the functions here check it with typeValid before
// they use it as one.
int32_t ImageFileType = 3, ImageCompression = 0;
char ImageDirectory[ImageFileNameSize] = "";
char ImageInLutName[ImageFileNameSize] = "";
char ImageOutLutName[ImageFileNameSize] = "";
// Both records are owned here, while the image library is given the bare pointers through
// IM_Read_LUT and IM_Write_LUT. Code that frees one must hand the library its replacement, or
// null, before a picture is next read or written.
IMLut* ImageInLut = nullptr;
IMLut* ImageOutLut = nullptr;
int32_t ImageUseInLut = 0, ImageUseOutLut = 0;

int32_t ImageImportMode = 0, ImageExportMode = 0, ImageRemoveMode = 0;
int32_t ImportAlpha = 0, ImportAlphaInvert = 0, SegmentClip = 0, StepMode = 0;
NumericRecord SequenceStartNumeric = {{1}, {0}, {1000}, 1};
NumericRecord SequenceStopNumeric = {{1}, {0}, {1000}, 1};
NumericRecord SequenceStepNumeric = {{1}, {1}, {1000}, 1};
char ImageSequenceName[ImageFileNameSize] = "Auto";
char ExportSequenceName[ImageFileNameSize] = ".%04d";
char ImageExtension[LibraryExtensionSize] = "sgi";
TextFieldRecord ImageExtensionString = {ImageExtension, LibraryExtensionSize, 0,
                                        ImageExtensionEdit};
TextFieldRecord ImageSequenceString = {ImageSequenceName, ImageFileNameSize, 0, nullptr};
TextFieldRecord ExportSequenceString = {ExportSequenceName, ImageFileNameSize, 0, nullptr};
int32_t ImageAlphaWritten = 0;

char ImportLutFileName[ImageFileNameSize] = "";
char ExportLutFileName[ImageFileNameSize] = "";
// The load, save and remove requests differ only in their callback: they share the name, directory
// and extension buffers, so a name or extension set for one shows in the others.
LibraryDescriptor ImageLibraryLoad = {{ImageFileName, ImageFileNameSize, 0, ImageLoad},
                                      ImageDirectory, ImageExtension};
LibraryDescriptor ImageLibrarySave = {{ImageFileName, ImageFileNameSize, 0, ImageSave},
                                      ImageDirectory, ImageExtension};
LibraryDescriptor ImageLibraryRemove = {{ImageFileName, ImageFileNameSize, 0, ImageRemove},
                                        ImageDirectory, ImageExtension};
LibraryDescriptor ImportLutLibrary = {
    {ImportLutFileName, ImageFileNameSize, 0, ImageInLUTLoad}, LutDirectory, LutExtension};
LibraryDescriptor ExportLutLibrary = {
    {ExportLutFileName, ImageFileNameSize, 0, ImageOutLUTLoad}, LutDirectory, LutExtension};

namespace {

// A keyword without an argument leaves EvalChar[1] null and so empties the setting. A longer
// argument is cut to size - 1 characters, 1023 for these buffers.
void copyArgument(char* out, size_t size) {
  const char* a = EvalChar[1] ? EvalChar[1] : "";
  std::snprintf(out, size, "%s", a);
}

void ImageDirectoryKeyword() { copyArgument(ImageDirectory, sizeof ImageDirectory); }
void ImageInLutKeyword() { copyArgument(ImageInLutName, sizeof ImageInLutName); }
void ImageOutLutKeyword() { copyArgument(ImageOutLutName, sizeof ImageOutLutName); }

// A format name followed by a blank or a comma sets that format's extension.
int formatKeyword(const char* line) {
  // The character after the name must be a blank or a comma, so a format name that merely begins a
  // longer word is passed over. With a format called "abc" and the line "ABC,xyz", n is 3 and
  // "xyz" goes to EvalParameters. Only the format table changes; ImageExtension picks the new
  // value up when ImageFileInit or ImageExtensionChange next copies it.
  for (IM_FormatEntry& f : IM_Formats) {
    const size_t n = std::strlen(f.name);
    if (strncasecmp(line, f.name, n) != 0 || (line[n] != ' ' && line[n] != ',')) continue;
    EvalParameters(line + n + 1, 1);
    std::snprintf(f.ext, sizeof f.ext, "%s", EvalChar[1] ? EvalChar[1] : "");
    return 1;
  }
  return 0;
}

}  // namespace

const ConfigCommand ImageConfigCommands[] = {
    {"Image", 1, 0, ImageDirectoryKeyword},
    {"ImageInLut", 1, 0, ImageInLutKeyword},
    {"ImageOutLut", 1, 0, ImageOutLutKeyword},
    {nullptr, 0, 0, nullptr},
};

// The three fixed keywords are tried before the format names, and 0 tells the caller that the line
// belongs to neither group.
int ImageConfig(const char* line) {
  if (ConfigParseCommands(line, ImageConfigCommands)) return 1;
  return formatKeyword(line);
}

void ImageTitleCopy(const char* name, char* title, size_t size) {
  if (size == 0) return;
  // A name of 13 characters is kept whole; one of 14 becomes its first 13 and three dots, 16
  // characters in total.
  if (std::strlen(name) > 13)
    std::snprintf(title, size, "%.13s...", name);
  else
    std::snprintf(title, size, "%s", name);
}

// The file part is taken from Library_File into a local copy, and `store` and `title` are written
// only at the end. ImageInit passes the same buffer as `name` and `store`, so writing earlier
// would overwrite the name while it is still in use. A blank name opens no file, empties both
// texts and returns null.
IMLut* ImageLutLoad(const char* name, char* store, size_t storeSize, char* title,
                    size_t titleSize) {
  char path[LibraryPathSize];
  LibraryMakePath(LutDirectory, LutExtension, name, path);
  char file[LibraryPathSize];
  std::snprintf(file, sizeof file, "%s", Library_File);
  ToolsStripBlank(file);
  IMLut* lut = nullptr;
  if (file[0]) {
    int line = 0;
    // The error cases have no break: they depend on Error and ErrorUnix not returning, which also
    // keeps the old name and title when a load fails. Code 2 is returned straight after the failed
    // open, so the system error still describes that open. Only the syntax error reports a line
    // number.
    switch (IMLutGet(path, &lut, &line)) {
      case 0:
        break;
      case 1:
        Error(650, path);
      case 2:
        ErrorUnix("%s", path);
      case 3:
        Error(651, path);
      case 4:
        Error(652, line, path);
      default:
        Error(653, path);
    }
  }
  if (store) std::snprintf(store, storeSize, "%s", file);
  if (title) ImageTitleCopy(file, title, titleSize);
  return lut;
}

// The decompressed picture and the AppleSingle fork share one private directory, which
// AppleInit and AppleUnInit clear; the import LUTs named by the configuration load here.
void ImageInit() {
  UnCompressRemove();
  PanStartXNumeric.Value = 0;
  PanStartYNumeric.Value = 0;
  // IMLutFree also nulls the pointers, so a repeated ImageInit leaks nothing and a LUT without a
  // configured name ends up null.
  IMLutFree(&ImageInLut);
  IMLutFree(&ImageOutLut);
  if (ImageInLutName[0])
    ImageInLut = ImageLutLoad(ImageInLutName, ImageInLutName, sizeof ImageInLutName,
                              ImportLutFileName, sizeof ImportLutFileName);
  if (ImageOutLutName[0])
    ImageOutLut = ImageLutLoad(ImageOutLutName, ImageOutLutName, sizeof ImageOutLutName,
                               ExportLutFileName, sizeof ExportLutFileName);
  // The use flags follow what was really loaded, and the library is told in either case: a null
  // pointer takes away a LUT left from an earlier run of ImageInit.
  ImageUseInLut = ImageInLut != nullptr;
  ImageUseOutLut = ImageOutLut != nullptr;
  IM_Read_LUT(ImageInLut);
  IM_Write_LUT(ImageOutLut);
}

void ImageUnInit() { UnCompressRemove(); }

// The picture reader reports its failures through its return codes to its callers, which
// raise the program's errors themselves; there is no library-wide handler to install.
void ImageSetErrorHandler() {}

// ---- Menu rows -------------------------------------------------------------------------

MenuFunctionRecord ImageMenuFunctions[] = {
    {"ImageLoad", MENU_STRING, 0x29e, &ImageLibraryLoad, ImageLoadInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ImageSave", MENU_STRING, 0x69e, &ImageLibrarySave, ImageSaveInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ImageRemove", MENU_STRING, 0x29e, &ImageLibraryRemove, ImageFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ImageFormat", MENU_INT, 0x213, &ImageFileType, ImageExtensionChange, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"FileExtension", MENU_STRING, 0x616, &ImageExtensionString, UpdateTitles, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"Compression", MENU_TOGGLE, 0x209, &ImageCompression, nullptr, nullptr, 1, CompressDisplay,
     MenuPickRect, nullptr},
    {"Single", MENU_INT, 0x213, &ImageImportMode, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"Sequence", MENU_INT, 0x213, &ImageImportMode, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"All", MENU_INT, 0x213, &ImageImportMode, nullptr, nullptr, 2, nullptr, MenuPickRect,
     nullptr},
    {"ExportSingle", MENU_INT, 0x213, &ImageExportMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ExportClip", MENU_INT, 0x213, &ImageExportMode, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"RemoveSingle", MENU_INT, 0x213, &ImageRemoveMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"RemoveSequence", MENU_INT, 0x213, &ImageRemoveMode, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"PanStartX", MENU_INT, 0x226, &PanStartXNumeric, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"PanStartY", MENU_INT, 0x226, &PanStartYNumeric, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ImageOperation", MENU_INT, 0x213, &ImportOperation, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ImageReSizeFilter", MENU_INT, 0x213, &ResizeFilter, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Alpha", MENU_TOGGLE, 0x20b, &ImportAlpha, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"SegmentClip", MENU_TOGGLE, 0x20b, &SegmentClip, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"StepMode", MENU_TOGGLE, 0x20b, &StepMode, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"AlphaInvert", MENU_TOGGLE, 0x20b, &ImportAlphaInvert, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"EditSequenceFile", MENU_STRING, 0x616, &ImageSequenceString, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ExportEditFormat", MENU_STRING, 0x616, &ExportSequenceString, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"SequenceStart", MENU_INT, 0x226, &SequenceStartNumeric, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SequenceStop", MENU_INT, 0x226, &SequenceStopNumeric, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SequenceStep", MENU_INT, 0x226, &SequenceStepNumeric, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ImportLutName", MENU_STRING, 0x29e, &ImportLutLibrary, LutLoadInit, nullptr, 0, InLutTitle,
     MenuPickRect, nullptr},
    {"ExportLutName", MENU_STRING, 0x29e, &ExportLutLibrary, LutLoadInit, nullptr, 0,
     OutLutTitle, MenuPickRect, nullptr},
    {"LoadLutEnd", MENU_BUTTON, 0x1a, nullptr, LutLoadEnd, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"UseInLutBool", MENU_TOGGLE, 0x20b, &ImageUseInLut, UseInLutSet, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"UseOutLutBool", MENU_TOGGLE, 0x20b, &ImageUseOutLut, UseOutLutSet, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    MENU_TABLE_END,
};

// ---- Menu actions ----------------------------------------------------------------------

namespace {

bool typeValid() { return ImageFileType >= 0 && ImageFileType < IM_FormatCount; }

// Lists with the current contents of ImageExtension, so a caller that changes the extension must
// do so before calling this.
void rescanImages() { LibraryScanFiles(ImageDirectory, ImageExtension, LibraryFilter); }

// A title being rebuilt may redraw its item, whose drawing asks for the title again.
bool titleBusy = false;

// Rebuilds the text in `buffer`. When no item is being drawn (MenuItem is null) and the LUT is in
// use, it also asks for a menu update, passing the descriptor address that the LUT's menu row
// holds. During a draw the new text is enough, as the item is already on its way to the screen.
void lutTitle(const char* name, char* buffer, int32_t inUse, const void* data) {
  if (titleBusy) return;
  ImageTitleCopy(name, buffer, ImageFileNameSize);
  if (inUse && !MenuItem) {
    titleBusy = true;
    MenuUpdate(data, 1);
    titleBusy = false;
  }
}

}  // namespace

// The extension is copied before LibraryFileInit so that the library starts with the one of the
// current format. A type out of range keeps the previous extension.
void ImageFileInit() {
  if (typeValid())
    std::snprintf(ImageExtension, sizeof ImageExtension, "%s", IM_Formats[ImageFileType].ext);
  LibraryFileInit();
}

void ImageLoadInit() {
  if (!ClipSelect(32, 2)) ErrorAbort();
  ImageFileInit();
  // LutLoadEnd and ImageExtensionEnd compare Library with the save request to decide what to
  // return to, so it has to name the request that is open.
  Library = &ImageLibraryLoad;
  CursorChange(1);
}

// An edit still open on the shared file-name buffer would put its old text back over the
// proposed name when it ends.
void ImageSaveInit() {
  KeyboardEditAbort();
  // FrontClipPtr is tested as well because the proposed name is built from that clip's name
  // further down.
  if (!ClipSelect(1, 2) || !FrontClipPtr) ErrorAbort();
  ImageFileInit();
  Library = &ImageLibrarySave;
  CursorChange(1);
  // The name goes into the shared buffer before ImageExportReset opens the edit on it; the other
  // way round, the edit would begin with the previous name.
  ImageProposedName(FrontClipPtr->Name, ImageFileName, sizeof ImageFileName);
  ImageExportReset();
}

// Closes whatever edit is open and starts a new one on the save request's name field. Opening a
// save, ending an extension edit and ending an export LUT choice finish here, so the user is back
// at the file name each time.
void ImageExportReset() {
  KeyboardEditAbort();
  KeyboardEditInitNoClear(&ImageLibrarySave.Field, nullptr);
}

// Runs when a format is picked: the listing must be redone because it is filtered by the extension
// that has just changed.
void ImageExtensionChange() {
  if (typeValid())
    std::snprintf(ImageExtension, sizeof ImageExtension, "%s", IM_Formats[ImageFileType].ext);
  rescanImages();
}

// The typed extension holds for the format for the rest of the run; once the edit is over,
// a save under way goes back to its file name.
void ImageExtensionEdit(char* text) {
  if (!text) return;
  // The text is stored in the format table too, since ImageFileInit and ImageExtensionChange copy
  // from there and would otherwise bring the old extension back.
  if (typeValid())
    std::snprintf(IM_Formats[ImageFileType].ext, sizeof IM_Formats[ImageFileType].ext, "%s",
                  text);
  std::snprintf(ImageExtension, sizeof ImageExtension, "%s", text);
  rescanImages();
  ImageExtensionEnd();
}

void ImageExtensionEnd() {
  if (Library == &ImageLibrarySave) ImageExportReset();
}

void CompressDisplay() {
  if (!MenuItem || !typeValid()) return;
  // Equal answers for both settings mean that compression makes no difference for this format, so
  // the toggle's title is not drawn.
  if (IM_Compress(ImageFileType, 1) == IM_Compress(ImageFileType, 0)) return;
  const char* title = MenuItem->TitleCount > 0 && MenuItem->Titles ? MenuItem->Titles[0] : "";
  MenuDrawItemTitleStatus(title ? title : "", ImageCompression);
}

// Sets no Library of its own: the load or save request that was open stays recorded for
// LutLoadEnd.
void LutLoadInit() { ImageFileInit(); }

// The LUT choice worked on the LUT directory, so the picture listing is built again before the
// load goes on.
void InLutLoadEnd() {
  Library = &ImageLibraryLoad;
  rescanImages();
}

// Besides restoring the listing, a save needs its name edit reopened, which comes last so that it
// starts with Library already pointing at the save request.
void OutLutLoadEnd() {
  Library = &ImageLibrarySave;
  rescanImages();
  ImageExportReset();
}

// Anything other than the save request counts as an import.
void LutLoadEnd() {
  if (Library == &ImageLibrarySave)
    OutLutLoadEnd();
  else
    InLutLoadEnd();
}

void InLutTitle() {
  lutTitle(ImageInLutName, ImportLutFileName, ImageUseInLut, &ImportLutLibrary);
}

void OutLutTitle() {
  lutTitle(ImageOutLutName, ExportLutFileName, ImageUseOutLut, &ExportLutLibrary);
}

void UpdateTitles() {
  InLutTitle();
  OutLutTitle();
}

// Switching off only detaches the LUT from the library. The record stays in ImageInLut, so
// switching on again needs no file access.
void UseInLutSet() {
  if (ImageUseInLut) {
    InLutTitle();
    IM_Read_LUT(ImageInLut);
  } else {
    IM_Read_LUT(nullptr);
  }
}

void UseOutLutSet() {
  if (ImageUseOutLut) {
    OutLutTitle();
    IM_Write_LUT(ImageOutLut);
  } else {
    IM_Write_LUT(nullptr);
  }
}

// The new LUT is read before the old one is freed, so a failed read leaves the current LUT loaded
// and in the library's hands. A blank name yields null, which removes the LUT. The library gets
// the new pointer right after the free, before the rescan.
void ImageInLUTLoad(char* name) {
  IMLut* lut = ImageLutLoad(name, ImageInLutName, sizeof ImageInLutName, ImportLutFileName,
                            sizeof ImportLutFileName);
  IMLutFree(&ImageInLut);
  ImageInLut = lut;
  IM_Read_LUT(ImageInLut);
  InLutLoadEnd();
}

// Works like ImageInLUTLoad with the same order of steps, but on the write side, and ends by
// reopening the save's name edit.
void ImageOutLUTLoad(char* name) {
  IMLut* lut = ImageLutLoad(name, ImageOutLutName, sizeof ImageOutLutName, ExportLutFileName,
                            sizeof ExportLutFileName);
  IMLutFree(&ImageOutLut);
  ImageOutLut = lut;
  IM_Write_LUT(ImageOutLut);
  OutLutLoadEnd();
}

void ImageLoadSequence() {
  // Checked without regard to case and before any file is touched; ImageImportMode is left as the
  // caller set it.
  if (strcasecmp(ImageSequenceName, "Auto") == 0) Error(540);
  ImageLoad(ImageFileName);
}

void ImageSetSaveMode() { ImageExtensionChange(); }
void ImageSetLoadMode() { ImageExtensionChange(); }

// Does nothing unless countFlag is 1, the three low bits of mask are set (7 and 15 pass, 3 does
// not) and the destination is 24-bit. Both buffers must cover FrameWidth by FrameHeight pixels. An
// 8-bit source may not share memory with the destination, as writing pixel 0 would overwrite
// source bytes 1 and 2.
void ImageCopyChannel(const uint8_t* source, uint8_t* destination, int32_t countFlag,
                      int32_t mask, int32_t sourceDepth, int32_t destinationDepth) {
  if (countFlag != 1 || (mask & 7) != 7 || destinationDepth != 24) return;
  if (sourceDepth != 8 && sourceDepth != 24) return;
  // An 8-bit source has one byte per pixel; from a 24-bit one the third byte is taken. For pixel 2
  // of a 24-bit source that is byte 8, copied to destination bytes 6, 7 and 8.
  const int32_t step = sourceDepth == 8 ? 1 : 3;
  const int32_t offset = sourceDepth == 8 ? 0 : 2;
  const int64_t pixels = int64_t(FrameWidth) * FrameHeight;
  for (int64_t i = 0; i < pixels; ++i) {
    const uint8_t v = source[i * step + offset];
    destination[i * 3] = destination[i * 3 + 1] = destination[i * 3 + 2] = v;
  }
}
