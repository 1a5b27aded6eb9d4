// Brush files of the brush library read into an entry of the brush strip. A short file ends
// the program (a fatal report); a file read gives its side squared in image bytes, an entry
// of that side, and written out it reads back into the same record and pixels.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/error.h"
#include "paint/alloc.h"
#include "paint/brush_library.h"
#include "tests/fuzz/fuzz.h"

namespace {

IconRecord Entries[2];
BrushRecord Records[2];

void release() {
  for (IconRecord& e : Entries) {
    p_free(&e.name);
    p_free(&e.pixels);
    e = IconRecord{};
  }
}

bool sameRecord(const BrushRecord& a, const BrushRecord& b) {
  return a.editor == b.editor && std::memcmp(a.pressure, b.pressure, sizeof a.pressure) == 0 &&
         std::memcmp(a.value, b.value, sizeof a.value) == 0 && std::memcmp(a.source, b.source, sizeof a.source) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BrushesButton.icons = Entries;
  BrushesButton.count = 2;
  Brushes = Records;
  const std::string path = FuzzFile(data, size, "fuzz.brush");
  int32_t bytes = -1;
  try {
    bytes = PaintBrushFileRead(path.c_str(), 0);
  } catch (const ErrorUnwind& e) {
    if (!e.fatal) FuzzFail("a brush file failed without ending the program");
    release();
    return 0;
  }
  const IconRecord& read = Entries[0];
  const int32_t side = read.width;
  if (read.height != side || bytes != side * side) FuzzFail("a brush read is not square or not its side squared");
  for (int32_t s = 0; s < BrushAttributes; ++s)
    if (Records[0].source[s] < 0 || Records[0].source[s] >= BrushSourceCount) FuzzFail("a source outside 0 to 7");
  const std::string written = FuzzFile(nullptr, 0, "written.brush");
  try {
    PaintBrushFileWrite(written.c_str(), 0);
    if (PaintBrushFileRead(written.c_str(), 1) != bytes) FuzzFail("a written brush reads back another size");
  } catch (const ErrorUnwind&) {
    FuzzFail("a brush that was read does not write and read back");
  }
  if (!sameRecord(Records[0], Records[1])) FuzzFail("a written brush reads back another record");
  if (bytes && std::memcmp(Entries[0].pixels, Entries[1].pixels, size_t(bytes) * sizeof(uint32_t)) != 0)
    FuzzFail("a written brush reads back other pixels");
  release();
  return 0;
}
