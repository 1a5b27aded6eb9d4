// The DVE's 3D render: the graphics state of a render and the way back to 2D, the material,
// lights and light model from the channels, the blending, the viewports of a frame drawn in
// quarters, the shadow and front passes, the quick render into the viewer and the refine
// render into the result buffer; and the final render of a frame or field, anti-aliased by
// accumulating jittered passes, whole or in quarters.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "dve/dve.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "render/render.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

// ---- lighting property lists ----
float DveMaterialProps[DveMaterialPropsSize] = {SPECULAR, 1, 1, 1, AMBIENT, 0, 0, 0, SHININESS, 0, LMNULL};
float DveLightProps[DveLightPropsSize] = {LCOLOR,        1, 1,  1,           POSITION, 0, 0, 0, 1, SPOTLIGHT, 0,
                                          180,           SPOTDIRECTION,      0,        0, -1, LMNULL};
float DveLightModelLocal[DveLightModelSize] = {LOCALVIEWER, 1, LMNULL};
float DveLightModelInfinite[DveLightModelSize] = {LOCALVIEWER, 0, LMNULL};
// The light of a scene with no light enabled: white and directional. Its position is given
// (towards +z, w 0) because light 1 may have been defined before as a local light, and a
// definition keeps what its list leaves out.
float DveDefaultLight[DveDefaultLightSize] = {LCOLOR, 1, 1, 1, POSITION, 0, 0, 1, 0, SPOTLIGHT, 0, 0,
                                              SPOTDIRECTION, 0, 0, 0, LMNULL};

namespace {

constexpr uint32_t Black = 0xff000000u;

ChannelStruct* leaf(const char* fullName) { return ChGetFromFullName(CeGetChannel(DveEditor), fullName); }
float value(const char* fullName) {
  ChannelStruct* c = leaf(fullName);
  return c ? ChGetCurrentValue(c) : 0.0f;
}
float lightValue(int light, const char* name) {
  char full[64];
  std::snprintf(full, sizeof full, "lights/light%d/%s", light + 1, name);
  return value(full);
}

void replace() { blendfunction(BF_ONE, BF_ZERO); }

// Material 1 and lighting model 1 are shared with Action's lit nodes, and a definition keeps
// what its list leaves out: index 1 of `definition` gets `list` (closed by LMNULL) with one
// more property, which restates the value a fresh definition has.
template <size_t Size>
void defineOneWith(int16_t definition, const float (&list)[Size], float code, float fresh) {
  float props[Size + 2];
  std::copy_n(list, Size - 1, props);
  props[Size - 1] = code;
  props[Size] = fresh;
  props[Size + 1] = LMNULL;
  lmdef(definition, 1, 0, props);
}

// One mesh pass: the pass (0 shadow, 1 front) and the lighting argument; false when the
// drawing was interrupted.
using PassDraw = std::function<bool(int32_t pass, int32_t lighting)>;

void displacementScale() {
  if (DveDisplacementMode) scale(1.0f, 1.0f, DveDisplacementZScale());
}

// The shadow below the object, drawn without depth test and without lighting.
bool shadowPass(const PassDraw& draw) {
  if (!DveShadowMode) return true;
  pushmatrix();
  lmbind(MATERIAL, 0);
  zbuffer(FALSE);
  DveShadowTransform();
  displacementScale();
  DveSetBlend();
  const bool done = draw(0, 0);
  replace();
  zbuffer(TRUE);
  if (DveLightingMode) lmbind(MATERIAL, 1);
  popmatrix();
  return done;
}

bool frontPass(const PassDraw& draw) {
  if (!DveFrontMode && !DveMatteMode) return true;
  pushmatrix();
  displacementScale();
  DveSetBlend();
  const bool done = draw(1, DveLightingMode);
  replace();
  popmatrix();
  return done;
}

// The shadow, then the front over it.
bool meshPasses(const PassDraw& draw) { return shadowPass(draw) && frontPass(draw); }

// The colour cleared, or the back picture written, into the frame area (the tile's quarter).
void background(int16_t tile) {
  zbuffer(FALSE);
  afunction(0, AF_ALWAYS);
  cpack(Black);
  if (DveBackMode == 0) clear();
  else lrectwriteBuffer(DveBackBuffer, tile, 24);
}

// The quarter's viewport as the GL viewport and as the cameras' viewport, so that a jitter
// counts pixels of the frame and the view clipping casts the quarter's corners.
void cameraTileViewport(int16_t tile) {
  if (!Tiles || tile < 3 || tile > 6) return;
  Screencoord l, r, b, t;
  DveTileViewport(tile, &l, &r, &b, &t);
  ChCameraSetViewport(DveCameras[0], l, r, b, t);
  ChCameraSetViewport(DveCurrentCamera(), l, r, b, t);
}

int32_t aaLevel() { return std::clamp<int32_t>(DveAALevelNumeric.Value, 1, 4); }

}  // namespace

// ---- render state ----

void DveRenderBegin(int32_t inViewer) {
  backbuffer(TRUE);
  frontbuffer(FALSE);
  readsource(SRC_AUTO);
  concave(FALSE);
  subpixel(TRUE);
  zbuffer(TRUE);
  zfunction(ZF_LEQUAL);
  wmpack(0xffffffffu);
  mmode(MVIEWING);
  replace();
  afunction(0, AF_ALWAYS);
  shademodel(GOURAUD);
  GraphicsScreen();
  if (inViewer) ViewingGraphicsFrameMask();
  else GraphicsFrameMask();
}

void DveRenderEnd() {
  concave(TRUE);
  mmode(MSINGLE);
  subpixel(FALSE);
  replace();
  afunction(0, AF_ALWAYS);
  zbuffer(FALSE);
  // The 2D drawing that follows is flat shaded.
  shademodel(FLAT);
  GraphicsScreen();
  GraphicsFrameMask();
}

void DveDefineLights() {
  DveMaterialProps[1] = value("object/material/specular/r") / 100.0f;
  DveMaterialProps[2] = value("object/material/specular/g") / 100.0f;
  DveMaterialProps[3] = value("object/material/specular/b") / 100.0f;
  DveMaterialProps[5] = value("object/material/ambient/r") / 100.0f;
  DveMaterialProps[6] = value("object/material/ambient/g") / 100.0f;
  DveMaterialProps[7] = value("object/material/ambient/b") / 100.0f;
  DveMaterialProps[9] = value("object/material/specular/shine") * 1.28f;
  bool any = false;
  for (int i = 0; i < 8; ++i) {
    const auto slot = short(LIGHT0 + i);
    if (lightValue(i, "enable") == 0.0f) {
      lmbind(slot, 0);
      continue;
    }
    any = true;
    float* p = DveLightProps;
    p[1] = lightValue(i, "color/r") / 100.0f;
    p[2] = lightValue(i, "color/g") / 100.0f;
    p[3] = lightValue(i, "color/b") / 100.0f;
    p[5] = lightValue(i, "position/x");
    p[6] = lightValue(i, "position/y");
    p[7] = lightValue(i, "position/z");
    p[8] = 1.0f;
    const float spread = lightValue(i, "direction/spread");
    if (spread > 90.0f) {
      p[10] = 0.0f, p[11] = 180.0f;
    } else {
      p[10] = lightValue(i, "direction/fall_off") * 1.28f, p[11] = spread;
    }
    p[13] = lightValue(i, "direction/x");
    p[14] = lightValue(i, "direction/y");
    p[15] = lightValue(i, "direction/z");
    lmdef(DEFLIGHT, short(i + 1), 0, DveLightProps);
    lmbind(slot, short(i + 1));
  }
  if (!any) {
    lmdef(DEFLIGHT, 1, 0, DveDefaultLight);
    lmbind(LIGHT0, 1);
  }
  // One-sided, and opaque: not what Action's two-sided lighting or a transparent 3D text left.
  defineOneWith(DEFLMODEL, any ? DveLightModelLocal : DveLightModelInfinite, TWOSIDE, 0.0f);
  defineOneWith(DEFMATERIAL, DveMaterialProps, ALPHA, 1.0f);
  lmbind(LMODEL, 1);
  lmbind(MATERIAL, 1);
}

void DveLightingOff() { lmbind(MATERIAL, 0); }

void DveSetBlend() {
  if (DveBlendingMode == 1) blendfunction(BF_ONE, BF_MSA);
  else blendfunction(BF_SA, BF_MSA);
}

float DveDisplacementZScale() {
  const float z = value("object/displacement/z");
  return std::fabs(z) < 0.01f ? 0.01f : z;
}

bool DveTileViewport(int16_t tile, int16_t* left, int16_t* right, int16_t* bottom, int16_t* top) {
  const int32_t w = FrameWidth, h = FrameHeight;
  int32_t l = FrameBufferX, r = FrameBufferXX, b = FrameBufferY, t = FrameBufferYY;
  switch (tile) {
    case 0: break;
    case 3: r = FrameBufferX + w - 1, t = FrameBufferY + h - 1; break;
    case 4: l = FrameBufferX - w / 2, t = FrameBufferY + h - 1; break;
    case 5: r = FrameBufferX + w - 1, b = FrameBufferY - h / 2; break;
    case 6: l = FrameBufferX - w / 2, b = FrameBufferY - h / 2; break;
    default: return false;
  }
  *left = Screencoord(l), *right = Screencoord(r), *bottom = Screencoord(b), *top = Screencoord(t);
  return true;
}

void DveSetTileViewport(int16_t tile) {
  Screencoord l, r, b, t;
  if (!DveTileViewport(tile, &l, &r, &b, &t)) return;
  viewport(l, r, b, t);
  cameraTileViewport(tile);
}

// ---- previews ----

void DveRenderQuick() {
  DveRenderBegin(1);
  DveSetupCamera(1);
  zbuffer(FALSE);
  cpack(MenuColors[7].Display);
  clear();
  if (DveBackMode) ViewingRectWriteBuffer(DveBackBuffer, 2, 24);
  afunction(0, AF_NOTEQUAL);
  ChCameraStruct* camera = DveCurrentCamera();
  ChCameraViewport(camera);
  ChCameraSetup(camera);
  DveDrawGrid(DveGridSize, DveGridStep);
  zbuffer(TRUE);
  zclear();
  pushmatrix();
  if (DveLightingMode) DveDefineLights();
  DveComputeAxes();
  DveObjectTransform();
  const int16_t step = int16_t(DveQuickResolutionNumeric.Value);
  meshPasses([step](int32_t pass, int32_t lighting) {
    DveDrawMeshQuick(pass, step, lighting);
    return true;
  });
  DveLightingOff();
  popmatrix();
  DveRenderEnd();
  DveDrawOverlays();
  DveRenderLevel = 1;
}

void DveRenderQuickToBuffer(uint8_t* buffer) {
  DveRenderQuick();
  readsource(SRC_AUTO);
  lrectreadBuffer(buffer, int16_t(Tiles ? 3 : 0), 24);
}

int32_t DveRenderRefinePass(int16_t tile, int32_t) {
  background(tile);
  afunction(0, AF_NOTEQUAL);
  zbuffer(TRUE);
  zclear();
  pushmatrix();
  if (DveLightingMode) DveDefineLights();
  DveComputeAxes();
  DveObjectTransform();
  const bool done =
      meshPasses([](int32_t pass, int32_t lighting) { return DveDrawMeshRefine(pass, lighting) != 0; });
  DveLightingOff();
  popmatrix();
  return done ? 1 : 0;
}

void DveRenderRefine() {
  if (!DveActive || DveDisplayMode != 3) return;
  DveRenderBegin(0);
  DveSetupCamera(0);
  ChCameraStruct* camera = DveCurrentCamera();
  bool complete = true;
  if (!Tiles) {
    loadmatrix(DveBaseMatrix);
    DveSetTileViewport(0);
    ChCameraSetup(camera);
    complete = DveRenderRefinePass(0, 1) != 0;
    if (complete) lrectreadBuffer(DveResultBuffer, 0, 24);
  } else {
    // The quarters gather in the work buffer: the result changes only when all four are done.
    for (int16_t quarter = 3; quarter <= 6 && complete; ++quarter) {
      loadmatrix(DveBaseMatrix);
      DveSetTileViewport(quarter);
      ChCameraSetup(camera);
      complete = DveRenderRefinePass(quarter, 1) != 0;
      if (complete) lrectreadBuffer(DveWorkBuffer, quarter, 24);
    }
    if (complete)
      std::memcpy(DveResultBuffer, DveWorkBuffer, size_t(GraphicsRead24 ? FrameByteSize : FrameBufferSize));
  }
  DveRenderEnd();
  if (!complete) {
    DveCopyView(0);
    GraphicsScreen();
    return;
  }
  DveSaveRenderValues();
  DveRenderLevel = 2;
  MenuDisplay();
}

// ---- final render ----

void DveSetupOutputCamera(int16_t tile) {
  DveSetupCamera(0);
  loadmatrix(DveBaseMatrix);
  DveSetTileViewport(tile);
  ChCameraSetup(DveCurrentCamera());
  GraphicsFrameMask();
  if (DveLightingMode) DveDefineLights();
  DveObjectTransform();
}

void DveDrawMeshPass(int32_t pass, int16_t field, int16_t tile, int32_t lighting) {
  if (DveLinetestMode) DveDrawMeshQuick(pass, int16_t(DveQuickResolutionNumeric.Value), lighting);
  else DveDrawMeshFields(pass, field, tile, lighting);
}

void DveRenderPass(int16_t tile, int16_t field) {
  afunction(0, AF_ALWAYS);
  replace();
  background(tile);
  zbuffer(TRUE);
  zclear();
  afunction(0, AF_NOTEQUAL);
  meshPasses([tile, field](int32_t pass, int32_t lighting) {
    DveDrawMeshPass(pass, field, tile, lighting);
    return true;
  });
  afunction(0, AF_ALWAYS);
}

namespace {

// One jittered sample drawn through the output camera already set up for the tile.
void jitteredPass(int32_t sample, int16_t tile, int16_t field) {
  const int32_t n = aaLevel();
  const float softness = float(DveSoftnessNumeric.Value);
  const float* offset = SubPixelJitter[n - 1][sample];
  pushmatrix();
  loadmatrix(DveBaseMatrix);
  DveSetPerspective(offset[0] * softness, offset[1] * softness);
  cameraTileViewport(tile);
  ChCameraSetup(DveCurrentCamera());
  DveObjectTransform();
  DveRenderPass(tile, field);
  popmatrix();
}

// Without the hardware accumulator the samples are summed in software, 24-bit frames read back
// into the kernels' scratch frame; without that accumulator's buffer or the scratch frame the
// frame is drawn once, unjittered, rather than left unread.
bool softwareAccumulator() { return IP_AcbufBuffer != nullptr && IP_Buffer != nullptr; }

void renderBegin() {
  readsource(SRC_AUTO);
  if (!GraphicsRGB) GraphicsBlankFrame();
  DveRenderBegin(0);
}

void renderEnd() {
  DveRenderEnd();
  if (!GraphicsRGB) GraphicsUnBlankFrame();
  DveRenderLevel = 3;
}

}  // namespace

void DveRenderFrameWhole(int16_t field, uint8_t* buffer) {
  renderBegin();
  const int32_t n = aaLevel();
  if (n == 1 || (!GraphicsAcbuf && !softwareAccumulator())) {
    DveSetPerspective(0, 0);
    DveSetupOutputCamera(0);
    DveRenderPass(0, field);
    lrectreadBuffer(buffer, 0, 24);
  } else {
    auto* scratch = static_cast<uint8_t*>(IP_Buffer);
    if (GraphicsAcbuf) acbuf(AC_CLEAR, 0.0f);
    else IP_acbuf(IP_AC_CLEAR, 0.0f, scratch);
    DveSetupOutputCamera(0);
    for (int32_t i = 0; i < n * n; ++i) {
      jitteredPass(i, 0, field);
      if (GraphicsAcbuf) {
        acbuf(AC_ACCUMULATE, 1.0f);
      } else {
        lrectreadBuffer(scratch, 0, 24);
        IP_acbuf(IP_AC_ACCUMULATE, 1.0f, scratch);
      }
    }
    const float mean = 1.0f / float(n * n);
    if (GraphicsAcbuf) {
      acbuf(AC_RETURN, mean);
      lrectreadBuffer(buffer, 0, 24);
    } else {
      IP_acbuf(IP_AC_RETURN, mean, buffer);
    }
  }
  renderEnd();
}

void DveRenderFrameTiled(int16_t field, uint8_t* buffer) {
  renderBegin();
  const int32_t n = aaLevel();
  if (n == 1 || (!GraphicsAcbuf && !softwareAccumulator())) {
    for (int16_t quarter = 3; quarter <= 6; ++quarter) {
      DveSetPerspective(0, 0);
      DveSetupOutputCamera(quarter);
      DveRenderPass(quarter, field);
      lrectreadBuffer(buffer, quarter, 24);
    }
  } else if (GraphicsAcbuf) {
    for (int16_t quarter = 3; quarter <= 6; ++quarter) {
      acbuf(AC_CLEAR, 0.0f);
      DveSetupOutputCamera(quarter);
      for (int32_t i = 0; i < n * n; ++i) {
        jitteredPass(i, quarter, field);
        acbuf(AC_ACCUMULATE, 1.0f);
      }
      acbuf(AC_RETURN, 1.0f / float(n * n));
      lrectreadBuffer(buffer, quarter, 24);
    }
  } else {
    // Each sample is drawn in all four quarters, gathered whole in the scratch frame, then
    // accumulated.
    auto* scratch = static_cast<uint8_t*>(IP_Buffer);
    IP_acbuf(IP_AC_CLEAR, 0.0f, scratch);
    for (int32_t i = 0; i < n * n; ++i) {
      for (int16_t quarter = 3; quarter <= 6; ++quarter) {
        DveSetupOutputCamera(quarter);
        jitteredPass(i, quarter, field);
        lrectreadBuffer(scratch, quarter, 24);
      }
      IP_acbuf(IP_AC_ACCUMULATE, 1.0f, scratch);
    }
    IP_acbuf(IP_AC_RETURN, 1.0f / float(n * n), buffer);
  }
  renderEnd();
}

void DveRenderFrame(int16_t field, uint8_t* buffer) {
  CursorBusy();
  DveComputeAxes();
  if (Tiles) DveRenderFrameTiled(field, buffer);
  else DveRenderFrameWhole(field, buffer);
}
