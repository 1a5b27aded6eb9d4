// The frame-transfer front ends: Ethernet, SCSI and GIO. Each owns a table of configured
// devices bound to protocol drivers through a transfer record of seven operations, the
// selection and its menu values, and the load and save requests. One implementation
// serves all three; their differences are data (ddr/transfer.cpp).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>

#include "model/clip_desktop.h"
#include "base/clock.h"
#include "base/numeric_record.h"
#include "shell/keyboard.h"

// The operations a driver fills; any slot may be empty and is then skipped. Read and
// Write take the index of the frame within the transfer (the driver adds the start frame
// its OpenRead or OpenWrite received).
template <class Record>
struct TransferOperations {
  int32_t (*UnInit)(Record*);
  int32_t (*OpenRead)(Record*, int32_t start);
  int32_t (*Read)(Record*, int32_t index, uint8_t* buffer);
  int32_t (*CloseRead)(Record*);
  int32_t (*OpenWrite)(Record*, int32_t start);
  int32_t (*Write)(Record*, int32_t index, uint8_t* buffer);
  int32_t (*CloseWrite)(Record*);
};

struct EthernetFunctionStruct {
  const char* name;  // the driver's display name
  const char* host;
  int32_t spare;
  int32_t videoStandard;
  void* state;
  TransferOperations<EthernetFunctionStruct> op;
};

// The SCSI and GIO record.
struct ScsiFunctionStruct {
  const char* name;
  void* state;
  TransferOperations<ScsiFunctionStruct> op;
};

constexpr int32_t TransferEntries = 21;  // 20 configurable and "No device selected"
constexpr int32_t TransferNameSize = 255;
constexpr int32_t TransferTextSize = 1024;
constexpr int32_t TransferTextLimit = 200;

// Background kinds.
constexpr int32_t TransferNone = 0, TransferSave = 3, TransferLoad = 4;

// One configured device. The words the clip side, a background process and a device child
// share are atomic; everything else is written by the main process only.
template <class Record>
struct TransferEntry {
  int32_t valid;
  int32_t protocol;
  char* name;   // TransferNameSize bytes
  char* title;  // TransferNameSize bytes
  float version;  // SCSI only
  int32_t frames;
  int32_t firstFrame;
  int32_t startFrame;
  Record* record;
  int32_t deviceStart;
  int32_t count;
  std::atomic<int32_t> framesDone;
  int32_t framesChecked;
  ProcessTimer timer;
  std::atomic<int32_t> kind;
  std::atomic<int32_t> running;
  std::atomic<int32_t> abort;
  std::atomic<int32_t> result;
  ClipRecord* clip;
  std::atomic<int32_t> pid;
  int64_t lastProgress;
  std::atomic<int32_t> full[2];
  uint8_t* buffer[2];
  uint8_t* conversion;
  std::atomic<int32_t> childAbort;
  std::atomic<int32_t> childDone;
  uint32_t bufferBytes;  // size of each transfer buffer while they exist
};

using EthernetStruct = TransferEntry<EthernetFunctionStruct>;
using ScsiStruct = TransferEntry<ScsiFunctionStruct>;
using GioStruct = TransferEntry<ScsiFunctionStruct>;  // the version word unused

// A protocol's driver Init: fills entry.record with the record it made. An empty slot
// leaves the entry on the empty record until that driver is built.
using EthernetDriverInit = void (*)(EthernetStruct& entry);
using ScsiDriverInit = void (*)(ScsiStruct& entry);

// Protocol names, index 0 the empty name; the driver Init slots by protocol.
constexpr int32_t EthernetProtocols = 6, ScsiProtocols = 7, GioProtocols = 2;
constexpr int32_t ScsiProtocolOscon = 6;  // "OSCON"
extern const char* const EthernetProtocolNames[EthernetProtocols];
extern const char* const ScsiProtocolNames[ScsiProtocols];
extern const char* const GioProtocolNames[GioProtocols];
extern EthernetDriverInit EthernetDriverInits[EthernetProtocols];
extern ScsiDriverInit ScsiDriverInits[ScsiProtocols];
extern ScsiDriverInit GioDriverInits[GioProtocols];

extern EthernetStruct Ethernet[TransferEntries];
extern ScsiStruct Scsi[TransferEntries];
extern GioStruct Gio[TransferEntries];
extern int32_t EthernetTotal, EthernetCurrent, EthernetNone, EthernetPrevious;
extern int32_t ScsiTotal, ScsiCurrent, ScsiNone, ScsiPrevious;
extern int32_t GioTotal, GioCurrent, GioNone, GioPrevious;
extern EthernetFunctionStruct EthernetEmptyRecord;
extern ScsiFunctionStruct ScsiEmptyRecord, GioEmptyRecord;
extern int32_t EthernetLoadNice, EthernetSaveNice, ScsiLoadNice, ScsiSaveNice;
// The menu values: start frame, frame count, the selected device's name, the spare word.
extern NumericRecord EthernetStartFrame, EthernetFrames, ScsiStartFrame, ScsiFrames, GioStartFrame, GioFrames;
extern char EthernetHostName[TransferTextSize], ScsiDeviceName[TransferTextSize], GioDeviceName[TransferTextSize];
extern int32_t EthernetSpare, ScsiSpare, GioSpare;
extern TextFieldRecord EthernetHostNameField, ScsiDeviceNameField, GioDeviceNameField;
extern int32_t GioMenuEnable, GioBufferPages;
extern uint8_t* giobuff;
extern int32_t DeviceTransferMethod;

// Lookups and selection, also used by the deck front end. XxxGetId compares without
// regard to case; EthernetGetId also selects what it finds.
int32_t EthernetGetId(const char* name);
int32_t ScsiGetId(const char* name);
int32_t GioGetId(const char* name);
void EthernetSelectDevice(int32_t id);
void ScsiSelectDevice(int32_t id);
void GioSelectDevice(int32_t id);
void EthernetNameSelect();
void ScsiNameSelect();
void GioNameSelect();
// Drops the current device when it has become busy and runs no transfer of its own.
void EthernetCheckSelection();
void ScsiCheckSelection();
void GioCheckSelection();
// The text-field callbacks: the typed name becomes the current device's name and title.
void EthernetHostNameChanged();
void ScsiDeviceNameChanged();
void GioDeviceNameChanged();

// Foreground transfers (clip, device start frame, count, message argument, first clip
// frame, message number): 0 when every frame moved, -1 when the device child could not be
// made, else an error number of the front end (no device, interrupted, incomplete).
int32_t EthernetReadFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done, int32_t code);
int32_t EthernetWriteFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done, int32_t code);
int32_t ScsiReadFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done, int32_t code);
int32_t ScsiWriteFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done, int32_t code);
int32_t GioReadFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done, int32_t code);
int32_t GioWriteFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done, int32_t code);

// The menu requests: load (mode 2 foreground, 4 background) and save (1 foreground, 3
// background) on the current device, and their halves.
void EthernetLoadFrames(int32_t mode);
void EthernetSaveFrames(int32_t mode);
void ScsiLoadFrames(int32_t mode);
void ScsiSaveFrames(int32_t mode);
void GioLoadFrames(int32_t mode);
void GioSaveFrames(int32_t mode);
void EthernetForegroundLoad(ClipRecord* clip, int32_t start, int32_t frames);
void EthernetForegroundSave(ClipRecord* clip, int32_t start, int32_t frames);
void ScsiForegroundLoad(ClipRecord* clip, int32_t start, int32_t frames);
void ScsiForegroundSave(ClipRecord* clip, int32_t start, int32_t frames);
void GioForegroundLoad(ClipRecord* clip, int32_t start, int32_t frames);
void GioForegroundSave(ClipRecord* clip, int32_t start, int32_t frames);

// Background transfers on the current device: the starters, the idle worker (report 0:
// silent), the progress display, the abort and the exit question.
void EthernetBackgroundLoadStart(ClipRecord* clip, int32_t start, int32_t count);
void EthernetBackgroundSaveStart(ClipRecord* clip, int32_t start, int32_t count);
void ScsiBackgroundLoadStart(ClipRecord* clip, int32_t start, int32_t count);
void ScsiBackgroundSaveStart(ClipRecord* clip, int32_t start, int32_t count);
void GioBackgroundLoadStart(ClipRecord* clip, int32_t start, int32_t count);
void GioBackgroundSaveStart(ClipRecord* clip, int32_t start, int32_t count);
void EthernetIdleFinish(int32_t report);
void ScsiIdleFinish(int32_t report);
void GioIdleFinish(int32_t report);
void EthernetIdleDisplay();
void ScsiIdleDisplay();
void GioIdleDisplay();
void EthernetAbortTransfer();
void ScsiAbortTransfer();
void GioAbortTransfer();
void EthernetStart();
void ScsiStart();
void GioStart();

// The frame conversions between a transfer buffer and a frame-store frame (FrameWidth x
// FrameHeight, 3 bytes a pixel): 4:2:2 UYVY video for Ethernet and SCSI; for GIO 4-byte
// device pixels, rows in the opposite order, byte 0 dropped on loads and zero on saves.
void TransferGioToFrame(const uint8_t* device, uint8_t* frame);
void TransferFrameToGio(const uint8_t* frame, uint8_t* device);

// What the transfers take from their surroundings: the clock of the time-outs and the
// watchdog (seconds), the naps of the side that works the clip and of the waits (ticks of
// 10 ms), the pause after a time-out (seconds), the confirmation, the clip pick and the start
// of a transfer's processes (-1 when refused). Tests put their own; the defaults are time,
// sginap, sleep, MenuCheckConfirm, ClipSelect and sproc.
struct TransferServices {
  int64_t (*now)();
  void (*nap)(int32_t ticks);
  void (*pause)(int32_t seconds);
  int32_t (*confirm)(void (*action)());
  int32_t (*select)(int16_t mask, int16_t flags);
  pid_t (*start)(void (*entry)(void*), unsigned inherit, void* arg);
};
extern TransferServices TransferHooks;
// Naps of a wait for a transfer's process after which it is killed, and the share mask of
// the processes a transfer makes: everything shared, the creator not blocked (a mask of
// all ones would hold the process layer's blocking bit).
constexpr int32_t TransferKillNaps = 501;
constexpr unsigned TransferShareMask = 0x7f;

// Writes one frame buffer to the device named exactly so, synchronously.
void EthernetProcessRecord(const char* name, int32_t frame, uint8_t* buffer);
void ScsiProcessRecord(const char* name, int32_t frame, uint8_t* buffer);
void GioProcessRecord(const char* name, int32_t frame, uint8_t* buffer);

