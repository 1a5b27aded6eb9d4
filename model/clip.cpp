/*
 * Forwards flat function calls to the methods of persistent objects and clips. From objIsA down to
 * softCut, each function first asserts its object pointer, so a null one ends the process with the
 * argument's name before any method runs; the three reference-count calls and the audio copy go
 * straight through. Only a few do more than forward: they choose a time line, fill optional
 * outputs or settle references on clips handed back.
 */
#include "model/clip.h"

namespace {
constexpr const char* Source = "clip";
}

int objNRefs(PoBase* obj) { return obj->nrefs(); }
int objRef(PoBase* obj) { return obj->ref(); }
int objUnref(PoBase* obj) { return obj->unref(); }

int objIsA(PoBase* obj, int classId) {
  CLIP_ASSERT(obj, "obj", Source);
  return obj->isA(classId);
}

const char* softGetName(MoClip* clip, int which) {
  CLIP_ASSERT(clip, "clip", Source);
  return clip->getName(which);
}

void softSetName(MoClip* clip, const char* name) {
  CLIP_ASSERT(clip, "clip", Source);
  clip->rename(name);
}

MoClip* softDup(MoClip* clip, int copy) {
  CLIP_ASSERT(clip, "clip", Source);
  return clip->dup(copy);
}

int softUnrefServer(MoClip* clip) {
  CLIP_ASSERT(clip, "clip", Source);
  return clip->unrefServer();
}

void softMove(MoClip* clip, short reel, short position) {
  CLIP_ASSERT(clip, "clip", Source);
  clip->move(reel, position);
}

void softCenter(MoClip* clip, long frame) {
  CLIP_ASSERT(clip, "clip", Source);
  clip->center(frame);
}

ClipRecord* softGetCoordinates(MoClip* clip, short* reel, short* position) {
  CLIP_ASSERT(clip, "clip", Source);
  return clip->getClipStructPtr(reel, position);
}

long softGetLength(MoClip* clip) {
  CLIP_ASSERT(clip, "clip", Source);
  return clip->GetLength();
}

// The lookup needs a long to write to, so a local takes the frame and a null inputFrame is simply
// skipped. Unlike softCut, this takes no reference on the returned clip for the caller.
MoClip* softGetInputClipAt(MoClip* clip, long frame, long* inputFrame) {
  CLIP_ASSERT(clip, "clip", Source);
  long local = 0;
  MoClipPointer input = clip->GetInputClipAt(frame, local);
  if (inputFrame) *inputFrame = local;
  return input.held();
}

ClipRecord* softRender(MoClip* clip, ComputeModes mode) {
  CLIP_ASSERT(clip, "clip", Source);
  return clip->render(mode);
}

char* softGetTimecode(MoClip* clip, int kind, long position, char* timecode, FrameCodeModes* mode) {
  CLIP_ASSERT(clip, "clip", Source);
  CLIP_ASSERT(position >= 0, "pos >= 0", Source);
  CLIP_ASSERT(timecode, "timecode", Source);
  if (kind == 1) return clip->getTimecode(timecode, mode, position);
  if (kind == 0) return clip->getSourceTimecode(timecode, mode, position);
  // For a kind other than 0 or 1 the buffer comes back as it was given, and mode is not written.
  return timecode;
}

char* softSetTimecode(MoClip* clip, long position, char* timecode, FrameCodeModes mode) {
  CLIP_ASSERT(clip, "clip", Source);
  CLIP_ASSERT(position >= 0, "pos >= 0", Source);
  CLIP_ASSERT(timecode, "timecode", Source);
  return clip->setTimecode(timecode, mode, position);
}

MoClip* softExtract(MoClip* clip, long first, long last) {
  CLIP_ASSERT(clip, "clip", Source);
  return MoVSource::extract(clip, first, last);
}

void softCut(MoClip* source, MoClip** left, MoClip** right, long position) {
  CLIP_ASSERT(source, "source", Source);
  MoClipPointer l, r;
  source->cut(l, r, position);
  MoClip* lc = l.held();
  MoClip* rc = r.held();
  // The references are taken while l and r still hold the clips, since both go out of scope on
  // return. A side the cut left empty is not referenced and is handed back as null.
  if (lc) lc->ref();
  if (rc) rc->ref();
  if (left) *left = lc;
  if (right) *right = rc;
}

void audioCopyAudioParams(AudioParams* from, AudioParams* to) { MoAudio::copyAudioParams(from, to); }
