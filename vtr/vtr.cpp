/*
 * Keeps the table of configured decks and sends transport, edit and timecode requests to the
 * driver of the current one. Configuration lines fill the table through VtrDefine; VtrInit, which
 * must follow them, appends the no-deck record and sets up the drivers, and VtrStart and VtrEnd
 * bracket a session. While a deck is selected its settings live in global mirrors that the menus
 * edit: VtrDeckSelect loads them and VtrDeckDeselect stores them back, so VtrCurrent may change
 * only between the two. Driver calls go through VtrCallSlot, whose flags choose readiness test,
 * retry, recovery and report. A failure during an edit ends in recover, which cleans up by the
 * kind of edit running. The rest keeps the in, out, duration and count fields of the record and
 * play ranges in agreement.
 */
#include "vtr/vtr.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/deck_services.h"
#include "desktop/desktop.h"
#include "imgproc/mp.h"
#include "model/clip_desktop.h"
#include "model/timecode.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/home.h"
#include "shell/graphics.h"
#include "base/message.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "vtr/sony.h"
#include "vtr/vtrvlan.h"
#include "vtr/vtrWsd.h"
#include "vtr/vtr_capture.h"

NumericRecord FramesPerSecondNumeric = {{30}, {1}, {100}, 1};

// The driver of records that have no real one. Its slots are empty, so the slot tests below skip
// the call. Several records can share it, so nothing that belongs to one deck may be stored in it.
VtrFunctionStruct VtrNullFunctions = {};

// The position is the protocol number that VtrDefine stores and VtrDeckInit switches on, so the
// order has to follow the VtrProtocol constants.
const char* const VtrProtocolNames[VtrProtocolCount] = {"", "NONE", "VLAN", "SONY", "WSD", "AMPEX", "BTS"};
const char* const VtrTimeCodes[VtrTimeCodeCount] = {"VITC", "LTC", "AUTO"};
// Also stands as the port of the no-deck record. It is not heap memory, which is why a port is
// compared with this pointer before it is freed.
const char VtrNoDeckName[] = "No VTR selected";

// Each record owns its name and its port as heap strings, the port above excepted.
VtrStruct Vtr[VtrMaxEntries];
// VtrTotal counts the no-deck record once VtrInit has added it. VtrNameSelection is the menu's
// choice and becomes VtrCurrent only when VtrNameChange accepts it.
int32_t VtrTotal = 0, VtrCurrent = 0, VtrNoneIndex = 0, VtrNameSelection = 0;

// From here to the post-roll field stand the mirrors of the current record. An edit in the menu
// changes these, and the record follows through its change function or when the deck is
// deselected.
int32_t VtrProtocol = 1;
int32_t VtrTimeCodeType = 2;
NumericRecord VtrRecordDelayNumeric = {{0}, {-60}, {60}, 1.0f};
NumericRecord VtrPlayDelayNumeric = {{0}, {-60}, {60}, 1.0f};
NumericRecord VtrPreRollNumeric = {{150}, {30}, {300}, 1.0f};
NumericRecord VtrPostRollNumeric = {{30}, {30}, {300}, 1.0f};
// The rolls' limits by video standard, which VtrInit sets on the roll fields.
constexpr int32_t RollMinNtsc = 30, RollMaxNtsc = 300, RollMinPal = 25, RollMaxPal = 250;
NumericRecord VtrOutputRetryNumeric = {{10}, {1}, {10000}, 1.0f};
// The length of a frame in microseconds: 1000000 / 29.97 is 33366.7, and VtrInit sets 1000000 / 25
// = 40000 for the other standard.
float ClockTicksPerFrame = 33366.7f;
long (*VtrNap)(long ticks) = sginap;

int32_t VtrStatus = 0;
// VtrEditInProgress holds the kind of edit that is running, 0 for none; recover picks its clean-up
// by it.
int32_t VtrEditInProgress = 0, VtrEditActive = 0;
int32_t VtrStopOnExit = 1;
// 1 sends transport and location requests to the deck; with another value they go to the
// recorder's hooks where those are present.
int32_t VtrDevice = 1;
FrameCodeModes VtrFCM = FCM_30;
int32_t VtrHours = 0, VtrMinutes = 0, VtrSeconds = 0, VtrFrames = 0, VtrField = 0;
int32_t VtrEditActivePrevious = 0;

// Every field of a group points to all four fields of that group and to VtrFCM, so one of them is
// enough to reach the whole timecode; the functions below pass the hours. The pointers name fields
// defined further down, which therefore have to be declared beforehand.
#define VTR_TC_FIELD(group, max)                                                         \
  {{{0}, {0}, {max}, 1.0f}, &Vtr##group##HoursNumeric.head, &Vtr##group##MinutesNumeric.head, \
   &Vtr##group##SecondsNumeric.head, &Vtr##group##FramesNumeric.head, &VtrFCM}
#define VTR_TC_GROUP(group)                                                               \
  NumericTcStruct Vtr##group##HoursNumeric = VTR_TC_FIELD(group, 23);                     \
  NumericTcStruct Vtr##group##MinutesNumeric = VTR_TC_FIELD(group, 59);                   \
  NumericTcStruct Vtr##group##SecondsNumeric = VTR_TC_FIELD(group, 59);                   \
  NumericTcStruct Vtr##group##FramesNumeric = VTR_TC_FIELD(group, 24);
// The frames fields start with a limit of 24, and VtrInit raises it to 29 for video standard 1.
VTR_TC_GROUP(Cue)
VTR_TC_GROUP(RecIn)
VTR_TC_GROUP(RecOut)
VTR_TC_GROUP(RecDur)
VTR_TC_GROUP(PlayIn)
VTR_TC_GROUP(PlayOut)
VTR_TC_GROUP(PlayDur)
#undef VTR_TC_GROUP
#undef VTR_TC_FIELD
NumericRecord VtrRecStopAfterNumeric = {{0}, {1}, {65534}, 1.0f};
NumericRecord VtrPlayStopAfterNumeric = {{0}, {1}, {65534}, 1.0f};
// Stop mode 3 means that the stop-after count decides the out point. The play range starts in that
// mode, the record range does not.
int32_t VtrRecStartOn = 0, VtrRecStopOn = 0, VtrPlayStartOn = 0, VtrPlayStopOn = 3;

int32_t InputFrames = 0;
// The flags are atomic because they are shared with the capture side, which runs concurrently.
// Setting InputClipSprocExit to 1 asks it to finish.
std::atomic<int32_t> InputClipSprocExit{0};
std::atomic<int32_t> InputClipSprocDone{0};
std::atomic<int32_t> InputClipSprocWritten{0};
int32_t VtrAudioCapture = 0;

// Entry points and variables of the neighbouring devices. Any of them may be null, so each is
// tested before it is called or read.
VtrNeighbourHooks VtrNeighbours;

namespace {

// Clock ticks (of sginap) in a second.
constexpr int32_t TicksPerSecond = 100;

bool present(const char* arg) { return arg && arg[0]; }

// Finds `name` among `count` names without regard to case, running the search in `index`
// as the configuration reader always did: a failed search leaves it at `count`.
bool findName(const char* name, const char* const* table, int count, int32_t& index) {
  // The caller's variable is the loop counter, so a match leaves its position there.
  for (index = 0; index < count; ++index)
    if (strcasecmp(name, table[index]) == 0) return true;
  return false;
}

// Gives an empty text for a position outside the table, such as the count that a failed findName
// leaves behind.
const char* nameOf(int32_t i, const char* const* table, int count) {
  return i >= 0 && i < count ? table[i] : "";
}

char* newNameBuffer(const char* text) {
  char* buffer = static_cast<char*>(std::calloc(1, VtrNameSize));
  // The copy below needs a buffer, so Error must not come back here.
  if (!buffer) Error(220);
  // A longer name is cut to what the buffer holds.
  std::snprintf(buffer, VtrNameSize, "%s", text ? text : "");
  return buffer;
}

// A missing hook and a null port both count as not busy.
bool portBusy(const char* port) {
  return VtrNeighbours.DeviceCheckBusy && port && VtrNeighbours.DeviceCheckBusy(port) != 0;
}

int32_t ddrDevice() { return VtrNeighbours.DdrDevice ? *VtrNeighbours.DdrDevice : 0; }

// A configured delay as its field holds it, so that the roll arithmetic on it stays in range.
int32_t configuredDelay(float v, const NumericRecord& field) {
  return NumericIntegerWithin(EvalToInt32(v), field);
}
// A configured roll: the lines are read before VtrInit sets the standard's limits, so a roll
// is held to what either standard allows.
int32_t configuredRoll(float v) {
  // The bounds come out as 25 and 300, the smaller minimum and the larger maximum of the two
  // standards.
  return NumericIntegerWithin(EvalToInt32(v), std::min(RollMinNtsc, RollMinPal),
                              std::max(RollMaxNtsc, RollMaxPal));
}

// Loads the deck settings but not the video formats and syncs, which VtrDefine and VtrDeckSelect
// set for themselves.
void loadMirrors(const VtrStruct& r) {
  VtrProtocol = r.protocol;
  VtrRecordDelayNumeric.Value = r.recordDelay;
  VtrPlayDelayNumeric.Value = r.playDelay;
  VtrPreRollNumeric.Value = r.preRoll;
  VtrPostRollNumeric.Value = r.postRoll;
  VtrTimeCodeType = r.timeCodeType;
}

// The transport operations the deck table runs itself.
void deckPause() { VtrPause(); }
// These wrappers drop the result. Those without an argument thereby fit the plain function pointer
// that VtrCleanupCall takes; the others are wrapped once more where recover uses them.
void deckStop() { VtrStop(); }
void deckAuto(int32_t on) { VtrAuto(on); }
void deckEditOff() { VtrEditOff(); }
void deckEditVideo(int32_t mask) { VtrEditVideo(mask); }
void deckStandbySet(int32_t on) { VtrStandbySet(on); }
void deckLocationProcess(int32_t action) { VtrLocationProcess(action); }

// Gives the record its driver according to its protocol. A driver already present is overwritten,
// so a record that had one must go through VtrDeckUnInit first.
void VtrDeckInit(int32_t i) {
  VtrStruct& r = Vtr[i];
  switch (r.protocol) {
    // The cleared record that VtrInit appends arrives here. It takes over the video settings in
    // force and becomes protocol NONE, so another pass would take the next case and leave its
    // texts alone.
    case VtrProtocolNoDeck:
      r.defined = 1;
      r.protocol = VtrProtocolNone;
      if (r.port != VtrNoDeckName) std::free(r.port);
      r.port = const_cast<char*>(VtrNoDeckName);
      std::free(r.name);
      r.name = newNameBuffer(VtrNoDeckName);
      r.driver = &VtrNullFunctions;
      r.inFormat = VideoInputFormat;
      r.outFormat = VideoOutputFormat;
      r.inSync = VideoInSync;
      r.outSync = VideoOutSync;
      r.timeCodeType = VtrTimeCodeType;
      break;
    case VtrProtocolNone:
    case VtrProtocolAmpex:
      r.driver = &VtrNullFunctions;
      break;
    case VtrProtocolVlan:
      r.driver = VtrVlanInit(r.port, VideoStandard);
      if (!r.driver) ErrorUnix("%s", r.port ? r.port : "");
      r.driver->vlanNode = r.vlanNode;
      r.driver->vlan = VtrVlanHandleAllocate();
      if (!r.driver->vlan) Error(220);
      // The handle holds its own copy of the rolls; VtrPreRollNC and VtrPostRollNC keep it in step
      // later on.
      static_cast<VlanStruct*>(r.driver->vlan)->preroll = r.preRoll;
      static_cast<VlanStruct*>(r.driver->vlan)->postroll = r.postRoll;
      break;
    case VtrProtocolSony:
    case VtrProtocolBts:
      r.driver = SonyInit(r.port, VideoStandard);
      if (!r.driver) ErrorUnix("%s", r.port ? r.port : "");
      // This protocol runs on the Sony driver with one slot emptied, so that VtrResetInOut finds
      // nothing to call.
      if (r.protocol == VtrProtocolBts) r.driver->ResetInOut = nullptr;
      break;
    case VtrProtocolWsd:
      r.driver = vtrWsdInit(r.port, VideoStandard);
      if (!r.driver) ErrorUnix("%s", r.port ? r.port : "");
      break;
    default:
      break;
  }
}

void VtrDeckUnInit(int32_t i) {
  VtrStruct& r = Vtr[i];
  // Records on the empty driver table have no UnInit and are passed over.
  if (!r.defined || !r.driver || !r.driver->UnInit) return;
  VtrFunctionStruct* d = r.driver;
  // Cleared before the driver is ended, so that a failure below cannot leave the record pointing
  // at it and a second call does nothing.
  r.driver = nullptr;
  // The V-LAN handle is the front end's: it goes once the driver has ended.
  void* handle = r.protocol == VtrProtocolVlan ? d->vlan : nullptr;
  // The result waits until the handle has been released, because Error may leave the function.
  int32_t result = d->UnInit(d);
  VtrVlanHandleFree(handle);
  if (result) Error(result);
}

// Makes the record at VtrCurrent the working deck. The mirrors come first, so that whatever runs
// while the deck is opened already sees this deck's settings.
void VtrDeckSelect() {
  VtrStruct& r = Vtr[VtrCurrent];
  loadMirrors(r);
  VtrStatus = 0;
  // Records without an Open slot keep status 0 and are not refused as local.
  if (r.defined && r.driver && r.driver->Open) {
    // Refused as local until a status has been read.
    VtrStatus = VTR_LOCAL;
    VtrCallSlot(&VtrFunctionStruct::Open, 0);
  }
  VideoSetInFormat(r.inFormat);
  VideoSetInSync(r.inSync);
  VideoSetOutFormat(r.outFormat);
  VideoSetOutSync(r.outSync);
  swapinterval(1);
  // Half a second, 50 ticks of the 100 in a second, after the deck and the video settings have
  // changed.
  VtrNap(TicksPerSecond / 2);
}

// Must run while VtrCurrent still names the deck being left. Called after the change it would
// store the old deck's mirrors in the new deck's record.
void VtrDeckDeselect() {
  if (VtrCurrent == -1) return;
  VtrStruct& r = Vtr[VtrCurrent];
  if (r.defined) {
    // The standby command needs the open deck, so it precedes Close. Neither call passes a flag,
    // which keeps a failing deck from stopping the change.
    if (VtrStopOnExit == 1) deckStandbySet(0);
    VtrCallSlot(&VtrFunctionStruct::Close, 0);
  }
  r.protocol = VtrProtocol;
  r.recordDelay = VtrRecordDelayNumeric.Value;
  r.playDelay = VtrPlayDelayNumeric.Value;
  r.preRoll = VtrPreRollNumeric.Value;
  r.postRoll = VtrPostRollNumeric.Value;
  r.inFormat = VideoInputFormat;
  r.outFormat = VideoOutputFormat;
  r.inSync = VideoInSync;
  r.outSync = VideoOutSync;
  r.timeCodeType = VtrTimeCodeType;
  InputClipSprocExit = 1;
}

// Takes one configuration line by field: 1 protocol, 2 name, 3 and 4 input format and sync, 5 and
// 6 output format and sync, 7 port, 8 timecode type, 9 and 10 record and play delay, 11 and 12
// pre-roll and post-roll, 13 node, 14 video input port.
void VtrDefine() {
  // The last entry is kept free for the no-deck record, which VtrInit appends without a test of
  // its own.
  if (VtrTotal >= VtrMaxEntries - 1) ErrorFatal(191, EvalChar[2]);
  if (!findName(EvalChar[1], VtrProtocolNames, VtrProtocolCount, VtrProtocol)) ErrorFatal(192, EvalChar[1]);
  VtrStruct& r = Vtr[VtrTotal];
  // What a line refused before it counted may have left here goes first.
  std::free(r.name);
  if (r.port != VtrNoDeckName) std::free(r.port);
  r = VtrStruct{};
  r.defined = 1;
  r.protocol = VtrProtocol;
  r.name = newNameBuffer(EvalChar[2]);
  r.port = strdup(EvalChar[7] ? EvalChar[7] : "");
  if (!r.port) Error(220);
  r.recordDelay = configuredDelay(EvalFloat[9], VtrRecordDelayNumeric);
  r.playDelay = configuredDelay(EvalFloat[10], VtrPlayDelayNumeric);
  // Node and input port are read for the V-LAN protocol alone; -1 stands for none in the other
  // records.
  if (r.protocol == VtrProtocolVlan) {
    r.vlanNode = EvalToInt32(EvalFloat[13]);
    r.videoInputPort = EvalToInt32(EvalFloat[14]);
  } else {
    r.vlanNode = -1;
    r.videoInputPort = -1;
  }
  r.preRoll = present(EvalChar[11]) ? configuredRoll(EvalFloat[11]) : 150;
  r.postRoll = present(EvalChar[12]) ? configuredRoll(EvalFloat[12]) : 30;

  // One optional field of the line: the names to search, the global that receives the position,
  // the record's copy and the error for an unknown name.
  struct Search {
    const char* arg;
    const char* const* table;
    int count;
    int32_t* global;
    int32_t* field;
    int fatal;
  };
  const Search searches[] = {
      {EvalChar[3], VideoFormats, VideoFormatCount, &VideoInputFormat, &r.inFormat, 194},
      {EvalChar[4], VideoSyncs, VideoSyncCount, &VideoInSync, &r.inSync, 195},
      {EvalChar[5], VideoFormats, VideoFormatCount, &VideoOutputFormat, &r.outFormat, 196},
      {EvalChar[6], VideoSyncs, VideoSyncCount, &VideoOutSync, &r.outSync, 197},
      {EvalChar[8], VtrTimeCodes, VtrTimeCodeCount, &VtrTimeCodeType, &r.timeCodeType, 193},
  };
  // A field left out takes the global as it stands. Since the end of this function puts the
  // current deck's values back into the globals, a later line that omits its input format gets
  // that of the deck at VtrCurrent, which is the first one while VtrCurrent is 0.
  for (const Search& s : searches) {
    if (present(s.arg)) {
      if (!findName(s.arg, s.table, s.count, *s.global)) ErrorFatal(s.fatal, s.arg);
    }
    *s.field = *s.global;
  }
  r.driver = nullptr;

  std::printf("VTR        : \"%s\"\n", r.name);
  // The index is in range because the search at the top stops on an unknown protocol.
  const char* protocol = VtrProtocolNames[r.protocol];
  const char* inFormat = nameOf(r.inFormat, VideoFormats, VideoFormatCount);
  const char* inSync = nameOf(r.inSync, VideoSyncs, VideoSyncCount);
  const char* outFormat = nameOf(r.outFormat, VideoFormats, VideoFormatCount);
  const char* outSync = nameOf(r.outSync, VideoSyncs, VideoSyncCount);
  if (r.protocol != VtrProtocolNone) {
    std::printf("           : Protocol %s on port %s\n", protocol, r.port);
    std::printf("           : InFormat  %s InSync  %s\n", inFormat, inSync);
    std::printf("           : OutFormat %s OutSync %s\n", outFormat, outSync);
    std::printf("           : Timecode %s\n", nameOf(r.timeCodeType, VtrTimeCodes, VtrTimeCodeCount));
    std::printf("           : Record delay %d Play delay %d PreRoll %d PostRoll %d\n", r.recordDelay,
                r.playDelay, r.preRoll, r.postRoll);
    if (r.protocol == VtrProtocolVlan) std::printf("           : VLAN node number %d\n", r.vlanNode);
    if (present(EvalChar[14])) std::printf("           : Galileo Video Input Port %d\n", r.videoInputPort);
  } else {
    std::printf("           : Protocol %s\n", protocol);
    std::printf("           : InFormat  %s InSync  %s\n", inFormat, inSync);
    std::printf("           : OutFormat  %s OutSync  %s\n", outFormat, outSync);
  }

  // The record counts from here on. A line refused earlier leaves VtrTotal alone, and the next
  // line uses the same entry again.
  VtrTotal += 1;
  // The searches above wrote this line's values into the shared globals; these assignments return
  // them to the current deck.
  const VtrStruct& current = Vtr[VtrCurrent];
  loadMirrors(current);
  VideoInputFormat = current.inFormat;
  VideoOutputFormat = current.outFormat;
  VideoInSync = current.inSync;
  VideoOutSync = current.outSync;
}

// Cuts the destination clip to the frames handed to the capture writer, dropping the
// references of the rest; a capture that kept nothing removes the clip. Only the capture's
// own record is touched: one refused before it had a clip leaves the destination on a clip
// that is not its own. True when frames were kept.
bool cutDestinationClip() {
  ClipRecord* clip = ReelClipAt(DestinationReel, DestinationClip);
  if (!clip || clip != VtrCaptureRecord) return false;
  int32_t n = InputFrames;
  if (n <= 0) {
    ClipDelete(DestinationReel, DestinationClip);
    return false;
  }
  // Never more frames than the clip holds entries for.
  if (n > clip->Frames) n = clip->Frames;
  // With 100 entries and 40 frames handed over, the references of entries 40 to 99 are dropped and
  // the clip is left with 40. This has to happen before Frames is lowered, as the loop runs up to
  // the old length.
  for (int32_t i = n; i < clip->Frames; ++i) clipstore::decFrameRef(clip->Frame[i].No);
  clip->Frames = n;
  ReelCenterClip(DestinationReel, DestinationClip, 0);
  return true;
}

void waitForWriter() { VtrCaptureJoinWriter(); }

}  // namespace

// Null for an index out of range, an undefined record or one without a driver. The no-deck record
// gives the empty table instead, so callers still have to test the slot they want.
VtrFunctionStruct* VtrCurrentDriver() {
  if (VtrCurrent < 0 || VtrCurrent >= VtrTotal) return nullptr;
  const VtrStruct& r = Vtr[VtrCurrent];
  return r.defined == 1 ? r.driver : nullptr;
}

// A driver's error is reported with the deck's timecode type, the one text of theirs with a
// value (193) names it; the others ignore it.
void VtrCallFailed(int32_t result, unsigned flags) {
  // Recovery comes before the report, because Error may leave the function and the clean-up would
  // then be skipped.
  if (flags & VtrCallRecover) VtrRecover();
  if (!(flags & VtrCallReport)) return;
  const int32_t type = VtrCurrent >= 0 && VtrCurrent < VtrTotal ? Vtr[VtrCurrent].timeCodeType : -1;
  Error(result, type >= 0 && type < VtrTimeCodeCount ? VtrTimeCodes[type] : "?");
}

// Judges by the status read last and does not ask the deck. Local is tested before the missing
// cassette, so a deck with both shows the first message. The result is an error number, 0 when the
// deck is ready.
int32_t VtrCheckReady() {
  if (VtrStatus & VTR_LOCAL) {
    MessageDisplay(470);
    return 217;
  }
  if (VtrStatus & VTR_NO_CASSETTE) {
    MessageDisplay(471);
    return 218;
  }
  return 0;
}

// Adds by way of frame counts under VtrFCM: at 30 frames, 00:00:01:20 plus 00:00:00:15 is 50 + 15
// = 65, or 00:00:02:05. The frame total is the result. The outputs may be the same variables as
// the inputs, which are passed by value.
int32_t VtrTimeCodeAdd(int32_t* h, int32_t* m, int32_t* s, int32_t* f, int32_t h1, int32_t m1,
                       int32_t s1, int32_t f1, int32_t h2, int32_t m2, int32_t s2, int32_t f2) {
  long total = TCIntsToFrames(h1, m1, s1, f1, VtrFCM) + TCIntsToFrames(h2, m2, s2, f2, VtrFCM);
  int hh, mm, ss, ff;
  TCFramesToInts(total, &hh, &mm, &ss, &ff, VtrFCM);
  *h = hh;
  *m = mm;
  *s = ss;
  *f = ff;
  return int32_t(total);
}

// Second time minus first, so the result is negative when the second lies earlier.
int32_t VtrTimeCodeDuration(int32_t h1, int32_t m1, int32_t s1, int32_t f1, int32_t h2,
                            int32_t m2, int32_t s2, int32_t f2) {
  return int32_t(TCIntsToFrames(h2, m2, s2, f2, VtrFCM) - TCIntsToFrames(h1, m1, s1, f1, VtrFCM));
}

// One less than the count of 24:00:00:00: 2591999 at 30 frames a second and 2159999 at 25.
int32_t VtrLastFrameOfDay() { return int32_t(TCIntsToFrames(24, 0, 0, 0, VtrFCM) - 1); }

void VtrInit() {
  // The no-deck record goes behind the configured decks, so its index equals their number and the
  // records before it keep theirs.
  VtrNoneIndex = VtrTotal;
  Vtr[VtrTotal] = VtrStruct{};
  VtrTotal += 1;
  for (int32_t i = 0; i < VtrTotal; ++i) VtrDeckInit(i);
  // The configuration lines were held to the limits of both standards together; from here the menu
  // fields carry those of the standard in use.
  if (VideoStandard == 1) {
    VtrPreRollNumeric.Min = VtrPostRollNumeric.Min = RollMinNtsc;
    VtrPreRollNumeric.Max = VtrPostRollNumeric.Max = RollMaxNtsc;
    ClockTicksPerFrame = 33366.7f;
  } else if (VideoStandard == 0) {
    VtrPreRollNumeric.Min = VtrPostRollNumeric.Min = RollMinPal;
    VtrPreRollNumeric.Max = VtrPostRollNumeric.Max = RollMaxPal;
    ClockTicksPerFrame = 40000.0f;
  }
  VtrFCM = GetDefaultFCM();
  for (NumericTcStruct* frames : {&VtrCueFramesNumeric, &VtrRecInFramesNumeric, &VtrRecOutFramesNumeric,
                                  &VtrRecDurFramesNumeric, &VtrPlayInFramesNumeric,
                                  &VtrPlayOutFramesNumeric, &VtrPlayDurFramesNumeric})
    frames->head.Max = VideoStandard == 1 ? 29 : 24;
  VideoFrameCountSet(1);
}

// A port that another device holds is left out both times, so its deck is neither closed nor ended
// from here.
void VtrUnInit() {
  // Set so that VtrDeckDeselect switches the standby off, whatever the setting was.
  VtrStopOnExit = 1;
  if (VtrCurrent >= 0 && VtrCurrent < VtrTotal && !portBusy(Vtr[VtrCurrent].port)) {
    deckLocationProcess(2);
    VtrDeckDeselect();
  }
  for (int32_t i = 0; i < VtrTotal; ++i)
    if (!portBusy(Vtr[i].port)) VtrDeckUnInit(i);
}

// Frees the texts but only forgets the driver pointers, so VtrUnInit has to run before it if
// drivers are set up.
void VtrTableClear() {
  for (int32_t i = 0; i < VtrMaxEntries; ++i) {
    VtrStruct& r = Vtr[i];
    std::free(r.name);
    if (r.port != VtrNoDeckName) std::free(r.port);
    r = VtrStruct{};
  }
  VtrTotal = VtrCurrent = VtrNoneIndex = VtrNameSelection = 0;
}

void VtrStart() {
  MpRestrict();
  VtrDeckSelect();
  // Started after the deck has been selected, because it works on the current deck's driver.
  deckLocationProcess(0);
  VideoSetInput(VtrGetVideoInputPort());
  if (VtrDevice == 1) {
    if (VtrNeighbours.DdrVideoInputForDeck) VtrNeighbours.DdrVideoInputForDeck();
  } else if (VtrNeighbours.DdrVideoDisk) {
    VtrNeighbours.DdrVideoDisk();
  }
  VideoGrabFrame(1);
  VideoGrabFrame(1);
  // The slot is tested in addition to the result, so that a deck that cannot report its status is
  // not paused.
  if (VtrDevice == 1 && VtrCallSlot(&VtrFunctionStruct::StatusRequest, 0, &VtrStatus) == 0) {
    VtrFunctionStruct* d = VtrCurrentDriver();
    if (d && d->StatusRequest) deckPause();
  }
  MpStopAnoyingProcess(1);
}

void VtrEnd() {
  // Cleared first, so that no idle function runs for a deck that is being closed.
  IdleFunction = nullptr;
  // The location process is ended before the deck it reads is closed.
  deckLocationProcess(2);
  VtrDeckDeselect();
  if (ddrDevice() == 1) {
    if (VtrNeighbours.DdrStop) VtrNeighbours.DdrStop();
    if (VtrNeighbours.DdrVideoDisk) VtrNeighbours.DdrVideoDisk();
  }
  MpUnRestrict();
  VideoSetOutput();
  MpStopAnoyingProcess(0);
  AudioMonitorSet(0);
  PointerStream();
}

// Null for the no-deck record as well, so a caller can take null to mean that no deck is selected.
char* VtrGetName() {
  if (VtrTotal == 0 || VtrCurrent == VtrNoneIndex || VtrCurrent < 0 || VtrCurrent >= VtrTotal) return nullptr;
  return Vtr[VtrCurrent].name;
}

int32_t VtrVlanNode() {
  VtrFunctionStruct* d = VtrCurrentDriver();
  return d ? d->vlanNode : -1;
}

int32_t VtrGetVideoInputPort() {
  if (VtrCurrent < 0 || VtrCurrent >= VtrTotal) return -1;
  return Vtr[VtrCurrent].videoInputPort;
}

// Runs one clean-up command without losing the error being handled. The number and text of that
// error are saved and put back if the command fails, and the command's own failure is returned
// instead of thrown.
int32_t VtrCleanupCall(void (*command)()) {
  const int32_t number = ERROR_Number;
  char text[ErrorBufferSize];
  std::snprintf(text, sizeof text, "%s", ERROR_Buffer);
  try {
    command();
    return 0;
  } catch (const ErrorUnwind& e) {
    // The unwinding of a child process is not a failed command and passes through.
    if (e.child) throw;
    // An unwind without a number becomes -1, since 0 tells the caller that the command succeeded.
    const int32_t failed = e.number != 0 ? e.number : -1;
    ERROR_Number = number;
    std::snprintf(ERROR_Buffer, sizeof ERROR_Buffer, "%s", text);
    return failed;
  }
}

namespace {

// The recovery of VtrError; gives the first failure of its deck commands, 0 when none.
int32_t recover() {
  syssgi(61, 1);
  VtrEditActive = 0;
  AudioMonitorSet(0);
  PointerStream();
  PointerSwitchStream();
  int32_t failed = 0;
  // Runs a command and keeps its number if it is the first to fail. The following commands run in
  // either case.
  auto deck = [&failed](void (*command)()) {
    const int32_t n = VtrCleanupCall(command);
    if (failed == 0) failed = n;
  };
  int32_t running = VtrEditInProgress;
  // Cleared before the deck commands, because these carry the recover flag: a pause that fails
  // calls recover again, which then finds 0 and skips the switch instead of running the same
  // clean-up without end.
  VtrEditInProgress = 0;
  switch (running) {
    case 1: {
      InputClipSprocExit = 1;
      deck(deckPause);
      // The writer finishes the frames handed to it, and the audio process its track,
      // before the clip is cut and the track stored.
      waitForWriter();
      VtrCaptureJoinAudio();
      if (cutDestinationClip() && VtrAudioCapture)
        AudioEndVtrCapture(ReelClipAt(DestinationReel, DestinationClip), 0);
      deckLocationProcess(0);
      break;
    }
    // These two kinds send the deck no command; they end the writer and cut the clip.
    case 3:
    case 5:
      InputClipSprocExit = 1;
      waitForWriter();
      cutDestinationClip();
      deckLocationProcess(0);
      break;
    case 4:
      InputClipSprocExit = 1;
      deck(deckPause);
      waitForWriter();
      // The kept frames start at the record-in timecode.
      if (cutDestinationClip()) {
        if (ClipRecord* clip = ReelClipAt(DestinationReel, DestinationClip))
          SetTimeCode(clip, VtrRecInHoursNumeric.head.Value, VtrRecInMinutesNumeric.head.Value,
                      VtrRecInSecondsNumeric.head.Value, VtrRecInFramesNumeric.head.Value, VtrFCM);
        // The code -1 amends the range without the validation that a typed value gets.
        VtrRecAmendDurNC(-1);
      }
      deckLocationProcess(0);
      break;
    // The deck is stopped before the writer is awaited, and the input is turned back to the deck
    // before the edit channels are cleared and the deck paused.
    case 7:
      deck(deckStop);
      // The writer finishes the frames read back so far; the clip keeps them.
      InputClipSprocExit = 1;
      waitForWriter();
      cutDestinationClip();
      if (VtrNeighbours.DdrStop) {
        VtrNeighbours.DdrStop();
        VtrNeighbours.DdrStop();
      }
      if (VtrNeighbours.DdrVideoInputForDeck) VtrNeighbours.DdrVideoInputForDeck();
      deck([] { deckEditVideo(0); });
      deck(deckPause);
      deckLocationProcess(0);
      break;
    // Read-ahead and sound end first. The deck then leaves automatic and edit mode before it is
    // stopped and paused.
    case 10:
      KillPlayReadAhead();
      AudioPlayStop();
      deck([] { deckAuto(0); });
      deck(deckEditOff);
      deck(deckStop);
      deck(deckPause);
      deckLocationProcess(0);
      break;
    default:
      break;
  }
  return failed;
}

}  // namespace

// Reports a failure of the clean-up itself. The recover flag is left out, as the recovery has just
// run.
void VtrError() {
  if (const int32_t failed = recover()) VtrCallFailed(failed, VtrCallReport);
}

// The same clean-up with its result dropped; VtrCallFailed uses it and then reports the original
// error.
void VtrRecover() { recover(); }

// The clean-up has to be complete before Error, which may leave the function.
void VtrEditAbort() {
  VtrRecover();
  Error(205);
}


void VtrCheckSelection() {
  // Nothing happens unless another device holds the port of the current deck.
  if (VtrCurrent < 0 || VtrCurrent >= VtrTotal || !portBusy(Vtr[VtrCurrent].port)) return;
  // Only the selection moves: the name change then leaves the busy deck (poller ended,
  // closed, settings kept in its record) before the no-deck record becomes current.
  VtrNameSelection = VtrNoneIndex;
  VtrNameChange();
}

void VtrProtocolSC() {
  if (VtrCurrent < 0 || VtrCurrent >= VtrTotal) return;
  // The row's first title is its label, not a protocol: making the no-deck record of a
  // configured deck would lose its name and port, so the row shows the deck's protocol again.
  if (VtrProtocol == VtrProtocolNoDeck) {
    VtrProtocol = Vtr[VtrCurrent].protocol;
    MenuUpdate(&VtrProtocol, 1);
    return;
  }
  // Choosing the protocol the deck already has does not close and reopen it.
  if (VtrProtocol == Vtr[VtrCurrent].protocol) return;
  deckLocationProcess(2);
  VtrDeckDeselect();
  // The old driver is ended before VtrDeckInit puts the new one in its place.
  VtrDeckUnInit(VtrCurrent);
  Vtr[VtrCurrent].protocol = VtrProtocol;
  VtrDeckInit(VtrCurrent);
  VtrDeckSelect();
  deckLocationProcess(0);
}

void VtrTimeCodeTypeSC() {
  if (VtrCurrent < 0 || VtrCurrent >= VtrTotal) return;
  // Stored first, because VtrSetTimeCodeType sends the value from the record and not the mirror.
  Vtr[VtrCurrent].timeCodeType = VtrTimeCodeType;
  VtrSetTimeCodeType();
}

// Codes other than 2 and 3 leave the record alone; it then gets the mirrors' values when the deck
// is deselected.
void VtrTransportDelayNC(int32_t code) {
  if ((code != 2 && code != 3) || VtrCurrent < 0 || VtrCurrent >= VtrTotal) return;
  Vtr[VtrCurrent].recordDelay = VtrRecordDelayNumeric.Value;
  Vtr[VtrCurrent].playDelay = VtrPlayDelayNumeric.Value;
}

void VtrPreRollNC(int32_t code) {
  if ((code != 2 && code != 3) || VtrCurrent < 0 || VtrCurrent >= VtrTotal) return;
  VtrStruct& r = Vtr[VtrCurrent];
  r.preRoll = VtrPreRollNumeric.Value;
  // The handle got its copy once, in VtrDeckInit, and would go on using the old pre-roll without
  // this.
  if (r.protocol == VtrProtocolVlan && r.driver && r.driver->vlan)
    static_cast<VlanStruct*>(r.driver->vlan)->preroll = r.preRoll;
}

void VtrPostRollNC(int32_t code) {
  if ((code != 2 && code != 3) || VtrCurrent < 0 || VtrCurrent >= VtrTotal) return;
  VtrStruct& r = Vtr[VtrCurrent];
  r.postRoll = VtrPostRollNumeric.Value;
  // As with the pre-roll, the handle's copy has to follow.
  if (r.protocol == VtrProtocolVlan && r.driver && r.driver->vlan)
    static_cast<VlanStruct*>(r.driver->vlan)->postroll = r.postRoll;
}

namespace {
// The deck pop-up's texts: the item keeps pointers to them for the life of the program.
char NamePopup[VtrMaxEntries][VtrNameSize];
}  // namespace

void VtrNameDisplay() {
  if (!MenuItem) return;
  if (VtrTotal != 0 && !(MenuItem->Bits & ITEM_POPUP_LIST)) {
    // Entries are added in table order, so an entry's position is its deck's index. VtrNamePick
    // and VtrNameChange rely on that.
    for (int32_t i = 0; i < VtrTotal && i < VtrMaxEntries; ++i) {
      char* text = NamePopup[i];
      const char* name = Vtr[i].name ? Vtr[i].name : "";
      if (i == VtrNoneIndex) std::snprintf(text, VtrNameSize, "%s", name);
      else std::snprintf(text, VtrNameSize, "VTR : %s", name);
      MenuAddPopup(MenuItem, text);
    }
  }
  if (MenuItem->Titles && MenuItem->TitleCurrent >= 0 && MenuItem->TitleCurrent < MenuItem->TitleCount)
    MenuDrawItemTitle(MenuItem->Titles[MenuItem->TitleCurrent]);
}

void VtrNamePick() {
  if (!PickFunction) return;
  int32_t i = PickFunction->Value;
  // Positions from VtrTotal upwards belong to the recorders: with a VtrTotal of 3, position 4 is
  // recorder 1.
  int32_t ddrTotal = VtrNeighbours.DdrTotal ? *VtrNeighbours.DdrTotal : 0;
  bool deck = i >= 0 && i < VtrTotal && Vtr[i].defined;
  bool recorder = i >= VtrTotal && i - VtrTotal < ddrTotal && VtrNeighbours.DdrDefined &&
                  VtrNeighbours.DdrDefined(i - VtrTotal);
  if (deck || recorder) MenuPickRect();
}

void VtrNameChange() {
  // A position that is not a deck's, such as a recorder's, puts the selection back on the current
  // deck.
  if (VtrNameSelection < 0 || VtrNameSelection >= VtrTotal) {
    VtrNameSelection = VtrCurrent;
    return;
  }
  const char* chosen = Vtr[VtrNameSelection].port;
  // Tested before the present deck is left, so that a refusal keeps it open and selected.
  if (portBusy(chosen)) {
    VtrNameSelection = VtrCurrent;
    if (VtrNeighbours.DeviceErrorIfBusy) VtrNeighbours.DeviceErrorIfBusy(chosen, "VTR");
    return;
  }
  if (VtrNameSelection == VtrCurrent) return;
  // The order matters: end the location process, store and close the old deck, move the index,
  // open the new deck, and restart the process at the end.
  deckLocationProcess(2);
  VtrDeckDeselect();
  VtrCurrent = VtrNameSelection;
  VtrDeckSelect();
  // Choosing a deck takes the role of active device away from the recorder.
  if (VtrNeighbours.DdrDevice && *VtrNeighbours.DdrDevice == 1) {
    VtrDevice = 1;
    *VtrNeighbours.DdrDevice = 0;
    if (VtrNeighbours.DdrVideoInputForDeck) VtrNeighbours.DdrVideoInputForDeck();
    MenuDisplay();
  }
  deckLocationProcess(0);
}

// The row with the null name ends the table. The 14 of the first row agrees with the fields 1 to
// 14 that VtrDefine reads.
const ConfigCommand VtrConfigCommands[] = {
    {"Vtr", 14, 0, VtrDefine},
    {"VtrWsdUser", 1, 0, vtrWsdDefineUser},
    {nullptr, 0, 0, nullptr},
};
int VtrConfig(const char* line) { return ConfigParseCommands(line, VtrConfigCommands); }

// ---- deck transport, timecode entry and location ----

namespace {

// The flags of the plain transport commands: the deck must be ready, the call is retried, and a
// failure leads to recovery and then to a report.
constexpr unsigned Moves = VtrCallReady | VtrCallRetried | VtrCallRecover | VtrCallReport;

bool recorderIsDevice() {
  return ddrDevice() == 1 && VtrNeighbours.DdrValid && VtrNeighbours.DdrValid();
}

// Takes a pointer to member, so slots of different signatures share one test. False also when
// there is no current driver.
template <class Slot>
bool hasSlot(Slot VtrFunctionStruct::*slot) {
  VtrFunctionStruct* d = VtrCurrentDriver();
  return d && d->*slot;
}

// The deck timecode from the recorder's frame number, counted from 00:00:00:00.
void timeFromRecorder() {
  if (VtrNeighbours.DdrUpdateFrameNumber) VtrNeighbours.DdrUpdateFrameNumber();
  // Without the hook the frame is 0. The frame also becomes the recorder's record start, even when
  // the deck timecode is not changed below.
  int32_t frame = VtrNeighbours.DdrFrame ? *VtrNeighbours.DdrFrame : 0;
  if (VtrNeighbours.DdrRecordStartFrame) *VtrNeighbours.DdrRecordStartFrame = frame;
  if (ddrDevice() == 1)
    VtrTimeCodeAdd(&VtrHours, &VtrMinutes, &VtrSeconds, &VtrFrames, 0, 0, 0, 0, 0, 0, 0, frame);
}

int32_t jog(int32_t frames) {
  AudioMonitorSet(0);
  if (hasSlot(&VtrFunctionStruct::Jog) && VtrCheckReady() == 0)
    VtrCallSlot(&VtrFunctionStruct::Jog, VtrCallReport, frames);
  while (PointerRead()) VtrVideoIdle();
  // The deck is paused once the pointer has been released, and the result is that of the pause. A
  // failed jog shows up only in its report.
  return VtrPause();
}

// The four values of a timecode group.
struct Tc {
  int32_t h, m, s, f;
};
// Works with whichever field of the group is passed, since they all point to the same four.
Tc groupTime(const NumericTcStruct& hours) {
  return {hours.Hours->Value, hours.Minutes->Value, hours.Seconds->Value, hours.Frames->Value};
}
// A group never wraps: frames beyond the day are held at its last frame.
void setGroup(NumericTcStruct& hours, int32_t frames) {
  int h, m, s, f;
  TCFramesToInts(std::clamp(frames, 0, VtrLastFrameOfDay()), &h, &m, &s, &f, VtrFCM);
  hours.Hours->Value = h;
  hours.Minutes->Value = m;
  hours.Seconds->Value = s;
  hours.Frames->Value = f;
}
int32_t groupFrames(const NumericTcStruct& hours) {
  Tc t = groupTime(hours);
  return int32_t(TCIntsToFrames(t.h, t.m, t.s, t.f, VtrFCM));
}
void updateGroup(NumericTcStruct& hours, int32_t flag) {
  MenuUpdate(hours.Hours, flag);
  MenuUpdate(hours.Minutes, flag);
  MenuUpdate(hours.Seconds, flag);
  MenuUpdate(hours.Frames, flag);
}
void entry(NumericTcStruct& hours) {
  hours.Hours->Value = VtrHours;
  hours.Minutes->Value = VtrMinutes;
  hours.Seconds->Value = VtrSeconds;
  hours.Frames->Value = VtrFrames;
}
void step(NumericTcStruct& hours, long frames) { NumericTcStructAddDuration(hours, frames); }
// A step past a limit changes nothing: a count at its minimum of 1 stays there when stepped down.
void stepCount(NumericRecord& count, int32_t by) {
  int32_t next = count.Value + by;
  if (next >= count.Min && next <= count.Max) count.Value = next;
}
void cueGroup(NumericTcStruct& hours) {
  // Waits for the release of the press that started the command. VtrCueTo gives up as soon as it
  // reads a press and would otherwise end at once.
  while (PointerRead()) {
  }
  Tc t = groupTime(hours);
  VtrCueTo(t.h, t.m, t.s, t.f, 0);
}

// The amending rule of one range: out is never before in; stop mode 3 puts out at in plus
// the stop-after count, any other mode takes the count from the range.
struct Range {
  // References to the menu's own fields, so what amend writes is what the menu shows.
  NumericTcStruct &in, &out, &dur;
  NumericRecord& stopAfter;
  int32_t& stopOn;
};
Range recordRange() {
  return {VtrRecInHoursNumeric, VtrRecOutHoursNumeric, VtrRecDurHoursNumeric, VtrRecStopAfterNumeric,
          VtrRecStopOn};
}
Range playRange() {
  return {VtrPlayInHoursNumeric, VtrPlayOutHoursNumeric, VtrPlayDurHoursNumeric,
          VtrPlayStopAfterNumeric, VtrPlayStopOn};
}
void validate(NumericTcStruct& hours) { NumericTcStructValidateDisplay(&hours); }

// A range's length from `in`, held within the day: the timecode wraps at midnight, so an
// out point past the day's last frame would lie before in.
int32_t withinDay(int32_t in, int32_t length) {
  // At 30 frames a second the day ends at frame 2591999. From an in point of 2591990 a length of
  // 20 is therefore cut to 9.
  return std::clamp(length, 0, std::max(VtrLastFrameOfDay() - in, 0));
}

// A length outside the field's limits leaves the old count. An empty range, for example, does not
// turn a count with minimum 1 into 0.
void takeCount(NumericRecord& count, int32_t length) {
  if (length >= count.Min && length <= count.Max) count.Value = length;
}

// Brings out, duration and count into agreement with in, which it does not move. With in at frame
// 100 and a count of 30, mode 3 gives out 130 and duration 30; in another mode an out at 250 gives
// count and duration 150.
void amend(Range r, int32_t code) {
  if (code == 2) {
    validate(r.in);
    validate(r.out);
  }
  int32_t in = groupFrames(r.in);
  // An out point before in is pulled up to it before the count is worked out, so the length cannot
  // be negative.
  if (groupFrames(r.out) < in) setGroup(r.out, in);
  if (r.stopOn == 3) {
    // Out at in plus the count; a count that would pass midnight follows the held range.
    const int32_t length = withinDay(in, r.stopAfter.Value);
    setGroup(r.out, in + length);
    if (length != r.stopAfter.Value) takeCount(r.stopAfter, length);
  } else {
    takeCount(r.stopAfter, groupFrames(r.out) - in);
  }
  updateGroup(r.out, 1);
  // Taken from the out field as it was stored, after the limits of the day have been applied.
  setGroup(r.dur, groupFrames(r.out) - in);
  updateGroup(r.dur, 1);
  MenuUpdate(&r.stopAfter, 1);
}

void durationChanged(Range r, int32_t code) {
  if (code == 2) validate(r.dur);
  const int32_t in = groupFrames(r.in);
  const int32_t length = withinDay(in, groupFrames(r.dur));
  // The count takes the duration as far as its field allows, as a typed count sets the
  // duration; beyond its limits it is held at the nearest one.
  r.stopAfter.Value = NumericIntegerWithin(length, r.stopAfter);
  // The count had to be set before this point, because amend works out the out point again from it
  // in mode 3.
  setGroup(r.out, in + length);
  // The held range back into the duration (and, counting, out at in plus the count).
  amend(r, -1);
}

void stopAfterChanged(Range r, int32_t code, void (*amendNC)(int32_t)) {
  (void)code;
  const int32_t in = groupFrames(r.in);
  // Moves the out point in all stop modes, not just in mode 3: with in at 100 a typed count of 50
  // puts out at 150.
  setGroup(r.out, in + withinDay(in, r.stopAfter.Value));
  updateGroup(r.out, 1);
  amendNC(-1);
}

// One buffer for all calls of PrintStatus, so a returned text lasts until the next call.
char StatusBuffer[400];

}  // namespace

// A deck that cannot play returns before the readiness test and so shows no message. The test
// stands here and not in the flags, so that the sound is switched on only for a deck that will be
// asked to play.
int32_t VtrPlay() {
  if (!hasSlot(&VtrFunctionStruct::Play)) return 0;
  if (int32_t refused = VtrCheckReady()) return refused;
  AudioMonitorSet(VtrAudioCapture || Debug ? 1 : 0);
  return VtrCallSlot(&VtrFunctionStruct::Play, VtrCallRetried | VtrCallRecover | VtrCallReport, 1.0f);
}

int32_t VtrRoll() {
  AudioMonitorSet(0);
  return VtrCallSlot(&VtrFunctionStruct::Roll, Moves, 1.0f);
}

int32_t VtrReverse() {
  if (!hasSlot(&VtrFunctionStruct::Play)) return 0;
  if (int32_t refused = VtrCheckReady()) return refused;
  AudioMonitorSet(VtrAudioCapture);
  // Reverse play is the Play slot at speed -1. Unlike forward play it is not retried.
  return VtrCallSlot(&VtrFunctionStruct::Play, VtrCallRecover | VtrCallReport, -1.0f);
}

// The deck has precedence. The recorder gets the speed when the deck is not the device or has no
// such slot, provided the recorder is active and valid.
int32_t VtrShuttle(float speed) {
  AudioMonitorSet(0);
  if (VtrDevice == 1 && hasSlot(&VtrFunctionStruct::Shuttle))
    return VtrCallSlot(&VtrFunctionStruct::Shuttle, VtrCallReady | VtrCallReport, speed);
  if (recorderIsDevice() && VtrNeighbours.DdrVariablePlay) VtrNeighbours.DdrVariablePlay(speed);
  return 0;
}

// This command and the three after it switch the monitor sound off even if the deck then refuses
// the command.
int32_t VtrStop() {
  AudioMonitorSet(0);
  return VtrCallSlot(&VtrFunctionStruct::Stop, Moves);
}

int32_t VtrPause() {
  AudioMonitorSet(0);
  return VtrCallSlot(&VtrFunctionStruct::Pause, Moves);
}

int32_t VtrFastForward() {
  AudioMonitorSet(0);
  return VtrCallSlot(&VtrFunctionStruct::FastForward, Moves);
}

int32_t VtrRewind() {
  AudioMonitorSet(0);
  return VtrCallSlot(&VtrFunctionStruct::Rewind, Moves);
}

int32_t VtrJogForward() { return jog(1); }
int32_t VtrJogReverse() { return jog(-1); }

int32_t VtrAutoEdit() { return VtrCallSlot(&VtrFunctionStruct::AutoEdit, Moves); }

int32_t VtrAuto(int32_t on) {
  return VtrCallSlot(&VtrFunctionStruct::Auto, VtrCallRetried | VtrCallRecover | VtrCallReport, on);
}

int32_t VtrEditVideo(int32_t mask) {
  return VtrCallSlot(&VtrFunctionStruct::EditVideo, VtrCallRetried | VtrCallRecover | VtrCallReport, mask);
}

int32_t VtrEditOn() {
  return VtrCallSlot(&VtrFunctionStruct::EditOn, VtrCallRetried | VtrCallRecover | VtrCallReport);
}

int32_t VtrEditOff() {
  return VtrCallSlot(&VtrFunctionStruct::EditOff, VtrCallRetried | VtrCallRecover | VtrCallReport);
}

int32_t VtrSetTimeCodeType() {
  if (VtrCurrent < 0 || VtrCurrent >= VtrTotal) return 0;
  return VtrCallSlot(&VtrFunctionStruct::SetTimeCodeType, VtrCallRetried | VtrCallReport,
                     Vtr[VtrCurrent].timeCodeType);
}

// Toggles by the status read last: with the EE bit set it sends 0, otherwise 1.
int32_t VtrTapeEE() {
  return VtrCallSlot(&VtrFunctionStruct::TapeEE, VtrCallReady | VtrCallReport,
                     int32_t((VtrStatus & VTR_EE) ? 0 : 1));
}

int32_t VtrStandby() {
  return VtrCallSlot(&VtrFunctionStruct::Standby, VtrCallReady | VtrCallReport,
                     int32_t((VtrStatus & VTR_STANDBY_ON) ? 0 : 1));
}

// Sends the wanted state without readiness test, retry or report, so it can also be used while a
// deck is being left.
int32_t VtrStandbySet(int32_t on) { return VtrCallSlot(&VtrFunctionStruct::Standby, 0, on); }

int32_t VtrPreroll() {
  return VtrCallSlot(&VtrFunctionStruct::Preroll, VtrCallRetried | VtrCallReport, VtrPreRollNumeric.Value);
}

// A failure is ignored, and the result is 0 in every case.
int32_t VtrResetInOut() {
  VtrCallSlot(&VtrFunctionStruct::ResetInOut, 0);
  return 0;
}

int32_t VtrSetIn(int32_t h, int32_t m, int32_t s, int32_t f, int32_t field) {
  return VtrCallSlot(&VtrFunctionStruct::SetIn, VtrCallRetried | VtrCallReport, h, m, s, f, field);
}

int32_t VtrSetOut(int32_t h, int32_t m, int32_t s, int32_t f, int32_t field) {
  return VtrCallSlot(&VtrFunctionStruct::SetOut, VtrCallRetried | VtrCallReport, h, m, s, f, field);
}

// Gives 0 when the position has been reached and 1 when a press of the pointer ended the wait. For
// the recorder it returns without waiting.
int32_t VtrCueTo(int32_t h, int32_t m, int32_t s, int32_t f, int32_t field) {
  // A deck that cannot cue (the no-deck record) is not waited for.
  if (VtrDevice == 1 && hasSlot(&VtrFunctionStruct::CueTo)) {
    VtrCallSlot(&VtrFunctionStruct::CueTo, VtrCallReport, h, m, s, f, field);
    VtrField = field;
    for (;;) {
      // An idle function has to refresh the position itself, and the field is compared as well.
      // Without one the timecode is read here and the field is left out of the comparison.
      if (IdleFunction) {
        IdleFunction();
        if (VtrHours == h && VtrMinutes == m && VtrSeconds == s && VtrFrames == f && VtrField == field)
          return 0;
      } else {
        VtrUpdateTimeCode(1);
        if (VtrHours == h && VtrMinutes == m && VtrSeconds == s && VtrFrames == f) return 0;
      }
      // The deck is paused before the wait is given up, so that it does not run on to the cue
      // point.
      if (PointerRead()) {
        VtrPause();
        return 1;
      }
    }
  }
  if (recorderIsDevice() && VtrNeighbours.DdrGoTo)
    VtrNeighbours.DdrGoTo(std::abs(VtrTimeCodeDuration(0, 0, 0, 0, h, m, s, f)));
  return 0;
}

// Writes straight into the shared time and status variables, which the menus and VtrCueTo read.
int32_t VtrLocationRequest(int32_t withStatus) {
  if (VtrDevice == 1 && VtrCurrentDriver())
    return VtrCallSlot(&VtrFunctionStruct::LocationRequest, VtrCallRetried | VtrCallReport, &VtrHours,
                       &VtrMinutes, &VtrSeconds, &VtrFrames, &VtrField, &VtrStatus, withStatus);
  if (recorderIsDevice()) timeFromRecorder();
  return 0;
}

// Fetches seconds and frames only; hours and minutes keep the values of the last full request.
int32_t VtrQuickLocationRequest() {
  return VtrCallSlot(&VtrFunctionStruct::QuickLocationRequest, VtrCallReport, &VtrSeconds, &VtrFrames);
}

int32_t VtrStatusRequest() {
  return VtrCallSlot(&VtrFunctionStruct::StatusRequest, VtrCallReport, &VtrStatus);
}

int32_t VtrSrcNodeSelect(int32_t recordNode, const int32_t* sources, int32_t count) {
  return VtrCallSlot(&VtrFunctionStruct::SrcNodeSelect, VtrCallReport, recordNode, sources, count);
}

int32_t VtrLocationProcess(int32_t action) {
  // The pointer is reset for action 0 even when there is no deck or no process to start.
  if (action == 0) {
    PointerStream();
    PointerSwitchStream();
  }
  if (VtrDevice != 1) return 0;
  VtrFunctionStruct* d = VtrCurrentDriver();
  if (!d || !d->LocationProcess) return 0;
  // Stored before the call, so that a process started by it finds the value, and atomically
  // because one that is running may read it.
  std::atomic_ref<int32_t>(d->processor).store(MpDiskReadProcessor);
  if (d->LocationProcess(d, action) != 0) ErrorUnix("VtrLocationProcess");
  return 0;
}

void VtrPointerControl() {
  auto speedAt = [] {
    // The distance from the centre in half screen widths: 180 pixels to the right on a width of
    // 720 gives 0.5, and the left side gives reverse speeds.
    return float((double(PointerX) - double(MenuFrameCenterX)) / (double(VideoWidth) * 0.5));
  };
  VtrShuttle(speedAt());
  while (PointerRead()) {
    VtrVideoIdle();
    // The speed is sent again only after a horizontal movement, which spares the deck the same
    // command on every pass.
    if (PointerDeltaX != 0) VtrShuttle(speedAt());
  }
  VtrShuttle(0.0f);
}

// Polls until the condition holds and then gives 1, or gives 0 when the pointer is pressed. There
// is no time limit.
int32_t VtrAwaitStatus(int32_t mask, int32_t state, int32_t display) {
  if (VideoDebug) std::printf("Await %s Status : %s\n", state ? "for" : "NOT", PrintStatus(mask));
  for (;;) {
    if (display) {
      frontbuffer(1);
      backbuffer(1);
      VideoGrabFrame(1);
    }
    VtrUpdateTimeCode(1);
    if (PointerReadPressure()) return 0;
    // All bits of the mask have to be set to count as present. With a mask of 6 and a status of 4,
    // waiting for state 1 goes on while waiting for state 0 ends.
    if (((VtrStatus & mask) == mask) == (state != 0)) return 1;
  }
}

void VtrUpdateTimeCode(int32_t force) {
  // Kept because the request below overwrites VtrStatus, and the change decides whether the status
  // is shown again.
  int32_t before = VtrStatus;
  if (VtrDevice == 1) {
    VtrLocationRequest(1);
  } else if (VtrNeighbours.DdrMenu && *VtrNeighbours.DdrMenu && VtrNeighbours.DdrValid &&
             VtrNeighbours.DdrValid()) {
    timeFromRecorder();
  }
  int32_t flag = force ? 1 : 0;
  MenuUpdate(&VtrHours, flag);
  MenuUpdate(&VtrMinutes, flag);
  MenuUpdate(&VtrSeconds, flag);
  MenuUpdate(&VtrFrames, flag);
  if (VtrStatus != before || VtrEditActive != VtrEditActivePrevious) {
    // Drop-frame counting follows the tape only while the video debug flag is on.
    if (GetDefaultFCM() == FCM_30)
      VtrFCM = (VtrStatus & VTR_DROP_FRAME) && VideoDebug ? FCM_30_DROP : GetDefaultFCM();
    // Without a cassette there is no tape to follow, so the default counting returns.
    if (VtrStatus & VTR_NO_CASSETTE) VtrFCM = GetDefaultFCM();
    MenuUpdate(&VtrStatus, flag);
    if (VideoDebug) std::printf("          Status : %s\n", PrintStatus(VtrStatus));
  }
  VtrEditActivePrevious = VtrEditActive;
}

// The status is not asked for while the local bit is set, so a deck that VtrDeckSelect marked
// local is refused. Errors are raised here, before the edit has changed anything.
void VtrEditCheck(int32_t editCode) {
  if (!(VtrStatus & VTR_LOCAL)) VtrStatusRequest();
  if (int32_t refused = VtrCheckReady()) Error(refused);
  // Edit codes 10 to 18 are refused on a cassette that inhibits recording.
  if (editCode >= 10 && editCode <= 18 && (VtrStatus & VTR_REC_INHIBIT)) Error(219);
  PointerSuppressed();
}

const char* PrintStatus(int32_t status) {
  // The position is the bit number. Bit 27 has no name and is not among those printed.
  static const char* const names[29] = {
      "LOCAL", "NO_CASSETTE", "PLAY", "REC", "FASTFORWARD", "REWIND", "EJECT", "STOP",
      "STANDBY_ON", "CUEUP_COMPLETE", "STILL", "DIRECTION_POS", "DIRECTION_NEG", "VARISPEED",
      "JOG", "SHUTTLE", "PREROLL", "PREVIEW", "AUTOEDIT", "REVIEW", "EDIT", "EE", "INSERT",
      "ASSEMBLE", "VIDEO", "REC_INHIBIT", "EOT", "", "DROP_FRAME"};
  StatusBuffer[0] = 0;
  auto add = [](const char* name) {
    // The size passed is the room left less one for the terminator, so a long list is cut and not
    // written past the buffer.
    std::strncat(StatusBuffer, " ", sizeof StatusBuffer - std::strlen(StatusBuffer) - 1);
    std::strncat(StatusBuffer, name, sizeof StatusBuffer - std::strlen(StatusBuffer) - 1);
  };
  // A status with bits 2 and 7 gives " PLAY STOP", each name with a space before it. The three
  // bits after these are added in the order 28, 25, 26.
  for (int bit = 0; bit <= 24; ++bit)
    if (status & (1 << bit)) add(names[bit]);
  for (int bit : {28, 25, 26})
    if (status & (1 << bit)) add(names[bit]);
  return StatusBuffer;
}

// The body of the loops that wait on the pointer: one pass grabs a frame into both buffers and
// refreshes the timecode.
void VtrVideoIdle() {
  backbuffer(1);
  frontbuffer(1);
  VideoGrabFrame(1);
  VtrUpdateTimeCode(1);
  if (VideoDebug) MenuUpdate(&VideoDroppedFrame, 1);
}

void VtrCueMenuUpdate() { updateGroup(VtrCueHoursNumeric, 1); }
void VtrPlayInMenuUpdate() { updateGroup(VtrPlayInHoursNumeric, 1); }

// Takes over the position read last, without asking the deck again.
void VtrCueEntry() {
  entry(VtrCueHoursNumeric);
  VtrCueMenuUpdate();
}
void VtrCueInc() {
  step(VtrCueHoursNumeric, 1);
  VtrCueMenuUpdate();
}
void VtrCueDec() {
  step(VtrCueHoursNumeric, -1);
  VtrCueMenuUpdate();
}
void VtrCue() { cueGroup(VtrCueHoursNumeric); }

// Moving the in point may move the others: amend raises an out point that would lie before it, or
// shifts it along when the count decides.
void VtrRecInEntry() {
  entry(VtrRecInHoursNumeric);
  VtrRecAmendDurNC(-1);
}
void VtrRecInInc() {
  step(VtrRecInHoursNumeric, 1);
  VtrRecAmendDurNC(-1);
}
void VtrRecInDec() {
  step(VtrRecInHoursNumeric, -1);
  VtrRecAmendDurNC(-1);
}
void VtrRecIn() { cueGroup(VtrRecInHoursNumeric); }

void VtrRecOutEntry() {
  entry(VtrRecOutHoursNumeric);
  VtrRecAmendDurNC(-1);
}
void VtrRecOutInc() {
  step(VtrRecOutHoursNumeric, 1);
  // The count moves along with the out point. In mode 3 amend sets out to in plus the count and
  // would undo the step otherwise: in 100 and count 30 become out 131 with count 31.
  stepCount(VtrRecStopAfterNumeric, 1);
  VtrRecAmendDurNC(-1);
}
void VtrRecOutDec() {
  step(VtrRecOutHoursNumeric, -1);
  // Stepped down for the same reason. An out point that falls before in is pulled back to it by
  // amend.
  stepCount(VtrRecStopAfterNumeric, -1);
  VtrRecAmendDurNC(-1);
}
void VtrRecOut() { cueGroup(VtrRecOutHoursNumeric); }

void VtrPlayInEntry() {
  entry(VtrPlayInHoursNumeric);
  VtrPlayAmendDurNC(-1);
  // Needed because amend redraws the out, duration and count fields but not the in point.
  VtrPlayInMenuUpdate();
}
void VtrPlayInInc() {
  step(VtrPlayInHoursNumeric, 1);
  VtrPlayAmendDurNC(-1);
}
void VtrPlayInDec() {
  step(VtrPlayInHoursNumeric, -1);
  VtrPlayAmendDurNC(-1);
}
void VtrPlayIn() { cueGroup(VtrPlayInHoursNumeric); }

void VtrPlayOutEntry() {
  entry(VtrPlayOutHoursNumeric);
  VtrPlayAmendDurNC(-1);
}
void VtrPlayOutInc() {
  step(VtrPlayOutHoursNumeric, 1);
  // Matters most here, as the play range starts in the mode where the count decides.
  stepCount(VtrPlayStopAfterNumeric, 1);
  VtrPlayAmendDurNC(-1);
}
void VtrPlayOutDec() {
  step(VtrPlayOutHoursNumeric, -1);
  stepCount(VtrPlayStopAfterNumeric, -1);
  VtrPlayAmendDurNC(-1);
}
void VtrPlayOut() { cueGroup(VtrPlayOutHoursNumeric); }

// The functions from here on are the menus' entry points. Code 2 validates the typed fields first,
// while the callers above pass -1 for values that are already well formed.
void VtrRecAmendDurNC(int32_t code) { amend(recordRange(), code); }
void VtrRecDurNC(int32_t code) { durationChanged(recordRange(), code); }
void VtrRecStopAfterNC(int32_t code) { stopAfterChanged(recordRange(), code, VtrRecAmendDurNC); }
void VtrPlayAmendDurNC(int32_t code) { amend(playRange(), code); }
void VtrPlayDurNC(int32_t code) { durationChanged(playRange(), code); }
void VtrPlayStopAfterNC(int32_t code) { stopAfterChanged(playRange(), code, VtrPlayAmendDurNC); }
