// Graphics set-up without a window: hardware recognition, gamma and LUT ramps with their
// inverses, the "Lut" and "Gamma" keywords, LUT files and their paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "shell/base/config.h"
#include "shell/base/error.h"
#include "shell/base/eval.h"
#include "shell/graphics.h"
#include "shell/graphics_lut.h"
#include "shell/base/library_path.h"
#include "shell/base/home.h"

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

TEST(GraphicsSetUp, ReadsLutFiles) {
  struct Case {
    const char* name;
    std::string text;
    int code;
    int channels;
    int lineAfter;
  } cases[] = {
      {"header3", "# film\nLUT: 3 256\n" + lines(0, 768), 0, 3, 770},
      {"short", "LUT: 3 256\n" + lines(0, 767), 1, 0, 768},
      {"lowercase", "lut: 1 4\n1\n2\n# x\n\n3\n4\n", 0, 1, 7},
      {"bare", "5\n# c\n\n" + lines(6, 255), 0, 1, 258},
      {"bare257", lines(0, 257), 4, 0, 257},
      {"extra item", "LUT: 1 4 x\n1\n2\n3\n4\n", 4, 0, 1},
      {"trailing blank", "LUT: 1 4 \n1\n2\n3\n4\n", 4, 0, 1},
      {"zero count", "LUT: 0 4\n", 4, 0, 1},
      {"huge tables announced", "LUT: 100000 100000\n1\n2\n", 1, 0, 1},
      {"empty", "", 1, 0, 0},
      {"comments only", "# a\n\n#b\n", 1, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Tmp + "/" + c.name + ".lut";
    writeFile(path, c.text);
    IMLut* lut = nullptr;
    int line = -1;
    EXPECT_EQ(IMLutGet(path.c_str(), &lut, &line), c.code);
    EXPECT_EQ(line, c.lineAfter);
    if (c.code == 0) {
      ASSERT_NE(lut, nullptr);
      EXPECT_EQ(lut->channels, c.channels);
      IMLutFree(&lut);
      EXPECT_EQ(lut, nullptr);
    } else {
      EXPECT_EQ(lut, nullptr);
    }
  }
  IMLut* lut = nullptr;
  int line = 0;
  writeFile(Tmp + "/big.lut", "70000\n" + lines(1, 255));
  ASSERT_EQ(IMLutGet((Tmp + "/big.lut").c_str(), &lut, &line), 0);
  EXPECT_EQ(uint16_t(lut->tables[0][0]), 4464);  // the low 16 bits
  IMLutFree(&lut);
  EXPECT_EQ(IMLutGet((Tmp + "/missing.lut").c_str(), &lut, &line), 2);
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

TEST(GraphicsSetUp, GammaKeywordTakesNumbersOrLutFiles) {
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
      EXPECT_EQ(e.number, 4);
    }
  }

  // ".5" does not start with a digit: a file name, which does not exist here.
  ASSERT_EQ(GraphicsConfig("Gamma .5"), 1);
  EXPECT_STREQ(LutFileName, ".5");
  EXPECT_THROW(GraphicsCalculateGamma(), ErrorUnwind);
}

}  // namespace
