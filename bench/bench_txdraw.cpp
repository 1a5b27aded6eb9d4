// bench-libs: zelko_textdoc
// Drawing a laid-out text document of 2000 characters on the off-screen renderer, each glyph
// from a mesh built once (a letter-sized two-triangle strip per code), against drawing the
// same number of filled rectangles. Items are characters (glyphs or rectangles) drawn.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <string>

#include "bench/bench_text_kit.h"
#include "platform/irisgl/gl.h"
#include "text/doc/txDoc.h"
#include "text/doc/txDraw.h"
#include "text/doc/txLayout.h"

namespace {

using namespace benchkit;

constexpr int Width = 640, Height = 480, Chars = 2000;

// The meshes, built once as a font kit's cache keeps them.
std::array<std::array<float, 8>, 256>& Meshes() {
  static std::array<std::array<float, 8>, 256> meshes = [] {
    std::array<std::array<float, 8>, 256> m{};
    for (int c = 0; c < 256; ++c) {
      const float w = c == ' ' ? 5 : 8;
      m[c] = {0, -2, w, -2, 0, 8, w, 8};
    }
    return m;
  }();
  return meshes;
}

void DrawMesh(TxFontInstance, int32_t code) {
  const auto& m = Meshes()[code & 0xff];
  bgntmesh();
  for (int i = 0; i < 4; ++i) v2f(&m[i * 2]);
  endtmesh();
}

void OpenScreen() {
  static bool done = false;
  if (done) return;
  done = true;
  unsetenv("DISPLAY");
  irisgl::setScreenSize(Width, Height);
  prefposition(0, Width - 1, 0, Height - 1);
  winopen("bench");
  RGBmode();
  singlebuffer();
  gconfig();
  ortho2(-0.5f, Width - 0.5f, -0.5f, Height - 0.5f);
}

struct Document {
  TxAtt* att;
  TxRuler ruler{};
  TxDoc* doc;
  Document() {
    TxFontKitSet(DrawMesh, DrawMesh, nullptr, nullptr, nullptr, nullptr, Metrics, Instance,
                 Release, nullptr);
    att = TxAttMake();
    TxRulerInit(&ruler);
    ruler.rightMargin = Width - 20;
    doc = TxDocMake(att, &ruler, "Bench", 10, TxStyleFill, {0xff0000ffu, 0xff00ff00u, 0});
    const std::string word = "abcd ";
    for (int i = 0; i < Chars; ++i) {
      if (i % 400 == 399)
        TxParaInsert(doc);
      else
        TxCharInsert(doc, word[i % word.size()]);
    }
    TxDocPaginateAll(doc);
  }
  ~Document() {
    TxDocKill(doc);
    TxRulerEmpty(&ruler);
    TxAttKill(att);
  }
};

void BM_DocDraw(benchmark::State& state) {
  OpenScreen();
  Document d;
  for (auto _ : state) {
    pushmatrix();
    translate(10, Height - 10, 0);
    TxDocDraw(d.doc, 0, 0);
    popmatrix();
    finish();
  }
  state.SetItemsProcessed(state.iterations() * Chars);
}
BENCHMARK(BM_DocDraw)->Unit(benchmark::kMillisecond);

void BM_FilledRectangles(benchmark::State& state) {
  OpenScreen();
  for (auto _ : state) {
    cpack(0xff0000ffu);
    for (int i = 0; i < Chars; ++i) {
      const float x = float(10 + i % 60 * 10), y = float(Height - 20 - i / 60 * 12);
      rectf(x, y - 2, x + 8, y + 8);
    }
    finish();
  }
  state.SetItemsProcessed(state.iterations() * Chars);
}
BENCHMARK(BM_FilledRectangles)->Unit(benchmark::kMillisecond);

}  // namespace
