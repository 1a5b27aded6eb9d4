// Drawing of the current lasso: outline and handles in the pop-up planes over the viewer, and
// the filled mask with its soft edge rendered at one screen pixel an image pixel in the frame
// area, then read back.
#include <algorithm>
#include <cmath>

#include "keyer/lasso.h"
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
  if (n <= 0) return;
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
  shademodel(GOURAUD);
  bgnqstrip();
  for (int32_t i = 0; i <= n; ++i) {
    cpack(outward ? fill : background);
    v2f(&p.Points[i % n].x);
    cpack(outward ? background : fill);
    v2f(&q[i % n].x);
  }
  endqstrip();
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
