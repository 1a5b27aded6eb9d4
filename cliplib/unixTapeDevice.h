// The archiving device of SCSI tapes in fixed-block mode: the segment area is tape file 0 from
// the beginning of the tape, a file mark ends it, and tape file 1 holds the header area. A
// block is half a video frame, or the drive's largest block when that is smaller. `lastIO`
// and `wroteSegs` choose how the next seek moves the tape: a change of direction rewinds, and
// the header area after written segments is reached by writing a file mark at the end of the
// recorded data. After a segment write that failed (the end of the medium, say), the recorded
// data ends with the failed segment's blocks; the mark then goes where that segment began, so
// that the header area has its blocks and every segment before it stays.
#pragma once

#include <cstdint>

#include "cliplib/archivingDevice.h"

class UnixTapeDevice : public ArchivingDevice {
 public:
  // Opens the tape (a character device under /dev, else a simulated tape) and sets fixed
  // blocks; null with `error` set.
  static UnixTapeDevice* open(const char* path);
  // The block size for a video frame of `frameBytes` and a drive maximum (0: none).
  static uint32_t chooseBlockSize(uint32_t frameBytes, int32_t driveMax);

  ~UnixTapeDevice() override;
  int getSpeed() override { return 1; }
  uint32_t format(int32_t megabytes) override;
  uint32_t seek(Areas area, uint32_t position, IOTypes type) override;
  uint32_t getSlateSegSize(int32_t nbSlates) const override;
  uint32_t getSlateSegDevData(const Slate* const* slates, int32_t nbSlates, DeviceData*& devData) override;
  uint32_t writeSlateSeg(const Slate* const* slates, int32_t nbSlates) override;
  uint32_t readSlateSeg(Slate** slates, int32_t nbSlates, const DeviceData* devData) override;
  uint32_t getDataSegSize(uint32_t bytes) const override;
  uint32_t writeDataSeg(uint8_t* buffer, uint32_t bytes) override;
  uint32_t readDataSeg(uint8_t* buffer, uint32_t bytes) override;
  uint32_t getVideoSegSize(int32_t nbFrames, VideoEncodingTypes encoding) const override;
  uint32_t writeVideoSeg(const int32_t* frames, int32_t nbFrames, VideoEncodingTypes encoding, const Slate* slate,
                         DeviceData*& devData) override;
  uint32_t readVideoSeg(int32_t* frames, int32_t nbFrames, const DeviceData* devData) override;
  uint32_t getAudioSegSize(int32_t nbFrames, uint32_t bytes, AudioEncodingTypes encoding) const override;
  uint32_t writeAudioSeg(const int32_t* frames, int32_t nbFrames, uint32_t bytes, AudioEncodingTypes encoding,
                         const Slate* slate, DeviceData*& devData) override;
  uint32_t readAudioSeg(int32_t* frames, int32_t nbFrames, const DeviceData* devData) override;
  int flushSegCache() override;
  int grabSegCache() override;
  uint32_t wipeSeg(uint32_t size, DeviceData* devData) override;
  bool appendOnly() const override { return true; }

  uint32_t getBlockSize() const { return blockSize; }
  uint32_t getFrameBlocks() const { return frameBlocks; }
  int getLastIO() const { return lastIO; }
  int getWroteSegs() const { return wroteSegs; }

 private:
  UnixTapeDevice(const char* path, int fd, uint32_t blockSize);
  uint32_t readBlock(uint8_t* buffer);
  uint32_t writeBlock(const uint8_t* buffer);
  uint32_t read(uint8_t* buffer, uint32_t bytes);
  uint32_t write(const uint8_t* buffer, uint32_t bytes);
  // One MTIOCTOP; false after printing `label` with the system's error.
  bool operation(short op, int32_t count, const char* label);

  int fd;
  uint32_t blockSize;
  uint8_t* blockBuf;
  uint32_t frameBlocks;
  int lastIO = 0;
  int wroteSegs = 0;
  uint32_t segStart = NO_BLOCK;  // the first block of the segment being written
  uint32_t cutAt = NO_BLOCK;     // where a failed segment write began, until a mark is put there
};
