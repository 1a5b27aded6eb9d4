/* Blend: the front clip mixed with the back clip by a percentage, on all processors. The
 * setup-page value serves direct processing, the first-control-page value the module; both
 * are kept in the raw state file. */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "brivos/state.h"
#include "pluginhost/brivo.h"

void* BlendCallback(int32_t reason, BrivoInfoStruct info);

BrivoFloatControl BrivoFloat0 = {100.0f, 0.0f, 100.0f, 0.1f, 0, "Blend Percent %.1f", NULL};
BrivoFloatControl BrivoFloat6 = {100.0f, 0.0f, 100.0f, 0.1f, 0, "Blend Percent %.1f", BlendCallback};

static const BrivoStateField State[] = {BRIVO_STATE_FLOAT(BrivoFloat0), BRIVO_STATE_FLOAT(BrivoFloat6)};
#define STATE_FIELDS ((int)(sizeof State / sizeof State[0]))

/* The worker: its share of the pixels, front × p + back × (1 − p) in single precision. */
static void BlendProcess(const float* share, const uint8_t* front, const uint8_t* back, uint8_t* result) {
  int32_t offset = 0, count = 0;
  brivoMpInfo(&offset, &count);
  const float p = *share;
  const float q = (float)(1.0 - (double)p);
  const size_t first = (size_t)offset * 3;
  const uint8_t* f = front + first;
  const uint8_t* b = back + first;
  uint8_t* r = result + first;
  for (int32_t i = 0; i < count; ++i, f += 3, b += 3, r += 3) {
    r[2] = (uint8_t)(f[2] * p + b[2] * q);
    r[1] = (uint8_t)(f[1] * p + b[1] * q);
    r[0] = (uint8_t)(f[0] * p + b[0] * q);
  }
}

int32_t BrivoInitialise(BrivoInfoStruct info) {
  BrivoStateRead(info.SetupPath, State, STATE_FIELDS);
  return BRIVO_MODE_BOTH;
}

int32_t BrivoClips(void) { return 2; }

int32_t BrivoProcessStart(BrivoInfoStruct info) {
  memset(info.Buffers[2], 0, (size_t)info.FrameBytes);
  return 1;
}

void* BrivoProcess(BrivoInfoStruct info) {
  float p = (float)((double)(info.ModuleFlag ? BrivoFloat6.value : BrivoFloat0.value) / 100.0);
  brivoMpFork((BrivoMpFunction)BlendProcess, 4, (intptr_t)&p, (intptr_t)info.Buffers[0], (intptr_t)info.Buffers[1],
              (intptr_t)info.Buffers[2]);
  return info.Buffers[2];
}

void* BlendCallback(int32_t reason, BrivoInfoStruct info) {
  return reason == 0 || reason == 1 ? BrivoProcess(info) : NULL;
}

void BrivoUnInitialise(BrivoInfoStruct info) { BrivoStateWrite(info.SetupPath, State, STATE_FIELDS); }

void* BrivoInteract(BrivoInfoStruct info, int32_t screenX, int32_t screenY, float pressure, float imageX, float imageY,
                    float zoom) {
  (void)info, (void)screenX, (void)screenY, (void)pressure, (void)imageX, (void)imageY, (void)zoom;
  return NULL;
}
