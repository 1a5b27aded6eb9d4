// The desktop file of the real zelko, started headless on a fresh copy of the default home
// and driven by replay scripts: clips made by the Processing menu come back after Exit and a
// new start, whose backup is the file the first run left; the status file's auto-save delay
// rewrites the desktop while the program runs; -r starts with empty reels.
#include <gtest/gtest.h>

#include "cliplib/archive.h"
#include "cliplib/clipLibDevice.h"
#include "shell/status.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

const std::string ToProcessing = Click(1160, 40) + Click(940, 40) + Click(535, 197);
// Back to the Desktop menu and into Processing again: the reels drawn anew.
const std::string Redraw = Click(1160, 37) + Click(535, 197);
const std::string ColorFrameMode = Click(955, 187), ColorFrame = Click(750, 187), Negative = Click(1160, 263);
const std::string Reel0 = Click(640, 875), Reel1 = Click(640, 675), Reel2 = Click(640, 475);
// SMPTE bars on reel 0 and their negative after them.
const std::string MakeClips = ColorFrameMode + ColorFrameMode + ColorFrameMode + ColorFrame + Reel0 + Negative +
                              Reel0 + Reel1 + Reel2;

class ClipMgt : public ProgramRun {
 protected:
  // The partition's clip directory: where the first start left its desktop.
  fs::path ClipDir() {
    for (const auto& e : fs::recursive_directory_iterator(home_ / "clips"))
      if (e.path().filename() == ".desktop") return e.path().parent_path();
    ADD_FAILURE() << "no desktop file under " << (home_ / "clips");
    return home_ / "clips";
  }
  std::string Shot(const fs::path& file) { return Redraw + "move 20 1000\nidle\nscreenshot " + file.string() + "\n"; }
  static std::vector<uint8_t> Pixels(const fs::path& file, int* w) {
    int h = 0;
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(ReadPngRgba(file.string(), &rgba, w, &h)) << file;
    return rgba;
  }
  // The pixels of the reel rows (above the Processing menu's buttons) where the two
  // screenshots differ; a reel strip drawn in this run shows black around its frames where a
  // freshly loaded one shows the background, which is no difference. `shown` counts the
  // pixels both show that are neither background nor black.
  static int ReelDifferences(const fs::path& drawn, const fs::path& loaded, int* shown) {
    int w = 0;
    const std::vector<uint8_t> pa = Pixels(drawn, &w), pb = Pixels(loaded, &w);
    if (pa.size() != pb.size() || pa.size() < size_t(w) * 4 * 680) return -1;
    const uint8_t* bg = &pa[4 * (size_t(w) * 50 + 5)];
    int differ = 0;
    *shown = 0;
    for (size_t i = size_t(w) * 4 * 60; i < size_t(w) * 4 * 680; i += 4) {
      const uint8_t *a = &pa[i], *b = &pb[i];
      const bool aBlack = a[0] == 0 && a[1] == 0 && a[2] == 0;
      if (std::memcmp(a, b, 3) == 0) *shown += !aBlack && std::memcmp(a, bg, 3) != 0;
      else differ += !(aBlack && std::memcmp(b, bg, 3) == 0);
    }
    return differ;
  }
  // The video segments the desktop file holds, -1 when it cannot be read.
  static int Clips(const fs::path& desktop) {
    ClipLibDevice* device = ClipLibDevice::open(desktop.c_str(), 0, nullptr, 0);
    if (!device) return -1;
    Archive* archive = Archive::open(*device, 0, 0, 0, 0);
    int n = archive ? 0 : -1;
    for (int32_t i = 0; archive && i < archive->getTOC()->nbEntries; ++i)
      n += archive->getTOC()->entries[i] && archive->getTOC()->entries[i]->whatIs() == ClassIdVideoArchiveSeg;
    delete archive;
    delete device;
    return n;
  }
  void SetDelay(int32_t delay) {
    const fs::path status = ClipDir() / ".status";
    const std::string bytes = ReadFile(status);
    StatusValues v{};
    const char* why = "";
    ASSERT_TRUE(StatusDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &v, &why)) << why;
    v.AutoSaveDelay = delay;
    const std::vector<uint8_t> out = StatusEncode(v);
    WriteFile(status, std::string(out.begin(), out.end()));
  }
};

// The first run's desktop is loaded by the second start, which keeps it as ".desktop_bak";
// the reels look as they did when the first run left.
TEST_F(ClipMgt, ClipsComeBackAfterExitAndANewStart) {
  const fs::path before = dir_ / "before.png", after = dir_ / "after.png";
  Outcome run = Start({}, "idle\n" + ToProcessing + MakeClips + Shot(before) + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path clips = ClipDir();
  const std::string left = ReadFile(clips / ".desktop");
  EXPECT_EQ(Clips(clips / ".desktop"), 2);

  run = Start({}, "idle\n" + ToProcessing + Shot(after) + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(clips / ".desktop_bak"), left) << "the backup is the file the first run left";
  int shown = 0;
  EXPECT_EQ(ReelDifferences(before, after, &shown), 0) << "the reels come back";
  EXPECT_GT(shown, 2 * 150 * 100) << "two frames shown";
}

// With a delay from the status file the desktop is rewritten while the program runs, once
// the delay has passed since the last save: a run that never exits still leaves its new clips
// in the file. The script lets the time pass ("later") instead of waiting for it; a few moves
// then let the main loop run, and the script runs out (status 3), so that no exit saves the
// desktop.
TEST_F(ClipMgt, TheDesktopIsRewrittenOnceTheDelayHasPassed) {
  ASSERT_EQ(Start({}, "idle\n" + ExitHotKey).status, 0);
  const fs::path desktop = ClipDir() / ".desktop";
  ASSERT_EQ(Clips(desktop), 0);
  // Each run starts on empty reels (-r). Negative saves the desktop as its undo point, with
  // the bars alone; only an automatic save keeps the negative too.
  struct Case {
    int32_t delay, seconds, clips;
  };
  for (const Case& c : {Case{0, 1000, 1}, Case{30, 25, 1}, Case{30, 30, 2}, Case{1, 1, 2}}) {
    SetDelay(c.delay);
    std::string script = "idle\n" + ToProcessing + MakeClips + "later " + std::to_string(c.seconds) + "\n";
    for (int i = 0; i < 20; ++i) script += "move " + std::to_string(20 + i % 2) + " 1000\n";
    const Outcome run = Start({"-r"}, script);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(Clips(desktop), c.clips) << "delay " << c.delay << ", " << c.seconds << " seconds later";
  }
}

// -r empties the reels of the saved desktop: the reels look as on a fresh home.
TEST_F(ClipMgt, ResetStartsWithEmptyReels) {
  const fs::path fresh = dir_ / "fresh.png", reset = dir_ / "reset.png";
  ASSERT_EQ(Start({}, "idle\n" + ToProcessing + Shot(fresh) + ExitHotKey).status, 0);
  ASSERT_EQ(Start({}, "idle\n" + ToProcessing + MakeClips + ExitHotKey).status, 0);
  const fs::path desktop = ClipDir() / ".desktop";
  ASSERT_EQ(Clips(desktop), 2);
  Outcome run = Start({"-r"}, "idle\n" + ToProcessing + Shot(reset) + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  int w = 0;
  EXPECT_TRUE(Pixels(reset, &w) == Pixels(fresh, &w)) << "the reels are empty";
  EXPECT_EQ(Clips(desktop), 0);
}

}  // namespace
