// bench-libs: zelko_dve
// bench-smoke: --benchmark_filter=size:0/level:1
// Seconds per final frame of the 3D DVE, off screen on Mesa: a turned, matted front over a
// back at anti-aliasing levels 1 and 4, on 720 x 486 (size 0), 2048 x 1556 shown whole
// (size 1) and 2048 x 1556 drawn in quarters on a frame area of half its size (size 2); the
// frame read back each time. Against the same grid of one vertex a pixel with its colours drawn
// as one indexed draw from vertex buffers, and the picture as one textured quad, each read
// back, in the same context.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench_screen.h"
#include "bench/bench_workers.h"
#include "dve/dve.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/glapi.h"
#include "platform/irisgl/internal.h"
#include "render/shape3d.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int SW = 2048, SH = 1556;  // the screen holds the film frame whole
constexpr int Sizes[3][2] = {{720, 486}, {2048, 1556}, {2048, 1556}};

// The frame geometry, the frame area (whole, or half size for quarters) and the DVE's
// buffers, grids and shape of one size, filled with a ramp picture and a soft-edged matte.
struct Frames {
  std::vector<uint8_t> buffer[6];
  std::vector<float> grids[2];
  std::vector<int32_t> accumulator;
  Shape3d* shape[3] = {};
  int size = -1;

  void use(int s) {
    const int w = Sizes[s][0], h = Sizes[s][1];
    BenchFrameGeometry24(w, h);
    Tiles = s == 2 ? 2 : 0;
    const int aw = Tiles ? w / 2 : w, ah = Tiles ? h / 2 : h;
    FrameBufferX = int16_t((SW - aw) / 2), FrameBufferY = int16_t((SH - ah) / 2);
    FrameBufferXX = int16_t(FrameBufferX + aw - 1), FrameBufferYY = int16_t(FrameBufferY + ah - 1);
    FrameBufferWidth = int16_t(aw), FrameBufferHeight = int16_t(ah);
    FrameBufferCX = int16_t(FrameBufferX + aw / 2), FrameBufferCY = int16_t(FrameBufferY + ah / 2);
    TileInit();
    if (size != s) {
      for (auto& b : buffer) b.assign(size_t(FrameBufferSize), 0);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const size_t i = size_t(y) * size_t(w) + size_t(x);
          const double r = std::hypot(x - w / 2.0, y - h / 2.0) / (h / 2.0);
          uint8_t* front = &buffer[0][i * 4];
          front[0] = uint8_t(r < 0.9 ? 255 : r < 1 ? (1 - r) * 2550 : 0);
          front[1] = uint8_t(x), front[2] = uint8_t(y), front[3] = uint8_t(x + y);
          uint8_t* back = &buffer[1][i * 3];
          back[0] = uint8_t(255 - x), back[1] = uint8_t(y * 3), back[2] = 90;
        }
      for (auto& g : grids) g.assign(size_t(FramePixelSize) * 3, 0.0f);
      accumulator.assign(size_t(FramePixelSize) * 4, 0);
      size = s;
    }
    DveFrontMatte = buffer[0].data();
    DveBackBuffer = buffer[1].data();
    DveResultBuffer = buffer[2].data();
    DveShadowBuffer = buffer[3].data();
    DveWorkBuffer = buffer[4].data();
    IP_Buffer = buffer[5].data();
    IP_AcbufBuffer = accumulator.data();
    FrameVertice = reinterpret_cast<uint8_t*>(grids[0].data());
    FrameNormal = reinterpret_cast<uint8_t*>(grids[1].data());
    if (!shape[s]) shape[s] = Shape3dAllocate(int16_t(w), int16_t(h));
    DveShape = shape[s];
    Shape3dSetBuffers(DveShape, grids[0].data(), grids[1].data());
    Shape3dTouchPolygons(DveShape);
    DveUpdateShape(0);
  }
};

Frames& frames() {
  static Frames f;
  static const bool started = [] {
    BenchScreenOpen(SW, SH);
    GraphicsMaxX = SW - 1, GraphicsMaxY = SH - 1;
    GraphicsRead24 = 1, GraphicsAlpha = 0, GraphicsRGB = 1, GraphicsAcbuf = 0;
    GraphicsScreenAspectRatio = 4.0f / 3.0f;
    BenchFrameGeometry24(Sizes[0][0], Sizes[0][1]);
    DveBuildChannels();
    DveJitterInit();
    return true;
  }();
  (void)started;
  return f;
}

ChannelStruct* leaf(const char* name) { return ChGetFromFullName(CeGetChannel(DveEditor), name); }

void setUp(benchmark::State& state) {
  Frames& f = frames();
  BenchWorkersStart(0, true);
  f.use(int(state.range(0)));
  DveProcessing = 1;
  DveActive = 1;
  DveFrontMode = DveBackMode = DveMatteMode = 1;
  DveShadowMode = DveLightingMode = DveDisplacementMode = DveEdgeMode = DveClippingMode = 0;
  DveLinetestMode = DveBlendingMode = 0;
  DveSoftnessNumeric.Value = 1;
  // The camera at the distance where the frame's height fills the view; the picture turned
  // and scaled, so that every pass resamples it.
  ChSetValue(leaf("camera/position/z"), DveCameraDistance(FrameHeight));
  ChSetValue(leaf("object/rotate/z"), 20);
  ChSetValue(leaf("object/scale/x"), 80);
  ChSetValue(leaf("object/scale/y"), 80);
}

void tearDown() {
  DveProcessing = 0;
  BenchWorkersStop();
}

void BM_DveRenderFrame(benchmark::State& state) {
  setUp(state);
  DveAALevelNumeric.Value = int32_t(state.range(1));
  for (auto _ : state) {
    DveRenderFrame(3, DveResultBuffer);
    benchmark::DoNotOptimize(DveResultBuffer);
  }
  state.counters["s/frame"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate |
                                                                                benchmark::Counter::kInvert);
  tearDown();
}
BENCHMARK(BM_DveRenderFrame)
    ->ArgNames({"size", "level"})
    ->Args({0, 1})
    ->Args({0, 4})
    ->Args({1, 1})
    ->Args({1, 4})
    ->Args({2, 1})
    ->Args({2, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The frame read back at 24 bits, as the DVE reads its result.
void readBack(const irisgl::detail::GlApi& g) {
  g.glBindFramebuffer(GL_FRAMEBUFFER, irisgl::detail::screen().fbo);
  g.glReadBuffer(GL_COLOR_ATTACHMENT0);
  g.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  g.glReadPixels(FrameBufferX, FrameBufferY, FrameWidth, FrameHeight, GL_BGR, GL_UNSIGNED_BYTE, DveResultBuffer);
}

// The projection of the whole frame, pixel for pixel, in the frame area, and the picture's
// turn and scale; the layer's own state left behind once the drawing is done.
void plainState(const irisgl::detail::GlApi& g) {
  // A pixel through the layer first leaves its frame-buffer binding and masks in OpenGL.
  GraphicsScreen();
  cpack(0xff000000u);
  rectfs(0, 0, 1, 1);
  g.glBindFramebuffer(GL_FRAMEBUFFER, irisgl::detail::screen().fbo);
  g.glDisable(GL_SCISSOR_TEST);
  g.glDisable(GL_DEPTH_TEST);
  g.glDisable(GL_LIGHTING);
  g.glViewport(FrameBufferX, FrameBufferY, FrameWidth, FrameHeight);
  g.glMatrixMode(GL_PROJECTION);
  g.glLoadIdentity();
  g.glOrtho(-FrameWidth / 2.0, FrameWidth / 2.0, -FrameHeight / 2.0, FrameHeight / 2.0, -1, 1);
  g.glMatrixMode(GL_MODELVIEW);
  g.glLoadIdentity();
  const double turn = 20 * M_PI / 180, c = 0.8 * std::cos(turn), s = 0.8 * std::sin(turn);
  const float m[16] = {float(c), float(s), 0, 0, float(-s), float(c), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  g.glLoadMatrixf(m);
  g.glEnable(GL_BLEND);
  g.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void BM_GridIndexedVertexBuffer(benchmark::State& state) {
  setUp(state);
  const irisgl::detail::GlApi& g = irisgl::detail::gl();
  const int32_t w = FrameWidth, h = FrameHeight;
  // Positions and colours of the grid a vertex a pixel, two triangles a pixel square.
  std::vector<float> positions(size_t(w) * size_t(h) * 3);
  std::vector<uint8_t> colours(size_t(w) * size_t(h) * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      positions[i * 3] = float(x - w / 2) + 0.5f, positions[i * 3 + 1] = float(y - h / 2) + 0.5f;
      const uint8_t* p = DveFrontMatte + i * 4;
      colours[i * 4] = p[3], colours[i * 4 + 1] = p[2], colours[i * 4 + 2] = p[1], colours[i * 4 + 3] = p[0];
    }
  std::vector<uint32_t> indices;
  indices.reserve(size_t(w - 1) * size_t(h - 1) * 6);
  for (int32_t y = 0; y + 1 < h; ++y)
    for (int32_t x = 0; x + 1 < w; ++x) {
      const uint32_t a = uint32_t(y * w + x), b = a + 1, c = a + uint32_t(w), d = c + 1;
      indices.insert(indices.end(), {a, b, c, b, d, c});
    }
  GLuint vbo[3];
  g.glGenBuffers(3, vbo);
  g.glBindBuffer(GL_ARRAY_BUFFER, vbo[0]);
  g.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positions.size() * sizeof(float)), positions.data(), GL_STATIC_DRAW);
  g.glBindBuffer(GL_ARRAY_BUFFER, vbo[1]);
  g.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(colours.size()), colours.data(), GL_STATIC_DRAW);
  g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, vbo[2]);
  g.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
  for (auto _ : state) {
    plainState(g);
    g.glWindowPos2i(FrameBufferX, FrameBufferY);
    g.glDrawPixels(w, h, GL_BGR, GL_UNSIGNED_BYTE, DveBackBuffer);
    g.glEnableClientState(GL_VERTEX_ARRAY);
    g.glEnableClientState(GL_COLOR_ARRAY);
    g.glBindBuffer(GL_ARRAY_BUFFER, vbo[0]);
    g.glVertexPointer(3, GL_FLOAT, 0, nullptr);
    g.glBindBuffer(GL_ARRAY_BUFFER, vbo[1]);
    g.glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, vbo[2]);
    g.glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
    g.glDisableClientState(GL_VERTEX_ARRAY);
    g.glDisableClientState(GL_COLOR_ARRAY);
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    g.glDisable(GL_BLEND);
    readBack(g);
    irisgl::detail::invalidateAppliedState();
  }
  g.glDeleteBuffers(3, vbo);
  tearDown();
}
BENCHMARK(BM_GridIndexedVertexBuffer)
    ->ArgNames({"size"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TexturedQuad(benchmark::State& state) {
  setUp(state);
  const irisgl::detail::GlApi& g = irisgl::detail::gl();
  const int32_t w = FrameWidth, h = FrameHeight;
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
    const uint8_t* p = DveFrontMatte + i * 4;
    rgba[i * 4] = p[3], rgba[i * 4 + 1] = p[2], rgba[i * 4 + 2] = p[1], rgba[i * 4 + 3] = p[0];
  }
  GLuint texture;
  g.glGenTextures(1, &texture);
  g.glBindTexture(GL_TEXTURE_2D, texture);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  g.glBindTexture(GL_TEXTURE_2D, 0);
  for (auto _ : state) {
    plainState(g);
    g.glWindowPos2i(FrameBufferX, FrameBufferY);
    g.glDrawPixels(w, h, GL_BGR, GL_UNSIGNED_BYTE, DveBackBuffer);
    g.glEnable(GL_TEXTURE_2D);
    g.glBindTexture(GL_TEXTURE_2D, texture);
    g.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    g.glBegin(GL_QUADS);
    g.glTexCoord2f(0, 0), g.glVertex2f(-w / 2.0f, -h / 2.0f);
    g.glTexCoord2f(1, 0), g.glVertex2f(w / 2.0f, -h / 2.0f);
    g.glTexCoord2f(1, 1), g.glVertex2f(w / 2.0f, h / 2.0f);
    g.glTexCoord2f(0, 1), g.glVertex2f(-w / 2.0f, h / 2.0f);
    g.glEnd();
    g.glBindTexture(GL_TEXTURE_2D, 0);
    g.glDisable(GL_TEXTURE_2D);
    g.glDisable(GL_BLEND);
    readBack(g);
    irisgl::detail::invalidateAppliedState();
  }
  g.glDeleteTextures(1, &texture);
  tearDown();
}
BENCHMARK(BM_TexturedQuad)->ArgNames({"size"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
