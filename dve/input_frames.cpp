#include "dve/input_frames.h"

#include <cstring>

#include "colour/colour.h"
#include "colour/corr.h"
#include "zevezazave/frameGeometry.h"

int32_t InputLockedFrame(int32_t lock, int32_t frame) { return lock != -1 ? lock : frame; }

int32_t InputReadFrame(const ClipStruct* clip, int32_t frame, uint8_t* buffer, int32_t& current, bool read) {
  if (!clip || !buffer || clip->Frames <= 0 || !clip->Frame) return 0;
  int32_t i = frame - 1;
  if (i >= clip->Frames) i = clip->Frames - 1;
  if (i < 0) i = 0;
  const int32_t no = clip->Frame[i].No;
  if (no == current) return 0;
  if (read && ModelNeighbours.ReadFrame) ModelNeighbours.ReadFrame(no, buffer);
  current = no;
  return 1;
}

void InputDropIfCorrectionMoves(Correction* correction, int32_t& current, int32_t frame, int32_t loadedAt) {
  if (current != -1 && correction && CorrCompareMotionValues(correction, float(frame), float(loadedAt)) == 0)
    current = -1;
}

void InputCorrect(Correction* correction, uint8_t* buffer, int32_t frame, uint8_t* work) {
  if (!correction || !work) return;
  if (ColourIndirectProcessBuffer(correction, buffer, nullptr, nullptr, work, frame))
    std::memcpy(buffer, work, size_t(FrameByteSize));
}
