// bench-libs: zelko_model
// Writing and reading a record stream of 100,000 small objects, a tenth of them shared.
#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

#include "model/po_container.h"
#include "model/po_stream.h"

namespace {

// Times writing a set of reference-counted strings into memory, and reading the same bytes back
// into objects. Both benchmarks build the set and use one writer; the reader makes its bytes once,
// before its timed loop. Items processed count distinct strings, 100,000 a pass, though 110,000
// pointers go through the stream.
constexpr int kObjects = 100000;

struct Objects {
  std::vector<PoString*> strings;
  Objects() {
    for (int i = 0; i < kObjects; ++i) {
      strings.push_back(new PoString("clip name"));
      strings.back()->ref();
      if (i % 10 == 0) strings.back()->ref();  // a second holder: written once, then referenced
    }
  }
  ~Objects() {
    for (PoString* s : strings) {
      // Every tenth string holds two references, so it needs two releases; the count is read
      // before either of them.
      if (s->nrefs() > 1) s->unref();
      s->unref();
    }
  }
};

std::string writeAll(const Objects& objs) {
  PoDeviceMemory dev(4096, 4096);
  {
    // The inner scope destroys the output before dev is copied, so anything its destructor still
    // writes is included.
    PoOutput out(dev);
    for (int i = 0; i < kObjects; ++i) {
      out.put(objs.strings[i]);
      if (i % 10 == 0) out.put(objs.strings[i]);
    }
  }
  return std::string(dev.data(), dev.data() + dev.size());
}

void BM_WriteStream(benchmark::State& state) {
  Objects objs;
  for (auto _ : state) benchmark::DoNotOptimize(writeAll(objs));
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_WriteStream)->Unit(benchmark::kMillisecond);

void BM_ReadStream(benchmark::State& state) {
  Objects objs;
  std::string bytes = writeAll(objs);
  for (auto _ : state) {
    std::istringstream is(bytes);
    std::vector<PoString*> got;
    got.reserve(kObjects + kObjects / 10);
    {
      PoInput in(is);
      while (!in.eof()) {
        PoString* s = nullptr;
        in >> s;
        if (!s) break;
        got.push_back(s);
      }
    }
    // A shared string is in got twice, and each entry gives up one reference.
    for (PoString* s : got) s->unref();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ReadStream)->Unit(benchmark::kMillisecond);

}  // namespace
