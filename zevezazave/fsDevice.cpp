/*
 * Moves blocks of 512 bytes between memory and the storage that holds a volume, behind one
 * interface for disk arrays, logical volumes, raw partitions and plain files. createFSDevice picks
 * the class from the path, and the constructor opens the storage and learns its capacity.
 * Constructors report failure through the shared I/O error state, which createFSDevice clears
 * before and reads after. Reads and writes then meet in one Transfer per class, which checks the
 * request first. The descriptor-based kinds end in fullTransfer, while the array sends a single
 * request to its driver.
 */
#include "zevezazave/fsDevice.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/bytes/bigendian.h"
#include "base/tools.h"
#include "zevezazave/ioError.h"
#include "zevezazave/sharedArena.h"
#include "zevezazave/spinLock.h"
#include "zevezazave/vrxDriver.h"

// Counted in blocks, so 4096 stands for requests of 2 MiB.
uint64_t ChunkBlockSize = 4096;
uint32_t LogicalVolumeStripeWidth = 1;

namespace {

// The comparison ignores case, and a null path matches no prefix.
bool hasPrefix(const char* path, const char* prefix) {
  return path && strncasecmp(path, prefix, std::strlen(prefix)) == 0;
}

// Size in bytes of an open regular file or block device; -1 with errno on failure.
int64_t sizeOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  if (S_ISBLK(st.st_mode)) {
    uint64_t bytes = 0;
    if (ioctl(fd, BLKGETSIZE64, &bytes) != 0) return -1;
    return int64_t(bytes);
  }
  return int64_t(st.st_size);
}

// Moves len bytes at a 64-bit offset. A read past the end of a file that has not grown that
// far yet gives zeros: those blocks were never written. 0 or errno.
int fullTransfer(bool write, int fd, uint8_t* buf, uint64_t len, uint64_t off) {
  while (len > 0) {
    // One call asks for at most 1 GiB, so 2.5 GiB takes at least three calls. Short transfers are
    // normal here: the loop moves on by what was really done.
    size_t slice = len > (uint64_t(1) << 30) ? size_t(1) << 30 : size_t(len);
    ssize_t r = write ? pwrite(fd, buf, slice, off_t(off)) : pread(fd, buf, slice, off_t(off));
    if (r < 0) {
      // An interrupted call moved nothing, so the same slice is tried again with pointers and
      // counts unchanged.
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) {
      // A write that makes no progress would otherwise repeat forever.
      if (write) return EIO;
      std::memset(buf, 0, size_t(len));
      return 0;
    }
    buf += r;
    len -= uint64_t(r);
    off += uint64_t(r);
  }
  return 0;
}


}  // namespace

// ---------------------------------------------------------------------------------------
// Base

FSDevice::FSDevice(const char* n) : name(n ? n : "") {}
FSDevice::~FSDevice() = default;

// ---------------------------------------------------------------------------------------
// Devices cut into requests of ChunkBlockSize blocks

FSDeviceChunked::~FSDeviceChunked() {
  if (fd >= 0) close(fd);
}

// The only place where baseBlock is added: callers count from the volume's start, and the system
// sees the position on the device. With baseBlock 1000, block 5 lies at byte 1005 × 512 = 514560.
int FSDeviceChunked::SystemBlockTransfer(bool write, uint8_t* buffer, uint64_t block, uint64_t blocks) {
  return fullTransfer(write, fd, buffer, blocks * FS_BLOCK_SIZE, (baseBlock + block) * FS_BLOCK_SIZE);
}

int FSDeviceChunked::Transfer(bool write, uint8_t* buffer, uint64_t firstBlock, uint64_t blocks) {
  int code = write ? IoFailedWrite : IoFailedRead;
  // Subtracting from capacity avoids the sum firstBlock + blocks, which could wrap. With capacity
  // 100, a request for 20 blocks at 90 is refused because only 10 remain. A device whose
  // constructor failed early keeps capacity 0 and so refuses every non-empty transfer.
  if (firstBlock > capacity || blocks > capacity - firstBlock) {
    IO_SET_ERROR(code, EINVAL);
    return -1;
  }
  // A chunk of 0 would give empty slices and a loop that never ends, so it counts as 1.
  uint64_t chunk = ChunkBlockSize ? ChunkBlockSize : 1;
  uint64_t done = 0;
  do {
    // With a chunk of 4096, 10000 blocks go out as 4096, 4096 and 1808. If a later slice fails,
    // the earlier ones have already been moved and the caller gets only -1.
    uint64_t slice = blocks - done < chunk ? blocks - done : chunk;
    int e = SystemBlockTransfer(write, buffer + done * FS_BLOCK_SIZE, firstBlock + done, slice);
    if (e != 0) {
      IO_SET_ERROR(code, e);
      return -1;
    }
    done += slice;
  } while (done < blocks);
  return 0;
}

int FSDeviceChunked::BlockRead(void* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t) {
  return Transfer(false, static_cast<uint8_t*>(buffer), firstBlock, blocks);
}

int FSDeviceChunked::BlockWrite(const void* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t) {
  // The write path never stores into the buffer.
  return Transfer(true, static_cast<uint8_t*>(const_cast<void*>(buffer)), firstBlock, blocks);
}

// ---------------------------------------------------------------------------------------
// Logical volume

FSDeviceLV::FSDeviceLV(const char* path, uint32_t stripeWidth) : FSDeviceChunked(path) {
  // The destructor of FSDeviceChunked closes the descriptor, so the early returns below need no
  // cleanup.
  fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    IO_SET_ERROR(3, errno);
    return;
  }
  // Refused before it is stored: the rounding and step methods divide by stripe, which keeps its
  // default of 1 here.
  if (stripeWidth == 0) {
    IO_SET_ERROR(3, EINVAL);
    return;
  }
  stripe = stripeWidth;
  int64_t bytes = sizeOf(fd);
  if (bytes < 0) {
    IO_SET_ERROR(3, errno);
    return;
  }
  // A partial block at the end is dropped: 1300 bytes give 2 blocks.
  capacity = uint64_t(bytes) / FS_BLOCK_SIZE;
}

bool FSDeviceLV::IsOfType(const char* path) { return hasPrefix(path, "/dev/rdsk/lv"); }

// Measures again on each call and stores the result, so Transfer's range check follows a volume
// that has changed size. On failure it returns 0, but the stored capacity keeps its last value.
uint64_t FSDeviceLV::GetCapacity() {
  int64_t bytes = fd >= 0 ? sizeOf(fd) : -1;
  if (bytes < 0) {
    IO_SET_ERROR(3, fd >= 0 ? errno : EBADF);
    return 0;
  }
  capacity = uint64_t(bytes) / FS_BLOCK_SIZE;
  return capacity;
}

// ---------------------------------------------------------------------------------------
// Raw disk partition

int FSDeviceRAW::PartitionNumber(const char* path) {
  // Walks back over the trailing digits: a path ending in "s7" gives 7, one ending in "vh" gives
  // 0. The path must not be null.
  size_t n = std::strlen(path);
  size_t i = n;
  while (i > 0 && std::isdigit(static_cast<unsigned char>(path[i - 1]))) --i;
  if (i == n) return 0;
  // Nine digits fit an int, as 999999999 is below 2^31; longer runs are refused before conversion.
  if (n - i > 9) return -1;
  return int(std::strtol(path + i, nullptr, 10));
}

FSDeviceRAW::FSDeviceRAW(const char* path) : FSDeviceChunked(path) {
  fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    IO_SET_ERROR(4, errno);
    return;
  }
  int part = PartitionNumber(path);
  if (part < 0 || part >= DISK_LABEL_PARTITIONS) {
    IO_SET_ERROR(4, 0);
    return;
  }
  uint8_t label[512];
  // Reads through fullTransfer because capacity is still 0 and Transfer would refuse. A disk
  // shorter than the label yields zeros, which then fail the magic check.
  int e = fullTransfer(false, fd, label, sizeof label, 0);
  if (e != 0) {
    IO_SET_ERROR(4, e);
    return;
  }
  if (be::get32(label) != DISK_LABEL_MAGIC) {
    IO_SET_ERROR(5, 0);
    return;
  }
  // Entries are 12 bytes each: partition 7 starts at 312 + 84 = 396, and the last one ends at 504,
  // inside the 512-byte label.
  const uint8_t* entry = label + 312 + 12 * part;
  uint64_t blocks = be::get32(entry);
  uint64_t first = be::get32(entry + 4);
  // The label is data on the disk: a partition that reaches past the disk's end would read
  // zeros there as if they had been written.
  int64_t bytes = sizeOf(fd);
  if (bytes < 0) {
    IO_SET_ERROR(4, errno);
    return;
  }
  // Both values come from 32-bit fields but are added in 64 bits, so the sum cannot wrap past the
  // check.
  if (first + blocks > uint64_t(bytes) / FS_BLOCK_SIZE) {
    IO_SET_ERROR(4, 0);
    return;
  }
  // Set only after every check has passed, so a rejected label leaves a device of no blocks.
  capacity = blocks;
  baseBlock = first;
}

bool FSDeviceRAW::IsOfType(const char* path) {
  return hasPrefix(path, "/dev/rdsk/dks") || hasPrefix(path, "/dev/rdsk/jag");
}

// ---------------------------------------------------------------------------------------
// File-backed volume

bool FSDeviceEFS::IsNetworkFileSystem(long type) {
  // Some of these numbers have the top bit set and can arrive sign-extended in a 64-bit long;
  // keeping the low 32 bits makes them match.
  switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0x6969:       // NFS
    case 0x517B:       // SMB
    case 0xFF534D42:   // CIFS
    case 0xFE534D42:   // SMB2
    case 0x73757245:   // CODA
    case 0x5346414F:   // AFS
    case 0x6B414653:   // kAFS
    case 0x564C:       // NCP
    case 0x01021997:   // 9P
    case 0x00C36400:   // CEPH
      return true;
    default:
      return false;
  }
}

// Asks about the directory, not the file, since the file may not exist yet: "/vol/a" checks
// "/vol", and "/a" checks "/". A directory that is missing makes the path unacceptable.
bool FSDeviceEFS::IsOfType(const char* path) {
  if (!path || path[0] != '/' || std::strcmp(path, "/dev/") == 0) return false;
  std::string dir(path);
  size_t slash = dir.find_last_of('/');
  dir = slash == 0 ? "/" : dir.substr(0, slash);
  struct statfs st;
  if (statfs(dir.c_str(), &st) != 0) return false;
  return !IsNetworkFileSystem(long(st.f_type));
}

int FSDeviceEFS::OpenFile() {
  int f = -1;
  // Only a lost race to create the file leads to another round; success or any other error leaves
  // the loop at once.
  for (int attempt = 0; attempt < 3 && f < 0; ++attempt) {
    f = open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (f >= 0 || errno != ENOENT) break;
    // A new volume file; never through a link that someone left in its place.
    f = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
    // The mode given to open is reduced by the process's umask, for example to 0640 under 022;
    // fchmod sets the full 0660.
    if (f >= 0) fchmod(f, 0660);
    // EEXIST: another user made the file between the two opens; open the one it made.
    else if (errno != EEXIST) break;
  }
  // The table takes descriptor 0 for a free entry, and output to 1 or 2 would land over the
  // volume's header: in a process started with those closed the file is moved above them.
  f = FdAboveStandard(f);
  if (f < 0) IO_SET_ERROR(6, errno);
  // Table descriptors thus have three states: above 0 is open, 0 is a free entry and -1 is a
  // failed open.
  return f < 0 ? -1 : f;
}

FSDeviceEFS::FSDeviceEFS(const char* path, uint64_t sizeBytes, SharedArena* a) : FSDevice(path), arena(a) {
  if (arena && arena->IsAttached()) lock = new SpinLock(arena);
  int f = OpenFile();
  // Entry 0 belongs to the creating process and is added even when the open failed, because
  // DescriptorOf reads table[0] without checking the size.
  table.push_back({getpid(), f});
  if (f < 0) return;
  if (sizeBytes == 0) {
    int64_t bytes = sizeOf(f);
    if (bytes < 0) {
      IO_SET_ERROR(6, errno);
      return;
    }
    sizeBytes = uint64_t(bytes);
  }
  // A size given by the caller is not compared with the file. A new, empty file can have a large
  // capacity, and its unwritten blocks read as zeros.
  capacity = sizeBytes / FS_BLOCK_SIZE;
}

FSDeviceEFS::~FSDeviceEFS() {
  for (const Entry& e : table)
    if (e.fd > 0) close(e.fd);
  if (lock) {
    lock->FreeArena(arena);
    delete lock;
  }
}

// The lock is chosen once in the constructor, so TableLock and TableUnlock agree on which one they
// use.
void FSDeviceEFS::TableLock() {
  if (lock) lock->Lock();
  else localLock.lock();
}

void FSDeviceEFS::TableUnlock() {
  if (lock) lock->Unlock();
  else localLock.unlock();
}

// Takes the first free entry or appends one, then opens a separate descriptor for the process. A
// failed open is stored as -1, which is not free: transfers by that process then fail with EBADF
// until it is unregistered.
int FSDeviceEFS::RegisterIoProc(pid_t pid) {
  TableLock();
  size_t i = 0;
  while (i < table.size() && table[i].fd != 0) ++i;
  if (i == table.size()) table.push_back({-1, 0});
  int f = OpenFile();
  table[i] = {pid, f};
  TableUnlock();
  return f < 0 ? -1 : 0;
}

// Entry 0 is found like the others but stays open and registered, since it is the fallback for
// unknown processes. Other entries are closed and freed for reuse; an unknown process gives error
// 22.
int FSDeviceEFS::UnRegisterIoProc(pid_t pid) {
  TableLock();
  size_t i = 0;
  while (i < table.size() && !(table[i].pid == pid && table[i].fd != 0)) ++i;
  int result = 0;
  if (i == table.size()) {
    IO_SET_ERROR(22, 0);
    result = -1;
  } else if (i > 0) {
    if (table[i].fd > 0) close(table[i].fd);
    table[i] = {-1, 0};
  }
  TableUnlock();
  return result;
}

// Starts from entry 0 and replaces it with the first entry of this process, even one holding -1.
int FSDeviceEFS::DescriptorOf(pid_t pid) {
  TableLock();
  int f = table[0].fd;
  for (const Entry& e : table)
    if (e.pid == pid && e.fd != 0) {
      f = e.fd;
      break;
    }
  TableUnlock();
  return f;
}

size_t FSDeviceEFS::TableSize() {
  TableLock();
  size_t n = table.size();
  TableUnlock();
  return n;
}

int FSDeviceEFS::Transfer(bool write, uint8_t* buffer, uint64_t firstBlock, uint64_t blocks) {
  int code = write ? IoFailedWrite : IoFailedRead;
  if (firstBlock > capacity || blocks > capacity - firstBlock) {
    IO_SET_ERROR(code, EINVAL);
    return -1;
  }
  // The table lock is held only for this lookup, not during the transfer, so processes do not wait
  // for each other's I/O.
  int f = DescriptorOf(getpid());
  if (f < 0) {
    IO_SET_ERROR(code, EBADF);
    return -1;
  }
  int e = fullTransfer(write, f, buffer, blocks * FS_BLOCK_SIZE, firstBlock * FS_BLOCK_SIZE);
  if (e != 0) {
    IO_SET_ERROR(code, e);
    return -1;
  }
  return 0;
}

int FSDeviceEFS::BlockRead(void* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t) {
  return Transfer(false, static_cast<uint8_t*>(buffer), firstBlock, blocks);
}

int FSDeviceEFS::BlockWrite(const void* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t) {
  return Transfer(true, static_cast<uint8_t*>(const_cast<void*>(buffer)), firstBlock, blocks);
}

// ---------------------------------------------------------------------------------------
// Disk array

namespace {

constexpr int kErrTextSize = 1024;

void printErrorText(const char* text, bool failed) {
  if (!text[0]) return;
  // The driver's text is bounded by its buffer; never read past it.
  if (failed) std::printf("Errortext:\n%.*s\n", kErrTextSize - 1, text);
  else std::printf("Warnings in errortext:\n%.*s\n", kErrTextSize - 1, text);
}

}  // namespace

FSDeviceKQ::FSDeviceKQ(const char* path) : FSDevice(path) {
  dev = VrxDevice::Open(path);
  if (!dev) {
    IO_SET_ERROR(2, errno);
    return;
  }
  uint8_t probe[16] = {};
  // The probe's result selects how the shape is learned: on failure two simple calls give disks,
  // groups and capacity; on success FetchConfiguration reads the full tables.
  if (dev->Ioctl(VRX_PROBE, probe) != 0) {
    vrx_partition part{};
    if (dev->Ioctl(VRX_GET_PARTITION, &part) != 0) {
      IO_SET_ERROR(2, errno);
      return;
    }
    dataDisks = uint32_t(part.ndisks > 0 ? part.ndisks : 0);
    // Never below 1, because Transfer divides by it.
    groups = part.ngroups > 0 ? uint32_t(part.ngroups) : 1;
    int32_t cap = 0;
    if (dev->Ioctl(VRX_CAPACITY, &cap) != 0) {
      IO_SET_ERROR(2, errno);
      return;
    }
    // Going through uint32_t keeps a count with the top bit set from being sign-extended:
    // -2147483648 becomes 2147483648 blocks.
    capacity = uint32_t(cap);
  } else if (!FetchConfiguration()) {
    return;
  }
  if (dataDisks == 0) {
    // Every block computation divides by the data disks.
    IO_SET_ERROR(2, 0);
    return;
  }
  eventCount = 0;
}

// Asks the driver three times with the same record: first for the counts, then with arrays of that
// size for disks and partitions, and last with a disk list for each partition in use. Each step
// needs the sizes learned in the one before.
bool FSDeviceKQ::FetchConfiguration() {
  char errtext[kErrTextSize];
  vrx_config cfg{};
  std::memset(errtext, 0, sizeof errtext);
  cfg.errorlimit = kErrTextSize;
  cfg.errortext = errtext;
  if (dev->Ioctl(VRX_GET_CONFIG, &cfg) != 0) {
    IO_SET_ERROR(2, errno);
    std::perror("Failed to get configuration.");
    printErrorText(errtext, true);
    return false;
  }
  printErrorText(errtext, false);
  if (cfg.ndisks <= 0 || cfg.npartitions < 0 || cfg.npartitions > 4096) {
    IO_SET_ERROR(2, errno);
    std::perror("Failed to get configuration.");
    return false;
  }

  // The record keeps raw pointers into these vectors, so they must not be resized before the last
  // call.
  std::vector<vrx_disk> disks(size_t(cfg.ndisks));
  std::vector<vrx_part> parts(size_t(cfg.npartitions));
  std::memset(disks.data(), 0, disks.size() * sizeof(vrx_disk));
  std::memset(parts.data(), 0, parts.size() * sizeof(vrx_part));
  std::memset(errtext, 0, sizeof errtext);
  cfg.disks = disks.data();
  cfg.partitions = parts.data();
  if (dev->Ioctl(VRX_GET_CONFIG, &cfg) != 0) {
    IO_SET_ERROR(2, errno);
    std::perror("Failed to get configuration with per-partition info");
    printErrorText(errtext, true);
    return false;
  }
  printErrorText(errtext, false);

  std::vector<std::vector<int32_t>> lists;
  for (vrx_part& p : parts) {
    if (p.ndisks <= 0) continue;
    // Checks the driver's counts before they size an allocation; neither list may be longer than
    // the number of disks.
    if (p.ndisks > cfg.ndisks || p.ngroups < 0 || p.ngroups > cfg.ndisks) {
      IO_SET_ERROR(2, EINVAL);
      return false;
    }
    lists.emplace_back(size_t(p.ndisks));
    // The pointer stays valid when lists grows: its inner vectors are moved, and a move keeps
    // their heap storage.
    p.datadisks = lists.back().data();
    lists.emplace_back(size_t(p.ngroups));
    p.paritydisks = lists.back().data();
  }
  std::memset(errtext, 0, sizeof errtext);
  if (dev->Ioctl(VRX_GET_CONFIG, &cfg) != 0) {
    IO_SET_ERROR(2, errno);
    std::perror("Failed to get configuration with per-partition disk lists");
    printErrorText(errtext, true);
    return false;
  }
  printErrorText(errtext, false);

  // The number at the end of the path is the partition's id, so "/dev/vrx3" looks for id 3.
  int32_t me = int32_t(FSDeviceRAW::PartitionNumber(name.c_str()));
  for (const vrx_part& p : parts) {
    if (p.id != me) continue;
    dataDisks = uint32_t(p.ndisks > 0 ? p.ndisks : 0);
    groups = p.ngroups > 0 ? uint32_t(p.ngroups) : 1;
    capacity = p.length;
    return true;
  }
  // No record for this partition: the device must not be used.
  IO_SET_ERROR(2, ENXIO);
  return false;
}

FSDeviceKQ::~FSDeviceKQ() = default;

bool FSDeviceKQ::IsOfType(const char* path) { return hasPrefix(path, "/dev/vrx"); }

uint64_t FSDeviceKQ::GetCapacity() {
  vrx_part rec{};
  // When the driver cannot answer, the last known capacity is returned.
  if (dev && dev->Ioctl(VRX_GET_PARTITION_LONG, &rec) == 0) capacity = rec.length;
  return capacity;
}

int FSDeviceKQ::StartBurst() { return dev ? dev->Ioctl(VRX_START_BURST, nullptr) : -1; }

int FSDeviceKQ::Transfer(bool write, uint8_t* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t step) {
  int code = write ? IoFailedWrite : IoFailedRead;
  const char* what = write ? "Write" : "Read";
  // With step 4, 8 data disks and 2 groups a chunk is 16 blocks, so 64 blocks make 4 chunks. With
  // no data disks the chunk is 0 and the request is refused before the division by dataDisks
  // below.
  uint64_t chunk = step * dataDisks / groups;
  uint64_t chunks = chunk ? blocks / chunk : 0;
  bool whole = chunk != 0 && blocks % chunk == 0;
  if (dataDisks % groups != 0) {
    // Groups of unequal size: the driver moves chunks × step × data disks / groups blocks, so
    // the chunk count is the one that gives back exactly `blocks`.
    unsigned __int128 stepBlocks = static_cast<unsigned __int128>(step) * dataDisks;
    // With 10 disks, 3 groups and step 1, a request for 10 blocks gives 30 / 10 = 3 chunks, though
    // the rounded-down chunk of 3 does not divide 10. The products use 128 bits so they cannot
    // overflow.
    unsigned __int128 scaled = static_cast<unsigned __int128>(blocks) * groups;
    whole = stepBlocks != 0 && scaled % stepBlocks == 0;
    unsigned __int128 n = whole ? scaled / stepBlocks : 0;
    // A count too large for the driver becomes a value that the range check below is sure to
    // refuse.
    chunks = n > UINT32_MAX ? UINT64_MAX : uint64_t(n);
  }
  // A transfer that is not whole chunks, or does not start on a stripe, would be cut short
  // or moved to other blocks by the driver's arithmetic: refuse it.
  if (!whole) {
    std::fprintf(stderr, "%s Illegal chunk size\n", what);
    IO_SET_ERROR(code, EINVAL);
    return -1;
  }
  if (firstBlock % dataDisks != 0) {
    std::fprintf(stderr, "%s Illegal chunk alignment\n", what);
    IO_SET_ERROR(code, EINVAL);
    return -1;
  }
  // The driver's fields hold 32 bits; without this check the casts would cut the values and
  // address other blocks.
  if (step > UINT32_MAX || firstBlock / dataDisks > UINT32_MAX || chunks > UINT32_MAX) {
    IO_SET_ERROR(code, EOVERFLOW);
    return -1;
  }
  vrx_xop xop{};
  xop.opcode = write ? vrx_write_op : vrx_read_op;
  xop.interval = uint32_t(step);
  // The offset counts stripes, not blocks: block 80 on 8 data disks is offset 10.
  xop.blockOffset = uint32_t(firstBlock / dataDisks);
  xop.groupOffset = 0;
  xop.chunks = uint32_t(chunks);
  xop.buffer = buffer;
  xop.serial = int32_t(getpid());
  int r = dev->Ioctl(VRX_XOP, &xop);
  // Saved at once, since the printing below may change errno.
  int e = errno;
  // Looked at whether or not the call failed: a transfer can succeed and still report a disk taken
  // out of use, and the new event count must be kept then too.
  if (xop.extStatus == (write ? VRX_XSTAT_UNWRITABLE : VRX_XSTAT_UNREADABLE)) {
    SetEventCount(uint32_t(xop.events));
    if (write) std::fprintf(stderr, "\a\nA disk was marked unwritable: %d\n", xop.unwriteable);
    else std::fprintf(stderr, "\a\nA disk was marked unreadable: %d\n", xop.unreadable);
  }
  if (r == -1) {
    IO_SET_ERROR(code, e);
    return -1;
  }
  return 0;
}

int FSDeviceKQ::BlockRead(void* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t step) {
  return Transfer(false, static_cast<uint8_t*>(buffer), firstBlock, blocks, step);
}

int FSDeviceKQ::BlockWrite(const void* buffer, uint64_t firstBlock, uint64_t blocks, uint64_t step) {
  return Transfer(true, static_cast<uint8_t*>(const_cast<void*>(buffer)), firstBlock, blocks, step);
}

// ---------------------------------------------------------------------------------------
// Device selection

FSDevice* createFSDevice(const char* path, uint64_t sizeBytes, SharedArena* arena) {
  // A code left from an earlier failure would make the check below delete a good device.
  IoClearError();
  FSDevice* d = nullptr;
  // The file kind must come last: it accepts nearly any absolute path on a local file system,
  // including those meant for the kinds above.
  if (FSDeviceKQ::IsOfType(path)) d = new FSDeviceKQ(path);
  else if (FSDeviceLV::IsOfType(path)) d = new FSDeviceLV(path);
  else if (FSDeviceRAW::IsOfType(path)) d = new FSDeviceRAW(path);
  else if (FSDeviceEFS::IsOfType(path)) d = new FSDeviceEFS(path, sizeBytes, arena);
  else {
    IO_SET_ERROR(1, 0);
    return nullptr;
  }
  // The constructor has already recorded its code, which stays readable after the object is gone.
  // On success the caller owns the device.
  if (IoGetError() != 0) {
    delete d;
    return nullptr;
  }
  return d;
}
