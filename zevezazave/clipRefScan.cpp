#include "zevezazave/clipRefScan.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>

namespace {

bool endsWith(const char* name, const char* suffix) {
  const size_t n = std::strlen(name), s = std::strlen(suffix);
  return n >= s && std::strcmp(name + n - s, suffix) == 0;
}

// What a clip file holds is read with the clip-library archive reader; a file the scan
// cannot read stops it, so that the map is not taken as complete.
int countFile(FrameRefMapSA*, const char* path, const char* name) {
  std::fprintf(stderr, "initPartitionFrameRefMap : cannot read the clip file %s/%s\n", path, name);
  return 2;
}

}  // namespace

int initPartitionFrameRefMap(FrameRefMapSA* map, const char* path) {
  DIR* dir = path ? opendir(path) : nullptr;
  if (!dir) return 1;
  int result = 0;
  while (const dirent* e = readdir(dir)) {
    if (!endsWith(e->d_name, ".library") && !endsWith(e->d_name, ".desktop") && !endsWith(e->d_name, ".clipseg"))
      continue;
    result = countFile(map, path, e->d_name);
    if (result != 0) break;
  }
  closedir(dir);
  return result;
}
