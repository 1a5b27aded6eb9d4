// The keyer in the real zelko: colour bars (front and key-in) and colour noise (back) made in
// the Processing menu are picked from the Effects menu with a destination reel; the RGB key
// colour is dragged over the green bar in the viewer, the key view is shown, the setup saved
// and three frames processed. The range page matches a golden picture, and the processed
// clip equals the matte the engine computes from the saved setup over the bars. "Pick clips" on
// the keyer's page picks new inputs on the desktop's reels and comes back to the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyer/keyModule.h"
#include "keyer/keyPipeline.h"
#include "keyer/keyer.h"
#include "tests/imgproc/kernel_fixture.h"
#include "tests/program/clip_frames.h"
#include "tests/program/effects_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"
#include "zevezazave/frameGeometry.h"

namespace {

using namespace program_run;
using namespace effects_replay;

// Places by the buttons' centres in default.key and the processing page.
const std::string Keyer = Click(750, 187);
const std::string RGB = Click(73, 992), KeyColour = Click(140, 595), ShowKey = Click(600, 152);
const std::string SaveSetup = Click(850, 192);

// A drag in the viewer over the green bar (the fourth of seven, in the upper part of the
// picture), each place held over a few polls of the sampling loop.
std::string DragOverGreen() {
  std::string s = "move 590 760\npress LEFTMOUSE\n";
  for (const char* at : {"590 760", "595 770", "600 780"})
    for (int i = 0; i < 5; ++i) s += std::string("move ") + at + "\n";
  return s + "release LEFTMOUSE\nidle\n";
}

// The Process button, the pen then polled `polls` times.
std::string Process(int polls) { return ProcessAt(1160, 77, polls); }

class KeyerRun : public ProgramRun {
 protected:
  std::string Shot(const std::string& name) { return "idle\nscreenshot " + (dir_ / name).string() + "\n"; }
  // Pixels that differ between two screenshots of this run, in the screen rows below `below`
  // (counted from the bottom).
  size_t Differ(const std::string& a, const std::string& b, int below = 1 << 30) {
    std::vector<uint8_t> pa, pb;
    int wa = 0, ha = 0, wb = 0, hb = 0;
    if (!ReadPngRgba((dir_ / a).string(), &pa, &wa, &ha) || !ReadPngRgba((dir_ / b).string(), &pb, &wb, &hb) ||
        wa != wb || ha != hb)
      return size_t(-1);
    size_t n = 0;
    for (size_t i = 0; i < pa.size(); i += 4)
      if (ha - 1 - int(i / 4 / size_t(wa)) < below)
        n += pa[i] != pb[i] || pa[i + 1] != pb[i + 1] || pa[i + 2] != pb[i + 2];
    return n;
  }
};

// The keyer's view keys (F3 the key view) and the viewer's zoom (Ctrl and up arrow).
const std::string ViewKeys =
    "press F3KEY\nrelease F3KEY\nidle\npress LEFTCTRLKEY\npress UPARROWKEY\nrelease UPARROWKEY\n"
    "release LEFTCTRLKEY\nidle\n";

// Neither at the start nor on the Effects menu after the keyer is done do those keys draw a
// viewer: the modules' viewers installed their key handlers while starting and while the
// keyer was being picked, and the menus they were installed over listen to none of them.
TEST_F(KeyerRun, ViewKeysDrawNoViewerOnTheMenusOutsideTheKeyer) {
  const std::string clips = ToProcessing + Frames3 + ColorFrameMode + ColorFrameMode + ColorFrame + Reel1 +
                            ColorFrameMode + ColorFrame + Reel0;
  const std::string script = "idle\n" + Shot("start.png") + ViewKeys + Shot("start_keys.png") + clips + Back +
                             ToEffects + Keyer + Reel0 + Reel1 + Reel0 + Reel2 + Back + Shot("effects.png") +
                             ViewKeys + Shot("effects_keys.png") + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\tKeySelect\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Done]\tKeyEnd\n"), std::string::npos) << log;
  EXPECT_EQ(Differ("start.png", "start_keys.png"), 0u);
  EXPECT_EQ(Differ("effects.png", "effects_keys.png"), 0u);
}

// "Pick clips" on the keyer's own page, which shows no reel: the pick waits on the desktop's
// reels, and once the destination is picked the keyer's page is back, showing the new inputs
// (the noise in front where the bars were).
TEST_F(KeyerRun, PickClipsOnTheKeyerPageWaitsOnTheReelsAndComesBack) {
  const std::string clips = ToProcessing + Frames3 + ColorFrameMode + ColorFrameMode + ColorFrame + Reel1 +
                            ColorFrameMode + ColorFrame + Reel0;
  const std::string away = "move 20 1000\n", pickClips = Click(100, 232);
  const std::string script = "idle\n" + clips + Back + ToEffects + Keyer + Reel0 + Reel1 + Reel0 + Reel2 + away +
                             Shot("keyer.png") + pickClips + away + Shot("picking.png") + Reel1 + Reel0 + Reel1 +
                             Reel2 + away + Shot("picked.png") + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  const size_t picked = log.find("\t[Pick clips]\tKeySelect\n");
  ASSERT_NE(picked, std::string::npos) << log;
  // The three inputs of each pick, the entry's and the page's.
  size_t inputs = 0;
  for (size_t at = log.find("(Frames=3 "); at != std::string::npos; at = log.find("(Frames=3 ", at + 1)) ++inputs;
  EXPECT_EQ(inputs, 6u) << log;
  EXPECT_NE(log.find("\t[Done]\tKeyEnd\n", picked), std::string::npos) << log;
  // The reels stand in for the whole page while the pick waits; the page that comes back has
  // its items as before.
  EXPECT_GT(Differ("keyer.png", "picking.png", 300), size_t(1280 * 300 / 4));
  EXPECT_EQ(Differ("keyer.png", "picked.png", 300), 0u);
  EXPECT_GT(Differ("keyer.png", "picked.png"), size_t(1280 * 1024 / 10));
}

TEST_F(KeyerRun, AKeyColourDraggedInTheViewerProcessesTheEnginesMatte) {
  const fs::path page = dir_ / "key.png";
  const std::string clips = ToProcessing + Frames3 + ColorFrameMode + ColorFrameMode + ColorFrame + Reel1 +
                            ColorFrameMode + ColorFrame + Reel0;
  const std::string script = "idle\n" + clips + Back + ToEffects + Keyer + Reel0 + Reel1 + Reel0 + Reel2 + RGB +
                             KeyColour + DragOverGreen() + ShowKey + "move 20 1000\nidle\nscreenshot " +
                             page.string() + "\n" + SaveSetup + "key green\\r\nidle\n" + Process(6) + Back + Back +
                             RenameClip(640, 875, "bars") + RenameClip(640, 475, "keyed") + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\tKeySelect\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tKeyRGBSetKeyColor\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Process]\tKeyProcess\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Done]\tKeyEnd\n"), std::string::npos) << log;

  const size_t differ = GoldenDiffer(page, "key_range_page.png");
  EXPECT_LT(differ, size_t(1280 * 1024 / 1000)) << differ << " pixels differ";

  // The engine's matte of the saved setup over each frame of the bars, as a grey picture.
  const ClipFrames bars = ReadClipFrames(home_, "bars"), keyed = ReadClipFrames(home_, "keyed");
  ASSERT_EQ(bars.frames.size(), 3u) << log;
  ASSERT_EQ(keyed.frames.size(), 3u) << log;
  setGeometry(bars.width, bars.height, 3);
  KeyBuildPipelineTables();
  KeyMatteCurveNumbers();
  KeyStruct* k = KeyOpen();
  ASSERT_EQ(KeyLoadSetup(k, (home_ / "setups/green.key").c_str()), 1);
  EXPECT_EQ(k->keyRange, 0);
  EXPECT_EQ(k->rgb.keySet, 1);
  std::vector<uint8_t> output(size_t(FrameBufferSize) + 4), scratch(size_t(FrameBufferSize) + 4);
  size_t keyedPixels = 0;
  for (int f = 0; f < 3; ++f) {
    std::vector<uint8_t> keyIn = bars.frames[size_t(f)];
    keyIn.resize(size_t(FrameBufferSize) + 4);
    KeyProcessMatte(k, keyIn.data(), output.data(), scratch.data(), f + 1);
    const std::vector<uint8_t> want(output.begin(), output.begin() + FrameByteSize);
    EXPECT_TRUE(want == keyed.frames[size_t(f)]) << "frame " << f + 1;
    for (int i = 0; i < FramePixelSize; ++i) keyedPixels += want[size_t(i) * 3] == 0;
  }
  KeyClose(&k);
  EXPECT_GT(keyedPixels, size_t(3 * FramePixelSize / 20)) << "the green bar is keyed";
}

}  // namespace
