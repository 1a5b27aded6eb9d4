// The transfer menus in the real zelko, headless, with two Ethernet devices configured:
// a "Transfers" button in Main opens "LibraryEthernet", whose device pop-up lists both
// devices and "No device selected", and whose fields follow the device chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

namespace fs = std::filesystem;

class TransferMenus : public ProgramRun {};

TEST_F(TransferMenus, LibraryEthernetFollowsTheSelection) {
  fs::copy_file(fs::path(ZELKO_SOURCE_DIR) / "tests/shell/data/transfer.shell", home_ / "menu/default.shell",
                fs::copy_options::overwrite_existing);
  {
    std::ofstream cfg(home_ / "cfg/default.cfg", std::ios::app);
    cfg << "Ethernet A66, recorderA, 300, 10\nEthernet A60, recorderB, 120, 5\n";
  }
  const fs::path menu = dir_ / "menu.png", popup = dir_ / "popup.png", chosen = dir_ / "chosen.png";
  const std::string script = "idle\n" + Click(1160, 90) + "move 20 1000\nidle\nscreenshot " + menu.string() +
                             "\nmove 300 497\npress LEFTMOUSE\nidle\nmove 300 531\nidle\nscreenshot " + popup.string() +
                             "\nrelease LEFTMOUSE\nidle\nmove 20 1000\nidle\nscreenshot " +
                             chosen.string() + "\n" + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("ETHERNET   : Protocol A66 Device recorderA Frames 300 Start Frame 10\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("ETHERNET   : Protocol A60 Device recorderB Frames 120 Start Frame 5\n"), std::string::npos);
  std::vector<uint8_t> shots[3];
  int w = 0, h = 0;
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(ReadPngRgba((k == 0 ? menu : k == 1 ? popup : chosen).string(), &shots[k], &w, &h));
  // Pixels that differ between two shots inside a menu rectangle (GL coordinates).
  auto differ = [&](int a, int b, int x0, int y0, int x1, int y1) {
    size_t n = 0;
    for (int y = h - y1; y < h - y0; ++y)
      for (int x = x0; x < x1; ++x) {
        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
        n += shots[a][i] != shots[b][i] || shots[a][i + 1] != shots[b][i + 1] || shots[a][i + 2] != shots[b][i + 2];
      }
    return n;
  };
  EXPECT_GT(differ(0, 1, 40, 520, 560, 590), 100u) << "the pop-up lists the devices above the item";
  EXPECT_GT(differ(0, 2, 40, 480, 560, 514), 20u) << "the device item names recorderB";
  EXPECT_GT(differ(0, 2, 40, 440, 560, 470), 20u) << "the name field follows";
  EXPECT_GT(differ(0, 2, 40, 390, 290, 424), 20u) << "the start frame follows (10 to 5)";
  EXPECT_EQ(differ(0, 2, 310, 390, 560, 424), 0u) << "the frame count keeps its value";
}

// The shipped menus reach the three transfer menus: "Frame transfers" of the menu files
// opens the chosen method's menu (Ethernet at first), whose method pop-up (held and moved
// one entry up) opens the SCSI menu, and from there the GIO menu; Close goes back.
TEST_F(TransferMenus, TheShippedMenusOpenEachTransferMenu) {
  const std::string nextMethod = "move 740 497\npress LEFTMOUSE\nidle\nmove 740 531\nidle\nrelease LEFTMOUSE\nidle\n";
  const std::string abort = Click(160, 277);
  const std::string script = "idle\n" + Click(1160, 40) + Click(940, 340) + abort + nextMethod + abort + nextMethod +
                             abort + Click(1160, 40) + Click(940, 90) + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  size_t at = 0;
  for (const char* step : {"\t[Frame transfers]\tDeviceMenuSelect\n", "\tLibraryEthernet\n", "\t[Abort]\tEthernetAbort\n",
                           "\tLibraryScsi\n", "\t[Abort]\tScsiAbort\n", "\tLibraryGio\n", "\t[Abort]\tGioAbort\n",
                           "\t[Close]\tGioMenuExit\n", "\tMenuFiles\n", "\t[Image]\tChangeMenu\n"}) {
    const size_t next = log.find(step, at);
    ASSERT_NE(next, std::string::npos) << step << "\n" << log;
    at = next;
  }
}

}  // namespace
