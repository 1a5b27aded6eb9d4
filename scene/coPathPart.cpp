// The motion-path parts shared by axis and light nodes.
#include "scene/coPathPart.h"

#include "channels/chPathDisplay.h"
#include "platform/irisgl/gl.h"

// A result of 1 means the part code is known, not that anything moved: the spline gives it, and so
// does an icon whose node has no setPosition slot. Only the icon uses setKey.
int32_t CoPathPartSetPosition(CoNode* node, ChPathStruct* path, ChannelStruct* speed, float x,
                              float y, float z, const CoPickRecord* part, int32_t setKey,
                              float frame) {
  if (!node || !path || !part) return 0;
  switch (part->part) {
    case CO_PART_ICON:
      if (node->node3D && node->node3D->setPosition)
        node->node3D->setPosition(node, x, y, z, setKey, frame);
      return 1;
    case CO_PART_PATH_SPLINE:
      return 1;
    case CO_PART_PATH_HANDLE: {
      const float point[3] = {x, y, z};
      ChPathMoveByIndex(path, part->handle, part->key, point);
      // Runs after the move, so that whatever the callback derives from the path sees the new
      // point.
      ChCallUpdateCallback(speed, frame);
      return 1;
    }
    default:
      return 0;
  }
}

int32_t CoPathPartGetPosition(CoNode* node, ChPathStruct* path, float* x, float* y, float* z,
                              const CoPickRecord* part) {
  if (!node || !path || !part || !x || !y || !z) return 0;
  switch (part->part) {
    case CO_PART_ICON:
      // Without the slot the result is still 1, and x, y and z keep the caller's values.
      if (node->node3D && node->node3D->getPosition) node->node3D->getPosition(node, x, y, z);
      return 1;
    case CO_PART_PATH_SPLINE:
      *x = *y = *z = 0;
      return 1;
    case CO_PART_PATH_HANDLE: {
      if (part->handle == -1 || part->key == -1) return 0;
      // Preset, so the outputs are zero wherever the lookup writes nothing.
      float point[3] = {0, 0, 0};
      ChPathKeyGetPosByIndex(path, part->handle, part->key, point);
      *x = point[0];
      *y = point[1];
      *z = point[2];
      return 1;
    }
    default:
      return 0;
  }
}

int32_t CoPathPartDelete(ChPathStruct* path, const CoPickRecord* part) {
  if (!path || !part || part->part != CO_PART_PATH_HANDLE || part->handle == -1 ||
      part->key == -1)
    return 0;
  // The key index alone selects what goes; the handle was only tested against -1.
  ChPathKeyStruct* key = ChPathGetKeyByIndex(path, part->key);
  if (!key) return 0;
  ChPathRemoveKey(path, &key);
  return 1;
}

// The three outputs are written only when the result is 1; on 0 they keep what the caller had.
int32_t CoPathPartGetMotionPath(CoNode* node, ChPathStruct* path, const CoPickRecord* part,
                                ChPathStruct** out, int32_t* handle, int32_t* keyIndex) {
  if (!path || !part || !out || !handle || !keyIndex || !CoNodeGetMotionPathMode(node)) return 0;
  if (part->part == CO_PART_PATH_SPLINE) {
    *out = path;
    *handle = -1;
    *keyIndex = -1;
    return 1;
  }
  if (part->part == CO_PART_PATH_HANDLE && part->handle != -1 && part->key != -1) {
    *out = path;
    *handle = part->handle;
    *keyIndex = part->key;
    return 1;
  }
  return 0;
}

void CoPathPartDraw(ChCameraStruct* camera, CoNode* node, ChPathStruct* path,
                    const MathMatrix world) {
  if (!node || !path || !CoNodeGetMotionPathMode(node)) return;
  ChPathSetSelected(path, CoNodeCompareFlag(node, SELECTED) ? 1 : 0);
  ChPathSetTransform(path, world);
  linesmooth(CoSmoothLines);
  // Smoothed lines carry their edge coverage in alpha, so they need alpha blending to look smooth.
  // Afterwards plain overwriting and unsmoothed lines are set outright; the caller's earlier
  // settings are not saved.
  blendfunction(BF_SA, BF_MSA);
  ChPathDraw(path, camera, 1, CoNodeCompareFlag(node, HANDLES));
  blendfunction(BF_ONE, BF_ZERO);
  linesmooth(0);
}

// On a miss the pick record stays untouched, so callers must test the result before reading it.
int32_t CoPathPartPick(ChCameraStruct* camera, CoNode* node, ChPathStruct* path,
                       const MathMatrix world, CoPickRecord* part) {
  if (!camera || !node || !path || !part || !CoNodeGetMotionPathMode(node) ||
      ChPathGetSize(path) <= 0)
    return 0;
  // Set here as well as in drawing, so a pick does not depend on the path having been drawn first
  // with the same matrix.
  ChPathSetTransform(path, world);
  // The path's picks load the camera's matrix; the caller's comes back afterwards.
  pushmatrix();
  int32_t handle = -1, key = -1, hit = 0;
  // Handles are tried before the spline: where both lie under the cursor, the curve would
  // otherwise take the pick and the key could not be grabbed.
  if (ChPathHandlesPick(path, camera, 1, &handle, &key)) {
    part->part = CO_PART_PATH_HANDLE;
    part->handle = handle;
    part->key = key;
    hit = 1;
  } else if (ChPathPick(path, camera)) {
    part->part = CO_PART_PATH_SPLINE;
    part->handle = -1;
    part->key = -1;
    hit = 1;
  }
  // Hit and miss both pass here, and the early return comes before the push, so the matrix stack
  // stays balanced.
  popmatrix();
  return hit;
}
