// The filter chain and its kernels on small 24-bit pictures: matrix filters against a plain
// sum of the shifted picture, the processors, the bypasses and the effect mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/filter.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "tests/imgproc/kernel_fixture.h"
#include "frames/memory.h"

#ifdef ZELKO_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// Geometry, accumulator, scratch table and the work buffers of the chain for w x h pixels.
class FilterFixture : public testing::Test {
 protected:
  void use(int width, int height) {
    setGeometry(width, height, 3);
    size_t n = size_t(FramePixelSize);
    acc.assign(n * 4, 0);
    table.assign(n + size_t(width + height) + 2, 0);
    for (auto* b : {&d, &e, &g, &h, &filtered}) b->assign(n * 3, 0);
    IP_AcbufBuffer = acc.data();
    IP_Buffer = table.data();
    FrameD = d.data();
    FrameE = e.data();
    FrameG = g.data();
    FrameH = h.data();
    FilteredBuffer = filtered.data();
  }
  void SetUp() override {
    IP_Init();
    use(13, 9);
    FilterEffect.FloatValue = 100.0f;
  }
  void TearDown() override {
    IP_AcbufBuffer = nullptr;
    IP_Buffer = nullptr;
    FrameD = FrameE = FrameG = FrameH = nullptr;
    FilteredBuffer = nullptr;
    FilterEffect.FloatValue = 100.0f;
  }
  std::vector<int32_t> acc;
  std::vector<uint32_t> table;
  Bytes d, e, g, h, filtered;
};

FilterStruct matrixFilter(int size, float gain = 100.0f) {
  FilterStruct f = FilterCleared();
  f.size = size;
  f.enable = 1;
  f.gain = gain;
  return f;
}

size_t at(int x, int y, int c) { return (size_t(y) * size_t(FrameWidth) + size_t(x)) * 3 + size_t(c); }

// The software rule written out: each non-zero cell adds its truncated term where the shifted
// source lies inside, then the gain truncates and the return clamps.
Bytes reference(const Bytes& in, const FilterStruct& f) {
  Bytes out(in.size());
  int hh = f.size / 2;
  float g = f.gain / 100.0f;
  for (int y = 0; y < FrameHeight; ++y)
    for (int x = 0; x < FrameWidth; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        int32_t sum = 0;
        for (int b = 0; b < f.size; ++b)
          for (int a = 0; a < f.size; ++a) {
            float cell = f.matrix[5 + a - hh][5 + b - hh];
            int sx = x - (a - hh), sy = y - (b - hh);
            if (cell == 0.0f || sx < 0 || sy < 0 || sx >= FrameWidth || sy >= FrameHeight) continue;
            sum += int32_t(float(in[at(sx, sy, ch)]) * cell);
          }
        if (g != 1.0f) sum = int32_t(float(sum) * g);
        out[at(x, y, ch)] = uint8_t(std::clamp(sum, 0, 255));
      }
  return out;
}

Bytes run(const Bytes& in, const FilterStruct& f) {
  Bytes b = in;
  FilterMatrix(nullptr, b.data(), &f);
  return b;
}

TEST_F(FilterFixture, MatrixCasesAsATable) {
  Bytes in = randomBytes(size_t(FramePixelSize) * 3, 7);
  Bytes halved(in.size());
  std::transform(in.begin(), in.end(), halved.begin(), [](uint8_t v) { return uint8_t(v / 2); });
  struct Case {
    const char* name;
    FilterStruct f;
    Bytes want;
  };
  FilterStruct negative = matrixFilter(3);
  negative.matrix[5][5] = -1.0f;
  FilterStruct both = matrixFilter(5);
  both.matrix[4][5] = 3.0f;
  both.lumBypass = both.chrBypass = 1;
  FilterStruct badSize = matrixFilter(13);
  badSize.matrix[5][5] = 2.0f;
  std::vector<Case> cases = {
      {"centre, gain 100", matrixFilter(3), in},
      {"centre, gain 50", matrixFilter(3, 50.0f), halved},
      {"negative sums", negative, Bytes(in.size(), 0)},
      {"both bypasses", both, in},
      {"size 13 runs nothing", badSize, in},
  };
  for (auto& c : cases) {
    Bytes got = run(in, c.f);
    if (c.f.lumBypass && c.f.chrBypass) {
      // The picture goes through YUV and back: equal up to the conversion's rounding.
      Bytes through = in;
      IP_YUV_Buffer(through.data(), through.data());
      IP_RGB_Buffer(through.data(), through.data(), 24);
      EXPECT_EQ(got, through) << c.name;
    } else {
      EXPECT_EQ(got, c.want) << c.name;
    }
  }
}

// Integer matrices of every size, sums well inside 16 bits, and fractional cells.
TEST_F(FilterFixture, MatricesOfEverySizeFollowTheRule) {
  std::mt19937 random(3);
  for (int size : {3, 5, 7, 9, 11}) {
    for (bool fractional : {false, true}) {
      FilterStruct f = matrixFilter(size, fractional ? 37.5f : 100.0f);
      int hh = size / 2;
      for (int a = 0; a < size; ++a)
        for (int b = 0; b < size; ++b) {
          int v = int(random() % 7) - 3;
          f.matrix[5 + a - hh][5 + b - hh] = fractional ? float(v) * 0.7f : float(v);
        }
      Bytes in = randomBytes(size_t(FramePixelSize) * 3, uint32_t(size));
      EXPECT_EQ(run(in, f), reference(in, f)) << size << (fractional ? " fractional" : "");
#ifdef ZELKO_OPENCV
      if (!fractional) {
        // Correlation in the frame's rows: the cell [5 + a - h][5 + b - h] weighs the source
        // at (x - (a - h), y - (b - h)), kernel column 2h - a, row 2h - b. Large kernels go
        // through a transform whose sums are whole only after rounding.
        cv::Mat kernel(size, size, CV_32F);
        for (int a = 0; a < size; ++a)
          for (int b = 0; b < size; ++b)
            kernel.at<float>(2 * hh - b, 2 * hh - a) = f.matrix[5 + a - hh][5 + b - hh];
        cv::Mat src(FrameHeight, FrameWidth, CV_8UC3, in.data()), sums;
        cv::filter2D(src, sums, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
        Bytes want(in.size());
        for (size_t i = 0; i < want.size(); ++i)
          want[i] = uint8_t(std::clamp(int32_t(std::lround(sums.ptr<float>()[i])), 0, 255));
        EXPECT_EQ(run(in, f), want) << "filter2D " << size;
      }
#endif
    }
  }
}

// The matrix filter as the accumulation buffer ran it before whole cells were summed in
// integers, kept as their reference: the bypass conversion, one accumulate per non-zero cell,
// the gain, the return, and the bypassed bytes restored.
Bytes formerMatrix(const Bytes& in, const FilterStruct& f) {
  Bytes buffer = in, result(in.size());
  const bool bypass = f.lumBypass || f.chrBypass;
  if (bypass) IP_YUV_Buffer(buffer.data(), buffer.data());
  IP_acbuf(IP_AC_CLEAR, 0.0f, nullptr);
  int32_t h = f.size / 2;
  for (int32_t b = 0; b < f.size; ++b)
    for (int32_t a = 0; a < f.size; ++a) {
      float c = f.matrix[5 + a - h][5 + b - h];
      if (c != 0.0f) IP_acbuf_offset(IP_AC_ACCUMULATE, c, buffer.data(), a - h, b - h);
    }
  IP_acbuf(IP_AC_MULT, f.gain / 100.0f, nullptr);
  IP_acbuf(IP_AC_RETURN, 1.0f, bypass ? result.data() : buffer.data());
  if (!bypass) return buffer;
  for (size_t p = 0; p < result.size(); p += 3) {
    if (f.chrBypass) result[p] = buffer[p], result[p + 2] = buffer[p + 2];
    if (f.lumBypass) result[p + 1] = buffer[p + 1];
  }
  IP_RGB_Buffer(result.data(), buffer.data(), 24);
  return buffer;
}

// Whole cells are summed in integers on the vector units, in pairs of terms 32 bytes at a time
// where the weights allow it, else one term at a time: every result byte is the accumulation
// buffer's, for frames whose rows end inside a vector, narrow and wide sums, gains that scale,
// clamp or negate, pictures that saturate either end, a bypass, weights at and past the limits
// of a pair and of a block, cells just inside and just past the whole-cell limit, fractional
// cells, matrices that are the product of a column and a row (summed in two passes where that
// costs less) at and past the limit of the column's sums, frames taller than a worker's window
// of rows, and any split of the rows over the workers.
TEST_F(FilterFixture, WholeCellsGiveTheAccumulationBuffersBytes) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{1, 1}, {2, 3}, {5, 4}, {6, 7}, {11, 5}, {16, 3}, {17, 12}, {22, 5}, {37, 13}, {43, 4}, {100, 6}, {13, 75}};
  struct Matrix {
    const char* name;
    int size;
    int low, high;  // cells drawn from low..high, about a third of them 0
    float scale;    // every cell times this
    float gain;
  };
  const Matrix matrices[] = {
      {"3 x 3 small", 3, -3, 3, 1.0f, 100.0f},   {"5 x 5 gain 10", 5, 1, 2, 1.0f, 10.0f},
      {"7 x 7 gain 37.5", 7, -2, 4, 1.0f, 37.5f}, {"9 x 9 negative gain", 9, -3, 3, 1.0f, -50.0f},
      {"11 x 11 wide sums", 11, 0, 3, 1.0f, 20.0f}, {"3 x 3 large cells", 3, -300, 300, 1.0f, 1.0f},
      {"5 x 5 at the limit", 5, -1, 1, 65536.0f, 0.001f}, {"3 x 3 past the limit", 3, -1, 1, 65537.0f, 0.01f},
      {"7 x 7 fractional", 7, -3, 3, 0.7f, 100.0f},
      {"7 x 7 pairs at the limit", 7, -64, 64, 1.0f, 2.0f}, {"5 x 5 past a pair", 5, -120, 120, 1.0f, 5.0f},
      {"3 x 3 byte cells", 3, -128, 127, 1.0f, 100.0f}};
  struct Product {
    const char* name;
    std::vector<int> column, row;  // cell [b][a] is column[b] x row[a]
    float gain;
  };
  const Product products[] = {
      {"3 x 3 binomial", {1, 2, 1}, {1, 2, 1}, 6.25f},
      {"7 x 7 binomial", {1, 6, 15, 20, 15, 6, 1}, {1, 6, 15, 20, 15, 6, 1}, 0.0244140625f},
      {"9 x 9 signed", {-1, 0, 2, 3, -5, 3, 2, 0, -1}, {2, 4, 6, 8, 10, 8, 6, 4, 2}, 3.0f},
      {"11 x 11 box", std::vector<int>(11, 1), std::vector<int>(11, 1), 1.0f},
      {"5 x 5 column sums at the limit", {64, 0, 0, 0, 64}, {1, -1, 3, 1, 1}, 50.0f},
      {"5 x 5 column sums past the limit", {64, 0, 1, 0, 64}, {1, -1, 3, 1, 1}, 50.0f},
      {"7 x 7 wide row", {1, 1, 2, 1, 1, 1, 1}, {30000, 0, -2, 5, 0, 0, 32767}, 0.001f},
      {"7 x 7 row past 16 bits", {1, 1, 1, 0, 1, 1, 1}, {1, 0, 1, 0, 0, 32768, 1}, 0.001f}};
  std::mt19937 random(17);
  for (int workers : {1, 3}) {
    for (const Size& size : sizes) {
      use(size.width, size.height);
      Workers pool(workers);
      const size_t n = size_t(FramePixelSize) * 3;
      Bytes stripes(n);
      for (size_t i = 0; i < n; ++i) stripes[i] = (i / 3) % 2 ? 255 : 0;
      const std::pair<const char*, Bytes> pictures[] = {
          {"random", randomBytes(n, uint32_t(size.width))}, {"white", Bytes(n, 255)}, {"black", Bytes(n, 0)},
          {"stripes", stripes}};
      std::vector<std::pair<const char*, FilterStruct>> filters;
      for (const Matrix& m : matrices) {
        FilterStruct f = matrixFilter(m.size, m.gain);
        int hh = m.size / 2;
        for (int a = 0; a < m.size; ++a)
          for (int b = 0; b < m.size; ++b) {
            int v = random() % 3 == 0 ? 0 : m.low + int(random() % uint32_t(m.high - m.low + 1));
            f.matrix[5 + a - hh][5 + b - hh] = float(v) * m.scale;
          }
        filters.emplace_back(m.name, f);
      }
      for (const Product& p : products) {
        const int n = int(p.row.size()), hh = n / 2;
        FilterStruct f = matrixFilter(n, p.gain);
        for (int a = 0; a < n; ++a)
          for (int b = 0; b < n; ++b) f.matrix[5 + a - hh][5 + b - hh] = float(p.column[size_t(b)] * p.row[size_t(a)]);
        filters.emplace_back(p.name, f);
      }
      for (const auto& [matrix, f] : filters) {
        for (const auto& [name, picture] : pictures) {
          ASSERT_EQ(run(picture, f), formerMatrix(picture, f))
              << matrix << ", " << name << ", " << size.width << " x " << size.height << ", " << workers << " workers";
          if (f.size == 5 && size.width == 17) {
            FilterStruct bypassed = f;
            bypassed.lumBypass = 1;
            ASSERT_EQ(run(picture, bypassed), formerMatrix(picture, bypassed)) << matrix << ", " << name << ", bypass";
          }
        }
      }
    }
  }
}

// A processor filter of the given kind and edge type.
FilterStruct processor(int kind, int edge = 0) {
  FilterStruct f = FilterCleared();
  f.enable = 1;
  f.type = FilterTypeProcessor;
  f.processor = kind;
  f.sobelEdge = f.prewittEdge = edge;
  return f;
}

// A picture of two halves: left `left`, right `right` (the step between columns 5 and 6).
Bytes step(uint8_t left, uint8_t right) {
  Bytes b(size_t(FramePixelSize) * 3);
  for (int y = 0; y < FrameHeight; ++y)
    for (int x = 0; x < FrameWidth; ++x)
      for (int c = 0; c < 3; ++c) b[at(x, y, c)] = x <= 5 ? left : right;
  return b;
}

TEST_F(FilterFixture, SobelRespondsOnlyBesideABrighterSide) {
  Bytes out(size_t(FramePixelSize) * 3);
  FilterStruct sobel = processor(FilterSobel);
  Bytes flat = step(90, 90);
  FilterProcSobel(flat.data(), out.data(), &sobel);
  // Inside the frame a flat picture gives 0; the border rows and columns see a missing
  // neighbour, as the kernels' sums there say.
  for (int y = 1; y < FrameHeight - 1; ++y)
    for (int x = 1; x < FrameWidth - 1; ++x) EXPECT_EQ(out[at(x, y, 0)], 0) << x << "," << y;
  Bytes darker = step(200, 50);
  FilterProcSobel(darker.data(), out.data(), &sobel);
  for (int y = 1; y < FrameHeight - 1; ++y)
    for (int x = 1; x < FrameWidth - 1; ++x) EXPECT_EQ(out[at(x, y, 1)], 0) << x << "," << y;
  Bytes brighter = step(50, 200);
  FilterProcSobel(brighter.data(), out.data(), &sobel);
  for (int y = 1; y < FrameHeight - 1; ++y)
    for (int x = 1; x < FrameWidth - 1; ++x)
      EXPECT_EQ(out[at(x, y, 2)] != 0, x == 5 || x == 6) << x << "," << y;
}

TEST_F(FilterFixture, EdgeKernelsMatchTheirPlainSums) {
  // Each response is the 3 x 3 kernel's clamped sum; their sum is clamped again.
  Bytes in = randomBytes(size_t(FramePixelSize) * 3, 11);
  for (int kind : {FilterSobel, FilterPrewitt})
    for (int edge : {0, 1, 2}) {
      FilterStruct f = processor(kind, edge);
      Bytes buffer = in, out(in.size());
      (kind == FilterSobel ? FilterProcSobel : FilterProcPrewitt)(buffer.data(), out.data(), &f);
      Bytes one = reference(in, FilterEdge1), two = reference(in, FilterEdge2), want(in.size());
      for (size_t i = 0; i < want.size(); ++i) want[i] = uint8_t(std::min(255, one[i] + two[i]));
      EXPECT_EQ(out, want) << kind << " " << edge;
    }
}

TEST_F(FilterFixture, RectIsLimitedTo240) {
  use(300, 260);
  Bytes in = randomBytes(size_t(FramePixelSize) * 3, 5);
  FilterStruct big = processor(FilterRect), max = processor(FilterRect);
  big.boxWidth = big.boxHeight = 255;
  max.boxWidth = max.boxHeight = 240;
  Bytes a = in, b = in, outA(in.size()), outB(in.size());
  FilterProcRect(a.data(), outA.data(), &big);
  FilterProcRect(b.data(), outB.data(), &max);
  EXPECT_EQ(outA, outB);
  EXPECT_NE(outA, in);
}

TEST_F(FilterFixture, EffectMixes) {
  Bytes in = randomBytes(size_t(FramePixelSize) * 3, 1), done = randomBytes(in.size(), 2), out(in.size());
  FilterEffect.FloatValue = 0.0f;
  FilterApplyEffect(in.data(), done.data(), out.data());
  EXPECT_EQ(out, in);
  FilterEffect.FloatValue = 100.0f;
  FilterApplyEffect(in.data(), done.data(), out.data());
  EXPECT_EQ(out, done);
  FilterEffect.FloatValue = 200.0f;
  FilterApplyEffect(in.data(), done.data(), out.data());
  for (size_t i = 0; i < in.size(); ++i)
    ASSERT_EQ(out[i], std::clamp(2 * done[i] - in[i], 0, 255)) << i;
}

TEST_F(FilterFixture, ChainSkipsDisabledAndRunsInOrder) {
  Bytes in = randomBytes(size_t(FramePixelSize) * 3, 9), out(in.size());
  struct FilterGroup group{};
  for (auto& f : group.filter) f = FilterCleared();
  group.filter[0].type = 7;  // disabled: never looked at
  group.filter[1] = processor(FilterInvert);
  group.filter[2] = processor(FilterMedian);
  group.filter[3] = matrixFilter(3, 50.0f);
  FilterChangeFlag = 1;
  Filter(in.data(), out.data(), &group);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], (255 - in[i]) / 2) << i;
  EXPECT_EQ(FilterChangeFlag, 0);
  // Half the effect: the mean of input and filtered picture, truncated.
  FilterEffect.FloatValue = 50.0f;
  Filter(in.data(), out.data(), &group);
  for (size_t i = 0; i < in.size(); ++i)
    ASSERT_EQ(out[i], uint8_t(int32_t(float(in[i]) * 0.5f + float((255 - in[i]) / 2) * 0.5f))) << i;
}

}  // namespace
