// The drawn pictures: a layer rotated, scaled and moved over a back, drawn full on the mesh
// and on the texture path, against ImageMagick's distortion of the front laid over the back,
// and the two paths against each other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/render.h"
#include "tests/render/draw_fixture.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const char* const Convert = "/usr/bin/convert";
const char* const Compare = "/usr/bin/compare";

fs::path scratch(const std::string& name) {
  fs::path dir = fs::path(ZELKO_TEST_TMP) / "render-pixels";
  fs::create_directories(dir);
  return dir / name;
}

int run(const std::vector<std::string>& args, std::string* errors = nullptr) {
  return RunProgram(args, scratch("stderr.txt").string(), errors);
}

// A 24-bit frame (bottom row first, B, G, R) as a PPM file, top row first; with a matte, as a
// PAM file with the matte as alpha.
void writePicture(const fs::path& path, const Bytes& frame, const Bytes* matte, int w, int h) {
  std::ofstream out(path, std::ios::binary);
  if (matte) out << "P7\nWIDTH " << w << "\nHEIGHT " << h << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  else out << "P6\n" << w << " " << h << "\n255\n";
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y * w + x) * 3;
      out.put(char(frame[i + 2])).put(char(frame[i + 1])).put(char(frame[i]));
      if (matte) out.put(char((*matte)[i]));
    }
}

double psnr(const fs::path& a, const fs::path& b) {
  std::string errors;
  const int status = run({Compare, "-metric", "PSNR", a.string(), b.string(), "null:"}, &errors);
  EXPECT_LE(status, 1) << errors;
  if (errors.rfind("inf", 0) == 0) return INFINITY;
  return std::strtod(errors.c_str(), nullptr);
}

constexpr int W = 96, H = 72;

// The matte fades in over the layer's outer pixels, so that the edges of the two drawings'
// pictures do not weigh on the measure.
int softMatte(int x, int y) {
  const int d = std::min(std::min(x, W - 1 - x), std::min(y, H - 1 - y));
  return std::clamp(d * 40, 0, 255);
}

Bytes drawFull(bool texture) {
  Scene scene(W, H, softMatte, 16, 12);
  // Smooth pictures: the two resamplings differ only in how they filter.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* f = &scene.front[size_t(y * W + x) * 3];
      f[0] = uint8_t(60 + 130.0 * x / W), f[1] = uint8_t(200 - 150.0 * y / H);
      f[2] = uint8_t(128 + 90 * std::sin(x / 15.0 + y / 20.0));
    }
  GraphicsILBuffers = texture ? 1 : 0;
  RenderContext* c = scene.open();
  EXPECT_EQ(c->renderType, texture ? 1 : 0);
  RenderSetRotation(c, 30);
  RenderSetScaling(c, 0.5f, 0.5f);
  RenderSetTranslation(c, 10, -6);
  Bytes destination(size_t(FrameBufferSize), 0);
  EXPECT_EQ(RenderFull(c, destination.data()), 1);
  writePicture(scratch("front.pam"), scene.front, &scene.matte, W, H);
  writePicture(scratch("back.ppm"), scene.back, nullptr, W, H);
  return destination;
}

TEST(RenderPixels, BothPathsAgreeWithADistortedOverlay) {
  if (access(Convert, X_OK) != 0 || access(Compare, X_OK) != 0) GTEST_SKIP() << "ImageMagick missing";
  const Bytes mesh = drawFull(false), texture = drawFull(true);
  writePicture(scratch("mesh.ppm"), mesh, nullptr, W, H);
  writePicture(scratch("texture.ppm"), texture, nullptr, W, H);
  // The layer turns about the frame's centre (pixel centre W / 2, H / 2 from the bottom, which
  // is 48.5, 35.5 from the top left corner), counter-clockwise as the screen shows it, and moves
  // 10 right and 6 down.
  const fs::path theirs = scratch("theirs.ppm");
  std::string errors;
  ASSERT_EQ(run({Convert, scratch("back.ppm").string(), "(", scratch("front.pam").string(), "-virtual-pixel",
                 "transparent", "-distort", "SRT", "48.5,35.5 0.5 -30 58.5,41.5", ")", "-compose", "over",
                 "-composite", theirs.string()},
                &errors),
            0)
      << errors;
  EXPECT_GE(psnr(scratch("mesh.ppm"), theirs), 30.0);
  EXPECT_GE(psnr(scratch("texture.ppm"), theirs), 30.0);
  EXPECT_GE(psnr(scratch("mesh.ppm"), scratch("texture.ppm")), 35.0);
}

}  // namespace
