// Field parity, interlace, de-interlace and field merge, in software and in the graphics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "imgproc/ip.h"
#include "base/neighbours.h"
#include "tests/imgproc/gl_fixture.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

struct Video {
  int32_t standard, dominance;
  int16_t videoY = 0;
  Video(int32_t s, int32_t d) : standard(s), dominance(d) {
    BaseNeighbours.VideoStandard = &standard;
    BaseNeighbours.VideoFieldDominance = &dominance;
    BaseNeighbours.VideoBufferY = &videoY;
  }
  ~Video() { BaseNeighbours = BaseNeighbourHooks{}; }
};

constexpr int32_t PAL = 0, NTSC = 1;

// The parity of field 1 and field 2, and the parity of the rows interlace takes from the
// second frame.
struct FieldCase {
  int32_t standard, dominance;
  int16_t field1, field2;
  int32_t second;
};
const FieldCase FieldCases[] = {
    {PAL, 0, 1, 0, 0}, {PAL, 1, 0, 1, 1}, {NTSC, 0, 0, 1, 1}, {NTSC, 1, 1, 0, 0},
    {2, 0, 1, 1, 0},   {NTSC, 5, 1, 1, 0}, {-3, 1, 0, 1, 1},  // below 0 counts as PAL
};

std::string name(const FieldCase& c) {
  return "standard " + std::to_string(c.standard) + " dominance " + std::to_string(c.dominance);
}

TEST(Fields, ParityOfEachFieldUnderEachStandardAndDominance) {
  for (const auto& c : FieldCases) {
    Video video(c.standard, c.dominance);
    SCOPED_TRACE(name(c));
    EXPECT_EQ(IP_Field_Parity(1), c.field1);
    EXPECT_EQ(IP_Field_Parity(2), c.field2);
    EXPECT_EQ(IP_Field_Parity(7), c.field2) << "any other field counts as 2";
  }
}

TEST(Fields, SoftwareInterlaceTakesTheSecondFramesRowsOfItsParity) {
  setGeometry(6, 8);
  Workers pool(3);
  for (int bits : {24, 32}) {
    int bytes = bits / 8;
    size_t row = size_t(FrameWidth * bytes), size = row * size_t(FrameHeight);
    auto first = randomBytes(size, 1), second = randomBytes(size, 2);
    for (const auto& c : FieldCases) {
      Video video(c.standard, c.dominance);
      SCOPED_TRACE(name(c) + " " + std::to_string(bits));
      std::vector<uint8_t> result(size, 0);
      IP_Interlace_Buffer_Software(first.data(), second.data(), result.data(), int16_t(bits));
      for (int y = 0; y < FrameHeight; ++y) {
        const auto& from = (y & 1) == c.second ? second : first;
        ASSERT_TRUE(std::equal(result.begin() + long(row * size_t(y)), result.begin() + long(row * size_t(y + 1)),
                               from.begin() + long(row * size_t(y))))
            << "row " << y;
      }
    }
  }
}

// The expected de-interlaced frame, built from the rule: kept rows stay; a rebuilt row copies
// its kept neighbour, or averages the two halved neighbours, or copies its single neighbour.
std::vector<uint8_t> deinterlaced(const std::vector<uint8_t>& s, size_t row, int kept, bool interpolate) {
  std::vector<uint8_t> r = s;
  int h = FrameHeight;
  for (int y = 0; y < h; ++y) {
    if ((y & 1) == kept) continue;
    for (size_t i = 0; i < row; ++i) {
      bool below = y > 0, above = y + 1 < h;
      uint8_t b = below ? s[size_t(y - 1) * row + i] : 0, a = above ? s[size_t(y + 1) * row + i] : 0;
      uint8_t& out = r[size_t(y) * row + i];
      if (!interpolate)
        out = kept == 1 ? (above ? a : b) : (below ? b : a);
      else
        out = below && above ? uint8_t((b >> 1) + (a >> 1)) : below ? b : a;
    }
  }
  return r;
}

TEST(Fields, SoftwareDeInterlaceRebuildsTheOtherFieldsRows) {
  setGeometry(5, 8);
  Workers pool(2);
  for (int bits : {24, 32}) {
    size_t row = size_t(FrameWidth * bits / 8), size = row * size_t(FrameHeight);
    auto source = randomBytes(size, uint32_t(bits));
    for (const auto& c : FieldCases)
      for (int16_t field : {1, 2})
        for (int interpolate : {0, 1}) {
          Video video(c.standard, c.dominance);
          SCOPED_TRACE(name(c) + " field " + std::to_string(field) + " interpolate " + std::to_string(interpolate));
          std::vector<uint8_t> result(size, 0);
          IP_DeInterlace_Buffer_Software(source.data(), result.data(), field, interpolate, int16_t(bits));
          int kept = field == 1 ? c.field1 : c.field2;
          ASSERT_EQ(result, deinterlaced(source, row, kept, interpolate != 0));
          std::vector<uint8_t> inPlace = source;
          IP_DeInterlace_Buffer_Software(inPlace.data(), inPlace.data(), field, interpolate, int16_t(bits));
          ASSERT_EQ(inPlace, result);
        }
  }
}

TEST(Fields, DeInterlaceEdgeCasesOfTheRule) {
  setGeometry(4, 6, 3);
  Workers pool(2);
  size_t row = size_t(FrameWidth * 3);
  // NTSC, dominance 0: field 2 is on the odd rows, so row 2j takes row 2j + 1.
  Video video(NTSC, 0);
  auto source = randomBytes(row * size_t(FrameHeight), 3);
  std::vector<uint8_t> result(source.size());
  IP_DeInterlace_Buffer_Software(source.data(), result.data(), 2, 0, 24);
  for (int j = 0; j < FrameHeight / 2; ++j)
    EXPECT_TRUE(std::equal(result.begin() + long(row * size_t(2 * j)), result.begin() + long(row * size_t(2 * j + 1)),
                           source.begin() + long(row * size_t(2 * j + 1))))
        << j;
  // Kept rows of 255 average to 254; row 0, with a kept row above it only, copies it.
  std::vector<uint8_t> bright(source.size(), 0);
  for (int y = 1; y < FrameHeight; y += 2) std::fill_n(bright.begin() + long(row * size_t(y)), row, 255);
  IP_DeInterlace_Buffer_Software(bright.data(), result.data(), 2, 1, 24);
  for (int y = 0; y < FrameHeight; ++y) EXPECT_EQ(result[row * size_t(y)], y == 0 || (y & 1) ? 255 : 254) << y;
}

TEST(Fields, SoftwareMergeWeighsEachRowWithBothNeighbours) {
  setGeometry(4, 7, 3);
  Workers pool(3);
  size_t row = size_t(FrameWidth * 3);
  std::vector<uint8_t> line(row * size_t(FrameHeight), 0);
  std::fill_n(line.begin() + long(row * 3), row, 200);
  std::vector<uint8_t> result(line.size());
  IP_FieldMerge_Buffer_Software(line.data(), result.data(), 100, 24);
  const uint8_t want[] = {0, 0, 50, 100, 50, 0, 0};
  for (int y = 0; y < FrameHeight; ++y) EXPECT_EQ(result[row * size_t(y) + 1], want[y]) << y;
  auto random = randomBytes(line.size(), 4);
  IP_FieldMerge_Buffer_Software(random.data(), result.data(), 0, 24);
  EXPECT_EQ(result, random);
  // In place, and at the frame's edges the row itself stands for the missing neighbour.
  std::vector<uint8_t> flat(line.size(), 120), inPlace = flat;
  IP_FieldMerge_Buffer_Software(inPlace.data(), inPlace.data(), 100, 24);
  EXPECT_EQ(inPlace, flat);
}

TEST(Fields, OtherPixelSizesChangeNothingInSoftware) {
  setGeometry(4, 4);
  Workers pool(2);
  Video video(NTSC, 0);
  auto a = randomBytes(64, 5), b = randomBytes(64, 6);
  for (int16_t bits : {8, 16}) {
    std::vector<uint8_t> r(64, 9), before = r;
    IP_Interlace_Buffer_Software(a.data(), b.data(), r.data(), bits);
    IP_DeInterlace_Buffer_Software(a.data(), r.data(), 1, 1, bits);
    IP_FieldMerge_Buffer_Software(a.data(), r.data(), 50, bits);
    EXPECT_EQ(r, before);
  }
  std::vector<uint8_t> r(64, 9), before = r;
  IP_FieldMerge_Buffer_Software(a.data(), r.data(), 50, 32);
  EXPECT_EQ(r, before) << "the software merge is 24-bit only";
}

// The colour bytes of every pixel (alpha is not compared: the graphics blends it too).
void expectColours(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int bytes, int tolerance) {
  for (size_t p = 0; p < got.size() / size_t(bytes); ++p)
    for (int b = bytes == 4 ? 1 : 0; b < bytes; ++b) {
      int g = got[p * size_t(bytes) + size_t(b)], w = want[p * size_t(bytes) + size_t(b)];
      ASSERT_LE(std::abs(g - w), tolerance) << "pixel " << p << " (row " << p / size_t(FrameWidth) << ") byte " << b;
    }
}

TEST(Fields, GraphicsVersionsChooseTheSoftwareRowsOnAnEvenPictureRow) {
  GraphicsWindow window(16, 12, 4, 20, 10);
  ASSERT_TRUE(window.open());
  Workers pool(2);
  for (int bits : {24, 32}) {
    int bytes = bits / 8;
    size_t size = size_t(FramePixelSize * bytes);
    auto first = randomBytes(size, uint32_t(bits)), second = randomBytes(size, uint32_t(bits + 1));
    for (const auto& c : FieldCases) {
      if (c.standard != PAL && c.standard != NTSC) continue;
      if (c.dominance > 1) continue;
      window.standard = c.standard;
      window.dominance = c.dominance;
      SCOPED_TRACE(name(c) + " " + std::to_string(bits));
      std::vector<uint8_t> hard(size), soft(size);
      IP_Interlace_Buffer(first.data(), second.data(), hard.data(), int16_t(bits));
      IP_Interlace_Buffer_Software(first.data(), second.data(), soft.data(), int16_t(bits));
      expectColours(hard, soft, bytes, 0);
      for (int16_t field : {1, 2}) {
        SCOPED_TRACE("field " + std::to_string(field));
        IP_DeInterlace_Buffer(first.data(), hard.data(), field, 0, int16_t(bits));
        IP_DeInterlace_Buffer_Software(first.data(), soft.data(), field, 0, int16_t(bits));
        expectColours(hard, soft, bytes, 0);
        // Interpolated: 128/255 of one neighbour and 127/255 of the other against the halves.
        IP_DeInterlace_Buffer(first.data(), hard.data(), field, 1, int16_t(bits));
        IP_DeInterlace_Buffer_Software(first.data(), soft.data(), field, 1, int16_t(bits));
        expectColours(hard, soft, bytes, 2);
      }
    }
  }
}

// A 24-bit frame whose rows 2j and 2j + 1 both become the mean of the two; the unpaired last
// row of an odd height stays itself.
std::vector<uint8_t> pairMeans(const std::vector<uint8_t>& source) {
  size_t row = size_t(FrameWidth * 3);
  std::vector<uint8_t> pairs(source.size());
  for (int y = 0; y < FrameHeight; ++y)
    for (size_t i = 0; i < row; ++i) {
      int j = y & ~1, k = std::min(j + 1, FrameHeight - 1);
      pairs[size_t(y) * row + i] = uint8_t((source[size_t(j) * row + i] + source[size_t(k) * row + i]) / 2);
    }
  return pairs;
}

TEST(Fields, GraphicsMergeMixesEachRowWithItsPairPartner) {
  GraphicsWindow window(16, 12, 3, 20, 10);
  ASSERT_TRUE(window.open());
  size_t size = size_t(FramePixelSize * 3);
  auto source = randomBytes(size, 8);
  std::vector<uint8_t> result(size);
  IP_FieldMerge_Buffer(source.data(), result.data(), 0, 24);
  expectColours(result, source, 3, 0);
  IP_FieldMerge_Buffer(source.data(), result.data(), 100, 24);
  expectColours(result, pairMeans(source), 3, 2);
}

// The stored frame does not depend on where the frame area is drawn: on an odd or even screen
// row, an odd or even number of rows from the video picture area, the graphics versions take
// the rows the software versions take (the merge its own frame-row pairs). At an odd height the
// last frame row is an even row with a neighbour below only, rebuilt from it like any edge row.
TEST(Fields, GraphicsVersionsTakeTheSoftwareRowsWhereverTheFrameLies) {
  Workers pool(2);
  for (int height : {12, 11, 13, 3}) {
    GraphicsWindow window(16, height, 3, 20, 10);
    ASSERT_TRUE(window.open());
    for (int16_t frameY : {10, 11})
      for (int32_t standard : {PAL, NTSC})
        for (int32_t dominance : {0, 1})
          for (int16_t offset : {0, 1}) {
            FrameBufferY = frameY, FrameBufferYY = int16_t(frameY + FrameHeight - 1);
            window.videoY = int16_t(frameY - offset);
            window.standard = standard, window.dominance = dominance;
            SCOPED_TRACE("height " + std::to_string(height) + " frame row " + std::to_string(frameY) +
                         " standard " + std::to_string(standard) + " dominance " + std::to_string(dominance) +
                         " offset " + std::to_string(offset));
            for (int bits : {24, 32}) {
              SCOPED_TRACE(std::to_string(bits) + " bits");
              int bytes = bits / 8;
              size_t size = size_t(FramePixelSize * bytes);
              auto first = randomBytes(size, uint32_t(bits)), second = randomBytes(size, uint32_t(bits + 1));
              std::vector<uint8_t> hard(size), soft(size);
              IP_Interlace_Buffer(first.data(), second.data(), hard.data(), int16_t(bits));
              IP_Interlace_Buffer_Software(first.data(), second.data(), soft.data(), int16_t(bits));
              expectColours(hard, soft, bytes, 0);
              for (int16_t field : {1, 2})
                for (int interpolate : {0, 1}) {
                  SCOPED_TRACE("field " + std::to_string(field) + " interpolate " + std::to_string(interpolate));
                  IP_DeInterlace_Buffer(first.data(), hard.data(), field, interpolate, int16_t(bits));
                  IP_DeInterlace_Buffer_Software(first.data(), soft.data(), field, interpolate, int16_t(bits));
                  expectColours(hard, soft, bytes, interpolate ? 2 : 0);
                }
            }
            auto source = randomBytes(size_t(FramePixelSize * 3), 8);
            std::vector<uint8_t> merged(source.size());
            IP_FieldMerge_Buffer(source.data(), merged.data(), 100, 24);
            expectColours(merged, pairMeans(source), 3, 2);
          }
  }
}

TEST(Fields, WithoutAlphaPlanesOrWithTilesTheSoftwareRuns) {
  GraphicsWindow window(16, 12, 3, 20, 10);
  ASSERT_TRUE(window.open());
  Workers pool(2);
  size_t size = size_t(FramePixelSize * 3);
  auto source = randomBytes(size, 9);
  std::vector<uint8_t> soft(size), other(size);
  IP_DeInterlace_Buffer_Software(source.data(), soft.data(), 1, 1, 24);
  // The graphics' interpolated rows (128/255 and 127/255 of the neighbours) round otherwise than
  // the software's halves, at any picture row.
  window.videoY = 11;
  for (int variant : {0, 1}) {
    window.alpha = variant == 0 ? 0 : 1;
    Tiles = variant == 0 ? 0 : 2;
    IP_DeInterlace_Buffer(source.data(), other.data(), 1, 1, 24);
    EXPECT_EQ(other, soft) << variant;
  }
  Tiles = 0;
}

}  // namespace
