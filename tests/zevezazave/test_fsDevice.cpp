/*
 * Tests the block devices under a volume: plain files, logical volumes, raw disk partitions and
 * striped disk arrays. createFSDevice picks a kind from the path, and the device then turns block
 * transfers into system or driver requests, leaving its reason in the error code that IoGetError
 * reads. Ordinary files in a scratch directory stand for the disks, so tests can look past the
 * device and check where a block landed. Array tests write array.cfg first, because it sets the
 * disks, partitions and failures that the driver sees.
 */
#include "zevezazave/fsDevice.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "fixtures.h"
#include "platform/bytes/bigendian.h"
#include "zevezazave/vrxDriver.h"

namespace {

// Points the array driver at a scratch directory, where array.cfg describes the array and the
// files disk0, disk1 and so on hold its blocks.
class DeviceTest : public ArenaFixture {
 protected:
  void SetUp() override {
    ArenaFixture::SetUp();
    SetVrxArrayDirectory(dir.path + "/vrx");
    mkdir((dir.path + "/vrx").c_str(), 0700);
  }
  void TearDown() override { SetVrxArrayDirectory(""); }
  // Replaces the whole configuration. The stream is a temporary, closed at the end of the
  // statement, so the driver finds the full text on its next look.
  void writeArray(const std::string& text) { std::ofstream(dir.path + "/vrx/array.cfg") << text; }
  std::string file(const char* name) const { return dir.path + "/" + name; }
  // Quiet: the devices report every failure on standard error.
  template <class F>
  auto quiet(F f) {
    // Runs f once and hands back its result. The text of both streams stays in stderrText and
    // stdoutText until the next call replaces it.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    auto r = f();
    stderrText = testing::internal::GetCapturedStderr();
    stdoutText = testing::internal::GetCapturedStdout();
    return r;
  }
  std::string stderrText, stdoutText;
};

TEST_F(DeviceTest, KindIsChosenFromThePath) {
  // The kinds are not exclusive: /dev/vrx01 also passes as a file, so the order in which the
  // factory asks matters. A file volume needs an absolute path in a directory that exists, though
  // the file itself may be missing; the array and raw kinds ignore upper and lower case.
  const struct {
    std::string path;
    bool kq, lv, raw, efs;
  } cases[] = {
      {"/dev/vrx01", true, false, false, true},
      {"/DEV/VRX01", true, false, false, false},
      {"/dev/rdsk/lv0", false, true, false, false},
      {"/dev/rdsk/dks0d1s7", false, false, true, false},
      {"/dev/rdsk/jag0d1s2", false, false, true, false},
      {"/DEV/RDSK/JAG0D1S2", false, false, true, false},
      {"/dev/null", false, false, false, true},
      {file("volume"), false, false, false, true},
      {"relative/volume", false, false, false, false},
      {"/dev/", false, false, false, false},
      {file("missing-dir/volume"), false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FSDeviceKQ::IsOfType(c.path.c_str()), c.kq);
    EXPECT_EQ(FSDeviceLV::IsOfType(c.path.c_str()), c.lv);
    EXPECT_EQ(FSDeviceRAW::IsOfType(c.path.c_str()), c.raw);
    EXPECT_EQ(FSDeviceEFS::IsOfType(c.path.c_str()), c.efs);
  }
  for (long type : {0x6969L, 0xFF534D42L, 0x517BL})
    EXPECT_TRUE(FSDeviceEFS::IsNetworkFileSystem(type)) << std::hex << type;
  for (long type : {0xEF53L, 0x58465342L, 0x01021994L})
    EXPECT_FALSE(FSDeviceEFS::IsNetworkFileSystem(type)) << std::hex << type;
}

TEST_F(DeviceTest, FactoryBuildsTheFirstKindThatAcceptsThePathOrRefuses) {
  std::unique_ptr<FSDevice> d(createFSDevice(file("volume").c_str(), 1 << 20, nullptr));
  ASSERT_NE(d, nullptr);
  EXPECT_NE(dynamic_cast<FSDeviceEFS*>(d.get()), nullptr);
  // 1 << 20 bytes are 2048 blocks of 512: the capacity comes from the size passed in, as the new
  // file is still empty.
  EXPECT_EQ(d->GetCapacity(), 2048u);
  struct stat st;
  ASSERT_EQ(stat(file("volume").c_str(), &st), 0) << "a missing volume file is created";
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  EXPECT_EQ(st.st_size, 0) << "and not extended";

  // The code tells who refused: 1 when no kind takes the path, 2 for the disk array, 3 for the
  // logical volume, 4 for the raw disk.
  const struct {
    const char* path;
    int code;
  } refused[] = {{"relative/volume", 1}, {"/dev/vrx07", 2}, {"/dev/rdsk/lv9zz", 3}, {"/dev/rdsk/dks9d9s0", 4}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(quiet([&] { return createFSDevice(r.path, 0, nullptr); }), nullptr);
    EXPECT_EQ(IoGetError(), r.code);
  }
}

TEST_F(DeviceTest, RoundingAndStepsOfEachKind) {
  std::ofstream(file("lv")).put('x');
  FSDeviceLV lv4(file("lv").c_str(), 4);
  FSDeviceEFS efs(file("efs").c_str(), 1 << 20, nullptr);
  writeArray("disks 5\npartition 1 length 4000 offset 0 data 0 1 2 3 parity 4\n");
  FSDeviceKQ kq("/dev/vrx1");
  ASSERT_EQ(IoGetError(), 0);
  // With 4 disks, 10 blocks round up to 12 and a transfer of 2048 blocks puts 512 on each disk. A
  // file counts as one disk, rounds 10 to 10 and has step 0. Only the array needs at least a whole
  // stripe, 4 blocks, per transfer.
  const struct {
    const char* name;
    FSDevice* d;
    uint64_t stripe1000, disks10, step2048, minIo;
    int nbDisk;
  } cases[] = {
      {"logical volume on 4 disks", &lv4, 2048, 12, 512, 1, 4},
      {"file", &efs, 1024, 10, 0, 1, 1},
      {"disk array with 4 data disks", &kq, 2048, 12, 512, 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.d->RoundUpToStripe(1000), c.stripe1000);
    EXPECT_EQ(c.d->RoundUpToDisks(10), c.disks10);
    EXPECT_EQ(c.d->ComputeStepSize(2048), c.step2048);
    EXPECT_EQ(c.d->GetMinIOSize(), c.minIo);
    EXPECT_EQ(c.d->GetNbDisk(), c.nbDisk);
    EXPECT_EQ(c.d->GetBlockSize(), 512u);
  }
  EXPECT_EQ(kq.IsTorgaArrayFS(), 1);
  EXPECT_EQ(kq.GetCapacity(), 4000u);
  EXPECT_EQ(efs.IsTorgaArrayFS(), 0);
}

// Records the system transfers instead of making them.
class RecordingLV : public FSDeviceLV {
 public:
  using FSDeviceLV::FSDeviceLV;
  // One request as the device made it. The buffer position is kept as an offset from base, so that
  // it can be compared with plain numbers.
  struct Request {
    uint64_t block, blocks;
    ptrdiff_t bufferOffset;
  };
  std::vector<Request> requests;
  // Has to be set to the caller's buffer before a transfer, or the recorded offsets mean nothing.
  const uint8_t* base = nullptr;
  // Index of the request that is to fail, counted from 0 since the last clear; -1 matches none.
  int failAt = -1;

 protected:
  int SystemBlockTransfer(bool, uint8_t* buffer, uint64_t block, uint64_t blocks) override {
    requests.push_back({block, blocks, buffer - base});
    // The request has just been recorded, so its index is size() - 1.
    return int(requests.size()) - 1 == failAt ? EIO : 0;
  }
};

TEST_F(DeviceTest, LogicalVolumeTransfersAreCutIntoChunks) {
  int fd = open(file("lv").c_str(), O_CREAT | O_RDWR, 0600);
  // Sets the length without writing data; 20000 blocks leave room for a transfer that ends at
  // block 10100.
  ASSERT_EQ(ftruncate(fd, off_t(20000) * 512), 0);
  close(fd);
  RecordingLV lv(file("lv").c_str(), 1);
  std::vector<uint8_t> buf(10000 * 512);
  lv.base = buf.data();
  ASSERT_EQ(lv.BlockRead(buf.data(), 100, 10000, 0), 0);
  ASSERT_EQ(lv.requests.size(), 3u);
  // 10000 blocks go out as 4096 + 4096 + 1808. The disk position moves on in blocks, the buffer
  // position in bytes, 512 to a block.
  const RecordingLV::Request expect[] = {{100, 4096, 0}, {4196, 4096, 4096 * 512}, {8292, 1808, 8192 * 512}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lv.requests[i].block, expect[i].block) << i;
    EXPECT_EQ(lv.requests[i].blocks, expect[i].blocks) << i;
    EXPECT_EQ(lv.requests[i].bufferOffset, expect[i].bufferOffset) << i;
  }
  lv.requests.clear();
  ASSERT_EQ(lv.BlockWrite(buf.data(), 0, 0, 0), 0);
  EXPECT_EQ(lv.requests.size(), 1u) << "a count of 0 makes one empty request";

  lv.requests.clear();
  // The second of what would be three requests fails, so two are recorded and the caller gets the
  // write error.
  lv.failAt = 1;
  EXPECT_EQ(quiet([&] { return lv.BlockWrite(buf.data(), 0, 10000, 0); }), -1);
  EXPECT_EQ(IoGetError(), 12);
  EXPECT_EQ(lv.requests.size(), 2u) << "the requests after the failing one are not sent";

  // The refused device still answers with one disk rather than 0.
  EXPECT_EQ(quiet([&] { return FSDeviceLV(file("lv").c_str(), 0).GetNbDisk(); }), 1);
  EXPECT_EQ(IoGetError(), 3) << "a stripe width of 0 is refused";
}

// Writes a disk label with the given magic and partition entries {blocks, first} on a disk
// of `diskBlocks` blocks (0: just large enough for the partition).
void writeLabel(const std::string& path, uint32_t magic, int partition, uint32_t blocks, uint32_t first,
                uint32_t diskBlocks = 0) {
  std::vector<uint8_t> label(512);
  be::put32(label.data(), magic);
  // Partition entries are 12 bytes long from byte 312, the block count first and the first block
  // next: partition 7 has them at 396 and 400.
  be::put32(&label[312 + 12 * partition], blocks);
  be::put32(&label[316 + 12 * partition], first);
  int fd = open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
  ASSERT_EQ(pwrite(fd, label.data(), 512, 0), 512);
  // The default size ends exactly with the partition: 3000 blocks from block 100 make a disk of
  // 3100.
  ASSERT_EQ(ftruncate(fd, off_t(diskBlocks ? diskBlocks : first + blocks) * 512), 0);
  close(fd);
}

TEST_F(DeviceTest, RawDiskReadsItsLabelAndRefusesBadPartitions) {
  writeLabel(file("dks0d1s7"), DISK_LABEL_MAGIC, 7, 3000, 100);
  FSDeviceRAW raw(file("dks0d1s7").c_str());
  ASSERT_EQ(IoGetError(), 0);
  EXPECT_EQ(raw.GetCapacity(), 3000u);
  std::vector<uint8_t> block(512, 0x5A);
  ASSERT_EQ(raw.BlockWrite(block.data(), 0, 1, 0), 0);
  // Block 0 of the partition is block 100 of the disk: the label stays intact.
  int fd = open(file("dks0d1s7").c_str(), O_RDONLY);
  uint8_t check[4];
  ASSERT_EQ(pread(fd, check, 4, 100 * 512), 4);
  EXPECT_EQ(check[0], 0x5A);
  ASSERT_EQ(pread(fd, check, 4, 0), 4);
  EXPECT_EQ(be::get32(check), DISK_LABEL_MAGIC);
  close(fd);
  // Block 2999 is the last one of the partition, so the second block of this read lies outside it.
  EXPECT_EQ(quiet([&] { return raw.BlockRead(block.data(), 2999, 2, 0); }), -1);
  EXPECT_EQ(IoGetError(), 11) << "past the partition";

  // The partition number is read from the end of the name, and a name without digits means
  // partition 0. The next files go wrong in one way each: another magic, partition 16, a number
  // that does not fit 32 bits, and a disk of 3099 blocks for a partition that ends at 3100.
  writeLabel(file("nodigits"), DISK_LABEL_MAGIC, 0, 50, 1);
  writeLabel(file("badmagic3"), 0x12345678, 3, 50, 1);
  writeLabel(file("dks0d1s16"), DISK_LABEL_MAGIC, 0, 50, 1);
  writeLabel(file("dks0d1s99999999999"), DISK_LABEL_MAGIC, 0, 50, 1);
  writeLabel(file("short5"), DISK_LABEL_MAGIC, 5, 3000, 100, 3099);
  writeLabel(file("whole5"), DISK_LABEL_MAGIC, 5, 3000, 100, 3100);
  // Start and length are both 4294967295. Their sum does not fit 32 bits, and the partition must
  // be refused however it is added up.
  writeLabel(file("wrap6"), DISK_LABEL_MAGIC, 6, 0xFFFFFFFFu, 0xFFFFFFFFu, 3100);
  const struct {
    const char* name;
    int code;
    uint64_t capacity;
  } cases[] = {{"nodigits", 0, 50},           {"badmagic3", 5, 0}, {"dks0d1s16", 4, 0}, {"dks0d1s99999999999", 4, 0},
               {"absent0", 4, 0},             {"short5", 4, 0},    {"whole5", 0, 3000}, {"wrap6", 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IoClearError();
    std::string p = file(c.name);
    // Built on the heap so that the constructor's messages are captured while the device lives on
    // for the capacity check.
    FSDeviceRAW* d = quiet([&] { return new FSDeviceRAW(p.c_str()); });
    EXPECT_EQ(IoGetError(), c.code);
    if (!c.code) {
      EXPECT_EQ(d->GetCapacity(), c.capacity);
    }
    delete d;
  }
}

TEST_F(DeviceTest, FileVolumesUseSixtyFourBitSizesAndOffsets) {
  constexpr uint64_t kSize = uint64_t(6) << 30;  // 6 GiB, sparse
  FSDeviceEFS efs(file("big").c_str(), kSize, nullptr);
  ASSERT_EQ(IoGetError(), 0);
  EXPECT_EQ(efs.GetCapacity(), kSize / 512);
  // The first block, one just past 4 GiB (8388608 + 7) and the last, 12582911. Their fill bytes b
  // % 251 are 0, 195 and 30, so a block that lands in another's place is noticed.
  const uint64_t blocks[] = {0, (uint64_t(4) << 30) / 512 + 7, kSize / 512 - 1};
  for (uint64_t b : blocks) {
    std::vector<uint8_t> out(512, uint8_t(b % 251)), in(512);
    ASSERT_EQ(efs.BlockWrite(out.data(), b, 1, 0), 0) << b;
    ASSERT_EQ(efs.BlockRead(in.data(), b, 1, 0), 0) << b;
    EXPECT_EQ(in, out) << b;
    // Checked independently of the device: the bytes sit at block x 512 in the file.
    int fd = open(file("big").c_str(), O_RDONLY);
    uint8_t first = 0;
    ASSERT_EQ(pread(fd, &first, 1, off_t(b * 512)), 1);
    EXPECT_EQ(first, uint8_t(b % 251));
    close(fd);
  }
  std::vector<uint8_t> head(512);
  ASSERT_EQ(efs.BlockRead(head.data(), 0, 1, 0), 0);
  EXPECT_EQ(head[0], 0) << "a write past 4 GiB must not wrap onto block 0";
  // The capacity itself is the first block number past the end.
  EXPECT_EQ(quiet([&] { return efs.BlockRead(head.data(), kSize / 512, 1, 0); }), -1);
  EXPECT_EQ(IoGetError(), 11);
}

TEST_F(DeviceTest, FileDeviceRegistersProcessesInItsTable) {
  SharedArena arena(arenaName().c_str());
  ASSERT_TRUE(arena.IsAttached());
  FSDeviceEFS efs(file("vol").c_str(), 1 << 20, &arena);
  // The process that makes the device is entered by the constructor.
  EXPECT_EQ(efs.TableSize(), 1u);
  // The process numbers are just keys here; each one registered gets a descriptor of its own for
  // the volume file.
  ASSERT_EQ(efs.RegisterIoProc(1001), 0);
  ASSERT_EQ(efs.RegisterIoProc(1002), 0);
  EXPECT_EQ(efs.TableSize(), 3u);
  int fd1001 = efs.DescriptorOf(1001);
  EXPECT_NE(fd1001, efs.DescriptorOf(getpid()));
  EXPECT_EQ(efs.DescriptorOf(4444), efs.DescriptorOf(getpid())) << "an unknown process uses entry 0";
  EXPECT_EQ(efs.UnRegisterIoProc(1001), 0);
  // The entry went with the first call, so a second one finds nothing to remove.
  EXPECT_EQ(quiet([&] { return efs.UnRegisterIoProc(1001); }), -1);
  EXPECT_EQ(IoGetError(), 22);
  EXPECT_EQ(efs.RegisterIoProc(1003), 0);
  EXPECT_EQ(efs.TableSize(), 3u) << "the freed entry is reused";
  // Unregistering the creator reports success, yet its descriptor must go on working, because
  // unknown processes are served from that entry.
  EXPECT_EQ(efs.UnRegisterIoProc(getpid()), 0) << "the creator's entry stays";
  EXPECT_GT(efs.DescriptorOf(getpid()), 0);
}

// In a process with standard input closed the volume file would come back as descriptor 0, which
// the table reads as a free entry: the creator's entry must survive and 0 must not stay open.
TEST_F(DeviceTest, FileDeviceInAProcessWithoutStandardInputKeepsTheCreatorsEntry) {
  // The copy is asked for at descriptor 3 or above, so it cannot take the place of a standard one.
  // It is needed to put standard input back.
  int saved = fcntl(0, F_DUPFD_CLOEXEC, 3);
  ASSERT_GE(saved, 0);
  // open gives the lowest free descriptor, so after this the next file opened would get 0.
  close(0);
  int creatorFd = -2;
  size_t size = 0;
  {
    FSDeviceEFS efs(file("vol").c_str(), 1 << 20, nullptr);
    creatorFd = efs.DescriptorOf(getpid());
    // A second process is entered in the table: if the creator's entry were read as free, this one
    // would take its place and the size would stay at 1.
    EXPECT_EQ(efs.RegisterIoProc(getpid() + 100000), 0);
    size = efs.TableSize();
  }
  // Looked at after the device is destroyed and before standard input is restored, as afterwards 0
  // is open in any case.
  bool zeroOpen = fcntl(0, F_GETFD) != -1;
  if (zeroOpen) close(0);
  // Restored before the remaining checks, so that a failure among them does not leave the test
  // binary without standard input.
  ASSERT_EQ(dup2(saved, 0), 0);
  close(saved);
  EXPECT_GT(creatorFd, 0);
  EXPECT_EQ(size, 2u);
  EXPECT_FALSE(zeroOpen) << "descriptor 0 was left open";
}

// With standard output and error closed too, the volume file would come back as one of them,
// and a message printed would land over the volume's header: it is moved above all three. Runs
// in a child, so the test binary's own descriptors stay as they are.
TEST_F(DeviceTest, FileDeviceInAProcessWithoutStandardDescriptorsKeepsItsFileAboveThem) {
  const std::string name = file("vol");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    for (int fd = 0; fd <= 2; ++fd) close(fd);
    int fd = -1;
    {
      // The inner block destroys the device before the descriptors are checked, so one it had left
      // open would be seen.
      FSDeviceEFS efs(name.c_str(), 1 << 20, nullptr);
      fd = efs.DescriptorOf(getpid());
    }
    bool standardOpen = false;
    for (int s = 0; s <= 2; ++s) standardOpen |= fcntl(s, F_GETFD) != -1;
    // The child has no standard output to report on, so its exit status carries the result. _exit
    // leaves without running the exit handlers and buffers copied from the parent.
    _exit(fd > 2 && !standardOpen ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Several users opening a volume file that does not exist yet all get it: the one that loses
// the race to create it opens the file the winner made.
TEST_F(DeviceTest, UsersRacingToCreateAVolumeFileAllOpenIt) {
  constexpr int kUsers = 8, kRounds = 100;
  // Each round uses a new file name, because the race exists only while the file does not.
  for (int round = 0; round < kRounds; ++round) {
    std::string path = file(("race" + std::to_string(round)).c_str());
    std::atomic<int> ready{0};
    std::atomic<int> opened{0};
    std::vector<std::thread> users;
    for (int i = 0; i < kUsers; ++i)
      users.emplace_back([&] {
        ready.fetch_add(1);
        // Holds the threads until the last one has started, so that they reach the constructor
        // close together.
        while (ready.load() < kUsers) {
        }
        FSDeviceEFS efs(path.c_str(), 1 << 20, nullptr);
        // A user that failed to open the file has no descriptor above 0 and is missing from the
        // count.
        if (efs.DescriptorOf(getpid()) > 0) opened.fetch_add(1);
      });
    for (auto& t : users) t.join();
    ASSERT_EQ(opened.load(), kUsers) << "round " << round;
  }
}

// A loop device over a sparse image: a real block device, sized by the driver.
class LoopDevice {
 public:
  // losetup prints the name of the device it attached. When it fails, for want of rights or of a
  // free device, path stays empty and the test can skip.
  explicit LoopDevice(const std::string& image) {
    std::string cmd = "losetup -f --show '" + image + "' 2>/dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char line[128] = {};
      if (fgets(line, sizeof line, p)) path = std::string(line, strcspn(line, "\n"));
      pclose(p);
    }
  }
  // Detaches only what was attached. The test declares this object before the devices that use it,
  // so they are closed first.
  ~LoopDevice() {
    if (!path.empty()) {
      std::string cmd = "losetup -d '" + path + "'";
      if (system(cmd.c_str()) != 0) ADD_FAILURE() << "could not detach " << path;
    }
  }
  std::string path;
};

TEST_F(DeviceTest, BlockDevicesAreSizedByTheirDriver) {
  std::string image = file("loop.img");
  int fd = open(image.c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_EQ(ftruncate(fd, 8 << 20), 0);
  close(fd);
  LoopDevice loop(image);
  if (loop.path.empty()) GTEST_SKIP() << "no loop device available";
  // No size is passed, so the 16384 blocks of the 8 MiB image can only come from the driver.
  std::unique_ptr<FSDevice> dev(createFSDevice(loop.path.c_str(), 0, nullptr));
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(dev->GetCapacity(), uint64_t(8 << 20) / 512);
  std::vector<uint8_t> out(4096, 0xA5), in(4096);
  ASSERT_EQ(dev->BlockWrite(out.data(), 100, 8, 0), 0);
  // Closes the block device before the image file behind it is read.
  dev.reset();
  fd = open(image.c_str(), O_RDONLY);
  ASSERT_EQ(pread(fd, in.data(), in.size(), 100 * 512), ssize_t(in.size()));
  close(fd);
  EXPECT_EQ(in, out);
  FSDeviceLV lv(loop.path.c_str(), 2);
  EXPECT_EQ(IoGetError(), 0);
  EXPECT_EQ(lv.GetCapacity(), uint64_t(8 << 20) / 512);
}

// ---------------------------------------------------------------------------------------
// Disk array

TEST_F(DeviceTest, DiskArrayStripesBlocksOverItsDataDisks) {
  writeArray("disks 5\npartition 3 length 800 offset 10 data 0 1 2 3 parity 4\n");
  FSDeviceKQ kq("/dev/vrx03");
  ASSERT_EQ(IoGetError(), 0);
  std::vector<uint8_t> out(16 * 512), in(16 * 512);
  // Each block is filled with its own number, counted from 1, so a single byte tells which block
  // it came from.
  for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i / 512 + 1);
  // 16 blocks with a step of 4 put 4 blocks on each of the 4 data disks; starting at block 8
  // begins on a whole stripe.
  ASSERT_EQ(kq.BlockWrite(out.data(), 8, 16, 4), 0);
  ASSERT_EQ(kq.BlockRead(in.data(), 8, 16, 4), 0);
  EXPECT_EQ(in, out);
  // Logical block 8 + k is on data disk k % 4, disk block 10 + (8 + k) / 4.
  for (int k : {0, 1, 6, 15}) {
    int fd = open((dir.path + "/vrx/disk" + std::to_string(k % 4)).c_str(), O_RDONLY);
    uint8_t b = 0;
    // For k = 6, logical block 14 is on disk 2 at block 10 + 14 / 4 = 13 and holds 7. The 10 is
    // the partition's offset.
    ASSERT_EQ(pread(fd, &b, 1, off_t(10 + (8 + k) / 4) * 512), 1);
    EXPECT_EQ(b, k + 1) << k;
    close(fd);
  }
  // The identity trailer's transfer: one block per disk with step 1.
  ASSERT_EQ(kq.BlockRead(in.data(), 20, 4, 1), 0);
  // Block 20 is the 13th block of the 16 written from block 8.
  EXPECT_EQ(in[0], 13);
}

TEST_F(DeviceTest, DiskArrayRefusesTransfersItCannotMakeWhole) {
  writeArray("disks 6\npartition 1 length 4000 offset 0 data 0 1 2 3 parity 4 5\n");
  FSDeviceKQ kq("/dev/vrx1");
  ASSERT_EQ(IoGetError(), 0);
  // One group for each parity disk: data disks 0 and 1 with parity 4, 2 and 3 with parity 5.
  EXPECT_EQ(kq.GetNbGroups(), 2u);
  std::vector<uint8_t> buf(400 * 512);
  // Steps of 100 on 4 disks make a full transfer 400 blocks. Each refused case breaks one rule:
  // 300 is not a whole number of chunks, 3 and 2 are not stripe starts, the step is 0, or 3800 +
  // 400 passes the 4000 blocks. The last case starts at block 4, the second stripe.
  const struct {
    const char* name;
    bool write;
    uint64_t first, count, step;
    int result, code;
    const char* message;
  } cases[] = {
      {"count not whole chunks", false, 0, 300, 100, -1, 11, "Read Illegal chunk size\n"},
      {"start off the stripe", false, 3, 400, 100, -1, 11, "Read Illegal chunk alignment\n"},
      {"start on half a stripe", true, 2, 400, 100, -1, 12, "Write Illegal chunk alignment\n"},
      {"zero chunk", true, 0, 4, 0, -1, 12, "Write Illegal chunk size\n"},
      {"past the partition", false, 3800, 400, 100, -1, 11, "Error - Failed Block Read"},
      {"whole chunks", false, 4, 400, 100, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IoClearError();
    int r = quiet([&] {
      return c.write ? kq.BlockWrite(buf.data(), c.first, c.count, c.step) : kq.BlockRead(buf.data(), c.first, c.count, c.step);
    });
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(IoGetError(), c.code);
    // Compares just the beginning, as further text may follow the message.
    EXPECT_EQ(stderrText.substr(0, std::strlen(c.message)), c.message);
  }
}

// One request of the driver on partition device `path`: 0, or the errno of its failure.
int driverOp(const char* path, vrx_opcode_t opcode, int32_t interval, uint32_t stripe, uint32_t chunks, void* buf,
             int32_t* status = nullptr) {
  int fd = vrx_device_open(path, O_RDWR);
  if (fd < 0) return errno;
  vrx_op op{};
  // interval counts blocks per disk, and blockoffset is a stripe number, not a logical block.
  op.opcode = opcode;
  op.interval = interval;
  op.blockoffset = stripe;
  op.chunks = chunks;
  op.buf = buf;
  // A value the driver does not give back, so a status it failed to set would show.
  op.status = 99;
  // errno is kept before close, which may change it.
  int r = vrx_device_ioctl(fd, VRX_SYNC_OP, &op) == 0 ? 0 : errno;
  close(fd);
  if (status) *status = op.status;
  return r;
}

// The size in bytes, or -1 for a file that does not exist, so that a missing disk file cannot pass
// for an empty one.
off_t fileSize(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST_F(DeviceTest, DiskArrayRequestsMoveChunksTimesStripesOfEveryGroup) {
  // chunks = groups moves `interval` whole stripes, whether or not the data disks fall into
  // equal groups; each block lands on its disk.
  const struct {
    int dd, groups;
  } shapes[] = {{5, 2}, {7, 3}, {6, 4}, {4, 2}};
  for (const auto& shape : shapes) {
    std::ostringstream cfg;
    // 60 stripes are enough for the longest request, 51 stripes from stripe 2. The data disks are
    // numbered first and one parity disk per group after them.
    cfg << "disks " << shape.dd + shape.groups << "\npartition 1 length " << 60 * shape.dd << " offset 0 data";
    for (int k = 0; k < shape.dd; ++k) cfg << ' ' << k;
    cfg << " parity";
    for (int g = 0; g < shape.groups; ++g) cfg << ' ' << shape.dd + g;
    writeArray(cfg.str() + "\n");
    for (int interval : {1, 2, 3, 51}) {
      SCOPED_TRACE(std::to_string(shape.dd) + " disks in " + std::to_string(shape.groups) + " groups, interval " +
                   std::to_string(interval));
      size_t blocks = size_t(interval) * size_t(shape.dd);
      std::vector<uint8_t> out(blocks * 512), in(out.size());
      // The pattern depends on the interval, so blocks left by the run before cannot pass for the
      // ones just written.
      for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i / 512 * 7 + interval + 1);
      int32_t status = 99;
      ASSERT_EQ(driverOp("/dev/vrx1", vrx_write_op, interval, 2, uint32_t(shape.groups), out.data(), &status), 0);
      EXPECT_EQ(status, 0);
      for (size_t b = 0; b < blocks; ++b) {
        // Blocks go round the data disks from stripe 2 on: with 5 disks, block 7 is on disk 2 at
        // block 2 + 7 / 5 = 3.
        int fd = open((dir.path + "/vrx/disk" + std::to_string(b % size_t(shape.dd))).c_str(), O_RDONLY);
        uint8_t first = 0;
        ASSERT_EQ(pread(fd, &first, 1, off_t(2 + b / size_t(shape.dd)) * 512), 1);
        close(fd);
        EXPECT_EQ(first, out[b * 512]) << "block " << b;
      }
      ASSERT_EQ(driverOp("/dev/vrx1", vrx_read_op, interval, 2, uint32_t(shape.groups), in.data(), &status), 0);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(in, out);
    }
  }
}

TEST_F(DeviceTest, DiskArrayRefusesRequestsWhoseBlockCountOverflows) {
  writeArray("disks 16\npartition 1 length 1600 offset 0 data 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n");
  // Room for a single block: a refusal has to come before the data is touched.
  std::vector<uint8_t> buf(512);
  const struct {
    const char* name;
    int32_t interval;
    uint32_t chunks;
  } cases[] = {
      {"2^64 blocks", 1 << 30, 1u << 30},
      {"2^64 + 2^34 blocks", 1 << 30, (1u << 30) + 1},
      {"2^64 blocks from one stripe", 1, 0x80000000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t status = 0;
    // With 16 data disks, 2^30 * 2^30 * 16 is 2^64, which becomes 0 in 64 bits, and one chunk more
    // becomes 2^34. The driver must refuse such counts instead of working with the wrapped value.
    EXPECT_EQ(driverOp("/dev/vrx1", vrx_write_op, c.interval, 0, c.chunks, buf.data(), &status), EINVAL);
    EXPECT_EQ(status, -1);
  }
  // The disk file exists but nothing was written to it.
  EXPECT_EQ(fileSize(dir.path + "/vrx/disk0"), 0);
}

TEST_F(DeviceTest, DiskArrayWithUnequalGroupsTakesFramesAndTrailers) {
  // 5 data disks in 2 groups: a frame of odd step and the one-stripe identity trailer.
  writeArray("disks 7\npartition 1 length 15000 offset 0 data 0 1 2 3 4 parity 5 6\n");
  FSDeviceKQ kq("/dev/vrx1");
  ASSERT_EQ(IoGetError(), 0);
  // 12155 is 2431 * 5, so the frame fills whole stripes and the trailer follows at stripe 2431,
  // with one block per disk. The last case begins one stripe later and takes two.
  const struct {
    const char* name;
    uint64_t first, blocks, step;
  } cases[] = {{"HD frame", 0, 12155, 2431}, {"identity trailer", 12155, 5, 1}, {"two stripes", 12160, 10, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out(c.blocks * 512), in(out.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i / 512 + c.step);
    EXPECT_EQ(quiet([&] { return kq.BlockWrite(out.data(), c.first, c.blocks, c.step); }), 0) << stderrText;
    EXPECT_EQ(quiet([&] { return kq.BlockRead(in.data(), c.first, c.blocks, c.step); }), 0) << stderrText;
    EXPECT_EQ(in, out);
    EXPECT_EQ(IoGetError(), 0);
  }
  // A count the driver cannot give back exactly is still refused.
  std::vector<uint8_t> buf(7 * 512);
  // 7 blocks are one stripe of 5 and two blocks over, which does not make a whole number of
  // stripes.
  EXPECT_EQ(quiet([&] { return kq.BlockRead(buf.data(), 0, 7, 1); }), -1);
  EXPECT_EQ(IoGetError(), 11);
  EXPECT_EQ(stderrText.substr(0, 24), "Read Illegal chunk size\n");
}

TEST_F(DeviceTest, DiskArrayWithoutParityFailsAWriteToADeadDisk) {
  writeArray("disks 4\npartition 1 length 400 offset 0 data 0 1 2 3\ndead 2\n");
  FSDeviceKQ kq("/dev/vrx1");
  ASSERT_EQ(IoGetError(), 0);
  std::vector<uint8_t> buf(8 * 512, 0x5a);
  // Without parity, disk 2's blocks have no other place to go, so the write has to fail rather
  // than drop them.
  EXPECT_EQ(quiet([&] { return kq.BlockWrite(buf.data(), 0, 8, 2); }), -1);
  EXPECT_EQ(IoGetError(), 12);
  IoClearError();
  EXPECT_EQ(quiet([&] { return kq.BlockRead(buf.data(), 0, 8, 2); }), -1);
  EXPECT_EQ(IoGetError(), 11);
  // Through the driver's own request too; no disk was written.
  int32_t status = 0;
  EXPECT_EQ(driverOp("/dev/vrx1", vrx_write_op, 2, 0, 1, buf.data(), &status), EIO);
  EXPECT_EQ(status, -1);
  // The live disks are empty as well: the request is refused before a part of it reaches any disk.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(fileSize(dir.path + "/vrx/disk" + std::to_string(k)), 0) << k;
  // Sick, the disk is still written.
  writeArray("disks 4\npartition 1 length 400 offset 0 data 0 1 2 3\nsick 2\n");
  EXPECT_EQ(driverOp("/dev/vrx1", vrx_write_op, 2, 0, 1, buf.data(), &status), 0);
  EXPECT_EQ(status, 0);
  // Two stripes leave two blocks on the sick disk, because sick still takes writes while dead does
  // not.
  EXPECT_EQ(fileSize(dir.path + "/vrx/disk2"), 2 * 512);
}

TEST_F(DeviceTest, DiskArrayVerifiesALongRunInBoundedMemory) {
  // A pattern over 600 stripes; disk 1 is replaced blank and sick, and one verify or prefetch
  // of every stripe rebuilds it, as a read would.
  const std::string shape = "disks 5\npartition 1 length 2400 offset 0 data 0 1 2 3 parity 4\n";
  writeArray(shape);
  std::vector<uint8_t> out(2400 * 512), in(out.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i * 31 + i / 512);
  // 600 stripes of 4 blocks fill the partition's 2400 blocks, and the parity that the rebuild
  // needs is written along with them.
  ASSERT_EQ(driverOp("/dev/vrx1", vrx_write_op, 600, 0, 1, out.data()), 0);
  for (vrx_opcode_t opcode : {vrx_verify_op, vrx_prefetch_op}) {
    SCOPED_TRACE(opcode);
    // An empty file under the old name acts as a blank replacement disk, and the sick mark tells
    // the driver not to rely on it.
    ASSERT_EQ(truncate((dir.path + "/vrx/disk1").c_str(), 0), 0);
    writeArray(shape + "sick 1\n");
    int32_t status = 99;
    // No buffer is given, since these two requests hand back no data.
    ASSERT_EQ(driverOp("/dev/vrx1", opcode, 600, 0, 1, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    // With the mark gone, the read takes disk 1's own blocks, so equal data proves that the disk
    // was really rebuilt.
    writeArray(shape);
    ASSERT_EQ(driverOp("/dev/vrx1", vrx_read_op, 600, 0, 1, in.data()), 0);
    EXPECT_EQ(in, out);
  }

  // A verify of 1 GiB (the disk files stay sparse) grows the process by far less than the run.
  writeArray("disks 5\npartition 1 length 4194304 offset 0 data 0 1 2 3 parity 4\n");
  // ru_maxrss is a peak that does not fall, so the growth is measured in a child that has done
  // nothing else.
  int ok = InChildren(1, [&](int) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    // 1 << 19 stripes of 4 blocks of 512 bytes are 1 GiB, and the growth allowed below is half of
    // that.
    if (driverOp("/dev/vrx1", vrx_verify_op, 1 << 19, 0, 1, nullptr) != 0) return 1;
    getrusage(RUSAGE_SELF, &after);
    // KiB; the bound leaves room for the sanitizer's quarantine of freed buffers.
    return after.ru_maxrss - before.ru_maxrss < 512 * 1024 ? 0 : 2;
  });
  EXPECT_EQ(ok, 1);
}

TEST_F(DeviceTest, DiskArrayKeepsTheBlocksOfALostOrSickDiskThroughAPartStripeWrite) {
  // Two stripes over data disks 0 1 (parity 4) and 2 3 (parity 5); some disks are then
  // replaced blank and marked. A write of a stripe and a half leaves disk 2's block of the
  // second stripe to the parity alone. With two disks of a group not well, a parity disk
  // included, nothing can rebuild their blocks, and a read fails rather than hand back blank ones.
  const std::string shape = "disks 6\npartition 1 length 400 offset 0 data 0 1 2 3 parity 4 5\n";
  // states are the lines added to array.cfg, blank the disks emptied beforehand. One parity disk
  // can make up for one lost disk in its group, so the last three cases, with two disks of a group
  // marked, cannot be rebuilt.
  const struct {
    const char* states;
    std::vector<int> blank;
    bool rebuildable;
  } cases[] = {
      {"dead 2\n", {2}, true},
      {"sick 2\n", {2}, true},
      {"sick 2\nsick 3\n", {2, 3}, false},
      {"dead 0\nsick 4\n", {4}, false},
      {"sick 2\nsick 5\n", {2, 5}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.states);
    IoClearError();
    // The disk files outlive a case, so they are emptied to keep old blocks from helping the next
    // one.
    for (int k = 0; k < 6; ++k) truncate((dir.path + "/vrx/disk" + std::to_string(k)).c_str(), 0);
    writeArray(shape);
    FSDeviceKQ kq("/dev/vrx1");
    ASSERT_EQ(IoGetError(), 0);
    std::vector<uint8_t> expected(8 * 512), in(expected.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = uint8_t(1 + i / 512);
    // Written while all the disks are well, so the parity matches the data before any disk is
    // blanked.
    ASSERT_EQ(kq.BlockWrite(expected.data(), 0, 8, 1), 0);
    for (int k : c.blank) ASSERT_EQ(truncate((dir.path + "/vrx/disk" + std::to_string(k)).c_str(), 0), 0);
    writeArray(shape + c.states);
    if (!c.rebuildable) {
      EXPECT_EQ(quiet([&] { return kq.BlockRead(in.data(), 0, 8, 1); }), -1);
      EXPECT_EQ(IoGetError(), 11);
      continue;
    }
    std::vector<uint8_t> part(6 * 512, 0xAA);
    // 6 blocks cover the first stripe and disks 0 and 1 of the second. Blocks 6 and 7, on disks 2
    // and 3, are not written, and the parity has to go on describing them.
    ASSERT_EQ(kq.BlockWrite(part.data(), 0, 6, 1), 0);
    std::copy(part.begin(), part.end(), expected.begin());
    ASSERT_EQ(kq.BlockRead(in.data(), 0, 8, 1), 0);
    EXPECT_EQ(int(in[6 * 512]), 7) << "disk 2's block of the second stripe";
    EXPECT_EQ(in, expected);
  }
}

TEST_F(DeviceTest, DiskArrayRefusesConfigurationsThatPutTwoBlocksInOnePlace) {
  const char* valid = "disks 6\npartition 1 length 400 offset 0 data 0 1 2 3 parity 4\n";
  struct Part {
    int32_t id;
    uint32_t offset;
    std::vector<int32_t> data, parity;
  };
  // 400 blocks on 4 data disks take blocks 0 to 99 of each disk. A second partition from 5 or 99
  // therefore overlaps the first, the latter by a single block on disk 3 where its parity would
  // go, while one from 100 fits.
  const struct {
    const char* name;
    std::vector<Part> parts;
    const char* error;  // empty: accepted
  } cases[] = {
      {"a data disk twice", {{1, 0, {0, 1, 1, 2}, {3}}}, "partition 1: disk 1 is named twice\n"},
      {"parity twice", {{1, 0, {0, 1, 2, 3}, {4, 4}}}, "partition 1: disk 4 is named twice\n"},
      {"overlapping partitions", {{1, 0, {0, 1, 2, 3}, {4}}, {2, 5, {0, 1, 2, 3}, {5}}},
       "partitions 1 and 2 overlap on disk 0\n"},
      {"parity over another's data", {{1, 0, {0, 1, 2, 3}, {4}}, {2, 99, {5}, {3}}},
       "partitions 1 and 2 overlap on disk 3\n"},
      {"the same disks at disjoint offsets", {{1, 0, {0, 1, 2, 3}, {4}}, {2, 100, {0, 1, 2, 3}, {4}}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeArray(valid);
    std::vector<vrx_disk> disks(6);
    std::vector<vrx_part> parts;
    std::vector<std::vector<int32_t>> lists;
    // The records point into these vectors, so they must live until the ioctl returns. Room for
    // two lists per partition is reserved up front, so adding a list does not move the earlier
    // ones.
    lists.reserve(2 * c.parts.size());
    for (const Part& p : c.parts) {
      vrx_part r{};
      r.id = p.id;
      r.offset = p.offset;
      r.length = 400;
      lists.push_back(p.data);
      r.ndisks = int32_t(p.data.size());
      r.datadisks = lists.back().data();
      lists.push_back(p.parity);
      r.ngroups = int32_t(p.parity.size());
      r.paritydisks = lists.back().data();
      parts.push_back(r);
    }
    char text[1024] = {};
    vrx_config rec{6, disks.data(), int32_t(parts.size()), parts.data(), int32_t(sizeof text), text};
    int fd = vrx_device_open("/dev/vrx1", O_RDWR);
    ASSERT_GE(fd, 0);
    int r = vrx_device_ioctl(fd, VRX_SET_CONFIG, &rec);
    // Kept before close can change it.
    int e = errno;
    close(fd);
    // array.cfg is read back because a refused layout must leave it as it was and an accepted one
    // must replace it.
    std::ifstream in(dir.path + "/vrx/array.cfg");
    std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (*c.error) {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(e, EINVAL);
      EXPECT_NE(std::string(text).find(c.error), std::string::npos) << text;
      EXPECT_EQ(now, valid);
    } else {
      EXPECT_EQ(r, 0) << text;
      EXPECT_NE(now, valid);
    }
  }
  // Overlapping partitions stored in array.cfg are refused when the array is opened.
  for (const char* stored : {"disks 5\npartition 1 length 400 offset 0 data 0 1 2 3 parity 4\n"
                             "partition 2 length 400 offset 99 data 0 1 2 3 parity 4\n",
                             "disks 6\npartition 1 length 400 offset 0 data 0 1 2 3 parity 4\n"
                             "partition 2 length 10 offset 90 data 5 parity 3\n"}) {
    SCOPED_TRACE(stored);
    // Written behind the driver's back, past the checks VRX_SET_CONFIG makes. The first text
    // overlaps on block 99 of each disk, the second puts parity on blocks 90 to 99 of disk 3,
    // which hold partition 1's data.
    writeArray(stored);
    errno = 0;
    EXPECT_EQ(vrx_device_open("/dev/vrx1", O_RDWR), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(quiet([] { return createFSDevice("/dev/vrx1", 0, nullptr); }), nullptr);
    EXPECT_EQ(IoGetError(), 2);
  }
}

// A new layout whose disk files cannot all be opened is refused as a whole: array.cfg, the
// layout and the open disks stay as they were, and the next transfer uses the old layout.
TEST_F(DeviceTest, DiskArrayRefusingANewLayoutForADiskItCannotOpenKeepsTheOldOne) {
  const char* old = "disks 2\npartition 1 length 400 offset 0 data 0 1\n";
  writeArray(old);
  ASSERT_EQ(mkdir((dir.path + "/vrx/disk2").c_str(), 0700), 0);  // disk2 cannot be opened
  // This one descriptor is used before and after the refused layout, so the test sees the state of
  // an array that stays open.
  int fd = vrx_device_open("/dev/vrx1", O_RDWR);
  ASSERT_GE(fd, 0);
  std::vector<vrx_disk> disks(3);
  std::vector<int32_t> data = {0, 1, 2};
  vrx_part part{};
  part.id = 1;
  part.length = 300;
  part.ndisks = 3;
  part.datadisks = data.data();
  char text[1024] = {};
  vrx_config rec{3, disks.data(), 1, &part, int32_t(sizeof text), text};
  // Disks 0 and 1 can be opened and disk 2 cannot, so the refusal may come after part of the work
  // is done.
  EXPECT_EQ(vrx_device_ioctl(fd, VRX_SET_CONFIG, &rec), -1);
  std::ifstream in(dir.path + "/vrx/array.cfg");
  std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(now, old);
  // One stripe of the old layout: a block on each of its two disks.
  std::vector<uint8_t> buf(2 * 512);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = uint8_t(i / 512 + 1);
  vrx_op op{};
  op.opcode = vrx_write_op;
  // One block on each disk from stripe 0: the first block, filled with 1, belongs on disk 0 and
  // the second, filled with 2, on disk 1.
  op.interval = 1;
  op.chunks = 1;
  op.buf = buf.data();
  EXPECT_EQ(vrx_device_ioctl(fd, VRX_SYNC_OP, &op), 0);
  close(fd);
  for (int k : {0, 1}) {
    int disk = open((dir.path + "/vrx/disk" + std::to_string(k)).c_str(), O_RDONLY);
    uint8_t first = 0;
    EXPECT_EQ(pread(disk, &first, 1, 0), 1) << "disk " << k;
    EXPECT_EQ(first, k + 1) << "disk " << k;
    close(disk);
  }
}

TEST_F(DeviceTest, MarkedDiskIsReportedButTheTransferSucceeds) {
  writeArray("disks 4\npartition 1 length 400 offset 0 data 0 1 2 3\nunwritable 2\nunreadable 1\n");
  FSDeviceKQ kq("/dev/vrx1");
  ASSERT_EQ(IoGetError(), 0);
  std::vector<uint8_t> buf(8 * 512);
  // The write meets the unwritable disk and reports that mark only; the unreadable disk is
  // reported by the read below.
  EXPECT_EQ(quiet([&] { return kq.BlockWrite(buf.data(), 0, 8, 2); }), 0);
  EXPECT_EQ(stderrText, "\a\nA disk was marked unwritable: 2\n");
  // Each report adds one to the count, so it stands at 2 after the read, though no error code is
  // left.
  EXPECT_EQ(kq.GetEventCount(), 1u);
  EXPECT_EQ(quiet([&] { return kq.BlockRead(buf.data(), 0, 8, 2); }), 0);
  EXPECT_EQ(stderrText, "\a\nA disk was marked unreadable: 1\n");
  EXPECT_EQ(kq.GetEventCount(), 2u);
  EXPECT_EQ(IoGetError(), 0);
}

TEST_F(DeviceTest, DiskArrayConstructionAndCapacity) {
  // The older driver: shape from its partition request, capacity fixed at construction.
  writeArray("disks 3\ndriver old\npartition 2 length 900 offset 0 data 0 1 parity 2\n");
  FSDeviceKQ old("/dev/vrx2");
  ASSERT_EQ(IoGetError(), 0);
  EXPECT_EQ(old.GetNbDisk(), 2);
  writeArray("disks 3\ndriver old\npartition 2 length 1800 offset 0 data 0 1 parity 2\n");
  // The partition has 1800 blocks by now, but this device goes on giving the 900 it found when it
  // was made.
  EXPECT_EQ(old.GetCapacity(), 900u);

  // The current driver is asked again each time.
  writeArray("disks 3\npartition 2 length 900 offset 0 data 0 1 parity 2\n");
  FSDeviceKQ cur("/dev/vrx2");
  ASSERT_EQ(IoGetError(), 0);
  writeArray("disks 3\npartition 2 length 1800 offset 0 data 0 1 parity 2\n");
  // The same change of array.cfg is seen at once here, with the device still open.
  EXPECT_EQ(cur.GetCapacity(), 1800u);

  // A warning longer than the buffer fills it without a terminator; only the buffer is printed.
  writeArray("disks 2\nwarning " + std::string(3000, 'w') + "\npartition 1 length 90 offset 0 data 0 1\n");
  std::unique_ptr<FSDeviceKQ> warned(quiet([] { return new FSDeviceKQ("/dev/vrx1"); }));
  EXPECT_EQ(IoGetError(), 0);
  // At most 1023 characters of the 3000 may be printed; a longer run would mean reading past the
  // end of the buffer.
  EXPECT_EQ(stdoutText.find(std::string(1024, 'w')), std::string::npos);
  EXPECT_NE(stdoutText.find("Warnings in errortext:\n" + std::string(1023, 'w') + "\n"), std::string::npos);

  // These array paths all end in code 2, whether the partition has no data disks, is not in the
  // configuration, or there is no array.cfg at all.
  const struct {
    const char* name;
    const char* config;
    const char* path;
  } refused[] = {
      {"no data disks", "disks 2\npartition 1 length 90 offset 0 parity 1\n", "/dev/vrx1"},
      {"no such partition", "disks 2\npartition 1 length 90 offset 0 data 0 1\n", "/dev/vrx4"},
      {"no array", nullptr, "/dev/vrx1"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    if (r.config) writeArray(r.config);
    else unlink((dir.path + "/vrx/array.cfg").c_str());
    EXPECT_EQ(quiet([&] { return createFSDevice(r.path, 0, nullptr); }), nullptr);
    EXPECT_EQ(IoGetError(), 2);
  }
}

}  // namespace
