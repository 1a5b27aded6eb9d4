// The motion-path side of the node kinds whose position runs along a path (axes and lights):
// the picked parts they share (0 the node's icon, 1 a key or tangent handle of the path, 2 the
// path's spline), moving, reading and deleting those parts, and drawing and picking the path in
// the 3D views. The kinds keep the path, its timing channel "speed" and the position channels.
#pragma once

#include <cstdint>

#include "channels/chCamera.h"
#include "channels/chPath.h"
#include "channels/math.h"
#include "scene/coNode.h"

// Part codes of a picked path node.
enum : int32_t {
  CO_PART_ICON = 0,
  CO_PART_PATH_HANDLE = 1,
  CO_PART_PATH_SPLINE = 2,
};

// Smooth lines with the smoother filter, as the kinds draw their icons and paths.
constexpr int32_t CoSmoothLines = 3;

// setPositionPart for a path node: the icon moves through the node's setPosition slot, the
// spline does not move, a handle moves on the path and the position follows the path at the
// frame (through speed's update callback). 0 for a null path or part and other part codes.
int32_t CoPathPartSetPosition(CoNode* node, ChPathStruct* path, ChannelStruct* speed, float x,
                              float y, float z, const CoPickRecord* part, int32_t setKey,
                              float frame);
// getPositionPart: the icon reads the node's getPosition slot, the spline (0, 0, 0), a handle
// its place on the path (0 when its handle or key index is -1).
int32_t CoPathPartGetPosition(CoNode* node, ChPathStruct* path, float* x, float* y, float* z,
                              const CoPickRecord* part);
// deletePart: removes the picked handle's key from the path, whichever handle was picked.
int32_t CoPathPartDelete(ChPathStruct* path, const CoPickRecord* part);
// getMotionPath: only in motion-path mode; the spline gives the path with handle and key -1.
int32_t CoPathPartGetMotionPath(CoNode* node, ChPathStruct* path, const CoPickRecord* part,
                                ChPathStruct** out, int32_t* handle, int32_t* keyIndex);
// Draws the path of a node in motion-path mode under the world matrix, selected with the
// node, its keys and handles shown while the node carries HANDLES.
void CoPathPartDraw(ChCameraStruct* camera, CoNode* node, ChPathStruct* path,
                    const MathMatrix world);
// Tries, in motion-path mode and with keys on the path, the path's handles and then its
// spline; 1 with the part filled on a hit.
int32_t CoPathPartPick(ChCameraStruct* camera, CoNode* node, ChPathStruct* path,
                       const MathMatrix world, CoPickRecord* part);
