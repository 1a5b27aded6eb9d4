// The shadow node (type CO_NODE_SHADOW): placed below a surface, it casts that surface's
// shadow. It has no geometry of its own: when the scene walk draws, renders or picks it, it
// takes the nearest node above it on the walk that can draw a shadow (the caster) and has it
// draw its layer's shadow buffer in the shadow's colour and transparency. The axes between
// the caster and the shadow place the shadow.
//
// Every function does nothing, or returns 0, 0.0 or null, for a null or foreign node or
// record.
#pragma once

#include <cstdint>

#include "scene/coDatabase.h"
#include "scene/coNode.h"

struct ChannelStruct;

struct CoShadow {
  int32_t layer;                // layer whose shadow buffer is drawn, -1 the caster's own
  ChannelStruct* colour;        // "color" with "r", "g", "b", percent
  ChannelStruct* transparency;  // percent, 0 opaque
};

// Attribute codes.
enum : int32_t {
  SHADOW_RED = 0,
  SHADOW_GREEN = 1,
  SHADOW_BLUE = 2,
  SHADOW_TRANSPARENCY = 3,
};

// A new black, opaque shadow of the caster's own layer; null when it cannot be made.
CoNode* CoShadowAllocate(CoDatabase* database, const char* name);
CoShadow* CoShadowGet(CoNode* node);

// Sets the code's channel, keying it at the frame when key is non-zero.
void CoShadowSetAttribute(CoShadow* shadow, int32_t code, float value, int32_t key, float frame);
float CoShadowGetAttribute(CoShadow* shadow, int32_t code);

// Defines material 1 from the shadow's colour with alpha 1 - transparency and binds it; the
// release unbinds it.
void CoShadowDefineMaterial(CoShadow* shadow);
void CoShadowUndefineMaterial(CoShadow* shadow);
