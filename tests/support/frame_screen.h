// The globals the frame store's start-up reads, as the tests give them: a 1280 x 1024 screen with
// the frame area at its centre, untiled, partition 0, and this process as the program's own.
#pragma once

#include <unistd.h>

#include "base/eval.h"
#include "frames/frames.h"
#include "shell/graphics.h"
#include "zevezazave/frameGeometry.h"

inline void FrameStoreScreen() {
  ScreenMAX_X = 1280;
  ScreenMAX_Y = 1024;
  MenuFrameCenterX = 640;
  MenuFrameCenterY = 512;
  Tiles = 0;
  ZevezAzavePartition = 0;
  FramesMainPid = getpid();
}
