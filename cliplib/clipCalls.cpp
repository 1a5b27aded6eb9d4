#include "cliplib/clipCalls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "cliplib/clipSeg.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"
#include "zevezazave/fsDevice.h"
#include "zevezazave/partitionManager.h"
#include "zevezazave/volumeHeader.h"

namespace {

constexpr uint32_t OpenClipMagic = 0x436C6970;  // "Clip"

// What an open clip keeps behind its descriptor.
struct OpenClip {
  uint32_t magic = OpenClipMagic;
  VideoSegInfo* info = nullptr;
  std::vector<int32_t> frames;  // partition frame numbers, in clip order
  std::vector<uint8_t> io;      // the frame's whole disk blocks
  bool writing = false, changed = false, ownVolume = false;
  size_t bytes = 0;
};

OpenClip* stateOf(ClipDescriptor* clip) {
  if (!clip) return nullptr;
  OpenClip* s = nullptr;
  std::memcpy(&s, clip->priv, sizeof s);
  return s && s->magic == OpenClipMagic ? s : nullptr;
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The volume device named by the marker beside the partition directories of the volume.
std::string markedDevice(const std::string& partitionDirectory) {
  std::ifstream marker(directoryOf(partitionDirectory) + "/.zevezazave");
  std::string device;
  std::getline(marker, device);
  return device;
}

// The partition whose clip directory is `directory`, of the open volume; -1 when none.
int partitionOf(const std::string& directory) {
  for (int i = 0; i < VK_NPARTAB; ++i) {
    VKPartitionTable t;
    if (GetPartitionParameters(i, &t) != 0 || t.type < 0) continue;
    if (std::string(t.path, strnlen(t.path, sizeof t.path)) == directory) return i;
  }
  return -1;
}

// The frame store's volume and the clip's partition, opened as a slave beside the main
// program unless this process has them open already.
bool attach(OpenClip& s, const std::string& directory) {
  if (getCurrentVolumeManager()) {
    const PartitionManager* open = getCurrentPartitionManager();
    if (!open) return false;
    const VKPartitionTable t = open->getPartitionTable();
    return std::string(t.path, strnlen(t.path, sizeof t.path)) == directory;
  }
  const std::string device = markedDevice(directory);
  if (device.empty()) return false;
  s.ownVolume = true;
  // Without the main program the partition's reference map is made here: counted from the
  // partition's clip files, so that a written frame never takes one that a clip holds.
  SetPartitionRefCounter(initPartitionFrameRefMap);
  if (OpenVolume(device.c_str(), 0, 0, 0) != 0) return false;
  // A volume file is sparse and may be shorter than the volume: its length alone would leave
  // the frames past its end out of reach, so it is opened again with the header's size.
  VKVolumeHeader header;
  struct stat st;
  if (GetVolumeParameters(&header) != 0) return false;
  const uint64_t volumeBytes = uint64_t(header.volumeblocks) * FS_BLOCK_SIZE;
  if (stat(device.c_str(), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) < volumeBytes &&
      OpenVolume(device.c_str(), volumeBytes, 0, 0) != 0)
    return false;
  const int index = partitionOf(directory);
  return index >= 0 && OpenPartition(index) == 0;
}

void release(OpenClip* s) {
  if (!s) return;
  if (s->ownVolume) {
    ClosePartition();
    CloseVolume();
  }
  deleteVideoSegInfo(s->info);
  delete s;
}

// Busy (1) while another live process holds the volume lock, as the main program does while
// it plays or records; -1 when the lock cannot be read. The tools never take the lock
// themselves: an unlock of theirs could end the main program's hold.
int busy() {
  const int holder = IsVolumeLock();
  if (holder < 0) return -1;
  return holder != 0 && holder != int(getpid()) ? 1 : 0;
}

}  // namespace

int ClipOpen(ClipDescriptor* clip, const char* name, const char* mode) {
  if (!clip || !name || !mode || (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "w") != 0)) return -1;
  std::memset(clip, 0, sizeof *clip);
  auto* s = new (std::nothrow) OpenClip;
  if (!s) return -1;
  s->writing = mode[0] == 'w';
  if (getVideoSegInfo(name, s->info) != CLIPLIBMGT_OK || !attach(*s, directoryOf(s->info->libraryPath))) {
    release(s);
    return -1;
  }
  const VKPartitionTable t = getCurrentPartitionManager()->getPartitionTable();
  const size_t pixels = size_t(uint16_t(t.width)) * size_t(uint16_t(t.height));
  s->bytes = pixels * size_t(uint16_t(t.depth));
  const size_t blocks = size_t(t.frameblocksize) * FS_BLOCK_SIZE;
  try {
    s->frames.assign(s->info->frames, s->info->frames + s->info->nbFrames);
    s->io.assign(blocks > pixels * 4 ? blocks : pixels * 4, 0);
  } catch (const std::bad_alloc&) {
    release(s);
    return -1;
  }
  if (s->bytes == 0 || s->bytes > s->io.size() || s->bytes > size_t(INT32_MAX)) {
    release(s);
    return -1;
  }
  std::memcpy(clip->priv, &s, sizeof s);
  clip->width = t.width;
  clip->height = t.height;
  clip->depth = t.depth;
  clip->bytes = int32_t(s->bytes);
  clip->frames = int32_t(s->frames.size());
  return 0;
}

int ClipReadFrame(ClipDescriptor* clip, int32_t frame, void* buffer) {
  OpenClip* s = stateOf(clip);
  if (!s || !buffer || frame < 1 || size_t(frame) > s->frames.size()) return -1;
  if (const int held = busy()) return held;
  // The frame number comes from the library file: the list read refuses one outside the
  // partition. A frame the map counts no reference on (a desktop's frames are only shielded
  // while no main program holds them) is still the clip's, and is read.
  FS_FrameList one = {s->frames[size_t(frame) - 1], 1, s->io.data()};
  if (ReadFrameListL(&one, 1) != 0) return -1;
  std::memcpy(buffer, s->io.data(), s->bytes);
  return 0;
}

int ClipWriteFrame(ClipDescriptor* clip, int32_t frame, const void* buffer) {
  OpenClip* s = stateOf(clip);
  if (!s || !s->writing || !buffer || frame < 1 || size_t(frame) > s->frames.size() + 1) return -1;
  if (const int held = busy()) return held;
  // Frames may be shared with other clips: a written frame is always a new one.
  const int32_t target = allocFreeFrame();
  int result = -1;
  if (target >= 0) {
    std::memcpy(s->io.data(), buffer, s->bytes);
    result = WriteVideoFrame(s->io.data(), target, 0, nullptr);
  }
  if (result != 0) {
    if (target >= 0) decFrameRef(target);
    return -1;
  }
  if (size_t(frame) > s->frames.size()) s->frames.push_back(target);
  else s->frames[size_t(frame) - 1] = target;
  s->changed = true;
  return 0;
}

int ClipClose(ClipDescriptor* clip) {
  OpenClip* s = stateOf(clip);
  if (!s) return -1;
  int result = 0;
  if (s->changed) {
    VideoSegInfo record = *s->info;
    record.description = nullptr;
    record.comment = nullptr;
    record.date = int32_t(std::time(nullptr));
    record.nbFrames = int32_t(s->frames.size());
    record.frames = s->frames.data();
    // Each close makes a clip segment file of its own: a name taken by an earlier close of
    // the same second moves to the next second.
    int written = -1;
    for (int tries = 0; tries < 60 && written != CLIPLIBMGT_OK; ++tries, ++record.date)
      written = writeClipFile(&record);
    if (written != CLIPLIBMGT_OK) result = -1;
  }
  std::memset(clip->priv, 0, sizeof clip->priv);
  release(s);
  return result;
}
