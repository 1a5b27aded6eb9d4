// bench-libs: zelko_gfont polyclipping
// Every glyph of a URW font flattened for 40 and for 400 pixels: the crossing resolution of
// its contours, and its mesh built by the glyph cache, against the union of the same
// polylines by the polygon clipping library.
#include <benchmark/benchmark.h>

#include <polyclipping/clipper.hpp>

#include <cstdlib>
#include <vector>

#include "bench/bench_urw_font.h"
#include "channels/crv.h"
#include "text/gfont/gfcache.h"
#include "text/gfont/gfontdata.h"
#include "text/gfont/gfpath.h"
#include "text/gfont/type1/type1.h"

namespace {

// The glyphs of codes 32 to 254 with the standard matrix; loaded once for the run.
GfFontData* Font() {
  // The lambda runs on the first call only, and its result is kept even when it is null, so after
  // a failed conversion or open every benchmark here skips.
  static GfFontData* font = [] {
    static const ConvertedFont converted;
    if (converted.path.empty()) return static_cast<GfFontData*>(nullptr);
    Type1FontHandle* handle = AdobeType1Open(converted.path.c_str(), EncodingStandard);
    if (!handle) return static_cast<GfFontData*>(nullptr);
    // Zeroed memory matters: glyphCount starts at 0 and the matrix entries off the diagonal stay
    // 0.
    auto* record = static_cast<GfFontData*>(std::calloc(1, sizeof(GfFontData)));
    for (int i = 0; i < 4; ++i) record->matrix[i][i] = 1;
    // Elements 0 and 3 of a Type 1 font matrix are its x and y scales; the slant and offset
    // elements are not carried over.
    record->matrix[0][0] = handle->fontMatrix[0];
    record->matrix[1][1] = handle->fontMatrix[3];
    // One slot for each code from 32 to 254, 254 - 32 + 1 = 223, so the loop below cannot write
    // past the end.
    record->glyphs = static_cast<GFontChar*>(std::calloc(223, sizeof(GFontChar)));
    for (int code = 32; code <= 254; ++code) {
      // A null glyph takes no slot, so the array stays dense and an index is not code - 32.
      if (GFontChar* glyph = AdobeType1NextGlyphs(handle)) {
        // The copy is shallow: the array entry takes over what the glyph points to, such as its
        // curves, so only the outer struct is freed.
        record->glyphs[record->glyphCount++] = *glyph;
        std::free(glyph);
      }
    }
    AdobeType1Close(handle);
    return record;
  }();
  return font;
}

// Every glyph's curves flattened for the size.
GfFontData* FlattenedFont(float size, benchmark::State& state) {
  // The record is shared by all benchmarks and sizes, so each run sets its own size again before
  // measuring.
  GfFontData* font = Font();
  if (!font) {
    state.SkipWithError("no converted URW font");
    return nullptr;
  }
  for (int32_t i = 0; i < font->glyphCount; ++i) {
    GFontChar& glyph = font->glyphs[i];
    for (int32_t c = 0; c < glyph.curveCount; ++c) CrvLinearStraight(glyph.curves[c]);
    GfCharSetSize(font, &glyph, size);
    for (int32_t c = 0; c < glyph.curveCount; ++c) {
      // No point is read between the two calls; the pair only takes each curve through its
      // polyline set-up here, ahead of the timed loops.
      CrvPolyBegin(glyph.curves[c]);
      CrvPolyEnd(glyph.curves[c]);
    }
  }
  return font;
}

void BM_ResolvePathIntersection(benchmark::State& state) {
  GfFontData* font = FlattenedFont(float(state.range(0)), state);
  if (!font) return;
  // Declared outside the loops so that their storage can be reused from glyph to glyph.
  std::vector<float> points;
  std::vector<int32_t> sizes;
  for (auto _ : state) {
    for (int32_t i = 0; i < font->glyphCount; ++i) {
      int32_t count = 0;
      ResolvePathIntersection(font->glyphs[i].curves, font->glyphs[i].curveCount, points, sizes,
                              &count, 0);
      benchmark::DoNotOptimize(count);
    }
  }
  state.SetItemsProcessed(state.iterations() * font->glyphCount);
}
BENCHMARK(BM_ResolvePathIntersection)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_GfTrigCacheChar(benchmark::State& state) {
  GfFontData* font = FlattenedFont(float(state.range(0)), state);
  if (!font) return;
  for (auto _ : state) {
    for (int32_t i = 0; i < font->glyphCount; ++i) {
      GFontChar& glyph = font->glyphs[i];
      // The mesh left by the previous pass, or by the previous run on this shared font, is freed
      // and its fields are reset, so each call starts without a mesh. Clearing the pointer also
      // keeps a later free from releasing the same block twice.
      std::free(glyph.mesh);
      glyph.mesh = nullptr;
      glyph.meshRecords = 0;
      glyph.meshWanted = 1;
      GfTrigCacheChar(&glyph);
      benchmark::DoNotOptimize(glyph.mesh);
    }
  }
  state.SetItemsProcessed(state.iterations() * font->glyphCount);
}
BENCHMARK(BM_GfTrigCacheChar)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

// The reference: the union of each glyph's polylines, in fixed point of 1/1024 unit.
void BM_PolygonUnion(benchmark::State& state) {
  GfFontData* font = FlattenedFont(float(state.range(0)), state);
  if (!font) return;
  // The polylines are converted before timing starts, so the loop below measures only the clipping
  // library.
  std::vector<ClipperLib::Paths> glyphs;
  for (int32_t i = 0; i < font->glyphCount; ++i) {
    ClipperLib::Paths paths;
    for (int32_t c = 0; c < font->glyphs[i].curveCount; ++c) {
      CurveStruct* curve = font->glyphs[i].curves[c];
      ClipperLib::Path path;
      const int32_t n = CrvPolyBegin(curve);
      float point[4];
      // Stops at the announced count or at the first point refused. The cast drops the fraction:
      // 10.3 becomes 10547, from 10547.2.
      for (int32_t k = 0; k < n && CrvPolyPt(curve, point); ++k)
        path.push_back({ClipperLib::cInt(point[0] * 1024), ClipperLib::cInt(point[1] * 1024)});
      CrvPolyEnd(curve);
      paths.push_back(path);
    }
    glyphs.push_back(paths);
  }
  for (auto _ : state) {
    for (const ClipperLib::Paths& paths : glyphs) {
      // A fresh clipper for each glyph keeps neighbouring glyphs from merging, and its
      // construction is part of the measured time.
      ClipperLib::Clipper clipper;
      clipper.AddPaths(paths, ClipperLib::ptSubject, true);
      ClipperLib::Paths result;
      clipper.Execute(ClipperLib::ctUnion, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
      benchmark::DoNotOptimize(result.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(glyphs.size()));
}
BENCHMARK(BM_PolygonUnion)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
