// How a surface node shows its layer: the layer services the application installs (the
// layer's shadow buffer, the crop box of its picture and the notice that a consumer took the
// picture), the surface's lighting material, and the operation slots through which the scene
// traversal draws, renders and picks a surface and a shadow node makes it draw its layer's
// shadow. A surface draws either through textures (the texture cache, when the node is flagged
// for textured drawing) or straight from the picture's pixels with the patch functions.
//
// Every slot does nothing (pick answers 0) for a node without a surface record.
#pragma once

#include <cstdint>

#include "channels/math.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"

// Node flags read by the drawing, set by the application.
constexpr int32_t CoSurfaceTextured = 0x80;  // draw through textures
constexpr int32_t CoSurfaceMatte = 0x200;    // the surface's layer has a matte

// Packed outline colours by node state: current, selected, other.
constexpr uint32_t CoSurfaceOutlineCurrent = 0xff00ffff;
constexpr uint32_t CoSurfaceOutlineSelected = 0xffffffff;
constexpr uint32_t CoSurfaceOutlineOther = 0xff000000;

// The shadow request a shadow node hands to a surface's shadow slots.
struct CoShadowInfo {
  float alpha;       // the shadow's transparency, 0 to 1
  uint32_t colour;   // packed shadow colour; its alpha byte the opacity (1 - alpha) x 255.5
  uint32_t outline;  // packed outline colour
  int32_t layer;     // the layer whose shadow buffer is drawn, -1 the surface's own
};

// Layer services (the function types are the surface state's). The installed functions are
// kept in the surface state and ignored before CoSurfaceInitialize.
void CoSurfaceSetShadowBufferCallback(CoSurfaceShadowBufferFunction function);
void CoSurfaceGetCropLayerCallback(CoSurfaceCropFunction crop, CoSurfaceLoadedFunction loaded);
// The installed function's answer; null without one.
uint8_t* CoSurfaceGetShadowBuffer(int32_t layer);
// The installed function's answer; without one the whole frame and 1.
int32_t CoSurfaceGetCropLayer(int32_t layer, int32_t withShadow, int32_t load, int32_t* x0,
                              int32_t* y0, int32_t* x1, int32_t* y1);
void CoSurfaceLayerSetLoaded(int32_t layer, int32_t shadow);

// Defines material 1 from the surface's specular and ambient colours and shininess and binds
// it; the release unbinds it and lets the colour drive drawing again.
void CoSurfaceDefineMaterial(CoSurface* surface);
void CoSurfaceUndefineMaterial(CoNode* node);

// Fills the node's layer, draw, render, shadow and pick slots with the surface's drawing.
void CoSurfaceDrawSetSlots(CoNode* node);
