/*
 * Turns an audio clip into an archive segment and a loaded segment back into clip frames, both as
 * lists of frame numbers. createSegment asks the clip which frames to save and packs them, with
 * the sample byte count and an audio slate, into an AudioArchiveSeg. restoreFromSegment accepts
 * only that segment type and hands its list to the clip, converting between the segment's int32_t
 * numbers and the clip's long ones.
 */
#include "cliplib/audioEntry.h"

#include <vector>

#include "cliplib/archiveSeg.h"
#include "cliplib/slate.h"
#include "model/mo_audio.h"
#include "model/po_stream.h"
#include "zevezazave/frameRefMap.h"

AudioEntry::~AudioEntry() = default;

PbError AudioEntry::write(PoOutput& out) {
  PoOutput base(out, ClassIdClipEntry);
  return ClipEntry::write(base);
}

PbError AudioEntry::read(PoInput& in) { return poClassRead(in, *this); }

ArchiveEntry* AudioEntry::duplicate(DuplicationModes mode, int shareSegments) {
  return new AudioEntry(*this, mode, shareSegments);
}

ArchiveSeg* AudioEntry::createSegment() {
  MoClip* c = getClip();
  long count = 0;
  long* saved = c->getFramesToSave(count);
  // A negative count must become zero before the cast to size_t, which would turn -5 into a huge
  // array length; a null list must not reach the copy loop.
  if (count < 0 || !saved) count = 0;
  auto* frames = new int32_t[size_t(count) + 1];
  for (long i = 0; i < count; ++i) frames[i] = int32_t(saved[i]);
  delete[] saved;
  long bytes = c->isA(ClassIdMoAudio) ? static_cast<MoAudio*>(c)->getByteSize() : 0;
  auto* seg = new AudioArchiveSeg(getId(), getName(), getComment(), getDescription(), getCreationDate());
  seg->setSlate(new Slate(Slate::SLATE_AUDIO));
  seg->setFrames(frames, int32_t(count), uint32_t(bytes));
  return seg;
}

void AudioEntry::restoreFromSegment(int reel, int position, int) {
  CLIP_ASSERT(segment != nullptr, "seg != NULL", "audioEntry");
  auto* seg = dynamic_cast<AudioArchiveSeg*>(segment);
  if (!seg) return reportMissing("HAS STORED DATA OF ANOTHER KIND: NOT RESTORED");
  int32_t n = 0;
  uint32_t bytes = 0;
  int32_t* frames = seg->getFrames(n, bytes);
  // A segment whose frames were not loaded would give a clip of none.
  if (!frames && n > 0) return reportMissing("HAS NO LOADED FRAMES: NOT RESTORED");
  // getFrames took one reference per frame for the clip, which takes them over only once its
  // record is made: a raise before that leaves them to be given back here.
  try {
    // Building this vector can itself throw, so it stands inside the try; a segment with no frames
    // gives an empty list.
    std::vector<long> numbers(size_t(frames ? n : 0));
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = frames[i];
    getClip()->restoreFromSavedFrames(short(reel), short(position), numbers.data(), long(numbers.size()));
  } catch (...) {
    if (frames) decFrameRefs(frames, n);
    throw;
  }
}

PoBase* createAudioEntry() { return new AudioEntry; }
PbError readAudioEntry(PoInput& in, PoBase* obj) { return static_cast<AudioEntry*>(obj)->AudioEntry::read(in); }
PoClass AudioEntry::ignitor(ClassIdAudioEntry, "AudioEntry", createAudioEntry, readAudioEntry, ClassIdAudioEntry);
