// Frame-store devices: the storage a volume lives on, from its first block to its last,
// addressed in 512-byte blocks. The kind is chosen from the path by createFSDevice:
//   "/dev/vrx..."        a partition of the disk array (the user-space array driver);
//   "/dev/rdsk/lv..."    a logical volume: a block device or file, striped over the
//                        configured number of disks;
//   "/dev/rdsk/dks...", "/dev/rdsk/jag..."  a partition of a disk with a disk label in its
//                        first block; the trailing digits name the partition;
//   any other absolute path on a local file system: a file (or block device) holding the
//                        volume.
// Every block address, count and capacity is 64-bit.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SharedArena;
class SpinLock;
class VrxDevice;

// The largest request the logical-volume and raw-disk kinds hand to the system (option -T).
extern uint64_t ChunkBlockSize;
// The number of disks a logical volume is striped across; Linux block devices do not report
// it, so it is configured.
extern uint32_t LogicalVolumeStripeWidth;

constexpr uint32_t FS_BLOCK_SIZE = 512;

class FSDevice {
 public:
  explicit FSDevice(const char* name);
  virtual ~FSDevice();
  FSDevice(const FSDevice&) = delete;
  FSDevice& operator=(const FSDevice&) = delete;

  virtual int BlockRead(void* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t step) = 0;
  virtual int BlockWrite(const void* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t step) = 0;
  virtual int RegisterIoProc(pid_t) { return 0; }
  virtual int UnRegisterIoProc(pid_t) { return 0; }
  virtual uint64_t GetCapacity() = 0;
  virtual uint32_t GetBlockSize() { return FS_BLOCK_SIZE; }
  virtual uint64_t GetMinIOSize() { return 1; }
  virtual uint64_t RoundUpToStripe(uint64_t bytes) = 0;
  virtual uint64_t RoundUpToDisks(uint64_t blocks) = 0;
  virtual uint64_t ComputeStepSize(uint64_t blocks) = 0;
  virtual uint64_t GetEventCount() { return eventCount; }
  virtual int GetHardErrorCount(int) { return 0; }
  virtual int GetSoftErrorCount(int) { return 0; }
  virtual int GetNbDisk() { return 1; }
  virtual int IsTorgaArrayFS() { return 0; }
  virtual int StartBurst() { return 0; }

  void SetEventCount(uint64_t n) { eventCount = n; }
  const char* GetDeviceName() const { return name.c_str(); }

 protected:
  std::string name;
  uint64_t eventCount = 0;
};

// Rounds n up to a multiple of m.
inline uint64_t RoundUp(uint64_t n, uint64_t m) { return (n + m - 1) / m * m; }

// A device reached through a descriptor whose requests are cut at ChunkBlockSize.
class FSDeviceChunked : public FSDevice {
 public:
  using FSDevice::FSDevice;
  ~FSDeviceChunked() override;
  int BlockRead(void* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t step) override;
  int BlockWrite(const void* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t step) override;

 protected:
  // One system block transfer of `blocks` blocks at device block `block`: 0 or errno.
  virtual int SystemBlockTransfer(bool write, uint8_t* buffer, uint64_t block, uint64_t blocks);
  int Transfer(bool write, uint8_t* buffer, uint64_t firstBlock, uint64_t blocks);
  int fd = -1;
  uint64_t baseBlock = 0;   // device block of the volume's block 0
  uint64_t capacity = 0;
};

class FSDeviceLV : public FSDeviceChunked {
 public:
  // Opens the volume; code 3 when it cannot be opened or its stripe width is 0.
  explicit FSDeviceLV(const char* path, uint32_t stripeWidth = LogicalVolumeStripeWidth);
  static bool IsOfType(const char* path);
  uint64_t GetCapacity() override;
  uint64_t RoundUpToStripe(uint64_t bytes) override { return RoundUp(bytes, uint64_t(stripe) * FS_BLOCK_SIZE); }
  uint64_t RoundUpToDisks(uint64_t blocks) override { return RoundUp(blocks, stripe); }
  uint64_t ComputeStepSize(uint64_t blocks) override { return blocks / stripe; }
  int GetNbDisk() override { return int(stripe); }

 private:
  uint32_t stripe = 1;
};

// The partition table of a disk label: 512 bytes at block 0, magic 0x0be5a941, 16 entries
// of {block count, first block, type} at byte 312, all big-endian.
constexpr uint32_t DISK_LABEL_MAGIC = 0x0be5a941;
constexpr int DISK_LABEL_PARTITIONS = 16;

class FSDeviceRAW : public FSDeviceChunked {
 public:
  // Opens the disk and reads its label; code 4 when the path cannot be opened, the label
  // cannot be read, the partition number is 16 or more or the label's partition reaches past
  // the end of the disk; code 5 for a wrong magic.
  explicit FSDeviceRAW(const char* path);
  static bool IsOfType(const char* path);
  // The partition number: the trailing decimal digits, 0 when there are none, -1 when they
  // do not fit a number.
  static int PartitionNumber(const char* path);
  uint64_t GetCapacity() override { return capacity; }
  uint64_t RoundUpToStripe(uint64_t bytes) override { return RoundUp(bytes, FS_BLOCK_SIZE); }
  uint64_t RoundUpToDisks(uint64_t blocks) override { return blocks; }
  uint64_t ComputeStepSize(uint64_t) override { return 0; }
};

class FSDeviceEFS : public FSDevice {
 public:
  // The volume's file is opened, or created empty (mode 0660) when missing; code 6 when
  // that fails. The capacity is `sizeBytes` / 512; a size of 0 takes the current size of the
  // file or block device. `arena` gives the table's lock; without one a lock of the process
  // is used.
  FSDeviceEFS(const char* path, uint64_t sizeBytes, SharedArena* arena);
  ~FSDeviceEFS() override;
  static bool IsOfType(const char* path);
  // True for the file-system types of network file systems, which hold no volume.
  static bool IsNetworkFileSystem(long fsType);

  int BlockRead(void* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t step) override;
  int BlockWrite(const void* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t step) override;
  int RegisterIoProc(pid_t pid) override;
  int UnRegisterIoProc(pid_t pid) override;
  uint64_t GetCapacity() override { return capacity; }
  uint64_t RoundUpToStripe(uint64_t bytes) override { return RoundUp(bytes, FS_BLOCK_SIZE); }
  uint64_t RoundUpToDisks(uint64_t blocks) override { return blocks; }
  uint64_t ComputeStepSize(uint64_t) override { return 0; }

  // The descriptor registered for a process (entry 0 for an unknown one).
  int DescriptorOf(pid_t pid);
  size_t TableSize();

 private:
  struct Entry {
    pid_t pid;
    int fd;
  };
  int OpenFile();
  void TableLock();
  void TableUnlock();
  int Transfer(bool write, uint8_t* buffer, uint64_t firstBlock, uint64_t blocks);

  SpinLock* lock = nullptr;
  std::mutex localLock;
  SharedArena* arena = nullptr;
  std::vector<Entry> table;
  uint64_t capacity = 0;
};

class FSDeviceKQ : public FSDevice {
 public:
  // Opens the array partition and learns its shape from the driver; code 2 on failure,
  // also for a partition without data disks.
  explicit FSDeviceKQ(const char* path);
  ~FSDeviceKQ() override;
  static bool IsOfType(const char* path);

  // Transfers must start on a whole stripe (a multiple of the data disks) and move a whole
  // number of chunks (step x data disks / groups; with groups of unequal size, any count of
  // which groups x count is a multiple of step x data disks); others are refused with code
  // 11 or 12.
  int BlockRead(void* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t step) override;
  int BlockWrite(const void* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t step) override;
  uint64_t GetCapacity() override;
  uint64_t GetMinIOSize() override { return dataDisks; }
  uint64_t RoundUpToStripe(uint64_t bytes) override { return RoundUp(bytes, uint64_t(dataDisks) * FS_BLOCK_SIZE); }
  uint64_t RoundUpToDisks(uint64_t blocks) override { return RoundUp(blocks, dataDisks); }
  uint64_t ComputeStepSize(uint64_t blocks) override { return blocks / dataDisks; }
  int GetNbDisk() override { return int(dataDisks); }
  int IsTorgaArrayFS() override { return 1; }
  int StartBurst() override;
  uint32_t GetNbGroups() const { return groups; }

 private:
  bool FetchConfiguration();
  int Transfer(bool write, uint8_t* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t step);

  std::unique_ptr<VrxDevice> dev;
  uint64_t capacity = 0;
  uint32_t dataDisks = 0;
  uint32_t groups = 1;
};

// Builds the device for a path: the first kind that accepts it, in the order disk array,
// logical volume, raw disk, file. Null with code 1 when no kind accepts the path, or with
// the constructor's code when it failed.
FSDevice* createFSDevice(const char* path, uint64_t sizeBytes, SharedArena* arena);
