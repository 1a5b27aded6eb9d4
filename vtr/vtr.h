// The deck front end: the deck table that the "Vtr" configuration lines fill, the driver
// record each deck's protocol driver makes, the current deck and its settings, the calling
// contract of the driver slots, and the recovery after a failed deck command.
#pragma once

#include <atomic>
#include <cstdint>

#include "model/clip_desktop.h"
#include "model/timecode.h"
#include "platform/arena/arena.h"
#include "base/config.h"
#include "base/numeric_record.h"
#include "shell/menu.h"
#include "vtr/video.h"

// The deck menu's frames-per-second field; its value is kept in the status file.
extern NumericRecord FramesPerSecondNumeric;

// One open deck: eleven state words, then the 32 operation slots in their fixed order.
// Every slot takes the record first and gives 0 or an error number of the error resource;
// a null slot is an operation the deck cannot do. The location poller of a driver reads
// some state words while the main process runs: drivers reach those through atomic_ref.
struct VtrFunctionStruct;
using VtrOp = int32_t (*)(VtrFunctionStruct*);
using VtrSpeedOp = int32_t (*)(VtrFunctionStruct*, float speed);
using VtrIntOp = int32_t (*)(VtrFunctionStruct*, int32_t value);
using VtrTimeOp = int32_t (*)(VtrFunctionStruct*, int32_t h, int32_t m, int32_t s, int32_t f,
                              int32_t field);
using VtrLocationOp = int32_t (*)(VtrFunctionStruct*, int32_t* h, int32_t* m, int32_t* s,
                                  int32_t* f, int32_t* field, int32_t* status, int32_t withStatus);
using VtrQuickLocationOp = int32_t (*)(VtrFunctionStruct*, int32_t* s, int32_t* f);
using VtrStatusOp = int32_t (*)(VtrFunctionStruct*, int32_t* status);
// SrcNodeSelect: the record node and the list of source nodes with its count.
using VtrNodeOp = int32_t (*)(VtrFunctionStruct*, int32_t recordNode, const int32_t* sources,
                              int32_t count);

struct VtrFunctionStruct {
  char* port;               // 0: the device, a copy owned by the record
  int32_t fd;               // 1: the open line or connection, -1 when closed
  int32_t standard;         // 2: VideoStandard given to Init
  int32_t timeCodeType;     // 3: 0 VITC, 1 LTC, 2 AUTO
  int32_t processor;        // 4: where the location poller runs
  int32_t locationPid;      // 5: the poller, -1 when none
  int32_t locationRunning;  // 6: 1 while the poller runs
  usptr_t* arena;           // 7: the arena holding the port lock
  ulock_t lock;             // 8: the port lock
  int32_t vlanNode;         // 9
  void* vlan;               // 10: the V-LAN handle of a V-LAN deck

  VtrOp UnInit;
  VtrOp Open;
  VtrOp Close;
  VtrOp Stop;
  VtrSpeedOp Play;
  VtrOp Pause;
  VtrSpeedOp Shuttle;
  VtrOp FastForward;
  VtrOp Rewind;
  VtrIntOp Jog;
  VtrIntOp SetTimeCodeType;
  VtrIntOp TapeEE;
  VtrIntOp Standby;
  VtrTimeOp CueTo;
  VtrOp ResetInOut;
  VtrTimeOp SetIn;
  VtrTimeOp SetOut;
  VtrIntOp Auto;
  VtrOp AutoEdit;
  VtrIntOp EditVideo;
  VtrOp EditOn;
  VtrOp EditOff;
  VtrOp EditAbort;
  VtrOp OutOnFly;
  VtrIntOp LocationProcess;
  VtrLocationOp LocationRequest;
  VtrQuickLocationOp QuickLocationRequest;
  VtrStatusOp StatusRequest;
  VtrIntOp Preroll;
  VtrOp Preview;
  VtrSpeedOp Roll;
  VtrNodeOp SrcNodeSelect;
};
constexpr int VtrStateWords = 11;
constexpr int VtrSlots = 32;

// The shared record of decks without operations ("NONE", "AMPEX", the no-deck record).
extern VtrFunctionStruct VtrNullFunctions;

// Protocols and timecode types, as the configuration names them.
constexpr int VtrProtocolCount = 7;
constexpr int VtrTimeCodeCount = 3;
extern const char* const VtrProtocolNames[VtrProtocolCount];  // "", NONE, VLAN, SONY, WSD, AMPEX, BTS
extern const char* const VtrTimeCodes[VtrTimeCodeCount];      // VITC, LTC, AUTO
constexpr int32_t VtrProtocolNoDeck = 0, VtrProtocolNone = 1, VtrProtocolVlan = 2,
                  VtrProtocolSony = 3, VtrProtocolWsd = 4, VtrProtocolAmpex = 5, VtrProtocolBts = 6;

// One configured deck.
constexpr int VtrNameSize = 255;
struct VtrStruct {
  int32_t defined;
  int32_t protocol;
  char* name;  // VtrNameSize bytes
  char* port;
  int32_t recordDelay, playDelay, preRoll, postRoll;
  int32_t timeCodeType;
  int32_t inFormat, outFormat, inSync, outSync;
  int32_t vlanNode;
  int32_t videoInputPort;
  VtrFunctionStruct* driver;
};
constexpr int VtrMaxEntries = 10;
extern VtrStruct Vtr[VtrMaxEntries];
extern int32_t VtrTotal, VtrCurrent, VtrNoneIndex, VtrNameSelection;
extern const char VtrNoDeckName[];  // "No VTR selected"

// The current deck's settings as the deck menu edits them.
extern int32_t VtrProtocol;
extern int32_t VtrTimeCodeType;
extern NumericRecord VtrRecordDelayNumeric, VtrPlayDelayNumeric, VtrPreRollNumeric,
    VtrPostRollNumeric, VtrOutputRetryNumeric;
extern float ClockTicksPerFrame;  // microseconds per frame of the video standard
// The front end's naps (the settling of a deck just selected): sginap, or a clock of a test's.
extern long (*VtrNap)(long ticks);

// The deck status word, one bit a condition.
extern int32_t VtrStatus;
enum VtrStatusBits : int32_t {
  VTR_LOCAL = 1 << 0, VTR_NO_CASSETTE = 1 << 1, VTR_PLAY = 1 << 2, VTR_REC = 1 << 3,
  VTR_FASTFORWARD = 1 << 4, VTR_REWIND = 1 << 5, VTR_EJECT = 1 << 6, VTR_STOP = 1 << 7,
  VTR_STANDBY_ON = 1 << 8, VTR_CUEUP_COMPLETE = 1 << 9, VTR_STILL = 1 << 10,
  VTR_DIRECTION_POS = 1 << 11, VTR_DIRECTION_NEG = 1 << 12, VTR_VARISPEED = 1 << 13,
  VTR_JOG = 1 << 14, VTR_SHUTTLE = 1 << 15, VTR_PREROLL = 1 << 16, VTR_PREVIEW = 1 << 17,
  VTR_AUTOEDIT = 1 << 18, VTR_REVIEW = 1 << 19, VTR_EDIT = 1 << 20, VTR_EE = 1 << 21,
  VTR_INSERT = 1 << 22, VTR_ASSEMBLE = 1 << 23, VTR_VIDEO = 1 << 24, VTR_REC_INHIBIT = 1 << 25,
  VTR_EOT = 1 << 26, VTR_DRIVER_BIT = 1 << 27, VTR_DROP_FRAME = 1 << 28,
};

// The capture or output running (1, 3, 4, 5 captures, 7 deck to disk recorder, 10 output),
// 0 when idle; VtrEditActive is 1 while frames move inside it.
extern int32_t VtrEditInProgress, VtrEditActive;
extern int32_t VtrStopOnExit;  // leaving a deck takes it out of standby
extern int32_t VtrDevice;      // 1 while the deck, not the disk recorder, is the device

// The deck position and frame-code mode (30, 25, or -1 for drop-frame).
extern FrameCodeModes VtrFCM;
extern int32_t VtrHours, VtrMinutes, VtrSeconds, VtrFrames, VtrField;
extern int32_t VtrEditActivePrevious;
// Adds two timecodes in VtrFCM; gives the total in frames.
int32_t VtrTimeCodeAdd(int32_t* h, int32_t* m, int32_t* s, int32_t* f, int32_t h1, int32_t m1,
                       int32_t s1, int32_t f1, int32_t h2, int32_t m2, int32_t s2, int32_t f2);
// Frames from the first timecode to the second in VtrFCM; negative when the second lies
// before the first.
int32_t VtrTimeCodeDuration(int32_t h1, int32_t m1, int32_t s1, int32_t f1, int32_t h2,
                            int32_t m2, int32_t s2, int32_t f2);
// 23:59:59 and the last frame of that second in VtrFCM, counted in frames from 00:00:00:00:
// the latest out point of a range, since the timecode wraps at midnight.
int32_t VtrLastFrameOfDay();

// The timecode groups of the deck menu, four numeric fields each bound to its group and to
// VtrFCM; the stop-after counts (1 to 65534) of the record and play ranges; the range
// modes (start: 0 at the in timecode, 1 at a pen press, 2 refused; stop: 0 at the out
// timecode, 1 at a pen press, 2 refused, 3 after the stop-after count).
#define VTR_TC_GROUP_DECLARE(group)                                                    \
  extern NumericTcStruct Vtr##group##HoursNumeric, Vtr##group##MinutesNumeric,        \
      Vtr##group##SecondsNumeric, Vtr##group##FramesNumeric;
VTR_TC_GROUP_DECLARE(Cue)
VTR_TC_GROUP_DECLARE(RecIn)
VTR_TC_GROUP_DECLARE(RecOut)
VTR_TC_GROUP_DECLARE(RecDur)
VTR_TC_GROUP_DECLARE(PlayIn)
VTR_TC_GROUP_DECLARE(PlayOut)
VTR_TC_GROUP_DECLARE(PlayDur)
#undef VTR_TC_GROUP_DECLARE
extern NumericRecord VtrRecStopAfterNumeric, VtrPlayStopAfterNumeric;
extern int32_t VtrRecStartOn, VtrRecStopOn, VtrPlayStartOn, VtrPlayStopOn;

// Transport and deck commands on the current deck (or the disk recorder where it is the
// device): each does nothing and gives 0 when the deck is not defined or cannot do the
// operation; readiness refusals (217, 218) are given back; a driver failure is reported
// with Error (after VtrError for the commands that move tape or edit).
int32_t VtrPlay();
int32_t VtrRoll();
int32_t VtrReverse();
int32_t VtrShuttle(float speed);
int32_t VtrStop();
int32_t VtrPause();
int32_t VtrFastForward();
int32_t VtrRewind();
int32_t VtrJogForward();
int32_t VtrJogReverse();
int32_t VtrAutoEdit();
int32_t VtrAuto(int32_t on);
int32_t VtrEditVideo(int32_t mask);
int32_t VtrEditOn();
int32_t VtrEditOff();
int32_t VtrSetTimeCodeType();
int32_t VtrTapeEE();
int32_t VtrStandby();
int32_t VtrStandbySet(int32_t on);  // the slot's result, never reported
int32_t VtrPreroll();
int32_t VtrResetInOut();
int32_t VtrSetIn(int32_t h, int32_t m, int32_t s, int32_t f, int32_t field);
int32_t VtrSetOut(int32_t h, int32_t m, int32_t s, int32_t f, int32_t field);
// Cues and waits, without a time limit, until the deck shows the timecode (0) or the pen
// is pressed (the deck is paused, 1).
int32_t VtrCueTo(int32_t h, int32_t m, int32_t s, int32_t f, int32_t field);
int32_t VtrLocationRequest(int32_t withStatus);
int32_t VtrQuickLocationRequest();
int32_t VtrStatusRequest();
int32_t VtrSrcNodeSelect(int32_t recordNode, const int32_t* sources, int32_t count);
// 0 starts or resumes the driver's location poller, 1 suspends it, 2 ends it.
int32_t VtrLocationProcess(int32_t action);
void VtrPointerControl();
// Waits until the status has all bits of mask (state 1) or not all of them (state 0): 1, or
// 0 when the pen was pressed first.
int32_t VtrAwaitStatus(int32_t mask, int32_t state, int32_t display);
void VtrUpdateTimeCode(int32_t force);
void VtrEditCheck(int32_t editCode);
// The status bits' names, joined by blanks, in a buffer that the next call reuses.
const char* PrintStatus(int32_t status);

// The timecode fields' actions and change handlers (code -1 when called from here).
void VtrCueEntry();
void VtrCueInc();
void VtrCueDec();
void VtrCue();
void VtrRecInEntry();
void VtrRecInInc();
void VtrRecInDec();
void VtrRecIn();
void VtrRecOutEntry();
void VtrRecOutInc();
void VtrRecOutDec();
void VtrRecOut();
void VtrPlayInEntry();
void VtrPlayInInc();
void VtrPlayInDec();
void VtrPlayIn();
void VtrPlayOutEntry();
void VtrPlayOutInc();
void VtrPlayOutDec();
void VtrPlayOut();
void VtrRecAmendDurNC(int32_t code);
void VtrRecDurNC(int32_t code);
void VtrRecStopAfterNC(int32_t code);
void VtrPlayAmendDurNC(int32_t code);
void VtrPlayDurNC(int32_t code);
void VtrPlayStopAfterNC(int32_t code);
void VtrCueMenuUpdate();
void VtrPlayInMenuUpdate();

// The capture writer's hand-over with the front end: the frames handed to it, its exit flag,
// the flag it sets last when it has finished and the entries it has written so far.
extern int32_t InputFrames;
extern std::atomic<int32_t> InputClipSprocExit;
extern std::atomic<int32_t> InputClipSprocDone;
extern std::atomic<int32_t> InputClipSprocWritten;
extern int32_t VtrAudioCapture;

void VtrInit();
void VtrUnInit();
// Empties the deck table, freeing its texts (after VtrUnInit has ended the drivers).
void VtrTableClear();
void VtrStart();
void VtrEnd();
// Ends the capture or output in progress after an error: the writer joined and the clip cut
// to the frames written, the deck paused, the poller restarted. A deck command of its own
// that fails does not stop it; the first such failure is reported once it is done.
void VtrError();
// VtrError for a caller that reports an error of its own next: a deck command failing
// inside it is not reported, the caller's error is.
void VtrRecover();
[[noreturn]] void VtrEditAbort();
// One deck command of a clean-up after a failed capture or output: a deck that has gone
// fails it too, and its report must not stop the clean-up half-way. Gives the number the
// command reported, 0 when it went through; the report in progress is left as it was.
int32_t VtrCleanupCall(void (*command)());
void VtrVideoIdle();
int32_t VtrCheckReady();
void VtrCheckSelection();
char* VtrGetName();
int32_t VtrVlanNode();
int32_t VtrGetVideoInputPort();

// Deck menu rows; the change handlers act on the shell's change codes 2 and 3.
void VtrProtocolSC();
void VtrTimeCodeTypeSC();
void VtrTransportDelayNC(int32_t code);
void VtrPreRollNC(int32_t code);
void VtrPostRollNC(int32_t code);
void VtrNameChange();
void VtrNameDisplay();
void VtrNamePick();

// The calling contract of the driver slots, the one way the front end calls them. The call
// does nothing and gives 0 when the current deck is not defined, has no driver record or
// the slot is null. Ready: VtrCheckReady first, whose refusal is given without a call.
// Retried: the slot is called again while it fails, up to VtrOutputRetryNumeric calls (at
// least one), the current record reloaded before every call. A final failure runs VtrError
// when Recover is asked, and is reported with Error when Report is asked (which does not
// return); otherwise the driver's result is given.
enum VtrCallFlags : unsigned {
  VtrCallReady = 1,
  VtrCallRetried = 2,
  VtrCallRecover = 4,
  VtrCallReport = 8,
};
VtrFunctionStruct* VtrCurrentDriver();
void VtrCallFailed(int32_t result, unsigned flags);

template <class Slot, class... Args>
int32_t VtrCallSlot(Slot VtrFunctionStruct::*slot, unsigned flags, Args... args) {
  VtrFunctionStruct* d = VtrCurrentDriver();
  if (!d || !(d->*slot)) return 0;
  if (flags & VtrCallReady) {
    if (int32_t refused = VtrCheckReady()) return refused;
  }
  int32_t tries = (flags & VtrCallRetried) ? VtrOutputRetryNumeric.Value : 1;
  if (tries < 1) tries = 1;
  int32_t result = 0;
  for (int32_t i = 0; i < tries; ++i) {
    d = VtrCurrentDriver();
    if (!d || !(d->*slot)) return 0;
    result = (d->*slot)(d, args...);
    if (result == 0) return 0;
  }
  VtrCallFailed(result, flags);
  return result;
}

// What the front end calls of the disk recorders and frame-transfer paths above it. The
// program points these at them; a null hook answers as an empty device list would.
struct VtrNeighbourHooks {
  int32_t (*DeviceCheckBusy)(const char* port) = nullptr;
  void (*DeviceErrorIfBusy)(const char* port, const char* kind) = nullptr;
  int32_t* DdrDevice = nullptr;
  int32_t* DdrTotal = nullptr;
  int32_t (*DdrDefined)(int32_t index) = nullptr;
  int32_t (*DdrStop)() = nullptr;
  int32_t (*DdrVideoInputForDeck)() = nullptr;  // routes the deck input of the current recorder
  int32_t (*DdrVideoDisk)() = nullptr;
  // The current recorder as the deck's transport commands reach it.
  int32_t (*DdrValid)() = nullptr;  // the current disk recorder is defined
  int32_t (*DdrVariablePlay)(float speed) = nullptr;
  int32_t (*DdrGoTo)(int32_t frame) = nullptr;
  int32_t (*DdrUpdateFrameNumber)() = nullptr;
  int32_t* DdrFrame = nullptr;             // the recorder's frame number
  int32_t* DdrRecordStartFrame = nullptr;  // where a recording starts, kept with it
  int32_t* DdrMenu = nullptr;              // 1 while the recorder's menu is up
  // The current recorder as a capture through it drives it: the recording range (frame
  // numbers), its record delay (frames), arming and triggering a recording, stepping and
  // the reference; and a network deck's three transfer values by its port.
  int32_t (*DdrLoopOff)() = nullptr;
  int32_t (*DdrPreRecordFrames)(int32_t frames) = nullptr;
  int32_t (*DdrPostRecordFrames)() = nullptr;
  int32_t (*DdrStepForward)() = nullptr;
  int32_t (*DdrVideoReference1)() = nullptr;
  int32_t* DdrRecordMin = nullptr;
  int32_t* DdrRecordMax = nullptr;
  float (*DdrRecordDelay)() = nullptr;
  int32_t* (*DdrGetEditInfo)(const char* port) = nullptr;
  int32_t (*EthernetWsdIsSOpen)(const char* host) = nullptr;
  void (*EthernetWsdSClose)(const char* host) = nullptr;
  int32_t (*ScsiGetId)(const char* name) = nullptr;
  int32_t (*EthernetGetId)(const char* name) = nullptr;
  int32_t (*GioGetId)(const char* name) = nullptr;
  void (*ScsiSelectDevice)(int32_t id) = nullptr;
  void (*EthernetSelectDevice)(int32_t id) = nullptr;
  void (*GioSelectDevice)(int32_t id) = nullptr;
  using Frames = int32_t (*)(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done,
                             int32_t code, int32_t flag);
  Frames ScsiReadFrames = nullptr, ScsiWriteFrames = nullptr;
  Frames EthernetReadFrames = nullptr, EthernetWriteFrames = nullptr;
  Frames GioReadFrames = nullptr, GioWriteFrames = nullptr;
  // The audio capture process a deck capture starts beside its frames (an
  // AudioCaptureControl block); null: captures take no audio.
  void (*InputAudioSproc)(void* control) = nullptr;
};
extern VtrNeighbourHooks VtrNeighbours;

// Menu rows and configuration keywords.
extern MenuFunctionRecord VtrMenuFunctions[];
extern const ConfigCommand VtrConfigCommands[];
int VtrConfig(const char* line);
