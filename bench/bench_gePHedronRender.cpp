// bench-libs: zelko_render
// Drawing a lit, smooth-shaded polyhedron of 10,000 quadrilaterals (a sphere of 100 by 100
// patches, 400 pixels across) in an off-screen window: the accurate drawing, which cuts the
// pieces down to 8 pixels through the adaptive drawing, against the plain drawing of the
// same polygons.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <vector>

#include "platform/irisgl/gl.h"
#include "render/gePHedron.h"
#include "render/geRender.h"

namespace {

constexpr int Size = 512, Patches = 100;

struct Scene {
  int32_t gid = 0;
  gePHedron* ph = nullptr;

  Scene() {
    unsetenv("DISPLAY");
    irisgl::setScreenSize(Size, Size);
    prefposition(0, Size - 1, 0, Size - 1);
    noborder();
    gid = winopen("bench");
    RGBmode();
    doublebuffer();
    gconfig();
    const float material[] = {DIFFUSE, 0.8f, 0.5f, 0.3f, SPECULAR, 0.5f, 0.5f, 0.5f, SHININESS, 20, LMNULL};
    const float model[] = {AMBIENT, 0.1f, 0.1f, 0.1f, LMNULL};
    const float light[] = {LCOLOR, 1, 1, 1, POSITION, -0.5f, 0.6f, 1, 0, LMNULL};
    lmdef(DEFMATERIAL, 1, 0, material);
    lmdef(DEFLMODEL, 1, 0, model);
    lmdef(DEFLIGHT, 1, 0, light);
    mmode(MVIEWING);
    perspective(300, 1, 1, 100);
    Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    loadmatrix(identity);
    lmbind(LMODEL, 1);
    lmbind(LIGHT0, 1);
    translate(0, 0, -4.5f);
    zbuffer(TRUE);
    shademodel(GOURAUD);
    // Rows of the sphere from pole to pole, columns round it; the normal of a point is its
    // position.
    std::vector<MathVector> v;
    for (int i = 0; i <= Patches; ++i)
      for (int j = 0; j < Patches; ++j) {
        const double theta = M_PI * i / Patches, phi = 2 * M_PI * j / Patches;
        v.push_back({float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                     float(std::sin(theta) * std::sin(phi))});
      }
    ph = gePHedronBeginNew();
    gePHedronAddVertices(ph, int32_t(v.size()), v.data());
    gePHedronAddVertexNormals(ph, int32_t(v.size()), v.data());
    for (int i = 0; i < Patches; ++i)
      for (int j = 0; j < Patches; ++j) {
        const int32_t a = i * Patches + j, b = i * Patches + (j + 1) % Patches;
        const int32_t idx[4] = {a, a + Patches, b + Patches, b};
        gePHedronIndexAddPolygon(ph, 4, idx, idx, nullptr, -1, -1);
      }
    gePHedronEndNew(ph);
    gePHedronUseShading(ph, 1);
    gePHedronSetSingleMaterial(ph, 1);
    geRenderSetAccuracy(8);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void Draw(benchmark::State& state, void (*draw)(gePHedron*, int32_t, int32_t, int32_t)) {
  gePHedron* ph = scene().ph;
  for (auto _ : state) {
    czclear(0, 0x7fffff);
    draw(ph, 0, 0, 1);
    finish();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ph->numPolygons);
}

void Plain(benchmark::State& state) { Draw(state, gePHedronRender); }
void Accurate(benchmark::State& state) { Draw(state, gePHedronRenderAccurate); }

BENCHMARK(Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(Accurate)->Unit(benchmark::kMillisecond);

}  // namespace
