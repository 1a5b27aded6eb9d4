// The reads a picture file of the image library goes through: Info with the format and with
// detection, and loads in every layout, whole and as a rectangle at an offset. Every result
// must be one of the library's codes.
#pragma once

#include <vector>

#include "imagefiles/im.h"
#include "tests/fuzz/fuzz.h"

inline void FuzzImageFile(const char* path, int32_t type) {
  int32_t t = type, w, h, ch, comp, o;
  if (IM_InfoGet(path, &t, &w, &h, &ch, &comp, &o, 0) > 19) FuzzFail("Info gave no code");
  t = -1;
  IM_InfoGet(path, &t, &w, &h, &ch, &comp, &o, 0);
  constexpr int W = 48, H = 40;
  std::vector<uint8_t> data(W * H * 3), alpha(W * H * 3);
  const IM_Rect part{5, 3, 20, 10};
  for (int16_t layout : {-1, 0, 2}) {
    IM_Image image{data.data(), alpha.data(), W, H, layout, 0};
    if (IM_Read(path, type, &image, 0, 0) > 19) FuzzFail("Load gave no code");
    image.channels = layout;
    if (IM_ReadRect(path, type, &image, -3, 2, &part) > 19) FuzzFail("Load gave no code");
  }
}
