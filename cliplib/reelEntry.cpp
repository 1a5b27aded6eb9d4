/*
 * Captures desktop reels as trees of entries, streams them, and puts them back. A desktop entry
 * builds one reel entry for each reel that has clips, and each reel entry builds its clip entries
 * from the live Clip and Reel tables. On restore the desktop entry passes -1 to its reel entries,
 * which makes each return to the reel it came from. Descriptions contain the number of children,
 * so they are rebuilt after a step that may change it.
 */
#include "cliplib/reelEntry.h"

#include <cstdio>

#include "cliplib/clipEntry.h"
#include "desktop/desktop.h"
#include "model/po_stream.h"

namespace {

// Keeps at most 64 characters, or fewer if the Name array is smaller; null gives an empty name.
void setReelName(int reel, const char* text) {
  std::snprintf(Reel[reel].Name, sizeof Reel[reel].Name, "%.64s", text ? text : "");
}

bool reelExists(int reel) { return reel >= 0 && reel < ReelCount; }

}  // namespace

ReelEntry::ReelEntry(int number, const char* comment) : CollectionEntry(nullptr, nullptr, comment), reelNo(number) {
  CLIP_ASSERT(number >= 0, "reelNo >= 0", "reelEntry");
  CLIP_ASSERT(number < ReelCount, "reelNo < ReelCount", "reelEntry");
  // Slots without a record or a soft clip are skipped, as are clips for which no entry could be
  // created, so the entry may hold fewer children than ClipCount.
  for (int16_t i = 0; i < Reel[number].ClipCount; ++i) {
    ClipRecord* rec = Clip[number][i];
    if (!rec || !rec->SoftClip) continue;
    if (ClipEntry* e = ClipEntry::create(rec->SoftClip, nullptr)) addChild(e);
  }
  scroll = Reel[number].Scroll;
  name = Reel[number].Name;
  computeDescription();
}

ReelEntry::~ReelEntry() = default;

void ReelEntry::computeDescription() {
  char text[64];
  // Gives "Reel - 1 Clip" and "Reel - 3 Clips"; an empty reel reads "Reel - 0 Clip".
  std::snprintf(text, sizeof text, "Reel - %d Clip%s", int(nbEntries), nbEntries >= 2 ? "s" : "");
  description = text;
}

void ReelEntry::pack() {
  CollectionEntry::pack();
  computeDescription();
}

ArchiveEntry* ReelEntry::duplicate(DuplicationModes mode, int shareSegments) {
  return new ReelEntry(*this, mode, shareSegments);
}

void ReelEntry::rename(const char* text, int outside) {
  CollectionEntry::rename(text, outside);
  // The live reel is renamed too when `outside` is set, but not for an entry without a valid reel,
  // such as a default-built one with reelNo -1.
  if (outside && reelExists(reelNo)) setReelName(reelNo, text);
}

// With -1 the clips go to the entry's own reel, and if the entry is itself selected its scroll
// offset is restored too. With reelNo 4 and just some children selected, those go to reel 4 and
// its name and scroll stay as they are.
void ReelEntry::restoreSelected(int reel, int position, int third) {
  bool wholeReel = false;
  if (reel == -1) {
    wholeReel = selected != 0;
    reel = reelNo;
  }
  if (!reelExists(reel)) {
    // A reel number from a damaged record: the clips go onto the first reel.
    setError(ERROR_ARCHIVE, "REEL %d DOES NOT EXIST: CLIPS RESTORED ON REEL 0.", reel);
    poWarning("%s", errorStr);
    reel = 0;
    wholeReel = false;
  }
  int saved = ClipEntry::centerClip;
  // centerClip is shared by all clip entries, so it is switched off just for this restore and then
  // put back. The saved scroll is set after the clips are in place.
  if (wholeReel) ClipEntry::centerClip = 0;
  if (selected) setReelName(reel, name.text());
  CollectionEntry::restoreSelected(reel, position, third);
  ClipEntry::centerClip = saved;
  if (wholeReel) {
    Reel[reel].Scroll = scroll;
    ReelDisplayDirty(int16_t(reel));
  }
}

PbError ReelEntry::write(PoOutput& out) {
  {
    // The inner scope ends the nested output before the reel's own fields are written; read takes
    // them in the same order, number and then scroll.
    PoOutput base(out, ClassIdCollectionEntry);
    CollectionEntry::write(base);
  }
  out << int(reelNo) << long(scroll);
  return 0;
}

PbError ReelEntry::read(PoInput& in) {
  poClassRead(in, *this);
  // The locals have the types that write streams, int and long, whatever the width of the members.
  int r = reelNo;
  long s = scroll;
  in >> r >> s;
  reelNo = r;
  scroll = int32_t(s);
  computeDescription();
  return 0;
}

DesktopEntry::DesktopEntry(const char* comment) : CollectionEntry("Desktop", nullptr, comment) {
  if (comment) {
    // Goes from the highest reel down and leaves out empty ones: with clips on reels 0 and 2, the
    // entry for 2 is added first.
    for (int reel = ReelDesktopCount - 1; reel >= 0; --reel)
      if (Reel[reel].ClipCount > 0) addChild(new ReelEntry(reel, nullptr));
    name = getDesktopName();
  }
  computeDescription();
}

DesktopEntry::~DesktopEntry() = default;

void DesktopEntry::computeDescription() {
  char text[64];
  std::snprintf(text, sizeof text, "Desktop - %d Reel%s", int(nbEntries), nbEntries >= 2 ? "s" : "");
  description = text;
}

void DesktopEntry::pack() {
  CollectionEntry::pack();
  computeDescription();
}

ArchiveEntry* DesktopEntry::duplicate(DuplicationModes mode, int shareSegments) {
  return new DesktopEntry(*this, mode, shareSegments);
}

void DesktopEntry::rename(const char* text, int outside) {
  CollectionEntry::rename(text, outside);
  if (outside) renameDesktop(text);
}

void DesktopEntry::restoreSelected(int reel, int position, int third) {
  // Reels return to their own places only if the desktop entry itself is selected and the target
  // is not the hidden reel. Otherwise the base class restores the selected children to the given
  // reel.
  if (reel != ReelHidden && selected) {
    renameDesktop(name.text());
    // -1 sends a reel entry back to its own reel; no other entry knows it, so any other
    // child (which only a file made elsewhere holds) goes to the given reel.
    for (int32_t i = 0; i < nbEntries; ++i)
      entries[i]->restoreSelected(entries[i]->isA(ClassIdReelEntry) ? -1 : reel, position, third);
  } else {
    CollectionEntry::restoreSelected(reel, position, third);
  }
}

// A desktop entry has no fields of its own, so the collection part is the whole record.
PbError DesktopEntry::write(PoOutput& out) {
  PoOutput base(out, ClassIdCollectionEntry);
  return CollectionEntry::write(base);
}

PbError DesktopEntry::read(PoInput& in) {
  poClassRead(in, *this);
  computeDescription();
  return 0;
}

PoBase* createReelEntry() { return new ReelEntry; }
// The creator supplies an empty object and this fills it; the qualified call runs this class's
// read without virtual dispatch.
PbError readReelEntry(PoInput& in, PoBase* obj) { return static_cast<ReelEntry*>(obj)->ReelEntry::read(in); }
PoClass ReelEntry::ignitor(ClassIdReelEntry, "ReelEntry", createReelEntry, readReelEntry, ClassIdReelEntry);
PoBase* createDesktopEntry() { return new DesktopEntry; }
PbError readDesktopEntry(PoInput& in, PoBase* obj) { return static_cast<DesktopEntry*>(obj)->DesktopEntry::read(in); }
PoClass DesktopEntry::ignitor(ClassIdDesktopEntry, "DesktopEntry", createDesktopEntry, readDesktopEntry,
                              ClassIdDesktopEntry);
