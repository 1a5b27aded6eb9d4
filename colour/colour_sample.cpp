// The colour module's sampled pixel and the panels that show it: sampling the front and the
// back in the viewer, the two swatches and their readout, the one-pixel correction with its
// intermediate colours, and the histogram, balance and curves panels with their callbacks.
#include <algorithm>
#include <cstdio>

#include "channels/chCanvas.h"
#include "channels/chEdit.h"
#include "channels/chUtils.h"
#include "colour/colour.h"
#include "colour/corrRender.h"
#include "colour/corrUtils.h"
#include "colour/histogram.h"
#include "colour/vectorScope.h"
#include "platform/bytes/pixel.h"
#include "effects/module.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

// Follows one sampled pixel through the correction and shows it in the swatches and panels.
// Sampling stores a front colour with its matte in the top byte and sets a recompute flag; the
// front swatch's display then runs the one-pixel correction and keeps the colour entering the
// balance, levels and curves stages. The panels mark those colours, so the swatch must be redrawn
// before them. Widget drags and typed fields both end in the current correction, with one undo
// copy per edit, a sample refresh while dragging and a full render at the end.
ColourSampleState ColourSample;
// Counts per channel and level. They are refilled by ColourHistoDisplay when histRecount is set,
// so between those times they may describe an earlier source.
int32_t ColourHistCounts[4][256];
ColourPanelFlags ColourPanels;

namespace {

Correction* current() { return ColourCurrent.correction; }

// One flag for each way of editing: histogram drag, scope drag, typed levels and typed balance.
// Ending one edit therefore cannot clear the copy flag of another.
int32_t histCopied = 0, scopeCopied = 0, levelsCopied = 0, balanceCopied = 0;
fmfonthandle readoutFont = nullptr;

void redraw(void (*row)()) { MenuUpdate(reinterpret_cast<const void*>(row), 0); }

// Packed colours hold red in the low byte, then green, then blue, with the matte or alpha above:
// 0x0000ff is pure red.
uint32_t red(uint32_t c) { return c & 0xff; }
uint32_t green(uint32_t c) { return (c >> 8) & 0xff; }
uint32_t blue(uint32_t c) { return (c >> 16) & 0xff; }

// The packed colour of the 24-bit pixel (blue, green, red) at image (x, y).
uint32_t pixelAt(const uint8_t* buffer, int32_t x, int32_t y) {
  // Rows are packed without padding, three bytes a pixel, and the caller must pass a point inside
  // the frame. Bytes 0x10, 0x20, 0x30 come back as 0x102030, with the top byte left 0 for the
  // caller's matte.
  const uint8_t* p = buffer + (size_t(y) * size_t(FrameWidth) + size_t(x)) * 3;
  return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
}

bool insideFrameArea(int16_t x, int16_t y) {
  return x >= ViewingFrameBufferX && x <= ViewingFrameBufferXX && y >= ViewingFrameBufferY &&
         y <= ViewingFrameBufferYY;
}

// The picture pixel under the window point; false outside the picture.
bool pictureAt(int16_t x, int16_t y, int32_t* px, int32_t* py) {
  float ix = 0, iy = 0;
  if (!ViewingWindowToImage(x, y, &ix, &iy)) return false;
  // Tested before the conversion, which cuts towards zero: -0.5 would become column 0 and count as
  // inside the picture.
  if (ix < 0 || iy < 0) return false;
  *px = int32_t(ix), *py = int32_t(iy);
  return *px < FrameWidth && *py < FrameHeight;
}

// Tables of the three layers blended into one, then the master's on top; applied when any
// of them changes something.
void applyLayered(uint32_t* colour, int32_t (*compute)(Correction*, uint16_t*, int32_t, int32_t)) {
  Correction* c = current();
  // Static tables are shared between calls, so this must not run in two threads or re-enter
  // itself.
  static uint16_t layers[3][3 * 256], lut[3 * 256];
  int32_t changed = 0;
  // The |= does not short-circuit, so all three tables are filled even when the first already
  // reports a change. The blend below reads all of them.
  for (int32_t layer = 1; layer <= 3; ++layer) changed |= compute(c, layers[layer - 1], layer, 1);
  CorrRenderInitLut(lut);
  if (changed) CorrRenderBlendLuts(layers[0], layers[1], layers[2], lut);
  // The master is computed into the table that already holds the blended layers, or the initial
  // table when no layer changed anything, so one lookup applies both.
  changed |= compute(c, lut, 0, 0);
  if (changed) CorrRenderApplyLutOne(*colour, colour, lut);
}

}  // namespace

// ---- the one-pixel correction ----

void ColourRenderSample() {
  // The stages run in a fixed order: rewire, hue, saturation, balance, the two layered tables,
  // curves, then monochrome or suppression, negative and the mix over the back. The before...
  // colours are stored even when the next stage is skipped, so a panel never marks a stale one.
  Correction* c = current();
  ColourSampleState& s = ColourSample;
  uint32_t colour = s.front;
  // Red 0, green 1, blue 2 is the straight wiring, for which the step is skipped.
  if (ColourRewireRed != 0 || ColourRewireGreen != 1 || ColourRewireBlue != 2)
    CorrRenderRewireOne(colour, &colour, ColourRewireRed, ColourRewireGreen, ColourRewireBlue);
  if (ColourHue.Value != 0) CorrRenderShiftHueOne(colour, &colour, ColourHue.Value);
  float saturations[4], gains[4];
  int32_t hues[4];
  bool saturate = false, balance = false;
  for (int32_t layer = 0; layer < 4; ++layer) {
    saturations[layer] = CorrGetSaturation(c, layer);
    // A saturation of 100 and a balance gain of 0 are neutral. One layer off neutral is enough to
    // run the stage with the values of all four.
    saturate |= saturations[layer] != 100.0f;
    hues[layer] = CorrUtils_HueDegrees(CorrGetHueBalance(c, layer));
    gains[layer] = CorrGetGainBalance(c, layer);
    balance |= gains[layer] > 0.0f;
  }
  if (saturate) CorrRenderSaturateOne(colour, &colour, saturations);
  s.beforeBalance = colour;
  if (balance) CorrRenderColorBalanceOne(colour, &colour, hues, gains);
  applyLayered(&colour, ColourComputeGGOLut);
  s.beforeLevels = colour;
  applyLayered(&colour, ColourComputeLevelsLut);
  s.beforeCurves = colour;
  static uint16_t curves[3 * 256];
  CorrRenderInitLut(curves);
  CorrComputeCurveLuts(c, curves);
  CorrRenderApplyLutOne(colour, &colour, curves);
  // Monochrome and colour suppression exclude each other; the suppress flags are read only for a
  // colour picture.
  if (CorrGetGrayScale(c)) {
    CorrRenderMonochromeOne(colour, &colour);
  } else {
    int32_t flags[6];
    for (int32_t i = 0; i < 6; ++i) flags[i] = CorrGetSuppress(c, i);
    CorrRenderSuppressColoursOne(colour, &colour, flags);
  }
  if (CorrGetNegative(c)) CorrRenderNegativeOne(colour, &colour);
  // The matte is taken from the stored front, not from the working colour that has passed through
  // the stages. 0 shows only the back, 255 only the corrected colour.
  const uint32_t m = s.front >> 24;
  if (m == 0) {
    colour = s.backUnder;
  } else if (m != 255) {
    uint32_t mixed = 0;
    for (int32_t shift = 0; shift <= 16; shift += 8) {
      const uint32_t f = (colour >> shift) & 0xff, b = (s.backUnder >> shift) & 0xff;
      // With f 200, b 100 and m 128 this gives 100 + 49 = 149. Both divisions drop their fractions
      // before the sum.
      mixed |= std::min<uint32_t>(255, f * m / 255 + b * (255 - m) / 255) << shift;
    }
    colour = mixed;
  }
  s.corrected = colour;
}

void ColourRefreshSample(int32_t mode) {
  // Until a front pixel has been sampled there is nothing to recompute. The flag set below is
  // picked up by ColourSampleFrontDisplay, which does the work.
  if (!ColourSample.frontValid) return;
  ColourCache.sampleRecompute = 1;
  redraw(ColourSampleFront);
  (void)mode;
}

// ---- sampling ----

namespace {
void redrawPanel() {
  // The menu numbers 3, 4 and 5 pick the same panels as in ColourSampleUpper; the two must change
  // together.
  switch (ColourSetMenu) {
    case 3: redraw(ColourBalance); break;
    case 4: redraw(ColourHisto); break;
    case 5: redraw(ColourCurves); break;
    default: break;
  }
}
}  // namespace

void ColourSampleFront() {
  ColourSampleState& s = ColourSample;
  const ColourContext& c = ColourCurrent;
  s.frontValid = 1;
  ViewingDraw(0);
  CursorChange(10);
  PointerWaitOn();
  int16_t x = -1, y = -1;
  bool first = true;
  do {
    // A continue in a do loop goes to its condition, so PointerRead still runs and updates the
    // position. The first flag makes the first pass go on whatever the starting position.
    if (!first && PointerX == x && PointerY == y) continue;
    first = false;
    x = PointerX, y = PointerY;
    if (!insideFrameArea(x, y)) continue;
    bool taken = false;
    int32_t px = 0, py = 0;
    const bool inPicture = pictureAt(x, y, &px, &py);
    // When the result is on show, the pixel is read back from the visible buffer and its top byte
    // forced to 255. ColourRenderSample then treats it as fully opaque and does not mix the back
    // in.
    if (ColourResultShown()) {
      // The caller's composite is only on the screen.
      readsource(SRC_FRONT);
      uint32_t pixel = 0;
      lrectread(x, y, x, y, &pixel);
      // Puts the read source back to its default, so later reads are not tied to the front buffer.
      readsource(SRC_AUTO);
      // The screen holds frame memory's bytes (alpha, blue, green, red).
      s.front = (px::load32(reinterpret_cast<const uint8_t*>(&pixel)) & 0xffffff) | 0xff000000u;
      taken = true;
    } else if (inPicture && c.front) {
      // The matte buffer also has three bytes a pixel and the first is used. Without a matte the
      // front counts as opaque.
      const uint32_t matte = c.matte ? c.matte[(size_t(py) * size_t(FrameWidth) + size_t(px)) * 3] : 255;
      s.front = pixelAt(c.front, px, py) | matte << 24;
      taken = true;
    }
    // The back under the same point is kept for the mix in ColourRenderSample. It is separate from
    // s.back, which is the colour picked for the back swatch.
    if (inPicture && c.back) s.backUnder = pixelAt(c.back, px, py);
    if (!taken) continue;
    ColourCache.sampleRecompute = 1;
    redraw(ColourSampleFront);
    // The panel comes after the swatch, because the swatch's display recomputes the stage colours
    // that the panel marks.
    redrawPanel();
    swapbuffers();
  } while (PointerRead());
  CursorChange(1);
  // The viewer's drawing leaves its own mask and projection behind.
  GraphicsScreenMask();
  GraphicsScreen();
}

void ColourSampleBack() {
  ColourSampleState& s = ColourSample;
  ViewingDraw(0);
  CursorChange(10);
  PointerWaitOn();
  int16_t x = -1, y = -1;
  bool first = true;
  do {
    if (!first && PointerX == x && PointerY == y) continue;
    first = false;
    x = PointerX, y = PointerY;
    int32_t px = 0, py = 0;
    // A point outside the frame area or the picture, or a missing back, keeps the last colour
    // picked while the loop goes on.
    if (!insideFrameArea(x, y) || !pictureAt(x, y, &px, &py) || !ColourCurrent.back) continue;
    s.back = pixelAt(ColourCurrent.back, px, py);
    redraw(ColourSampleBack);
    swapbuffers();
  } while (PointerRead());
  CursorChange(1);
  // The viewer's drawing leaves its own mask and projection behind.
  GraphicsScreenMask();
  GraphicsScreen();
}

// ---- swatches and readout ----

uint32_t ColourSampleUpper() {
  // The upper swatch shows the colour as it enters the open panel's stage, so that it can be
  // compared with the corrected one below. Other menus show the untouched front.
  switch (ColourSetMenu) {
    case 3: return ColourSample.beforeBalance;
    case 4: return ColourSample.beforeLevels;
    case 5: return ColourSample.beforeCurves;
    default: return ColourSample.front;
  }
}

int32_t ColourSampleLuminance(uint32_t colour) {
  // The weights add up to 256, so the shift divides by their sum and a grey keeps its level. Pure
  // red gives 77 * 255 = 19635, which becomes 76.
  return int32_t((77 * red(colour) + 150 * green(colour) + 29 * blue(colour)) >> 8);
}

std::vector<ColourReadoutLine> ColourSampleLines(uint32_t colour, int32_t alpha, int32_t mode) {
  std::vector<ColourReadoutLine> lines;
  auto add = [&](int16_t height, const char* format, int32_t value) {
    // The text starts zeroed and snprintf is given its size, so a longer line is cut and still
    // ends properly.
    ColourReadoutLine l{height, {}};
    std::snprintf(l.text, sizeof l.text, format, value);
    lines.push_back(l);
  };
  const int32_t r = int32_t(red(colour)), g = int32_t(green(colour)), b = int32_t(blue(colour));
  if (mode == 1) {
    add(39, "R %3d", r);
    add(26, "G %3d", g);
    add(13, "B %3d", b);
  } else if (mode == 2) {
    float h = 0, l = 0, s = 0;
    CorrUtils_RGB_2_HLS(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, &h, &l, &s);
    // Adding a half rounds, since the conversion alone would cut. A hue of 0.5 reads 180, and one
    // just below 1 can read 360.
    add(39, "H %3d", int32_t(h * 360.0f + 0.5f));
    add(26, "L %3d", int32_t(l * 255.0f + 0.5f));
    add(13, "S %3d", int32_t(s * 255.0f + 0.5f));
  } else if (mode == 3) {
    add(39, "Lum %3d", ColourSampleLuminance(colour));
  }
  // An alpha of -1 means no alpha line. The line goes below the three colour lines at height 0, or
  // directly under the luminance at 26 in mode 3.
  if (alpha != -1) add(mode == 3 ? 26 : 0, "A %3d", alpha);
  return lines;
}

// Black text on light colours and white on dark ones; a luminance of exactly 128 still gets white.
uint32_t ColourSampleTextColour(uint32_t colour) { return ColourSampleLuminance(colour) > 128 ? 0 : 0xffffff; }

void ColourSampleText(uint32_t colour, int32_t alpha, int16_t x, int16_t y) {
  // Keeps the first menu font it finds, so a later change of the menu's font does not alter the
  // readout.
  if (!readoutFont) readoutFont = MenuCurrentFont;
  if (readoutFont) fmsetfont(readoutFont);
  cpack(ColourSampleTextColour(colour));
  for (const ColourReadoutLine& l : ColourSampleLines(colour, alpha, ColourSampleMode)) {
    cmov2i(x + 5, y + 5 + l.height);
    fmprstr(l.text);
  }
}

void ColourSampleFrontDisplay() {
  // Recomputed here only when flagged, so a plain redraw of the swatch reuses the stored colours.
  if (ColourCache.sampleRecompute) {
    ColourRenderSample();
    ColourCache.sampleRecompute = 0;
  }
  const int16_t left = ButtonCanvasLeft, right = ButtonCanvasRight, bottom = ButtonCanvasBottom,
                top = ButtonCanvasTop;
  const uint32_t upper = ColourSampleUpper();
  // The mask removes the matte kept in the top byte, which is not part of the colour to draw.
  cpack(upper & 0xffffff);
  rectfi(left, bottom, right, top);
  // The corrected colour is drawn over the lower half of the full rectangle. With bottom 10 and
  // top 50 the line between them is at 30.
  const int16_t middle = int16_t(bottom + (top - bottom) / 2);
  cpack(ColourSample.corrected & 0xffffff);
  rectfi(left, bottom, right, middle);
  if (ColourSampleMode == 0) return;
  // The matte value is shown with the upper colour only, and only in select mode 2; -1 leaves its
  // line out.
  ColourSampleText(upper, ColourSelectMode == 2 ? int32_t(ColourSample.front >> 24) : -1, left, middle);
  ColourSampleText(ColourSample.corrected, -1, left, bottom);
}

void ColourSampleBackDisplay() {
  cpack(ColourSample.back & 0xffffff);
  rectfi(ButtonCanvasLeft, ButtonCanvasBottom, ButtonCanvasRight, ButtonCanvasTop);
  if (ColourSampleMode != 0) ColourSampleText(ColourSample.back, -1, ButtonCanvasLeft, ButtonCanvasBottom);
}

// ---- histogram panel ----

namespace {

void levelsFromWidget() {
  // The widget is the source for the four level fields here. Anything that changes the levels must
  // therefore reach the widget as well, or the next display puts the old numbers back.
  Histogram* h = ColourHistogram;
  HistGetMinMaxInput(h, ColourLevelsChannel, &ColourHistoMinInput.Value, &ColourHistoMaxInput.Value);
  HistGetMinMaxOutput(h, ColourLevelsChannel, &ColourHistoMinOutput.Value, &ColourHistoMaxOutput.Value);
}

void redrawLevelsFields() {
  MenuUpdate(&ColourHistoMinInput, 0);
  MenuUpdate(&ColourHistoMaxInput, 0);
  MenuUpdate(&ColourHistoMinOutput, 0);
  MenuUpdate(&ColourHistoMaxOutput, 0);
}

// The four points into the correction's current layer and channel, each where it differs.
void levelsIntoCorrection(int32_t channel, int32_t inBlack, int32_t inWhite, int32_t outBlack, int32_t outWhite) {
  Correction* c = current();
  const int32_t layer = CorrGetCurrentLayer(c);
  // Starting points for the read: 0 to 255 in and out, the range that changes nothing. Points
  // equal to the stored ones are not written again.
  int32_t a = 0, b = 255, d = 0, e = 255;
  CorrGetHistMinMax(c, layer, channel, &a, &b, &d, &e);
  if (a != inBlack) CorrSetHistMinInput(c, layer, channel, float(inBlack));
  if (b != inWhite) CorrSetHistMaxInput(c, layer, channel, float(inWhite));
  if (d != outBlack) CorrSetHistMinOutput(c, layer, channel, float(outBlack));
  if (e != outWhite) CorrSetHistMaxOutput(c, layer, channel, float(outWhite));
}

}  // namespace

void ColourHistoDisplay() {
  Histogram* h = ColourHistogram;
  if (!h) return;
  // The flag is cleared only after a count. With no source it stays set, and the count is made at
  // a later display.
  if (ColourCache.histRecount && ColourCurrent.source) {
    CorrRenderUpdateHistogram(ColourCurrent.source, ColourHistCounts);
    ColourCache.histRecount = 0;
  }
  HistSetSample(h, ColourSample.frontValid, ColourSample.beforeLevels);
  const int32_t channel = ColourLevelsChannel;
  HistSetCurrentChannel(h, channel);
  CorrSetHistCurrentChannel(current(), CorrGetCurrentLayer(current()), channel);
  levelsFromWidget();
  // The viewport is set on the first display only; histogramShown then keeps later redraws from
  // setting it again.
  if (!ColourPanels.histogramShown) {
    HistSetViewport(h, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
    ColourPanels.histogramShown = 1;
  }
  // Packed colours by channel: white for 0, then red, green and blue.
  static constexpr uint32_t Colours[4] = {0xffffff, 0x0000ff, 0x00ff00, 0xff0000};
  uint32_t counts[256];
  // Negative counts are raised to 0 before the conversion, since -1 as unsigned would become
  // 4294967295 and dwarf the other bars.
  for (int32_t i = 0; i < 256; ++i) counts[i] = uint32_t(std::max(0, ColourHistCounts[channel][i]));
  HistDraw(h, counts, Colours[channel & 3]);
  // The widgets leave their own viewport and projection behind.
  GraphicsScreen();
}

void ColourHisto() {
  // The buffers are brought into step only when the widget reports that it handled the press.
  if (HistHandlePointerPress(ColourHistogram)) ModuleCopyFrontToBack();
}

// Called by the widget while it is dragged and once more at the end. Drag calls copy the widget's
// points into the correction and preview the sample; the last call renders in full and clears
// histCopied, so the next drag takes its own undo copy.
void ColourHistoExpose(Histogram* h, int32_t dragging) {
  if (dragging) {
    ColourTakeUndo(histCopied);
    const int32_t channel = HistGetCurrentChannel(h);
    int32_t inBlack = 0, inWhite = 255, outBlack = 0, outWhite = 255;
    HistGetMinMaxInput(h, channel, &inBlack, &inWhite);
    HistGetMinMaxOutput(h, channel, &outBlack, &outWhite);
    levelsIntoCorrection(channel, inBlack, inWhite, outBlack, outWhite);
    // The range and its slopes are written only while the widget shows them; otherwise the
    // correction keeps its own.
    if (HistGetShowRange(h)) {
      int32_t black = 0, white = 255;
      float blackSlope = 0, whiteSlope = 0;
      HistGetRange(h, &black, &white, &blackSlope, &whiteSlope);
      CorrSetRange(current(), black, white, blackSlope, whiteSlope);
    }
  }
  redraw(ColourHisto);
  if (dragging) {
    ColourRefreshSample(0);
    redrawLevelsFields();
    swapbuffers();
  } else {
    ColourRender();
    histCopied = 0;
  }
}

// Typed levels go from the fields into the widget, are read back from it and only then reach the
// correction, so widget and correction hold the same points.
void ColourApplyLevels() {
  Histogram* h = ColourHistogram;
  const int32_t channel = ColourLevelsChannel;
  HistSetZoom(h, ColourHistoZoom.FloatValue);
  HistSetMinMaxInput(h, channel, ColourHistoMinInput.Value, ColourHistoMaxInput.Value);
  HistSetMinMaxOutput(h, channel, ColourHistoMinOutput.Value, ColourHistoMaxOutput.Value);
  // The widget keeps its points in order: the correction takes what it kept.
  int32_t inBlack = 0, inWhite = 255, outBlack = 0, outWhite = 255;
  HistGetMinMaxInput(h, channel, &inBlack, &inWhite);
  HistGetMinMaxOutput(h, channel, &outBlack, &outWhite);
  levelsIntoCorrection(channel, inBlack, inWhite, outBlack, outWhite);
}

void ColourLevelsChanged(int32_t code) {
  // Code 0 opens an entry, 1 previews a step on the sample, and 2, 3, 5 and 6 complete it with a
  // full render. Other codes do nothing.
  switch (code) {
    case 0: levelsCopied = 0; break;
    case 1:
      ColourTakeUndo(levelsCopied);
      ColourApplyLevels();
      redraw(ColourHisto);
      ColourRefreshSample(0);
      break;
    case 2: case 3: case 5: case 6:
      ColourTakeUndo(levelsCopied);
      ColourApplyLevels();
      ColourRender();
      levelsCopied = 0;
      break;
    default: break;
  }
}

void ColourHistoZoomChanged(int32_t code) {
  if (code == 0) return;
  // The zoom reaches the widget through ColourApplyLevels. The level points pass through as well,
  // but are written to the correction only where they differ.
  ColourApplyLevels();
  redraw(ColourHisto);
}

void ColourHistoEditModeChanged() {
  ColourValuesToCorrection();
  ColourRender();
  redraw(ColourHisto);
}

void ColourDefaultGhost(int32_t) { CursorChange(-1); }

// ---- balance panel ----

void ColourBalanceDisplay() {
  VectorScope* v = ColourVectorScope;
  if (!v) return;
  VectorScopeSetSample(v, ColourSample.frontValid, ColourSample.beforeBalance);
  const int32_t layer = CorrGetCurrentLayer(current());
  // The fields are filled from the scope, not from the correction, so the scope has to be up to
  // date before this runs.
  ColourBalanceHue.Value = VectorScopeGetHue(v, layer);
  ColourBalanceGain.FloatValue = VectorScopeGetGain(v, layer);
  if (ColourPanels.placeScope)
    VectorScopeSetViewport(v, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  VectorScopeDraw(v);
  GraphicsScreen();
}

void ColourBalance() {
  if (VectorScopeHandlePointerPress(ColourVectorScope)) ModuleCopyFrontToBack();
}

void ColourBalanceExpose(VectorScope* v, int32_t dragging) {
  if (dragging) {
    ColourTakeUndo(scopeCopied);
    // The edit goes to the layer the scope has current, and a hue or gain equal to the stored one
    // is not written.
    const int32_t target = VectorScopeGetCurrent(v);
    Correction* c = current();
    const float hue = float(VectorScopeGetHue(v, target)), gain = VectorScopeGetGain(v, target);
    if (CorrGetHueBalance(c, target) != hue) CorrSetHueBalance(c, target, hue);
    if (CorrGetGainBalance(c, target) != gain) CorrSetGainBalance(c, target, gain);
  }
  redraw(ColourBalance);
  if (dragging) {
    ColourRefreshSample(0);
    MenuUpdate(&ColourBalanceHue, 0);
    MenuUpdate(&ColourBalanceGain, 0);
    // Cleared during a drag so that the redraws leave the scope's viewport alone; the closing call
    // sets it again for the next ordinary display.
    ColourPanels.placeScope = 0;
    swapbuffers();
  } else {
    ColourRender();
    ColourPanels.placeScope = 1;
    scopeCopied = 0;
  }
}

void ColourApplyBalance() {
  VectorScope* v = ColourVectorScope;
  Correction* c = current();
  const int32_t layer = CorrGetCurrentLayer(c);
  // The scope is set first, because ColourBalanceDisplay reads it back into the fields. A stored
  // hue of 30.7 shows as 30 and stays 30.7 when only the gain is typed.
  VectorScopeSetHue(v, ColourBalanceHue.Value);
  VectorScopeSetGain(v, ColourBalanceGain.FloatValue);
  const float gain = ColourBalanceGain.FloatValue;
  // The hue field shows the balance hue with its fraction dropped; only a changed field is written.
  if (CorrUtils_HueDegrees(CorrGetHueBalance(c, layer)) != ColourBalanceHue.Value)
    CorrSetHueBalance(c, layer, float(ColourBalanceHue.Value));
  if (CorrGetGainBalance(c, layer) != gain) CorrSetGainBalance(c, layer, gain);
}

void ColourBalanceChanged(int32_t code) {
  // The codes are handled as for the levels: 1 previews, while 2, 3, 5 and 6 render and close the
  // edit.
  switch (code) {
    case 0: balanceCopied = 0; break;
    case 1:
      ColourTakeUndo(balanceCopied);
      ColourApplyBalance();
      redraw(ColourBalance);
      ColourRefreshSample(0);
      break;
    case 2: case 3: case 5: case 6:
      ColourTakeUndo(balanceCopied);
      ColourApplyBalance();
      ColourRender();
      balanceCopied = 0;
      break;
    default: break;
  }
}

// ---- curves panel ----

void ColourCurvesHomeView() {
  // Frames the 0 to 255 square of the curves with a margin of 40 at the sides and 50 above and
  // below.
  CcSetOrtho(CeGetCurrentCanvas(ColourCurvesEditor), -40, 295, -50, 305);
}

void ColourCurvesDrawPanel() {
  ChannelEditorStruct* e = ColourCurvesEditor;
  CanvasStruct* canvas = CeGetCurrentCanvas(e);
  if (!canvas) return;
  // Viewport and matrix are saved around the background drawing and restored before CeDraw, which
  // draws the editor over it.
  pushviewport();
  pushmatrix();
  CcViewport(canvas);
  CcOrtho(canvas);
  cpack(0x797979);
  clear();
  cpack(0x606060);
  // The four outlines together form a grid with lines at 64, 128 and 192 both ways; the darker
  // border goes on after them.
  rect(0, 0, 128, 128);
  rect(128, 128, 255, 255);
  rect(64, 0, 192, 255);
  rect(0, 64, 255, 192);
  cpack(0x323232);
  rect(0, 0, 255, 255);
  if (ColourSample.frontValid) {
    Correction* c = current();
    ChannelStruct* luminance = CorrGetCurve(c, 0);
    static constexpr uint32_t Marks[3] = {0x3131a4, 0x35a431, 0xb76240};
    for (int32_t i = 0; i < 3; ++i) {
      const int32_t level = int32_t((ColourSample.beforeCurves >> (8 * i)) & 0xff);
      // The level goes through its own channel's curve, is rounded, and then goes through curve 0.
      // Level 100 giving 119.6 becomes 120, and if curve 0 turns that into 130.2, the mark stands
      // at 130.
      int32_t y = int32_t(ChGetInterpolatedValue(CorrGetCurve(c, i + 1), float(level)) + 0.5f);
      y = int32_t(ChGetInterpolatedValue(luminance, float(y)) + 0.5f);
      cpack(Marks[i]);
      ChDrawLine2s(int16_t(level), 0, int16_t(level), int16_t(y));
      ChDrawLine2s(0, int16_t(y), int16_t(level), int16_t(y));
    }
  }
  popmatrix();
  popviewport();
  CeDraw(e);
  GraphicsScreen();
}

void ColourCurvesDisplay() {
  ChannelEditorStruct* e = ColourCurvesEditor;
  if (!e) return;
  // The home view and the font are set on the first display only, so a redraw does not undo the
  // user's zoom.
  if (!ColourPanels.curvesShown) {
    ColourCurvesHomeView();
    CeSetFontHandle(e, MenuCurrentFont);
    ColourPanels.curvesShown = 1;
  }
  if (ColourPanels.placeCurves)
    CeSetViewport(e, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
  ColourCurvesDrawPanel();
}

void ColourCurves() {
  CeHandlePointerPress(ColourCurvesEditor);
  ModuleCopyFrontToBack();
  ColourRender();
}

// Keeps the rest of the module on the curve selected in the editor. The first selected of the four
// wins, and with none selected channel 0 is taken. While there is pressure on the pointer the
// sample is refreshed and the viewport left alone.
void ColourCurvesExpose(ChannelEditorStruct*, int32_t changing, int32_t) {
  Correction* c = current();
  int32_t selected = 0;
  for (int32_t i = 0; i < 4; ++i)
    if (ChGetSelected(CorrGetCurve(c, i))) {
      selected = i;
      break;
    }
  // Only a real change of curve passes through the selection and the field refresh, so a drag on
  // one curve does not repeat them.
  if (selected != ColourLevelsChannel) {
    ColourSelectLevelsChannel(selected);
    ColourValuesFromCorrection();
  }
  ColourCurvesDrawPanel();
  if (PointerPressure > 0) {
    ColourRefreshSample(0);
    ColourPanels.placeCurves = 0;
  } else {
    ColourPanels.placeCurves = 1;
  }
  if (changing) swapbuffers();
}

void ColourCurvesGhost(int32_t) { CursorChange(ModuleEditModeCursor(CeGetEditMode(ColourCurvesEditor))); }

void ColourCurvesHome() {
  ColourCurvesHomeView();
  ColourCurvesDrawPanel();
}

void ColourCurvesUndo() {
  CeUndoChannel(ColourCurvesEditor);
  // The buffers are brought into step after the undo and before the render.
  ModuleCopyFrontToBack();
  ColourRender();
}

void ColourCurvesReset() {
  CorrResetCurves(current());
  ColourRender();
}
