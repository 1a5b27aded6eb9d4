// The font library: installation of the links, start-up, the configuration keywords, loading
// by library name, the kit's metrics against FreeType, a font held by one character alone kept
// across changes of that character, and the proxies and string printer on the off-screen
// renderer.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "imgproc/ip_buffer.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "tests/platform/irisgl/screen_fixture.h"
#include "tests/text/font_fixture.h"
#include "text/doc/txEdit.h"
#include "text/doc/txLayout.h"
#include "text/gfont/gfontdata.h"
#include "text/text.h"
#include "text/textFiles.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr char Marker[] = "%!PS-AdobeFont-1.0: Test 001.001\n";

// ---- installation ----

class FontInstallation : public FontFolders {
 protected:
  static void SetUpTestSuite() { holdTimesRoman(); }
  static void TearDownTestSuite() { releaseTimesRoman(); }
};

TEST_F(FontInstallation, LinksRecognisedFilesAndRemovesOnlyLinks) {
  write(outline + "/Alpha", std::string(Marker) + "/FontName /Alpha def\n");
  write(outline + "/Beta", std::string("%!\n") + Marker);  // marker on line 2
  write(outline + "/Empty", "");
  std::filesystem::create_directory(outline + "/Folder");
  write(afm + "/Alpha", "StartFontMetrics 4.1\n");
  write(afm + "/Beta", "Comment first\nStartFontMetrics 4.1\n");
  write(library + "/x.font", "the user's own file");
  write(library + "/notes.afm", "the user's own metrics");
  std::filesystem::create_symlink("/nonexistent/Gone", library + "/Gone.font");
  std::filesystem::create_symlink(afm + "/Alpha", library + "/Old.afm");

  for (int run = 0; run < 2; ++run) {
    FontInstall();
    const struct {
      const char* name;
      std::string want;
    } cases[] = {
        {"Alpha.font", "link to " + outline + "/Alpha"},
        {"Alpha.afm", "link to " + afm + "/Alpha"},
        {"Beta.font", "none"},
        {"Beta.afm", "none"},
        {"Empty.font", "none"},
        {"Folder.font", "none"},
        {"x.font", "file"},
        {"notes.afm", "file"},
        {"Gone.font", "none"},
        {"Old.afm", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(entry(c.name), c.want) << c.name << " after run " << run;
  }
}

// A system folder that cannot be scanned refuses the install with the scan's error before
// any link goes: the library keeps its links, and the list, at the page it was on, is the
// library's.
TEST_F(FontInstallation, AMissingSystemFolderLeavesTheLibraryAndItsListAsTheyWere) {
  const struct {
    const char* what;
    char* folder;
    std::string absent;
  } cases[] = {
      {"outline folder missing", DPSOutlineDirectory, outline + "/absent"},
      {"metrics folder missing", DPSAFMDirectory, afm + "/absent"},
  };
  for (const char* name : {"Alpha", "Beta"}) {
    write(outline + "/" + name, Marker);
    write(afm + "/" + name, "StartFontMetrics 4.1\n");
  }
  for (const auto& c : cases) {
    std::strcpy(DPSOutlineDirectory, outline.c_str());
    std::strcpy(DPSAFMDirectory, afm.c_str());
    FontInstall();
    Page = 1, MaxDisplayedFiles = 1;  // Beta's tile, one to a page
    std::strcpy(c.folder, c.absent.c_str());
    int32_t raised = 0;
    try {
      FontInstall();
    } catch (const ErrorUnwind& e) {
      raised = e.fatal ? -1 : e.number;
    }
    EXPECT_EQ(raised, ENOENT) << c.what;
    EXPECT_NE(std::strstr(ERROR_Buffer, c.absent.c_str()), nullptr) << c.what << ": " << ERROR_Buffer;
    for (const char* name : {"Alpha", "Beta"}) {
      EXPECT_EQ(entry(std::string(name) + ".font"), "link to " + outline + "/" + name) << c.what;
      EXPECT_EQ(entry(std::string(name) + ".afm"), "link to " + afm + "/" + name) << c.what;
    }
    std::vector<std::string> listed;
    for (LibraryEntry* e = LibraryFirstFile(); e; e = LibraryNextFile()) listed.emplace_back(e->Name);
    EXPECT_EQ(listed, (std::vector<std::string>{"Alpha.font", "Beta.font"})) << c.what;
    EXPECT_STREQ(CurrentDirectory, library.c_str()) << c.what;
    EXPECT_EQ(Page, 1) << c.what;
    EXPECT_EQ(MaxDisplayedFiles, 1) << c.what;
  }
  Page = 0, MaxDisplayedFiles = -1;
}

TEST_F(FontInstallation, StartUpInstallsAnEmptyLibraryOnlyOrWhenAsked) {
  if (!addTimesRoman()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  FontInstallFlag = 0;
  FontInit();
  EXPECT_EQ(entry("Times-Roman.font"), "link to " + outline + "/Times-Roman");
  EXPECT_EQ(entry("Times-Roman.afm"), "link to " + afm + "/Times-Roman");
  ASSERT_NE(recordFont, nullptr);
  EXPECT_STREQ(GFontGetName(recordFont), "NimbusRoman-Regular");
  EXPECT_EQ(TxFontKitInstance, &FontKitInstance);
  EXPECT_EQ(TxFontKitChMetrics, &FontKitChMetrics);
  EXPECT_EQ(SetAltStrPrtFunc(nullptr), &GFontPrtStr);

  // A library with fonts is left as it is, unless the option asks.
  std::filesystem::remove(library + "/Times-Roman.afm");
  FontInit();
  EXPECT_EQ(entry("Times-Roman.afm"), "none");
  FontInstallFlag = 1;
  FontInit();
  EXPECT_EQ(entry("Times-Roman.afm"), "link to " + afm + "/Times-Roman");
  GFontFree(recordFont);
  recordFont = nullptr;
  const FontKitScope emptied;
}

TEST_F(FontInstallation, StartUpGoesOnWithoutTheFolders) {
  write(outline + "/Alpha", std::string(Marker));
  const struct {
    std::string library, outline;
  } cases[] = {{library + "/absent", outline}, {library, outline + "/absent"}};
  for (const auto& c : cases) {
    std::strcpy(FontDirectory, c.library.c_str());
    std::strcpy(DPSOutlineDirectory, c.outline.c_str());
    FontInstallFlag = 1;
    EXPECT_NO_THROW(FontInit()) << c.library << " " << c.outline;
    EXPECT_EQ(recordFont, nullptr);
    EXPECT_EQ(TxFontKitInstance, &FontKitInstance);
    EXPECT_EQ(entry("Alpha.font"), "none");
  }
  const FontKitScope emptied;
}

// ---- configuration ----

using FontConfiguration = FontFolders;

TEST_F(FontConfiguration, KeywordsFillTheirBuffers) {
  const struct {
    const char* line;
    const char* buffer;
    const char* want;
  } cases[] = {
      {"Font ~/fonts/library", FontDirectory, "~/fonts/library"},
      {"FontDefault Courier", FontDefaultNameGeneral, "Courier"},
      {"FontDPSBase /opt/outline", DPSOutlineDirectory, "/opt/outline"},
      {"FontDPSAFM /opt/afm", DPSAFMDirectory, "/opt/afm"},
      // A second argument, as the other directory keywords take, is allowed and passed over.
      {"Font ~/fonts/other, ext", FontDirectory, "~/fonts/other"},
      {"FontDefault Times-Roman, Bold", FontDefaultNameGeneral, "Times-Roman"},
  };
  for (const auto& c : cases) {
    FontConfig(c.line);
    EXPECT_STREQ(c.buffer, c.want) << c.line;
  }
}

// The text page library line takes "directory, extension" as the other library lines do; the
// directory is used.
TEST(TextConfiguration, TheLibraryLinesTakeASecondArgument) {
  const std::string keptDirectory = TextDirectory, keptFont = FontDefaultNameText;
  TextConfig("Text ~/setups/pages, ttg");
  EXPECT_STREQ(TextDirectory, "~/setups/pages");
  TextConfig("TextDefaultFont Helvetica, Bold");
  EXPECT_STREQ(FontDefaultNameText, "Helvetica");
  std::snprintf(TextDirectory, sizeof TextDirectory, "%s", keptDirectory.c_str());
  std::snprintf(FontDefaultNameText, sizeof FontDefaultNameText, "%s", keptFont.c_str());
}

TEST_F(FontConfiguration, MappingChoosesTheEncodingWithoutRegardToCase) {
  const struct {
    const char* argument;
    EncodingVector want;
  } cases[] = {
      {"isolatin1", EncodingISOLatin1}, {"Symbol", EncodingSymbol},     {"STANDARD", EncodingStandard},
      {"IsoLatin1", EncodingISOLatin1}, {"Cyrillic", EncodingISOLatin1},  // unknown: kept
  };
  for (const auto& c : cases) {
    FontConfig((std::string("FontMapping ") + c.argument).c_str());
    EXPECT_EQ(GFontGetCurrentCharEncoding(), c.want) << c.argument;
    EXPECT_STREQ(FontMapping, c.argument);
  }
  // An argument longer than the buffer is refused whole: buffer and encoding stay.
  FontConfig((std::string("FontMapping ") + std::string(79, 'S')).c_str());
  EXPECT_EQ(std::string(FontMapping), std::string(79, 'S'));
  FontConfig("FontMapping Symbol");
  FontConfig((std::string("FontMapping isolatin1") + std::string(80, ' ') + "x").c_str());
  EXPECT_STREQ(FontMapping, "Symbol");
  EXPECT_EQ(GFontGetCurrentCharEncoding(), EncodingSymbol);
}

// ---- loading ----

// The library with "Times-Roman" and an installed font that cannot be read.
class FontLoading : public FontFolders {
 protected:
  static void SetUpTestSuite() { holdTimesRoman(); }
  static void TearDownTestSuite() { releaseTimesRoman(); }
  void SetUp() override {
    FontFolders::SetUp();
    if (!addTimesRoman()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
    write(outline + "/Broken", std::string(Marker) + "this is no font\n");
    FontInstall();
  }
};

TEST_F(FontLoading, ALibraryNameLoadsAndBecomesCurrent) {
  FontLoad("Times-Roman");
  ASSERT_NE(fontLastRead, nullptr);
  EXPECT_STREQ(fontLastNameRead, "NimbusRoman-Regular");
  EXPECT_STREQ(FontFileName, "Times-Roman");
  ASSERT_NE(GFontGetCur(), nullptr);
  EXPECT_STREQ(GFontGetName(GFontGetCur()), "NimbusRoman-Regular");
  EXPECT_EQ(CursorCurrent, 1) << "the busy cursor is gone";
}

TEST_F(FontLoading, AFontThatCannotBeHadKeepsTheCurrentFont) {
  FontLoad("Times-Roman");
  GFontSetSize(GFontGetCur(), 77, 0);
  for (const char* name : {"Unknown", "Broken", "Times-Roman.afm"}) {
    FontLoad(name);
    EXPECT_EQ(fontLastRead, nullptr) << name;
    ASSERT_NE(fontLastNameRead, nullptr) << name;
    EXPECT_STREQ(fontLastNameRead, "") << name;
    EXPECT_STREQ(FontFileName, "") << name;
    ASSERT_NE(GFontGetCur(), nullptr) << name;
    EXPECT_EQ(GFontGetSize(GFontGetCur()), 77) << name;
  }
}

TEST_F(FontLoading, ANameThatIsNoPlainLibraryNameLoadsTheDefault) {
  // "Times-Roman" outside the library, where a path would reach it.
  write(library + "/../Times-Roman.font", std::string(Marker));
  for (const char* name : {"../Times-Roman", "host:Times-Roman", "sub/Times-Roman", library.c_str(), "", "A B",
                           "Times..Roman"}) {
    FontLoadSilent(name);
    ASSERT_NE(fontLastRead, nullptr) << name;
    EXPECT_STREQ(fontLastNameRead, "NimbusRoman-Regular") << name;
    EXPECT_STREQ(FontFileName, "Times-Roman") << name;
    EXPECT_NE(std::strstr(MessageBuffer, "Times-Roman"), nullptr) << name << ": " << MessageBuffer;
  }
  // With an unsafe default too, nothing is loaded.
  std::strcpy(FontDefaultNameGeneral, "../Times-Roman");
  FontLoadSilent("../x");
  EXPECT_EQ(fontLastRead, nullptr);
  EXPECT_STREQ(fontLastNameRead, "");
}

// The advance, kern, descender and cap height of the metrics file, in font units.
struct Reference {
  double advanceA = 0, kernAV = 0, descender = 0, capHeight = 0;
};

Reference freetypeReference(const std::string& font, const std::string& metrics) {
  Reference r;
  FT_Library ft = nullptr;
  if (FT_Init_FreeType(&ft) != 0) return r;
  FT_Face face = nullptr;
  if (FT_New_Face(ft, font.c_str(), 0, &face) == 0) {
    FT_Attach_File(face, metrics.c_str());
    const FT_UInt a = FT_Get_Char_Index(face, 'A'), v = FT_Get_Char_Index(face, 'V');
    if (FT_Load_Glyph(face, a, FT_LOAD_NO_SCALE) == 0) r.advanceA = double(face->glyph->advance.x);
    FT_Vector kern{};
    if (FT_Get_Kerning(face, a, v, FT_KERNING_UNSCALED, &kern) == 0) r.kernAV = double(kern.x);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(ft);
  std::ifstream in(metrics);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Descender ", 0) == 0) r.descender = std::stod(line.substr(10));
    if (line.rfind("CapHeight ", 0) == 0) r.capHeight = std::stod(line.substr(10));
  }
  return r;
}

TEST_F(FontLoading, TheKitMeasuresWithAdvanceKernDescenderAndCapHeight) {
  FontLoad("Times-Roman");
  ASSERT_NE(fontLastRead, nullptr);
  const Reference ref = freetypeReference(outline + "/Times-Roman", afm + "/Times-Roman");
  ASSERT_NE(ref.kernAV, 0) << "the pair is kerned";
  const FontKitScope kit;
  const float size = 50;
  TxFontInstance font = TxFontKitInstance("NimbusRoman-Regular", size, 0);
  ASSERT_NE(font, nullptr);
  float box[4] = {-1, -1, -1, -1};
  ASSERT_EQ(TxFontKitChMetrics(font, 'A', 'V', box), 1);
  const double scale = size / 1000.0;
  EXPECT_EQ(box[0], 0);
  EXPECT_NEAR(box[1], (ref.advanceA + ref.kernAV) * scale, 1e-3);
  EXPECT_NEAR(box[2], ref.descender * scale, 1e-3);
  EXPECT_NEAR(box[3], ref.capHeight * scale, 1e-3);
  EXPECT_EQ(TxFontKitValid(font), 1);
  TxFontKitUnInstance(font);

  float untouched[4] = {7, 7, 7, 7};
  EXPECT_EQ(TxFontKitChMetrics(nullptr, 'A', 'V', untouched), 0);
  EXPECT_EQ(untouched[0], 7);
  for (const char* name : {"Unknown", "../NimbusRoman-Regular", "/NimbusRoman-Regular"})
    EXPECT_EQ(TxFontKitInstance(name, size, 0), nullptr) << name;
}

// ---- a font that one character alone holds ----

// "Times-Roman" and "Helvetica" in the library, neither held for the suite: a font record stays
// loaded only while some handle holds it.
class KitLastHolder : public FontFolders {
 protected:
  void SetUp() override {
    FontFolders::SetUp();
    const LibraryFont sans = InstallLibraryFont("NimbusSans-Regular", "Helvetica");
    if (!addTimesRoman() || sans.font.empty()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
    std::filesystem::copy_file(sans.font, outline + "/Helvetica");
    std::filesystem::copy_file(sans.metrics, afm + "/Helvetica");
    FontInstall();
    TxRulerInit(&ruler);
    att = TxAttMake();
  }
  void TearDown() override {
    TxAttKill(att);
    TxRulerEmpty(&ruler);
    FontFolders::TearDown();
  }
  TxAtt* att = nullptr;
  TxRuler ruler{};
};

TEST_F(KitLastHolder, ChangingTheOnlyCharacterOfAFontKeepsTheFont) {
  using Change = void (*)(TxDoc* doc, TxTok* token, TxTok* other);
  struct Case {
    const char* name;
    Change change;
    float widthFactor;  // of the character's width at size 50
  } cases[] = {
      {"size", [](TxDoc* doc, TxTok* t, TxTok*) { TxdSelSet(doc, t, t), TxdFontSize(doc, 80); }, 1.6f},
      {"slant", [](TxDoc* doc, TxTok* t, TxTok*) { TxdSelSet(doc, t, t), TxdFontItalize(doc, 12); }, 1},
      {"size copied from another character",
       [](TxDoc* doc, TxTok* t, TxTok* other) {
         TxAttCharSetFontSize(doc, other, 80);
         TxAttCopy(doc, t, other, TxAttFontSize);
         TxTokSetSize(t);
       },
       1.6f},
      {"the document's current size",
       [](TxDoc* doc, TxTok* t, TxTok*) {
         doc->curFontSize = 80;
         TxAttSetChar(doc, t, TxAttFontSize);
         TxTokSetSize(t);
       },
       1.6f},
  };
  const FontKitScope kit;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "A" typed in Times-Roman between characters in Helvetica; loading Helvetica again lets the
    // library's own handles on Times-Roman go.
    FontLoad("Helvetica");
    ASSERT_NE(fontLastRead, nullptr);
    const std::unique_ptr<TxDoc, void (*)(TxDoc*)> kept(
        TxDocMake(att, &ruler, fontLastNameRead, 50, TxStyleFill, {0xffffffffu, 0, 0}), TxDocKill);
    TxDoc* doc = kept.get();
    ASSERT_NE(doc, nullptr);
    TxCharInsert(doc, 'x');
    FontLoad("Times-Roman");
    TxdFontDef(doc, fontLastNameRead);
    TxTok* a = TxCharInsert(doc, 'A');
    FontLoad("Helvetica");
    TxdFontDef(doc, fontLastNameRead);
    TxTok* y = TxCharInsert(doc, 'y');
    TxDocPaginateAll(doc);
    ASSERT_NE(a->instance, nullptr);
    ASSERT_EQ(static_cast<GFont*>(a->instance)->data->refCount, 1) << "the only holder";
    const float width = a->max[0] - a->min[0];

    c.change(doc, a, y);
    TxDocPaginateAll(doc);
    if (!a->instance) {
      ADD_FAILURE() << "the character lost its font";
      continue;
    }
    EXPECT_STREQ(FontKitName(a->instance), "NimbusRoman-Regular");
    EXPECT_NEAR(a->max[0] - a->min[0], width * c.widthFactor, 1e-3);
    EXPECT_EQ(static_cast<GFont*>(a->instance)->data->refCount, 1) << "the old handle is gone";
    char* text = nullptr;
    size_t length = 0;
    FILE* f = open_memstream(&text, &length);
    LibTextSaveDoc(f, doc);
    std::fclose(f);
    EXPECT_NE(std::strstr(text, "FontName NimbusRoman-Regular"), nullptr) << text;
    std::free(text);
  }
}

// ---- the Fonts page ----

// Entering the page after another module's scan filled the shared list and left its browser
// open (as paint's start-up scan of its geometry icons does): the tiles list the font library
// only, and a pick on the first goes to FontLoad, never to the other browser's callback.
// Without the library's folder the list is empty and a pick does nothing.
class FontPage : public FontLoading {
 protected:
  static inline int otherPicks = 0;
  static void otherChosen(char*) { otherPicks++; }
};

TEST_F(FontPage, EnteringListsTheFontLibraryAndAPickLoadsFromIt) {
  const std::string icons = library + "/../geometry";
  std::filesystem::create_directories(icons);
  for (const char* name : {"0_line.geomicon", "1_rectangle.geomicon"}) write(icons + "/" + name, "icon");
  std::filesystem::remove(library + "/Broken.font");
  char otherName[LibraryPathSize] = "", otherDir[LibraryPathSize], otherExt[] = "geomicon";
  std::strcpy(otherDir, icons.c_str());
  LibraryDescriptor other = {{otherName, LibraryPathSize, 0, otherChosen}, otherDir, otherExt};
  const MenuFunctionRecord* row = FontMenuFunctions;
  while (row->Kind != MENU_END && std::strcmp(row->Name, "FontLibrary") != 0) ++row;
  ASSERT_NE(row->Kind, MENU_END) << "no row opens the Fonts page";

  const struct {
    std::string folder;
    std::vector<std::string> listed;
    const char* loaded;
  } cases[] = {{library, {"Times-Roman.font"}, "NimbusRoman-Regular"}, {library + "/absent", {}, nullptr}};
  for (const auto& c : cases) {
    std::strcpy(FontDirectory, c.folder.c_str());
    Library = &other;
    ASSERT_EQ(LibraryScanFiles(otherDir, otherExt, ""), 2);
    otherPicks = 0;
    GFontFree(fontLastRead);
    fontLastRead = nullptr;
    EXPECT_NO_THROW(row->Action()) << c.folder;
    EXPECT_EQ(Library, &FontLibraryLoad) << c.folder;
    EXPECT_STREQ(FontDirectory, c.folder.c_str());
    std::vector<std::string> listed;
    for (LibraryEntry* e = LibraryFirstFile(); e; e = LibraryNextFile()) listed.emplace_back(e->Name);
    EXPECT_EQ(listed, c.listed) << c.folder;
    PickItem = nullptr;  // the first tile
    LibraryBrowseSelect();
    EXPECT_EQ(otherPicks, 0) << c.folder;
    if (c.loaded) {
      ASSERT_NE(fontLastRead, nullptr) << c.folder;
      EXPECT_STREQ(fontLastNameRead, c.loaded);
    } else {
      EXPECT_EQ(fontLastRead, nullptr) << c.folder;
    }
  }
  Library = nullptr;
}

// The Text page's font list (11 rows) and the Fonts page (15 tiles) browse the same library:
// entering the Fonts page after the list was paged starts on the first tiles, so that the
// first tile picks the first font; after the Fonts page itself it stays on its page.
class FontPageAfterAnotherBrowser : public FontFolders {};

TEST_F(FontPageAfterAnotherBrowser, TheFirstTilePicksTheFontItShows) {
  for (int i = 1; i <= 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/f%02d.font", i);
    write(library + name, "");
  }
  const MenuFunctionRecord* row = FontMenuFunctions;
  while (row->Kind != MENU_END && std::strcmp(row->Name, "FontLibrary") != 0) ++row;
  ASSERT_NE(row->Kind, MENU_END) << "no row opens the Fonts page";
  const struct {
    const char* what;
    LibraryDescriptor* before;
    int16_t counted, page;  // the items a page the open browser counted, its page
    const char* first;      // the font the first tile picks
  } cases[] = {
      {"the Text page's font list on its second page", &TextFontLibraryLoad, 11, 1, "f01"},
      {"the Fonts page on its second page", &FontLibraryLoad, 15, 1, "f16"},
  };
  for (const auto& c : cases) {
    MenuFunctionRecord open{"Open", MENU_STRING, 0x9a, c.before, LibraryFileInit, nullptr, 0, nullptr, nullptr, nullptr};
    PickFunction = &open;
    LibraryFileInit();
    MaxDisplayedFiles = c.counted;
    Page = c.page;
    EXPECT_NO_THROW(row->Action()) << c.what;
    PickItem = nullptr;  // the first tile
    Library_File[0] = '\0';
    EXPECT_NO_THROW(LibraryBrowseSelect()) << c.what;
    EXPECT_STREQ(Library_File, c.first) << c.what;
  }
  PickFunction = nullptr;
  Library = nullptr;
  Page = 0;
  MaxDisplayedFiles = -1;
}

// Installing reads the system's metrics folder, which holds other names (a plain text among
// them) and lacks some of the library's fonts: afterwards the list is the font library's
// again, the user's own font file too, and on the Fonts page the first tile picks the first
// font of the library.
class FontPageAfterInstall : public FontFolders {};

TEST_F(FontPageAfterInstall, TheListIsTheFontLibrary) {
  const auto rowNamed = [](const char* name) {
    const MenuFunctionRecord* row = FontMenuFunctions;
    while (row->Kind != MENU_END && std::strcmp(row->Name, name) != 0) ++row;
    return row;
  };
  const MenuFunctionRecord* const page = rowNamed("FontLibrary");
  const MenuFunctionRecord* const install = rowNamed("FontInstall");
  ASSERT_NE(page->Kind, MENU_END);
  ASSERT_NE(install->Kind, MENU_END);
  const struct {
    const char* what;
    void (*run)(const MenuFunctionRecord* page, const MenuFunctionRecord* install);
    const char* firstPick;  // the font the first tile picks; null: no browser is open
  } cases[] = {
      {"Install on the Fonts page",
       [](const MenuFunctionRecord* page, const MenuFunctionRecord* install) {
         page->Action();
         install->Action();
       },
       "Alpha"},
      {"start-up asked to install",
       [](const MenuFunctionRecord*, const MenuFunctionRecord*) {
         FontInstallFlag = 1;
         FontInit();
         GFontFree(recordFont);
         recordFont = nullptr;
       },
       nullptr},
  };
  for (const auto& c : cases) {
    for (const char* name : {"Alpha", "Beta"}) write(outline + "/" + name, std::string(Marker) + "/FontName /" + name + " def\n");
    write(afm + "/Alpha", "StartFontMetrics 4.1\n");
    write(afm + "/AAA-notes", "notes on the fonts\n");
    write(library + "/Own.font", "the user's own file");
    Library = nullptr;
    ASSERT_NO_THROW(c.run(page, install)) << c.what;
    std::vector<std::string> listed;
    for (LibraryEntry* e = LibraryFirstFile(); e; e = LibraryNextFile()) listed.emplace_back(e->Name);
    EXPECT_EQ(listed, (std::vector<std::string>{"Alpha.font", "Beta.font", "Own.font"})) << c.what;
    EXPECT_STREQ(CurrentDirectory, library.c_str()) << c.what;
    if (c.firstPick) {
      EXPECT_EQ(Library, &FontLibraryLoad) << c.what;
      PickItem = nullptr;  // the first tile
      Library_File[0] = '\0';
      EXPECT_NO_THROW(LibraryBrowseSelect()) << c.what;
      EXPECT_STREQ(Library_File, c.firstPick) << c.what;
    }
  }
  const FontKitScope emptied;
  Library = nullptr;
  Page = 0;
  MaxDisplayedFiles = -1;
}

// ---- proxies and the string printer ----

constexpr int ScreenW = 320, ScreenH = 240;

class FontProxies : public FontLoading {
 protected:
  void SetUp() override {
    FontLoading::SetUp();
    if (IsSkipped()) return;
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    gid_ = openScreenWindow(ScreenW, ScreenH);
    ASSERT_GT(gid_, 0);
    saved_ = {FrameWidth, FrameHeight, FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY,
              FrameBufferWidth, FrameBufferHeight};
    FrameWidth = FrameBufferWidth = ScreenW;
    FrameHeight = FrameBufferHeight = ScreenH;
    FrameBufferX = FrameBufferY = 0;
    FrameBufferXX = ScreenW - 1, FrameBufferYY = ScreenH - 1;
    FrameDepth = 3;
    FramePixelSize = ScreenW * ScreenH;
    FrameByteSize = ScreenW * ScreenH * 3;
    LibraryInit();
    buffer_.assign(size_t(ScreenW) * ScreenH * 4, 0);
    IP_Buffer = buffer_.data();
    read24_ = GraphicsRead24;
  }
  void TearDown() override {
    if (gid_ > 0) {
      winclose(gid_);
      FrameWidth = saved_[0], FrameHeight = saved_[1], FrameBufferX = saved_[2], FrameBufferY = saved_[3];
      FrameBufferXX = saved_[4], FrameBufferYY = saved_[5], FrameBufferWidth = saved_[6];
      FrameBufferHeight = saved_[7];
      IP_Buffer = nullptr;
      GraphicsRead24 = read24_;
      ReProcess = 0;
    }
    FontFolders::TearDown();
  }

  std::string proxyOf(const char* name) const { return library + "/" + name + ".font" + ProxyFileExtension; }

  struct Ink {
    int black = 0, white = 0, red = 0, other = 0;
  };
  // The proxy's pixels by colour (3 bytes each, blue, green, red).
  Ink inkOf(const char* name) {
    Ink ink;
    int16_t w = 0, h = 0, depth = 0;
    if (!LibraryLoadProxy((library + "/" + name + ".font").c_str(), &w, &h, &depth) || depth != 3) return ink;
    const uint8_t* p = static_cast<const uint8_t*>(IP_Buffer);
    for (int i = 0; i < w * h; ++i, p += 3) {
      const int b = p[0], g = p[1], r = p[2];
      if (r < 64 && g < 64 && b < 64) ++ink.black;
      else if (r > 191 && g > 191 && b > 191) ++ink.white;
      else if (r > 191 && g < 64 && b < 64) ++ink.red;
      else ++ink.other;
    }
    return ink;
  }

  static timespec mtimeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtim;
  }
  static void setMtime(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  // The current font, style and encoding that proxy making must give back.
  void setDrawingState() {
    FontLoad("Times-Roman");
    GFontSetSize(GFontGetCur(), 77, 0);
    GFontSetStyle(GFontUnderline);
    GFontSetCurrentCharEncoding(EncodingISOLatin1);
  }
  void expectDrawingState(const char* when) {
    ASSERT_NE(GFontGetCur(), nullptr) << when;
    EXPECT_EQ(GFontGetSize(GFontGetCur()), 77) << when;
    EXPECT_EQ(GFontGetStyle(), GFontUnderline) << when;
    EXPECT_EQ(GFontGetCurrentCharEncoding(), EncodingISOLatin1) << when;
  }

  int32_t gid_ = 0;
  int32_t read24_ = 1;
  std::vector<int16_t> saved_;
  std::vector<uint8_t> buffer_;
};

TEST_F(FontProxies, BlackInkOnWhiteForAFontAndRedForAnUnreadableOne) {
  for (int read24 : {1, 0}) {
    GraphicsRead24 = read24;
    std::filesystem::remove(proxyOf("Times-Roman"));
    std::filesystem::remove(proxyOf("Broken"));
    setDrawingState();
    FontProxys();
    expectDrawingState("after the proxies");
    const Ink times = inkOf("Times-Roman"), broken = inkOf("Broken");
    const int pixels = LibraryProxyWidth * LibraryProxyHeight;
    EXPECT_GT(times.black, pixels / 50) << "read24 " << read24;
    EXPECT_GT(times.white, pixels / 2) << "read24 " << read24;
    EXPECT_EQ(times.red, 0) << "read24 " << read24;
    EXPECT_EQ(broken.red, pixels) << "read24 " << read24;
  }
}

TEST_F(FontProxies, AProxyIsRemadeOnlyWhenItsFontIsNewer) {
  FontProxys();
  const std::string proxy = proxyOf("Times-Roman"), font = outline + "/Times-Roman";
  ASSERT_TRUE(std::filesystem::exists(proxy));
  const time_t fontTime = mtimeOf(font).tv_sec;
  std::filesystem::resize_file(proxy, 40);  // a remade proxy has its pixels again
  setMtime(proxy, fontTime + 100);
  FontProxys();
  EXPECT_EQ(mtimeOf(proxy).tv_sec, fontTime + 100);
  EXPECT_EQ(std::filesystem::file_size(proxy), 40u) << "a newer proxy is kept";

  setMtime(font, fontTime + 200);  // the font is touched
  FontProxys();
  EXPECT_GT(std::filesystem::file_size(proxy), 40u) << "the proxy is made again";
  EXPECT_GT(inkOf("Times-Roman").black, 0);
}

TEST_F(FontProxies, APenPressStopsAfterTheFontInHandWithTheStateBack) {
  setDrawingState();
  ReProcess = 1;  // the pen is down at the next read
  int32_t error = 0;
  try {
    FontProxys();
  } catch (const ErrorUnwind& e) {
    error = e.number;
  }
  EXPECT_EQ(error, 4);
  expectDrawingState("after the interruption");
  // The unreadable font, listed first, did not stop the loop; the font in hand was done.
  EXPECT_EQ(inkOf("Broken").red, LibraryProxyWidth * LibraryProxyHeight);
  EXPECT_GT(inkOf("Times-Roman").black, 0);
}

TEST_F(FontProxies, TheStringPrinterDrawsInTheCurrentFont) {
  cpack(0xFFFFFFFF);
  clear();
  GFontSetCur(nullptr);
  GFontPrtStr(40, 100, "Aa", 0);  // no current font: nothing
  auto inked = [] {
    int n = 0;
    for (int y = 90; y < 140; ++y)
      for (int x = 30; x < 90; ++x) {
        uint32_t v = 0;
        irisgl::detail::readPacked(irisgl::detail::Plane::Front, x, y, 1, 1, &v);
        if ((v & 0xFF) < 128) ++n;
      }
    return n;
  };
  EXPECT_EQ(inked(), 0);
  FontLoad("Times-Roman");
  GFontPrtStr(40, 100, "Aa", 1);
  EXPECT_GT(inked(), 20);
  EXPECT_EQ(GFontGetSize(GFontGetCur()), 20);
  EXPECT_EQ(GFontGetEncodingOffset(), 0);
  EXPECT_EQ(GFontGetStyle() & GFontOutline, 0);
}

}  // namespace
