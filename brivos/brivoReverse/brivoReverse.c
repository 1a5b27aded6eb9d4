/* Reverse: the result clip is the input clip backwards, read frame by frame from the host. */
#include <stddef.h>

#include "pluginhost/brivo.h"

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
  brivoGetFrame(0, info.FrameCount - info.CurrentFrame - 1, info.Buffers[1]);
  return info.Buffers[1];
}

void BrivoUnInitialise(BrivoInfoStruct info) { (void)info; }

void* BrivoInteract(BrivoInfoStruct info, int32_t screenX, int32_t screenY, float pressure, float imageX, float imageY,
                    float zoom) {
  (void)info, (void)screenX, (void)screenY, (void)pressure, (void)imageX, (void)imageY, (void)zoom;
  return NULL;
}
