// Box filters over summed-area tables: four table reads a pixel whatever the radius. Each row
// is worked in three column bands, the boxes clipped at the left, the boxes inside the frame
// and the boxes clipped at the right, so that the middle band's loop has no edge tests.
//
// Every mean is the sum divided by the area. A multiplication by the single-precision
// reciprocal of the area, as the interior band could use, turns a flat 255 into 254 for boxes
// such as 11 x 11, and a uniform picture would not stay uniform.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "imgproc/ip.h"
#include "imgproc/mp.h"
#include "zevezazave/frameGeometry.h"

const void* RF_Source = nullptr;
void* RF_Destination = nullptr;
int32_t RF_Width = 0, RF_Height = 0;
int16_t RF_PixSize = 0, RF_Channels = 0;
const float* XYZ_RF_Table = nullptr;
int32_t XYZ_RF_Width = 0, XYZ_RF_Height = 0;
float* XYZ_RF_Destination = nullptr;

namespace {

// The 1/255 of the premultiplied samples, in single precision.
constexpr float OneOver255 = float(1.0 / 255.0);

// Builds the table of W x H samples: sample(i) gives the sample of pixel i.
template <class T, class Sample>
void buildTable(T* table, Sample sample) {
  int32_t w = FrameWidth, h = FrameHeight;
  if (w <= 0 || h <= 0) return;
  T sum = T(0);
  for (int32_t x = 0; x < w; ++x) {
    sum = sum + sample(size_t(x));
    table[x] = sum;
  }
  for (int32_t y = 1; y < h; ++y) {
    const T* below = table + size_t(y - 1) * size_t(w);
    T* row = table + size_t(y) * size_t(w);
    T r = T(0);
    size_t first = size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x) {
      r = r + sample(first + size_t(x));
      row[x] = below[x] + r;
    }
  }
}

// The byte of a mean: truncated toward zero, clamped to 0..255. An unsigned sum is divided in
// double precision, which gives the exact quotient's integer part for any table entry; a float
// sum in single precision, as float tables hold single-precision sums.
inline uint8_t byteOf(uint32_t sum, int32_t area) {
  double mean = double(sum) / double(area);
  return uint8_t(mean >= 255.0 ? 255 : int32_t(mean));
}
inline uint8_t byteOf(float sum, int32_t area) {
  float mean = sum / float(area);
  return uint8_t(mean >= 255.0f ? 255 : mean > 0.0f ? int32_t(mean) : 0);
}
inline float floatOf(uint32_t sum, int32_t area) { return float(sum) / float(area); }
inline float floatOf(float sum, int32_t area) { return sum / float(area); }

// One row of box sums: for every x of row y, out(x, sum, area) with the clipped (or full) area.
template <class T, class Out>
void boxRow(const T* table, int32_t y, int32_t rx, int32_t ry, bool fullArea, Out out) {
  int32_t w = FrameWidth, h = FrameHeight;
  rx = std::max(rx, 0);
  ry = std::max(ry, 0);
  int32_t y0 = std::max(y - ry, 0), y1 = std::min(int64_t(y) + ry, int64_t(h - 1));
  const T* hi = table + size_t(y1) * size_t(w);
  const T* lo = y0 > 0 ? table + size_t(y0 - 1) * size_t(w) : nullptr;
  int32_t rows = y1 - y0 + 1;
  // Each side held to the int32 range first: the product of two sides near it would pass int64.
  const auto side = [](int32_t r) { return std::min<int64_t>(2 * int64_t(r) + 1, INT32_MAX); };
  int32_t full = int32_t(std::min<int64_t>(side(rx) * side(ry), INT32_MAX));

  auto clipped = [&](int32_t x) {
    int32_t x0 = std::max(x - rx, 0), x1 = int32_t(std::min(int64_t(x) + rx, int64_t(w - 1)));
    T s = hi[x1];
    if (x0 > 0) s = s - hi[x0 - 1];
    if (lo) {
      s = s - lo[x1];
      if (x0 > 0) s = s + lo[x0 - 1];
    }
    out(x, s, fullArea ? full : (x1 - x0 + 1) * rows);
  };
  // The middle band: x - rx - 1 >= 0 and x + rx <= w - 1.
  int64_t first = int64_t(rx) + 1, last = int64_t(w) - 1 - rx;
  if (first > last) {
    for (int32_t x = 0; x < w; ++x) clipped(x);
    return;
  }
  for (int32_t x = 0; x < int32_t(first); ++x) clipped(x);
  int32_t area = fullArea ? full : (2 * rx + 1) * rows;
  if (lo) {
    for (int32_t x = int32_t(first); x <= int32_t(last); ++x)
      out(x, T(T(T(hi[x + rx] - hi[x - rx - 1]) - lo[x + rx]) + lo[x - rx - 1]), area);
  } else {
    for (int32_t x = int32_t(first); x <= int32_t(last); ++x) out(x, T(hi[x + rx] - hi[x - rx - 1]), area);
  }
  for (int32_t x = int32_t(last) + 1; x < w; ++x) clipped(x);
}

// The box filter also knows 16-bit pixels (red in byte 1, green and alpha in byte 0).
int32_t filterPixelBytes(int16_t pixelSize) { return pixelSize == 16 ? 2 : IpPixelBytes(pixelSize); }
// Alpha is byte 0 at every size: the blue byte of a 24-bit pixel, which has no alpha of its own.
int32_t filterChannelByte(int16_t bit, int32_t bytes) {
  if (bytes == 0) return -1;
  return bit == IP_ALPHA ? 0 : IpChannelByte(bit, bytes);
}

// The rows of a forked filter come from the span crop box.
template <class Row>
void spanRows(Row row) {
  while (MpSpanNext()) row(MpSpanGetY());
}

// One channel of one pixel size: every row of RF_Destination's channel byte.
// Only the pixels of each span are written: with the crop box on, the rest of the frame keeps
// what it held, beside the box as well as above and below it.
void channelRows(int32_t bytes, int32_t byte) {
  const uint32_t* table = static_cast<const uint32_t*>(IP_Buffer);
  uint8_t* destination = static_cast<uint8_t*>(RF_Destination);
  size_t w = size_t(FrameWidth);
  while (MpSpanNext()) {
    const int32_t y = MpSpanGetY(), x0 = MpSpanGetX(), x1 = x0 + MpSpanGetPixels();
    uint8_t* row = destination + size_t(y) * w * size_t(bytes) + size_t(byte);
    boxRow(table, y, RF_Width, RF_Height, false, [&](int32_t x, uint32_t sum, int32_t area) {
      if (x >= x0 && x < x1) row[size_t(x) * size_t(bytes)] = byteOf(sum, area);
    });
  }
}

void FloatFilterFork(const uint32_t* table, int32_t rx, int32_t ry, float* destination) {
  size_t w = size_t(FrameWidth);
  spanRows([&](int32_t y) {
    float* row = destination + size_t(y) * w;
    boxRow(table, y, rx, ry, false, [&](int32_t x, uint32_t sum, int32_t area) { row[x] = floatOf(sum, area); });
  });
}

void ByteFilterFork(const uint32_t* table, int32_t rx, int32_t ry, uint8_t* destination, int32_t fullArea) {
  size_t w = size_t(FrameWidth);
  spanRows([&](int32_t y) {
    uint8_t* row = destination + size_t(y) * w;
    boxRow(table, y, rx, ry, fullArea != 0,
           [&](int32_t x, uint32_t sum, int32_t area) { row[x] = byteOf(sum, area); });
  });
}

}  // namespace

void IP_Sum_Area_Table(const void* source, float* table) {
  const uint8_t* s = static_cast<const uint8_t*>(source);
  buildTable(table, [s](size_t i) { return float(s[i * 3]); });
}

void IP_Rect_Filter(const float* table, int32_t rx, int32_t ry, void* destination) {
  uint8_t* d = static_cast<uint8_t*>(destination);
  size_t w = size_t(FrameWidth);
  for (int32_t y = 0; y < FrameHeight; ++y) {
    uint8_t* row = d + size_t(y) * w * 3;
    boxRow(table, y, rx, ry, false, [&](int32_t x, float sum, int32_t area) {
      uint8_t v = byteOf(sum, area);
      row[size_t(x) * 3] = row[size_t(x) * 3 + 1] = row[size_t(x) * 3 + 2] = v;
    });
  }
}

void Channel_Sum_Area_Table(const void* source, int32_t offset, int32_t bytes, uint32_t* table) {
  const uint8_t* s = static_cast<const uint8_t*>(source) + offset;
  size_t step = size_t(bytes);
  buildTable(table, [s, step](size_t i) { return uint32_t(s[i * step]); });
}

void IP_Channel_Rect_Filter_Fork() {
  int32_t bytes = filterPixelBytes(RF_PixSize), byte = filterChannelByte(RF_Channels, bytes);
  if (bytes == 0 || byte < 0) return;
  channelRows(bytes, byte);
}

void IP_Channel_Rect_Filter(const void* source, int32_t rx, int32_t ry, int16_t channels, void* destination,
                            int16_t pixelSize) {
  int32_t bytes = filterPixelBytes(pixelSize);
  if (bytes == 0 || IP_Buffer == nullptr || FramePixelSize <= 0) return;
  RF_Source = source;
  RF_Destination = destination;
  RF_Width = std::max(rx, 0);
  RF_Height = std::max(ry, 0);
  RF_PixSize = pixelSize;
  for (int16_t bit : {IP_RED, IP_GREEN, IP_BLUE, IP_ALPHA}) {
    if (!(channels & bit)) continue;
    int32_t byte = filterChannelByte(bit, bytes);
    if (byte < 0) continue;
    RF_Channels = bit;
    Channel_Sum_Area_Table(source, byte, bytes, static_cast<uint32_t*>(IP_Buffer));
    MpFork(IP_Channel_Rect_Filter_Fork, FramePixelSize, 0);
  }
}

void XYZ_Sum_Area_Table(const float* triples, float* table) {
  buildTable(table, [triples](size_t i) { return triples[i * 3 + 2]; });
}

void XYZ_Rect_Filter_Fork() {
  size_t w = size_t(FrameWidth);
  spanRows([&](int32_t y) {
    float* row = XYZ_RF_Destination + size_t(y) * w * 3;
    boxRow(XYZ_RF_Table, y, XYZ_RF_Width, XYZ_RF_Height, false,
           [&](int32_t x, float sum, int32_t area) { row[size_t(x) * 3 + 2] = floatOf(sum, area); });
  });
}

void XYZ_Rect_Filter(const float* table, int32_t rx, int32_t ry, float* destination) {
  XYZ_RF_Table = table;
  XYZ_RF_Width = std::max(rx, 0);
  XYZ_RF_Height = std::max(ry, 0);
  XYZ_RF_Destination = destination;
  MpFork(XYZ_Rect_Filter_Fork, FramePixelSize, 0);
}

void IP_Channel_To_Float(const void* source, float* destination, int32_t offset, int32_t bytes, int32_t premultiply) {
  const uint8_t* s = static_cast<const uint8_t*>(source);
  size_t step = size_t(bytes);
  for (size_t i = 0; i < size_t(FramePixelSize); ++i) {
    float v = float(s[i * step + size_t(offset)]);
    destination[i] = premultiply ? v * float(s[i * step]) * OneOver255 : v;
  }
}

void IP_Channel_To_UChar(const void* source, uint8_t* destination, int32_t offset, int32_t bytes,
                         int32_t premultiply) {
  const uint8_t* s = static_cast<const uint8_t*>(source);
  size_t step = size_t(bytes);
  for (size_t i = 0; i < size_t(FramePixelSize); ++i) {
    uint8_t v = s[i * step + size_t(offset)];
    destination[i] = premultiply ? uint8_t(int32_t(float(int32_t(v) * s[i * step]) * OneOver255)) : v;
  }
}

void IP_Sum_Area_Table_Channel(const void* source, uint32_t* table, int32_t offset, int32_t bytes,
                               int32_t premultiply) {
  const uint8_t* s = static_cast<const uint8_t*>(source);
  size_t step = size_t(bytes), at = size_t(offset);
  if (premultiply)
    buildTable(table, [=](size_t i) {
      return uint32_t(float(int32_t(s[i * step + at]) * s[i * step]) * OneOver255 + 0.5f);
    });
  else
    buildTable(table, [=](size_t i) { return uint32_t(s[i * step + at]); });
}

void IP_Rect_Filter_Float(const uint32_t* table, int32_t rx, int32_t ry, float* destination) {
  if (rx <= 0 && ry <= 0) return;
  MpForkVar(FloatFilterFork, FramePixelSize, 4, table, rx, ry, destination);
}

void IP_Rect_Filter_UChar(const uint32_t* table, int32_t rx, int32_t ry, uint8_t* destination, int32_t fullArea) {
  if (rx <= 0 && ry <= 0) return;
  MpForkVar(ByteFilterFork, FramePixelSize, 5, table, rx, ry, destination, fullArea);
}
