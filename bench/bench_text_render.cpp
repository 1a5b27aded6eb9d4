// bench-libs: zelko_text zelko_effects zelko_zevezazave
// The text module's final render on the off-screen renderer: TextRenderFrame of a title of 40
// characters over a 720 x 486 background at 50 and at 400 pixels, at anti-aliasing levels 1
// and 4, through the graphics accumulation buffer and the software one, against the same
// number of bare TxgRenderLayers passes with no accumulation, background or read-back. Glyphs
// come from a mesh built once per code, as a font kit's cache keeps them. Items are frames.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <string>
#include <vector>

#include "bench/bench_text_kit.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "text/doc/txEdit.h"
#include "text/doc/txLayout.h"
#include "text/text.h"
#include "zevezazave/frameGeometry.h"

namespace {

using namespace benchkit;

constexpr int ScreenW = 1280, ScreenH = 1024, Width = 720, Height = 486;
constexpr char Title[] = "Hamburgefonstiv AVWAY Hamburgefonstiv AV";  // 40 characters

void DrawMesh(TxFontInstance instance, int32_t code) {
  const float s = static_cast<Font*>(instance)->size / 10;
  const float w = code == ' ' ? 5 : 8;
  const float m[4][2] = {{0, -2}, {w, -2}, {0, 8}, {w, 8}};
  pushmatrix();
  scale(s, s, 1);
  bgntmesh();
  for (const auto& v : m) v2f(v);
  endtmesh();
  popmatrix();
}

struct Page {
  std::vector<uint8_t> background, result, scratch;
  std::vector<int32_t> accumulator;
  Page() {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(ScreenW, ScreenH);
    prefposition(0, ScreenW - 1, 0, ScreenH - 1);
    winopen("bench");
    RGBmode();
    doublebuffer();
    gconfig();
    GraphicsMaxX = ScreenW - 1, GraphicsMaxY = ScreenH - 1;
    GraphicsRead24 = 1;
    benchkit::CentredFrame(ScreenW, Width, Height);
    GraphicsScreenAspectRatio = float(Width) / float(Height);
    background.assign(size_t(FrameBufferSize), 0x60);
    result.assign(size_t(FrameBufferSize), 0);
    scratch.assign(size_t(FrameBufferSize), 0);
    accumulator.assign(size_t(FramePixelSize) * 4, 0);
    IP_Buffer = scratch.data();
    IP_AcbufBuffer = accumulator.data();
    TxFontKitSet(DrawMesh, DrawMesh, nullptr, nullptr, nullptr, nullptr, Metrics, Instance, Release, nullptr);
    Tiles = 0;
    TextInit();
    textBackFrame = background.data();
    textResultFrame = result.data();
  }
  // The title alone in the stack at the size.
  void title(float size) {
    TxgDocWipeAll();
    TxDoc* doc = TxdDocMake(textGen->att, &textGen->defRuler, "Bench", size, TxStyleFill,
                            {0xffffffffu, 0xff0000ffu, 0x7f000000u});
    TxdDocWidth(doc, 40 * size);
    for (const char* c = Title; *c; ++c) TxCharInsert(doc, *c);
    TxDocPaginateAll(doc);
    TxgAddNewDoc(doc);
  }
};

Page& ThePage() {
  static Page page;
  return page;
}

void BM_TextRenderFrame(benchmark::State& state) {
  Page& page = ThePage();
  page.title(float(state.range(0)));
  textAALevel.Value = int32_t(state.range(1));
  GraphicsAcbuf = int32_t(state.range(2));
  for (auto _ : state) {
    TextRenderFrame(page.result.data());
    finish();
  }
  benchmark::DoNotOptimize(page.result[size_t(FrameByteSize) / 2]);
  state.SetItemsProcessed(state.iterations());
  GraphicsAcbuf = 0;
  textAALevel.Value = 1;
}
BENCHMARK(BM_TextRenderFrame)
    ->ArgNames({"px", "aa", "acbuf"})
    ->ArgsProduct({{50, 400}, {1, 4}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// The layers' passes alone: n x n renders of the stack under the frame area's camera.
void BM_TxgRenderLayersPasses(benchmark::State& state) {
  Page& page = ThePage();
  page.title(float(state.range(0)));
  const int32_t n = int32_t(state.range(1));
  backbuffer(TRUE);
  frontbuffer(FALSE);
  TextCameraSetup(0);
  pushviewport();
  pushmatrix();
  ChCameraViewport(textGen->camera);
  TextSetTileViewport(0);
  MathMatrix m;
  TextCameraMatrix(m);
  loadmatrix(m);
  for (auto _ : state) {
    for (int32_t i = 0; i < n * n; ++i) TxgRenderLayers();
    finish();
  }
  popmatrix();
  popviewport();
  GraphicsScreen();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TxgRenderLayersPasses)->ArgNames({"px", "aa"})->ArgsProduct({{50, 400}, {1, 4}})->Unit(benchmark::kMillisecond);

}  // namespace
