#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "archive_roundtrip.h"
#include "cliplib/deviceDataVideo.h"
#include "cliplib/fileDevice.h"
#include "cliplib/slate.h"
#include "cliplib/unixTapeDevice.h"
#include "device_fixture.h"
#include "platform/tape/tape.h"
#include "base/error.h"
#include "tests/support/file_size_limit.h"

namespace {

class UnixTapeDeviceTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    image = dir.path + "/tape";
    ASSERT_EQ(TapeSimCreate(image.c_str(), 0), 0);
  }
  UnixTapeDevice* open() {
    UnixTapeDevice* d = UnixTapeDevice::open(image.c_str());
    EXPECT_NE(d, nullptr);
    TapeSimClearLog(image.c_str());
    return d;
  }
  std::vector<std::string> log() const { return TapeSimLog(image.c_str()); }
  using Stored = std::vector<std::pair<PbUId, std::vector<int>>>;
  // With every frame of the store let go, the tape opens again listing just the segments
  // stored, and each loads back its own pictures (seeds).
  void expectStoredPictures(const Stored& stored) {
    for (int32_t f = FramesDataFrames; f < FramesTotal; ++f) {
      while (getFrameRef(f) > 0) decFrameRef(f);
      resetFrameId(f);
    }
    UnixTapeDevice* d = open();
    ASSERT_NE(d, nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Archive* a = Archive::open(*d, 64, 48, 3, 1);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_NE(a, nullptr) << Archive::status.message.text();
    EXPECT_EQ(a->getTOC()->nbEntries, int32_t(stored.size()));
    std::vector<ArchiveSeg*> loads;
    for (const auto& [id, seeds] : stored) {
      loads.push_back(a->getTOC()->getSegment(id));
      ASSERT_NE(loads.back(), nullptr);
    }
    EXPECT_TRUE(a->load(loads.data(), int(loads.size()), nullptr).success) << Archive::status.message.text();
    for (const auto& [id, seeds] : stored) {
      auto* s = static_cast<VideoArchiveSeg*>(a->getTOC()->getSegment(id));
      EXPECT_EQ(s->nbFrames, int32_t(seeds.size()));
      for (size_t i = 0; i < seeds.size() && int32_t(i) < s->nbFrames; ++i)
        EXPECT_EQ(read(s->frames[i]), picture(seeds[i])) << "picture " << seeds[i];
    }
    delete a;
    delete d;
  }
  std::string image;
};

TEST_F(UnixTapeDeviceTest, BlocksAreHalfAVideoFrameOrTheDriveMaximum) {
  EXPECT_EQ(UnixTapeDevice::chooseBlockSize(720 * 486 * 3, 0), 524880u);
  EXPECT_EQ(UnixTapeDevice::chooseBlockSize(720 * 486 * 3, 262144), 262144u);
  EXPECT_EQ(UnixTapeDevice::chooseBlockSize(720 * 486 * 3, 1 << 20), 524880u);
  for (uint32_t max : {0u, 262144u}) {
    ASSERT_EQ(TapeSimCreate(image.c_str(), max), 0);
    UnixTapeDevice* d = UnixTapeDevice::open(image.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getBlockSize(), max ? 262144u : 524880u);
    EXPECT_EQ(d->getFrameBlocks(), 1u) << "a 9,216-byte frame is one block";
    EXPECT_EQ(d->getSpeed(), 1);
    TapeSimState s;
    ASSERT_TRUE(TapeSimRead(image.c_str(), s));
    EXPECT_EQ(s.blockSize, d->getBlockSize()) << "the drive is in fixed-block mode";
    delete d;
  }
  // A frame takes as many blocks as its bytes need.
  ASSERT_EQ(TapeSimCreate(image.c_str(), 1000), 0);
  UnixTapeDevice* d = UnixTapeDevice::open(image.c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->getFrameBlocks(), 10u);
  EXPECT_EQ(d->getVideoSegSize(3, ArchivingDevice::VIDEO_ENCODING_DEFAULT), 30u);
  EXPECT_EQ(d->getAudioSegSize(3, 2 * 9216 + 1500, ArchivingDevice::AUDIO_ENCODING_DEFAULT), 22u);
  delete d;
  // Without a tape there is no device.
  testing::internal::CaptureStderr();
  EXPECT_EQ(UnixTapeDevice::open((image + ".none").c_str()), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR_OPEN"), std::string::npos);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_OPEN);
}

TEST_F(UnixTapeDeviceTest, FormatLeavesAMarkAtTheStartAndCountsEightyFivePerCent) {
  ASSERT_EQ(TapeSimCreate(image.c_str(), 262144), 0);
  UnixTapeDevice* d = open();
  EXPECT_EQ(d->format(4944), 16809u);
  EXPECT_EQ(log(), (std::vector<std::string>{"MTREW", "WRITE 0 1", "MTREW", "MTWEOF 1"}));
  TapeSimState s;
  ASSERT_TRUE(TapeSimRead(image.c_str(), s));
  EXPECT_EQ(s.marks, std::vector<uint32_t>{0});
  EXPECT_EQ(s.end, 1u);
  EXPECT_EQ(d->getCurArea(), ArchivingDevice::AREA_HEADER);
  EXPECT_EQ(d->getLastIO(), ArchivingDevice::IO_WRITE);
  delete d;
  EXPECT_EQ(log().back(), "CLOSE");
  EXPECT_EQ(log()[log().size() - 2], "MTREW") << "closing rewinds";
}

// The count of a format is 85% of the capacity in blocks; on a drive of small blocks a large
// capacity is held just below NO_BLOCK, which the archive takes for a failed format.
TEST_F(UnixTapeDeviceTest, FormatCountsStayBelowTheFailureMark) {
  const struct {
    uint32_t driveMost;
    int32_t megabytes;
    uint32_t blocks;
  } cases[] = {
      {262144, 4944, 16809},
      {64, 1000, 13926400},
      {64, 200000, NO_BLOCK - 1},  // 2,785,280,000 blocks
      {64, 350000, NO_BLOCK - 1},
      {1, 350000, NO_BLOCK - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.driveMost << " bytes, " << c.megabytes << " MB");
    ASSERT_EQ(TapeSimCreate(image.c_str(), c.driveMost), 0);
    UnixTapeDevice* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getBlockSize(), c.driveMost);
    EXPECT_EQ(d->format(c.megabytes), c.blocks);
    delete d;
  }
}

TEST_F(UnixTapeDeviceTest, SeeksFollowTheDirectionAndWhatWasWritten) {
  UnixTapeDevice* d = open();
  d->format(100);
  TapeSimClearLog(image.c_str());
  // Segments written in file 0, then the header area: the recorded data ends with a mark first.
  EXPECT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE), 0u);
  std::vector<uint8_t> b(5, 9);
  EXPECT_EQ(d->writeDataSeg(b.data(), 5), 1u) << "a tiny segment takes a whole block";
  EXPECT_EQ(d->getWroteSegs(), 1);
  EXPECT_EQ(d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_WRITE), 0u);
  EXPECT_EQ(log(), (std::vector<std::string>{"MTSEEK 0", "WRITE 0 1", "MTEOM", "MTWEOF 1"}));
  TapeSimState s;
  ASSERT_TRUE(TapeSimRead(image.c_str(), s));
  EXPECT_EQ(s.marks, std::vector<uint32_t>{1});
  // The same area and position again: the tape does not move.
  TapeSimClearLog(image.c_str());
  EXPECT_EQ(d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_WRITE), 0u);
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(d->writeDataSeg(b.data(), 5), 1u);
  EXPECT_EQ(d->getWroteSegs(), 0);
  // A change of direction rewinds; the header area is then one mark away.
  TapeSimClearLog(image.c_str());
  EXPECT_EQ(d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_READ), 0u);
  EXPECT_EQ(log(), (std::vector<std::string>{"MTREW", "MTFSF 1"}));
  delete d;

  // Reading right after opening: the first seek rewinds (no direction yet), then spaces over
  // one mark; once a block was read, the header area again is a mark back and forward.
  d = open();
  EXPECT_EQ(d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_READ), 0u);
  EXPECT_EQ(log(), (std::vector<std::string>{"MTREW", "MTFSF 1"}));
  std::vector<uint8_t> back(5);
  EXPECT_EQ(d->readDataSeg(back.data(), 5), 1u);
  EXPECT_EQ(back, b);
  TapeSimClearLog(image.c_str());
  EXPECT_EQ(d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_READ), 0u);
  EXPECT_EQ(log(), (std::vector<std::string>{"MTBSF 1", "MTFSF 1"}));
  EXPECT_EQ(d->readDataSeg(back.data(), 5), 1u);
  EXPECT_EQ(back, b);
  TapeSimClearLog(image.c_str());
  EXPECT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_READ), 0u);
  EXPECT_EQ(log(), (std::vector<std::string>{"MTSEEK 0"}));
  delete d;
}

// With the program's handler of a full store, which raises its own error, a read back that
// meets the full store reports it and gives back the frames it took.
TEST_F(UnixTapeDeviceTest, AFullFrameStoreEndsTheReadBackWithItsFramesReleased) {
  const int32_t frames[3] = {newFrame(1), newFrame(2), newFrame(3)};
  UnixTapeDevice* d = open();
  d->format(100);
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE), 0u);
  DeviceData* video = nullptr;
  DeviceData* sound = nullptr;
  ASSERT_NE(d->writeVideoSeg(frames, 3, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, video), NO_BLOCK);
  const uint32_t at = d->getCurPos();
  ASSERT_NE(d->writeAudioSeg(frames, 3, uint32_t(FrameByteSize) * 5 / 2, ArchivingDevice::AUDIO_ENCODING_DEFAULT,
                             nullptr, sound),
            NO_BLOCK);
  for (int32_t f : frames) {
    decFrameRef(f);
    resetFrameId(f);
  }
  // Two free frames are left for segments of three.
  std::vector<int32_t> taken;
  while (getNbFreeFrames() > 2) taken.push_back(allocFreeFrame());
  instFrameRefMapNoFrameHandler(FramesNoFrameHandler);
  testing::internal::CaptureStderr();
  int32_t got[3] = {-5, -5, -5};
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_READ), 0u);
  EXPECT_NO_THROW(EXPECT_EQ(d->readVideoSeg(got, 3, video), NO_BLOCK));
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_READ);
  EXPECT_EQ(getNbFreeFrames(), 2) << "the video frames taken went back";
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, at, ArchivingDevice::IO_READ), at);
  EXPECT_NO_THROW(EXPECT_EQ(d->readAudioSeg(got, 3, sound), NO_BLOCK));
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_READ);
  EXPECT_EQ(getNbFreeFrames(), 2) << "the sound frames taken went back";
  testing::internal::GetCapturedStderr();
  instFrameRefMapNoFrameHandler(nullptr);
  for (int32_t f : taken) decFrameRef(f);
  video->unref();
  sound->unref();
  delete d;
}

// A video segment read back into a store that cannot be written raises from the write of its
// second picture, the first still being in the store: the caller then drops its table, so the
// device gives back the reference it took on the first and the frame it took for the second.
TEST_F(UnixTapeDeviceTest, AVideoReadTheStoreCannotWriteGivesBackEveryFrameOfItsTable) {
  const int32_t frames[2] = {newFrame(1), newFrame(2)};
  UnixTapeDevice* d = open();
  d->format(100);
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE), 0u);
  DeviceData* video = nullptr;
  ASSERT_NE(d->writeVideoSeg(frames, 2, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, video), NO_BLOCK);
  decFrameRef(frames[1]);
  resetFrameId(frames[1]);
  const int32_t free = getNbFreeFrames();
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_READ), 0u);
  auto got = std::make_unique<int32_t[]>(2);
  int32_t error = 0;
  {
    const FileSizeLimit limit(32);
    try {
      d->readVideoSeg(got.get(), 2, video);
    } catch (const ErrorUnwind& e) {
      error = e.number;
    }
  }
  ERROR_FatalFlag = 0;
  EXPECT_EQ(error, 116);
  EXPECT_EQ(getFrameRef(frames[0]), 1) << "the reference taken on the frame still in the store";
  EXPECT_EQ(getNbFreeFrames(), free) << "the frame taken for the second picture";
  decFrameRef(frames[0]);
  video->unref();
  delete d;
}

// A segment whose first block is no position (as a damaged contents may say) is not read
// from wherever the tape stands, which holds another segment's pictures.
TEST_F(UnixTapeDeviceTest, SegmentsOfFramesAtNoPositionAreNotRead) {
  const int32_t frames[3] = {newFrame(1), newFrame(2), newFrame(3)};
  UnixTapeDevice* d = open();
  d->format(100);
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE), 0u);
  DeviceData* first = nullptr;
  DeviceData* second = nullptr;
  DeviceData* sound = nullptr;
  ASSERT_NE(d->writeVideoSeg(frames, 1, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, first), NO_BLOCK);
  ASSERT_NE(d->writeVideoSeg(frames + 1, 2, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, second), NO_BLOCK);
  ASSERT_NE(d->writeAudioSeg(frames, 2, 100, ArchivingDevice::AUDIO_ENCODING_DEFAULT, nullptr, sound), NO_BLOCK);
  for (int32_t f : frames) {
    decFrameRef(f);
    resetFrameId(f);
  }
  // Once the first segment is read the tape stands at the pictures of the second.
  int32_t one = -5;
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_READ), 0u);
  ASSERT_NE(d->readVideoSeg(&one, 1, first), NO_BLOCK);
  decFrameRef(one);
  const int32_t free = getNbFreeFrames();
  int32_t got[2] = {-5, -5};
  EXPECT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, NO_BLOCK, ArchivingDevice::IO_READ), 0u);
  EXPECT_EQ(d->readVideoSeg(got, 1, first), NO_BLOCK);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_READ);
  EXPECT_EQ(d->readAudioSeg(got, 2, sound), NO_BLOCK);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_READ);
  EXPECT_EQ(getNbFreeFrames(), free);
  first->unref();
  second->unref();
  sound->unref();
  delete d;
}

TEST_F(UnixTapeDeviceTest, AnAudioSegmentIsWrittenExactlyWhenItReadsBack) {
  UnixTapeDevice* d = open();
  d->format(100);
  AudioSegmentsReadBackWhatWasWritten(*d, 0);
  delete d;
}

// A slate whose picture cannot be drawn is stored blank, and the write goes on.
TEST_F(UnixTapeDeviceTest, ASlateWithoutAPictureIsStoredBlank) {
  videoBytes = 1024;  // slate pictures of 512 bytes
  UnixTapeDevice* d = open();
  d->format(100);
  SlateWithoutPictureStoredBlank(*d);
  delete d;
}

// A slate's picture takes a frame of its own: with none free, the read fails before it
// meets the store's own error, which the program's handler of a full store raises.
TEST_F(UnixTapeDeviceTest, SlatesWithoutFreeFramesFailBeforeTheStoresError) {
  videoBytes = 1024;  // slate pictures of 512 bytes, one block
  UnixTapeDevice* d = open();
  d->format(100);
  std::vector<uint8_t> picture(512, 7);
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_WRITE), 0u);
  ASSERT_NE(d->writeDataSeg(picture.data(), 512), NO_BLOCK);
  SlateReadWithFreeFrames(*d, 0);
  delete d;
}

TEST_F(UnixTapeDeviceTest, AnArchiveOfTwoClipsComesBackWithTheSamePictures) {
  ArchiveRoundTrip([this]() -> ArchivingDevice* { return UnixTapeDevice::open(image.c_str()); });
  // File 0 holds the five pictures less the repeat, a mark ends it, file 1 the header area.
  TapeSimState s;
  ASSERT_TRUE(TapeSimRead(image.c_str(), s));
  ASSERT_EQ(s.marks.size(), 1u);
  EXPECT_EQ(s.marks[0], 4u);
}

// A write on tape ends the recorded data there. Whichever of three segments is deleted, a
// segment that fits its freed run is added after the last one, and after the update every
// segment the table lists loads back its own pictures.
TEST_F(UnixTapeDeviceTest, ASegmentAddedAfterADeleteLeavesEverySegmentAfterItWhole) {
  for (int gone : {0, 1, 2}) {
    SCOPED_TRACE("segment " + std::to_string(gone) + " deleted");
    ASSERT_EQ(TapeSimCreate(image.c_str(), 0), 0);
    Stored stored;
    {
      UnixTapeDevice* d = open();
      ASSERT_NE(d, nullptr);
      Archive* a = Archive::format(*d, 64, 48, 3, "tape", "", "", 100, nullptr);
      ASSERT_NE(a, nullptr) << Archive::status.message.text();
      std::vector<ArchiveSeg*> three;
      for (int k = 0; k < 3; ++k) {
        const int seed = 10 * k + 1;
        three.push_back(clipSegment("clip", {newFrame(seed), newFrame(seed + 1)}));
        if (k != gone) stored.push_back({three.back()->id, {seed, seed + 1}});
      }
      ASSERT_TRUE(a->add(three.data(), 3, nullptr).success);
      ASSERT_TRUE(a->update().success);
      ArchiveSeg* deleted = three[size_t(gone)];
      deleted->ref();
      ASSERT_TRUE(a->remove(deleted).success);
      deleted->unref();
      ASSERT_TRUE(a->update().success);
      ArchiveSeg* added[] = {clipSegment("added", {newFrame(50), newFrame(51)})};
      stored.push_back({added[0]->id, {50, 51}});
      ASSERT_TRUE(a->add(added, 1, nullptr).success) << Archive::status.message.text();
      ASSERT_TRUE(a->update().success) << Archive::status.message.text();
      delete a;
      delete d;
    }
    // Every picture comes back from the tape.
    ASSERT_EQ(stored.size(), 3u);
    expectStoredPictures(stored);
  }
}

// A medium that ends inside a segment: the add fails, and the update after it puts the header
// area right after the last segment written in full, where the failed one began, so every
// clip listed before, and any written in full by the failed add, comes back.
TEST_F(UnixTapeDeviceTest, AnAddEndingAtTheEndOfTheMediumKeepsTheArchiveBefore) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> added;  // the failed add's clips, pictures by seed
    size_t kept;                          // how many of them were written in full
  };
  const Case cases[] = {
      {"the only clip runs off the end", {{3, 4, 5, 6, 9}}, 0},
      {"the second clip runs off the end", {{3}, {4, 5, 6, 9}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Frames of 18 blocks of 512 bytes on 100 blocks: room for the first clip, the header
    // area and part of the added ones.
    videoBytes = 1024;
    ASSERT_EQ(TapeSimCreate(image.c_str(), 0, 100 * 512), 0);
    Stored stored;
    {
      UnixTapeDevice* d = open();
      ASSERT_NE(d, nullptr);
      Archive* a = Archive::format(*d, 64, 48, 3, "t", "", "", 1, nullptr);
      ASSERT_NE(a, nullptr) << Archive::status.message.text();
      ArchiveSeg* one[] = {clipSegment("one", {newFrame(1)})};
      stored.push_back({one[0]->id, {1}});
      ASSERT_TRUE(a->add(one, 1, nullptr).success) << Archive::status.message.text();
      ASSERT_TRUE(a->update().success) << Archive::status.message.text();
      std::vector<ArchiveSeg*> segs;
      for (const auto& seeds : c.added) {
        std::vector<int32_t> frames;
        for (int seed : seeds) frames.push_back(newFrame(seed));
        segs.push_back(clipSegment("added", frames));
        if (segs.size() <= c.kept) stored.push_back({segs.back()->id, seeds});
      }
      for (ArchiveSeg* s : segs) s->ref();
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      const VkStatus st = a->add(segs.data(), int(segs.size()), nullptr);
      testing::internal::GetCapturedStdout();
      testing::internal::GetCapturedStderr();
      EXPECT_FALSE(st.success) << "the end of the medium is a failure";
      EXPECT_EQ(a->getTOC()->nbEntries, int32_t(stored.size()));
      EXPECT_TRUE(a->update().success) << Archive::status.message.text();
      delete a;
      delete d;
      for (ArchiveSeg* s : segs) s->unref();
    }
    expectStoredPictures(stored);
  }
}

}  // namespace
