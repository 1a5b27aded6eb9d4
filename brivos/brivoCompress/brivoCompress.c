/* Compress: every "Num frames" input frames averaged into one output frame. The gathered
 * frames wait in buffers 2 onwards; the count starts again at each run's first frame, and a
 * count the buffers cannot hold is refused. The control is kept in the host's setup file,
 * named after the plug-in's setup path. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "brivos/setup_name.h"
#include "pluginhost/brivo.h"

static void* CompressCallback(int32_t reason, BrivoInfoStruct info);

BrivoIntControl BrivoInt6 = {1, 1, 10, 1, 0, "Num frames: %d", CompressCallback};

static int32_t Gathered = 0;    /* frames in buffers 2 .. Gathered + 1 */
static int32_t LastFrame = -1;  /* the input frame of the last start since the last output */

static void* CompressCallback(int32_t reason, BrivoInfoStruct info) {
  (void)reason, (void)info;
  brivoReprocess();
  return NULL;
}

int32_t BrivoInitialise(BrivoInfoStruct info) {
  brivoLoadSetup(BrivoSetupName(&info));
  return BRIVO_MODE_INTERACTIVE;
}

int32_t BrivoClips(void) { return 1; }

int32_t BrivoProcessStart(BrivoInfoStruct info) {
  /* Only the next frame of a run, or the last frame offered again, adds to the gathering; any
   * other frame is a new run's or render's first, and what a stopped run left is dropped. */
  if (LastFrame < 0 || (info.CurrentFrame != LastFrame && info.CurrentFrame != LastFrame + 1)) Gathered = 0;
  LastFrame = info.CurrentFrame;
  if (Gathered + 2 >= info.BufferCount) {
    char text[120];
    snprintf(text, sizeof text, "Num frames %d needs %d frame buffers, there are %d", (int)BrivoInt6.value,
             (int)(BrivoInt6.value + 2), (int)info.BufferCount);
    Gathered = 0;
    brivoError(text);
  }
  brivoCopyBuffer(info.Buffers[0], info.Buffers[Gathered + 2]);
  ++Gathered;
  return Gathered >= BrivoInt6.value ? 1 : 0;
}

void* BrivoProcess(BrivoInfoStruct info) {
  const int32_t n = Gathered;
  uint8_t* out = info.Buffers[1];
  if (n < 1) return info.Buffers[0];
  const float frames = (float)n;
  const size_t bytes = (size_t)info.PixelCount * 3;
  for (size_t i = 0; i < bytes; i += 3) {
    float r = 0.0f, g = 0.0f, b = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
      const uint8_t* p = info.Buffers[k + 2] + i;
      r += p[2];
      g += p[1];
      b += p[0];
    }
    out[i + 2] = (uint8_t)(r / frames);
    out[i + 1] = (uint8_t)(g / frames);
    out[i] = (uint8_t)(b / frames);
  }
  Gathered = 0;
  LastFrame = -1;
  return out;
}

void BrivoUnInitialise(BrivoInfoStruct info) { brivoSaveSetup(BrivoSetupName(&info)); }
