// Paint frame loading: the frames of the destination and mask clips read into canvas buffers.
#pragma once

#include <cstdint>

// Reads frame `frame` (from 1) of the destination clip into `buffer`, at 24 bits or expanded
// to 32 (bits). Before the destination clip exists the front clip's frame stands for it; a
// frame past the end of the clip gives its last frame. 0 (buffer untouched) for a frame below
// 1 or a clip without frames, else 1.
int32_t p_loadDestFrame(int32_t frame, void* buffer, int32_t bits);
// Reads frame `frame` of the mask into `buffer` in the matte modes while PaintFrameLock is 0:
// the matte clip's frame (its last past its end); PaintMaskInMemory becomes 1. 0 when nothing
// was read.
int32_t p_loadMaskFrame(int32_t frame, void* buffer, int32_t bits);
