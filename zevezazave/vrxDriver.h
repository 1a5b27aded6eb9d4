// The disk-array block driver, in user space: an array of disks kept as one file per disk
// in the array's directory, with the array's shape in "array.cfg" beside them. It answers
// the driver's requests with the driver's records, so the frame store's disk-array device
// and the disk-array tools talk to it as they would to the kernel driver.
//
// array.cfg, one statement a line ("#" starts a comment):
//   disks N                       number of disks (files disk0 .. diskN-1)
//   driver current|old            which generation of the driver answers (default current)
//   partition ID length BLOCKS offset DISKBLOCK data D0 D1 ... [parity P0 ...]
//   unreadable DISK / unwritable DISK   the driver marks that disk on every read / write
//   warning TEXT                  a warning the driver reports in its error text
// A partition's logical block L is block offset + L / ndata of data disk L mod ndata.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr unsigned long VRX_PROBE = 0x40107700;
constexpr unsigned long VRX_GET_CONFIG = 0xc0187701;
constexpr unsigned long VRX_GET_PARTITION_OLD = 0xc0207702;
constexpr unsigned long VRX_GET_PARTITION = 0xc0347702;
constexpr unsigned long VRX_CAPACITY = 0x40047703;
constexpr unsigned long VRX_XOP = 0xc038770b;
constexpr unsigned long VRX_START_BURST = 0x2000773c;

constexpr int32_t vrx_read_op = 0;
constexpr int32_t vrx_write_op = 1;
constexpr int32_t VRX_XSTAT_UNREADABLE = 3;
constexpr int32_t VRX_XSTAT_UNWRITABLE = 4;

// The records are exchanged in memory with the driver of this process; their fields are the
// driver's words, with the lists as addresses of this process.
struct vrx_disk {
  int32_t words[15];
};
struct vrx_part {
  int32_t id;
  int32_t unused1[3];
  int32_t ndata;
  int32_t unused5[4];
  uint32_t length;
  int32_t* datadisks;
  int32_t ngroups;
  int32_t* paritydisks;
};
struct vrx_partition {
  int32_t id;
  int32_t ndata;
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
  int32_t nparts;
  vrx_part* parts;
  int32_t errlen;
  char* errtext;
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

// One open partition device ("/dev/vrx" followed by the partition's number).
class VrxDevice {
 public:
  // Null with errno set when the path names no partition of the array.
  static std::unique_ptr<VrxDevice> Open(const char* path);
  ~VrxDevice();
  // A driver request: 0 or the request's result, -1 with errno on failure.
  int Ioctl(unsigned long request, void* arg);

 private:
  struct Partition {
    int32_t id = 0;
    uint32_t length = 0;
    uint32_t offset = 0;
    std::vector<int32_t> data;
    std::vector<int32_t> parity;
  };
  struct Config {
    int disks = 0;
    bool oldDriver = false;
    int unreadable = -1;
    int unwritable = -1;
    std::string warning;
    std::vector<Partition> partitions;
  };
  static bool LoadConfig(Config& cfg);
  const Partition* Find(const Config& cfg) const;
  void ReportText(const Config& cfg, vrx_config* rec);
  int Transfer(vrx_xop* xop);

  VrxDevice() = default;
  int32_t partitionId = 0;
  Config config;
  std::vector<int> diskFds;
  int32_t events = 0;
};
