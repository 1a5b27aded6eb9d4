#include "shell/numeric.h"

void (*NumericInputFunction)(int16_t) = nullptr;
void (*NumericEventFunction)(int16_t) = nullptr;
int32_t NumericActive = 0;
int32_t ColorPickerActive = 0;

// Without a keypad the field is not opened: its status stays 0, so the menus show it
// closed.
void NumericInit(void*, uint32_t, int32_t* status, void (*)(int32_t), void*, int32_t) {
  if (status) *status = 0;
}
void NumericEnd() {}
void NumericAbort() {}
void NumericUpdate() {}

void ColorPickerInit(uint32_t*, int32_t* status, void (*)(int32_t)) {
  if (status) *status = 0;
}
void ColorPickerEnd() {}
void ColorPickerAbort() {}
void ColorPickerUpdate() {}
