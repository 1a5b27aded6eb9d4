// bench-libs: zelko_cliplib
// The clip-library browser on a catalogue of 10,000 clip entries in list mode: one page back
// (which lays the list out once per line it steps) against one refresh (the table rebuilt
// from the entry tree and laid out once).
#include <benchmark/benchmark.h>

#include "cliplib/catalogEntry.h"
#include "cliplib/displayManager.h"
#include "cliplib/videoEntry.h"
#include "platform/irisgl/gl.h"

namespace {

constexpr int kEntries = 10000;

CatalogEntry* bigCatalog() {
  irisgl::setScreenSize(1280, 1024);
  auto* c = new CatalogEntry;
  c->ref();
  for (int i = 0; i < kEntries; ++i) {
    auto* e = new VideoEntry;
    e->clip = MoClipPointer(PbUId());
    c->addChild(e);
  }
  c->expanded = 1;
  c->getDisplay()->setDisplayMode(0);
  return c;
}

void BM_PageBack(benchmark::State& state) {
  CatalogEntry* c = bigCatalog();
  DisplayManager* d = c->getDisplay();
  DisplayManager::bell = [] {};
  d->setFirstDisplayedLine(kEntries / 2);
  for (auto _ : state) {
    if (d->getFirstDisplayedLine() < 100) {
      state.PauseTiming();
      d->setFirstDisplayedLine(kEntries / 2);
      state.ResumeTiming();
    }
    d->move(nullptr, 0);
  }
  DisplayManager::bell = nullptr;
  c->unref();
}
BENCHMARK(BM_PageBack)->Unit(benchmark::kMicrosecond);

void BM_Refresh(benchmark::State& state) {
  CatalogEntry* c = bigCatalog();
  DisplayManager* d = c->getDisplay();
  d->setFirstDisplayedLine(kEntries / 2);
  for (auto _ : state) {
    d->refresh();
    benchmark::DoNotOptimize(d->getNbEntries());
  }
  c->unref();
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMicrosecond);

}  // namespace
