// The correction record: one named, animatable colour correction. Its values are leaves of
// the channel tree "correction" (four tonal layers of the same layout), beside a few plain
// flags and settings and the separate "curves" tree of four tone curves.
//
// Every operation does nothing for a null record, and a getter then gives the value its
// comment names (the same value as for a colour, channel or layer argument out of range).
// Layers are 0 master, 1 shadows, 2 midtones, 3 highlights. Main thread only.
#pragma once

#include <cstdint>

#include "channels/channel.h"

constexpr int32_t CorrLayerCount = 4;
constexpr int32_t CorrLutSize = 256;  // entries of each of the red, green and blue tables

// The gamma, gain and offset of one colour of a layer: the group and its three leaves.
struct CorrColourChannels {
  ChannelStruct* group;
  ChannelStruct* gamma;
  ChannelStruct* gain;
  ChannelStruct* offset;
};

// Views into the correction tree of one layer; levels are indexed by the shown channel (0
// luminance, 1 red, 2 green, 3 blue), then min_input, max_input, min_output, max_output.
struct CorrLayer {
  ChannelStruct* hueShift;
  ChannelStruct* saturation;
  ChannelStruct* hueBalance;
  ChannelStruct* gainBalance;
  CorrColourChannels colour[3];  // red, green, blue
  ChannelStruct* gamma;
  ChannelStruct* contrast;
  ChannelStruct* gain;
  ChannelStruct* offset;
  ChannelStruct* histogram;
  ChannelStruct* histChannel[4];
  int32_t histCurrentChannel;  // levels channel the layer shows
  ChannelStruct* levels[4][4];
};

struct Correction {
  char* name;  // owned
  int32_t autoKey;
  float currentFrame;
  int32_t currentLayer;
  CorrLayer layer[CorrLayerCount];
  ChannelStruct* root;  // owns the correction tree
  ChannelStruct* masterGroup;
  ChannelStruct* highlightsGroup;
  ChannelStruct* midtonesGroup;
  ChannelStruct* shadowsGroup;
  int32_t negative;
  int32_t monochrome;
  int32_t suppress[6];  // red, green, blue, cyan, magenta, yellow
  int32_t blackPoint;
  int32_t whitePoint;
  float blackSlope;
  float whiteSlope;
  int32_t cropBox;
  int32_t cropLeft;  // margins in pixels, inwards from each frame edge
  int32_t cropRight;
  int32_t cropBottom;
  int32_t cropTop;
  int32_t invertMatte;
  int32_t rewire[3];  // source channel (0 red, 1 green, 2 blue) of output red, green, blue
  ChannelStruct* curves;  // owns the curves tree
  ChannelStruct* curve[4];  // luminance, red, green, blue
};

// Comparison groups of CorrCompareCurrentValues.
enum : int32_t {
  CorrCompareAll = 0,
  CorrCompareHueShift = 1,
  CorrCompareBasics = 2,
  CorrCompareSaturation = 3,
  CorrCompareBalance = 4,
  CorrCompareRange = 5,
  CorrCompareSuppress = 6,
  CorrCompareRewire = 7,
  CorrCompareCurves = 8,
  CorrCompareNegative = 9,
  CorrCompareCrop = 10,
};

// Life cycle and whole-record operations.
Correction* CorrAllocate(const char* name);  // null when memory runs out
void CorrDispose(Correction** correction);
void CorrReset(Correction* c);  // keeps name, auto key, frame, layer, shown levels channels
void CorrResetBasics(Correction* c);
void CorrResetBalance(Correction* c);
void CorrResetHistogram(Correction* c);
void CorrResetCurves(Correction* c);  // identity curves with delete-locked end keys
void CorrCopyAllValues(Correction* source, Correction* destination);
void CorrCopyCurrentValues(Correction* source, Correction* destination);
int32_t CorrCompareCurrentValues(Correction* a, Correction* b, int32_t group);
// 1 when the record's values at the two frames are equal; leaves them at frame a.
int32_t CorrCompareMotionValues(Correction* c, float frameA, float frameB);
// Sends the three 256-entry tables (red, green, blue) through the colour curves, then the
// luminance curve; 1 when that moves any entry away from its index.
int32_t CorrComputeCurveLuts(Correction* c, uint16_t* lut);
// The frame size that correction files store and rescale their crop margins to; -1, -1
// until set.
void CorrSetCurrentResolution(int32_t width, int32_t height);
extern int32_t CorrCurrentWidth;
extern int32_t CorrCurrentHeight;

// Channels.
ChannelStruct* CorrGetChannel(Correction* c);
ChannelStruct* CorrGetCurves(Correction* c);
ChannelStruct* CorrGetCurve(Correction* c, int32_t which);  // 0 luminance, 1 red, 2 green, 3 blue

// Plain settings.
void CorrSetCurrentFrame(Correction* c, float frame);
float CorrGetCurrentFrame(Correction* c);  // 0.0
void CorrSetCurrentLayer(Correction* c, int32_t layer);
int32_t CorrGetCurrentLayer(Correction* c);  // 0
void CorrSetAutoKey(Correction* c, int32_t on);
int32_t CorrGetAutoKey(Correction* c);  // 0
void CorrSetHistCurrentChannel(Correction* c, int32_t layer, int32_t channel);
int32_t CorrGetHistCurrentChannel(Correction* c, int32_t layer);  // 0
void CorrSetRange(Correction* c, int32_t blackPoint, int32_t whitePoint, float blackSlope,
                  float whiteSlope);
void CorrGetRange(Correction* c, int32_t* blackPoint, int32_t* whitePoint, float* blackSlope,
                  float* whiteSlope);

// Animated values: a setter writes the leaf (clipped by it) and, with auto key on, keys it at
// the current frame. Colours are 1 red, 2 green, 3 blue; levels channels 0 luminance, 1 red,
// 2 green, 3 blue.
void CorrSetHueShift(Correction* c, int32_t layer, float value);
float CorrGetHueShift(Correction* c, int32_t layer);  // 0.0
void CorrSetSaturation(Correction* c, int32_t layer, float value);
float CorrGetSaturation(Correction* c, int32_t layer);  // 1.0
void CorrSetHueBalance(Correction* c, int32_t layer, float value);
float CorrGetHueBalance(Correction* c, int32_t layer);  // 0.0
void CorrSetGainBalance(Correction* c, int32_t layer, float value);
float CorrGetGainBalance(Correction* c, int32_t layer);  // 0.0
void CorrSetGammaRGB(Correction* c, int32_t layer, int32_t colour, float value);
float CorrGetGammaRGB(Correction* c, int32_t layer, int32_t colour);  // 1.0
void CorrSetGainRGB(Correction* c, int32_t layer, int32_t colour, float value);
float CorrGetGainRGB(Correction* c, int32_t layer, int32_t colour);  // 100.0
void CorrSetOffsetRGB(Correction* c, int32_t layer, int32_t colour, float value);
float CorrGetOffsetRGB(Correction* c, int32_t layer, int32_t colour);  // 0.0
void CorrSetGamma(Correction* c, int32_t layer, float value);
float CorrGetGamma(Correction* c, int32_t layer);  // 1.0
void CorrSetContrast(Correction* c, int32_t layer, float value);
float CorrGetContrast(Correction* c, int32_t layer);  // 0.0
void CorrSetBrightness(Correction* c, int32_t layer, float value);  // the layer's "gain"
float CorrGetBrightness(Correction* c, int32_t layer);  // 0.0
void CorrSetOffset(Correction* c, int32_t layer, float value);
float CorrGetOffset(Correction* c, int32_t layer);  // 0.0
void CorrSetHistMinInput(Correction* c, int32_t layer, int32_t channel, float value);
float CorrGetHistMinInput(Correction* c, int32_t layer, int32_t channel);  // 0.0
void CorrSetHistMaxInput(Correction* c, int32_t layer, int32_t channel, float value);
float CorrGetHistMaxInput(Correction* c, int32_t layer, int32_t channel);  // 0.0
void CorrSetHistMinOutput(Correction* c, int32_t layer, int32_t channel, float value);
float CorrGetHistMinOutput(Correction* c, int32_t layer, int32_t channel);  // 0.0
void CorrSetHistMaxOutput(Correction* c, int32_t layer, int32_t channel, float value);
float CorrGetHistMaxOutput(Correction* c, int32_t layer, int32_t channel);  // 0.0
// The four levels of the channel, each truncated toward zero; outputs untouched for null.
void CorrGetHistMinMax(Correction* c, int32_t layer, int32_t channel, int32_t* minInput,
                       int32_t* maxInput, int32_t* minOutput, int32_t* maxOutput);

// Flags and settings.
void CorrSetNegative(Correction* c, int32_t on);
int32_t CorrGetNegative(Correction* c);  // 0
void CorrSetGrayScale(Correction* c, int32_t on);
int32_t CorrGetGrayScale(Correction* c);  // 0
// which: 0 red, 1 green, 2 blue, 3 cyan, 4 magenta, 5 yellow.
void CorrSetSuppress(Correction* c, int32_t which, int32_t on);
int32_t CorrGetSuppress(Correction* c, int32_t which);  // 0
void CorrSetCropping(Correction* c, int32_t cropBox, int32_t left, int32_t right, int32_t bottom,
                     int32_t top);
// Stores the margins and gives the crop box flag (0, outputs untouched, for null).
int32_t CorrGetCropping(Correction* c, int32_t* left, int32_t* right, int32_t* bottom, int32_t* top);
void CorrSetInvertMatte(Correction* c, int32_t on);
int32_t CorrGetInvertMatte(Correction* c);  // 0
void CorrRenderSetRewire(Correction* c, int32_t red, int32_t green, int32_t blue);
void CorrRenderGetRewire(Correction* c, int32_t* red, int32_t* green, int32_t* blue);
