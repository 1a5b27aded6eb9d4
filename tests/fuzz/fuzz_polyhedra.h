// What the polyhedron readers promise of everything they return, checked on every result of
// the fuzz targets: each index names an entry of its array, and the normal and edge code can
// run on it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// Reads the input with a model reader (a list of polyhedra) and checks every polyhedron.
inline void FuzzReadModel(const uint8_t* data, size_t size, const char* name,
                          gePHedron** (*read)(FILE*, int32_t*)) {
  std::string path = FuzzFile(data, size, name);
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) FuzzFail("the scratch file does not open");
  int32_t count = 0;
  gePHedron** list = read(f, &count);
  std::fclose(f);
  for (int32_t i = 0; list && i < count; ++i) {
    FuzzCheckPolyhedron(list[i], false);
    gePHedronDispose(list[i]);
  }
  free(list);
}
