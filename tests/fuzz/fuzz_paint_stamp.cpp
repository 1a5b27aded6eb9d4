// Stamp pictures of the paint library read as the stamp, over a stamp of 3 x 2 pixels read
// before each input. A refused file leaves that stamp as it was, a damaged row leaves a blank
// stamp of the file's size; a stamp that was read has the file's size, and written out it
// reads back the same.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "imgproc/ip_buffer.h"
#include "paint/stamp.h"
#include "platform/image/image.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int32_t W0 = 3, H0 = 2;

std::string Reference;

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  FrameWidth = 64, FrameHeight = 48, FrameDepth = 4;
  IP_Buffer = nullptr;  // no library proxy for a written stamp
  i_seterror([](const char*) {});
  Reference = FuzzFile(nullptr, 0, "reference.sgi");
  IMAGE* image = iopen(Reference.c_str(), "w", RLE(1), 4, W0, H0, 4);
  if (!image) FuzzFail("the reference stamp cannot be written");
  uint16_t row[W0];
  for (uint32_t y = 0; y < H0; ++y)
    for (uint32_t c = 0; c < 4; ++c) {
      for (uint32_t x = 0; x < W0; ++x) row[x] = uint16_t(x * 40 + y * 90 + c * 17 + 5);
      putrow(image, row, y, c);
    }
  if (iclose(image) != 0) FuzzFail("the reference stamp cannot be written");
}

std::vector<uint8_t> pixels(int32_t w, int32_t h) {
  std::vector<uint8_t> out(size_t(w) * size_t(h) * 4, 0xEE);
  if (PaintGetStampImage(w, h, w, h, out.data()) != 1) out.clear();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  if (PaintReadStampImage(Reference.c_str()) != 1) FuzzFail("the reference stamp does not read");
  const std::vector<uint8_t> before = pixels(W0, H0);
  const std::string path = FuzzFile(data, size, "fuzz.sgi");
  // The file's size as the image library sees it; 0 when it is no picture.
  uint32_t w = 0, h = 0;
  if (IMAGE* image = iopen(path.c_str(), "r")) {
    w = image->xsize, h = image->ysize;
    iclose(image);
  }
  int32_t read = 0;
  try {
    read = PaintReadStampImage(path.c_str());
  } catch (const ErrorUnwind& e) {
    if (w != 0 && e.number == EIO) {
      // A damaged row: a blank stamp of the file's size.
      const std::vector<uint8_t> blank = pixels(int32_t(w), int32_t(h));
      if (blank != std::vector<uint8_t>(size_t(w) * h * 4, 0)) FuzzFail("a damaged row left no blank stamp");
    } else if (pixels(W0, H0) != before) {
      FuzzFail("a refused file changed the stamp");
    }
    return 0;
  }
  if (!read) return 0;
  if (w == 0) FuzzFail("a stamp read from no picture");
  const std::vector<uint8_t> stamp = pixels(int32_t(w), int32_t(h));
  if (stamp.empty()) FuzzFail("a stamp read without its pixels");
  const std::string written = FuzzFile(nullptr, 0, "written.sgi");
  try {
    PaintWriteStampImage(written.c_str());
    if (PaintReadStampImage(written.c_str()) != 1) FuzzFail("a written stamp does not read");
  } catch (const ErrorUnwind&) {
    FuzzFail("a stamp that was read does not write and read back");
  }
  if (pixels(int32_t(w), int32_t(h)) != stamp) FuzzFail("a written stamp reads back otherwise");
  return 0;
}
