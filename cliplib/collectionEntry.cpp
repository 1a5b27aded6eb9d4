/*
 * Keeps a growable array of child entries, holding one reference on each child, and passes most
 * operations down to the children, so a call on one node reaches the whole tree below it. Adding
 * or removing a child renews the node's identity, creation date and dirty state through stampId,
 * so an identity stands for one set of contents. Records are written as the base part, the own
 * fields, the child count and then the children, and are read back in that order. Selective
 * copying builds a partial tree under a target and gives a node its old identity back only when
 * nothing was left out.
 */
#include "cliplib/collectionEntry.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "model/clip_desktop.h"
#include "model/po_stream.h"

namespace {

// The smallest record a child slot can take: its tag and length.
constexpr int64_t SlotBytes = 8;

// Rounds the wanted count up to a whole number of steps: with a step of 1024, 1025 entries give
// room for 2048. It never shrinks, and the array may move, so callers must store the returned
// pointer.
ArchiveEntry** grow(ArchiveEntry** slots, int32_t& capacity, int32_t n, int32_t step) {
  if (capacity >= n) return slots;
  int32_t want = (n + step - 1) / step * step;
  auto* p = static_cast<ArchiveEntry**>(realloc(slots, size_t(want) * sizeof(ArchiveEntry*)));
  if (!p) poFatal("out of memory for %d entries", int(want));
  capacity = want;
  return p;
}

}  // namespace

bool ReadEntrySlots(PoInput& in, int32_t& n, ArchiveEntry**& slots, int32_t& capacity, int32_t step) {
  int stored = 0;
  in >> stored;
  n = 0;
  // With 80 bytes left, a count of 10 passes and 11 is refused. n is already 0 here, so the caller
  // is left with an empty list.
  if (stored < 0 || int64_t(stored) * SlotBytes > in.remaining()) {
    in.corruptRecord("an entry whose child count is beyond its record");
    return false;
  }
  slots = grow(slots, capacity, stored, step);
  for (int i = 0; i < stored; ++i) {
    ArchiveEntry* child = nullptr;
    in >> child;
    if (child) slots[n++] = child;
  }
  return true;
}

CollectionEntry::CollectionEntry(const char* n, const char* d, const char* c)
    : ArchiveEntry(c), name(n), description(d), creationDate(int32_t(time(nullptr))) {}

CollectionEntry::CollectionEntry(const CollectionEntry& o, DuplicationModes mode, int shareSegments)
    : ArchiveEntry(o), id(o.id), name(o.name.text()), description(o.description.text()),
      creationDate(o.creationDate) {
  // A deep copy keeps the identity and date taken above, since its contents are the same.
  if (mode != DUP_DEEP) {
    stampId();
    return;
  }
  allocEntries(o.nbEntries);
  for (int32_t i = 0; i < o.nbEntries; ++i) {
    ArchiveEntry* copy = o.entries[i]->duplicate(DUP_DEEP, shareSegments);
    copy->ref();
    copy->parent = this;
    entries[nbEntries++] = copy;
  }
}

CollectionEntry::~CollectionEntry() {
  for (int32_t i = 0; i < nbEntries; ++i)
    if (entries[i]) entries[i]->unref();
  free(entries);
}

// A change deep in the tree makes every collection above it dirty too, without the child having to
// tell its parent.
bool CollectionEntry::isDirty() const {
  if (PoBase::isDirty()) return true;
  for (int32_t i = 0; i < nbEntries; ++i)
    if (entries[i]->isDirty()) return true;
  return false;
}

void CollectionEntry::reset() {
  PoBase::reset();
  for (int32_t i = 0; i < nbEntries; ++i) entries[i]->reset();
}

PbError CollectionEntry::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdArchiveEntry);
    ArchiveEntry::write(base);
  }
  out << id << name << description << long(creationDate) << int(nbEntries);
  for (int32_t i = 0; i < nbEntries; ++i) out.put(entries[i]);
  return 0;
}

PbError CollectionEntry::read(PoInput& in) {
  poClassRead(in, *this);
  long date = creationDate;
  in >> id >> name >> description >> date;
  creationDate = int32_t(date);
  // The old children are let go first, but the array and its capacity stay for ReadEntrySlots to
  // reuse.
  for (int32_t i = 0; i < nbEntries; ++i) entries[i]->unref();
  nbEntries = 0;
  bool ok = ReadEntrySlots(in, nbEntries, entries, capacity, Step);
  for (int32_t i = 0; i < nbEntries; ++i) entries[i]->parent = this;
  return ok ? 0 : 1;
}

ArchiveEntry* CollectionEntry::duplicate(DuplicationModes mode, int shareSegments) {
  return new CollectionEntry(*this, mode, shareSegments);
}

void CollectionEntry::rename(const char* text, int) {
  name = text;
  touch();
}

ArchiveEntryIterator* CollectionEntry::getChildren() const {
  return nbEntries == 0 ? nullptr : new CollectionIterator(this);
}

CollectionIterator* CollectionEntry::getChildren(int cls, const char* childName) const {
  return new CollectionIterator(this, cls, childName);
}

// The children stay in their slots; only removeChild empties one.
int CollectionEntry::remove() {
  for (int32_t i = 0; i < nbEntries; ++i) entries[i]->remove();
  return 0;
}

void CollectionEntry::save(ArchiveCache& cache) {
  for (int32_t i = 0; i < nbEntries; ++i) entries[i]->save(cache);
}

void CollectionEntry::loadSelected(ArchiveCache& cache) {
  for (int32_t i = 0; i < nbEntries; ++i) entries[i]->loadSelected(cache);
}

void CollectionEntry::restoreSelected(int reel, int position, int third) {
  for (int32_t i = 0; i < nbEntries; ++i) entries[i]->restoreSelected(reel, position, third);
}

void CollectionEntry::copySelected(CollectionEntry& target, int shareSegments) {
  // An unselected node leaves no copy of itself: its selected descendants go straight into the
  // target.
  if (!selected) {
    for (int32_t i = 0; i < nbEntries; ++i) entries[i]->copySelected(target, shareSegments);
    return;
  }
  if (getChildrenSelectionState() == SEL_NONE) return;
  auto* copy = static_cast<CollectionEntry*>(duplicate(DUP_SHALLOW, shareSegments));
  copy->ref();
  for (int32_t i = 0; i < nbEntries; ++i) {
    ArchiveEntry* child = entries[i];
    // A nested collection with selected contents is selected too, otherwise its children would
    // land flat in this copy.
    if (child->isA(ClassIdCollectionEntry) && child->getChildrenSelectionState() != SEL_NONE)
      child->setSelectedFlag(1, 1);
    child->copySelected(*copy, shareSegments);
  }
  copy->pack();
  // Each addChild gave the copy a new identity, so the old one can only be put back now. If 2 of 3
  // children were copied, the new identity stays.
  bool complete = copy->nbEntries == nbEntries;
  for (int32_t i = 0; complete && i < nbEntries; ++i) complete = copy->entries[i]->getId() == entries[i]->getId();
  if (complete) {
    copy->id = id;
    copy->creationDate = creationDate;
  }
  target.addChild(copy);
  // The target holds its own reference by now.
  copy->unref();
}

int CollectionEntry::addChild(ArchiveEntry* child) {
  CLIP_ASSERT(child, "child", "collectionEntry");
  child->ref();
  allocEntries(nbEntries + 1);
  child->parent = this;
  entries[nbEntries++] = child;
  stampId();
  return 0;
}

int CollectionEntry::removeChild(int childIndex) {
  CLIP_ASSERT(childIndex >= 0, "childIndex >= 0", "collectionEntry");
  CLIP_ASSERT(childIndex < nbEntries, "childIndex < nbEntries", "collectionEntry");
  ArchiveEntry* child = entries[childIndex];
  // This must come before unref, which may delete the child.
  child->remove();
  child->unref();
  entries[childIndex] = nullptr;
  pack();
  stampId();
  return 0;
}

void CollectionEntry::pack() {
  int32_t n = 0;
  for (int32_t i = 0; i < nbEntries; ++i)
    if (entries[i]) entries[n++] = entries[i];
  nbEntries = n;
}

ArchiveEntry* CollectionEntry::getChild(const PbUId& childId) const {
  for (int32_t i = 0; i < nbEntries; ++i)
    if (entries[i]->getId() == childId) return entries[i];
  return nullptr;
}

void CollectionEntry::stampId() {
  id = PbUId();
  creationDate = int32_t(time(nullptr));
  touch();
}

void CollectionEntry::allocEntries(int32_t n) { entries = grow(entries, capacity, n, Step); }

void CollectionEntry::sort(ArchiveEntry* entry, void*, int) {
  if (entry->isA(ClassIdCollectionEntry)) static_cast<CollectionEntry*>(entry)->sort();
}

// The filter works only with both a class and a name; a class alone yields every child. Removing
// the child just returned makes the next one slip past the index.
ArchiveEntry* CollectionIterator::getNext() {
  const char* want = nameFilter.text();
  if (classFilter != -1 && want && *want) {
    while (index < collection->nbEntries) {
      ArchiveEntry* child = collection->entries[index];
      const char* n = child->getName();
      if (child->isA(classFilter) && n && strcmp(n, want) == 0) break;
      ++index;
    }
  }
  if (index >= collection->nbEntries) return nullptr;
  return collection->entries[index++];
}

PoBase* createCollectionEntry() { return new CollectionEntry; }
// The qualified call reads just the collection part, even when the object is of a derived class.
PbError readCollectionEntry(PoInput& in, PoBase* obj) {
  return static_cast<CollectionEntry*>(obj)->CollectionEntry::read(in);
}
PoClass CollectionEntry::ignitor(ClassIdCollectionEntry, "CollectionEntry", createCollectionEntry,
                                 readCollectionEntry, ClassIdCollectionEntry);
