// One process's handle on an open frame-store volume: it attaches the volume's shared arena
// (which creates this process's device object), registers the process as master or slave
// with the shared volume header, opens partitions and answers device questions.
#pragma once

#include <cstdint>

#include "zevezazave/volumeHeader.h"

class FSDevice;
class PartitionManager;
class SharedArena;

class VolumeManager {
 public:
  // `master` 1 for the master, 0 for a slave; a non-zero `create` makes a new volume header
  // when this process creates the arena. Failure is left in the I/O error (mode -1).
  VolumeManager(const char* deviceName, uint64_t deviceSize, int master, int create);
  ~VolumeManager();
  VolumeManager(const VolumeManager&) = delete;
  VolumeManager& operator=(const VolumeManager&) = delete;

  bool IsError() const;
  int GetMode() const { return mode; }

  int CreatePartition(int partitionId, VKPtype type, const char* name, const char* path, uint32_t nblks,
                      uint32_t firstlbn, uint32_t width, uint32_t height, uint32_t depth, float aspect,
                      float proxyratio, int16_t proxydepth, int32_t proxyregen);
  int ComputePartition(VKPartitionTable* entry, VKPtype type, const char* name, const char* path, uint32_t nblks,
                       uint32_t firstlbn, uint32_t width, uint32_t height, uint32_t depth, float aspect,
                       float proxyratio, int16_t proxydepth, int32_t proxyregen) const;
  int MovePartition(int from, int to);
  bool IsSoleMaster();
  int GetVolumeParameters(VKVolumeHeader* out);
  int GetPartitionParameters(int partitionId, VKPartitionTable* out);
  int SetVolumeName(const char* name);
  int ReadVolumeHeader();
  int WriteVolumeHeader();
  // Nothing on a manager whose open failed.
  void LockVolume();
  void UnlockVolume();
  int IsVolumeLock();
  bool IsMasterRunning() const;
  int GetPartitionIndex(const char* name);
  int GetPartitionName(int index, char* buffer);
  char* GetPartitionNameList();
  PartitionManager* OpenPartition(int index);
  PartitionManager* OpenPartition(const char* name);

  uint32_t GetVolumeHeaderDiskBlockSize() const;
  uint32_t GetBlockSize() const;
  int GetNbDisk() const;
  int RegisterIoProc(pid_t pid);
  int UnRegisterIoProc(pid_t pid);
  int IsTorgaArrayFS() const;
  int StartBurst();
  uint64_t RoundUpToStripeBlocks(uint64_t blocks) const;
  uint64_t RoundUpToDisks(uint64_t count) const;

  // A new string (delete[] by the caller): the arena file of the device.
  static char* _SharedArenaName(const char* deviceName);

  VolumeHeader* GetVolumeHeader() const { return volumeHeader; }
  SharedArena* GetArena() const { return arena; }
  FSDevice* GetDevice() const { return device; }

 private:
  int mode;
  FSDevice* device = nullptr;
  SharedArena* arena = nullptr;
  VolumeHeader* volumeHeader = nullptr;
};
