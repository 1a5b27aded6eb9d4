/*
 * Moves frames between memory and the frame area when the frame is larger than that area. TileInit
 * checks the frame size and works out the word offsets once; the transfers then pick a source
 * address and a row stride from the mode, and TilePointerColor does the matching sum for the pixel
 * under the pointer. With Tiles off the transfers are plain and TileInit does nothing. Pixel size,
 * stride and zoom are global GL state, which each transfer sets and puts back before it returns.
 */
#include "shell/tile.h"

#include "platform/irisgl/gl.h"
#include "base/error.h"
#include "shell/flex.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"
#include "shell/pointer.h"
#include "base/tools.h"

int32_t TileCurrent = 2;
int16_t TilePanX = 0, TilePanY = 0;
int16_t TileMarginX = 0, TileMarginY = 0, TileMarginXX = 0, TileMarginYY = 0;
void (*TileChangeFunction)() = nullptr;

// Zero until TileInit runs with Tiles on. The 24- and 8-bit sets are scaled from the 32-bit one.
uint32_t TileOffset_8_1, TileOffset_8_15, TileOffset_8_2, TileOffset_8_25, TileOffset_8_3,
    TileOffset_8_35, TileOffset_8_4, TileOffset_8_45;
uint32_t TileOffset_24_1, TileOffset_24_15, TileOffset_24_2, TileOffset_24_25, TileOffset_24_3,
    TileOffset_24_35, TileOffset_24_4, TileOffset_24_45;
uint32_t TileOffset_32_1, TileOffset_32_15, TileOffset_32_2, TileOffset_32_25, TileOffset_32_3,
    TileOffset_32_35, TileOffset_32_4, TileOffset_32_45;

// The tile mode rows: "Tile" shows whether the frames are tiled; the others choose the mode.
MenuFunctionRecord TileMenuFunctions[] = {
    {"Tile", MENU_INT, 0, &Tiles, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    {"TilePan", MENU_INT, 0x213, &TileCurrent, TileCallChangeFunction, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"TileZoom", MENU_INT, 0x213, &TileCurrent, TileCallChangeFunction, nullptr, 2, nullptr,
     MenuPickRect, nullptr},
    {"Tile1", MENU_INT, 0x213, &TileCurrent, TileCallChangeFunction, nullptr, 3, nullptr,
     MenuPickRect, nullptr},
    {"Tile2", MENU_INT, 0x213, &TileCurrent, TileCallChangeFunction, nullptr, 4, nullptr,
     MenuPickRect, nullptr},
    {"Tile3", MENU_INT, 0x213, &TileCurrent, TileCallChangeFunction, nullptr, 5, nullptr,
     MenuPickRect, nullptr},
    {"Tile4", MENU_INT, 0x213, &TileCurrent, TileCallChangeFunction, nullptr, 6, nullptr,
     MenuPickRect, nullptr},
    MENU_TABLE_END,
};

namespace {

// The quadrant offsets of one pixel size, tile 1 to 4.
uint32_t quadrant(int16_t pixelSize, int tile) {
  // The table holds addresses, not values, because it is built once while the offsets are filled
  // in by TileInit.
  static uint32_t* const table[3][4] = {
      {&TileOffset_8_1, &TileOffset_8_2, &TileOffset_8_3, &TileOffset_8_4},
      {&TileOffset_24_1, &TileOffset_24_2, &TileOffset_24_3, &TileOffset_24_4},
      {&TileOffset_32_1, &TileOffset_32_2, &TileOffset_32_3, &TileOffset_32_4},
  };
  int row = pixelSize == 8 ? 0 : pixelSize == 24 ? 1 : 2;
  return *table[row][tile - 1];
}

// Words in one frame row.
int32_t strideWords(int16_t pixelSize) {
  // A row of 2048 pixels takes 512 words at 8 bits, 1536 at 24 and 2048 at 32.
  int32_t w = FrameWidth;
  return pixelSize == 8 ? w / 4 : pixelSize == 24 ? 3 * w / 4 : w;
}

// Word offset of the frame pixel (x, y) for the pixel size; 24-bit x rounded down to 4.
uint32_t panOffset(int16_t pixelSize, int32_t x, int32_t y) {
  // Four 24-bit pixels fill three words, so just every fourth pixel starts on a word. With w 2048,
  // pixel (513, 1) becomes (512, 1): 3 * (2048 + 512) / 4 = 1920 words. The 8-bit division
  // likewise drops x to a multiple of 4.
  int32_t w = FrameWidth;
  if (pixelSize == 8) return uint32_t(w * y + x) / 4;
  if (pixelSize == 24) return 3u * uint32_t(w * y + 4 * (x / 4)) / 4;
  return uint32_t(w * y + x);
}

// The helpers above treat any other size as 32-bit, so the transfers refuse unknown sizes first.
bool knownSize(int16_t pixelSize) { return pixelSize == 8 || pixelSize == 24 || pixelSize == 32; }

}  // namespace

void TileInit() {
  if (!Tiles) return;
  int32_t w = FrameWidth, h = FrameHeight;
  if (w > 2048) ErrorFatal(90);
  if (h > 2048) ErrorFatal(91);
  // A width divisible by 8 makes half a row a multiple of 4 pixels, so the right-hand quadrants
  // start on a whole word at 8 and 24 bits too. A height divisible by 4 makes H/4, the step
  // between the half quadrants, a whole number of rows.
  if (w % 8 != 0) ErrorFatal(92);
  if (h % 4 != 0) ErrorFatal(93, h);

  TileMarginX = int16_t(FrameBufferX - 16);
  TileMarginXX = int16_t(FrameBufferXX + 16);
  TileMarginY = int16_t(FrameBufferY - 16);
  TileMarginYY = int16_t(FrameBufferYY + 16);
  // A quarter in from the left and bottom centres a half-size pan window on the frame.
  TilePanX = int16_t(w / 4);
  TilePanY = int16_t(h / 4);

  TileOffset_32_1 = 0;
  TileOffset_32_15 = uint32_t(w * h / 4);
  TileOffset_32_2 = uint32_t(w / 2);
  TileOffset_32_25 = uint32_t(w * h / 4 + w / 2);
  TileOffset_32_3 = uint32_t(w * h / 2);
  TileOffset_32_35 = uint32_t(3 * w * h / 4);
  TileOffset_32_4 = uint32_t(w * h / 2 + w / 2);
  TileOffset_32_45 = uint32_t(3 * w * h / 4 + w / 2);
  uint32_t* const o32[8] = {&TileOffset_32_1, &TileOffset_32_15, &TileOffset_32_2,
                            &TileOffset_32_25, &TileOffset_32_3, &TileOffset_32_35,
                            &TileOffset_32_4, &TileOffset_32_45};
  uint32_t* const o24[8] = {&TileOffset_24_1, &TileOffset_24_15, &TileOffset_24_2,
                            &TileOffset_24_25, &TileOffset_24_3, &TileOffset_24_35,
                            &TileOffset_24_4, &TileOffset_24_45};
  uint32_t* const o8[8] = {&TileOffset_8_1, &TileOffset_8_15, &TileOffset_8_2,
                           &TileOffset_8_25, &TileOffset_8_3, &TileOffset_8_35,
                           &TileOffset_8_4, &TileOffset_8_45};
  // For a 2048-wide frame the right half starts 1024 words in at 32 bits, 768 at 24 and 256 at 8.
  for (int i = 0; i < 8; ++i) {
    *o24[i] = 3 * *o32[i] / 4;
    *o8[i] = *o32[i] / 4;
  }
}

void lrectwriteBuffer(const void* buffer, int16_t mode, int16_t pixelSize) {
  lrectwriteBufferAt(buffer, mode, pixelSize, 0, 0);
}

void lrectwriteBufferAt(const void* buffer, int16_t mode, int16_t pixelSize, int16_t dx,
                        int16_t dy) {
  if (!knownSize(pixelSize)) return;
  // Mode 0x102 becomes a plain write; any other mode just loses the 0x100 bit, so 0x104 acts as 4.
  if (mode & 0x100) mode = mode == 0x102 ? 0 : int16_t(mode & ~0x100);
  const uint32_t* words = static_cast<const uint32_t*>(buffer);
  Screencoord x = Screencoord(FrameBufferX + dx), y = Screencoord(FrameBufferY + dy);
  Screencoord xx = Screencoord(FrameBufferXX + dx), yy = Screencoord(FrameBufferYY + dy);
  pixmode(PM_SIZE, pixelSize);
  if (!Tiles || mode == 0) {
    lrectwrite(x, y, xx, yy, words);
  } else if (mode == 1) {
    // The window's rows lie a whole frame row apart in memory, so GL must be told the stride. Left
    // set, it would skew later transfers.
    pixmode(PM_STRIDE, strideWords(pixelSize));
    const uint32_t* src = words + panOffset(pixelSize, TilePanX, TilePanY);
    if (pixelSize == 24) {
      // The strips meet H/4 rows above the window's bottom row, wherever it was moved.
      const Screencoord split = Screencoord(FrameBufferCY + dy);
      lrectwrite(x, y, xx, Screencoord(split - 1), src);
      // TileOffset_24_15 is H/4 rows of words, so the upper strip carries on from the row where
      // the lower one ended.
      lrectwrite(x, split, xx, yy, src + TileOffset_24_15);
    } else {
      lrectwrite(x, y, xx, yy, src);
    }
    pixmode(PM_STRIDE, 0);
  } else if (mode == 2) {
    // The rectangle is given at full frame size, and the zoom halves it on screen.
    rectzoom(0.5f, 0.5f);
    lrectwrite(x, y, Screencoord(x + FrameWidth - 1), Screencoord(y + FrameHeight - 1), words);
    rectzoom(1.0f, 1.0f);
  } else if (mode >= 3 && mode <= 6) {
    pixmode(PM_STRIDE, strideWords(pixelSize));
    // Modes 3 to 6 become tiles 1 to 4.
    lrectwrite(x, y, xx, yy, words + quadrant(pixelSize, mode - 2));
    pixmode(PM_STRIDE, 0);
  }
  pixmode(PM_SIZE, 32);
}

void lrectreadBuffer(void* buffer, int16_t mode, int16_t pixelSize) {
  if (!knownSize(pixelSize)) return;
  uint32_t* words = static_cast<uint32_t*>(buffer);
  Screencoord x = FrameBufferX, y = FrameBufferY, xx = FrameBufferXX, yy = FrameBufferYY;
  pixmode(PM_SIZE, pixelSize);
  // Half size is read like a plain frame: the picture on screen arrives packed in frame-area rows,
  // not spread back to full size.
  if (!Tiles || mode == 0 || mode == 2) {
    lrectread(x, y, xx, yy, words);
  } else if (mode == 1) {
    pixmode(PM_STRIDE, strideWords(pixelSize));
    if (pixelSize == 24) {
      lrectread(x, y, xx, Screencoord(FrameBufferCY - 1),
                words + panOffset(24, TilePanX, TilePanY));
      lrectread(x, FrameBufferCY, xx, yy,
                words + panOffset(24, TilePanX, TilePanY + FrameBufferCY - FrameBufferY));
    } else {
      lrectread(x, y, xx, yy, words + panOffset(pixelSize, TilePanX, TilePanY));
    }
    pixmode(PM_STRIDE, 0);
  } else if (mode >= 3 && mode <= 6) {
    pixmode(PM_STRIDE, strideWords(pixelSize));
    lrectread(x, y, xx, yy, words + quadrant(pixelSize, mode - 2));
    pixmode(PM_STRIDE, 0);
  }
  pixmode(PM_SIZE, 32);
}

// Returns the address of the 3-byte pixel under the pointer. At half size, 10 right and 5 up in a
// 2048-wide frame is pixel 2 * 5 * 2048 + 20 = 20500, byte 61500. Mode 3 needs no case, as the
// first quadrant starts at the origin. Nothing is limited here, so the pointer must be inside the
// frame area.
uint8_t* TilePointerColor(uint8_t* buffer) {
  int64_t w = FrameWidth, h = FrameHeight;
  int64_t dx = PointerX - FrameBufferX, dy = PointerY - FrameBufferY, p;
  switch (Tiles ? TileCurrent : 0) {
    case 1: p = (dy + TilePanY) * w + dx + TilePanX; break;
    case 2: p = 2 * dy * w + 2 * dx; break;
    case 4: p = dy * w + dx + w / 2; break;
    case 5: p = (dy + h / 2) * w + dx; break;
    case 6: p = (dy + h / 2) * w + dx + w / 2; break;
    default: p = dy * w + dx; break;
  }
  return buffer + 3 * p;
}

void TileCallChangeFunction() { CallFunction(TileChangeFunction); }

// TileInit leaves these margins at zero when Tiles is off.
void GraphicsTileMarginMask() { scrmask(TileMarginX, TileMarginXX, TileMarginY, TileMarginYY); }
