// Setting changes written into the strokes being edited: the affected strokes are snapshotted
// for the stroke undo, the live settings gathered with the setting code and applied, what
// depends on the setting recomputed and the canvas redrawn.
#pragma once

#include <cstdint>

// Snapshots every stroke of paintStrokes (or every selected one) and writes the live settings
// the code names into them.
void p_doUpdateStroke(int32_t code, int32_t selectedOnly);
// p_doUpdateStroke, then the follow-up of the code: bounding boxes, tangents and shape
// tangents (43), shapes evaluated at the current frame (45), transform centres (77). Nothing
// for an empty list, or with selectedOnly 1 and nothing selected.
void p_updateStrokeModel(int32_t code, int32_t selectedOnly);
// The entry of the menu handlers and the paint engine. With editOnly 1 only in the Edit pointer
// mode, with selectedOnly 1 only when a stroke is selected: writes the setting and redraws
// (redrawMenus passed on). Otherwise the canvas is redrawn only when the other list shows
// strokes behind; outside geometry mode nothing happens.
void p_updateStroke(int32_t code, int32_t editOnly, int32_t selectedOnly, int32_t redrawMenus);
