/*
 * Paints lines, polygons, circles, ellipses and rectangles in one or more passes shifted by
 * fractions of a pixel. The shape functions turn stroke data into screen units and give
 * p_drawStrokePasses a callable that draws one pass. In modes 2 and 3 the passes lay down coverage
 * instead of colour: p_clearStrokeAccumulation must run before them, and p_finishStrokeCoverage
 * after them with the same sample counts and mode, to lay an image on the canvas through that
 * coverage. These steps share Accumulated, IP_Buffer and the accumulation buffer, so strokes
 * cannot be interleaved.
 */
#include "paint/shape_passes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/geometry.h"
#include "paint/paintgrad.h"
#include "paint/show.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/stroke_points.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

// Sample positions within a pixel, from 0 to 1 on both axes. p_getJitterOffset takes 0.5 off, so
// the single sample of this table means no shift at all.
const float JitterTable1[1][2] = {{0.5f, 0.5f}};
const float JitterTable4[4][2] = {
    {0.375f, 0.25f}, {0.125f, 0.75f}, {0.875f, 0.25f}, {0.625f, 0.75f}};
const float JitterTable9[9][2] = {
    {0.5f, 0.5f},           {0.166666f, 0.944444f}, {0.5f, 0.166666f},
    {0.5f, 0.833333f},      {0.166666f, 0.277777f}, {0.833333f, 0.388888f},
    {0.166666f, 0.611111f}, {0.833333f, 0.722222f}, {0.833333f, 0.055555f}};
const float JitterTable16[16][2] = {
    {0.375f, 0.4375f}, {0.625f, 0.0625f}, {0.875f, 0.1875f}, {0.125f, 0.0625f},
    {0.375f, 0.6875f}, {0.875f, 0.4375f}, {0.625f, 0.5625f}, {0.375f, 0.9375f},
    {0.625f, 0.3125f}, {0.125f, 0.5625f}, {0.125f, 0.8125f}, {0.375f, 0.1875f},
    {0.875f, 0.9375f}, {0.875f, 0.6875f}, {0.125f, 0.3125f}, {0.625f, 0.8125f}};

namespace {

// Packed colours hold alpha, blue, green and red from the high byte down, so 0x000000FF is full
// red.
constexpr uint32_t AlphaMask = 0xFF000000u, ColourMask = 0x00FFFFFFu;

struct Vec {
  float x, y;
};

// The unit vector, or (1, 1) for a vector of length zero.
Vec unit(float x, float y) {
  const float length = std::sqrt(x * x + y * y);
  if (length == 0) return {1, 1};
  return {x / length, y / length};
}

void vertex(float x, float y) {
  const float v[2] = {x, y};
  v2f(v);
}

int32_t zoom() { return PaintZoomNumeric.Value; }

// Converts in place: the old values are passed by value, so writing the results over them does no
// harm.
void toScreen(float* x, float* y) { p_worldToScreen(zoom(), TilePanX, TilePanY, x, y, *x, *y); }

// A point array of its own: (x, y) pairs from the tracked allocator, freed at the end.
struct Points {
  float* xy = nullptr;
  int32_t count = 0;
  Points() = default;
  Points(const Points&) = delete;
  Points& operator=(const Points&) = delete;
  ~Points() { p_free(&xy); }
  // Meant for an object that holds no array yet, since a pointer already held would be overwritten
  // without being freed. After a failure count is 0.
  bool allocate(int32_t n) {
    xy = static_cast<float*>(p_malloc(size_t(n) * 2 * sizeof(float)));
    count = xy ? n : 0;
    return xy != nullptr;
  }
  // The stroke's sampled outline in screen units; none when the sampler gives no points.
  bool sample(PaintStroke* s, int32_t wire) {
    count = p_getScreenOutline(s, &xy, wire);
    return count > 0;
  }
  void convert() {
    for (int32_t i = 0; i < count; ++i) toScreen(&xy[i * 2], &xy[i * 2 + 1]);
  }
  // 180 points round the ellipse from the circle table.
  bool ellipse(float cx, float cy, float rx, float ry) {
    // The circle table is filled on first use.
    if (!inittables) p_initTable();
    if (!allocate(CircleTableSize)) return false;
    for (int32_t k = 0; k < CircleTableSize; ++k) {
      xy[k * 2] = cx + circleTable[k][0] * rx;
      xy[k * 2 + 1] = cy + circleTable[k][1] * ry;
    }
    return true;
  }
};

// One colour a point, every one the pass colour.
struct Colours {
  uint32_t* c = nullptr;
  int32_t count = 0;
  Colours() = default;
  Colours(const Colours&) = delete;
  Colours& operator=(const Colours&) = delete;
  ~Colours() { p_free(&c); }
  bool allocate(int32_t n) {
    c = static_cast<uint32_t*>(p_malloc(size_t(n) * sizeof(uint32_t)));
    count = c ? n : 0;
    return c != nullptr;
  }
  const uint32_t* all(uint32_t colour) {
    for (int32_t i = 0; i < count; ++i) c[i] = colour;
    return c;
  }
};

// Scales a width with the zoom: a zoom factor of 2 and a width of 3 give 6 screen pixels.
float wireWidth(float factor) { return p_getZfactor(zoom()) * factor; }

// A wire outline of the points' passes, or nothing when the colours cannot be had.
void wirePasses(PaintStroke* s, int32_t nx, int32_t ny, int32_t mode, const Points& pts,
                int32_t closed, float width) {
  Colours colours;
  if (!colours.allocate(pts.count)) return;
  // The colour array is filled inside the pass, because the colour is known only once the pass has
  // set it.
  p_drawStrokePasses(s, nx, ny, mode, [&](uint32_t colour) {
    p_drawThickPolyline(pts.xy, colours.all(colour), pts.count, closed, width);
  });
}

// Lines and polygons: a wire along the points (screen units), or one concave polygon.
void outlinePasses(PaintStroke* s, int32_t nx, int32_t ny, int32_t mode, const Points& pts,
                   int32_t closed) {
  if (s->draw_type1 == 1) {
    // The width loses its fraction before the zoom is applied: 2.7 at a zoom factor of 2 gives 4,
    // not 5.4.
    wirePasses(s, nx, ny, mode, pts, closed, wireWidth(std::trunc(p_getWireWidth(s))));
    return;
  }
  p_drawStrokePasses(s, nx, ny, mode, [&](uint32_t) {
    // The outline may bend inwards, and the polygon is filled correctly then only in concave mode.
    concave(TRUE);
    bgnpolygon();
    for (int32_t k = 0; k < pts.count; ++k) v2f(pts.xy + k * 2);
    endpolygon();
  });
}

// The screen rectangle of the stroke read back from the z plane for the software
// accumulation, clipped to the canvas and to the frame-sized work buffer; 0 when empty.
int32_t accumulationRect(PaintStroke* s, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  // The far edges are limited from the already clipped near ones, which keeps the rectangle within
  // the frame-sized buffer: with x0 at 100 and a FrameWidth of 720, x1 is at most 819. Both edges
  // belong to the rectangle, so x1 equal to x0 is one column and not empty.
  if (p_strokeScreenBBox(s, x0, y0, x1, y1) != 1) return 0;
  *x0 = std::max(*x0, int32_t(PaintImageBufferX));
  *y0 = std::max(*y0, int32_t(PaintImageBufferY));
  *x1 = std::min({*x1, int32_t(PaintImageBufferXX), *x0 + int32_t(FrameWidth) - 1});
  *y1 = std::min({*y1, int32_t(PaintImageBufferYY), *y0 + int32_t(FrameHeight) - 1});
  return *x1 >= *x0 && *y1 >= *y0;
}

// Where a screen pixel is a frame pixel (full size without tiles, the pan window, or one
// quadrant of a tiled frame), the software accumulation of full-colour graphics covers only the
// stroke's screen rectangle: outside it every pass leaves the coverage 0, which lays nothing.
bool oneToOneScreen() {
  const bool oneToOne = Tiles == 0 || TileCurrent == 1 || (TileCurrent >= 3 && TileCurrent <= 6);
  return oneToOne && p_getZfactor(zoom()) == 1.0f;
}
bool strokeRectAccumulation() { return GraphicsRGB && !GraphicsAcbuf && oneToOneScreen(); }
// The graphics accumulation likewise clears, sums and returns only that rectangle: outside it
// the z plane's alpha is 0 in every pass, the mean returned there is 0 and lays nothing.
bool strokeRectGraphicsAccumulation() { return GraphicsRGB && GraphicsAcbuf && oneToOneScreen(); }

// For the time of one graphics accumulation step, the screen mask within a rectangle.
class MaskWithin {
 public:
  // Intersects with the mask in force, so it can only narrow it; the destructor sets the old one
  // again. The object must be a named variable, because a temporary would restore the mask before
  // the accumulation call.
  MaskWithin(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    getscrmask(&l_, &r_, &b_, &t_);
    scrmask(Screencoord(std::max<int32_t>(l_, x0)), Screencoord(std::min<int32_t>(r_, x1)),
            Screencoord(std::max<int32_t>(b_, y0)), Screencoord(std::min<int32_t>(t_, y1)));
  }
  ~MaskWithin() { scrmask(l_, r_, b_, t_); }
  MaskWithin(const MaskWithin&) = delete;
  MaskWithin& operator=(const MaskWithin&) = delete;

 private:
  Screencoord l_ = 0, r_ = 0, b_ = 0, t_ = 0;
};

// The screen pixels the passes of the stroke being drawn accumulated.
struct Rectangle {
  // Starts inside out, so that it counts as empty and the first cover takes over its rectangle
  // unchanged; later ones widen it to the common bounds.
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  bool empty() const { return x0 > x1 || y0 > y1; }
  void cover(int32_t a0, int32_t b0, int32_t a1, int32_t b1) {
    x0 = std::min(x0, a0), y0 = std::min(y0, b0), x1 = std::max(x1, a1), y1 = std::max(y1, b1);
  }
};
// Reset by p_clearStrokeAccumulation, widened by each pass that touches the canvas, and taken and
// reset by p_finishStrokeCoverage.
Rectangle Accumulated;

// Wipes the coverage of one pass so that the next starts from 0. The 2 pixels here come on top of
// the 2 that p_drawStrokePasses adds, and the current colour is left at 0.
void clearPass(float x0, float y0, float x1, float y1) {
  cpack(0);
  rectfi(p_screenPixel(x0) - 2, p_screenPixel(y0) - 2, p_screenPixel(x1) + 2, p_screenPixel(y1) + 2);
}

}  // namespace

int32_t p_strokeCoverageWithinRect() {
  return strokeRectAccumulation() || strokeRectGraphicsAccumulation() ? 1 : 0;
}

void p_drawStrokePasses(PaintStroke* s, int32_t nx, int32_t ny, int32_t mode,
                        const std::function<void(uint32_t)>& draw) {
  // The stroke's bounds in screen units; they only tell p_accumulateStrokePass which area to wipe
  // after a pass.
  float x0 = s->bbox[0], y0 = s->bbox[1], x1 = s->bbox[2], y1 = s->bbox[3];
  toScreen(&x0, &y0);
  toScreen(&x1, &y1);
  uint32_t colour1 = 0, colour2 = 0, colour3 = 0;
  int32_t alpha = 0;
  p_getStrokeShapeColours(s, &colour1, &colour2, &colour3, &alpha, mode);
  // With nx and ny both 2 the shape is drawn four times, each time with another sub-pixel shift.
  for (int32_t i = 0; i < nx; ++i)
    for (int32_t j = 0; j < ny; ++j) {
      float dx = 0, dy = 0;
      p_getJitterOffset(i, j, nx, ny, &dx, &dy);
      const uint32_t colour = p_setStrokePassColour(colour1, alpha, mode);
      pushmatrix();
      p_setOrtho(dx, dy);
      p_loadTRS(s);
      draw(colour);
      // Done before popmatrix, so the wiping rectangle is drawn under the same matrices as the
      // shape and lands where the shape did.
      p_accumulateStrokePass(s, x0 - 2.0f, y0 - 2.0f, x1 + 2.0f, y1 + 2.0f, mode);
      popmatrix();
    }
}

int32_t p_getScreenOutline(PaintStroke* s, float** xy, int32_t wire) {
  // The sampling step is the inverse of the brush rate: rate 4 gives 0.25. A rate of 0 or less
  // falls back to 1, which avoids the division.
  const float rate = p_getBrushRate(s);
  const int32_t count = p_getPolygonPoints(s, xy, rate > 0 ? 1 / rate : 1, wire);
  if (count <= 0 || !*xy) {
    p_free(xy);
    return 0;
  }
  // The records are packed into (x, y) pairs within the same array. With a stride of 5, point 3 is
  // read from floats 15 and 16 and written to 6 and 7, so going upwards does not overwrite a point
  // not yet read. The caller owns the array and releases it with p_free.
  const int32_t stride = s->data_points_size;
  float* p = *xy;
  for (int32_t i = 0; i < count; ++i) {
    const float x = p[i * stride], y = p[i * stride + 1];
    p_worldToScreen(zoom(), TilePanX, TilePanY, &p[i * 2], &p[i * 2 + 1], x, y);
  }
  return count;
}

void p_strokePointToScreen(const PaintStroke* s, int32_t i, float* x, float* y) {
  // The records are data_points_size floats apart, with x and y first. The index is not checked,
  // so it must name an existing point.
  const float* p = static_cast<const float*>(s->data_points) + size_t(i) * s->data_points_size;
  p_worldToScreen(zoom(), TilePanX, TilePanY, x, y, p[0], p[1]);
}

void p_drawThickPolyline(const float* points, const uint32_t* colours, int32_t count,
                         int32_t closed, float width) {
  if (!points || !colours || count < 2) return;
  float* offsets = static_cast<float*>(p_calloc(size_t(count), 2 * sizeof(float)));
  if (!offsets) return;
  const auto P = [&](int32_t i) { return Vec{points[i * 2], points[i * 2 + 1]}; };
  // Thin lines are left to the GL line drawing, and the offsets stay unused.
  if (width < 1.9999f) {
    if (closed == 1) bgnclosedline();
    else bgnline();
    for (int32_t i = 0; i < count; ++i) {
      cpack(colours[i]);
      v2f(points + i * 2);
    }
    if (closed == 1) endclosedline();
    else endline();
    p_free(&offsets);
    return;
  }
  if (count == 2) {
    // Two points share one normal. For (0, 0) and (10, 0) with width 4 the offsets lie at y -4,
    // and the quad, taking half of that to either side, covers y -2 to 2.
    const Vec d = unit(points[0] - points[2], points[1] - points[3]);
    const Vec n = unit(-d.y, d.x);
    for (int32_t i = 0; i < 2; ++i) {
      offsets[i * 2] = points[i * 2] + n.x * width;
      offsets[i * 2 + 1] = points[i * 2 + 1] + n.y * width;
    }
  } else {
    for (int32_t i = 0; i < count; ++i) {
      const Vec p = P(i);
      Vec prev, next;
      // An end of an open line has one neighbour only; the missing one is that neighbour mirrored
      // through the end point, which makes the end square to its segment.
      if (i > 0) prev = P(i - 1);
      else if (closed == 1) prev = P(count - 1);
      else prev = {2 * p.x - P(1).x, 2 * p.y - P(1).y};
      if (i < count - 1) next = P(i + 1);
      else if (closed == 1) next = P(0);
      else next = {2 * p.x - P(count - 2).x, 2 * p.y - P(count - 2).y};
      // The unit vectors to both neighbours are subtracted to give the direction through the
      // point, which is then turned by 90 degrees. On the path (0, 0), (10, 0), (10, 10) the
      // middle point has a (0, 1) and b (-1, 0), so n is (-0.707, 0.707), the diagonal of the
      // corner. The offset has length width whatever the angle.
      const Vec a = unit(next.x - p.x, next.y - p.y), b = unit(prev.x - p.x, prev.y - p.y);
      const Vec n = unit(-(a.y - b.y), a.x - b.x);
      offsets[i * 2] = p.x + n.x * width;
      offsets[i * 2 + 1] = p.y + n.y * width;
    }
  }
  const auto quad = [&](int32_t i, int32_t k) {
    // Half the offset goes to either side of the point, which centres the band on the line.
    // Neighbouring quads share their end edges, so no gap opens at a joint.
    const float hix = (offsets[i * 2] - points[i * 2]) * 0.5f,
                hiy = (offsets[i * 2 + 1] - points[i * 2 + 1]) * 0.5f;
    const float hkx = (offsets[k * 2] - points[k * 2]) * 0.5f,
                hky = (offsets[k * 2 + 1] - points[k * 2 + 1]) * 0.5f;
    bgnpolygon();
    cpack(colours[i]);
    vertex(points[i * 2] + hix, points[i * 2 + 1] + hiy);
    vertex(points[i * 2] - hix, points[i * 2 + 1] - hiy);
    cpack(colours[k]);
    vertex(points[k * 2] - hkx, points[k * 2 + 1] - hky);
    vertex(points[k * 2] + hkx, points[k * 2 + 1] + hky);
    endpolygon();
  };
  for (int32_t i = 0; i + 1 < count; ++i) quad(i, i + 1);
  if (closed == 1) quad(count - 1, 0);
  p_free(&offsets);
}

void p_getStrokeShapeColours(PaintStroke* s, uint32_t* colour1, uint32_t* colour2,
                             uint32_t* colour3, int32_t* alpha, int32_t mode) {
  *alpha = p_percentToByte(p_getBrushColour(s));
  // The alpha goes into the top byte: 128 becomes 0x80000000.
  const uint32_t top = uint32_t(*alpha) << 24;
  // Only colour1 is set here; colour2 and colour3 keep the caller's values, so they must be
  // initialised before the call.
  if (s->gradient_type == 0 || s->type == 5) {
    *colour1 = top | (p_getColour1(s) & ColourMask);
    return;
  }
  p_getGradientColours(s, colour1, colour2, colour3);
  // In mode 0 a mask stroke is painted in the mask colour instead of its gradient, except while
  // geometry is being cut.
  if (s->maskmode == 1 && mode == 0 && paintGeometryCutting == 0)
    *colour1 = *colour2 = *colour3 = MaskColor;
  *colour1 = top | (*colour1 & ColourMask);
  *colour2 = top | (*colour2 & ColourMask);
  *colour3 = top | (*colour3 & ColourMask);
}

uint32_t p_setStrokePassColour(uint32_t colour, int32_t alpha, int32_t mode) {
  // Modes 2 and 3 record coverage, so the stroke's own colour is dropped: full alpha in RGB
  // graphics, full red in the z-buffer plane otherwise. The result is returned because wires set a
  // colour at each point and must use the same one.
  if (mode == 2 || mode == 3) {
    if (GraphicsRGB) {
      wmpack(AlphaMask);
      colour = AlphaMask;
    } else {
      p_zbufferActive();
      colour = 0x000000FF;
    }
  } else {
    blendfunction(BF_ONE, BF_ZERO);
    if (MaskMode == 1 && paintGeometryCutting == 0)
      colour = (uint32_t(alpha) << 24) | (MaskColor & ColourMask);
  }
  cpack(colour);
  return colour;
}

void p_getJitterOffset(int32_t i, int32_t j, int32_t nx, int32_t ny, float* dx, float* dy) {
  const float(*table)[2] = nullptr;
  switch (nx * ny) {
    case 1: table = JitterTable1; break;
    case 4: table = JitterTable4; break;
    case 9: table = JitterTable9; break;
    case 16: table = JitterTable16; break;
    default:
      std::printf("illegal jitter samples %d %d\n", nx, ny);
      *dx = *dy = 0;
      return;
  }
  // For nx and ny 2, pass i 1, j 0 takes entry 2 of the table, (0.875, 0.25), which becomes the
  // shift (0.375, -0.25).
  const int32_t k = i * nx + j;
  if (k < 0 || k >= nx * ny) {
    *dx = *dy = 0;
    return;
  }
  *dx = table[k][0] - 0.5f;
  *dy = table[k][1] - 0.5f;
}

void p_clearStrokeAccumulation(PaintStroke* s) {
  Accumulated = {};
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (GraphicsAcbuf) {
    // When the rectangle is empty nothing needs clearing: the passes make the same test and add
    // nothing either.
    if (!strokeRectGraphicsAccumulation()) {
      acbuf(AC_CLEAR, 0);
    } else if (accumulationRect(s, &x0, &y0, &x1, &y1)) {
      const MaskWithin within(x0, y0, x1, y1);
      acbuf(AC_CLEAR, 0);
    }
    return;
  }
  // The work image starts at the canvas corner, so screen positions are made relative to it: with
  // PaintImageBufferX at 100, x0 130 becomes 30.
  if (!strokeRectAccumulation()) {
    IP_acbuf_32(IP_AC_CLEAR, 0, IP_Buffer);
  } else if (accumulationRect(s, &x0, &y0, &x1, &y1)) {
    // A sum of nothing: whatever the work image holds, times 0.
    IP_acbuf_32_Rect(IP_AC_CLEAR_ACCUMULATE, 0.0f, x0 - PaintImageBufferX, y0 - PaintImageBufferY,
                     x1 - PaintImageBufferX, y1 - PaintImageBufferY, IP_Buffer);
  }
}

void p_accumulateStrokePass(PaintStroke* s, float x0, float y0, float x1, float y1,
                            int32_t mode) {
  if (GraphicsRGB) {
    // In the other modes the pass has already painted its colour, and there is nothing to sum.
    if (mode != 2 && mode != 3) return;
    int32_t rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0;
    if (GraphicsAcbuf && !strokeRectGraphicsAccumulation()) {
      acbuf(AC_ACCUMULATE, 1.0f);
    } else if (GraphicsAcbuf) {
      if (accumulationRect(s, &rx0, &ry0, &rx1, &ry1)) {
        const MaskWithin within(rx0, ry0, rx1, ry1);
        acbuf(AC_ACCUMULATE, 1.0f);
        Accumulated.cover(rx0, ry0, rx1, ry1);
      }
    } else if (!strokeRectAccumulation()) {
      // Where screen and frame pixels do not match one to one, the whole canvas is read through
      // the zoom and tile conversion.
      PaintReadBuffer(IP_Buffer, TileCurrent, 32, SRC_ZBUFFER, 0, 0);
      IP_Channel_acbuf_32(IP_AC_ACCUMULATE, 1.0f, IP_Buffer, 0);
    } else if (accumulationRect(s, &rx0, &ry0, &rx1, &ry1)) {
      // Only the stroke's rectangle is read, and it is added to the sum at its place within the
      // canvas.
      readsource(SRC_ZBUFFER);
      lrectread(Screencoord(rx0), Screencoord(ry0), Screencoord(rx1), Screencoord(ry1),
                static_cast<uint32_t*>(IP_Buffer));
      IP_acbuf_32_Rect(IP_AC_ACCUMULATE, 1.0f, rx0 - PaintImageBufferX, ry0 - PaintImageBufferY,
                       rx1 - PaintImageBufferX, ry1 - PaintImageBufferY, IP_Buffer);
      Accumulated.cover(rx0, ry0, rx1, ry1);
    }
    clearPass(x0, y0, x1, y1);
    // clearPass left the current colour at 0, so the coverage colour is set again.
    cpack(AlphaMask);
    return;
  }
  // In colour-index graphics mode 2 sums nothing: the coverage stays in the z-buffer plane, and
  // p_finishStrokeCoverage reads it from there. Wiping it here would lose the stroke.
  if (mode != 3) return;
  int32_t rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0;
  if (accumulationRect(s, &rx0, &ry0, &rx1, &ry1)) {
    readsource(SRC_ZBUFFER);
    lrectread(Screencoord(rx0), Screencoord(ry0), Screencoord(rx1), Screencoord(ry1),
              static_cast<uint32_t*>(IP_Buffer));
    IP_acbuf_32_Rect(IP_AC_ACCUMULATE, 1.0f, rx0 - PaintImageBufferX, ry0 - PaintImageBufferY,
                     rx1 - PaintImageBufferX, ry1 - PaintImageBufferY, IP_Buffer);
  }
  clearPass(x0, y0, x1, y1);
}

void p_finishStrokeCoverage(int32_t nx, int32_t ny, int32_t mode) {
  if (mode != 2 && mode != 3) return;
  // Each pass counts equally: with four passes the weight is 0.25, and a pixel covered by three of
  // them ends at 0.75 of full coverage.
  const float w = 1.0f / float(nx * ny);
  if (GraphicsRGB && !GraphicsAcbuf && strokeRectAccumulation()) {
    // The mean coverage of the screen rectangle the passes accumulated, and the canvas image
    // laid through it there; nothing when no pass touched the canvas.
    const Rectangle r = Accumulated;
    Accumulated = {};
    if (r.empty()) return;
    IP_acbuf_32_Rect(IP_AC_RETURN, w, r.x0 - PaintImageBufferX, r.y0 - PaintImageBufferY,
                     r.x1 - PaintImageBufferX, r.y1 - PaintImageBufferY, IP_Buffer);
    // The mean replaces the alpha in the z-buffer plane, and the write mask keeps the colours
    // there as they are.
    blendfunction(BF_ONE, BF_ZERO);
    p_zbufferActive();
    wmpack(AlphaMask);
    lrectwrite(Screencoord(r.x0), Screencoord(r.y0), Screencoord(r.x1), Screencoord(r.y1),
               static_cast<const uint32_t*>(IP_Buffer));
    p_backbufferActive();
    // Now colour alone is written to the back canvas, mixed by the source alpha: an alpha of 64
    // out of 255 lays on about a quarter of the image.
    blendfunction(BF_SA, BF_MSA);
    wmpack(ColourMask);
    rectcopy(Screencoord(r.x0), Screencoord(r.y0), Screencoord(r.x1), Screencoord(r.y1),
             Screencoord(r.x0), Screencoord(r.y0));
    return;
  }
  if (GraphicsRGB && strokeRectGraphicsAccumulation()) {
    // The same over the accumulated rectangle, from the graphics accumulation.
    const Rectangle r = Accumulated;
    Accumulated = {};
    blendfunction(BF_ONE, BF_ZERO);
    wmpack(AlphaMask);
    if (!r.empty()) {
      const MaskWithin within(r.x0, r.y0, r.x1, r.y1);
      acbuf(AC_RETURN, w);
    }
    // Buffer, blending and write mask are set even when the rectangle is empty, so the state left
    // behind does not depend on the stroke's position.
    p_backbufferActive();
    blendfunction(BF_SA, BF_MSA);
    wmpack(ColourMask);
    if (!r.empty())
      rectcopy(Screencoord(r.x0), Screencoord(r.y0), Screencoord(r.x1), Screencoord(r.y1),
               Screencoord(r.x0), Screencoord(r.y0));
    return;
  }
  // The same two steps over the whole canvas: the mean into alpha, then colour through that alpha.
  if (GraphicsRGB) {
    blendfunction(BF_ONE, BF_ZERO);
    wmpack(AlphaMask);
    if (GraphicsAcbuf) {
      acbuf(AC_RETURN, w);
    } else {
      IP_Channel_acbuf_32(IP_AC_RETURN, w, IP_Buffer, 0);
      PaintDisplayBuffer(IP_Buffer, TileCurrent, 32, 0, 0);
    }
    p_backbufferActive();
    blendfunction(BF_SA, BF_MSA);
    wmpack(ColourMask);
    rectcopy(PaintImageBufferX, PaintImageBufferY, PaintImageBufferXX, PaintImageBufferYY,
             PaintImageBufferX, PaintImageBufferY);
    return;
  }
  p_frontbufferActive();
  wmpack(ColourMask);
  // Mode 2 takes the coverage straight from the z-buffer plane, mode 3 the mean of the summed
  // passes.
  if (mode == 2) {
    PaintReadBuffer(IP_Buffer, TileCurrent, 32, SRC_ZBUFFER, 0, 0);
  } else {
    IP_acbuf_32(IP_AC_RETURN, w, IP_Buffer);
    // The returned rows are FrameWidth apart, while the display below takes rows of the canvas
    // width. With widths 720 and 640, row 1 moves from byte 2880 to 2560. Source and target
    // overlap, hence memmove; row 0 is already in place.
    if (Tiles) {
      uint8_t* b = static_cast<uint8_t*>(IP_Buffer);
      const size_t rowBytes = size_t(std::min(PaintImageBufferWidth, FrameWidth)) * 4;
      for (int32_t row = 1; row < PaintImageBufferHeight && row < FrameHeight; ++row)
        std::memmove(b + size_t(row) * PaintImageBufferWidth * 4, b + size_t(row) * FrameWidth * 4,
                     rowBytes);
    }
  }
  // The red coverage becomes the alpha of the canvas image (bytes alpha, blue, green, red).
  const int64_t pixels = std::min<int64_t>(int64_t(PaintImageBufferWidth) * PaintImageBufferHeight,
                                           FramePixelSize);
  // Byte 0 of a PaintZBuffer pixel is overwritten and its three colour bytes stay. The count is
  // held to FramePixelSize, so a canvas larger than the frame does not run past it.
  const uint8_t* from = static_cast<const uint8_t*>(IP_Buffer);
  for (int64_t p = 0; p < pixels && PaintZBuffer; ++p) PaintZBuffer[p * 4] = from[p * 4 + 3];
  blendfunction(BF_SA, BF_MSA);
  if (PaintZBuffer) PaintDisplayBuffer(PaintZBuffer, TileCurrent, 32, 0, 0);
  // Back to plain replacement, so that later drawing is not mixed by alpha.
  blendfunction(BF_ONE, BF_ZERO);
}

void p_drawCircleShape(PaintStroke* s, int32_t nx, int32_t ny, float cx, float cy, float r,
                       int32_t mode) {
  if (s->draw_type1 == 1) {
    Points pts;
    // The points are built once and used for all passes; if they cannot be allocated the circle is
    // not drawn.
    if (!pts.ellipse(cx, cy, r, r)) return;
    wirePasses(s, nx, ny, mode, pts, 1, wireWidth(p_getWireWidth(s)));
    return;
  }
  p_drawStrokePasses(s, nx, ny, mode, [&](uint32_t) {
    // Centre and radius truncated to whole pixels, in the float call: a circle seen at high
    // zoom goes well beyond 16 bits on the screen.
    circf(float(p_screenPixel(cx)), float(p_screenPixel(cy)), float(p_screenPixel(r)));
  });
}

void p_drawEllipseShape(PaintStroke* s, int32_t nx, int32_t ny, float cx, float cy, float rx,
                        float ry, int32_t mode) {
  Points pts;
  if (!pts.ellipse(cx, cy, rx, ry)) return;
  if (s->draw_type1 == 1) {
    wirePasses(s, nx, ny, mode, pts, 1, wireWidth(p_getWireWidth(s)));
    return;
  }
  p_drawStrokePasses(s, nx, ny, mode, [&](uint32_t) {
    // A fan of triangles round the centre. The modulo closes it: the last one joins the final
    // table point to point 0.
    for (int32_t k = 1; k <= CircleTableSize; ++k) {
      const int32_t a = k - 1, b = k % CircleTableSize;
      bgnpolygon();
      vertex(pts.xy[a * 2], pts.xy[a * 2 + 1]);
      vertex(pts.xy[b * 2], pts.xy[b * 2 + 1]);
      vertex(cx, cy);
      endpolygon();
    }
  });
}

void p_getRectangleCorners(PaintStroke* s, float* x0, float* y0, float* x1, float* y1) {
  const float* p = static_cast<const float*>(s->data_points);
  const int32_t k = s->data_points_size;
  float ax = p[0], ay = p[1];
  // Here the first point is the centre, and the opposite corner is the second point mirrored
  // through it: centre (5, 5) and corner (8, 9) give (2, 1).
  if (s->alternate_define == 1) ax = 2 * p[0] - p[k], ay = 2 * p[1] - p[k + 1];
  p_worldToScreen(zoom(), TilePanX, TilePanY, x0, y0, ax, ay);
  p_strokePointToScreen(s, 1, x1, y1);
}

void p_drawRectangleShape(PaintStroke* s, int32_t nx, int32_t ny, int32_t mode) {
  float x0, y0, x1, y1;
  p_getRectangleCorners(s, &x0, &y0, &x1, &y1);
  if (s->draw_type1 == 1) {
    Points pts;
    if (!pts.allocate(4)) return;
    // The corners run round the edge, as the closed wire joins them in this order.
    const float corners[8] = {x0, y0, x0, y1, x1, y1, x1, y0};
    std::memcpy(pts.xy, corners, sizeof corners);
    // At a right angle the offset lies on the diagonal, so a band is only 0.707 of its width
    // across. The factor 1.414 makes up for it: a wire of 4 is passed as 5.656 and comes out 4
    // wide.
    wirePasses(s, nx, ny, mode, pts, 1, wireWidth(1.414f * p_getWireWidth(s)));
    return;
  }
  p_drawStrokePasses(s, nx, ny, mode, [&](uint32_t) {
    bgnpolygon();
    vertex(x0, y0);
    vertex(x1, y0);
    vertex(x1, y1);
    vertex(x0, y1);
    endpolygon();
  });
}

void p_drawLineShape(PaintStroke* s, int32_t nx, int32_t ny, int32_t mode) {
  Points pts;
  // Three or more points are sampled as an outline, which aux_draw_type 2 marks as open; the
  // setting stays in the stroke. Two points are joined directly, and fewer draw nothing.
  if (s->pointCount >= 3) {
    s->aux_draw_type = 2;
    if (!pts.sample(s, s->draw_type1 == 1)) return;
  } else {
    if (s->pointCount < 2 || !s->data_points || !pts.allocate(2)) return;
    const float* p = static_cast<const float*>(s->data_points);
    const int32_t k = s->data_points_size;
    const float two[4] = {p[0], p[1], p[k], p[k + 1]};
    std::memcpy(pts.xy, two, sizeof two);
    pts.convert();
  }
  outlinePasses(s, nx, ny, mode, pts, 0);
}

void p_drawPolygonShape(PaintStroke* s, int32_t nx, int32_t ny, int32_t mode) {
  Points pts;
  if (!pts.sample(s, s->draw_type1 == 1)) return;
  // A wire stays open for aux_draw_type 2 and is joined up for other values; a filled polygon
  // takes no notice of this.
  outlinePasses(s, nx, ny, mode, pts, s->aux_draw_type == 2 ? 0 : 1);
}

void p_paintDrawGradientReveal(PaintStroke* s, int32_t zoom, int16_t panX, int16_t panY) {
  pushmatrix();
  p_setOrtho(0, 0);
  p_loadModelingMatrix(s, zoom, panX, panY);
  float x0, y0, x1, y1;
  // The corners of the canvas image in world units, so the gradient covers all that is visible at
  // this zoom and pan.
  p_screenToWorld(zoom, panX, panY, PaintImageBufferX, PaintImageBufferY, &x0, &y0);
  p_screenToWorld(zoom, panX, panY, PaintImageBufferXX, PaintImageBufferYY, &x1, &y1);
  Gradient* g = nullptr;
  if (GradientNew(&g) == GradientOk) {
    float sx, sy, ex, ey;
    p_getGradientStart(s, &sx, &sy);
    p_getGradientEnd(s, &ex, &ey);
    // Drawn only when both colour stops could be added. The gradient is deleted either way, and
    // the matrix is popped even when none could be created.
    if (GradientAddLast(g, sx, sy, p_getGradientColour1(s)) == GradientOk &&
        GradientAddLast(g, ex, ey, p_getGradientColour2(s)) == GradientOk) {
      g->type = s->gradient_type;
      GradientDraw(g, x0, y0, x1, y1, zoom, panX, panY);
    }
    GradientDelete(&g);
  }
  popmatrix();
}
