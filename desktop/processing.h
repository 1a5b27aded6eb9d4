// The Processing menu: clips turned into new clips frame by frame. Temporal averages and
// compounds summed in an accumulation buffer (the graphics hardware's, whole or tile by tile,
// or the software one); per-frame picture kernels; two-clip arithmetic; and the generators of
// flat colour, noise and colour-bar clips with a reference tone.
#pragma once

#include <cstdint>

#include "desktop/desktop.h"
#include "base/numeric_record.h"
#include "shell/menu.h"

// Averaging.
extern int32_t AverageType;         // 0 uniform, 1 triangular weights
extern int32_t AverageWhichFrames;  // 0 the window ends at the frame, 1 centred on it
extern NumericRecord AverageOverNumeric, CompoundOverNumeric;
extern int32_t AverageFrameFieldMode;
// Frame operations and generators.
extern int32_t FlipMode;      // 0 left to right, 1 upside down, 2 both
extern int32_t LogicOpsMode;  // 0 add, 1 subtract, 2 multiply, 3 maximum, 4 minimum
extern NumericRecord AutoMatteMinNumeric, AutoMatteMaxNumeric, AutoMatteGainNumeric;
extern int32_t PosteriseMode;  // 0 luminance and colour, 1 luminance, 2 colour
extern NumericRecord PosteriseLevelNumeric;
extern int32_t ColorFrameMode;  // 0 colour, 1 grey noise, 2 colour noise, 3/4 SMPTE, 5/6 PAL bars
extern NumericRecord ColorFrameNumeric;
extern uint32_t ColorFrameColor;  // packed 0x00BBGGRR
extern uint32_t ColorFramePalette[8];
extern int32_t ToneType;  // 0 none, 1 60 Hz, 2 400 Hz, 3 1 kHz, 4 10 kHz
extern int16_t ColorFrameDestinationClip;

extern MenuFunctionRecord ProcessingMenuFunctions[];

// The accumulation path of the averages: the software buffer when the graphics has none,
// otherwise the graphics' buffer over the frame area, tile by tile when the frame is tiled.
enum class ProcessingPath { Software, Hardware, Tiled };
ProcessingPath ProcessingAccumulationPath();

void ProcessingAverage();
void ProcessingCompound();
// One render from the picked Front clip into a new clip at the Destination.
void ProcessingDoAverage();
void ProcessingDoCompound();

void ProcessingFlip();
void ProcessingAutoMatte();
void ProcessingAutoMatte_NC();
void ProcessingMonochrome();
void ProcessingNegative();
void ProcessingToYUV();
void ProcessingFromYUV();
void ProcessingPosterise();
void ProcessingLogicOps();
void ProcessingColorFrame();
void ColorFrameColorBox();
// One render of each from the picked clips.
void ProcessingDoFlip();
void ProcessingDoAutoMatte();
void ProcessingDoMonochrome();
void ProcessingDoNegative();
void ProcessingDoToYUV();
void ProcessingDoFromYUV();
void ProcessingDoPosterise();
void ProcessingDoLogicOps();

// Generators, also used by other modules. The bars fill a 24-bit frame-size buffer.
void ProcessSmpteBars(void* buffer, int32_t mode);
void ProcessPalBars(void* buffer, int32_t mode);
// Noise: the seed of the pictures that follow (the clip's frame count, or Batch's frame
// number), then the worker, run with MpForkVar over FramePixelSize pixels with (24-bit
// buffer, colour flag); flag 0 puts one value in all three bytes of a pixel.
void ProcessNoiseSeed(int32_t seed);
void ProcessNoise_Fork(uint8_t* buffer, int32_t colour);
void ProcessingDoColorFrame(int32_t frames, int32_t mode, const uint32_t* colour, int16_t reel);
void ProcessingTone(ClipStruct* clip, int32_t type, int32_t frames);
