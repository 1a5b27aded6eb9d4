#include "paint/show.h"

#include "base/clock.h"
#include "base/message.h"
#include "frames/frames.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "paint/entry.h"
#include "paint/result_clips.h"
#include "shell/pointer.h"

int32_t MaskMode = 0;
uint32_t MaskColor = 0x008080FF;
int32_t PaintShow = 0, PaintShowTransp = 1, PaintBoth = 0;
int32_t PaintShowSource = 0;
int32_t DisplayDestMaskModified = 1;
int32_t PaintReverseMask = 0, PaintReverseMaskLock = 0;

void p_reverseMaskClip(int32_t showProgress, int32_t interruptible) {
  if (PaintFrameLock) return;
  if (PaintClipSelect != PAINT_FRONT_MATTE_CLIP && PaintClipSelect != PAINT_FRONT_BACK_MATTE_CLIP) return;
  ProcessTimer timer{};
  const int32_t total = MaskClipAllocated && MaskFrames ? *MaskFrames : MatteFrames ? *MatteFrames : 0;
  if (showProgress) ProcessTimerStart(&timer, total);
  PaintAllocateMaskClip();
  PaintDetachMaskClip();
  if (!MaskClipAllocated || !MaskClipPtr) return;
  if (interruptible) PointerWaitOff();
  const ClipFrame* frames = MaskFramePtr;
  const int32_t n = MaskClipPtr->Frames;
  for (int32_t i = 0; i < n; ++i) {
    bool seen = false;
    for (int32_t j = 0; j < i && !seen; ++j) seen = frames[j].No == frames[i].No;
    if (seen) continue;
    ReadFrame(frames[i].No, IP_Buffer);
    IP_Negative_Buffer(IP_Buffer, IP_Buffer);
    WriteFrame(frames[i].No, IP_Buffer);
    if (showProgress) {
      ProcessTime(&timer);
      MessageDisplay(PaintMessageReverseMaskClip, n, i + 1, timer.minutesLeft, timer.secondsLeft);
    }
    if (interruptible && PointerRead()) return;
  }
}
