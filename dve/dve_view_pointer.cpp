// The 3D view's own use of a press in the result view: picks of path handles, the object, the
// axes, the lights and the camera icons, their drags on working planes, camera moves, and the
// motion-path edits, chosen by the channel editor's edit mode. Every drag makes one undo point,
// follows the pointer's world position on a working plane through what it moves, snaps, sets
// the channels and keys them or their path.
#include <cmath>
#include <cstring>

#include "channels/chPathDisplay.h"
#include "dve/dve.h"
#include "platform/irisgl/gl.h"
#include "shell/keyboard.h"
#include "shell/pointer.h"

namespace {
// The held-key bits of KeyboardCheckStatus.
constexpr int32_t KeyboardAlt = 4, KeyboardCtrl = 1;
constexpr int32_t ObjectPath = 0, EyePath = 1, InterestPath = 2, FirstLightPath = 3, FirstAxisPath = 11;

ChCameraStruct* view() { return DveCurrentCamera(); }
bool throughDve() { return view() == DveCameras[0]; }
bool orthographic() { return view()->projType == 0; }
float frameNow() { return DveCurrentFrame(); }

MathVector vec(const float p[3]) { return {p[0], p[1], p[2]}; }

// Waits for a movement of the held pointer; false once it is released.
bool nextMove() {
  while (PointerRead()) {
    if (PointerDeltaX || PointerDeltaY) return true;
    PointerIdle();
  }
  return false;
}

// The pointer on the view camera's working plane, snapped; p stays as it was when the pointer's
// ray misses the plane.
void pointer(float p[3]) { DveMouseWorld(view(), p); }

// The x, y and z leaves of a position group.
ChannelStruct* leaf(ChannelStruct* group, const char* name) { return ChGetByName(group, name); }
void getGroup(ChannelStruct* group, float p[3]) {
  p[0] = ChGetCurrentValue(leaf(group, "x"));
  p[1] = ChGetCurrentValue(leaf(group, "y"));
  p[2] = ChGetCurrentValue(leaf(group, "z"));
}
void setGroup(ChannelStruct* group, const float p[3]) {
  ChSetValue(leaf(group, "x"), p[0]);
  ChSetValue(leaf(group, "y"), p[1]);
  ChSetValue(leaf(group, "z"), p[2]);
}

// Keys a moved position group: the group itself when its path is off, else a path key at the
// current frame when keying automatically.
void keyGroup(ChannelStruct* group, int32_t path, const float local[3]) {
  if (!DvePathModes[path]) DveAutoKey(group);
  else if (DveAutoKeyMode) ChPathAddKey(DveMotionPaths[path], frameNow(), local);
}

// Sets and keys a position group.
void placeGroup(ChannelStruct* group, int32_t path, const float local[3]) {
  setGroup(group, local);
  keyGroup(group, path, local);
}

ChannelStruct* axisTranslate(int32_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "axes/axis%d/translate", n);
  return ChGetFromFullName(CeGetChannel(DveEditor), name);
}
ChannelStruct* lightPosition(int32_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "lights/light%d/position", n);
  return ChGetFromFullName(CeGetChannel(DveEditor), name);
}
ChannelStruct* objectTranslate() { return ChGetFromFullName(CeGetChannel(DveEditor), "object/translate"); }

// Drags a position group through its path's transform (none for the lights): the group's
// world position follows the pointer's moves on a plane through it.
void dragGroup(ChannelStruct* group, int32_t path, bool transformed) {
  ChPathStruct* p = DveMotionPaths[path];
  CeBackupChannel(DveEditor);
  float start[3];
  getGroup(group, start);
  if (transformed) ChPathLocalToWorld(p, start);
  const MathVector plane = vec(start);
  ChCameraSetAutoWorkingPlane(view(), &plane, DveCameraPlane);
  float previous[3] = {};
  pointer(previous);
  while (nextMove()) {
    float now[3] = {previous[0], previous[1], previous[2]}, at[3];
    pointer(now);
    getGroup(group, at);
    if (transformed) ChPathLocalToWorld(p, at);
    for (int i = 0; i < 3; ++i) at[i] += now[i] - previous[i];
    DveSnapPoint(at);
    if (transformed) ChPathWorldToLocal(p, at);
    placeGroup(group, path, at);
    for (int i = 0; i < 3; ++i) previous[i] = now[i];
    DveRedraw();
  }
}

// The DVE camera's eye and interest into their channels, keyed for their paths.
void placeCamera(bool eye, bool interest) {
  ChCameraStruct* camera = DveCameras[0];
  if (eye) {
    const float p[3] = {camera->eye.x, camera->eye.y, camera->eye.z};
    placeGroup(DveChannel.cameraPosition, EyePath, p);
  }
  if (interest) {
    const float p[3] = {camera->interest.x, camera->interest.y, camera->interest.z};
    placeGroup(DveChannel.cameraInterest, InterestPath, p);
  }
}

void snapVector(MathVector* v) {
  float p[3] = {v->x, v->y, v->z};
  DveSnapPoint(p);
  *v = vec(p);
}

// A camera's state at the start of a drag, working plane included, put back before each move.
struct SavedCamera {
  ChCameraStruct* camera;
  ChCameraStruct* copy = ChCameraAllocate();
  explicit SavedCamera(ChCameraStruct* c) : camera(c) { ChCameraCopy(c, copy); }
  ~SavedCamera() { ChCameraDispose(&copy); }
  SavedCamera(const SavedCamera&) = delete;
  SavedCamera& operator=(const SavedCamera&) = delete;
  void restore() const { ChCameraCopy(copy, camera); }
};

// The pick of what draw draws through the view camera, in a 6 x 6 box; the first hit's name
// or -1.
int32_t pickDrawing(void (*draw)()) {
  short buffer[100] = {};
  ChCameraStruct* camera = view();
  pushviewport();
  pushmatrix();
  ChCameraSetup(camera);
  ChCameraViewport(camera);
  picksize(6, 6);
  initnames();
  pick(buffer, 100);
  MathMatrix m;
  ChCameraGetMatrix(camera, m);
  loadmatrix(m);
  draw();
  const int32_t hits = endpick(buffer);
  popmatrix();
  popviewport();
  return hits > 0 && buffer[0] > 0 ? buffer[buffer[0]] : -1;
}

bool pathShown(int32_t i) {
  ChPathStruct* path = DveMotionPaths[i];
  if (!path || !DvePathModes[i]) return false;
  ChannelStruct* timing = ChPathGetTimingChannel(path);
  return !(timing && ChIsCollapsed(timing));
}

void selectPath(int32_t index) {
  if (DveCurrentPath >= 0 && DveCurrentPath < DvePathCount) ChPathSetSelected(DveMotionPaths[DveCurrentPath], 0);
  DveCurrentPath = index;
  ChPathSetSelected(DveMotionPaths[index], 1);
  DvePathClosed = ChPathGetClosed(DveMotionPaths[index]);
}

ChPathStruct* currentPath() {
  return DveCurrentPath >= 0 && DveCurrentPath < DvePathCount ? DveMotionPaths[DveCurrentPath] : nullptr;
}

// The picked key of the current path, or null when no handle is picked.
ChPathKeyStruct* pickedKey() {
  if (DvePathKeyIndex == -1 || DvePathHandle == 0) return nullptr;
  return ChPathGetKeyByIndex(currentPath(), DvePathKeyIndex);
}

// While a path is edited it drives its channels at every move, except the camera's paths while
// the view looks through the camera, which would move the view under the pointer: the camera's
// channels are held where they were until the release.
class HeldCamera {
 public:
  HeldCamera() : hold(throughDve() && (DveCurrentPath == EyePath || DveCurrentPath == InterestPath)) {
    getGroup(DveChannel.cameraPosition, eye);
    getGroup(DveChannel.cameraInterest, interest);
  }
  void keep() const {
    if (!hold) {
      DvePathDrive(DveCurrentPath, frameNow());
      return;
    }
    setGroup(DveChannel.cameraPosition, eye);
    setGroup(DveChannel.cameraInterest, interest);
  }

 private:
  bool hold;
  float eye[3], interest[3];
};

void drivePath() {
  DvePathDrive(DveCurrentPath, frameNow());
  DveRedraw();
}

// The pointer on the plane through a point of the current path (path coordinates), in path
// coordinates: snapped, and in an orthographic view on the point's depth.
void pathPointer(const float local[3], float out[3]) {
  ChPathStruct* path = currentPath();
  float world[3] = {local[0], local[1], local[2]};
  ChPathLocalToWorld(path, world);
  const MathVector plane = vec(world);
  ChCameraSetAutoWorkingPlane(view(), &plane, DveCameraPlane);
  for (int i = 0; i < 3; ++i) out[i] = world[i];
  pointer(out);
  if (orthographic()) {
    static const int32_t depthAxis[3] = {2, 0, 1};  // front, side and top views
    const int32_t type = view()->orthoType;
    if (type >= 0 && type < 3) out[depthAxis[type]] = world[depthAxis[type]];
  }
  ChPathWorldToLocal(path, out);
}

}  // namespace

void DveSnapPoint(float xyz[3]) {
  float step = 0;
  const int32_t status = KeyboardCheckStatus();
  if (status & KeyboardAlt) step = (status & KeyboardCtrl) ? 10.0f : 1.0f;
  else if (DveSnapMode && DveGridSnapNumeric.Value > 0) step = float(DveGridSnapNumeric.Value);
  if (step <= 0) return;
  for (int i = 0; i < 3; ++i) xyz[i] = std::floor(xyz[i] / step + 0.5f) * step;
}

int32_t DveSubtreeSelected(ChannelStruct* root) {
  if (!root) return 0;
  int32_t depth = 0;
  for (ChannelStruct* c = root; c; c = ChGetNext(root, c, &depth))
    if (ChGetSelected(c)) return 1;
  return 0;
}

int32_t DveSelectionKind() {
  ChannelStruct* current = CeGetCurrentChannel(DveEditor);
  if (!current || !DveSubtreeSelected(CeGetChannel(DveEditor))) return 0;
  const char* name = ChGetName(current);
  if (name && !std::strcmp(name, "speed")) return 1;
  const DveNamedChannels& n = DveChannel;
  if (DveSubtreeSelected(n.camera)) return 5;
  if (DveSubtreeSelected(n.axes)) return 3;
  if (DveSubtreeSelected(n.lights)) return 4;
  if (DveSubtreeSelected(n.object)) return 2;
  return 0;
}

void DveToggleClosePath() {
  if (DveCurrentPath < 0 || DveCurrentPath >= DvePathCount || !DvePathModes[DveCurrentPath]) return;
  ChPathStruct* path = DveMotionPaths[DveCurrentPath];
  ChPathSetClosed(path, !ChPathGetClosed(path));
  DvePathClosed = ChPathGetClosed(path);
}

void DveMouseWorld(ChCameraStruct* camera, float xyz[3]) {
  MathVector p = vec(xyz);
  ChCameraGetMouseWorld(camera, &p);
  xyz[0] = p.x, xyz[1] = p.y, xyz[2] = p.z;
  DveSnapPoint(xyz);
}

// ---- camera drags ----

namespace {
void dragCameraPoint(bool eye) {
  ChCameraStruct* camera = DveCameras[0];
  CeBackupChannel(DveEditor);
  MathVector& point = eye ? camera->eye : camera->interest;
  ChCameraSetAutoWorkingPlane(view(), &point, 0);
  float previous[3] = {};
  pointer(previous);
  while (nextMove()) {
    float now[3] = {previous[0], previous[1], previous[2]};
    pointer(now);
    point.x += now[0] - previous[0], point.y += now[1] - previous[1], point.z += now[2] - previous[2];
    snapVector(&point);
    placeCamera(eye, !eye);
    for (int i = 0; i < 3; ++i) previous[i] = now[i];
    DveRedraw();
  }
}
}  // namespace

void DveDragEye() { dragCameraPoint(true); }
void DveDragInterest() { dragCameraPoint(false); }

void DveOrbit() {
  if (!throughDve()) return;
  ChCameraStruct* camera = DveCameras[0];
  CeBackupChannel(DveEditor);
  // Before the copy, so every restore keeps the plane the start was measured on.
  ChCameraSetAutoWorkingPlane(camera, &camera->interest, 0);
  const SavedCamera start(camera);
  float from[3] = {};
  pointer(from);
  while (nextMove()) {
    start.restore();
    float to[3] = {from[0], from[1], from[2]};
    pointer(to);
    const MathVector a = vec(from), b = vec(to);
    ChCameraOrbit(camera, &a, &b);
    snapVector(&camera->eye);
    placeCamera(true, false);
    DveRedraw();
  }
}

void DvePan() {
  ChCameraStruct* camera = view();
  CeBackupChannel(DveEditor);
  // Before the copy, so every restore keeps the plane the start was measured on.
  ChCameraSetAutoWorkingPlane(camera, &camera->interest, 0);
  const SavedCamera start(camera);
  float from[3] = {};
  pointer(from);
  while (nextMove()) {
    start.restore();
    float to[3] = {from[0], from[1], from[2]};
    pointer(to);
    const MathVector d = {from[0] - to[0], from[1] - to[1], from[2] - to[2]};
    ChCameraPan(camera, &d);
    snapVector(&camera->eye);
    snapVector(&camera->interest);
    if (throughDve()) placeCamera(true, true);
    DveRedraw();
  }
}

void DveDolly() {
  ChCameraStruct* camera = view();
  const bool through = throughDve();
  if (through) {
    const MathVector& e = camera->eye;
    const MathVector& i = camera->interest;
    const float dx = e.x - i.x, dy = e.y - i.y, dz = e.z - i.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.0001f) return;
  }
  CeBackupChannel(DveEditor);
  // Before the copy, so every restore keeps the plane the start was measured on.
  ChCameraSetAutoWorkingPlane(camera, &camera->interest, 0);
  const SavedCamera start(camera);
  float from[3] = {};
  pointer(from);
  while (nextMove()) {
    start.restore();
    float to[3] = {from[0], from[1], from[2]};
    pointer(to);
    const MathVector d = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    ChCameraDoily(camera, &d);
    if (through) {
      snapVector(&camera->eye);
      placeCamera(true, false);
    }
    DveRedraw();
  }
}

// ---- object, axis and light drags ----

void DveDragAxis(int32_t n) {
  if (n < 1 || n > 4) return;
  dragGroup(axisTranslate(n), FirstAxisPath + n - 1, true);
}

void DveDragObject() { dragGroup(objectTranslate(), ObjectPath, true); }

void DveDragLight(int32_t n) {
  if (n < 1 || n > 8) return;
  dragGroup(lightPosition(n), FirstLightPath + n - 1, false);
}

int32_t DveTrackballDrag() {
  static float lastFrame = -1000;
  static int32_t lastTarget = 0;
  const int32_t target = DveTrackballTarget;
  ChannelStruct* group = target >= 1 && target <= 4 ? DveChannel.axisRotate[target - 1]
                         : target == 5              ? DveChannel.objectRotate
                         : target == 6              ? DveChannel.shadowRotate
                                                    : nullptr;
  if (!group || !DveTrackball) return 0;
  const float frame = frameNow();
  if (std::fabs(frame - lastFrame) > 0.0001f || target != lastTarget) {
    float angle[3];
    const char* const names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
      ChannelStruct* c = leaf(group, names[i]);
      angle[i] = ChGetSize(c) > 0 ? ChGetInterpolatedValue(c, frame) : ChGetDefaultValue(c);
    }
    ChTrackballSetRotation(DveTrackball, angle[0], angle[1], angle[2]);
    lastFrame = frame;
    lastTarget = target;
  }
  if (!ChTrackballHit(DveTrackball, view())) return 0;
  CeBackupChannel(DveEditor);
  ChTrackballActivate(DveTrackball, view());
  return 1;
}

// ---- picks ----

int32_t DvePickAxis(int32_t* n) {
  DveComputeAxes();
  const int32_t name = pickDrawing(DveDrawAxisIcons);
  if (name < 0 || name > 3) return 0;
  *n = name + 1;
  return 1;
}

int32_t DvePickObject() {
  return pickDrawing([] {
           loadname(1);
           DveDrawObjectIcon();
         }) == 1;
}

int32_t DvePickLight(int32_t* n) {
  const int32_t name = pickDrawing(DveDrawLights);
  if (name < 0 || name > 7) return 0;
  *n = name + 1;
  return 1;
}

int32_t DvePickPathHandle() {
  for (int32_t i = 0; i < DvePathCount; ++i) {
    if (!pathShown(i)) continue;
    int32_t what = 0, index = -1;
    if (!ChPathHandlesPick(DveMotionPaths[i], view(), 1, &what, &index)) continue;
    DvePathHandle = what, DvePathKeyIndex = index;
    selectPath(i);
    return 1;
  }
  return 0;
}

int32_t DvePickPath() {
  // Only the paths drawn can be picked.
  ChPathStruct* shown[DvePathCount];
  for (int32_t i = 0; i < DvePathCount; ++i) shown[i] = pathShown(i) ? DveMotionPaths[i] : nullptr;
  int32_t index = -1;
  if (!ChPathArrayPick(shown, DvePathCount, view(), &index) || index < 0 || index >= DvePathCount) return 0;
  selectPath(index);
  return 1;
}

// ---- path edits ----

void DveMovePathKey(int32_t backup) {
  ChPathStruct* path = currentPath();
  ChPathKeyStruct* key = pickedKey();
  if (!key) return;
  if (backup) CeBackupChannel(DveEditor);
  ChPathKeySetSelected(path, nullptr, 0);
  ChPathKeySetSelected(path, key, 1);
  const HeldCamera held;
  while (nextMove()) {
    float at[3], p[3];
    ChPathKeyGetPos(path, key, at);
    pathPointer(at, p);
    if (DvePathHandle == 1) ChPathMoveKey(path, key, p);
    else if (DvePathHandle == 2) ChPathMoveTangent(path, key, 0, p);
    else if (DvePathHandle == 3) ChPathMoveTangent(path, key, 1, p);
    held.keep();
    DveRedraw();
  }
  drivePath();
}

void DveMovePath() {
  ChPathStruct* path = currentPath();
  ChPathKeyStruct* key = pickedKey();
  if (!key) return;
  CeBackupChannel(DveEditor);
  ChPathKeySetSelected(path, nullptr, 0);
  ChPathKeySetSelected(path, key, 1);
  const HeldCamera held;
  float at[3], previous[3];
  ChPathKeyGetPos(path, key, at);
  pathPointer(at, previous);
  while (nextMove()) {
    float now[3];
    pathPointer(at, now);
    const float delta[3] = {now[0] - previous[0], now[1] - previous[1], now[2] - previous[2]};
    ChPathTranslate(path, delta);
    for (int i = 0; i < 3; ++i) previous[i] = now[i], at[i] += delta[i];
    held.keep();
    DveRedraw();
  }
  drivePath();
}

void DveAddPathKey() {
  ChPathStruct* path = currentPath();
  if (!path || !DvePathModes[DveCurrentPath]) return;
  CeBackupChannel(DveEditor);
  float at[3] = {0, 0, 0}, p[3];
  ChPathEvaluate(path, frameNow(), at);
  pathPointer(at, p);
  ChPathKeyStruct* key = ChPathAddKey(path, frameNow(), p);
  DvePathKeyIndex = ChPathGetKeyIndex(path, key);
  DvePathHandle = 1;
  DveMovePathKey(0);
}

void DveRemovePathKey() {
  ChPathKeyStruct* key = pickedKey();
  if (!key || !DvePathModes[DveCurrentPath]) return;
  CeBackupChannel(DveEditor);
  ChPathRemoveKey(currentPath(), &key);
  DvePathKeyIndex = -1, DvePathHandle = 0;
  drivePath();
}

void DveToggleContinuity() {
  ChPathKeyStruct* key = pickedKey();
  if (!key || !DvePathModes[DveCurrentPath]) return;
  CeBackupChannel(DveEditor);
  ChPathSetContinuity(currentPath(), key, !key->continuity);
  PointerWaitOff();
  drivePath();
}

void DveResetTangents() {
  ChPathKeyStruct* key = pickedKey();
  if (!key || !DvePathModes[DveCurrentPath]) return;
  CeBackupChannel(DveEditor);
  key->automatic = 1;
  currentPath()->dirty = 1;
  drivePath();
}

// ---- the press ----

namespace {
// Mode 0: the drag of the picked thing.
bool dragPicked(int32_t kind) {
  int32_t n = 0, part = -1;
  switch (kind) {
    case 1:
      if (!DvePickPathHandle()) return false;
      DveMovePathKey(1);
      return true;
    case 2:
      if (!DvePickObject()) return false;
      DveDragObject();
      return true;
    case 3:
      if (!DvePickAxis(&n)) return false;
      DveDragAxis(n);
      return true;
    case 4:
      if (!DvePickLight(&n)) return false;
      DveDragLight(n);
      return true;
    case 5:
      if (!orthographic() || !ChCameraPick(DveCameras[0], 80.0f, view(), &part) || (part != 0 && part != 1))
        return false;
      if (part == 0) DveDragEye();
      else DveDragInterest();
      return true;
    default: return false;
  }
}
}  // namespace

int32_t DveViewPointer() {
  if (DveDisplayMode != 3) return 0;
  DveSetupCamera(1);
  switch (CeGetEditMode(DveEditor)) {
    case 0: {
      if (DveTrackballDrag()) return 1;
      const int32_t kind = DveSelectionKind();
      if (kind && dragPicked(kind)) return 1;
      for (int32_t k : {1, 2, 3, 4, 5})
        if (dragPicked(k)) return 1;
      return 0;
    }
    case 1: DveAddPathKey(); break;
    case 2:
      if (DvePickPathHandle()) DveRemovePathKey();
      break;
    case 3:
      DvePickPath();
      DveRedraw();
      break;
    case 4:
      if (DvePickPathHandle()) DveToggleContinuity();
      break;
    case 5:
      if (DvePickPathHandle()) DveResetTangents();
      break;
    case 6:
      if (DvePickPathHandle()) DveMovePath();
      break;
    case 9: DvePan(); break;
    case 10: DveDolly(); break;
    case 15: DveOrbit(); break;
    default: break;
  }
  return 1;
}
