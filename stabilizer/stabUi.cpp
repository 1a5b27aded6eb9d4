// What entering a context asks of the stabilizer's menus, viewer, result image and curve
// editor: the parts of each that stand on the context alone.
#include "stabilizer/stabContext.h"

#include "platform/irisgl/gl.h"

void uiSetup(StabStruct* ctx) {
  if (!ctx) return;
  // A tracker page beyond the context's trackers falls back to the last tracker's.
  if (ctx->menuPage > ctx->nbTrackers && ctx->menuPage < 5) ctx->menuPage = ctx->nbTrackers;
}

void stLoadTrackedFrame(StabStruct* ctx, int32_t frame, uint8_t* buffer) {
  if (ctx && ctx->readFrame[1].callback && buffer) ctx->readFrame[1].callback(ctx, frame, buffer);
}

void uiSetFrame(StabStruct* ctx, int32_t frame) {
  if (!ctx) return;
  ctx->currentFrame = frame;
  stLoadTrackedFrame(ctx, frame, ctx->image[1].buffer);
  ChUpdateMotion(CeGetTopLevelChannel(ctx->editor), float(frame));
}

// No result view is shown yet, so there is no result image to bring up to date.
int32_t stRefreshResult(StabStruct*, int32_t, int32_t, int32_t) { return 0; }

void stEditorExpose(ChannelEditorStruct* editor, int32_t show, int32_t) {
  CeDraw(editor);
  if (show) swapbuffers();
}

// Values dragged in the editor reach the channels through the editor itself; the context has
// no fields bound to them yet.
void stEditorValueUpdate(ChannelEditorStruct*) {}
