// The layer renderer's context: one image layer (a front picture cut out by a matte) drawn as
// a transformed, optionally bent and shadowed plane in front of a background picture. The
// record holds the frame buffers it works on, the modes, the parent and layer transforms, the
// shadow, crop, blur and transparency, the anti-aliasing settings and the dirty flags that let
// a drawing redo only the stale preparation steps.
//
// Pixel layouts are the frame buffers': a 24-bit pixel is blue, green, red; a 32-bit pixel is
// alpha, blue, green, red; a matte picture is a 24-bit grey picture whose first byte is the
// matte value. Rows are FrameWidth pixels, unpadded, bottom row first. Every buffer is a frame
// buffer of the pool; the context never allocates or frees one.
//
// Every operation taking a context does nothing (queries give 0) for a null context.
#pragma once

#include <cstdint>

#include "channels/chCamera.h"
#include "channels/math.h"

// What the renderer takes of the frames module, which sits beside it: the frame-size vertex
// and normal arrays (FrameWidth x FrameHeight triples of floats, row-major from the bottom
// row). The program points these at the pool's arrays; while null no mesh is built.
struct RenderNeighbourHooks {
  uint8_t** FrameVertice = nullptr;
  uint8_t** FrameNormal = nullptr;
};
extern RenderNeighbourHooks RenderNeighbours;

struct RenderContext {
  int32_t renderType = 0;  // 0 software mesh drawing, 1 hardware texture drawing
  uint8_t* frontImage = nullptr;   // 24-bit
  uint8_t* backImage = nullptr;    // the screen's read-back pixel size
  uint8_t* matteImage = nullptr;   // 24-bit
  uint8_t* layerImage = nullptr;   // 32-bit: front colour, matte and transparency as alpha
  uint8_t* workMatte = nullptr;    // 24-bit: the matte as used, crop-softened
  uint8_t* shadowImage = nullptr;  // 32-bit: shadow colour, softened matte as alpha
  uint8_t* shadowMatte = nullptr;  // 24-bit: the box-filtered work matte
  int32_t frontOn = 1;
  int32_t backOn = 1;
  int32_t matteOn = 1;
  int32_t matteInvert = 0;
  int32_t shadowMode = 0;
  int32_t boundsClip = 1;  // the owner writes it directly
  ChCameraStruct** camera = nullptr;  // where the owner's camera is found; written directly
  float parentX = 0, parentY = 0;
  float parentRotation = 0;
  float parentScaleX = 1, parentScaleY = 1;
  float translateX = 0, translateY = 0;
  float scaleX = 1, scaleY = 1;
  float rotation = 0;
  float axisOffsetX = 0, axisOffsetY = 0;
  float shearX = 0, shearY = 0;
  float transparency = 0;  // percent
  int16_t blur = 0;
  float shadowTransparency = 0;  // percent
  int16_t shadowSoftness = 0;
  int16_t shadowRed = 0, shadowGreen = 0, shadowBlue = 0;
  float shadowTranslateX = 0, shadowTranslateY = 0;
  float shadowScaleX = 1, shadowScaleY = 1;
  float shadowRotation = 0;
  float shadowShearX = 0, shadowShearY = 0;
  int32_t cropMode = 0;  // 0 whole frame, 1 user box, 2 matte extent
  int16_t cropSoftness = 0;
  int16_t cropX0 = 0, cropY0 = 0, cropX1 = 0, cropY1 = 0;
  int16_t extentX0 = 0, extentY0 = 0, extentX1 = 0, extentY1 = 0;
  int16_t aaLevel = 1;
  float aaSoftness = 1;
  int16_t resolution = 8;
  int32_t shape = 0;  // 0 square, 1 disc by columns, 2 disc by rows
  float shapeFactor = 0;  // percent
  int32_t frontDirty = 1;
  int32_t matteDirty = 1;
  int32_t frontTextureDirty = 1;
  int32_t shadowTextureDirty = 1;
  int32_t textureDefDirty = 1;
  int32_t shadowDirty = 1;
  int32_t shadowFilterDirty = 1;
  int32_t extentDirty = 1;
  int32_t polygonsDirty = 1;
  int32_t blendMode = 0;
  int32_t wireframe = 0;
};

// The texture height limit of the texture path: 1024 or 512 by the graphics description,
// decided when a context is made on a frame at most 1024 wide (512 before any).
extern int32_t RenderTextureHeightLimit;
// 1 while the quick drawing draws into the current viewer's window, 0 while the full and
// final drawings draw into the screen's frame area.
extern int32_t RenderViewer;

// The record, its setters and queries.
RenderContext* RenderAllocate();
void RenderDispose(RenderContext** context);
int32_t RenderGetRenderType(const RenderContext* c);
void RenderSetBuffers(RenderContext* c, uint8_t* front, uint8_t* back, uint8_t* matte, uint8_t* layer,
                      uint8_t* workMatte, uint8_t* shadow, uint8_t* shadowMatte);
void RenderSetModes(RenderContext* c, int32_t frontOn, int32_t backOn, int32_t matteOn, int32_t matteInvert,
                    int32_t shadowMode);
void RenderSetBlendingMode(RenderContext* c, int32_t mode);
void RenderSetWireframeMode(RenderContext* c, int32_t mode);
void RenderSetParentTransform(RenderContext* c, float x, float y, float rotation, float scaleX, float scaleY);
void RenderSetTranslation(RenderContext* c, float x, float y);
void RenderSetRotation(RenderContext* c, float rotation);
void RenderSetScaling(RenderContext* c, float x, float y);
void RenderSetAxisOffset(RenderContext* c, float x, float y);
void RenderSetShear(RenderContext* c, float x, float y);
void RenderSetBlur(RenderContext* c, int16_t blur);
void RenderSetTransparency(RenderContext* c, float transparency);
void RenderSetShadowTransparency(RenderContext* c, float transparency);
void RenderSetShadowSoftness(RenderContext* c, int16_t softness);
void RenderSetShadowColour(RenderContext* c, int16_t r, int16_t g, int16_t b);
void RenderSetShadowTranslation(RenderContext* c, float x, float y);
void RenderSetShadowRotation(RenderContext* c, float rotation);
void RenderSetShadowScaling(RenderContext* c, float x, float y);
void RenderSetShadowShear(RenderContext* c, float x, float y);
// The box is clamped to the frame before it is compared and stored, and kept in order.
void RenderSetCrop(RenderContext* c, int32_t mode, int16_t softness, int16_t x0, int16_t y0, int16_t x1,
                   int16_t y1);
void RenderSetAA(RenderContext* c, int16_t level, float softness);
void RenderSetResolution(RenderContext* c, int16_t resolution);
void RenderSetShape(RenderContext* c, int32_t shape, float factor);
void RenderTouchFront(RenderContext* c);
void RenderTouchMatte(RenderContext* c);
void RenderTouchPolygons(RenderContext* c);
void RenderTouchTexture(RenderContext* c);
void RenderTouchTextureDefinition(RenderContext* c);
int32_t RenderIsFrontDirty(const RenderContext* c);
int32_t RenderIsMatteDirty(const RenderContext* c);
int32_t RenderIsPolygonsDirty(const RenderContext* c);

// Layer image preparation.
void RenderGenerateFront(RenderContext* c, int32_t checkInterrupt);
void RenderComputeMatteExtent(RenderContext* c);
void RenderSoftenCrop(RenderContext* c);
// Fades the first byte of each pixel over `softness` rings inside the box (inclusive, clamped
// to the frame); 32-bit pixels when is32, else 24-bit.
void RenderSoftenMatte(uint8_t* buffer, int16_t softness, int16_t x0, int16_t x1, int16_t y0, int16_t y1,
                       int32_t is32);
void RenderCombineGraphics(RenderContext* c, int16_t tile);
void RenderCombineSoftware(RenderContext* c);
// Scales the alpha planes of the frame area by 1 - t / 255 (t at most 255: a transparency
// above 100 % leaves no alpha, as in the software path); the colour planes too where the write
// mask lets them.
void RenderFadeAlphaPlanes(uint32_t t);
// Weighted (colour already weighted by its alpha), the transparency fades the colour too.
void RenderCombineFrontMatteTransparency(const uint8_t* front, const uint8_t* matte, float transparency,
                                         uint8_t* dest, bool weighted = false);
void RenderUpdateShadow(RenderContext* c);
// transparency 0-255; filtered keeps the box-filtered matte between calls. Weighted, the
// shadow's colour is weighted by its alpha, for drawing with colour taken as weighted.
void RenderGenerateShadowBuffer(const uint8_t* matte, uint8_t* shadow, uint8_t* filtered, int16_t r, int16_t g,
                                int16_t b, int16_t transparency, int16_t softness, int16_t cropSoftness,
                                int32_t matteOn, int32_t refilter, bool weighted = false);
void RenderShadowGraphics(const uint8_t* filtered, uint8_t* shadow, int16_t r, int16_t g, int16_t b,
                          int16_t transparency, int16_t tile);
void RenderShadowSoftware(const uint8_t* filtered, uint8_t* shadow, int16_t r, int16_t g, int16_t b,
                          int16_t transparency);

// The layer mesh, the transforms and the views.
// The frame-size vertex array (x, y, z a pixel), null while the program has not set it.
float* RenderMeshVertices();
void RenderComputeSquare();
void RenderComputeCircleX(RenderContext* c);
void RenderComputeCircleY(RenderContext* c);
void RenderComputePolygons(RenderContext* c);
void RenderGLBegin();
void RenderGLEnd();
void RenderGetCropBox(const RenderContext* c, int16_t* x0, int16_t* x1, int16_t* y0, int16_t* y1);
// Tiles: 0 and 2 the whole frame area, 1 (and above 6) the viewport left alone, 3 to 6 the
// lower left, lower right, upper left and upper right quarters of a tiled frame.
void RenderSetViewport(int16_t tile);
void RenderSetView(RenderContext* c, int16_t tile, float jitterX, float jitterY);
void RenderFrameTransform();
void RenderShadowTransform(RenderContext* c);
void RenderAxisTransform(RenderContext* c);
void RenderLayerTransform(RenderContext* c);
void RenderApplyLayer(RenderContext* c);
void RenderApplyShadow(RenderContext* c);
void RenderParentGetMatrix(RenderContext* c, MathMatrix out);
int32_t RenderVisibleBounds(RenderContext* c, int32_t withShadow, int16_t tile, float min[3], float max[3]);
void RenderDrawBox(RenderContext* c, int32_t withShadow, int16_t tile, int16_t* x0, int16_t* x1, int16_t* y0,
                   int16_t* y1);

// The sub-pixel jitter tables of anti-aliasing levels 1 to 4: table n - 1 holds n x n offsets
// (x, y) row by row from the top, offset k at (2 (k mod n) - (n - 1), (n - 1) - 2 (k div n)).
// The drawings scale them by the context's aaSoftness; they are the DVE module's to rescale.
extern float SubPixelJitter0[1][2];
extern float SubPixelJitter1[4][2];
extern float SubPixelJitter2[9][2];
extern float SubPixelJitter3[16][2];
extern float (*SubPixelJitter[4])[2];

// Layer drawing. The quick drawing draws into the current viewer; the full and the final
// drawings draw into the frame area and read the frame back as 24-bit pixels. Boxes are
// inclusive frame pixel coordinates; pictures are frame-size, 32-bit (layer, shadow) or 24-bit.
void RenderQuick(RenderContext* c);
// 1 when drawn and read back; 0 when the user interrupted it (pen, queued event, held key) or
// the context is null.
int32_t RenderFull(RenderContext* c, uint8_t* destination);
// Field 3 a whole frame, another value the video field of IP_Field_Parity's line parity.
void RenderFinal(RenderContext* c, uint8_t* destination, int16_t field);

void RenderClearBackground(RenderContext* c, int16_t tile);
void RenderSetBlend(const RenderContext* c);
void RenderMeshQuick(const uint8_t* picture, int16_t x0, int16_t x1, int16_t y0, int16_t y1, int16_t sx, int16_t sy);
void RenderMeshQuickCulled(const uint8_t* picture, int16_t x0, int16_t x1, int16_t y0, int16_t y1, int16_t sx,
                           int16_t sy);
// Whether the pixel's alpha byte is non-zero; pixels outside the frame are transparent.
int32_t RenderPixelOpaque(const uint8_t* picture, int32_t x, int32_t y);
// Whether (x, y), (x - step, y) or (x + step, y) is opaque.
int32_t RenderNeighbourOpaque(const uint8_t* picture, int32_t x, int32_t y, int32_t step);
int32_t RenderMeshFull(const uint8_t* picture, int16_t x0, int16_t x1, int16_t y0, int16_t y1);
int32_t RenderMeshFullCulled(const uint8_t* picture, int16_t x0, int16_t x1, int16_t y0, int16_t y1);
void RenderMeshFinal(const uint8_t* picture, int16_t x0, int16_t x1, int16_t y0, int16_t y1, int16_t field);
void RenderMeshFinalCulled(const uint8_t* picture, int16_t x0, int16_t x1, int16_t y0, int16_t y1, int16_t field);
void RenderDrawShadowQuick(RenderContext* c);
int32_t RenderDrawShadowFull(RenderContext* c);
void RenderDrawShadowFinal(RenderContext* c, int16_t field);
// White points where the red byte of a 24-bit picture jumps by more than `threshold` from the
// previous sample of its row.
void RenderDrawEdgePoints(const uint8_t* picture, int16_t x0, int16_t x1, int16_t y0, int16_t y1, int16_t step,
                          int16_t threshold);
void RenderQuickWireframe(RenderContext* c);
void RenderQuickMesh(RenderContext* c);
int32_t RenderFullTile(RenderContext* c, int16_t tile);
int32_t RenderFullMesh(RenderContext* c, uint8_t* destination);
void RenderFinalPass(RenderContext* c, int16_t tile, int16_t field, float jitterX, float jitterY);
void RenderFinalMesh(RenderContext* c, uint8_t* destination, int16_t field);
// The tiles a frame is drawn and read in, in order (3 to 6 on a tiled display, else 0).
int32_t RenderFrameTiles(int16_t tiles[4]);
// The jitter of pass k of the context's anti-aliasing level (held to 1..4), in pixels.
int32_t RenderAALevel(const RenderContext* c);
void RenderPassJitter(const RenderContext* c, int32_t k, float* x, float* y);

// The texture drawing path of render type 1: the layer and the shadow pictures in textures 1
// and 2, each drawn as one textured rectangle.
void RenderDefineTextures(RenderContext* c);
void RenderBindTexture(int32_t index);
void RenderUnbindTexture();
void RenderLoadTexture(int32_t index, const uint8_t* picture);
void RenderUpdateFrontTexture(RenderContext* c, int16_t field);
void RenderUpdateShadowTexture(RenderContext* c, int16_t field);
// The quad's colour is white at `alpha`; weighted (a picture of colour already weighted by its
// alpha), the colour is scaled by the alpha too.
void RenderDrawTexturedQuad(int16_t alpha, int16_t x0, int16_t x1, int16_t y0, int16_t y1, int32_t index,
                            bool weighted = false);
void RenderQuickTextureDraw(RenderContext* c);
void RenderTextureTile(RenderContext* c, int16_t tile);
void RenderQuickTexture(RenderContext* c);
void RenderFullTexture(RenderContext* c, uint8_t* destination);
void RenderFinalTexture(RenderContext* c, uint8_t* destination, int16_t field);
