// The vector scope and the hue-shift display.
#include "colour/vectorScope.h"

#include <cmath>
#include <new>

#include "channels/fast_sqrt.h"
#include "colour/corrUtils.h"
#include "colour/histogram.h"
#include "platform/irisgl/gl.h"

namespace {

// One entry more than degrees, so that triangle 359 can use entry 360 to close the disc without
// wrapping.
constexpr int32_t WheelEntries = 361;
constexpr float Pi = 3.14159265358979f;

// Rim colours and rim points of the hues 0..360, built at the first draw.
struct Wheel {
  bool built = false;
  uint32_t colour[WheelEntries];
  float point[WheelEntries][2];
};
Wheel TheWheel;

const Wheel& WheelTables() {
  if (!TheWheel.built) {
    for (int k = 0; k < WheelEntries; ++k) {
      TheWheel.colour[k] = VectorScopeWheelColour(k);
      TheWheel.point[k][0] = 100 * std::cos(float(k) * Pi / 180);
      TheWheel.point[k][1] = 100 * std::sin(float(k) * Pi / 180);
    }
    TheWheel.built = true;
  }
  return TheWheel;
}

bool ValidTarget(int32_t target) { return target >= 0 && target < 4; }

void Colour(uint32_t packed) { cpack(packed | 0xff000000); }

void Line(float x1, float y1, float x2, float y2) {
  const float a[2] = {x1, y1}, b[2] = {x2, y2};
  bgnline();
  v2f(a);
  v2f(b);
  endline();
}

// The shaded disc and the graticule around the world origin.
void DrawDisc() {
  const Wheel& w = WheelTables();
  const int32_t model = getsm();
  shademodel(GOURAUD);
  const float centre[2] = {0, 0};
  // One triangle per degree, white at the centre and wheel colours at the rim; Gouraud shading
  // makes the colours fade inwards.
  for (int k = 0; k < 360; ++k) {
    bgnpolygon();
    Colour(0xffffffff);
    v2f(centre);
    Colour(w.colour[k]);
    v2f(w.point[k]);
    Colour(w.colour[k + 1]);
    v2f(w.point[k + 1]);
    endpolygon();
  }
  shademodel(model);

  Colour(HistForegroundColour);
  circ(0, 0, 100);
  for (int k = 0; k < 360; k += 60) {
    const float c = w.point[k][0] / 100, s = w.point[k][1] / 100;
    Line(100 * c, 100 * s, 105 * c, 105 * s);
  }
  // Each line runs through the centre to both sides, so three of them cover the six tick
  // directions.
  for (int k = 0; k < 180; k += 60) {
    const float c = w.point[k][0] / 100, s = w.point[k][1] / 100;
    Line(-8 * c, -8 * s, 8 * c, 8 * s);
  }
}

void Marker(float distance, float degrees, bool filled) {
  const float a = degrees * Pi / 180;
  const float x = distance * std::cos(a), y = distance * std::sin(a);
  filled ? circf(x, y, 3) : circ(x, y, 3);
}

void Expose(VectorScope* v, int32_t dragging) {
  if (v->exposeCallback) v->exposeCallback(v, dragging);
}

}  // namespace

// Within each sixth of the circle one channel ramps by r while the others stay at 0 or 255. Hue 90
// is f = 1.5: sector 1, r = 127, so red 128, green 255, blue 0. Floor and the double remainder
// take hues outside 0..359 round: -30 lands in sector 5 like 330. The top byte is left 0.
uint32_t VectorScopeWheelColour(int32_t hue) {
  const float f = float(hue) / 60;
  const int32_t sector = int32_t(std::floor(f));
  const uint32_t r = uint32_t(int32_t((f - float(sector)) * 255));
  uint32_t red = 255, green = 0, blue = 0;
  switch (((sector % 6) + 6) % 6) {
    case 0: red = 255, green = r, blue = 0; break;
    case 1: red = 255 - r, green = 255, blue = 0; break;
    case 2: red = 0, green = 255, blue = r; break;
    case 3: red = 0, green = 255 - r, blue = 255; break;
    case 4: red = r, green = 0, blue = 255; break;
    case 5: red = 255, green = 0, blue = 255 - r; break;
  }
  return red | green << 8 | blue << 16;
}

VectorScope* VectorScopeAllocate() {
  VectorScope* v = new (std::nothrow) VectorScope{};
  if (!v) return nullptr;
  v->canvas = CcAllocate();
  if (!v->canvas) {
    delete v;
    return nullptr;
  }
  return v;
}

void VectorScopeDispose(VectorScope** scope) {
  if (!scope || !*scope) return;
  CcDispose(&(*scope)->canvas);
  delete *scope;
  *scope = nullptr;
}

// Clears the hues and gains of all four targets; the current target, sample and callback stay.
void VectorScopeReset(VectorScope* v) {
  for (int i = 0; i < 4; ++i) {
    v->hues[i] = 0;
    v->gains[i] = 0.0f;
  }
}

void VectorScopeSetExposeCallback(VectorScope* v, VectorScopeExposeCallback callback,
                                  void* clientData) {
  if (!v) return;
  v->exposeCallback = callback;
  v->clientData = clientData;
}

void* VectorScopeGetClientData(VectorScope* v) { return v ? v->clientData : nullptr; }

void VectorScopeSetViewport(VectorScope* v, int16_t left, int16_t right, int16_t bottom,
                            int16_t top) {
  if (!v) return;
  CcSetViewport(v->canvas, left, right, bottom, top);
  CcSetOrtho(v->canvas, -120, 120, -120, 120);
}

// Other values are dropped, which keeps the index into hues and gains within 0..3. The hue and
// gain setters write the current target, so select it first; their getters name one.
void VectorScopeSetCurrent(VectorScope* v, int32_t target) {
  if (v && ValidTarget(target)) v->current = target;
}
int32_t VectorScopeGetCurrent(VectorScope* v) { return v ? v->current : 0; }

void VectorScopeSetHue(VectorScope* v, int32_t degrees) {
  if (v) v->hues[v->current] = degrees;
}
int32_t VectorScopeGetHue(VectorScope* v, int32_t target) {
  return v && ValidTarget(target) ? v->hues[target] : 0;
}
void VectorScopeSetGain(VectorScope* v, float gain) {
  if (v) v->gains[v->current] = gain;
}
float VectorScopeGetGain(VectorScope* v, int32_t target) {
  return v && ValidTarget(target) ? v->gains[target] : 0.0f;
}

void VectorScopeSetSample(VectorScope* v, int32_t flag, uint32_t colour) {
  if (!v) return;
  v->sampleFlag = flag;
  v->sampleColour = colour;
}

void VectorScopeDraw(VectorScope* v) {
  if (!v) return;
  CcViewport(v->canvas);
  CcOrtho(v->canvas);
  Colour(HistBackgroundColour);
  clear();
  DrawDisc();
  if (v->sampleFlag) {
    const uint32_t s = v->sampleColour;
    float hue = 0, lightness = 0, saturation = 0;
    // The conversion gives hue as a fraction of a turn, hence the 360 below. Pure green has hue
    // 1/3 and saturation 1, so its ring sits at 120 degrees on the rim.
    CorrUtils_RGB_2_HLS(float(s & 0xff) / 255, float((s >> 8) & 0xff) / 255,
                        float((s >> 16) & 0xff) / 255, &hue, &lightness, &saturation);
    Colour(0xff000000);
    Marker(100 * saturation, 360 * hue, false);
  }
  Colour(0xff808080);
  // The current target is left for last, so it stays visible where markers overlap.
  for (int i = 0; i < 4; ++i)
    if (i != v->current) Marker(v->gains[i], float(v->hues[i]), true);
  Colour(HistForegroundColour);
  Marker(v->gains[v->current], float(v->hues[v->current]), true);
}

// Has no hit test: a press anywhere moves the current target's marker, and the loop runs until the
// pointer lifts. The final callback and the result 1 come even when the pointer was already up.
int32_t VectorScopeHandlePointerPress(VectorScope* v) {
  int16_t sx = 0, sy = 0;
  while (HistReadPointer(&sx, &sy)) {
    float x = 0, y = 0;
    CcScreenToWorld(v->canvas, sx, sy, &x, &y);
    float gain = MathSqrtf(x * x + y * y);
    // Limiting the distance keeps the direction: a pointer at (150, 0) gives gain 100, hue 0. At
    // the centre the angle means nothing, so hue is 0. Hues come out as -180..180: (-30, -40)
    // gives a gain of about 50 and hue -127.
    gain = gain < 0 ? 0.0f : gain > 100 ? 100.0f : gain;
    const int32_t hue =
        gain < 0.0001f ? 0 : int32_t(std::lround(std::atan2(y, x) * 180 / 3.14159265358979));
    v->hues[v->current] = hue;
    v->gains[v->current] = gain;
    Expose(v, 1);
  }
  Expose(v, 0);
  return 1;
}

void HueShiftDraw(int16_t left, int16_t right, int16_t bottom, int16_t top, float angle) {
  CanvasStruct canvas;
  CcSetViewport(&canvas, left, right, bottom, top);
  CcSetOrtho(&canvas, -120, 120, -120, 120);
  CcViewport(&canvas);
  CcOrtho(&canvas);
  Colour(HistBackgroundColour);
  clear();
  pushmatrix();
  rot(angle, 'z');
  DrawDisc();
  popmatrix();
  // The wider world shrinks the second disc to 120 / 150, 80 percent of the first. Drawn unturned
  // on top, it leaves a ring of the turned wheel showing around it, so old and shifted hues meet
  // at the edge.
  CcSetOrtho(&canvas, -150, 150, -150, 150);
  CcOrtho(&canvas);
  DrawDisc();
}
