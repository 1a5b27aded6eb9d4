// The canvas buffers: which frame-buffer pool buffer each paint image is, pointed on every
// entry into paint, and the extra memory a canvas covering the whole viewer needs when the
// viewer is larger than the frame.
#pragma once

#include <cstdint>

// Pool buffers (never freed here). PaintFront and PaintBack are pointed by the clip set-up.
extern uint8_t *PaintDestination, *PaintFront, *PaintBack, *PaintZBuffer, *PaintBackBuffer,
    *PaintUndoMaskSave, *PaintSave, *PaintMask, *PaintMaskSave, *PaintShowBuffer, *PaintMaskSource,
    *PaintUndoSave, *PaintDestMaskBuffer, *PaintTmp2, *PaintFilterBuffer, *PaintPrevious1,
    *PaintPrevious2, *PaintPrevious3;

// Wide-canvas memory: one block, null when none. In colour-index graphics it is 16 bytes a
// viewer pixel and the z-buffer, back-buffer and show planes lie 4, 8 and 12 bytes a pixel
// into it; in RGB graphics 4 bytes a pixel and the three plane pointers are null. While paint
// runs the block is the kernels' IP_Buffer, whose own buffer PaintSaveIP_Buffer keeps.
extern uint8_t* PaintIP_Buffer;
extern void* PaintSaveIP_Buffer;
extern uint8_t *PaintWideZBuffer, *PaintWideBackBuffer, *PaintWideShowBuffer;
// 1 when PaintIP_Buffer came from the tracked allocator, 0 when from the auxiliary pool.
extern int32_t gPaintUseMallocBuffers;

// Message shown when neither the pool nor the allocator has the wide block.
constexpr int PaintMessageNoWideMemory = 147;

// Chooses the canvas rectangle, reserves wide-canvas memory and points every canvas buffer.
// Entering again without a release first gives back what the last entry held.
void PaintSetupBuffers();
// Gives the wide-canvas memory back and puts the kernels' IP_Buffer back.
void PaintReleaseBuffers();
