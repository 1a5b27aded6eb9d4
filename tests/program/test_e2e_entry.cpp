// The entry widgets in the real zelko, driven by a replay script over a test menu: digits
// typed into a timecode field fill the time from the right, and a colour slider dragged in
// the picker changes the colour; the pick log shows both.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace fs = std::filesystem;

namespace {

// A press and release on a numeric field: the field polls the pen until it is released, and
// a polling loop never passes an "idle" line, so the pen stays still for a few polls instead.
std::string Tap(int x, int y) {
  const std::string at = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  std::string s = at + "press LEFTMOUSE\n";
  for (int i = 0; i < 5; i++) s += at;
  return s + "release LEFTMOUSE\nidle\n";
}

// Main of the test menus: the four timecode components of the desktop's timecode row and a
// colour field that opens the shipped colour picker.
const char* const EntryMenus = R"(# Menus for the entry-widget replay.
Menu Main, Initial
	Button Raised
	Active Highlight
	InActive Panel
	Size 200, 40
	TextAt 0, 0
	Location 1060, 20
	Title Exit
	Exit

	Location 340, 20
	Title Colour
	ColorProbe ColorPicker

	Size 45, 34
	Location 300, 300
	Title %02d
	ChangeHours
	Location 348, 300
	Title %02d
	ChangeMinutes
	Location 396, 300
	Title %02d
	ChangeSeconds
	Location 444, 300
	Title %02d
	ChangeFrames

	Menu Common
	End

Menu Common, Current
	Button Frame
	Active Yellow
	InActive Panel
	Size 160, 40
	Location 560, 20
	Title Confirm
	Confirm
	End
)";

class Entry : public ProgramRun {};

TEST_F(Entry, TimecodeDigitsAndAColourSliderDragReachThePickLog) {
  WriteFile(home_ / "menu/default.shell", EntryMenus);
  const std::string hours = Tap(322, 317), minutes = Tap(370, 317), seconds = Tap(418, 317),
                    frames = Tap(466, 317);
  // The red slider of the picker dragged down from the top; the moves are repeated to pace
  // the drag, as it is polled.
  std::string drag = "move 345 790\npress LEFTMOUSE\n";
  for (int y : {790, 700, 600})
    for (int i = 0; i < 5; i++) drag += "move 345 " + std::to_string(y) + "\n";
  drag += "release LEFTMOUSE\nidle\n";
  // Then the new colour painted across the palette, left to right along one row.
  std::string paint = "move 100 550\npress LEFTMOUSE\n";
  for (int x = 100; x <= 240; x += 10)
    for (int i = 0; i < 2; i++) paint += "move " + std::to_string(x) + " 550\n";
  paint += "release LEFTMOUSE\nidle\n";
  const fs::path shot = dir_ / "palette.png";
  const std::string script = "idle\n" + seconds + "key 123\\r\nidle\n" + hours + minutes + seconds + frames +
                             Click(440, 40) + drag + Click(345, 475) + paint + "move 20 1000\nidle\nscreenshot " +
                             shot.string() + "\n" + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();

  // The first pick shows the field before the digits; the four after them read 00:00:01:23.
  const size_t typed = log.find("\t[00]\tChangeSeconds\n");
  ASSERT_NE(typed, std::string::npos) << log;
  std::string time;
  std::regex component("\t\\[(\\d\\d)\\]\tChange(Hours|Minutes|Seconds|Frames)\n");
  const std::string after = log.substr(typed + 1);
  for (auto it = std::sregex_iterator(after.begin(), after.end(), component); it != std::sregex_iterator(); ++it)
    time += (time.empty() ? "" : ":") + (*it)[1].str();
  EXPECT_EQ(time, "00:00:01:23") << log;

  // The colour field was white; the red component read after the drag is lower.
  EXPECT_NE(log.find("\t[Colour]\tColorProbe\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[R]\tColorPickerSliderR\n"), std::string::npos) << log;
  std::smatch red;
  ASSERT_TRUE(std::regex_search(log, red, std::regex("\t\\[R (\\d+)\\]\tColorPickerR\\((\\d+)\\)\n"))) << log;
  EXPECT_EQ(red[1].str(), red[2].str());
  EXPECT_LT(std::stoi(red[2].str()), 250) << log;
  EXPECT_GT(std::stoi(red[2].str()), 0) << log;

  // The palette: dabs blended over its white by their coverage, so the painted row holds
  // reds between the colour's and white, with green and blue kept at 255; away from the row
  // it stays white. The dab's alpha is the pressure curve's at the pressure setting times the
  // mouse's pressure (a fifth with the left button), so a dab lowers the red by a few levels.
  EXPECT_NE(log.find("\t[Palette]\tColorPickerPalette(0)\n"), std::string::npos) << log;
  const std::vector<uint32_t> screen = ReadPngPacked(shot.string());
  ASSERT_EQ(screen.size(), size_t(1280 * 1024));
  auto at = [&](int x, int y) { return screen[size_t(y) * 1280 + size_t(x)]; };
  const int colourRed = std::stoi(red[2].str());
  int painted = 0;
  for (int x = 100; x <= 240; x += 5) {
    const uint32_t c = at(x, 550);
    EXPECT_EQ(c & 0xFFFF00u, 0xFFFF00u) << std::hex << c << " at " << std::dec << x;
    const int r = int(c & 0xFF);
    EXPECT_GE(r, colourRed - 2) << x;
    if (r < 255) painted++;
  }
  EXPECT_GT(painted, 10);
  EXPECT_EQ(at(100, 450), 0x00FFFFFFu);
  EXPECT_EQ(at(250, 650), 0x00FFFFFFu);
}

}  // namespace
