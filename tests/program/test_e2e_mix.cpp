// The Mix module in the real zelko: two ten-frame clips made in the Processing menu as front
// and back; Mix from the Effects menu makes the result at once, Mix edit opens the page on the
// same clips and processes again into a new clip; both results are named after the module.
// The result clips of the quick 0 % and 100 % and of a share keyed from 0 % to 100 % in each
// of the three types are renamed on the desktop, read from the frame store after the run and
// checked byte for byte against the two sources.
#include <gtest/gtest.h>

#include <algorithm>

#include "channels/channel.h"
#include "tests/program/clip_frames.h"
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
// The quick share of the Mix menu, and the page's type (blend, lighter wins, darker wins).
const std::string QuickShare = Tap(750, 301), NextType = Click(750, 207);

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

// The share of the front picture at frame k of the page's curve keyed 0 at frame 1 and 100 at
// frame 10 (linear), as the program's channels give it.
float KeyedShare(int k) {
  ChannelStruct* c = ChAllocate("Mix");
  ChSetInterpType(c, 1);
  ChSetExtrapType(c, 0);
  ChSetValue(c, 0.0f);
  ChKey(c, 1.0f, 1);
  ChSetValue(c, 100.0f);
  ChKey(c, 10.0f, 1);
  const float m = ChGetInterpolatedValue(c, float(k)) / 100.0f;
  ChDispose(&c);
  return m;
}

// How many bytes of `got` differ from the blend of front and back at weight w of the back,
// on the processors' tables and as the graphics blend it (the weight in 8-bit alpha, each
// byte rounded); the fewer of the two, since the faster of them runs.
size_t BlendDiffers(const std::vector<uint8_t>& got, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                    float w) {
  const int alpha = int(std::clamp(w, 0.0f, 1.0f) * 255.0f + 0.5f);
  size_t tables = 0, graphics = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const int tb = int(float(b[i]) * w), ta = a[i] - int(float(a[i]) * w);
    if (got[i] != uint8_t(ta + tb)) ++tables;
    if (got[i] != (a[i] * (255 - alpha) + b[i] * alpha + 127) / 255) ++graphics;
  }
  return std::min(tables, graphics);
}

// How many pixels of `got` (blue, green, red) differ from lighter wins (or darker wins) of
// front and back at weight w of the back: over the first half the back picture rises from
// black (from white for darker) to whole, over the second the front one falls; the pixel of
// the greater luminance (21 B + 156 G + 79 R) wins, the front on a tie.
size_t WinDiffers(const std::vector<uint8_t>& got, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                  float w, bool darker, int depth) {
  const float second = w < 0.5f ? 2.0f * w : 1.0f, first = w < 0.5f ? 1.0f : 2.0f * (1.0f - w);
  size_t bad = 0;
  for (size_t i = 0; i + 2 < got.size(); i += size_t(depth)) {
    int pa[3], pb[3];
    for (int c = 0; c < 3; ++c) {
      const int va = darker ? 255 - a[i + c] : a[i + c], vb = darker ? 255 - b[i + c] : b[i + c];
      pa[c] = int(float(va) * first);
      pb[c] = int(float(vb) * second);
    }
    const int la = 21 * pa[0] + 156 * pa[1] + 79 * pa[2], lb = 21 * pb[0] + 156 * pb[1] + 79 * pb[2];
    const int* won = la < lb ? pb : pa;
    for (int c = 0; c < 3; ++c)
      if (got[i + c] != (darker ? 255 - won[c] : won[c])) {
        ++bad;
        break;
      }
  }
  return bad;
}

// Grey noise as the front and colour noise as the back, ten different frames each. The quick
// Mix at 0 % and 100 % copies the back and the front; the page keyed 0 % at frame 1 and 100 %
// at frame 10 gives, in each type, the back at frame 1, the front at frame 10 and between them
// the type's mix at the keyed share, byte for byte.
TEST_F(MixRun, ResultClipsMixTheirSources) {
  const std::string clips = ToProcessing + Frames10 + ColorFrameMode + ColorFrame + Reel0 + ColorFrameMode + ColorFrame +
                            Reel1 + Back + RenameClip(640, 875, "front") + RenameClip(640, 675, "back");
  const std::string toDesktop = Back + Back;
  auto quick = [&](const std::string& share, const std::string& name) {
    return ToEffects + ToMix + QuickShare + "key " + share + "\\r\nidle\n" + Mix + Reel0 + Reel1 + Reel2 +
           toDesktop + RenameClip(640, 475, name);
  };
  // The page on the clips of a new quick Mix (a rename picks a front of its own); its keys
  // are set again each time, and each time the type moves on to the next; processing runs
  // from the current frame, the first.
  auto page = [&](const std::string& name) {
    return ToEffects + ToMix + Mix + Reel0 + Reel1 + Reel2 + MixEdit + Reel2 + NextType + First + Share + "key 0\\r\nidle\n" + Last + Share +
           "key 100\\r\nidle\n" + First + Process + Back + toDesktop + RenameClip(640, 475, name);
  };
  const std::string script = "idle\n" + clips + quick("0", "none") + quick("100", "whole") + page("lighter") +
                             page("darker") + page("blend") + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const ClipFrames front = ReadClipFrames(home_, "front"), back = ReadClipFrames(home_, "back");
  ASSERT_EQ(front.frames.size(), 10u) << Log();
  ASSERT_EQ(back.frames.size(), 10u) << Log();
  ASSERT_NE(front.frames[0], back.frames[0]);
  ASSERT_NE(front.frames[0], front.frames[1]) << "the noise frames differ";

  const ClipFrames none = ReadClipFrames(home_, "none"), whole = ReadClipFrames(home_, "whole");
  EXPECT_TRUE(none.frames == back.frames) << Log();
  EXPECT_TRUE(whole.frames == front.frames) << Log();

  for (const char* name : {"blend", "lighter", "darker"}) {
    const ClipFrames mix = ReadClipFrames(home_, name);
    ASSERT_EQ(mix.frames.size(), 10u) << name << Log();
    EXPECT_TRUE(mix.frames[0] == back.frames[0]) << name;
    EXPECT_TRUE(mix.frames[9] == front.frames[9]) << name;
    for (int k = 2; k <= 9; ++k) {
      const std::vector<uint8_t>&a = front.frames[size_t(k) - 1], &b = back.frames[size_t(k) - 1],
                         &got = mix.frames[size_t(k) - 1];
      const float w = 1.0f - KeyedShare(k);
      const size_t bad = std::string(name) == "blend" ? BlendDiffers(got, a, b, w)
                                                       : WinDiffers(got, a, b, w, std::string(name) == "darker", mix.depth);
      EXPECT_EQ(bad, 0u) << name << " frame " << k;
      EXPECT_TRUE(got != a && got != b) << name << " frame " << k << " is a mix, not a copy";
    }
  }
}

}  // namespace
