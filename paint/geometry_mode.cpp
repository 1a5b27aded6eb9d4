/*
 * Moves the paint module between free-hand painting and two stroke lists, redraws the list being
 * worked on, and renders its strokes into frame pixels, once for a tack or frame after frame for a
 * process. While paintGeometryMenu is 1 or 2 the working list hangs on paintStrokes, and its head
 * is written back to paintGeometryStrokes or paintCutPasteStrokes before another list is loaded.
 * Rendering runs under a FrameRenderView: strokes are drawn into the window or back buffer, then
 * read into the image or the mask. MaskMode picks the target, and PaintBoth adds a second pass
 * with MaskMode held at 1. Counters, names and the channel hierarchy are derived from
 * paintStrokes, so they are rebuilt after the list changes.
 */
#include "paint/geometry_mode.h"

#include <cstring>

#include "base/clock.h"
#include "base/message.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "ddr/ddr_process.h"
#include "imgproc/ip_colour.h"
#include "imgproc/ip_filters.h"
#include "paint/animation.h"
#include "paint/brushedit.h"
#include "paint/brushes.h"
#include "paint/brushdab.h"
#include "paint/brushset.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/canvas_dispatch.h"
#include "paint/correct.h"
#include "paint/cursor.h"
#include "paint/entry.h"
#include "paint/frame_load.h"
#include "paint/display.h"
#include "paint/geometry.h"
#include "paint/lookup.h"
#include "paint/undo.h"
#include "platform/process/process.h"
#include "paint/geometry_display.h"
#include "paint/geometry_settings.h"
#include "paint/handles.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/parked.h"
#include "paint/prepare.h"
#include "paint/result_clips.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_continuity.h"
#include "paint/stroke_list.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_undo.h"
#include "paint/stroke_update.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

int32_t paintGeometryLastType = 8;
int32_t currentShowPoint = 0;
int32_t paintGeometryField = 0;
ChannelStruct* geometryChannel = nullptr;
NumericRecord paintGeometryCountNumeric = {{0}, {0}, {0}, 1};
NumericRecord paintGeometrySelectionNumeric = {{1}, {1}, {1}, 1};
float currentTransformX = 0, currentTransformY = 0;
int32_t paintGeometrySavedMedium = 0, paintGeometrySavedDisplayMedium = 0, paintGeometrySavedCustomMedium = 0;
int32_t paintHiddenCursorState = 0;
int32_t paintGeometryExtrudeColour = 0, paintGeometryDropShadow = 0, paintGeometryOpenPoly = 0;
NumericRecord paintGeometryPolyPointsNumeric = {{5}, {3}, {256}, 1};
long (*paintGeometryRecordNap)(long ticks) = sginap;

namespace {

// Brush slots share their numbering with paintGeometryType. PasteSlot equals the type 6 that
// cut-and-paste works with, so p_leavePaintGeometry can save by paintGeometryType whichever list
// is shown.
constexpr int32_t FreeHandSlot = 10, PasteSlot = 6;

// The cursor shown while a step works, put back when the step ends.
class BusyCursor {
 public:
  // The cursor is recorded even with on false, but then neither end of the guard changes it.
  explicit BusyCursor(bool on = true) : on_(on), cursor_(CursorCurrent) {
    if (on_) CursorChange(0);
  }
  ~BusyCursor() {
    if (on_) CursorChange(cursor_);
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool on_;
  int16_t cursor_;
};

// GL drawing and pixel reads go to the window set last. Code that makes the paint window current
// therefore has to come back here before menu drawing continues.
void menuWindowCurrent() {
  if (WindowGID > 0) winset(WindowGID);
}
void paintWindowCurrent() {
  if (!GraphicsRGB && PaintGID > 0) winset(PaintGID);
}

float currentFrame() { return float(PaintFrameNumeric.Value); }

// The geometry frame set and the shapes of the working list evaluated at `frame`.
void evaluateAt(float frame) {
  p_setGeometryFrameNumber(frame);
  p_evalShape(paintStrokes, frame);
}

// This runs on a switch between the two lists too, so leaving restores the media in force at the
// latest p_enterPaintGeometry call, not at the first.
void recordMedia() {
  paintGeometrySavedMedium = PaintMedium;
  paintGeometrySavedDisplayMedium = PaintDisplayMedium;
  paintGeometrySavedCustomMedium = PaintCustomMedium;
}

// The current stroke must belong to the working list. Without this a switch would leave the menu
// editing a stroke of the list no longer shown.
void keepCurrentStrokeInList() {
  if (!p_strokeInList(paintStrokes, currentPaintStroke)) currentPaintStroke = nullptr;
}

// The brush settings of slot `from` saved, those of `to` loaded, the colour source's row
// following them.
void switchBrushSlots(int32_t saveTo, int32_t loadFrom) {
  // Saving has to come first, because loading replaces the live settings.
  p_saveGeometryBrushArg(saveTo);
  p_loadGeometryBrushArg(loadFrom);
  p_setBrushColourTmpSource(BrushColorSource);
  MenuUpdate(&BrushColorTmpSource, 1);
}

void clearGeometryUndo() {
  p_clearUndoBuffer();
  geometryUndoBufferValid = 0;
}

// The list names, counters and channels of a new working list, and the strokes redrawn with
// the current mask mode.
void adoptWorkingList(bool redrawWhenEmpty) {
  p_updateGeometryAnimation();
  p_setStrokeCount();
  p_setStrokeNames(paintStrokes);
  // A switch to an empty list takes the full redraw, so that the canvas stops showing the strokes
  // of the list just left. Entry from free-hand painting passes false, as it has no such strokes
  // to clear.
  if (redrawWhenEmpty && !paintStrokes)
    p_displayGeometry(2, 1, 1, 1);
  else
    p_updateStroke(20, 0, 0, GraphicsRGB ? 0 : 1);
}

void enterFromPaint(int32_t kind) {
  p_checkMedium();
  // PaintMenu reads 0 only for the duration of PaintSaveBuffers; the user's value is put back at
  // once.
  const int32_t menu = PaintMenu;
  PaintMenu = 0;
  PaintSaveBuffers();
  PaintMenu = menu;
  paintWindowCurrent();
  PaintGraphicsFrameMask();
  // The window is read here, before adoptWorkingList draws the first stroke, so the buffers keep
  // the picture without strokes.
  if (!GraphicsRGB && PaintShow == 1) PaintReadBuffer(PaintZBuffer, TileCurrent, 32, SRC_FRONT, 0, 1);
  PaintReadBuffer(PaintBackBuffer, TileCurrent, 32, SRC_FRONT, 0, 1);
  menuWindowCurrent();
  MaskInMemory();
  SaveBuffersMaskMode = MaskMode;
  if (!GraphicsRGB) DisplayDestMaskModified = 1;
  if (kind == 1) {
    paintGeometryType = paintGeometryLastType;
    paintGeometryMenu = 1;
    paintStrokes = paintGeometryStrokes;
  } else {
    paintGeometryType = 6;
    paintGeometryMenu = 2;
    paintStrokes = paintCutPasteStrokes;
  }
  keepCurrentStrokeInList();
  // Shapes are evaluated at the shown frame before adoptWorkingList draws them.
  evaluateAt(currentFrame());
  adoptWorkingList(false);
  // The free-hand settings go to slot 10 and stay there until the mode is left. On a first entry
  // to the geometry list the settings of slot 8, the initial type, are loaded in their place.
  switchBrushSlots(FreeHandSlot, paintGeometryType);
  clearGeometryUndo();
}

void geometryToCutPaste() {
  // The head may have changed since the list was loaded, for instance when its first stroke was
  // deleted, so it is stored before paintStrokes is replaced.
  paintGeometryStrokes = paintStrokes;
  paintGeometryMenu = 2;
  paintStrokes = paintCutPasteStrokes;
  keepCurrentStrokeInList();
  adoptWorkingList(true);
  paintGeometryType = 6;
  // paintGeometryType is already 6 by now, so the slot to save comes from paintGeometryLastType,
  // which p_initGeometryType sets to each newly picked type.
  switchBrushSlots(paintGeometryLastType, PasteSlot);
  clearGeometryUndo();
}

void cutPasteToGeometry() {
  paintCutPasteStrokes = paintStrokes;
  paintGeometryMenu = 1;
  paintStrokes = paintGeometryStrokes;
  keepCurrentStrokeInList();
  evaluateAt(currentFrame());
  adoptWorkingList(true);
  paintGeometryType = paintGeometryLastType;
  switchBrushSlots(PasteSlot, paintGeometryType);
  clearGeometryUndo();
}

// Zoom 1 centred on the frame after a reduced view.
void centreAtZoomOne() {
  PaintZoomNumeric.Value = 1;
  saveHomeValid = 0;
  TileCurrent = 1;
  // The image buffer size follows the zoom, so it is recomputed before the width and height are
  // read for centring.
  p_setImageBufferCoord();
  const int32_t w = PaintImageBufferWidth, h = PaintImageBufferHeight;
  // An image smaller than the frame is centred: with a frame 720 wide and an image 700 wide the
  // pan is 360 - 350 = 10. An image at least as wide as the frame starts at 0.
  TilePanX = int16_t(w < FrameWidth ? (FrameWidth >> 1) - (w >> 1) : 0);
  TilePanY = int16_t(h < FrameHeight ? (FrameHeight >> 1) - (h >> 1) : 0);
  LastPaintX = int16_t(TilePanX + (PaintFrameBufferWidth >> 1));
  LastPaintY = int16_t(TilePanY + (PaintFrameBufferHeight >> 1));
}

// Runs `step` once untiled, or for each quarter tile that holds a stroke with TileCurrent set.
template <typename Step>
void overTiles(int32_t selectedOnly, Step step) {
  if (!Tiles) {
    step(0);
    return;
  }
  // Tiles without a stroke are skipped, so a step can't count on covering the whole frame. The pan
  // moves even for a skipped tile and TileCurrent stays on the last one drawn; a FrameRenderView
  // around the call puts both back.
  for (int32_t tile = 3; tile <= 6; ++tile) {
    if (p_setTilePan(paintStrokes, tile, selectedOnly) != 1) continue;
    TileCurrent = tile;
    step(1);
  }
}

void copyFrame(uint8_t* to, const uint8_t* from) {
  // A missing buffer or a copy onto itself is ignored. Both buffers must hold FrameBufferSize
  // bytes.
  if (to && from && to != from) std::memcpy(to, from, size_t(FrameBufferSize));
}

// One frame or two fields of the working list rendered and stored at the current frame; with
// PaintBoth the mask as well.
void renderAndStore(int32_t frame) {
  evaluateAt(float(frame));
  if (paintGeometryField == 1)
    p_renderGeometryFields();
  else
    p_renderGeometryFrame();
  // The flag tells PaintSaveCurrentFrame what to store, so it is set after rendering and before
  // the save. ScreenModified is cleared because the pixels have already been read back into the
  // buffer.
  if (MaskMode == 1)
    MaskModified = 1;
  else
    CanvasModified = 1;
  ScreenModified = 0;
  PaintSaveCurrentFrame();
  if (MaskMode != 1 && PaintBoth == 1) {
    // Field rendering leaves the shapes half a frame on, at 12.5 for frame 12, so they are
    // evaluated again before the mask pass.
    evaluateAt(float(frame));
    const int32_t mode = MaskMode;
    // With MaskMode at 1 the same render functions fill the mask. The paint-both parameters and
    // the mode are undone only after the mask is stored.
    MaskMode = 1;
    p_setPaintBothParameters(paintStrokes, 0, 0, 5);
    if (paintGeometryField == 1)
      p_renderGeometryFields();
    else
      p_renderGeometryFrame();
    MaskModified = 1;
    ScreenModified = 0;
    PaintSaveCurrentFrame();
    p_unsetPaintBothParameters(paintStrokes);
    MaskMode = mode;
  }
}

}  // namespace

int32_t p_geometryRegenMode() { return paintGeometryRegen == 1 ? 2 : paintGeometryDisplayType; }

void p_enterPaintGeometry(int32_t kind) {
  BusyCursor busy;
  currentShowPoint = paintGeometryEditType == 2 ? 3 : 0;
  if (PaintChe) CeSetCurrentFrame(PaintChe, currentFrame());
  if (BrushMenu == 1) {
    // The palette area goes back to the palette, keeping any colour changed meanwhile.
    BrushMenu = 0;
    BrushEditInit();
  }
  if (PaintShow == 1 && PaintPrepareShowLoad) PaintPrepareShowLoad();
  recordMedia();
  // Kind 1 matches menu 1 and kind 0 matches menu 2. Asking for the list already shown takes no
  // branch, so only the media, control display and other steps above are repeated.
  if (paintGeometryMenu == 0)
    enterFromPaint(kind);
  else if (paintGeometryMenu == 1 && kind != 1)
    geometryToCutPaste();
  else if (paintGeometryMenu == 2 && kind != 0)
    cutPasteToGeometry();
}

void p_leavePaintGeometry() {
  if (paintGeometryMenu == 1 || paintGeometryMenu == 2) {
    BusyCursor busy;
    if (PaintZoomNumeric.Value <= 0) centreAtZoomOne();
    if (paintGeometryMenu == 1)
      paintGeometryStrokes = paintStrokes;
    else
      paintCutPasteStrokes = paintStrokes;
    // With the saved head written back, the working list is emptied so that the next two calls
    // drop the channel hierarchy and repaint the canvas without strokes.
    paintStrokes = nullptr;
    p_updateGeometryAnimation();
    p_displayGeometry(2, 0, 0, 1);
    PaintBackDisplay = nullptr;
    p_saveGeometryBrushArg(paintGeometryType);
    p_loadGeometryBrushArg(FreeHandSlot);
    // Cut-and-paste leaves type 6 behind, which must not replace the type the geometry list
    // returns to.
    if (paintGeometryMenu == 1) paintGeometryLastType = paintGeometryType;
    if (GraphicsRGB) copyFrame(PaintMaskSource, PaintDestination);
    geometryUndoBufferValid = 0;
    PaintMedium = paintGeometrySavedMedium;
    PaintDisplayMedium = paintGeometrySavedDisplayMedium;
    PaintCustomMedium = paintGeometrySavedCustomMedium;
  }
  p_paintClearOverlay();
  // Cleared last, because the steps above use it to tell which list is being left.
  paintGeometryMenu = 0;
}

void p_initGeometryType() {
  // Until the assignment below, paintGeometryLastType still names the type being left. Going from
  // 8 to 5, the live settings are saved in slot 8, slot 5 is loaded, and only then does the last
  // type become 5.
  p_saveGeometryBrushArg(paintGeometryLastType);
  p_loadGeometryBrushArg(paintGeometryType);
  paintGeometryEditType = 0;
  paintSubMenu = 0;
  paintGeometryLastType = paintGeometryType;
  if (currentShowPoint != 0) {
    currentShowPoint = 0;
    p_displayGeometry(p_geometryRegenMode(), 0, 1, 1);
  }
}

void p_setCurrentTransform(PaintStroke* stroke) {
  currentPaintStroke = stroke;
  // With no stroke the handle keeps its old screen position.
  if (!stroke) return;
  float x = 0, y = 0;
  p_getOneStrokeTransformPosition(stroke, &x, &y);
  p_worldToScreen(PaintZoomNumeric.Value, TilePanX, TilePanY, &currentTransformX, &currentTransformY, x, y);
  // The handle stands 50 off the stroke's position on both axes: a position at (200, 100) puts it
  // at (250, 150).
  currentTransformX += 50.0f;
  currentTransformY += 50.0f;
}

int32_t p_tileBox(int32_t tile, int32_t box[4], int32_t* panX, int32_t* panY) {
  // Neighbouring boxes overlap by a pixel or so at the seam, so a stroke lying on it counts for
  // both tiles. For a 2048 by 1536 frame, tile 3 spans x 0 to 1025 and tile 4 spans x 1023 to
  // 2049, with tile 4 panned by 1024.
  const int32_t W = FrameWidth, H = FrameHeight, w = W / 2, h = H / 2;
  switch (tile) {
    case 3: *panX = 0, *panY = 0, box[0] = 0, box[1] = 0, box[2] = w + 1, box[3] = h + 1; return 1;
    case 4: *panX = w, *panY = 0, box[0] = w - 1, box[1] = 0, box[2] = W + 1, box[3] = h + 1; return 1;
    case 5: *panX = 0, *panY = h, box[0] = 0, box[1] = h - 1, box[2] = w + 1, box[3] = H + 1; return 1;
    case 6: *panX = w, *panY = h, box[0] = w - 1, box[1] = h - 1, box[2] = W + 1, box[3] = H + 1; return 1;
    default: return 0;
  }
}

int32_t p_setTilePan(PaintStroke* list, int32_t tile, int32_t selectedOnly) {
  int32_t box[4], panX = 0, panY = 0;
  if (!p_tileBox(tile, box, &panX, &panY)) return 0;
  // The pan is set before the strokes are tested, so a result of 0 for tiles 3 to 6 still leaves
  // the view moved.
  TilePanX = int16_t(panX);
  TilePanY = int16_t(panY);
  return p_strokeInBox(list, float(box[0]), float(box[1]), float(box[2]), float(box[3]), selectedOnly) ? 1 : 0;
}

void p_setStrokeCount() {
  const int32_t n = p_countStrokes(paintStrokes, 1);
  paintGeometryCountNumeric.Value = paintGeometryCountNumeric.Max = n;
  paintGeometryCountNumeric.Min = n > 0 ? 1 : 0;
  int32_t m = p_countStrokes(paintStrokes, 0);
  // The selection range keeps at least one value even for an empty list. When strokes go, the
  // value is pulled back: a selection of 7 with 4 strokes left becomes 4.
  if (m < 1) m = 1;
  NumericRecord& sel = paintGeometrySelectionNumeric;
  sel.Max = m;
  if (sel.Value > m) sel.Value = m;
  if (sel.Value < sel.Min) sel.Value = sel.Min;
}

void p_displayGeometry(int32_t mode, int32_t, int32_t redrawMenus, int32_t swap) {
  BusyCursor busy(paintGeometryRegen == 1 || mode == 2 || mode == 3);
  bool screenRedraw = true;
  if (MaskMode == 1) {
    // An inverted box, minima above maxima, is the empty start for extents grown stroke by stroke.
    float r[4] = {10000, 10000, -10000, -10000};
    if (GraphicsRGB) {
      screenRedraw = false;
      const bool accumulated = mode == 3 && paintStrokes;
      p_renderGeometryStrokes(paintStrokes, &r[0], &r[1], &r[2], &r[3], 0, accumulated ? 3 : mode, PaintMask);
      p_lumBuffer(0);
      blendfunction(BF_ONE, BF_ZERO);
      if (accumulated) {
        // The write mask limits the clear to the second byte of the packed colour, so the rendered
        // values in the others survive. It is opened again at once, or later drawing would stay
        // limited too.
        wmpack(0xff00);
        cpack(PaintColorYuv);
        clear();
        wmpack(0xffffff);
      } else {
        PaintMakeDestMaskScreen(0, 1, 1, PaintDestination, PaintBackBuffer, nullptr);
      }
      // A redraw shows the mask over the destination; a frame processed is read back from the
      // back plane, where it was rendered.
      if (swap == 1 && !accumulated) swapbuffers();
    } else if (mode == 3 && paintStrokes) {
      screenRedraw = false;
      p_renderGeometryStrokes(paintStrokes, &r[0], &r[1], &r[2], &r[3], 0, 3, PaintMask);
      IP_Monochrome_Buffer32(PaintBackBuffer, PaintBackBuffer);
      PaintDisplayBuffer(PaintBackBuffer, TileCurrent, 32, 0, 1);
      blendfunction(BF_ONE, BF_ZERO);
    } else if (mode == 2) {
      screenRedraw = false;
      // The window is covered while the mask is rendered and composited. The cursor and the stroke
      // controls are drawn after the finished picture, which would otherwise overwrite them.
      RemovePaintCursor();
      p_hidePaintWindow();
      p_renderGeometryStrokes(paintStrokes, &r[0], &r[1], &r[2], &r[3], 0, 2, PaintMask);
      IP_Monochrome_Buffer32(PaintBackBuffer, PaintBackBuffer);
      PaintMakeDestMaskBuffer(PaintDestination, PaintBackBuffer, PaintBackBuffer, MaskColor, 3);
      paintWindowCurrent();
      PaintDisplayBuffer(PaintBackBuffer, TileCurrent, 32, 0, 1);
      p_unhidePaintWindow();
      DrawPaintCursor();
      p_updateStrokeControls(paintStrokes, 1, 1);
      menuWindowCurrent();
    }
  }
  // This handles image drawing, and in colour-index graphics also the mask cases not taken above:
  // modes 0 and 1, and mode 3 with an empty list.
  if (screenRedraw) p_updateScreenStroke(paintStrokes, mode, 0, swap, nullptr, 1, 1);
  if (redrawMenus == 1) MenuDisplay();
}

void p_tackGeometry() {
  if (!paintStrokes) return;
  if (paintGeometryAll != 1 && !p_selectedStrokes(paintStrokes)) return;
  if (paintGeometryAll == 1) {
    // The all toggle is switched off after the tack, since the strokes it referred to have been
    // removed.
    p_doTackGeometry(0);
    p_setGeometrySelectAll(0, 1);
  } else {
    p_doTackGeometry(1);
  }
  // The hierarchy was built from strokes that are now gone, so it is rebuilt from what remains.
  p_updateGeometryAnimation();
}

void p_doTackGeometry(int32_t selectedOnly) {
  if (!GraphicsRGB && PaintGID == -1) return;
  // Control points and the show setting are turned off while rendering, so that they don't end up
  // in the frame's pixels; both are put back after the strokes are deleted.
  currentShowPoint = 0;
  const int32_t show = PaintShow;
  PaintShow = 0;
  // Undo copies are taken before the first tile is written, and only of the buffers this tack will
  // change.
  if (MaskMode == 1 || PaintBoth == 1) copyFrame(PaintUndoMaskSave, PaintMask);
  if (MaskMode == 0 || MaskMode == 2) copyFrame(PaintUndoSave, PaintDestination);
  if (MaskMode == 0 || MaskMode == 1 || MaskMode == 2 || PaintBoth == 1) geometryUndoBufferValid = 1;
  MaskInMemory();
  BusyCursor busy;
  {
    FrameRenderView view;
    overTiles(selectedOnly, [&](int32_t tiled) { p_tackGeometryTile(selectedOnly, tiled); });
    // The user's view has to be back before anything is displayed. The guard still reports the old
    // zoom afterwards, which the test below relies on.
    view.restore();
    if (!GraphicsRGB) {
      PaintMakeDestMaskBuffer(PaintDestination, PaintDestMaskBuffer, PaintMask, MaskColor, 3);
      DisplayDestMaskModified = 0;
      paintWindowCurrent();
      if (MaskMode == 1)
        PaintDisplayBuffer(PaintDestMaskBuffer, TileCurrent, 32, 0, 1);
      else if (view.zoom() != 1)
        PaintDisplayBuffer(PaintDestination, TileCurrent, 32, 0, 1);
      p_unhidePaintWindow();
      menuWindowCurrent();
    }
  }
  copyFrame(PaintMaskSource, PaintDestination);
  // Strokes are deleted only once their pixels have been read into the buffers. The current stroke
  // may be among them, so its pointer is dropped as well.
  if (selectedOnly == 1)
    p_deleteSelectedStroke(&paintStrokes);
  else
    p_disposeAllStrokes(&paintStrokes, 1);
  currentPaintStroke = nullptr;
  if (paintGeometryEditType == 2) currentShowPoint = 3;
  PaintShow = show;
  p_setStrokeCount();
  p_setStrokeNames(paintStrokes);
  if (GraphicsRGB && Tiles && MaskMode != 1) MenuDisplay();
  p_displayGeometry(2, 1, 1, 1);
  if (MaskMode == 1)
    MaskModified = 1;
  else
    CanvasModified = 1;
}

void p_tackGeometryTile(int32_t selectedOnly, int32_t tiled) {
  // Image first, then mask. With PaintBoth set both parts run, and the image part must see the
  // user's MaskMode before it is forced to 1 below.
  if (MaskMode == 0 || MaskMode == 2) {
    if (!GraphicsRGB) p_hidePaintWindow();
    p_updateScreenStroke(paintStrokes, 3, selectedOnly, 0, nullptr, 0, 0);
    paintWindowCurrent();
    PaintReadBuffer(PaintDestination, TileCurrent, 32, SRC_AUTO, 0, 1);
  }
  if (MaskMode == 1 || PaintBoth == 1) {
    const int32_t mode = MaskMode;
    if (PaintBoth == 1) {
      MaskMode = 1;
      p_setPaintBothParameters(paintStrokes, 0, 0, 5);
    }
    if (!GraphicsRGB) p_hidePaintWindow();
    float r[4] = {10000, 10000, -10000, -10000};
    p_renderGeometryStrokes(paintStrokes, &r[0], &r[1], &r[2], &r[3], selectedOnly, 3, PaintMask);
    p_updateStrokeControls(paintStrokes, 1, 1);
    if (GraphicsRGB) {
      p_lumBuffer(0);
      blendfunction(BF_ONE, BF_ZERO);
      wmpack(0xff00);
      cpack(PaintColorYuv);
      clear();
      wmpack(0xffffff);
      PaintReadBuffer(PaintMask, TileCurrent, 32, SRC_AUTO, 0, 1);
    } else if (tiled == 1) {
      IP_Monochrome_Buffer32(PaintBackBuffer, PaintBackBuffer);
      PaintDisplayBuffer(PaintBackBuffer, TileCurrent, 32, 0, 1);
      paintWindowCurrent();
      PaintReadBuffer(PaintMask, TileCurrent, 32, SRC_AUTO, 0, 1);
    } else {
      IP_Monochrome_Buffer32(PaintBackBuffer, PaintMask);
    }
    if (PaintBoth == 1) {
      p_unsetPaintBothParameters(paintStrokes);
      MaskMode = mode;
    }
  }
}

void p_processGeometry() {
  if (!paintStrokes) return;
  if (!GraphicsRGB && PaintGID == -1) return;
  // Edits to the current frame are stored first, since the loop loads frames over the canvas.
  PaintSaveCurrentFrame();
  currentShowPoint = 0;
  const int32_t show = PaintShow;
  PaintShow = 0;
  {
    FrameRenderView view;
    const int32_t first = PaintFrameNumeric.Value, last = PaintFramesNumeric.Value;
    // Both ends count: from frame 10 to 25 there are 16 frames. The timer is given at least 1 even
    // when the current frame lies past the last.
    const int32_t frames = last - first + 1;
    ProcessTimer timer{};
    ProcessTimerStart(&timer, frames > 0 ? frames : 1);
    PointerWaitOff();
    const bool ownWindow = !GraphicsRGB && WindowGID != PaintGID;
    int32_t done = 0;
    // The frame counter itself drives the loop, because loading, evaluating and saving all work on
    // the current frame. Each round loads the frame, renders the strokes over it and stores it.
    while (PaintFrameNumeric.Value <= last) {
      const int32_t frame = PaintFrameNumeric.Value;
      if (ownWindow) p_hidePaintWindow();
      p_loadFramesCorrected();
      renderAndStore(frame);
      if (ownWindow) {
        p_unhidePaintWindow();
        // The recorder is given a number one lower, so frame 1 is passed as 0.
        DdrProcessRecordFrame(PaintDestination, frame - 1);
        paintGeometryRecordNap(100);
        menuWindowCurrent();
      }
      PaintFrameNumeric.Value = frame + 1;
      if (PaintFrameNumeric.Value <= last) MenuUpdate(&PaintFrameNumeric, 1);
      ++done;
      ProcessTime(&timer);
      MessageDisplay(PaintMessageAutoProgress, frames, done, timer.minutesLeft, timer.secondsLeft);
      // The pen is tested after the frame is stored. A press during frame 12 leaves the counter at
      // 13, the first frame not processed; a full run ends one past the last and is pulled back
      // below.
      if (PointerRead()) break;
    }
    if (PaintFrameNumeric.Value > last) PaintFrameNumeric.Value = last;
  }
  // The canvas and the shapes are brought to the frame the counter stopped at, now that the user's
  // view is restored.
  p_loadFramesCorrected();
  if (paintGeometryEditType == 2) currentShowPoint = 3;
  PaintShow = show;
  evaluateAt(currentFrame());
  if (!GraphicsRGB) {
    menuWindowCurrent();
    DisplayDestMaskModified = 1;
  } else if (Tiles && MaskMode != 1) {
    MenuDisplay();
  }
  p_displayGeometry(2, 1, 0, 1);
  clearGeometryUndo();
}

void p_renderGeometryFrame() {
  overTiles(0, [](int32_t) {
    p_displayGeometry(3, 1, 0, 1);
    p_readGeometryResult(PaintMask, PaintDestination);
  });
}

void p_renderGeometryFields() {
  // The two undo buffers serve as scratch for the fields, which is why p_processGeometry clears
  // the undo when it ends.
  uint8_t* rendered = MaskMode == 1 ? PaintMask : PaintDestination;
  auto field = [&](uint8_t* into) {
    // Only tiles holding strokes are read back, so the field starts as a copy of the loaded frame
    // to fill the other quarters. Results go into the scratch buffer, leaving the source unchanged
    // for the second field.
    if (Tiles) copyFrame(into, rendered);
    overTiles(0, [&](int32_t) {
      p_displayGeometry(3, 0, 0, 1);
      paintWindowCurrent();
      p_readGeometryResult(into, into);
    });
  };
  field(PaintUndoSave);
  // The second field shows the strokes half a frame later: 12.5 for frame 12.
  evaluateAt(currentFrame() + 0.5f);
  field(PaintUndoMaskSave);
  IP_Interlace_Buffer(PaintUndoSave, PaintUndoMaskSave, PaintBackBuffer, 32);
  p_frontbufferActive();
  wmpack(0xffffff);
  blendfunction(BF_ONE, BF_ZERO);
  if (MaskMode == 1) {
    copyFrame(PaintMask, PaintBackBuffer);
  } else {
    copyFrame(PaintDestination, PaintBackBuffer);
    PaintDisplayBuffer(PaintDestination, TileCurrent, 32, 0, 1);
  }
  menuWindowCurrent();
}

void p_readGeometryResult(uint8_t* mask, uint8_t* image) {
  paintWindowCurrent();
  PaintGraphicsFrameMask();
  // In RGB graphics p_displayGeometry leaves a processed mask unswapped, so it has to be read from
  // the back plane.
  if (MaskMode == 1)
    PaintReadBuffer(mask, TileCurrent, 32, GraphicsRGB ? SRC_BACK : SRC_FRONT, 0, 1);
  else
    PaintReadBuffer(image, TileCurrent, 32, SRC_FRONT, 0, 1);
  menuWindowCurrent();
}

void p_updateGeometry() {
  if (!paintStrokes) return;
  p_displayGeometry(p_geometryRegenMode(), 1, 1, 1);
}

void p_updateGeometryAnimation() {
  // Every child of the paint channel is let go at once: cutting a child's own links would
  // leave it under the paint channel for ever.
  ChCutLink(PaintChn);
  if (geometryChannel) {
    // Only the group node itself is freed (the strokes' trees are cut off it): the channel
    // editor, when on it, is left on none rather than on freed memory.
    if (CeGetCurrentChannel(PaintChe) == geometryChannel) CeSetCurrentChannel(PaintChe, nullptr);
    p_freeAnimHier(&geometryChannel);
  }
  geometryChannel = p_makeAnimHier(paintStrokes, 0);
  // Without a paint channel the hierarchy is still built, but stays unattached.
  if (!PaintChn) return;
  if (geometryChannel) ChSetFather(geometryChannel, PaintChn);
  ChSetUpdateCallbackRec(PaintChn, Paint_UpdateCallback, nullptr);
}

void p_hidePaintWindow() {
  // With no paint window, or one shared with the menu, there is nothing separate to cover.
  if (PaintGID == -1 || PaintGID == WindowGID) return;
  winset(PaintGID);
  paintHiddenCursorState = PaintCursor;
  if (PaintCursor == 1) RemovePaintCursor();
  // The cover is drawn in the pop-up planes, which lie over the normal picture, so frames can be
  // rendered and read beneath it undisturbed.
  drawmode(PUPDRAW);
  Screencoord l, r, b, t;
  getscrmask(&l, &r, &b, &t);
  scrmask(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY);
  const uint32_t back = ViewingGetBackColor();
  // The packed colour holds red in its lowest byte: 0x804020 gives red 32, green 64 and blue 128.
  mapcolor(1, short(back & 0xff), short((back >> 8) & 0xff), short((back >> 16) & 0xff));
  paintGeometryRecordNap(1);
  color(1);
  clear();
  scrmask(l, r, b, t);
  drawmode(NORMALDRAW);
}

void p_unhidePaintWindow() {
  if (PaintGID == -1 || PaintGID == WindowGID) return;
  winset(PaintGID);
  drawmode(PUPDRAW);
  Screencoord l, r, b, t;
  getscrmask(&l, &r, &b, &t);
  scrmask(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY);
  // Colour 0 is transparent in the pop-up planes, so the clear uncovers the picture. Entry 1 is
  // then mapped back to red before the cursor is drawn. The paint window stays current, so callers
  // switch back to the menu window themselves.
  color(0);
  clear();
  mapcolor(1, 255, 0, 0);
  if (paintHiddenCursorState == 1) DrawPaintCursor();
  scrmask(l, r, b, t);
  drawmode(NORMALDRAW);
}
