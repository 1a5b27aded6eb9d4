// The flat interface over persistent objects and clips for the procedural modules: thin
// forwarders to the objects' operations, with their argument checks.
#pragma once

#include "model/mo_audio.h"
#include "model/mo_video.h"

int objNRefs(PoBase* obj);
int objRef(PoBase* obj);
int objUnref(PoBase* obj);
int objIsA(PoBase* obj, int classId);

const char* softGetName(MoClip* clip, int which);
void softSetName(MoClip* clip, const char* name);
MoClip* softDup(MoClip* clip, int copy);
int softUnrefServer(MoClip* clip);
void softMove(MoClip* clip, short reel, short position);
void softCenter(MoClip* clip, long frame);
ClipRecord* softGetCoordinates(MoClip* clip, short* reel, short* position);
long softGetLength(MoClip* clip);
MoClip* softGetInputClipAt(MoClip* clip, long frame, long* inputFrame);
ClipRecord* softRender(MoClip* clip, ComputeModes mode);
// kind 1: the clip's own time line; kind 0: its source's.
char* softGetTimecode(MoClip* clip, int kind, long position, char* timecode, FrameCodeModes* mode);
char* softSetTimecode(MoClip* clip, long position, char* timecode, FrameCodeModes mode);
MoClip* softExtract(MoClip* clip, long first, long last);
// Each side that the cut produced comes back with one reference for the caller.
void softCut(MoClip* source, MoClip** left, MoClip** right, long position);
void audioCopyAudioParams(AudioParams* from, AudioParams* to);
