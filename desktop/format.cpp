// The Format menu. Every operation reads its sources from the Front (and Back and Matte)
// roles and writes a new clip at the Destination; the sources never change. Pictures are
// 24-bit; the fields' rows follow the video standard and field dominance of the video front
// end, which dominance reversal and the pulldown conversions change for one kernel call.
#include "desktop/format.h"

#include <algorithm>
#include <cstdio>

#include "desktop/clip_render.h"
#include "imgproc/ip.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "frames/frames.h"
#include "frames/memory.h"

int32_t DeInterlaceInterp = 1;
NumericRecord FieldMergeNumeric = {{100}, {0}, {100}, 1.0f};
NumericRecord InterleaveNumeric = {{1}, {1}, {1000}, 1.0f};
NumericRecord DealNumeric = {{2}, {2}, {100}, 1.0f};
int32_t SeparationType = 0;

#define FORMAT_ROW(name, kind, attributes, data, action) \
  {name, kind, attributes, data, action, nullptr, 0, nullptr, MenuPickRect, nullptr}
MenuFunctionRecord FormatMenuFunctions[] = {
    FORMAT_ROW("ReverseDominance", MENU_BUTTON, 0x9a, nullptr, FormatReverseDominance),
    FORMAT_ROW("DeInterlace", MENU_BUTTON, 0x9a, nullptr, FormatDeInterlace),
    FORMAT_ROW("DeInterlaceInterp", MENU_INT, 0x213, &DeInterlaceInterp, nullptr),
    FORMAT_ROW("Interlace", MENU_BUTTON, 0x9a, nullptr, FormatInterlace),
    FORMAT_ROW("FieldMerge", MENU_BUTTON, 0x9a, nullptr, FormatFieldMerge),
    FORMAT_ROW("FieldMergeLevel", MENU_INT, 0x226, &FieldMergeNumeric, nullptr),
    FORMAT_ROW("Interleave", MENU_BUTTON, 0x9a, nullptr, FormatInterleave),
    FORMAT_ROW("InterleaveSpacing", MENU_INT, 0x226, &InterleaveNumeric, nullptr),
    FORMAT_ROW("Deal", MENU_BUTTON, 0x9a, nullptr, FormatDeal),
    FORMAT_ROW("DealClips", MENU_INT, 0x226, &DealNumeric, nullptr),
    FORMAT_ROW("Separation", MENU_BUTTON, 0x9a, nullptr, FormatSeparation),
    FORMAT_ROW("SeparationType", MENU_INT, 0x213, &SeparationType, nullptr),
    FORMAT_ROW("Combination", MENU_BUTTON, 0x9a, nullptr, FormatCombination),
    FORMAT_ROW("FilmCompress", MENU_BUTTON, 0x29a, nullptr, FormatFilmCompress),
    FORMAT_ROW("FilmExpand", MENU_BUTTON, 0x29a, nullptr, FormatFilmExpand),
    MENU_TABLE_END,
};
#undef FORMAT_ROW

namespace {

constexpr int16_t Bits = 24;

// The field dominance set for one kernel call and put back afterwards, however it ends.
class DominanceFor {
 public:
  explicit DominanceFor(int32_t value) : saved(NeighbourValue(ShellNeighbours.VideoFieldDominance)) {
    NeighbourSet(ShellNeighbours.VideoFieldDominance, value);
  }
  ~DominanceFor() { NeighbourSet(ShellNeighbours.VideoFieldDominance, saved); }

 private:
  int32_t saved;
};

int32_t dominance() { return NeighbourValue(ShellNeighbours.VideoFieldDominance); }

// The frame loop of every action: picks until one is cancelled.
void loop(int16_t roles, void (*render)()) {
  for (;;) {
    if (!ClipSelect(roles, 6)) return;
    render();
    MenuDisplay();
  }
}

void pollInterrupt() { ClipRenderInterrupt(false, ClipRenderCentre::Destination); }
void finishRender() { ClipRenderFinish(false, ClipRenderCentre::Destination); }

// A rendered picture as a new frame with a copy of the source entry. The entry names the
// frame before the write, so that a write that raises leaves it in the result.
ClipFrame* writeNew(ClipStruct* result, const ClipFrame* source, void* picture) {
  ClipFrame* entry = ClipRenderAppend(result, source, ClipRenderNewFrame());
  WriteFrame(entry->No, picture);
  return entry;
}

}  // namespace

void FormatReverseDominance() { loop(0x21, FormatDoReverseDominance); }
void FormatDeInterlace() { loop(0x21, FormatDoDeInterlace); }
void FormatInterlace() { loop(0x21, FormatDoInterlace); }
void FormatFieldMerge() { loop(0x21, FormatDoFieldMerge); }
void FormatInterleave() { loop(0x23, FormatDoInterleave); }
void FormatDeal() { loop(0x21, FormatDoDeal); }
void FormatSeparation() { loop(0x21, FormatDoSeparation); }
void FormatCombination() { loop(0x27, FormatDoCombination); }
void FormatFilmCompress() {
  MessageDisplay(228);
  MessageBackground(MessageCurrentMenu ? MessageCurrentMenu() : 0, 228);
  loop(0x21, FormatDoFilmCompress);
}
void FormatFilmExpand() { loop(0x21, FormatDoFilmExpand); }

// Each output frame joins field 2 of one frame with field 1 of the next, in the other order.
void FormatDoReverseDominance() {
  ClipStruct* front = FrontClipPtr;
  if (!front) return;
  const int32_t n = front->Frames;
  ClipStruct* result = ClipRenderStart();
  ProcessTimer timer;
  ProcessTimerStart(&timer, n);
  for (int32_t i = 0; i < n; ++i) {
    ClipRenderProgress(&timer, 220, n - 1, i);
    ReadFrame(front->Frame[i].No, FrameA);
    if (i >= 1) {
      IP_DeInterlace_Buffer(FrameA, FrameC, 1, 0, Bits);
      {
        DominanceFor flipped(dominance() ? 0 : 1);
        IP_Interlace_Buffer(FrameB, FrameC, FrameD, Bits);
      }
      writeNew(result, &front->Frame[i], FrameD);
    }
    IP_DeInterlace_Buffer(FrameA, FrameB, 2, 0, Bits);
    pollInterrupt();
  }
  finishRender();
}

void FormatDoDeInterlace() {
  ClipStruct* front = FrontClipPtr;
  if (!front) return;
  const int32_t n = front->Frames;
  ClipStruct* result = ClipRenderStart();
  ProcessTimer timer;
  ProcessTimerStart(&timer, 2 * n);
  for (int32_t i = 0; i < n; ++i) {
    ReadFrame(front->Frame[i].No, FrameA);
    for (int16_t field = 1; field <= 2; ++field) {
      ClipRenderProgress(&timer, 221, 2 * n, 2 * i + field - 1);
      IP_DeInterlace_Buffer(FrameA, FrameB, field, DeInterlaceInterp, Bits);
      writeNew(result, &front->Frame[i], FrameB)->State = 0;
    }
    pollInterrupt();
  }
  finishRender();
}

void FormatDoInterlace() {
  ClipStruct* front = FrontClipPtr;
  if (!front) return;
  if (front->Frames < 2) Error(512);
  const int32_t n = front->Frames / 2;
  ClipStruct* result = ClipRenderStart();
  ProcessTimer timer;
  ProcessTimerStart(&timer, n);
  for (int32_t k = 0; k < n; ++k) {
    ClipRenderProgress(&timer, 222, n, k);
    ReadFrame(front->Frame[2 * k].No, FrameA);
    ReadFrame(front->Frame[2 * k + 1].No, FrameB);
    IP_Interlace_Buffer(FrameA, FrameB, FrameC, Bits);
    writeNew(result, &front->Frame[k], FrameC);
    pollInterrupt();
  }
  finishRender();
}

// A frame held over several entries is merged once; its entries share the output frame.
void FormatDoFieldMerge() {
  ClipStruct* front = FrontClipPtr;
  if (!front) return;
  const int32_t n = front->Frames;
  ClipStruct* result = ClipRenderStart();
  ProcessTimer timer;
  ProcessTimerStart(&timer, n);
  int32_t output = -1;
  for (int32_t i = 0; i < n; ++i) {
    ClipRenderProgress(&timer, 223, n, i);
    if (i > 0 && output >= 0 && front->Frame[i].No == front->Frame[i - 1].No) {
      ClipRenderAppend(result, &front->Frame[i], incFrameRef(output));
    } else {
      ReadFrame(front->Frame[i].No, FrameA);
      IP_FieldMerge_Buffer(FrameA, FrameB, int16_t(FieldMergeNumeric.Value), Bits);
      output = writeNew(result, &front->Frame[i], FrameB)->No;
    }
    pollInterrupt();
  }
  finishRender();
}

void FormatDoInterleave() {
  ClipStruct* front = FrontClipPtr;
  ClipStruct* back = BackClipPtr;
  if (!front || !back) return;
  ClipStruct* result = ClipRenderStart();
  const int32_t spacing = std::max(InterleaveNumeric.Value, int32_t(1));
  int32_t f = 0, b = 0;
  while (f < front->Frames && b < back->Frames) {
    ClipRenderReuse(result, &front->Frame[f++]);
    for (int32_t j = 0; j < spacing && b < back->Frames; ++j) ClipRenderReuse(result, &back->Frame[b++]);
    pollInterrupt();
  }
  finishRender();
}

void FormatDoDeal() {
  ClipStruct* front = FrontClipPtr;
  if (!front) return;
  const int32_t n = std::min(DealNumeric.Value, front->Frames);
  // Deal shows no progress of its own. An empty Front clip starts no clip, and a start is what
  // drops a line that an earlier render stopped by an error left behind.
  ClipRenderDropProgress();
  for (int32_t d = 0; d < n; ++d) {
    ClipStruct* result = ClipRenderStart();
    for (int32_t i = d; i < front->Frames; i += n) ClipRenderReuse(result, &front->Frame[i]);
    pollInterrupt();
  }
  finishRender();
}

void FormatDoSeparation() {
  static const char* const Colours[3] = {"red", "green", "blue"};
  static const int16_t Channel[3] = {IP_RED, IP_GREEN, IP_BLUE};
  static const int16_t Others[3] = {IP_GREEN | IP_BLUE, IP_RED | IP_BLUE, IP_RED | IP_GREEN};
  ClipStruct* front = FrontClipPtr;
  if (!front) return;
  const int32_t type = SeparationType >= 0 && SeparationType <= 2 ? SeparationType : 0;
  const int32_t n = front->Frames;
  ClipStruct* result = ClipRenderStart();
  std::snprintf(result->Name, sizeof result->Name, "%s separation", Colours[type]);
  SetAbbreviatedClipName(result);
  ProcessTimer timer;
  ProcessTimerStart(&timer, n);
  for (int32_t i = 0; i < n; ++i) {
    ClipRenderProgress(&timer, 224, n, i);
    ReadFrame(front->Frame[i].No, FrameA);
    IP_CopyChannel_Buffer(FrameA, FrameA, Channel[type], Others[type], Bits, Bits);
    writeNew(result, &front->Frame[i], FrameA);
    pollInterrupt();
  }
  finishRender();
}

void FormatDoCombination() {
  ClipStruct* front = FrontClipPtr;
  ClipStruct* back = BackClipPtr;
  ClipStruct* matte = MatteClipPtr;
  if (!front || !back || !matte) return;
  const int32_t n = std::min({front->Frames, back->Frames, matte->Frames});
  ClipStruct* result = ClipRenderStart();
  ProcessTimer timer;
  ProcessTimerStart(&timer, n);
  for (int32_t i = 0; i < n; ++i) {
    ClipRenderProgress(&timer, 225, front->Frames, i);
    ReadFrame(front->Frame[i].No, FrameA);
    ReadFrame(back->Frame[i].No, FrameB);
    ReadFrame(matte->Frame[i].No, FrameC);
    IP_CopyChannel_Buffer(FrameA, FrameD, IP_RED, IP_RED, Bits, Bits);
    IP_CopyChannel_Buffer(FrameB, FrameD, IP_GREEN, IP_GREEN, Bits, Bits);
    IP_CopyChannel_Buffer(FrameC, FrameD, IP_BLUE, IP_BLUE, Bits, Bits);
    writeNew(result, &front->Frame[i], FrameD);
    pollInterrupt();
  }
  finishRender();
}

// Five video frames give four film frames: positions 0 to 2 of the cadence as they are, 3 and
// 4 interlaced into one. The picked frame is position 0.
void FormatDoFilmCompress() {
  ClipStruct* front = FrontClipPtr;
  if (!front) return;
  const int32_t n = front->Frames;
  const int32_t anchor = FrontFrame;
  auto position = [anchor](int32_t i) { return ((i - anchor) % 5 + 5) % 5; };
  ClipStruct* result = ClipRenderStart();
  ProcessTimer timer;
  ProcessTimerStart(&timer, n);
  for (int32_t i = position(0) == 4 ? 1 : 0; i < n; ++i) {
    ClipRenderProgress(&timer, 226, 4 * n / 5, result->Frames);
    switch (position(i)) {
      case 3: ReadFrame(front->Frame[i].No, FrameA); break;
      case 4: {
        ReadFrame(front->Frame[i].No, FrameB);
        {
          DominanceFor first(1);
          IP_Interlace_Buffer(FrameA, FrameB, FrameC, Bits);
        }
        writeNew(result, &front->Frame[i], FrameC);
        break;
      }
      default: ClipRenderReuse(result, &front->Frame[i]); break;
    }
    pollInterrupt();
  }
  finishRender();
}

// Four film frames A, B, C, D give five video frames: A, B over A, C over B, C, D.
void FormatDoFilmExpand() {
  ClipStruct* front = FrontClipPtr;
  if (!front) return;
  const int32_t n = front->Frames;
  ClipStruct* result = ClipRenderStart();
  ProcessTimer timer;
  ProcessTimerStart(&timer, n);
  for (int32_t i = 0; i < n; ++i) {
    ClipRenderProgress(&timer, 227, 5 * n / 4, result->Frames);
    switch (i % 4) {
      case 0:
        ClipRenderReuse(result, &front->Frame[i]);
        ReadFrame(front->Frame[i].No, FrameA);
        break;
      case 1: {
        ReadFrame(front->Frame[i].No, FrameB);
        {
          DominanceFor first(1);
          IP_Interlace_Buffer(FrameB, FrameA, FrameC, Bits);
        }
        writeNew(result, &front->Frame[i], FrameC);
        break;
      }
      case 2: {
        ReadFrame(front->Frame[i].No, FrameA);
        {
          DominanceFor first(1);
          IP_Interlace_Buffer(FrameA, FrameB, FrameC, Bits);
        }
        writeNew(result, &front->Frame[i], FrameC);
        ClipRenderReuse(result, &front->Frame[i]);
        break;
      }
      default: ClipRenderReuse(result, &front->Frame[i]); break;
    }
    pollInterrupt();
  }
  finishRender();
}
