// Image-file import and export as start-up and the error reports use them.
#pragma once

#include <cstdint>


#include "imagefiles/apple.h"
#include "shell/menu.h"
#include "shell/base/config.h"

constexpr int ImageFileNameSize = 1024;
extern char ImageFileName[ImageFileNameSize];  // the file being read or written
// The export file type (0-8) and compression, kept in the status file.
extern int32_t ImageFileType, ImageCompression;

void ImageInit();
void ImageUnInit();
void ImageSetErrorHandler();

// Menu rows and configuration keywords (empty until the module's menus are built).
extern MenuFunctionRecord ImageMenuFunctions[];
extern const ConfigCommand ImageConfigCommands[];
int ImageConfig(const char* line);
