/*
 * Holds the selection, traversal, ordering and error state that archive entries share. Tree
 * operations reach children through getChildren, which returns null here until a derived entry
 * overrides it. A selection change travels down through those iterators, while cached summaries
 * are dropped upwards along the parent links and computed again at the next query.
 */
#include "cliplib/archiveEntry.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cliplib/archive.h"
#include "model/clip_desktop.h"
#include "model/po_stream.h"

int ArchiveEntry::error = 0;
char ArchiveEntry::errorStr[200] = "";
const char* const ArchiveEntry::MSG_ERR_ABORT = "PROCESS ABORTED.";

ArchiveEntry::ArchiveEntry(const char* text) : comment(text) {}

ArchiveEntry::ArchiveEntry(const ArchiveEntry& o) : PoBase(o), comment(o.comment.text()), expanded(o.expanded) {}

ArchiveEntry::~ArchiveEntry() = default;

PbError ArchiveEntry::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdPoBase);
    PoBase::write(base);
  }
  // The inner PoOutput is destroyed before these fields go out. read takes comment, selected and
  // expanded in the same order, so both must change together.
  out << comment << int(selected) << int(expanded);
  return 0;
}

PbError ArchiveEntry::read(PoInput& in) {
  poClassRead(in, *this);
  int s = selected, e = expanded;
  in >> comment >> s >> e;
  selected = s;
  expanded = e;
  // The summary is not stored with the entry; 0 makes the next query compute it from the flags
  // just read.
  childSelectionState = 0;
  return 0;
}

ArchiveEntry* ArchiveEntry::duplicate(DuplicationModes, int) {
  ClipAssertFail("0", "archiveEntry", 144);
}

const char* ArchiveEntry::getDisplayName() const {
  const char* n = getName();
  return n && *n ? n : "<untitled>";
}

void ArchiveEntry::setSelectedFlag(int state, int thisOnly) {
  selected = state;
  // Each ancestor's summary may depend on this flag, so the caches are cleared up to the root even
  // when thisOnly is set.
  for (ArchiveEntry* e = this; e; e = e->parent) e->childSelectionState = 0;
  if (thisOnly) return;
  ArchiveEntryIterator* it = getChildren();
  if (!it) return;
  while (ArchiveEntry* child = it->getNext()) child->setSelectedFlag(state, 0);
  delete it;
}

int ArchiveEntry::getChildrenSelectionState() const {
  if (childSelectionState != 0) return childSelectionState;
  ArchiveEntryIterator* it = getChildren();
  int state;
  if (!it) {
    state = selected ? SEL_ALL : SEL_NONE;
  } else {
    bool some = false, someNot = false;
    // The walk ends as soon as both answers are yes. A selected leaf followed by an unselected one
    // sets some, then someNot, giving SEL_SOME. An iterator without children leaves both false,
    // giving SEL_NONE.
    while (!(some && someNot)) {
      ArchiveEntry* child = it->getNext();
      if (!child) break;
      if (!some) some = child->selected || child->getChildrenSelectionState() != SEL_NONE;
      if (!someNot) someNot = !child->selected || child->getChildrenSelectionState() != SEL_ALL;
    }
    delete it;
    state = !some ? SEL_NONE : someNot ? SEL_SOME : SEL_ALL;
  }
  childSelectionState = state;
  return state;
}

int ArchiveEntry::getChildrenSelectionColor() const {
  switch (getChildrenSelectionState()) {
    case SEL_ALL: return 50;
    case SEL_SOME: return 51;
    case SEL_NONE: return 52;
    default: return 0;
  }
}

void ArchiveEntry::traverse(TravTypes kind, TravFunction fn, void* data, int depth) {
  fn(this, data, depth);
  if (kind == TRAV_EXPANDED && !expanded) return;
  ArchiveEntryIterator* it = getChildren();
  if (!it) return;
  while (ArchiveEntry* child = it->getNext()) child->traverse(kind, fn, data, depth + 1);
  delete it;
}

int ArchiveEntry::sortByType(const void* pa, const void* pb) {
  const ArchiveEntry* a = *static_cast<ArchiveEntry* const*>(pa);
  const ArchiveEntry* b = *static_cast<ArchiveEntry* const*>(pb);
  int ca = a->whatIs(), cb = b->whatIs();
  if (ca != cb) return ca > cb ? -1 : 1;
  const char* na = a->getName();
  const char* nb = b->getName();
  int byName = strcmp(na ? na : "", nb ? nb : "");
  if (byName != 0) return byName;
  long da = a->getCreationDate(), db = b->getCreationDate();
  if (da != db) return da > db ? -1 : 1;
  // The identity settles the last tie, because qsort is not stable and may swap entries that
  // compare equal.
  return a->getId().cmp(b->getId());
}

void ArchiveEntry::toggleSelectedState(ArchiveEntry* entry, void*, int) {
  // Only this entry's flag changes, because traverse visits the children itself. Setting the
  // subtree too would turn a child of an unselected parent to 1, and its own visit would then turn
  // it back to 0.
  entry->setSelectedFlag(entry->selected <= 0 ? 1 : 0, 1);
}

int ArchiveEntry::setError(int code, const char* format, ...) {
  error = code;
  va_list ap;
  va_start(ap, format);
  vsnprintf(errorStr, sizeof errorStr, format, ap);
  va_end(ap);
  return code;
}

int ArchiveEntry::archiveError(int status) {
  if (status == 0) return setError(ERROR_NONE, "%s", "");
  if (status == Archive::STATUS_ABORTED) return setError(ERROR_ABORTED, "%s", MSG_ERR_ABORT);
  return setError(ERROR_ARCHIVE, "%s", "");
}

PoBase* createArchiveEntry() { return new ArchiveEntry; }
PbError readArchiveEntry(PoInput& in, PoBase* obj) { return static_cast<ArchiveEntry*>(obj)->ArchiveEntry::read(in); }
PoClass ArchiveEntry::ignitor(ClassIdArchiveEntry, "ArchiveEntry", createArchiveEntry, readArchiveEntry,
                              ClassIdArchiveEntry);
