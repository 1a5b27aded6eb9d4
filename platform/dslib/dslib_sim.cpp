/*
 * Answers SCSI requests in process from targets found by device path, chiefly a tape drive kept in
 * an image file. DsSimFind looks in the registry first, then in the environment lists, and
 * registers what it builds, so later opens of a path share one target and its state. The tape's
 * execute logs each command, applies injected faults, and then works on the position, the end of
 * data and the filemark set, all under the tape's lock. Filemarks take block numbers like data but
 * are stored in a side file, since the image holds only blocks.
 */
#include "platform/dslib/dslib_sim.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/stat.h>

#include "platform/bytes/bigendian.h"

namespace {

std::mutex registryLock;
std::map<std::string, std::shared_ptr<DsTarget>>& registry() {
  static std::map<std::string, std::shared_ptr<DsTarget>> m;
  return m;
}

// Sense keys, additional sense and device result codes the tape answers with.
constexpr uint8_t KeyNoSense = 0x0, KeyNotReady = 0x2, KeyIllegal = 0x5, KeyBlankCheck = 0x8;
constexpr uint16_t CodeNoCartridge = 0x000A;
// Bits of the sense key byte.
constexpr uint8_t SenseFilemark = 0x80, SenseEndOfMedium = 0x40;

uint32_t be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
uint32_t be32(const uint8_t* p) { return be::get32(p); }
void put24(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 16);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v);
}

}  // namespace

int DsTarget::control(unsigned long, void*) {
  errno = ENOTTY;
  return -1;
}

// Replaces an earlier target on the same path. Descriptors already open keep the target they were
// opened with.
void DsSimRegister(const std::string& path, std::shared_ptr<DsTarget> target) {
  std::lock_guard<std::mutex> g(registryLock);
  registry()[path] = std::move(target);
}

// A path also listed in the environment is built afresh at the next DsSimFind, with none of the
// old target's state.
void DsSimUnregister(const std::string& path) {
  std::lock_guard<std::mutex> g(registryLock);
  registry().erase(path);
}

namespace {

// The image of path in a list "devpath=image[,arg][;...]", and its argument (0 if none).
bool listed(const char* variable, const std::string& path, std::string* image, uint32_t* arg) {
  const char* env = std::getenv(variable);
  if (!env) return false;
  std::string list = env;
  size_t start = 0;
  // An entry that ends the list sets start to size + 1, which ends the loop; an empty list gets
  // one pass that matches nothing.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(start, end - start);
    size_t eq = entry.find('=');
    // The first equals sign must stand right after the whole path, so "/dev/a" does not match
    // "/dev/ab=x". Something must follow it.
    if (eq != std::string::npos && eq == path.size() && entry.compare(0, eq, path) == 0 &&
        eq + 1 < entry.size()) {
      std::string rest = entry.substr(eq + 1);
      *arg = 0;
      // "t.img,2048" gives the image "t.img" and the argument 2048; text that is no number gives
      // 0.
      size_t comma = rest.find(',');
      if (comma != std::string::npos) {
        *arg = uint32_t(std::strtoul(rest.c_str() + comma + 1, nullptr, 10));
        rest.resize(comma);
      }
      if (rest.empty()) return false;
      *image = rest;
      return true;
    }
    start = end + 1;
  }
  return false;
}

// The description of path in ZELKO_DSLIB_DISKS, whose descriptions hold commas of their own.
bool listedDisk(const std::string& path, std::string* description) {
  const char* env = std::getenv("ZELKO_DSLIB_DISKS");
  if (!env) return false;
  std::string list = env;
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    // The entry is compared in place. The bound against end keeps the equals sign inside this
    // entry, so a path that fills the entry without one is no match.
    if (list.compare(start, path.size(), path) == 0 && start + path.size() < end && list[start + path.size()] == '=') {
      *description = list.substr(start + path.size() + 1, end - start - path.size() - 1);
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

std::shared_ptr<DsTarget> DsSimFind(const std::string& path) {
  // Held through the whole lookup, so two threads opening one path at once cannot build two
  // targets over the same image.
  std::lock_guard<std::mutex> g(registryLock);
  auto it = registry().find(path);
  if (it != registry().end()) return it->second;
  std::string image;
  uint32_t arg = 0;
  std::shared_ptr<DsTarget> target;
  if (listed("ZELKO_DSLIB_TAPES", path, &image, &arg))
    target = std::make_shared<DsSimTape>(image);
  else if (listed("ZELKO_DSLIB_A66", path, &image, &arg))
    target = std::make_shared<DsSimA66>(image, arg ? arg : 512);
  else if (listed("ZELKO_DSLIB_QF", path, &image, &arg))
    target = std::make_shared<DsSimQuickFrame>(image);
  else if (listedDisk(path, &image))
    target = DsSimDisk::FromDescription(image);
  // A path found nowhere is not remembered, and dsopen takes the null as a real device.
  if (target) registry()[path] = target;
  return target;
}

// Made absolute once, so a later change of working directory does not move the image or its marks
// file. If the directory cannot be read, the path stays relative.
std::string DsSimImagePath(std::string path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

DsSimTape::DsSimTape(std::string image) : image_(DsSimImagePath(std::move(image))) {
  struct stat st;
  // Only whole blocks count: an image of two and a half blocks ends at block 2. loadMarks may then
  // raise the end, because marks can lie past the last data block.
  if (::stat(image_.c_str(), &st) == 0) end_ = uint32_t(st.st_size / BlockBytes);
  loadMarks();
}

void DsSimTape::loadMarks() {
  FILE* f = std::fopen((image_ + ".marks").c_str(), "r");
  if (!f) return;
  unsigned long v;
  while (std::fscanf(f, "%lu", &v) == 1) {
    // The end becomes the mark plus one, so the largest 32-bit value would wrap to 0; reading
    // stops there.
    if (v > UINT32_MAX - 1) break;
    marks_.insert(uint32_t(v));
    end_ = std::max(end_, uint32_t(v) + 1);
  }
  std::fclose(f);
}

void DsSimTape::saveMarks() const {
  // Written beside the old file and renamed over it only after a good close, so a failed write
  // leaves the earlier marks readable.
  std::string tmp = image_ + ".marks.tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return;
  for (uint32_t m : marks_) std::fprintf(f, "%u\n", m);
  if (std::fclose(f) == 0) std::rename(tmp.c_str(), (image_ + ".marks").c_str());
}

// The recorded data ends at `blocks`: the image is cut there, so that a later drive on it
// finds the same end. An image that is no regular file is left as it is.
bool DsSimTape::cutImage(int fd, uint32_t blocks) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  // ftruncate also lengthens a file. With data in blocks 0 to 2 and marks at 3 and 4, a mark
  // written at 5 extends the image to five blocks, which keeps file offsets in step with block
  // numbers.
  return !S_ISREG(st.st_mode) || ::ftruncate(fd, off_t(blocks) * BlockBytes) == 0;
}

void DsSimTape::inject(const Fault& fault) {
  std::lock_guard<std::mutex> g(lock_);
  faults_.push_back(fault);
}

// The caller holds lock_. The first queued fault of this kind that fits is used, a negative opcode
// fitting every command. It is copied out before its count drops, since the last use erases it.
bool DsSimTape::takeFault(int opcode, FaultKind kind, Fault* out) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->kind != kind || (it->opcode >= 0 && it->opcode != opcode)) continue;
    if (out) *out = *it;
    if (--it->times <= 0) faults_.erase(it);
    return true;
  }
  return false;
}

bool DsSimTape::takeIoctlFailure(int opcode) {
  // The lock is released again before dsioctl calls execute, which takes it itself.
  std::lock_guard<std::mutex> g(lock_);
  return takeFault(opcode, FaultKind::IoctlFails, nullptr);
}

void DsSimTape::setLoaded(bool loaded) {
  std::lock_guard<std::mutex> g(lock_);
  loaded_ = loaded;
  // Loading and unloading both rewind; the recorded data, its end and the marks stay.
  position_ = 0;
}

std::vector<DsSimTape::Command> DsSimTape::commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}

void DsSimTape::clearCommands() {
  std::lock_guard<std::mutex> g(lock_);
  commands_.clear();
}

std::vector<uint8_t> DsSimTape::lastModeSelect() const {
  std::lock_guard<std::mutex> g(lock_);
  return modeSelect_;
}

uint32_t DsSimTape::position() const {
  std::lock_guard<std::mutex> g(lock_);
  return position_;
}

void DsSimTape::sense(dsreq& r, uint8_t key, uint8_t asc, uint8_t ascq, uint16_t code, uint8_t bits,
                      std::optional<int32_t> information) {
  // Fixed-format sense of 24 bytes. Byte 7 counts the bytes after it, 24 - 8 = 16. The high bit of
  // byte 0 says that bytes 3 to 6 hold the information, a signed count: -3 is stored as FF FF FF
  // FD.
  pendingSense_.assign(24, 0);
  pendingSense_[0] = information ? 0xF0 : 0x70;
  pendingSense_[2] = uint8_t(key | bits);
  if (information) be::put32(pendingSense_.data() + 3, uint32_t(*information));
  pendingSense_[7] = 16;
  pendingSense_[12] = asc;
  pendingSense_[13] = ascq;
  pendingSense_[22] = uint8_t(code >> 8);
  pendingSense_[23] = uint8_t(code);
  r.ds_status = STA_CHECK;
  r.ds_ret = DSRT_SENSE;
  // The sense goes to the request at once if it asked, and also stays pending for a later REQUEST
  // SENSE.
  if ((r.ds_flags & DSRQ_SENSE) && r.ds_sensebuf) {
    size_t n = std::min<size_t>(r.ds_senselen, pendingSense_.size());
    std::memcpy(r.ds_sensebuf, pendingSense_.data(), n);
    r.ds_sensesent = uint8_t(n);
  }
}

void DsSimTape::good(dsreq& r, uint32_t sent) {
  r.ds_status = STA_GOOD;
  r.ds_datasent = sent;
  // Fewer bytes than the buffer holds is reported as short although the status is good: a 36-byte
  // INQUIRY reply into 64 bytes gives DSRT_SHORT.
  r.ds_ret = sent < r.ds_datalen ? DSRT_SHORT : 0;
}

void DsSimTape::execute(dsreq& r) {
  std::lock_guard<std::mutex> g(lock_);
  const uint8_t* cdb = r.ds_cmdbuf;
  const int op = cdb[0];
  // Logged before the faults are looked at, so commands() also shows those that were made to fail.
  commands_.push_back({std::vector<uint8_t>(cdb, cdb + r.ds_cmdlen), r.ds_datalen, r.ds_flags, r.ds_time});
  r.ds_cmdsent = r.ds_cmdlen;
  r.ds_datasent = 0;
  r.ds_sensesent = 0;
  r.ds_ret = 0;

  Fault f;
  if (takeFault(op, FaultKind::Busy, nullptr)) {
    r.ds_status = STA_BUSY;
    return;
  }
  if (takeFault(op, FaultKind::Timeout, nullptr)) {
    r.ds_ret = DSRT_TIMEOUT;
    r.ds_status = STA_NONE;
    r.ds_cmdsent = 0;
    return;
  }
  // READ POSITION reports its position beside an injected CHECK CONDITION, as the
  // recorder does; every other command fails without data.
  if (op != 0x03 && op != 0x34 && takeFault(op, FaultKind::Sense, &f)) {
    sense(r, f.senseKey, f.asc, f.ascq, f.resultCode);
    return;
  }
  // A data-in reply: copies at most what the request's buffer holds.
  auto reply = [&](const uint8_t* data, size_t n) {
    n = std::min<size_t>(n, r.ds_datalen);
    if (n && r.ds_databuf) std::memcpy(r.ds_databuf, data, n);
    good(r, uint32_t(n));
  };

  if (op == 0x03) {  // REQUEST SENSE hands over the pending sense and clears it
    std::vector<uint8_t> s = pendingSense_;
    // With nothing pending the answer is a valid record with key 0.
    if (s.empty()) {
      s.assign(24, 0);
      s[0] = 0x70;
      s[7] = 16;
    }
    pendingSense_.clear();
    reply(s.data(), std::min<size_t>(s.size(), cdb[4]));
    return;
  }
  if (op == 0x12) {  // INQUIRY
    uint8_t inq[36] = {0x01, 0x80, 0x02, 0x02, 31};
    std::memcpy(inq + 8, "ZELKO   ", 8);
    std::memcpy(inq + 16, "SIMULATED TAPE  ", 16);
    std::memcpy(inq + 32, "1.0 ", 4);
    reply(inq, std::min<size_t>(sizeof inq, cdb[4]));
    return;
  }
  if (op == 0x1B) {  // LOAD or UNLOAD
    // Handled ahead of the cartridge check, or an unloaded drive could never be loaded again by
    // command.
    loaded_ = (cdb[4] & 1) != 0;
    position_ = 0;
    good(r, 0);
    return;
  }
  if (!loaded_) {
    sense(r, KeyNotReady, 0x3A, 0x00, CodeNoCartridge);
    return;
  }

  switch (op) {
    case 0x00:  // TEST UNIT READY
    // These succeed with a cartridge in and change nothing.
    case 0x16:
    case 0x17:
    case 0x1D:
    case 0x1E:
    case 0x4C:
      good(r, 0);
      return;
    case 0x01:  // REWIND
      position_ = 0;
      good(r, 0);
      return;
    case 0x05: {  // READ BLOCK LIMITS
      uint8_t lim[6] = {0};
      // The largest block, in three bytes, and the smallest, in two, are the same: one block size
      // is supported.
      put24(lim + 1, BlockBytes);
      lim[4] = uint8_t(BlockBytes >> 8);
      lim[5] = uint8_t(BlockBytes);
      reply(lim, sizeof lim);
      return;
    }
    case 0x08: {  // READ, fixed blocks only
      uint32_t blocks = be24(cdb + 2);
      // The product is taken in 64 bits, because a 24-bit count times the block size can pass 32
      // bits. Bit 0 of byte 1 asks for fixed blocks.
      if (!(cdb[1] & 1) || uint64_t(blocks) * BlockBytes > r.ds_datalen || !r.ds_databuf) {
        sense(r, KeyIllegal, 0x24, 0x00, 0);
        return;
      }
      int fd = ::open(image_.c_str(), O_RDONLY | O_CLOEXEC);
      uint32_t done = 0;
      for (; done < blocks; ++done) {
        if (position_ >= end_) break;
        if (marks_.count(position_)) break;
        uint8_t* dst = r.ds_databuf + size_t(done) * BlockBytes;
        // A missing image or a short read is no error: the rest of the block is filled with zeros.
        ssize_t n = fd < 0 ? 0 : ::pread(fd, dst, BlockBytes, off_t(position_) * BlockBytes);
        if (n < 0) n = 0;
        if (size_t(n) < BlockBytes) std::memset(dst + n, 0, BlockBytes - size_t(n));
        ++position_;
      }
      if (fd >= 0) ::close(fd);
      // With the position at 7, four blocks asked and a mark at 9, blocks 7 and 8 are delivered,
      // the filemark is reported and the position becomes 10.
      if (done < blocks) {
        bool mark = position_ < end_ && marks_.count(position_);
        if (mark) ++position_;  // a filemark is passed over as it is reported
        if (mark)
          sense(r, KeyNoSense, 0x00, 0x01, 0, SenseFilemark);
        else
          sense(r, KeyBlankCheck, 0x00, 0x05, 0);
        // Set after sense, which leaves the count alone, so the caller learns how much arrived
        // before the stop.
        r.ds_datasent = done * BlockBytes;
        return;
      }
      uint32_t sent = blocks * BlockBytes;
      // Only the reported count shrinks; the blocks were read and the position has moved in full.
      if (takeFault(op, FaultKind::ShortRead, &f)) sent -= std::min(sent, f.shortBytes);
      good(r, sent);
      return;
    }
    case 0x0A: {  // WRITE, fixed blocks only; what followed on the tape is gone
      uint32_t blocks = be24(cdb + 2);
      if (!(cdb[1] & 1) || uint64_t(blocks) * BlockBytes > r.ds_datalen || (blocks && !r.ds_databuf)) {
        sense(r, KeyIllegal, 0x24, 0x00, 0);
        return;
      }
      int fd = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0) {
        sense(r, 0x3, 0x0C, 0x00, 0);
        return;
      }
      ssize_t n = ::pwrite(fd, r.ds_databuf, size_t(blocks) * BlockBytes, off_t(position_) * BlockBytes);
      // A failed or partial write, or a failed cut, returns before the position, end and marks are
      // touched.
      const bool cut = n == ssize_t(size_t(blocks) * BlockBytes) && cutImage(fd, position_ + blocks);
      ::close(fd);
      if (!cut) {
        sense(r, 0x3, 0x0C, 0x00, 0);
        return;
      }
      // Marks before the position stay; those at or after it were overwritten or cut off.
      marks_.erase(marks_.lower_bound(position_), marks_.end());
      position_ += blocks;
      end_ = position_;
      saveMarks();
      uint32_t moved = blocks * BlockBytes;
      if (takeFault(op, FaultKind::ShortWrite, &f)) moved -= std::min(moved, f.shortBytes);
      good(r, moved);
      return;
    }
    case 0x10: {  // WRITE FILEMARKS; what followed on the tape is gone
      uint32_t count = be24(cdb + 2);
      int fd = ::open(image_.c_str(), O_WRONLY | O_CLOEXEC);
      // An image that does not exist yet has nothing to cut, so marks can be written on a blank
      // tape.
      const bool cut = fd < 0 ? errno == ENOENT : cutImage(fd, position_);
      if (fd >= 0) ::close(fd);
      if (!cut) {
        sense(r, 0x3, 0x0C, 0x00, 0);
        return;
      }
      marks_.erase(marks_.lower_bound(position_), marks_.end());
      // Each mark takes a block number: two marks at position 5 occupy 5 and 6 and leave the
      // position and the end at 7.
      for (uint32_t i = 0; i < count; ++i) marks_.insert(position_++);
      end_ = position_;
      saveMarks();
      good(r, 0);
      return;
    }
    case 0x11: {  // SPACE: blocks (code 0), filemarks (code 1), forward or back; end of data (code 3)
      const uint8_t code = cdb[1] & 7;
      // Extends the sign of the 24-bit count: FFFFFE becomes -2, a space backward.
      const int32_t count = int32_t(be24(cdb + 2) << 8) >> 8;
      if (code == 3) {
        position_ = end_;
        good(r, 0);
        return;
      }
      if (code > 1) {
        sense(r, KeyIllegal, 0x24, 0x00, 0);
        return;
      }
      // Where the space stops short, the sense information holds the count not spaced.
      int32_t done = 0;
      // done is captured by reference, so the count is taken at the moment of stopping. Spacing 5
      // blocks with a mark after two reports 3; going backward the same way reports -3.
      const auto stop = [&](uint8_t key, uint8_t ascq, uint8_t bits) {
        sense(r, key, 0x00, ascq, 0, bits, count - done);
      };
      const auto endOfData = [&] { stop(KeyBlankCheck, 0x05, 0); };
      const auto beginning = [&] { stop(KeyNoSense, 0x04, SenseEndOfMedium); };
      if (code == 0) {
        // A filemark ends a block space, on the far side of the mark in either direction.
        for (; done < count; ++done) {
          if (position_ >= end_) return endOfData();
          if (marks_.count(position_++)) return stop(KeyNoSense, 0x01, SenseFilemark);
        }
        for (; done > count; --done) {
          if (position_ == 0) return beginning();
          if (marks_.count(--position_)) return stop(KeyNoSense, 0x01, SenseFilemark);
        }
      } else {
        // Blocks passed on the way are not counted. From 0 with marks at 3 and 8, a count of 2
        // ends at 9; from there a count of -1 ends at 8, on the near side of the mark.
        while (done < count) {
          if (position_ >= end_) return endOfData();
          if (marks_.count(position_++)) ++done;
        }
        while (done > count) {
          if (position_ == 0) return beginning();
          if (marks_.count(--position_)) --done;
        }
      }
      good(r, 0);
      return;
    }
    case 0x15:  // MODE SELECT: the list is kept
      // With no buffer both ends are null and the kept list becomes empty. The list does not alter
      // what MODE SENSE answers.
      modeSelect_.assign(r.ds_databuf, r.ds_databuf + (r.ds_databuf ? r.ds_datalen : 0));
      good(r, r.ds_datalen);
      return;
    case 0x1A: {  // MODE SENSE
      // The block descriptor is left out when the target has none or when bit 3 of byte 1 asks for
      // none; the page then follows the 4-byte header directly.
      bool descriptor = blockDescriptor_ && !(cdb[1] & 0x08);
      uint8_t m[20] = {0};
      size_t n = 4;
      m[1] = 0x00;
      m[2] = 0x10;
      m[3] = descriptor ? 8 : 0;
      if (descriptor) {
        m[4] = 0x80;
        put24(m + 9, BlockBytes);
        n += 8;
      }
      const uint8_t partitionPage[8] = {0x11, 0x06, 0, 0, 0x90, 0x03, 0, 0};
      std::memcpy(m + n, partitionPage, sizeof partitionPage);
      n += sizeof partitionPage;
      // The length byte does not count itself: 19 for the 20 bytes with a descriptor, 11 for the
      // 12 without.
      m[0] = uint8_t(n - 1);
      reply(m, std::min<size_t>(n, cdb[4]));
      return;
    }
    case 0x1C: {  // RECEIVE DIAGNOSTIC RESULTS
      uint8_t d[12] = {0};
      reply(d, std::min<size_t>(sizeof d, size_t(cdb[3]) << 8 | cdb[4]));
      return;
    }
    case 0x2B:  // LOCATE
      position_ = be32(cdb + 3);
      good(r, 0);
      return;
    case 0x34: {  // READ POSITION: 28 bytes with the vendor bit, the standard 20 without
      uint8_t p[28] = {0};
      // The top bit of byte 0 marks the beginning of the tape. The two block addresses are equal,
      // as no block waits in a buffer. The end of data fits only in the longer form.
      p[0] = position_ == 0 ? 0x80 : 0x00;
      be::put32(p + 4, position_);
      be::put32(p + 8, position_);
      p[21] = 1;
      be::put32(p + 24, end_);
      reply(p, (cdb[9] & 0x80) ? 28 : 20);
      // The position is already in the caller's buffer when the injected sense changes the status,
      // so both arrive.
      if (takeFault(op, FaultKind::Sense, &f)) {
        uint32_t sent = r.ds_datasent;
        sense(r, f.senseKey, f.asc, f.ascq, f.resultCode);
        r.ds_datasent = sent;
      }
      return;
    }
    case 0x4D: {  // LOG SENSE
      size_t alloc = size_t(cdb[7]) << 8 | cdb[8];
      int pageCode = cdb[2] & 0x3F;
      std::vector<uint8_t> page(4, 0);
      page[0] = uint8_t(pageCode);
      if (pageCode == 0) {
        // Page 0 lists the supported pages, from 0x02 up: with three log pages, 02 03 04 and a
        // length of 3. Any other page code is answered with one parameter whose value is the code
        // itself.
        for (int i = 0; i < logPages_; ++i) page.push_back(uint8_t(0x02 + i));
      } else {
        const uint8_t parameter[8] = {0, 0, 0x40, 4, 0, 0, 0, uint8_t(pageCode)};
        page.insert(page.end(), parameter, parameter + sizeof parameter);
      }
      page[2] = uint8_t((page.size() - 4) >> 8);
      page[3] = uint8_t(page.size() - 4);
      reply(page.data(), std::min(alloc, page.size()));
      return;
    }
    default:
      sense(r, KeyIllegal, 0x20, 0x00, 0);
      return;
  }
}

int DsSimTape::control(unsigned long request, void* arg) {
  // Flags are accepted but not kept. Nothing in this method touches the tape's state, so it takes
  // no lock.
  if (request == DS_SET || request == DS_CLEAR) return 0;
  if (request == DS_CONF && arg) {
    std::memset(arg, 0, DsConfigBytes);
    static_cast<uint8_t*>(arg)[3] = 1;
    return 0;
  }
  errno = EINVAL;
  return -1;
}
