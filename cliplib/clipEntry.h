// The entry of one clip object: the clip itself (held by identity), the stored segment that
// holds its frames or samples in the archive, and the entries of its input clips and audio
// tracks, so an edited clip is mirrored with all its sources. Only the inputs are children
// (traversal, selection, the browser); the tracks are the entry's own business. The video
// and audio entries make and rebuild the segments.
#pragma once

#include "cliplib/archiveEntry.h"
#include "model/mo_clip.h"

class ArchiveSeg;

class ClipEntry : public ArchiveEntry {
 public:
  // A video clip gives a VideoEntry, an audio clip an AudioEntry, any other clip null.
  static ClipEntry* create(MoClip* clip, const char* comment);

  // A null clip gives an entry without clip, inputs or tracks.
  explicit ClipEntry(MoClip* clip = nullptr, const char* comment = nullptr);
  // Inputs and tracks are always copied whole; the segment is shared when shareSegments.
  ClipEntry(const ClipEntry& o, DuplicationModes mode, int shareSegments);
  ~ClipEntry() override;

  int whatIs() const override { return ClassIdClipEntry; }
  bool isA(int cls) const override { return cls == ClassIdClipEntry || ArchiveEntry::isA(cls); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  const char* getDisplayClassName() const override { return "Clip"; }
  PbUId getId() const override;
  const char* getName() const override;
  const char* getDescription() const override;
  long getCreationDate() const override;
  Slate* getSlate() const override;
  const char* getDefaultName() const override { return MoClip::getDefaultName(); }
  void rename(const char* text, int outside) override;
  uint8_t getColor() const override { return nbInputs > 0 ? 54 : 53; }
  ArchiveEntryIterator* getChildren() const override;
  int remove() override;
  void save(ArchiveCache& cache) override;
  void loadSelected(ArchiveCache& cache) override;
  void restoreSelected(int reel, int position, int third) override;
  void copySelected(CollectionEntry& target, int shareSegments) override;

  virtual ArchiveSeg* createSegment() { return nullptr; }
  virtual void restoreFromSegment(int, int, int) {}

  // The clip the pointer resolves to, or null: an entry read from a damaged archive may name
  // a clip that exists nowhere; such an entry stays in the tree but is never used.
  MoClip* getClip() const;
  // True when the clip has a desktop record (reel 18 counts).
  bool onDesktop() const;
  int32_t getNbInputs() const { return nbInputs; }
  int32_t getNbTracks() const { return nbTracks; }
  ClipEntry* getInput(int32_t i) const { return i >= 0 && i < nbInputs ? inputs[i] : nullptr; }
  ClipEntry* getTrack(int32_t i) const { return i >= 0 && i < nbTracks ? tracks[i] : nullptr; }

  static int centerClip;  // non-zero: a restored clip is centred on its reel
  static PoClass ignitor;

  mutable MoClipPointer clip;
  ArchiveSeg* segment = nullptr;  // one reference
  int32_t nbInputs = 0;
  int32_t nbTracks = 0;
  ClipEntry** inputs = nullptr;  // one reference each
  ClipEntry** tracks = nullptr;

 protected:
  // Reports a clip that cannot be saved or restored; the entry is skipped.
  void reportMissing(const char* what) const;
};

class ClipIterator : public ArchiveEntryIterator {
 public:
  explicit ClipIterator(const ClipEntry* entry) : entry(entry) {}
  ArchiveEntry* getNext() override { return index < entry->nbInputs ? entry->inputs[index++] : nullptr; }

 private:
  const ClipEntry* entry;
  int32_t index = 0;
};

PoBase* createClipEntry();
PbError readClipEntry(PoInput& in, PoBase* obj);
