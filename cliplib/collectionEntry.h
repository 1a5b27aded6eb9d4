// The entries that hold other entries: the inner nodes of an archive's entry tree, and the
// base of the reel, desktop, partition and catalog entries. A collection has an identity of
// its own, renewed whenever its contents change. Its iterator can be filtered by class and
// name.
#pragma once

#include "cliplib/archiveEntry.h"

class CollectionIterator;

class CollectionEntry : public ArchiveEntry {
 public:
  static constexpr int32_t Step = 1024;  // child slots are allocated in steps of this many

  explicit CollectionEntry(const char* name = nullptr, const char* description = nullptr,
                           const char* comment = nullptr);
  // DUP_DEEP copies every child; any other mode copies no child and takes a fresh identity.
  CollectionEntry(const CollectionEntry& o, DuplicationModes mode, int shareSegments);
  ~CollectionEntry() override;

  bool isDirty() const override;
  void reset() override;
  int whatIs() const override { return ClassIdCollectionEntry; }
  bool isA(int cls) const override { return cls == ClassIdCollectionEntry || ArchiveEntry::isA(cls); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  ArchiveEntry* duplicate(DuplicationModes mode, int shareSegments) override;
  PbUId getId() const override { return id; }
  const char* getName() const override { return name.text(); }
  const char* getDescription() const override { return description.text(); }
  long getCreationDate() const override { return creationDate; }
  void rename(const char* text, int outside) override;
  ArchiveEntryIterator* getChildren() const override;
  int remove() override;
  void save(ArchiveCache& cache) override;
  void loadSelected(ArchiveCache& cache) override;
  void restoreSelected(int reel, int position, int third) override;
  void copySelected(CollectionEntry& target, int shareSegments) override;

  virtual int addChild(ArchiveEntry* child);
  virtual int removeChild(int childIndex);
  virtual void sort() {}
  // Closes the gaps of emptied slots, keeping the order.
  virtual void pack();

  ArchiveEntry* getChild(const PbUId& childId) const;
  // Filtered: only children of class cls named name, when both are given.
  CollectionIterator* getChildren(int cls, const char* childName) const;
  void stampId();
  void allocEntries(int32_t n);
  // A traverse callback: sorts every collection met.
  static void sort(ArchiveEntry* entry, void* data, int depth);

  int32_t getNbEntries() const { return nbEntries; }
  int32_t getCapacity() const { return capacity; }
  ArchiveEntry* getEntry(int32_t i) const { return i >= 0 && i < nbEntries ? entries[i] : nullptr; }

  static PoClass ignitor;

  PbUId id;
  PoString name;
  PoString description;
  int32_t creationDate;
  int32_t nbEntries = 0;
  int32_t capacity = 0;
  ArchiveEntry** entries = nullptr;  // realloc'd, one reference on each child
};

class CollectionIterator : public ArchiveEntryIterator {
 public:
  explicit CollectionIterator(const CollectionEntry* collection, int cls = -1, const char* childName = nullptr)
      : collection(collection), classFilter(cls), nameFilter(childName) {}
  ArchiveEntry* getNext() override;

 private:
  const CollectionEntry* collection;
  int32_t index = 0;
  int32_t classFilter;
  PoString nameFilter;
};

PoBase* createCollectionEntry();
PbError readCollectionEntry(PoInput& in, PoBase* obj);
// Reads the child count and the child slots of a collection, clip inputs or tracks: the count
// is checked against what remains of the record before any room is made, and children that
// read back as null (or as something that is not an entry) are left out, so the returned
// array holds exactly `n` entries, each with one reference.
bool ReadEntrySlots(PoInput& in, int32_t& n, ArchiveEntry**& slots, int32_t& capacity, int32_t step);
