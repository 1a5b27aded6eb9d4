// The dissolve effect as the clip model's transitions use it: the weights of a transition
// frame, the kernels that mix two frames (blend, lighter wins, darker wins), the rendering of
// one transition frame into the frame store, and the dissolve setup files that keep a
// transition's mixing curve.
#pragma once

#include <cstdint>

#include "channels/channel.h"
#include "effects/module.h"
#include "model/clip_desktop.h"
#include "base/numeric_record.h"

constexpr int DissolvePathSize = 1024;

// Setup files: "Dissolve" and "Mix" configuration lines set directory and extension.
extern char DissolveDirectory[DissolvePathSize];
extern char DissolveExtension[DissolvePathSize];
extern char MixDirectory[DissolvePathSize];
extern char MixExtension[DissolvePathSize];

// The module's settings as its setup files hold them, and its channels: the group "Dissolve"
// with the mixing curve "Mix", the outgoing share in percent over the transition's frames.
extern char DissolveFileName[DissolvePathSize];
extern int32_t DissolveOperation;
extern int32_t DissolveFieldMode;
extern float DissolveMixValue;
extern int32_t DissolveRate;
extern int32_t DissolveTotalFrames;
extern ChannelStruct* DissolveChannels;
// The channels, made on first use.
ChannelStruct* DissolveChannelRoot();
// Type 0, the default settings and a mixing curve without keys.
void DissolveResetAll();

// The share of the second picture for transition frame `frame` of `length`, for the first
// and the second field (equal unless `mode` renders fields).
void DissolveCompute(long frame, long length, RenderingModes mode, ChannelStruct* curve, float* first,
                     float* second);
// Mixes frames a and b into d (FrameByteSize bytes each); w = 0 gives a, w = 1 gives b. A
// type other than 0, 1 and 2 leaves d as it is.
void Dissolve(const uint8_t* a, const uint8_t* b, uint8_t* d, float w1, float w2, int16_t type);
// -1 when both shares of the first picture are 0, 1 when both are 1, else 0.
int DissolveSpecialCase(float m1, float m2);
// Reads both source frames, mixes them into a newly taken frame and puts it into `result`.
void DissolveRenderFrame(DissolveTypes type, ClipFrame* outgoing, ClipFrame* incoming, float first, float second,
                         ClipFrame* result);

// Writes the module's current settings and curve under `name` (the fallback when the name is
// empty); returns the name used, valid until the next call.
const char* DissolveSave(const char* name, const char* fallback, int quiet);
// Reads the named setup into the module; its channels, or null when the file cannot be opened
// (a system error instead when `report`) or has no header.
ChannelStruct* DissolveLoadChannel(const char* name, int report);

// The module's record and the Editing menu's cross-fade settings: the type (0 cut to a
// dissolve of the back frame's length, 1 dissolve, 2 fade in from black, 3 fade out to black),
// the quick dissolve's length, the black kept beyond a fade, and whether a dissolve opens the
// editor on its curve instead of being made at once.
extern ModuleInfoStruct DissolveInfo;
extern int32_t CrossFadeType;
extern NumericRecord QuickDissolveRateNumeric;
extern NumericRecord CrossFadeTrail;
extern int32_t DissolveEditCurve;
// Opens the dissolve editor on the dissolve DissolveInfo describes, `length` frames long.
void DissolveSetup(long length);
// The dissolve record's inputs and rendering mode as the Editing menu and the soft edit set them.
void DissolveSetInputs(ClipRecord* first, int32_t firstStart, int32_t firstSlip, ClipRecord* second,
                       int32_t secondStart, int32_t secondSlip);
