// The geometry rows of the paint menu: their callbacks write the changed setting into the
// selected strokes (only in the Edit pointer mode) and redraw; the auxiliary draw type derived
// from the open-polygon, extrude and drop-shadow rows; the pointer mode, display type and pixel
// ratio rows; the "all" toggle with the selection counter's title; and the reset of the
// selected strokes' transform and frame range.
#pragma once

#include <cstdint>

// The Edit pointer mode's page: 0 attributes, 1 animation, 2 transform, 3 shapes, 4 hiding.
extern int32_t paintGeometryEditSubType;

// Row callbacks; each does nothing unless PaintMenu is 1. p_updateBrushNoiseSource does nothing.
void p_updateBrushSizeSource();
void p_updateBrushRateSource();
void p_updateBrushPressureSource();
void p_updateBrushNoiseSource();
void p_updateBrushJitterSource();
void p_updateBrushDirectionSource();
void p_updateBrushRollSource();
void p_updateBrushColourSource();
void p_updateGeometryDrawType();
void p_updateLineGeometryDrawType();
void p_updateGeometryPasteBlendType();
void p_updateGeometryFillColourSpace();
void p_updateGeometryFillChannel();
void p_updateGeometryAuxDrawType();
void p_updateGeometryInterpType();
void p_updateGeometryGradient();
// Writes the shape interpolation into every stroke of both lists, whatever the menu; no undo
// state, no recomputation, no redraw.
void p_updateGeometryShapeInterpType();
void p_updateGeometryEditType();
void p_changeGeometryDisplayType();
// Applies paintGeometryPixelRatio whatever the menu; redraws in the geometry menus.
void p_updateGeometryPixelRatio();
// Action of the "all" toggle: all strokes selected (Edit and Select modes with strokes) or
// none; in the other modes, or with no strokes, the toggle snaps back off.
void PaintGeometrySelectAllChange();
// Sets the toggle from code: nothing when it already is `on`; otherwise selects all or none and
// redraws the toggle, and the selection counter when redrawCounter is not 0.
void p_setGeometrySelectAll(int32_t on, int32_t redrawCounter);
// Title of the selection counter: "     All", "%d Selected" or "   None".
void PaintGeometrySelectionDisplay();
// The title the counter shows; the display function draws it.
void p_geometrySelectionTitle(char* title, int32_t size);
// After the confirmation: translation 0, scale 1, rotation 0, frames 1 to 90000 written into the
// selected strokes, paste origins reset and the transforms recentred.
void p_resetTransformSEFrameGeometry();
// Action of the row "resetTransformSEFrameGeometryConfirm": asks for confirmation; a refusal
// ends the action with error 10 before any stroke changes.
void p_resetTransformSEFrameGeometryConfirm();
