/*
 * Sets up the screen through IRIS GL, keeps the drawing state that the rest of the shell starts
 * from, and covers the picture while the frame buffer changes mode. GraphicsInit must run first:
 * it opens the connection and window, probes the hardware, and records sample, accumulation and
 * alpha support in shared globals that later calls read or change. Mode changes follow one
 * pattern, painting an overlay or pop-up plane in the menu colour, reconfiguring beneath it, then
 * removing the cover. Functions that switch to another plane return with drawmode at NORMALDRAW.
 */
#include "shell/graphics.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/irisgl/fmclient.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/home.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"
#include "shell/flex.h"
#include "shell/menu.h"

namespace {

// Set while the pop-up planes still hold the cover painted by GraphicsMultiSample;
// GraphicsClearOverlay removes the cover and resets it.
int32_t OverlayClearFlag = 0;
// 1 while the multisampled configuration is active. It is separate from the menu toggle, which may
// already have changed.
int32_t MultiSampleState = 0;

// The input devices queued at start-up, in this order.
const Device QueuedDevices[] = {
    INPUTCHANGE, KEYBD, PIECECHANGE, REDRAW, WINQUIT, INSERTKEY, F1KEY, F2KEY, F3KEY,
    F4KEY, F5KEY, F6KEY, F9KEY, F10KEY, PAGEUPKEY, PAGEDOWNKEY, HOMEKEY, ENDKEY,
    LEFTARROWKEY, RIGHTARROWKEY, UPARROWKEY, DOWNARROWKEY, PRINTSCREENKEY, LEFTMOUSE,
    MIDDLEMOUSE, RIGHTMOUSE, PAD2, PAD4, PAD6, PAD8, TABKEY, DELKEY, BACKSPACEKEY, RKEY,
    HKEY, TKEY,
};

uint32_t menuColour0() { return MenuColors[0].Display; }

// A packed colour at 4-bit precision per channel: each high nibble copied into the low one.
void mapColourAt4Bits(Colorindex index, uint32_t packed) {
  // Keeps the top four bits and repeats them, so 0xB7 becomes 0xBB. Red is in the lowest byte of
  // the packed value, then green, then blue.
  auto nibble = [](uint32_t c) { return short((c & 0xF0) | ((c & 0xF0) >> 4)); };
  mapcolor(index, nibble(packed), nibble(packed >> 8), nibble(packed >> 16));
}

// Does nothing unless GraphicsVersion is 5. The count granted is kept, and 0 means the request
// failed.
void ILBufferAllocate() {
  if (GraphicsVersion != 5) return;
  GraphicsILBuffers = ilbuffer(1);
  if (Debug && GraphicsILBuffers == 0) std::printf("ILBUFFER Request failed\n");
}

void ILBufferFree() {
  if (GraphicsVersion != 5) return;
  ilbuffer(0);
  GraphicsILBuffers = 0;
}

// Prints the configured frame buffer in debug mode; the image-layer buffers after the probe.
void printFrameBuffer(bool withBuffers) {
  if (!Debug) return;
  int32_t red = getgconfig(GC_BITS_RED), alpha = getgconfig(GC_BITS_ALPHA),
          z = getgconfig(GC_BITS_ZBUFFER), samples = getgconfig(GC_MS_SAMPLES),
          msz = getgconfig(GC_BITS_MS_ZBUFFER), acc = getgconfig(GC_BITS_ACBUF);
  if (withBuffers)
    std::printf("FRAMEBUFFER: RBG %d A %d Z %d RGB Samples %d Z Samples %d Acc %d Buffers %d\n",
                red, alpha, z, samples, msz, acc, GraphicsILBuffers);
  else
    std::printf("FRAMEBUFFER: RBG %d A %d Z %d RGB Samples %d Z Samples %d Acc %d\n", red,
                alpha, z, samples, msz, acc);
}

}  // namespace

// ---- Menu rows ---------------------------------------------------------------------------

MenuFunctionRecord GraphicsMenuFunctions[] = {
    {"Hardware", MENU_TOGGLE, 0x20B, &GraphicsHardware, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"MultiSample", MENU_TOGGLE, 0x220B, &GraphicsMultiSampleEnable, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"MultiSampleState", MENU_TOGGLE, 0x2213, &GraphicsMultiSampleEnable,
     GraphicsMultiSampleState, nullptr, 1, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

// ---- Set-up and shut-down ---------------------------------------------------------------

void GraphicsInit() {
  DglHostID = dglopen("localhost:0", 1);
  if (DglHostID < 0) std::exit(DglHostID);

  // Maxima are last pixel indices, not sizes: a width of 1280 gives 1279 here and a centre of 640
  // below.
  GraphicsMaxX = getgdesc(GD_XPMAX) - 1;
  GraphicsMaxY = getgdesc(GD_YPMAX) - 1;
  MenuFrameCenterX = int16_t((GraphicsMaxX + 1) / 2);

  char version[16] = {};
  gversion(version);
  GraphicsVersion = GraphicsHardwareIndex(version);
  GraphicsAcbuf = getgdesc(GD_BITS_ACBUF);
  switch (GraphicsVersion) {
    case 3:
    case 4:
      GraphicsZoom = 1;
      break;
    case 5:
      GraphicsZoom = 1;
      // Without a hardware accumulation buffer it counts as absent, so acsize(16) is skipped in
      // the final configuration below.
      if (getgdesc(GD_BITS_ACBUF_HW) == 0) GraphicsAcbuf = 0;
      break;
    default:
      Error(1, version);
  }

  if (getgdesc(GD_BITS_NORM_SNG_GREEN) < 8) Error(2, version);
  if (getgdesc(GD_BITS_NORM_ZBUFFER) == 0) Error(3);
  GraphicsAlpha = getgdesc(GD_BITS_NORM_DBL_ALPHA);
  // Clearing GraphicsRGB is what makes GraphicsBlankFrameInit and GraphicsBlankFrameUnInit act.
  if (getgdesc(GD_BITS_NORM_DBL_GREEN) < 5) GraphicsRGB = 0;

  // Placement hints apply to the next winopen, so they must come before it.
  prefposition(0, GraphicsMaxX, 0, GraphicsMaxY - 1);
  noborder();
  WindowGID = winopen("Zelko");
  ErrorSetMainPID();

  // Probe configuration, then the final one without multisampling.
  RGBmode();
  // These size and mode requests take effect only at gconfig. The probe asks for 8 samples, and
  // the number granted is kept for GraphicsMultiSample to request later.
  doublebuffer();
  overlay(2);
  acsize(0);
  zbsize(32);
  mssize(8, 32, 0);
  gconfig();
  ILBufferAllocate();
  printFrameBuffer(true);
  GraphicsMultiSamples = getgconfig(GC_MS_SAMPLES);
  if (GraphicsMultiSamples != 0) std::printf("MULTISAMPLE: Enabled %d\n", GraphicsMultiSamples);

  mssize(0, 0, 0);
  if (GraphicsAcbuf) acsize(16);
  zbsize(32);
  // Image-layer buffers are released before gconfig and requested again after it;
  // GraphicsMultiSample keeps the same order.
  ILBufferFree();
  gconfig();
  ILBufferAllocate();
  printFrameBuffer(false);

  concave(TRUE);
  subpixel(FALSE);
  frontbuffer(TRUE);
  backbuffer(TRUE);
  zdraw(FALSE);
  zbuffer(FALSE);

  // Full-screen mode lets the clear reach beyond the window's own edges.
  fullscrn();
  drawmode(NORMALDRAW);
  cpack(menuColour0());
  clear();
  endfullscrn();
  gammaramp(GraphicsGammaRampR, GraphicsGammaRampG, GraphicsGammaRampB);

  // Index 0 is transparent in these planes. Index 1 is red by default, but the covers borrow it
  // for the menu colour, and their clean-up has to restore this red.
  for (int32_t plane : {OVERDRAW, PUPDRAW}) {
    drawmode(plane);
    mapcolor(0, 0, 0, 0);
    mapcolor(1, 255, 0, 0);
    mapcolor(2, 0, 255, 0);
    mapcolor(3, 0, 0, 255);
    color(0);
    clear();
  }
  drawmode(CURSORDRAW);
  mapcolor(2, GraphicsGammaRampInverseR[1], GraphicsGammaRampInverseG[1],
           GraphicsGammaRampInverseB[1]);
  mapcolor(1, 0, 0, 0);
  mapcolor(0, 0, 0, 0);
  drawmode(NORMALDRAW);

  defpattern(1, 16, FillPattern);
  defpattern(2, 16, OddFieldPattern);
  defpattern(3, 16, EvenFieldPattern);
  deflinestyle(1, 0x1111);
  deflinestyle(2, 0xF0F0);
  picksize(1, 1);
  GraphicsScreen();
  clkon();
  blanktime(0);

  for (Device d : QueuedDevices) qdevice(d);
  // Discards events that arrived while the devices were being queued.
  qreset();

  fminit();
  // Entries without a name are skipped; a named font that cannot be found, scaled or measured is
  // fatal.
  for (MenuFontEntry& f : MenuFonts) {
    if (!f.Name) continue;
    fmfonthandle found = fmfindfont(f.Name);
    if (!found) ErrorUnixFatal("%s", f.Name);
    fmfonthandle scaled = fmscalefont(found, f.Size);
    if (!scaled) ErrorUnixFatal("%s", f.Name);
    fmsetfont(scaled);
    fmfontinfo info;
    if (fmgetfontinfo(scaled, &info) != 0) ErrorUnixFatal("%s", f.Name);
    f.Handle = scaled;
    f.Height = int16_t(info.height);
  }

  // The hooks are installed last, once the window, fonts and known state that they rely on exist.
  GraphicsInitFlag = 1;
  GraphicsKnownState();
  ErrorHooks.graphicsInitFlag = &GraphicsInitFlag;
  ErrorHooks.graphicsKnownState = GraphicsKnownState;
  ErrorHooks.graphicsScreen = GraphicsScreen;
  ErrorHooks.ringBell = ringbell;
  ErrorHooks.escapeDown = [] { return int(getbutton(ESCKEY)); };
}

// Divides the screen ratio by the frame ratio: with a 4/3 screen, a 720 by 576 frame (1.25) gives
// about 1.067. A zero width or height yields a usable ratio instead of a division by zero.
void GraphicsValuesInit() {
  float frameAspect = FrameHeight != 0 ? float(FrameWidth) / float(FrameHeight) : 1.0f;
  GraphicsPixelAspectRatio = frameAspect != 0 ? GraphicsScreenAspectRatio / frameAspect : 1.0f;
}

void GraphicsUnInit() {
  frontbuffer(TRUE);
  wmpack(0xFFFFFFFF);
  cpack(menuColour0());
  clear();
  // The system's own ramp: gamma 1.7.
  short ramp[256];
  // Input 64 maps to 113, while 0 and 255 map to themselves.
  for (int i = 0; i < 256; ++i) ramp[i] = short(int(std::pow(i / 255.0, 1.0 / 1.7) * 255.0) % 256);
  gammaramp(ramp, ramp, ramp);
  // Restores a 300 second screen blanking delay, which GraphicsInit had turned off with 0. This
  // must precede dglclose, which ends the connection.
  blanktime(300 * getgdesc(GD_TIMERHZ));
  dglclose(DglHostID);
  GraphicsInitFlag = 0;
}

void GraphicsKnownState() {
  drawmode(NORMALDRAW);
  glcompat(GLC_OLDPOLYGON, 1);
  blendfunction(BF_ONE, BF_ZERO);
  backbuffer(TRUE);
  frontbuffer(FALSE);
  zdraw(FALSE);
  zbuffer(FALSE);
  // Enables writes to red, green and blue but not to alpha, the top byte.
  wmpack(0xFFFFFF);
  subpixel(FALSE);
  swapinterval(1);
  pixmode(PM_SIZE, 32);
  texbind(TX_TEXTURE_0, 0);
  tevbind(TV_ENV0, 0);
}

// ---- Drawing-state services -------------------------------------------------------------

void GraphicsScreen() {
  // The viewport and projection both extend 200 pixels past the left and bottom edges, so one unit
  // stays one pixel and integer coordinates fall on pixel centres. viewport also resets the screen
  // mask, so the mask is narrowed to the visible screen afterwards.
  viewport(-200, Screencoord(GraphicsMaxX), -200, Screencoord(GraphicsMaxY));
  ortho2(-200.5f, GraphicsMaxX + 0.5f, -200.5f, GraphicsMaxY + 0.5f);
  GraphicsScreenMask();
}

void GraphicsScreenMask() {
  scrmask(0, Screencoord(GraphicsMaxX), 0, Screencoord(GraphicsMaxY));
}

void GraphicsFrameMask() { scrmask(FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY); }

void GraphicsVideoMask() {
  // A null neighbour pointer reads as coordinate 0.
  auto at = [](const int16_t* v) { return Screencoord(v ? *v : 0); };
  scrmask(at(ShellNeighbours.VideoBufferX), at(ShellNeighbours.VideoBufferXX),
          at(ShellNeighbours.VideoBufferY), at(ShellNeighbours.VideoBufferYY));
}

void GraphicsPick(short* buffer, int32_t size) {
  viewport(0, Screencoord(GraphicsMaxX), 0, Screencoord(GraphicsMaxY));
  // pick must come before ortho2, so that the projection is combined with the picking region. The
  // caller is still in picking mode on return.
  pick(buffer, size);
  ortho2(-0.5f, GraphicsMaxX + 0.5f, -0.5f, GraphicsMaxY + 0.5f);
  GraphicsScreenMask();
}

// Draws in the pop-up planes, so the picture underneath is untouched.
void GraphicsOverlayBox(int16_t colour, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  drawmode(PUPDRAW);
  color(Colorindex(colour));
  recti(x1, y1, x2, y2);
  drawmode(NORMALDRAW);
}

// ---- Blanking of the frame area ---------------------------------------------------------

namespace {

// The viewer's window when the viewer is built, else the frame area.
void viewerFrameMask() {
  if (ViewingWindowShown()) ViewingGraphicsFrameMask();
  else GraphicsFrameMask();
}

}  // namespace

void GraphicsBlankFrameInit() {
  if (GraphicsRGB != 0) return;
  drawmode(OVERDRAW);
  // Overlay index 1 takes the menu colour, so the cover painted by GraphicsBlankFrame blends with
  // the surroundings.
  mapColourAt4Bits(1, menuColour0());
  drawmode(NORMALDRAW);
}

void GraphicsBlankFrameUnInit() {
  if (GraphicsRGB != 0) return;
  drawmode(OVERDRAW);
  mapcolor(1, 255, 0, 0);
  drawmode(NORMALDRAW);
}

void GraphicsBlankFrame() {
  GraphicsScreen();
  viewerFrameMask();
  cpack(menuColour0());
  clear();
  // Swapping between two clears blanks both buffers before the change to single buffering.
  swapbuffers();
  clear();
  singlebuffer();
  gconfig();
  cpack(menuColour0());
  clear();
  drawmode(OVERDRAW);
  color(1);
  clear();
  drawmode(NORMALDRAW);
}

void GraphicsUnBlankFrame() {
  GraphicsScreen();
  viewerFrameMask();
  cpack(SingleDoubleColor);
  clear();
  doublebuffer();
  gconfig();
  // Makes the next clear reach the visible buffer as well. The overlay is cleared last, so the
  // mode change stays hidden until then.
  frontbuffer(TRUE);
  cpack(menuColour0());
  clear();
  drawmode(OVERDRAW);
  color(0);
  clear();
  drawmode(NORMALDRAW);
}

void GraphicsClearOverlay() {
  if (!OverlayClearFlag) return;
  OverlayClearFlag = 0;
  GraphicsScreenMask();
  drawmode(PUPDRAW);
  color(0);
  clear();
  // Red returns only after the cover is erased; the other order would turn the cover red.
  mapcolor(1, 255, 0, 0);
  drawmode(NORMALDRAW);
}

// ---- Multisampling ----------------------------------------------------------------------

void GraphicsMultiSample(int32_t on) {
  // Proceeds if multisampling is available and enabled, or is still active. With the toggle
  // already at 0 and MultiSampleState at 1, switching off therefore still works.
  if (!((GraphicsMultiSamples != 0 && GraphicsMultiSampleEnable != 0) || MultiSampleState))
    return;
  GraphicsScreenMask();
  drawmode(PUPDRAW);
  mapColourAt4Bits(1, menuColour0());
  // Gives the new colour entry 20 clock ticks before index 1 is painted over the screen.
  sginap(20);
  color(1);
  clear();
  drawmode(NORMALDRAW);
  if (on) {
    acsize(0);
    zbsize(32);
    mssize(GraphicsMultiSamples, 32, 0);
    ILBufferFree();
    gconfig();
    ILBufferAllocate();
    // Accumulation and alpha are marked unavailable while multisampling is on.
    GraphicsAcbuf = 0;
    GraphicsAlpha = 0;
    OverlayClearFlag = 1;
    MultiSampleState = 1;
  } else {
    acsize(16);
    zbsize(32);
    mssize(0, 0, 0);
    ILBufferFree();
    gconfig();
    ILBufferAllocate();
    GraphicsAcbuf = 1;
    GraphicsAlpha = 1;
    OverlayClearFlag = 1;
    MultiSampleState = 0;
    NeighbourSet(ShellNeighbours.ReelReDraw, 1);
    MenuDisplay();
    // Raised again so that a reel redraw is pending on return, whatever MenuDisplay did with the
    // first request.
    NeighbourSet(ShellNeighbours.ReelReDraw, 1);
  }
}

void GraphicsMultiSampleOn() { GraphicsMultiSample(1); }
void GraphicsMultiSampleOff() { GraphicsMultiSample(0); }
// Brings the hardware into line with the menu toggle; if the toggle and the active state are both
// 0, nothing happens.
void GraphicsMultiSampleState() { GraphicsMultiSample(GraphicsMultiSampleEnable); }
int32_t GraphicsMSandTexture() { return 0; }
