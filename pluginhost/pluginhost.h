// The plug-in host: the 20 plug-in buttons and their list file, the "Brivo" configuration
// line, opening a plug-in's shared object with the checks below, binding its entry points and
// control objects by name, and the call wrappers through which the rest of the host runs a
// plug-in. One plug-in is open at a time; it runs in zelko's process, with zelko's rights.
//
// Opening is checked: the path is opened in the configured plug-in directory without following
// a link, and the descriptor's status must show a regular file; the file and the directory
// must be writable by no one but their owner, who is root or, while zelko holds no rights
// beyond those of the user who started it, that user. The object loaded is that descriptor.
// After every call the plug-in's control records are brought back into range, and a buffer it
// returns is accepted only as the start of one of the frame buffers it may use.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "base/config.h"
#include "model/clip_desktop.h"
#include "pluginhost/brivo.h"
#include "shell/library.h"
#include "shell/menu.h"

struct Viewer;
struct ClipSet;

constexpr int BrivoSlots = 20;
constexpr int BrivoSlotNameSize = 15;  // at most 14 characters
constexpr int BrivoPathSize = 1024;
// The longest plug-in path: ".setup" and ".clips" must still fit the 1024-byte buffers.
constexpr int BrivoPathMax = BrivoPathSize - 8;
constexpr int BrivoTextMax = 199;  // titles and strings read from a plug-in
constexpr int32_t BrivoErrorInterrupted = 5;
constexpr int32_t BrivoErrorStoreFull = 113;
constexpr int32_t BrivoErrorNoClipSet = 331;
constexpr int32_t BrivoErrorOpen = 660;
constexpr int32_t BrivoErrorEmptySlot = 661;
constexpr int32_t BrivoErrorPlugin = 662;
constexpr int32_t BrivoErrorSetup = 663;
constexpr int32_t BrivoErrorClipSet = 664;
constexpr int32_t BrivoMessageProgress = 640;
constexpr int32_t BrivoMessagePlugin = 641;
// The most outputs one BrivoProcessStart may announce, and the most times the last input
// frame is offered again while the plug-in answers 0 there.
constexpr int32_t BrivoStartRepeats = 10000;
// Files the host writes for the user: the clip sets and the setups.
constexpr uint32_t BrivoFileMode = 0644;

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
// The slot the open plug-in was opened from, taken at its opening.
extern int32_t BrivoOpenSlot;
// The button title the open plug-in's setup folder, setup extension and messages go by: that of
// the slot it was opened from, as it was then, whichever button was made current since (the
// current slot's when none is open).
const char* BrivoPluginName();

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
// The slot of the picked menu item (its item number, 0 .. 19).
int32_t BrivoPickedSlot();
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
// Whether an Int or Float control's value is held to its range, by the checks and by a setup
// read alike: a size follows the frame past it, and ends given high end first or as NaN bound
// no value.
bool BrivoHeldToRange(const BrivoControlEntry& e);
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

// Writes `path` whole through `write` into a new file of `mode` beside it, then renames it over
// `path`: a failed write leaves the old file, and a link planted at `path` is replaced, its
// target untouched. False when the file could not be written.
bool BrivoReplaceFile(const std::string& path, uint32_t mode, const std::function<bool(FILE*)>& write);

// Input selection and the processing run.
extern int32_t BrivoLongestInput;    // frames of the longest input, at least 1
extern int32_t BrivoInteractive;     // the selection ends in the module
extern int32_t BrivoSelectState;     // 0 idle, 1 "BrivoSame" offered, 2 "BrivoEdit" offered
extern int32_t BrivoSame;            // the inputs came from the clip-set file
extern int32_t BrivoInputsReloaded;  // the last input load read a frame
extern int32_t BrivoStartPending;    // the module needs a BrivoProcessStart
extern void* BrivoShownBuffer;       // the result the module's viewer shows
// The clip pick the selection asks through: the desktop's ClipSelect.
extern ClipSet* (*BrivoClipSelect)(int16_t mask, int16_t flags);

void BrivoResetInputs();
// A desktop record about to be freed: every input that is that clip becomes no input, its
// buffer holding no frame.
void BrivoClipGoing(const ClipRecord* record);
// The plug-in's clip-set file (its path with ".clips"): the count it holds, 0 when it cannot be
// read (a file too short for its count is removed); `full` also takes its clips as the inputs.
int32_t BrivoLoadClipSet(bool full);
void BrivoSaveClipSet();
// Each input's frame `index` (its last frame past its end) in its frame buffer, read only when
// it changed.
void BrivoLoadInputs(int32_t index);
void BrivoProcessRun();
void BrivoRenderCurrent();
// The button of `slot`: selection, then runs or the module. "BrivoSelect" takes the picked slot.
void BrivoSelectSlot(int32_t slot);
void BrivoSelect();
void BrivoSameAction();
void BrivoResult();
void BrivoPreview();
void BrivoModuleOpen();

// What the services need of the module: the control being updated, the edit values the
// control rows edit, and the animation channels of the animatable slots.
extern int32_t BrivoCurrentControl;  // -1 none
extern int32_t BrivoDrawOne;         // control items draw only the current control
extern NumericRecord BrivoIntEdit;
extern NumericRecord BrivoFloatEdit;
extern int32_t BrivoPupEdit;
extern uint32_t BrivoColorEdit;
extern int32_t BrivoBooleanEdit;
extern char BrivoStringEdit[BRIVO_STRING_SIZE];
extern int32_t BrivoEditPhase[2];  // Int, Float: the numeric editor's last phase, -1 none
extern int32_t BrivoAutoKey;
extern int32_t BrivoAnimationChanged;
struct ChannelStruct;
extern ChannelStruct* BrivoChannels[BRIVO_CONTROL_SLOTS];
void BrivoResetNumericEdit();
// A channel's value as a whole-number control takes it: rounded to the nearest, halves up,
// held to the 32-bit range (0 for a value that is no number).
int32_t BrivoRoundedControlValue(float value);
void BrivoChannelsToControls(float frame);
void BrivoAutoKeyControl(int32_t slot);
// brivoControlUpdate's work once the slot is checked.
void BrivoControlUpdate(int32_t slot);

// Setups: the plug-in's setup directory (setups/<button> under the plug-in directory, made
// when missing), the file's writer and reader, and the rescaling of size controls.
std::string BrivoPrepareSetupDirectory();
// `picture`: the shown result is stored as the file's picture.
void BrivoWriteSetup(const char* path, bool picture = true);
void BrivoReadSetup(const char* path, bool strict);
void BrivoRescaleControls(int32_t width, int32_t height);

// Control animation.
struct ChannelEditorStruct;
extern ChannelEditorStruct* BrivoChannelEditor;
extern int32_t BrivoAnimatableCount;  // channels built for the open plug-in
extern int32_t BrivoChannelSlot;      // slot of the editor's current channel, -1 none
extern int32_t BrivoInterpType, BrivoExtrapType, BrivoEditMode, BrivoAutoUpdate;
// A control's channel name: its title up to the last white space, "<no name>" for no title.
void BrivoChannelName(int32_t slot, char* out, size_t size);
// 1 when it created the editor and the channels, 0 when they existed.
int32_t BrivoBuildChannels();
void BrivoResetChannels(int32_t force);
void BrivoControlsToChannels();
// The animated control of `slot` takes its channel's value at the time-line frame.
void BrivoControlTakesChannel(int32_t slot);
void BrivoSetKey();
void BrivoChannelChanged(ChannelStruct* channel, float frame);
void BrivoChannelExposed(ChannelEditorStruct* editor, int32_t show, int32_t valuesChanged);
void BrivoChannelValueEdit(ChannelEditorStruct* editor);
void BrivoFreeChannels();

// The module.
extern int32_t BrivoEnable;
extern int32_t BrivoView;  // 0 front, 1 back, 2 matte, 3 auxiliary, 4 result
extern int32_t BrivoAuxEnable;
extern NumericRecord BrivoAuxNumeric;  // auxiliary input shown: 3 + its value
extern int32_t BrivoCallbackDone;      // a callback of this numeric gesture returned a buffer
extern int32_t BrivoStartCalls;        // BrivoProcessStart calls of the last render
// A control's title applied to its value: only a title holding the one conversion of the
// control's kind is a format, any other shows as it stands.
void BrivoFormatTitle(int32_t slot, char* out, size_t size);
// The title a page row shows ("Control" for the one control page of a plug-in whose highest
// slot is below 35), or null when the page is not offered; `own` is the row's own title.
const char* BrivoPageTitle(int32_t page, const char* own);
// The callback rule of an Int (`which` 0) or Float (1) edit at the numeric editor's `phase`.
void BrivoNumericPhase(int32_t which, int32_t phase);
// The plug-in's BrivoOverlay is running: a redraw of the viewer asked for meanwhile is dropped.
extern int32_t BrivoOverlayRunning;
// Holds a flag at 1 while it lives: the host is inside a call of the plug-in's, which the
// plug-in's requests must not enter again.
class BrivoRaised {
 public:
  explicit BrivoRaised(int32_t& flag) : flag_(flag) { flag_ = 1; }
  ~BrivoRaised() { flag_ = 0; }
  BrivoRaised(const BrivoRaised&) = delete;
  BrivoRaised& operator=(const BrivoRaised&) = delete;

 private:
  int32_t& flag_;
};
void BrivoCanvasDraw();
void BrivoViewerRedraw();
void BrivoCanvasPress();
// The time-line frame shown: rendered on the result view, else its inputs loaded.
void BrivoRenderFrame();
void BrivoModuleEnter();
void BrivoExit();
