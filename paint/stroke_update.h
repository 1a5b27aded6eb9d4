// Setting changes written into the strokes being edited: the affected strokes are snapshotted
// for the stroke undo, the live settings gathered with the setting code and applied.
#pragma once

#include <cstdint>

// Snapshots every stroke of paintStrokes (or every selected one) and writes the live settings
// the code names into them.
void p_doUpdateStroke(int32_t code, int32_t selectedOnly);
// The entry of the menu handlers: nothing outside geometry mode (no list being edited).
void p_updateStroke(int32_t code, int32_t editOnly, int32_t selectedOnly, int32_t redrawMenus);
