// The EDL menu: an edit decision list read through the clip model's EDL reader and shown
// thirty events to a page; its video events turned into a clip list in which continuous
// events of one tape are merged, record gaps filled with black and reverse or speed-changed
// passages marked; the members found on the desktop or captured from the deck in tape order
// with handle frames; and the whole list assembled, cut by cut and dissolve by dissolve, into
// one edited clip at the end of a destination reel.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/desktop.h"
#include "model/timecode.h"
#include "base/config.h"
#include "shell/keyboard.h"
#include "shell/library.h"

constexpr int EDLPathSize = 1024;
constexpr int EDLExtensionSize = 20;
constexpr int EDLPageSize = 30;
// The longest reel, channel or effect text read from an event; longer ones are cut here.
constexpr int EDLFieldSize = 256;

// ---- Menu state ----------------------------------------------------------------------
extern char EDLDirectory[EDLPathSize];
extern char EDLFileName[EDLPathSize];
extern char EDLCurrentExtension[EDLExtensionSize];
extern char EDLConfigExtension[EDLExtensionSize];
extern char EDLLibraryName[EDLPathSize];  // the loaded EDL's name, given to the assembled clip
extern NumericRecord EDLCurrentPage;      // 1 to 1000
extern NumericRecord SortingMode;         // the reader's event order
extern NumericRecord HeadTailFrames;      // handle frames captured either side, 0 to 1000
extern int32_t FillGapsMode;              // 1: a record gap becomes one black frame
extern int32_t EDLDisplayLine;            // event lines drawn since the page was positioned
extern int32_t PreviousLibraryDisplayMode;  // the library's mode while the EDL library is open; -1 none
extern LibraryDescriptor EDLLibraryLoad;
extern TextFieldRecord EDLLibraryNameString;
extern TextFieldRecord EDLCurrentExtensionStruct;
extern MenuFunctionRecord EDLMenuFunctions[];
extern const ConfigCommand EDLConfigCommands[];

int EDLConfig(const char* line);
void EDLPath();
void EDLLoad(char* name);
void EDLDisp();
void EDLPage();
void EDLPageDisplay();
void SortingModeChange();
int16_t EDLChooseDestReel();
void EDLCaptureInit();
void EDLExtensionEdit(char* text);
void EDLLibraryFileInit();
void EDLLibraryFileUnInit();

// The text cell `column` (0 to 7) of the event list shows for the reader's current event,
// positioning the reader at the page first when a page starts; empty when there is nothing to
// show. EDLDisp draws it and moves the line count on after column 7.
std::string EDLCellText(int32_t column);
// "Page %d/%d" with the page kept within the page count, or "Page 0/0" without events.
std::string EDLPageText();
int32_t EDLPageCount();

// ---- The clip list -------------------------------------------------------------------
struct ClipListMember {
  int32_t eventNumber = 0;  // 0 for inserted black
  std::string reel;         // names beginning with "BL" (any case) are black
  char sourceIn[TimecodeTextSize] = "";
  char sourceOut[TimecodeTextSize] = "";  // exclusive
  FrameCodeModes frameCodeMode = FCM_DEFAULT;
  int32_t length = 0;       // record frames; negative for reverse motion
  std::string effectType;   // the transition into this member: "C" cut, else a dissolve
  int32_t effectLength = 0;
  ClipListMember* next = nullptr;
  ClipListMember* previous = nullptr;
  ClipListMember* bModeNext = nullptr;
  ClipListMember* bModePrevious = nullptr;
  MoClip* clip = nullptr;   // the member holds one reference on it
  // The clip the member was found in or captured into (one reference), from which each
  // preparation starts; `clip` is then the prepared one.
  MoClip* sourceClip = nullptr;
  int32_t clipIn = 0, clipOut = 0;
};

extern ClipListMember* ClipList;
extern ClipListMember* ClipListTail;
extern ClipListMember* ClipListBModeHead;
extern int32_t NbFramesToCapture, NbFramesCaptured, NbClipsToCapture, NbClipsCaptured;
extern char EDLStartIn[TimecodeTextSize];  // record in of the first video event
extern FrameCodeModes RecordFCM;

// One event as the clip list reads it.
struct EDLEventFields {
  int32_t number = 0;
  std::string reel, channels, effectType, effectParam;
  char sourceIn[TimecodeTextSize] = "", sourceOut[TimecodeTextSize] = "";
  char recordIn[TimecodeTextSize] = "", recordOut[TimecodeTextSize] = "";
  FrameCodeModes sourceMode = FCM_DEFAULT;
  int32_t sourceLength = 0, recordLength = 0;
  int32_t effectLength = 0, effectLayerLength = 0;
  float speed = 1.0f;
};
EDLEventFields ReadEvent();

void EDLBuildClipList();
ClipListMember* AddClipListMember(int32_t eventNumber, const char* reel, const char* sourceIn, const char* sourceOut,
                                  FrameCodeModes mode, float speed, long length, const char* effectType,
                                  long effectLength);
void DeleteClipList();
void SortBModeClipList();
void UpdateClipList();
MoClip* EDLSearchClip(ClipListMember* member);
void EDLCapture();
// False when the deck stopped the capture (its status not 0) before the list's end.
bool CaptureClipList();
void UpdateTCDisplays(const char* sourceIn, const char* sourceOut);
MoClip* EDLPrepareClip(ClipListMember* member);
void EDLAssemble();
void DisplayClipList();
void DisplayClipListBMode();
bool EDLMemberIsBlack(const ClipListMember* member);
// Replaces the member's clip, moving the member's reference to the new one.
void EDLSetMemberClip(ClipListMember* member, MoClip* clip);

// ---- What the menu reaches above the desktop -----------------------------------------
// The deck (control, capture, its record range fields) and the timewarp module's settings;
// the program points these at them. An unset capture raises error 223 (no deck); unset
// settings read as 0; unset calls do nothing.
struct EDLNeighbourHooks {
  void (*VtrStart)() = nullptr;
  void (*VtrEnd)() = nullptr;
  ClipStruct* (*VtrCapture)(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, int32_t count,
                            int32_t newClip) = nullptr;
  int32_t* VtrCaptureStatus = nullptr;
  // Sets the deck menu's record in and out fields, redraws them and recomputes the duration.
  void (*VtrSetRecordRange)(const uint8_t in[4], const uint8_t out[4]) = nullptr;
  float* TimewarpMix = nullptr;
  int32_t* TimewarpFieldMode = nullptr;
};
extern EDLNeighbourHooks EDLNeighbours;

// The operator's side of the menu: confirmations, the bell, the interrupt and the choice of
// the destination reel (tests put their own).
struct EDLHooks {
  int32_t (*Confirm)();
  void (*Bell)();
  int32_t (*Interrupt)();
  int16_t (*ChooseDestReel)();
  void (*WaitRelease)();  // until the pen is lifted
  EDLHooks();
};
extern EDLHooks EDLInteraction;
