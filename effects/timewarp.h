// The timewarp effect as the clip model's timewarp clips use it: the module's render
// settings and channel tree, the setup files that keep a clip's timing curve, and the
// rendering of a timewarp clip's frames.
#pragma once

#include <cstdint>

#include "channels/channel.h"
#include "model/clip_desktop.h"

constexpr int TimewarpPathSize = 1024;

extern char TimewarpDirectory[TimewarpPathSize];
extern char TimewarpExtension[TimewarpPathSize];
extern char TimewarpSetupName[TimewarpPathSize];

extern int32_t TimewarpConstantSpeed;  // 1 constant speed, 0 animated by "Timing"
extern int32_t TimewarpLength;         // result frames in constant mode
extern int32_t TimewarpFrames;         // result frames in animated mode
extern int32_t TimewarpFrameMax;       // the current frame's maximum
extern float TimewarpMix;              // blending window in output frames
extern int32_t TimewarpFieldMode;      // 0 frames, 1 fields
extern int32_t TimewarpTrailMode;
extern int32_t TimewarpDirty;
extern int32_t TimewarpSourceLength;
extern ClipFrame* TimewarpSourceFrames;

// The channel tree: [0] group "TimeWarp", [1] "Timing", [2] group "Mix", [3] "Mix",
// [4] group "Trail", [5] "Pre_Trail", [6] "Post_Trail", [7] "Pre_Weight", [8] "Post_Weight".
constexpr int TimewarpChannelCount = 9;
extern ChannelStruct* TimewarpChannels[TimewarpChannelCount];
void TimewarpMakeChannels();
// The default curves: constant trails, mix and weights, and the straight line of constant
// speed on "Timing".
void TimewarpResetChannels();

// The 1-based source position shown at output position t.
float TimewarpSourcePosition(float t);

// Writes the module's settings and curves under `name` (the fallback when it is empty);
// returns the name used, valid until the next call.
const char* TimewarpSave(const char* name, const char* fallback, int quiet);
// Reads the named setup into the module; the tree's root when the whole body was read, else
// null (a system error when the file cannot be opened and `verbose`).
ChannelStruct* TimewarpLoadChannel(const char* name, int verbose);

// Fills `destination` with `length` frames of `source` played through the timing (negative:
// in reverse order). Returns 1 when every frame was produced, 0 when nothing was done.
int TimewarpDoProcess(ClipRecord* source, ClipRecord* destination, long length, float mix,
                      RenderingModes renderMode, ChannelStruct* timing, long start);

// What the soft edit calls when it changes a timewarp shot's length: the module's curves
// loaded for the soft edit, the length last edited, and the timing curve stretched from the
// old length to the new one.
void TimewarpSoftEditCurveInit();
void TimewarpUpdateLastEditedLength(long length);
void TimewarpScaleChannel(long oldLength, long newLength);
