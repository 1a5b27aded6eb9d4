// The 3D editor's view drawing, output render, picking, press dispatch and camera drags.
#include "scene/coEditorDraw.h"

#include <cmath>

#include "channels/chCamera.h"
#include "channels/chEdit.h"
#include "channels/chUtils.h"
#include "channels/math.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "scene/coDatabase.h"
#include "scene/coDraw.h"
#include "scene/coEditor.h"
#include "scene/coEditorManip.h"
#include "scene/coNode.h"
#include "scene/coSelection.h"

namespace {

constexpr uint32_t GridGrey = 0xff3f3f3fu;
constexpr uint32_t OverlayGreen = 0xff1f901fu;
// The draw-style word of an output render.
constexpr int32_t RenderStyle = 4;
// linesmooth: on and smoother, or off.
constexpr int32_t SmoothLines = 3;
constexpr int32_t PlainLines = 0;

// Smooth lines blended over what is drawn, for the schematic and the overlay.
void smoothOver() {
  // In IRIS GL, linesmooth puts its edge coverage into the source alpha, so it needs the
  // source-alpha blend to show. Both settings stay in force in the graphics state, so each
  // smoothOver must be paired with a smoothOff.
  linesmooth(SmoothLines);
  blendfunction(BF_SA, BF_MSA);
}
void smoothOff() {
  // One and zero replace the pixel outright, which turns blending off for whatever is drawn next.
  blendfunction(BF_ONE, BF_ZERO);
  linesmooth(PlainLines);
}

// Whether presses in the mode grab node parts, so the kinds draw and pick them.
bool partsMode(int32_t mode) {
  return mode == CoEditorModeSelect || mode == CoEditorModeMove || mode == CoEditorModeBreak ||
         mode == CoEditorModeAuto;
}

// Runs a camera drag until the button is released: each pointer change puts the camera back as
// it was at the press (restore), then applies the operation from the press point and the
// point now under the pointer. The perspective camera's channels follow when `store` is set.
template <typename Restore, typename Apply>
void dragCamera(CoEditor* editor, ChCameraStruct* camera, bool store, Restore restore,
                Apply apply) {
  ChannelEditorStruct* pointer = CoEditorGetChannelEditor(editor);
  MathVector p0 = {0, 0, 0};
  // Without a world point at the press there is nothing to measure motion from, so the drag ends
  // here without a step or a redraw.
  if (!ChCameraGetMouseWorld(camera, &p0)) return;
  int16_t x = 0, y = 0;
  while (CeDragGoesOn(pointer)) {
    // An unmoved pointer skips the step, and the loop then only tests again whether the button is
    // still held.
    if (!CeGetPointer(pointer, &x, &y)) continue;
    // The restore must come before the lookup of p1: that lookup goes through the camera, and only
    // the press camera gives a p1 that can be compared with p0. Restoring also keeps the
    // operations from piling up on each other.
    restore();
    MathVector p1 = p0;
    // When the lookup fails nothing is applied, and the restored press camera is what gets stored
    // and drawn.
    if (ChCameraGetMouseWorld(camera, &p1)) apply(p0, p1);
    if (store) CoEditorCameraStore(editor, camera);
    CoEditorCallExposeCallback(editor, 1, 1);
  }
  CoEditorCallExposeCallback(editor, 0, 1);
}

// The factor ChCameraDoily scales an orthographic window by for the world motion d. A drag
// of the window's width or more gives 0 or less, which would collapse or invert the window
// (and divide by its zero width on the next zoom); NaN when the width is not positive.
float orthoZoomFactor(const ChCameraStruct* camera, const MathVector& d) {
  const double width = double(camera->winRight) - double(camera->winLeft);
  // Written as a negated comparison so that a NaN width is turned away as well as zero and
  // negative ones.
  if (!(width > 0.0)) return NAN;
  double factor = NAN;
  if (camera->orthoType == 0 || camera->orthoType == 2) {
    // With a window 200 wide, a drag of 50 to the right gives 1 - 50/200 = 0.75, and a drag of 200
    // gives 0, which the caller rejects.
    factor = 1.0 - double(d.x) / width;
  } else if (camera->orthoType == 1) {
    // This type measures the drag along z with the opposite sign: 50 towards negative z in a
    // window 200 wide gives 0.75. Any other type leaves the factor NaN.
    factor = 1.0 + double(d.z) / width;
  }
  const float f = float(factor);
  // A quotient too large for a float becomes infinite and is reported as NaN too, so the caller's
  // single test against 0 covers all the unusable cases.
  return std::isfinite(f) ? f : NAN;
}

}  // namespace

void CoEditorDraw(CoEditor* editor, int32_t style, int32_t swap) {
  if (!editor) return;
  ChCameraStruct* camera = CoEditorGetCurrentCamera(editor);
  CoDatabase* database = CoEditorGetDatabase(editor);
  ChCameraViewport(camera);
  ChCameraSetup(camera);
  if (editor->view == CoEditorViewSchematic) {
    CoEditorDrawSchematic(editor, style);
  } else {
    // The flags are set or cleared on the whole database at every draw, so a change of edit mode
    // or of the icons setting takes effect with the next redraw and needs no other bookkeeping.
    if (partsMode(editor->editMode)) {
      CoNodeFlagAll(database, HANDLES);
    } else {
      CoNodeUnFlagAll(database, HANDLES);
    }
    if (editor->icons) {
      CoNodeUnFlagAll(database, NO_ICON);
    } else {
      CoNodeFlagAll(database, NO_ICON);
    }
    // Depth buffering is switched on just for the clear. The grid then goes in with it off, before
    // the objects, so that they are painted over it.
    zbuffer(1);
    zclear();
    zbuffer(0);
    if (editor->icons) CoEditorDrawGrid(editor);
    CoDrawConditional(database, 0, editor->lighting, style, CO_DRAW_OBJECTS);
    // The second pass gets 0 where the first gets the editor's lighting, so these nodes are drawn
    // unlit.
    if (editor->icons) CoDrawConditional(database, 0, 0, style, CO_DRAW_NON_OBJECTS);
    // The camera is set up again so that the overlay, whose points are in world space, does not
    // depend on the matrices left by the node passes.
    ChCameraSetup(camera);
    zbuffer(0);
    if (editor->icons) CoEditorDrawOverlay(editor);
  }
  // With swap 0 the finished picture stays in the back buffer, and the caller can draw over it
  // before swapping.
  if (swap) swapbuffers();
}

// Sets up no camera and swaps no buffers itself; it clears depth, draws and leaves depth buffering
// off.
void CoEditorRender(CoEditor* editor, int32_t option, int32_t fieldParity) {
  if (!editor) return;
  zbuffer(1);
  zclear();
  zbuffer(0);
  CoDrawAll(CoEditorGetDatabase(editor), 1, editor->lighting, RenderStyle, option, fieldParity);
  zbuffer(0);
}

char CoEditorGridAxis(const CoEditor* editor) {
  // Grid mode 0 turns the grid off in every view. Among the other values only the perspective view
  // distinguishes: mode 3 gives x there, while the front view still gives z.
  if (!editor || editor->gridMode == 0) return 0;
  switch (editor->view) {
    case CoEditorViewSchematic: return 'z';
    case CoEditorViewPerspective:
      switch (editor->gridMode) {
        case 1: return 'z';
        case 2: return 'y';
        case 3: return 'x';
        default: return 0;
      }
    case CoEditorViewFront: return 'z';
    case CoEditorViewSide: return 'x';
    case CoEditorViewTop: return 'y';
    default: return 0;
  }
}

void CoEditorDrawGrid(CoEditor* editor) {
  const char axis = CoEditorGridAxis(editor);
  if (!axis) return;
  cpack(GridGrey);
  setlinestyle(CoEditorGetDottedLineStyle());
  ChDrawGrid(editor->gridSize, editor->gridStep, axis);
  // The line style is lasting graphics state; going back to 0, the solid style, keeps later lines
  // from coming out dotted.
  setlinestyle(0);
}

void CoEditorDrawSchematic(CoEditor* editor, int32_t style) {
  if (!editor) return;
  zbuffer(0);
  CoEditorDrawGrid(editor);
  zbuffer(0);
  smoothOver();
  // Passes 0 for lighting, so the schematic is unlit whatever the editor's setting.
  CoDrawAll(CoEditorGetDatabase(editor), 0, 0, style, 0, -1);
  smoothOff();
}

void CoEditorDrawOverlay(CoEditor* editor) {
  if (!editor) return;
  smoothOver();
  cpack(OverlayGreen);
  // The perspective camera is not drawn in its own view, where the eye would be the viewpoint
  // itself.
  if (editor->view != CoEditorViewPerspective) {
    ChCameraStruct* perspective = CoEditorGetCamera(editor, CoEditorViewPerspective);
    ChCameraDrawEye(perspective, 80.0f);
    ChCameraDrawFustrum(perspective);
    ChCameraDrawPoi(perspective, 48.0f);
  }
  CoEditorTrackballDraw(editor);
  smoothOff();
}

CoNode* CoEditorPick(CoEditor* editor, int32_t select, int32_t pickArgument) {
  if (!editor) return nullptr;
  CoDatabase* database = CoEditorGetDatabase(editor);
  // A press on the rotation trackball turns the current node: nothing is picked.
  if (editor->editMode == CoEditorModeRotate && CoEditorTrackballHit(editor))
    return CoSelectionGetCurrentNode(database);
  const int32_t extend = getbutton(LEFTSHIFTKEY) || getbutton(RIGHTSHIFTKEY);
  // The third argument is 1 outside select mode, which is what lets a missed press there keep the
  // selection.
  CoNode* hit = CoDrawPickAll(database, select, editor->editMode != CoEditorModeSelect, extend,
                              pickArgument);
  // Uses the current node and not the hit, because after the pick the two can differ, for example
  // on a miss that kept the selection.
  if (select) CoEditorSetCurrentChannel(editor, CoSelectionGetCurrentNode(database));
  return hit;
}

void CoEditorSelect(CoEditor* editor) {
  if (!editor) return;
  CoEditorPick(editor, 1, 1);
  CoEditorCallExposeCallback(editor, 1, 1);
}

void CoEditorHandlePointerPress(CoEditor* editor) {
  if (!editor) return;
  // Tested before the mode, so a held space bar selects even in modes that would delete or cut.
  if (getbutton(SPACEKEY)) {
    CoEditorSelect(editor);
    return;
  }
  // Drags run their own loop inside these calls, so the handler returns from them only after the
  // button is up.
  switch (editor->editMode) {
    case CoEditorModeSelect: CoEditorSelect(editor); break;
    case CoEditorModeMove: CoEditorMove(editor); break;
    case CoEditorModeDelete: CoEditorDelete(editor); break;
    case CoEditorModeTranslate: CoEditorTranslate(editor); break;
    case CoEditorModeRotate: CoEditorRotate(editor); break;
    case CoEditorModeParent: CoEditorParent(editor); break;
    case CoEditorModeChild: CoEditorChild(editor); break;
    case CoEditorModeCut: CoEditorCut(editor); break;
    case CoEditorModePan: CoEditorPanCamera(editor); break;
    case CoEditorModeZoom: CoEditorZoomCamera(editor); break;
    case CoEditorModeOrbit: CoEditorOrbitCamera(editor); break;
    case CoEditorModeBreak: CoEditorBreak(editor); break;
    case CoEditorModeAuto: CoEditorAuto(editor); break;
    default: break;  // 2 and from 14 up: nothing
  }
}

void CoEditorZoomCamera(CoEditor* editor) {
  if (!editor || editor->view == CoEditorViewSchematic) return;
  ChCameraStruct* camera = CoEditorGetCurrentCamera(editor);
  if (!camera) return;
  // Projection type 0 is the orthographic one; the other drags test for it the same way.
  if (ChCameraGetProjType(camera) == 0) {
    CoEditorZoomOrtho(editor);
  } else {
    CoEditorDollyCamera(editor);
  }
}

void CoEditorDollyCamera(CoEditor* editor) {
  ChCameraStruct* camera = CoEditorGetCurrentCamera(editor);
  if (!camera) return;
  CoEditorBackup(editor);
  const MathVector eye = camera->eye;
  // The working plane is laid through the point of interest so that pointer positions turn into
  // world points at that depth.
  ChCameraSetAutoWorkingPlane(camera, &camera->interest, 0);
  // With the eye practically on the point of interest there is no viewing direction to move along,
  // so no drag starts.
  if (VctDst(&camera->eye, &camera->interest) < MathEpsilon) return;
  dragCamera(editor, camera, true, [&] { camera->eye = eye; },
             [&](const MathVector& p0, const MathVector& p1) {
               MathVector d;
               VctSub(&p1, &p0, &d);
               ChCameraDoily(camera, &d);
             });
}

void CoEditorZoomOrtho(CoEditor* editor) {
  ChCameraStruct* camera = CoEditorGetCurrentCamera(editor);
  if (!camera || ChCameraGetProjType(camera) != 0) return;
  ChCameraSetAutoWorkingPlane(camera, &camera->interest, 0);
  const float left = camera->winLeft, right = camera->winRight;
  const float bottom = camera->winBottom, top = camera->winTop;
  // The window of the last step that zoomed; a step that would not is skipped and leaves it.
  float lastLeft = left, lastRight = right, lastBottom = bottom, lastTop = top;
  // Passes false for store, since the window being scaled belongs to an orthographic view and not
  // to the perspective camera's channels.
  dragCamera(editor, camera, false,
             [&] {
               camera->winLeft = left;
               camera->winRight = right;
               camera->winBottom = bottom;
               camera->winTop = top;
             },
             [&](const MathVector& p0, const MathVector& p1) {
               MathVector d;
               VctSub(&p1, &p0, &d);
               // A window from -100 to 100 dragged by 50 scales by 0.75. At 250 the factor is
               // -0.25 and the step is refused. The restore has already put the press window back
               // by then, so the last accepted one is copied in; otherwise the view would jump to
               // its size at the press.
               if (orthoZoomFactor(camera, d) > 0.0f) {
                 ChCameraDoily(camera, &d);
                 lastLeft = camera->winLeft;
                 lastRight = camera->winRight;
                 lastBottom = camera->winBottom;
                 lastTop = camera->winTop;
               } else {
                 camera->winLeft = lastLeft;
                 camera->winRight = lastRight;
                 camera->winBottom = lastBottom;
                 camera->winTop = lastTop;
               }
             });
}

void CoEditorOrbitCamera(CoEditor* editor) {
  ChCameraStruct* camera = CoEditorGetCurrentCamera(editor);
  if (!camera || ChCameraGetProjType(camera) == 0) return;
  // A backup is made only in the perspective view, before the drag touches the eye.
  if (editor->view == CoEditorViewPerspective) CoEditorBackup(editor);
  const MathVector eye = camera->eye;
  ChCameraSetAutoWorkingPlane(camera, &camera->interest, 0);
  // Only the eye is restored, because the orbit leaves the point of interest where it is.
  dragCamera(editor, camera, true, [&] { camera->eye = eye; },
             [&](const MathVector& p0, const MathVector& p1) {
               ChCameraOrbit(camera, &p0, &p1);
             });
}

void CoEditorPanCamera(CoEditor* editor) {
  ChCameraStruct* camera = CoEditorGetCurrentCamera(editor);
  if (!camera) return;
  if (editor->view == CoEditorViewPerspective) CoEditorBackup(editor);
  const MathVector eye = camera->eye, interest = camera->interest;
  ChCameraSetAutoWorkingPlane(camera, &interest, 0);
  dragCamera(editor, camera, true,
             [&] {
               camera->eye = eye;
               camera->interest = interest;
             },
             [&](const MathVector& p0, const MathVector& p1) {
               MathVector d;
               // The difference is taken from p1 to p0, against the pointer: moving from x 10 to x
               // 30 gives -20, the camera shifts left by 20 and the scene appears to go right with
               // the pointer.
               VctSub(&p0, &p1, &d);
               ChCameraPan(camera, &d);
             });
}
