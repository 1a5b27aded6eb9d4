/* Composite: the front clip over the back clip through the matte clip, by the host's matte
 * composite. */
#include <stddef.h>
#include <string.h>

#include "pluginhost/brivo.h"

int32_t BrivoInitialise(BrivoInfoStruct info) {
  (void)info;
  return BRIVO_MODE_PROCESS;
}

int32_t BrivoClips(void) { return 3; } /* front, back, matte */

int32_t BrivoProcessStart(BrivoInfoStruct info) {
  memset(info.Buffers[3], 0, (size_t)info.FrameBytes);
  return 1;
}

void* BrivoProcess(BrivoInfoStruct info) {
  brivoComposite(info.Buffers[0], info.Buffers[1], info.Buffers[2], info.Buffers[3]);
  return info.Buffers[3];
}

void BrivoUnInitialise(BrivoInfoStruct info) { (void)info; }

void* BrivoInteract(BrivoInfoStruct info, int32_t screenX, int32_t screenY, float pressure, float imageX, float imageY,
                    float zoom) {
  (void)info, (void)screenX, (void)screenY, (void)pressure, (void)imageX, (void)imageY, (void)zoom;
  return NULL;
}
