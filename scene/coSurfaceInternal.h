// What the surface node's units share: the shape-set helpers and the channel and node hooks
// that the kind installs.
#pragma once

#include <cstdint>

#include "scene/coSurface.h"

namespace cosurface {

// Frees the shape records and empties the list (the list itself stays).
void FreeShapes(CoSurfaceShapeSet* set);
// Makes destination a copy of source: its net and new records of every shape, the old shapes
// freed first. 0 when memory is exhausted (destination then holds the shapes copied so far).
int32_t CopyShapeSet(const CoSurfaceShapeSet* source, CoSurfaceShapeSet* destination);
// A copy of the net as a new shape record at the frame, or null.
CoSurfaceShape* NewShape(const CoPatchControlNet* net, float frame, int32_t keyIndex);
int32_t ShapeCount(const CoSurface* surface);
CoSurfaceShape* ShapeAt(const CoSurface* surface, int32_t index);

// The "shape" channel's editor notices, data the surface.
void ShapeEvent(ChannelStruct* channel, int32_t reason, int32_t keyIndex, float frame);
// The notices of the corner channels' x and y leaves, data the surface.
void CornerEvent(ChannelStruct* channel, int32_t reason, int32_t keyIndex, float frame);
// The update callback of the node's channel tree, client data the node.
void Update(ChannelStruct* channel, float frame);

// 3D slots.
int32_t SetPositionPart(CoNode* node, float x, float y, float z, const CoPickRecord* part,
                        int32_t setKey, float frame);
int32_t GetPositionPart(CoNode* node, float* x, float* y, float* z, const CoPickRecord* part);
void ScaleAnimation(CoNode* node, float x, float y, float z);

// Clears the state's cache key when it names the surface going away.
void ForgetSurface(const CoSurface* surface);

// The picture that displaces the surface: its displacement layer's, else its own.
inline void* DisplacementImage(const CoSurface* s) {
  return s->displacementImage ? s->displacementImage : s->image;
}

// Net points written for a surface type, in file order: the four corners, or the twelve
// border points of a bicubic net.
extern const int32_t CornerPoints[4];
extern const int32_t BorderPoints[12];

}  // namespace cosurface
