// The volume header at block 0 of a frame-store volume: magic 0xCAFE, version 1.1, device and
// volume names, the usable blocks and 16 partition entries, big-endian (19,860 bytes). Every
// attached process works on one copy of it in the shared arena, through the VolumeHeader
// object that also sits there.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "platform/arena/arena.h"
#include "zevezazave/spinLock.h"

class FSDevice;
class FrameRefMapSA;
class PartitionManager;
class SharedArena;

constexpr int VK_NPARTAB = 16;
constexpr uint16_t VK_MAGIC = 0xCAFE;
constexpr float VK_VERSION = 1.1f;
constexpr uint32_t VK_HEADER_SIZE = 19860;
constexpr uint32_t VK_PARTITION_SIZE = 1224;
constexpr uint32_t VK_PARTITION_OFFSET = 272;
constexpr int VK_NAME_SIZE = 128;
constexpr int VK_PATH_SIZE = 1024;
constexpr int NB_RESERVED_FRAMES = 10;

typedef int16_t VKPtype;

// One partition entry (1,224 bytes on disk). The text fields keep their raw bytes, so that
// what a field held beyond its terminator survives a read and a write; each has one byte more
// than on disk, always 0, so that a field the disk fills still reads as a string of its own.
struct VKPartitionTable {
  uint32_t nblks = 0;
  uint32_t firstlbn = 0;
  VKPtype type = -1;
  char name[VK_NAME_SIZE + 1] = {};
  char path[VK_PATH_SIZE + 1] = {};
  int32_t frames = 0;
  int16_t width = 0;
  int16_t height = 0;
  int16_t depth = 0;
  float aspect = 0;
  uint32_t framefirstlbn = 0;
  uint32_t frameblocksize = 0;
  uint32_t framestepsize = 0;
  int16_t proxy = 0;
  int32_t proxyregen = 0;
  float proxyratio = 0;
  int16_t proxywidth = 0;
  int16_t proxyheight = 0;
  int16_t proxydepth = 0;
  uint32_t proxyfirstlbn = 0;
  uint32_t proxyblocksize = 0;
  uint32_t proxystepsize = 0;

  // From and to the 1,224 on-disk bytes; encode leaves the reserved bytes as they are.
  static VKPartitionTable decode(const uint8_t* p);
  void encode(uint8_t* p) const;
};

struct VKVolumeHeader {
  uint16_t magic = 0;
  float version = 0;
  char devicename[VK_NAME_SIZE + 1] = {};  // a byte more than on disk, as in the entries
  char volumename[VK_NAME_SIZE + 1] = {};
  uint32_t volumeblocks = 0;
  VKPartitionTable partitions[VK_NPARTAB];

  static VKVolumeHeader decode(const uint8_t* p);
  void encode(uint8_t* p) const;
};

// Hooks the partition opening uses to count the references held by a partition's clip
// files; 0 on success. Without one, a new map starts with no references.
typedef int (*PartitionRefCounter)(FrameRefMapSA* map, const char* path);
void SetPartitionRefCounter(PartitionRefCounter counter);
PartitionRefCounter GetPartitionRefCounter();

class VolumeHeader {
 public:
  // Built in arena memory given by the caller: reads the header from the device, or creates
  // and writes a new one when `create` is non-zero. Failure is left in the I/O error.
  VolumeHeader(FSDevice* device, SharedArena* arena, int create);
  ~VolumeHeader() = default;
  void FreeArena(SharedArena* arena);

  int Read(FSDevice* device, SharedArena* arena);
  int Write(FSDevice* device);

  // Fills an entry from its parameters; false, with the entry untouched, when a used entry's
  // path does not begin with "/", or its sizes or block numbers do not fit the entry's fields
  // (a proxy ratio must be above 0 and the proxy depth too).
  static bool ComputePartition(VKPartitionTable* entry, VKPtype type, const char* name, const char* path,
                               uint32_t nblks, uint32_t firstlbn, uint32_t width, uint32_t height,
                               uint32_t depth, float aspect, float proxyratio, int16_t proxydepth,
                               int32_t proxyregen, FSDevice* device);
  // Entry partitionId of the arena copy, when master and alone; a used partition must hold
  // more frames than the reserved ones. 0, or -1 with error 19.
  int CreatePartition(int partitionId, VKPtype type, const char* name, const char* path, uint32_t nblks,
                      uint32_t firstlbn, uint32_t width, uint32_t height, uint32_t depth, float aspect,
                      float proxyratio, int16_t proxydepth, int32_t proxyregen, FSDevice* device);

  // The reference map of entry partitionId is counted afresh from the clip files at its
  // next opening: for a rewrite that empties the partition's clips. Master and alone only:
  // 0, or -1 with error 19.
  int RecountMap(int partitionId);

  // Entry `from` (and the reference map counted for it) becomes entry `to`; entry `from`
  // keeps its bytes until rewritten. Master and alone only: 0, or -1 with error 19.
  int MovePartition(int from, int to, SharedArena* arena);
  // This process is the master and no other process is attached.
  bool IsSoleMaster();

  int GetVolumeParameters(VKVolumeHeader* out);
  int GetPartitionParameters(int partitionId, VKPartitionTable* out);
  uint32_t GetVolumeHeaderDiskByteSize() const { return headerSize; }
  int SetVolumeName(const char* name);
  int GetPartitionIndex(const char* name);
  int GetPartitionName(int index, char* buffer);
  // A new string (delete[] by the caller) of the used entries' names joined by ",".
  char* GetPartitionNameList();
  static void UnixValidName(char* dest, const char* src, int size);

  // Master and slave registration. A master that takes over the registration of one that
  // died, with no live process left, has the header read again from `device` (made again
  // with `create`); without a device the arena's copy is kept. -1 when a live master holds the
  // volume, or when the header cannot be had (its I/O error left set). A slave that joins
  // the registration of a master that died, with no live process left, has the header read
  // again from `device` in the same way; -1 when it cannot be.
  int RegisterMasterPid(FSDevice* device = nullptr, SharedArena* arena = nullptr, int create = 0);
  void UnregisterMasterPid();
  int RegisterSlavePid(FSDevice* device = nullptr, SharedArena* arena = nullptr);
  void UnregisterSlavePid();
  bool IsMasterRunning() const { return masterPid != 0; }
  int32_t GetNbUsers() const { return nbUsers; }

  // The advisory volume lock: taken and dropped whoever holds it. IsVolumeLock gives the
  // holder's id, 0 when free (a dead holder is cleared), -1 with error 13 when the holder
  // cannot be checked.
  void LockVolume();
  void UnlockVolume();
  int IsVolumeLock();

  // A new manager of partition `index` (owned by the caller), its reference map made and
  // counted on the first opening; null with error 17 (no such partition, or an entry whose
  // slots do not lie inside it) or 23.
  PartitionManager* OpenPartition(int index, FSDevice* device, SharedArena* arena);

  // The entry bytes of a partition inside the shared header buffer (null without one).
  const uint8_t* PartitionEntry(int index) const;

 private:
  int _Create(FSDevice* device, SharedArena* arena);
  int _Read(FSDevice* device, SharedArena* arena);
  int _Write(FSDevice* device);
  int _ReAllocVH(FSDevice* device, SharedArena* arena);
  void _FreeVH(SharedArena* arena);
  // The entry's picture fits its slots and every slot lies inside the partition.
  static bool SlotsAreSound(const VKPartitionTable& t, FSDevice* device);
  // Sole-user tests count live registrations: slaves that died are dropped first.
  bool IsAlone();
  bool IsMasterAndAlone();
  void dropDeadSlaves();
  // At a registration: this process is not registered yet (a volume is closed before it is
  // opened again), so slave slots with its id were left by a process that died with the same
  // id, and are dropped.
  void dropOwnStale();
  uint8_t* Buffer() const { return header.get(headerSize); }

  SpinLock lock;
  int32_t masterPid = 0;
  int32_t lockPid = 0;
  int32_t nbUsers = 0;
  // The registered slaves, 0 a free slot; slaves beyond the table are counted in nbUsers
  // only and cannot be checked.
  static constexpr int kMaxSlaves = 256;
  int32_t slavePids[kMaxSlaves] = {};
  uint32_t headerSize = 0;
  ArenaPtr<uint8_t> header;
  ArenaPtr<FrameRefMapSA> maps[VK_NPARTAB];
  // Set when an entry was rewritten with other blocks or another frame format, or its clips
  // were emptied: its map is counted afresh at the next opening.
  int32_t mapStale[VK_NPARTAB] = {};
  void dropMap(int index, SharedArena* arena);
};
