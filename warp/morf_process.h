// The morph process: the frames from "MorfFrame" to "MorfFrames" rendered with the full
// rendering settings into a new destination clip, one frame of the store each, until the
// last frame or a pen press; and the clean-up that returns the module to interaction.
#pragma once

#include <cstdint>

constexpr int32_t MessageMorfProcess = 682;  // total, done, minutes and seconds left
constexpr int32_t ErrorMorfInterrupted = 5;
constexpr int32_t ErrorMorfStoreFull = 113;

// The "MorfProcess" action. Ends normally, or through Error: 5 when interrupted, 113 when the
// frame store has no free frame (the frames written stay in the clip).
void MorfProcess();
void MorfProcessEnd();
