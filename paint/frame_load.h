// Paint frame loading: the frames of the current frame number read into the canvas buffers.
// Frames are 24-bit in the store; bits 32 expands them to the canvas form through IP_Buffer.
// Each loader takes a frame number from 1 and returns 1 when it delivered a frame, else 0
// with the buffer untouched (a frame below 1, a mode without that input, or a locked input).
#pragma once

#include <cstdint>

// The front clip's frame (its last past its end), in the modes with a clip, while
// PaintFrameLock is 0.
int32_t p_loadFrontFrame(int32_t frame, void* buffer, int32_t bits);
// The back clip's frame, in the two modes with a back clip, while PaintFrameLock is 0.
int32_t p_loadBackFrame(int32_t frame, void* buffer, int32_t bits);
// The mask in the matte modes while PaintFrameLock is 0: the mask clip's frame once it
// exists (the clip first extended to the frame count when the frame is past its end), before
// that the matte clip's frame. PaintMaskInMemory becomes 1 and with PaintReverseMask on the
// buffer is inverted.
int32_t p_loadMaskFrame(int32_t frame, void* buffer, int32_t bits);
// The destination in every mode, whatever PaintFrameLock: the destination clip's frame once it
// exists (the clip first extended when the frame is past its end), before that the front
// clip's frame (its last past its end).
int32_t p_loadDestFrame(int32_t frame, void* buffer, int32_t bits);
// The loaders at 24 bits, for the colour corrections; the third argument is not read.
int32_t p_loadFrontFrame_cc(int32_t frame, void* buffer, int32_t ignored);
int32_t p_loadBackFrame_cc(int32_t frame, void* buffer, int32_t ignored);
int32_t p_loadMaskFrame_cc(int32_t frame, void* buffer, int32_t ignored);
int32_t p_loadDestFrame_cc(int32_t frame, void* buffer, int32_t ignored);
// Returns 1 and reads nothing.
int32_t p_getMaskFrame_cc(int32_t frame, void* buffer);

// Everything of the current frame: the display save buffers stored, the destination into
// PaintDestination and PaintMaskSource, by mode the front, back and mask, CanvasModified 0, the
// applied roll and the roll controls 0 and, in colour-index graphics, the mask display marked
// for rebuilding.
void PaintLoadFrames();
// Prepares the canvas planes at once.
void PaintPrepareCanvasNow();
// The graphics page after a frame change: the strokes at the new frame (their shapes evaluated
// when `evaluate` is 1), the current stroke's settings in the menu, the channel editor and its
// channels at the frame and the geometry redrawn; the undo images no longer belong to the last
// tack.
void PaintUpdateGeometryBuffers(int32_t evaluate);
