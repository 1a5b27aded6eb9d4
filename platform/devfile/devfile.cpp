/*
 * Routes open, seek, read, write and close calls either to the operating system or to a simulated
 * recorder that keeps its frames in an ordinary image file. Opening looks the path up in a
 * registry, then in an environment variable. A match yields a descriptor on /dev/null whose number
 * is the key to the target and file position, and a descriptor not in that table goes to the
 * system call. Targets are shared, so two opens of one path see the same current frame and call
 * log, while each has its own position. The table's lock is released before a target is called,
 * and the recorders guard their frame state with their own lock.
 */
#include "platform/devfile/devfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

std::mutex registryLock;
// A function-local static is built on first use, so targets can be registered during static
// initialisation. Callers hold registryLock.
std::map<std::string, std::shared_ptr<DevFileTarget>>& registry() {
  static std::map<std::string, std::shared_ptr<DevFileTarget>> m;
  return m;
}

// An open simulated device: its target and file position. Each holds /dev/null open, so
// that its number is a real descriptor no other open can take.
struct Opened {
  std::shared_ptr<DevFileTarget> target;
  int64_t position = 0;
};
std::mutex openLock;
std::map<int, Opened>& opened() {
  static std::map<int, Opened> m;
  return m;
}

// The caller holds openLock, and the pointer handed back is good only while that lock is held,
// since a close erases the entry.
bool find(int fd, Opened** out) {
  auto it = opened().find(fd);
  if (it == opened().end()) return false;
  *out = &it->second;
  return true;
}

// Entries have the form path=kind:image[,standard], separated by semicolons. With
// "/dev/x=wsd:/tmp/img,1", looking up "/dev/x" gives a wsd recorder on /tmp/img with standard 1.
// An entry for the path that is malformed or of unknown kind ends the search with null, and the
// path is then opened as a real file.
std::shared_ptr<DevFileTarget> fromEnvironment(const std::string& path) {
  const char* env = std::getenv("ZELKO_DEVFILE_SIM");
  if (!env) return nullptr;
  const std::string list = env;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(start, end - start);
    start = end + 1;
    const size_t eq = entry.find('=');
    // Comparing the length as well as the text keeps "/dev/a" from matching an entry for
    // "/dev/ab".
    if (eq == std::string::npos || eq != path.size() || entry.compare(0, eq, path) != 0) continue;
    const size_t colon = entry.find(':', eq);
    if (colon == std::string::npos) return nullptr;
    const std::string kind = entry.substr(eq + 1, colon - eq - 1);
    std::string image = entry.substr(colon + 1);
    int32_t standard = 0;
    // Whatever follows the last comma is taken as the standard, so an image name that itself
    // contains a comma needs the suffix spelled out.
    const size_t comma = image.rfind(',');
    if (comma != std::string::npos) {
      standard = std::atoi(image.c_str() + comma + 1) == 1 ? 1 : 0;
      image.resize(comma);
    }
    if (image.empty()) return nullptr;
    if (kind == "wsd") return std::make_shared<DevFileWsd>(image, standard);
    if (kind == "accom") return std::make_shared<DevFileAccom>(image, standard);
    if (kind == "giowsd") return std::make_shared<DevFileGioWsd>(image, standard);
    return nullptr;
  }
  return nullptr;
}

// The command text of a 512-byte block: up to its zero byte.
std::string blockText(const uint8_t* from, size_t bytes) {
  // strnlen stops at the block's end, so a block without a zero byte is not overrun.
  return std::string(reinterpret_cast<const char*>(from), strnlen(reinterpret_cast<const char*>(from), bytes));
}

// "goto N": the frame, or -1.
int32_t gotoFrame(const std::string& text) {
  int frame = 0;
  char tail = 0;
  // The extra %c catches trailing text: "goto 12" converts one item and gives 12, while "goto 12x"
  // converts two and gives -1.
  if (std::sscanf(text.c_str(), "goto %d%c", &frame, &tail) == 1 && frame >= 0) return frame;
  return -1;
}

}  // namespace

// Replaces an earlier target for the path. Descriptors already open keep the old one alive through
// their shared pointer.
void DevFileRegister(const std::string& path, std::shared_ptr<DevFileTarget> target) {
  std::lock_guard<std::mutex> g(registryLock);
  registry()[path] = std::move(target);
}

void DevFileUnregister(const std::string& path) {
  std::lock_guard<std::mutex> g(registryLock);
  registry().erase(path);
}

std::shared_ptr<DevFileTarget> DevFileFind(const std::string& path) {
  std::lock_guard<std::mutex> g(registryLock);
  auto it = registry().find(path);
  if (it != registry().end()) return it->second;
  auto target = fromEnvironment(path);
  // Storing the target lets later opens reach the same recorder state. The lock is held from
  // lookup to insertion, so simultaneous first opens cannot create two.
  if (target) registry()[path] = target;
  return target;
}

int DevFileOpen(const char* path, int flags) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  auto target = DevFileFind(path);
  // The mode 0600 matters only when the flags ask for the file to be created. A simulated device
  // ignores the flags altogether.
  if (!target) return ::open(path, flags | O_CLOEXEC, 0600);
  const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  target->log({DevFileCall::Open, 0, 0});
  std::lock_guard<std::mutex> g(openLock);
  opened()[fd] = Opened{target, 0};
  return fd;
}

off_t DevFileSeek(int fd, off_t offset, int whence) {
  std::shared_ptr<DevFileTarget> target;
  int64_t at = 0;
  {
    std::lock_guard<std::mutex> g(openLock);
    Opened* o = nullptr;
    if (!find(fd, &o)) return ::lseek(fd, offset, whence);
    // Seeking from the end is refused because a target reports no size. A refused seek leaves the
    // position unchanged, and offsets the device does not serve are rejected only when read or
    // written.
    if (whence == SEEK_SET) at = offset;
    else if (whence == SEEK_CUR) at = o->position + offset;
    else {
      errno = EINVAL;
      return -1;
    }
    if (at < 0) {
      errno = EINVAL;
      return -1;
    }
    o->position = at;
    target = o->target;
  }
  target->log({DevFileCall::Seek, at, 0});
  return off_t(at);
}

ssize_t DevFileRead(int fd, void* buffer, size_t bytes) {
  std::shared_ptr<DevFileTarget> target;
  int64_t at = 0;
  {
    std::lock_guard<std::mutex> g(openLock);
    Opened* o = nullptr;
    if (!find(fd, &o)) return ::read(fd, buffer, bytes);
    target = o->target;
    at = o->position;
  }
  // The log keeps the size asked for, before the chunk limit below shortens it.
  target->log({DevFileCall::Read, at, int64_t(bytes)});
  // A nonzero chunk caps one transfer, so callers must be ready for short reads and continue from
  // the new position.
  if (target->chunk()) bytes = std::min(bytes, target->chunk());
  const ssize_t n = target->read(at, static_cast<uint8_t*>(buffer), bytes);
  if (n > 0) {
    std::lock_guard<std::mutex> g(openLock);
    Opened* o = nullptr;
    // The descriptor is looked up again because it may have been closed while the target worked
    // without openLock.
    if (find(fd, &o)) o->position = at + n;
  }
  return n;
}

ssize_t DevFileWrite(int fd, const void* buffer, size_t bytes) {
  std::shared_ptr<DevFileTarget> target;
  int64_t at = 0;
  {
    std::lock_guard<std::mutex> g(openLock);
    Opened* o = nullptr;
    if (!find(fd, &o)) return ::write(fd, buffer, bytes);
    target = o->target;
    at = o->position;
  }
  target->log({DevFileCall::Write, at, int64_t(bytes)});
  if (target->chunk()) bytes = std::min(bytes, target->chunk());
  const ssize_t n = target->write(at, static_cast<const uint8_t*>(buffer), bytes);
  if (n > 0) {
    std::lock_guard<std::mutex> g(openLock);
    Opened* o = nullptr;
    if (find(fd, &o)) o->position = at + n;
  }
  return n;
}

int DevFileClose(int fd) {
  std::shared_ptr<DevFileTarget> target;
  {
    std::lock_guard<std::mutex> g(openLock);
    auto it = opened().find(fd);
    if (it != opened().end()) {
      target = it->second.target;
      // The entry goes before the system close. In the other order a concurrent open could be
      // given the same number and have its new entry erased here.
      opened().erase(it);
    }
  }
  if (target) target->log({DevFileCall::Close, 0, 0});
  return ::close(fd);
}

void DevFileTarget::log(DevFileCall call) {
  std::lock_guard<std::mutex> g(lock_);
  calls_.push_back(call);
}

std::vector<DevFileCall> DevFileTarget::calls() const {
  std::lock_guard<std::mutex> g(lock_);
  return calls_;
}

void DevFileTarget::clearCalls() {
  std::lock_guard<std::mutex> g(lock_);
  calls_.clear();
}

// ---- The simulated recorders ----------------------------------------------------------

DevFileRecorder::DevFileRecorder(std::string image, int32_t standard)
    : image_(std::move(image)), standard_(standard == 1 ? 1 : 0) {
  // Existing image contents are kept. A failed open is not reported here: fd_ stays negative and
  // later frame transfers return an error.
  fd_ = ::open(image_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

DevFileRecorder::~DevFileRecorder() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<std::string> DevFileRecorder::commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}

int32_t DevFileRecorder::frame() const {
  std::lock_guard<std::mutex> g(lock_);
  return frame_;
}

// A negative frameEnd_ means no limit. With frameEnd_ 1000, a request for 512 bytes at 900 is cut
// to 100, and one at 1000 gets 0, which reads like end of file.
size_t DevFileRecorder::limit(int64_t within, size_t bytes) const {
  if (frameEnd_ < 0) return bytes;
  if (within >= frameEnd_) return 0;
  return size_t(std::min<int64_t>(int64_t(bytes), frameEnd_ - within));
}

bool DevFileRecorder::readFrame(int32_t frame, int64_t within, uint8_t* to, size_t bytes, int64_t frameBytes) {
  // Clearing first means that frames beyond the end of the image read as zeros and count as
  // success.
  std::memset(to, 0, bytes);
  const off_t at = off_t(int64_t(frame) * frameBytes + within);
  size_t done = 0;
  while (done < bytes) {
    const ssize_t r = ::pread(fd_, to + done, bytes - done, at + off_t(done));
    if (r < 0) return false;
    if (r == 0) break;
    done += size_t(r);
  }
  return true;
}

bool DevFileRecorder::writeFrame(int32_t frame, int64_t within, const uint8_t* from, size_t bytes,
                                 int64_t frameBytes) {
  const off_t at = off_t(int64_t(frame) * frameBytes + within);
  size_t done = 0;
  while (done < bytes) {
    const ssize_t w = ::pwrite(fd_, from + done, bytes - done, at + off_t(done));
    if (w <= 0) return false;
    done += size_t(w);
  }
  return true;
}

namespace {
constexpr int64_t Block = 512;
// Frame size in whole blocks: 1367 * 512 = 699904 bytes for standard 1, otherwise 1621 * 512 =
// 829952.
int64_t paddedFrame(int32_t standard) { return (standard == 1 ? 1367 : 1621) * Block; }
}  // namespace

DevFileWsd::DevFileWsd(std::string image, int32_t standard)
    : DevFileRecorder(std::move(image), standard), padded_(paddedFrame(standard_)) {
  // Offsets act as addresses: frame data is reached at window_ and the status text at reply_, both
  // counted in padded frames.
  window_ = (standard_ == 1 ? 960 : 800) * padded_;
  reply_ = (standard_ == 1 ? 964 : 804) * padded_;
}

ssize_t DevFileWsd::read(int64_t offset, uint8_t* to, size_t bytes) {
  std::lock_guard<std::mutex> g(lock_);
  if (offset == reply_) {
    const size_t n = std::min<size_t>(bytes, Block);
    std::memset(to, 0, n);
    std::snprintf(reinterpret_cast<char*>(to), n, "Frame # %d", frame_);
    return ssize_t(n);
  }
  if (offset >= window_ && offset < window_ + 2 * padded_) {
    int64_t within = offset - window_;
    if (within >= padded_) {
      within -= padded_;
      // The read window spans two frames, and touching the first byte of the second steps the
      // recorder on. From frame 5, reading at window_ gives frame 5 and reading at window_ +
      // padded_ gives frame 6. Clipping each read at the frame's end makes a sequential reader
      // land exactly on this boundary.
      if (within == 0) ++frame_;
    }
    bytes = limit(within, std::min<size_t>(bytes, size_t(padded_ - within)));
    if (bytes && !readFrame(frame_, within, to, bytes, padded_)) return -1;
    return ssize_t(bytes);
  }
  errno = EIO;
  return -1;
}

ssize_t DevFileWsd::write(int64_t offset, const uint8_t* from, size_t bytes) {
  std::lock_guard<std::mutex> g(lock_);
  if (offset == 0 && bytes == size_t(Block)) {
    // Commands are recorded even when they are not understood; only "goto N" changes the frame.
    commands_.push_back(blockText(from, bytes));
    const int32_t f = gotoFrame(commands_.back());
    if (f >= 0) frame_ = f;
    return ssize_t(bytes);
  }
  if (offset >= window_ && offset < window_ + padded_) {
    const int64_t within = offset - window_;
    bytes = std::min<size_t>(bytes, size_t(padded_ - within));
    if (!writeFrame(frame_, within, from, bytes, padded_)) return -1;
    // Writing the frame's last byte advances the recorder. The write window is one frame long, so
    // the caller must seek back to window_ before sending the next.
    if (within + int64_t(bytes) == padded_) ++frame_;
    return ssize_t(bytes);
  }
  errno = EIO;
  return -1;
}

DevFileAccom::DevFileAccom(std::string image, int32_t standard)
    : DevFileRecorder(std::move(image), standard), padded_(paddedFrame(standard_)) {}

ssize_t DevFileAccom::read(int64_t offset, uint8_t* to, size_t bytes) {
  std::lock_guard<std::mutex> g(lock_);
  // The reply block here is all zeros, without the frame number text.
  if (offset == 964 * padded_) {
    const size_t n = std::min<size_t>(bytes, Block);
    std::memset(to, 0, n);
    return ssize_t(n);
  }
  // The window starts at 960 frames for both standards and covers one frame. Neither reads nor
  // writes advance it, so a "goto" is needed to change frames.
  if (offset >= 960 * padded_ && offset < 961 * padded_) {
    const int64_t within = offset - 960 * padded_;
    bytes = limit(within, std::min<size_t>(bytes, size_t(padded_ - within)));
    if (bytes && !readFrame(frame_, within, to, bytes, padded_)) return -1;
    return ssize_t(bytes);
  }
  errno = EIO;
  return -1;
}

ssize_t DevFileAccom::write(int64_t offset, const uint8_t* from, size_t bytes) {
  std::lock_guard<std::mutex> g(lock_);
  if (offset == 0 && bytes == size_t(Block)) {
    commands_.push_back(blockText(from, bytes));
    const int32_t f = gotoFrame(commands_.back());
    if (f >= 0) frame_ = f;
    return ssize_t(bytes);
  }
  if (offset >= 960 * padded_ && offset < 961 * padded_) {
    const int64_t within = offset - 960 * padded_;
    bytes = std::min<size_t>(bytes, size_t(padded_ - within));
    if (!writeFrame(frame_, within, from, bytes, padded_)) return -1;
    return ssize_t(bytes);
  }
  errno = EIO;
  return -1;
}

namespace {
constexpr size_t Page = 4096;
}

DevFileGioWsd::DevFileGioWsd(std::string image, int32_t standard)
    : DevFileRecorder(std::move(image), standard), frameBytes_((standard_ == 1 ? 342 : 405) * int64_t(Page)) {}

// Every four bytes carry two characters behind two underscores, so "__go__to" decodes to "goto".
// Decoding stops at a zero byte or where the underscores are missing.
std::string DevFileGioWsd::Decode(const uint8_t* block, size_t bytes) {
  std::string text;
  for (size_t i = 0; i + 2 < bytes && block[i] == '_' && block[i + 1] == '_';) {
    if (block[i + 2] == 0) break;
    text += char(block[i + 2]);
    if (i + 3 >= bytes || block[i + 3] == 0) break;
    text += char(block[i + 3]);
    i += 4;
  }
  return text;
}

// The device keeps no file position: frame data continues where the last data call left
// it, and a command comes only between frames.
ssize_t DevFileGioWsd::read(int64_t, uint8_t* to, size_t bytes) {
  std::lock_guard<std::mutex> g(lock_);
  // A command's answer is given once, to a read of exactly one page. Reads of other sizes get
  // frame data and leave the answer pending.
  if (answer_ && bytes == Page) {
    answer_ = false;
    std::memset(to, 0, Page);
    std::snprintf(reinterpret_cast<char*>(to), Page, "Frame # %d", frame_);
    return ssize_t(Page);
  }
  const int64_t within = within_;
  bytes = limit(within, std::min<size_t>(bytes, size_t(frameBytes_ - within)));
  if (bytes && !readFrame(frame_, within, to, bytes, frameBytes_)) return -1;
  // Finishing a frame returns to its start without changing frame_, so reading on repeats the
  // frame until "jog 1" or "goto" moves it.
  within_ = within + int64_t(bytes) == frameBytes_ ? 0 : within + int64_t(bytes);
  return ssize_t(bytes);
}

ssize_t DevFileGioWsd::write(int64_t, const uint8_t* from, size_t bytes) {
  std::lock_guard<std::mutex> g(lock_);
  const int64_t within = within_;
  // A page-sized write at the start of a frame is taken as a command, so frame data must begin
  // with a write of another size. Within a frame, a page is plain data.
  if (bytes == Page && within == 0) {
    const std::string text = Decode(from, bytes);
    commands_.push_back(text);
    // "mode frame" leaves no answer pending, so a page-sized read after it returns frame data.
    answer_ = text != "mode frame";
    const int32_t f = gotoFrame(text);
    if (f >= 0) frame_ = f;
    if (text == "jog 1") ++frame_;
    return ssize_t(bytes);
  }
  bytes = std::min<size_t>(bytes, size_t(frameBytes_ - within));
  if (!writeFrame(frame_, within, from, bytes, frameBytes_)) return -1;
  within_ = within + int64_t(bytes);
  if (within_ == frameBytes_) {
    within_ = 0;
    // Unlike reading, completing a frame by writing moves to the next one, so consecutive frames
    // need no command between them.
    ++frame_;
  }
  return ssize_t(bytes);
}
