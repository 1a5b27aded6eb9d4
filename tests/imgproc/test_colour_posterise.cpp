// Posterise: level tables, quantisers, the colour tables and the kernel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks posterising from its parts up to the whole kernel. Level tables and quantisers are
// compared with fixed steps first; the kernel test then builds its expected pixels from
// generateLutPosterise, RgbToYuv and YuvToRgb, following the grid colour of each pixel. The last
// test calls the table builders directly, with other bit counts and with counts they must refuse.
TEST(Posterise, LevelTablesHaveTheDocumentedSteps) {
  // For n levels from 2 up, the inputs split into n nearly equal runs and the outputs are spaced
  // 255 / (n - 1) apart, truncated: 3 levels give 0, 127, 255. With 8 levels the last output is
  // 254, not 255. Counts 0 and 1 act as 2.
  const struct {
    int32_t levels;
    std::vector<std::pair<int, int>> runs;  // (last input of the run, output)
  } cases[] = {
      {2, {{127, 0}, {255, 255}}},
      {3, {{85, 0}, {170, 127}, {255, 255}}},
      {4, {{63, 0}, {127, 85}, {191, 170}, {255, 255}}},
      {8, {{31, 0}, {63, 36}, {95, 72}, {127, 109}, {159, 145}, {191, 182}, {223, 218}, {255, 254}}},
      {1, {{127, 0}, {255, 255}}},
      {0, {{127, 0}, {255, 255}}},
  };
  for (const auto& c : cases) {
    uint8_t table[256];
    generateLutPosterise(c.levels, table);
    // i runs on across the runs, and the last run ends at 255, so every entry is checked once.
    int i = 0;
    for (const auto& [last, out] : c.runs)
      for (; i <= last; ++i) ASSERT_EQ(table[i], out) << c.levels << " levels, entry " << i;
  }
  for (int32_t levels : {255, 300}) {
    uint8_t table[256];
    generateLutPosterise(levels, table);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i);
  }
}

TEST(Posterise, QuantisersSnapToSixteenLevels) {
  for (int v = 0; v < 256; ++v) {
    // Rounds to the nearest multiple of 17: 8 gives 16.5 / 17, so 0, and 9 gives 17.5 / 17, so 1.
    // The factors 256, 16 and 1 let the three values add up to one index from 0 to 4095.
    const int q = int((v + 8.5) / 17);
    ASSERT_EQ(QuantizeRed[v], q * 256);
    ASSERT_EQ(QuantizeGreen[v], q * 16);
    ASSERT_EQ(QuantizeBlue[v], q);
  }
  EXPECT_EQ(QuantizeBlue[8], 0);
  EXPECT_EQ(QuantizeBlue[9], 1);
  EXPECT_EQ(QuantizeBlue[255], 15);
}

// The kernel gives each pixel the table entry of its grid colour; with both counts 255 or
// more that is the grid colour through RgbToYuv and back.
TEST(Posterise, PixelsTakeTheirGridColoursEntry) {
  const int w = 33, h = 9, n = w * h;
  setGeometry(w, h);
  for (int workers : {1, 3, 7}) {
    Workers pool(workers);
    const Bytes source = randomBytes(size_t(n * 3), uint32_t(workers));
    for (auto [luma, chroma] : {std::pair{255, 255}, {4, 255}, {3, 8}, {2, 2}}) {
      SCOPED_TRACE(std::to_string(luma) + " " + std::to_string(chroma) + " workers " + std::to_string(workers));
      uint8_t L[256], C[256];
      generateLutPosterise(luma, L);
      generateLutPosterise(chroma, C);
      Bytes out(source.size()), inPlace = source;
      IP_PosteriseYUV_Buffer(source.data(), out.data(), int16_t(luma), int16_t(chroma));
      IP_PosteriseYUV_Buffer(inPlace.data(), inPlace.data(), int16_t(luma), int16_t(chroma));
      EXPECT_EQ(inPlace, out);
      for (int i = 0; i < n; ++i) {
        const uint8_t* s = &source[size_t(i * 3)];
        // The grid colour of the pixel: 100 becomes 17 * int(108.5 / 17) = 17 * 6 = 102.
        const int R = 17 * int((s[2] + 8.5) / 17), G = 17 * int((s[1] + 8.5) / 17), B = 17 * int((s[0] + 8.5) / 17);
        int y, u, v, r, g, b, unused;
        RgbToYuv(R, G, B, &y, &u, &v);
        // Only u and v come from the posterised colour. Its luma goes into unused, so y still
        // belongs to the grid colour and passes through L below.
        if (chroma < 255) RgbToYuv(C[R], C[G], C[B], &unused, &u, &v);
        YuvToRgb(L[y], u, v, &r, &g, &b);
        ASSERT_EQ(Bytes(out.begin() + i * 3, out.begin() + i * 3 + 3), (Bytes{uint8_t(b), uint8_t(g), uint8_t(r)}))
            << "pixel " << i;
      }
    }
  }
}

TEST(Posterise, TableBuildersTakeGeneralBitCounts) {
  // Two bits an axis: grid values 0, 85, 170, 255; 64 entries, red outermost.
  uint8_t* table = generatePosteriseYtable(255, 8, 2, 2, 2);
  // Stops the test here, before a null table is read.
  ASSERT_NE(table, nullptr);
  const int grid[] = {0, 85, 170, 255};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) {
        int y, u, v, r, g, b;
        RgbToYuv(grid[i], grid[j], grid[k], &y, &u, &v);
        YuvToRgb(y, u, v, &r, &g, &b);
        // Three bytes an entry, stored B, G, R: i = 1, j = 2, k = 3 is entry 27, at byte 81.
        const uint8_t* e = table + (i * 16 + j * 4 + k) * 3;
        ASSERT_EQ((Bytes{e[0], e[1], e[2]}), (Bytes{uint8_t(b), uint8_t(g), uint8_t(r)})) << i << j << k;
      }
  // The table belongs to the caller and is released with free, not delete.
  free(table);
  EXPECT_EQ(generatePosteriseYUVtable(4, 4, 8, 0, 4, 4), nullptr) << "an axis without bits";
  EXPECT_EQ(generatePosteriseYtable(4, 8, 9, 9, 9), nullptr) << "more bits than the channel has";
}

}  // namespace
