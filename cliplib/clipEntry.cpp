/*
 * Keeps a tree of reference-counted entries that mirrors a clip with its inputs and tracks, and
 * carries that tree between the desktop and an archive. Saving works from the sources up and
 * leaves an entry holding a segment, shared through the cache by entries of the same clip. To
 * bring clips back, loadSelected puts the needed segments into the cache, and restoreSelected
 * moves a clip still on the desktop or has it rebuilt from its segment. The clip pointer may
 * resolve to nothing, so the code tests getClip() before using the clip.
 */
#include "cliplib/clipEntry.h"

#include <cstdlib>

#include "cliplib/archive.h"
#include "cliplib/archiveSeg.h"
#include "cliplib/audioEntry.h"
#include "cliplib/collectionEntry.h"
#include "cliplib/videoEntry.h"
#include "desktop/desktop.h"
#include "model/po_stream.h"

int ClipEntry::centerClip = 1;

namespace {

ClipEntry** entryArray(int32_t n) {
  return n > 0 ? static_cast<ClipEntry**>(calloc(size_t(n), sizeof(ClipEntry*))) : nullptr;
}

// Takes one reference for the slot, which the destructor gives back. The count grows with each
// slot filled, so it covers only valid entries; the array must have room for one more.
void adopt(ClipEntry* parent, ClipEntry* child, ClipEntry** slots, int32_t& n) {
  child->ref();
  child->parent = parent;
  slots[n++] = child;
}

// The input and track slots of a record: entries that are not clip entries are left out.
bool readClipSlots(PoInput& in, ClipEntry* parent, int32_t& n, ClipEntry**& slots) {
  ArchiveEntry** read = nullptr;
  int32_t capacity = 0, got = 0;
  bool ok = ReadEntrySlots(in, got, read, capacity, 1);
  n = 0;
  slots = entryArray(got);
  for (int32_t i = 0; i < got; ++i) {
    // The reference that came with the read entry passes to the slot, so ref() is not called here;
    // an entry left out gives its reference back. Three entries read with one of another class
    // leave n = 2 in an array of three.
    if (read[i]->isA(ClassIdClipEntry)) {
      auto* e = static_cast<ClipEntry*>(read[i]);
      e->parent = parent;
      slots[n++] = e;
    } else {
      read[i]->unref();
    }
  }
  free(read);
  return ok;
}

}  // namespace

ClipEntry* ClipEntry::create(MoClip* c, const char* comment) {
  CLIP_ASSERT(c, "clip", "clipEntry");
  if (c->isA(ClassIdMoVideo)) return new VideoEntry(c, comment);
  if (c->isA(ClassIdMoAudio)) return new AudioEntry(c, comment);
  return nullptr;
}

ClipEntry::ClipEntry(MoClip* c, const char* comment) : ArchiveEntry(comment), clip(c) {
  if (!c) return;
  int32_t n = c->GetNumberInputClips();
  inputs = entryArray(n);
  for (int32_t i = 0; i < n; ++i) {
    MoClipPointer p = c->GetInputClip(i);
    MoClip* input = p;
    CLIP_ASSERT(input, "input", "clipEntry");
    // An input that is neither video nor audio gives a null entry and trips the assertion below;
    // the tracks follow the same rule.
    ClipEntry* entry = create(input, nullptr);
    CLIP_ASSERT(entry, "entry", "clipEntry");
    adopt(this, entry, inputs, nbInputs);
  }
  n = c->getNbTracks();
  tracks = entryArray(n);
  for (int32_t i = 0; i < n; ++i) {
    MoTrack* t = c->getTrack(i);
    MoClip* track = t ? static_cast<MoClip*>(t->clip) : nullptr;
    CLIP_ASSERT(track, "track", "clipEntry");
    ClipEntry* entry = create(track, nullptr);
    CLIP_ASSERT(entry, "entry", "clipEntry");
    adopt(this, entry, tracks, nbTracks);
  }
}

ClipEntry::ClipEntry(const ClipEntry& o, DuplicationModes, int shareSegments) : ArchiveEntry(o), clip(o.clip) {
  // The shared segment gets a reference of its own for this copy. Without sharing the segment
  // stays null, and a later save() looks one up or makes it.
  if (shareSegments && o.segment) {
    segment = o.segment;
    segment->ref();
  }
  inputs = entryArray(o.nbInputs);
  for (int32_t i = 0; i < o.nbInputs; ++i)
    adopt(this, static_cast<ClipEntry*>(o.inputs[i]->duplicate(DUP_DEEP, shareSegments)), inputs, nbInputs);
  tracks = entryArray(o.nbTracks);
  for (int32_t i = 0; i < o.nbTracks; ++i)
    adopt(this, static_cast<ClipEntry*>(o.tracks[i]->duplicate(DUP_DEEP, shareSegments)), tracks, nbTracks);
}

ClipEntry::~ClipEntry() {
  if (segment) segment->unref();
  for (int32_t i = 0; i < nbInputs; ++i) inputs[i]->unref();
  for (int32_t i = 0; i < nbTracks; ++i) tracks[i]->unref();
  free(inputs);
  free(tracks);
}

MoClip* ClipEntry::getClip() const { return clip; }

bool ClipEntry::onDesktop() const {
  MoClip* c = getClip();
  return c && c->getClipStructPtr(nullptr, nullptr) != nullptr;
}

// Falls back on the identity kept in the pointer, so an entry whose clip is missing can still be
// told apart.
PbUId ClipEntry::getId() const {
  MoClip* c = getClip();
  return c ? c->who() : clip.id();
}

const char* ClipEntry::getName() const {
  MoClip* c = getClip();
  const char* n = c ? c->getName(0) : nullptr;
  return n ? n : "";
}

const char* ClipEntry::getDescription() const {
  MoClip* c = getClip();
  return c ? c->getDescription() : nullptr;
}

long ClipEntry::getCreationDate() const {
  MoClip* c = getClip();
  return c ? c->getCreationDate() : 0;
}

Slate* ClipEntry::getSlate() const { return segment ? segment->slate : nullptr; }

void ClipEntry::rename(const char* text, int) {
  if (MoClip* c = getClip()) c->rename(text);
  if (segment) segment->name = text;
  touch();
}

// The caller must expect null for an entry without inputs.
ArchiveEntryIterator* ClipEntry::getChildren() const { return nbInputs > 0 ? new ClipIterator(this) : nullptr; }

int ClipEntry::remove() {
  for (int32_t i = 0; i < nbTracks; ++i) tracks[i]->remove();
  for (int32_t i = 0; i < nbInputs; ++i) inputs[i]->remove();
  if (segment) {
    // The pointer is cleared so that the destructor does not release the segment a second time.
    segment->unrefArchive();
    segment = nullptr;
  }
  return 0;
}

void ClipEntry::reportMissing(const char* what) const {
  setError(ERROR_NO_CLIP, "CLIP %s %s.", getDisplayName(), what);
  poWarning("%s", errorStr);
}

// Sources are saved first, even when this entry already has its segment or its clip is missing.
void ClipEntry::save(ArchiveCache& cache) {
  for (int32_t i = 0; i < nbInputs; ++i) inputs[i]->save(cache);
  for (int32_t i = 0; i < nbTracks; ++i) tracks[i]->save(cache);
  if (segment) return;
  if (!getClip()) return reportMissing("IS MISSING: NOT SAVED");
  // A clip that is the input of two edits has two entries: the first makes the segment and puts it
  // in the cache, the second finds it here by identity, so the frames are stored once.
  if (ArchiveSeg* found = cache.find(getId())) {
    segment = found;
    segment->ref();
    return;
  }
  ArchiveSeg* made = createSegment();
  if (!made) return reportMissing("CANNOT BE STORED");
  segment = made;
  cache.put(segment);
  segment->ref();
}

void ClipEntry::loadSelected(ArchiveCache& cache) {
  if (selected) setSelectedFlag(1, 0);
  // Inputs are visited even when this entry is not selected, since one of them may be selected by
  // itself.
  for (int32_t i = 0; i < nbInputs; ++i) inputs[i]->loadSelected(cache);
  if (!selected) return;
  for (int32_t i = 0; i < nbTracks; ++i) {
    // Tracks are not children, so they are flagged here; without the flag their own call would
    // return before loading anything.
    tracks[i]->setSelectedFlag(1, 0);
    tracks[i]->loadSelected(cache);
  }
  if (!getClip()) return reportMissing("IS MISSING: NOT LOADED");
  // A clip still on the desktop needs no stored frames, so this test comes before the one for a
  // missing segment.
  if (onDesktop()) return;
  if (!segment) return reportMissing("HAS NO STORED FRAMES: NOT LOADED");
  cache.put(segment);
}

void ClipEntry::restoreSelected(int reel, int position, int third) {
  if (selected) setSelectedFlag(1, 0);
  // Sources of a selected clip go to the hidden reel, while those of an unselected one keep the
  // requested reel. Restoring to reel 2, a selected edit lands on 2 and its inputs are hidden; if
  // just one input is selected, that input lands on 2.
  for (int32_t i = 0; i < nbInputs; ++i) inputs[i]->restoreSelected(selected ? ReelHidden : reel, position, third);
  if (!selected) return;
  for (int32_t i = 0; i < nbTracks; ++i) {
    tracks[i]->setSelectedFlag(1, 0);
    tracks[i]->restoreSelected(ReelHidden, position, third);
  }
  MoClip* c = getClip();
  if (!c) return reportMissing("IS MISSING: NOT RESTORED");
  if (reel < 0 || reel >= ReelCount) {
    // A reel number no reel has (handed down from a file's structure): as for a reel entry,
    // the clip goes onto the first reel.
    setError(ERROR_ARCHIVE, "REEL %d DOES NOT EXIST: CLIPS RESTORED ON REEL 0.", reel);
    poWarning("%s", errorStr);
    reel = 0;
  }
  if (!onDesktop()) {
    if (!segment) return reportMissing("HAS NO STORED FRAMES: NOT RESTORED");
    restoreFromSegment(reel, position, third);
    return;
  }
  // A clip already on the desktop and wanted merely as a source stays where it is, rather than
  // vanishing from its reel.
  if (reel == ReelHidden) return;
  c->move(short(reel), short(position));
  if (centerClip) c->center(0);
}

void ClipEntry::copySelected(CollectionEntry& target, int shareSegments) {
  // The copy takes all sources along, so the search stops here; going on would add a selected
  // input a second time.
  if (selected) {
    target.addChild(duplicate(DUP_DEEP, shareSegments));
    return;
  }
  for (int32_t i = 0; i < nbInputs; ++i) inputs[i]->copySelected(target, shareSegments);
}

// The order of the fields is the file format: base part, segment, counted inputs, counted tracks,
// clip. read() must take them in the same order.
PbError ClipEntry::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdArchiveEntry);
    ArchiveEntry::write(base);
  }
  out.put(segment);
  out << int(nbInputs);
  for (int32_t i = 0; i < nbInputs; ++i) out.put(inputs[i]);
  out << int(nbTracks);
  for (int32_t i = 0; i < nbTracks; ++i) out.put(tracks[i]);
  clip.save(out, 1);
  return 0;
}

PbError ClipEntry::read(PoInput& in) {
  poClassRead(in, *this);
  ArchiveSeg* seg = nullptr;
  in >> seg;
  if (segment) segment->unref();
  segment = seg;
  for (int32_t i = 0; i < nbInputs; ++i) inputs[i]->unref();
  for (int32_t i = 0; i < nbTracks; ++i) tracks[i]->unref();
  free(inputs);
  free(tracks);
  // Cleared before reading, so that if the inputs fail and the tracks are never read, the
  // destructor still finds a null array and a zero count.
  inputs = tracks = nullptr;
  nbInputs = nbTracks = 0;
  bool ok = readClipSlots(in, this, nbInputs, inputs) && readClipSlots(in, this, nbTracks, tracks);
  if (!ok) return 1;
  in >> clip;
  return 0;
}

PoBase* createClipEntry() { return new ClipEntry; }
// The qualified call bypasses virtual dispatch: for an object of a derived class it reads just the
// ClipEntry part.
PbError readClipEntry(PoInput& in, PoBase* obj) { return static_cast<ClipEntry*>(obj)->ClipEntry::read(in); }
PoClass ClipEntry::ignitor(ClassIdClipEntry, "ClipEntry", createClipEntry, readClipEntry, ClassIdClipEntry);
