// Values that the libraries below the modules read but that a module above them owns: the
// video front end's video standard. The program points these at their owners' globals at
// start-up; a library's tests point them at values of their own. Unset, the standard is
// neither PAL nor NTSC, and what depends on it keeps its own setting.
#pragma once

#include <cstdint>

struct BaseNeighbourHooks {
  const int32_t* VideoStandard = nullptr;  // 0 PAL, 1 NTSC
};
extern BaseNeighbourHooks BaseNeighbours;

// The video standard, or -1 when no owner is wired.
inline int32_t NeighbourVideoStandard() {
  return BaseNeighbours.VideoStandard ? *BaseNeighbours.VideoStandard : -1;
}
