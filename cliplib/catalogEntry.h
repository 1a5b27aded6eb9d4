// The root of every archive's entry tree and the entry that packs a whole partition. The
// catalog mirrors its archive's texts, is the only entry that sorts its children, lists a
// clip once however often it is added, and owns the browser's display state of the archive.
// A partition entry holds the current desktop and deep copies of library catalogs.
#pragma once

#include "cliplib/collectionEntry.h"

class Archive;
class DisplayManager;

class CatalogEntry : public CollectionEntry {
 public:
  explicit CatalogEntry(Archive* archive = nullptr);
  // No archive and no display.
  CatalogEntry(const CatalogEntry& o, DuplicationModes mode, int shareSegments);
  ~CatalogEntry() override;

  int whatIs() const override { return ClassIdCatalogEntry; }
  bool isA(int cls) const override { return cls == ClassIdCatalogEntry || CollectionEntry::isA(cls); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  ArchiveEntry* duplicate(DuplicationModes mode, int shareSegments) override;
  const char* getDisplayClassName() const override { return description.text(); }
  uint8_t getColor() const override { return 57; }
  void rename(const char* text, int outside) override;
  void restoreSelected(int reel, int position, int third) override;
  int addChild(ArchiveEntry* child) override;
  void sort() override;
  using CollectionEntry::sort;

  // Binds the catalog to an archive and takes over its name, texts and creation date.
  void catalogOf(Archive* a);
  // The catalog's display, made and laid out on first use.
  DisplayManager* getDisplay();
  Archive* getArchive() const { return archive; }

  static PoClass ignitor;

 private:
  void attach(DisplayManager* d);

  Archive* archive = nullptr;         // not owned
  DisplayManager* display = nullptr;  // one reference
};

class PartitionEntry : public CollectionEntry {
 public:
  // The current desktop as first child.
  PartitionEntry(const char* name, const char* comment);
  PartitionEntry() : CollectionEntry(nullptr, "Partition", nullptr) {}
  PartitionEntry(const PartitionEntry& o, DuplicationModes mode, int shareSegments)
      : CollectionEntry(o, mode, shareSegments) {}
  ~PartitionEntry() override;

  int whatIs() const override { return ClassIdPartitionEntry; }
  bool isA(int cls) const override { return cls == ClassIdPartitionEntry || CollectionEntry::isA(cls); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  ArchiveEntry* duplicate(DuplicationModes mode, int shareSegments) override;
  const char* getDisplayClassName() const override { return "Partition"; }
  uint8_t getColor() const override { return 58; }

  // Adds a deep copy of a library's catalog that shares no stored segment.
  void addLibrary(CatalogEntry* catalog);

  static PoClass ignitor;
};

PoBase* createCatalogEntry();
PbError readCatalogEntry(PoInput& in, PoBase* obj);
PoBase* createPartitionEntry();
PbError readPartitionEntry(PoInput& in, PoBase* obj);
