// What the drawing tests share: the graphics calls of a drawing as recorded by the layer's
// call log, read back as strips, points and calls; a context over small fixture pictures in an
// off-screen frame area, with an orthographic camera whose world unit is one frame pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/calllog.h"
#include "render/render.h"
#include "tests/imgproc/gl_fixture.h"
#include "tests/render/render_fixture.h"

// Records the graphics calls made while it lives.
struct CallLog {
  std::vector<irisgl::GLCall> calls;
  CallLog() { irisgl::setCallLog(&calls); }
  ~CallLog() { irisgl::setCallLog(nullptr); }
  void stop() { irisgl::setCallLog(nullptr); }
  std::vector<irisgl::GLCall> named(const std::string& name) const {
    std::vector<irisgl::GLCall> out;
    for (const auto& c : calls)
      if (c.name == name) out.push_back(c);
    return out;
  }
  size_t count(const std::string& name) const { return named(name).size(); }
};

// One quadrilateral strip: its vertices in order with the colour given before each.
struct Strip {
  std::vector<std::pair<float, float>> vertices;
  std::vector<uint32_t> colours;
  // The strip's columns (the x of every other vertex) and its two rows.
  std::vector<int> columns() const {
    std::vector<int> out;
    for (size_t i = 0; i < vertices.size(); i += 2) out.push_back(int(vertices[i].first));
    return out;
  }
  std::pair<int, int> rows() const {
    return vertices.size() < 2 ? std::pair{-1, -1} : std::pair{int(vertices[0].second), int(vertices[1].second)};
  }
};

inline std::vector<Strip> stripsOf(const std::vector<irisgl::GLCall>& calls) {
  std::vector<Strip> out;
  bool open = false;
  uint32_t colour = 0;
  for (const auto& c : calls) {
    if (c.name == "bgnqstrip") {
      out.emplace_back();
      open = true;
    } else if (c.name == "endqstrip") {
      open = false;
    } else if (c.name == "cpack") {
      colour = uint32_t(c.args[0]);
    } else if (c.name == "v2f" && open) {
      out.back().vertices.emplace_back(float(c.args[0]), float(c.args[1]));
      out.back().colours.push_back(colour);
    }
  }
  return out;
}

// An orthographic camera whose world unit is a frame pixel, centred on the frame (the layer
// transform puts the frame's centre at the origin), pixel centres on whole coordinates.
struct FrameCamera {
  ChCameraStruct camera;
  ChCameraStruct* pointer = &camera;
  explicit FrameCamera(RenderContext* c) {
    const float w = float(FrameWidth), h = float(FrameHeight);
    ChCameraSetOrtho(&camera, 0, -w / 2 - 0.5f, w / 2 - 0.5f, -h / 2 - 0.5f, h / 2 - 0.5f, -1000, 1000);
    ChCameraSetViewport(&camera, FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY);
    c->camera = &pointer;
  }
};

// A frame of W x H in an off-screen window's frame area at (x, y), its workers, the software
// accumulator and a context over the fixture pictures: a front, a grey matte (a function of
// the test's), a back, and the prepared pictures' room.
struct Scene {
  RenderState state;
  Workers workers;
  GraphicsWindow window;
  std::vector<int32_t> accumulator;
  std::vector<uint8_t> front, matte, back, layer, work, shadow, shadowMatte;
  RenderContext* c = nullptr;

  template <class Matte>
  Scene(int w, int h, Matte matteValue, int16_t x = 8, int16_t y = 6)
      : state(w, h), workers(2), window(w, h, 3, x, y) {
    FrameBufferSize = w * h * 4;
    GraphicsMaxX = GraphicsWindow::ScreenWidth - 1;
    GraphicsMaxY = GraphicsWindow::ScreenHeight - 1;
    GraphicsRead24 = 1;
    accumulator.assign(size_t(w) * size_t(h) * 4, 0);
    IP_AcbufBuffer = accumulator.data();
    front.assign(size_t(FrameBufferSize), 0);
    back.assign(size_t(FrameBufferSize), 0);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        uint8_t* f = &front[(size_t(j) * size_t(w) + size_t(i)) * 3];
        f[0] = uint8_t(40 + 150 * i / w), f[1] = uint8_t(200 - 120 * j / h), f[2] = uint8_t(60 + (i + j) % 100);
        uint8_t* b = &back[(size_t(j) * size_t(w) + size_t(i)) * 3];
        b[0] = uint8_t(90 + 60 * j / h), b[1] = uint8_t(70 + 80 * i / w), b[2] = uint8_t(120);
      }
    matte = greyPicture(matteValue);
    layer.assign(size_t(FrameBufferSize), 0);
    shadow.assign(size_t(FrameBufferSize), 0);
    work.assign(size_t(FrameBufferSize), 0);
    shadowMatte.assign(size_t(FrameBufferSize), 0);
  }
  // A context of the render type RenderAllocate chooses, over the pictures and the camera.
  RenderContext* open() {
    c = RenderAllocate();
    RenderSetBuffers(c, front.data(), back.data(), matte.data(), layer.data(), work.data(), shadow.data(),
                     shadowMatte.data());
    camera = std::make_unique<FrameCamera>(c);
    return c;
  }
  ~Scene() { RenderDispose(&c); }
  std::unique_ptr<FrameCamera> camera;
};
