// Mesh editing of the morph module: the pen over the viewer dispatched by the edit mode, the
// selection rules, the drags of vertices, handles, groups, the move centre and the placement
// channels, the patch making and deleting, subdivision and splits, and the position fields.
#include <algorithm>
#include <cmath>

#include "base/message.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "warp/mesh/mesh_curve.h"
#include "warp/mesh/mesh_delete.h"
#include "warp/mesh/mesh_draw.h"
#include "warp/mesh/mesh_editing.h"
#include "warp/mesh/mesh_lock.h"
#include "warp/mesh/mesh_subdivide.h"
#include "warp/mesh/mesh_topology.h"
#include "warp/morf.h"
#include "warp/morf_edit.h"
#include "warp/morf_view.h"

namespace {

// The move of the picked vertices, set before each visit.
float MoveDelta[3];
// MeshLoop hands its callback nothing but the element, so the amounts travel through these
// variables.
float MoveScale[2];
float MoveAngle;
// The record's move centre in mesh coordinates, converted once when a selection drag starts and
// used by both scaling and rotation.
float MoveCentreMesh[2];

MorfRecord* R() { return MorfCurrent; }
MeshMesh* CurrentMeshOf(MorfRecord* r) { return r->Meshes[r->CurrentMesh]; }

bool Picked(const MeshElement* e) { return e != nullptr && MeshInquirePickGeneric(e); }

// Works on the picked vertices alone. MeshLoop visits the whole mesh, so the test here is what
// limits a move to the selection.
void TranslateVertex(MeshElement* e) {
  if (!Picked(e)) return;
  auto* v = static_cast<MeshVertex*>(e);
  float p[3];
  MeshGetVertex(v, &p[0], &p[1], &p[2]);
  for (int k = 0; k < 3; ++k) p[k] += MoveDelta[k];
  MeshSetVertex(v, p);
}
void ScaleVertex(MeshElement* e) {
  if (Picked(e))
    MeshScaleVertex(static_cast<MeshVertex*>(e), MoveScale[0], MoveScale[1], MoveCentreMesh[0], MoveCentreMesh[1]);
}
void RotateVertex(MeshElement* e) {
  if (Picked(e)) MeshRotateVertex(static_cast<MeshVertex*>(e), MoveAngle, MoveCentreMesh[0], MoveCentreMesh[1]);
}

// The pen's place in image coordinates.
void PenImage(float* x, float* y) { ViewingWindowToImage(PointerX, PointerY, x, y); }

// Reads the pen until it is released, calling `moved` for each read in which it moved.
template <class Moved>
void WhileHeld(Moved&& moved) {
  while (PointerRead()) {
    if (PointerDeltaX == 0 && PointerDeltaY == 0) {
      PointerIdle();
      continue;
    }
    moved();
  }
}

// After a drag of mesh m: its shape key when auto-key is on, then the viewer.
void DragEnded(int32_t m) {
  MorfRecord* r = R();
  // The shape is keyed once, when the drag is over, and not at each pen read. The editor's item is
  // redrawn so that the new key shows.
  if (r->AutoKeyMode) {
    MorfSetShapeKey(r->Anim.Mesh[m].Shapes);
    MorfRedrawChannelEditorItem(1);
    GraphicsScreen();
  }
  ViewingDraw(1);
}

void SelectionDrag(int32_t m) {
  MorfRecord* r = R();
  MeshMesh* mesh = r->Meshes[m];
  // Scaling and turning make sense for a group only; without one the drag is always a move,
  // whatever MoveMode says.
  const int32_t mode = r->GroupSelect[m] ? r->MoveMode : 0;
  float px0 = 0, py0 = 0;
  MorfPenToMesh(&px0, &py0);
  const float pressX = px0, pressY = py0;
  MorfImageToMesh(m, r->MoveCentre[0], r->MoveCentre[1], &MoveCentreMesh[0], &MoveCentreMesh[1]);
  ViewingDraw(1);
  WhileHeld([&] {
    float px = 0, py = 0;
    MorfPenToMesh(&px, &py);
    switch (mode) {
      case 0:
        // The move adds to the vertices' present positions, so it takes the change since the last
        // read and then advances px0 and py0. Using the distance from the press here would add the
        // early travel again at each read.
        MorfMoveSelection(px - px0, py - py0, 0);
        px0 = px, py0 = py;
        break;
      case 1:
        // A hundred mesh units of travel from the press change the factor by 1: 20 to the right
        // gives 1.2 across, 50 down gives 0.5 in height.
        MoveScale[0] = 1.0f + (px - pressX) / 100.0f;
        MoveScale[1] = 1.0f + (py - pressY) / 100.0f;
        MeshLoop(mesh, MESH_VERTEX, ScaleVertex);
        MorfRefreshPosition(1);
        break;
      case 2:
        // Five mesh units of sideways travel turn by one unit of angle, so 50 gives 10; vertical
        // travel has no effect.
        MoveAngle = (px - pressX) / 5.0f;
        MeshLoop(mesh, MESH_VERTEX, RotateVertex);
        MorfRefreshPosition(1);
        break;
      default: break;
    }
    ViewingDraw(1);
  });
  DragEnded(m);
}

void TangentDrag(int32_t m, MeshTangent* t) {
  MorfBackup();
  float px0 = 0, py0 = 0, hx = 0, hy = 0;
  MorfPenToMesh(&px0, &py0);
  MeshGetTangent(t, &hx, &hy);
  ViewingDraw(1);
  WhileHeld([&] {
    float px = 0, py = 0;
    MorfPenToMesh(&px, &py);
    // Built from the handle as it was at the press plus the pen's whole travel, so small errors do
    // not pile up over a long drag.
    const float h[2] = {hx + px - px0, hy + py - py0};
    MeshSetTangent(t, h);
    ViewingDraw(1);
  });
  DragEnded(m);
}

// Moves only the centre, leaving the mesh and the channels alone, and makes no undo point.
void CentreDrag() {
  MorfRecord* r = R();
  float x = ViewingPointerX(), y = ViewingPointerY();
  WhileHeld([&] {
    const float nx = ViewingPointerX(), ny = ViewingPointerY();
    r->MoveCentre[0] += nx - x, r->MoveCentre[1] += ny - y;
    // The radius circle is drawn round PropCentre: it follows the centre as it moves.
    r->PropCentre[0] = r->MoveCentre[0], r->PropCentre[1] = r->MoveCentre[1];
    x = nx, y = ny;
    ViewingDraw(1);
  });
}

bool Selected(ChannelStruct* c) { return c != nullptr && ChGetSelected(c); }
// Selecting the group channel counts the same as selecting either of its two leaves.
bool PairSelected(ChannelStruct* group, ChannelStruct* x, ChannelStruct* y) {
  return Selected(group) || Selected(x) || Selected(y);
}

// A drag of one or two channels by the pen's image-coordinate change (x for the first, y for
// the second).
void ChannelPairDrag(ChannelStruct* first, ChannelStruct* second) {
  MorfBackup();
  float sx = 0, sy = 0;
  PenImage(&sx, &sy);
  // Starting values are kept and the total travel added to them: from 100, a pen 30 to the right
  // gives 130 and back at the press gives 100 again. A null second channel makes this a one-value
  // drag that ignores vertical travel.
  const float v0 = ChGetCurrentValue(first), v1 = second != nullptr ? ChGetCurrentValue(second) : 0;
  WhileHeld([&] {
    float px = 0, py = 0;
    PenImage(&px, &py);
    // Goes through MorfSetChannelValue, so with auto-key on the value is keyed at each read of the
    // drag.
    MorfSetChannelValue(first, v0 + (px - sx));
    if (second != nullptr) MorfSetChannelValue(second, v1 + (py - sy));
    MorfRedrawChannelEditorItem(1);
    MorfRefreshPosition(1);
    ViewingDraw(1);
  });
}

void AxisDrag() {
  const MorfMeshChannels& c = R()->Anim.Mesh[R()->CurrentMesh];
  // The widget stands for both the axis and the translation. The axis moves only when it is
  // selected and the translation is not; with both or neither selected, the translation moves.
  if (!PairSelected(c.Translate, c.TranslateX, c.TranslateY) && PairSelected(c.Axis, c.AxisX, c.AxisY))
    ChannelPairDrag(c.AxisX, c.AxisY);
  else
    ChannelPairDrag(c.TranslateX, c.TranslateY);
}

void ChannelDrag(int32_t m) {
  const MorfMeshChannels& c = R()->Anim.Mesh[m];
  // Rotation wins over scale when both are selected, and it follows the pen's horizontal travel.
  // With neither selected the drag does nothing.
  if (Selected(c.Rotation)) ChannelPairDrag(c.Rotation, nullptr);
  else if (PairSelected(c.Scale, c.ScaleX, c.ScaleY)) ChannelPairDrag(c.ScaleX, c.ScaleY);
}

// Tries the targets in a fixed order, since they can overlap under the pen: the move centre, then
// for a group its axis and picked vertices, then tangent, vertex, spline and axis, and last the
// selected channels. The first hit takes the whole press.
void MoveDispatch(int32_t m) {
  MorfRecord* r = R();
  MeshMesh* mesh = r->Meshes[m];
  if (r->MoveMode != 0 && MorfPickMoving()) {
    CentreDrag();
    return;
  }
  const bool group = r->GroupSelect[m] != 0;
  if (group) {
    if (MorfPickAxis()) {
      AxisDrag();
      return;
    }
    MorfSetPickMatrix(m);
    MeshVertex* v = MeshPickVertex(mesh, 1);
    // Only a vertex already in the group drags the group. Any other falls through to the picks
    // below, which start a new selection.
    if (v != nullptr && MeshInquirePickGeneric(v)) {
      // The vertex under the pen becomes the one the position fields show while the group moves.
      r->SelectedVertex[m] = v;
      MorfRefreshPosition(0);
      MorfBackup();
      SelectionDrag(m);
      return;
    }
  }
  // Loaded again because the tests above can leave other pick state behind; the picks below need
  // the matrix of mesh m.
  MorfSetPickMatrix(m);
  if (MeshTangent* t = MeshPickTangent(mesh, 2)) {
    TangentDrag(m, t);
  } else if (MeshVertex* v = MeshPickVertex(mesh, 1)) {
    MorfBackup();
    // MorfClearGroup returns early when there is no group, so the separate deselect is needed to
    // drop an ordinary single selection.
    MorfClearGroup();
    MorfDeselectAll();
    MorfSelectVertex(v, 1);
    SelectionDrag(m);
  } else if (MeshSpline* s = MeshPickSpline(mesh, 1)) {
    MorfBackup();
    MorfClearGroup();
    MorfDeselectAll();
    MorfSelectSpline(s);
    SelectionDrag(m);
  } else if (MorfPickAxis()) {
    AxisDrag();
  } else {
    ChannelDrag(m);
  }
  // The vertex and spline branches have already ended the group, so this acts after the others,
  // among them a press on empty space: the group is dropped, with an undo point of its own.
  if (r->GroupSelect[m]) {
    MorfBackup();
    MorfClearGroup();
    ViewingDraw(1);
  }
}

// The first patch as the rectangle dragged out; a press released without moving makes none.
void FirstPatchDrag(MeshMesh* mesh) {
  MorfRecord* r = R();
  float p0[2] = {0, 0}, p1[2] = {0, 0};
  MorfPenToMesh(&p0[0], &p0[1]);
  bool moved = false;
  ViewingDraw(1);
  WhileHeld([&] {
    MorfPenToMesh(&p1[0], &p1[1]);
    moved = true;
    // Draws the viewer without swapping, so the rectangle is added to the same back buffer and
    // both appear together at the swap.
    ViewingDraw(0);
    MorfViewSetup();
    pushmatrix();
    MorfLoadMeshTransform(r->CurrentMesh);
    cpack(0xffffffffu);
    rect(p0[0], p0[1], p1[0], p1[1]);
    popmatrix();
    swapbuffers();
  });
  // A rectangle without width or height would make a flat patch. The undo point comes after this
  // test, so a cancelled drag leaves none.
  if (!moved || p0[0] == p1[0] || p0[1] == p1[1]) {
    ViewingDraw(1);
    return;
  }
  MorfBackup();
  // The corners go round the rectangle from p0's x and p1's y. A drag from (10, 10) to (50, 40)
  // gives (10, 40), (50, 40), (50, 10), (10, 10).
  const float a[3] = {p0[0], p1[1], 0}, b[3] = {p1[0], p1[1], 0}, c[3] = {p1[0], p0[1], 0},
              d[3] = {p0[0], p0[1], 0};
  MeshNewPatch(mesh, a, b, c, d);
  ViewingDraw(1);
}

void AddPatchDrag(MeshMesh* mesh) {
  // One undo point covers the whole press, even when several patches are pulled out during it.
  MorfBackup();
  do {
    MorfSetPickMatrix(R()->CurrentMesh);
    // Must follow MorfSetPickMatrix, which puts the pick area back to 10 by 10; the wider area
    // makes a spline easier to catch.
    picksize(15, 15);
    if (MeshSpline* s = MeshPickSpline(mesh, 1)) {
      MeshDragPatch(mesh, s);
      ViewingDraw(1);
    }
  } while (PointerRead());
}

// 1 when an element was deleted.
int32_t DeletePick(MeshMesh* mesh) {
  // Vertices are tried before splines and splines before patches: a patch lies under its own edges
  // and corners, so the other order would keep those out of reach.
  if (MeshVertex* v = MeshPickVertex(mesh, 1)) {
    MorfBackup();
    MeshDeleteVertex(&v);
    return 1;
  }
  if (MeshSpline* s = MeshPickSpline(mesh, 1)) {
    MorfBackup();
    MeshDeleteSpline(&s);
    return 1;
  }
  if (MeshPatch* p = MeshPickPatch(mesh, 1)) {
    MorfBackup();
    // Zero means the patch was deleted. Otherwise the patch stays, the user gets the message and
    // the bell, and the caller is told that nothing went.
    if (MeshDeletePatch(&p) == 0) return 1;
    // The message switches to screen coordinates, so viewport and matrix are saved round it.
    pushviewport();
    pushmatrix();
    GraphicsScreen();
    MessageDisplay(MessageMorfPatchKept);
    popmatrix();
    popviewport();
    KeyboardBell();
  }
  return 0;
}

void SelectPaint(MeshMesh* mesh) {
  MorfRecord* r = R();
  const int32_t m = r->CurrentMesh;
  MorfSetPickMatrix(m);
  MorfBackup();
  MeshVertex* v = MeshPickVertex(mesh, 1);
  // A press on empty space clears the selection and ends the group.
  if (v == nullptr) {
    MorfDeselectAll();
    MorfClearGroup();
  } else {
    r->GroupSelect[m] = 1;
    // Toggles the vertex: a picked one is dropped and an unpicked one added.
    MorfSelectVertex(v, !MeshInquirePickGeneric(v));
    ViewingDraw(1);
    MeshVertex* last = v;
    WhileHeld([&] {
      MorfSetPickMatrix(m);
      MeshVertex* w = MeshPickVertex(mesh, 1);
      // Without the test against last, a pen resting on one vertex would switch it on and off at
      // each small movement. Empty space leaves last alone, so slipping off and back does not
      // toggle; passing over another vertex first does.
      if (w == nullptr || w == last) return;
      MorfSelectVertex(w, !MeshInquirePickGeneric(w));
      ViewingDraw(1);
      last = w;
    });
  }
  ViewingDraw(1);
}

// Ctrl or Shift held: the rectangle dragged in the overlay picks (Ctrl) or unpicks (Shift)
// every vertex whose window position lies inside it. False when neither key is held alone.
bool BoxSelection(MeshMesh* mesh) {
  KeyboardCheckStatus();
  if (KeyboardStatus != 1 && KeyboardStatus != 2) return false;
  // Ctrl has status 1 and Shift 2; the exact comparison turns down combinations.
  const int32_t on = KeyboardStatus == 1 ? 1 : 0;
  MorfRecord* r = R();
  const int32_t m = r->CurrentMesh;
  CursorChange(25);
  const int16_t x0 = PointerX, y0 = PointerY;
  int16_t x1 = x0, y1 = y0;
  // Clears the popup planes and draws the rectangle anew each time, so the viewer's picture
  // beneath need not be redrawn during the drag.
  const auto overlay = [&] {
    drawmode(PUPDRAW);
    GraphicsScreen();
    color(0);
    clear();
    color(1);
    recti(x0, y0, x1, y1);
    drawmode(NORMALDRAW);
  };
  overlay();
  WhileHeld([&] {
    x1 = PointerX, y1 = PointerY;
    overlay();
  });
  MorfClearOverlay();
  drawmode(NORMALDRAW);
  // Puts back the cursor of the current edit mode in place of the selection cursor.
  MorfChCursor();
  MorfBackup();
  // An existing group is added to or reduced; without one the old single selection is dropped, so
  // the box starts from nothing.
  if (!r->GroupSelect[m]) MorfDeselectAll();
  // The drag may go in any direction, so the corners are sorted first. The test below counts
  // vertices on the border as inside.
  const int16_t left = std::min(x0, x1), right = std::max(x0, x1);
  const int16_t bottom = std::min(y0, y1), top = std::max(y0, y1);
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next) {
    auto* v = static_cast<MeshVertex*>(e);
    int16_t wx = 0, wy = 0;
    // Vertices are compared in window pixels, the pen's own units, so the box means what the user
    // sees at any zoom or mesh transform.
    MorfMeshToWindow(v->Point[0], v->Point[1], &wx, &wy);
    if (wx < left || wx > right || wy < bottom || wy > top) continue;
    MeshSetPickGeneric(v, on);
    r->SelectedVertex[m] = v;
  }
  r->GroupSelect[m] = 1;
  MorfRefreshPosition(1);
  return true;
}

// The tracking of the subdivide and split picks: the vertex or spline the pen reaches (not
// the excluded one), highlighted when it can pair with the excluded element, a spline's
// nearest point shown by the marker.
struct Track {
  // Null until the pen reaches an element. After that it keeps the last one reached, even while
  // the pen crosses empty space.
  MeshElement* candidate = nullptr;
  // In mesh coordinates: the vertex's own position, or the pen's position when the candidate is a
  // spline.
  float point[2] = {0, 0};
};

// With keep false the tracking ends as soon as an element is reached, the pen still down; with
// keep true it runs until the release, so the user can change the choice. A release ends it in
// either case.
Track TrackPick(MeshMesh* mesh, MeshSpline* exSpline, MeshVertex* exVertex, int32_t slot, bool keep) {
  MorfRecord* r = R();
  Track t;
  // The element picked first, which the new one must be able to pair with; null during the first
  // pick.
  MeshElement* other = exVertex != nullptr ? static_cast<MeshElement*>(exVertex) : exSpline;
  // Pretends that the pen moved, so the element under it is looked for at once and not only after
  // the first real movement.
  PointerDeltaX = 1;
  for (;;) {
    if (PointerDeltaX != 0 || PointerDeltaY != 0) {
      // The previous candidate loses its highlight before a new one is sought. The element picked
      // first is spared and stays highlighted.
      if (t.candidate != nullptr && t.candidate != other) MeshSetPickGeneric(t.candidate, 0);
      MorfMarkers[slot].Active = 0;
      if (ViewingInside(PointerX, PointerY)) {
        MorfSetPickMatrix(r->CurrentMesh);
        float pen[2];
        MorfPenToMesh(&pen[0], &pen[1]);
        MeshVertex* v = MeshPickVertex(mesh, 1);
        MeshSpline* s = nullptr;
        // A vertex wins over the splines that meet at it. Over the excluded vertex the spline test
        // still runs, so one of its splines can be taken.
        if (v != nullptr && v != exVertex) {
          t.candidate = v;
          float z = 0;
          MeshGetVertex(v, &t.point[0], &t.point[1], &z);
        } else if ((s = MeshPickSpline(mesh, 1)) != nullptr && s != exSpline) {
          t.candidate = s;
          t.point[0] = pen[0], t.point[1] = pen[1];
        }
        // Without a first element any candidate is highlighted. An unsuitable one is still kept as
        // the candidate, just not shown, so SubdividePick has to test the pair again.
        if (t.candidate != nullptr && (other == nullptr || MeshSubdividePatchOk(other, t.candidate))) {
          MeshSetPickGeneric(t.candidate, 1);
          if (t.candidate->type == MESH_SPLINE) {
            float near[3] = {0, 0, 0};
            MeshSplineVector(static_cast<MeshSpline*>(t.candidate), pen, near);
            MorfSetMarker(slot, MorfPickMarkerColour, near);
          }
        }
      }
      ViewingDraw(1);
    }
    if (!keep && t.candidate != nullptr) break;
    if (!PointerRead()) break;
  }
  return t;
}

void DeselectAndClearMarkers() {
  MorfDeselectAll();
  MorfClearMarkers();
}

bool SplitPick(MeshMesh* mesh) {
  MorfDeselectAll();
  const Track t = TrackPick(mesh, nullptr, nullptr, 1, false);
  // The highlight and marker served the tracking only and are removed before the mesh is changed.
  DeselectAndClearMarkers();
  // Only a spline can be split; a vertex, or a pen outside the viewer, rings the bell.
  if (t.candidate != nullptr && t.candidate->type == MESH_SPLINE && ViewingInside(PointerX, PointerY)) {
    MorfBackup();
    MeshSubdivideSpline(static_cast<MeshSpline*>(t.candidate), t.point);
  } else {
    KeyboardBell();
  }
  // True whenever something was reached, even if the split was refused, because the highlight was
  // drawn and the viewer needs a redraw.
  return t.candidate != nullptr;
}

bool SubdividePick(MeshMesh* mesh) {
  MorfDeselectAll();
  // The first element uses marker slot 0 and the second slot 1, so both markers can stand at the
  // same time.
  const Track a = TrackPick(mesh, nullptr, nullptr, 0, false);
  Track b;
  if (a.candidate != nullptr) {
    // One of these two is set and the other null, which tells the second tracking what to leave
    // out.
    MeshSpline* exSpline = a.candidate->type == MESH_SPLINE ? static_cast<MeshSpline*>(a.candidate) : nullptr;
    MeshVertex* exVertex = a.candidate->type == MESH_VERTEX ? static_cast<MeshVertex*>(a.candidate) : nullptr;
    b = TrackPick(mesh, exSpline, exVertex, 1, true);
  }
  DeselectAndClearMarkers();
  PointerWaitOff();
  // Nothing is backed up or changed unless both ends were found, the pen is inside the viewer and
  // the two can pair.
  if (a.candidate != nullptr && b.candidate != nullptr && ViewingInside(PointerX, PointerY) &&
      MeshSubdividePatchOk(a.candidate, b.candidate)) {
    MorfBackup();
    MeshSubdividePatch(a.candidate, a.point, b.candidate, b.point);
  } else {
    KeyboardBell();
  }
  return a.candidate != nullptr;
}

void SetPosition(NumericRecord& field, float value, float lo, float hi) {
  field.FloatValue = value, field.FloatMin = lo, field.FloatMax = hi;
}

}  // namespace

// Must be called before picking in mesh m, and again after drawing or a change of transform, since
// the picks use the matrix it stores. It also sets the pick area back to 10 by 10.
void MorfSetPickMatrix(int32_t m) {
  mh3d_matrix matrix;
  MorfPickSetup(m, matrix);
  MeshSetPickMatrix(&matrix[0][0]);
  picksize(10, 10);
}

void MorfSelectVertex(MeshVertex* vertex, int32_t on) {
  MorfRecord* r = R();
  if (r == nullptr || vertex == nullptr) return;
  MeshSetPickGeneric(vertex, on);
  // A vertex has up to four tangents; the missing ones stay null and are skipped. They are picked
  // or unpicked with the vertex, so its handles share its state.
  MeshTangent* t[4] = {};
  MeshGetVertexTangents(vertex, &t[0], &t[1], &t[2], &t[3]);
  for (MeshTangent* tangent : t)
    if (tangent != nullptr) MeshSetPickGeneric(tangent, on);
  r->SelectedVertex[r->CurrentMesh] = vertex;
  MorfRefreshPosition(1);
}

// Picks both end vertices and both tangents as well, because a move works on picked vertices and
// the spline alone would stay where it is.
void MorfSelectSpline(MeshSpline* spline) {
  MorfRecord* r = R();
  if (r == nullptr || spline == nullptr) return;
  MeshSetPickGeneric(spline, 1);
  MeshVertex *bgn = nullptr, *end = nullptr;
  MeshTangent *tb = nullptr, *te = nullptr;
  MeshGetSplineVertices(spline, &bgn, &end);
  MeshGetSplineTangents(spline, &tb, &te);
  for (MeshElement* e : {static_cast<MeshElement*>(bgn), static_cast<MeshElement*>(end),
                         static_cast<MeshElement*>(tb), static_cast<MeshElement*>(te)})
    if (e != nullptr) MeshSetPickGeneric(e, 1);
  // The position fields can show one vertex, and for a spline it is the end one.
  r->SelectedVertex[r->CurrentMesh] = end;
  MorfRefreshPosition(1);
}

void MorfClearGroup() {
  MorfRecord* r = R();
  // Without a group nothing happens, and a single selection survives the call.
  if (r == nullptr || !r->GroupSelect[r->CurrentMesh]) return;
  r->GroupSelect[r->CurrentMesh] = 0;
  MorfDeselectAll();
  MorfRefreshPosition(1);
}

// Moves by mesh units and refreshes the fields, but makes no undo point, sets no key and does not
// redraw the viewer; callers see to those.
void MorfMoveSelection(float dx, float dy, float dz) {
  MorfRecord* r = R();
  if (r == nullptr) return;
  MoveDelta[0] = dx, MoveDelta[1] = dy, MoveDelta[2] = dz;
  MeshLoop(CurrentMeshOf(r), MESH_VERTEX, TranslateVertex);
  MorfRefreshPosition(1);
}

// A complete step: move, shape key when auto-key is on, and redraw. The undo point is left to the
// caller, and without a selected vertex nothing moves.
void MorfNudgeSelection(float dx, float dy, float dz) {
  MorfRecord* r = R();
  if (r == nullptr || r->SelectedVertex[r->CurrentMesh] == nullptr) return;
  MorfMoveSelection(dx, dy, dz);
  if (r->AutoKeyMode) {
    MorfSetShapeKey(r->Anim.Mesh[r->CurrentMesh].Shapes);
    MorfRedrawChannelEditorItem(1);
    GraphicsScreen();
  }
  MorfRefreshPosition(1);
  ViewingDraw(1);
}

void MorfRefreshPosition(int32_t redraw) {
  MorfRecord* r = R();
  const MeshVertex* v = r != nullptr ? r->SelectedVertex[r->CurrentMesh] : nullptr;
  // With no vertex selected, value, minimum and maximum all become 0, so the fields show 0 and
  // leave no range to edit in.
  if (v == nullptr) {
    for (NumericRecord* field : {&MorfPositionXNumeric, &MorfPositionYNumeric, &MorfPositionZNumeric})
      SetPosition(*field, 0, 0, 0);
  } else {
    float x = 0, y = 0, z = 0, ix = 0, iy = 0;
    MeshGetVertex(v, &x, &y, &z);
    // X and Y are shown in image coordinates, while Z stays in the mesh's own units.
    MorfMeshToImage(r->CurrentMesh, x, y, &ix, &iy);
    SetPosition(MorfPositionXNumeric, ix, -1000000, 1000000);
    SetPosition(MorfPositionYNumeric, iy, -1000000, 1000000);
    SetPosition(MorfPositionZNumeric, z, -1000, 1000);
  }
  // With redraw 0 only the numbers change, which lets the display call this in the middle of its
  // own drawing.
  if (!redraw) return;
  GraphicsScreen();
  for (int32_t flag : {0, 1})
    for (const NumericRecord* field : {&MorfPositionXNumeric, &MorfPositionYNumeric, &MorfPositionZNumeric})
      MenuUpdate(field, flag);
}

namespace {

// The move from the selected vertex to the position fields, for the field rows: phase 0 makes
// the undo point; without a selected vertex the fields show the position again. False when
// there is nothing to move.
bool positionFieldMove(int32_t phase, MorfRecord*& r, float d[3]) {
  r = R();
  if (r == nullptr) return false;
  if (phase == 0) {
    MorfBackup();
    return false;
  }
  const MeshVertex* v = r->SelectedVertex[r->CurrentMesh];
  if (v == nullptr) {
    MorfRefreshPosition(1);
    return false;
  }
  float tx = 0, ty = 0, x = 0, y = 0, z = 0;
  // The fields hold an image position, so it goes back to mesh coordinates before the vertex's
  // position is subtracted.
  MorfImageToMesh(r->CurrentMesh, MorfPositionXNumeric.FloatValue, MorfPositionYNumeric.FloatValue, &tx, &ty);
  MeshGetVertex(v, &x, &y, &z);
  // A difference and not a position, since the whole selection moves by it. With Z at 2 and the
  // field at 5, each picked vertex rises by 3 and the selected one lands on the field's value.
  d[0] = tx - x, d[1] = ty - y, d[2] = MorfPositionZNumeric.FloatValue - z;
  return true;
}

}  // namespace

void MorfPositionXY(int32_t phase) {
  MorfRecord* r = nullptr;
  float d[3];
  if (positionFieldMove(phase, r, d)) MorfNudgeSelection(d[0], d[1], d[2]);
}

void MorfPositionZ(int32_t phase) {
  MorfRecord* r = nullptr;
  float d[3];
  if (!positionFieldMove(phase, r, d)) return;
  MorfMoveSelection(d[0], d[1], d[2]);
  // A change in depth is keyed only when ZAnim is on as well, which is why this does not go
  // through MorfNudgeSelection, where auto-key alone decides.
  if (r->AutoKeyMode && r->ZAnim) MorfSetShapeKey(r->Anim.Mesh[r->CurrentMesh].Shapes);
  ViewingDraw(1);
}

// Handles one press from start to finish; the drags it calls read the pen themselves until the
// release. A press outside the viewer is waited out and ignored.
void MorfPointerControl() {
  MorfRecord* r = R();
  if (r == nullptr) return;
  const int32_t m = r->CurrentMesh;
  MeshMesh* mesh = r->Meshes[m];
  if (!ViewingInside(PointerX, PointerY)) {
    PointerWaitOff();
    return;
  }
  MorfSetPickMatrix(m);
  // The auto mesh is placed by its channels only: its vertices are never picked.
  if (m == MorfAuto) {
    if (r->MeshMode == 0) {
      if (MorfPickAxis()) AxisDrag();
      else ChannelDrag(m);
    }
    return;
  }
  // Ctrl or Shift takes the press before the edit mode is looked at, so box selection works in
  // each mode, though not for the auto mesh, which has returned above.
  if (BoxSelection(mesh)) {
    ViewingDraw(1);
    return;
  }
  switch (r->MeshMode) {
    case 0: MoveDispatch(m); break;
    case 2:
      MorfClearGroup();
      // An empty mesh has no spline to pull a patch from, so its first patch is drawn as a free
      // rectangle.
      if (MeshNumberOfEntries(mesh, MESH_PATCH) == 0) FirstPatchDrag(mesh);
      else AddPatchDrag(mesh);
      break;
    case 3:
      if (DeletePick(mesh)) {
        // The delete retires the vertex in every locked mesh: none stays selected.
        MorfDropRetiredSelection();
        MorfRefreshPosition(1);
        MorfClearGroup();
        ViewingDraw(1);
        // Waits for the release, so one press deletes one element.
        PointerWaitOff();
      }
      break;
    case 4: SelectPaint(mesh); break;
    case 5:
    case 6:
      if (MeshTangent* t = MeshPickTangent(mesh, 2)) {
        MorfClearGroup();
        MorfBackup();
        // Mode 5 breaks the tangent picked and mode 6 makes it automatic; a press that hits no
        // tangent changes nothing.
        if (r->MeshMode == 5) MeshSetBreakTangent(t, 1);
        else MeshSetAutoTangent(t, 1);
        ViewingDraw(1);
      }
      break;
    case 100:
    case 101:
      // The tracking uses the pick flags for its highlight, so the group has to end first.
      MorfClearGroup();
      if (r->MeshMode == 100 ? SubdividePick(mesh) : SplitPick(mesh)) ViewingDraw(1);
      break;
    default: break;
  }
}
