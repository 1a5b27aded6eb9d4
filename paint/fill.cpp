/*
 * Floods a region of the destination or mask canvas from the pressed point, and reads boundary
 * colours into the menu fields. A press is mapped to a frame pixel, pending canvas work is saved,
 * and the brush buffers are prepared at zoom 1 before MaskMode picks the canvas to fill. Medium,
 * filter and zoom are shared globals that the fill borrows, so they are put back and the buffers
 * prepared again before the menu is redrawn.
 */
#include "paint/fill.h"

#include <algorithm>
#include <cstring>

#include "imgproc/colorspace.h"
#include "imgproc/ip_colour.h"
#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/entry.h"
#include "paint/cursor.h"
#include "paint/floodfill.h"
#include "paint/grid.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/result_clips.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/zoom.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

int32_t PaintFillColourSpace = 0;
int32_t PaintFillChannelR = 1, PaintFillChannelG = 1, PaintFillChannelB = 1, PaintFillChannelU = 1,
        PaintFillChannelY = 1, PaintFillChannelV = 1;
int32_t PaintBoundaryFill = 0;
int32_t FillPickBoundary = 0;
int32_t FillMedium = 0;

namespace {

// The upper edges are exclusive: with PaintImageBufferX 100 and PaintImageBufferXX 820, x = 819 is
// inside and x = 820 is not.
bool inImage(int16_t x, int16_t y) {
  return PaintImageBufferX <= x && x < PaintImageBufferXX && PaintImageBufferY <= y && y < PaintImageBufferYY;
}

// The brush-preparation buffers rebuilt for the fill's medium, filter and zoom: every tile of
// a tiled RGB display, the whole frame untiled in colour-index graphics.
void prepareForFill(bool changed) {
  // `changed` only spares work when untiled; both tiled cases below prepare every time.
  if (!Tiles) {
    if (changed) PaintPrepareNow();
  } else if (!GraphicsRGB) {
    // Tiles is zero only during the call, so the count has to be held here and put back.
    const int32_t tiles = Tiles;
    Tiles = 0;
    PaintPrepareNow();
    Tiles = tiles;
  } else {
    const int32_t tile = TileCurrent;
    for (int32_t t = 3; t <= 6; ++t) {
      TileCurrent = t;
      PaintPrepareNow();
    }
    TileCurrent = tile;
  }
}

// The undo copy must come before the fill, because PaintMask is both the tested image and the
// result. Only the low byte of PaintColor, its red, is used as the fill value.
void fillMask(int32_t x, int32_t y, int32_t band, int32_t ramp) {
  std::memcpy(PaintUndoMaskSave, PaintMask, size_t(uint32_t(FrameBufferSize)));
  auto* fill = PaintBoundaryFill ? p_boundaryFillRedChannelWithGreenChannelImage : p_fillRedChannelWithGreenChannelImage;
  fill(PaintMask, PaintMask, PaintBackBuffer, x, y, FrameWidth, FrameHeight, 4, band, ramp,
       int32_t(PaintColor & 0xFF), 1.0f);
  MaskModified = 1;
  DisplayDestMaskModified = 1;
}

void fillDestination(int32_t x, int32_t y, int32_t band, int32_t ramp) {
  std::memcpy(PaintUndoSave, PaintDestination, size_t(uint32_t(FrameBufferSize)));
  // PaintColor holds red in its low byte: 0x204080 gives r = 128, g = 64, b = 32.
  const int32_t r = int32_t(PaintColor & 0xFF), g = int32_t(PaintColor >> 8 & 0xFF), b = int32_t(PaintColor >> 16 & 0xFF);
  int32_t x0, y0, x1, y1;
  if (PaintFillColourSpace == 0) {
    auto* fill = PaintBoundaryFill ? p_boundaryFillImageRGB : p_fillImageRGB;
    fill(PaintDestination, PaintDestination, PaintZBuffer, x, y, FrameWidth, FrameHeight, 4, band, ramp, r, g, b,
         &x0, &y0, &x1, &y1, 1.0f, PaintFillChannelR, PaintFillChannelG, PaintFillChannelB);
  } else if (PaintFillColourSpace == 1) {
    int yy, u, v;
    RgbToYuv(r, g, b, &yy, &u, &v);
    IP_YUV_Buffer32(PaintDestination, PaintTmp2);
    // Converted in place, so PaintZBuffer no longer holds RGB after this fill; the canvas itself
    // goes through PaintTmp2 and is converted back below.
    IP_YUV_Buffer32(PaintZBuffer, PaintZBuffer);
    auto* fill = PaintBoundaryFill ? p_boundaryFillImageYUV : p_fillImageYUV;
    // Colour and channel switches are passed in the order U, Y, V, unlike the Y, U, V order
    // RgbToYuv returns.
    fill(PaintTmp2, PaintTmp2, PaintZBuffer, x, y, FrameWidth, FrameHeight, 4, band, ramp, u, yy, v, &x0, &y0,
         &x1, &y1, 1.0f, PaintFillChannelU, PaintFillChannelY, PaintFillChannelV);
    IP_RGB_Buffer(PaintTmp2, PaintDestination, 32);
  } else {
    // Any other colour space leaves the canvas and CanvasModified untouched.
    return;
  }
  CanvasModified = 1;
}

}  // namespace

void PaintFillBandAndRamp(int32_t range, int32_t softness, int32_t* band, int32_t* ramp) {
  const int32_t t = std::max(range, 0);
  // Each part is truncated on its own, so their sum can fall short of the range: range 5 with
  // softness 50 gives band 2 and ramp 2.
  const double s = softness / 100.0;
  *band = int32_t(double(t) * (1.0 - s));
  *ramp = int32_t(float(t) * float(s));
}

void PaintFillAt() {
  if (!inImage(PointerX, PointerY)) return;
  // Taken before the pick can change the cursor, so the end restores the shape from before the
  // press.
  const int16_t cursor = CursorCurrent;
  if (PaintBoundaryFill && FillPickBoundary) {
    // This press ends the pick; the next one is the seed.
    FillPickBoundary = 0;
    MenuUpdate(&FillPickBoundary, 1);
    CursorChange(26);
    PointerWaitOn();
    if (!inImage(PointerX, PointerY)) return;
  }
  if (!GraphicsRGB) Window_winset(PaintGID, 0, 0);
  RemovePaintCursor();
  if (!GraphicsRGB) Window_winset(WindowGID, 0, 0);
  CursorChange(0);

  int16_t sx = PointerX, sy = PointerY;
  p_getGridPoint(&sx, &sy, 1);
  float fx = 0.0f, fy = 0.0f;
  // Needs the zoom the user sees, so it must run before the zoom is set to 1 below.
  p_screenToWorld(PaintZoomNumeric.Value, TilePanX, TilePanY, sx, sy, &fx, &fy);
  const int32_t x = int32_t(fx), y = int32_t(fy);
  SaveBuffersMaskMode = MaskMode;
  PaintSaveBuffers();
  int32_t band = 0, ramp = 0;
  PaintFillBandAndRamp(FillRangeNumeric.Value, FillSoftnessNumeric.Value, &band, &ramp);

  const int32_t medium = PaintMedium, filter = PaintFilter, zoom = PaintZoomNumeric.Value;
  PaintZoomNumeric.Value = 1;
  if (!FillMedium) PaintMedium = PaintFilter = 0;
  // The globals already hold the fill's values here, so comparing them with the saved ones tells
  // whether the buffers are out of date.
  prepareForFill(medium != PaintMedium || filter != PaintFilter || zoom != 1);

  if (MaskMode == 1)
    fillMask(x, y, band, ramp);
  else if (MaskMode == 0 || MaskMode == 2)
    fillDestination(x, y, band, ramp);

  PaintMedium = medium;
  PaintFilter = filter;
  PaintZoomNumeric.Value = zoom;
  // Runs even when no setting changed, and only after all three are restored, so that the buffers
  // match the user's brush again.
  PaintPrepareNow();
  PointerWaitOff();
  MenuDisplay();
  CursorChange(cursor);
}

// Reads the toggle's new state and overwrites the user's range and softness. Boundary mode yields
// band 2, ramp 0; range mode yields band 0, ramp 50.
void PaintBoundaryFillAction() {
  if (PaintBoundaryFill) {
    FillRangeNumeric.Value = 2;
    FillRangeNumeric.Min = 0;
    FillSoftnessNumeric.Value = 0;
  } else {
    FillRangeNumeric.Min = 1;
    FillRangeNumeric.Value = 50;
    FillSoftnessNumeric.Value = 100;
  }
  MenuUpdate(&FillRangeNumeric, 1);
  MenuUpdate(&FillSoftnessNumeric, 1);
}

void PaintPickBoundaryColour(int16_t x, int16_t y) {
  uint32_t packed = 0;
  readsource(SRC_FRONT);
  if (MaskMode == 1) {
    float fx = 0.0f, fy = 0.0f;
    // The mask is looked up at the pointer, not at the x and y passed in.
    p_screenToWorld(PaintZoomNumeric.Value, TilePanX, TilePanY, PointerX, PointerY, &fx, &fy);
    const int32_t col = int32_t(fx), row = int32_t(fy);
    // Only a position on the frame has a mask word.
    if (col < 0 || col >= FrameWidth || row < 0 || row >= FrameHeight) return;
    // Four bytes per pixel, row by row: column 5 of row 2 on a 720-wide frame starts at byte 5780.
    packed = px::load32(PaintMask + (size_t(row) * size_t(FrameWidth) + size_t(col)) * 4);
  } else {
    if (!GraphicsRGB && inImage(x, y) && PaintGID != -1) Window_winset(PaintGID, 0, 0);
    // The pixel comes back in frame-memory order (A, B, G, R), not as a packed value.
    uint32_t pixel = 0;
    lrectread(x, y, x, y, &pixel);
    packed = px::load32(reinterpret_cast<const uint8_t*>(&pixel));
  }
  const int32_t r = int32_t(packed & 0xFF), g = int32_t(packed >> 8 & 0xFF), b = int32_t(packed >> 16 & 0xFF);
  if (PaintFillColourSpace == 0) {
    BFillPickRNumeric.Value = r;
    BFillPickGNumeric.Value = g;
    BFillPickBNumeric.Value = b;
  } else if (PaintFillColourSpace == 1) {
    int yy, u, v;
    RgbToYuv(r, g, b, &yy, &u, &v);
    // In YUV the three fields hold Y, U and V in that order, despite their R, G, B names.
    BFillPickRNumeric.Value = yy;
    BFillPickGNumeric.Value = u;
    BFillPickBNumeric.Value = v;
  }
  Window_winset(WindowGID, 0, 0);
  MenuUpdate(&BFillPickRNumeric, 1);
  MenuUpdate(&BFillPickGNumeric, 1);
  MenuUpdate(&BFillPickBNumeric, 1);
}
