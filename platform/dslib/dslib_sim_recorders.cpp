// The simulated disk recorders of the request library: an A66 of fixed blocks and a
// QuickFrame of fields. Each keeps its image open for its whole life and moves data with
// pread and pwrite, so that closing a descriptor never drops a record lock on the image.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/bytes/bigendian.h"
#include "platform/dslib/dslib_sim.h"

namespace {

constexpr uint8_t OpTestUnitReady = 0x00, OpModeSelect = 0x15, OpReadCapacity = 0x25, OpRead10 = 0x28,
                  OpWrite10 = 0x2A;

// One image file, opened once.
struct Image {
  // Nothing here closes the descriptor, and imageFd relies on that: it takes fd out of a temporary
  // Image and keeps it. A closing destructor would leave a dead descriptor in the table.
  int fd = -1;
  explicit Image(const std::string& path) { fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); }
};

// Whether the descriptor is open on the file the path names now.
bool namesFile(int fd, const std::string& path) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

int imageFd(const std::string& path) {
  // Images stay open until the program ends: a simulated device outlives its requests. An
  // image removed or replaced since is opened afresh, so that a device made on the new file
  // does not move data in the old one.
  static std::mutex lock;
  static std::vector<std::pair<std::string, int>> open;
  // One lock serves the table for the recorders of both kinds, since a device's own lock_ covers
  // just that device. It is taken while a device's lock_ is held, so nothing under it may call
  // back into a device.
  std::lock_guard<std::mutex> g(lock);
  for (auto& [p, fd] : open)
    if (p == path) {
      if (namesFile(fd, path)) return fd;
      const int fresh = Image(path).fd;
      // The old descriptor is closed only after the new open succeeded; on failure the entry stays
      // as it was and the next request tries again. fd is a reference into the table, so assigning
      // it updates the entry.
      if (fresh < 0) return fresh;
      ::close(fd);
      fd = fresh;
      return fd;
    }
  const int fd = Image(path).fd;
  if (fd >= 0) open.emplace_back(path, fd);
  return fd;
}

// Reads what the image holds at offset; beyond its end the bytes are zero.
bool readImage(int fd, uint8_t* to, size_t n, off_t offset) {
  // Clearing first is what makes stopping at the end of the file right: with an image of 700
  // bytes, reading 512 at offset 512 gets 188 from pread and leaves 324 zero.
  std::memset(to, 0, n);
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, to + done, n - done, offset + off_t(done));
    if (r < 0) return false;
    if (r == 0) break;
    done += size_t(r);
  }
  return true;
}

bool writeImage(int fd, const uint8_t* from, size_t n, off_t offset) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::pwrite(fd, from + done, n - done, offset + off_t(done));
    if (w <= 0) return false;
    done += size_t(w);
  }
  return true;
}

void good(dsreq& r, uint32_t sent) {
  r.ds_status = STA_GOOD;
  r.ds_datasent = sent;
  // A caller that offered more than was moved is told so: 512 bytes sent of a ds_datalen of 1024
  // give good status with DSRT_SHORT.
  r.ds_ret = sent < r.ds_datalen ? DSRT_SHORT : 0;
}

void checkCondition(dsreq& r, uint8_t key, uint8_t asc) {
  r.ds_status = STA_CHECK;
  r.ds_ret = DSRT_SENSE;
  // Sense goes out only when asked for and when the buffer takes all 14 bytes; otherwise
  // ds_sensesent stays at the 0 execute set, and the caller has just the status and return code.
  if ((r.ds_flags & DSRQ_SENSE) && r.ds_sensebuf && r.ds_senselen >= 14) {
    std::memset(r.ds_sensebuf, 0, 14);
    r.ds_sensebuf[0] = 0x70;
    r.ds_sensebuf[2] = key;
    r.ds_sensebuf[7] = 6;
    r.ds_sensebuf[12] = asc;
    r.ds_sensesent = 14;
  }
}

DsSimCommand record(const dsreq& r, bool keepData) {
  DsSimCommand c{std::vector<uint8_t>(r.ds_cmdbuf, r.ds_cmdbuf + r.ds_cmdlen), {}, r.ds_datalen, r.ds_flags,
                 r.ds_time};
  if (keepData && (r.ds_flags & DSRQ_WRITE) && r.ds_databuf) c.data.assign(r.ds_databuf, r.ds_databuf + r.ds_datalen);
  return c;
}

}  // namespace

DsSimA66::DsSimA66(std::string image, uint32_t blockLength, uint32_t blocks)
    : image_(DsSimImagePath(std::move(image))), blockLength_(blockLength ? blockLength : 512), blocks_(blocks) {}

std::vector<DsSimCommand> DsSimA66::commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}

void DsSimA66::setNotReady(bool notReady) {
  std::lock_guard<std::mutex> g(lock_);
  notReady_ = notReady;
}

void DsSimA66::execute(dsreq& r) {
  std::lock_guard<std::mutex> g(lock_);
  const uint8_t* cdb = r.ds_cmdbuf;
  const uint8_t op = cdb[0];
  commands_.push_back(record(r, op == OpModeSelect));
  r.ds_cmdsent = r.ds_cmdlen;
  r.ds_datasent = 0;
  r.ds_sensesent = 0;
  if (notReady_) return checkCondition(r, 0x2, 0x04);
  switch (op) {
    case OpTestUnitReady:
    case OpModeSelect:
      return good(r, op == OpModeSelect ? r.ds_datalen : 0);
    case OpReadCapacity: {
      uint8_t data[8];
      // READ CAPACITY gives the address of the last block, not the count: 1048576 blocks are
      // reported as 1048575.
      be::put32(data, blocks_ - 1);
      be::put32(data + 4, blockLength_);
      const uint32_t n = std::min<uint32_t>(8, r.ds_datalen);
      if (r.ds_databuf) std::memcpy(r.ds_databuf, data, n);
      return good(r, n);
    }
    case OpRead10:
    case OpWrite10: {
      if (r.ds_cmdlen != 10) return checkCondition(r, 0x5, 0x20);
      const uint32_t block = be::get32(cdb + 2);
      const uint32_t count = uint32_t(cdb[7]) << 8 | cdb[8];
      const uint64_t bytes = uint64_t(count) * blockLength_;
      // Summed in 64 bits: block 0xFFFFFFFF with count 1 would wrap to 0 in 32 bits and pass. A
      // range ending exactly at blocks_ is accepted.
      if (uint64_t(block) + count > blocks_) return checkCondition(r, 0x5, 0x21);
      if (bytes > r.ds_datalen || !r.ds_databuf) return checkCondition(r, 0x5, 0x24);
      const int fd = imageFd(image_);
      const off_t at = off_t(uint64_t(block) * blockLength_);
      const bool ok = op == OpRead10 ? readImage(fd, r.ds_databuf, size_t(bytes), at)
                                     : writeImage(fd, r.ds_databuf, size_t(bytes), at);
      // fd is tested besides ok because a count of 0 runs neither copy loop, so ok is true even
      // when the image could not be opened.
      if (fd < 0 || !ok) return checkCondition(r, 0x3, 0x11);
      return good(r, uint32_t(bytes));
    }
    default:
      return checkCondition(r, 0x5, 0x20);
  }
}

DsSimQuickFrame::DsSimQuickFrame(std::string image) : image_(DsSimImagePath(std::move(image))), field_(FieldStride) {}

std::vector<DsSimCommand> DsSimQuickFrame::commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}

std::vector<std::string> DsSimQuickFrame::texts() const {
  std::lock_guard<std::mutex> g(lock_);
  return texts_;
}

// field_ is the one buffer between image and caller. To read a field, fetch it with command 1 and
// then READ from block 1000 on; to record one, WRITE the window first and then send command 2,
// which stores whatever field_ holds at that moment.
void DsSimQuickFrame::execute(dsreq& r) {
  std::lock_guard<std::mutex> g(lock_);
  const uint8_t* cdb = r.ds_cmdbuf;
  const uint8_t op = cdb[0];
  const uint32_t block = r.ds_cmdlen == 10 ? be::get32(cdb + 2) : 0;
  commands_.push_back(record(r, op == OpWrite10 && (block == 10 || block == 30)));
  r.ds_cmdsent = r.ds_cmdlen;
  r.ds_datasent = 0;
  r.ds_sensesent = 0;
  if (op == OpTestUnitReady) return good(r, 0);
  if ((op != OpRead10 && op != OpWrite10) || r.ds_cmdlen != 10) return checkCondition(r, 0x5, 0x20);
  const uint32_t bytes = (uint32_t(cdb[7]) << 8 | cdb[8]) * 512u;
  if (bytes > r.ds_datalen || !r.ds_databuf) return checkCondition(r, 0x5, 0x24);
  if (op == OpWrite10 && block == 30 && bytes == 512) {
    // The text may fill the block without a terminating zero, so the scan stops at 512.
    texts_.emplace_back(reinterpret_cast<const char*>(r.ds_databuf), strnlen(reinterpret_cast<const char*>(r.ds_databuf), 512));
    return good(r, bytes);
  }
  if (op == OpWrite10 && block == 10 && bytes == 512) {
    const uint8_t command = r.ds_databuf[0];
    const uint32_t field = be::get32(r.ds_databuf + 1);
    const int fd = imageFd(image_);
    // Field 3 starts at byte 3 x 524288 = 1572864. The product is taken in 64 bits because field
    // 8192 already reaches 2^32.
    const off_t at = off_t(uint64_t(field) * FieldStride);
    bool ok = fd >= 0;
    if (command == 1) ok = ok && readImage(fd, field_.data(), field_.size(), at);
    else if (command == 2) ok = ok && writeImage(fd, field_.data(), field_.size(), at);
    else return checkCondition(r, 0x5, 0x26);
    if (!ok) return checkCondition(r, 0x3, 0x11);
    return good(r, bytes);
  }
  // The lower bound is tested first because block - 1000 is unsigned and would wrap. The window
  // has 1024 blocks, 1000 to 2023: one block at 2023 ends at 1023 x 512 + 512 = 524288 and fits,
  // two do not.
  if (block >= 1000 && uint64_t(block - 1000) * 512 + bytes <= field_.size()) {
    uint8_t* window = field_.data() + size_t(block - 1000) * 512;
    if (op == OpRead10) std::memcpy(r.ds_databuf, window, bytes);
    else std::memcpy(window, r.ds_databuf, bytes);
    return good(r, bytes);
  }
  return checkCondition(r, 0x5, 0x21);
}

DsSimDisk::DsSimDisk(const Identity& identity) : identity_(identity), ready_(!identity.notReady) {}

std::shared_ptr<DsSimDisk> DsSimDisk::FromDescription(const std::string& text) {
  // vendor|product|revision|serial, then options.
  std::vector<std::string> fields;
  // Empty fields are kept: "a|b|c|" has four, with an empty serial. A bar after the serial opens
  // an option, so "a|b|c|d|" is refused for its empty fifth field.
  for (size_t start = 0;;) {
    size_t bar = text.find('|', start);
    fields.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  if (fields.size() < 4) return nullptr;
  Identity id;
  id.vendor = fields[0];
  id.product = fields[1];
  id.revision = fields[2];
  id.serial = fields[3];
  for (size_t k = 4; k < fields.size(); ++k) {
    const std::string& f = fields[k];
    // An unstartable or mutestart disk also begins not ready. The number after "peripheral=" (11
    // characters) is read with base 0, so 0x05 and 5 mean the same.
    if (f == "notready") id.notReady = true;
    else if (f == "unstartable") id.notReady = id.unstartable = true;
    else if (f == "mutestart") id.notReady = id.muteStarted = true;
    else if (f == "silent") id.silent = true;
    else if (f.rfind("peripheral=", 0) == 0) id.peripheral = uint8_t(std::strtoul(f.c_str() + 11, nullptr, 0));
    else return nullptr;
  }
  return std::make_shared<DsSimDisk>(id);
}

std::vector<DsSimCommand> DsSimDisk::commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}

void DsSimDisk::execute(dsreq& r) {
  std::lock_guard<std::mutex> g(lock_);
  const uint8_t* cdb = r.ds_cmdbuf;
  commands_.push_back(record(r, false));
  r.ds_cmdsent = r.ds_cmdlen;
  r.ds_datasent = 0;
  r.ds_sensesent = 0;
  if (identity_.silent) {
    // No answer at all: the request times out without a status.
    r.ds_status = STA_NONE;
    r.ds_ret = DSRT_TIMEOUT;
    r.ds_cmdsent = 0;
    return;
  }
  auto give = [&](const uint8_t* data, uint32_t length) {
    // The callers have already cut length to the command's allocation length; here it is cut again
    // to the room in ds_datalen, and a missing buffer counts as no room.
    const uint32_t n = std::min(length, r.ds_databuf ? r.ds_datalen : 0);
    if (n) std::memcpy(r.ds_databuf, data, n);
    good(r, n);
  };
  switch (cdb[0]) {
    case 0x00:  // TEST UNIT READY: not ready, becoming ready, until started
      if (!ready_) return checkCondition(r, 0x2, 0x04);
      return good(r, 0);
    case 0x03: {  // REQUEST SENSE: nothing pending
      uint8_t sense[32] = {0x70, 0, 0, 0, 0, 0, 0, 24};
      return give(sense, std::min<uint32_t>(cdb[4], sizeof sense));
    }
    case 0x12: {  // INQUIRY
      // A stop does not clear started_, so once started such a disk refuses every later inquiry.
      if (started_ && identity_.muteStarted) return checkCondition(r, 0x4, 0x44);
      uint8_t data[96] = {};
      data[0] = identity_.peripheral;
      data[2] = 2;
      data[4] = sizeof data - 5;
      // Fields are padded with spaces and cut to their width, with no terminating zero: "ABC" in 8
      // bytes is followed by five spaces.
      auto field = [&](size_t at, size_t width, const std::string& s) {
        std::memset(data + at, ' ', width);
        std::memcpy(data + at, s.data(), std::min(width, s.size()));
      };
      field(8, 8, identity_.vendor);
      field(16, 16, identity_.product);
      field(32, 4, identity_.revision);
      field(36, 8, identity_.serial);
      return give(data, std::min<uint32_t>(cdb[4], sizeof data));
    }
    case 0x1B:  // START STOP UNIT
      if (cdb[4] & 1) {
        // The refusal leaves ready_ as it was, which is false for a described disk because
        // FromDescription sets notReady along with unstartable.
        if (identity_.unstartable) return checkCondition(r, 0x4, 0x44);
        ready_ = started_ = true;
      } else {
        ready_ = false;
      }
      return good(r, 0);
    default:
      return checkCondition(r, 0x5, 0x20);
  }
}
