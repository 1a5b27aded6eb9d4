/*
 * Draws lists of paint strokes over the picture, for the screen or for a cut, and copies a
 * stroke's settings into the live brush and menu. Both drawing passes filter strokes with
 * p_strokeActive, then call p_prepareStrokeMedium just before p_paintDrawStroke, since preparation
 * fills shared frame buffers. Preparation works on the live paint globals, so p_swapStrokeMedium
 * puts the stroke's values there and takes them out again; the record it leaves tells
 * p_strokeNeedsPreparation whether the next stroke can reuse the buffers. p_setBrushArg and
 * p_unsetBrushArg are a similar pair for the brush settings. Much of the state is global, so the
 * order of calls matters throughout.
 */
#include "paint/geometry_display.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/library_path.h"
#include "effects/filter.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "paint/brush_library.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/brushset.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/correct.h"
#include "paint/display.h"
#include "paint/entry.h"
#include "paint/fill.h"
#include "paint/display.h"
#include "paint/geometry.h"
#include "paint/lookup.h"
#include "paint/undo.h"
#include "platform/process/process.h"
#include "paint/geometry_mode.h"
#include "paint/handles.h"
#include "paint/library_files.h"
#include "paint/lookup.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/prepare.h"
#include "paint/render_stroke.h"
#include "paint/show.h"
#include "paint/stroke_list.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/stroke_text.h"
#include "paint/stroke_undo.h"
#include "paint/shape_passes.h"
#include "paint/unzoom.h"
#include "paint/zoom.h"
#include "paint/palette.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

// Counts the calls p_prepareStrokeMedium makes to p_doPrepareBuffers, which shows how often the
// record saved a preparation.
int64_t geometryMediumPreparations = 0;

namespace {

// Brush slot where p_setBrushArg sets the live brush aside. p_paintUpdateMenu uses the geometry
// type, 0 to 8, as its slot number, so 9 does not collide with those.
constexpr int32_t TemporarySlot = 9;
constexpr int MaskRedByte = 3, AlphaByte = 0;  // of a 32-bit frame-memory pixel (A, B, G, R)

void menuWindowCurrent() {
  if (WindowGID > 0) winset(WindowGID);
}
// Does nothing with GraphicsRGB set or before the window exists, so callers need no test of their
// own.
void paintWindowCurrent() {
  if (!GraphicsRGB && PaintGID > 0) winset(PaintGID);
}

void show(const uint8_t* buffer) { PaintDisplayBuffer(buffer, TileCurrent, 32, 0, 1); }
void readCanvas(uint8_t* buffer, int32_t source) { PaintReadBuffer(buffer, TileCurrent, 32, source, 0, 1); }

void copyName(char* to, size_t size, const char* from) {
  std::snprintf(to, size, "%s", from ? from : "");
}

// The colour the stroke is drawn in: its mask colour while the mask is drawn, else colour 1.
uint32_t strokeColour(PaintStroke* s) { return MaskMode == 1 ? p_getMaskColour(s) : p_getColour1(s); }

// The paint filter of the live settings read from its library; a name that is not a plain
// library name leaves the filter off for this stroke. Quiet: a setup that cannot be read is
// left unloaded instead of reported.
void loadLiveFilter(int quiet = 0) {
  if (PaintFilter != 1) return;
  if (!p_plainLibraryName(PaintFilterName, sizeof PaintFilterName)) {
    std::fprintf(stderr, "paint: filter name \"%s\" is not a library name; the stroke is drawn without it\n",
                 PaintFilterName);
    // During a swap-in this clears the stroke's copy of the switch; restoreLive later writes the
    // operator's own value back from the record.
    PaintFilter = 0;
    return;
  }
  char path[LibraryPathSize];
  LibraryMakePath(FilterDirectory, FilterExtension, PaintFilterName, path);
  PaintLoadFilterGroup(path, quiet);
}

// The live settings a swap-in stored in r, and the mask mode it set aside, made live again.
void restoreLive(const StrokeMediumRecord* r, int32_t maskMode) {
  // The record must still hold what the swap-in stored, because p_swapStrokeMedium(0) overwrites
  // it with the stroke's values straight afterwards. PaintShow and the loaded filter are not
  // handled here; the caller puts them back.
  PaintColor = r->colour;
  MaskMode = maskMode;
  PaintMedium = r->medium;
  PaintFilter = r->filterOn;
  copyName(PaintFilterName, sizeof PaintFilterName, r->filterName);
  BrushColorNumeric.Value = int32_t(r->opacity);
  CloneX = r->cloneX;
  CloneY = r->cloneY;
  BrushColorSource = r->colourSource;
}

// The mask tint of the show overlay on a frame-sized image in place.
void tintByMask(uint8_t* image, const uint8_t* mask) {
  // Each mask level has a row of 256 entries in the tables: mask 128 and red 10 read entry 128 *
  // 256 + 10 = 32778. Pixels with mask 0 are skipped and the alpha byte is left as it was.
  const size_t pixels = size_t(FrameWidth) * size_t(FrameHeight);
  for (size_t i = 0; i < pixels; ++i) {
    uint8_t* p = image + 4 * i;
    const size_t m = mask[4 * i + MaskRedByte];
    if (m == 0) continue;
    p[3] = masklur[m * 256 + p[3]];
    p[2] = masklug[m * 256 + p[2]];
    p[1] = masklub[m * 256 + p[1]];
  }
}

// Averages the three colour bytes and leaves alpha alone. Both bytes are halved before the sum so
// that it fits a byte: 255 and 255 give 127 + 127 = 254.
void halfAndHalf(uint8_t* image, const uint8_t* other) {
  const size_t pixels = size_t(FrameWidth) * size_t(FrameHeight);
  for (size_t i = 0; i < pixels; ++i)
    for (int c = 1; c < 4; ++c) image[4 * i + c] = uint8_t((image[4 * i + c] >> 1) + (other[4 * i + c] >> 1));
}

}  // namespace

// Mixes `over` with `under` in place, a = 255 keeping `over` and a = 0 giving `under`. The box is
// inclusive and is clipped to the frame; an empty box or a null buffer changes nothing. Both
// buffers must be whole frames of 4 bytes a pixel, as one offset serves both, and alpha is not
// touched.
void p_blendOpacity(uint8_t* over, const uint8_t* under, int32_t a, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  p_buildDivideLookup();
  // The two weights add up to 255, so with a in range the table index runs from 0 to 255 * 255 =
  // 65025. An unclamped value could index outside dividelut.
  a = std::clamp(a, 0, 255);
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min<int32_t>(x1, FrameWidth - 1), y1 = std::min<int32_t>(y1, FrameHeight - 1);
  if (!over || !under || x0 > x1 || y0 > y1) return;
  // The two products of every byte value, so that a byte costs two look-ups and a sum.
  int32_t mine[256], theirs[256];
  // With a = 51, an upper byte of 200 gives 10200 and a lower byte of 100 gives 100 * 204 = 20400;
  // their sum 30600 is the index, which is 120 times 255.
  for (int32_t v = 0; v < 256; ++v) mine[v] = v * a, theirs[v] = v * (255 - a);
  // Both edges belong to the box: x0 = 10 and x1 = 12 make 3 pixels, 12 bytes.
  const size_t bytes = size_t(x1 - x0 + 1) * 4;
  for (int32_t y = y0; y <= y1; ++y) {
    const size_t start = (size_t(y) * size_t(FrameWidth) + size_t(x0)) * 4;
    uint8_t* z = over + start;
    const uint8_t* b = under + start;
    for (size_t i = 0; i < bytes; i += 4) {
      z[i + 1] = dividelut[mine[z[i + 1]] + theirs[b[i + 1]]];
      z[i + 2] = dividelut[mine[z[i + 2]] + theirs[b[i + 2]]];
      z[i + 3] = dividelut[mine[z[i + 3]] + theirs[b[i + 3]]];
    }
  }
}

namespace {

// The gradient of a solid stroke laid into PaintZBuffer through the z-buffer plane.
void layGradient(PaintStroke* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // Zoom, tile and pan are shared globals which the drawing below changes, so they are kept here
  // and put back before the result is blended and shown.
  const int32_t zoom = PaintZoomNumeric.Value, tile = TileCurrent;
  const int16_t panX = TilePanX, panY = TilePanY;
  PaintZoomNumeric.Value = 1;
  // One round trip: PaintZBuffer goes to the z-buffer plane, the gradient is drawn there and the
  // plane is read back into PaintZBuffer. Because each round starts from the last result, the
  // tiles build up in one buffer.
  auto reveal = [&](int16_t px, int16_t py) {
    PaintDisplayBuffer(PaintZBuffer, TileCurrent, 32, 1, 0);
    paintWindowCurrent();
    p_paintDrawGradientReveal(s, 1, px, py);
    readsource(SRC_ZBUFFER);
    PaintReadBuffer(PaintZBuffer, TileCurrent, 32, SRC_ZBUFFER, 0, 1);
  };
  if (!Tiles) {
    reveal(0, 0);
  } else {
    // p_setTilePan comes first because TilePanX and TilePanY are read after it; a tile for which
    // it does not return 1 is left out. TileCurrent must be set before reveal, which displays and
    // reads through it.
    for (int32_t t = 3; t <= 6; ++t) {
      if (p_setTilePan(paintStrokes, t, 0) != 1) continue;
      TileCurrent = t;
      reveal(TilePanX, TilePanY);
    }
  }
  PaintZoomNumeric.Value = zoom;
  TileCurrent = tile;
  TilePanX = panX;
  TilePanY = panY;
  // p_getBrushColour serves as an opacity in percent here: 40 becomes 102 and 100 becomes 255. At
  // 255 the blend is skipped, since it would leave PaintZBuffer as it is. Below that, the canvas
  // p_prepareStrokeMedium read into PaintBackBuffer shows through.
  const int32_t a = int32_t(p_getBrushColour(s) * 2.55f + 0.5f);
  if (a < 255) p_blendOpacity(PaintZBuffer, PaintBackBuffer, a, x0, y0, x1, y1);
  show(PaintZBuffer);
}

// The strokes drawn between its making and its end are one run of the renderer.
struct StrokeRun {
  // Tied to scope so that the run is also ended when a stroke throws, as p_swapStrokeMedium does
  // for a filter that cannot be loaded.
  StrokeRun() { p_beginStrokeRun(); }
  ~StrokeRun() { p_endStrokeRun(); }
  // A copy would call p_endStrokeRun a second time for one beginning.
  StrokeRun(const StrokeRun&) = delete;
  StrokeRun& operator=(const StrokeRun&) = delete;
};

// Draws the active strokes of one list, each with its medium prepared.
void drawList(PaintStroke* list, int32_t mode, int32_t selectedOnly, StrokeMediumRecord* record, float* r) {
  // List order is drawing order, so later strokes lie on top. The record passes from stroke to
  // stroke, and with it the knowledge of what the buffers were last prepared for.
  for (PaintStroke* s = list; s; s = s->next) {
    if (!p_strokeActive(s, selectedOnly)) continue;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    p_strokeWorldBBox(s, &x0, &y0, &x1, &y1);
    p_prepareStrokeMedium(s, mode, record, x0, y0, x1, y1);
    p_paintDrawStroke(s, &r[0], &r[1], &r[2], &r[3], mode, PaintBackBuffer, PaintBackBuffer);
  }
}

// The pressure map, texture and evaluators of the brush PaintBrush names.
void useLiveBrush() {
  // A brush number outside the library keeps the previous pressure map, while texture and
  // evaluators are still set up.
  if (Brushes && PaintBrush >= 0 && PaintBrush < BrushesButton.count)
    std::copy(Brushes[PaintBrush].pressure, Brushes[PaintBrush].pressure + BrushPressurePoints, BrushPressureMap);
  setupBrushTexture();
  SetDrawBrushFunctions();
}

void update(const void* widget) { MenuUpdate(widget, 1); }
// Within the row's limits: the wire width and the shadow shears are unclipped leaves, which a
// geometry file or a channel edit can give any value.
void setNumeric(NumericRecord& n, float v) {
  n.Value = NumericIntegerWithin(v, n);
  update(&n);
}
// As it is: the mask's unset default (255), a polygon's point count while it is drawn and a
// stroke's frames can lie outside their rows' limits.
void setNumericAsIs(NumericRecord& n, float v) {
  n.Value = NumericIntegerWithin(v, INT32_MIN, INT32_MAX);
  update(&n);
}
void setFloat(NumericRecord& n, float v) {
  n.FloatValue = v;
  update(&n);
}
// Casts to the row's own type, since the rows have different integer types, and hands MenuUpdate
// the address of the variable itself.
template <typename T, typename V>
void setRow(T& row, V v) {
  row = T(v);
  update(&row);
}

}  // namespace

// Gives 0 for a null or hidden stroke, so callers may pass either. The frame range includes both
// ends: a stroke from 10 to 20 is active on frames 10 and 20 but not on 21.
int32_t p_strokeActive(const PaintStroke* s, int32_t selectedOnly) {
  if (!s || s->hide) return 0;
  if (s->start_frame > PaintFrameNumeric.Value || PaintFrameNumeric.Value > s->end_frame) return 0;
  // The selection counts when selectedOnly is exactly 1; any other value lets unselected strokes
  // through.
  return selectedOnly == 1 && s->selected != 1 ? 0 : 1;
}

// Redraws picture, strokes, show overlay and handles, in that order. In a window, modes 0 and 1
// draw in the z-buffer plane and copy the result to the front, while modes 2 and 3 draw in the
// front buffer directly. A null background means the picture chosen by p_getDestinationBuffer.
void p_updateScreenStroke(PaintStroke* list, int32_t mode, int32_t selectedOnly, int32_t swap, uint8_t* background,
                          int32_t showPoints, int32_t showTangents) {
  if (GraphicsRGB) {
    p_backbufferActive();
  } else {
    // -1 means the paint window has not been opened yet; the first redraw opens it.
    if (PaintGID == -1)
      Window_openRGB(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY,
                     ViewingGetBackColor(), &PaintGID, 0);
    else
      winset(PaintGID);
    if (mode == 2 || mode == 3)
      p_frontbufferActive();
    else
      p_zbufferActive();
  }
  PaintGraphicsFrameMask();
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(0xffffff);
  uint8_t* shown = background;
  if (!shown) p_getDestinationBuffer(&shown);
  show(shown);
  paintWindowCurrent();

  StrokeMediumRecord record;
  // The box starts inside out, with its minimum above its maximum, so that it counts as empty
  // until a stroke widens it.
  float r[4] = {10000, 10000, -10000, -10000};
  {
    // The inner block ends the run before the picture is copied, masked and read back below.
    StrokeRun run;
    // The list not being edited is drawn first, so the strokes of `list` end up on top of it.
    if (paintGeometryPrefAllObjects == 1)
      drawList(paintGeometryMenu == 2 ? paintGeometryStrokes : paintCutPasteStrokes, mode, selectedOnly, &record, r);
    drawList(list, mode, selectedOnly, &record, r);
  }

  // Copies the finished plane to the front in one step, so the strokes are not seen being built
  // up. With PaintShow on this is skipped, because the overlay code below reads the plane and
  // shows the tinted result itself.
  if ((mode == 0 || mode == 1) && !GraphicsRGB && PaintShow == 0) {
    p_frontbufferActive();
    readsource(SRC_ZBUFFER);
    scrmask(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY);
    rectcopy(PaintFrameBufferX, PaintFrameBufferY, PaintFrameBufferXX, PaintFrameBufferYY, PaintFrameBufferX,
             PaintFrameBufferY);
    readsource(SRC_AUTO);
    PaintGraphicsFrameMask();
  } else if ((mode == 2 || mode == 3) && MaskMode == 2 && list) {
    if (GraphicsRGB) {
      // The mask's low byte, red, is shifted up 24 bits with alpha alone writable. The blend that
      // follows weighs the unpainted picture by that alpha: where the mask is 255 the picture
      // comes back over the strokes, and where it is 0 the strokes stay.
      wmpack(0xff000000);
      pixmode(PM_SHIFT, 24);
      show(PaintMask);
      pixmode(PM_SHIFT, 0);
      wmpack(0xffffff);
      blendfunction(BF_DA, BF_MDA);
      show(PaintDestination);
      blendfunction(BF_ONE, BF_ZERO);
    } else if (IP_Buffer && PaintDestination && PaintMask) {
      auto* ip = static_cast<uint8_t*>(IP_Buffer);
      // The same masking with the mask in the source's alpha. It works on a copy in IP_Buffer so
      // that the alpha bytes of PaintDestination are not overwritten.
      std::memcpy(ip, PaintDestination, size_t(FrameBufferSize));
      const size_t pixels = size_t(FrameWidth) * size_t(FrameHeight);
      for (size_t i = 0; i < pixels; ++i) ip[4 * i + AlphaByte] = PaintMask[4 * i + MaskRedByte];
      blendfunction(BF_SA, BF_MSA);
      show(ip);
      blendfunction(BF_ONE, BF_ZERO);
      paintWindowCurrent();
    }
  }
  // Read here, before the overlay and the handles are drawn, so that PaintBackBuffer holds the
  // picture and its strokes without them.
  if (mode == 2 || (mode == 3 && !background)) readCanvas(PaintBackBuffer, SRC_AUTO);

  // Mask mode 1 is left out because p_getDestinationBuffer already supplies a picture built with
  // the mask in that mode.
  if (PaintShow == 1 && MaskMode != 1) {
    if (GraphicsRGB) {
      if (PaintShowSource == 0)
        PaintMakeDestMaskScreen(0, 1, 0, PaintDestination, nullptr, PaintMask);
      else
        PaintMakeShowScreen(0, 1, PaintDestination, PaintShowBuffer);
      blendfunction(BF_ONE, BF_ZERO);
    } else {
      // Reads from wherever this mode drew the strokes. The tint is then applied to this copy, not
      // to the picture itself.
      readCanvas(PaintZBuffer, mode == 2 || mode == 3 ? SRC_AUTO : SRC_ZBUFFER);
      if (PaintShowSource == 0) {
        // The tables are built while maskluInit is 0, so a new MaskColor or PaintShowTransp shows
        // here after a rebuild and not before.
        if (!maskluInit) p_buildMaskLookup(MaskColor, PaintShowTransp);
        tintByMask(PaintZBuffer, PaintMask);
      } else if (PaintShowBuffer) {
        halfAndHalf(PaintZBuffer, PaintShowBuffer);
      }
      p_frontbufferActive();
      blendfunction(BF_ONE, BF_ZERO);
      show(PaintZBuffer);
      paintWindowCurrent();
    }
  }

  // The drawing area is widened to the whole frame buffer for the handles, which may lie outside
  // the picture, and narrowed again afterwards.
  scrmask(PaintFrameBufferX, PaintFrameBufferXX, PaintFrameBufferY, PaintFrameBufferYY);
  if (PaintWideScreen == 1 && (mode == 0 || mode == 1) && GraphicsRGB)
    p_paintDrawBorderStrokeWireFrame(list, 0, selectedOnly);
  blendfunction(BF_ONE, BF_ZERO);
  p_updateStrokeControls(list, showPoints, showTangents);
  PaintGraphicsFrameMask();
  if (!GraphicsRGB)
    menuWindowCurrent();
  else if (swap == 1)
    swapbuffers();
}

// Tells whether the stroke differs from the one the record describes in anything the prepared
// buffers depend on. The record must come from p_swapStrokeMedium(0), which fills it with a
// stroke's values and not the live ones.
int32_t p_strokeMediumChanged(PaintStroke* s, const StrokeMediumRecord* r) {
  if (s->medium != r->medium) return 1;
  if (s->filter_on != r->filterOn) return 1;
  if (std::strncmp(s->filter_name, r->filterName, PaintStrokeNameSize) != 0) return 1;
  if (p_getBrushColour(s) != r->opacity) return 1;
  if (s->brush_colour_source != r->colourSource) return 1;
  // The clone offset matters to medium 1 alone. The record keeps it as an integer, so a stroke
  // with an offset of 12.5 counts as changed each time.
  if (s->medium == 1) {
    if (s->clone[0] != float(r->cloneX)) return 1;
    if (s->clone[1] != float(r->cloneY)) return 1;
  }
  // Buffers last prepared for a gradient do not suit a stroke without one. The opposite case is
  // caught by p_strokeNeedsPreparation, which prepares for every gradient.
  if (r->gradient && !s->gradient_type) return 1;
  return strokeColour(s) != r->colour ? 1 : 0;
}

// Modes 0 and 1 and strokes of type 6 use no prepared buffers. Gradients and fills (type 3) are
// prepared even when the record matches, since their result depends on more than the settings
// compared.
int32_t p_strokeNeedsPreparation(PaintStroke* s, int32_t mode, const StrokeMediumRecord* r) {
  if (mode != 2 && mode != 3) return 0;
  if (s->type == 6) return 0;
  return p_strokeMediumChanged(s, r) || s->gradient_type || s->type == 3 ? 1 : 0;
}

// Direction 1 stores the live settings in r and makes the stroke's live; any other direction
// undoes that and leaves r describing the stroke. The calls must come in pairs with the same
// stroke and record, without a second swap-in between them, because the mask mode and show switch
// are kept in statics.
void p_swapStrokeMedium(int32_t direction, PaintStroke* s, StrokeMediumRecord* r) {
  // The mask mode and show switch the swap sets aside; one swap is in at a time.
  static int32_t keptMaskMode = 0, keptShow = 0;
  if (direction == 1) {
    r->colour = PaintColor;
    r->medium = int16_t(PaintMedium);
    r->filterOn = int16_t(PaintFilter);
    copyName(r->filterName, sizeof r->filterName, PaintFilterName);
    r->opacity = float(BrushColorNumeric.Value);
    r->colourSource = BrushColorSource;
    r->cloneX = CloneX;
    r->cloneY = CloneY;
    r->gradient = s->gradient_type;
    keptMaskMode = MaskMode;
    keptShow = PaintShow;
    PaintShow = 0;
    // Must come before MaskMode is cleared below: strokeColour picks the mask colour or colour 1
    // by that mode. The gradient test on the next line depends on it too.
    PaintColor = strokeColour(s);
    if (MaskMode == 1 && s->gradient_type) GradientMaskDraw = 1;
    PaintMedium = s->medium;
    PaintFilter = s->filter_on;
    copyName(PaintFilterName, sizeof PaintFilterName, s->filter_name);
    MaskMode = 0;
    // The live row is an integer, so an opacity of 62.7 is prepared as 62.
    BrushColorNumeric.Value = int32_t(p_getBrushColour(s));
    BrushColorSource = s->brush_colour_source;
    // A file gives the offset as any finite number: it is held to the live offset's range.
    CloneX = int16_t(NumericIntegerWithin(s->clone[0], INT16_MIN, INT16_MAX));
    CloneY = int16_t(NumericIntegerWithin(s->clone[1], INT16_MIN, INT16_MAX));
    try {
      loadLiveFilter();
    } catch (...) {
      // The stroke's filter cannot be loaded: the live settings go back before the error is
      // passed on, since no swap-back follows.
      restoreLive(r, keptMaskMode);
      // MaskMode has its old value again by now, so this test matches the one that set the flag.
      if (MaskMode == 1 && s->gradient_type) GradientMaskDraw = 0;
      PaintShow = keptShow;
      // Loads the operator's filter again, quietly, so that the first error remains the one
      // reported and passed on.
      loadLiveFilter(1);
      throw;
    }
    return;
  }
  // Comes first for two reasons: it reads the live settings out of r before the lines below
  // overwrite them, and it brings back MaskMode, by which strokeColour chooses the colour
  // recorded. p_strokeMediumChanged later compares under that same mode.
  restoreLive(r, keptMaskMode);
  loadLiveFilter();
  r->colour = strokeColour(s);
  if (MaskMode == 1 && s->gradient_type) GradientMaskDraw = 0;
  r->medium = s->medium;
  r->filterOn = s->filter_on;
  copyName(r->filterName, sizeof r->filterName, s->filter_name);
  // Kept as the stroke's exact float, unlike the whole number stored on the way in, so that a
  // fractional opacity still compares equal for the next stroke.
  r->opacity = p_getBrushColour(s);
  r->cloneX = int16_t(NumericIntegerWithin(s->clone[0], INT16_MIN, INT16_MAX));
  r->cloneY = int16_t(NumericIntegerWithin(s->clone[1], INT16_MIN, INT16_MAX));
  r->colourSource = s->brush_colour_source;
  r->auxDrawType = s->aux_draw_type;
  r->gradient = s->gradient_type;
  PaintShow = keptShow;
}

// Fills the shared buffers for one stroke from the canvas as it stands, so it must run right
// before that stroke is drawn. With GraphicsRGB the work is skipped when the record still matches;
// in a window, modes 2 and 3 prepare for each stroke except types 3 and 6.
void p_prepareStrokeMedium(PaintStroke* s, int32_t mode, StrokeMediumRecord* r, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1) {
  if (GraphicsRGB) {
    if (!p_strokeNeedsPreparation(s, mode, r)) return;
    p_forgetZPlaneImage();
    p_swapStrokeMedium(1, s, r);
    readCanvas(PaintMaskSource, SRC_AUTO);
    PaintBackDisplay = nullptr;
    PaintZDisplay = nullptr;
    ++geometryMediumPreparations;
    // The box goes on as x0, x1, y0, y1, not in the order this function receives it.
    p_doPrepareBuffers(PaintMaskSource, PaintMask, s, x0, x1, y0, y1);
    p_backbufferActive();
    blendfunction(BF_ONE, BF_ZERO);
    wmpack(0xffffff);
    // Tests the live medium and filter, which are the stroke's until the swap back on the next
    // line.
    if (PaintMedium == 3 || PaintMedium == 4 || PaintFilter == 1) show(PaintMaskSource);
    p_swapStrokeMedium(0, s, r);
    return;
  }
  if ((mode != 2 && mode != 3) || s->type == 3 || s->type == 6) return;
  p_forgetZPlaneImage();
  // Besides feeding the preparation, this copy of the canvas is what layGradient blends a partly
  // opaque gradient with.
  readCanvas(PaintBackBuffer, SRC_AUTO);
  p_swapStrokeMedium(1, s, r);
  ++geometryMediumPreparations;
  p_doPrepareBuffers(PaintBackBuffer, PaintMask, s, x0, x1, y0, y1);
  p_swapStrokeMedium(0, s, r);
  readsource(SRC_ZBUFFER);
  p_zbufferActive();
  wmpack(0xffffff);
  if (s->medium == 0 && s->gradient_type != 0)
    layGradient(s, x0, y0, x1, y1);
  else
    show(PaintZBuffer);
  paintWindowCurrent();
  // The plane is read back before it is cleared: PaintZBuffer keeps the prepared picture, while
  // the plane itself starts black for the drawing that follows.
  PaintReadBuffer(PaintZBuffer, 0, 32, SRC_ZBUFFER, 1, 0);
  cpack(0);
  clear();
}

// Draws the active strokes into the back buffer over black, or over `mask` when one is given.
// Returns 1 if at least one stroke was active. Without an open paint window it returns 0 before
// the box is set, so the box may be read only after a result of 1 or when it was set beforehand.
int32_t p_renderGeometryStrokes(PaintStroke* list, float* x0, float* y0, float* x1, float* y1, int32_t selectedOnly,
                                int32_t mode, uint8_t* mask) {
  if (!GraphicsRGB) {
    if (PaintGID == -1) return 0;
    winset(PaintGID);
  }
  paintGeometryCutting = 1;
  p_backbufferActive();
  PaintGraphicsFrameMask();
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(0xffffff);
  if (!mask) {
    cpack(0);
    clear();
  } else if (GraphicsRGB) {
    readsource(SRC_AUTO);
    // Spreads the mask's red byte over all three colours: red alone is written, then copied within
    // the frame buffer 8 and 16 bits higher. A level of 0x80 becomes 0x8080 and then 0x808080.
    wmpack(0xff);
    show(mask);
    const Screencoord ax = PaintImageBufferX, ay = PaintImageBufferY, bx = PaintImageBufferXX,
                      by = PaintImageBufferYY;
    wmpack(0xff00);
    pixmode(PM_SHIFT, 8);
    rectcopy(ax, ay, bx, by, ax, ay);
    wmpack(0xff0000);
    pixmode(PM_SHIFT, 16);
    rectcopy(ax, ay, bx, by, ax, ay);
    pixmode(PM_SHIFT, 0);
    wmpack(0xffffff);
  } else {
    p_monochromeMask(mask);
    wmpack(0xffffff);
    show(mask);
    paintWindowCurrent();
  }
  *x0 = 10000, *y0 = 10000, *x1 = -10000, *y1 = -10000;
  StrokeMediumRecord record;
  int32_t drawn = 0;
  // The canvas a fill draws into, a frame of the pass's own: PaintUndoSave keeps the picture
  // from before a tack, and the strokes drawn again beneath the fill work in PaintTmp2 and
  // PaintFilterBuffer.
  std::vector<uint8_t> fillCanvas;
  StrokeRun run;
  for (PaintStroke* s = list; s; s = s->next) {
    if (!p_strokeActive(s, selectedOnly)) continue;
    drawn = 1;
    int32_t bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    p_strokeWorldBBox(s, &bx0, &by0, &bx1, &by1);
    p_prepareStrokeMedium(s, mode, &record, bx0, by0, bx1, by1);
    // Preparation can leave the z-buffer plane as the drawing target, so target, blending and
    // write mask are set again for every stroke.
    p_backbufferActive();
    blendfunction(BF_ONE, BF_ZERO);
    wmpack(0xffffff);
    if (s->type != 3) {
      p_paintDrawStroke(s, x0, y0, x1, y1, mode, PaintBackBuffer, PaintBackBuffer);
      continue;
    }
    // A fill reads the image with the strokes before it drawn and writes the canvas as it was.
    if (fillCanvas.empty()) fillCanvas.resize(size_t(FrameBufferSize));
    // The canvas drawn so far is put aside in fillCanvas, the strokes beneath are drawn again over
    // the real picture, the fill reads that and writes into fillCanvas, and fillCanvas goes back
    // on screen. In this way the picture serves the fill without ending up in the matte.
    p_forgetZPlaneImage();
    readCanvas(fillCanvas.data(), SRC_AUTO);
    show(PaintDestination);
    paintWindowCurrent();
    // A medium no stroke is expected to have, so that the first stroke beneath is prepared again;
    // the canvas has just been replaced and the old buffers no longer fit it.
    record.medium = -1000;
    for (PaintStroke* b = list; b && b != s; b = b->next) {
      if (!p_strokeActive(b, selectedOnly)) continue;
      // Prepared over the fill's box and not the stroke's own, as the redrawn picture serves this
      // fill alone.
      p_prepareStrokeMedium(b, mode, &record, bx0, by0, bx1, by1);
      p_paintDrawStroke(b, x0, y0, x1, y1, mode, PaintBackBuffer, PaintBackBuffer);
    }
    p_paintDrawStroke(s, x0, y0, x1, y1, mode, PaintBackBuffer, fillCanvas.data());
    show(fillCanvas.data());
    paintWindowCurrent();
  }
  p_backbufferActive();
  blendfunction(BF_ONE, BF_ZERO);
  if (!GraphicsRGB) {
    if (MaskMode == 1) {
      // The buffer is first filled with the mask as grey, so that any pixel the read from the
      // front does not cover holds the mask's value.
      if (!Tiles && PaintZoomNumeric.Value != 1 && PaintBackBuffer && PaintMask) {
        const size_t pixels = size_t(FrameWidth) * size_t(FrameHeight);
        for (size_t i = 0; i < pixels; ++i)
          for (int c = 1; c < 4; ++c) PaintBackBuffer[4 * i + c] = PaintMask[4 * i + MaskRedByte];
      }
      paintWindowCurrent();
      readCanvas(PaintBackBuffer, SRC_FRONT);
    }
    menuWindowCurrent();
  }
  paintGeometryCutting = 0;
  return drawn;
}

// Hands out a pointer to a shared buffer, which the caller must not free: the picture itself in
// mask modes 0 and 2, the picture combined with the mask in mode 1, and null in any other mode.
void p_getDestinationBuffer(uint8_t** buffer) {
  if (MaskMode == 0 || MaskMode == 2) {
    *buffer = PaintDestination;
    return;
  }
  if (MaskMode != 1) {
    *buffer = nullptr;
    return;
  }
  // In a window the combined picture is kept until DisplayDestMaskModified is set to 1, so code
  // that changes picture or mask must set it. With GraphicsRGB it is built on each call and the
  // flag is left alone.
  if (GraphicsRGB || DisplayDestMaskModified == 1) {
    PaintMakeDestMaskBuffer(PaintDestination, PaintDestMaskBuffer, PaintMask, MaskColor, 3);
    if (!GraphicsRGB) DisplayDestMaskModified = 0;
  }
  *buffer = PaintDestMaskBuffer;
}

// Draws the handles that currentShowPoint asks for: 1 those of the active strokes, 2 those of the
// current stroke, 3 those of the selected strokes with the transform, 4 boxes around the selected
// strokes. The window that was current on entry is made current again.
void p_updateStrokeControls(PaintStroke* list, int32_t showPoints, int32_t showTangents) {
  const int32_t window = GraphicsRGB ? 0 : winget();
  paintWindowCurrent();
  auto handles = [&](PaintStroke* s) {
    if (showPoints == 1) {
      p_paintDrawStrokePoints(s, 0);
      p_paintDrawGradientVctPoints(s);
    }
    if (showTangents == 1) p_paintDrawStrokeTangentPoints(s);
  };
  switch (currentShowPoint) {
    case 1:
      // Here showPoints switches points and tangents together; showTangents is not consulted.
      if (showPoints != 1) break;
      for (PaintStroke* s = list; s; s = s->next) {
        if (!p_strokeActive(s, 0)) continue;
        p_paintDrawStrokePoints(s, 0);
        p_paintDrawStrokeTangentPoints(s);
        p_paintDrawGradientVctPoints(s);
      }
      break;
    case 2:
      // The current stroke may be null, which p_strokeActive answers with 0.
      if (p_strokeActive(currentPaintStroke, 0)) handles(currentPaintStroke);
      break;
    case 3:
      if (!currentPaintStroke) break;
      for (PaintStroke* s = list; s; s = s->next)
        if (p_strokeActive(s, 1)) handles(s);
      p_paintDrawTransform(currentTransformX, currentTransformY, currentPaintStroke);
      break;
    case 4:
      for (PaintStroke* s = list; s; s = s->next)
        if (p_strokeActive(s, 1)) p_paintDrawSelectedBox(s);
      break;
    default:
      break;
  }
  if (!GraphicsRGB && window > 0) winset(window);
}

// Makes the stroke's brush live until p_unsetBrushArg. There is one slot for the brush set aside,
// so the pairs must not nest. A null stroke returns before anything is saved, so p_unsetBrushArg
// belongs only after a call with a stroke.
void p_setBrushArg(PaintStroke* s, int32_t mode) {
  if (!s) return;
  p_saveGeometryBrushArg(TemporarySlot);
  const float size = p_getBrushSize(s);
  if (GraphicsRGB) {
    BrushSizeNumeric.Value = int32_t(p_worldToScreenBrushSize(PaintZoomNumeric.Value, size));
  } else {
    float sx = 1, sy = 1, sz = 1;
    // The smaller of the two scales is used: size 20 with scales 2 and 0.5 counts as 10 before the
    // conversion to screen size.
    p_getTransSXYZ(s, &sx, &sy, &sz);
    // The scale channels have no limits: the size is held to its row before it is an integer.
    BrushSizeNumeric.Value =
        NumericIntegerWithin(p_worldToScreenBrushSize(PaintZoomNumeric.Value, size * std::min(sx, sy)),
                             BrushSizeNumeric.Min, std::max(BrushSizeNumeric.Min, BrushSizeNumeric.Max));
  }
  const float rate = p_getBrushRate(s);
  // Mode 0 halves the rate but keeps it at 1 or more: 7 gives 3, and 1 gives 0, raised to 1.
  BrushRateNumeric.Value = mode == 0 ? std::max(1, int32_t(rate / 2)) : int32_t(rate);
  BrushPressureNumeric.Value = int32_t(p_getBrushPressure(s));
  BrushJitterNumeric.Value = int32_t(p_getBrushJitter(s));
  BrushDirectionNumeric.Value = int32_t(p_getBrushDirection(s));
  BrushRollNumeric.Value = int32_t(p_getBrushRoll(s));
  BrushColorNumeric.Value = int32_t(p_getBrushColour(s));
  BrushSizeSource = s->brush_size_source;
  BrushRateSource = s->brush_rate_source;
  BrushPressureSource = s->brush_pressure_source;
  BrushJitterSource = s->brush_jitter_source;
  BrushDirectionSource = s->brush_direction_source;
  BrushRollSource = s->brush_roll_source;
  BrushColorSource = s->brush_colour_source;
  // Must be set before useLiveBrush, which looks up the pressure map by this number.
  PaintBrush = int16_t(s->brush_type);
  useLiveBrush();
}

// Loading the slot brings back the settings; useLiveBrush then rebuilds the pressure map, texture
// and evaluators, which still belong to the stroke.
void p_unsetBrushArg() {
  p_loadGeometryBrushArg(TemporarySlot);
  useLiveBrush();
}

// Translates a paste's aux draw type into the row of the drop shadow menu. Types 5 and 6 share row
// 3 and differ in the extrude colour switch, which 6 sets; types without a shadow row, such as 2,
// give 0.
int32_t p_dropShadowFromAuxDrawType(int32_t aux, int32_t* extrudeColour) {
  *extrudeColour = aux == 6 ? 1 : 0;
  switch (aux) {
    case 1: return 1;
    case 3: return 2;
    case 5:
    case 6: return 3;
    case 7: return 4;
    default: return 0;
  }
}

// Type 3 gives icon 6 and type 8 gives icon 0. Type 6 has no icon, and like a type outside the
// table it gives -1, which p_paintUpdateMenu takes as a sign to leave the icon row alone.
int32_t p_geometryIconFromType(int32_t type) {
  static constexpr int32_t icons[9] = {1, 2, 3, 6, 4, 5, -1, 7, 0};
  return type >= 0 && type < 9 ? icons[type] : -1;
}

// Writes the live values themselves, not just their display, so the next use of the brush sees
// this stroke's settings. The z move, the z scale and the x and y rotations are fetched with the
// rest but have no row here.
void p_paintUpdateTransformAndBrush(PaintStroke* s) {
  if (!s) return;
  float tx = 0, ty = 0, tz = 0, sx = 1, sy = 1, sz = 1, rx = 0, ry = 0, rz = 0;
  p_getTransTXYZ(s, &tx, &ty, &tz);
  p_getTransSXYZ(s, &sx, &sy, &sz);
  p_getTransRXYZ(s, &rx, &ry, &rz);
  setFloat(paintGeometryTransformTXNumeric, tx);
  setFloat(paintGeometryTransformTYNumeric, ty);
  setFloat(paintGeometryTransformSXNumeric, sx);
  setFloat(paintGeometryTransformSYNumeric, sy);
  setFloat(paintGeometryTransformRZNumeric, rz);
  setNumeric(BrushSizeNumeric, p_getBrushSize(s));
  setNumeric(BrushRateNumeric, p_getBrushRate(s));
  setNumeric(BrushPressureNumeric, p_getBrushPressure(s));
  setNumeric(BrushJitterNumeric, p_getBrushJitter(s));
  setNumeric(BrushDirectionNumeric, p_getBrushDirection(s));
  setNumeric(BrushRollNumeric, p_getBrushRoll(s));
  setNumeric(BrushColorNumeric, p_getBrushColour(s));
  setNumericAsIs(PaintMaskNumeric, p_getMaskColourValue(s));
}

void p_paintUpdateMenu(PaintStroke* s) {
  if (!s) return;
  // The menu window is made current before the first row is redrawn.
  menuWindowCurrent();
  p_paintUpdateTransformAndBrush(s);
  setRow(paintGeometryType, s->type);
  const int32_t icon = p_geometryIconFromType(s->type);
  if (icon >= 0) setRow(paintGeometryIconType, icon);
  copyName(PaintFilterName, sizeof PaintFilterName, s->filter_name);
  copyName(PaintLibraryFilterName, sizeof PaintLibraryFilterName, s->filter_name);
  update(&PaintFilterLibrary[0]);
  setRow(PaintFilter, s->filter_on);
  PaintMedium = s->medium;
  // Mediums 0 to 2 have their own rows; higher ones share row 3 and are told apart by the custom
  // row. Medium 5 shows as row 3 with custom 2, while PaintMedium keeps the 5.
  if (s->medium <= 2) {
    PaintDisplayMedium = s->medium;
  } else {
    PaintDisplayMedium = 3;
    setRow(PaintCustomMedium, s->medium - 3);
  }
  update(&PaintDisplayMedium);
  setRow(BrushSizeSource, s->brush_size_source);
  setRow(BrushRateSource, s->brush_rate_source);
  setRow(BrushPressureSource, s->brush_pressure_source);
  setRow(BrushJitterSource, s->brush_jitter_source);
  setRow(BrushDirectionSource, s->brush_direction_source);
  setRow(BrushRollSource, s->brush_roll_source);
  BrushColorSource = s->brush_colour_source;
  p_setBrushColourTmpSource(BrushColorSource);
  update(&BrushColorTmpSource);
  setNumericAsIs(paintGeometryStartFrameNumeric, float(s->start_frame));
  setNumericAsIs(paintGeometryEndFrameNumeric, float(s->end_frame));
  // The live brush rows hold the stroke's values by now, so the slot of its geometry type takes
  // them over. Saving before the updates above would store the previous brush instead.
  p_saveGeometryBrushArg(paintGeometryType);
  p_loadGeometryBrushArg(paintGeometryType);

  // Cleared first so that a switch the stroke's type does not set shows as off and not as the last
  // stroke left it.
  paintGeometryExtrudeColour = paintGeometryDropShadow = paintGeometryGradient = paintGeometryOpenPoly = 0;
  switch (s->type) {
    case 8:
      setRow(paintGeometryGradient, s->gradient_type);
      // The line menu has no row for draw type 0, so draw type 1 is row 0.
      setRow(paintLineGeometryDrawType, s->draw_type1 - 1);
      setNumeric(paintGeometryWireWidthNumeric, p_getWireWidth(s));
      break;
    case 0:
    case 1:
    case 2:
    case 4:
      setRow(paintGeometryGradient, s->gradient_type);
      setRow(paintGeometryShapeInterpType, s->shape_interp);
      setRow(paintGeometryDrawType, s->draw_type1);
      setNumeric(paintGeometryWireWidthNumeric, p_getWireWidth(s));
      break;
    case 5:
      setRow(paintGeometryGradient, s->gradient_type);
      setRow(paintGeometryOpenPoly, s->aux_draw_type == 2 ? 1 : 0);
      setRow(paintGeometryInterpType, s->point_interp);
      setRow(paintGeometryShapeInterpType, s->shape_interp);
      setRow(paintGeometryDrawType, s->draw_type1);
      setNumericAsIs(paintGeometryPolyPointsNumeric, float(s->pointCount));
      setNumeric(paintGeometryWireWidthNumeric, p_getWireWidth(s));
      break;
    case 6: {
      int32_t extrude = 0;
      setRow(paintGeometryDropShadow, p_dropShadowFromAuxDrawType(s->aux_draw_type, &extrude));
      setRow(paintGeometryExtrudeColour, extrude);
      copyName(paintCorrectPasteName, sizeof paintCorrectPasteName,
               s->colour_correct_name ? s->colour_correct_name : "Paste");
      update(&paintCorrectPasteLibrary[0]);
      setRow(paintGeometryPasteBlendType, s->paste_blend_type);
      setNumeric(paintGeometryShadShearXNumeric, p_getShadShearX(s));
      setNumeric(paintGeometryShadShearYNumeric, p_getShadShearY(s));
      setNumeric(paintGeometryShadColourNumeric, p_getShadColour(s));
      setNumeric(paintGeometryShadSoftnessNumeric, p_getShadSoftness(s));
      setNumeric(paintGeometryEmbossLdirNumeric, p_getEmbossLdir(s));
      setNumeric(paintGeometryEmbossOffsetNumeric, p_getEmbossOffset(s));
      setFloat(paintGeometryShadScaleXNumeric, p_getShadScaleX(s));
      setFloat(paintGeometryShadScaleYNumeric, p_getShadScaleY(s));
      break;
    }
    case 3:
      // fill_channel_select packs both colour spaces: bits 0 to 2 are R, G, B and bits 3 to 5 are
      // U, Y, V. A value of 40 in space 1 turns U and V on and Y off. The channel rows of the
      // space not in use keep their values.
      setRow(PaintFillColourSpace, s->fill_colour_space);
      if (s->fill_colour_space == 0) {
        setRow(PaintFillChannelR, (s->fill_channel_select >> 0) & 1);
        setRow(PaintFillChannelG, (s->fill_channel_select >> 1) & 1);
        setRow(PaintFillChannelB, (s->fill_channel_select >> 2) & 1);
      } else if (s->fill_colour_space == 1) {
        setRow(PaintFillChannelU, (s->fill_channel_select >> 3) & 1);
        setRow(PaintFillChannelY, (s->fill_channel_select >> 4) & 1);
        setRow(PaintFillChannelV, (s->fill_channel_select >> 5) & 1);
      }
      setNumeric(FillRangeNumeric, p_getFillRange(s));
      setNumeric(FillSoftnessNumeric, p_getFillSoftness(s));
      break;
    case 7:
      setRow(paintGeometryDrawType, s->draw_type1);
      setRow(paintGeometryGradient, s->gradient_type);
      setNumeric(paintGeometryWireWidthNumeric, p_getWireWidth(s));
      setNumeric(paintGeometryTextSizeNumeric, p_getTextSize(s));
      setNumeric(paintGeometryTextKernNumeric, p_getTextKern(s));
      setNumeric(paintGeometryTextItalizeNumeric, p_getTextItalize(s));
      copyName(paintGeometryTextString, sizeof paintGeometryTextString, s->text_string);
      update(paintGeometryTextString);
      copyName(paintGeometryTextFont, sizeof paintGeometryTextFont, s->text_font);
      update(&PaintGeometryTextFontLibraryLoad);
      break;
    default:
      setRow(paintGeometryShapeInterpType, s->shape_interp);
      setRow(paintGeometryDrawType, s->draw_type1);
      break;
  }
  // The four switches were cleared without a redraw, so they are redrawn here whatever the type.
  update(&paintGeometryGradient);
  update(&paintGeometryDropShadow);
  update(&paintGeometryExtrudeColour);
  update(&paintGeometryOpenPoly);
}
