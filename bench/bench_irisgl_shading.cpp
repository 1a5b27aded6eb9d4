// bench-libs: zelko_irisgl
// The layer against plain OpenGL in the same off-screen context: a lit, textured 720 x 486
// mesh with a vertex a pixel, drawn as quad strips through bgnqstrip/n3f/t2f/v3f, against
// the same strips from vertex arrays under the state the layer set; and whole-frame
// lrectread at 32 and 24 bits (720 x 486, and 2048 x 1556 by quarters) against glReadPixels.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <vector>

#include "platform/irisgl/gl.h"
#include "platform/irisgl/glapi.h"
#include "platform/irisgl/internal.h"
#include "bench/bench_screen.h"

namespace {

// The smaller video frame is read from the corner at (0, 0) of this same screen.
constexpr int SW = 2048, SH = 1556;  // the screen holds the largest frame
constexpr int MW = 720, MH = 486;    // the mesh and the video frame

void openScreen() { BenchScreenOpen(SW, SH); }

// The mesh: a gentle bump under a pixel-exact projection, lit by one local light, textured.
struct Mesh {
  // Three floats a vertex in v and n, two in st. The vertex at x = 5, y = 2 has index 2 * 720 + 5
  // = 1445, so its position starts at v[4335] and its texture coordinates at st[2890].
  std::vector<float> v, n, st;  // per vertex, row by row
  Mesh() {
    for (int y = 0; y < MH; ++y)
      for (int x = 0; x < MW; ++x) {
        // The height stays within 20 of zero, well inside the depth range of -100 to 100 that
        // shadingState sets.
        float z = 20 * std::sin(float(x) * 0.02f) * std::cos(float(y) * 0.03f);
        v.insert(v.end(), {float(x), float(y), z});
        // The factors are amplitude times frequency, 20 * 0.02 = 0.4 and 20 * 0.03 = 0.6. With z
        // fixed at 1 the vectors are generally not of unit length.
        n.insert(n.end(), {-0.4f * std::cos(float(x) * 0.02f), 0.6f * std::sin(float(y) * 0.03f), 1});
        st.insert(st.end(), {float(x) / MW, float(y) / MH});
      }
  }
};

const Mesh& mesh() {
  static Mesh m;
  return m;
}

void shadingState() {
  // Set once for the process: whichever mesh benchmark runs first makes the state, and the other
  // draws under the same one.
  static bool set = false;
  if (set) return;
  set = true;
  mmode(MVIEWING);
  // The half-unit margins give 2048 units across 2048 pixels and put whole coordinates on pixel
  // centres: x = 10 falls 10.5 pixels from the left edge.
  ortho(-0.5f, SW - 0.5f, -0.5f, SH - 0.5f, -100, 100);
  std::vector<uint32_t> texels(64 * 64);
  // The product is cut to 32 bits, and the OR then forces the top byte to 255 in every texel.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint32_t(i * 0x01020304u) | 0xff000000u;
  const float props[] = {TX_MINFILTER, TX_BILINEAR, TX_MAGFILTER, TX_BILINEAR, TX_WRAP, TX_REPEAT,
                         TX_NULL};
  const float env[] = {TV_MODULATE, TV_NULL};
  texdef2d(1, 4, 64, 64, texels.data(), 0, props);
  tevdef(1, 0, env);
  texbind(TX_TEXTURE_0, 1);
  tevbind(TV_ENV0, 1);
  const float material[] = {DIFFUSE, 0.8f, 0.7f, 0.6f, SPECULAR, 0.3f, 0.3f, 0.3f, SHININESS, 20,
                            LMNULL};
  // The last position value, 1, gives the light a place instead of a direction: over the middle of
  // the mesh (720 / 2, 486 / 2), at z = 400.
  const float light[] = {LCOLOR, 1, 1, 1, POSITION, 360, 243, 400, 1, LMNULL};
  const float model[] = {LOCALVIEWER, 1, LMNULL};
  lmdef(DEFMATERIAL, 1, 0, material);
  lmdef(DEFLIGHT, 1, 0, light);
  lmdef(DEFLMODEL, 1, 0, model);
  lmbind(MATERIAL, 1);
  lmbind(LMODEL, 1);
  lmbind(LIGHT0, 1);
}

void BM_LitTexturedMeshLayer(benchmark::State& state) {
  openScreen();
  shadingState();
  const Mesh& m = mesh();
  for (auto _ : state) {
    // Each strip joins row y to row y + 1, so there are 485 strips for 486 rows.
    for (int y = 0; y + 1 < MH; ++y) {
      bgnqstrip();
      // For each column the vertex of row y + 1 goes first, then that of row y, which gives the
      // quads a counterclockwise winding with y upwards.
      for (int x = 0; x < MW; ++x)
        for (int k = 1; k >= 0; --k) {
          size_t i = size_t(y + k) * MW + size_t(x);
          // The normal and texture coordinates must be set before v3f, which issues the vertex
          // with the values then current.
          n3f(&m.n[3 * i]);
          t2f(&m.st[2 * i]);
          v3f(&m.v[3 * i]);
        }
      endqstrip();
    }
    // Waits for the drawing to complete, so the time covers the rendering and not just the queuing
    // of commands.
    finish();
  }
  // Items are mesh points, 720 * 486 = 349,920, although the strips send 485 * 1440 = 698,400
  // vertices because inner rows are sent twice.
  state.SetItemsProcessed(int64_t(state.iterations()) * MW * MH);
}
BENCHMARK(BM_LitTexturedMeshLayer)->Unit(benchmark::kMillisecond);

void BM_LitTexturedMeshVertexArrays(benchmark::State& state) {
  openScreen();
  shadingState();
  const Mesh& m = mesh();
  // The strips' vertices in drawing order, as the arrays take them.
  std::vector<float> v, n, st;
  // The same order as in the layer's benchmark, with the inner rows repeated, so both submit
  // identical strips. This copying is not timed.
  for (int y = 0; y + 1 < MH; ++y)
    for (int x = 0; x < MW; ++x)
      for (int k = 1; k >= 0; --k) {
        size_t i = size_t(y + k) * MW + size_t(x);
        v.insert(v.end(), &m.v[3 * i], &m.v[3 * i] + 3);
        n.insert(n.end(), &m.n[3 * i], &m.n[3 * i] + 3);
        st.insert(st.end(), &m.st[2 * i], &m.st[2 * i] + 2);
      }
  const irisgl::detail::GlApi& g = irisgl::detail::gl();
  for (auto _ : state) {
    // One tiny strip through the layer leaves its whole state in OpenGL.
    bgnqstrip();
    // These four points all have y = 0, so the strip has no area on the screen and adds next to
    // nothing to the drawing.
    for (int i = 0; i < 4; ++i) v3f(&m.v[3 * size_t(i)]);
    endqstrip();
    g.glEnableClientState(GL_VERTEX_ARRAY);
    g.glEnableClientState(GL_NORMAL_ARRAY);
    g.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // OpenGL reads straight from the vectors at each draw, so they must not be resized from here
    // on; stride 0 means tightly packed.
    g.glVertexPointer(3, GL_FLOAT, 0, v.data());
    g.glNormalPointer(GL_FLOAT, 0, n.data());
    g.glTexCoordPointer(2, GL_FLOAT, 0, st.data());
    // A strip takes 1440 vertices, so strip 2 starts at vertex 2880.
    for (int y = 0; y + 1 < MH; ++y) g.glDrawArrays(GL_QUAD_STRIP, y * MW * 2, MW * 2);
    g.glDisableClientState(GL_VERTEX_ARRAY);
    g.glDisableClientState(GL_NORMAL_ARRAY);
    g.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    g.glFinish();
    // The direct calls changed OpenGL without the layer's knowledge; this makes it drop what it
    // believes is applied before its next strip.
    irisgl::detail::invalidateAppliedState();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * MW * MH);
}
BENCHMARK(BM_LitTexturedMeshVertexArrays)->Unit(benchmark::kMillisecond);

// Reads of a w x h frame at `bits`, as quarters of rows when `quarters` is set.
template <bool Layer>
void readFrame(benchmark::State& state, int w, int h, int bits, bool quarters) {
  openScreen();
  // Rounds a row up to a multiple of 4 bytes, to match the pack alignment below: 5 pixels of 3
  // bytes make 15, stored as 16.
  size_t rowBytes = (size_t(w) * size_t(bits / 8) + 3) & ~size_t(3);
  std::vector<uint8_t> out(rowBytes * size_t(h));
  const int parts = quarters ? 4 : 1;
  const irisgl::detail::GlApi& g = irisgl::detail::gl();
  pixmode(PM_SIZE, bits);
  for (auto _ : state) {
    for (int p = 0; p < parts; ++p) {
      // Multiplying before dividing makes the bands meet without gaps for any height; for 1556
      // rows, band 1 is rows 389 to 777.
      int y0 = h * p / parts, y1 = h * (p + 1) / parts;
      uint8_t* dst = out.data() + rowBytes * size_t(y0);
      if (Layer) {
        // lrectread takes inclusive corners, hence w - 1 and y1 - 1, where glReadPixels takes a
        // width and a height.
        lrectread(0, Screencoord(y0), Screencoord(w - 1), Screencoord(y1 - 1),
                  reinterpret_cast<uint32_t*>(dst));
      } else {
        g.glBindFramebuffer(GL_FRAMEBUFFER, irisgl::detail::screen().fbo);
        g.glReadBuffer(GL_COLOR_ATTACHMENT0);
        g.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // The packed type puts red in the highest byte, so on a little-endian machine the bytes
        // lie as A, B, G, R; the 24-bit read gives B, G, R.
        if (bits == 32) g.glReadPixels(0, y0, w, y1 - y0, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, dst);
        else g.glReadPixels(0, y0, w, y1 - y0, GL_BGR, GL_UNSIGNED_BYTE, dst);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Puts the pixel size back to 32 bits, so that a 24-bit run does not affect the next benchmark.
  pixmode(PM_SIZE, 32);
  irisgl::detail::invalidateAppliedState();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void BM_LrectreadVideo32(benchmark::State& s) { readFrame<true>(s, MW, MH, 32, false); }
void BM_ReadPixelsVideo32(benchmark::State& s) { readFrame<false>(s, MW, MH, 32, false); }
void BM_LrectreadVideo24(benchmark::State& s) { readFrame<true>(s, MW, MH, 24, false); }
void BM_ReadPixelsVideo24(benchmark::State& s) { readFrame<false>(s, MW, MH, 24, false); }
void BM_LrectreadFilmQuarters32(benchmark::State& s) { readFrame<true>(s, SW, SH, 32, true); }
void BM_ReadPixelsFilmQuarters32(benchmark::State& s) { readFrame<false>(s, SW, SH, 32, true); }
void BM_LrectreadFilmQuarters24(benchmark::State& s) { readFrame<true>(s, SW, SH, 24, true); }
void BM_ReadPixelsFilmQuarters24(benchmark::State& s) { readFrame<false>(s, SW, SH, 24, true); }
BENCHMARK(BM_LrectreadVideo32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPixelsVideo32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LrectreadVideo24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPixelsVideo24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LrectreadFilmQuarters32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPixelsFilmQuarters32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LrectreadFilmQuarters24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPixelsFilmQuarters24)->Unit(benchmark::kMillisecond);

}  // namespace
