// The calls through which an effect announces the frames it renders into a result clip, so
// that a disk recorder could record them as they are made. No recorder takes them: they do
// nothing, and an effect runs the same with or without a recorder configured.
#pragma once

#include <cstdint>

// Once, right after the empty result clip exists and before its first frame; returns 0.
int32_t DdrProcessBegin();
// Once for each result frame, with the rendered buffer and the 0-based frame.
void DdrProcessRecordFrame(void* buffer, int32_t frame);
// Once after the last frame (or after a run stopped by a press), with 0 and the frame count.
void DdrProcessEnd(int32_t flag, int32_t frames);

// Whoever wants to follow the calls (a recorder that takes frames as they are rendered, a
// test); each unset member is skipped. The program sets none.
struct DdrProcessWatchers {
  void (*Begin)() = nullptr;
  void (*RecordFrame)(void* buffer, int32_t frame) = nullptr;
  void (*End)(int32_t flag, int32_t frames) = nullptr;
};
extern DdrProcessWatchers DdrProcessWatch;
