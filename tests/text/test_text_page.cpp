// Text pages: the header as written and read back with its swapped frame keys, the values a
// header may carry kept within their fields, the rescale to another frame format, loading that
// replaces or adds layers and loses none when the file cannot be read, the older page form,
// saving with its one-sample proxy, a failed save that keeps the page, plain text imported,
// and removal with the older companion.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "tests/text/plain_fixture.h"
#include "tests/text/text_render_fixture.h"
#include "text/textFiles.h"

namespace fs = std::filesystem;
using namespace txtest;

namespace {

class TextPageTest : public TextRenderFixture {
 protected:
  void SetUp() override {
    TextRenderFixture::SetUp();
    cwd = fs::current_path();
    directory = std::string(ZELKO_TEST_TMP) + "/textpages";
    fs::remove_all(directory);
    fs::create_directories(directory);
    std::snprintf(kept, sizeof kept, "%s", TextDirectory);
    std::snprintf(TextDirectory, sizeof TextDirectory, "%s", directory.c_str());
    keptScale = SystemScaleSetups;
    textLoadMultipleSetup = 0;
  }
  void TearDown() override {
    // A removal rescans the library, which moves the process into the page folder; the next
    // test removes that folder.
    fs::current_path(cwd);
    std::snprintf(TextDirectory, sizeof TextDirectory, "%s", kept);
    SystemScaleSetups = keptScale;
    textLoadMultipleSetup = 0;
    TextRenderFixture::TearDown();
  }
  // A page file: the header text given, then the layers of the stack, which are then wiped.
  std::string page(const std::string& name, const std::string& header) {
    const std::string path = directory + "/" + name + ".ttg";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(header.c_str(), f);
    TxgSave(f);
    std::fclose(f);
    TxgDocWipeAll();
    return path;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int32_t load(const std::string& name) {
    std::string n = name;
    return errorOf([&] { TextLoadSetup(n.data()); });
  }
  std::string directory;
  fs::path cwd;
  char kept[TextBufferSize] = "";
  int32_t keptScale = 0;
};

TEST_F(TextPageTest, TheHeaderIsWrittenWithTheFrameKeysSwappedAndReadBackSo) {
  textFrame.Value = 3, textFrames.Value = 12, textFieldMode = 1, textPlayLock = 0, textSafeAction = 1;
  textSafeTitle = 0, textAALevel.Value = 3, textGridSnap = 1, textGridOn = 0, textGridRealSize = 1;
  textGridSize.Value = 25;
  FILE* f = std::tmpfile();
  TextSaveHeader(f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
  // The date is the time of writing.
  const size_t date = text.find("CreationDate "), dateEnd = text.find('\n', date);
  ASSERT_NE(date, std::string::npos);
  text.replace(date, dateEnd - date, "CreationDate -");
  EXPECT_EQ(text,
            "Module Text\nProgram zelko\nVersion 4.0.2\nCreationDate -\n\nFrameHeight 64\nFrameWidth 48\n"
            "FrameAspectRatio 1.33333\n\n\tCurrentFrame 3\n\tMaxFrames 12\n\tFieldRenderingMode yes\n"
            "\tPlayLockMode no\n\tSafeActionMode yes\n\tSafeTitleMode no\n\tAntiAliasingLevel 3\n"
            "\tGridMode yes\n\tGridDraw no\n\tGridDrawRealSize yes\n\tGridSize 25\nEnd\n");
  // Read back: the width under "FrameHeight", the height under "FrameWidth".
  textFrame.Value = 1, textFieldMode = 0, textPlayLock = 1, textSafeAction = 0, textAALevel.Value = 1;
  textGridSnap = 0, textGridSize.Value = 50;
  std::rewind(f);
  EXPECT_EQ(TextLoadHeader(f), 1);
  std::fclose(f);
  EXPECT_EQ(textSavedWidth, 64);
  EXPECT_EQ(textSavedHeight, 48);
  EXPECT_FLOAT_EQ(textSavedAspect, 1.33333f);
  EXPECT_EQ(textFrame.Value, 3);
  EXPECT_EQ(textFieldMode, 1);
  EXPECT_EQ(textPlayLock, 0);
  EXPECT_EQ(textSafeAction, 1);
  EXPECT_EQ(textAALevel.Value, 3);
  EXPECT_EQ(textGridSnap, 1);
  EXPECT_EQ(textGridSize.Value, 25);
}

TEST_F(TextPageTest, HeaderValuesAreKeptWithinTheirFields) {
  struct {
    const char* what;
    std::string header;
    int32_t answer, frame, frames, aa, grid;
  } cases[] = {
      {"all in range", "CurrentFrame 4\nMaxFrames 20\nAntiAliasingLevel 2\nGridSize 30\nEnd\n", 1, 4, 20, 2, 30},
      {"a lower frame count is not taken", "MaxFrames 5\nEnd\n", 1, 1, 10, 1, 50},
      {"the frame within the count", "CurrentFrame 40\nEnd\n", 1, 10, 10, 1, 50},
      {"the frame within a count raised after it", "CurrentFrame 40\nMaxFrames 50\nEnd\n", 1, 40, 50, 1, 50},
      {"frame 0 and below", "CurrentFrame -7\nEnd\n", 1, 1, 10, 1, 50},
      {"level 9", "AntiAliasingLevel 9\nEnd\n", 1, 1, 10, 4, 50},
      {"level 0", "AntiAliasingLevel 0\nEnd\n", 1, 1, 10, 1, 50},
      {"grid 0", "GridSize 0\nEnd\n", 1, 1, 10, 1, 2},
      {"cut before End", "AntiAliasingLevel 3\n", 0, 1, 10, 3, 50},
      {"a value missing at the end", "GridSize", 0, 1, 10, 1, 50},
  };
  for (const auto& c : cases) {
    textFrame.Value = 1, textFrames.Value = 10, textFrame.Max = 10, textAALevel.Value = 1, textGridSize.Value = 50;
    const std::string text = "Module Text\nProgram zelko\nVersion 4.0.2\n" + c.header;
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    EXPECT_EQ(TextLoadHeader(f), c.answer) << c.what;
    std::fclose(f);
    EXPECT_EQ(textFrame.Value, c.frame) << c.what;
    EXPECT_EQ(textFrames.Value, c.frames) << c.what;
    EXPECT_EQ(textAALevel.Value, c.aa) << c.what;
    EXPECT_EQ(textGridSize.Value, c.grid) << c.what;
  }
  // Not a page of this module.
  for (const char* text : {"Module Dve\nEnd\n", "Text Module\n", ""}) {
    FILE* f = std::tmpfile();
    std::fputs(text, f);
    std::rewind(f);
    EXPECT_EQ(TextLoadHeader(f), 0) << text;
    std::fclose(f);
  }
}

TEST_F(TextPageTest, APageSavedForAnotherFormatIsRescaledOnlyWhenItSaysWhichAndScalingIsOn) {
  const int16_t width = FrameWidth, height = FrameHeight;
  const float aspect = GraphicsScreenAspectRatio;
  struct {
    const char* what;
    std::string format;
    int32_t scale;
    float x, y;
  } cases[] = {
      {"486 lines on 576", "FrameHeight 720\nFrameWidth 486\nFrameAspectRatio 1.33333\n", 1, 100 * 576.f / 486,
       50 * 576.f / 486},
      {"scaling off", "FrameHeight 720\nFrameWidth 486\nFrameAspectRatio 1.33333\n", 0, 100, 50},
      {"another aspect", "FrameHeight 720\nFrameWidth 576\nFrameAspectRatio 1.77778\n", 1, 100 * 1.33333f / 1.77778f,
       50},
      {"the same format", "FrameHeight 720\nFrameWidth 576\nFrameAspectRatio 1.33333\n", 1, 100, 50},
      {"no aspect", "FrameHeight 720\nFrameWidth 486\n", 1, 100, 50},
      {"a height of 0", "FrameHeight 720\nFrameWidth 0\nFrameAspectRatio 1.33333\n", 1, 100, 50},
      {"an aspect of 0", "FrameHeight 720\nFrameWidth 486\nFrameAspectRatio 0\n", 1, 100, 50},
      {"an aspect of inf", "FrameHeight 720\nFrameWidth 486\nFrameAspectRatio inf\n", 1, 100, 50},
      {"an aspect of nan", "FrameHeight 720\nFrameWidth 486\nFrameAspectRatio nan\n", 1, 100, 50},
  };
  for (const auto& c : cases) {
    // The position keyed at frame 1, where the page is loaded.
    TxDoc* doc = scope->Add("A");
    ChSetValue(doc->xfm.translationX, 100);
    ChSetValue(doc->xfm.translationY, 50);
    ChKey(doc->xfm.translationX, 1, 1);
    ChKey(doc->xfm.translationY, 1, 1);
    page("format", "Module Text\n" + c.format + "End\n");
    FrameWidth = 720, FrameHeight = 576;
    GraphicsScreenAspectRatio = 1.33333f;
    SystemScaleSetups = c.scale;
    EXPECT_EQ(load("format"), 0) << c.what;
    FrameWidth = width, FrameHeight = height;
    GraphicsScreenAspectRatio = aspect;
    ASSERT_NE(textGen->top, nullptr) << c.what;
    EXPECT_NEAR(ChGetCurrentValue(textGen->top->xfm.translationX), c.x, 0.01) << c.what;
    EXPECT_NEAR(ChGetCurrentValue(textGen->top->xfm.translationY), c.y, 0.01) << c.what;
    TxgDocWipeAll();
  }
}

TEST_F(TextPageTest, ALoadReplacesTheLayersOrAddsToThemAndAFailedOneKeepsThem) {
  scope->Add("P");
  scope->Add("Q");
  page("two", "Module Text\nAntiAliasingLevel 3\nEnd\n");
  scope->Add("A");
  EXPECT_EQ(load("two"), 0);
  EXPECT_EQ(Order(), "PQ");
  EXPECT_EQ(textGen->layerCount, 2);
  EXPECT_EQ(textAALevel.Value, 3);
  textLoadMultipleSetup = 1;
  EXPECT_EQ(load("two"), 0);
  EXPECT_EQ(Order(), "PQPQ");
  EXPECT_EQ(OrderFromTop(), "PQPQ");
  EXPECT_EQ(textGen->layerCount, 4);
  textLoadMultipleSetup = 0;
  TxgDocWipeAll();

  // Files that cannot be read leave the layers and the settings as they were.
  scope->Add("A");
  textAALevel.Value = 2;
  const std::string good = read(directory + "/two.ttg");
  struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"not a page", "nothing of the kind\n"},
      {"layers cut short", good.substr(0, good.find("EndLayer"))},
      {"a header cut short", good.substr(0, good.find("End\n"))},
  };
  for (const auto& c : cases) {
    std::ofstream(directory + "/bad.ttg") << c.text;
    EXPECT_EQ(load("bad"), 520) << c.what;
    EXPECT_EQ(Order(), "A") << c.what;
    EXPECT_EQ(textGen->layerCount, 1) << c.what;
    EXPECT_EQ(textAALevel.Value, 2) << c.what;
  }
  // A page that cannot be opened.
  EXPECT_NE(load("missing"), 0);
  EXPECT_EQ(Order(), "A");
}

TEST_F(TextPageTest, AFileThatIsNoPageHeaderIsReadAsAnOlderPage) {
  scope->Add("A");
  const std::vector<uint8_t> older = OlderPage(1.0f, {"X", "Y"}, 2);
  std::ofstream(directory + "/older.ttg", std::ios::binary)
      .write(reinterpret_cast<const char*>(older.data()), std::streamsize(older.size()));
  std::ofstream(directory + "/older.atg").flush();
  EXPECT_EQ(load("older"), 0);
  EXPECT_EQ(Order(), "XY");
}

TEST_F(TextPageTest, SavingWritesThePageAndAOneSampleProxyAndKeepsTheLevel) {
  title("ABC");
  textAALevel.Value = 3;
  DrawLog().clear();
  char name[] = "saved";
  EXPECT_EQ(errorOf([&] { TextSaveSetup(name); }), 0);
  EXPECT_EQ(textAALevel.Value, 3);
  EXPECT_EQ(renders(), 3u) << "one pass of three glyphs";
  const std::string path = directory + "/saved.ttg";
  ASSERT_TRUE(fs::exists(path));
  EXPECT_TRUE(fs::exists(path + ".p"));
  const std::string text = read(path);
  EXPECT_EQ(text.rfind("Module Text\n", 0), 0u);
  EXPECT_NE(text.find("\tAntiAliasingLevel 3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nEnd\nNumberOfLayer 1\n"), std::string::npos) << text;
  // And read back.
  TxgDocWipeAll();
  textAALevel.Value = 1;
  EXPECT_EQ(load("saved"), 0);
  EXPECT_EQ(Order(), "A");
  EXPECT_EQ(textAALevel.Value, 3);
}

TEST_F(TextPageTest, ASaveThatFailsLeavesThePageAsItWas) {
  title("ABC");
  const std::string path = page("kept", "Module Text\nAntiAliasingLevel 2\nEnd\n");
  const std::string before = read(path);
  // Contents that cannot be saved, the stream itself sound: no layer stack (the header alone
  // must not replace the page), or a layer whose channel holds no finite number. The report
  // names that, whatever errno stood before; a new page's overwrite check leaves ENOENT.
  const struct {
    const char* what;
    bool stack;
  } refusals[] = {{"no layer stack", false}, {"a rotation that is no number", true}};
  const struct {
    const char* name;
    bool over;  // saved over the page, with Alt held
  } saves[] = {{"kept", true}, {"fresh", false}};
  for (const auto& r : refusals) {
    for (const int earlier : {0, ENOENT, EBUSY}) {
      for (const auto& s : saves) {
        TxGen* const gen = theGen;
        if (r.stack) ChSetValue(title("ABC")->xfm.rotation, std::numeric_limits<float>::quiet_NaN());
        else theGen = nullptr;
        int32_t error = 0;
        {
          Held alt(s.over ? std::vector<Device>{LEFTALTKEY} : std::vector<Device>{});
          std::string name = s.name;
          errno = earlier;
          error = errorOf([&] { TextSaveSetup(name.data()); });
        }
        theGen = gen;
        TxgDocWipeAll();
        EXPECT_EQ(error, EINVAL) << r.what << ", errno " << earlier << " before, saving " << s.name << ": "
                                 << ERROR_Buffer;
      }
      EXPECT_EQ(read(path), before) << r.what << ", errno " << earlier << " before";
    }
  }
  for (const auto& entry : fs::directory_iterator(directory))
    EXPECT_EQ(entry.path().filename(), "kept.ttg") << "nothing else is left beside the page";
}

TEST_F(TextPageTest, PlainTextGoesIntoTheCurrentLayer) {
  TxDoc* doc = scope->Add("A");
  std::ofstream(directory + "/words.txt") << "BC\nD";
  char name[] = "words";
  EXPECT_EQ(errorOf([&] { TextLoadAscii(name); }), 0);
  EXPECT_EQ(Text(doc), "ABC|D|");
  // A file that cannot be read changes nothing.
  char missing[] = "missing";
  EXPECT_NE(errorOf([&] { TextLoadAscii(missing); }), 0);
  EXPECT_EQ(Text(doc), "ABC|D|");
  // With every layer deleted nothing takes the text: the import is refused with its own
  // reason, neither a silent report nor a stale one naming a file that is there.
  TxgDocWipeAll();
  ASSERT_EQ(theGen->cur, nullptr);
  for (const int earlier : {0, ENOENT, EBUSY}) {
    errno = earlier;
    EXPECT_EQ(errorOf([&] { TextLoadAscii(name); }), EINVAL) << "errno " << earlier << " before: " << ERROR_Buffer;
  }
}

TEST_F(TextPageTest, RemovingTakesThePageItsProxyAndTheOlderCompanion) {
  for (const char* file : {"gone.ttg", "gone.ttg.p", "gone.atg", "kept.atg"}) std::ofstream(directory + "/" + file) << "x";
  Library = &TextPageLibraryRemove;
  {
    Held alt({LEFTALTKEY});
    char name[] = "gone";
    EXPECT_EQ(errorOf([&] { TextRemove(name); }), 0);
  }
  Library = nullptr;
  for (const char* file : {"gone.ttg", "gone.ttg.p", "gone.atg"}) EXPECT_FALSE(fs::exists(directory + "/" + file)) << file;
  EXPECT_TRUE(fs::exists(directory + "/kept.atg"));
  // A page without a companion goes all the same.
  std::ofstream(directory + "/lone.ttg") << "x";
  Library = &TextPageLibraryRemove;
  {
    Held alt({LEFTALTKEY});
    char name[] = "lone";
    EXPECT_EQ(errorOf([&] { TextRemove(name); }), 0);
  }
  Library = nullptr;
  EXPECT_FALSE(fs::exists(directory + "/lone.ttg"));
}

}  // namespace
