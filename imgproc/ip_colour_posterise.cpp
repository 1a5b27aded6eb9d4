// Posterise of 24-bit frames: every pixel is snapped to the 16-level grid of each channel, and
// a colour table of the 4096 grid colours, worked out per call in the YUV space, gives its
// posterised colour. The table is applied on all processors.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "zevezazave/frameGeometry.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "imgproc/mp.h"
#include "base/error.h"

// The grid level q(v) = floor((v + 8.5) / 17) of a channel value, in the bit field of its
// channel in a colour-table index: red q x 256, green q x 16, blue q.
const int32_t QuantizeRed[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 256, 256, 256, 256, 256, 256,
    256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 512, 512, 512, 512, 512, 512,
    512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 512, 768, 768, 768, 768, 768,
    768, 768, 768, 768, 768, 768, 768, 768, 768, 768, 768, 768, 1024, 1024, 1024, 1024,
    1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024, 1280, 1280, 1280,
    1280, 1280, 1280, 1280, 1280, 1280, 1280, 1280, 1280, 1280, 1280, 1280, 1280, 1280, 1536, 1536,
    1536, 1536, 1536, 1536, 1536, 1536, 1536, 1536, 1536, 1536, 1536, 1536, 1536, 1536, 1536, 1792,
    1792, 1792, 1792, 1792, 1792, 1792, 1792, 1792, 1792, 1792, 1792, 1792, 1792, 1792, 1792, 1792,
    2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048,
    2048, 2304, 2304, 2304, 2304, 2304, 2304, 2304, 2304, 2304, 2304, 2304, 2304, 2304, 2304, 2304,
    2304, 2304, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560,
    2560, 2560, 2560, 2816, 2816, 2816, 2816, 2816, 2816, 2816, 2816, 2816, 2816, 2816, 2816, 2816,
    2816, 2816, 2816, 2816, 3072, 3072, 3072, 3072, 3072, 3072, 3072, 3072, 3072, 3072, 3072, 3072,
    3072, 3072, 3072, 3072, 3072, 3328, 3328, 3328, 3328, 3328, 3328, 3328, 3328, 3328, 3328, 3328,
    3328, 3328, 3328, 3328, 3328, 3328, 3584, 3584, 3584, 3584, 3584, 3584, 3584, 3584, 3584, 3584,
    3584, 3584, 3584, 3584, 3584, 3584, 3584, 3840, 3840, 3840, 3840, 3840, 3840, 3840, 3840, 3840,
};
const int32_t QuantizeGreen[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 16, 16, 16, 16, 16, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 32, 32, 32, 32, 32, 32,
    32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 48, 48, 48, 48, 48,
    48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 48, 64, 64, 64, 64,
    64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 80, 80, 80,
    80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 96, 96,
    96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 112,
    112, 112, 112, 112, 112, 112, 112, 112, 112, 112, 112, 112, 112, 112, 112, 112,
    128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
    128, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144, 144,
    144, 144, 160, 160, 160, 160, 160, 160, 160, 160, 160, 160, 160, 160, 160, 160,
    160, 160, 160, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176, 176,
    176, 176, 176, 176, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192,
    192, 192, 192, 192, 192, 208, 208, 208, 208, 208, 208, 208, 208, 208, 208, 208,
    208, 208, 208, 208, 208, 208, 224, 224, 224, 224, 224, 224, 224, 224, 224, 224,
    224, 224, 224, 224, 224, 224, 224, 240, 240, 240, 240, 240, 240, 240, 240, 240,
};
const int32_t QuantizeBlue[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5,
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6,
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
    9, 9, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10,
    10, 10, 10, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11,
    11, 11, 11, 11, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 13, 13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14,
    14, 14, 14, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15, 15, 15,
};

namespace {

// The operands of the current posterise, for its workers.
const uint8_t* SourcePosterise = nullptr;
uint8_t* DestinationPosterise = nullptr;
// Points at a table that lives for one IP_PosteriseYUV_Buffer call, so workers may use it only
// inside that call's fork.
const uint8_t* PosteriseTable = nullptr;

// Three axes of 8 bits reach this limit: 2^24 entries of 3 bytes, about 50 MB. The 4 + 4 + 4 bits
// used below need 4096 entries, 12288 bytes.
constexpr int32_t MaxTableBits = 24;

// Grid values along an axis of `bits` quantiser bits, for channels of `channelBits` bits.
int gridValue(int32_t k, int32_t bits, int32_t channelBits) {
  // The divisor is at least 1 because goodBits refuses 0 bits. For 4 bits of an 8-bit channel the
  // spacing is 255 / 15 = 17, so level 6 gives 102; for 3 bits level 1 is 36.43, rounded to 36.
  const double top = double((1 << channelBits) - 1), steps = double((1 << bits) - 1);
  return int(k * top / steps + 0.5);
}

// Keeps the shifts and the division of gridValue valid. With channelBits at most 8 no grid value
// exceeds 255, which matters because generatePosteriseYUVtable indexes a 256-entry array with
// them.
bool goodBits(int32_t channelBits, int32_t redBits, int32_t greenBits, int32_t blueBits) {
  auto axis = [&](int32_t b) { return b >= 1 && b <= channelBits; };
  return channelBits >= 1 && channelBits <= 8 && axis(redBits) && axis(greenBits) && axis(blueBits) &&
         redBits + greenBits + blueBits <= MaxTableBits;
}

// A table of every grid colour; entry(r, g, b, out) fills the blue, green, red bytes.
template <class F>
uint8_t* buildTable(int32_t channelBits, int32_t redBits, int32_t greenBits, int32_t blueBits, F&& entry) {
  // Refused sizes give nullptr before anything is allocated; otherwise the caller owns the block
  // and releases it with free.
  if (!goodBits(channelBits, redBits, greenBits, blueBits)) return nullptr;
  const size_t entries = size_t(1) << (redBits + greenBits + blueBits);
  auto* table = static_cast<uint8_t*>(malloc(entries * 3));
  if (!table) Error(80);
  uint8_t* out = table;
  // Red varies slowest and blue fastest, so colour (i, j, k) lands at index i << (greenBits +
  // blueBits) | j << blueBits | k. The Quantize tables form the same index for 4 bits per channel;
  // a change to one side alone would fetch wrong colours.
  for (int32_t i = 0; i < 1 << redBits; ++i)
    for (int32_t j = 0; j < 1 << greenBits; ++j)
      for (int32_t k = 0; k < 1 << blueBits; ++k, out += 3)
        entry(gridValue(i, redBits, channelBits), gridValue(j, greenBits, channelBits),
              gridValue(k, blueBits, channelBits), out);
  return table;
}

inline void store(uint8_t* out, int r, int g, int b) {
  out[0] = uint8_t(b);
  out[1] = uint8_t(g);
  out[2] = uint8_t(r);
}

}  // namespace

// Cuts the input range into n equal bands, and band m becomes m x 255 / (n - 1), truncated. For 4
// levels the step is 64 and the scale 85: 100 falls in band 1 and gives 85, 255 falls in band 3
// and gives 255.
void generateLutPosterise(int32_t levels, uint8_t* table) {
  if (levels >= 255) {
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
    return;
  }
  // One level would make the divisor n - 1 zero, so 0, 1 and negative counts act as 2: inputs up
  // to 127 give 0, the rest 255.
  const int32_t n = levels < 2 ? 2 : levels;
  const float step = float(256.0 / n), scale = float(255.0 / (n - 1));
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(float(int(float(i) / step)) * scale);
}

// Posterises brightness alone: the luma of a grid colour goes through L while its u and v pass to
// the way back unchanged.
uint8_t* generatePosteriseYtable(int32_t lumaLevels, int32_t channelBits, int32_t redBits, int32_t greenBits,
                                 int32_t blueBits) {
  uint8_t L[256];
  generateLutPosterise(lumaLevels, L);
  return buildTable(channelBits, redBits, greenBits, blueBits, [&](int R, int G, int B, uint8_t* out) {
    int y, u, v, r, g, b;
    RgbToYuv(R, G, B, &y, &u, &v);
    YuvToRgb(L[y], u, v, &r, &g, &b);
    store(out, r, g, b);
  });
}

uint8_t* generatePosteriseYUVtable(int32_t lumaLevels, int32_t chromaLevels, int32_t channelBits, int32_t redBits,
                                   int32_t greenBits, int32_t blueBits) {
  uint8_t L[256], C[256];
  generateLutPosterise(lumaLevels, L);
  generateLutPosterise(chromaLevels, C);
  return buildTable(channelBits, redBits, greenBits, blueBits, [&](int R, int G, int B, uint8_t* out) {
    int y, u, v, r, g, b, unused;
    RgbToYuv(R, G, B, &y, &u, &v);
    // Chroma is posterised through the red, green and blue channels, not on u and v themselves:
    // this second conversion replaces u and v with those of the stepped channels. Its luma goes to
    // a spare variable so that y still belongs to the unstepped colour.
    RgbToYuv(C[R], C[G], C[B], &unused, &u, &v);
    YuvToRgb(L[y], u, v, &r, &g, &b);
    store(out, r, g, b);
  });
}

void IP_Posterise_Fork() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  const uint8_t* s = SourcePosterise + size_t(offset) * 3;
  uint8_t* d = DestinationPosterise + size_t(offset) * 3;
  for (int32_t i = 0; i < count; ++i, s += 3, d += 3) {
    // The three fields share no bits, so OR joins them. Red 100, green 200, blue 30 give 1536 |
    // 192 | 2 = 1730, the entry at byte 5190. All three source bytes are read before the first is
    // written, so a frame can be posterised in place.
    const uint8_t* e = PosteriseTable + size_t(QuantizeRed[s[2]] | QuantizeGreen[s[1]] | QuantizeBlue[s[0]]) * 3;
    d[0] = e[0];
    d[1] = e[1];
    d[2] = e[2];
  }
}

void IP_PosteriseYUV_Buffer(const void* source, void* destination, int16_t lumaLevels, int16_t chromaLevels) {
  SourcePosterise = static_cast<const uint8_t*>(source);
  DestinationPosterise = static_cast<uint8_t*>(destination);
  // From 255 chroma levels up the chroma step table would be the identity, so the luma-only
  // builder gives the same colours with one conversion less per entry.
  uint8_t* table = chromaLevels >= 255 ? generatePosteriseYtable(lumaLevels, 8, 4, 4, 4)
                                       : generatePosteriseYUVtable(lumaLevels, chromaLevels, 8, 4, 4, 4);
  PosteriseTable = table;
  // The operands are file-wide, so they have to be set before this line and two calls must not
  // overlap. The table is freed right after, which relies on the fork returning once its workers
  // are done.
  MpFork(IP_Posterise_Fork, FramePixelSize, 0);
  free(table);
  PosteriseTable = nullptr;
}
