// Pieces the paint readers' targets share: the canvas they load into and strokes read from the
// input as stroke text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/paint.h"
#include "paint/parked.h"
#include "paint/stroke_list.h"
#include "paint/stroke_text.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

// A frame of width x height pixels of 4 bytes with the image-processing buffer, the paint
// destination, the mask and the mask source, the mask kept in memory (no parked frame to fetch).
struct FuzzCanvas {
  FuzzCanvas(int width, int height)
      : ip(size_t(width * height * 4)), dest(ip.size()), mask(ip.size()), source(ip.size()) {
    FrameWidth = width, FrameHeight = height, FrameDepth = 4;
    FramePixelSize = width * height;
    FrameBufferSize = FramePixelSize * 4;
    IP_Buffer = ip.data();
    PaintDestination = dest.data(), PaintMask = mask.data(), PaintMaskSource = source.data();
    PaintMaskInMemory = 1;
  }
  std::vector<uint8_t> ip, dest, mask, source;
};

// The strokes the input gives as stroke text, with its header.
inline PaintStroke* FuzzReadStrokes(const uint8_t* data, size_t size, PaintStrokeTextHeader* header) {
  const std::string path = FuzzFile(data, size, "fuzz.stx");
  FILE* in = std::fopen(path.c_str(), "r");
  if (!in) FuzzFail("the input file cannot be opened");
  PaintStroke* list = nullptr;
  *header = {};
  p_readStrokes(in, &list, header);
  std::fclose(in);
  return list;
}
