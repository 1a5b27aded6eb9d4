// The DVE scene's transforms (four nested axes, the object below the last axis and the shadow
// below the object, built from the channels in IRIS order: translate, rotate about x, y and
// z, scale, shear), and the overlay drawn over the result in the viewer: axes with their links
// and labels, the object icon, lights, camera icons, the trackball, the motion paths, the
// safe frames and the grid.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "channels/chPathDisplay.h"
#include "channels/chUtils.h"
#include "dve/dve.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

// Builds the matrices of the axes, object and shadow from current channel values and draws the
// overlay with them. Points are row vectors with the translation in row 3, so each new transform
// is multiplied in front and acts on a point before those already there. DveComputeAxes fills
// DveAxisMatrices and DveAxisIdle, which the object, trackball and icon functions read; it must
// run again after a channel changes. DveDrawOverlays draws the scene parts through the current
// camera, then switches to window coordinates for the safe frames.
MathMatrix DveAxisMatrices[4] = {};
// Starts at 1, so no axis icon is drawn before the matrices have been computed.
int32_t DveAxisIdle[4] = {1, 1, 1, 1};

namespace {

// Packed for cpack as alpha, blue, green, red. An alpha of 0x96 is 150 of 255, so links and
// interest point blend at about 59 percent.
constexpr uint32_t OverlayGreen = 0xff1f901fu, InterestColour = 0x96a0faa0u, LinkColour = 0x96ffffffu,
                   LabelColour = 0xffffffffu, GridColour = 0xff3f3f3fu;

ChannelStruct* group(const char* fullName) { return ChGetFromFullName(CeGetChannel(DveEditor), fullName); }

// The current values of a group's first three children (x, y, z).
MathVector triple(ChannelStruct* g) {
  // A null group or a missing child leaves zeros. For a scale group that means a scale of 0, not
  // 1, so its three children must exist.
  float v[3] = {0, 0, 0};
  ChannelStruct* c = g ? ChGetChild(g) : nullptr;
  for (int k = 0; k < 3 && c; ++k, c = ChGetBrother(c)) v[k] = ChGetCurrentValue(c);
  return {v[0], v[1], v[2]};
}

// m = a x m: what the GL's translate, rot, scale and multmatrix do to the current matrix.
void premultiply(MathMatrix m, const MathMatrix a) {
  // The product needs its own matrix because m is also an operand. MathMatrixCopy takes the source
  // first.
  MathMatrix r;
  MathMatrixMult(a, m, r);
  MathMatrixCopy(r, m);
}
void preTranslate(MathMatrix m, const MathVector& t) {
  MathMatrix a;
  MathMatrixIdentity(a);
  a[3][0] = t.x, a[3][1] = t.y, a[3][2] = t.z;
  premultiply(m, a);
}
void preRotate(MathMatrix m, float degrees, char axis) {
  // Angles are in degrees. A turn of 90 about z gives c = 0 and s = 1, and takes the point (1, 0,
  // 0) to (0, 1, 0).
  const double r = double(degrees) * M_PI / 180.0;
  const float c = float(std::cos(r)), s = float(std::sin(r));
  MathMatrix a;
  MathMatrixIdentity(a);
  if (axis == 'x') a[1][1] = c, a[1][2] = s, a[2][1] = -s, a[2][2] = c;
  else if (axis == 'y') a[0][0] = c, a[0][2] = -s, a[2][0] = s, a[2][2] = c;
  else a[0][0] = c, a[0][1] = s, a[1][0] = -s, a[1][1] = c;
  premultiply(m, a);
}
// Since each turn goes in front, a point is turned about z first, then y, then x. Changing the
// order of these calls changes the pose.
void preRotateXYZ(MathMatrix m, const MathVector& r) {
  preRotate(m, r.x, 'x');
  preRotate(m, r.y, 'y');
  preRotate(m, r.z, 'z');
}
void preScale(MathMatrix m, const MathVector& s) {
  MathMatrix a;
  MathMatrixIdentity(a);
  a[0][0] = s.x, a[1][1] = s.y, a[2][2] = s.z;
  premultiply(m, a);
}
// Scale and shear channels hold percentages: 100 becomes 1 and 50 becomes 0.5.
MathVector percent(const MathVector& v) { return {v.x * 0.01f, v.y * 0.01f, v.z * 0.01f}; }
void preShear(MathMatrix m, const MathVector& shear) {
  if (shear.x == 0 && shear.y == 0 && shear.z == 0) return;
  MathMatrix a;
  const MathVector s = percent(shear);
  MatrixGetShear(s.x, s.y, s.z, a);
  premultiply(m, a);
}

// Translate, rotate, scale and shear of a group of the object or the shadow.
void placeGroup(MathMatrix m, const char* base) {
  // One buffer serves the four lookups; each is finished before the next name is written over it.
  char name[64];
  const auto part = [&](const char* p) {
    std::snprintf(name, sizeof name, "%s/%s", base, p);
    return triple(group(name));
  };
  // The last call acts first on a point: shear, scale, rotation, then translation.
  preTranslate(m, part("translate"));
  preRotateXYZ(m, part("rotate"));
  preScale(m, percent(part("scale")));
  preShear(m, part("shear"));
}

// Takes an index from 0, while the channel names count from 1: n = 0 gives "axes/axis1".
ChannelStruct* axisGroup(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "axes/axis%d", n + 1);
  return group(name);
}

// Whether any leaf under the group has a key.
bool hasKeys(ChannelStruct* g) {
  if (!g) return false;
  if (!ChIsGroup(g)) return ChGetSize(g) > 0;
  int32_t depth = 0;
  for (ChannelStruct* c = ChGetNext(g, g, &depth); c; c = ChGetNext(g, c, &depth))
    if (!ChIsGroup(c) && ChGetSize(c) > 0) return true;
  return false;
}

// The translation row is where the matrix takes the point (0, 0, 0).
MathVector origin(const MathMatrix m) { return {m[3][0], m[3][1], m[3][2]}; }

MathVector through(const MathMatrix m, const MathVector& p) {
  MathVector out;
  VctMultMatrix(m, &p, &out);
  return out;
}

void line(const MathVector& a, const MathVector& b) {
  bgnline();
  const float p[3] = {a.x, a.y, a.z}, q[3] = {b.x, b.y, b.z};
  v3f(p);
  v3f(q);
  endline();
}

// Pair with plainLines, which turns blending and smoothing off again for whatever is drawn next.
void smoothBlendedLines() {
  linesmooth(3);
  blendfunction(BF_SA, BF_MSA);
}
void plainLines() {
  blendfunction(BF_ONE, BF_ZERO);
  linesmooth(0);
}

// The trackball's light, material and model, kept apart from those of the renders.
constexpr short TrackballMaterial = 2, TrackballLight = 9, TrackballModel = 2;

}  // namespace

// ---- transforms ----

void DveComputeAxes() {
  MathMatrix m;
  // The matrix is set up once and carried through the loop, so each axis includes the base and the
  // axes above it.
  MathMatrixCopy(DveBaseMatrix, m);
  for (int n = 0; n < 4; ++n) {
    ChannelStruct* g = axisGroup(n);
    preTranslate(m, triple(ChGetByName(g, "translate")));
    preRotateXYZ(m, triple(ChGetByName(g, "rotate")));
    preScale(m, percent(triple(ChGetByName(g, "scale"))));
    MathMatrixCopy(m, DveAxisMatrices[n]);
    // The test is on the accumulated matrix: if axis 1 is moved and axis 2 is untouched, axis 2
    // still counts as in use. Keys keep an axis in use even at a frame where its matrix happens to
    // be the identity.
    DveAxisIdle[n] = MathMatrixIsIdentity(m) && !hasKeys(g) ? 1 : 0;
  }
  // Each axis's path lives in the axis above it, the object's in axis 4; axis 1's in the world.
  ChPathSetTransform(DveMotionPaths[11], MathIdentityMatrix);
  // Paths 11 to 14 belong to axes 1 to 4, so path 12, of axis 2, gets the matrix of axis 1.
  for (int n = 0; n < 3; ++n) ChPathSetTransform(DveMotionPaths[12 + n], DveAxisMatrices[n]);
  ChPathSetTransform(DveMotionPaths[0], DveAxisMatrices[3]);
}

// Reads the matrix of axis 4 as last computed, so DveComputeAxes must have run for the current
// values.
void DveObjectPlacementMatrix(MathMatrix out) {
  MathMatrixCopy(DveAxisMatrices[3], out);
  placeGroup(out, "object");
}

void DveObjectTransformMatrix(MathMatrix out) {
  DveObjectPlacementMatrix(out);
  preTranslate(out, triple(group("object/offset")));
  // Goes in last and so acts first: the pixel aspect stretches the object's own x, and the offset
  // that follows is not stretched by it.
  preScale(out, {GraphicsPixelAspectRatio, 1, 1});
}

void DveShadowTransformMatrix(MathMatrix out) {
  // Starts from the identity because the shadow is placed relative to the object;
  // DveShadowTransform is meant to be applied on top of the object's transform.
  MathMatrixIdentity(out);
  placeGroup(out, "object/shadow");
}

void DveObjectPlacement() {
  MathMatrix m;
  DveObjectPlacementMatrix(m);
  // Changes the current GL matrix, so the caller has to push it before and pop it after, as
  // DveDrawObjectIcon does.
  multmatrix(m);
}

void DveObjectTransform() {
  MathMatrix m;
  DveObjectTransformMatrix(m);
  multmatrix(m);
}

void DveShadowTransform() {
  MathMatrix m;
  DveShadowTransformMatrix(m);
  multmatrix(m);
}

// ---- the overlay ----

void DveDrawOverlays() {
  mmode(MVIEWING);
  DveSetupCamera(1);
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  ChCameraStruct* view = DveCurrentCamera();
  ChCameraViewport(view);
  ChCameraSetup(view);
  // First of the scene parts because it recomputes the axes that the object icon then uses.
  DveDrawAxisOverlay();
  DveDrawObjectIcon();
  DveDrawLights();
  DveDrawCameraIcons();
  DveDrawTrackball();
  DveDrawPaths();
  // The safe frames are given in window positions, so the camera's projection must be out of the
  // way.
  mmode(MSINGLE);
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  smoothBlendedLines();
  cpack(OverlayGreen);
  DveDrawSafeFrames();
  plainLines();
  GraphicsScreen();
}

void DveDrawAxisIcons() {
  // Drawn from axis 4 up to axis 1. The name loaded for picking is the index from 0, not the
  // number on the label.
  for (int n = 3; n >= 0; --n) {
    if (DveAxisIdle[n]) continue;
    pushmatrix();
    multmatrix(DveAxisMatrices[n]);
    loadname(short(n));
    DveDrawAxes();
    popmatrix();
  }
}

void DveDrawAxisOverlay() {
  DveComputeAxes();
  DveDrawAxisIcons();
  MathMatrix object;
  DveObjectPlacementMatrix(object);
  // Where the object's own origin lands: its translation carried through axis 4. It ends the chain
  // of links.
  const MathVector objectAt = through(DveAxisMatrices[3], triple(group("object/translate")));
  smoothBlendedLines();
  for (int n = 0; n < 4; ++n) {
    if (DveAxisIdle[n]) continue;
    const MathVector a = origin(DveAxisMatrices[n]);
    const MathVector b = n < 3 ? origin(DveAxisMatrices[n + 1]) : objectAt;
    // Points closer than 0.0001 in all three directions coincide, and no link is drawn between
    // them.
    if (std::fabs(a.x - b.x) >= 0.0001f || std::fabs(a.y - b.y) >= 0.0001f || std::fabs(a.z - b.z) >= 0.0001f) {
      cpack(LinkColour);
      line(a, b);
    }
    char label[12];
    std::snprintf(label, sizeof label, "%d", n + 1);
    cpack(LabelColour);
    // The label stands 5 scene units off the origin in x, y and z, clear of the point where the
    // axes meet.
    cmov(a.x + 5, a.y + 5, a.z + 5);
    charstr(label);
  }
  plainLines();
}

void DveDrawObjectIcon() {
  pushmatrix();
  DveObjectPlacement();
  // Comes after the placement, so this unit runs along the object's own z and is turned and scaled
  // with it.
  translate(0, 0, 1);
  DveDrawAxes();
  popmatrix();
}

void DveDrawCameraIcons() {
  ChCameraStruct* camera = DveCameras[0];
  // With camera type 0 only the interest point is drawn; the other views also show the eye and the
  // frustum.
  if (DveCameraType != 0) {
    cpack(OverlayGreen);
    ChCameraDrawEye(camera, 80);
    ChCameraDrawFustrum(camera);
  }
  cpack(InterestColour);
  ChCameraDrawPoi(camera, 48);
}

void DveTrackballFatherRotation(MathMatrix out) {
  MathMatrixCopy(DveBaseMatrix, out);
  const int32_t target = DveTrackballTarget;
  // Targets 1 to 4 are the axes, 5 the object and 6 the shadow. Target 3 has two axes above it,
  // targets 5 and 6 have all four, and target 0 has none.
  const int32_t axesAbove = target >= 1 && target <= 4 ? target - 1 : (target >= 5 ? 4 : 0);
  // Only rotations are gathered, leaving out translation and scale, so the ball gets a pure
  // orientation on top of the base matrix.
  for (int n = 0; n < axesAbove; ++n) preRotateXYZ(out, triple(DveChannel.axisRotate[n]));
  if (target == 6) preRotateXYZ(out, triple(DveChannel.objectRotate));
}

void DveTrackballPlace(float centre[3], float rotation[3]) {
  MathVector c{0, 0, 0}, r{0, 0, 0};
  const int32_t target = DveTrackballTarget;
  if (target >= 1 && target <= 4) {
    c = origin(DveAxisMatrices[target - 1]);
    r = triple(DveChannel.axisRotate[target - 1]);
  } else if (target == 5) {
    c = through(DveAxisMatrices[3], triple(group("object/translate")));
    r = triple(DveChannel.objectRotate);
  } else if (target == 6) {
    MathMatrix object;
    // The shadow hangs below the full object transform, with offset and pixel aspect, whereas
    // target 5 is centred on the object's translation alone.
    DveObjectTransformMatrix(object);
    c = through(object, triple(group("object/shadow/translate")));
    r = triple(DveChannel.shadowRotate);
  }
  centre[0] = c.x, centre[1] = c.y, centre[2] = c.z;
  rotation[0] = r.x, rotation[1] = r.y, rotation[2] = r.z;
}

float DveTrackballRadius(const float centre[3]) {
  ChCameraStruct* view = DveCurrentCamera();
  if (DveCameraType != 0) {
    const float width = float(std::max<int32_t>(FrameWidth, 1));
    // Compares the width in view with the frame. A window 1440 wide on a frame of 720 gives a zoom
    // of 2 and a radius of 360, a quarter of the view, so the ball keeps its size on screen.
    const float zoom = std::clamp((view->winRight - view->winLeft) / width, 0.1f, 100.0f);
    return float(FrameWidth) * 0.25f * zoom;
  }
  const MathVector c{centre[0], centre[1], centre[2]};
  // In the perspective view the radius grows with the distance for the same reason: 800 units away
  // gives 200. The limits keep it between 0.25 and 1250.
  const float distance = std::clamp(VctDst(&view->eye, &c), 1.0f, 5000.0f);
  return 0.25f * distance;
}

void DveDrawTrackball() {
  if (!DveTrackballSelect() || !DveTrackball) return;
  // Recomputed here so that the centre and the father rotation come from the present channel
  // values.
  DveComputeAxes();
  MathMatrix father;
  DveTrackballFatherRotation(father);
  float centre[3], rotation[3];
  DveTrackballPlace(centre, rotation);
  ChTrackballSetFatherRotation(DveTrackball, father);
  ChTrackballSetCentre(DveTrackball, centre);
  ChTrackballSetRotation(DveTrackball, rotation[0], rotation[1], rotation[2]);
  ChTrackballSetRadius(DveTrackball, DveTrackballRadius(centre));

  const MathVector& eye = DveCurrentCamera()->eye;
  // A light at the eye's position with w = 1 is a local one. It is defined again at each draw
  // because the eye moves.
  const float light[] = {LCOLOR, 1, 1, 1, POSITION, eye.x, eye.y, eye.z, 1, LMNULL};
  const float material[] = {SPECULAR, 1, 1, 1, AMBIENT, 0.3f, 0.3f, 0.3f, SHININESS, 0, LMNULL};
  const float model[] = {LOCALVIEWER, 0, LMNULL};
  lmdef(DEFLIGHT, TrackballLight, 0, light);
  lmdef(DEFMATERIAL, TrackballMaterial, 0, material);
  lmdef(DEFLMODEL, TrackballModel, 0, model);
  lmbind(LIGHT0, TrackballLight);
  lmbind(LMODEL, TrackballModel);
  lmbind(MATERIAL, TrackballMaterial);
  smoothBlendedLines();
  ChTrackballDraw(DveTrackball);
  plainLines();
  // Binding 0 switches the lighting off, so that later lines take their cpack colour again.
  lmbind(MATERIAL, 0);
  lmbind(LIGHT0, 0);
}

void DveDrawPaths() {
  ChCameraStruct* view = DveCurrentCamera();
  linewidthf(1.0f);
  shademodel(FLAT);
  smoothBlendedLines();
  for (int i = 0; i < DvePathCount; ++i) {
    ChPathStruct* path = DveMotionPaths[i];
    if (!path || !DvePathModes[i]) continue;
    ChannelStruct* timing = ChPathGetTimingChannel(path);
    // A path is hidden while its timing channel is collapsed in the editor; one without a timing
    // channel depends on its mode alone.
    if (timing && ChIsCollapsed(timing)) continue;
    ChPathDraw(path, view, 1, 1);
  }
  plainLines();
}

void DveDrawSafeFrames() {
  const auto frame = [](double inset) {
    // Insets are cut to whole pixels: 0.05 of a height of 486 is 24.3, so the frame runs from 24
    // to 462 before it is mapped to the window.
    const float dx = float(int32_t(FrameWidth * inset)), dy = float(int32_t(FrameHeight * inset));
    int16_t x0, y0, x1, y1;
    ViewingImageToWindow(dx, dy, &x0, &y0);
    ViewingImageToWindow(float(FrameWidth) - dx, float(FrameHeight) - dy, &x1, &y1);
    rects(x0, y0, x1, y1);
  };
  if (DveSafeActionMode) frame(0.05);
  if (DveSafeTitleMode) frame(0.10);
}

void DveDrawGrid(int32_t size, int32_t step) {
  if (DveGridType == 0) return;
  char plane = 'z';
  // With camera type 0 the grid type picks the plane. In the other views the camera picks it and
  // the grid type only turns the grid on; note that 2 and 3 stand for opposite planes in the two
  // cases.
  if (DveCameraType == 0) plane = DveGridType == 2 ? 'y' : DveGridType == 3 ? 'x' : 'z';
  else plane = DveCameraType == 2 ? 'x' : DveCameraType == 3 ? 'y' : 'z';
  cpack(GridColour);
  smoothBlendedLines();
  ChDrawGrid(size, step, plane);
  plainLines();
}
