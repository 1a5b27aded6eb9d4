// The one interface through which clip management and the clip servers work on an archive:
// formats, opens and closes the archive on an archiving device, keeps its catalog (the root of
// the entry tree), writes the catalog back, and adds, restores, copies, keeps and removes
// entries. Results are VkStatus values: the manager's own failures carry code 1002, the
// archive's and its cache's are passed on unchanged.
#pragma once

#include "cliplib/archive.h"
#include "model/vk.h"

class ArchiveEntry;
class ArchivingDevice;
class CatalogEntry;
class CollectionEntry;

class ArchiveManager {
 public:
  static constexpr unsigned StatusCode = 1002;
  static constexpr int StatusBufferSize = 256;  // longer messages are cut

  enum Messages {
    MSG_FORMATTING = 0,
    MSG_OPENING,
    MSG_UPDATING,
    MSG_ERR_OPEN,
    MSG_ERR_FORMAT,
    MSG_ERR_UPDATE,
  };
  static const char* const messages[6];

  ArchiveManager(ArchiveProgress progress, ArchivingDevice& device, long width, long height, long depth);
  ~ArchiveManager();
  ArchiveManager(const ArchiveManager&) = delete;
  ArchiveManager& operator=(const ArchiveManager&) = delete;

  VkStatus format(const char* name, const char* description, const char* comment, long capacity);
  VkStatus open();
  VkStatus loadCatalog() { return open(); }
  void close();
  CatalogEntry* getCatalog() const { return archive ? catalog : nullptr; }
  // Writes back when the archive changed or the device is fast; the stored catalog is then
  // expanded, unselected and sorted.
  VkStatus updateCatalog();
  VkStatus add(ArchiveEntry* entry);
  // A flush that fails gives up every child's new segments and leaves the catalog unchanged.
  VkStatus addChildren(CollectionEntry& collection);
  VkStatus restoreSelected(int reel, int position, int third);
  VkStatus restoreSelected(ArchiveEntry* entry, int reel, int position, int third);
  // The selection is restored onto reel 18 first, then written to the target.
  VkStatus copySelected(ArchiveManager& target);
  VkStatus copySelected(ArchiveEntry* entry, ArchiveManager& target);
  VkStatus keepSelected();
  VkStatus removeSelected();

  static VkStatus setStatus(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

  ArchivingDevice& getDevice() const { return device; }
  Archive* getArchive() const { return archive; }

 private:
  long width;
  long height;
  long depth;
  ArchiveProgress progress;
  ArchivingDevice& device;
  Archive* archive = nullptr;
  CatalogEntry* catalog = nullptr;  // one reference

  // Saves the children into the archive with one flush; a flush that fails gives up every
  // child's new segments. The catalog is not touched.
  VkStatus saveChildren(CollectionEntry& collection);

  static char statusBuffer[StatusBufferSize];
};
