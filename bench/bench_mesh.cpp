// bench-libs: zelko_mesh zelko_irisgl
// One render of the whole picture at precision 1 takes over a minute under the sanitisers: the
// brief test run leaves it out (the mesh tests render whole pictures of their own).
// bench-smoke: --benchmark_filter=-BM_MeshRender
// The tessellation of a 10 x 10-patch mesh at 41 x 41 grid points a patch, against the same
// points computed by a plain bilinear loop over each patch's corners: the grids of every patch
// rebuilt (the Coons blend of the sides' curve points) should cost within three times the loop.
// Moving a 30 x 30-patch mesh with 10 keys to a key position along the key curves, against the
// same Bezier key points computed by a plain loop over the key lists: within four times.
// Saving a 30 x 30-patch mesh with 10 keys to a file and reading it back, against fprintf and
// fgets of the same number of lines: within four times.
// Rendering 25 patches at precision 1 over a 2048 x 1556 picture as sampled triangle fans
// and reading the screen back, against OpenCV's remap (one thread) of the picture through the
// map the texture mesh gives every screen pixel (the aim: within twenty times).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "bench/bench_screen.h"
#include "platform/irisgl/gl.h"
#include "warp/mesh/mesh_delete.h"
#include "warp/mesh/mesh_draw.h"
#include "warp/mesh/mesh_file.h"
#include "warp/mesh/mesh_render.h"

#include "tests/warp/mesh/mesh_fixture.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_grid.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_settings.h"

namespace {

constexpr int Patches = 10, Steps = 41;
constexpr float Corners[4][3] = {{0, 0, 0}, {720, 0, 0}, {720, 486, 0}, {0, 486, 0}};

struct Mesh {
  MeshMesh* mesh;
  Mesh() {
    mesh = MeshCreateMesh();
    MeshSetPatchDecimation(mesh, Steps, Steps);
    meshfix::AddGrid(mesh, Patches, Patches, Corners);
  }
  ~Mesh() { meshfix::FreeAllMeshes(); }
};

void BM_MeshDecimateAll(benchmark::State& state) {
  Mesh m;
  for (auto _ : state) {
    for (MeshElement* e = m.mesh->patches.Head; e != nullptr; e = e->next)
      static_cast<MeshPatch*>(e)->Fmodified = 1;
    MeshDecimateAllPatches(m.mesh);
    benchmark::DoNotOptimize(static_cast<MeshPatch*>(m.mesh->patches.Tail)->p_vertices[0]);
  }
  state.SetItemsProcessed(state.iterations() * Patches * Patches * Steps * Steps);
}
BENCHMARK(BM_MeshDecimateAll);

void BM_MeshBilinearLoop(benchmark::State& state) {
  Mesh m;
  std::vector<float> out(size_t(Patches) * Patches * Steps * Steps * 3);
  const float d = 1.0f / float(Steps - 1);
  for (auto _ : state) {
    float* o = out.data();
    for (MeshElement* e = m.mesh->patches.Head; e != nullptr; e = e->next) {
      const auto* p = static_cast<MeshPatch*>(e);
      const float *c0 = p->vertex[0]->Point, *c1 = p->vertex[1]->Point;
      const float *c2 = p->vertex[2]->Point, *c3 = p->vertex[3]->Point;
      for (int j = 0; j < Steps; ++j) {
        const float v = float(j) * d;
        for (int i = 0; i < Steps; ++i) {
          const float u = float(i) * d;
          for (int k = 0; k < 3; ++k) {
            const float b = c0[k] + u * (c1[k] - c0[k]), t = c3[k] + u * (c2[k] - c3[k]);
            *o++ = b + v * (t - b);
          }
        }
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Patches * Patches * Steps * Steps);
}
BENCHMARK(BM_MeshBilinearLoop);

// A quilt whose every vertex and tangent carries Keys keys, each key a displaced copy of the
// rest shape.
constexpr int Quilt = 30, Keys = 10;

struct KeyedQuilt {
  MeshMesh* mesh;
  KeyedQuilt() {
    mesh = MeshCreateMesh();
    meshfix::AddGrid(mesh, Quilt, Quilt, Corners, 2);
    std::vector<float> rest;
    for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next)
      rest.insert(rest.end(), Point(e), Point(e) + 3);
    for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next)
      rest.insert(rest.end(), Point(e), Point(e) + 3);
    for (int k = 0; k < Keys; ++k) {
      size_t n = 0;
      for (MeshElement* head : {mesh->vertices.Head, mesh->tangents.Head})
        for (MeshElement* e = head; e != nullptr; e = e->next, n += 3) {
          float* p = Point(e);
          p[0] = rest[n] + 5 * std::sin(float(k) + rest[n + 1] * 0.01f);
          p[1] = rest[n + 1] + 5 * std::cos(float(k) * 0.7f + rest[n] * 0.01f);
        }
      MeshInsertKeyBeforeGlobal(mesh, MESH_VERTEX, k);
      MeshInsertKeyBeforeGlobal(mesh, MESH_TANGENT, k);
    }
  }
  ~KeyedQuilt() { meshfix::FreeAllMeshes(); }
  static float* Point(MeshElement* e) {
    return e->type == MESH_VERTEX ? static_cast<MeshVertex*>(e)->Point
                                  : static_cast<MeshTangent*>(e)->Point;
  }
  static MeshKey* KeyList(MeshElement* e) {
    return e->type == MESH_VERTEX ? static_cast<MeshVertex*>(e)->KeyList
                                  : static_cast<MeshTangent*>(e)->KeyList;
  }
  int64_t Elements() const { return mesh->vertices.Count + mesh->tangents.Count; }
};

// The key positions visited, one per iteration.
float Position(int64_t n) { return float(n % (Keys - 1)) + 0.37f; }

void BM_MeshInterpolateKey(benchmark::State& state) {
  KeyedQuilt q;
  int64_t n = 0;
  for (auto _ : state) {
    MeshInterpolateKey(q.mesh, Position(n++), MESH_CURVE);
    benchmark::DoNotOptimize(static_cast<MeshTangent*>(q.mesh->tangents.Tail)->Point[0]);
  }
  state.SetItemsProcessed(state.iterations() * q.Elements());
}
BENCHMARK(BM_MeshInterpolateKey);

void BM_MeshKeyCurveLoop(benchmark::State& state) {
  KeyedQuilt q;
  std::vector<float> out(size_t(q.Elements()) * 2);
  int64_t n = 0;
  for (auto _ : state) {
    const float f = Position(n++);
    const auto i = int32_t(f);
    const double t = f - float(i), s = 1 - t;
    float* o = out.data();
    for (MeshElement* head : {q.mesh->vertices.Head, q.mesh->tangents.Head})
      for (MeshElement* e = head; e != nullptr; e = e->next) {
        const MeshKey* k0 = KeyedQuilt::KeyList(e);
        for (int32_t p = 0; p < i; ++p) k0 = k0->next;
        const MeshKey* k1 = k0->next;
        for (int c = 0; c < 2; ++c)
          *o++ = float(s * s * s * k0->Point[c] + 3 * t * s * s * k0->OutHandle[c] +
                       3 * t * t * s * k1->InHandle[c] + t * t * t * k1->Point[c]);
      }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * q.Elements());
}
BENCHMARK(BM_MeshKeyCurveLoop);

// The quilt's file written to memory: its text and its number of lines.
struct SavedQuilt {
  KeyedQuilt q;
  std::vector<char> text;
  int64_t lines = 0;
  SavedQuilt() {
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    MeshSaveMesh(q.mesh, f);
    std::fclose(f);
    text.assign(data, data + size);
    std::free(data);
    for (char c : text) lines += c == '\n';
  }
};

void BM_MeshSaveRead(benchmark::State& state) {
  SavedQuilt s;
  std::vector<char> buffer(s.text.size() * 2);
  for (auto _ : state) {
    FILE* out = fmemopen(buffer.data(), buffer.size(), "w");
    MeshSaveMesh(s.q.mesh, out);
    const long written = std::ftell(out);
    std::fclose(out);
    FILE* in = fmemopen(buffer.data(), size_t(written), "r");
    MeshMesh* back = MeshRetrieveMesh(in);
    std::fclose(in);
    if (back == nullptr) state.SkipWithError("the quilt did not read back");
    MeshDeleteMesh(&back);
  }
  state.SetItemsProcessed(state.iterations() * s.lines);
}
BENCHMARK(BM_MeshSaveRead)->Unit(benchmark::kMillisecond);

void BM_MeshFprintfLines(benchmark::State& state) {
  SavedQuilt s;
  std::vector<char> buffer(s.text.size() * 2);
  for (auto _ : state) {
    FILE* out = fmemopen(buffer.data(), buffer.size(), "w");
    for (int64_t i = 0; i < s.lines; ++i)
      std::fprintf(out, "\t  %s    %f  %f\n", "Point", double(i) * 0.5, double(i) * 0.25);
    const long written = std::ftell(out);
    std::fclose(out);
    FILE* in = fmemopen(buffer.data(), size_t(written), "r");
    char line[512];
    int64_t n = 0;
    while (std::fgets(line, sizeof line, in) != nullptr) ++n;
    std::fclose(in);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * s.lines);
}
BENCHMARK(BM_MeshFprintfLines)->Unit(benchmark::kMillisecond);

// The render: a 5 x 5-patch mesh over the whole screen drawn in render mode with a texture
// mesh of the same quilt bent by a few pixels, over a smooth picture.
constexpr int RenderWidth = 2048, RenderHeight = 1556, RenderPatches = 5;
constexpr float RenderCorners[4][3] = {
    {0, 0, 0}, {RenderWidth - 1, 0, 0}, {RenderWidth - 1, RenderHeight - 1, 0}, {0, RenderHeight - 1, 0}};
constexpr float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct RenderScene {
  MeshMesh* drawn;
  MeshMesh* texture;
  std::vector<uint8_t> picture;
  RenderScene() : picture(size_t(RenderWidth) * RenderHeight * 3) {
    for (int y = 0; y < RenderHeight; ++y)
      for (int x = 0; x < RenderWidth; ++x) {
        uint8_t* p = &picture[3 * (size_t(y) * RenderWidth + size_t(x))];
        p[0] = uint8_t(x * 255 / (RenderWidth - 1)), p[1] = uint8_t(y * 255 / (RenderHeight - 1));
        p[2] = uint8_t(127.5 + 100 * std::sin(x / 300.0) * std::cos(y / 250.0));
      }
    drawn = MeshCreateMesh();
    texture = MeshCreateMesh();
    meshfix::AddGrid(drawn, RenderPatches, RenderPatches, RenderCorners);
    meshfix::AddGrid(texture, RenderPatches, RenderPatches, RenderCorners, 6);
    MeshDecimateAllPatches(drawn);
    MeshDecimateAllPatches(texture);
  }
  ~RenderScene() { meshfix::FreeAllMeshes(); }
};

void BM_MeshRender(benchmark::State& state) {
  BenchScreenOpen(RenderWidth, RenderHeight);
  viewport(0, RenderWidth - 1, 0, RenderHeight - 1);
  ortho2(-0.5f, RenderWidth - 0.5f, -0.5f, RenderHeight - 0.5f);
  shademodel(GOURAUD);
  RenderScene scene;
  MeshSetPatchRenderMode(255, 255, scene.picture.data(), nullptr, RenderWidth, RenderHeight,
                         Identity, Identity);
  MeshSetPatchRenderPrecision(1);
  std::vector<uint32_t> screen(size_t(RenderWidth) * RenderHeight);
  for (auto _ : state) {
    MeshDrawAllPatches(scene.drawn, MESH_DRAW_ALL | MESH_DRAW_RENDER, scene.texture);
    lrectread(0, 0, RenderWidth - 1, RenderHeight - 1, screen.data());
    benchmark::DoNotOptimize(screen.data());
  }
  MeshResetPatchRender();
  state.SetItemsProcessed(state.iterations() * RenderWidth * RenderHeight);
}
BENCHMARK(BM_MeshRender)->Unit(benchmark::kMillisecond);

#ifdef ZELKO_OPENCV
// The texture position of every screen pixel: each patch's grid cells, whose drawn corners
// sit on a regular lattice, interpolated bilinearly between the texture grid's points.
void InterpolatedMap(const RenderScene& scene, cv::Mat& mapX, cv::Mat& mapY) {
  mapX.create(RenderHeight, RenderWidth, CV_32F);
  mapY.create(RenderHeight, RenderWidth, CV_32F);
  const int32_t s = scene.drawn->PatchStepS, t = scene.drawn->PatchStepT;
  const float cellW = float(RenderWidth - 1) / float(RenderPatches * (s - 1));
  const float cellH = float(RenderHeight - 1) / float(RenderPatches * (t - 1));
  for (int y = 0; y < RenderHeight; ++y)
    for (int x = 0; x < RenderWidth; ++x) {
      const float gx = float(x) / cellW, gy = float(y) / cellH;
      const int cx = std::min(int(gx), RenderPatches * (s - 1) - 1);
      const int cy = std::min(int(gy), RenderPatches * (t - 1) - 1);
      const float u = gx - float(cx), v = gy - float(cy);
      const int px = cx / (s - 1), py = cy / (t - 1), c = cx % (s - 1), r = cy % (t - 1);
      const auto* patch = meshfix::PatchNumber(scene.texture, py * RenderPatches + px + 1);
      const float* g = patch->p_vertices;
      auto at = [&](int rr, int cc, int k) { return g[3 * (rr * s + cc) + k]; };
      float out[2];
      for (int k = 0; k < 2; ++k) {
        const float b = at(r, c, k) + u * (at(r, c + 1, k) - at(r, c, k));
        const float tp = at(r + 1, c, k) + u * (at(r + 1, c + 1, k) - at(r + 1, c, k));
        out[k] = b + v * (tp - b);
      }
      mapX.at<float>(y, x) = out[0];
      mapY.at<float>(y, x) = out[1];
    }
}

void BM_MeshCvRemap(benchmark::State& state) {
  cv::setNumThreads(1);
  RenderScene scene;
  cv::Mat mapX, mapY, out;
  InterpolatedMap(scene, mapX, mapY);
  const cv::Mat source(RenderHeight, RenderWidth, CV_8UC3, scene.picture.data());
  for (auto _ : state) {
    cv::remap(source, out, mapX, mapY, cv::INTER_NEAREST, cv::BORDER_CONSTANT);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetItemsProcessed(state.iterations() * RenderWidth * RenderHeight);
}
BENCHMARK(BM_MeshCvRemap)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
