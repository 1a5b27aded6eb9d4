// The corner handles of a bilinear surface in the Action viewer: four cross-hairs at the
// corner offsets, picked and dragged with the pointer.
#include "action/action.h"
#include "action/nodes.h"
#include "action/panels.h"
#include "channels/chUtils.h"
#include "channels/channel.h"
#include "platform/irisgl/gl.h"
#include "scene/coSurface.h"
#include "shell/graphics.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "shell/vu.h"

namespace {

constexpr int32_t SurfacePanel = 3;
constexpr int32_t PickBufferSize = 100;
// Upper left red, upper right green, lower left light blue, lower right cyan; every handle has
// a black shadow one pixel down and left.
constexpr uint32_t CornerColours[4] = {0xff0000ffu, 0xff00ff00u, 0xffffaf83u, 0xffffff00u};
constexpr uint32_t ShadowColour = 0xff000000u;

void Arms(int16_t x, int16_t y, int16_t inner, int16_t outer) {
  ChDrawLine2s(int16_t(x - outer), y, int16_t(x - inner), y);
  ChDrawLine2s(int16_t(x + outer), y, int16_t(x + inner), y);
  ChDrawLine2s(x, int16_t(y + outer), x, int16_t(y + inner));
  ChDrawLine2s(x, int16_t(y - outer), x, int16_t(y - inner));
}

}  // namespace

CoSurface* ActionGetBilinearSurface() {
  CoSurface* surface = ActionGetSurface();
  return surface && CoSurfaceGetType(surface) == CO_SURFACE_BILINEAR ? surface : nullptr;
}

int32_t ActionSurfaceOffsetsActive() {
  return ActionSurfaceOffsetsEditMode && ActionSubMenu == SurfacePanel && ActionGetBilinearSurface() ? 1 : 0;
}

void ActionSurfaceHandleSize(int16_t* inner, int16_t* outer) {
  const float zoom = VuGetAppliedZoom();
  *inner = int16_t(3.0f * zoom);
  *outer = int16_t(15.0f * zoom);
}

void ActionSurfaceOffsetsDraw() {
  CoSurface* surface = ActionGetBilinearSurface();
  if (!surface) return;
  int16_t inner = 0, outer = 0;
  ActionSurfaceHandleSize(&inner, &outer);
  for (int16_t i = 0; i < 4; ++i) {
    loadname(i);
    float x = 0.0f, y = 0.0f;
    CoSurfaceGetOffset(surface, i, &x, &y);
    int16_t wx = 0, wy = 0;
    ViewingImageToWindow(x, y, &wx, &wy);
    cpack(ShadowColour);
    Arms(int16_t(wx - 1), int16_t(wy - 1), inner, outer);
    cpack(CornerColours[i]);
    Arms(wx, wy, inner, outer);
  }
}

int32_t ActionSurfaceOffsetsPick() {
  pushviewport();
  pushmatrix();
  short buffer[PickBufferSize] = {};
  picksize(8, 8);
  GraphicsPick(buffer, PickBufferSize);
  initnames();
  ActionSurfaceOffsetsDraw();
  const int32_t hits = endpick(buffer);
  popviewport();
  popmatrix();
  // A hit record is its name count, then the names.
  return hits > 0 && buffer[0] > 0 ? buffer[1] : -1;
}

void ActionSurfaceOffsetsDrag(CoSurface* surface, int32_t corner) {
  if (!surface || corner < 0 || corner > 3) return;
  ActionBackupChannels();
  const float frame = float(ActionFrameNumeric.Value);
  while (PointerRead()) {
    if (PointerDeltaX == 0 && PointerDeltaY == 0) continue;
    float x = 0.0f, y = 0.0f;
    ViewingWindowToImage(PointerX, PointerY, &x, &y);
    CoSurfaceSetOffset(surface, corner, x, y, ActionAutoKeyMode, frame);
    if (ActionAutoKeyMode) ChKey(surface->offsets, frame, 1);
    ViewingDraw(1);
  }
}

void ActionSurfaceOffsetsPointer() {
  CoSurface* surface = ActionGetBilinearSurface();
  if (!surface) return;
  ActionSurfaceOffsetsDrag(surface, ActionSurfaceOffsetsPick());
}
