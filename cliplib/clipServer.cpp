#include "cliplib/clipServer.h"

#include <cstring>

#include "cliplib/archiveManager.h"
#include "cliplib/catalogEntry.h"
#include "cliplib/clipEntry.h"
#include "cliplib/clipMgtContext.h"
#include "desktop/desktop.h"

MoClip* DesktopClipServer::lookup(const PbUId& id) {
  MoClip* answer = nullptr;
  for (int r = 0; r < ReelCount; ++r)
    for (int c = 0; c < Reel[r].ClipCount; ++c) {
      MoClip* clip = Clip[r][c]->SoftClip;
      if (clip && clip->who() == id) {
        answer = clip;
        break;
      }
    }
  return answer;
}

MoClip* DesktopClipServer::find(const PbUId& id, const char* name) {
  if (name && *name) {
    for (int r = 0; r < ReelCount; ++r)
      for (int c = 0; c < Reel[r].ClipCount; ++c) {
        MoClip* clip = Clip[r][c]->SoftClip;
        const char* own = clip ? clip->getName(0) : nullptr;
        if (own && std::strcmp(own, name) == 0) return clip;
      }
    return nullptr;
  }
  return id.isValid() ? lookup(id) : nullptr;
}

namespace {

// Drops a reference on a found entry and gives its clip. A clip that a search restored onto
// reel 18 outlives the entry: a temporary reference is held while the entry goes, so that
// the entry's clip pointer, letting go, does not take the clip out of the server's registry
// (and so off reel 18) with it.
MoClip* releaseEntry(ArchiveEntry* entry) {
  MoClip* clip = static_cast<ClipEntry*>(entry)->getClip();
  if (clip) clip->ref();
  entry->unref();
  if (clip) clip->unrefNoDelete();
  return clip;
}

}  // namespace

void LibraryClipServer::searchFor(ArchiveEntry* entry, void* data, int) {
  auto* search = static_cast<Search*>(data);
  if (search->found || !entry->isA(search->classId)) return;
  bool match = false;
  if (search->name && *search->name) {
    const char* own = entry->getName();
    if (own && std::strcmp(own, search->name) == 0) {
      if (entry->getId() == search->id) {
        search->found = 1;
        match = true;
      } else {
        match = !search->best || search->best->getCreationDate() < entry->getCreationDate();
      }
    }
  } else if (entry->getId() == search->id) {
    search->found = 1;
    match = true;
  }
  if (!match) return;
  // The candidate that loses stays restored on reel 18 (see releaseEntry).
  if (search->best) releaseEntry(search->best);
  CatalogEntry* catalog = search->manager->getCatalog();
  catalog->setSelectedFlag(0, 0);
  search->best = entry;
  entry->ref();
  entry->setSelectedFlag(1, 0);
  search->manager->restoreSelected(ReelHidden, -1, 0);
}

MoClip* LibraryClipServer::find(const PbUId& id, const char* name) {
  Search search{ClassIdVideoEntry, id, name, 0, nullptr, nullptr};
  resetFastDevice(*context);
  const int previous = *currentLibrary;
  try {
    for (*currentLibrary = 0; !search.found && *currentLibrary < *nbLibraries; ++*currentLibrary) {
      if (checkCatalog(*context) == 0 && context->archiveManager->getCatalog()) {
        search.manager = context->archiveManager;
        context->archiveManager->getCatalog()->traverse(ArchiveEntry::TRAV_ALL, searchFor, &search, 0);
        search.manager = nullptr;
      }
      resetFastDevice(*context);
    }
  } catch (...) {
    // An error ends the search at the library it came from (the index stays there), and the
    // hold on the best entry goes with it: kept, it would pin that entry's clip on reel 18.
    if (search.best) releaseEntry(search.best);
    throw;
  }
  MoClip* clip = search.best ? releaseEntry(search.best) : nullptr;
  *currentLibrary = previous;
  return clip;
}

MoClip* PartitionClipServer::lookup(const PbUId& id) {
  if (MoClip* own = PoServer<MoClip>::lookup(id)) return own;
  MoClip* clip = desktop.lookup(id);
  if (clip) registerObject(clip);
  return clip;
}

MoClip* PartitionClipServer::find(const PbUId& id, const char* name) {
  MoClip* clip = desktop.find(id, name);
  if (!clip) clip = libraries.find(id, name);
  if (clip) registerObject(clip);
  return clip;
}
