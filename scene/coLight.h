// The light node (type CO_NODE_LIGHT): an animated switch, a position with a motion path
// timed by "speed", a rotation in degrees, a colour and an intensity in percent, a spread in
// degrees (a spot light at 90 or less, lighting all round above) and a spot falloff in
// percent. When the scene is lit, the drawing traversal binds every light that is on as one of
// the graphics library's eight light sources, at the node's origin and shining along its -Z.
// In the 3D views it draws as a star of rays with a sphere in its colour and, for a spot, a
// cone.
//
// Every function does nothing, or returns 0, 0.0 or null, for a null or foreign node or
// record.
#pragma once

#include <cstdint>

#include "channels/chPath.h"
#include "channels/channel.h"
#include "channels/math.h"
#include "scene/coDatabase.h"
#include "scene/coNode.h"

struct CoLight {
  ChannelStruct* enable;     // on while above 0
  ChannelStruct* position;   // "x", "y", "z", then "speed"
  ChannelStruct* rotation;   // degrees
  ChannelStruct* colour;     // "r", "g", "b", percent
  ChannelStruct* intensity;  // percent
  ChannelStruct* spread;     // degrees, 0..180
  ChannelStruct* falloff;    // percent
  ChannelStruct* speed;      // the path's timing channel, a child of position
  ChPathStruct* path;        // "position"
};

// Attribute codes; the switch has none (CoLightSetActive, CoLightIsActive).
enum : int32_t {
  CO_LIGHT_POSITION_X = 0,
  CO_LIGHT_POSITION_Y,
  CO_LIGHT_POSITION_Z,
  CO_LIGHT_ROTATION_X,
  CO_LIGHT_ROTATION_Y,
  CO_LIGHT_ROTATION_Z,
  CO_LIGHT_INTENSITY,
  CO_LIGHT_COLOUR_R,
  CO_LIGHT_COLOUR_G,
  CO_LIGHT_COLOUR_B,
  CO_LIGHT_SPREAD,
  CO_LIGHT_FALLOFF,
  CO_LIGHT_ATTRIBUTES
};

// Installs the light kind's entry points into the scene drawing traversal, which binds the
// scene's lights through them; called once when the program sets up its scene kinds.
void CoLightInitialize();

// A new light at (100, 0, 500), on, white at full intensity, lighting all round; null when it
// cannot be made.
CoNode* CoLightAllocate(CoDatabase* database, const char* name);
CoLight* CoLightGet(CoNode* node);

// Sets the code's channel, keyed at the frame when setKey is nonzero. In motion-path mode a
// position code hands the whole position to the node's setPosition slot, so a key goes to the
// path.
void CoLightSetAttribute(CoLight* light, int32_t code, float value, int32_t setKey, float frame);
float CoLightGetAttribute(CoLight* light, int32_t code);

void CoLightSetActive(CoLight* light, int32_t on, int32_t setKey, float frame);
int32_t CoLightIsActive(CoLight* light);

void CoLightGetColour(CoLight* light, float rgb[3]);
void CoLightGetPosition(CoLight* light, float xyz[3]);
void CoLightGetRotation(CoLight* light, float xyz[3]);
float CoLightGetIntensity(CoLight* light);
// The spot's cut-off: the spread when it is at most 90 degrees, else 180 (not a spot).
float CoLightGetSpreadAngle(CoLight* light);
// The falloff of a spot, 0 for a light that is not one.
float CoLightGetFalloff(CoLight* light);

// Defines light source `index` (1 to 8) from the light under the current matrix and binds it:
// the node's origin is the light's place and its -Z axis the spot's direction. Nothing for a
// light that is off or an index outside 1 to 8.
void CoLightBind(CoLight* light, int32_t index);
