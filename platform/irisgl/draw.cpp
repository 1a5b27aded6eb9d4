// Primitives: clears, rectangles, circles, polygons, lines and points, vertex sequences
// (bgn*/end*), the character position and bitmaps. Vertices are collected and drawn as one
// guarded OpenGL primitive, bounded by their window rectangle; in pick mode their window
// outline goes to the picking unit instead.
//
// Filled rectangles follow IRIS GL's old polygon rule while GLC_OLDPOLYGON is on (the
// default): every pixel whose centre lies inside or on the edge is filled, so rectf(0, 0, 9,
// 9) under a pixel-centred projection fills 10 x 10 pixels. With the rule off they follow
// OpenGL's (right and top edges excluded).
#include <GL/glu.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/irisgl/fmprivate.h"
#include "platform/irisgl/glapi.h"
#include "platform/irisgl/internal.h"

namespace irisgl::detail {

namespace {

struct Vertex {
  float x, y, z, w;
  uint32_t colour;
  float nx = 0, ny = 0, nz = 1;
  float s = 0, t = 0;
};

float normal[3] = {0, 0, 1};
float texCoord[2] = {0, 0};

enum class Prim { None, Point, Line, ClosedLine, Polygon, TMesh, QStrip };

struct Sequence {
  Prim kind = Prim::None;
  std::vector<Vertex> v;
  // triangle mesh state
  std::vector<Vertex> tris;
  int held = 0;
  Vertex a{}, b{};
} seq;

uint32_t vertexColour() {
  Window* w = current();
  return w ? currentWriteColour(*w) : 0;
}

// Window bounding box (screen pixels) of vertices, widened by `margin` pixels; false when a
// vertex lies behind the eye (then the whole screen mask bounds the drawing). A vertex with no
// window position (a projection from infinite bounds gives none) gives an empty box, which
// drops the primitive.
bool boundsOf(const std::vector<Vertex>& vs, float margin, int box[4]) {
  Window* w = current();
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  float m[16];
  combinedMatrix(*w, m);
  for (const Vertex& p : vs) {
    float cw = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15] * p.w;
    if (!(cw > 0)) return false;
    float wx, wy;
    toWindow(*w, m, p.x / p.w, p.y / p.w, p.z / p.w, &wx, &wy);
    if (std::isnan(wx) || std::isnan(wy)) {
      box[0] = box[1] = 0;
      box[2] = box[3] = -1;
      return true;
    }
    x0 = std::min(x0, wx);
    y0 = std::min(y0, wy);
    x1 = std::max(x1, wx);
    y1 = std::max(y1, wy);
  }
  const float far = 1e7f;  // beyond this the screen mask bounds the drawing
  if (vs.empty() || !(x0 > -far && y0 > -far && x1 < far && y1 < far)) return false;
  box[0] = w->x + int(std::floor(x0 - margin));
  box[1] = w->y + int(std::floor(y0 - margin));
  box[2] = w->x + int(std::ceil(x1 + margin));
  box[3] = w->y + int(std::ceil(y1 + margin));
  return true;
}

// Vertices are drawn from arrays (far cheaper per vertex than immediate mode); the colour
// is the packed value, whose bytes are R, G, B, A in memory. The four arrays stay enabled
// from draw to draw (the rasteriser revalidates its vertex layout on each switch) and only
// array draws read them, each after setting its pointers; a draw of other arrays turns
// them off first. Client state belongs to a context: a new screen's starts with them off.
int arraysContext = -1;  // the context they are on in, -1 when off

void arraysOn(const std::vector<Vertex>& vs) {
  const GlApi& g = gl();
  const GLsizei stride = sizeof(Vertex);
  if (arraysContext != contextSerial()) {
    g.glEnableClientState(GL_VERTEX_ARRAY);
    g.glEnableClientState(GL_COLOR_ARRAY);
    g.glEnableClientState(GL_NORMAL_ARRAY);
    g.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    arraysContext = contextSerial();
  }
  g.glVertexPointer(4, GL_FLOAT, stride, &vs[0].x);
  g.glColorPointer(4, GL_UNSIGNED_BYTE, stride, &vs[0].colour);
  g.glNormalPointer(GL_FLOAT, stride, &vs[0].nx);
  g.glTexCoordPointer(2, GL_FLOAT, stride, &vs[0].s);
}

void arraysOff() {
  if (arraysContext != contextSerial()) return;
  const GlApi& g = gl();
  g.glDisableClientState(GL_VERTEX_ARRAY);
  g.glDisableClientState(GL_COLOR_ARRAY);
  g.glDisableClientState(GL_NORMAL_ARRAY);
  g.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  arraysContext = -1;
}

void emitVertices(GLenum mode, const std::vector<Vertex>& vs) {
  if (vs.empty()) return;
  arraysOn(vs);
  gl().glDrawArrays(mode, 0, GLsizei(vs.size()));
}

// Picking: the parts of a primitive inside the view volume, clipped in clip coordinates
// (-w <= x, y, z <= w) and reported as window outlines.
struct ClipPoint {
  double x, y, z, w;
};

ClipPoint clipOf(const float* m, const Vertex& p) {
  return {double(m[0]) * p.x + double(m[4]) * p.y + double(m[8]) * p.z + double(m[12]) * p.w,
          double(m[1]) * p.x + double(m[5]) * p.y + double(m[9]) * p.z + double(m[13]) * p.w,
          double(m[2]) * p.x + double(m[6]) * p.y + double(m[10]) * p.z + double(m[14]) * p.w,
          double(m[3]) * p.x + double(m[7]) * p.y + double(m[11]) * p.z + double(m[15]) * p.w};
}

// Signed distance of a point from clip plane k (0..5: x >= -w, x <= w, y..., z...); inside
// when not negative.
double planeDistance(const ClipPoint& p, int k) {
  double c = k < 2 ? p.x : k < 4 ? p.y : p.z;
  return k % 2 == 0 ? p.w + c : p.w - c;
}

ClipPoint between(const ClipPoint& a, const ClipPoint& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
          a.w + (b.w - a.w) * t};
}

// Clips a polygon (closed) or a segment (two points, open) against the view volume.
std::vector<ClipPoint> clipToVolume(std::vector<ClipPoint> pts, bool closed) {
  for (int k = 0; k < 6 && !pts.empty(); ++k) {
    std::vector<ClipPoint> out;
    size_t n = pts.size();
    size_t edges = closed ? n : n - 1;
    if (n == 1) {
      if (planeDistance(pts[0], k) >= 0) out = pts;
    } else if (!closed) {
      const ClipPoint& a = pts[0];
      const ClipPoint& b = pts[1];
      double da = planeDistance(a, k), db = planeDistance(b, k);
      if (da >= 0 && db >= 0) out = pts;
      else if (da >= 0) out = {a, between(a, b, da / (da - db))};
      else if (db >= 0) out = {between(a, b, da / (da - db)), b};
    } else {
      for (size_t i = 0; i < edges; ++i) {
        const ClipPoint& a = pts[i];
        const ClipPoint& b = pts[(i + 1) % n];
        double da = planeDistance(a, k), db = planeDistance(b, k);
        if (da >= 0) out.push_back(a);
        if ((da >= 0) != (db >= 0)) out.push_back(between(a, b, da / (da - db)));
      }
    }
    pts = std::move(out);
  }
  return pts;
}

void reportClipped(int kind, const std::vector<ClipPoint>& pts) {
  if (pts.empty()) return;
  const Window& w = *current();
  const short* vp = w.ds.vp;
  std::vector<float> xy;
  xy.reserve(pts.size() * 2);
  for (const ClipPoint& p : pts) {
    double cw = p.w > 0 ? p.w : 1e-30;
    xy.push_back(float(vp[0] + (p.x / cw + 1) * (vp[1] - vp[0] + 1) / 2));
    xy.push_back(float(vp[2] + (p.y / cw + 1) * (vp[3] - vp[2] + 1) / 2));
  }
  pickHook(kind, xy.data(), int(pts.size()));
}

bool reportPick(Prim prim, const std::vector<Vertex>& vs) {
  if (!pickHook) return false;
  float m[16];
  combinedMatrix(*current(), m);
  std::vector<ClipPoint> c;
  c.reserve(vs.size());
  for (const Vertex& p : vs) c.push_back(clipOf(m, p));
  auto triangle = [&](size_t a, size_t b, size_t d) {
    reportClipped(3, clipToVolume({c[a], c[b], c[d]}, true));
  };
  switch (prim) {
    case Prim::Point:
      for (const ClipPoint& p : c) reportClipped(0, clipToVolume({p}, false));
      break;
    case Prim::Line:
    case Prim::ClosedLine: {
      if (c.size() == 1) {
        reportClipped(0, clipToVolume({c[0]}, false));
        break;
      }
      size_t segments = prim == Prim::ClosedLine ? c.size() : c.size() - 1;
      for (size_t i = 0; i < segments; ++i)
        reportClipped(1, clipToVolume({c[i], c[(i + 1) % c.size()]}, false));
      break;
    }
    case Prim::Polygon: reportClipped(3, clipToVolume(c, true)); break;
    case Prim::TMesh:  // a list of triangles
      for (size_t i = 0; i + 2 < c.size(); i += 3) triangle(i, i + 1, i + 2);
      break;
    case Prim::QStrip:
      for (size_t i = 0; i + 2 < c.size(); ++i) triangle(i, i + 1, i + 2);
      break;
    default: break;
  }
  return true;
}

// Triangles of a polygon that may be concave, from the GLU tessellator (which only computes
// here: the callbacks collect the triangles).
std::vector<Vertex> tessellateAnew(const std::vector<Vertex>& poly);

// The triangles of a concave polygon. The tessellation depends on the vertices alone, so the
// last polygon's triangles stand for a polygon of the same bits (the passes of an
// antialiased shape draw one polygon under shifted projections).
const std::vector<Vertex>& tessellate(const std::vector<Vertex>& poly) {
  static_assert(sizeof(Vertex) == 10 * 4, "vertices compare as their bytes");
  static std::vector<Vertex> lastPolygon, lastTriangles;
  static bool known = false;
  if (known && poly.size() == lastPolygon.size() &&
      std::memcmp(poly.data(), lastPolygon.data(), poly.size() * sizeof(Vertex)) == 0)
    return lastTriangles;
  known = false;
  lastTriangles = tessellateAnew(poly);
  lastPolygon = poly;
  known = true;
  return lastTriangles;
}

std::vector<Vertex> tessellateAnew(const std::vector<Vertex>& poly) {
  struct Ctx {
    std::vector<Vertex> out;
    std::vector<Vertex> fan;
    GLenum mode = 0;
    std::vector<Vertex*> extra;
  } ctx;
  GLUtesselator* t = gluNewTess();
  using Cb = void (*)();
  gluTessCallback(t, GLU_TESS_BEGIN_DATA,
                  reinterpret_cast<Cb>(+[](GLenum m, void* c) {
                    static_cast<Ctx*>(c)->mode = m;
                    static_cast<Ctx*>(c)->fan.clear();
                  }));
  gluTessCallback(t, GLU_TESS_EDGE_FLAG_DATA,
                  reinterpret_cast<Cb>(+[](GLboolean, void*) {}));  // forces plain triangles
  gluTessCallback(t, GLU_TESS_VERTEX_DATA,
                  reinterpret_cast<Cb>(+[](void* v, void* c) {
                    auto* x = static_cast<Ctx*>(c);
                    x->fan.push_back(*static_cast<Vertex*>(v));
                    if (x->fan.size() == 3) {
                      x->out.insert(x->out.end(), x->fan.begin(), x->fan.end());
                      x->fan.clear();
                    }
                  }));
  gluTessCallback(t, GLU_TESS_COMBINE_DATA,
                  reinterpret_cast<Cb>(+[](GLdouble c[3], void* d[4], GLfloat w[4], void** out,
                                           void* cp) {
                    auto* x = static_cast<Ctx*>(cp);
                    auto* v = new Vertex{float(c[0]), float(c[1]), float(c[2]), 1,
                                         static_cast<Vertex*>(d[0])->colour};
                    (void)w;
                    x->extra.push_back(v);
                    *out = v;
                  }));
  std::vector<Vertex> copy = poly;
  std::vector<GLdouble> coords(copy.size() * 3);
  gluTessBeginPolygon(t, &ctx);
  gluTessBeginContour(t);
  for (size_t i = 0; i < copy.size(); ++i) {
    coords[3 * i] = copy[i].x / copy[i].w;
    coords[3 * i + 1] = copy[i].y / copy[i].w;
    coords[3 * i + 2] = copy[i].z / copy[i].w;
    copy[i].w = 1;
    copy[i].x = float(coords[3 * i]);
    copy[i].y = float(coords[3 * i + 1]);
    copy[i].z = float(coords[3 * i + 2]);
    gluTessVertex(t, &coords[3 * i], &copy[i]);
  }
  gluTessEndContour(t);
  gluTessEndPolygon(t);
  gluDeleteTess(t);
  for (Vertex* v : ctx.extra) delete v;
  return ctx.out;
}

// A set of window pixels, open-addressed over a table kept from call to call: a new
// generation empties it without touching the table.
class PixelSet {
 public:
  // Empties the set for up to `count` pixels.
  void reset(size_t count) {
    size_t want = 64;
    while (want < count * 2) want <<= 1;
    if (keys_.size() < want) {
      keys_.assign(want, 0);
      stamps_.assign(want, 0);
      generation_ = 0;
    }
    mask_ = want - 1;
    if (++generation_ == 0) {
      std::fill(stamps_.begin(), stamps_.end(), 0u);
      generation_ = 1;
    }
  }
  // False when the pixel is in the set already.
  bool insert(int x, int y) {
    const uint64_t key = uint64_t(uint32_t(x)) << 32 | uint32_t(y);
    size_t i = size_t((key * 0x9e3779b97f4a7c15ull) >> 32) & mask_;
    while (stamps_[i] == generation_) {
      if (keys_[i] == key) return false;
      i = (i + 1) & mask_;
    }
    stamps_[i] = generation_;
    keys_[i] = key;
    return true;
  }

 private:
  std::vector<uint64_t> keys_;
  std::vector<uint32_t> stamps_;
  uint32_t generation_ = 0;
  size_t mask_ = 0;
};

// Thin lines under an affine projection are rasterised here, as the pixels a line of the
// original hardware lights: from the start pixel to the pixel before the end (so strips and
// loops light every vertex once, with no gaps where a line turns), each pixel once per
// primitive, through the line style. OpenGL's own lines drop pixels at some vertices.
// Pixels outside the screen mask are walked (the line style counts them) but not kept.
bool drawThinLines(const std::vector<Vertex>& vs, bool closed) {
  Window* w = current();
  float m[16];
  combinedMatrix(*w, m);
  if (w->ds.linewidth > 1 || w->ds.zbuf || m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1)
    return false;
  for (const Vertex& p : vs)
    if (p.w != 1) return false;
  int style = w->ds.linestyle;
  uint16_t pattern = style > 0 && style < 256 && screen().linestyles[style] ? screen().linestyles[style] : 0xffff;
  struct Pixel {
    float x, y;
    uint32_t colour;
  };
  static std::vector<Pixel> pixels;
  static std::vector<int> px, py;
  static PixelSet seen;
  pixels.clear();
  size_t n = vs.size();
  px.resize(n);
  py.resize(n);
  for (size_t i = 0; i < n; ++i) {
    float wx, wy;
    toWindow(*w, m, vs[i].x, vs[i].y, vs[i].z, &wx, &wy);
    if (!(std::fabs(wx) < 1e6f && std::fabs(wy) < 1e6f)) return false;
    px[i] = int(std::floor(wx));
    py[i] = int(std::floor(wy));
  }
  int clip[4];
  if (!scissorBox(*w, clip)) return true;  // nothing of it can be drawn
  // The mask in window coordinates.
  clip[0] -= w->x, clip[2] -= w->x, clip[1] -= w->y, clip[3] -= w->y;
  auto lerp = [](uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
      double va = (a >> (8 * k)) & 0xff, vb = (b >> (8 * k)) & 0xff;
      out |= uint32_t(std::lround(va + (vb - va) * t)) << (8 * k);
    }
    return out;
  };
  bool flat = w->ds.shade == FLAT;
  size_t segments = closed ? n : n - 1;
  size_t walked = 1;
  for (size_t s = 0; s < segments; ++s) {
    size_t b = (s + 1) % n;
    walked += size_t(std::max(std::abs(px[b] - px[s]), std::abs(py[b] - py[s])));
  }
  // The set holds only pixels inside the mask: a long line mostly off the screen sizes it by
  // the mask, not by its length.
  seen.reset(std::min(walked, size_t(clip[2] - clip[0] + 1) * size_t(clip[3] - clip[1] + 1)));
  unsigned counter = 0;
  int box[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  // Whether the pixel at the line style's next step is drawn and not drawn already.
  auto take = [&](int x, int y) {
    bool on = (pattern >> (counter++ % 16)) & 1;
    if (!on || x < clip[0] || x > clip[2] || y < clip[1] || y > clip[3] || !seen.insert(x, y))
      return false;
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
    return true;
  };
  auto keep = [&](int x, int y, uint32_t c) {
    pixels.push_back({float(x) + 0.5f, float(y) + 0.5f, c});
  };
  for (size_t s = 0; s < segments; ++s) {
    size_t a = s, b = (s + 1) % n;
    int x0 = px[a], y0 = py[a], x1 = px[b], y1 = py[b];
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int steps = std::max(dx, dy);
    int err = dx - dy;
    int x = x0, y = y0;
    for (int k = 0; k < steps; ++k) {
      if (take(x, y))
        keep(x, y, flat ? vs[b].colour : lerp(vs[a].colour, vs[b].colour, double(k) / steps));
      int e2 = 2 * err;
      if (e2 > -dy) {
        err -= dy;
        x += sx;
      }
      if (e2 < dx) {
        err += dx;
        y += sy;
      }
    }
  }
  if (n == 1 || (segments > 0 && std::all_of(px.begin(), px.end(), [&](int v) { return v == px[0]; }) &&
                 std::all_of(py.begin(), py.end(), [&](int v) { return v == py[0]; })))
    if (take(px[0], py[0])) keep(px[0], py[0], vs[0].colour);  // a line of no length lights its pixel
  if (pixels.empty()) return true;
  for (int k = 0; k < 4; ++k) box[k] += k % 2 == 0 ? w->x : w->y;
  drawGuarded(
      [&] {
        // One array draw of the points: immediate-mode vertices cost far more each.
        arraysOff();
        const GlApi& g = gl();
        g.glEnableClientState(GL_VERTEX_ARRAY);
        g.glEnableClientState(GL_COLOR_ARRAY);
        g.glVertexPointer(2, GL_FLOAT, sizeof(Pixel), &pixels[0].x);
        g.glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Pixel), &pixels[0].colour);
        g.glDrawArrays(GL_POINTS, 0, GLsizei(pixels.size()));
        g.glDisableClientState(GL_COLOR_ARRAY);
        g.glDisableClientState(GL_VERTEX_ARRAY);
      },
      DrawKind::Geometry, true, box);
  return true;
}

// What a filled primitive's drawing depends on besides its vertices (their colours included):
// the window, its place on the screen and among the others, and its drawing state, the
// current colour and the character and pen positions left out. Compared bytewise.
struct DrawKey {
  const Window* window;
  int x, y, width, height;
  bool rgb, overlapped, windowCoords;
  int owner;
  int32_t mode;
  uint32_t wmask;
  Colorindex imask[3];
  bool front, back, zdraw, zbuf, concave, normalize, imageLayer, colourLast;
  int32_t blendS, blendD, logic, afuncRef, afunc, zfunc, pattern, linestyle, lineSmooth, shade,
      mmode, zNear, zFar, texture, texEnv, material, lightModel, lmcolor;
  float linewidth, blendColour[4], proj[16], view[16], tex[16];
  short vp[4], mask[4];
  DrawState::TexGen texGen[2];
  DrawState::BoundLight lights[8];
  uint32_t shadingSerial;
};

// A primitive drawn in window coordinates (`windowCoords`), untextured and unlit, leaves the
// matrices, the viewport and the texture and lighting bindings out of its key: they do not
// apply to it.
void keyOf(const Window& w, DrawKey& k, bool windowCoords) {
  std::memset(static_cast<void*>(&k), 0, sizeof k);  // the padding too: keys compare as bytes
  const DrawState& d = w.ds;
  k.window = &w;
  k.x = w.x, k.y = w.y, k.width = w.width, k.height = w.height;
  k.rgb = w.rgb;
  k.overlapped = overlapped(w);
  k.windowCoords = windowCoords;
  k.owner = ownerId(w);
  k.mode = d.mode;
  k.wmask = d.wmask;
  std::copy(d.imask, d.imask + 3, k.imask);
  k.front = d.front, k.back = d.back, k.zdraw = d.zdraw, k.zbuf = d.zbuf;
  k.concave = d.concave, k.imageLayer = d.imageLayer;
  k.blendS = d.blendS, k.blendD = d.blendD, k.logic = d.logic;
  k.afuncRef = d.afuncRef, k.afunc = d.afunc, k.zfunc = d.zfunc;
  k.pattern = d.pattern, k.linestyle = d.linestyle, k.lineSmooth = d.lineSmooth;
  k.shade = d.shade, k.zNear = d.zNear, k.zFar = d.zFar;
  k.linewidth = d.linewidth;
  std::copy(d.blendColour, d.blendColour + 4, k.blendColour);
  std::copy(d.mask, d.mask + 4, k.mask);
  if (windowCoords) return;
  k.normalize = d.normalize;
  k.colourLast = d.colourLast;
  k.mmode = d.mmode;
  k.texture = d.texture, k.texEnv = d.texEnv;
  k.material = d.material, k.lightModel = d.lightModel, k.lmcolor = d.lmcolor;
  std::copy(d.proj, d.proj + 16, k.proj);
  std::copy(d.view, d.view + 16, k.view);
  std::copy(d.tex, d.tex + 16, k.tex);
  std::copy(d.vp, d.vp + 4, k.vp);
  for (int i = 0; i < 2; ++i) {
    k.texGen[i].mode = d.texGen[i].mode;
    k.texGen[i].on = d.texGen[i].on;
    std::copy(d.texGen[i].linear, d.texGen[i].linear + 4, k.texGen[i].linear);
  }
  for (int i = 0; i < 8; ++i) {
    k.lights[i].index = d.lights[i].index;
    std::copy(d.lights[i].view, d.lights[i].view + 16, k.lights[i].view);
  }
  k.shadingSerial = d.shadingSerial;
}

// A polygon drawn in window coordinates gives the pixels it gives under its matrices when the
// rasteriser sees the same window positions of its vertices: it rounds them to its grid of
// 1/256 pixel, so positions that lie near enough to a point of that grid, under an affine
// projection, round to that point however the arithmetic went. The polygon must also lie in
// the viewport and the window (nothing clipped either way), be of one colour (nothing
// interpolated), untextured, unlit and not depth-tested. `out` gets the vertices at their
// grid points. Polygons under a matrix each (brush dabs) then draw as one run.
bool onWindowGrid(const Window& w, const std::vector<Vertex>& vs, std::vector<Vertex>& out) {
  const DrawState& d = w.ds;
  if (d.zbuf || vs.size() < 3 || texturedGeometry(w) || litGeometry(w)) return false;
  float m[16];
  combinedMatrix(w, m);
  if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) return false;
  const double vpw = double(d.vp[1] - d.vp[0] + 1), vph = double(d.vp[3] - d.vp[2] + 1);
  const double x0 = std::max(0.0, double(d.vp[0])), x1 = std::min(double(w.width), double(d.vp[1]) + 1);
  const double y0 = std::max(0.0, double(d.vp[2])), y1 = std::min(double(w.height), double(d.vp[3]) + 1);
  if (!(vpw > 0 && vph > 0 && vpw < 16384 && vph < 16384)) return false;
  // Bounds of the error of single-precision arithmetic: the dot products of the transform
  // (their terms summed by magnitude, the matrix product's own error counted in), then the
  // viewport's scale and offset. A position passes when its distance to the grid point and
  // that error in grid steps stay well short of the rounding boundary, half a step away.
  constexpr double u = 1.0 / (1 << 24);
  const double product = d.mmode == MSINGLE ? 6 * u : 12 * u;
  out.resize(vs.size());
  for (size_t i = 0; i < vs.size(); ++i) {
    const Vertex& p = vs[i];
    if (p.w != 1 || p.colour != vs[0].colour) return false;
    const double x = p.x, y = p.y, z = p.z;
    const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double cz = m[2] * x + m[6] * y + m[10] * z + m[14];
    const double sx = std::fabs(m[0] * x) + std::fabs(m[4] * y) + std::fabs(m[8] * z) + std::fabs(m[12]);
    const double sy = std::fabs(m[1] * x) + std::fabs(m[5] * y) + std::fabs(m[9] * z) + std::fabs(m[13]);
    if (!(std::fabs(cz) < 0.999)) return false;
    const double wx = d.vp[0] + (cx + 1) * vpw / 2, wy = d.vp[2] + (cy + 1) * vph / 2;
    if (!(wx >= x0 && wx <= x1 && wy >= y0 && wy <= y1)) return false;
    const double ex = 256 * (product * sx * vpw / 2 + 3 * u * (std::fabs(wx) + vpw));
    const double ey = 256 * (product * sy * vph / 2 + 3 * u * (std::fabs(wy) + vph));
    const double gx = std::nearbyint(wx * 256), gy = std::nearbyint(wy * 256);
    if (!(std::fabs(wx * 256 - gx) + ex < 0.45 && std::fabs(wy * 256 - gy) + ey < 0.45)) return false;
    out[i] = p;
    out[i].x = float(gx / 256);
    out[i].y = float(gy / 256);
    out[i].z = 0;
  }
  return true;
}

// Consecutive filled primitives under one state are held back and drawn in one call (the
// rasteriser validates its state and sets up a draw per call, which costs more than a small
// primitive's pixels): triangles as one list, strips and polygons each as its own primitive
// of one multiple draw, so the pixels are those of a draw per primitive. The state was
// applied for the first; any other use of OpenGL draws them first (glapi.h), and a primitive
// under another state starts a new batch.
struct Batch {
  bool open = false;
  GLenum mode = 0;
  DrawKey key;
  std::vector<Vertex> v;
  std::vector<GLint> first;
  std::vector<GLsizei> count;
  bool bounded = false;  // each primitive's rectangle marked on the planes it draws into
} batch;

// Bounds a batch, so that its arrays stay in the caches.
constexpr size_t kBatchVertices = 1 << 14;

// `box()`: the screen rectangle the primitive lies in, or null when unknown. Without depth, a
// batch whose every primitive's is known is drawn as a write that says where it changed the
// planes (glapi.h). The rectangles matter only to remembered copies: with none (and none is
// made while a batch is held), `box` is not asked.
template <class Box>
void holdBack(GLenum mode, const DrawKey& key, const std::vector<Vertex>& vs, Box box) {
  if (!batch.open) {
    batch.open = true;
    batch.mode = mode;
    batch.key = key;
    batch.bounded = !key.zbuf;
    pendingDraw = flushPrimitives;
  }
  if (batch.bounded && copiesRemembered()) {
    if (const int* b = box())
      targetsDamaged(*current(), b);
    else
      batch.bounded = false;
  }
  if (mode == GL_TRIANGLES && !batch.count.empty()) {
    batch.count.back() += GLsizei(vs.size());
  } else {
    batch.first.push_back(GLint(batch.v.size()));
    batch.count.push_back(GLsizei(vs.size()));
  }
  batch.v.insert(batch.v.end(), vs.begin(), vs.end());
}

void drawPrimitive(Prim kind, const std::vector<Vertex>& vs) {
  Window* w = current();
  if (!w || vs.empty() || !screenOpen()) return;
  if (reportPick(kind, vs)) return;
  if ((kind == Prim::Line || kind == Prim::ClosedLine) &&
      drawThinLines(vs, kind == Prim::ClosedLine))
    return;
  GLenum mode = GL_POINTS;
  const std::vector<Vertex>* use = &vs;
  switch (kind) {
    case Prim::Point: mode = GL_POINTS; break;
    case Prim::Line: mode = vs.size() == 1 ? GL_POINTS : GL_LINE_STRIP; break;
    case Prim::ClosedLine: mode = vs.size() == 1 ? GL_POINTS : GL_LINE_LOOP; break;
    case Prim::Polygon:
      if (w->ds.concave && vs.size() > 3) {
        use = &tessellate(vs);
        mode = GL_TRIANGLES;
      } else {
        mode = GL_POLYGON;
      }
      break;
    case Prim::TMesh: mode = GL_TRIANGLES; break;
    case Prim::QStrip: mode = GL_QUAD_STRIP; break;
    default: return;
  }
  // Lit colours that drive the material keep the material's alpha.
  uint8_t alpha = 0;
  std::vector<Vertex> recoloured;
  if (materialAlpha(*w, &alpha)) {
    recoloured = *use;
    for (Vertex& v : recoloured) v.colour = (v.colour & 0xffffff) | uint32_t(alpha) << 24;
    use = &recoloured;
  }
  static std::vector<Vertex> grid, fan;
  const bool windowCoords = mode == GL_POLYGON && onWindowGrid(*w, *use, grid);
  if (windowCoords) {
    // Triangles as the rasteriser makes them of a polygon, a fan about its first vertex: one
    // list then carries a run of them.
    fan.clear();
    for (size_t i = 1; i + 1 < grid.size(); ++i) fan.insert(fan.end(), {grid[i], grid[i + 1], grid[0]});
    use = &fan;
    mode = GL_TRIANGLES;
  }
  const bool batchable = mode == GL_TRIANGLES || mode == GL_QUAD_STRIP || mode == GL_POLYGON;
  // Its one colour is drawn flat: the same pixels, and the rasteriser interpolates nothing.
  const int32_t shade = w->ds.shade;
  if (windowCoords) w->ds.shade = FLAT;
  static DrawKey key;
  int box[4];
  bool bounded = false, boundsKnown = false;
  const auto bounds = [&]() -> const int* {
    if (!boundsKnown) bounded = boundsOf(vs, w->ds.linewidth + 2, box), boundsKnown = true;
    return bounded ? box : nullptr;
  };
  if (batchable) {
    keyOf(*w, key, windowCoords);
    // Held back with the batch when the state is the one applied for it. What the guarded
    // draw would do besides is done already (the ownership planes, the z store), or cannot
    // differ: its bounds only clip, as the screen mask does.
    if (batch.open && batch.mode == mode && !screen().ownershipDirty &&
        batch.v.size() + use->size() <= kBatchVertices &&
        std::memcmp(&key, &batch.key, sizeof key) == 0) {
      holdBack(mode, key, *use, bounds);
      markChanged();
      w->ds.shade = shade;
      return;
    }
  }
  drawGuarded(
      [&] {
        if (batchable && drawingInPlace()) {
          flushPrimitives();
          holdBack(mode, key, *use, bounds);
        } else {
          emitVertices(mode, *use);
        }
      },
      DrawKind::Geometry, windowCoords, bounds());
  w->ds.shade = shade;
}

Vertex vertexAt(float x, float y, float z) {
  return Vertex{x, y, z, 1, vertexColour(), normal[0], normal[1], normal[2], texCoord[0],
                texCoord[1]};
}

// Window-coordinate pixel range [lo, hi] whose centres lie in [a, b] (old rule) or [a, b).
// Positions within 1/256 of a pixel centre count as on it, so that float rounding of the
// projection never drops an edge row.
bool pixelRange(float a, float b, bool inclusive, int* lo, int* hi) {
  if (!(std::fabs(a) < 1e7f) || !(std::fabs(b) < 1e7f)) {
    if (std::isnan(a) || std::isnan(b)) return false;
    a = std::clamp(a, -1e7f, 1e7f);
    b = std::clamp(b, -1e7f, 1e7f);
  }
  if (a > b) std::swap(a, b);
  const double eps = 1.0 / 256;
  *lo = int(std::ceil(double(a) - 0.5 - eps));
  *hi = inclusive ? int(std::floor(double(b) - 0.5 + eps)) : int(std::ceil(double(b) - 0.5 - eps)) - 1;
  return *lo <= *hi;
}

void filledRect(float x1, float y1, float x2, float y2) {
  Window* w = current();
  if (!w) return;
  float m[16];
  combinedMatrix(*w, m);
  bool axisAligned = m[1] == 0 && m[4] == 0 && m[3] == 0 && m[7] == 0;
  if (!pickHook && axisAligned) {
    float wx1, wy1, wx2, wy2;
    toWindow(x1, y1, 0, &wx1, &wy1);
    toWindow(x2, y2, 0, &wx2, &wy2);
    // Under the z-buffer the rectangle's depth plane goes with it: window depth (-z of
    // the window projection) at window (x, y), from the depths at its corners.
    bool depth = w->ds.zbuf && w->ds.mode == NORMALDRAW;
    double z0 = 0, dzx = 0, dzy = 0;
    if (depth) {
      auto ndcZ = [&](float x, float y) { return (double(m[2]) * x + double(m[6]) * y + m[14]) / m[15]; };
      z0 = ndcZ(x1, y1);
      dzx = wx2 != wx1 ? (ndcZ(x2, y1) - z0) / (double(wx2) - wx1) : 0;
      dzy = wy2 != wy1 ? (ndcZ(x1, y2) - z0) / (double(wy2) - wy1) : 0;
    }
    auto depthAt = [&](float x, float y) {
      return float(-(z0 + dzx * (double(x) - wx1) + dzy * (double(y) - wy1)));
    };
    int px0, px1, py0, py1;
    bool old = oldPolygonMode();
    if (!pixelRange(wx1, wx2, old, &px0, &px1) || !pixelRange(wy1, wy2, old, &py0, &py1)) return;
    px0 = std::max(px0, -1);
    py0 = std::max(py0, -1);
    px1 = std::min(px1, w->width);
    py1 = std::min(py1, w->height);
    if (px0 > px1 || py0 > py1) return;
    int box[4] = {w->x + px0, w->y + py0, w->x + px1, w->y + py1};
    // A rectangle that writes its colour as it is fills the planes without the rasteriser,
    // and one blended through the destination's alpha is blended here.
    if (!depth && drawsAsClear(*w) && clearDirect(box)) return;
    uint32_t c = vertexColour();
    const int32_t pattern = w->ds.pattern;
    if (!depth && w->ds.blendS == BF_DA && w->ds.blendD == BF_MDA &&
        !(pattern > 0 && pattern < 256 && screen().patternDefined[pattern])) {
      static std::vector<uint32_t> colours;
      colours.assign(size_t(px1 - px0 + 1) * size_t(py1 - py0 + 1), c);
      if (blendDirect(box[0], box[1], px1 - px0 + 1, py1 - py0 + 1, colours.data())) return;
    }
    drawGuarded(
        [&] {
          const GlApi& g = gl();
          g.glColor4ub(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), GLubyte(c >> 24));
          if (!depth) {
            g.glRectf(float(px0), float(py0), float(px1 + 1), float(py1 + 1));
            return;
          }
          const float xs[4] = {float(px0), float(px1 + 1), float(px1 + 1), float(px0)};
          const float ys[4] = {float(py0), float(py0), float(py1 + 1), float(py1 + 1)};
          g.glBegin(GL_QUADS);
          for (int i = 0; i < 4; ++i) g.glVertex3f(xs[i], ys[i], depthAt(xs[i], ys[i]));
          g.glEnd();
        },
        depth ? DrawKind::WindowDepth : DrawKind::Geometry, true, box);
    return;
  }
  drawPrimitive(Prim::Polygon, {vertexAt(x1, y1, 0), vertexAt(x2, y1, 0), vertexAt(x2, y2, 0),
                                vertexAt(x1, y2, 0)});
}

void outlineRect(float x1, float y1, float x2, float y2) {
  Window* w = current();
  if (!w) return;
  float m[16];
  combinedMatrix(*w, m);
  bool axisAligned = m[1] == 0 && m[4] == 0 && m[3] == 0 && m[7] == 0;
  int style = w->ds.linestyle;
  bool plain = style <= 0 || style >= 256 || screen().linestyles[style] == 0 ||
               screen().linestyles[style] == 0xffff;
  if (pickHook || !axisAligned || w->ds.linewidth > 1 || !plain || w->ds.zbuf) {
    drawPrimitive(Prim::ClosedLine, {vertexAt(x1, y1, 0), vertexAt(x2, y1, 0),
                                     vertexAt(x2, y2, 0), vertexAt(x1, y2, 0)});
    return;
  }
  // The pixels of the four sides, each once (so that XOR drawing leaves no corner out).
  float wx1, wy1, wx2, wy2;
  toWindow(x1, y1, 0, &wx1, &wy1);
  toWindow(x2, y2, 0, &wx2, &wy2);
  for (float* v : {&wx1, &wy1, &wx2, &wy2}) {
    if (std::isnan(*v)) return;
    *v = std::clamp(*v, -1e6f, 1e6f);
  }
  int ax = int(std::lround(std::min(wx1, wx2) - 0.5f)), bx = int(std::lround(std::max(wx1, wx2) - 0.5f));
  int ay = int(std::lround(std::min(wy1, wy2) - 0.5f)), by = int(std::lround(std::max(wy1, wy2) - 0.5f));
  int box[4] = {w->x + ax, w->y + ay, w->x + bx, w->y + by};
  uint32_t c = vertexColour();
  drawGuarded(
      [&] {
        const GlApi& g = gl();
        g.glColor4ub(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), GLubyte(c >> 24));
        g.glRectf(float(ax), float(ay), float(bx + 1), float(ay + 1));
        if (by > ay) g.glRectf(float(ax), float(by), float(bx + 1), float(by + 1));
        if (by - ay > 1) {
          g.glRectf(float(ax), float(ay + 1), float(ax + 1), float(by));
          if (bx > ax) g.glRectf(float(bx), float(ay + 1), float(bx + 1), float(by));
        }
      },
      DrawKind::Geometry, true, box);
}

std::vector<Vertex> circlePoints(float x, float y, float r) {
  float wx0, wy0, wx1, wy1;
  toWindow(x, y, 0, &wx0, &wy0);
  toWindow(x + r, y, 0, &wx1, &wy1);
  // Two points a window pixel of the radius, 16 to 720, bounded as a float: a circle far
  // larger than the window, or of no number, would overflow the conversion.
  const float wanted = std::hypot(wx1 - wx0, wy1 - wy0) * 2;
  const int n = wanted >= 720 ? 720 : wanted > 16 ? int(wanted) : 16;
  std::vector<Vertex> v;
  v.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    v.push_back(vertexAt(x + r * float(std::cos(a)), y + r * float(std::sin(a)), 0));
  }
  return v;
}

float penX = 0, penY = 0, penZ = 0;

}  // namespace

void flushPrimitives() {
  pendingDraw = nullptr;
  if (!batch.open) return;
  batch.open = false;
  if (screenOpen() && !batch.v.empty()) {
    arraysOn(batch.v);
    const GlApi& g = batch.bounded ? rawGl() : gl();
    if (batch.count.size() == 1)
      g.glDrawArrays(batch.mode, batch.first[0], batch.count[0]);
    else
      g.glMultiDrawArrays(batch.mode, batch.first.data(), batch.count.data(),
                          GLsizei(batch.count.size()));
  }
  batch.v.clear();
  batch.first.clear();
  batch.count.clear();
}

void drawBitmap(int w, int h, const uint8_t* bits, float originX, float originY,
                float advanceX, float advanceY) {
  Bitmap one{w, h, bits, originX, originY, advanceX, advanceY};
  drawBitmaps(&one, 1);
}

namespace {
// Whether the fill pattern lets the screen pixel be drawn: points, unlike polygons, pass the
// stipple unfiltered, and text drawn through a pattern must keep to its pixels.
bool inPattern(const DrawState& d, int x, int y) {
  const Screen& s = screen();
  if (d.pattern <= 0 || d.pattern >= 256 || !s.patternDefined[d.pattern]) return true;
  const int px = ((x % 32) + 32) % 32, py = ((y % 32) + 32) % 32;
  return (s.patterns[d.pattern][4 * py + px / 8] >> (7 - px % 8)) & 1;
}
}  // namespace

void drawBitmaps(const Bitmap* run, size_t n) {
  Window* win = current();
  if (!win || !screenOpen()) return;
  DrawState& d = win->ds;
  // The set pixels are drawn as points at their centres: exact, and far cheaper per glyph
  // than a bitmap through OpenGL.
  static std::vector<float> points;
  points.clear();
  int box[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (size_t i = 0; i < n; ++i) {
    const Bitmap& b = run[i];
    float x = d.cposX, y = d.cposY;
    d.cposX += b.advanceX;
    d.cposY += b.advanceY;
    if (b.w <= 0 || b.h <= 0 || !b.bits || !(std::fabs(x) < 1e6f) || !(std::fabs(y) < 1e6f))
      continue;
    if (pickHook) {
      float xy[2] = {x, y};
      pickHook(0, xy, 1);
      continue;
    }
    int bx = int(std::floor(x - b.originX)), by = int(std::floor(y - b.originY));
    size_t before = points.size();
    for (int r = 0; r < b.h; ++r)
      for (int c = 0; c < b.w; ++c)
        if (b.bits[size_t(r) * size_t(b.w) + size_t(c)] && inPattern(d, win->x + bx + c, win->y + by + r)) {
          points.push_back(float(bx + c) + 0.5f);
          points.push_back(float(by + r) + 0.5f);
        }
    if (points.size() == before) continue;
    box[0] = std::min(box[0], win->x + bx);
    box[1] = std::min(box[1], win->y + by);
    box[2] = std::max(box[2], win->x + bx + b.w - 1);
    box[3] = std::max(box[3], win->y + by + b.h - 1);
  }
  if (points.empty()) return;
  drawGuarded(
      [&] {
        // One array draw: immediate-mode vertices cost the rasteriser a buffer per run.
        arraysOff();
        const GlApi& g = gl();
        g.glEnableClientState(GL_VERTEX_ARRAY);
        g.glVertexPointer(2, GL_FLOAT, 0, points.data());
        g.glDrawArrays(GL_POINTS, 0, GLsizei(points.size() / 2));
        g.glDisableClientState(GL_VERTEX_ARRAY);
      },
      DrawKind::Pixels, true, box);
}

}  // namespace irisgl::detail

using namespace irisgl::detail;

void clear() {
  IRISGL_LOG("clear", );
  IRISGL_RECORD(clear());
  Window* w = current();
  if (!w || !screenOpen() || pickHook) return;
  int sb[4];
  bool whole = w->ds.pattern == 0 && currentWriteColour(*w) == 0 && scissorBox(*w, sb) &&
               sb[0] == 0 && sb[1] == 0 && sb[2] == screen().width - 1 &&
               sb[3] == screen().height - 1;
  if (w->ds.pattern > 0 || (w->ds.mode == NORMALDRAW && overlapped(*w))) {
    // A patterned clear fills the screen mask through the pattern, and the clear of a
    // covered window only its own pixels (OpenGL clears ignore both).
    drawGuarded([&] { gl().glRectf(0, 0, float(w->width), float(w->height)); },
                DrawKind::Clear, true, nullptr);
    return;
  }
  uint32_t c = currentWriteColour(*w);
  if (!clearDirect())
    drawGuarded(
        [&] {
          const GlApi& g = gl();
          g.glClearColor(float(c & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f,
                         float((c >> 16) & 0xff) / 255.0f, float(c >> 24) / 255.0f);
          g.glClear(GL_COLOR_BUFFER_BIT);
        },
        DrawKind::Clear, true, nullptr);
  // A whole-screen clear to index 0 leaves an overlay or pop-up plane empty again.
  if (whole && w->ds.mode == OVERDRAW && (w->ds.imask[1] & 3) == 3) screen().overlayUsed = false;
  if (whole && w->ds.mode == PUPDRAW && (w->ds.imask[2] & 3) == 3) screen().pupUsed = false;
}

namespace {

// Clears the depth planes and the z-buffer's colour view over the screen mask to `z`.
void clearDepth(uint32_t z) {
  Window* w = current();
  if (!w || !screenOpen() || pickHook) return;
  int sb[4];
  if (!scissorBox(*w, sb)) return;
  // Only the places of the z store that hold it are cleared: a stale one is replaced whole
  // by the newer before it is next used, so bringing it up to date here would be lost work.
  const Screen::ZStore newer = screen().zNewer;
  const bool colour = newer != Screen::ZStore::Depth, depth = newer != Screen::ZStore::Colour;
  const GlApi& g = gl();
  g.glBindFramebuffer(GL_FRAMEBUFFER, screen().fbo);
  neutralState();
  g.glEnable(GL_SCISSOR_TEST);
  g.glScissor(sb[0], sb[1], sb[2] - sb[0] + 1, sb[3] - sb[1] + 1);
  g.glDrawBuffer(planeAttachment(Plane::ZColour));
  g.glClearColor(float(z & 0xff) / 255.0f, float((z >> 8) & 0xff) / 255.0f,
                 float((z >> 16) & 0xff) / 255.0f, float(z >> 24) / 255.0f);
  g.glClearDepth(double(z & 0xffffff) / double(0xffffff));
  g.glClear((colour ? GL_COLOR_BUFFER_BIT : 0u) | (depth ? GL_DEPTH_BUFFER_BIT : 0u));
  markChanged();
}

}  // namespace

void zclear() {
  IRISGL_LOG("zclear");
  clearDepth(0xffffff);
}

void czclear(uint32_t packed, int32_t depth) {
  Window* w = current();
  if (!w) return;
  uint32_t saved = w->ds.packed;
  bool savedIndex = w->ds.useIndex;
  w->ds.packed = packed;
  w->ds.useIndex = false;
  clear();
  w->ds.packed = saved;
  w->ds.useIndex = savedIndex;
  clearDepth(uint32_t(std::clamp<int32_t>(depth, 0, 0xffffff)));
}

void rectf(Coord x1, Coord y1, Coord x2, Coord y2) {
  IRISGL_LOG("rectf", double(x1), double(y1), double(x2), double(y2));
  IRISGL_RECORD(rectf(x1, y1, x2, y2));
  filledRect(x1, y1, x2, y2);
}
void rectfi(Icoord x1, Icoord y1, Icoord x2, Icoord y2) { rectf(float(x1), float(y1), float(x2), float(y2)); }
void rectfs(Scoord x1, Scoord y1, Scoord x2, Scoord y2) { rectf(x1, y1, x2, y2); }
void sboxf(Coord x1, Coord y1, Coord x2, Coord y2) { rectf(x1, y1, x2, y2); }

void rect(Coord x1, Coord y1, Coord x2, Coord y2) {
  IRISGL_LOG("rect", double(x1), double(y1), double(x2), double(y2));
  IRISGL_RECORD(rect(x1, y1, x2, y2));
  outlineRect(x1, y1, x2, y2);
}
void recti(Icoord x1, Icoord y1, Icoord x2, Icoord y2) { rect(float(x1), float(y1), float(x2), float(y2)); }
void rects(Scoord x1, Scoord y1, Scoord x2, Scoord y2) { rect(x1, y1, x2, y2); }
void sbox(Coord x1, Coord y1, Coord x2, Coord y2) { rect(x1, y1, x2, y2); }

void circ(Coord x, Coord y, Coord r) {
  IRISGL_RECORD(circ(x, y, r));
  if (current()) drawPrimitive(Prim::ClosedLine, circlePoints(x, y, r));
}
void circi(Icoord x, Icoord y, Icoord r) { circ(float(x), float(y), float(r)); }
void circs(Scoord x, Scoord y, Scoord r) { circ(x, y, r); }

void circf(Coord x, Coord y, Coord r) {
  IRISGL_RECORD(circf(x, y, r));
  if (current()) drawPrimitive(Prim::Polygon, circlePoints(x, y, r));
}
void circfi(Icoord x, Icoord y, Icoord r) { circf(float(x), float(y), float(r)); }
void circfs(Scoord x, Scoord y, Scoord r) { circf(x, y, r); }

void polf(int32_t n, const Coord p[][3]) {
  std::vector<std::array<float, 3>> pts(size_t(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) pts[size_t(i)] = {p[i][0], p[i][1], p[i][2]};
  IRISGL_RECORD(polf(int32_t(pts.size()), reinterpret_cast<const Coord(*)[3]>(pts.data())));
  if (!current() || n <= 0) return;
  std::vector<Vertex> v;
  for (const auto& q : pts) v.push_back(vertexAt(q[0], q[1], q[2]));
  drawPrimitive(Prim::Polygon, v);
}

void polf2(int32_t n, const Coord p[][2]) {
  std::vector<std::array<float, 3>> pts;
  for (int32_t i = 0; i < n; ++i) pts.push_back({p[i][0], p[i][1], 0});
  polf(int32_t(pts.size()), reinterpret_cast<const Coord(*)[3]>(pts.data()));
}

void polf2i(int32_t n, const Icoord p[][2]) {
  std::vector<std::array<float, 3>> pts;
  for (int32_t i = 0; i < n; ++i) pts.push_back({float(p[i][0]), float(p[i][1]), 0});
  polf(int32_t(pts.size()), reinterpret_cast<const Coord(*)[3]>(pts.data()));
}

void poly(int32_t n, const Coord p[][3]) {
  std::vector<std::array<float, 3>> pts(size_t(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) pts[size_t(i)] = {p[i][0], p[i][1], p[i][2]};
  IRISGL_RECORD(poly(int32_t(pts.size()), reinterpret_cast<const Coord(*)[3]>(pts.data())));
  if (!current() || n <= 0) return;
  std::vector<Vertex> v;
  for (const auto& q : pts) v.push_back(vertexAt(q[0], q[1], q[2]));
  drawPrimitive(Prim::ClosedLine, v);
}

void poly2(int32_t n, const Coord p[][2]) {
  std::vector<std::array<float, 3>> pts;
  for (int32_t i = 0; i < n; ++i) pts.push_back({p[i][0], p[i][1], 0});
  poly(int32_t(pts.size()), reinterpret_cast<const Coord(*)[3]>(pts.data()));
}

void poly2i(int32_t n, const Icoord p[][2]) {
  std::vector<std::array<float, 3>> pts;
  for (int32_t i = 0; i < n; ++i) pts.push_back({float(p[i][0]), float(p[i][1]), 0});
  poly(int32_t(pts.size()), reinterpret_cast<const Coord(*)[3]>(pts.data()));
}

void move(Coord x, Coord y, Coord z) {
  IRISGL_RECORD(move(x, y, z));
  penX = x;
  penY = y;
  penZ = z;
}
void move2(Coord x, Coord y) { move(x, y, 0); }
void move2i(Icoord x, Icoord y) { move(float(x), float(y), 0); }
void move2s(Scoord x, Scoord y) { move(x, y, 0); }

void draw(Coord x, Coord y, Coord z) {
  IRISGL_RECORD(draw(x, y, z));
  if (current()) drawPrimitive(Prim::Line, {vertexAt(penX, penY, penZ), vertexAt(x, y, z)});
  penX = x;
  penY = y;
  penZ = z;
}
void draw2(Coord x, Coord y) { draw(x, y, 0); }
void draw2i(Icoord x, Icoord y) { draw(float(x), float(y), 0); }
void draw2s(Scoord x, Scoord y) { draw(x, y, 0); }

namespace {

void begin(Prim kind) {
  seq.kind = kind;
  seq.v.clear();
  seq.tris.clear();
  seq.held = 0;
}

void end(Prim kind) {
  if (seq.kind != kind) return;
  seq.kind = Prim::None;
  if (!current()) return;
  drawPrimitive(kind, kind == Prim::TMesh ? seq.tris : seq.v);
}

void vertex(float x, float y, float z, float w) {
  if (seq.kind == Prim::None) return;
  Vertex v{x, y, z, w, vertexColour(), normal[0], normal[1], normal[2], texCoord[0], texCoord[1]};
  if (seq.kind != Prim::TMesh) {
    seq.v.push_back(v);
    return;
  }
  // A triangle mesh makes a triangle of each new vertex and the two held ones; swaptmesh
  // exchanges the held pair.
  if (seq.held < 2) {
    (seq.held == 0 ? seq.a : seq.b) = v;
    ++seq.held;
    return;
  }
  seq.tris.push_back(seq.a);
  seq.tris.push_back(seq.b);
  seq.tris.push_back(v);
  seq.a = seq.b;
  seq.b = v;
}

}  // namespace

#define IRISGL_PRIM_PAIR(bgn, endf, kind)  \
  void bgn() {                              \
    IRISGL_LOG(#bgn, );                     \
    IRISGL_RECORD(bgn());                   \
    begin(kind);                            \
  }                                         \
  void endf() {                             \
    IRISGL_LOG(#endf, );                    \
    IRISGL_RECORD(endf());                  \
    end(kind);                              \
  }
IRISGL_PRIM_PAIR(bgnpoint, endpoint, Prim::Point)
IRISGL_PRIM_PAIR(bgnline, endline, Prim::Line)
IRISGL_PRIM_PAIR(bgnclosedline, endclosedline, Prim::ClosedLine)
IRISGL_PRIM_PAIR(bgnpolygon, endpolygon, Prim::Polygon)
IRISGL_PRIM_PAIR(bgntmesh, endtmesh, Prim::TMesh)
IRISGL_PRIM_PAIR(bgnqstrip, endqstrip, Prim::QStrip)
#undef IRISGL_PRIM_PAIR

void swaptmesh() {
  IRISGL_LOG("swaptmesh", );
  IRISGL_RECORD(swaptmesh());
  if (seq.kind == Prim::TMesh && seq.held == 2) std::swap(seq.a, seq.b);
}

namespace {
void setNormal(float x, float y, float z) {
  normal[0] = x;
  normal[1] = y;
  normal[2] = z;
  if (Window* w = current()) w->ds.colourLast = false;
}
void setTexCoord(float s, float t) {
  texCoord[0] = s;
  texCoord[1] = t;
}
}  // namespace

void n3f(const float n[3]) {
  float x = n[0], y = n[1], z = n[2];
  IRISGL_LOG("n3f", double(x), double(y), double(z));
  IRISGL_RECORD(setNormal(x, y, z));
  setNormal(x, y, z);
}

void t2f(const float st[2]) {
  float s = st[0], t = st[1];
  IRISGL_LOG("t2f", double(s), double(t));
  IRISGL_RECORD(setTexCoord(s, t));
  setTexCoord(s, t);
}

void v4f(const float v[4]) {
  float x = v[0], y = v[1], z = v[2], w = v[3];
  IRISGL_RECORD(vertex(x, y, z, w));
  vertex(x, y, z, w);
}
void v3f(const float v[3]) {
  float x = v[0], y = v[1], z = v[2];
  IRISGL_LOG("v3f", double(x), double(y), double(z));
  IRISGL_RECORD(vertex(x, y, z, 1));
  vertex(x, y, z, 1);
}
void v2f(const float v[2]) {
  float x = v[0], y = v[1];
  IRISGL_LOG("v2f", double(x), double(y));
  IRISGL_RECORD(vertex(x, y, 0, 1));
  vertex(x, y, 0, 1);
}
void v2s(const short v[2]) { const float f[2] = {float(v[0]), float(v[1])}; v2f(f); }
void v2i(const int32_t v[2]) { const float f[2] = {float(v[0]), float(v[1])}; v2f(f); }
void v2d(const double v[2]) { const float f[2] = {float(v[0]), float(v[1])}; v2f(f); }
void v3s(const short v[3]) { const float f[3] = {float(v[0]), float(v[1]), float(v[2])}; v3f(f); }
void v3i(const int32_t v[3]) { const float f[3] = {float(v[0]), float(v[1]), float(v[2])}; v3f(f); }
void v3d(const double v[3]) { const float f[3] = {float(v[0]), float(v[1]), float(v[2])}; v3f(f); }

void cmov(Coord x, Coord y, Coord z) {
  IRISGL_RECORD(cmov(x, y, z));
  Window* w = current();
  if (!w) return;
  toWindow(x, y, z, &w->ds.cposX, &w->ds.cposY);
}
void cmov2(Coord x, Coord y) { cmov(x, y, 0); }
void cmov2i(Icoord x, Icoord y) { cmov(float(x), float(y), 0); }
void cmov2s(Scoord x, Scoord y) { cmov(x, y, 0); }

void getcpos(Screencoord* x, Screencoord* y) {
  Window* w = current();
  *x = w ? Screencoord(std::floor(w->ds.cposX)) : 0;
  *y = w ? Screencoord(std::floor(w->ds.cposY)) : 0;
}

void charstr(const char* text) {
  std::string s = text ? text : "";
  IRISGL_RECORD(charstr(s.c_str()));
  if (current()) fmCharstr(s.c_str());
}

// A sphere of quad strips from pole to pole, with its normals and its outside as the front
// face: 24 bands of 48 facets. (GLU draws its spheres through the process's own OpenGL
// library, which the layer's contexts do not answer, so the sphere is made here.)
void sphdraw(const float sphere[4]) {
  IRISGL_LOG("sphdraw", double(sphere[0]), double(sphere[1]), double(sphere[2]), double(sphere[3]));
  const float cx = sphere[0], cy = sphere[1], cz = sphere[2], r = sphere[3];
  constexpr int kBands = 24, kFacets = 48;
  for (int band = 0; band < kBands; ++band) {
    bgnqstrip();
    for (int f = 0; f <= kFacets; ++f) {
      double around = 2 * M_PI * f / kFacets;
      for (int edge = 0; edge <= 1; ++edge) {
        double polar = M_PI * (band + edge) / kBands;
        const float n[3] = {float(std::sin(polar) * std::cos(around)),
                            float(std::sin(polar) * std::sin(around)), float(std::cos(polar))};
        const float v[3] = {cx + r * n[0], cy + r * n[1], cz + r * n[2]};
        n3f(n);
        v3f(v);
      }
    }
    endqstrip();
  }
}
