// Ethernet transfers in the real zelko, headless: three frames loaded from a loopback A66
// recorder (its copies are scp's remote mode) through "EthernetLoad" into a clip, saved back
// through "EthernetSave", and the recorder's files of the save are the frames the program
// sent: the loaded video through the frame store's conversions. The same with a loopback
// Accom recorder on its TCP port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "tests/ddr/recorder_peer.h"
#include "tests/ddr/rsh_peer.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

namespace fs = std::filesystem;

// The transfer menu (default.transfer) by the centres of its items, opened from the
// "Transfers" button of the test's Main menu; the centred frame of reel 0.
// A numeric field polls its press, so the tap passes no "idle" while held.
std::string Tap(int x, int y) {
  const std::string at = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  std::string s = at + "press LEFTMOUSE\n";
  for (int i = 0; i < 5; i++) s += at;
  return s + "release LEFTMOUSE\nidle\n";
}
const std::string ToTransfers = Click(1160, 90);
const std::string Load = Click(165, 357), Save = Click(435, 357);
const std::string StartFrame = Tap(165, 407), Frames = Tap(435, 407);
// A save begins on the press that picks its clip and waits for the release by polling, so
// that pick passes no "idle" while held.
const std::string Reel0 = Click(640, 875), Reel0Pick = Tap(640, 875);
constexpr char Recorder[] = "127.60.41.1", AccomRecorder[] = "127.61.41.1";

std::vector<uint8_t> Video(int32_t k, size_t bytes) {
  std::vector<uint8_t> v(bytes);
  for (size_t i = 0; i < bytes; ++i) v[i] = uint8_t((i % 1440) / 6 + 40 * k + (i / 1440) % 7);
  return v;
}

class EthernetTransfers : public ProgramRun {};

TEST_F(EthernetTransfers, LoadsThreeFramesAndSavesThemBack) {
  if (access(rsh_test::Scp, X_OK) != 0) GTEST_SKIP() << "openssh-client's scp is needed";
  fs::copy_file(fs::path(ZELKO_SOURCE_DIR) / "tests/shell/data/transfer.shell", home_ / "menu/default.shell",
                fs::copy_options::overwrite_existing);
  {
    std::ofstream cfg(home_ / "cfg/default.cfg", std::ios::app);
    cfg << "Ethernet A66, " << Recorder << ", 300, 100\n";
  }
  const fs::path store = dir_ / "recorder";
  fs::create_directories(store);
  // The frame store's 525-line frames: the recorder's frames of 486 lines.
  constexpr int32_t Width = 720, Height = 486;
  constexpr size_t Bytes = size_t(Width) * Height * 2;
  for (int32_t k = 0; k < 3; ++k) {
    const std::vector<uint8_t> v = Video(k, Bytes);
    WriteFile(store / std::to_string(100 + k), std::string(v.begin(), v.end()));
  }
  rsh_test::RshPeer peer(Recorder, store.string());
  ASSERT_TRUE(peer.ok());
  const fs::path loaded = dir_ / "loaded.png", saved = dir_ / "saved.png";
  // Load three frames from 100 to a new clip on reel 0, then save it from 200.
  const std::string script = "idle\n" + ToTransfers + Frames + "key 3\\r\nidle\n" + Load + Reel0 + "idle\n" +
                             "move 20 1000\nidle\nscreenshot " + loaded.string() + "\n" +
                             StartFrame + "key 200\\r\nidle\n" + Save + Reel0Pick + "idle\n" +
                             "move 20 1000\nidle\nscreenshot " + saved.string() + "\n" + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(peer.settle(4)) << peer.count();
  const auto log = peer.connections();
  ASSERT_EQ(log.size(), 4u) << Log();
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(log[size_t(k)].command, "rcp -f " + std::to_string(100 + k));
  EXPECT_EQ(log[3].command, "rcp -t -d 200");
  IP_Init();
  for (int32_t k = 0; k < 3; ++k) {
    const std::vector<uint8_t> video = Video(k, Bytes);
    std::vector<uint8_t> frame(size_t(Width) * Height * 3), sent(Bytes);
    IP_UYVY_to_RGB_Buffer(Width, Height, video.data(), frame.data());
    IP_RGB_to_UYVY_Buffer(Width, Height, frame.data(), sent.data());
    const std::string saved = ReadFile(store / std::to_string(200 + k));
    EXPECT_TRUE(saved == std::string(sent.begin(), sent.end())) << k << ": " << saved.size() << " bytes";
  }
}

TEST_F(EthernetTransfers, AccomLoadsThreeFramesAndSavesThemBack) {
  fs::copy_file(fs::path(ZELKO_SOURCE_DIR) / "tests/shell/data/transfer.shell", home_ / "menu/default.shell",
                fs::copy_options::overwrite_existing);
  {
    std::ofstream cfg(home_ / "cfg/default.cfg", std::ios::app);
    cfg << "Ethernet ACCOM, " << AccomRecorder << ", 300, 100\n";
  }
  constexpr int32_t Width = 720, Height = 486;
  constexpr size_t Bytes = size_t(Width) * Height * 2;
  // zelko speaks the Accom's fixed port, which no configuration changes.
  recorder_test::RecorderPeer peer(AccomRecorder, recorder_test::Kind::Accom, Bytes, EthernetAccomPort);
  ASSERT_TRUE(peer.ok());
  for (int32_t k = 0; k < 3; ++k) peer.store(100 + k, Video(k, Bytes));
  const fs::path loaded = dir_ / "accom_loaded.png";
  const std::string script = "idle\n" + ToTransfers + Frames + "key 3\\r\nidle\n" + Load + Reel0 + "idle\n" +
                             "move 20 1000\nidle\nscreenshot " + loaded.string() + "\n" + StartFrame +
                             "key 200\\r\nidle\n" + Save + Reel0Pick + "idle\n" + ExitHotKey;
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(peer.settle(2)) << peer.count();
  using Strings = std::vector<std::string>;
  EXPECT_EQ(peer.linesOf(0), (Strings{"recv 100\n", "recv 101\n", "recv 102\n", "logout\n"})) << Log();
  EXPECT_EQ(peer.linesOf(1), (Strings{"send 200\n", "send 201\n", "send 202\n", "logout\n"}));
  IP_Init();
  for (int32_t k = 0; k < 3; ++k) {
    const std::vector<uint8_t> video = Video(k, Bytes);
    std::vector<uint8_t> frame(size_t(Width) * Height * 3), sent(Bytes);
    IP_UYVY_to_RGB_Buffer(Width, Height, video.data(), frame.data());
    IP_RGB_to_UYVY_Buffer(Width, Height, frame.data(), sent.data());
    EXPECT_TRUE(peer.frame(200 + k) == sent) << k;
  }
}

}  // namespace
