// Cineon picture files as the image library reads them.
#include <cstdio>

#include "tests/fuzz/fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An unsupported interleave is reported on standard output, which is not what is tested here.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  FuzzImageFile(FuzzFile(data, size, "fuzz.fido").c_str(), 1);
  return 0;
}
