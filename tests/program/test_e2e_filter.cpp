// The filter module in the real zelko: a clip of colour bars made from the Processing menu is
// entered from the Effects menu; the viewer shows its input or the filtered result, the Matrix
// page the cells of the filter being edited (against a golden picture); processing puts the
// result, named after the filter, on the destination reel; Back leaves the module.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

// Places by the buttons' centres (default.shell, default.desktop, default.processing and
// default.filter); reels 0 and 1 of the layout across the screen.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40), Back = Click(1160, 37);
const std::string Bars = Click(535, 197) + Click(955, 187) + Click(955, 187) + Click(955, 187) + Click(750, 187) +
                         Click(640, 875) + Back;
const std::string ToFilter = Click(135, 197) + Click(750, 263) + Click(640, 875) + Click(640, 675);
const std::string MatrixPage = Click(413, 207), InputPage = Click(113, 207), ResultPage = Click(263, 207);
const std::string Processor = Click(1013, 207), Invert = Click(113, 127), Enable = Click(713, 207);
const std::string Process = Click(1000, 287);

class FilterMenu : public ProgramRun {
 protected:
  std::string Shot(const std::string& name) {
    return "move 20 1000\nidle\nscreenshot " + (dir_ / name).string() + "\n";
  }
  // The colour of screen pixel (x, y from the top) of a screenshot.
  std::vector<int> Pixel(const std::string& name, int x, int y) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(ReadPngRgba((dir_ / name).string(), &px, &w, &h));
    if (x >= w || y >= h) return {};
    const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  // How many pixels of the screenshot's rectangle (x0, y0)-(x1, y1), top row first, differ
  // from the golden picture `golden` (tests/shell/data; ZELKO_UPDATE_GOLDEN=1 takes the new
  // picture: look at it first).
  size_t Differ(const std::string& name, const std::string& golden, int x0, int y0, int x1, int y1) {
    const fs::path shot = dir_ / name, want = fs::path(ZELKO_SOURCE_DIR) / "tests/shell/data" / golden;
    if (getenv("ZELKO_UPDATE_GOLDEN")) fs::copy_file(shot, want, fs::copy_options::overwrite_existing);
    int w = 0, h = 0, gw = 0, gh = 0;
    std::vector<uint8_t> a, b;
    EXPECT_TRUE(ReadPngRgba(shot.string(), &a, &w, &h));
    EXPECT_TRUE(ReadPngRgba(want.string(), &b, &gw, &gh));
    if (w != gw || h != gh || x1 > w || y1 > h) return size_t(-1);
    size_t differ = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) {
        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
        for (int c = 0; c < 3; c++)
          if (std::abs(int(a[i + c]) - int(b[i + c])) > 16) {
            differ++;
            break;
          }
      }
    return differ;
  }
};

// The first filter made an enabled invert processor: the result shows the bars' negative, and
// processing writes it into a clip of one frame on the destination reel.
TEST_F(FilterMenu, AnInvertProcessorShowsAndProcessesTheNegative) {
  const std::string script = "idle\n" + ToDesktop + Bars + ToFilter + Shot("input.png") + Processor + Invert +
                             Enable + ResultPage + Shot("result.png") + Process + Shot("processed.png") +
                             Click(1160, 37) + Shot("reels.png") + Click(750, 263) + Click(640, 675) + Back +
                             ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Process]\tFilterProcess\n"), std::string::npos) << log;
  // The result, picked as the next filter's front, is named after the filter.
  EXPECT_NE(log.find("\t\t\t\"Filter\" (Frames=1 Frame=0 Clip=0)\n"), std::string::npos) << log;
  // The grey, white and blue bars of the viewer, and their negatives.
  EXPECT_EQ(Pixel("input.png", 324, 366), (std::vector<int>{191, 191, 191}));
  EXPECT_EQ(Pixel("input.png", 460, 600), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(Pixel("result.png", 324, 366), (std::vector<int>{64, 64, 64}));
  EXPECT_EQ(Pixel("result.png", 460, 600), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Pixel("result.png", 900, 366), (std::vector<int>{255, 255, 64}));
  EXPECT_EQ(Pixel("processed.png", 460, 600), (std::vector<int>{0, 0, 0}));
  // Back on the Effects menu: the bars on reel 0, their negative on reel 1.
  EXPECT_EQ(Pixel("reels.png", 549, 113), (std::vector<int>{191, 191, 191}));
  EXPECT_EQ(Pixel("reels.png", 549, 313), (std::vector<int>{64, 64, 64}));
  EXPECT_EQ(Pixel("reels.png", 700, 330), (std::vector<int>{255, 255, 64}));
}

// Each menu shows its own prompts and progress, and takes them along when it is left: the
// finished run reads its one frame done on the Filter page; the Effects menu shows nothing
// of it; the Glow page shows its own prompt (shown by the pick made from the Effects menu)
// until Back.
TEST_F(FilterMenu, MessagesStayWithTheirMenu) {
  const std::string glow = Click(1160, 263) + Click(640, 875) + Click(640, 875) + Click(640, 875) + Click(640, 675);
  const std::string script = "idle\n" + ToDesktop + Bars + ToFilter + Process + Shot("filtered.png") + Back +
                             Shot("effects.png") + glow + Shot("glow.png") + Back + Shot("back.png") + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Glow]\tOptics\n"), std::string::npos) << log;
  // The message boxes against golden pictures of the pages ("Filter : 1 frames, 1 done",
  // "Glow : front, back and matte picked").
  EXPECT_LT(Differ("filtered.png", "filter_processed.png", 40, 974, 840, 1004), 20u);
  EXPECT_LT(Differ("glow.png", "glow_picked.png", 40, 974, 840, 1004), 20u);
  EXPECT_GT(MessageLetters(dir_ / "filtered.png"), 100u);
  EXPECT_GT(MessageLetters(dir_ / "glow.png"), 100u);
  EXPECT_EQ(MessageLetters(dir_ / "effects.png"), 0u);
  EXPECT_EQ(MessageLetters(dir_ / "back.png"), 0u);
}

// The label lines of a reel's frame stand out from a light picture: where the frame number
// crosses the bars' white patch its letters carry a dark edge.
TEST_F(FilterMenu, ReelLabelsReadOnALightPicture) {
  const std::string script = "idle\n" + ToDesktop + Bars + Click(135, 197) + Shot("effects.png") + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba((dir_ / "effects.png").string(), &px, &w, &h));
  ASSERT_EQ(Pixel("effects.png", 600, 190), (std::vector<int>{255, 255, 255}));
  size_t dark = 0;
  for (int y = 198; y < 214; y++)
    for (int x = 573; x < 606; x++) {
      const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      if (p[0] < 80 && p[1] < 80 && p[2] < 80) dark++;
    }
  EXPECT_GT(dark, 5u);
}

TEST_F(FilterMenu, MatrixPageMatchesTheGoldenPicture) {
  const std::string script = "idle\n" + ToDesktop + Bars + ToFilter + Shot("input.png") + MatrixPage +
                             Shot("matrix.png") + InputPage + Click(1160, 37) + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Filters]\tFilter\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Matrix]\tFilterEdit(2)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Back]\tFilterEnd\n"), std::string::npos) << log;

  const fs::path shot = dir_ / "matrix.png";
  const size_t differ = program_run::GoldenDiffer(shot, "filter_matrix.png");
  EXPECT_LT(differ, size_t(1280 * 1024 / 1000)) << differ << " pixels differ";
}

}  // namespace
