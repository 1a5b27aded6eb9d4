// The slate pictures: the generated slate frame, drawn in the video area of the program's
// window and read back into the frame store, and the proxies the entry list shows.
#include <cstring>
#include <vector>

#include "text/gfont/gfont.h"
#include "cliplib/slate.h"
#include "desktop/desktop.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/neighbours.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"

SlateNeighbourHooks SlateNeighbours;

namespace {

constexpr uint32_t SlateGrey = 0x00969696;
constexpr uint32_t SlateBarGrey = 0x005a5a5a;
constexpr uint32_t SlateBarYellow = 0x0000ffff;
constexpr float RecordFontSize = 40;

struct VideoArea {
  int16_t x = 0, y = 0, width = 0, height = 0;
};

VideoArea videoArea() {
  VideoArea a;
  const ShellNeighbourHooks& s = ShellNeighbours;
  if (!s.VideoBufferX || !s.VideoBufferY || !s.VideoBufferXX || !s.VideoBufferYY) return a;
  a.x = *s.VideoBufferX;
  a.y = *s.VideoBufferY;
  a.width = int16_t(*s.VideoBufferXX - a.x + 1);
  a.height = int16_t(*s.VideoBufferYY - a.y + 1);
  return a;
}

int16_t framePixelBits() { return FrameDepth == 3 ? 24 : 32; }

// Draws a frame-store picture of w1 x h1 scaled to w2 x h2 with its lower-left corner at (x, y):
// the hardware zoom where the graphics have one, else a software zoom into IP_Buffer, which
// holds one frame: a larger picture (half a video area over small frames) gets its own buffer.
void drawScaled(const uint8_t* pixels, int32_t w1, int32_t h1, int32_t w2, int32_t h2, int16_t x, int16_t y) {
  if (w2 <= 0 || h2 <= 0) return;
  const int16_t bits = framePixelBits();
  pixmode(PM_SIZE, bits);
  if (GraphicsZoom) {
    rectzoom(float(w2) / float(w1), float(h2) / float(h1));
    lrectwrite(Screencoord(x), Screencoord(y), Screencoord(x + w1 - 1), Screencoord(y + h1 - 1),
               reinterpret_cast<const uint32_t*>(pixels));
    rectzoom(1, 1);
  } else if (IP_Buffer) {
    const size_t bytes = px::rowBytes(size_t(w2), bits) * size_t(h2);
    const size_t frameBytes = size_t(FrameWidth) * size_t(FrameHeight) * size_t(FrameDepth);
    std::vector<uint32_t> own;
    void* zoomed = IP_Buffer;
    if (bytes > frameBytes) {
      own.resize((bytes + 3) / 4);
      zoomed = own.data();
    }
    IP_Zoom_Buffer(pixels, w1, h1, w2, h2, zoomed, bits);
    lrectwrite(Screencoord(x), Screencoord(y), Screencoord(x + w2 - 1), Screencoord(y + h2 - 1),
               static_cast<const uint32_t*>(zoomed));
  }
  pixmode(PM_SIZE, 32);
}

// Reads the video area of the back buffer into `frame` as a frame of the partition: at the
// frame's pixel size (24 bits for 3 bytes, 32 for 4) and, where the area is not the frame's
// size, read into a buffer of its own and zoomed to it. False, with nothing read, for other
// depths and for areas whose 24-bit rows are padded (the zoom takes packed rows).
bool readAreaAsFrame(const VideoArea& a, uint8_t* frame) {
  if (FrameDepth != 3 && FrameDepth != 4) return false;
  const int16_t bits = framePixelBits();
  const bool same = a.width == FrameWidth && a.height == FrameHeight;
  const size_t row = px::rowBytes(size_t(a.width), bits);
  if (!same && row != size_t(a.width) * size_t(bits / 8)) return false;
  std::vector<uint32_t> area(same ? 0 : (row * size_t(a.height) + 3) / 4);
  readsource(SRC_BACK);
  pixmode(PM_SIZE, bits);
  lrectread(Screencoord(a.x), Screencoord(a.y), Screencoord(a.x + a.width - 1), Screencoord(a.y + a.height - 1),
            same ? reinterpret_cast<uint32_t*>(frame) : area.data());
  pixmode(PM_SIZE, 32);
  readsource(SRC_FRONT);
  if (!same) IP_Zoom_Buffer(area.data(), a.width, a.height, FrameWidth, FrameHeight, frame, bits);
  return true;
}

// The texts in the record font at size 40, style 4, blended over the grey.
void drawText(const char* name, const char* description, const char* location) {
  if (!recordFont) return;
  GFontSetCur(recordFont);
  GFontSetSize(GFontGetCur(), RecordFontSize, 0);
  GFontSetEncodingOffset(0);
  const int32_t style = GFontGetStyle();
  GFontSetStyle(4);
  dither(0);
  blendfunction(BF_SA, BF_MSA);
  polysmooth(1);
  subpixel(1);
  cpack(0xffffffff);
  const VideoArea a = videoArea();
  const struct {
    const char* text;
    int16_t y;
  } lines[] = {{name, 380}, {description, 340}, {location, 300}};
  for (const auto& l : lines)
    if (l.text) {
      pushmatrix();
      translate(float(a.x + 20), float(a.y + l.y), 0);
      GFontDrawStr(l.text);
      popmatrix();
    }
  subpixel(0);
  polysmooth(0);
  blendfunction(BF_ONE, BF_ZERO);
  dither(1);
  GFontSetStyle(style);
}

}  // namespace

void Slate::setSlateFrame(uint32_t* pixels) {
  // A full store gives no frame, asked first: its own error, which the program's handler
  // raises, would end the write of the archive the slate is for.
  const int32_t f = getNbFreeFrames() > 0 ? allocFreeFrame() : -1;
  if (f == -1) return;
  // The slate holds the frame before the write, so that its end gives the frame back even
  // when the write raises.
  slateFrame = f;
  if (SlateNeighbours.WriteFrame) SlateNeighbours.WriteFrame(f, pixels);
}

void Slate::genSlateFrame(int withText) {
  if (slateFrame != -1) return;
  const VideoArea a = videoArea();
  uint8_t* frame = SlateNeighbours.FrameA ? *SlateNeighbours.FrameA : nullptr;
  if (!frame || a.width <= 0 || a.height <= 0 || !SlateNeighbours.ReadFrame) return;

  frontbuffer(0);
  backbuffer(1);
  scrmask(Screencoord(a.x), Screencoord(a.x + a.width - 1), Screencoord(a.y), Screencoord(a.y + a.height - 1));
  wmpack(0xffffffff);
  cpack(SlateGrey);
  clear();
  if (withText) drawText(name, description, location);

  const int32_t halfW = a.width / 2, halfH = a.height / 2;
  if (nbFrames >= 1) {
    SlateNeighbours.ReadFrame(frameNbs[0], frame);
    drawScaled(frame, FrameWidth, FrameHeight, halfW, halfH, a.x, a.y);
  }
  if (nbFrames >= 2) {
    SlateNeighbours.ReadFrame(frameNbs[nbFrames - 1], frame);
    drawScaled(frame, FrameWidth, FrameHeight, halfW, halfH, int16_t(a.x + halfW), a.y);
  }

  const bool read = readAreaAsFrame(a, frame);
  backbuffer(0);
  frontbuffer(1);
  ReelReDraw = 1;
  if (read) setSlateFrame(reinterpret_cast<uint32_t*>(frame));
}

void Slate::displayProxy(int32_t index, int16_t x, int16_t y, int16_t width, int16_t height) {
  if (index < 0 || index >= nbFrames) return;
  uint8_t* frame = SlateNeighbours.FrameA ? *SlateNeighbours.FrameA : nullptr;
  if (!frame || !SlateNeighbours.ReadFrame) return;
  proxyIndex = index;
  if (slateFrame == -1) {
    SlateNeighbours.ReadFrame(frameNbs[index], frame);
    drawScaled(frame, FrameWidth, FrameHeight, width, height, x, y);
  } else if (index < 2) {
    // The stored picture holds the first frame in its lower-left quarter and the last in its
    // lower-right one; later indexes have no picture of their own there.
    SlateNeighbours.ReadFrame(slateFrame, frame);
    const int32_t qw = FrameWidth / 2, qh = FrameHeight / 2;
    const int32_t bytes = FrameDepth == 3 ? 3 : 4;
    const int32_t rowBytes = FrameDepth == 3 ? (FrameWidth * 3 + 3) / 4 * 4 : FrameWidth * 4;
    const int32_t quarterRow = FrameDepth == 3 ? (qw * 3 + 3) / 4 * 4 : qw * 4;
    std::vector<uint8_t> quarter(size_t(quarterRow) * size_t(qh));
    for (int32_t r = 0; r < qh; ++r)
      memcpy(quarter.data() + size_t(r) * size_t(quarterRow),
             frame + size_t(r) * size_t(rowBytes) + size_t(index) * size_t(qw) * size_t(bytes), size_t(qw) * size_t(bytes));
    drawScaled(quarter.data(), qw, qh, width, height, x, y);
  }
  const Screencoord top = Screencoord(y - 2), bottom = Screencoord(y - 4);
  if (index == 0 || nbFrames < 2) {
    cpack(SlateBarGrey);
    rectfi(x, bottom, Icoord(x + width - 1), top);
    return;
  }
  // In 64 bits: a long slate's index times a wide bar passes the int range.
  const int32_t split = x + int32_t(int64_t(index) * width / (nbFrames - 1)) - 1;
  cpack(SlateBarYellow);
  rectfi(x, bottom, Icoord(split), top);
  if (index != nbFrames - 1) {
    cpack(SlateBarGrey);
    rectfi(Icoord(split + 1), bottom, Icoord(x + width - 1), top);
  }
}
