// What entering a context asks of the stabilizer's menus, viewer, result image and curve
// editor: the parts of each that stand on the context alone.
#include "stabilizer/stabContext.h"

#include "imgproc/ip.h"
#include "platform/irisgl/gl.h"

std::deque<StabTrackerFieldBlock> StabilizerTrackerFields(4);
int32_t StabilizerView = 1;

void stEnsureTrackerFields(int32_t nbTrackers) {
  while (int32_t(StabilizerTrackerFields.size()) < nbTrackers) StabilizerTrackerFields.emplace_back();
}

void uiSetup(StabStruct* ctx) {
  if (!ctx) return;
  // A tracker page beyond the context's trackers falls back to the last tracker's.
  if (ctx->menuPage > ctx->nbTrackers && ctx->menuPage < 5) ctx->menuPage = ctx->nbTrackers;
}

void stLoadTrackedFrame(StabStruct* ctx, int32_t frame, uint8_t* buffer) {
  if (ctx && ctx->readFrame[1].callback && buffer) ctx->readFrame[1].callback(ctx, frame, buffer);
}

void stLoadInputs(StabStruct* ctx, int32_t frame) {
  if (!ctx) return;
  uint8_t* front = ctx->image[0].buffer;
  uint8_t* matte = ctx->image[2].buffer;
  uint8_t* work = ctx->image[4].buffer;
  if (front && matte && work && ctx->readFrame[0].callback && ctx->readFrame[2].callback) {
    // The front is read as 24 bits into the work slot and widened to 32; the matte's blue
    // becomes its alpha.
    if (ctx->readFrame[0].callback(ctx, frame, work)) IP_PixSizeChange_Buffer(work, front, 24, 32);
    if (ctx->readFrame[2].callback(ctx, frame, matte)) IP_CopyChannel_Buffer(matte, front, 4, 8, 24, 32);
  }
  stLoadTrackedFrame(ctx, frame, ctx->image[1].buffer);
}

void uiSetFrame(StabStruct* ctx, int32_t frame) {
  if (!ctx) return;
  ctx->currentFrame = frame;
  stLoadInputs(ctx, frame);
  ChUpdateMotion(CeGetTopLevelChannel(ctx->editor), float(frame));
  stRefreshResult(ctx, ctx->currentTrack, frame, ctx->oversampling);
}

void stEditorExpose(ChannelEditorStruct* editor, int32_t show, int32_t) {
  CeDraw(editor);
  if (show) swapbuffers();
}

// Values dragged in the editor reach the channels through the editor itself; the context has
// no fields bound to them yet.
void stEditorValueUpdate(ChannelEditorStruct*) {}

int32_t stEditorBackup(ChannelEditorStruct* editor, int32_t flag) {
  if (flag && editor) CeBackupChannel(editor);
  return 0;
}

void stEditorUndo(ChannelEditorStruct* editor) {
  if (editor) CeChannelUndo(editor);
}
