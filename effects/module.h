// The effect-module framework: the engine of the simple clip effects. A module fills one
// ModuleInfoStruct (its inputs and their buffers and slips, a result buffer, its channel editor
// and hooks) and hands it over; the framework then owns the current frame, loads the inputs
// for it, asks the module to render, shows inputs or result in the module's viewer, moves the
// parameters along their channels and renders every frame into a new clip on the desktop.
#pragma once

#include <cstdint>

#include "model/clip_desktop.h"
#include "base/numeric_record.h"
#include "shell/menu.h"

struct ChannelEditorStruct;
struct ChannelStruct;
struct Viewer;

// One record per module, owned and initialised by the module; the framework never frees one.
struct ModuleInfoStruct {
  const char* name = nullptr;
  ClipRecord* clip[4] = {};     // input 1 is the front clip, input 2 the back clip
  // The desktop role each input was taken from, or null. The desktop clears the roles holding
  // a clip it deletes, so an input its role has let go has gone (the page may be open while a
  // background load ends with nothing and its clip goes): it reads as none from then on.
  ClipRecord* const* role[4] = {};
  uint8_t* buffer[4] = {};      // what each input is read into
  uint8_t* result = nullptr;    // what the module renders into and processing saves
  int32_t display = 15;         // 1, 2, 4, 8: that input shown (and read); 15: the result, all read
  int32_t frontFrame = 0;       // 0-based desktop frames the module was entered at
  int32_t backFrame = 0;
  int32_t loaded[4] = {-1, -1, -1, -1};  // frame-store frame in each buffer; -1 none
  int32_t rendered = -1;                 // 1-based frame the result holds; -1 none
  ChannelEditorStruct* channelEditor = nullptr;
  Viewer* viewer = nullptr;
  int32_t fieldMode = 0;
  int32_t editMode = 0;
  int32_t setMenu = 0;  // 1: the page with the channel editor
  int32_t autoKey = 1;
  int32_t quick = 0;  // 1: processes at once, without the interactive display
  int32_t interpType = 2;
  int32_t extrapType = 0;
  void (*render)(int32_t frame, int32_t flag) = nullptr;
  int32_t (*check)(int32_t frame) = nullptr;  // 0: result already holds the frame
  void (*defaultKeys)(int32_t all) = nullptr;
  void (*reset)(ModuleInfoStruct* info) = nullptr;
  void (*backup)(int32_t save) = nullptr;
  void (*save)(int32_t index, ClipFrame* entry) = nullptr;
  void (*displayCallback)() = nullptr;
  void (*pointerControl)() = nullptr;
  void (*loadFrame)(int32_t index) = nullptr;  // replaces the default input loading
  int32_t slip[4] = {};
};

// The shared frame buffers the inputs and the result use (FrameA to FrameE of the frames
// module, which sits beside the effects); the program points these at them.
struct ModuleNeighbourHooks {
  uint8_t** Frame[5] = {};
};
extern ModuleNeighbourHooks ModuleNeighbours;

extern ModuleInfoStruct* ModuleInfo;  // the current record
ClipRecord* ModuleInput(ModuleInfoStruct* info, int i);  // input i, null once it has gone
extern NumericRecord ModuleFrameNumeric;   // current frame, 1-based; its maximum follows the count
extern NumericRecord ModuleFramesNumeric;  // number of frames to process
extern int32_t ModuleProcessMode;          // 1 inside ModuleProcess
extern int32_t ModuleUpdateMode, ModuleAutoKeyMode, ModuleInterpType, ModuleExtrapType, ModuleEditMode;

void ModuleInit(ModuleInfoStruct* info, int32_t mask);
void ModuleSetup(ModuleInfoStruct* info);
void ModuleUpdateSetup(ModuleInfoStruct* info);
void ModuleEnd(ModuleInfoStruct* info);
void ModuleSetDisplayCallback(ModuleInfoStruct* info, void (*fn)());
void ModuleSetLoadFrameCallback(ModuleInfoStruct* info, void (*fn)(int32_t index));
void ModuleLoadFrames(int32_t frame);
void ModuleFrameChanged();
void ModuleCurrentFrame();
void ModuleCurrentFrameUpdate();
void ModuleSetDisplay();
void ModuleSetOperation();
void ModuleSetProcessingMode();
void ModuleCopyFrontToBack();
void ModuleDisplay();
void ModuleProcess();
void ModuleSaveResult(void* buffer, int32_t begin, int32_t end);
// Adds an entry naming frame `no`, just taken from the store, to the end of the destination
// clip (which must exist) and returns it. An entry that cannot be made gives the frame back to
// the store before its error goes on, so that no free frame is lost.
ClipFrame* ModuleAddResultEntry(int32_t no);
// The same for a result clip of the caller's own (which must exist).
ClipFrame* ModuleAddResultEntry(ClipRecord* clip, int32_t no);
void ModuleMotion(float frame, int32_t update);
void ModuleGetChannelValues(float frame);
void ModuleUpdateCallback(ChannelStruct* channel, float frame);
void ModuleBackup(ModuleInfoStruct* info, int32_t save);

// The framework's 27 menu rows, which every framework module's menus draw their common items from.
extern MenuFunctionRecord ModuleMenuFunctions[];

// Interaction: navigation, play, the time line, the keypads and the channel editor.
void ModuleFirst();
void ModuleLast();
void ModuleStepBackward();
void ModuleStepForward();
void ModulePreviousKey();
void ModuleNextKey();
void ModuleBackward();
void ModuleForward();
void ModuleTimeLine();
void ModuleDisplayTimeLine();
void ModuleTimeLineDisplay();
void ModuleViewFrame();
// The frame field's title as ModuleViewFrame draws it (ClipTimeStampSize bytes).
void ModuleViewFrameTitle(char* title);
void Module_NC_Frame(int32_t code);
void Module_NC_Frames(int32_t code);
void Module_NC_Param(int32_t code);
void Module_NC_Entry(int32_t code);
void ModuleValueUpdateCallback(ChannelEditorStruct* editor);
void ModuleChannelExposeCallback(ChannelEditorStruct* editor, int32_t swap, int32_t data);
void ModuleUpdateChannelEditor(ChannelEditorStruct* editor);
void ModuleChannelEditor();
void ModuleChEditorDisplay();
void ModuleToggleViews();
void ModuleFrameAll();
void ModuleFrameSelection();
void ModuleSetInterp();
void ModuleSetExtrap();
void ModuleUndoNumeric();
void ModuleChannelGhost(int32_t value);
// The cursor glyph that shows a channel editor's edit mode (-1: the default cursor).
int16_t ModuleEditModeCursor(int32_t editMode);
// Shows the pointer cursor of a channel editor's edit mode.
void ModuleEditCursor(ChannelEditorStruct* editor);
void ModuleSetEditMode();
void ModuleChannelCollapsed();
void ModuleSetKey();
void ModuleRemoveKey();
void ModuleSetAutoKeyMode();
void ModuleUndo();
void ModuleResetConfirm();
void ModuleResetAll();
void ModuleResetSelected();
void ModuleCopyChannel();
void ModulePasteChannel();
void ModuleKeyPress(int16_t key);
void ModuleKeyEvent(int16_t device);
void ModuleGhost(int32_t value);

// The value keypad of the editor's current channel: value, minimum, maximum, step, channel.
struct ModuleEntryRecord {
  NumericRecord numeric;
  ChannelStruct* channel = nullptr;
};
extern ModuleEntryRecord ModuleEntryNumeric;
// A module's animated parameter field: the float keypad's four words and its channel (the
// keypad callbacks take the channel from the field's fifth word). A module binds one as
//   ChSetUpdateCallback(channel, ModuleUpdateCallback, &field);  // the data is the client data
//   {"XxxParam", MENU_FLOAT, 0x226, &field, Module_NC_Param, nullptr, 0, nullptr, MenuPickRect, nullptr}
// so that moving the frame stores the channel's value into the field and redraws its items.
struct ModuleParamRecord {
  NumericRecord numeric;
  ChannelStruct* channel = nullptr;
};
