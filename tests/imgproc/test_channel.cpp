/*
 * Checks channel copying, pixel size conversion and reframing against expected bytes that plain
 * loops build one at a time. byteOf and channelValue form the reference for the copy and
 * conversion tests. Those tests set the frame geometry before they call a kernel, since the calls
 * carry no pixel count, and then run with a Workers pool in scope. The expected buffer starts as a
 * copy of the destination, or as zeros for reframing, so a byte written where none belongs fails
 * the comparison too.
 */
#include <gtest/gtest.h>

#include "imgproc/ip.h"
#include "base/error.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reference channel access: byte of red, green, blue, alpha in a pixel of `bytes`; an 8-bit
// pixel is red alone.
int byteOf(int channel, int bytes) {
  // Bytes run alpha, blue, green, red in a 32-bit pixel and blue, green, red in a 24-bit one. Red
  // is last at every size, so bytes - 1 finds it at 3, 2 or 0. An absent channel, or a value that
  // is not a single channel, gives -1.
  switch (channel) {
    case 1: return bytes - 1;
    case 2: return bytes >= 3 ? bytes - 2 : -1;
    case 4: return bytes >= 3 ? bytes - 3 : -1;
    case 8: return bytes == 4 ? 0 : -1;
  }
  return -1;
}
uint8_t channelValue(const uint8_t* pixel, int channel, int bytes) {
  // A channel the source lacks reads as 0 and is still written: blue taken from an 8-bit pixel
  // gives 0. The callers treat a channel missing from the destination differently and skip it.
  int b = byteOf(channel, bytes);
  return b < 0 ? 0 : pixel[b];
}

TEST(Conventions, ChannelBytesAndTiles) {
  struct Case {
    int16_t channel;
    int bytes, expected;
  } cases[] = {{1, 4, 3}, {2, 4, 2}, {4, 4, 1}, {8, 4, 0}, {1, 3, 2}, {2, 3, 1},
               {4, 3, 0}, {8, 3, -1}, {1, 1, 0}, {2, 1, -1}, {9, 4, -1}, {3, 4, -1}};
  // The last two cases, 9 and 3, combine channel bits: IpChannelByte must answer -1 for them, not
  // pick one of the bits.
  for (const auto& c : cases) EXPECT_EQ(IpChannelByte(c.channel, c.bytes), c.expected) << c.channel << "/" << c.bytes;
  struct Size {
    int16_t bits;
    int bytes;
  } sizes[] = {{8, 1}, {24, 3}, {32, 4}, {16, 0}, {0, 0}, {-32, 0}};
  for (const auto& s : sizes) EXPECT_EQ(IpPixelBytes(s.bits), s.bytes) << s.bits;
  std::vector<int> tiles;
  // Both calls append to one list, so the comparison also fixes the order of the visits and rules
  // out repeats.
  IpForEachTile(1, [&](int16_t t) { tiles.push_back(t); });
  IpForEachTile(0, [&](int16_t t) { tiles.push_back(t); });
  EXPECT_EQ(tiles, (std::vector<int>{3, 4, 5, 6, 0}));
}

TEST(Conventions, WindowRunsCoverTheRectangleOnceOverAnySplit) {
  struct Case {
    int x0, y0, x1, y1, imageWidth;
  } cases[] = {{3, 2, 9, 6, 20}, {0, 1, 19, 4, 20}, {5, 0, 5, 7, 8}};
  for (const auto& c : cases)
    for (int workers : {1, 2, 7}) {
      int width = c.x1 - c.x0 + 1, pixels = width * (c.y1 - c.y0 + 1);
      // Ten rows reach below the lowest rectangle, which ends at row 7, so a run that strays
      // downwards is counted as well.
      std::vector<int> seen(size_t(c.imageWidth * 10), 0);
      for (int w = 0; w < workers; ++w) {
        // The last worker takes the remainder. The first rectangle has 7 * 5 = 35 pixels: two
        // workers get 17 and 18, and the second starts at offset 17, which is row 2, column 3 of
        // the rectangle. Runs must therefore cope with starting and ending inside a row.
        int share = pixels / workers, offset = w * share, count = share + (w == workers - 1 ? pixels % workers : 0);
        IpWindowRuns(c.x0, c.y0, c.x1, c.imageWidth, offset, count, [&](int64_t first, int32_t length) {
          // Counting instead of marking exposes a pixel visited by two workers, which would show
          // as 2.
          for (int32_t i = 0; i < length; ++i) seen[size_t(first + i)]++;
        });
      }
      for (int p = 0; p < int(seen.size()); ++p) {
        int x = p % c.imageWidth, y = p / c.imageWidth;
        bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
        ASSERT_EQ(seen[size_t(p)], inside ? 1 : 0) << "pixel " << p << " with " << workers << " workers";
      }
    }
}

TEST(ChannelCopy, MatchesTheReferenceForEveryChannelMaskAndSize) {
  setGeometry(41, 17);
  for (int workers : {1, fj_machine_processors()}) {
    Workers pool(workers);
    for (int ss : {8, 24, 32})
      for (int ds : {8, 24, 32})
        for (int16_t channel : {1, 2, 4, 8, 3})
          for (int16_t mask = 0; mask < 16; ++mask) {
            int sb = ss / 8, db = ds / 8;
            Bytes src = randomBytes(size_t(FramePixelSize * sb), uint32_t(ss + ds));
            Bytes dst = randomBytes(size_t(FramePixelSize * db), uint32_t(mask));
            Bytes expected = dst;
            // Channel 3 is no single channel. The loop below is then skipped and expected stays
            // equal to dst, so the kernel must leave the destination alone.
            bool known = channel == 1 || channel == 2 || channel == 4 || channel == 8;
            for (size_t p = 0; known && p < size_t(FramePixelSize); ++p)
              for (int d : {1, 2, 4, 8})
                if ((mask & d) && byteOf(d, db) >= 0)
                  expected[p * size_t(db) + size_t(byteOf(d, db))] = channelValue(&src[p * size_t(sb)], channel, sb);
            IP_CopyChannel_Buffer(src.data(), dst.data(), channel, mask, int16_t(ss), int16_t(ds));
            ASSERT_EQ(dst, expected) << "channel " << channel << " mask " << mask << " " << ss << " to " << ds;
          }
  }
}

// Between 24 and 32 bits pixels go four at a time through 16-byte moves: at every frame length
// around the size of a group, split over one worker or several, each map gives the plain
// result and no byte past either frame is read into the result or written.
TEST(ChannelCopy, GroupsOfFourPixelsStayInsideTheFrames) {
  for (int pixels = 1; pixels <= 14; ++pixels)
    for (int workers : {1, 3}) {
      setGeometry(pixels, 1);
      Workers pool(workers);
      for (auto [ss, ds] : {std::pair{32, 24}, {24, 32}})
        for (int16_t mask : {7, 15, 1, 8, 6}) {
          int sb = ss / 8, db = ds / 8;
          // The guard is as long as one 16-byte move. A move that begins inside a frame ends
          // within it, and since expected copies the random guard of dst, a stray write there
          // fails the comparison.
          const size_t guard = 16;
          Bytes src = randomBytes(size_t(pixels * sb) + guard, uint32_t(pixels * 31 + mask));
          Bytes dst = randomBytes(size_t(pixels * db) + guard, uint32_t(pixels * 17 + ss));
          Bytes expected = dst;
          for (size_t p = 0; p < size_t(pixels); ++p)
            for (int d : {1, 2, 4, 8})
              if ((mask & d) && byteOf(d, db) >= 0)
                expected[p * size_t(db) + size_t(byteOf(d, db))] = channelValue(&src[p * size_t(sb)], 1, sb);
          IP_CopyChannel_Buffer(src.data(), dst.data(), 1, mask, int16_t(ss), int16_t(ds));
          ASSERT_EQ(dst, expected) << pixels << " pixels, " << workers << " workers, mask " << mask << ", " << ss
                                   << " to " << ds;
        }
    }
}

TEST(ChannelCopy, CasesOfTheMasks) {
  setGeometry(4, 1);
  Workers pool(1);
  // Red into mask 7: red, green and blue take the source's red; alpha is kept.
  uint8_t src[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  uint8_t dst[16] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115};
  IP_CopyChannel_Buffer(src, dst, 1, 7, 32, 32);
  EXPECT_EQ((std::vector<int>(dst, dst + 4)), (std::vector<int>{100, 4, 4, 4}));
  // Green into mask 3: red takes green, green keeps green.
  uint8_t d2[16] = {};
  // Mask 3 is red plus green, bytes 3 and 2. The source's green is its byte 2, value 3, so both
  // become 3 while alpha and blue keep their 0.
  IP_CopyChannel_Buffer(src, d2, 2, 3, 32, 32);
  EXPECT_EQ((std::vector<int>(d2, d2 + 4)), (std::vector<int>{0, 0, 3, 3}));
}

TEST(PixelSize, ConversionsMatchTheReference) {
  setGeometry(37, 11, 3);
  for (int workers : {1, fj_machine_processors()}) {
    Workers pool(workers);
    for (int ss : {8, 24, 32})
      for (int ds : {8, 24, 32}) {
        SCOPED_TRACE(std::to_string(ss) + " to " + std::to_string(ds));
        int sb = ss / 8, db = ds / 8;
        Bytes src = randomBytes(size_t(FramePixelSize * sb), 11);
        // Four bytes per pixel are allocated whatever the depth, so with 8 or 24 bits the rest of
        // the buffer must come through unchanged.
        Bytes dst = randomBytes(size_t(FramePixelSize * 4), 12);
        Bytes expected = dst;
        for (size_t p = 0; p < size_t(FramePixelSize); ++p)
          for (int c : {1, 2, 4, 8})
            if (byteOf(c, db) >= 0)
              expected[p * size_t(db) + size_t(byteOf(c, db))] = channelValue(&src[p * size_t(sb)], c, sb);
        Bytes hard = dst;
        IP_PixSizeChange_Buffer(src.data(), hard.data(), int16_t(ss), int16_t(ds));
        EXPECT_EQ(hard, expected);

        // In place, as when the frame area held the source.
        Bytes inPlace = src;
        inPlace.resize(size_t(FramePixelSize * 4));
        // The expected bytes are computed from the untouched src. From 24 to 32 bits, pixel 1 is
        // written to bytes 4 to 7, which held parts of source pixels 1 and 2, so the kernel must
        // not overwrite pixels it has yet to read.
        Bytes expectedInPlace = inPlace;
        for (size_t p = 0; p < size_t(FramePixelSize); ++p)
          for (int c : {1, 2, 4, 8})
            if (byteOf(c, db) >= 0)
              expectedInPlace[p * size_t(db) + size_t(byteOf(c, db))] = channelValue(&src[p * size_t(sb)], c, sb);
        IP_PixSizeChange_Buffer(inPlace.data(), inPlace.data(), int16_t(ss), int16_t(ds));
        EXPECT_EQ(inPlace, expectedInPlace);

        Bytes soft = dst;
        bool eight = ss == 8 || ds == 8;
        // The software path must raise error 8 when either side is 8-bit. The line after the call
        // is reached only if nothing was thrown, and the content of soft is not compared after an
        // error.
        try {
          IP_PixSizeChange_Buffer_Soft(src.data(), soft.data(), int16_t(ss), int16_t(ds));
          EXPECT_FALSE(eight) << "no error 8";
        } catch (const ErrorUnwind& e) {
          EXPECT_TRUE(eight);
          EXPECT_EQ(e.number, 8);
        }
        if (eight) continue;
        // The software path leaves a 32-bit destination's alpha as it was.
        Bytes expectedSoft = expected;
        // The reference put 0 in this alpha, because a 24-bit source has none, so the earlier byte
        // is put back. From 32 to 32 bits the source's alpha is copied and needs no correction.
        if (ds == 32 && ss == 24)
          for (size_t p = 0; p < size_t(FramePixelSize); ++p) expectedSoft[p * 4] = dst[p * 4];
        EXPECT_EQ(soft, expectedSoft);
      }
  }
}

TEST(PixelSize, RoundTripThroughTwentyFourBitsKeepsColourAndAlpha) {
  setGeometry(16, 4);
  Workers pool(2);
  Bytes original = randomBytes(64 * 4, 3), narrow(64 * 4), back = randomBytes(64 * 4, 4);
  Bytes alpha = back;
  IP_PixSizeChange_Buffer_Soft(original.data(), narrow.data(), 32, 24);
  IP_PixSizeChange_Buffer_Soft(narrow.data(), back.data(), 24, 32);
  for (size_t p = 0; p < 64; ++p) {
    // The alpha that survives is the one back held before the call, not the original's, which is
    // lost in the 24-bit step.
    EXPECT_EQ(back[p * 4], alpha[p * 4]);
    for (size_t k = 1; k < 4; ++k) EXPECT_EQ(back[p * 4 + k], original[p * 4 + k]);
  }
}

TEST(Reframe, CoordinatesClipTheRectangleToTheFrame) {
  struct Case {
    int x1, y1, x2, y2, fx1, fy1, fx2, fy2;
    int overlap;
    std::vector<int32_t> results;  // rect start x, y, end x, y; frame start x, y, end x, y; width; height
  } cases[] = {
      {-2, 0, 7, 9, 0, 0, 4, 4, 1, {2, 0, 6, 4, 0, 0, 4, 4, 5, 5}},
      {2, 3, 4, 5, 0, 0, 9, 9, 1, {0, 0, 2, 2, 2, 3, 4, 5, 3, 3}},
      {8, 8, 20, 20, 5, 5, 14, 14, 1, {0, 0, 6, 6, 3, 3, 9, 9, 7, 7}},
      {10, 0, 12, 3, 0, 0, 9, 9, 0, {}},
      {0, -5, 3, -1, 0, 0, 9, 9, 0, {}},
  };
  // Corners are inclusive. In the first case x runs from -2 to 7 against a frame of 0 to 4, so the
  // overlap is 0 to 4: that is 2 to 6 counted from the rectangle's edge, 0 to 4 from the frame's,
  // and 5 wide.
  for (const auto& c : cases) {
    // The -99 filling shows whether an output was written: without an overlap all ten must keep
    // it.
    std::vector<int32_t> r(10, -99);
    int got = IP_Reframe_Coordinates(c.x1, c.y1, c.x2, c.y2, c.fx1, c.fy1, c.fx2, c.fy2, &r[0], &r[1], &r[2], &r[3],
                                     &r[4], &r[5], &r[6], &r[7], &r[8], &r[9]);
    EXPECT_EQ(got, c.overlap) << c.x1 << "," << c.y1;
    EXPECT_EQ(r, c.overlap ? c.results : std::vector<int32_t>(10, -99)) << c.x1 << "," << c.y1;
  }
}

TEST(Reframe, PlacesTheRectangleIntoAClearedFrame) {
  struct Case {
    int x1, y1, x2, y2, fx1, fy1, fx2, fy2;
  } cases[] = {{-2, 0, 7, 9, 0, 0, 4, 4}, {3, 2, 9, 4, 0, 0, 11, 7}, {5, 5, 16, 12, 2, 3, 13, 9},
               {20, 20, 25, 25, 0, 0, 9, 9}, {-4, -4, 1, 1, 0, 0, 6, 6}};
  for (const auto& c : cases)
    for (int size : {24, 32}) {
      SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " at " + std::to_string(size));
      size_t bytes = size_t(size / 8);
      size_t rw = size_t(c.x2 - c.x1 + 1), rh = size_t(c.y2 - c.y1 + 1);
      size_t fw = size_t(c.fx2 - c.fx1 + 1), fh = size_t(c.fy2 - c.fy1 + 1);
      // Rows at 24 bits are padded to a multiple of four bytes: 10 pixels take 30 bytes and a
      // stride of 32.
      size_t rs = bytes == 4 ? rw * 4 : (rw * 3 + 3) / 4 * 4, fs = bytes == 4 ? fw * 4 : (fw * 3 + 3) / 4 * 4;
      Bytes rect = randomBytes(rs * rh, 21);
      Bytes frame = randomBytes(fw * fh * 4, 22);
      // Zeros are expected over the whole allocation, four bytes per pixel even at 24 bits. A 5 by
      // 5 frame uses 80 bytes there, but all 100 must be cleared, and so must a frame the
      // rectangle misses entirely.
      Bytes expected(frame.size(), 0);
      for (size_t j = 0; j < rh; ++j)
        for (size_t i = 0; i < rw; ++i) {
          // Signed arithmetic lets pixels left of or above the frame come out negative and be
          // skipped; an unsigned difference would wrap round.
          long x = c.x1 - c.fx1 + long(i), y = c.y1 - c.fy1 + long(j);
          if (x < 0 || y < 0 || x >= long(fw) || y >= long(fh)) continue;
          for (size_t k = 0; k < bytes; ++k) expected[size_t(y) * fs + size_t(x) * bytes + k] = rect[j * rs + i * bytes + k];
        }
      IP_Reframe_Buffer(rect.data(), c.x1, c.y1, c.x2, c.y2, frame.data(), c.fx1, c.fy1, c.fx2, c.fy2, int16_t(size));
      EXPECT_EQ(frame, expected);
    }
}

}  // namespace
