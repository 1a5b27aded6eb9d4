// The 3D editor's node drags, trackball rotation, part deletion, key tangents and relinking.
#include "scene/coEditorManip.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "channels/chCamera.h"
#include "channels/chEdit.h"
#include "channels/chPath.h"
#include "channels/channel.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "scene/coDatabase.h"
#include "scene/coEditor.h"
#include "scene/coEditorDraw.h"
#include "scene/coNode.h"
#include "scene/coSchematic.h"
#include "scene/coSelection.h"
#include "scene/coSurface.h"

namespace {

// The node and frame of the last trackball set-up, shared by every editor. The node is only
// compared, never followed.
const CoNode* TrackballNode = nullptr;
// The first set-up finds a null node here, so it counts as a change of node whatever the frame is.
float TrackballFrame = -1.0f;

constexpr uint32_t RubberLineWhite = 0xffffffffu;
constexpr float TrackballRadius = 200.0f;

bool AltHeld() { return getbutton(LEFTALTKEY) || getbutton(RIGHTALTKEY); }

// Runs `step` once at the start and then on every pointer change while the button is held;
// true when at least one step ran.
template <typename Step>
bool WhileHeld(CoEditor* editor, Step step) {
  ChannelEditorStruct* pointer = CoEditorGetChannelEditor(editor);
  bool stepped = false;
  int16_t x = 0, y = 0;
  while (CeDragGoesOn(pointer)) {
    // The pointer is read on the first pass too, so x and y are current and the next pass reports
    // only later movement.
    const bool moved = CeGetPointer(pointer, &x, &y) != 0;
    // The first pass runs without any movement, so a press shows its effect at once. If the button
    // is already up at the first test, no step runs and the result is false.
    if (stepped && !moved) continue;
    stepped = true;
    step();
  }
  return stepped;
}

void WaitForRelease(CoEditor* editor) {
  ChannelEditorStruct* pointer = CoEditorGetChannelEditor(editor);
  // Click actions do their work once and then hold control here until the press is over.
  while (CeDragGoesOn(pointer)) {
  }
}

int16_t MovedCoordinate(int16_t value, int32_t delta) {
  // The sum is made in 32 bits and clamped: 32760 moved by 10 stays at 32767, where a plain 16-bit
  // store would wrap to the far negative side of the schematic.
  const int32_t moved = int32_t(value) + delta;
  if (moved > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (moved < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return int16_t(moved);
}

// The selection path that leads to the node: the current path when it ends there, else one
// along first parents, made into `made` for the caller to dispose. A picked node is not on the
// current path when the pick with Shift took it out of the selection.
const CoSelectionPath* PathTo(CoDatabase* database, CoNode* node, CoSelectionPath** made) {
  *made = nullptr;
  const CoSelectionPath* current = CoSelectionGetCurrentPath(database);
  if (current && CoSelectionGetLastNodeFromPath(current) == node) return current;
  *made = CoSelectionMakePath(node);
  // The caller reads this path and must dispose `made` afterwards, which is null when the current
  // path was used.
  return *made;
}

// The world matrix of the node's parent along the path: entry size - 2, the root's (the
// identity) for a node right below the root.
void ParentWorldMatrix(CoDatabase* database, const CoSelectionPath* path, MathMatrix matrix) {
  // A path of root, group and node has size 3, so the group at index 1 is taken.
  CoNodeGetWorldMatrixIndex(database, path, CoSelectionGetPathSize(path) - 2, matrix);
}

// The drag shared by parts and positions: the point, in the node's parent frame, follows the
// pointer's snapped world motion, itself snapped in world space, until the button is released.
// `get` reads the point (false when it is gone), `set` stores it.
template <typename Get, typename Set>
bool DragPoint(CoEditor* editor, const MathMatrix M, Get get, Set set) {
  // M takes the point from the parent's frame to the world, where the motion and the snapping
  // happen, and Mi takes the result back before it is stored.
  MathMatrix Mi;
  CoEditorInvertMatrix(M, Mi);
  MathVector p0 = {0, 0, 0};
  CoEditorGetPointerWorld(editor, &p0);
  return WhileHeld(editor, [&] {
    // Starting from p0 means that a lookup which writes nothing yields no motion.
    MathVector p1 = p0;
    CoEditorGetPointerWorld(editor, &p1);
    MathVector point;
    // The point is read afresh at every step, so it already contains the earlier motion. When it
    // is gone the step stores nothing, but the loop still follows the pointer and redraws.
    if (get(&point)) {
      CoEditorTransformPoint(M, &point);
      point.x += p1.x - p0.x;
      point.y += p1.y - p0.y;
      point.z += p1.z - p0.z;
      // The point is snapped as well as the motion, because it may start off the grid: with a step
      // of 10, a point at 3 moved by 10 reaches 13 and lands on 10.
      CoEditorSnap(editor, &point);
      CoEditorTransformPoint(Mi, &point);
      set(point);
    }
    // Each step adds only the motion since the last one. With the pointer at 10 and then 20 the
    // point moves 10 and 10; if p0 stayed at the press it would move 10 and 20.
    p0 = p1;
    CoEditorCallExposeCallback(editor, 1, 1);
  });
}

// Draws the rubber line from `start` to the point under the pointer while the button is held,
// over the picture the owner redraws without swapping; returns the end point at the release.
MathVector RubberLine(CoEditor* editor, const MathVector& start) {
  ChCameraStruct* camera = CoEditorGetCurrentCamera(editor);
  WhileHeld(editor, [&] {
    // The second argument 0 asks for a redraw without a swap, so the line joins the same back
    // buffer and both appear together at the swap below.
    CoEditorCallExposeCallback(editor, 1, 0);
    // The owner's redraw may leave another viewport or camera in force, so this view's are put
    // back before world points are drawn.
    ChCameraViewport(camera);
    ChCameraSetup(camera);
    MathVector end = start;
    ChCameraGetMouseWorld(camera, &end);
    const float a[3] = {start.x, start.y, start.z};
    const float b[3] = {end.x, end.y, end.z};
    cpack(RubberLineWhite);
    bgnline();
    v3f(a);
    v3f(b);
    endline();
    swapbuffers();
  });
  MathVector end = start;
  // Read once more after the release, so there is an end point even when no step ran.
  ChCameraGetMouseWorld(camera, &end);
  return end;
}

// Picks a node with a picked motion-path key and runs `edit` on the key; then the node's
// channels follow and the owner redraws. Waits for the release either way.
template <typename Edit>
void EditPickedKey(CoEditor* editor, Edit edit) {
  CoNode* node = CoEditorPick(editor, 1, 1);
  CoPickRecord part;
  ChPathStruct* path = nullptr;
  int32_t handle = -1, index = -1;
  // The edit needs a hit node, a recorded part and a motion-path key behind that part. If any is
  // absent the press has only changed the selection.
  if (node && CoNodeGetLastPickedPart(node, &part) &&
      CoNodeGetMotionPath(node, &part, &path, &handle, &index)) {
    if (ChPathKeyStruct* key = ChPathGetKeyByIndex(path, index)) {
      // The backup comes before the edit, while the key still has its old values.
      CoEditorBackup(editor);
      edit(path, key);
      // The update runs for the current frame after the key has changed, so the redraw that
      // follows shows the node on the edited path.
      ChCallUpdateCallback(CoNodeGetChannel(node), CoEditorGetCurrentFrame(editor));
      CoEditorCallExposeCallback(editor, 1, 1);
    }
  }
  WaitForRelease(editor);
}

}  // namespace

void CoEditorMove(CoEditor* editor) {
  if (!editor) return;
  // Picks with parts, where CoEditorTranslate passes 0 as the last argument, so a handle or key
  // can be grabbed here and the whole node there.
  CoNode* node = CoEditorPick(editor, 1, 1);
  if (!node) return;
  if (editor->view == CoEditorViewSchematic) {
    CoEditorSchematicDrag(editor, node, 0, 0, nullptr, 0, 0, 0);
  } else if (!CoEditorMovePart(editor, node)) {
    CoEditorCallExposeCallback(editor, 1, 1);
  }
}

void CoEditorMovePicked(CoEditor* editor, CoNode* node, int32_t recursive, int32_t selectedOnly,
                        CoNode* root, int16_t x, int16_t y) {
  if (!editor || editor->view != CoEditorViewSchematic) return;
  // The 1 says that x and y already are the start point in the schematic's world, so the drag does
  // not look it up from the pointer.
  CoEditorSchematicDrag(editor, node, recursive, selectedOnly, root, 1, x, y);
}

void CoEditorTranslate(CoEditor* editor) {
  if (!editor) return;
  CoNode* node = CoEditorPick(editor, 1, 0);
  if (!node) return;
  if (editor->view == CoEditorViewSchematic) {
    CoEditorSchematicDrag(editor, node, 0, 0, nullptr, 0, 0, 0);
  } else if (!CoEditorTranslateNode(editor, node)) {
    CoEditorCallExposeCallback(editor, 1, 1);
  }
}

void CoEditorRotate(CoEditor* editor) {
  if (!editor) return;
  // A press on the trackball returns the current node unpicked and goes on to turn it; a press
  // elsewhere picks first, and the trackball is then set up on the node that became current.
  CoNode* node = CoEditorPick(editor, 1, 0);
  // In the schematic the press still selects, but there is no trackball to turn.
  if (!node || editor->view == CoEditorViewSchematic) return;
  CoEditorBackup(editor);
  if (CoEditorTrackballSetup(editor)) {
    ChTrackballActivate(editor->trackball, CoEditorGetCurrentCamera(editor));
  } else {
    CoEditorCallExposeCallback(editor, 1, 1);
  }
}

void CoEditorDelete(CoEditor* editor) {
  if (!editor) return;
  // The first 0 leaves the selection as it is, so deleting a part does not change the current
  // node.
  CoNode* node = CoEditorPick(editor, 0, 1);
  if (!node) return;
  CoEditorBackup(editor);
  CoPickRecord part;
  if (CoNodeGetLastPickedPart(node, &part) && CoNodeDeletePart(node, &part, 0, 0)) {
    // The record named the part just removed; left in place it would name another part, or
    // none, at the next press that reads it without picking.
    if (node->node3D) CoPickRecordReset(&node->node3D->lastPicked);
    ChCallUpdateCallback(CoNodeGetChannel(node), CoEditorGetCurrentFrame(editor));
  }
  CoEditorCallExposeCallback(editor, 1, 1);
}

void CoEditorBreak(CoEditor* editor) {
  if (!editor) return;
  EditPickedKey(editor, [](ChPathStruct* path, ChPathKeyStruct* key) {
    // Switches between 0 and 1; any other continuity value goes to 0.
    ChPathSetContinuity(path, key, key->continuity == 0 ? 1 : 0);
  });
}

void CoEditorAuto(CoEditor* editor) {
  if (!editor) return;
  EditPickedKey(editor, [](ChPathStruct* path, ChPathKeyStruct* key) {
    key->automatic = 1;
    // The flag is written straight into the key, so the path has to be marked dirty by hand.
    path->dirty = 1;
  });
}

void CoEditorParent(CoEditor* editor) { CoEditorRelink(editor, 0, 1); }
void CoEditorChild(CoEditor* editor) { CoEditorRelink(editor, 0, 0); }
void CoEditorCut(CoEditor* editor) { CoEditorRelink(editor, 1, 1); }

// A press on a node links or unlinks it with the node under the release; a press on empty space
// draws a line that cuts the link it crosses, in all three modes that come here. The hierarchy
// callback is asked before either change, and a 0 from it leaves the tree alone.
void CoEditorRelink(CoEditor* editor, int32_t cut, int32_t parentFirst) {
  if (!editor) return;
  CoDatabase* database = CoEditorGetDatabase(editor);
  ChCameraStruct* camera = CoEditorGetCurrentCamera(editor);
  MathVector start = {0, 0, 0};
  // The start is taken before the pick, so the rubber line begins at the press.
  ChCameraGetMouseWorld(camera, &start);
  CoNode* first = CoEditorPick(editor, 0, 0);
  if (!first) {
    const MathVector end = RubberLine(editor, start);
    CoEditorCallExposeCallback(editor, 1, 1);
    CoNode* parent = nullptr;
    CoNode* child = nullptr;
    const float a[2] = {start.x, start.y}, b[2] = {end.x, end.y};
    CoSchematicParentIntersect(database, a, b, &parent, &child);
    // Passes 1 for the cut argument whatever `cut` is, since a line across a link can only remove
    // it.
    if (parent && child && CoEditorCallHierarchyCallback(editor, parent, child, 1)) {
      // The index is looked up after the callback, which ran in between, and a negative one means
      // that there is no such link to remove.
      const int32_t index = CoNodeFindChild(parent, child);
      if (index >= 0) CoNodeRemoveChild(parent, index);
      CoEditorCallExposeCallback(editor, 1, 1);
    }
    return;
  }
  CoEditorCallExposeCallback(editor, 1, 1);
  RubberLine(editor, start);
  // The pointer is now where the button was released, so this finds the drop target. Empty space
  // or the first node again ends in a redraw only.
  CoNode* second = CoEditorPick(editor, 0, 0);
  if (second && second != first) {
    // Pressing on A and releasing on B makes A the parent in parent mode and B the parent in child
    // mode. Cut counts A as the parent, so dragging from child to parent finds no link and removes
    // nothing.
    CoNode* parent = parentFirst ? first : second;
    CoNode* child = parentFirst ? second : first;
    if (CoEditorCallHierarchyCallback(editor, parent, child, cut)) {
      if (cut) {
        const int32_t index = CoNodeFindChild(parent, child);
        if (index >= 0) CoNodeRemoveChild(parent, index);
      } else if (!CoNodeAddChild(parent, child)) {
        // The bell tells the user that the link was refused.
        ringbell();
      }
    }
  }
  CoEditorCallExposeCallback(editor, 1, 1);
}

void CoEditorSchematicMoveNode(CoNode* node, int32_t dx, int32_t dy, int32_t recursive,
                               int32_t selectedOnly) {
  // MARKED means already visited in this step. A node reached through two parents is thus moved
  // once and not twice, and a caller must clear the marks before each walk.
  if (!node || CoNodeCompareFlag(node, MARKED)) return;
  if (!selectedOnly || CoNodeCompareFlag(node, SELECTED)) {
    node->PosX = MovedCoordinate(node->PosX, dx);
    node->PosY = MovedCoordinate(node->PosY, dy);
  }
  // Marked even when it was not moved, and the walk goes on below it, so selected nodes under an
  // unselected one are still reached.
  CoNodeFlag(node, MARKED);
  if (!recursive) return;
  for (int32_t i = 0; i < CoNodeGetNumChildren(node); ++i)
    CoEditorSchematicMoveNode(CoNodeGetChild(node, i), dx, dy, 1, selectedOnly);
}

void CoEditorSchematicDrag(CoEditor* editor, CoNode* node, int32_t recursive,
                           int32_t selectedOnly, CoNode* root, int32_t startGiven, float x,
                           float y) {
  if (!editor || !node) return;
  CoDatabase* database = CoEditorGetDatabase(editor);
  // The schematic camera is used by name, not the current view's, because the positions changed
  // here exist only in the schematic.
  ChCameraStruct* camera = CoEditorGetCamera(editor, CoEditorViewSchematic);
  MathVector p0 = {x, y, 0};
  if (!startGiven) ChCameraGetMouseWorld(camera, &p0);
  WhileHeld(editor, [&] {
    MathVector p1 = p0;
    ChCameraGetMouseWorld(camera, &p1);
    // Marks left from elsewhere would make the walk skip nodes, so they are cleared before it, and
    // cleared again after it so that none stay behind.
    CoNodeUnFlagAll(database, MARKED);
    // Alt is read at every step, so pressing or releasing it during the drag takes effect at once.
    const bool alt = AltHeld();
    // Alt reverses what was asked for: a drag of one node takes its whole branch, and a branch
    // drag takes only the node.
    const int32_t branch = alt ? !recursive : recursive;
    const int32_t selected = alt && root ? !selectedOnly : selectedOnly;
    // Without a root there is no branch to take the selected nodes from: the node moves.
    CoNode* moved = selected && root ? root : node;
    CoEditorSchematicMoveNode(moved, int32_t(p1.x - p0.x), int32_t(p1.y - p0.y), branch,
                              selected);
    CoNodeUnFlagAll(database, MARKED);
    p0 = p1;
    CoEditorCallExposeCallback(editor, 1, 1);
  });
}

int32_t CoEditorMovePart(CoEditor* editor, CoNode* node) {
  if (!editor || !node) return 0;
  CoPickRecord part;
  MathVector position;
  // Both checks come before the backup, so a result of 0 leaves the node, the backup and the
  // camera's working plane untouched.
  if (!CoNodeGetLastPickedPart(node, &part) ||
      !CoNodeGetPositionPart(node, &position.x, &position.y, &position.z, &part))
    return 0;
  CoEditorBackup(editor);
  CoDatabase* database = CoEditorGetDatabase(editor);
  CoSelectionPath* made = nullptr;
  const CoSelectionPath* path = PathTo(database, node, &made);
  MathMatrix M;
  ParentWorldMatrix(database, path, M);
  // The path is needed only for the matrix. It may be the one just made, so it must not be used
  // after this.
  CoSelectionDisposePath(&made);
  // The offset goes into the matrix before the position is transformed and before DragPoint
  // inverts it, so both directions of the conversion agree.
  CoEditorAddSurfaceOffset(node, M);
  CoEditorTransformPoint(M, &position);
  // The plane passes through the part itself, so pointer motion is measured at the part's own
  // depth.
  ChCameraSetAutoWorkingPlane(CoEditorGetCurrentCamera(editor), &position, editor->cameraPlane);
  // The key setting and frame are read once, so all steps of a drag write to the same frame.
  const int32_t key = editor->autoKey;
  const float frame = CoEditorGetCurrentFrame(editor);
  const bool stepped = DragPoint(
      editor, M,
      [&](MathVector* p) { return CoNodeGetPositionPart(node, &p->x, &p->y, &p->z, &part) != 0; },
      [&](const MathVector& p) { CoNodeSetPositionPart(node, p.x, p.y, p.z, &part, key, frame); });
  // If the button was up before the first step nothing has been redrawn since the pick, so a full
  // (1, 1) redraw is asked for in place of the closing (0, 1).
  CoEditorCallExposeCallback(editor, stepped ? 0 : 1, 1);
  return 1;
}

int32_t CoEditorTranslateNode(CoEditor* editor, CoNode* node) {
  if (!editor || !node) return 0;
  float x, y, z;
  if (!CoNodeGetPosition(node, &x, &y, &z)) return 0;
  CoEditorBackup(editor);
  CoDatabase* database = CoEditorGetDatabase(editor);
  CoSelectionPath* made = nullptr;
  const CoSelectionPath* path = PathTo(database, node, &made);
  // Two matrices are needed: M, the parent's, converts the position being dragged, while `world`,
  // the node's own, gives the place where the working plane goes.
  MathMatrix M, world;
  ParentWorldMatrix(database, path, M);
  CoNodeGetWorldMatrix(database, path, world);
  CoSelectionDisposePath(&made);
  // Points are row vectors here, so row 3 holds the translation, which is the node's origin in the
  // world.
  const MathVector through = {world[3][0], world[3][1], world[3][2]};
  ChCameraSetAutoWorkingPlane(CoEditorGetCurrentCamera(editor), &through, editor->cameraPlane);
  const int32_t key = editor->autoKey;
  const float frame = CoEditorGetCurrentFrame(editor);
  // Unlike CoEditorMovePart, no surface offset is added, since the node's own position is moved
  // and not a point on it.
  DragPoint(
      editor, M, [&](MathVector* p) { return CoNodeGetPosition(node, &p->x, &p->y, &p->z) != 0; },
      [&](const MathVector& p) { CoNodeSetPosition(node, p.x, p.y, p.z, key, frame); });
  CoEditorCallExposeCallback(editor, 0, 1);
  return 1;
}

int32_t CoEditorTrackballSetup(CoEditor* editor) {
  if (!editor) return 0;
  CoDatabase* database = CoEditorGetDatabase(editor);
  CoNode* node = CoSelectionGetCurrentNode(database);
  float x, y, z;
  // Without a current node, or with one that has no rotation, the trackball keeps its old state
  // and callers neither draw nor activate it.
  if (!node || !CoNodeGetRotation(node, &x, &y, &z)) return 0;
  ChTrackballStruct* trackball = editor->trackball;
  float centre[3];
  CoNodeGetCurrentWorldPosition(database, centre);
  ChTrackballSetCentre(trackball, centre);
  ChTrackballSetRotation(trackball, x, y, z);
  const float frame = CoEditorGetCurrentFrame(editor);
  // The set-up runs again at every draw and hit test, also during a turn. The previous rotation is
  // replaced only for another node or frame, so it keeps its value through those repeated calls.
  if (node != TrackballNode || frame != TrackballFrame) ChTrackballSetPrevRotation(trackball, x, y, z);
  ChTrackballSetRadius(trackball, TrackballRadius);
  TrackballNode = node;
  TrackballFrame = frame;
  const CoSelectionPath* path = CoSelectionGetCurrentPath(database);
  MathMatrix father;
  // The rotation is relative to the parent, so the trackball also gets the parent's world
  // rotation, found at size - 2 as in ParentWorldMatrix.
  CoNodeGetWorldRotationIndex(database, path, CoSelectionGetPathSize(path) - 2, father);
  ChTrackballSetFatherRotation(trackball, father);
  return 1;
}

void CoEditorTrackballExpose(ChTrackballStruct* trackball) {
  // The trackball's application data must be its editor; with null data the call does nothing.
  auto* editor = static_cast<CoEditor*>(ChTrackballGetAppData(trackball));
  if (!editor) return;
  CoNode* node = CoSelectionGetCurrentNode(CoEditorGetDatabase(editor));
  // The node takes the angles before the redraw, because drawing sets the trackball up again from
  // the node's rotation; the other way round the new angles would be overwritten by the old ones.
  CoNodeSetRotation(node, trackball->rotation[0], trackball->rotation[1], trackball->rotation[2],
                    editor->autoKey, CoEditorGetCurrentFrame(editor));
  CoEditorCallExposeCallback(editor, 1, 1);
}

void CoEditorTrackballDraw(CoEditor* editor) {
  if (!editor || editor->view == CoEditorViewSchematic ||
      editor->editMode != CoEditorModeRotate)
    return;
  CoDatabase* database = CoEditorGetDatabase(editor);
  float x, y, z;
  if (CoSelectionGetNum(database) < 1 ||
      !CoNodeGetRotation(CoSelectionGetCurrentNode(database), &x, &y, &z))
    return;
  // Set up just before drawing, so the trackball sits on the current node even after a change of
  // selection or frame.
  if (CoEditorTrackballSetup(editor)) ChTrackballDraw(editor->trackball);
}

int32_t CoEditorTrackballHit(CoEditor* editor) {
  // The set-up comes first so that the test uses the current node's position now, not the one at
  // the last draw.
  if (!editor || !CoEditorTrackballSetup(editor)) return 0;
  return ChTrackballHit(editor->trackball, CoEditorGetCurrentCamera(editor));
}

void CoEditorSnap(CoEditor* editor, MathVector* point) {
  if (!editor || !point || editor->snapMode == 0) return;
  // One step serves all three axes. With a step of 10, 14 becomes 10, 15 becomes 20 and -15
  // becomes -20.
  const float step = editor->snapStep;
  // std::round takes halves away from zero on both sides of 0, -0.5 steps included.
  for (float* v : {&point->x, &point->y, &point->z}) *v = std::round(*v / step) * step;
}

int32_t CoEditorGetPointerWorld(CoEditor* editor, MathVector* point) {
  if (!editor || !point) return 0;
  const int32_t hit = ChCameraGetMouseWorld(CoEditorGetCurrentCamera(editor), point);
  // Snaps whether or not the lookup hit, so the point handed in may change on a miss; the result
  // tells the two apart.
  CoEditorSnap(editor, point);
  return hit;
}

void CoEditorAddSurfaceOffset(CoNode* node, MathMatrix matrix) {
  const CoSurface* surface = CoSurfaceGet(node);
  if (!surface || !matrix) return;
  // Borrows the graphics matrix stack to do the multiplication; the push and pop leave the current
  // matrix as it was.
  pushmatrix();
  loadmatrix(matrix);
  // In IRIS GL, translate applies before the loaded matrix, so the offset is measured along the
  // matrix's own axes and turns and scales with them.
  translate(CoSurfaceGetAttribute(surface, SURFACE_OFFSET_X),
            CoSurfaceGetAttribute(surface, SURFACE_OFFSET_Y), 0);
  getmatrix(matrix);
  popmatrix();
}

void CoEditorTransformPoint(const MathMatrix m, MathVector* p) {
  if (!m || !p) return;
  // The copy is needed because each result uses all three old coordinates while p is being
  // overwritten.
  const MathVector q = *p;
  // Row vector times matrix, with no division by w, so it suits matrices that turn, scale and move
  // but not projections. With no turn and m[3] = (5, 0, 0), the point (1, 2, 3) becomes (6, 2, 3).
  p->x = q.x * m[0][0] + q.y * m[1][0] + q.z * m[2][0] + m[3][0];
  p->y = q.x * m[0][1] + q.y * m[1][1] + q.z * m[2][1] + m[3][1];
  p->z = q.x * m[0][2] + q.y * m[1][2] + q.z * m[2][2] + m[3][2];
}

void CoEditorInvertMatrix(const MathMatrix matrix, MathMatrix inverse) {
  if (!matrix || !inverse) return;
  // The identity is its own inverse, so nodes right below the root are spared the inversion and
  // its rounding.
  if (MathMatrixIsIdentity(matrix)) {
    MathMatrixCopy(matrix, inverse);
  } else {
    MathMatrixInvert(matrix, inverse);
  }
}
