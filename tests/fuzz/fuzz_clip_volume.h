// The clip library of the clip tools' targets: a file volume whose partition 0 holds 60
// frames of 64 x 48 x 3 pictures, its clip directory with the current clip library "Lib"
// holding one clip "shot" of three frames, the desktop and the clip management set up as the
// main program has them; made once a process, and put back between inputs by the helpers.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/eval.h"
#include "base/neighbours.h"
#include "cliplib/archiveManager.h"
#include "cliplib/catalogEntry.h"
#include "cliplib/clipEntry.h"
#include "cliplib/clipLibMgt.h"
#include "cliplib/clipMgtContext.h"
#include "cliplib/cliplib.h"
#include "desktop/desktop.h"
#include "frames/frames.h"
#include "frames/memory.h"
#include "model/clip_desktop.h"
#include "model/mo_video.h"
#include "shell/graphics.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameIdMap.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameRefMapSA.h"
#include "zevezazave/frameStore.h"
#include "zevezazave/partitionManager.h"
#include "zevezazave/sharedArena.h"

namespace fuzzclip {

constexpr int32_t PartitionFrames = 60;
constexpr uint32_t FrameBlocks = 19;  // 64 x 48 x 3 + 16 bytes in 512-byte blocks

inline std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every frame's reference count, in frame order.
inline std::vector<int32_t> counts() {
  std::vector<int32_t> c;
  for (int32_t f = 0; f < FramesTotal; ++f) c.push_back(getFrameRef(f));
  return c;
}

// The counts made `want` again.
inline void restoreCounts(const std::vector<int32_t>& want) {
  for (int32_t f = FramesDataFrames; f < FramesTotal; ++f) {
    while (getFrameRef(f) > want[size_t(f)]) decFrameRef(f);
    while (getFrameRef(f) < want[size_t(f)]) getCurrentPartitionManager()->getFrameRefMapSA()->incRef(&f, 1);
  }
}

// The clips of the current library as it opens afresh; -1 when it does not open.
inline int32_t catalogEntries() {
  resetDevice(ClipMgtLibraryContext);
  try {
    if (checkCatalog(ClipMgtLibraryContext) != 0) return -1;
  } catch (const ErrorUnwind&) {
    return -1;
  }
  CatalogEntry* catalog = ClipMgtLibraryContext.archiveManager->getCatalog();
  const int32_t n = catalog ? catalog->getNbEntries() : -1;
  resetDevice(ClipMgtLibraryContext);
  return n;
}

inline void clearReels() {
  for (int16_t r = 0; r < ReelCount; ++r)
    while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
}

struct Volume {
  std::string top, clips, library, libraryBytes;
  std::vector<int32_t> baseline;
  std::vector<uint8_t> bufA, bufB;
  PoServer<MoClip> server{0};
  int32_t standard = 0, videoBytes = 720 * 486 * 3;

  Volume() {
    const std::string scratch = FuzzFile(nullptr, 0, "x");
    top = scratch.substr(0, scratch.rfind('/'));
    clips = top + "/clips";
    setenv("TZ", "UTC", 1);
    tzset();
    SharedArena::SetArenaDirectory(top + "/run");
    mkdir((top + "/run").c_str(), 0700);
    SharedArena::ConfigFile = top + "/libvexaSA.cfg";
    SharedArena::InitSize = 0x01000000;
    SharedArena::InitUser = 48;
    SharedArena::AttachAddr = 0x01000000;
    mkdir(clips.c_str(), 0700);
    const std::string device = top + "/volume";
    if (OpenVolume(device.c_str(), uint64_t(8) << 20, 1, 1) != 0 ||
        CreatePartitionL(0, 0, "Main", clips.c_str(), uint32_t(PartitionFrames) * FrameBlocks,
                         uint32_t(GetVolumeHeaderDiskBlockSize()), 64, 48, 3, 1.0f, 1.0f, 3, 0) != 0 ||
        WriteVolumeHeaderL() != 0 || OpenPartition(0) != 0)
      FuzzFail("cannot make the volume");
    ScreenMAX_X = 1280;
    ScreenMAX_Y = 1024;
    MenuFrameCenterX = 640;
    MenuFrameCenterY = 512;
    Tiles = 0;
    ZevezAzavePartition = 0;
    FramesMainPid = getpid();
    FramesSetGeometry(1);
    if (getFrameIdMapSize() == 0 && initFrameIdMap(FramesTotal) != 0) FuzzFail("no frame id map");
    bufA.assign(FrameTransferSize(), 0);
    bufB.assign(FrameTransferSize(), 0);
    FrameA = bufA.data();
    FrameB = bufB.data();
    BaseNeighbours.VideoFrmByteSize = &videoBytes;
    BaseNeighbours.VideoStandard = &standard;
    ReelInit();
    ModelNeighbourHooks& m = ModelNeighbours;
    m = ModelNeighbourHooks{};
    m.incFrameRef = [](int32_t f) { incFrameRef(f); };
    m.decFrameRef = [](int32_t f) { decFrameRef(f); };
    m.allocFreeFrame = [] { return allocFreeFrame(); };
    m.FrameByteSize = &FrameByteSize;
    DesktopWireModelHooks(m);
    MoClipPointer::setServer(&server);
    MoClip::setServer(&server);
    renameDesktop("Desk");
    ClipEntry::centerClip = 1;
    std::snprintf(ClipDirectory, sizeof ClipDirectory, "%s", clips.c_str());

    clipMgtInit(2);
    clipMgtAddLibrary("Lib");
    auto* shot = new MoVSource;
    ClipRecord* rec = shot->allocateClip(1, 3, -1, 1);
    for (int i = 0; i < 3; ++i) {
      rec->Frame[i].No = allocFreeFrame();
      std::vector<uint8_t> picture(FrameTransferSize(), uint8_t(i));
      WriteFrame(rec->Frame[i].No, picture.data());
      setFrameId(rec->Frame[i].No, FrameId());
    }
    shot->rename("shot");
    clipMgtSaveClipToLibrary(shot);
    resetDevice(ClipMgtLibraryContext);
    clearReels();
    library = clips + "/Lib.library";
    libraryBytes = readAll(library);
    if (libraryBytes.empty() || catalogEntries() != 1) FuzzFail("the library was not made");
    baseline = counts();
  }
};

}  // namespace fuzzclip
