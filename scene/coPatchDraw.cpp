// Drawing a surface's image: quad strips over the crop box of the image, either straight over
// the pixel grid or over a tessellated vertex grid, coloured per vertex by the image's pixels
// or by a shadow matte, or textured with one colour; and the transparency table through which
// every emitted alpha goes. The image is read in place and runs of clear quads are skipped,
// since a full-resolution surface is one vertex per pixel.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "scene/coPatch.h"

float CoPatchTransparency = 0.0f;
int32_t CoPatchTransparencyOn = 0;
uint8_t CoPatchAlphaTable[256] = {};

int32_t CoPatchSetTransparency(float transparency) {
  // Not a number counts as no transparency.
  const float t = std::isnan(transparency) ? 0.0f : transparency;
  CoPatchTransparency = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
  if (t <= 0.0f) {
    CoPatchTransparencyOn = 0;
    return 1;
  }
  CoPatchTransparencyOn = 1;
  const float keep = 1.0f - t;
  for (int i = 0; i < 256; ++i) {
    const float a = std::floor(float(i) * keep + 0.5f);
    CoPatchAlphaTable[i] = uint8_t(a < 0.0f ? 0.0f : a > 255.0f ? 255.0f : a);
  }
  return t < 1.0f;
}

namespace {

uint32_t throughTable(uint32_t packed) {
  if (!CoPatchTransparencyOn) return packed;
  return (packed & 0x00FFFFFFu) | (uint32_t(CoPatchAlphaTable[packed >> 24]) << 24);
}

// Where the strips of a crop box run: grid columns startX + k * stepX (countX of them) and a
// partial column remX beyond the last when remX is not 0; strip s from row startY + s * stepY,
// stepY rows high, the last remY.
struct Layout {
  int32_t startX = 0, countX = 0, remX = 0, gridColumns = 0;
  int32_t startY = 0, countY = 0, remY = 0;
  int32_t stepX = 1, stepY = 1;

  int32_t columns() const { return countX + (remX != 0); }
  int32_t columnPixel(int32_t k) const {
    return k < countX ? startX + k * stepX : startX + (countX - 1) * stepX + remX;
  }
  int32_t lowerRow(int32_t s) const { return startY + s * stepY; }
  int32_t height(int32_t s) const { return s == countY - 1 ? remY : stepY; }
};

bool layoutOf(int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              int32_t stepX, int32_t stepY, int32_t exactRows, Layout* l) {
  if (width < 1 || height < 1 || x1 < 0 || x1 > x2 || x2 >= width || y1 < 0 || y1 > y2 ||
      y2 >= height || stepX < 1 || stepY < 1)
    return false;
  if (CoPatchComputeSpanX(width, x1, x2, stepX, &l->startX, &l->countX, &l->remX,
                          &l->gridColumns) < 0 ||
      CoPatchComputeSpanY(height, y1, y2, stepY, exactRows, &l->startY, &l->countY, &l->remY) <
          0)
    return false;
  if (l->remY == 0) l->remY = stepY;
  l->stepX = stepX;
  l->stepY = stepY;
  return true;
}

// The grid points of a tessellated surface under a layout: the first point of the crop box,
// the grid's width, and the grid rows of each strip.
struct GridWalk {
  size_t first = 0, columns = 0;
  bool exact = false;
  int32_t startRow = 0;
  // Grid row of strip s's lower and upper edges.
  int32_t lower(const Layout& l, int32_t s) const {
    return exact ? l.lowerRow(s) : startRow + s;
  }
  int32_t upper(const Layout& l, int32_t s) const {
    return exact ? l.lowerRow(s) + l.height(s) : startRow + s + 1;
  }
  size_t point(int32_t row, int32_t k) const { return size_t(row) * columns + first + size_t(k); }
};

// The grid of a mesh drawing: the full-resolution grid (stepX 1) with exactRows, otherwise
// the quick grid at stepX with rows at the same step. False when the crop box's points are not
// all on that grid.
bool gridOf(const Layout& l, int32_t width, int32_t height, int32_t exactRows, GridWalk* g) {
  int32_t columns = 0, rows = 0;
  g->exact = exactRows != 0;
  if (g->exact) {
    if (l.stepX != 1) return false;
    columns = width, rows = height;
    g->startRow = l.startY;
    g->first = size_t(l.startX);
  } else {
    if (l.stepY != l.stepX || CoPatchComputeSize(width, height, l.stepX, &columns, &rows) < 0)
      return false;
    g->startRow = l.startY / l.stepY;
    g->first = size_t(l.startX / l.stepX);
  }
  g->columns = size_t(columns);
  if (l.gridColumns != columns || g->first + size_t(l.columns()) > size_t(columns)) return false;
  return l.countY == 0 || g->upper(l, l.countY - 1) < rows;
}

// Colour and clearness of the image or of the shadow matte at a pixel.
struct ImageSource {
  const uint8_t* image;
  size_t width;
  const uint8_t* at(int32_t x, int32_t y) const {
    return image + (size_t(y) * width + size_t(x)) * 4;
  }
  bool clear(int32_t x, int32_t y) const { return at(x, y)[0] == 0; }
  uint32_t colour(int32_t x, int32_t y) const { return throughTable(px::load32(at(x, y))); }
};

struct MatteSource {
  const uint8_t* matte;
  size_t width;
  uint32_t shadow;
  uint8_t at(int32_t x, int32_t y) const { return matte[size_t(y) * width + size_t(x)]; }
  bool clear(int32_t x, int32_t y) const { return at(x, y) == 0; }
  uint32_t colour(int32_t x, int32_t y) const {
    return throughTable((uint32_t(at(x, y)) << 24) | (shadow & 0x00FFFFFFu));
  }
};

// One quad strip per strip of the layout, each column's lower then upper vertex given by
// emit(s, k, lowerRow, upperRow). With cull a column is left out, and an open strip ended,
// when both rows are clear at it and at its neighbours in the strip.
template <class Source, class Emit>
void drawStrips(const Layout& l, bool cull, const Source& source, Emit emit) {
  const int32_t n = l.columns();
  for (int32_t s = 0; s < l.countY; ++s) {
    const int32_t yl = l.lowerRow(s), yu = yl + l.height(s);
    if (!cull) {
      bgnqstrip();
      for (int32_t k = 0; k < n; ++k) emit(s, k, yl, yu);
      endqstrip();
      continue;
    }
    auto clearColumn = [&](int32_t k) {
      const int32_t x = l.columnPixel(k);
      return source.clear(x, yl) && source.clear(x, yu);
    };
    bool open = false;
    bool before = true, here = clearColumn(0);
    for (int32_t k = 0; k < n; ++k) {
      const bool after = k + 1 < n ? clearColumn(k + 1) : true;
      if (before && here && after) {
        if (open) endqstrip();
        open = false;
      } else {
        if (!open) bgnqstrip();
        open = true;
        emit(s, k, yl, yu);
      }
      before = here;
      here = after;
    }
    if (open) endqstrip();
  }
}

template <class Source>
void drawSquare(const Layout& l, bool cull, const Source& source) {
  const int32_t lastColumn = l.columns() - 1, lastStrip = l.countY - 1;
  drawStrips(l, cull, source, [&](int32_t s, int32_t k, int32_t yl, int32_t yu) {
    const int32_t x = l.columnPixel(k);
    float v[2] = {float(x), float(yl)};
    if (k == lastColumn) v[0] += last_poly_add;
    cpack(source.colour(x, yl));
    v2f(v);
    v[1] = float(yu);
    if (s == lastStrip) v[1] += last_poly_add;
    cpack(source.colour(x, yu));
    v2f(v);
  });
}

template <class Source>
void drawMesh(const Layout& l, const GridWalk& g, const float (*vertices)[3],
              const float (*normals)[3], bool cull, const Source& source) {
  drawStrips(l, cull, source, [&](int32_t s, int32_t k, int32_t yl, int32_t yu) {
    const int32_t x = l.columnPixel(k);
    const size_t lower = g.point(g.lower(l, s), k), upper = g.point(g.upper(l, s), k);
    cpack(source.colour(x, yl));
    if (normals) n3f(normals[lower]);
    v3f(vertices[lower]);
    cpack(source.colour(x, yu));
    if (normals) n3f(normals[upper]);
    v3f(vertices[upper]);
  });
}

// Texture coordinates of the textured strips: along a strip s starts at `s0` and grows by a
// whole step per column, the last column by its own width plus the push; from strip to strip t
// grows by the strip's height (the last's plus the push) over rowStep.
struct TextureWalk {
  float s0, scaleS, t0, scaleT, pushX, pushY, rowStep;
  // s of every column of a strip, in order.
  template <class Column>
  void columns(const Layout& l, Column column) const {
    const int32_t n = l.columns();
    float s = s0;
    for (int32_t k = 0; k < n; ++k) {
      const bool last = k == n - 1;
      if (k > 0) {
        const int32_t width = l.columnPixel(k) - l.columnPixel(k - 1);
        s += last ? (float(width) + pushX) * scaleS : float(l.stepX) * scaleS;
      } else if (last) {
        s += pushX * scaleS;
      }
      column(k, last, s);
    }
  }
  template <class Strip>
  void strips(const Layout& l, Strip strip) const {
    float t = t0;
    for (int32_t s = 0; s < l.countY; ++s) {
      const bool last = s == l.countY - 1;
      const float height = float(l.height(s)) + (last ? pushY : 0.0f);
      const float upper = t + height * scaleT / rowStep;
      strip(s, last, t, upper);
      t = upper;
    }
  }
};

}  // namespace

void CoPatchDrawSquareNew(int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2, int32_t stepX, int32_t stepY, int32_t exactRows,
                          const uint8_t* image, int32_t cull, int32_t normalsOn, int32_t flip) {
  Layout l;
  if (!image || !layoutOf(width, height, x1, y1, x2, y2, stepX, stepY, exactRows, &l)) return;
  if (normalsOn) {
    const float n[3] = {0.0f, 0.0f, flip ? -1.0f : 1.0f};
    n3f(n);
  }
  drawSquare(l, cull != 0, ImageSource{image, size_t(width)});
}

void CoPatchDrawSquareShadowNew(int32_t width, int32_t height, int32_t x1, int32_t y1,
                                int32_t x2, int32_t y2, int32_t stepX, int32_t stepY,
                                int32_t exactRows, const uint8_t* matte, int32_t cull,
                                uint32_t shadowColour) {
  Layout l;
  if (!matte || !layoutOf(width, height, x1, y1, x2, y2, stepX, stepY, exactRows, &l)) return;
  drawSquare(l, cull != 0, MatteSource{matte, size_t(width), shadowColour});
}

void CoPatchDrawMeshNew(const float (*vertices)[3], const float (*normals)[3], int32_t width,
                        int32_t height, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t stepX, int32_t stepY, int32_t exactRows, const uint8_t* image,
                        int32_t cull) {
  Layout l;
  GridWalk g;
  if (!vertices || !image || !layoutOf(width, height, x1, y1, x2, y2, stepX, stepY, exactRows, &l) ||
      !gridOf(l, width, height, exactRows, &g))
    return;
  // A crop one column wide at full resolution has no quads.
  if (stepX == 1 && l.countX == 1) return;
  drawMesh(l, g, vertices, normals, cull != 0, ImageSource{image, size_t(width)});
}

void CoPatchDrawMeshShadowNew(const float (*vertices)[3], int32_t width, int32_t height,
                              int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t stepX,
                              int32_t stepY, int32_t exactRows, const uint8_t* matte,
                              int32_t cull, uint32_t shadowColour) {
  Layout l;
  GridWalk g;
  if (!vertices || !matte || !layoutOf(width, height, x1, y1, x2, y2, stepX, stepY, exactRows, &l) ||
      !gridOf(l, width, height, exactRows, &g))
    return;
  if (stepX == 1 && l.countX == 1) return;
  drawMesh(l, g, vertices, nullptr, cull != 0, MatteSource{matte, size_t(width), shadowColour});
}

void CoPatchDrawSquareTextureNew(int32_t width, int32_t height, int32_t x1, int32_t y1,
                                 int32_t x2, int32_t y2, int32_t step, float offsetS,
                                 float scaleS, float offsetT, float scaleT, int32_t rowStep,
                                 int32_t normalsOn, int32_t flip, int32_t extendX,
                                 int32_t extendY, uint32_t colour) {
  Layout l;
  if (rowStep < 1 || !layoutOf(width, height, x1, y1, x2, y2, step, step, 0, &l)) return;
  // Texture coordinates at texel centres.
  const float centreS = offsetS + scaleS / 2.0f, centreT = offsetT + scaleT / 2.0f;
  const float pushX = extendX ? last_poly_add : 0.0f, pushY = extendY ? last_poly_add : 0.0f;
  const float rows = float(rowStep);
  cpack(throughTable(colour | 0xFF000000u));
  if (!normalsOn) {
    const float right = float(x2) + pushX, top = float(y2) + pushY;
    const float corners[4][2] = {{float(x1), float(y1)}, {right, float(y1)}, {right, top},
                                 {float(x1), top}};
    bgnpolygon();
    for (int i = 0; i < 4; ++i) {
      float st[2] = {corners[i][0] * scaleS + centreS, corners[i][1] * scaleT + centreT};
      if (i >= 2) st[1] /= rows;
      t2f(st);
      v2f(corners[i]);
    }
    endpolygon();
    return;
  }
  const float n[3] = {0.0f, 0.0f, flip ? -1.0f : 1.0f};
  const TextureWalk walk{float(l.startX) * scaleS + centreS, scaleS,
                         float(l.startY) * scaleT + centreT, scaleT, pushX, pushY, rows};
  walk.strips(l, [&](int32_t s, bool lastStrip, float tLower, float tUpper) {
    const float yl = float(l.lowerRow(s));
    const float yu = float(l.lowerRow(s) + l.height(s)) + (lastStrip ? pushY : 0.0f);
    bgnqstrip();
    walk.columns(l, [&](int32_t k, bool lastColumn, float sv) {
      const float x = float(l.columnPixel(k)) + (lastColumn ? pushX : 0.0f);
      const float lower[2] = {sv, tLower}, upper[2] = {sv, tUpper};
      const float vl[2] = {x, yl}, vu[2] = {x, yu};
      n3f(n), t2f(lower), v2f(vl);
      n3f(n), t2f(upper), v2f(vu);
    });
    endqstrip();
  });
}

void CoPatchDrawMeshTextureNew(const float (*vertices)[3], const float (*normals)[3],
                               int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2,
                               int32_t y2, int32_t step, float offsetS, float scaleS,
                               float offsetT, float scaleT, int32_t rowStep, int32_t extendX,
                               int32_t extendY, uint32_t colour) {
  Layout l;
  GridWalk g;
  // The scales stretch over width - 1 and height - 1 pixels: a grid needs two of each.
  if (!vertices || rowStep < 1 || width < 2 || height < 2 ||
      !layoutOf(width, height, x1, y1, x2, y2, step, step, 0, &l) ||
      !gridOf(l, width, height, 0, &g))
    return;
  const float stretchS = float(width) * scaleS / float(width - 1);
  const float stretchT = float(height) * scaleT / float(height - 1);
  const float pushX = extendX ? last_poly_add : 0.0f, pushY = extendY ? last_poly_add : 0.0f;
  cpack(throughTable(colour | 0xFF000000u));
  const TextureWalk walk{float(l.startX) * stretchS + offsetS, stretchS,
                         float(l.startY) * stretchT + offsetT, stretchT, pushX, pushY,
                         float(rowStep)};
  walk.strips(l, [&](int32_t s, bool, float tLower, float tUpper) {
    const int32_t rowLower = g.lower(l, s), rowUpper = g.upper(l, s);
    bgnqstrip();
    walk.columns(l, [&](int32_t k, bool, float sv) {
      const size_t lower = g.point(rowLower, k), upper = g.point(rowUpper, k);
      const float stLower[2] = {sv, tLower}, stUpper[2] = {sv, tUpper};
      if (normals) n3f(normals[lower]);
      t2f(stLower);
      v3f(vertices[lower]);
      if (normals) n3f(normals[upper]);
      t2f(stUpper);
      v3f(vertices[upper]);
    });
    endqstrip();
  });
}
