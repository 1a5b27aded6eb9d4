// Paint's message box in the real zelko: the paint page's message (the entry's) stays with the
// page, so that it shows again each time the page is drawn after another page was open, and
// the other pages show none of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program/paint_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using namespace paint_replay;

class PaintMessage : public ProgramRun {};

// The pixels of the message box (x 40 to 290, 20 to 50 above the bottom) that differ between
// two screenshots.
size_t BoxDiffers(const fs::path& a, const fs::path& b) {
  std::vector<uint8_t> pa, pb;
  int w = 0, h = 0, w2 = 0, h2 = 0;
  if (!ReadPngRgba(a.string(), &pa, &w, &h) || !ReadPngRgba(b.string(), &pb, &w2, &h2) || w != w2 || h != h2 ||
      w < 290 || h < 50)
    return size_t(-1);
  size_t n = 0;
  for (int y = h - 50; y < h - 20; ++y)
    for (int x = 40; x < 290; ++x) {
      const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
      n += pa[i] != pb[i] || pa[i + 1] != pb[i + 1] || pa[i + 2] != pb[i + 2];
    }
  return n;
}

TEST_F(PaintMessage, ThePaintPagesMessageShowsAgainAfterEachPageVisited) {
  auto shot = [&](const std::string& name) { return "move 20 260\nidle\nscreenshot " + (dir_ / name).string() + "\n"; };
  // Media, set-up and graphics, each left by its Back; the graphics page has buttons where
  // the paint page has its box.
  const struct Visit {
    const char* name;
    std::string open, close;
    bool boxPlaceEmpty;
  } visits[] = {
      {"media", PenClick(1185, 284), PenBack(), true},
      {"setup", PenClick(1185, 236), PenBack(), true},
      {"graphics", PenClick(996, 37), PenBack(), false},
  };
  std::string script = "pressure 0\nidle\n" + BarsIntoPaint() + shot("entered.png");
  for (const Visit& v : visits)
    script += v.open + shot(std::string(v.name) + ".png") + v.close + shot(std::string(v.name) + "_back.png");
  const Outcome run = Start({}, script + PenBack() + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[End]\tPaintEnd\n"), std::string::npos) << log;

  ASSERT_GT(MessageLetters(dir_ / "entered.png"), 100u) << "the entry shows no message";
  for (const Visit& v : visits) {
    SCOPED_TRACE(v.name);
    if (v.boxPlaceEmpty) {
      EXPECT_EQ(MessageLetters(dir_ / (std::string(v.name) + ".png")), 0u) << "the paint page's message on another page";
    }
    EXPECT_EQ(BoxDiffers(dir_ / "entered.png", dir_ / (std::string(v.name) + "_back.png")), 0u);
  }
  EXPECT_LT(GoldenDiffer(dir_ / "graphics_back.png", "paint_message_page_again.png"), size_t(1280 * 1024 / 1000));
}

}  // namespace
