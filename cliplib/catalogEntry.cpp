/*
 * Ties the catalog tree to its archive and its display, and builds the partition entry that packs
 * catalogs together. catalogOf copies the archive's texts once; after that, rename passes a new
 * name on to the archive. Changes of display go through attach, which keeps the reference and the
 * display's link back to the catalog in step. A duplicate has neither archive nor display, so
 * renaming a copy inside a partition leaves the library's archive alone.
 */
#include "cliplib/catalogEntry.h"

#include <cstdlib>

#include "cliplib/archive.h"
#include "cliplib/displayManager.h"
#include "cliplib/reelEntry.h"
#include "model/clip_desktop.h"
#include "model/po_stream.h"

CatalogEntry::CatalogEntry(Archive* a) : CollectionEntry() { catalogOf(a); }

CatalogEntry::CatalogEntry(const CatalogEntry& o, DuplicationModes mode, int shareSegments)
    : CollectionEntry(o, mode, shareSegments) {}

CatalogEntry::~CatalogEntry() { attach(nullptr); }

void CatalogEntry::attach(DisplayManager* d) {
  // The new display is referenced before the old one is released, so attaching the display already
  // held cannot drop its last reference.
  if (d) d->ref();
  if (display) {
    display->displayOf(nullptr);
    display->unref();
  }
  display = d;
  if (display) {
    display->displayOf(this);
    display->refresh();
  }
}

void CatalogEntry::catalogOf(Archive* a) {
  archive = a;
  if (!a) return;
  name = a->getName();
  description = a->getDescription();
  comment = a->getComment();
  creationDate = int32_t(a->getCreationDate());
}

DisplayManager* CatalogEntry::getDisplay() {
  if (!display) attach(new DisplayManager);
  return display;
}

void CatalogEntry::rename(const char* text, int outside) {
  CollectionEntry::rename(text, outside);
  if (archive) archive->rename(text);
}

void CatalogEntry::restoreSelected(int reel, int position, int third) {
  // A selected catalog that sits inside another entry passes ReelHidden down whatever reel was
  // asked for; a root catalog, having no parent, passes the reel through unchanged.
  CollectionEntry::restoreSelected(selected && parent ? ReelHidden : reel, position, third);
}

int CatalogEntry::addChild(ArchiveEntry* child) {
  CLIP_ASSERT(child, "child", "catalogEntry");
  // Duplicates are found by id: a second entry with an id already listed is not stored, and the
  // caller gets 0.
  if (getChild(child->getId())) return 0;
  return CollectionEntry::addChild(child);
}

void CatalogEntry::sort() {
  if (nbEntries > 1) qsort(entries, size_t(nbEntries), sizeof(ArchiveEntry*), ArchiveEntry::sortByType);
}

ArchiveEntry* CatalogEntry::duplicate(DuplicationModes mode, int shareSegments) {
  return new CatalogEntry(*this, mode, shareSegments);
}

PbError CatalogEntry::write(PoOutput& out) {
  {
    // The inner scope destroys the base stream before the display goes to the outer one; read
    // takes the two parts in the same order.
    PoOutput base(out, ClassIdCollectionEntry);
    CollectionEntry::write(base);
  }
  out.put(display);
  return 0;
}

PbError CatalogEntry::read(PoInput& in) {
  poClassRead(in, *this);
  DisplayManager* d = nullptr;
  in >> d;
  attach(d);
  if (d) d->unref();  // attach took its own
  return 0;
}

PartitionEntry::PartitionEntry(const char* n, const char* comment) : CollectionEntry(n, "Partition", comment) {
  // The default constructor, which createPartitionEntry uses, leaves this desktop out, so a
  // partition about to be read starts empty.
  addChild(new DesktopEntry(""));
}

PartitionEntry::~PartitionEntry() = default;

void PartitionEntry::addLibrary(CatalogEntry* catalog) { addChild(catalog->duplicate(DUP_DEEP, 0)); }

ArchiveEntry* PartitionEntry::duplicate(DuplicationModes mode, int shareSegments) {
  return new PartitionEntry(*this, mode, shareSegments);
}

PbError PartitionEntry::write(PoOutput& out) {
  PoOutput base(out, ClassIdCollectionEntry);
  return CollectionEntry::write(base);
}

PbError PartitionEntry::read(PoInput& in) { return poClassRead(in, *this); }

PoBase* createCatalogEntry() { return new CatalogEntry; }
PbError readCatalogEntry(PoInput& in, PoBase* obj) { return static_cast<CatalogEntry*>(obj)->CatalogEntry::read(in); }
PoClass CatalogEntry::ignitor(ClassIdCatalogEntry, "CatalogEntry", createCatalogEntry, readCatalogEntry,
                              ClassIdCatalogEntry);
PoBase* createPartitionEntry() { return new PartitionEntry; }
PbError readPartitionEntry(PoInput& in, PoBase* obj) {
  return static_cast<PartitionEntry*>(obj)->PartitionEntry::read(in);
}
PoClass PartitionEntry::ignitor(ClassIdPartitionEntry, "PartitionEntry", createPartitionEntry, readPartitionEntry,
                                ClassIdPartitionEntry);
