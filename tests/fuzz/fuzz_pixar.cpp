// Pixar picture files as the image library reads them, dumped and encoded.
#include <cstdio>

#include "tests/fuzz/fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The aspect-ratio warnings go to standard output, which is not what is tested here.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  FuzzImageFile(FuzzFile(data, size, "fuzz.picio").c_str(), 2);
  return 0;
}
