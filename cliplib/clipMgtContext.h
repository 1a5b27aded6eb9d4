// A clip-management context binds one archive manager to one archiving device and one
// display manager for the clip-management functions and menus. The device and the manager
// are opened when a function needs the catalogue and closed by resetDevice; the library and
// desktop contexts, whose clip-library devices are fast, are closed after every operation.
#pragma once

#include "cliplib/archive.h"

class ArchiveManager;
class ArchivingDevice;
class DisplayManager;
struct ClipMgtContext;

using ClipMgtNameFunction = const char* (*)(ClipMgtContext& context, int a, int b);
using ClipMgtCreateFunction = void (*)(ClipMgtContext& context);

struct ClipMgtContext {
  // Device kinds.
  enum Kinds { KIND_FILE = 0, KIND_VTR = 1, KIND_TAPE = 2, KIND_LIBRARY = 4, KIND_DESKTOP = 5 };

  ArchiveManager* archiveManager = nullptr;
  DisplayManager* display = nullptr;  // one reference
  ArchiveProgress message = nullptr;
  ArchivingDevice* device = nullptr;
  int deviceKind = KIND_TAPE;
  int deviceOpen = 0;
  ClipMgtNameFunction getName = nullptr;
  ClipMgtCreateFunction onCreate = nullptr;
  int saveMode = 0;
  int standingSaveMode = 0;
};

// Writes the catalogue back and closes manager, display and device. The status of the
// catalogue's write: what a save has put in a clip library reaches its file only here.
VkStatus resetDevice(ClipMgtContext& context);
// Writes the catalogue back and deletes the manager; device and display stay.
VkStatus resetArchive(ClipMgtContext& context);
// resetDevice when the context's device is fast (speed 3).
VkStatus resetFastDevice(ClipMgtContext& context);
// Opens device and manager when needed; 0, or 1 when a kind 0 or 2 name leaves no device.
// A device that cannot be opened raises "CANNOT OPEN %s.".
int checkDevice(ClipMgtContext& context, int a, int b);
// checkDevice, then the catalogue; a catalogue that cannot be loaded raises its status.
int checkCatalog(ClipMgtContext& context);
// Attaches the catalogue's display and copies its mode into displayMode.
int checkDisplay(ClipMgtContext& context, int& displayMode);
