// The disk-array block driver, in user space: an array of disks kept as one file per disk
// in the array's directory, with the array's shape in "array.cfg" beside them. It answers
// the driver's requests with the driver's records, so the frame store's disk-array device
// and the disk-array tools talk to it as they would to the kernel driver.
//
// array.cfg, one statement a line ("#" starts a comment):
//   disks N                       number of disks (files disk0 .. diskN-1)
//   disk ID ADAPTER TARGET LUN    the SCSI address of disk ID
//   driver current|old            which generation of the driver answers (default current)
//   partition ID length BLOCKS offset DISKBLOCK [bandwidth B] data D0 D1 ... [parity P0 ...]
//   sick DISK / dead DISK         the disk's state (a disk not named is well)
//   unreadable DISK / unwritable DISK   the driver marks that disk on every read / write
//   warning TEXT                  a warning the driver reports in its error text
//   fail REQUEST                  that request (its name below, or its code) fails with EIO
//   log NAME                      each transfer appends a line to file NAME of the directory
// A partition's length counts its blocks, in the configuration's records and in VRX_CAPACITY;
// the partition device's own record counts whole stripes (one block on every data disk).
// A partition's logical block L is block offset + L / ndata of data disk L mod ndata; the
// data disks fall into as many equal groups as there are parity disks (a remainder joins the
// last group), and each group's parity disk holds the exclusive or of the group's blocks at
// the same disk block. Partitions that share a disk hold disjoint blocks of it, and
// VRX_SET_CONFIG refuses a disk named twice among a partition's data or its parity disks.
// A request for `chunks` chunks of `interval` stripes moves chunks x interval x ndata / groups
// blocks (rounded down): chunks = groups is `interval` whole stripes.
// VRX_SET_CONFIG writes the disks, disk and partition statements back and keeps the others.
#pragma once

#include <sys/types.h>

#include <ctime>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr unsigned long VRX_PROBE = 0x40107700;
constexpr unsigned long VRX_GET_CONFIG = 0xc0187701;
constexpr unsigned long VRX_GET_PARTITION = 0xc0207702;
constexpr unsigned long VRX_GET_PARTITION_LONG = 0xc0347702;
constexpr unsigned long VRX_CAPACITY = 0x40047703;
constexpr unsigned long VRX_QUEUE_OP = 0x8028770a;
constexpr unsigned long VRX_SYNC_OP = 0xc028770b;
constexpr unsigned long VRX_XOP = 0xc038770b;
constexpr unsigned long VRX_LIST = 0x80087714;
constexpr unsigned long VRX_POLL = 0xc028771e;
constexpr unsigned long VRX_WAIT = 0xc0287728;
constexpr unsigned long VRX_OP_CENSUS = 0xc00c7732;
constexpr unsigned long VRX_START_BURST = 0x2000773c;
constexpr unsigned long VRX_RESERVE_BW = 0xc0087750;
constexpr unsigned long VRX_SET_CONFIG = 0x80187902;
constexpr unsigned long VRX_SICK_DISK = 0x800c7903;
constexpr unsigned long VRX_WELL_DISK = 0x800c7904;
constexpr unsigned long VRX_DEAD_DISK = 0x800c7905;

typedef int32_t vrx_opcode_t;
constexpr vrx_opcode_t vrx_read_op = 0;
constexpr vrx_opcode_t vrx_write_op = 1;
constexpr vrx_opcode_t vrx_verify_op = 2;
constexpr vrx_opcode_t vrx_prefetch_op = 3;
constexpr int32_t VRX_XSTAT_UNREADABLE = 3;
constexpr int32_t VRX_XSTAT_UNWRITABLE = 4;

// The sum of the bandwidth reservations the driver grants at one time.
constexpr int32_t VRX_TOTAL_BANDWIDTH = 400;

// The records are exchanged in memory with the driver of this process; their fields are the
// driver's words, with the lists as addresses of this process.
struct vrx_disk {
  int32_t adapter;
  int32_t target;
  int32_t lun;
  int32_t unused3[12];
};
// The partition record of the configuration.
struct vrx_part {
  int32_t id;
  int32_t bandwidth;
  uint32_t offset;
  int32_t unused3;
  int32_t ndisks;
  int32_t unused5[4];
  uint32_t length;
  int32_t* datadisks;
  int32_t ngroups;
  int32_t* paritydisks;
};
// The partition record of one partition device.
struct vrx_partition {
  int32_t id;
  int32_t ndisks;
  int32_t bandwidth;
  uint32_t offset;
  uint32_t length;
  int32_t* datadisks;
  int32_t ngroups;
  int32_t* paritydisks;
};
struct vrx_config {
  int32_t ndisks;
  vrx_disk* disks;
  int32_t npartitions;
  vrx_part* partitions;
  int32_t errorlimit;
  char* errortext;
};
struct vrx_op {
  vrx_opcode_t opcode;
  int32_t interval;
  uint32_t blockoffset;
  int32_t groupoffset;
  uint32_t chunks;
  void* buf;
  int32_t serial;
  int32_t signum;
  int32_t band;
  int32_t status;
};
struct vrx_op_list {
  int32_t n_ops;
  vrx_op* oplist;
};
struct vrx_census {
  int32_t listlen;
  int32_t ops_done;
  int32_t* serials;
};
struct vrx_band {
  int32_t bandwidth;
  int32_t band;
};
struct vrx_xop {
  int32_t opcode;
  uint32_t interval;
  uint32_t blockOffset;
  uint32_t groupOffset;
  uint32_t chunks;
  void* buffer;
  int32_t serial;
  int32_t signo;
  int32_t band;
  int32_t status;
  int32_t extStatus;
  int32_t events;
  int32_t unreadable;
  int32_t unwriteable;
};

// The directory of the array: ZELKO_VRX_DIR when set, else "/var/lib/zelko/vrx"; a call of
// SetVrxArrayDirectory overrides both.
std::string VrxArrayDirectory();
void SetVrxArrayDirectory(const std::string& dir);

// The device calls of programs outside the frame store, as they would make them on the
// kernel driver's device node: a descriptor that stands for an open partition device (closed
// with close), its requests, and mappings of its transfer memory (unmapped with munmap).
extern "C" {
int vrx_device_open(const char* path, int flags);
int vrx_device_ioctl(int fd, unsigned long request, void* arg);
void* vrx_device_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
}

// One open partition device ("/dev/vrx" followed by the partition's number).
class VrxDevice {
 public:
  // Null with errno set when the path names no partition device. The array may be without
  // a configuration yet (requests that need the partition then fail), so that one can be set.
  static std::unique_ptr<VrxDevice> Open(const char* path);
  ~VrxDevice();
  // A driver request: 0 or the request's result, -1 with errno on failure.
  int Ioctl(unsigned long request, void* arg);

 private:
  enum class DiskState { well, sick, dead };
  struct Partition {
    int32_t id = 0;
    int32_t bandwidth = 0;
    uint32_t length = 0;
    uint32_t offset = 0;
    std::vector<int32_t> data;
    std::vector<int32_t> parity;
  };
  struct Address {
    int32_t id, adapter, target, lun;
  };
  struct Config {
    int disks = 0;
    bool oldDriver = false;
    int unreadable = -1;
    int unwritable = -1;
    std::string warning;
    std::string log;
    std::vector<unsigned long> failing;
    std::vector<Address> addresses;
    std::map<int32_t, DiskState> states;
    std::vector<Partition> partitions;
    std::vector<std::string> otherLines;  // the statements VRX_SET_CONFIG keeps
  };
  struct Done {
    int32_t status;
    int error;
  };
  static bool LoadConfig(Config& cfg);
  static bool SaveConfig(const Config& cfg);
  // Opens disk files 0 .. disks - 1 into fds; on failure none stays open.
  static bool OpenDisks(int32_t disks, std::vector<int>& fds);
  const Partition* Find(const Config& cfg) const;
  void ReportText(const Config& cfg, vrx_config* rec);
  int GetConfig(vrx_config* rec);
  int SetConfig(vrx_config* rec);
  int MarkDisk(const vrx_disk* disk, DiskState state);
  int Transfer(vrx_xop* xop);
  int Run(vrx_op* op);
  void LogTransfer(const vrx_op& op) const;
  void Complete(const vrx_op& op, int error);
  int Census(vrx_census* census);
  int Reserve(vrx_band* band);
  // Moves blocks [start, start + count) of the partition; 0 or an errno value.
  int Move(const Partition& part, bool write, uint8_t* buf, uint64_t start, uint64_t count);
  // Takes up disk states that another open device has written since this one read them.
  void RefreshStates();
  static size_t GroupOf(const Partition& part, size_t dataIndex);
  DiskState StateOf(int32_t disk) const;
  // Moves `blocks` blocks of one disk from the partition's stripe `stripe` on; 0 or an errno.
  int RunIo(bool write, int32_t disk, const Partition& part, uint64_t stripe, uint8_t* buf, uint64_t blocks);
  // The blocks of data disk `dataIndex` in n stripes from s0, from its group's other disks
  // and parity; 0 or an errno value.
  int Reconstruct(const Partition& part, size_t dataIndex, uint64_t s0, uint64_t n, std::vector<uint8_t>& out);

  VrxDevice() = default;
  int32_t partitionId = 0;
  Config config;
  std::vector<int> diskFds;
  int32_t events = 0;
  std::map<int32_t, Done> done;  // the latest completions, by serial
  std::vector<int32_t> uncounted;  // serials completed since the last census
  std::map<int32_t, int32_t> bands;
  int32_t nextBand = 1;
  // Which array.cfg the states were read from: its file, size and modification.
  struct FileStamp {
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {};
    bool operator==(const FileStamp& o) const {
      return ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
  };
  static FileStamp ConfigStamp();
  FileStamp configStamp;
};
