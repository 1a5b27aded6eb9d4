// The drawn pixels of a surface: at full resolution, with the view's pixel centres on the
// vertices, every pixel of the crop box shows its own image pixel and nothing is drawn outside
// it. The crop's last column and row lie on the strips' far edges, pushed out by a fraction of a
// pixel finer than the rasteriser's sub-pixel grid, so they are not compared.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "scene/coPatch.h"
#include "tests/scene/patch_fixture.h"

namespace {

constexpr int ScreenWidth = 64, ScreenHeight = 48;

struct Window {
  int32_t gid = 0;
  Window() {
    unsetenv("DISPLAY");
    irisgl::setScreenSize(ScreenWidth, ScreenHeight);
    prefposition(0, ScreenWidth - 1, 0, ScreenHeight - 1);
    noborder();
    gid = winopen("patch");
    RGBmode();
    singlebuffer();
    gconfig();
    shademodel(GOURAUD);
    viewport(0, ScreenWidth - 1, 0, ScreenHeight - 1);
    ortho2(-0.5f, float(ScreenWidth) - 0.5f, -0.5f, float(ScreenHeight) - 0.5f);
    cpack(0);
    clear();
  }
  ~Window() {
    winclose(gid);
    irisgl::setScreenSize(1280, 1024);  // the default, for the suites that follow
  }
  std::vector<uint8_t> read() const {
    std::vector<uint8_t> out(size_t(ScreenWidth) * ScreenHeight * 4);
    lrectread(0, 0, ScreenWidth - 1, ScreenHeight - 1, reinterpret_cast<uint32_t*>(out.data()));
    return out;
  }
};

TEST(CoPatchPixels, FullResolutionSquareShowsEveryPixelOfTheCrop) {
  const int32_t w = 13, h = 9;
  std::vector<uint8_t> image(size_t(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      px::store32(&image[size_t(y * w + x) * 4], px::pack(uint8_t(20 * x), uint8_t(25 * y), uint8_t(7 * x + 11 * y), 255));
  Window window;
  struct Case {
    const char* what;
    int32_t x1, y1, x2, y2;
  };
  const Case cases[] = {{"whole image", 0, 0, w - 1, h - 1}, {"inner box", 3, 2, 9, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cpack(0);
    clear();
    CoPatchDrawSquareNew(w, h, c.x1, c.y1, c.x2, c.y2, 1, 1, 1, image.data(), 0, 0, 0);
    const auto screen = window.read();
    for (int32_t y = 0; y < ScreenHeight; ++y)
      for (int32_t x = 0; x < ScreenWidth; ++x) {
        const uint32_t got = px::load32(&screen[size_t(y * ScreenWidth + x) * 4]) & 0x00FFFFFFu;
        if (x == c.x2 || y == c.y2) continue;
        const bool inside = x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2;
        const uint32_t want = inside ? px::load32(&image[size_t(y * w + x) * 4]) & 0x00FFFFFFu : 0u;
        ASSERT_EQ(got, want) << "pixel " << x << ", " << y;
      }
  }
}

}  // namespace
