#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive_roundtrip.h"
#include "cliplib/archive.h"
#include "cliplib/clipLibDevice.h"
#include "cliplib/deviceDataVideo.h"
#include "cliplib/slate.h"
#include "device_fixture.h"
#include "model/clip_desktop.h"
#include "tests/support/file_size_limit.h"
#include "zevezazave/frameRefMapSA.h"

namespace {

class ClipLibDeviceTest : public DeviceFixture {
 protected:
  std::string path() const { return clips + "/Test.library"; }
  ClipLibDevice* open(int shield = 0) {
    ClipLibDevice* d = ClipLibDevice::open(path().c_str(), 1, refMap(), shield);
    EXPECT_NE(d, nullptr);
    return d;
  }
  off_t fileSize() const {
    struct stat st;
    return stat(path().c_str(), &st) == 0 ? st.st_size : -1;
  }
  static std::vector<uint8_t> segment(uint32_t n, uint8_t seed) {
    std::vector<uint8_t> b(n);
    for (uint32_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 3);
    return b;
  }
};

// A library is the user's own regular file: a link in its place, or a directory, is refused
// and what the link leads to is left as it was.
TEST_F(ClipLibDeviceTest, OpeningMakesTheUsersFileAndRefusesLinks) {
  delete open();
  struct stat st;
  ASSERT_EQ(lstat(path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, getuid());

  const std::string target = clips + "/elsewhere";
  const int fd = ::open(target.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string link = clips + "/Linked.library";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  for (int create : {0, 1}) {
    EXPECT_EQ(ClipLibDevice::open(link.c_str(), create, nullptr, 0), nullptr) << create;
    EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_OPEN);
  }
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(ClipLibDevice::open(clips.c_str(), 0, nullptr, 0), nullptr);
}

// The name of a library or temporary made to lead to another file once the device has opened
// it (a second link in its place): no update, in place or through a copy, writes that other
// file; one in place fails instead.
TEST_F(ClipLibDeviceTest, AnUpdateNeverWritesAnotherFileTheNameLeadsToLater) {
  const std::string outside = clips + "/outside";
  const std::string kept(3000, 'K');
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "through a copy");
    unlink(path().c_str());
    ClipLibDevice* d = open();
    ASSERT_NE(d, nullptr);
    d->setUpdatesInPlace(inPlace);
    {
      const int fd = ::open(outside.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
      ASSERT_EQ(::write(fd, kept.data(), kept.size()), ssize_t(kept.size()));
      close(fd);
    }
    ASSERT_EQ(unlink(path().c_str()), 0);
    ASSERT_EQ(link(outside.c_str(), path().c_str()), 0);
    std::vector<uint8_t> seg = segment(900, 7);
    d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_WRITE);
    const uint32_t wrote = d->writeDataSeg(seg.data(), uint32_t(seg.size()));
    if (inPlace) {
      EXPECT_EQ(wrote, NO_BLOCK);
    }
    d->endAtWritten();
    d->flushSegCache();
    delete d;
    std::string now(kept.size() + 1, '\0');
    const int fd = ::open(outside.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    now.resize(size_t(std::max<ssize_t>(0, ::read(fd, now.data(), now.size()))));
    close(fd);
    EXPECT_EQ(now, kept);
  }
}

TEST_F(ClipLibDeviceTest, DataSegmentsTakeWholeBlocksAndTheFileGrowsWithThem) {
  ClipLibDevice* d = open();
  EXPECT_EQ(d->getSpeed(), 3);
  EXPECT_EQ(d->seek(ArchivingDevice::AREA_HEADER, 3, ArchivingDevice::IO_WRITE), 3u);
  auto a = segment(513, 1);
  EXPECT_EQ(d->writeDataSeg(a.data(), 513), 2u) << "513 bytes fill blocks 3 and 4";
  EXPECT_EQ(d->getCurPos(), 5u);
  auto b = segment(100, 9);
  EXPECT_EQ(d->writeDataSeg(b.data(), 100), 1u);
  ASSERT_EQ(d->flushSegCache(), 0);
  // The second segment starts at byte 2,560, block 5.
  std::vector<uint8_t> file(static_cast<size_t>(fileSize()));
  const int fd = ::open(path().c_str(), O_RDONLY);
  ASSERT_EQ(::read(fd, file.data(), file.size()), ssize_t(file.size()));
  close(fd);
  ASSERT_EQ(file.size(), 2560u + 100u);
  EXPECT_EQ(0, memcmp(file.data() + 1536, a.data(), 513));
  EXPECT_EQ(0, memcmp(file.data() + 2560, b.data(), 100));

  // Both read back with their trailers checked (the first read of the header area fixes the
  // trailer version).
  std::vector<uint8_t> back(513);
  d->seek(ArchivingDevice::AREA_HEADER, 3, ArchivingDevice::IO_READ);
  EXPECT_EQ(d->readDataSeg(back.data(), 513), 2u);
  EXPECT_EQ(back, a);
  std::vector<uint8_t> back2(100);
  EXPECT_EQ(d->readDataSeg(back2.data(), 100), 1u);
  EXPECT_EQ(back2, b);

  // A write at block 3,000 of a 1 MB file grows it.
  ASSERT_EQ(truncate(path().c_str(), 1 << 20), 0);
  d->seek(ArchivingDevice::AREA_HEADER, 3000, ArchivingDevice::IO_WRITE);
  auto c = segment(700, 5);
  EXPECT_EQ(d->writeDataSeg(c.data(), 700), 2u);
  ASSERT_EQ(d->flushSegCache(), 0);
  EXPECT_EQ(fileSize(), off_t(3000) * 512 + 700);
  d->seek(ArchivingDevice::AREA_HEADER, 3000, ArchivingDevice::IO_READ);
  std::vector<uint8_t> back3(700);
  EXPECT_EQ(d->readDataSeg(back3.data(), 700), 2u);
  EXPECT_EQ(back3, c);

  // A segment that ends past the end of the file is not read, and the position stays.
  d->seek(ArchivingDevice::AREA_HEADER, 3001, ArchivingDevice::IO_READ);
  EXPECT_EQ(d->readDataSeg(back3.data(), 700), NO_BLOCK);
  EXPECT_EQ(ArchivingDevice::error, ArchivingDevice::ERROR_READ);
  EXPECT_EQ(d->getCurPos(), 3001u);

  // The segment area has no extent: seeking it changes nothing.
  EXPECT_EQ(d->seek(ArchivingDevice::AREA_SEGMENTS, 40, ArchivingDevice::IO_WRITE), 0u);
  EXPECT_EQ(d->getCurArea(), ArchivingDevice::AREA_HEADER);
  EXPECT_EQ(d->getCurPos(), 3001u);
  delete d;
}

TEST_F(ClipLibDeviceTest, AnUpdateReplacesTheLibraryOnlyAtItsFlush) {
  ClipLibDevice* d = open();
  d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_WRITE);
  auto a = segment(600, 1);
  d->writeDataSeg(a.data(), 600);
  ASSERT_EQ(d->flushSegCache(), 0);
  const off_t before = fileSize();

  d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_WRITE);
  auto b = segment(2000, 7);
  d->writeDataSeg(b.data(), 2000);
  EXPECT_TRUE(d->updatePending());
  EXPECT_EQ(fileSize(), before) << "the library is untouched while the update runs";
  struct stat st;
  ASSERT_EQ(stat((path() + ".update").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The update reads what it wrote.
  std::vector<uint8_t> back(2000);
  d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_READ);
  EXPECT_EQ(d->readDataSeg(back.data(), 2000), 4u);
  EXPECT_EQ(back, b);
  // Closed without its flush, the update is dropped and the library stays as it was.
  delete d;
  EXPECT_EQ(fileSize(), before);
  EXPECT_NE(stat((path() + ".update").c_str(), &st), 0);
}

// A temporary file's device writes its updates into the file itself; what it wrote is the file
// all the same, read back through the device, and no update file is ever made.
TEST_F(ClipLibDeviceTest, AnUpdateInPlaceStillBecomesTheLibraryAtItsFlush) {
  ClipLibDevice* d = open();
  d->setUpdatesInPlace(true);
  for (uint8_t seed : {uint8_t(1), uint8_t(7)}) {
    d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_WRITE);
    auto a = segment(900, seed);
    d->writeDataSeg(a.data(), 900);
    struct stat pending;
    EXPECT_NE(stat((path() + ".update").c_str(), &pending), 0) << seed;
    std::vector<uint8_t> back(900);
    d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_READ);
    EXPECT_EQ(d->readDataSeg(back.data(), 900), 2u);
    EXPECT_EQ(back, a);
    ASSERT_EQ(d->flushSegCache(), 0);
    EXPECT_FALSE(d->updatePending());
    std::vector<uint8_t> file(900);
    const int fd = ::open(path().c_str(), O_RDONLY);
    ASSERT_EQ(::read(fd, file.data(), file.size()), 900);
    close(fd);
    EXPECT_EQ(file, a);
    struct stat st;
    EXPECT_NE(stat((path() + ".update").c_str(), &st), 0);
  }
  delete d;
}

// An older file reused as a temporary holds only what the device wrote into it: its older
// bytes past the last write cannot be read, and it is cut to the end of that write (a file
// already no longer is left as it is).
TEST_F(ClipLibDeviceTest, AReusedTemporaryEndsWhereItsWritesEnd) {
  {
    const int fd = ::open(path().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    const std::vector<uint8_t> old(5000, 0);  // reads as a segment without a checksum
    ASSERT_EQ(::write(fd, old.data(), old.size()), 5000);
    close(fd);
  }
  ClipLibDevice* d = open();
  d->setUpdatesInPlace(true);
  std::vector<uint8_t> back(700);
  d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_READ);
  EXPECT_EQ(d->readDataSeg(back.data(), 700), NO_BLOCK) << "nothing written yet";
  auto a = segment(900, 5);
  d->seek(ArchivingDevice::AREA_HEADER, 2, ArchivingDevice::IO_WRITE);
  ASSERT_EQ(d->writeDataSeg(a.data(), 900), 2u);
  d->seek(ArchivingDevice::AREA_HEADER, 6, ArchivingDevice::IO_READ);
  EXPECT_EQ(d->readDataSeg(back.data(), 700), NO_BLOCK) << "past the write: older bytes";
  EXPECT_EQ(fileSize(), 5000);
  ASSERT_TRUE(d->endAtWritten());
  EXPECT_EQ(fileSize(), 2 * 512 + 900);
  ASSERT_TRUE(d->endAtWritten());
  EXPECT_EQ(fileSize(), 2 * 512 + 900);
  std::vector<uint8_t> whole(900);
  d->seek(ArchivingDevice::AREA_HEADER, 2, ArchivingDevice::IO_READ);
  EXPECT_EQ(d->readDataSeg(whole.data(), 900), 2u);
  EXPECT_EQ(whole, a);
  delete d;
}

// A large segment written into a temporary in place reaches the file whole, checksum and all,
// whether a part of it went to the file ahead of it, a part offered for another place was
// made void by it, or none went ahead.
TEST_F(ClipLibDeviceTest, ALargeSegmentInPlaceIsWholeWhateverWentAhead) {
  constexpr uint32_t Bytes = 200000;
  struct Case {
    const char* name;
    uint32_t position, offset, bytes;  // the part offered ahead (no bytes: none)
    bool garbage;                      // bytes other than the segment's
  };
  const Case cases[] = {
      {"none ahead", 0, 0, 0, false},
      {"most of it ahead", 2, 8, Bytes - 100, false},
      {"ahead to just before the trailer", 2, 0, Bytes - 4, false},
      {"ahead for a place it covers", 40, 0, 70000, true},
  };
  for (const Case& c : cases) {
    ClipLibDevice* d = open();
    d->setUpdatesInPlace(true);
    const auto a = segment(Bytes, 9);
    if (c.bytes) {
      const auto ahead = c.garbage ? segment(c.bytes, 77) : a;
      d->writeDataSegAhead(c.position, c.offset, ahead.data() + (c.garbage ? 0 : c.offset), c.bytes);
    }
    d->seek(ArchivingDevice::AREA_HEADER, 2, ArchivingDevice::IO_WRITE);
    auto written = a;
    ASSERT_EQ(d->writeDataSeg(written.data(), Bytes), (Bytes + 511) / 512) << c.name;
    std::vector<uint8_t> back(Bytes);
    d->seek(ArchivingDevice::AREA_HEADER, 2, ArchivingDevice::IO_READ);
    EXPECT_EQ(d->readDataSeg(back.data(), Bytes), (Bytes + 511) / 512) << c.name << ": checksum";
    EXPECT_EQ(back, written) << c.name;
    EXPECT_TRUE(std::equal(a.begin(), a.end() - 4, back.begin())) << c.name;
    ASSERT_TRUE(d->endAtWritten());
    EXPECT_EQ(fileSize(), 2 * 512 + off_t(Bytes)) << c.name;
    delete d;
    unlink(path().c_str());
  }
}

// A library's update takes nothing ahead: it may yet fail before its header is written, and
// its copy would then hold a part of it.
TEST_F(ClipLibDeviceTest, ALibraryUpdateWritesNothingAhead) {
  ClipLibDevice* d = open();
  d->seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_WRITE);
  auto a = segment(900, 3);
  d->writeDataSeg(a.data(), 900);
  ASSERT_EQ(d->flushSegCache(), 0);
  const off_t before = fileSize();
  const auto ahead = segment(100000, 5);
  d->writeDataSegAhead(2, 0, ahead.data(), uint32_t(ahead.size()));
  EXPECT_FALSE(d->updatePending());
  struct stat st;
  EXPECT_NE(stat((path() + ".update").c_str(), &st), 0);
  EXPECT_EQ(fileSize(), before);
  delete d;
}

// An update of a library that the file system cuts short, while the library is copied into
// the update file or while the grown contents are written, leaves no update file behind: a
// later add, which flushes the device, leaves the library byte for byte as it was.
TEST_F(ClipLibDeviceTest, AnUpdateCutShortIsNotMadeTheLibraryByALaterAdd) {
  auto bytes = [this] {
    std::vector<uint8_t> b(size_t(std::max<off_t>(fileSize(), 0)));
    const int fd = ::open(path().c_str(), O_RDONLY);
    EXPECT_EQ(pread(fd, b.data(), b.size(), 0), ssize_t(b.size()));
    close(fd);
    return b;
  };
  struct Case {
    const char* cut;
    off_t limit;  // bytes any file may hold, counted from the library's size
  };
  for (const Case& c : {Case{"the copy", -1}, Case{"the contents", 1}}) {
    SCOPED_TRACE(c.cut);
    unlink(path().c_str());
    ClipLibDevice* d = open();
    ASSERT_NE(d, nullptr);
    Archive* a = Archive::format(*d, 64, 48, 3, "Lib", "", "", 0, nullptr);
    ASSERT_NE(a, nullptr) << Archive::status.message.text();
    ArchiveSeg* first[] = {clipSegment("a", {newFrame(1), newFrame(2)})};
    ASSERT_TRUE(a->add(first, 1, nullptr).success);
    ASSERT_TRUE(a->update().success);
    const std::vector<uint8_t> good = bytes();
    // The contents grow past the library's end.
    ArchiveSeg* second[] = {clipSegment("b", {newFrame(3), newFrame(4)})};
    ASSERT_TRUE(a->add(second, 1, nullptr).success);

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit cut = saved;
    cut.rlim_cur = rlim_t(off_t(good.size()) + c.limit);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
    const VkStatus st = a->update();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_FALSE(st.success);
    EXPECT_FALSE(d->updatePending());
    struct stat left;
    EXPECT_NE(stat((path() + ClipLibDevice::UpdateSuffix).c_str(), &left), 0) << "the update file is removed";

    EXPECT_TRUE(a->add(nullptr, 0, nullptr).success);
    EXPECT_EQ(bytes(), good);
    ClipLibDevice* again = ClipLibDevice::open(path().c_str(), 0, nullptr, 0);
    ASSERT_NE(again, nullptr);
    Archive* reopened = Archive::open(*again, 0, 0, 0, 0);
    EXPECT_NE(reopened, nullptr) << Archive::status.message.text();
    delete reopened;
    delete again;
    EXPECT_TRUE(a->update().success) << "a later update writes everything again";
    delete a;
    delete d;
  }
}

TEST_F(ClipLibDeviceTest, CountingAndShieldModesProtectTheSegmentsFrames) {
  FrameRefMapSA* map = refMap();
  const int32_t f1 = newFrame(1), f2 = newFrame(2);
  const int32_t frames[2] = {f1, f2};
  {
    ClipLibDevice* d = open(0);
    DeviceData* data = nullptr;
    EXPECT_EQ(d->writeVideoSeg(frames, 2, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, data), 0u);
    EXPECT_EQ(map->getRef(f1), 2);
    EXPECT_EQ(map->getRef(f2), 2);
    // A read gives the caller a reference of its own.
    int32_t got[2] = {};
    EXPECT_EQ(d->readVideoSeg(got, 2, data), 0u);
    EXPECT_EQ(got[0], f1);
    EXPECT_EQ(got[1], f2);
    EXPECT_EQ(map->getRef(f1), 3);
    decFrameRef(f1);
    decFrameRef(f2);
    d->wipeSeg(0, data);
    EXPECT_EQ(map->getRef(f1), 1) << "store and wipe leave the count as it was";
    EXPECT_EQ(map->getRef(f2), 1);
    data->unref();
    delete d;
  }
  {
    ClipLibDevice* d = open(1);
    DeviceData* data = nullptr;
    d->writeVideoSeg(frames, 2, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, data);
    EXPECT_EQ(map->getRef(f1), 1) << "shield mode counts nothing";
    d->wipeSeg(0, data);
    // Shielded frames stay out of the free pool when their last reference goes.
    const int32_t freeBefore = map->getNbFreeFrames();
    decFrameRef(f1);
    decFrameRef(f2);
    EXPECT_EQ(map->getNbFreeFrames(), freeBefore) << "the wipe kept the shields";
    data->unref();
    delete d;
    map->unshieldAll();
  }
}

// A clip stored in a library holds a reference on each of its frames at once, but the file
// lists it only once an update reaches its flush. Closed before then (no update, or one the
// file system cut short) the library lets the frames go; a failed update keeps them for the
// next one, and a clip the file lists keeps them past the close.
TEST_F(ClipLibDeviceTest, ClosingLetsGoOfTheFramesOfClipsTheFileDoesNotList) {
  struct Case {
    const char* name;
    bool failedUpdate;
    bool update;         // a successful update after it
    int32_t refsClosed;  // each frame's count once the library is closed (the test holds 1)
  };
  const Case cases[] = {
      {"never written, closed", false, false, 1},
      {"write failed, closed", true, false, 1},
      {"written, closed", false, true, 2},
      {"write failed, written again, closed", true, true, 2},
  };
  FrameRefMapSA* map = refMap();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(path().c_str());
    ClipLibDevice* d = open();
    ASSERT_NE(d, nullptr);
    Archive* a = Archive::format(*d, 64, 48, 3, "Lib", "", "", 0, nullptr);
    ASSERT_NE(a, nullptr) << Archive::status.message.text();
    ASSERT_TRUE(a->update().success);
    const std::vector<int32_t> frames = {newFrame(1), newFrame(2)};
    ArchiveSeg* clip[] = {clipSegment("a", frames)};
    // The test's reference, the segment's, and once stored the library's.
    ASSERT_TRUE(a->add(clip, 1, nullptr).success);
    for (int32_t f : frames) EXPECT_EQ(map->getRef(f), 3) << "stored";
    if (c.failedUpdate) {
      {
        FileSizeLimit full(1024);
        ASSERT_FALSE(a->update().success);
      }
      for (int32_t f : frames) EXPECT_EQ(map->getRef(f), 3) << "a later update still writes the clip";
    }
    if (c.update) {
      ASSERT_TRUE(a->update().success) << Archive::status.message.text();
    }
    delete a;
    delete d;
    for (int32_t f : frames) {
      EXPECT_EQ(map->getRef(f), c.refsClosed) << "frame " << f;
      while (map->getRef(f) > 0) decFrameRef(f);
    }
  }
}

TEST_F(ClipLibDeviceTest, FrameNumbersOutsideThePicturesOfThePartitionAreSkipped) {
  FrameRefMapSA* map = refMap();
  const int32_t good = newFrame(3);
  const int32_t frames[4] = {good, 5, FramesTotal, -7};
  ClipLibDevice* d = open(0);
  DeviceData* data = nullptr;
  testing::internal::CaptureStderr();
  d->writeVideoSeg(frames, 4, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, data);
  int32_t got[4] = {};
  d->readVideoSeg(got, 4, data);
  d->wipeSeg(0, data);
  d->wipeSeg(0, data);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("frame 5 is not a picture frame"), std::string::npos) << err;
  EXPECT_NE(err.find("frame -7 is not"), std::string::npos) << err;
  EXPECT_EQ(map->getRef(good), 1);
  EXPECT_EQ(map->getRef(5), 1) << "a data frame keeps its fixed count";
  // A device data whose count disagrees with the request is refused.
  EXPECT_EQ(d->readVideoSeg(got, 3, data), NO_BLOCK);
  data->unref();
  delete d;
}

// A read hands back the black frame for every stored number that is no frame of the
// partition, so the clip keeps its length and never reads a frame it cannot have; the black
// frames themselves come back as they are and are never reported. The stored table and the
// picture frame's references are as without them.
TEST_F(ClipLibDeviceTest, ReadingGivesBlackForNumbersThatAreNoFrameOfThePartition) {
  FrameRefMapSA* map = refMap();
  const int32_t good = newFrame(3);
  struct Case {
    std::vector<int32_t> stored, read;
    std::vector<int32_t> reported;
  };
  const Case cases[] = {
      {{good, 5, FramesTotal, -7}, {good, FrameBlack, FrameBlack, FrameBlack}, {5, FramesTotal, -7}},
      {{good, FrameBlack, FrameBlackSecond, 5}, {good, FrameBlack, FrameBlackSecond, FrameBlack}, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.stored));
    const int32_t n = int32_t(c.stored.size());
    ClipLibDevice* d = open(0);
    DeviceData* data = nullptr;
    testing::internal::CaptureStderr();
    d->writeVideoSeg(c.stored.data(), n, ArchivingDevice::VIDEO_ENCODING_DEFAULT, nullptr, data);
    std::vector<int32_t> got(size_t(n), 0);
    EXPECT_EQ(d->readVideoSeg(got.data(), n, data), 0u);
    EXPECT_EQ(got, c.read);
    EXPECT_EQ(std::vector<int32_t>(data->getNbTable(), data->getNbTable() + n), c.stored);
    EXPECT_EQ(map->getRef(good), 3) << "the frame, the segment and the read";
    decFrameRef(good);
    d->wipeSeg(0, data);
    const std::string err = testing::internal::GetCapturedStderr();
    for (int32_t f : {-7, 5, FrameBlack, FrameBlackSecond, FramesTotal}) {
      const bool named = err.find("frame " + std::to_string(f) + " is not a picture frame") != std::string::npos;
      const bool stored = std::count(c.reported.begin(), c.reported.end(), f) > 0;
      EXPECT_EQ(named, stored) << "frame " << f << ":\n" << err;
    }
    EXPECT_EQ(map->getRef(good), 1);
    data->unref();
    delete d;
  }
}

// A slate's frames are the catalogue's pictures: those that are no frames of the partition read
// back as the black frame, as a clip's do.
TEST_F(ClipLibDeviceTest, SlateFramesThatAreNoFrameOfThePartitionReadBackBlack) {
  ClipLibDevice* d = open(0);
  Slate video(Slate::SLATE_VIDEO);
  const int32_t frames[4] = {12, FramesTotal + 5, FrameBlackSecond, -3};
  video.setFrameNbs(frames, 4);
  const Slate* slates[1] = {&video};
  DeviceData* data = nullptr;
  ASSERT_EQ(d->getSlateSegDevData(slates, 1, data), 0u);
  Slate* back[1] = {};
  testing::internal::CaptureStderr();
  EXPECT_EQ(d->readSlateSeg(back, 1, data), 0u);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(back[0]->getNbFrames(), 4);
  EXPECT_EQ(std::vector<int32_t>(back[0]->getFrameNbs(), back[0]->getFrameNbs() + 4),
            (std::vector<int32_t>{12, FrameBlack, FrameBlackSecond, FrameBlack}));
  delete back[0];
  data->unref();
  delete d;
}

TEST_F(ClipLibDeviceTest, SlatesAreKeptInTheirDeviceDataOnly) {
  ClipLibDevice* d = open(0);
  Slate video(Slate::SLATE_VIDEO), audio(Slate::SLATE_AUDIO);
  const int32_t frames[3] = {12, 13, 14};
  video.setFrameNbs(frames, 3);
  video.setProxyIndex(2);
  const Slate* slates[2] = {&video, &audio};
  DeviceData* data = nullptr;
  EXPECT_EQ(d->getSlateSegDevData(slates, 2, data), 0u);
  EXPECT_EQ(d->writeSlateSeg(slates, 2), 0u);
  Slate* back[2] = {};
  EXPECT_EQ(d->readSlateSeg(back, 2, data), 0u);
  ASSERT_EQ(back[0]->getType(), Slate::SLATE_VIDEO);
  ASSERT_EQ(back[0]->getNbFrames(), 3);
  EXPECT_EQ(back[0]->getFrameNbs()[2], 14);
  EXPECT_EQ(back[0]->getProxyIndex(), 2);
  EXPECT_EQ(back[1]->getType(), Slate::SLATE_EMPTY);
  delete back[0];
  delete back[1];
  data->unref();
  delete d;
}

// A library being updated over and over is killed at random moments: whatever the moment,
// the library on the disk opens. The child tells each update's start through a pipe; the
// parent waits for a random one of them and kills after a random spin, so every round kills
// inside the updates whatever the machine's speed (the child waits to be killed after its last).
TEST_F(ClipLibDeviceTest, AKillDuringUpdatesAlwaysLeavesALibraryThatOpens) {
  {
    ClipLibDevice* d = open(0);
    Archive* a = Archive::format(*d, 64, 48, 3, "Test", "", "", 0, nullptr);
    ASSERT_NE(a, nullptr) << Archive::status.message.text();
    delete a;
    delete d;
  }
  std::mt19937 random(46);
  constexpr int Updates = 50;
  for (int round = 0; round < 8; ++round) {
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(started[0]);
      for (int i = 0; i < Updates; ++i) {
        if (write(started[1], "u", 1) != 1) _exit(5);
        ClipLibDevice* d = ClipLibDevice::open(path().c_str(), 0, nullptr, 0);
        if (!d) _exit(2);
        Archive* a = Archive::open(*d, 64, 48, 3, 1);
        if (!a) _exit(3);
        // Contents of a changing length, so that every update rewrites both segments.
        a->setComment(std::string(size_t((i * 397) % 1000), char('a' + i % 26)).c_str());
        if (!a->update().success) _exit(4);
        delete a;
        delete d;
      }
      for (;;) pause();
    }
    close(started[1]);
    const int waitFor = 1 + int(random() % Updates);
    char byte;
    for (int i = 0; i < waitFor; ++i) ASSERT_EQ(::read(started[0], &byte, 1), 1) << "round " << round;
    volatile uint32_t spin = uint32_t(random() % 200000);
    while (spin > 0) spin = spin - 1;
    kill(child, SIGKILL);
    close(started[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the child failed with " << WEXITSTATUS(status);
    ClipLibDevice* d = ClipLibDevice::open(path().c_str(), 0, nullptr, 0);
    ASSERT_NE(d, nullptr);
    Archive* a = Archive::open(*d, 64, 48, 3, 1);
    EXPECT_NE(a, nullptr) << "round " << round << ": " << Archive::status.message.text();
    delete a;
    delete d;
  }
}

}  // namespace
