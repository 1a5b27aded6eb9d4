// Geometry-type icon files as the start-up load reads them from the geometry library (a
// folder of this one file), through the work buffer when they fit it. A short file ends the
// program (a fatal report); an icon read is a square of its side with one byte a pixel.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/brush_library.h"
#include "paint/paint.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

std::vector<uint8_t> Work(64 * 48 * 4);

void release() {
  for (int i = 0; i < GeometryButton.count; ++i) {
    p_free(&GeometryButton.icons[i].name);
    p_free(&GeometryButton.icons[i].pixels);
  }
  p_free(&GeometryButton.icons);
  GeometryButton.count = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    std::string dir = FuzzFile(nullptr, 0, "icons");
    std::remove(dir.c_str());
    if (mkdir(dir.c_str(), 0700) != 0) FuzzFail("no icon folder");
    std::snprintf(GeometryDirectory, PaintDirectorySize, "%s", dir.c_str());
    return dir;
  }();
  IP_Buffer = Work.data();
  FrameBufferSize = int32_t(Work.size());
  FuzzFile(data, size, "icons/fuzz.geomicon");
  try {
    PaintGeometryIconLoad();
  } catch (const ErrorUnwind& e) {
    if (!e.fatal) FuzzFail("an icon file failed without ending the program");
    release();
    return 0;
  }
  if (GeometryButton.count != 1) FuzzFail("not one icon for one file");
  const IconRecord& icon = GeometryButton.icons[0];
  if (icon.width != icon.height || icon.depth != 8) FuzzFail("an icon read is not square or not 8 bits");
  const size_t pixels = size_t(uint16_t(icon.width)) * uint16_t(icon.width);
  for (size_t p = 0; p < pixels; ++p)
    if (icon.pixels[p] > 255) FuzzFail("an icon pixel of more than a byte");
  release();
  return 0;
}
