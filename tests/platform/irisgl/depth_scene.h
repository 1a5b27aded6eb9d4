// The depth scene as the layer draws it: intersecting quads in perspective, z-buffered under a
// narrowed depth range, on the ScreenTest screen. Shared by the z-buffer's comparison with
// plain OpenGL and the GLX back-end's comparison with the off-screen one.
#pragma once

#include "tests/platform/irisgl/screen_fixture.h"

namespace depth_scene {

constexpr int32_t kNear = 0x100000, kFar = 0xe00000;
struct Quad {
  uint32_t colour;
  float v[4][3];
};
constexpr Quad kQuads[] = {
    {0xff2040ff, {{-1.5f, -1, 0}, {1.5f, -1, 0}, {1.5f, 1, 0}, {-1.5f, 1, 0}}},
    {0xff40ff20, {{0, -1.2f, -1.5f}, {0, -1.2f, 1.5f}, {0, 1.2f, 1.5f}, {0, 1.2f, -1.5f}}},
    {0xffff4020, {{-2, -0.5f, -1}, {2, 0.6f, 1}, {2, 0.8f, 1}, {-2, -0.3f, -1}}},
};

// Draws the quads over an opaque black screen cleared to the farthest depth; the z-buffer is
// off again afterwards.
inline void drawDepthScene() {
  static const Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  mmode(MVIEWING);
  perspective(450, float(kScreenW) / float(kScreenH), 1, 8);
  loadmatrix(identity);
  translate(0, 0, -4);
  rot(40, 'y');
  lsetdepth(kNear, kFar);
  zbuffer(TRUE);
  czclear(0xff000000, getgdesc(GD_ZMAX));
  for (const Quad& q : kQuads) {
    cpack(q.colour);
    polf(4, q.v);
  }
  zbuffer(FALSE);
}

}  // namespace depth_scene
