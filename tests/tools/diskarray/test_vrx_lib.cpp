/*
 * Checks the array library and the device calls beneath it against an array simulated by files:
 * array.cfg describes disks and partitions, and one file per disk holds its blocks. A "fail" line
 * in the configuration makes the named request fail, which is how error paths are reached. Most
 * tests attach to a partition, set the buffer count and size, map the buffers, transfer, and then
 * read the disk files directly to see what arrived. Device, mapping, batch and band are
 * process-wide library state, so tests depend on the order of calls and on the clean-up after each
 * one.
 */
#include "tools/diskarray/vrx_lib.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "array_fixture.h"
#include "tools/diskarray/vrx_heal.h"

namespace {

// Five disks at SCSI adapter 1, partition 1 striped over four of them with one parity disk.
const char* kArray =
    "disks 5\ndisk 0 1 0 0\ndisk 1 1 1 0\ndisk 2 1 2 0\ndisk 3 1 3 0\ndisk 4 1 4 0\n"
    "partition 1 length 1000 offset 8 bandwidth 50 data 0 1 2 3 parity 4\n";
// Must match the data list of kArray, since the buffer size and the expected stripe numbers follow
// from it.
constexpr int kDataDisks = 4;
constexpr int kBuffers = 4;
constexpr int kStripesPerTransfer = 2;
// Two stripes of four 512-byte blocks make 4096 bytes. Parity is not counted: callers hand over
// data blocks alone.
constexpr int kBufferBytes = kStripesPerTransfer * kDataDisks * 512;

// Adds to the array files a way to attach with buffers, to capture what a call prints and to look
// at a disk behind the driver's back.
class VrxLibTest : public ArrayFixture {
 protected:
  void TearDown() override {
    // The library keeps one device and one mapping per process: leave neither behind.
    testing::internal::CaptureStderr();
    // Freeing when nothing is mapped prints a complaint, as after a test that never made buffers,
    // so both calls run with stderr captured.
    vrx_lib_free_buffer();
    vrx_lib_detach_raid();
    testing::internal::GetCapturedStderr();
    ArrayFixture::TearDown();
  }
  // Runs f, leaves what it printed in err and returns its result. errno is cleared first because
  // the library's messages end in the system's text for it: a refusal made without any system call
  // then reads "Success" instead of a leftover error.
  template <class F>
  auto quiet(F f) {
    testing::internal::CaptureStderr();
    errno = 0;
    auto r = f();
    err = testing::internal::GetCapturedStderr();
    return r;
  }
  // Attached to partition 1 with mapped buffers.
  void attach(const std::string& extra = "") {
    // The extra lines follow the array's description and are mostly "fail" lines. They are in the
    // file before the attach, so they hold for the attach as well.
    writeArray(kArray + extra);
    // Count and size must be set before vrx_lib_create_buffer, which maps memory for their
    // product, here 4 * 4096 bytes.
    vrx_lib_set_buffers(kBuffers);
    vrx_lib_set_bytes_per_buffer(kBufferBytes);
    ASSERT_EQ(quiet([] { return vrx_lib_attach_raid("/dev/vrx01", "unused"); }), 0) << err;
    ASSERT_EQ(vrx_lib_create_buffer(), 0);
  }
  // The block number counts from the start of the disk, so the caller adds the partition's offset
  // of 8. The string starts as zeros, and a short read leaves the rest zero: a block past the end
  // of the file looks like one of zeros.
  std::string diskBlock(int disk, int block) const {
    std::string bytes(512, '\0');
    int fd = open((dir + "/disk" + std::to_string(disk)).c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    EXPECT_GE(pread(fd, bytes.data(), 512, off_t(block) * 512), 0);  // past the end: never written
    close(fd);
    return bytes;
  }
  std::string err;
};

// Builds a request code from its parts: direction in the top bits, 13 bits of record size from bit
// 16, the group letter from bit 8 and the number in the low byte. VRX_CAPACITY is 0x40000000 | 4
// << 16 | 0x77 << 8 | 3 = 0x40047703.
uint32_t encode(uint32_t direction, uint32_t size, char group, uint32_t number) {
  return direction | (size & 0x1fff) << 16 | uint32_t(uint8_t(group)) << 8 | number;
}

TEST(VrxRequests, CodesFollowDirectionRecordSizeGroupAndNumber) {
  // Directions are seen from the driver's caller: in passes a record to the driver, out brings one
  // back, both does the two, and none carries no record.
  constexpr uint32_t in = 0x80000000, out = 0x40000000, both = 0xc0000000, none = 0x20000000;
  // The record sizes are those of the array's original 32-bit machine.
  const struct {
    const char* name;
    unsigned long code;
    uint32_t direction, size;
    char group;
    uint32_t number;
  } cases[] = {
      {"VRX_GET_CONFIG", VRX_GET_CONFIG, both, 24, 'w', 1},
      {"VRX_GET_PARTITION", VRX_GET_PARTITION, both, 32, 'w', 2},
      {"VRX_CAPACITY", VRX_CAPACITY, out, 4, 'w', 3},
      {"VRX_QUEUE_OP", VRX_QUEUE_OP, in, 40, 'w', 10},
      {"VRX_SYNC_OP", VRX_SYNC_OP, both, 40, 'w', 11},
      {"VRX_LIST", VRX_LIST, in, 8, 'w', 20},
      {"VRX_POLL", VRX_POLL, both, 40, 'w', 30},
      {"VRX_WAIT", VRX_WAIT, both, 40, 'w', 40},
      {"VRX_OP_CENSUS", VRX_OP_CENSUS, both, 12, 'w', 50},
      {"VRX_START_BURST", VRX_START_BURST, none, 0, 'w', 60},
      {"VRX_RESERVE_BW", VRX_RESERVE_BW, both, 8, 'w', 80},
      {"VRX_SET_CONFIG", VRX_SET_CONFIG, in, 24, 'y', 2},
      {"VRX_SICK_DISK", VRX_SICK_DISK, in, 12, 'y', 3},
      {"VRX_WELL_DISK", VRX_WELL_DISK, in, 12, 'y', 4},
      {"VRX_DEAD_DISK", VRX_DEAD_DISK, in, 12, 'y', 5},
  };
  // The codes are fixed numbers that do not follow the size of the structures on the machine
  // running the test, so they are compared with sizes written out in the table.
  for (const auto& c : cases)
    EXPECT_EQ(c.code, encode(c.direction, c.size, c.group, c.number)) << c.name << std::hex << " " << c.code;
  EXPECT_EQ(sizeof(vrx_disk), 60u) << "the driver's disk record";
}

// A descriptor names a device only while it is open: a closed one's number, taken again by
// another file, is no device; the device's transfer memory is shared by its mappings.
TEST_F(VrxLibTest, DeviceCallsKnowOnlyOpenDevices) {
  writeArray(kArray);
  int fd = vrx_device_open("/dev/vrx01", O_RDWR);
  ASSERT_GE(fd, 0);
  auto* a = static_cast<unsigned char*>(vrx_device_mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  // This mapping starts at offset 4096, so its byte 5 is byte 4096 + 5 of the first one. Writing
  // through one and reading through the other shows that both reach the same memory.
  auto* b = static_cast<unsigned char*>(vrx_device_mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 4096));
  ASSERT_NE(a, MAP_FAILED);
  ASSERT_NE(b, MAP_FAILED);
  a[4096 + 5] = 42;
  EXPECT_EQ(b[5], 42);
  munmap(a, 8192);
  munmap(b, 4096);
  int32_t capacity = 0;
  EXPECT_EQ(vrx_device_ioctl(fd, VRX_CAPACITY, &capacity), 0);
  EXPECT_EQ(capacity, 1000);
  // Same direction, size and group as VRX_CAPACITY but number 15, so the number alone makes it
  // unknown.
  EXPECT_EQ(vrx_device_ioctl(fd, 0x4004770f, &capacity), -1) << "no such request";
  EXPECT_EQ(errno, ENOTTY);
  // The plain system close is used, so the device layer is not told. It has to notice by itself
  // that the descriptor is gone.
  close(fd);
  EXPECT_EQ(vrx_device_ioctl(fd, VRX_CAPACITY, &capacity), -1);
  EXPECT_EQ(errno, EBADF);
  // POSIX hands out the lowest free descriptor, which is the one just closed. State remembered
  // under the bare number would now answer for array.cfg.
  int other = open((dir + "/array.cfg").c_str(), O_RDONLY);
  ASSERT_EQ(other, fd) << "the lowest free number comes back";
  EXPECT_EQ(vrx_device_ioctl(other, VRX_CAPACITY, &capacity), -1);
  EXPECT_EQ(errno, ENOTTY);
  EXPECT_EQ(vrx_device_mmap(nullptr, 4096, PROT_READ, MAP_SHARED, other, 0), MAP_FAILED);
  close(other);
}

// A closed device lets go of its disk files even when its number never comes back (the next
// device's disk files take it): opening and closing a device again and again holds no more
// descriptors than one opening.
TEST_F(VrxLibTest, ClosedDevicesLetGoOfTheirDiskFiles) {
  writeArray(kArray);
  // Counts the entries of /proc/self/fd. The iterator's own descriptor is included in each count,
  // so it cancels out when two counts are compared.
  auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  // The baseline is taken after one opening and closing, so whatever a closed device still holds
  // at that point is already counted.
  close(vrx_device_open("/dev/vrx01", O_RDWR));
  const auto once = openFiles();
  for (int i = 0; i < 20; ++i) {
    int fd = vrx_device_open("/dev/vrx01", O_RDWR);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  // At most, not equal: a later opening may release what the baseline still held. Twenty rounds
  // that each kept even one file would exceed it.
  EXPECT_LE(openFiles(), once);
}

// Stripes are the partition's length divided by its data disks: 90 / 3 = 30 and 500 / 4 = 125. The
// printed line shows the driver's own parity group count, while the getter turns 0 into 1.
TEST_F(VrxLibTest, AttachTakesTheGeometryOfThePartition) {
  const struct {
    const char* name;
    const char* array;
    int stripes, disks, groups;
    const char* printed;
  } cases[] = {
      {"no parity: the driver's 0 groups are one", "disks 3\npartition 2 length 90 offset 4 data 0 1 2\n", 30, 3, 1,
       "\tid:2 offset:4 length:30 ndisks:3 parity groups:0 bandwidth:0\n"},
      {"two parity groups", "disks 6\npartition 2 length 500 offset 0 bandwidth 70 data 0 1 2 3 parity 4 5\n", 125, 4,
       2, "\tid:2 offset:0 length:125 ndisks:4 parity groups:2 bandwidth:70\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeArray(c.array);
    ASSERT_EQ(quiet([] { return vrx_lib_attach_raid("/dev/vrx02", nullptr); }), 0);
    EXPECT_EQ(err, c.printed);
    EXPECT_EQ(vrx_lib_get_stripes_per_raid(), c.stripes);
    EXPECT_EQ(vrx_lib_get_disks_per_raid(), c.disks);
    EXPECT_EQ(vrx_lib_get_groups_per_raid(), c.groups);
    EXPECT_GE(vrx_lib_get_filedesc(), 0);
    EXPECT_EQ(vrx_lib_get_partition_id(), 2);
    EXPECT_EQ(vrx_lib_detach_raid(), 0);
    // After a detach the descriptor and the partition id both read -1, so neither can be taken for
    // a live one.
    EXPECT_EQ(vrx_lib_get_filedesc(), -1);
    EXPECT_EQ(vrx_lib_get_partition_id(), -1) << "detached";
  }
}

// The capacity is a count of blocks to 2^32 - 1: a partition past 2^31 blocks still has the
// blocks of its partial last stripe read by a heal.
TEST_F(VrxLibTest, TheTailPastTheWholeStripesIsCountedToThirtyTwoBits) {
  // With four data disks, length 22 gives 5 whole stripes and 2 blocks over; 4294967295 gives
  // 1073741823 and 3 over. Both remainders make one tail chunk, and 4294967292 divides evenly and
  // makes none.
  const struct {
    const char* length;
    int stripes, tailChunks;
  } cases[] = {
      {"22", 5, 1},
      {"2147483650", 536870912, 1},
      {"4294967295", 1073741823, 1},
      {"4294967292", 1073741823, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    writeArray(std::string("disks 6\npartition 2 length ") + c.length + " offset 0 data 0 1 2 3 parity 4 5\n");
    ASSERT_EQ(quiet([] { return vrx_lib_attach_raid("/dev/vrx02", nullptr); }), 0) << err;
    EXPECT_EQ(vrx_lib_get_stripes_per_raid(), c.stripes);
    // The cast reads the block count as unsigned. Taken as a signed 32-bit number, 2147483650
    // would be negative and the remainder wrong.
    EXPECT_EQ(VrxHealTailChunks(uint32_t(vrx_lib_get_blocks_per_raid()), vrx_lib_get_stripes_per_raid(),
                                vrx_lib_get_disks_per_raid(), vrx_lib_get_groups_per_raid()),
              c.tailChunks);
    EXPECT_EQ(vrx_lib_detach_raid(), 0);
  }
}

// The result tells the step that failed: -6 the open, -7 the partition request, -8 the capacity
// request. The geometry line is printed between the last two, so it appears in the capacity case
// alone. Partition 7 can be opened although the array lacks it, and fails at the first request.
TEST_F(VrxLibTest, FailedAttachSaysWhichRequestFailed) {
  const struct {
    const char* name;
    const char* extra;
    const char* device;
    int result;
    const char* message;
  } cases[] = {
      {"no device", "", "/dev/vrx", -6, "Unable to open device.\n"},
      {"partition request", "fail VRX_GET_PARTITION\n", "/dev/vrx01", -7,
       "vrx_lib 631 ioctl(...VRX_GET_PARTITION...): Input/output error\n"},
      {"no such partition", "", "/dev/vrx07", -7, "vrx_lib 631 ioctl(...VRX_GET_PARTITION...): No such device or address\n"},
      {"capacity request", "fail VRX_CAPACITY\n", "/dev/vrx01", -8,
       "\tid:1 offset:8 length:250 ndisks:4 parity groups:1 bandwidth:50\n"
       "vrx_lib 640 ioctl(...VRX_CAPACITY...): Input/output error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeArray(kArray + std::string(c.extra));
    EXPECT_EQ(quiet([&] { return vrx_lib_attach_raid(c.device, nullptr); }), c.result);
    // The whole message is compared, the numbers in it included, so they are part of the text the
    // library has to keep.
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(vrx_lib_get_partition_id(), -1) << "no partition is attached";
    vrx_lib_detach_raid();
  }
}

// One device per process: each attach, whether it succeeds or not, lets go of the device the
// one before opened, so attaching again and again holds no more descriptors than once.
TEST_F(VrxLibTest, AnAttachLetsGoOfTheDeviceAttachedBefore) {
  auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  // The second round fails at the capacity request, after the device has been opened, so a failed
  // attach also has a descriptor to let go of.
  for (const char* extra : {"", "fail VRX_CAPACITY\n"}) {
    SCOPED_TRACE(extra);
    writeArray(kArray + std::string(extra));
    quiet([] { return vrx_lib_attach_raid("/dev/vrx01", nullptr); });
    const auto once = openFiles();
    // No detach comes between these calls: each attach has to release the earlier device itself.
    for (int i = 0; i < 10; ++i) quiet([] { return vrx_lib_attach_raid("/dev/vrx01", nullptr); });
    EXPECT_LE(openFiles(), once);
    vrx_lib_detach_raid();
  }
}

TEST_F(VrxLibTest, TransfersRotateThroughTheBuffersAndReachTheStripes) {
  attach();
  unsigned char* first = vrx_lib_get_buffer_addr(0);
  ASSERT_NE(first, nullptr);
  // A serial number picks the buffer by its remainder: serial 5 with four buffers is buffer 1,
  // 4096 bytes past the first. Two rounds show that it wraps.
  for (int serial = 0; serial < 2 * kBuffers; ++serial)
    EXPECT_EQ(vrx_lib_get_buffer_addr(serial), first + (serial % kBuffers) * kBufferBytes) << serial;

  // Six queued writes of two stripes each, every buffer waited for before it is reused.
  for (int serial = 0; serial < 6; ++serial) {
    // Waiting for serial n waits for transfer n - 4, the previous user of the same buffer. Serial
    // 4 reuses buffer 0, and filling it before write 0 is done could change the data being
    // written.
    ASSERT_EQ(vrx_lib_wait_for_buffer(serial), 0) << serial;
    std::memset(vrx_lib_get_buffer_addr(serial), 'a' + serial, kBufferBytes);
    ASSERT_EQ(vrx_lib_write(serial, 0, serial * kStripesPerTransfer, kStripesPerTransfer, 1), 0) << serial;
  }
  EXPECT_EQ(vrx_lib_get_census(0), 6);
  EXPECT_EQ(vrx_lib_get_census(0), 0) << "each completion is counted once";
  // Stripe s lies at disk block offset 8 + s of every disk; parity is the exclusive or.
  EXPECT_EQ(diskBlock(2, 8 + 5), std::string(512, 'c'));
  // Stripe 5 belongs to write 2, which covers stripes 4 and 5 with 'c'. Four equal bytes cancel
  // out under exclusive or, so the parity block is zero.
  EXPECT_EQ(diskBlock(4, 8 + 5), std::string(512, '\0')) << "an even number of equal blocks";
  // Stripe 11 is the second stripe of write 5, hence 'a' + 5 = 'f'.
  EXPECT_EQ(diskBlock(0, 8 + 11), std::string(512, 'f'));

  // Queued reads bring the stripes back into the rotating buffers, synchronous ones into the caller's.
  for (int serial = 6; serial < 12; ++serial) {
    ASSERT_EQ(vrx_lib_wait_for_buffer(serial), 0);
    ASSERT_EQ(vrx_lib_read(serial, 0, (serial - 6) * kStripesPerTransfer, kStripesPerTransfer, 1), 0);
    // Asking for the serial one round later is how to wait for this very read: the wait for serial
    // 10 ends when transfer 6 is done. Without it the buffer might not hold the stripes yet.
    ASSERT_EQ(vrx_lib_wait_for_buffer(serial + kBuffers), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(vrx_lib_get_buffer_addr(serial)), kBufferBytes),
              std::string(kBufferBytes, char('a' + serial - 6)));
  }
  std::vector<char> mine(kBufferBytes), back(kBufferBytes);
  for (size_t i = 0; i < mine.size(); ++i) mine[i] = char(i * 7);
  // Stripes 40 and 41 were not touched by the queued writes, so the data read back can come from
  // this write alone.
  ASSERT_EQ(vrx_lib_sync_write(0, 0, 40, kStripesPerTransfer, 1, mine.data()), 0);
  ASSERT_EQ(vrx_lib_sync_read(0, 0, 40, kStripesPerTransfer, 1, back.data()), 0);
  EXPECT_EQ(back, mine);
  EXPECT_EQ(vrx_lib_tcal(), 0);
  // A transfer beyond the partition's stripes is refused.
  ASSERT_EQ(vrx_lib_get_stripes_per_raid(), 250);
  // Stripes 248 and 249 are the last two of 250. Starting at 249 would need stripe 250, one past
  // the end.
  EXPECT_EQ(vrx_lib_sync_read(0, 0, 248, kStripesPerTransfer, 1, back.data()), 0);
  EXPECT_EQ(quiet([&] { return vrx_lib_sync_read(0, 0, 249, kStripesPerTransfer, 1, back.data()); }), -1);
  EXPECT_EQ(err, "vrx_lib 454 ioctl(...vrx_(sync)read_op...): Invalid argument\n");
}

TEST_F(VrxLibTest, FailedRequestsAreReportedAndWaitsBelowTheBufferCountAskNothing) {
  attach(
      "fail VRX_QUEUE_OP\nfail VRX_SYNC_OP\nfail VRX_LIST\nfail VRX_WAIT\nfail VRX_POLL\nfail VRX_OP_CENSUS\n"
      "fail VRX_START_BURST\n");
  char mine[kBufferBytes];
  vrx_lib_batch_init(1);
  // Fills the single entry of the batch, so that the "batch" case below has something to submit.
  vrx_lib_batch_prep(0, 0, 0, 1, 1, vrx_read_op);
  // A null message means that nothing is printed. Serials below 4 have no earlier user of their
  // buffer, so wait and poll return 0 even though VRX_WAIT and VRX_POLL are set to fail here. From
  // serial 4 on the request is made, and its failure gives -2 for a wait but -1 for a poll.
  const struct {
    const char* name;
    std::function<int()> call;
    int result;
    const char* message;
  } cases[] = {
      {"read", [] { return vrx_lib_read(0, 0, 0, 1, 1); }, -1, "vrx_lib 246 ioctl(...vrx_read_op...)"},
      {"write", [] { return vrx_lib_write(0, 0, 0, 1, 1); }, -1, "vrx_lib 294 ioctl(...vrx_write_op...)"},
      {"sync read", [&] { return vrx_lib_sync_read(0, 0, 0, 1, 1, mine); }, -1, "vrx_lib 454 ioctl(...vrx_(sync)read_op...)"},
      {"sync write", [&] { return vrx_lib_sync_write(0, 0, 0, 1, 1, mine); }, -1,
       "vrx_lib 507 ioctl(...vrx_(sync)write_op...)"},
      {"batch", [] { return vrx_lib_batch_execute(); }, -1, "vrx_lib 399 ioctl(...VRX_LIST...)"},
      {"census", [] { return vrx_lib_get_census(7); }, -1, "vrx_lib 862 ioctl(...VRX_OP_CENSUS...)"},
      {"calibration", [] { return vrx_lib_tcal(); }, -1, "vrx_lib 802 ioctl(...VRX_START_BURST...)"},
      {"wait below the buffer count", [] { return vrx_lib_wait_for_buffer(kBuffers - 1); }, 0, nullptr},
      {"wait for a used buffer", [] { return vrx_lib_wait_for_buffer(kBuffers); }, -2, "vrx_lib 196 ioctl(...VRX_WAIT...)"},
      {"poll below the buffer count", [] { return vrx_lib_poll_for_buffer(0); }, 0, nullptr},
      {"poll for a used buffer", [] { return vrx_lib_poll_for_buffer(kBuffers + 3); }, -1,
       "vrx_lib 154 ioctl(...VRX_POLL...)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quiet(c.call), c.result);
    EXPECT_EQ(err, c.message ? std::string(c.message) + ": Input/output error\n" : "");
  }
}

TEST_F(VrxLibTest, BandwidthReservationsKeepTheirRangesAndHandles) {
  attach();
  // The band of the process's last granted request, kept through a detach (-1 below).
  const int kept = vrx_lib_get_band();
  // The steps build on each other and must keep their order. A request returns a handle, or 0 when
  // refused, and takes 1 to 400. Handle 1 takes all 400, so even 1 more is refused; adjusting it
  // down to 300 leaves room for 100 under handle 2. Cancelling that gives the room back, but the
  // next handle is 3, not 2 again.
  const struct {
    const char* name;
    std::function<int()> call;
    int result;
    const char* message;  // the report's beginning, before the system's text
    int band;             // this_band afterwards
  } steps[] = {
      {"none", [] { return vrx_lib_request_band(0); }, 0, "vrx_lib 981 vrx_lib_request_band, settint band to 0: ", -1},
      {"above the range", [] { return vrx_lib_request_band(401); }, 0, "vrx_lib 981 vrx_lib_request_band, settint band to 0: ", -1},
      {"the whole range", [] { return vrx_lib_request_band(400); }, 1, "", 1},
      {"beyond the driver's total", [] { return vrx_lib_request_band(1); }, 0,
       "vrx_lib 989 ioctl/VRX_RESERVE_BW/create, setting band to 0: No space left on device", 1},
      {"adjust handle 0", [] { return vrx_lib_adjust_band(0, 50); }, -2, "vrx_lib 1023 : ", 1},
      {"adjust to 0 before the handle", [] { return vrx_lib_adjust_band(3, 0); }, -1, "vrx_lib 1018 : ", 1},
      {"adjust down", [] { return vrx_lib_adjust_band(1, 300); }, 0, "", 1},
      {"adjust an unknown handle", [] { return vrx_lib_adjust_band(7, 50); }, -1,
       "vrx_lib 1031 ioctl/VRX_RESERVE_BW/adjust: Invalid argument", 1},
      {"the rest", [] { return vrx_lib_request_band(100); }, 2, "", 2},
      {"cancel handle 0", [] { return vrx_lib_cancel_band(0); }, -1, "vrx_lib 1059 vrx_cancel_band: ", 2},
      {"cancel", [] { return vrx_lib_cancel_band(2); }, 0, "", 2},
      {"cancel again", [] { return vrx_lib_cancel_band(2); }, -1, "vrx_lib 1064 ioctl/VRX_RESERVE_BW/cancel: Invalid argument", 2},
      {"room again", [] { return vrx_lib_request_band(100); }, 3, "", 3},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(quiet(s.call), s.result);
    EXPECT_EQ(err.substr(0, std::strlen(s.message)), s.message);
    // An empty expected text is a prefix of anything, so this line is what catches a message
    // printed where none belongs.
    EXPECT_EQ(err.empty(), !*s.message);
    // The band is the last one granted: refusals, adjustments and cancellations leave it alone,
    // even when the cancelled handle is the one it names.
    EXPECT_EQ(vrx_lib_get_band(), s.band < 0 ? kept : s.band);
  }
  // A band's handle goes with every single transfer; handle 0 is refused before any request.
  vrx_lib_detach_raid();
  writeArray(kArray + std::string("fail VRX_RESERVE_BW\n"));
  ASSERT_EQ(quiet([] { return vrx_lib_attach_raid("/dev/vrx01", nullptr); }), 0);
  EXPECT_EQ(quiet([] { return vrx_lib_cancel_band(0); }), -1);
  // "Success" shows that no request was made: VRX_RESERVE_BW would have failed and set errno.
  // Handle 3 below does reach the driver and brings back its error.
  EXPECT_EQ(err, "vrx_lib 1059 vrx_cancel_band: Success\n");
  EXPECT_EQ(quiet([] { return vrx_lib_cancel_band(3); }), -1);
  EXPECT_EQ(err, "vrx_lib 1064 ioctl/VRX_RESERVE_BW/cancel: Input/output error\n");
}

TEST_F(VrxLibTest, BuffersAreMappedOnceAndFreedOnce) {
  writeArray(kArray);
  ASSERT_EQ(quiet([] { return vrx_lib_attach_raid("/dev/vrx01", nullptr); }), 0);
  vrx_lib_set_buffers(2);
  vrx_lib_set_bytes_per_buffer(4096);
  // The count and size are already set here, but they alone give no address; that takes a mapping.
  EXPECT_EQ(vrx_lib_get_buffer_addr(0), nullptr) << "no buffer before one is made";
  ASSERT_EQ(vrx_lib_create_buffer(), 0);
  unsigned char* b = vrx_lib_get_buffer_addr(1);
  ASSERT_NE(b, nullptr);
  std::memset(b, 0x5a, 4096);  // the whole mapping is the process's memory
  EXPECT_EQ(vrx_lib_free_buffer(), 0);
  EXPECT_EQ(vrx_lib_get_buffer_addr(1), nullptr);
  // A second free finds no mapping and reports this instead of unmapping again.
  EXPECT_EQ(quiet([] { return vrx_lib_free_buffer(); }), -1);
  EXPECT_EQ(err, "vrx_lib vrx_lib_free_buffer() arg is NULL pointer\n");
  // No buffers make a mapping of length 0, which mmap refuses with EINVAL. The library must then
  // still report no buffer, not the failed mapping's address.
  vrx_lib_set_buffers(0);
  EXPECT_EQ(quiet([] { return vrx_lib_create_buffer(); }), -1);
  EXPECT_EQ(err, "vrx_lib 715 mmap(): Invalid argument\n");
  EXPECT_EQ(vrx_lib_get_buffer_addr(0), nullptr);
}

TEST_F(VrxLibTest, BatchRunsItsEntriesInOrderAndKeepsThemWhenItFails) {
  attach("fail VRX_LIST\n");
  ASSERT_EQ(vrx_lib_batch_init(3), 0);
  for (int serial = 0; serial < 3; ++serial) {
    std::memset(vrx_lib_get_buffer_addr(serial), '0' + serial, kBufferBytes);
    // The three entries write the same stripes, 100 and 101, from three different buffers, so the
    // bytes left on disk show the order in which they ran.
    EXPECT_EQ(vrx_lib_batch_prep(serial, 0, 100, kStripesPerTransfer, 1, vrx_write_op), 0);
  }
  EXPECT_EQ(vrx_lib_batch_prep(3, 0, 0, 1, 1, vrx_read_op), -1) << "more entries than the batch holds";
  EXPECT_EQ(quiet([] { return vrx_lib_batch_execute(); }), -1);
  EXPECT_EQ(err, "vrx_lib 399 ioctl(...VRX_LIST...): Input/output error\n");
  // Had the failure emptied the batch, this entry would be accepted. It is refused because the
  // three entries are still in place.
  EXPECT_EQ(vrx_lib_batch_prep(3, 0, 0, 1, 1, vrx_read_op), -1) << "the failed batch keeps its entries";

  // The same batch on a driver that takes it: three writes of the same stripes, the last wins.
  vrx_lib_detach_raid();
  writeArray(kArray);
  // Batch and buffers outlive the detach: the entries prepared on the first device are submitted
  // to this one without being prepared again.
  ASSERT_EQ(quiet([] { return vrx_lib_attach_raid("/dev/vrx01", nullptr); }), 0);
  EXPECT_EQ(vrx_lib_batch_execute(), 0);
  // Stripe 101 is the second stripe of each write and lies at block 109. '2' is the filling of the
  // last entry.
  EXPECT_EQ(diskBlock(3, 8 + 101), std::string(512, '2'));
  EXPECT_EQ(vrx_lib_get_census(0), 3);
  // The batch still holds three entries at most, so this succeeds because the executed ones were
  // dropped.
  EXPECT_EQ(vrx_lib_batch_prep(4, 0, 0, 1, 1, vrx_read_op), 0) << "a new batch starts at entry 0";
}

TEST_F(VrxLibTest, ReadingAStripeHealsASickDiskFromParity) {
  attach();
  for (int serial = 0; serial < 4; ++serial) {
    ASSERT_EQ(vrx_lib_wait_for_buffer(serial), 0);
    unsigned char* b = vrx_lib_get_buffer_addr(serial);
    // Blocks within a buffer differ by 31 and buffers by 1, so a block rebuilt from the wrong disk
    // or stripe does not match. The largest value, 7 * 31 + 3 = 220, fits a byte.
    for (int i = 0; i < kBufferBytes; ++i) b[i] = uint8_t(i / 512 * 31 + serial);
    ASSERT_EQ(vrx_lib_write(serial, 0, serial * kStripesPerTransfer, kStripesPerTransfer, 1), 0);
  }
  // Stripe 3 was written by serial 1. The copy is taken before the disk file is emptied, to
  // compare with the healed block.
  const std::string before = diskBlock(2, 8 + 3);
  int other = vrx_device_open("/dev/vrx01", O_RDWR);
  ASSERT_GE(other, 0);
  // Disk 2 (adapter 1, target 2) loses its blocks and is marked sick.
  ASSERT_EQ(truncate((dir + "/disk2").c_str(), 0), 0);
  // A disk is named to the driver by adapter and target, not by its number in array.cfg. A pair
  // the array lacks gives ENXIO.
  vrx_disk disk2{};
  disk2.adapter = 1;
  disk2.target = 2;
  vrx_disk unknown{};
  unknown.adapter = 9;
  EXPECT_EQ(vrx_device_ioctl(vrx_lib_get_filedesc(), VRX_SICK_DISK, &unknown), -1);
  EXPECT_EQ(errno, ENXIO);
  ASSERT_EQ(vrx_device_ioctl(vrx_lib_get_filedesc(), VRX_SICK_DISK, &disk2), 0);
  EXPECT_NE(readFile("array.cfg").find("sick 2\n"), std::string::npos);

  // Another device of the array, open before the mark, takes the state up at its next
  // transfer; reading stripes 2 to 3 through it rebuilds disk 2 there and only there.
  std::vector<unsigned char> back(kBufferBytes);
  // The request is filled in by hand because the library's own calls go to the device it is
  // attached to, not to this one. blockoffset 2 and interval 2 cover stripes 2 and 3.
  vrx_op op{};
  op.opcode = vrx_read_op;
  op.interval = kStripesPerTransfer;
  op.blockoffset = 2;
  op.chunks = 1;
  op.buf = back.data();
  ASSERT_EQ(vrx_device_ioctl(other, VRX_SYNC_OP, &op), 0);
  close(other);
  // The stripes came from serial 1, hence the + 1. Disk 2 is empty, so its blocks in this data can
  // come from parity alone.
  for (int i = 0; i < kBufferBytes; ++i) ASSERT_EQ(back[size_t(i)], uint8_t(i / 512 * 31 + 1)) << i;
  EXPECT_EQ(diskBlock(2, 8 + 3), before);
  EXPECT_EQ(diskBlock(2, 8 + 5), std::string(512, '\0')) << "a stripe not read is not healed yet";
  vrx_lib_detach_raid();
  ASSERT_EQ(quiet([] { return vrx_lib_attach_raid("/dev/vrx01", nullptr); }), 0);

  // Marked dead, the disk is rebuilt for every read and never written.
  ASSERT_EQ(vrx_device_ioctl(vrx_lib_get_filedesc(), VRX_DEAD_DISK, &disk2), 0);
  vrx_lib_detach_raid();
  ASSERT_EQ(quiet([] { return vrx_lib_attach_raid("/dev/vrx01", nullptr); }), 0);
  // Stripes 4 and 5 were not healed by the earlier read, so disk 2 has nothing there, and the data
  // of serial 2 depends on the rebuild.
  ASSERT_EQ(vrx_lib_sync_read(0, 0, 4, kStripesPerTransfer, 1, back.data()), 0);
  for (int i = 0; i < kBufferBytes; ++i) ASSERT_EQ(back[size_t(i)], uint8_t(i / 512 * 31 + 2)) << i;
  // Unlike the sick disk, the dead one does not get the rebuilt block written back.
  EXPECT_EQ(diskBlock(2, 8 + 5), std::string(512, '\0'));
  // A write past the dead disk keeps parity whole: the next read rebuilds what was written.
  std::vector<unsigned char> mine(kBufferBytes, 0x77);
  ASSERT_EQ(vrx_lib_sync_write(0, 0, 4, kStripesPerTransfer, 1, mine.data()), 0);
  ASSERT_EQ(vrx_lib_sync_read(0, 0, 4, kStripesPerTransfer, 1, back.data()), 0);
  EXPECT_EQ(back, mine);

  ASSERT_EQ(vrx_device_ioctl(vrx_lib_get_filedesc(), VRX_WELL_DISK, &disk2), 0);
  // Marking the disk well takes its line out of array.cfg, so a device opened later no longer sees
  // it as dead.
  EXPECT_EQ(readFile("array.cfg").find("dead 2"), std::string::npos);
}

// Two devices open on the array: a mark the first writes stays in array.cfg when the second,
// which read the file before the mark, writes the file again for a mark or a configuration.
TEST_F(VrxLibTest, AMarkSurvivesAnotherDevicesWriteOfTheConfiguration) {
  const struct {
    const char* what;
    std::function<int(int)> write;
    const char* written;  // a line of the second device's own write
  } cases[] = {
      {"another disk marked sick",
       [](int fd) {
         // Adapter 1, target 1 is disk 1 of kArray, a different one from the disk the first device
         // marks.
         vrx_disk disk1{};
         disk1.adapter = 1;
         disk1.target = 1;
         return vrx_device_ioctl(fd, VRX_SICK_DISK, &disk1);
       },
       "sick 1\n"},
      {"the configuration set again as it is",
       [](int fd) {
         vrx_config rec{};
         // Called first without arrays to learn the counts, then again once the arrays have been
         // sized and attached. The data and parity lists are sized for kArray's single partition.
         // The vectors must live until VRX_SET_CONFIG returns, since the record merely points to
         // them.
         if (vrx_device_ioctl(fd, VRX_GET_CONFIG, &rec) != 0) return -1;
         std::vector<vrx_disk> disks(size_t(rec.ndisks));
         std::vector<vrx_part> parts(size_t(rec.npartitions));
         std::vector<int32_t> data(kDataDisks), parity(1);
         parts[0].datadisks = data.data();
         parts[0].paritydisks = parity.data();
         rec.disks = disks.data();
         rec.partitions = parts.data();
         if (vrx_device_ioctl(fd, VRX_GET_CONFIG, &rec) != 0) return -1;
         return vrx_device_ioctl(fd, VRX_SET_CONFIG, &rec);
       },
       "data 0 1 2 3 parity 4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeArray(kArray);
    int first = vrx_device_open("/dev/vrx01", O_RDWR);
    // Both devices are open before the mark is made, so what this one read at its opening does not
    // contain it.
    int second = vrx_device_open("/dev/vrx01", O_RDWR);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // The target stays 0 from the initialisation, so this is disk 0 of kArray.
    vrx_disk disk0{};
    disk0.adapter = 1;
    ASSERT_EQ(vrx_device_ioctl(first, VRX_DEAD_DISK, &disk0), 0);
    EXPECT_EQ(c.write(second), 0);
    const std::string now = readFile("array.cfg");
    // The mark of the first device must still be there after the second has written the file; the
    // next check looks for the second's own line, so neither write may replace the other.
    EXPECT_NE(now.find("dead 0\n"), std::string::npos) << now;
    EXPECT_NE(now.find(c.written), std::string::npos) << now;
    close(first);
    close(second);
  }
}

}  // namespace
