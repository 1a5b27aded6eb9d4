// Editing a layer's keyer and colour corrections in the keyer and colour-correction modules:
// the rows that open those modules on the current layer's records and pictures (or on the
// back's correction), the loaders through which they fetch further frames, their exits back
// into Action; the keying and correcting of freshly loaded layer pictures; and the layer
// reset rows. The records stay owned by the layers. Main thread only.
#pragma once

#include <cstdint>

#include "action/layerLoad.h"

// ---- the values the rows edit ----
// What ActionResetLayer resets: 0 keyer, 1 front correction, 2 back correction, 3 matte
// correction, 4 crop, 5 blur, 6 slips, 7 back slip, 8 everything of the layer, 9 the nodes'
// layer links.
extern int32_t ActionResetLayerMode;
// 0 the current layer, 1 every layer.
extern int32_t ActionResetLayerAll;
// The layer whose correction the colour module edits, -1 for the back's.
extern int16_t ActionEditedLayer;

// ---- applying to freshly loaded pictures ----
// Each gives 0 when layer i is not present or the mode concerned is off (or there is no
// keyer to key with), else 1. A correction or keying that reports no result leaves the
// picture as loaded; the frame applied is recorded in every case.
int32_t ActionLayerCorrectFront(int16_t i, int32_t frame);
int32_t ActionLayerCorrectMatte(int16_t i, int32_t frame);
// Keys the front Cache when fromCache is set and the front has one, else the front Buffer.
int32_t ActionLayerKeyFront(int16_t i, int32_t frame, int32_t fromCache);
int32_t ActionLayerKeyMatte(int16_t i, int32_t frame);
// The four above as the layer loading calls them.
extern const ActionLayerProcessing ActionLayerEditProcessing;

// Layer i (every slot when i is negative) back to no keyer and no corrections, with crop,
// blur, lock, slip and shadow softness at their defaults; the back loses its correction and
// slip too. The current layer's rows show the result.
void ActionLayerReset(int16_t i);

// ---- the editors ----
// Rows ActionKeyer, ActionCorrectFront, ActionCorrectMatte and ActionCorrectBack: errors 455
// (no present current layer, or no picture to edit) and 458 (the back is off).
void ActionKeyer();
void ActionCorrectFront();
void ActionCorrectMatte();
void ActionCorrectBack();
// The colour module's frame callback: force drops the current layer's loaded and cached
// frames; with a layer number it brings the back, the module and that layer to the frame and
// draws the viewer.
void ActionCorrectionFrame(int32_t frame, void* layerNumber, int32_t force);
// The exits: the snapshot and caches go, the module takes over at the frame.
void ActionCorrectExit(int32_t frame);
void ActionCorrectLayerExit(int32_t frame);
void ActionKeyerExit(int32_t frame);
// Action's viewer current again, the surfaces and textures redefined, the current frame set
// to frame (within 1 .. the frame count) and gone to.
void ActionReturnAtFrame(int32_t frame);

// ---- the reset rows ----
// Asks for confirmation (message 295), then resets by ActionResetLayerMode.
void ActionResetLayer();
// What the confirmation runs.
void ActionResetLayerConfirmed();
