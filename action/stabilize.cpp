// The stabilizer row and the tracks it hands back to the selected surface or axis.
#include "action/stabilize.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/layerLoad.h"
#include "action/layerRows.h"
#include "action/nodes.h"
#include "action/process.h"
#include "base/error.h"
#include "channels/channel.h"
#include "channels/vector.h"
#include "desktop/desktop.h"
#include "frames/memory.h"
#include "scene/coAxis.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"
#include "scene/coTextureCache.h"
#include "shell/graphics.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"

int32_t ActionSurfaceSetTrackMode = 0, ActionAxisTrackMode = 0, ActionAxisRotateMode = 0,
        ActionAxisScalingMode = 0;
StabStruct* ActionStabContexts[2] = {nullptr, nullptr};

void (*ActionStabTrack)(StabStruct*, uint8_t*, int32_t, uint8_t*, uint8_t*, uint32_t, uint8_t*, uint32_t, int32_t,
                        int32_t, StabReadFrame, void*, StabExitCallback) = stabTracking;
void (*ActionStabStabilize)(StabStruct*, uint8_t*, int32_t, uint8_t*, int32_t, uint8_t*, int32_t, uint8_t*, uint8_t*,
                            uint32_t, uint8_t*, uint32_t, int32_t, int32_t, StabReadFrame, void*, StabWriteFrame,
                            void*, StabExitCallback) = stabStabilizing;

namespace {

constexpr int ErrorNotBilinear = 452, ErrorNoSurfaceLayer = 453, ErrorNoAxis = 454, ErrorNoAxisLayer = 456,
              ErrorNoStabilizer = 472;
constexpr int32_t SurfacePanel = 3, AxisPanel = 4;
constexpr int32_t Trackers = 4;
constexpr double Threshold = 0.0001;

// What one use of the stabilizer works on, taken at the press.
struct Kept {
  CoNode* surfaceNode = nullptr;
  CoSurface* surface = nullptr;
  CoNode* axisNode = nullptr;
  CoAxis* axis = nullptr;
  int16_t layerIndex = -1;
  ActionLayer* layer = nullptr;
};
Kept kept;

// The stabilizer's FFT and reference-patch areas. They are larger than one frame buffer of the
// pool (up to 24 bytes a pixel), so they get room of their own instead of running over the pool
// buffers that follow the one handed in; kept for the run, grown when the frame grows.
std::vector<uint8_t> FftArea, PatchArea;

uint8_t* Area(std::vector<uint8_t>& area, uint32_t bytes) {
  if (area.size() < bytes) {
    area.clear();
    area.shrink_to_fit();
    area.resize(bytes);
  }
  return area.data();
}

int16_t FirstLayerSlot(CoNode* node) {
  int32_t layers[2] = {-1, -1}, visible = 0;
  if (!node || CoNodeGetLayers(node, layers, &visible) < 1) return -1;
  return int16_t(layers[0]);
}

bool FrontOn(const ActionLayer* layer) { return layer && layer->FrontMode != 0; }

void ForceFrontReload(ActionLayer* layer) {
  if (!layer) return;
  CurrentFrontFrame = -1;
  layer->Front.CurrentFrame = -1;
}

void ForceBackReload() {
  CurrentBackFrame = -1;
  if (ActionLayers) ActionLayers->Back.CurrentFrame = -1;
}

// Track values of a tracker at a frame (Part of the stabilizer's channels): the reference is
// the one set at frame 1, the shift what tracking keyed.
struct Track {
  float refX, refY;
  float shiftX, shiftY;
};

Track TrackAt(const StabTrackerStruct& t, int32_t f) {
  return {ChGetInterpolatedValue(t.refX, 1.0f), ChGetInterpolatedValue(t.refY, 1.0f),
          ChGetInterpolatedValue(t.shiftX, float(f)), ChGetInterpolatedValue(t.shiftY, float(f))};
}

float HalfWidth() { return float(double(FrameWidth - 1) / 2.0); }
float HalfHeight() { return float(double(FrameHeight - 1) / 2.0); }

// The tracked point, centred on the frame, x in square units.
void Centred(const StabTrackerStruct& t, int32_t f, float* x, float* y) {
  const Track v = TrackAt(t, f);
  *x = (v.refX - v.shiftX - HalfWidth()) * GraphicsPixelAspectRatio;
  *y = v.refY - v.shiftY - HalfHeight();
}

// The last frame tracker i holds a shift key at, within 0 and Action's last frame: the track is
// applied to Action's frames only, however far a key lies (an imported file's frame), and keys
// that all lie before frame 1 track nothing. 0 when inactive or never tracked.
int32_t LastTracked(const StabStruct* ctx, int32_t i) {
  if (!ctx || !ctx->trackers || i >= ctx->nbTrackers) return 0;
  const StabTrackerStruct& t = ctx->trackers[i];
  if (!t.active || !t.shiftX) return 0;
  const int32_t n = ChGetSize(t.shiftX);
  if (n <= 0) return 0;
  ChKeyStruct* key = ChGetKeyFromIndex(t.shiftX, n - 1);
  if (!key) return 0;
  const int32_t frames = std::max(ActionFramesNumeric.Value, 0);
  return int32_t(std::clamp(ChKeyGetFrame(key), 0.0f, float(frames)));
}

void ResetLinear(ChannelStruct* channel, bool linear) {
  if (!channel) return;
  ChReset(channel);
  if (linear) ChSetInterpType(channel, 1);
}

float CurrentFrame() { return float(ActionFrameNumeric.Value); }

// The surface follows the four trackers: corners of its net stored as shapes, or its corner
// offsets keyed.
void ApplyToSurface() {
  if (!kept.surfaceNode || !kept.surface) return;
  const bool corners = ActionSurfaceSetTrackMode == 0;
  StabStruct* ctx = ActionStabContexts[corners ? 0 : 1];
  if (!ctx || !ctx->trackers) return;
  int32_t last[Trackers] = {}, most = 0;
  for (int32_t i = 0; i < Trackers; ++i) most = std::max(most, last[i] = LastTracked(ctx, i));
  if (most == 0) return;
  // Net points of the corners by tracker: upper left, upper right, lower left, lower right.
  static constexpr int32_t CornerPoint[Trackers] = {3, 15, 0, 12};
  CoSurface* s = kept.surface;
  for (int32_t f = 1; f <= most; ++f) {
    for (int32_t i = 0; i < Trackers; ++i) {
      const StabTrackerStruct& t = ctx->trackers[i];
      if (f > last[i]) continue;
      if (corners) {
        float* p = s->current.net.points[CornerPoint[i]];
        Centred(t, f, &p[0], &p[1]);
        p[2] = 0.0f;
      } else {
        const Track v = TrackAt(t, f);
        CoSurfaceSetOffset(s, i, v.refX - v.shiftX, v.refY - v.shiftY, ActionAutoKeyMode, float(f));
      }
    }
    if (corners) {
      CoSurfaceSetAllDirty(s);
      CoSurfaceAddShape(s, float(f));
    }
  }
  if (corners) ChSetInterpType(s->shape, 1);
  ChCallUpdateCallback(CoNodeGetChannel(kept.surfaceNode), CurrentFrame());
}

double AngleOf(float x0, float y0, float x1, float y1) {
  if (std::fabs(y0 - y1) < Threshold && std::fabs(x0 - x1) < Threshold) return 0.0;
  return std::atan2(double(y1) - y0, double(x1) - x0) / M_PI * 180.0;
}

// The axis follows tracker 0; with tracker 1 it also turns and scales with the line between
// them. In mode 1 it is the picture that is moved against the track instead.
void ApplyToAxis() {
  StabStruct* ctx = ActionStabContexts[0];
  if (!kept.axisNode || !kept.axis || !ctx || !ctx->trackers) return;
  const int32_t last = LastTracked(ctx, 0);
  if (last == 0) return;
  CoAxis* axis = kept.axis;
  CoNodeSetMotionPathMode(kept.axisNode, 0);
  ResetLinear(ChVectorGetX(axis->position), true);
  ResetLinear(ChVectorGetY(axis->position), true);
  ResetLinear(ChVectorGetZ(axis->position), false);

  // A surface that does not hang under the axis is not moved.
  CoSurface* surface = kept.surface;
  if (surface && CoNodeFindChild(kept.axisNode, kept.surfaceNode) < 0) surface = nullptr;
  if (surface) ChReset(surface->offset);

  const StabTrackerStruct& t0 = ctx->trackers[0];
  const Track first = TrackAt(t0, 1);
  const float rx = first.refX - HalfWidth(), ry = first.refY - HalfHeight();
  if (ActionAxisTrackMode == 1 && surface) {
    CoAxisSetAttribute(axis, CO_AXIS_POSITION_X, rx * GraphicsPixelAspectRatio, 1, 1.0f);
    CoAxisSetAttribute(axis, CO_AXIS_POSITION_Y, ry, 1, 1.0f);
    ChSetInterpType(surface->offset, 1);
  }
  for (int32_t f = 1; f <= last; ++f) {
    if (ActionAxisTrackMode == 0) {
      float x, y;
      Centred(t0, f, &x, &y);
      CoAxisSetAttribute(axis, CO_AXIS_POSITION_X, x, 1, float(f));
      CoAxisSetAttribute(axis, CO_AXIS_POSITION_Y, y, 1, float(f));
    } else {
      const Track v = TrackAt(t0, f);
      if (surface) {
        CoSurfaceSetAttribute(surface, SURFACE_OFFSET_X, v.shiftX - rx, 1, float(f));
        CoSurfaceSetAttribute(surface, SURFACE_OFFSET_Y, v.shiftY - ry, 1, float(f));
      } else {
        CoAxisSetAttribute(axis, CO_AXIS_POSITION_X, v.shiftX, 1, float(f));
        CoAxisSetAttribute(axis, CO_AXIS_POSITION_Y, v.shiftY, 1, float(f));
      }
    }
  }

  const int32_t rotate = ActionAxisRotateMode, scale = ActionAxisScalingMode;
  if (ctx->nbTrackers > 1 && LastTracked(ctx, 1) > 0 && (rotate || scale)) {
    const StabTrackerStruct& t1 = ctx->trackers[1];
    if (rotate) ResetLinear(axis->rotation, true);
    if (scale) ResetLinear(axis->scaling, true);
    float x0, y0, x1, y1;
    Centred(t0, 1, &x0, &y0);
    Centred(t1, 1, &x1, &y1);
    const float a0 = float(AngleOf(x0, y0, x1, y1));
    const bool apart = std::fabs(y0 - y1) >= Threshold || std::fabs(x0 - x1) >= Threshold;
    const float d0 = apart ? std::hypot(x1 - x0, y1 - y0) : 0.0f;
    for (int32_t f = 1; f <= last; ++f) {
      Centred(t0, f, &x0, &y0);
      Centred(t1, f, &x1, &y1);
      // The turn is measured from the line between the two points at this frame.
      if (rotate) {
        float r = float(AngleOf(x0, y0, x1, y1)) - a0;
        if (rotate == 2) r = -r;
        CoAxisSetAttribute(axis, CO_AXIS_ROTATION_Z, r, 1, float(f));
      }
      if (scale && std::fabs(d0) >= Threshold) {
        const float d = std::hypot(x1 - x0, y1 - y0);
        float factor = d / d0;
        if (scale == 2) factor = std::fabs(d) < Threshold ? 1.0f : d0 / d;
        for (int32_t code : {CO_AXIS_SCALING_X, CO_AXIS_SCALING_Y, CO_AXIS_SCALING_Z})
          CoAxisSetAttribute(axis, code, 100.0f * factor, 1, float(f));
      }
    }
  }
  ChCallUpdateCallback(CoNodeGetChannel(kept.axisNode), CurrentFrame());
  if (kept.surfaceNode) ChCallUpdateCallback(CoNodeGetChannel(kept.surfaceNode), CurrentFrame());
}

// Action's viewer and state again after the stabilizer, at the module's frame.
void ReturnToAction() {
  ViewingSetViewer(ActionCurrentViewer());
  VuSetBuffer(ActionViewBuffer);
  CoSurfaceTouchVertices();
  CoSurfaceTouchNormals();
  CoTextureTouchDefinition();
  ActionResultInvalidate();
  ActionFrameNumeric.Value = std::clamp(ActionFrameNumeric.Value, 1, std::max(1, ActionFramesNumeric.Value));
  ForceBackReload();
  ActionGotoFrame();
}

}  // namespace

// The back as it is shown, through its correction: a track follows what the user sees.
int32_t ActionStabilizerLoadBack(StabStruct*, int32_t frame, uint8_t* buffer) {
  return ActionLayerLoadBack(buffer, frame, 0, 0, 1);
}

int32_t ActionStabilizerLoadFront(StabStruct*, int32_t frame, uint8_t* buffer) {
  const int16_t i = FirstLayerSlot(ActionFindSurfaceNode());
  ActionLayer* layer = i >= 0 ? ActionLayerGetFromIndex(i) : nullptr;
  if (!layer) return 0;
  ForceFrontReload(layer);
  return ActionLayerLoadFront(buffer, i, frame, 1);
}

void ActionStabilizerExit() {
  const bool axisPanel = ActionSubMenu == AxisPanel;
  if (axisPanel) ApplyToAxis();
  else ApplyToSurface();
  if ((axisPanel && ActionAxisTrackMode == 1) || (!axisPanel && ActionSurfaceSetTrackMode == 1))
    ForceFrontReload(kept.layer);
  ReturnToAction();
}

void ActionStabilizer() {
  kept = Kept{};
  kept.surfaceNode = ActionFindSurfaceNode();
  kept.surface = CoSurfaceGet(kept.surfaceNode);
  kept.axisNode = ActionFindAxisNode();
  kept.axis = CoAxisGet(kept.axisNode);
  if (kept.surfaceNode) {
    kept.layerIndex = FirstLayerSlot(kept.surfaceNode);
    if (kept.layerIndex >= 0) kept.layer = ActionLayerGetFromIndex(kept.layerIndex);
  }
  const bool surfaceLayer = kept.surface && FrontOn(kept.layer);
  const bool axisPanel = ActionSubMenu == AxisPanel;
  if (ActionSubMenu == SurfacePanel) {
    if (!surfaceLayer) Error(ErrorNoSurfaceLayer);
    if (CoSurfaceGetType(kept.surface) != CO_SURFACE_BILINEAR) Error(ErrorNotBilinear);
  } else if (axisPanel) {
    if (!kept.axis) Error(ErrorNoAxis);
    if (ActionAxisTrackMode == 1 && !surfaceLayer) Error(ErrorNoAxisLayer);
  } else if (ActionSurfaceSetTrackMode != 0 && !FrontOn(kept.layer)) {
    // Tracking the layer's own front needs that front, whichever panel is open.
    Error(ErrorNoSurfaceLayer);
  }
  ActionBackupChannels();
  for (StabStruct*& ctx : ActionStabContexts)
    if (!ctx) ctx = stabOpen(Trackers);
  if (!ActionStabContexts[0] || !ActionStabContexts[1]) Error(ErrorNoStabilizer);
  ForceBackReload();
  ForceFrontReload(kept.layer);

  const int32_t W = FrameWidth, H = FrameHeight;
  const uint32_t P = uint32_t(W) * uint32_t(H);
  const int32_t frame = ActionFrameNumeric.Value, count = ActionFramesNumeric.Value;
  uint8_t* back = ActionLayers ? ActionLayers->Back.Buffer : nullptr;
  if (axisPanel && ActionAxisTrackMode != 0) {
    ActionStabStabilize(ActionStabContexts[0], kept.layer->Front.Buffer, W, FrameJ, W, FrameK, W, ActionViewBuffer,
                        Area(FftArea, 20 * P), 20 * P, Area(PatchArea, 4 * P), 4 * P, frame, count,
                        ActionStabilizerLoadFront, nullptr, nullptr, nullptr, ActionStabilizerExit);
  } else if (axisPanel || ActionSurfaceSetTrackMode == 0) {
    ActionStabTrack(ActionStabContexts[0], back, W, ActionViewBuffer, Area(FftArea, 24 * P), 24 * P,
                    Area(PatchArea, 8 * P), 8 * P, frame, count, ActionStabilizerLoadBack, nullptr,
                    ActionStabilizerExit);
  } else {
    ActionStabTrack(ActionStabContexts[1], kept.layer->Front.Buffer, W, ActionViewBuffer, Area(FftArea, 24 * P),
                    24 * P, Area(PatchArea, 8 * P), 8 * P, frame, count, ActionStabilizerLoadFront, nullptr,
                    ActionStabilizerExit);
  }
}
