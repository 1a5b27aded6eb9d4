// Shared state of the layer's units (windows, events, drawing, pixels, planes, fonts, menus,
// picking, display objects). Not for callers outside platform/irisgl.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/irisgl/calllog.h"
#include "platform/irisgl/gl.h"

namespace irisgl::detail {

// Planes of the screen. Normal colour planes hold RGBA8 pixels; the overlay and pop-up planes
// hold a colour index in their red byte (only the plane's bits count). The image layer is a
// screen-sized colour plane drawn off screen.
enum class Plane { Front, Back, ZColour, Overlay, Pup, ImageLayer };

constexpr int kOverlayBits = 2;
constexpr int kPupBits = 2;
constexpr uint32_t kNormalIndexBits = 0xfff;  // colour-map windows: 12 index planes

// The drawing state of one IRIS GL window.
struct DrawState {
  int32_t mode = NORMALDRAW;
  uint32_t packed = 0xff000000;          // current colour 0xAABBGGRR (normal planes)
  bool useIndex = false;                 // normal planes take the colour map entry `index[0]`
  Colorindex index[3] = {0, 0, 0};       // current index for normal, overlay, pop-up planes
  uint32_t wmask = 0xffffffff;           // normal-plane write mask (packed order)
  Colorindex imask[3] = {0xffff, 0xffff, 0xffff};
  bool front = false, back = true, zdraw = false;
  int32_t readsrc = SRC_AUTO;
  int32_t blendS = BF_ONE, blendD = BF_ZERO;
  float blendColour[4] = {0, 0, 0, 0};  // blendcolor
  int32_t logic = LO_SRC;
  int32_t afuncRef = 0, afunc = AF_ALWAYS;
  bool zbuf = false;
  int32_t zfunc = ZF_LEQUAL;
  int32_t pattern = 0, linestyle = 0;
  float linewidth = 1;
  int32_t lineSmooth = 0;                // linesmooth mode, kept; lines stay aliased
  int32_t shade = GOURAUD;
  bool concave = false;
  int32_t mmode = MSINGLE;
  float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
  float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float tex[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<std::array<float, 16>> stack, projStack, texStack;  // matrix stacks
  bool normalize = false;                // nmode(NNORMALIZE)
  int32_t zNear = 0, zFar = 0xffffff;    // lsetdepth
  bool imageLayer = false;               // ildraw(1)
  short vp[4], mask[4];                  // viewport and screen mask: left, right, bottom, top
  std::vector<std::array<short, 8>> vpStack;
  float cposX = 0, cposY = 0;            // character position, window coordinates
  float penX = 0, penY = 0, penZ = 0;    // move/draw pen, object coordinates
  // pixmode
  int32_t pmSize = 32, pmShift = 0, pmStride = 0, pmOffset = 0;
  int32_t pmAdd24 = 0;                   // added to the low 24 bits of each written pixel
  bool pmTtoB = false, pmRtoL = false;
  float zoomX = 1, zoomY = 1;
  int32_t texture = 0, texEnv = 0;       // bound by texbind and tevbind; 0 none
  struct TexGen {
    int32_t mode = TG_LINEAR;            // how the coordinate is generated once on
    bool on = false;
    float linear[4] = {0, 0, 0, 0};      // plane of TG_LINEAR
  } texGen[2];
  // Lighting bindings: the material, the model, and each light with the viewing matrix
  // current at its lmbind.
  int32_t material = 0, lightModel = 0, lmcolor = LMC_COLOR;
  struct BoundLight {
    int32_t index = 0;
    float view[16] = {};
  } lights[8];
  bool colourLast = false;               // a colour call came after the last normal
  uint32_t shadingSerial = 0;            // new with any texture or lighting binding
};

struct Window {
  int32_t gid = 0;
  int x = 0, y = 0, width = 0, height = 0;  // screen rectangle
  bool rgb = true, doubleBuffered = false;
  bool wantDouble = false, wantRgb = true;   // configuration asked for, applied by gconfig
  int32_t acBits = 0, wantAcBits = 0;        // accumulation bits a component (acsize)
  DrawState ds;
};

// The current window (null before winopen); winset changes it.
Window* current();
// Screen size in pixels.
int screenWidth();
int screenHeight();

// Units never call gl* functions directly: the back-ends resolve OpenGL through their own
// loaders (glapi.h). Drawing goes through drawGuarded, which sets the whole state first.
//
// Draws through the layer with the current state's planes, colour, masks and logic op: `draw`
// issues GL primitives in window coordinates of the current window when `windowCoords` is
// set (an identity projection onto the window's pixels), else in object coordinates under the
// current matrices. `box` (x0, y0, x1, y1, screen pixels, inclusive) bounds what it touches, or
// is null for the whole screen mask. Write masks of any bits are emulated here.
void drawGuarded(const std::function<void()>& draw, bool windowCoords, const int* box);
// How a guarded draw treats the fixed-function state: geometry under the current state; a
// clear (no blending, logic op, alpha or depth test); a pixel rectangle (no depth test);
// geometry in window coordinates whose vertices carry their depth as -z (the window
// projection's z is -1..1), tested against the z-buffer like object-coordinate geometry.
enum class DrawKind { Geometry, Clear, Pixels, WindowDepth };
void drawGuarded(const std::function<void()>& draw, DrawKind kind, bool windowCoords,
                 const int* box);
// Whether the draw of a guarded draw now running goes straight into the planes under the
// state just applied (no write mask merged around it): it may then be held back and drawn
// later, as long as nothing uses OpenGL in between.
bool drawingInPlace();
// Draws the primitives held back (draw.cpp) now; done by any other use of OpenGL.
void flushPrimitives();
// A unit with drawing state of its own (textures, lighting, ...) registers a hook that every
// guarded draw runs after the layer's own state; it sets its state for geometry in object
// coordinates and switches it off for the other kinds.
// `fresh` is set when the whole state is being set again (the hook's own cache is stale).
using StateHook = void (*)(const Window& w, DrawKind kind, bool windowCoords, bool fresh);
void addStateHook(StateHook hook);
// Writes a pixel rectangle (screen position, GL format and type, row length in pixels)
// straight into the target planes when nothing would alter it on the way (no blending,
// logic operation or alpha test; an RGB window's write mask of any bits merged here); clips
// to the screen mask. A blend by the destination's alpha or the source's (source and plane
// weighted by a and 255 - a, either way round) under a write mask of whole channels is
// computed here too, with the bytes the rasteriser gives.
// False when the state needs the guarded path. A `plain` write is one drawn as a clear:
// blending, logic operation and alpha test do not apply to it.
// `alreadyRead`, when the caller has just read the rectangle of a plane (packed, row length
// rowLength, nothing drawn since), stands in for that plane's read when it is the one target.
struct PlaneRead {
  Plane plane;
  const uint32_t* pixels;
};
bool writeDirect(int sx, int sy, int w, int h, unsigned type, const void* data, int rowLength,
                 bool plain = false, const PlaneRead* alreadyRead = nullptr);
// Blends w x h packed pixels (row length w) at screen position (sx, sy) into the target
// planes through the destination's alpha or the source's (either blend pair of BF_DA and
// BF_MDA, or of BF_SA and BF_MSA) as the rasteriser does, through writeDirect; clips to the
// screen mask. False when the state needs the guarded path. `alreadyRead` as for writeDirect.
bool blendDirect(int sx, int sy, int w, int h, const uint32_t* packed,
                 const PlaneRead* alreadyRead = nullptr);
// Copies a rectangle of `source` (screen position, inside the screen) to screen position
// (dx, dy) of the target planes under the same conditions as writeDirect without blending,
// its values shifted as shiftPacked does (a shift or an RGB window's write mask goes through
// memory in bands that stay in the cache, else the pixels do not leave the planes); also
// false when a target is the source, unless a copy through memory lands where it lies.
bool copyDirect(Plane source, int sx, int sy, int w, int h, int dx, int dy, int shift = 0);
// A rectangle (x0, y0, x1, y1, screen pixels, inclusive) of a plane changed by a write through
// rawGl(): copies remembered by copyDirect repeat over it. targetsDamaged: the planes the
// window draws into.
void planeDamaged(Plane p, int x0, int y0, int x1, int y1);
void targetsDamaged(const Window& w, const int box[4]);
// Whether copyDirect holds any copy that a write could make stale.
bool copiesRemembered();
// n pixels of frame memory (bytes A, B, G, R) as packed pixels (bytes R, G, B, A), or back:
// each 32-bit word's bytes reversed. `out` may be `in`. The memory `inAhead` bytes on from `in`
// and `outAhead` on from `out` (the next row's; 0: none) is asked for on the way.
void reverseFrameWords(void* out, const void* in, size_t n, size_t inAhead = 0, size_t outAhead = 0);
// Each of n packed values shifted left by `shift` bits (right when negative); 0 when the
// shift is 32 or more either way.
void shiftPacked(uint32_t* v, size_t n, int shift);
// Clears the screen mask of the target planes to the current colour without drawing when
// the write mask keeps or drops whole channels, or any bits of an RGB window's normal
// planes; the caller has ruled out patterns and
// covered windows. False when the state needs the guarded path. With `box` (x0, y0, x1, y1,
// screen pixels, inclusive) only the part of the screen mask inside it is cleared.
bool clearDirect(const int* box = nullptr);
// Whether geometry drawn now in window coordinates writes the current colour as it is, as a
// clear does: no blending, logic operation, alpha test, pattern or covering window applies.
bool drawsAsClear(const Window& w);
// Slot of a drawing mode in DrawState::index/imask: 0 normal, 1 overlay, 2 pop-up, -1 none.
int modeSlot(int32_t mode);
// Current colour as it is written: packed RGBA for normal planes, the index (low byte) else.
uint32_t currentWriteColour(const Window& w);
// Combined projection and viewing matrix (column-major) of the current window.
void combinedMatrix(const Window& w, float out[16]);

// Draws a bitmap of `w` x `h` bytes (non-zero = set, rows bottom to top) with its lower left
// corner at the character position minus (originX, originY), in the current colour of the
// current plane (logic operation and write mask apply), then moves the character position
// by (advanceX, advanceY). Fonts use it. In pick mode it reports the character position.
void drawBitmap(int w, int h, const uint8_t* bits, float originX, float originY,
                float advanceX, float advanceY);
// The same for a run of bitmaps (the glyphs of a string), drawn one after the other in one
// draw: the pixels are those of drawBitmap for each in turn.
struct Bitmap {
  int w, h;
  const uint8_t* bits;
  float originX, originY, advanceX, advanceY;
};
void drawBitmaps(const Bitmap* run, size_t n);

// Marks a change of a window's texture or lighting bindings (DrawState::shadingSerial).
void shadingChanged(DrawState& d);
// Whether geometry drawn now in object coordinates is textured (a defined texture and
// environment bound) or lit (a material and a lighting model bound).
bool texturedGeometry(const Window& w);
bool litGeometry(const Window& w);
// Whether lit vertices keep the bound material's alpha (`alpha`, 0..255) in place of their
// colour's: while the colour drives the material (lmcolor).
bool materialAlpha(const Window& w, uint8_t* alpha);

// Transforms an object-coordinate point to window coordinates of the current window; the
// second form under the window's combined matrix `m`, already at hand.
void toWindow(float x, float y, float z, float* wx, float* wy);
void toWindow(const Window& w, const float m[16], float x, float y, float z, float* wx,
              float* wy);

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
// Input of the window system: ignored while a replay script drives the program.
void windowInput(Device dev, short value);
// A button the window system will not report released (the keyboard focus left while it was
// down): released, and its kept press dropped, so that it no longer reads as held.
void windowLetGo(Device dev);
// The clock of the window-system presses kept for a poll, in seconds (null: nowSeconds),
// for a test that steps it itself.
extern double (*pressClock)();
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

// ---- Units of the layer itself (screen, windows, state, pixels, events) ----

#include <memory>

namespace irisgl::detail {

// A window system (GLX in an X11 window) or the off-screen context. It provides the GL
// context; all planes live in the layer's own frame-buffer objects, so both give the same
// pixels.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;
  virtual void* proc(const char* name) = 0;
  // Shows packed pixels (bottom row first) of the screen size.
  virtual void show(const uint32_t* packed) = 0;
  // Takes in pending window-system input, waiting up to timeoutMs (-1: no limit) when there
  // is none. Returns false when this back-end delivers no input at all.
  virtual bool pollInput(int timeoutMs) = 0;
  virtual void warpPointer(int x, int y) { (void)x; (void)y; }
  virtual void setTitle(const char* title) { (void)title; }
  // Shows the window system's own pointer (true) or hides it under the layer's glyph.
  virtual void systemCursor(bool on) { (void)on; }
  virtual void bell() {}
};
std::unique_ptr<Backend> makeOffscreenBackend(int width, int height);
std::unique_ptr<Backend> makeGlxBackend(int width, int height);

constexpr int kPlaneCount = 6;

struct Cursor {
  bool defined = false;
  int type = C32X2;
  uint32_t rows[2][32] = {};  // plane, row (bottom first); bit 31 = leftmost pixel
  int hotX = 0, hotY = 0;
};

struct Screen {
  std::unique_ptr<Backend> backend;
  int width = 0, height = 0;
  unsigned fbo = 0, depth = 0;
  unsigned tex[kPlaneCount] = {};
  uint32_t normalMap[4096] = {};
  uint32_t overlayMap[256] = {};
  uint32_t pupMap[256] = {};
  uint32_t cursorMap[4] = {};
  short gamma[3][256] = {};
  bool changed = false;
  bool overlayUsed = false, pupUsed = false;
  bool ownershipDirty = true;  // drawn into since the last full clear to 0
  // The z planes are one store kept in two places: the depth buffer (z-buffered drawing) and
  // the ZColour plane (zdraw colours, and what readsource(SRC_ZBUFFER) reads). Whichever was
  // written last holds it; the other is brought up to date before it is used.
  enum class ZStore { Both, Depth, Colour } zNewer = ZStore::Both;
  double lastShow = 0;
  // cursors
  Cursor cursors[256];
  int cursorType = C32X2;
  int cursorIndex = 0;
  bool cursorOn = true;
  // patterns (32 x 32 stipple bytes) and line styles
  uint8_t patterns[256][128] = {};
  bool patternDefined[256] = {};
  uint16_t linestyles[256] = {};
};

Screen& screen();
bool screenOpen();
// Changes each time a context opens: what a unit keeps of an earlier context (texture
// names) is gone.
int contextSerial();
// Opens the context and the planes when they are not open yet (dglopen or the first winopen).
void openScreen();
// Closes them again (no window may be open): a forked process starts the layer afresh.
void closeScreen();
// openScreen for dglopen and winopen: with no window open, a screen of another size than the
// one last asked for is opened afresh at that size.
void openScreenAsAsked();
Window* findWindow(int32_t gid);
int windowCount();
// Pixel ownership: where windows overlap, the higher one owns the pixels. The stencil planes
// hold each pixel's owner (1 + the window's place from the bottom), refreshed after windows
// open, close, move or change places. Drawing in the normal planes of a window that another
// window covers only touches the pixels it owns.
int ownerId(const Window& w);
bool overlapped(const Window& w);
void refreshOwnership();

unsigned planeAttachment(Plane p);
Plane readPlaneOf(const Window& w);

// Brings the depth buffer (before z-buffered drawing) or the ZColour plane (before it is read
// or drawn) up to date with the z store; `writes` records that the caller then writes it.
void useDepthStore(bool writes);
void useZColour(bool writes);

// Raw packed transfers of any plane (index planes: the index is the low byte), screen
// coordinates, clipped by the caller. A read lays its rows `rowLength` pixels apart (0: w).
void readPacked(Plane p, int x, int y, int w, int h, uint32_t* out, int rowLength = 0);
void writePacked(Plane p, int x, int y, int w, int h, const uint32_t* in);

// Clip rectangle of the current window's drawing (screen mask within window within screen),
// screen coordinates x0, y0, x1, y1 inclusive; false when empty.
bool scissorBox(const Window& w, int box[4]);

// The replay script named by ZELKO_EVENTS (loaded on first use). replayStep feeds it into
// the queue: without `block`, up to one change of input state; with `block` (the program
// waits on an empty queue) until an event is queued, passing "idle" lines. It returns
// false when the script has ended and nothing was queued.
bool replayActive();
bool replayStep(bool block);
// Notes that the program read the state or the queued event of `dev`.
void replayRead(Device dev);
bool queueEmpty();
// Valuator and button state without polling the input source.
int32_t valuatorValue(Device dev);
// Draws the cursor glyph into a composed screen image (packed, bottom row first).
void composeCursor(uint32_t* image);
// Disables everything that would alter raw pixel transfers (scissor, blending, masks...).
// It (and any unit that changes OpenGL state outside drawGuarded) must call
// invalidateAppliedState, so that the next guarded draw sets the whole state again.
void neutralState();
void invalidateAppliedState();
// Retrace counter.
int64_t retraceCount();
// The counter was set `by` retraces from where the clock had it: swaps keep their pace.
void retraceCounterMoved(int64_t by);
// The video board's modes of glcompat (video.cpp).
void videoCompat(int32_t mode, intptr_t value);
void sleepUntilRetrace(int64_t count);
// GLC_OLDPOLYGON: filled rectangles include their right and top edges.
bool oldPolygonMode();
double nowSeconds();

// The tests' call log (calllog.h): IRISGL_LOG("name", numbers...) appends the call while a
// log is set; IRISGL_LOG_LIST also appends n numbers of a list.
extern std::vector<GLCall>* callLog;
#define IRISGL_LOG(name, ...)                                                              \
  do {                                                                                     \
    if (::irisgl::detail::callLog)                                                         \
      ::irisgl::detail::callLog->push_back({name, std::vector<double>{__VA_ARGS__}});      \
  } while (0)
#define IRISGL_LOG_LIST(name, n, list, ...)                                                \
  do {                                                                                     \
    if (::irisgl::detail::callLog) {                                                       \
      ::irisgl::GLCall entry{name, std::vector<double>{__VA_ARGS__}};                      \
      for (int32_t i_ = 0; (list) && i_ < (n); ++i_) entry.args.push_back(double((list)[i_])); \
      ::irisgl::detail::callLog->push_back(std::move(entry));                              \
    }                                                                                      \
  } while (0)

// Dispatch helpers of the display-object hook.
#define IRISGL_RECORD(call)                                                   \
  do {                                                                        \
    if (::irisgl::detail::recordHook && ::irisgl::detail::recordHook([=] { call; })) \
      return;                                                                 \
  } while (0)

}  // namespace irisgl::detail
