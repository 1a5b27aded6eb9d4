// The 3D text files through the Action library rows: saved with their proxy, loaded back, a
// load that can be undone on the bevel curve, and damaged files that change nothing.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "action/text3d.h"
#include "channels/channel.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "tests/action/setupFile_fixture.h"
#include "tests/action/text3d_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/unwritable_channel.h"

namespace {

class TextLibrary : public SetupFileFixture {
 protected:
  void SetUp() override {
    SetupFileFixture::SetUp();
    values = std::make_unique<ActionTextValuesScope>();
    // In this mode the library rows save and load the 3D text, as files ending in .atext.
    ActionSetupMode = 3;
  }
  void TearDown() override {
    // The scope ends before the base fixture is taken down, the reverse of SetUp.
    values.reset();
    SetupFileFixture::TearDown();
  }
  static ChannelStruct* Curve() { return ActionTextBevelChannel(); }
  std::unique_ptr<ActionTextValuesScope> values;
};

TEST_F(TextLibrary, ASavedTextLoadsBackAndItsCurveCanBeUndone) {
  std::snprintf(ActionTextString, ActionTextStringSize, "Logo");
  ActionTextDepthNumeric.Value = 30;
  ActionTextSizeNumeric.Value = 200;
  std::snprintf(ActionTextFontName, ActionTextFontNameSize, "NoSuchFont");
  ChSetValue(Curve(), 2.0f);
  ChKey(Curve(), 50.0f, 1);
  const std::string file = dir + "/logo.atext";
  // A file left at this name would let the check for its existence pass without a save, and would
  // make the save ask before overwriting.
  std::remove(file.c_str());
  ActionSaveLibrary(const_cast<char*>("logo"));
  ASSERT_TRUE(Exists(file));
  EXPECT_TRUE(Exists(file + ".p")) << "the proxy picture beside it";
  EXPECT_EQ(ReadText(file).rfind("Module ActionText\n", 0), 0u);

  std::snprintf(ActionTextString, ActionTextStringSize, "other");
  // Values unlike the saved ones, and a flat curve, so that what is found after the load can only
  // come from the file.
  ActionTextDepthNumeric.Value = ActionTextSizeNumeric.Value = 7;
  ActionTextBevelResetCurve(Curve());
  ActionLoadLibrary(const_cast<char*>("logo"));
  EXPECT_STREQ(ActionTextString, "Logo");
  EXPECT_EQ(ActionTextDepthNumeric.Value, 30);
  EXPECT_EQ(ActionTextSizeNumeric.Value, 200);
  EXPECT_STREQ(ActionTextFontName, "NoSuchFont") << "a font that cannot be had keeps the name";
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(Curve(), 50.0f), 2.0f);
  // The load keeps the curve it replaces, and the undo puts it back: the value at frame 50 goes
  // from the loaded 2 to the 0 of the reset curve.
  ActionTextUndo();
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(Curve(), 50.0f), 0.0f) << "the curve from before the load";

  // A name without a file raises an error, and the text loaded before stays.
  EXPECT_NE(ErrorOf([] { ActionLoadLibrary(const_cast<char*>("missing")); }), 0);
  EXPECT_STREQ(ActionTextString, "Logo");
}

// A text file that cannot be read whole is the damaged-setup error and changes nothing: not
// the values it gave before the damage, not the font name, not the bevel curve nor what an
// undo gives back. The whole file still loads.
TEST_F(TextLibrary, ADamagedTextFileIsAnErrorAndChangesNothing) {
  std::snprintf(ActionTextString, ActionTextStringSize, "Logo");
  ActionTextDepthNumeric.Value = 30;
  ActionTextSizeNumeric.Value = 200;
  ActionTextKerningNumeric.Value = 4;
  ActionTextItalicNumeric.Value = 9;
  std::snprintf(ActionTextFontName, ActionTextFontNameSize, "NoSuchFont");
  ChSetValue(Curve(), 2.0f);
  ChKey(Curve(), 50.0f, 1);
  const std::string file = dir + "/text.atext";
  std::remove(file.c_str());
  ActionSaveLibrary(const_cast<char*>("text"));
  // The damaged cases are made from a file that loads, so each differs from it only in its damage.
  const std::string good = ReadText(file);
  const std::string quotedFont = "Font \"NoSuchFont\"";
  const size_t bevel = good.find("Bevel"), font = good.find(quotedFont);
  ASSERT_NE(bevel, std::string::npos);
  ASSERT_NE(font, std::string::npos);
  std::string unquotedFont = good;
  unquotedFont.replace(font, quotedFont.size(), "Font NoSuchFont");
  // The font name stands after the text and the numbers, so losing its quotes stops the reader
  // when those are already read. The cut in the curve keeps half of what follows from "Bevel" on,
  // which leaves the font name whole as well.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"not a text file", std::string("\x7f\x01\x02binary", 9)},
      {"another module", "Module Text\nSize 80\nEnd\n"},
      {"a font name without its quotes part way", unquotedFont},
      {"cut in the bevel curve", good.substr(0, bevel + (good.size() - bevel) / 2)},
      {"no End", good.substr(0, good.rfind("End"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(file, c.text);
    std::snprintf(ActionTextString, ActionTextStringSize, "other");
    ActionTextDepthNumeric.Value = ActionTextSizeNumeric.Value = 7;
    ActionTextKerningNumeric.Value = ActionTextItalicNumeric.Value = 1;
    std::snprintf(ActionTextFontName, ActionTextFontNameSize, "KeptFont");
    ActionTextBevelResetCurve(Curve());
    // The value -1 is neither the 2 in the file nor the 0 of a reset curve, so the check can tell
    // which curve is in place.
    ChSetValue(Curve(), -1.0f);
    ChKey(Curve(), 50.0f, 1);
    EXPECT_EQ(ErrorOf([] { ActionLoadLibrary(const_cast<char*>("text")); }), 461);
    EXPECT_STREQ(ActionTextString, "other");
    EXPECT_EQ(ActionTextDepthNumeric.Value, 7);
    EXPECT_EQ(ActionTextSizeNumeric.Value, 7);
    EXPECT_EQ(ActionTextKerningNumeric.Value, 1);
    EXPECT_EQ(ActionTextItalicNumeric.Value, 1);
    EXPECT_STREQ(ActionTextFontName, "KeptFont");
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(Curve(), 50.0f), -1.0f);
    // A failed load must not leave a half-read curve for the undo to bring back.
    ActionTextUndo();
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(Curve(), 50.0f), -1.0f) << "the undo holds the curve from before";
  }

  // The same name loads once the whole text is back, so the errors came from the content of the
  // file.
  WriteText(file, good);
  ASSERT_EQ(ErrorOf([] { ActionLoadLibrary(const_cast<char*>("text")); }), 0);
  EXPECT_STREQ(ActionTextString, "Logo");
  EXPECT_EQ(ActionTextDepthNumeric.Value, 30);
  EXPECT_EQ(ActionTextSizeNumeric.Value, 200);
  EXPECT_EQ(ActionTextKerningNumeric.Value, 4);
  EXPECT_EQ(ActionTextItalicNumeric.Value, 9);
  EXPECT_STREQ(ActionTextFontName, "NoSuchFont");
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(Curve(), 50.0f), 2.0f);
}

// A bevel key holding a number no reader takes cannot be written: the save is the system's
// error and the text saved before, with its curve, stays as it was.
TEST_F(TextLibrary, ATextWhoseCurveCannotBeWrittenKeepsTheOldFile) {
  std::snprintf(ActionTextString, ActionTextStringSize, "Logo");
  ChSetValue(Curve(), 2.0f);
  ChKey(Curve(), 50.0f, 1);
  const std::string file = dir + "/kept.atext";
  std::remove(file.c_str());
  ASSERT_EQ(ErrorOf([] { ActionSaveLibrary(const_cast<char*>("kept")); }), 0);
  const std::string saved = ReadText(file);
  // The names are listed before the failing save, so that a temporary file left behind would show
  // in the comparison.
  const std::set<std::string> files = namesIn(dir);
  const int32_t keys = ChGetSize(Curve());
  ChKeyStruct* key = nullptr;
  // The key is looked up by its frame, since its index depends on the keys the curve already had.
  for (int32_t i = 0; i < keys; ++i)
    if (ChGetKeyFromIndex(Curve(), i)->frame == 50.0f) key = ChGetKeyFromIndex(Curve(), i);
  ASSERT_NE(key, nullptr);
  spoilKeyValue(key);
  {
    // Held for this one save only: the file exists now, and the save would otherwise ask first.
    const AltHeld alt;  // overwritten without asking
    EXPECT_EQ(ErrorOf([] { ActionSaveLibrary(const_cast<char*>("kept")); }), EINVAL);
  }
  EXPECT_EQ(ReadText(file), saved);
  EXPECT_EQ(namesIn(dir), files) << "nothing is left beside the text";
  // The reset removes the spoiled key, so the count and the value 2 below have to come from the
  // file.
  ActionTextBevelResetCurve(Curve());
  ActionLoadLibrary(const_cast<char*>("kept"));
  EXPECT_EQ(ChGetSize(Curve()), keys) << "the curve saved before is kept";
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(Curve(), 50.0f), 2.0f);
}

// A text file cut short by the disk is the system's error, and a link planted at the name is
// not written through.
TEST_F(TextLibrary, ATextCutShortByTheDiskOrPlantedAsALinkIsAnError) {
  std::snprintf(ActionTextString, ActionTextStringSize, "Logo");
  const std::string cut = dir + "/cut.atext", target = dir + "/target", link = dir + "/planted.atext";
  std::remove(cut.c_str());
  int32_t error = 0;
  {
    // The first two lines, "Module ActionText" and "Program zelko", already take 18 + 14 = 32
    // bytes with their line ends, so the file cannot be written whole. The block ends the limit
    // before the test writes anything else.
    const FileSizeLimit limit(32);
    error = ErrorOf([] { ActionSaveLibrary(const_cast<char*>("cut")); });
  }
  EXPECT_EQ(error, EFBIG);

  // A link from an earlier run is removed first, as symlink fails on a name that exists. Removing
  // a link leaves its target alone.
  std::remove(link.c_str());
  { std::ofstream(target) << "kept"; }
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  irisgl::detail::pushEvent(LEFTALTKEY, 1);  // Alt: overwritten without asking
  // ELOOP is the error open gives when it is told not to follow links and the name is one.
  EXPECT_EQ(ErrorOf([] { ActionSaveLibrary(const_cast<char*>("planted")); }), ELOOP);
  irisgl::detail::pushEvent(LEFTALTKEY, 0);
  // The target keeps its text, so nothing was written through the link before the error.
  EXPECT_EQ(ReadText(target), "kept");
}

}  // namespace
