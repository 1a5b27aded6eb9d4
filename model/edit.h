// The edit function interface: the flat calls through which the desktop's soft-edit menu and
// EDL assembly build and trim montages, transitions, dissolves and timewarp clips. Every
// call checks its object arguments first; a failed check is a programming error of the
// caller. Clips returned are new objects whose reference passes to the caller.
#pragma once

#include "model/mo_montage.h"
#include "model/mo_vtw.h"

constexpr int32_t MB_CLASS_MONTAGE = ClassIdMoMontage;
constexpr int32_t MB_CLASS_DISSOLVE = ClassIdMoDissolve;
constexpr int32_t MB_CLASS_VTW = ClassIdMoVTW;

MoClip* montageView(MoClip* clip, long in, long out);
MoClip* montageSplice(MoClip* outClip, long outIn, long outOut, MoClip* inClip, long inIn, long inOut);
MoClip* montageDissolve(MoClip* outClip, long outIn, long outOut, MoClip* inClip, long inIn, long inOut, long length,
                        DissolveTypes type, RenderingModes mode, ChannelStruct* curve);
MoClip* montageInsert(MoClip* destClip, long from, long to, MoClip* srcClip, long in, long out);
int montageChangeTrxLength(MoClip* clip, long trxNb, long length);
int montageSlideShot(MoClip* clip, long shotNb, long delta, SlidingModes mode);
int montageSlideTrx(MoClip* clip, long trxNb, long delta);
void montageGetBoundsSlideShot(MoClip* clip, long shotNb, SlidingModes mode, long* max, long* min);
void montageGetBoundsSlideTrx(MoClip* clip, long trxNb, long* max, long* min);
long montageGetTrxAt(MoClip* clip, long frame, TrxLocators locator, const MoTransition** found, long* offset);
int montageSetTrx(MoClip* clip, long trxNb, const MoTransition* trx);
long montageGetShotAt(MoClip* clip, long frame, int side, MoClip** shotClip, long* in, long* out,
                      long* sourceFrame);
int montageSetShotAt(MoClip* clip, long shotNb, MoClip* shotClip, long in, long out);

MoTransition* trxDup(MoTransition* trx);
long trxGetLength(MoTransition* trx);
void trxRecompute(MoTransition* trx, ComputeModes mode);

void dissolveGetInfo(MoTransition* trx, DissolveInfoStruct* info);
void dissolveGetInfoOnFrame(MoTransition* trx, long frame, DissolveFrameInfoStruct* info);
void dissolveGetParameters(MoTransition* trx, long* length, DissolveTypes* type, RenderingModes* mode,
                           const ChannelStruct** curve);
void dissolveSetParameters(MoTransition* trx, long length, DissolveTypes type, RenderingModes mode,
                           ChannelStruct* curve);

MoClip* timewarpCreate(MoClip* clip, float mix, RenderingModes mode, long length, ChannelStruct* curve,
                       long offset);
void timewarpGetInfo(MoClip* clip, TimewarpInfoStruct* twInfo);
// Non-zero when the timewarp took the value; a frozen one, or a value its stream could not
// hold, changes nothing and gives 0.
int timewarpSetRenderMode(MoClip* clip, RenderingModes mode);
int timewarpSetMixFactor(MoClip* clip, float mix);
int timewarpSetLength(MoClip* clip, long length);
void timewarpSetChannel(MoClip* clip, ChannelStruct* curve);
