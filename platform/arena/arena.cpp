#include "platform/arena/arena.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The arena's first bytes. The file exists only while processes of one installation share
// it, so the layout is the machine's own; the magic and version keep a foreign or stale file
// from being used.
constexpr char kMagic[8] = {'Z', 'L', 'K', 'A', 'R', 'E', 'N', 'A'};
constexpr uint32_t kVersion = 1;
constexpr uint64_t kBlockUsed = 0x5553454455534544ull;  // tag of an allocated block

struct FileHeader {
  char magic[8];
  uint32_t version;
  std::atomic<uint32_t> ready;   // 1 once the creator has initialised everything
  uint64_t size;
  uint32_t maxUsers;
  uint32_t reserved;
  std::atomic<uint64_t> info;    // offset of the shared info value, 0 = null
  uint64_t heapStart;
  uint64_t heapEnd;
  uint64_t freeHead;             // offset of the first free block, 0 = none; sorted by offset
  pthread_mutex_t heapLock;
};

// Every block starts with its size (header included) and either the used tag or the offset
// of the next free block.
struct Block {
  uint64_t size;
  uint64_t link;
};
constexpr uint64_t kAlign = 16;
constexpr uint64_t kMinSplit = 64;

uint64_t alignUp(uint64_t n, uint64_t a) { return (n + a - 1) / a * a; }

}  // namespace

struct usptr_t {
  int fd = -1;
  uint8_t* base = nullptr;
  uint64_t size = 0;
  // The heap's bounds as checked against this mapping when it was made or joined; the
  // header's copies may be overwritten by any attached process and are not used after that.
  uint64_t heapStart = 0;
  uint64_t heapEnd = 0;
  bool created = false;  // this attachment's usinit made the file
  FileHeader* hdr() const { return reinterpret_cast<FileHeader*>(base); }
};

namespace {

// The arenas attached in this process, so that an offset kept inside an arena can find the
// mapping that holds it.
constexpr size_t kMaxAttached = 64;
std::array<std::atomic<usptr_t*>, kMaxAttached> attached{};
std::mutex attachMutex;

bool remember(usptr_t* u) {
  std::lock_guard<std::mutex> g(attachMutex);
  for (auto& slot : attached) {
    if (!slot.load()) { slot.store(u); return true; }
  }
  return false;
}

void forget(usptr_t* u) {
  std::lock_guard<std::mutex> g(attachMutex);
  for (auto& slot : attached) {
    if (slot.load() == u) slot.store(nullptr);
  }
}

Block* blockAt(usptr_t* u, uint64_t off) {
  if (off < u->heapStart || off % kAlign || off > u->heapEnd - sizeof(Block)) return nullptr;
  Block* b = reinterpret_cast<Block*>(u->base + off);
  if (b->size < sizeof(Block) || b->size % kAlign || b->size > u->heapEnd - off) return nullptr;
  return b;
}

// A block of the free list. The list is kept in ascending offset order, so a link that does
// not lead further on (a cycle, written by a process that died mid-update or by a stray
// write) is reported instead of walked for ever under the heap lock.
Block* freeBlockAt(usptr_t* u, uint64_t off) {
  Block* b = blockAt(u, off);
  if (!b || b->link == kBlockUsed || (b->link != 0 && b->link <= off))
    usfatal("arena free list is corrupt");
  return b;
}

int lockMutex(pthread_mutex_t* m) {
  int r = pthread_mutex_lock(m);
  if (r == EOWNERDEAD) r = pthread_mutex_consistent(m);
  return r;
}

bool initMutex(pthread_mutex_t* m) {
  pthread_mutexattr_t a;
  if (pthread_mutexattr_init(&a)) return false;
  bool ok = pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED) == 0 &&
            pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST) == 0 &&
            pthread_mutexattr_settype(&a, PTHREAD_MUTEX_ERRORCHECK) == 0 &&
            pthread_mutex_init(m, &a) == 0;
  pthread_mutexattr_destroy(&a);
  return ok;
}

// The arena file's directory must be a real directory that only its owner (root or this
// user) may write; otherwise another user could plant or replace the file. It is looked at
// without its trailing slashes and "." parts, so that a symbolic link to a directory is seen
// as the link; a name ending in ".." is refused, as its directory cannot be seen that way.
bool safeDirectory(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  std::string dir = slash == std::string::npos ? std::string(".") : file.substr(0, slash + 1);
  for (;;) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const size_t cut = dir.find_last_of('/');
    const std::string last = cut == std::string::npos ? dir : dir.substr(cut + 1);
    if (last == "..") {
      errno = EACCES;
      return false;
    }
    if (last != "." || cut == std::string::npos) break;
    dir = cut == 0 ? std::string("/") : dir.substr(0, cut);
  }
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || (st.st_uid != 0 && st.st_uid != geteuid()) ||
      (st.st_mode & (S_IWGRP | S_IWOTH))) {
    errno = EACCES;
    return false;
  }
  return true;
}

bool safeFile(int fd, struct stat& st) {
  if (fstat(fd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || (st.st_uid != 0 && st.st_uid != geteuid()) ||
      (st.st_mode & (S_IWOTH | S_ISUID | S_ISGID))) {
    errno = EACCES;
    return false;
  }
  return true;
}

void* mapAt(int fd, uint64_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : p;
}

usptr_t* create(int fd, uint64_t size, unsigned users) {
  if (ftruncate(fd, off_t(size)) != 0) return nullptr;
  void* p = mapAt(fd, size);
  if (!p) return nullptr;
  auto* u = new usptr_t;
  u->fd = fd;
  u->base = static_cast<uint8_t*>(p);
  u->size = size;
  FileHeader* h = new (p) FileHeader;
  std::memcpy(h->magic, kMagic, sizeof kMagic);
  h->version = kVersion;
  h->size = size;
  h->maxUsers = users;
  h->info.store(0);
  h->heapStart = alignUp(sizeof(FileHeader), 64);
  h->heapEnd = size / kAlign * kAlign;
  h->freeHead = h->heapStart;
  u->heapStart = h->heapStart;
  u->heapEnd = h->heapEnd;
  Block* b = reinterpret_cast<Block*>(u->base + h->heapStart);
  b->size = h->heapEnd - h->heapStart;
  b->link = 0;
  if (!initMutex(&h->heapLock)) {
    munmap(p, size);
    delete u;
    errno = ENOMEM;
    return nullptr;
  }
  h->ready.store(1, std::memory_order_release);
  return u;
}

// Whether `filename` still names the open file `st` describes.
bool stillNamed(const char* filename, const struct stat& st) {
  struct stat now;
  return lstat(filename, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

enum class Look { kReady, kUnready, kForeign, kFailed };

// What the file holds: a ready arena of this version (mapped into `out`), an arena still being
// set up (or nothing yet), or something else.
Look look(int fd, const struct stat& st, usptr_t*& out) {
  if (uint64_t(st.st_size) < sizeof(FileHeader)) return Look::kUnready;
  void* p = mapAt(fd, uint64_t(st.st_size));
  if (!p) return Look::kFailed;
  auto* h = static_cast<FileHeader*>(p);
  if (std::memcmp(h->magic, kMagic, sizeof kMagic) == 0 && h->ready.load(std::memory_order_acquire) == 1) {
    // The bounds are read once: what is kept is what was checked.
    const uint64_t heapStart = h->heapStart, heapEnd = h->heapEnd;
    if (h->version != kVersion || h->size != uint64_t(st.st_size) || heapStart < sizeof(FileHeader) ||
        heapEnd > uint64_t(st.st_size) || heapStart >= heapEnd) {
      munmap(p, uint64_t(st.st_size));
      return Look::kForeign;
    }
    out = new usptr_t;
    out->fd = fd;
    out->base = static_cast<uint8_t*>(p);
    out->size = uint64_t(st.st_size);
    out->heapStart = heapStart;
    out->heapEnd = heapEnd;
    return Look::kReady;
  }
  // A creator still setting up shows no magic yet; any other magic is not an arena.
  static const char kNone[8] = {};
  bool foreign = std::memcmp(h->magic, kMagic, sizeof kMagic) != 0 && std::memcmp(h->magic, kNone, 8) != 0;
  munmap(p, uint64_t(st.st_size));
  return foreign ? Look::kForeign : Look::kUnready;
}

enum class Join { kJoined, kAgain, kFailed };

// Joins an arena another process made, waiting a little while it is still being set up. Its
// creator holds an exclusive flock on it until it is ready: an unready file whose flock is
// free was left by a creator that died, and is removed (kAgain: make it afresh). kAgain too
// when the file was removed or replaced meanwhile.
Join join(int fd, const char* filename, usptr_t*& out) {
  using namespace std::chrono;
  auto deadline = steady_clock::now() + seconds(10);
  for (;;) {
    struct stat st;
    if (!safeFile(fd, st)) return Join::kFailed;
    Look l = look(fd, st, out);
    if (l == Look::kUnready) {
      if (!stillNamed(filename, st)) return Join::kAgain;
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Looked at again under the lock: the creator may have finished just before it let go.
        l = fstat(fd, &st) == 0 ? look(fd, st, out) : Look::kFailed;
        if (l == Look::kUnready && stillNamed(filename, st)) unlink(filename);
        flock(fd, LOCK_UN);
        if (l == Look::kUnready) return Join::kAgain;
      } else if (errno != EWOULDBLOCK) {
        return Join::kFailed;
      }
    }
    if (l == Look::kReady) return Join::kJoined;
    if (l == Look::kFailed) return Join::kFailed;
    if (l == Look::kForeign) {
      std::fprintf(stderr, "Shared arena : %s is not a shared arena of this version\n", filename);
      errno = EINVAL;
      return Join::kFailed;
    }
    if (steady_clock::now() > deadline) {
      std::fprintf(stderr, "Shared arena : %s was not made ready by the process making it\n", filename);
      errno = EINVAL;
      return Join::kFailed;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
}

}  // namespace

void usfatal(const char* what) {
  std::fprintf(stderr, "Shared arena : fatal : %s\n", what);
  std::abort();
}

namespace {

std::mutex directoryMutex;
std::string& directoryOverride() {
  static std::string dir;
  return dir;
}

}  // namespace

std::string ArenaDirectory() {
  {
    std::lock_guard<std::mutex> g(directoryMutex);
    if (!directoryOverride().empty()) return directoryOverride();
  }
  if (const char* env = std::getenv("ZELKO_ARENA_DIR"); env && *env) return env;
  return "/run/zelko";
}

void ArenaSetDirectory(const std::string& dir) {
  std::lock_guard<std::mutex> g(directoryMutex);
  directoryOverride() = dir;
}

std::string ArenaPath(const char* name) {
  std::string dir = ArenaDirectory();
  mkdir(dir.c_str(), 0700);
  std::string base = name ? name : "";
  if (size_t slash = base.find_last_of('/'); slash != std::string::npos) base = base.substr(slash + 1);
  return dir + "/" + base;
}

usptr_t* usinit(const char* filename, mode_t mode) {
  mode &= 0660;
  if (!filename || !*filename) { errno = EINVAL; return nullptr; }
  std::string name(filename);
  if (!safeDirectory(name)) return nullptr;
  long configured = usconfig(CONF_GETSIZE);
  uint64_t size = configured > long(US_MIN_SIZE) ? uint64_t(configured) : US_MIN_SIZE;
  size = alignUp(size, uint64_t(sysconf(_SC_PAGESIZE)));
  long users = usconfig(CONF_GETUSERS);
  if (users <= 0) users = 1;

  usptr_t* u = nullptr;
  for (int attempt = 0; attempt < 8 && !u; ++attempt) {
    int fd = open(filename, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      // Held until the arena is ready. A joiner that came between the open and the flock may
      // have taken the empty file for a dead creator's and removed it: then this one is not
      // the arena any more, and the attempt starts again.
      struct stat st;
      if (flock(fd, LOCK_EX) != 0 || fstat(fd, &st) != 0) {
        int e = errno;
        close(fd);
        errno = e;
        return nullptr;
      }
      if (!stillNamed(filename, st)) {
        close(fd);
        continue;
      }
      fchmod(fd, mode);
      u = create(fd, size, unsigned(users));
      if (!u) {
        int e = errno;
        unlink(filename);
        close(fd);
        errno = e;
        return nullptr;
      }
      flock(fd, LOCK_UN);
      u->created = true;
      break;
    }
    if (errno != EEXIST) return nullptr;
    fd = open(filename, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // removed between the two opens: create it again
      return nullptr;
    }
    Join j = join(fd, filename, u);
    if (j != Join::kJoined) {
      int e = errno;
      close(fd);
      errno = e;
      if (j == Join::kFailed) return nullptr;
    }
  }
  if (!u) { errno = EAGAIN; return nullptr; }
  if (!remember(u)) {
    munmap(u->base, u->size);
    close(u->fd);
    delete u;
    errno = EMFILE;
    return nullptr;
  }
  return u;
}

bool uscreated(usptr_t* u) { return u && u->created; }

bool usnamed(usptr_t* u, const char* filename) {
  struct stat st;
  return u && filename && fstat(u->fd, &st) == 0 && stillNamed(filename, st);
}

void usdetach(usptr_t* u) {
  if (!u) return;
  forget(u);
  munmap(u->base, u->size);
  close(u->fd);
  delete u;
}

void* usgetinfo(usptr_t* u) {
  uint64_t off = u->hdr()->info.load(std::memory_order_acquire);
  return off ? usaddr(u, off, 1) : nullptr;
}

int uscasinfo(usptr_t* u, void* oldval, void* newval) {
  uint64_t o = oldval ? usoffset(u, oldval) : 0;
  uint64_t n = newval ? usoffset(u, newval) : 0;
  if ((oldval && !o) || (newval && !n)) return 0;
  return u->hdr()->info.compare_exchange_strong(o, n, std::memory_order_acq_rel) ? 1 : 0;
}

void* usmalloc(size_t size, usptr_t* u) {
  if (!u || size == 0 || size > u->size) return nullptr;
  FileHeader* h = u->hdr();
  uint64_t need = alignUp(uint64_t(size) + sizeof(Block), kAlign);
  if (lockMutex(&h->heapLock) != 0) return nullptr;
  void* result = nullptr;
  uint64_t prev = 0;
  uint64_t off = h->freeHead;
  while (off) {
    Block* b = freeBlockAt(u, off);
    if (b->size >= need) {
      uint64_t next = b->link;
      if (b->size - need >= kMinSplit) {
        Block* rest = reinterpret_cast<Block*>(u->base + off + need);
        rest->size = b->size - need;
        rest->link = next;
        next = off + need;
        b->size = need;
      }
      if (prev) reinterpret_cast<Block*>(u->base + prev)->link = next;
      else h->freeHead = next;
      b->link = kBlockUsed;
      result = u->base + off + sizeof(Block);
      break;
    }
    prev = off;
    off = b->link;
  }
  pthread_mutex_unlock(&h->heapLock);
  return result;
}

void usfree(void* p, usptr_t* u) {
  if (!p || !u) return;
  uint64_t off = usoffset(u, p);
  if (off < sizeof(Block)) usfatal("usfree of a block outside the arena");
  off -= sizeof(Block);
  FileHeader* h = u->hdr();
  if (lockMutex(&h->heapLock) != 0) return;
  Block* b = blockAt(u, off);
  if (!b || b->link != kBlockUsed) usfatal("usfree of a block that is not allocated");
  // Insert in offset order and merge with free neighbours.
  uint64_t prev = 0;
  uint64_t cur = h->freeHead;
  while (cur && cur < off) {
    prev = cur;
    cur = freeBlockAt(u, cur)->link;
  }
  b->link = cur;
  if (cur && off + b->size == cur) {
    Block* c = blockAt(u, cur);
    if (!c) usfatal("arena free list is corrupt");
    b->size += c->size;
    b->link = c->link;
  }
  if (prev) {
    Block* pb = reinterpret_cast<Block*>(u->base + prev);
    if (prev + pb->size == off) {
      pb->size += b->size;
      pb->link = b->link;
    } else {
      pb->link = off;
    }
  } else {
    h->freeHead = off;
  }
  pthread_mutex_unlock(&h->heapLock);
}

ulock_t usnewlock(usptr_t* u) {
  auto* l = static_cast<ArenaLock*>(usmalloc(sizeof(ArenaLock), u));
  if (!l) return nullptr;
  if (!initMutex(&l->m)) {
    usfree(l, u);
    return nullptr;
  }
  return l;
}

void usfreelock(ulock_t l, usptr_t* u) {
  if (!l) return;
  pthread_mutex_destroy(&l->m);
  usfree(l, u);
}

int ussetlock(ulock_t l) {
  if (!l) return -1;
  return lockMutex(&l->m) == 0 ? 1 : -1;
}

int usunsetlock(ulock_t l) {
  if (!l) return -1;
  return pthread_mutex_unlock(&l->m) == 0 ? 0 : -1;
}

int uscsetlock(ulock_t l, unsigned spins) {
  if (!l) return -1;
  if (spins == 0) spins = 1;
  for (unsigned i = 0; i < spins; ++i) {
    int r = pthread_mutex_trylock(&l->m);
    if (r == EOWNERDEAD) r = pthread_mutex_consistent(&l->m);
    if (r == 0) return 1;
    if (r != EBUSY) return -1;
  }
  return 0;
}

usptr_t* usfindarena(const void* p) {
  auto a = reinterpret_cast<uintptr_t>(p);
  for (auto& slot : attached) {
    usptr_t* u = slot.load(std::memory_order_acquire);
    if (!u) continue;
    auto b = reinterpret_cast<uintptr_t>(u->base);
    if (a >= b && a < b + u->size) return u;
  }
  return nullptr;
}

uint64_t usoffset(usptr_t* u, const void* p) {
  if (!u || !p) return 0;
  auto a = reinterpret_cast<uintptr_t>(p);
  auto b = reinterpret_cast<uintptr_t>(u->base);
  if (a < b + u->heapStart || a >= b + u->size) return 0;
  return a - b;
}

void* usaddr(usptr_t* u, uint64_t off, size_t len) {
  if (!u) return nullptr;
  if (off < u->heapStart || off > u->size || len > u->size - off) return nullptr;
  return u->base + off;
}

size_t ussize(usptr_t* u) { return u ? size_t(u->size) : 0; }
void* usbase(usptr_t* u) { return u ? u->base : nullptr; }
