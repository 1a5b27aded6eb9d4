// The archiving device of archive files: the header area in the file the user names, the
// segment area with the copied pictures and sound in "<path>.seg", both of 512-byte blocks.
// Video segments go through the segment cache: each picture is stored once per segment and a
// frame that the frame store still holds (same frame id) is reused on reading, its picture
// skipped. The file system always keeps 2 MB free. An update of the header area is written
// aside and takes the file's name once written: a failure or a crash in the middle of it
// leaves the archive as it was.
#pragma once

#include <cstdint>

#include "cliplib/archivingDevice.h"

class DeviceDataFrames;

class FileDevice : public ArchivingDevice {
 public:
  static constexpr uint32_t Block = 512;

  // Opens (making when missing) the file and its ".seg" companion for the real user: no
  // symbolic link followed, an existing file must be the real user's, only files made here
  // are handed over. Null with `error` set.
  static FileDevice* open(const char* path);

  // The room check's rule: with fragments of `fragmentSize` bytes and `available` of them
  // free to ordinary users, can `newBlocks` blocks be added and 2 MB still stay free?
  static bool roomFor(uint64_t fragmentSize, uint64_t available, uint32_t newBlocks);

  ~FileDevice() override;
  int getSpeed() override { return 2; }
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
  void abandonUpdate() override { dropStage(); }

  // 0 when b blocks fit at curPos, else NO_BLOCK with ERROR_SPACE.
  uint32_t notEnoughSpace(uint32_t blocks);

  // What a write to the header area goes into: "<path>.new" until the flush that ends the
  // update makes it the file (an update writes the header and contents whole, from the start).
  static constexpr const char* StageSuffix = ".new";

 private:
  FileDevice(const char* path, int fd, int segFd);
  bool beginStage();
  int commitStage();
  void dropStage();
  int flushSegments();
  int fd;
  int segFd;
  int curFd = -1;
  int stageFd = -1;
};

// The frame table of a video or audio device record, else null.
const DeviceDataFrames* CopyingFramesOf(const DeviceData* d);
// Gives back the frames a failed read-back had handed out (-1 entries are none).
void CopyingReleaseFrames(const int32_t* frames, int32_t n);
// A free frame, or -1 when the store has none: without the store's own error, which would
// unwind through the read with frames handed out and the caller's table half filled.
int32_t CopyingTakeFreeFrame();
// Puts the frame taken for entry `i` of a read-back's table and writes the picture into it.
// A write that raises gives back frames[0..i] first: the caller drops a table it was not
// handed, so nothing else would.
void CopyingWriteTakenFrame(int32_t* frames, int32_t i, int32_t frame, void* picture);
// The video slates among the slates: each takes a frame of its own for its picture.
int32_t CopyingSlatePictures(Slate* const* slates, int32_t nbSlates);
// The slate picture's share of a video frame: half of the video board's frame bytes.
uint32_t SlatePictureBytes();
// What a slate picture of `bytes` passes through: the work buffer FrameA when it fits a frame
// buffer of the partition, else a buffer of the copying devices' own that holds both the
// picture and a whole frame, zero past what is put in it.
uint8_t* CopyingSlateBuffer(uint32_t bytes);
// The picture a copying device stores for a video slate, in the first `bytes` of `buffer`: the
// slate's frame, drawn first when it has none. Without a screen to draw on, or a frame free,
// none is made and the slate is stored blank.
void CopyingSlatePicture(Slate* slate, uint8_t* buffer, uint32_t bytes);
// Builds the device data of a slate segment as the copying devices keep it: for a video
// slate, a video record whose frame count is the slate's described frames capped at 2.
DeviceData* CopyingSlateDevData(const Slate* const* slates, int32_t nbSlates);
// The slates a copying device's slate device data describes, without their pictures.
void CopyingSlatesFromDevData(Slate** slates, int32_t nbSlates, const DeviceData* devData);
