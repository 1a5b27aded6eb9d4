/* Average1: the three-frame average over frames it caches itself in its scratch buffers
 * (buffers 2 onwards, one a frame); frames past the cache pass unchanged. */
#include <stddef.h>

#include "brivos/average.h"
#include "pluginhost/brivo.h"

static int32_t AvailableBuffers = 0; /* the cache: buffer count - 2 frames */
static int32_t Output = 0;           /* output frames so far; never reset while loaded */

int32_t BrivoInitialise(BrivoInfoStruct info) {
  AvailableBuffers = info.BufferCount - 2;
  return BRIVO_MODE_PROCESS;
}

int32_t BrivoClips(void) { return 1; }

int32_t BrivoProcessStart(BrivoInfoStruct info) {
  const int32_t i = info.CurrentFrame;
  if (i >= AvailableBuffers) return 1;
  brivoCopyBuffer(info.Buffers[0], info.Buffers[i + 2]);
  return i + 1 == info.FrameCount || i + 1 == AvailableBuffers ? i + 1 : 0;
}

void* BrivoProcess(BrivoInfoStruct info) {
  const int32_t k = Output;
  if (k == 0) {
    Output = 1;
    return info.Buffers[2];
  }
  ++Output;
  if ((uint32_t)k < (uint32_t)(AvailableBuffers - 1) && (uint32_t)k < (uint32_t)(info.FrameCount - 1)) {
    BrivoAverageThree(info.Buffers[k + 1], info.Buffers[k + 2], info.Buffers[k + 3], info.Buffers[1],
                      info.PixelCount);
    return info.Buffers[1];
  }
  return info.Buffers[0];
}

void BrivoUnInitialise(BrivoInfoStruct info) { (void)info; }

void* BrivoInteract(BrivoInfoStruct info, int32_t screenX, int32_t screenY, float pressure, float imageX, float imageY,
                    float zoom) {
  (void)info, (void)screenX, (void)screenY, (void)pressure, (void)imageX, (void)imageY, (void)zoom;
  return NULL;
}
