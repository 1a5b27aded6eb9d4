// Point-sampled zoom: every output pixel is a copy of one input pixel, found by 8.8 fixed-point
// steps; no filtering. The output rows are split over the workers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "imgproc/ip.h"
#include "imgproc/ip_loops.h"
#include "imgproc/mp.h"

namespace {

// The workers write rows that other workers may still have to read when the frames overlap: an
// overlapping source is copied first.
const uint8_t* unaliased(const void* source, size_t sourceBytes, const void* destination, size_t destinationBytes,
                         std::vector<uint8_t>& copy) {
  auto s = reinterpret_cast<uintptr_t>(source), d = reinterpret_cast<uintptr_t>(destination);
  auto* bytes = static_cast<const uint8_t*>(source);
  if (s + sourceBytes <= d || d + destinationBytes <= s) return bytes;
  copy.assign(bytes, bytes + sourceBytes);
  return copy.data();
}

template <size_t Bytes>
inline void copyPixel(uint8_t* __restrict out, const uint8_t* __restrict in) {
  memcpy(out, in, Bytes);
}

template <size_t Bytes>
IP_LOOP_TARGETS void halveRow(const uint8_t* __restrict in, uint8_t* __restrict out, size_t w2) {
  for (size_t x = 0; x < w2; ++x) copyPixel<Bytes>(out + x * Bytes, in + 2 * x * Bytes);
}

template <size_t Bytes>
void HalveFork(const uint8_t* src, int32_t w1, uint8_t* dst) {
  int32_t first, rows;
  MpForkInfo(&first, &rows);
  size_t w2 = size_t(w1) / 2, srcRow = size_t(w1) * Bytes;
  for (size_t y = size_t(first); y < size_t(first) + size_t(rows); ++y)
    halveRow<Bytes>(src + 2 * y * srcRow, dst + y * w2 * Bytes, w2);
}

// The columns of a row as runs of output pixels whose source bytes lie inside one 64-byte
// window: each run a byte permute of the window, for processors with byte permutes over 512-bit
// vectors. A run starts its window at its first source pixel, or, near the end of the row, at
// the row's last 64 bytes, so that no window passes the row.
struct Gather {
  struct Run {
    uint32_t from;    // source byte of the window's start
    uint32_t pixels;  // output pixels of the run
  };
  std::vector<Run> runs;
  std::vector<uint8_t> indices;  // 64 a run: the window byte of each output byte
  size_t outBytes = 0;           // of an output row

  // Empty where a row is shorter than a window.
  Gather(const std::vector<size_t>& columns, size_t bytes, size_t rowBytes) : outBytes(columns.size() * bytes) {
    if (rowBytes < 64) return;
    const size_t most = 64 / bytes;
    for (size_t c = 0; c < columns.size();) {
      size_t from = std::min(columns[c], rowBytes - 64), k = 0;
      while (c + k < columns.size() && k < most && columns[c + k] + bytes - from <= 64) ++k;
      runs.push_back({uint32_t(from), uint32_t(k)});
      indices.resize(indices.size() + 64, 0);
      uint8_t* index = indices.data() + indices.size() - 64;
      for (size_t j = 0; j < k; ++j)
        for (size_t b = 0; b < bytes; ++b) index[j * bytes + b] = uint8_t(columns[c + j] + b - from);
      c += k;
    }
  }
};

#if defined(__x86_64__)
// A row `in` sampled into `out`, each window of the row `ahead` asked for as the same window of
// this row is permuted: spread over the work, the requests keep the memory busy without the
// stall a whole row's requests at once would make. Each run stores all 64 bytes, the bytes past
// its pixels overwritten by the next runs, except near the row's end, where the store is masked
// to the run's own bytes.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void gatherRow(const uint8_t* in, const uint8_t* ahead,
                                                                        uint8_t* out, const Gather* g, size_t bytes) {
  const uint8_t* index = g->indices.data();
  size_t at = 0;
  for (const Gather::Run& run : g->runs) {
    __builtin_prefetch(ahead + run.from);
    __builtin_prefetch(ahead + run.from + 63);
    __m512i window = _mm512_loadu_si512(in + run.from);
    __m512i chosen = _mm512_maskz_permutexvar_epi8(~__mmask64(0), _mm512_loadu_si512(index), window);
    size_t length = run.pixels * bytes;
    if (at + 64 <= g->outBytes)
      _mm512_storeu_si512(out + at, chosen);
    else
      _mm512_mask_storeu_epi8(out + at, length == 64 ? ~__mmask64(0) : (__mmask64(1) << length) - 1, chosen);
    at += length;
    index += 64;
  }
}
#endif

struct Resize {
  const uint8_t* src;
  size_t srcRow;
  uint64_t stepY;
  size_t w2;
  size_t outRow;                 // bytes of an output row, padding included
  const size_t* columns;         // byte offset in a source row of each output column
  size_t wide;                   // leading columns that may be copied four bytes at a time
  uint8_t* out;
  const Gather* gather;          // null where the rows are copied pixel by pixel
};

// Every cache line of the next row sampled is asked for while this one is copied: a row is a
// short run, too short for the processor's own prefetch to reach full speed before it ends.
inline void prefetchRow(const uint8_t* row, size_t bytes) {
  for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(row + at);
}

// The first `wide` pixels of a 24-bit row go four bytes at a time, the fourth overwritten by
// the next pixel: the caller keeps the last pixel of the row and any whose fourth source byte
// would pass the source row out of them.
template <size_t Bytes>
IP_LOOP_TARGETS void sampleRow(const uint8_t* __restrict in, uint8_t* __restrict out, const size_t* __restrict columns,
                               size_t w2, size_t wide) {
  size_t column = 0;
  if constexpr (Bytes == 3)
    for (; column < wide; ++column) {
      uint32_t word;
      memcpy(&word, in + columns[column], 4);
      memcpy(out + column * 3, &word, 4);
    }
  for (; column < w2; ++column) copyPixel<Bytes>(out + column * Bytes, in + columns[column]);
}

template <size_t Bytes>
void ResizeFork(const Resize* r) {
  int32_t first, rows;
  MpForkInfo(&first, &rows);
  auto source = [r](size_t row) { return r->src + size_t((uint64_t(row) * r->stepY) >> 8) * r->srcRow; };
  const size_t end = size_t(first) + size_t(rows);
#if defined(__x86_64__)
  if (r->gather) {
    // Two rows ahead: the permutes take less time than a row takes to arrive.
    constexpr size_t Ahead = 2;
    for (size_t row = size_t(first); row < end && row < size_t(first) + Ahead; ++row)
      prefetchRow(source(row), r->srcRow);
    for (size_t row = size_t(first); row < end; ++row)
      gatherRow(source(row), source(row + Ahead < end ? row + Ahead : row), r->out + row * r->outRow, r->gather,
                Bytes);
    return;
  }
#endif
  if (rows > 0) prefetchRow(source(size_t(first)), r->srcRow);
  for (size_t row = size_t(first); row < end; ++row) {
    if (row + 1 < end) prefetchRow(source(row + 1), r->srcRow);
    sampleRow<Bytes>(source(row), r->out + row * r->outRow, r->columns, r->w2, r->wide);
  }
}

}  // namespace

void IP_Zoom_Half(const void* source, int32_t w1, int32_t h1, void* destination, int16_t pixelSize) {
  if ((pixelSize != 24 && pixelSize != 32) || w1 <= 0 || h1 <= 0) return;
  size_t bytes = pixelSize == 24 ? 3 : 4;
  auto* dst = static_cast<uint8_t*>(destination);
  std::vector<uint8_t> copy;
  const uint8_t* src = unaliased(source, size_t(w1) * bytes * size_t(h1), destination,
                                 size_t(w1 / 2) * bytes * size_t(h1 / 2), copy);
  if (pixelSize == 24)
    MpForkVar(HalveFork<3>, h1 / 2, 3, src, w1, dst);
  else
    MpForkVar(HalveFork<4>, h1 / 2, 3, src, w1, dst);
}

void IP_Zoom_Buffer(const void* source, int32_t w1, int32_t h1, int32_t w2, int32_t h2, void* destination,
                    int16_t pixelSize) {
  if (pixelSize != 24 && pixelSize != 32) return;
  if (int64_t(w1) == 2 * int64_t(w2) && int64_t(h1) == 2 * int64_t(h2)) {
    IP_Zoom_Half(source, w1, h1, destination, pixelSize);
    return;
  }
  // A zero or negative size has no pixels: nothing to step over, nothing to divide by.
  if (w1 <= 0 || h1 <= 0 || w2 <= 0 || h2 <= 0) return;
  uint64_t stepX = uint64_t(w1) * 256 / uint64_t(w2);
  uint64_t stepY = uint64_t(h1) * 256 / uint64_t(h2);
  size_t bytes = pixelSize == 24 ? 3 : 4;
  // 24-bit destination rows are padded to a multiple of 4 bytes; the padding is skipped.
  size_t outRow = size_t(w2) * bytes + (bytes == 3 ? (4 - (size_t(w2) * 3) % 4) % 4 : 0);
  std::vector<size_t> columns(static_cast<size_t>(w2));
  uint64_t x = 0;
  for (size_t column = 0; column < columns.size(); ++column, x += stepX) columns[column] = size_t(x >> 8) * bytes;
  std::vector<uint8_t> copy;
  const uint8_t* src = unaliased(source, size_t(w1) * bytes * size_t(h1), destination, outRow * size_t(h2), copy);
  // Columns go up along the row, so the ones whose source pixel has a byte after it come first.
  size_t wide = 0;
  while (wide + 1 < columns.size() && columns[wide] + 4 <= size_t(w1) * bytes) ++wide;
  Resize r{src, size_t(w1) * bytes, stepY, size_t(w2), outRow, columns.data(), wide,
           static_cast<uint8_t*>(destination), nullptr};
#if defined(__x86_64__)
  std::optional<Gather> gather;
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi")) {
    gather.emplace(columns, bytes, size_t(w1) * bytes);
    if (!gather->runs.empty()) r.gather = &*gather;
  }
#endif
  if (bytes == 3)
    MpForkVar(ResizeFork<3>, h2, 1, static_cast<const Resize*>(&r));
  else
    MpForkVar(ResizeFork<4>, h2, 1, static_cast<const Resize*>(&r));
}
