// The text module in the real zelko, started with -F on a home whose system font folders hold
// the URW roman under the module's default font name: a ten-frame clip made in the Processing
// menu is entered as the background from the Effects menu's Text row; two typed lines form
// the first layer at the frame's centre, the second after the size and the fill colour changed; the layer's
// axis is dragged in layout mode at frames 1 and 10, which keys its position there; the time
// line is scrubbed and the page played. Pictures at frames 1 and 10 match golden ones. And a
// page typed, saved, wiped and loaded again, shown as the frame's result and processed over a
// three-frame clip, whose frames match golden pictures.
#include <gtest/gtest.h>

#include "tests/program/clip_frames.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"
#include "tests/text/gfont/font_library_fixture.h"

namespace {

using namespace program_run;

// Places by the buttons' centres (default.shell, default.desktop, default.processing,
// default.text) and reels 0 and 2 of the layout across the screen.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40), Back = Click(1160, 37);
const std::string ToProcessing = ToDesktop + Click(535, 197), ToEffects = Click(135, 197);
const std::string ColorFrameMode = Click(955, 187), ColorFrame = Click(750, 187);
const std::string Frames10 = Tap(1160, 187) + "key 10\\r\nidle\n";
const std::string Reel0 = Click(640, 875), Reel2 = Click(640, 475);
const std::string Text = Click(1160, 187);
const std::string Layout = Click(110, 167);
const std::string First = Click(80, 81), Last = Click(668, 81), Forward = Click(500, 81);
const std::string FillColour = Click(1050, 622);
const std::string FontSize = Tap(140, 952);
const std::string Frames3 = Tap(1160, 187) + "key 3\\r\nidle\n";
const std::string Result = Click(115, 247), Process = Click(270, 247), LoadPage = Click(425, 247);
const std::string SavePage = Click(580, 247);
std::string Named(const std::string& name) { return "key " + name + "\\r\nidle\n"; }

std::string Shot(const fs::path& path) { return "move 5 5\nidle\nscreenshot " + path.string() + "\n"; }

// A press at (x0, y0) dragged to (x1, y1) in steps, each place held over a few polls.
std::string Drag(int x0, int y0, int x1, int y1) {
  const std::string at = "move " + std::to_string(x0) + " " + std::to_string(y0) + "\n";
  std::string s = at + "idle\npress LEFTMOUSE\nidle\n";
  for (int i = 0; i < 5; i++) s += at;
  for (int i = 0; i <= 10; i++) {
    const int x = x0 + (x1 - x0) * i / 10, y = y0 + (y1 - y0) * i / 10;
    for (int k = 0; k < 3; k++) s += "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  }
  return s + "release LEFTMOUSE\nidle\n";
}

class TextModule : public ProgramRun {
 protected:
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

TEST_F(TextModule, TypeTwoLinesKeyThePositionScrubAndPlay) {
  if (!AddFont("NimbusRoman-Regular", "Times-Roman") || !AddFont("NimbusSans-Regular", "Helvetica"))
    GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  const fs::path entered = dir_ / "entered.png", frame1 = dir_ / "frame1.png", frame10 = dir_ / "frame10.png";
  const std::string clip = ToProcessing + Frames10 + ColorFrameMode + ColorFrame + Reel0;
  // The first line in the defaults; the second after the size and the fill colour changed
  // (the second pick of the swatch hands the colour over).
  const std::string typeFirst = "move 640 600\nidle\nkey Zelko\\r\nidle\n", typeSecond = "move 640 600\nidle\nkey Titles\nidle\n";
  std::string red = "move 345 790\npress LEFTMOUSE\n";
  for (int y = 790; y >= 505; y -= 15)
    for (int i = 0; i < 5; i++) red += "move 345 " + std::to_string(y) + "\n";
  red += "release LEFTMOUSE\nidle\n";
  const std::string script = "idle\n" + clip + Back + ToEffects + Text + Reel0 + Reel2 + "move 20 1000\nidle\n" +
                             typeFirst + FontSize + "key 80\\r\nidle\n" + FillColour + red +
                             FillColour + typeSecond + Shot(entered) + Layout + First + Drag(689, 601, 500, 730) +
                             Shot(frame1) + Last + Drag(519, 719, 800, 530) + Shot(frame10) + Click(640, 120) +
                             Forward + Back + ExitHotKey;
  const Outcome run = Start({"-F"}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Text]\tText\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tTextFontSize\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tTextFillColour\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Layout]\tTextSetMenu(0)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[>>]\tTextForward\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Done]\tTextEnd\n"), std::string::npos) << log;
  for (const auto& [shot, golden] : {std::pair{frame1, "text_frame1.png"}, std::pair{frame10, "text_frame10.png"}}) {
    const size_t differ = GoldenDiffer(shot, golden);
    EXPECT_LT(differ, size_t(1280 * 1024 / 1000)) << golden << ": " << differ << " pixels differ";
  }
}

TEST_F(TextModule, APageSavedAndLoadedIsShownAsTheResultAndProcessedIntoAClip) {
  // A layer names its font as the font file does, which the page's reading looks up in the
  // library: the roman is there under that name too.
  if (!AddFont("NimbusRoman-Regular", "Times-Roman") || !AddFont("NimbusSans-Regular", "Helvetica") ||
      !AddFont("NimbusRoman-Regular", "NimbusRoman-Regular"))
    GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  const fs::path typed = dir_ / "page_typed.png", result = dir_ / "page_result.png",
                 processed = dir_ / "page_processed.png";
  const std::string clip = ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0;
  const std::string type = "move 640 600\nidle\nkey Zelko\nidle\n";
  // Saved, typed on, and loaded again in place of what was typed; then the result of frame 1,
  // and the clip of frames 1 to 3 on reel 2.
  const std::string script = "idle\n" + clip + Back + ToEffects + Text + Reel0 + Reel2 + "move 20 1000\nidle\n" + type +
                             SavePage + Named("title") + "move 640 600\nidle\nkey  Titles\nidle\n" + Shot(typed) + LoadPage +
                             Named("title") + Result + Shot(result) + Result + Process + Shot(processed) + Back + Back +
                             RenameClip(640, 475, "titles") + ExitHotKey;
  const Outcome run = Start({"-F"}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  for (const char* row : {"\tSaveText\n", "\tLoadText\n", "\tTextResult", "\tTextProcess\n"})
    EXPECT_NE(log.find(row), std::string::npos) << row << log;
  EXPECT_TRUE(fs::exists(home_ / "setups/title.ttg"));
  EXPECT_TRUE(fs::exists(home_ / "setups/title.ttg.p")) << "the page's proxy";
  const ClipFrames titles = ReadClipFrames(home_, "titles");
  ASSERT_EQ(titles.frames.size(), 3u) << log;
  ASSERT_EQ(titles.depth, 3);
  for (size_t f = 0; f < titles.frames.size(); ++f) {
    // Stored bottom row first, blue, green, red.
    const int w = titles.width, h = titles.height;
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &titles.frames[f][(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 3];
        uint8_t* q = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
        q[0] = p[2], q[1] = p[1], q[2] = p[0];
      }
    const std::string name = "text_processed" + std::to_string(f + 1) + ".png";
    ASSERT_TRUE(WritePngRgb((dir_ / name).string(), rgb, w, h));
    const size_t differ = GoldenDiffer(dir_ / name, name);
    EXPECT_LT(differ, size_t(w) * size_t(h) / 1000) << name << ": " << differ << " pixels differ";
  }
}


// Each colour swatch of the typing panel, the fill, the outline and the shadow, opens the
// colour picker: its palette, left of the picture, is drawn over the page by the pick, and a
// press between the page's rows and the picture leaves it before the next swatch.
TEST_F(TextModule, EachColourSwatchOpensThePicker) {
  const std::string clip = ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0;
  struct Swatch {
    const char* name;
    int y;
  };
  const Swatch swatches[] = {{"fill", 622}, {"outline", 582}, {"shadow", 542}};
  const fs::path page = dir_ / "page.png";
  std::string script = "idle\n" + clip + Back + ToEffects + Text + Reel0 + Reel2 + Shot(page);
  for (const Swatch& s : swatches)
    script += Click(1050, s.y) + Shot(dir_ / (std::string(s.name) + ".png")) + Click(640, 290) +
              Shot(dir_ / (std::string(s.name) + "_left.png"));
  script += Back + ExitHotKey;
  const Outcome run = Start({"-F"}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  // The palette's inside, 40..269 across and 420..679 up the menu.
  const int x0 = 41, x1 = 268, y0 = 1023 - 678, y1 = 1023 - 421;
  const long inside = long(x1 - x0 + 1) * long(y1 - y0 + 1);
  for (const Swatch& s : swatches) {
    const std::string shown = (dir_ / (std::string(s.name) + ".png")).string(),
                      left = (dir_ / (std::string(s.name) + "_left.png")).string();
    EXPECT_GT(CountPngDiffer(page.string(), shown, x0, y0, x1, y1), inside * 9 / 10) << s.name << ": no palette";
    EXPECT_EQ(CountPngDiffer(page.string(), left, x0, y0, x1, y1), 0) << s.name << ": the picker stays";
  }
}

}  // namespace
