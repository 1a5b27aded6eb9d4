/*
 * Draws one brush dab as a textured square whose size, pressure, jitter, direction and roll each
 * come from a control value passed through a selectable function. SetDrawBrushFunctions binds
 * those functions from the source numbers, so a changed source takes effect only after it runs.
 * DrawBrush reads the pointer state, which must be set before each dab, and leaves the dab's
 * position and box in globals that p_strokeBrushDab uses afterwards to copy the covered area.
 */
#include "paint/brushdab.h"

#include <algorithm>

#include "imgproc/colorspace.h"
#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/modes.h"
#include "paint/palette.h"
#include "paint/runs.h"
#include "paint/zoom.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "zevezazave/frameGeometry.h"

// Indices into BrushFunctions and, for the colour, ColorFunctions. The starting values match the
// functions the Evaluate pointers start with, so both must be changed together.
int32_t BrushSizeSource = 1, BrushRateSource = 1, BrushPressureSource = 2, BrushNoiseSource = 0,
        BrushJitterSource = 0, BrushDirectionSource = 3, BrushRollSource = 0, BrushColorSource = 0;
// A position in the list of BrushColorSourceAction, not a source number itself.
int32_t BrushColorTmpSource = 0;

// A straight curve until a brush is selected: pressure p gives alpha p x 255 / 100.
uint32_t BrushPressureMap[BrushPressureEntries] = {};
namespace {
// The variable exists only so that its initialiser fills the curve at program start.
const bool straightCurve = [] {
  // The alpha sits in the top byte, ready to be combined with a colour: pressure 50 gives 127
  // there.
  for (int p = 0; p < BrushPressureEntries; ++p) BrushPressureMap[p] = uint32_t(p * 255 / 100) << 24;
  return true;
}();
}  // namespace

float DrawBrushSize = 0, DrawBrushJitter = 0, DrawBrushDirection = 0, DrawBrushRoll = 0;
int16_t DrawBrushPressure = 0, DrawBrushX = 0, DrawBrushY = 0;
int16_t BrushX = 0, BrushY = 0, BrushXX = 0, BrushYY = 0, FillX = 0, FillY = 0, FillXX = 0, FillYY = 0;
int32_t lastDrawBrushSize = 100;

namespace {

// A dab's value as a 16-bit number, saturated: a pressure read from a damaged stroke file can
// carry the size, the pressure and the corners far past that range.
int16_t Short(float v) { return int16_t(std::clamp(v, -32768.0f, 32767.0f)); }

bool pointerInImage() {
  return PointerX >= PaintImageBufferX && PointerX <= PaintImageBufferXX && PointerY >= PaintImageBufferY &&
         PointerY <= PaintImageBufferYY;
}

// The pixel of `image` under the pointer; null off the image rectangle or the frame.
const uint8_t* pixelUnderPointer(const uint8_t* image) {
  if (!image || !pointerInImage()) return nullptr;
  const float z = p_getZfactor(PaintZoomNumeric.Value);
  // Screen to frame: take off the image's corner, divide by the zoom, add the pan. At zoom 2 with
  // pan 10, a pointer 50 pixels in reads column 35.
  const int32_t ix = int32_t(float(PointerX - PaintImageBufferX) / z) + TilePanX;
  const int32_t iy = int32_t(float(PointerY - PaintImageBufferY) / z) + TilePanY;
  // A panned position can lie inside the screen rectangle and still outside the frame, so it is
  // checked before an address is formed.
  if (ix < 0 || iy < 0 || ix >= FrameWidth || iy >= FrameHeight) return nullptr;
  return image + (size_t(iy) * size_t(FrameWidth) + size_t(ix)) * 4;
}

// The red byte of `image` under the pointer, scaling v.
float imageValue(const uint8_t* image, int16_t v) {
  const uint8_t* at = pixelUnderPointer(image);
  if (!at) return 0.0f;
  // A red of 255 passes v whole, 128 turns 50 into about 25.1. Where there is no pixel the value
  // is 0.
  return float(double(int32_t(px::red(px::load32(at))) * v) / 255.0);
}

float brushOff(int16_t) { return 0.0f; }
float brushConstant(int16_t v) { return float(v); }
float brushPressure(int16_t v) { return float(v) * FloatPointerPressure; }
// v is a percentage of the pointer's direction, and the result is a percentage of a full turn,
// which DrawBrush multiplies by 3.6: v 100 at 90 degrees gives 25, then 90 degrees again.
float brushDirection(int16_t v) { return float(double(float(v) * float(PointerDirection)) / 360.0); }
float brushFront(int16_t v) { return imageValue(PaintFront, v); }
float brushBack(int16_t v) { return imageValue(PaintBack, v); }
float brushSave(int16_t v) { return imageValue(PaintSave, v); }
float brushTarget(int16_t v) { return imageValue(PaintDestination, v); }

// c mixed by m percent with the pixel of `image` under the pointer; WipeColor outside.
uint32_t imageColour(const uint8_t* image, int16_t m, uint32_t c) {
  const uint8_t* at = pixelUnderPointer(image);
  if (!at) return WipeColor;
  const uint32_t p = px::load32(at);
  // m 100 takes the image's pixel, 0 keeps the colour; m 25 with 200 in the image and 100 in the
  // colour gives 125.
  auto mix = [m](int32_t image, int32_t colour) { return uint8_t((image * m + colour * (100 - m)) / 100); };
  return px::pack(mix(px::red(p), px::red(c)), mix(px::green(p), px::green(c)), mix(px::blue(p), px::blue(c)));
}

uint32_t colourSame(int16_t, uint32_t c) { return c; }
uint32_t colourFront(int16_t m, uint32_t c) { return imageColour(PaintFront, m, c); }
uint32_t colourBack(int16_t m, uint32_t c) { return imageColour(PaintBack, m, c); }
uint32_t colourSave(int16_t m, uint32_t c) { return imageColour(PaintSave, m, c); }
uint32_t colourTarget(int16_t m, uint32_t c) { return imageColour(PaintDestination, m, c); }

// A source number outside the table falls back to entry 0, which gives 0.
BrushFunction bind(int32_t source) { return BrushFunctions[source >= 0 && source < BrushSources ? source : 0]; }

// A unit square around the origin, so that scaling gives the dab's size directly and rotation
// turns it about its centre. The texture corners below follow the same order.
const float BrushVertices[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
const float BrushTexture[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

}  // namespace

const BrushFunction BrushFunctions[BrushSources] = {brushOff,   brushConstant, brushPressure, brushDirection,
                                                    brushFront, brushBack,     brushSave,     brushTarget};
// Sources 0 to 3 have no image to sample and leave the colour as it is.
const ColorFunction ColorFunctions[BrushSources] = {colourSame,  colourSame, colourSame, colourSame,
                                                    colourFront, colourBack, colourSave, colourTarget};
BrushFunction EvaluateBrushSize = brushConstant, EvaluateBrushRate = brushConstant,
              EvaluateBrushPressure = brushPressure, EvaluateBrushJitter = brushOff,
              EvaluateBrushDirection = brushDirection, EvaluateBrushRoll = brushOff;
// DrawBrush does not call this; it takes its colour ready from the caller.
ColorFunction EvaluateBrushColor = colourSame;

void SetDrawBrushFunctions() {
  EvaluateBrushSize = bind(BrushSizeSource);
  EvaluateBrushRate = bind(BrushRateSource);
  EvaluateBrushPressure = bind(BrushPressureSource);
  EvaluateBrushJitter = bind(BrushJitterSource);
  EvaluateBrushDirection = bind(BrushDirectionSource);
  EvaluateBrushRoll = bind(BrushRollSource);
  EvaluateBrushColor = ColorFunctions[BrushColorSource >= 0 && BrushColorSource < BrushSources ? BrushColorSource : 0];
}

void BrushColorSourceAction() {
  static const int32_t sources[5] = {1, 4, 5, 6, 7};
  // The first choice keeps the plain colour, the other four sample the front, back, save and
  // target images. A choice outside the list leaves the source as it was.
  if (BrushColorTmpSource >= 0 && BrushColorTmpSource < 5) BrushColorSource = sources[BrushColorTmpSource];
  SetDrawBrushFunctions();
  if (PaintMenu != 1) PaintPrepareOrDefer();
}

void DrawBrush(uint32_t colour, int32_t clearFirst) {
  DrawBrushSize = EvaluateBrushSize(int16_t(BrushSizeNumeric.Value));
  EvaluateBrushRate(int16_t(BrushRateNumeric.Value));
  DrawBrushPressure = Short(EvaluateBrushPressure(int16_t(BrushPressureNumeric.Value)) + 0.5f);
  DrawBrushJitter = EvaluateBrushJitter(int16_t(BrushJitterNumeric.Value));
  DrawBrushDirection = EvaluateBrushDirection(int16_t(BrushDirectionNumeric.Value)) * 3.6f;
  DrawBrushRoll = EvaluateBrushRoll(int16_t(BrushRollNumeric.Value)) * 3.6f;
  // The pointer's sub-position is in quarter pixels. Each axis draws its own random number, so the
  // jitter spreads in both directions independently; a jitter of 0 leaves the dab in place.
  DrawBrushX = Short((frand() - 0.5f) * DrawBrushJitter + float(PointerSubX) * 0.25f);
  DrawBrushY = Short((frand() - 0.5f) * DrawBrushJitter + float(PointerSubY) * 0.25f);
  const float half = DrawBrushSize / 2;
  BrushX = Short(float(DrawBrushX) - half);
  BrushY = Short(float(DrawBrushY) - half);
  // The far corner is inclusive: size 10 at 100 covers 95 to 104. The box ignores direction and
  // roll.
  BrushXX = Short(float(BrushX) + DrawBrushSize - 1);
  BrushYY = Short(float(BrushY) + DrawBrushSize - 1);
  if (DrawBrushSize != float(lastDrawBrushSize)) PaintSetRate(int32_t(DrawBrushSize));
  lastDrawBrushSize = int32_t(DrawBrushSize);
  if (clearFirst) {
    // The cleared square is larger than the dab's diagonal, about 1.41 times its size, so it
    // covers the dab at any direction. Size 10 gives a side of 21, from 90 to 110 around 100.
    const int16_t s = Short(DrawBrushSize * 1.5f + 6.0f), h = int16_t(s >> 1);
    FillX = int16_t(DrawBrushX - h);
    FillY = int16_t(DrawBrushY - h);
    FillXX = int16_t(FillX + s - 1);
    FillYY = int16_t(FillY + s - 1);
    // The write mask set by the caller decides what is zeroed; p_strokeBrushDab lets only alpha
    // through.
    cpack(0);
    rectfs(FillX, FillY, FillXX, FillYY);
  }
  texbind(TX_TEXTURE_0, 1);
  // Pressures past the curve (replayed or file-driven sources) take its ends.
  const int32_t p = DrawBrushPressure < 0 ? 0 : DrawBrushPressure > 100 ? 100 : DrawBrushPressure;
  // The curve supplies the alpha byte, so the colour must leave its top byte zero or the two would
  // mix.
  cpack(BrushPressureMap[p] | colour);
  pushmatrix();
  // Matrix calls act on the vertices in reverse order: roll, direction, scale, then the move to
  // the dab's place. Rolling first flattens the square along its own axis before the direction
  // turns it.
  translate(float(DrawBrushX), float(DrawBrushY), 0);
  scale(DrawBrushSize, DrawBrushSize, 1);
  rot(DrawBrushDirection, 'z');
  rot(DrawBrushRoll, 'x');
  bgnpolygon();
  for (int i = 0; i < 4; ++i) {
    t2f(BrushTexture[i]);
    v2f(BrushVertices[i]);
  }
  endpolygon();
  popmatrix();
  // Unbinds the brush texture so that later drawing is not textured with it.
  texbind(TX_TEXTURE_0, 0);
}
