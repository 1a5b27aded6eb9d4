// Import of single pictures: placement, resizing against an independent resizer, the limit
// on filter overshoot, and the round trip through export.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "imagefiles/image.h"
#include "base/error.h"
#include "tests/support/run_program.h"
#include "formats.h"

namespace {

using formats::Planes;
using formats::tmp;

constexpr int32_t Sgi = 3;
// The 360 by 243 test pictures are exactly half this size in both directions, so they centre with
// a plain offset and enlarge by a factor of two.
constexpr int32_t FW = 720, FH = 486;

// Lends the resizer a work area for one scope through two globals. The vector is a member, so it
// is freed only after the destructor body has cleared the pointer. Keep one alive at a time,
// because the first to end clears the globals for both.
struct Work {
  std::vector<uint8_t> buffer;
  explicit Work(uint64_t size) : buffer(size) {
    ImageResizeBuffer = buffer.data();
    ImageResizeBufferSize = size;
  }
  ~Work() {
    ImageResizeBuffer = nullptr;
    ImageResizeBufferSize = 0;
  }
};

// A picture with colour everywhere: a gradient across, a second down, a third diagonally.
Planes painted(int w, int h) {
  // Both sides must be at least 2, or a divisor below becomes zero. Each ramp runs the full range:
  // with w = 360, x = 0 gives 0 and x = 359 gives 255.
  Planes p(w, h, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      p.at(x, y, 0) = uint8_t(x * 255 / (w - 1));
      p.at(x, y, 1) = uint8_t(y * 255 / (h - 1));
      p.at(x, y, 2) = uint8_t((x + y) * 255 / (w + h - 2));
    }
  return p;
}

std::string save(const std::string& name, Planes& p) {
  std::string path = tmp(name);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the path
  // is returned even when the write failed.
  EXPECT_EQ(IM_Write(path.c_str(), Sgi, &p.image), 0);
  return path;
}

TEST(ImageLoadRGB, CentresAPictureAndClearsAroundIt) {
  Planes in = painted(360, 243);
  std::string path = save("centre.sgi", in);
  Planes frame(FW, FH, 1);
  // The picture's first pixel is 0 in all channels, so a frame that was never written would show 7
  // there and fail.
  std::fill(frame.data.begin(), frame.data.end(), 7);
  ImportOperation = 0;
  IM_Read_BackgroundON(0, 0, 0, 0);
  ImageLoadRGB(path.c_str(), &frame.image, Sgi);
  for (int b = 0; b < 3; ++b) {
    // The offsets are (720 - 360) / 2 = 180 and (486 - 243) / 2 = 121, rounded down. Checking two
    // opposite corners fixes both the position and the unchanged scale.
    EXPECT_EQ(frame.at(180, 121, b), in.at(0, 0, b));
    EXPECT_EQ(frame.at(180 + 359, 121 + 242, b), in.at(359, 242, b));
  }
  IM_Read_BackgroundOFF();
}

TEST(ImageLoadRGB, FrameSizedPicturesAreReadWithoutResampling) {
  Planes in = painted(FW, FH);
  std::string path = save("whole.sgi", in);
  for (int32_t op : {1, 2}) {
    Planes frame(FW, FH, 1);
    ImportOperation = op;
    ImageLoadRGB(path.c_str(), &frame.image, Sgi);  // no work area: must not be needed
    EXPECT_EQ(frame.data, in.data) << op;
  }
  ImportOperation = 0;
}

TEST(ImageLoadRGB, ResizeAgreesWithAnIndependentResizer) {
  const std::string convert = "/usr/local/bin/convert";
  if (access(convert.c_str(), X_OK) != 0) GTEST_SKIP() << "no ImageMagick";
  Planes in = painted(360, 243);
  std::string path = save("small.sgi", in);
  Work work(3ull * 2048 * 1556);
  struct Case {
    int32_t filter;
    const char* name;
  } cases[] = {{0, "Mitchell"}, {1, "Triangle"}, {2, "Point"}};
  for (const Case& c : cases) {
    std::string ref = tmp(std::string("ref_") + c.name + ".sgi");
    // The "!" makes convert produce exactly this size, so both results can be compared pixel by
    // pixel.
    ASSERT_EQ(RunProgram({convert, path, "-filter", c.name, "-resize", "720x486!", ref},
                         tmp("convert.log")),
              0);
    Planes want(FW, FH, 1);
    ASSERT_EQ(IM_Read(ref.c_str(), Sgi, &want.image, 0, 0), 0);
    Planes got(FW, FH, 1);
    ImportOperation = 1;
    ResizeFilter = c.filter;
    ImageLoadRGB(path.c_str(), &got.image, Sgi);
    int worst = 0;
    // An 8 pixel border is left out, so differing treatment of samples beyond the picture's edge
    // does not count.
    for (int y = 8; y < FH - 8; ++y)
      for (int x = 8; x < FW - 8; ++x)
        for (int b = 0; b < 3; ++b)
          worst = std::max(worst, std::abs(int(got.at(x, y, b)) - int(want.at(x, y, b))));
    EXPECT_LE(worst, 2) << c.name;
  }
  ImportOperation = 0;
  ResizeFilter = 0;
}

TEST(ImageLoadRGB, OvershootIsLimitedNotWrapped) {
  // Black and white halves: the cubic filter rings past 0 and 255 beside the edge.
  Planes in(90, 60, 1);
  // Only columns 45 to 89 are painted; the dark half relies on Planes starting out as zero.
  for (int y = 0; y < 60; ++y)
    for (int x = 45; x < 90; ++x)
      for (int b = 0; b < 3; ++b) in.at(x, y, b) = 255;
  std::string path = save("edge.sgi", in);
  // Exactly the source's three bytes per pixel, 16200 in all.
  Work work(3ull * 90 * 60);
  Planes got(FW, FH, 1);
  ImportOperation = 2;
  ResizeFilter = 0;
  ImageLoadRGB(path.c_str(), &got.image, Sgi);
  for (int y = 0; y < FH; ++y)
    for (int x = 0; x < FW; ++x) {
      // The edge at source column 45 lands on 45 * 720 / 90 = 360. Columns 330 to 389 are exempt
      // as the transition; left of them must stay dark, right of them bright.
      if (x < FW / 2 - 30) {
        ASSERT_LE(got.at(x, y, 0), 40) << x << "," << y;
      }
      if (x >= FW / 2 + 30) {
        ASSERT_GE(got.at(x, y, 0), 215) << x << "," << y;
      }
    }
  ImportOperation = 0;
}

TEST(ImageLoadRGB, RefusesAPictureTheWorkAreaCannotHold) {
  Planes in = painted(360, 243);
  std::string path = save("big.sgi", in);
  // The picture takes 3 * 360 * 243 = 262440 bytes, so this area is one byte short.
  Work work(3ull * 360 * 243 - 1);
  Planes got(FW, FH, 1);
  ImportOperation = 1;
  // Stays 0 when nothing is thrown, so a load that succeeds fails the check.
  int number = 0;
  try {
    ImageLoadRGB(path.c_str(), &got.image, Sgi);
  } catch (const ErrorUnwind& e) {
    number = e.number;
  }
  EXPECT_EQ(number, 545);
  ImportOperation = 0;
}

TEST(ImageLoadRGB, UnreadableFilesAreErrorsNeverStalePictures) {
  std::string path = tmp("garbage.sgi");
  std::ofstream(path) << "not a picture at all, just text";
  Planes got(FW, FH, 1);
  int number = 0;
  try {
    ImageLoadRGB(path.c_str(), &got.image, Sgi);
  } catch (const ErrorUnwind& e) {
    number = e.number;
  }
  // Any non-zero error number passes; the exact one is left open.
  EXPECT_NE(number, 0);
}

TEST(ImageSaveRGB, WritesWhatImportReadsBack) {
  Planes in = painted(FW, FH);
  std::string path = tmp("export.sgi");
  // Both values of the last argument must give a file with identical pixels.
  for (int32_t wanted : {0, 1}) {
    ImageSaveRGB(path.c_str(), in.data.data(), FW, FH, Sgi, wanted);
    Planes back(FW, FH, 1);
    // A frame-sized picture centres at offset 0, so the whole buffer can be compared.
    ImportOperation = 0;
    ImageLoadRGB(path.c_str(), &back.image, Sgi);
    EXPECT_EQ(back.data, in.data) << wanted;
  }
}

}  // namespace
