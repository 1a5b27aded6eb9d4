#include "paint/frame_load.h"

#include <cstring>

#include "desktop/desktop.h"
#include "frames/frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "paint/entry.h"
#include "paint/parked.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Frame `frame` of a clip role, or its last frame past its end; null for an empty role.
const ClipFrame* roleFrame(const ClipFrame* frames, const int32_t* count, int32_t frame) {
  if (!frames || !count || *count < 1) return nullptr;
  const int32_t i = frame <= *count ? frame - 1 : *count - 1;
  return &frames[i];
}

int32_t readInto(const ClipFrame* entry, void* buffer, int32_t bits) {
  if (!entry || !buffer) return 0;
  ReadFrame(entry->No, buffer);
  if (bits == 32) {
    std::memcpy(IP_Buffer, buffer, size_t(FrameByteSize));
    IP_PixSizeChange_Buffer(IP_Buffer, buffer, 24, 32);
  }
  return 1;
}

}  // namespace

int32_t p_loadDestFrame(int32_t frame, void* buffer, int32_t bits) {
  if (frame < 1) return 0;
  const ClipFrame* entry = DestinationClipAllocated
                               ? roleFrame(DestinationFramePtr, DestinationFrames, frame)
                               : roleFrame(FrontFramePtr, FrontFrames, frame);
  return readInto(entry, buffer, bits);
}

int32_t p_loadMaskFrame(int32_t frame, void* buffer, int32_t bits) {
  if (frame < 1 || PaintFrameLock) return 0;
  if (PaintClipSelect != PAINT_FRONT_MATTE_CLIP && PaintClipSelect != PAINT_FRONT_BACK_MATTE_CLIP) return 0;
  if (!readInto(roleFrame(MatteFramePtr, MatteFrames, frame), buffer, bits)) return 0;
  PaintMaskInMemory = 1;
  return 1;
}
