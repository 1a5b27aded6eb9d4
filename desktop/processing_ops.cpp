// The Processing menu's frame operations: one picture kernel a frame (flip, automatic matte,
// monochrome, negative, posterise), the conversions to and from YUV, and the two-clip
// arithmetic of the logic operations. A frame that a clip holds over several entries is
// processed once and its output shared by those entries.
#include <algorithm>

#include "desktop/clip_render.h"
#include "desktop/processing.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "imgproc/mp.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"
#include "frames/frames.h"
#include "frames/memory.h"

int32_t FlipMode = 0;
int32_t LogicOpsMode = 0;
NumericRecord AutoMatteMinNumeric = {{.FloatValue = 0.0f}, {.FloatMin = 0.0f}, {.FloatMax = 255.0f}, 1.0f};
NumericRecord AutoMatteMaxNumeric = {{.FloatValue = 255.0f}, {.FloatMin = 0.0f}, {.FloatMax = 255.0f}, 1.0f};
NumericRecord AutoMatteGainNumeric = {{.FloatValue = 100.0f}, {.FloatMin = 0.0f}, {.FloatMax = 1000.0f}, 1.0f};
int32_t PosteriseMode = 0;
NumericRecord PosteriseLevelNumeric = {{2}, {1}, {255}, 1.0f};

namespace {

using Kernel = void (*)(const void* source, void* destination);

// The per-frame loop of one render: the frame cache in FrameB, the output of a held frame
// shared by its entries.
void perFrame(int32_t message, Kernel kernel) {
  ClipStruct* front = FrontClipPtr;
  if (!front) return;
  const int32_t n = front->Frames;
  ClipStruct* result = ClipRenderStart();
  FrameCacheInit(FrameB);
  ProcessTimer timer;
  ProcessTimerStart(&timer, n);
  int32_t output = -1;
  for (int32_t i = 0; i < n; ++i) {
    ClipRenderProgress(&timer, message, n, i);
    const ClipFrame& entry = front->Frame[i];
    if (i > 0 && output >= 0 && entry.No == front->Frame[i - 1].No) {
      ClipRenderAppend(result, &entry, incFrameRef(output));
    } else {
      // The entry names the new frame before the source read, which raises on a damaged entry.
      output = ClipRenderAppend(result, &entry, ClipRenderNewFrame())->No;
      ReadFrame(entry.No, FrameA);
      kernel(FrameA, FrameCache(output));
    }
    ClipRenderInterrupt(true, ClipRenderCentre::Destination);
  }
  ClipRenderFinish(true, ClipRenderCentre::Destination);
}

// The loop of the YUV conversions: no timer and no cache; each picture made alternately in
// FrameC and FrameB and written at once.
void convert(int32_t message, Kernel kernel) {
  ClipStruct* front = FrontClipPtr;
  if (!front) return;
  const int32_t n = front->Frames;
  ClipStruct* result = ClipRenderStart();
  int32_t output = -1;
  int32_t made = 0;
  for (int32_t i = 0; i < n; ++i) {
    MessageDisplay(message, n, i);
    const ClipFrame& entry = front->Frame[i];
    if (i > 0 && output >= 0 && entry.No == front->Frame[i - 1].No) {
      ClipRenderAppend(result, &entry, incFrameRef(output));
    } else {
      uint8_t* picture = made++ % 2 ? FrameB : FrameC;
      // The entry names the new frame before the read and write that can raise.
      output = ClipRenderAppend(result, &entry, ClipRenderNewFrame())->No;
      ReadFrame(entry.No, FrameA);
      kernel(FrameA, picture);
      WriteFrame(output, picture);
    }
    ClipRenderInterrupt(false, ClipRenderCentre::Destination);
  }
  MessageDisplay(message, n, n);
  ClipRenderFinish(false, ClipRenderCentre::Destination);
}

void loop(int16_t roles, void (*render)()) {
  for (;;) {
    if (!ClipSelect(roles, 6)) return;
    render();
    MenuDisplay();
  }
}

}  // namespace

void ProcessingFlip() { loop(33, ProcessingDoFlip); }
void ProcessingAutoMatte() { loop(33, ProcessingDoAutoMatte); }
void ProcessingMonochrome() { loop(33, ProcessingDoMonochrome); }
void ProcessingNegative() { loop(33, ProcessingDoNegative); }
void ProcessingPosterise() { loop(33, ProcessingDoPosterise); }
void ProcessingLogicOps() { loop(35, ProcessingDoLogicOps); }

void ProcessingToYUV() {
  for (;;) {
    if (!ClipSelect(33, 6)) ErrorAbort();
    ProcessingDoToYUV();
    MenuDisplay();
  }
}
void ProcessingFromYUV() { loop(33, ProcessingDoFromYUV); }

void ProcessingDoFlip() {
  perFrame(202, [](const void* s, void* d) {
    const int16_t flags = FlipMode == 0 ? 1 : FlipMode == 1 ? 2 : 3;
    IP_Flip_Buffer(s, d, flags);
  });
}

void ProcessingDoAutoMatte() {
  perFrame(204, [](const void* s, void* d) {
    AutoMatte(s, d, AutoMatteMinNumeric.FloatValue, AutoMatteMaxNumeric.FloatValue, AutoMatteGainNumeric.FloatValue);
  });
}

void ProcessingAutoMatte_NC() {
  if (AutoMatteMaxNumeric.FloatValue < AutoMatteMinNumeric.FloatValue) {
    AutoMatteMinNumeric.FloatValue = AutoMatteMaxNumeric.FloatValue - 1.0f;
    if (AutoMatteMinNumeric.FloatValue < 0.0f) AutoMatteMinNumeric.FloatValue = 0.0f;
  }
}

void ProcessingDoMonochrome() { perFrame(205, IP_Monochrome_Buffer); }
void ProcessingDoNegative() { perFrame(206, IP_Negative_Buffer); }

void ProcessingDoPosterise() {
  perFrame(207, [](const void* s, void* d) {
    const int16_t l = int16_t(PosteriseLevelNumeric.Value);
    const int16_t luma = PosteriseMode == 2 ? 256 : l;
    const int16_t chroma = PosteriseMode == 1 ? 256 : l;
    IP_PosteriseYUV_Buffer(s, d, luma, chroma);
  });
}

void ProcessingDoToYUV() { convert(210, IP_YUV_Buffer); }
void ProcessingDoFromYUV() {
  convert(211, [](const void* s, void* d) { IP_RGB_Buffer(s, d, 24); });
}

void ProcessingDoLogicOps() {
  ClipStruct* front = FrontClipPtr;
  ClipStruct* back = BackClipPtr;
  if (!front || !back) return;
  const int32_t n = std::min(front->Frames, back->Frames);
  ClipStruct* result = ClipRenderStart();
  ProcessTimer timer;
  ProcessTimerStart(&timer, n);
  for (int32_t i = 0; i < n; ++i) {
    ClipRenderProgress(&timer, 203, n, i);
    // The entry names the new frame before the reads and the write that can raise.
    const int32_t frame = ClipRenderAppend(result, &front->Frame[i], ClipRenderNewFrame())->No;
    ReadFrame(front->Frame[i].No, FrameA);
    ReadFrame(back->Frame[i].No, FrameB);
    switch (LogicOpsMode) {
      case 1: IP_Subtract_Buffer(FrameB, FrameA, FrameC, 24); break;  // Back minus Front
      case 2: IP_Multiply_Buffer(FrameA, FrameB, FrameC, 24); break;
      case 3: MpForkVar(IP_Max_Buffer, FramePixelSize, 3, FrameA, FrameB, FrameC); break;
      case 4: MpForkVar(IP_Min_Buffer, FramePixelSize, 3, FrameA, FrameB, FrameC); break;
      default: IP_Add_Buffer(FrameA, FrameB, FrameC, 24); break;
    }
    WriteFrame(frame, FrameC);
    ClipRenderInterrupt(false, ClipRenderCentre::Destination);
  }
  ClipRenderFinish(false, ClipRenderCentre::Destination);
}
