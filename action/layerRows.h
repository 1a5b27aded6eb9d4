// The rows that edit Action's current layer and its back: the front, matte and back modes,
// the crop switch, the crop softness, blur and shadow softness fields and the three slips;
// and the entry points through which the module and the setup readers bind clips to the
// current layer or the back and bring the back and the layers to a frame.
//
// Every row works on the current layer of ActionLayers at the module's current frame (the
// Action frame field) and, when something changed, reloads and rebuilds that layer and marks
// the Action result out of date. The layer rows do nothing without a present current layer;
// the back rows need none. Main thread only.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"

// ---- the values the rows edit ----
// The back mode as its row shows it: 0 off, 1 on, 2 locked.
extern int32_t ActionBackMode;
// Whole-pixel fields of the current layer's crop softness, blur (x, y, the matte's offsets)
// and shadow softness, and the front, matte and back slips.
extern NumericRecord ActionLayerCropSoftnessNumeric, ActionLayerBlurXNumeric, ActionLayerBlurYNumeric,
    ActionLayerBlurMatteXNumeric, ActionLayerBlurMatteYNumeric, ActionLayerShadowSoftnessNumeric,
    ActionLayerFrontSlipNumeric, ActionLayerMatteSlipNumeric, ActionLayerBackSlipNumeric;

// ---- row actions ----
void ActionFrontModeChange();
void ActionMatteModeChange();
void ActionBackModeChange();
void ActionLayerCropModeChange();
void ActionLayerFrontSlipChange();
void ActionLayerMatteSlipChange();
void ActionLayerBackSlipChange();
// The numeric rows of the layer attributes, by the keypad's phase; the row's integer value is
// the attribute code. A drag changes the layer only when the pen is released; typed values
// and the step buttons apply at once. The first change of an edit takes the undo copy of the
// channels.
void ActionLayerAttributeRow(int32_t phase);

// ---- the current layer ----
// The current layer's attributes and slips, and the back's slip, into the rows (zeros for
// the layer's when there is no present current layer).
void ActionLayerShowCurrent();
// Sets an attribute of the current layer, keyed at the current frame under auto-key; 1 when
// applied, 0 without a present current layer.
int32_t ActionLayerSetCurrentAttribute(int32_t attribute, float value);

// ---- binding and loading ----
// Binds the current slot to the module's picked front and matte, brings it to the current
// frame and shows its modes in the rows.
void ActionLayerRecordCurrent();
// Binds the back to the module's picked back and loads it at the current frame.
void ActionLayerRecordBackClip();
// The back's picture of the frame into buffer (the back's own buffer when null), with the
// lock, the slip when useSlip is set and the one-frame cache; corrected by the back's
// correction unless keepCorrection is set, and widened to 32 bits when widen is set and the
// graphics cannot take 24-bit pixels. 1 when a new picture was loaded; 0 with the back off.
int32_t ActionLayerLoadBack(uint8_t* buffer, int32_t frame, int32_t widen, int32_t keepCorrection, int32_t useSlip);
// The frame update of the layer list: the back, then the layers the visible nodes of the
// scene use (every usable layer when all is set or the module keeps no layer-use list).
void ActionLayersLoadFrame(int32_t frame, int32_t all);
