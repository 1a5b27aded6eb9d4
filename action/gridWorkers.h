// Action's multiprocessor workers for the surfaces' vertex grids: the bilinear and bicubic
// patches, their normals, and the displacement of a filled grid by a channel of a layer
// picture. The surface node kind calls them in place of its own one-processor evaluators once
// they are installed in its shared state.
//
// Grids are columns x rows points of three floats, row by row; normals the same, unit length.
// The patches place their columns and rows exactly where the surface kind's own evaluators do,
// so either may draw a surface. Rows are shared among the processors.
#pragma once

#include <cstdint>

struct CoPatchControlNet;

// The grid of the bilinear patch of the net's corners 0, 3, 12 and 15 (or of the bicubic patch
// of the whole net) and, when normals is given, its normals without smoothing.
void ActionSurfaceBilinear(const CoPatchControlNet* net, int32_t columns, int32_t rows,
                           float (*vertices)[3], float (*normals)[3], int32_t flipped);
void ActionSurfaceBicubic(const CoPatchControlNet* net, int32_t columns, int32_t rows,
                          float (*vertices)[3], float (*normals)[3], int32_t flipped);

// Moves the vertices of a filled grid by a channel of a 32-bit layer picture (source 1 red,
// 2 green, 3 blue, 4 luminance, 5 red difference, 6 blue difference), box-filtered by the
// softness and, with alphaWeighted, weighted by the picture's alpha. parameters: x, y and z
// amounts, centre value, softness. step: the pixels between neighbouring vertices. Along the
// surface (direction 1, a patch surface type and a normal grid) the vertices move along their
// normals and tangents, else along the axes. With updateNormals the normals of the displaced
// grid are computed.
void ActionSurfaceDisplace(void* image, int32_t alphaWeighted, int32_t source, int32_t direction,
                           int32_t surfaceType, const float parameters[5], int32_t columns,
                           int32_t rows, int32_t step, float (*vertices)[3], float (*normals)[3],
                           int32_t updateNormals, int32_t flipped);

// The normal of each grid quad at its first corner (the last column and row repeat the ones
// before); smooth averages each with its neighbours above and to the right.
void ActionSurfaceNormals(int32_t columns, int32_t rows, float (*vertices)[3], float (*normals)[3],
                          int32_t smooth, int32_t flipped);
