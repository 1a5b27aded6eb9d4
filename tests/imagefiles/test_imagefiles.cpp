// The Image module's configuration keywords, LUT loading and start-up.
#include "imagefiles/imagefiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "imagefiles/im.h"
#include "base/error.h"
#include "shell/graphics.h"

namespace {

const std::string Tmp = ZELKO_TEST_TMP;

// ImageConfig returns 1 for a line whose first word is a keyword it handles and 0 otherwise. "sgi"
// and "TIFF," show that case and a comma separator are accepted, while "Imagery" and "Sgifoo" show
// that a keyword as a mere prefix does not match.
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
  // Extensions live in a table shared by the whole process, so the ones changed above are set
  // again for the tests that run later.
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
    // Stays -1 if nothing is thrown, so a load that fails silently is caught by the check after
    // the try block.
    int number = -1;
    try {
      ImageLutLoad(name, nullptr, 0, nullptr, 0);
    } catch (const ErrorUnwind& e) {
      number = e.number;
    }
    EXPECT_NE(number, -1) << name;
    // For the missing file just some error number is required; the two unreadable ones must land
    // in the range 650 to 653.
    if (std::strcmp(name, "missing") != 0) {
      EXPECT_GE(number, 650) << name;
      EXPECT_LE(number, 653) << name;
    }
  }
  // store begins as "x" so that the check for an empty string proves the blank name cleared it. A
  // name of spaces counts as no LUT: null comes back and nothing is thrown.
  char store[32] = "x", title[32] = "";
  EXPECT_EQ(ImageLutLoad("   ", store, sizeof store, title, sizeof title), nullptr);
  EXPECT_STREQ(store, "");
  ImageTitleCopy("averyveryverylongname", title, sizeof title);
  // The first 13 characters, "averyveryvery", are kept and three dots added: 16 characters plus
  // the terminator.
  EXPECT_STREQ(title, "averyveryvery...");
  ImageTitleCopy("short", title, sizeof title);
  EXPECT_STREQ(title, "short");
}

// The menu's rows in the order the menu description file finds them by name.
TEST(ImageMenuFunctions, TheThirtyOneRows) {
  const std::vector<std::string> want = {
      "ImageLoad",      "ImageSave",        "ImageRemove",       "ImageFormat",
      "FileExtension",  "Compression",      "Single",            "Sequence",
      "All",            "ExportSingle",     "ExportClip",        "RemoveSingle",
      "RemoveSequence", "PanStartX",        "PanStartY",         "ImageOperation",
      "ImageReSizeFilter", "Alpha",         "SegmentClip",       "StepMode",
      "AlphaInvert",    "EditSequenceFile", "ExportEditFormat",  "SequenceStart",
      "SequenceStop",   "SequenceStep",     "ImportLutName",     "ExportLutName",
      "LoadLutEnd",     "UseInLutBool",     "UseOutLutBool"};
  std::vector<std::string> got;
  // The walk relies on the closing MENU_END row; without it the loop would run off the table.
  for (const MenuFunctionRecord* r = ImageMenuFunctions; r->Kind != MENU_END; ++r)
    got.push_back(r->Name);
  EXPECT_EQ(got, want);
  // The three import choices set the one mode they stand for.
  EXPECT_EQ(ImageMenuFunctions[8].Value, 2);
  // Compares addresses: the row must write to the very variable the module reads. Row 8 counts
  // from zero and is "All".
  EXPECT_EQ(ImageMenuFunctions[8].Data, &ImageImportMode);
}

// A LUT picked in the browser becomes the import LUT, its name (cut to 13 characters) the
// item's text; the "use" toggle hands it to the library or takes it away.
TEST(ImageInLUTLoad, KeepsTheLutAndItsTitle) {
  std::snprintf(LutDirectory, sizeof LutDirectory, "%s", Tmp.c_str());
  std::snprintf(LutExtension, sizeof LutExtension, "lut");
  std::snprintf(ImageDirectory, sizeof ImageDirectory, "%s", Tmp.c_str());
  {
    std::ofstream lut(Tmp + "/a_rather_long_lut_name.lut");
    // A falling ramp of 256 values without a header, which the LUT reader takes as a single table.
    for (int i = 0; i < 256; ++i) lut << 255 - i << "\n";
  }
  char picked[64] = "a_rather_long_lut_name";
  ImageInLUTLoad(picked);
  ASSERT_NE(ImageInLut, nullptr);
  EXPECT_NE(InLut, nullptr);  // the library keeps a copy
  EXPECT_STREQ(ImageInLutName, "a_rather_long_lut_name");
  EXPECT_STREQ(ImportLutFileName, "a_rather_long...");
  EXPECT_EQ(Library, &ImageLibraryLoad);
  // Changing the flag alone does nothing; UseInLutSet carries it to the library. ImageInLut stays
  // loaded meanwhile, which is how switching back on works without reading the file again.
  ImageUseInLut = 0;
  UseInLutSet();
  EXPECT_EQ(InLut, nullptr);
  ImageUseInLut = 1;
  UseInLutSet();
  EXPECT_NE(InLut, nullptr);
  // The library's table and the module's own are released separately. Left in place, the library's
  // would remap pictures read by later tests.
  IM_Read_LUT(nullptr);
  IMLutFree(&ImageInLut);
  ImageInLutName[0] = 0;
  Library = nullptr;
}

// A typed extension holds for the selected format from then on.
TEST(ImageExtensionEdit, ChangesTheFormatsExtension) {
  std::snprintf(ImageDirectory, sizeof ImageDirectory, "%s", Tmp.c_str());
  // The format must be chosen before the edit, because ImageExtensionEdit applies the text to
  // whatever ImageFileType holds.
  ImageFileType = 5;
  char typed[] = "tga2";
  ImageExtensionEdit(typed);
  EXPECT_STREQ(IM_TypeExt(5), "tga2");
  EXPECT_STREQ(ImageExtension, "tga2");
  // Assigning the type does not touch ImageExtension; ImageExtensionChange refreshes it from the
  // table.
  ImageFileType = 3;
  ImageExtensionChange();
  EXPECT_STREQ(ImageExtension, IM_TypeExt(3));
  char back[] = "tga";
  ImageFileType = 5;
  ImageExtensionEdit(back);
  ImageFileType = 3;
}

}  // namespace
