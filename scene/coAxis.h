// The axis node: the transform node of the scene graph (type CO_NODE_AXIS). It animates a
// position (with a motion path timed by the channel "speed"), a rotation in degrees and a
// scaling and shearing in percent; its matrix, what CoNodeGetMatrix gives for the node, is
// Shear x Scale x Rz x Ry x Rx x Translate for row vectors: a point is sheared, scaled,
// rotated about Z, Y and X, then moved. It draws as an axis icon 80 units long in its own
// space and, in motion-path mode, draws its path.
//
// The matrix is cached and rebuilt only after a channel of the node changed; it is built on
// the graphics library's matrix stack, so a window must be current. Every function does
// nothing, or returns 0, 0.0 or null, for a null or foreign node or record.
#pragma once

#include <cstdint>

#include "channels/chPath.h"
#include "channels/channel.h"
#include "channels/math.h"
#include "scene/coDatabase.h"
#include "scene/coNode.h"

struct CoAxis {
  ChannelStruct* group;     // the node's channel group, not owned
  ChannelStruct* position;  // "x", "y", "z", then "speed"
  ChannelStruct* rotation;  // degrees
  ChannelStruct* scaling;   // percent
  ChannelStruct* shearing;  // percent
  ChannelStruct* speed;     // the path's timing channel, a child of position
  ChPathStruct* path;       // "position"
  MathMatrix matrix;
  MathMatrix inverse;
  int32_t inverseDirty;     // matrix rebuilt since inverse was
};

// Attribute codes.
enum : int32_t {
  CO_AXIS_POSITION_X = 0,
  CO_AXIS_POSITION_Y,
  CO_AXIS_POSITION_Z,
  CO_AXIS_ROTATION_X,
  CO_AXIS_ROTATION_Y,
  CO_AXIS_ROTATION_Z,
  CO_AXIS_SCALING_X,
  CO_AXIS_SCALING_Y,
  CO_AXIS_SCALING_Z,
  CO_AXIS_SHEARING_X,
  CO_AXIS_SHEARING_Y,
  CO_AXIS_SHEARING_Z,
  CO_AXIS_ATTRIBUTES
};

// A new axis node with its channels, path, hooks and slots; null when it cannot be made.
CoNode* CoAxisAllocate(CoDatabase* database, const char* name);
CoAxis* CoAxisGet(CoNode* node);
// The position and the path's current position.
void CoAxisSetDefaultPosition(CoNode* node, float x, float y, float z);

// Sets the code's channel, keyed at the frame when setKey is nonzero. In motion-path mode a
// position code hands the whole position to the node's setPosition slot, so a key goes to the
// path.
void CoAxisSetAttribute(CoAxis* axis, int32_t code, float value, int32_t setKey, float frame);
float CoAxisGetAttribute(CoAxis* axis, int32_t code);

// Set the three values only when one differs, so that an unchanged value leaves the channels
// (and the cached matrix) alone.
void CoAxisSetPosition(CoAxis* axis, float x, float y, float z);
void CoAxisSetRotation(CoAxis* axis, float x, float y, float z);
void CoAxisSetScaling(CoAxis* axis, float x, float y, float z);
void CoAxisSetShearing(CoAxis* axis, float x, float y, float z);

void CoAxisGetMatrix(CoAxis* axis, MathMatrix matrix);
// Multiplies the graphics library's current matrix by the axis's.
void CoAxisMultMatrix(CoAxis* axis);
// The inverse of the matrix, the identity for a singular one.
void CoAxisGetInverse(CoAxis* axis, MathMatrix matrix);
