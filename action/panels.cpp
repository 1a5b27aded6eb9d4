// The attribute panels of the Action menu.
#include "action/panels.h"

#include <cmath>

#include "action/action.h"
#include "action/library.h"
#include "action/nodes.h"
#include "action/setup.h"
#include "base/error.h"
#include "scene/coAxis.h"
#include "scene/coEditor.h"
#include "scene/coFaceList.h"
#include "scene/coLight.h"
#include "scene/coNode.h"
#include "scene/coPHedraList.h"
#include "scene/coShadow.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"

namespace {

constexpr int ErrorNoSurface = 456;

constexpr NumericRecord Field(float min, float max, float step) {
  NumericRecord r{};
  r.FloatValue = 0.0f, r.FloatMin = min, r.FloatMax = max, r.Step = step;
  return r;
}
constexpr NumericRecord Percent = Field(0.0f, 100.0f, 1.0f);
constexpr NumericRecord Free = Field(-1000000.0f, 1000000.0f, 1.0f);

float Frame() { return float(ActionFrameNumeric.Value); }

// The record of the face list or polyhedra list the selection refers to.
struct Geometry {
  CoFaceList* face = nullptr;
  CoPHList* poly = nullptr;
  bool found() const { return face || poly; }
};
Geometry FindGeometry() {
  CoNode* node = ActionFindGeometryNode();
  Geometry g;
  if (CoNodeGetType(node) == CO_NODE_FACELIST) g.face = CoFaceListGet(node);
  else if (CoNodeGetType(node) == CO_NODE_PHLIST) g.poly = CoPHListGet(node);
  return g;
}

float RowValue(const MenuFunctionRecord* row) {
  const auto* r = static_cast<const NumericRecord*>(row->Data);
  if (!r) return 0.0f;
  return row->Kind == MENU_INT ? float(r->Value) : r->FloatValue;
}

void SetFloat(NumericRecord& r, float v) { r.FloatValue = v; }

// One panel's edit: the row being edited and whether the undo copy of this edit is taken.
struct PanelEdit {
  const MenuFunctionRecord* row = nullptr;
  int32_t editing = 0;
};
PanelEdit SurfaceEdit, ShadowEdit, GeomEdit, CameraEdit, AxisEdit, LightEdit;

// Proportional scaling ratios of the axis rows, taken when an edit starts.
float RatioXY = 1.0f, RatioYX = 1.0f;

void Apply(PanelEdit& edit, int32_t (*set)(int32_t, float), void (*colours)()) {
  if (!edit.row) return;
  if (!edit.editing) {
    ActionBackupChannels();
    edit.editing = 1;
  }
  if (set(edit.row->Value, RowValue(edit.row))) {
    ActionResultInvalidate();
    if (colours) colours();
    ViewingDraw(1);
  }
}

// The numeric editor's phases: 0 opens on a row, 1 and 2 drag it, 3 enters a typed value, 5
// and 6 step it. An edit ends with the drag's end, the typed value or one step, so that the
// next edit takes its own undo copy.
bool Applies(int32_t phase) { return phase == 1 || phase == 2 || phase == 3 || phase == 5 || phase == 6; }
bool Ends(int32_t phase) { return phase == 2 || phase == 3 || phase == 5 || phase == 6; }

void NumericRow(PanelEdit& edit, int32_t phase, int32_t (*set)(int32_t, float), void (*colours)()) {
  if (phase == 0 || phase == 1 || phase == 2) edit.row = PickFunction;
  if (Applies(phase)) Apply(edit, set, colours);
  if (Ends(phase)) edit.editing = 0;
}

void ColourRow(int32_t phase, uint32_t colour, const int32_t codes[3], int32_t (*set)(int32_t, float)) {
  if (phase != 1) return;
  ActionBackupChannels();
  float rgb[3];
  ActionUnpackColour(colour, rgb);
  int32_t found = 0;
  for (int i = 0; i < 3; ++i) found |= set(codes[i], rgb[i]);
  if (found) {
    ActionResultInvalidate();
    ViewingDraw(1);
  }
}

void SurfaceColours() {
  MenuUpdate(&ActionSpecularColor, 0);
  MenuUpdate(&ActionAmbientColor, 0);
}
void ShadowColours() { MenuUpdate(&ActionShadowColor, 0); }
void GeomColours() {
  MenuUpdate(&ActionGeomDiffuseColor, 0);
  MenuUpdate(&ActionGeomSpecularColor, 0);
  MenuUpdate(&ActionGeomAmbientColor, 0);
}
void LightColours() { MenuUpdate(&ActionLightColor, 0); }

int32_t AxisApply(int32_t code, float value) { return ActionAxisSetAttribute(code, value, 0); }

constexpr int32_t SpecularCodes[3] = {1, 2, 3}, AmbientCodes[3] = {4, 5, 6}, ShadowCodes[3] = {0, 1, 2},
                  GeomDiffuseCodes[3] = {1, 2, 3}, GeomSpecularCodes[3] = {4, 5, 6}, GeomAmbientCodes[3] = {7, 8, 9},
                  LightCodes[3] = {7, 8, 9};

template <int N>
void UpdateAll(NumericRecord (&records)[N], int32_t flag) {
  for (NumericRecord& r : records) MenuUpdate(&r, flag);
}

}  // namespace

// ---- row values ----

NumericRecord ActionSurfaceNumeric[ActionSurfaceCodes] = {
    Field(0.0f, 128.0f, 1.0f), Percent, Percent, Percent, Percent, Percent, Percent, Percent,
    Free, Free, Free, Free, Free, Free, Free, Free,
    Free, Free, {{0}, {0}, {1000}, 1.0f}, Free, Free, Free, Free};
NumericRecord ActionSurfaceHandleNumeric[3] = {Free, Free, Free};
NumericRecord ActionShadowNumeric[ActionShadowCodes] = {Percent, Percent, Percent, Percent};
NumericRecord ActionGeomNumeric[ActionGeomCodes] = {Field(0.0f, 128.0f, 1.0f), Percent, Percent, Percent,
                                                    Percent, Percent, Percent, Percent, Percent, Percent,
                                                    Percent, Field(0.5f, 1000.0f, 0.5f)};
NumericRecord ActionCameraNumeric[ActionCameraCodes] = {Free, Free, Free, Free, Free, Free, Free,
                                                        Field(1.0f, 179.0f, 1.0f), Free,
                                                        Field(0.01f, 1000000.0f, 1.0f),
                                                        Field(0.01f, 1000000.0f, 10.0f)};
NumericRecord ActionAxisNumeric[ActionAxisCodes] = {Free, Free, Free, Free, Free, Free,
                                                    Free, Free, Free, Free, Free, Free};
NumericRecord ActionLightNumeric[ActionLightCodes] = {Free, Free, Free, Free, Free, Free, Percent,
                                                      Percent, Percent, Percent, Field(0.0f, 180.0f, 1.0f),
                                                      Percent};

uint32_t ActionSpecularColor = 0, ActionAmbientColor = 0, ActionShadowColor = 0, ActionGeomDiffuseColor = 0,
         ActionGeomSpecularColor = 0, ActionGeomAmbientColor = 0, ActionLightColor = 0;

int32_t ActionSurfaceDisplacementMode = 0, ActionSurfaceDisplacementDir = 0, ActionTextureCtype = 1,
        ActionGeomScreenSubdiv = 0, ActionLightEnable = 0, ActionPropScalingMode = 1,
        ActionSurfaceOffsetsEditMode = 0;

// ---- colours ----

uint32_t ActionPackColour(float red, float green, float blue) {
  // The geometry colours are not clipped to 0..100: beyond it a byte saturates rather than
  // wrap into another colour.
  auto byte = [](float percent) {
    const float v = percent * 2.555f;
    return !(v > 0) ? 0u : v >= 255 ? 255u : uint32_t(v);
  };
  return byte(red) | byte(green) << 8 | byte(blue) << 16;
}

void ActionUnpackColour(uint32_t colour, float rgb[3]) {
  for (int i = 0; i < 3; ++i) rgb[i] = float((colour >> (8 * i)) & 0xffu) / 2.55f;
}

// ---- setters ----

int32_t ActionSurfaceSetAttribute(int32_t code, float value) {
  CoNode* node = ActionFindSurfaceNode();
  CoSurface* surface = CoSurfaceGet(node);
  if (!surface) return 0;
  if (code == ActionSurfaceHandleCode) {
    // A control point moves only once one was picked, and is keyed whatever the auto-key.
    CoPickRecord picked;
    if (CoNodeGetLastPickedPart(node, &picked))
      CoNodeSetPositionPart(node, ActionSurfaceHandleNumeric[0].FloatValue, ActionSurfaceHandleNumeric[1].FloatValue,
                            ActionSurfaceHandleNumeric[2].FloatValue, &picked, 1, Frame());
  } else {
    CoSurfaceSetAttribute(surface, code, value, ActionAutoKeyMode, Frame());
  }
  return 1;
}

int32_t ActionShadowSetAttribute(int32_t code, float value) {
  CoShadow* shadow = CoShadowGet(ActionFindShadowNode());
  if (!shadow) return 0;
  CoShadowSetAttribute(shadow, code, value, ActionAutoKeyMode, Frame());
  return 1;
}

int32_t ActionGeomSetAttribute(int32_t code, float value) {
  const Geometry g = FindGeometry();
  if (g.poly) CoPHListSetAttribute(g.poly, code, value, ActionAutoKeyMode, Frame());
  else if (g.face) CoFaceListSetAttribute(g.face, code, value, ActionAutoKeyMode, Frame());
  return g.found() ? 1 : 0;
}

int32_t ActionCameraSetAttribute(int32_t code, float value) {
  if (!ActionEditor) return 0;
  CoEditorCameraSetAttribute(ActionEditor, code, value, ActionAutoKeyMode);
  return 1;
}

int32_t ActionAxisSetAttribute(int32_t code, float value, int32_t start) {
  CoAxis* axis = ActionGetAxis();
  if (!axis) return 0;
  if (ActionPropScalingMode && code >= CO_AXIS_SCALING_X && code <= CO_AXIS_SCALING_Z) {
    NumericRecord &x = ActionAxisNumeric[CO_AXIS_SCALING_X], &y = ActionAxisNumeric[CO_AXIS_SCALING_Y],
                  &z = ActionAxisNumeric[CO_AXIS_SCALING_Z];
    const bool uniform = std::fabs(RatioXY - 1.0f) < 0.0001f;
    auto carry = [&](NumericRecord& row, int32_t rowCode, float v) {
      SetFloat(row, v);
      CoAxisSetAttribute(axis, rowCode, v, ActionAutoKeyMode, Frame());
      MenuUpdate(&row, 0);
    };
    if (start) {
      RatioXY = std::fabs(y.FloatValue) > 0.001f ? x.FloatValue / y.FloatValue : 1.0f;
      RatioYX = std::fabs(x.FloatValue) > 0.001f ? y.FloatValue / x.FloatValue : 1.0f;
    } else if (code == CO_AXIS_SCALING_X) {
      carry(y, CO_AXIS_SCALING_Y, value * RatioYX);
      if (uniform) carry(z, CO_AXIS_SCALING_Z, value);
    } else if (code == CO_AXIS_SCALING_Y) {
      const float newX = value * RatioXY;
      carry(x, CO_AXIS_SCALING_X, newX);
      if (uniform) carry(z, CO_AXIS_SCALING_Z, newX);
    } else if (uniform) {
      carry(x, CO_AXIS_SCALING_X, value);
      carry(y, CO_AXIS_SCALING_Y, value);
    }
  }
  CoAxisSetAttribute(axis, code, value, ActionAutoKeyMode, Frame());
  return 1;
}

int32_t ActionLightSetAttribute(int32_t code, float value) {
  CoLight* light = ActionGetLight();
  if (!light) return 0;
  CoLightSetAttribute(light, code, value, ActionAutoKeyMode, Frame());
  return 1;
}

// ---- numeric rows ----

void ActionSurfaceNumericRow(int32_t phase) {
  NumericRow(SurfaceEdit, phase, ActionSurfaceSetAttribute, SurfaceColours);
}
void ActionShadowNumericRow(int32_t phase) { NumericRow(ShadowEdit, phase, ActionShadowSetAttribute, ShadowColours); }
void ActionGeomNumericRow(int32_t phase) { NumericRow(GeomEdit, phase, ActionGeomSetAttribute, GeomColours); }
void ActionCameraNumericRow(int32_t phase) { NumericRow(CameraEdit, phase, ActionCameraSetAttribute, nullptr); }
void ActionLightNumericRow(int32_t phase) { NumericRow(LightEdit, phase, ActionLightSetAttribute, LightColours); }

// The axis rows also take the scaling ratios (and, under auto-key, key the unchanged value)
// on the phases that apply nothing.
void ActionAxisNumericRow(int32_t phase) {
  if (phase == 0 || phase == 1 || phase == 2) AxisEdit.row = PickFunction;
  if (Applies(phase)) Apply(AxisEdit, AxisApply, nullptr);
  else if (AxisEdit.row) ActionAxisSetAttribute(AxisEdit.row->Value, RowValue(AxisEdit.row), 1);
  if (Ends(phase)) AxisEdit.editing = 0;
}

// ---- colour rows ----

void ActionSpecularColorRow(int32_t phase) {
  ColourRow(phase, ActionSpecularColor, SpecularCodes, ActionSurfaceSetAttribute);
}
void ActionAmbientColorRow(int32_t phase) {
  ColourRow(phase, ActionAmbientColor, AmbientCodes, ActionSurfaceSetAttribute);
}
void ActionShadowColorRow(int32_t phase) { ColourRow(phase, ActionShadowColor, ShadowCodes, ActionShadowSetAttribute); }
void ActionGeomDiffuseColorRow(int32_t phase) {
  ColourRow(phase, ActionGeomDiffuseColor, GeomDiffuseCodes, ActionGeomSetAttribute);
}
void ActionGeomSpecularColorRow(int32_t phase) {
  ColourRow(phase, ActionGeomSpecularColor, GeomSpecularCodes, ActionGeomSetAttribute);
}
void ActionGeomAmbientColorRow(int32_t phase) {
  ColourRow(phase, ActionGeomAmbientColor, GeomAmbientCodes, ActionGeomSetAttribute);
}
void ActionLightColorRow(int32_t phase) { ColourRow(phase, ActionLightColor, LightCodes, ActionLightSetAttribute); }

// ---- mode rows ----

namespace {
void SurfaceMode(void (*set)(CoSurface*)) {
  CoSurface* surface = ActionGetSurface();
  if (!surface) return;
  ActionResultInvalidate();
  set(surface);
}
}  // namespace

void ActionBlendingModeChange() {
  SurfaceMode([](CoSurface* s) { CoSurfaceSetBlendMode(s, ActionBlendingMode); });
}
void ActionSurfaceShadingModeChange() {
  SurfaceMode([](CoSurface* s) { CoSurfaceSetShadingMode(s, ActionSurfaceShadingMode); });
}
void ActionSurfaceFlipNormalsChange() {
  SurfaceMode([](CoSurface* s) { CoSurfaceSetFlipNormals(s, ActionFlipNormals, ActionAutoKeyMode, Frame()); });
}
void ActionSurfaceDisplacementModeChange() {
  SurfaceMode([](CoSurface* s) { CoSurfaceSetDisplacementMode(s, ActionSurfaceDisplacementMode); });
}
void ActionSurfaceDisplacementDirChange() {
  SurfaceMode([](CoSurface* s) { CoSurfaceSetDisplacementDir(s, ActionSurfaceDisplacementDir); });
}

void ActionGeomScreenSubdivChange() {
  const Geometry g = FindGeometry();
  if (!g.found()) return;
  ActionResultInvalidate();
  if (g.poly) CoPHListSetRenderScreenSubdiv(g.poly, ActionGeomScreenSubdiv);
  else CoFaceListSetRenderScreenSubdiv(g.face, ActionGeomScreenSubdiv);
}

void ActionLightEnableChange() {
  CoLight* light = ActionGetLight();
  if (!light) return;
  ActionResultInvalidate();
  CoLightSetActive(light, ActionLightEnable, ActionAutoKeyMode, Frame());
}

void ActionSurfaceReset() {
  CoSurface* surface = ActionGetSurface();
  if (!surface) Error(ErrorNoSurface);
  ActionBackupChannels();
  if (CoSurfaceResetShape(surface) && ActionAutoKeyMode) CoSurfaceAddShape(surface, Frame());
  ActionResultInvalidate();
}

void ActionCamReset() {
  if (!ActionEditor) return;
  ActionBackupChannels();
  CoEditorCameraReset(ActionEditor, ActionCameraDistance(), 40.0f, 1.0f, 10000.0f);
  ActionCameraMenuLoad();
}

// ---- loading ----

void ActionSurfaceMenuLoad() {
  CoNode* node = ActionFindSurfaceNode();
  CoSurface* surface = CoSurfaceGet(node);
  for (int32_t code : {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 19, 20, 21, 22})
    SetFloat(ActionSurfaceNumeric[code], CoSurfaceGetAttribute(surface, code));
  ActionSurfaceNumeric[SURFACE_DISPL_SOFTNESS].Value = int32_t(CoSurfaceGetAttribute(surface, SURFACE_DISPL_SOFTNESS));
  const NumericRecord* s = ActionSurfaceNumeric;
  ActionSpecularColor = surface ? ActionPackColour(s[1].FloatValue, s[2].FloatValue, s[3].FloatValue) : 0;
  ActionAmbientColor = surface ? ActionPackColour(s[4].FloatValue, s[5].FloatValue, s[6].FloatValue) : 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  CoPickRecord picked;
  if (surface && CoNodeGetLastPickedPart(node, &picked) && !CoNodeGetPositionPart(node, &x, &y, &z, &picked))
    x = y = z = 0.0f;
  SetFloat(ActionSurfaceHandleNumeric[0], x);
  SetFloat(ActionSurfaceHandleNumeric[1], y);
  SetFloat(ActionSurfaceHandleNumeric[2], z);
  ActionBlendingMode = CoSurfaceGetBlendMode(surface);
  ActionSurfaceShadingMode = CoSurfaceGetShadingMode(surface);
  ActionFlipNormals = CoSurfaceGetFlipNormals(surface);
  ActionSurfaceDisplacementMode = CoSurfaceGetDisplacementMode(surface);
  ActionSurfaceDisplacementDir = CoSurfaceGetDisplacementDir(surface);
}

void ActionShadowMenuLoad() {
  CoShadow* shadow = CoShadowGet(ActionFindShadowNode());
  for (int32_t code = 0; code < ActionShadowCodes; ++code)
    SetFloat(ActionShadowNumeric[code], CoShadowGetAttribute(shadow, code));
  const NumericRecord* s = ActionShadowNumeric;
  ActionShadowColor = shadow ? ActionPackColour(s[0].FloatValue, s[1].FloatValue, s[2].FloatValue) : 0;
}

void ActionTextureMenuLoad() {
  CoTexture* texture = ActionGetTexture();
  ActionTextureCtype = texture ? CoTextureGetCtype(texture) : 1;
}

void ActionGeomMenuLoad() {
  const Geometry g = FindGeometry();
  ActionGeomScreenSubdiv = g.poly ? CoPHListGetRenderScreenSubdiv(g.poly)
                           : g.face ? CoFaceListGetRenderScreenSubdiv(g.face)
                                    : 0;
  for (int32_t code = 0; code < ActionGeomCodes; ++code)
    SetFloat(ActionGeomNumeric[code], g.poly   ? CoPHListGetAttribute(g.poly, code)
                                      : g.face ? CoFaceListGetAttribute(g.face, code)
                                               : 0.0f);
  const NumericRecord* s = ActionGeomNumeric;
  auto pack = [&](int first) {
    return g.found() ? ActionPackColour(s[first].FloatValue, s[first + 1].FloatValue, s[first + 2].FloatValue) : 0u;
  };
  ActionGeomDiffuseColor = pack(1);
  ActionGeomSpecularColor = pack(4);
  ActionGeomAmbientColor = pack(7);
}

void ActionCameraMenuLoad() {
  if (!ActionEditor) return;
  for (int32_t code : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10})
    SetFloat(ActionCameraNumeric[code], CoEditorCameraGetAttribute(ActionEditor, code));
}

void ActionAxisMenuLoad() {
  CoNode* node = ActionFindAxisNode();
  CoAxis* axis = CoAxisGet(node);
  ActionAxisMotionPathMode = axis ? CoNodeGetMotionPathMode(node) : 0;
  for (int32_t code = 0; code < ActionAxisCodes; ++code)
    SetFloat(ActionAxisNumeric[code], CoAxisGetAttribute(axis, code));
}

void ActionLightMenuLoad() {
  CoNode* node = ActionFindLightNode();
  CoLight* light = CoLightGet(node);
  ActionLightMotionPathMode = light ? CoNodeGetMotionPathMode(node) : 0;
  ActionLightEnable = light ? CoLightIsActive(light) : 0;
  for (int32_t code = 0; code < ActionLightCodes; ++code)
    SetFloat(ActionLightNumeric[code], CoLightGetAttribute(light, code));
  const NumericRecord* s = ActionLightNumeric;
  ActionLightColor = light ? ActionPackColour(s[7].FloatValue, s[8].FloatValue, s[9].FloatValue) : 0;
}

// ---- redisplay ----

void ActionSurfaceMenuUpdate(int32_t flag) {
  if (!ActionGetSurface()) return;
  UpdateAll(ActionSurfaceNumeric, flag);
  UpdateAll(ActionSurfaceHandleNumeric, flag);
  const void* values[] = {&ActionSpecularColor,          &ActionAmbientColor,         &ActionBlendingMode,
                          &ActionSurfaceShadingMode,     &ActionFlipNormals,          &ActionSurfaceDisplacementMode,
                          &ActionSurfaceDisplacementDir, &ActionSurfaceOffsetsEditMode};
  for (const void* v : values) MenuUpdate(v, flag);
}

void ActionShadowMenuUpdate(int32_t flag) {
  if (!CoShadowGet(ActionFindShadowNode())) return;
  UpdateAll(ActionShadowNumeric, flag);
  MenuUpdate(&ActionShadowColor, flag);
}

void ActionTextureMenuUpdate(int32_t flag) {
  if (ActionGetTexture()) MenuUpdate(&ActionTextureCtype, flag);
}

void ActionGeomMenuUpdate(int32_t flag) {
  if (!FindGeometry().found()) return;
  UpdateAll(ActionGeomNumeric, flag);
  for (const uint32_t* c : {&ActionGeomDiffuseColor, &ActionGeomSpecularColor, &ActionGeomAmbientColor})
    MenuUpdate(c, flag);
  MenuUpdate(&ActionGeomScreenSubdiv, flag);
}

void ActionCameraMenuUpdate(int32_t flag) { UpdateAll(ActionCameraNumeric, flag); }

void ActionAxisMenuUpdate(int32_t flag) {
  if (!ActionGetAxis()) return;
  UpdateAll(ActionAxisNumeric, flag);
  MenuUpdate(&ActionAxisMotionPathMode, flag);
  MenuUpdate(&ActionPropScalingMode, flag);
}

void ActionLightMenuUpdate(int32_t flag) {
  if (!ActionGetLight()) return;
  UpdateAll(ActionLightNumeric, flag);
  MenuUpdate(&ActionLightColor, flag);
  MenuUpdate(&ActionLightEnable, flag);
  MenuUpdate(&ActionLightMotionPathMode, flag);
}

void ActionPanelsReset() {
  for (PanelEdit* edit : {&SurfaceEdit, &ShadowEdit, &GeomEdit, &CameraEdit, &AxisEdit, &LightEdit}) *edit = {};
  RatioXY = RatioYX = 1.0f;
}
