// SGI pictures as the title screen, the icons and the image files open them.
#include "platform/image/sgiimage.h"
#include "shell/icon.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = FuzzFile(data, size, "fuzz.rgb");
  SgiPicture picture;
  SgiReadPacked(path, picture);
  int16_t width = 0, height = 0, depth = 0;
  if (uint32_t* pixels = FlexLoadIcon(path.c_str(), &width, &height, &depth)) free(pixels);
  return 0;
}
