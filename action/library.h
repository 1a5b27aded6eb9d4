// The Action menu's file-library rows (load, save and remove), which serve whole setups, setups
// whose load keeps the layers, raw key tables of the channel editor's current channel and 3D
// text files, chosen by the row ActionSetupMode; the raw key table files; the field that
// renames the selected scene node; the attribute panels loaded from the selection; and the
// motion-path toggles of the axis and light panels. Main thread only.
#pragma once

#include <cstdint>

#include "shell/keyboard.h"
#include "shell/library.h"

constexpr int32_t ActionNodeNameSize = 18;

// Each kind of file keeps its own name, "Untitled" at first.
extern char ActionSetupName[LibraryPathSize], ActionRawName[LibraryPathSize], ActionTextName[LibraryPathSize];
extern LibraryDescriptor ActionLibraryLoad, ActionLibrarySave, ActionLibraryRemove;
extern char ActionNodeName[ActionNodeNameSize];
extern TextFieldRecord ActionNameString;
extern int32_t ActionAxisMotionPathMode, ActionLightMotionPathMode;

// The library rows: the three descriptors take the extension and name of the setup mode, then
// the browser opens on the picked row's descriptor.
void ActionLibraryRow();
void ActionLoadLibrary(char* name);
void ActionSaveLibrary(char* name);
void ActionRemoveLibrary(char* name);
void ActionLoadRawKeys(const char* name);
void ActionSaveRawKeys(const char* name);

// The name field: error 457 without a selected node; the accepted text renames it.
void ActionChangeNodeName();
void ActionNodeNameAccept(char* text);
void ActionNodeNameLoad();
// Every attribute panel from the selection, and the redraw of the open one.
void ActionPanelsLoad();
void ActionPanelsUpdate(int32_t flag);

// The motion-path toggle of the open panel: the axis or light of the selection follows it.
void ActionMotionPathRow();
