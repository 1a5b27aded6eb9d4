// ImageMagick, run on the same pictures, agrees with the add, subtract and point zoom kernels.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "imgproc/ip.h"
#include "tests/imgproc/kernel_fixture.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const char* const Convert = "/usr/bin/convert";
const char* const Compare = "/usr/bin/compare";

fs::path scratch(const std::string& name) {
  fs::path dir = fs::path(ZELKO_TEST_TMP) / "magick";
  fs::create_directories(dir);
  return dir / name;
}

// Runs a program with an argument vector; its standard error into `errors`; the exit status.
int run(const std::vector<std::string>& args, std::string* errors = nullptr) {
  return RunProgram(args, scratch("stderr.txt").string(), errors);
}

// Frame memory (rows bottom to top; 24-bit B, G, R; 32-bit A, B, G, R) as a file top row first:
// PGM for 8 bits, PPM for 24, raw RGBA for 32.
void writePicture(const fs::path& path, const Bytes& frame, int width, int height, int bits) {
  std::ofstream out(path, std::ios::binary);
  if (bits == 8) out << "P5\n" << width << " " << height << "\n255\n";
  if (bits == 24) out << "P6\n" << width << " " << height << "\n255\n";
  int bytes = bits / 8;
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &frame[(size_t(y) * size_t(width) + size_t(x)) * size_t(bytes)];
      if (bits == 8) out.put(char(p[0]));
      if (bits == 24) out.put(char(p[2])).put(char(p[1])).put(char(p[0]));
      if (bits == 32) out.put(char(p[3])).put(char(p[2])).put(char(p[1])).put(char(p[0]));
    }
}

std::string rawSpec(const fs::path& path, int bits) {
  return bits == 32 ? "rgba:" + path.string() : path.string();
}

// compare's absolute-error count between two pictures of the same size.
void expectSame(const fs::path& ours, const fs::path& theirs, int width, int height, int bits) {
  std::string errors;
  std::vector<std::string> args = {Compare, "-metric", "AE"};
  if (bits == 32) args.insert(args.end(), {"-size", std::to_string(width) + "x" + std::to_string(height), "-depth", "8"});
  args.insert(args.end(), {rawSpec(ours, bits), rawSpec(theirs, bits), "null:"});
  int status = run(args, &errors);
  EXPECT_EQ(status, 0) << errors;
  EXPECT_EQ(errors, "0") << ours;
}

class Magick : public testing::Test {
 protected:
  void SetUp() override {
    if (access(Convert, X_OK) != 0 || access(Compare, X_OK) != 0) GTEST_SKIP() << "ImageMagick missing";
  }
};

TEST_F(Magick, AddAndSubtractAgree) {
  const int w = 96, h = 64;
  setGeometry(w, h);
  Workers pool(fj_machine_processors());
  for (int bits : {8, 24}) {
    Bytes first = randomBytes(size_t(w * h * bits / 8), 31), second = randomBytes(size_t(w * h * bits / 8), 32);
    const char* ext = bits == 8 ? ".pgm" : ".ppm";
    fs::path a = scratch(std::string("first") + ext), b = scratch(std::string("second") + ext);
    writePicture(a, first, w, h, bits);
    writePicture(b, second, w, h, bits);
    struct Case {
      const char* name;
      const char* compose;
      void (*kernel)(const void*, const void*, void*, int16_t);
    } cases[] = {{"add", "plus", IP_Add_Buffer}, {"subtract", "minus_src", IP_Subtract_Buffer}};
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(bits));
      Bytes result(first.size());
      c.kernel(first.data(), second.data(), result.data(), int16_t(bits));
      fs::path ours = scratch(std::string("ours_") + c.name + ext), theirs = scratch(std::string("theirs_") + c.name + ext);
      writePicture(ours, result, w, h, bits);
      ASSERT_EQ(run({Convert, a.string(), b.string(), "-compose", c.compose, "-composite", theirs.string()}), 0);
      expectSame(ours, theirs, w, h, bits);
    }
  }
}

TEST_F(Magick, PointZoomAgrees) {
  struct Case {
    int w1, h1, w2, h2;
  } cases[] = {{96, 64, 48, 32}, {96, 64, 24, 16}, {48, 32, 96, 64}, {40, 24, 80, 24}};
  for (const auto& c : cases)
    for (int bits : {24, 32}) {
      SCOPED_TRACE(std::to_string(c.w1) + "x" + std::to_string(c.h1) + " to " + std::to_string(c.w2) + "x" +
                   std::to_string(c.h2) + " at " + std::to_string(bits));
      int bytes = bits / 8;
      Bytes source = randomBytes(size_t(c.w1 * c.h1 * bytes), uint32_t(c.w2));
      Bytes zoomed(size_t((c.w2 * bytes + 3) / 4 * 4 * c.h2));
      IP_Zoom_Buffer(source.data(), c.w1, c.h1, c.w2, c.h2, zoomed.data(), int16_t(bits));
      // Our 24-bit rows are padded to 4 bytes (widths here keep them unpadded).
      ASSERT_EQ((c.w2 * bytes) % 4, 0);
      const char* ext = bits == 24 ? ".ppm" : ".rgba";
      fs::path in = scratch(std::string("zoom_in") + ext), ours = scratch(std::string("zoom_ours") + ext),
               theirs = scratch(std::string("zoom_theirs") + ext);
      writePicture(in, source, c.w1, c.h1, bits);
      writePicture(ours, zoomed, c.w2, c.h2, bits);
      // Flipped so that ImageMagick samples from the bottom row as the frame memory does; the
      // offset puts its sample points on the left and bottom edges of each source cell.
      std::vector<std::string> args = {Convert};
      if (bits == 32) args.insert(args.end(), {"-size", std::to_string(c.w1) + "x" + std::to_string(c.h1), "-depth", "8"});
      args.insert(args.end(), {rawSpec(in, bits), "-flip", "-define", "sample:offset=25", "-sample",
                               std::to_string(c.w2) + "x" + std::to_string(c.h2) + "!", "-flip",
                               rawSpec(theirs, bits)});
      ASSERT_EQ(run(args), 0);
      expectSame(ours, theirs, c.w2, c.h2, bits);
    }
}

}  // namespace
