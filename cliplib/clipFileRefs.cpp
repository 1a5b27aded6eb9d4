/*
 * Goes through a partition's directory, picks the clip archives by the ending of their names and
 * enters the frames listed in their tables of contents into the map. The first failure ends the
 * walk, and what was counted before it stays in the map, so a non-zero result means a partial
 * count.
 */
#include "cliplib/clipFileRefs.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cliplib/archive.h"
#include "cliplib/clipLibDevice.h"
#include "cliplib/deviceDataVideo.h"
#include "zevezazave/frameRefMapSA.h"
#include "zevezazave/frontend/frames.h"

namespace {

bool endsWith(const std::string& name, const char* suffix) {
  // The size test keeps the subtraction from wrapping on short names. For "a.library" the
  // comparison starts at 9 - 8 = 1.
  const size_t s = std::strlen(suffix);
  return name.size() >= s && name.compare(name.size() - s, s, suffix) == 0;
}

// Only picture frames of the partition reach the map; a damaged archive's others are left out.
std::vector<int32_t> validFrames(const FrameRefMapSA* map, const DeviceData* data) {
  // Duplicates are kept. With a map of 100 frames, 99 is the highest number let through; without a
  // map just the lower bound applies.
  std::vector<int32_t> good;
  const int32_t* table = data ? data->getNbTable() : nullptr;
  for (int32_t i = 0; table && i < data->getNbFrames(); ++i)
    if (table[i] >= FramesDataFrames && (!map || table[i] < map->getNbFrames())) good.push_back(table[i]);
  return good;
}

int countArchive(FrameRefMapSA* map, const std::string& path, bool desktop) {
  // The device gets no map, because the counting is done below from the table of contents.
  ClipLibDevice* device = ClipLibDevice::open(path.c_str(), 0, nullptr, 0);
  if (!device) {
    std::fprintf(stderr, "Error - Cannot open clip library \"%s\".\n", path.c_str());
    return 2;
  }
  Archive* archive = Archive::open(*device, 0, 0, 0, 0);
  if (!archive) {
    std::fprintf(stderr, "Error - Cannot read clip library \"%s\" table of contents.\n", path.c_str());
    delete device;
    return 3;
  }
  const ArchiveTOC* toc = archive->getTOC();
  for (int32_t i = 0; toc && i < toc->nbEntries; ++i) {
    const ArchiveSeg* seg = toc->entries[i];
    std::vector<int32_t> frames = validFrames(map, seg ? seg->devData : nullptr);
    // With a null map nothing is counted, yet the archive has been opened, so the result still
    // tells whether it can be read.
    if (!map || frames.empty()) continue;
    if (desktop) map->shield(frames.data(), int32_t(frames.size()));
    else map->incRef(frames.data(), int32_t(frames.size()));
  }
  // The archive was opened on the device, so it goes first.
  delete archive;
  delete device;
  return 0;
}

}  // namespace

int clipMgtCountClipFiles(FrameRefMapSA* map, const char* path) {
  DIR* dir = path ? opendir(path) : nullptr;
  if (!dir) return 1;
  // The names are gathered and the directory closed before any archive is opened, so the early
  // return below leaves no handle open.
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) names.push_back(e->d_name);
  closedir(dir);
  for (const std::string& name : names) {
    const std::string full = std::string(path) + "/" + name;
    int result = 0;
    if (endsWith(name, ".library")) {
      result = countArchive(map, full, false);
    } else if (endsWith(name, ".desktop")) {
      result = countArchive(map, full, true);
    } else if (endsWith(name, ".clipseg")) {
      std::fprintf(stderr, "initPartitionFrameRefMap : cannot read the clip file %s\n", full.c_str());
      result = 2;
    }
    if (result != 0) return result;
  }
  return 0;
}
