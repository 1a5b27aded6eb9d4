/*
 * Keeps an object's rotation as a matrix plus three angles and changes both while the user drags
 * on a sphere. A press is cast as a camera ray onto the sphere, and the hit point, taken back into
 * the object's own axes, selects one ring or a free turn. ChTrackballActivate then polls the
 * pointer in its own loop until release, turning each small move into a rotation appended to the
 * matrix. Matrices multiply row vectors, so the rows of a rotation are its axes. The pointer
 * source is one setting shared by every trackball.
 */
#include "channels/chTrackball.h"

#include <cmath>
#include <new>

#include "channels/chUtils.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"

namespace {

ChTrackballPointerFunction Pointer = nullptr;

constexpr uint32_t HighlightColour = 0xff28dcdc;
constexpr int32_t RingSegments = 60;
// Pi/2: beyond it, the ring's axis and the drag's axis point into opposite half-spaces.
constexpr double RingDirectionThreshold = 1.5707963267948966;

void ReadPointer(int16_t* x, int16_t* y, int16_t* button) {
  if (Pointer) {
    Pointer(x, y, button);
    return;
  }
  *x = int16_t(getvaluator(MOUSEX));
  *y = int16_t(getvaluator(MOUSEY));
  *button = int16_t(getbutton(LEFTMOUSE));
}

// An expose callback replaces the buffer swap, so it has to present the finished frame itself.
void Redraw(ChTrackballStruct* tb) {
  if (tb->expose) {
    tb->expose(tb);
  } else {
    swapbuffers();
  }
}

MathVector Centre(const ChTrackballStruct* tb) { return {tb->centre[0], tb->centre[1], tb->centre[2]}; }

// The sphere point under the pointer; with `closest` the sphere point nearest the ray when
// the ray misses. Also reports the button.
bool SphereHit(ChTrackballStruct* tb, ChCameraStruct* camera, bool closest, MathVector* out,
               int16_t* button) {
  int16_t x, y, b;
  ReadPointer(&x, &y, &b);
  // The button is reported before the intersection test, so a release is noticed even when the ray
  // misses the sphere.
  if (button) *button = b;
  // The valuators count from the screen's corner, the ray from the window's.
  int32_t ox = 0, oy = 0;
  getorigin(&ox, &oy);
  MathVector origin, dir;
  ChCameraScreenRay(camera, int16_t(x - ox), int16_t(y - oy), &origin, &dir);
  MathVector c = Centre(tb);
  if (MathSphereIntersection(&origin, &dir, &c, tb->radius, out)) return true;
  // Without `closest` a miss is a plain failure, as a first press needs; with it a drag goes on
  // after the pointer slides off the sphere.
  return closest && MathSphereClosest(&origin, &dir, &c, tb->radius, out);
}

MathVector Row(const MathMatrix m, int i) { return {m[i][0], m[i][1], m[i][2]}; }

// The ring under a sphere point, in the object's local frame.
int32_t RingAt(const ChTrackballStruct* tb, const MathVector* p) {
  MathVector d, d1, d2;
  MathVector c = Centre(tb);
  VctSub(p, &c, &d);
  // Dotting with a rotation's rows undoes it. The father is undone first and the object's own
  // rotation second, the reverse of the order in which they act on a drawn point.
  MathVector f[3] = {Row(tb->fatherRotation, 0), Row(tb->fatherRotation, 1), Row(tb->fatherRotation, 2)};
  d1 = {VctDot(&d, &f[0]), VctDot(&d, &f[1]), VctDot(&d, &f[2])};
  MathVector r[3] = {Row(tb->rotationMatrix, 0), Row(tb->rotationMatrix, 1), Row(tb->rotationMatrix, 2)};
  d2 = {VctDot(&d1, &r[0]), VctDot(&d1, &r[1]), VctDot(&d1, &r[2])};
  // A ring lies where its own axis coordinate is near 0. With radius 100 the band is 3 each side,
  // so a local x of 2.5 selects the X ring. Where two rings cross, the earlier test wins.
  const double t = 0.03 * double(tb->radius);
  if (std::fabs(double(d2.x)) < t) return 2;
  if (std::fabs(double(d2.y)) < t) return 3;
  if (std::fabs(double(d2.z)) < t) return 4;
  return 1;
}

void RotationBetween(const ChTrackballStruct* tb, const MathVector* p0, const MathVector* p1,
                     const MathMatrix axes, MathMatrix out) {
  // Identity comes first so that a step too short to define an axis leaves the rotation unchanged.
  MathMatrixIdentity(out);
  MathVector step;
  VctSub(p1, p0, &step);
  if (VctLen(&step) < MathEpsilon) return;
  MathVector c = Centre(tb), v0, v1, back, axis;
  VctSub(p0, &c, &v0);
  VctSub(p1, &c, &v1);
  float angle = VctSignedAngle(&v0, &v1);
  VctSub(&c, p0, &back);
  // This axis points opposite to v0 x v1, hence the negated angle below. For v0 = (1,0,0) and v1 =
  // (0,1,0) it is (0,0,-1).
  VctCross(&back, &step, &axis);
  if (tb->activeMode == 1) {
    MathMatrixRotation(&axis, -angle, out);
    return;
  }
  // Modes 2, 3 and 4 select rows 0, 1 and 2. The sign of the turn flips when the ring's axis
  // opposes the drag's axis, so that the ring follows the pointer.
  MathVector ring = Row(axes, tb->activeMode - 2);
  float turn = std::fabs(VctAngle(&axis, &ring)) > RingDirectionThreshold ? angle : -angle;
  MathMatrixRotation(&ring, turn, out);
}

bool SamePoint(const MathVector* a, const MathVector* b) {
  return std::fabs(a->x - b->x) < MathEpsilon && std::fabs(a->y - b->y) < MathEpsilon &&
         std::fabs(a->z - b->z) < MathEpsilon;
}

}  // namespace

// Null goes back to reading the mouse valuators and the left button.
void ChTrackballSetPointer(ChTrackballPointerFunction function) { Pointer = function; }

ChTrackballStruct* ChTrackballAllocate() {
  ChTrackballStruct* tb = new (std::nothrow) ChTrackballStruct;
  if (!tb) return nullptr;
  // The two matrices have no initial value in the struct, so they are set here.
  MathMatrixIdentity(tb->fatherRotation);
  MathMatrixIdentity(tb->rotationMatrix);
  return tb;
}

// Frees the struct only; appData stays the caller's.
void ChTrackballDispose(ChTrackballStruct** trackball) {
  if (!trackball || !*trackball) return;
  delete *trackball;
  *trackball = nullptr;
}

void ChTrackballSetExposeCallback(ChTrackballStruct* tb, ChTrackballExposeCallback cb) {
  if (tb) tb->expose = cb;
}
void ChTrackballSetAppData(ChTrackballStruct* tb, void* data) { if (tb) tb->appData = data; }
void* ChTrackballGetAppData(ChTrackballStruct* tb) { return tb ? tb->appData : nullptr; }
void ChTrackballSetFatherRotation(ChTrackballStruct* tb, const MathMatrix m) {
  if (tb && m) MathMatrixCopy(m, tb->fatherRotation);
}
void ChTrackballSetColour(ChTrackballStruct* tb, uint32_t colour) { if (tb) tb->colour = colour; }
void ChTrackballSetCentre(ChTrackballStruct* tb, const float centre[3]) {
  if (!tb || !centre) return;
  for (int i = 0; i < 3; ++i) tb->centre[i] = centre[i];
}
void ChTrackballSetRadius(ChTrackballStruct* tb, float radius) { if (tb) tb->radius = radius; }

void ChTrackballSetRotation(ChTrackballStruct* tb, float x, float y, float z) {
  if (!tb) return;
  tb->rotation[0] = x;
  tb->rotation[1] = y;
  tb->rotation[2] = z;
  pushmatrix();
  // The GL stack serves as a calculator: starting from identity keeps the caller's transform out
  // of the result. Each rot is premultiplied, so a point turns about z first, then y, then x.
  loadmatrix(MathIdentityMatrix);
  rot(x, 'x');
  rot(y, 'y');
  rot(z, 'z');
  getmatrix(tb->rotationMatrix);
  popmatrix();
}

// A drag reads this reference at every step but never moves it, and ChTrackballSetRotation leaves
// it alone too.
void ChTrackballSetPrevRotation(ChTrackballStruct* tb, float x, float y, float z) {
  if (!tb) return;
  tb->prevRotation[0] = x;
  tb->prevRotation[1] = y;
  tb->prevRotation[2] = z;
}

void ChTrackballDraw(ChTrackballStruct* tb) {
  if (!tb) return;
  pushmatrix();
  translate(tb->centre[0], tb->centre[1], tb->centre[2]);
  multmatrix(tb->fatherRotation);
  multmatrix(tb->rotationMatrix);
  const int32_t radius = int32_t(tb->radius);
  const int m = tb->activeMode;
  // Mode 1 lights all three rings, modes 2 to 4 just their own.
  cpack(m == 1 || m == 2 ? HighlightColour : tb->colour);
  ChDrawCircle(radius, RingSegments, 'x');
  cpack(m == 1 || m == 3 ? HighlightColour : tb->colour);
  ChDrawCircle(radius, RingSegments, 'y');
  cpack(m == 1 || m == 4 ? HighlightColour : tb->colour);
  ChDrawCircle(radius, RingSegments, 'z');
  popmatrix();
}

int32_t ChTrackballHit(ChTrackballStruct* tb, ChCameraStruct* camera) {
  if (!tb || !camera) return 0;
  tb->activeMode = 0;
  MathVector p;
  if (!SphereHit(tb, camera, false, &p, nullptr)) return 0;
  // The mode stays set after the call, so the next draw highlights what lies under the pointer.
  tb->activeMode = RingAt(tb, &p);
  return 1;
}

int32_t ChTrackballActivate(ChTrackballStruct* tb, ChCameraStruct* camera) {
  if (!tb || !camera) return 0;
  tb->activeMode = 0;
  MathVector p0;
  int16_t button = 0;
  if (!SphereHit(tb, camera, false, &p0, &button)) return 0;
  tb->activeMode = RingAt(tb, &p0);
  Redraw(tb);

  const bool withFather = !MathMatrixIsIdentity(tb->fatherRotation);
  MathMatrix W, Fi;
  if (withFather) {
    // W is the object's orientation in world axes. Multiplying it by the father's inverse gives
    // back the object's own rotation.
    MathMatrixMult(tb->rotationMatrix, tb->fatherRotation, W);
    MathMatrixInvertOrthoNormal(tb->fatherRotation, Fi);
  }
  int32_t result = 0;
  for (;;) {
    MathVector p1;
    bool hit = SphereHit(tb, camera, true, &p1, &button);
    if (!button) break;
    result = 1;
    if (!hit) return 1;
    // A resting pointer costs neither a rotation nor a redraw.
    if (SamePoint(&p1, &p0)) continue;
    MathMatrix R;
    if (!withFather) {
      RotationBetween(tb, &p0, &p1, tb->rotationMatrix, R);
      // R goes on the right so that it acts after the present orientation. The output is also an
      // input here, which MathMatrixMult has to allow.
      MathMatrixMult(tb->rotationMatrix, R, tb->rotationMatrix);
    } else {
      // The step turns in world axes and is carried back into the father's frame.
      RotationBetween(tb, &p0, &p1, W, R);
      MathMatrixMult(W, R, W);
      MathMatrixMult(W, Fi, tb->rotationMatrix);
    }
    MathMatrixExtractXYZRotation(tb->rotationMatrix, tb->prevRotation[0], tb->prevRotation[1],
                                 tb->prevRotation[2], &tb->rotation[0], &tb->rotation[1],
                                 &tb->rotation[2]);
    // Each pass applies only the newest move; measuring from the press point would add the earlier
    // moves again.
    p0 = p1;
    Redraw(tb);
  }
  tb->activeMode = 0;
  Redraw(tb);
  return result;
}
