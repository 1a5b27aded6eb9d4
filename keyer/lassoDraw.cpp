// Drawing of the current lasso: outline and handles in the pop-up planes over the viewer, and
// the filled mask with its soft edge rendered at one screen pixel an image pixel in the frame
// area, then read back.
#include <algorithm>
#include <cmath>
#include <vector>

#include "keyer/lasso.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int32_t DitherOff = 0, DitherOn = 1;

void window(float x, float y, int32_t v[2]) {
  int16_t wx = 0, wy = 0;
  ViewingImageToWindow(x, y, &wx, &wy);
  v[0] = wx, v[1] = wy;
}

void handle(const LassoStruct* l, float x, float y) {
  int32_t v[2];
  window(x, y, v);
  const float s = l->HandleSize;
  rectf(float(v[0]) - s, float(v[1]) - s, float(v[0]) + s, float(v[1]) + s);
}

void boxOutline(const LassoBox& b) {
  int32_t a[2], c[2];
  window(b.x1, b.y1, a);
  window(b.x2, b.y2, c);
  recti(a[0], a[1], c[0], c[1]);
}

void polyOutline(const LassoPoly& p) {
  bgnclosedline();
  for (int32_t j = 0; j < p.NbPoints; ++j) {
    int32_t v[2];
    window(p.Points[j].x, p.Points[j].y, v);
    v2i(v);
  }
  endclosedline();
}

// A unit vector, or (1, 1) for a vector of length 0.
void unit(double x, double y, double* ux, double* uy) {
  const double len = std::sqrt(x * x + y * y);
  if (len == 0) {
    *ux = 1, *uy = 1;
    return;
  }
  const double r = 1.0 / len;
  *ux = x * r, *uy = y * r;
}

// A point of the soft band in frame pixels, with its share of the fill colour: 0 on the
// background side, 1 on the fill side.
struct BandPoint {
  double x, y, t;
};

// The frame pixels that the current viewport puts inside the screen mask: one unit a pixel,
// pixel centres on whole coordinates, as LassoRender projects.
struct FrameRect {
  int32_t x0, x1, y0, y1;
};

FrameRect visibleFrame() {
  Screencoord vl, vr, vb, vt, ml, mr, mb, mt;
  getviewport(&vl, &vr, &vb, &vt);
  getscrmask(&ml, &mr, &mb, &mt);
  return {std::max(0, ml - vl), std::min(int32_t(FrameWidth) - 1, mr - vl), std::max(0, mb - vb),
          std::min(int32_t(FrameHeight) - 1, mt - vb)};
}

// Colour of a band pixel: each component from the background's toward the fill's, rounded.
uint32_t bandColour(uint32_t fill, uint32_t background, double t) {
  t = std::clamp(t, 0.0, 1.0);
  uint32_t out = 0;
  for (int k = 0; k < 24; k += 8) {
    const double b = (background >> k) & 0xFF, f = (fill >> k) & 0xFF;
    out |= uint32_t(std::floor(b + (f - b) * t + 0.5)) << k;
  }
  return out;
}

// A whole number from a coordinate, held within lo..hi (lo for one that is not a number).
int32_t within(double v, int32_t lo, int32_t hi) {
  return v >= lo ? (v <= hi ? int32_t(v) : hi) : lo;
}

// Whether every one of the n points has finite coordinates. The polygon tessellator does not
// survive a vertex that is not a number, and a shape interpolated between far keys can hold one.
bool allFinite(const LassoPoint* points, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
  return true;
}

// A position on the rasteriser's grid of 1/256 pixel, where it places the vertices of what
// it fills.
double snapped(double v) { return std::nearbyint(v * 256) / 256; }

// How far past the band's edge toward the inset polygon a pixel centre still counts as in it.
constexpr double BandReach = 1.0 / 256;

// The pixels of the screen that hold the frame pixels of `area`, as 32-bit frame memory.
struct BandPicture {
  FrameRect area;
  uint8_t* pixels;
  uint32_t writeMask;  // packed: the bits a pixel takes of the band's colour
};

// The band picture's memory, kept from one render to the next.
std::vector<uint32_t> bandScratch;

// One triangle of the band, pixel by pixel into the picture: every pixel whose centre lies
// inside the triangle as the rasteriser places its corners and would fill it, beside the
// inset polygon that it fills, its colour interpolated linearly from the corners' shares.
// Everything is computed in frame coordinates, so a pixel comes out the same whichever tile
// puts it on the screen.
void bandTriangle(const BandPoint& a, const BandPoint& b, const BandPoint& c, BandPicture* picture,
                  uint32_t fill, uint32_t background) {
  const FrameRect& r = picture->area;
  const size_t width = size_t(r.x1 - r.x0 + 1);
  const BandPoint g[3] = {{snapped(a.x), snapped(a.y), a.t}, {snapped(b.x), snapped(b.y), b.t},
                          {snapped(c.x), snapped(c.y), c.t}};
  // Edge functions on the grid, exact in double for frame-size coordinates, positive inside
  // whatever the winding.
  const double gridArea = (g[1].x - g[0].x) * (g[2].y - g[0].y) - (g[1].y - g[0].y) * (g[2].x - g[0].x);
  const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (!(std::fabs(gridArea) > 0) || !(std::fabs(area) > 0)) return;  // no width, or not a number
  const double s = gridArea > 0 ? 1 : -1, sa = area > 0 ? 1 : -1;
  auto edge = [](const BandPoint& p, const BandPoint& q, double x, double y) {
    return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
  };
  // A centre on an edge belongs to the triangle when the edge is a left or a bottom one, so
  // that of two triangles that share the edge exactly one takes it. The edge between two
  // fill corners borders the filled inset polygon, which the rasteriser clips at the viewport
  // with corners off its grid: a centre within 1/256 pixel of that edge is taken, so that none
  // falls between the two.
  auto inside = [&](const BandPoint& p, const BandPoint& q, double x, double y) {
    const double e = s * edge(p, q, x, y);
    if (p.t == 1 && q.t == 1 && e < 0) return e >= -BandReach * std::hypot(q.x - p.x, q.y - p.y);
    if (e != 0) return e > 0;
    const double dx = s * (q.x - p.x), dy = s * (q.y - p.y);
    return dy < 0 || (dy == 0 && dx > 0);
  };
  const double lowY = std::min({g[0].y, g[1].y, g[2].y}), highY = std::max({g[0].y, g[1].y, g[2].y});
  const int32_t y0 = within(std::ceil(lowY - BandReach), r.y0, r.y1 + 1);
  const int32_t y1 = within(std::floor(highY + BandReach), r.y0 - 1, r.y1);
  for (int32_t y = y0; y <= y1; ++y) {
    // Where the row (held within the triangle's rows) crosses the edges; the pixels a step
    // either side are tested exactly.
    const double yc = std::clamp(double(y), lowY, highY);
    double lowX = 1e30, highX = -1e30;
    for (int k = 0; k < 3; ++k) {
      const BandPoint &p = g[k], &q = g[(k + 1) % 3];
      if (yc < std::min(p.y, q.y) || yc > std::max(p.y, q.y)) continue;
      if (p.y == q.y) {
        lowX = std::min({lowX, p.x, q.x}), highX = std::max({highX, p.x, q.x});
        continue;
      }
      const double x = p.x + (q.x - p.x) * ((yc - p.y) / (q.y - p.y));
      lowX = std::min(lowX, x), highX = std::max(highX, x);
    }
    if (lowX > highX) continue;
    const int32_t x0 = within(std::floor(lowX) - 1, r.x0, r.x1 + 1);
    const int32_t x1 = within(std::ceil(highX) + 1, r.x0 - 1, r.x1);
    for (int32_t x = x0; x <= x1; ++x) {
      if (!inside(g[1], g[2], x, y) || !inside(g[2], g[0], x, y) || !inside(g[0], g[1], x, y)) continue;
      const double t = (sa * edge(b, c, x, y) * a.t + sa * edge(c, a, x, y) * b.t + sa * edge(a, b, x, y) * c.t) /
                       (sa * area);
      uint8_t* pixel = &picture->pixels[4 * (size_t(y - r.y0) * width + size_t(x - r.x0))];
      const uint32_t m = picture->writeMask;
      px::store32(pixel, (px::load32(pixel) & ~m) | (bandColour(fill, background, t) & m));
    }
  }
}

}  // namespace

void LassoDraw(int32_t force) {
  const LassoStruct* l = LassoCurrent;
  if (!l || (!force && !l->Active && !l->Visible)) return;
  drawmode(PUPDRAW);
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  if (force) {
    color(0);
    clear();
  }
  if (l->Active && l->Visible) {
    if (l->Mode == LassoModeBox) LassoBoxDraw();
    else LassoPolyDraw();
  }
  drawmode(NORMALDRAW);
}

void LassoDefaultDraw() { LassoDraw(1); }

void LassoClear() {
  drawmode(PUPDRAW);
  ViewingGraphicsFrameMask();
  color(0);
  clear();
  drawmode(NORMALDRAW);
}

void LassoBoxDraw() {
  const LassoStruct* l = LassoCurrent;
  if (!l) return;
  const LassoBox& b = l->Box;
  color(Colorindex(uint16_t(l->ColorIndex)));
  boxOutline(b);
  if (!l->HandleOn) return;
  handle(l, b.x1, b.y1);
  handle(l, b.x2, b.y1);
  handle(l, b.x2, b.y2);
  handle(l, b.x1, b.y2);
}

void LassoPolyDraw() {
  const LassoStruct* l = LassoCurrent;
  if (!l || l->Poly.NbPoints == 0) return;
  color(Colorindex(uint16_t(l->ColorIndex)));
  polyOutline(l->Poly);
  if (!l->HandleOn) return;
  for (int32_t j = 0; j < l->Poly.NbPoints; ++j) handle(l, l->Poly.Points[j].x, l->Poly.Points[j].y);
}

void LassoBoxDrawOutline() {
  const LassoStruct* l = LassoCurrent;
  if (!l) return;
  loadname(LassoBoxPickName);
  boxOutline(l->Box);
}

void LassoPolyDrawOutline() {
  const LassoStruct* l = LassoCurrent;
  if (!l || l->Poly.NbPoints < 2) return;
  loadname(LassoPolyPickName);
  polyOutline(l->Poly);
}

void LassoRenderFilled(uint32_t fill, uint32_t background) {
  const LassoStruct* l = LassoCurrent;
  if (!l) return;
  if (l->Mode == LassoModeBox) LassoBoxRender(fill, background);
  else LassoPolyRender(fill, background);
}

void LassoBoxRender(uint32_t, uint32_t) {
  const LassoStruct* l = LassoCurrent;
  if (!l) return;
  rectf(l->Box.x1, l->Box.y1, l->Box.x2, l->Box.y2);
}

void LassoPolyRender(uint32_t fill, uint32_t background) {
  const LassoStruct* l = LassoCurrent;
  if (!l) return;
  const LassoPoly& p = l->Poly;
  const int32_t n = std::min(p.NbPoints, LassoMaxPoints);
  // Nothing drawn: the frame keeps the background it was cleared to.
  if (n <= 0 || !allFinite(p.Points, n)) return;
  concave(TRUE);
  if (!l->FeatherOn) {
    bgnpolygon();
    for (int32_t j = 0; j < n; ++j) v2f(&p.Points[j].x);
    endpolygon();
    concave(FALSE);
    return;
  }
  // Each vertex's inset point lies on the bisector of its angle, FeatherSize away: inside for
  // vertices that run counter-clockwise, outside for clockwise ones.
  LassoPoint q[LassoMaxPoints];
  for (int32_t i = 0; i < n; ++i) {
    const LassoPoint& a = p.Points[(i + n - 1) % n];
    const LassoPoint& b = p.Points[i];
    const LassoPoint& c = p.Points[(i + 1) % n];
    double d1x, d1y, d0x, d0y, nx, ny;
    unit(double(c.x - b.x), double(c.y - b.y), &d1x, &d1y);
    unit(double(a.x - b.x), double(a.y - b.y), &d0x, &d0y);
    const double sx = d1x - d0x, sy = d1y - d0y;
    unit(-sy, sx, &nx, &ny);
    q[i] = {float(double(b.x) + l->FeatherSize * nx), float(double(b.y) + l->FeatherSize * ny)};
  }
  // Finite vertices so far apart that an edge overflows give inset points that are not numbers.
  if (!allFinite(q, n)) {
    concave(FALSE);
    return;
  }
  // Counter-clockwise, the band runs inward from the background at the outline to the fill at
  // the inset line, and the inset polygon is filled. Clockwise, the inset line lies outside and
  // a polygon through it would cover the band: the band then runs outward from the fill at the
  // outline to the background at that line, and the outline itself is filled.
  double area = 0;
  for (int32_t i = 0; i < n; ++i) {
    const LassoPoint &a = p.Points[i], &b = p.Points[(i + 1) % n];
    area += double(a.x) * double(b.y) - double(b.x) * double(a.y);
  }
  const bool outward = area < 0;
  const LassoPoint* inner = outward ? p.Points : q;
  // The band: the strip of n + 1 pairs (outline vertex, inset point), the last pair closing
  // it, shaded from the background at one side to the fill at the other. Shaded by the
  // rasteriser, a pixel's level would depend on where on the screen its tile puts it, and the
  // four tiles of a large frame would differ from one render here and there by a level; so
  // the pixels are computed here, each quadrilateral cut on the diagonal from its first
  // outline vertex to its second inset point as the rasteriser cuts a strip. They are drawn
  // into the pixels read back from the screen (LassoRender reads the buffer it draws into),
  // under the write mask, over the part of the frame that the band covers and the screen
  // shows, and written back whole.
  const double tp = outward ? 1 : 0, tq = outward ? 0 : 1;
  double low[2] = {1e30, 1e30}, high[2] = {-1e30, -1e30};
  for (int32_t i = 0; i < n; ++i) {
    for (const LassoPoint& v : {p.Points[i], q[i]}) {
      low[0] = std::min(low[0], snapped(v.x)), high[0] = std::max(high[0], snapped(v.x));
      low[1] = std::min(low[1], snapped(v.y)), high[1] = std::max(high[1], snapped(v.y));
    }
  }
  const FrameRect visible = visibleFrame();
  BandPicture band;
  FrameRect& r = band.area;
  r = {within(std::ceil(low[0] - BandReach), visible.x0, visible.x1 + 1),
       within(std::floor(high[0] + BandReach), visible.x0 - 1, visible.x1),
       within(std::ceil(low[1] - BandReach), visible.y0, visible.y1 + 1),
       within(std::floor(high[1] + BandReach), visible.y0 - 1, visible.y1)};
  if (r.x0 <= r.x1 && r.y0 <= r.y1) {
    Screencoord vl, vr, vb, vt;
    getviewport(&vl, &vr, &vb, &vt);
    const Screencoord x1 = Screencoord(vl + r.x0), y1 = Screencoord(vb + r.y0);
    const Screencoord x2 = Screencoord(vl + r.x1), y2 = Screencoord(vb + r.y1);
    const size_t count = size_t(r.x1 - r.x0 + 1) * size_t(r.y1 - r.y0 + 1);
    if (bandScratch.size() < count) bandScratch.resize(count);
    band.pixels = reinterpret_cast<uint8_t*>(bandScratch.data());
    band.writeMask = uint32_t(getwritemask());
    lrectread(x1, y1, x2, y2, bandScratch.data());
    for (int32_t i = 0; i < n; ++i) {
      const LassoPoint &p0 = p.Points[i], &p1 = p.Points[(i + 1) % n], &q0 = q[i], &q1 = q[(i + 1) % n];
      const BandPoint a{p0.x, p0.y, tp}, b{q0.x, q0.y, tq}, c{p1.x, p1.y, tp}, d{q1.x, q1.y, tq};
      bandTriangle(a, b, d, &band, fill, background);
      bandTriangle(a, d, c, &band, fill, background);
    }
    wmpack(0xFFFFFFFF);
    lrectwrite(x1, y1, x2, y2, bandScratch.data());
    wmpack(band.writeMask);
  }
  cpack(fill);
  bgnpolygon();
  for (int32_t i = 0; i < n; ++i) v2f(&inner[i].x);
  endpolygon();
  concave(FALSE);
}

void LassoSetViewport(int32_t tile) {
  const int32_t W = FrameWidth, H = FrameHeight;
  const int32_t X = FrameBufferX, XX = FrameBufferXX, Y = FrameBufferY, YY = FrameBufferYY;
  auto set = [](int32_t left, int32_t right, int32_t bottom, int32_t top) {
    viewport(Screencoord(left), Screencoord(right), Screencoord(bottom), Screencoord(top));
  };
  switch (tile) {
    case 0: set(X, XX, Y, YY); break;
    case 3: set(X, X + W - 1, Y, Y + H - 1); break;
    case 4: set(X - W / 2, XX, Y, Y + H - 1); break;
    case 5: set(X, X + W - 1, Y - H / 2, YY); break;
    case 6: set(X - W / 2, XX, Y - H / 2, YY); break;
    default: break;
  }
}

void LassoRenderTile(void* buffer, uint32_t fill, uint32_t background, int32_t tile, int32_t bits) {
  GraphicsFrameMask();
  cpack(background);
  clear();
  cpack(fill);
  LassoSetViewport(tile);
  GraphicsFrameMask();
  LassoRenderFilled(fill, background);
  lrectreadBuffer(buffer, int16_t(tile), int16_t(bits));
  cpack(MenuColors[1].Display);
  clear();
}

void LassoRender(void* buffer, uint32_t fill, uint32_t background, int32_t bits) {
  backbuffer(TRUE);
  frontbuffer(FALSE);
  readsource(SRC_BACK);
  wmpack(0xFFFFFF);
  ortho2(-0.5f, float(FrameWidth) - 0.5f, -0.5f, float(FrameHeight) - 0.5f);
  dither(DitherOff);
  if (Tiles) {
    for (int32_t tile = 3; tile <= 6; ++tile) LassoRenderTile(buffer, fill, background, tile, bits);
  } else {
    LassoRenderTile(buffer, fill, background, 0, bits);
  }
  wmpack(0xFFFFFFFF);
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  dither(DitherOn);
}

void GetWindowCoord(float x, float y, int16_t* wx, int16_t* wy) { ViewingImageToWindow(x, y, wx, wy); }
