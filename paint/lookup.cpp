/*
 * Builds lookup tables for dividing by 255 and for blending a mask colour over a channel, turns
 * the paint image or a mask buffer grey, draws a palette's preview for the library, and flips
 * through neighbouring frames while a key is held. The mask tables are remembered with the colour
 * and mode they were built for, so a caller can test them with p_maskLookupBuiltFor before
 * rebuilding. The grey and preview code work in shared buffers, PaintTmp2 and IP_Buffer, and
 * overwrite what those held. The flip book loads all its frames first, then only displays them.
 */
#include "paint/lookup.h"

#include <algorithm>
#include <cstring>

#include "desktop/play.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/cursor.h"
#include "paint/entry.h"
#include "paint/frame_load.h"
#include "paint/palette.h"
#include "paint/parked.h"
#include "paint/show.h"
#include "paint/undo.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/menu_draw.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

uint8_t dividelut[PaintDivideLookupSize];
// Indexed by mask value * 256 + channel value, one table for each channel of the mask colour.
uint8_t masklur[65536], masklug[65536], masklub[65536];
int32_t maskluInit = 0;

namespace {
int32_t divideDone = 0;
// What the mask tables were last built for.
uint32_t maskluColour = 0;
int32_t maskluHalf = 0;
}  // namespace

void p_buildDivideLookup() {
  if (divideDone) return;
  for (int32_t i = 0; i < PaintDivideLookupSize; ++i) dividelut[i] = uint8_t(i / 255);
  divideDone = 1;
}

void p_buildMaskLookup(uint32_t maskColour, int32_t mode) {
  const int32_t r = int32_t(maskColour & 0xff), g = int32_t((maskColour >> 8) & 0xff),
                b = int32_t((maskColour >> 16) & 0xff);
  for (int32_t m = 0; m < 256; ++m) {
    // Mode 1 halves the mask, so even a full mask lets the picture through. With red 200 over a
    // value of 100 and mask 255, k is 127 and the result is (25400 + 12800) / 255 = 149; in
    // another mode it is 200.
    const int32_t k = mode == 1 ? m / 2 : m;
    for (int32_t v = 0; v < 256; ++v) {
      const size_t i = size_t(m) * 256 + size_t(v);
      masklur[i] = uint8_t((r * k + (255 - k) * v) / 255);
      masklug[i] = uint8_t((g * k + (255 - k) * v) / 255);
      masklub[i] = uint8_t((b * k + (255 - k) * v) / 255);
    }
  }
  maskluInit = 1;
  maskluColour = maskColour;
  maskluHalf = mode == 1;
}

// Modes other than 1 give identical tables, so only the halving is compared; the colour is
// compared with all 32 bits.
int32_t p_maskLookupBuiltFor(uint32_t maskColour, int32_t mode) {
  return maskluInit && maskluColour == maskColour && maskluHalf == (mode == 1) ? 1 : 0;
}

void p_lumBuffer(int32_t readSource) {
  readsource(readSource);
  const Screencoord x0 = PaintImageBufferX, x1 = PaintImageBufferXX, y0 = PaintImageBufferY,
                    y1 = PaintImageBufferYY;
  if (GraphicsAcbuf) {
    // Green gathers 0.587 G + 0.114 B + 0.299 R, then blue and red take it; the copies shift
    // each byte one place towards red (-8) or blue (+8).
    wmpack(0xff00);
    // Green is accumulated first because the next copies overwrite it, while the write mask keeps
    // red and blue intact until their turn. The weights add up to 100 and the return scales by
    // 0.01: R 200, G 100, B 50 gives 5870 + 570 + 5980 = 12420, so about 124.
    acbuf(AC_CLEAR_ACCUMULATE, 58.7f);
    pixmode(PM_SHIFT, -8);
    rectcopy(x0, y0, x1, y1, x0, y0);
    acbuf(AC_ACCUMULATE, 11.4f);
    pixmode(PM_SHIFT, 8);
    rectcopy(x0, y0, x1, y1, x0, y0);
    acbuf(AC_ACCUMULATE, 29.9f);
    acbuf(AC_RETURN, 0.01f);
    wmpack(0xff0000);
    pixmode(PM_SHIFT, 8);
    rectcopy(x0, y0, x1, y1, x0, y0);
    wmpack(0xff);
    pixmode(PM_SHIFT, -8);
    rectcopy(x0, y0, x1, y1, x0, y0);
    // Shift and write mask are lasting graphics state, so both go back to plain full-colour
    // copying.
    pixmode(PM_SHIFT, 0);
    wmpack(0xffffff);
    return;
  }
  PaintReadBuffer(PaintTmp2, TileCurrent, 32, readSource, 0, 1);
  IP_Monochrome_Buffer32(PaintTmp2, PaintTmp2);
  wmpack(0xffffff);
  PaintDisplayBuffer(PaintTmp2, TileCurrent, 32, 0, 1);
}

// Works in place on one frame of 4-byte pixels; byte 0 of each pixel is kept.
void p_monochromeMask(void* buffer) {
  if (!buffer) return;
  auto* p = static_cast<uint8_t*>(buffer);
  for (int32_t i = 0; i < FramePixelSize; ++i, p += 4) p[1] = p[2] = p[3];
}

void p_makePaletteProxy(int16_t right, int16_t left, int16_t bottom, int16_t top, const uint8_t* palette,
                        const char* fileName) {
  if (!palette || !IP_Buffer) return;
  const int32_t w = right - left + 1, h = top - bottom + 1, W = FrameWidth, H = FrameHeight;
  if (w <= 0 || h <= 0) return;
  // The largest whole scale that stays under the frame width and half its height. A 100 x 80
  // picture in a 720 x 576 frame gets k = 3, giving kw 300, kh 240 and swatches of 26 x 36. A
  // picture too large even at k = 1 is turned away below, before IP_Buffer is touched.
  int32_t k = 1;
  while ((k + 1) * w < W && 2 * (k + 1) * h < H) ++k;
  const int32_t kw = k * w, kh = k * h, pw = kw / 10 - 4, ph = kh / 6 - 4;
  if (kw > W || kh > H) return;
  // The proxy frame: 24-bit pixels (B, G, R), rows padded to 4 bytes, as the proxy maker takes.
  auto* frame = static_cast<uint8_t*>(IP_Buffer);
  const size_t row = px::rowBytes(size_t(W), 24);
  const uint32_t back = ViewingGetBackColor();
  auto put = [&](int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r) {
    // Clipping is needed because the swatches under a tall picture can run past the frame.
    if (x < 0 || y < 0 || x >= W || y >= H) return;
    uint8_t* p = frame + size_t(y) * row + size_t(x) * 3;
    p[0] = b, p[1] = g, p[2] = r;
  };
  const auto bb = uint8_t(back >> 16), bg = uint8_t(back >> 8), br = uint8_t(back);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) put(x, y, bb, bg, br);
  // The 44 is the gap of 20 under the picture plus six swatch gaps of 4.
  const int32_t x0 = std::max(0, (W - kw) / 2), y0 = std::max(0, (H - kh - 6 * ph - 44) / 2);
  // The picture as the palette data holds it: 3 bytes a pixel, rows padded to 4 bytes, as many
  // rows as the data has room for.
  const uint8_t* picture = palette + PaletteColourWords * 4;
  const size_t pictureRow = px::rowBytes(size_t(w), 24);
  const int32_t rows = int32_t(std::min<size_t>(size_t(h), size_t(PaletteDataBytes - PaletteColourWords * 4) / pictureRow));
  for (int32_t sy = 0; sy < rows; ++sy)
    for (int32_t sx = 0; sx < w; ++sx) {
      const uint8_t* s = picture + size_t(sy) * pictureRow + size_t(sx) * 3;
      for (int32_t dy = 0; dy < k; ++dy)
        for (int32_t dx = 0; dx < k; ++dx) put(x0 + sx * k + dx, y0 + sy * k + dy, s[0], s[1], s[2]);
    }
  for (int32_t c = 0; c < 10; ++c)
    for (int32_t r = 0; r < 6; ++r) {
      // Swatches run down each column, skipping the first two words: the top of the second column
      // is word 8.
      const uint32_t colour = px::load32(palette + size_t(2 + 6 * c + r) * 4);
      const int32_t sx = x0 + c * (pw + 4), sy = y0 + kh + 20 + r * (ph + 4);
      for (int32_t y = 0; y < ph; ++y)
        for (int32_t x = 0; x < pw; ++x)
          put(sx + x, sy + y, uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour));
    }
  LibrarySaveProxy(fileName, frame);
}

namespace {

// The next swap interval of the player's cadence for `rate`, walking its zero-ended list and
// starting again at the head after the last; 2 without a cadence table.
class Cadence {
 public:
  explicit Cadence(int32_t rate) {
    if (!SwapInterval) return;
    if (rate < 0) rate = 0;
    if (rate >= SwapIntervalRows) rate = SwapIntervalRows - 1;
    head_ = next_ = SwapInterval[rate].Cycle;
  }
  int16_t next() {
    // A list of 2, 3, 0 yields 2, 3, 2, 3 and so on; an empty list yields 2 as well.
    if (!head_ || !*head_) return 2;
    if (!*next_) next_ = head_;
    return *next_++;
  }

 private:
  const int16_t* head_ = nullptr;
  const int16_t* next_ = nullptr;
};

}  // namespace

void p_flipBook(int32_t frame, int32_t reach, int32_t, int32_t keyDevice, uint32_t maskColour, int32_t maskFromClip,
                int32_t mode, uint8_t* const buffers[PaintFlipBuffers], uint8_t* destMask, uint8_t* mask) {
  if (reach < 0 || reach >= 5 || mode < 0 || mode > 2 || !buffers) return;
  RemovePaintCursor();
  // Mode 0 centres the window on the frame, 1 starts there and 2 ends there. A window starting
  // before frame 1 is moved up at full length, but one past the last frame is cut short. Frame 3
  // with reach 2 in mode 2 gives -1 to 3, moved to 1 to 5.
  int32_t first = mode == 0 ? frame - reach : mode == 1 ? frame : frame - 2 * reach;
  int32_t last = first + 2 * reach;
  if (first < 1) {
    last += 1 - first;
    first = 1;
  }
  if (last > PaintFramesNumeric.Value) last = PaintFramesNumeric.Value;
  if (last < first) return;
  // Checked before any loading, so a missing buffer leaves the others unchanged.
  for (int32_t f = first; f <= last; ++f)
    if (!buffers[f - first]) return;
  if (MaskMode >= 0 && MaskMode <= 2)
    for (int32_t f = first; f <= last; ++f) {
      uint8_t* buffer = buffers[f - first];
      p_loadDestFrame(f, buffer, 32);
      if (MaskMode != 1 || !destMask || !mask) continue;
      // The working mask belongs to the current frame; the mask clip holds the others. A frame
      // without a mask shows plain.
      if (f == frame && !maskFromClip)
        ReadMask(mask);
      else if (!p_loadMaskFrame(f, mask, 32))
        continue;
      PaintMakeDestMaskBuffer(buffer, destMask, mask, maskColour, 3);
      // destMask and mask are reused for each frame, so the blended result must be copied out
      // before the next one.
      std::memcpy(buffer, destMask, size_t(FrameBufferSize));
    }
  p_backbufferActive();
  wmpack(0xffffff);
  blendfunction(BF_ONE, BF_ZERO);
  CursorChange(1);
  Screencoord left, right, bottom, top;
  getviewport(&left, &right, &bottom, &top);
  // Without the current frame in the window (a frame past the count) the release stops at once.
  const bool currentShown = frame >= first && frame <= last;
  Cadence cadence(PaintFrameRateNumeric.Value);
  for (int32_t f = first;;) {
    PaintFrameNumeric.Value = f;
    MenuUpdate(&PaintFrameNumeric, 1);
    viewport(left, right, bottom, top);
    PaintDisplayBuffer(buffers[f - first], TileCurrent & 0xffff, 32, 0, 0);
    swapbuffers();
    swapinterval(cadence.next());
    // Tested after the swap, so at least one frame is shown. After release the cycle runs on to
    // the current frame, leaving that one on screen.
    if (!getbutton(Device(keyDevice)) && (f == frame || !currentShown)) break;
    qreset();
    f = f == last ? first : f + 1;
  }
  swapinterval(1);
  PaintFrameNumeric.Value = frame;
}

void p_noOpCallback(void*, void*, void*, void*) {}
