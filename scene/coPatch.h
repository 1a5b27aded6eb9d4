// Surface patches of the scene graph: the tessellation of a flat square, a bilinear patch or a
// bicubic Bezier patch into a grid of vertices (and face normals) laid over an image's pixel
// grid, the drawing of an image, a shadow matte or a bound texture over that grid or straight
// over the pixel grid, and the editor's wireframes and control-point handles.
//
// A grid over an image of w x h pixels at step s has one column every s pixel columns and,
// when (w - 1) is not a multiple of s, one more on the last pixel column; the last column and
// row are pushed past the patch edge by last_poly_add of the extent. Grids are rows x columns
// points of three floats, row by row; the caller owns every array. Every operation refuses
// (draws or computes nothing, returns -1 or 0) a null array or net and sizes, steps or crop
// boxes outside the image.
#pragma once

#include <cstdint>

#include "channels/math.h"

struct ChCameraStruct;

// Fraction of the extent (or pixels of the flat grid) by which the last column and row go
// past the patch edge, so that the edge pixels are covered.
extern const float last_poly_add;

// The 4 x 4 control net: point 4 * i + j, i = 0..3 along X (parameter u, the grid's columns),
// j = 0..3 along Y (parameter v, the rows). Corners: 0 (u 0, v 0), 3 (u 0, v 1), 12 (u 1, v 0),
// 15 (u 1, v 1).
struct CoPatchControlNet {
  float points[16][3];
};

// Grid counts and spans ------------------------------------------------------------------

// Pixels first..last on a step grid over n pixels: start is the multiple of step at or before
// first, the end the multiple at or after last (clamped to n - 1); count is the number of grid
// positions (the partial step not included), rem the partial step's width, total (may be null)
// the number of grid columns over n pixels. Returns the span length, -1 when refused.
int32_t CoPatchComputeSpanX(int32_t n, int32_t first, int32_t last, int32_t step, int32_t* start,
                            int32_t* count, int32_t* rem, int32_t* total);
// The same along Y, counting steps (the partial one included); with exact the span starts at
// first itself, unaligned. Returns the span length, -1 when refused.
int32_t CoPatchComputeSpanY(int32_t n, int32_t first, int32_t last, int32_t step, int32_t exact,
                            int32_t* start, int32_t* count, int32_t* rem);
// Columns and rows of the grid over width x height at step, with the partial steps' widths.
// 0, or -1 with zeros when refused.
int32_t CoPatchComputeGrid(int32_t width, int32_t height, int32_t step, int32_t* columns,
                           int32_t* rows, int32_t* remX, int32_t* remY);
int32_t CoPatchComputeSize(int32_t width, int32_t height, int32_t step, int32_t* columns,
                           int32_t* rows);
// Parameter steps of a grid spanning sizeX x sizeY: column c at c * stepX up to the one before
// last, the last at (columns - 1) * stepX + lastX; row r at r * stepY, the last at
// (rows - 2) * stepY + lastY. A single column or row lies at 0; a partial step with no full
// step before it is taken as one whole step. 1, or 0 with zeros when refused.
int32_t CoPatchComputeXYSteps(float sizeX, float sizeY, int32_t width, int32_t height,
                              int32_t columns, int32_t rows, int32_t remX, int32_t remY,
                              float* stepX, float* lastX, float* stepY, float* lastY);

// Tessellation ---------------------------------------------------------------------------
// normals may be null; flip is non-zero when the surface's normals are flipped.

void CoPatchEvaluateSquare(const CoPatchControlNet* net, int32_t width, int32_t height,
                           int32_t columns, int32_t rows, int32_t remX, int32_t remY,
                           float (*vertices)[3], float (*normals)[3], int32_t flip);
void CoPatchEvaluateBilinear(const CoPatchControlNet* net, int32_t width, int32_t height,
                             int32_t columns, int32_t rows, int32_t remX, int32_t remY,
                             float (*vertices)[3], float (*normals)[3], int32_t flip);
void CoPatchEvaluateBicubic(const CoPatchControlNet* net, int32_t width, int32_t height,
                            int32_t columns, int32_t rows, int32_t remX, int32_t remY,
                            float (*vertices)[3], float (*normals)[3], int32_t flip);
// The face normal of the quad each vertex is the first corner of, unit length by the fast
// square root; the last column and row repeat the ones before. A quad with no area, and a grid
// too small to have quads, gets the flat normal (0, 0, 1), or (0, 0, -1) flipped.
void CoPatchComputeNormals(int32_t columns, int32_t rows, const float (*vertices)[3],
                           float (*normals)[3], int32_t flip);

// Grids of columns x rows with no partial step.
void CoPatchComputeSquare(const CoPatchControlNet* net, int32_t columns, int32_t rows,
                          float (*vertices)[3], float (*normals)[3], int32_t flip);
void CoPatchComputeBilinear(const CoPatchControlNet* net, int32_t columns, int32_t rows,
                            float (*vertices)[3], float (*normals)[3], int32_t flip);
void CoPatchComputeBicubic(const CoPatchControlNet* net, int32_t columns, int32_t rows,
                           float (*vertices)[3], float (*normals)[3], int32_t flip);
// Grids over width x height at step (CoPatchComputeSize points).
void CoPatchComputeSquareQuick(const CoPatchControlNet* net, int32_t width, int32_t height,
                               int32_t step, float (*vertices)[3], float (*normals)[3],
                               int32_t flip);
void CoPatchComputeBilinearQuick(const CoPatchControlNet* net, int32_t width, int32_t height,
                                 int32_t step, float (*vertices)[3], float (*normals)[3],
                                 int32_t flip);
void CoPatchComputeBicubicQuick(const CoPatchControlNet* net, int32_t width, int32_t height,
                                int32_t step, float (*vertices)[3], float (*normals)[3],
                                int32_t flip);

// Image drawing --------------------------------------------------------------------------
// Images are width x height 32-bit pixels in frame memory (bytes A, B, G, R, row 0 at the
// bottom); mattes one byte a pixel. The crop box x1, y1, x2, y2 is inclusive and must lie in
// the image. The caller sets shading, blending, the transform and the bound texture.

// Transparency of the following drawing (one for the whole program): above 0 every alpha
// emitted goes through the table, entry i = i * (1 - t) rounded.
extern float CoPatchTransparency;
extern int32_t CoPatchTransparencyOn;
extern uint8_t CoPatchAlphaTable[256];
// Clamps t to 0..1 and makes it current; 1 while something is still visible (t below 1).
int32_t CoPatchSetTransparency(float transparency);

// The crop box straight over the pixel grid in pixel units, coloured by the image (cull leaves
// out runs of quads clear at all four corners); with normalsOn one normal (0, 0, +-1).
void CoPatchDrawSquareNew(int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2, int32_t stepX, int32_t stepY, int32_t exactRows,
                          const uint8_t* image, int32_t cull, int32_t normalsOn, int32_t flip);
// The same in the shadow colour with the matte as alpha.
void CoPatchDrawSquareShadowNew(int32_t width, int32_t height, int32_t x1, int32_t y1,
                                int32_t x2, int32_t y2, int32_t stepX, int32_t stepY,
                                int32_t exactRows, const uint8_t* matte, int32_t cull,
                                uint32_t shadowColour);
// The crop box over a vertex grid: the quick grid at stepX (stepY equal), or with exactRows
// the full-resolution grid (stepX 1, rows every stepY).
void CoPatchDrawMeshNew(const float (*vertices)[3], const float (*normals)[3], int32_t width,
                        int32_t height, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t stepX, int32_t stepY, int32_t exactRows, const uint8_t* image,
                        int32_t cull);
void CoPatchDrawMeshShadowNew(const float (*vertices)[3], int32_t width, int32_t height,
                              int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t stepX,
                              int32_t stepY, int32_t exactRows, const uint8_t* matte,
                              int32_t cull, uint32_t shadowColour);
// A texture piece over the pixel grid: one polygon, or strips at step with normals; texture
// coordinates at texel centres. extendX and extendY push the last column and row out.
void CoPatchDrawSquareTextureNew(int32_t width, int32_t height, int32_t x1, int32_t y1,
                                 int32_t x2, int32_t y2, int32_t step, float offsetS,
                                 float scaleS, float offsetT, float scaleT, int32_t rowStep,
                                 int32_t normalsOn, int32_t flip, int32_t extendX,
                                 int32_t extendY, uint32_t colour);
// A texture piece over the quick grid at step, texture coordinates stretched to the grid's
// extent (texel edges); the pushes move texture coordinates only.
void CoPatchDrawMeshTextureNew(const float (*vertices)[3], const float (*normals)[3],
                               int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2,
                               int32_t y2, int32_t step, float offsetS, float scaleS,
                               float offsetT, float scaleT, int32_t rowStep, int32_t extendX,
                               int32_t extendY, uint32_t colour);

// Wireframes and handles -----------------------------------------------------------------

// Mode 2: the patch outline; mode 4: the corner tangent lines; both under pick name -1.
void CoPatchDrawWireFrame(const CoPatchControlNet* net, int32_t mode);
// The quick grid's rows then columns as lines, or with outlineOnly its four borders.
void CoPatchDrawWireFrameQuick(const float (*vertices)[3], int32_t width, int32_t height,
                               int32_t step, int32_t outlineOnly);
// Handle h stands for control point (h mod 4) * 4 + h / 4 and is drawn as a filled square
// 5 pixels across in the caller's -1..1 projection. index -1: every handle of the mode under
// its pick name (the corners, and unless mode is 2 the other border points); 0..15 that handle
// alone, unnamed.
void CoPatchDrawHandles(const ChCameraStruct* camera, const MathMatrix matrix,
                        const CoPatchControlNet* net, int32_t mode, int32_t index);
// Lines across a bilinear patch at a third and two thirds.
void CoPatchDrawBilinear(const CoPatchControlNet* net);
void CoPatchDrawBicubic(const CoPatchControlNet* net, int32_t mode);
// A white line from each quick-grid vertex along 20 times its normal.
void CoPatchDrawNormals(const float (*vertices)[3], const float (*normals)[3], int32_t width,
                        int32_t height, int32_t step);
// The whole image as one texture (coordinates 0..1 over the grid's extent) on the quick grid.
void CoPatchDrawMeshQuickTexture(const float (*vertices)[3], const float (*normals)[3],
                                 int32_t width, int32_t height, int32_t step, uint32_t colour);
