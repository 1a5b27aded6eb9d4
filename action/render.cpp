// Action's pictures: graphics state, camera, background, scene drawing, safe frames, tiles,
// motion blur, the hardware and software accumulation, fields and the viewer's contents.
#include "action/render.h"

#include <cstdio>

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/layerImage.h"
#include "action/layerLoad.h"
#include "action/library.h"
#include "action/nodes.h"
#include "action/panels.h"
#include "channels/chCamera.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "channels/math.h"
#include "desktop/desktop.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_filters.h"
#include "platform/irisgl/gl.h"
#include "render/gePHedron.h"
#include "scene/coAxis.h"
#include "scene/coDatabase.h"
#include "scene/coDraw.h"
#include "scene/coEditor.h"
#include "scene/coEditorDraw.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"
#include "scene/coTextureCache.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"

// Draws Action's scene live into the viewer and as finished pictures read back into a buffer.
// ActionRenderResult calls ActionRenderFrame once, or once per field, which sets state and camera
// and then chooses hardware or software accumulation or a plain pass; each pass redraws the
// background and then the scene. In result mode the viewer shows the stored picture while it is
// valid, else it draws live through the same helpers. Both paths share one editor, one camera and
// the nodes' flags, so each sets them afresh. ActionSetTime invalidates the result, so callers
// validate only after rendering.
ActionFrameServices ActionServices{};
// 0 after a live draw, 2 after ActionRenderFrame. ActionViewerContents reads it to choose whether
// the stored picture is written with dithering.
int32_t ActionResultKind = 0;

namespace {

constexpr int32_t SchematicCamera = 4;
constexpr int32_t LineSmoothOn = 3;  // smooth and smoother
constexpr int32_t MaxMotionSamples = 50;

// A sample's place inside one pixel, both coordinates from 0 to 1, with 0.5 at the centre.
struct SamplePosition {
  double x, y;
};
constexpr SamplePosition Level1[] = {{0.25, 0.25}, {0.75, 0.75}};
constexpr SamplePosition Level2[] = {{0.35, 0.25}, {0.9, 0.2}, {0.1, 0.8}, {0.75, 0.65}};
constexpr SamplePosition Level3[] = {{0.4646, 0.4646}, {0.1313, 0.7979}, {0.5353, 0.8687},
                                     {0.8687, 0.5353}, {0.7979, 0.1313}, {0.202, 0.202}};
constexpr SamplePosition Level4[] = {{0.175, 0.05}, {0.55, 0.125}, {0.95, 0.2},  {0.3, 0.45},
                                     {0.7, 0.55},   {0.05, 0.8},   {0.45, 0.875}, {0.875, 0.95}};
constexpr SamplePosition Level5[] = {{0.4167, 0.625}, {0.9167, 0.875}, {0.25, 0.375},   {0.4167, 0.125},
                                     {0.75, 0.125},   {0.0833, 0.125}, {0.75, 0.625},   {0.25, 0.875},
                                     {0.5833, 0.375}, {0.9167, 0.375}, {0.0833, 0.625}, {0.5833, 0.875}};
constexpr SamplePosition Level6[] = {{0.15, 0.05}, {0.4, 0.1},   {0.65, 0.12}, {0.95, 0.1},
                                     {0.05, 0.45}, {0.3, 0.3},   {0.53, 0.37}, {0.8, 0.4},
                                     {0.16, 0.66}, {0.45, 0.62}, {0.68, 0.66}, {0.93, 0.7},
                                     {0.07, 0.9},  {0.3, 0.92},  {0.55, 0.85}, {0.85, 0.93}};
// The count must match the array's length, because the sample loops and the averaging divisor both
// come from it. Null positions stand for a single unshifted sample.
struct SampleTable {
  const SamplePosition* positions;
  int32_t count;
};
// Indexed directly by the anti-aliasing level, 0 to 6, so the order of the rows matters.
constexpr SampleTable Samples[] = {{nullptr, 1}, {Level1, 2}, {Level2, 4}, {Level3, 6},
                                   {Level4, 8},  {Level5, 12}, {Level6, 16}};

// A level outside 0 to 6 falls back to row 0, one sample and no jitter, instead of reading past
// the table.
const SampleTable& CurrentSamples() {
  const int32_t level = ActionCurrentSettings.AntiAliasingLevel;
  return Samples[level >= 0 && level <= 6 ? level : 0];
}

CoDatabase* Scene() { return CoEditorGetDatabase(ActionEditor); }
ChCameraStruct* Camera() { return CoEditorGetCurrentCamera(ActionEditor); }
bool Schematic() { return ActionCurrentSettings.CurrentCamera == SchematicCamera; }

// Frame reads are asked for 24-bit pixels and the graphics layer delivers them so, whatever
// the screen's own depth: every picture read back is 24-bit.
constexpr int16_t ReadDepth = 24;

uint8_t* BackBuffer() { return ActionLayers != nullptr ? ActionLayers->Back.Buffer : nullptr; }
// The back counts as on only with both its mode set and a buffer present, so drawing code may use
// BackBuffer() after this test without another null check.
bool BackOn() { return ActionLayers != nullptr && ActionLayers->BackMode != 0 && BackBuffer() != nullptr; }
int16_t BackDepth() { return ActionLayers != nullptr && ActionLayers->BackIs32Bit ? 32 : 24; }

void Call(void (*f)()) {
  if (f != nullptr) f();
}

// With check 0 the pointer is not polled at all, so ActionPreview runs to its end, while
// ActionProcessFrames passes 1 and can be stopped between passes.
bool Interrupted(int32_t check) { return check != 0 && PointerGetUserInterrupt() != 0; }

// The motion axis of a surface: the first childless axis among the children of its first
// parent.
CoNode* MotionAxis(CoNode* surface) {
  CoNode* parent = CoNodeGetParent(surface, 0);
  for (int32_t i = 0, n = CoNodeGetNumChildren(parent); i < n; ++i) {
    CoNode* child = CoNodeGetChild(parent, i);
    if (CoNodeGetNumChildren(child) == 0 && CoAxisGet(child) != nullptr) return child;
  }
  return nullptr;
}

// One motion-blur sub-frame of the frame at t, drawn as a final render.
void DrawSubFrame(float t, int32_t k, int32_t tile, int32_t field) {
  const float s = ActionMotionSubFrame(t, k);
  ActionMotionSet(t, s);
  ActionSetTime(s, 1);
  ActionBackgroundDraw(0, tile);
  ActionSceneDraw(1, 0, field);
}

void DrawOnce(int32_t tile, int32_t quality, int32_t field) {
  ActionBackgroundDraw(0, tile);
  ActionSceneDraw(1, quality, field);
}

// The buffer is the whole frame's; the tile number tells the graphics layer which part of it the
// screen now holds.
void ReadBack(uint8_t* buffer, int32_t tile) {
  readsource(SRC_AUTO);
  lrectreadBuffer(buffer, int16_t(tile), ReadDepth);
}

void WriteToViewer(const uint8_t* buffer, int32_t depth) {
  if (buffer != nullptr) ViewingRectWriteBuffer(buffer, 2, depth);
}

}  // namespace

// ---- anti-aliasing and motion blur ----

int32_t ActionAntiAliasSampleCount() { return CurrentSamples().count; }

// Positions are centred on the pixel and scaled by the softness. At level 1 with softness 1 the
// two samples shift by -0.25 and +0.25 on both axes; softness 2 doubles that, and 0 puts all
// samples on the same spot. For an index out of range dx and dy stay untouched, so callers set
// them to zero first.
void ActionAntiAliasSampleOffset(int32_t i, float* dx, float* dy) {
  const SampleTable& table = CurrentSamples();
  if (i < 0 || i >= table.count) {
    std::printf("Error: Sample %d Not Available\n", i);
    return;
  }
  if (table.positions == nullptr) {
    *dx = *dy = 0.0f;
    return;
  }
  const double softness = ActionSoftnessNumeric.FloatValue;
  *dx = float((table.positions[i].x - 0.5) * softness);
  *dy = float((table.positions[i].y - 0.5) * softness);
}

// A setup may carry any sample count; none would divide the shutter by zero.
int32_t ActionMotionSubFrames() {
  const int32_t n = ActionMotionBlurStepNumeric.Value;
  return n < 1 ? 1 : n > MaxMotionSamples ? MaxMotionSamples : n;
}

// Sub-frames are numbered from 1 and end at t, the shutter lying wholly before the frame. With t
// 10, shutter 0.5 and 4 sub-frames they fall at 9.625, 9.75, 9.875 and 10. Times before 0 are held
// at 0. Because the last one lands on t, the editor's time is back at the frame after a complete
// series, and the next tile reads the right t from it.
float ActionMotionSubFrame(float t, int32_t k) {
  const float shutter = ActionMotionBlurShutterNumeric.FloatValue;
  const float step = shutter / float(ActionMotionSubFrames());
  const float s = t - shutter + float(k) * step;
  return s < 0.0f ? 0.0f : s;
}

// Takes the motion matrix off every surface. The renderers call it after their last pass, even an
// interrupted one, so that no later draw inherits a sub-frame's motion.
void ActionMotionClear() {
  CoDatabase* scene = Scene();
  for (int32_t i = 0, n = CoDatabaseGetSize(scene); i < n; ++i)
    if (CoSurface* surface = CoSurfaceGet(CoDatabaseGetNode(scene, i))) CoSurfaceSetMatrix(surface, 0, nullptr);
}

// Gives each surface the movement of its motion axis from time t to time s: the inverse of the
// axis matrix at t combined with its matrix at s. An axis at x 100 at t and x 90 at s yields a
// shift of -10. Surfaces without a motion axis are passed over. The axis channels are left
// evaluated at s.
void ActionMotionSet(float t, float s) {
  if (!ActionCurrentSettings.MotionBlurMode) return;
  // At the frame's own time the motion would be the identity, so the matrices are simply switched
  // off. A zero shutter makes every sub-frame take this path.
  if (s == t) {
    ActionMotionClear();
    return;
  }
  CoDatabase* scene = Scene();
  for (int32_t i = 0, n = CoDatabaseGetSize(scene); i < n; ++i) {
    CoNode* node = CoDatabaseGetNode(scene, i);
    CoSurface* surface = CoSurfaceGet(node);
    CoNode* axis = surface != nullptr ? MotionAxis(node) : nullptr;
    if (axis == nullptr) continue;
    MathMatrix at, later, inverse, motion;
    ChCallUpdateCallback(CoNodeGetChannel(axis), t);
    CoNodeGetMatrix(axis, at);
    ChCallUpdateCallback(CoNodeGetChannel(axis), s);
    CoNodeGetMatrix(axis, later);
    // A matrix that cannot be inverted, such as one with a zero scale, has no usable motion, so
    // the surface is drawn without any.
    if (MathMatrixInvert(at, inverse)) {
      MathMatrixMult(inverse, later, motion);
      CoSurfaceSetMatrix(surface, 1, motion);
    } else {
      CoSurfaceSetMatrix(surface, 0, nullptr);
    }
  }
}

// ---- time ----

void ActionSetTime(float time, int32_t update) {
  ActionResultInvalidate();
  CoEditorSetCurrentFrame(ActionEditor, time);
  if (!update) return;
  if (ActionChannelEditor != nullptr) ChCallUpdateCallback(CeGetTopLevelChannel(ActionChannelEditor), time);
  ActionPanelsLoad();
}

// ---- drawing ----

void ActionRenderStateSet(int32_t viewer) {
  ReelReDraw = 1;
  concave(FALSE);
  gePHedronSetDefaultConcaveMode(0);
  // Anti-aliasing shifts the camera by fractions of a pixel; without subpixel positioning vertices
  // would snap to whole pixels and many samples would come out alike.
  subpixel(TRUE);
  backbuffer(TRUE);
  frontbuffer(FALSE);
  readsource(SRC_AUTO);
  wmpack(0xffffffffu);
  mmode(MVIEWING);
  blendfunction(BF_ONE, BF_ZERO);
  afunction(0, AF_ALWAYS);
  zfunction(ZF_LEQUAL);
  GraphicsScreen();
  if (viewer) ViewingGraphicsFrameMask();
  else GraphicsFrameMask();
}

void ActionRenderStateRestore() {
  // The material is unbound while the matrix mode is still MVIEWING, as IRIS GL lighting does not
  // work with the single matrix that the next line selects.
  lmbind(MATERIAL, 0);
  mmode(MSINGLE);
  subpixel(FALSE);
  blendfunction(BF_ONE, BF_ZERO);
  afunction(0, AF_ALWAYS);
  zbuffer(FALSE);
  concave(TRUE);
  GraphicsScreen();
}

// Prepares the editor's camera and the nodes' flags for one drawing target. It must run before
// each picture, since viewer and final render use the same camera with different viewports.
// Without a camera it returns at once and the node flags keep their earlier values.
void ActionCameraSetup(int32_t viewer) {
  ChCameraStruct* camera = Camera();
  if (camera == nullptr) return;
  if (viewer) {
    const int16_t x = ViewingFrameBufferX, xx = ViewingFrameBufferXX, y = ViewingFrameBufferY,
                  yy = ViewingFrameBufferYY;
    VuSetViewportExact(1);
    VuSetViewport(x, xx, y, yy);
    ChCameraSetViewport(camera, x, xx, y, yy);
    ChCameraSetScrMask(camera, 1, x, xx, y, yy);
    MathMatrix correction;
    VuGetCorrection(&correction[0][0]);
    ChCameraSetPostMatrix(camera, correction);
    ChCameraUsePostMatrix(camera, 1);
  } else {
    // The viewer's correction matrix may still be attached from the last live draw; it must not
    // bend a final picture.
    ChCameraUsePostMatrix(camera, 0);
    ChCameraSetViewport(camera, FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY);
    ChCameraSetScrMask(camera, 1, FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY);
  }
  ChCameraSetAspect(camera, GraphicsScreenAspectRatio);
  CoSurfaceSetQuickStep(int16_t(ActionQuickResolutionNumeric.Value));
  ActionEditor->lighting = ActionCurrentSettings.ShadingMode;
  CoEditorSetIcons(ActionEditor, ActionDrawIconsMode);

  CoDatabase* scene = Scene();
  if (ActionCurrentSettings.TextureMode) CoNodeFlagAll(scene, ActionNodeTextured);
  else CoNodeUnFlagAll(scene, ActionNodeTextured);
  // The matte flag follows the first of each node's layers, and it is cleared as well as set,
  // because a layer's matte mode can change between draws.
  for (int32_t i = 0, n = CoDatabaseGetSize(scene); i < n; ++i) {
    CoNode* node = CoDatabaseGetNode(scene, i);
    int32_t layers[2];
    CoNodeGetLayers(node, layers, nullptr);
    const ActionLayer* layer = ActionLayerGetFromIndex(int16_t(layers[0]));
    if (layer != nullptr && layer->MatteMode != 0) CoNodeFlag(node, ActionNodeMatte);
    else CoNodeUnFlag(node, ActionNodeMatte);
  }
}

// Clears before writing the back, so areas the picture does not cover hold a known colour: a menu
// colour in the viewer, black in a final render. The schematic view gets only the clear, never the
// back.
void ActionBackgroundDraw(int32_t viewer, int32_t tile) {
  if (viewer) {
    ViewingGraphicsFrameMask();
    cpack(MenuColors[Schematic() ? 0 : 2].Display);
    clear();
    if (BackOn() && !Schematic()) ViewingRectWriteBuffer(BackBuffer(), tile, BackDepth());
    return;
  }
  GraphicsFrameMask();
  if (Schematic()) {
    cpack(MenuColors[0].Display);
    clear();
    return;
  }
  cpack(0);
  clear();
  if (BackOn()) lrectwriteBuffer(BackBuffer(), int16_t(tile), BackDepth());
}

// Draws the scene over the background already in place. The depth flag is rewritten on all nodes
// at every call, so a change of the depth mode takes effect at the next draw.
void ActionSceneDraw(int32_t final, int32_t quality, int32_t field) {
  CoDatabase* scene = Scene();
  const int32_t depth = ActionCurrentSettings.ZBufferMode;
  if (depth == 0) CoNodeFlagAll(scene, CLEAR_DEPTH);
  else CoNodeUnFlagAll(scene, CLEAR_DEPTH);
  CoDrawSetShadowMix(depth == 2 ? 1 : 0);

  // Wireframe is decided before final, so a rendered wireframe ignores quality and field and looks
  // like the one in the viewer.
  if (ActionCurrentSettings.WireframeMode) {
    CoSurfaceUpdateVertices(0);
    CoEditorDraw(ActionEditor, 1, 0);
    return;
  }
  CoSurfaceUpdateVertices(1);
  if (!final) {
    CoEditorDraw(ActionEditor, 2, 0);
  } else if (Schematic()) {
    // IRIS GL smooths lines through the source alpha, which needs this blend function; both
    // settings are put back so that later drawing overwrites again.
    linesmooth(LineSmoothOn);
    blendfunction(BF_SA, BF_MSA);
    CoEditorRender(ActionEditor, 0, -1);
    blendfunction(BF_ONE, BF_ZERO);
    linesmooth(0);
  } else {
    CoEditorRender(ActionEditor, quality, field);
  }
}

void ActionSafeFramesDraw() {
  if (Schematic()) return;
  cpack(0xff1f901fu);
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  const struct {
    int32_t on;
    double inset;
  } frames[] = {{ActionCurrentSettings.SafeActionMode, 0.05}, {ActionCurrentSettings.SafeTitleMode, 0.1}};
  for (const auto& frame : frames) {
    if (!frame.on) continue;
    // The insets are truncated to whole pixels. A 720 by 486 frame gives 36 and 24 for the action
    // frame, 72 and 48 for the title frame. Corners are computed in image pixels and then mapped
    // to the window, so the rectangles follow the picture as the viewer shows it.
    const int32_t dx = int32_t(FrameWidth * frame.inset), dy = int32_t(FrameHeight * frame.inset);
    int16_t x0, y0, x1, y1;
    ViewingImageToWindow(float(dx), float(dy), &x0, &y0);
    ViewingImageToWindow(float(FrameWidth - dx), float(FrameHeight - dy), &x1, &y1);
    rects(x0, y0, x1, y1);
  }
}

void ActionInteractiveDraw() {
  ActionLayerUpdateAll(Scene());
  ActionRenderStateSet(1);
  ActionCameraSetup(1);
  ActionBackgroundDraw(1, 2);
  if (ChCameraStruct* camera = Camera()) ChCameraViewport(camera);
  CoTextureStartImage();
  ActionSceneDraw(0, 0, -1);
  CoTextureEndImage();
  ActionRenderStateRestore();
  // Drawn after the state is restored, so the rectangles are unlit, not depth-tested and on top of
  // the scene.
  ActionSafeFramesDraw();
  ActionResultKind = 0;
}

void ActionGrabInteractive(uint8_t* buffer) {
  ActionInteractiveDraw();
  ReadBack(buffer, Tiles ? 3 : 0);
}

void ActionRedraw() {
  // Without this the viewer would write the stored result again instead of drawing the changed
  // scene.
  ActionResultInvalidate();
  Call(ActionServices.channelEditorUpdate);
  ViewingDraw(1);
}

// ---- tiles ----

int32_t ActionTileBounds(int32_t tile, int16_t* left, int16_t* right, int16_t* bottom, int16_t* top) {
  const int16_t x = FrameBufferX, xx = FrameBufferXX, y = FrameBufferY, yy = FrameBufferYY;
  const int32_t w = FrameWidth, h = FrameHeight;
  switch (tile) {
    case 1: return 0;
    case 3: *left = x, *right = int16_t(x + w - 1), *bottom = y, *top = int16_t(y + h - 1); break;
    case 4: *left = int16_t(x - w / 2), *right = xx, *bottom = y, *top = int16_t(y + h - 1); break;
    case 5: *left = x, *right = int16_t(x + w - 1), *bottom = int16_t(y - h / 2), *top = yy; break;
    case 6: *left = int16_t(x - w / 2), *right = xx, *bottom = int16_t(y - h / 2), *top = yy; break;
    default: *left = x, *right = xx, *bottom = y, *top = yy; break;
  }
  return 1;
}

void ActionTileViewport(int32_t tile) {
  int16_t left, right, bottom, top;
  if (ActionTileBounds(tile, &left, &right, &bottom, &top)) CoEditorSetViewport(ActionEditor, left, right, bottom, top);
}

void ActionCameraTile(ChCameraStruct* camera, int32_t tile) {
  ActionTileViewport(tile);
  if (camera == nullptr) return;
  // The tile's viewport reaches beyond the buffer, so the mask is held to the buffer itself. The
  // camera is applied last, once viewport and mask are set.
  ChCameraSetScrMask(camera, 1, FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY);
  ChCameraViewport(camera);
}

// ---- final rendering ----

int32_t ActionRenderHardware(int32_t tile, uint8_t* buffer, int32_t quality, int32_t field, int32_t check) {
  ChCameraStruct* camera = Camera();
  const int32_t n = ActionAntiAliasSampleCount();
  const float t = CoEditorGetCurrentFrame(ActionEditor);
  const bool motion = ActionCurrentSettings.MotionBlurMode != 0;
  const int32_t subFrames = ActionMotionSubFrames();
  ActionCameraTile(camera, tile);
  int32_t result = 1;
  // The line test always takes a single pass, whatever the sample and blur settings.
  if (n == 1 || quality != 0) {
    if (motion && quality == 0) {
      acbuf(AC_CLEAR, 0.0f);
      for (int32_t k = 1; k <= subFrames; ++k) {
        DrawSubFrame(t, k, tile, field);
        acbuf(AC_ACCUMULATE, 1.0f);
        if (Interrupted(check)) {
          result = 0;
          break;
        }
      }
      acbuf(AC_RETURN, 1.0f / float(subFrames));
    } else {
      DrawOnce(tile, quality, field);
    }
  } else if (GraphicsAcbuf) {
    acbuf(AC_CLEAR, 0.0f);
    for (int32_t i = 0; i < n && result; ++i) {
      float dx = 0.0f, dy = 0.0f;
      ActionAntiAliasSampleOffset(i, &dx, &dy);
      ChCameraSetJitter(camera, dx, dy);
      if (motion) {
        for (int32_t k = 1; k <= subFrames; ++k) {
          DrawSubFrame(t, k, tile, field);
          acbuf(AC_ACCUMULATE, 1.0f);
        }
      } else {
        DrawOnce(tile, quality, field);
        acbuf(AC_ACCUMULATE, 1.0f);
      }
      if (Interrupted(check)) result = 0;
    }
    // Each pass was added at full weight, so the sum is scaled by the number of passes: 4 samples
    // with 5 sub-frames return 1/20.
    acbuf(AC_RETURN, motion ? 1.0f / float(n * subFrames) : 1.0f / float(n));
  }
  if (motion) ActionMotionClear();
  // The camera is shared with the viewer, so a jitter left on it would shift the next picture.
  if (camera != nullptr) ChCameraSetJitter(camera, 0.0f, 0.0f);
  ReadBack(buffer, tile);
  return result;
}

// Every pass is read back whole into the kernels' work buffer (tile by tile when the frame
// is tiled) and accumulated once: with tiles and motion blur together each sub-frame is
// drawn for all four quarters before it is added, so every accumulated frame weighs
// 1 / (samples x sub-frames).
int32_t ActionRenderSoftware(uint8_t* buffer, int32_t quality, int32_t field, int32_t check) {
  ChCameraStruct* camera = Camera();
  const int32_t n = ActionAntiAliasSampleCount();
  const float t = CoEditorGetCurrentFrame(ActionEditor);
  const bool motion = ActionCurrentSettings.MotionBlurMode != 0 && quality == 0;
  const int32_t subFrames = motion ? ActionMotionSubFrames() : 1;
  const int32_t firstTile = Tiles ? 3 : 0, lastTile = Tiles ? 6 : 0;
  // The work buffer may also be the output, as it is for the second field in ActionRenderFields:
  // the final division writes only after the last pass has been read back.
  uint8_t* work = static_cast<uint8_t*>(IP_Buffer);
  int32_t result = 1;
  IP_acbuf(IP_AC_CLEAR, 0.0f, nullptr);
  for (int32_t i = 0; i < n && result; ++i) {
    float dx = 0.0f, dy = 0.0f;
    ActionAntiAliasSampleOffset(i, &dx, &dy);
    if (camera != nullptr) ChCameraSetJitter(camera, dx, dy);
    for (int32_t k = 1; k <= subFrames && result; ++k) {
      for (int32_t tile = firstTile; tile <= lastTile; ++tile) {
        ActionCameraTile(camera, tile);
        if (motion) DrawSubFrame(t, k, tile, field);
        else DrawOnce(tile, quality, field);
        ReadBack(work, tile);
      }
      IP_acbuf(IP_AC_ACCUMULATE, 1.0f, work);
      if (Interrupted(check)) result = 0;
    }
  }
  if (motion) ActionMotionClear();
  // The exact mean of the whole-weighted sums: a reciprocal rounded to a float (1/41, 1/47)
  // would bring a still picture back a step darker.
  IP_acbuf_Divide(n * subFrames, buffer);
  if (camera != nullptr) ChCameraSetJitter(camera, 0.0f, 0.0f);
  return result;
}

// Renders one complete picture at the editor's current time, with field -1 for a whole frame.
// Layers are updated before the camera setup, which reads their matte modes. The state, viewport
// and blanking are put back on an interrupt too, since the result is carried to the end rather
// than returned early.
int32_t ActionRenderFrame(uint8_t* buffer, int32_t quality, int32_t field, int32_t check) {
  ActionLayerUpdateAll(Scene());
  ActionRenderStateSet(0);
  ActionCameraSetup(0);
  const bool blank = GraphicsRGB == 0;
  if (blank) GraphicsBlankFrame();
  const int32_t n = ActionAntiAliasSampleCount();
  int32_t result = 1;
  // Software accumulation is used only at full quality, when there is something to average and no
  // hardware buffer. One sample without motion blur stays on the direct path even then.
  if ((n >= 2 || ActionCurrentSettings.MotionBlurMode) && !GraphicsAcbuf && quality == 0) {
    result = ActionRenderSoftware(buffer, quality, field, check);
  } else if (Tiles) {
    // Each quarter is a full hardware render with all its samples; an interrupted quarter ends the
    // loop, leaving the remaining ones unwritten.
    for (int32_t tile = 3; tile <= 6 && result; ++tile) result = ActionRenderHardware(tile, buffer, quality, field, check);
  } else {
    result = ActionRenderHardware(0, buffer, quality, field, check);
  }
  // The last tile's viewport is offset from the buffer, so the editor's is set back to the whole
  // of it.
  ActionTileViewport(0);
  ActionRenderStateRestore();
  if (blank) GraphicsUnBlankFrame();
  ActionRenderStateRestore();
  ActionResultKind = 2;
  return result;
}

// Renders two fields half a frame apart, such as 12 and 12.5 for frame 12, and interlaces them
// into buffer. The field argument is the reverse of each field's parity: parity 0 gives 1,
// anything else 0. An interrupt in the first field returns before the second is begun. The buffer
// must not be IP_Buffer, which receives the second field. After the second field the time stays on
// the half frame and the caller must set it back.
int32_t ActionRenderFields(uint8_t* buffer, int32_t check) {
  if (!ActionRenderFrame(buffer, 0, IP_Field_Parity(1) == 0 ? 1 : 0, check)) return 0;
  ActionSetTime(float(ActionFrameNumeric.Value) + 0.5f, 1);
  uint8_t* second = static_cast<uint8_t*>(IP_Buffer);
  const int32_t result = ActionRenderFrame(second, 0, IP_Field_Parity(2) == 0 ? 1 : 0, check);
  IP_Interlace_Buffer(buffer, second, buffer, ReadDepth);
  return result;
}

// Fills ActionResultBuffer but leaves it marked invalid if the time was moved on the way, so
// callers validate it afterwards. Fields are rendered only at full quality; a line test is always
// a whole frame. The texture cache's start and end enclose both fields and must stay paired on an
// interrupt.
int32_t ActionRenderResult(int32_t quality, int32_t check) {
  CoTextureStartImage();
  const int32_t result = ActionCurrentSettings.FieldRenderingMode && quality == 0
                             ? ActionRenderFields(ActionResultBuffer, check)
                             : ActionRenderFrame(ActionResultBuffer, quality, -1, check);
  CoTextureEndImage();
  return result;
}

// ---- the viewer ----

void ActionViewerContents() {
  // Leaves the alpha planes unwritten while pictures are copied; the mask is opened again at the
  // end.
  wmpack(0xffffffu);
  // The corner handles show over the selected surface's own front.
  CoNode* surface = ActionSurfaceOffsetsActive() ? ActionFindSurfaceNode() : nullptr;
  // Active corner handles take precedence over the show mode, so the front shown is that of the
  // selected surface, not of the current layer.
  if (surface != nullptr) {
    int32_t layers[2];
    CoNodeGetLayers(surface, layers, nullptr);
    ActionLayerLoadLayerIfNecessary(int16_t(layers[0]));
    const ActionLayer* layer = ActionLayerGetFromIndex(int16_t(layers[0]));
    if (layer != nullptr && layer->FrontMode) WriteToViewer(layer->Front.Buffer, 24);
    ActionSurfaceOffsetsDraw();
  } else {
    const ActionLayer* current = ActionLayerGetCurrentPointer();
    switch (ActionShowMode) {
      case 0:
      case 2: {
        const bool front = ActionShowMode == 0;
        if (current != nullptr && (front ? current->FrontMode : current->MatteMode)) {
          // The layer is loaded before its buffer pointer is read, as loading may be what fills
          // it; a buffer still null is skipped by WriteToViewer.
          ActionLayerLoadLayerIfNecessary(ActionLayerGetCurrent());
          WriteToViewer(front ? current->Front.Buffer : current->Matte.Buffer, 24);
        }
        ActionLayerCropDisplay(0);
        break;
      }
      case 1:
        if (BackOn()) WriteToViewer(BackBuffer(), BackDepth());
        break;
      case 3:
        ActionPanelsLoad();
        // A valid result is only copied, which spares a redraw of the scene. Pictures that did not
        // come from ActionRenderFrame are written with dithering off, and it is switched on again
        // straight after.
        if (ActionResultIsValid()) {
          const bool plain = ActionResultKind != 2;
          if (plain) dither(0);
          WriteToViewer(ActionResultBuffer, ReadDepth);
          if (plain) dither(1);
        } else {
          ActionInteractiveDraw();
        }
        break;
      default: break;
    }
  }
  wmpack(0xffffffffu);
}

void ActionViewerDisplay() {
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  cpack(MenuColors[2].Display);
  clear();
  ActionViewerContents();
  GraphicsScreen();
  // These hooks belong to the shell, so showing the viewer is what hands idle time, menu ghosting
  // and keyboard input to Action's services.
  IdleFunction = ActionServices.idle;
  MenuGhostFunction = ActionServices.ghost;
  ViewingKeyboardSet(ActionServices.keyboardInput, ActionServices.keyboardEvent);
}
