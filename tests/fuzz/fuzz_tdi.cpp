// TDI files as the image library and the TDI image library read them.
#include <vector>

#include "platform/tdi/tdi.h"
#include "tests/fuzz/fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFile(data, size, "fuzz.tdi");
  FuzzImageFile(path.c_str(), 6);
  int32_t w = 0, h = 0, planes = 0;
  const int handle = OpenImageRead(path.c_str(), &w, &h, &planes);
  if (handle < 0) return 0;
  std::vector<uint8_t> rows[4];
  for (auto& r : rows) r.resize(size_t(w));
  // The first rows whole, the rest passed by.
  for (int32_t y = 0; y < h; ++y) {
    const bool keep = y < 64;
    if (ReadScanLine(handle, keep ? rows[0].data() : nullptr, keep ? rows[1].data() : nullptr,
                     keep ? rows[2].data() : nullptr, keep ? rows[3].data() : nullptr) != 0)
      break;
  }
  CloseImage(handle);
  return 0;
}
