// The axis node: its channels and path, the cached transform, the hooks and the 3D slots.
#include "scene/coAxis.h"

#include <cmath>
#include <cstdlib>

#include "channels/chCamera.h"
#include "channels/chPath_io.h"
#include "channels/chUtils.h"
#include "channels/channel_io.h"
#include "channels/vector.h"
#include "platform/irisgl/gl.h"
#include "scene/coPathPart.h"

namespace {

// The icon's length in the node's own space, so that it follows scaling and shearing.
constexpr float IconSize = 80;
// Scale factors smaller than this become it (keeping the matrix invertible); smaller shear
// factors add no shear.
constexpr float SmallestFactor = 0.0001f;
// Packed colours put alpha in the top byte, then blue, green and red: 0xff00ffff is opaque with no
// blue and full green and red.
constexpr uint32_t Yellow = 0xff00ffff;
constexpr uint32_t White = 0xffffffff;
// The changed bit the matrix cache tests and clears on the node's channels.
constexpr int32_t MatrixChangedBit = 1;

// Setup and Copy hand the node over together with the Update callback, and it is read back from
// the group as client data. A record whose callback was registered for another node would
// therefore resolve to that node.
CoNode* NodeOf(const CoAxis* axis) {
  return static_cast<CoNode*>(ChGetClientData(axis->group));
}

int32_t InMotionPathMode(const CoAxis* axis) { return CoNodeGetMotionPathMode(NodeOf(axis)); }

// An index other than 0 or 1 gives z, so callers keep i within 0 to 2.
ChannelStruct* Component(ChannelStruct* vector, int32_t i) {
  return i == 0 ? ChVectorGetX(vector) : i == 1 ? ChVectorGetY(vector) : ChVectorGetZ(vector);
}

// Relies on the attribute codes running in threes in the same order as the groups array.
// CO_AXIS_SCALING_Y is 7: 7 / 3 = 2 picks scaling and 7 % 3 = 1 picks its y. A code out of range
// gives null, which the callers test.
ChannelStruct* AttributeLeaf(CoAxis* axis, int32_t code) {
  if (code < 0 || code >= CO_AXIS_ATTRIBUTES) return nullptr;
  ChannelStruct* groups[4] = {axis->position, axis->rotation, axis->scaling, axis->shearing};
  return Component(groups[code / 3], code % 3);
}

void Rebuild(CoAxis* axis, bool force) {
  // The changed bit is tested before force, so a forced rebuild clears it too. With the operands
  // swapped, the bit would survive and the next call would build the same matrix again.
  if (!ChCheckChanged(axis->group, MatrixChangedBit) && !force) return;
  float t[3], r[3], s[3], h[3];
  ChVectorGetCurrentValue(axis->position, t);
  ChVectorGetCurrentValue(axis->rotation, r);
  ChVectorGetCurrentValue(axis->scaling, s);
  ChVectorGetCurrentValue(axis->shearing, h);
  for (int i = 0; i < 3; ++i) {
    // Percent becomes a factor: 100 gives 1, and -50 gives -0.5, which mirrors. A scaling of 0
    // becomes 0.0001, and so does a tiny negative one, which loses its sign.
    s[i] = float(double(s[i]) * 0.01);
    h[i] = float(double(h[i]) * 0.01);
    if (std::fabs(s[i]) < SmallestFactor) s[i] = SmallestFactor;
  }
  // The matrix stack serves as a calculator here: the work happens on a pushed entry loaded with
  // the identity, so the caller's current matrix is neither used nor changed.
  pushmatrix();
  MathMatrixLoadIdentity();
  // Each call goes in front of the earlier ones, so the last one reaches a point first. With
  // position (10, 0, 0) and scaling 200, the point (1, 0, 0) is scaled to (2, 0, 0) and then moved
  // to (12, 0, 0).
  translate(t[0], t[1], t[2]);
  rot(r[0], 'x');
  rot(r[1], 'y');
  rot(r[2], 'z');
  scale(s[0], s[1], s[2]);
  if (std::fabs(h[0]) >= SmallestFactor || std::fabs(h[1]) >= SmallestFactor ||
      std::fabs(h[2]) >= SmallestFactor) {
    MathMatrix shear;
    MatrixGetShear(h[0], h[1], h[2], shear);
    multmatrix(shear);
  }
  // The result has to be read before popmatrix discards it.
  getmatrix(axis->matrix);
  popmatrix();
  // Only marks the inverse as stale; CoAxisGetInverse computes it when somebody asks, so nodes
  // that are merely drawn never pay for an inversion.
  axis->inverseDirty = 1;
}

void SetVector(ChannelStruct* vector, float x, float y, float z) {
  float now[3];
  ChVectorGetCurrentValue(vector, now);
  // The comparison is exact, without a tolerance. A NaN never equals itself, so it is written each
  // time.
  if (now[0] == x && now[1] == y && now[2] == z) return;
  const float v[3] = {x, y, z};
  ChVectorSetValue(vector, v);
}

void DrawIcon(CoNode* node) {
  // CURRENT is tested first, so a node that is both current and selected shows yellow.
  if (CoNodeCompareFlag(node, CURRENT)) {
    ChDrawAxisIcon(Yellow, Yellow, Yellow);
  } else if (CoNodeCompareFlag(node, SELECTED)) {
    ChDrawAxisIcon(White, White, White);
  } else {
    ChDrawAxis();
  }
}

// The channels follow their keys; in motion-path mode the path overrides the position keys.
void Update(ChannelStruct* channel, float frame) {
  // The callback is registered for the whole channel tree, but only the leaves are handled here;
  // groups pass through.
  if (!channel || ChIsGroup(channel)) return;
  // The keys are applied first and the path afterwards. This repeats for each child of position,
  // because the next child's own keys would otherwise overwrite its part of the point the path has
  // just set.
  ChUpdateMotion(channel, frame);
  CoNode* node = static_cast<CoNode*>(ChGetClientData(channel));
  CoAxis* axis = CoAxisGet(node);
  if (!axis || !CoNodeGetMotionPathMode(node) || ChGetFather(channel) != axis->position) return;
  float p[3] = {0, 0, 0};
  ChPathEvaluate(axis->path, frame, p);
  CoAxisSetPosition(axis, p[0], p[1], p[2]);
}

// Hooks.

void Setup(CoNode* node);

// Frees the record but not the node or its channel group, which the record doesn't own. Speed has
// no call of its own because it hangs under position. Clearing kindRecord makes CoAxisGet return
// null, so a second call does nothing.
void Dispose(CoNode* node) {
  CoAxis* axis = CoAxisGet(node);
  if (!axis) return;
  // The path lets go of its channels when it goes, so it goes first.
  ChPathDispose(&axis->path);
  ChDispose(&axis->position);
  ChDispose(&axis->rotation);
  ChDispose(&axis->scaling);
  ChDispose(&axis->shearing);
  std::free(axis);
  node->kindRecord = nullptr;
}

void Copy(CoNode* source, CoNode* copy) {
  CoAxis* from = CoAxisGet(source);
  if (!from || CoNodeGetType(copy) != CO_NODE_AXIS) return;
  // Setup gives the copy its own record, channels and path, and only contents are copied over
  // below. If it fails, the copy stays without a record and the hooks treat it as empty.
  Setup(copy);
  CoAxis* to = CoAxisGet(copy);
  if (!to) return;
  ChCopyInnars(from->position, to->position);
  ChCopyInnars(from->rotation, to->rotation);
  ChCopyInnars(from->scaling, to->scaling);
  ChCopyInnars(from->shearing, to->shearing);
  ChPathCopyInnards(from->path, to->path);
  // The copy is newer than any undo copy: the keys copied are the path's own, so that an undo
  // before the next backup leaves them.
  ChPathBackup(to->path);
  // The path is tied to the copy's own speed channel once its contents are in, so that the two
  // nodes are timed independently.
  ChPathSetTimingChannel(to->path, to->speed);
  // Registered again with the copy as client data, so that Update and NodeOf find the copy and not
  // the source.
  ChSetUpdateCallbackRec(to->group, Update, copy);
  MathMatrixCopy(from->matrix, to->matrix);
  MathMatrixCopy(from->inverse, to->inverse);
  // The flag travels with the matrices: an inverse that was stale in the source is still known to
  // be stale in the copy.
  to->inverseDirty = from->inverseDirty;
}

void Frame(CoNode* node, float frame) { ChCallUpdateCallback(CoNodeGetChannel(node), frame); }

// Writes the channel group first and the path second; Read depends on that order. A node without a
// channel has nothing to write and counts as success.
int32_t Write(CoNode* node, FILE* file) {
  CoAxis* axis = CoAxisGet(node);
  if (!axis || !file) return 0;
  if (!CoNodeGetChannel(node)) return 1;
  if (!ChSaveGroupAscii(file, CoNodeGetChannel(node))) return 0;
  return ChPathSaveOneAscii(file, axis->path) ? 1 : 0;
}

int32_t Read(CoNode* node, FILE* file) {
  CoAxis* axis = CoAxisGet(node);
  if (!axis || !file) return 0;
  if (!CoNodeGetChannel(node)) return 1;
  // The path is read only if the channels were. The backup and the rebuild below run even after a
  // failure, since some values may already have been stored.
  const int32_t ok = ChReadGroupAscii(file, CoNodeGetChannel(node)) &&
                     ChPathReadOneAscii(file, axis->path);
  // The node is newer than any undo copy: the keys read are the path's own, so that an undo
  // before the next backup leaves them.
  ChPathBackup(axis->path);
  // The channel reader stores values without marking them changed, so the cached matrix
  // is rebuilt from what was read.
  Rebuild(axis, true);
  return ok ? 1 : 0;
}

// A node left without its record (a copy that could not be set up) is the identity.
void GetMatrixSlot(CoNode* node, MathMatrix m) {
  if (CoAxis* axis = CoAxisGet(node)) {
    CoAxisGetMatrix(axis, m);
  } else {
    MathMatrixIdentity(m);
  }
}

void Draw(ChCameraStruct* camera, CoNode* node, const MathMatrix world, int32_t) {
  CoAxis* axis = CoAxisGet(node);
  if (!axis) return;
  linesmooth(CoSmoothLines);
  // Smoothed lines are blended by their alpha; the blend function and the smoothing are put back
  // after the icon, so that later drawing is opaque again.
  blendfunction(BF_SA, BF_MSA);
  pushmatrix();
  multmatrix(world);
  CoAxisMultMatrix(axis);
  // Applied after the node's own matrix, so the 80 units are measured in node space: a scaling of
  // 200 percent draws the icon 160 units long.
  scale(IconSize, IconSize, IconSize);
  DrawIcon(node);
  popmatrix();
  blendfunction(BF_ONE, BF_ZERO);
  linesmooth(0);
  // The path is drawn after popmatrix and given only the world matrix. Its points are positions of
  // the node, so the node's own transform must not be applied to them.
  CoPathPartDraw(camera, node, axis->path, world);
}

// The icon under the pointer, drawn in white through the camera's matrix.
int32_t PickIcon(ChCameraStruct* camera, CoAxis* axis, const MathMatrix world) {
  short buffer[50];
  MathMatrix view;
  // The camera is set up inside the pushed matrix, so the caller's matrix survives.
  pushviewport();
  pushmatrix();
  ChCameraSetup(camera);
  // The camera's matrix is saved before pick mode starts and loaded again inside it, so that the
  // icon is tested where the camera would show it.
  ChCameraGetMatrix(camera, view);
  ChCameraViewport(camera);
  picksize(10, 10);
  initnames();
  gflush();
  pick(buffer, 50);
  loadmatrix(view);
  // Only the number of hits is used, so the name's value doesn't matter. It must follow initnames,
  // which empties the name stack.
  loadname(1);
  multmatrix(world);
  CoAxisMultMatrix(axis);
  scale(IconSize, IconSize, IconSize);
  ChDrawAxisIcon(White, White, White);
  const int32_t hits = endpick(buffer);
  gflush();
  popmatrix();
  popviewport();
  return hits > 0 ? 1 : 0;
}

int32_t Pick(ChCameraStruct* camera, CoNode* node, const MathMatrix world, int32_t mode,
             CoPickRecord* part) {
  CoAxis* axis = CoAxisGet(node);
  if (!camera || !axis || !part) return 0;
  // With a nonzero mode the path parts are tried before the icon, so a part lying over the icon
  // wins. Mode 0 tests the icon alone.
  if (mode != 0 && CoPathPartPick(camera, node, axis->path, world, part)) return 1;
  if (!PickIcon(camera, axis, world)) return 0;
  part->part = CO_PART_ICON;
  return 1;
}

void SetPositionSlot(CoNode* node, float x, float y, float z, int32_t setKey, float frame) {
  CoAxis* axis = CoAxisGet(node);
  if (!axis) return;
  CoAxisSetPosition(axis, x, y, z);
  if (!setKey) return;
  // In motion-path mode a key on the position channels would be overridden by the path at the next
  // frame update, so the key goes into the path.
  if (CoNodeGetMotionPathMode(node)) {
    const float p[3] = {x, y, z};
    ChPathAddKey(axis->path, frame, p);
  } else {
    ChKey(axis->position, frame, 1);
  }
}

// Without a record the three outputs are left untouched, so the caller should set them beforehand.
void GetPositionSlot(CoNode* node, float* x, float* y, float* z) {
  CoAxis* axis = CoAxisGet(node);
  if (!axis) return;
  float p[3];
  ChVectorGetCurrentValue(axis->position, p);
  *x = p[0];
  *y = p[1];
  *z = p[2];
}

void SetRotationSlot(CoNode* node, float x, float y, float z, int32_t setKey, float frame) {
  CoAxis* axis = CoAxisGet(node);
  if (!axis) return;
  CoAxisSetRotation(axis, x, y, z);
  // No path drives the rotation, so its keys go to the channels in either mode.
  if (setKey) ChKey(axis->rotation, frame, 1);
}

void GetRotationSlot(CoNode* node, float* x, float* y, float* z) {
  CoAxis* axis = CoAxisGet(node);
  if (!axis) return;
  float r[3];
  ChVectorGetCurrentValue(axis->rotation, r);
  *x = r[0];
  *y = r[1];
  *z = r[2];
}

// This slot and the part slots below only find the record and pass its path on; 0 also stands for
// a node without a record.
int32_t SetPositionPartSlot(CoNode* node, float x, float y, float z, const CoPickRecord* part,
                            int32_t setKey, float frame) {
  CoAxis* axis = CoAxisGet(node);
  if (!axis) return 0;
  return CoPathPartSetPosition(node, axis->path, axis->speed, x, y, z, part, setKey, frame);
}

int32_t GetPositionPartSlot(CoNode* node, float* x, float* y, float* z, const CoPickRecord* part) {
  CoAxis* axis = CoAxisGet(node);
  if (!axis) return 0;
  return CoPathPartGetPosition(node, axis->path, x, y, z, part);
}

int32_t DeletePartSlot(CoNode* node, const CoPickRecord* part, int32_t, int32_t) {
  CoAxis* axis = CoAxisGet(node);
  return axis ? CoPathPartDelete(axis->path, part) : 0;
}

int32_t GetMotionPathSlot(CoNode* node, const CoPickRecord* part, ChPathStruct** path,
                          int32_t* handle, int32_t* keyIndex) {
  CoAxis* axis = CoAxisGet(node);
  return axis ? CoPathPartGetMotionPath(node, axis->path, part, path, handle, keyIndex) : 0;
}

// Positions and shears scale with the scene; rotations and scalings do not.
void ScaleAnimationSlot(CoNode* node, float x, float y, float z) {
  CoAxis* axis = CoAxisGet(node);
  if (!axis) return;
  const float factors[3] = {x, y, z};
  // Goes through x, y and z one by one instead of scaling the whole position group, which also
  // holds speed: timing must not change with the size of the scene.
  for (int i = 0; i < 3; ++i) {
    ChScaleValues(Component(axis->position, i), 0, factors[i]);
    ChScaleValues(Component(axis->shearing, i), 0, factors[i]);
  }
  // The path takes the same factors, so that it still agrees with the position channels.
  ChPathScale(axis->path, factors);
}

ChannelStruct* AddVector(ChannelStruct* group, const char* name, float value) {
  ChannelStruct* vector = ChVectorAllocate(name);
  if (!vector) return nullptr;
  ChSetFather(vector, group);
  ChSetDefaultValue(vector, value);
  ChSetValue(vector, value);
  return vector;
}

// Makes the record, its channels under the node's group and its path, and fills the node's
// type, hooks and slots. The node keeps no record when something cannot be made.
void Setup(CoNode* node) {
  ChannelStruct* group = CoNodeGetChannel(node);
  if (!node || !node->node3D || !group) return;
  // The zeroed record matters: path stays null when its allocation is skipped below, and the
  // failure test relies on that.
  CoAxis* axis = static_cast<CoAxis*>(std::calloc(1, sizeof(CoAxis)));
  if (!axis) return;
  axis->group = group;
  axis->position = AddVector(group, "position", 0);
  axis->speed = ChAllocate("speed");
  ChSetFather(axis->speed, axis->position);
  ChSetDefaultValue(axis->speed, 0);
  ChSetValue(axis->speed, 0);
  axis->rotation = AddVector(group, "rotation", 0);
  // 100 percent becomes the factor 1 in Rebuild; with the other vectors at 0, a new node is the
  // identity.
  axis->scaling = AddVector(group, "scaling", 100);
  axis->shearing = AddVector(group, "shearing", 0);
  if (axis->position && axis->speed)
    axis->path = ChPathAllocate("position", 3, axis->speed, CoNodeGetMotionPathPointer(node));
  // Type and record are set before the failure test because Dispose finds the record through
  // CoAxisGet, which needs both.
  node->type = CO_NODE_AXIS;
  node->kindRecord = axis;
  if (!axis->position || !axis->speed || !axis->rotation || !axis->scaling || !axis->shearing ||
      !axis->path) {
    // Without a position, speed has no parent that would free it, so it is disposed of separately.
    if (!axis->position) ChDispose(&axis->speed);
    Dispose(node);
    return;
  }
  ChPathSetPositionChannels(axis->path, ChVectorGetX(axis->position),
                            ChVectorGetY(axis->position), ChVectorGetZ(axis->position));
  ChSetCollapsedRec(group, 1);
  MathMatrixIdentity(axis->matrix);
  MathMatrixIdentity(axis->inverse);
  axis->inverseDirty = 0;
  // Done after all channels hang under the group, so that the recursion reaches each of them.
  ChSetUpdateCallbackRec(group, Update, node);

  node->disposeHook = Dispose;
  node->copyHook = Copy;
  node->frameHook = Frame;
  node->readSpecificsHook = Read;
  node->writeSpecificsHook = Write;
  // Slots not named here are left empty by the initializer.
  CoNode3DSetSlots(node, CoNode3D{.getMatrix = GetMatrixSlot,
                              .draw = Draw,
                              .pick = Pick,
                              .setPosition = SetPositionSlot,
                              .getPosition = GetPositionSlot,
                              .setRotation = SetRotationSlot,
                              .getRotation = GetRotationSlot,
                              .setPositionPart = SetPositionPartSlot,
                              .getPositionPart = GetPositionPartSlot,
                              .deletePart = DeletePartSlot,
                              .getMotionPath = GetMotionPathSlot,
                              .scaleAnimation = ScaleAnimationSlot});
}

}  // namespace

CoNode* CoAxisAllocate(CoDatabase* database, const char* name) {
  // The last argument asks for the 3D record, without which Setup returns early.
  CoNode* node = CoNodeAllocate(database, name, CO_NODE_AXIS, 1);
  if (!node) return nullptr;
  Setup(node);
  // Setup returns nothing; a null kindRecord is how its failure shows.
  if (!node->kindRecord) {
    CoNodeDispose(&node);
    return nullptr;
  }
  return node;
}

CoAxis* CoAxisGet(CoNode* node) {
  // The type is tested before the cast, since kindRecord holds a different structure for other
  // kinds of node.
  return node && node->type == CO_NODE_AXIS ? static_cast<CoAxis*>(node->kindRecord) : nullptr;
}

void CoAxisSetDefaultPosition(CoNode* node, float x, float y, float z) {
  CoAxis* axis = CoAxisGet(node);
  if (!axis) return;
  const float p[3] = {x, y, z};
  ChVectorSetValue(axis->position, p);
  ChPathSetCurrentValue(axis->path, p);
}

void CoAxisSetAttribute(CoAxis* axis, int32_t code, float value, int32_t setKey, float frame) {
  if (!axis) return;
  ChannelStruct* leaf = AttributeLeaf(axis, code);
  if (!leaf) return;
  // Works because the position codes are 0 to 2, so the code also serves as the index into p.
  // Setting code 1 to 5 at position (1, 2, 3) hands over (1, 5, 3).
  if (code <= CO_AXIS_POSITION_Z && InMotionPathMode(axis)) {
    float p[3];
    ChVectorGetCurrentValue(axis->position, p);
    p[code] = value;
    CoNodeSetPosition(NodeOf(axis), p[0], p[1], p[2], setKey, frame);
    return;
  }
  ChSetValue(leaf, value);
  // Keys this one component only; its two neighbours get no key.
  if (setKey) ChKey(leaf, frame, 1);
}

float CoAxisGetAttribute(CoAxis* axis, int32_t code) {
  if (!axis) return 0.0f;
  ChannelStruct* leaf = AttributeLeaf(axis, code);
  return leaf ? ChGetCurrentValue(leaf) : 0.0f;
}

void CoAxisSetPosition(CoAxis* axis, float x, float y, float z) {
  if (axis) SetVector(axis->position, x, y, z);
}
void CoAxisSetRotation(CoAxis* axis, float x, float y, float z) {
  if (axis) SetVector(axis->rotation, x, y, z);
}
void CoAxisSetScaling(CoAxis* axis, float x, float y, float z) {
  if (axis) SetVector(axis->scaling, x, y, z);
}
void CoAxisSetShearing(CoAxis* axis, float x, float y, float z) {
  if (axis) SetVector(axis->shearing, x, y, z);
}

void CoAxisGetMatrix(CoAxis* axis, MathMatrix matrix) {
  if (!axis || !matrix) return;
  Rebuild(axis, false);
  MathMatrixCopy(axis->matrix, matrix);
}

void CoAxisMultMatrix(CoAxis* axis) {
  if (!axis) return;
  Rebuild(axis, false);
  multmatrix(axis->matrix);
}

void CoAxisGetInverse(CoAxis* axis, MathMatrix matrix) {
  if (!axis || !matrix) return;
  // Must come before the flag is tested, since a rebuild is what sets it.
  Rebuild(axis, false);
  if (axis->inverseDirty) {
    if (MathMatrixIsIdentity(axis->matrix)) {
      MathMatrixIdentity(axis->inverse);
    } else {
      MathMatrixInvert(axis->matrix, axis->inverse);
    }
    axis->inverseDirty = 0;
  }
  MathMatrixCopy(axis->inverse, matrix);
}
