// The DVE's inputs: the four readers with their lock frames, the loads of a frame with the
// input corrections, the preparation of the front (matte mode, crop softening, the combine
// with the matte and transparency, blur) and of the shadow, each redone only when what it
// was made from changed; and the disposal of the input corrections.
#include <algorithm>
#include <cstring>

#include "colour/corr.h"
#include "dve/dve.h"
#include "dve/input_frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "imgproc/ip_filters.h"
#include "imgproc/mp.h"
#include "platform/irisgl/gl.h"
#include "render/render.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {

ChannelStruct* leaf(const char* fullName) { return ChGetFromFullName(CeGetChannel(DveEditor), fullName); }
float value(ChannelStruct* c) { return ChGetCurrentValue(c); }

struct FrontValues {
  float transparency;
  int16_t blur;
  float softness, left, right, bottom, top;
  int32_t weighted;
};

// The blending that takes colour as already weighted by its alpha: the front's transparency
// fades its colour too, and the shadow's colour is weighted by its alpha.
int32_t weighted() { return DveBlendingMode == 1 ? 1 : 0; }

FrontValues frontValues() {
  return {value(leaf("object/material/transparency")), int16_t(value(DveChannel.materialBlur) + 0.5f),
          value(DveChannel.cropSoftness), value(DveChannel.cropLeft), value(DveChannel.cropRight),
          value(DveChannel.cropBottom), value(DveChannel.cropTop), weighted()};
}

DveShadowCacheRecord shadowValues() {
  return {value(leaf("object/shadow/color/r")), value(leaf("object/shadow/color/g")),
          value(leaf("object/shadow/color/b")), value(leaf("object/shadow/transparency")),
          value(DveChannel.shadowSoftness), weighted()};
}

// The busy cursor while a preparation works, outside the processing loop.
void cursorBusy() {
  if (!DveProcessing) CursorChange(0);
}
void cursorBack() {
  if (DveProcessing) return;
  CursorChange(-3);
  if (CursorCurrent == 0) CursorChange(1);
}

// The combine in the alpha planes of the frame area, one tile at a time: the matte into
// alpha, alpha scaled by the transparency, then the colour (white for a matte without a
// front), read back as 32-bit pixels. Weighted, the colour is scaled with the alpha.
void combineInAlphaPlanes(int16_t tile, float transparency, bool weighted) {
  wmpack(0xFF000000u);
  pixmode(PM_SHIFT, 8);
  lrectwriteBuffer(DveMatteWork, tile, 24);
  pixmode(PM_SHIFT, 0);
  const uint32_t a = uint32_t(std::min(std::max(transparency * 2.55f, 0.0f), 255.0f));
  if (!weighted) RenderFadeAlphaPlanes(a);
  wmpack(0x00FFFFFFu);
  if (DveFrontMode == 0 && DveMatteMode != 0) {
    cpack(0xFFFFFFFFu);
    glcompat(GLC_OLDPOLYGON, 0);
    rectfs(FrameBufferX, FrameBufferY, Scoord(FrameBufferXX + 1), Scoord(FrameBufferYY + 1));
    glcompat(GLC_OLDPOLYGON, 1);
  } else {
    lrectwriteBuffer(DveFrontBuffer, tile, 24);
  }
  if (weighted) {
    wmpack(0xFFFFFFFFu);
    RenderFadeAlphaPlanes(a);
  }
  lrectreadBuffer(DveFrontMatte, tile, 32);
  wmpack(0xFFFFFFFFu);
}

}  // namespace

// ---- the readers ----

int32_t DveLoadFront(int32_t frame, uint8_t* buffer) {
  return InputReadFrame(FrontClipPtr, InputLockedFrame(DveFrontLockFrame, frame), buffer, CurrentFrontFrame);
}

int32_t DveLoadBackFrame(int32_t frame, uint8_t* buffer) {
  return InputReadFrame(BackClipPtr, InputLockedFrame(DveBackLockFrame, frame), buffer, CurrentBackFrame);
}

// The matte and the displacement clip are locked with the front.
int32_t DveLoadMatte(int32_t frame, uint8_t* buffer) {
  return InputReadFrame(MatteClipPtr, InputLockedFrame(DveFrontLockFrame, frame), buffer, CurrentMatteFrame);
}

// The front buffer as displacement source already holds the front picture.
int32_t DveLoadEffect(int32_t frame, uint8_t* buffer) {
  return InputReadFrame(EffectClipPtr, InputLockedFrame(DveFrontLockFrame, frame), buffer, CurrentEffectFrame,
                        buffer != DveFrontBuffer);
}

// ---- loading a frame ----

int32_t DveLoadBackCB2(int32_t frame, uint8_t* buffer) {
  InputDropIfCorrectionMoves(DveBackCorrection, CurrentBackFrame, frame, DveBackLoadedAt);
  const int32_t read = DveLoadBackFrame(frame, buffer);
  if (read) InputCorrect(DveBackCorrection, buffer, frame, DveWorkBuffer);
  DveBackLoadedAt = frame;
  return read;
}

void DveLoadBack() {
  if (DveBackMode == 0 && CurrentBackFrame != -1) return;
  if (DveLoadBackCB2(DveFrameNumeric.Value, DveBackBuffer)) DveInvalidate();
}

void DveLoadFrame(int32_t frame) {
  DveLoadBack();
  bool changed = false;
  if (DveFrontMode != 0 || CurrentFrontFrame == -1) {
    InputDropIfCorrectionMoves(DveFrontCorrection, CurrentFrontFrame, frame, DveLoadedAt);
    if (DveLoadFront(frame, DveFrontBuffer)) {
      InputCorrect(DveFrontCorrection, DveFrontBuffer, frame, DveWorkBuffer);
      changed = true;
      if (DveDisplacementMode && !DveDisplacementClipIn) DveDisplacementStamp = -1;
    }
  }
  if (DveMatteMode != 0 || CurrentMatteFrame == -1) {
    InputDropIfCorrectionMoves(DveMatteCorrection, CurrentMatteFrame, frame, DveLoadedAt);
    if (DveLoadMatte(frame, DveMatteBuffer)) {
      InputCorrect(DveMatteCorrection, DveMatteBuffer, frame, DveWorkBuffer);
      changed = true;
    }
  }
  if (DveDisplacementMode && DveDisplacementClipIn && DveLoadEffect(frame, DveDisplacementSource)) {
    DveInvalidate();
    DveDisplacementStamp = -1;
  }
  if (changed) {
    DveInvalidate();
    DvePrepareFront();
    DvePrepareShadow();
  }
  DveLoadedAt = frame;
}

// ---- preparing what changed ----

void DveUpdateInputs() {
  if (!DveFullRedraw) return;
  DveCheckFront();
  DveCheckShadow();
}

void DveCheckFront() {
  const FrontValues v = frontValues();
  const DveFrontCacheRecord& c = DveFrontCache;
  bool stale = v.transparency != c.transparency || v.blur != c.blur || v.softness != c.softness ||
               v.weighted != c.weighted;
  // A crop without softness is cut by the shape and needs no new front.
  if (!stale && DveEdgeMode && v.softness != 0)
    stale = v.left != c.left || v.right != c.right || v.bottom != c.bottom || v.top != c.top;
  if (stale) DvePrepareFront();
}

void DveCheckShadow() {
  const DveShadowCacheRecord v = shadowValues();
  const DveShadowCacheRecord& c = DveShadowCache;
  if (DveFrontPrepared || v.red != c.red || v.green != c.green || v.blue != c.blue ||
      v.transparency != c.transparency || v.softness != c.softness || v.weighted != c.weighted)
    DvePrepareShadow();
}

void DvePrepareFront() {
  if (!DveFrontMatte || !DveMatteWork) return;
  cursorBusy();
  const FrontValues v = frontValues();
  switch (DveMatteMode) {
    case 0: IP_Clear_Buffer(DveMatteWork, 0xffffff, 24); break;
    case 1:
    case 3:
      if (DveMatteBuffer) std::memcpy(DveMatteWork, DveMatteBuffer, size_t(FrameByteSize));
      break;
    case 2:
      if (DveMatteBuffer) IP_Negative_Buffer(DveMatteBuffer, DveMatteWork);
      break;
    default: break;
  }
  if (DveEdgeMode == 2) DveMatteEdge();
  DveCropSoften();
  if (GraphicsAlpha == 0) {
    RenderCombineFrontMatteTransparency(DveFrontMode == 0 ? nullptr : DveFrontBuffer, DveMatteWork, v.transparency,
                                        DveFrontMatte, v.weighted != 0);
  } else {
    backbuffer(TRUE);
    frontbuffer(FALSE);
    pushviewport();
    GraphicsScreen();
    GraphicsFrameMask();
    if (Tiles) {
      for (int16_t tile = 3; tile <= 6; ++tile) combineInAlphaPlanes(tile, v.transparency, v.weighted != 0);
    } else {
      combineInAlphaPlanes(0, v.transparency, v.weighted != 0);
    }
    popviewport();
    GraphicsScreen();
  }
  if (v.blur > 0) {
    // The whole picture, whatever crop box another module left to the workers.
    MpSpanInit();
    IP_Channel_Rect_Filter(DveFrontMatte, v.blur, v.blur, int16_t(DveMatteMode == 0 ? 7 : 15), DveFrontMatte, 32);
  }
  cursorBack();
  DveFrontCache = {v.transparency, v.blur, v.softness, v.left, v.right, v.bottom, v.top, v.weighted};
  DveFrontPrepared = 1;
}

void DvePrepareShadow() {
  if (!DveShadowMode) return;
  cursorBusy();
  const DveShadowCacheRecord v = shadowValues();
  const bool softnessChanged = DveFrontPrepared || v.softness != DveShadowCache.softness;
  // The crop softness in 16 bits, clamped: a larger one means the whole box all the same.
  const float cropSoftness = value(DveChannel.cropSoftness);
  const int16_t crop = cropSoftness > 0 ? int16_t(std::min(cropSoftness, 32767.0f)) : int16_t(0);
  RenderGenerateShadowBuffer(DveMatteWork, DveShadowBuffer, DveShadowWork, int16_t(v.red * 2.55f),
                             int16_t(v.green * 2.55f), int16_t(v.blue * 2.55f), int16_t(v.transparency * 2.55f),
                             int16_t(int32_t(v.softness)), crop,
                             DveMatteMode, softnessChanged ? 1 : 0, v.weighted != 0);
  cursorBack();
  DveShadowCache = v;
  DveFrontPrepared = 0;
}

// ---- the input corrections ----

void DveDisposeCorrectionSet(Correction** const corrections[3]) {
  int32_t* loadedAt[3] = {&CurrentFrontFrame, &CurrentBackFrame, &CurrentMatteFrame};
  for (int i = 0; i < 3; ++i) {
    if (!*corrections[i]) continue;
    CorrDispose(corrections[i]);
    *corrections[i] = nullptr;
    *loadedAt[i] = -1;
  }
}

void DveDisposeCorrections() {
  Correction** const corrections[3] = {&DveFrontCorrection, &DveBackCorrection, &DveMatteCorrection};
  DveDisposeCorrectionSet(corrections);
}
