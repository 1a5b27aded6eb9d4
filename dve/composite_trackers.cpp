// The composite's two trackers: tracking points of the back clip with the stabilizer, copying
// the results into the tracker channels, the three constraints that derive the layer's parent
// transform from them, and the tracker markers in the viewer.
#include <cmath>

#include "base/error.h"
#include "channels/chUtils.h"
#include "dve/composite.h"
#include "frames/memory.h"
#include "platform/irisgl/gl.h"
#include "render/render.h"
#include "shell/graphics.h"
#include "shell/pointer.h"
#include "stabilizer/stabContext.h"
#include "zevezazave/frameGeometry.h"

StabStruct* (*CompOpenStabilizer)(int32_t nbTrackers) = stabOpen;
void (*CompTrack)(StabStruct* ctx, uint8_t* image1, int32_t width1, uint8_t* displayBuffer, uint8_t* fftBuffer,
                  uint32_t fftBufferSize, uint8_t* patchArea, uint32_t patchBufferSize, int32_t firstFrame,
                  int32_t nbFrames, StabReadFrame read1, void* data1, StabExitCallback exit) = stabTracking;

namespace {
constexpr int ErrorTrackerMemory = 472;
constexpr uint32_t Tracker1Colour = 0xff0000ff, Tracker2Colour = 0xff00ff00;

float value(ChannelStruct* c) { return ChGetCurrentValue(c); }
float atFirst(ChannelStruct* c) { return ChGetInterpolatedValue(c, 1.0f); }

ChannelStruct* trackerGroup(int32_t i) { return i == 0 ? CompChannel.tracker1 : CompChannel.tracker2; }
ChannelStruct* trackerX(int32_t i) { return i == 0 ? CompChannel.tracker1X : CompChannel.tracker2X; }
ChannelStruct* trackerY(int32_t i) { return i == 0 ? CompChannel.tracker1Y : CompChannel.tracker2Y; }

// Both constraints need keys on the trackers group and on each tracker.
bool bothTrackersKeyed() {
  return ChGetSize(CompChannel.trackers) > 0 && ChGetSize(CompChannel.tracker1) > 0 &&
         ChGetSize(CompChannel.tracker2) > 0;
}
}  // namespace

// The stabilizer's areas in pool buffers: the back picture in FrameC, the display in FrameJ (the
// viewer's own buffer), the reference patches in FrameB, and the FFT area of four buffers from
// FrameK (K to N). An FFT area from FrameH would cover FrameJ, which the largest searches the
// limits allow overwrite while it is shown. K to N hold the composite's mesh (FrameVertice is
// FrameL), which the return makes again.
const CompLentArea CompStabilizerAreas[4] = {{2, 4}, {9, 4}, {10, 16}, {1, 4}};

// ---- the stabilizer hook ----

void CompStabilizer() {
  if (!CompStabilizerContext) CompStabilizerContext = CompOpenStabilizer(2);
  if (!CompStabilizerContext) Error(ErrorTrackerMemory);
  CurrentBackFrame = -1;
  const uint32_t P = uint32_t(FrameWidth) * uint32_t(FrameHeight);
  CompTrack(CompStabilizerContext, CompBackBuffer, FrameWidth, CompViewerBuffer, FrameK,
            P * uint32_t(CompStabilizerAreas[2].pixelBytes), CompPatchBuffer,
            P * uint32_t(CompStabilizerAreas[3].pixelBytes), CompFrameNumeric.Value, CompFramesNumeric.Value,
            CompStabilizerLoadBackCB, nullptr, CompStabilizerExitCB);
}

int32_t CompStabilizerLoadBackCB(StabStruct*, int32_t frame, uint8_t* buffer) { return CompLoadBack(frame, buffer); }

void CompStabilizerExitCB() {
  CompImportTrackers();
  CurrentBackFrame = -1;
  RenderTouchPolygons(CompositeRender);
  CompIndirectExit(CompFramesNumeric.Value);
}

void CompImportTrackers() {
  StabStruct* ctx = CompStabilizerContext;
  if (!ctx || !ctx->trackers) return;
  CeBackupChannel(CompEditor);
  const float cx = -float(FrameWidth - 1) * 0.5f, cy = -float(FrameHeight - 1) * 0.5f;
  for (int32_t k = 0; k < 2 && k < ctx->nbTrackers; ++k) {
    const StabTrackerStruct& t = ctx->trackers[k];
    if (!t.active) continue;
    ChannelStruct *x = trackerX(k), *y = trackerY(k);
    ChClear(trackerGroup(k));
    ChCopyKeys(t.shiftX, x, 0);
    ChCopyKeys(t.shiftY, y, 0);
    const float rx = ChGetInterpolatedValue(t.refX, 1.0f), ry = ChGetInterpolatedValue(t.refY, 1.0f);
    ChScaleValues(x, 0, -1);
    ChScaleValues(y, 0, -1);
    ChOffset(x, 0, rx + cx);
    ChOffset(y, 0, ry + cy);
    ChScaleValues(x, 0, GraphicsPixelAspectRatio);
    ChSetInterpType(trackerGroup(k), 1);
  }
}

// ---- constraints ----

void CompComputeParentTransform() {
  const float s = CompTranslationModeInvert ? -1.0f : 1.0f;
  if (CompTranslationMode) {
    CompParentTransform[0] = s * value(CompChannel.tracker1X);
    CompParentTransform[1] = s * value(CompChannel.tracker1Y);
  } else {
    CompParentTransform[0] = CompParentTransform[1] = 0;
  }
  CompParentTransform[2] = CompRotationConstraint();
  CompParentTransform[3] = CompScalingConstraint();
}

float CompRotationConstraint() {
  if (!CompRotationMode || !bothTrackersKeyed()) return 0;
  const CompNamedChannels& n = CompChannel;
  const double x1 = value(n.tracker1X), y1 = value(n.tracker1Y), x2 = value(n.tracker2X), y2 = value(n.tracker2Y);
  const double x10 = atFirst(n.tracker1X), y10 = atFirst(n.tracker1Y), x20 = atFirst(n.tracker2X),
               y20 = atFirst(n.tracker2Y);
  const double a0 = std::atan2(y20 - y10, x20 - x10) * 180.0 / M_PI;
  double a = 0;
  if (std::fabs(y1 - y2) >= 0.0001 || std::fabs(x1 - x2) >= 0.0001) a = std::atan2(y2 - y1, x2 - x1) * 180.0 / M_PI;
  const double s = CompRotationModeInvert ? -1.0 : 1.0;
  return float(s * (a - a0));
}

float CompScalingConstraint() {
  if (!CompScalingMode || !bothTrackersKeyed()) return 1;
  const CompNamedChannels& n = CompChannel;
  const double x1 = value(n.tracker1X), y1 = value(n.tracker1Y), x2 = value(n.tracker2X), y2 = value(n.tracker2Y);
  const double x10 = atFirst(n.tracker1X), y10 = atFirst(n.tracker1Y), x20 = atFirst(n.tracker2X),
               y20 = atFirst(n.tracker2Y);
  const double d0 = std::sqrt((y10 - y20) * (y10 - y20) + (x10 - x20) * (x10 - x20));
  if (std::fabs(d0) < 0.0001) return 1;
  const double d = std::sqrt((y1 - y2) * (y1 - y2) + (x1 - x2) * (x1 - x2));
  if (!CompScalingModeInvert) return float(d / d0);
  return std::fabs(d) >= 0.0001 ? float(d0 / d) : 1.0f;
}

// ---- markers ----

void CompDrawTracker(int32_t i) {
  if (ChGetSize(CompChannel.trackers) <= 0 || ChGetSize(trackerGroup(i)) <= 0) return;
  cpack(i == 0 ? Tracker1Colour : Tracker2Colour);
  const float x = value(trackerX(i)), y = value(trackerY(i));
  const float point[3] = {x, y, 0};
  ChDrawCross(point, 40);
  rect(x - 10, y - 10, x + 10, y + 10);
}

int32_t CompPickTracker(int32_t i) { return CompPickDrawing(CompDrawTracker, i); }

void CompDragTracker(int32_t i) {
  CeBackupChannel(CompEditor);
  float p0[3] = {0, 0, 0}, p1[3] = {0, 0, 0};
  CompPointerWorld(p0);
  ChannelStruct *cx = trackerX(i), *cy = trackerY(i);
  while (PointerRead()) {
    if (!PointerDeltaX && !PointerDeltaY) {
      PointerIdle();
      continue;
    }
    CompPointerWorld(p1);
    float x = value(cx) + (p1[0] - p0[0]), y = value(cy) + (p1[1] - p0[1]);
    CompSnap(&x, &y);
    ChSetValue(cx, x);
    ChSetValue(cy, y);
    if (CompAutoKeyMode) {
      const float frame = CeGetCurrentFrame(CompEditor);
      ChKey(cx, frame, 1);
      ChKey(cy, frame, 1);
    }
    p0[0] = p1[0], p0[1] = p1[1];
    CompRedisplay();
  }
}
