// Blending tables and their composite, and the graphics composite through the alpha planes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "imgproc/ip.h"
#include "imgproc/mp.h"
#include "tests/imgproc/gl_fixture.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

// Holds the global tables AlphaF and AlphaB for one test and frees them even when a failed ASSERT
// leaves the test early.
struct Tables {
  Tables() { IP_AllocBlendingTables(); }
  ~Tables() { IP_FreeBlendingTables(); }
};

struct TableCase {
  float frontGain, backGain;
  int32_t invert, type;
  // The value expected in MatteTableOverFlow; where it is 1, the composite test expects sums
  // clamped to 0..255.
  int32_t overflow;
};
// The flag does not simply tell whether a sum can pass 255: gains 1.0 and 0.5 expect 1, though
// their weighted sum stays within a byte. Type 7 stands for a type without a rule of its own and
// is expected to give the plain entries.
const TableCase TableCases[] = {
    {1.0f, 1.0f, 0, 0, 0}, {1.0f, 1.0f, 1, 0, 0},  {0.75f, 1.0f, 0, 2, 0}, {0.3f, 1.0f, 1, 2, 0},
    {1.0f, 0.5f, 0, 0, 1}, {1.5f, 1.0f, 0, 0, 1},  {-0.25f, 1.0f, 1, 0, 1}, {1.0f, 1.0f, 0, 1, 1},
    {0.6f, 1.3f, 1, 1, 1}, {1.0f, 1.0f, 0, 7, 0},
};

std::string name(const TableCase& c) {
  return std::to_string(c.frontGain) + " " + std::to_string(c.backGain) + " invert " + std::to_string(c.invert) +
         " type " + std::to_string(c.type);
}

// The weights at matte value m, as the rule computes them.
void weights(const TableCase& c, int m, float& front, float& back) {
  // The mix of float and double steps matters, because the entries are compared exactly and a
  // different precision could push a product across a rounding boundary. For m = 128 the weights
  // before the gains are about 0.502 and 0.498.
  float x = float(double(float(m)) / 255.0);
  if (!c.invert) {
    front = x * c.frontGain;
    back = float((1.0 - double(x)) * double(c.backGain));
  } else {
    // Inverting swaps the two weights but not the gains, so each gain stays with its own picture.
    front = float((1.0 - double(x)) * double(c.frontGain));
    back = x * c.backGain;
  }
}

TEST(BlendingTables, EntriesAndOverflowFollowTheRule) {
  Tables tables;
  for (const auto& c : TableCases) {
    SCOPED_TRACE(name(c));
    IP_MatteComputeTable(c.frontGain, c.backGain, c.invert, c.type);
    EXPECT_EQ(MatteType, c.type);
    EXPECT_EQ(MatteTableOverFlow, c.overflow);
    for (int m = 0; m < 256; ++m) {
      float tf, tb;
      weights(c, m, tf, tb);
      for (int v = 0; v < 256; ++v) {
        // Type 2 limits the front value to the matte value: at v = 200 and m = 100 the entry is
        // computed from 100.
        float fv = c.type == 2 ? float(std::min(v, m)) : float(v);
        // The row is the sample value and the column the matte value. Adding 0.5 and cutting
        // toward zero rounds positive products to nearest, but a product of -63.75 becomes -63.
        ASSERT_EQ(AlphaF[v * 256 + m], int16_t(int32_t(tf * fv + 0.5f))) << v << ", " << m;
        ASSERT_EQ(AlphaB[v * 256 + m], int16_t(int32_t(tb * float(v) + 0.5f))) << v << ", " << m;
      }
    }
  }
}

TEST(BlendingTables, UnityGainsGiveTheFrontTheBackAndTheirMix) {
  Tables tables;
  IP_MatteComputeTable(1.0f, 1.0f, 0, 0);
  for (int v = 0; v < 256; v += 5) {
    EXPECT_EQ(AlphaF[v * 256 + 255] + AlphaB[0 * 256 + 255], v);
    EXPECT_EQ(AlphaF[0 * 256 + 0] + AlphaB[v * 256 + 0], v);
    // At matte 128 the weights are 128/255 and 127/255, so a value of 255 splits into 128 and 127,
    // which add up to 255 again.
    EXPECT_EQ(AlphaF[v * 256 + 128], int(std::lround(v * 128.0 / 255.0))) << v;
    EXPECT_EQ(AlphaB[v * 256 + 128], int(std::lround(v * 127.0 / 255.0))) << v;
  }
  // Type 2: a front above the matte value counts as the matte value.
  IP_MatteComputeTable(1.0f, 1.0f, 0, 2);
  EXPECT_EQ(AlphaF[200 * 256 + 100], AlphaF[100 * 256 + 100]);
}

// A weight past the 16-bit entries saturates to their limit and one that is no number gives
// 0, where the entry would otherwise wrap or be undefined.
TEST(BlendingTables, EntriesPastSixteenBitsSaturate) {
  Tables tables;
  struct Case {
    float frontGain, backGain;
    int v, m;
    int16_t front, back;
  };
  const float nan = std::nanf("");
  // At m = 255 the back weight is exactly 0 and at m = 0 the front weight is, so each case
  // isolates one table. For example 200 x 255 = 51000 is held at 32767, while 1e30 times a value
  // of 0 still gives 0.
  for (const Case& c : {Case{200.0f, 1.0f, 255, 255, 32767, 0}, {1e30f, 1.0f, 255, 255, 32767, 0},
                        {1e30f, 1.0f, 0, 255, 0, 0}, {nan, 1.0f, 255, 0, 0, 255},
                        {1.0f, -1e30f, 255, 0, 0, -32768}, {-200.0f, 1.0f, 255, 255, -32768, 0}}) {
    SCOPED_TRACE(std::to_string(c.frontGain) + " " + std::to_string(c.backGain));
    IP_MatteComputeTable(c.frontGain, c.backGain, 0, 0);
    EXPECT_EQ(AlphaF[c.v * 256 + c.m], c.front);
    EXPECT_EQ(AlphaB[c.v * 256 + c.m], c.back);
  }
}

// The test does its own allocating and freeing instead of using Tables, since the repeated calls
// are what it checks.
TEST(BlendingTables, FreeingTwiceIsHarmlessAndAllocationRestoresTheTables) {
  IP_AllocBlendingTables();
  int16_t* f = AlphaF;
  IP_AllocBlendingTables();
  EXPECT_EQ(AlphaF, f) << "allocated tables are kept";
  IP_FreeBlendingTables();
  EXPECT_EQ(AlphaF, nullptr);
  EXPECT_EQ(AlphaB, nullptr);
  IP_FreeBlendingTables();  // an interrupted run frees again
  // Both pointers are null at this point, so the call has to return without storing an entry.
  IP_MatteComputeTable(1.0f, 1.0f, 0, 0);  // without tables: nothing
  IP_AllocBlendingTables();
  EXPECT_NE(AlphaF, nullptr);
  EXPECT_NE(AlphaB, nullptr);
  IP_FreeBlendingTables();
}

TEST(BlendingTables, CompositeOnAllWorkersLooksUpEveryChannel) {
  // The 407 pixels do not divide evenly among three workers, so a remainder left out of the split
  // would show as zeros in the result.
  setGeometry(37, 11, 3);
  Tables tables;
  size_t n = size_t(FramePixelSize * 3);
  auto front = randomBytes(n, 1), back = randomBytes(n, 2), matte = randomBytes(n, 3);
  for (const auto& c : TableCases)
    for (int n_workers : {1, 3}) {
      Workers pool(n_workers);
      SCOPED_TRACE(name(c));
      IP_MatteComputeTable(c.frontGain, c.backGain, c.invert, c.type);
      std::vector<uint8_t> result(n, 0);
      // The 5 is the number of arguments that follow it, and must change with them.
      MpForkVar(IP_ApplyMatteTable_Buffer, FramePixelSize, 5, static_cast<const void*>(front.data()),
                static_cast<const void*>(back.data()), static_cast<const void*>(matte.data()),
                static_cast<void*>(result.data()), c.type);
      for (size_t i = 0; i < n; ++i) {
        int m = matte[i];
        // Type 1 with the overflow flag reads the front at matte 255, its full weight, and only
        // the back fades. At unity gains, front 200 over back 200 with matte 128 gives 200 + 100 =
        // 300, which is clamped to 255.
        int sum = AlphaB[back[i] * 256 + m] + AlphaF[front[i] * 256 + (c.overflow && c.type == 1 ? 255 : m)];
        // Without the flag the sum is just narrowed to its low eight bits.
        int want = c.overflow ? std::clamp(sum, 0, 255) : uint8_t(sum);
        ASSERT_EQ(result[i], want) << i;
      }
    }
}

// One channel of the graphics composite, stage by stage as the blend rounds it.
int composite(int f, int b, int m, bool cut, double opacity) {
  double mm = m / 255.0;
  // A cut darkens the back by the matte before the mix darkens it again: b = 200 at m = 128
  // becomes 100 here and adds about 50 to the mix.
  double frame = cut ? std::round(b * (1 - mm)) : b;
  double mixed = std::round(f * mm + frame * (1 - mm));
  if (opacity == 1.0) return int(mixed);
  // The opacity is first cut to a byte, so 0.5 acts as 127 / 255, about 0.498, and the untouched
  // back shows through with the rest.
  double a = int(opacity * 255) / 255.0;
  return int(std::round(b * (1 - a) + mixed * a));
}

TEST(MatteComposite, GraphicsCompositeMixesFrontAndBackByTheMatte) {
  GraphicsWindow window(16, 8, 3);
  ASSERT_TRUE(window.open());
  size_t n = size_t(FramePixelSize * 3);
  auto front = randomBytes(n, 4), back = randomBytes(n, 5), matte = randomBytes(n, 6);
  // Pairs each channel code with the matte byte that must drive the blend. Bytes are stored B, G,
  // R, so code 1 reads byte 2.
  struct Channel {
    int16_t channel;
    int byte;  // of the 24-bit matte; -1: no matte byte, the alpha is 0
  } channels[] = {{1, 2}, {2, 1}, {4, 0}, {8, -1}};
  for (const auto& ch : channels)
    for (int invert : {0, 1})
      for (int16_t cut : {0, 1})
        for (float opacity : {0.0f, 0.5f, 1.0f}) {
          SCOPED_TRACE("channel " + std::to_string(ch.channel) + " invert " + std::to_string(invert) + " cut " +
                       std::to_string(cut) + " opacity " + std::to_string(opacity));
          std::vector<uint8_t> result(n, 0);
          IP_Matte_Buffer(front.data(), back.data(), matte.data(), result.data(), ch.channel, invert, opacity, cut);
          for (int p = 0; p < FramePixelSize; ++p) {
            int m = ch.byte < 0 ? 0 : matte[size_t(p * 3 + ch.byte)];
            // The inversion comes after the missing alpha is taken as 0, so channel 8 shows the
            // back as it is and, inverted, the front.
            if (invert) m = 255 - m;
            for (int k = 0; k < 3; ++k) {
              size_t i = size_t(p * 3 + k);
              int want = composite(front[i], back[i], m, cut != 0, opacity);
              // One step of difference is allowed, since the drawn blend may round a stage
              // differently from the model.
              ASSERT_NEAR(result[i], want, 1) << "pixel " << p << " byte " << k << " matte " << m;
            }
          }
        }
}

TEST(MatteComposite, FrontAlphaIsTheMatteWithoutAMatteFrame) {
  GraphicsWindow window(16, 8, 4);
  ASSERT_TRUE(window.open());
  auto front = randomBytes(size_t(FramePixelSize * 4), 7), back = randomBytes(size_t(FramePixelSize * 3), 8);
  std::vector<uint8_t> result(size_t(FramePixelSize * 3));
  // The null matte makes the front's own alpha the matte, so the front has four bytes a pixel
  // while the back and the result have three.
  IP_Matte_Buffer(front.data(), back.data(), nullptr, result.data(), 1, 0, 1.0f, 0);
  for (int p = 0; p < FramePixelSize; ++p)
    for (int k = 0; k < 3; ++k) {
      // Front bytes A, B, G, R against back bytes B, G, R.
      int f = front[size_t(p * 4 + 1 + k)], b = back[size_t(p * 3 + k)], m = front[size_t(p * 4)];
      ASSERT_NEAR(result[size_t(p * 3 + k)], composite(f, b, m, false, 1.0), 1) << p << " " << k;
    }
}

TEST(MatteComposite, AnUnknownChannelKeepsThePixelShiftAsItWas) {
  GraphicsWindow window(16, 8, 3);
  ASSERT_TRUE(window.open());
  size_t n = size_t(FramePixelSize * 3);
  auto front = randomBytes(n, 9), back = randomBytes(n, 10), matte = randomBytes(n, 11);
  std::vector<uint8_t> blue(n), unknown(n);
  IP_Matte_Buffer(front.data(), back.data(), matte.data(), blue.data(), 4, 0, 1.0f, 0);
  // Set by hand between the two calls, as the first may leave another shift behind. Channel 3 is
  // none of 1, 2, 4 and 8, so the second call has to use this shift, which picks the same matte
  // byte as channel 4.
  pixmode(PM_SHIFT, 8);
  IP_Matte_Buffer(front.data(), back.data(), matte.data(), unknown.data(), 3, 0, 1.0f, 0);
  EXPECT_EQ(unknown, blue);
}

}  // namespace
