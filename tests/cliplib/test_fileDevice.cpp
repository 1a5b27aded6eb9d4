#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "archive_roundtrip.h"
#include "cliplib/deviceDataVideo.h"
#include "cliplib/fileDevice.h"
#include "cliplib/slate.h"
#include "device_fixture.h"
#include "tests/support/file_size_limit.h"

namespace {

class FileDeviceTest : public DeviceFixture {
 protected:
  std::string path() const { return dir.path + "/archive"; }
  FileDevice* open() {
    FileDevice* d = FileDevice::open(path().c_str());
    EXPECT_NE(d, nullptr);
    return d;
  }
  static off_t size(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_size : -1;
  }
  static std::vector<uint8_t> contents(const std::string& p) {
    std::vector<uint8_t> b(size_t(std::max<off_t>(size(p), 0)));
    const int fd = ::open(p.c_str(), O_RDONLY);
    EXPECT_EQ(pread(fd, b.data(), b.size(), 0), ssize_t(b.size()));
    close(fd);
    return b;
  }
};

TEST_F(FileDeviceTest, OpeningMakesTheFileAndItsSegmentFileForTheUserAndRefusesLinks) {
  FileDevice* d = open();
  for (const std::string& p : {path(), path() + ".seg"}) {
    struct stat st;
    ASSERT_EQ(lstat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << p;
    EXPECT_EQ(st.st_uid, getuid()) << p;
  }
  EXPECT_EQ(d->getSpeed(), 2);
  delete d;

  // A symbolic link, in place of the file or of its companion, is not followed.
  const std::string target = dir.path + "/elsewhere";
  close(::open(target.c_str(), O_RDWR | O_CREAT, 0600));
  const std::string link = dir.path + "/linked";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(FileDevice::open(link.c_str()), nullptr);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_OPEN);
  const std::string other = dir.path + "/other";
  ASSERT_EQ(symlink(target.c_str(), (other + ".seg").c_str()), 0);
  EXPECT_EQ(FileDevice::open(other.c_str()), nullptr);
  // A directory is no archive file.
  EXPECT_EQ(FileDevice::open(dir.path.c_str()), nullptr);
}

TEST_F(FileDeviceTest, SizesCountBlocksOfTheirBytes) {
  FileDevice* d = open();
  const int32_t saved = FrameByteSize;
  FrameByteSize = 1049760;
  EXPECT_EQ(d->getVideoSegSize(3, ArchivingDevice::VIDEO_ENCODING_DEFAULT), 6151u);
  FrameByteSize = saved;
  EXPECT_EQ(d->getDataSegSize(513), 2u);
  EXPECT_EQ(d->getAudioSegSize(4, 1025, ArchivingDevice::AUDIO_ENCODING_DEFAULT), 3u);
  // Slates take half a video frame each: 3 x 524,880 bytes.
  EXPECT_EQ(d->getSlateSegSize(3), 3076u);
  delete d;
}

TEST_F(FileDeviceTest, FormatEmptiesBothFiles) {
  FileDevice* d = open();
  d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE);
  std::vector<uint8_t> b(2000, 7);
  ASSERT_EQ(d->writeDataSeg(b.data(), 2000), 4u);
  EXPECT_EQ(size(path() + ".seg"), 2000);
  EXPECT_EQ(d->format(0), 0x7FFFFFFEu);
  EXPECT_EQ(size(path()), 0);
  EXPECT_EQ(size(path() + ".seg"), 0);
  delete d;
}

TEST_F(FileDeviceTest, EachPictureIsStoredOnceAndFramesStillInTheStoreAreReused) {
  const int32_t f1 = newFrame(1), f2 = newFrame(2);
  const int32_t frames[3] = {f1, f2, f1};
  FileDevice* d = open();
  d->seek(ArchivingDevice::AREA_SEGMENTS, 10, ArchivingDevice::IO_WRITE);
  DeviceData* data = nullptr;
  const uint32_t two = (2 * uint32_t(FrameByteSize) + 511) / 512;
  EXPECT_EQ(d->writeVideoSeg(frames, 3, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, data), two);
  EXPECT_EQ(data->getNbTable()[2], -1) << "the repeat is not stored again";
  ASSERT_EQ(d->flushSegCache(), 0);
  EXPECT_EQ(size(path() + ".seg"), 10 * 512 + 2 * FrameByteSize);
  EXPECT_EQ(messages().back(), "") << "the progress line is cleared";
  EXPECT_NE(std::find(messages().begin(), messages().end(), "Writing frame 2 of 2."), messages().end());

  // The store still holds both frames: they come back with one more reference each and the
  // grab reads no picture.
  int32_t got[3] = {};
  d->seek(ArchivingDevice::AREA_SEGMENTS, 10, ArchivingDevice::IO_READ);
  d->readVideoSeg(got, 3, data);
  EXPECT_EQ(got[0], f1);
  EXPECT_EQ(got[1], f2);
  EXPECT_EQ(got[2], f1);
  EXPECT_EQ(getFrameRef(f1), 3);
  ASSERT_EQ(d->getSegCacheCount(), 1);
  const DeviceData* listed = d->getSegCache()[0].data;
  EXPECT_EQ(std::vector<int32_t>(listed->getNbTable(), listed->getNbTable() + listed->getNbFrames()),
            (std::vector<int32_t>{-1, -1}));
  messages().clear();
  ASSERT_EQ(d->grabSegCache(), 0);
  EXPECT_EQ(read(f1), picture(1));
  for (int32_t f : got) decFrameRef(f);

  // Once the store has forgotten them, the repeated frame comes back as one new frame with
  // two references, its picture read once.
  for (int32_t f : {f1, f2}) {
    decFrameRef(f);
    resetFrameId(f);
  }
  d->seek(ArchivingDevice::AREA_SEGMENTS, 10, ArchivingDevice::IO_READ);
  d->readVideoSeg(got, 3, data);
  EXPECT_EQ(got[0], got[2]);
  EXPECT_NE(got[0], got[1]);
  EXPECT_EQ(getFrameRef(got[0]), 2);
  ASSERT_EQ(d->grabSegCache(), 0);
  EXPECT_EQ(read(got[0]), picture(1));
  EXPECT_EQ(read(got[1]), picture(2));
  data->unref();
  delete d;
}

// The positions of a read back come from the archive's contents, where two segments may
// name one position: the grab takes each where it is.
TEST_F(FileDeviceTest, SegmentsReadBackAtOnePositionAreEachGrabbed) {
  const int32_t frames[2] = {newFrame(1), newFrame(2)};
  FileDevice* d = open();
  d->seek(ArchivingDevice::AREA_SEGMENTS, 10, ArchivingDevice::IO_WRITE);
  DeviceData* data = nullptr;
  d->writeVideoSeg(frames, 2, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, data);
  ASSERT_EQ(d->flushSegCache(), 0);
  for (int32_t f : frames) {
    decFrameRef(f);
    resetFrameId(f);
  }
  int32_t a[2] = {}, b[2] = {};
  for (int32_t* got : {a, b}) {
    ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 10, ArchivingDevice::IO_READ), 10u);
    ASSERT_NE(d->readVideoSeg(got, 2, data), NO_BLOCK);
  }
  ASSERT_EQ(d->getSegCacheCount(), 2);
  ASSERT_EQ(d->grabSegCache(), 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(a[i], b[i]) << "the second segment shares the frames of the first";
    EXPECT_EQ(read(a[i]), picture(1 + i));
  }
  for (int32_t f : a) decFrameRef(f);
  for (int32_t f : b) decFrameRef(f);
  data->unref();
  delete d;
}

// A segment whose first block is no position (as a damaged contents may say) is not read
// from where the device last was, which holds another segment's pictures.
TEST_F(FileDeviceTest, SegmentsOfFramesAtNoPositionAreNotRead) {
  const int32_t frames[2] = {newFrame(1), newFrame(2)};
  FileDevice* d = open();
  d->seek(ArchivingDevice::AREA_SEGMENTS, 10, ArchivingDevice::IO_WRITE);
  DeviceData* video = nullptr;
  DeviceData* sound = nullptr;
  d->writeVideoSeg(frames, 2, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, video);
  ASSERT_EQ(d->flushSegCache(), 0);
  d->seek(ArchivingDevice::AREA_SEGMENTS, 20, ArchivingDevice::IO_WRITE);
  ASSERT_NE(d->writeAudioSeg(frames, 2, 100, ArchivingDevice::AUDIO_ENCODING_DEFAULT, nullptr, sound), NO_BLOCK);
  for (int32_t f : frames) {
    decFrameRef(f);
    resetFrameId(f);
  }
  const int32_t free = getNbFreeFrames();
  int32_t got[2] = {-5, -5};
  d->seek(ArchivingDevice::AREA_SEGMENTS, 10, ArchivingDevice::IO_READ);
  EXPECT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, NO_BLOCK, ArchivingDevice::IO_READ), 0u);
  EXPECT_EQ(d->readVideoSeg(got, 2, video), NO_BLOCK);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_READ);
  EXPECT_EQ(d->getSegCacheCount(), 0);
  EXPECT_EQ(d->readAudioSeg(got, 2, sound), NO_BLOCK);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_READ);
  EXPECT_EQ(getNbFreeFrames(), free);
  video->unref();
  sound->unref();
  delete d;
}

TEST_F(FileDeviceTest, AnAudioSegmentIsWrittenExactlyWhenItReadsBack) {
  FileDevice* d = open();
  AudioSegmentsReadBackWhatWasWritten(*d, 20);
  delete d;
}

// A slate whose picture cannot be drawn is stored blank, and the write goes on.
TEST_F(FileDeviceTest, ASlateWithoutAPictureIsStoredBlank) {
  videoBytes = 1024;  // slate pictures of 512 bytes
  FileDevice* d = open();
  SlateWithoutPictureStoredBlank(*d);
  delete d;
}

// Slate pictures are half a video frame, here more than a frame buffer of the partition holds:
// they pass through a buffer of their own and come back as the frame they were made of.
TEST_F(FileDeviceTest, SlatePicturesLargerThanAFrameBufferComeBack) {
  ASSERT_GT(SlatePictureBytes(), uint32_t(FrameBufferSize));
  SlateNeighbours.WriteFrame = [](int32_t f, void* b) { WriteFrame(f, b); };
  std::vector<uint8_t> made = buffer(5);
  auto* slate = new Slate(Slate::SLATE_VIDEO);
  slate->setSlateFrame(reinterpret_cast<uint32_t*>(made.data()));
  ASSERT_GE(slate->getSlateFrame(), 0);
  const Slate* list[] = {slate};
  DeviceData* data = CopyingSlateDevData(list, 1);
  FileDevice* d = open();
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_WRITE), 0u);
  ASSERT_NE(d->writeSlateSeg(list, 1), NO_BLOCK);
  ASSERT_EQ(d->flushSegCache(), 0);
  EXPECT_EQ(size(path()), off_t(SlatePictureBytes()));
  Slate* back[1] = {nullptr};
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_READ), 0u);
  ASSERT_NE(d->readSlateSeg(back, 1, data), NO_BLOCK);
  ASSERT_NE(back[0], nullptr);
  ASSERT_GE(back[0]->getSlateFrame(), 0);
  EXPECT_EQ(read(back[0]->getSlateFrame()), picture(5));
  delete back[0];
  delete slate;
  data->unref();
  delete d;
  SlateNeighbours.WriteFrame = nullptr;
}

// A slate's picture takes a frame of its own: with none free, the read fails before it
// meets the store's own error, which the program's handler of a full store raises.
TEST_F(FileDeviceTest, SlatesWithoutFreeFramesFailBeforeTheStoresError) {
  videoBytes = 1024;  // slate pictures of 512 bytes
  FileDevice* d = open();
  std::vector<uint8_t> picture(512, 7);
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_WRITE), 0u);
  ASSERT_NE(d->writeDataSeg(picture.data(), 512), NO_BLOCK);
  SlateReadWithFreeFrames(*d, 0);
  delete d;
}

TEST_F(FileDeviceTest, AFullFrameStoreEndsTheReadBackWithItsFramesReleased) {
  const int32_t frames[3] = {newFrame(1), newFrame(2), newFrame(3)};
  FileDevice* d = open();
  d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE);
  DeviceData* data = nullptr;
  d->writeVideoSeg(frames, 3, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, data);
  ASSERT_EQ(d->flushSegCache(), 0);
  for (int32_t f : frames) {
    decFrameRef(f);
    resetFrameId(f);
  }
  // Two free frames are left for a segment of three.
  std::vector<int32_t> taken;
  while (getNbFreeFrames() > 2) taken.push_back(allocFreeFrame());
  int32_t got[3] = {-5, -5, -5};
  // The program's handler of a full store raises its own error, which must not unwind
  // through the read.
  instFrameRefMapNoFrameHandler(FramesNoFrameHandler);
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(EXPECT_EQ(d->readVideoSeg(got, 3, data), NO_BLOCK));
  testing::internal::GetCapturedStderr();
  instFrameRefMapNoFrameHandler(nullptr);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_READ);
  EXPECT_EQ(getNbFreeFrames(), 2) << "the two frames taken went back";
  EXPECT_EQ(d->getSegCacheCount(), 0);
  for (int32_t f : taken) decFrameRef(f);
  data->unref();
  delete d;
}

TEST_F(FileDeviceTest, AnInterruptedFlushStopsAfterTheFrameAndEmptiesTheCache) {
  const int32_t frames[3] = {newFrame(1), newFrame(2), newFrame(3)};
  FileDevice* d = open();
  d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE);
  DeviceData* data = nullptr;
  d->writeVideoSeg(frames, 3, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, data);
  interruptAfter = 3;  // the check before the loop, then after frames 1 and 2
  EXPECT_EQ(d->flushSegCache(), -1);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_ABORTED);
  EXPECT_EQ(d->getSegCacheCount(), 0);
  EXPECT_EQ(size(path() + ".seg"), 2 * FrameByteSize);
  data->unref();
  delete d;
}

// An update of the header area is written aside: the archive keeps its bytes until the flush
// that ends the update, and an update that fails or never ends leaves it as it was.
TEST_F(FileDeviceTest, AnUpdateOfTheHeaderReachesTheFileOnlyAtItsFlush) {
  auto firstByte = [&] {
    uint8_t b = 0;
    const int fd = ::open(path().c_str(), O_RDONLY);
    EXPECT_EQ(pread(fd, &b, 1, 0), 1);
    close(fd);
    return b;
  };
  auto update = [](FileDevice* d, uint8_t value, uint32_t bytes) {
    std::vector<uint8_t> b(bytes, value);
    ASSERT_EQ(d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_WRITE), 0u);
    ASSERT_EQ(d->writeDataSeg(b.data(), bytes), bytes / FileDevice::Block);
  };
  const std::string stage = path() + FileDevice::StageSuffix;
  FileDevice* d = open();
  update(d, 1, 2048);
  EXPECT_EQ(size(path()), 0);
  ASSERT_EQ(d->flushSegCache(), 0);
  EXPECT_EQ(size(path()), 2048);
  EXPECT_EQ(size(stage), -1);
  struct stat st;
  ASSERT_EQ(stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, getuid());

  // Never flushed: dropped with the device.
  update(d, 2, 1024);
  EXPECT_EQ(size(stage), 1024);
  delete d;
  EXPECT_EQ(size(path()), 2048);
  EXPECT_EQ(firstByte(), 1);
  EXPECT_EQ(size(stage), -1);

  // Pictures that could not be written drop the update with them.
  const int32_t frames[2] = {newFrame(1), newFrame(2)};
  d = open();
  d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE);
  DeviceData* data = nullptr;
  d->writeVideoSeg(frames, 2, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, data);
  update(d, 3, 1024);
  interruptAfter = 2;
  EXPECT_EQ(d->flushSegCache(), -1);
  EXPECT_EQ(firstByte(), 1);
  EXPECT_EQ(size(stage), -1);
  data->unref();

  // The next update, flushed, replaces the archive; the device reads what it wrote.
  update(d, 4, 1024);
  ASSERT_EQ(d->flushSegCache(), 0);
  EXPECT_EQ(size(path()), 1024);
  EXPECT_EQ(firstByte(), 4);
  std::vector<uint8_t> back(1024);
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_READ), 0u);
  ASSERT_EQ(d->readDataSeg(back.data(), 1024), 2u);
  EXPECT_EQ(back[0], 4);

  // A stage that cannot be made (its name taken by a folder) fails the seek, and the writes
  // after it fail too: they never land in the segment file the last seek reached.
  std::vector<uint8_t> pictures(1024, 0x5A);
  ASSERT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE), 0u);
  ASSERT_EQ(d->writeDataSeg(pictures.data(), 1024), 2u);
  const std::vector<uint8_t> segments = contents(path() + ".seg");
  ASSERT_EQ(mkdir(stage.c_str(), 0700), 0);
  std::vector<uint8_t> head(2048, 0x11);
  EXPECT_EQ(d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_WRITE), NO_BLOCK);
  EXPECT_EQ(d->writeDataSeg(head.data(), 2048), NO_BLOCK);
  EXPECT_EQ(contents(path() + ".seg"), segments);
  EXPECT_EQ(firstByte(), 4);
  delete d;
  rmdir(stage.c_str());
}

// An update of an archive that the file system cuts short in its header, its contents or its
// slates leaves no stage behind: a later add, which flushes the device, leaves the archive
// byte for byte as it was, and it still opens.
TEST_F(FileDeviceTest, AnUpdateCutShortIsNotMadeTheArchiveByALaterAdd) {
  struct Case {
    const char* cut;
    off_t limit;  // bytes any file may hold; below 0, counted back from the archive's size
  };
  for (const Case& c : {Case{"header", 1000}, Case{"contents", 2048 + 16}, Case{"slates", -1000}}) {
    SCOPED_TRACE(c.cut);
    FileDevice* d = open();
    ASSERT_NE(d, nullptr);
    Archive* a = Archive::format(*d, 64, 48, 3, "archive", "", "", 0, nullptr);
    ASSERT_NE(a, nullptr) << Archive::status.message.text();
    VideoArchiveSeg* s = clipSegment("clip", {newFrame(1), newFrame(2)});
    auto* slate = new Slate(Slate::SLATE_VIDEO);
    slate->setName("clip");
    s->setSlate(slate);
    ArchiveSeg* list[] = {s};
    ASSERT_TRUE(a->add(list, 1, nullptr).success);
    ASSERT_TRUE(a->update().success);
    const std::vector<uint8_t> good = contents(path());

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit cut = saved;
    cut.rlim_cur = rlim_t(c.limit >= 0 ? c.limit : off_t(good.size()) + c.limit);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
    const VkStatus st = a->update();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_FALSE(st.success);
    EXPECT_EQ(size(path() + FileDevice::StageSuffix), -1) << "the stage is dropped";

    EXPECT_TRUE(a->add(nullptr, 0, nullptr).success);
    EXPECT_EQ(contents(path()), good);
    FileDevice* again = open();
    Archive* reopened = Archive::open(*again, 64, 48, 3, 1);
    EXPECT_NE(reopened, nullptr) << Archive::status.message.text();
    delete reopened;
    delete again;
    EXPECT_TRUE(a->update().success) << "a later update writes everything again";
    delete a;
    delete d;
  }
}

TEST_F(FileDeviceTest, TheRoomCheckAlwaysLeavesTwoMegabytesFree) {
  struct Case {
    uint64_t fragment, available;
    uint32_t blocks;
    bool room;
  } cases[] = {
      // 4 KB fragments: 512 of them are the reserve, 1 more the rounding.
      {4096, 514, 0, true},     {4096, 514, 7, true},  {4096, 514, 8, false}, {4096, 513, 1, false},
      {4096, 600, 688, true},   {4096, 600, 696, false},
      // 1 KB fragments: 2,048 the reserve.
      {1024, 2051, 2, true},    {1024, 2051, 4, false},
      // 64 KB fragments: 32 the reserve.
      {65536, 34, 127, true},   {65536, 34, 128, false}, {65536, 10, 0, false},
      {0, 1000000, 1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileDevice::roomFor(c.fragment, c.available, c.blocks), c.room)
        << c.fragment << " " << c.available << " " << c.blocks;

  // Blocks inside the segment file need no room; the header area is never checked.
  FileDevice* d = open();
  d->seek(ArchivingDevice::AREA_SEGMENTS, 0, ArchivingDevice::IO_WRITE);
  std::vector<uint8_t> b(4096, 1);
  ASSERT_EQ(d->writeDataSeg(b.data(), 4096), 8u);
  d->seek(ArchivingDevice::AREA_SEGMENTS, 2, ArchivingDevice::IO_WRITE);
  EXPECT_EQ(d->notEnoughSpace(6), 0u);
  d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_WRITE);
  EXPECT_EQ(d->notEnoughSpace(0x7FFFFFF0u), 0u);
  d->seek(ArchivingDevice::AREA_SEGMENTS, 8, ArchivingDevice::IO_WRITE);
  EXPECT_EQ(d->notEnoughSpace(0x7FFFFFF0u), NO_BLOCK) << "a terabyte does not fit";
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_SPACE);
  EXPECT_EQ(messages().back(), "No more disk space to write the segment.");
  delete d;
}

TEST_F(FileDeviceTest, AnArchiveOfTwoClipsComesBackWithTheSamePictures) {
  ArchiveRoundTrip([this]() -> ArchivingDevice* { return FileDevice::open(path().c_str()); });
}

// A load of two archived clips with room in the store for the first only stops at the second:
// the first stays loaded with its own pictures, nothing is left queued on the device, and a
// later save to the archive leaves the first clip's archived pictures as they were.
TEST_F(FileDeviceTest, ALoadStoppedByAFullStoreKeepsTheClipsBeforeAndTheArchiveIntact) {
  const std::vector<int32_t> a = {newFrame(1), newFrame(2), newFrame(3)};
  const std::vector<int32_t> b = {newFrame(4), newFrame(5), newFrame(6)};
  PbUId ida, idb;
  {
    FileDevice* d = open();
    Archive* arc = Archive::format(*d, 64, 48, 3, "Two clips", "", "", 100, nullptr);
    ASSERT_NE(arc, nullptr) << Archive::status.message.text();
    VideoArchiveSeg* sa = clipSegment("a", a);
    VideoArchiveSeg* sb = clipSegment("b", b);
    ida = sa->id;
    idb = sb->id;
    ASSERT_TRUE(arc->add(std::vector<ArchiveSeg*>{sa, sb}.data(), 2, nullptr).success);
    ASSERT_TRUE(arc->update().success);
    delete arc;
    delete d;
  }
  for (const std::vector<int32_t>* clip : {&a, &b})
    for (int32_t f : *clip) {
      while (getFrameRef(f) > 0) decFrameRef(f);
      resetFrameId(f);
    }
  FileDevice* d = open();
  Archive* arc = Archive::open(*d, 64, 48, 3, 1);
  ASSERT_NE(arc, nullptr) << Archive::status.message.text();
  auto* ra = dynamic_cast<VideoArchiveSeg*>(arc->getTOC()->getSegment(ida));
  auto* rb = dynamic_cast<VideoArchiveSeg*>(arc->getTOC()->getSegment(idb));
  ASSERT_TRUE(ra && rb);
  // Four frames are left free, each showing a picture of neither clip.
  std::vector<int32_t> taken;
  while (getNbFreeFrames() > 4) taken.push_back(allocFreeFrame());
  std::vector<int32_t> left;
  while (getNbFreeFrames() > 0) left.push_back(allocFreeFrame());
  for (int32_t f : left) {
    WriteFrame(f, buffer(99).data());
    decFrameRef(f);
  }
  ArchiveSeg* loads[] = {ra, rb};
  const VkStatus st = arc->load(loads, 2, nullptr);
  EXPECT_FALSE(st.success);
  EXPECT_STREQ(st.message.text(), "ERROR LOADING VIDEO SEGMENT.");
  EXPECT_EQ(rb->frames, nullptr);
  ASSERT_NE(ra->frames, nullptr) << "the clip before the failed one stays loaded";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read(ra->frames[i]), picture(i + 1)) << "loaded frame " << i;
  EXPECT_EQ(d->getSegCacheCount(), 0) << "no read is left queued";
  EXPECT_EQ(getNbFreeFrames(), 1);
  for (int32_t f : taken) decFrameRef(f);

  // One more clip saved to the archive, then the first read back from the file.
  VideoArchiveSeg* sc = clipSegment("c", {newFrame(7)});
  ASSERT_TRUE(arc->add(std::vector<ArchiveSeg*>{sc}.data(), 1, nullptr).success) << Archive::status.message.text();
  ASSERT_TRUE(arc->update().success);
  delete arc;
  delete d;
  for (int32_t f = FramesDataFrames; f < FramesTotal; ++f) {
    while (getFrameRef(f) > 0) decFrameRef(f);
    resetFrameId(f);
  }
  d = open();
  arc = Archive::open(*d, 64, 48, 3, 1);
  ASSERT_NE(arc, nullptr) << Archive::status.message.text();
  ra = dynamic_cast<VideoArchiveSeg*>(arc->getTOC()->getSegment(ida));
  ASSERT_NE(ra, nullptr);
  ArchiveSeg* first[] = {ra};
  ASSERT_TRUE(arc->load(first, 1, nullptr).success) << Archive::status.message.text();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read(ra->frames[i]), picture(i + 1)) << "archived frame " << i;
  delete arc;
  delete d;
}

// A clip removed and another saved in a session whose header never reaches the file: the
// file still lists the removed clip, so the new pictures must not go into its blocks. Once
// an update has written the removal, the blocks are free for the next save.
TEST_F(FileDeviceTest, AClipRemovedKeepsItsPicturesUntilAnUpdateHasWrittenTheRemoval) {
  auto forgetStore = [] {
    for (int32_t f = FramesDataFrames; f < FramesTotal; ++f) {
      while (getFrameRef(f) > 0) decFrameRef(f);
      resetFrameId(f);
    }
  };
  for (const bool updateFails : {false, true}) {
    SCOPED_TRACE(updateFails ? "the update fails for want of disk" : "the session ends without an update");
    PbUId sid;
    uint32_t sFirst = NO_BLOCK;
    {
      FileDevice* d = open();
      ASSERT_NE(d, nullptr);
      Archive* a = Archive::format(*d, 64, 48, 3, "f", "", "", 0, nullptr);
      ASSERT_NE(a, nullptr) << Archive::status.message.text();
      ArchiveSeg* s[] = {clipSegment("S", {newFrame(1), newFrame(2)})};
      sid = s[0]->id;
      ASSERT_TRUE(a->add(s, 1, nullptr).success);
      ASSERT_TRUE(a->update().success);
      sFirst = s[0]->firstBlock;
      s[0]->ref();
      ASSERT_TRUE(a->remove(s[0]).success);
      s[0]->unref();
      ArchiveSeg* t[] = {clipSegment("T", {newFrame(7), newFrame(8)})};
      ASSERT_TRUE(a->add(t, 1, nullptr).success) << Archive::status.message.text();
      EXPECT_NE(t[0]->firstBlock, sFirst) << "T is not written over S";
      if (updateFails) {
        FileSizeLimit full(1000);
        EXPECT_FALSE(a->update().success);
      }
      delete a;
      delete d;
    }
    forgetStore();
    FileDevice* d = open();
    Archive* a = Archive::open(*d, 64, 48, 3, 1);
    ASSERT_NE(a, nullptr) << Archive::status.message.text();
    auto* s = dynamic_cast<VideoArchiveSeg*>(a->getTOC()->getSegment(sid));
    ASSERT_NE(s, nullptr) << "the file still lists S";
    ArchiveSeg* loads[] = {s};
    ASSERT_TRUE(a->load(loads, 1, nullptr).success) << Archive::status.message.text();
    ASSERT_EQ(s->nbFrames, 2);
    EXPECT_EQ(read(s->frames[0]), picture(1));
    EXPECT_EQ(read(s->frames[1]), picture(2));

    s->ref();
    ASSERT_TRUE(a->remove(s).success);
    s->unref();
    ASSERT_TRUE(a->update().success);
    ArchiveSeg* u[] = {clipSegment("U", {newFrame(9)})};
    ASSERT_TRUE(a->add(u, 1, nullptr).success) << Archive::status.message.text();
    EXPECT_EQ(u[0]->firstBlock, sFirst) << "written, the removal frees S's blocks";
    delete a;
    delete d;
    forgetStore();
  }
}

}  // namespace
