// Palette files of the paint library: the input as it is, and (too short to hold a palette)
// its first 104 bytes as the header with the rest repeated into a whole body. A refused file
// leaves the palette and its modified flag as they were; a file read is the palette and marks
// it modified.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "paint/library_files.h"
#include "paint/palette.h"
#include "tests/fuzz/fuzz.h"

namespace {

std::vector<uint8_t> Held(PaletteDataBytes);

void read(const std::vector<uint8_t>& file) {
  for (size_t i = 0; i < Held.size(); ++i) Held[i] = uint8_t(i * 3 + 1);
  const std::vector<uint8_t> before = Held;
  PaletteModified = 0;
  const std::string path = FuzzFile(file.data(), file.size(), "fuzz.pal");
  try {
    PaintReadPaletteFile(path.c_str());
  } catch (const ErrorUnwind&) {
    if (Held != before || PaletteModified) FuzzFail("a refused palette file changed the palette");
    return;
  }
  if (!PaletteModified) FuzzFail("a palette read is not marked modified");
  if (file.size() < PaletteFileHeaderSize + Held.size() ||
      std::memcmp(Held.data(), file.data() + PaletteFileHeaderSize, Held.size()) != 0)
    FuzzFail("a palette read is not the file's body");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Palette = Held.data();
  read(std::vector<uint8_t>(data, data + size));
  if (size <= PaletteFileHeaderSize) return 0;
  std::vector<uint8_t> whole(data, data + PaletteFileHeaderSize);
  const size_t rest = size - PaletteFileHeaderSize;
  for (size_t i = 0; i < size_t(PaletteDataBytes); ++i) whole.push_back(data[PaletteFileHeaderSize + i % rest]);
  read(whole);
  return 0;
}
