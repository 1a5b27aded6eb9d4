#include "paint/entry.h"

int32_t PaintClipSelect = PAINT_FRONT_CLIP;
NumericRecord PaintFrameNumeric = {{1}, {1}, {1}, 1.0f};
NumericRecord PaintFramesNumeric = {{1}, {1}, {PaintFramesMaximum}, 1.0f};
NumericRecord PaintFrameRateNumeric = {{30}, {1}, {60}, 1.0f};
int32_t DestinationClipAllocated = 0, MaskClipAllocated = 0;
int32_t CanvasModified = 0, MaskModified = 0;
int32_t PaintFrameLock = 0;
