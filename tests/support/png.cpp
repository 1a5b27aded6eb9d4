/*
 * Decodes and encodes whole PNG files through libpng's simplified API, with no state kept between
 * calls. The repacking and counting functions all get their pixels from ReadPngRgba, so they share
 * its four-byte, top-first layout, and they leave alpha out of their results.
 */
#include "tests/support/png.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "platform/bytes/pixel.h"

bool ReadPngRgba(const std::string& path, std::vector<uint8_t>* rgba, int* width, int* height) {
  png_image image;
  // libpng requires the structure zeroed, with its version set, before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  // The size can be computed only now: it depends on the header just read and the format just
  // chosen.
  rgba->resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) return false;
  *width = int(image.width);
  *height = int(image.height);
  return true;
}

std::vector<uint32_t> ReadPngPacked(const std::string& path) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  std::vector<uint32_t> out;
  if (!ReadPngRgba(path, &rgba, &w, &h)) return out;
  out.resize(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Flips the rows: with h = 4, output row 0 comes from picture row 3.
      const uint8_t* p = &rgba[4 * (size_t(h - 1 - y) * size_t(w) + size_t(x))];
      out[size_t(y) * size_t(w) + size_t(x)] = px::pack(p[0], p[1], p[2]);
    }
  return out;
}

int CountPngPixels(const std::string& path, int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!ReadPngRgba(path, &rgba, &w, &h)) return -1;
  int n = 0;
  // Both ends are inclusive, so 2..4 covers three rows; an inverted rectangle counts 0.
  for (int y = std::max(y0, 0); y <= y1 && y < h; ++y)
    for (int x = std::max(x0, 0); x <= x1 && x < w; ++x) {
      const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      n += p[0] == r && p[1] == g && p[2] == b;
    }
  return n;
}

long CountPngDiffer(const std::string& a, const std::string& b, int x0, int y0, int x1, int y1) {
  std::vector<uint8_t> pa, pb;
  int wa = 0, ha = 0, wb = 0, hb = 0;
  if (!ReadPngRgba(a, &pa, &wa, &ha) || !ReadPngRgba(b, &pb, &wb, &hb) || wa != wb || ha != hb) return -1;
  long n = 0;
  for (int y = std::max(y0, 0); y <= y1 && y < ha; ++y)
    for (int x = std::max(x0, 0); x <= x1 && x < wa; ++x) {
      const size_t i = (size_t(y) * size_t(wa) + size_t(x)) * 4;
      n += pa[i] != pb[i] || pa[i + 1] != pb[i + 1] || pa[i + 2] != pb[i + 2];
    }
  return n;
}

bool WritePngRgb(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
  // libpng is not told the buffer's length, so a short one must be refused here: 2 x 2 pixels need
  // 12 bytes.
  if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * size_t(height) * 3) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}
