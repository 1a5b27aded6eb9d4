// The numeric and timecode keypad as the rest of the shell sees it: the numeric field
// record that integer, float and timecode rows bind, the keypad's key hooks and the calls
// the menu engine makes around it. Until the keypad is built no keypad ever opens: the
// hooks stay null and the calls keep nothing open.
#pragma once

#include <cstdint>

#include "shell/base/numeric_record.h"

// Installed by the keypad while it is open; the main loop hands keys and events to them.
extern void (*NumericInputFunction)(int16_t key);
extern void (*NumericEventFunction)(int16_t device);
extern int32_t NumericActive;  // 1 while the keypad is open

// Opens the keypad on `data` (a value of the row's `kind`); `status` reads 1 while it is
// open; `check` gets the reason codes; `record` holds the bounds (null: data starts its own
// record); `keep` leaves the status at 1 when the keypad closes.
void NumericInit(void* data, uint32_t kind, int32_t* status, void (*check)(int32_t),
                 void* record, int32_t keep);
void NumericEnd();
void NumericAbort();
void NumericUpdate();

// The colour picker as the menu engine calls it; no picker opens until it is built.
extern int32_t ColorPickerActive;
void ColorPickerInit(uint32_t* colour, int32_t* status, void (*notify)(int32_t));
void ColorPickerEnd();
void ColorPickerAbort();
void ColorPickerUpdate();
