// The Image menu module: import of image files into desktop clips (one file, a numbered
// sequence or every listed file, with an optional alpha companion clip), export of a frame or
// a whole clip, removal of a file or a sequence, and the import and export LUTs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagefiles/apple.h"
#include "base/config.h"
#include "base/numeric_record.h"
#include "shell/keyboard.h"
#include "shell/library.h"
#include "shell/menu.h"

constexpr int ImageFileNameSize = 1024;
extern char ImageFileName[ImageFileNameSize];  // the file being read or written
// The export file type (0-8) and compression, kept in the status file.
extern int32_t ImageFileType, ImageCompression;

struct IMLut;
// The image directory (keyword "Image"), the LUT names (keywords "ImageInLut" and
// "ImageOutLut"), the loaded LUTs the module owns and whether the library applies them.
extern char ImageDirectory[ImageFileNameSize];
extern char ImageInLutName[ImageFileNameSize], ImageOutLutName[ImageFileNameSize];
extern IMLut *ImageInLut, *ImageOutLut;
extern int32_t ImageUseInLut, ImageUseOutLut;

// Modes of the menu: import 0 one file, 1 a numbered sequence, 2 every listed file; export 0
// the current frame, 1 the whole clip; removal 0 one file, 1 a numbered sequence.
extern int32_t ImageImportMode, ImageExportMode, ImageRemoveMode;
extern int32_t ImportAlpha, ImportAlphaInvert, SegmentClip, StepMode;
extern NumericRecord SequenceStartNumeric, SequenceStopNumeric, SequenceStepNumeric;
// The import numbering pattern ("Auto": derived from the chosen file) and the suffix an
// export name without "%" gets.
extern char ImageSequenceName[ImageFileNameSize], ExportSequenceName[ImageFileNameSize];
extern char ImageExtension[LibraryExtensionSize];
extern TextFieldRecord ImageExtensionString, ImageSequenceString, ExportSequenceString;
// Whether any alpha frame went into the companion clip of the import under way.
extern int32_t ImageAlphaWritten;

// The file-library requests: pictures to load, save and remove, and the two LUTs (their
// buffers also show the LUT's name on the menu item).
extern char ImportLutFileName[ImageFileNameSize], ExportLutFileName[ImageFileNameSize];
extern LibraryDescriptor ImageLibraryLoad, ImageLibrarySave, ImageLibraryRemove;
extern LibraryDescriptor ImportLutLibrary, ExportLutLibrary;

// Reads the LUT `name` from the LUT directory: null when the name's file part is blank. The
// file part goes into `store`, its menu title (13 characters, "..." when longer) into
// `title` (either may be null). Raises 650 to 653 or the system error with the path.
IMLut* ImageLutLoad(const char* name, char* store, size_t storeSize, char* title,
                    size_t titleSize);
void ImageTitleCopy(const char* name, char* title, size_t size);

void ImageInit();
void ImageUnInit();
void ImageSetErrorHandler();

// Menu rows (31) and configuration keywords: "Image", "ImageInLut", "ImageOutLut", then any
// of the nine format names, which sets its extension.
extern MenuFunctionRecord ImageMenuFunctions[];
extern const ConfigCommand ImageConfigCommands[];
int ImageConfig(const char* line);

// Menu actions and the file-library callbacks.
void ImageLoadInit();
void ImageSaveInit();
void ImageFileInit();
void ImageExtensionChange();
void ImageExtensionEdit(char* text);
void ImageExtensionEnd();
void ImageExportReset();
void CompressDisplay();
void LutLoadInit();
void LutLoadEnd();
void InLutLoadEnd();
void OutLutLoadEnd();
void InLutTitle();
void OutLutTitle();
void UpdateTitles();
void UseInLutSet();
void UseOutLutSet();
void ImageInLUTLoad(char* name);
void ImageOutLUTLoad(char* name);
void ImageLoad(char* name);
void ImageSave(char* name);
void ImageRemove(char* name);

// Offered to other modules: a sequence import that refuses "Auto" (540), the two mode
// setters (they refresh the extension) and the grey copy of one channel into a 24-bit frame.
void ImageLoadSequence();
void ImageSetSaveMode();
void ImageSetLoadMode();
void ImageCopyChannel(const uint8_t* source, uint8_t* destination, int32_t countFlag,
                      int32_t mask, int32_t sourceDepth, int32_t destinationDepth);

// The import's clips and frames: a new clip (and its "_alpha" companion) after the
// destination, one file read into them, and the companion removed when it received nothing.
void ImageLoadClip(const char* name);
void ImageLoadFrame(const char* path);
void ImageLoadAlphaCheck();
