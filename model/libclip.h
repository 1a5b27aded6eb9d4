// The soft-clip interface of the desktop and its audio code: creation of source clips, the
// cached black and unavailable sources, placing and committing clips, audio samples and the
// one audio track a clip carries. Clips returned are new objects with no reference taken
// unless said otherwise.
#pragma once

#include "model/clip.h"

MoClip* SoftARecordCreate(AudioParams* params, const char* name);
MoClip* SoftAFileCreate(AudioParams* params, const char* fileName);
MoClip* SoftAToneCreate(AudioParams* params, double frequency, double amplitude, long samples);
MoClip* SoftVSourceCreate();
MoClip* SoftVSrcVirtualCreate(long frame, long length);
// The cached sources live for the whole run, held once by the cache.
MoClip* SoftVSrcBlkCreate();
MoClip* SoftVSrcUnavailableCreate();

ClipRecord* SoftAllocateClip(MoClip* clip, short reel, long frames, short position);
MoClip* SoftClipCommit(MoClip* clip, short reel, short position);
const char* SoftClipGetName(MoClip* clip, int which);
void SoftClipSetName(MoClip* clip, const char* name);
long SoftClipGetCreationDate(MoClip* clip);
int SoftClipGetID(MoClip* clip, c_PbUId* id);
ClipFrame* GetInfoOnFrame(MoClip* clip, long frame, int* info);
int SoftClipUnRef(void* clip);
void SoftClipRemoveFromDesktop(MoClip* clip);
int SoftClipRef(void* clip);
const char* generateAutoSetupName(MoClip* clip);
void SetClipDirty(MoClip* clip);

MoClip* getSoftAudioClip(MoClip* softClip);
MoClip* setSoftAudioClip(MoClip* softClip, MoClip* audioSoftClip, const char* label, long slip, long window);
const char* getSoftAudioLabel(MoClip* softClip);
void setSoftAudioLabel(MoClip* softClip, const char* label);
long getSoftAudioSlip(MoClip* softClip);
long getSoftAudioWindow(MoClip* softClip);
int getSoftAudioSync(MoClip* softClip);
int setSoftAudioSlip(MoClip* softClip, long slip);
int setSoftAudioWindow(MoClip* softClip, long window);
int setSoftAudioSync(MoClip* softClip, int sync);

int getSoftAudioParams(MoClip* audioSoftClip, AudioParams* params);
int setSoftAudioParams(MoClip* audioSoftClip, AudioParams* params);
long SoftAudioRead(MoClip* audioSoftClip, void* buffer, long size);
long SoftAudioWrite(MoClip* audioSoftClip, void* buffer, long samples);
