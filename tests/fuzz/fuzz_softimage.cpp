// Softimage picture files as the image library and the picture library read them.
#include "imagefiles/softpicture.h"
#include "platform/bytes/bigendian.h"
#include "tests/fuzz/fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFile(data, size, "fuzz.pic");
  FuzzImageFile(path.c_str(), 4);
  // The whole-picture reader allocates what the header asks for: only pictures of a size a
  // fuzzer's run can afford go to it.
  if (size >= 96 && int64_t(be::get16(data + 92)) * be::get16(data + 94) <= (1 << 20))
    if (Picture* picture = pictureReadFile(path.c_str())) pictureDispose(&picture);
  return 0;
}
