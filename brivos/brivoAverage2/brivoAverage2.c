/* Average2: each frame but the first and last averaged with its neighbours, which it reads
 * from the host. */
#include <stddef.h>

#include "brivos/average.h"
#include "pluginhost/brivo.h"

/* Keeps nothing from one frame to the next: BrivoProcess fetches both neighbours into scratch
   buffers 2 and 3, averages them around the input in buffer 0, and returns buffer 1 with the
   result. */
int32_t BrivoInitialise(BrivoInfoStruct info) {
  (void)info;
  return BRIVO_MODE_PROCESS;
}

int32_t BrivoClips(void) { return 1; }

int32_t BrivoProcessStart(BrivoInfoStruct info) {
  (void)info;
  return 1;
}

void* BrivoProcess(BrivoInfoStruct info) {
  const int32_t current = info.CurrentFrame;
  /* An end frame lacks one neighbour, so its input goes out untouched: with a FrameCount of 5,
     frames 0 and 4 pass through and 1 to 3 are averaged. */
  if (current == 0 || current + 1 == info.FrameCount) return info.Buffers[0];
  brivoGetFrame(0, current - 1, info.Buffers[2]);
  brivoGetFrame(0, current + 1, info.Buffers[3]);
  BrivoAverageThree(info.Buffers[2], info.Buffers[0], info.Buffers[3], info.Buffers[1], info.PixelCount);
  return info.Buffers[1];
}

void BrivoUnInitialise(BrivoInfoStruct info) { (void)info; }

void* BrivoInteract(BrivoInfoStruct info, int32_t screenX, int32_t screenY, float pressure, float imageX, float imageY,
                    float zoom) {
  (void)info, (void)screenX, (void)screenY, (void)pressure, (void)imageX, (void)imageY, (void)zoom;
  return NULL;
}
