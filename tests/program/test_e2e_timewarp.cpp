// The timewarp in the real zelko: a ten-frame clip made in the Processing menu, then from the
// Effects menu's Timewarp page a constant-speed clip at 200 percent, a reverse, and an
// animated clip forced from the edit page's default two-key curve; each result is picked as
// the next front so that the pick log gives its length; then the same clips made again and
// renamed on the desktop, read from the frame store after the run and checked frame by frame
// against the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "tests/program/clip_frames.h"
#include "tests/program/program_run.h"

namespace {

using namespace program_run;

// Places by the buttons' centres (default.shell, default.desktop, default.processing,
// default.timewarp) and reels 0 to 2 of the layout across the screen.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40), Back = Click(1160, 37);
const std::string ToProcessing = ToDesktop + Click(535, 197), ToEffects = Click(135, 197);
const std::string ColorFrameMode = Click(955, 187), ColorFrame = Click(750, 187);
const std::string Frames10 = Tap(1160, 187) + "key 10\\r\nidle\n";
const std::string Reel0 = Click(640, 875), Reel1 = Click(640, 675), Reel2 = Click(640, 475);
const std::string ToTimewarp = Click(347, 225), Select = Click(142, 301), Edit = Click(552, 301),
                  Reverse = Click(757, 301), Percent200 = Tap(552, 263) + "key 200\\r\nidle\n";
const std::string First = Click(70, 287), Force = Click(955, 287), Leave = Click(1160, 37);
const std::string Mix0 = Tap(962, 263) + "key 0\\r\nidle\n";

class Timewarp : public ProgramRun {};

TEST_F(Timewarp, ConstantReversedAndAnimatedClips) {
  const std::string clip = ToProcessing + Frames10 + ColorFrameMode + ColorFrame + Reel0 + Back + ToEffects;
  // The Effects menu's item enters the page and makes a clip at 100 percent from reel 0 on
  // reel 1; then 200 percent; each result is then picked as the next front.
  const std::string script = "idle\n" + clip + ToTimewarp + Reel0 + Reel1 + Percent200 + Select + Reel0 + Reel1 +
                             Select + Reel1 + Reel2 + Reverse + Reel0 + Reel2 + Select + Reel2 + Reel1 + Edit +
                             Reel1 + First + Force + Leave + Select + Reel1 + Reel2 + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  std::vector<int> lengths;
  const std::regex pick("\t\t\t\"[^\"]*\" \\(Frames=(\\d+) Frame=0 Clip=\\d+\\)\n");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), pick); it != std::sregex_iterator(); ++it)
    lengths.push_back(std::stoi((*it)[1].str()));
  std::string all;
  for (int n : lengths) all += std::to_string(n) + " ";
  // Fronts picked: the source for 100 and for 200 percent, the 200 percent result, the
  // source of the reverse, the reverse, then the animated clip made from frame 1 of the edit
  // page over the ten frames last edited.
  EXPECT_EQ(all, "10 10 20 10 10 10 ") << log;
}

// The weight of each source frame (1 to L, index 0 unused) in output frame t of a
// constant-speed clip of N frames from L at mix m: the window [t - m/2, t + m/2) sampled every
// 0.02 frame, each sample counting for the source frame at its position, floor((u - 0.5) L / N
// + 1), held within the source; no window takes the one sample at t.
std::vector<double> ConstantSpeedWeights(int t, double m, int L, int N) {
  std::vector<double> w(size_t(L) + 1, 0.0);
  const float start = float(double(t) - m / 2.0);
  float end = float(double(t) + m / 2.0);
  if (start == float(t)) end = float(double(t) + 0.02);
  for (float u = start; u < end; u = float(double(u) + 0.02)) {
    const double s = std::floor(float((double(u) - 0.5) * L / N + 1.0));
    w[size_t(std::clamp(int(s), 1, L))] += 1.0;
  }
  return w;
}

// The bytes of `got` that differ from the weighted sum of the source frames by more than
// `tolerance`.
size_t Differing(const std::vector<uint8_t>& got, const ClipFrames& source, const std::vector<double>& w,
                 double tolerance) {
  double total = 0;
  for (double x : w) total += x;
  size_t bad = 0;
  for (size_t b = 0; b < got.size(); ++b) {
    double sum = 0;
    for (size_t f = 1; f < w.size(); ++f)
      if (w[f] != 0.0) sum += w[f] * source.frames[f - 1][b];
    if (std::abs(double(got[b]) - sum / total) > tolerance) ++bad;
  }
  return bad;
}

// A grey-noise source of ten different frames; from it a constant-speed clip at 100 percent
// and the default mix 2 (each frame the weighted sum of its neighbours), a 200 percent clip at
// mix 0 (each source frame twice), a reverse, and an animated clip forced from the edit page's
// default two-key curve at mix 0. Each is renamed on the desktop, read from
// the frame store after the run and checked frame by frame.
TEST_F(Timewarp, ResultClipsHoldTheirSourceFrames) {
  const std::string toDesktop = Back + Back;
  const std::string script =
      "idle\n" + ToProcessing + Frames10 + ColorFrameMode + ColorFrame + Reel0 + Back + RenameClip(640, 875, "source") +
      ToEffects + ToTimewarp + Reel0 + Reel1 + toDesktop + RenameClip(640, 675, "blended") + ToEffects + ToTimewarp +
      Reel0 + Reel1 + Mix0 + Percent200 + Select + Reel0 + Reel1 + Reverse + Reel0 + Reel2 + toDesktop +
      RenameClip(640, 675, "double") + RenameClip(640, 475, "reverse") + ToEffects + ToTimewarp + Reel0 + Reel1 +
      Edit + Reel2 + First + Force + Leave + toDesktop + RenameClip(640, 475, "animated") + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const ClipFrames source = ReadClipFrames(home_, "source");
  ASSERT_EQ(source.frames.size(), 10u) << Log();
  ASSERT_NE(source.frames[0], source.frames[1]) << "the noise frames differ";

  const ClipFrames blended = ReadClipFrames(home_, "blended");
  ASSERT_EQ(blended.frames.size(), 10u) << Log();
  // Within 1 per byte, and the little that truncating each weighted byte in the
  // accumulation loses.
  for (int t = 1; t <= 10; ++t) {
    EXPECT_EQ(Differing(blended.frames[size_t(t) - 1], source, ConstantSpeedWeights(t, 2.0, 10, 10), 1.05), 0u)
        << "frame " << t;
    EXPECT_TRUE(blended.frames[size_t(t) - 1] != source.frames[size_t(t) - 1]) << "frame " << t << " is a blend";
  }

  const ClipFrames twice = ReadClipFrames(home_, "double");
  ASSERT_EQ(twice.frames.size(), 20u) << Log();
  for (size_t t = 1; t <= 20; ++t) EXPECT_TRUE(twice.frames[t - 1] == source.frames[(t - 1) / 2]) << "frame " << t;

  const ClipFrames reverse = ReadClipFrames(home_, "reverse");
  ASSERT_EQ(reverse.frames.size(), 10u) << Log();
  for (size_t t = 1; t <= 10; ++t) EXPECT_TRUE(reverse.frames[t - 1] == source.frames[10 - t]) << "frame " << t;

  // The edit page runs over the ten frames last edited. Its default curve is the straight
  // line from 0.5 x L / F at 0.5 to (F + 0.5) x L / F at F + 0.5, read at t + 0.5 and rounded:
  // frame t shows source frame trunc((t + 0.5) L / F + 0.5), held within the source; at F = L
  // that is the next frame, the last one twice.
  const ClipFrames animated = ReadClipFrames(home_, "animated");
  ASSERT_EQ(animated.frames.size(), 10u) << Log();
  for (size_t t = 1; t <= 10; ++t) {
    const size_t shown = std::min(size_t(std::trunc((double(t) + 0.5) * 10.0 / 10.0 + 0.5)), size_t(10));
    EXPECT_TRUE(animated.frames[t - 1] == source.frames[shown - 1]) << "frame " << t;
  }
}

// Process on the edit page is a click: its press is still held when the render starts. The
// default curve at the default mix 2 blends every frame, so each one is rendered, and the
// press that started the render must not stop it after its first frame.
TEST_F(Timewarp, TheClickOnProcessDoesNotStopItsOwnRender) {
  const std::string toDesktop = Back + Back;
  const std::string script =
      "idle\n" + ToProcessing + Frames10 + ColorFrameMode + ColorFrame + Reel0 + Back + RenameClip(640, 875, "source") +
      ToEffects + ToTimewarp + Reel0 + Reel1 + Edit + Reel2 + First + Force + Leave + toDesktop +
      RenameClip(640, 475, "animated") + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const ClipFrames animated = ReadClipFrames(home_, "animated");
  ASSERT_EQ(animated.frames.size(), 10u) << Log();
  for (size_t t = 1; t <= 10; ++t) {
    const std::vector<uint8_t>& f = animated.frames[t - 1];
    EXPECT_TRUE(std::any_of(f.begin(), f.end(), [](uint8_t b) { return b != 0; })) << "frame " << t << " is rendered";
  }
}

}  // namespace
