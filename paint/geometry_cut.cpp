#include "paint/geometry_cut.h"

#include <cstring>

#include "base/clock.h"
#include "base/message.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/canvas_dispatch.h"
#include "paint/controls.h"
#include "paint/correct.h"
#include "paint/entry.h"
#include "paint/frame_load.h"
#include "paint/geometry.h"
#include "paint/geometry_create.h"
#include "paint/geometry_display.h"
#include "paint/geometry_mode.h"
#include "paint/geometry_settings.h"
#include "paint/lookup.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/paste.h"
#include "paint/paste_image.h"
#include "paint/runs.h"
#include "paint/show.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_continuity.h"
#include "paint/stroke_list.h"
#include "paint/stroke_params.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_transform.h"
#include "paint/stroke_undo.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

int32_t paintRectGeometryCut = 0, paintPolyGeometryCut = 0, paintGeometryCutSequence = 0, paintGeometryCutMedium = 0;

namespace {

// Cursor glyphs: the busy one while a cut renders, the cross-hair while a cut shape is drawn.
constexpr int16_t BusyGlyph = 0, CutGlyph = 25;
// The cut shapes are drawn as white at full opacity, so that their coverage is the matte.
constexpr uint32_t CutColour = 0xffffff;
constexpr float CutOpacity = 100;

// Frame-buffer byte order of a pixel (A, B, G, R).
constexpr int Alpha = 0, Blue = 1, Green = 2, Red = 3;

float* pointAt(PaintStroke* s, int32_t i) { return static_cast<float*>(s->data_points) + size_t(i) * 2; }

uint32_t paletteWord(int32_t n) { return Palette ? px::load32(Palette + size_t(n) * 4) : 0; }

bool insideFrame(int16_t x, int16_t y) {
  return x >= PaintFrameBufferX && x <= PaintFrameBufferXX && y >= PaintFrameBufferY && y <= PaintFrameBufferYY;
}

void mainWindowCurrent() {
  if (WindowGID > 0) winset(WindowGID);
}
void paintWindowCurrent() {
  if (!GraphicsRGB && PaintGID > 0) winset(PaintGID);
}

void show(const uint8_t* buffer) { PaintDisplayBuffer(buffer, TileCurrent, 32, 0, 1); }
void readScreen(uint8_t* buffer) { PaintReadBuffer(buffer, TileCurrent, 32, 0, 0, 1); }

void evaluateAt(float frame) {
  p_setGeometryFrameNumber(frame);
  p_evalShape(paintStrokes, frame);
}

// Everything a drawn cut shape changes while it is made and cut; put back whichever way the cut
// ends. The polygon also straightens and closes its shape.
class ShapeCut {
 public:
  ShapeCut(bool polygon, int16_t cursor) : polygon_(polygon), cursor_(cursor) {
    paintGeometryDisplayType = 1;
    paintGeometryPrefControlPoints = 0;
    paintGeometryPrefThickLine = 0;
    BrushColorNumeric.Value = int32_t(CutOpacity);
    paintStrokes = nullptr;
    if (polygon_) paintGeometryOpenPoly = paintGeometryAuxDrawType = paintGeometryInterpType = 0;
  }
  ~ShapeCut() { restore(); }
  ShapeCut(const ShapeCut&) = delete;
  ShapeCut& operator=(const ShapeCut&) = delete;

  PaintStroke* setAside() const { return strokes_; }
  // No cut: the shape (when made) dropped, every setting and the cursor back; 0.
  int32_t abandon(PaintStroke* shape) {
    dropShape(shape);
    restore();
    CursorChange(cursor_);
    return 0;
  }
  // Cuts with the shape, drops it, puts every setting back and places the new paste; 1.
  int32_t cutWith(PaintStroke* shape, bool waitOff) {
    restorePointDisplay();
    prepare(shape);
    if (waitOff) PointerWaitOff();
    p_cutGeometryFrames();
    dropShape(shape);
    restore();
    p_addCutPasteStroke();
    CursorChange(cursor_);
    return 1;
  }
  // The point display settings back before the shape is cut.
  void restorePointDisplay() {
    paintGeometryPrefControlPoints = controlPoints_;
    paintGeometryPrefThickLine = thickLine_;
  }
  // Keys the shape at the current frame and makes it the only selected stroke, drawn with the
  // cut's parameters.
  void prepare(PaintStroke* shape) {
    p_addShape(shape, float(PaintFrameNumeric.Value));
    p_findOneStrokeCenter(shape);
    p_findOneStrokeBBox(shape);
    p_selectCurrentStroke(paintStrokes, shape);
    p_setCutParameters(paintStrokes, 0, 0, 0, 0, CutOpacity, CutColour, 1);
    parameters_ = true;
  }
  // The shape (the only stroke of the temporary list) handed to the geometry undo with its own
  // parameters back: the parked ones would otherwise outlive it.
  void dropShape(PaintStroke* shape) {
    if (!shape) return;
    if (parameters_) p_unsetCutParameters(paintStrokes, 1);
    parameters_ = false;
    if (currentPaintStroke == shape) currentPaintStroke = nullptr;
    p_deleteStroke(&paintStrokes, shape);
  }
  void restore() {
    if (done_) return;
    done_ = true;
    restorePointDisplay();
    paintGeometryDisplayType = displayType_;
    BrushColorNumeric.Value = brushColour_;
    paintStrokes = strokes_;
    if (polygon_) {
      paintGeometryOpenPoly = openPoly_;
      paintGeometryAuxDrawType = auxDrawType_;
      paintGeometryInterpType = interpType_;
    }
  }

 private:
  bool polygon_;
  int16_t cursor_;
  bool done_ = false, parameters_ = false;
  int32_t displayType_ = paintGeometryDisplayType, controlPoints_ = paintGeometryPrefControlPoints,
          thickLine_ = paintGeometryPrefThickLine, brushColour_ = BrushColorNumeric.Value;
  PaintStroke* strokes_ = paintStrokes;
  int32_t openPoly_ = paintGeometryOpenPoly, auxDrawType_ = paintGeometryAuxDrawType,
          interpType_ = paintGeometryInterpType;
};

// Waits for a fresh press with the cut cursor; false (cursor back) when it lies off the canvas.
bool pressOnCanvas(int16_t cursor) {
  PointerWaitOff();
  CursorChange(CutGlyph);
  PointerWaitOn();
  if (insideFrame(PointerX, PointerY)) return true;
  CursorChange(cursor);
  return false;
}

void runCutTool(int32_t (*cut)(), int32_t* toggle) {
  if (paintKeepCutSelected == 0) {
    cut();
  } else {
    paintGeometryEditType = 0;
    p_updateGeometryEditType();
    while (cut() != 0) {
    }
  }
  *toggle = 0;
  MenuUpdate(toggle, 1);
}

// Runs `step` once untiled, or for each quarter tile with its pan and TileCurrent set; the pan
// is (0, 0) again afterwards.
template <typename Step>
void overTiles(Step step) {
  if (!Tiles) {
    step(0);
    return;
  }
  for (int32_t tile = 3; tile <= 6; ++tile) {
    p_setTilePan(paintStrokes, tile, 1);
    TileCurrent = tile;
    step(tile);
  }
  TilePanX = TilePanY = 0;
}

// The coverage of the selected strokes, grey over black, into PaintTmp2 with their screen box.
// False when no stroke was drawn.
bool renderCoverage(float box[4]) {
  if (Tiles && IP_Buffer) std::memset(IP_Buffer, 0, size_t(FrameBufferSize));
  bool drawn = false;
  overTiles([&](int32_t tile) {
    float b[4];
    const int32_t any = p_renderGeometryStrokes(paintStrokes, &b[0], &b[1], &b[2], &b[3], 1, 3, nullptr);
    if (tile == 0 || tile == 3) {
      std::memcpy(box, b, sizeof b);
      drawn = any != 0;
    }
    if (GraphicsRGB) {
      p_lumBuffer(0);
    } else {
      paintWindowCurrent();
    }
    readScreen(PaintTmp2);
  });
  if (!GraphicsRGB) IP_Monochrome_Buffer32(PaintTmp2, PaintTmp2);
  return drawn;
}

// Whole pixels inside the image, the width and height made even where the image leaves room.
struct CutBox {
  int32_t x0, y0, x1, y1;
  int32_t width() const { return x1 - x0 + 1; }
  int32_t height() const { return y1 - y0 + 1; }
};

void evenSide(int32_t& low, int32_t& high, int32_t imageLow, int32_t imageHigh) {
  if ((high - low + 1) % 2 == 0) return;
  if (high < imageHigh) ++high;
  else if (low > imageLow) --low;
}

CutBox fitBox(const float box[4]) {
  CutBox b{int32_t(box[0]), int32_t(box[1]), int32_t(box[2]), int32_t(box[3])};
  const int32_t left = PaintImageBufferX, bottom = PaintImageBufferY, right = left + FrameWidth - 1,
                top = bottom + FrameHeight - 1;
  if (b.x0 < left) b.x0 = left;
  if (b.y0 < bottom) b.y0 = bottom;
  if (b.x1 > right) b.x1 = right;
  if (b.y1 > top) b.y1 = top;
  // An empty box (a shape wholly off the image) stays empty: no side is widened into it.
  if (b.x1 < b.x0 || b.y1 < b.y0) return b;
  evenSide(b.x0, b.x1, left, right);
  evenSide(b.y0, b.y1, bottom, top);
  return b;
}

// Colour and alpha composed in the GL planes into PaintTmp2 (alpha from its blue value).
void composeInPlanes() {
  blendfunction(BF_ONE, BF_ZERO);
  if (MaskMode == 2) {
    // Red: the inverted mask; green: the coverage; then blue = green x red / 255 in memory.
    overTiles([](int32_t) {
      p_backbufferActive();
      logicop(LO_NSRC);
      wmpack(0xff);
      show(PaintMask);
      logicop(LO_SRC);
      wmpack(0xff00);
      show(PaintTmp2);
      wmpack(0xffffff);
      readScreen(PaintTmp2);
    });
    uint8_t* p = PaintTmp2;
    for (int32_t i = 0; i < FramePixelSize; ++i, p += 4) p[Blue] = uint8_t(uint32_t(p[Green]) * p[Red] / 255);
  }
  uint8_t* result = Tiles ? PaintZBuffer : PaintTmp2;
  overTiles([&](int32_t) {
    p_backbufferActive();
    wmpack(0xff000000);
    pixmode(PM_SHIFT, 8);
    show(PaintTmp2);
    if (MaskMode == 1) {
      wmpack(0xff);
      pixmode(PM_SHIFT, 0);
      show(PaintMask);
      wmpack(0xff00);
      pixmode(PM_SHIFT, 8);
      show(PaintMask);
      wmpack(0xff0000);
      pixmode(PM_SHIFT, 16);
      show(PaintMask);
      pixmode(PM_SHIFT, 0);
    } else {
      pixmode(PM_SHIFT, 0);
      wmpack(0xffffff);
      show(PaintDestination);
    }
    wmpack(0xffffffff);
    readScreen(result);
  });
  if (result != PaintTmp2) std::memcpy(PaintTmp2, result, size_t(FramePixelSize) * 4);
}

// Colour and alpha composed in memory while the box is copied into the paste.
void copyComposed(uint8_t* to, const CutBox& b) {
  const int32_t w = b.width(), W = FrameWidth;
  for (int32_t y = b.y0; y <= b.y1; ++y) {
    const size_t row = size_t(y - PaintImageBufferY) * W + size_t(b.x0 - PaintImageBufferX);
    const uint8_t* tmp = PaintTmp2 + row * 4;
    uint8_t* out = to + size_t(y - b.y0) * w * 4;
    if (GraphicsRGB) {
      // The planes composed colour and alpha already.
      std::memcpy(out, tmp, size_t(w) * 4);
      continue;
    }
    const uint8_t* mask = PaintMask + row * 4;
    const uint8_t* colour = MaskMode == 1 ? mask : PaintDestination + row * 4;
    for (int32_t x = 0; x < w; ++x, tmp += 4, mask += 4, colour += 4, out += 4) {
      uint32_t a = tmp[Red];
      if (MaskMode == 2) a = a * (255u - mask[Red]) / 255u;
      out[Alpha] = uint8_t(a);
      out[Blue] = colour[Blue], out[Green] = colour[Green], out[Red] = colour[Red];
    }
  }
}

}  // namespace

void p_selectRectGeometryCut() { runCutTool(p_rectCutGeometry, &paintRectGeometryCut); }
void p_selectPolyGeometryCut() { runCutTool(p_polyCutGeometry, &paintPolyGeometryCut); }

int32_t p_rectCutGeometry() {
  const int16_t cursor = CursorCurrent;
  if (!pressOnCanvas(cursor)) return 0;
  ShapeCut cut(false, cursor);
  PaintStroke* s = p_addStroke(&paintStrokes, 0, 0, 2, CutColour, CutColour, CutColour, nullptr, nullptr);
  if (!s) return cut.abandon(nullptr);
  p_setPointsAtPointer(pointAt(s, 0), 2, 1);
  p_setOneStrokeCenter(s, pointAt(s, 0)[0], pointAt(s, 0)[1]);
  const int32_t key = KeyboardCheckStatus();
  if (key == GeometryKeyAlt) s->alternate_define = 1;
  p_trackPrimitivePoints(pointAt(s, 0), pointAt(s, 0), pointAt(s, 1), 0, 0, s, paintStrokes, cut.setAside(),
                         key == GeometryKeyRegular ? 1 : 0, nullptr);
  if (p_nonSquarePixelRatio() && key != GeometryKeyAlt) p_correctPixelRatio(s);
  return cut.cutWith(s, false);
}

int32_t p_polyCutGeometry() {
  const int16_t cursor = CursorCurrent;
  if (!pressOnCanvas(cursor)) return 0;
  ShapeCut cut(true, cursor);
  PaintStroke* s = p_graphicsPointByPoint(5, paintGeometryDrawType, nullptr, nullptr, paintGeometryPrefPointInk);
  if (!s || s->pointCount < 3) return cut.abandon(s);
  return cut.cutWith(s, true);
}

void p_cutGeometry() {
  if (paintKeepCutSelected) {
    paintGeometryEditType = 0;
    p_updateGeometryEditType();
  }
  PaintStroke* cutPaste = nullptr;
  bool swapped = false;
  if (paintGeometryMenu == 2) {
    if (!paintGeometryStrokes) return;
    cutPaste = paintStrokes;
    paintStrokes = paintGeometryStrokes;
    swapped = true;
  }
  auto putBack = [&] {
    if (!swapped) return;
    paintGeometryStrokes = paintStrokes;
    paintStrokes = cutPaste;
  };
  if (!paintStrokes) {
    putBack();
    return;
  }
  const bool selectedLast = p_selectedStrokes(paintStrokes) == 0;
  if (selectedLast) p_selectLastStroke(paintStrokes);
  if (paintGeometryCutMedium == 0) p_setCutParameters(paintStrokes, 0, 0, 0, 0, CutOpacity, CutColour, 0);
  PointerWaitOff();
  p_cutGeometryFrames();
  if (paintGeometryCutMedium == 0) p_unsetCutParameters(paintStrokes, 0);
  if (selectedLast) p_selectNoneStroke(paintStrokes);
  putBack();
  p_addCutPasteStroke();
}

void p_cutGeometryFrames() {
  if (!paintStrokes) return;
  const int16_t cursor = CursorCurrent;
  CursorChange(BusyGlyph);
  if (!GraphicsRGB) p_hidePaintWindow();
  if (paintGeometryCutSequence == 1) {
    PaintPaste* head = p_addPaste(0, 0, 0, 0, 0, PaintPasteSequence, nullptr);
    const int32_t first = PaintFrameNumeric.Value, last = PaintFramesNumeric.Value;
    const int32_t frames = last - first + 1;
    ProcessTimer timer{};
    ProcessTimerStart(&timer, frames > 0 ? frames : 1);
    if (head && last >= first) {
      int32_t done = 0;
      for (;;) {
        const int32_t f = PaintFrameNumeric.Value;
        p_loadFramesCorrected();
        evaluateAt(float(f));
        p_cutOneFrame(1, head, f - first);
        p_setPasteSequenceStartEnd(head, 0, int16_t(f - first));
        PaintFrameNumeric.Value = f + 1;
        if (!GraphicsRGB) mainWindowCurrent();
        if (PaintFrameNumeric.Value <= last) MenuUpdate(&PaintFrameNumeric, 1);
        ++done;
        ProcessTime(&timer);
        MessageDisplay(PaintMessageAutoProgress, frames, done, timer.minutesLeft, timer.secondsLeft);
        if (PointerRead() != 0 || PaintFrameNumeric.Value > last) break;
      }
      PaintFrameNumeric.Value = first;
      p_loadFramesCorrected();
      mainWindowCurrent();
      MenuUpdate(&PaintFrameNumeric, 1);
      evaluateAt(float(first));
    }
  } else {
    p_cutOneFrame(0, nullptr, 0);
  }
  if (GraphicsRGB) {
    if (Tiles && MaskMode != 1) MenuDisplay();
  } else {
    paintWindowCurrent();
    p_frontbufferActive();
    wmpack(0xffffffff);
    PaintDisplayBuffer(MaskMode == 1 ? PaintDestMaskBuffer : PaintDestination, TileCurrent, 32, 0, 1);
    p_unhidePaintWindow();
    mainWindowCurrent();
  }
  CursorChange(cursor);
}

void p_cutOneFrame(int32_t sequence, PaintPaste* head, int32_t index) {
  if (sequence == 1 && !head) return;
  if (!PaintTmp2 || !PaintMask || !PaintDestination) return;
  FrameRenderView view;
  float box[4];
  if (!renderCoverage(box)) return;
  const CutBox b = fitBox(box);
  // No paste for an empty box: a shape wholly off the image has nothing to cut.
  if (b.x1 < b.x0 || b.y1 < b.y0) return;
  if (GraphicsRGB) {
    composeInPlanes();
  } else if (MaskMode == 1) {
    p_monochromeMask(PaintMask);
  }
  float x = 0, y = 0;
  p_screenToWorld(1, 0, 0, float(b.x0), float(b.y0), &x, &y);
  PaintPaste* paste = sequence == 1 ? p_addPasteSequence(head, x, y, b.width(), b.height(), 4, index)
                                    : p_addPaste(x, y, b.width(), b.height(), 4, PaintPasteSingle, nullptr);
  if (!paste || !paste->data) return;
  copyComposed(paste->data, b);
  p_getGeometryPasteOutline(paste, 0);
}

void p_cutFrame() {
  const int16_t cursor = CursorCurrent;
  CursorChange(BusyGlyph);
  const int32_t zoom = PaintZoomNumeric.Value;
  const int16_t panX = TilePanX, panY = TilePanY;
  PaintZoomNumeric.Value = 1;
  TilePanX = TilePanY = 0;
  p_setImageBufferCoord();
  float x = 0, y = 0;
  p_screenToWorld(1, 0, 0, float(PaintImageBufferX), float(PaintImageBufferY), &x, &y);
  PaintPaste* paste = p_addPaste(x, y, FrameWidth, FrameHeight, 4, PaintPasteSingle, nullptr);
  const uint8_t* source = MaskMode == 1 ? PaintMask : PaintDestination;
  if (paste && paste->data && source && PaintMask) {
    std::memcpy(paste->data, source, size_t(FramePixelSize) * 4);
    uint8_t* p = paste->data;
    const uint8_t* m = PaintMask;
    for (int32_t i = 0; i < FramePixelSize; ++i, p += 4, m += 4) p[Alpha] = MaskMode == 2 ? uint8_t(255 - m[Red]) : 255;
    if (MaskMode == 2) p_getGeometryPasteOutline(paste, 0);
    else p_getFramePasteOutline(paste);
  }
  PaintZoomNumeric.Value = zoom;
  TilePanX = panX, TilePanY = panY;
  p_setImageBufferCoord();
  p_addCutPasteStroke();
  CursorChange(cursor);
}

void p_addCutPasteStroke() {
  p_setUniqueStrokeNameCount(paintStrokes);
  paintGeometryType = 6;
  if (paintKeepCutSelected == 0) {
    currentShowPoint = 3;
    paintGeometryEditType = 2;
  }
  const char* name = p_getCurrentPasteName();
  if (!name) return;
  PaintStroke* s = p_addStroke(&paintStrokes, 6, paintGeometryDrawType, 2, PaintColor, paletteWord(1), paletteWord(0),
                               name, "Paste");
  if (!s || !p_getPasteByName(name)) return;
  float* p = pointAt(s, 0);
  p[0] = 0, p[1] = 0, p[2] = 10, p[3] = -10;
  p_resetPasteOrigin(s);
  p_selectCurrentStroke(paintStrokes, s);
  paintGeometrySelectionNumeric.Value = p_getStrokeNumber(paintStrokes, s, 0);
  p_findOneStrokeCenter(s);
  float cx = 0, cy = 0;
  p_getTransCXY(s, &cx, &cy);
  p_setOneStrokeTransformPosition(s, cx, cy);
  p_setCurrentTransform(s);
  p_finishGeometryStroke(s, nullptr, 1);
}
