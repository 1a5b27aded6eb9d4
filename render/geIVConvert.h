// Reader of Open Inventor scenes: each face set, indexed face set, triangle strip set,
// indexed triangle strip set and quad mesh of the scene becomes one polyhedron in world
// coordinates, with the coordinates and normals in effect at the shape.
#pragma once

#include <cstdint>
#include <cstdio>

#include "render/gePHedron.h"

// An array (malloc'd, the caller frees it and owns the polyhedra) and its length in count;
// null with count 0 for a null stream, a file that is no readable scene, or one without a
// usable shape.
gePHedron** gePHedronReadInventor(FILE* stream, int32_t* count);
