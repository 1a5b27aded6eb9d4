/* Invert: each output frame is the complement of its input frame, byte by byte. */
#include <stddef.h>
#include <string.h>

#include "pluginhost/brivo.h"

/* Works as a stateless filter on one clip: BrivoProcess reads Buffers[0], fills Buffers[1] and
   returns it, while the viewer and shutdown entries do nothing. */
int32_t BrivoInitialise(BrivoInfoStruct info) {
  (void)info;
  return BRIVO_MODE_PROCESS;
}

int32_t BrivoClips(void) { return 1; }

int32_t BrivoProcessStart(BrivoInfoStruct info) {
  memset(info.Buffers[1], 0, (size_t)info.FrameBytes);
  return 1;
}

void* BrivoProcess(BrivoInfoStruct info) {
  const uint8_t* in = info.Buffers[0];
  uint8_t* out = info.Buffers[1];
  /* Three bytes make a pixel; 255 - v turns 0 into 255 and 200 into 55, so the result stays within
     a byte and inverting twice restores the input. */
  for (int32_t i = 0; i < info.PixelCount; ++i, in += 3, out += 3) {
    out[0] = (uint8_t)(255 - in[0]);
    out[1] = (uint8_t)(255 - in[1]);
    out[2] = (uint8_t)(255 - in[2]);
  }
  return info.Buffers[1];
}

void BrivoUnInitialise(BrivoInfoStruct info) { (void)info; }

void* BrivoInteract(BrivoInfoStruct info, int32_t screenX, int32_t screenY, float pressure, float imageX, float imageY,
                    float zoom) {
  (void)info, (void)screenX, (void)screenY, (void)pressure, (void)imageX, (void)imageY, (void)zoom;
  return NULL;
}
