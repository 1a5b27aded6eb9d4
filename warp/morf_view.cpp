// The morph module's view transforms, picks, marks, and the tile and jitter set-ups.
#include "warp/morf_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "channels/channel.h"
#include "platform/irisgl/gl.h"
#include "imgproc/ip_filters.h"
#include "shell/graphics.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "warp/morf.h"
#include "zevezazave/frameGeometry.h"

namespace {

// n offsets inside the pixel with mean (0, 0): x evenly spaced across the pixel, y along the
// golden-ratio sequence, and point n - 1 - k the mirror of point k (so the sums cancel; an odd
// count has (0, 0) in the middle).
constexpr std::array<MorfSampleTable, MorfSampleTables> SampleTables() {
  std::array<MorfSampleTable, MorfSampleTables> tables{};
  constexpr double golden = 0.6180339887498949;
  for (int32_t n = 1; n <= MorfSampleTables; ++n) {
    float(*xy)[2] = tables[size_t(n - 1)].xy;
    for (int32_t k = 0; k < n / 2; ++k) {
      const double x = (k + 0.5) / n - 0.5;
      double y = (k + 1) * golden;
      y = y - double(int64_t(y)) - 0.5;
      xy[k][0] = float(x), xy[k][1] = float(y);
      xy[n - 1 - k][0] = float(-x), xy[n - 1 - k][1] = float(-y);
    }
  }
  return tables;
}

// The channel values of a mesh's group.
struct Placement {
  float tx = 0, ty = 0, r = 0, sx = 100, sy = 100, ax = 0, ay = 0;
};

float Value(ChannelStruct* channel, float otherwise) {
  return channel != nullptr ? ChGetCurrentValue(channel) : otherwise;
}

// A scale near 0 taken as the smallest scale of its sign.
float GuardScale(float s) {
  if (std::fabs(s) >= MorfMinimumScale) return s;
  return s < 0 ? -MorfMinimumScale : MorfMinimumScale;
}

Placement PlacementOf(int32_t m) {
  Placement p;
  if (MorfCurrent == nullptr || m < 0 || m >= MorfMeshCount) return p;
  const MorfMeshChannels& c = MorfCurrent->Anim.Mesh[m];
  p.tx = Value(c.TranslateX, 0), p.ty = Value(c.TranslateY, 0);
  p.r = Value(c.Rotation, 0);
  p.sx = GuardScale(Value(c.ScaleX, 100)), p.sy = GuardScale(Value(c.ScaleY, 100));
  p.ax = Value(c.AxisX, 0), p.ay = Value(c.AxisY, 0);
  return p;
}

// The eleven steps of the mesh transform in the order they are multiplied in front of the
// accumulated matrix (the last acts first on a point), each given to `step` as a translation
// ('t'), a scale ('s') or a rotation about z ('r', the angle in x).
template <class Step>
void MeshSteps(int32_t m, Step&& step) {
  const Placement p = PlacementOf(m);
  const float cx = float(FrameWidth) * 0.5f, cy = float(FrameHeight) * 0.5f;
  const float a = GraphicsPixelAspectRatio;
  step('t', cx, cy);
  step('s', 1.0f / a, 1.0f);
  step('t', -cx, -cy);
  step('t', p.ax + cx, p.ay + cy);
  step('t', p.tx, p.ty);
  step('r', p.r, 0.0f);
  step('s', p.sx / 100.0f, p.sy / 100.0f);
  step('t', -cx - p.ax, -cy - p.ay);
  step('t', cx, cy);
  step('s', a, 1.0f);
  step('t', -cx, -cy);
}

void Transform(const mh3d_matrix matrix, float x, float y, float* ox, float* oy) {
  const H3D in{x, y, 0, 1};
  H3D out{};
  mh3d_transform_point_H3D(&out, matrix, &in);
  *ox = out.x / out.w;
  *oy = out.y / out.w;
}

// The viewer's frame-buffer rectangle as the projection layer and GL viewport.
void ViewerViewport() {
  VuSetViewportExact(1);
  VuSetViewport(ViewingFrameBufferX, ViewingFrameBufferXX, ViewingFrameBufferY, ViewingFrameBufferYY);
  viewport(ViewingFrameBufferX, ViewingFrameBufferXX, ViewingFrameBufferY, ViewingFrameBufferYY);
}

// The projection whose pixel centres lie on whole image coordinates.
void PickProjection() {
  mh3d_matrix projection;
  mh3d_gl_ortho(-0.5f, float(FrameWidth) - 0.5f, -0.5f, float(FrameHeight) - 0.5f, -1000, 1000, projection);
  VuSetProjection(&projection[0][0]);
}

void ViewerMatrix(mh3d_matrix out) {
  if (VuCurrent != nullptr) std::memcpy(out, VuCurrent->Combined, sizeof(mh3d_matrix));
  else mh3d_gl_scale(1, 1, 1, out);
}

constexpr int32_t PickNames = 10;

void LoadIdentity() {
  Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  loadmatrix(identity);
}

}  // namespace

const std::array<MorfSampleTable, MorfSampleTables> SampleArray = SampleTables();

void MorfMeshMatrix(int32_t m, mh3d_matrix matrix) {
  bool first = true;
  MeshSteps(m, [&](char kind, float x, float y) {
    mh3d_matrix step;
    if (kind == 't') mh3d_gl_translate(x, y, 0, step);
    else if (kind == 's') mh3d_gl_scale(x, y, 1, step);
    else mh3d_gl_rot(x, 'z', step);
    if (first) std::memcpy(matrix, step, sizeof(mh3d_matrix));
    else mh3d_mul(matrix, step, matrix);
    first = false;
  });
}

void MorfMeshInverse(int32_t m, mh3d_matrix matrix) {
  mh3d_matrix forward;
  MorfMeshMatrix(m, forward);
  mh3d_invert(matrix, mh3d_determinant(forward), forward);
}

void MorfLoadMeshTransform(int32_t m) {
  MeshSteps(m, [](char kind, float x, float y) {
    if (kind == 't') translate(x, y, 0);
    else if (kind == 's') scale(x, y, 1);
    else rot(x, 'z');
  });
}

void MorfImageToMesh(int32_t m, float x, float y, float* mx, float* my) {
  mh3d_matrix inverse;
  MorfMeshInverse(m, inverse);
  Transform(inverse, x, y, mx, my);
}

void MorfMeshToImage(int32_t m, float x, float y, float* ix, float* iy) {
  mh3d_matrix forward;
  MorfMeshMatrix(m, forward);
  Transform(forward, x, y, ix, iy);
}

void MorfPenToMesh(float* x, float* y) {
  float ix = 0, iy = 0;
  ViewingWindowToImage(PointerX, PointerY, &ix, &iy);
  MorfImageToMesh(MorfCurrent != nullptr ? MorfCurrent->CurrentMesh : 0, ix, iy, x, y);
}

void MorfMeshToWindow(float x, float y, int16_t* wx, int16_t* wy) {
  float ix = 0, iy = 0;
  MorfMeshToImage(MorfCurrent != nullptr ? MorfCurrent->CurrentMesh : 0, x, y, &ix, &iy);
  ViewingImageToWindow(ix, iy, wx, wy);
}

void MorfViewSetup() {
  ViewerViewport();
  mh3d_matrix projection;
  mh3d_gl_ortho(0, float(FrameWidth), 0, float(FrameHeight), -1000, 1000, projection);
  VuSetProjection(&projection[0][0]);
  // The viewer's matrix holds the projection: under the viewing matrix of the picture's
  // drawing the projection matrix is the identity.
  if (getmmode() == MVIEWING) {
    mmode(MPROJECTION);
    LoadIdentity();
    mmode(MVIEWING);
  }
  VuLoadMatrix();
  ViewingGraphicsFrameMask();
}

void MorfPickSetup(int32_t m, mh3d_matrix matrix) {
  ViewerViewport();
  PickProjection();
  mh3d_matrix mesh, view;
  MorfMeshMatrix(m, mesh);
  ViewerMatrix(view);
  mh3d_mul(matrix, mesh, view);
}

void MorfDrawAxisWidget() {
  if (MorfCurrent == nullptr) return;
  const MorfMeshChannels& c = MorfCurrent->Anim.Mesh[std::clamp(MorfCurrent->CurrentMesh, 0, MorfMeshCount - 1)];
  const float qx = Value(c.AxisX, 0) + float(FrameWidth) * 0.5f;
  const float qy = Value(c.AxisY, 0) + float(FrameHeight) * 0.5f;
  // A and B; the arrow points (q.x + 70, q.y +- 40) belong to the widget but are not drawn.
  const float a[2] = {qx, qy}, b[2] = {qx + 80, qy};
  const auto arm = [&](const char* label) {
    bgnline();
    v2f(a);
    v2f(b);
    endline();
    // Whole mesh units as a 16-bit position would give, but through the float call: nothing
    // bounds the axis, so the place may lie beyond 16 bits, and the mesh's own translation can
    // still bring it into view.
    cmov2(std::trunc(b[0] + 10), std::trunc(b[1]));
    charstr(label);
  };
  linewidthf(1.0f);
  wmpack(0xffffffffu);
  cpack(0xff44ff44u);
  arm("X");
  cpack(0xff4444ffu);
  pushmatrix();
  translate(qx, qy, 0);
  rot(90, 'z');
  translate(-qx, -qy, 0);
  arm("Y");
  popmatrix();
}

void MorfDrawMoveCentre() {
  if (MorfCurrent == nullptr || MorfCurrent->MoveMode == 0) return;
  cpack(0xff88ff88u);
  circf(MorfCurrent->MoveCentre[0], MorfCurrent->MoveCentre[1], 3);
}

bool MorfPickAxis() {
  mh3d_matrix matrix;
  MorfPickSetup(MorfCurrent != nullptr ? MorfCurrent->CurrentMesh : 0, matrix);
  short buffer[PickNames] = {};
  pick(buffer, PickNames);
  loadname(1);
  loadmatrix(matrix);
  MorfDrawAxisWidget();
  return endpick(buffer) > 0;
}

bool MorfPickMoving() {
  ViewerViewport();
  PickProjection();
  picksize(10, 10);
  short buffer[PickNames] = {};
  pick(buffer, PickNames);
  ortho(-0.5f, float(FrameWidth) - 0.5f, -0.5f, float(FrameHeight) - 0.5f, -1000, 1000);
  loadname(1);
  VuLoadMatrix();
  MorfDrawMoveCentre();
  return endpick(buffer) > 0;
}

void MorfPointSize(int32_t m, float* hx, float* hy) {
  const Placement p = PlacementOf(m);
  const float z = VuGetAppliedZoom();
  *hx = (2.5f / z) / (p.sx / 100.0f);
  *hy = (2.5f / z) / (p.sy / 100.0f);
}

void MorfDrawMark(int32_t m, const float point[2], int32_t filled) {
  float hx = 0, hy = 0;
  MorfPointSize(m, &hx, &hy);
  if (filled) rectf(point[0] - hx, point[1] - hy, point[0] + hx, point[1] + hy);
  else rect(point[0] - hx, point[1] - hy, point[0] + hx, point[1] + hy);
}

void MorfTileBounds(int32_t tile, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  const int32_t W = FrameWidth, H = FrameHeight, hw = W / 2, hh = H / 2;
  switch (tile) {
    case 0: *x0 = 0, *y0 = 0, *x1 = W - 1, *y1 = H - 1; break;
    case 3: *x0 = 0, *y0 = 0, *x1 = hw - 1, *y1 = hh - 1; break;
    case 4: *x0 = hw, *y0 = 0, *x1 = W - 1, *y1 = hh - 1; break;
    case 5: *x0 = 0, *y0 = hh, *x1 = hw - 1, *y1 = H - 1; break;
    case 6: *x0 = hw, *y0 = hh, *x1 = W - 1, *y1 = H - 1; break;
    default: break;
  }
}

void MorfTileViewport(int32_t tile) {
  const int32_t X = FrameBufferX, XX = FrameBufferXX, Y = FrameBufferY, YY = FrameBufferYY;
  const int32_t W = FrameWidth, H = FrameHeight;
  const auto set = [](int32_t l, int32_t r, int32_t b, int32_t t) {
    viewport(Screencoord(l), Screencoord(r), Screencoord(b), Screencoord(t));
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

void MorfJitterWindow(int32_t samples, int32_t i, float* l, float* r, float* b, float* t) {
  float dx = 0, dy = 0;
  if (samples > 0) {
    const int32_t n = std::min(samples, MorfSampleTables);
    const int32_t k = ((i % n) + n) % n;
    const float width = MorfKernelWidthNumeric.FloatValue;
    dx = SampleArray[size_t(n - 1)].xy[k][0] * width;
    dy = SampleArray[size_t(n - 1)].xy[k][1] * width;
  }
  *l = -0.5f - dx;
  *r = float(FrameWidth) - 0.5f - dx;
  *b = -0.5f - dy;
  *t = float(FrameHeight) - 0.5f - dy;
}

void MorfTileSetup(int32_t tile, int32_t samples, int32_t i) {
  MorfTileViewport(tile);
  float l = 0, r = 0, b = 0, t = 0;
  MorfJitterWindow(samples, i, &l, &r, &b, &t);
  ortho(l, r, b, t, -1000, 1000);
  GraphicsFrameMask();
  LoadIdentity();
}

void MorfRenderMatrix(int32_t m, mh3d_matrix matrix, const MorfTexParamRecord* region) {
  MorfMeshMatrix(m, matrix);
  mh3d_matrix step;
  mh3d_gl_scale(region->CoordScaleX, region->CoordScaleY, 1, step);
  mh3d_mul(matrix, matrix, step);
  float t = region->OffsetT;
  if (MorfCurrent != nullptr && MorfCurrent->FieldMode == 1)
    t = IP_Field_Parity(MorfSecondField ? 2 : 1) == 0 ? region->FieldOffsetT0 : region->FieldOffsetT1;
  mh3d_gl_translate(region->OffsetS, t, 0, step);
  mh3d_mul(matrix, matrix, step);
}
