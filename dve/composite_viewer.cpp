// The composite's viewer: what each display mode shows, the overlays over the result (grid,
// camera icon, safe frames, motion paths, the layer's axis icon, the trackers, the crop box),
// the idle function and its hot keys, and every press in the viewer: channel drags, layer,
// path, tracker and camera edits by the channel editor's edit mode.
#include <cmath>

#include "channels/chPathDisplay.h"
#include "channels/chUtils.h"
#include "dve/composite.h"
#include "effects/module.h"
#include "platform/irisgl/gl.h"
#include "render/render.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

namespace {

// cpack takes colours as 0xAABBGGRR, so 0xff0000ff is opaque red and 0xff00ff00 opaque green. The
// overlay blend weighs lines by alpha, so colours used between beginOverlay and endOverlay need
// 0xff on top; CropColour has no alpha and is used outside such a pair.
constexpr uint32_t XColour = 0xff0000ff, YColour = 0xff00ff00, GridColour = 0xff3f3f3f, CameraColour = 0xff1f901f,
                   CropColour = 0xff;
constexpr float PoiIconSize = 48;
// Bits of the keyboard status. CompSnap tests them as bits, while CompPointerControl compares the
// whole status with KeyboardAlt and so wants Alt and nothing else.
constexpr int32_t KeyboardAlt = 4, KeyboardCtrl = 1;
constexpr Device LeftAlt = 143, RightAlt = 144;

// The hot keys of the idle function: the exact held-key status and the channel mode it selects.
struct HotKey {
  int32_t status, mode;
};
// Each status is a single bit and the match is exact, so a hot key held together with another key
// selects nothing: 0x8 gives mode 1, but 0x8 with Alt is 0xc and matches no row.
constexpr HotKey HotKeys[] = {{0x8, 1},     {0x10, 4},    {0x20, 11},     {0x40, 2},      {0x400, 0},
                              {0x1000, 9}, {0x4000, 3}, {0x10000, 5}, {0x100000, 10}};

// A reference and not a copy, so that channel pointers stored in CompChannel later are the ones
// used here.
CompNamedChannels& n = CompChannel;
float value(ChannelStruct* c) { return ChGetCurrentValue(c); }
float frameNow() { return CeGetCurrentFrame(CompEditor); }

// Call it after ChSetValue: it keys the channel at the editor's current frame, and does nothing
// when auto key is off.
void autoKey(ChannelStruct* c) {
  if (CompAutoKeyMode) CompKeyChannel(c, frameNow());
}

// Smooth overlay lines: blended, undithered, through the camera.
void beginOverlay() {
  // Both stacks are pushed here and popped in endOverlay, so the two calls must stay paired, with
  // no return between them.
  pushviewport();
  pushmatrix();
  ChCameraViewport(CompCamera);
  ChCameraSetup(CompCamera);
  linesmooth(3);
  // Smoothed lines carry their edge coverage in alpha, and this blend is what mixes it with the
  // picture below.
  blendfunction(BF_SA, BF_MSA);
  dither(0);
}

// Puts back plain overwriting (one, zero) as well as the matrix and viewport. With the overlay
// blend left on, image writes that follow would be mixed with what is on the screen.
void endOverlay() {
  blendfunction(BF_ONE, BF_ZERO);
  linesmooth(0);
  popmatrix();
  popviewport();
}

// Index 0 is the layer's path and 1 the camera's, here and in the other path arrays. Collapsing a
// path's speed channel in the editor hides the path.
bool speedHidden(int32_t path) { return ChIsCollapsed(path == 0 ? n.speed : n.cameraSpeed) != 0; }
// Drawing and picking both go through this test, so a hidden path can't be picked, and its null
// check covers a path that isn't there.
bool pathVisible(int32_t path) { return CompPaths[path] && CompPathModes[path] && !speedHidden(path); }

// The old path is deselected while CompCurrentPath still names it. Choosing the path that is
// already current works too: it is deselected and then selected again.
void selectPath(int32_t index) {
  ChPathSetSelected(CompPaths[CompCurrentPath], 0);
  CompCurrentPath = index;
  ChPathSetSelected(CompPaths[index], 1);
}

ChPathStruct* currentPath() { return CompPaths[CompCurrentPath]; }

// Path edits change only the keys, so they call this afterwards to bring the current path up to
// date at the current frame.
void pathUpdate() {
  if (CompCurrentPath == 0) CompObjectPathUpdate(frameNow());
  else CompCameraPathUpdate(frameNow());
}

// The picked key of the current path, or null.
ChPathKeyStruct* pickedKey() {
  // The pick is kept as an index and a part, not as a pointer, and is looked up in the current
  // path. It is therefore only meaningful together with the CompCurrentPath that the pick set.
  if (CompPickedKey == -1 || CompPickedPart == 0) return nullptr;
  return ChPathGetKeyByIndex(currentPath(), CompPickedKey);
}

// The pointer in the current path's coordinates: the layer path's are its parent's.
void pathPoint(float* p) {
  // CompPointerWorld has already snapped the point in world coordinates, so the grid is the
  // world's even for the layer's path, whose local values may lie off it.
  CompPointerWorld(p);
  if (CompCurrentPath == 0) ChPathWorldToLocal(currentPath(), p);
}

// Waits for a movement of the held pointer; false once it is released.
bool nextMove() {
  // Returns with PointerDeltaX and PointerDeltaY holding the movement. A press released without
  // moving gives false at once, so the body of a drag loop doesn't run for a simple click.
  while (PointerRead()) {
    if (PointerDeltaX || PointerDeltaY) return true;
    PointerIdle();
  }
  return false;
}

}  // namespace

// ---- display ----

void CompDisplay() {
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  cpack(ViewingGetBackColor());
  clear();
  CompDrawViewerImage();
  GraphicsScreen();
  // The idle function, ghost function and key handlers are installed at each display, so the
  // composite's own are in force whenever its viewer has been drawn.
  IdleFunction = CompIdle;
  MenuGhostFunction = CompMenuGhost;
  ViewingKeyboardSet(CompViewCharInput, CompViewKeyEvent);
}

void CompDrawViewerImage() {
  const int32_t wide = GraphicsRead24 ? 24 : 32;
  // Masks off the top byte, so the picture writes leave the alpha planes alone. The cases leave by
  // break to reach the full mask at the end; a return inside the switch would leave alpha masked
  // for later drawing.
  wmpack(0xffffff);
  switch (CompDisplayMode) {
    case 0:
      ViewingRectWriteBuffer(CompFrontBuffer, 2, 24);
      if (CompEdgeMode) CompDrawCropBox();
      break;
    case 1: ViewingRectWriteBuffer(CompBackBuffer, 2, wide); break;
    case 2:
      ViewingRectWriteBuffer(CompMatteBuffer, 2, 24);
      if (CompEdgeMode) CompDrawCropBox();
      break;
    case 3:
      // Without a valid result the quick render takes over and the case ends here: the buffer
      // write and the overlays below are for a valid result only.
      if (!CompResultIsValid()) {
        CompQuickRender();
        break;
      }
      if (CompRenderLevel != 3) dither(0);
      ViewingRectWriteBuffer(CompResultBuffer, 0, wide);
      if (CompRenderLevel != 3) dither(0);
      if (!CompProcessing) CompDrawOverlays();
      break;
    default: break;
  }
  wmpack(0xffffffff);
}

// The camera is set up before anything uses it. The grid comes first so that the icon, paths and
// layer marks lie over it, and GraphicsScreen at the end leaves the camera's coordinates.
void CompDrawOverlays() {
  CompCameraSetup(1);
  ChCameraViewport(CompCamera);
  ChCameraSetup(CompCamera);
  CompDrawGrid();
  CompDrawCameraOverlay();
  CompDrawPaths();
  CompDrawLayerOverlay();
  GraphicsScreen();
}

void CompDrawGrid() {
  if (!CompGridMode) return;
  beginOverlay();
  cpack(GridColour);
  ChDrawGrid(2000, 50, 'z');
  ChDrawGrid(2000, 2000, 'z');
  endOverlay();
}

void CompDrawCameraOverlay() {
  beginOverlay();
  cpack(CameraColour);
  ChCameraDrawPoi(CompCamera, PoiIconSize);
  endOverlay();
  // Comes after endOverlay because the safe frames are drawn in window coordinates, not through
  // the camera.
  if (CompSafeActionMode || CompSafeTitleMode) CompDrawSafeAreas();
}

void CompDrawSafeAreas() {
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  cpack(CameraColour);
  // The inset applies to each side, and 0 marks a frame that is switched off. With a 720 by 486
  // picture, 0.05 gives d = 36 and e = 24 (24.3 cut), so the rectangle runs from 36, 24 to 684,
  // 462 in image coordinates.
  const double insets[2] = {CompSafeActionMode ? 0.05 : 0.0, CompSafeTitleMode ? 0.1 : 0.0};
  for (double p : insets) {
    if (p == 0) continue;
    const int32_t d = int32_t(FrameWidth * p), e = int32_t(FrameHeight * p);
    int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ViewingImageToWindow(float(d), float(e), &x0, &y0);
    ViewingImageToWindow(float(FrameWidth - d), float(FrameHeight - e), &x1, &y1);
    rects(x0, y0, x1, y1);
  }
  GraphicsScreen();
}

void CompDrawPaths() {
  CompPathSetTransform();
  linewidth(1);
  shademodel(FLAT);
  for (int32_t i = 0; i < 2; ++i)
    if (pathVisible(i)) ChPathDraw(CompPaths[i], CompCamera, 1, 1);
}

void CompDrawLayerOverlay() {
  beginOverlay();
  CompDrawLayerAxis();
  endOverlay();
  // The markers get overlays of their own because tracker positions are in the camera's world, not
  // in the layer's axes. CompDrawTracker draws nothing for a tracker without keys.
  for (int32_t i = 0; i < 2; ++i) {
    beginOverlay();
    CompDrawTracker(i);
    endOverlay();
  }
}

// Drawing and picking share this function, so the area that answers a press is the icon as shown.
// The push and pop keep the layer's transform from reaching what is drawn next.
void CompDrawLayerAxis() {
  pushmatrix();
  RenderAxisTransform(CompositeRender);
  CompDrawAxisIcon();
  popmatrix();
}

void CompDrawAxisIcon() {
  linewidth(1);
  const auto arrow = [](uint32_t colour, const char* label) {
    cpack(colour);
    const float shaft[2][2] = {{0, 0}, {80, 0}}, head[3][2] = {{70, -4}, {80, 0}, {70, 4}};
    bgnline();
    for (const auto& v : shaft) v2f(v);
    endline();
    bgnline();
    for (const auto& v : head) v2f(v);
    endline();
    cmov2(90, 0);
    charstr(label);
  };
  arrow(XColour, "X");
  pushmatrix();
  // rotate counts in tenths of a degree: 900 is a quarter turn, which lays the same X arrow along
  // Y.
  rotate(900, 'z');
  arrow(YColour, "Y");
  popmatrix();
}

void CompDrawCropBox() {
  if (!CompEdgeMode) return;
  // Must come first: both branches read the renderer, whose crop fields have to match the current
  // channels.
  CompApplyRenderState();
  int16_t left = 0, right = 0, bottom = 0, top = 0;
  if (CompBackMode && CompEdgeMode == 2) {
    // Over a back, the box the matte's extent makes.
    RenderGenerateFront(CompositeRender, 0);
    RenderGetCropBox(CompositeRender, &left, &right, &bottom, &top);
  } else {
    // The box the crop channels set, which the crop drags move.
    left = CompositeRender->cropX0, right = CompositeRender->cropX1;
    bottom = CompositeRender->cropY0, top = CompositeRender->cropY1;
  }
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ViewingImageToWindow(float(left), float(bottom), &x0, &y0);
  ViewingImageToWindow(float(right), float(top), &x1, &y1);
  cpack(CropColour);
  // Style 0 is the solid line, so it is put back after the box; otherwise later lines would be
  // drawn with this pattern.
  setlinestyle(1);
  rects(x0, y0, x1, y1);
  setlinestyle(0);
  GraphicsScreen();
}

// Copies the shown picture into the back buffer, either the viewer's rectangle or the whole
// screen. The read source is returned to automatic, but drawing stays directed at the back buffer
// afterwards.
void CompCopyFrontToBack(int32_t whole) {
  GraphicsScreen();
  frontbuffer(0);
  backbuffer(1);
  readsource(SRC_FRONT);
  wmpack(0xffffffff);
  if (!whole && ViewingFrameBufferY <= FrameBufferY)
    rectcopy(ViewingFrameBufferX, ViewingFrameBufferY, ViewingFrameBufferXX, ViewingFrameBufferYY,
             ViewingFrameBufferX, ViewingFrameBufferY);
  else
    rectcopy(0, 0, Screencoord(GraphicsMaxX), Screencoord(GraphicsMaxY), 0, 0);
  readsource(SRC_AUTO);
}

void CompViewerDraw() { ViewingDraw(0); }

void CompRedisplay() {
  GraphicsScreen();
  CompDrawEditor();
  ViewingDraw(1);
}

// ---- idle function, keys and cursors ----

void CompIdle() {
  // In the result display, levels 0 and 1 call for a full render from the idle function; the other
  // levels leave the result as it is.
  if (CompDisplayMode == 3 && (CompRenderLevel == 0 || CompRenderLevel == 1)) CompFullRender();
  KeyboardCheckStatus();
  for (const HotKey& k : HotKeys) {
    if (KeyboardStatus != k.status) continue;
    // The idle function runs repeatedly while a key is held, so the mode is applied only when it
    // changes.
    if (CompChannelMode != k.mode) {
      CompChannelMode = k.mode;
      CompApplyChannelMode();
    }
    break;
  }
}

void CompViewKeyEvent(int16_t device) {
  // Four neighbouring keys map to display modes 0 to 3: device 148 gives mode 2, for instance.
  // Other devices are ignored.
  if (device < 146 || device > 149) return;
  CompDisplayMode = device - 146;
  MenuDisplay();
}

void CompViewCharInput(int16_t) {}

void CompMenuGhost(int32_t) { CursorChange(1); }

void CompViewGhost() { ModuleEditCursor(CompEditor); }

// ---- channel drags ----

namespace {
// The new value of a channel under a drag of (dx, dy) by its axis; `proportional` picks the
// proportional form of axis 'p', against `reference`.
float dragged(int32_t axis, float v, float dx, float dy, bool proportional, float reference) {
  // Capital letters drag against the pointer. The proportional form scales the step by v /
  // reference: v = 50, reference = 100 and dx = 10 give 55. A reference near zero would blow up
  // the division, so plain dx is added instead.
  switch (axis) {
    case 'x': return v + dx;
    case 'X': return v - dx;
    case 'y': return v + dy;
    case 'Y': return v - dy;
    case 'p':
      if (!proportional) return v + dy;
      return std::fabs(reference) < 0.0001f ? v + dx : v + dx * v / reference;
    default: return v;
  }
}
}  // namespace

void CompPointerControl() {
  ChannelStruct* channel = CeGetCurrentChannel(CompEditor);
  const auto* row = channel ? static_cast<const CompChannelDesc*>(ChGetClientData(channel)) : nullptr;
  // The edit modes get the press first; only when CompViewEdit returns 0 can it drag the editor's
  // current channel.
  if (CompViewEdit()) {
    PointerWaitOff();
    return;
  }
  // A drag axis of ' ' marks a channel that can't be dragged. Outside the result display only the
  // crop group's channels may be, since the front and matte displays show the crop box.
  if (!row || row->dragAxis == ' ' || (CompDisplayMode != 3 && ChGetFather(channel) != n.crop)) {
    PointerWaitOff();
    return;
  }
  ChannelStruct* partner = row->partner ? *row->partner : nullptr;
  const auto* partnerRow = partner ? static_cast<const CompChannelDesc*>(ChGetClientData(partner)) : nullptr;
  bool first = true;
  while (nextMove()) {
    // The backup waits for the first movement, so a click without a drag leaves no undo step.
    if (first) CeBackupChannel(CompEditor);
    first = false;
    const float dx = PointerDeltaX * row->dragFactor, dy = PointerDeltaY * row->dragFactor;
    // The partner's value is read before the channel changes, so both are computed from the state
    // before this step.
    const float u = partner ? value(partner) : 0;
    const bool altAlone = row->dragAxis == 'p' && KeyboardCheckStatus() == KeyboardAlt;
    const float v = dragged(row->dragAxis, value(channel), dx, dy, altAlone, u);
    ChSetValue(channel, v);
    autoKey(channel);
    if (partner && partnerRow) {
      // For a channel dragged by 'x', subtracting dx gives back its value before the step, so Alt
      // keeps the ratio: a channel at 100 with a partner at 50 and dx = 10 become 110 and 55.
      const bool alt = partnerRow->dragAxis == 'p' && (getbutton(LeftAlt) || getbutton(RightAlt));
      ChSetValue(partner, dragged(partnerRow->dragAxis, u, dx, dy, alt, value(channel) - dx));
      autoKey(partner);
    }
    CompRedisplay();
  }
  CompRedisplay();
}

// ---- pointer positions and picks ----

void CompSnap(float* x, float* y) {
  // Alt snaps to whole units and Alt with Ctrl to tens, both ahead of the grid setting. A step
  // left at 0 means no snapping.
  float step = 0;
  const int32_t status = KeyboardCheckStatus();
  if (status & KeyboardAlt) step = (status & KeyboardCtrl) ? 10.0f : 1.0f;
  else if (CompGridSnap && CompGridSizeNumeric.Value > 0) step = float(CompGridSizeNumeric.Value);
  if (step <= 0) return;
  for (float* v : {x, y}) {
    // Rounds to the nearest step. trunc cuts toward zero, so negatives are moved down by one
    // first: with step 10, -14 gives -0.9, then -1.9, then -1, and so -10; 26 gives 3.1, then 3,
    // and so 30.
    float q = *v / step + 0.5f;
    if (q < 0) q = q - 1;
    *v = std::trunc(q) * step;  // on the float: coordinates are unbounded
  }
}

void CompPointerWorld(float* point) {
  MathVector p = {0, 0, 0};
  ChCameraGetMouseWorld(CompCamera, &p);
  CompSnap(&p.x, &p.y);
  point[0] = p.x, point[1] = p.y, point[2] = p.z;
}

// Runs a drawing function in pick mode with a 6 by 6 area at the pointer. Only whether something
// was hit counts, so the single name 1 serves for the whole drawing.
int32_t CompPickDrawing(void (*draw)(int32_t), int32_t argument) {
  short buffer[50];
  pushviewport();
  pushmatrix();
  ChCameraSetup(CompCamera);
  ChCameraViewport(CompCamera);
  picksize(6, 6);
  initnames();
  pick(buffer, 50);
  MathMatrix m;
  ChCameraGetMatrix(CompCamera, m);
  loadmatrix(m);
  loadname(1);
  draw(argument);
  const int32_t hits = endpick(buffer);
  popmatrix();
  popviewport();
  return hits > 0 ? 1 : 0;
}

int32_t CompPickLayerAxis() { return CompPickDrawing([](int32_t) { CompDrawLayerAxis(); }, 0); }

int32_t CompPickPathHandle() {
  if (speedHidden(0) && speedHidden(1)) return 0;
  // The layer's path is tried first and wins where handles overlap. The part and key belong to the
  // path selected with them, so the three are set together.
  for (int32_t i = 0; i < 2; ++i) {
    if (!pathVisible(i)) continue;
    int32_t part = 0, key = -1;
    if (ChPathHandlesPick(CompPaths[i], CompCamera, 1, &part, &key)) {
      CompPickedPart = part, CompPickedKey = key;
      selectPath(i);
      return 1;
    }
  }
  return 0;
}

int32_t CompPickPath() {
  if (speedHidden(0) && speedHidden(1)) return 0;
  // A hidden path is passed as null and not left out, so that the index returned is still the
  // path's number.
  ChPathStruct* visible[2] = {pathVisible(0) ? CompPaths[0] : nullptr, pathVisible(1) ? CompPaths[1] : nullptr};
  int32_t index = -1;
  if (!ChPathArrayPick(visible, 2, CompCamera, &index) || index < 0 || index > 1) return 0;
  selectPath(index);
  // A press on the line picks no key: a key picked before, maybe on the other path, is let go.
  CompPickedKey = -1, CompPickedPart = 0;
  return 1;
}

// ---- edits by edit mode ----

int32_t CompViewEdit() {
  // A return of 1 means the press was used, and 0 lets CompPointerControl go on to a channel drag.
  if (CompDisplayMode != 3) return 0;
  CompCameraSetup(1);
  switch (CeGetEditMode(CompEditor)) {
    case 0:
      // The order decides who gets a press where things overlap: path handles, then the first
      // tracker, the second, and last the layer's axis.
      if (CompPickPathHandle()) CompDragPathHandle(1);
      else if (CompPickTracker(0)) CompDragTracker(0);
      else if (CompPickTracker(1)) CompDragTracker(1);
      else if (CompPickLayerAxis()) CompDragLayer();
      else return 0;
      return 1;
    case 1: CompAddPathKey(); return 1;
    case 2:
      if (!CompPickPathHandle()) return 0;
      CompRemovePathKey();
      return 1;
    case 3:
      if (!CompPickPath()) return 0;
      CompRedisplay();
      return 1;
    case 4:
      if (!CompPickPathHandle()) return 0;
      CompTogglePathContinuity();
      return 1;
    case 5:
      if (!CompPickPathHandle()) return 0;
      CompResetPathTangents();
      return 1;
    case 6:
      // The line is tried before the handles, and a hit on it forgets the picked key. Only a press
      // that misses the line but hits a handle moves the path with a key selected.
      if (!CompPickPath() && !CompPickPathHandle()) return 0;
      CompDragPath();
      return 1;
    case 9: CompDragCameraPan(); return 1;
    case 10: CompDragCameraZoom(); return 1;
    default: return 0;
  }
}

void CompDragPathHandle(int32_t backup) {
  ChPathStruct* path = currentPath();
  ChPathKeyStruct* key = pickedKey();
  if (!key) return;
  // CompAddPathKey passes 0 because it has made its backup before adding the key; a second one
  // here would save the state with the new key in it.
  if (backup) CeBackupChannel(CompEditor);
  ChPathKeySetSelected(path, nullptr, 0);
  ChPathKeySetSelected(path, key, 1);
  while (nextMove()) {
    float p[3];
    pathPoint(p);
    if (CompPickedPart == 1) ChPathMoveKey(path, key, p);
    else if (CompPickedPart == 2) ChPathMoveTangent(path, key, 0, p);
    else if (CompPickedPart == 3) ChPathMoveTangent(path, key, 1, p);
    // The layer's path is updated at each movement, the camera's only once, after the release.
    if (CompCurrentPath == 0) pathUpdate();
    CompRedisplay();
  }
  if (CompCurrentPath == 1) {
    pathUpdate();
    CompRedisplay();
  }
}

void CompAddPathKey() {
  if (!CompPathModes[CompCurrentPath]) return;
  ChPathStruct* path = currentPath();
  CeBackupChannel(CompEditor);
  float p[3];
  pathPoint(p);
  ChPathKeyStruct* key = ChPathAddKey(path, frameNow(), p);
  // The new key is made the picked one, with part 1 for the key itself, so the same press goes on
  // to drag it.
  CompPickedKey = ChPathGetKeyIndex(path, key);
  CompPickedPart = 1;
  CompDragPathHandle(0);
}

void CompRemovePathKey() {
  ChPathKeyStruct* key = pickedKey();
  if (!key || !CompPathModes[CompCurrentPath]) return;
  CeBackupChannel(CompEditor);
  ChPathRemoveKey(currentPath(), &key);
  // After the removal the old index would name another key or none, so the pick is cleared.
  CompPickedKey = -1, CompPickedPart = 0;
  pathUpdate();
  CompRedisplay();
}

void CompTogglePathContinuity() {
  ChPathKeyStruct* key = pickedKey();
  if (!key || !CompPathModes[CompCurrentPath]) return;
  CeBackupChannel(CompEditor);
  ChPathSetContinuity(currentPath(), key, key->continuity == 0 ? 1 : 0);
  PointerWaitOff();
  pathUpdate();
  CompRedisplay();
}

void CompResetPathTangents() {
  ChPathKeyStruct* key = pickedKey();
  if (!key || !CompPathModes[CompCurrentPath]) return;
  CeBackupChannel(CompEditor);
  key->automatic = 1;
  // The flag on the key is set directly and not through a path function, so the path has to be
  // marked dirty by hand before the update.
  currentPath()->dirty = 1;
  pathUpdate();
  CompRedisplay();
}

void CompDragPath() {
  ChPathStruct* path = currentPath();
  // The whole path moves; a press on its line picks no key, and then none is selected.
  ChPathKeyStruct* key = pickedKey();
  CeBackupChannel(CompEditor);
  ChPathKeySetSelected(path, nullptr, 0);
  if (key) ChPathKeySetSelected(path, key, 1);
  float p0[3];
  pathPoint(p0);
  while (nextMove()) {
    float p1[3];
    pathPoint(p1);
    const float delta[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    ChPathTranslate(path, delta);
    if (CompCurrentPath == 0) pathUpdate();
    // Each step moves the path by the distance since the previous one, so the reference point has
    // to follow the pointer.
    p0[0] = p1[0], p0[1] = p1[1], p0[2] = p1[2];
    CompRedisplay();
  }
  if (CompCurrentPath == 1) {
    pathUpdate();
    CompRedisplay();
  }
}

void CompToggleClosePath() {
  if (!CompPathModes[CompCurrentPath]) return;
  ChPathStruct* path = currentPath();
  CeBackupChannel(CompEditor);
  ChPathSetClosed(path, !ChPathGetClosed(path));
  pathUpdate();
}

// ---- layer and camera drags ----

void CompDragLayer() {
  CeBackupChannel(CompEditor);
  float p0[3];
  CompPointerWorld(p0);
  while (nextMove()) {
    float p1[3];
    CompPointerWorld(p1);
    float v[3] = {value(n.x), value(n.y), 0};
    // The x and y channels are in the parent's coordinates. The position is taken to world, moved
    // and snapped there, and taken back, so the layer itself lands on the grid even under a
    // rotated or scaled parent.
    ChPathLocalToWorld(CompPaths[0], v);
    v[0] += p1[0] - p0[0], v[1] += p1[1] - p0[1], v[2] += p1[2] - p0[2];
    CompSnap(&v[0], &v[1]);
    ChPathWorldToLocal(CompPaths[0], v);
    ChSetValue(n.x, v[0]);
    ChSetValue(n.y, v[1]);
    if (CompAutoKeyMode) {
      CompKeyChannel(n.x, frameNow());
      // With the path mode on, only x is keyed here; y gets a key of its own only when the path is
      // off.
      if (!CompPathModes[0]) CompKeyChannel(n.y, frameNow());
    }
    p0[0] = p1[0], p0[1] = p1[1], p0[2] = p1[2];
    CompRedisplay();
  }
}

void CompDragCameraPan() {
  CeBackupChannel(CompEditor);
  const MathVector eye = CompCamera->eye, interest = CompCamera->interest;
  float p0[3];
  CompPointerWorld(p0);
  while (nextMove()) {
    // The pointer's world position depends on the camera, so the camera returns to where it was at
    // the press before each reading. The pan is then the whole distance from the press and errors
    // don't add up.
    CompCamera->eye = eye, CompCamera->interest = interest;
    float p1[3];
    CompPointerWorld(p1);
    // Taken from the pointer back to the press, so that the picture follows the hand: pressed at x
    // = 100 and now at 130, the camera is panned by -30.
    const MathVector d = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
    ChCameraPan(CompCamera, &d);
    CompSnap(&CompCamera->eye.x, &CompCamera->eye.y);
    CompSnap(&CompCamera->interest.x, &CompCamera->interest.y);
    ChSetValue(n.cameraX, CompCamera->eye.x);
    ChSetValue(n.cameraY, CompCamera->eye.y);
    if (CompAutoKeyMode) {
      CompKeyChannel(n.cameraX, frameNow());
      if (!CompPathModes[1]) CompKeyChannel(n.cameraY, frameNow());
    }
    CompRedisplay();
  }
}

void CompDragCameraZoom() {
  CeBackupChannel(CompEditor);
  while (nextMove()) {
    // Half a unit per pixel, reversed: 10 pixels to the right take 5 off the zoom.
    ChSetValue(n.cameraZoom, value(n.cameraZoom) - PointerDeltaX * 0.5f);
    autoKey(n.cameraZoom);
    CompRedisplay();
  }
}
