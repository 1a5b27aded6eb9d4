// The filter chain and its kernels. Matrix filters of whole cells sum in integers (see
// filter_matrix.cpp); the others sum shifted copies of the picture in the software
// accumulation buffer, one pass per non-zero cell; the graphics path computes the same
// bytes in memory, with the software path's border (no term where the source lies outside).
#include "effects/filter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "imgproc/ip_filters.h"
#include "imgproc/mp.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"
#include "frames/memory.h"

FilterStruct FilterEdge1, FilterEdge2;
uint8_t* FilteredBuffer = nullptr;
int32_t FilterChangeFlag = 1;

namespace {

size_t frameBytes() { return size_t(FrameWidth) * size_t(FrameHeight) * 3; }

bool bypassed(const FilterStruct* f) { return f->lumBypass || f->chrBypass; }

// After the operation: the bypassed bytes of the converted input into result, and result back
// to RGB into target.
void bypassRestore(const uint8_t* yuv, uint8_t* result, uint8_t* target, const FilterStruct* f) {
  size_t n = size_t(FrameWidth) * size_t(FrameHeight);
  for (size_t p = 0; p < n; ++p) {
    if (f->chrBypass) {
      result[p * 3] = yuv[p * 3];
      result[p * 3 + 2] = yuv[p * 3 + 2];
    }
    if (f->lumBypass) result[p * 3 + 1] = yuv[p * 3 + 1];
  }
  IP_RGB_Buffer(result, target, 24);
}

// The edge kernels as rows of the first index, three values of the second index each.
struct EdgePair {
  int8_t one[3][3], two[3][3];
};
const EdgePair SobelKernels[3] = {
    {{{1, 0, -1}, {2, 0, -2}, {1, 0, -1}}, {{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}}},
    {{{2, 1, 0}, {1, 0, -1}, {0, -1, -2}}, {{0, 1, 2}, {-1, 0, 1}, {-2, -1, 0}}},
    {{{0, -1, -2}, {1, 0, -1}, {2, 1, 0}}, {{2, 1, 0}, {1, 0, -1}, {0, -1, -2}}},
};
const EdgePair PrewittKernels[3] = {
    {{{1, 0, -1}, {1, 0, -1}, {1, 0, -1}}, {{1, 1, 1}, {0, 0, 0}, {-1, -1, -1}}},
    {{{1, 1, 0}, {1, 0, -1}, {0, -1, -1}}, {{0, 1, 1}, {-1, 0, 1}, {-1, -1, 0}}},
    {{{0, -1, -1}, {1, 0, -1}, {1, 1, 0}}, {{1, 1, 0}, {1, 0, -1}, {0, -1, -1}}},
};

void loadEdge(FilterStruct& f, const int8_t k[3][3]) {
  std::memset(&f, 0, sizeof f);
  f.size = 3;
  f.enable = 1;
  f.gain = 100.0f;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) f.matrix[4 + a][4 + b] = float(k[a][b]);
}

void edges(uint8_t* buffer, uint8_t* out, const FilterStruct* f, const EdgePair* table, int32_t type) {
  if (type < 0 || type > 2) {
    std::printf("Error in Edge Detection Type\n");
  } else {
    loadEdge(FilterEdge1, table[type].one);
    loadEdge(FilterEdge2, table[type].two);
  }
  if (FrameD == nullptr || FrameE == nullptr) return;
  if (bypassed(f)) IP_YUV_Buffer(buffer, buffer);
  size_t n = frameBytes();
  std::memcpy(FrameD, buffer, n);
  FilterMatrix(buffer, FrameD, &FilterEdge1);
  std::memcpy(FrameE, buffer, n);
  FilterMatrix(buffer, FrameE, &FilterEdge2);
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t(std::min(255, FrameD[i] + FrameE[i]));
  if (bypassed(f)) bypassRestore(buffer, out, out, f);
}

}  // namespace

bool FilterSizeValid(int32_t size) { return size >= 3 && size <= 11 && size % 2 == 1; }

void FilterMatrixSW(const uint8_t*, uint8_t* buffer, const FilterStruct* f) {
  if (!FilterSizeValid(f->size) || IP_AcbufBuffer == nullptr) return;
  bool bypass = bypassed(f);
  if (bypass && FrameH == nullptr) return;
  if (bypass) IP_YUV_Buffer(buffer, buffer);
  uint8_t* result = bypass ? FrameH : buffer;
  if (FilterMatrixWhole(buffer, result, f)) {
    if (bypass) bypassRestore(buffer, FrameH, buffer, f);
    return;
  }
  IP_acbuf(IP_AC_CLEAR, 0.0f, nullptr);
  int32_t h = f->size / 2;
  for (int32_t b = 0; b < f->size; ++b)
    for (int32_t a = 0; a < f->size; ++a) {
      float c = f->matrix[5 + a - h][5 + b - h];
      if (c != 0.0f) IP_acbuf_offset(IP_AC_ACCUMULATE, c, buffer, a - h, b - h);
    }
  IP_acbuf(IP_AC_MULT, f->gain / 100.0f, nullptr);
  if (!bypass) {
    IP_acbuf(IP_AC_RETURN, 1.0f, buffer);
    return;
  }
  IP_acbuf(IP_AC_RETURN, 1.0f, FrameH);
  bypassRestore(buffer, FrameH, buffer, f);
}

// The graphics accumulation buffer's pixels, computed in memory.
void FilterMatrixHW(const uint8_t* in, uint8_t* buffer, const FilterStruct* f) { FilterMatrixSW(in, buffer, f); }

void FilterMatrix(const uint8_t* in, uint8_t* buffer, const FilterStruct* f) {
  if (GraphicsAcbuf) FilterMatrixHW(in, buffer, f);
  else FilterMatrixSW(in, buffer, f);
}

void FilterProcInvert(uint8_t* buffer, uint8_t* out, const FilterStruct* f) {
  if (bypassed(f)) IP_YUV_Buffer(buffer, buffer);
  size_t n = frameBytes();
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t(255 - buffer[i]);
  if (bypassed(f)) bypassRestore(buffer, out, out, f);
}

void FilterProcRect(uint8_t* buffer, uint8_t* out, const FilterStruct* f) {
  if (bypassed(f)) IP_YUV_Buffer(buffer, buffer);
  IP_Channel_Rect_Filter(buffer, std::min(f->boxWidth, FilterRectMax), std::min(f->boxHeight, FilterRectMax),
                         IP_RED | IP_GREEN | IP_BLUE, out, 24);
  if (bypassed(f)) bypassRestore(buffer, out, out, f);
}

void FilterProcSobel(uint8_t* buffer, uint8_t* out, const FilterStruct* f) {
  edges(buffer, out, f, SobelKernels, f->sobelEdge);
}

void FilterProcPrewitt(uint8_t* buffer, uint8_t* out, const FilterStruct* f) {
  edges(buffer, out, f, PrewittKernels, f->prewittEdge);
}

void FilterProcMedian(uint8_t*, uint8_t*, const FilterStruct*) {}

namespace {

// The mix of every pair of filtered and input bytes, from the two tables; set before the fork,
// then each worker looks up its own pixels.
uint8_t MixPairs[256][256];

void mixFork(const uint8_t* in, const uint8_t* filtered, uint8_t* out) {
  int32_t offset = 0, pixels = 0;
  MpForkInfo(&offset, &pixels);
  const size_t begin = size_t(offset) * 3, end = begin + size_t(pixels) * 3;
  for (size_t i = begin; i < end; ++i) out[i] = MixPairs[filtered[i]][in[i]];
}

}  // namespace

void FilterApplyEffect(const uint8_t* in, const uint8_t* filtered, uint8_t* out) {
  float e = FilterEffect.FloatValue;
  size_t n = frameBytes();
  if (e == 0.0f) {
    if (out != in) std::memmove(out, in, n);
    return;
  }
  if (e == 100.0f) {
    if (out != filtered) std::memmove(out, filtered, n);
    return;
  }
  float F[256], I[256];
  for (int v = 0; v < 256; ++v) {
    F[v] = float(v) * e / 100.0f;
    I[v] = float(v) * (1.0f - e / 100.0f);
  }
  const bool clamp = e < 0.0f || e > 100.0f;
  for (int f = 0; f < 256; ++f)
    for (int i = 0; i < 256; ++i) {
      float s = F[f] + I[i];
      if (clamp) s = std::clamp(s, 0.0f, 255.0f);
      MixPairs[f][i] = uint8_t(int32_t(s));
    }
  MpForkVar(mixFork, FrameWidth * FrameHeight, 3, in, filtered, out);
}

namespace {

// The enabled filters of group over FilteredBuffer, which holds the picture.
void chain(const uint8_t* in, struct FilterGroup* group) {
  size_t n = frameBytes();
  for (FilterStruct& f : group->filter) {
    if (!f.enable) continue;
    if (f.type == FilterTypeMatrixFilter) {
      FilterMatrix(in, FilteredBuffer, &f);
    } else if (f.type == FilterTypeProcessor) {
      void (*run)(uint8_t*, uint8_t*, const FilterStruct*) = nullptr;
      switch (f.processor) {
        case FilterInvert: run = FilterProcInvert; break;
        case FilterRect: run = FilterProcRect; break;
        case FilterSobel: run = FilterProcSobel; break;
        case FilterPrewitt: run = FilterProcPrewitt; break;
        default: break;
      }
      if (run == nullptr || FrameG == nullptr) continue;
      run(FilteredBuffer, FrameG, &f);
      std::memcpy(FilteredBuffer, FrameG, n);
    } else {
      std::printf("Error in Filter Type\n");
    }
  }
}

}  // namespace

void Filter(const uint8_t* in, uint8_t* out, struct FilterGroup* group) {
  if (FilteredBuffer == nullptr || group == nullptr) return;
  CursorChange(0);
  std::memmove(FilteredBuffer, in, frameBytes());
  chain(in, group);
  FilterApplyEffect(in, FilteredBuffer, out);
  FilterChangeFlag = 0;
  CursorChange(1);
}

void FilterTile(const uint8_t* in, uint8_t* out, struct FilterGroup* group) {
  if (Tiles == 0 || TileCurrent == 2) {
    Filter(in, out, group);
    return;
  }
  if (FilteredBuffer == nullptr || group == nullptr) return;
  // The tile's pixels are those of the whole frame filtered in memory; the tile shows a part of
  // the frame, so only that part of out is taken.
  std::memmove(FilteredBuffer, in, frameBytes());
  chain(in, group);
  int32_t w = FrameWidth, h = FrameHeight, x0 = 0, y0 = 0, x1 = w, y1 = h;
  if (TileCurrent >= 3 && TileCurrent <= 6) {
    int q = TileCurrent - 3;  // bottom left, bottom right, top left, top right
    x0 = (q & 1) ? w / 2 : 0;
    x1 = (q & 1) ? w : w / 2;
    y0 = (q & 2) ? h / 2 : 0;
    y1 = (q & 2) ? h : h / 2;
  } else if (TileCurrent == 1) {
    x0 = std::clamp(int32_t(TilePanX) / 4 * 4, 0, w);
    y0 = std::clamp(int32_t(TilePanY), 0, h);
    x1 = std::min(w, x0 + w / 2);
    y1 = std::min(h, y0 + h / 2);
  }
  for (int32_t y = y0; y < y1; ++y)
    std::memcpy(out + (size_t(y) * size_t(w) + size_t(x0)) * 3,
                FilteredBuffer + (size_t(y) * size_t(w) + size_t(x0)) * 3, size_t(x1 - x0) * 3);
  FilterChangeFlag = 0;
}
