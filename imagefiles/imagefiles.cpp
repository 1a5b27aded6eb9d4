#include "imagefiles/imagefiles.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "imagefiles/image.h"
#include "imagefiles/im.h"
#include "shell/base/error.h"
#include "shell/base/eval.h"
#include "shell/base/library_path.h"
#include "shell/base/tools.h"
#include "shell/graphics.h"

char ImageFileName[ImageFileNameSize] = "";
int32_t ImageFileType = 3, ImageCompression = 0;
char ImageDirectory[ImageFileNameSize] = "";
char ImageInLutName[ImageFileNameSize] = "";
char ImageOutLutName[ImageFileNameSize] = "";
IMLut* ImageInLut = nullptr;
IMLut* ImageOutLut = nullptr;
int32_t ImageUseInLut = 0, ImageUseOutLut = 0;

namespace {

void copyArgument(char* out, size_t size) {
  const char* a = EvalChar[1] ? EvalChar[1] : "";
  std::snprintf(out, size, "%s", a);
}

void ImageDirectoryKeyword() { copyArgument(ImageDirectory, sizeof ImageDirectory); }
void ImageInLutKeyword() { copyArgument(ImageInLutName, sizeof ImageInLutName); }
void ImageOutLutKeyword() { copyArgument(ImageOutLutName, sizeof ImageOutLutName); }

// A format name followed by a blank or a comma sets that format's extension.
int formatKeyword(const char* line) {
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

int ImageConfig(const char* line) {
  if (ConfigParseCommands(line, ImageConfigCommands)) return 1;
  return formatKeyword(line);
}

void ImageTitleCopy(const char* name, char* title, size_t size) {
  if (size == 0) return;
  if (std::strlen(name) > 13)
    std::snprintf(title, size, "%.13s...", name);
  else
    std::snprintf(title, size, "%s", name);
}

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
  IMLutFree(&ImageInLut);
  IMLutFree(&ImageOutLut);
  if (ImageInLutName[0])
    ImageInLut = ImageLutLoad(ImageInLutName, ImageInLutName, sizeof ImageInLutName, nullptr, 0);
  if (ImageOutLutName[0])
    ImageOutLut =
        ImageLutLoad(ImageOutLutName, ImageOutLutName, sizeof ImageOutLutName, nullptr, 0);
  ImageUseInLut = ImageInLut != nullptr;
  ImageUseOutLut = ImageOutLut != nullptr;
  IM_Read_LUT(ImageInLut);
  IM_Write_LUT(ImageOutLut);
}

void ImageUnInit() { UnCompressRemove(); }

// The picture reader reports its failures through its return codes to its callers, which
// raise the program's errors themselves; there is no library-wide handler to install.
void ImageSetErrorHandler() {}

MenuFunctionRecord ImageMenuFunctions[] = {MENU_TABLE_END};
