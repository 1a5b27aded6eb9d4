// Reader of Wavefront OBJ models: positions, normals, texture coordinates, faces, smoothing
// groups and material names, one polyhedron per smoothing group.
#pragma once

#include <cstdint>
#include <cstdio>

#include "render/gePHedron.h"

// An array (malloc'd, the caller frees it and owns the polyhedra) and its length in count;
// null with count 0 when the file has no faces, null with count untouched when working memory
// runs out.
gePHedron** gePHedronReadWavefront(FILE* stream, int32_t* count);
