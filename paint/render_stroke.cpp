#include "paint/render_stroke.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/fill_stroke.h"
#include "paint/geometry.h"
#include "paint/geometry_display.h"
#include "paint/paint.h"
#include "paint/paste_stroke.h"
#include "paint/primitives.h"
#include "paint/shape_passes.h"
#include "paint/show.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/text_stroke.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr uint32_t AlphaMask = 0xFF000000u, ColourMask = 0x00FFFFFFu;
// Line smoothing on, smoother, with end correction.
constexpr int32_t SmoothLines = 7, RoughLines = 0;
constexpr short SolidLine = 0, DottedLine = 1;

bool fillOrPaste(const PaintStroke* s) { return s->type == 3 || s->type == 6; }

// Step 1: strokes that draw nothing and leave the rectangle alone. The renderers read points
// of two floats or more: a stroke of 16-bit points (the auto-paint recorder's layout, which a
// geometry file can also name) has none to read.
bool drawable(const PaintStroke* s) {
  if (!s || s->pointCount <= 0 || !s->data_points) return false;
  if (s->data_points_type != 0 || s->data_points_size < 2) return false;
  return !(s->type == 3 && s->maskmode == 1 && !GraphicsRGB);
}

// Brush strokes are only outlined in direct mode, unless picking while regenerating.
int32_t effectiveMode(const PaintStroke* s, int32_t mode) {
  if (mode != 0 || fillOrPaste(s)) return mode;
  const bool brush = s->draw_type1 == 2 || s->draw_type1 == 3 ||
                     (s->aux_draw_type == 2 && s->draw_type1 == 0 && s->type == 5);
  if (brush && !(paintGeometryPick && paintGeometryRegen)) return 1;
  return mode;
}

struct Colours {
  uint32_t c1 = 0, c2 = 0, c3 = 0;
};

// Step 4 of both entries: smooth shading, the stroke's transform on a pushed matrix, its
// world and screen matrices and its three colours.
Colours begin(PaintStroke* s, float* world, float* screen) {
  if (!inittables) p_initTable();
  shademodel(GOURAUD);
  pushmatrix();
  p_loadTRS(s);
  p_genMatrix(s, world);
  p_genScreenMatrix(s, screen);
  return {p_getColour1(s), p_getColour2(s), p_getColour3(s)};
}

void paintWindowMask() {
  scrmask(Screencoord(PaintFrameBufferX), Screencoord(PaintFrameBufferXX),
          Screencoord(PaintFrameBufferY), Screencoord(PaintFrameBufferYY));
}

// Screen pixels, inclusive.
struct ScreenBox {
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  bool empty() const { return x0 > x1 || y0 > y1; }
};

// Within a run, while ZAlphaKnown, the z plane's alpha is 0 on the whole screen outside
// ZAlphaDirty: since the last clear only a coverage stroke of a plain shape wrote it, within
// the screen mask it narrowed to its box.
bool ZAlphaKnown = false;
ScreenBox ZAlphaDirty;

// The screen mask narrowed to a box while it lives.
class ScreenMaskWithin {
 public:
  explicit ScreenMaskWithin(const ScreenBox& b) {
    Screencoord l = 0, r = 0, bottom = 0, t = 0;
    getscrmask(&l, &r, &bottom, &t);
    within_ = {std::max<int32_t>(l, b.x0), std::max<int32_t>(bottom, b.y0), std::min<int32_t>(r, b.x1),
               std::min<int32_t>(t, b.y1)};
    scrmask(Screencoord(within_.x0), Screencoord(within_.x1), Screencoord(within_.y0), Screencoord(within_.y1));
  }
  ScreenMaskWithin(const ScreenMaskWithin&) = delete;
  ScreenMaskWithin& operator=(const ScreenMaskWithin&) = delete;
  // The screen pixels the narrowed mask lets through; empty when none.
  const ScreenBox& within() const { return within_; }

 private:
  SavedScreenMask saved_;
  ScreenBox within_;
};

// The alpha of the z plane cleared over the whole screen; the screen mask and the colour
// write mask stay. Where the run knows the alpha is 0 outside a box, only that box is cleared.
void clearZAlpha() {
  SavedScreenMask mask;
  GraphicsScreenMask();
  wmpack(AlphaMask);
  cpack(0);
  if (!ZAlphaKnown) {
    clear();
  } else if (!ZAlphaDirty.empty()) {
    const ScreenMaskWithin within(ZAlphaDirty);
    clear();
  }
  ZAlphaDirty = {};
  wmpack(ColourMask);
}

// The corners (x0, y0) and (x1, y1) on the screen of the stroke's box under its transform.
void screenCorners(PaintStroke* s, const float* world, float* x0, float* y0, float* x1, float* y1) {
  float box[4] = {s->bbox[0], s->bbox[1], s->bbox[2], s->bbox[3]};
  p_transformBBox(box, world);
  const int32_t zoom = PaintZoomNumeric.Value;
  p_worldToScreen(zoom, TilePanX, TilePanY, x0, y0, box[0], box[1]);
  p_worldToScreen(zoom, TilePanX, TilePanY, x1, y1, box[2], box[3]);
}

// The screen box a coverage stroke's passes are kept in: its transformed box on the screen,
// widened well beyond the jitter and any wire width, so that it holds all the stroke draws
// and the rectangle its coverage is accumulated and returned in.
ScreenBox coverageBox(PaintStroke* s, const float* world) {
  const int32_t zoom = PaintZoomNumeric.Value;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  screenCorners(s, world, &x0, &y0, &x1, &y1);
  const float widen = 16.0f + 4.0f * std::fabs(p_getZfactor(zoom) * p_getWireWidth(s));
  const float lo[2] = {std::min(x0, x1) - widen, std::min(y0, y1) - widen};
  const float hi[2] = {std::max(x0, x1) + widen, std::max(y0, y1) + widen};
  // Boxes beyond the screen's coordinates keep to them; an edge that is no number (a transform
  // scaled out of range) narrows nothing.
  auto edge = [](float v, float none) {
    return int32_t(std::isnan(v) ? none : std::clamp(std::floor(v), -32768.0f, 32767.0f));
  };
  return {edge(lo[0], -32768.0f), edge(lo[1], -32768.0f), edge(hi[0], 32767.0f), edge(hi[1], 32767.0f)};
}

// The canvas image the z plane's colour channels show, as a coverage stroke laid it, with the
// view it was laid in.
struct ZPlaneImage {
  const uint8_t* image = nullptr;
  int32_t tiles = 0, tile = 0, zoom = 0, wide = 0, frameWidth = 0, frameHeight = 0;
  int16_t panX = 0, panY = 0, x = 0, y = 0, xx = 0, yy = 0;
  bool operator==(const ZPlaneImage&) const = default;
  static ZPlaneImage now() {
    return {PaintZBuffer, Tiles, TileCurrent, PaintZoomNumeric.Value, PaintWideScreen, FrameWidth, FrameHeight,
            TilePanX, TilePanY, PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY};
  }
};
int32_t StrokeRunDepth = 0;
bool ZPlaneKnown = false;
ZPlaneImage ZPlaneShows;

// A shape whose coverage passes write only the z plane's alpha: filled or wire rectangles,
// circles, ellipses, polygons and lines, not painted with the brush.
bool leavesZColour(const PaintStroke* s, bool brush) {
  if (brush || s->draw_type1 > 1) return false;
  switch (s->type) {
    case 0: case 1: case 2: case 4: case 5: case 8: return true;
    default: return false;
  }
}

// The canvas image in the z plane's colour channels, unless the stroke before in this run
// left it there for the same view (a brush stroke, whose brush set-up came first, lays it
// always).
void layZPlaneImage(const PaintStroke* s, bool brush) {
  const ZPlaneImage wanted = ZPlaneImage::now();
  if (brush || !(StrokeRunDepth > 0 && ZPlaneKnown && ZPlaneShows == wanted)) {
    PaintDisplayBuffer(PaintZBuffer, TileCurrent, 32, 0, 0);
    ZAlphaKnown = false;
  }
  ZPlaneKnown = StrokeRunDepth > 0 && leavesZColour(s, brush);
  ZPlaneShows = wanted;
}

// Step 5 on full-colour graphics, modes 0, 2 and 3.
void setRGBState(PaintStroke* s, int32_t mode, bool brush, int32_t* n) {
  if (brush) {
    p_setBrushArg(s, mode);
    PaintGraphicsFrameMask();
  }
  readsource(SRC_ZBUFFER);
  p_zbufferActive();
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(ColourMask);
  const bool coverage = mode == 2 || mode == 3;
  if (coverage && s->type != 6) {
    if (PaintZBuffer) layZPlaneImage(s, brush);
    else ZPlaneKnown = false;
    clearZAlpha();
  } else {
    ZPlaneKnown = false;
    ZAlphaKnown = false;
  }
  if (fillOrPaste(s)) {
    p_backbufferActive();
    wmpack(ColourMask);
    p_setSubPixel(1);
    return;
  }
  if (s->draw_type1 == 2) return;  // the brush draws from the z plane
  p_setSubPixel(1);
  concave(TRUE);
  if (coverage) {
    p_clearStrokeAccumulation(s);
    if (s->draw_type1 <= 1) *n = paintGeometryAntialiasNumeric.Value;
  }
  if (mode == 0) p_backbufferActive();
}

// Step 5 on other graphics, modes 0, 2 and 3.
void setOtherState(PaintStroke* s, int32_t mode, bool brush, int32_t* n) {
  p_setSubPixel(1);
  concave(TRUE);
  wmpack(ColourMask);
  if (mode == 0) p_zbufferActive();
  else p_backbufferActive();
  if (fillOrPaste(s)) return;
  if (brush) p_setBrushArg(s, mode);
  if (mode == 0) paintWindowMask();
  else PaintGraphicsFrameMask();
  if (mode == 3 && s->draw_type1 != 2) {
    IP_acbuf_32(IP_AC_CLEAR, 0, IP_Buffer);
    if (s->draw_type1 <= 1) *n = paintGeometryAntialiasNumeric.Value;
  }
}

// Step 5, mode 1: thin outlines blended over the picture.
void setPreviewState(PaintStroke* s, Colours* c) {
  if (s->maskmode == 1 && !paintGeometryCutting) c->c1 = c->c2 = c->c3 = MaskColor;
  if (GraphicsRGB) {
    p_backbufferActive();
  } else {
    p_zbufferActive();
    paintWindowMask();
  }
  wmpack(ColourMask);
  blendfunction(BF_SA, BF_MSA);
  const bool thick = paintGeometryPrefThickLine == 1, solid = paintGeometryPrefSolidLine == 1;
  linesmooth(thick && solid ? SmoothLines : RoughLines);
  if (solid) setlinestyle(SolidLine);
  else if (!fillOrPaste(s)) setlinestyle(DottedLine);
  linewidth(thick ? 2 : 1);
  p_setSubPixel(1);
}

// The image pixels a fill changed; empty (x0 > x1) while it reports none.
struct FillArea {
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  bool empty() const { return x0 > x1 || y0 > y1; }
};

struct Fill {
  uint8_t* source;
  uint8_t* target;
  float* world;
  FillArea area;
};

// Step 6: the renderer of the stroke's kind, when it has the points that kind needs.
void dispatch(PaintStroke* s, int32_t mode, int32_t n, const float* screen, const Colours& c,
              Fill* fill) {
  if (s->type > 8 || s->pointCount < PaintStrokeMinPoints[s->type]) return;
  switch (s->type) {
    case 3:
      if (fill)
        p_paintDrawFill(s, mode, fill->world, c.c1, fill->source, fill->target, &fill->area.x0,
                        &fill->area.y0, &fill->area.x1, &fill->area.y1);
      break;
    case 6:
      if (fill) p_paintDrawPaste(s, mode, c.c1);
      break;
    case 0: p_paintDrawRectangle(s, mode, n, n, screen, c.c1); break;
    case 1: p_paintDrawCircle(s, mode, n, n, screen, c.c1); break;
    case 2: p_paintDrawEllipse(s, mode, n, n, screen, c.c1); break;
    case 4:
    case 5: p_paintDrawPolygon(s, mode, n, n, screen, c.c1); break;
    case 7: p_paintDrawText(s, mode, n, n, screen, c.c1); break;
    case 8: p_paintDrawLine(s, mode, n, n, screen, c.c1); break;
    default: break;
  }
}

void grow(float x0, float y0, float x1, float y1, float* minX, float* minY, float* maxX,
          float* maxY) {
  *minX = std::min({*minX, x0, x1});
  *minY = std::min({*minY, y0, y1});
  *maxX = std::max({*maxX, x0, x1});
  *maxY = std::max({*maxY, y0, y1});
}

// Step 9 for every kind but fills: the stroke's box under its transform, on the screen.
void growByBox(PaintStroke* s, const float* world, float* minX, float* minY, float* maxX,
               float* maxY) {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  screenCorners(s, world, &x0, &y0, &x1, &y1);
  grow(x0, y0, x1, y1, minX, minY, maxX, maxY);
}

// Step 9 for fills: the image pixels the fill changed as the screen shows them at the canvas
// zoom and pan (at zoom 1 without pan, offset by the canvas image origin); a magnified last
// pixel reaches to the end of its block.
void growByFill(const FillArea& a, float* minX, float* minY, float* maxX, float* maxY) {
  if (a.empty()) return;
  const int32_t zoom = PaintZoomNumeric.Value;
  const float z = p_getZfactor(zoom), more = z > 1 ? 1.0f : 0.0f;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  p_worldToScreen(zoom, TilePanX, TilePanY, &x0, &y0, float(a.x0), float(a.y0));
  p_worldToScreen(zoom, TilePanX, TilePanY, &x1, &y1, float(a.x1) + more, float(a.y1) + more);
  grow(x0, y0, x1 - more, y1 - more, minX, minY, maxX, maxY);
}

}  // namespace

void p_beginStrokeRun() {
  if (StrokeRunDepth++ == 0) ZPlaneKnown = ZAlphaKnown = false;
}

void p_endStrokeRun() {
  if (StrokeRunDepth > 0 && --StrokeRunDepth == 0) ZPlaneKnown = ZAlphaKnown = false;
}

void p_forgetZPlaneImage() { ZPlaneKnown = ZAlphaKnown = false; }

int32_t p_strokeDrawnWithBrush(const PaintStroke* s) {
  if (!s || fillOrPaste(s)) return 0;
  return s->draw_type1 == 2 || s->draw_type1 == 3 || s->aux_draw_type == 2;
}

void p_paintDrawStroke(PaintStroke* s, float* minX, float* minY, float* maxX, float* maxY,
                       int32_t mode, uint8_t* fillSource, uint8_t* fillTarget) {
  if (!drawable(s)) return;
  mode = effectiveMode(s, mode);
  const bool brush = p_strokeDrawnWithBrush(s) == 1;
  float world[9], screen[9];
  Colours c = begin(s, world, screen);
  int32_t n = 1;
  const bool direct = mode == 0 || mode == 2 || mode == 3;
  if (!(direct && GraphicsRGB)) p_forgetZPlaneImage();
  if (direct && GraphicsRGB) setRGBState(s, mode, brush, &n);
  else if (direct) setOtherState(s, mode, brush, &n);
  else if (mode == 1) setPreviewState(s, &c);

  Fill fill{fillSource, fillTarget, world, {}};
  // A coverage stroke of a plain shape in a run, with its alpha cleared and its coverage kept to
  // its rectangle, draws within its box: the next such stroke need clear only that box.
  const bool boxed = direct && GraphicsRGB && (mode == 2 || mode == 3) && StrokeRunDepth > 0 &&
                     leavesZColour(s, brush) && p_strokeCoverageWithinRect() == 1;
  if (boxed) {
    const ScreenMaskWithin within(coverageBox(s, world));
    dispatch(s, mode, n, screen, c, &fill);
    ZAlphaDirty = within.within();
    ZAlphaKnown = true;
  } else {
    dispatch(s, mode, n, screen, c, &fill);
    ZAlphaKnown = false;
  }

  if (direct) {
    p_setSubPixel(0);
    concave(FALSE);
    if (brush) {
      p_unsetBrushArg();
      PaintGraphicsFrameMask();
    }
  } else if (mode == 1) {
    p_setSubPixel(0);
    linewidth(1);
    linesmooth(RoughLines);
    setlinestyle(SolidLine);
  }
  popmatrix();
  if (s->type == 3) growByFill(fill.area, minX, minY, maxX, maxY);
  else growByBox(s, world, minX, minY, maxX, maxY);
  p_backbufferActive();
  blendfunction(BF_ONE, BF_ZERO);
}

void p_paintDrawStrokeInStencil(PaintStroke* s, int32_t mode) {
  if (!drawable(s)) return;
  mode = effectiveMode(s, mode);
  float world[9], screen[9];
  const Colours c = begin(s, world, screen);
  p_forgetZPlaneImage();
  if (!fillOrPaste(s)) dispatch(s, mode, 1, screen, c, nullptr);
  popmatrix();
}
