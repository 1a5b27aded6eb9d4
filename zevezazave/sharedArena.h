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

// The processes attached to an arena: a table of process ids in the arena, 0 a free slot.
// Always used with the arena head's lock held. A process is dropped only when the null
// signal finds it gone; one that cannot be signalled is alive.
class ProcessRegistry {
 public:
  explicit ProcessRegistry(SharedArena* arena);
  void FreeArena(SharedArena* arena);
  bool IsAllocated() const { return bool(pids); }
  // 0 when this process got a slot, -1 when the table is full. `held` is the number of slots
  // this process's other attachments of the arena hold: a slot with this process's id beyond
  // those was left by a process that died and had the same id, and is freed.
  int RegisterPid(uint32_t held = 0);
  void DeregisterPid();
  int IsAnyPidRegistered();
  uint32_t GetMaxUsers() const { return maxUsers; }

 private:
  // Frees the slots of processes that are gone, and the slots with this process's id beyond
  // the first `ownHeld`.
  void _removeDeadProcess(uint32_t ownHeld = UINT32_MAX);
  uint32_t maxUsers = 0;
  ArenaPtr<int32_t> pids;
};

// The arena's head, found through the arena's info value: its lock (attach, detach and the
// registry), the registry, the unlinked mark set when the last process left and removed the
// file, the identity clock that keeps frame identities of all attached processes distinct,
// the shared volume header, and the canonical name of the device it was made for.
struct SharedArenaHead {
  SharedArenaHead(SharedArena* arena) : lock(arena), registry(arena) {}
  // Frees the lock, the registry table, the volume header and the device name in the arena.
  void FreeArena(SharedArena* arena);
  void SetUnlinked(SharedArena* arena);
  int IsUnlinked() const { return unlinked; }
  VolumeHeader* getVolumeHeader() const;
  // Keeps a copy of `name` in the arena; false when there is no room.
  bool SetDevice(SharedArena* arena, const std::string& name);
  // Whether a process opening the device `name` belongs here: an arena file name stands for
  // several devices, whose names differ in characters other than letters and digits. A head
  // made without a device accepts every name.
  bool IsForDevice(const std::string& name) const;

  SpinLock lock;
  ProcessRegistry registry;
  int32_t unlinked = 0;
  FrameIdClock idClock;
  ArenaPtr<VolumeHeader> volumeHeader;
  uint32_t deviceLength = 0;
  ArenaPtr<char> device;

 private:
  void freeVolumeHeader(SharedArena* arena);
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
  // is not a letter or a digit replaced by "_", in the arena directory. An absolute name is
  // made canonical first (its folder's canonical path when the device does not exist yet),
  // so that every spelling of one device meets in one arena.
  static std::string ArenaFileName(const char* deviceName);

  // Reads the configuration and attaches the arena kept in `name` (created when missing),
  // registering this process. Failure leaves an I/O error (7 to 10) and the object
  // unattached (10: attached but unregistered).
  explicit SharedArena(const char* name);
  // Attaches as above and creates this process's device object into `device` (null on
  // failure); the first attacher builds the volume header in the head, reading it from the
  // device or, when `create` is non-zero, creating and writing it, and records the device's
  // canonical name there. A head recorded for another device, or 20 heads in a row found
  // unlinked by their last user, give error 8.
  SharedArena(const char* name, FSDevice*& device, const char* deviceName, uint64_t deviceSize, int create);
  // Deregisters; the last registered process removes the arena file and releases the volume
  // header, so that the next attach reads it from disk again.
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
  // Called in every attach right after the arena file is mapped, before the device is made.
  // Null except in tests, which hold an attach there to order it against another process's.
  static void (*AfterMap)();
  // Whether this process holds a slot of the registry.
  bool IsRegistered() const { return registered; }

  // The identity clock of the arena holding `inArena` (an address inside an attached arena),
  // null when there is none.
  static FrameIdClock* ClockOf(const void* inArena);

 private:
  void attach(FSDevice** device, const char* deviceName, uint64_t deviceSize, int create);
  // Registers this process in the head, which is locked; true when it got a slot.
  bool registerIn(SharedArenaHead* h);
  // The registry slots this process's other attachments of the same arena file hold.
  uint32_t heldHere() const;
  int mapArena();
  void unmap();
  bool registered = false;
  std::string name;
  usptr_t* usptr = nullptr;
  SharedArenaHead* head = nullptr;
};
