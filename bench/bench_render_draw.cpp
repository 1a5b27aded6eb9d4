// bench-libs: zelko_render
// The layer drawing of a 720 x 486 layer, rotated and scaled, in an off-screen frame area:
// RenderFull on the mesh path (a strip vertex per pixel) against the texture path of the same
// layer, and RenderFinal anti-aliased at level 3 (nine passes in the accumulation buffer) on
// both.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "bench/bench_workers.h"
#include "channels/chCamera.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "render/render.h"
#include "shell/graphics.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Draws one layer through two render contexts that share the same buffers, one for each drawing
// path, and times a single pass and an anti-aliased frame on both. Scene opens the window, sets
// the frame globals and connects the buffers; it is built at the first call of scene() and then
// shared by all runs. The benchmark argument picks the context, 0 for mesh and 1 for texture.
// Since contexts keep their settings between runs, each benchmark sets its own anti-aliasing
// before its loop.
constexpr int W = 720, H = 486;

// The render layer is handed addresses of members, such as vertexPointer and cameraPointer, so a
// Scene must stay where it was built and outlive the contexts.
struct Scene {
  int32_t gid = 0;
  std::vector<uint8_t> front, matte, back, layer, work, shadow, shadowMatte, destination, scratch;
  std::vector<float> vertices, normals;
  uint8_t *vertexPointer = nullptr, *normalPointer = nullptr;
  ChCameraStruct camera;
  ChCameraStruct* cameraPointer = &camera;
  RenderContext* contexts[2] = {nullptr, nullptr};

  Scene() {
    // Removed before winopen, so that no X display can be picked up from the environment.
    unsetenv("DISPLAY");
    irisgl::setScreenSize(1024, 768);
    prefposition(0, 1023, 0, 767);
    noborder();
    gid = winopen("bench");
    RGBmode();
    doublebuffer();
    gconfig();
    FrameWidth = W, FrameHeight = H, FrameDepth = 3;
    FramePixelSize = W * H, FrameByteSize = W * H * 3, FrameBufferSize = W * H * 4;
    FrameBufferX = 100, FrameBufferY = 100;
    // The far edges are inclusive: 100 + 720 - 1 = 819 and 100 + 486 - 1 = 585, both inside the
    // 1024 x 768 screen.
    FrameBufferXX = int16_t(100 + W - 1), FrameBufferYY = int16_t(100 + H - 1);
    GraphicsMaxX = 1023, GraphicsMaxY = 767;
    GraphicsRead24 = 1, GraphicsAcbuf = 1, GraphicsAlpha = 0, Tiles = 0;
    const size_t pixels = size_t(W) * size_t(H);
    for (auto* b : {&front, &matte, &back, &layer, &work, &shadow, &shadowMatte, &destination, &scratch})
      b->assign(pixels * 4, 0);
    for (size_t i = 0; i < pixels * 3; ++i) {
      front[i] = uint8_t(i * 7);
      back[i] = uint8_t(i / 5);
      matte[i] = 255;
    }
    vertices.assign(pixels * 3, 0);
    normals.assign(pixels * 3, 0);
    vertexPointer = reinterpret_cast<uint8_t*>(vertices.data());
    normalPointer = reinterpret_cast<uint8_t*>(normals.data());
    RenderNeighbours.FrameVertice = &vertexPointer;
    RenderNeighbours.FrameNormal = &normalPointer;
    IP_Buffer = scratch.data();
    BenchWorkersStart(0, true);
    // The half-pixel shift puts whole coordinates on pixel centres: x runs from -360.5 to 359.5
    // over 720 pixels.
    ChCameraSetOrtho(&camera, 0, -W / 2.0f - 0.5f, W / 2.0f - 0.5f, -H / 2.0f - 0.5f, H / 2.0f - 0.5f, -1000, 1000);
    ChCameraSetViewport(&camera, FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY);
    for (int texture = 0; texture < 2; ++texture) {
      // Set before RenderAllocate so that each context is created and set up under its own value;
      // it stays 1 after the loop.
      GraphicsILBuffers = texture;
      RenderContext* c = RenderAllocate();
      RenderSetBuffers(c, front.data(), back.data(), matte.data(), layer.data(), work.data(), shadow.data(),
                       shadowMatte.data());
      // The whole layer: one strip vertex per pixel on the mesh path.
      RenderSetModes(c, 1, 1, 0, 0, 0);
      RenderSetRotation(c, 20);
      RenderSetScaling(c, 0.8f, 0.8f);
      c->camera = &cameraPointer;
      contexts[texture] = c;
    }
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void Full(benchmark::State& state) {
  RenderContext* c = scene().contexts[state.range(0)];
  RenderSetAA(c, 1, 1.0f);
  for (auto _ : state) benchmark::DoNotOptimize(RenderFull(c, scene().destination.data()));
  state.SetLabel(state.range(0) ? "texture" : "mesh");
  // Items are frame pixels, counted once however many passes a frame takes.
  state.SetItemsProcessed(int64_t(state.iterations()) * W * H);
}

void FinalLevel3(benchmark::State& state) {
  RenderContext* c = scene().contexts[state.range(0)];
  // The level is given here and again to RenderFinal; keep the two equal.
  RenderSetAA(c, 3, 0.5f);
  for (auto _ : state) {
    RenderFinal(c, scene().destination.data(), 3);
    benchmark::DoNotOptimize(scene().destination.data());
  }
  state.SetLabel(state.range(0) ? "texture" : "mesh");
  state.SetItemsProcessed(int64_t(state.iterations()) * W * H);
}

BENCHMARK(Full)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FinalLevel3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
