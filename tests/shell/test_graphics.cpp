// Graphics set-up without a window: hardware recognition, gamma and LUT ramps with their
// inverses, the "Lut" and "Gamma" keywords, LUT files (through the reader hooks) and their
// paths.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "shell/neighbours.h"
#include "base/library_path.h"
#include "base/home.h"

namespace {

const std::string Tmp = ZELKO_TEST_TMP;

TEST(GraphicsSetUp, RecognisesHardwareByPrefix) {
  struct Case {
    const char* version;
    int32_t index;
  } cases[] = {
      {"GL4DRE-5.3", 5},      {"gl4dre-5.3", 5},     {"GL4DVGXT-5.3", 4},
      {"GL4DVGX-5.3", 3},     {"GL4D-4.0", 0},       {"GL4DGTX-1", 2},
      {"GL4DNP-2", 11},       {"MESA-GL", 12},       {"", 12},
      {"GL4DRE", 12},  // shorter than the prefix
  };
  for (const auto& c : cases) EXPECT_EQ(GraphicsHardwareIndex(c.version), c.index) << c.version;
}

void setGamma(const char* text, float value) {
  std::snprintf(LutFileName, sizeof LutFileName, "%s", text);
  GraphicsGamma = value;
}

TEST(GraphicsSetUp, GammaRampsAndInverses) {
  setGamma("2.2", 2.2f);
  GraphicsCalculateGamma();
  struct Case {
    int i;
    int16_t ramp, inverse;
  } cases[] = {{0, 0, 0}, {1, 20, 0}, {128, 186, 55}, {254, 254, 252}, {255, 255, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.i);
    // The reference formula in double precision: gamma 2.2 as the float the keyword stores.
    double g = double(2.2f);
    EXPECT_EQ(GraphicsGammaRampR[c.i], int16_t(int(std::pow(c.i / 255.0, 1 / g) * 255) % 256));
    EXPECT_EQ(GraphicsGammaRampR[c.i], c.ramp);
    EXPECT_EQ(GraphicsGammaRampG[c.i], c.ramp);
    EXPECT_EQ(GraphicsGammaRampB[c.i], c.ramp);
    EXPECT_EQ(GraphicsGammaRampInverseR[c.i], c.inverse);
    EXPECT_EQ(GraphicsGammaRampInverseB[c.i], c.inverse);
  }

  setGamma("1.0", 1.0f);
  GraphicsCalculateGamma();
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(GraphicsGammaRampG[i], i);
    ASSERT_EQ(GraphicsGammaRampInverseG[i], i);
  }
}

TEST(GraphicsSetUp, LutInverseTakesTheLowestNearestIndex) {
  // Flat over 100..109 at value 100: every wanted value there maps to index 100.
  int16_t flat[256], red[256], green[256], blue[256];
  for (int i = 0; i < 256; ++i) {
    flat[i] = int16_t(i >= 100 && i < 110 ? 100 : i);
    red[i] = int16_t(255 - i);
    green[i] = int16_t(i / 2);
    blue[i] = int16_t(i);
  }
  const int16_t* one[1] = {flat};
  GraphicsRampsFromTable(1, one);
  EXPECT_EQ(GraphicsGammaRampInverseR[100], 100);
  EXPECT_EQ(GraphicsGammaRampInverseG[105], 100);  // 100 and 110 are both 5 away: lowest
  EXPECT_EQ(GraphicsGammaRampInverseB[108], 110);
  EXPECT_EQ(GraphicsGammaRampB[104], 100);

  const int16_t* three[3] = {red, green, blue};
  GraphicsRampsFromTable(3, three);
  EXPECT_EQ(GraphicsGammaRampR[0], 255);
  EXPECT_EQ(GraphicsGammaRampInverseR[255], 0);
  EXPECT_EQ(GraphicsGammaRampInverseG[10], 20);   // 20 and 21 both halve to 10
  EXPECT_EQ(GraphicsGammaRampInverseG[200], 254);  // beyond the ramp: 127 at 254 and 255
  EXPECT_EQ(GraphicsGammaRampInverseB[77], 77);
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

std::string lines(int from, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += std::to_string(from + i) + "\n";
  return s;
}

TEST(GraphicsSetUp, BuildsLutPaths) {
  std::snprintf(BaseDirectory, sizeof BaseDirectory, "/home/z");
  struct Case {
    const char *dir, *ext, *name, *want;
  } cases[] = {
      {"lut", "lut", "film", "lut/film.lut"},
      {"~/lut", "lut", "film", "/home/z/lut/film.lut"},
      {"lut", "lut", "/abs/film", "/abs/film.lut"},
      {"lut", "lut", "film.lut", "lut/film.lut"},
      {"lut", "lut", "film.old", "lut/film.old.lut"},
      {"lut", "lut", ".5", "lut/.5.lut"},
  };
  for (const auto& c : cases) {
    char out[1024];
    LibraryMakePath(c.dir, c.ext, c.name, out, sizeof out);
    EXPECT_STREQ(out, c.want) << c.name;
  }
}

// The LUT reader belongs to the image files; here the hooks answer what the reader answers
// for the files below, so the test sees how the set-up turns each answer into ramps or
// errors. The record handed back is the test's own, which only these hooks look into.
struct FakeLut {
  int32_t channels, length;
  std::vector<int16_t> values;
};

int fakeLutGet(const char* path, IMLut** result, int* line) {
  std::string p = path;
  auto ends = [&](const char* s) {
    std::string t = std::string("/") + s + ".lut";
    return p.size() >= t.size() && p.compare(p.size() - t.size(), t.size(), t) == 0;
  };
  *line = 1;
  FakeLut* lut = nullptr;
  if (ends("film")) {
    lut = new FakeLut{1, 256, {}};
    for (int i = 0; i < 256; ++i) lut->values.push_back(int16_t(255 - i));
  } else if (ends("two")) {
    lut = new FakeLut{2, 256, std::vector<int16_t>(512)};
  } else if (ends("long")) {
    lut = new FakeLut{1, 1024, std::vector<int16_t>(1024)};
  } else if (ends("cut")) {
    return 1;
  } else if (ends("syntax")) {
    return 4;
  } else {
    return 2;
  }
  *result = reinterpret_cast<IMLut*>(lut);
  return 0;
}

void fakeLutFree(IMLut** lut) {
  delete reinterpret_cast<FakeLut*>(*lut);
  *lut = nullptr;
}

const int16_t* fakeLutTable(const IMLut* lut, int32_t channel, int32_t* channels,
                            int32_t* length) {
  auto* f = reinterpret_cast<const FakeLut*>(lut);
  if (channels) *channels = f->channels;
  if (length) *length = f->length;
  return f->values.data() + size_t(channel) * size_t(f->length);
}

// The LUT settings, the ramps and the reader hooks as they were, put back at the end of a test
// that changes them, for the tests after it in the same process.
class KeepLutSettings {
 public:
  KeepLutSettings() : hooks_(ShellNeighbours), gamma_(GraphicsGamma) {
    std::memcpy(directory_, LutDirectory, sizeof directory_);
    std::memcpy(extension_, LutExtension, sizeof extension_);
    std::memcpy(file_, LutFileName, sizeof file_);
    for (int c = 0; c < 6; ++c) std::memcpy(ramps_[c], ramps()[c], sizeof ramps_[c]);
  }
  ~KeepLutSettings() {
    ShellNeighbours = hooks_;
    GraphicsGamma = gamma_;
    std::memcpy(LutDirectory, directory_, sizeof directory_);
    std::memcpy(LutExtension, extension_, sizeof extension_);
    std::memcpy(LutFileName, file_, sizeof file_);
    for (int c = 0; c < 6; ++c) std::memcpy(ramps()[c], ramps_[c], sizeof ramps_[c]);
  }

 private:
  static std::array<int16_t*, 6> ramps() {
    return {GraphicsGammaRampR, GraphicsGammaRampG, GraphicsGammaRampB,
            GraphicsGammaRampInverseR, GraphicsGammaRampInverseG, GraphicsGammaRampInverseB};
  }
  decltype(ShellNeighbours) hooks_;
  float gamma_;
  char directory_[sizeof LutDirectory], extension_[sizeof LutExtension], file_[sizeof LutFileName];
  int16_t ramps_[6][256];
};

TEST(GraphicsSetUp, GammaKeywordTakesNumbersOrLutFiles) {
  const KeepLutSettings keep;
  ShellNeighbours.IMLutGet = fakeLutGet;
  ShellNeighbours.IMLutFree = fakeLutFree;
  ShellNeighbours.IMLutTable = fakeLutTable;
  // "Lut" and "Gamma" lines as the configuration file gives them.
  ASSERT_EQ(GraphicsConfig(("Lut " + Tmp + ",lut").c_str()), 1);
  EXPECT_EQ(std::string(LutDirectory), Tmp);
  EXPECT_STREQ(LutExtension, "lut");

  ASSERT_EQ(GraphicsConfig("Gamma 0.5"), 1);
  EXPECT_STREQ(LutFileName, "0.5");
  EXPECT_FLOAT_EQ(GraphicsGamma, 0.5f);
  GraphicsCalculateGamma();
  EXPECT_EQ(GraphicsGammaRampR[64], int16_t(std::pow(64 / 255.0, 2.0) * 255));

  // A word names a LUT file in the "Lut" directory with its extension.
  std::string ramp;
  for (int i = 0; i < 256; ++i) ramp += std::to_string(255 - i) + "\n";
  writeFile(Tmp + "/film.lut", "LUT: 1 256\n" + ramp);
  ASSERT_EQ(GraphicsConfig("Gamma film"), 1);
  GraphicsCalculateGamma();
  EXPECT_EQ(std::string(LutFileName), Tmp + "/film.lut");
  EXPECT_EQ(GraphicsGammaRampG[10], 245);
  EXPECT_EQ(GraphicsGammaRampInverseB[245], 10);

  struct Bad {
    const char* name;
    std::string text;
    int error;
  } bad[] = {
      {"two", "LUT: 2 256\n" + lines(0, 512), 654},
      {"long", "LUT: 1 1024\n" + lines(0, 1024), 654},
      {"cut", "LUT: 1 256\n" + lines(0, 10), 650},
      {"syntax", "LUT 1 256\n", 652},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    writeFile(Tmp + "/" + b.name + ".lut", b.text);
    ASSERT_EQ(GraphicsConfig((std::string("Gamma ") + b.name).c_str()), 1);
    try {
      GraphicsCalculateGamma();
      ADD_FAILURE() << "no error";
    } catch (const ErrorUnwind& e) {
      EXPECT_EQ(e.number, b.error);
    }
  }

  // A gamma that is not a number above 0 is refused before any ramp is made.
  for (const char* g : {"Gamma 0-1", "Gamma 0", "Gamma 0-1e999"}) {
    SCOPED_TRACE(g);
    ASSERT_EQ(GraphicsConfig(g), 1);
    try {
      GraphicsCalculateGamma();
      ADD_FAILURE() << "no error";
    } catch (const ErrorUnwind& e) {
      EXPECT_EQ(e.number, 7);
    }
  }

  // ".5" does not start with a digit: a file name, which does not exist here.
  ASSERT_EQ(GraphicsConfig("Gamma .5"), 1);
  EXPECT_STREQ(LutFileName, ".5");
  EXPECT_THROW(GraphicsCalculateGamma(), ErrorUnwind);
}

}  // namespace
