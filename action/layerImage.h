// The picture of each Action layer: the 32-bit image (A, B, G, R bytes, rows bottom to top)
// built from the loaded front and matte, box-blurred and cropped with a soft edge as the
// layer's channels say; handing it to the scene nodes that show the layer; the layer's
// one-byte shadow buffer; the crop box the surfaces ask for; and the crop rectangle drawn and
// picked over the Action viewer.
//
// Pictures are rebuilt only when a frame, the modes, the crop or the blur changed. Crop and
// blur are applied only while ActionLayerLongEffects is on. Main thread only; the alpha
// clearing of the crop runs on all processors.
#pragma once

#include <cstdint>

struct CoDatabase;
struct CoNode;

// Crop of layer i in whole pixels: left, right, bottom and top margins measured inwards from
// the frame's edges, and the softness; all 0 when the layer is absent or its crop is off.
void ActionLayerGetCropValues(int16_t i, int32_t values[5]);
// Blur of layer i in whole pixels: x, y, and the matte's x and y (relative to x and y,
// limited to 0..200); all 0 when the layer is absent.
void ActionLayerGetBlurSizes(int16_t i, int32_t sizes[4]);

// Rebuilds the picture of present layer i when anything that feeds it changed, and hands it
// to the nodes of the database that show the layer.
void ActionLayerCombineBuffers(CoDatabase* database, int16_t i);
// The same for every usable layer index.
void ActionLayerUpdateAll(CoDatabase* database);
// Hands the node the pictures and matte flags of its layer slots (of every slot when i is -1,
// else of the slots that hold i); 1 when the node shows layer i (any layer for -1).
int32_t ActionLayerUpdateNode(CoNode* node, int16_t i);
void ActionLayerUpdateNodes(CoDatabase* database, int16_t i);
// Told about every node whose picture changed, so that its icon is made again; none when null.
extern void (*ActionLayerIconChanged)(CoNode* node);

// The shadow buffer of present layer i (FrameWidth x FrameHeight bytes behind the matte frame
// in its matte buffer), rebuilt when the alpha or the shadow softness changed; null for an
// absent layer. The surfaces' shadow-buffer service.
uint8_t* ActionLayerGetShadowBuffer(int32_t i);
// The box of layer i a consumer draws, as inclusive first and last column and row (grown by
// the shadow softness, within the frame, with withShadow), and 1 when the consumer must take
// the picture (or the shadow buffer) again. load non-zero loads the layer's frames first when
// it is not loaded. The surfaces' crop service.
int32_t ActionLayerGetCropExternal(int32_t i, int32_t withShadow, int32_t load, int32_t* left,
                                   int32_t* bottom, int32_t* right, int32_t* top);

// The current layer's crop rectangle and its corner handles over the Action viewer (in pick
// mode the handles only, with their pick names).
void ActionLayerCropDisplay(int32_t pick);
// The corner handle under the pointer: 0 bottom left, 1 bottom right, 2 top left, 3 top right;
// -1 none.
int32_t ActionLayerCropPick();
