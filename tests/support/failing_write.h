// The frame store's write through the model's hook, made to raise error 116 at the n-th write
// counted from the arming: the runs' paths for a frame that could not be written.
#pragma once

#include <cstdint>

#include "base/error.h"
#include "frames/frames.h"
#include "model/clip_desktop.h"

namespace failing_write {

inline int32_t failAt = -1, writes = 0;

// The write of index `at` (0 the first from now; -1 none) raises.
inline void Arm(int32_t at) {
  failAt = at, writes = 0;
  ModelNeighbours.WriteFrame = [](int32_t no, void* b) {
    if (writes++ == failAt) ErrorFatal(116, "injected");
    ::WriteFrame(no, b);
  };
}

}  // namespace failing_write
