// The layer's geometry: the mesh (one vertex per frame pixel, flat or bent onto a disc), the
// chain of transforms that places the layer and its shadow in the camera's world, the
// viewports of the quarter tiles, the part of the layer the camera sees, and the graphics
// state every drawing runs in.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/eval.h"
#include "platform/irisgl/gl.h"
#include "render/render.h"
#include "shell/graphics.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

// Builds the shared vertex array, places it in the world and limits what is drawn of it.
// RenderComputePolygons refills the array when polygonsDirty is set. A drawing then calls
// RenderSetView, which restarts the current matrix, and one of the RenderApply functions, which
// multiply onto it. RenderDrawBox cuts the crop box down to what the camera sees by taking the
// viewport corners back through the inverse of the same transforms. RenderViewer selects the
// viewer's or the main frame buffer and turns that cut off, so it must be set before the rest.
int32_t RenderViewer = 0;

namespace {

// The disc's angle tables, one entry per frame column or row, sized from the frame.
std::vector<float> CircleSinX, CircleCosX, CircleSinY;  // the disc by columns
std::vector<float> CircleYCosX, CircleYSinY, CircleYCosY;  // the disc by rows

float* meshVertices() { return RenderMeshVertices(); }

// The box a disc is built in: the whole frame without a crop, else the user box (also in
// the matte-extent mode), clamped to the frame.
void discBox(const RenderContext* c, int32_t& x0, int32_t& x1, int32_t& y0, int32_t& y1) {
  const int32_t w = FrameWidth, h = FrameHeight;
  if (c->cropMode == 0) {
    x0 = 0, x1 = w - 1, y0 = 0, y1 = h - 1;
    return;
  }
  // A box given in reverse order stays reversed after clamping. The callers then fill no table
  // entries and bendMesh finds no pixel inside, so the mesh comes out flat.
  x0 = std::clamp<int32_t>(c->cropX0, 0, w - 1);
  x1 = std::clamp<int32_t>(c->cropX1, 0, w - 1);
  y0 = std::clamp<int32_t>(c->cropY0, 0, h - 1);
  y1 = std::clamp<int32_t>(c->cropY1, 0, h - 1);
}

// The angles of one direction of the box: from `start` by pi / (last - first) a step, summed
// in single precision; a box one pixel across gives its one entry the start alone.
float angleStep(int32_t first, int32_t last) {
  // Columns 100 to 299 have 199 steps of pi / 199, so the first column gets angle 0 and the last
  // about pi.
  return last > first ? float(M_PI / double(last - first)) : 0.0f;
}

template <class Target>
void bendMesh(const RenderContext* c, int32_t x0, int32_t x1, int32_t y0, int32_t y1, Target target) {
  float* v = meshVertices();
  if (!v) return;
  const int32_t w = FrameWidth, h = FrameHeight;
  // The shape factor is a percentage that mixes the flat and the bent position: at 25, a vertex at
  // x = 100 whose disc position is 140 lands at 110. At zero or below the mesh is flat.
  const float f = c->shapeFactor * 0.01f;
  for (int32_t y = 0; y < h; ++y) {
    float* row = v + size_t(y) * size_t(w) * 3;
    const bool rowIn = y >= y0 && y <= y1;
    for (int32_t x = 0; x < w; ++x) {
      const float fx = float(x), fy = float(y);
      if (f > 0 && rowIn && x >= x0 && x <= x1) {
        float X, Y;
        // Called only for pixels inside the box, the only ones with valid table entries.
        target(x, y, X, Y);
        row[size_t(x) * 3] = fx + f * (X - fx);
        row[size_t(x) * 3 + 1] = fy + f * (Y - fy);
      } else {
        row[size_t(x) * 3] = fx;
        row[size_t(x) * 3 + 1] = fy;
      }
    }
  }
}

void restrictDrawing() {
  if (RenderViewer) ViewingGraphicsFrameMask();
  else GraphicsFrameMask();
}

void shear(float a, float b) {
  MathMatrix m;
  MatrixGetShear(a, b, 0.0f, m);
  multmatrix(m);
}

}  // namespace

float* RenderMeshVertices() {
  // The pointer is looked up again on each call rather than kept, so a replaced mesh is found.
  // Callers must test for null.
  if (!RenderNeighbours.FrameVertice || !*RenderNeighbours.FrameVertice) return nullptr;
  return reinterpret_cast<float*>(*RenderNeighbours.FrameVertice);
}

void RenderComputeSquare() {
  float* v = meshVertices();
  if (!v) return;
  const int32_t w = FrameWidth, h = FrameHeight;
  for (int32_t y = 0; y < h; ++y) {
    float* row = v + size_t(y) * size_t(w) * 3;
    for (int32_t x = 0; x < w; ++x) {
      row[size_t(x) * 3] = float(x);
      row[size_t(x) * 3 + 1] = float(y);
    }
  }
}

void RenderComputeCircleX(RenderContext* c) {
  if (!c || FrameWidth <= 0 || FrameHeight <= 0) return;
  int32_t x0, x1, y0, y1;
  discBox(c, x0, x1, y0, y1);
  // resize keeps old entries, and only those inside the box are rewritten below, so entries
  // outside it may belong to an earlier box.
  CircleSinX.resize(size_t(FrameWidth));
  CircleCosX.resize(size_t(FrameWidth));
  CircleSinY.resize(size_t(FrameHeight));
  if (x1 >= x0) {
    const float step = angleStep(x0, x1);
    float a = 0.0f;
    for (int32_t x = x0; x <= x1; ++x, a += step) {
      CircleSinX[size_t(x)] = std::sin(a);
      CircleCosX[size_t(x)] = std::cos(a);
    }
  }
  if (y1 >= y0) {
    const float step = angleStep(y0, y1);
    float a = float(-M_PI / 2);
    for (int32_t y = y0; y <= y1; ++y, a += step) CircleSinY[size_t(y)] = std::sin(a);
  }
  const float cx = float(FrameWidth) * 0.5f, cy = float(FrameHeight) * 0.5f;
  // The radius is half the box's width, while the centre is the frame's, not the box's.
  const float r = float(x1 - x0 + 1) * 0.5f;
  bendMesh(c, x0, x1, y0, y1, [&](int32_t x, int32_t y, float& X, float& Y) {
    // Columns run from the left to the right end of the disc, and each is stretched to the chord
    // at its place. For a full 720 by 486 frame the radius is 360: column 0 shrinks to the point
    // (0, 243), and the middle columns reach from about y = -117 to 603.
    X = cx - r * CircleCosX[size_t(x)];
    Y = cy + r * CircleSinX[size_t(x)] * CircleSinY[size_t(y)];
  });
}

void RenderComputeCircleY(RenderContext* c) {
  if (!c || FrameWidth <= 0 || FrameHeight <= 0) return;
  int32_t x0, x1, y0, y1;
  discBox(c, x0, x1, y0, y1);
  CircleYCosX.resize(size_t(FrameWidth));
  CircleYSinY.resize(size_t(FrameHeight));
  CircleYCosY.resize(size_t(FrameHeight));
  if (x1 >= x0) {
    const float step = angleStep(x0, x1);
    float a = 0.0f;
    for (int32_t x = x0; x <= x1; ++x, a += step) CircleYCosX[size_t(x)] = std::cos(a);
  }
  if (y1 >= y0) {
    const float step = angleStep(y0, y1);
    float a = 0.0f;
    for (int32_t y = y0; y <= y1; ++y, a += step) {
      CircleYSinY[size_t(y)] = std::sin(a);
      CircleYCosY[size_t(y)] = std::cos(a);
    }
  }
  const float cx = float(FrameWidth) * 0.5f, cy = float(FrameHeight) * 0.5f;
  // Here half the box's height is the radius, so the disc spans the box from its first to its last
  // row.
  const float r = float(y1 - y0 + 1) * 0.5f;
  bendMesh(c, x0, x1, y0, y1, [&](int32_t x, int32_t y, float& X, float& Y) {
    // The same disc with the roles exchanged: rows run from one end to the other and each is
    // widened to its chord. For 486 rows the radius is 243, and row 0 shrinks to a point at y = 0.
    X = cx - r * CircleYCosX[size_t(x)] * CircleYSinY[size_t(y)];
    Y = cy - r * CircleYCosY[size_t(y)];
  });
}

void RenderComputePolygons(RenderContext* c) {
  // Whatever changes the shape, its factor or the crop box must set polygonsDirty, or the old mesh
  // goes on being drawn.
  if (!c || !c->polygonsDirty) return;
  switch (c->shape) {
    case 0: RenderComputeSquare(); break;
    case 1: RenderComputeCircleX(c); break;
    case 2: RenderComputeCircleY(c); break;
    default: break;
  }
  c->polygonsDirty = 0;
}

void RenderGLBegin() {
  subpixel(TRUE);
  concave(FALSE);
  zbuffer(FALSE);
  backbuffer(TRUE);
  frontbuffer(FALSE);
  readsource(SRC_AUTO);
  wmpack(0xFFFFFFFFu);
  // The source replaces the destination by default. The mesh drawings change this only around a
  // shadow or layer and then set it back.
  blendfunction(BF_ONE, BF_ZERO);
  GraphicsScreen();
  restrictDrawing();
}

void RenderGLEnd() {
  mmode(MSINGLE);
  subpixel(FALSE);
  concave(TRUE);
  wmpack(0xFFFFFFFFu);
  blendfunction(BF_ONE, BF_ZERO);
  if (RenderViewer) ViewingGraphicsScreen();
  else GraphicsScreen();
}

void RenderGetCropBox(const RenderContext* c, int16_t* x0, int16_t* x1, int16_t* y0, int16_t* y1) {
  if (!c) return;
  // The limits are inclusive. Mode 2 takes the extent box here, whereas discBox uses the user box
  // for it, so a bent layer keeps its shape while the drawn part follows the extent.
  switch (c->cropMode) {
    case 1:
      *x0 = c->cropX0, *x1 = c->cropX1, *y0 = c->cropY0, *y1 = c->cropY1;
      break;
    case 2:
      *x0 = c->extentX0, *x1 = c->extentX1, *y0 = c->extentY0, *y1 = c->extentY1;
      break;
    default:
      *x0 = 0, *x1 = int16_t(FrameWidth - 1), *y0 = 0, *y1 = int16_t(FrameHeight - 1);
      break;
  }
}

void RenderSetViewport(int16_t tile) {
  // Starting from identity makes each view independent of the one before; without it, tiles and
  // jittered passes would add up their transforms.
  loadmatrix(MathIdentityMatrix);
  const int16_t w = FrameWidth, h = FrameHeight, hw = int16_t(w / 2), hh = int16_t(h / 2);
  const auto sc = [](int32_t v) { return Screencoord(v); };
  switch (tile) {
    case 0:
    case 2:
      if (RenderViewer)
        viewport(ViewingFrameBufferX, ViewingFrameBufferXX, ViewingFrameBufferY, ViewingFrameBufferYY);
      else
        viewport(FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY);
      break;
    // The viewport of a quarter keeps the size of the whole frame and is shifted so that its
    // quarter falls on the buffer. With a frame 720 wide and a buffer at 0 to 359, tile 3 uses 0
    // to 719 and shows the left half, tile 4 uses -360 to 359 and shows the right half.
    case 3: viewport(FrameBufferX, sc(FrameBufferX + w - 1), FrameBufferY, sc(FrameBufferY + h - 1)); break;
    case 4: viewport(sc(FrameBufferX - hw), FrameBufferXX, FrameBufferY, sc(FrameBufferY + h - 1)); break;
    case 5: viewport(FrameBufferX, sc(FrameBufferX + w - 1), sc(FrameBufferY - hh), FrameBufferYY); break;
    case 6: viewport(sc(FrameBufferX - hw), FrameBufferXX, sc(FrameBufferY - hh), FrameBufferYY); break;
    default: break;
  }
  // viewport() also resets the screen mask to its own rectangle, so the frame's mask has to be set
  // again after it.
  restrictDrawing();
}

void RenderSetView(RenderContext* c, int16_t tile, float jitterX, float jitterY) {
  RenderSetViewport(tile);
  if (!c || !c->camera || !*c->camera) return;
  // Set on every call, zeros included, so the offset of an earlier pass does not remain in the
  // camera.
  ChCameraSetJitter(*c->camera, jitterX, jitterY);
  ChCameraSetup(*c->camera);
}

// Each call multiplies onto the current matrix, so that the call made last acts first on a
// vertex.
void RenderFrameTransform() {
  scale(GraphicsPixelAspectRatio, 1.0f, 1.0f);
  // Acts before the scale: in a 720 by 486 frame with pixel aspect 0.9, the vertex (720, 243) is
  // centred to (360, 0) and then becomes (324, 0).
  translate(-float(FrameWidth) * 0.5f, -float(FrameHeight) * 0.5f, 0.0f);
}

void RenderShadowTransform(RenderContext* c) {
  if (!c) return;
  translate(c->shadowTranslateX, c->shadowTranslateY, 0.0f);
  rot(c->shadowRotation, 'z');
  scale(c->shadowScaleX, c->shadowScaleY, 1.0f);
  if (c->shadowShearX != 0 || c->shadowShearY != 0) shear(c->shadowShearX, c->shadowShearY);
}

void RenderAxisTransform(RenderContext* c) {
  if (!c) return;
  // The parent's steps come first in the code and so act last on a vertex: the layer is sheared,
  // scaled, turned and moved by its own values, and the result is carried along by the parent.
  translate(c->parentX, c->parentY, 0.0f);
  rot(c->parentRotation, 'z');
  scale(c->parentScaleX, c->parentScaleY, 1.0f);
  translate(c->translateX, c->translateY, 0.0f);
  rot(c->rotation, 'z');
  scale(c->scaleX, c->scaleY, 1.0f);
  if (c->shearX != 0 || c->shearY != 0) shear(c->shearX, c->shearY);
}

void RenderLayerTransform(RenderContext* c) {
  if (!c) return;
  RenderAxisTransform(c);
  // Acts before scale and rotation, so it sets the layer off from the point it turns about. With
  // an offset of 50, a scale of 2 and a translation of 10, the centre lands at 50 * 2 + 10 = 110.
  translate(c->axisOffsetX, c->axisOffsetY, 0.0f);
}

void RenderApplyLayer(RenderContext* c) {
  if (!c) return;
  RenderLayerTransform(c);
  RenderFrameTransform();
}

void RenderApplyShadow(RenderContext* c) {
  if (!c) return;
  RenderLayerTransform(c);
  // Placed between the layer's and the frame's transforms, the shadow is offset in the layer's own
  // space and so turns and scales with it.
  RenderShadowTransform(c);
  RenderFrameTransform();
}

void RenderParentGetMatrix(RenderContext* c, MathMatrix out) {
  if (!c) return;
  // Uses the GL stack as a calculator and leaves the current matrix as it was. The steps must stay
  // the same as the parent's part of RenderAxisTransform.
  pushmatrix();
  loadmatrix(MathIdentityMatrix);
  translate(c->parentX, c->parentY, 0.0f);
  rot(c->parentRotation, 'z');
  scale(c->parentScaleX, c->parentScaleY, 1.0f);
  getmatrix(out);
  popmatrix();
}

int32_t RenderVisibleBounds(RenderContext* c, int32_t withShadow, int16_t tile, float min[3], float max[3]) {
  if (!c || !c->camera || !*c->camera) return 0;
  MathMatrix m, inverse;
  pushmatrix();
  loadmatrix(MathIdentityMatrix);
  RenderLayerTransform(c);
  if (withShadow) RenderShadowTransform(c);
  // The frame's centring is left out of this matrix and added back after the inverse, where half
  // the frame's size turns centred coordinates into pixels.
  scale(GraphicsPixelAspectRatio, 1.0f, 1.0f);
  getmatrix(m);
  popmatrix();
  if (MathMatrixIsIdentity(m)) MathMatrixCopy(m, inverse);
  else if (!MathMatrixInvert(m, inverse)) return 0;

  ChCameraStruct* camera = *c->camera;
  int16_t x0, x1, y0, y1;
  ChCameraGetViewport(camera, &x0, &x1, &y0, &y1);
  if (Tiles && tile >= 3 && tile <= 6) {
    // The half is rounded down, so neighbouring quarters overlap: 0 to 719 gives dx = 359 and the
    // parts 0 to 360 and 359 to 719.
    const int16_t dx = int16_t((x1 - x0) / 2), dy = int16_t((y1 - y0) / 2);
    switch (tile) {
      case 3: x1 = int16_t(x1 - dx), y1 = int16_t(y1 - dy); break;
      case 4: x0 = int16_t(x0 + dx), y1 = int16_t(y1 - dy); break;
      case 5: x1 = int16_t(x1 - dx), y0 = int16_t(y0 + dy); break;
      default: x0 = int16_t(x0 + dx), y0 = int16_t(y0 + dy); break;
    }
  }
  const int16_t corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  // A corner whose ray misses the plane, or meets it behind the eye (the horizon in view),
  // bounds nothing the camera sees: the box is then not narrowed.
  MathVector sight;
  VctSub(&camera->interest, &camera->eye, &sight);
  for (int i = 0; i < 4; ++i) {
    MathVector p{0, 0, 0};
    // A failure at a later corner leaves min and max partly filled, so they count only when the
    // result is 1.
    if (!ChCameraScreenToWorld(camera, corners[i][0], corners[i][1], &p) ||
        MathPointPlaneDistance(&p, &camera->eye, &sight) < 0)
      return 0;
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    float out[3];
    for (int k = 0; k < 3; ++k)
      out[k] = in[0] * inverse[0][k] + in[1] * inverse[1][k] + in[2] * inverse[2][k] + in[3] * inverse[3][k];
    out[0] += float(FrameWidth) * 0.5f;
    out[1] += float(FrameHeight) * 0.5f;
    for (int k = 0; k < 3; ++k) {
      // The first corner starts the bounds, so the caller need not initialise them.
      min[k] = i == 0 ? out[k] : std::min(min[k], out[k]);
      max[k] = i == 0 ? out[k] : std::max(max[k], out[k]);
    }
  }
  return 1;
}

void RenderDrawBox(RenderContext* c, int32_t withShadow, int16_t tile, int16_t* x0, int16_t* x1, int16_t* y0,
                   int16_t* y1) {
  if (!c) return;
  RenderGetCropBox(c, x0, x1, y0, y1);
  float lo[3], hi[3];
  // Only a flat mesh can be cut this way, because there a vertex's position equals its pixel
  // index; on a disc the visible area says nothing direct about which pixels to draw.
  if (RenderViewer != 0 || !c->boundsClip || c->shape != 0 || !RenderVisibleBounds(c, withShadow, tile, lo, hi))
    return;
  // The bounds as whole pixels, a little larger than what the camera sees; far-off values
  // are held inside the 16-bit range before they are compared (a degenerate camera's NaN as 0).
  const auto whole = [](float v) { return std::clamp(EvalToInt32(v), -32768, 32767); };
  const int32_t bx0 = whole(lo[0] - 0.5f), by0 = whole(lo[1] - 0.5f);
  const int32_t bx1 = whole(hi[0] + 1.5f), by1 = whole(hi[1] + 1.5f);
  int32_t ax0 = std::max<int32_t>(*x0, bx0), ay0 = std::max<int32_t>(*y0, by0);
  int32_t ax1 = std::min<int32_t>(*x1, bx1), ay1 = std::min<int32_t>(*y1, by1);
  // When crop and view do not meet, the box shrinks to one column or row instead of turning over.
  // Crop 0 to 99 with a view from 300 gives 300 to 300, which forms no quadrilateral.
  if (ax1 < ax0) ax1 = ax0;
  if (ay1 < ay0) ay1 = ay0;
  const int32_t w = FrameWidth, h = FrameHeight;
  ax0 = std::clamp(ax0, 0, w - 1);
  // The lower bound is the ax0 just clamped, which keeps the box in order.
  ax1 = std::clamp(ax1, ax0, w - 1);
  ay0 = std::clamp(ay0, 0, h - 1);
  ay1 = std::clamp(ay1, ay0, h - 1);
  *x0 = int16_t(ax0), *x1 = int16_t(ax1), *y0 = int16_t(ay0), *y1 = int16_t(ay1);
}
