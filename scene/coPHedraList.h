// The polyhedra-list node (type CO_NODE_PHLIST): the face list's twin (coFaceList.h) for
// polyhedra of the geometry library. It differs in its black ambient colour, in skipping its
// drawing when invisible, in generating cylinder texture coordinates per polyhedron, in
// showing a bounding box when selected, and in drawing shadows for a shadow node below it.
#pragma once

#include <cstdint>

#include "scene/coDatabase.h"
#include "scene/coFaceList.h"
#include "scene/coNode.h"

struct ChannelStruct;
struct gePHedron;

struct CoPHList {
  int32_t count;
  gePHedron** items;
  ChannelStruct* scaling;
  ChannelStruct* material;
  ChannelStruct* shininess;
  ChannelStruct* specular;
  ChannelStruct* ambient;
  ChannelStruct* diffuse;
  ChannelStruct* transparency;
  ChannelStruct* pixelAccuracy;
  int32_t image;
  int32_t layer;
  int32_t screenSubdiv;
};

CoNode* CoPHListAllocate(CoDatabase* database, const char* name);
CoPHList* CoPHListGet(CoNode* node);

void CoPHListAddOnePolyhedron(CoNode* node, gePHedron* polyhedron);
void CoPHListAddListPolyhedra(CoNode* node, gePHedron** polyhedra, int32_t n);
// Disposes the polyhedra held, then appends the new ones.
void CoPHListSetListPolyhedra(CoNode* node, gePHedron** polyhedra, int32_t n);

void CoPHListSetImage(CoPHList* list, int32_t image);
void CoPHListSetLayer(CoPHList* list, int32_t layer);
int32_t CoPHListGetLayer(const CoPHList* list);
int32_t CoPHListGetRenderScreenSubdiv(const CoPHList* list);
void CoPHListSetRenderScreenSubdiv(CoPHList* list, int32_t on);

// Attribute codes as for the face list (CO_GEOMETRY_...).
void CoPHListSetAttribute(CoPHList* list, int32_t code, float value, int32_t autoKey,
                          float frame);
float CoPHListGetAttribute(CoPHList* list, int32_t code);

void CoPHListDefineMaterial(CoPHList* list);
