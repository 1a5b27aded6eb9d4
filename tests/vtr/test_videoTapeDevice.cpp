// The video-tape archive device on the simulated deck and board: its video segments go to
// tape through the front end's insert edit (the deck lays down what the screen shows, as in
// the output tests) and come back through its capture, the deck playing what it recorded.
// Every picture carries a number, so the tape and the frames read back tell which picture
// went where.
#include <map>

#include "cliplib/deviceDataVideo.h"
#include "cliplib/videoTapeDevice.h"
#include "desktop/play.h"
#include "shell/tile.h"
#include "model/timecode.h"
#include "tests/vtr/capture_fixture.h"
#include "vtr/vtr_output.h"
#include "zevezazave/frameIdMap.h"

namespace {

struct Recorder {
  static inline bool editing = false;
  static inline std::map<int64_t, int64_t> tape;  // position: the number of the picture recorded
  static inline std::map<int64_t, std::vector<uint8_t>> pictures;  // and the whole picture
  static inline int64_t out = 0;
  static constexpr int64_t Lag = 4;  // as the output tests' deck

  static void shown(int32_t) {
    if (!editing) return;
    const int64_t p = Tape::at(Tape::now()) - Lag;
    if (p < Tape::in || p >= out) return;
    std::vector<uint8_t> frame(static_cast<size_t>(FrameBufferSize));
    readsource(SRC_FRONT);
    lrectreadBuffer(frame.data(), 0, int16_t(PIX_FS));
    pixmode(PM_SIZE, 24);
    tape[p] = TapeStampDecode(frame.data());
    frame.resize(size_t(FramePixelSize) * 3);
    pictures[p] = std::move(frame);
  }
};

class VideoTapeOnDeck : public CaptureFixture {
 protected:
  void SetUp() override {
    CaptureFixture::SetUp();
    if (HasFatalFailure()) return;
    if (getFrameIdMapSize() == 0) {
      ASSERT_EQ(initFrameIdMap(FramesTotal), 0);
    }
    Recorder::editing = false;
    Recorder::tape.clear();
    Recorder::pictures.clear();
    deck_.Auto = [](VtrFunctionStruct*, int32_t) { return int32_t(0); };
    deck_.EditVideo = [](VtrFunctionStruct*, int32_t) { return int32_t(0); };
    deck_.EditOff = [](VtrFunctionStruct*) {
      Recorder::editing = false;
      return int32_t(0);
    };
    deck_.AutoEdit = [](VtrFunctionStruct*) {
      Tape::move(1);
      Tape::cued = false;
      Recorder::editing = true;
      return int32_t(0);
    };
    deck_.SetOut = [](VtrFunctionStruct*, int32_t h, int32_t m, int32_t s, int32_t f, int32_t) {
      Recorder::out = Tape::frames(h, m, s, f);
      return int32_t(0);
    };
    Vtr[0].preRoll = 10;
    Vtr[0].recordDelay = 0;
    VtrPreRollNumeric.Value = 10;
    VtrOutputFrameHook = Recorder::shown;
    VtrOutputNap = NapAtOnce;
    name_ = "Deck";
    Vtr[0].name = name_.data();
    VideoTapeNeighbourHooks& v = VideoTapeNeighbours;
    v = VideoTapeNeighbourHooks{};
    v.VtrGetName = VtrGetName;
    v.VtrStopOnExit = &VtrStopOnExit;
    v.VtrStart = VtrStart;
    v.VtrEnd = VtrEnd;
    v.VtrVideoIdle = VtrVideoIdle;
    v.VtrRewind = VtrRewind;
    v.VtrPlay = VtrPlay;
    v.VtrPause = VtrPause;
    v.VtrAwaitStatus = VtrAwaitStatus;
    v.VtrLocationRequest = VtrLocationRequest;
    v.VtrHours = &VtrHours;
    v.VtrMinutes = &VtrMinutes;
    v.VtrSeconds = &VtrSeconds;
    v.VtrFrames = &VtrFrames;
    v.VtrFCM = &VtrFCM;
    v.VtrTimeCodeAdd = VtrTimeCodeAdd;
    v.VtrDump = VtrDump;
    v.VtrCapture = VtrCapture;
    v.VtrCaptureStatus = &VtrCaptureStatus;
    v.VtrRecIn = &VtrRecInHoursNumeric;
    v.VtrRecOut = &VtrRecOutHoursNumeric;
    v.VtrRecDur = &VtrRecDurHoursNumeric;
  }
  void TearDown() override {
    VideoTapeNeighbours = VideoTapeNeighbourHooks{};
    VtrOutputFrameHook = nullptr;
    VtrOutputNap = sginap;
    KillPlayReadAhead();
    Vtr[0].name = nullptr;
    CaptureFixture::TearDown();
  }
  // Output runs double-buffered with the retrace counter stepped by its waits, as in the
  // output tests; capture single-buffered with the counter stepped by the board's frames.
  void forOutput() {
    vl::sim::stepRetrace(false);
    ASSERT_TRUE(vl::sim::stepByWaits(dir.path + "/retrace"));
    doublebuffer();
    gconfig();
    swapinterval(1);
  }
  void forCapture() {
    KillPlayReadAhead();
    Vtr[0].preRoll = 25;
    VtrPreRollNumeric.Value = 25;
    singlebuffer();
    gconfig();
    irisgl::setRetraceRate(Rate);
    vl::sim::stepRetrace(true);
    // The deck plays what it recorded; unrecorded tape is black.
    vl::sim::setInput(Tape::faults([](int64_t r) { return Tape::at(r); },
                                   [](int64_t r, int w, int h, uint32_t* out) {
                                     const int64_t p = Tape::at(r);
                                     auto it = Recorder::pictures.find(p);
                                     const uint32_t black = 0xFF000000u;
                                     if (it == Recorder::pictures.end()) {
                                       for (int i = 0; i < w * h; ++i) out[i] = black;
                                       return true;
                                     }
                                     // The numbered picture's pixel fills the board's picture; the
                                     // frame itself goes where the frame area lies in it (the
                                     // board's lines run from the top of the video area down).
                                     const uint8_t* b = it->second.data();
                                     const uint32_t stamp = black | uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
                                     for (int i = 0; i < w * h; ++i) out[i] = stamp;
                                     for (int y = 0; y < FrameHeight; ++y)
                                       for (int x = 0; x < FrameWidth; ++x) {
                                         const int tx = FrameBufferX - VideoBufferX + x;
                                         const int ty = VideoBufferYY - (FrameBufferY + y);
                                         if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
                                         const uint8_t* q = b + (size_t(y) * FrameWidth + x) * 3;
                                         out[size_t(ty) * w + tx] =
                                             black | uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
                                       }
                                     return true;
                                   }));
  }
  // n new frames showing numbers from `first`.
  static std::vector<int32_t> numbered(int64_t first, int32_t n) {
    std::vector<int32_t> frames;
    for (int32_t k = 0; k < n; ++k) {
      const uint32_t v = uint32_t(first + k);
      Picture p = flat(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
      p.resize(size_t(FramePageSize));
      const int32_t f = allocFreeFrame();
      WriteFrame(f, p.data());
      setFrameId(f, FrameId());
      frames.push_back(f);
    }
    return frames;
  }
  std::string name_;
};

TEST_F(VideoTapeOnDeck, VideoSegmentsRecordedInOneRunComeBackThroughOneBridgedCapture) {
  forOutput();
  VideoTapeDevice* d = VideoTapeDevice::open();
  ASSERT_NE(d, nullptr) << ArchivingDevice::error;
  EXPECT_EQ(VideoTapeDevice::initialTimecodeS, 0);
  EXPECT_EQ(VtrStopOnExit, 0);
  // Two segments of 4 frames, recorded apart (4 + 5 black at 0, then 4 + 5 at 20).
  std::vector<int32_t> a = numbered(1000, 4), b = numbered(2000, 4);
  std::vector<DeviceData*> data(2, nullptr);
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE), 5400u);
  ASSERT_EQ(d->writeVideoSeg(a.data(), 4, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, data[0]), 9u);
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 20, ArchivingDevice::IO_WRITE), 5420u);
  ASSERT_EQ(d->writeVideoSeg(b.data(), 4, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, data[1]), 9u);
  ASSERT_EQ(d->flushSegCache(), 0) << ArchivingDevice::errorStr << "\n" << logText();
  int32_t h, m, s, f;
  VideoTapeDevice::tapeTime(5400, &h, &m, &s, &f);
  const int64_t t = Tape::frames(h, m, s, f);
  for (int64_t k = 0; k < 4; ++k) {
    EXPECT_EQ(Recorder::tape[t + k], 1000 + k) << k;
    EXPECT_EQ(Recorder::tape[t + 20 + k], 2000 + k) << k;
  }
  EXPECT_EQ(Recorder::tape[t + 4], 0) << "black after the pictures";
  EXPECT_EQ(ReelClipCount(VideoTapeDevice::StagingReel), 0);

  // The store forgets the pictures; reading captures both segments at once, the gap of 11
  // frames bridged.
  for (int32_t g : a) decFrameRef(g), resetFrameId(g);
  for (int32_t g : b) decFrameRef(g), resetFrameId(g);
  forCapture();
  Tape::ins.clear();
  std::vector<int32_t> ga(4), gb(4);
  d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_READ);
  ASSERT_EQ(d->readVideoSeg(ga.data(), 4, data[0]), 9u);
  d->seek(ArchivingDevice::AREA_SEGMENTS, 20, ArchivingDevice::IO_READ);
  ASSERT_EQ(d->readVideoSeg(gb.data(), 4, data[1]), 9u);
  ASSERT_EQ(d->grabSegCache(), 0) << ArchivingDevice::errorStr << "\n" << logText();
  EXPECT_EQ(Tape::ins.front(), t) << "one capture from the first segment";
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(TapeStampDecode(read(ga[size_t(k)]).data()), 1000 + k) << k;
    EXPECT_EQ(TapeStampDecode(read(gb[size_t(k)]).data()), 2000 + k) << k;
  }
  EXPECT_EQ(ReelClipCount(VideoTapeDevice::StagingReel), 0);
  EXPECT_EQ(IsVolumeLock(), 0);
  for (int32_t g : ga) decFrameRef(g);
  for (int32_t g : gb) decFrameRef(g);
  for (DeviceData* dd : data) dd->unref();
  delete d;
  EXPECT_EQ(VtrStopOnExit, 1);
}

// Frames large enough to carry coded bytes (64 x 48: 964 bytes a group), the coder's
// buffers FrameE to FrameM of the test's own.
class VideoTapeDataOnDeck : public VideoTapeOnDeck {
 protected:
  int16_t partitionWidth() const override { return 64; }
  int16_t partitionHeight() const override { return 48; }
  uint32_t partitionBlocks() const override { return 400 * 19; }
  void SetUp() override {
    VideoTapeOnDeck::SetUp();
    if (HasFatalFailure()) return;
    // FrameA to FrameD are the pool's.
    uint8_t** named[] = {&FrameE, &FrameF, &FrameG, &FrameH, &FrameI, &FrameJ, &FrameK, &FrameL, &FrameM};
    coder.resize(std::size(named));
    for (size_t i = 0; i < std::size(named); ++i) {
      coder[i].assign(size_t(FramePageSize), 0);
      *named[i] = coder[i].data();
    }
  }
  void TearDown() override {
    for (uint8_t** b : {&FrameE, &FrameF, &FrameG, &FrameH, &FrameI, &FrameJ, &FrameK, &FrameL, &FrameM})
      *b = nullptr;
    VideoTapeOnDeck::TearDown();
  }
  std::vector<std::vector<uint8_t>> coder;
};

TEST_F(VideoTapeDataOnDeck, CodedBytesSurviveTheBoardBothWaysAlsoWithAFrameMissedOnCapture) {
  forOutput();
  VideoTapeDevice* d = VideoTapeDevice::open();
  ASSERT_NE(d, nullptr) << ArchivingDevice::error;
  std::vector<uint8_t> bytes(1500);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 29 + i / 11);
  const int32_t free = getNbFreeFrames();
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE), 5400u);
  // 1,500 bytes are one full group and a second: 3 x (3 + 1 + 24 + 3 + 150) frames.
  ASSERT_EQ(d->writeDataSeg(bytes.data(), uint32_t(bytes.size())), 543u)
      << ArchivingDevice::errorStr << "\n" << logText();
  EXPECT_EQ(getNbFreeFrames(), free);
  EXPECT_EQ(ReelClipCount(VideoTapeDevice::StagingReel), 0);

  forCapture();
  int32_t h, m, s, f;
  VideoTapeDevice::tapeTime(5400, &h, &m, &s, &f);
  // The board misses a frame inside the first group: the capture starts again there.
  Tape::slowAt = Tape::frames(h, m, s, f) + 10;
  std::vector<uint8_t> back(bytes.size(), 0);
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_READ), 5400u);
  ASSERT_EQ(d->readDataSeg(back.data(), uint32_t(back.size())), 543u) << ArchivingDevice::errorStr << "\n"
                                                                      << logText();
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(getNbFreeFrames(), free);
  EXPECT_EQ(ReelClipCount(VideoTapeDevice::StagingReel), 0);
  delete d;
}

}  // namespace
