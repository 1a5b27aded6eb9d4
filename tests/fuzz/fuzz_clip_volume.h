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
#include "tests/fuzz/fuzz_frame_store.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameIdMap.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameRefMapSA.h"
#include "zevezazave/frameStore.h"
#include "zevezazave/partitionManager.h"
#include "zevezazave/sharedArena.h"

namespace fuzzclip {

constexpr int32_t PartitionFrames = 60;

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
    top = FuzzScratchFolder();
    clips = top + "/clips";
    setenv("TZ", "UTC", 1);
    tzset();
    FuzzOpenFrameStore(top, PartitionFrames, uint64_t(8) << 20);
    bufA.assign(FrameTransferSize(), 0);
    bufB.assign(FrameTransferSize(), 0);
    FrameA = bufA.data();
    FrameB = bufB.data();
    BaseNeighbours.VideoFrmByteSize = &videoBytes;
    BaseNeighbours.VideoStandard = &standard;
    FuzzWireReels();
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
