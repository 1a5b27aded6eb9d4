// The correction kernels: lookup tables of tone (gamma, gain, offset, contrast, brightness,
// levels) and their blend by the tonal-range weights, their application, colour balance,
// saturation, the histogram count, the colour operations (monochrome, negative, suppression,
// solo, hue rotation, rewiring) and the matte, crop and blend of a working picture.
//
// A 32-bit pixel is the bytes alpha, blue, green, red; a 24-bit pixel blue, green, red; frames
// hold FramePixelSize pixels, rows from the bottom. A packed colour has red in bits 0-7, green
// 8-15 and blue 16-23; the "One" operations run a buffer operation's arithmetic on one packed
// colour and write it with a zero top byte unless they return their input. A lookup table is
// three arrays of 256 entries (red, green, blue); layer arrays are master, shadows, midtones,
// highlights. Buffer operations split their pixels over the workers with MpFork; source and
// destination may be one buffer. The operations keep their parameters and tables in
// module-wide state: one caller at a time.
#pragma once

#include <cstdint>

struct Histogram;

constexpr int32_t CorrLutEntries = 256;

// The widget whose tonal range weights the shadows, midtones and highlights.
void CorrRenderSetCurrentHistogram(Histogram* histogram);

// Tables.
void CorrRenderInitLut(uint16_t* lut);
// One array in place; 0 and the array untouched for gamma 1, gain 100, offset 0.
int32_t CorrRenderComputeGGOLut(uint16_t* array, float gamma, float gain, float offset);
// All three arrays in place; 0 and the table untouched for 1, 100, 100, 0.
int32_t CorrRenderComputeGBCOLut(uint16_t* lut, float gamma, float contrast, float brightness,
                                 float offset);
// One array in place; 0 and the array untouched for 0, 255, 0, 255.
int32_t CorrRenderComputeHistLut(uint16_t* array, int32_t inputBlack, int32_t inputWhite,
                                 int32_t outputBlack, int32_t outputWhite);
// The three values mixed by the weights of the level, 0..255. Without a widget it prints
// "CorrRenderLumBlend: fatal error" and gives 0.
float CorrRenderLumBlend(int32_t level, float shadows, float midtones, float highlights);
void CorrRenderBlendLuts(const uint16_t* shadows, const uint16_t* midtones,
                         const uint16_t* highlights, uint16_t* out);

// Tone and balance.
void CorrRenderApplyLut(const uint8_t* source, uint8_t* destination, const uint16_t* lut);
void CorrRenderApplyLutOne(uint32_t colour, uint32_t* result, const uint16_t* lut);
void CorrRenderColorBalance(const uint8_t* source, uint8_t* destination, const int32_t hues[4],
                            const float gains[4]);
void CorrRenderColorBalanceOne(uint32_t colour, uint32_t* result, const int32_t hues[4],
                               const float gains[4]);
void CorrRenderSaturate(uint8_t* buffer, const float saturations[4]);
void CorrRenderSaturateOne(uint32_t colour, uint32_t* result, const float saturations[4]);
// Counts luminance, red, green and blue levels of every pixel, on the calling processor.
void CorrRenderUpdateHistogram(const uint8_t* buffer, int32_t counts[4][256]);

// Colour operations. Colour index: 0 red, 1 green, 2 blue, 3 cyan, 4 magenta, 5 yellow.
void CorrRenderMonochrome(uint8_t* buffer);
void CorrRenderMonochromeOne(uint32_t colour, uint32_t* result);
void CorrRenderNegative(uint8_t* buffer);
void CorrRenderNegativeOne(uint32_t colour, uint32_t* result);
void CorrRenderSuppress(uint8_t* buffer, int32_t colour);
void CorrRenderSuppressOne(uint32_t colour, uint32_t* result, int32_t index);
void CorrRenderSolo(uint8_t* buffer, int32_t colour);
void CorrRenderSoloOne(uint32_t colour, uint32_t* result, int32_t index);
void CorrRenderSuppressColours(uint8_t* buffer, const int32_t flags[6]);
void CorrRenderSuppressColoursOne(uint32_t colour, uint32_t* result, const int32_t flags[6]);
void CorrRenderShiftHueBuffer(const uint8_t* source, uint8_t* destination, int32_t angle);
void CorrRenderShiftHueOne(uint32_t colour, uint32_t* result, int32_t angle);
// Sources 0 red, 1 green, 2 blue; from a 24-bit source into a 32-bit destination.
void CorrRenderRewire(const uint8_t* source, uint8_t* destination, int32_t red, int32_t green,
                      int32_t blue);
void CorrRenderRewireOne(uint32_t colour, uint32_t* result, int32_t red, int32_t green,
                         int32_t blue);

// Matte and blend. A matte is a 24-bit picture whose first byte is the matte value.
void CorrRenderAddMatte(const uint8_t* source, const uint8_t* matte, int32_t invert,
                        uint8_t* destination);
void CorrRenderCropMatte(uint8_t* buffer, const uint8_t* matte, int32_t invert,
                         int32_t invertBox, int32_t cropOn, int32_t left, int32_t right,
                         int32_t bottom, int32_t top);
void CorrRenderBlend(const uint8_t* front, const uint8_t* back, uint8_t* destination);

// Each channel of a 24-bit frame through its own map (maps[0] red, [1] green, [2] blue);
// source and destination may be the same buffer.
void CorrRenderMapChannels(const uint8_t* source, uint8_t* destination, const uint8_t maps[3][256]);
