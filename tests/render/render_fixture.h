// The state the layer renderer reads, set for one test and put back after it: the frame
// geometry and the frame area, the graphics flags, the mesh arrays and the scratch buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "render/render.h"
#include "shell/graphics.h"
#include "tests/imgproc/kernel_fixture.h"
#include "zevezazave/frameGeometry.h"

struct RenderState {
  int32_t ilBuffers = GraphicsILBuffers, alpha = GraphicsAlpha, version = GraphicsVersion;
  int32_t acbuf = GraphicsAcbuf, read24 = GraphicsRead24;
  int32_t* accumulator = IP_AcbufBuffer;
  float aspect = GraphicsPixelAspectRatio;
  int32_t tiles = Tiles, viewer = RenderViewer, limit = RenderTextureHeightLimit;
  int32_t maxX = GraphicsMaxX, maxY = GraphicsMaxY;
  int16_t fx = FrameBufferX, fy = FrameBufferY, fxx = FrameBufferXX, fyy = FrameBufferYY;
  int16_t width = FrameWidth, height = FrameHeight, depth = FrameDepth;
  int32_t pixels = FramePixelSize, bytes = FrameByteSize, bufferSize = FrameBufferSize;
  void* scratch = IP_Buffer;
  RenderNeighbourHooks hooks = RenderNeighbours;

  std::vector<float> vertices, normals;
  std::vector<uint8_t> scratchBuffer;
  uint8_t* vertexPointer = nullptr;
  uint8_t* normalPointer = nullptr;

  // A W x H frame with 3-byte pixels, its mesh arrays handed over (unless `arrays` is false),
  // the scratch buffer present, no alpha planes (the software paths) and no image-layer buffers.
  RenderState(int w, int h, bool arrays = true) {
    setGeometry(w, h, 3);
    FrameBufferSize = w * h * 4;
    if (arrays) {
      vertices.assign(size_t(w) * size_t(h) * 3, -1.0f);
      normals.assign(size_t(w) * size_t(h) * 3, -1.0f);
      scratchBuffer.assign(size_t(w) * size_t(h) * 4, 0);
    }
    vertexPointer = reinterpret_cast<uint8_t*>(vertices.data());
    normalPointer = reinterpret_cast<uint8_t*>(normals.data());
    RenderNeighbours.FrameVertice = arrays ? &vertexPointer : nullptr;
    RenderNeighbours.FrameNormal = arrays ? &normalPointer : nullptr;
    IP_Buffer = arrays ? scratchBuffer.data() : nullptr;
    GraphicsILBuffers = 0;
    GraphicsAlpha = 0;
    GraphicsVersion = 12;
    GraphicsPixelAspectRatio = 1.0f;
    Tiles = 0;
    RenderViewer = 0;
  }
  ~RenderState() {
    GraphicsILBuffers = ilBuffers, GraphicsAlpha = alpha, GraphicsVersion = version;
    GraphicsAcbuf = acbuf, GraphicsRead24 = read24, IP_AcbufBuffer = accumulator;
    GraphicsPixelAspectRatio = aspect;
    Tiles = tiles, RenderViewer = viewer, RenderTextureHeightLimit = limit;
    GraphicsMaxX = maxX, GraphicsMaxY = maxY;
    FrameBufferX = fx, FrameBufferY = fy, FrameBufferXX = fxx, FrameBufferYY = fyy;
    FrameWidth = width, FrameHeight = height, FrameDepth = depth;
    FramePixelSize = pixels, FrameByteSize = bytes, FrameBufferSize = bufferSize;
    IP_Buffer = scratch;
    RenderNeighbours = hooks;
    irisgl::setTextureMemory(16777216);
  }
  const float* vertex(int x, int y) const { return &vertices[(size_t(y) * size_t(FrameWidth) + size_t(x)) * 3]; }
};

// A 24-bit grey matte picture in a frame buffer's room (FrameBufferSize bytes, as the pool's
// buffers, which the whole-buffer kernels fill): value(x, y) in every byte of a pixel.
template <class Value>
std::vector<uint8_t> greyPicture(Value value) {
  std::vector<uint8_t> p(size_t(FrameBufferSize), 0);
  for (int y = 0; y < FrameHeight; ++y)
    for (int x = 0; x < FrameWidth; ++x) {
      uint8_t* q = &p[(size_t(y) * size_t(FrameWidth) + size_t(x)) * 3];
      q[0] = q[1] = q[2] = uint8_t(value(x, y));
    }
  return p;
}
