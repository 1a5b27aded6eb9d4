// The real zelko and its plug-ins: the services it exports for them, and the list of plug-in
// buttons it reads at start-up and writes at shut-down in the home's plug-in directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/program/program_run.h"

namespace fs = std::filesystem;

namespace {

using namespace program_run;

class ProgramPlugins : public ProgramRun {};

TEST_F(ProgramPlugins, ZelkoExportsTheServicesUnderTheirCNames) {
  const std::string command = "nm -D --defined-only '" + std::string(ZELKO_BINARY_DIR) + "/zelko'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    char address[64], kind[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3 && kind[0] == 'T') names.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0);
  for (const char* service :
       {"brivoSetPermissions", "brivoError", "brivoMessage", "brivoCursorBusy", "brivoViewingCursor",
        "brivoViewingDraw", "brivoMpFork", "brivoMpInfo", "brivoGetFrame", "brivoRGBtoYUV", "brivoYUVtoRGB",
        "brivoRGBtoHLS", "brivoHLStoRGB", "brivoToYUV", "brivoFromYUV", "BrivoToHLS", "BrivoFromHLS",
        "brivoMonochrome", "brivoNegative", "brivoComposite", "brivoBlur", "brivoResizeBuffer", "brivoCopyBuffer",
        "brivoCopyChannel", "brivoReprocess", "brivoControlUpdate", "brivoSaveSetup", "brivoLoadSetup"})
    EXPECT_TRUE(names.count(service)) << service;
}

TEST_F(ProgramPlugins, TheButtonListIsReadAtStartAndWrittenAtShutDown) {
  const fs::path brivos = home_ / "brivos";
  fs::create_directories(brivos);
  std::ofstream(brivos / "invert.so").close();
  WriteFile(brivos / ".brivos", "invert\n\nabsent\n");
  Outcome run = Start({}, ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream in(brivos / ".brivos");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], (brivos / "invert.so").string());
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], "") << i;
}

// The plug-in menu from the Effects menu: its 20 buttons, named from the button list, with
// the assign item under each empty one; Back returns to the Effects menu.
TEST_F(ProgramPlugins, TheEffectsMenuOpensThePlugInButtons) {
  using namespace program_run;
  const fs::path brivos = home_ / "brivos";
  fs::create_directories(brivos);
  std::ofstream(brivos / "invert.so").close();
  WriteFile(brivos / ".brivos", "invert\n");
  const std::string shot = (dir_ / "plugins.png").string();
  const std::string script = "idle\n" + Click(1160, 40) + Click(940, 40) + Click(135, 197) + Click(750, 225) +
                             "move 20 1000\nidle\nscreenshot " + shot + "\n" + Click(1160, 37) + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Plug-ins]\tBox\n"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(shot));
}

// A plug-in that runs in its module: picked from the plug-in menu with a clip of bars and a
// destination, its module shows the result over the rows of its first control page.
TEST_F(ProgramPlugins, AnInteractivePlugInOpensItsModule) {
  using namespace program_run;
  const fs::path brivos = home_ / "brivos";
  fs::create_directories(brivos);
  fs::permissions(brivos, fs::perms(0755));
  fs::copy_file(std::string(ZELKO_BINARY_DIR) + "/tests/pluginhost/plugins/module.so", brivos / "good.so");
  fs::permissions(brivos / "good.so", fs::perms(0755));
  WriteFile(brivos / ".brivos", (brivos / "good.so").string() + "\n");
  const std::string shot = (dir_ / "module.png").string();
  const std::string back = Click(1160, 37);
  const std::string bars = Click(535, 197) + Click(955, 187) + Click(955, 187) + Click(955, 187) + Click(750, 187) +
                           Click(640, 875) + back;
  const std::string script = "idle\n" + Click(1160, 40) + Click(940, 40) + bars + Click(135, 197) +
                             Click(750, 225) + Click(99, 287) + Click(640, 875) + Click(640, 675) +
                             "move 20 1000\nidle\nscreenshot " + shot + "\n" + Click(1170, 293) + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("BrivoSelect"), std::string::npos) << log;
  EXPECT_NE(log.find("BrivoExit"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(shot));
}

// Places by the buttons' centres (default.shell, default.desktop, default.processing,
// default.brivo) and reels 0 and 1 of the layout across the screen.
const std::string ToDesktop = Click(1160, 40) + Click(940, 40), Back = Click(1160, 37);
const std::string ToProcessing = ToDesktop + Click(535, 197), ToPlugins = Click(135, 197) + Click(750, 225);
const std::string Reel0 = Click(640, 875), Reel1 = Click(640, 675);
// A clip of n frames of colour bars on reel 0, made on the Processing menu.
std::string BarsClip(int n) {
  return ToProcessing + Tap(1160, 187) + "key " + std::to_string(n) + "\\r\nidle\n" + Click(955, 187) +
         Click(955, 187) + Click(955, 187) + Click(750, 187) + Reel0 + Back;
}
// A pick that starts a run, then a poll of the pen for each frame.
std::string RunPick(int x, int y, int polls) {
  std::string s = "move " + std::to_string(x) + " " + std::to_string(y) + "\npress LEFTMOUSE\nidle\nrelease LEFTMOUSE\n";
  for (int i = 1; i <= polls; ++i) s += "move " + std::to_string(x) + " " + std::to_string(y + i % 2) + "\n";
  return s + "idle\n";
}
std::string Shot(const fs::path& path) { return "move 20 1000\nidle\nscreenshot " + path.string() + "\n"; }

// The delivered invert plug-in put on the first button through its Load item (the file
// browser, a typed name and Enter), run over a clip of ten frames of bars: its result clip
// of ten inverted frames lies on the destination reel.
TEST_F(ProgramPlugins, TheInvertPlugInOnAButtonProcessesATenFrameClip) {
  const fs::path brivos = home_ / "brivos";
  fs::create_directories(brivos);
  fs::permissions(brivos, fs::perms(0755));
  fs::copy_file(std::string(ZELKO_BINARY_DIR) + "/home/brivos/brivoInvert.so", brivos / "brivoInvert.so");
  fs::permissions(brivos / "brivoInvert.so", fs::perms(0755));
  WriteFile(brivos / ".brivos", "\n");
  const fs::path reel = dir_ / "invert_reel.png";
  const std::string script = "idle\n" + BarsClip(10) + ToPlugins + Click(99, 251) + "key brivoInvert\\r\nidle\n" +
                             Click(99, 287) + Reel0 + RunPick(640, 675, 12) + Back + Back + Shot(reel) + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\tBrivoLoad"), std::string::npos) << log;
  EXPECT_NE(log.find("\tBrivoSelect(0)"), std::string::npos) << log;
  const std::string list = ReadFile(brivos / ".brivos");
  EXPECT_EQ(list.rfind((brivos / "brivoInvert.so").string() + "\n", 0), 0u) << list;
  const size_t differ = GoldenDiffer(reel, "plugin_invert_reel.png");
  EXPECT_LT(differ, size_t(1280 * 1024 / 1000)) << differ << " pixels differ";
}

// A test plug-in's module from the Effects menu: its Int control dragged at frame 1 and again
// at frame 5 with auto key on, which keys its channel at both; the control page and the
// animation page with the two keys as golden pictures; then processed from frame 1. The
// draw-only control beside it shows its value and takes no pick.
TEST_F(ProgramPlugins, AModuleControlDraggedAndKeyedAtTwoFramesProcesses) {
  const fs::path brivos = home_ / "brivos";
  fs::create_directories(brivos);
  fs::permissions(brivos, fs::perms(0755));
  fs::copy_file(std::string(ZELKO_BINARY_DIR) + "/tests/pluginhost/plugins/module.so", brivos / "good.so");
  fs::permissions(brivos / "good.so", fs::perms(0755));
  WriteFile(brivos / ".brivos", (brivos / "good.so").string() + "\n");
  const fs::path controls = dir_ / "controls.png", animation = dir_ / "animation.png";
  // "Blur: %d" in slot 6, the first control of the first page, dragged to the right.
  const auto drag = [](int to) {
    std::string s = "move 100 154\npress LEFTMOUSE\n";
    for (int i = 0; i < 5; i++) s += "move 100 154\n";
    for (int x = 105; x <= to; x += 5) s += "move " + std::to_string(x) + " 154\n";
    return s + "release LEFTMOUSE\nidle\n";
  };
  const std::string autoKey = Click(1170, 217), stepForward = Click(297, 217), first = Click(75, 217);
  const std::string animationPage = Click(563, 255), controlPage = Click(263, 255);
  const std::string script = "idle\n" + BarsClip(8) + ToPlugins + Click(99, 287) + Reel0 + Reel1 + autoKey +
                             drag(160) + stepForward + stepForward + stepForward + stepForward + drag(200) +
                             Click(750, 154) + Shot(controls) + animationPage + Shot(animation) + controlPage + first +
                             RunPick(870, 293, 30) + Click(1170, 293) + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\tBrivoInt"), std::string::npos) << log;
  EXPECT_NE(log.find("\tBrivoAnim"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Process]\tBrivoProcess"), std::string::npos) << log;
  EXPECT_LT(GoldenDiffer(controls, "plugin_controls.png"), size_t(1280 * 1024 / 1000));
  EXPECT_LT(GoldenDiffer(animation, "plugin_animation.png"), size_t(1280 * 1024 / 1000));
}

// The delivered wipe plug-in in its module, over a clip of bars in front of a plain one: the
// pivot dragged from the picture's corner to its middle and the edge turned by the pointer,
// the overlay's edge and pivot drawn over the wiped picture as the golden picture has them.
TEST_F(ProgramPlugins, TheWipePivotAndEdgeAreDraggedInItsModule) {
  const fs::path brivos = home_ / "brivos";
  fs::create_directories(brivos);
  fs::permissions(brivos, fs::perms(0755));
  fs::copy_file(std::string(ZELKO_BINARY_DIR) + "/home/brivos/brivoWipe.so", brivos / "brivoWipe.so");
  fs::permissions(brivos / "brivoWipe.so", fs::perms(0755));
  WriteFile(brivos / ".brivos", (brivos / "brivoWipe.so").string() + "\n");
  const fs::path shot = dir_ / "wipe.png", turning = dir_ / "wipe_turning.png";
  // A plain clip on reel 1 and one of bars on reel 0, four frames each.
  const std::string clips = ToDesktop + Click(535, 197) + Tap(1160, 187) + "key 4\\r\nidle\n" + Click(750, 187) +
                            Reel1 + Click(955, 187) + Click(955, 187) + Click(955, 187) + Click(750, 187) + Reel0 +
                            Back;
  // Front, back, then Edit before the destination: the module opens.
  const std::string module = ToPlugins + Click(99, 287) + Reel0 + Reel1 + Click(99, 251) + Reel1;
  // Image pixel (0, 0) lies at screen (280, 357). A drag from (x, y) to (toX, toY) in steps,
  // released, and the pointer moved on so the viewer hears of the release.
  const auto drag = [](int x, int y, int toX, int toY, const std::string& during = "") {
    std::string s = "move " + std::to_string(x) + " " + std::to_string(y) + "\npress LEFTMOUSE\nidle\n";
    for (int i = 1; i <= 8; ++i)
      s += "move " + std::to_string(x + (toX - x) * i / 8) + " " + std::to_string(y + (toY - y) * i / 8) + "\nidle\n";
    return s + during + "release LEFTMOUSE\nidle\nmove " + std::to_string(toX + 1) + " " + std::to_string(toY) +
           "\nidle\n";
  };
  // The pivot from the corner to the middle; the edge, held on the right, turned up 30 degrees
  // and shown before the release, the pointer where it holds the edge.
  const std::string drags =
      drag(281, 360, 640, 602) + drag(840, 603, 840, 718, "idle\nscreenshot " + turning.string() + "\n");
  const std::string script = "idle\n" + clips + module + drags + Shot(shot) + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Edit]\tBrivoEdit(ON)"), std::string::npos) << log;
  EXPECT_LT(GoldenDiffer(turning, "plugin_wipe_turning.png"), size_t(1280 * 1024 / 1000));
  EXPECT_LT(GoldenDiffer(shot, "plugin_wipe.png"), size_t(1280 * 1024 / 1000));
}

// The delivered fractal plug-in, which takes no input: its button asks only for the
// destination and opens its module on the field it made, Color with the default colour.
TEST_F(ProgramPlugins, TheFractalOpensItsModuleOnItsField) {
  const fs::path brivos = home_ / "brivos";
  fs::create_directories(brivos);
  fs::permissions(brivos, fs::perms(0755));
  fs::copy_file(std::string(ZELKO_BINARY_DIR) + "/home/brivos/brivoFractal.so", brivos / "brivoFractal.so");
  fs::permissions(brivos / "brivoFractal.so", fs::perms(0755));
  WriteFile(brivos / ".brivos", (brivos / "brivoFractal.so").string() + "\n");
  const fs::path shot = dir_ / "fractal.png";
  const std::string script = "idle\n" + ToDesktop + ToPlugins + Click(99, 287) + Reel1 + Shot(shot) + ExitHotKey;
  const Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_LT(GoldenDiffer(shot, "plugin_fractal.png"), size_t(1280 * 1024 / 1000));
}

}  // namespace

