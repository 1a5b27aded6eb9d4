// bench-libs: zelko_text
// Drawing a laid-out text document of 2000 characters in NimbusRoman-Regular through the font
// library's kit into the outline fonts, every glyph from its cached mesh, on the off-screen
// renderer. Items are characters drawn; bench_txdraw draws the same number of filled
// rectangles as the reference.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_screen.h"
#include "bench/bench_urw_font.h"
#include "text/font.h"
#include "text/doc/txDoc.h"
#include "text/doc/txDraw.h"
#include "text/doc/txLayout.h"

namespace {

constexpr int Width = 640, Height = 480, Chars = 2000;

void BM_OutlineDocDraw(benchmark::State& state) {
  static const ConvertedFont converted;
  if (converted.path.empty()) return state.SkipWithError("no converted URW font");
  static GFont* font = GFontFind(
      converted.path.c_str(), "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.afm");
  if (!font) return state.SkipWithError("the font did not load");
  BenchScreenOpen(Width, Height);
  ortho2(-0.5f, Width - 0.5f, -0.5f, Height - 0.5f);
  FontKitInstall();
  TxAtt* att = TxAttMake();
  TxRuler ruler{};
  TxRulerInit(&ruler);
  ruler.rightMargin = Width - 20;
  TxDoc* doc = TxDocMake(att, &ruler, font->name, 12, TxStyleFill, {0xff0000ffu, 0xff00ff00u, 0});
  const std::string words = "Hamburgefonstiv AVWAY ";
  for (int i = 0; i < Chars; ++i) {
    if (i % 400 == 399) {
      TxParaInsert(doc);
    } else {
      TxCharInsert(doc, static_cast<unsigned char>(words[size_t(i) % words.size()]));
    }
  }
  TxDocPaginateAll(doc);
  for (auto _ : state) {
    pushmatrix();
    translate(10, Height - 10, 0);
    TxDocDraw(doc, 0, 0);
    popmatrix();
    finish();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Chars);
  TxDocKill(doc);
  TxRulerEmpty(&ruler);
  TxAttKill(att);
}
BENCHMARK(BM_OutlineDocDraw)->Unit(benchmark::kMillisecond);

}  // namespace
