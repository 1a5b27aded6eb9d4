// The OMF interchange layer's reader: an input as an OMF file, opened, every media's
// descriptor read and every frame of the first video read through the software codec into a
// buffer of the descriptor's size. A frame whose size the descriptor puts above 16 MB is not
// read: the allocation is the caller's, not the reader's.
#include <cstring>
#include <vector>

#include "platform/omf/omf.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFile(data, size, "omf");
  omfHdl_t file = omfOpenFile(path.c_str());
  if (!file) {
    if (omfGetErrorCode() == 0) FuzzFail("a refused file left no error");
    return 0;
  }
  const int32_t media = omfGetNumMediaObjects(file);
  for (int32_t n = 1; n <= media && n <= 8; ++n) {
    char name[16];
    omfMediaDesc desc;
    desc.name = name;
    desc.nameSize = sizeof name;
    int32_t kind = 0;
    if (omfGetNthMediaDesc(file, n, &kind, &desc) != 0) continue;
    if (std::strlen(name) >= sizeof name) FuzzFail("the media name overran its buffer");
    if (desc.width <= 0 || desc.height <= 0) FuzzFail("a descriptor without a picture size was accepted");
    const uint64_t bytes = uint64_t(desc.width) * uint64_t(desc.height) * 3 * (desc.layout == omfLayoutTwoFields ? 2 : 1);
    if (bytes > (16u << 20)) continue;
    std::vector<uint8_t> frame(bytes);
    omfSoftwareCodec(file, 1);
    const int32_t samples = omfGetNumSamples(file);
    for (int32_t f = 1; f <= samples && f <= 4; ++f) {
      int32_t read = 0;
      if (omfSetFrameNumber(file, f) != 0) FuzzFail("a frame within the count cannot be chosen");
      if (omfReadSamples(file, 1, frame.data(), int32_t(frame.size()), &read) == 0 && uint64_t(read) != bytes)
        FuzzFail("a read frame has another size than its descriptor's");
    }
  }
  omfCloseFile(file);
  return 0;
}
