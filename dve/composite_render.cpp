// The composite's hand-over of its channels and modes to its render context, the quick, full
// and final drawings, and the bookkeeping that tells whether the result still matches the
// channels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dve/composite.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "render/render.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace {
// v + 0.5 in double precision, truncated toward zero, held to the int32 range, NaN as 0.
int32_t rnd(double v) {
  // Halves go up and the cast cuts toward zero, so negatives do not mirror positives: 2.5 gives 3,
  // -2.5 gives -2 and -2.7 also gives -2.
  const double r = std::trunc(v + 0.5);
  // The clamp has to come before the cast, since converting a double outside the int32 range is
  // undefined.
  return std::isnan(r) ? 0 : int32_t(std::clamp(r, double(INT32_MIN), double(INT32_MAX)));
}
// The same held to the 16-bit range.
int16_t rnd16(double v) { return int16_t(std::clamp(rnd(v), -32768, 32767)); }
float value(ChannelStruct* c) { return ChGetCurrentValue(c); }
}  // namespace

// Copies the current channel values and modes into the render context. The drawings rely on this
// having run after the last channel change; without a context it does nothing.
void CompApplyRenderState() {
  RenderContext* c = CompositeRender;
  if (!c) return;
  const CompNamedChannels& n = CompChannel;
  CompPathSetTransform();
  CompComputeParentTransform();
  RenderSetParentTransform(c, CompParentTransform[0], CompParentTransform[1], CompParentTransform[2],
                           CompParentTransform[3], CompParentTransform[3]);
  RenderSetWireframeMode(c, 0);
  // The layer and its shadow are made for the blending mode: a change makes them again.
  if (c->blendMode != CompBlendingMode) RenderTouchFront(c);
  // Set only after the comparison above, which needs the mode the context held before.
  RenderSetBlendingMode(c, CompBlendingMode);
  RenderSetTranslation(c, value(n.x), value(n.y));
  RenderSetRotation(c, value(n.rotate));
  // Scale and shear channels hold percentages and the context takes factors, so 50 becomes 0.5.
  RenderSetScaling(c, value(n.scaleX) * 0.01f, value(n.scaleY) * 0.01f);
  RenderSetAxisOffset(c, value(n.offsetX), value(n.offsetY));
  RenderSetShear(c, value(n.shearX) * 0.01f, value(n.shearY) * 0.01f);
  RenderSetTransparency(c, value(n.transparency));
  RenderSetBlur(c, rnd16(value(n.blur)));
  RenderSetCrop(c, CompEdgeMode, rnd16(value(n.cropSoftness)), rnd16(value(n.cropLeft)),
                rnd16(value(n.cropBottom)), rnd16(value(n.cropRight)), rnd16(value(n.cropTop)));
  RenderSetAA(c, int16_t(CompAALevelNumeric.Value), float(CompSoftnessNumeric.Value));
  RenderSetResolution(c, int16_t(CompQuickResolutionNumeric.Value));
  RenderSetShadowTransparency(c, value(n.shadowTransparency));
  RenderSetShadowSoftness(c, rnd16(value(n.shadowSoftness)));
  // Colour channels run in percent and are stretched to 0..255: 20 gives 51 and 100 gives 255.
  RenderSetShadowColour(c, rnd16(double(value(n.shadowR)) * 2.55), rnd16(double(value(n.shadowG)) * 2.55),
                        rnd16(double(value(n.shadowB)) * 2.55));
  RenderSetShadowTranslation(c, value(n.shadowX), value(n.shadowY));
  RenderSetShadowRotation(c, value(n.shadowRotate));
  RenderSetShadowScaling(c, value(n.shadowScaleX) * 0.01f, value(n.shadowScaleY) * 0.01f);
  RenderSetShadowShear(c, value(n.shadowShearX) * 0.01f, value(n.shadowShearY) * 0.01f);
  // Playback zeroes CompClippingMode while it runs, and this line carries that to the context.
  c->boundsClip = CompClippingMode;
}

void CompSetRenderModes() {
  RenderSetModes(CompositeRender, CompFrontMode != 0, CompBackMode != 0, CompMatteMode != 0, CompMatteMode == 2,
                 CompShadowMode);
}

// Draws with whatever state the context already holds; CompQuickRender hands over the channels
// first.
void CompQuickDraw() {
  CompCameraSetup(1);
  shademodel(GOURAUD);
  RenderQuick(CompositeRender);
  shademodel(FLAT);
  CompDrawGrid();
  CompDrawCameraOverlay();
  CompDrawPaths();
  CompDrawLayerOverlay();
  GraphicsScreen();
}

void CompQuickRender() {
  CompApplyRenderState();
  CompQuickDraw();
  CompRenderLevel = 1;
}

// On success the picture is kept as the result and the level becomes 2; on failure the front is
// copied to the back, and the stored result and level stay as they were.
void CompFullRender() {
  if (!CompActive || RenderGetRenderType(CompositeRender) != 0) return;
  CompCameraSetup(0);
  CompApplyRenderState();
  GraphicsScreen();
  GraphicsFrameMask();
  shademodel(GOURAUD);
  // Rendering into IP_Buffer first keeps a failed render from overwriting CompResultBuffer.
  if (!RenderFull(CompositeRender, static_cast<uint8_t*>(IP_Buffer))) {
    GraphicsScreen();
    CompCopyFrontToBack(0);
  } else {
    if (CompResultBuffer && IP_Buffer)
      std::memcpy(CompResultBuffer, IP_Buffer, size_t(GraphicsRead24 ? FrameByteSize : FrameBufferSize));
    CompSaveRenderValues();
    CompRenderLevel = 2;
    MenuDisplay();
  }
  shademodel(FLAT);
  GraphicsScreen();
}

// CompProcess passes 3 for a whole frame, or 1 and then 2 for the two fields, moving the channels
// half a frame between them. The state is therefore applied afresh on each call.
void CompFinalRender(uint8_t* buffer, int32_t pass) {
  if (!GraphicsRGB) GraphicsBlankFrame();
  CompCameraSetup(0);
  CompApplyRenderState();
  shademodel(GOURAUD);
  RenderFinal(CompositeRender, buffer, int16_t(pass));
  shademodel(FLAT);
  if (!GraphicsRGB) GraphicsUnBlankFrame();
  CompRenderLevel = 3;
}

void CompGrabViewer(uint8_t* buffer) {
  CompQuickRender();
  readsource(SRC_AUTO);
  if (Tiles) {
    for (int16_t tile = 3; tile <= 6; ++tile) lrectreadBuffer(buffer, tile, 24);
  } else {
    lrectreadBuffer(buffer, 0, 24);
  }
}

void CompInvalidate() { CompResultValid = 0; }

// The snapshot taken here is what CompResultIsValid compares against, so call it while the
// channels still hold the rendered values.
void CompSaveRenderValues() {
  ChCopyCurrentValues(CeGetChannel(CompEditor), CompRenderValues);
  CompResultValid = 1;
  CompResultSaved = 1;
}

int32_t CompResultIsValid() {
  if (!CompResultValid) return 0;
  // A mismatch is remembered: moving the channels back to the saved values does not make the
  // result valid again until the next save.
  CompResultValid = ChCompareCurrentValues(CeGetChannel(CompEditor), CompRenderValues) ? 1 : 0;
  return CompResultValid;
}
