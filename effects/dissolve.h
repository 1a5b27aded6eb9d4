// The mix and dissolve effects. The kernels mix two frames (blend, lighter wins, darker wins)
// for the Mix module and for the clip model's dissolve transitions; the weights of a
// transition frame and the rendering of one into the frame store; the dissolve editor that
// the soft edit and the Editing menu open on a transition's curve; and the setup files in
// which both modules and every transition keep their settings and curves.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/numeric_record.h"
#include "channels/channel.h"
#include "effects/module.h"
#include "model/clip_desktop.h"

constexpr int DissolvePathSize = 1024;

// ---- kernels ----

// The microseconds of the last blend run in each of its two implementations; the faster
// one runs next.
extern uint32_t DissolveTimeHardware;
extern uint32_t DissolveTimeSoftware;
// Set when the graphics have alpha planes; shown by its item.
extern int32_t RealTimeProcess;
// The clock the blend is timed with (UsecRead unless a test sets its own).
extern int32_t (*DissolveUsecRead)(int restart);

// The share of the second picture for transition frame `frame` of `length`, for the first
// and the second field (equal unless `mode` renders fields).
void DissolveCompute(long frame, long length, RenderingModes mode, ChannelStruct* curve, float* first,
                     float* second);
// Mixes frames a and b into d (FrameByteSize bytes each); w = 0 gives a, w = 1 gives b. A
// type other than 0, 1 and 2 leaves d as it is.
void Dissolve(const uint8_t* a, const uint8_t* b, uint8_t* d, float w1, float w2, int16_t type);
// The two blend implementations by themselves: tables on the processors, and the alpha
// arithmetic of the graphics (weights quantised to 8-bit alpha, each byte rounded).
void DissolveBlendSoftware(const uint8_t* a, const uint8_t* b, uint8_t* d, float w1, float w2);
void DissolveBlendHardware(const uint8_t* a, const uint8_t* b, uint8_t* d, float w1, float w2);
// -1 when both shares of the first picture are 0, 1 when both are 1, else 0.
int DissolveSpecialCase(float m1, float m2);
// A module's view of a mix at shares m1, m2 of `front` (each field's share): a copy of either
// picture where the shares make it whole, else the blend of the given type.
void DissolveMixPictures(const uint8_t* front, const uint8_t* back, uint8_t* result, float m1, float m2,
                         int16_t type);
// Sets RealTimeProcess when the graphics have alpha planes; always 1.
int32_t RealTimePossible();
// Reads both source frames, mixes them into a newly taken frame and puts it into `result`.
void DissolveRenderFrame(DissolveTypes type, ClipFrame* outgoing, ClipFrame* incoming, float first, float second,
                         ClipFrame* result);

// ---- the dissolve editor ----

extern ModuleInfoStruct DissolveInfo;
extern int32_t DissolveOperation;
extern ChannelStruct* DissolveChannels;  // the curve "Dissolve": the outgoing share in percent
extern ModuleParamRecord DissolveMixParam;
extern NumericRecord DissolveRateNumeric;  // the transition's length in frames
extern NumericRecord QuickDissolveRateNumeric;
extern int32_t DissolveStartFrame;  // the curve's start key; its end key is at start + length + 1
extern int32_t DissolveLength;
// The Editing menu's cross-fade: the type (0 cut to a dissolve of the back frame's length,
// 1 dissolve, 2 fade in from black, 3 fade out to black), the black kept beyond a fade, which
// of its fields show, and whether a dissolve opens the editor on its curve.
extern int32_t CrossFadeType;
extern NumericRecord CrossFadeTrail;
extern int32_t ShowCrossFadeTrail;
extern int32_t ShowCrossFadeLength;
extern int32_t DissolveEditCurve;

// Opens the dissolve editor on the transition DissolveInfo's inputs describe, `length`
// frames long.
void DissolveSetup(long length);
// A desktop record about to be freed: an input that is that clip becomes no input, as the
// page may be open while a background load ends with nothing and its clip goes.
void DissolveClipGoing(const ClipRecord* record);
// The record's inputs as the Editing menu and the soft edit set them.
void DissolveSetInputs(ClipRecord* first, int32_t firstStart, int32_t firstSlip, ClipRecord* second,
                       int32_t secondStart, int32_t secondSlip);
void DissolveUpdate();
// A transition of `length` frames: the curve's keys are scaled to it and its start key made again.
void DissolveSetLength(int32_t length);
void Dissolve_NC_Rate(int32_t code);
void Dissolve_NC_Frames(int32_t code);
void DissolveBackup(int32_t save);
// The source entry the result frame `frame` (0-based) stands for, copied into `entry`; its index.
int32_t DissolveFill(int32_t frame, ClipFrame* entry);
// Leaves the editor; the plain pick hands the curve and settings to the soft edit.
void DissolveEnd();
void UpdateShowCrossFadeTrail();
void DissolveRender(int32_t frame, int32_t draw);
int32_t DissolveCheck(int32_t frame);
void DissolveSetDefaultKeys(int32_t all);
void DissolveChannelDefault();
// Type 0 and the default curve.
void DissolveResetAll(ModuleInfoStruct* info = nullptr);

// ---- setup files ----

// The "Mix" and "Dissolve" configuration lines set these directories and extensions.
extern char DissolveDirectory[DissolvePathSize];
extern char DissolveExtension[DissolvePathSize];
extern char DissolveFileName[DissolvePathSize];
extern char MixDirectory[DissolvePathSize];
extern char MixExtension[DissolvePathSize];
// The seconds a setup file's "CreationDate" gives (time() unless a test fixes it).
extern long (*DissolveClock)();

// The file library's requests of the Load, Save and Remove rows.
struct LibraryDescriptor;
extern LibraryDescriptor DissolveLibraryLoad, DissolveLibrarySave, DissolveLibraryRemove;

void DissolveSaveHeader(FILE* file);
void DissolveSaveSetup(FILE* file);
int32_t DissolveReadHeader(FILE* file);
int32_t DissolveReadSetup(FILE* file);
int32_t DissolveReadToken(FILE* file, int index);
// Writes the editor's settings and curve under `name` (the fallback when the name is empty
// or an overwrite is refused); the name used, valid until the next call.
const char* DissolveSave(const char* name, const char* fallback, int silent);
// Reads the named setup into the editor; its curve, or null when the file cannot be opened
// (a system error instead when `report`) or has no header.
ChannelStruct* DissolveLoadChannel(const char* name, int report);
void DissolveSaveFromLibrary(char* name);
void DissolveLoadFromLibrary(char* name);
// A transition's own setup: written from its values, and read back without touching the
// editor (its curve, valid until the next read, or null).
const char* DissolveSaveTransition(const char* name, DissolveTypes type, RenderingModes mode, long length,
                                   ChannelStruct* curve);
ChannelStruct* DissolveLoadTransition(const char* name, int report);
