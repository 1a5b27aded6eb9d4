// ImageMagick, run on a 0..255 ramp and on every colour, agrees with the gamma and levels
// tables, the negative and the monochrome kernel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "colour/corrRender.h"
#include "tests/colour/render_fixture.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

const char* const Convert = "/usr/bin/convert";

// Creates the directory on every call, so a caller can write to the returned path at once. Names
// are fixed, so a repeated name overwrites the earlier file.
fs::path Scratch(const std::string& name) {
  fs::path dir = fs::path(ZELKO_TEST_TMP) / "magick";
  fs::create_directories(dir);
  return dir / name;
}

int RunMagick(const std::vector<std::string>& args, std::string* errors) {
  return RunProgram(args, Scratch("stderr.txt").string(), errors);
}

// The last `bytes` bytes of a file: the samples of a binary PNM after its header.
Bytes Samples(const fs::path& path, size_t bytes) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  // A missing or short file gives an empty result, which the callers' size checks turn into a
  // failure.
  if (error || size < bytes) return {};
  std::ifstream in(path, std::ios::binary);
  // Seeking back from the end avoids parsing the header, whose length varies.
  in.seekg(std::streamoff(size - bytes));
  Bytes samples(bytes);
  in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(bytes));
  return in ? samples : Bytes{};
}

// ImageMagick's result of the ramp 0..255 under the options, as 16-bit samples truncated to
// 8 bits: its rounding to 8 bits would hide the truncation the tables make.
std::vector<int> RampThrough(const std::vector<std::string>& options) {
  const fs::path ramp = Scratch("ramp.pgm"), out = Scratch("ramp_out.pgm");
  {
    // The inner scope closes the stream, so the ramp is on disk before the program reads it.
    std::ofstream f(ramp, std::ios::binary);
    f << "P5\n256 1\n255\n";
    for (int i = 0; i < 256; ++i) f.put(char(i));
  }
  std::vector<std::string> args = {Convert, ramp.string()};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-depth", "16", out.string()});
  std::string errors;
  if (RunMagick(args, &errors) != 0) {
    ADD_FAILURE() << errors;
    return {};
  }
  const Bytes s = Samples(out, 512);
  std::vector<int> levels;
  // PNM stores 16-bit samples high byte first. The division truncates: 32896 gives 128, but 32895
  // gives 127, where rounding would give 128. An empty input yields no levels.
  for (size_t i = 0; i + 1 < s.size(); i += 2) levels.push_back((s[i] << 8 | s[i + 1]) * 255 / 65535);
  return levels;
}

class Magick : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (access(Convert, X_OK) != 0) GTEST_SKIP() << "ImageMagick missing";
  }
};

TEST_F(Magick, GammaAndLevelsTablesAgreeOnARamp) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    void (*build)(uint16_t* lut);
  } cases[] = {
      {"gamma 2", {"-gamma", "2"}, [](uint16_t* l) { CorrRenderComputeGBCOLut(l, 2, 100, 100, 0); }},
      {"gamma 0.5", {"-gamma", "0.5"}, [](uint16_t* l) { CorrRenderComputeGBCOLut(l, 0.5f, 100, 100, 0); }},
      {"levels 50..200", {"-level", "19.6078%,78.4314%"}, [](uint16_t* l) { CorrRenderComputeHistLut(l, 50, 200, 0, 255); }},
  };
  for (const Case& c : cases) {
    uint16_t lut[768];
    CorrRenderInitLut(lut);
    c.build(lut);
    const std::vector<int> theirs = RampThrough(c.options);
    // A failed run returns no levels; stopping here keeps the loop from indexing an empty vector.
    ASSERT_EQ(theirs.size(), 256u) << c.name;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(lut[i], theirs[size_t(i)]) << c.name << " at " << i;
  }
}

// Every colour once: ImageMagick's identity colour table of 4096 x 4096 pixels, red fastest,
// then green, then blue, each of 256 levels.
TEST_F(Magick, NegativeAndMonochromeAgreeOnEveryColour) {
  const int side = 4096;
  const size_t pixels = size_t(side) * side;
  std::string errors;
  const fs::path all = Scratch("all.ppm"), grey = Scratch("grey.pgm"), negated = Scratch("negated.ppm");
  // Order 16 gives a side of 16 cubed, 4096, and 16 squared, 256, levels a channel.
  ASSERT_EQ(RunMagick({Convert, "hald:16", "-depth", "8", all.string()}, &errors), 0) << errors;
  ASSERT_EQ(RunMagick({Convert, all.string(), "-grayscale", "Rec601Luma", grey.string()}, &errors), 0) << errors;
  ASSERT_EQ(RunMagick({Convert, all.string(), "-negate", negated.string()}, &errors), 0) << errors;
  const Bytes colours = Samples(all, pixels * 3), theirGrey = Samples(grey, pixels),
              theirNegative = Samples(negated, pixels * 3);
  ASSERT_EQ(colours.size(), pixels * 3);
  ASSERT_EQ(theirGrey.size(), pixels);
  ASSERT_EQ(theirNegative.size(), pixels * 3);

  // The render calls below take only a pointer, so the frame size has to be set beforehand.
  setGeometry(side, side);
  Workers pool(fj_machine_processors());
  Bytes frame(pixels * 4);
  const uint8_t* c = colours.data();
  uint8_t* f = frame.data();
  bool everyColour = true;
  for (size_t p = 0; p < pixels; ++p, c += 3, f += 4) {
    // A PPM pixel is red, green, blue; the frame's is 255, blue, green, red.
    f[0] = 255, f[1] = c[2], f[2] = c[1], f[3] = c[0];
    // Red counts fastest, so pixel 256 must be (0, 1, 0) and pixel 65536 (0, 0, 1).
    everyColour = everyColour && (c[0] | c[1] << 8 | c[2] << 16) == int(p);
  }
  ASSERT_TRUE(everyColour) << "the table holds every colour in order";

  // Works on a copy, because the negative below needs the unchanged colours.
  Bytes mono = frame;
  CorrRenderMonochrome(mono.data());
  size_t far = 0;
  const uint8_t* m = mono.data();
  const uint8_t* g = theirGrey.data();
  // Adds 1 for a pixel whose grey is off by 2 or more, or whose three channels differ. A single
  // count replaces nearly 17 million expectations.
  for (size_t p = 0; p < pixels; ++p, m += 4, ++g) far += m[3] + 1 < g[0] || g[0] + 1 < m[3] || m[2] != m[3] || m[1] != m[3];
  EXPECT_EQ(far, 0u) << "greys more than 1 apart";

  CorrRenderNegative(frame.data());
  size_t differing = 0;
  // The fill loop left f past the end of the frame, so it is set back to the start.
  f = frame.data();
  const uint8_t* n = theirNegative.data();
  for (size_t p = 0; p < pixels; ++p, f += 4, n += 3) differing += f[3] != n[0] || f[2] != n[1] || f[1] != n[2];
  EXPECT_EQ(differing, 0u);
  // The two colour pictures take about 50 MB each, so they are not left behind after a full run.
  fs::remove(all);
  fs::remove(grey);
  fs::remove(negated);
}

}  // namespace
