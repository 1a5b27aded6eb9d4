// Shared state of the layer's units (windows, events, drawing, pixels, planes, fonts, menus,
// picking, display objects). Not for callers outside platform/irisgl.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/irisgl/gl.h"

namespace irisgl::detail {

// Planes of the screen. Normal colour planes hold RGBA8 pixels; the overlay and pop-up planes
// hold a colour index in their red byte (only the plane's bits count).
enum class Plane { Front, Back, ZColour, Overlay, Pup };

constexpr int kOverlayBits = 2;
constexpr int kPupBits = 2;

struct Vec4 { float v[4]; };

// The drawing state of one IRIS GL window.
struct DrawState {
  int32_t mode = NORMALDRAW;
  uint32_t packed = 0xff000000;          // current colour 0xAABBGGRR (normal planes)
  Colorindex index[3] = {0, 0, 0};       // current index for normal, overlay, pop-up planes
  uint32_t wmask = 0xffffffff;           // normal-plane write mask (packed order)
  Colorindex imask[3] = {0xffff, 0xffff, 0xffff};
  bool front = false, back = true, zdraw = false;
  int32_t readsrc = SRC_AUTO;
  int32_t blendS = BF_ONE, blendD = BF_ZERO;
  int32_t logic = LO_SRC;
  int32_t afuncRef = 0, afunc = AF_ALWAYS;
  bool zbuf = false;
  int32_t zfunc = ZF_LEQUAL;
  int32_t pattern = 0, linestyle = 0;
  float linewidth = 1;
  int32_t shade = GOURAUD;
  bool oldPolygon = true;
  int32_t mmode = MSINGLE;
  float proj[16], view[16];              // column-major, as OpenGL
  std::vector<std::array<float, 16>> stack;  // matrix stack of the current mode
  short vp[4], mask[4];                  // viewport and screen mask: left, right, bottom, top
  std::vector<std::array<short, 8>> vpStack;
  float cposX = 0, cposY = 0;            // character position, window coordinates
  float penX = 0, penY = 0, penZ = 0;    // move/draw pen, object coordinates
  // pixmode
  int32_t pmSize = 32, pmShift = 0, pmStride = 0, pmOffset = 0;
  bool pmTtoB = false, pmRtoL = false;
  float zoomX = 1, zoomY = 1;
};


struct Window {
  int32_t gid = 0;
  int x = 0, y = 0, width = 0, height = 0;  // screen rectangle
  bool rgb = true, doubleBuffered = false;
  bool wantDouble = false, wantRgb = true;   // configuration asked for, applied by gconfig
  DrawState ds;
};

// The current window (null before winopen); winset changes it.
Window* current();
// Screen size in pixels.
int screenWidth();
int screenHeight();

// Makes the layer's GL context current and the current window's drawing state effective.
// Every unit calls it before issuing GL calls.
void prepare();

// Draws through the layer with the current state's planes, colour, masks and logic op: `draw`
// issues GL primitives in window coordinates of the current window when `windowCoords` is
// set (an identity projection onto the window's pixels), else in object coordinates under the
// current matrices. `box` (x0, y0, x1, y1, screen pixels, inclusive) bounds what it touches, or
// is null for the whole screen mask. Write masks of any bits are emulated here.
void drawGuarded(const std::function<void()>& draw, bool windowCoords, const int* box);

// Draws a bitmap of `w` x `h` bytes (non-zero = set, rows bottom to top) with its lower left
// corner at the character position, in the current colour, then moves the character position
// by (advanceX, advanceY). Fonts use it.
void drawBitmap(int w, int h, const uint8_t* bits, float originX, float originY,
                float advanceX, float advanceY);

// Transforms an object-coordinate point to window coordinates of the current window.
void toWindow(float x, float y, float z, float* wx, float* wy);

// Reads and writes a rectangle of a plane, in screen coordinates, with no masks: 32-bit
// packed values for colour planes, one index byte per pixel for the overlay and pop-up planes.
void readPlane(Plane p, int x, int y, int w, int h, void* out);
void writePlane(Plane p, int x, int y, int w, int h, const void* in);

// Colour maps of the overlay and pop-up planes (packed 0xAABBGGRR, index 0 is transparent).
uint32_t mapColour(int32_t planeMode, Colorindex index);

// The event queue. pushEvent queues an event when the device is queued (and keeps button
// and valuator state); pollInput takes in what the input source has (X11 or the replay
// script), waiting for input when `block` is set. It returns false when no input can come.
void pushEvent(Device dev, short value);
void setValuatorRaw(Device dev, int32_t value);
bool pollInput(bool block);

// Shows the screen now (GLX) or marks it changed (off-screen); drawing calls mark the screen
// changed, and the screen is shown before the program waits for input.
void markChanged();
void present();
// Composes what the screen shows (front buffer, overlay, pop-up planes, cursor) as packed
// pixels, bottom row first.
std::vector<uint32_t> composeScreen();

// Hooks of the picking and display-object units. While `recordHook` returns true the call
// was recorded into the open object and must not draw. While `pickHook` is set, primitives
// report their window-coordinate outline instead of drawing (kind: 0 point, 1 line strip,
// 2 closed line, 3 filled polygon).
extern std::function<bool(std::function<void()>)> recordHook;
extern std::function<void(int kind, const float* xy, int n)> pickHook;

}  // namespace irisgl::detail
