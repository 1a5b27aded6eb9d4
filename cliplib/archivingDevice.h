// The storage device under an archive: two areas addressed in the device's own units, the
// data-segment trailer with its CRC-16, the segment cache of the devices that move pictures
// in bulk, and the last error code and message shared by all devices. The concrete devices
// derive from it and override the operations they support; the base class fails the others
// with ERROR_NOT_IMPLEMENTED. Devices report by value (NO_BLOCK and `error`), never through
// the shell's Error, so the archive code can live in a library.
#pragma once

#include <cstdint>
#include <vector>

#include "model/po_container.h"

class DeviceData;
class Slate;

// No position, where a position stands; failure, where a device operation returns it.
constexpr uint32_t NO_BLOCK = 0x7FFFFFFF;

struct SegCacheEntry {
  uint32_t pos;       // the device's curPos when the segment was registered
  uint32_t size;      // units the segment occupies
  DeviceData* data;   // lists the segment's frames; the entry holds one reference
};

class ArchivingDevice {
 public:
  enum Areas { AREA_NONE = 0, AREA_HEADER = 1, AREA_SEGMENTS = 2 };
  enum IOTypes { IO_READ = 1, IO_WRITE = 2, IO_WIPE = 3 };
  // Recorded by the segment layer and passed through by the devices uninterpreted.
  enum VideoEncodingTypes : int32_t { VIDEO_ENCODING_DEFAULT = 2 };
  enum AudioEncodingTypes : int32_t { AUDIO_ENCODING_DEFAULT = 1 };
  enum Errors {
    ERROR_NONE = 0,
    ERROR_NOT_IMPLEMENTED = 1,
    ERROR_MEMORY = 2,
    ERROR_NO_DEVICE = 3,
    ERROR_SPACE = 5,
    ERROR_OPEN = 6,
    ERROR_CLOSE = 7,
    ERROR_FORMAT = 8,
    ERROR_SEEK = 9,
    ERROR_READ = 10,
    ERROR_WRITE = 11,
    ERROR_CHECKSUM = 13,
    ERROR_ABORTED = 14,
  };
  static constexpr int ErrorStrSize = 88;

  explicit ArchivingDevice(const char* name);
  ArchivingDevice(const ArchivingDevice&) = delete;
  ArchivingDevice& operator=(const ArchivingDevice&) = delete;

  // The 21 operations, in slot order.
  virtual ~ArchivingDevice();
  virtual int getSpeed();
  virtual uint32_t format(int32_t capacity);
  virtual uint32_t seek(Areas area, uint32_t position, IOTypes type);
  virtual uint32_t getSlateSegSize(int32_t nbSlates) const;
  virtual uint32_t getSlateSegDevData(const Slate* const* slates, int32_t nbSlates, DeviceData*& devData);
  virtual uint32_t writeSlateSeg(const Slate* const* slates, int32_t nbSlates);
  virtual uint32_t readSlateSeg(Slate** slates, int32_t nbSlates, const DeviceData* devData);
  virtual uint32_t getDataSegSize(uint32_t bytes) const;
  virtual uint32_t writeDataSeg(uint8_t* buffer, uint32_t bytes);
  virtual uint32_t readDataSeg(uint8_t* buffer, uint32_t bytes);
  virtual uint32_t getVideoSegSize(int32_t nbFrames, VideoEncodingTypes encoding) const;
  virtual uint32_t writeVideoSeg(const int32_t* frames, int32_t nbFrames, VideoEncodingTypes encoding,
                                 const Slate* slate, DeviceData*& devData);
  virtual uint32_t readVideoSeg(int32_t* frames, int32_t nbFrames, const DeviceData* devData);
  virtual uint32_t getAudioSegSize(int32_t nbFrames, uint32_t bytes, AudioEncodingTypes encoding) const;
  virtual uint32_t writeAudioSeg(const int32_t* frames, int32_t nbFrames, uint32_t bytes,
                                 AudioEncodingTypes encoding, const Slate* slate, DeviceData*& devData);
  virtual uint32_t readAudioSeg(int32_t* frames, int32_t nbFrames, const DeviceData* devData);
  virtual int flushSegCache();
  virtual int grabSegCache();
  virtual uint32_t wipeSeg(uint32_t size, DeviceData* devData);
  virtual PoString getSegLocation(uint32_t position, uint32_t size) const;
  // True for a device whose writes end its recorded data where they stop (a tape): new
  // segments must then go after the last one, never into a run freed before it.
  virtual bool appendOnly() const { return false; }
  // Throws away a header-area update that failed part way, so that no later flush makes it
  // the archive; devices that write the header area in place have nothing to throw away.
  virtual void abandonUpdate() {}
  // Offers the bytes [offset, offset + n) of the data segment to be written next at `position`
  // of the header area, already as they will be: a device may write them now, and the
  // segment's write then leaves them out. Devices that write in order take none.
  virtual void writeDataSegAhead(uint32_t, uint32_t, const uint8_t*, uint32_t) {}

  // Stores the code and the formatted message; NO_BLOCK for a non-zero code, else 0.
  static uint32_t setError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
  // CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, no reflection, no final XOR.
  static uint16_t computeCrc16(const uint8_t* buffer, uint32_t bytes);
  // The trailer in the last 4 of `bytes` bytes: version 1, then the CRC of the bytes before.
  void addDataSegTrail(uint8_t* buffer, uint32_t bytes) const;
  // Checks the trailer of a segment just read; setError's result.
  uint32_t getDataSegTrail(const uint8_t* buffer, uint32_t bytes);
  uint32_t addSegCacheEntry(uint32_t size, DeviceData* data);
  void resetSegCache();
  static int compareSegCacheEntries(const void* entryX, const void* entryY);
  // Sorts the cache by position before the pictures are moved.
  void sortSegCache();

  Areas getCurArea() const { return curArea; }
  uint32_t getCurPos() const { return curPos; }
  const char* getName() const { return name; }
  int16_t getTrailVersion() const { return trailVersion; }
  int32_t getSegCacheCount() const { return segCacheCount; }
  const SegCacheEntry* getSegCache() const { return segCache.data(); }

  static int error;
  static char errorStr[ErrorStrSize];

  // Where devices show their progress texts (an empty text clears the line; aux: the
  // auxiliary message line) and learn whether the user asked to stop a transfer. The program
  // points them at the shell; unset, the devices run silently and are never interrupted.
  static void (*messageHook)(int aux, const char* text);
  static int32_t (*interruptHook)();
  static void showMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void showAuxMessage(const char* text);
  static void clearMessage();
  static int32_t userInterrupt() { return interruptHook ? interruptHook() : 0; }

 protected:
  // Grows as segments are registered; a partition's worth of clips fits before one flush.
  std::vector<SegCacheEntry> segCache;
  int32_t segCacheCount = 0;
  Areas curArea = AREA_NONE;
  uint32_t curPos = NO_BLOCK;
  char* name;
  int16_t trailVersion = -1;

};
