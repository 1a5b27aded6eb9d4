#include "zevezazave/volumeHeader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "platform/bytes/bigendian.h"
#include "zevezazave/frameRefMapSA.h"
#include "zevezazave/fsDevice.h"
#include "zevezazave/ioError.h"
#include "zevezazave/partitionManager.h"
#include "zevezazave/sharedArena.h"
#include "zevezazave/zvAssert.h"

namespace {

PartitionRefCounter refCounter = nullptr;

// A text copied into a fixed field, NUL-padded to its end (no terminator when it fills it).
void putField(char* field, size_t size, const char* text) {
  size_t n = text ? strnlen(text, size) : 0;
  std::memcpy(field, text, n);
  std::memset(field + n, 0, size - n);
}

}  // namespace

void SetPartitionRefCounter(PartitionRefCounter counter) { refCounter = counter; }
PartitionRefCounter GetPartitionRefCounter() { return refCounter; }

// ---------------------------------------------------------------------------------------
// Byte layout

VKPartitionTable VKPartitionTable::decode(const uint8_t* p) {
  VKPartitionTable t;
  t.nblks = be::get32(p + 0);
  t.firstlbn = be::get32(p + 4);
  t.type = int16_t(be::get16(p + 8));
  std::memcpy(t.name, p + 10, VK_NAME_SIZE);
  std::memcpy(t.path, p + 138, VK_PATH_SIZE);
  t.frames = int32_t(be::get32(p + 1164));
  t.width = int16_t(be::get16(p + 1168));
  t.height = int16_t(be::get16(p + 1170));
  t.depth = int16_t(be::get16(p + 1172));
  t.aspect = be::getf32(p + 1176);
  t.framefirstlbn = be::get32(p + 1180);
  t.frameblocksize = be::get32(p + 1184);
  t.framestepsize = be::get32(p + 1188);
  t.proxy = int16_t(be::get16(p + 1192));
  t.proxyregen = int32_t(be::get32(p + 1196));
  t.proxyratio = be::getf32(p + 1200);
  t.proxywidth = int16_t(be::get16(p + 1204));
  t.proxyheight = int16_t(be::get16(p + 1206));
  t.proxydepth = int16_t(be::get16(p + 1208));
  t.proxyfirstlbn = be::get32(p + 1212);
  t.proxyblocksize = be::get32(p + 1216);
  t.proxystepsize = be::get32(p + 1220);
  return t;
}

void VKPartitionTable::encode(uint8_t* p) const {
  be::put32(p + 0, nblks);
  be::put32(p + 4, firstlbn);
  be::put16(p + 8, uint16_t(type));
  std::memcpy(p + 10, name, VK_NAME_SIZE);
  std::memcpy(p + 138, path, VK_PATH_SIZE);
  be::put32(p + 1164, uint32_t(frames));
  be::put16(p + 1168, uint16_t(width));
  be::put16(p + 1170, uint16_t(height));
  be::put16(p + 1172, uint16_t(depth));
  be::putf32(p + 1176, aspect);
  be::put32(p + 1180, framefirstlbn);
  be::put32(p + 1184, frameblocksize);
  be::put32(p + 1188, framestepsize);
  be::put16(p + 1192, uint16_t(proxy));
  be::put32(p + 1196, uint32_t(proxyregen));
  be::putf32(p + 1200, proxyratio);
  be::put16(p + 1204, uint16_t(proxywidth));
  be::put16(p + 1206, uint16_t(proxyheight));
  be::put16(p + 1208, uint16_t(proxydepth));
  be::put32(p + 1212, proxyfirstlbn);
  be::put32(p + 1216, proxyblocksize);
  be::put32(p + 1220, proxystepsize);
}

VKVolumeHeader VKVolumeHeader::decode(const uint8_t* p) {
  VKVolumeHeader h;
  h.magic = be::get16(p);
  h.version = be::getf32(p + 4);
  std::memcpy(h.devicename, p + 8, VK_NAME_SIZE);
  std::memcpy(h.volumename, p + 136, VK_NAME_SIZE);
  h.volumeblocks = be::get32(p + 268);
  for (int i = 0; i < VK_NPARTAB; ++i)
    h.partitions[i] = VKPartitionTable::decode(p + VK_PARTITION_OFFSET + VK_PARTITION_SIZE * i);
  return h;
}

void VKVolumeHeader::encode(uint8_t* p) const {
  be::put16(p, magic);
  be::putf32(p + 4, version);
  std::memcpy(p + 8, devicename, VK_NAME_SIZE);
  std::memcpy(p + 136, volumename, VK_NAME_SIZE);
  be::put32(p + 268, volumeblocks);
  for (int i = 0; i < VK_NPARTAB; ++i) partitions[i].encode(p + VK_PARTITION_OFFSET + VK_PARTITION_SIZE * i);
}

// ---------------------------------------------------------------------------------------
// The shared object

VolumeHeader::VolumeHeader(FSDevice* device, SharedArena* arena, int create) : lock(arena) {
  if (create) {
    if (_Create(device, arena) == 0) _Write(device);
  } else {
    _Read(device, arena);
  }
}

void VolumeHeader::FreeArena(SharedArena* arena) {
  lock.FreeArena(arena);
  _FreeVH(arena);
  for (auto& m : maps) {
    FrameRefMapSA* map = m.get();
    if (!map) continue;
    map->freeArena(arena);
    map->~FrameRefMapSA();
    arena->Free(map);
    m.set(nullptr);
  }
}

bool VolumeHeader::IsAlone() {
  dropDeadSlaves();
  return nbUsers == 1;
}

bool VolumeHeader::IsMasterAndAlone() { return IsAlone() && masterPid == getpid(); }

int VolumeHeader::_ReAllocVH(FSDevice* device, SharedArena* arena) {
  uint64_t size = device->RoundUpToStripe(VK_HEADER_SIZE);
  // A buffer of the right size is kept: open partition managers point into it.
  if (header && headerSize == size) return 0;
  _FreeVH(arena);
  void* block = size <= UINT32_MAX ? arena->Malloc(size_t(size)) : nullptr;
  if (!block) {
    headerSize = 0;
    IO_SET_ERROR(15, ENOMEM);
    return -1;
  }
  header.set(static_cast<uint8_t*>(block));
  headerSize = uint32_t(size);
  return 0;
}

void VolumeHeader::_FreeVH(SharedArena* arena) {
  if (uint8_t* b = header.get()) arena->Free(b);
  header.set(nullptr);
  headerSize = 0;
}

int VolumeHeader::_Create(FSDevice* device, SharedArena* arena) {
  if (_ReAllocVH(device, arena) != 0) return -1;
  uint8_t* buf = Buffer();
  std::memset(buf, 0, headerSize);
  VKVolumeHeader h;
  h.magic = VK_MAGIC;
  h.version = VK_VERSION;
  uint64_t capacity = device->GetCapacity();
  uint64_t headerBlocks = headerSize / device->GetBlockSize();
  uint64_t blocks = capacity > headerBlocks ? capacity - headerBlocks : 0;
  // Block numbers are 32 bits: a larger device is used up to block 2^32 - 1, so that the end
  // of the volume (header and volume blocks) is still a block number.
  const uint64_t most = UINT32_MAX - headerBlocks;
  h.volumeblocks = uint32_t(blocks > most ? most : blocks);
  putField(h.devicename, VK_NAME_SIZE, device->GetDeviceName());
  putField(h.volumename, VK_NAME_SIZE, "Untitled");
  for (auto& e : h.partitions) ComputePartition(&e, -1, "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, device);
  h.encode(buf);
  return 0;
}

int VolumeHeader::_Read(FSDevice* device, SharedArena* arena) {
  // A re-read that fails keeps the header the volume had: open partition managers point into
  // it, and a header with a wrong magic must not replace it.
  bool had = header && headerSize == device->RoundUpToStripe(VK_HEADER_SIZE);
  if (_ReAllocVH(device, arena) != 0) return -1;
  uint32_t b = device->GetBlockSize();
  uint64_t disks = uint64_t(device->GetNbDisk() > 0 ? device->GetNbDisk() : 1);
  std::vector<uint8_t> disk(headerSize);
  int r = device->BlockRead(disk.data(), 0, headerSize / b, headerSize / (b * disks));
  if (r == 0 && be::get16(disk.data()) != VK_MAGIC) {
    IO_SET_ERROR(16, 0);
    r = -1;
  }
  if (r != 0) {
    if (!had) _FreeVH(arena);
    return -1;
  }
  std::memcpy(Buffer(), disk.data(), headerSize);
  return 0;
}

int VolumeHeader::_Write(FSDevice* device) {
  uint8_t* buf = Buffer();
  if (!buf) {
    IO_SET_ERROR(21, 0);
    return -1;
  }
  uint32_t b = device->GetBlockSize();
  uint64_t disks = uint64_t(device->GetNbDisk() > 0 ? device->GetNbDisk() : 1);
  return device->BlockWrite(buf, 0, headerSize / b, headerSize / (b * disks));
}

int VolumeHeader::Read(FSDevice* device, SharedArena* arena) {
  lock.Lock();
  int r;
  if (IsAlone()) {
    r = _Read(device, arena);
  } else {
    IO_SET_ERROR(20, 0);
    r = -1;
  }
  lock.Unlock();
  return r;
}

int VolumeHeader::Write(FSDevice* device) {
  lock.Lock();
  int r;
  if (IsMasterAndAlone()) {
    r = _Write(device);
  } else {
    IO_SET_ERROR(21, 0);
    r = -1;
  }
  lock.Unlock();
  return r;
}

bool VolumeHeader::ComputePartition(VKPartitionTable* e, VKPtype type, const char* name, const char* path,
                                    uint32_t nblks, uint32_t firstlbn, uint32_t width, uint32_t height,
                                    uint32_t depth, float aspect, float proxyratio, int16_t proxydepth,
                                    int32_t proxyregen, FSDevice* device) {
  if (type == -1 || width == 0 || height == 0 || depth == 0) {
    std::memcpy(e->name, "--------", 9);
    e->path[0] = 0;
    VKPartitionTable blank;
    std::memcpy(blank.name, e->name, VK_NAME_SIZE);
    std::memcpy(blank.path, e->path, VK_PATH_SIZE);
    *e = blank;
    e->type = -1;
    return true;
  }
  // The path must fit its field with its terminator.
  if (!path || path[0] != '/' || strnlen(path, VK_PATH_SIZE) >= size_t(VK_PATH_SIZE)) return false;
  // Sizes and block numbers must fit their fields; anything else would be stored cut.
  constexpr uint32_t kShort = 0x7FFF;
  if (width > kShort || height > kShort || depth > kShort) return false;

  int16_t proxy = 1;
  if (double(proxyratio) == 1.0) {
    proxy = 0;
    proxyregen = 0;
    proxydepth = int16_t(depth);
  }
  if (!std::isfinite(proxyratio) || proxyratio <= 0 || proxydepth <= 0) return false;
  uint64_t B = device->GetBlockSize();
  // Proxy size in single precision, truncated; the width is rounded up to 4 pixels.
  float fpw = float(width) * proxyratio, fph = float(height) * proxyratio;
  if (fpw > float(kShort) || fph > float(kShort)) return false;
  uint32_t pw = uint32_t(fpw);
  pw = (pw + 3) / 4 * 4;
  uint32_t ph = uint32_t(fph);
  if (pw > kShort) return false;
  uint64_t proxyblocks = device->RoundUpToStripe(uint64_t(pw) * ph * uint64_t(proxydepth) + 16) / B;
  uint64_t frameblocks = device->RoundUpToStripe(uint64_t(width) * height * depth + 16) / B;
  if (proxyblocks > UINT32_MAX || frameblocks > UINT32_MAX) return false;
  uint64_t frames64 = proxy ? nblks / (frameblocks + proxyblocks) : nblks / frameblocks;
  if (frames64 > uint64_t(INT32_MAX)) return false;
  if (proxy && firstlbn + frames64 * frameblocks > UINT32_MAX) return false;  // proxyfirstlbn's field
  uint32_t frames = uint32_t(frames64);

  putField(e->name, VK_NAME_SIZE, name);
  putField(e->path, VK_PATH_SIZE, path);
  e->nblks = nblks;
  e->firstlbn = firstlbn;
  e->type = type;
  e->frames = int32_t(frames);
  e->width = int16_t(width);
  e->height = int16_t(height);
  e->depth = int16_t(depth);
  e->aspect = aspect;
  e->proxy = proxy;
  e->proxyregen = proxyregen;
  e->proxyratio = proxyratio;
  e->proxywidth = int16_t(pw);
  e->proxyheight = int16_t(ph);
  e->proxydepth = proxydepth;
  e->frameblocksize = uint32_t(frameblocks);
  e->proxyblocksize = uint32_t(proxyblocks);
  e->framefirstlbn = firstlbn;
  e->framestepsize = uint32_t(device->ComputeStepSize(frameblocks));
  e->proxyfirstlbn = uint32_t(firstlbn + uint64_t(frames) * frameblocks);
  e->proxystepsize = uint32_t(device->ComputeStepSize(proxyblocks));
  return true;
}

int VolumeHeader::CreatePartition(int partitionId, VKPtype type, const char* name, const char* path, uint32_t nblks,
                                  uint32_t firstlbn, uint32_t width, uint32_t height, uint32_t depth, float aspect,
                                  float proxyratio, int16_t proxydepth, int32_t proxyregen, FSDevice* device) {
  lock.Lock();
  int r = -1;
  uint8_t* buf = Buffer();
  if (IsMasterAndAlone() && buf && partitionId >= 0 && partitionId < VK_NPARTAB) {
    uint8_t* at = buf + VK_PARTITION_OFFSET + VK_PARTITION_SIZE * partitionId;
    VKPartitionTable e = VKPartitionTable::decode(at);
    const VKPartitionTable before = e;
    bool ok = ComputePartition(&e, type, name, path, nblks, firstlbn, width, height, depth, aspect, proxyratio,
                               proxydepth, proxyregen, device);
    // A used partition keeps its first frames for data: it must have more than those.
    if (ok && (e.type == -1 || e.frames > NB_RESERVED_FRAMES)) {
      e.encode(at);
      // The counts belong to the pictures in the frame slots. A new name, aspect or proxy
      // layout leaves those where they were, and the counts are kept; new blocks or another
      // frame format make them meaningless.
      if (e.type != before.type || e.nblks != before.nblks || e.firstlbn != before.firstlbn ||
          e.width != before.width || e.height != before.height || e.depth != before.depth)
        mapStale[partitionId] = 1;
      r = 0;
    }
  }
  if (r != 0) IO_SET_ERROR(19, 0);
  lock.Unlock();
  return r;
}

int VolumeHeader::RecountMap(int partitionId) {
  lock.Lock();
  const bool done = IsMasterAndAlone() && partitionId >= 0 && partitionId < VK_NPARTAB;
  if (done) mapStale[partitionId] = 1;
  lock.Unlock();
  if (!done) IO_SET_ERROR(19, 0);
  return done ? 0 : -1;
}

void VolumeHeader::dropMap(int index, SharedArena* arena) {
  FrameRefMapSA* map = maps[index].get();
  if (!map) return;
  map->freeArena(arena);
  map->~FrameRefMapSA();
  arena->Free(map);
  maps[index].set(nullptr);
}

int VolumeHeader::MovePartition(int from, int to, SharedArena* arena) {
  lock.Lock();
  int r = -1;
  uint8_t* buf = Buffer();
  if (IsMasterAndAlone() && buf && from >= 0 && from < VK_NPARTAB && to >= 0 && to < VK_NPARTAB) {
    if (from != to) {
      std::memcpy(buf + VK_PARTITION_OFFSET + VK_PARTITION_SIZE * to,
                  buf + VK_PARTITION_OFFSET + VK_PARTITION_SIZE * from, VK_PARTITION_SIZE);
      dropMap(to, arena);
      maps[to].set(maps[from].get());
      maps[from].set(nullptr);
      mapStale[to] = mapStale[from];
      mapStale[from] = 0;
    }
    r = 0;
  }
  if (r != 0) IO_SET_ERROR(19, 0);
  lock.Unlock();
  return r;
}

bool VolumeHeader::IsSoleMaster() {
  lock.Lock();
  const bool alone = IsMasterAndAlone();
  lock.Unlock();
  return alone;
}

const uint8_t* VolumeHeader::PartitionEntry(int index) const {
  uint8_t* buf = Buffer();
  if (!buf || index < 0 || index >= VK_NPARTAB) return nullptr;
  return buf + VK_PARTITION_OFFSET + VK_PARTITION_SIZE * index;
}

int VolumeHeader::GetVolumeParameters(VKVolumeHeader* out) {
  uint8_t* buf = Buffer();
  if (!buf) return -1;
  *out = VKVolumeHeader::decode(buf);
  return 0;
}

int VolumeHeader::GetPartitionParameters(int partitionId, VKPartitionTable* out) {
  const uint8_t* e = PartitionEntry(partitionId);
  if (!e) return -1;
  *out = VKPartitionTable::decode(e);
  return 0;
}

int VolumeHeader::SetVolumeName(const char* name) {
  lock.Lock();
  int r = -1;
  uint8_t* buf = Buffer();
  if (IsAlone() && buf) {
    std::memset(buf + 136, 0, VK_NAME_SIZE);
    std::memcpy(buf + 136, name, strnlen(name, VK_NAME_SIZE - 1));
    r = 0;
  } else {
    IO_SET_ERROR(20, 0);
  }
  lock.Unlock();
  return r;
}

void VolumeHeader::UnixValidName(char* dest, const char* src, int size) {
  int n = 0;
  for (; src[n] && n < size - 1; ++n) {
    unsigned char c = static_cast<unsigned char>(src[n]);
    dest[n] = (c == '_' || c == ' ') ? '_' : (std::isalnum(c) ? char(c) : '#');
  }
  if (size > 0) dest[n] = 0;
}

int VolumeHeader::GetPartitionIndex(const char* name) {
  for (int i = 0; i < VK_NPARTAB; ++i) {
    const uint8_t* e = PartitionEntry(i);
    if (!e) break;
    if (int16_t(be::get16(e + 8)) == -1) continue;
    char entryName[VK_NAME_SIZE + 1];
    std::memcpy(entryName, e + 10, VK_NAME_SIZE);
    entryName[VK_NAME_SIZE] = 0;
    char valid[VK_NAME_SIZE];
    UnixValidName(valid, entryName, VK_NAME_SIZE);
    if (std::strncmp(name, entryName, VK_NAME_SIZE) == 0 || std::strncmp(name, valid, VK_NAME_SIZE) == 0) return i;
  }
  IO_SET_ERROR(17, 0);
  return -1;
}

int VolumeHeader::GetPartitionName(int index, char* buffer) {
  const uint8_t* e = PartitionEntry(index);
  if (!e) {
    buffer[0] = 0;
    return -1;
  }
  std::memcpy(buffer, e + 10, VK_NAME_SIZE);
  buffer[VK_NAME_SIZE] = 0;
  return 0;
}

char* VolumeHeader::GetPartitionNameList() {
  constexpr size_t kSize = 2080;
  char* list = new char[kSize];
  list[0] = 0;
  size_t len = 0;
  for (int i = 0; i < VK_NPARTAB; ++i) {
    const uint8_t* e = PartitionEntry(i);
    if (!e) break;
    if (int16_t(be::get16(e + 8)) == -1) continue;
    char n[VK_NAME_SIZE + 1];
    GetPartitionName(i, n);
    size_t k = std::strlen(n);
    if (len + (len ? 1 : 0) + k + 1 > kSize) break;
    if (len) list[len++] = ',';
    std::memcpy(list + len, n, k + 1);
    len += k;
  }
  return list;
}

// ---------------------------------------------------------------------------------------
// Master and slave registration

namespace {

// 1 alive, 0 dead, -1 cannot tell (errno kept).
int probe(pid_t pid) {
  if (kill(pid, 0) == 0) return 1;
  return errno == ESRCH ? 0 : -1;
}

}  // namespace

int VolumeHeader::RegisterMasterPid(FSDevice* device, SharedArena* arena, int create) {
  lock.Lock();
  dropOwnStale();
  int r = 0;
  if (masterPid == 0) {
    masterPid = getpid();
    nbUsers += 1;
  } else {
    // The null signal finds this process's own id alive; but a process that registers is
    // not registered yet, so its id left as the master's is a dead predecessor's.
    switch (masterPid == getpid() ? 0 : probe(masterPid)) {
      case 1: r = -1; break;
      case 0: {
        std::fprintf(stderr, "Libvexa : Process Zevezazave Master, PID %d died unexpectedly\n", int(masterPid));
        const int32_t dead = masterPid;
        masterPid = getpid();
        // The dead master's counts may hold frames it took and no clip file holds. With no
        // other process left to hold frames, every map is counted again from the clip files
        // at its next opening, which gives those frames back.
        dropDeadSlaves();
        if (nbUsers <= 1) {
          for (int32_t& stale : mapStale) stale = 1;
          // Nobody alive holds the dead master's copy of the header, and the volume may have
          // been emptied or replaced since: it is read again (or made again), as the first
          // process of a fresh arena does. A header that cannot be had refuses the opening and
          // leaves the registration as the dead master left it, so that the next master,
          // should this process die too, reads the disk again instead of that copy.
          if (device &&
              (create ? (_Create(device, arena) != 0 || _Write(device) != 0) : _Read(device, arena) != 0)) {
            masterPid = dead;
            r = -1;
          }
        }
        break;
      }
      default:
        std::fprintf(stderr, "Libvexa : Internal error : Unpriviledge to signal pid %d\n", int(masterPid));
        r = -1;
    }
  }
  lock.Unlock();
  return r;
}

void VolumeHeader::UnregisterMasterPid() {
  lock.Lock();
  bool mine = masterPid == getpid();
  if (mine) {
    masterPid = 0;
    nbUsers -= 1;
  }
  lock.Unlock();
  ZV_ASSERT(mine);
}

int VolumeHeader::RegisterSlavePid(FSDevice* device, SharedArena* arena) {
  lock.Lock();
  dropOwnStale();
  // A master that died leaves its registration for the next master to take over; a slave
  // that finds nobody alive beside it reads the header again, and counts the maps afresh, as
  // a master taking over does: the dead master's copy may be of a volume emptied or replaced
  // since. A header that cannot be read refuses the opening, the registration left as it was.
  if (device && masterPid != 0 && (masterPid == getpid() || probe(masterPid) == 0)) {
    dropDeadSlaves();
    if (nbUsers <= 1) {
      for (int32_t& stale : mapStale) stale = 1;
      if (_Read(device, arena) != 0) {
        lock.Unlock();
        return -1;
      }
    }
  }
  nbUsers += 1;
  for (int32_t& slot : slavePids) {
    if (slot == 0) {
      slot = int32_t(getpid());
      break;
    }
  }
  lock.Unlock();
  return 0;
}

void VolumeHeader::UnregisterSlavePid() {
  lock.Lock();
  bool some = nbUsers > 0;
  if (some) nbUsers -= 1;
  for (int32_t& slot : slavePids) {
    if (slot == int32_t(getpid())) {
      slot = 0;
      break;
    }
  }
  lock.Unlock();
  ZV_ASSERT(some);
}

void VolumeHeader::dropOwnStale() {
  const int32_t me = int32_t(getpid());
  for (int32_t& slot : slavePids) {
    if (slot == me) {
      std::fprintf(stderr, "Libvexa : Process PID %d died unexpectedly\n", int(slot));
      slot = 0;
      if (nbUsers > 0) nbUsers -= 1;
    }
  }
}

void VolumeHeader::dropDeadSlaves() {
  for (int32_t& slot : slavePids) {
    if (slot != 0 && probe(slot) == 0) {
      std::fprintf(stderr, "Libvexa : Process PID %d died unexpectedly\n", int(slot));
      slot = 0;
      if (nbUsers > 0) nbUsers -= 1;
    }
  }
}

// ---------------------------------------------------------------------------------------
// The volume lock

void VolumeHeader::LockVolume() {
  lock.Lock();
  lockPid = int32_t(getpid());
  lock.Unlock();
}

void VolumeHeader::UnlockVolume() {
  lock.Lock();
  lockPid = 0;
  lock.Unlock();
}

int VolumeHeader::IsVolumeLock() {
  lock.Lock();
  int r = lockPid;
  if (r != 0) {
    switch (probe(r)) {
      case 1: break;
      case 0:
        lockPid = 0;
        r = 0;
        break;
      default:
        IO_SET_ERROR(13, errno);
        r = -1;
    }
  }
  lock.Unlock();
  return r;
}

// ---------------------------------------------------------------------------------------
// Opening a partition

bool VolumeHeader::SlotsAreSound(const VKPartitionTable& t, FSDevice* device) {
  uint64_t B = device->GetBlockSize();
  uint64_t end = uint64_t(t.firstlbn) + t.nblks;
  uint64_t frames = t.frames > 0 ? uint64_t(t.frames) : 0;
  auto inside = [&](uint64_t first, uint64_t blocks) {
    return first >= t.firstlbn && first <= end && frames * blocks <= end - first;
  };
  if (t.width <= 0 || t.height <= 0 || t.depth <= 0) return false;
  if (t.frameblocksize == 0 || t.frameblocksize < device->GetMinIOSize()) return false;
  // A frame's bytes, its slot's and its buffer's, are 32-bit sizes everywhere they are used,
  // also once rounded up to a memory page (of up to 64 KiB).
  const uint64_t most = uint64_t(INT32_MAX) & ~uint64_t(0xFFFF);
  if (t.frameblocksize * B > most) return false;
  if (uint64_t(t.width) * uint64_t(t.height) * uint64_t(std::max<int64_t>(t.depth, 4)) > most) return false;
  if (uint64_t(t.width) * uint64_t(t.height) * uint64_t(t.depth) + 16 > t.frameblocksize * B) return false;
  if (!inside(t.framefirstlbn, t.frameblocksize)) return false;
  if (t.proxy != 0 && t.proxy != 1) return false;
  // The proxy sizes are used without proxies too: the player's proxy rings are then read
  // whole frames, so a proxy slot is at least a frame's, and a cell is drawn at the proxy
  // depth from the frame itself.
  if (t.proxywidth <= 0 || t.proxyheight <= 0 || t.proxydepth <= 0 || t.proxyblocksize == 0) return false;
  if (t.proxyblocksize * B > most) return false;
  if (uint64_t(t.proxywidth) * uint64_t(t.proxyheight) * uint64_t(std::max<int64_t>(t.proxydepth, 4)) > most)
    return false;
  if (uint64_t(t.proxywidth) * uint64_t(t.proxyheight) * uint64_t(t.proxydepth) + 16 > t.proxyblocksize * B)
    return false;
  if (t.proxy == 0) return t.proxyblocksize >= t.frameblocksize && t.proxydepth == t.depth;
  // Proxy slots follow the frame slots.
  if (t.proxyfirstlbn < t.framefirstlbn + frames * t.frameblocksize) return false;
  return inside(t.proxyfirstlbn, t.proxyblocksize);
}

namespace {

// An entry's blocks lie past the volume header's, inside the volume, and on no other used
// entry's blocks: its frame writes would otherwise overwrite the header or another
// partition's frames.
bool placeIsSound(const uint8_t* buf, uint64_t headerBlocks, int index, const VKPartitionTable& t) {
  const uint64_t first = t.firstlbn, end = first + t.nblks;
  if (first < headerBlocks || end > headerBlocks + be::get32(buf + 268)) return false;
  for (int k = 0; k < VK_NPARTAB; ++k) {
    const uint8_t* o = buf + VK_PARTITION_OFFSET + VK_PARTITION_SIZE * k;
    if (k == index || int16_t(be::get16(o + 8)) == -1) continue;
    const uint64_t otherFirst = be::get32(o + 4), otherEnd = otherFirst + be::get32(o);
    if (first < otherEnd && otherFirst < end) return false;
  }
  return true;
}

}  // namespace

PartitionManager* VolumeHeader::OpenPartition(int index, FSDevice* device, SharedArena* arena) {
  lock.Lock();
  IoClearError();
  const uint8_t* e = PartitionEntry(index);
  if (!e || int16_t(be::get16(e + 8)) == -1) {
    lock.Unlock();
    IO_SET_ERROR(17, 0);
    return nullptr;
  }
  VKPartitionTable t = VKPartitionTable::decode(e);
  // The entry comes from the disk: a partition without room beyond its reserved frames, whose
  // slots do not lie inside it, or whose blocks are not its own on the volume, is refused
  // before any slot is used.
  const uint64_t headerBlocks = headerSize / device->GetBlockSize();
  const bool sound = SlotsAreSound(t, device) && placeIsSound(Buffer(), headerBlocks, index, t);
  int refused = t.frames <= NB_RESERVED_FRAMES ? 23 : (sound ? 0 : 17);
  if (refused) {
    lock.Unlock();
    IO_SET_ERROR(refused, 0);
    return nullptr;
  }
  FrameRefMapSA* map = maps[index].get();
  // A map to be made again may still be held by another live process's manager (a master
  // that died holds none): it is replaced only by an opening with nobody else attached, and
  // until then the opening fails, the map and its mark left as they are.
  if (map && (mapStale[index] || map->getNbFrames() != t.frames)) {
    dropDeadSlaves();
    const bool deadMaster = masterPid != 0 && masterPid != getpid() && probe(masterPid) == 0;
    if (nbUsers - (deadMaster ? 1 : 0) > 1) {
      lock.Unlock();
      IO_SET_ERROR(23, 0);
      return nullptr;
    }
  }
  // The same frames in another number of slots (a new proxy layout): the counts are carried
  // over to a map of the new size, unless a referenced frame lies past the new end.
  if (map && !mapStale[index] && map->getNbFrames() != t.frames) {
    bool noRoom = false;
    FrameRefMapSA* carried = FrameRefMapSA::initMapFrom(*map, t.frames, arena, &noRoom);
    if (!carried && noRoom) {
      // No room for the two maps at once: the counts wait in this process's memory while the
      // old map is freed. Without room for the new map even then, the old one is made again
      // from them and the opening fails; the counts stay for an opening with the old entry.
      const FrameRefMapSA::Counts counts = map->copyCounts();
      dropMap(index, arena);
      map = nullptr;
      carried = FrameRefMapSA::initMapFrom(counts, t.frames, arena, &noRoom);
      if (!carried && noRoom) {
        maps[index].set(FrameRefMapSA::initMapFrom(counts, int32_t(counts.words.size()), arena));
        lock.Unlock();
        IO_SET_ERROR(23, 0);
        return nullptr;
      }
    }
    if (carried) {
      dropMap(index, arena);
      maps[index].set(carried);
      map = carried;
    }
  }
  // A map whose counts no longer fit the entry is counted again for the entry as it is now.
  if (map && (mapStale[index] || map->getNbFrames() != t.frames)) {
    dropMap(index, arena);
    map = nullptr;
  }
  mapStale[index] = 0;
  if (!map) {
    map = FrameRefMapSA::initMap(t.frames, arena);
    if (!map) {
      lock.Unlock();
      IO_SET_ERROR(23, 0);
      return nullptr;
    }
    char path[VK_PATH_SIZE + 1];
    std::memcpy(path, t.path, VK_PATH_SIZE);
    path[VK_PATH_SIZE] = 0;
    if (refCounter && refCounter(map, path) != 0) {
      // Not counted completely: dropped, so that the next opening counts again.
      map->freeArena(arena);
      map->~FrameRefMapSA();
      arena->Free(map);
      lock.Unlock();
      IO_SET_ERROR(23, 0);
      return nullptr;
    }
    maps[index].set(map);
  }
  auto* pm = new PartitionManager(device, e, map);
  lock.Unlock();
  return pm;
}
