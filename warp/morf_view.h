// The morph module's view transforms: each mesh's placement on the frame by its channel group
// (a scale and a rotation about a pivot in square pixels, then a translation), its inverse,
// the conversions between mesh, image and window coordinates, the viewer projection for
// drawing in image coordinates, the picks of mesh elements, of the axis widget and of the
// move-centre dot, the on-screen size of vertex marks, and the tile and jitter set-ups of the
// renderer.
#pragma once

#include <array>
#include <cstdint>

#include "channels/mh3d.h"
#include "warp/morf_texture.h"

// The jittered sample positions of the renderer: table n - 1 holds the n offsets (x, y) of n
// samples (1 to 25), each inside the pixel (-0.5 .. 0.5) and with mean (0, 0); table 0 is the
// single offset (0, 0).
constexpr int32_t MorfSampleTables = 25;
struct MorfSampleTable {
  float xy[MorfSampleTables][2];
};
extern const std::array<MorfSampleTable, MorfSampleTables> SampleArray;

// The smallest scale (percent) a mesh transform and a mark size use: a scale channel at 0 would
// make the transform singular and the marks infinite.
constexpr float MorfMinimumScale = 0.01f;

// Mesh m's points (mesh coordinates) to image pixels, and back.
void MorfMeshMatrix(int32_t m, mh3d_matrix matrix);
void MorfMeshInverse(int32_t m, mh3d_matrix matrix);
// The same transform applied to the current GL matrix (inside pushmatrix/popmatrix).
void MorfLoadMeshTransform(int32_t m);
void MorfImageToMesh(int32_t m, float x, float y, float* mx, float* my);
void MorfMeshToImage(int32_t m, float x, float y, float* ix, float* iy);
// The pen's position in the current mesh's coordinates.
void MorfPenToMesh(float* x, float* y);
// A point of the current mesh to window coordinates.
void MorfMeshToWindow(float x, float y, int16_t* wx, int16_t* wy);

// Projection and viewport for drawing in image coordinates over the viewer.
void MorfViewSetup();
// Projection for picking, and the matrix to load for mesh m (mesh, then the viewer's view).
void MorfPickSetup(int32_t m, mh3d_matrix matrix);
// The axis widget of the current mesh (drawn inside its transform) and the move-centre dot
// (image coordinates, only while MoveMode is not 0).
void MorfDrawAxisWidget();
void MorfDrawMoveCentre();
bool MorfPickAxis();
bool MorfPickMoving();

// Half-sizes in mesh units of marks 2.5 screen pixels wide whatever the zoom and the scale.
void MorfPointSize(int32_t m, float* hx, float* hy);
void MorfDrawMark(int32_t m, const float point[2], int32_t filled);

// Tiles: 0 the whole frame; 3 to 6 the lower left, lower right, upper left and upper right
// quarters; 1 and 2 leave the outputs as they are.
void MorfTileBounds(int32_t tile, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
void MorfTileViewport(int32_t tile);
// The orthographic window of sample i of `samples` jittered samples.
void MorfJitterWindow(int32_t samples, int32_t i, float* l, float* r, float* b, float* t);
void MorfTileSetup(int32_t tile, int32_t samples, int32_t i);
// Mesh m's points to texture coordinates of the layout.
void MorfRenderMatrix(int32_t m, mh3d_matrix matrix, const MorfTexParamRecord* region);
