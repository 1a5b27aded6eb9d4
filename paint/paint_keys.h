// The paint keyboard: while the canvas is shown, typed characters and special keys give one-key
// access to brush sets, undo, the flipbook, frame stepping, zoom and pan, previews and display
// toggles. Both handlers end by dropping the input that came in while they ran (qreset).
#pragma once

#include <cstdint>

// The flipbook style the set-up's flip item chose.
extern int32_t PaintFlipType;
// Called between two looks at a held key while a handler waits for its release: PointerIdle,
// or a test's own.
extern void (*PaintKeyIdle)();

// A typed character: "1" to "5" the brush sets, "z" undo, the grave accent and the backslash
// the menu layout, "w" the deferred preparation (colour-index graphics), "R" the paint cursor
// off, "f" and "F" the flipbook.
void PaintKeyCharacter(int16_t code);
// A special key or button by its device number, chosen with the Ctrl and Shift keys held.
void PaintKeyDevice(int16_t device);
