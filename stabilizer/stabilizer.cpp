// The stabilizer module's entry: its configuration line, start-up and shut-down, the Select
// and Same items that start its own context on the auxiliary frame buffers, the frame read and
// write callbacks it lends that context, and Play with the restore after playback.
#include "stabilizer/stabilizer.h"

#include "base/error.h"
#include "base/eval.h"
#include "desktop/play.h"
#include "frames/memory.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/viewer.h"
#include "stabilizer/stabMenus.h"
#include "zevezazave/frameGeometry.h"

char StabilizerDirectory[StabilizerDirectorySize] = "~/stabilizer";
char StabilizerExtension[StabilizerExtensionSize] = "stabilizer";
Viewer* StabilizerOwnViewer = nullptr;
StabStruct* StabilizerContext = nullptr;
ClipSet StabilizerClipSet{}, StabilizerCompClipSet{};
int32_t StabilizerModuleMode = 0;
ClipSet* (*StabilizerPickClips)(int16_t roles, int16_t flags) = ClipSelect;

namespace {
constexpr int ErrorNoSavedSelection = 331;
constexpr int ErrorStoreFull = 113;
constexpr int32_t BlackFrame = 8;
}  // namespace

// ---- configuration ----

void StabilizerPath() {
  if (EvalChar[1])
    ConfigCopyArgument(StabilizerDirectory, sizeof StabilizerDirectory, EvalChar[1], "Stabilizer", "directory");
  if (EvalChar[2])
    ConfigCopyArgument(StabilizerExtension, sizeof StabilizerExtension, EvalChar[2], "Stabilizer", "extension");
}

const ConfigCommand StabilizerConfigCommands[] = {{"Stabilizer", 2, 0, StabilizerPath}, {nullptr, 0, 0, nullptr}};
int StabilizerConfig(const char* line) { return ConfigParseCommands(line, StabilizerConfigCommands); }

// ---- start-up and shut-down ----

namespace {
Viewer* openViewer() {
  Viewer* v = ViewingOpen();
  ViewingSetDisplayFunction(stViewerDisplay);
  ViewingSetPCFunction(vuPointerControl);
  ViewingSetGhostFunction(stEditorGhost);
  ViewingSetContextFunction([](int32_t, float) { vuClearOverlay(); });
  ViewingKeyboardSet(uiKeyInput, uiKeyEvent);
  return v;
}
}  // namespace

void StabilizerInit() {
  if (!StabilizerViewer) StabilizerViewer = openViewer();
  if (!StabilizerOwnViewer) StabilizerOwnViewer = openViewer();
  if (!StabilizerContext) StabilizerContext = stabOpen(4);
  if (StabilizerContext) StabilizerContext->viewer = StabilizerOwnViewer;
}

void StabilizerUnInit() {
  stabClose(StabilizerContext);
  StabilizerContext = nullptr;
}

// ---- Select and Same ----

namespace {
bool setEmpty(const ClipSet& set) { return set.Valid == 0; }
void pickOrAbandon(int16_t roles, int16_t flags) {
  if (!StabilizerPickClips(roles, flags)) ErrorAbort();
}
int32_t framesOf(const int32_t* frames) { return frames ? *frames : 0; }
}  // namespace

void stSelect() {
  pickOrAbandon(0x1, 10);
  if (StabilizerModuleMode == 1) {
    pickOrAbandon(0x26, 5);
    ClipSetSave(&StabilizerCompClipSet);
    stStart(1);
  } else {
    pickOrAbandon(0x20, 5);
    ClipSetSave(&StabilizerClipSet);
    stStart(0);
  }
}

void stSame() {
  pickOrAbandon(0x20, 6);
  if (StabilizerModuleMode == 1) {
    if (setEmpty(StabilizerCompClipSet)) Error(ErrorNoSavedSelection);
    ClipSetFind(&StabilizerCompClipSet);
    stStart(1);
    return;
  }
  if (!setEmpty(StabilizerClipSet)) ClipSetFind(&StabilizerClipSet);
  else if (!setEmpty(StabilizerCompClipSet)) ClipSetFind(&StabilizerCompClipSet);
  else Error(ErrorNoSavedSelection);
  stStart(0);
}

// ---- buffer layouts ----

// Stabilising lends its patch area from FrameO: an FFT area of 40 frames' pixels reaches from
// FrameE to the end of FrameN, and a patch area inside it would be overwritten by the largest
// transforms the limits allow while its references are read.
StabBufferLayout stBufferLayout(int32_t mode, uint64_t frameBytes) {
  const uint64_t P = frameBytes;
  switch (mode) {
    case 0:
      return {6, {{0, 4 * P}, {1, 4 * P}, {2, 4 * P}, {3, 4 * P}, {4, 40 * P}, {14, 12 * P}}};
    case 1:
      return {8, {{0, 4 * P}, {1, 4 * P}, {2, 4 * P}, {3, 4 * P}, {4, 4 * P}, {5, 4 * P}, {6, 28 * P}, {13, 16 * P}}};
    case 2:
      return {4, {{0, 4 * P}, {1, 4 * P}, {2, 36 * P}, {11, 24 * P}}};
    default:
      return {0, {}};
  }
}

namespace {
uint8_t* auxBuffer(int32_t index) {
  uint8_t* const buffers[MemoryNamedBuffers] = {FrameA, FrameB, FrameC, FrameD, FrameE, FrameF,
                                                FrameG, FrameH, FrameI, FrameJ, FrameK, FrameL,
                                                FrameM, FrameN, FrameO, FrameP, FrameQ};
  return index >= 0 && index < MemoryNamedBuffers ? buffers[index] : nullptr;
}
}  // namespace

void stStart(int32_t mode) {
  StabilizerCurrent = StabilizerContext;
  StabStruct* ctx = StabilizerContext;
  if (!ctx) return;
  const StabBufferLayout layout = stBufferLayout(mode, uint64_t(FrameWidth) * uint64_t(FrameHeight));
  if (!layout.count) return;
  auto buf = [&](int32_t i) { return auxBuffer(layout.area[i].buffer); };
  auto size = [&](int32_t i) { return uint32_t(layout.area[i].bytes); };
  const int32_t W = FrameWidth;
  switch (mode) {
    case 0:
      stabStabilizing(ctx, buf(0), W, buf(1), W, buf(2), W, buf(3), buf(4), size(4), buf(5), size(5),
                      FrontFrame + 1, framesOf(FrontFrames), stReadFrame1, FrontClipPtr, stWriteFrame, nullptr,
                      nullptr);
      break;
    case 1:
      stabCompositing(ctx, buf(0), W, buf(1), W, buf(2), W, buf(3), W, buf(4), W, buf(5), buf(6), size(6), buf(7),
                      size(7), BackFrame + 1, framesOf(BackFrames), stReadFrame0, FrontClipPtr, stReadFrame1,
                      BackClipPtr, stReadFrame2, MatteClipPtr, stWriteFrame, nullptr, nullptr);
      break;
    default:
      stabTracking(ctx, buf(0), W, buf(1), buf(2), size(2), buf(3), size(3), FrontFrame + 1,
                   framesOf(FrontFrames), stReadFrame1, FrontClipPtr, nullptr);
      break;
  }
}

// ---- frame callbacks ----

namespace {
// Reads the clip's frame (1-based, clamped to the clip) into the buffer unless the slot holds it.
int32_t readSlot(StabStruct* ctx, int32_t slot, int32_t frame, uint8_t* buffer) {
  if (!ctx) return 0;
  const auto* clip = static_cast<const ClipRecord*>(ctx->readFrame[slot].data);
  if (!clip || clip->Frames < 1 || !clip->Frame) return 0;
  if (frame > clip->Frames) frame = clip->Frames;
  if (frame < 1) frame = 1;
  const int32_t no = clip->Frame[frame - 1].No;
  if (no == ctx->loadedFrame[slot]) return 0;
  ctx->loadedFrame[slot] = no;
  if (ModelNeighbours.ReadFrame) ModelNeighbours.ReadFrame(no, buffer);
  return 1;
}
}  // namespace

int32_t stReadFrame0(StabStruct* ctx, int32_t frame, uint8_t* buffer) { return readSlot(ctx, 0, frame, buffer); }
int32_t stReadFrame1(StabStruct* ctx, int32_t frame, uint8_t* buffer) { return readSlot(ctx, 1, frame, buffer); }
int32_t stReadFrame2(StabStruct* ctx, int32_t frame, uint8_t* buffer) { return readSlot(ctx, 2, frame, buffer); }

void stClipGoing(const ClipRecord* record) {
  if (!record || !StabilizerContext) return;
  for (StabReadSlot& slot : StabilizerContext->readFrame)
    if (slot.data == record) slot.data = nullptr;
}

int32_t stWriteFrame(StabStruct* ctx, int32_t frame, uint8_t* buffer) {
  if (!ctx || frame < 1) return 1;
  auto* clip = static_cast<ClipRecord*>(ctx->writeData);
  if (!clip) {
    clip = ReelAllocateClip(DestinationReel, 0, DestinationClip);
    ctx->writeData = clip;
  }
  if (!clip) return 1;
  // A frame is taken before the clip grows, so that a full store leaves the clip holding only
  // the frames written, never an entry naming no written frame. A clip that cannot grow gives
  // the frame just taken for it back to the store before its error goes on.
  int32_t no = clip->Frames >= frame ? clip->Frame[frame - 1].No : BlackFrame;
  if (no == BlackFrame) {
    no = clipstore::allocFreeFrame();
    if (no < 0) {
      ReelCenterClip(DestinationReel, DestinationClip, 0);
      Error(ErrorStoreFull);
    }
  }
  if (clip->Frames < frame) {
    try {
      ClipAllocateFrames(clip, frame - clip->Frames);
    } catch (...) {
      clipstore::decFrameRef(no);
      throw;
    }
  }
  clip->Frame[frame - 1].No = no;
  if (ModelNeighbours.WriteFrame) ModelNeighbours.WriteFrame(no, buffer);
  return 1;
}

// ---- playback ----

void StabilizerPlay() {
  PlayDestination(uiRestore, 0);
  drawmode(PUPDRAW);
  GraphicsScreenMask();
  color(0);
  clear();
  drawmode(NORMALDRAW);
}

void uiRestore() {
  MenuSwipeX = StabilizerPage == 5 ? 1 : 0;
  MenuSwipeXFunction = uiSwipeRestore;
  MenuGhostFunction = [](int32_t) { uiGhost(); };
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx) return;
  stabFlush(ctx, StabFlushAll);
  stLoadInputs(ctx, ctx->currentFrame);
  CursorChange(0);
  stRefreshResult(ctx, ctx->currentTrack, ctx->currentFrame, ctx->oversampling);
  CursorChange(1);
}
