/*
 * Builds the larger tape jobs on the operations of scsi_lib: byte buffers, whole files,
 * formatting, log pages and driver flags. A file copy moves one caller-supplied buffer at a time
 * through ScsiLibReadBuffer or ScsiLibWriteBuffer, which turn byte counts into whole blocks when
 * the record is in fixed-length mode. ScsiLibWriteFile closes its data with one filemark, and
 * ScsiLibReadFile stops at the next filemark it meets.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ddr/scsitape/scsi_lib.h"
#include "platform/dslib/dslib.h"
#include "base/library_path.h"

namespace {

// For ScsiLibReadFile this result marks the end of the data, which may arrive together with the
// last bytes.
constexpr ScsiResult FilemarkMet = SCSI_S_AS_FILEMARK_DETECT;

}  // namespace

ScsiResult ScsiLibReadBuffer(ScsiTapeStruct* t, uint8_t* buffer, int32_t bytes, uint32_t* transferred) {
  *transferred = 0;
  int32_t blocks = 0;
  if (t->fixed_length) {
    if (t->block_length == 0) {
      ScsiError(t, SCSI_S_BLOCK_LENGTH_0, "ScsiLibReadBuffer: fixed_length(!0) AND block_length(0).");
      return SCSI_S_BLOCK_LENGTH_0;
    }
    // Rounds up, so the buffer must have room for whole blocks: 1000 bytes at a block length of
    // 512 give (1000 + 511) / 512 = 2 blocks, and up to 1024 bytes are stored. The check for a
    // zero length above keeps this from dividing by zero.
    blocks = int32_t((int64_t(bytes) + t->block_length - 1) / t->block_length);
  }
  ScsiResult r = ScsiLibReadBlock(t, buffer, blocks, bytes, t->fixed_length, transferred);
  if (r) ScsiError(t, r, "ScsiLibReadBuffer: ScsiLibReadBlock.");
  return r;
}

// `bytes` is the amount of data and `bufferSize` the room behind `buffer`, which decides how a
// last part block can be sent.
ScsiResult ScsiLibWriteBuffer(ScsiTapeStruct* t, const uint8_t* buffer, int32_t bytes, int32_t bufferSize) {
  if (!t->fixed_length) {
    ScsiResult r = ScsiLibWriteBlock(t, buffer, 1, bytes, 0);
    if (r) ScsiError(t, r, "ScsiLibWriteBuffer: ScsiLibWriteBlock.");
    return r;
  }
  const int32_t length = t->block_length;
  if (length == 0) {
    ScsiError(t, SCSI_S_BLOCK_LENGTH_0, "ScsiLibWriteBuffer: fixed_length(!0) but block_length(0).");
    return SCSI_S_BLOCK_LENGTH_0;
  }
  int32_t whole = bytes / length;
  int32_t rest = bytes % length;
  // Take 1000 bytes at a block length of 512: one whole block and a rest of 488. If the buffer has
  // room for 1024 bytes, two blocks go straight from it, the second ending in the 24 bytes that
  // follow the data there. If it has less, the rest takes the way through `trail` below.
  if (rest == 0 || int64_t(bufferSize) >= (int64_t(whole) + 1) * length) {
    int32_t blocks = whole + (rest ? 1 : 0);
    ScsiResult r = ScsiLibWriteBlock(t, buffer, blocks, int32_t(int64_t(blocks) * length), 1);
    if (r) ScsiError(t, r, "ScsiLibWriteBuffer: ScsiLibWriteBlock.");
    return r;
  }
  // The last part block goes from a block of its own, so nothing past the caller's buffer is
  // read.
  std::unique_ptr<uint8_t[]> trail(new (std::nothrow) uint8_t[size_t(length)]());
  if (!trail) {
    ScsiError(t, SCSI_S_MALLOC_ERROR, "ScsiLibWriteBuffer: malloc failed.");
    return SCSI_S_MALLOC_ERROR;
  }
  // `trail` was allocated zeroed, so the part of the block behind the copied rest goes to tape as
  // zeros.
  std::memcpy(trail.get(), buffer + int64_t(whole) * length, size_t(rest));
  // With less than one block of data `whole` is 0; the write then sends nothing and returns 0, and
  // only the trail block goes out.
  ScsiResult r = ScsiLibWriteBlock(t, buffer, whole, int32_t(int64_t(whole) * length), 1);
  if (r) {
    ScsiError(t, r, "ScsiLibWriteBuffer: ScsiLibWriteBlock.");
    return r;
  }
  r = ScsiLibWriteBlock(t, trail.get(), 1, length, 1);
  if (r) ScsiError(t, r, "ScsiLibWriteBuffer: trail ScsiLibWriteBlock.");
  return r;
}

ScsiResult ScsiLibReadFile(ScsiTapeStruct* t, const char* path, uint8_t* buffer, int32_t bufferSize) {
  int fd = LibraryCreate(path, false, 0644);
  if (fd < 0) {
    ScsiError(t, SCSI_S_READFILE_UNIXOPEN_ERROR, "ScsiLibReadFile: fopen(%s) failed", path);
    return SCSI_S_READFILE_UNIXOPEN_ERROR;
  }
  // Every read moves whole blocks: only as many as the buffer holds are asked for.
  int32_t readSize = bufferSize;
  // ScsiLibReadBuffer rounds up to whole blocks, so asking for all of a 1000-byte buffer at a
  // block length of 512 would store 1024 bytes. Cut down to 512 here, the request stays inside the
  // buffer.
  if (t->fixed_length && t->block_length > 0) readSize -= bufferSize % t->block_length;
  if (readSize <= 0) {
    ::close(fd);
    ScsiError(t, SCSI_S_READ_LENGTH_0, "ScsiLibReadFile: buffer(%d) holds no block.", bufferSize);
    return SCSI_S_READ_LENGTH_0;
  }
  ScsiResult r = 0;
  for (;;) {
    uint32_t transferred = 0;
    r = ScsiLibReadBuffer(t, buffer, readSize, &transferred);
    if (r != 0 && r != FilemarkMet) {
      ScsiError(t, r, "ScsiLibReadFile: ScsiLibReadBuffer.");
      break;
    }
    if (transferred == 0) break;
    size_t want = std::min<size_t>(transferred, size_t(bufferSize));
    size_t written = 0;
    // write() may take only part of the data or be interrupted by a signal, so it is repeated
    // until all is out; a return of 0 counts as a failure, which keeps the loop from spinning.
    while (written < want) {
      ssize_t n = ::write(fd, buffer + written, want - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += size_t(n);
    }
    if (written < want) {
      r = SCSI_S_READFILE_UNIXWRITE_ERROR;
      ScsiError(t, r, "ScsiLibReadFile: fwrite(%s) failed.", path);
      break;
    }
    // The bytes that came before the filemark are in the file by now, so this end counts as
    // success.
    if (r == FilemarkMet) {
      r = 0;
      break;
    }
  }
  ::close(fd);
  return r;
}

ScsiResult ScsiLibWriteFile(ScsiTapeStruct* t, const char* path, uint8_t* buffer, int32_t bufferSize) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ScsiError(t, SCSI_S_WRITEFILE_UNIXOPEN_ERROR, "ScsiLibWriteFile: fopen(%s) failed", path);
    return SCSI_S_WRITEFILE_UNIXOPEN_ERROR;
  }
  ScsiResult r = 0;
  for (;;) {
    // A full buffer, or what is left of the file.
    size_t got = 0;
    bool failed = false;
    // Short reads are collected into a full buffer, because ScsiLibWriteBuffer fills up any part
    // block and padding may follow only the end of the file. For the same reason `bufferSize`
    // should be a multiple of the block length in fixed-length mode.
    while (got < size_t(bufferSize)) {
      ssize_t n = ::read(fd, buffer + got, size_t(bufferSize) - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) break;
      got += size_t(n);
    }
    if (failed) {
      r = SCSI_S_WRITEFILE_UNIXREAD_ERROR;
      ScsiError(t, r, "ScsiLibWriteFile: fread(%s) failed.", path);
      break;
    }
    if (got == 0) break;
    r = ScsiLibWriteBuffer(t, buffer, int32_t(got), bufferSize);
    if (r) {
      ScsiError(t, r, "ScsiLibWriteFile: ScsiWrite.");
      break;
    }
  }
  // An empty file still gets its filemark. After a failed write the data is left without one, and
  // a failure of the filemark itself becomes the result.
  if (ScsiPrimary(r) == 0) {
    ScsiResult m = ScsiLibWriteFilemark(t, 1);
    if (m) {
      r = m;
      ScsiError(t, r, "ScsiLibWriteFile: ScsiLibWriteFilemark.");
    }
  }
  ::close(fd);
  return r;
}

// The list is zeroed first, so a short volume name is followed by zeros: "AB" sets bytes 32 and 33
// and leaves 34 to 37 at 0. Six characters fill the field with no terminator, and a null name
// leaves it all zero.
void ScsiFormatList(const char* volume, uint8_t list[ScsiFormatListBytes]) {
  std::memset(list, 0, ScsiFormatListBytes);
  const uint8_t head[] = {0x4F, 0x00, 0x10, 0x08, 0x80, 0, 0, 0, 0, 0x00, 0x20, 0x00,
                          0x11, 0x06, 0x00, 0x00, 0x90, 0x03, 0, 0, 0x2A, 0x3A};
  std::memcpy(list, head, sizeof head);
  for (int i = 0; i < 6 && volume && volume[i]; ++i) list[32 + i] = uint8_t(volume[i]);
  list[43] = 0xE1;
  list[46] = 0x1A;
  list[47] = 0xF4;
}

ScsiResult ScsiLibFormat(ScsiTapeStruct* t, const char* volume) {
  // Only the recorder has a format parameter list; for other devices there is nothing to send.
  if (t->device_type != 2) return SCSI_S_CMD_UNIMPLEMENTED;
  uint8_t list[ScsiFormatListBytes];
  ScsiFormatList(volume, list);
  ScsiResult r = ScsiLibModeSelect(t, list, ScsiFormatListBytes);
  if (r) ScsiError(t, r, "ScsiLibFormat: ScsiLibModeSelect.");
  return r;
}

// Asks for page 0, the list of supported pages, and then for the pages it names. Each page
// replaces the one before it in `log_page_data`.
ScsiResult ScsiLibLogSenseAll(ScsiTapeStruct* t, int pageControl) {
  ScsiResult r = ScsiLibLogSensePage(t, t->log_supported_data, sizeof t->log_supported_data, pageControl, 0);
  if (r) {
    ScsiError(t, r, "ScsiLogSenseAll: ScsiLibLogSensePage (support).");
    return r;
  }
  const uint8_t* s = t->log_supported_data;
  // The codes listed: as many as the page's length says, but none past what the device sent
  // or the record holds.
  const uint32_t sent = t->request ? t->request->ds_datasent : 0;
  int count = std::min(int(s[2]) << 8 | s[3], ScsiLogPagesMax);
  // The codes start behind a 4-byte header. If the header announces 10 codes but only 9 bytes
  // came, the limits give first 6, then 5. A reply of 4 bytes or fewer gives 0 instead of wrapping
  // below zero. `sent` is taken before the loop because the page requests reuse the same request.
  count = int(std::min<uint32_t>(uint32_t(count), sent > 4 ? sent - 4 : 0));
  for (int i = 0; i < count; ++i) {
    int code = s[4 + i];
    r = ScsiLibLogSensePage(t, t->log_page_data, sizeof t->log_page_data, pageControl, code);
    if (r) {
      ScsiError(t, r, "ScsiLogSenseAll:ScsiLibLogSensePage pcd(%d)i(%d)", code, i);
      break;
    }
  }
  return r;
}

// A record without a request takes the same path as a failed ioctl, here and in the two functions
// below.
ScsiResult ScsiLibDsSetFlag(ScsiTapeStruct* t, uint32_t flags) {
  int rc = t->request ? dsioctl(dsgetfd(t->request), DS_SET, &flags) : -1;
  if (rc < 0) {
    ScsiError(t, SCSI_S_DSSETFLAG_ERROR, "ScsiLibDsSetFlag(0x%x): ioctl failed(%d)", flags, rc);
    return SCSI_S_DSSETFLAG_ERROR;
  }
  return 0;
}

ScsiResult ScsiLibDsClrFlag(ScsiTapeStruct* t, uint32_t flags) {
  int rc = t->request ? dsioctl(dsgetfd(t->request), DS_CLEAR, &flags) : -1;
  if (rc < 0) {
    ScsiError(t, SCSI_S_DSCLRFLAG_ERROR, "ScsiLibDsClrFlag(0x%x): ioctl failed(%d)", flags, rc);
    return SCSI_S_DSCLRFLAG_ERROR;
  }
  return 0;
}

ScsiResult ScsiDsConfigDataGet(ScsiTapeStruct* t) {
  int rc = t->request ? dsioctl(dsgetfd(t->request), DS_CONF, t->config_data) : -1;
  if (rc < 0) {
    ScsiError(t, SCSI_S_IOCTL_DS_CONF_ERROR, "ScsiDsConfigDataGet: ioctl(%d) error.", rc);
    return SCSI_S_IOCTL_DS_CONF_ERROR;
  }
  return 0;
}
