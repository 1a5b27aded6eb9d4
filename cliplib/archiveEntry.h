// The entries that describe what an archive holds: a tree with a catalog at its root,
// collections (partitions, desktops, reels) inside and clip entries at the leaves. This is
// the base class every entry shares (parent link, comment, selection with a cached summary of
// the children's selection, the browser's expanded flag, traversal, the catalog sort order
// and the last entry error) and the abstract iterator over an entry's children.
#pragma once

#include <cstdint>

#include "model/po_container.h"

class ArchiveCache;
class ArchiveEntry;
class CollectionEntry;
class Slate;

class ArchiveEntryIterator {
 public:
  virtual ~ArchiveEntryIterator() = default;
  // The next child, or null at the end. No reference is taken.
  virtual ArchiveEntry* getNext() = 0;
};

class ArchiveEntry : public PoBase {
 public:
  enum TravTypes { TRAV_ALL = 0, TRAV_EXPANDED = 1 };
  enum DuplicationModes { DUP_SHALLOW = 0, DUP_DEEP = 1 };
  enum SelectionStates { SEL_ALL = 1, SEL_SOME = 2, SEL_NONE = 3 };
  // Entry error codes: an archive failure, an aborted transfer, and a clip that an entry
  // names but that cannot be found or rebuilt (the entry is skipped).
  enum Errors { ERROR_NONE = 0, ERROR_ARCHIVE = 7, ERROR_ABORTED = 11, ERROR_NO_CLIP = 12 };
  using TravFunction = void (*)(ArchiveEntry* entry, void* data, int depth);

  explicit ArchiveEntry(const char* comment = nullptr);
  // Takes the comment and the expanded flag; no parent, not selected.
  ArchiveEntry(const ArchiveEntry& o);
  ArchiveEntry& operator=(const ArchiveEntry&) = delete;
  ~ArchiveEntry() override;

  int whatIs() const override { return ClassIdArchiveEntry; }
  bool isA(int id) const override { return id == ClassIdArchiveEntry || PoBase::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  // The operations every entry answers, in this order.
  virtual ArchiveEntry* duplicate(DuplicationModes mode, int shareSegments);
  virtual const char* getDisplayClassName() const { return "Entry"; }
  virtual PbUId getId() const { return who(); }
  virtual const char* getName() const { return nullptr; }
  virtual const char* getDescription() const { return nullptr; }
  virtual long getCreationDate() const { return 0; }
  virtual Slate* getSlate() const { return nullptr; }
  virtual const char* getDefaultName() const { return ""; }
  virtual void rename(const char*, int) {}
  virtual uint8_t getColor() const { return 53; }
  virtual const char* getComment() const { return comment.text(); }
  // A new iterator that the caller deletes, or null when there are no children.
  virtual ArchiveEntryIterator* getChildren() const { return nullptr; }
  virtual int remove() { return 0; }
  virtual void save(ArchiveCache&) {}
  virtual void loadSelected(ArchiveCache&) {}
  virtual void restoreSelected(int, int, int) {}
  virtual void copySelected(CollectionEntry&, int) {}

  // The name, or "<untitled>" when it is null or empty.
  const char* getDisplayName() const;
  // Sets the flag of this entry and, unless thisOnly, of its whole subtree; the cached
  // summaries of this entry and its ancestors are cleared.
  void setSelectedFlag(int state, int thisOnly);
  int getChildrenSelectionState() const;
  int getChildrenSelectionColor() const;
  // Depth first, parents before children; TRAV_EXPANDED descends only below expanded entries.
  void traverse(TravTypes kind, TravFunction fn, void* data, int depth);

  // qsort order of a catalog's children: class id descending, name, newer first, identity.
  static int sortByType(const void* a, const void* b);
  static void toggleSelectedState(ArchiveEntry* entry, void* data, int depth);
  static int setError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
  static int archiveError(int status);

  ArchiveEntry* parent = nullptr;  // not counted
  PoString comment;
  int32_t selected = 0;
  int32_t expanded = 0;
  mutable int32_t childSelectionState = 0;  // 0: not computed

  static int error;
  static char errorStr[200];
  static const char* const MSG_ERR_ABORT;
  static PoClass ignitor;
};

PoBase* createArchiveEntry();
PbError readArchiveEntry(PoInput& in, PoBase* obj);
