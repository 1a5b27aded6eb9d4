// Full-quality text frames: the layers rendered through the frame-buffer area's camera in n x n
// jittered passes, summed in the graphics accumulation buffer or in the kernels' software one,
// over the background frame; the single-frame preview behind "TextResult", and "TextProcess",
// which renders the frames from the current one to the last into a new clip.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/home.h"
#include "base/message.h"
#include "dve/input_frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_filters.h"
#include "platform/irisgl/gl.h"
#include "render/render.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "text/text.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int ErrorInterrupted = 5;

const void* editorRow() { return reinterpret_cast<const void*>(TextChannelEditorPress); }

// The four quarters of a frame larger than the frame area, or the whole frame.
std::vector<int32_t> renderTiles() { return Tiles ? std::vector<int32_t>{3, 4, 5, 6} : std::vector<int32_t>{0}; }

// One jittered sample of all layers under the camera matrix.
void renderSample(const MathMatrix m, int32_t n, int32_t sample) {
  const float* offset = SubPixelJitter[n - 1][sample];
  pushmatrix();
  loadmatrix(m);
  translate(offset[0], offset[1], 0);
  TxgRenderLayers();
  popmatrix();
}

void depthAlways() {
  zbuffer(TRUE);
  zfunction(ZF_ALWAYS);
}

void depthOff() {
  zbuffer(FALSE);
  zfunction(ZF_LEQUAL);
}

// The software accumulator's frame of 32-bit pixels.
uint8_t* softWork() {
  static std::vector<uint8_t> work;
  const size_t bytes = size_t(FramePixelSize) * 4;
  if (work.size() < bytes) work.assign(bytes, 0);
  return work.data();
}

// The result shown in the viewer while processing.
struct ResultShown {
  ResultShown() { textResultShown = 1; }
  ~ResultShown() { textResultShown = 0; }
  ResultShown(const ResultShown&) = delete;
  ResultShown& operator=(const ResultShown&) = delete;
};

void showFrame() {
  if (!GraphicsRGB) {
    frontbuffer(FALSE);
    backbuffer(TRUE);
  }
  if (FrameBufferY < ViewingFrameBufferY) MenuDisplay();
  else ViewingDraw(1);
}

ProcessTimer textTimer;

}  // namespace

int16_t TextFramePixelSize() { return GraphicsRead24 ? 24 : 32; }

int32_t TextAALevel() { return std::clamp(textAALevel.Value, 1, 4); }

void TextSetTileViewport(int32_t tile) {
  Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  loadmatrix(identity);
  const int32_t w = FrameWidth, h = FrameHeight;
  const int32_t x = FrameBufferX, xx = FrameBufferXX, y = FrameBufferY, yy = FrameBufferYY;
  auto set = [](int32_t left, int32_t right, int32_t bottom, int32_t top) {
    viewport(Screencoord(left), Screencoord(right), Screencoord(bottom), Screencoord(top));
  };
  switch (tile) {
    case 1: break;
    case 3: set(x, x + w - 1, y, y + h - 1); break;
    case 4: set(x - w / 2, xx, y, y + h - 1); break;
    case 5: set(x, x + w - 1, y - h / 2, yy); break;
    case 6: set(x - w / 2, xx, y - h / 2, yy); break;
    default: set(x, xx, y, yy); break;
  }
  GraphicsFrameMask();
}

void TextDrawBackground(int32_t tile) {
  // The backdrop of one pass: the background frame in red, green and blue, left as it is in
  // alpha. The layers are blended over it, so each sample is the text over the background.
  wmpack(0x00FFFFFF);
  blendfunction(BF_ONE, BF_ZERO);
  if (textBackFrame) lrectwriteBuffer(textBackFrame, int16_t(tile), TextFramePixelSize());
  wmpack(0xFFFFFFFF);
}

void TextRenderAcbuf(uint8_t* dest, int32_t tile) {
  // Each sample is composed over the background, as in the software path. Composing the
  // background afterwards by one minus the text's alpha would be wrong for partly transparent
  // text: "over" blending also blends alpha, leaving a*a where it should leave a.
  TextSetTileViewport(tile);
  MathMatrix m;
  TextCameraMatrix(m);
  depthAlways();
  acbuf(AC_CLEAR, 0.0f);
  const int32_t n = TextAALevel();
  for (int32_t i = 0; i < n * n; ++i) {
    czclear(0, getgdesc(GD_ZMAX));
    TextDrawBackground(tile);
    renderSample(m, n, i);
    acbuf(AC_ACCUMULATE, 1.0f);
  }
  depthOff();
  acbuf(AC_RETURN, 1.0f / float(n * n));
  // The composed frame is opaque.
  wmpack(0xFF000000);
  cpack(0xFF000000);
  clear();
  wmpack(0xFFFFFFFF);
  GraphicsScreen();
  readsource(SRC_AUTO);
  if (dest) lrectreadBuffer(dest, int16_t(tile), TextFramePixelSize());
}

void TextRenderSoft(uint8_t* dest) {
  // Every sample is text drawn over the background, read back and summed at 32 bits a pixel;
  // the mean is converted once into the destination's pixel size.
  const int32_t n = TextAALevel();
  const bool accumulate = IP_AcbufBuffer != nullptr;
  uint8_t* work = softWork();
  if (accumulate) IP_acbuf_32(IP_AC_CLEAR, 0.0f, work);
  // Without the accumulator's buffer the frame is drawn once, unjittered, rather than left unread.
  const int32_t samples = accumulate ? n * n : 1;
  for (int32_t i = 0; i < samples; ++i) {
    for (int32_t tile : renderTiles()) {
      TextSetTileViewport(tile);
      MathMatrix m;
      TextCameraMatrix(m);
      wmpack(0x00FFFFFF);
      if (textBackFrame) lrectwriteBuffer(textBackFrame, int16_t(tile), TextFramePixelSize());
      depthAlways();
      zclear();
      renderSample(m, accumulate ? n : 1, i);
      depthOff();
      readsource(SRC_AUTO);
      lrectreadBuffer(work, int16_t(tile), 32);
      wmpack(0xFFFFFFFF);
    }
    if (accumulate) IP_acbuf_32(IP_AC_ACCUMULATE, 1.0f, work);
  }
  if (accumulate) IP_acbuf_32(IP_AC_RETURN, 1.0f / float(n * n), work);
  GraphicsScreen();
  if (!dest) return;
  if (TextFramePixelSize() == 24) IP_PixSizeChange_Buffer(work, dest, 32, 24);
  else std::memcpy(dest, work, size_t(FramePixelSize) * 4);
}

void TextRenderFrame(uint8_t* dest) {
  if (!textGen || !textGen->camera) return;
  readsource(SRC_AUTO);
  if (!GraphicsRGB) {
    GraphicsBlankFrame();
    frontbuffer(TRUE);
    backbuffer(FALSE);
  } else {
    frontbuffer(FALSE);
    backbuffer(TRUE);
  }
  wmpack(0xFFFFFFFF);
  subpixel(TRUE);
  TextCameraSetup(0);
  pushviewport();
  pushmatrix();
  ChCameraViewport(textGen->camera);
  if (GraphicsAcbuf) {
    for (int32_t tile : renderTiles()) TextRenderAcbuf(dest, tile);
  } else {
    TextRenderSoft(dest);
  }
  popmatrix();
  popviewport();
  if (!GraphicsRGB) {
    GraphicsUnBlankFrame();
    frontbuffer(FALSE);
    backbuffer(TRUE);
  }
  subpixel(FALSE);
  if (Debug) {
    const struct mallinfo2 mi = mallinfo2();
    std::printf("MEMORY USE : %.2f MB\n", double(mi.arena) / 1048576.0);
  }
}

void TextPreview() {
  if (textShowResult && textResultFrame) {
    CursorChange(0);
    TextGoFrame(float(textFrame.Value), textUpdateMode);
    MenuUpdate(editorRow(), 0);
    TextLoadBackground(textFrame.Value);
    TextRenderFrame(textResultFrame);
    showFrame();
    CursorChange(1);
  }
  TextRedraw();
}

void TextWriteFrame(uint8_t* buffer, int32_t begin, int32_t end, int32_t index) {
  ResultClipWrite(buffer, begin, end, index);
}

void TextProcess() {
  // A run needs the module entered: before its clips are picked it has no frames.
  if (!textGen || !textResultFrame) return;
  PointerWaitOff();
  PointerGetUserInterrupt();
  TextWriteFrame(nullptr, 1, 0, 0);
  const int32_t start = textFrame.Value, count = textFrames.Value - start + 1;
  ProcessTimerStart(&textTimer, count);
  ResultShown shown;
  for (int32_t f = start; f <= textFrames.Value; ++f) {
    textFrame.Value = f;
    ProcessTime(&textTimer);
    MenuUpdate(&textFrame, 0);
    MessageDisplay(TextMessageProcess, count, f - start, textTimer.minutesLeft, textTimer.secondsLeft);
    TextGoFrame(float(f), 1);
    MenuUpdate(editorRow(), 0);
    TextLoadBackground(f);
    TextRenderFrame(textResultFrame);
    if (textFieldMode && IP_Buffer) {
      // The second field is the page half a frame later, over the same background.
      auto* second = static_cast<uint8_t*>(IP_Buffer);
      TextGoFrame(float(f) + 0.5f, 1);
      TextRenderFrame(second);
      // Back to the current frame, so that the editor, the view and keys set after the run (or
      // after an error in it) are at the frame, not half a frame on.
      TextGoFrame(float(f), 1);
      IP_Interlace_Buffer(textResultFrame, second, textResultFrame, TextFramePixelSize());
    }
    showFrame();
    uint8_t* out = textResultFrame;
    if (!GraphicsRead24 && IP_Buffer) {
      IP_PixSizeChange_Buffer(textResultFrame, IP_Buffer, 32, 24);
      out = static_cast<uint8_t*>(IP_Buffer);
    }
    TextWriteFrame(out, 0, 0, f - 1);
    if (PointerGetUserInterrupt()) {
      TextWriteFrame(nullptr, 0, 1, 0);
      textResultShown = 0;
      Error(ErrorInterrupted);
    }
  }
  TextWriteFrame(nullptr, 0, 1, 0);
  // A finished run reads all its frames done.
  if (count > 0) MessageDisplay(TextMessageProcess, count, count, 0, 0);
}
