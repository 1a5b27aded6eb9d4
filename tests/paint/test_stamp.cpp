// The stamp image: files read and written (channels, damaged files, the library proxy, an
// outside reader's view), the resampled copy and its cache, the grab's size and failures.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "base/home.h"
#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/brushes.h"
#include "paint/controls.h"
#include "paint/show.h"
#include "paint/stamp.h"
#include "platform/bytes/bigendian.h"
#include "platform/image/image.h"
#include "tests/paint/canvas_screen.h"
#include "tests/paint/keep.h"
#include "tests/paint/picture_file.h"
#include "tests/support/offscreen.h"
#include "paint/palette.h"
#include "platform/irisgl/gl.h"
#include "shell/library.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"

namespace {

using paint_test::Keep;
using paint_test::reported;

// Allocator calls counted, with the sizes calloc was asked for; the call numbered failAt fails
// (0: none).
int allocCalls = 0, failAt = 0;
std::vector<size_t> callocSizes;
// The zeroed blocks of width x height pixels asked for: the resampled copies made.
int copiesMade(int32_t width, int32_t height) {
  return int(std::count(callocSizes.begin(), callocSizes.end(), size_t(width) * height * 4));
}

class Stamp : public ::testing::Test {
 protected:
  Keep<int16_t> kfw{FrameWidth}, kfh{FrameHeight}, kfd{FrameDepth};
  Keep<void*> kip{IP_Buffer};
  Keep<PaintSystemAllocator> kalloc{p_systemAllocator};
  Keep<int32_t> kmask{MaskMode}, ksize{BrushSizeNumeric.Value};
  Keep<int32_t> kuid{RealUserID}, kgid{RealGroupID};
  std::string dir_ = ZELKO_TEST_TMP;
  std::vector<uint8_t> ip_;

  static void SetUpTestSuite() { ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res")); }
  void SetUp() override {
    // The film canvas of the paint module.
    FrameWidth = 2048, FrameHeight = 1556, FrameDepth = 4;
    ip_.assign(size_t(FrameWidth) * FrameHeight * 4, 0);
    IP_Buffer = ip_.data();
    RealUserID = int32_t(getuid()), RealGroupID = int32_t(getgid());
    MaskMode = 0;
    p_resetStampBrush();
    count();
  }
  void TearDown() override {
    p_systemAllocator = kept_;
    p_resetStampBrush();
  }
  // From now on calloc calls are counted and the n-th allocation of any kind fails.
  void count(int failing = 0) {
    allocCalls = 0;
    callocSizes.clear();
    failAt = failing;
    p_systemAllocator.malloc = [](size_t n) -> void* { return ++allocCalls == failAt ? nullptr : std::malloc(n); };
    p_systemAllocator.calloc = [](size_t c, size_t n) -> void* {
      callocSizes.push_back(c * n);
      return ++allocCalls == failAt ? nullptr : std::calloc(c, n);
    };
  }
  static void writePicture(const std::string& path, uint32_t w, uint32_t h, uint32_t z, uint32_t dim = 4) {
    paint_test::writePicture(path, dim, w, h, z, sample);
  }
  static uint8_t sample(uint32_t x, uint32_t y, uint32_t c) { return uint8_t(x * 7 + y * 13 + c * 61); }
  // The stamp at its own size.
  static std::vector<uint8_t> stampPixels(int32_t w, int32_t h) {
    std::vector<uint8_t> out(size_t(w) * h * 4, 0xEE);
    EXPECT_EQ(PaintGetStampImage(w, h, w, h, out.data()), 1);
    return out;
  }

  PaintSystemAllocator kept_ = p_systemAllocator;
};

TEST_F(Stamp, FourAndThreeChannelFilesLoadAndFewerAreRefused) {
  const std::string four = dir_ + "/four.sgi", three = dir_ + "/three.sgi", two = dir_ + "/two.sgi";
  writePicture(four, 30, 20, 4);
  writePicture(three, 30, 20, 3);
  writePicture(two, 30, 20, 2, 3);
  ASSERT_EQ(PaintReadStampImage(four.c_str()), 1);
  std::vector<uint8_t> p = stampPixels(30, 20);
  const int bytes[4] = {3, 2, 1, 0};  // file channels red, green, blue, alpha
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 0; x < 30; ++x)
      for (uint32_t c = 0; c < 4; ++c) ASSERT_EQ(p[(y * 30 + x) * 4 + bytes[c]], sample(x, y, c)) << x << " " << y;

  ASSERT_EQ(PaintReadStampImage(three.c_str()), 1);
  p = stampPixels(30, 20);
  for (size_t i = 0; i < p.size(); i += 4) ASSERT_EQ(p[i], 255) << i;  // opaque
  EXPECT_EQ(p[3], sample(0, 0, 0));

  // Refused files, too few channels or too many, leave the stamp that was there.
  const std::string five = dir_ + "/five.sgi";
  writePicture(five, 8, 6, 5, 3);
  struct Refused {
    std::string file;
    int32_t error;
  };
  for (const Refused& c : {Refused{two, PaintErrorStampChannels}, Refused{five, PaintErrorStampFormat}}) {
    SCOPED_TRACE(c.file);
    auto [number, text] = reported([&] { PaintReadStampImage(c.file.c_str()); });
    EXPECT_EQ(number, c.error);
    EXPECT_NE(text.find(c.file), std::string::npos) << text;
    EXPECT_EQ(stampPixels(30, 20), p);
  }

  auto [number, text] = reported([&] { PaintReadStampImage((dir_ + "/none.sgi").c_str()); });
  EXPECT_EQ(number, ENOENT);
  EXPECT_NE(text.find("none.sgi"), std::string::npos) << text;
}

TEST_F(Stamp, ADamagedFileLeavesABlankStampOfItsSize) {
  const std::string path = dir_ + "/cut.sgi";
  writePicture(path, 64, 48, 4);
  // The header and the row tables stay; the rows are cut away.
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  bytes.resize(512 + 8 * 48 * 4 + 40);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
  EXPECT_EQ(reported([&] { PaintReadStampImage(path.c_str()); }).first, EIO);
  const std::vector<uint8_t> p = stampPixels(64, 48);
  EXPECT_EQ(p, std::vector<uint8_t>(p.size(), 0));
}

// A run-length picture whose rows all share one run block claims 16383 x 16400 pixels from
// half a megabyte: more stamp than the image library reads as a whole picture, refused with
// the stamp as it was and nothing that large asked for.
TEST_F(Stamp, APictureClaimingGigabytesIsRefused) {
  const uint32_t w = 16383, h = 16400, z = 4, rows = h * z;
  std::vector<uint8_t> bytes(512 + 8 * size_t(rows), 0);
  be::put16(&bytes[0], 474);
  bytes[2] = 1, bytes[3] = 1;  // run-length, one byte a sample
  be::put16(&bytes[4], 3), be::put16(&bytes[6], uint16_t(w)), be::put16(&bytes[8], uint16_t(h));
  be::put16(&bytes[10], uint16_t(z));
  const uint32_t block = uint32_t(bytes.size());
  for (uint32_t i = 0; i < w / 127; ++i) bytes.insert(bytes.end(), {127, 9});
  bytes.push_back(0);
  for (uint32_t r = 0; r < rows; ++r) {
    be::put32(&bytes[512 + 4 * size_t(r)], block);
    be::put32(&bytes[512 + 4 * size_t(rows + r)], uint32_t(bytes.size()) - block);
  }
  const std::string big = dir_ + "/big.sgi", small = dir_ + "/small.sgi";
  std::ofstream(big, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  IMAGE* image = iopen(big.c_str(), "r");
  ASSERT_NE(image, nullptr) << "a picture the image library opens";
  iclose(image);
  writePicture(small, 6, 4, 4);
  ASSERT_EQ(PaintReadStampImage(small.c_str()), 1);
  const std::vector<uint8_t> before = stampPixels(6, 4);
  count();
  const auto [number, text] = reported([&] { PaintReadStampImage(big.c_str()); });
  EXPECT_EQ(number, PaintErrorStampRows);
  EXPECT_NE(text.find(big), std::string::npos) << text;
  for (size_t n : callocSizes) EXPECT_LT(n, size_t(1) << 30);
  EXPECT_EQ(stampPixels(6, 4), before);
}

TEST_F(Stamp, AWrittenStampReadsBackEqualAndAnOutsideReaderSeesFourChannels) {
  const std::string source = dir_ + "/source.sgi", written = dir_ + "/written.sgi";
  unlink(written.c_str());
  unlink((written + ProxyFileExtension).c_str());
  EXPECT_EQ(PaintWriteStampImage(written.c_str()), 0);  // no stamp: no file
  EXPECT_NE(access(written.c_str(), F_OK), 0);
  writePicture(source, 37, 23, 4);
  ASSERT_EQ(PaintReadStampImage(source.c_str()), 1);
  const std::vector<uint8_t> before = stampPixels(37, 23);
  ASSERT_EQ(PaintWriteStampImage(written.c_str()), 1);
  EXPECT_EQ(access((written + ProxyFileExtension).c_str(), F_OK), 0);  // the library proxy
  p_resetStampBrush();
  ASSERT_EQ(PaintReadStampImage(written.c_str()), 1);
  EXPECT_EQ(stampPixels(37, 23), before);

  // An outside reader's view of the file. It takes dimensions 1 to 3 only, so it reads a copy
  // whose dimension word (bytes 4 and 5) says 3: the rest of the file is the common format.
  std::ifstream file(written, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
  ASSERT_GT(bytes.size(), 512u);
  EXPECT_EQ(bytes[4], 0);
  EXPECT_EQ(bytes[5], 4);
  bytes[5] = 3;
  const std::string copy = dir_ + "/copy.sgi";
  std::ofstream(copy, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  const std::string seen = dir_ + "/identify.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(seen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) dup2(fd, 1);
    const char* argv[] = {"/usr/bin/identify", "-format", "%w %h %[channels]", copy.c_str(), nullptr};
    execv(argv[0], const_cast<char**>(argv));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream in(seen);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(text.rfind("37 23 ", 0), 0u) << text;
  EXPECT_NE(text.find("rgba"), std::string::npos) << text;  // four channels
}

TEST_F(Stamp, TheResampledCopyIsMadeOncePerSize) {
  const std::string path = dir_ + "/cache.sgi";
  writePicture(path, 40, 40, 4);
  ASSERT_EQ(PaintReadStampImage(path.c_str()), 1);
  std::vector<uint8_t> out(100 * 100 * 4);
  count();
  EXPECT_EQ(PaintGetStampImage(40, 40, 100, 100, out.data()), 1);  // its own size
  EXPECT_EQ(copiesMade(40, 40), 0);
  EXPECT_EQ(PaintGetStampImage(20, 10, 100, 100, out.data()), 1);
  EXPECT_EQ(PaintGetStampImage(20, 10, 100, 100, out.data()), 1);
  EXPECT_EQ(copiesMade(20, 10), 1);
  // Nearest samples: (x, y) of 20 x 10 from (2x, 4y).
  EXPECT_EQ(out[(3 * 20 + 5) * 4 + 3], sample(10, 12, 0));
  EXPECT_EQ(PaintGetStampImage(50, 50, 100, 100, out.data()), 1);
  EXPECT_EQ(copiesMade(50, 50), 1);
  EXPECT_EQ(PaintGetStampImage(20, 10, 100, 100, out.data()), 1);  // the cache follows the last size
  EXPECT_EQ(copiesMade(20, 10), 2);
  // Refusals: too little room, no buffer, no stamp.
  EXPECT_EQ(PaintGetStampImage(50, 50, 49, 50, out.data()), 0);
  EXPECT_EQ(PaintGetStampImage(50, 50, 100, 100, nullptr), 0);
  p_resetStampBrush();
  EXPECT_EQ(PaintGetStampImage(50, 50, 100, 100, out.data()), 0);
}

TEST_F(Stamp, AGrabIsASquareOfTheBrushSizeOrNothing) {
  BrushSizeNumeric.Value = 25;
  ASSERT_EQ(PaintLoadStampImage(1024, 778), 1);
  std::vector<uint8_t> out(25 * 25 * 4);
  count();
  EXPECT_EQ(PaintGetStampImage(25, 25, 25, 25, out.data()), 1);
  EXPECT_EQ(callocSizes.size(), 0u);  // 25 x 25 is the stamp's own size

  count(1);
  EXPECT_EQ(PaintLoadStampImage(1024, 778), 0);
  EXPECT_EQ(PaintGetStampImage(25, 25, 25, 25, out.data()), 0);  // no stamp left
}

}  // namespace

namespace {

// The stamp button's picture: the stamp resampled to the item's canvas rectangle, or the paint
// colour while there is no stamp.
class StampButton : public Stamp {
 protected:
  Keep<int16_t> kl{ButtonCanvasLeft}, kr{ButtonCanvasRight}, kb{ButtonCanvasBottom}, kt{ButtonCanvasTop};
  Keep<uint32_t> kcolour{PaintColor};
  void TearDown() override {
    if (gid_ > 0) winclose(gid_);
    Stamp::TearDown();
  }
  static std::vector<uint8_t> shown() {
    std::vector<uint8_t> raw(size_t(W) * H * 4);
    readsource(SRC_FRONT);
    lrectread(10, 5, 10 + W - 1, 5 + H - 1, reinterpret_cast<uint32_t*>(raw.data()));
    return raw;
  }
  static constexpr int W = 24, H = 12;
  int32_t gid_ = 0;
};

TEST_F(StampButton, ShowsTheStampAtItsSizeOrThePaintColour) {
  gid_ = OffscreenWindowOpen(64, 32, "stamp button");
  ASSERT_GT(gid_, 0);
  ortho2(-0.5f, 63.5f, -0.5f, 31.5f);
  frontbuffer(TRUE);
  backbuffer(FALSE);
  ButtonCanvasLeft = 10, ButtonCanvasRight = 10 + W - 1, ButtonCanvasBottom = 5, ButtonCanvasTop = 5 + H - 1;
  PaintColor = 0xFF336699;  // packed: red 0x99, green 0x66, blue 0x33
  PaintStampImageDisplay();
  const std::vector<uint8_t> plain = shown();
  for (size_t i = 0; i < plain.size(); i += 4) {
    ASSERT_EQ(plain[i + 1], 0x33) << i;
    ASSERT_EQ(plain[i + 3], 0x99) << i;
  }

  const std::string path = dir_ + "/button.sgi";
  writePicture(path, 48, 24, 4);
  ASSERT_EQ(PaintReadStampImage(path.c_str()), 1);
  PaintStampImageDisplay();
  std::vector<uint8_t> expected(size_t(W) * H * 4);
  ASSERT_EQ(PaintGetStampImage(W, H, W, H, expected.data()), 1);
  const std::vector<uint8_t> p = shown();
  for (size_t i = 0; i < p.size(); i += 4)
    for (int c = 1; c <= 3; ++c) ASSERT_EQ(p[i + c], expected[i + c]) << i << " " << c;
  EXPECT_EQ(p[3], sample(0, 0, 0));  // red of the stamp's first pixel
  EXPECT_TRUE(irisgl::screenshot((dir_ + "/stamp_button.png").c_str()));
}

}  // namespace

namespace {

// The grab from a 2048 x 1556 film canvas filling its screen: the front plane holds each
// pixel's place, the mask store in the back plane a grey ramp on red alone.
class StampGrab : public canvas_test::CanvasScreen {
 protected:
  static constexpr int W = 2048, H = 1556;
  Keep<int32_t> kmask{MaskMode}, ksize{BrushSizeNumeric.Value}, kshow{PaintShow}, kboth{PaintBoth};
  Keep<uint32_t> kwipe{WipeColor};

  static uint32_t place(int x, int y) {
    return uint32_t(x & 255) | uint32_t(y & 255) << 8 | uint32_t((x >> 8) | (y >> 8) << 4) << 16;
  }
  static uint32_t mask(int x, int y) { return uint32_t((x + 3 * y) & 255) | 0x00336600; }
  static void fill(int32_t source, uint32_t (*pixel)(int, int)) {
    std::vector<uint32_t> raw(size_t(W) * H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) px::store32(reinterpret_cast<uint8_t*>(&raw[size_t(y) * W + x]), pixel(x, y));
    if (source == SRC_ZBUFFER) p_zbufferActive();
    else if (source == SRC_FRONT) p_frontbufferActive();
    else p_backbufferActive();
    wmpack(0xFFFFFFFF);
    lrectwrite(0, 0, W - 1, H - 1, raw.data());
    p_frontbufferActive();
  }
  void SetUp() override {
    CanvasScreen::SetUp();
    largeScreen(W, H);
    PaintShow = PaintBoth = 0;
    WipeColor = 0;
    fill(SRC_FRONT, place);
    fill(SRC_BACK, mask);
  }
  void TearDown() override {
    p_resetStampBrush();
    CanvasScreen::TearDown();
  }
};

TEST_F(StampGrab, AGrabCopiesTheBrushSquareBelowAndLeftOfThePenGreyFromTheMaskInMaskModeOne) {
  struct Case {
    int32_t size, maskMode, x, y;
  } cases[] = {{25, 0, 1024, 778}, {8, 0, 300, 1200}, {25, 1, 1024, 778}, {25, 2, 40, 1500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " mask mode " + std::to_string(c.maskMode));
    BrushSizeNumeric.Value = c.size;
    MaskMode = c.maskMode;
    ASSERT_EQ(PaintLoadStampImage(c.x, c.y), 1);
    std::vector<uint8_t> p(size_t(c.size) * c.size * 4);
    ASSERT_EQ(PaintGetStampImage(c.size, c.size, c.size, c.size, p.data()), 1);
    const int x0 = c.x - c.size / 2, y0 = c.y - c.size / 2;  // 12 left of and below the pen at 25
    for (int y = 0; y < c.size; ++y)
      for (int x = 0; x < c.size; ++x) {
        const uint32_t got = px::load32(&p[(size_t(y) * c.size + x) * 4]) & 0xFFFFFF;
        const uint32_t red = mask(x0 + x, y0 + y) & 255;
        const uint32_t want = c.maskMode == 1 ? red * 0x010101 : place(x0 + x, y0 + y);
        ASSERT_EQ(got, want) << x << " " << y;
      }
  }
  // The grab leaves the canvas as it was.
  const std::vector<uint32_t> front = screen(1000, 760, 1050, 800);
  for (int y = 760, i = 0; y <= 800; ++y)
    for (int x = 1000; x <= 1050; ++x, ++i) ASSERT_EQ(front[size_t(i)] & 0xFFFFFF, place(x, y)) << x << " " << y;
}

// A grab uses the z plane for its square: in mask mode 1 it puts the z plane's picture back.
TEST_F(StampGrab, AGrabInMaskModeOneLeavesTheZPlaneAsItWas) {
  fill(SRC_ZBUFFER, [](int x, int y) { return uint32_t((7 * x + y) & 255) | 0x00990000; });
  auto zplane = [] {
    std::vector<uint32_t> z(size_t(51) * 41);
    readsource(SRC_ZBUFFER);
    lrectread(1000, 760, 1050, 800, z.data());
    return z;
  };
  const std::vector<uint32_t> before = zplane();
  readsource(SRC_BACK);  // as the stroke loop leaves it
  BrushSizeNumeric.Value = 25;
  MaskMode = 1;
  ASSERT_EQ(PaintLoadStampImage(1024, 778), 1);
  EXPECT_TRUE(zplane() == before) << "the z plane's picture is back";
}

}  // namespace
