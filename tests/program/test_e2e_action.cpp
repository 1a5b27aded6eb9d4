// Action in the real zelko: two clips of bars made from the Processing menu are entered from
// the Effects menu's Action row as front, back, matte and a destination on the next reel; the
// module is left again by its Done row. Processed, the scene writes its render of each frame
// into the destination clip.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/program/clip_frames.h"
#include "tests/program/effects_replay.h"
#include "tests/program/morph_replay.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;
using effects_replay::ProcessAt;
using effects_replay::ToAction;

class ActionPage : public ProgramRun {};

TEST_F(ActionPage, EntersFromTheEffectsMenuAndLeaves) {
  const std::string script = "idle\n" + ToDesktop + Bars + ToAction + Back + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  // The pick of four roles leads into the Action menu, and Done back to Effects.
  const size_t entry = log.find("\t[Action]\tActionEffects\n");
  ASSERT_NE(entry, std::string::npos) << log;
  const size_t shown = log.find("\tAction\n", entry);
  ASSERT_NE(shown, std::string::npos) << log;
  const size_t done = log.find("\t[Done]\tActionEnd\n", shown);
  ASSERT_NE(done, std::string::npos) << log;
  EXPECT_NE(log.find("\tEffects\n", done), std::string::npos) << log;
}

// The Channels row (844, 156, 150 x 34) opens the channel editor's page; its item (screen x 810
// to 1259, rows 14 to 703) lies right of the picture's column (x 0 to 799). The picture is centred
// on the screen (x 280 to 999), so its blue bar (x 820 to 900, rows 200 to 540) lies under the
// editor. On the page the editor's track canvas grey fills most of the item and covers the bar;
// Back gives the whole width to the picture again, the bar shows and the editor is gone.
TEST_F(ActionPage, TheChannelsPageShowsTheEditorBesideThePictureAndBackGivesTheWidthBack) {
  const fs::path channels = dir_ / "action_channels.png", back = dir_ / "action_channels_back.png";
  const auto shot = [](const fs::path& file) {
    return "move 20 1000\nidle\nidle\nidle\nscreenshot " + file.string() + "\n";
  };
  const std::string script = "idle\n" + ToDesktop + Bars + ToAction + Click(919, 173) + shot(channels) + Back +
                             shot(back) + Back + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\tActionChannels\n"), std::string::npos) << log;
  const int editorArea = 441 * 671, barArea = 81 * 341;
  const struct {
    const fs::path& shot;
    bool editor;
  } states[] = {{channels, true}, {back, false}};
  for (const auto& k : states) {
    SCOPED_TRACE(k.shot.filename().string());
    const int grey = CountPngPixels(k.shot.string(), 820, 20, 1260, 690, 120, 120, 120),
              blue = CountPngPixels(k.shot.string(), 820, 200, 900, 540, 0, 0, 207);
    if (k.editor) {
      EXPECT_GT(grey, editorArea / 2);
      EXPECT_EQ(blue, 0);
    } else {
      EXPECT_EQ(grey, 0);
      EXPECT_GT(blue, barArea * 9 / 10);
    }
  }
}

// The Process button, the pen then polled `polls` times.
std::string Process(int polls) { return ProcessAt(1180, 287, polls); }

// The default scene puts the front on a square surface facing the camera over the back, and
// the matte clip's red channel mixes them: each frame of the result is m F + (1 - m) B, up to
// the render's rounding. The surface's vertices stand at the pixel centres, so the frame's last
// line and column lie on its edge and are left out.
TEST_F(ActionPage, ProcessingWritesTheFrontOverTheBackThroughTheMatte) {
  const std::string script = "idle\n" + ToDesktop + Bars + ToAction + Process(6) + Back + Back +
                             RenameClip(640, 875, "front") + RenameClip(640, 675, "back") +
                             RenameClip(640, 475, "result") + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Process]\tActionProcess\n"), std::string::npos) << log;
  const ClipFrames front = ReadClipFrames(home_, "front"), back = ReadClipFrames(home_, "back"),
                   result = ReadClipFrames(home_, "result");
  ASSERT_EQ(front.frames.size(), 3u) << log;
  ASSERT_EQ(back.frames.size(), 3u) << log;
  ASSERT_EQ(result.frames.size(), 3u) << log;
  ASSERT_EQ(result.width, back.width);
  ASSERT_EQ(result.height, back.height);
  for (size_t f = 0; f < 3; ++f) {
    size_t off = 0, mixed = 0, checked = 0;
    for (int32_t y = 0; y + 1 < result.height; ++y)
      for (int32_t x = 0; x + 1 < result.width; ++x) {
        const size_t i = (size_t(y) * size_t(result.width) + size_t(x)) * 3;
        const uint8_t *F = &front.frames[f][i], *B = &back.frames[f][i], *R = &result.frames[f][i];
        const double m = F[0] / 255.0;  // the matte is the front clip again
        for (int c = 0; c < 3; ++c) off += std::abs(m * F[c] + (1 - m) * B[c] - R[c]) > 2.0;
        mixed += F[0] > 0 && F[0] < 255 && F[0] != B[0];
        ++checked;
      }
    EXPECT_EQ(off, 0u) << "frame " << f + 1 << ": " << off << " components of " << checked * 3;
    EXPECT_GT(mixed, checked / 10) << "frame " << f + 1 << ": the matte mixes a good part of the picture";
  }
}

// The Setup page's 3D text row (626, 173) opens the 3D text page, whose text field (290, 287)
// takes what is typed. A redraw of the window while the field is open draws the viewer again,
// and the viewer's display installs Action's key handlers; the characters typed after it still
// go to the field ('i' would otherwise hide the viewer's icons). Emptied by Escape and typed
// again without a redraw, the field and the page look the same.
TEST_F(ActionPage, TheTextFieldKeepsTheKeysTypedAfterAWindowRedraw) {
  const fs::path page = dir_ / "action_text_page.png", typed = dir_ / "action_text_typed.png",
                 again = dir_ / "action_text_again.png";
  const auto shot = [](const fs::path& file) {
    return "move 20 1000\nidle\nidle\nidle\nscreenshot " + file.string() + "\n";
  };
  const std::string script = "idle\n" + ToDesktop + Bars + ToAction + Click(625, 249) + Click(626, 173) +
                             shot(page) + Click(290, 287) + "key ab\nidle\nevent REDRAW 1\nidle\nkey ic\nidle\n" +
                             shot(typed) + "key \\eabic\nidle\n" + shot(again) + Back + Back + Back + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> before, after, retyped;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPngRgba(page.string(), &before, &w, &h)) << Log();
  ASSERT_TRUE(ReadPngRgba(typed.string(), &after, &w, &h));
  ASSERT_TRUE(ReadPngRgba(again.string(), &retyped, &w, &h));
  ASSERT_EQ(after.size(), retyped.size());
  EXPECT_NE(before, after) << "the field shows what was typed";
  size_t differ = 0;
  for (size_t i = 0; i < after.size(); ++i) differ += after[i] != retyped[i];
  EXPECT_EQ(differ, 0u);
}

}  // namespace
