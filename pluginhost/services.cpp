// The host services plug-ins call, exported from zelko under their plain C names. They run in
// the plug-in's call, in the main thread, and forward to the host's messages and errors, its
// viewer and cursor, the frame store and the image kernels.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/error.h"
#include "base/message.h"
#include "frames/frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "imgproc/ip_filters.h"
#include "imgproc/mp.h"
#include "pluginhost/pluginhost.h"
#include "shell/cursor.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

int32_t BrivoBusy = 0;
int32_t BrivoCursor = 1;

namespace {

bool BlendingTables = false;

const char* slotName() {
  return BrivoCurrentSlot >= 0 && BrivoCurrentSlot < BrivoSlots ? BrivoSlotNames[BrivoCurrentSlot] : "Brivo";
}

}  // namespace

void BrivoFreeServiceTables() {
  if (BlendingTables) IP_FreeBlendingTables();
  BlendingTables = false;
}

extern "C" {

void brivoError(const char* text) {
  if (!text) {
    MenuDisplay();
    ErrorAbort();
  }
  char bounded[BrivoTextMax + 1];
  BrivoCopyText(bounded, text, sizeof bounded);
  Error(BrivoErrorPlugin, slotName(), bounded);
}

void brivoMessage(const char* text) {
  char bounded[BrivoTextMax + 1];
  BrivoCopyText(bounded, text, sizeof bounded);
  MessageDisplay(BrivoMessagePlugin, slotName(), bounded);
}

void brivoSetPermissions(const char* path) {
  char bounded[BrivoPathSize];
  BrivoCopyText(bounded, path, sizeof bounded);
  LibrarySetPermissions(bounded);
}

void brivoCursorBusy() {
  CursorChange(0);
  BrivoBusy = 1;
}

void brivoViewingCursor(int32_t cursor) {
  if (cursor == 32) return;
  BrivoCursor = cursor >= -1 && cursor <= 30 ? cursor : 1;
}

void brivoViewingDraw() {
  if (!BrivoViewer) return;
  ViewingSetViewer(BrivoViewer);
  ViewingDraw(1);
}

int32_t brivoGetFrame(int32_t clip, int32_t index, void* buffer) {
  if (clip < 0 || clip > 2 || uint32_t(clip) >= BrivoMaxClips || !BrivoClipPtrs || !BrivoClipPtrs[clip] ||
      BrivoClipPtrs[clip]->Frames < 1)
    brivoError("Invalid Clip Selected in <brivoGetFrame>");
  if (index < 0) brivoError("Invalid Frame Index in <brivoGetFrame>");
  if (!buffer) brivoError("Invalid Destination Buffer in <brivoGetFrame>");
  const ClipRecord* c = BrivoClipPtrs[clip];
  ReadFrame(c->Frame[std::min(index, c->Frames - 1)].No, buffer);
  return 0;
}

void brivoMpFork(BrivoMpFunction function, int32_t count, ...) {
  if (count < 0 || count > 6) {
    char text[64];
    std::snprintf(text, sizeof text, "BRIVO MultiProcessors Bad Arguments %i \n", int(count));
    brivoMessage(text);
    return;
  }
  intptr_t words[6] = {};
  va_list arguments;
  va_start(arguments, count);
  for (int32_t i = 0; i < count; ++i) words[i] = va_arg(arguments, intptr_t);
  va_end(arguments);
  MpForkVarWords(function, FramePixelSize, count, words);
}

void brivoMpInfo(int32_t* offset, int32_t* count) { MpForkInfo(offset, count); }

void brivoRGBtoYUV(int32_t r, int32_t g, int32_t b, int32_t* y, int32_t* u, int32_t* v) {
  IP_RGB_to_YUV_Pixel(int16_t(r), int16_t(g), int16_t(b), y, u, v);
}
void brivoYUVtoRGB(int32_t y, int32_t u, int32_t v, int32_t* r, int32_t* g, int32_t* b) {
  IP_YUV_to_RGB_Pixel(y, u, v, r, g, b);
}
void brivoRGBtoHLS(int32_t r, int32_t g, int32_t b, int32_t* h, int32_t* l, int32_t* s) {
  IP_RGB_to_HLS_Pixel(r, g, b, h, l, s);
}
void brivoHLStoRGB(int32_t h, int32_t l, int32_t s, int32_t* r, int32_t* g, int32_t* b, int32_t shift) {
  IP_HLS_to_RGB_Pixel(h, l, s, r, g, b, shift);
}
void brivoToYUV(const void* source, void* destination) { IP_RGB_to_YUV_Buffer(source, destination); }
void brivoFromYUV(const void* source, void* destination) { IP_YUV_to_RGB_Buffer(source, destination, 24); }
void BrivoToHLS(const void* source, void* destination) { IP_RGB_to_HLS_Buffer(source, destination); }
void BrivoFromHLS(const void* source, void* destination, int32_t shift) {
  IP_HLS_to_RGB_Buffer(source, destination, shift);
}
void brivoMonochrome(const void* source, void* destination) { IP_Monochrome_Buffer(source, destination); }
void brivoNegative(const void* source, void* destination) { IP_Negative_Buffer(source, destination); }

void brivoComposite(const void* front, const void* back, const void* matte, void* result) {
  if (!BlendingTables) {
    IP_AllocBlendingTables();
    IP_MatteComputeTable(1.0f, 1.0f, 0, 0);
    BlendingTables = true;
  }
  MpForkVar(IP_ApplyMatteTable_Buffer, FramePixelSize, 5, front, back, matte, result, 0);
}

void brivoBlur(const void* source, void* destination, int32_t sizeX, int32_t sizeY, int32_t mode) {
  struct BlurMode {
    int16_t mask, pixelSize;
  };
  static constexpr BlurMode modes[10] = {{1, 24}, {2, 24}, {4, 24}, {8, 32}, {7, 24},
                                         {7, 32}, {15, 32}, {1, 32}, {2, 32}, {4, 32}};
  if (mode < 0 || mode > 9) return;
  IP_Channel_Rect_Filter(source, sizeX, sizeY, modes[mode].mask, destination, modes[mode].pixelSize);
}

void brivoResizeBuffer(const void* source, int32_t sourceSize, void* destination, int32_t destinationSize) {
  IP_PixSizeChange_Buffer(source, destination, int16_t(sourceSize), int16_t(destinationSize));
}

void brivoCopyBuffer(const void* source, void* destination) {
  std::memcpy(destination, source, size_t(uint32_t(FrameByteSize)));
}

void brivoCopyChannel(const void* source, int32_t sourceChannel, int32_t sourceSize, void* destination,
                      int32_t destinationChannel, int32_t destinationSize) {
  const auto mask = [](int32_t channel) { return int16_t(channel >= 0 && channel <= 3 ? 1 << channel : 1); };
  IP_CopyChannel_Buffer(source, destination, mask(sourceChannel), mask(destinationChannel), int16_t(sourceSize),
                        int16_t(destinationSize));
}

}  // extern "C"
