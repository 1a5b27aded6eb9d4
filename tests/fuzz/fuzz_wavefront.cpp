// Wavefront picture files as the image library reads them.
#include "tests/fuzz/fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzImageFile(FuzzFile(data, size, "fuzz.rla").c_str(), 8);
  return 0;
}
