// The shared arena of a volume: memory and locks shared by every process that opens the
// volume (the main program as master, the clip tools as slaves), read from a configuration
// file and kept in a file of a root-owned runtime directory.
#pragma once

#include <cstdint>
#include <string>

#include "platform/arena/arena.h"
#include "zevezazave/frameId.h"
#include "zevezazave/spinLock.h"

class FSDevice;
class VolumeHeader;

// The arena's head, found through the arena's info value: its lock, the identity clock that
// keeps frame identities of all attached processes distinct, and the shared volume header.
struct SharedArenaHead {
  explicit SharedArenaHead(SharedArena* arena) : lock(arena) {}
  SpinLock lock;
  int32_t unlinked = 0;
  FrameIdClock idClock;
  ArenaPtr<VolumeHeader> volumeHeader;
};

class SharedArena {
 public:
  // Process-wide configuration, read from ConfigFile at every construction.
  static std::string ConfigFile;
  static uint32_t AttachAddr;
  static uint32_t InitSize;
  static uint32_t InitUser;

  // Reads ConfigFile: 0 when read or missing, -1 with error 7 when it cannot be read.
  static int ReadConfig();

  // The directory of the arena files: ZELKO_ARENA_DIR when set, else "/run/zelko"; a
  // call of SetArenaDirectory overrides both.
  static std::string ArenaDirectory();
  static void SetArenaDirectory(const std::string& dir);
  // The arena file of a device: ".fs_lock_" and the device name with every character that
  // is not a letter or a digit replaced by "_", in the arena directory.
  static std::string ArenaFileName(const char* deviceName);

  // Reads the configuration and attaches the arena kept in `name` (created when missing).
  // Failure leaves an I/O error (7 or 8) and the object unattached.
  explicit SharedArena(const char* name);
  ~SharedArena();
  SharedArena(const SharedArena&) = delete;
  SharedArena& operator=(const SharedArena&) = delete;

  bool IsAttached() const { return usptr != nullptr; }
  void* Malloc(size_t size);
  void Free(void* block);
  ulock_t NewLock();
  void FreeLock(ulock_t lock);
  uint32_t GetMaxNbUser() const { return InitUser; }
  usptr_t* Handle() const { return usptr; }
  SharedArenaHead* Head() const { return head; }

  // The volume header of the arena: the first caller builds it in the arena for the device
  // (reading the header, or creating and writing it when `create` is non-zero); later
  // callers get the same object. Null with an I/O error on failure.
  VolumeHeader* GetVolumeHeader(FSDevice* device = nullptr, int create = 0);

  const std::string& Name() const { return name; }

 private:
  std::string name;
  usptr_t* usptr = nullptr;
  SharedArenaHead* head = nullptr;
};
