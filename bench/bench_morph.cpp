// bench-libs: zelko_warp
// Going to a frame in the morph module: the channel tree evaluated, the four keyed meshes
// moved along their key curves and the auto mesh blended, for six locked 10 x 10-patch meshes
// with 10 shape keys each, against one such mesh moved to a key position by the mesh library
// alone. The aim: within eight times the one mesh.
// Building a texture in memory: a 2048 x 1556 film frame sampled 10-bit nearest into a
// 1024 x 512 texture without the border, against OpenCV's nearest-pixel resize of the same
// picture to the same size. The aim: within 1.5 times the resize.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "tests/warp/mesh/mesh_fixture.h"
#include "tests/warp/mesh/mesh_rings.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/morf.h"
#include "warp/morf_texture.h"
#include "imgproc/ip.h"
#include "platform/bytes/pixel.h"
#include "zevezazave/frameGeometry.h"

#ifdef ZELKO_OPENCV
#include <opencv2/imgproc.hpp>
#endif
#include <vector>

namespace {

constexpr int Quilt = 10, Keys = 10, FramesPerKey = 10;

// Every vertex and tangent of the mesh displaced for key k.
void Shape(MeshMesh* mesh, int k, int m) {
  for (MeshElement* head : {mesh->vertices.Head, mesh->tangents.Head})
    for (MeshElement* e = head; e != nullptr; e = e->next) {
      float* p = e->type == MESH_VERTEX ? static_cast<MeshVertex*>(e)->Point : static_cast<MeshTangent*>(e)->Point;
      p[0] += 0.01f * std::sin(float(k + m) + p[1]);
      p[1] += 0.01f * std::cos(float(k) * 0.7f + p[0]);
    }
}

struct Morph {
  Morph() {
    MorfMain = MorfOpen();
    meshfix::Quilt(MorfMain->Meshes[0], Quilt, Quilt);
    for (int k = 0; k < Keys; ++k) {
      MorfFrameNumeric.Value = 1 + k * FramesPerKey;
      for (int m = 0; m <= 3; ++m) {
        Shape(MorfMain->Meshes[m], k, m);
        MorfSetShapeKey(MorfMain->Anim.Mesh[m].Shapes);
      }
    }
  }
  ~Morph() {
    MorfClose(&MorfMain);
    meshfix::FreeAllMeshes();
  }
};

// A single mesh of the same size and keys.
struct Single {
  MeshMesh* mesh;
  Single() {
    mesh = MeshCreateMesh();
    meshfix::Quilt(mesh, Quilt, Quilt);
    for (int k = 0; k < Keys; ++k) {
      Shape(mesh, k, 0);
      MeshInsertKeyBeforeGlobal(mesh, MESH_VERTEX, k);
      MeshInsertKeyBeforeGlobal(mesh, MESH_TANGENT, k);
    }
  }
  ~Single() { meshfix::FreeAllMeshes(); }
};

// The frames and key positions visited, one per iteration.
float Frame(int64_t n) { return 1.0f + float(n % ((Keys - 1) * FramesPerKey)) + 0.37f; }

void BM_MorfGotoFrame(benchmark::State& state) {
  Morph morph;
  int64_t n = 0;
  for (auto _ : state) {
    MorfGotoFrame(Frame(n++));
    benchmark::DoNotOptimize(static_cast<MeshVertex*>(MorfMain->Meshes[MorfAuto]->vertices.Tail)->Point[0]);
  }
}
BENCHMARK(BM_MorfGotoFrame);

void BM_MeshInterpolateKey(benchmark::State& state) {
  Single single;
  int64_t n = 0;
  for (auto _ : state) {
    MeshInterpolateKey(single.mesh, (Frame(n++) - 1.0f) / FramesPerKey, MESH_CURVE);
    benchmark::DoNotOptimize(static_cast<MeshTangent*>(single.mesh->tangents.Tail)->Point[0]);
  }
}
BENCHMARK(BM_MeshInterpolateKey);

constexpr int FilmW = 2048, FilmH = 1556, TexW = 1024, TexH = 512;

// A film frame of varied bytes and the accumulator memory the texels go into.
struct Film {
  std::vector<uint8_t> picture;
  std::vector<int32_t> acbuf;
  Film() : picture(px::rowBytes(FilmW, 24) * FilmH), acbuf(size_t(TexW) * TexH) {
    uint32_t s = 1;
    for (uint8_t& b : picture) b = uint8_t((s = s * 1103515245u + 12345u) >> 16);
  }
};

void BM_MorfTexBuild(benchmark::State& state) {
  Film film;
  FrameWidth = FilmW, FrameHeight = FilmH, FrameDepth = 3;
  FrameBufferSize = FilmW * FilmH * 4;
  IP_AcbufBuffer = film.acbuf.data();
  MorfMain = MorfOpen();
  MorfCurrent = MorfMain;
  MorfMain->TextureRepeat = 1;
  MorfMain->FieldMode = 0;
  MorfTexParamRecord layout{};
  MorfTexLayout(TexW, TexH, &layout);
  for (auto _ : state) benchmark::DoNotOptimize(MorfTexBuild(MorfTexBack, 3, film.picture.data(), nullptr, &layout));
  state.SetItemsProcessed(int64_t(state.iterations()) * TexW * TexH);
  MorfClose(&MorfMain);
  meshfix::FreeAllMeshes();
  IP_AcbufBuffer = nullptr;
}
BENCHMARK(BM_MorfTexBuild)->Unit(benchmark::kMillisecond);

// The sampling alone, without the texture's definition (its upload to the graphics layer).
void BM_MorfTexSample(benchmark::State& state) {
  Film film;
  FrameWidth = FilmW, FrameHeight = FilmH, FrameDepth = 3;
  FrameBufferSize = FilmW * FilmH * 4;
  IP_AcbufBuffer = film.acbuf.data();
  MorfMain = MorfOpen();
  MorfCurrent = MorfMain;
  MorfMain->TextureRepeat = 1;
  MorfMain->FieldMode = 0;
  MorfTexParamRecord layout{};
  MorfTexLayout(TexW, TexH, &layout);
  for (auto _ : state) benchmark::DoNotOptimize(MorfTexSample(3, film.picture.data(), nullptr, &layout));
  state.SetItemsProcessed(int64_t(state.iterations()) * TexW * TexH);
  MorfClose(&MorfMain);
  meshfix::FreeAllMeshes();
  IP_AcbufBuffer = nullptr;
}
BENCHMARK(BM_MorfTexSample)->Unit(benchmark::kMillisecond);

#ifdef ZELKO_OPENCV
void BM_CvResizeNearest(benchmark::State& state) {
  Film film;
  cv::setNumThreads(1);
  const cv::Mat in(FilmH, FilmW, CV_8UC3, film.picture.data(), px::rowBytes(FilmW, 24));
  cv::Mat out;
  for (auto _ : state) {
    cv::resize(in, out, cv::Size(TexW, TexH), 0, 0, cv::INTER_NEAREST);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * TexW * TexH);
}
BENCHMARK(BM_CvResizeNearest)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
