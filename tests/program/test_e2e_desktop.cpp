// The desktop in the real zelko, started headless on a fresh copy of the default home and
// driven by replay scripts: a clip recovered from every frame of the partition, front picks
// and their cancel, the label modes kept in the status file, a long rename, a name left open
// while another page is shown, and the reels as the operator sees them.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace fs = std::filesystem;

namespace {

// Places of the desktop menu (default.desktop): buttons by their centres, reels 0 and 1 of
// the layout across the screen.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40);
const std::string RecoverAllFrames = Click(1175, 237) + Click(1175, 237) + Click(975, 237);
const std::string Reel0 = Click(640, 875), Reel1 = Click(640, 675);
const std::string Lock = Click(975, 117), Rename = Click(975, 155);
const std::string TimecodeLabels = Click(975, 79), NameLabels = Click(1175, 79);

class Desktop : public ProgramRun {
 protected:
  // Runs zelko on the home with the replay script; the first run makes the volume (-v).
  int Start(const std::string& script) { return ProgramRun::Start({}, script).status; }
  std::string Err() { return ReadFile(dir_ / "stderr"); }
  // The pick lines of the log: name, frames, frame and clip of every front pick.
  std::vector<std::string> Picks() {
    std::vector<std::string> picks;
    const std::string log = Log();
    std::regex line("\t\t\"([^\"]*)\" \\(Frames=(\\d+) Frame=(\\d+) Clip=(\\d+)\\)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
      picks.push_back((*it)[1].str() + "|" + (*it)[2].str() + "|" + (*it)[3].str() + "|" + (*it)[4].str());
    return picks;
  }
};

// Every frame from 10 to the end of the partition becomes a frame of the new clip; a front
// pick on it logs the clip; a press on an empty reel cancels the pick, so the next press on
// the clip picks nothing.
TEST_F(Desktop, RecoverAllFramesThenPickAndCancel) {
  const std::string script = "idle\n" + ToDesktop + RecoverAllFrames + Reel0 + Lock + Reel0 + Reel1 + Reel0 +
                             ExitHotKey;
  ASSERT_EQ(Start(script), 0) << Err();
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Mode : all frames]\tRecoverMode(2)\n"), std::string::npos) << log;
  // The partition of the default home holds 4089 frames: 4079 of them are pictures.
  EXPECT_EQ(Picks(), std::vector<std::string>{"|4079|0|0"}) << log;
}

// The label modes go into the status file as one bit set and come back as two modes: with
// timecode mode 2 and name mode 3 (0x0B) the next steps are 3 and 0.
TEST_F(Desktop, LabelModesSurviveTheStatusFile) {
  ASSERT_EQ(Start("idle\n" + ToDesktop + TimecodeLabels + ExitHotKey), 0) << Err();
  EXPECT_NE(Log().find("\t[Labels : timecode]\tTCDisplayMode(2)\n"), std::string::npos) << Log();
  ASSERT_EQ(Start("idle\n" + ToDesktop + TimecodeLabels + NameLabels + ExitHotKey), 0) << Err();
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Labels : source]\tTCDisplayMode(3)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Names : none]\tNameDisplayMode(0)\n"), std::string::npos) << log;
}

// A 70-character name keeps its first 63 characters on the desktop.
TEST_F(Desktop, RenameKeepsSixtyThreeCharacters) {
  std::string name;
  for (int i = 0; i < 70; ++i) name += char('a' + i % 26);
  const std::string script = "idle\n" + ToDesktop + RecoverAllFrames + Reel0 + Rename + Reel0 + "key " + name +
                             "\\r\nidle\n" + Lock + Reel0 + Reel1 + ExitHotKey;
  ASSERT_EQ(Start(script), 0) << Err();
  const std::vector<std::string> picks = Picks();
  ASSERT_EQ(picks.size(), 2u) << Log();
  EXPECT_EQ(picks[1], name.substr(0, 63) + "|4079|0|0") << Log();
}

// A scrub in place: on a clip longer than half the screen, a pen at full pressure (50) runs
// 50 / 3 = 16 frames a pixel; the reel then shows the frame reached where the press began.
TEST_F(Desktop, ScrubWithPressure) {
  auto pen = [](int x, int y) {
    return "move " + std::to_string(x) + " " + std::to_string(y) +
           "\npressure 0.5\npress LEFTMOUSE\nidle\npressure 0\nrelease LEFTMOUSE\nidle\n";
  };
  const std::string scrub =
      "move 640 875\npressure 1\npress LEFTMOUSE\nidle\nmove 641 875\nidle\nmove 643 875\nidle\n"
      "pressure 0\nrelease LEFTMOUSE\nidle\n";
  const std::string script = "pressure 0\nidle\n" + pen(1160, 40) + pen(940, 40) + pen(1175, 237) + pen(1175, 237) +
                             pen(975, 237) + pen(640, 875) + scrub + pen(975, 117) + pen(640, 875) +
                             pen(640, 675) + ExitHotKey;
  ASSERT_EQ(Start(script), 0) << Err();
  EXPECT_EQ(Picks(), std::vector<std::string>{"|4079|48|0"}) << Log();
}

// The reels as the operator sees them after a recovery, against a golden picture
// (ZELKO_UPDATE_GOLDEN=1 takes the new picture; look at it first).
TEST_F(Desktop, ReelsMatchTheGoldenPicture) {
  const fs::path shot = dir_ / "reels.png";
  ASSERT_EQ(Start("idle\n" + ToDesktop + RecoverAllFrames + Reel0 + "move 20 1000\nidle\nscreenshot " +
                  shot.string() + "\n" + ExitHotKey),
            0)
      << Err();
  const fs::path golden = fs::path(ZELKO_SOURCE_DIR) / "tests/shell/data/desktop_reels.png";
  if (getenv("ZELKO_UPDATE_GOLDEN")) fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
  int w = 0, h = 0, gw = 0, gh = 0;
  std::vector<uint8_t> got, want;
  ASSERT_TRUE(ReadPngRgba(shot.string(), &got, &w, &h));
  ASSERT_TRUE(ReadPngRgba(golden.string(), &want, &gw, &gh));
  ASSERT_EQ(w, gw);
  ASSERT_EQ(h, gh);
  size_t differ = 0;
  for (size_t i = 0; i < got.size(); i += 4)
    for (int c = 0; c < 3; c++)
      if (std::abs(int(got[i + c]) - int(want[i + c])) > 16) {
        differ++;
        break;
      }
  EXPECT_LT(differ, size_t(w) * size_t(h) / 1000) << differ << " pixels differ";
}

// A desktop name left open while another page is shown takes none of the keys typed there:
// Escape leaves it as it was, Return neither stores it nor closes the page shown. The name
// shows as it was when the desktop comes back, and the next run finds it unchanged.
TEST_F(Desktop, ANameLeftOpenTakesNoKeysOnAnotherPage) {
  const std::string name = Click(400, 297), effects = Click(135, 197), back = Click(1160, 37),
                    libraries = Click(300, 155);
  const auto shot = [&](const char* file) {
    return "move 20 1000\nidle\nidle\nidle\nscreenshot " + (dir_ / file).string() + "\n";
  };
  const std::string script = "idle\n" + ToDesktop + name + "key Spot\nidle\nkey \\r\nidle\n" + shot("named.png") +
                             name + "key abc\nidle\n" + effects + "key x\\e\nidle\n" + back + shot("back.png") +
                             name + "key abc\nidle\n" + libraries + shot("libraries.png") +
                             "key \\r\nidle\n" + shot("return.png") + ExitHotKey;
  ASSERT_EQ(Start(script), 0) << Err();
  const auto differ = [&](const char* a, const char* b) {
    std::vector<uint8_t> pa, pb;
    int wa = 0, ha = 0, wb = 0, hb = 0;
    if (!ReadPngRgba((dir_ / a).string(), &pa, &wa, &ha) || !ReadPngRgba((dir_ / b).string(), &pb, &wb, &hb) ||
        wa != wb || ha != hb)
      return size_t(-1);
    size_t n = 0;
    for (size_t i = 0; i < pa.size(); i += 4) n += pa[i] != pb[i] || pa[i + 1] != pb[i + 1] || pa[i + 2] != pb[i + 2];
    return n;
  };
  EXPECT_EQ(differ("named.png", "back.png"), 0u) << "the desktop came back with its name as it was";
  EXPECT_EQ(differ("libraries.png", "return.png"), 0u) << "Return left the clip libraries shown";
  ASSERT_EQ(Start("idle\n" + ToDesktop + name + ExitHotKey), 0) << Err();
  EXPECT_NE(Log().find("[Desktop Spot]\tDesktopName"), std::string::npos) << Log();
}

}  // namespace
