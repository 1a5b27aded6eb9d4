// Box filters against a brute-force mean over the clipped (or full) box.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imgproc/ip.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

// The truncated mean of channel byte `byte` over the box around (x, y), clipped to the frame,
// divided by the clipped area or by the full box's area.
uint8_t bruteMean(const std::vector<uint8_t>& image, int bytes, int byte, int x, int y, int rx, int ry,
                  bool fullArea) {
  int w = FrameWidth, h = FrameHeight;
  uint64_t sum = 0, area = 0;
  for (int j = y - ry; j <= y + ry; ++j)
    for (int i = x - rx; i <= x + rx; ++i) {
      if (i < 0 || j < 0 || i >= w || j >= h) continue;
      sum += image[size_t(j * w + i) * size_t(bytes) + size_t(byte)];
      ++area;
    }
  // The full box counts cells outside the frame as zeros, so at a corner with radii 1 and 1 four
  // pixels of 255 give 1020 / 9 = 113, where the clipped mean would be 255.
  if (fullArea) area = uint64_t(2 * rx + 1) * uint64_t(2 * ry + 1);
  // The division truncates. The area cannot be 0 for radii of 0 or more, because (x, y) itself
  // lies in the frame.
  uint64_t mean = sum / area;
  return uint8_t(mean > 255 ? 255 : mean);
}

// Lends the global IP_Buffer a table for the length of a test. Construct it after setGeometry,
// since the table takes its size, one entry more than the pixels, from FramePixelSize. The
// destructor clears the pointer before the vector releases its memory.
struct Scratch {
  std::vector<uint32_t> table;
  Scratch() : table(size_t(FramePixelSize) + 1) { IP_Buffer = table.data(); }
  ~Scratch() { IP_Buffer = nullptr; }
};

TEST(BoxFilter, ChannelFilterEqualsTheClippedMeanForEveryPixelSizeAndRadius) {
  setGeometry(13, 9);
  Workers pool(3);
  Scratch scratch;
  struct Size {
    int16_t bits;
    int bytes;
    int16_t channels;
    // Which bytes a mask selects depends on the pixel size, so the expected positions are written
    // out here instead of being derived from the mask.
    std::vector<int> filtered;  // bytes of the pixel that the mask selects
  } sizes[] = {{8, 1, IP_RED, {0}}, {16, 2, IP_RED | IP_GREEN, {0, 1}}, {24, 3, IP_GREEN | IP_ALPHA, {0, 1}},
               {32, 4, 15, {0, 1, 2, 3}}};
  // The radii run from 0, where the box is the pixel itself, to past the frame's width and height,
  // where it is clipped on all sides.
  for (const auto& size : sizes)
    for (int rx = 0; rx <= FrameWidth + 1; ++rx)
      for (int ry : {0, 1, 3, FrameHeight - 1, FrameHeight + 1}) {
        SCOPED_TRACE(std::to_string(size.bits) + " bits, radii " + std::to_string(rx) + ", " + std::to_string(ry));
        auto source = randomBytes(size_t(FramePixelSize * size.bytes), uint32_t(size.bits * 100 + rx * 7 + ry));
        // Noise in the destination makes a stray write to an unselected byte show up; `before`
        // keeps the values those bytes must still have.
        auto destination = randomBytes(source.size(), 99);
        auto before = destination;
        IP_Channel_Rect_Filter(source.data(), rx, ry, size.channels, destination.data(), size.bits);
        for (int p = 0; p < FramePixelSize; ++p)
          for (int b = 0; b < size.bytes; ++b) {
            bool selected = false;
            for (int f : size.filtered) selected |= f == b;
            size_t at = size_t(p * size.bytes + b);
            // Pixels are numbered row by row, so with a width of 13 pixel 30 is x = 4, y = 2.
            uint8_t want = selected ? bruteMean(source, size.bytes, b, p % FrameWidth, p / FrameWidth, rx, ry, false)
                                    : before[at];
            ASSERT_EQ(destination[at], want) << "pixel " << p << " byte " << b;
          }
      }
}

TEST(BoxFilter, FilteringInPlaceGivesTheSameResult) {
  setGeometry(20, 11);
  Workers pool(2);
  Scratch scratch;
  auto source = randomBytes(size_t(FramePixelSize * 4), 5);
  // The first call writes to a separate buffer and leaves `source` intact, so both calls start
  // from the same picture.
  std::vector<uint8_t> apart(source.size()), inPlace = source;
  IP_Channel_Rect_Filter(source.data(), 3, 2, 15, apart.data(), 32);
  // Each 7 by 5 box overlaps its neighbours, so a filter that read picture bytes it had already
  // replaced would give a different result here.
  IP_Channel_Rect_Filter(inPlace.data(), 3, 2, 15, inPlace.data(), 32);
  EXPECT_EQ(apart, inPlace);
}

TEST(BoxFilter, ByteAndFloatFiltersEqualTheMeanClippedOrFull) {
  setGeometry(17, 10);
  Workers pool(4);
  std::vector<uint32_t> table(static_cast<size_t>(FramePixelSize));
  for (int rx = 0; rx <= FrameWidth + 1; rx += 2)
    for (int ry : {0, 1, 4, FrameHeight + 1}) {
      SCOPED_TRACE(std::to_string(rx) + ", " + std::to_string(ry));
      auto image = randomBytes(size_t(FramePixelSize), uint32_t(rx * 31 + ry));
      // The filters below take only this table, not the picture. The last arguments are the byte
      // offset in the pixel, the bytes per pixel and the switch for multiplying by alpha.
      IP_Sum_Area_Table_Channel(image.data(), table.data(), 0, 1, 0);
      // One table serves both passes, so the first filter call must leave it unchanged.
      for (int full : {0, 1}) {
        std::vector<uint8_t> bytes(size_t(FramePixelSize), 7);
        std::vector<float> floats(size_t(FramePixelSize), -1.0f);
        IP_Rect_Filter_UChar(table.data(), rx, ry, bytes.data(), full);
        // The float filter has no full-area argument, so it is compared with the clipped mean
        // only.
        if (!full) IP_Rect_Filter_Float(table.data(), rx, ry, floats.data());
        for (int p = 0; p < FramePixelSize; ++p) {
          int x = p % FrameWidth, y = p / FrameWidth;
          // Only two zero radii skip the work: with rx = 0 and ry = 1 the box is a column of three
          // pixels and is filtered. The channel filter differs, as it copies the selected bytes at
          // radius 0.
          if (rx <= 0 && ry <= 0) {
            ASSERT_EQ(bytes[size_t(p)], 7) << "radius 0 leaves the destination";
            continue;
          }
          ASSERT_EQ(bytes[size_t(p)], bruteMean(image, 1, 0, x, y, rx, ry, full != 0)) << p << " full " << full;
          if (!full) {
            double sum = 0;
            int area = 0;
            // The loop bounds do the clipping here, and the area is counted along with the inner
            // index.
            for (int j = std::max(y - ry, 0); j <= std::min(y + ry, FrameHeight - 1); ++j)
              for (int i = std::max(x - rx, 0); i <= std::min(x + rx, FrameWidth - 1); ++i, ++area)
                sum += image[size_t(j * FrameWidth + i)];
            ASSERT_NEAR(floats[size_t(p)], sum / area, 1e-4) << p;
          }
        }
      }
    }
}

TEST(BoxFilter, FlatPictureStaysFlatForEveryRadius) {
  setGeometry(40, 30);
  Workers pool(3);
  Scratch scratch;
  // White exposes a miscount of one pixel: in a 25 by 25 box, 624 x 255 / 625 truncates to 254.
  std::vector<uint8_t> flat(size_t(FramePixelSize * 3), 255);
  for (int rx = 0; rx <= 12; ++rx)
    for (int ry = 0; ry <= 12; ++ry) {
      std::vector<uint8_t> out(flat.size(), 0);
      IP_Channel_Rect_Filter(flat.data(), rx, ry, 7, out.data(), 24);
      ASSERT_EQ(out, flat) << "radii " << rx << ", " << ry;
    }
  // The float table and its grey output too.
  std::vector<float> table(static_cast<size_t>(FramePixelSize));
  // This table holds one float for each three-byte pixel, and its filter writes the mean back to
  // all three bytes.
  IP_Sum_Area_Table(flat.data(), table.data());
  for (int r : {1, 5, 12}) {
    std::vector<uint8_t> grey(flat.size(), 0);
    IP_Rect_Filter(table.data(), r, r, grey.data());
    ASSERT_EQ(grey, flat) << r;
  }
}

TEST(BoxFilter, EdgeValuesOfTheFullAreaAndOfASinglePixel) {
  setGeometry(8, 8);
  Workers pool(2);
  std::vector<uint32_t> table(static_cast<size_t>(FramePixelSize));
  std::vector<uint8_t> out(static_cast<size_t>(FramePixelSize));
  std::vector<uint8_t> flat(size_t(FramePixelSize), 255);
  IP_Sum_Area_Table_Channel(flat.data(), table.data(), 0, 1, 0);
  IP_Rect_Filter_UChar(table.data(), 1, 1, out.data(), 1);
  // With the full area of 9, a corner has 4 pixels in the frame, 4 x 255 / 9 = 113; an edge has 6,
  // giving 170; only an inner pixel has all 9 and keeps 255.
  EXPECT_EQ(out[0], 113);
  EXPECT_EQ(out[size_t(FramePixelSize - 1)], 113);
  EXPECT_EQ(out[3], 170);
  EXPECT_EQ(out[size_t(3 * FrameWidth)], 170);
  EXPECT_EQ(out[size_t(3 * FrameWidth + 3)], 255);

  std::vector<uint8_t> dot(size_t(FramePixelSize), 0);
  dot[size_t(4 * FrameWidth + 4)] = 255;
  dot[0] = 255;
  IP_Sum_Area_Table_Channel(dot.data(), table.data(), 0, 1, 0);
  IP_Rect_Filter_UChar(table.data(), 1, 1, out.data(), 0);
  // Each of these nine boxes holds the dot at (4, 4) and no other, so the mean is 255 / 9 = 28.33,
  // truncated to 28.
  for (int y = 3; y <= 5; ++y)
    for (int x = 3; x <= 5; ++x) EXPECT_EQ(out[size_t(y * FrameWidth + x)], 28) << x << ", " << y;
  // The clipped corner box has 4 pixels, one of them lit: 255 / 4 = 63.75, which gives 63 because
  // the mean is not rounded.
  EXPECT_EQ(out[0], 63);

  // Radii near the int32 limit: the full area is the largest count, so a flat picture's mean
  // over it is 0 everywhere.
  IP_Sum_Area_Table_Channel(flat.data(), table.data(), 0, 1, 0);
  // Adding such a radius to a coordinate passes the int32 range. The whole frame sums to only 64 x
  // 255 = 16320, far below any of these areas.
  for (const auto& [rx, ry] : {std::pair{INT32_MAX, INT32_MAX}, std::pair{INT32_MAX, 1}, std::pair{INT32_MAX - 1, 1 << 30}}) {
    IP_Rect_Filter_UChar(table.data(), rx, ry, out.data(), 1);
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0)) << rx << ", " << ry;
  }
}

TEST(BoxFilter, PremultipliedSamplesAndChannelCopies) {
  setGeometry(4, 1);
  // Pixels A, B, G, R: red 200 under alphas 255, 128, 0, 1.
  std::vector<uint8_t> image = {255, 0, 0, 200, 128, 0, 0, 200, 0, 0, 0, 200, 1, 0, 0, 200};
  std::vector<uint32_t> table(4);
  // The entries are running sums of the premultiplied samples: 200, then + 100, + 0 and + 1.
  IP_Sum_Area_Table_Channel(image.data(), table.data(), 3, 4, 1);
  // 200 x 128 / 255 = 100.39 rounds to 100; 200 / 255 = 0.78 rounds to 1.
  EXPECT_EQ(table, (std::vector<uint32_t>{200, 300, 300, 301}));
  std::vector<uint8_t> bytes(4);
  IP_Channel_To_UChar(image.data(), bytes.data(), 3, 4, 1);
  // The byte copy truncates where the table rounds, so the last sample, 0.78, is 0 here but added
  // 1 to the table.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{200, 100, 0, 0}));
  std::vector<float> floats(4);
  IP_Channel_To_Float(image.data(), floats.data(), 3, 4, 0);
  // With the last argument 0 the alpha is ignored, and even the pixel with alpha 0 keeps its 200.
  EXPECT_EQ(floats, (std::vector<float>{200, 200, 200, 200}));
}

TEST(BoxFilter, DepthFilterWritesTheThirdValueOnly) {
  setGeometry(6, 5);
  Workers pool(2);
  std::vector<float> triples(size_t(FramePixelSize * 3));
  // The values run from -2 to 4, so the sums have to carry negative numbers; the 9 that fills
  // `out` can be neither a sample nor a mean of them.
  for (size_t i = 0; i < triples.size(); ++i) triples[i] = float(i % 7) - 2.0f;
  std::vector<float> table(static_cast<size_t>(FramePixelSize)), out(triples.size(), 9.0f);
  XYZ_Sum_Area_Table(triples.data(), table.data());
  XYZ_Rect_Filter(table.data(), 1, 2, out.data());
  for (int p = 0; p < FramePixelSize; ++p) {
    int x = p % FrameWidth, y = p / FrameWidth;
    double sum = 0;
    int area = 0;
    for (int j = std::max(y - 2, 0); j <= std::min(y + 2, FrameHeight - 1); ++j)
      for (int i = std::max(x - 1, 0); i <= std::min(x + 1, FrameWidth - 1); ++i, ++area)
        sum += triples[size_t(j * FrameWidth + i) * 3 + 2];
    // The first two values are compared exactly, because they must not be written at all; the
    // third is a quotient of float sums and gets a tolerance.
    EXPECT_EQ(out[size_t(p) * 3], 9.0f);
    EXPECT_EQ(out[size_t(p) * 3 + 1], 9.0f);
    EXPECT_NEAR(out[size_t(p) * 3 + 2], sum / area, 1e-5) << p;
  }
}

}  // namespace
