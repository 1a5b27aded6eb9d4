#include "zevezazave/sharedArena.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zevezazave/fsDevice.h"
#include "zevezazave/ioError.h"
#include "zevezazave/volumeHeader.h"
#include "zevezazave/zvAssert.h"

std::string SharedArena::ConfigFile = "/usr/lib/morvenil/libvexaSA.cfg";
uint32_t SharedArena::AttachAddr = 0x01000000;
uint32_t SharedArena::InitSize = 0x01000000;
uint32_t SharedArena::InitUser = 48;
void (*SharedArena::AfterMap)() = nullptr;

namespace {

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

// This process's registered attachments, each with the id it registered under: a child made
// by fork inherits the list but none of the slots.
struct Attachment {
  const SharedArena* arena;
  pid_t pid;
};
std::mutex attachmentsLock;
std::vector<Attachment>& attachments() {
  static auto* list = new std::vector<Attachment>;
  return *list;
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

std::string SharedArena::ArenaDirectory() { return ::ArenaDirectory(); }

void SharedArena::SetArenaDirectory(const std::string& dir) { ArenaSetDirectory(dir); }

namespace {

// The canonical path of an absolute device name, so that every spelling of one device (doubled
// slashes, "." and "..", symbolic links) names one arena. A device that does not exist yet
// (a volume file its first opener makes) is its folder's canonical path and its own name. A
// name that does not resolve, or a relative one, is kept as given.
std::string canonicalDevice(const char* deviceName) {
  if (!deviceName || deviceName[0] != '/') return deviceName ? deviceName : "";
  auto resolved = [](const std::string& path, std::string& out) {
    char* r = realpath(path.c_str(), nullptr);
    if (!r) return false;
    out = r;
    std::free(r);
    return true;
  };
  std::string text(deviceName), out;
  if (resolved(text, out)) return out;
  if (errno != ENOENT) return text;
  const size_t slash = text.find_last_of('/');
  const std::string leaf = text.substr(slash + 1);
  if (leaf.empty() || leaf == "." || leaf == ".." || !resolved(slash == 0 ? "/" : text.substr(0, slash), out))
    return text;
  return (out == "/" ? "" : out) + "/" + leaf;
}

}  // namespace

std::string SharedArena::ArenaFileName(const char* deviceName) {
  std::string s = ArenaDirectory() + "/.fs_lock_";
  for (char c : canonicalDevice(deviceName)) s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return s;
}

SharedArena::SharedArena(const char* arenaName) : name(arenaName ? arenaName : "") {
  attach(nullptr, nullptr, 0, 0);
}

SharedArena::SharedArena(const char* arenaName, FSDevice*& device, const char* deviceName, uint64_t deviceSize,
                         int create)
    : name(arenaName ? arenaName : "") {
  device = nullptr;
  attach(&device, deviceName, deviceSize, create);
}

int SharedArena::mapArena() {
  if (ReadConfig() != 0) return -1;
  // The arena's directory is made private to its owner when it does not exist yet; an
  // existing one is checked by usinit.
  std::string dir = name.substr(0, name.find_last_of('/'));
  if (!dir.empty()) mkdir(dir.c_str(), 0750);

  // No attach address is set: positions inside the arena are offsets, so each process maps
  // it wherever the system puts it.
  long oldUsers = usconfig(CONF_INITUSERS, int(InitUser));
  if (oldUsers < 0) {
    IO_SET_ERROR(8, errno);
    return -1;
  }
  long oldSize = usconfig(CONF_INITSIZE, int(InitSize));
  if (oldSize < 0) {
    IO_SET_ERROR(8, errno);
    return -1;
  }
  usptr = usinit(name.c_str());
  int e = errno;
  usconfig(CONF_INITSIZE, int(oldSize));
  if (!usptr) {
    IO_SET_ERROR(8, e);
    return -1;
  }
  return 0;
}

void SharedArena::unmap() {
  if (usptr) usdetach(usptr);
  usptr = nullptr;
  head = nullptr;
}

namespace {

void releaseHead(SharedArena* arena, SharedArenaHead* h) {
  h->FreeArena(arena);
  h->~SharedArenaHead();
  arena->Free(h);
}

}  // namespace

uint32_t SharedArena::heldHere() const {
  if (!usnamed(usptr, name.c_str())) return 0;
  std::lock_guard<std::mutex> hold(attachmentsLock);
  uint32_t n = 0;
  for (const Attachment& a : attachments())
    if (a.arena != this && a.pid == getpid() && a.arena->name == name && usnamed(a.arena->usptr, name.c_str())) ++n;
  return n;
}

bool SharedArena::registerIn(SharedArenaHead* h) {
  if (h->registry.RegisterPid(heldHere()) != 0) return false;
  std::lock_guard<std::mutex> hold(attachmentsLock);
  attachments().push_back({this, getpid()});
  return true;
}

void SharedArena::attach(FSDevice** device, const char* deviceName, uint64_t deviceSize, int create) {
  // A failed attach also removes the arena file it made, unless another process has meanwhile
  // installed a head in it; a file it joined belongs to the processes using it. A process may
  // have joined the file and be building its head: so a head already marked unlinked is
  // installed first, held locked until the file is gone, and the file is removed only when
  // that succeeded. The joiner's own installation then fails, it finds the mark and starts
  // again with a fresh file. Without room for the mark the file stays, for the next attacher
  // to install its head in.
  auto dropDevice = [&] {
    if (device) {
      delete *device;
      *device = nullptr;
    }
    if (usptr && uscreated(usptr) && !usgetinfo(usptr)) {
      if (void* block = Malloc(sizeof(SharedArenaHead))) {
        auto* mark = new (block) SharedArenaHead(this);
        mark->SetUnlinked(this);
        if (!mark->lock.PollLock()) {
          releaseHead(this, mark);
        } else if (uscasinfo(usptr, nullptr, mark)) {
          if (usnamed(usptr, name.c_str())) std::remove(name.c_str());
          mark->lock.Unlock();
        } else {
          // Another process installed its head first: the file is its.
          mark->lock.Unlock();
          releaseHead(this, mark);
        }
      }
    }
    unmap();
  };
  // The name the arena file's name was made from, for the head to tell this device from the
  // others that share the file name.
  const std::string canonical = device ? canonicalDevice(deviceName) : std::string();
  // A head found unlinked belongs to a file its last user has just removed: the next usinit
  // makes a fresh arena file.
  for (int attempt = 20; attempt > 0; --attempt) {
    if (mapArena() != 0) return;
    if (AfterMap) AfterMap();
    if (device) {
      *device = createFSDevice(deviceName, deviceSize, this);
      if (!*device) {
        IO_SET_ERROR(8, 0);
        dropDevice();
        return;
      }
    }
    bool bad = false;
    SharedArenaHead* h = headOf(usptr, bad);
    while (!h && !bad) {
      void* block = Malloc(sizeof(SharedArenaHead));
      if (!block) {
        IO_SET_ERROR(8, ENOMEM);
        dropDevice();
        return;
      }
      IoClearError();
      auto* mine = new (block) SharedArenaHead(this);
      if (!mine->registry.IsAllocated() || (device && !mine->SetDevice(this, canonical))) {
        IO_SET_ERROR(9, ENOMEM);
      } else if (device) {
        void* vb = Malloc(sizeof(VolumeHeader));
        if (!vb) {
          IO_SET_ERROR(9, ENOMEM);
        } else {
          auto* vh = new (vb) VolumeHeader(*device, this, create);
          mine->volumeHeader.set(vh);
        }
      }
      if (IoGetError() != 0) {
        releaseHead(this, mine);
        dropDevice();
        return;
      }
      if (!mine->lock.PollLock()) {
        IO_SET_ERROR(8, EBUSY);
        releaseHead(this, mine);
        dropDevice();
        return;
      }
      if (uscasinfo(usptr, nullptr, mine)) {
        head = mine;
        registered = registerIn(head);
        head->lock.Unlock();
        if (!registered) IO_SET_ERROR(10, 0);
        return;
      }
      // Another process installed its head first: this one is discarded.
      mine->lock.Unlock();
      releaseHead(this, mine);
      h = headOf(usptr, bad);
    }
    if (bad) {
      IO_SET_ERROR(9, EINVAL);
      dropDevice();
      return;
    }
    h->lock.Lock();
    if (h->IsUnlinked()) {
      // Its file is gone, or was left by a process that died before removing it.
      if (usnamed(usptr, name.c_str())) std::remove(name.c_str());
      h->lock.Unlock();
      dropDevice();
      continue;
    }
    if (device && !h->IsForDevice(canonical)) {
      // Another device's arena: its file is left to it.
      h->lock.Unlock();
      IO_SET_ERROR(8, EEXIST);
      dropDevice();
      return;
    }
    head = h;
    registered = registerIn(head);
    head->lock.Unlock();
    if (!registered) IO_SET_ERROR(10, 0);
    return;
  }
  IO_SET_ERROR(8, 0);
}

SharedArena::~SharedArena() {
  if (!usptr) return;
  if (head) {
    head->lock.Lock();
    if (registered) {
      {
        std::lock_guard<std::mutex> hold(attachmentsLock);
        auto& list = attachments();
        for (auto it = list.begin(); it != list.end(); ++it)
          if (it->arena == this) {
            list.erase(it);
            break;
          }
      }
      head->registry.DeregisterPid();
    }
    registered = false;
    if (!head->registry.IsAnyPidRegistered()) {
      if (usnamed(usptr, name.c_str())) std::remove(name.c_str());
      head->SetUnlinked(this);
    }
    head->lock.Unlock();
  }
  unmap();
}

FrameIdClock* SharedArena::ClockOf(const void* inArena) {
  usptr_t* u = usfindarena(inArena);
  if (!u) return nullptr;
  bool bad = false;
  SharedArenaHead* h = headOf(u, bad);
  return h ? &h->idClock : nullptr;
}

// ---------------------------------------------------------------------------------------
// The head and the process registry

void SharedArenaHead::freeVolumeHeader(SharedArena* arena) {
  if (VolumeHeader* vh = volumeHeader.get()) {
    vh->FreeArena(arena);
    vh->~VolumeHeader();
    arena->Free(vh);
  }
  volumeHeader.set(nullptr);
}

void SharedArenaHead::FreeArena(SharedArena* arena) {
  lock.FreeArena(arena);
  registry.FreeArena(arena);
  freeVolumeHeader(arena);
  if (char* name = device.get()) arena->Free(name);
  device.set(nullptr);
  deviceLength = 0;
}

bool SharedArenaHead::SetDevice(SharedArena* arena, const std::string& name) {
  if (name.size() >= UINT32_MAX) return false;
  auto* copy = static_cast<char*>(arena->Malloc(name.size() + 1));
  if (!copy) return false;
  std::memcpy(copy, name.c_str(), name.size() + 1);
  device.set(copy);
  deviceLength = uint32_t(name.size());
  return true;
}

bool SharedArenaHead::IsForDevice(const std::string& name) const {
  if (!device) return true;
  const char* mine = device.get(size_t(deviceLength) + 1);
  return name.size() == deviceLength && std::memcmp(mine, name.data(), deviceLength) == 0;
}

VolumeHeader* SharedArenaHead::getVolumeHeader() const { return volumeHeader.get(); }

void SharedArenaHead::SetUnlinked(SharedArena* arena) {
  unlinked = 1;
  freeVolumeHeader(arena);
}

ProcessRegistry::ProcessRegistry(SharedArena* arena) : maxUsers(arena->GetMaxNbUser()) {
  void* table = maxUsers ? arena->Malloc(size_t(maxUsers) * sizeof(int32_t)) : nullptr;
  if (!table) {
    maxUsers = 0;
    return;
  }
  std::memset(table, 0, size_t(maxUsers) * sizeof(int32_t));
  pids.set(static_cast<int32_t*>(table));
}

void ProcessRegistry::FreeArena(SharedArena* arena) {
  if (int32_t* t = pids.get()) arena->Free(t);
  pids.set(nullptr);
  maxUsers = 0;
}

void ProcessRegistry::_removeDeadProcess(uint32_t ownHeld) {
  int32_t* t = pids.get(maxUsers);
  const int32_t me = int32_t(getpid());
  uint32_t own = 0;
  for (uint32_t i = 0; t && i < maxUsers; ++i) {
    // Only a process that is known to be gone leaves; one this process may not signal (a
    // master of another user) is alive. The null signal finds this process's own id alive:
    // slots with it beyond those this process holds are a dead predecessor's.
    const bool gone = t[i] == me ? ++own > ownHeld : t[i] != 0 && kill(pid_t(t[i]), 0) != 0 && errno == ESRCH;
    if (gone) {
      std::fprintf(stderr, "Libvexa : Process PID %d died unexpectedly\n", int(t[i]));
      t[i] = 0;
    }
  }
}

int ProcessRegistry::RegisterPid(uint32_t held) {
  _removeDeadProcess(held);
  int32_t* t = pids.get(maxUsers);
  for (uint32_t i = 0; t && i < maxUsers; ++i) {
    if (t[i] == 0) {
      t[i] = int32_t(getpid());
      return 0;
    }
  }
  return -1;
}

void ProcessRegistry::DeregisterPid() {
  _removeDeadProcess();
  int32_t* t = pids.get(maxUsers);
  int32_t me = int32_t(getpid());
  for (uint32_t i = 0; t && i < maxUsers; ++i) {
    if (t[i] == me) {
      t[i] = 0;
      return;
    }
  }
  std::fprintf(stderr, "Libvexa : Internal Error : Process PID %d has disappeared from registry\n", int(me));
}

int ProcessRegistry::IsAnyPidRegistered() {
  _removeDeadProcess();
  int32_t* t = pids.get(maxUsers);
  for (uint32_t i = 0; t && i < maxUsers; ++i)
    if (t[i] != 0) return 1;
  return 0;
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
