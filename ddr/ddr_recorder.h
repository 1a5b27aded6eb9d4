// The disk-recorder table: the recorders the "Ddr" lines name, the "No DDR selected" entry
// after them, the selection and the device records through which every recorder is driven.
// Each call goes through an operation slot of the selected recorder's device record; an
// empty slot does nothing and gives 0. Every entry has a device record from start-up on: an
// empty one of its own until its driver opens the recorder.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"

struct DdrFunctionStruct;
using DdrOp = int32_t (*)(DdrFunctionStruct*);

// One open recorder: seven state words, then 26 operation slots in slot order.
struct DdrFunctionStruct {
  const char* name;
  int32_t descriptor;  // the serial line, -1 over the network; closed by DdrEnd when positive
  int32_t version;
  int32_t standard;
  int32_t vlanNode;
  void* vlan;
  int32_t pendingRecord;
  DdrOp UnInit;
  DdrOp Stop;
  int32_t (*Play)(DdrFunctionStruct*, float speed);
  int32_t (*Record)(DdrFunctionStruct*, int32_t frames);
  int32_t (*Jog)(DdrFunctionStruct*, int32_t frames);
  int32_t (*GoTo)(DdrFunctionStruct*, int32_t frame);
  int32_t (*VideoIn)(DdrFunctionStruct*, int32_t input);
  int32_t (*VideoRef)(DdrFunctionStruct*, int32_t reference);
  int32_t (*Loop)(DdrFunctionStruct*, int32_t in, int32_t out, float speed);
  DdrOp LoopOn;
  DdrOp LoopOff;
  int32_t (*DefineSegment)(DdrFunctionStruct*, int32_t in, int32_t out, float speed);
  int32_t (*ClearSegment)(DdrFunctionStruct*, int32_t segment);
  int32_t (*GoSegment)(DdrFunctionStruct*, int32_t segment);
  int32_t (*LocationRequest)(DdrFunctionStruct*, int32_t* frame);
  int32_t (*Frames)(DdrFunctionStruct*, int32_t* count);
  int32_t (*PreRecordFrames)(DdrFunctionStruct*, int32_t frames);
  DdrOp PostRecordFrames;
  DdrOp PrePlay;
  DdrOp PostPlay;
  int32_t (*SetRecordLength)(DdrFunctionStruct*, int32_t frames);
  int32_t (*SetTcTrigger)(DdrFunctionStruct*, int32_t h, int32_t m, int32_t s, int32_t f);
  DdrOp ResetInOut;
  int32_t (*SetIn)(DdrFunctionStruct*, int32_t frame);
  int32_t (*SetOut)(DdrFunctionStruct*, int32_t frame);
  DdrOp SetNormMode;
};

constexpr int DdrTitleSize = 255;  // a pop-up line, terminator included

// One recorder of the table, its 23 words in order.
struct DdrStruct {
  int32_t valid;
  int32_t protocol;  // index into DdrProtocols
  char* port;        // serial device or host; null only once DdrEnd has emptied the none entry
  char* title;       // DdrTitleSize bytes: the entry's line of the recorder pop-up
  float version;
  float delay;
  float speed;
  int32_t baudRate;
  int32_t frames;  // capacity, -1: ask the recorder
  int32_t inputPort;
  int32_t vlanNode;
  int32_t recordPath;
  int32_t previewWindow;
  int32_t windowStart, windowEnd;
  int32_t reserved;
  int32_t windowLength;
  int32_t loopIn, loopOut;
  int32_t editInfo[3];  // edit start, edit duration, edit option
  DdrFunctionStruct* device;
};

constexpr int DdrMaxConfigured = 10;
// The largest capacity, window start and window length a "Ddr" line may give, of either
// sign: far beyond any recorder, and small enough that the window's sums stay within int.
constexpr int32_t DdrMostFrames = 1 << 28;
// The largest recorder speed a "Ddr" line may give: the video dump pauses speed x 4 ticks a
// frame, so this is 40 seconds a frame, far slower than any recorder needs.
constexpr int32_t DdrMostSpeed = 1000;
constexpr int DdrMaxEntries = DdrMaxConfigured + 1;

// Protocol indices.
enum : int32_t {
  DDR_NONE = 0,
  DDR_A60 = 1,
  DDR_A65 = 2,
  DDR_A66 = 3,
  DDR_ACCOM = 4,
  DDR_WSD = 5,
  DDR_QF = 6,
  DDR_VLAN = 7,
};

// A driver's Init: port, version, video standard, the entry's device word to store the
// record's address in, and the baud-rate word (read by the A65 and A66 only). The V-LAN
// driver answers an error number, the others 0.
using DdrInitFunction = int32_t (*)(const char* port, float version, int32_t standard,
                                    DdrFunctionStruct** device, int32_t baudRate);
struct DdrProtocolRow {
  const char* keyword;
  DdrInitFunction init;  // null: no driver for the protocol in this system
};
constexpr int DdrProtocolCount = 8;
extern const DdrProtocolRow DdrProtocols[DdrProtocolCount];

// The automatic-record settings.
struct DdrAutoRecordStruct {
  int32_t on;
  int32_t repeat;
  int32_t allFrames;
  int32_t previewWindow;
  int32_t recordPath;  // 0 "601", 1 "DAC", 2 "AIO", 3 "SCSI", 4 "ETHER", 5 "GIO"
  int32_t selected;    // the selection last applied
  NumericRecord startFrame, frameDuration, inPoint, outPoint;
};
struct DdrEditFlagStruct {
  int32_t flag;
  NumericRecord editStart, editDuration;
};

extern DdrStruct Ddr[DdrMaxEntries];
extern int32_t DdrTotal, DdrCurrent, DdrNone, DdrPrevious;
extern int32_t DdrMenu, DdrDevice, DdrFromDeskTop;
extern float DdrSpeed;
extern NumericRecord DdrFrameNumeric, DdrPlayDelayNumeric, DdrRecordMax, DdrRecordMin;
extern NumericRecord DdrRecordStartFrameNumeric;
extern DdrAutoRecordStruct DdrAutoRecord;
extern DdrEditFlagStruct DdrEditFlag;
extern DdrFunctionStruct DdrNullFunctions;

// The "Ddr" configuration line (16 arguments).
void DdrDefine();

// Appends the "No DDR selected" entry, opens the recorders and applies the selection. A
// recorder that cannot be opened, or a selection refused, is logged and shown in the
// message line, and start-up goes on.
void DdrInit();
int32_t DdrUnInit();
// Opens an entry's recorder through its driver while no other recorder is open.
void DdrOpenPort(DdrStruct* entry);
// Applies the selection DdrCurrent (busy check, maxima, record window).
void DdrSelect();
// Drops the selection to "No DDR selected" when its port has become busy; the busy state.
int32_t DdrCheckSelection();
int32_t DdrValid();
const char* DdrGetName();
int32_t DdrGetVideoInputPort();
int32_t DdrVlanNode();
int32_t DdrExist(const char* name, int32_t protocol);
// The edit triple of the recorder on port `name` (any letter case); error 172 when none.
int32_t* DdrGetEditInfo(const char* name);
int32_t DdrSetNormMode();

// The selected entry, and its device record when the entry is valid (else null).
DdrStruct* DdrSelected();
DdrFunctionStruct* DdrSelectedDevice();

// The empty record an entry holds until its recorder is opened (tests compare with it).
DdrFunctionStruct* DdrEmptyRecord(int32_t entry);
