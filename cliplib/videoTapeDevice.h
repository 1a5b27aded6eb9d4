// The archiving device of video tape in the selected deck. It has no file: the archive is a
// stretch of tape from a start timecode T0, fixed when the device is opened, and every unit is
// a video frame. Pictures (slates, video segments) are recorded as they are; bytes (data
// segments, audio) are coded into black-and-white frames and recorded in three copies. Every
// transfer goes through a staging clip on desktop reel 17 that the deck front end records
// onto tape or captures into.
#pragma once

#include <cstdint>
#include <vector>

#include "cliplib/archivingDevice.h"
#include "cliplib/videoTapeCoding.h"
#include "model/clip_desktop.h"
#include "model/timecode.h"

// What the device uses of the deck front end, which lies above this library; the program
// points these at it. Without VtrGetName no deck is selected and the device never opens.
struct VideoTapeNeighbourHooks {
  char* (*VtrGetName)() = nullptr;
  int32_t* VtrStopOnExit = nullptr;
  void (*VtrStart)() = nullptr;
  void (*VtrEnd)() = nullptr;
  void (*VtrVideoIdle)() = nullptr;
  int32_t (*VtrRewind)() = nullptr;
  int32_t (*VtrPlay)() = nullptr;
  int32_t (*VtrPause)() = nullptr;
  // 1 when the status reached the wanted state, 0 when the user interrupted the wait.
  int32_t (*VtrAwaitStatus)(int32_t mask, int32_t state, int32_t display) = nullptr;
  int32_t (*VtrLocationRequest)(int32_t withStatus) = nullptr;
  int32_t *VtrHours = nullptr, *VtrMinutes = nullptr, *VtrSeconds = nullptr, *VtrFrames = nullptr;
  FrameCodeModes* VtrFCM = nullptr;
  int32_t (*VtrTimeCodeAdd)(int32_t* h, int32_t* m, int32_t* s, int32_t* f, int32_t h1, int32_t m1, int32_t s1,
                            int32_t f1, int32_t h2, int32_t m2, int32_t s2, int32_t f2) = nullptr;
  // Records the destination clip at the timecode: 0 done, 1 user aborted, 2 deck aborted,
  // 3 duplicated frames.
  int32_t (*VtrDump)(int32_t h, int32_t m, int32_t s, int32_t f, int32_t frames) = nullptr;
  // Captures count frames at the timecode into a new destination clip (newClip 1) or the
  // prepared one; the outcome in *VtrCaptureStatus: 0 done, 1 user aborted, 2 deck aborted,
  // 3 dropped frames.
  ClipRecord* (*VtrCapture)(int32_t h, int32_t m, int32_t s, int32_t f, int32_t count, int32_t newClip) = nullptr;
  int32_t* VtrCaptureStatus = nullptr;
  // The deck menu's record in, out and duration groups (their hours records).
  NumericTcStruct *VtrRecIn = nullptr, *VtrRecOut = nullptr, *VtrRecDur = nullptr;
  // The waits of the opening sequence; tests make them instant.
  unsigned (*sleep)(unsigned seconds) = nullptr;
};
extern VideoTapeNeighbourHooks VideoTapeNeighbours;

class VideoTapeDevice : public ArchivingDevice {
 public:
  static constexpr uint32_t SegmentAreaOffset = 5400;  // frames from T0 to the segment area
  static constexpr uint32_t FormatReserve = 9000;
  static constexpr int32_t Attempts = 3;
  static constexpr int32_t Copies = 3;
  static constexpr uint32_t BridgeLimit = 301;  // captures bridge gaps shorter than this
  static constexpr int16_t StagingReel = 17;
  static constexpr int32_t BlackFrame = FrameBlackSecond;
  static constexpr int32_t VideoTrail = 5;   // black frames after each video segment
  static constexpr int32_t SlateGap = 150;   // unrecorded frames after the slates
  static constexpr int32_t DataLead = 3, DataTrail = 3, DataGap = 150;
  static constexpr int32_t GroupFrames = 12;

  // Rewinds the deck, plays into the tape and fixes T0; null with `error` set.
  static VideoTapeDevice* open();
  static void pushVtr();
  static void popVtr();
  // Shows a transfer of n frames from the timecode in the deck menu's record fields.
  static void displayTimecodes(int32_t h, int32_t m, int32_t s, int32_t f, int32_t n);

  // The bytes one group of 12 frames carries, from the frame geometry.
  static uint32_t groupCapacity();
  // The timecode of a position counted from T0.
  static void tapeTime(uint32_t position, int32_t* h, int32_t* m, int32_t* s, int32_t* f);

  // One recording or capture over cache entries first .. last (inclusive): `frames` staging
  // entries from `pos`.
  struct Run {
    int32_t first, last;
    uint32_t pos, frames;
  };
  // Groups sorted cache entries into runs: an entry joins the run when it starts where the run
  // ends, or, with bridge > 0, fewer than `bridge` frames after it.
  static std::vector<Run> planRuns(const SegCacheEntry* entries, int32_t n, uint32_t bridge);

  ~VideoTapeDevice() override;
  int getSpeed() override { return 1; }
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
  PoString getSegLocation(uint32_t position, uint32_t size) const override;

  static int32_t initialTimecodeH, initialTimecodeM, initialTimecodeS, initialTimecodeF;
  static int32_t savedStopOnExit;

 private:
  VideoTapeDevice();
  // The coder over the partition's geometry and the shared frame buffers FrameA to FrameM.
  VideoTapeCoding coding;
};
