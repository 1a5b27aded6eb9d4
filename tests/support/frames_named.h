// The frames of the open partition in use that no entry of a desktop clip names: a frame
// taken for a clip and lost on the way shows here.
#pragma once

#include <cstdint>
#include <set>

#include "desktop/desktop.h"
#include "frames/frames.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"

inline int32_t FramesNoEntryNames() {
  std::set<int32_t> named;
  for (int16_t r = 0; r < ReelCount; ++r)
    for (int16_t c = 0; c < Reel[r].ClipCount; ++c)
      for (int32_t i = 0; i < Clip[r][c]->Frames; ++i)
        if (const int32_t f = Clip[r][c]->Frame[i].No; f >= FramesDataFrames && f < FramesTotal) named.insert(f);
  return FramesTotal - FramesDataFrames - getNbFreeFrames() - int32_t(named.size());
}
