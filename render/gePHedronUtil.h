// Vertex normals of a polyhedron: edge smooth flags from the crease angle, one normal per
// group of polygons meeting smoothly at a vertex (by hashing corner positions or by walking
// the edges around each vertex), the plain per-vertex average, and normals for the polygons a
// model file left without them.
#pragma once

#include <cstdint>

#include "render/gePHedron.h"

// Selects corner hashing over the edge walk; the hashing is used anyway when an edge borders
// more than two polygons.
extern int32_t do_glassner;

void gePolyhedronSetSmoothFlags(gePHedron* ph);
void gePHedronSetVertexNormals(gePHedron* ph);
void gePHedronHashVertexNorms(gePHedron* ph);
void gePHedronWalkVertexNorms(gePHedron* ph);
void gePHedronSetVertexNormsPerVertex(gePHedron* ph);
// Gives every polygon without vertex normals some: the averages at its vertices when smooth is
// non-zero, else its own face normal. The polygons' normals must be computed before.
void gePHedronCompleteVertexNorms(gePHedron* ph, int32_t smooth);
// table[v] = the lowest-numbered hard edge at vertex v, or -1.
void initHardEdgeInfo(const gePHedron* ph, int32_t* table);
