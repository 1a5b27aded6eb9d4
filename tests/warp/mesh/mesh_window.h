// A full-screen window for the mesh tests that pick and render: 2048 x 1556 pixels, the one
// screen size of this test binary, with a pixel-exact orthographic view (world unit one pixel,
// pixel centres on whole coordinates). `Open` gives it under GLX when DISPLAY is set.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstring>

#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"

namespace meshfix {

constexpr int ScreenWidth = 2048, ScreenHeight = 1556;

struct MeshWindow {
  int32_t gid = 0;
  // Off-screen unless `keepDisplay` and DISPLAY is set.
  explicit MeshWindow(bool keepDisplay = false) {
    if (keepDisplay) {
      // A child keeps the off-screen screen its parent left open, of this same size; closed,
      // the screen opens afresh on DISPLAY.
      while (int32_t open = winget()) winclose(open);
      irisgl::detail::closeScreen();
    } else {
      unsetenv("DISPLAY");
    }
    irisgl::setScreenSize(ScreenWidth, ScreenHeight);
    prefposition(0, ScreenWidth - 1, 0, ScreenHeight - 1);
    noborder();
    gid = winopen("mesh");
    RGBmode();
    singlebuffer();
    gconfig();
    frontbuffer(TRUE);
    View();
  }
  ~MeshWindow() { winclose(gid); }
  MeshWindow(const MeshWindow&) = delete;
  MeshWindow& operator=(const MeshWindow&) = delete;

  static void View() {
    viewport(0, ScreenWidth - 1, 0, ScreenHeight - 1);
    ortho2(-0.5f, float(ScreenWidth) - 0.5f, -0.5f, float(ScreenHeight) - 0.5f);
  }
  // The current matrix as 16 floats, rows of four.
  static void Current(float out[16]) {
    Matrix m;
    getmatrix(m);
    memcpy(out, m, sizeof m);
  }
};

}  // namespace meshfix
