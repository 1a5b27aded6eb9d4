// The histogram widget: drawing, the tonal-range weights, picking and dragging.
#include "colour/histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "channels/fast_sqrt.h"
#include "platform/irisgl/gl.h"

namespace {

HistPointerFunction PointerFunction = nullptr;

constexpr float WorldLeft = -10.2f, WorldRight = 265.2f, WorldBottom = -45.0f, WorldTop = 115.0f;
constexpr int32_t PickBufferSize = 50;
constexpr uint32_t Black = 0xff000000, White = 0xffffffff;

bool ValidChannel(int32_t channel) { return channel >= 0 && channel < 4; }

// Restores the levels and the tonal range only; channel, view, zoom, sample and callback survive a
// HistReset.
void Defaults(Histogram* h) {
  for (auto& l : h->levels) {
    l[0] = 0;
    l[1] = 255;
    l[2] = 0;
    l[3] = 255;
  }
  h->rangeBlack = 0;
  h->rangeWhite = 255;
  h->blackSlope = -0.01f;
  h->whiteSlope = 0.01f;
}

// One cubic Hermite segment from (0, y0) with slope s0 to (d, y1) with slope s1, at t.
double Hermite(double t, double d, double y0, double s0, double y1, double s1) {
  // The constant and linear terms are y0 and s0; a and b are solved so that t = d gives value y1
  // and slope s1. The width d must not be 0, which HistGetBlackWhiteValue rules out first.
  const double e = y1 - y0;
  const double a = (s0 + s1) / (d * d) - 2 * e / (d * d * d);
  const double b = 3 * e / (d * d) - (2 * s0 + s1) / d;
  return ((a * t + b) * t + s0) * t + y0;
}

float Limit01(double v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : float(v); }

int32_t Level(float x) {
  int32_t l = int32_t(x + 0.5f);
  return l < 0 ? 0 : l > 255 ? 255 : l;
}

void Colour(uint32_t packed) { cpack(packed | 0xff000000); }

void Marker(float x, float y, bool filled) {
  const float v[3][2] = {{x, y}, {x - 4, y - 6}, {x + 4, y - 6}};
  filled ? bgnpolygon() : bgnclosedline();
  for (const auto& p : v) v2f(p);
  filled ? endpolygon() : endclosedline();
}

void Square(float x, float y) { rectf(x - 1.5f, y - 1.5f, x + 1.5f, y + 1.5f); }
void Outline(float x, float y) { rect(x - 1.5f, y - 1.5f, x + 1.5f, y + 1.5f); }

void Line(float x1, float y1, float x2, float y2) {
  const float a[2] = {x1, y1}, b[2] = {x2, y2};
  bgnline();
  v2f(a);
  v2f(b);
  endline();
}

// The slope handles: 40 screen pixels from their range points along the curves' tangents.
void SlopeHandles(Histogram* h, float* bx, float* by, float* wx, float* wy) {
  // kx and ky are screen pixels per world unit. One level along the tangent is rb pixels long, so
  // 40 / rb levels give the wanted distance at any widget size. The factor 100 turns weight into
  // graph height. With 2 pixels per unit and a slope of -0.01, rb is about 2.83 and the handle
  // sits about 14.1 right of and 14.1 below the black point.
  float dx = 0, dy = 0;
  CcScreenToWorldDistance(h->canvas, 40, 40, &dx, &dy);
  const float kx = dx != 0 ? 40 / dx : 0, ky = dy != 0 ? 40 / dy : 0;
  const float sb = 100 * h->blackSlope, sw = 100 * h->whiteSlope;
  const float rb = MathSqrtf(kx * kx + (sb * ky) * (sb * ky));
  const float rw = MathSqrtf(kx * kx + (sw * ky) * (sw * ky));
  const float fb = rb > 0 ? 40 / rb : 0, fw = rw > 0 ? 40 / rw : 0;
  *bx = float(h->rangeBlack) + fb;
  *by = 100 + sb * fb;
  *wx = float(h->rangeWhite) - fw;
  *wy = 100 - sw * fw;
}

// The tonal-range controls in the order of their pick names' drawing.
void RangeControls(Histogram* h, bool picking) {
  // Drawing and picking share this routine, so the shapes that can be hit match those on screen.
  // Each tangent line goes under its range point's name, and the slope squares come first, so a
  // hit on a square that also touches its line is reported as the slope.
  float bx = 0, by = 0, wx = 0, wy = 0;
  SlopeHandles(h, &bx, &by, &wx, &wy);
  const float b = float(h->rangeBlack), w = float(h->rangeWhite);
  Colour(Black);
  if (picking) loadname(short(HistPickBlackSlope));
  Square(bx, by);
  if (picking) loadname(short(HistPickWhiteSlope));
  Square(wx, wy);
  if (picking) loadname(short(HistPickRangeBlack));
  Square(b, 100);
  Line(bx, by, b, 100);
  if (picking) loadname(short(HistPickRangeWhite));
  if (!picking) Colour(White);
  Square(w, 100);
  if (!picking) Colour(Black);
  Outline(w, 100);
  Line(wx, wy, w, 100);
}

// A press needs no exact hit: the nearer point of the strip under the pointer is taken. With
// points 0 and 255, x = 100 takes black. Equal whole distances, as when both points share a level,
// go to white.
int32_t PickLevels(Histogram* h, float x, float y) {
  if (y > 100 || y < -40) return 0;
  // The split at -10 is the top of the ramp: input triangles (0 to -6) lie above it, output
  // triangles (-30 to -36) below.
  const bool input = y >= -10;
  const int32_t* l = h->levels[ValidChannel(h->currentChannel) ? h->currentChannel : 0];
  const int32_t black = input ? l[0] : l[2], white = input ? l[1] : l[3];
  const bool nearBlack = int32_t(std::fabs(x - float(black))) < int32_t(std::fabs(x - float(white)));
  if (input) return nearBlack ? HistPickInputBlack : HistPickInputWhite;
  return nearBlack ? HistPickOutputBlack : HistPickOutputWhite;
}

int32_t PickRange(Histogram* h) {
  short buffer[PickBufferSize] = {};
  pushviewport();
  pushmatrix();
  CcViewport(h->canvas);
  picksize(10, 10);
  initnames();
  pick(buffer, PickBufferSize);
  // The projection has to be set after pick, since picking mode narrows what follows to the 10 by
  // 10 pixels around the cursor.
  CcOrtho(h->canvas);
  RangeControls(h, true);
  const int32_t hits = endpick(buffer);
  popmatrix();
  popviewport();
  // The first record: its name count, then the name.
  if (hits == 0 || buffer[0] < 1) return 0;
  return buffer[1];
}

void Expose(Histogram* h, int32_t dragging) {
  if (h->exposeCallback) h->exposeCallback(h, dragging);
}

}  // namespace

// Gives null when either allocation fails, with nothing left allocated. The braces zero the whole
// widget, so it starts on channel 0 in the levels view with no callback.
Histogram* HistAllocate() {
  Histogram* h = new (std::nothrow) Histogram{};
  if (!h) return nullptr;
  h->canvas = CcAllocate();
  if (!h->canvas) {
    delete h;
    return nullptr;
  }
  Defaults(h);
  h->zoom = 1.0f;
  return h;
}

void HistDispose(Histogram** histogram) {
  if (!histogram || !*histogram) return;
  CcDispose(&(*histogram)->canvas);
  delete *histogram;
  *histogram = nullptr;
}

void HistReset(Histogram* h) {
  if (h) Defaults(h);
}

void HistSetPointerFunction(HistPointerFunction function) { PointerFunction = function; }

bool HistReadPointer(int16_t* x, int16_t* y) {
  int16_t px = 0, py = 0, pressure = 0;
  if (PointerFunction) {
    PointerFunction(&px, &py, &pressure);
  } else {
    px = int16_t(getvaluator(MOUSEX));
    py = int16_t(getvaluator(MOUSEY));
    pressure = getbutton(LEFTMOUSE) ? 1 : 0;
  }
  *x = px;
  *y = py;
  return pressure != 0;
}

void HistSetExposeCallback(Histogram* h, HistExposeCallback callback, void* clientData) {
  if (!h) return;
  h->exposeCallback = callback;
  h->clientData = clientData;
}

void* HistGetClientData(Histogram* h) { return h ? h->clientData : nullptr; }

void HistSetViewport(Histogram* h, int16_t left, int16_t right, int16_t bottom, int16_t top) {
  if (!h) return;
  CcSetViewport(h->canvas, left, right, bottom, top);
  CcSetOrtho(h->canvas, WorldLeft, WorldRight, WorldBottom, WorldTop);
}

void HistSetCurrentChannel(Histogram* h, int32_t channel) {
  if (h && ValidChannel(channel)) h->currentChannel = channel;
}
int32_t HistGetCurrentChannel(Histogram* h) { return h ? h->currentChannel : 0; }

// Points are stored as given, with no ordering or 0..255 limit; that limit applies to dragging
// only. Storing them does not call the expose callback.
void HistSetMinMaxInput(Histogram* h, int32_t channel, int32_t black, int32_t white) {
  if (!h || !ValidChannel(channel)) return;
  h->levels[channel][0] = black;
  h->levels[channel][1] = white;
}
void HistGetMinMaxInput(Histogram* h, int32_t channel, int32_t* black, int32_t* white) {
  const bool ok = h && ValidChannel(channel);
  if (black) *black = ok ? h->levels[channel][0] : 0;
  if (white) *white = ok ? h->levels[channel][1] : 0;
}
void HistSetMinMaxOutput(Histogram* h, int32_t channel, int32_t black, int32_t white) {
  if (!h || !ValidChannel(channel)) return;
  h->levels[channel][2] = black;
  h->levels[channel][3] = white;
}
void HistGetMinMaxOutput(Histogram* h, int32_t channel, int32_t* black, int32_t* white) {
  const bool ok = h && ValidChannel(channel);
  if (black) *black = ok ? h->levels[channel][2] : 0;
  if (white) *white = ok ? h->levels[channel][3] : 0;
}

void HistSetShowRange(Histogram* h, int32_t flag) {
  if (h) h->showRange = flag;
}
int32_t HistGetShowRange(Histogram* h) { return h ? h->showRange : 0; }

void HistSetRange(Histogram* h, int32_t black, int32_t white, float blackSlope, float whiteSlope) {
  if (!h) return;
  h->rangeBlack = black;
  h->rangeWhite = white;
  h->blackSlope = blackSlope;
  h->whiteSlope = whiteSlope;
}
void HistGetRange(Histogram* h, int32_t* black, int32_t* white, float* blackSlope,
                  float* whiteSlope) {
  if (black) *black = h ? h->rangeBlack : 0;
  if (white) *white = h ? h->rangeWhite : 0;
  if (blackSlope) *blackSlope = h ? h->blackSlope : 0;
  if (whiteSlope) *whiteSlope = h ? h->whiteSlope : 0;
}

void HistGetBlackWhiteValue(Histogram* h, int32_t level, float* shadows, float* highlights) {
  const int32_t b = h->rangeBlack, w = h->rangeWhite;
  // An empty range (a stored one may be) has no segment between its points: a step at the
  // black point, never a division by zero.
  if (level < b || (w <= b && level <= b)) {
    *shadows = 1;
    *highlights = 0;
    return;
  }
  if (level > w || w <= b) {
    *shadows = 0;
    *highlights = 1;
    return;
  }
  // In double: a stored range may be any pair of integers.
  const double t = double(level) - double(b), d = double(w) - double(b);
  *shadows = Limit01(Hermite(t, d, 1, h->blackSlope, 0, 0));
  *highlights = Limit01(Hermite(t, d, 0, 0, 1, h->whiteSlope));
}

void HistSetSample(Histogram* h, int32_t flag, uint32_t colour) {
  if (!h) return;
  h->sampleFlag = flag;
  h->sampleColour = colour;
}

void HistSetZoom(Histogram* h, float zoom) {
  if (h) h->zoom = zoom;
}

void HistDraw(Histogram* h, const uint32_t counts[256], uint32_t colour) {
  if (!h) return;
  const int32_t channel = ValidChannel(h->currentChannel) ? h->currentChannel : 0;
  CcViewport(h->canvas);
  CcOrtho(h->canvas);
  Colour(HistBackgroundColour);
  clear();

  uint32_t most = 0;
  for (int i = 0; i < 256; ++i) most = counts[i] > most ? counts[i] : most;
  Colour(HistForegroundColour);
  if (most > 0) {
    // At zoom 1 the tallest bar reaches 90, and a zoomed bar is cut at the frame's 100. With a
    // peak of 4000 and zoom 2, a count of 1000 is 45 high, while the peak's 180 is cut.
    const float scale = h->zoom * 90 / float(most);
    for (int i = 0; i < 256; ++i) {
      if (!counts[i]) continue;
      float top = float(counts[i]) * scale;
      if (top > 100) top = 100;
      rectf(float(i) - 0.5f, 0, float(i) + 0.5f, top);
    }
  }

  if (h->showRange) {
    float weights[3][256];
    for (int i = 0; i < 256; ++i) {
      HistGetBlackWhiteValue(h, i, &weights[0][i], &weights[1][i]);
      weights[2][i] = 1 - weights[0][i] - weights[1][i];
    }
    const uint32_t colours[3] = {0xff5e5e5e, 0xffd0d0d0, 0xff797979};
    for (int c = 0; c < 3; ++c) {
      Colour(colours[c]);
      bgnline();
      for (int i = 0; i < 256; ++i) {
        const float p[2] = {float(i), 100 * weights[c][i]};
        v2f(p);
      }
      endline();
    }
  }

  const int32_t model = getsm();
  shademodel(GOURAUD);
  const float ramp[4][2] = {{0, -30}, {255, -30}, {255, -10}, {0, -10}};
  bgnpolygon();
  for (int i = 0; i < 4; ++i) {
    Colour(i == 1 || i == 2 ? colour : Black);
    v2f(ramp[i]);
  }
  endpolygon();
  shademodel(model);

  if (h->sampleFlag) {
    const uint32_t s = h->sampleColour;
    const uint32_t r = s & 0xff, g = (s >> 8) & 0xff, b = (s >> 16) & 0xff;
    // The weights add up to 256, so white stays at 255. For red 200, green 100, blue 50 the sum is
    // 32450, level 126.
    const uint32_t level = channel == 0 ? (79 * r + 156 * g + 21 * b) / 256
                                        : (s >> (8 * (channel - 1))) & 0xff;
    Colour(channel == 0 ? 0xff0000ff : White);
    Line(float(level), -30, float(level), -10);
  }

  Colour(HistForegroundColour);
  rect(0, -30, 255, -10);
  rect(0, 0, 255, 100);

  if (h->showRange) {
    RangeControls(h, false);
    return;
  }
  const int32_t* l = h->levels[channel];
  // Row 0 is the input pair under the graph, row 1 the output pair under the ramp; 2 * row indexes
  // the matching half of the levels.
  for (int row = 0; row < 2; ++row) {
    const float y = row == 0 ? 0.0f : -30.0f;
    Colour(HistForegroundColour);
    Marker(float(l[2 * row]), y, true);
    Colour(colour);
    Marker(float(l[2 * row + 1]), y, true);
    Colour(HistForegroundColour);
    Marker(float(l[2 * row + 1]), y, false);
  }
}

// Runs the whole drag before returning. The control and the channel's levels are fixed at the
// press, so crossing another control or a channel change from the callback does not redirect it. A
// miss returns 0 without calling the callback.
int32_t HistHandlePointerPress(Histogram* h) {
  if (!h) return 0;
  int16_t sx = 0, sy = 0;
  HistReadPointer(&sx, &sy);
  float x = 0, y = 0;
  CcScreenToWorld(h->canvas, sx, sy, &x, &y);
  const int32_t control = h->showRange ? PickRange(h) : PickLevels(h, x, y);
  if (control < HistPickInputBlack || control > HistPickWhiteSlope) return 0;

  // Slopes are rescaled from these starting values on every move, so rounding does not build up
  // and dragging back restores them.
  const int32_t oldBlack = h->rangeBlack, oldWhite = h->rangeWhite;
  const float oldBlackSlope = h->blackSlope, oldWhiteSlope = h->whiteSlope;
  int32_t* l = h->levels[ValidChannel(h->currentChannel) ? h->currentChannel : 0];
  while (HistReadPointer(&sx, &sy)) {
    CcScreenToWorld(h->canvas, sx, sy, &x, &y);
    switch (control) {
      case HistPickInputBlack:
      case HistPickInputWhite:
      case HistPickOutputBlack:
      case HistPickOutputWhite:
        // Pick names 1 to 4 follow the order of the levels array, so the difference is the index.
        l[control - HistPickInputBlack] = Level(x);
        break;
      case HistPickRangeBlack:
      case HistPickRangeWhite: {
        // In 64 bits, as a stored point may lie at either integer limit; there the dragged
        // point stops on it.
        const int64_t level = Level(x);
        if (control == HistPickRangeBlack) {
          // Black stops one level below white: with white at 200, a drag to 230 gives 199.
          const int64_t limit = int64_t(h->rangeWhite) - 1;
          h->rangeBlack = int32_t(level > limit ? std::max<int64_t>(limit, INT32_MIN) : level);
        } else {
          const int64_t limit = int64_t(h->rangeBlack) + 1;
          h->rangeWhite = int32_t(level < limit ? std::min<int64_t>(limit, INT32_MAX) : level);
        }
        // The curves keep their shape: slopes in the ratio of the old width to the new. A
        // stored empty range has no shape to keep (and would turn the slopes' signs).
        if (oldWhite > oldBlack) {
          // Needs the new points stored above. Slope times width stays constant: 0..255 narrowed
          // to 0..127 gives a ratio of about 2.01, so -0.01 becomes about -0.02.
          const float ratio =
              float(int64_t(oldWhite) - oldBlack) / float(int64_t(h->rangeWhite) - h->rangeBlack);
          h->blackSlope = oldBlackSlope * ratio;
          h->whiteSlope = oldWhiteSlope * ratio;
        }
        break;
      }
      case HistPickBlackSlope: {
        const float b = float(h->rangeBlack);
        // At least one level of distance keeps the divisor positive. The formula undoes the factor
        // 100 of the handles: from black point 0, a pointer at (20, 60) gives -40 / 20 * 0.01 =
        // -0.02. A pointer above 100 is held at slope 0.
        if (x < b + 1) x = b + 1;
        const float slope = (y - 100) / (x - b) * 0.01f;
        h->blackSlope = slope > 0 ? 0.0f : slope;
        break;
      }
      case HistPickWhiteSlope: {
        const float w = float(h->rangeWhite);
        if (x > w - 1) x = w - 1;
        // Mirrored for the white point: from 255, a pointer at (235, 60) gives 40 / 20 * 0.01 =
        // 0.02.
        const float slope = (100 - y) / (w - x) * 0.01f;
        h->whiteSlope = slope < 0 ? 0.0f : slope;
        break;
      }
    }
    Expose(h, 1);
  }
  // One last call with 0 ends each drag that hit a control, even if the pointer was up before the
  // loop's first reading.
  Expose(h, 0);
  return 1;
}
