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

}  // namespace

