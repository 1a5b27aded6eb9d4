// The Image module's configuration keywords, LUT loading and start-up.
#include "imagefiles/imagefiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "imagefiles/im.h"
#include "shell/base/error.h"
#include "shell/graphics.h"

namespace {

const std::string Tmp = ZELKO_TEST_TMP;

TEST(ImageConfig, KeywordsAndFormatNames) {
  struct Case {
    const char* line;
    int taken;
  } cases[] = {
      {"Image /pictures", 1},      {"ImageInLut warm", 1}, {"ImageOutLut cool", 1},
      {"sgi rgb", 1},              {"TIFF,tiff", 1},       {"Imagery x", 0},
      {"Sgifoo x", 0},             {"Reel 3", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ImageConfig(c.line), c.taken) << c.line;
  EXPECT_STREQ(ImageDirectory, "/pictures");
  EXPECT_STREQ(ImageInLutName, "warm");
  EXPECT_STREQ(ImageOutLutName, "cool");
  EXPECT_STREQ(IM_TypeExt(3), "rgb");
  EXPECT_STREQ(IM_TypeExt(7), "tiff");
  ImageConfig("Sgi sgi");
  ImageConfig("Tiff tif");
  ImageInLutName[0] = ImageOutLutName[0] = 0;
}

TEST(ImageLutLoad, CodesBecomeTheirErrors) {
  std::snprintf(LutDirectory, sizeof LutDirectory, "%s", Tmp.c_str());
  std::snprintf(LutExtension, sizeof LutExtension, "lut");
  std::ofstream(Tmp + "/short.lut") << "";
  std::ofstream(Tmp + "/junk.lut") << "this is not a table\n";
  for (const char* name : {"short", "junk", "missing"}) {
    int number = -1;
    try {
      ImageLutLoad(name, nullptr, 0, nullptr, 0);
    } catch (const ErrorUnwind& e) {
      number = e.number;
    }
    EXPECT_NE(number, -1) << name;
    if (std::strcmp(name, "missing") != 0) {
      EXPECT_GE(number, 650) << name;
      EXPECT_LE(number, 653) << name;
    }
  }
  char store[32] = "x", title[32] = "";
  EXPECT_EQ(ImageLutLoad("   ", store, sizeof store, title, sizeof title), nullptr);
  EXPECT_STREQ(store, "");
  ImageTitleCopy("averyveryverylongname", title, sizeof title);
  EXPECT_STREQ(title, "averyveryvery...");
  ImageTitleCopy("short", title, sizeof title);
  EXPECT_STREQ(title, "short");
}

}  // namespace
