// Values that the libraries below the modules read but that a module above them owns: the
// video front end's video standard, field dominance and picture row. The program points these at their owners' globals at
// start-up; a library's tests point them at values of their own. Unset, the standard is
// neither PAL nor NTSC, and what depends on it keeps its own setting.
#pragma once

#include <cstdint>

struct BaseNeighbourHooks {
  const int32_t* VideoStandard = nullptr;  // 0 PAL, 1 NTSC
  const int32_t* VideoFieldDominance = nullptr;  // 0 or 1
  const int16_t* VideoBufferY = nullptr;  // screen row of the bottom of the video picture area
  const int32_t* VideoFrmByteSize = nullptr;  // bytes of a video frame of the video board
};
extern BaseNeighbourHooks BaseNeighbours;

// The video standard, or -1 when no owner is wired.
inline int32_t NeighbourVideoStandard() {
  return BaseNeighbours.VideoStandard ? *BaseNeighbours.VideoStandard : -1;
}

// The field dominance and the video picture row, 0 when no owner is wired.
inline int32_t NeighbourVideoFieldDominance() {
  return BaseNeighbours.VideoFieldDominance ? *BaseNeighbours.VideoFieldDominance : 0;
}
inline int16_t NeighbourVideoBufferY() { return BaseNeighbours.VideoBufferY ? *BaseNeighbours.VideoBufferY : 0; }

// The byte size of a video frame, 0 when no owner is wired.
inline int32_t NeighbourVideoFrmByteSize() {
  return BaseNeighbours.VideoFrmByteSize ? *BaseNeighbours.VideoFrmByteSize : 0;
}
