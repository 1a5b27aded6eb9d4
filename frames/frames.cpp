// The frames module: configuration keywords, start-up, the frame geometry and the partition
// and volume-header wrappers of the set-up menu.
#include "frames/frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/home.h"
#include "base/library_path.h"
#include "base/message.h"
#include "base/neighbours.h"
#include "shell/graphics.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "zevezazave/frameIdMap.h"
#include "zevezazave/ioError.h"

char ZevezAzaveName[ZevezAzaveNameSize] = "";
char ZevezAzavePartitionName[ZevezAzavePartitionNameSize] = "";
float ZevezAzaveSize = 0;
int32_t ZevezAzavePartition = -1;
char ClipBaseDirectory[ClipBaseDirectorySize] = "";
int32_t VolumeInitFlag = 0;
int32_t PartitionInitFlag = 0;
pid_t FramesMainPid = 0;
int32_t ScreenMAX_X = 1280, ScreenMAX_Y = 1024;
int32_t CurrentKelmariProxy = -1;

namespace {

// A text argument into a fixed field: at most size - 1 characters kept.
void keepText(char* field, size_t size, const char* text) {
  if (size == 0) return;
  const size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) std::memcpy(field, text, n);
  field[n] = '\0';
}

[[noreturn]] void storeFailed() { ErrorFatal(116, IoStrError(IoGetError())); }

// "~" at the start of the clip base stands for the home directory.
std::string clipBase() {
  std::string base = ClipBaseDirectory;
  if (!base.empty() && base[0] == '~') base = std::string(BaseDirectory) + base.substr(1);
  return base;
}

std::string lastComponent(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The clip directory of a partition of the configured volume; a path that does not fit is
// refused with error 117.
std::string partitionPath(const char* name) {
  char path[VK_PATH_SIZE];
  if (!ClipDirectoryPath(ZevezAzaveName, name, path, sizeof path)) ErrorFatal(117, name);
  return path;
}

// An entry's stored path, which need not be terminated within its field.
std::string entryPath(const VKPartitionTable& t) { return std::string(t.path, strnlen(t.path, sizeof t.path)); }

VKPartitionTable partitionEntry(int index) {
  VKPartitionTable t;
  if (GetPartitionParameters(index, &t) != 0) storeFailed();
  return t;
}

// Makes every missing directory of path, each with mode 0755.
int makeDirectories(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return -1;
  }
  return 0;
}

}  // namespace

const ConfigCommand FramesConfigCommands[] = {
    {"ZevezAzave", 4, 0, FramesSetType},
    {"Clip", 2, 0, ClipPath},
    {nullptr, 0, 0, nullptr},
};

int FramesConfig(const char* line) { return ConfigParseCommands(line, FramesConfigCommands); }

// "ZevezAzave device, partition, megabytes[, ignored]". A device path that starts with "~"
// lies in the home directory, as the clip base may.
void FramesSetType() {
  std::string device = EvalChar[1] ? EvalChar[1] : "";
  if (!device.empty() && device[0] == '~') device = std::string(BaseDirectory) + device.substr(1);
  if (device.size() >= size_t(ZevezAzaveNameSize)) ErrorFatal(117, device.c_str());
  keepText(ZevezAzaveName, sizeof ZevezAzaveName, device.c_str());
  keepText(ZevezAzavePartitionName, sizeof ZevezAzavePartitionName, EvalChar[2]);
  // Megabytes a file volume is made with: a size past 2^40 MB, or no number, makes none.
  const float size = EvalFloat[3];
  if (std::isnan(size) || size > 1099511627776.0f) {
    std::fprintf(stderr, "ZevezAzave: %g MB is no volume size\n", double(size));
    ZevezAzaveSize = 0;
    return;
  }
  ZevezAzaveSize = size;
}

void ClipPath() { keepText(ClipBaseDirectory, sizeof ClipBaseDirectory, EvalChar[1]); }

bool ClipDirectoryPath(const char* volume, const char* partition, char* out, size_t size) {
  char valid[VK_PATH_SIZE];
  UnixValidName(valid, partition ? partition : "", int(sizeof valid));
  const std::string path = clipBase() + "/" + lastComponent(volume ? volume : "") + "/" + valid;
  if (size == 0) return false;
  out[0] = 0;
  if (path.size() >= size) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

// Each pass also lets a replay script go on: PointerIdle passes its "idle" lines and ends the
// program once the script is over, where the polls alone would spin for ever. Without a
// script it returns at once and the wait stays a plain poll.
int WaitYesNo() {
  ringbell();
  auto released = [] {
    while (getbutton(YKEY)) PointerIdle();
    return 1;
  };
  if (getbutton(YKEY)) return released();
  for (;;) {
    if (getbutton(NKEY)) return 0;
    if (getbutton(YKEY)) return released();
    PointerIdle();
  }
}

void FramesInit() {
  FramesMainPid = getpid();
  ScreenMAX_X = getgdesc(GD_XPMAX);
  ScreenMAX_Y = getgdesc(GD_YPMAX);
  std::string path = partitionPath(ZevezAzavePartitionName);

  // Sizes are 64-bit: a file volume of 2 GiB or more keeps its whole capacity.
  const uint64_t bytes = ZevezAzaveSize > 0 ? uint64_t(double(ZevezAzaveSize) * 1024.0 * 1024.0) : 0;
  if (VolumeInitFlag) {
    MessageDisplay(4, ZevezAzaveName);
    if (!WaitYesNo()) ErrorFatal(111);
    if (OpenVolume(ZevezAzaveName, bytes, 1, 1) != 0) storeFailed();
    VKVolumeHeader header;
    if (GetVolumeParameters(&header) != 0) storeFailed();
    const int headerBlocks = GetVolumeHeaderDiskBlockSize();
    const bool ntsc = NeighbourVideoStandard() > 0;
    if (CreatePartitionL(0, 0, ZevezAzavePartitionName, path.c_str(), header.volumeblocks, uint32_t(headerBlocks),
                         720, ntsc ? 486 : 576, 3, 1.333f, 1.0f, 3, 0) != 0)
      storeFailed();
    WriteVolumeHeader();
    PartitionInitFlag = 1;
  } else if (OpenVolume(ZevezAzaveName, bytes, 1, 0) != 0) {
    storeFailed();
  }

  if (ZevezAzavePartition == -1) {
    ZevezAzavePartition = GetPartitionIndex(ZevezAzavePartitionName);
    if (ZevezAzavePartition == -1) {
      char* list = GetPartitionNameList();
      const std::string names = list ? list : "";
      delete[] list;
      ErrorFatal(102, ZevezAzavePartitionName, names.c_str());
    }
  }
  // The index is checked before anything is read with it.
  if (ZevezAzavePartition < 0 || ZevezAzavePartition > VK_NPARTAB - 1)
    ErrorFatal(101, int(ZevezAzavePartition), ZevezAzaveName);
  char name[VK_NAME_SIZE + 1];
  if (GetPartitionName(ZevezAzavePartition, name) != 0) storeFailed();
  keepText(ZevezAzavePartitionName, sizeof ZevezAzavePartitionName, name);

  path = partitionPath(ZevezAzavePartitionName);
  const VKPartitionTable t = partitionEntry(ZevezAzavePartition);
  if (entryPath(t) != path) {
    if (!PartitionInitFlag) {
      MessageDisplay(13, path.c_str());
      if (!WaitYesNo()) ErrorFatal(111);
    }
    if (CreatePartitionL(ZevezAzavePartition, t.type, std::string(t.name, strnlen(t.name, sizeof t.name)).c_str(),
                         path.c_str(), t.nblks, t.firstlbn, uint32_t(t.width), uint32_t(t.height),
                         uint32_t(t.depth), t.aspect, t.proxyratio, t.proxydepth, t.proxyregen) != 0)
      storeFailed();
    WriteVolumeHeader();
  }

  if (PartitionInitFlag) {
    if (!VolumeInitFlag) {
      MessageDisplay(5, ZevezAzavePartitionName);
      if (!WaitYesNo()) ErrorFatal(111);
    }
    MessageDisplay(6, ZevezAzavePartitionName);
    if (!WaitYesNo()) ErrorFatal(111);
    InitalisePartition(ZevezAzavePartition);
  }

  if (OpenPartition(ZevezAzavePartition) != 0) storeFailed();
  FramesWriteMarker(ZevezAzaveName);
  instFrameRefMapNoFrameHandler(FramesNoFrameHandler);
  instFrameRefMapFrameFreedHandler(FramesFrameFreedHandler);
  FramesSetGeometry(0);
}

void FramesUnInit() {
  ClosePartition();
  CloseVolume();
}

void FramesWriteMarker(const char* device) {
  const std::string marker = clipBase() + "/" + lastComponent(device) + "/.zevezazave";
  const char* m = marker.c_str();
  // Root writes the marker where users may write too: no symbolic link is followed.
  const int fd = LibraryCreate(m, false, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "Cannot create file '%s': %s.\n", m, std::strerror(errno));
    return;
  }
  const std::string text = std::string(device) + "\n";
  if (write(fd, text.data(), text.size()) != ssize_t(text.size())) {
    std::fprintf(stderr, "Cannot write in file '%s': %s.\n", m, std::strerror(errno));
    close(fd);
    if (unlink(m) != 0) std::fprintf(stderr, "Cannot remove file '%s': %s.\n", m, std::strerror(errno));
    return;
  }
  if (fchmod(fd, 0444) != 0)
    std::fprintf(stderr, "Cannot change mode of file '%s': %s.\n", m, std::strerror(errno));
  if (close(fd) != 0) std::fprintf(stderr, "Cannot close file '%s': %s.\n", m, std::strerror(errno));
}

void FramesNoFrameHandler() {
  FrameCacheFlush();
  const ShellNeighbourHooks& n = ShellNeighbours;
  if (n.ReelCenterClip && n.DestinationReel && n.DestinationClip)
    n.ReelCenterClip(*n.DestinationReel, *n.DestinationClip, 0);
  Error(113);
}

// The frame's contents are gone: its identity goes with them (the identities exist once the
// clip libraries have started), and so does its remembered cell image, the slot being handed
// out again.
void FramesFrameFreedHandler(int32_t frame) {
  if (frame >= 0 && frame < getFrameIdMapSize()) resetFrameId(frame);
  if (frame == CurrentKelmariProxy) CurrentKelmariProxy = -1;
}

void FramesSetGeometry(int afterStartUp) {
  const VKPartitionTable t = partitionEntry(ZevezAzavePartition);
  ZevezAzaveDisks = GetNbDisk();
  FramesTotal = t.frames;
  FrameWidth = t.width;
  FrameHeight = t.height;
  FrameDepth = t.depth;
  FrameStartBlock = int32_t(t.firstlbn);
  FrameBlockSizeIO = int32_t(t.frameblocksize);
  FrameStepSize = int32_t(t.framestepsize);
  Proxys = t.proxy;
  // Without proxies the proxy rings and cells are read from the frames themselves, so the
  // proxy picture is the frame's; the entry's proxy width is the frame's rounded up to 4
  // pixels, which is not a frame's row. Its proxy slot, at least a frame's, stays as it is.
  ProxyWidth = t.proxy ? t.proxywidth : t.width;
  ProxyHeight = t.proxy ? t.proxyheight : t.height;
  ProxyDepth = t.proxy ? t.proxydepth : t.depth;
  ProxyStartBlock = int32_t(t.proxyfirstlbn);
  ProxyBlockSizeIO = int32_t(t.proxyblocksize);
  ProxyStepSize = int32_t(t.proxystepsize);
  // An entry's aspect that is no ratio (NaN, infinite, 0 or below: a damaged header) is the
  // default partition's.
  GraphicsScreenAspectRatio = std::isfinite(t.aspect) && t.aspect > 0 ? t.aspect : 1.333f;

  if (FrameDepth == 3 && FrameWidth % 4 != 0) ErrorFatal(110, "");
  PIX_FS = 8 * FrameDepth;
  PIX_PS = 8 * ProxyDepth;

  if (ScreenMAX_X < FrameWidth || ScreenMAX_Y < FrameHeight || ScreenMAX_X < FrameWidth / 2 + MenuFrameCenterX ||
      ScreenMAX_Y < FrameHeight / 2 + MenuFrameCenterY)
    Tiles = 2;
  else if (NeighbourVideoStandard() <= 0 && afterStartUp == 0)
    MenuFrameCenterY = int16_t(MenuFrameCenterY + 45);

  if (Tiles == 0) {
    FrameBufferX = int16_t(MenuFrameCenterX - FrameWidth / 2);
    FrameBufferY = int16_t(MenuFrameCenterY - FrameHeight / 2);
    FrameBufferXX = int16_t(FrameBufferX + FrameWidth - 1);
    FrameBufferYY = int16_t(FrameBufferY + FrameHeight - 1);
    FrameBufferCX = MenuFrameCenterX;
    FrameBufferCY = MenuFrameCenterY;
    FrameBufferWidth = FrameWidth;
    FrameBufferHeight = FrameHeight;
  } else {
    const int w = FrameWidth / Tiles, h = FrameHeight / Tiles;
    FrameBufferX = int16_t(MenuFrameCenterX - w / 2);
    FrameBufferY = int16_t(MenuFrameCenterY - h / 2);
    FrameBufferXX = int16_t(FrameBufferX + w - 1);
    FrameBufferYY = int16_t(FrameBufferY + h - 1);
    FrameBufferCX = int16_t(FrameBufferX + FrameWidth / 4);
    FrameBufferCY = int16_t(FrameBufferY + FrameHeight / 4);
    FrameBufferWidth = int16_t(w);
    FrameBufferHeight = int16_t(h);
  }
  if (FrameBufferX < 0 || FrameBufferXX > ScreenMAX_X || FrameBufferY < 0 || FrameBufferYY > ScreenMAX_Y)
    ErrorFatal(109, "");

  CurrentKelmariProxy = -1;
  const int32_t block = GetDiskBlockSize();
  FramePixelSize = int32_t(FrameWidth) * FrameHeight;
  FrameByteSize = FrameDepth * FramePixelSize;
  FrameByteSizeIO = block * FrameBlockSizeIO;
  FrameBufferSize = (FrameDepth > 4 ? FrameDepth : 4) * FramePixelSize;
  ProxyPixelSize = int32_t(ProxyWidth) * ProxyHeight;
  ProxyByteSize = ProxyDepth * ProxyPixelSize;
  ProxyByteSizeIO = block * ProxyBlockSizeIO;
  // A proxy slot is read whole into a pool buffer (the reel cells, the player's proxies): a
  // proxy of more bytes a pixel than the frame, at a ratio near 1, or an entry from the disk,
  // can hold more than the frame's buffer, and the buffers grow to hold it.
  const uint64_t page = uint64_t(getpagesize());
  const uint64_t larger = std::max({uint64_t(uint32_t(FrameByteSizeIO)), uint64_t(uint32_t(FrameBufferSize)),
                                    uint64_t(uint32_t(ProxyByteSizeIO))});
  FramePageSize = int32_t((larger + page - 1) / page * page);
  keepText(ClipDirectory, sizeof ClipDirectory, entryPath(t).c_str());

  char line[64];
  std::snprintf(line, sizeof line, "FrameWidth = %d", int(FrameWidth));
  EvalAssign(line);
  std::snprintf(line, sizeof line, "FrameHeight = %d", int(FrameHeight));
  EvalAssign(line);
}

int ReadVolumeHeader(int index) {
  // Closing the partition saves and frees its frame-id map; the new partition gets its own.
  const bool hadMap = getFrameIdMapSize() > 0;
  if (ClosePartition() != 0) storeFailed();
  if (OpenPartition(index) != 0) storeFailed();
  ZevezAzavePartition = index;
  FramesSetGeometry(1);
  if (hadMap && initFrameIdMap(FramesTotal) != 0)
    std::fprintf(stderr, "ReadVolumeHeader : the frame-id map of %s could not be read\n", ClipDirectory);
  return 1;
}

void WriteVolumeHeader() {
  if (WriteVolumeHeaderL() != 0) storeFailed();
}

void ComputePartition(VKPartitionTable* entry, VKPtype type, const char* name, uint32_t nblks, uint32_t firstlbn,
                      int32_t width, int32_t height, int32_t depth, float aspect, float proxyRatio,
                      int16_t proxyDepth) {
  const std::string path = partitionPath(name);
  if (ComputePartitionL(entry, type, name, path.c_str(), nblks, firstlbn, uint32_t(width), uint32_t(height),
                        uint32_t(depth), aspect, proxyRatio, proxyDepth, 0) != 0)
    storeFailed();
}

int32_t OpenableFrames(const VKPartitionTable& entry) {
  if (entry.proxy == 1 && (entry.proxywidth <= 0 || entry.proxyheight <= 0)) return 0;
  return entry.frames;
}

void CreatePartition(int index, VKPtype type, const char* name, uint32_t nblks, uint32_t firstlbn, int32_t width,
                     int32_t height, int32_t depth, float aspect, float proxyRatio, int16_t proxyDepth,
                     int32_t regenerate, int initialise) {
  const std::string path = partitionPath(name);
  if (CreatePartitionL(index, type, name, path.c_str(), nblks, firstlbn, uint32_t(width), uint32_t(height),
                       uint32_t(depth), aspect, proxyRatio, proxyDepth, regenerate) != 0)
    storeFailed();
  if (initialise) InitalisePartition(index);
}

int CreatePartitionDir(int index, int report) {
  const std::string path = entryPath(partitionEntry(index));
  if (access(path.c_str(), F_OK) == 0) return 0;
  if (errno == ENOENT) {
    // Clip directories hold files root writes and counts: only their owner may change them.
    if (makeDirectories(path) != 0 && report) ErrorUnix("%s", path.c_str());
  } else if (report) {
    ErrorUnix("%s", path.c_str());
  }
  return 1;
}

void InitalisePartition(int index) {
  if (CreatePartitionDir(index, 1) != 0) return;
  const std::string path = entryPath(partitionEntry(index));
  const ShellNeighbourHooks& n = ShellNeighbours;
  if (n.clipMgtResetClipLibraries) n.clipMgtResetClipLibraries(path.c_str());
  // Resetting a desktop makes its directory the clip directory: a partition other than the
  // open one gives the open one's back, so that its desktop is not saved into another's.
  const std::string open = ClipDirectory;
  if (n.clipMgtResetDesktop) n.clipMgtResetDesktop(path.c_str());
  if (index != ZevezAzavePartition) keepText(ClipDirectory, sizeof ClipDirectory, open.c_str());
  deleteFrameIdMap(path.c_str());
}

