// The surface node (node type 3): one image layer carried into the 3D scene as a rectangle
// that is flat (square), a bilinear patch through four corners or a bicubic Bezier patch
// through a 4 x 4 control net, with a material, blending, displacement by a layer picture and
// animated control-net shapes keyed on its "shape" channel.
//
// The surface is drawn from a grid of vertices computed from its effective control net: the
// full-resolution grid (one vertex per frame pixel) lives in the process-wide surface state and
// is shared by all surfaces, caching the last surface it was computed for; each surface owns
// its quick grids (one vertex every quick-step pixels) for interactive drawing.
//
// The application creates the surface state once at start-up (CoSurfaceInitialize) before any
// surface is allocated, and installs into it its own patch and displacement workers and its
// layer services. Every operation on a null record or node does nothing and returns 0, 0.0 or
// null. Single-threaded.
#pragma once

#include <cstdint>
#include <cstdio>

#include "channels/chIO.h"
#include "channels/math.h"
#include "scene/coNode.h"
#include "scene/coPatch.h"

struct ChannelStruct;
struct CoDatabase;
struct CoPointerList;

// Surface types.
enum : int32_t {
  CO_SURFACE_SQUARE = 0,
  CO_SURFACE_BILINEAR = 1,
  CO_SURFACE_BICUBIC = 2,
};

// Attribute codes of CoSurfaceSetAttribute and CoSurfaceGetAttribute.
enum : int32_t {
  SURFACE_SHININESS = 0,
  SURFACE_SPECULAR_RED = 1,
  SURFACE_SPECULAR_GREEN = 2,
  SURFACE_SPECULAR_BLUE = 3,
  SURFACE_AMBIENT_RED = 4,
  SURFACE_AMBIENT_GREEN = 5,
  SURFACE_AMBIENT_BLUE = 6,
  SURFACE_TRANSPARENCY = 7,
  SURFACE_LOWER_LEFT_X = 8,
  SURFACE_LOWER_LEFT_Y = 9,
  SURFACE_LOWER_RIGHT_X = 10,
  SURFACE_LOWER_RIGHT_Y = 11,
  SURFACE_UPPER_LEFT_X = 12,
  SURFACE_UPPER_LEFT_Y = 13,
  SURFACE_UPPER_RIGHT_X = 14,
  SURFACE_UPPER_RIGHT_Y = 15,
  SURFACE_OFFSET_X = 16,
  SURFACE_OFFSET_Y = 17,
  SURFACE_DISPL_SOFTNESS = 18,
  SURFACE_DISPL_X = 19,
  SURFACE_DISPL_Y = 20,
  SURFACE_DISPL_Z = 21,
  SURFACE_DISPL_Z_OFFSET = 22,
};

// Corners of CoSurfaceSetOffset and CoSurfaceGetOffset.
enum : int32_t {
  CO_SURFACE_UPPER_LEFT = 0,
  CO_SURFACE_UPPER_RIGHT = 1,
  CO_SURFACE_LOWER_LEFT = 2,
  CO_SURFACE_LOWER_RIGHT = 3,
};

// Name tables of the scene file: shading modes (0..3), displacement sources (0 off, 1..6 red,
// green, blue, luminance, red difference, blue difference) and displacement directions (0
// fixed axes, 1 along the surface normals). The mode setters take only values of their table,
// so that every surface written can be read back.
extern const ChFlagTableEntry CoSurfaceShadingModeNames[5];
extern const ChFlagTableEntry CoSurfaceDisplacementModeNames[8];
extern const ChFlagTableEntry CoSurfaceDisplacementDirNames[3];

// A stored shape: the index of its key on the "shape" channel, that key's frame and the
// control net the surface takes at it.
struct CoSurfaceShape {
  int32_t keyIndex;
  float frame;
  CoPatchControlNet net;
};

// The control net in use and the stored shapes (owned CoSurfaceShape records, sorted by frame;
// shape i is keyed by key i of the "shape" channel, whose key values are 0, 1, 2, ...).
struct CoSurfaceShapeSet {
  CoPatchControlNet net;
  CoPointerList* shapes;
};

// The kind record of a surface node, owned by the node.
struct CoSurface {
  int32_t type;                 // CO_SURFACE_SQUARE, _BILINEAR or _BICUBIC
  void* image;                  // the layer picture handed by the application; not owned
  int32_t layer;                // the layer shown, -1 none
  int32_t shadowLayer;          // the layer whose shadow buffer the last shadow draw used
  int32_t blendMode;            // 0 alpha blending, 1 additive
  int32_t shadingMode;          // a row of CoSurfaceShadingModeNames
  int32_t quickStep;            // step the quick grids were built for; 0 none
  float (*quickVertices)[3];    // owned, quickColumns x quickRows points
  float (*quickNormals)[3];     // owned, the same size
  int32_t quickVerticesDirty, quickNormalsDirty, verticesDirty, normalsDirty;
  CoSurfaceShapeSet current;
  CoSurfaceShapeSet backup;     // the channel editor's one-level undo of `current`
  int32_t imageReload, shadowReload;  // texture reloads owed: bit 0 frame, bits 1, 2 fields
  int32_t cropX0, cropY0, cropX1, cropY1;  // crop box of the picture, inclusive pixels
  int32_t rowStep;              // 1 when drawing frames, 2 when drawing a field
  void* displacementImage;      // picture that displaces the surface; null: `image`
  int32_t alphaWeighted;        // alpha weighting of the displacing picture
  int32_t displacementLayer;    // -1 none: the surface's own layer
  int32_t displacementMode;     // a row of CoSurfaceDisplacementModeNames
  int32_t displacementDir;      // a row of CoSurfaceDisplacementDirNames
  int32_t useMatrix;            // `matrix` is applied after the world matrix (motion blur)
  MathMatrix matrix;
  // Channels, under the node's channel group.
  ChannelStruct* shape;
  ChannelStruct* material;
  ChannelStruct* shininess;
  ChannelStruct* specular;      // r, g, b
  ChannelStruct* ambient;       // r, g, b
  ChannelStruct* diffuse;       // r, g, b
  ChannelStruct* transparency;
  ChannelStruct* flipN;
  ChannelStruct* offsets;       // group of the four corner channels
  ChannelStruct* upperLeft;     // x, y: inward percentages of the picture's width and height
  ChannelStruct* upperRight;
  ChannelStruct* lowerLeft;
  ChannelStruct* lowerRight;
  ChannelStruct* offset;        // x, y translation in frame-height pixels
  ChannelStruct* displacement;  // group of the five below
  ChannelStruct* softness;
  ChannelStruct* displacementX;
  ChannelStruct* displacementY;
  ChannelStruct* displacementZ;
  ChannelStruct* displacementOffset;
  // The point counts the quick grids were allocated for, so that a new frame size with the
  // same step still re-sizes them.
  int32_t quickColumns, quickRows;
};

// Replacements for the patch evaluation (the arguments of CoPatchComputeBilinear) and for the
// displacement of a filled grid. parameters: the displacement x, y, z, offset and softness at
// the current frame; source and direction: the displacement mode and direction; step 1 for the
// full-resolution grid, the quick step for quick grids.
using CoSurfacePatchFunction = void (*)(const CoPatchControlNet* net, int32_t columns,
                                        int32_t rows, float (*vertices)[3], float (*normals)[3],
                                        int32_t flip);
using CoSurfaceDisplaceFunction = void (*)(void* image, int32_t alphaWeighted, int32_t source,
                                           int32_t direction, int32_t surfaceType,
                                           const float parameters[5], int32_t columns,
                                           int32_t rows, int32_t step, float (*vertices)[3],
                                           float (*normals)[3], int32_t recomputeNormals,
                                           int32_t flip);
// Layer services of the application for the drawing: a layer's one-byte shadow buffer; whether
// the consumer must take a layer's picture (or shadow buffer) again, with its crop box; the
// notice that it took it.
using CoSurfaceShadowBufferFunction = uint8_t* (*)(int32_t layer);
using CoSurfaceCropFunction = int32_t (*)(int32_t layer, int32_t withShadow, int32_t load,
                                          int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
using CoSurfaceLoadedFunction = void (*)(int32_t layer, int32_t shadow);

// The process-wide surface state.
struct CoSurfaceState {
  int32_t width, height;        // frame size in pixels
  float (*vertices)[3];         // full-resolution grids of width x height points, the caller's
  float (*normals)[3];
  int32_t updateVertices;       // 0: the full-resolution grid is never computed
  int32_t updateNormals;        // 0: no normals are computed
  int32_t verticesTouched, normalsTouched;  // the full-resolution grids must be recomputed
  int16_t quickStep;
  int16_t lineStyle;
  // The key of the last full-resolution computation.
  CoSurface* lastSurface;
  int32_t lastDisplacementMode, lastDisplacementDir;
  float lastDisplacement[4];    // x, y, z, offset
  float lastSoftness;
  void* lastDisplacementImage;
  int32_t lastAlphaWeighted;
  int32_t lastUpdateNormals, lastFlip;
  CoSurfacePatchFunction bilinearCallback, bicubicCallback;
  CoSurfaceDisplaceFunction displaceCallback;
  CoSurfaceShadowBufferFunction shadowBufferCallback;
  CoSurfaceCropFunction cropCallback;
  CoSurfaceLoadedFunction layerLoadedCallback;
  float pixelAspect, screenAspect;
};

// State set-up ------------------------------------------------------------------------------

// Creates the state on the first call, re-initialises it (callbacks included) on later ones,
// then initialises the texture cache for the frame size.
void CoSurfaceInitialize(int32_t width, int32_t height, float (*vertices)[3],
                         float (*normals)[3]);
// The state, or null before CoSurfaceInitialize.
CoSurfaceState* CoSurfaceGetState();
void CoSurfaceUpdateVertices(int32_t on);
void CoSurfaceUpdateNormals(int32_t on);
void CoSurfaceTouchVertices();
void CoSurfaceTouchNormals();
// 1 for a step of 0 or less, else the step limited to 100.
void CoSurfaceSetQuickStep(int16_t step);
void CoSurfaceSetLineStyle(int16_t style);
void CoSurfaceSetAspectRatio(float screenAspect, float pixelAspect);
// Each does nothing before CoSurfaceInitialize.
void CoSurfaceSetBilinearCallback(CoSurfacePatchFunction function);
void CoSurfaceSetBicubicCallback(CoSurfacePatchFunction function);
void CoSurfaceSetDisplaceCallback(CoSurfaceDisplaceFunction function);

// Creation and access -----------------------------------------------------------------------

// A square surface node in the database, or null when the node or its record cannot be made.
CoNode* CoSurfaceAllocate(CoDatabase* database, const char* name);
// The record; null for a null node or one of another type.
CoSurface* CoSurfaceGet(const CoNode* node);
// Makes the node a surface: type, a new record with its channels under the node's channel
// group, the image-node flag, the hooks and the 3D slots. 0 when memory is exhausted (the node
// is then left as it was); a node that already has a record keeps it.
int32_t CoSurfaceInitNode(CoNode* node);

// Type and modes ----------------------------------------------------------------------------

// A new type marks the grids dirty; "shape" is hidden for a square surface and "offsets"
// unless it is bilinear.
void CoSurfaceSetType(CoSurface* surface, int32_t type);
int32_t CoSurfaceGetType(const CoSurface* surface);
void CoSurfaceSetBlendMode(CoSurface* surface, int32_t mode);
int32_t CoSurfaceGetBlendMode(const CoSurface* surface);
// Values outside the mode's name table are ignored.
void CoSurfaceSetShadingMode(CoSurface* surface, int32_t mode);
int32_t CoSurfaceGetShadingMode(const CoSurface* surface);
void CoSurfaceSetDisplacementMode(CoSurface* surface, int32_t mode);
int32_t CoSurfaceGetDisplacementMode(const CoSurface* surface);
// Marks the grids dirty only while the surface is displaced.
void CoSurfaceSetDisplacementDir(CoSurface* surface, int32_t direction);
int32_t CoSurfaceGetDisplacementDir(const CoSurface* surface);
int32_t CoSurfaceGetFlipNormals(const CoSurface* surface);
void CoSurfaceSetFlipNormals(CoSurface* surface, int32_t on, int32_t setKey, float frame);
// Stores `use`; with use set and a matrix given, copies it.
void CoSurfaceSetMatrix(CoSurface* surface, int32_t use, const MathMatrix matrix);

// Attributes by code: a code outside 0..22 does nothing and reads 0. Setting keys the channel
// at the frame when setKey is non-zero; the corner codes 8..15 mark the grids dirty, the
// displacement codes 18..22 only while the surface is displaced.
void CoSurfaceSetAttribute(CoSurface* surface, int32_t code, float value, int32_t setKey,
                           float frame);
float CoSurfaceGetAttribute(const CoSurface* surface, int32_t code);
// The frame position in pixels at which a corner of the picture is pinned, as the inward
// percentages of the corner's channels; nothing before the state exists or for another corner.
void CoSurfaceSetOffset(CoSurface* surface, int32_t corner, float x, float y, int32_t setKey,
                        float frame);
void CoSurfaceGetOffset(const CoSurface* surface, int32_t corner, float* x, float* y);

// Control net and shapes --------------------------------------------------------------------

// Sets all four dirty flags (quick and full-resolution vertices and normals).
void CoSurfaceSetAllDirty(CoSurface* surface);
// The flat net: the frame height by screenAspect x height, centred on the origin (100 x 100
// without the state); marks the grids dirty.
void CoSurfaceResetNet(CoSurface* surface);
// Each inner point (5, 6, 9, 10) completes the parallelogram of its corner's two neighbours.
void CoSurfaceComputeInnerPoints(CoPatchControlNet* net);
// For a bilinear or bicubic surface the flat net and 1; 0 otherwise. Shapes stay.
int32_t CoSurfaceResetShape(CoSurface* surface);
// Stores the current net as the shape at the frame: overwrites a shape within 0.0001 of it,
// else inserts a new shape in frame order and keys it. 1 when placed, 0 for a square surface.
int32_t CoSurfaceAddShape(CoSurface* surface, float frame);
// Inserts a copy of the current net at position k (limited to 0..count) keyed at the frame.
int32_t CoSurfaceInsertShape(CoSurface* surface, int32_t k, float frame);
// Looks every shape's key up again from its frame and gives it the value of its position.
void CoSurfaceRenumberShapes(CoSurface* surface);
// The current net blended from the shapes at the frame (nothing with fewer than two).
void CoSurfaceEvaluateShapes(CoSurface* surface, float frame);
// The net to draw: the current net, for a bilinear surface with the corner offsets applied.
void CoSurfaceGetNet(const CoSurface* surface, CoPatchControlNet* net);
// Gauss-Jordan elimination with full pivoting of 4 equations with 3 right-hand sides: a
// becomes its inverse and b the solutions; 0 when singular.
int32_t MatrixSolveLinearSystem(float a[4][4], float b[4][3]);

// Grids -------------------------------------------------------------------------------------

// The full-resolution grid of the state for the surface, unless it is current for it.
void CoSurfaceComputeGrid(CoSurface* surface);
// The surface's quick grids at the state's quick step, re-sized when the step or frame size
// changed and recomputed when dirty.
void CoSurfaceComputeQuickGrid(CoSurface* surface);
