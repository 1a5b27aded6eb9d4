// The font library in the real zelko, started with -F on a home whose system font folders
// hold two URW fonts under the library's default names: start-up installs their links, the
// Fonts page's Proxies makes a picture of each, Load lists them as pictures, and picking one
// loads it; the page's sample strip, printed by the menus' outline-font printer, shows the
// current font before and after.
#include <gtest/gtest.h>

#include "tests/program/program_run.h"
#include "tests/support/png.h"
#include "tests/text/gfont/font_library_fixture.h"

namespace {

using namespace program_run;

// Places by the buttons' centres (default.shell, default.font).
const std::string ToFonts = Click(1160, 40) + Click(940, 390);
const std::string Proxies = Click(800, 900), Load = Click(140, 900), FirstFont = Click(140, 775);

class Fonts : public ProgramRun {
 protected:
  // The URW font under its library name in the home's system font folders.
  bool AddFont(const std::string& urw, const std::string& name) {
    const LibraryFont files = InstallLibraryFont(urw, name);
    if (files.font.empty()) return false;
    fs::create_directories(home_ / "fonts/dps/outline");
    fs::create_directories(home_ / "fonts/dps/afm");
    fs::create_directories(home_ / "fonts/library");
    fs::copy_file(files.font, home_ / "fonts/dps/outline" / name);
    fs::copy_file(files.metrics, home_ / "fonts/dps/afm" / name);
    return true;
  }
};

// The pixels of a screenshot's rectangle (x, y from the bottom, as the menus place items) that are
// white and black.
std::pair<size_t, size_t> WhiteAndBlack(const std::vector<uint32_t>& screen, int x0, int y0, int x1, int y1) {
  size_t white = 0, black = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      const uint32_t p = screen[size_t(y) * 1280 + size_t(x)];
      const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
      if (r > 230 && g > 230 && b > 230) white++;
      if (r < 40 && g < 40 && b < 40) black++;
    }
  return {white, black};
}

TEST_F(Fonts, InstallMakesProxiesThatTheBrowserShowsAndLoadPicksOne) {
  if (!AddFont("NimbusRoman-Regular", "Times-Roman") || !AddFont("NimbusSans-Regular", "Helvetica"))
    GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  const fs::path page = dir_ / "fonts.png", browser = dir_ / "browser.png", loaded = dir_ / "loaded.png";
  const std::string script = "idle\n" + ToFonts + "move 20 1000\nidle\nscreenshot " + page.string() + "\n" + Proxies +
                             Load + "move 20 1000\nidle\nscreenshot " + browser.string() + "\n" + FirstFont +
                             "move 20 1000\nidle\nscreenshot " + loaded.string() + "\n" + ExitHotKey;
  const Outcome run = Start({"-F"}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"Times-Roman", "Helvetica"}) {
    for (const char* ext : {".font", ".afm"})
      EXPECT_TRUE(fs::is_symlink(home_ / "fonts/library" / (std::string(name) + ext))) << name << ext;
    EXPECT_TRUE(fs::exists(home_ / "fonts/library" / (std::string(name) + ".font.p"))) << name;
  }
  const std::string log = Log();
  EXPECT_NE(log.find("FontProxys"), std::string::npos) << log;
  EXPECT_NE(log.find("FontLoad"), std::string::npos) << log;

  // The browser shows the two proxies in its first two places, white with black letters,
  // and the third place empty.
  const std::vector<uint32_t> screen = ReadPngPacked(browser.string());
  ASSERT_EQ(screen.size(), size_t(1280 * 1024));
  for (int x : {40, 260}) {
    const auto [white, black] = WhiteAndBlack(screen, x, 700, x + 200, 850);
    EXPECT_GT(white, 5000u) << "proxy at x " << x;
    EXPECT_GT(black, 200u) << "proxy at x " << x;
  }
  EXPECT_LT(WhiteAndBlack(screen, 520, 700, 680, 850).first, 100u);
  // Each picture stays inside its frame: the gap between the first two frames is not white.
  EXPECT_EQ(WhiteAndBlack(screen, 253, 700, 259, 850).first, 0u);
  // The sample strip (920 to 1240, 880 to 920) carries dark letters in the current outline
  // font: the text module's default font from start-up, then the font picked, so the two
  // strips differ.
  const std::vector<uint32_t> before = ReadPngPacked(page.string()), after = ReadPngPacked(loaded.string());
  ASSERT_EQ(after.size(), size_t(1280 * 1024));
  EXPECT_GT(WhiteAndBlack(before, 924, 884, 1236, 916).second, 150u);
  EXPECT_GT(WhiteAndBlack(after, 924, 884, 1236, 916).second, 150u);
  size_t changed = 0;
  for (int y = 884; y < 916; y++)
    for (int x = 924; x < 1236; x++) changed += before[size_t(y) * 1280 + size_t(x)] != after[size_t(y) * 1280 + size_t(x)];
  EXPECT_GT(changed, 200u);
  EXPECT_LT(GoldenDiffer(page, "fonts-page.png"), 2000u);
  EXPECT_LT(GoldenDiffer(browser, "fonts-browser.png"), 2000u);
  EXPECT_LT(GoldenDiffer(loaded, "fonts-loaded.png"), 2000u);
}

// Without a font library, start-up scans none, and paint's start-up scan of its geometry icons
// is the last the shared list holds: entering the Fonts page still shows no names on its tiles.
TEST_F(Fonts, ThePageShowsNoOtherLibrarysNamesWhenTheFontLibraryIsMissing) {
  fs::remove_all(home_ / "fonts/library");
  ASSERT_TRUE(fs::exists(home_ / "paint/geometry/0_line.geomicon"));
  const fs::path page = dir_ / "fonts.png";
  const Outcome run = Start({}, "idle\n" + ToFonts + "move 20 1000\nidle\nscreenshot " + page.string() + "\n" + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<uint32_t> screen = ReadPngPacked(page.string());
  ASSERT_EQ(screen.size(), size_t(1280 * 1024));
  // The name strips of the first row of tiles (TextAt 4, 4 in frames from y 700) hold no letters.
  for (int x : {40, 260, 480, 700, 920}) EXPECT_EQ(WhiteAndBlack(screen, x + 2, 702, x + 198, 720).first, 0u) << "tile at x " << x;
}

}  // namespace
