// The Action menu's attribute panels: camera (panel 2), surface with its texture, geometry,
// shadow and surface sub-panels (3), axis (4) and light (5). Each numeric row edits one
// attribute, by the code in the row's integer value, of the node the selection refers to (or
// of the editor's camera); a colour row edits three colour codes at once. The Load functions
// copy the node's attributes into the rows' values, the Update functions redisplay the rows.
// Every setter keys at the current frame under auto-key. Main thread only.
//
// The corner handles of a bilinear surface in the viewer (cornerHandles.cpp) belong here too:
// while the surface panel is open and the offsets edit mode is on, its four corners are
// drawn as cross-hairs and dragged with the pointer.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"

struct CoSurface;

// ---- row values, indexed by attribute code ----
constexpr int32_t ActionSurfaceCodes = 23, ActionShadowCodes = 4, ActionGeomCodes = 12, ActionCameraCodes = 11,
                  ActionAxisCodes = 12, ActionLightCodes = 12;
// The code of the three handle rows: the picked control point of the surface.
constexpr int32_t ActionSurfaceHandleCode = 999;
extern NumericRecord ActionSurfaceNumeric[ActionSurfaceCodes];  // 8..15 unused; 18 an integer row
extern NumericRecord ActionSurfaceHandleNumeric[3];
extern NumericRecord ActionShadowNumeric[ActionShadowCodes];
extern NumericRecord ActionGeomNumeric[ActionGeomCodes];
extern NumericRecord ActionCameraNumeric[ActionCameraCodes];  // 8 unused
extern NumericRecord ActionAxisNumeric[ActionAxisCodes];
extern NumericRecord ActionLightNumeric[ActionLightCodes];

// Packed colours, red in bits 0-7, green 8-15, blue 16-23.
extern uint32_t ActionSpecularColor, ActionAmbientColor, ActionShadowColor, ActionGeomDiffuseColor,
    ActionGeomSpecularColor, ActionGeomAmbientColor, ActionLightColor;

extern int32_t ActionSurfaceDisplacementMode, ActionSurfaceDisplacementDir, ActionTextureCtype,
    ActionGeomScreenSubdiv, ActionLightEnable, ActionPropScalingMode, ActionSurfaceOffsetsEditMode;

// Three percentages (0 to 100) packed as bytes, each times 2.555 truncated (beyond the range
// a byte saturates to 0 or 255, NaN gives 0), and back, each byte divided by 2.55.
uint32_t ActionPackColour(float red, float green, float blue);
void ActionUnpackColour(uint32_t colour, float rgb[3]);

// ---- setters: 1 when the node was found ----
int32_t ActionSurfaceSetAttribute(int32_t code, float value);
int32_t ActionShadowSetAttribute(int32_t code, float value);
int32_t ActionGeomSetAttribute(int32_t code, float value);
int32_t ActionCameraSetAttribute(int32_t code, float value);
// With proportional scaling a scale code carries the other scales along; start (an editor
// opening on the row) takes the ratios of the rows' X and Y first.
int32_t ActionAxisSetAttribute(int32_t code, float value, int32_t start);
int32_t ActionLightSetAttribute(int32_t code, float value);

// ---- numeric rows, by the keypad's phase ----
void ActionSurfaceNumericRow(int32_t phase);
void ActionShadowNumericRow(int32_t phase);
void ActionGeomNumericRow(int32_t phase);
void ActionCameraNumericRow(int32_t phase);
void ActionAxisNumericRow(int32_t phase);
void ActionLightNumericRow(int32_t phase);

// ---- colour rows, by the picker's phase (only 1 acts) ----
void ActionSpecularColorRow(int32_t phase);
void ActionAmbientColorRow(int32_t phase);
void ActionShadowColorRow(int32_t phase);
void ActionGeomDiffuseColorRow(int32_t phase);
void ActionGeomSpecularColorRow(int32_t phase);
void ActionGeomAmbientColorRow(int32_t phase);
void ActionLightColorRow(int32_t phase);

// ---- mode rows ----
void ActionBlendingModeChange();
void ActionSurfaceShadingModeChange();
void ActionSurfaceFlipNormalsChange();
void ActionSurfaceDisplacementModeChange();
void ActionSurfaceDisplacementDirChange();
void ActionGeomScreenSubdivChange();
void ActionLightEnableChange();
// The surface's shape back to flat, keyed under auto-key; error 456 without a surface.
void ActionSurfaceReset();
// The camera back to its start, then the camera rows reloaded.
void ActionCamReset();

// ---- loading and redisplay ----
void ActionSurfaceMenuLoad();
void ActionShadowMenuLoad();
void ActionTextureMenuLoad();
void ActionGeomMenuLoad();
void ActionCameraMenuLoad();
void ActionAxisMenuLoad();
void ActionLightMenuLoad();
void ActionSurfaceMenuUpdate(int32_t flag);
void ActionShadowMenuUpdate(int32_t flag);
void ActionTextureMenuUpdate(int32_t flag);
void ActionGeomMenuUpdate(int32_t flag);
void ActionCameraMenuUpdate(int32_t flag);
void ActionAxisMenuUpdate(int32_t flag);
void ActionLightMenuUpdate(int32_t flag);
// Edits under way forgotten (a test or a module reset).
void ActionPanelsReset();

// ---- the corner handles ----
// The selected surface when it is bilinear, else null.
CoSurface* ActionGetBilinearSurface();
// 1 while the offsets edit mode is on, the surface panel open and a bilinear surface selected.
int32_t ActionSurfaceOffsetsActive();
// The arms of a handle run from the inner to the outer distance in window pixels.
void ActionSurfaceHandleSize(int16_t* inner, int16_t* outer);
void ActionSurfaceOffsetsDraw();
// The corner under the pointer, -1 for none.
int32_t ActionSurfaceOffsetsPick();
// Drags the corner (nothing for -1) while the pointer button is held.
void ActionSurfaceOffsetsDrag(CoSurface* surface, int32_t corner);
void ActionSurfaceOffsetsPointer();
