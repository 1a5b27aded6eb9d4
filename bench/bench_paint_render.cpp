// bench-libs: zelko_paint
// The stroke renderer on a 1920 x 1080 canvas in the coverage composite at 3 samples a side:
// 100 mixed strokes (filled rectangles, discs and polygons, wire circles, ellipses and curves,
// filled text of eight characters) each drawn through the renderer entry, with the software
// (argument 0) or hardware (1) accumulation; beside ten copies of the canvas rectangle, the
// yardstick a stroke is measured against (per_stroke of BM_Render100 against 4 x the copies).
// The text outlines come from a provider of the benchmark's own, so that the figure is the
// renderer's and not the font engine's (an outline is made once and then cached).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_screen.h"
#include "bench/bench_smoke.h"
#include "bench/paint_bench_fixture.h"
#include "channels/channel.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/geometry.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/render_stroke.h"
#include "paint/stroke.h"
#include "paint/stroke_channels.h"
#include "paint/text_stroke.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "text/gfont/gfpath.h"
#include "text/gfont/textindirect.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Canvas builds the drawing state and a fixed list of strokes once, and both benchmarks reach it
// through TheCanvas. BM_Render100 sends the list in order through p_paintDrawStroke and waits with
// finish, while BM_CanvasCopies only moves bytes between the same buffers. GlyphRow supplies text
// outlines through paintTextProvider, paired there with TextIndirectFreeSegments as the function
// that releases them.
constexpr int W = 1920, H = 1080, Samples = 3;

// A glyph: a ring of 48 points 30 wide and 40 high, filled by a fan as a triangle mesh.
TextSegments* GlyphRow(const char* text, int32_t, int32_t, int32_t, int32_t fill) {
  // The calloc leaves count at 0, which the loop below uses as its insertion index, and leaves
  // fields that are not set here at zero.
  auto* t = static_cast<TextSegments*>(std::calloc(1, sizeof(TextSegments)));
  const int32_t n = int32_t(std::strlen(text));
  t->entries = static_cast<TextSegment**>(std::calloc(size_t(n), sizeof(TextSegment*)));
  t->fill = fill;
  // Glyphs are 34 apart and 30 wide, so eight characters give a box of 272 x 40, the gap after the
  // last one included.
  t->bbox[2] = float(n * 34), t->bbox[3] = 40;
  for (int32_t c = 0; c < n; ++c) {
    auto* e = static_cast<TextSegment*>(std::calloc(1, sizeof(TextSegment)));
    t->entries[t->count++] = e;
    std::vector<float> ring;
    GfVertex *first = nullptr, *prev = nullptr;
    for (int k = 0; k < 48; ++k) {
      const float x = float(c * 34 + 15 + 15 * std::cos(k * M_PI / 24)),
                  y = float(20 + 20 * std::sin(k * M_PI / 24));
      // The first vertex becomes the head and each later one is hung behind prev, so the chain
      // keeps ring order. The last is not linked back to the first.
      GfVertex* v = AllocVertex(x, y);
      (prev ? prev->next : first) = v;
      prev = v;
      ring.push_back(x), ring.push_back(y);
    }
    e->paths = AllocPath(nullptr, first);
    // Without fill the entry keeps only its path; mesh stays null and meshRecords 0 from the
    // calloc.
    if (!fill) continue;
    // begin, then centre, ring point, ring point, ... as a strip through the centre
    std::vector<unsigned char> mesh;
    // A vertex record is 9 bytes, the byte 5 and two floats without padding, so the floats are
    // copied bytewise instead of stored through an unaligned pointer.
    const auto vertex = [&](float x, float y) {
      mesh.push_back(5);
      unsigned char b[8];
      std::memcpy(b, &x, 4), std::memcpy(b + 4, &y, 4);
      mesh.insert(mesh.end(), b, b + 8);
    };
    mesh.push_back(2);
    int32_t records = 1;
    // k runs to 48 inclusive and k % 48 returns to ring point 0, which closes the fan. That makes
    // 49 x 2 vertices, and with the first and last records 100 records in 884 bytes.
    for (int k = 0; k <= 48; ++k) {
      vertex(float(c * 34 + 15), 20);
      vertex(ring[size_t(k % 48) * 2], ring[size_t(k % 48) * 2 + 1]);
      records += 2;
    }
    mesh.push_back(3);
    e->mesh = static_cast<unsigned char*>(std::malloc(mesh.size()));
    std::memcpy(e->mesh, mesh.data(), mesh.size());
    e->meshRecords = records + 1;
  }
  return t;
}
float KeepScreenSize(float size) { return size; }
void NoFont(const char*) {}

// Owns the name, points and channels it allocates and frees them in the destructor. A plain copy
// would share those pointers and free them twice, so it is held through a unique_ptr.
struct Stroke {
  PaintStroke s;
  Stroke(uint8_t type, uint8_t drawType, std::vector<float> xy, float x0, float y0, float x1,
         float y1) {
    s.name = p_strdup("bench");
    s.type = type, s.draw_type1 = drawType;
    p_allocateStrokeChannels(&s);
    p_setStrokeChannelDefaults(&s);
    ChResetToDefault(s.chRoot);
    s.data_points_size = 2;
    s.pointCount = s.pointCapacity = int32_t(xy.size() / 2);
    s.data_points = p_malloc(xy.size() * sizeof(float));
    std::memcpy(s.data_points, xy.data(), xy.size() * sizeof(float));
    s.bbox[0] = x0, s.bbox[1] = y0, s.bbox[2] = x1, s.bbox[3] = y1;
  }
  ~Stroke() {
    if (s.textOutline) TextIndirectFreeSegments(s.textOutline);
    p_free(&s.data_points);
    p_disposeStrokeChannels(&s);
    p_free(&s.name);
  }
};

// The vectors are initialised before the constructor body hands their raw addresses to globals.
// They must therefore not be resized, and the object must outlive all drawing.
struct Canvas {
  std::vector<uint8_t> ip = std::vector<uint8_t>(size_t(W) * H * 4);
  std::vector<uint8_t> z = std::vector<uint8_t>(size_t(W) * H * 4, 0x80);
  std::vector<uint8_t> back = std::vector<uint8_t>(size_t(W) * H * 4);
  std::vector<int32_t> acc = std::vector<int32_t>(size_t(W) * H * 4);
  std::vector<std::unique_ptr<Stroke>> strokes;
  Canvas() {
    acsize(16);
    BenchScreenOpen(W, H);
    PaintBenchCanvas(W, H);
    paintGeometryAntialiasNumeric.Value = Samples;
    IP_Buffer = ip.data();
    IP_AcbufBuffer = acc.data();
    PaintZBuffer = z.data();
    PaintBackBuffer = back.data();
    p_initTable();
    // In IRIS GL viewport also sets the screen mask, so scrmask has to follow it to limit drawing
    // to the canvas and not the 200 extra pixels at the left and bottom.
    viewport(-200, W - 1, -200, H - 1);
    scrmask(0, W - 1, 0, H - 1);
    p_setOrtho(0, 0);
    paintTextProvider = {GlyphRow, TextIndirectFreeSegments, KeepScreenSize, NoFont};
    const int count = BenchSmokeOr(100, 10);
    for (int i = 0; i < count; ++i) {
      // Ten columns 170 apart and rows 90 apart: stroke 37 is centred on (1350, 370). The switch
      // uses the same i % 10, so a column holds one kind of shape, and a count that is a multiple
      // of ten keeps the mix.
      const float cx = float(160 + (i % 10) * 170), cy = float(100 + (i / 10) * 90);
      switch (i % 10) {
        case 0:
        case 1: add(0, 0, {cx - 60, cy - 35, cx + 60, cy + 35}, cx - 60, cy - 35, cx + 60, cy + 35); break;
        case 2:
        case 3: add(1, 0, {cx, cy, cx + 40, cy}, cx - 40, cy - 40, cx + 40, cy + 40); break;
        // A star of 24 points 15 degrees apart, even ones at radius 42 and odd ones at 20, so the
        // box follows the outer radius.
        case 4: {
          std::vector<float> xy;
          for (int k = 0; k < 24; ++k) {
            const double a = k * M_PI / 12, r = k % 2 ? 20 : 42;
            xy.push_back(float(cx + r * std::cos(a))), xy.push_back(float(cy + r * std::sin(a)));
          }
          add(5, 0, xy, cx - 42, cy - 42, cx + 42, cy + 42);
          break;
        }
        // The wire shapes have boxes 2 larger on each side than their outline: radius 40 gives 42
        // here, and the ellipse's 60 x 30 gives 62 x 32.
        case 5: add(1, 1, {cx, cy, cx + 40, cy}, cx - 42, cy - 42, cx + 42, cy + 42); break;
        case 6: add(2, 1, {cx, cy, cx + 60, cy, cx, cy + 30}, cx - 62, cy - 32, cx + 62, cy + 32); break;
        case 7: {
          Stroke& s = add(5, 1, {cx - 60, cy, cx - 20, cy + 30, cx + 20, cy - 30, cx + 60, cy}, cx - 62,
                          cy - 32, cx + 62, cy + 32);
          s.s.point_interp = 1;
          break;
        }
        default: {
          Stroke& s = add(7, 0, {cx, cy}, cx - 140, cy - 24, cx + 140, cy + 24);
          std::strcpy(s.s.text_string, "AVWAY to");
          break;
        }
      }
    }
  }
  // The returned reference stays valid as the list grows, because the vector moves only the
  // pointers.
  Stroke& add(uint8_t type, uint8_t drawType, std::vector<float> xy, float x0, float y0, float x1,
              float y1) {
    strokes.push_back(std::make_unique<Stroke>(type, drawType, std::move(xy), x0, y0, x1, y1));
    return *strokes.back();
  }
};

Canvas& TheCanvas() {
  static Canvas c;
  return c;
}

void BM_Render100(benchmark::State& state) {
  Canvas& c = TheCanvas();
  GraphicsAcbuf = int32_t(state.range(0));
  for (auto _ : state) {
    // An inverted box, low corner above high corner, shared by the strokes of one iteration and
    // reset for the next.
    float r[4] = {1e4f, 1e4f, -1e4f, -1e4f};
    for (auto& s : c.strokes) p_paintDrawStroke(&s->s, &r[0], &r[1], &r[2], &r[3], 2, c.back.data(), c.back.data());
    finish();
    benchmark::DoNotOptimize(r);
  }
  // The inverted rate is time divided by iterations x strokes: 50 ms an iteration with 100 strokes
  // reads as 0.0005 seconds a stroke.
  state.counters["per_stroke"] = benchmark::Counter(double(c.strokes.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_Render100)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CanvasCopies(benchmark::State& state) {
  Canvas& c = TheCanvas();
  for (auto _ : state) {
    for (int k = 0; k < 10; ++k) {
      // Without the clobber after each copy the compiler could drop those that the next one
      // overwrites.
      std::memcpy(c.ip.data(), k % 2 ? c.z.data() : c.back.data(), c.ip.size());
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(BM_CanvasCopies)->Unit(benchmark::kMillisecond);

}  // namespace
