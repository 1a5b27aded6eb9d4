#include "imagefiles/imagefiles.h"

#include <unistd.h>

char ImageFileName[ImageFileNameSize] = "";
int32_t ImageFileType = 0, ImageCompression = 0;

namespace {
constexpr const char* ImageTempFile = "/usr/tmp/zelko.tmpZ";
}  // namespace

// The input and output look-up tables are named by the module's configuration keywords,
// which arrive with the module; until then only the stale temporary file goes.
void ImageInit() { unlink(ImageTempFile); }
void ImageUnInit() { unlink(ImageTempFile); }

// The picture reader reports its failures through its return codes to its callers, which
// raise the program's errors themselves; there is no library-wide handler to install.
void ImageSetErrorHandler() {}

MenuFunctionRecord ImageMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand ImageConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int ImageConfig(const char* line) { return ConfigParseCommands(line, ImageConfigCommands); }
