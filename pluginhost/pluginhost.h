// The plug-in host: the 20 plug-in buttons and their list file, the "Brivo" configuration
// line, opening a plug-in's shared object with the checks below, binding its entry points and
// control objects by name, and the call wrappers through which the rest of the host runs a
// plug-in. One plug-in is open at a time; it runs in zelko's process as the user who started
// zelko (zelko never runs as root and never changes its identity).
//
// Opening is checked: the path is opened without following a link, and the descriptor's
// status must show a regular file in the configured plug-in directory, owned by the user or
// root and writable by no one else; the object loaded is that descriptor. After every call
// the plug-in's control records are brought back into range, and a buffer it returns is
// accepted only as the start of one of the frame buffers it may use.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "base/config.h"
#include "model/clip_desktop.h"
#include "pluginhost/brivo.h"
#include "shell/library.h"
#include "shell/menu.h"

struct Viewer;

constexpr int BrivoSlots = 20;
constexpr int BrivoSlotNameSize = 15;  // at most 14 characters
constexpr int BrivoPathSize = 1024;
// The longest plug-in path: ".setup" and ".clips" must still fit the 1024-byte buffers.
constexpr int BrivoPathMax = BrivoPathSize - 8;
constexpr int BrivoTextMax = 199;  // titles and strings read from a plug-in
constexpr int32_t BrivoErrorOpen = 660;
constexpr int32_t BrivoErrorPlugin = 662;
constexpr int32_t BrivoMessagePlugin = 641;

// Control kinds of the control table.
enum : int32_t {
  BrivoKindNone = 0,
  BrivoKindPup = 1,
  BrivoKindInt = 2,
  BrivoKindFloat = 3,
  BrivoKindColor = 4,
  BrivoKindBoolean = 5,
  BrivoKindString = 6,
};

struct BrivoControlEntry {
  int32_t Kind = BrivoKindNone;
  void* Control = nullptr;  // the plug-in's exported record
  int32_t Flags = 0;        // Int, Float and String: their flags; others 0
};

// The open plug-in's entry points; null when absent.
struct BrivoEntryPoints {
  BrivoInitialiseFunction Initialise = nullptr;
  BrivoUnInitialiseFunction UnInitialise = nullptr;
  BrivoClipsFunction Clips = nullptr;
  BrivoProcessStartFunction ProcessStart = nullptr;
  BrivoProcessFunction Process = nullptr;
  BrivoInteractFunction Interact = nullptr;
  BrivoVersionInfoFunction VersionInfo = nullptr;
  BrivoOverlayFunction Overlay = nullptr;
};

// Configuration: the "Brivo" line's plug-in directory ("~" the installation directory),
// setup directory and plug-in extension.
extern char BrivoDirectory[BrivoPathSize];
extern char BrivoSetupDirectory[BrivoPathSize];
extern char BrivoExtension[LibraryExtensionSize];

extern uint32_t BrivoMaxClips;  // frame buffers of the pool minus 1
extern ClipRecord** BrivoClipPtrs;
extern int32_t* BrivoCurrentFrame;  // frame in each input buffer; -1 none

extern char BrivoSlotNames[BrivoSlots][BrivoPathSize];  // "Brivo" for an empty slot
extern char BrivoSlotPaths[BrivoSlots][BrivoPathSize];  // empty: no plug-in
extern int32_t BrivoCurrentSlot;

extern void* BrivoHandle;  // the open plug-in, null when none
extern char BrivoLoadedPath[BrivoPathSize];
extern BrivoEntryPoints BrivoEntries;
extern int32_t BrivoMode;  // BrivoInitialise's last result
extern BrivoControlEntry BrivoControls[BRIVO_CONTROL_SLOTS];
extern int32_t BrivoAnimatable[BRIVO_CONTROL_SLOTS];
extern int32_t BrivoHighestSlot;  // -1 when none

extern uid_t ZelkoUsrID;       // the user who started zelko, taken at BrivoInit
extern struct stat StatBuffer;  // the open plug-in file's status

extern BrivoInfoStruct BrivoMasterInfo;  // the host's record
extern BrivoInfoStruct BrivoCallInfo;    // the copy refreshed for each call

// The module's view of the record, until its menus arrive with the module: its time line
// (1-based frame, length 100) and the control page shown (1, the first control page).
extern NumericRecord BrivoFrameNumeric;
extern NumericRecord BrivoFramesNumeric;
extern int32_t BrivoPage;
extern Viewer* BrivoViewer;
extern int32_t BrivoBusy;    // the plug-in showed the busy cursor
extern int32_t BrivoCursor;  // the viewer cursor the plug-in chose, -1 .. 30

extern const ConfigCommand BrivoConfigCommands[];
int BrivoConfig(const char* line);
void BrivoInit();
void BrivoUnInit();

extern MenuFunctionRecord BrivoMenuFunctions[];

// The slot actions of "BrivoLoad" and "BrivoSave" (slot = the picked item's number), and the
// file-library requests they open on the plug-in directory and extension.
extern LibraryDescriptor BrivoLibraryLoad;
extern LibraryDescriptor BrivoLibrarySave;
void BrivoLoadSlot();
void BrivoSaveSlot();
// Gives `slot` the plug-in file `name` names (a bare name is taken from the plug-in directory
// and given the plug-in extension) and its button title; no existence test.
void BrivoAssignSlot(int32_t slot, const char* name);
// The picture "BrivoSave" stores: the right half of `front`'s rows then `back`'s, 24-bit.
void BrivoComposeSlotPicture(const uint8_t* front, const uint8_t* back, uint8_t* picture);

void BrivoOpenPlugin(const char* path);
void BrivoClosePlugin();
void BrivoFreeControls();

void BrivoInfoInit(const char* setupPath);
void BrivoInfoGet(BrivoInfoStruct* out, int32_t refresh);
void BrivoInfoOrigin(BrivoInfoStruct* info);

// The call wrappers.
void BrivoCallInitialise(const char* path);
void BrivoCallUnInitialise();
int32_t BrivoCallClips();
int32_t BrivoCallProcessStart(BrivoInfoStruct* info);
void* BrivoCallProcess(BrivoInfoStruct* info);
void* BrivoCallInteract(BrivoInfoStruct* info);
float BrivoCallVersionInfo();
void BrivoCallOverlay(BrivoInfoStruct* info);
// A control's callback with the call record; null when it has none or the plug-in is not in
// its module (module flag 0).
void* BrivoCallCallback(int32_t slot, int32_t reason);

// After every call: the bound records brought back into range, and a returned buffer checked
// (null passes where `null` allows it).
void BrivoCheckControls();
void* BrivoCheckBuffer(void* buffer, bool null);
// Releases what the services set up on first use (the composite's blending tables), after
// the plug-in's BrivoUnInitialise.
void BrivoFreeServiceTables();
// `text` (null: empty) copied into `out` of `size` bytes, cut to fit: a plug-in's text may
// lack its NUL within the record.
void BrivoCopyText(char* out, const char* text, size_t size);
// A control's title, or Pup item `item`'s, read to at most 199 characters into `out` (200
// bytes); empty when it has none.
void BrivoControlTitle(int32_t slot, int32_t item, char* out);
