/*
 * Opens and closes the parts of a clip-management context: its device, its archive manager and its
 * catalogue display. checkDevice, checkCatalog and checkDisplay build on one another and do only
 * what is still lacking, so a caller asks for the deepest one it needs. resetDevice undoes all of
 * it, while resetArchive gives up the manager alone. A failure to open or load leaves through
 * jumpError; a failed write of the catalogue comes back as a VkStatus, which the caller has to
 * look at.
 */
#include "cliplib/clipMgtContext.h"

#include <sys/stat.h>

#include "cliplib/archiveManager.h"
#include "cliplib/catalogEntry.h"
#include "cliplib/clipLibDevice.h"
#include "cliplib/clipLibMgt.h"
#include "cliplib/displayManager.h"
#include "cliplib/fileDevice.h"
#include "cliplib/unixTapeDevice.h"
#include "cliplib/videoTapeDevice.h"
#include "shell/cursor.h"
#include "shell/library.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameStore.h"
#include "zevezazave/partitionManager.h"

VkStatus resetDevice(ClipMgtContext& context) {
  const int16_t previous = CursorCurrent;
  const bool wait = context.device && context.message && previous != 0;
  if (wait) CursorChange(0);
  VkStatus status;
  if (context.archiveManager) {
    // The catalogue is written while the device is still open, and the manager goes before the
    // device it was built on. A failed write does not stop the closing; its status is returned at
    // the end.
    status = context.archiveManager->updateCatalog();
    delete context.archiveManager;
    context.archiveManager = nullptr;
  }
  if (context.display) {
    context.display->unref();
    context.display = nullptr;
  }
  if (context.device) {
    delete context.device;
    context.device = nullptr;
  }
  context.deviceOpen = 0;
  if (wait) CursorChange(previous);
  return status;
}

VkStatus resetArchive(ClipMgtContext& context) {
  if (!context.archiveManager) return VkStatus();
  const VkStatus status = context.archiveManager->updateCatalog();
  delete context.archiveManager;
  context.archiveManager = nullptr;
  return status;
}

VkStatus resetFastDevice(ClipMgtContext& context) {
  if (context.device && context.device->getSpeed() == 3) return resetDevice(context);
  return VkStatus();
}

namespace {

// A library file of no bytes was made and never formatted (its making was cut short): it is
// formatted as a new one. Only a regular file of that name: a link is not formatted through.
bool emptyFile(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

}  // namespace

int checkDevice(ClipMgtContext& context, int a, int b) {
  bool created = false;
  if (!context.device) {
    context.deviceOpen = 0;
    const char* name = context.getName ? context.getName(context, a, b) : nullptr;
    switch (context.deviceKind) {
      case ClipMgtContext::KIND_FILE:
        if (name && *name) {
          context.device = FileDevice::open(name);
          if (!context.device) jumpError("CANNOT OPEN %s.", name);
        }
        break;
      case ClipMgtContext::KIND_VTR:
        context.device = VideoTapeDevice::open();
        if (!context.device) jumpError("CANNOT OPEN %s.", "VTR");
        break;
      case ClipMgtContext::KIND_TAPE:
        if (name) {
          context.device = UnixTapeDevice::open(name);
          if (!context.device) jumpError("CANNOT OPEN %s.", name);
        }
        break;
      case ClipMgtContext::KIND_LIBRARY:
      case ClipMgtContext::KIND_DESKTOP: {
        if (!name || !*name) return 1;
        // Settled before the open, because onCreate can run only further down, once the manager
        // exists.
        created = !CheckFileExists(name) || (context.deviceKind == ClipMgtContext::KIND_LIBRARY && emptyFile(name));
        PartitionManager* partition = getCurrentPartitionManager();
        context.device = ClipLibDevice::open(name, 1, partition ? partition->getFrameRefMapSA() : nullptr,
                                             context.deviceKind == ClipMgtContext::KIND_DESKTOP);
        if (!context.device) jumpError("CANNOT OPEN %s.", name);
        break;
      }
      default:
        break;
    }
    // A file kind with a null or empty name, a tape kind with a null one and an unknown kind end
    // here, before any manager is made.
    if (!context.device) return 1;
  }
  context.deviceOpen = 1;
  // After resetArchive the device is still open, so the block above is skipped and only a new
  // manager is made on it.
  if (!context.archiveManager)
    context.archiveManager = new ArchiveManager(context.message, *context.device, FrameWidth, FrameHeight, FrameDepth);
  if (created && context.onCreate) context.onCreate(context);
  return 0;
}

int checkCatalog(ClipMgtContext& context) {
  if (checkDevice(context, 0, 34) != 0) return 1;
  VkStatus status = context.archiveManager->loadCatalog();
  // The text goes through %s, so a percent sign in it is not read as a format.
  if (!status.success) jumpError("%s", status.message.text());
  return 0;
}

int checkDisplay(ClipMgtContext& context, int& displayMode) {
  if (!context.display) {
    if (checkCatalog(context) != 0) return 1;
    CatalogEntry* catalog = context.archiveManager->getCatalog();
    if (!catalog) return 1;
    context.display = catalog->getDisplay();
    context.display->ref();
  }
  // The caller's variable follows the display, never the reverse, and the menu is redrawn only
  // when the two differ.
  if (context.display->getDisplayMode() != displayMode) {
    displayMode = context.display->getDisplayMode();
    MenuUpdate(&displayMode, 0);
  }
  return 0;
}
