// SCSI transfers in the real zelko, headless: a QuickFrame recorder simulated behind the
// request library holds three frames as field pairs; the SCSI menu (chosen with the
// transfer method of the Ethernet menu) loads them from 100 into a clip and saves that clip
// from 200, and the recorder's fields of the save are the frames the program sent.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace {

namespace fs = std::filesystem;

std::string Tap(int x, int y) {
  const std::string at = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  std::string s = at + "press LEFTMOUSE\n";
  for (int i = 0; i < 5; i++) s += at;
  return s + "release LEFTMOUSE\nidle\n";
}
// The method item's pop-up lists its titles above it: SCSI is the second.
const std::string ToTransfers = Click(1160, 90),
                  Method = "move 765 497\npress LEFTMOUSE\nidle\nmove 765 531\nidle\nrelease LEFTMOUSE\nidle\n";
const std::string Load = Click(165, 357), Save = Click(435, 357);
const std::string StartFrame = Tap(165, 407), Frames = Tap(435, 407);
const std::string Reel0 = Click(640, 875), Reel0Pick = Tap(640, 875);

constexpr int32_t Width = 720, Height = 486;
constexpr size_t Line = size_t(Width) * 2, Bytes = Line * Height;
constexpr size_t FieldStride = 512 * 1024;  // the simulated recorder's field slots

std::vector<uint8_t> Video(int32_t k) {
  std::vector<uint8_t> v(Bytes);
  for (size_t i = 0; i < Bytes; ++i) v[i] = uint8_t((i % Line) / 6 + 40 * k + (i / Line) % 7);
  return v;
}

class ScsiTransfers : public ProgramRun {};

TEST_F(ScsiTransfers, QuickFrameLoadsThreeFramesAndSavesThemBack) {
  fs::copy_file(fs::path(ZELKO_SOURCE_DIR) / "tests/shell/data/transfer.shell", home_ / "menu/default.shell",
                fs::copy_options::overwrite_existing);
  {
    std::ofstream cfg(home_ / "cfg/default.cfg", std::ios::app);
    cfg << "Scsi QF, qf|/dev/scsi/qf0, 1, 300, 100\n";
  }
  const fs::path image = dir_ / "quickframe";
  // Frame k from 100: its even lines in field 2 (100 + k), its odd lines in the next. The
  // image stays sparse: only the fields written take room.
  {
    const int fd = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    for (int32_t k = 0; k < 3; ++k) {
      const std::vector<uint8_t> v = Video(k);
      for (size_t line = 0; line < size_t(Height); ++line) {
        const size_t field = 2 * size_t(100 + k) + line % 2;
        ASSERT_EQ(pwrite(fd, &v[line * Line], Line, off_t(field * FieldStride + line / 2 * Line)), ssize_t(Line));
      }
    }
    close(fd);
  }
  setenv("ZELKO_DSLIB_QF", ("/dev/scsi/qf0=" + image.string()).c_str(), 1);
  const fs::path menu = dir_ / "menu.png", loaded = dir_ / "loaded.png";
  const std::string script = "idle\n" + ToTransfers + Method + "move 20 1000\nidle\nscreenshot " + menu.string() +
                             "\n" + Frames + "key 3\\r\nidle\n" + Load + Reel0 + "idle\nmove 20 1000\nidle\nscreenshot " +
                             loaded.string() + "\n" + StartFrame + "key 200\\r\nidle\n" + Save + Reel0Pick +
                             "idle\n" + ExitHotKey;
  Outcome run = Start({}, script);
  unsetenv("ZELKO_DSLIB_QF");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("SCSI       : Protocol QF Device qf|/dev/scsi/qf0 Version 1 Frames 300 Start Frame 100\n"),
            std::string::npos)
      << run.out;
  // The fields of the save, read where they lie.
  std::string fields(FieldStride * 6, '\0');
  {
    const int fd = open(image.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pread(fd, &fields[0], FieldStride * 6, off_t(FieldStride * 400)), ssize_t(FieldStride * 6)) << Log();
    close(fd);
  }
  fs::remove(image);
  IP_Init();
  for (int32_t k = 0; k < 3; ++k) {
    const std::vector<uint8_t> video = Video(k);
    std::vector<uint8_t> frame(size_t(Width) * Height * 3), sent(Bytes);
    IP_UYVY_to_RGB_Buffer(Width, Height, video.data(), frame.data());
    IP_RGB_to_UYVY_Buffer(Width, Height, frame.data(), sent.data());
    size_t wrong = 0;
    for (size_t line = 0; line < size_t(Height); ++line) {
      const size_t field = 2 * size_t(k) + line % 2;  // from field 400
      wrong += std::memcmp(&fields[field * FieldStride + line / 2 * Line], &sent[line * Line], Line) != 0;
    }
    EXPECT_EQ(wrong, 0u) << "frame " << k << ": lines saved other than loaded";
  }
}

}  // namespace
