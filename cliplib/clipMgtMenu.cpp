/*
 * Carries out the clip-management menus: choosing a device or library, saving, loading, removing,
 * renaming and finding clips, and drawing and scrolling the entry list. The table at the end ties
 * row names to handlers, which read the picked row's value through PickFunction and the picked
 * item's through PickItem. A row that opens a page selects a context into ClipMgtCurrentContext,
 * and the later rows of that page work on it. An entry being saved waits in ClipMgtPendingEntry
 * between the name edit and the write. A clip library reaches its file when its context is closed,
 * so the status of that closing is part of the result.
 */
#include "cliplib/clipMgtMenu.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cliplib/archiveManager.h"
#include "cliplib/catalogEntry.h"
#include "cliplib/clipEntry.h"
#include "cliplib/clipSeg.h"
#include "cliplib/clipServer.h"
#include "cliplib/cliplib.h"
#include "cliplib/displayManager.h"
#include "cliplib/reelEntry.h"
#include "cliplib/slate.h"
#include "desktop/desktop.h"
#include "base/error.h"
#include "base/home.h"
#include "base/library_path.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"

namespace {

int defaultConfirm(const char* text) {
  displayMsg("%s", text);
  return MenuCheckConfirm(nullptr);
}
void defaultModal(const char* text, int32_t* answer) {
  displayMsg("%s", text);
  // Answered or abandoned, the question leaves the message box, unless another message has
  // taken its place meanwhile.
  struct ClearQuestion {
    // Copied from the buffer and not from text, because displayMsg may have cut it. The destructor
    // also runs when MenuCheckModal raises an error.
    std::string asked = MessageBuffer;
    ~ClearQuestion() {
      if (asked == MessageBuffer) MessageClear();
    }
  } clear;
  MenuCheckModal(answer);
}
int defaultPick(int16_t mask, int16_t flags) { return ClipSelect(mask, flags) != nullptr; }

void fileDeviceChosen(char* name);
void tapeDeviceChosen(char* name);

char FileDeviceDirectory[LibraryPathSize] = "/";
char TapeDeviceDirectory[LibraryPathSize] = "/dev";
int LibraryTitlesBuiltFor = -1;  // the library count the registered titles were built for

}  // namespace

// By default the hooks lead to the real menu, pointer and keyboard. videoTapeOffered stays null,
// which deviceIndexDisplay takes as no video tape.
ClipMgtMenuInteraction::ClipMgtMenuInteraction()
    : confirm(defaultConfirm), modal(defaultModal), pick(defaultPick), waitRelease(PointerWaitOff), absorb(absorbClipFiles), videoTapeOffered(nullptr), keys(KeyboardCheckStatus) {}
ClipMgtMenuInteraction ClipMgtInteraction;

// Holds one reference of its own, taken by clipMgtBeginSave and given back by clipMgtDropPending.
ArchiveEntry* ClipMgtPendingEntry = nullptr;
// The entry whose name is being edited. No reference is taken; clipMgtRenameEntry sets it back to
// null once the entry has its new name.
ArchiveEntry* ClipMgtRenameTarget = nullptr;
// Set to ANSWER_NONE before a question is asked and filled by addOption with the value of the
// picked item, so ANSWER_NONE afterwards means that no option was picked.
int32_t ClipMgtAnswer = ANSWER_NONE;
// Reel and position are the destination of the next load: loadFrom sets them and
// loadOnDesktopProcess reads them later. Position -1 goes with a reel named by the row's item and
// not by a pick.
int16_t ClipMgtLoadReel = 0;
int16_t ClipMgtLoadPosition = -1;
int32_t ClipMgtDeviceIndex = 0;
// Turns a position in the device popup into a device kind. The two differ: position 1 is the tape,
// whose kind is 2. deviceIndexDisplay fills it again when it builds the popup.
int32_t ClipMgtDeviceKinds[3] = {ClipMgtContext::KIND_FILE, ClipMgtContext::KIND_TAPE, ClipMgtContext::KIND_VTR};
int32_t ClipMgtDeviceKindCount = 0;
// The items that were given a popup of library names, remembered so that clipMgtDropLibraryTitles
// can clear them all when the table of libraries changes.
std::vector<MenuItemRecord*> ClipMgtLibraryTitleItems;
int32_t ClipMgtAddOrReplaceOn = 0, ClipMgtSaveOn = 0, ClipMgtProjectSelectionMenuOn = 0;
int32_t ClipMgtDisplayMode = 1;
// Their addresses are what counts: rows of the entry list carry them as data, and redrawColumns
// hands them to MenuUpdate to redraw those two columns.
int32_t ClipMgtSelectionKey = 0, ClipMgtOpenedKey = 0;

char ClipMgtNameEditText[ClipMgtFieldSize] = "";
// One field serves both the name of a save and a rename, so whoever opens it first points Change
// at clipMgtSaveNamed or clipMgtRenameEntry.
TextFieldRecord ClipMgtNameEditField = {ClipMgtNameEditText, ClipMgtFieldSize, 0, clipMgtSaveNamed};
char ClipMgtFindText[ClipMgtFieldSize] = "";
TextFieldRecord ClipMgtFindField = {ClipMgtFindText, ClipMgtFieldSize, 0, clipMgtFindAndShow};
char ClipMgtNewLibraryText[ClipMgtFieldSize] = "";
TextFieldRecord ClipMgtNewLibraryField = {ClipMgtNewLibraryText, ClipMgtFieldSize, 0, clipMgtNewLibraryName};
char ClipMgtArchiveNameText[ClipMgtFieldSize] = "";
TextFieldRecord ClipMgtArchiveNameField = {ClipMgtArchiveNameText, ClipMgtFieldSize, 0, nullptr};
char ClipMgtArchiveCommentText[ClipMgtCommentSize] = "";
TextFieldRecord ClipMgtArchiveCommentField = {ClipMgtArchiveCommentText, ClipMgtCommentSize, 0, nullptr};
LibraryDescriptor ClipMgtFileDeviceLibrary = {{ClipMgtFileDevicePath, ClipMgtNameSize, 0, fileDeviceChosen},
                                              FileDeviceDirectory, ""};
LibraryDescriptor ClipMgtTapeDeviceLibrary = {{ClipMgtTapeDevicePath, ClipMgtNameSize, 0, tapeDeviceChosen},
                                              TapeDeviceDirectory, ""};
NumericRecord ClipMgtAutoSaveNumeric = {{ClipMgtAutoSaveDefault}, {0}, {ClipMgtAutoSaveMax}, 1.0f};
NumericRecord ClipMgtCapacityOtherNumeric = {{100}, {100}, {350000}, 100.0f};
NumericRecord ClipMgtVtrLengthNumeric = {{34}, {6}, {208}, 1.0f};

// ---- Contexts and catalogues -----------------------------------------------------------------
ClipMgtContext& clipMgtContextOf(int32_t n) {
  // The numbers are the values of the rows in the table below: library rows carry 0 and archive
  // rows 1, which falls into the default case.
  switch (n) {
    case 0: return ClipMgtLibraryContext;
    case 2: return ClipMgtDesktopContext;
    default: return ClipMgtArchiveContext;
  }
}

namespace {

ClipMgtContext& current() { return *ClipMgtCurrentContext; }
// The value in the picked row's table entry, which the handlers use as a context number. With no
// picked row it is 0, the library.
int32_t rowInteger() { return PickFunction ? PickFunction->Value : 0; }
int32_t itemNumber() { return PickItem ? PickItem->OwnValue : 0; }
CatalogEntry* catalogOf(ClipMgtContext& c) { return c.archiveManager ? c.archiveManager->getCatalog() : nullptr; }

// The values the value rows edit follow the clip-management settings they stand for.
void syncValues() {
  ClipMgtAutoSaveNumeric.Value = clipMgtGetAutoSaveDelay();
  ClipMgtCapacityOtherNumeric.Value = ClipMgtTapeDeviceCapacityOther;
  ClipMgtVtrLengthNumeric.Value = ClipMgtVtrDeviceLength;
}

void redraw() {
  CursorChange(0);
  MenuDisplay();
  CursorChange(1);
}

// Runs f; whatever it raises, the pending entry is dropped first unless it waits for a new
// name.
bool keepPending = false;
// Only the error path drops the entry here. On a normal return f must have dropped it itself.
// keepPending is shared, so it is cleared on entry and again before the error goes on; a value
// left over would protect the wrong entry.
template <class F>
void withPending(F f) {
  keepPending = false;
  try {
    f();
  } catch (const ErrorUnwind&) {
    if (!keepPending) clipMgtDropPending();
    keepPending = false;
    throw;
  }
}

// Both "REEL" and "reel" give "Reel", and null gives an empty text. The casts matter because a
// negative char passed to tolower or toupper is undefined.
std::string capitalised(const char* className) {
  std::string s = className ? className : "";
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (!s.empty()) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

// The iterator goes with the walk however it ends: a visit may raise an error.
void walk(ArchiveEntry* entry, void (*fn)(ArchiveEntry*, void*), void* data) {
  // Visits the direct children only; a visitor that wants to go deeper calls walk on the child
  // itself. An entry that gives no iterator counts as having no children.
  const std::unique_ptr<ArchiveEntryIterator> it(entry->getChildren());
  if (!it) return;
  while (ArchiveEntry* child = it->getNext()) fn(child, data);
}

}  // namespace

void clipMgtSelectContext(int32_t n) {
  // Nothing is opened or closed here: the context left keeps its device, and the new one may have
  // none yet. The shown display mode changes only when the new context already has a display.
  ClipMgtCurrentContext = &clipMgtContextOf(n);
  if (ClipMgtCurrentContext->display) ClipMgtDisplayMode = ClipMgtCurrentContext->display->getDisplayMode();
}

void clipMgtShowCatalog(ClipMgtContext& context, int sort) {
  if (checkDisplay(context, ClipMgtDisplayMode) != 0) return;
  CatalogEntry* catalog = catalogOf(context);
  if (!catalog) return;
  // The selection starts empty because the remove, keep, load and copy rows act on these flags.
  // One left from an earlier page would be acted on without the user having picked it.
  catalog->setSelectedFlag(0, 0);
  catalog->expanded = 1;
  if (sort) catalog->sort();
  // Comes after the expanded flag and the sorting, since the list is laid out from both.
  context.display->refresh();
  ClipMgtProjectSelectionMenuOn =
      context.deviceKind == ClipMgtContext::KIND_LIBRARY || context.deviceKind == ClipMgtContext::KIND_DESKTOP;
}

void clipMgtDropPending() {
  // May be called with nothing pending, and twice in a row: the save's failure paths drop the
  // entry first, and withPending then drops again on the way out.
  if (ClipMgtPendingEntry) ClipMgtPendingEntry->unref();
  ClipMgtPendingEntry = nullptr;
}

void clipMgtDropLibraryTitles() {
  for (MenuItemRecord* item : ClipMgtLibraryTitleItems) MenuClearPopup(item);
  ClipMgtLibraryTitleItems.clear();
  // No library count equals -1, so the next draw or pick of a selection item builds its titles
  // anew.
  LibraryTitlesBuiltFor = -1;
}

// ---- Building and saving entries -------------------------------------------------------------
namespace {

std::string hostName() {
  char host[256] = "";
  if (gethostname(host, sizeof host) != 0) host[0] = '\0';
  // gethostname need not end a cut name with a zero byte, so one is put there. The result is then
  // held to 64 characters.
  host[sizeof host - 1] = '\0';
  return std::string(host).substr(0, 64);
}

std::string lastComponent(const char* path) {
  std::string p = path ? path : "";
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // "/a/clips/" gives "clips" and a name without a slash is returned as it is. A lone "/" keeps
  // its slash in the loop above and gives an empty text, as null does.
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The library's catalogue restored onto reel 18, so that its clips exist in memory.
CatalogEntry* restoredCatalog() {
  if (checkCatalog(ClipMgtLibraryContext) != 0) return nullptr;
  ArchiveManager* manager = ClipMgtLibraryContext.archiveManager;
  CatalogEntry* catalog = manager->getCatalog();
  if (!catalog) return nullptr;
  // restoreSelected works on the selected flags, so the whole catalogue is flagged first. The
  // catalogue returned is the one held by the library context; callers copy or attach what they
  // need before they close it.
  catalog->setSelectedFlag(1, 0);
  VkStatus status = manager->restoreSelected(ReelHidden, -1, 0);
  if (!status.success) jumpError("%s", status.message.text());
  return catalog;
}

}  // namespace

// Returns the entry without a reference for the caller, who takes one or hands it to
// clipMgtBeginSave, which does. Null means there is nothing to save: no clip, a reel outside 0 to
// ReelCount - 1, or a library that could not be opened.
ArchiveEntry* clipMgtCreateEntry(int kind, MoClip* clip, int reel) {
  switch (kind) {
    case SAVE_CLIP: return clip ? ClipEntry::create(clip, nullptr) : nullptr;
    case SAVE_REEL: return reel >= 0 && reel < ReelCount ? new ReelEntry(reel, nullptr) : nullptr;
    case SAVE_DESKTOP: return new DesktopEntry("");
    case SAVE_LIBRARY: {
      CursorChange(0);
      CatalogEntry* catalog = restoredCatalog();
      if (!catalog) return nullptr;
      // The copy is deep because the library context, with the catalogue copied from, is closed
      // just below while the copy lives on until it is saved.
      auto* copy = static_cast<CollectionEntry*>(catalog->duplicate(ArchiveEntry::DUP_DEEP, 0));
      copy->stampId();
      resetFastDevice(ClipMgtLibraryContext);
      return copy;
    }
    case SAVE_PARTITION: {
      const std::string name = hostName() + " : " + lastComponent(ClipDirectory);
      auto* partition = new PartitionEntry(name.c_str(), nullptr);
      // A reference of its own lets the error path get rid of the half-filled partition with
      // unref. On success unrefNoDelete gives that reference back without deleting an entry that
      // nobody else holds yet.
      partition->ref();
      const int kept = ClipMgtCurrentLibrary;
      CursorChange(0);
      try {
        for (int i = 0; i < ClipMgtNbLibraries; ++i) {
          // checkDevice keeps a device that is already open, so the context must be closed before
          // the index moves to another library, or the same library would be read twice. With
          // library 0 current, step 0 may go on with the open device and step 1 closes it.
          if (i != ClipMgtCurrentLibrary) resetDevice(ClipMgtLibraryContext);
          ClipMgtCurrentLibrary = i;
          if (CatalogEntry* catalog = restoredCatalog()) partition->addLibrary(catalog);
          resetFastDevice(ClipMgtLibraryContext);
        }
      } catch (const ErrorUnwind&) {
        // The context is closed before the old index comes back, so that no device of the library
        // just visited stays open under the number of another.
        resetDevice(ClipMgtLibraryContext);
        ClipMgtCurrentLibrary = kept;
        partition->unref();
        throw;
      }
      resetDevice(ClipMgtLibraryContext);
      ClipMgtCurrentLibrary = kept;
      partition->unrefNoDelete();
      return partition;
    }
    default: return nullptr;
  }
}

// The first half of a save. It holds the entry, opens the name edit and returns; clipMgtSaveNamed,
// set as the field's Change, does the rest once a name is entered. An earlier save still waiting
// for its name is dropped, even when the new entry is null and the row ends in ErrorAbort.
void clipMgtBeginSave(ArchiveEntry* entry) {
  clipMgtDropPending();
  if (!entry) ErrorAbort();
  ClipMgtPendingEntry = entry;
  entry->ref();
  ClipMgtNameEditField.Change = clipMgtSaveNamed;
  // The entry's own name is proposed, or its default name when it has none, or an empty text when
  // it has neither.
  const char* name = entry->getName();
  if (!name || !*name) name = entry->getDefaultName();
  snprintf(ClipMgtNameEditText, sizeof ClipMgtNameEditText, "%s", name ? name : "");
  KeyboardEditInitNoClear(&ClipMgtNameEditField, nullptr);
  CursorChange(1);
  PushMenuByName("ClipMgtSaveNameEdit");
  MenuDisplay();
}

// The second half of a save: it renames the entry, looks for a namesake, asks what to do about it,
// adds the entry and closes a fast device. The pending entry is dropped on the ways out, except
// when the user asks for another name.
void clipMgtSaveNamed(char* name) {
  ArchiveEntry* entry = ClipMgtPendingEntry;
  if (!entry) return;
  withPending([&] {
    entry->rename(name ? name : "", 1);
    PushMenu(-1);
    MenuDisplay();
    LibraryOverwriteConfirmAborted = 1;
    const std::string className = capitalised(entry->getDisplayClassName());
    ClipMgtContext& context = current();
    if (checkCatalog(context) != 0) {
      clipMgtDropPending();
      return;
    }
    ArchiveManager* manager = context.archiveManager;
    CatalogEntry* catalog = manager->getCatalog();
    const char* entryName = entry->getName();
    // An entry whose id is already in this catalogue, or that has no name, is not checked. A
    // namesake has to be of the same class, so a clip and a reel may share a name without a
    // question.
    if (catalog && !catalog->getChild(entry->getId()) && entryName && *entryName) {
      CollectionIterator* same = catalog->getChildren(entry->whatIs(), entryName);
      const bool exists = same && same->getNext();
      delete same;
      if (exists) {
        ClipMgtAnswer = ANSWER_NONE;
        ClipMgtAddOrReplaceOn = 1;
        MenuDisplay();
        char text[ClipMgtMsgBufferSize];
        snprintf(text, sizeof text, "%s %s already exists.", className.c_str(), entry->getDisplayName());
        ClipMgtInteraction.modal(text, &ClipMgtAnswer);
        ClipMgtAddOrReplaceOn = 0;
        MenuDisplay();
        switch (ClipMgtAnswer) {
          case ANSWER_NONE:
            clipMgtDropPending();
            resetFastDevice(context);
            return;
          case ANSWER_REPLACE: {
            // The flags are cleared first so that removeSelected takes out nothing but the
            // namesakes. All of them are flagged, not just the first one found, so several entries
            // of that name are replaced by one.
            catalog->setSelectedFlag(0, 0);
            CollectionIterator* it = catalog->getChildren(entry->whatIs(), entryName);
            while (ArchiveEntry* e = it->getNext()) e->setSelectedFlag(1, 0);
            delete it;
            VkStatus status = manager->removeSelected();
            // The list shown of this catalogue is bound to the entries just taken out: it is
            // laid out again before anything can draw or pick it.
            if (context.display) context.display->refresh();
            if (!status.success) jumpError("%s", status.message.text());
            break;
          }
          case ANSWER_RENAME:
            // ErrorAbort unwinds through withPending, which would drop the entry, and the entry
            // must still be there when the next name is entered. The field keeps its Change, so
            // that name comes back to clipMgtSaveNamed and is checked again.
            keepPending = true;
            KeyboardEditInitNoClear(&ClipMgtNameEditField, nullptr);
            PushMenuByName("ClipMgtSaveNameEdit");
            MenuDisplay();
            ErrorAbort();
          // ANSWER_ADD comes this way: the entry goes in beside its namesakes and nothing is
          // removed.
          default: break;
        }
      }
    }
    CursorChange(0);
    VkStatus status = manager->add(entry);
    if (!status.success) {
      // Dropped and closed here because jumpError does not return. The second drop in withPending
      // then finds nothing pending.
      clipMgtDropPending();
      resetFastDevice(context);
      jumpError("%s", status.message.text());
    }
    // A list shown of this catalogue gets the saved entry's line.
    if (context.display) context.display->refresh();
    CursorChange(1);
    // Formatted before the drop, which may delete the entry whose name it shows. It is put on
    // screen only after the closing below has succeeded.
    char text[ClipMgtMsgBufferSize];
    snprintf(text, sizeof text, "%s %s successfully saved.", className.c_str(), entry->getDisplayName());
    clipMgtDropPending();
    // A library's entry reaches its file with the catalogue: saved only once that is written.
    const VkStatus committed = resetFastDevice(context);
    if (!committed.success) jumpError("%s", committed.message.text());
    MessageBackground(-1, ClipMgtMessageNumber, text);
  });
}

namespace {

// Clip and reel are standing modes: choosing one only changes what later saves take. The other
// modes act at once: they ask, start the save on a yes, and put the row back to the standing mode
// whatever the answer.
void saveModeChanged(ClipMgtContext& context) {
  // The row's own context takes the save, whichever page was used last.
  clipMgtSelectContext(&context == &ClipMgtLibraryContext ? 0 : 1);
  const int mode = context.saveMode;
  if (mode == SAVE_CLIP || mode == SAVE_REEL) {
    context.standingSaveMode = mode;
    MenuDisplay();
    return;
  }
  // Made before the question, which shows its class. The reference taken here is given back on the
  // ways out below; after clipMgtBeginSave the pending reference keeps the entry alive.
  ArchiveEntry* entry = clipMgtCreateEntry(mode, nullptr, -1);
  if (entry) entry->ref();
  ClipMgtSaveOn = 1;
  MenuDisplay();
  char text[ClipMgtMsgBufferSize];
  std::string kind = entry ? entry->getDisplayClassName() : "";
  for (char& c : kind) c = char(std::tolower(static_cast<unsigned char>(c)));
  snprintf(text, sizeof text, "Save current %s?", kind.c_str());
  ClipMgtAnswer = ANSWER_NONE;
  try {
    ClipMgtInteraction.modal(text, &ClipMgtAnswer);
  } catch (const ErrorUnwind&) {
    // An abandoned question must leave the row as an answered one does, with the buttons hidden
    // and the standing mode back, before the error goes on.
    ClipMgtSaveOn = 0;
    context.saveMode = context.standingSaveMode;
    if (entry) entry->unref();
    throw;
  }
  ClipMgtSaveOn = 0;
  CursorChange(1);
  context.saveMode = context.standingSaveMode;
  if (ClipMgtAnswer == ANSWER_ADD && entry) {
    clipMgtBeginSave(entry);
    entry->unref();
    ErrorAbort();
  }
  if (entry) entry->unref();
  MenuClearStatus();
  MenuDisplay();
  ErrorAbort();
}

void saveModeArchiving() { saveModeChanged(ClipMgtArchiveContext); }
void saveModeLibrary() { saveModeChanged(ClipMgtLibraryContext); }

void savePicked() {
  clipMgtSelectContext(rowInteger());
  ClipMgtContext& context = current();
  context.saveMode = context.standingSaveMode;
  if (!ClipMgtInteraction.pick(1, 10) || !FrontClipPtr) ErrorAbort();
  // Both the clip and its reel are passed, and clipMgtCreateEntry takes the one that the save mode
  // asks for.
  clipMgtBeginSave(clipMgtCreateEntry(context.saveMode, FrontClipPtr->SoftClip, FrontReel));
}

void saveReel() {
  clipMgtSelectContext(rowInteger());
  // A number outside the reels gives a null entry, which clipMgtBeginSave turns into an abort.
  clipMgtBeginSave(clipMgtCreateEntry(SAVE_REEL, nullptr, itemNumber()));
}

void saveDesktop() {
  clipMgtSelectContext(rowInteger());
  clipMgtBeginSave(clipMgtCreateEntry(SAVE_DESKTOP, nullptr, -1));
}

void saveNameAbort() {
  clipMgtDropPending();
  KeyboardEditAbort();
}

void addOption() { ClipMgtAnswer = itemNumber(); }

// What the page changed in a clip library reaches its file here.
void closeCurrentIfFast() {
  const VkStatus status = resetFastDevice(current());
  if (!status.success) jumpError("%s", status.message.text());
}

void saveFromLibrary() {
  clipMgtSelectContext(0);
  clipMgtShowCatalog(ClipMgtLibraryContext, 1);
}

// Both devices closed when fast, then the status raised when it failed.
void finishCopy(const VkStatus& copied, bool previousMenu) {
  const VkStatus archive = resetFastDevice(ClipMgtArchiveContext);
  const VkStatus library = resetFastDevice(ClipMgtLibraryContext);
  // Both contexts are closed before anything is raised, since jumpError does not return. When
  // several steps failed, the copy's status is raised first, then the archive's, then the
  // library's.
  const VkStatus& status = !copied.success ? copied : !archive.success ? archive : library;
  if (!status.success) {
    if (previousMenu) PushMenu(-1);
    jumpError("%s", status.message.text());
  }
  CursorChange(1);
  if (previousMenu) {
    PushMenu(-1);
    MenuDisplay();
  }
}

void saveFromLibraryProcess() {
  CursorChange(0);
  ClipMgtInteraction.waitRelease();
  // The archive may be opened here, but the library must still be open from its page: the
  // selection lives in the flags of its loaded catalogue, so a freshly opened one would have
  // nothing selected to copy.
  if (checkCatalog(ClipMgtArchiveContext) != 0 || !ClipMgtLibraryContext.archiveManager) return;
  finishCopy(ClipMgtLibraryContext.archiveManager->copySelected(*ClipMgtArchiveContext.archiveManager), false);
}

// ---- Loading ---------------------------------------------------------------------------------
void absorbInto(const char* path) {
  if (ClipMgtInteraction.absorb && path) ClipMgtInteraction.absorb(path);
}

void loadFrom() {
  const int32_t n = rowInteger();
  clipMgtSelectContext(n);
  // On a library row an item value other than -1 names the reel directly: value 3 gives reel 3
  // with position -1. Value -1, or a row of another context, asks the user to pick a place on the
  // desktop.
  if (n == 0 && itemNumber() != -1) {
    ClipMgtLoadReel = int16_t(itemNumber());
    ClipMgtLoadPosition = -1;
  } else {
    if (!ClipMgtInteraction.pick(32, 6)) ErrorAbort();
    ClipMgtLoadReel = DestinationReel;
    ClipMgtLoadPosition = DestinationClip;
  }
  CursorChange(0);
  if (&current() == &ClipMgtLibraryContext) absorbInto(clipMgtLibraryPath());
  clipMgtShowCatalog(current(), 1);
}
void normalCursor() { CursorChange(1); }

// Adapts clipMgtLoadClear to the visitor that walk expects; data points to the reel number, which
// stays the same at all depths.
void loadClearVisit(ArchiveEntry* entry, void* data) { clipMgtLoadClear(entry, *static_cast<int*>(data)); }

// The library a library catalogue's name stands for, or -1 (-2 for a name that cleans to
// nothing).
// A catalogue's name as a library's name is made from it.
std::string cleanedName(const char* name) {
  // A copy is cleaned because clipMgtCleanName works in place and the catalogue must keep its
  // name.
  char clean[ClipMgtNameSize];
  snprintf(clean, sizeof clean, "%s", name ? name : "");
  clipMgtCleanName(clean);
  return clean;
}

int libraryNamed(const char* name) {
  const std::string clean = cleanedName(name);
  return clean.empty() ? -2 : clipMgtFindLibrary(clean.c_str());
}

// True when the entry lies in the catalogue the library context holds.
bool heldByLibraryContext(const ArchiveEntry* entry) {
  const CatalogEntry* held = catalogOf(ClipMgtLibraryContext);
  // Climbs from the entry to its ancestors. With no catalogue in the library context the answer is
  // false at once.
  for (const ArchiveEntry* e = entry; e && held; e = e->parent)
    if (e == held) return true;
  return false;
}

// The clip library of the name of a library catalogue found inside the catalogue being
// loaded; the current library index is put back when it is closed. From an archive, the
// library context opens it (clipMgtOpenLibrary). From a library, the library context holds
// the catalogue being walked, so the named library gets a context of its own and that
// catalogue stays open.
class NamedLibrary {
 public:
  // Both values are settled at construction, so that close acts on the same context as open did
  // and puts back the index that was current before.
  explicit NamedLibrary(const ArchiveEntry* entry)
      : fromLibrary(heldByLibraryContext(entry)), kept(ClipMgtCurrentLibrary) {}
  // Covers the ways out that skip close, such as an error. After an explicit close it finds
  // nothing left to write. A destructor cannot hand on the status of the write, so callers that
  // want it call close themselves.
  ~NamedLibrary() { close(); }
  NamedLibrary(const NamedLibrary&) = delete;
  NamedLibrary& operator=(const NamedLibrary&) = delete;

  ArchiveManager* open(const char* name) {
    if (!fromLibrary) return clipMgtOpenLibrary(name);
    const std::string clean = cleanedName(name);
    if (clean.empty()) return nullptr;
    int index = clipMgtFindLibrary(clean.c_str());
    if (index == kept) jumpError("CANNOT LOAD CLIP LIBRARY %s INTO ITSELF.", clean.c_str());
    // An unknown name makes a new library at the end of the table: with 4 libraries it becomes
    // index 4. A full table gives null, which the callers have to handle.
    if (index < 0) {
      if (ClipMgtNbLibraries >= ClipMgtMaxLibraries) return nullptr;
      clipMgtAddLibrary(clean.c_str());
      index = ClipMgtNbLibraries - 1;
    }
    own.deviceKind = ClipMgtContext::KIND_LIBRARY;
    own.getName = clipMgtLibraryPath;
    own.onCreate = clipMgtFormatLibrary;
    own.message = ClipMgtLibraryContext.message;
    // Its path, and the name a new file is formatted with, are those of the current library.
    ClipMgtCurrentLibrary = index;
    try {
      checkCatalog(own);
    } catch (const ErrorUnwind&) {
      ClipMgtCurrentLibrary = kept;
      throw;
    }
    // The index is needed only while the device opens, since the path comes from it. It goes back
    // at once because the catalogue being walked belongs to the library it stood for.
    ClipMgtCurrentLibrary = kept;
    return own.archiveManager;
  }

  // Writes the library back and closes it; the status of the write.
  VkStatus close() {
    const VkStatus status = resetDevice(fromLibrary ? own : ClipMgtLibraryContext);
    ClipMgtCurrentLibrary = kept;
    return status;
  }

 private:
  const bool fromLibrary;
  const int kept;
  ClipMgtContext own;
};

// Loading from a library, a selected catalogue inside it that names that same library is
// refused before anything changes: clearing the library would take the entries to load, and
// they would be copied into the library they come from.
void refuseLoadIntoItself(ArchiveEntry* entry, void*) {
  // The parent test leaves out the catalogue at the top, which is the source itself. A selected
  // catalogue further down ends the descent there, because it is loaded as a whole.
  if (entry->selected && entry->parent && entry->isA(ClassIdCatalogEntry)) {
    if (libraryNamed(entry->getName()) == ClipMgtCurrentLibrary)
      jumpError("CANNOT LOAD CLIP LIBRARY %s INTO ITSELF.", entry->getDisplayName());
    return;
  }
  walk(entry, refuseLoadIntoItself, nullptr);
}

struct CopyOut {
  ArchiveManager* source;
  VkStatus status;
};

// A selected library catalogue inside the archive or library goes into the library of its
// name.
void copyCatalogs(ArchiveEntry* entry, void* data) {
  auto* copy = static_cast<CopyOut*>(data);
  // After a failure the remaining entries are passed over, so the status raised in the end is that
  // of the first one.
  if (!copy->status.success) return;
  if (entry->selected && entry->parent && entry->isA(ClassIdCatalogEntry)) {
    NamedLibrary named(entry);
    ArchiveManager* library = named.open(entry->getName());
    if (!library) {
      copy->status = ArchiveManager::setStatus(1, "CANNOT OPEN %s.", entry->getDisplayName());
      return;
    }
    // The second argument 1 limits the change to this entry: the catalogue loses its flag while
    // its children keep theirs. So its contents are copied into the named library, and not a
    // catalogue within a catalogue.
    entry->setSelectedFlag(0, 1);
    copy->status = copy->source->copySelected(entry, *library);
    // Closed here and not left to the destructor, because the status of the write is wanted. It
    // counts only when the copy itself went well; otherwise the copy's own failure is kept.
    const VkStatus committed = named.close();
    if (copy->status.success) copy->status = committed;
    return;
  }
  walk(entry, copyCatalogs, data);
}

void loadOnDesktopProcess() {
  ClipMgtContext& context = current();
  CatalogEntry* catalog = catalogOf(context);
  if (!catalog) return;
  // Comes before the question and the clearing, so a refused load leaves both the desktop and the
  // libraries as they were.
  if (&context == &ClipMgtLibraryContext) walk(catalog, refuseLoadIntoItself, nullptr);
  if (itemNumber() != 0) {
    if (!ClipMgtInteraction.confirm("Clear before loading?")) return;
    CursorChange(0);
    int reel = ClipMgtLoadReel;
    clipMgtLoadClear(catalog, reel);
    // Looked up again because clearing opens and closes library contexts on its way.
    catalog = catalogOf(context);
    if (!catalog) return;
  }
  CursorChange(0);
  ClipMgtInteraction.waitRelease();
  VkStatus status = context.archiveManager->restoreSelected(ClipMgtLoadReel, ClipMgtLoadPosition, 0);
  if (!status.success) {
    // Devices are closed and the page is left before the error is raised, as nothing after
    // jumpError runs.
    resetFastDevice(context);
    resetFastDevice(ClipMgtLibraryContext);
    PushMenu(-1);
    jumpError("%s", status.message.text());
  }
  {
    const int kept = ClipMgtCurrentLibrary;
    CopyOut copy{context.archiveManager, VkStatus{}};
    // Has to be true at the start, since copyCatalogs does nothing once it meets a failed status.
    copy.status.success = true;
    try {
      walk(catalog, copyCatalogs, &copy);
    } catch (const ErrorUnwind&) {
      resetFastDevice(context);
      resetDevice(ClipMgtLibraryContext);
      ClipMgtCurrentLibrary = kept;
      throw;
    }
    // When the load came from the library, this closes the source itself, and the later resets of
    // that context find nothing open.
    resetDevice(ClipMgtLibraryContext);
    ClipMgtCurrentLibrary = kept;
    if (!copy.status.success) {
      resetFastDevice(context);
      PushMenu(-1);
      jumpError("%s", copy.status.message.text());
    }
  }
  resetFastDevice(context);
  resetFastDevice(ClipMgtLibraryContext);
  CursorChange(1);
  PushMenu(-1);
  MenuDisplay();
}

// Leaves flags only on clips, video, audio, reels and desktops. A flagged container of another
// class loses its own flag alone; what it contains keeps its flags and is still copied. This
// changes the selection of the open archive catalogue.
void unselectOthers(ArchiveEntry* entry, void*) {
  const int cls = entry->whatIs();
  if (entry->selected && cls != ClassIdClipEntry && cls != ClassIdVideoEntry && cls != ClassIdAudioEntry &&
      cls != ClassIdReelEntry && cls != ClassIdDesktopEntry)
    entry->setSelectedFlag(0, 1);
  walk(entry, unselectOthers, nullptr);
}

void loadInLibraryProcess() {
  // A nonzero item value is the variant of the row that empties the library first, as in
  // loadOnDesktopProcess.
  const bool clear = itemNumber() != 0;
  if (clear) {
    char text[ClipMgtMsgBufferSize];
    const char* name = ClipMgtLibraries[ClipMgtCurrentLibrary].name;
    snprintf(text, sizeof text, "Clear clip library %s before loading?", name ? name : "");
    if (!ClipMgtInteraction.confirm(text)) return;
  }
  CursorChange(0);
  ClipMgtInteraction.waitRelease();
  CatalogEntry* archive = catalogOf(current());
  if (!archive) return;
  if (checkCatalog(ClipMgtLibraryContext) != 0) return;
  ArchiveManager* library = ClipMgtLibraryContext.archiveManager;
  if (clear) {
    if (CatalogEntry* c = library->getCatalog()) {
      c->setSelectedFlag(1, 0);
      VkStatus status = library->removeSelected();
      // finishCopy closes both contexts and raises the failed status, so it does not come back
      // here and nothing is copied into a library that was only partly emptied.
      if (!status.success) finishCopy(status, true);
    }
  }
  unselectOthers(archive, nullptr);
  finishCopy(current().archiveManager->copySelected(*library), true);
}

// ---- Removing and keeping ----------------------------------------------------------------------
void removeFrom() {
  CursorChange(0);
  clipMgtSelectContext(rowInteger());
  clipMgtShowCatalog(current(), 1);
}

void showAgain(ClipMgtContext& context) {
  // Sort 0 keeps the order the user was looking at. The list returns to its first line, as the
  // line it stood on may be gone.
  clipMgtShowCatalog(context, 0);
  if (context.display) context.display->setFirstDisplayedLine(0);
}

// Removes the current library from the table and deletes its file.
void deleteCurrentLibrary() {
  const int index = ClipMgtCurrentLibrary;
  const std::string path = clipMgtLibraryPath();
  // A library whose emptied file could not be written still lists its clips, whose frames it
  // keeps: it stays, with its file.
  const VkStatus closed = resetDevice(ClipMgtLibraryContext);
  if (!closed.success) jumpError("%s", closed.message.text());
  // A file that is already gone is no failure. Another failure is only reported on stderr, and the
  // library leaves the table all the same.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) std::fprintf(stderr, "clipMgt : cannot remove %s\n", path.c_str());
  free(ClipMgtLibraries[index].name);
  free(ClipMgtLibraries[index].path);
  // The entries above move down by one: with 5 libraries and index 2, entries 3 and 4 become 2 and
  // 3 and slot 4 is cleared. Without the clearing, that slot would keep pointers to strings that
  // now belong to its neighbour or have been freed.
  for (int i = index; i + 1 < ClipMgtNbLibraries; ++i) ClipMgtLibraries[i] = ClipMgtLibraries[i + 1];
  --ClipMgtNbLibraries;
  ClipMgtLibraries[ClipMgtNbLibraries] = {};
  clipMgtDropLibraryTitles();
  ClipMgtCurrentLibrary = 0;
}

void removeProcess() {
  if (!ClipMgtInteraction.confirm("Remove all selected entries?")) return;
  CursorChange(0);
  ClipMgtContext& context = current();
  CatalogEntry* catalog = catalogOf(context);
  if (!catalog) {
    CursorChange(1);
    return;
  }
  // Read before the removal, which may change the flags. The library itself goes only when its
  // catalogue was selected, nothing is left in it and it is not entry 0, the default library.
  const bool whole = catalog->selected;
  VkStatus status = context.archiveManager->removeSelected();
  if (!status.success) jumpError("%s", status.message.text());
  catalog = catalogOf(context);
  if (whole && &context == &ClipMgtLibraryContext && catalog && catalog->getNbEntries() == 0 &&
      ClipMgtCurrentLibrary != 0) {
    deleteCurrentLibrary();
    CursorChange(1);
    PushMenu(-1);
    MenuDisplay();
    return;
  }
  showAgain(context);
  CursorChange(1);
}

void keepProcess() {
  if (!ClipMgtInteraction.confirm("Keep only selected entries?")) return;
  ClipMgtContext& context = current();
  if (!context.archiveManager) return;
  VkStatus status = context.archiveManager->keepSelected();
  // A failure is raised before the list is shown again, so the selection on screen stays for
  // another try.
  if (!status.success) jumpError("%s", status.message.text());
  showAgain(context);
}

// ---- Formatting, closing and leaving ---------------------------------------------------------
void enter() {
  syncValues();
  clipMgtSelectContext(rowInteger());
}

void exitMenu() {
  clipMgtSelectContext(rowInteger());
  ClipMgtContext& context = current();
  CatalogEntry* catalog = catalogOf(context);
  // The question is asked only when a loaded catalogue would be closed; otherwise the page is left
  // without one.
  if (context.deviceOpen && catalog) {
    char text[ClipMgtMsgBufferSize];
    snprintf(text, sizeof text, "Close %s and exit?", catalog->getDisplayName());
    if (!ClipMgtInteraction.confirm(text)) return;
  }
  const VkStatus closed = resetDevice(context);
  // The page is left before a failed write is raised, since jumpError does not return: the user is
  // out of the page either way.
  PushMenu(-1);
  if (!closed.success) jumpError("%s", closed.message.text());
  MenuDisplay();
}

void formatArchive() {
  clipMgtSelectContext(1);
  ClipMgtContext& context = ClipMgtArchiveContext;
  if (!ClipMgtInteraction.confirm("Warning! All data will be lost. Continue?")) return;
  CursorChange(0);
  // checkDevice hands its 1 and the capacity to the context's name function only while opening, so
  // a device that is already open has to be closed first.
  resetDevice(context);
  const long capacity = clipMgtDeviceCapacity();
  if (checkDevice(context, 1, int(capacity)) != 0) {
    CursorChange(1);
    return;
  }
  VkStatus status = context.archiveManager->format(ClipMgtArchiveNameText, "Archive", ClipMgtArchiveCommentText, capacity);
  // Closed whether or not the formatting worked, so that the next use opens the device and reads
  // its catalogue afresh.
  resetDevice(context);
  if (!status.success) jumpError("%s", status.message.text());
  CursorChange(1);
}

void closeArchive() {
  clipMgtSelectContext(1);
  resetDevice(ClipMgtArchiveContext);
}

// ---- Device rows ---------------------------------------------------------------------------------
// The archive context opens the kind the row shows: a device of another kind open there is
// closed first.
void setArchiveDeviceKind(int32_t kind) {
  if (kind != ClipMgtArchiveContext.deviceKind) resetDevice(ClipMgtArchiveContext);
  ClipMgtDevice = kind;
  ClipMgtArchiveContext.deviceKind = kind;
}

void deviceIndexChosen() {
  resetDevice(ClipMgtArchiveContext);
  // The index is a position in the popup: 1 is the tape and leads to kind 2. An index outside the
  // offered kinds leaves the configured kind as it was, though the device has been closed.
  if (ClipMgtDeviceIndex >= 0 && ClipMgtDeviceIndex < ClipMgtDeviceKindCount)
    setArchiveDeviceKind(ClipMgtDeviceKinds[ClipMgtDeviceIndex]);
}

const char* deviceTitle(int32_t kind) {
  switch (kind) {
    case ClipMgtContext::KIND_FILE: return "Device : File";
    case ClipMgtContext::KIND_VTR: return "Device : VTR";
    default: return "Device : Tape";
  }
}

void deviceIndexDisplay() {
  MenuItemRecord* item = MenuItem;
  // An item that already has its popup list is only drawn. The kinds on offer are worked out once,
  // when the list is built.
  if (!item || (item->Bits & ITEM_POPUP_LIST)) {
    if (item && item->Titles && item->TitleCurrent >= 0 && item->TitleCurrent < item->TitleCount)
      MenuDrawItemTitle(item->Titles[item->TitleCurrent]);
    return;
  }
  ClipMgtDeviceKindCount = 0;
  ClipMgtDeviceKinds[ClipMgtDeviceKindCount++] = ClipMgtContext::KIND_FILE;
  ClipMgtDeviceKinds[ClipMgtDeviceKindCount++] = ClipMgtContext::KIND_TAPE;
  const bool video = ClipMgtInteraction.videoTapeOffered && ClipMgtInteraction.videoTapeOffered();
  if (video) ClipMgtDeviceKinds[ClipMgtDeviceKindCount++] = ClipMgtContext::KIND_VTR;
  int32_t at = 0;
  for (int32_t i = 0; i < ClipMgtDeviceKindCount; ++i) {
    MenuAddPopup(item, deviceTitle(ClipMgtDeviceKinds[i]));
    if (ClipMgtDeviceKinds[i] == ClipMgtDevice) at = i;
  }
  ClipMgtDeviceIndex = at;
  // A kind no longer offered (video tape without its board) falls back to the file, for the
  // archive's operations as for the title.
  setArchiveDeviceKind(ClipMgtDeviceKinds[at]);
  item->TitleCurrent = int16_t(at);
  MenuDrawItemTitle(item->Titles[at]);
}

void deviceChosen(LibraryDescriptor& library, char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(library.Directory, "", name ? name : "", path);
  // Field.Text is the configured path buffer itself, so this write changes the setting. The device
  // is closed afterwards, or checkDevice would go on using the one open under the old path.
  snprintf(library.Field.Text, size_t(library.Field.Length), "%s", path);
  KeyboardClear();
  resetDevice(ClipMgtArchiveContext);
}
void fileDeviceChosen(char* name) { deviceChosen(ClipMgtFileDeviceLibrary, name); }
void tapeDeviceChosen(char* name) { deviceChosen(ClipMgtTapeDeviceLibrary, name); }

void deviceBrowser() {
  LibraryFileInit();
  // The cast holds because deviceBrowser serves only the two device name rows, whose data in the
  // table is a LibraryDescriptor.
  if (PickFunction && PickFunction->Data)
    KeyboardEditInitNoClear(&static_cast<LibraryDescriptor*>(PickFunction->Data)->Field, PickItem ? &PickItem->Status : nullptr);
}

void autoSaveChanged(int32_t) { clipMgtSetAutoSaveDelay(ClipMgtAutoSaveNumeric.Value); }
// The delay may have been set since the field was last drawn (the status file sets it).
void autoSaveDisplay() {
  if (!MenuItem || ClipMgtAutoSaveNumeric.Value == clipMgtGetAutoSaveDelay()) return;
  syncValues();
  char title[MenuTitleSize];
  MenuFormatTitleInt(title, sizeof title, MenuItem, ClipMgtAutoSaveNumeric.Value);
  MenuDrawItemTitle(title);
}
void capacityOtherChanged(int32_t) { ClipMgtTapeDeviceCapacityOther = ClipMgtCapacityOtherNumeric.Value; }
void vtrLengthChanged(int32_t) { ClipMgtVtrDeviceLength = ClipMgtVtrLengthNumeric.Value; }

// Ctrl held (the first bit of the held keys): the row does nothing.
void undoDesktop() {
  if (ClipMgtInteraction.keys() & 0x1) return;
  clipMgtUndoDesktop();
}

// ---- The entry list --------------------------------------------------------------------------
DisplayManager* shownDisplay() { return current().display; }

// The list's items are drawn shifted to their lines, so the copy of an item's own rectangle to
// the front buffer that MenuUpdate's mode 1 makes would miss them: they are drawn into both
// buffers at once.
void redrawColumns() {
  // The buffers drawn into before are read as a bit mask here and set again at the end, so the
  // caller's drawing goes on where it did.
  const int32_t buffers = getbuffer();
  frontbuffer(TRUE);
  backbuffer(TRUE);
  MenuUpdate(&ClipMgtSelectionKey, 2);
  MenuUpdate(&ClipMgtOpenedKey, 2);
  frontbuffer((buffers & FRNTBUFFER) ? TRUE : FALSE);
  backbuffer((buffers & BCKBUFFER) ? TRUE : FALSE);
}

void entryPick() {
  DisplayManager* display = shownDisplay();
  ArchiveEntry* entry = display ? display->getEntry(PickItem, nullptr, nullptr, nullptr, nullptr) : nullptr;
  if (!entry) return;
  const int32_t keys = ClipMgtInteraction.keys();
  // This key turns the pick into a rename. The entry waits in ClipMgtRenameTarget, and the shared
  // name field is pointed at clipMgtRenameEntry. Entry 0's own catalogue is refused at once,
  // before any name is typed.
  if (keys & 0x4) {
    ClipMgtRenameTarget = entry;
    if (&current() == &ClipMgtLibraryContext && entry == catalogOf(current()) && ClipMgtCurrentLibrary == 0)
      jumpError("CANNOT RENAME DEFAULT CLIP LIBRARY.");
    ClipMgtNameEditField.Change = clipMgtRenameEntry;
    const char* name = entry->getName();
    snprintf(ClipMgtNameEditText, sizeof ClipMgtNameEditText, "%s", name ? name : "");
    KeyboardEditInitNoClear(&ClipMgtNameEditField, nullptr);
    PushMenuByName("EditKeyboard");
    MenuDisplay();
    return;
  }
  // Toggles the flag. With Ctrl held the second argument is 1 and only this entry changes; without
  // it the entries below follow.
  entry->setSelectedFlag(entry->selected ? 0 : 1, (keys & 0x1) ? 1 : 0);
  redrawColumns();
}

void setOpened(ArchiveEntry* entry, void* data) {
  // Clips keep their own state while the walk goes on below them, so opening a whole branch does
  // not spread out the inside of its clips.
  if (!entry->isA(ClassIdClipEntry)) entry->expanded = *static_cast<int*>(data);
  walk(entry, setOpened, data);
}

void entryPop() {
  DisplayManager* display = shownDisplay();
  ArchiveEntry* entry = display ? display->getEntry(PickItem, nullptr, nullptr, nullptr, nullptr) : nullptr;
  if (!entry) return;
  int opened = entry->expanded ? 0 : 1;
  entry->expanded = opened;
  // With Ctrl held the new state also goes to everything below. The picked entry was set directly
  // above, so a clip can still be opened when it is the one picked.
  if (ClipMgtInteraction.keys() & 0x1) walk(entry, setOpened, &opened);
  display->refresh();
  redraw();
}

void entrySlate() {
  DisplayManager* display = shownDisplay();
  int x = 0, y = 0, width = 0, height = 0;
  ArchiveEntry* entry = display ? display->getEntry(PickItem, &x, &y, &width, &height) : nullptr;
  if (!entry) return;
  Slate* slate = entry->getSlate();
  // Without frames to run through, the press counts as an ordinary pick of the entry.
  if (!slate || slate->getNbFrames() <= 0 || width <= 0) {
    entryPick();
    return;
  }
  const int16_t startX = PointerX, startY = PointerY;
  bool moved = false;
  int16_t lastX = PointerX, lastY = PointerY;
  while (PointerRead()) {
    if (PointerX != lastX || PointerY != lastY) {
      // Stays true once set, so a drag that comes back to where it began is not taken for a plain
      // press and does not toggle the selection at the end.
      moved = moved || PointerX != startX || PointerY != startY;
      lastX = PointerX;
      lastY = PointerY;
      // The offset is held inside the slate, so the index stays below the frame count: with width
      // 100 and 50 frames, offset 40 shows frame 20 and the last offset, 99, shows frame 49. The
      // product is taken in 64 bits so that a long clip cannot overflow it.
      const int offset = std::clamp(PointerX - x, 0, width - 1);
      const int32_t index = int32_t(int64_t(offset) * slate->getNbFrames() / width);
      slate->setProxyIndex(index);
      slate->displayProxy(index, int16_t(x), int16_t(y), int16_t(width), int16_t(height));
    }
    PointerIdle();
  }
  if (!moved) entryPick();
}

void entryDisplay() {
  DisplayManager* display = shownDisplay();
  // The row's value, 0 to 8 in the table below, tells the display manager which part of the
  // entry's line to draw.
  if (display && MenuItem && MenuFunction) display->displayEntry(MenuItem, MenuFunction->Value);
}
void entryPickDraw() {
  DisplayManager* display = shownDisplay();
  if (display && PickItem && PickFunction) display->pickEntry(PickItem, PickFunction->Value);
}

void displayModeChanged() {
  if (DisplayManager* display = shownDisplay()) {
    display->setDisplayMode(ClipMgtDisplayMode);
    // Read back so that the row shows the mode the display really has.
    ClipMgtDisplayMode = display->getDisplayMode();
  }
  redraw();
}

void changePage() {
  if (DisplayManager* display = shownDisplay()) display->move(PickItem, itemNumber());
}

int shownLines(const DisplayManager& d) { return d.getLastDisplayedLine() - d.getFirstDisplayedLine() + 1; }

void scrollbar() {
  DisplayManager* display = shownDisplay();
  if (!display || !PickItem) return;
  // Screen y grows upwards and the list starts at the top, so distances are measured down from the
  // item's highest pixel row.
  const int top = PickItem->ScreenY + PickItem->Height - 1;
  display->setFirstDisplayedLine(
      clipMgtScrollLine(top, PickItem->Height, PointerY, display->getNbLines(), shownLines(*display)));
}

void sliderDrag() {
  DisplayManager* display = shownDisplay();
  if (!display || !PickItem || PickItem->Height <= 0) return;
  const int lines = display->getNbLines();
  const int first = display->getFirstDisplayedLine();
  const int16_t pressY = PointerY;
  int16_t lastY = PointerY;
  while (PointerRead()) {
    if (PointerY != lastY && lines > 0) {
      lastY = PointerY;
      // Worked out from the line and pointer at the press and not step by step, so rounding does
      // not build up during a long drag. Moving down lowers PointerY and raises the line: with 200
      // lines on a height of 100, 10 pixels down go 20 lines on.
      display->setFirstDisplayedLine(first + (pressY - PointerY) * lines / PickItem->Height);
    }
    PointerIdle();
  }
}

void sliderDisplay() {
  DisplayManager* display = shownDisplay();
  MenuItemRecord* item = MenuItem;
  if (!item) return;
  int sy = item->ScreenY, sh = item->Height;
  if (display)
    clipMgtSliderBox(item->ScreenY, item->Height, display->getNbLines(), display->getFirstDisplayedLine(),
                     display->getLastDisplayedLine(), &sy, &sh);
  // The item's rectangle is lent to the slider's box while MenuDrawItemTitle draws, then put back.
  // It must come back, because the same rectangle is the full scroll range that the next
  // computation starts from.
  const int16_t y = item->ScreenY, h = item->Height;
  item->ScreenY = int16_t(sy);
  item->Height = int16_t(sh);
  MenuDrawItemTitle("");
  item->ScreenY = y;
  item->Height = h;
}
void sliderPick() {
  DisplayManager* display = shownDisplay();
  MenuItemRecord* item = PickItem;
  if (!item) return;
  int sy = item->ScreenY, sh = item->Height;
  if (display)
    clipMgtSliderBox(item->ScreenY, item->Height, display->getNbLines(), display->getFirstDisplayedLine(),
                     display->getLastDisplayedLine(), &sy, &sh);
  // The same loan for the pick: MenuPickRect then works on the slider's box, not on the whole
  // range.
  const int16_t y = item->ScreenY, h = item->Height;
  item->ScreenY = int16_t(sy);
  item->Height = int16_t(sh);
  MenuPickRect();
  item->ScreenY = y;
  item->Height = h;
}

void closeAll(ArchiveEntry* entry, void*) {
  entry->expanded = 0;
  walk(entry, closeAll, nullptr);
}

void collapseAll() {
  DisplayManager* display = shownDisplay();
  CatalogEntry* catalog = catalogOf(current());
  if (!display || !catalog) return;
  closeAll(catalog, nullptr);
  // closeAll has closed the catalogue too. It is opened again so that its direct children stay in
  // the list.
  catalog->expanded = 1;
  display->refresh();
  display->setFirstDisplayedLine(0);
  redraw();
}

void expandAll() {
  DisplayManager* display = shownDisplay();
  CatalogEntry* catalog = catalogOf(current());
  if (!display || !catalog) return;
  int opened = 1;
  setOpened(catalog, &opened);
  display->refresh();
  redraw();
}

void selectAll() {
  CatalogEntry* catalog = catalogOf(current());
  if (!catalog) return;
  catalog->setSelectedFlag(1, 0);
  // Takes the flag off the catalogue alone again. With it on, the selection would mean the
  // catalogue as a whole, and removeProcess would go on to delete an emptied library with its
  // file.
  catalog->setSelectedFlag(0, 1);
  redrawColumns();
  if (PickItem) MenuUpdateItem(PickItem, 1);
}

void unselectAll() {
  CatalogEntry* catalog = catalogOf(current());
  if (!catalog) return;
  catalog->setSelectedFlag(0, 0);
  redrawColumns();
  if (PickItem) MenuUpdateItem(PickItem, 1);
}

// ---- Libraries -------------------------------------------------------------------------------------
// Builds the titles of a selection item unless it has them; the pick builds them as well, so
// that a press on an item whose titles were dropped since it was drawn still pops them up.
void buildLibraryTitles(MenuItemRecord* item, bool withNew) {
  // Titles built for another number of libraries are out of date on all items at once, so all are
  // dropped and not just those of this item.
  if (LibraryTitlesBuiltFor != ClipMgtNbLibraries) clipMgtDropLibraryTitles();
  if (item->Bits & ITEM_POPUP_LIST) return;
  ClipMgtLibraryTitleItems.push_back(item);
  LibraryTitlesBuiltFor = ClipMgtNbLibraries;
  for (int i = 0; i < ClipMgtNbLibraries; ++i)
    MenuAddPopup(item, MenuStoreText(ClipMgtLibraries[i].name ? ClipMgtLibraries[i].name : ""));
  // Comes right after the last library, so its position equals the library count: with 3 libraries
  // it is 3. librarySelected knows the choice by that. A full table does not offer it.
  if (withNew && ClipMgtNbLibraries < ClipMgtMaxLibraries) MenuAddPopup(item, "<new>");
  if (ClipMgtCurrentLibrary >= 0 && ClipMgtCurrentLibrary < item->TitleCount)
    item->TitleCurrent = int16_t(ClipMgtCurrentLibrary);
}

void libraryTitles(bool withNew) {
  MenuItemRecord* item = MenuItem;
  if (!item) return;
  buildLibraryTitles(item, withNew);
  if (ClipMgtCurrentLibrary >= 0 && ClipMgtCurrentLibrary < item->TitleCount) {
    // Set on each draw, since the current library can change while the number of libraries, and so
    // the built titles, stay the same.
    item->TitleCurrent = int16_t(ClipMgtCurrentLibrary);
    MenuDrawItemTitle(item->Titles[ClipMgtCurrentLibrary]);
  }
}
void libraryTitlesPlain() { libraryTitles(false); }
void libraryTitlesWithNew() { libraryTitles(true); }
void libraryPick(bool withNew) {
  if (!PickItem) return;
  buildLibraryTitles(PickItem, withNew);
  MenuPickRect();
}
void libraryPickPlain() { libraryPick(false); }
void libraryPickWithNew() { libraryPick(true); }

// The library left is written back; a failed write is raised once the choice is settled.
void librarySelected() {
  // ClipMgtCurrentLibrary is the row's own data and holds the new choice by now, while the open
  // device is still that of the library being left.
  VkStatus closed = resetFastDevice(ClipMgtLibraryContext);
  if (ClipMgtCurrentLibrary >= ClipMgtNbLibraries || ClipMgtCurrentLibrary < 0) {
    // The "<new>" title was picked, which is no library yet. The default library stays current
    // while the name is typed; clipMgtNewLibraryName, the field's Change, takes it from there.
    ClipMgtCurrentLibrary = 0;
    if (!closed.success) jumpError("%s", closed.message.text());
    ClipMgtNewLibraryText[0] = '\0';
    KeyboardEditInit(&ClipMgtNewLibraryField, nullptr);
    PushMenuByName("EditKeyboardReels");
    MenuDisplay();
    return;
  }
  // Also closes a device that is not fast. If the first closing did the work, this one finds
  // nothing to do; if the first failed, its status is the one kept.
  const VkStatus reset = resetDevice(ClipMgtLibraryContext);
  if (closed.success) closed = reset;
  absorbInto(clipMgtLibraryPath());
  if (ClipMgtCurrentContext == &ClipMgtLibraryContext && ClipMgtLibraryContext.display == nullptr)
    clipMgtShowCatalog(ClipMgtLibraryContext, 1);
  if (!closed.success) jumpError("%s", closed.message.text());
}

}  // namespace

// ---- Renaming, finding and clearing -------------------------------------------------------------
void clipMgtRenameEntry(char* name) {
  // Renaming the catalogue held by the library context renames the library: catalogue, table entry
  // and file. Another entry just gets its new name inside its catalogue.
  ArchiveEntry* entry = ClipMgtRenameTarget;
  if (!entry || !name) return;
  ClipMgtContext& library = ClipMgtLibraryContext;
  if (entry == catalogOf(library)) {
    if (ClipMgtCurrentLibrary == 0) jumpError("CANNOT RENAME DEFAULT CLIP LIBRARY.");
    char clean[ClipMgtNameSize];
    snprintf(clean, sizeof clean, "%s", name);
    clipMgtCleanName(clean);
    if (!*clean) return;
    // Also refuses a different name that would give the same file: "my lib" clashes with "my_lib".
    // The library's own present name is found as well and refused the same way.
    if (clipMgtFindLibrary(clean) >= 0) jumpError("CLIP LIBRARY ALREADY EXISTS.");
    // A name whose file could not be named is refused before anything is renamed or written.
    const std::string newPath = clipMgtLibraryPathOf(clean);
    const std::string oldPath = clipMgtLibraryPath();
    ClipMgtLibrary& lib = ClipMgtLibraries[ClipMgtCurrentLibrary];
    const std::string oldName = lib.name ? lib.name : "";
    // The catalogue takes its new name and is written back before the file moves: the
    // library device writes through a companion it renames over its own path.
    entry->rename(clean, 0);
    // Cleared before the context is closed, as the catalogue it points to is not to be used after
    // that.
    ClipMgtRenameTarget = nullptr;
    const VkStatus written = resetDevice(library);
    if (!written.success) {
      // The file, still whole under its old name, keeps the library as it was.
      if (ClipMgtCurrentContext == &library) clipMgtShowCatalog(library, 0);
      jumpError("%s", written.message.text());
    }
    free(lib.name);
    lib.name = strdup(clean);
    free(lib.path);
    lib.path = strdup(newPath.c_str());
    // A file of that name that no library lists is never replaced (by a link and an unlink
    // where the file system cannot rename without replacing).
    const auto moveWithoutReplacing = [](const char* from, const char* to) {
      if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
      // EINVAL is the answer of a file system that does not know RENAME_NOREPLACE. link fails with
      // EEXIST when the new name is taken, just as renameat2 does, so both ways lead to the same
      // message below.
      if (errno != EINVAL) return false;
      return link(from, to) == 0 && unlink(from) == 0;
    };
    // ENOENT passes as a success: with no file under the old path there is nothing to move, and
    // the table already names the new path.
    if (!moveWithoutReplacing(oldPath.c_str(), newPath.c_str()) && errno != ENOENT) {
      // Kept at once, since the calls that follow may change errno before the message needs it.
      const int error = errno;
      // The library keeps its file and its name, in the table and in its catalogue.
      free(lib.name);
      lib.name = strdup(oldName.c_str());
      free(lib.path);
      lib.path = strdup(oldPath.c_str());
      // The catalogue was already written under its new name, so the library is opened again
      // through the restored path, given its old name and written back by the closing below.
      if (checkCatalog(library) == 0) library.archiveManager->getCatalog()->rename(lib.name, 0);
      resetDevice(library);
      if (ClipMgtCurrentContext == &library) clipMgtShowCatalog(library, 0);
      if (error == EEXIST) jumpError("CLIP LIBRARY ALREADY EXISTS.");
      jumpError("CANNOT RENAME %s: %s.", oldPath.c_str(), strerror(error));
    }
    clipMgtDropLibraryTitles();
    if (ClipMgtCurrentContext == &library) clipMgtShowCatalog(library, 0);
    MenuDisplay();
    return;
  }
  // The new name is in the loaded catalogue only and reaches the device when that catalogue is
  // next written.
  entry->rename(name, 0);
  ClipMgtRenameTarget = nullptr;
  if (DisplayManager* display = current().display) display->refresh();
  MenuDisplay();
}

void clipMgtFindAndShow(char* name) {
  if (!name || !*name) return;
  MoClip* clip = clipMgtFindClip(nullptr, name);
  if (!clip) jumpError("CANNOT FIND CLIP %s.", name);
  // Held while the user picks a place and the clip is moved, and let go again on the ways out
  // below.
  clip->ref();
  short reel = -1, position = -1;
  // A library clip whose restore failed comes back without a record: it is on no reel.
  if (!clip->getClipStructPtr(&reel, &position)) {
    clip->unref();
    jumpError("CANNOT FIND CLIP %s.", name);
  }
  // The clip is on no visible reel, so the user is asked where to put it. One that is already on
  // the desktop stays where it is and is only centred.
  if (reel >= ReelHidden) {
    // Typed while another pick waits (a save's clip), the destination pick here is the Find's
    // own: the waiting pick goes on as it was, not ended with the position picked here.
    const bool waiting = ClipSelectFlag || ReelSelectFlag;
    const int32_t clipFlag = ClipSelectFlag, reelFlag = ReelSelectFlag, frame = SelectedFrame;
    const int16_t selectedReel = SelectedReel, selectedClip = SelectedClip;
    int picked = 0;
    try {
      picked = ClipMgtInteraction.pick(32, 2);
    } catch (const ErrorUnwind&) {
      clip->unref();
      throw;
    }
    if (!picked) {
      clip->unref();
      ErrorAbort();
    }
    if (waiting) {
      ClipSelectFlag = clipFlag, ReelSelectFlag = reelFlag;
      SelectedReel = selectedReel, SelectedClip = selectedClip, SelectedFrame = frame;
    }
    // A reel that refuses the clip (full) leaves it where it was, without the Find's hold.
    try {
      clip->move(DestinationReel, DestinationClip);
    } catch (const ErrorUnwind&) {
      clip->unref();
      throw;
    }
    // Read again after the move, so that the message names the reel the clip is on now.
    clip->getClipStructPtr(&reel, &position);
  }
  clip->center(0);
  char text[ClipMgtMsgBufferSize];
  // Reels are numbered from 0 and shown from 1: reel 4 reads as 5.
  snprintf(text, sizeof text, "Clip %s found on reel %d .", clip->getDisplayName(0), int(reel) + 1);
  MessageBackground(-1, ClipMgtMessageNumber, text);
  clip->unref();
}

void clipMgtLoadClear(ArchiveEntry* entry, int reel) {
  if (!entry) return;
  // What is cleared is the place the selected entries will be loaded into, never the entries
  // themselves: the library of a selected catalogue's name, the destination reel for a clip or
  // reel, all reels for a desktop. Each of these ends its branch; for anything else the children
  // are looked at.
  if (entry->selected) {
    if (entry->parent && entry->isA(ClassIdCatalogEntry)) {
      NamedLibrary named(entry);
      if (ArchiveManager* library = named.open(entry->getName())) {
        if (CatalogEntry* c = library->getCatalog()) {
          c->setSelectedFlag(1, 0);
          VkStatus status = library->removeSelected();
          if (status.success) status = library->updateCatalog();
          if (!status.success) jumpError("%s", status.message.text());
        }
      }
      // Called here so that a failed write is raised and stops the load; the destructor would lose
      // it.
      const VkStatus closed = named.close();
      if (!closed.success) jumpError("%s", closed.message.text());
      return;
    }
    if (entry->isA(ClassIdClipEntry) || entry->isA(ClassIdReelEntry)) {
      // A reel number out of range clears nothing. Several selected clips erase the same reel
      // again, which changes nothing further.
      if (reel >= 0 && reel < ReelCount) ReelErase(int16_t(reel));
      return;
    }
    if (entry->isA(ClassIdDesktopEntry)) {
      ReelsEmpty();
      return;
    }
  }
  walk(entry, loadClearVisit, &reel);
}

// ---- Scroll geometry ---------------------------------------------------------------------------
void clipMgtSliderBox(int y, int height, int lines, int first, int last, int* sy, int* sheight) {
  // An empty list or an item without height gives the whole range, as there is nothing to scroll.
  if (lines <= 0 || height <= 0) {
    *sy = y;
    *sheight = height;
    return;
  }
  int top = y + (lines - last - 1) * height / lines;
  int h = height * (last - first + 1) / lines;
  // Needed when the last shown line lies past the end of a short list, which would put the lower
  // edge below the item. The height is then cut to what is left above that edge.
  top = std::clamp(top, y, y + height);
  h = std::clamp(h, 0, y + height - top);
  *sy = top;
  *sheight = h;
}

int clipMgtScrollLine(int top, int height, int pointerY, int lines, int shown) {
  if (height <= 0 || lines <= 0) return 0;
  // The line under the pointer is brought to the middle of the list. With top 99, height 100,
  // pointer at 49, 200 lines and 20 shown, d is 50, the line is 100 and the result 90. Holding d
  // to height - 1 keeps the line below the line count, and near the top the result stops at 0.
  const int d = std::clamp(top - pointerY, 0, height - 1);
  return std::max(0, d * lines / height - shown / 2);
}

// ---- The rows ----------------------------------------------------------------------------------
MenuFunctionRecord clipMgtMenuFunctions[] = {
    {"ClipMgtEnter", 0x10, 0x29a, nullptr, enter, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ClipMgtExit", 0x10, 0x29a, nullptr, exitMenu, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ClipMgtAuxMsgArea", 0x20, 0x2, ClipMgtAuxMsgBuffer, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"ClipMgtMsgArea", 0x20, 0x2, ClipMgtMsgBuffer, nullptr, nullptr, 0, clipMgtDisplayMsgArea, nullptr,
     nullptr},
    {"ClipMgtAutoSave", 0x200, 0x226, &ClipMgtAutoSaveNumeric, autoSaveChanged, &ClipMgtAutoSaveNumeric, 0, autoSaveDisplay,
     MenuPickRect, nullptr},
    {"ClipMgtUndoDesktop", 0x10, 0x29a, nullptr, undoDesktop, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtUndoEnabled", 0x100, 0, &ClipMgtUndoEnabled, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    {"ClipMgtFind", 0x40, 0x216, &ClipMgtFindField, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtDeviceIndex", 0x200, 0x211, &ClipMgtDeviceIndex, deviceIndexChosen, nullptr, 0, deviceIndexDisplay,
     MenuPickRect, nullptr},
    {"ClipMgtDevice", 0x200, 0x0, &ClipMgtDevice, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"ClipMgtFileDeviceName", 0x40, 0x202, &ClipMgtFileDeviceLibrary, deviceBrowser, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtTapeDeviceName", 0x40, 0x202, &ClipMgtTapeDeviceLibrary, deviceBrowser, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtTapeDeviceCapacity", 0x200, 0x213, &ClipMgtTapeDeviceCapacity, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtTapeDeviceCapacityOther", 0x200, 0x226, &ClipMgtCapacityOtherNumeric, capacityOtherChanged,
     &ClipMgtCapacityOtherNumeric, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtVtrDeviceLength", 0x200, 0x226, &ClipMgtVtrLengthNumeric, vtrLengthChanged, &ClipMgtVtrLengthNumeric, 0,
     nullptr, MenuPickRect, nullptr},
    {"ClipMgtFormatArchive", 0x10, 0x29a, nullptr, formatArchive, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ClipMgtCloseArchive", 0x10, 0x29a, nullptr, closeArchive, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ClipMgtArchiveName", 0x40, 0x206, &ClipMgtArchiveNameField, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtArchiveComment", 0x40, 0x206, &ClipMgtArchiveCommentField, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ClipMgtDeviceOpen", 0x200, 0x0, &ClipMgtArchiveContext.deviceOpen, nullptr, nullptr, 1, nullptr, nullptr,
     nullptr},
    {"ClipMgtSaveModeArchiving", 0x200, 0x203, &ClipMgtArchiveContext.saveMode, saveModeArchiving, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ClipMgtSaveModeLibrary", 0x200, 0x203, &ClipMgtLibraryContext.saveMode, saveModeLibrary, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtSaveToLibrary", 0x10, 0x29a, nullptr, savePicked, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtSaveToArchive", 0x10, 0x29a, nullptr, savePicked, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ClipMgtSaveReelToLibrary", 0x10, 0x202, nullptr, saveReel, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtSaveDesktopToLibrary", 0x10, 0x202, nullptr, saveDesktop, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtSaveNameAbort", 0x10, 0x12, nullptr, saveNameAbort, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtAddOption", 0x10, 0x28a, &ClipMgtAnswer, addOption, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtAddOrReplaceOn", 0x100, 0, &ClipMgtAddOrReplaceOn, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    {"ClipMgtSaveOn", 0x100, 0, &ClipMgtSaveOn, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    {"ClipMgtSaveFromLibrary", 0x10, 0x29a, nullptr, saveFromLibrary, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtSaveFromLibraryExit", 0x10, 0x29a, nullptr, closeCurrentIfFast, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ClipMgtSaveFromLibraryProcess", 0x10, 0x29a, nullptr, saveFromLibraryProcess, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ClipMgtLoadFromLibrary", 0x10, 0x282, nullptr, loadFrom, normalCursor, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtLoadFromArchive", 0x10, 0x282, nullptr, loadFrom, normalCursor, 1, nullptr, MenuPickRect, nullptr},
    {"ClipMgtLoadOnDesktopProcess", 0x10, 0x29a, nullptr, loadOnDesktopProcess, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ClipMgtLoadInLibraryProcess", 0x10, 0x29a, nullptr, loadInLibraryProcess, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ClipMgtLoadExit", 0x10, 0x29a, nullptr, closeCurrentIfFast, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtRemoveFromLibrary", 0x10, 0x282, nullptr, removeFrom, normalCursor, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtRemoveFromArchive", 0x10, 0x282, nullptr, removeFrom, normalCursor, 1, nullptr, MenuPickRect, nullptr},
    {"ClipMgtRemoveProcess", 0x10, 0x29a, nullptr, removeProcess, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtKeepProcess", 0x10, 0x29a, nullptr, keepProcess, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtRemoveExit", 0x10, 0x29a, nullptr, closeCurrentIfFast, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtEntryBackground", 0x10, 0x200, nullptr, nullptr, nullptr, 0, entryDisplay, entryPickDraw, nullptr},
    {"ClipMgtEntrySelectedFlag", 0x10, 0x200, &ClipMgtSelectionKey, entryPick, nullptr, 1, entryDisplay,
     entryPickDraw, nullptr},
    {"ClipMgtEntrySlate", 0x10, 0x200, nullptr, entrySlate, nullptr, 2, entryDisplay, entryPickDraw, nullptr},
    {"ClipMgtEntryInfo", 0x10, 0x200, nullptr, entryPick, nullptr, 3, entryDisplay, entryPickDraw, nullptr},
    {"ClipMgtEntryName", 0x10, 0x200, nullptr, entryPick, nullptr, 4, entryDisplay, entryPickDraw, nullptr},
    {"ClipMgtEntryDescription", 0x10, 0x200, nullptr, entryPick, nullptr, 5, entryDisplay, entryPickDraw, nullptr},
    {"ClipMgtEntryCreationDate", 0x10, 0x200, nullptr, entryPick, nullptr, 6, entryDisplay, entryPickDraw, nullptr},
    {"ClipMgtEntryPop", 0x10, 0x208, &ClipMgtOpenedKey, entryPop, nullptr, 7, entryDisplay, entryPickDraw, nullptr},
    {"ClipMgtEntryOutline", 0x10, 0x200, nullptr, nullptr, nullptr, 8, entryDisplay, nullptr, nullptr},
    {"ClipMgtDisplayMode", 0x200, 0x203, &ClipMgtDisplayMode, displayModeChanged, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ClipMgtChangePage", 0x10, 0x28a, nullptr, changePage, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtScrollbar", 0x10, 0x202, nullptr, scrollbar, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtScrollbarSlider", 0x10, 0x200, nullptr, sliderDrag, nullptr, 0, sliderDisplay, sliderPick, nullptr},
    {"ClipMgtCollapseAll", 0x10, 0x28a, nullptr, collapseAll, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtExpandAll", 0x10, 0x28a, nullptr, expandAll, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtSelectAll", 0x10, 0x28a, nullptr, selectAll, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtUnselectAll", 0x10, 0x28a, nullptr, unselectAll, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ClipMgtProjectSelection", 0x200, 0x211, &ClipMgtCurrentLibrary, librarySelected, nullptr, 0, libraryTitlesPlain,
     libraryPickPlain, nullptr},
    {"ClipMgtProjectSelectionWithNew", 0x200, 0x211, &ClipMgtCurrentLibrary, librarySelected, nullptr, 0,
     libraryTitlesWithNew, libraryPickWithNew, nullptr},
    {"ClipMgtProjectSelectionMenuOn", 0x100, 0, &ClipMgtProjectSelectionMenuOn, nullptr, nullptr, 1, nullptr, nullptr,
     nullptr},
    MENU_TABLE_END,
};
