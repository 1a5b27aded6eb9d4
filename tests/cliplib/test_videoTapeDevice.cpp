// The video-tape device over a deck double: a tape of pictures indexed by timecode that a dump
// records the destination clip onto and a capture plays back into the staging clip (frames
// below 10 are never written, as the capture writer skips them). Dumps and captures are
// logged with their timecode and length; their results can be scripted, and the pictures a
// capture plays can be damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive_roundtrip.h"
#include "base/error.h"
#include "cliplib/archive.h"
#include "cliplib/archiveManager.h"
#include "cliplib/archiveSeg.h"
#include "cliplib/clipMgtContext.h"
#include "cliplib/deviceDataVideo.h"
#include "cliplib/fileDevice.h"
#include "cliplib/slate.h"
#include "cliplib/unixTapeDevice.h"
#include "cliplib/videoTapeDevice.h"
#include "desktop/audio.h"
#include "desktop/desktop.h"
#include "device_fixture.h"
#include "frames/frames.h"
#include "model/timecode.h"
#include "platform/tape/tape.h"
#include "tests/support/file_size_limit.h"
#include "zevezazave/frameRefMap.h"
#include "frames/memory.h"

namespace {

// The state is static because the hooks that reset() installs are plain functions and lambdas
// without captures: a test scripts the deck and reads its log through the type itself. One deck
// serves the whole process, so reset() has to run before a test, or results, pictures and damage
// left by the one before would leak into it. SetUp does this, and tests with several cases call it
// again.
struct Deck {
  static inline std::map<long, std::vector<uint8_t>> tape;
  static inline std::vector<std::string> log;     // "dump 00:05:00:00 30", "capture ... new|into"
  static inline std::vector<std::string> calls;   // transport calls of the opening
  // Taken from the front, one for each dump that reaches the deck. With {3, 0} the first dump
  // fails with 3 and the retry succeeds; once the queue is empty, dumps succeed again.
  static inline std::deque<int32_t> dumpResults;  // results of the next dumps (then 0)
  static inline std::deque<int32_t> captureResults;
  // The device reads this through VtrCaptureStatus. A failed capture gives back only a null clip,
  // so this is where the reason for the failure is found.
  static inline int32_t status = 0;
  // The timecode the deck reports when it is opened, 00:00:40:00 by default. It is deliberately
  // off the minute, so that the rounding of the start of the archive shows in the results.
  static inline int32_t h = 0, m = 0, s = 40, f = 0;
  static inline int32_t stopOnExit = 1;
  static inline FrameCodeModes fcm = FCM_30;
  static inline int awaitFailsAt = 0;  // the n-th status wait is interrupted
  static inline int awaits = 0;
  static inline const char* name = "Deck";
  // Damage to a picture played from a tape position.
  static inline std::function<void(long, std::vector<uint8_t>&)> damage;

  static std::string tc(int32_t hh, int32_t mm, int32_t ss, int32_t ff) {
    char t[16];
    std::snprintf(t, sizeof t, "%02d:%02d:%02d:%02d", int(hh), int(mm), int(ss), int(ff));
    return t;
  }
  // Turns a timecode into a frame number, which is the key of the tape map. At 30 frames a second
  // 00:05:00:00 is 5 * 60 * 30 = 9000, and the next picture is at 9001.
  static long at(int32_t hh, int32_t mm, int32_t ss, int32_t ff) { return TCIntsToFrames(hh, mm, ss, ff, fcm); }

  static int32_t dump(int32_t hh, int32_t mm, int32_t ss, int32_t ff, int32_t n) {
    log.push_back("dump " + tc(hh, mm, ss, ff) + " " + std::to_string(n));
    int32_t r = 0;
    if (!dumpResults.empty()) {
      r = dumpResults.front();
      dumpResults.pop_front();
    }
    // A scripted failure returns before a picture is stored, so after a failed dump the tape still
    // holds what it held before. The attempt is already in the log by then, which is how tests
    // count retries.
    if (r != 0) return r;
    const long t = at(hh, mm, ss, ff);
    // The device has to ask for the whole destination clip: a length that differs from the clip's
    // would either cut the recording short or read frames past its end.
    EXPECT_EQ(DestinationClipPtr->Frames, n);
    for (int32_t i = 0; i < n; ++i) tape[t + i] = DeviceFixture::read(DestinationClipPtr->Frame[i].No);
    return 0;
  }
  // Plays n tape positions into a clip. With newClip set it makes the clip at DestinationReel and
  // DestinationClip and takes n frames from the store; otherwise it fills the clip the device has
  // prepared in DestinationClipPtr, whose frames are already chosen. The log ends in "new" or
  // "into" accordingly.
  static ClipRecord* capture(int32_t hh, int32_t mm, int32_t ss, int32_t ff, int32_t n, int32_t newClip) {
    log.push_back("capture " + tc(hh, mm, ss, ff) + " " + std::to_string(n) + (newClip ? " new" : " into"));
    // Cleared first, so that a success after a failed attempt does not still show the old reason.
    status = 0;
    if (!captureResults.empty()) {
      status = captureResults.front();
      captureResults.pop_front();
    }
    if (status != 0) {
      // A stopped capture deletes the destination clip, made or prepared.
      if (!newClip) ClipDelete(DestinationReel, DestinationClip);
      return nullptr;
    }
    ClipRecord* clip = DestinationClipPtr;
    if (newClip) {
      clip = ReelAllocateClip(DestinationReel, n, DestinationClip);
      for (int32_t i = 0; i < n; ++i) clip->Frame[i].No = allocFreeFrame();
    }
    EXPECT_EQ(clip->Frames, n);
    const long t = at(hh, mm, ss, ff);
    for (int32_t i = 0; i < n; ++i) {
      // The position is skipped, not closed up: picture i of the clip still comes from t + i, so a
      // capture that runs over a gap keeps the segment behind the gap at its right offset.
      if (clip->Frame[i].No < 10) continue;
      auto it = tape.find(t + i);
      // A position that was never recorded plays as a black picture of zeros. The picture is
      // copied out of the map, so the damage function changes only what this capture sees and the
      // tape can be played again undamaged.
      std::vector<uint8_t> p = it == tape.end() ? std::vector<uint8_t>(size_t(FrameByteSize), 0) : it->second;
      if (damage) damage(t + i, p);
      // WriteFrame is given a buffer of ioSize() bytes, while a tape picture may be shorter, so
      // the rest is filled with zeros.
      p.resize(DeviceFixture::ioSize());
      WriteFrame(clip->Frame[i].No, p.data());
    }
    return clip;
  }

  // Brings the deck back to its defaults and installs it behind the device's hooks. A test that
  // sets name, awaitFailsAt or a script must do so after this call, and RaisingDeck::arm must
  // follow it too, since the dump and capture hooks are replaced here.
  static void reset() {
    tape.clear();
    log.clear();
    calls.clear();
    dumpResults.clear();
    captureResults.clear();
    status = 0;
    h = m = f = 0;
    s = 40;
    stopOnExit = 1;
    fcm = FCM_30;
    awaitFailsAt = awaits = 0;
    name = "Deck";
    damage = nullptr;
    VideoTapeNeighbourHooks& v = VideoTapeNeighbours;
    // Start from empty hooks, so that one set by an earlier test does not stay behind unnoticed.
    v = VideoTapeNeighbourHooks{};
    // A null name goes through as null: this is how a test says that there is no deck.
    v.VtrGetName = [] { return const_cast<char*>(name); };
    // The device gets the address and writes the setting itself, so a test can see from stopOnExit
    // whether the deck is held in standby or has been given its old setting back.
    v.VtrStopOnExit = &stopOnExit;
    v.VtrRewind = [] {
      calls.push_back("rewind");
      return int32_t(0);
    };
    v.VtrPlay = [] {
      calls.push_back("play");
      return int32_t(0);
    };
    v.VtrPause = [] {
      calls.push_back("pause");
      return int32_t(0);
    };
    v.VtrAwaitStatus = [](int32_t mask, int32_t state, int32_t display) {
      calls.push_back("await " + std::to_string(mask) + " " + std::to_string(state) + " " + std::to_string(display));
      // The counter is raised before the comparison, so the first wait is number 1 and an
      // awaitFailsAt of 0 matches no wait. The 0 returned stands for an interrupted wait.
      return ++awaits == awaitFailsAt ? int32_t(0) : int32_t(1);
    };
    v.VtrLocationRequest = [](int32_t withStatus) {
      calls.push_back("location " + std::to_string(withStatus));
      return int32_t(0);
    };
    v.VtrHours = &h;
    v.VtrMinutes = &m;
    v.VtrSeconds = &s;
    v.VtrFrames = &f;
    v.VtrFCM = &fcm;
    // Adds by way of frame numbers, so that carries come out right: 00:00:40:00 is 1200 frames,
    // 00:01:25:00 is 2550, and their sum 3750 turns back into 00:02:05:00.
    v.VtrTimeCodeAdd = [](int32_t* oh, int32_t* om, int32_t* os, int32_t* of, int32_t h1, int32_t m1, int32_t s1,
                          int32_t f1, int32_t h2, int32_t m2, int32_t s2, int32_t f2) {
      const long total = TCIntsToFrames(h1, m1, s1, f1, fcm) + TCIntsToFrames(h2, m2, s2, f2, fcm);
      int a, b, c, d;
      TCFramesToInts(total, &a, &b, &c, &d, fcm);
      *oh = a, *om = b, *os = c, *of = d;
      return int32_t(total);
    };
    v.VtrDump = dump;
    v.VtrCapture = capture;
    v.VtrCaptureStatus = &status;
  }
};

class VideoTapeDeviceTest : public DeviceFixture {
 protected:
  // The devices that copy the bytes of a segment into frames: an archive file, a simulated
  // SCSI tape formatted for 100 blocks and, when asked, the video tape; each with the block
  // its segments start at.
  struct CopyingDevice {
    const char* name;
    // A function rather than an open device, so that a test opens, uses and deletes one device
    // before it goes on to the next.
    std::function<ArchivingDevice*()> open;
    // Passed to seek() as the position within the segment area. It differs between devices, so a
    // test has to take it from here and not assume 0.
    uint32_t at;
  };
  std::vector<CopyingDevice> copyingDevices(bool videoTape) {
    // The lambdas below hold these paths by value, because they are called after this function has
    // returned and its strings are gone.
    const std::string file = dir.path + "/archive", tape = dir.path + "/tape";
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with a
    // result does not allow.
    EXPECT_EQ(TapeSimCreate(tape.c_str(), 0), 0);
    std::vector<CopyingDevice> devices = {
        {"file", [file] { return static_cast<ArchivingDevice*>(FileDevice::open(file.c_str())); }, 20},
        {"SCSI tape",
         [tape] {
           UnixTapeDevice* d = UnixTapeDevice::open(tape.c_str());
           if (d) d->format(100);
           return static_cast<ArchivingDevice*>(d);
         },
         0},
    };
    if (videoTape) devices.push_back({"video tape", [] { return static_cast<ArchivingDevice*>(VideoTapeDevice::open()); }, 0});
    return devices;
  }
  void openTestVolume() override { openVolume(700, 20); }
  // The order matters. The base fixture comes first; then the model hooks are cleared before they
  // are wired, as clearing them later would undo the wiring; the deck is reset last. When the base
  // fails, the rest is skipped, and TearDown has to cope with that.
  void SetUp() override {
    DeviceFixture::SetUp();
    if (HasFatalFailure()) return;
    ReelInit();
    ModelNeighbourHooks& mh = ModelNeighbours;
    mh = ModelNeighbourHooks{};
    mh.incFrameRef = [](int32_t f) { incFrameRef(f); };
    mh.decFrameRef = [](int32_t f) { decFrameRef(f); };
    mh.allocFreeFrame = [] { return allocFreeFrame(); };
    mh.FrameByteSize = &FrameByteSize;
    DesktopWireModelHooks(mh);
    // For the length of a test these globals point at buffers owned by the fixture, each of
    // ioSize() bytes. The old pointers go into saved in the order of this list, and TearDown puts
    // them back by index, so the two lists must stay the same.
    uint8_t** named[] = {&FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH,
                         &FrameI, &FrameJ, &FrameK, &FrameL, &FrameM};
    buffers.resize(std::size(named));
    for (size_t i = 0; i < std::size(named); ++i) {
      buffers[i].assign(ioSize(), 0);
      saved.push_back(*named[i]);
      *named[i] = buffers[i].data();
    }
    // 65,536 samples of two bytes each. AudioBufferSize counts bytes, hence the factor of two
    // below, which makes 131,072.
    audio.assign(1 << 16, 0);
    savedAudio = AudioBuffer;
    savedAudioSize = AudioBufferSize;
    AudioBuffer = audio.data();
    AudioBufferSize = int32_t(audio.size() * 2);
    Deck::reset();
  }
  void TearDown() override {
    // Clips go first, while the model hooks are still installed. Deleting from the last clip down
    // keeps the remaining indices valid.
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
    uint8_t** named[] = {&FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH,
                         &FrameI, &FrameJ, &FrameK, &FrameL, &FrameM};
    // Runs over saved and not over named: when SetUp stopped early saved is empty, and the frame
    // pointers are then left alone instead of being overwritten from entries that do not exist.
    for (size_t i = 0; i < saved.size(); ++i) *named[i] = saved[i];
    AudioBuffer = savedAudio;
    AudioBufferSize = savedAudioSize;
    VideoTapeNeighbours = VideoTapeNeighbourHooks{};
    ModelNeighbours = ModelNeighbourHooks{};
    DeviceFixture::TearDown();
  }
  // The caller deletes the device, which also gives the deck its stop setting back. A null device
  // is reported here but still returned, so a test that goes on to use it without a check of its
  // own would crash.
  VideoTapeDevice* open() {
    VideoTapeDevice* d = VideoTapeDevice::open();
    EXPECT_NE(d, nullptr);
    return d;
  }
  // Registers a video segment of n new frames at a segment-area position.
  static void videoSeg(VideoTapeDevice* d, uint32_t pos, int32_t n, int seed, std::vector<int32_t>* made = nullptr) {
    // The segment is only queued here: the deck records nothing until the caller runs
    // flushSegCache(). The frames keep the reference from newFrame, and a caller that wants to
    // give them back asks for their numbers through made.
    std::vector<int32_t> frames;
    for (int32_t i = 0; i < n; ++i) frames.push_back(newFrame(seed + i));
    // Position 0 of the segment area is block 5400 of the device, so seek() answers pos + 5400.
    // The size expected below is n + 5, because five black frames follow the pictures of a video
    // segment.
    ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, pos, ArchivingDevice::IO_WRITE), pos + 5400);
    DeviceData* data = nullptr;
    ASSERT_EQ(d->writeVideoSeg(frames.data(), n, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, data),
              uint32_t(n + 5));
    data->unref();
    if (made) *made = frames;
  }
  // The number of clips on the staging reel. It should be 0 after any transfer, whether it
  // succeeded or not; a clip left there would go on holding frames of the store.
  static int32_t staged() { return ReelClipCount(VideoTapeDevice::StagingReel); }

  std::vector<std::vector<uint8_t>> buffers;
  std::vector<uint8_t*> saved;
  std::vector<int16_t> audio;
  int16_t* savedAudio = nullptr;
  int32_t savedAudioSize = 0;
};

TEST_F(VideoTapeDeviceTest, OpeningFixesTheStartOnTheMinuteAndKeepsTheDeckInStandby) {
  VideoTapeDevice* d = open();
  ASSERT_NE(d, nullptr);
  // The complete list in order, not a search for single calls: the first wait belongs to the
  // rewind and the second to the play. The test of failed openings relies on these two positions.
  const std::vector<std::string> calls = {"rewind", "await 32 0 1", "play", "play", "await 4 1 0", "location 1",
                                          "pause"};
  EXPECT_EQ(Deck::calls, calls);
  // 00:00:40:00 + 00:01:25:00 = 00:02:05:00, on the minute.
  EXPECT_EQ(VideoTapeDevice::initialTimecodeH, 0);
  // The seconds are dropped to reach the minute, so 00:02:05:00 gives a start of 00:02:00:00.
  // Three minutes further on lies 00:05:00:00, the first timecode in the deck logs of the tests
  // below.
  EXPECT_EQ(VideoTapeDevice::initialTimecodeM, 2);
  EXPECT_EQ(VideoTapeDevice::initialTimecodeS, 0);
  EXPECT_EQ(VideoTapeDevice::initialTimecodeF, 0);
  EXPECT_EQ(messages().front(), "Accessing Deck.");
  EXPECT_NE(std::find(messages().begin(), messages().end(), "Rewinding to beginning of archives."), messages().end());
  EXPECT_EQ(Deck::stopOnExit, 0);
  EXPECT_EQ(d->getSpeed(), 1);
  // Position 0 of the segment area lies 5,400 frames (three minutes) after T0.
  EXPECT_STREQ(d->getSegLocation(0, 6).text(), "At 00:05:00:00 - 1 frame");
  // The size given includes the five trailing frames, but the text counts pictures: 11 - 5 = 6.
  // Position 25 is simply added to 00:05:00:00. A size of 0 has no location and gives an empty
  // text.
  EXPECT_STREQ(d->getSegLocation(25, 11).text(), "At 00:05:00:25 - 6 frames");
  EXPECT_STREQ(d->getSegLocation(0, 0).text(), "");
  delete d;
  // The setting comes back with the destructor, so deleting the device is part of its use and not
  // only a matter of memory.
  EXPECT_EQ(Deck::stopOnExit, 1);
}

TEST_F(VideoTapeDeviceTest, TheVtrKindOfTheArchiveContextOpensTheDevice) {
  ClipMgtContext context;
  context.deviceKind = ClipMgtContext::KIND_VTR;
  ASSERT_EQ(checkDevice(context, 0, 34), 0);
  ASSERT_NE(context.device, nullptr);
  EXPECT_EQ(context.device->getSpeed(), 1);
  EXPECT_STREQ(context.device->getName(), "VTR");
  EXPECT_NE(dynamic_cast<VideoTapeDevice*>(context.device), nullptr);
  EXPECT_EQ(context.deviceOpen, 1);
  EXPECT_NE(context.archiveManager, nullptr);
  EXPECT_EQ(Deck::stopOnExit, 0);
  // The context owns the device it opened: resetting it clears the pointer and, as the deck's
  // setting shows, runs the destructor as well.
  resetDevice(context);
  EXPECT_EQ(context.device, nullptr);
  EXPECT_EQ(Deck::stopOnExit, 1);
}

TEST_F(VideoTapeDeviceTest, AnOpeningThatCannotStartGivesNoDeviceAndPutsTheStandbySettingBack) {
  struct Case {
    const char* name;
    int awaitFailsAt;
    int error;
  };
  // A null name stands for no deck. The other two cases interrupt the wait after the rewind and
  // the wait after the play, so an opening that fails late is covered as well as one that fails
  // early.
  for (const Case& c : {Case{nullptr, 0, ArchivingDevice::ERROR_NO_DEVICE},
                        Case{"Deck", 1, ArchivingDevice::ERROR_ABORTED},
                        Case{"Deck", 2, ArchivingDevice::ERROR_ABORTED}}) {
    SCOPED_TRACE(c.awaitFailsAt);
    // The reset has to come before the two assignments, as it would put the default name and waits
    // back.
    Deck::reset();
    Deck::name = c.name;
    Deck::awaitFailsAt = c.awaitFailsAt;
    EXPECT_EQ(VideoTapeDevice::open(), nullptr);
    EXPECT_EQ(ArchivingDevice::error, c.error);
    // There is no device left for the caller to delete, so the failed opening itself must restore
    // the setting.
    EXPECT_EQ(Deck::stopOnExit, 1);
  }
}

TEST_F(VideoTapeDeviceTest, SizesFormatAndSeek) {
  VideoTapeDevice* d = open();
  const uint32_t c = VideoTapeDevice::groupCapacity();
  // 22 lines of 44 cells make 968 bytes, of which 4 are not available for data: a group carries
  // 964.
  EXPECT_EQ(c, uint32_t((48 - 26) * (64 - 20) - 4));
  struct Case {
    uint32_t got, want;
  };
  // The data sizes follow 3 * (169 + 12 * (bytes / 964)), with whole division: 963 bytes give 3 *
  // 169 = 507, 964 give 3 * 181 = 543 and 1928 give 3 * 193 = 579. A segment that fills a group
  // exactly thus already needs a further one. Sound needs four bytes more than its samples, so its
  // step comes at 960 bytes instead of 964. Empty segments take no tape at all.
  const Case cases[] = {
      {d->getDataSegSize(c), 543},      {d->getDataSegSize(c - 1), 507}, {d->getDataSegSize(1), 507},
      {d->getDataSegSize(0), 0},        {d->getDataSegSize(2 * c), 579}, {d->getSlateSegSize(3), 153},
      {d->getSlateSegSize(0), 0},       {d->getVideoSegSize(10, ArchivingDevice::VIDEO_ENCODING_DEFAULT), 15},
      {d->getVideoSegSize(0, ArchivingDevice::VIDEO_ENCODING_DEFAULT), 0},
      {d->getAudioSegSize(1, c - 4, ArchivingDevice::AUDIO_ENCODING_DEFAULT), 543},
      {d->getAudioSegSize(1, c - 5, ArchivingDevice::AUDIO_ENCODING_DEFAULT), 507},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
  EXPECT_EQ(d->format(9000), NO_BLOCK);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_FORMAT);
  // The two calls pin the limit from both sides: 9000 blocks are refused with ERROR_FORMAT and
  // 9001 are accepted.
  EXPECT_EQ(d->format(9001), 1u);
  EXPECT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_READ), 5400u);
  EXPECT_EQ(d->getCurPos(), 5400u);
  // Only the segment area is shifted by 5400; a header position is taken as it stands.
  EXPECT_EQ(d->seek(ArchivingDevice::AREA_HEADER, 7, ArchivingDevice::IO_READ), 7u);
  EXPECT_EQ(d->getCurArea(), ArchivingDevice::AREA_HEADER);
  // The answer is 0 and not NO_BLOCK, so a caller cannot tell from the result that it now stands
  // nowhere. The reads have to check the current position themselves, which a later test covers.
  EXPECT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, NO_BLOCK, ArchivingDevice::IO_READ), 0u);
  EXPECT_EQ(d->getCurPos(), NO_BLOCK) << "a seek to no position leaves no position";
  EXPECT_EQ(d->wipeSeg(10, nullptr), 0u);
  delete d;
}

TEST_F(VideoTapeDeviceTest, RunsJoinContiguousSegmentsAndCapturesBridgeGapsUnder301) {
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> entries;  // position, size
    // A gap is joined when it is smaller than this number. Segments that touch are joined even
    // with 0, which is what a recording uses.
    uint32_t bridge;
    std::vector<std::pair<uint32_t, uint32_t>> runs;  // position, frames
  };
  // The gap runs from the end of one segment to the start of the next. {0, 15} and {300, 15} leave
  // 285 frames, under 301, and become one run of 300 + 15 = 315; starting at 316 leaves exactly
  // 301 and they stay apart. In the last case three touching segments add up to 27 while 400 is
  // too far off.
  const Case cases[] = {
      {{{0, 15}, {15, 15}}, 0, {{0, 30}}},
      {{{0, 15}, {20, 15}}, 0, {{0, 15}, {20, 15}}},
      {{{0, 15}, {300, 15}}, 301, {{0, 315}}},
      {{{0, 15}, {316, 15}}, 301, {{0, 15}, {316, 15}}},
      {{{0, 15}, {15, 6}, {21, 6}, {400, 6}}, 301, {{0, 27}, {400, 6}}},
  };
  for (const Case& c : cases) {
    std::vector<SegCacheEntry> e;
    for (auto [pos, size] : c.entries) e.push_back({pos, size, nullptr});
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (const auto& r : VideoTapeDevice::planRuns(e.data(), int32_t(e.size()), c.bridge))
      got.emplace_back(r.pos, r.frames);
    EXPECT_EQ(got, c.runs) << "second entry at " << c.entries[1].first << ", bridge " << c.bridge;
  }
}

TEST_F(VideoTapeDeviceTest, ContiguousVideoSegmentsAreOneRecordingAndComeBackThroughBridgedCaptures) {
  VideoTapeDevice* d = open();
  std::vector<int32_t> a, b;
  videoSeg(d, 0, 10, 1, &a);
  videoSeg(d, 15, 10, 20, &b);
  ASSERT_EQ(d->flushSegCache(), 0);
  // One dump of 2 * (10 + 5) frames. Nothing was logged before the flush, which is what allows
  // neighbours to be joined.
  EXPECT_EQ(Deck::log, std::vector<std::string>{"dump 00:05:00:00 30"});
  EXPECT_EQ(staged(), 0);
  const long t = Deck::at(0, 5, 0, 0);
  EXPECT_EQ(Deck::tape[t + 3], picture(4));
  EXPECT_EQ(Deck::tape[t + 10], std::vector<uint8_t>(size_t(FrameByteSize), 0)) << "black after each segment";
  // The second segment starts at 15, so position 16 is its second picture, made from seed 20 + 1.
  EXPECT_EQ(Deck::tape[t + 16], picture(21));

  // Apart, they are two recordings.
  Deck::log.clear();
  videoSeg(d, 0, 10, 1);
  videoSeg(d, 20, 10, 20);
  ASSERT_EQ(d->flushSegCache(), 0);
  // Five frames lie between the two here. A recording, unlike a capture, must not run across them,
  // as it would overwrite whatever the tape holds there.
  EXPECT_EQ(Deck::log, (std::vector<std::string>{"dump 00:05:00:00 15", "dump 00:05:00:20 15"}));

  // Read back: a gap of 285 frames is bridged, one of 301 is not.
  for (uint32_t second : {300u, 316u}) {
    Deck::log.clear();
    // Without an empty tape the pictures of the round before could stand in for ones that this
    // round failed to record.
    Deck::tape.clear();
    videoSeg(d, 0, 10, 1);
    videoSeg(d, second, 10, 20);
    ASSERT_EQ(d->flushSegCache(), 0);
    Deck::log.clear();
    std::vector<DeviceData*> data;
    std::vector<std::vector<int32_t>> got(2, std::vector<int32_t>(10));
    for (int k = 0; k < 2; ++k) {
      auto* dv = new DeviceDataVideo;
      // The frame ids of frames no longer in the store: every picture comes from tape.
      std::vector<int32_t> gone;
      // The seeds from 500 on are never recorded. If a read handed out these frames instead of the
      // tape's pictures, the comparison with picture(1 + i) and picture(20 + i) would fail.
      for (int32_t i = 0; i < 10; ++i) gone.push_back(newFrame(500 + i));
      dv->setNbTable(gone.data(), 10);
      dv->setIdTable(1);
      // Only after the table has been built: it is made from frames that still have their
      // identity. Taking the identity away afterwards keeps the read from finding the pictures in
      // the store.
      for (int32_t f : gone) {
        decFrameRef(f);
        resetFrameId(f);
      }
      dv->ref();
      data.push_back(dv);
      ASSERT_NE(d->seek(ArchivingDevice::AREA_SEGMENTS, k == 0 ? 0 : second, ArchivingDevice::IO_READ), NO_BLOCK);
      // This hands out frame numbers and queues the segment; the pictures arrive with
      // grabSegCache(). The result 15 is again 10 pictures and five black frames.
      ASSERT_EQ(d->readVideoSeg(got[size_t(k)].data(), 10, dv), 15u);
    }
    ASSERT_EQ(d->grabSegCache(), 0) << ArchivingDevice::errorStr;
    // Bridged, one capture covers 300 + 15 = 315 frames. Apart, the second starts 316 frames on,
    // which is 10 seconds and 16 frames. Both say "into", because the frames were already handed
    // out by the reads.
    if (second == 300)
      EXPECT_EQ(Deck::log, std::vector<std::string>{"capture 00:05:00:00 315 into"});
    else
      EXPECT_EQ(Deck::log, (std::vector<std::string>{"capture 00:05:00:00 15 into", "capture 00:05:10:16 15 into"}));
    for (int32_t i = 0; i < 10; ++i) {
      EXPECT_EQ(read(got[0][size_t(i)]), picture(1 + i)) << i;
      EXPECT_EQ(read(got[1][size_t(i)]), picture(20 + i)) << i;
    }
    EXPECT_EQ(staged(), 0);
    for (DeviceData* dv : data) dv->unref();
    for (auto& g : got)
      for (int32_t f : g) decFrameRef(f);
  }
  delete d;
}

TEST_F(VideoTapeDeviceTest, ADataSegmentOfOneGroupsBytesTakes543FramesInThreeCopies) {
  VideoTapeDevice* d = open();
  const uint32_t c = VideoTapeDevice::groupCapacity();
  std::vector<uint8_t> bytes(c);
  // The i / 7 keeps the pattern from repeating after 256 bytes, so that bytes decoded at a wrong
  // place are noticed.
  for (uint32_t i = 0; i < c; ++i) bytes[i] = uint8_t(i * 13 + i / 7);
  const int32_t free = getNbFreeFrames();
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE), 5400u);
  ASSERT_EQ(d->writeDataSeg(bytes.data(), c), 543u) << ArchivingDevice::errorStr;
  // All three copies go out in a single recording of 3 * 181 frames, not in one dump for each
  // copy.
  EXPECT_EQ(Deck::log, std::vector<std::string>{"dump 00:05:00:00 543"});
  EXPECT_EQ(d->getCurPos(), 5400u + 543u);
  EXPECT_EQ(getNbFreeFrames(), free) << "the staging clip gave its frames back";
  EXPECT_EQ(staged(), 0);
  // The three copies are the same pictures, 181 frames apart.
  const long t = Deck::at(0, 5, 0, 0);
  for (long i = 0; i < 181; ++i) {
    // ASSERT stops at the first frame that differs; the frames behind it would most likely differ
    // too and flood the output with whole pictures.
    ASSERT_EQ(Deck::tape[t + i], Deck::tape[t + 181 + i]) << i;
    ASSERT_EQ(Deck::tape[t + i], Deck::tape[t + 362 + i]) << i;
  }

  Deck::log.clear();
  std::vector<uint8_t> back(c, 0);
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_READ), 5400u);
  ASSERT_EQ(d->readDataSeg(back.data(), c), 543u) << ArchivingDevice::errorStr;
  EXPECT_EQ(back, bytes);
  // Only the 31 frames that carry the first copy are played, not its whole 181. The position
  // nevertheless moves over all 543, as the result of the read shows, so the next segment is found
  // behind the third copy.
  EXPECT_EQ(Deck::log, std::vector<std::string>{"capture 00:05:00:00 31 new"});
  EXPECT_EQ(getNbFreeFrames(), free);

  // Copy 1 damaged beyond repair: three tries on it, then copy 2 at 12G + 169 frames on.
  Deck::log.clear();
  Deck::damage = [t](long p, std::vector<uint8_t>& picture) {
    // These are the twelve frames of the first group in copy 1. The second copy begins at t + 181
    // and is not touched, so the read can still succeed.
    if (p >= t + 4 && p < t + 16) std::fill(picture.begin(), picture.end(), 0xFF);
  };
  std::fill(back.begin(), back.end(), 0);
  d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_READ);
  ASSERT_EQ(d->readDataSeg(back.data(), c), 543u) << ArchivingDevice::errorStr;
  EXPECT_EQ(back, bytes);
  // The fourth capture starts 181 frames on, which is 6 seconds and 1 frame. The extra tries on
  // one copy are worth making because a deck may play the same place better the next time.
  const std::vector<std::string> tries = {"capture 00:05:00:00 31 new", "capture 00:05:00:00 31 new",
                                          "capture 00:05:00:00 31 new", "capture 00:05:06:01 31 new"};
  EXPECT_EQ(Deck::log, tries);
  EXPECT_EQ(getNbFreeFrames(), free);

  // No copy decodes: the position stays.
  Deck::damage = [](long, std::vector<uint8_t>& picture) { std::fill(picture.begin(), picture.end(), 0xFF); };
  Deck::log.clear();
  d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_READ);
  EXPECT_EQ(d->readDataSeg(back.data(), c), NO_BLOCK);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_READ);
  EXPECT_STREQ(ArchivingDevice::errorStr, "CANNOT DECODE DATA SEGMENT.");
  // Three copies with three tries each. The staging clip of each of the nine captures has to be
  // gone again, which the checks on staged() and the free frames below confirm.
  EXPECT_EQ(Deck::log.size(), 9u);
  // A failed read does not advance, so the caller knows where the segment begins and can ask for
  // it again.
  EXPECT_EQ(d->getCurPos(), 5400u);
  EXPECT_EQ(staged(), 0);
  EXPECT_EQ(getNbFreeFrames(), free);
  delete d;
}

// A deck that plays the first line of a copy's group one pixel late, in all twelve frames:
// every byte of the line decodes as its neighbour's, and with the line's last byte 0 the
// group's sum still holds. The trailer does not, so the next copy is read.
TEST_F(VideoTapeDeviceTest, BytesMovedWithinAGroupFailTheTrailerAndTheNextCopyIsRead) {
  VideoTapeDevice* d = open();
  std::vector<uint8_t> bytes(100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13 + 5);
  bytes[43] = 0;  // the last cell of the first line
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE), 5400u);
  // 100 bytes fit in one group, so a copy takes 169 frames and the segment 3 * 169 = 507.
  ASSERT_EQ(d->writeDataSeg(bytes.data(), 100), 507u) << ArchivingDevice::errorStr;
  const long t = Deck::at(0, 5, 0, 0);
  // Copy 1: 3 blank frames, the alignment frame, then the group; its first line is line 13 of
  // the frame from pixel 10 on, 44 cells.
  Deck::damage = [t](long p, std::vector<uint8_t>& picture) {
    // Only the group of copy 1 is damaged, in all twelve of its frames alike, so that comparing or
    // combining these frames cannot bring the shift to light.
    if (p < t + 4 || p >= t + 16) return;
    uint8_t* line = picture.data() + 13 * 64 * 3;
    // memmove because source and target overlap by all but one pixel. The line's 44 cells move
    // from pixels 10 to 53 to pixels 11 to 54, and the cell that drops out at the end is the byte
    // set to 0 above. The pixel freed at the start is blanked next, so a 0 comes in where a 0 went
    // out and the sum stays the same.
    std::memmove(line + 11 * 3, line + 10 * 3, 44 * 3);
    std::memset(line + 10 * 3, 0, 3);
  };
  Deck::log.clear();
  std::vector<uint8_t> back(100, 0);
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_READ), 5400u);
  ASSERT_EQ(d->readDataSeg(back.data(), 100), 507u) << ArchivingDevice::errorStr;
  EXPECT_EQ(back, bytes);
  // The shifted copy is tried three times like one that cannot be decoded; then copy 2 is played
  // 169 frames on, at 5 seconds and 19 frames. A capture for one group is 19 frames long, 12 fewer
  // than for two.
  const std::vector<std::string> tries = {"capture 00:05:00:00 19 new", "capture 00:05:00:00 19 new",
                                          "capture 00:05:00:00 19 new", "capture 00:05:05:19 19 new"};
  EXPECT_EQ(Deck::log, tries);
  delete d;
}

TEST_F(VideoTapeDeviceTest, TransfersTryThreeTimesAndFailWithTheTextOfTheirKindAndResult) {
  VideoTapeDevice* d = open();
  std::vector<uint8_t> bytes(100, 7);
  struct Case {
    const char* what;
    std::vector<int32_t> dumps, captures;
    // The number of attempts that reach the deck, counted from the log. Scripted results that are
    // not used up would show here as a smaller number.
    size_t transfers;
    const char* error;  // null: success
  };
  // Result 1 ends the transfer at once, since the user asked for it, while 2 and 3 are tried up to
  // three times. The last result chooses the text: {3, 3, 1} reports a user abort. A data capture
  // that fails three times in this way stops at 3 transfers and does not go on to the other
  // copies, unlike a copy that is captured but cannot be decoded, which led to 9 above.
  const Case cases[] = {
      {"data dump", {2, 2, 2}, {}, 3, "DATA SEGMENT DUMP VTR ABORTED."},
      {"data dump", {1}, {}, 1, "DATA SEGMENT DUMP USER ABORTED."},
      {"data dump", {3, 0}, {}, 2, nullptr},
      {"data dump", {3, 3, 3}, {}, 3, "DATA SEGMENT DUMP DUPLICATED FRAMES."},
      {"video dump", {2, 2, 2}, {}, 3, "VIDEO SEGMENT DUMP VTR ABORTED."},
      {"video dump", {3, 3, 1}, {}, 3, "VIDEO SEGMENT DUMP USER ABORTED."},
      {"data capture", {}, {3, 0}, 2, nullptr},
      {"data capture", {}, {3, 3, 3}, 3, "DATA SEGMENT CAPTURE DROPPED FRAMES."},
      {"data capture", {}, {1}, 1, "DATA SEGMENT CAPTURE USER ABORTED."},
      {"video capture", {}, {2, 2, 2}, 3, "VIDEO SEGMENT CAPTURE VTR ABORTED."},
      {"video capture", {}, {3, 3, 3}, 3, "VIDEO SEGMENT CAPTURE DROPPED FRAMES."},
      {"video capture", {}, {2, 0}, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + std::string(" ") + (c.error ? c.error : "success"));
    const std::string kind = c.what;
    Deck::tape.clear();
    d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE);
    bool ok = false;
    if (kind == "data dump") {
      Deck::dumpResults.assign(c.dumps.begin(), c.dumps.end());
      Deck::log.clear();
      ok = d->writeDataSeg(bytes.data(), 100) != NO_BLOCK;
    } else if (kind == "video dump") {
      videoSeg(d, 0, 3, 1);
      // Scripted after the segment has been queued and before the flush, which is where the dump
      // takes place.
      Deck::dumpResults.assign(c.dumps.begin(), c.dumps.end());
      Deck::log.clear();
      ok = d->flushSegCache() == 0;
    } else if (kind == "data capture") {
      ASSERT_NE(d->writeDataSeg(bytes.data(), 100), NO_BLOCK);
      d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_READ);
      // The results are set only after the segment has been written, and the log is emptied then,
      // so that neither the script nor the count is touched by the preparation.
      Deck::captureResults.assign(c.captures.begin(), c.captures.end());
      Deck::log.clear();
      std::vector<uint8_t> back(100);
      ok = d->readDataSeg(back.data(), 100) != NO_BLOCK;
      if (ok) {
        EXPECT_EQ(back, bytes);
      }
    } else {
      std::vector<int32_t> made;
      videoSeg(d, 0, 3, 1, &made);
      ASSERT_EQ(d->flushSegCache(), 0);
      auto* dv = new DeviceDataVideo;
      dv->setNbTable(made.data(), 3);
      dv->setIdTable(1);
      // With their identity gone the frames no longer answer for the table, so the pictures have
      // to come from tape and the scripted captures are really used.
      for (int32_t f : made) resetFrameId(f);
      dv->ref();
      std::vector<int32_t> got(3);
      d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_READ);
      // The read succeeds in all the video cases, as it only queues; the failure of the deck
      // appears at grabSegCache().
      ASSERT_EQ(d->readVideoSeg(got.data(), 3, dv), 8u);
      Deck::captureResults.assign(c.captures.begin(), c.captures.end());
      Deck::log.clear();
      ok = d->grabSegCache() == 0;
      if (ok) {
        EXPECT_EQ(read(got[2]), picture(3));
      }
      // The frames that readVideoSeg handed out belong to the caller, also when the grab fails,
      // and are given back here on both paths.
      for (int32_t f : got) decFrameRef(f);
      dv->unref();
    }
    EXPECT_EQ(ok, c.error == nullptr);
    EXPECT_EQ(Deck::log.size(), c.transfers);
    if (c.error) {
      EXPECT_STREQ(ArchivingDevice::errorStr, c.error);
    }
    // The kind of transfer and not the deck's result decides the error number: a failed dump is a
    // write error and a failed capture a read error.
    EXPECT_EQ(ArchivingDevice::error,
              !c.error ? 0 : kind.find("dump") != std::string::npos ? ArchivingDevice::ERROR_WRITE
                                                                    : ArchivingDevice::ERROR_READ);
    EXPECT_EQ(staged(), 0);
  }
  delete d;
}

TEST_F(VideoTapeDeviceTest, AStagingClipThatMeetsAFullFrameStoreFailsAndGivesItsFramesBack) {
  VideoTapeDevice* d = open();
  // Leave 100 frames free: a data segment stages 181.
  std::vector<int32_t> taken;
  while (getNbFreeFrames() > 100) taken.push_back(allocFreeFrame());
  std::vector<uint8_t> bytes(100, 7);
  d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE);
  EXPECT_EQ(d->writeDataSeg(bytes.data(), 100), NO_BLOCK);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_WRITE);
  EXPECT_STREQ(ArchivingDevice::errorStr, "NO FREE FRAME FOR THE STAGING CLIP.");
  // Exactly as many as before: frames taken for the staging clip before the store ran out have all
  // been returned, and the deck was not started.
  EXPECT_EQ(getNbFreeFrames(), 100);
  EXPECT_EQ(staged(), 0);
  EXPECT_TRUE(Deck::log.empty());
  EXPECT_EQ(d->getCurPos(), 5400u);

  // A video segment read back with room for 2 of its 3 frames hands out none.
  while (getNbFreeFrames() > 2) taken.push_back(allocFreeFrame());
  auto* dv = new DeviceDataVideo;
  // The frames serve only to fill the table. Their identity is removed below, so the read needs
  // three new frames and finds two.
  const int32_t table[3] = {taken[0], taken[1], taken[2]};
  dv->setNbTable(table, 3);
  dv->setIdTable(1);
  for (int32_t f : table) resetFrameId(f);
  dv->ref();
  int32_t got[3] = {-1, -1, -1};
  EXPECT_EQ(d->readVideoSeg(got, 3, dv), NO_BLOCK);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_READ);
  EXPECT_EQ(getNbFreeFrames(), 2);
  // Had the segment stayed queued, a later grab would capture into frames that the caller was
  // never given.
  EXPECT_EQ(d->getSegCacheCount(), 0);
  dv->unref();
  // A data segment whose capture finds no room captures nothing.
  Deck::log.clear();
  // The device still stands at the segment. Capturing 100 bytes takes 19 frames and two are free,
  // so the read has to fail before it moves the tape.
  std::vector<uint8_t> back(100);
  EXPECT_EQ(d->readDataSeg(back.data(), 100), NO_BLOCK);
  EXPECT_TRUE(Deck::log.empty());
  for (int32_t f : taken) decFrameRef(f);
  delete d;
}

// A segment whose first block is no position (as a damaged contents may say) is not read from
// where the device stands: in the header area after the archive's own reads, or in the segment
// area where the segment read before it ended, which holds other pictures.
TEST_F(VideoTapeDeviceTest, SegmentsOfFramesAtNoPositionAreNotRead) {
  VideoTapeDevice* d = open();
  std::vector<int32_t> made;
  videoSeg(d, 0, 3, 1, &made);
  ASSERT_EQ(d->flushSegCache(), 0);
  struct Case {
    const char* where;
    ArchivingDevice::Areas area;
    uint32_t pos;
  };
  // Block 8 is where the recorded segment of 3 + 5 frames ends. The two cases cover a device that
  // stands in the wrong area and one in the right area whose old position would look usable.
  const Case cases[] = {
      {"in the header area", ArchivingDevice::AREA_HEADER, 0},
      {"past the segment read before", ArchivingDevice::AREA_SEGMENTS, 8},
  };
  for (const Case& c : cases) {
    auto* video = new DeviceDataVideo;
    video->setNbTable(made.data(), 3);
    video->setIdTable(1);
    video->ref();
    auto* sound = new DeviceDataAudio;
    sound->setByteSize(100);
    sound->ref();
    const int32_t free = getNbFreeFrames();
    int32_t got[3] = {-1, -1, -1};
    ASSERT_NE(d->seek(c.area, c.pos, ArchivingDevice::IO_READ), NO_BLOCK) << c.where;
    // The seek itself reports no error, so a caller that looks only at ArchivingDevice::error goes
    // on to read. The refusal must therefore come from readVideoSeg and readAudioSeg.
    EXPECT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, NO_BLOCK, ArchivingDevice::IO_READ), 0u) << c.where;
    EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_NONE) << c.where;
    Deck::log.clear();
    const uint32_t v = d->readVideoSeg(got, 3, video);
    EXPECT_EQ(v, NO_BLOCK) << c.where;
    EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_READ) << c.where;
    EXPECT_EQ(d->getSegCacheCount(), 0) << c.where << ": a grab would capture the pictures there";
    d->resetSegCache();
    // Runs only if the read wrongly succeeds: its frames are returned so that the count of free
    // frames below does not fail for the same cause a second time.
    if (v != NO_BLOCK) CopyingReleaseFrames(got, 3);
    int32_t heard[3] = {-1, -1, -1};
    const uint32_t a = d->readAudioSeg(heard, 3, sound);
    EXPECT_EQ(a, NO_BLOCK) << c.where;
    EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_READ) << c.where;
    if (a != NO_BLOCK) CopyingReleaseFrames(heard, 3);
    EXPECT_TRUE(Deck::log.empty()) << c.where << ": captured " << (Deck::log.empty() ? "" : Deck::log[0]);
    EXPECT_EQ(getNbFreeFrames(), free) << c.where;
    video->unref();
    sound->unref();
  }
  delete d;
}

// A slate read back takes a frame of the staging clip and one of its own for each picture:
// with room for the clip alone, the read fails before the capture, not at the store's own
// error, which the program's handler of a full store raises.
TEST_F(VideoTapeDeviceTest, SlatesWithRoomForTheStagingClipAloneFailBeforeTheCapture) {
  VideoTapeDevice* d = open();
  // The callback empties the log, so the check that follows sees only transfers made after that
  // point.
  SlateReadWithFreeFrames(*d, 1, [] { Deck::log.clear(); });
  EXPECT_TRUE(Deck::log.empty());
  EXPECT_EQ(staged(), 0);
  delete d;
}

TEST_F(VideoTapeDeviceTest, AudioGoesThroughTheAudioBufferAsADataSegment) {
  VideoTapeDevice* d = open();
  // 1.5 frames of bytes.
  const uint32_t bytes = uint32_t(FrameByteSize) + uint32_t(FrameByteSize) / 2;
  const int32_t frames[2] = {newFrame(7), newFrame(8)};
  std::vector<uint8_t> want = picture(7);
  const std::vector<uint8_t> second = picture(8);
  // The second frame gives only its first half, so the sound ends in the middle of a frame and the
  // read must not rely on whole ones.
  want.insert(want.end(), second.begin(), second.begin() + FrameByteSize / 2);
  d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE);
  DeviceData* data = nullptr;
  const uint32_t size = d->getAudioSegSize(2, bytes, ArchivingDevice::AUDIO_ENCODING_DEFAULT);
  ASSERT_EQ(d->writeAudioSeg(frames, 2, bytes, ArchivingDevice::AUDIO_ENCODING_DEFAULT, nullptr, data), size)
      << ArchivingDevice::errorStr;
  // The write went through the same buffer. Were it not cleared, a read that brought nothing from
  // tape could still find the right samples there.
  std::fill(audio.begin(), audio.end(), 0);
  int32_t got[2] = {-1, -1};
  d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_READ);
  ASSERT_EQ(d->readAudioSeg(got, 2, data), size) << ArchivingDevice::errorStr;
  std::vector<uint8_t> back = read(got[0]);
  const std::vector<uint8_t> b2 = read(got[1]);
  back.insert(back.end(), b2.begin(), b2.begin() + FrameByteSize / 2);
  EXPECT_EQ(back, want);
  // More than the buffer holds is refused both ways.
  AudioBufferSize = int32_t(bytes) + 3;
  DeviceData* big = nullptr;
  EXPECT_EQ(d->writeAudioSeg(frames, 2, bytes, ArchivingDevice::AUDIO_ENCODING_DEFAULT, nullptr, big), NO_BLOCK);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_WRITE);
  EXPECT_EQ(d->readAudioSeg(got, 2, data), NO_BLOCK);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_READ);
  // The refused write has still handed out its data object, so this one must be released as well.
  big->unref();
  data->unref();
  delete d;
}

// The three copying devices agree on a sound segment of one frame: bytes past what the frame
// holds fail the write as a write, and no segment is left that a read would take; the bytes
// of exactly one frame write and read back as they were.
TEST_F(VideoTapeDeviceTest, EveryCopyingDeviceRefusesAtWriteTheSoundItsFramesDoNotHold) {
  const std::vector<CopyingDevice> devices = copyingDevices(true);
  const uint32_t frameBytes = uint32_t(FrameByteSize);
  struct Case {
    uint32_t bytes;
    bool stored;
  } cases[] = {{frameBytes + 100, false}, {frameBytes, true}};
  // One byte count too large and one that fits exactly, in this order on the same place of the
  // same device: the refused write must not get in the way of the good one.
  for (const CopyingDevice& dev : devices) {
    ArchivingDevice* d = dev.open();
    ASSERT_NE(d, nullptr) << dev.name;
    for (const Case& c : cases) {
      const std::string what = std::string(dev.name) + ", " + std::to_string(c.bytes) + " bytes";
      // Counted before the test takes its own frame, so the check at the end of the round covers
      // that frame as well as those the device took.
      const int32_t free = getNbFreeFrames();
      const int32_t frames[1] = {newFrame(7)};
      DeviceData* sound = nullptr;
      ASSERT_NE(d->seek(ArchivingDevice::AREA_SEGMENTS, dev.at, ArchivingDevice::IO_WRITE), NO_BLOCK) << what;
      const uint32_t w = d->writeAudioSeg(frames, 1, c.bytes, ArchivingDevice::AUDIO_ENCODING_DEFAULT, nullptr, sound);
      ASSERT_NE(sound, nullptr) << what;
      EXPECT_EQ(w != NO_BLOCK, c.stored) << what;
      if (w == NO_BLOCK) {
        EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_WRITE) << what;
      }
      // Reads the place of the failed write too. The data object exists even then, so it is the
      // read that has to refuse it.
      ASSERT_NE(d->seek(ArchivingDevice::AREA_SEGMENTS, dev.at, ArchivingDevice::IO_READ), NO_BLOCK) << what;
      int32_t got[1] = {-1};
      const uint32_t r = d->readAudioSeg(got, 1, sound);
      EXPECT_EQ(r != NO_BLOCK, w != NO_BLOCK) << what << ": a write reported done reads back";
      if (r != NO_BLOCK && w != NO_BLOCK) {
        EXPECT_EQ(r, w) << what;
        EXPECT_EQ(read(got[0]), picture(7)) << what;
        decFrameRef(got[0]);
      }
      decFrameRef(frames[0]);
      resetFrameId(frames[0]);
      sound->unref();
      EXPECT_EQ(getNbFreeFrames(), free) << what;
    }
    delete d;
  }
  EXPECT_EQ(staged(), 0);
}

// A sound segment read back into a store that cannot be written raises from the write of its
// first frame; the caller then drops its table, so each device that reads the bytes straight
// into its frames gives back the frames it took for it.
TEST_F(VideoTapeDeviceTest, TheCopyingDevicesGiveBackTheSoundFramesOfAReadTheStoreCannotWrite) {
  const std::vector<CopyingDevice> devices = copyingDevices(false);
  for (const CopyingDevice& dev : devices) {
    SCOPED_TRACE(dev.name);
    ArchivingDevice* d = dev.open();
    ASSERT_NE(d, nullptr);
    const int32_t frames[2] = {newFrame(3), newFrame(4)};
    // 100 bytes more than one frame holds, so two frames are needed for the table and both are at
    // stake when the first write fails.
    const uint32_t bytes = uint32_t(FrameByteSize) + 100;
    DeviceData* sound = nullptr;
    ASSERT_NE(d->seek(ArchivingDevice::AREA_SEGMENTS, dev.at, ArchivingDevice::IO_WRITE), NO_BLOCK);
    ASSERT_NE(d->writeAudioSeg(frames, 2, bytes, ArchivingDevice::AUDIO_ENCODING_DEFAULT, nullptr, sound), NO_BLOCK);
    for (int32_t f : frames) {
      decFrameRef(f);
      resetFrameId(f);
    }
    const int32_t free = getNbFreeFrames();
    ASSERT_NE(d->seek(ArchivingDevice::AREA_SEGMENTS, dev.at, ArchivingDevice::IO_READ), NO_BLOCK);
    auto got = std::make_unique<int32_t[]>(2);
    int32_t error = 0;
    {
      const FileSizeLimit limit(32);
      try {
        d->readAudioSeg(got.get(), 2, sound);
      } catch (const ErrorUnwind& e) {
        error = e.number;
      }
    }
    // A global that outlives the caught error, so it is cleared by hand before anything else runs.
    ERROR_FatalFlag = 0;
    EXPECT_EQ(error, 116);
    EXPECT_EQ(getNbFreeFrames(), free) << "frames taken for a table the caller drops";
    sound->unref();
    delete d;
  }
  EXPECT_EQ(staged(), 0);
}

TEST_F(VideoTapeDeviceTest, AnArchiveWrittenToTapeLoadsBackItsPictures) {
  ArchiveRoundTrip([] { return VideoTapeDevice::open(); }, 40000);
  EXPECT_EQ(staged(), 0);
}

// Two clips and a sound segment archived on tape, the device closed and opened again: the
// contents list the same segments, and loading gives the same pictures and sample bytes,
// whether or not the first captures of the load drop frames.
TEST_F(VideoTapeDeviceTest, ClipsAndSoundComeBackFromTapeAlsoAfterDroppedFrames) {
  for (bool drops : {false, true}) {
    SCOPED_TRACE(drops ? "with drops" : "clean");
    Deck::reset();
    const int32_t free = getNbFreeFrames();
    std::vector<int32_t> a = {newFrame(1), newFrame(2), newFrame(3)};
    std::vector<int32_t> b = {newFrame(4), newFrame(5)};
    const uint32_t soundBytes = uint32_t(FrameByteSize) * 2 + 100;
    std::vector<uint8_t> sound(soundBytes);
    // The i / 300 shifts a pattern that would otherwise repeat after 256 bytes, so exchanged
    // frames or stretches of sound do not compare equal.
    for (uint32_t i = 0; i < soundBytes; ++i) sound[i] = uint8_t(i * 7 + i / 300);
    std::vector<int32_t> soundFrames;
    // Two full frames and a third with the last 100 bytes, whose remainder is filled with zeros.
    // The read below cuts these zeros off again with resize().
    for (uint32_t at = 0; at < soundBytes; at += uint32_t(FrameByteSize)) {
      std::vector<uint8_t> p(ioSize(), 0);
      std::copy(sound.begin() + at, sound.begin() + std::min(soundBytes, at + uint32_t(FrameByteSize)), p.begin());
      const int32_t f = allocFreeFrame();
      WriteFrame(f, p.data());
      soundFrames.push_back(f);
    }
    std::vector<std::vector<uint8_t>> pictures;
    for (int seed : {1, 2, 3, 4, 5}) pictures.push_back(picture(seed));
    PbUId ida, idb, ids;
    {
      VideoTapeDevice* d = open();
      ASSERT_NE(d, nullptr);
      Archive* arc = Archive::format(*d, 64, 48, 3, "Tape", "", "", 40000, nullptr);
      ASSERT_NE(arc, nullptr) << Archive::status.message.text();
      VideoArchiveSeg* sa = clipSegment("a", a);
      VideoArchiveSeg* sb = clipSegment("b", b);
      auto* ss = new AudioArchiveSeg(PbUId(), "s", "", "", 1000);
      auto* sf = new int32_t[soundFrames.size()];
      std::copy(soundFrames.begin(), soundFrames.end(), sf);
      ss->setFrames(sf, int32_t(soundFrames.size()), soundBytes);
      // The ids are copied out because the archive and its segment objects are deleted with this
      // session; after the tape is opened again the segments can be found only by id.
      ida = sa->id, idb = sb->id, ids = ss->id;
      ArchiveSeg* segs[] = {sa, sb, ss};
      ASSERT_TRUE(arc->add(segs, 3, nullptr).success) << Archive::status.message.text();
      ASSERT_TRUE(arc->update().success) << Archive::status.message.text();
      delete arc;
      delete d;
    }
    // These are the test's own references. Once they are gone and the identities of the picture
    // frames are reset, the store cannot supply the pictures and the load has to play the tape.
    for (int32_t f : a) decFrameRef(f), resetFrameId(f);
    for (int32_t f : b) decFrameRef(f), resetFrameId(f);
    for (int32_t f : soundFrames) decFrameRef(f);
    EXPECT_EQ(getNbFreeFrames(), free) << "the store forgot everything";
    // Set before the archive is opened, so the captures of the opening may use these up as well as
    // those of the load. No two drops follow each other: a transfer takes 3 and then 0, or 0 at
    // once, and the final 3 is followed by the default success. Three tries are therefore enough
    // throughout.
    if (drops) Deck::captureResults = {3, 0, 3, 0, 0, 3};
    Deck::log.clear();
    VideoTapeDevice* d = open();
    ASSERT_NE(d, nullptr);
    Archive* arc = Archive::open(*d, 64, 48, 3, 1);
    ASSERT_NE(arc, nullptr) << Archive::status.message.text();
    EXPECT_STREQ(arc->getHeader()->name.text(), "Tape");
    auto* ra = dynamic_cast<VideoArchiveSeg*>(arc->getTOC()->getSegment(ida));
    auto* rb = dynamic_cast<VideoArchiveSeg*>(arc->getTOC()->getSegment(idb));
    auto* rs = dynamic_cast<AudioArchiveSeg*>(arc->getTOC()->getSegment(ids));
    ASSERT_TRUE(ra && rb && rs);
    EXPECT_STREQ(ra->name.text(), "a");
    EXPECT_STREQ(rs->name.text(), "s");
    ArchiveSeg* loads[] = {ra, rb, rs};
    ASSERT_TRUE(arc->load(loads, 3, nullptr).success) << Archive::status.message.text();
    ASSERT_EQ(ra->nbFrames, 3);
    ASSERT_EQ(rb->nbFrames, 2);
    const int32_t got[5] = {ra->frames[0], ra->frames[1], ra->frames[2], rb->frames[0], rb->frames[1]};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(read(got[i]), pictures[size_t(i)]) << "frame " << i;
    ASSERT_EQ(rs->byteSize, soundBytes);
    std::vector<uint8_t> back;
    for (int32_t i = 0; i < rs->nbFrames; ++i) {
      const std::vector<uint8_t> p = read(rs->frames[i]);
      back.insert(back.end(), p.begin(), p.end());
    }
    back.resize(soundBytes);
    EXPECT_EQ(back, sound);
    if (drops) {
      // Proves that all the scripted drops really took place; otherwise the round could pass
      // without a single retry.
      EXPECT_TRUE(Deck::captureResults.empty());
    }
    EXPECT_EQ(staged(), 0);
    delete arc;
    delete d;
    EXPECT_EQ(getNbFreeFrames(), free) << "the loaded segments went with the archive";
  }
}

// The deck's dump and capture raising a deck error on their n-th call (0: never), as a deck
// gone to local or without a cassette does, instead of returning a result. A raising capture
// into a prepared clip deletes it first, as a stopped one does.
struct RaisingDeck {
  // The counters start at 0 and are raised before the comparison, so the first call is number 1
  // and a setting of 0 does not match.
  static inline int dumpAt = 0, captureAt = 0, dumps = 0, captures = 0;
  // Replaces only the dump and capture hooks and passes the other calls on to Deck. It has to run
  // after Deck::reset(), which would put the plain ones back.
  static void arm(int dump, int capture) {
    dumpAt = dump, captureAt = capture, dumps = captures = 0;
    VideoTapeNeighbours.VtrDump = [](int32_t h, int32_t m, int32_t s, int32_t f, int32_t n) {
      // Thrown before Deck::dump is entered: the call is not logged, the tape is unchanged and no
      // scripted result is used up.
      if (++dumps == dumpAt) throw ErrorUnwind(218, false);
      return Deck::dump(h, m, s, f, n);
    };
    VideoTapeNeighbours.VtrCapture = [](int32_t h, int32_t m, int32_t s, int32_t f, int32_t n, int32_t newClip) {
      if (++captures == captureAt) {
        if (!newClip) ClipDelete(DestinationReel, DestinationClip);
        throw ErrorUnwind(218, false);
      }
      return Deck::capture(h, m, s, f, n, newClip);
    };
  }
};

// A deck error raised in the middle of a save or a restore leaves nothing queued and no
// segment loaded: the next transfer the other way neither captures tape pictures into a clip
// still on the desktop nor records unread frames over the archived clip, and a restore asked
// again reads the tape.
TEST_F(VideoTapeDeviceTest, ADeckErrorRaisedInATransferLeavesNothingQueuedForTheNextOne) {
  struct Case {
    const char* what;
    int dumpAt, captureAt;
  };
  const Case cases[] = {{"raised at the dump of a save", 1, 0}, {"raised at the capture of a restore", 0, 1}};
  // As in the program, a frame that goes free loses its identity: a load whose frames went
  // back takes new ones when asked again.
  struct FreedFramesLoseTheirIds {
    // Tied to the object's lifetime, so the handler is also removed when a failed ASSERT leaves
    // the test early and does not act on the tests that follow.
    FreedFramesLoseTheirIds() { instFrameRefMapFrameFreedHandler(FramesFrameFreedHandler); }
    ~FreedFramesLoseTheirIds() { instFrameRefMapFrameFreedHandler(nullptr); }
  } freedFrames;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deck::reset();
    const bool save = c.dumpAt != 0;
    std::vector<int32_t> x = {newFrame(1), newFrame(2), newFrame(3)};
    VideoTapeDevice* d = open();
    ASSERT_NE(d, nullptr);
    Archive* arc = Archive::format(*d, 64, 48, 3, "Tape", "", "", 40000, nullptr);
    ASSERT_NE(arc, nullptr) << Archive::status.message.text();
    VideoArchiveSeg* sx = clipSegment("x", x);
    ArchiveSeg* addX[] = {sx};
    ASSERT_TRUE(arc->add(addX, 1, nullptr).success) << Archive::status.message.text();
    ASSERT_TRUE(arc->update().success) << Archive::status.message.text();
    // The tape frame of x's first picture. Her place is kept so that the tape itself can be
    // checked after the failed transfer, apart from what a load returns.
    const long t = Deck::at(0, 5, 0, 0) + long(sx->firstBlock);
    // The store forgets x: its load reads the tape.
    sx->unload();
    // Drops the references still held until each frame is free. The handler installed above then
    // takes its identity, which forces the load to go to the tape.
    for (int32_t f : x)
      while (getFrameRef(f) > 0) decFrameRef(f);
    // Clip y, still on the desktop.
    const std::vector<int32_t> y = {newFrame(11), newFrame(12)};
    VideoArchiveSeg* sy = clipSegment("y", y);
    ArchiveSeg* addY[] = {sy};
    ArchiveSeg* loadX[] = {sx};
    // Taken after y's frames have been made, so it counts them as in use: they must still be held
    // after the failure.
    const int32_t free = getNbFreeFrames();

    RaisingDeck::arm(c.dumpAt, c.captureAt);
    // In the first case the add of y is broken off at its dump, in the second the load of x at its
    // capture.
    EXPECT_THROW(save ? void(arc->add(addY, 1, nullptr)) : void(arc->load(loadX, 1, nullptr)), ErrorUnwind);
    // Disarmed at once, so that the transfers below reach the plain deck and their log shows
    // exactly what they asked for.
    RaisingDeck::arm(0, 0);
    EXPECT_EQ(d->getSegCacheCount(), 0) << "nothing stays queued";
    EXPECT_EQ(sx->frames, nullptr) << "x stays unloaded";
    EXPECT_EQ(getNbFreeFrames(), free) << "the failed transfer keeps no frame";
    EXPECT_EQ(staged(), 0);

    // Gives the timecode at which a block of the segment area is expected in the log: block 25,
    // for instance, lies at 00:05:00:25.
    auto tapeTime = [](uint32_t block) {
      int hh, mm, ss, ff;
      TCFramesToInts(Deck::at(0, 5, 0, 0) + long(block), &hh, &mm, &ss, &ff, Deck::fcm);
      return Deck::tc(hh, mm, ss, ff);
    };
    if (!save) {
      Deck::log.clear();
      EXPECT_TRUE(arc->add(addY, 1, nullptr).success) << Archive::status.message.text();
      // 2 pictures and five black frames make 7. Had the broken restore left x queued, a second
      // dump or a longer one would appear here and record unread frames over x.
      EXPECT_EQ(Deck::log, std::vector<std::string>{"dump " + tapeTime(sy->firstBlock) + " 7"})
          << "y alone is recorded";
    }
    // Looks at the tape directly, so damage to the recording is told apart from an error in the
    // load that follows.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Deck::tape[t + i], picture(1 + i)) << "x on tape, frame " << i;
    Deck::log.clear();
    ASSERT_TRUE(arc->load(loadX, 1, nullptr).success) << Archive::status.message.text();
    // 3 pictures and five black frames make 8. After the broken save, y must not be in the queue,
    // or this capture would also play tape pictures into y's frames, which the last two checks
    // would show.
    EXPECT_EQ(Deck::log, std::vector<std::string>{"capture " + tapeTime(sx->firstBlock) + " 8 into"})
        << "x alone is captured";
    ASSERT_NE(sx->frames, nullptr);
    ASSERT_EQ(sx->nbFrames, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read(sx->frames[i]), picture(1 + i)) << "x restored, frame " << i;
    EXPECT_EQ(read(y[0]), picture(11)) << "y's frames untouched";
    EXPECT_EQ(read(y[1]), picture(12)) << "y's frames untouched";
    delete arc;
    delete d;
  }
}

}  // namespace
