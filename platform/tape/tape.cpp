#include "platform/tape/tape.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/tape/tape_st.h"

namespace {

std::string marksPath(const std::string& image) { return image + ".marks"; }
std::string statePath(const std::string& image) { return image + ".tape"; }
std::string logPath(const std::string& image) { return image + ".log"; }

std::string asidePath(const std::string& path) { return path + ".tmp"; }

// Removes the temporary of `path`, keeping errno.
void dropAside(const std::string& path) {
  const int e = errno;
  unlink(asidePath(path).c_str());
  errno = e;
}

// Writes `text` to the temporary of `path`; false with errno set, and no temporary left,
// when it cannot. Whatever is left at the temporary's fixed name (a pipe, a link, an old
// temporary) is removed first and the temporary made anew, so only a new regular file is
// written and renamed into place.
bool writeAside(const std::string& path, const std::string& text) {
  const std::string aside = asidePath(path);
  if (unlink(aside.c_str()) != 0 && errno != ENOENT) return false;
  const int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  if (close(fd) != 0 || !ok) {
    dropAside(path);
    return false;
  }
  return true;
}

// Renames the temporary of `path` over it; false with errno set, and the temporary removed,
// when it cannot.
bool putInPlace(const std::string& path) {
  if (rename(asidePath(path).c_str(), path.c_str()) == 0) return true;
  dropAside(path);
  return false;
}

// Writes `text` to `path` through a temporary file renamed over it, so a crash leaves either
// the old or the new state.
bool replaceFile(const std::string& path, const std::string& text) {
  return writeAside(path, text) && putInPlace(path);
}

bool readText(const std::string& path, std::string& out) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char b[4096];
  ssize_t n;
  out.clear();
  while ((n = read(fd, b, sizeof b)) > 0) out.append(b, size_t(n));
  close(fd);
  return n == 0;
}

// One open simulated drive: the medium's state in memory, written back after every change.
struct SimTape {
  std::string image;
  int fd = -1;
  TapeSimState state;
  std::set<uint32_t> marks;
  uint32_t position = 0;
  // The drive's fixed block size, a mode of the drive: the medium's own size until set.
  uint32_t blockSize = 0;

  void log(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[96];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    const int l = open(logPath(image).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (l < 0) return;
    std::string s = std::string(line) + "\n";
    if (write(l, s.data(), s.size()) < 0) {
    }
    close(l);
  }
  std::string stateText() const {
    char head[160];
    snprintf(head, sizeof head, "maxblock %u\nblocksize %u\nend %u\ncapacity %llu\n", state.maxBlock,
             state.blockSize, state.end, static_cast<unsigned long long>(state.capacity));
    return head;
  }
  bool save() {
    std::string m;
    for (uint32_t p : marks) m += std::to_string(p) + "\n";
    return replaceFile(marksPath(image), m) && replaceFile(statePath(image), stateText());
  }
  // Recording at the position ends the recorded data there: later marks are gone.
  void truncateAt(uint32_t p) {
    marks.erase(marks.lower_bound(p), marks.end());
    state.end = p;
  }
};

struct Handle {
  int fd = -1;  // st device
  std::unique_ptr<SimTape> sim;
};

std::mutex TableLock;
std::map<int, Handle> Table;
int NextTd = 1;

bool parseState(const std::string& text, TapeSimState& s) {
  bool any = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(at, nl - at);
    at = nl + 1;
    char key[32];
    unsigned long long v;
    if (sscanf(line.c_str(), "%31s %llu", key, &v) != 2) continue;
    if (v > 0xFFFFFFFFull && std::strcmp(key, "capacity") != 0) return false;
    if (!std::strcmp(key, "maxblock")) s.maxBlock = uint32_t(v), any = true;
    else if (!std::strcmp(key, "blocksize")) s.blockSize = uint32_t(v);
    else if (!std::strcmp(key, "end")) s.end = uint32_t(v);
    else if (!std::strcmp(key, "capacity")) s.capacity = v;
  }
  return any;
}

bool loadSim(const std::string& image, TapeSimState& s, std::set<uint32_t>* markSet) {
  std::string text;
  if (!readText(statePath(image), text) || !parseState(text, s)) return false;
  std::string m;
  if (readText(marksPath(image), m)) {
    size_t at = 0;
    while (at < m.size()) {
      size_t nl = m.find('\n', at);
      if (nl == std::string::npos) nl = m.size();
      char* endp = nullptr;
      const std::string line = m.substr(at, nl - at);
      const unsigned long v = strtoul(line.c_str(), &endp, 10);
      if (endp != line.c_str() && v < s.end) {
        s.marks.push_back(uint32_t(v));
        if (markSet) markSet->insert(uint32_t(v));
      }
      at = nl + 1;
    }
  }
  std::sort(s.marks.begin(), s.marks.end());
  return true;
}

Handle* find(int td) {
  auto it = Table.find(td);
  if (it == Table.end()) {
    errno = EBADF;
    return nullptr;
  }
  return &it->second;
}

int simOperation(SimTape& t, short op, int32_t count) {
  switch (op) {
    case MTREW:
      t.log("MTREW");
      t.position = 0;
      return 0;
    case MTEOM:
      t.log("MTEOM");
      t.position = t.state.end;
      return 0;
    case MTSEEK:
      t.log("MTSEEK %d", count);
      if (count < 0 || uint32_t(count) > t.state.end) {
        errno = EIO;
        return -1;
      }
      t.position = uint32_t(count);
      return 0;
    case MTWEOF: {
      t.log("MTWEOF %d", count);
      if (count < 0) {
        errno = EINVAL;
        return -1;
      }
      t.truncateAt(t.position);
      for (int32_t i = 0; i < count; ++i) t.marks.insert(t.position++);
      t.state.end = t.position;
      return t.save() ? 0 : -1;
    }
    case MTFSF:
      t.log("MTFSF %d", count);
      for (int32_t i = 0; i < count; ++i) {
        auto it = t.marks.lower_bound(t.position);
        if (it == t.marks.end()) {
          t.position = t.state.end;
          errno = EIO;
          return -1;
        }
        t.position = *it + 1;
      }
      return 0;
    case MTBSF:
      t.log("MTBSF %d", count);
      for (int32_t i = 0; i < count; ++i) {
        auto it = t.marks.lower_bound(t.position);
        if (it == t.marks.begin()) {
          t.position = 0;
          errno = EIO;
          return -1;
        }
        t.position = *--it;
      }
      return 0;
    default:
      errno = EINVAL;
      return -1;
  }
}

}  // namespace

int TapeSimCreate(const char* image, uint32_t maxBlock, uint64_t capacity, std::string* failed) {
  SimTape t;
  t.image = image;
  t.state.maxBlock = maxBlock;
  t.state.capacity = capacity;
  const std::string state = statePath(image), marks = marksPath(image);
  // Nothing of a tape already there changes until the new one is written: the image is opened
  // as it is, the state and marks are written aside, and the state goes in first. From then on
  // the tape reads as empty (marks and data past its end do not count), and only then are the
  // marks replaced and the image emptied.
  int fd = open(image, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool made = fd >= 0;  // removed again when the create fails
  if (fd < 0 && errno == EEXIST) fd = open(image, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  const auto fail = [&](const std::string& path) {
    const int e = errno;
    if (fd >= 0) close(fd);
    if (made) unlink(image);
    if (failed) *failed = path;
    errno = e;
    return -1;
  };
  if (fd < 0) return fail(image);
  // Only a regular file holds a tape: a FIFO or a device in its place is refused before its
  // state and marks are written beside it.
  struct stat st;
  if (fstat(fd, &st) != 0) return fail(image);
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return fail(image);
  }
  if (!writeAside(state, t.stateText())) return fail(asidePath(state));
  if (!writeAside(marks, "")) {
    dropAside(state);
    return fail(asidePath(marks));
  }
  if (!putInPlace(state)) {
    dropAside(marks);
    return fail(state);
  }
  made = false;  // the new tape is in: kept whatever follows
  if (!putInPlace(marks)) return fail(marks);
  if (ftruncate(fd, 0) != 0) return fail(image);
  close(fd);
  unlink(logPath(image).c_str());
  return 0;
}

bool TapeSimRead(const char* image, TapeSimState& state) {
  state = TapeSimState();
  return loadSim(image, state, nullptr);
}

std::vector<std::string> TapeSimLog(const char* image) {
  std::string text;
  std::vector<std::string> lines;
  if (!readText(logPath(image), text)) return lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

void TapeSimClearLog(const char* image) { unlink(logPath(image).c_str()); }

int TapeOpen(const char* path, int flags) {
  Handle h;
  if (std::strncmp(path, "/dev", 4) == 0) {
    const int fd = open(path, flags | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
      close(fd);
      errno = ENOTTY;
      return -1;
    }
    h.fd = fd;
  } else {
    auto t = std::make_unique<SimTape>();
    t->image = path;
    // The image must be a simulated tape made by TapeSimCreate: a regular file beside its state.
    const int fd = open(path, (flags & ~(O_CREAT | O_TRUNC | O_APPEND)) | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !loadSim(path, t->state, &t->marks)) {
      close(fd);
      errno = ENOTTY;
      return -1;
    }
    t->fd = fd;
    t->blockSize = t->state.blockSize;
    t->log("OPEN");
    h.sim = std::move(t);
  }
  std::lock_guard<std::mutex> g(TableLock);
  const int td = NextTd++;
  Table[td] = std::move(h);
  return td;
}

int TapeIoctl(int td, unsigned long request, void* arg) {
  std::lock_guard<std::mutex> g(TableLock);
  Handle* h = find(td);
  if (!h) return -1;
  if (!arg) {
    errno = EFAULT;
    return -1;
  }
  SimTape* t = h->sim.get();
  switch (request) {
    case MTIOCGETBLKINFO: {
      auto* info = static_cast<TapeBlockInfo*>(arg);
      if (t) {
        t->log("MTIOCGETBLKINFO");
        *info = {1, int32_t(t->state.maxBlock), int32_t(t->blockSize), int32_t(t->state.blockSize)};
        return 0;
      }
      int32_t lo = 0, hi = 0;
      if (StBlockLimits(h->fd, &lo, &hi) != 0) return -1;
      *info = {lo, hi, 0, 0};
      return 0;
    }
    case MTSCSI_SETFIXED: {
      auto* op = static_cast<TapeOp*>(arg);
      if (op->mt_op != 5 || op->mt_count <= 0) {
        errno = EINVAL;
        return -1;
      }
      if (!t) return StSetBlock(h->fd, op->mt_count);
      t->log("MTSCSI_SETFIXED %d", op->mt_count);
      if (t->state.maxBlock != 0 && uint32_t(op->mt_count) > t->state.maxBlock) {
        errno = EINVAL;
        return -1;
      }
      // Only the drive's mode changes: a medium written at another size keeps its blocks, which
      // then fail to read (TapeRead). A medium with nothing recorded yet takes the size.
      t->blockSize = uint32_t(op->mt_count);
      if (t->state.blockSize == t->blockSize || (t->state.end != 0 && t->state.blockSize != 0)) return 0;
      t->state.blockSize = t->blockSize;
      return t->save() ? 0 : -1;
    }
    case MTIOCTOP: {
      auto* op = static_cast<TapeOp*>(arg);
      if (!t) return StOperation(h->fd, op->mt_op, op->mt_count);
      return simOperation(*t, op->mt_op, op->mt_count);
    }
    default:
      errno = ENOTTY;
      return -1;
  }
}

ssize_t TapeRead(int td, void* buffer, size_t bytes) {
  std::lock_guard<std::mutex> g(TableLock);
  Handle* h = find(td);
  if (!h) return -1;
  SimTape* t = h->sim.get();
  if (!t) return read(h->fd, buffer, bytes);
  const uint32_t bs = t->blockSize;
  if (bs == 0 || bytes % bs != 0) {
    t->log("READ %u invalid", t->position);
    errno = EINVAL;
    return -1;
  }
  const uint32_t first = t->position;
  size_t done = 0;
  while (done < bytes) {
    if (t->position >= t->state.end) break;
    if (t->marks.count(t->position)) {
      // Reading a file mark ends the transfer and passes the mark.
      if (done == 0) ++t->position;
      break;
    }
    if (t->state.blockSize != bs) {
      // A block recorded at another size does not fit the drive's: the read fails, as the st
      // driver's does.
      t->log("READ %u block size", t->position);
      errno = EIO;
      return -1;
    }
    const ssize_t n = pread(t->fd, static_cast<uint8_t*>(buffer) + done, bs, off_t(t->position) * bs);
    if (n < 0) return -1;
    if (size_t(n) < bs) std::memset(static_cast<uint8_t*>(buffer) + done + n, 0, bs - size_t(n));
    done += bs;
    ++t->position;
  }
  t->log("READ %u %zu", first, done / bs);
  return ssize_t(done);
}

ssize_t TapeWrite(int td, const void* buffer, size_t bytes) {
  std::lock_guard<std::mutex> g(TableLock);
  Handle* h = find(td);
  if (!h) return -1;
  SimTape* t = h->sim.get();
  if (!t) return write(h->fd, buffer, bytes);
  const uint32_t bs = t->blockSize;
  if (bs == 0 || bytes % bs != 0) {
    t->log("WRITE %u invalid", t->position);
    errno = EINVAL;
    return -1;
  }
  // A medium holds blocks of one size: a write at another size fails, but from the start, where
  // it records the medium afresh (the recorded data ends at the write).
  if (t->state.blockSize != bs && t->state.blockSize != 0 && t->state.end != 0 && t->position != 0) {
    t->log("WRITE %u block size", t->position);
    errno = EIO;
    return -1;
  }
  const uint32_t first = t->position;
  size_t done = 0;
  while (done < bytes) {
    if (t->state.capacity && (uint64_t(t->position) + 1) * bs > t->state.capacity) {
      if (done == 0) {
        t->log("WRITE %u end of medium", first);
        errno = ENOSPC;
        return -1;
      }
      break;
    }
    const ssize_t n = pwrite(t->fd, static_cast<const uint8_t*>(buffer) + done, bs, off_t(t->position) * bs);
    if (n != ssize_t(bs)) return -1;
    t->truncateAt(t->position);
    t->state.blockSize = bs;
    ++t->position;
    t->state.end = t->position;
    done += bs;
  }
  t->log("WRITE %u %zu", first, done / bs);
  if (!t->save()) return -1;
  return ssize_t(done);
}

int TapeClose(int td) {
  std::lock_guard<std::mutex> g(TableLock);
  Handle* h = find(td);
  if (!h) return -1;
  int r;
  if (h->sim) {
    h->sim->log("CLOSE");
    r = close(h->sim->fd);
  } else {
    r = close(h->fd);
  }
  Table.erase(td);
  return r;
}
