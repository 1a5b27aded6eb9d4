// bench-libs: zelko_gfont Freetype::Freetype
// The outline-font store and string drawing on a URW font: loading the font (reading, metrics,
// flattening and caching every glyph), and a string of 40 characters drawn at 50 and at 400
// pixels to the em from the glyph cache ("draw") and flattened and triangulated for its size
// ("render"), against FreeType loading and rasterising the glyphs of the same string.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "bench/bench_screen.h"
#include "bench/bench_urw_font.h"
#include "text/gfont/gfont.h"

namespace {

constexpr char Text[] = "Hamburgefonstiv AVWAY Hamburgefonstiv AV";  // 40 characters
constexpr int Width = 8192, Height = 512;
const std::string Metrics = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.afm";

const ConvertedFont& Converted() {
  static const ConvertedFont converted;
  return converted;
}

void BM_GfReadType1(benchmark::State& state) {
  if (Converted().path.empty()) return state.SkipWithError("no converted URW font");
  for (auto _ : state) {
    GfFontData* font = GfReadType1(Converted().path.c_str(), Metrics.c_str());
    if (!font) return state.SkipWithError("the font did not load");
    benchmark::DoNotOptimize(font->glyphCount);
    GfKill(font);
  }
}
BENCHMARK(BM_GfReadType1)->Unit(benchmark::kMillisecond);

// Items are characters drawn.
void BM_GFontDrawStr(benchmark::State& state) {
  if (Converted().path.empty()) return state.SkipWithError("no converted URW font");
  static GFont* font = GFontFind(Converted().path.c_str(), Metrics.c_str());
  if (!font) return state.SkipWithError("the font did not load");
  BenchScreenOpen(Width, Height);
  ortho2(-0.5f, Width - 0.5f, -0.5f, Height - 0.5f);
  GFontSetCur(GFontSetSize(font, float(state.range(0)), 0));
  GFontSetStyle(int32_t(state.range(1)) ? GFontRenderStyle : 0);
  cpack(0xffffffff);
  for (auto _ : state) {
    pushmatrix();
    translate(10, 100, 0);
    GFontDrawStr(Text);
    popmatrix();
    gflush();
  }
  GFontSetStyle(0);
  state.SetItemsProcessed(int64_t(state.iterations()) * 40);
}
BENCHMARK(BM_GFontDrawStr)->ArgNames({"px", "render"})->ArgsProduct({{50, 400}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_FreeTypeLoadAndRender(benchmark::State& state) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  const std::string file = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";
  if (FT_Init_FreeType(&library) || FT_New_Face(library, file.c_str(), 0, &face)) {
    return state.SkipWithError("FreeType cannot open the font");
  }
  FT_Attach_File(face, Metrics.c_str());
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(state.range(0)));
  for (auto _ : state) {
    for (const char* c = Text; *c; ++c) {
      FT_Load_Glyph(face, FT_Get_Char_Index(face, FT_ULong(static_cast<unsigned char>(*c))),
                    FT_LOAD_NO_HINTING);
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 40);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLoadAndRender)->ArgName("px")->Arg(50)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
