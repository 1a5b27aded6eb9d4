// The texture node (type CO_NODE_TEXTURE): placed below a face or polyhedra list, it maps one
// layer's picture onto that geometry. It keeps the layer shown and how texture coordinates
// are made; the axes above it place the projection. It draws nothing itself and is never
// picked. At draw time the geometry finds its texture with CoTextureFindOne, which loads the
// layer's picture (or its shadow matte) through the texture cache and prepares the cache
// entry's matrices; the geometry then calls CoTextureSetCoordinates, draws (generating
// cylinder coordinates with CoTextureGenCoordinates) and ends with CoTextureResetCoordinates.
//
// Every function does nothing, or returns 0, 0.0 or null, for a null or foreign node, record
// or entry.
#pragma once

#include <cstdint>
#include <cstdio>

#include "channels/chIO.h"
#include "channels/math.h"
#include "scene/coDatabase.h"
#include "scene/coNode.h"
#include "scene/coTextureCache.h"

struct CoTexture {
  int32_t layer;         // layer shown, -1 none
  int32_t ctype;         // coordinate type, below
  void* image;           // the layer's 32-bit picture, handed over by setImages
  int32_t imageReload;   // reload bits: 1 the frame, 2 field 0, 4 field 1
  int32_t shadowReload;  // the same for the layer's shadow matte
};

// Coordinate types.
enum : int32_t {
  CO_TEXTURE_PLANE = 0,       // generated from two planes through the node's frame
  CO_TEXTURE_REFLECTION = 1,  // generated as a sphere map
  CO_TEXTURE_UV = 2,          // the geometry's own per-vertex coordinates
  CO_TEXTURE_CYLINDER = 3,    // per vertex, around the Y axis of a cylinder frame
};

// The coordinate types by name, as the scene file writes them.
extern const ChFlagTableEntry CoTextureCtypeNames[5];

// A new texture node showing no layer, with reflection coordinates; null when it cannot be
// made.
CoNode* CoTextureAllocate(CoDatabase* database, const char* name);
CoTexture* CoTextureGet(CoNode* node);

void CoTextureSetCtype(CoTexture* texture, int32_t ctype);
// CO_TEXTURE_UV for a null record.
int32_t CoTextureGetCtype(const CoTexture* texture);
// The node has no animated attributes: setting does nothing, reading gives 0.0.
void CoTextureSetAttribute(CoTexture* texture, int32_t code, float value, int32_t setKey,
                           float frame);
float CoTextureGetAttribute(CoTexture* texture, int32_t code);

// Defines material 1 as white and binds it, the colour no longer feeding the material, so
// that lit textured geometry shows the texture's own colours; the release unbinds it.
void CoTextureDefineMaterial(CoTexture* texture);
void CoTextureUndefineMaterial(CoTexture* texture);

// The first texture node below `node` (depth first in child order, the node itself left out)
// that is not HIDDEN; hidden ones are passed over but their children are searched. Loads its
// layer's picture, or with `shadow` the shadow matte of `shadowLayer` (the node's layer when
// negative), for the frame (field -1) or one field, and prepares the entry's matrices from the
// texture node's frame relative to `node`. Null when there is no such node or nothing loads.
CoTextureEntry* CoTextureFindOne(CoNode* node, int32_t field, int32_t ignored, int32_t shadow,
                                 int32_t shadowLayer);
// The layer of the texture CoTextureFindOne would find into layers[0]: 1, or 0 when there is
// none.
int32_t CoTextureFindOneGetLayers(CoNode* node, int32_t layers[2]);

// Sets up texture coordinates for the entry's coordinate type (the generation planes and the
// texture matrix) and reports how the geometry must give them: per vertex (UV and cylinder),
// per vertex from CoTextureGenCoordinates (cylinder), or as a sphere map. The three flags are
// 0 for a null entry.
void CoTextureSetCoordinates(CoTextureEntry* entry, int32_t* perVertex, int32_t* cylinder,
                             int32_t* sphere);
// Cylinder coordinates of n vertices into *coords (grown to n pairs when *capacity is short):
// s the angle about the cylinder's Y axis as a fraction of a turn, 0.5 on +X; t the height
// times the entry's T scale. The vertices are taken through the cylinder frame when there is
// one, which is then copied into `matrix`. *valid is 1 once coordinates were made. When the
// array cannot grow it is freed, *coords becomes null and *capacity 0.
void CoTextureGenCoordinates(CoTextureEntry* entry, const float (*vertices)[3], int32_t n,
                             float (**coords)[2], int32_t* capacity, int32_t* valid,
                             MathMatrix matrix);
// Switches the generation off and puts the texture matrix back as it was.
void CoTextureResetCoordinates(CoTextureEntry* entry);
