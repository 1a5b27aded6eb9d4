// The clip-management menus: the rows that save clips, reels, the desktop, a whole library or
// the whole partition into a clip library or an archive, load entries back onto the desktop
// or into a library, remove and keep entries, format and close archives, choose the archive
// device, browse a catalogue's entries, switch, create and rename clip libraries, and find a
// clip. The handlers work on the clip-management state and the current context of
// clipLibMgt.h; the operator's answers reach them through ClipMgtMenuInteraction.
#pragma once

#include <cstdint>
#include <vector>

#include "cliplib/clipLibMgt.h"
#include "base/numeric_record.h"
#include "shell/keyboard.h"
#include "shell/library.h"
#include "shell/menu.h"

class ArchiveEntry;

constexpr int ClipMgtFieldSize = 64;
constexpr int ClipMgtCommentSize = 128;

// Answers of the modal questions.
enum ClipMgtAnswers : int32_t { ANSWER_NONE = 0, ANSWER_ADD = 1, ANSWER_REPLACE = 2, ANSWER_RENAME = 3 };
// Save modes.
enum ClipMgtSaveModes : int32_t { SAVE_CLIP = 0, SAVE_REEL = 1, SAVE_DESKTOP = 2, SAVE_LIBRARY = 3, SAVE_PARTITION = 4 };

// What the handlers ask of the operator: the real confirmation, modal wait, desktop pick and
// button wait unless a test scripts them. `confirm` shows the text and answers 1 for yes;
// `modal` shows the text and waits until an item bound to `answer` is picked; `pick` is the
// desktop's clip selection (mask, flags) and answers non-zero when something was picked;
// `absorb` takes the partition's clip segment files into the library at that path.
struct ClipMgtMenuInteraction {
  int (*confirm)(const char* text);
  void (*modal)(const char* text, int32_t* answer);
  int (*pick)(int16_t mask, int16_t flags);
  void (*waitRelease)();
  int (*absorb)(const char* libraryPath);
  // True when the video board can record archives: the first board kind, its picture the
  // frame size, 3 bytes a pixel. None: the video-tape device is not offered.
  bool (*videoTapeOffered)();
  // The keys held: bit 1 Ctrl, bit 4 Alt.
  int32_t (*keys)();
  ClipMgtMenuInteraction();
};
extern ClipMgtMenuInteraction ClipMgtInteraction;

// Handler state.
extern ArchiveEntry* ClipMgtPendingEntry;  // one reference
extern ArchiveEntry* ClipMgtRenameTarget;  // not referenced
extern int32_t ClipMgtAnswer;
extern int16_t ClipMgtLoadReel;
extern int16_t ClipMgtLoadPosition;
extern int32_t ClipMgtDeviceIndex;
extern int32_t ClipMgtDeviceKinds[3];
extern int32_t ClipMgtDeviceKindCount;
extern std::vector<MenuItemRecord*> ClipMgtLibraryTitleItems;
extern int32_t ClipMgtAddOrReplaceOn, ClipMgtSaveOn, ClipMgtProjectSelectionMenuOn;
extern int32_t ClipMgtDisplayMode;
extern int32_t ClipMgtSelectionKey, ClipMgtOpenedKey;

extern char ClipMgtNameEditText[ClipMgtFieldSize];
extern TextFieldRecord ClipMgtNameEditField;
extern char ClipMgtFindText[ClipMgtFieldSize];
extern TextFieldRecord ClipMgtFindField;
extern char ClipMgtNewLibraryText[ClipMgtFieldSize];
extern TextFieldRecord ClipMgtNewLibraryField;
extern char ClipMgtArchiveNameText[ClipMgtFieldSize];
extern TextFieldRecord ClipMgtArchiveNameField;
extern char ClipMgtArchiveCommentText[ClipMgtCommentSize];
extern TextFieldRecord ClipMgtArchiveCommentField;
extern LibraryDescriptor ClipMgtFileDeviceLibrary;
extern LibraryDescriptor ClipMgtTapeDeviceLibrary;
extern NumericRecord ClipMgtAutoSaveNumeric;
extern NumericRecord ClipMgtCapacityOtherNumeric;
extern NumericRecord ClipMgtVtrLengthNumeric;

// The context of a row's integer: 0 library, 1 archive, 2 desktop.
ClipMgtContext& clipMgtContextOf(int32_t n);
void clipMgtSelectContext(int32_t n);
void clipMgtShowCatalog(ClipMgtContext& context, int sort);
// The entry a save mode builds: a clip (of `clip`), a reel (number `reel`), the desktop, a
// copy of the current library with a fresh identity, or the whole partition; null for any
// other kind or when the library cannot be opened.
ArchiveEntry* clipMgtCreateEntry(int kind, MoClip* clip, int reel);
void clipMgtBeginSave(ArchiveEntry* entry);
void clipMgtSaveNamed(char* name);
void clipMgtRenameEntry(char* name);
void clipMgtFindAndShow(char* name);
void clipMgtLoadClear(ArchiveEntry* entry, int reel);
void clipMgtDropPending();
void clipMgtDropLibraryTitles();
// Slider geometry over a bar (y, height) for lines [first, last] of `lines`: the slider's y
// and height. Without lines the slider fills the bar.
void clipMgtSliderBox(int y, int height, int lines, int first, int last, int* sy, int* sheight);
// The first line a click at pointer y in the bar shows.
int clipMgtScrollLine(int top, int height, int pointerY, int lines, int shown);
