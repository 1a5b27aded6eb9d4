// The clip servers: the objects that resolve clip identities into live clip objects for the
// clip model and the clip pointers, and find clips by identity or name for clip management.
// The desktop server searches the desktop reels; the library server searches every clip
// library of the partition and brings what it finds onto reel 18; the partition server, the
// one installed, combines them with a registry of its own.
#pragma once

#include "model/mo_clip.h"

class ArchiveEntry;
class ArchiveManager;
struct ClipMgtContext;

class ClipServer : public PoServer<MoClip> {
 public:
  ClipServer() : PoServer<MoClip>(0) {}
  // A clip of that identity or, given a name, of that name; null when none.
  virtual MoClip* find(const PbUId&, const char*) { return nullptr; }
};

class DesktopClipServer : public ClipServer {
 public:
  MoClip* lookup(const PbUId& id) override;
  MoClip* find(const PbUId& id, const char* name) override;
};

class LibraryClipServer : public ClipServer {
 public:
  // The library context and the ints holding the number of libraries and the current
  // library's index, read at each search.
  LibraryClipServer(ClipMgtContext& context, int& nbLibraries, int& currentLibrary)
      : context(&context), nbLibraries(&nbLibraries), currentLibrary(&currentLibrary) {}
  // The best video entry of that identity or name in all libraries, restored onto reel 18.
  MoClip* find(const PbUId& id, const char* name) override;

  // The search record handed to searchFor.
  struct Search {
    int classId;
    PbUId id;
    const char* name;
    int found;
    ArchiveEntry* best;  // one reference
    ArchiveManager* manager;
  };
  static void searchFor(ArchiveEntry* entry, void* data, int depth);

 private:
  ClipMgtContext* context;
  int* nbLibraries;
  int* currentLibrary;
};

class PartitionClipServer : public ClipServer {
 public:
  PartitionClipServer(ClipMgtContext& context, int& nbLibraries, int& currentLibrary)
      : libraries(context, nbLibraries, currentLibrary) {}
  // The own registry, then the desktop; a clip found on the desktop is registered.
  MoClip* lookup(const PbUId& id) override;
  // The desktop, then the libraries; a clip found either way is registered.
  MoClip* find(const PbUId& id, const char* name) override;

 private:
  DesktopClipServer desktop;
  LibraryClipServer libraries;
};
