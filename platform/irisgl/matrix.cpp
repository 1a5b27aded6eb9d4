// Matrices, viewports and the screen mask. The matrices are kept here (column-major, the
// memory layout of IRIS GL's row-vector matrices) so that picking, character positions and
// the layer's own rectangles transform points without asking OpenGL.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/irisgl/internal.h"

namespace irisgl::detail {

namespace {

void identity(float* m) {
  std::fill(m, m + 16, 0.0f);
  m[0] = m[5] = m[10] = m[15] = 1;
}

// out = a x b (column-major, as OpenGL composes).
void multiply(const float* a, const float* b, float* out) {
  // The product is built in a local array, so `out` may be the same memory as `a` or `b`; compose
  // passes the same matrix as both `a` and `out`.
  float r[16];
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = s;
    }
  std::memcpy(out, r, sizeof r);
}

DrawState* ds() { return current() ? &current()->ds : nullptr; }

// The matrix the matrix calls work on in the current mode, and its stack.
float* target(DrawState& d) {
  // Single mode and viewing mode share `view`; only projection and texture mode have matrices of
  // their own.
  return d.mmode == MPROJECTION ? d.proj : d.mmode == MTEXTURE ? d.tex : d.view;
}
// The choice must match target(), since pushmatrix and popmatrix move matrices between the two.
std::vector<std::array<float, 16>>& stackOf(DrawState& d) {
  return d.mmode == MPROJECTION ? d.projStack : d.mmode == MTEXTURE ? d.texStack : d.stack;
}

// The new matrix goes on the right, so the transformation given last is the first to act on a
// point. Without a current window nothing happens.
void compose(const float* m) {
  DrawState* d = ds();
  if (!d) return;
  float* t = target(*d);
  multiply(t, m, t);
}

// Projection calls replace a matrix instead of multiplying into it. Outside single mode they write
// `proj` whatever the mode, even when target() would give the viewing or texture matrix.
void loadProjection(const float* m) {
  DrawState* d = ds();
  if (!d) return;
  std::memcpy(d->mmode == MSINGLE ? d->view : d->proj, m, 16 * sizeof(float));
}

}  // namespace

// In single mode `view` already holds the whole transformation and `proj` is ignored; in the other
// modes points pass through `view` first, then `proj`.
void combinedMatrix(const Window& w, float out[16]) {
  if (w.ds.mmode == MSINGLE) std::memcpy(out, w.ds.view, 16 * sizeof(float));
  else multiply(w.ds.proj, w.ds.view, out);
}

void toWindow(float x, float y, float z, float* wx, float* wy) {
  Window* w = current();
  if (!w) {
    *wx = x;
    *wy = y;
    return;
  }
  float m[16];
  combinedMatrix(*w, m);
  toWindow(*w, m, x, y, z, wx, wy);
}

// Takes a ready combined matrix, so a caller with many points need compute it only once. Viewport
// edges are inclusive, hence the + 1: with edges 0 and 99, clip -1 gives 0, clip 0 gives 50 and
// clip 1 gives 100.
void toWindow(const Window& window, const float m[16], float x, float y, float z, float* wx,
              float* wy) {
  const Window* w = &window;
  double cx = double(m[0]) * x + double(m[4]) * y + double(m[8]) * z + m[12];
  double cy = double(m[1]) * x + double(m[5]) * y + double(m[9]) * z + m[13];
  double cw = double(m[3]) * x + double(m[7]) * y + double(m[11]) * z + m[15];
  // Keeps the divisions below finite for a point whose w is zero.
  if (cw == 0) cw = 1;
  const short* vp = w->ds.vp;
  *wx = float(vp[0] + (cx / cw + 1) * (vp[1] - vp[0] + 1) / 2);
  *wy = float(vp[2] + (cy / cw + 1) * (vp[3] - vp[2] + 1) / 2);
}

}  // namespace irisgl::detail

using namespace irisgl::detail;

void mmode(short mode) {
  IRISGL_LOG("mmode", double(mode));
  DrawState* d = ds();
  if (!d || mode < MSINGLE || mode > MTEXTURE) return;
  // The copy has to come before `view` is reset. As `proj` x identity equals the old single
  // matrix, points land where they did before the switch. Going back to single mode converts
  // nothing: `view` alone then counts.
  if (d->mmode == MSINGLE && mode != MSINGLE) {
    // Leaving single-matrix mode: the single matrix becomes the projection.
    std::memcpy(d->proj, d->view, sizeof d->proj);
    identity(d->view);
  }
  d->mmode = mode;
}

int32_t getmmode() { return ds() ? ds()->mmode : MSINGLE; }

void nmode(int32_t mode) {
  IRISGL_LOG("nmode", double(mode));
  IRISGL_RECORD(nmode(mode));
  if (DrawState* d = ds()) {
    d->normalize = mode == NNORMALIZE;
    shadingChanged(*d);
  }
}

void ortho(Coord l, Coord r, Coord b, Coord t, Coord n, Coord f) {
  IRISGL_LOG("ortho", l, r, b, t, n, f);
  IRISGL_RECORD(ortho(l, r, b, t, n, f));
  // An empty range would divide by zero below, so the matrix in force is kept.
  if (r == l || t == b || f == n) return;
  float m[16];
  std::fill(m, m + 16, 0.0f);
  // With l = 0 and r = 100 the scale is 0.02 and the offset in m[12] is -1, so x = 0 maps to -1
  // and x = 100 to 1.
  m[0] = 2 / (r - l);
  m[5] = 2 / (t - b);
  m[10] = -2 / (f - n);
  m[12] = -(r + l) / (r - l);
  m[13] = -(t + b) / (t - b);
  m[14] = -(f + n) / (f - n);
  m[15] = 1;
  loadProjection(m);
}

// The depth range -1 to 1 makes m[10] -1 and m[14] 0, so z is only negated.
void ortho2(Coord l, Coord r, Coord b, Coord t) { ortho(l, r, b, t, -1, 1); }

void window(Coord l, Coord r, Coord b, Coord t, Coord n, Coord f) {
  IRISGL_LOG("window", l, r, b, t, n, f);
  IRISGL_RECORD(window(l, r, b, t, n, f));
  if (r == l || t == b || f == n) return;
  float m[16];
  std::fill(m, m + 16, 0.0f);
  m[0] = 2 * n / (r - l);
  m[5] = 2 * n / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  m[10] = -(f + n) / (f - n);
  // Puts -z into w, which makes the later divide shrink distant points; m[15] stays 0. With n = 1
  // and f = 3, m[10] is -2 and m[14] is -3, so z = -1 gives depth -1 / 1 = -1 and z = -3 gives 3 /
  // 3 = 1.
  m[11] = -1;
  m[14] = -2 * f * n / (f - n);
  loadProjection(m);
}

void perspective(Angle fovy, float aspect, Coord n, Coord f) {
  // `fovy` is in tenths of a degree and covers the full angle, so dividing by 360 also halves it:
  // 900 is 90 degrees and gives pi / 4, making `top` equal to `n`.
  double half = double(fovy) / 10.0 * M_PI / 360.0;
  float top = float(n * std::tan(half));
  window(-top * aspect, top * aspect, -top, top, n, f);
}

namespace {
// A recorded matrix call keeps its own copy of the matrix.
struct MatrixCopy {
  float v[4][4];
};
MatrixCopy copyOf(const Matrix m) {
  MatrixCopy c;
  std::memcpy(c.v, &m[0][0], sizeof c.v);
  return c;
}
}  // namespace

void loadmatrix(const Matrix m) {
  // The copy lets a replay use the values as they were at the time of the call, even if the caller
  // has since reused its array.
  MatrixCopy c = copyOf(m);
  IRISGL_RECORD(loadmatrix(c.v));
  if (DrawState* d = ds()) std::memcpy(target(*d), &m[0][0], 16 * sizeof(float));
}

void multmatrix(const Matrix m) {
  MatrixCopy c = copyOf(m);
  IRISGL_RECORD(multmatrix(c.v));
  compose(&m[0][0]);
}

void getmatrix(Matrix m) {
  if (DrawState* d = ds()) std::memcpy(&m[0][0], target(*d), 16 * sizeof(float));
}

// Saves a copy and leaves the current matrix in place. The mode in force picks the stack, so a
// matching popmatrix needs the same mode.
void pushmatrix() {
  IRISGL_RECORD(pushmatrix());
  DrawState* d = ds();
  if (!d) return;
  std::array<float, 16> a;
  std::memcpy(a.data(), target(*d), sizeof(float) * 16);
  stackOf(*d).push_back(a);
}

void popmatrix() {
  IRISGL_RECORD(popmatrix());
  DrawState* d = ds();
  if (!d) return;
  auto& st = stackOf(*d);
  // Popping an empty stack leaves the current matrix as it is.
  if (st.empty()) return;
  std::memcpy(target(*d), st.back().data(), sizeof(float) * 16);
  st.pop_back();
}

void translate(Coord x, Coord y, Coord z) {
  IRISGL_RECORD(translate(x, y, z));
  float m[16];
  identity(m);
  m[12] = x;
  m[13] = y;
  m[14] = z;
  compose(m);
}

void scale(float x, float y, float z) {
  IRISGL_RECORD(scale(x, y, z));
  float m[16];
  identity(m);
  m[0] = x;
  m[5] = y;
  m[10] = z;
  compose(m);
}

void rot(float degrees, char axis) {
  IRISGL_RECORD(rot(degrees, axis));
  // Positive angles turn counter-clockwise seen from the positive end of the axis: 90 about z
  // gives c = 0 and s = 1, which takes (1, 0, 0) to (0, 1, 0).
  double a = double(degrees) * M_PI / 180.0;
  float c = float(std::cos(a)), s = float(std::sin(a));
  float m[16];
  identity(m);
  switch (axis) {
    case 'x': case 'X': m[5] = c; m[6] = s; m[9] = -s; m[10] = c; break;
    case 'y': case 'Y': m[0] = c; m[2] = -s; m[8] = s; m[10] = c; break;
    case 'z': case 'Z': m[0] = c; m[1] = s; m[4] = -s; m[5] = c; break;
    default: return;
  }
  compose(m);
}

void rotate(Angle tenths, char axis) { rot(float(tenths) / 10.0f, axis); }

// The viewer at v looking at p, turned by `twist` tenths of a degree about the line of sight.
void lookat(Coord vx, Coord vy, Coord vz, Coord px, Coord py, Coord pz, Angle twist) {
  IRISGL_RECORD(lookat(vx, vy, vz, px, py, pz, twist));
  double fx = px - vx, fy = py - vy, fz = pz - vz;
  double len = std::sqrt(fx * fx + fy * fy + fz * fz);
  // With viewer and target at one point there is no direction to normalize, so the matrix is left
  // unchanged.
  if (len == 0) return;
  fx /= len;
  fy /= len;
  fz /= len;
  // Up is +y unless the line of sight is vertical, then -z.
  double ux = 0, uy = 1, uz = 0;
  // A +y up vector would be nearly parallel to the line of sight, and the cross product below
  // would shrink towards zero length. Looking straight down takes -z as up, looking straight up
  // takes +z.
  if (std::fabs(fy) > 0.999999) {
    uy = 0;
    uz = fy > 0 ? 1 : -1;
  }
  double sx = fy * uz - fz * uy, sy = fz * ux - fx * uz, sz = fx * uy - fy * ux;
  double sl = std::sqrt(sx * sx + sy * sy + sz * sz);
  sx /= sl;
  sy /= sl;
  sz /= sl;
  // The true up vector is side x forward; it needs no normalizing because both are unit vectors at
  // right angles.
  double tx = sy * fz - sz * fy, ty = sz * fx - sx * fz, tz = sx * fy - sy * fx;
  float m[16] = {float(sx), float(tx), float(-fx), 0, float(sy), float(ty), float(-fy), 0,
                 float(sz), float(tz), float(-fz), 0, 0, 0, 0, 1};
  // Because each call multiplies on the right, points meet these steps in reverse: moved so the
  // viewer is at the origin, turned to face down -z, then twisted. Reordering the calls changes
  // the view.
  rotate(Angle(-twist), 'z');
  compose(m);
  translate(-vx, -vy, -vz);
}

void viewport(Screencoord l, Screencoord r, Screencoord b, Screencoord t) {
  IRISGL_LOG("viewport", double(l), double(r), double(b), double(t));
  IRISGL_RECORD(viewport(l, r, b, t));
  DrawState* d = ds();
  if (!d) return;
  // Setting the viewport also resets the screen mask, so a narrower mask must be set with scrmask
  // afterwards.
  d->vp[0] = d->mask[0] = l;
  d->vp[1] = d->mask[1] = r;
  d->vp[2] = d->mask[2] = b;
  d->vp[3] = d->mask[3] = t;
}

void getviewport(Screencoord* l, Screencoord* r, Screencoord* b, Screencoord* t) {
  DrawState* d = ds();
  *l = d ? d->vp[0] : 0;
  *r = d ? d->vp[1] : 0;
  *b = d ? d->vp[2] : 0;
  *t = d ? d->vp[3] : 0;
}

void pushviewport() {
  DrawState* d = ds();
  if (!d) return;
  // Four viewport edges first, then four mask edges; popviewport relies on this order.
  d->vpStack.push_back({d->vp[0], d->vp[1], d->vp[2], d->vp[3], d->mask[0], d->mask[1],
                        d->mask[2], d->mask[3]});
}

void popviewport() {
  DrawState* d = ds();
  if (!d || d->vpStack.empty()) return;
  const auto& v = d->vpStack.back();
  for (int i = 0; i < 4; ++i) {
    d->vp[i] = v[size_t(i)];
    d->mask[i] = v[size_t(i) + 4];
  }
  // `v` refers to the top entry, so the entry may be removed only after both halves are copied
  // out.
  d->vpStack.pop_back();
}

// Changes the mask alone; the viewport, and with it the mapping of points to the window, stays as
// it was.
void scrmask(Screencoord l, Screencoord r, Screencoord b, Screencoord t) {
  IRISGL_RECORD(scrmask(l, r, b, t));
  DrawState* d = ds();
  if (!d) return;
  d->mask[0] = l;
  d->mask[1] = r;
  d->mask[2] = b;
  d->mask[3] = t;
}

void getscrmask(Screencoord* l, Screencoord* r, Screencoord* b, Screencoord* t) {
  DrawState* d = ds();
  *l = d ? d->mask[0] : 0;
  *r = d ? d->mask[1] : 0;
  *b = d ? d->mask[2] : 0;
  *t = d ? d->mask[3] : 0;
}
