// Planar faces: flat shapes in the z = 0 plane bounded by outline curves and hole curves,
// with a material and a shading switch. A face samples its curves, triangulates them and
// keeps the result as a triangle mesh until its shape changes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "channels/crv.h"
#include "channels/math.h"
#include "render/geTMesh.h"

struct geFace {
  CurveStruct** curves;  // the outlines, then the holes from index numOutlines
  int32_t numOutlines;
  int32_t numHoles;
  int32_t info;          // BEING_EDITED, BEING_BUILT
  int32_t* curveIds;     // parallel to curves
  int32_t lastId;        // -1 for none; ids are never reused within a face
  MathVector normal;
  int32_t material;      // low 16 bits: the graphics material
  int32_t useShading;
  int32_t capacity;      // of curves and curveIds
  geTMesh* mesh;         // null until first drawn
};

geFace* geFaceCreate(int32_t capacity);
void geFaceDispose(geFace* face);
geFace* geFaceCopy(const geFace* face);
// The block up to "FaceEnd"; null for a block it cannot read or one of no curves, freeing what
// it made.
geFace* geFaceRead(FILE* file);
void geFaceWrite(FILE* file, const geFace* face);

geFace* geFaceBeginNew();
void geFaceEndNew(geFace* face);
void geFaceBeginEdit(geFace* face);
void geFaceEndEdit(geFace* face);
// The face owns the curve (or its copy with copyFlag); the new id, or -1.
int32_t geFaceAddCurve(geFace* face, CurveStruct* curve, int32_t holeFlag, int32_t copyFlag);
void geFaceDeleteCurve(geFace* face, int32_t id);
void geFaceAddInfo(geFace* face, int32_t bits);
void geFaceSetMaterial(geFace* face, int32_t material);
void geFaceUseShading(geFace* face, int32_t on);
void geFaceChangeSubDiv(geFace* face, int32_t mode, float value);

void geFaceRender(geFace* face, int32_t texgenOn, int32_t forceNormal);
void geFaceRenderAccurate(geFace* face, int32_t texgenOn, int32_t forceNormal);
void geFaceRenderOutline(geFace* face);

// The normal of the first triangle of the mesh whose sides are all longer than 1e-6, into
// the face and its mesh.
void geFaceComputeNormal(geFace* face);
// Triangulates the face into a new mesh, or null.
geTMesh* geFaceGenerateTMesh(geFace* face);
// The triangulation driver: 1 when the collection below holds the face's strips.
int32_t geFaceTriangulate(geFace* face);

// The triangulation's collection: vertices with their tags and the strips counted.
struct geFaceCollection {
  int32_t count;
  int32_t strips;
  int32_t capacity;
  MathVector* vertices;
  int32_t* tags;
};
extern geFaceCollection geFaceTriangles;
// Releases the collection's arrays.
void geFaceCollectionRelease();
// Attempts of the triangulation driver.
constexpr int32_t geFaceTriangulateAttempts = 10;
