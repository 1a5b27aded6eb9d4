/*
 * Runs one archive on one device and keeps the entry tree and the stored segments in step.
 * Additions are gathered in a temporary collection, their segments flushed through an
 * ArchiveCache, and only then hung in the catalog, so a failed flush leaves the catalog's children
 * alone. Restoring goes the other way: selected segments are grabbed first, then the entries
 * rebuild from them. Except for the frame id map, saving the table of contents is a separate step,
 * updateCatalog.
 */
#include "cliplib/archiveManager.h"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

#include "cliplib/archivingDevice.h"
#include "cliplib/catalogEntry.h"
#include "cliplib/collectionEntry.h"
#include "model/clip_desktop.h"
#include "zevezazave/frameIdMap.h"

// Indexed by the MSG_ constants, so the order must match them. The texts serve as formats with a
// single string argument, hence exactly one %s in each.
const char* const ArchiveManager::messages[6] = {
    "Formatting %s.",
    "Opening %s.",
    "Updating %s.",
    "COULD NOT OPEN %s.",
    "COULD NOT FORMAT %s.",
    "COULD NOT UPDATE TABLE OF CONTENTS OF %s.",
};

char ArchiveManager::statusBuffer[StatusBufferSize] = "";

VkStatus ArchiveManager::setStatus(int code, const char* format, ...) {
  // The buffer is static and shared by all managers: each call replaces the previous text, and a
  // null format leaves it empty.
  statusBuffer[0] = '\0';
  if (format) {
    va_list ap;
    va_start(ap, format);
    vsnprintf(statusBuffer, sizeof statusBuffer, format, ap);
    va_end(ap);
  }
  VkStatus status;
  if (code != 0) status.fail(unsigned(code), statusBuffer);
  return status;
}

ArchiveManager::ArchiveManager(ArchiveProgress p, ArchivingDevice& d, long w, long h, long dp)
    : width(w), height(h), depth(dp), progress(p), device(d) {}

ArchiveManager::~ArchiveManager() { close(); }

VkStatus ArchiveManager::format(const char* name, const char* description, const char* comment, long capacity) {
  if (archive) close();
  catalog = new CatalogEntry;
  // This reference is the manager's own hold on the catalog. It is given back below if formatting
  // fails, otherwise by close.
  catalog->ref();
  if (progress) progress(messages[MSG_FORMATTING], device.getName());
  archive = Archive::format(device, width, height, depth, name, description, comment, capacity, catalog);
  if (!archive) {
    catalog->unref();
    catalog = nullptr;
    // Texts the header cannot hold are the caller's to shorten: the archive says which.
    if (Archive::status.code == Archive::STATUS_TOO_LONG) return Archive::status;
    return setStatus(StatusCode, messages[MSG_ERR_FORMAT], device.getName());
  }
  catalog->catalogOf(archive);
  return setStatus(0, nullptr);
}

VkStatus ArchiveManager::open() {
  if (archive) return setStatus(0, nullptr);
  if (progress) progress(messages[MSG_OPENING], device.getName());
  archive = Archive::open(device, width, height, depth, 1);
  if (!archive) return setStatus(StatusCode, messages[MSG_ERR_OPEN], device.getName());
  // Only a catalog can be the root of an archive this manager works on.
  PoBase* root = archive->getRoot();
  // The check comes before the cast and before catalog is set, so a foreign root leaves the
  // manager closed, with both pointers null.
  if (!root || !root->isA(ClassIdCatalogEntry)) {
    delete archive;
    archive = nullptr;
    return setStatus(StatusCode, messages[MSG_ERR_OPEN], device.getName());
  }
  catalog = static_cast<CatalogEntry*>(root);
  catalog->ref();
  catalog->catalogOf(archive);
  return setStatus(0, nullptr);
}

void ArchiveManager::close() {
  if (catalog) {
    // The catalog is released while its archive still exists. Nulling both pointers lets close run
    // again, as the destructor does, without effect.
    catalog->unref();
    catalog = nullptr;
  }
  delete archive;
  archive = nullptr;
}

VkStatus ArchiveManager::updateCatalog() {
  // Comes before the early returns, so the map is saved even with no archive open or nothing to
  // update.
  saveFrameIdMap();
  if (!archive) return setStatus(0, nullptr);
  // An unchanged archive is still written when the device's speed is 3; at other speeds the call
  // succeeds without writing.
  if (!archive->isDirty() && device.getSpeed() != 3) return setStatus(0, nullptr);
  if (progress) progress(messages[MSG_UPDATING], archive->getDisplayName());
  if (catalog) {
    catalog->expanded = 1;
    // An entry writes its selected and expanded flags, so they are set before the update: the
    // whole tree is stored unselected.
    catalog->setSelectedFlag(0, 0);
    catalog->sort();
  }
  if (!archive->update().success) return setStatus(StatusCode, messages[MSG_ERR_UPDATE], archive->getDisplayName());
  if (catalog) catalog->reset();
  return setStatus(0, nullptr);
}

VkStatus ArchiveManager::saveChildren(CollectionEntry& collection) {
  CLIP_ASSERT(archive, "archive", "archiveManager");
  CLIP_ASSERT(catalog, "catalog", "archiveManager");
  ArchiveCache cache(*archive);
  for (int32_t i = 0; i < collection.getNbEntries(); ++i) collection.getEntry(i)->save(cache);
  // A failed flush, returned or raised (a deck error), takes the entries' segments out of the
  // table again: none of them is surely on the device.
  auto removeSaved = [&] {
    for (int32_t i = 0; i < collection.getNbEntries(); ++i) collection.getEntry(i)->remove();
  };
  VkStatus status;
  try {
    status = cache.flush(progress);
  } catch (...) {
    removeSaved();
    throw;
  }
  if (!status.success) {
    removeSaved();
    return status;
  }
  return setStatus(0, nullptr);
}

VkStatus ArchiveManager::addChildren(CollectionEntry& collection) {
  VkStatus status = saveChildren(collection);
  if (!status.success) return status;
  for (int32_t i = 0; i < collection.getNbEntries(); ++i) catalog->addChild(collection.getEntry(i));
  return status;
}

VkStatus ArchiveManager::add(ArchiveEntry* entry) {
  auto* temporary = new CollectionEntry;
  temporary->ref();
  temporary->addChild(entry);
  VkStatus status = addChildren(*temporary);
  temporary->unref();
  return status;
}

VkStatus ArchiveManager::restoreSelected(ArchiveEntry* entry, int reel, int position, int) {
  CLIP_ASSERT(catalog, "catalog", "archiveManager");
  CLIP_ASSERT(archive, "archive", "archiveManager");
  {
    ArchiveCache cache(*archive);
    // loadSelected only registers what the entries need; grab does the transfer for the whole
    // cache at once. On failure the method returns before an entry is restored.
    entry->loadSelected(cache);
    VkStatus status = cache.grab(progress);
    if (!status.success) return status;
  }
  entry->restoreSelected(reel, position, 0);
  return setStatus(0, nullptr);
}

VkStatus ArchiveManager::restoreSelected(int reel, int position, int third) {
  if (!getCatalog()) return setStatus(0, nullptr);
  // Clears the catalog's own flag only. With 0 as the second argument the children's selection,
  // which decides what is restored, would be lost.
  catalog->setSelectedFlag(0, 1);
  return restoreSelected(catalog, reel, position, third);
}

VkStatus ArchiveManager::copySelected(ArchiveEntry* entry, ArchiveManager& target) {
  if (!getCatalog()) return setStatus(0, nullptr);
  // The clips are first restored to ReelHidden, so the selected segments have been grabbed from
  // this archive before the target flushes the copies to its own device.
  VkStatus status = restoreSelected(entry, ReelHidden, -1, 0);
  if (!status.success) return status;
  auto* temporary = new CollectionEntry;
  temporary->ref();
  entry->copySelected(*temporary, 0);
  status = target.addChildren(*temporary);
  temporary->unref();
  return status;
}

VkStatus ArchiveManager::copySelected(ArchiveManager& target) {
  if (!getCatalog()) return setStatus(0, nullptr);
  return copySelected(catalog, target);
}

VkStatus ArchiveManager::keepSelected() {
  if (!getCatalog()) return setStatus(0, nullptr);
  auto* temporary = new CollectionEntry;
  temporary->ref();
  catalog->setSelectedFlag(0, 1);
  catalog->copySelected(*temporary, 1);
  // The copies are saved while the old entries still hold the segments they share: a flush
  // that fails then gives up only what it wrote, and the catalog stays as it was.
  VkStatus status = saveChildren(*temporary);
  // The old children go only after the copies have been saved, and the copies then take their
  // place in the same order.
  if (status.success) {
    while (catalog->getNbEntries() > 0) catalog->removeChild(0);
    for (int32_t i = 0; i < temporary->getNbEntries(); ++i) catalog->addChild(temporary->getEntry(i));
  }
  temporary->unref();
  return status;
}

VkStatus ArchiveManager::removeSelected() {
  if (!getCatalog()) return setStatus(0, nullptr);
  // A keep that fails leaves the tree as it was but the selection inverted: it is put back,
  // so that the remove asked again takes what was selected.
  std::vector<std::pair<ArchiveEntry*, int32_t>> selection;
  catalog->traverse(
      ArchiveEntry::TRAV_ALL,
      [](ArchiveEntry* e, void* s, int) {
        static_cast<std::vector<std::pair<ArchiveEntry*, int32_t>>*>(s)->emplace_back(e, e->selected);
      },
      &selection, 0);
  // Removing is keeping the opposite: flags of 1 become 0 and flags of 0 become 1, then
  // keepSelected carries over what is now selected.
  catalog->traverse(ArchiveEntry::TRAV_ALL, ArchiveEntry::toggleSelectedState, nullptr, 0);
  VkStatus status = keepSelected();
  // The saved pointers are used only on failure, when the old entries are still in the catalog;
  // after a successful keep they have been removed from it. Each entry gets its own recorded value
  // back, so subtrees are not touched.
  if (!status.success)
    for (const auto& [entry, selected] : selection) entry->setSelectedFlag(selected, 1);
  return status;
}
