// The archiving device of clip libraries and the desktop file: one file of 512-byte blocks
// holding only the header area's data segments; video and audio segments are the frame-store
// frames that already hold their pictures, kept in the segments' device data and protected in
// the partition's reference map (a reference each for a library, the shield mark for the
// desktop).
//
// An update never overwrites the library in place (unless the library is a temporary, see
// setUpdatesInPlace): the first write copies the file into "<path>.update" in the same
// directory, every write of the update goes there, and the update's flushSegCache syncs it and
// renames it over the library. A crash at any point leaves the previous library whole; an
// update that never reaches its flush is thrown away.
//
// A library's references follow its file: a wipe drops the references of a segment at once,
// but while the file still lists the segment (until an update reaches its flush) the frames
// are noted, and an update that fails, or a device closed before one succeeds, takes them
// back. A segment stored since the file was last written is no part of it: its wipe is final,
// and a device closed before an update lists it drops its references.
#pragma once

#include <sys/types.h>

#include <span>
#include <unordered_set>
#include <vector>

#include "cliplib/archivingDevice.h"

class FrameRefMapSA;

class ClipLibDevice : public ArchivingDevice {
 public:
  static constexpr uint32_t Block = 512;
  static constexpr const char* UpdateSuffix = ".update";

  // Opens (with `create`, makes) the library file; null with `error` set.
  static ClipLibDevice* open(const char* path, int create, FrameRefMapSA* refMap, int shieldMode);

  ~ClipLibDevice() override;
  int getSpeed() override { return 3; }
  uint32_t format(int32_t capacity) override;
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
  void abandonUpdate() override;
  // In a temporary written in place, written at once and its writeback started: the disk
  // works while the rest is made.
  void writeDataSegAhead(uint32_t position, uint32_t offset, const uint8_t* data, uint32_t n) override;

  int getShieldMode() const { return shieldMode; }
  bool updatePending() const { return updateFd >= 0; }
  // On for a file that is itself a temporary, renamed over its target once whole: its
  // updates write into the file itself, unsynced, and the caller syncs the file before its
  // own rename (a crash before then leaves the target as it was); an update that never reaches
  // its flush is not undone, the caller throws the file away. Off (the default): every
  // update goes to a copy that is on the disk and renamed over the library when its flush
  // returns.
  void setUpdatesInPlace(bool on) { inPlace = on; }
  // A temporary written in place may be an older file reused for its blocks: it reads as
  // holding only what has been written to it since it was opened, and this cuts it to that
  // length (false, errno set, when it cannot be cut).
  bool endAtWritten();
  // A descriptor of the caller's own on the file the device opened, or -1: it outlives the
  // device, for a sync after the device is gone, and names that file whatever its name names.
  int duplicateFile() const;

 private:
  ClipLibDevice(const char* path, int fd, FrameRefMapSA* refMap, int shieldMode);
  // The descriptor reads and writes go to: the update's file once one is open.
  int ioFd() const { return updateFd >= 0 ? updateFd : fd; }
  bool beginUpdate();
  void dropUpdate();
  // The frames of a table that may reach the reference map: 10 <= n < the map's frame count;
  // the others are left out, and reported unless they are the reserved black frames.
  void protect(const int32_t* frames, int32_t n, bool shield);
  void reference(const int32_t* frames, int32_t n, int delta, std::vector<int32_t>* noted = nullptr);
  // The file as last written holds what the device holds now (an update reached its flush).
  void written();
  // The frames wiped since the file was last written, which it still lists, referenced again.
  void takeBackWiped();
  bool validFrame(int32_t frame) const;
  // The frame a clip or slate shows for a stored number: the number itself, or the black frame.
  int32_t shownFrame(int32_t frame) const;
  std::span<const int32_t> pictureFrames(const int32_t* frames, int32_t n, std::vector<int32_t>& good) const;

  int fd;
  FrameRefMapSA* refMap;
  int shieldMode;
  int updateFd = -1;
  char* updatePath = nullptr;
  bool inPlace = false;
  off_t writtenEnd = 0;  // the end of the furthest write since the device was opened
  // The part of the next data segment at aheadPosition already written (none when empty).
  uint32_t aheadPosition = NO_BLOCK;
  uint32_t aheadOffset = 0;
  uint32_t aheadBytes = 0;
  // Counting mode only. The device data made since the file was last written, one reference
  // each (closed before the file lists them, the device drops their frames' references too);
  // the frames whose references wipes dropped while the file still lists them; and those
  // referenced again after a failed update, dropped once an update succeeds.
  std::unordered_set<DeviceData*> unwritten;
  std::vector<int32_t> wipedFrames;
  std::vector<int32_t> takenBack;
};
