// Image-file import and export as start-up and the error reports use them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagefiles/apple.h"
#include "shell/menu.h"
#include "shell/base/config.h"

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

// Reads the LUT `name` from the LUT directory: null when the name's file part is blank. The
// file part goes into `store`, its menu title (13 characters, "..." when longer) into
// `title` (either may be null). Raises 650 to 653 or the system error with the path.
IMLut* ImageLutLoad(const char* name, char* store, size_t storeSize, char* title,
                    size_t titleSize);
void ImageTitleCopy(const char* name, char* title, size_t size);

void ImageInit();
void ImageUnInit();
void ImageSetErrorHandler();

// Menu rows (empty until the module's menus are built) and configuration keywords: "Image",
// "ImageInLut", "ImageOutLut", then any of the nine format names, which sets its extension.
extern MenuFunctionRecord ImageMenuFunctions[];
extern const ConfigCommand ImageConfigCommands[];
int ImageConfig(const char* line);
