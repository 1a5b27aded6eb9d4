// The arena layer pointed at a scratch directory, as the frame-store tests and fuzz targets
// run it.
#pragma once

#include <sys/stat.h>

#include <string>

#include "zevezazave/ioError.h"
#include "zevezazave/sharedArena.h"

// Points the arena layer at `dir`/run, with a configuration file in `dir` that is missing,
// the test sizes of the arena, and no I/O error pending.
inline void PointArenaAt(const std::string& dir) {
  SharedArena::SetArenaDirectory(dir + "/run");
  mkdir((dir + "/run").c_str(), 0700);
  SharedArena::ConfigFile = dir + "/libvexaSA.cfg";
  SharedArena::InitSize = 0x01000000;
  SharedArena::InitUser = 48;
  SharedArena::AttachAddr = 0x01000000;
  IoClearError();
}
