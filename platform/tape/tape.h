// Magnetic-tape drives as the archive and tape-transfer code drives them: open, the block
// limits (MTIOCGETBLKINFO), fixed-block mode (MTSCSI_SETFIXED) and the tape operations
// (MTIOCTOP: rewind, file marks, spacing, end of data, absolute seek), then block reads and
// writes. A path under /dev must be a character device and goes to the Linux st driver; any
// other path is a simulated tape over a file (see TapeSim), opened without following a
// symbolic link.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// The requests of TapeIoctl.
constexpr unsigned long MTIOCGETBLKINFO = 0x7401;  // TapeBlockInfo*
constexpr unsigned long MTSCSI_SETFIXED = 0x7402;  // TapeOp* with mt_op 5, mt_count the block size
constexpr unsigned long MTIOCTOP = 0x7403;         // TapeOp*

// The operations of MTIOCTOP.
constexpr short MTFSF = 1;   // space forward over mt_count file marks
constexpr short MTBSF = 2;   // space back over mt_count file marks (stops before the mark)
constexpr short MTWEOF = 5;  // write mt_count file marks; the recorded data ends after them
constexpr short MTREW = 6;   // rewind to block 0
constexpr short MTEOM = 12;  // go to the end of recorded data
constexpr short MTSEEK = 22; // go to block mt_count counted from the beginning of the tape

struct TapeOp {
  short mt_op;
  int32_t mt_count;
};

struct TapeBlockInfo {
  int32_t minblksz;  // bytes
  int32_t maxblksz;  // 0: no limit
  int32_t curblksz;  // 0: variable blocks
  int32_t recblksz;  // the drive's preferred size
};

// Opens a tape with open(2) flags; a descriptor for the calls below, or -1 with errno.
int TapeOpen(const char* path, int flags);
int TapeIoctl(int td, unsigned long request, void* arg);
// In fixed-block mode a transfer is a whole number of blocks; a short count is a file mark
// or the end of recorded data (0) on reading, the end of the medium on writing. The block size
// is the drive's mode: a block recorded at another size fails to read (EIO), and a simulated
// medium is recorded at another size only from its start (elsewhere the write fails with EIO).
ssize_t TapeRead(int td, void* buffer, size_t bytes);
ssize_t TapeWrite(int td, const void* buffer, size_t bytes);
int TapeClose(int td);

// The simulated tape: an image file holding block p at byte p x the block size, with
// "<image>.marks" listing the positions that are file marks (one decimal a line; a mark takes
// a position of its own, as a SCSI tape counts it) and "<image>.tape" the drive's state:
//   maxblock N   the drive's largest block (0: none)
//   blocksize N  the fixed block size the medium was written with (0: not set yet)
//   end N        the position after the last recorded block or mark
//   capacity N   bytes the medium holds (0: no limit)
// Every operation is appended to "<image>.log" as one line ("MTREW", "MTSEEK 12", "WRITE 3 1",
// i.e. position and blocks), which is how tests see what the drive was asked.
struct TapeSimState {
  uint32_t maxBlock = 0;
  uint32_t blockSize = 0;
  uint32_t end = 0;
  uint64_t capacity = 0;
  std::vector<uint32_t> marks;
};
// Makes an empty simulated tape, emptying an image that exists; 0, or -1 with errno and the
// file that could not be made or replaced in `failed` when given. A create that fails leaves
// the image and its marks as they were, and its state too unless that was already replaced.
// An image that is there but no regular file (a FIFO, a device) fails with EINVAL.
int TapeSimCreate(const char* image, uint32_t maxBlock, uint64_t capacity = 0, std::string* failed = nullptr);
// Reads the drive state; false when the image has none.
bool TapeSimRead(const char* image, TapeSimState& state);
// The operation log, one entry a line; cleared by TapeSimClearLog.
std::vector<std::string> TapeSimLog(const char* image);
void TapeSimClearLog(const char* image);
