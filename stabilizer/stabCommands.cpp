#include "stabilizer/stabCommands.h"

#include "channels/chEdit.h"
#include "shell/graphics.h"
#include "stabilizer/stabContext.h"

namespace {

// Copy's own editor, made on first use and kept.
ChannelEditorStruct* copyEditor = nullptr;
ChannelStruct *copyX = nullptr, *copyY = nullptr;

}  // namespace

void uiCopyTrack() {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx) return;
  if (!copyEditor) {
    copyEditor = CeAllocate();
    if (!copyEditor) return;
    copyX = ChAllocate("x");
    copyY = ChAllocate("y");
    CeAddChannel(copyEditor, copyX);
    CeAddChannel(copyEditor, copyY);
    CeSetCurrentChannel(copyEditor, CeGetChannel(copyEditor));
    ChSetInterpType(CeGetChannel(copyEditor), ChInterpLinear);
  }
  ChannelStruct* top = CeGetChannel(copyEditor);
  if (ChGetSize(copyX) || ChGetSize(copyY)) ChClear(top);
  const int32_t t = ctx->currentTrack, now = ctx->currentFrame;
  const float refX = stGetRefX(ctx, t, now), refY = stGetRefY(ctx, t, now);
  // Positions about the frame's centre, x in square pixels.
  for (int32_t k = 1; k <= ctx->nbFrames; ++k) {
    ChSetValue(copyX, (refX - stGetShiftX(ctx, t, k) + (1.0f - float(ctx->frameWidth)) * 0.5f) *
                          GraphicsPixelAspectRatio);
    ChSetValue(copyY, refY - stGetShiftY(ctx, t, k) + (1.0f - float(ctx->frameHeight)) * 0.5f);
    ChKey(top, float(k), 1);
  }
  CeCopyChannel(copyEditor);
}
