// bench-libs: zelko_warp
// The morph renders under the sanitisers take seconds each: the brief test run leaves out the
// four-sample one.
// bench-smoke: --benchmark_filter=-BM_MorfRenderTextured4
// Going to a frame in the morph module: the channel tree evaluated, the four keyed meshes
// moved along their key curves and the auto mesh blended, for six locked 10 x 10-patch meshes
// with 10 shape keys each, against one such mesh moved to a key position by the mesh library
// alone. The aim: within eight times the one mesh.
// Building a texture in memory: a 2048 x 1556 film frame sampled 10-bit nearest into a
// 1024 x 512 texture without the border, against OpenCV's nearest-pixel resize of the same
// picture to the same size. The aim: within 1.5 times the resize.
// One morph picture of a 720 x 486 frame (the front warped by a 5 x 5-patch source mesh,
// rendered and read back), textured and sampled at one sample, against OpenCV's bilinear remap
// (one thread) of the front through the map of the same warp: each within ten times the remap;
// four jittered samples within 4.5 times one.
// The morph viewer's display of the same picture with the mesh overlay (display mode 3 while
// editing), sampled at the interactive precision 0.2 and textured, against lrectwriteBuffer of
// the same frame: within 20 and 10 times it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "bench/bench_screen.h"
#include "tests/warp/mesh/mesh_fixture.h"
#include "tests/warp/mesh/mesh_rings.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/morf.h"
#include "warp/morf_render.h"
#include "warp/morf_texture.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "shell/graphics.h"
#include "base/eval.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "warp/morf_edit.h"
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
  // The texture is defined on the screen: opened here, so no iteration pays for its start.
  BenchScreenOpen(1024, 768);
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


constexpr int SdW = 720, SdH = 486, SdPatches = 5;
constexpr int SdScreenW = 1024, SdScreenH = 768;

// Where the warp takes the front's pixel (x, y) from.
void Warp(float x, float y, float* sx, float* sy) {
  *sx = x + 6.0f * std::sin(y / 60.0f) + 4.0f * std::cos(x / 90.0f);
  *sy = y + 5.0f * std::cos(x / 70.0f) - 3.0f * std::sin(y / 50.0f);
}

// A smooth front picture.
std::vector<uint8_t> SdFront() {
  std::vector<uint8_t> p(size_t(SdW) * SdH * 4, 0);
  for (int y = 0; y < SdH; ++y)
    for (int x = 0; x < SdW; ++x) {
      uint8_t* q = &p[3 * (size_t(y) * SdW + size_t(x))];
      q[0] = uint8_t(x * 255 / (SdW - 1)), q[1] = uint8_t(y * 255 / (SdH - 1));
      q[2] = uint8_t(std::lround(127.5 + 100 * std::sin(x / 40.0) * std::cos(y / 30.0)));
    }
  return p;
}

// The morph record over a 720 x 486 frame on the off-screen screen: every mesh a 5 x 5-patch
// quilt over the frame, the front source mesh moved by the warp; the front alone, rendered.
struct SdMorph {
  std::vector<uint8_t> buffers[7];
  std::vector<int32_t> accumulator;
  SdMorph(bool textured, int32_t samples) {
    BenchScreenOpen(SdScreenW, SdScreenH);
    GraphicsMaxX = SdScreenW - 1, GraphicsMaxY = SdScreenH - 1;
    FrameWidth = SdW, FrameHeight = SdH, FrameDepth = 3;
    FramePixelSize = SdW * SdH, FrameByteSize = SdW * SdH * 3, FrameBufferSize = SdW * SdH * 4;
    Tiles = 0;
    FrameBufferX = (SdScreenW - SdW) / 2, FrameBufferY = (SdScreenH - SdH) / 2;
    FrameBufferXX = int16_t(FrameBufferX + SdW - 1), FrameBufferYY = int16_t(FrameBufferY + SdH - 1);
    TileInit();
    GraphicsAcbuf = 1, GraphicsRGB = 1, GraphicsVersion = 3, GraphicsPixelAspectRatio = 1;
    uint8_t** roles[] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameL, &FrameM};
    for (size_t i = 0; i < std::size(roles); ++i) {
      buffers[i].assign(size_t(FrameBufferSize), 0);
      *roles[i] = buffers[i].data();
    }
    buffers[0] = SdFront();
    FrameA = buffers[0].data();
    buffers[6].assign(size_t(FrameBufferSize), 0);
    IP_Buffer = buffers[6].data();
    accumulator.assign(size_t(FramePixelSize) * 4, 0);
    IP_AcbufBuffer = accumulator.data();
    MorfMain = MorfOpen();
    MorfCurrent = MorfMain;
    meshfix::Quilt(MorfMain->Meshes[0], SdPatches, SdPatches);
    for (MeshMesh* mesh : MorfMain->Meshes) meshfix::PlaceQuilt(mesh, 0, 0, SdW - 1, SdH - 1);
    MeshMesh* source = MorfMain->Meshes[MorfFrontSrc];
    for (MeshElement* head : {source->vertices.Head, source->tangents.Head})
      for (MeshElement* e = head; e != nullptr; e = e->next) {
        float* p = e->type == MESH_VERTEX ? static_cast<MeshVertex*>(e)->Point : static_cast<MeshTangent*>(e)->Point;
        Warp(p[0], p[1], &p[0], &p[1]);
      }
    MorfRecord* r = MorfMain;
    r->ClipSelect = 0, r->FrontLayerMode = 1, r->BackLayerMode = 0, r->MatteLayerMode = 0;
    r->TextureRender = textured ? 1 : 0, r->TextureRepeat = 1, r->Samples = samples;
    MorfRendering = 1;
    MorfTexDefine(MorfTextureXResNumeric.Max, MorfTextureYResNumeric.Max);
  }
  ~SdMorph() {
    MorfRendering = 0;
    MorfClose(&MorfMain);
    meshfix::FreeAllMeshes();
    IP_Buffer = nullptr, IP_AcbufBuffer = nullptr;
  }
};

void MorfRender(benchmark::State& state, bool textured, int32_t samples) {
  SdMorph morph(textured, samples);
  for (auto _ : state) benchmark::DoNotOptimize(MorfRenderAcbuf(FrameD));
  state.SetItemsProcessed(int64_t(state.iterations()) * SdW * SdH);
}
void BM_MorfRenderTextured(benchmark::State& state) { MorfRender(state, true, 1); }
void BM_MorfRenderSampled(benchmark::State& state) { MorfRender(state, false, 1); }
void BM_MorfRenderTextured4(benchmark::State& state) { MorfRender(state, true, 4); }
BENCHMARK(BM_MorfRenderTextured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MorfRenderSampled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MorfRenderTextured4)->Unit(benchmark::kMillisecond);

// The viewer over the frame at zoom 1, showing the picture as the operator edits.
void MorfDisplayBench(benchmark::State& state, bool textured) {
  SdMorph morph(textured, 1);
  MorfRendering = 0;
  MorfFront = FrameA;
  MorfRecord* r = MorfMain;
  r->DisplayMode = 3;
  r->TextureInteract = textured ? 1 : 0;
  r->TexturePrecision = textured ? 1.0f : 0.2f;
  MenuFrameCenterX = SdScreenW / 2, MenuFrameCenterY = SdScreenH / 2;
  static Viewer* viewer = ViewingOpen();
  ViewingSetViewer(viewer);
  viewer->DisplayFunction = MorfDisplay;
  VuSetZoom(1);
  VuSetPan(0, 0);
  for (auto _ : state) ViewingDraw(0);
  state.SetItemsProcessed(int64_t(state.iterations()) * SdW * SdH);
}
void BM_MorfDisplaySampled(benchmark::State& state) { MorfDisplayBench(state, false); }
void BM_MorfDisplayTextured(benchmark::State& state) { MorfDisplayBench(state, true); }
BENCHMARK(BM_MorfDisplaySampled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MorfDisplayTextured)->Unit(benchmark::kMillisecond);

void BM_LrectwriteBuffer(benchmark::State& state) {
  SdMorph morph(false, 1);
  GraphicsScreen();
  for (auto _ : state) lrectwriteBuffer(FrameA, 0, 24);
  state.SetItemsProcessed(int64_t(state.iterations()) * SdW * SdH);
}
BENCHMARK(BM_LrectwriteBuffer)->Unit(benchmark::kMillisecond);

#ifdef ZELKO_OPENCV
void BM_CvRemap(benchmark::State& state) {
  cv::setNumThreads(1);
  std::vector<uint8_t> front = SdFront();
  cv::Mat mapX(SdH, SdW, CV_32F), mapY(SdH, SdW, CV_32F), out;
  for (int y = 0; y < SdH; ++y)
    for (int x = 0; x < SdW; ++x) Warp(float(x), float(y), &mapX.at<float>(y, x), &mapY.at<float>(y, x));
  const cv::Mat source(SdH, SdW, CV_8UC3, front.data());
  for (auto _ : state) {
    cv::remap(source, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    benchmark::DoNotOptimize(out.data);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * SdW * SdH);
}
BENCHMARK(BM_CvRemap)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
