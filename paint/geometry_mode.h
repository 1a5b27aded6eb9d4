// Geometry mode: entering and leaving it and switching between the geometry and cut-and-paste
// lists, with what each step records and restores; the primitive type, the current transform,
// the stroke counters, the redraw entry, tacking strokes into the frame, processing them over
// the frames to the last, the quarter tiles of a large frame, the geometry channel hierarchy
// and the cover over the separate paint window.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"
#include "paint/canvas.h"
#include "paint/geometry.h"
#include "paint/stroke.h"
#include "paint/zoom.h"
#include "shell/tile.h"

// The primitive type last used in the geometry list (it returns to it).
extern int32_t paintGeometryLastType;
// Control display: 0 none, 1 points of all strokes, 2 of the current stroke, 3 of the selected
// strokes and the transform handle, 4 boxes of the selected strokes.
extern int32_t currentShowPoint;
// 1: processing renders two interlaced fields per frame.
extern int32_t paintGeometryField;
// Root of the channel hierarchy of the working list, a child of PaintChn; null when empty.
extern ChannelStruct* geometryChannel;
// The stroke count and the selection counter of the geometry menu.
extern NumericRecord paintGeometryCountNumeric, paintGeometrySelectionNumeric;
// Screen position of the current stroke's transform handle.
extern float currentTransformX, currentTransformY;
// The paint module's media, recorded on every entry and restored on leaving.
extern int32_t paintGeometrySavedMedium, paintGeometrySavedDisplayMedium, paintGeometrySavedCustomMedium;
// PaintCursor while the paint window is covered.
extern int32_t paintHiddenCursorState;
// Rows the menu refresh loads from a stroke: extruded shadow colour, drop-shadow kind, open
// polygon and the polygon's point count.
extern int32_t paintGeometryExtrudeColour, paintGeometryDropShadow, paintGeometryOpenPoly;
extern NumericRecord paintGeometryPolyPointsNumeric;
// The pause of the colour-index path (ticks of 1/100 s): after mapping the cover colour, and a
// second after each processed frame for the frame-recording hook. Tests replace it.
extern long (*paintGeometryRecordNap)(long ticks);

// The interactive drawing mode: 2 when paintGeometryRegen is 1, else paintGeometryDisplayType.
int32_t p_geometryRegenMode();

// The view strokes are rendered into the frame in (a tack, a process, a cut): zoom 1, no pan,
// paintProcessing set and the image rectangle to match. restore() (or the end of the guard's
// scope) puts back the zoom, pan and tile with their image rectangle.
class FrameRenderView {
 public:
  FrameRenderView()
      : zoom_(PaintZoomNumeric.Value), panX_(TilePanX), panY_(TilePanY), tile_(TileCurrent) {
    PaintZoomNumeric.Value = 1;
    TilePanX = TilePanY = 0;
    paintProcessing = 1;
    p_setImageBufferCoord();
  }
  ~FrameRenderView() { restore(); }
  FrameRenderView(const FrameRenderView&) = delete;
  FrameRenderView& operator=(const FrameRenderView&) = delete;
  void restore() {
    if (done_) return;
    done_ = true;
    PaintZoomNumeric.Value = zoom_;
    TilePanX = panX_;
    TilePanY = panY_;
    TileCurrent = tile_;
    paintProcessing = 0;
    p_setImageBufferCoord();
  }
  // The zoom the view had.
  int32_t zoom() const { return zoom_; }

 private:
  int32_t zoom_;
  int16_t panX_, panY_;
  int32_t tile_;
  bool done_ = false;
};

// kind 1 the geometry list, 0 the cut-and-paste list: enters geometry mode or switches lists.
void p_enterPaintGeometry(int32_t kind);
// Writes the working list back and returns to free-hand painting; safe outside the mode.
void p_leavePaintGeometry();
// After the user picked paintGeometryType: the brush settings follow the type.
void p_initGeometryType();
// Makes the stroke (or null) current and places the transform handle.
void p_setCurrentTransform(PaintStroke* stroke);
// Pans to quarter tile 3..6 of the frame; 1 when a stroke of the list (selected only with
// selectedOnly 1) lies in the tile's box. Another tile changes nothing and returns 0.
int32_t p_setTilePan(PaintStroke* list, int32_t tile, int32_t selectedOnly);
// The tile's box tested for strokes (x0, y0, x1, y1) and its pan; 0 for a tile outside 3..6.
int32_t p_tileBox(int32_t tile, int32_t box[4], int32_t* panX, int32_t* panY);
// The two geometry counters from paintStrokes.
void p_setStrokeCount();
// Redraws the canvas with the working list in draw mode 0..3; redrawMenus 1 ends with
// MenuDisplay; swap is passed on to the canvas redraw.
void p_displayGeometry(int32_t mode, int32_t unused, int32_t redrawMenus, int32_t swap);

// Menu action "tackGeometry": paints the selected strokes (all with the all toggle) into the
// image or the mask of the frame and removes them from the list.
void p_tackGeometry();
void p_doTackGeometry(int32_t selectedOnly);
void p_tackGeometryTile(int32_t selectedOnly, int32_t tiled);
// Menu action "processGeometry": renders the working list into every frame from the current
// one to the last and stores them; a pen press stops after the frame in progress.
void p_processGeometry();
void p_renderGeometryFrame();
void p_renderGeometryFields();
void p_readGeometryResult(uint8_t* mask, uint8_t* image);
// Action of the "paintGeometryRegen" toggle: redraws in regen mode when the list is not empty.
void p_updateGeometry();
// Rebuilds geometryChannel from the working list.
void p_updateGeometryAnimation();

// Cover and uncover the separate paint window (colour-index graphics) while frames render.
void p_hidePaintWindow();
void p_unhidePaintWindow();
