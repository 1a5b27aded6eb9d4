// bench-libs: zelko_desktop
// A 10,000-frame montage of 101 shots joined by 100 computed dissolves, rendered again (its
// frames released and laid again, one reference each), against a plain loop that takes and
// drops one reference on each of the same frame numbers.
#include <benchmark/benchmark.h>

#include <vector>

#include "desktop/desktop.h"
#include "model/mo_montage.h"

namespace {

std::vector<int32_t> Counts;
int32_t NextFrame = 10;

void wire() {
  ReelInit();
  ModelNeighbourHooks& m = ModelNeighbours;
  m = ModelNeighbourHooks{};
  m.incFrameRef = [](int32_t f) { ++Counts[size_t(f)]; };
  m.decFrameRef = [](int32_t f) { --Counts[size_t(f)]; };
  m.allocFreeFrame = [] {
    Counts[size_t(NextFrame)] = 1;
    return NextFrame++;
  };
  m.DissolveRenderFrame = [](DissolveTypes, ClipFrame*, ClipFrame*, float, float, ClipFrame* r) {
    r->No = ModelNeighbours.allocFreeFrame();
  };
  DesktopWireModelHooks(m);
}

// 101 shots of 104 frames over one source, 4-frame dissolves between them: 10,104 - 400
// frames, the last shot trimmed to make 10,000.
MoMontage* build(MoVSource*& source) {
  constexpr int Shots = 101, ShotLength = 104, Mix = 4;
  Counts.assign(40000, 0);
  NextFrame = 10;
  source = new MoVSource;
  source->ref();
  ClipRecord* rec = source->allocateClip(ReelHidden, Shots * ShotLength, -1, 1);
  for (int32_t i = 0; i < rec->Frames; ++i) rec->Frame[i].No = ModelNeighbours.allocFreeFrame();
  source->render(COMPUTE_MISSING);
  auto* m = new MoMontage;
  m->ref();
  MoDissolve d(Mix, DISSOLVE_BLEND, RENDER_FRAMES, nullptr);
  for (int s = 0; s < Shots; ++s) {
    long in = long(s) * ShotLength, out = in + ShotLength - 1;
    if (s == Shots - 1) out -= 104 * 101 - 400 - 10000;
    m->addShot(MoShot(MoClipPointer(source), in, out), s ? &d : nullptr);
  }
  m->render(COMPUTE_MISSING);
  return m;
}

void BM_MontageRender(benchmark::State& state) {
  wire();
  MoVSource* source = nullptr;
  MoMontage* m = build(source);
  if (m->GetLength() != 10000) state.SkipWithError("the montage is not 10,000 frames");
  for (auto _ : state) {
    m->SetZelkoClipDirtiness(CLIP_DIRTY);
    benchmark::DoNotOptimize(m->render(COMPUTE_MISSING));
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  m->unref();
  source->unref();
}
BENCHMARK(BM_MontageRender);

void BM_IncFrameRefLoop(benchmark::State& state) {
  wire();
  MoVSource* source = nullptr;
  MoMontage* m = build(source);
  ClipRecord* rec = m->getClipStructPtr(nullptr, nullptr);
  std::vector<int32_t> numbers;
  for (int32_t i = 0; i < rec->Frames; ++i) numbers.push_back(rec->Frame[i].No);
  for (auto _ : state) {
    for (int32_t f : numbers) clipstore::decFrameRef(f);
    for (int32_t f : numbers) benchmark::DoNotOptimize(clipstore::incFrameRef(f));
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  m->unref();
  source->unref();
}
BENCHMARK(BM_IncFrameRefLoop);

}  // namespace
