#include "paint/geometry_display.h"
#include "paint/geometry_mode.h"
#include "paint/prepare.h"
#include "paint/roll.h"
#include "paint/runs.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_list.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_undo.h"
#include "paint/frame_load.h"

#include <cstring>

#include "desktop/desktop.h"
#include "frames/frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "paint/animation.h"
#include "paint/buffers.h"
#include "paint/entry.h"
#include "paint/parked.h"
#include "paint/result_clips.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"

namespace {

bool matteMode() { return PaintClipSelect == PAINT_FRONT_MATTE_CLIP || PaintClipSelect == PAINT_FRONT_BACK_MATTE_CLIP; }
bool backMode() { return PaintClipSelect == PAINT_FRONT_BACK_CLIP || PaintClipSelect == PAINT_FRONT_BACK_MATTE_CLIP; }

// Frame `frame` of a clip role, or its last frame past its end; null for an empty role.
const ClipFrame* roleFrame(const ClipFrame* frames, const int32_t* count, int32_t frame) {
  if (!frames || !count || *count < 1) return nullptr;
  const int32_t i = frame <= *count ? frame - 1 : *count - 1;
  return &frames[i];
}

// A 32-bit load is read into IP_Buffer and expanded from there into the buffer: the same
// bytes as reading into the buffer and copying it to IP_Buffer first, one copy fewer.
int32_t readInto(const ClipFrame* entry, void* buffer, int32_t bits) {
  if (!entry || !buffer) return 0;
  if (bits != 32) {
    ReadFrame(entry->No, buffer);
    return 1;
  }
  ReadFrame(entry->No, IP_Buffer);
  IP_PixSizeChange_Buffer(IP_Buffer, buffer, 24, 32);
  return 1;
}

}  // namespace

int32_t p_loadFrontFrame(int32_t frame, void* buffer, int32_t bits) {
  if (frame < 1 || PaintFrameLock || PaintClipSelect == PAINT_NO_CLIP) return 0;
  return readInto(roleFrame(FrontFramePtr, FrontFrames, frame), buffer, bits);
}

int32_t p_loadBackFrame(int32_t frame, void* buffer, int32_t bits) {
  if (frame < 1 || PaintFrameLock || !backMode()) return 0;
  return readInto(roleFrame(BackFramePtr, BackFrames, frame), buffer, bits);
}

int32_t p_loadMaskFrame(int32_t frame, void* buffer, int32_t bits) {
  if (frame < 1 || PaintFrameLock || !matteMode()) return 0;
  const ClipFrame* entry = nullptr;
  if (MaskClipAllocated && MaskFrames && *MaskFrames >= 1) {
    if (frame > *MaskFrames) PaintExtendMaskClip();
    entry = roleFrame(MaskFramePtr, MaskFrames, frame);
  } else if (!MaskClipAllocated) {
    entry = roleFrame(MatteFramePtr, MatteFrames, frame);
  }
  if (!readInto(entry, buffer, bits)) return 0;
  PaintMaskInMemory = 1;
  if (PaintReverseMask == 1) IP_Negative_Buffer(buffer, buffer);
  return 1;
}

int32_t p_loadDestFrame(int32_t frame, void* buffer, int32_t bits) {
  if (frame < 1) return 0;
  if (!DestinationClipAllocated) return readInto(roleFrame(FrontFramePtr, FrontFrames, frame), buffer, bits);
  if (DestinationFrames && *DestinationFrames >= 1 && frame > *DestinationFrames) PaintExtendDestinationClip();
  return readInto(roleFrame(DestinationFramePtr, DestinationFrames, frame), buffer, bits);
}

int32_t p_loadFrontFrame_cc(int32_t frame, void* buffer, int32_t) { return p_loadFrontFrame(frame, buffer, 24); }
int32_t p_loadBackFrame_cc(int32_t frame, void* buffer, int32_t) { return p_loadBackFrame(frame, buffer, 24); }
int32_t p_loadMaskFrame_cc(int32_t frame, void* buffer, int32_t) { return p_loadMaskFrame(frame, buffer, 24); }
int32_t p_loadDestFrame_cc(int32_t frame, void* buffer, int32_t) { return p_loadDestFrame(frame, buffer, 24); }
int32_t p_getMaskFrame_cc(int32_t, void*) { return 1; }

void PaintLoadFrames() {
  PaintSaveBuffers();
  const int32_t frame = PaintFrameNumeric.Value;
  p_loadDestFrame(frame, PaintDestination, 32);
  std::memcpy(PaintMaskSource, PaintDestination, size_t(FrameBufferSize));
  if (PaintClipSelect != PAINT_NO_CLIP) p_loadFrontFrame(frame, PaintFront, 32);
  if (backMode()) p_loadBackFrame(frame, PaintBack, 32);
  if (matteMode()) p_loadMaskFrame(frame, PaintMask, 32);
  CanvasModified = 0;
  // The frames come from the store unrolled: no roll is left to take back.
  PaintRollAppliedX = PaintRollAppliedY = 0;
  PaintRollXNumeric.Value = PaintRollYNumeric.Value = 0;
  if (!GraphicsRGB) DisplayDestMaskModified = 1;
}

void PaintPrepareCanvasNow() { PaintPrepareNow(); }

void PaintUpdateGeometryBuffers(int32_t evaluate) {
  const float frame = float(PaintFrameNumeric.Value);
  p_setGeometryFrameNumber(frame);
  if (evaluate == 1) p_evalShape(paintStrokes, frame);
  if (PaintShow == 1 && PaintPrepareShowLoad) PaintPrepareShowLoad();
  if (currentPaintStroke) p_paintUpdateMenu(currentPaintStroke);
  // The channel editor follows, so that a key set next lands on this frame.
  PaintAnimationSetFrame(frame, 1);
  MenuUpdate(&PaintChe, 0);
  p_displayGeometry(p_geometryRegenMode(), 1, 1, 1);
  geometryUndoBufferValid = 0;
}
