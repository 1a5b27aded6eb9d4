// Patch rendering: every cell of a patch's grid drawn as fans of Gouraud-shaded triangles whose
// vertex colours are sampled from a picture at the matching place of a texture mesh of the same
// topology. The settings are one record for the whole program, installed before a render.
#pragma once

#include <cstdint>

#include "warp/mesh/mesh.h"

struct MeshPatchRenderSettings {
  const uint8_t* image;  // blue, green, red per pixel, rows without gaps
  const uint8_t* matte;  // the same layout; the middle byte is the matte value
  uint8_t intensity, alpha;
  float intensityScale, alphaScale;
  int32_t intensityTable[256], alphaTable[256];
  uint8_t border[3], borderMatte[3];
  int32_t width, height;
  int32_t operation;  // 0: outside positions take the border pixel; 1: they wrap
  int32_t field;      // 0: even rows only; 1: odd rows only; 2: all rows
  float precision;
  float textureMatrix[16];  // texture-mesh points to picture pixels
  float screenMatrix[16];   // drawn-mesh points to screen pixels
  float limit[4][3];        // the limit quadrilateral (x, y), drawn-mesh coordinates
  float limitMin[3], limitMax[3];
  float windowMatrix[16];  // drawn-mesh points to clip coordinates (an affine matrix)
  float viewport[4];       // left, right, bottom, top, window pixels
  float windowBox[4];      // the pixels that can change: left, right, bottom, top
  unsigned renderReady : 1;
  unsigned limitOn : 1;
  unsigned windowOn : 1;
};

const MeshPatchRenderSettings& MeshPatchRender();
bool MeshPatchRenderReady();
// Back to the settings the program starts with (for tests).
void MeshResetPatchRender();

// Installs the picture and its tables; the low 8 bits of alpha and intensity count; the
// matrices are 16 floats each, copied. Render-ready once an image is given.
void MeshSetPatchRenderMode(int32_t alpha, int32_t intensity, const uint8_t* image,
                            const uint8_t* matte, int32_t width, int32_t height,
                            const float textureMatrix[16], const float screenMatrix[16]);
// An operation other than 0 or 1 is stored as 0 and a field other than 0 to 2 as 2, so that no
// position is ever read outside the picture.
void MeshSetPatchRenderOperation(int32_t operation, int32_t fieldOnly, int32_t field);
void MeshSetPatchRenderPrecision(float precision);  // a negative value is stored as 0
// on = 0 switches the limit off and keeps the corners; else the four 2D corners, in order
// around the limit quadrilateral.
void MeshSetPatchRenderLimit(int32_t on, const float c0[2], const float c1[2], const float c2[2],
                             const float c3[2]);
// Cells, and the parts of a cell, that fall wholly outside the window box draw no pixel and are
// skipped: matrix takes drawn-mesh points to clip coordinates (the current matrices), viewport
// and box are left, right, bottom, top in window pixels. A null matrix, or one with a
// perspective column, draws every cell.
void MeshSetPatchRenderWindow(const float matrix[16], const int16_t viewport[4], const int16_t box[4]);
// The window of the current drawing: its matrices (the single one, or viewing then
// projection), its viewport and its screen mask.
void MeshSetPatchRenderWindowFromScreen();
bool MeshCellOutsideWindow(const float c0[3], const float c1[3], const float c2[3], const float c3[3]);
// Sets MeshZInterpolation; when on, every vertex takes its keyed depth now, keeping its own.
void MeshSetZInterpolation(MeshMesh* mesh, int32_t on);

// One grid cell: p0 .. p3 the drawn mesh's points, t0 .. t3 the texture mesh's, in the order
// (i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j).
void MeshRenderPatchCell(const float p0[3], const float p1[3], const float p2[3],
                         const float p3[3], const float t0[3], const float t1[3],
                         const float t2[3], const float t3[3]);

// The steps of the cell render.
// True when the limit is on and the cell cannot meet the limit quadrilateral.
bool MeshCellOutsideLimit(const float c0[3], const float c1[3], const float c2[3],
                          const float c3[3]);
// The number of steps, a power of two, of a side of projected length `length` pixels.
int32_t MeshSideSteps(float length, float precision);
// T: picture positions (2D), G: 3D points, k: the step counts of sides 0-1, 1-2, 2-3, 3-0.
void MeshRenderQuad(const float T[4][2], const float G[4][3], const int32_t k[4]);
void MeshRenderEdge(const float ta[2], const float tb[2], const float ga[3], const float gb[3],
                    int32_t n);
uint32_t MeshSampleColour(const float t[2]);
// (x, y, 0, 1) times the matrix, divided by its w.
void MeshProjectPoint(const float matrix[16], const float point[3], float out[2]);
