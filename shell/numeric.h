// The entry widgets of numeric and colour menu fields: the numeric and timecode keypad that
// integer, float and timecode rows open (drag stepping, typed expressions, the timecode
// digits and frame-count calculator) and the colour picker that colour rows open (nine
// sliders over RGB, YUV and HLS, a screen pick and a painted palette). Opening one closes
// the other.
#pragma once

#include <cstdint>

#include "model/timecode.h"
#include "base/numeric_record.h"
#include "shell/menu.h"

// Field types (`NumericType`), the kinds of the rows that bind them.
enum : int16_t { NUMERIC_INT = 0x200, NUMERIC_FLOAT = 0x400, NUMERIC_TIMECODE = 0x800 };

// Reasons passed to a field's check function.
enum : int32_t {
  NUMERIC_OPENED = 0,
  NUMERIC_DRAG_STEP = 1,
  NUMERIC_DRAG_END = 2,
  NUMERIC_ENDED = 3,
  NUMERIC_UPDATED = 4,
  NUMERIC_ADDED = 5,
  NUMERIC_SUBTRACTED = 6,
};

constexpr int NumericStringSize = 200;  // characters the keypad text holds
constexpr int32_t NumericTcCountLimit = 100000000;

// Keypad state.
extern void* NumericAddress;
extern NumericRecord* NumericRecordAddress;  // bounds and step of the open field
extern int16_t NumericType;
extern float NumericMin, NumericMax, NumericIncrement, NumericValue;
extern char NumericString[NumericStringSize + 1];
extern int16_t NumericStringPointer;
extern int32_t NumericFlag;
extern int32_t* NumericStatus;
extern void (*NumericCheck)(int32_t reason);
extern int32_t NumericActive;  // 1 while the keypad is open
extern int32_t NegVar;

// Timecode entry state.
extern NumericRecord *NumericHours, *NumericMinutes, *NumericSeconds, *NumericFrames;
extern FrameCodeModes* NumericFCM;
extern char NumericTcString[9];
extern int16_t NumericTcStringPointer;
extern int16_t NumericTcEntryMode;  // 0 digits of hh:mm:ss:ff, 1 a frame count
extern int32_t NumericTcAccumulator;
extern int32_t NumericTcValueOnEntry;
extern int16_t NumericTcOp;        // 0 none, 1 add, 2 subtract, 3 multiply, 4 divide
extern int16_t NumericTcEndInput;  // 1 while a result is shown
extern const char* const NumericTcOpSuffix[5];

// Installed while the keypad is open; the main loop hands keys and events to them.
extern void (*NumericInputFunction)(int16_t key);
extern void (*NumericEnterFunction)();
extern void (*NumericEventFunction)(int16_t device);

// What the widgets read of the pen, the bell and the clock; tests replace them.
struct EntryWidgetInput {
  int16_t (*read)();           // PointerRead: 1 while the pen is pressed
  void (*bell)();              // ringbell
  void (*nap)(int32_t ticks);  // sginap
};
extern EntryWidgetInput EntryInput;

extern MenuFunctionRecord NumericMenuFunctions[];

// Opens the keypad on `data` (a value of the row's `kind`); `status` reads 1 while it is
// open; `check` gets the reason codes; `record` holds the bounds (null: data starts its own
// record); `keep` closes the colour picker first and leaves the status at 1 after the drag.
void NumericInit(void* data, uint32_t kind, int32_t* status, void (*check)(int32_t),
                 void* record, int32_t keep);
void NumericEnd();
void NumericAbort();
// Whether the open keypad is on screen: opened with its item's sub-menu, the field keeps its
// status at 1, so the menu walks and draws that sub-menu.
bool NumericShown();
void NumericUpdate();
void SetNumericFunctions(void (*input)(int16_t), void (*enter)(), void (*event)(int16_t));
void ClearNumericFunctions();
void NumericInput(int16_t key);
void NumericTcInput(int16_t key);
void NumericEnter();
void NumericEvent(int16_t event);
void NumericEvaluate();
void NumericClear();
void NumericAdd();
void NumericSubtract();
void NumericNegate();
void NumericAddTo(int32_t n);
void NumericMenuInput();
void NumericMenuEnter();
void NumericDisplay();
void NegDrawTitle();
void EvaluateTcOp(int16_t op);
int32_t NumericGetFrames();
void FixNumericStringForTc();
void FixNumericTcString(const char* timecode);
void PackNumericTcString(char* padded);
void NumericTcStructDisplay(const char* text, NumericTcStruct* tc);
void NumericTcStructValidateDisplay(NumericTcStruct* tc);

// The colour picker. Packed colours hold red in bits 0-7, green 8-15, blue 16-23.
extern uint32_t ColorPickerColor;
extern uint32_t* ColorPickerAddress;
extern int32_t* ColorPickerStatus;
extern void (*ColorPickerCheckFunction)(int32_t reason);
extern int32_t ColorPickerActive;
extern int32_t ColorPickerMode;
extern NumericRecord ColorPickerRNumeric, ColorPickerGNumeric, ColorPickerBNumeric,
    ColorPickerYNumeric, ColorPickerUNumeric, ColorPickerVNumeric, ColorPickerHNumeric,
    ColorPickerLNumeric, ColorPickerSNumeric;
extern uint8_t* ColorPickerPaletteData;
extern int16_t ColorPickerPaletteLeft, ColorPickerPaletteRight, ColorPickerPaletteBottom,
    ColorPickerPaletteTop;
extern int32_t ColorPickerInitFlag;
extern uint32_t ColorProbe;

extern MenuFunctionRecord ColorPickerMenuFunctions[];

void ColorPickerInit(uint32_t* colour, int32_t* status, void (*notify)(int32_t));
void ColorPickerEnd();
void ColorPickerAbort();
void ColorPickerUpdate();
void ColorPicker_NC_RGB();
void ColorPicker_NC_YUV();
void ColorPicker_NC_HLS();
void ColorPickerPick();
void ColorPickerPickColor();
void ColorPickerPalette();
void ColorPickerColorWipe();
void DisplayColorPickerPalette();
void ColorCursor();
void ColorPickerDisplayR();
void ColorPickerDisplayG();
void ColorPickerDisplayB();
void ColorPickerDisplayY();
void ColorPickerDisplayU();
void ColorPickerDisplayV();
void ColorPickerDisplayH();
void ColorPickerDisplayL();
void ColorPickerDisplayS();
// The packed RGB colour of band `band` (0 to 255) of the slider of `record`, the other two
// components of its model held at their current values.
uint32_t ColorPickerBandColor(const NumericRecord* record, int band);
