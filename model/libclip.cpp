/*
 * Free functions through which the desktop creates, places, commits and queries soft clips, mainly
 * by checking arguments and handing over to the clip's own methods. Two source clips are built on
 * first use and then shared by all callers. The functions that reach a clip's audio track go
 * through findAudioTrack, so they agree on which track is meant; without one, the getters return
 * defaults and the slip, window and sync setters return 0.
 */
#include "model/libclip.h"

namespace {

constexpr const char* Source = "libclip";

MoClip* BlackSource = nullptr;
MoClip* UnavailableSource = nullptr;

// The cache is passed by reference so the first call fills the static pointer; later calls ignore
// frame and length and return the same object. The reference taken here belongs to the cache, so
// callers that balance their own ref and unref never drop the last one. The layout is computed
// once, at creation.
MoClip* cachedVirtual(MoClip*& cache, long frame, long length) {
  if (!cache) {
    cache = new MoVSrcVirtual(frame, length);
    cache->ref();
    cache->render(COMPUTE_LAYOUT);
  }
  return cache;
}

// The first match in index order wins; null tracks and tracks holding no clip are passed over. The
// result points at the clip's own track, so the setters below change the clip by writing through
// it.
MoTrack* findAudioTrack(MoClip* softClip) {
  CLIP_ASSERT(softClip != nullptr, "softClip != NULL", Source);
  CLIP_ASSERT(static_cast<PoBase*>(softClip)->isA(MB_CLASS_CLIP), "((PoBase *) softClip)->isA(MB_CLASS_CLIP)",
              Source);
  for (int i = 0; i < softClip->getNbTracks(); ++i) {
    MoTrack* t = softClip->getTrack(i);
    if (t && t->clip.held() && t->clip.held()->isA(MB_CLASS_AUDIO)) return t;
  }
  return nullptr;
}

// remTrack wants an index while findAudioTrack yields a pointer, so the track is looked up again
// by identity. A track that is not in this clip gives -1.
int trackIndex(MoClip* softClip, MoTrack* track) {
  for (int i = 0; i < softClip->getNbTracks(); ++i)
    if (softClip->getTrack(i) == track) return i;
  return -1;
}

// The cast checks nothing at run time: the caller must pass a clip that really is a MoAudio.
MoAudio* audioOf(MoClip* audioSoftClip) { return static_cast<MoAudio*>(audioSoftClip); }

}  // namespace

MoClip* SoftARecordCreate(AudioParams* params, const char* name) {
  CLIP_ASSERT(params != nullptr, "params != NULL", Source);
  return new MoARecord(params, name);
}

MoClip* SoftAFileCreate(AudioParams* params, const char* fileName) {
  CLIP_ASSERT(params != nullptr, "params != NULL", Source);
  return new MoAFile(params, fileName);
}

MoClip* SoftAToneCreate(AudioParams* params, double frequency, double amplitude, long samples) {
  CLIP_ASSERT(params != nullptr, "params != NULL", Source);
  return new MoATone(params, frequency, amplitude, samples);
}

MoClip* SoftVSourceCreate() { return new MoVSource; }
MoClip* SoftVSrcVirtualCreate(long frame, long length) { return new MoVSrcVirtual(frame, length); }
// This and the next function hand out one shared clip each, unlike SoftVSrcVirtualCreate, so a
// change made through one caller's pointer is seen by all.
MoClip* SoftVSrcBlkCreate() { return cachedVirtual(BlackSource, FrameBlackSecond, 1); }
MoClip* SoftVSrcUnavailableCreate() { return cachedVirtual(UnavailableSource, FrameBlack, 1800); }

ClipRecord* SoftAllocateClip(MoClip* clip, short reel, long frames, short position) {
  CLIP_ASSERT(clip != nullptr, "softClipPtr != NULL", Source);
  return clip->allocateClip(reel, frames, position, 1);
}

// Commits the clip, places the result at the given reel and position, and returns it. The result
// may be the same clip or another one. The local pointer holds it only until this function
// returns, so it must be on the reel by then.
MoClip* SoftClipCommit(MoClip* clip, short reel, short position) {
  MoClipPointer committed = clip->commit();
  MoClip* result = committed.held();
  // A copy of a clip with no frames has no desktop record, and no reel would hold it once the
  // pointer lets go: it is laid out (with no entries) first, so the reel keeps it alive.
  if (!result->getClipStructPtr(nullptr, nullptr)) result->render(COMPUTE_LAYOUT);
  result->move(reel, position);
  // The record is fetched again because the layout above may just have created it; if there is
  // still none, there are no frame states to reset.
  if (ClipRecord* rec = result->getClipStructPtr(nullptr, nullptr))
    for (int32_t i = 0; i < rec->Frames; ++i) rec->Frame[i].State = 0;
  // When commit returned the same clip, this removal would take away the one just placed, hence
  // the comparison.
  if (result != clip) clip->removeFromDesktop();
  return result;
}

// A null clip is tolerated here and in SoftClipSetName, where the neighbouring functions assert.
const char* SoftClipGetName(MoClip* clip, int which) { return clip ? clip->getName(which) : nullptr; }

void SoftClipSetName(MoClip* clip, const char* name) {
  if (clip) clip->rename(name);
}

long SoftClipGetCreationDate(MoClip* clip) {
  CLIP_ASSERT(clip, "softClipPtr", Source);
  return clip->getCreationDate();
}

// The id is written into the caller's structure; the returned 1 is fixed and carries no
// information about failure.
int SoftClipGetID(MoClip* clip, c_PbUId* id) {
  CLIP_ASSERT(id, "id", Source);
  CLIP_ASSERT(clip, "softClipPtr", Source);
  clip->who().toC(id);
  return 1;
}

ClipFrame* GetInfoOnFrame(MoClip* clip, long frame, int* info) {
  CLIP_ASSERT(clip != nullptr, "softClipPtr != NULL", Source);
  return clip->GetInfoOnFrame(frame, info);
}

// The pointer must have been a MoClip* when it became void*, since the cast back cannot adjust an
// address taken from another base or derived type. SoftClipRef has the same requirement.
int SoftClipUnRef(void* clip) {
  CLIP_ASSERT(clip, "softClipPtr", Source);
  return static_cast<MoClip*>(clip)->unrefServer();
}

void SoftClipRemoveFromDesktop(MoClip* clip) {
  CLIP_ASSERT(clip, "softClipPtr", Source);
  clip->removeFromDesktop();
}

int SoftClipRef(void* clip) {
  CLIP_ASSERT(clip != nullptr, "softClip != NULL", Source);
  return static_cast<MoClip*>(clip)->ref();
}

// The name is the text of the same id that SoftClipGetID gives out, not the clip's display name.
const char* generateAutoSetupName(MoClip* clip) {
  CLIP_ASSERT(clip != nullptr, "softClipPtr != NULL", Source);
  return clip->who().toString();
}

void SetClipDirty(MoClip* clip) {
  CLIP_ASSERT(clip != nullptr, "softClipPtr != NULL", Source);
  clip->SetZelkoClipDirtiness(CLIP_DIRTY);
}

MoClip* getSoftAudioClip(MoClip* softClip) {
  MoTrack* t = findAudioTrack(softClip);
  return t ? t->clip.held() : nullptr;
}

// Replaces the audio track: the old one goes first, because findAudioTrack stops at its first
// match and could otherwise keep finding it. A null audioSoftClip therefore means "remove only"
// and returns null.
MoClip* setSoftAudioClip(MoClip* softClip, MoClip* audioSoftClip, const char* label, long slip, long window) {
  if (MoTrack* t = findAudioTrack(softClip)) softClip->remTrack(trackIndex(softClip, t));
  if (!audioSoftClip) return nullptr;
  CLIP_ASSERT(static_cast<PoBase*>(audioSoftClip)->isA(MB_CLASS_AUDIO),
              "((PoBase *) audioSoftClip)->isA(MB_CLASS_AUDIO)", Source);
  softClip->addTrack(MoClipPointer(audioSoftClip), label, slip, window);
  return audioSoftClip;
}

const char* getSoftAudioLabel(MoClip* softClip) {
  MoTrack* t = findAudioTrack(softClip);
  return t ? t->label.text() : "";
}

// A null label is stored as the text "None"; without an audio track the call does nothing.
void setSoftAudioLabel(MoClip* softClip, const char* label) {
  if (MoTrack* t = findAudioTrack(softClip)) t->label = label ? label : "None";
}

long getSoftAudioSlip(MoClip* softClip) {
  MoTrack* t = findAudioTrack(softClip);
  return t ? t->slip : 0;
}

// Without an audio track the window is 1, not 0 as for slip and sync, so a caller cannot tell that
// case from a stored 1.
long getSoftAudioWindow(MoClip* softClip) {
  MoTrack* t = findAudioTrack(softClip);
  return t ? t->window : 1;
}

int getSoftAudioSync(MoClip* softClip) {
  MoTrack* t = findAudioTrack(softClip);
  return t ? t->sync : 0;
}

// Returns 1 when the value was stored and 0 when there is no audio track. The slip is kept in 32
// bits, as is the window below.
int setSoftAudioSlip(MoClip* softClip, long slip) {
  MoTrack* t = findAudioTrack(softClip);
  if (!t) return 0;
  t->slip = int32_t(slip);
  return 1;
}

int setSoftAudioWindow(MoClip* softClip, long window) {
  MoTrack* t = findAudioTrack(softClip);
  if (!t) return 0;
  t->window = int32_t(window);
  return 1;
}

int setSoftAudioSync(MoClip* softClip, int sync) {
  MoTrack* t = findAudioTrack(softClip);
  if (!t) return 0;
  t->sync = sync;
  return 1;
}

// Takes the audio clip itself, such as getSoftAudioClip returns, not the clip that carries the
// track.
int getSoftAudioParams(MoClip* audioSoftClip, AudioParams* params) {
  CLIP_ASSERT(audioSoftClip != nullptr, "audioSoftClip != NULL", Source);
  return audioOf(audioSoftClip)->getAudioParams(params);
}

int setSoftAudioParams(MoClip* audioSoftClip, AudioParams* params) {
  CLIP_ASSERT(audioSoftClip != nullptr, "audioSoftClip != NULL", Source);
  return audioOf(audioSoftClip)->setAudioParams(params);
}

long SoftAudioRead(MoClip* audioSoftClip, void* buffer, long size) {
  CLIP_ASSERT(audioSoftClip != nullptr, "audioSoftClip != NULL", Source);
  CLIP_ASSERT(static_cast<PoBase*>(audioSoftClip)->isA(MB_CLASS_AUDIO),
              "((PoBase *) audioSoftClip)->isA(MB_CLASS_AUDIO)", Source);
  return audioOf(audioSoftClip)->readSamps(buffer, size);
}

// Writing demands a clip of class MB_CLASS_ASOURCE, where SoftAudioRead asks for MB_CLASS_AUDIO.
long SoftAudioWrite(MoClip* audioSoftClip, void* buffer, long samples) {
  CLIP_ASSERT(audioSoftClip != nullptr, "audioSoftClip != NULL", Source);
  CLIP_ASSERT(static_cast<PoBase*>(audioSoftClip)->isA(MB_CLASS_ASOURCE),
              "((PoBase *) audioSoftClip)->isA(MB_CLASS_ASOURCE)", Source);
  return audioOf(audioSoftClip)->writeSamps(buffer, samples);
}
