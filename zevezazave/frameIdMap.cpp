#include "zevezazave/frameIdMap.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/bytes/bigendian.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"
#include "zevezazave/sharedArena.h"
#include "zevezazave/zvAssert.h"

namespace {

FrameId* frameIdMap = nullptr;
int32_t frameIdMapSize = 0;
bool dirty = false;
PartitionManager* mapPartition = nullptr;

constexpr const char* kFileName = "/.frameidmap";

// "%s/.frameidmap" for a directory; false when the directory is not terminated within its
// field or the whole path does not fit a system path.
bool mapFile(const char* dir, size_t dirSize, std::string& out) {
  size_t n = strnlen(dir, dirSize);
  if (n == dirSize || n + std::strlen(kFileName) >= PATH_MAX) return false;
  out.assign(dir, n);
  out += kFileName;
  return true;
}

bool partitionMapFile(std::string& out) {
  if (!mapPartition) return false;
  VKPartitionTable t = mapPartition->getPartitionTable();
  return mapFile(t.path, sizeof t.path, out);
}

void clearAll() {
  for (int32_t i = 0; i < frameIdMapSize; ++i) frameIdMap[i] = FrameId::NULL_FRAME_ID;
}

bool readAll(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t r = read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

bool writeAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t r = write(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

int loadMap() {
  clearAll();
  std::string file;
  if (!partitionMapFile(file)) return -1;
  int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : -1;
  std::vector<uint8_t> bytes(8);
  if (!readAll(fd, bytes.data(), bytes.size())) {
    close(fd);
    return -1;
  }
  if (be::get32(bytes.data()) != FRAME_ID_MAP_MAGIC) {
    close(fd);
    unlink(file.c_str());
    return -1;
  }
  uint32_t take = std::min<uint32_t>(be::get32(bytes.data() + 4), uint32_t(frameIdMapSize));
  bytes.resize(8 + size_t(take) * FRAME_ID_RAW_SIZE);
  if (!readAll(fd, bytes.data() + 8, bytes.size() - 8)) {
    close(fd);
    return -1;
  }
  // The tags are taken as they are.
  if (FrameIdMapDecode(bytes.data(), bytes.size(), frameIdMap, frameIdMapSize) < 0) {
    close(fd);
    clearAll();
    return -1;
  }
  if (take < uint32_t(frameIdMapSize)) dirty = true;
  if (close(fd) != 0) {
    clearAll();
    return -1;
  }
  return 0;
}

// The whole map goes to a temporary file that is synced and renamed over the old one, so a
// crash or a full disk leaves the previous map as it was.
int writeMap() {
  std::string file;
  if (!partitionMapFile(file)) return -1;
  std::vector<uint8_t> out = FrameIdMapEncode(frameIdMap, frameIdMapSize);

  std::string tmp = file + "." + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    // Left by an earlier process of the same id that died while saving.
    unlink(tmp.c_str());
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd < 0) return -1;
  bool ok = fchmod(fd, 0600) == 0 && writeAll(fd, out.data(), out.size()) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(tmp.c_str(), file.c_str()) != 0) {
    unlink(tmp.c_str());
    return -1;
  }
  dirty = false;
  return 0;
}

void checkFrame(int32_t frameNb) {
  if (!(0 <= frameNb && frameNb < frameIdMapSize))
    ZvAssertFail("0 <= frameNb && frameNb < frameIdMapSize", __FILE__, __LINE__);
}

void checkReferenced(int32_t frameNb) {
  checkFrame(frameNb);
  if (!getFrameRef(frameNb)) ZvAssertFail("getFrameRef( frameNb )", __FILE__, __LINE__);
}

}  // namespace

void forgetFrameIdMap() {
  if (!frameIdMap) return;
  // Closing cannot be refused: identities that could not be saved are at least said lost.
  if (dirty && writeMap() != 0) {
    const int e = errno;
    std::string file;
    if (!partitionMapFile(file)) file = "of the partition";
    std::fprintf(stderr, "forgetFrameIdMap : the frame-id map %s could not be saved: %s\n", file.c_str(),
                 std::strerror(e));
  }
  delete[] frameIdMap;
  frameIdMap = nullptr;
  frameIdMapSize = 0;
  dirty = false;
  mapPartition = nullptr;
}

int32_t FrameIdMapDecode(const uint8_t* bytes, size_t size, FrameId* map, int32_t mapSize) {
  if (size < 8) return -1;
  if (be::get32(bytes) != FRAME_ID_MAP_MAGIC) return -2;
  uint32_t take = std::min<uint32_t>(be::get32(bytes + 4), uint32_t(std::max<int32_t>(mapSize, 0)));
  if ((size - 8) / FRAME_ID_RAW_SIZE < take) return -1;
  for (uint32_t i = 0; i < take; ++i) {
    const uint8_t* e = bytes + 8 + size_t(i) * FRAME_ID_RAW_SIZE;
    map[i] = FrameId(int32_t(be::get32(e + 4)), int32_t(be::get32(e + 8)), int32_t(be::get32(e + 12)));
  }
  return int32_t(take);
}

std::vector<uint8_t> FrameIdMapEncode(const FrameId* map, int32_t mapSize) {
  size_t n = size_t(std::max<int32_t>(mapSize, 0));
  std::vector<uint8_t> out(8 + n * FRAME_ID_RAW_SIZE);
  be::put32(out.data(), FRAME_ID_MAP_MAGIC);
  be::put32(out.data() + 4, uint32_t(n));
  for (size_t i = 0; i < n; ++i) map[i].toRaw(out.data() + 8 + i * FRAME_ID_RAW_SIZE);
  return out;
}

extern "C" {

int initFrameIdMap(int32_t frameCount) {
  PartitionManager* pm = getCurrentPartitionManager();
  ZV_ASSERT(pm);
  ZV_ASSERT(!frameIdMap);
  if (frameCount < 0) return -1;
  frameIdMap = new (std::nothrow) FrameId[size_t(frameCount)];
  if (!frameIdMap) return -1;
  frameIdMapSize = frameCount;
  mapPartition = pm;
  if (loadMap() != 0) return -1;
  for (int32_t i = 0; i < frameIdMapSize; ++i)
    if (getFrameRef(i) == 0) frameIdMap[i] = FrameId::NULL_FRAME_ID;
  return writeMap();
}

int32_t getFrameIdMapSize() { return frameIdMapSize; }

const FrameId& getFrameId(int32_t frameNb) {
  checkReferenced(frameNb);
  FrameId& e = frameIdMap[frameNb];
  if (e.isNull()) {
    FrameId stored = mapPartition->readFrameId(frameNb);
    // A null stored id gets a new one; a clock that cannot be read leaves the entry null.
    if (stored.isNull()) stored = FrameId(SharedArena::ClockOf(mapPartition->getPartitionEntry()));
    if (!stored.isNull()) {
      e = stored;
      dirty = true;
    }
  }
  return e;
}

void setFrameId(int32_t frameNb, const FrameId& frameId) {
  checkReferenced(frameNb);
  if (!(frameIdMap[frameNb] == FrameId::NULL_FRAME_ID))
    ZvAssertFail("frameIdMap[frameNb] == FrameId::NULL_FRAME_ID", __FILE__, __LINE__);
  if (frameId == FrameId::NULL_FRAME_ID) ZvAssertFail("! ( frameId == FrameId::NULL_FRAME_ID )", __FILE__, __LINE__);
  frameIdMap[frameNb] = frameId;
  dirty = true;
}

int32_t getFrameNb(const FrameId& frameId) {
  if (frameId == FrameId::NULL_FRAME_ID) ZvAssertFail("! ( frameId == FrameId::NULL_FRAME_ID )", __FILE__, __LINE__);
  for (int32_t i = 0; i < frameIdMapSize; ++i)
    if (frameIdMap[i] == frameId) return i;
  return -1;
}

void resetFrameId(int32_t frameNb) {
  checkFrame(frameNb);
  if (!frameIdMap[frameNb].isNull()) {
    frameIdMap[frameNb] = FrameId::NULL_FRAME_ID;
    dirty = true;
  }
}

void recoverFrameId(int32_t frameNb) {
  checkFrame(frameNb);
  frameIdMap[frameNb] = mapPartition->readFrameId(frameNb);
  dirty = true;
}

int32_t scanFrameIdMap(int32_t* table, int32_t tableSize, int sort) {
  if (tableSize != frameIdMapSize) ZvAssertFail("tableSize == frameIdMapSize", __FILE__, __LINE__);
  std::vector<int32_t> frames;
  try {
    for (int32_t i = NB_RESERVED_FRAMES; i < frameIdMapSize; ++i)
      if (!frameIdMap[i].isNull()) frames.push_back(i);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (sort)
    std::stable_sort(frames.begin(), frames.end(),
                     [](int32_t a, int32_t b) { return compareFrameId(&frameIdMap[a], &frameIdMap[b]) < 0; });
  std::copy(frames.begin(), frames.end(), table);
  return int32_t(frames.size());
}

int saveFrameIdMap() { return dirty ? writeMap() : 0; }

int deleteFrameIdMap(const char* directory) {
  std::string file;
  if (!directory || !mapFile(directory, PATH_MAX, file)) return -1;
  return unlink(file.c_str()) == 0 ? 0 : -1;
}

}  // extern "C"
