// The node operations that reach the node's kind through the slots of its 3D record, and the
// world matrices along selection paths.
#include <cmath>

#include "channels/math.h"
#include "platform/irisgl/gl.h"
#include "scene/coDatabase.h"
#include "scene/coNode.h"
#include "scene/coSelection.h"

namespace {

// Null for a null node and for one without a 3D record. Callers test this one result and then the
// slot, so a non-null record also proves that the node may be dereferenced.
const CoNode3D* Record(const CoNode* node) { return node ? node->node3D : nullptr; }

// The node must not be null. Callers get here after Record and the slot test have passed, so a
// node whose kind lacks the operation never wipes the z-buffer.
void ClearDepthIfAsked(const CoNode* node) {
  if (node->flags & CLEAR_DEPTH) zclear();
}

// The rotation the graphics library's rot() composes: angle in degrees about one axis, for
// row vectors.
void AxisRotation(float degrees, char axis, MathMatrix out) {
  // Worked case for row vectors: 90 degrees about z gives c = 0 and s = 1 up to rounding, so the
  // point (1, 0, 0) picks row 0 and lands on (0, 1, 0). About y the same point lands on (0, 0,
  // -1).
  const double a = double(degrees) * M_PI / 180.0;
  const float c = float(std::cos(a)), s = float(std::sin(a));
  MathMatrixIdentity(out);
  switch (axis) {
    case 'x': out[1][1] = c; out[1][2] = s; out[2][1] = -s; out[2][2] = c; break;
    case 'y': out[0][0] = c; out[0][2] = -s; out[2][0] = s; out[2][2] = c; break;
    default: out[0][0] = c; out[0][1] = s; out[1][0] = -s; out[1][1] = c; break;
  }
}

// m = r x m.
void MultiplyOnTheLeft(const MathMatrix r, MathMatrix m) { MathMatrixMult(r, m, m); }

// Also catches the index -1 that CoNodeGetWorldMatrix computes for a path of size 0.
bool PathIndexInRange(const CoDatabase* database, const CoSelectionPath* path, int32_t index) {
  return database && path && index >= 0 && index < CoSelectionGetPathSize(path);
}

}  // namespace

int32_t CoNodeGetLayers(CoNode* node, int32_t layers[2], int32_t* visible) {
  if (visible) *visible = 0;
  if (layers) layers[0] = layers[1] = -1;
  const CoNode3D* r = Record(node);
  // Without a layers array the slot is not called and the result is 0. A null visible is handed
  // on, so kinds must accept it.
  return r && r->getLayers && layers ? r->getLayers(node, layers, visible) : 0;
}

void CoNodeSetLayers(CoNode* node, int32_t first, int32_t count, const int32_t* layers) {
  const CoNode3D* r = Record(node);
  if (r && r->setLayers) r->setLayers(node, first, count, layers);
}

void CoNodeSetLayersBranch(CoNode* node, int32_t first, int32_t count, const int32_t* layers) {
  if (!node) return;
  // The recursion ends because the graph has no cycles. No MARKED test is made, so a node that
  // hangs under two groups of the branch gets its setLayers call twice, with the same arguments.
  for (int32_t i = CoNodeGetNumChildren(node) - 1; i >= 0; --i)
    CoNodeSetLayersBranch(CoNodeGetChild(node, i), first, count, layers);
  CoNodeSetLayers(node, first, count, layers);
}

void CoNodeSetImages(CoNode* node, int32_t first, int32_t count, void** images,
                     const int32_t* alphaFlags) {
  const CoNode3D* r = Record(node);
  if (r && r->setImages) r->setImages(node, first, count, images, alphaFlags);
}

void CoNodeGetMatrix(CoNode* node, MathMatrix matrix) {
  if (!matrix) return;
  // The slot receives an identity matrix, so a kind that writes only some elements still leaves a
  // complete matrix.
  MathMatrixIdentity(matrix);
  const CoNode3D* r = Record(node);
  if (r && r->getMatrix) r->getMatrix(node, matrix);
}

void CoNodeGetWorldMatrixIndex(CoDatabase* database, const CoSelectionPath* path, int32_t index,
                               MathMatrix matrix) {
  if (!matrix) return;
  MathMatrixIdentity(matrix);
  // A refused index leaves the plain identity, without the root's matrix.
  if (!PathIndexInRange(database, path, index)) return;
  // The root is applied here, apart from the path. For index 1 the product grows from R to M0 x R
  // to M1 x M0 x R, so a row-vector point passes through the deepest node's matrix first and the
  // root's last.
  CoNodeGetMatrix(CoDatabaseGetRoot(database), matrix);
  MathMatrix local;
  for (int32_t i = 0; i <= index; ++i) {
    CoNodeGetMatrix(CoSelectionGetNodeFromPath(path, i), local);
    MultiplyOnTheLeft(local, matrix);
  }
}

void CoNodeGetWorldRotationIndex(CoDatabase* database, const CoSelectionPath* path,
                                 int32_t index, MathMatrix matrix) {
  if (!matrix) return;
  MathMatrixIdentity(matrix);
  if (!PathIndexInRange(database, path, index)) return;
  MathMatrix r;
  for (int32_t i = 0; i <= index; ++i) {
    float x, y, z;
    // The result needs no test: a node without the rotation slot yields zero angles, and its three
    // factors become identities. The root's own rotation is not included here, unlike in the world
    // matrix.
    CoNodeGetRotation(CoSelectionGetNodeFromPath(path, i), &x, &y, &z);
    // Multiplying x, then y, then z on the left builds Rz Ry Rx, so a point is turned about z
    // first. Swapping these steps changes the result whenever more than one angle is nonzero.
    AxisRotation(x, 'x', r);
    MultiplyOnTheLeft(r, matrix);
    AxisRotation(y, 'y', r);
    MultiplyOnTheLeft(r, matrix);
    AxisRotation(z, 'z', r);
    MultiplyOnTheLeft(r, matrix);
  }
}

void CoNodeGetWorldMatrix(CoDatabase* database, const CoSelectionPath* path, MathMatrix matrix) {
  CoNodeGetWorldMatrixIndex(database, path, CoSelectionGetPathSize(path) - 1, matrix);
}

void CoNodeGetCurrentWorldMatrix(CoDatabase* database, MathMatrix matrix) {
  CoNodeGetWorldMatrix(database, CoSelectionGetCurrentPath(database), matrix);
}

void CoNodeGetCurrentWorldPosition(CoDatabase* database, float position[3]) {
  if (!position) return;
  MathMatrix m;
  CoNodeGetCurrentWorldMatrix(database, m);
  // Row 3 holds the translation, because the origin (0, 0, 0, 1) times the matrix is that row.
  // When the matrix falls back to the identity the position is (0, 0, 0).
  for (int i = 0; i < 3; ++i) position[i] = m[3][i];
}

int32_t CoNodeDraw(ChCameraStruct* camera, CoNode* node, const MathMatrix matrix, int32_t style) {
  const CoNode3D* r = Record(node);
  if (!r || !r->draw) return 0;
  ClearDepthIfAsked(node);
  r->draw(camera, node, matrix, style);
  return 1;
}

int32_t CoNodeRender(ChCameraStruct* camera, CoNode* node, const MathMatrix matrix,
                     int32_t option, int32_t field) {
  const CoNode3D* r = Record(node);
  if (!r || !r->render) return 0;
  ClearDepthIfAsked(node);
  r->render(camera, node, matrix, option, field);
  return 1;
}

int32_t CoNodeDrawShadow(ChCameraStruct* camera, CoNode* node, const MathMatrix matrix,
                         int32_t mode, void* request) {
  const CoNode3D* r = Record(node);
  if (!r || !r->drawShadow) return 0;
  // The flag counts in shadow drawing too, so a node drawn by both passes clears the depth in
  // each.
  ClearDepthIfAsked(node);
  r->drawShadow(camera, node, matrix, mode, request);
  return 1;
}

int32_t CoNodeRenderShadow(ChCameraStruct* camera, CoNode* node, const MathMatrix matrix,
                           int32_t quick, int32_t field, void* request) {
  const CoNode3D* r = Record(node);
  if (!r || !r->renderShadow) return 0;
  ClearDepthIfAsked(node);
  r->renderShadow(camera, node, matrix, quick, field, request);
  return 1;
}

int32_t CoNodePick(ChCameraStruct* camera, CoNode* node, const MathMatrix matrix,
                   int32_t pickArgument, CoPickRecord* picked) {
  const CoNode3D* r = Record(node);
  if (!r || !r->pick) return 0;
  // The kind fills a record of its own when the caller gives none.
  CoPickRecord local;
  // Only the local record is reset. A caller's record reaches the slot with whatever it held
  // before.
  CoPickRecordReset(&local);
  CoPickRecord* out = picked ? picked : &local;
  const int32_t hit = r->pick(camera, node, matrix, pickArgument, out);
  // A miss keeps the earlier part, so lastPicked describes the latest hit and not the latest
  // attempt. The write goes through the node because r is a pointer to const.
  if (hit) CoPickRecordCopy(out, &node->node3D->lastPicked);
  return hit;
}

int32_t CoNodeGetLastPickedPart(const CoNode* node, CoPickRecord* picked) {
  const CoNode3D* r = Record(node);
  // Without a 3D record the caller's record is left untouched.
  if (!r) return 0;
  CoPickRecordCopy(&r->lastPicked, picked);
  return r->lastPicked.part != -1 ? 1 : 0;
}

namespace {

void ZeroThree(float* x, float* y, float* z) {
  if (x) *x = 0;
  if (y) *y = 0;
  if (z) *z = 0;
}

}  // namespace

int32_t CoNodeSetPosition(CoNode* node, float x, float y, float z, int32_t setKey, float frame) {
  const CoNode3D* r = Record(node);
  if (!r || !r->setPosition) return 0;
  r->setPosition(node, x, y, z, setKey, frame);
  return 1;
}

int32_t CoNodeGetPosition(CoNode* node, float* x, float* y, float* z) {
  // Zeroing comes before the slot test, so the outputs are defined even for a null node.
  ZeroThree(x, y, z);
  const CoNode3D* r = Record(node);
  if (!r || !r->getPosition) return 0;
  r->getPosition(node, x, y, z);
  return 1;
}

int32_t CoNodeSetRotation(CoNode* node, float x, float y, float z, int32_t setKey, float frame) {
  const CoNode3D* r = Record(node);
  if (!r || !r->setRotation) return 0;
  r->setRotation(node, x, y, z, setKey, frame);
  return 1;
}

int32_t CoNodeGetRotation(CoNode* node, float* x, float* y, float* z) {
  ZeroThree(x, y, z);
  const CoNode3D* r = Record(node);
  if (!r || !r->getRotation) return 0;
  r->getRotation(node, x, y, z);
  return 1;
}

int32_t CoNodeSetPositionPart(CoNode* node, float x, float y, float z, const CoPickRecord* part,
                              int32_t setKey, float frame) {
  const CoNode3D* r = Record(node);
  // The slot's own result is returned, whereas CoNodeSetPosition reports 1 merely because its slot
  // ran.
  return r && r->setPositionPart ? r->setPositionPart(node, x, y, z, part, setKey, frame) : 0;
}

int32_t CoNodeGetPositionPart(CoNode* node, float* x, float* y, float* z,
                              const CoPickRecord* part) {
  ZeroThree(x, y, z);
  const CoNode3D* r = Record(node);
  return r && r->getPositionPart ? r->getPositionPart(node, x, y, z, part) : 0;
}

int32_t CoNodeGetMotionPath(CoNode* node, const CoPickRecord* part, ChPathStruct** path,
                            int32_t* handle, int32_t* keyIndex) {
  const CoNode3D* r = Record(node);
  // When the slot is missing, path, handle and keyIndex keep what the caller had in them.
  return r && r->getMotionPath ? r->getMotionPath(node, part, path, handle, keyIndex) : 0;
}

void CoNodeScaleAnimation(CoNode* node, float x, float y, float z) {
  const CoNode3D* r = Record(node);
  if (r && r->scaleAnimation) r->scaleAnimation(node, x, y, z);
}

int32_t* CoNodeGetMotionPathPointer(CoNode* node) {
  // Points into the node's record, so it is valid only as long as that record, and a write through
  // it changes the mode at once.
  return node && node->node3D ? &node->node3D->motionPathMode : nullptr;
}

void CoNode3DSetSlots(CoNode* node, const CoNode3D& slots) {
  if (!node || !node->node3D) return;
  CoNode3D& record = *node->node3D;
  const int32_t mode = record.motionPathMode;
  const CoPickRecord picked = record.lastPicked;
  // The assignment overwrites the whole record, hence the two saved values. A default-built slots
  // carries mode 1 and part -1, which would otherwise turn a node in mode 0 back to 1 and forget
  // its pick. Any further per-node field added to CoNode3D has to be saved the same way.
  record = slots;
  record.motionPathMode = mode;
  record.lastPicked = picked;
}

void CoNodeSetMotionPathMode(CoNode* node, int32_t mode) {
  if (node && node->node3D) node->node3D->motionPathMode = mode;
}

int32_t CoNodeGetMotionPathMode(const CoNode* node) {
  const CoNode3D* r = Record(node);
  // 0 means either separate channels or no 3D record; CoNodeGetMotionPathPointer tells the two
  // apart.
  return r ? r->motionPathMode : 0;
}

int32_t CoNodeDeletePart(CoNode* node, const CoPickRecord* part, int32_t a, int32_t b) {
  const CoNode3D* r = Record(node);
  return r && r->deletePart ? r->deletePart(node, part, a, b) : 0;
}
