#include "zevezazave/sharedArena.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zevezazave/ioError.h"
#include "zevezazave/volumeHeader.h"
#include "zevezazave/zvAssert.h"

std::string SharedArena::ConfigFile = "/usr/lib/morvenil/libvexaSA.cfg";
uint32_t SharedArena::AttachAddr = 0x01000000;
uint32_t SharedArena::InitSize = 0x01000000;
uint32_t SharedArena::InitUser = 48;

namespace {

std::string& arenaDirOverride() {
  static std::string dir;
  return dir;
}

// Reads one unsigned number whose base follows its prefix (0x hexadecimal, 0 octal, else
// decimal); false when there is none.
bool readNumber(const char*& p, uint32_t& out) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(p, &end, 0);
  if (end == p || errno == ERANGE || v > 0xFFFFFFFFull) return false;
  p = end;
  out = uint32_t(v);
  return true;
}

// The head named by the arena's info value, checked to lie whole inside the arena; null when
// there is none yet. `bad` is set when the value names no room for a head.
SharedArenaHead* headOf(usptr_t* u, bool& bad) {
  bad = false;
  void* p = usgetinfo(u);
  if (!p) return nullptr;
  void* whole = usaddr(u, usoffset(u, p), sizeof(SharedArenaHead));
  if (!whole || reinterpret_cast<uintptr_t>(whole) % alignof(SharedArenaHead) != 0) {
    bad = true;
    return nullptr;
  }
  return static_cast<SharedArenaHead*>(whole);
}

}  // namespace

int SharedArena::ReadConfig() {
  int fd;
  for (;;) {
    fd = open(ConfigFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) break;
    if (errno == EINTR) continue;
    if (errno == ENOENT) return 0;
    IO_SET_ERROR(7, errno);
    return -1;
  }
  char text[256];
  ssize_t n;
  do {
    n = read(fd, text, sizeof text - 1);
  } while (n < 0 && errno == EINTR);
  int e = errno;
  close(fd);
  if (n < 0) {
    IO_SET_ERROR(7, e);
    return -1;
  }
  text[n] = 0;
  const char* p = text;
  if (readNumber(p, AttachAddr) && readNumber(p, InitSize)) readNumber(p, InitUser);
  std::fprintf(stderr, "Libvexa shared arena at 0x%08X, size 0x%08X, users %d\n", AttachAddr, InitSize,
               int(InitUser));
  return 0;
}

std::string SharedArena::ArenaDirectory() {
  if (!arenaDirOverride().empty()) return arenaDirOverride();
  if (const char* env = std::getenv("ZELKO_ARENA_DIR"); env && *env) return env;
  return "/run/zelko";
}

void SharedArena::SetArenaDirectory(const std::string& dir) { arenaDirOverride() = dir; }

std::string SharedArena::ArenaFileName(const char* deviceName) {
  std::string s = ArenaDirectory() + "/.fs_lock_";
  for (const char* c = deviceName; c && *c; ++c)
    s += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return s;
}

SharedArena::SharedArena(const char* arenaName) : name(arenaName ? arenaName : "") {
  if (ReadConfig() != 0) return;
  // The arena's directory is made private to its owner when it does not exist yet; an
  // existing one is checked by usinit.
  std::string dir = name.substr(0, name.find_last_of('/'));
  if (!dir.empty()) mkdir(dir.c_str(), 0750);

  // No attach address is set: positions inside the arena are offsets, so each process maps
  // it wherever the system puts it.
  long oldUsers = usconfig(CONF_INITUSERS, int(InitUser));
  if (oldUsers < 0) {
    IO_SET_ERROR(8, errno);
    return;
  }
  long oldSize = usconfig(CONF_INITSIZE, int(InitSize));
  if (oldSize < 0) {
    IO_SET_ERROR(8, errno);
    return;
  }
  usptr = usinit(name.c_str());
  int e = errno;
  usconfig(CONF_INITSIZE, int(oldSize));
  if (!usptr) {
    IO_SET_ERROR(8, e);
    return;
  }

  bool bad = false;
  head = headOf(usptr, bad);
  while (!head && !bad) {
    void* block = Malloc(sizeof(SharedArenaHead));
    if (!block) {
      IO_SET_ERROR(9, ENOMEM);
      usdetach(usptr);
      usptr = nullptr;
      return;
    }
    auto* mine = new (block) SharedArenaHead(this);
    if (uscasinfo(usptr, nullptr, mine)) {
      head = mine;
      break;
    }
    mine->lock.FreeArena(this);
    mine->~SharedArenaHead();
    Free(block);
    head = headOf(usptr, bad);
  }
  if (bad) {
    IO_SET_ERROR(9, EINVAL);
    usdetach(usptr);
    usptr = nullptr;
    return;
  }
  FrameIdUseClock(&head->idClock);
}

SharedArena::~SharedArena() {
  if (!usptr) return;
  FrameIdForgetClock(&head->idClock);
  usdetach(usptr);
  usptr = nullptr;
}

void* SharedArena::Malloc(size_t size) { return usmalloc(size, usptr); }

void SharedArena::Free(void* block) { usfree(block, usptr); }

ulock_t SharedArena::NewLock() {
  ulock_t l = usnewlock(usptr);
  if (!l) ZvAssertFail("newlock != NULL", __FILE__, __LINE__);
  return l;
}

void SharedArena::FreeLock(ulock_t lock) { usfreelock(lock, usptr); }

VolumeHeader* SharedArena::GetVolumeHeader(FSDevice* device, int create) {
  if (!head) return nullptr;
  head->lock.Lock();
  VolumeHeader* vh = head->volumeHeader.get();
  if (!vh && device) {
    void* block = Malloc(sizeof(VolumeHeader));
    if (!block) {
      IO_SET_ERROR(9, ENOMEM);
    } else {
      IoClearError();
      vh = new (block) VolumeHeader(device, this, create);
      if (IoGetError() != 0) {
        vh->FreeArena(this);
        vh->~VolumeHeader();
        Free(block);
        vh = nullptr;
      } else {
        head->volumeHeader.set(vh);
      }
    }
  }
  head->lock.Unlock();
  return vh;
}
