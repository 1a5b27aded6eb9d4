// The Mix module in the real zelko: two ten-frame clips made in the Processing menu as front
// and back; Mix from the Effects menu makes the result at once, Mix edit opens the page on the
// same clips and processes again into a new clip; both results are named after the module.
#include <gtest/gtest.h>

#include "tests/program/program_run.h"

namespace {

using namespace program_run;

// Places by the buttons' centres (default.shell, default.desktop, default.processing,
// default.mix) and reels 0 to 2 of the layout across the screen.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40), Back = Click(1160, 37);
const std::string ToProcessing = ToDesktop + Click(535, 197), ToEffects = Click(135, 197);
const std::string ColorFrameMode = Click(955, 187), ColorFrame = Click(750, 187);
const std::string Frames10 = Tap(1160, 187) + "key 10\\r\nidle\n";
const std::string Reel0 = Click(640, 875), Reel1 = Click(640, 675), Reel2 = Click(640, 475);
const std::string ToMix = Click(135, 225), Mix = Click(135, 301), MixEdit = Click(545, 301);
const std::string Process = "move 1160 287\npress LEFTMOUSE\nidle\nrelease LEFTMOUSE\nidle\n";

// On the page: the share field, the first and last frames, the frame field, the viewer's
// three pictures.
const std::string Share = Tap(1160, 207), First = Click(70, 287), Last = Click(390, 287), FrameField = Tap(545, 287);
const std::string ShowFront = Click(135, 207), ShowBack = Click(340, 207), ShowMix = Click(545, 207);

class MixRun : public ProgramRun {
 protected:
  std::string Shot(const std::string& name) {
    return "move 20 1000\nidle\nscreenshot " + (dir_ / name).string() + "\n";
  }
  // The viewer's area of a screenshot (above the rows, below the pointer parked at the top
  // left), red, green and blue of each pixel.
  std::vector<uint8_t> Viewer(const std::string& name) {
    std::vector<uint8_t> px, rgb;
    int w = 0, h = 0;
    EXPECT_TRUE(ReadPngRgba((dir_ / name).string(), &px, &w, &h));
    for (int y = 100; y < h - 330; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) rgb.push_back(px[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)]);
    return rgb;
  }
};

TEST_F(MixRun, MixAtOnceThenFromThePage) {
  const std::string clips = ToProcessing + Frames10 + ColorFrameMode + ColorFrame + Reel0 + ColorFrameMode + ColorFrame +
                            Reel1 + Back;
  // Mix: front, back, destination; then Mix edit on the same clips to a new destination,
  // processed from the page; back on the Mix menu the result picked as a front shows its
  // length in the log.
  const std::string script = "idle\n" + clips + ToEffects + ToMix + Mix + Reel0 + Reel1 + Reel2 + MixEdit + Reel2 +
                             "move 20 1000\nidle\nscreenshot " + (dir_ / "page.png").string() + "\n" + Process + Back +
                             Mix + Reel2 + Back + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  const size_t select = log.find("\t[Mix]\tMixSelect\n");
  ASSERT_NE(select, std::string::npos) << log;
  const size_t edit = log.find("\t[Mix edit]\tMixEdit\n", select);
  ASSERT_NE(edit, std::string::npos) << log;
  EXPECT_NE(log.find("\t[Process]\tMixProcess\n", edit), std::string::npos) << log;
  EXPECT_NE(log.find("\t\t\t\"MIX\" (Frames=10 Frame=0", edit), std::string::npos) << log;
}

// Keyed 0 % at frame 1 and 100 % at frame 10 and processed: the last frame shows the front
// picture, the first the back one, and frame 5 their blend at 4/9, byte for byte.
TEST_F(MixRun, AKeyedShareFromTheBackToTheFront) {
  const std::string clips = ToProcessing + Frames10 + ColorFrameMode + ColorFrame + Reel0 + ColorFrameMode + ColorFrame +
                            Reel1 + Back;
  const std::string script = "idle\n" + clips + ToEffects + ToMix + Mix + Reel0 + Reel1 + Reel2 + MixEdit + Reel2 +
                             First + Share + "key 0\\r\nidle\n" + Last + Share + "key 100\\r\nidle\n" + Process +
                             Last + ShowMix + Shot("last_mix.png") + ShowFront + Shot("last_front.png") + First +
                             ShowMix + Shot("first_mix.png") + ShowBack + Shot("first_back.png") + FrameField +
                             "key 5\\r\nidle\n" + ShowFront + Shot("front5.png") + ShowBack + Shot("back5.png") +
                             ShowMix + Shot("mix5.png") + Back + Back + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Process]\tMixProcess\n"), std::string::npos) << log;
  EXPECT_TRUE(Viewer("last_mix.png") == Viewer("last_front.png"));
  EXPECT_TRUE(Viewer("first_mix.png") == Viewer("first_back.png"));
  const std::vector<uint8_t> front = Viewer("front5.png"), back = Viewer("back5.png"), mix = Viewer("mix5.png");
  ASSERT_EQ(front.size(), mix.size());
  ASSERT_NE(front, back);
  // The share at frame 5 of a line from 0 at 1 to 100 at 10. The blend runs on the
  // processors' tables or as the graphics blend it (the weight in 8-bit alpha, each byte
  // rounded), whichever the last runs measured faster: the picture is wholly one of the two.
  const float m = (4.0f * 100.0f / 9.0f) / 100.0f, w = 1.0f - m;
  const int alpha = int(w * 255.0f + 0.5f);
  size_t tables = 0, graphics = 0;
  for (size_t i = 0; i < mix.size(); ++i) {
    if (mix[i] != front[i] - int(float(front[i]) * w) + int(float(back[i]) * w)) ++tables;
    if (mix[i] != (front[i] * (255 - alpha) + back[i] * alpha + 127) / 255) ++graphics;
  }
  EXPECT_TRUE(tables == 0 || graphics == 0) << tables << " " << graphics;
}

}  // namespace
