// The globals paint's frame-store tests set once their volume is open: partition 0, this
// process as the program's own, a 1280 x 1024 screen (largest pixel 1279, 1023) with the
// frame area at its centre, untiled, and the frame geometry taken from the partition.
#pragma once

#include <unistd.h>

#include "base/eval.h"
#include "frames/frames.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

namespace paint_test {

inline void PaintVolumeScreen() {
  ZevezAzavePartition = 0;
  FramesMainPid = getpid();
  ScreenMAX_X = 1279, ScreenMAX_Y = 1023;
  MenuFrameCenterX = 640, MenuFrameCenterY = 512;
  Tiles = 0;
  FramesSetGeometry(1);
}

}  // namespace paint_test
