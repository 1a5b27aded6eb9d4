// Brush rotation, the rotated-brush cache and resampling; ImageMagick, run on the same
// pictures, is the reference of the 45-degree turn and of the nearest-neighbour resampling.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/home.h"
#include "paint/alloc.h"
#include "paint/brushcache.h"
#include "stroke_fixture.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const char* const Convert = "/usr/bin/convert";
const char* const Compare = "/usr/bin/compare";

// The directory is made on each call, which does nothing when it exists, so whichever test runs
// first can write there. Names are fixed, so a later case overwrites the files of an earlier one.
fs::path scratch(const std::string& name) {
  fs::path dir = fs::path(ZELKO_TEST_TMP) / "paint_image";
  fs::create_directories(dir);
  return dir / name;
}

// The program's error output goes through stderr.txt in the scratch directory and on to errors
// when the caller gives it. The FortyFiveDegrees test reads its measured difference from there.
int run(const std::vector<std::string>& args, std::string* errors = nullptr) {
  return RunProgram(args, scratch("stderr.txt").string(), errors);
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The standard fixes the sequence of mt19937 for a given seed, so the same n and seed give the
// same bytes on every run and platform, and a failure can be repeated.
Bytes randomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& v : b) v = uint8_t(gen());
  return b;
}

// Both programs must be there and executable. The tests that need them skip instead of failing on
// a machine without them.
bool haveMagick() { return access(Convert, X_OK) == 0 && access(Compare, X_OK) == 0; }

std::string size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// A brush with no symmetry: a soft-edged bar off the centre and a dot in one corner, so that a
// wrong direction or mirror of a turn shows.
Bytes testBrush(int w, int h) {
  Bytes b(size_t(w * h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int v = 0;
      // For 64 x 64 the bar covers columns 16 to 47 and rows 32 to 41 at 255, and the dot columns
      // 8 to 15 and rows 8 to 15 at 180.
      if (x >= w / 4 && x < w * 3 / 4 && y >= h / 2 && y < h / 2 + h / 6) v = 255;
      if (x >= w / 8 && x < w / 4 && y >= h / 8 && y < h / 4) v = 180;
      b[size_t(y * w + x)] = uint8_t(v);
    }
  return b;
}

struct Rotated {
  Bytes image;
  int32_t w = 0, h = 0;
};

// Asks p_rotImageSize for the buffer sizes first, then checks that p_rotImage arrives at the width
// and height it foretold. Both buffers start as 0xee, so a pixel the turn failed to write doesn't
// pass for an empty one.
Rotated rotate(const Bytes& source, int32_t w, int32_t h, float angle) {
  const RotatedSize need = p_rotImageSize(w, h, angle);
  Rotated r;
  r.image.assign(size_t(need.destinationBytes), 0xee);
  // At least one byte, because data() of an empty vector may be null, and a turn that needs no
  // work space would then hand over a null pointer.
  Bytes work(size_t(std::max<int64_t>(need.workBytes, 1)), 0xee);
  EXPECT_EQ(p_rotImage(source.data(), r.image.data(), work.data(), w, h, &r.w, &r.h, angle), 1);
  EXPECT_EQ(r.w, need.width);
  EXPECT_EQ(r.h, need.height);
  // The destination may be larger than the picture. Cutting it to w x h lets the callers compare
  // whole vectors and take back() as the last pixel.
  r.image.resize(size_t(r.w) * size_t(r.h));
  return r;
}

// With row 0 at the bottom the 90-degree turn is counter-clockwise: result pixel (x, y) is source
// column y of row h - 1 - x, so the first result row is 4 1. The 270-degree turn takes column w -
// 1 - y of row x, which gives 3 6 first. Both swap width and height.
TEST(RightAngleTurns, MoveEveryPixelAsTheTableSays) {
  const int32_t w = 3, h = 2;
  const Bytes src = {1, 2, 3, 4, 5, 6};  // row 0: 1 2 3, row 1: 4 5 6
  struct Case {
    void (*turn)(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t*, int32_t*);
    int32_t rw, rh;
    Bytes expect;
  } cases[] = {{p_rotImage90, 2, 3, {4, 1, 5, 2, 6, 3}},
               {p_rotImage180, 3, 2, {6, 5, 4, 3, 2, 1}},
               {p_rotImage270, 2, 3, {3, 6, 2, 5, 1, 4}}};
  for (const auto& c : cases) {
    Bytes out(6, 0);
    int32_t rw = 0, rh = 0;
    c.turn(src.data(), out.data(), w, h, &rw, &rh);
    EXPECT_EQ(rw, c.rw);
    EXPECT_EQ(rh, c.rh);
    EXPECT_EQ(out, c.expect);
  }
}

// Each source pixel is split between two destination pixels by the fraction of the shift, and the
// sum is truncated. With 0.5, {10, 20} gives 5, then 5 + 10 = 15, then 10. With 0.25 the first two
// are 7.5 and 17.5, kept as 7 and 17. For -1.5 the first is half of 20 plus half of 30, which is
// 25.
TEST(ShearLine, ShiftsByFractionsAndLeavesTheRestAlone) {
  struct Case {
    Bytes in;
    int32_t m;
    float shift;
    Bytes expect;
  } cases[] = {
      {{10, 20}, 4, 0.5f, {5, 15, 10, 99}},
      {{10, 20}, 4, -0.5f, {15, 10, 99, 99}},
      {{10, 20, 30}, 5, 2.0f, {99, 99, 10, 20, 30}},
      {{10, 20, 30}, 3, -1.0f, {20, 30, 99}},
      {{10, 20, 30}, 2, 0.25f, {7, 17}},          // cut at the destination's end
      {{10, 20, 30}, 4, -1.5f, {25, 15, 99, 99}},  // starts inside the source
      {{10, 20}, 4, 7.5f, {99, 99, 99, 99}},       // wholly past the destination
      {{10, 20}, 4, -3.5f, {99, 99, 99, 99}},      // wholly before it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shift);
    // 99 marks what the shear must not touch. A whole shift such as -1.0 adds no pixel for its
    // zero fraction, so the third entry there is still 99.
    Bytes row(size_t(c.m), 99);
    p_shearRow(c.in.data(), row.data(), int32_t(c.in.size()), c.m, c.shift);
    EXPECT_EQ(row, c.expect);
    // The same along a column of stride 3.
    Bytes column(size_t(c.in.size()) * 3, 0), out(size_t(c.m) * 3, 99);
    for (size_t k = 0; k < c.in.size(); ++k) column[k * 3] = c.in[k];
    p_shearColumn(column.data(), out.data(), int32_t(c.in.size()), c.m, c.shift, 3);
    // Only every third byte belongs to the column. The byte after each entry must keep its 99, or
    // the shear would spill into the neighbouring columns of a brush.
    for (int32_t p = 0; p < c.m; ++p) {
      EXPECT_EQ(out[size_t(p) * 3], c.expect[size_t(p)]) << p;
      EXPECT_EQ(out[size_t(p) * 3 + 1], 99);
    }
  }
}

TEST(RotateImage, SnapsNearCopiesAndRightAngles) {
  const int32_t w = 8, h = 6;
  const Bytes src = randomBytes(size_t(w * h), 7);
  // Angles a few degrees from a full turn, on either side and also negative, give an exact copy at
  // the source size. Random pixels make even a shift by one pixel show.
  for (float a : {3.0f, 358.0f, -4.0f}) {
    const Rotated r = rotate(src, w, h, a);
    EXPECT_EQ(r.w, w);
    EXPECT_EQ(r.h, h);
    EXPECT_EQ(r.image, src) << a;
  }
  // The plain quarter turn serves as the expected picture for 92 degrees, which has to snap to 90
  // and not go through the shears.
  Bytes turned(src.size());
  int32_t tw, th;
  p_rotImage90(src.data(), turned.data(), w, h, &tw, &th);
  const Rotated r92 = rotate(src, w, h, 92);
  EXPECT_EQ(r92.w, tw);
  EXPECT_EQ(r92.image, turned);
  // -90 is not snapped: a 270-degree pre-turn with a residual of 0 through the three shears,
  // exact on even sizes.
  p_rotImage270(src.data(), turned.data(), w, h, &tw, &th);
  const Rotated rm90 = rotate(src, w, h, -90);
  EXPECT_EQ(rm90.w, tw);
  EXPECT_EQ(rm90.h, th);
  EXPECT_EQ(rm90.image, turned);
  // A single pixel is copied at any angle.
  const Rotated one = rotate(Bytes{42}, 1, 1, 33);
  EXPECT_EQ(one.image, Bytes{42});
}

TEST(RotateImage, EvenSizesAndCentredResult) {
  struct Case {
    int32_t w, h;
    float angle;
    int32_t rw, rh;
  } cases[] = {{64, 64, 45, 92, 92}, {64, 64, -45, 92, 92}, {31, 17, 30, 36, 32}, {40, 20, 120, 38, 46}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    const Rotated r = rotate(Bytes(size_t(c.w * c.h), 200), c.w, c.h, c.angle);
    EXPECT_EQ(r.w, c.rw);
    EXPECT_EQ(r.h, c.rh);
    // The centre of a uniform image stays full; the corners of the result are empty.
    EXPECT_GE(r.image[size_t(r.h / 2 * r.w + r.w / 2)], 199);
    EXPECT_EQ(r.image[0], 0);
    EXPECT_EQ(r.image.back(), 0);
  }
}

TEST(RotateImage, FortyFiveDegreesAgreesWithImageMagick) {
  if (!haveMagick()) GTEST_SKIP() << "ImageMagick missing";
  const int32_t w = 64, h = 64;
  const Bytes brush = testBrush(w, h);
  const Rotated r = rotate(brush, w, h, 45);
  ASSERT_EQ(r.w, 92);
  ASSERT_EQ(r.h, 92);
  // Rows are written from row 0 first, so our counter-clockwise turn with rows bottom to top
  // is ImageMagick's clockwise one.
  const fs::path in = scratch("brush.gray"), ours = scratch("ours45.gray"), theirs = scratch("theirs45.gray");
  writeBytes(in, brush);
  writeBytes(ours, r.image);
  // Raw grey files have no header, so the size and depth are given on the command line. The first
  // +repage drops the offset that the rotation leaves, so the centred crop is measured on the
  // picture itself. The black background matches the zero corners of our own result.
  ASSERT_EQ(run({Convert, "-size", size(w, h), "-depth", "8", "gray:" + in.string(), "-background", "black",
                 "-rotate", "45", "+repage", "-gravity", "center", "-crop", "92x92+0+0", "+repage", "-depth", "8",
                 "gray:" + theirs.string()}),
            0);
  // A crop of a smaller picture would give fewer bytes, and the comparison below would then read a
  // broken raw file.
  ASSERT_EQ(readBytes(theirs).size(), r.image.size());
  std::string errors;
  // The exit status is left unchecked because compare also returns non-zero when the pictures
  // merely differ. The metric is printed on the error output, and null: throws the difference
  // picture away.
  run({Compare, "-metric", "RMSE", "-size", "92x92", "-depth", "8", "gray:" + ours.string(),
       "gray:" + theirs.string(), "null:"},
      &errors);
  // "absolute (normalised)"
  const size_t open = errors.find('(');
  ASSERT_NE(open, std::string::npos) << errors;
  // The normalised value runs from 0 to 1, so 0.02 allows a root mean square difference of about 5
  // levels of 255, room for the different filtering of the two programs.
  EXPECT_LT(std::stod(errors.substr(open + 1)), 0.02) << errors;
}

class BrushCache : public testing::Test {
 protected:
  // The cache is global, so it is dropped after each test, also when an assertion ended the test
  // early. Otherwise the next test would start with another step's entries.
  void TearDown() override { p_disposeBrushCache(); }
};

TEST_F(BrushCache, AnglesWrapIntoTheEntries) {
  p_allocateBrushCache(10);
  ASSERT_NE(brushCache, nullptr);
  int32_t w = -1, h = -1;
  EXPECT_EQ(p_getBrushCache(10, 0, &w, &h), nullptr);  // nothing valid yet
  // Entry i gets a picture i + 1 wide and 1 high, so the width alone tells which entry a lookup
  // found.
  for (int32_t i = 0; i < 36; ++i) {
    const Bytes image(size_t(i + 1), uint8_t(i));
    p_addBrushCache(10, i * 10, image.data(), i + 1, 1);
  }
  struct Case {
    // The angle is first brought into 0 to 359, then divided by the step and truncated: -5 becomes
    // 355 and entry 35, 725 becomes 5 and entry 0, and 95 falls to entry 9 without rounding up.
    int32_t angle, entry;
  } cases[] = {{-5, 35}, {365, 0}, {0, 0}, {359, 35}, {-360, 0}, {725, 0}, {95, 9}};
  for (const auto& c : cases) {
    const uint8_t* got = p_getBrushCache(10, c.angle, &w, &h);
    // The lookup returns the entry's own image, not a copy, so the pointer is good only as long as
    // the cache is.
    ASSERT_EQ(got, brushCache[c.entry].image) << c.angle;
    EXPECT_EQ(w, c.entry + 1);
    EXPECT_EQ(h, 1);
  }
  // add does not bring the angle into range.
  const Bytes image(4, 1);
  // Had these two angles wrapped, entries 35 and 0 would now be 2 wide. They keep their widths of
  // 36 and 1, so an angle outside the range is dropped.
  p_addBrushCache(10, -10, image.data(), 2, 2);
  p_addBrushCache(10, 360, image.data(), 2, 2);
  EXPECT_EQ(brushCache[35].width, 36);
  EXPECT_EQ(brushCache[0].width, 1);
  p_clearBrushCache(10);
  EXPECT_EQ(p_getBrushCache(10, 95, &w, &h), nullptr);
  // A step of 0 leaves the cache in place.
  BrushCacheEntry* before = brushCache;
  p_allocateBrushCache(0);
  EXPECT_EQ(brushCache, before);
  // A step other than the cache's never reaches past its end.
  EXPECT_EQ(p_getBrushCache(1, 359, &w, &h), nullptr);
  p_disposeBrushCache();
  EXPECT_EQ(brushCache, nullptr);
  EXPECT_EQ(p_getBrushCache(10, 0, &w, &h), nullptr);
}

TEST_F(BrushCache, LoadsEveryStepAndReportsItsSizeUnderDebug) {
  Restore<int32_t> debug(Debug);
  Debug = 1;
  testing::internal::CaptureStdout();
  p_allocateBrushCache(5);
  const std::string out = testing::internal::GetCapturedStdout();
  char expect[64];
  // A step of 5 makes 360 / 5 = 72 entries, and the message gives their total size in units of
  // 1048576 bytes.
  std::snprintf(expect, sizeof expect, "Brush rotation memory %.2f MB\n", 72.0 * sizeof(BrushCacheEntry) / 1048576.0);
  EXPECT_EQ(out, expect);
  Debug = 0;
  // A square brush of 130 fits an entry at every angle.
  const int32_t side = 130;
  const Bytes brush = testBrush(side, side);
  // One work buffer, sized for 45 degrees, serves every angle of the load. At that angle the 130
  // square grows to 184 x 184.
  Bytes work(size_t(p_rotImageSize(side, side, 45).workBytes));
  p_loadBrushCache(5, brush.data(), work.data(), side, side);
  for (int32_t i = 0; i < 72; ++i) {
    SCOPED_TRACE(i);
    int32_t w, h;
    const uint8_t* got = p_getBrushCache(5, i * 5, &w, &h);
    ASSERT_NE(got, nullptr);
    // Each entry must equal a fresh rotation at its own angle, which catches both an entry filed
    // under the wrong index and work data carried over from the angle before.
    const Rotated r = rotate(brush, side, side, float(i * 5));
    ASSERT_EQ(w, r.w);
    ASSERT_EQ(h, r.h);
    EXPECT_EQ(0, std::memcmp(got, r.image.data(), r.image.size()));
  }
}

// A picture that doesn't fit leaves its entry invalid, so the lookup returns null and never a
// cut-off brush. The 300 square is too large even unturned, and both ways in, loading and adding,
// refuse it.
TEST_F(BrushCache, BrushTooLargeForAnEntryIsNotCached) {
  p_allocateBrushCache(45);
  const int32_t side = 300;
  const Bytes brush = testBrush(side, side);
  Bytes work(size_t(p_rotImageSize(side, side, 45).workBytes));
  p_loadBrushCache(45, brush.data(), work.data(), side, side);
  int32_t w, h;
  for (int32_t a = 0; a < 360; a += 45) EXPECT_EQ(p_getBrushCache(45, a, &w, &h), nullptr) << a;
  p_addBrushCache(45, 0, brush.data(), side, side);
  EXPECT_EQ(p_getBrushCache(45, 0, &w, &h), nullptr);
  // One that fits at some angles only is cached at those.
  const int32_t mid = 170;
  // Fitting is decided angle by angle. The 170 square keeps its size at 0 and 90 degrees but needs
  // 242 x 242 at 45, so that entry alone among the three checked stays empty.
  const Bytes medium = testBrush(mid, mid);
  Bytes work2(size_t(p_rotImageSize(mid, mid, 45).workBytes));
  p_loadBrushCache(45, medium.data(), work2.data(), mid, mid);
  EXPECT_NE(p_getBrushCache(45, 0, &w, &h), nullptr);
  EXPECT_NE(p_getBrushCache(45, 90, &w, &h), nullptr);
  EXPECT_EQ(p_getBrushCache(45, 45, &w, &h), nullptr);
}

// The bytes of a pixel run blue, green, red, with alpha in front when there are four. Grey is the
// truncated luminance: red alone gives 0.299 x 255 = 76 and green alone 149, while alpha takes no
// part. Going from 3 to 4 bytes sets alpha to 0.
TEST(ResizeImage, ConvertsPixelSizes) {
  struct Case {
    Bytes in;
    int32_t from, to;
    Bytes expect;
  } cases[] = {
      {{0, 0, 255}, 3, 1, {76}},
      {{255, 255, 255}, 3, 1, {255}},
      {{9, 0, 0, 255}, 4, 1, {76}},
      {{0, 255, 0}, 3, 1, {149}},
      {{77}, 1, 4, {77, 77, 77, 77}},
      {{77}, 1, 3, {77, 77, 77}},
      {{1, 2, 3}, 3, 4, {0, 1, 2, 3}},
      {{4, 1, 2, 3}, 4, 3, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    // 2 x 1 to 1 x 1, so that the conversion runs on the sampling path.
    Bytes in = c.in;
    // The source pixel is doubled, so the result is the same whichever of the two the sampling
    // picks.
    in.insert(in.end(), c.in.begin(), c.in.end());
    Bytes out(c.expect.size(), 0xee);
    EXPECT_EQ(p_resizeImage(in.data(), 2, 1, c.from, out.data(), 1, 1, c.to), 1);
    EXPECT_EQ(out, c.expect);
  }
}

// Source pixel (x, y) holds 4y + x. Destination pixel (x, y) is taken from (2x, 2y) with no
// averaging, which gives 0, 2, 8 and 10.
TEST(ResizeImage, HalvingPicksEvenColumnsAndRows) {
  Bytes in(16);
  for (int i = 0; i < 16; ++i) in[size_t(i)] = uint8_t(i);
  Bytes out(4, 0);
  ASSERT_EQ(p_resizeImage(in.data(), 4, 4, 1, out.data(), 2, 2, 1), 1);
  EXPECT_EQ(out, (Bytes{0, 2, 8, 10}));
}

TEST(ResizeImage, BadArgumentsWriteNothing) {
  const Bytes in(64, 5);
  // The cases cover zero and negative sides on either picture and pixel sizes other than 1, 3 and
  // 4 on either side. The return value is 0 and the destination keeps its filling.
  struct Case {
    int32_t sw, sh, sb, dw, dh, db;
  } cases[] = {{0, 4, 1, 2, 2, 1}, {4, -1, 1, 2, 2, 1}, {4, 4, 1, 2, 0, 1}, {4, 4, 2, 2, 2, 1},
               {4, 4, 1, 2, 2, 2}, {4, 4, 1, 4, 4, 5}, {4, 4, 0, 2, 2, 1}};
  for (const auto& c : cases) {
    Bytes out(64, 0xee);
    EXPECT_EQ(p_resizeImage(in.data(), c.sw, c.sh, c.sb, out.data(), c.dw, c.dh, c.db), 0);
    EXPECT_EQ(out, Bytes(64, 0xee));
  }
  // The same size and pixel size is a plain copy.
  Bytes out(16, 0);
  const Bytes src = randomBytes(16, 3);
  EXPECT_EQ(p_resizeImage(src.data(), 2, 2, 4, out.data(), 2, 2, 4), 1);
  EXPECT_EQ(out, src);
}

TEST(ResizeImage, NoMemoryForTheColumnTableRaises405) {
  const PaintSystemAllocator saved = p_systemAllocator;
  Restore<PaintSystemAllocator> allocator(p_systemAllocator);
  p_systemAllocator.calloc = [](size_t, size_t) -> void* { return nullptr; };
  const Bytes in(4, 1);
  // Wider than any table so far: the table is kept for the process, this test's runs included.
  static int32_t width = 99989;
  width += 10;
  Bytes out(size_t(width) + 1);
  try {
    p_resizeImage(in.data(), 2, 2, 1, out.data(), width, 1, 1);
    ADD_FAILURE() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 405);
  }
  // The allocator is put back here, inside the test, because the same call has to work next. A
  // failed allocation must not leave the table recorded as large enough.
  p_systemAllocator = saved;
  EXPECT_EQ(p_resizeImage(in.data(), 2, 2, 1, out.data(), width, 1, 1), 1);
}

TEST(ResizeImage, AgreesWithImageMagickSample) {
  if (!haveMagick()) GTEST_SKIP() << "ImageMagick missing";
  struct Case {
    int32_t sw, sh, dw, dh, bytes;
  } cases[] = {{4, 4, 2, 2, 1},     {97, 61, 40, 23, 1},  {40, 23, 97, 61, 3},   {64, 48, 33, 71, 4},
               {720, 486, 512, 389, 3}, {2048, 1556, 720, 486, 4}, {2048, 1556, 720, 486, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(size(c.sw, c.sh) + " to " + size(c.dw, c.dh) + " of " + std::to_string(c.bytes));
    const Bytes src = randomBytes(size_t(c.sw) * size_t(c.sh) * size_t(c.bytes), uint32_t(c.dw));
    Bytes ours(size_t(c.dw) * size_t(c.dh) * size_t(c.bytes));
    ASSERT_EQ(p_resizeImage(src.data(), c.sw, c.sh, c.bytes, ours.data(), c.dw, c.dh, c.bytes), 1);
    // The sampling does not look at the channels, so a raw format of the same pixel size serves.
    const std::string format = c.bytes == 1 ? "gray:" : c.bytes == 3 ? "rgb:" : "rgba:";
    const fs::path in = scratch("sample_in"), out = scratch("sample_out");
    writeBytes(in, src);
    // ImageMagick's offset 0 takes a hair less than the sample point, one pixel short where it
    // falls exactly on a source pixel; a millionth of a pixel puts it on the pixel's edge.
    ASSERT_EQ(run({Convert, "-size", size(c.sw, c.sh), "-depth", "8", format + in.string(), "-define",
                   "sample:offset=0.0001", "-sample", size(c.dw, c.dh) + "!", "-depth", "8", format + out.string()}),
              0);
    // Compared with == inside EXPECT_TRUE, so a failure doesn't print pictures of up to 1.4
    // million bytes.
    EXPECT_TRUE(readBytes(out) == ours);
  }
}

}  // namespace

// Tables and small image tools.
#include "paint/buffers.h"
#include "paint/lookup.h"
#include "paint/palette.h"
#include "shell/library.h"
#include "shell/viewer.h"
#include "tests/paint/canvas_screen.h"

namespace {

// The quotient is truncated and then kept in eight bits: 65279 / 255 gives 255, 65280 / 255 = 256
// wraps to 0, and 131071 / 255 = 514 wraps to 2.
TEST(DivideLookup, DividesBy255InEightBits) {
  p_buildDivideLookup();
  struct Case {
    int32_t i, v;
  } cases[] = {{65025, 255}, {254, 0}, {255, 1}, {65280, 0}, {65279, 255}, {131071, 2}, {510, 2}};
  for (const auto& c : cases) EXPECT_EQ(dividelut[c.i], c.v) << c.i;
  dividelut[255] = 9;  // built once: a second call leaves it
  p_buildDivideLookup();
  EXPECT_EQ(dividelut[255], 9);
  // The table is shared by the whole process, and since it is never rebuilt, the right value has
  // to be put back by hand.
  dividelut[255] = 1;
}

// The index is mask strength x 256 + picture value, and the colour holds red in its low byte, then
// green, then blue. Strength 0 leaves the picture as it is and 255 gives the mask colour alone.
TEST(MaskLookup, TintsByTheMaskColourAtFullOrHalfStrength) {
  p_buildMaskLookup(0x0000ff, 0);
  EXPECT_EQ(maskluInit, 1);
  for (int v = 0; v < 256; ++v) {
    ASSERT_EQ(masklur[255 * 256 + v], 255) << v;
    ASSERT_EQ(masklug[255 * 256 + v], 0) << v;
    ASSERT_EQ(masklub[255 * 256 + v], 0) << v;
    ASSERT_EQ(masklur[v], v) << v;
    ASSERT_EQ(masklug[v], v) << v;
  }
  // Between the ends the two are mixed by weights that add up to 255: (0 x 128 + 127 x 200) / 255
  // = 99.
  EXPECT_EQ(masklug[128 * 256 + 200], (0 * 128 + 127 * 200) / 255);
  p_buildMaskLookup(0x0000ff, 1);
  // In mode 1 even full strength weighs the mask by 127 and the picture by 128, so the picture
  // still shows: red over 0 gives 127, and green 255 falls to 128.
  EXPECT_EQ(masklur[255 * 256 + 0], 127);
  EXPECT_EQ(masklug[255 * 256 + 255], (128 * 255) / 255);
  p_buildMaskLookup(0x804020, 7);  // other modes as 0
  EXPECT_EQ(masklur[255 * 256 + 9], 0x20);
  EXPECT_EQ(masklug[255 * 256 + 9], 0x40);
  EXPECT_EQ(masklub[255 * 256 + 9], 0x80);
}

TEST(MonochromeMask, SpreadsRedIntoBlueAndGreen) {
  paint_test::Keep<int32_t> pixels(FramePixelSize);
  // The count is in pixels of four bytes, so three pixels end at byte 12 and the 99s behind them
  // must stay. In each pixel the last byte is copied over the two before it, and the first is
  // kept.
  FramePixelSize = 3;
  Bytes frame = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 99, 99, 99, 99};
  p_monochromeMask(frame.data());
  EXPECT_EQ(frame, (Bytes{1, 4, 4, 4, 5, 8, 8, 8, 9, 12, 12, 12, 99, 99, 99, 99}));
  p_monochromeMask(nullptr);
}

class Luminance : public canvas_test::CanvasScreen {
 protected:
  paint_test::Keep<int32_t> kacbuf{GraphicsAcbuf};
  paint_test::Keep<uint8_t*> ktmp{PaintTmp2};
  paint_test::Keep<int32_t> kpixels{FramePixelSize};
  std::vector<uint8_t> tmp_;
  void SetUp() override {
    CanvasScreen::SetUp();
    // The work buffer takes four bytes for each pixel of the frame size in force after the base
    // set-up. PaintTmp2 only borrows it from tmp_.
    FramePixelSize = int32_t(FrameWidth) * FrameHeight;
    tmp_.assign(size_t(FramePixelSize) * 4, 0);
    PaintTmp2 = tmp_.data();
  }
};

TEST_F(Luminance, GreenTurnsGreyOnBothPathsInsideTheImageOnly) {
  for (int32_t acc : {1, 0}) {
    SCOPED_TRACE(acc);
    GraphicsAcbuf = acc;
    // All channels are opened for writing, alpha included, or the clear would not store the 0x80
    // that is checked below.
    wmpack(0xffffffff);
    cpack(0x8000ff00);  // green, alpha 0x80
    clear();
    cpack(0x400000ff);  // a red pixel outside the image rectangle
    rectfi(Screencoord(PaintImageBufferX - 2), 3, Screencoord(PaintImageBufferX - 2), 3);
    const auto before = screen(0, 0, SW - 1, SH - 1);
    p_lumBuffer(SRC_FRONT);
    const auto after = screen(0, 0, SW - 1, SH - 1);
    for (int y = 0; y < SH; ++y)
      for (int x = 0; x < SW; ++x) {
        const uint32_t p = after[size_t(y) * SW + size_t(x)], b = before[size_t(y) * SW + size_t(x)];
        const bool inside = x >= PaintImageBufferX && x <= PaintImageBufferXX && y >= PaintImageBufferY &&
                            y <= PaintImageBufferYY;
        if (!inside) {
          ASSERT_EQ(p, b) << x << "," << y;
          continue;
        }
        ASSERT_EQ(p >> 24, b >> 24) << x << "," << y;  // alpha kept
        // Green alone has a luminance of 0.587 x 255 = 149.7. The tolerance of 1 lets the two
        // paths round differently.
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(int((p >> (8 * k)) & 0xff), 150, 1) << x << "," << y << " " << k;
      }
  }
}

TEST(PaletteProxy, EnlargesThePictureAndLaysTheSwatchesAbove) {
  paint_test::Keep<int16_t> kw(FrameWidth), kh(FrameHeight);
  paint_test::Keep<void*> kip(IP_Buffer);
  FrameWidth = 720, FrameHeight = 486;
  Bytes frame(size_t(720) * 486 * 4, 0);
  IP_Buffer = frame.data();
  Bytes palette(PaletteDataBytes, 0);
  // Word n holds n, 2n and 3n in its three colour bytes. The largest is 3 x 61 = 183, so no byte
  // carries into the next and each swatch can be told by its colour.
  for (int n = 2; n < 62; ++n) px::store32(&palette[size_t(n) * 4], uint32_t(0x00010203 * n) | 0xff000000);
  const int w = 100, h = 50;
  const size_t row = px::rowBytes(w, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &palette[1024 + size_t(y) * row + size_t(x) * 3];
      // Each pixel stores its own column and row, so a pixel read from the frame tells which
      // source pixel it was enlarged from.
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 200;
    }
  const fs::path name = scratch("palette.palette");
  // The edges are inclusive, hence the - 1. The x pair is given with the higher edge first, and
  // the result must still be 100 wide.
  p_makePaletteProxy(int16_t(10 + w - 1), 10, 20, int16_t(20 + h - 1), palette.data(), name.c_str());
  // k = 4: 400 x 200, swatches 36 x 29; x0 = 160, y0 = (486 - 200 - 174 - 44) / 2 = 34.
  const size_t frow = px::rowBytes(720, 24);
  auto at = [&](int x, int y) {
    const uint8_t* p = &frame[size_t(y) * frow + size_t(x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const uint32_t back = ViewingGetBackColor();
  const std::vector<int> bg = {int((back >> 16) & 0xff), int((back >> 8) & 0xff), int(back & 0xff)};
  EXPECT_EQ(at(0, 0), bg);
  EXPECT_EQ(at(159, 34), bg);
  EXPECT_EQ(at(160, 34), (std::vector<int>{0, 0, 200}));
  EXPECT_EQ(at(163, 37), (std::vector<int>{0, 0, 200}));
  EXPECT_EQ(at(164, 37), (std::vector<int>{1, 0, 200}));
  EXPECT_EQ(at(160 + 399, 34 + 199), (std::vector<int>{99, 49, 200}));
  EXPECT_EQ(at(160 + 400, 34), bg);
  // Swatch (c, r) has palette word 2 + 6c + r at (160 + 40c, 34 + 220 + 33r), 36 x 29.
  auto swatch = [&](int c, int r) {
    // The words run through the six rows of a column before going on to the next column: swatch
    // (3, 2) is word 2 + 18 + 2 = 22, coloured 22, 44, 66.
    const int n = 2 + 6 * c + r;
    return std::vector<int>{(n * 1) & 0xff, (n * 2) & 0xff, (n * 3) & 0xff};
  };
  for (auto [c, r] : {std::pair{0, 0}, {9, 5}, {3, 2}}) {
    SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
    const int x = 160 + 40 * c, y = 254 + 33 * r;
    EXPECT_EQ(at(x, y), swatch(c, r));
    // The last pixel of the swatch, followed by the first ones beyond it on each side, pins its
    // size at exactly 36 x 29.
    EXPECT_EQ(at(x + 35, y + 28), swatch(c, r));
    EXPECT_EQ(at(x + 36, y), bg);
    EXPECT_EQ(at(x, y + 29), bg);
  }
  EXPECT_EQ(at(160, 234 + 19), bg);  // the gap of 20 above the picture
}


}  // namespace

// ---------------------------------------------------------------------------------------------
// The flip book, on a 40 x 30 partition of twenty-two picture frames and a 160 x 120 screen, with a
// scripted F key and a retrace counter that each paced swap steps to the period it waits for.

#include "base/eval.h"
#include "desktop/desktop.h"
#include "desktop/play.h"
#include "frames/frames.h"
#include "paint/entry.h"
#include "paint/show.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "platform/irisgl/retrace.h"
#include "tests/zevezazave/fixtures.h"
#include "zevezazave/frameRefMap.h"

namespace {

using paint_test::Keep;

struct Swap {
  int32_t frame;     // PaintFrameNumeric while the picture swapped in was drawn
  int red;           // red of the picture swapped in
  int64_t interval;  // retraces since the swap before
};

// The recording and the clock are static because setRetraceSource takes plain functions, which
// have no fixture to reach. They outlive a test, so SetUp and play start them afresh.
class FlipBook : public VolumeFixture {
 protected:
  static constexpr int SW = 160, SH = 120, W = 40, H = 30, Frames = 10;
  static inline std::vector<Swap> swaps;
  static inline double now = 0;
  static inline int64_t lastPeriod = 0;
  static inline size_t releaseAt = 0;  // the key is let go during this swap (1 the first)

  static double retrace() { return now; }
  // Stands in for the wait for a retrace: the clock jumps to the period asked for, so nothing here
  // depends on real time. The back buffer is read before the swap, while it holds the picture
  // about to be shown, at a point inside the image.
  static void reach(int64_t period) {
    uint32_t pixel = 0;
    readsource(SRC_BACK);
    lrectread(Screencoord(PaintImageBufferX + 5), Screencoord(PaintImageBufferY + 5),
              Screencoord(PaintImageBufferX + 5), Screencoord(PaintImageBufferY + 5), &pixel);
    swaps.push_back({PaintFrameNumeric.Value, int(reinterpret_cast<uint8_t*>(&pixel)[3]), period - lastPeriod});
    lastPeriod = period;
    now = double(period);
    // The count already includes this swap, so releaseAt is counted from 1. The key goes up at an
    // exact swap, and the frames played after it can be foretold.
    if (swaps.size() == releaseAt) irisgl::detail::pushEvent(FKEY, 0);
  }

  Keep<int16_t> kfw{FrameWidth}, kfh{FrameHeight}, kcx{PaintFrameBufferX}, kcxx{PaintFrameBufferXX},
      kcy{PaintFrameBufferY}, kcyy{PaintFrameBufferYY}, kcw{PaintFrameBufferWidth}, kch{PaintFrameBufferHeight};
  Keep<int16_t> kmx16{MenuFrameCenterX}, kmy16{MenuFrameCenterY};
  Keep<int32_t> ksx{ScreenMAX_X}, ksy{ScreenMAX_Y}, ktiles{Tiles}, ktile{TileCurrent}, krgb{GraphicsRGB},
      kgmx{GraphicsMaxX}, kgmy{GraphicsMaxY}, kwin{WindowGID}, kzoom{PaintZoomNumeric.Value}, kmask{MaskMode},
      kframe{PaintFrameNumeric.Value}, kframes{PaintFramesNumeric.Value}, krate{PaintFrameRateNumeric.Value},
      kalloc{DestinationClipAllocated}, kwide{PaintWideScreen};
  Keep<int32_t*> kff{FrontFrames};
  Keep<ClipFrame*> kfp{FrontFramePtr};
  Keep<const SwapIntervalEntry*> ktable{SwapInterval};
  Keep<void*> kip{IP_Buffer};

  void SetUp() override {
    VolumeFixture::SetUp();
    openVolumeOf(FramesDataFrames + 22, W, H);
    // A fatal assertion inside openVolumeOf returns only from that function, so SetUp has to stop
    // by itself before it uses the volume.
    if (HasFatalFailure()) return;
    ZevezAzavePartition = 0;
    FramesMainPid = getpid();
    ScreenMAX_X = SW - 1, ScreenMAX_Y = SH - 1;
    MenuFrameCenterX = SW / 2, MenuFrameCenterY = SH / 2;
    Tiles = 0;
    FramesSetGeometry(1);
    ASSERT_EQ(FrameWidth, W);
    ip_.assign(std::max(size_t(FramePageSize), FrameTransferSize()), 0);
    IP_Buffer = ip_.data();
    // Frame f of the front clip is red 20 f, green 7, blue 100 + f.
    entries_.assign(Frames, ClipFrame{});
    Bytes picture(FrameTransferSize());
    for (int f = 1; f <= Frames; ++f) {
      for (int i = 0; i < W * H; ++i)
        picture[size_t(i) * 3] = uint8_t(100 + f), picture[size_t(i) * 3 + 1] = 7, picture[size_t(i) * 3 + 2] = uint8_t(20 * f);
      entries_[size_t(f - 1)].No = allocFreeFrame();
      WriteFrame(entries_[size_t(f - 1)].No, picture.data());
    }
    frontCount_ = Frames;
    FrontFramePtr = entries_.data();
    FrontFrames = &frontCount_;
    DestinationClipAllocated = 0;
    PaintFramesNumeric.Value = Frames;
    for (auto& b : buffers_) b.assign(size_t(FrameBufferSize), 0);
    // The flip book gets plain pointers, and the buffers themselves stay with the fixture.
    for (int i = 0; i < PaintFlipBuffers; ++i) lent_[i] = buffers_[i].data();

    gid_ = OffscreenWindowOpen(SW, SH, "flip book");
    ASSERT_GT(gid_, 0);
    WindowGID = gid_;
    GraphicsMaxX = SW - 1, GraphicsMaxY = SH - 1;
    GraphicsRGB = 1;
    // The half-pixel offset puts whole coordinates on pixel centres.
    ortho2(-0.5f, SW - 0.5f, -0.5f, SH - 0.5f);
    PaintWideScreen = 0;
    PaintFrameBufferX = 0, PaintFrameBufferXX = SW - 1, PaintFrameBufferY = 0, PaintFrameBufferYY = SH - 1;
    PaintFrameBufferWidth = SW, PaintFrameBufferHeight = SH;
    PaintZoomNumeric.Value = 1;
    TileCurrent = 1;
    p_setImageBufferCoord();
    MaskMode = 0;
    swaps.clear();
    now = 1000, lastPeriod = 1000;
    // Comes last, with the clock and lastPeriod both at 1000, so no swap of the set-up is recorded
    // and the first interval counts from here.
    irisgl::setRetraceSource(retrace, reach);
  }
  void TearDown() override {
    irisgl::setRetraceSource(nullptr);
    // A key still held, as after a flip book that never swapped, must not reach the next test.
    irisgl::detail::pushEvent(FKEY, 0);
    if (gid_ > 0) winclose(gid_);
    VolumeFixture::TearDown();
  }

  // Plays with the key held from the start and let go during swap `release`.
  std::vector<Swap> play(int32_t frame, int32_t reach, int32_t mode, size_t release) {
    swaps.clear();
    releaseAt = release;
    irisgl::detail::pushEvent(FKEY, 1);
    PaintFrameNumeric.Value = frame;
    p_flipBook(frame, reach, 30, FKEY, MaskColor, 0, mode, lent_, nullptr, nullptr);
    EXPECT_EQ(PaintFrameNumeric.Value, frame);
    return swaps;
  }

  std::vector<ClipFrame> entries_;
  int32_t frontCount_ = 0;
  Bytes ip_;
  Bytes buffers_[PaintFlipBuffers];
  uint8_t* lent_[PaintFlipBuffers] = {};
  int32_t gid_ = 0;
};

TEST_F(FlipBook, PlaysTheWindowUntilTheKeyIsUpAndTheCurrentFrameShowsAgain) {
  struct Case {
    int32_t frame, reach, mode;
    size_t release;
    std::vector<int32_t> shown;
  } cases[] = {
      {1, 2, 0, 7, {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1}},  // the window moves up to 1 .. 5
      {9, 2, 0, 4, {7, 8, 9, 10, 7, 8, 9}},             // 7 .. 11 is cut to the ten frames
      {5, 2, 0, 3, {3, 4, 5}},                          // up at the current frame: it stops there
      {5, 2, 0, 1, {3, 4, 5}},
      {3, 2, 1, 1, {3}},                                // mode 1: 3 .. 7
      {3, 2, 1, 2, {3, 4, 5, 6, 7, 3}},
      {3, 2, 2, 1, {1, 2, 3}},                          // mode 2: -1 .. 3 moved up to 1 .. 5
      {5, 4, 0, 1, {1, 2, 3, 4, 5}},                    // reach 4: 1 .. 9
      {10, 1, 1, 1, {10}},                              // 10 .. 12 cut to 10
  };
  // After the release the flip book plays on, round the end of the window if need be, until it
  // shows the current frame. For frame 9 the key goes up at the fourth swap, on frame 10, so 7, 8
  // and 9 still follow. A window that starts below 1 is moved, but one that ends past 10 is cut.
  for (const Case& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.frame) + " reach " + std::to_string(c.reach) + " mode " +
                 std::to_string(c.mode) + " release " + std::to_string(c.release));
    const std::vector<Swap> got = play(c.frame, c.reach, c.mode, c.release);
    std::vector<int32_t> frames, reds, want;
    // The number and the red are checked apart, since the right frame number could still go with
    // another frame's picture.
    for (const Swap& s : got) frames.push_back(s.frame), reds.push_back(s.red);
    for (int32_t f : c.shown) want.push_back(20 * f);
    EXPECT_EQ(frames, c.shown);
    EXPECT_EQ(reds, want);  // each frame's own picture
  }
}

// While the mask is painted each frame shows with its own mask laid over it; the masks come
// from the mask clip (here the matte clip): full on odd frames, clear on even ones.
TEST_F(FlipBook, InMaskModeOneEachFrameShowsWithItsMask) {
  Keep<int32_t> kclip(PaintClipSelect), ktransp(PaintShowTransp);
  Keep<uint32_t> kcolour(MaskColor);
  Keep<int32_t*> kmf(MatteFrames);
  Keep<ClipFrame*> kmp(MatteFramePtr);
  std::vector<ClipFrame> masks(Frames);
  Bytes picture(FrameTransferSize());
  for (int f = 1; f <= Frames; ++f) {
    std::fill(picture.begin(), picture.end(), uint8_t(f % 2 ? 255 : 0));
    masks[size_t(f - 1)].No = allocFreeFrame();
    WriteFrame(masks[size_t(f - 1)].No, picture.data());
  }
  int32_t count = Frames;
  MatteFramePtr = masks.data(), MatteFrames = &count;
  PaintClipSelect = PAINT_FRONT_MATTE_CLIP;
  MaskMode = 1, PaintShowTransp = 0, MaskColor = 0x008080C8;
  Bytes destMask(size_t(FrameBufferSize), 0), mask(size_t(FrameBufferSize), 0);
  swaps.clear();
  releaseAt = 3;
  irisgl::detail::pushEvent(FKEY, 1);
  // The window is 2 to 4 and the key goes up on frame 4, so 2 and 3 follow. Frame 3 is fully
  // masked and shows the mask's red 0xC8 in place of its own 60, while frames 2 and 4 keep 40 and
  // 80.
  p_flipBook(3, 1, 30, FKEY, MaskColor, 1, 0, lent_, destMask.data(), mask.data());
  std::vector<int> reds;
  for (const Swap& sw : swaps) reds.push_back(sw.red);
  EXPECT_EQ(reds, (std::vector<int>{20 * 2, 0xC8, 20 * 4, 20 * 2, 0xC8}));
}

// Reach 5 both ways would need 11 frames and reach 9 forward 10, while reach 4 both ways, 9
// frames, still plays in the test above. Refusal means that no swap takes place and the first
// buffer stays unwritten, even with the key held.
TEST_F(FlipBook, FarReachesAndUnknownModesDoNothing) {
  for (auto [reach, mode] : {std::pair{5, 0}, {9, 1}, {-1, 0}, {2, 3}}) {
    EXPECT_TRUE(play(4, reach, mode, 1).empty()) << reach << " " << mode;
    EXPECT_EQ(buffers_[0], Bytes(size_t(FrameBufferSize), 0));
  }
}

TEST_F(FlipBook, PacedByThePlayersCadenceForThePaintRate) {
  PaintFrameRateNumeric.Value = 24;
  SwapInterval = SwapInterval_60.data();
  const int16_t* cycle = SwapInterval[24].Cycle;
  std::vector<int64_t> cadence;
  // The cycle ends with a zero, which is not itself an interval.
  for (const int16_t* p = cycle; *p; ++p) cadence.push_back(*p);
  ASSERT_FALSE(cadence.empty());
  // The window is 1 to 5, so swap 12 shows frame 2 and four more follow until frame 1 comes round:
  // 16 swaps in all.
  const std::vector<Swap> got = play(1, 2, 0, 12);
  ASSERT_GT(got.size(), 12u);
  // Each interval set after a swap paces the next one, round the cadence again and again.
  for (size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i].interval, cadence[(i - 1) % cadence.size()]) << i;
  // This swap is made by the test and recorded like the others. An interval left over from the
  // cadence would slow every later swap of the program.
  swapbuffers();
  EXPECT_EQ(swaps.back().interval, 1) << "the swap interval goes back to 1";

  // Without a cadence table the swaps are evenly spaced, 2 retraces apart. The first swap is left
  // out of the check because its interval was set before playing began.
  SwapInterval = nullptr;
  const std::vector<Swap> plain = play(1, 2, 0, 1);
  ASSERT_EQ(plain.size(), 1u);
  const std::vector<Swap> two = play(2, 1, 0, 4);
  for (size_t i = 1; i < two.size(); ++i) EXPECT_EQ(two[i].interval, 2) << i;
}

}  // namespace
