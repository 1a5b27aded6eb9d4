// What the polyhedron readers promise of everything they return, checked on every result of
// the fuzz targets: each index names an entry of its array, and the normal and edge code can
// run on it.
#pragma once

#include <cstdint>

#include "render/gePHedron.h"
#include "render/gePHedronUtil.h"
#include "tests/fuzz/fuzz.h"

inline void FuzzCheckPolyhedron(gePHedron* ph, bool separators) {
  if (!ph) return;
  for (int32_t p = 0; p < ph->numPolygons; ++p) {
    const gePolygon* polygon = ph->polygons[p];
    if (!polygon || polygon->nvert < 3) FuzzFail("a polygon of fewer than three entries");
    for (int32_t k = 0; k < polygon->nvert; ++k) {
      const int32_t v = polygon->vertexIdx[k];
      if (v >= ph->numVertices || v < (separators ? -5 : 0)) FuzzFail("a vertex index out of range");
      if ((ph->info & HAS_EXPLICIT_VNORMALS) &&
          (polygon->normalIdx[k] < 0 || polygon->normalIdx[k] >= ph->numVertexNormals))
        FuzzFail("a normal index out of range");
      if (polygon->uvIdx && (polygon->uvIdx[k] < 0 || polygon->uvIdx[k] >= ph->numVertexUvs))
        FuzzFail("a texture index out of range");
    }
  }
  gePHedronGetNumEdges(ph);
  if (ph->numPolygons > 0) {
    gePHedronSetSmoothAngle(ph, 0.7f);
    gePHedronSetVertexNormals(ph);
  }
}
