#include "zevezazave/volumeManager.h"

#include <cstring>
#include <string>

#include "zevezazave/fsDevice.h"
#include "zevezazave/ioError.h"
#include "zevezazave/partitionManager.h"
#include "zevezazave/sharedArena.h"
#include "zevezazave/zvAssert.h"

VolumeManager::VolumeManager(const char* deviceName, uint64_t deviceSize, int master, int create) : mode(master) {
  char* arenaName = _SharedArenaName(deviceName);
  IoClearError();
  arena = new SharedArena(arenaName, device, deviceName, deviceSize, create);
  delete[] arenaName;
  if (IoGetError() != 0 || !arena->IsAttached() || !arena->IsRegistered()) {
    mode = -1;
    return;
  }
  volumeHeader = arena->Head()->getVolumeHeader();
  if (!volumeHeader) {
    IO_SET_ERROR(9, 0);
    mode = -1;
    return;
  }
  if (mode == 1) {
    if (volumeHeader->RegisterMasterPid(device, arena, create) != 0) {
      mode = -1;
      // A header that could not be read again keeps its own error.
      if (IoGetError() == 0) IO_SET_ERROR(14, 0);
    }
  } else if (volumeHeader->RegisterSlavePid(device, arena) != 0) {
    mode = -1;  // the header's own error is kept
  }
}

VolumeManager::~VolumeManager() {
  ZV_ASSERT(mode >= -1 && mode <= 1);
  if (mode == 0) volumeHeader->UnregisterSlavePid();
  else if (mode == 1) volumeHeader->UnregisterMasterPid();
  delete device;
  delete arena;
}

bool VolumeManager::IsError() const { return !device || !arena || !arena->IsAttached(); }

int VolumeManager::CreatePartition(int partitionId, VKPtype type, const char* name, const char* path, uint32_t nblks,
                                   uint32_t firstlbn, uint32_t width, uint32_t height, uint32_t depth, float aspect,
                                   float proxyratio, int16_t proxydepth, int32_t proxyregen) {
  return volumeHeader->CreatePartition(partitionId, type, name, path, nblks, firstlbn, width, height, depth, aspect,
                                       proxyratio, proxydepth, proxyregen, device);
}

int VolumeManager::MovePartition(int from, int to) { return volumeHeader->MovePartition(from, to, arena); }

bool VolumeManager::IsSoleMaster() { return volumeHeader->IsSoleMaster(); }

int VolumeManager::ComputePartition(VKPartitionTable* entry, VKPtype type, const char* name, const char* path,
                                    uint32_t nblks, uint32_t firstlbn, uint32_t width, uint32_t height,
                                    uint32_t depth, float aspect, float proxyratio, int16_t proxydepth,
                                    int32_t proxyregen) const {
  return VolumeHeader::ComputePartition(entry, type, name, path, nblks, firstlbn, width, height, depth, aspect,
                                        proxyratio, proxydepth, proxyregen, device)
             ? 0
             : -1;
}

int VolumeManager::GetVolumeParameters(VKVolumeHeader* out) { return volumeHeader->GetVolumeParameters(out); }
int VolumeManager::GetPartitionParameters(int id, VKPartitionTable* out) {
  return volumeHeader->GetPartitionParameters(id, out);
}
int VolumeManager::SetVolumeName(const char* name) { return volumeHeader->SetVolumeName(name); }
int VolumeManager::ReadVolumeHeader() { return volumeHeader->Read(device, arena); }
int VolumeManager::WriteVolumeHeader() { return volumeHeader->Write(device); }
// A manager whose open failed (a refused second master) leaves the lock to the processes
// that opened the volume.
void VolumeManager::LockVolume() {
  if (mode >= 0) volumeHeader->LockVolume();
}
void VolumeManager::UnlockVolume() {
  if (mode >= 0) volumeHeader->UnlockVolume();
}
int VolumeManager::IsVolumeLock() { return volumeHeader->IsVolumeLock(); }
bool VolumeManager::IsMasterRunning() const { return volumeHeader->IsMasterRunning(); }
int VolumeManager::GetPartitionIndex(const char* name) { return volumeHeader->GetPartitionIndex(name); }
int VolumeManager::GetPartitionName(int index, char* buffer) { return volumeHeader->GetPartitionName(index, buffer); }
char* VolumeManager::GetPartitionNameList() { return volumeHeader->GetPartitionNameList(); }

PartitionManager* VolumeManager::OpenPartition(int index) { return volumeHeader->OpenPartition(index, device, arena); }

PartitionManager* VolumeManager::OpenPartition(const char* name) {
  int index = GetPartitionIndex(name);
  return index < 0 ? nullptr : OpenPartition(index);
}

uint32_t VolumeManager::GetVolumeHeaderDiskBlockSize() const {
  return volumeHeader->GetVolumeHeaderDiskByteSize() / device->GetBlockSize();
}
uint32_t VolumeManager::GetBlockSize() const { return device->GetBlockSize(); }
int VolumeManager::GetNbDisk() const { return device->GetNbDisk(); }
int VolumeManager::RegisterIoProc(pid_t pid) { return device->RegisterIoProc(pid); }
int VolumeManager::UnRegisterIoProc(pid_t pid) { return device->UnRegisterIoProc(pid); }
int VolumeManager::IsTorgaArrayFS() const { return device->IsTorgaArrayFS(); }
int VolumeManager::StartBurst() { return device->StartBurst(); }

uint64_t VolumeManager::RoundUpToStripeBlocks(uint64_t blocks) const {
  uint64_t b = device->GetBlockSize();
  return device->RoundUpToStripe(blocks * b) / b;
}

uint64_t VolumeManager::RoundUpToDisks(uint64_t count) const {
  uint64_t disks = uint64_t(device->GetNbDisk() > 0 ? device->GetNbDisk() : 1);
  return (count + disks - 1) / disks * disks;
}

char* VolumeManager::_SharedArenaName(const char* deviceName) {
  std::string s = SharedArena::ArenaFileName(deviceName);
  char* out = new char[s.size() + 1];
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}
