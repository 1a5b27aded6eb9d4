// The brush stroke loop on the canvas: one stroke, from the press to the pen's release, taken
// sample by sample from the installed pointer flow and laid dab by dab on the screen planes
// by the dab rules of the medium and mask mode; the screen is copied back into the frame
// buffers later, driven by the modified flags the loop sets.
#pragma once

#include <cstddef>
#include <cstdint>

// Re-applying a dab at a still pen (continuous airbrush) and its interval in microseconds.
extern int32_t PaintContAirbrush, PaintContAirbrushDeltaTime;
// The pause at the end of a stroke, in 100 Hz ticks: sginap, or a test's clock.
extern long (*PaintCanvasNap)(long ticks);

// Paints one stroke; the planes are prepared for the medium and mask mode and a flow is
// installed in PointerFlowFunction.
void PaintCanvasNow();
// Show mode: the dab rectangle of the back plane with the reveal, copied to the front plane;
// the back plane is left as it was. The show image is revealed only when the start of the
// stroke could hold it at screen resolution.
void p_showBrushArea();
// Mask mode 1: the mask store (back plane red) of the dab rectangle shown over the picture
// in the front plane; the store is left as it was.
void p_showMaskArea();
// The inclusive rectangle's pixels fit a frame-sized scratch buffer (screen rectangles can be
// larger than a small frame).
bool p_rectFitsFrame(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// An inclusive screen rectangle; empty when x2 < x1 or y2 < y1.
struct ScreenRect {
  int32_t x1, y1, x2, y2;
  bool empty() const { return x2 < x1 || y2 < y1; }
  size_t pixels() const { return empty() ? 0 : size_t(x2 - x1 + 1) * size_t(y2 - y1 + 1); }
  // lrectread and lrectwrite of the rectangle.
  void read(uint32_t* to) const;
  void write(const uint32_t* from) const;
};
// The rectangle clipped to the screen and to the canvas on it.
ScreenRect p_clipToCanvas(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Room for the read of a clipped dab rectangle of `pixels` pixels, kept while the dab lasts:
// `frameBuffer` (a frame's pixels) when it holds them, else scratch of the loop's own of
// max(frame, screen) pixels, one for each of the slots 0 to 2; null without memory.
uint32_t* p_dabScratch(int slot, void* frameBuffer, size_t pixels);
