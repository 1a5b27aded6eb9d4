// The keyer's matte pipeline and the entry points other modules compute with, the loading and
// preparation of the three inputs, the front suppression and correction, the matte shaping
// rows and the time line. Everything acts on KeyCurrent.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"
#include "colour/colour.h"
#include "keyer/keyInstance.h"

// ---- matte pipeline ----

// KeyProductTable[x][y] = trunc(x * (y / 255)); shrink max(0, 2i - 255); grow min(255, 2i).
extern uint8_t KeyProductTable[256][256];
extern uint8_t KeyShrinkLut[256];
extern uint8_t KeyGrowLut[256];
void KeyBuildPipelineTables();

void KeyComputeMatte();
void KeyUpdateView();
void KeyBuildView();
// Runs every matte byte of the whole frame through a 256-entry table, on all processors.
void KeyMapMatte(uint8_t* plane, const uint8_t* table);

void KeyProcessMatte(KeyStruct* instance, uint8_t* keyIn, uint8_t* output, uint8_t* scratch, int32_t frame);
void KeyProcessBackMatte(KeyStruct* instance, uint8_t* keyIn, uint8_t* output, uint8_t* scratch, int32_t frame);
int32_t KeyBackMatteExists(KeyStruct* instance);
int32_t KeyProcessFront(KeyStruct* instance, uint8_t* front, uint8_t* matte, uint8_t* output, uint8_t* scratch,
                        int32_t frame);
// The 8-bit plane after the 24-bit picture of a frame buffer of FrameBufferSize bytes, or, when
// the frame's pixel count leaves no room for it there, a plane of the module's own.
uint8_t* KeyEngineMattePlane(uint8_t* buffer);

// ---- inputs ----

extern int32_t KeyDisplayNeedsFront, KeyDisplayNeedsBack, KeyDisplayNeedsKeyIn;
extern int32_t KeyLoadedFront, KeyLoadedBack, KeyLoadedKeyIn;
void KeyInputsNeeded();
int32_t KeyLoadInputs();
int32_t KeyLoadFront(uint8_t* buffer);
int32_t KeyLoadBack(uint8_t* buffer);
int32_t KeyLoadKeyIn(uint8_t* buffer);
void KeyPrepareKeyIn();
void KeyBuildAlphaPicture(uint8_t* dst32, const uint8_t* src24, int32_t setAlpha, int32_t alpha);

// ---- front suppression and correction ----

extern int32_t KeyCorrectingFront;
void KeyWorkerSuppress();
// The suppressed front into `destination` through the current tables (set before the fork).
void KeySuppressFront(uint8_t* destination);
void KeyCorrectFrontPicture(uint8_t* buffer);
void KeyUpdateFront();
void KeyCorrectFrontRow();  // "KeyCorrectFront", "KeySuppMenu", "KeyCurvesOn"
void KeyCallCorrectFront();
// The colour module's entry that "KeyCallCorrectFront" runs (ColourIndirectCall).
extern decltype(&ColourIndirectCall) KeyColourEntry;
// What "KeyCallCorrectFront" hands the colour module.
int32_t KeyCorrectFrontLoader(int32_t frame, uint8_t* buffer);
int32_t KeyCorrectBackLoader(int32_t frame, uint8_t* buffer);
int32_t KeyCorrectMatteLoader(int32_t frame, uint8_t* buffer);
void KeyCorrectOutputSink(uint8_t* buffer, int32_t start, int32_t end, int32_t frame);
void KeyCorrectEnd(int32_t frame, char* setupPath);

// ---- matte shaping and setting rows ----

void KeyFilterKeyIn();
// The blur-size clamp: at or above half the frame size becomes half - 1.
void KeyClampBlurSize(NumericRecord* field, int32_t frameSize);
void KeyGainRow(int32_t code);
void KeyLiftRow(int32_t code);
void KeyDiffSoftRow(int32_t code);
void KeyFilterWidthRow(int32_t code);
void KeyFilterHeightRow(int32_t code);
void KeyMatteFilterWidthRow(int32_t code);
void KeyMatteFilterHeightRow(int32_t code);
void KeyErodeWidthRow(int32_t code);
void KeyShrinkWidthRow(int32_t code);
void KeyFilterRow();
void KeyMatteFilterRow();
void KeyErodeRow();
void KeyShrinkRow();
void KeyInvertRow();
void KeyCompMenuRow();
void KeyCompColorRow(int32_t code);
void KeyDiffRow();
void KeySetMenuRow();
void KeyMatteMenuRow();
void KeyRangeMenuRow();
void KeyComponentRow();
void KeySlipRow(int32_t code);
// A tolerance or softness field of component `component` (0..2) of the current space.
void KeyComponentFieldRow(int32_t code, NumericRecord* field, int32_t component);
void KeyThirdLowSoftnessRow(int32_t code);
void KeyThirdHighSoftnessRow(int32_t code);

// ---- time line ----

void KeySetFrame(float frame, int32_t force);
void KeyFrameRow(int32_t code);
void KeyFramesRow(int32_t code);
// Where the bar of frame `frame` of `count` stands on a time line from left to right.
int32_t KeyTimeLineMarker(int32_t left, int32_t right, int32_t frame, int32_t count);
void KeyTimeLineDisplay();
void KeyTimeLine();
void KeyFirst();
void KeyLast();
void KeyStepBackward();
void KeyStepForward();
void KeyBackward();
void KeyForward();
void KeyPreviousKey();
void KeyNextKey();
