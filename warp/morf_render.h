// The morph picture: the front, back and matte pictures warped by drawing the destination
// meshes with the source meshes as texture geometry (textured, or sampled by the patch
// renderer), layered by the layer modes and the dissolve, and, while rendering, antialiased
// by accumulated jittered samples, drawn in screen tiles when the frame is larger than the
// frame area, and drawn field by field and interlaced. The picture is composed in the frame
// area of the back buffer and read back into a frame buffer.
#pragma once

#include <cstdint>

// The dissolve channel's value (0..100) as the layer alpha d (0..255).
int32_t MorfDissolveAlpha();
// Whether the picture is drawn with textures (the texture flag of rendering or interaction).
bool MorfTextured();

// The viewer's picture.
void MorfDrawInteractive();
// The current frame ("MorfFrame") into result, both fields with fields on: 1, or 0 when the
// pen interrupted it.
int32_t MorfRenderFrame(uint8_t* result, uint8_t* secondResult);
// One picture with its samples and tiles, through the graphics accumulation buffer or the
// software one: 1, or 0 when the pen interrupted it (the result then partly written).
int32_t MorfRenderAcbuf(uint8_t* result);
int32_t MorfRenderSoftware(uint8_t* result);
void MorfPreparePicture();
void MorfComposePicture(int32_t tile, int32_t sample);
void MorfSetView(int32_t tile, int32_t sample);
void MorfClearPicture(uint32_t colour);
// One warped layer: alpha and intensity 0..255, meshes by index; texture 0 draws untextured.
void MorfDrawTextured(int32_t alpha, int32_t intensity, int32_t texture, int32_t drawMesh, int32_t textureMesh);
void MorfDrawSampled(int32_t tile, int32_t alpha, int32_t intensity, int32_t textureMesh, int32_t drawMesh,
                     const uint8_t* picture, const uint8_t* matte);
