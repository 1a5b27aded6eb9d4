// The face-list node (type CO_NODE_FACELIST): a list of planar faces of the geometry library
// with an animated uniform scale, material and pixel accuracy. It draws its faces lit or flat,
// textured by the texture node below it, outlines them when selected, picks them one by one
// and keeps them in its Specifics block. Its twin for polyhedra is in coPHedraList.h.
//
// Every function does nothing, or returns 0, 0.0, -1 or null as stated, for a null or foreign
// node or record, or an unknown attribute code.
#pragma once

#include <cstdint>

#include "scene/coDatabase.h"
#include "scene/coNode.h"

struct ChannelStruct;
struct geFace;

struct CoFaceList {
  int32_t count;                // faces held
  geFace** items;               // owned, null while empty
  ChannelStruct* scaling;       // uniform scale, percent
  ChannelStruct* material;      // the material group
  ChannelStruct* shininess;     // percent
  ChannelStruct* specular;      // "r", "g", "b", percent
  ChannelStruct* ambient;
  ChannelStruct* diffuse;
  ChannelStruct* transparency;  // percent, 0 opaque
  ChannelStruct* pixelAccuracy; // target size in pixels of the adaptive subdivision
  int32_t image;                // an image identifier kept for the application
  int32_t layer;                // the layer the node is bound to, -1 none
  int32_t screenSubdiv;         // 1: the final render subdivides to the pixel accuracy
};

// Attribute codes, shared with the polyhedra list.
enum : int32_t {
  CO_GEOMETRY_SHININESS = 0,
  CO_GEOMETRY_DIFFUSE_R = 1,
  CO_GEOMETRY_DIFFUSE_G = 2,
  CO_GEOMETRY_DIFFUSE_B = 3,
  CO_GEOMETRY_SPECULAR_R = 4,
  CO_GEOMETRY_SPECULAR_G = 5,
  CO_GEOMETRY_SPECULAR_B = 6,
  CO_GEOMETRY_AMBIENT_R = 7,
  CO_GEOMETRY_AMBIENT_G = 8,
  CO_GEOMETRY_AMBIENT_B = 9,
  CO_GEOMETRY_TRANSPARENCY = 10,
  CO_GEOMETRY_PIXEL_ACCURACY = 11,
};

// A new empty face list; null when it cannot be made.
CoNode* CoFaceListAllocate(CoDatabase* database, const char* name);
CoFaceList* CoFaceListGet(CoNode* node);

// Appends faces, which the list takes over (and disposes at once when it cannot grow).
void CoFaceListAddOneFace(CoNode* node, geFace* face);
void CoFaceListAddListFaces(CoNode* node, geFace** faces, int32_t n);

void CoFaceListSetImage(CoFaceList* list, int32_t image);
void CoFaceListSetLayer(CoFaceList* list, int32_t layer);
int32_t CoFaceListGetLayer(const CoFaceList* list);  // -1 for null
int32_t CoFaceListGetRenderScreenSubdiv(const CoFaceList* list);
void CoFaceListSetRenderScreenSubdiv(CoFaceList* list, int32_t on);

// Sets the code's channel, keying it at the frame when autoKey is non-zero.
void CoFaceListSetAttribute(CoFaceList* list, int32_t code, float value, int32_t autoKey,
                            float frame);
float CoFaceListGetAttribute(CoFaceList* list, int32_t code);

// Defines material 1 from the list's specular, ambient and diffuse colours, shininess and
// transparency; the faces bind it.
void CoFaceListDefineMaterial(CoFaceList* list);
