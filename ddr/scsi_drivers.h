// The SCSI transfer drivers behind the SCSI front end (ddr/transfer.h) and the GIO WSD driver
// behind the GIO front end. Each Init makes a transfer record from its driver's template,
// with the driver's display name and a private record, and stores its address.
//
// Frames cross the A66, WSD, Accom, QuickFrame and GIO drivers as the front end's video
// (SCSI: 4:2:2 UYVY, 720 pixels by 576 lines, 486 for video standard 1; GIO: 4-byte pixels);
// the DST moves the buffer as whole tape blocks, the Oscon hands it to the board layer.
// Names of the A66, WSD, Accom, QuickFrame and GIO WSD are "label|device file": Init cuts
// the front end's name at the bar, which leaves the label.
#pragma once

#include <cstdint>

#include "ddr/oscon.h"
#include "ddr/scsitape/scsi_tape.h"
#include "ddr/transfer.h"

struct dsreq;

// ---- The private records, fields in order ------------------------------------------------

struct ScsiA66State {
  char* device;
  int32_t spare;
  int32_t videoStandard;
  int32_t width, height, frameBytes;
  int32_t timeout;  // ms a request may take
  int32_t startFrame;
  dsreq* handle;  // null when closed
};

struct ScsiWsdState {
  char* label;
  int32_t spare;
  int32_t videoStandard;
  int32_t width, height, frameBytes;
  int32_t padded;  // P: whole 512-byte blocks of a frame
  int32_t blocks;
  char* device;
  int32_t frames;
  int32_t timeout;
  int32_t fd;  // 0 when closed
};

struct ScsiAccomState {
  char* label;
  int32_t spare;
  int32_t videoStandard;
  int32_t width, height, frameBytes;
  int32_t blocks;  // of 512 bytes a frame: P = blocks x 512
  char* device;
  int32_t frames;
  int32_t timeout;
  int32_t startFrame;
  int32_t fd;  // 0 when closed
};

struct ScsiQfState {
  char* device;
  int32_t spare;
  int32_t videoStandard;
  int32_t width, height, frameBytes;
  int32_t timeout;
  int32_t startFrame;
  dsreq* handle;
  bool borrowed;  // the handle is the command path's shared one (qfScsiHandle), not the record's own
};

struct ScsiDSTState {
  char* device;
  int32_t spare;
  int32_t blocksPerFrame;  // of 8192 bytes
  int32_t startFrame;
  ScsiTapeStruct tape;
};

struct ScsiOsconState {
  char* device;
  int32_t spare1, spare2;
  int32_t startFrame;
  OsconStruct board;
  int16_t windowWidth, windowHeight;  // the frame geometry the board's copy window was made for
};

struct GioWsdState {
  char* label;
  int32_t videoStandard;
  int32_t width, height;
  int32_t frameBytes;  // pages x 4096
  int32_t pages;
  char* device;
  int32_t frames;
  int32_t timeout;
  int32_t fd;  // 0 when closed
};

// ---- Templates and driver globals ---------------------------------------------------------

extern const ScsiFunctionStruct ScsiA66Functions, ScsiWsdFunctions, ScsiAccomFunctions, qfScsiFunctions,
    ScsiDSTFunctions, ScsiOsconFunctions, GioWsdFunctions;

extern int32_t ScsiA66BlockLength, ScsiA66BlocksPerFrame, ScsiA66BlocksPerTransfer;
extern int32_t ScsiWsdWindowIndex, ScsiWsdReplyIndex;
// The QuickFrame device file shared with the control driver, set once; the field geometry;
// the handle of the command path (null when closed) and its command block.
extern char* qfScsiDevice;
extern int32_t qfScsiBytesPerLine, qfScsiLinesPerField, qfScsiBytesPerField;
extern dsreq* qfScsiHandle;
extern uint8_t qfScsiCommand[512];
extern int32_t ScsiOsconDebug;

// ---- Init functions (called by ScsiInit and GioInit through the Start wrappers) -----------

void ScsiA66Init(char* name, float version, int32_t videoStandard, int32_t frameBytes, ScsiFunctionStruct** record);
void ScsiWsdInit(char* name, float version, int32_t videoStandard, int32_t frames, ScsiFunctionStruct** record);
void ScsiAccomInit(char* name, float version, int32_t videoStandard, int32_t frames, ScsiFunctionStruct** record);
void ScsiQfInit(char* name, float version, int32_t videoStandard, ScsiFunctionStruct** record);
void ScsiDSTInit(char* name, float version, int32_t videoStandard, int32_t frameBytes, ScsiFunctionStruct** record);
void ScsiOsconInit(char* name, float version, int32_t videoStandard, int32_t frameBytes,
                   ScsiFunctionStruct** record);
void GioWsdInit(char* name, int32_t videoStandard, int32_t frames, ScsiFunctionStruct** record);

// The front ends' driver slots: the Init of the entry's protocol with the entry's values.
void ScsiA66Start(ScsiStruct& entry);
void ScsiWsdStart(ScsiStruct& entry);
void ScsiAccomStart(ScsiStruct& entry);
void ScsiQfStart(ScsiStruct& entry);
void ScsiDSTStart(ScsiStruct& entry);
void ScsiOsconStart(ScsiStruct& entry);
void GioWsdStart(GioStruct& entry);

// The records and their text of a driver's Init (tests free what an Init made).
void ScsiDriverFree(ScsiFunctionStruct* record);

// ---- Operations ------------------------------------------------------------------------

int32_t ScsiDSTUnInit(ScsiFunctionStruct* r);
int32_t ScsiDSTOpen(ScsiFunctionStruct* r, int32_t start);
int32_t ScsiDSTRead(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer);
int32_t ScsiDSTWrite(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer);
int32_t ScsiDSTClose(ScsiFunctionStruct* r);
int32_t ScsiOsconUnInit(ScsiFunctionStruct* r);
int32_t ScsiOsconOpen(ScsiFunctionStruct* r, int32_t start);
int32_t ScsiOsconRead(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer);
int32_t ScsiOsconWrite(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer);
int32_t ScsiOsconClose(ScsiFunctionStruct* r);

// ---- The QuickFrame command path ---------------------------------------------------------

void qfScsiOpenDdr(const char* device);
void qfScsiCloseDdr();
void qfScsiWrCmd(const char* text);
void qfScsiReady(dsreq* handle);
void qfScsiWriteField(ScsiFunctionStruct* r, int32_t field, const uint8_t* data);
void qfScsiReadField(ScsiFunctionStruct* r, int32_t field, uint8_t* destination);
// The frame's lines from its two fields (frame line 2k from line k of the first, 2k + 1 from
// line k of the second), and back.
void qfScsiWeave(const uint8_t* fields, uint8_t* frame, int32_t bytesPerLine, int32_t linesPerField);
void qfScsiUnweave(const uint8_t* frame, uint8_t* fields, int32_t bytesPerLine, int32_t linesPerField);

// ---- The GIO WSD driver ------------------------------------------------------------------

// Mode 1 stands the recorder on frame, mode 2 steps it one frame.
void GioWsdCmd(ScsiFunctionStruct* r, int32_t frame, int32_t mode);
// The encoded command: each pair of characters after two underscores, a last single one
// likewise, then a zero byte. Returns the bytes written.
int32_t GioWsdEncode(const char* text, uint8_t* destination);

// ---- What the drivers share (ddr/scsi_drivers.cpp) --------------------------------------

// Moves bytes until all have gone or the device ends: the count moved, or -1 on a failure.
long ScsiDeviceReadAll(int fd, uint8_t* buffer, long bytes);
long ScsiDeviceWriteAll(int fd, const uint8_t* buffer, long bytes);
// The front end's transfer buffer holds a frame of bytes (a larger one raises error).
void ScsiCheckFrame(const char* label, int32_t bytes, int32_t error);
