// The six flood fills: their acceptance, ramp and writes on small frames, their regions
// against OpenCV's floodFill on random mazes, and their behaviour when work memory runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "paint/alloc.h"
#include "paint/floodfill.h"
#include "tests/paint/keep.h"

namespace {

using paint_test::Keep;

enum class Kind { RgbRange, RgbBoundary, YuvRange, YuvBoundary, MatteRange, MatteBoundary };

const char* kindName(Kind k) {
  static const char* const names[] = {"RGB range", "RGB boundary", "YUV range", "YUV boundary", "matte range",
                                      "matte boundary"};
  return names[int(k)];
}

struct Box {
  int32_t x0, y0, x1, y1;
  bool operator==(const Box&) const = default;
};
constexpr Box Untouched = {-7, -7, -7, -7};

constexpr uint8_t AlphaMark = 0x5A;  // byte 0 of every pixel, which no fill may touch

// A frame of 4-byte pixels from values 0xB3B2B1 (bytes 3, 2 and 1), rows from the bottom; one
// value stands for a flat frame. The buffer is exactly the frame, so that a stray access shows.
std::vector<uint8_t> frameOf(const std::vector<uint32_t>& pixels, int32_t w, int32_t h) {
  std::vector<uint8_t> f(size_t(w) * h * 4);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    const uint32_t v = pixels.size() == 1 ? pixels[0] : pixels[i];
    f[4 * i] = AlphaMark;
    f[4 * i + 1] = uint8_t(v);
    f[4 * i + 2] = uint8_t(v >> 8);
    f[4 * i + 3] = uint8_t(v >> 16);
  }
  return f;
}

uint32_t valueAt(const std::vector<uint8_t>& f, size_t i) {
  return uint32_t(f[4 * i + 1]) | uint32_t(f[4 * i + 2]) << 8 | uint32_t(f[4 * i + 3]) << 16;
}

struct Call {
  Kind kind;
  int32_t x, y, range, softness;
  std::array<int32_t, 3> values;   // fill values in argument order
  std::array<int32_t, 3> enables;  // in argument order
  float opacity = 1.0f;
};

// One fill in place, as the callers run them (destination = test image); the matte fills
// leave the box alone.
Box run(const Call& c, std::vector<uint8_t>& frame, const std::vector<uint8_t>* source, int32_t w, int32_t h) {
  Box b = Untouched;
  uint8_t* f = frame.data();
  const uint8_t* s = source ? source->data() : nullptr;
  const auto& v = c.values;
  const auto& e = c.enables;
  switch (c.kind) {
    case Kind::RgbRange:
      p_fillImageRGB(f, f, s, c.x, c.y, w, h, 4, c.range, c.softness, v[0], v[1], v[2], &b.x0, &b.y0, &b.x1,
                     &b.y1, c.opacity, e[0], e[1], e[2]);
      break;
    case Kind::RgbBoundary:
      p_boundaryFillImageRGB(f, f, s, c.x, c.y, w, h, 4, c.range, c.softness, v[0], v[1], v[2], &b.x0, &b.y0,
                             &b.x1, &b.y1, c.opacity, e[0], e[1], e[2]);
      break;
    case Kind::YuvRange:
      p_fillImageYUV(f, f, s, c.x, c.y, w, h, 4, c.range, c.softness, v[0], v[1], v[2], &b.x0, &b.y0, &b.x1,
                     &b.y1, c.opacity, e[0], e[1], e[2]);
      break;
    case Kind::YuvBoundary:
      p_boundaryFillImageYUV(f, f, s, c.x, c.y, w, h, 4, c.range, c.softness, v[0], v[1], v[2], &b.x0, &b.y0,
                             &b.x1, &b.y1, c.opacity, e[0], e[1], e[2]);
      break;
    case Kind::MatteRange:
      p_fillRedChannelWithGreenChannelImage(f, f, s, c.x, c.y, w, h, 4, c.range, c.softness, 99, c.opacity);
      break;
    case Kind::MatteBoundary:
      p_boundaryFillRedChannelWithGreenChannelImage(f, f, s, c.x, c.y, w, h, 4, c.range, c.softness, 99,
                                                    c.opacity);
      break;
  }
  return b;
}

// The picked boundary colour for the length of a test.
class Pick {
 public:
  Pick(int32_t r, int32_t g, int32_t b) {
    BFillPickRNumeric.Value = r;
    BFillPickGNumeric.Value = g;
    BFillPickBNumeric.Value = b;
  }

 private:
  Keep<NumericRecord> r_{BFillPickRNumeric}, g_{BFillPickGNumeric}, b_{BFillPickBNumeric};
};

constexpr uint32_t grey(uint32_t v) { return v * 0x010101u; }

struct Case {
  const char* name;
  int32_t w, h;
  std::vector<uint32_t> before;  // 0xB3B2B1 a pixel, bottom row first; one value: a flat frame
  std::vector<uint32_t> source;  // empty: no source frame
  Call call;
  std::array<int32_t, 3> pick;
  std::vector<uint32_t> after;
  Box box;
};

TEST(FloodFill, CasesOfTheSixFills) {
  const std::array<int32_t, 3> all = {1, 1, 1}, none = {0, 0, 0}, noPick = {0, 0, 0};
  const std::array<int32_t, 3> white = {255, 255, 255};
  // RGB boundary test row: the seed's grey, a red near the pick with green outside its band
  // (not a boundary pixel), a boundary pixel, grey beyond it.
  const std::vector<uint32_t> boundaryRow = {grey(10), 0xC90501, 0xC90101, grey(10)};
  const std::vector<Case> cases = {
      {"grey ramp: 103 blends halfway, 78 is entered unchanged, 77 stops",
       6, 2,
       {grey(128), grey(103), grey(78), grey(128), grey(77), grey(128), grey(77), grey(77), grey(77), grey(77),
        grey(77), grey(77)},
       {}, {Kind::RgbRange, 0, 0, 0, 50, white, all}, noPick,
       {grey(255), grey(179), grey(78), grey(255), grey(77), grey(128), grey(77), grey(77), grey(77), grey(77),
        grey(77), grey(77)},
       {0, 0, 3, 0}},
      {"flat film frame fills whole", 2048, 1556, {grey(40)}, {}, {Kind::RgbRange, 700, 900, 0, 0, {255, 0, 9}, all},
       noPick, {0xFF0009}, {0, 0, 2047, 1555}},
      {"opacity scales the ramp", 3, 2, {grey(100)}, {}, {Kind::RgbRange, 1, 1, 0, 0, {200, 200, 0}, all, 0.5f},
       noPick, {0x969632}, {0, 0, 2, 1}},
      {"only red enabled: spreads whatever green and blue, writes red alone",
       6, 1, {0x640AC8, 0x640CC6, 0x64FA00, 0x670AC8, 0x960AC8, 0x640AC8}, {},
       {Kind::RgbRange, 0, 0, 5, 0, {255, 0, 0}, {1, 0, 0}}, noPick,
       // (100, 250, 0) is outside the luma ramp: entered, weight 0, unchanged.
       {0xFF0AC8, 0xFF0CC6, 0x64FA00, 0xFF0AC8, 0x960AC8, 0x640AC8}, {0, 0, 3, 0}},
      {"an enable of 2 neither tests nor writes", 3, 1, {0x102030, 0xF0E0D0, 0x000000}, {},
       {Kind::RgbRange, 1, 0, 0, 0, white, {2, 0, 0}}, noPick, {0x102030, 0xF0E0D0, 0x000000}, {0, 0, 2, 0}},
      {"range fill blends towards the source frame", 3, 1, {grey(128), grey(103), grey(77)},
       {0x00FF00, 0x0000FF, 0xFF0000}, {Kind::RgbRange, 0, 0, 0, 50, {1, 2, 3}, all}, noPick,
       {0x00FF00, 0x3333B3, grey(77)}, {0, 0, 1, 0}},
      {"boundary fill stops at pixels near the pick in all three channels", 4, 1, boundaryRow, {},
       {Kind::RgbBoundary, 0, 0, 2, 0, {0, 0, 255}, all}, {200, 0, 0}, {0x0000FF, 0x0000FF, 0xC90101, grey(10)},
       {0, 0, 1, 0}},
      {"boundary fill softness widens the boundary band", 4, 1, boundaryRow, {},
       {Kind::RgbBoundary, 0, 0, 2, 3, {0, 0, 255}, all}, {200, 0, 0}, {0x0000FF, 0xC90501, 0xC90101, grey(10)},
       {0, 0, 0, 0}},
      {"boundary fill with a channel disabled fills all", 4, 1, boundaryRow, {},
       {Kind::RgbBoundary, 0, 0, 2, 0, {0, 0, 255}, {1, 1, 0}}, {200, 0, 0},
       {0x00000A, 0x000001, 0x000001, 0x00000A}, {0, 0, 3, 0}},
      {"boundary fill copies the source frame", 3, 1, {grey(10), grey(10), 0xC90101}, {0x123456, 0xABCDEF, 0x777777},
       {Kind::RgbBoundary, 1, 0, 2, 0, {0, 0, 0}, all}, {200, 0, 0}, {0x123456, 0xABCDEF, 0xC90101}, {0, 0, 1, 0}},
      {"boundary seed rejected: the rows beside it are looked at from the next column", 4, 3,
       {grey(0), grey(0), grey(0), grey(0), grey(0), 0xC80000, grey(0), grey(0), grey(0), grey(0), grey(0), grey(0)},
       {}, {Kind::RgbBoundary, 1, 1, 0, 0, {0, 0, 255}, all}, {200, 0, 0},
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC80000, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 3, 2}},
      {"boundary seed rejected at the last column of the top row", 3, 2,
       {grey(0), grey(0), grey(0), grey(0), grey(0), 0xC80000}, {}, {Kind::RgbBoundary, 2, 1, 0, 0, {0, 0, 255}, all},
       {200, 0, 0}, {grey(0), grey(0), grey(0), grey(0), grey(0), 0xC80000}, {3, 1, 1, 1}},
      {"boundary seed rejected at the last column under the top row", 3, 2,
       {grey(0), grey(0), 0xC80000, grey(0), grey(0), grey(0)}, {}, {Kind::RgbBoundary, 2, 0, 0, 0, {0, 0, 255}, all},
       {200, 0, 0}, {grey(0), grey(0), 0xC80000, grey(0), grey(0), grey(0)}, {3, 0, 1, 0}},
      {"seed left of the frame", 3, 2, {grey(5)}, {}, {Kind::RgbRange, -1, 0, 0, 0, white, all}, noPick, {grey(5)},
       Untouched},
      {"seed right of the frame", 3, 2, {grey(5)}, {}, {Kind::RgbRange, 3, 0, 0, 0, white, all}, noPick, {grey(5)},
       Untouched},
      {"seed below the frame", 3, 2, {grey(5)}, {}, {Kind::YuvRange, 0, -1, 0, 0, white, all}, noPick, {grey(5)},
       Untouched},
      {"seed above the frame", 3, 2, {grey(5)}, {}, {Kind::YuvBoundary, 0, 2, 0, 0, white, all}, noPick, {grey(5)},
       Untouched},
      {"no enabled channel", 3, 2, {grey(5)}, {}, {Kind::RgbRange, 0, 0, 0, 0, white, none}, noPick, {grey(5)},
       Untouched},
      {"no enabled channel (boundary)", 3, 2, {grey(5)}, {}, {Kind::RgbBoundary, 0, 0, 0, 0, white, none}, noPick,
       {grey(5)}, Untouched},
      // YUV pixels hold U, Y, V in bytes 1, 2, 3: 0xVVYYUU.
      {"YUV ramp over Y", 4, 1, {0x808080, 0x806780, 0x804E80, 0x804D80}, {},
       {Kind::YuvRange, 0, 0, 0, 50, {10, 255, 20}, all}, noPick, {0x14FF0A, 0x4AB345, 0x804E80, 0x804D80},
       {0, 0, 2, 0}},
      {"YUV boundary compares the pick's R, G, B with Y, U, V", 5, 1,
       {grey(0), 0x463C32, grey(0), 0x46323C, grey(0)}, {}, {Kind::YuvBoundary, 0, 0, 0, 0, {1, 2, 3}, all},
       {50, 60, 70}, {0x030201, 0x030201, 0x030201, 0x46323C, grey(0)}, {0, 0, 2, 0}},
      {"matte red blends towards the source green", 5, 1, {0x801122, 0x671122, 0x4E1122, 0x801122, 0x4D1122},
       {0x00C800}, {Kind::MatteRange, 0, 0, 0, 50, {}, {}}, noPick,
       {0xC81122, 0x971122, 0x4E1122, 0xC81122, 0x4D1122}, Untouched},
      {"matte boundary copies the source green up to reds near the pick", 4, 1,
       {0x000000, 0x100000, 0xC30000, 0x000000}, {0x00AA00}, {Kind::MatteBoundary, 0, 0, 5, 0, {}, {}},
       {200, 0, 0}, {0xAA0000, 0xAA0000, 0xC30000, 0x000000}, Untouched},
      {"matte fill without a source frame does nothing", 2, 1, {0x800000}, {},
       {Kind::MatteRange, 0, 0, 0, 0, {}, {}}, noPick, {0x800000}, Untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kindName(c.call.kind)) + ": " + c.name);
    const Pick pick(c.pick[0], c.pick[1], c.pick[2]);
    std::vector<uint8_t> frame = frameOf(c.before, c.w, c.h);
    const std::vector<uint8_t> source = c.source.empty() ? std::vector<uint8_t>{} : frameOf(c.source, c.w, c.h);
    const Box box = run(c.call, frame, c.source.empty() ? nullptr : &source, c.w, c.h);
    EXPECT_EQ(box, c.box) << box.x0 << "," << box.y0 << " .. " << box.x1 << "," << box.y1;
    const std::vector<uint8_t> expected = frameOf(c.after, c.w, c.h);
    size_t wrong = 0;
    for (size_t i = 0; i < size_t(c.w) * c.h && wrong < 5; ++i)
      if (valueAt(frame, i) != valueAt(expected, i) || frame[4 * i] != AlphaMark) {
        ADD_FAILURE() << "pixel " << i % c.w << "," << i / c.w << ": " << std::hex << valueAt(frame, i)
                      << ", expected " << valueAt(expected, i);
        ++wrong;
      }
  }
}

// Random mazes: open pixels whose tested channels lie within the range of the seed's (the
// untested ones anywhere that keeps the ramp index on the hard band, so that every filled
// pixel shows), walls with a tested channel outside it, half of them just outside.
struct Maze {
  int32_t w, h;
  std::vector<uint8_t> frame;
  int32_t seedX, seedY;
};

// The ramp index of a pixel: luma (RGB), byte 2 (YUV) or byte 3 (matte).
int32_t rampIndex(Kind k, const uint8_t* p) {
  if (k == Kind::RgbRange) return (299 * p[3] + 587 * p[2] + 114 * p[1]) / 1000;
  return k == Kind::YuvRange ? p[2] : p[3];
}

// tested[b] for bytes 1 to 3.
Maze makeMaze(Kind k, int32_t range, const std::array<bool, 4>& tested, uint32_t seed) {
  std::mt19937 rng(seed);
  auto uniform = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  Maze m{61, 47, {}, 0, 0};
  m.frame.resize(size_t(m.w) * m.h * 4);
  m.seedX = uniform(0, m.w - 1);
  m.seedY = uniform(0, m.h - 1);
  uint8_t ref[4] = {0, uint8_t(uniform(20, 230)), uint8_t(uniform(20, 230)), uint8_t(uniform(20, 230))};
  int32_t indexLo = 0, indexHi = 255;  // the ramp index over the hard band
  if (k == Kind::RgbRange) {
    indexLo = (299 * (ref[3] - range) + 587 * (ref[2] - range) + 114 * (ref[1] - range)) / 1000;
    indexHi = (299 * (ref[3] + range) + 587 * (ref[2] + range) + 114 * (ref[1] + range)) / 1000;
  } else {
    const int32_t b = k == Kind::YuvRange ? 2 : 3;
    indexLo = ref[b] - range;
    indexHi = ref[b] + range;
  }
  for (int32_t i = 0; i < m.w * m.h; ++i) {
    uint8_t* p = &m.frame[4 * size_t(i)];
    p[0] = AlphaMark;
    const bool open = i == m.seedY * m.w + m.seedX || uniform(0, 99) < 64;
    for (int tries = 0;; ++tries) {
      for (int b = 1; b <= 3; ++b)
        p[b] = tested[b] ? uint8_t(ref[b] + uniform(-range, range)) : uint8_t(uniform(0, 254));
      if (i == m.seedY * m.w + m.seedX) {
        for (int b = 1; b <= 3; ++b) p[b] = ref[b];
        break;
      }
      const int32_t index = rampIndex(k, p);
      if (!open || (index >= indexLo && index <= indexHi) || tries > 1000000) break;
    }
    if (!open) {
      int b = uniform(1, 3);
      while (!tested[b]) b = b % 3 + 1;
      const int32_t out = uniform(0, 1) ? range + 1 : uniform(range + 1, 200);
      p[b] = uint8_t(std::clamp(ref[b] + (uniform(0, 1) ? out : -out), 0, 254));
      if (std::abs(p[b] - ref[b]) <= range) p[b] = uint8_t(ref[b] > 127 ? 0 : 254);
    }
  }
  return m;
}

#ifdef ZELKO_OPENCV
// OpenCV's mask of the 4-connected region around the seed whose channels lie within lo and
// up of the seed's, compared one pixel at a time.
cv::Mat openCvRegion(const cv::Mat& image, int32_t x, int32_t y, const cv::Scalar& diff, cv::Rect* rect) {
  cv::Mat mask = cv::Mat::zeros(image.rows + 2, image.cols + 2, CV_8UC1);
  cv::Mat copy = image.clone();
  cv::floodFill(copy, mask, cv::Point(x, y), cv::Scalar(), rect, diff, diff,
                4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (1 << 8));
  return mask(cv::Rect(1, 1, image.cols, image.rows));
}

TEST(FloodFill, RangeFillRegionsEqualOpenCvFloodFill) {
  struct Config {
    Kind kind;
    std::array<int32_t, 3> enables;  // argument order
  };
  const Config configs[] = {
      {Kind::RgbRange, {1, 1, 1}}, {Kind::RgbRange, {1, 0, 1}}, {Kind::RgbRange, {0, 1, 0}},
      {Kind::YuvRange, {1, 1, 1}}, {Kind::YuvRange, {0, 1, 1}}, {Kind::MatteRange, {0, 0, 0}},
  };
  for (const Config& cfg : configs)
    for (int32_t range : {0, 12})
      for (uint32_t seed = 1; seed <= 4; ++seed) {
        // Argument order to bytes: RGB (3, 2, 1), YUV (1, 2, 3); the matte tests byte 3.
        std::array<bool, 4> tested = {false, false, false, false};
        for (int a = 0; a < 3; ++a) {
          const int byte = cfg.kind == Kind::RgbRange ? 3 - a : a + 1;
          tested[byte] = cfg.kind == Kind::MatteRange ? byte == 3 : cfg.enables[a] == 1;
        }
        SCOPED_TRACE(std::string(kindName(cfg.kind)) + " enables " + std::to_string(cfg.enables[0]) +
                     std::to_string(cfg.enables[1]) + std::to_string(cfg.enables[2]) + " range " +
                     std::to_string(range) + " maze " + std::to_string(seed));
        Maze m = makeMaze(cfg.kind, range, tested, seed);
        // Bytes 1 to 3 as OpenCV's three channels, lo and up 255 for an untested one.
        cv::Mat image(m.h, m.w, CV_8UC3);
        for (int32_t i = 0; i < m.w * m.h; ++i)
          for (int b = 0; b < 3; ++b) image.data[3 * i + b] = m.frame[4 * size_t(i) + 1 + b];
        cv::Scalar diff;
        for (int b = 0; b < 3; ++b) diff[b] = tested[b + 1] ? range : 255;
        cv::Rect rect;
        const cv::Mat region = openCvRegion(image, m.seedX, m.seedY, diff, &rect);

        std::vector<uint8_t> frame = m.frame, source;
        if (cfg.kind == Kind::MatteRange) source = frameOf({0x00FF00}, m.w, m.h);
        const Box box = run({cfg.kind, m.seedX, m.seedY, range, 0, {255, 255, 255}, cfg.enables}, frame,
                            source.empty() ? nullptr : &source, m.w, m.h);
        int32_t differ = 0, filled = 0;
        for (int32_t i = 0; i < m.w * m.h; ++i) {
          bool changed = false;
          for (int b = 1; b <= 3; ++b) {
            const uint8_t now = frame[4 * size_t(i) + b], was = m.frame[4 * size_t(i) + b];
            if (tested[b] && now != was) changed = true;
            if (!tested[b] && now != was) ADD_FAILURE() << "untested byte " << b << " of pixel " << i << " written";
            if (tested[b] && now != was && now != 255) ADD_FAILURE() << "pixel " << i << " blended, not filled";
          }
          filled += changed;
          if (changed != (region.data[(i / m.w) * region.step + i % m.w] != 0) && ++differ <= 5)
            ADD_FAILURE() << "pixel " << i % m.w << "," << i / m.w << (changed ? " filled" : " not filled");
        }
        EXPECT_GT(filled, 1);
        if (cfg.kind != Kind::MatteRange) {
          EXPECT_EQ(box, (Box{rect.x, rect.y, rect.x + rect.width - 1, rect.y + rect.height - 1}));
        }
      }
}

TEST(FloodFill, BoundaryFillRegionsEqualOpenCvFloodFillOfTheNonBoundaryPixels) {
  for (Kind kind : {Kind::RgbBoundary, Kind::YuvBoundary, Kind::MatteBoundary})
    for (int32_t range : {0, 12})
      for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(std::string(kindName(kind)) + " range " + std::to_string(range) + " maze " +
                     std::to_string(seed));
        // Walls of the maze are the boundary colour (within the range of it), open pixels
        // are at least one step outside it in a tested byte.
        const std::array<bool, 4> tested = {false, kind != Kind::MatteBoundary, kind != Kind::MatteBoundary, true};
        const Kind rangeKind = kind == Kind::MatteBoundary ? Kind::MatteRange : Kind::RgbRange;
        Maze m = makeMaze(rangeKind, range, tested, seed + 100);
        // The maze's open pixels are near its reference colour: that colour is the boundary.
        const uint8_t* ref = &m.frame[4 * (size_t(m.seedY) * m.w + m.seedX)];
        const Pick pick = kind == Kind::YuvBoundary ? Pick(ref[2], ref[1], ref[3]) : Pick(ref[3], ref[2], ref[1]);
        // Start from a pixel outside the boundary band instead of the maze's seed.
        cv::Mat open(m.h, m.w, CV_8UC1);
        int32_t start = -1;
        for (int32_t i = 0; i < m.w * m.h; ++i) {
          const uint8_t* p = &m.frame[4 * size_t(i)];
          bool boundary = true;
          for (int b = 1; b <= 3; ++b)
            if (tested[b] && std::abs(p[b] - ref[b]) > range) boundary = false;
          open.data[i] = boundary ? 0 : 255;
          if (!boundary && (start < 0 || (i * 7919) % 61 == 0)) start = i;
        }
        ASSERT_GE(start, 0);
        const int32_t sx = start % m.w, sy = start / m.w;
        cv::Rect rect;
        const cv::Mat region = openCvRegion(open, sx, sy, cv::Scalar(0), &rect);

        std::vector<uint8_t> frame = m.frame;
        const std::vector<uint8_t> source = frameOf({0x00FF00}, m.w, m.h);
        const Box box = run({kind, sx, sy, range, 0, {255, 255, 255}, {1, 1, 1}}, frame,
                            kind == Kind::MatteBoundary ? &source : nullptr, m.w, m.h);
        int32_t differ = 0;
        for (int32_t i = 0; i < m.w * m.h; ++i) {
          const bool changed = frame[4 * size_t(i) + 3] == 255 && m.frame[4 * size_t(i) + 3] != 255;
          if (changed != (region.data[(i / m.w) * region.step + i % m.w] != 0) && ++differ <= 5)
            ADD_FAILURE() << "pixel " << i % m.w << "," << i / m.w << (changed ? " filled" : " not filled");
        }
        if (kind != Kind::MatteBoundary) {
          EXPECT_EQ(box, (Box{rect.x, rect.y, rect.x + rect.width - 1, rect.y + rect.height - 1}));
        }
      }
}
#endif

// The region is the 4-connected set of accepted pixels around an accepted seed, here found by a
// plain search, on frames whose widths fall either side of the 16 pixels the work map is
// scanned by and the 64 a row is classified by, at pixel sizes 4 and 8 (whose bytes 0 and 4
// to 7 no fill touches), with short runs and long ones, and runs that reach into blocks of a row
// no run has looked at yet (corridors up to an open top, next to the blocks' first columns).
TEST(FloodFill, RegionsEqualAPlainSearchOnEveryWidthAndPixelSize) {
  std::mt19937 random(17);
  auto uniform = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
  const Pick pick(100, 100, 100);
  const int32_t h = 9, range = 6;
  for (int32_t w : {1, 15, 16, 17, 63, 64, 65, 129, 200})
    for (int32_t pixelSize : {4, 8})
      for (int32_t acceptedPercent : {64, 97, 0})  // 0: the corridors
        for (bool boundary : {false, true}) {
          SCOPED_TRACE(std::to_string(w) + " wide, pixel size " + std::to_string(pixelSize) + ", " +
                       (acceptedPercent ? std::to_string(acceptedPercent) + "% accepted" : "corridors") +
                       (boundary ? ", boundary" : ", range"));
          // Bytes 1 to 3 within the range of 100 (the range fill's seed and the boundary pick),
          // or one of them beyond it; every other byte noise.
          std::vector<uint8_t> frame(size_t(w) * h * size_t(pixelSize));
          std::vector<uint8_t> accepted(size_t(w) * h);
          for (auto& b : frame) b = uint8_t(random());
          for (size_t i = 0; i < accepted.size(); ++i) {
            const int32_t x = int32_t(i) % w, y = int32_t(i) / w;
            accepted[i] = acceptedPercent ? uniform(0, 99) < acceptedPercent
                                          : y >= 6 || x == 0 || x == 63 || x == 64 || x == 128;
            uint8_t* p = &frame[i * size_t(pixelSize)];
            for (int b = 1; b <= 3; ++b) p[b] = uint8_t(100 + uniform(-range, range));
            if (bool(accepted[i]) == boundary) p[uniform(1, 3)] = uint8_t(100 + (uniform(0, 1) ? 1 : -1) * uniform(range + 1, 90));
          }
          const int32_t seed = acceptedPercent ? uniform(0, w * h - 1) : std::min(64, w - 1);
          const int32_t sx = seed % w, sy = seed / w;
          accepted[size_t(seed)] = 1;
          for (int b = 1; b <= 3; ++b) frame[size_t(seed) * size_t(pixelSize) + size_t(b)] = boundary ? 0 : 100;

          std::vector<uint8_t> expected = frame, in(accepted.size());
          Box want = {sx, sy, sx, sy};
          std::vector<int32_t> todo = {seed};
          in[size_t(seed)] = 1;
          while (!todo.empty()) {
            const int32_t i = todo.back(), x = i % w, y = i / w;
            todo.pop_back();
            for (int b = 1; b <= 3; ++b) expected[size_t(i) * size_t(pixelSize) + size_t(b)] = uint8_t(11 * (4 - b));
            want = {std::min(want.x0, x), std::min(want.y0, y), std::max(want.x1, x), std::max(want.y1, y)};
            const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
              const int32_t j = n[1] * w + n[0];
              if (n[0] < 0 || n[0] >= w || n[1] < 0 || n[1] >= h || in[size_t(j)] || !accepted[size_t(j)]) continue;
              in[size_t(j)] = 1;
              todo.push_back(j);
            }
          }

          Box box = Untouched;
          uint8_t* f = frame.data();
          if (boundary)
            p_boundaryFillImageRGB(f, f, nullptr, sx, sy, w, h, pixelSize, range, 0, 11, 22, 33, &box.x0, &box.y0,
                                   &box.x1, &box.y1, 1.0f, 1, 1, 1);
          else
            p_fillImageRGB(f, f, nullptr, sx, sy, w, h, pixelSize, range, 0, 11, 22, 33, &box.x0, &box.y0, &box.x1,
                           &box.y1, 1.0f, 1, 1, 1);
          EXPECT_EQ(box, want);
          int32_t wrong = 0;
          for (size_t i = 0; i < frame.size(); ++i)
            if (frame[i] != expected[i] && ++wrong <= 5)
              ADD_FAILURE() << "byte " << i % size_t(pixelSize) << " of pixel " << i / size_t(pixelSize) % size_t(w)
                            << "," << i / size_t(pixelSize) / size_t(w);
        }
}

// The tracked allocator failing the visited map, or every k-th span record.
struct FailingAllocation {
  static inline size_t visitedBytes = 0;  // an allocation of this size fails
  static inline int32_t every = 0;        // other allocations: every k-th fails (0: none)
  static inline int32_t count = 0;
  static void* calloc(size_t n, size_t size) {
    if (n * size == visitedBytes) return nullptr;
    if (n * size >= 256) return std::calloc(n, size);  // not a span record
    if (every && ++count % every == 0) return nullptr;
    return std::calloc(n, size);
  }
};

// A hard fill writes its enabled bytes and no other: byte 0 and the bytes of channels not
// enabled keep what they held, on runs of every length from 1 pixel to more than a vector.
TEST(FloodFill, HardFillsWriteOnlyTheEnabledBytesOfEachPixel) {
  std::mt19937 random(5);
  for (int32_t width : {1, 2, 3, 5, 7, 8, 9, 17, 33, 67})
    for (int32_t enables = 1; enables < 8; ++enables)
      for (bool boundary : {false, true}) {
        SCOPED_TRACE(std::to_string(width) + " wide, enables " + std::to_string(enables) +
                     (boundary ? ", boundary" : ", range"));
        const int32_t height = 3;
        std::vector<uint8_t> frame(size_t(width) * height * 4);
        for (size_t p = 0; p < frame.size(); p += 4) {
          frame[p] = uint8_t(random());
          for (int b = 1; b <= 3; ++b) frame[p + size_t(b)] = uint8_t(100 + random() % 3);
        }
        const std::vector<uint8_t> before = frame;
        const int32_t e[3] = {enables & 1, enables >> 1 & 1, enables >> 2 & 1};
        int32_t box[4] = {-1, -1, -1, -1};
        // Range 5 takes every pixel; the boundary pick lies far from them all.
        if (boundary)
          p_boundaryFillImageRGB(frame.data(), frame.data(), nullptr, width / 2, 1, width, height, 4, 5, 0, 11, 22,
                                 33, &box[0], &box[1], &box[2], &box[3], 1.0f, e[0], e[1], e[2]);
        else
          p_fillImageRGB(frame.data(), frame.data(), nullptr, width / 2, 1, width, height, 4, 5, 0, 11, 22, 33,
                         &box[0], &box[1], &box[2], &box[3], 1.0f, e[0], e[1], e[2]);
        EXPECT_EQ(box[2], width - 1);
        size_t wrong = 0;
        for (size_t p = 0; p < frame.size(); p += 4) {
          wrong += frame[p] != before[p];
          for (int c = 0; c < 3; ++c) {
            // Arguments red, green, blue: bytes 3, 2, 1 of a pixel.
            const size_t at = p + size_t(3 - c);
            wrong += frame[at] != (e[c] ? uint8_t(11 * (c + 1)) : before[at]);
          }
        }
        EXPECT_EQ(wrong, 0u);
      }
}

TEST(FloodFill, WithoutTheVisitedMapNothingChanges) {
  Keep<PaintSystemAllocator> keep(p_systemAllocator);
  const Maze m = makeMaze(Kind::RgbRange, 12, {false, true, true, true}, 7);
  FailingAllocation::visitedBytes = size_t(m.w) * m.h;
  FailingAllocation::every = 0;
  p_systemAllocator.calloc = FailingAllocation::calloc;
  for (Kind kind : {Kind::RgbRange, Kind::RgbBoundary, Kind::YuvRange, Kind::YuvBoundary, Kind::MatteRange,
                    Kind::MatteBoundary}) {
    SCOPED_TRACE(kindName(kind));
    std::vector<uint8_t> frame = m.frame;
    const std::vector<uint8_t> source = frameOf({0x00FF00}, m.w, m.h);
    EXPECT_EQ(run({kind, m.seedX, m.seedY, 12, 0, {255, 255, 255}, {1, 1, 1}}, frame, &source, m.w, m.h),
              Untouched);
    EXPECT_EQ(frame, m.frame);
  }
}

TEST(FloodFill, LostSpanRecordsOnlyLeaveThePixelsOfTheRegionUnfilled) {
  const Maze m = makeMaze(Kind::RgbRange, 12, {false, true, true, true}, 11);
  const Call call = {Kind::RgbRange, m.seedX, m.seedY, 12, 0, {255, 255, 255}, {1, 1, 1}};
  std::vector<uint8_t> whole = m.frame;
  run(call, whole, nullptr, m.w, m.h);
  auto filled = [&](const std::vector<uint8_t>& f, int32_t i) { return f[4 * size_t(i) + 3] != m.frame[4 * size_t(i) + 3]; };
  int32_t region = 0;
  for (int32_t i = 0; i < m.w * m.h; ++i) region += filled(whole, i);
  ASSERT_GT(region, 50);

  Keep<PaintSystemAllocator> keep(p_systemAllocator);
  p_systemAllocator.calloc = FailingAllocation::calloc;
  FailingAllocation::visitedBytes = 0;
  for (int32_t every : {1, 2, 3, 7}) {
    SCOPED_TRACE("every " + std::to_string(every) + " span record lost");
    FailingAllocation::every = every;
    FailingAllocation::count = 0;
    std::vector<uint8_t> frame = m.frame;
    run(call, frame, nullptr, m.w, m.h);
    int32_t got = 0;
    for (int32_t i = 0; i < m.w * m.h; ++i) {
      if (filled(frame, i) && !filled(whole, i)) ADD_FAILURE() << "pixel " << i << " outside the region filled";
      got += filled(frame, i);
    }
    EXPECT_LT(got, region);
    if (every == 1) {
      // No span at all: the seed run alone.
      const int32_t row = m.seedY * m.w;
      int32_t left = m.seedX, right = m.seedX;
      while (left > 0 && filled(whole, row + left - 1)) --left;
      while (right < m.w - 1 && filled(whole, row + right + 1)) ++right;
      for (int32_t x = left; x <= right; ++x) EXPECT_TRUE(filled(frame, row + x)) << "seed run column " << x;
      EXPECT_EQ(got, right - left + 1);
    }
  }
  FailingAllocation::every = 0;
}

}  // namespace
