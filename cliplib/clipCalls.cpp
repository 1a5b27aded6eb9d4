#include "cliplib/clipCalls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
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
#include "zevezazave/volumeManager.h"
#include "zevezazave/volumeHeader.h"

namespace {

constexpr uint32_t OpenClipMagic = 0x436C6970;  // "Clip"
// The proxy kind of frames written into a partition with proxies: both fields averaged, as
// the main program makes them unless told otherwise.
constexpr int WrittenProxyType = 2;

// What an open clip keeps behind its descriptor.
struct OpenClip {
  uint32_t magic = OpenClipMagic;
  VideoSegInfo* info = nullptr;
  std::vector<int32_t> frames;  // partition frame numbers, in clip order
  std::vector<uint8_t> taken;   // 1 where this opening holds a reference on frames[i]
  std::vector<uint8_t> io;      // the frame's whole disk blocks
  std::vector<uint8_t> proxy;   // the proxy's disk blocks, in a partition with proxies
  std::string directory;        // the clip directory of the clip's partition
  int partition = -1;           // its partition on the calls' own volume; -1 on the process's
  bool writing = false, changed = false, onCallsVolume = false;
  size_t bytes = 0;
};

// The volume the clip calls opened for their clips when the process had none. Clips of any
// of its partitions may be open at once; the process has one open partition, so a call on a
// clip of another partition opens that one first. The reference maps live in the volume's
// shared arena, one per partition, and stay there across these switches; a partition whose
// map is not there yet is counted from its clip files, as the main program counts it. The
// volume closes with the last of the clips.
struct CallsVolume {
  std::string device;
  int clips = 0;       // open clips on the volume, counting one being opened
  int partition = -1;  // the partition open now
  PartitionRefCounter counter = nullptr;  // the process's own counter, given back at close
};
CallsVolume calls;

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

// An absolute name without "." or ".." components or doubled slashes, as a partition table
// holds its clip directory.
bool tidy(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  if (path == "/") return true;
  for (size_t at = 1;;) {
    const size_t end = path.find('/', at);
    const std::string part = path.substr(at, end == std::string::npos ? end : end - at);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) return true;
    at = end + 1;
  }
}

// The volume device named by the marker beside the partition directories of the volume.
std::string markedDevice(const std::string& partitionDirectory) {
  std::ifstream marker(directoryOf(partitionDirectory) + "/.zevezazave");
  std::string device;
  std::getline(marker, device);
  return device;
}

// The library's directory and file name: as given when the name is tidy and the volume's
// marker lies beside its directory, else those of the library file resolved (through "."
// and ".." parts, doubled slashes and symbolic links), whose directory's parent holds the
// marker; an empty directory when the file cannot be resolved.
struct LocatedLibrary {
  std::string directory, file;
};
LocatedLibrary locatedLibrary(const std::string& libraryPath) {
  const std::string directory = directoryOf(libraryPath);
  if (tidy(directory) && !markedDevice(directory).empty())
    return {directory, libraryPath.substr(libraryPath.find_last_of('/') + 1)};
  char resolved[PATH_MAX];
  if (!realpath(libraryPath.c_str(), resolved)) return {};
  const std::string real = resolved;
  return {directoryOf(real), real.substr(real.find_last_of('/') + 1)};
}

bool sameDevice(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string pathOf(const VKPartitionTable& t) { return std::string(t.path, strnlen(t.path, sizeof t.path)); }

// The partition whose clip directory is `directory` (by its name, or as the same directory
// reached by another name), of the open volume; -1 when none.
int partitionOf(const std::string& directory) {
  for (int i = 0; i < VK_NPARTAB; ++i) {
    VKPartitionTable t;
    if (GetPartitionParameters(i, &t) != 0 || t.type < 0) continue;
    if (sameDevice(pathOf(t), directory)) return i;
  }
  return -1;
}

void closeCallsVolume() {
  ClosePartition();
  CloseVolume();
  SetPartitionRefCounter(calls.counter);
  calls = CallsVolume{};
}

// The frame store's volume opened as a slave beside the main program; false, with nothing
// left open, when it cannot be.
bool openCallsVolume(const std::string& device) {
  calls.counter = GetPartitionRefCounter();
  SetPartitionRefCounter(initPartitionFrameRefMap);
  bool opened = OpenVolume(device.c_str(), 0, 0, 0) == 0;
  // A volume file is sparse and may be shorter than the volume: its length alone would leave
  // the frames past its end out of reach, so it is opened again with the volume's size, its
  // header's blocks and the blocks after them.
  VKVolumeHeader header;
  struct stat st;
  if (opened && GetVolumeParameters(&header) != 0) opened = false;
  const uint64_t volumeBytes = (uint64_t(GetVolumeHeaderDiskBlockSize()) + header.volumeblocks) * FS_BLOCK_SIZE;
  if (opened && stat(device.c_str(), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) < volumeBytes &&
      OpenVolume(device.c_str(), volumeBytes, 0, 0) != 0)
    opened = false;
  if (!opened) {
    closeCallsVolume();
    return false;
  }
  calls.device = device;
  return true;
}

// The clip's partition made the open one of the process: a clip of the calls' volume opens
// its partition when another is open; a clip of the process's own volume needs its
// partition to be still the open one.
bool select(const OpenClip& s) {
  if (!s.onCallsVolume) {
    const PartitionManager* open = getCurrentPartitionManager();
    return open && pathOf(open->getPartitionTable()) == s.directory;
  }
  if (calls.partition == s.partition && getCurrentPartitionManager()) return true;
  // Opening a partition closes the one open; its reference map stays in the arena.
  calls.partition = -1;
  if (OpenPartition(s.partition) != 0) return false;
  calls.partition = s.partition;
  return true;
}

// The frame store's volume and the clip's partition: the process's own when it opened a
// volume itself (then only clips of its open partition), else the volume the clip calls
// opened, shared by their clips of the same volume. `directory` is the library's, located;
// the clip keeps its partition's clip directory as the partition table names it.
bool attach(OpenClip& s, const std::string& directory) {
  if (getCurrentVolumeManager() && calls.clips == 0) {
    const PartitionManager* open = getCurrentPartitionManager();
    if (!open || !sameDevice(pathOf(open->getPartitionTable()), directory)) return false;
    s.directory = pathOf(open->getPartitionTable());
    return true;
  }
  const std::string device = markedDevice(directory);
  if (device.empty()) return false;
  if (calls.clips == 0 ? !openCallsVolume(device) : !sameDevice(device, calls.device)) return false;
  ++calls.clips;
  s.onCallsVolume = true;
  s.partition = partitionOf(directory);
  VKPartitionTable t;
  if (s.partition < 0 || GetPartitionParameters(s.partition, &t) != 0) return false;
  s.directory = pathOf(t);
  return select(s);
}

// The library named in the clip's record as its partition's clip directory and its file
// name: the clip segment file written at close goes beside the library under the name the
// main program looks for, whatever name the library was opened by and wherever the process
// is by then. False when that name does not fit the record.
bool nameLibrary(OpenClip& s, const std::string& file) {
  const std::string named = s.directory + (!s.directory.empty() && s.directory.back() == '/' ? "" : "/") + file;
  if (named == s.info->libraryPath) return true;
  if (named.size() >= sizeof s.info->libraryPath) return false;
  std::memcpy(s.info->libraryPath, named.c_str(), named.size() + 1);
  return true;
}

// Gives back the references this opening holds that no clip file took; false when they
// cannot be given back. A clip of the process's own volume whose partition is no longer the
// open one gives them back on its partition's map in the arena, reached through a manager of
// its own, so that the process's open partition stays as it is.
bool dropTaken(OpenClip& s) {
  if (std::find(s.taken.begin(), s.taken.end(), 1) == s.taken.end()) return true;
  if (select(s)) {
    for (size_t i = 0; i < s.frames.size(); ++i)
      if (s.taken[i]) decFrameRef(s.frames[i]);
  } else {
    VolumeManager* volume = s.onCallsVolume ? nullptr : getCurrentVolumeManager();
    const int index = volume && !volume->IsError() && volume->GetVolumeHeader() ? partitionOf(s.directory) : -1;
    PartitionManager* own = index >= 0 ? volume->OpenPartition(index) : nullptr;
    if (!own) return false;
    for (size_t i = 0; i < s.frames.size(); ++i)
      if (s.taken[i]) own->getFrameRefMapSA()->decRef(s.frames[i]);
    delete own;
  }
  std::fill(s.taken.begin(), s.taken.end(), 0);
  return true;
}

// Gives back the references the opening still holds and lets go of its volume; false when
// the references cannot be given back.
bool release(OpenClip* s) {
  if (!s) return true;
  const bool dropped = dropTaken(*s);
  if (s->onCallsVolume && --calls.clips == 0) closeCallsVolume();
  deleteVideoSegInfo(s->info);
  delete s;
  return dropped;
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
  // The library may be named by any pathname of its file: relative, with "." components or
  // doubled slashes, or through a symbolic link.
  if (getVideoSegInfo(name, s->info) != CLIPLIBMGT_OK) {
    release(s);
    return -1;
  }
  const LocatedLibrary located = locatedLibrary(s->info->libraryPath);
  if (located.directory.empty() || !attach(*s, located.directory) || !nameLibrary(*s, located.file)) {
    release(s);
    return -1;
  }
  const VKPartitionTable t = getCurrentPartitionManager()->getPartitionTable();
  const size_t pixels = size_t(uint16_t(t.width)) * size_t(uint16_t(t.height));
  s->bytes = pixels * size_t(uint16_t(t.depth));
  const size_t blocks = size_t(t.frameblocksize) * FS_BLOCK_SIZE;
  std::vector<int32_t> held;
  try {
    s->frames.assign(s->info->frames, s->info->frames + s->info->nbFrames);
    s->taken.assign(s->frames.size(), 0);
    s->io.assign(blocks > pixels * 4 ? blocks : pixels * 4, 0);
    if (t.proxy == 1) s->proxy.assign(size_t(t.proxyblocksize) * FS_BLOCK_SIZE, 0);
    held.reserve(s->frames.size());
  } catch (const std::bad_alloc&) {
    release(s);
    return -1;
  }
  if (s->bytes == 0 || s->bytes > s->io.size() || s->bytes > size_t(INT32_MAX)) {
    release(s);
    return -1;
  }
  // The clip's picture frames are held while it is open: the main program may let go of the
  // clip meanwhile (deleted from its library), and a frame handed out again would be read as
  // the clip's or named by its clip segment file while another clip holds it. A frame held
  // by shields alone is the clip's too and is taken. Frames 0 to 9 and numbers outside the
  // partition hold no count.
  const FrameRefMapSA* map = getCurrentPartitionManager()->getFrameRefMapSA();
  const int32_t mapFrames = map ? map->getNbFrames() : 0;
  for (size_t i = 0; i < s->frames.size(); ++i)
    if (s->frames[i] >= NB_RESERVED_FRAMES && s->frames[i] < mapFrames) {
      held.push_back(s->frames[i]);
      s->taken[i] = 1;
    }
  if (!held.empty()) updateFrameRefMap(held.data(), int32_t(held.size()));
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
  if (!select(*s)) return -1;
  // The frame number comes from the library file: the list read refuses one outside the
  // partition, and frames 0 to 9 hold the partition's data, not pictures. The opening holds
  // the frame, so no other writer takes it while the clip is open.
  const int32_t number = s->frames[size_t(frame) - 1];
  if (number < NB_RESERVED_FRAMES) return -1;
  FS_FrameList one = {number, 1, s->io.data()};
  if (ReadFrameListL(&one, 1) != 0) return -1;
  std::memcpy(buffer, s->io.data(), s->bytes);
  return 0;
}

int ClipWriteFrame(ClipDescriptor* clip, int32_t frame, const void* buffer) {
  OpenClip* s = stateOf(clip);
  if (!s || !s->writing || !buffer || frame < 1 || size_t(frame) > s->frames.size() + 1) return -1;
  if (const int held = busy()) return held;
  if (!select(*s)) return -1;
  // Frames may be shared with other clips: a written frame is always a new one.
  const int32_t target = allocFreeFrame();
  int result = -1;
  if (target >= 0) {
    std::memcpy(s->io.data(), buffer, s->bytes);
    result = WriteVideoFrame(s->io.data(), target, WrittenProxyType, s->proxy.empty() ? nullptr : s->proxy.data());
  }
  if (result != 0) {
    if (target >= 0) decFrameRef(target);
    return -1;
  }
  const size_t at = size_t(frame) - 1;
  try {
    if (at == s->frames.size()) {
      s->frames.push_back(target);
      s->taken.push_back(1);
      s->changed = true;
      return 0;
    }
  } catch (const std::bad_alloc&) {
    if (s->frames.size() > s->taken.size()) s->frames.pop_back();
    decFrameRef(target);
    return -1;
  }
  // The reference this opening held on the frame replaced goes back.
  if (s->taken[at]) decFrameRef(s->frames[at]);
  s->frames[at] = target;
  s->taken[at] = 1;
  s->changed = true;
  return 0;
}

int ClipClose(ClipDescriptor* clip) {
  OpenClip* s = stateOf(clip);
  if (!s) return -1;
  int result = 0;
  // The clip segment file holds a reference on each of its frames, as a later count of the
  // partition's clip files gives it and as the main program takes it over: the references
  // this opening holds (from the allocation, or from the opening for a frame kept from the
  // clip) go to the file once it is written, else back.
  if (s->changed && !select(*s)) {
    result = -1;
  } else if (s->changed) {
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
    if (written == CLIPLIBMGT_OK)
      std::fill(s->taken.begin(), s->taken.end(), 0);
    else
      result = -1;  // no file holds the frames: the release gives them back
  }
  std::memset(clip->priv, 0, sizeof clip->priv);
  if (!release(s)) result = -1;
  return result;
}
