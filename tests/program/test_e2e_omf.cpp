// OMF export and import in the real zelko, headless with a replay script: a three-frame clip
// made in the Processing menu is exported at AVR 15 (two fields) into an OMF file, which the
// independent reader checks, the file is imported back as a new clip, and that clip is
// exported again and added to the same file.
#include <gtest/gtest.h>

#include <regex>

#include "tests/cliplib/omf_reader.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

using namespace program_run;

// A press and release on a numeric field, which polls the pen until it is released.
std::string Tap(int x, int y) {
  const std::string at = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  std::string s = at + "press LEFTMOUSE\n";
  for (int i = 0; i < 5; i++) s += at;
  return s + "release LEFTMOUSE\nidle\n";
}

// A pop-up choice: pressed at the row, dragged to `y`, released there.
std::string Choose(int x, int fromY, int y) {
  const std::string from = "move " + std::to_string(x) + " " + std::to_string(fromY) + "\n";
  const std::string to = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  return from + "press LEFTMOUSE\nidle\n" + "move " + std::to_string(x) + " " + std::to_string(fromY - 5) + "\n" + to + to +
         to + "release LEFTMOUSE\nidle\n";
}

// Places by the buttons' centres (default.shell, default.desktop, default.processing,
// default.omf) and reels 0 and 1 of the layout across the screen.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40), Back = Click(1160, 37);
const std::string ToProcessing = ToDesktop + Click(535, 197);
const std::string Frames3 = Tap(1160, 187) + "key 3\\r\nidle\n";
const std::string ColorFrameMode = Click(955, 187), ColorFrame = Click(750, 187);
const std::string Reel0 = Click(640, 875), Reel1 = Click(640, 675);
const std::string ToMain = Click(1160, 37) + Click(1175, 37);
const std::string ToOMF = Click(1160, 40) + Click(940, 190);
const std::string Import = Click(190, 301), Export = Click(510, 301);
const std::string FileName = Click(340, 247), FileRow0 = Click(1075, 535), Close = Click(1175, 37);
const std::string Avr15 = Choose(1163, 287, 219);  // "No AVR" is the sixth title, AVR 15 the fourth
const std::string AddToFile = Choose(775, 287, 321);  // "New file", then "Add to file" above it
const std::string PageBack = Click(1160, 37);
// Save or Load: after the release each frame polls the pen once and takes one move.
std::string RunAction() {
  std::string s = "move 955 37\npress LEFTMOUSE\nidle\nrelease LEFTMOUSE\n";
  for (int i = 0; i < 8; ++i) s += "move 955 " + std::to_string(36 + i % 2) + "\n";
  return s + "idle\n";
}

class OMFRun : public ProgramRun {};

TEST_F(OMFRun, ExportsAThreeFrameClipAtAvr15AndImportsItAsANewClip) {
  // The shipped configuration's folder.
  const fs::path omf = home_ / "omf";
  const fs::path saving = dir_ / "save.png", loading = dir_ / "load.png";
  const std::string script =
      "idle\n" + ToProcessing + Frames3 + ColorFrameMode + ColorFrame + Reel0 + ToMain + ToOMF +
      // Export: the front clip, a file name typed into the browser, AVR 15, Save.
      Export + Reel0 + FileName + "key clip3\\r\nidle\n" + Avr15 + "move 20 1000\nidle\nscreenshot " +
      saving.string() + "\n" + RunAction() + PageBack +
      // Import: the destination on reel 1, the file from the browser, Load.
      Import + Reel1 + FileName + "move 20 1000\nidle\nscreenshot " + (dir_ / "browse.png").string() + "\n" + FileRow0 + Close + "move 20 1000\nidle\nscreenshot " + loading.string() + "\n" +
      RunAction() + PageBack +
      // The new clip exported again and added to the same file (its name gives the file's).
      Export + Reel1 + AddToFile + "move 20 1000\nidle\n" + RunAction() + PageBack + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  ASSERT_TRUE(fs::exists(omf / "clip3.omf")) << log;
  const omfreader::File file = omfreader::Read([&] { const std::string b = ReadFile(omf / "clip3.omf"); return std::vector<uint8_t>(b.begin(), b.end()); }());
  ASSERT_EQ(file.error, "");
  const auto media = omfreader::Medias(file);
  ASSERT_EQ(media.size(), 2u);
  EXPECT_EQ(media[0].avr, 15);
  EXPECT_EQ(media[0].layout, 1);  // two fields
  EXPECT_EQ(media[0].width, 640);
  EXPECT_EQ(media[0].height, 248);
  EXPECT_EQ(media[0].compression, "JPEG");
  EXPECT_EQ(media[0].name, "clip3");
  EXPECT_EQ(media[0].samples.size(), 3u);
  // The imported clip, added as a second media: its name is the first media's.
  EXPECT_EQ(media[1].name, "clip3");
  EXPECT_EQ(media[1].avr, 15);
  EXPECT_EQ(media[1].samples.size(), 3u);
  EXPECT_NE(log.find("\"clip3\" (Frames=3 Frame=0 Clip=0)"), std::string::npos) << log;
  EXPECT_EQ(log.find("OMF :"), std::string::npos) << log;
  ASSERT_TRUE(fs::exists(saving));
  ASSERT_TRUE(fs::exists(loading));
}

}  // namespace
