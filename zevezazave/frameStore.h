// The frame store's function interface: plain functions with unmangled names, over one
// current volume and one current partition per process. libvexa exports them to the clip
// tools. Failures give -1 (null for the name list) with the reason in the I/O error.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "zevezazave/partitionManager.h"
#include "zevezazave/volumeHeader.h"

extern "C" {

int OpenVolume(const char* deviceName, uint64_t deviceSize, int master, int create);
int CloseVolume();
int ReadVolumeHeaderL();
int WriteVolumeHeaderL();
int SetVolumeName(const char* name);
// The volume lock: -1, leaving it as it is, when the open failed.
int LockVolume();
int UnlockVolume();
int IsVolumeLock();
int IsMasterRunning();
int GetDiskBlockSize();
int GetVolumeParameters(VKVolumeHeader* out);
int GetVolumeHeaderDiskBlockSize();
int GetNbDisk();
int32_t RoundUpToStripe(int32_t blocks);
int32_t RoundUpToDisks(int32_t count);
int IsTorgaArrayFS();
int StartBurst();
int RegisterIoProc(pid_t pid);
int UnRegisterIoProc(pid_t pid);

int GetPartitionIndex(const char* name);
int GetPartitionName(int index, char* buffer);
char* GetPartitionNameList();
int GetPartitionParameters(int index, VKPartitionTable* out);
int CreatePartitionL(int index, VKPtype type, const char* name, const char* path, uint32_t nblks, uint32_t firstlbn,
                     uint32_t width, uint32_t height, uint32_t depth, float aspect, float proxyratio,
                     int16_t proxydepth, int32_t proxyregen);
int ComputePartitionL(VKPartitionTable* entry, VKPtype type, const char* name, const char* path, uint32_t nblks,
                      uint32_t firstlbn, uint32_t width, uint32_t height, uint32_t depth, float aspect,
                      float proxyratio, int16_t proxydepth, int32_t proxyregen);
// Entry `from` with its reference map becomes entry `to` (master and alone).
int MovePartitionL(int from, int to);
// 1 when this process is the master and no other process has the volume open, else 0.
int IsVolumeSoleMaster();
int OpenPartition(int index);
int ClosePartition();
PartitionManager* getCurrentPartitionManager();

int ReadVideoFrame(void* buffer, int32_t frameNb);
int WriteVideoFrame(void* buffer, int32_t frameNb, int proxyType, void* proxyBuffer);
int ReadDataFrame(void* buffer, int32_t frameNb);
int WriteDataFrame(void* buffer, int32_t frameNb);
int ReadProxyL(void* buffer, int32_t frameNb);
int WriteProxyL(void* frame, int32_t frameNb, int proxyType, void* proxyBuffer);
int ReadFrameListL(FS_FrameList* list, int32_t count);
int ReadProxyListL(FS_FrameList* list, int32_t count);
int BlockRead(void* buffer, uint32_t startBlock, uint32_t blocks, uint32_t stepSize);
int BlockWrite(void* buffer, uint32_t startBlock, uint32_t blocks, uint32_t stepSize);

}  // extern "C"

class VolumeManager;
// The current volume manager of the process (null without one), for the front end.
VolumeManager* getCurrentVolumeManager();
// The reference map of entry `index` is counted afresh from its clip files at the entry's
// next opening, for a rewrite that empties the partition's clips (master and alone). Other
// rewrites keep the counts of the frames they keep.
int RecountPartitionL(int index);
