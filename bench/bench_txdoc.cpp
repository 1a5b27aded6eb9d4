// bench-libs: zelko_textdoc
// Typing into a text document of 5000 characters in 50 paragraphs, with the edited range
// paginated after every character, against paginating the whole document once. Items are
// typed characters (incremental) or documents (whole).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/bench_text_kit.h"
#include "text/doc/txCursor.h"
#include "text/doc/txDoc.h"
#include "text/doc/txLayout.h"

namespace {

using namespace benchkit;

struct Document {
  TxAtt* att;
  TxRuler ruler{};
  TxDoc* doc;
  Document() {
    // The drawing callbacks stay null because these benchmarks only lay text out.
    TxFontKitSet(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Metrics, Instance, Release,
                 nullptr);
    att = TxAttMake();
    TxRulerInit(&ruler);
    doc = TxDocMake(att, &ruler, "Bench", 10, 0, {0, 0, 0});
    for (int p = 0; p < 50; ++p) {
      for (int w = 0; w < 20; ++w)
        for (char c : std::string("abcd ")) TxCharInsert(doc, c);
      // No break follows the last paragraph, so 49 breaks give 50 paragraphs and no empty one at
      // the end.
      if (p < 49) TxParaInsert(doc);
    }
    TxDocPaginateAll(doc);
  }
  ~Document() {
    // The document was made with att and ruler, so it is killed before them.
    TxDocKill(doc);
    TxRulerEmpty(&ruler);
    TxAttKill(att);
  }
};

void BM_TypeWithRangePaginated(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration gets a fresh document, built untimed, because 1000 typed characters would
    // otherwise lengthen the text for the next one.
    auto* d = new Document;
    TxTok* at = d->doc->firstTok;
    // Stops about halfway through the 5049 inserted characters and breaks, so typing happens with
    // text on both sides.
    for (int i = 0; i < 2500; ++i) at = at->next;
    TxSetCurToken(d->doc, at);
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i) {
      TxTok* typed = TxCharInsert(d->doc, i % 6 == 5 ? ' ' : 'x');
      // The new token is both ends of the range, so the request names one character, not the whole
      // text.
      TxDocPaginate(d->doc, typed, typed);
    }
    benchmark::DoNotOptimize(d->doc->min[1]);
    state.PauseTiming();
    delete d;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TypeWithRangePaginated)->Unit(benchmark::kMillisecond);

void BM_PaginateAllOnce(benchmark::State& state) {
  Document d;
  for (auto _ : state) {
    // The constructor has already paginated this text, so each pass lays out an unchanged document
    // again.
    TxDocPaginateAll(d.doc);
    benchmark::DoNotOptimize(d.doc->min[1]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PaginateAllOnce)->Unit(benchmark::kMillisecond);

}  // namespace
