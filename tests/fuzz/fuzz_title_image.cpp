// The start screen's title picture (bin/res/title under the installation directory, an SGI
// picture) decoded through the inverse gamma ramps and drawn centred on the frame area of a
// small off-screen screen, as the start screen shows it. The `sgi` target reads the same
// pictures as icons and image files; this one is the title's own decoding, its cache of the
// decoded picture and its placement. Checked: a second showing of the same file, from the
// cache, draws the same screen as the first.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/eval.h"
#include "base/home.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/screen.h"
#include "tests/fuzz/fuzz.h"

namespace {

constexpr int W = 64, H = 48;
constexpr int16_t Initial = 1;  // the start screen of DisplayList

std::vector<uint32_t> backBuffer() {
  std::vector<uint32_t> pixels(W * H);
  readsource(SRC_BACK);
  pixmode(PM_SIZE, 32);
  lrectread(0, 0, W - 1, H - 1, pixels.data());
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string title = [] {
    unsetenv("DISPLAY");
    irisgl::setScreenSize(W, H);
    prefposition(0, W - 1, 0, H - 1);
    noborder();
    winopen("title");
    RGBmode();
    doublebuffer();
    gconfig();
    const std::string base = FuzzFile(nullptr, 0, "home");
    std::remove(base.c_str());
    mkdir(base.c_str(), 0755);
    mkdir((base + "/bin").c_str(), 0755);
    mkdir((base + "/bin/res").c_str(), 0755);
    snprintf(BaseDirectory, sizeof BaseDirectory, "%s", base.c_str());
    GraphicsMaxX = W - 1;
    GraphicsMaxY = H - 1;
    GraphicsRGB = 1;
    MenuFrameCenterX = W / 2;
    MenuFrameCenterY = H / 2;
    MenuColors[0].Display = 0x5A3C28;
    snprintf(LutFileName, sizeof LutFileName, "2.2");
    GraphicsGamma = 2.2f;
    GraphicsCalculateGamma();
    GraphicsScreen();
    GraphicsKnownState();
    return base + TitleFileName;
  }();
  // A new file each time (written aside, then renamed over the last), so that the cache,
  // which knows a file by its inode, size and times, never takes it for the last one.
  const std::string written = FuzzFile(data, size, "title");
  if (rename(written.c_str(), title.c_str()) != 0) FuzzFail("cannot place the title picture");
  DisplayScreen(Initial);
  const std::vector<uint32_t> first = backBuffer();
  DisplayScreen(Initial);
  if (backBuffer() != first) FuzzFail("the title picture shown again from the cache differs");
  return 0;
}
