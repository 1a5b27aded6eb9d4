// Tape frame save and load: the raw frames of one clip to and from a tape drive or a plain
// file, a 512-byte header followed by one fixed-size record per frame. Up to 20 tapes are
// configured ("Tape" lines); each transfer runs in a share-group child that reports in the
// menu it was started from, and the main process tidies up after it from the idle check.
// A load fits stored frames of another size to the frame store by centring and cropping or
// by an f x f averaging reduction.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "model/clip_desktop.h"
#include "base/config.h"
#include "base/numeric_record.h"
#include "shell/menu.h"

constexpr int TapeMaxDevices = 20;
constexpr int TapeTextSize = 255;  // device path and display name: up to 254 characters
constexpr size_t TapeHeaderSize = 512;
constexpr int TapeFailureSize = 128;  // the text of a worker's failure
constexpr uint16_t TapeMagic = 0xA5B7;
constexpr uint16_t TapeMagicOld = 0xA5B6;
constexpr float TapeVersion = 1.1f;
constexpr int32_t TapeFlagUnloaded = 0x800;  // a frame entry whose record is not loaded yet

struct TapeStruct {
  int32_t configured;
  int32_t format;      // 0 "ZELKO", 1 "TAR"
  int32_t fileFormat;  // recorded in the header
  char devicePath[TapeTextSize];
  char configuredPath[TapeTextSize];  // the "Tape" line's device: opened with root's rights
  char displayName[TapeTextSize];
  int32_t blockSize;  // bytes a read or write call of a record moves
  pid_t loadProcess;
  int32_t loadFd;
  int32_t loadStart;   // first record to load, from 0
  int32_t loadFrames;  // 0: all from the start on
  int16_t storedWidth, storedHeight;
  int32_t loadRecordSize;
  int32_t storedFrames;
  std::atomic<int32_t> loadDone;  // the load worker's last act
  char loadFailure[TapeFailureSize];  // why the load worker failed, set before loadDone; "" if it did not
  int32_t resize;        // 0 centre and crop, else average
  int32_t resizeFilter;  // kept with the settings only
  ClipRecord* destinationClip;
  uint8_t* resizeBuffer;
  uint64_t resizeBufferSize;
  uint8_t* readBuffer;
  uint64_t readBufferSize;
  pid_t saveProcess;
  int32_t saveFd;
  int32_t saveRecordSize;
  int32_t saveFrames;
  std::atomic<int32_t> saveDone;  // the save worker's last act
  char saveFailure[TapeFailureSize];  // why the save worker failed, set before saveDone; "" if it did not
  int32_t savedClipStatus;
  ClipRecord* sourceClip;
  uint8_t* saveBuffer;
  uint64_t saveBufferSize;
};

extern TapeStruct Tape[TapeMaxDevices];
extern int32_t TapeTotalDevices;
extern int32_t tapeCurDev;
extern const char* const TapeFormats[2];

extern NumericRecord TapeBlockSizeNumeric, TapeLoadStartFrameNumeric, TapeLoadFramesNumeric;
extern int32_t TapeFormat, TapeFileFormat, TapeResize, TapeResizeFilter;
extern char TapeName[1024];
extern int32_t TapeSaveActive, TapeLoadActive;
extern int16_t TapeMenu;

// The header's fields.
struct TapeHeader {
  uint16_t magic = TapeMagic;
  float version = TapeVersion;
  int32_t frames = 0;
  int16_t width = 0, height = 0;
  int32_t recordSize = 0;
  char name[64] = "";
  int32_t format = 0, fileFormat = 0;
};
void TapeHeaderEncode(const TapeHeader& h, uint8_t out[TapeHeaderSize]);
// 0 for a header a load can use; 635 for another magic, another version, or sizes that do
// not describe a picture in a record (width and height above 0, a record of at least
// width x height x 3 bytes, a frame count not negative).
int TapeHeaderDecode(const uint8_t* bytes, size_t size, TapeHeader& h);
// The record of a frame: its I/O size rounded up to a multiple of 1024 bytes.
int32_t TapeRecordSize(int32_t ioSize);

// One record in calls of at most blockSize bytes: 0, or 1 when a call failed or moved fewer
// (errno EIO).
int TapeWriteBlocks(int fd, const uint8_t* buffer, int32_t size, int32_t blockSize);
int TapeReadBlocks(int fd, uint8_t* buffer, int32_t size, int32_t blockSize);

// Fits a stored picture of sw x sh (3 bytes a pixel) into a frame of fw x fh: centred and
// cropped, or (average) reduced by f x f boxes first. `out` gets fw x fh x 3 bytes.
void TapeFitPicture(const uint8_t* stored, int32_t sw, int32_t sh, uint8_t* out, int32_t fw, int32_t fh,
                    int average);
// The reduction factor of a load: the larger of the ceilings of the size ratios.
int32_t TapeReduction(int32_t sw, int32_t sh, int32_t fw, int32_t fh);

// The shell's entry points: configuration lines, start-up (also the "TapeName" row),
// the idle check that finishes ended transfers, the shut-down check and shut-down.
extern const ConfigCommand TapeConfigCommands[];
int TapeConfig(const char* line);
void TapeInit();
void TapeCheckIdle();
void TapeCheckUnInit();
void TapeUnInit();
extern MenuFunctionRecord TapeMenuFunctions[];

void TapeDefine();
int TapeCheckActive();
void TapeSetParameters();
// The menu rows ask for the clip, then start the transfer: a save of `source`, a load into a
// new clip at `position` of `reel` (-1: appended).
void TapeSave();
void TapeSaveClip(ClipRecord* source);
void TapeLoad();
void TapeLoadInto(int16_t reel, int16_t position);
void TapeSaveAbort();
void TapeLoadAbort();
void TapeKillLoad();
void TapeKillSave();
void TapeNameDraw();
void TapeNamePick();
void TapeDeviceNameChanged(char* text);
void TapeLoadFramesDraw();
void TapeSaveProcess(void* tape);
void TapeSaveTar(void* tape);
void TapeLoadProcess(void* tape);
void TapeLoadTar(void* tape);
// Opens a tape's device path: a path under "/dev" must be a character device (opened for
// reading, or for writing too); any other path is opened with the real user's rights and,
// for a save, made when missing. The descriptor, or -1 with errno.
int TapeOpenPath(const char* path, bool save);
