// clipcopy's conversion between frame sizes and pixel depths, and its copy loop over clips of
// the test's own (libvexa keeps one partition, so one frame geometry, a process): the window
// that centres or crops, the depth table, the frame range and the busy retry both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cliplib/clipCalls.h"
#include "tools/clip/clipCopy.h"

using namespace cliptools;

namespace {

ClipDescriptor descriptor(int32_t width, int32_t height, int32_t depth, int32_t frames = 0) {
  ClipDescriptor d{};
  d.width = width;
  d.height = height;
  d.depth = depth;
  d.bytes = int32_t(int64_t(width) * height * depth);
  d.frames = frames;
  return d;
}

// Pixel (x, y) of a source frame: its bytes tell x, y and the byte's index.
uint8_t sourceByte(int32_t x, int32_t y, int32_t byte) { return uint8_t(x * 7 + y * 13 + byte * 61 + 1); }
std::vector<uint8_t> sourceFrame(const ClipDescriptor& d) {
  std::vector<uint8_t> f(size_t(d.bytes));
  for (int32_t y = 0; y < d.height; ++y)
    for (int32_t x = 0; x < d.width; ++x)
      for (int32_t b = 0; b < d.depth; ++b) f[size_t((x + d.width * y) * d.depth + b)] = sourceByte(x, y, b);
  return f;
}
const uint8_t* pixel(const std::vector<uint8_t>& f, const ClipDescriptor& d, int32_t x, int32_t y) {
  return f.data() + size_t((x + d.width * y) * d.depth);
}

TEST(ClipCopyIndex, CentresInLargerFramesAndCropsToTheCentreOfSmallerOnes) {
  const struct {
    int32_t source, destination;
    CopySpan want;
  } cases[] = {
      {486, 576, {0, 45, 486}},  // rows 45 .. 530 of the destination
      {576, 486, {45, 0, 486}},  // source rows 45 .. 530
      {720, 720, {0, 0, 720}},
      {4, 7, {0, 1, 4}},  // odd: one pixel before, two after
      {7, 4, {1, 0, 4}},  // odd: one cropped before, two after
      {1, 2, {0, 0, 1}},
      {2, 1, {0, 0, 1}},
      {0, 5, {0, 0, 0}},
      {5, -1, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    const CopySpan s = ClipCopySpan(c.source, c.destination);
    EXPECT_EQ(s.source, c.want.source) << c.source << " into " << c.destination;
    EXPECT_EQ(s.destination, c.want.destination) << c.source << " into " << c.destination;
    EXPECT_EQ(s.count, c.want.count) << c.source << " into " << c.destination;
  }
  const CopyWindow w = ClipCopyIndex(descriptor(720, 486, 3), descriptor(704, 576, 3));
  EXPECT_EQ(w.x.source, 8);
  EXPECT_EQ(w.x.count, 704);
  EXPECT_EQ(w.y.destination, 45);
  EXPECT_EQ(w.y.count, 486);
}

// 720 x 486 into 720 x 576 and back, through the whole frame copy: which source row lands on
// which destination row, and the rows outside the window untouched.
TEST(ClipCopyFrame, SdRowsMoveBetween486And576Lines) {
  const ClipDescriptor ntsc = descriptor(720, 486, 3), pal = descriptor(720, 576, 3);
  const std::vector<uint8_t> small = sourceFrame(ntsc), large = sourceFrame(pal);
  std::vector<uint8_t> into(size_t(pal.bytes), 0xEE);
  ASSERT_TRUE(ClipCopyFrame(ntsc, pal, ClipCopyIndex(ntsc, pal), small.data(), into.data()));
  for (int32_t y = 0; y < 576; ++y) {
    const bool inside = y >= 45 && y <= 530;
    for (int32_t x : {0, 359, 719})
      for (int32_t b = 0; b < 3; ++b)
        ASSERT_EQ(pixel(into, pal, x, y)[b], inside ? sourceByte(x, y - 45, b) : 0xEE) << "row " << y << " x " << x;
  }
  std::vector<uint8_t> back(size_t(ntsc.bytes), 0xEE);
  ASSERT_TRUE(ClipCopyFrame(pal, ntsc, ClipCopyIndex(pal, ntsc), large.data(), back.data()));
  for (int32_t y = 0; y < 486; ++y)
    ASSERT_EQ(0, std::memcmp(pixel(back, ntsc, 0, y), pixel(large, pal, 0, y + 45), 720 * 3)) << "row " << y;
}

// An odd difference leaves the extra pixel at the right and the top (rows run bottom up):
// 2 x 2 into 5 x 5 lands at columns and rows 1 .. 2; 5 x 5 into 2 x 2 takes 1 .. 2.
TEST(ClipCopyFrame, OddDifferencesPutTheExtraPixelRightAndTop) {
  const ClipDescriptor a = descriptor(2, 2, 3), b = descriptor(5, 5, 3);
  const std::vector<uint8_t> fa = sourceFrame(a), fb = sourceFrame(b);
  std::vector<uint8_t> into(size_t(b.bytes), 0);
  ASSERT_TRUE(ClipCopyFrame(a, b, ClipCopyIndex(a, b), fa.data(), into.data()));
  std::string map;
  for (int32_t y = 4; y >= 0; --y) {
    for (int32_t x = 0; x < 5; ++x) map += pixel(into, b, x, y)[0] ? '#' : '.';
    map += '\n';
  }
  EXPECT_EQ(map, ".....\n.....\n.##..\n.##..\n.....\n");
  EXPECT_EQ(pixel(into, b, 1, 1)[0], sourceByte(0, 0, 0));
  EXPECT_EQ(pixel(into, b, 2, 2)[2], sourceByte(1, 1, 2));
  std::vector<uint8_t> crop(size_t(a.bytes), 0);
  ASSERT_TRUE(ClipCopyFrame(b, a, ClipCopyIndex(b, a), fb.data(), crop.data()));
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(pixel(crop, a, x, y)[0], sourceByte(x + 1, y + 1, 0)) << x << "," << y;
}

// Each depth pair: the destination bytes of one pixel from a source pixel of bytes 1 2 3 (4);
// '-' marks a byte left as the buffer held it.
TEST(ClipCopyFrame, DepthTable) {
  const struct {
    int32_t src, dst;
    bool handled;
    std::string pixel;
  } cases[] = {
      {3, 3, true, "123"},  {4, 4, true, "1234"}, {3, 4, true, "-123"}, {4, 3, true, "234"},
      {1, 1, true, "1"},    {1, 3, false, "---"}, {3, 1, false, "-"},   {4, 2, false, "--"},
      {2, 4, false, "----"}, {0, 0, false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClipCopyDepthsHandled(c.src, c.dst), c.handled) << c.src << " into " << c.dst;
    if (c.src <= 0) continue;
    const ClipDescriptor s = descriptor(1, 1, c.src), d = descriptor(1, 1, c.dst);
    std::vector<uint8_t> from(size_t(c.src)), to(size_t(c.dst), '-');
    for (int32_t b = 0; b < c.src; ++b) from[size_t(b)] = uint8_t('1' + b);
    EXPECT_EQ(ClipCopyFrame(s, d, ClipCopyIndex(s, d), from.data(), to.data()), c.handled) << c.src << " into " << c.dst;
    EXPECT_EQ(std::string(to.begin(), to.end()), c.pixel) << c.src << " into " << c.dst;
  }
}

TEST(ClipFrameFits, GeometryMustFitTheFrameBytes) {
  EXPECT_TRUE(ClipFrameFits(descriptor(720, 486, 3)));
  ClipDescriptor d = descriptor(720, 486, 4);
  d.bytes -= 1;
  EXPECT_FALSE(ClipFrameFits(d));
  d = descriptor(65536, 65536, 4);  // the product overflows 32 bits
  d.bytes = 16;
  EXPECT_FALSE(ClipFrameFits(d));
  EXPECT_FALSE(ClipFrameFits(descriptor(0, 486, 3)));
  EXPECT_FALSE(ClipFrameFits(descriptor(720, -1, 3)));
}

// Clips of the test's own behind the copy's clip calls: frames held in memory, the calls
// logged, and a number of busy answers to give before each call succeeds.
struct FakeClip {
  ClipDescriptor d;
  std::map<int32_t, std::vector<uint8_t>> frames;
  std::vector<std::string> log;
  int busyReads = 0, busyWrites = 0;
  int32_t failAt = 0;
};
FakeClip* fakeOf(ClipDescriptor* d) {
  FakeClip* f = nullptr;
  std::memcpy(&f, d->priv, sizeof f);
  return f;
}
int fakeRead(ClipDescriptor* d, int32_t n, void* buffer) {
  FakeClip* f = fakeOf(d);
  f->log.push_back("read " + std::to_string(n));
  if (f->busyReads > 0) return --f->busyReads, 1;
  if (n == f->failAt || !f->frames.count(n)) return -1;
  std::memcpy(buffer, f->frames[n].data(), size_t(d->bytes));
  return 0;
}
int fakeWrite(ClipDescriptor* d, int32_t n, const void* buffer) {
  FakeClip* f = fakeOf(d);
  f->log.push_back("write " + std::to_string(n));
  if (f->busyWrites > 0) return --f->busyWrites, 1;
  if (n == f->failAt) return -1;
  const auto* p = static_cast<const uint8_t*>(buffer);
  f->frames[n].assign(p, p + d->bytes);
  return 0;
}
const ClipFrameCalls fakeCalls{fakeRead, fakeWrite};

class CopyLoop : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZELKO_CLIP_NAP", "0", 1); }
  void TearDown() override { unsetenv("ZELKO_CLIP_NAP"); }
  static void make(FakeClip& f, ClipDescriptor d, int32_t frames, int seed) {
    f.d = d;
    f.d.frames = frames;
    FakeClip* self = &f;
    std::memcpy(f.d.priv, &self, sizeof self);
    for (int32_t n = 1; n <= frames; ++n) {
      std::vector<uint8_t> p(size_t(d.bytes));
      for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(seed * 40 + n * 17 + i * 3 + 1);
      f.frames[n] = p;
    }
  }
  int copy(int32_t start, int32_t stop) { return ClipCopyFrames(src.d, dst.d, start, stop, fakeCalls); }
  FakeClip src, dst;
};

// 3-byte 720 x 486 frames into a 4-byte 720 x 576 clip: frame n as frame n, every alpha and
// every pixel outside rows 45 .. 530 is 0, whatever the frames held before.
TEST_F(CopyLoop, ThreeByteSdIntoFourByteLargerFrames) {
  make(src, descriptor(720, 486, 3), 3, 1);
  make(dst, descriptor(720, 576, 4), 5, 2);
  const std::vector<uint8_t> fifth = dst.frames[5];
  ASSERT_EQ(copy(1, 3), 0);
  EXPECT_EQ(dst.log, (std::vector<std::string>{"write 1", "write 2", "write 3"}));
  EXPECT_EQ(dst.frames[5], fifth) << "frames past stop untouched";
  for (int32_t n = 1; n <= 3; ++n) {
    const std::vector<uint8_t>& got = dst.frames[n];
    const std::vector<uint8_t>& from = src.frames[n];
    for (int32_t y = 0; y < 576; ++y)
      for (int32_t x : {0, 1, 718, 719}) {
        const uint8_t* p = pixel(got, dst.d, x, y);
        ASSERT_EQ(p[0], 0) << "alpha of " << x << "," << y << " frame " << n;
        for (int b = 1; b < 4; ++b) {
          const uint8_t want = y >= 45 && y <= 530 ? pixel(from, src.d, x, y - 45)[b - 1] : 0;
          ASSERT_EQ(p[b], want) << x << "," << y << " byte " << b << " frame " << n;
        }
      }
  }
}

// The range: stop beyond the source stops at its last frame, start > stop copies nothing,
// a start inside the clip copies only from there, to the same numbers.
TEST_F(CopyLoop, RangeTable) {
  const struct {
    int32_t start, stop;
    std::vector<std::string> reads, writes;
  } cases[] = {
      {1, 99, {"read 1", "read 2", "read 3"}, {"write 1", "write 2", "write 3"}},
      {2, 2, {"read 2"}, {"write 2"}},
      {3, 2, {}, {}},
      {4, 9, {}, {}},
      {2, 3, {"read 2", "read 3"}, {"write 2", "write 3"}},
  };
  for (const auto& c : cases) {
    src = FakeClip{};
    dst = FakeClip{};
    make(src, descriptor(8, 6, 3), 3, 1);
    make(dst, descriptor(8, 6, 3), 3, 2);
    EXPECT_EQ(copy(c.start, c.stop), 0) << c.start << ".." << c.stop;
    EXPECT_EQ(src.log, c.reads) << c.start << ".." << c.stop;
    EXPECT_EQ(dst.log, c.writes) << c.start << ".." << c.stop;
    for (int32_t n = 1; n <= 3; ++n) {
      const bool copied = n >= c.start && n <= std::min(c.stop, 3);
      EXPECT_EQ(dst.frames[n] == src.frames[n], copied) << "frame " << n << " of " << c.start << ".." << c.stop;
    }
  }
}

// Busy answers are retried with the same message for reading and writing; failures and
// unhandled depths end the copy with status 1 and keep what was written.
TEST_F(CopyLoop, BusyRetriesAndFailures) {
  make(src, descriptor(4, 2, 4), 3, 1);
  make(dst, descriptor(4, 2, 3), 3, 2);
  src.busyReads = 2;
  dst.busyWrites = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(copy(1, 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Busy. Retrying read frame(1)\nBusy. Retrying read frame(1)\nBusy. Retrying read frame(1)\n");
  EXPECT_EQ(src.log, (std::vector<std::string>{"read 1", "read 1", "read 1"}));
  EXPECT_EQ(dst.log, (std::vector<std::string>{"write 1", "write 1"}));

  const struct {
    const char* name;
    int32_t srcDepth, dstDepth, srcFails, dstFails;
    const char* err;
    size_t writes;
  } cases[] = {
      {"read fails", 3, 3, 2, 0, "", 1},
      {"write fails", 3, 3, 0, 2, "", 2},
      {"depths", 3, 1, 0, 0, "Src Depth(3) and Dst Depth(1) not handled.\n", 0},
  };
  for (const auto& c : cases) {
    src = FakeClip{};
    dst = FakeClip{};
    make(src, descriptor(4, 2, c.srcDepth), 3, 1);
    make(dst, descriptor(4, 2, c.dstDepth), 3, 2);
    src.failAt = c.srcFails;
    dst.failAt = c.dstFails;
    testing::internal::CaptureStderr();
    EXPECT_EQ(copy(1, 3), 1) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.name;
    EXPECT_EQ(dst.log.size(), c.writes) << c.name;
  }
}

}  // namespace
