// The working YUV space and 8-bit 4:2:2 video: lookup tables built once at start-up, whole
// buffers converted on all processors, single pixels and 4:2:2 frames in the caller, and the
// picture inside the screen mask converted through IP_Buffer.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "imgproc/ip_screen.h"
#include "imgproc/mp.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"

// Luma weights in 1/256 units, each entry truncated. White sums to 19518 + 38319 + 7441 = 65278,
// so its luma is 254, not 255.
uint16_t IP_LumaTabR[256], IP_LumaTabG[256], IP_LumaTabB[256];
int16_t IP_GreenTab[256], IP_BlueFromU[256], IP_RedFromV[256];
int32_t IP_CcirLumaR[256], IP_CcirLumaG[256], IP_CcirLumaB[256];
// The colour-difference tables towards video are scaled by 128 where luma uses 256, because
// packLine adds the entries of two pixels and the sum is then an average in 1/256 units.
int32_t IP_CcirCbR[256], IP_CcirCbG[256], IP_CcirCbB[256];
int32_t IP_CcirCrR[256], IP_CcirCrG[256], IP_CcirCrB[256];
int32_t IP_CcirLumaInv[256], IP_CcirRedFromCr[256], IP_CcirGreenFromCb[256];
int32_t IP_CcirGreenFromCr[256], IP_CcirBlueFromCb[256];

// The names follow the direction of conversion: SourceYUV is the RGB input of the conversion to
// YUV, and SourceRGB below is the YUV input of the way back. They are shared by the buffer and
// screen routines, so one conversion per direction can run at a time.
const uint8_t* SourceYUV = nullptr;
uint8_t* DestinationYUV = nullptr;
const uint8_t* SourceRGB = nullptr;
uint8_t* DestinationRGB = nullptr;

namespace {

// 4:2:2 scales: luma on 16..235 (219 steps), colour difference on 223 steps about 128.
constexpr double K219 = 219.0 / 255.0;
constexpr double K223 = 223.0 / 255.0;
// The reciprocals 255 / 219 and, below, 255 / 223, for the way back from video.
constexpr double Inv219 = 1.1643835616438356;
constexpr double Inv223 = 1.1434977578475336;

int32_t ri(double x) { return int32_t(std::rint(x)); }

inline uint8_t clampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// One pixel each way, as every form of the conversion computes it.
struct Yuv {
  uint8_t y, u, v;
};
// The factors 144 / 256 and 182 / 256 scale the colour differences so that u and v stay within
// 1..255 and need no clamp. Pure red gives y = 76, u = 85 (-10944 >> 8 is -43) and v = 255.
inline Yuv toYuv(int r, int g, int b) {
  const int y = (IP_LumaTabR[r] + IP_LumaTabG[g] + IP_LumaTabB[b]) >> 8;
  return {uint8_t(y), uint8_t((((b - y) * 144) >> 8) + 128), uint8_t((((r - y) * 182) >> 8) + 128)};
}
struct Rgb {
  uint8_t r, g, b;
};
// Red and blue come first, clamped, because green is what remains of the luma after their shares
// (153 / 512 and 58 / 512) are taken off. For y 76, u 85, v 255 red is 254, blue 0, the remainder
// 76 - 75 = 1 and green 1. A negative remainder would index before the table, so it counts as 0.
inline Rgb toRgb(int y, int u, int v) {
  const int r = clampByte(y + IP_RedFromV[v]);
  const int b = clampByte(y + IP_BlueFromU[u]);
  const int k = y - ((153 * r + 58 * b) >> 9);
  return {uint8_t(r), uint8_t(IP_GreenTab[k < 0 ? 0 : k]), uint8_t(b)};
}

// Pixels of `bytes` bytes from byte `at` on; the colour bytes start at `first` (0 for 24-bit
// pixels, 1 for 32-bit). Each pixel is read whole before it is written, so the two buffers
// may be one.
void rgbToYuvRun(const uint8_t* source, uint8_t* destination, size_t at, size_t pixels, size_t bytes, size_t first) {
  const uint8_t* s = source + at * bytes + first;
  uint8_t* d = destination + at * bytes + first;
  for (size_t i = 0; i < pixels; ++i, s += bytes, d += bytes) {
    const Yuv c = toYuv(s[2], s[1], s[0]);
    // Alpha lies just before the colour bytes, so this needs `first` to be 1 for 32-bit pixels.
    if (bytes == 4) d[-1] = s[-1];
    // U, Y and V take the places of blue, green and red; yuvToRgbRun reads them back in that
    // order.
    d[0] = c.u;
    d[1] = c.y;
    d[2] = c.v;
  }
}

void yuvToRgbRun(const uint8_t* source, uint8_t* destination, size_t at, size_t pixels, size_t bytes, size_t first) {
  const uint8_t* s = source + at * bytes + first;
  uint8_t* d = destination + at * bytes + first;
  // Unlike the way to YUV, alpha is not copied here: the destination's byte 0 of a 32-bit pixel
  // keeps its old value.
  for (size_t i = 0; i < pixels; ++i, s += bytes, d += bytes) {
    const Rgb c = toRgb(s[1], s[0], s[2]);
    d[0] = c.b;
    d[1] = c.g;
    d[2] = c.r;
  }
}

void yuvScreenFork() {
  // `at` is added to the pointers as a byte offset, while n counts pixels; hence the start pixel
  // passed on is 0.
  IpScreenRuns([](size_t at, size_t n) { rgbToYuvRun(SourceYUV + at, DestinationYUV + at, 0, n, 3, 0); });
}
void rgbScreenFork() {
  IpScreenRuns([](size_t at, size_t n) { yuvToRgbRun(SourceRGB + at, DestinationRGB + at, 0, n, 3, 0); });
}

}  // namespace

// Has to run before any conversion in this file, since until then the tables are all zero.
void IP_Init() {
  for (int i = 0; i < 256; ++i) {
    const double x = i;
    IP_LumaTabR[i] = uint16_t(x * 0.299 * 256);
    IP_LumaTabG[i] = uint16_t(x * 0.587 * 256);
    IP_LumaTabB[i] = uint16_t(x * 0.114 * 256);
    const int green = int(x / 0.587);
    // Inputs from 151 up would exceed 255 after the division, so they are capped.
    IP_GreenTab[i] = int16_t(green >= 256 ? 255 : green);
    IP_BlueFromU[i] = int16_t((x - 128) / 0.564);
    IP_RedFromV[i] = int16_t((x - 128) / 0.713);

    // The red entry alone carries the offset 16 and the rounding half (128), so three lookups and
    // a shift complete the luma. White gives 20987 + 32910 + 6391 = 60288, and 60288 >> 8 = 235;
    // black gives 4224 >> 8 = 16.
    IP_CcirLumaR[i] = ri((x * 0.299 * K219 + 16) * 256) + 128;
    IP_CcirLumaG[i] = ri(x * 0.587 * K219 * 256);
    IP_CcirLumaB[i] = ri(x * 0.114 * K219 * 256);
    // Offset and half are scaled by 128 too, as both pixels of a pair add them: two black pixels
    // give 2 x 16448 = 32896, and >> 8 that is 128, neutral.
    IP_CcirCbR[i] = ri((x * -0.1686 * K223 + 128) * 128) + 64;
    IP_CcirCbG[i] = ri(x * -0.3311 * K223 * 128);
    IP_CcirCbB[i] = ri(x * 0.4997 * K223 * 128);
    IP_CcirCrR[i] = ri((x * 0.4998 * K223 + 128) * 128) + 64;
    IP_CcirCrG[i] = ri(x * -0.4185 * K223 * 128);
    IP_CcirCrB[i] = ri(x * -0.0813 * K223 * 128);
    // The rounding half sits in the luma term, so the colour terms below must not add another.
    // Luma 235 gives 65280 + 128, which sat turns into 255.
    IP_CcirLumaInv[i] = ri((x - 16) * Inv219 * 256) + 128;
    IP_CcirRedFromCr[i] = ri((x - 128) * 1.402581 * Inv223 * 256);
    IP_CcirGreenFromCb[i] = ri((x - 128) * -0.344369 * Inv223 * 256);
    IP_CcirGreenFromCr[i] = ri((x - 128) * -0.714407 * Inv223 * 256);
    IP_CcirBlueFromCb[i] = ri((x - 128) * 1.773043 * Inv223 * 256);
  }
}

void IP_RGB_to_YUV_Fork() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  rgbToYuvRun(SourceYUV, DestinationYUV, size_t(offset), size_t(count), 3, 0);
}
void IP_RGB_to_YUV_Fork32() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  rgbToYuvRun(SourceYUV, DestinationYUV, size_t(offset), size_t(count), 4, 1);
}
void IP_YUV_to_RGB_Fork() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  yuvToRgbRun(SourceRGB, DestinationRGB, size_t(offset), size_t(count), 3, 0);
}
void IP_YUV_to_RGB_Fork32() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  yuvToRgbRun(SourceRGB, DestinationRGB, size_t(offset), size_t(count), 4, 1);
}

void IP_RGB_to_YUV_Buffer(const void* source, void* destination) {
  SourceYUV = static_cast<const uint8_t*>(source);
  DestinationYUV = static_cast<uint8_t*>(destination);
  MpFork(IP_RGB_to_YUV_Fork, FramePixelSize, 0);
}
void IP_YUV_Buffer(const void* source, void* destination) { IP_RGB_to_YUV_Buffer(source, destination); }

void IP_RGB_to_YUV_Buffer32(const void* source, void* destination) {
  SourceYUV = static_cast<const uint8_t*>(source);
  DestinationYUV = static_cast<uint8_t*>(destination);
  MpFork(IP_RGB_to_YUV_Fork32, FramePixelSize, 0);
}
void IP_YUV_Buffer32(const void* source, void* destination) { IP_RGB_to_YUV_Buffer32(source, destination); }

void IP_YUV_to_RGB_Buffer(const void* source, void* destination, int16_t pixelSize) {
  // Other pixel sizes leave the destination and the shared operands untouched.
  if (pixelSize != 24 && pixelSize != 32) return;
  SourceRGB = static_cast<const uint8_t*>(source);
  DestinationRGB = static_cast<uint8_t*>(destination);
  MpFork(pixelSize == 24 ? IP_YUV_to_RGB_Fork : IP_YUV_to_RGB_Fork32, FramePixelSize, 0);
}
void IP_RGB_Buffer(const void* source, void* destination, int16_t pixelSize) {
  IP_YUV_to_RGB_Buffer(source, destination, pixelSize);
}

void IP_RGB_to_YUV_Pixel(int16_t r, int16_t g, int16_t b, int32_t* y, int32_t* u, int32_t* v) {
  // The mask wraps out-of-range values instead of clamping them, so 256 counts as 0 and -1 as 255;
  // it keeps the table indices in range.
  const Yuv c = toYuv(r & 0xFF, g & 0xFF, b & 0xFF);
  *y = c.y;
  *u = c.u;
  *v = c.v;
}

void IP_YUV_to_RGB_Pixel(int32_t y, int32_t u, int32_t v, int32_t* r, int32_t* g, int32_t* b) {
  const Rgb c = toRgb(y & 0xFF, u & 0xFF, v & 0xFF);
  *r = c.r;
  *g = c.g;
  *b = c.b;
}

// Cuts the screen mask down to what IP_Buffer can hold, keeping the left and bottom edges. The
// outputs are written only when it returns true.
bool IpScreenRectangle(int32_t* left, int32_t* right, int32_t* bottom, int32_t* top) {
  Screencoord l, r, b, t;
  getscrmask(&l, &r, &b, &t);
  if (IP_Buffer == nullptr || FrameBufferSize <= 0 || r < l || t < b) return false;
  const size_t room = size_t(FrameBufferSize);
  int32_t width = r - l + 1, height = t - b + 1;
  // This bound by bare pixel bytes comes first so that the loop below has little left to take off
  // for the full row size.
  if (size_t(width) > room / 3) width = int32_t(room / 3);
  while (width > 0 && px::rowBytes(size_t(width), 24) > room) --width;
  if (width <= 0) return false;
  // At least one row fits, since the loop above ended with a row no larger than the buffer.
  const size_t rows = room / px::rowBytes(size_t(width), 24);
  if (size_t(height) > rows) height = int32_t(rows);
  *left = l;
  *bottom = b;
  *right = l + width - 1;
  *top = b + height - 1;
  return true;
}

int32_t IpScreenWidth = 0;

// Reads the rectangle, converts it in place and writes it back. The worker must be the one that
// uses the two pointers passed in, as the pairs in IP_YUV_Screen and IP_RGB_Screen are.
void IpScreenConversion(void (*worker)(), const uint8_t** source, uint8_t** destination) {
  int32_t l, r, b, t;
  if (!IpScreenRectangle(&l, &r, &b, &t)) return;
  // Set after the early return, so an empty rectangle leaves the transfer size alone; at the end
  // the size becomes 32, whatever it was before.
  pixmode(PM_SIZE, 24);
  auto* words = reinterpret_cast<uint32_t*>(IP_Buffer);
  lrectread(Screencoord(l), Screencoord(b), Screencoord(r), Screencoord(t), words);
  *source = static_cast<const uint8_t*>(IP_Buffer);
  *destination = static_cast<uint8_t*>(IP_Buffer);
  // Set before the fork, for the workers' use.
  IpScreenWidth = r - l + 1;
  MpFork(worker, IpScreenWidth * (t - b + 1), 0);
  lrectwrite(Screencoord(l), Screencoord(b), Screencoord(r), Screencoord(t), words);
  pixmode(PM_SIZE, 32);
}

void IP_YUV_Screen() { IpScreenConversion(yuvScreenFork, &SourceYUV, &DestinationYUV); }
void IP_RGB_Screen() { IpScreenConversion(rgbScreenFork, &SourceRGB, &DestinationRGB); }

// 4:2:2 frames are stored top line first: line k of a frame buffer is line h - 1 - k of the
// video.
namespace {

void packLine(const uint8_t* s, uint8_t* out, int32_t width, uint8_t* copy32) {
  // Two pixels become four bytes: shared Cb, first luma, shared Cr, second luma.
  for (int32_t x = 0; x < width; x += 2, s += 6, out += 4) {
    const int b0 = s[0], g0 = s[1], r0 = s[2], b1 = s[3], g1 = s[4], r1 = s[5];
    out[0] = uint8_t((IP_CcirCbR[r0] + IP_CcirCbG[g0] + IP_CcirCbB[b0] + IP_CcirCbR[r1] + IP_CcirCbG[g1] +
                      IP_CcirCbB[b1]) >> 8);
    out[1] = uint8_t((IP_CcirLumaR[r0] + IP_CcirLumaG[g0] + IP_CcirLumaB[b0]) >> 8);
    out[2] = uint8_t((IP_CcirCrR[r0] + IP_CcirCrG[g0] + IP_CcirCrB[b0] + IP_CcirCrR[r1] + IP_CcirCrG[g1] +
                      IP_CcirCrB[b1]) >> 8);
    out[3] = uint8_t((IP_CcirLumaR[r1] + IP_CcirLumaG[g1] + IP_CcirLumaB[b1]) >> 8);
    if (copy32) {
      const uint8_t pair[8] = {0, uint8_t(b0), uint8_t(g0), uint8_t(r0), 0, uint8_t(b1), uint8_t(g1), uint8_t(r1)};
      memcpy(copy32, pair, 8);
      copy32 += 8;
    }
  }
}

// Takes 1/256 units. Values outside the byte range are caught before the shift, as the cast alone
// would wrap them.
inline uint8_t sat(int32_t x) { return x <= 0 ? 0 : x >= 65535 ? 255 : uint8_t(x >> 8); }

void unpackLine(const uint8_t* in, uint8_t* d, int32_t width, uint8_t* copy32) {
  for (int32_t x = 0; x < width; x += 2, in += 4) {
    const int u = in[0], v = in[2];
    const int32_t blue = IP_CcirBlueFromCb[u], green = IP_CcirGreenFromCb[u] + IP_CcirGreenFromCr[v],
                  red = IP_CcirRedFromCr[v];
    // Bytes 1 and 3 hold the two lumas, and both pixels use the same colour terms. With Cb and Cr
    // at 128 those are 0, so luma 126 gives 32917 >> 8 = 128 in all three channels.
    for (int k = 1; k <= 3; k += 2, d += 3) {
      const int32_t l = IP_CcirLumaInv[in[k]];
      d[0] = sat(l + blue);
      d[1] = sat(l + green);
      d[2] = sat(l + red);
      if (copy32) {
        const uint8_t pixel[4] = {0, d[0], d[1], d[2]};
        memcpy(copy32, pixel, 4);
        copy32 += 4;
      }
    }
  }
}

// An odd width would make the pair loops run one pixel past the line.
bool videoSize(int32_t width, int32_t height) { return width > 0 && height > 0 && width % 2 == 0; }

}  // namespace

void IP_RGB_to_UYVY_Buffer_A(int32_t width, int32_t height, const void* frame, void* frame32, void* video) {
  if (!videoSize(width, height)) return;
  const auto* s = static_cast<const uint8_t*>(frame);
  auto* v = static_cast<uint8_t*>(video);
  auto* c = static_cast<uint8_t*>(frame32);
  const size_t in = size_t(width) * 3, out = size_t(width) * 2;
  // The video has to be a separate buffer, because its last line is written while later frame
  // lines are still unread. The optional 32-bit copy keeps the frame's own line order.
  for (int32_t k = 0; k < height; ++k)
    packLine(s + size_t(k) * in, v + size_t(height - 1 - k) * out, width, c ? c + size_t(k) * size_t(width) * 4 : nullptr);
}
void IP_RGB_to_UYVY_Buffer(int32_t width, int32_t height, const void* frame, void* video) {
  IP_RGB_to_UYVY_Buffer_A(width, height, frame, nullptr, video);
}

void IP_UYVY_to_RGB_Buffer_A(int32_t width, int32_t height, const void* video, void* frame, void* frame32) {
  if (!videoSize(width, height)) return;
  const auto* v = static_cast<const uint8_t*>(video);
  auto* d = static_cast<uint8_t*>(frame);
  auto* c = static_cast<uint8_t*>(frame32);
  const size_t in = size_t(width) * 2, out = size_t(width) * 3;
  // Video line height - 1 - k fills frame line k, undoing the flip of IP_RGB_to_UYVY_Buffer_A; a
  // null frame32 skips the 32-bit copy.
  for (int32_t k = 0; k < height; ++k)
    unpackLine(v + size_t(height - 1 - k) * in, d + size_t(k) * out, width, c ? c + size_t(k) * size_t(width) * 4 : nullptr);
}
void IP_UYVY_to_RGB_Buffer(int32_t width, int32_t height, const void* video, void* frame) {
  IP_UYVY_to_RGB_Buffer_A(width, height, video, frame, nullptr);
}
