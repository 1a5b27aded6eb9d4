// The morph renderer over a 2048 x 1556 off-screen screen (or under GLX when asked): a frame
// geometry of the test's choosing placed on it, the morph record with its six meshes laid over
// the frame as one grid of patches (identity maps), the picture buffers, the scratch and
// accumulation buffers, and a scripted pen; all of it put back after every test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"
#include "shell/graphics.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "tests/effects/module_fixture.h"
#include "tests/warp/mesh/mesh_fixture.h"
#include "tests/warp/mesh/mesh_rings.h"
#include "warp/mesh/mesh_render.h"
#include "warp/morf.h"
#include "warp/morf_render.h"
#include "warp/morf_texture.h"
#include "zevezazave/frameGeometry.h"

namespace morffix {

constexpr int ScreenW = 2048, ScreenH = 1556;

// A 24-bit frame picture (rows without padding: frame widths are multiples of 4).
using Picture = std::vector<uint8_t>;

inline Picture Make(int w, int h, const std::function<void(int, int, uint8_t*)>& pixel) {
  Picture p(size_t(w) * size_t(h) * 4, 0);  // room for the 32-bit reads of a frame buffer
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixel(x, y, &p[3 * (size_t(y) * size_t(w) + size_t(x))]);
  return p;
}

// The graphics, geometry and pointer state a test changes.
struct Saved {
  int16_t width = FrameWidth, height = FrameHeight, depth = FrameDepth;
  int32_t pixels = FramePixelSize, bytes = FrameByteSize, bufferSize = FrameBufferSize, tiles = Tiles;
  int16_t fx = FrameBufferX, fy = FrameBufferY, fxx = FrameBufferXX, fyy = FrameBufferYY;
  int16_t fcx = FrameBufferCX, fcy = FrameBufferCY, fw = FrameBufferWidth, fh = FrameBufferHeight;
  int32_t maxX = GraphicsMaxX, maxY = GraphicsMaxY, version = GraphicsVersion, acbuf = GraphicsAcbuf,
          rgb = GraphicsRGB;
  float aspect = GraphicsPixelAspectRatio;
  void* scratch = IP_Buffer;
  int32_t* accumulator = IP_AcbufBuffer;
  uint8_t *a = FrameA, *b = FrameB, *c = FrameC, *d = FrameD, *f = FrameF, *l = FrameL, *m = FrameM;
  ~Saved() {
    FrameWidth = width, FrameHeight = height, FrameDepth = depth;
    FramePixelSize = pixels, FrameByteSize = bytes, FrameBufferSize = bufferSize, Tiles = tiles;
    FrameBufferX = fx, FrameBufferY = fy, FrameBufferXX = fxx, FrameBufferYY = fyy;
    FrameBufferCX = fcx, FrameBufferCY = fcy, FrameBufferWidth = fw, FrameBufferHeight = fh;
    GraphicsMaxX = maxX, GraphicsMaxY = maxY, GraphicsVersion = version, GraphicsAcbuf = acbuf;
    GraphicsRGB = rgb, GraphicsPixelAspectRatio = aspect;
    IP_Buffer = scratch, IP_AcbufBuffer = accumulator;
    FrameA = a, FrameB = b, FrameC = c, FrameD = d, FrameF = f, FrameL = l, FrameM = m;
    TileInit();
  }
};

// The screen, opened once for the binary's process (off-screen) or in a child (GLX).
struct Screen {
  int32_t gid = 0;
  explicit Screen(bool keepDisplay) {
    if (keepDisplay) {
      // A child keeps the off-screen screen its parent left open, of this same size; closed,
      // the screen opens afresh on DISPLAY.
      while (int32_t open = winget()) winclose(open);
      irisgl::detail::closeScreen();
    } else {
      unsetenv("DISPLAY");
    }
    irisgl::setScreenSize(ScreenW, ScreenH);
    prefposition(0, ScreenW - 1, 0, ScreenH - 1);
    noborder();
    gid = winopen("morph");
    RGBmode();
    doublebuffer();
    gconfig();
    GraphicsMaxX = ScreenW - 1;
    GraphicsMaxY = ScreenH - 1;
  }
  ~Screen() { winclose(gid); }
};

// The morph state of one render: the frame (w x h, tiled when `tiles`), the record with a
// grid of patches over the frame on every mesh, and the buffers.
struct Morph {
  Saved saved;
  std::vector<uint8_t> buffers[8];
  std::vector<int32_t> accumulator;

  Morph(int w, int h, bool tiles = false, int grid = 4) {
    FrameWidth = int16_t(w), FrameHeight = int16_t(h), FrameDepth = 3;
    FramePixelSize = w * h, FrameByteSize = w * h * 3, FrameBufferSize = w * h * 4;
    Tiles = tiles ? 2 : 0;
    const int aw = w / (tiles ? 2 : 1), ah = h / (tiles ? 2 : 1);
    FrameBufferX = int16_t((ScreenW - aw) / 2), FrameBufferY = int16_t((ScreenH - ah) / 2);
    FrameBufferXX = int16_t(FrameBufferX + aw - 1), FrameBufferYY = int16_t(FrameBufferY + ah - 1);
    FrameBufferWidth = int16_t(aw), FrameBufferHeight = int16_t(ah);
    FrameBufferCX = int16_t(FrameBufferX + (tiles ? w / 4 : w / 2));
    FrameBufferCY = int16_t(FrameBufferY + (tiles ? h / 4 : h / 2));
    GraphicsMaxX = ScreenW - 1, GraphicsMaxY = ScreenH - 1;
    TileInit();
    GraphicsVersion = 3, GraphicsAcbuf = 1, GraphicsRGB = 1, GraphicsPixelAspectRatio = 1.0f;
    uint8_t** roles[] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameF, &FrameL, &FrameM};
    for (size_t i = 0; i < std::size(roles); ++i) {
      buffers[i].assign(size_t(FrameBufferSize), 0);
      *roles[i] = buffers[i].data();
    }
    buffers[7].assign(size_t(FrameBufferSize), 0);
    IP_Buffer = buffers[7].data();
    accumulator.assign(size_t(FramePixelSize) * 4, 0);
    IP_AcbufBuffer = accumulator.data();
    MorfMain = MorfOpen();
    MorfCurrent = MorfMain;
    meshfix::Quilt(MorfCurrent->Meshes[0], grid, grid);
    for (MeshMesh* mesh : MorfCurrent->Meshes) meshfix::PlaceQuilt(mesh, 0, 0, float(w - 1), float(h - 1));
    MorfCurrent->TextureRepeat = 1;
    MorfRendering = 1;
    MorfTexDefine(MorfTextureXResNumeric.Max, MorfTextureYResNumeric.Max);
    MeshResetPatchRender();
  }
  ~Morph() {
    MorfRendering = 0;
    MorfSecondField = 0;
    MorfClose(&MorfMain);
    MorfCurrent = nullptr;
    meshfix::FreeAllMeshes();
    MeshResetPatchRender();
    blendfunction(BF_ONE, BF_ZERO);
  }

  static MorfRecord* R() { return MorfCurrent; }
  // The layers and inputs of a picture.
  static void Layers(int32_t clipSelect, int32_t front, int32_t back, int32_t matte) {
    R()->ClipSelect = clipSelect;
    R()->FrontLayerMode = front, R()->BackLayerMode = back, R()->MatteLayerMode = matte;
  }
  static void Textured(bool on) { R()->TextureRender = R()->TextureInteract = on ? 1 : 0; }
  static void Dissolve(float v) { ChSetValue(R()->Anim.Dissolve, v); }
  static void Put(uint8_t* role, const Picture& p) { std::copy(p.begin(), p.begin() + FrameByteSize, role); }

  // One picture rendered into FrameD through the graphics or the software accumulator.
  static int32_t Render(bool software = false) {
    GraphicsAcbuf = software ? 0 : 1;
    std::fill(FrameD, FrameD + FrameBufferSize, 0);
    return software ? MorfRenderSoftware(FrameD) : MorfRenderAcbuf(FrameD);
  }
};

// Channel c (0 blue, 1 green, 2 red) of pixel (x, y) of a 24-bit frame picture.
inline int At(const uint8_t* p, int x, int y, int c) { return p[3 * (size_t(y) * size_t(FrameWidth) + size_t(x)) + size_t(c)]; }

// The largest channel difference between two frame pictures over the pixels at least `margin`
// from the frame's edges, and of the expected value given by `want`.
inline int Worst(const uint8_t* got, const std::function<int(int, int, int)>& want, int margin = 1) {
  int worst = 0;
  for (int y = margin; y < FrameHeight - margin; ++y)
    for (int x = margin; x < FrameWidth - margin; ++x)
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(At(got, x, y, c) - want(x, y, c)));
  return worst;
}

// Where row y of a picture dark on the left (0) and light on the right (200) turns light:
// the dark share of the row away from its ends, in pixels.
inline double Edge(const uint8_t* picture, int w, int y) {
  double dark = 2;
  for (int x = 2; x < w - 2; ++x) dark += 1 - picture[3 * (size_t(y) * size_t(w) + size_t(x)) + 1] / 200.0;
  return dark;
}

// The scripted pen of the effect modules, for the presses during a render.
struct Pen {
  Pen() {
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<ScriptedPen>(); };
    PointerDevice = -1;
    PointerNap = [](long) { return sginap(0); };
    PointerInit();
    ScriptedPen::script.clear();
    ScriptedPen::beforeRead = nullptr;
    PointerRead();
  }
  ~Pen() {
    ScriptedPen::script.clear();
    ScriptedPen::beforeRead = nullptr;
    PointerUnInit();
    PointerNap = sginap;
  }
};

}  // namespace morffix
