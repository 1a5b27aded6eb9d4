// Outside programs agree with the colour kernels: ImageMagick with the negative and the
// mirrors, byte for byte; ffmpeg with the 4:2:2 packing, both ways, within 35 dB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "tests/imgproc/kernel_fixture.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const char* const Convert = "/usr/bin/convert";
const char* const Compare = "/usr/bin/compare";
const char* const Ffmpeg = "/usr/bin/ffmpeg";

fs::path scratch(const std::string& name) {
  fs::path dir = fs::path(ZELKO_TEST_TMP) / "colour-tools";
  fs::create_directories(dir);
  return dir / name;
}

// Runs a program with an argument vector; its standard error into `errors`; the exit status.
int run(const std::vector<std::string>& args, std::string* errors = nullptr) {
  return RunProgram(args, scratch("stderr.txt").string(), errors);
}

// A 24-bit frame (rows bottom to top, B, G, R) as a PPM file, top row first, and back.
void writePpm(const fs::path& path, const Bytes& frame, int w, int h) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << w << " " << h << "\n255\n";
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &frame[size_t(y * w + x) * 3];
      out.put(char(p[2])).put(char(p[1])).put(char(p[0]));
    }
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// compare's measure between two pictures: "AE" the count of differing pixels, "PSNR" in dB.
double measure(const char* metric, const fs::path& a, const fs::path& b) {
  std::string errors;
  const int status = run({Compare, "-metric", metric, a.string(), b.string(), "null:"}, &errors);
  EXPECT_LE(status, 1) << errors;
  if (errors.rfind("inf", 0) == 0) return INFINITY;
  return std::strtod(errors.c_str(), nullptr);
}

class Tools : public testing::Test {
 protected:
  void SetUp() override {
    if (access(Convert, X_OK) != 0 || access(Compare, X_OK) != 0) GTEST_SKIP() << "ImageMagick missing";
  }
};

TEST_F(Tools, NegativeAndMirrorsGiveImageMagicksBytes) {
  const int w = 64, h = 48, n = w * h;
  setGeometry(w, h);
  Workers pool(fj_machine_processors());
  // The negative works on whole words: the 24-bit frame sits in a buffer of 4 bytes a pixel.
  Bytes source = randomBytes(size_t(n * 4), 61);
  const Bytes frame(source.begin(), source.begin() + n * 3);
  const fs::path in = scratch("source.ppm");
  writePpm(in, frame, w, h);

  Bytes negative(source.size());
  IP_Negative_Buffer(source.data(), negative.data());
  const fs::path ours = scratch("negative_ours.ppm"), theirs = scratch("negative_theirs.ppm");
  writePpm(ours, Bytes(negative.begin(), negative.begin() + n * 3), w, h);
  ASSERT_EQ(run({Convert, in.string(), "-negate", theirs.string()}), 0);
  EXPECT_EQ(measure("AE", ours, theirs), 0);

  const struct {
    int16_t flags;
    std::vector<std::string> options;
  } cases[] = {{1, {"-flop"}}, {2, {"-flip"}}, {3, {"-flip", "-flop"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Bytes mirrored(frame.size());
    IP_Flip_Buffer(frame.data(), mirrored.data(), c.flags);
    const fs::path o = scratch("flip_ours.ppm"), t = scratch("flip_theirs.ppm");
    writePpm(o, mirrored, w, h);
    std::vector<std::string> args{Convert, in.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(t.string());
    ASSERT_EQ(run(args), 0);
    EXPECT_EQ(measure("AE", o, t), 0);
  }
}

// A smooth 720 x 486 picture: gradients and slow waves in each channel.
Bytes smoothPicture(int w, int h) {
  Bytes frame(size_t(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &frame[size_t(y * w + x) * 3];
      p[0] = uint8_t(128 + 100 * std::sin(x / 90.0 + y / 70.0));
      p[1] = uint8_t(20 + 215.0 * x / w);
      p[2] = uint8_t(30 + 200.0 * y / h * (0.6 + 0.4 * std::cos(x / 120.0)));
    }
  return frame;
}

TEST_F(Tools, FfmpegAgreesOnTheFourTwoTwoVideo) {
  if (access(Ffmpeg, X_OK) != 0) GTEST_SKIP() << "ffmpeg missing";
  IP_Init();
  const int w = 720, h = 486;
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  const Bytes frame = smoothPicture(w, h);
  const fs::path source = scratch("smooth.ppm");
  writePpm(source, frame, w, h);
  auto decode = [&](const fs::path& video, const fs::path& picture) {
    return run({Ffmpeg, "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "uyvy422", "-s", size, "-i", video.string(),
                "-pix_fmt", "rgb24", "-frames:v", "1", picture.string()});
  };

  // Packed here, decoded by ffmpeg.
  Bytes video(size_t(w * h * 2));
  IP_RGB_to_UYVY_Buffer(w, h, frame.data(), video.data());
  const fs::path ours = scratch("ours.uyvy"), decoded = scratch("ours_decoded.ppm");
  writeBytes(ours, video);
  ASSERT_EQ(decode(ours, decoded), 0);
  EXPECT_GE(measure("PSNR", source, decoded), 35.0);

  // Packed by ffmpeg, unpacked here and by ffmpeg.
  const fs::path theirs = scratch("theirs.uyvy"), theirRgb = scratch("theirs_decoded.ppm"),
                 unpacked = scratch("theirs_unpacked.ppm");
  ASSERT_EQ(run({Ffmpeg, "-v", "error", "-y", "-i", source.string(), "-f", "rawvideo", "-pix_fmt", "uyvy422",
                 theirs.string()}),
            0);
  ASSERT_EQ(decode(theirs, theirRgb), 0);
  const Bytes packed = readBytes(theirs);
  ASSERT_EQ(packed.size(), video.size());
  Bytes back(frame.size());
  IP_UYVY_to_RGB_Buffer(w, h, packed.data(), back.data());
  writePpm(unpacked, back, w, h);
  EXPECT_GE(measure("PSNR", theirRgb, unpacked), 35.0);
}

}  // namespace
