/*
 * Checks the accumulator kernels, which keep four 32-bit sums per pixel, by putting the same input
 * through a plain scalar reference and comparing both the sums and the frame bytes. Operator 0
 * clears, 1 adds a weighted frame, 2 loads one, 3 returns the sums into a frame, 4 scales the sums
 * and 5 adds a constant. A 24-bit frame pairs with elements 1 to 3 of a pixel, a 32-bit one with
 * all four. The order matters: the geometry is set first, then an Accumulator is made to fit it,
 * and only then are kernels called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <iterator>
#include <random>

#include "imgproc/ip.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Elements = std::vector<int32_t>;

// The accumulator for the frame geometry set before; IP_AcbufBuffer points into it.
struct Accumulator {
  // Four per pixel in the order of a 32-bit frame's bytes, so element 0 belongs to alpha.
  Elements elements;
  // The size comes from FramePixelSize at this moment; a larger geometry set afterwards needs a
  // new Accumulator.
  Accumulator() : elements(size_t(FramePixelSize) * 4, 0) { IP_AcbufBuffer = elements.data(); }
  // The pointer is cleared so that it does not outlive the vector. This also means that two
  // accumulators must not be alive at once, as the end of one would unhook the other.
  ~Accumulator() { IP_AcbufBuffer = nullptr; }
};

// Plain reference of one element and byte, with 32-bit saturation.
int32_t sat(double v) { return int32_t(std::max(double(INT32_MIN), std::min(double(INT32_MAX), std::trunc(v)))); }
void referenceOp(int op, float v, int32_t& e, uint8_t& f) {
  double d = v;
  switch (op) {
    // A general weight truncates each product before it is added, so 255 at 0.1 adds 25 and not
    // 25.5. Weights 1 and -1 are handled apart and stay exact.
    case 1: e = sat(d == 1.0 ? double(e) + f : d == -1.0 ? double(e) - f : double(e) + sat(float(f) * v)); break;
    case 2: e = sat(d == 1.0 ? f : d == -1.0 ? -f : double(sat(float(f) * v))); break;
    case 3: {
      // The negation is done in double because -INT32_MIN does not fit 32 bits. General weights
      // multiply in single precision, so large sums are rounded before they are scaled.
      double r = d == 1.0 ? e : d == -1.0 ? -double(e) : std::trunc(float(e) * v);
      f = uint8_t(std::max(0.0, std::min(255.0, r)));
      break;
    }
    // A factor of 1 must leave the sum alone: going through float would turn 16777217 into
    // 16777216. Adding 0 is skipped for the same reason.
    case 4: if (d != 1.0) e = sat(float(e) * v); break;
    case 5: if (d != 0.0) e = sat(float(e) + v); break;
  }
}

// One 24-bit or 32-bit step on the whole frame.
void referenceWhole(int op, float v, Elements& acc, Bytes& frame, int bytes) {
  // Clearing covers all four elements, alpha too, even when the frame has 24 bits.
  if (op == 0) {
    std::fill(acc.begin(), acc.end(), 0);
    return;
  }
  // For three bytes a pixel the element index moves up by one, so colour byte 0 pairs with element
  // 1 and alpha is passed over.
  for (size_t p = 0; p < size_t(FramePixelSize); ++p)
    for (int k = 0; k < bytes; ++k)
      referenceOp(op, v, acc[p * 4 + size_t(k + (bytes == 3))], frame[p * size_t(bytes) + size_t(k)]);
}

TEST(Acbuf, SequencesMatchTheReferenceOnRandomFrames) {
  setGeometry(33, 19);
  Accumulator acc;
  struct Step {
    int op;
    float value;
  } steps[] = {{2, 1.0f}, {1, 0.1f}, {1, -1.0f}, {1, 2.5f}, {3, 0.5f}, {4, -0.3f}, {1, 1.0f}, {5, 17.6f},
               {3, 1.0f}, {4, 1.0f}, {5, 0.0f}, {3, -1.0f}, {2, -1.0f}, {3, -0.75f}, {2, 0.37f}, {4, 300.0f},
               {3, 1.0f}, {0, 0.0f}, {1, 1.0f}, {3, 1.0f}};
  for (int bytes : {3, 4}) {
    SCOPED_TRACE(bytes * 8);
    Elements expected(acc.elements.size());
    // Both sides start from the same nonzero values, so a load that adds instead of replacing is
    // seen, and so is a 24-bit step that touches alpha.
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = acc.elements[i] = int16_t(i * 37 % 500);
    uint32_t seed = 1;
    for (const auto& s : steps) {
      // Each step gets new pixels, while the sums carry over from step to step. Comparing after
      // every step names the operator at which the two first part.
      Bytes frame = randomBytes(size_t(FramePixelSize * bytes), seed++);
      Bytes expectedFrame = frame;
      referenceWhole(s.op, s.value, expected, expectedFrame, bytes);
      (bytes == 3 ? IP_acbuf : IP_acbuf_32)(s.op, s.value, frame.data());
      ASSERT_EQ(acc.elements, expected) << "operator " << s.op << " value " << s.value;
      ASSERT_EQ(frame, expectedFrame) << "operator " << s.op << " value " << s.value;
    }
  }
}

TEST(Acbuf, ValuesOfTheOperators) {
  setGeometry(4, 2);
  Accumulator acc;
  Bytes frame(32);
  // Writes the sums into the shared frame and hands back byte 3 of the first pixel, so a case must
  // have finished with its frame contents before calling it.
  auto returned = [&](float v) {
    IP_acbuf_32(3, v, frame.data());
    return int(frame[3]);
  };
  auto fill = [&](uint8_t value) {
    std::fill(frame.begin(), frame.end(), value);
    return frame.data();
  };
  // The cases share one accumulator and one frame, so each has to begin with a clear or a load;
  // otherwise its result would depend on the case before it.
  struct Case {
    const char* name;
    std::function<int()> run;
    int expected;
  } cases[] = {
      {"ten frames of 255 at 0.1 return 250",
       [&] {
         IP_acbuf_32(0, 0, nullptr);
         // 255 x 0.1 is 25.5, truncated to 25 in each frame, so ten frames reach 250 and not 255.
         for (int i = 0; i < 10; ++i) IP_acbuf_32(1, 0.1f, fill(255));
         return returned(1.0f);
       },
       250},
      {"a sum of 300 returns 255",
       [&] {
         IP_acbuf_32(2, 1.0f, fill(200));
         IP_acbuf_32(1, 1.0f, fill(100));
         return returned(1.0f);
       },
       255},
      {"a negative sum returns 0",
       [&] {
         IP_acbuf_32(2, -1.0f, fill(100));
         return returned(0.5f);
       },
       0},
      {"600 at 0.5 returns 255",
       [&] {
         IP_acbuf_32(2, 1.0f, fill(200));
         IP_acbuf_32(1, 1.0f, fill(200));
         IP_acbuf_32(1, 1.0f, fill(200));
         return returned(0.5f);
       },
       255},
      {"100 at 0.5 returns 50",
       [&] {
         IP_acbuf_32(2, 1.0f, fill(100));
         return returned(0.5f);
       },
       50},
      {"the mean of 200 frames of 255 is 255",
       [&] {
         IP_acbuf_32(0, 0, nullptr);
         for (int i = 0; i < 200; ++i) IP_acbuf_32(1, 1.0f, fill(255));
         // If the sum itself is wrong it is returned negated, so the failure message shows the sum
         // instead of a byte.
         return acc.elements[3] == 200 * 255 ? returned(float(1.0 / 200)) : -acc.elements[3];
       },
       255},
      {"the mean of the sum of 65535 frames of 255 is 255",
       [&] {
         IP_acbuf_32(2, 1.0f, fill(255));
         // 65535 x 255 is 16,711,425, just below 2^24, so the sum still converts to float without
         // loss and the mean comes out whole.
         IP_acbuf_32(4, 65535.0f, nullptr);
         return acc.elements[3] == 65535 * 255 ? returned(float(1.0 / 65535)) : -acc.elements[3];
       },
       255},
      {"200 frames weighted a quarter, returned at 4/200",
       [&] {
         IP_acbuf_32(0, 0, nullptr);
         for (int i = 0; i < 200; ++i) IP_acbuf_32(1, 0.25f, fill(150));  // 37 each, 7400 in all
         // Scaling by 4/200 undoes the quarter weight and takes the mean: 7400 x 0.02 = 148. The 2
         // missing from 150 were lost when each 37.5 was truncated to 37.
         return returned(4.0f / 200.0f);
       },
       148},
      {"adding at the top of the range saturates instead of wrapping",
       [&] {
         IP_acbuf_32(2, 1.0f, fill(255));
         // The factor drives the sum to INT32_MAX. The steps after it then push further through
         // the exact add, the weighted add and the constant, and none of them may wrap.
         IP_acbuf_32(4, 1e10f, nullptr);
         IP_acbuf_32(1, 1.0f, fill(255));
         IP_acbuf_32(1, 3.0f, fill(255));
         IP_acbuf_32(5, 1e3f, nullptr);
         return acc.elements[3] == INT32_MAX ? returned(1.0f) : -1;
       },
       255},
      {"subtracting past the bottom saturates",
       [&] {
         IP_acbuf_32(2, -1.0f, fill(255));
         IP_acbuf_32(4, 1e10f, nullptr);
         IP_acbuf_32(1, -1.0f, fill(255));
         IP_acbuf_32(1, -3.0f, fill(255));
         // Returning INT32_MIN at -1 means +2147483648, which must clamp to 255; a 32-bit negation
         // would wrap and give 0.
         return acc.elements[3] == INT32_MIN ? returned(-1.0f) : -1;
       },
       255},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
}

TEST(Acbuf, TwentyFourBitFramesLeaveAlphaAndUnknownOperatorsChangeNothing) {
  setGeometry(4, 2);
  Accumulator acc;
  std::fill(acc.elements.begin(), acc.elements.end(), 7);
  Bytes frame(24, 9);
  IP_acbuf(1, 1.0f, frame.data());
  // The 24 bytes of value 9 raise the three colour sums from 7 to 16, while element 0 keeps its 7.
  for (size_t p = 0; p < 8; ++p) EXPECT_EQ((Elements(acc.elements.begin() + long(p * 4), acc.elements.begin() + long(p * 4 + 4))), (Elements{7, 16, 16, 16}));
  Elements before = acc.elements;
  // An unknown operator must print its message and leave the sums alone. The last three calls are
  // valid but have no effect, so they must be silent: an offset of 100 lies outside a frame 4
  // wide, and factor 1 and constant 0 change nothing.
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { IP_acbuf(6, 1.0f, frame.data()); }, "IP_acbuf: operator 6 not implemented\n"},
      {[&] { IP_acbuf_32(-1, 1.0f, frame.data()); }, "IP_acbuf: operator -1 not implemented\n"},
      {[&] { IP_acbuf_offset(3, 1.0f, frame.data(), 0, 0); }, "IP_acbuf: operator 3 not implemented\n"},
      {[&] { IP_acbuf_32_Rect(4, 1.0f, 0, 0, 1, 1, frame.data()); }, "IP_acbuf: operator 4 not implemented\n"},
      {[&] { IP_acbuf_32_offset(0, 1.0f, frame.data(), 100, 0); }, ""},
      {[&] { IP_acbuf_32(4, 1.0f, frame.data()); }, ""},
      {[&] { IP_acbuf_32(5, 0.0f, frame.data()); }, ""},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    c.call();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(acc.elements, before) << c.message;
  }
  // The clear through the 24-bit entry also zeroes element 0, unlike the add above.
  IP_acbuf(0, 0.0f, frame.data());
  EXPECT_EQ(acc.elements, Elements(acc.elements.size(), 0));
}

TEST(Acbuf, OffsetsAndRectanglesPairOnlyThePixelsInsideTheFrame) {
  setGeometry(720, 486);
  Accumulator acc;
  for (int bytes : {3, 4})
    for (auto [dx, dy] : {std::pair{3, -2}, {-700, 5}, {0, 0}, {720, 0}, {0, -486}, {INT32_MIN, 0}, {5, INT32_MAX},
                          {INT32_MAX, INT32_MIN}}) {
      SCOPED_TRACE(std::to_string(bytes) + " " + std::to_string(dx) + "," + std::to_string(dy));
      std::fill(acc.elements.begin(), acc.elements.end(), 5);
      Elements expected = acc.elements;
      Bytes frame = randomBytes(size_t(FramePixelSize * bytes), 3);
      long paired = 0;
      for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x) {
          // The sums are formed in long because the offsets go up to INT32_MAX and down to
          // INT32_MIN, where adding x or y as an int could overflow.
          long ax = long(x) + dx, ay = long(y) + dy;
          if (ax < 0 || ay < 0 || ax >= FrameWidth || ay >= FrameHeight) continue;
          ++paired;
          for (int k = 0; k < bytes; ++k)
            referenceOp(2, 0.5f, expected[(size_t(ay) * 720 + size_t(ax)) * 4 + size_t(k + (bytes == 3))],
                        frame[(size_t(y) * 720 + size_t(x)) * size_t(bytes) + size_t(k)]);
        }
      if (dx == 3 && dy == -2) {
        // Checks the reference loop itself: moving by (3, -2) leaves 720 - 3 columns and 486 - 2
        // rows in common.
        EXPECT_EQ(paired, 717L * 484L);
      }
      (bytes == 3 ? IP_acbuf_offset : IP_acbuf_32_offset)(2, 0.5f, frame.data(), dx, dy);
      EXPECT_EQ(acc.elements, expected);
    }

  // A rectangle hanging over the bottom-left corner: accumulate, then return into it.
  std::fill(acc.elements.begin(), acc.elements.end(), 0);
  // The corners are inclusive, so -3 to 6 is 10 columns and -2 to 4 is 7 rows, of which 3 columns
  // and 2 rows lie outside the frame.
  int x1 = -3, y1 = -2, x2 = 6, y2 = 4, rw = x2 - x1 + 1, rh = y2 - y1 + 1;
  Bytes rect = randomBytes(size_t(rw * rh * 4), 9);
  // The filler 0xAB shows which bytes the return wrote; pixels outside the frame must keep it.
  Bytes back(rect.size(), 0xAB);
  // Loading and then adding the same picture makes each sum twice its byte, so the return at 0.5
  // must give back the picture exactly.
  IP_acbuf_32_Rect(2, 1.0f, x1, y1, x2, y2, rect.data());
  IP_acbuf_32_Rect(1, 1.0f, x1, y1, x2, y2, rect.data());
  IP_acbuf_32_Rect(3, 0.5f, x1, y1, x2, y2, back.data());
  for (int j = 0; j < rh; ++j)
    for (int i = 0; i < rw; ++i)
      for (int k = 0; k < 4; ++k) {
        size_t r = (size_t(j) * size_t(rw) + size_t(i)) * 4 + size_t(k);
        bool inside = x1 + i >= 0 && y1 + j >= 0;
        ASSERT_EQ(int(back[r]), inside ? int(rect[r]) : 0xAB) << i << "," << j;
        if (inside) {
          EXPECT_EQ(acc.elements[(size_t(y1 + j) * 720 + size_t(x1 + i)) * 4 + size_t(k)], 2 * rect[r]);
        }
      }
}

// Small rectangles are summed on the caller, large ones shared over the workers: either way
// each pixel of the rectangle pairs with its place in the accumulator, as the reference does.
TEST(Acbuf, RectanglesOfEverySizeOverAnyNumberOfWorkersMatchTheReference) {
  setGeometry(1100, 760);
  Accumulator acc;
  // The third rectangle starts two columns left of the frame. The last one ends on the frame's far
  // corner, as 3 + 1097 - 1 = 1099 and 2 + 758 - 1 = 759.
  struct Case {
    int x1, y1, width, height;
  } cases[] = {{0, 0, 1, 1},     {5, 3, 7, 3},     {-2, 10, 17, 9},  {40, 1, 511, 511},
               {0, 0, 723, 725}, {0, 0, 725, 724}, {3, 2, 1097, 758}};
  for (int workers : {1, 3, fj_machine_processors()}) {
    Workers pool(workers);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(c.width) + " x " +
                   std::to_string(c.height));
      // The values run from -300 to 599, so the return meets sums below 0 and above 255 as well as
      // between.
      for (size_t i = 0; i < acc.elements.size(); ++i) acc.elements[i] = int16_t(i * 13 % 900 - 300);
      Elements expected = acc.elements;
      const int x2 = c.x1 + c.width - 1, y2 = c.y1 + c.height - 1;
      Bytes rect = randomBytes(size_t(c.width) * size_t(c.height) * 4, uint32_t(c.width));
      Bytes expectedRect = rect;
      // The return comes last because it overwrites the rectangle from which the load and the adds
      // take their bytes.
      for (auto [op, v] : {std::pair{2, 1.0f}, {1, 0.7f}, {1, -1.0f}, {3, 0.5f}}) {
        for (int j = 0; j < c.height; ++j)
          for (int i = 0; i < c.width; ++i) {
            const int x = c.x1 + i, y = c.y1 + j;
            // A pixel outside the frame changes neither side, so its bytes in the rectangle are
            // expected to stay as they were.
            if (x < 0 || y < 0 || x >= FrameWidth || y >= FrameHeight) continue;
            for (int k = 0; k < 4; ++k)
              referenceOp(op, v, expected[(size_t(y) * size_t(FrameWidth) + size_t(x)) * 4 + size_t(k)],
                          expectedRect[(size_t(j) * size_t(c.width) + size_t(i)) * 4 + size_t(k)]);
          }
        IP_acbuf_32_Rect(op, v, c.x1, c.y1, x2, y2, rect.data());
        ASSERT_EQ(acc.elements, expected) << op;
        ASSERT_EQ(rect, expectedRect) << op;
      }
    }
  }
}

TEST(Acbuf, OneChannelOverAnyNumberOfWorkers) {
  setGeometry(61, 23);
  Accumulator acc;
  for (int workers : {1, 3, fj_machine_processors()}) {
    Workers pool(workers);
    // k picks both the byte in the frame and the element in the accumulator. The whole arrays are
    // compared, so a kernel that strays into another channel fails.
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(std::to_string(workers) + " workers, byte " + std::to_string(k));
      for (size_t i = 0; i < acc.elements.size(); ++i) acc.elements[i] = int16_t(i % 700 - 200);
      Elements expected = acc.elements;
      Bytes frame = randomBytes(size_t(FramePixelSize * 4), uint32_t(k));
      Bytes expectedFrame = frame;
      for (auto [op, v] : {std::pair{1, 0.7f}, {1, 1.0f}, {4, 1.5f}, {5, -3.2f}, {3, 0.9f}, {2, -1.0f}, {3, -1.0f}}) {
        for (size_t p = 0; p < size_t(FramePixelSize); ++p)
          referenceOp(op, v, expected[p * 4 + size_t(k)], expectedFrame[p * 4 + size_t(k)]);
        IP_Channel_acbuf_32(op, v, frame.data(), k);
        ASSERT_EQ(acc.elements, expected) << op;
        ASSERT_EQ(frame, expectedFrame) << op;
      }
      IP_Channel_acbuf_32(0, 0.0f, frame.data(), k);
      // Clearing one channel must leave the other three sums of each pixel standing.
      for (size_t p = 0; p < size_t(FramePixelSize); ++p) expected[p * 4 + size_t(k)] = 0;
      EXPECT_EQ(acc.elements, expected);
    }
    testing::internal::CaptureStderr();
    IP_Channel_acbuf_32(9, 1.0f, nullptr, 1);
    std::string messages = testing::internal::GetCapturedStderr();
    std::string line = "IP_Channel_acbuf_32: operator 9 not implemented\n";
    std::string once;
    // The message comes from inside the split work, so it appears once for each worker: three
    // workers print three lines.
    for (int i = 0; i < workers; ++i) once += line;
    EXPECT_EQ(messages, once);
  }
}

// Accumulating with a general weight computes trunc(byte x weight) for each byte: every byte
// value, with weights that saturate either end and elements at the ends of the range.
TEST(Acbuf, GeneralWeightsGiveTheFormulaForEveryByte) {
  setGeometry(256, 3);
  Accumulator acc;
  // The last two lie 100 from the ends of the range, so a product larger than that has to saturate
  // when it is added.
  const int32_t starts[] = {0, 1000, INT32_MAX - 100, INT32_MIN + 100};
  for (int op : {1, 2})
    for (float v : {0.25f, 2.5f, -0.7f, 8e6f, -8.3e6f, 1e10f, -3e9f, 9e6f})
      for (int bytes : {3, 4}) {
        Bytes frame(size_t(FramePixelSize) * size_t(bytes));
        // In a 32-bit frame byte k of pixel p is 5p + k; as 5 is odd, each channel runs through
        // all 256 values within 256 pixels.
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i / size_t(bytes) + i);
        for (size_t i = 0; i < acc.elements.size(); ++i) acc.elements[i] = starts[i / 4 % 4];
        Elements expected = acc.elements;
        Bytes expectedFrame = frame;
        referenceWhole(op, v, expected, expectedFrame, bytes);
        (bytes == 3 ? IP_acbuf : IP_acbuf_32)(op, v, frame.data());
        EXPECT_EQ(acc.elements, expected) << "operator " << op << " value " << v << " bytes " << bytes;
      }
}

// A return into a 24-bit frame, at weights 1, -1 and general ones (NaN and infinities too), from
// elements at and past the ends of the byte range, at frame lengths around the vector groups and
// the blocks the return works in, over one worker and several: each colour byte is the element
// scaled in single precision, truncated and clamped to 0..255 (a NaN to 0); alpha is not read.
TEST(Acbuf, ReturnsIntoTwentyFourBitFramesGiveTheFormula) {
  // The last two are 2^24 and the integer after it, the first that single precision cannot hold.
  const int32_t edges[] = {0, 1, 254, 255, 256, 511, -1, -255, -256, INT32_MAX, INT32_MIN, 1 << 24, 16777217};
  const float inf = INFINITY;
  auto expectedByte = [](int32_t e, float v) {
    double d = v;
    if (d == 1.0) return uint8_t(std::clamp<int64_t>(e, 0, 255));
    // Widened to 64 bits before negating, as the negative of INT32_MIN does not fit 32.
    if (d == -1.0) return uint8_t(std::clamp<int64_t>(-int64_t(e), 0, 255));
    float x = float(e) * v;
    // The limits are tested before the conversion, because turning an infinity into an int is
    // undefined. A NaN fails both comparisons and ends as 0.
    return uint8_t(x >= 255.0f ? 255 : x > 0.0f ? int(x) : 0);
  };
  for (int workers : {1, 3}) {
    Workers pool(workers);
    for (int pixels : {1, 15, 16, 17, 33, 1023, 1024, 1025, 2077}) {
      setGeometry(pixels, 1, 3);
      Accumulator acc;
      std::mt19937 random{uint32_t(pixels)};
      // Every third element is an edge value. With four elements to a pixel these positions shift
      // from pixel to pixel and so reach each channel in turn.
      for (size_t i = 0; i < acc.elements.size(); ++i)
        acc.elements[i] = i % 3 == 0 ? edges[i / 3 % std::size(edges)] : int32_t(random() % 1200) - 300;
      for (float v : {0.5f, 1.0f, -1.0f, 0.0037f, 0.999f, 255.5f, -0.5f, 3e9f, 1e-30f, std::nanf(""), inf, -inf}) {
        SCOPED_TRACE(std::to_string(pixels) + " pixels, " + std::to_string(workers) + " workers, weight " +
                     std::to_string(v));
        Bytes frame = randomBytes(size_t(pixels) * 3, uint32_t(pixels) + 7), expected(frame.size());
        for (size_t p = 0; p < size_t(pixels); ++p)
          for (size_t k = 0; k < 3; ++k) expected[p * 3 + k] = expectedByte(acc.elements[p * 4 + 1 + k], v);
        Elements before = acc.elements;
        IP_acbuf(IP_AC_RETURN, v, frame.data());
        EXPECT_EQ(frame, expected);
        // A return only reads the sums; they must still be there for the next weight.
        EXPECT_EQ(acc.elements, before);
      }
    }
  }
}

// The exact mean of whole sums: the floor of each quotient, limited to 0..255, over any
// split of the frame; where the reciprocal rounded to a float gives one step less.
TEST(Acbuf, DivideGivesTheFloorOfTheExactQuotient) {
  setGeometry(29, 7);
  Accumulator acc;
  // The sums run from -1769 to 20287, so the divisors meet negative sums, fractions and quotients
  // above 255.
  for (size_t p = 0; p < size_t(FramePixelSize); ++p)
    for (int k = 1; k < 4; ++k) acc.elements[p * 4 + size_t(k)] = int32_t(p * 97 + size_t(k) * 1231) - 3000;
  acc.elements[1] = 255 * 41;  // white over 41 frames: float(1/41) x 10455 truncates to 254
  // Confirms that the example does what it is here for: if the float reciprocal gave 255 as well,
  // the test could not tell an exact division from a rounded one.
  ASSERT_LT(int32_t(float(255 * 41) * float(1.0 / 41)), 255);
  for (int workers : workerCounts()) {
    Workers pool(workers);
    for (int32_t divisor : {1, 3, 41, 1000}) {
      Bytes frame(size_t(FramePixelSize) * 3, 77);
      IP_acbuf_Divide(divisor, frame.data());
      for (size_t p = 0; p < size_t(FramePixelSize); ++p)
        for (int k = 0; k < 3; ++k) {
          const int64_t e = acc.elements[p * 4 + size_t(k) + 1];
          // Sums of 0 and below give 0 before any division, so the integer division sees only
          // positive numbers, where truncation is the floor: 10455 / 41 = 255.
          const int64_t want = e <= 0 ? 0 : std::min<int64_t>(e / divisor, 255);
          ASSERT_EQ(frame[p * 3 + size_t(k)], want) << workers << " workers, divisor " << divisor << " at " << p;
        }
    }
    Bytes untouched(size_t(FramePixelSize) * 3, 77);
    IP_acbuf_Divide(0, untouched.data());
    EXPECT_EQ(untouched, Bytes(size_t(FramePixelSize) * 3, 77)) << "no divisor, no change";
  }
}

}  // namespace
