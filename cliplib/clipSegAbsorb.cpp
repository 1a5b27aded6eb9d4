// Clip segment files taken into the current clip library: the program's half of the clip
// tools, which needs the desktop and the library table (not in libvexa).
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cliplib/clipLibMgt.h"
#include "cliplib/clipSeg.h"
#include "desktop/desktop.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"

namespace {

int selectClipFiles(const dirent* e) {
  const size_t n = std::strlen(e->d_name);
  return n >= 8 && std::strcmp(e->d_name + n - 8, ".clipseg") == 0;
}

struct DeleteSegInfo {
  void operator()(VideoSegInfo* info) const { deleteVideoSegInfo(info); }
};

}  // namespace

int absorbClipFiles(const char* libraryPath) {
  if (!libraryPath) return CLIPLIBMGT_SCAN;
  const char* slash = std::strrchr(libraryPath, '/');
  const std::string directory = slash ? std::string(libraryPath, size_t(slash - libraryPath)) : std::string(".");
  dirent** names = nullptr;
  const int n = scandir(directory.empty() ? "/" : directory.c_str(), &names, selectClipFiles, nullptr);
  if (n < 0) return CLIPLIBMGT_SCAN;
  std::vector<std::string> paths;
  for (int i = 0; i < n; ++i) {
    paths.push_back(directory + "/" + names[i]->d_name);
    std::free(names[i]);
  }
  std::free(names);

  // Only the files written for this library: their names begin with its path and an at sign.
  const std::string prefix = std::string(libraryPath) + "@";
  for (const std::string& path : paths) {
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    VideoSegInfo* read = nullptr;
    const int result = readClipFile(path.c_str(), read);
    // The record goes on every way out, a refusal of the desktop's included.
    const std::unique_ptr<VideoSegInfo, DeleteSegInfo> info(read);
    if (result) return result;
    DestinationReel = 17;
    ClipStruct* clip = ReelAllocateClip(17, 0, -1);
    try {
      std::snprintf(clip->Name, sizeof clip->Name, "%.*s", int(sizeof clip->Name - 1), info->name);
      SetAbbreviatedClipName(clip);
      // The clip takes over the reference the file's frames hold; a frame outside the
      // partition is left out, and so is one that holds no reference (the file's were never
      // counted): the library would keep a free frame, which the next recording takes. The
      // two black frames are every partition's and hold no count: their entries (black
      // leader, gaps, tails) are kept as they are.
      for (int32_t i = 0; i < info->nbFrames; ++i) {
        const int32_t frame = info->frames[i];
        if (frame == FrameBlack || frame == FrameBlackSecond) {
          ClipAllocateFrames(clip, 1);
          ClipFramePtr->No = frame;
          continue;
        }
        if (frame < FramesDataFrames || frame >= FramesTotal) {
          std::fprintf(stderr, "absorbClipFiles : frame %d of \"%s\" is outside the partition, skipped.\n", int(frame),
                       path.c_str());
          continue;
        }
        if (getFrameRef(frame) < 1) {
          std::fprintf(stderr, "absorbClipFiles : frame %d of \"%s\" is free, skipped.\n", int(frame), path.c_str());
          continue;
        }
        ClipAllocateFrames(clip, 1);
        ClipFramePtr->No = frame;
      }
      clipMgtSaveClipToLibrary(clip->SoftClip);
    } catch (...) {
      // The file stays, so its frames keep their reference: the clip goes without taking it,
      // whether its entries could not all be made or the library refused it.
      for (int32_t i = 0; i < clip->Frames; ++i) incFrameRef(clip->Frame[i].No);
      ClipDelete(DestinationReel, DestinationClip);
      throw;
    }
    ClipDelete(DestinationReel, DestinationClip);
    unlink(path.c_str());
  }
  return CLIPLIBMGT_OK;
}
