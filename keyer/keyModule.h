// The keyer module around the instance and its engine: the menu table and the rows that start,
// end, reset and undo the keyer's work, the seven views and the viewer's callbacks, the key
// colour sampling with its range bars and swatch, rendering and clip processing, and the key
// setup files with their correction and mask companions.
#pragma once

#include <cstdint>
#include <string>

#include "base/numeric_record.h"
#include "desktop/desktop.h"
#include "keyer/keyInstance.h"
#include "shell/library.h"

// ---- start and end ----

// The end callback of an indirect call: the current frame, once, when the user leaves.
using KeyEndFunction = void (*)(int32_t frame);
extern KeyEndFunction KeyEndCallback;
extern int32_t KeyCalledIndirect;  // the row "KeyerCalledIndirect"
extern ClipSet KeyClipSet;

void KeyStart();
void KeySelect();
void KeySame();
void KeyEnd();
void KeyIndirectCall(KeyStruct* instance, uint8_t* front, uint8_t* back, uint8_t* keyIn, uint8_t* result,
                     uint8_t* keyInFiltered, uint8_t* view, uint8_t* frontMatte, uint8_t* backMatte,
                     uint8_t* converted, uint8_t* spare, uint8_t* cache, uint8_t* viewer, int32_t frame,
                     int32_t frames, KeyInputLoader frontLoader, KeyInputLoader backLoader,
                     KeyInputLoader keyInLoader, KeyEndFunction end, int32_t calledIndirect);

// The resets behind the seven confirmed reset rows (`space` 0 RGB, 1 YUV, 2 HLS).
void KeyResetSpace(int32_t space);
void KeyResetDiff();
void KeyResetMatte();
void KeyResetMask();
void KeyResetAll();
void KeyPreview();

// ---- views ----

void KeyShowMode();
// The picture item's display: on the Animation page the viewer's window stops short of the
// curve editor, so that clearing the picture leaves the editor drawn; on the other pages, and
// once the keyer is left, the viewer's own window comes back.
void KeyPictureDisplay();
void KeyViewKey(int16_t device);
void KeyViewDisplay();
// Draws over the frame area, tile KeyRenderTile (0 whole, 3 to 6 the quarters).
extern int16_t KeyRenderTile;
void KeyViewRender();
void KeyViewPointer();
void KeyViewInput(int16_t character);
void KeyViewGhost();
void KeyViewContext(int32_t value, float factor);

// ---- key colour sampling ----

extern int32_t KeyFirstSample;
extern LassoStruct* KeySampleBox;
extern int32_t KeyToleranceSnapshot[6], KeySoftnessSnapshot[6];
extern NumericRecord KeyGlobalToleranceField, KeyGlobalSoftnessField;

void KeyToleranceFromSample(int32_t mode, int32_t lo, int32_t hi, int32_t key, NumericRecord* lowSoft,
                            NumericRecord* lowTol, NumericRecord* highTol, NumericRecord* highSoft);
void KeySoftnessFromSample(int32_t mode, int32_t s, int32_t key, NumericRecord* lowTol, NumericRecord* lowSoft,
                           NumericRecord* highSoft, NumericRecord* highTol);
// The sample of a hue byte brought next to the key on the hue circle.
int32_t KeyHueNextToKey(int32_t sample, int32_t key);
void KeyToleranceDrag(int32_t mode);
void KeySoftnessDrag(int32_t mode);
void KeySampleToleranceDrag(NumericRecord* lowSoft, NumericRecord* lowTol, NumericRecord* highTol,
                            NumericRecord* highSoft, int32_t index, int32_t flag);
int32_t KeySampleBoxRange(int32_t* min1, int32_t* max1, int32_t* min2, int32_t* max2, int32_t* min3,
                          int32_t* max3);
void KeyRectSample();
void KeySetKeyRGB(int32_t r, int32_t g, int32_t b);
void KeySetKeyYUV(int32_t r, int32_t g, int32_t b);
void KeySetKeyHLS(int32_t r, int32_t g, int32_t b);
// Rows of the sampling (they act on the space of the key method, except set-key-colour).
void KeySetKeyColourRow(int32_t space);
void KeyPlotColour();
void KeyToleranceFromColour();
void KeySoftnessFromColour();
void KeySampleComponent(int32_t component);
void KeyGlobalTolerance(int32_t code);
void KeyGlobalSoftness(int32_t code);

// ---- range bars and swatch ----

int32_t KeyPackColour(int32_t r, int32_t g, int32_t b);
int32_t KeyBarX(int32_t left, int32_t right, double v);
// The marks of a bar: yellow soft edges, white tolerance edges, the red plot (x < 0: none).
struct KeyBarMarks {
  int32_t softLow, softHigh, tolLow, tolHigh, plot;
};
KeyBarMarks KeyRangeMarkPositions(int32_t left, int32_t right, int32_t index, int32_t space, int32_t k,
                                  int32_t sl, int32_t tl, int32_t th, int32_t sh, int32_t plotOn, int32_t p);
// The hue of ramp stop i (0..31) of the hue bar centred on key k.
int32_t KeyHueBarHue(int32_t k, int32_t i);
void KeyRangeBar(int32_t component);
void KeyKeyColourDisplay();

// ---- process and render ----

void KeyRender();
void KeyDoProcess();

// ---- setup files ----

constexpr int KeyPathSize = 1024;
extern char KeyDirectory[KeyPathSize];
extern char KeyExtension[LibraryExtensionSize];
extern char KeyFileName[LibraryPathSize];
extern LibraryDescriptor KeyLibraryLoad, KeyLibrarySave, KeyLibraryRemove;
// The clock of the creation date written into setups.
extern long (*KeyClock)();

// The files a keyer setup at `path` keeps beside it, its front correction and its mask; empty
// when the name would not fit a path buffer.
std::string KeyFrontCompanion(const char* path);
std::string KeyMaskCompanion(const char* path);
int32_t KeySaveSetup(KeyStruct* instance, const char* path);
int32_t KeyLoadSetup(KeyStruct* instance, const char* path);
void KeyGetLibraryName(KeyStruct* instance, char* destination);
int32_t KeyRemoveSetup(const char* path);
void KeyRescale(KeyStruct* instance, float sx, float sy);
void KeyLoad(char* path);
void KeySave(char* path);
void KeyRemove(char* path);
void KeyLibraryOpen();
// The reader's keywords in code order.
extern const char* const KeyFileKeywords[];

void KeyPath();
