#include "paint/handles.h"

#include <climits>
#include <cmath>

#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/entry.h"
#include "paint/geometry.h"
#include "paint/paint.h"
#include "paint/paintgrad.h"
#include "paint/render_stroke.h"
#include "paint/stroke_list.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr uint32_t ColourMask = 0x00FFFFFFu;
constexpr uint32_t ReferenceColour = 0x00FF00FFu;  // magenta
constexpr short SolidLine = 0, DottedLine = 1;
constexpr int32_t Half = 4;  // a handle square reaches 4 pixels each way

bool picking() { return paintGeometryPick == 1; }

void paintWindowMask() {
  scrmask(Screencoord(PaintFrameBufferX), Screencoord(PaintFrameBufferXX),
          Screencoord(PaintFrameBufferY), Screencoord(PaintFrameBufferYY));
}

// The screen mask of the caller, put back when the handle drawing ends; drawing meanwhile is
// limited to the paint window in the wide-screen layout, else to the frame.
class HandleMask {
 public:
  HandleMask() {
    if (PaintWideScreen == 1) paintWindowMask();
    else PaintGraphicsFrameMask();
  }

 private:
  SavedScreenMask saved_;  // made first, gone last
};

// Visible handles go to the back plane's colour channels, inverting what is there.
void invertOnBackPlane() {
  if (picking()) return;
  p_backbufferActive();
  wmpack(ColourMask);
  blendfunction(BF_ONE, BF_ZERO);
  logicop(LO_NDST);
}

// Before a handle: while picking, loads its name. Pick names are 16-bit, so a handle whose name
// is beyond them (of a stroke of more than 10922 points) is left out of picking altogether: a
// wrapped name would stand for another handle. False when the handle is left out.
bool name(int64_t n) {
  if (!picking()) return true;
  if (n < 0 || n > SHRT_MAX) return false;
  loadname(short(n));
  return true;
}

// An image point under the stroke's world matrix, on the screen.
void toScreen(const float* world, float x, float y, float* sx, float* sy) {
  p_transformPoint(world, &x, &y, 1);
  p_worldToScreen(PaintZoomNumeric.Value, TilePanX, TilePanY, sx, sy, x, y);
}

const float* pointAt(const void* array, const PaintStroke* s, int32_t i) {
  return static_cast<const float*>(array) + size_t(i) * s->data_points_size;
}

// Handles are drawn for float point arrays of at least x and y.
bool hasFloatPoints(const PaintStroke* s) {
  return s && s->data_points && s->pointCount > 0 && s->data_points_type == 0 &&
         s->data_points_size >= 2;
}

void square(float x, float y, int32_t half, bool filled) {
  const Icoord cx = p_screenPixel(x), cy = p_screenPixel(y);
  const Icoord x0 = cx - half, y0 = cy - half, x1 = cx + half, y1 = cy + half;
  if (filled) rectfi(x0, y0, x1, y1);
  else recti(x0, y0, x1, y1);
}

void line(float x0, float y0, float x1, float y1) {
  const float a[2] = {x0, y0}, b[2] = {x1, y1};
  bgnline();
  v2f(a);
  v2f(b);
  endline();
}

void knob(float x, float y) { circfi(p_screenPixel(x), p_screenPixel(y), TransformKnobRadius); }

int32_t automatic(const PaintStroke* s, int32_t i) {
  if (!s->auto_continuity_tangent_data_points) return 0;
  // Compared as a float: a flag from a file may lie beyond the int range.
  return std::trunc(pointAt(s->auto_continuity_tangent_data_points, s, i)[0]) == 1.0f ? 1 : 0;
}

// The tangent squares of one side, each with its spoke from the point.
void tangentSide(const PaintStroke* s, const float* world, const float* screen,
                 const void* tangents, int64_t firstName) {
  if (!tangents) return;
  for (int32_t i = 0; i < s->pointCount; ++i) {
    const float* t = pointAt(tangents, s, i);
    float x = 0, y = 0;
    toScreen(world, t[0], t[1], &x, &y);
    if (!name(firstName + i)) continue;
    square(x, y, Half, false);
    if (automatic(s, i) == 1) setlinestyle(DottedLine);
    line(screen[i * 2], screen[i * 2 + 1], x, y);
    setlinestyle(SolidLine);
  }
}

void gradientKnob(float x, float y, int64_t pickName, uint32_t colour) {
  if (!name(pickName)) return;
  if (!picking()) {
    logicop(LO_SRC);
    cpack(colour);
  }
  square(x, y, Half, true);
  if (!picking()) logicop(LO_NDST);
  square(x, y, Half + 1, false);
}

bool activeAt(const PaintStroke* s, int32_t frame) {
  return s->start_frame <= frame && frame <= s->end_frame;
}

}  // namespace

void p_paintDrawStrokePoints(PaintStroke* s, int32_t centreOnly) {
  if (!hasFloatPoints(s)) return;
  HandleMask mask;
  float world[9];
  p_genMatrix(s, world);
  invertOnBackPlane();
  const int32_t n = s->pointCount;
  if (!centreOnly) {
    const bool onePoint = s->type == 6 && (s->aux_draw_type == 0 || s->aux_draw_type == 3);
    for (int32_t i = 0; i < (onePoint ? 1 : n); ++i) {
      const float* p = pointAt(s->data_points, s, i);
      float x = 0, y = 0;
      toScreen(world, p[0], p[1], &x, &y);
      if (name(i)) square(x, y, Half, true);
    }
  }
  float cx = 0, cy = 0, x = 0, y = 0;
  p_getTransCXY(s, &cx, &cy);
  toScreen(world, cx, cy, &x, &y);
  if (name(3 * int64_t(n))) {
    line(x, y - Half, x, y + Half);
    line(x - Half, y, x + Half, y);
  }
  logicop(LO_SRC);
}

void p_paintDrawStrokeTangentPoints(PaintStroke* s) {
  if (!hasFloatPoints(s) || s->type != 5 || s->point_interp != 3) return;
  const int32_t n = s->pointCount;
  float* screen = static_cast<float*>(p_newStrokeData(n, 2, 0));
  if (!screen) return;
  HandleMask mask;
  float world[9];
  p_genMatrix(s, world);
  invertOnBackPlane();
  for (int32_t i = 0; i < n; ++i) {
    const float* p = pointAt(s->data_points, s, i);
    toScreen(world, p[0], p[1], &screen[i * 2], &screen[i * 2 + 1]);
  }
  tangentSide(s, world, screen, s->left_tangent_data_points, n);
  tangentSide(s, world, screen, s->right_tangent_data_points, 2 * int64_t(n));
  p_free(&screen);
  logicop(LO_SRC);
}

void p_paintDrawGradientVctPoints(PaintStroke* s) {
  if (!s || s->gradient_type == 0) return;
  HandleMask mask;
  float world[9];
  p_genMatrix(s, world);
  invertOnBackPlane();
  const int32_t n = s->pointCount;
  float gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  p_getGradientStart(s, &gx0, &gy0);
  p_getGradientEnd(s, &gx1, &gy1);
  toScreen(world, gx0, gy0, &x0, &y0);
  toScreen(world, gx1, gy1, &x1, &y1);
  if (!picking()) line(x0, y0, x1, y1);
  gradientKnob(x0, y0, 3 * int64_t(n) + 1, p_getGradientColour1(s));
  gradientKnob(x1, y1, 3 * int64_t(n) + 2, p_getGradientColour2(s));
  logicop(LO_SRC);
}

void p_drawTransformKnob(float cx, float cy, float angle, int32_t radius, int32_t withLine) {
  const double a = double(angle) / 180.0 * M_PI;
  const float x = cx + float(std::cos(a) * radius), y = cy + float(std::sin(a) * radius);
  if (withLine == 1) line(cx, cy, x, y);
  knob(x, y);
}

void p_paintDrawTransform(float cx, float cy, PaintStroke* s) {
  if (!s) return;
  HandleMask mask;
  float sx = 1, sy = 1, sz = 1, rx = 0, ry = 0, rz = 0;
  p_getTransCurrentSXYZ(s, &sx, &sy, &sz);
  p_getTransCurrentRXYZ(s, &rx, &ry, &rz);
  if (!picking()) {
    p_backbufferActive();
    wmpack(ColourMask);
    blendfunction(BF_ONE, BF_ZERO);
    cpack(ReferenceColour);
    recti(p_screenPixel(cx - 50), p_screenPixel(cy - 50), p_screenPixel(cx + 50), p_screenPixel(cy + 50));
    line(cx, cy, cx + 100, cy);
    logicop(LO_NDST);
    recti(p_screenPixel(cx - 50 * sx), p_screenPixel(cy - 50 * sy), p_screenPixel(cx + 50 * sx),
          p_screenPixel(cy + 50 * sy));
  }
  name(PickScaleKnob);
  knob(cx + 50 * sx, cy + 50 * sy);
  name(PickCentreKnob);
  knob(cx, cy);
  name(PickRotationKnob);
  p_drawTransformKnob(cx, cy, rz, 100, picking() ? 0 : 1);
  name(PickTranslateKnob);
  knob(cx + 50, cy);
  logicop(LO_SRC);
}

void p_strokeScreenBox(const PaintStroke* s, const float* matrix, float box[4]) {
  float image[4] = {s->bbox[0], s->bbox[1], s->bbox[2], s->bbox[3]};
  p_transformBBox(image, matrix);
  p_worldToScreen(PaintZoomNumeric.Value, TilePanX, TilePanY, &box[0], &box[1], image[0], image[1]);
  p_worldToScreen(PaintZoomNumeric.Value, TilePanX, TilePanY, &box[2], &box[3], image[2], image[3]);
}

void p_paintDrawSelectedBox(PaintStroke* s) {
  if (!s) return;
  HandleMask mask;
  logicop(LO_NDST);
  float world[9], box[4];
  p_genMatrix(s, world);
  p_strokeScreenBox(s, world, box);
  recti(p_screenPixel(box[0]), p_screenPixel(box[1]), p_screenPixel(box[2]), p_screenPixel(box[3]));
  logicop(LO_SRC);
}

void p_paintDrawBorderStrokeWireFrame(PaintStroke* strokes, int32_t readSource,
                                      int32_t selectedOnly) {
  const bool insideX = PaintFrameBufferX < PaintImageBufferX && PaintImageBufferXX < PaintFrameBufferXX;
  const bool insideY = PaintFrameBufferY < PaintImageBufferY && PaintImageBufferYY < PaintFrameBufferYY;
  if (!insideX && !insideY) return;
  // The picture is kept in the frame-sized work image: a canvas rectangle larger than a frame
  // (a magnified image reaching past the window one way) cannot be kept, and is not drawn over.
  const int64_t width = int64_t(PaintImageBufferXX) - PaintImageBufferX + 1,
                height = int64_t(PaintImageBufferYY) - PaintImageBufferY + 1;
  if (!IP_Buffer || width <= 0 || height <= 0 || width * height > FramePixelSize) return;
  paintWindowMask();
  readsource(readSource);
  uint32_t* saved = static_cast<uint32_t*>(IP_Buffer);
  lrectread(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY, saved);
  const int32_t frame = PaintFrameNumeric.Value;
  for (PaintStroke* s = strokes; s; s = s->next) {
    if (s->hide || s->type == 3 || (selectedOnly && !s->selected) || !activeAt(s, frame)) continue;
    float r[4] = {10000, 10000, -10000, -10000};
    p_paintDrawStroke(s, &r[0], &r[1], &r[2], &r[3], 1, PaintBackBuffer, PaintBackBuffer);
  }
  if (readSource == SRC_ZBUFFER) p_zbufferActive();
  else p_backbufferActive();
  wmpack(ColourMask);
  lrectwrite(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY, saved);
  PaintGraphicsFrameMask();
}

void p_paintClearOverlay() {
  SavedScreenMask mask;
  paintWindowMask();
  drawmode(PUPDRAW);
  color(0);
  clear();
  drawmode(NORMALDRAW);
}
