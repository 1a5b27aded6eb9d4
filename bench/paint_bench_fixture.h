// Set-ups the paint benchmarks share: the off-screen window they draw in, the canvas state of a
// frame shown whole at the screen's lower left corner, and the frame pool of a paint session
// on a benchmark volume.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "bench/bench_volume.h"
#include "bench/bench_workers.h"
#include "frames/memory.h"
#include "imgproc/ip_buffer.h"
#include "paint/canvas.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

// A double-buffered RGB window named `name` filling a screen of width x height, made the main
// window; returns its identifier.
inline int32_t PaintBenchWindow(const char* name, int32_t width, int32_t height) {
  unsetenv("DISPLAY");
  unsetenv("ZELKO_EVENTS");
  irisgl::setScreenSize(width, height);
  prefposition(0, Screencoord(width - 1), 0, Screencoord(height - 1));
  noborder();
  const int32_t gid = winopen(name);
  RGBmode();
  doublebuffer();
  gconfig();
  WindowGID = gid;
  GraphicsRGB = 1, GraphicsMaxX = width - 1, GraphicsMaxY = height - 1;
  return gid;
}

// The paint page's canvas on a screen of the frame's size: a width x height frame at zoom 1
// from the lower left corner, one tile, no pan, no paint window of its own.
inline void PaintBenchCanvas(int32_t width, int32_t height) {
  GraphicsRGB = 1, GraphicsMaxX = width - 1, GraphicsMaxY = height - 1;
  Tiles = 0, TileCurrent = 1, TilePanX = TilePanY = 0;
  PaintWideScreen = 0, PaintMenu = 0, PaintGID = -1;
  PaintFrameBufferX = 0, PaintFrameBufferXX = width - 1, PaintFrameBufferY = 0, PaintFrameBufferYY = height - 1;
  PaintFrameBufferWidth = width, PaintFrameBufferHeight = height;
  FrameWidth = width, FrameHeight = height, FramePixelSize = width * height, FrameBufferSize = width * height * 4;
  FrameBufferX = 0, FrameBufferXX = width - 1, FrameBufferY = 0, FrameBufferYY = height - 1;
  FrameBufferWidth = width, FrameBufferHeight = height;
  PaintZoomNumeric.Value = 1;
  p_setImageBufferCoord();
}

// A benchmark volume of width x height frames with the named frame buffers of a paint session
// in one pool, the image-processing buffer and the viewer's frame rectangle; `ok` is false
// when the volume could not be made.
struct PaintBenchFrames {
  PaintBenchFrames(const char* name, int32_t width, int32_t height) : volume(name, width, height, 12, 4) {
    if (!volume.ok) return;
    BenchWorkersStart(0);
    pool.assign(size_t(MemoryNamedBuffers) * size_t(FramePageSize), 0);
    uint8_t** named[MemoryNamedBuffers] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF,
                                           &FrameG, &FrameH, &FrameI, &FrameJ, &FrameK, &FrameL,
                                           &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
    for (int i = 0; i < MemoryNamedBuffers; ++i)
      *named[i] = buffers[i] = pool.data() + size_t(FramePageSize) * size_t(i);
    FrameBuffers = buffers;
    MemoryAuxBuffers = 0;
    ip.assign(size_t(FramePageSize), 0);
    IP_Buffer = ip.data();
    ViewingFrameBufferX = FrameBufferX = 0, ViewingFrameBufferXX = FrameBufferXX = width - 1;
    ViewingFrameBufferY = FrameBufferY = 0, ViewingFrameBufferYY = height, FrameBufferYY = height - 1;
    FrameBufferWidth = width, FrameBufferHeight = height;
    ok = true;
  }
  BenchVolume volume;
  std::vector<uint8_t> pool, ip;
  uint8_t* buffers[MemoryNamedBuffers + 1] = {};
  bool ok = false;
};
