// The Effects menu: the matte composite and the time slice, two whole-clip effects without a
// module of their own.
#include "desktop/effects.h"

#include <algorithm>
#include <cstring>

#include "desktop/clip_render.h"
#include "imgproc/ip.h"
#include "imgproc/mp.h"
#include "base/error.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"
#include "frames/frames.h"
#include "frames/memory.h"

NumericRecord CompositeBackgroundNumeric = {{.FloatValue = 100.0f}, {.FloatMin = -1000.0f}, {.FloatMax = 1000.0f}, 1.0f};
NumericRecord CompositeFrontOpacityNumeric = {{.FloatValue = 100.0f}, {.FloatMin = -1000.0f}, {.FloatMax = 1000.0f}, 1.0f};
int32_t CompositeInvertMatte = 0;
int32_t CompositeChannel = 1;  // shown and saved with the menu, read by neither action
int32_t CompositeMode = 0;
NumericRecord TimeSliceNumeric = {{1}, {1}, {100}, 1.0f};
int32_t TimeSliceType = 0;

MenuFunctionRecord EffectsMenuFunctions[] = {
    {"Composite", MENU_BUTTON, 0x9a, nullptr, EffectsComposite, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"CompositeBgRemoval", MENU_FLOAT, 0x226, &CompositeBackgroundNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"CompositeFrontOpacity", MENU_FLOAT, 0x226, &CompositeFrontOpacityNumeric, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"CompositeInvertMatte", MENU_TOGGLE, 0x213, &CompositeInvertMatte, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"CompositeChannel", MENU_INT, 0x213, &CompositeChannel, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"CompositeMode", MENU_INT, 0x213, &CompositeMode, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimeSlice", MENU_BUTTON, 0x9a, nullptr, EffectsTimeSlice, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimeSlices", MENU_INT, 0x226, &TimeSliceNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TimeSliceType", MENU_INT, 0x213, &TimeSliceType, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

namespace {

// The blending tables live for one render, whichever way it ends.
struct BlendingTables {
  BlendingTables() { IP_AllocBlendingTables(); }
  ~BlendingTables() { IP_FreeBlendingTables(); }
};

}  // namespace

void EffectsComposite() {
  for (;;) {
    if (!ClipSelect(0x27, 2)) return;
    EffectsDoComposite();
    MenuDisplay();
  }
}

void EffectsDoComposite() {
  ClipStruct* front = FrontClipPtr;
  ClipStruct* back = BackClipPtr;
  ClipStruct* matte = MatteClipPtr;
  if (!front || !back || !matte) return;
  const int32_t n = std::min({front->Frames, back->Frames, matte->Frames});
  ClipStruct* result = ClipRenderStart();
  BlendingTables tables;
  IP_MatteComputeTable(CompositeFrontOpacityNumeric.FloatValue / 100.0f, CompositeBackgroundNumeric.FloatValue / 100.0f,
                       CompositeInvertMatte, CompositeMode);
  ProcessTimer timer;
  ProcessTimerStart(&timer, n);
  for (int32_t k = 0; k < n; ++k) {
    ClipRenderProgress(&timer, 275, n, k);
    // The entry names the new frame before any read or write that can raise.
    const int32_t frame = ClipRenderAppend(result, &front->Frame[k], ClipRenderNewFrame())->No;
    // Inputs always start at their first frame, whichever frame was picked.
    ReadFrame(front->Frame[k].No, FrameA);
    ReadFrame(back->Frame[k].No, FrameB);
    ReadFrame(matte->Frame[k].No, FrameC);
    MpForkVar(IP_ApplyMatteTable_Buffer, FramePixelSize, 5, FrameA, FrameB, FrameC, FrameD, CompositeMode);
    WriteFrame(frame, FrameD);
    ClipRenderInterrupt(false, ClipRenderCentre::Destination);
  }
  ClipRenderFinish(false, ClipRenderCentre::Destination);
}

int32_t EffectsTimeSliceBands() {
  const int32_t t = std::max(TimeSliceNumeric.Value, int32_t(1));
  const int32_t size = TimeSliceType == 1 ? FrameWidth : FrameHeight;
  return size / t + (size % t ? 1 : 0);
}

void EffectsTimeSlice() {
  if (!ClipSelect(0x21, 2)) return;
  EffectsDoTimeSlice();
}

// Band s of result frame k comes from front frame k + s: the rows (type 0) or columns
// (type 1) s x T to s x T + T - 1, the last band cut at the frame's edge. The picture is
// assembled in FrameD from the rows the frame store reads, and written once.
void EffectsDoTimeSlice() {
  ClipStruct* front = FrontClipPtr;
  if (!front) return;
  const int32_t bands = EffectsTimeSliceBands();
  const int32_t m = front->Frames - bands + 1;
  if (m <= 0) Error(511);
  const int32_t t = std::max(TimeSliceNumeric.Value, int32_t(1));
  const int32_t width = FrameWidth, height = FrameHeight;
  const size_t pixel = size_t(FrameDepth), rowBytes = size_t(width) * pixel;
  ClipStruct* result = ClipRenderStart();
  ReelReDraw = 1;
  PointerWaitOff();
  ProcessTimer timer;
  ProcessTimerStart(&timer, m);
  for (int32_t k = 0; k < m; ++k) {
    ClipRenderProgress(&timer, 274, m, k);
    std::memset(FrameD, 0, size_t(FramePixelSize) * pixel);
    for (int32_t s = 0; s < bands; ++s) {
      const int32_t no = front->Frame[k + s].No;
      const int32_t first = s * t;
      if (TimeSliceType == 1) {
        const int32_t last = std::min(first + t - 1, width - 1);
        FramesReadScanLine(no, 0, height, FrameA);
        for (int32_t y = 0; y < height; ++y)
          std::memcpy(FrameD + size_t(y) * rowBytes + size_t(first) * pixel,
                      FrameA + size_t(y) * rowBytes + size_t(first) * pixel, size_t(last - first + 1) * pixel);
      } else {
        const int32_t rows = std::min(first + t - 1, height - 1) - first + 1;
        FramesReadScanLine(no, first, rows, FrameD + size_t(first) * rowBytes);
      }
      ClipRenderInterrupt(false, ClipRenderCentre::Destination);
    }
    // Named by its entry before the write, so that a write that raises leaves it in the result.
    WriteFrame(ClipRenderAppend(result, &front->Frame[k], ClipRenderNewFrame())->No, FrameD);
  }
  ClipRenderFinish(false, ClipRenderCentre::Destination);
}
