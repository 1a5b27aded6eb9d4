// The DVE's picture drawn as its shape's vertex grid, one vertex per pixel carrying the
// pixel's colour (and its normal when lit), sent as quad strips two rows at a time: a coarse
// grid with full detail along the border for quick renders, the whole grid with interruption
// checks for the refine render, and the rows of a frame or a field for the final render. A
// flat, undisplaced picture is first narrowed to the part the camera sees.
#include <algorithm>
#include <cmath>
#include <vector>

#include "dve/dve.h"
#include "frames/memory.h"
#include "imgproc/ip_filters.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/keyboard.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"

namespace {

// One pass's picture and grids, and whether normals are sent.
struct Mesh {
  const uint8_t* image = nullptr;
  const float* vertices = nullptr;
  const float* normals = nullptr;
  bool lit = false;
  // The drawn rectangle, and the rectangle before the view clipping (the crop or the frame):
  // a clipped render draws what the unclipped one draws where the camera sees it.
  int16_t left = 0, right = 0, bottom = 0, top = 0;
  int16_t fullLeft = 0, fullRight = 0, fullBottom = 0, fullTop = 0;

  size_t index(int32_t x, int32_t y) const { return size_t(y) * size_t(FrameWidth) + size_t(x); }
  bool opaque(int32_t x, int32_t y) const { return image[index(x, y) * 4] != 0; }
  void vertex(int32_t x, int32_t y) const {
    const size_t i = index(x, y);
    cpack(px::load32(image + i * 4));
    if (lit) n3f(normals + i * 3);
    v3f(vertices + i * 3);
  }
  // The pair of column x joining rows yA and yB.
  void pair(int32_t x, int32_t yA, int32_t yB) const {
    vertex(x, yA);
    vertex(x, yB);
  }
  // Whether column x of the strip, or a column beside it within the rectangle, has an opaque
  // pixel on either row: a transparent border one column wide is still sent.
  bool shown(int32_t x, int32_t yA, int32_t yB) const {
    const auto at = [&](int32_t c) { return opaque(c, yA) || opaque(c, yB); };
    return at(x) || (x + 1 <= right && at(x + 1)) || (x - 1 >= left && at(x - 1));
  }
};

// The material colour mode by lighting mode: colour only, ambient and diffuse, diffuse.
int32_t materialColourMode(int32_t lighting) {
  switch (lighting) {
    case 1: return LMC_AD;
    case 2: return LMC_DIFFUSE;
    default: return LMC_COLOR;
  }
}

// The rectangle before the view clipping: the whole frame, or the crop truncated to integers.
void unclippedBounds(int16_t* left, int16_t* right, int16_t* bottom, int16_t* top) {
  if (DveEdgeMode == 0) {
    *left = 0, *right = int16_t(FrameWidth - 1), *bottom = 0, *top = int16_t(FrameHeight - 1);
  } else {
    *left = int16_t(ChGetCurrentValue(DveChannel.cropLeft));
    *right = int16_t(ChGetCurrentValue(DveChannel.cropRight));
    *bottom = int16_t(ChGetCurrentValue(DveChannel.cropBottom));
    *top = int16_t(ChGetCurrentValue(DveChannel.cropTop));
  }
}

// The view clipping, for a flat and undisplaced picture only.
void clipBounds(int32_t pass, int16_t tile, int16_t* left, int16_t* right, int16_t* bottom, int16_t* top) {
  if (DveClippingMode && !DveDisplacementMode && DveShapeType == 0) DveClipToView(pass, tile, left, right, bottom, top);
}

// The common start of every drawer: the shape brought up to date, the rectangle inside the
// frame (false: nothing to draw), vertices on pixel centres, grey levels as heights and the
// vertex colour driving the material when lit.
bool begin(Mesh& m, int32_t pass, int32_t quick, int16_t tile, int32_t lighting) {
  m.image = pass == 0 ? DveShadowBuffer : DveFrontMatte;
  DveUpdateShape(quick);
  m.vertices = reinterpret_cast<const float*>(FrameVertice);
  m.normals = reinterpret_cast<const float*>(FrameNormal);
  m.lit = lighting != 0;
  if (!m.image || !m.vertices || (m.lit && !m.normals) || FrameWidth <= 0 || FrameHeight <= 0) return false;
  unclippedBounds(&m.fullLeft, &m.fullRight, &m.fullBottom, &m.fullTop);
  m.left = m.fullLeft, m.right = m.fullRight, m.bottom = m.fullBottom, m.top = m.fullTop;
  clipBounds(pass, tile, &m.left, &m.right, &m.bottom, &m.top);
  // A box the clipping left outside the frame draws nothing; no drawer reads past the grids.
  const auto inFrame = [](int16_t& l, int16_t& r, int16_t& b, int16_t& t) {
    l = std::max<int16_t>(l, 0);
    b = std::max<int16_t>(b, 0);
    r = int16_t(std::min<int32_t>(r, FrameWidth - 1));
    t = int16_t(std::min<int32_t>(t, FrameHeight - 1));
  };
  inFrame(m.fullLeft, m.fullRight, m.fullBottom, m.fullTop);
  inFrame(m.left, m.right, m.bottom, m.top);
  if (m.left > m.right || m.bottom > m.top) return false;
  translate(0.5f, 0.5f, 0.0f);
  if (DveDisplacementMode) scale(1.0f, 1.0f, 1.0f / 255.0f);
  if (m.lit) lmcolor(materialColourMode(lighting));
  return true;
}

void end(const Mesh& m) {
  if (m.lit) lmcolor(LMC_COLOR);
}

// One strip joining rows yA and yB over every column of the rectangle; with a matte the
// strip is broken round the transparent columns.
void fullStrip(const Mesh& m, int32_t yA, int32_t yB) {
  const bool breaks = DveMatteMode != 0;
  bool open = false;
  for (int32_t x = m.left; x <= m.right; ++x) {
    if (breaks && !m.shown(x, yA, yB)) {
      if (open) endqstrip();
      open = false;
      continue;
    }
    if (!open) bgnqstrip();
    open = true;
    m.pair(x, yA, yB);
  }
  if (open) endqstrip();
}

bool interrupted() { return PointerRead() != 0 || qtest() != 0 || KeyboardCheckStatus() != 0; }

}  // namespace

void DveMeshBounds(int32_t pass, int16_t tile, int16_t* left, int16_t* right, int16_t* bottom, int16_t* top) {
  unclippedBounds(left, right, bottom, top);
  clipBounds(pass, tile, left, right, bottom, top);
}

void DveClipToView(int32_t pass, int16_t tile, int16_t* left, int16_t* right, int16_t* bottom, int16_t* top) {
  ChCameraStruct* camera = DveCurrentCamera();
  if (!camera) return;
  // The picture's matrix as the drawing loads it: the base, the object and, for the shadow,
  // the shadow below it.
  MathMatrix object, m;
  DveObjectTransformMatrix(object);
  MathMatrixMult(object, DveBaseMatrix, m);
  if (pass == 0) {
    MathMatrix shadow, both;
    DveShadowTransformMatrix(shadow);
    MathMatrixMult(shadow, m, both);
    MathMatrixCopy(both, m);
  }
  if (!MathMatrixIsOrthogonal(m)) return;

  // The camera's working plane is the image plane for the casts, and is put back on every exit.
  float saved[4];
  std::copy_n(camera->plane, 4, saved);
  struct Restore {
    ChCameraStruct* c;
    const float* p;
    ~Restore() { ChCameraSetWorkingPlane(c, p[0], p[1], p[2], p[3]); }
  } restore{camera, saved};

  const MathVector at{m[3][0], m[3][1], m[3][2]}, normal{m[2][0], m[2][1], m[2][2]};
  float a, b, c, d;
  MathPlaneEquation(&at, &normal, &a, &b, &c, &d);
  MathVector seen[4];
  if (!ChCameraViewBox(camera, a, b, c, d, &seen[0], &seen[1], &seen[2], &seen[3])) return;
  const bool identity = MathMatrixIsIdentity(m) != 0;
  MathMatrix inverse;
  if (identity) MathMatrixCopy(m, inverse);
  else if (!MathMatrixInvert(m, inverse)) return;

  int16_t vl, vr, vb, vt;
  ChCameraGetViewport(camera, &vl, &vr, &vb, &vt);
  if (Tiles) {
    const int16_t hw = int16_t((vr - vl) / 2), hh = int16_t((vt - vb) / 2);
    switch (tile) {
      case 3: vr = int16_t(vr - hw), vt = int16_t(vt - hh); break;
      case 4: vl = int16_t(vl + hw), vt = int16_t(vt - hh); break;
      case 5: vr = int16_t(vr - hw), vb = int16_t(vb + hh); break;
      case 6: vl = int16_t(vl + hw), vb = int16_t(vb + hh); break;
      default: break;
    }
  }
  ChCameraSetWorkingPlane(camera, a, b, c, d);
  // A screen position casts to the left and bottom edge of its pixel: the viewport's outer
  // edges are one past its last column and row. Cast at the last pixel's own position, a screen
  // pixel wider than a picture pixel would leave the last column and row outside the margins.
  // These corners lie outside the view box checked above: one whose ray meets the plane behind
  // the eye (the horizon between them) changes nothing.
  const int16_t vr1 = int16_t(vr + 1), vt1 = int16_t(vt + 1);
  const int16_t xs[4] = {vl, vr1, vr1, vl}, ys[4] = {vb, vb, vt1, vt1};
  MathVector sight;
  VctSub(&camera->interest, &camera->eye, &sight);
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (int k = 0; k < 4; ++k) {
    MathVector p;
    if (!ChCameraScreenToWorld(camera, xs[k], ys[k], &p)) return;
    if (!(MathPointPlaneDistance(&p, &camera->eye, &sight) >= 0)) return;
    if (!identity) VctMultMatrix(inverse, &p, &p);
    p.x += float(FrameWidth) * 0.5f;
    p.y += float(FrameHeight) * 0.5f;
    if (k == 0 || p.x < xmin) xmin = p.x;
    if (k == 0 || p.x > xmax) xmax = p.x;
    if (k == 0 || p.y < ymin) ymin = p.y;
    if (k == 0 || p.y > ymax) ymax = p.y;
  }
  const auto trunc16 = [](float v) { return int16_t(std::clamp(v, -32768.0f, 32767.0f)); };
  const int16_t vleft = trunc16(xmin - 0.5f), vbottom = trunc16(ymin - 0.5f);
  const int16_t vright = trunc16(xmax + 1.5f), vtop = trunc16(ymax + 1.5f);
  if (vright < vleft || vtop < vbottom) return;
  *left = std::max(*left, vleft);
  *right = std::min(*right, vright);
  *bottom = std::max(*bottom, vbottom);
  *top = std::min(*top, vtop);
  *right = std::max(*right, *left);
  *top = std::max(*top, *bottom);
}

void DveDrawMeshQuick(int32_t pass, int16_t step, int32_t lighting) {
  Mesh m;
  if (step < 1 || !begin(m, pass, 1, 0, lighting)) return;
  const int32_t n = step;
  // The rectangle snapped inward to the grid; its unsnapped edges become edge columns and rows.
  const int32_t sl = (m.left + n - 1) / n * n, sr = m.right / n * n;
  const int32_t sb = (m.bottom + n - 1) / n * n, st = m.top / n * n;
  std::vector<int32_t> columns;
  if (m.left != sl) columns.push_back(m.left);
  for (int32_t x = sl; x <= sr; x += n) columns.push_back(x);
  if (m.right != sr && (columns.empty() || columns.back() != m.right)) columns.push_back(m.right);
  std::vector<std::pair<int32_t, int32_t>> strips;
  if (sb > st) {
    // No grid row inside: only rows of the rectangle are joined.
    if (m.bottom < m.top) strips.emplace_back(m.bottom, m.top);
  } else {
    if (m.bottom != sb) strips.emplace_back(m.bottom, sb);
    for (int32_t y = sb; y < st; y += n) strips.emplace_back(y, y + n);
    if (m.top != st) strips.emplace_back(st, m.top);
  }
  for (const auto& [yA, yB] : strips) {
    bgnqstrip();
    for (int32_t x : columns) m.pair(x, yA, yB);
    endqstrip();
  }
  end(m);
}

int32_t DveDrawMeshRefine(int32_t pass, int32_t lighting) {
  Mesh m;
  if (!begin(m, pass, 0, 0, lighting)) return 1;
  for (int32_t y = m.bottom; y < m.top; ++y) {
    if (interrupted()) {
      end(m);
      return 0;
    }
    fullStrip(m, y, y + 1);
  }
  end(m);
  return 1;
}

void DveDrawMeshFields(int32_t pass, int16_t field, int16_t tile, int32_t lighting) {
  Mesh m;
  if (!begin(m, pass, 0, tile, lighting)) return;
  int32_t bottom = m.bottom, top = m.top, step = 1;
  if (field != 3) {
    step = 2;
    const int32_t parity = IP_Field_Parity(field) ? 1 : 0;
    // The unclipped rectangle's field rows lie inside it. A clipped edge moves outwards to the
    // field's parity instead, so that the strip across the edge of the view is still drawn,
    // but never beyond the unclipped rows.
    const int32_t fullBottom = m.fullBottom + ((m.fullBottom & 1) != parity ? 1 : 0);
    const int32_t fullTop = m.fullTop - ((m.fullTop & 1) != parity ? 1 : 0);
    if ((bottom & 1) != parity) --bottom;
    if ((top & 1) != parity) ++top;
    bottom = std::max(bottom, fullBottom);
    top = std::min(top, fullTop);
  }
  int32_t countdown = 100;
  for (int32_t y = bottom; y < top; y += step) {
    if (countdown == 0) {
      CursorBusy();
      countdown = 100;
    } else {
      --countdown;
    }
    fullStrip(m, y, y + step);
  }
  end(m);
}
