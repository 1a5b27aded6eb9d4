// The optics module: a glow over a clip. The shape of the matte clip is spread over a disc of
// 257 displaced copies, each tinted between an interior and an exterior colour and fading
// with its ring, and the sum is added over the back clip (or black); the front clip can then
// be laid over the glow through the matte. The glow is computed in memory, split over the
// processors; the graphics only show it. The module keeps its own frame fields and reads its
// inputs from the desktop's front, back and matte roles.
#pragma once

#include <cstdint>

#include "effects/module.h"
#include "base/numeric_record.h"
#include "shell/menu.h"

extern int32_t OpticsDisplayMode;  // 0 front, 1 back, 2 matte, 3 result
extern NumericRecord OpticsFrameNumeric, OpticsFramesNumeric;
extern int32_t OpticsFrontEnable, OpticsBackEnable, OpticsMatteEnable, OpticsInvertMatte;
extern ModuleParamRecord GlowSizeNumeric, GlowIntensityNumeric, GlowNoiseNumeric, GlowTransparencyNumeric;
extern NumericRecord GlowSamplesNumeric;
extern int32_t GlowRandomFlag;  // 1: the jitter differs each time a frame is rendered
// Packed colours (red in the low byte) as the colour picker edits them.
extern uint32_t GlowInteriorColor, GlowExteriorColor;

// Ring of each sample of the disc, indexed [dy + 10][dx + 10]; 0 = no sample.
constexpr int GlowRadius = 10, GlowSide = 2 * GlowRadius + 1, GlowSampleCount = 257;
extern const int16_t GlowProfile[GlowSide][GlowSide];

extern uint8_t *OpticsFront, *OpticsBack, *OpticsMatte, *OpticsResult;
extern int16_t MatteLeft, MatteRight, MatteBottom, MatteTop;

extern MenuFunctionRecord OpticsMenuFunctions[];

// One displaced copy of the matte: its offset and what one matte step adds to each channel.
struct GlowSample {
  int16_t sx, sy;
  float gain[3];  // red, green, blue, in 8-bit units per unit of the matte
};
// The 257 copies of the current settings for `frame`, in profile order; reseeds the jitter
// with the frame number unless GlowRandomFlag is on.
void GlowSamples(int32_t frame, GlowSample* samples);

void OpticsInit();
void OpticsUnInit();
void OpticsEnd();
void OpticsSelect();
void OpticsLoadFrames();
void OpticsDisplay();
void OpticsPC();
void OpticsFrameNC(int32_t code);
void OpticsFramesNC(int32_t code);
void Optics_NC_Glow(int32_t code);
void OpticsCurrentFrame();
void OpticsCurrentFrameUpdate();
// Renders the glow of the current frame into OpticsResult over the part of the frame tile
// mode `tile` shows (0 and 2: the whole frame; 1: the pan window; 3 to 6: the quarters).
void OpticsCurrentFrameTile(int32_t tile);
void OpticsProcess();
void OpticsFirst();
void OpticsLast();
void OpticsStepBackward();
void OpticsStepForward();
void OpticsPreviousKey();
void OpticsNextKey();
void OpticsBackward();
void OpticsForward();
void OpticsTimeLine();
void OpticsDisplayTimeLine();
