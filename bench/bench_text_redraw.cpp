// bench-libs: zelko_text zelko_effects zelko_zevezazave
// The text module's page on the off-screen renderer: one TextRedraw of a layer of 2000
// characters over the background frame in the module's viewer (background, layers,
// decoration and channel editor), against ViewingDraw (with its swap) of the viewer showing
// the background alone. Glyphs come from a mesh built once per code, as a font kit's cache
// keeps them. Items are redraws; "lit" is the share of the picture not black afterwards,
// "white" that of the glyphs' white.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <utility>
#include <string>
#include <vector>

#include "bench/bench_text_kit.h"
#include "base/eval.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "text/doc/txEdit.h"
#include "text/doc/txLayout.h"
#include "text/text.h"
#include "zevezazave/frameGeometry.h"

namespace {

using namespace benchkit;

constexpr int ScreenW = 1280, ScreenH = 1024, Width = 720, Height = 486, Chars = 2000;

std::array<std::array<float, 8>, 256>& Meshes() {
  static std::array<std::array<float, 8>, 256> meshes = [] {
    std::array<std::array<float, 8>, 256> m{};
    for (int c = 0; c < 256; ++c) {
      const float w = c == ' ' ? 5 : 8;
      m[size_t(c)] = {0, -2, w, -2, 0, 8, w, 8};
    }
    return m;
  }();
  return meshes;
}

void DrawMesh(TxFontInstance instance, int32_t code) {
  const float s = static_cast<Font*>(instance)->size / 10;
  const auto& m = Meshes()[size_t(code & 0xff)];
  pushmatrix();
  scale(s, s, 1);
  bgntmesh();
  for (int i = 0; i < 4; ++i) v2f(&m[size_t(i) * 2]);
  endtmesh();
  popmatrix();
}

// The module started over a background frame, with one layer of 2000 characters in 20 lines.
struct Page {
  std::vector<uint8_t> background, scratch, viewerScratch;
  Page() {
    // Double-buffered, as the program's window is: the redraw ends with a swap.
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
    background.resize(size_t(FrameByteSize));
    for (size_t i = 0; i < background.size(); ++i) background[i] = uint8_t(i * 7 / 3);
    scratch.resize(size_t(FrameByteSize) * 2);
    IP_Buffer = scratch.data();
    TxFontKitSet(DrawMesh, DrawMesh, nullptr, nullptr, nullptr, nullptr, Metrics, Instance, Release, nullptr);
    Tiles = 0;
    TextInit();
    textBackFrame = background.data();
    ViewingSetViewer(textViewer);
    // The viewer's own scratch frame, as the module's entry gives it.
    viewerScratch.resize(size_t(FrameBufferSize));
    VuSetBuffer(viewerScratch.data());
    TxDoc* doc = TxdDocMake(textGen->att, &textGen->defRuler, "Bench", 20, TxStyleFill,
                            {0xffffffffu, 0xff0000ffu, 0x7f000000u});
    TxdDocWidth(doc, float(Width - 40));
    const std::string word = "abcd ";
    for (int i = 0; i < Chars; ++i) {
      if (i % 100 == 99)
        TxParaInsert(doc);
      else
        TxCharInsert(doc, word[size_t(i) % word.size()]);
    }
    TxDocPaginateAll(doc);
    TxgAddNewDoc(doc);
  }
};

Page& ThePage() {
  static Page page;
  return page;
}

// What the viewer draws without the module: its window cleared and the background written.
void BackgroundOnly() {
  ViewingGraphicsFrameMask();
  cpack(0xff3f3f3fu);
  clear();
  ViewingRectWriteBuffer(textBackFrame, 0, 24);
  GraphicsScreen();
}

// The share of the picture's pixels that are not black, and of those that are white, after a
// draw: a draw that missed the picture shows as 0.
std::pair<double, double> Shares() {
  std::vector<uint32_t> pixels(size_t(Width) * Height);
  readsource(SRC_FRONT);
  lrectread(Screencoord(FrameBufferX), Screencoord(FrameBufferY), Screencoord(FrameBufferXX),
            Screencoord(FrameBufferYY), pixels.data());
  size_t lit = 0, white = 0;
  for (uint32_t p : pixels) lit += (p & 0xffffff) != 0, white += (p & 0xffffff) == 0xffffff;
  return {double(lit) / double(pixels.size()), double(white) / double(pixels.size())};
}

void Count(benchmark::State& state) {
  const auto [lit, white] = Shares();
  state.counters["lit"] = lit;
  state.counters["white"] = white;
  state.SetItemsProcessed(state.iterations());
}

void BM_TextRedraw(benchmark::State& state) {
  ThePage();
  ViewingSetDisplayFunction(TextViewerDisplay);
  for (auto _ : state) {
    TextRedraw();
    finish();
  }
  Count(state);
}
BENCHMARK(BM_TextRedraw)->Unit(benchmark::kMillisecond);

void BM_ViewingDrawBackground(benchmark::State& state) {
  ThePage();
  ViewingSetDisplayFunction(BackgroundOnly);
  for (auto _ : state) {
    ViewingDraw(1);
    finish();
  }
  Count(state);
  ViewingSetDisplayFunction(TextViewerDisplay);
}
BENCHMARK(BM_ViewingDrawBackground)->Unit(benchmark::kMillisecond);

}  // namespace
