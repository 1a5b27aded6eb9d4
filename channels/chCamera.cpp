/*
 * Keeps a camera record, turns it into GL projection and viewing matrices, moves it for
 * navigation, converts between window pixels and world points, and draws and picks its icon. The
 * setters only store values; ChCameraSetup loads them into the GL and leaves the resulting matrix
 * in cam->matrix. ChCameraProjectPoint and ChCameraGetMatrix use that matrix as the last setup
 * left it, while ChCameraScreenRay and ChCameraPick run the setup again first. projType selects
 * the projection throughout: 0 orthographic, 1 perspective, 2 an explicit window. Mapping a pixel
 * to the world also needs the working plane, which must be set beforehand.
 */
#include "channels/chCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "base/eval.h"
#include "channels/chUtils.h"
#include "channels/fast_sqrt.h"
#include "platform/irisgl/gl.h"

namespace {

constexpr double DegreesToRadians = 3.14159265358979323846 / 180.0;

// The roll as the GL's twist: tenths of a degree toward zero, as the float product gives
// them, and NaN as 0. The twist is a short that lookat negates, so a roll past +-3276.7
// degrees is first brought within one turn; a roll and that roll plus whole turns then turn
// the view alike. fmod is exact; a roll whose product overflows is reduced in degrees.
Angle RollTwist(float roll) {
  const float tenths = roll * 10;
  const int32_t twist = EvalToInt32(tenths);
  // -32768 is excluded because its negation does not fit a short. A roll of 45.5 passes here as
  // 455.
  if (twist >= -INT16_MAX && twist <= INT16_MAX) return Angle(twist);
  // A roll of 3690 gives 36900 tenths, which reduces to 900, the same as a roll of 90. An infinite
  // roll becomes NaN in fmod and so ends as 0.
  const float turn = std::isinf(tenths) ? std::fmod(roll, 360.0f) * 10 : std::fmod(tenths, 3600.0f);
  return Angle(EvalToInt32(turn));
}

// The field of view as the GL's angle: tenths of a degree toward zero, NaN as 0, and held to
// the short the angle is where it does not fit.
Angle FovAngle(float fov) {
  // A field of 45.5 degrees gives 455; one of 4000 would give 40000 and is held at 32767.
  return Angle(std::clamp<int32_t>(EvalToInt32(fov * 10), INT16_MIN, INT16_MAX));
}

// The one table behind both the getter and the setter, so a code added here works in both. It
// reaches float fields only; an unknown code gives null.
float* AttributeField(ChCameraStruct* cam, int32_t code) {
  switch (code) {
    case ChCameraEyeX: return &cam->eye.x;
    case ChCameraEyeY: return &cam->eye.y;
    case ChCameraEyeZ: return &cam->eye.z;
    case ChCameraPoiX: return &cam->interest.x;
    case ChCameraPoiY: return &cam->interest.y;
    case ChCameraPoiZ: return &cam->interest.z;
    case ChCameraRoll: return &cam->roll;
    case ChCameraFov: return &cam->fov;
    case ChCameraAspect: return &cam->aspect;
    case ChCameraNear: return &cam->nearClip;
    case ChCameraFar: return &cam->farClip;
    case ChCameraWinLeft: return &cam->winLeft;
    case ChCameraWinRight: return &cam->winRight;
    case ChCameraWinBottom: return &cam->winBottom;
    case ChCameraWinTop: return &cam->winTop;
    case ChCameraPlaneA: return &cam->plane[0];
    case ChCameraPlaneB: return &cam->plane[1];
    case ChCameraPlaneC: return &cam->plane[2];
    case ChCameraPlaneD: return &cam->plane[3];
    case ChCameraJitterX: return &cam->jitterX;
    case ChCameraJitterY: return &cam->jitterY;
    default: return nullptr;
  }
}

// Half height and half width of the perspective frustum at a distance.
void FrustumAt(const ChCameraStruct* cam, float distance, float* halfHeight, float* halfWidth) {
  // Sine over cosine is the tangent of half the field. With fov 90, aspect 1.5 and distance 2, the
  // half height is 2 and the half width 3.
  double half = double(cam->fov) / 2 * DegreesToRadians;
  *halfHeight = float(distance * std::sin(half) / std::cos(half));
  *halfWidth = cam->aspect * *halfHeight;
}

}  // namespace

// Returns null when memory runs out. The caller owns the camera and must release it with
// ChCameraDispose, which also deletes the GL object made here.
ChCameraStruct* ChCameraAllocate() {
  ChCameraStruct* cam = new (std::nothrow) ChCameraStruct;
  if (!cam) return nullptr;
  MathMatrixIdentity(cam->matrix);
  MathMatrixIdentity(cam->postMatrix);
  cam->glObject = genobj();
  // Reserve the identifier, so the next camera gets another one.
  makeobj(cam->glObject);
  closeobj();
  return cam;
}

// Clears the caller's pointer as well, so a second call through the same pointer does nothing.
// Other copies of the pointer are left dangling.
void ChCameraDispose(ChCameraStruct** cam) {
  if (!cam || !*cam) return;
  delobj((*cam)->glObject);
  delete *cam;
  *cam = nullptr;
}

void ChCameraCopy(const ChCameraStruct* src, ChCameraStruct* dst) {
  if (!src || !dst || src == dst) return;
  // The destination keeps its own GL object, computed matrix and post matrix. Sharing the object
  // number would let disposing of one camera delete the object the other still uses.
  ChCameraStruct keep = *dst;
  *dst = *src;
  dst->glObject = keep.glObject;
  MathMatrixCopy(keep.matrix, dst->matrix);
  dst->usePostMatrix = keep.usePostMatrix;
  MathMatrixCopy(keep.postMatrix, dst->postMatrix);
}

// An unknown code is ignored. Setting a window bound or the field of view this way leaves projType
// alone, unlike ChCameraSetWindow and ChCameraSetPerspective.
void ChCameraSetAttribute(ChCameraStruct* cam, int32_t code, float value) {
  if (!cam) return;
  if (float* f = AttributeField(cam, code)) *f = value;
}

// A null camera or an unknown code gives 0, which can't be told from a stored 0. The cast only
// serves the shared lookup; nothing is written.
float ChCameraGetAttribute(const ChCameraStruct* cam, int32_t code) {
  if (!cam) return 0.0f;
  const float* f = AttributeField(const_cast<ChCameraStruct*>(cam), code);
  return f ? *f : 0.0f;
}

void ChCameraSetProjType(ChCameraStruct* cam, int32_t type) { if (cam) cam->projType = type; }
void ChCameraSetOrthoType(ChCameraStruct* cam, int32_t type) { if (cam) cam->orthoType = type; }
int32_t ChCameraGetProjType(const ChCameraStruct* cam) { return cam ? cam->projType : 0; }
int32_t ChCameraGetOrthoType(const ChCameraStruct* cam) { return cam ? cam->orthoType : 0; }

// The edges are inclusive pixel positions: 0 to 99 is a viewport 100 pixels wide, which is why the
// sizes computed from them add 1.
void ChCameraSetViewport(ChCameraStruct* cam, int16_t left, int16_t right, int16_t bottom,
                         int16_t top) {
  if (!cam) return;
  cam->vpLeft = left;
  cam->vpRight = right;
  cam->vpBottom = bottom;
  cam->vpTop = top;
}

// With a null camera the outputs stay unwritten, so callers should set them first; the four
// pointers themselves must be valid.
void ChCameraGetViewport(const ChCameraStruct* cam, int16_t* left, int16_t* right,
                         int16_t* bottom, int16_t* top) {
  if (!cam) return;
  *left = cam->vpLeft;
  *right = cam->vpRight;
  *bottom = cam->vpBottom;
  *top = cam->vpTop;
}

// The rectangle is stored even when inUse is 0, and ChCameraScrMask applies it only while the flag
// is set.
void ChCameraSetScrMask(ChCameraStruct* cam, int32_t inUse, int16_t left, int16_t right,
                        int16_t bottom, int16_t top) {
  if (!cam) return;
  cam->useScrMask = inUse;
  cam->maskLeft = left;
  cam->maskRight = right;
  cam->maskBottom = bottom;
  cam->maskTop = top;
}

int32_t ChCameraGetScrMask(const ChCameraStruct* cam, int16_t* left, int16_t* right,
                           int16_t* bottom, int16_t* top) {
  if (!cam) return 0;
  *left = cam->maskLeft;
  *right = cam->maskRight;
  *bottom = cam->maskBottom;
  *top = cam->maskTop;
  return cam->useScrMask;
}

void ChCameraSetOrtho(ChCameraStruct* cam, int32_t orthoType, float left, float right,
                      float bottom, float top, float near_, float far_) {
  if (!cam) return;
  cam->projType = 0;
  cam->orthoType = orthoType;
  ChCameraSetWindow(cam, left, right, bottom, top, near_, far_);
  // ChCameraSetWindow has just set projType to 2, so it must be put back to 0 here or the camera
  // would stop being orthographic.
  cam->projType = 0;
}

// Also switches the camera to projType 2. The bounds are the same fields the orthographic
// projection uses, so setting one kind overwrites the other's.
void ChCameraSetWindow(ChCameraStruct* cam, float left, float right, float bottom, float top,
                       float near_, float far_) {
  if (!cam) return;
  cam->projType = 2;
  cam->winLeft = left;
  cam->winRight = right;
  cam->winBottom = bottom;
  cam->winTop = top;
  cam->nearClip = near_;
  cam->farClip = far_;
}

void ChCameraSetPerspective(ChCameraStruct* cam, float fov, float aspect, float near_,
                            float far_) {
  if (!cam) return;
  cam->projType = 1;
  cam->fov = fov;
  cam->aspect = aspect;
  cam->nearClip = near_;
  cam->farClip = far_;
}

// A null eye or interest leaves all three values as they were, so the camera is never half
// updated.
void ChCameraSetLookat(ChCameraStruct* cam, const MathVector* eye, const MathVector* interest,
                       float roll) {
  if (!cam || !eye || !interest) return;
  cam->eye = *eye;
  cam->interest = *interest;
  cam->roll = roll;
}

void ChCameraSetPosition(ChCameraStruct* cam, float x, float y, float z) {
  if (cam) cam->eye = {x, y, z};
}
void ChCameraSetPointOfInterest(ChCameraStruct* cam, float x, float y, float z) {
  if (cam) cam->interest = {x, y, z};
}
void ChCameraSetFov(ChCameraStruct* cam, float fov) { if (cam) cam->fov = fov; }
void ChCameraSetAspect(ChCameraStruct* cam, float aspect) { if (cam) cam->aspect = aspect; }
void ChCameraSetRoll(ChCameraStruct* cam, float roll) { if (cam) cam->roll = roll; }
void ChCameraSetNearFar(ChCameraStruct* cam, float near_, float far_) {
  if (!cam) return;
  cam->nearClip = near_;
  cam->farClip = far_;
}
void ChCameraSetJitter(ChCameraStruct* cam, float x, float y) {
  if (!cam) return;
  cam->jitterX = x;
  cam->jitterY = y;
}
void ChCameraUsePostMatrix(ChCameraStruct* cam, int32_t on) { if (cam) cam->usePostMatrix = on; }
// The matrix takes effect at the next ChCameraSetup, and only while usePostMatrix is on.
void ChCameraSetPostMatrix(ChCameraStruct* cam, const MathMatrix m) {
  if (cam && m) MathMatrixCopy(m, cam->postMatrix);
}
// The four values are the coefficients of a*x + b*y + c*z + d = 0; the plane z = 5 is 0, 0, 1, -5.
void ChCameraSetWorkingPlane(ChCameraStruct* cam, float a, float b, float c, float d) {
  if (!cam) return;
  cam->plane[0] = a;
  cam->plane[1] = b;
  cam->plane[2] = c;
  cam->plane[3] = d;
}
// Gives the matrix of the last ChCameraSetup, or the identity before the first; later changes to
// the camera don't show in it.
void ChCameraGetMatrix(const ChCameraStruct* cam, MathMatrix out) {
  if (cam && out) MathMatrixCopy(cam->matrix, out);
}

// GL set-up.

void ChCameraViewport(ChCameraStruct* cam) {
  if (!cam) return;
  // The GL's viewport call also resets the screen mask to the viewport, so the camera's own mask
  // must come after it.
  viewport(cam->vpLeft, cam->vpRight, cam->vpBottom, cam->vpTop);
  ChCameraScrMask(cam);
}

void ChCameraScrMask(ChCameraStruct* cam) {
  if (cam && cam->useScrMask) scrmask(cam->maskLeft, cam->maskRight, cam->maskBottom, cam->maskTop);
}

void ChCameraSetup(ChCameraStruct* cam) {
  if (!cam) return;
  // In single matrix mode one matrix holds projection and viewing together, so lookat below
  // multiplies onto the projection. Otherwise the two are loaded separately, and the GL is left in
  // viewing mode on return.
  const bool single = getmmode() == MSINGLE;
  if (!single) mmode(MPROJECTION);
  float l = cam->winLeft, r = cam->winRight, b = cam->winBottom, t = cam->winTop;
  const float n = cam->nearClip, f = cam->farClip;
  if (cam->jitterX == 0.0f && cam->jitterY == 0.0f) {
    switch (cam->projType) {
      case 0: ortho(l, r, b, t, n, f); break;
      case 1: perspective(FovAngle(cam->fov), cam->aspect, n, f); break;
      case 2: window(l, r, b, t, n, f); break;
      default: break;
    }
  } else if (cam->projType >= 0 && cam->projType <= 2) {
    // A shift of the bounds by a fraction of a pixel, for multi-pass anti-aliasing.
    if (cam->projType == 1) {
      // perspective takes only a centred frustum, so the shifted one is worked out as bounds at
      // the near plane and given to window.
      float hh, hw;
      FrustumAt(cam, n, &hh, &hw);
      l = -hw;
      r = hw;
      b = -hh;
      t = hh;
    }
    // The jitter counts pixels. With bounds -1 .. 1 over 100 pixels, a jitterX of 0.5 gives -0.5 *
    // 2 / 100 = -0.01; moving the bounds left shifts the picture half a pixel right.
    float jx = -cam->jitterX * (r - l) / float(cam->vpRight - cam->vpLeft + 1);
    float jy = -cam->jitterY * (t - b) / float(cam->vpTop - cam->vpBottom + 1);
    if (cam->projType == 0) {
      ortho(l + jx, r + jx, b + jy, t + jy, n, f);
    } else {
      window(l + jx, r + jx, b + jy, t + jy, n, f);
    }
  }
  if (cam->usePostMatrix) {
    // cam->matrix is only scratch space here, holding the projection while the post matrix is
    // loaded. multmatrix multiplies in front, so points pass through the projection first and the
    // post matrix second.
    getmatrix(cam->matrix);
    loadmatrix(cam->postMatrix);
    multmatrix(cam->matrix);
  }
  if (!single) {
    mmode(MVIEWING);
    // lookat multiplies onto the current matrix, so anything left in the viewing matrix would
    // otherwise be mixed into the view.
    loadmatrix(MathIdentityMatrix);
  }
  lookat(cam->eye.x, cam->eye.y, cam->eye.z, cam->interest.x, cam->interest.y, cam->interest.z,
         RollTwist(cam->roll));
  MathMatrixGetCurrent(cam->matrix);
}

// Navigation.

void ChCameraPan(ChCameraStruct* cam, const MathVector* d) {
  // Eye and interest move by the same amount, which keeps the direction and distance of the view.
  if (!cam || !d) return;
  VctAdd(&cam->eye, d, &cam->eye);
  VctAdd(&cam->interest, d, &cam->interest);
}

void ChCameraOrbit(ChCameraStruct* cam, const MathVector* from, const MathVector* to) {
  if (!cam || !from || !to || cam->projType == 0) return;
  MathVector D;
  // The drag is taken backwards, from minus to, so the eye moves against the pointer and the scene
  // seems to follow it.
  VctSub(from, to, &D);
  if (VctLen(&D) < MathEpsilon) return;
  // The distance is measured before the eye moves and restored afterwards. With the interest at
  // the origin, the eye at (0, 0, 10) and D of (-10, 0, 0), the eye goes to (-10, 0, 10) and is
  // pulled back to about (-7.07, 0, 7.07).
  float r = VctDst(&cam->eye, &cam->interest);
  MathVector E;
  VctAdd(&cam->eye, &D, &E);
  VctSub(&E, &cam->interest, &E);
  VctUnit(&E);
  VctScale(r, &E, &E);
  VctAdd(&cam->interest, &E, &cam->eye);
}

void ChCameraZoom(ChCameraStruct* cam, float factor) {
  if (!cam) return;
  // A factor below 1 moves in for all projections: 0.5 turns an orthographic window of -4 .. 4
  // into -2 .. 2, and halves the eye's distance from the interest otherwise. The window scales
  // about 0, so 2 .. 6 becomes 1 .. 3 and its centre shifts.
  if (cam->projType == 0) {
    cam->winLeft *= factor;
    cam->winRight *= factor;
    cam->winBottom *= factor;
    cam->winTop *= factor;
    // A negative factor would swap the bounds and mirror the view; the window is reduced to a
    // sliver instead.
    if (cam->winTop < cam->winBottom) cam->winTop = cam->winBottom + MathEpsilon;
    if (cam->winRight < cam->winLeft) cam->winRight = cam->winLeft + MathEpsilon;
  } else if (cam->projType == 1 || cam->projType == 2) {
    MathVector d;
    VctSub(&cam->eye, &cam->interest, &d);
    VctAddScale(factor, &d, &cam->interest, &cam->eye);
  }
}

void ChCameraDoily(ChCameraStruct* cam, const MathVector* d) {
  if (!cam || !d) return;
  if (cam->projType == 0) {
    double width = double(cam->winRight) - double(cam->winLeft);
    if (cam->orthoType == 0 || cam->orthoType == 2) {
      // Dragging by a quarter of the window's width gives a factor of 0.75. A drag wider than the
      // window gives a negative one, which ChCameraZoom catches.
      ChCameraZoom(cam, float(1.0 - double(d->x) / width));
    } else if (cam->orthoType == 1) {
      // Type 1 works on a plane of constant x, where a drag has no x part, so z is used, with the
      // opposite sign.
      ChCameraZoom(cam, float(1.0 + double(d->z) / width));
    }
  } else if (cam->projType == 1 || cam->projType == 2) {
    MathVector dir;
    VctSub(&cam->interest, &cam->eye, &dir);
    VctUnit(&dir);
    // Here d->x is a distance in world units along the line of sight, positive toward the
    // interest. Only the eye moves, so a long step can carry it past the interest.
    VctAddScale(d->x, &dir, &cam->eye, &cam->eye);
  }
}

// Screen and world.

void ChCameraSetAutoWorkingPlane(ChCameraStruct* cam, const MathVector* p, int32_t mode) {
  if (!cam || !p) return;
  if (cam->projType == 0) {
    switch (cam->orthoType) {
      // Each orthographic type gets the plane through p across its own axis: z for type 0, x for
      // type 1 and y for type 2.
      case 0: ChCameraSetWorkingPlane(cam, 0, 0, 1, -p->z); break;
      case 1: ChCameraSetWorkingPlane(cam, 1, 0, 0, -p->x); break;
      case 2: ChCameraSetWorkingPlane(cam, 0, 1, 0, -p->y); break;
      default: break;
    }
  } else if (cam->projType == 1 || cam->projType == 2) {
    MathVector N;
    VctSub(&cam->eye, &cam->interest, &N);
    // By default the plane faces the eye. Modes 1, 2 and 3 keep only the z, y or x part of the
    // normal, giving a plane square to that axis.
    if (mode == 1) N.x = N.y = 0;
    if (mode == 2) N.x = N.z = 0;
    if (mode == 3) N.y = N.z = 0;
    // Mode 2 with eye and interest at the same height, for example, leaves no normal. Four zeros
    // are stored rather than working out a plane from it.
    if (N.x == 0 && N.y == 0 && N.z == 0) {
      ChCameraSetWorkingPlane(cam, 0, 0, 0, 0);
      return;
    }
    MathPlaneEquation(p, &N, &cam->plane[0], &cam->plane[1], &cam->plane[2], &cam->plane[3]);
  }
}

void ChCameraScreenRay(ChCameraStruct* cam, int16_t x, int16_t y, MathVector* origin,
                       MathVector* dir) {
  if (!cam || !origin || !dir) return;
  // The setup is run only to bring cam->matrix up to date with the camera's fields; the push and
  // pop put back the matrix that was on top of the stack.
  pushmatrix();
  ChCameraSetup(cam);
  popmatrix();
  // Opening the object again discards its earlier contents. The viewport and matrix calls up to
  // closeobj are recorded, not carried out, and mapw then reads the mapping from the object.
  makeobj(cam->glObject);
  ChCameraViewport(cam);
  loadmatrix(cam->matrix);
  closeobj();
  MathVector n = {0, 0, 0}, f = {0, 0, 0};
  mapw(cam->glObject, x, y, &n.x, &n.y, &n.z, &f.x, &f.y, &f.z);
  *origin = n;
  VctSub(&f, &n, dir);
  // An exact unit length: the sphere and plane hits square the projection on the ray of a
  // point far along it, where the fast root's 1 % would turn every miss into a hit.
  double len = std::sqrt(double(dir->x) * dir->x + double(dir->y) * dir->y + double(dir->z) * dir->z);
  if (len > MathEpsilon) VctScale(float(1.0 / len), dir, dir);
}

// Follows the pixel's ray to the camera's working plane and returns the result of the
// intersection, so out should be used only when that is not 0.
int32_t ChCameraScreenToWorld(ChCameraStruct* cam, int16_t x, int16_t y, MathVector* out) {
  if (!cam || !out) return 0;
  MathVector o, d;
  ChCameraScreenRay(cam, x, y, &o, &d);
  return MathPlaneIntersection(&o, &d, cam->plane[0], cam->plane[1], cam->plane[2],
                               cam->plane[3], out);
}

void ChCameraGetMouseScreen(int16_t* x, int16_t* y) {
  if (!x || !y) return;
  int32_t ox = 0, oy = 0;
  // The valuators count from the screen's corner: with the window's origin at (200, 100), a mouse
  // at (250, 130) gives (50, 30).
  getorigin(&ox, &oy);
  *x = int16_t(getvaluator(MOUSEX) - ox);
  *y = int16_t(getvaluator(MOUSEY) - oy);
}

int32_t ChCameraGetMouseWorld(ChCameraStruct* cam, MathVector* out) {
  if (!cam || !out) return 0;
  int16_t x, y;
  ChCameraGetMouseScreen(&x, &y);
  return ChCameraScreenToWorld(cam, x, y, out);
}

int32_t ChCameraGetMouseWorldAuto(ChCameraStruct* cam, MathVector* inout) {
  if (!cam || !inout) return 0;
  // inout is read first, as the point the plane passes through, and then overwritten with the
  // mouse's point on that plane. Passing the last result back in keeps a dragged point on a plane
  // facing the eye.
  ChCameraSetAutoWorkingPlane(cam, inout, 0);
  return ChCameraGetMouseWorld(cam, inout);
}

// Uses cam->matrix as it stands, so ChCameraSetup must have run since the camera last changed. On
// 0 the outputs are not written.
int32_t ChCameraProjectPoint(ChCameraStruct* cam, const MathVector* p, int16_t* sx, int16_t* sy) {
  if (!cam || !p || !sx || !sy) return 0;
  // In a viewport of 0 .. 99, hw is 50: nx -1 gives pixel 0, nx 0 gives 50 and nx 1 gives 100, one
  // past the right edge.
  double hw = (cam->vpRight - cam->vpLeft + 1) / 2.0, hh = (cam->vpTop - cam->vpBottom + 1) / 2.0;
  const float point[3] = {p->x, p->y, p->z};
  float nx, ny;
  if (!ChProjectPoint(point, cam->matrix, &nx, &ny)) return 0;
  *sx = int16_t(cam->vpLeft + int32_t(hw + nx * hw + 0.5));
  *sy = int16_t(cam->vpBottom + int32_t(hh + ny * hh + 0.5));
  return 1;
}

int32_t ChCameraViewBox(ChCameraStruct* cam, float a, float b, float c, float d, MathVector* p0,
                        MathVector* p1, MathVector* p2, MathVector* p3) {
  if (!cam || !p0 || !p1 || !p2 || !p3) return 0;
  // The camera's working plane is replaced and not restored, even when the call fails.
  ChCameraSetWorkingPlane(cam, a, b, c, d);
  // The corners run from bottom left to bottom right, top right and top left, so joining them in
  // order draws an outline that doesn't cross itself.
  const int16_t xs[4] = {cam->vpLeft, cam->vpRight, cam->vpRight, cam->vpLeft};
  const int16_t ys[4] = {cam->vpBottom, cam->vpBottom, cam->vpTop, cam->vpTop};
  MathVector* corners[4] = {p0, p1, p2, p3};
  MathVector sight;
  VctSub(&cam->interest, &cam->eye, &sight);
  for (int i = 0; i < 4; ++i) {
    if (!ChCameraScreenToWorld(cam, xs[i], ys[i], corners[i])) return 0;
  }
  // A plane can also be met behind the eye. A negative distance along the line of sight shows
  // that, and one such corner rejects the whole box, though the outputs are already written.
  for (MathVector* corner : corners) {
    if (MathPointPlaneDistance(corner, &cam->eye, &sight) < 0) return 0;
  }
  return 1;
}

void ChCameraDrawPlane(ChCameraStruct* cam, float a, float b, float c, float d, int32_t filled) {
  MathVector p[4];
  // Nothing is drawn unless all four corners of the view meet the plane in front of the eye; a
  // null camera ends here as well.
  if (!ChCameraViewBox(cam, a, b, c, d, &p[0], &p[1], &p[2], &p[3])) return;
  if (filled) {
    bgnpolygon();
  } else {
    bgnclosedline();
  }
  for (const MathVector& v : p) {
    const float f[3] = {v.x, v.y, v.z};
    v3f(f);
  }
  if (filled) {
    endpolygon();
  } else {
    endclosedline();
  }
}

// Icons and picking.

void ChCameraAlignWithEye(ChCameraStruct* cam) {
  if (!cam) return;
  // The two differences run opposite ways because an unturned icon looks along -z: an interest
  // straight down -z gives dz > 0 and a yaw of 0.
  float dx = cam->interest.x - cam->eye.x, dz = cam->eye.z - cam->interest.z;
  double yaw = 0;
  // When looking straight up or down the heading is undefined, and tiny differences would make it
  // jump, so it stays 0.
  if (!(std::fabs(dx) < MathEpsilon && std::fabs(dz) < MathEpsilon)) {
    yaw = std::atan2(double(dx), double(dz)) / DegreesToRadians;
  }
  double pitch = std::atan2(double(cam->eye.y - cam->interest.y), double(MathSqrtf(dx * dx + dz * dz))) /
                 DegreesToRadians;
  // The last rotation acts on the icon first: roll about its own axis, then pitch, then yaw. For
  // an interest straight along +x the yaw is 90, and turning by -90 about y carries -z onto +x.
  rot(float(-yaw), 'y');
  rot(float(-pitch), 'x');
  rot(cam->roll, 'z');
}

void ChCameraDrawEye(ChCameraStruct* cam, float size) {
  if (!cam) return;
  // The names loaded while drawing are what ChCameraPick reports: 0 the eye, 1 the interest, 2 to
  // 7 the frustum.
  loadname(0);
  pushmatrix();
  translate(cam->eye.x, cam->eye.y, cam->eye.z);
  ChCameraAlignWithEye(cam);
  ChCameraDrawEyeIcon(size);
  popmatrix();
}

void ChCameraDrawEyeIcon(float s) {
  pushmatrix();
  const float origin[3] = {0, 0, 0};
  ChDrawCross(origin, s);
  // The body reaches from z = 0 back to s and the lens sticks out toward -z, the direction
  // ChCameraAlignWithEye turns to the interest.
  const float body[3] = {0, 0, 0.5f * s}, bodyHalf[3] = {0.2f * s, 0.4f * s, 0.5f * s};
  ChDrawCube(body, bodyHalf, 0);
  const float lens[3] = {0, 0, -0.1f * s}, lensHalf[3] = {0.1f * s, 0.2f * s, 0.1f * s};
  ChDrawCube(lens, lensHalf, 0);
  // The two film reels.
  translate(0, 0.8f * s, 0);
  ChDrawCircle(int32_t(0.4f * s), 16, 'x');
  translate(0, 0, s);
  ChDrawCircle(int32_t(0.4f * s), 16, 'x');
  popmatrix();
}

void ChCameraDrawPoi(ChCameraStruct* cam, float size) {
  if (!cam) return;
  loadname(1);
  pushmatrix();
  translate(cam->interest.x, cam->interest.y, cam->interest.z);
  ChCameraAlignWithEye(cam);
  ChCameraDrawPoiIcon(size);
  popmatrix();
}

void ChCameraDrawPoiIcon(float s) {
  ChDrawCircleXY(int32_t(0.5f * s), 40);
  // The scale comes after the circle, whose radius already includes s, and it stays on the matrix;
  // a direct caller must push and pop around this, as ChCameraDrawPoi does.
  scale(s, s, 0.3f * s);
  const float origin[3] = {0, 0, 0};
  ChDrawCross(origin, 1);
}

void ChCameraDrawFustrum(ChCameraStruct* cam) {
  if (!cam) return;
  pushmatrix();
  translate(cam->eye.x, cam->eye.y, cam->eye.z);
  ChCameraAlignWithEye(cam);
  ChCameraDrawFustrumIcon(cam);
  popmatrix();
}

// Draws in the camera's own frame, looking along -z from the origin, so the caller has to place
// and turn the matrix first.
void ChCameraDrawFustrumIcon(ChCameraStruct* cam) {
  if (!cam) return;
  const float n = cam->nearClip, f = cam->farClip;
  float hn, wn, hf, wf;
  FrustumAt(cam, n, &hn, &wn);
  FrustumAt(cam, f, &hf, &wf);
  auto rectangle = [](float w, float h, float z) {
    const float c[4][3] = {{-w, h, z}, {w, h, z}, {w, -h, z}, {-w, -h, z}};
    bgnclosedline();
    for (const auto& v : c) v3f(v);
    endclosedline();
  };
  loadname(2);
  rectangle(wn, hn, -n);
  loadname(3);
  rectangle(wf, hf, -f);
  loadname(4);
  ChDrawLine3f(-wn, hn, -n, -wf, hf, -f);
  loadname(5);
  ChDrawLine3f(wn, hn, -n, wf, hf, -f);
  // The edges are numbered by row, 4 and 5 on top, 6 and 7 below, left before right; hence 7 on
  // this right-hand edge, drawn before 6.
  loadname(7);
  ChDrawLine3f(wn, -hn, -n, wf, -hf, -f);
  loadname(6);
  ChDrawLine3f(-wn, -hn, -n, -wf, -hf, -f);
}

int32_t ChCameraPick(ChCameraStruct* target, float size, ChCameraStruct* view, int32_t* part) {
  if (!target || !view || !part) return 0;
  *part = -1;
  gflush();
  picksize(6, 6);
  pushmatrix();
  // Run before picking starts because it fills view->matrix, which is loaded once the GL is in
  // picking mode.
  ChCameraSetup(view);
  popmatrix();
  pushviewport();
  ChCameraViewport(view);
  initnames();
  short buffer[100];
  pick(buffer, 100);
  loadmatrix(view->matrix);
  ChCameraDrawEye(target, size);
  ChCameraDrawPoi(target, size);
  ChCameraDrawFustrum(target);
  // Each hit is stored as a count followed by its names, so buffer[1] is the first hit's name.
  // Where parts overlap, the one drawn first wins: the eye, then the interest, then the frustum.
  // Without a positive count the part stays -1 and the result is 0.
  if (endpick(buffer) > 0) *part = buffer[1];
  gflush();
  popviewport();
  return *part != -1 ? 1 : 0;
}
