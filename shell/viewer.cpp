/*
 * Shows an image through a window that can be panned and zoomed, and shares that window between
 * modules by way of callbacks. CV is the current viewer; its layout supplies the window and image
 * size, from which the Viewing globals and the projection context are set. Whatever changes the
 * layout or the viewer must therefore refresh those globals before anything is drawn or converted.
 * Drawing clears the window, calls the module's display function, then adds the outline. Pen
 * presses and keys come in through ViewingPC and ViewingEvent, which handle pan and zoom
 * themselves and pass the rest to the module.
 */
#include "shell/viewer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/tools.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_draw.h"
#include "base/eval.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"

// Null until the first ViewingOpen; the functions that use it return early or do nothing in that
// case.
Viewer* CV = nullptr;
// A right edge of -1 against a left edge of 0 makes the window empty, so ViewingWindowShown is
// false until a layout is applied.
int16_t ViewingFrameBufferX = 0, ViewingFrameBufferY = 0, ViewingFrameBufferXX = -1,
        ViewingFrameBufferYY = -1;
int16_t ViewingFrameBufferWidth = 0, ViewingFrameBufferHeight = 0;
int16_t ViewingFrameBufferCX = 0, ViewingFrameBufferCY = 0;
int16_t ViewingFrameWidth = 0, ViewingFrameHeight = 0;
int16_t ViewingImageBufferX = 0, ViewingImageBufferY = 0, ViewingImageBufferXX = 0,
        ViewingImageBufferYY = 0;
float ViewingImageBufferCX = 0, ViewingImageBufferCY = 0;
int32_t ViewingWide = 1;
int32_t ViewingFlag = 0;
int32_t ViewingSpacePan = 0;

constexpr int32_t SpaceBit = 0x200000;
constexpr int16_t PanCursor = 14;

MenuFunctionRecord ViewingMenuFunctions[] = {
    {"ViewingPan", MENU_BUTTON, 0x21A, nullptr, ViewingPan, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ViewingZoomHome", MENU_BUTTON, 0x21A, nullptr, ViewingZoomHome, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ViewingZoomPlus", MENU_BUTTON, 0x21A, nullptr, ViewingZoomPlus, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ViewingZoomMinus", MENU_BUTTON, 0x21A, nullptr, ViewingZoomMinus, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ViewingFlags", MENU_INT, 0x213, &ViewingFlag, ViewingSetFlag, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ViewingWide", MENU_TOGGLE, 0x213, &ViewingWide, ViewingToggleWide, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    MENU_TABLE_END,
};

namespace {

// Viewers live as long as the program; the viewer keeps them.
std::vector<std::unique_ptr<Viewer>> Viewers;

void call(void (*fn)()) {
  if (fn) fn();
}

// The window and image placement of the current viewer's layout, handed on to its
// projection context.
void SetContextVariables() {
  // Reads CV->Layout, so CV and its layout must be set first. The Vu calls at the end go to the
  // current context, which must be this viewer's.
  if (!CV) return;
  const int i = CV->Layout;
  ViewingFrameBufferX = int16_t(CV->WindowLeft[i]);
  ViewingFrameBufferY = int16_t(CV->WindowBottom[i]);
  ViewingFrameBufferXX = int16_t(CV->WindowRight[i]);
  ViewingFrameBufferYY = int16_t(CV->WindowTop[i]);
  ViewingFrameBufferWidth = int16_t(ViewingFrameBufferXX - ViewingFrameBufferX + 1);
  ViewingFrameBufferHeight = int16_t(ViewingFrameBufferYY - ViewingFrameBufferY + 1);
  ViewingFrameBufferCX = int16_t((ViewingFrameBufferX + ViewingFrameBufferXX) / 2);
  ViewingFrameBufferCY = int16_t((ViewingFrameBufferY + ViewingFrameBufferYY) / 2);
  const int32_t W = CV->ImageWidth[i], H = CV->ImageHeight[i];
  ViewingFrameWidth = int16_t(W);
  ViewingFrameHeight = int16_t(H);
  // Tiled images are centred on the window. For a window from 0 to 1279 and W 2048, the left edge
  // is 639 - 1024 + 1 = -384 and the right 1663, whose middle, 639.5, is the window's own.
  if (Tiles) {
    ViewingImageBufferX = int16_t((ViewingFrameBufferX + ViewingFrameBufferXX) / 2 - W / 2 + 1);
    ViewingImageBufferY = int16_t((ViewingFrameBufferY + ViewingFrameBufferYY) / 2 - H / 2 + 1);
    ViewingImageBufferXX = int16_t(ViewingImageBufferX + W - 1);
    ViewingImageBufferYY = int16_t(ViewingImageBufferY + H - 1);
    ViewingImageBufferCX = float((ViewingImageBufferX + ViewingImageBufferXX) * 0.5);
    ViewingImageBufferCY = float((ViewingImageBufferY + ViewingImageBufferYY) * 0.5);
  } else {
    // Untiled images are centred on the menu's frame centre instead, so they stay in place when
    // the window's edges move. With centre 640 and W 720 they run from 280 to 999.
    ViewingImageBufferX = int16_t(MenuFrameCenterX - W / 2);
    ViewingImageBufferY = int16_t(MenuFrameCenterY - H / 2);
    ViewingImageBufferXX = int16_t(ViewingImageBufferX + W - 1);
    ViewingImageBufferYY = int16_t(ViewingImageBufferY + H - 1);
    ViewingImageBufferCX = float(MenuFrameCenterX);
    ViewingImageBufferCY = float(MenuFrameCenterY);
  }
  VuSetWindow(ViewingFrameBufferX, ViewingFrameBufferY, ViewingFrameBufferXX,
              ViewingFrameBufferYY);
  VuSetZoomCenter(ViewingImageBufferCX, ViewingImageBufferCY);
}

void write(const void* buffer, int32_t pixelSize, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  VuSetPixSize(pixelSize);
  VuRectWrite(x1, y1, x2, y2, buffer);
}

// Uses CV without a check; ViewingEvent has made it. Unlike the zoom functions it redraws by
// itself.
void panBy(float dx, float dy) {
  call(CV->PrePanFunction);
  VuSetPan(VuGetXPan() + dx, VuGetYPan() + dy);
  call(CV->PostPanFunction);
  ViewingDraw(1);
}

bool down(Device a, Device b) { return getbutton(a) || getbutton(b); }

// Calls KeyboardCheckStatus on each use, so the wait loops in ViewingPan see a key going up or
// down.
bool spaceHeld() { return (KeyboardCheckStatus() & SpaceBit) != 0; }

}  // namespace

// Creates a viewer and makes it current, with the wide layout 1. It does not install the key
// dispatchers; ViewingSetViewer and ViewingDraw do that.
Viewer* ViewingOpen() {
  Viewers.push_back(std::make_unique<Viewer>());
  Viewer* v = Viewers.back().get();
  v->Context = VuOpen(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY);
  v->BackColor = MenuColors[2].Display;
  v->OutlineColor = MenuColors[3].Display;
  // The two layouts start out differing in their bottom edge alone.
  for (int i = 0; i < 2; ++i) {
    v->WindowLeft[i] = 0;
    v->WindowBottom[i] = ViewingLayoutBottom[i];
    v->WindowRight[i] = GraphicsMaxX;
    v->WindowTop[i] = GraphicsMaxY;
    v->WindowWidth[i] = GraphicsMaxX + 1;
    v->WindowHeight[i] = GraphicsMaxY - ViewingLayoutBottom[i] + 1;
    v->ImageWidth[i] = FrameWidth;
    v->ImageHeight[i] = FrameHeight;
  }
  v->Layout = 1;
  v->HomeZoom = Tiles == 0 ? 1 : 0;
  v->Outline = 1;

  // SetContextVariables works on CV, and the clipping and zoom centre below use the image corners
  // it computes.
  CV = v;
  ViewingWide = v->Layout == 1;
  SetContextVariables();

  VuSetBuffer(IP_Buffer);
  VuSetBufferSize(FrameByteSize);
  VuSetPixSize(24);
  VuSetViewportReference(FrameWidth, FrameHeight);
  VuSetViewportExact(0);
  VuSetRasterMode(2);
  VuSetAnamorphic(0, GraphicsPixelAspectRatio);
  VuComputeClipping(ViewingImageBufferX, ViewingImageBufferY, ViewingImageBufferXX,
                    ViewingImageBufferYY);
  VuSetZoomCenter(ViewingImageBufferCX, ViewingImageBufferCY);

  ViewingGraphicsScreen();
  GraphicsScreen();
  return v;
}

Viewer* ViewingGetCurrentViewer() { return CV; }

void ViewingSetViewer(Viewer* viewer) {
  if (!viewer) return;
  CV = viewer;
  // The context is switched before SetContextVariables, which would otherwise put this viewer's
  // window into the previous viewer's context.
  VuSetViewer(viewer->Context);
  ViewingWide = viewer->Layout == 1;
  SetContextVariables();
  KeyboardSet(ViewingInput, ViewingEvent);
}

void ViewingInit() {}
void ViewingUnInit() {}

// Changes the layout without redrawing, for callers that draw later. An index other than 0 or 1 is
// ignored, since it would run past the two-entry window arrays.
void ViewingSetFrameBufferSilent(int32_t index) {
  if (!CV || (index != 0 && index != 1)) return;
  // Here the module's function gets the layout index and 0; from ViewingSetAnamorphic it gets the
  // flag and factor. It runs before the layout changes, so it still sees the old one.
  if (CV->ContextFunction) CV->ContextFunction(index, 0);
  ViewingWide = index == 1;
  CV->Layout = index;
  SetContextVariables();
}

void ViewingSetMenuWindowRight(Viewer* viewer, int32_t right) {
  if (!viewer) return;
  viewer->WindowRight[1] = right;
  viewer->WindowWidth[1] = right - viewer->WindowLeft[1] + 1;
  // Applying the same layout again carries the new edge into the globals and the context.
  if (viewer == CV) ViewingSetFrameBufferSilent(ViewingGetFrameBuffer());
}

// Narrows the wide layout's right edge for a time and remembers the edge to return to. From 1279,
// asking for 900 gives 900, then 1000 gives 1000, and 1500 gives 1279, as the window never grows
// past its remembered edge.
void ViewingWindowNarrowing::apply(Viewer* viewer, bool narrow, int32_t right) {
  if (!narrow || !viewer) return restore();
  // The edge is recorded just when a new viewer is taken on; recording it on each call would save
  // an already narrowed edge as the one to restore.
  if (viewer_ != viewer) {
    restore();
    viewer_ = viewer;
    right_ = viewer->WindowRight[1];
  }
  right = std::min(right, right_);
  if (viewer->WindowRight[1] != right) ViewingSetMenuWindowRight(viewer, right);
}

void ViewingWindowNarrowing::restore() {
  if (viewer_ && viewer_->WindowRight[1] != right_) ViewingSetMenuWindowRight(viewer_, right_);
  // Forgetting the viewer makes a second restore harmless and lets the next apply record the edge
  // afresh.
  viewer_ = nullptr;
}

void ViewingSetFrameBuffer(int32_t index) {
  if (!CV || (index != 0 && index != 1)) return;
  ViewingSetFrameBufferSilent(index);
  GraphicsScreen();
  MenuDisplay();
}

int32_t ViewingGetFrameBuffer() { return CV ? CV->Layout : 0; }

// Without a viewer this passes 0, which ViewingSetFrameBuffer then ignores.
void ViewingToggleWide() { ViewingSetFrameBuffer(CV && CV->Layout == 0 ? 1 : 0); }

void ViewingSetAnamorphic(int32_t flag, float factor) {
  if (!CV) return;
  if (CV->ContextFunction) CV->ContextFunction(flag, factor);
  CV->Anamorphic = flag;
  VuSetAnamorphic(flag, factor);
  SetContextVariables();
  GraphicsScreen();
  MenuDisplay();
}

void ViewingToggleAnamorphic() {
  if (CV) ViewingSetAnamorphic(!CV->Anamorphic, GraphicsPixelAspectRatio);
}

// ViewingFlag holds the number of the row just chosen, and each number is an action or a value.
void ViewingSetFlag() {
  if (!CV) return;
  // ViewingDraw copies LastFlag back into ViewingFlag, so the choice has to be kept here or the
  // redraw below would undo it.
  CV->LastFlag = ViewingFlag;
  // Options A, B and C exclude each other; D and E are free.
  auto exclusive = [](int32_t& set, int32_t& other1, int32_t& other2) {
    // With B on, choosing A turns A on and B off; choosing A again leaves all three off.
    set = !set;
    if (set) other1 = other2 = 0;
  };
  switch (ViewingFlag) {
    case 0:
    case 1:
      CV->Anamorphic = ViewingFlag;
      VuSetAnamorphic(ViewingFlag, GraphicsPixelAspectRatio);
      break;
    case 2: CV->Outline = 0; break;
    case 3: CV->Outline = 1; break;
    case 4: VuSetRasterMode(0); break;
    case 5: VuSetRasterMode(2); break;
    case 6: VuSetRasterMode(1); break;  // refused by the layer
    case 7: exclusive(CV->OptionA, CV->OptionB, CV->OptionC); break;
    case 8: exclusive(CV->OptionB, CV->OptionA, CV->OptionC); break;
    case 9: exclusive(CV->OptionC, CV->OptionA, CV->OptionB); break;
    case 10: CV->OptionD = !CV->OptionD; break;
    case 11: CV->OptionE = !CV->OptionE; break;
    default: break;
  }
  ViewingDraw(1);
}

void ViewingSetHomeZoom(int32_t zoom) {
  if (CV) CV->HomeZoom = zoom;
}

// These setters act on the current viewer and are dropped without one, so a module must open or
// select its viewer first.
void ViewingSetDisplayFunction(void (*fn)()) { if (CV) CV->DisplayFunction = fn; }
void ViewingSetPCFunction(void (*fn)()) { if (CV) CV->PCFunction = fn; }
void ViewingSetGhostFunction(void (*fn)()) { if (CV) CV->GhostFunction = fn; }
void ViewingSetContextFunction(void (*fn)(int32_t, float)) { if (CV) CV->ContextFunction = fn; }
void ViewingSetPreZoomFunction(void (*fn)()) { if (CV) CV->PreZoomFunction = fn; }
void ViewingSetPostZoomFunction(void (*fn)()) { if (CV) CV->PostZoomFunction = fn; }
void ViewingSetPrePanFunction(void (*fn)()) { if (CV) CV->PrePanFunction = fn; }
void ViewingSetPostPanFunction(void (*fn)()) { if (CV) CV->PostPanFunction = fn; }

// The module's handlers are stored in the viewer, while the keyboard gets ViewingInput and
// ViewingEvent, which forward to them.
void ViewingKeyboardSet(void (*input)(int16_t), void (*event)(int16_t)) {
  if (!CV) return;
  CV->KeyboardInputFunction = input;
  CV->KeyboardEventFunction = event;
  KeyboardSet(ViewingInput, ViewingEvent);
}

// The unnamed second argument is ignored: placement comes from the image rectangle, and pan and
// zoom from the context.
void ViewingRectWriteBuffer(const void* buffer, int32_t, int32_t pixelSize) {
  write(buffer, pixelSize, ViewingImageBufferX, ViewingImageBufferY, ViewingImageBufferXX,
        ViewingImageBufferYY);
}

// The proxy shares the image's bottom left corner but covers just its own width and height.
void ViewingRectWriteProxy(const void* buffer, int32_t pixelSize) {
  write(buffer, pixelSize, ViewingImageBufferX, ViewingImageBufferY,
        ViewingImageBufferX + ProxyWidth - 1, ViewingImageBufferY + ProxyHeight - 1);
}

void ViewingRectWriteBufferAt(const void* buffer, int32_t, int32_t pixelSize, int16_t dx,
                              int16_t dy) {
  write(buffer, pixelSize, ViewingImageBufferX + dx, ViewingImageBufferY + dy,
        ViewingImageBufferXX + dx, ViewingImageBufferYY + dy);
}

// The corners are image pixels and both are included, so a single pixel has x1 == x2 and y1 == y2.
void ViewingRectWrite(const void* buffer, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                      int32_t pixelSize) {
  write(buffer, pixelSize, ViewingImageBufferX + x1, ViewingImageBufferY + y1,
        ViewingImageBufferX + x2, ViewingImageBufferY + y2);
}

void ViewingClear() {
  if (!CV) return;
  // A single-buffered window (frame area blanked) keeps what it shows.
  const int32_t mode = getdisplaymode();
  if (mode != DMDOUBLE && mode != DMRGBDOUBLE) return;
  drawmode(NORMALDRAW);
  frontbuffer(FALSE);
  backbuffer(TRUE);
  // The mask is set before clear, which fills the masked area, so the menu around the window is
  // kept.
  ViewingGraphicsFrameMask();
  wmpack(0xffffffffu);
  cpack(CV->BackColor);
  clear();
}

void ViewingDraw(int32_t swap) {
  if (!CV) return;
  // Puts back the row chosen in this viewer, as ViewingFlag is shared by all viewers.
  ViewingFlag = CV->LastFlag;
  ViewingClear();
  call(CV->DisplayFunction);
  if (CV->Outline) {
    // The display function may leave other buffers, masks, blending or projection behind, so all
    // are set again for the outline.
    frontbuffer(FALSE);
    backbuffer(TRUE);
    wmpack(0xffffffffu);
    blendfunction(BF_ONE, BF_ZERO);
    GraphicsScreen();
    ViewingGraphicsFrameMask();
    int16_t x1, y1, x2, y2;
    ViewingImageToWindow(0, 0, &x1, &y1);
    // The far corner is one past the last pixel, so the outline's top and right edges run along
    // the outer side of the image.
    ViewingImageToWindow(FrameWidth, FrameHeight, &x2, &y2);
    cpack(CV->OutlineColor);
    recti(x1, y1, x2, y2);
  }
  // Without the swap the picture stays in the back buffer, which lets a caller add to it before
  // showing it.
  if (swap) swapbuffers();
  // A display function may have installed dispatchers of its own.
  KeyboardSet(ViewingInput, ViewingEvent);
}

void ViewingDisplay() { ViewingDraw(0); }

uint32_t ViewingGetBackColor() {
  if (!CV) return 0;
  const uint32_t colour = CV->BackColor;
  // Outside RGB mode the high four bits of each component are repeated in the low four: 0x405060
  // becomes 0x445566.
  return GraphicsRGB ? colour : colour | ((colour & 0xF0F0F0u) >> 4);
}

void ViewingGraphicsScreen() {
  VuSetViewportExact(0);
  // Viewport and projection both reach 200 pixels past the left and bottom of the screen and must
  // change together. The range from -200.5 to GraphicsMaxX + 0.5 is GraphicsMaxX + 201 units for
  // as many pixels, so one unit is one pixel and whole coordinates fall on pixel centres.
  viewport(-200, Screencoord(GraphicsMaxX), -200, Screencoord(GraphicsMaxY));
  VuSetViewport(-200, int16_t(GraphicsMaxX), -200, int16_t(GraphicsMaxY));
  mh3d_matrix m;
  mh3d_gl_ortho2(-200.5f, GraphicsMaxX + 0.5f, -200.5f, GraphicsMaxY + 0.5f, m);
  VuSetProjection(&m[0][0]);
  VuLoadMatrix();
}

int32_t ViewingWindowShown() {
  return ViewingFrameBufferXX >= ViewingFrameBufferX && ViewingFrameBufferYY >= ViewingFrameBufferY;
}

void ViewingGraphicsFrameMask() {
  // An empty window would give scrmask reversed edges, so the mask in force is kept.
  if (!ViewingWindowShown()) return;
  scrmask(ViewingFrameBufferX, ViewingFrameBufferXX, ViewingFrameBufferY, ViewingFrameBufferYY);
}

void ViewingMenuPickBuffer() {
  rectfi(ViewingFrameBufferX, ViewingFrameBufferY, ViewingFrameBufferXX, ViewingFrameBufferYY);
}

void ViewingMenuDrawItemBuffer() {
  if (!MenuItem) return;
  // The item is drawn 5 pixels larger on each side than the window, which is why the sizes grow by
  // 10.
  MenuDrawItem(MenuItem->InActiveButton, MenuItem->Icon, int16_t(ViewingFrameBufferX - 5),
               int16_t(ViewingFrameBufferY - 5), int16_t(ViewingFrameBufferWidth + 10),
               int16_t(ViewingFrameBufferHeight + 10), MenuCurrentTitle(MenuItem),
               MenuItem->TitleX, MenuItem->TitleY, MenuItem->InActiveColor, MenuItem->Bits);
}

void ViewingWindowToViewer(int16_t x, int16_t y, float* vx, float* vy) {
  VuWindowToViewer(x, y, vx, vy);
}

void ViewingViewerToWindow(float vx, float vy, int16_t* x, int16_t* y) {
  VuViewerToWindow(vx, vy, x, y);
}

// Gives image coordinates counted from the image's bottom left corner, and returns whether they
// fall inside it. The outputs are written either way, so a caller can use points off the image.
int32_t ViewingWindowToImage(int16_t x, int16_t y, float* ix, float* iy) {
  float vx = 0, vy = 0;
  VuWindowToViewer(x, y, &vx, &vy);
  *ix = vx - ViewingImageBufferX;
  *iy = vy - ViewingImageBufferY;
  return *ix >= 0 && *ix < ViewingFrameWidth && *iy >= 0 && *iy < ViewingFrameHeight;
}

void ViewingImageToWindow(float ix, float iy, int16_t* x, int16_t* y) {
  VuViewerToWindow(ix + ViewingImageBufferX, iy + ViewingImageBufferY, x, y);
}

float ViewingPointerX() {
  float vx = 0, vy = 0;
  VuWindowToViewer(PointerX, PointerY, &vx, &vy);
  return vx;
}

float ViewingPointerY() {
  float vx = 0, vy = 0;
  VuWindowToViewer(PointerX, PointerY, &vx, &vy);
  return vy;
}

// A delta is a distance, not a point. Converting it and the origin and subtracting cancels the
// shift from pan and centring and leaves the scale.
float ViewingPointerDeltaX() {
  float x1 = 0, y1 = 0, x0 = 0, y0 = 0;
  VuWindowToViewer(PointerDeltaX, PointerDeltaY, &x1, &y1);
  VuWindowToViewer(0, 0, &x0, &y0);
  return x1 - x0;
}

float ViewingPointerDeltaY() {
  float x1 = 0, y1 = 0, x0 = 0, y0 = 0;
  VuWindowToViewer(PointerDeltaX, PointerDeltaY, &x1, &y1);
  VuWindowToViewer(0, 0, &x0, &y0);
  return y1 - y0;
}

// The + 1 takes in the whole last pixel: with a right edge of 1279, 1279.9 is inside and 1280 is
// not.
int32_t ViewingInside(float x, float y) {
  return ViewingFrameBufferX <= x && x < ViewingFrameBufferXX + 1 && ViewingFrameBufferY <= y &&
         y < ViewingFrameBufferYY + 1;
}

int32_t ViewingGetClipping(int32_t* firstColumn, int32_t* firstRow, int32_t* lastColumn,
                           int32_t* lastRow) {
  // The clipping is computed anew before it is read, so it matches the present pan and zoom. The
  // result says whether any of the image is visible, or is 0 without a context.
  VuComputeClipping(ViewingImageBufferX, ViewingImageBufferY, ViewingImageBufferXX,
                    ViewingImageBufferYY);
  VuGetClipping(firstColumn, firstRow, lastColumn, lastRow);
  return VuCurrent ? VuCurrent->Visible : 0;
}

void ViewingPC() {
  if (!CV) return;
  // Brings KeyboardStatus up to date for the comparison below.
  KeyboardCheckStatus();
  // Only the Space key held: a pan; with any other key held the module handles the press.
  if (KeyboardStatus == SpaceBit) {
    // Tells ViewingPan to end when Space is released; cleared afterwards so that a pan from the
    // menu waits for presses instead.
    ViewingSpacePan = 1;
    ViewingPan();
    ViewingSpacePan = 0;
  } else {
    call(CV->PCFunction);
  }
}

void ViewingGhost() {
  if (CV) call(CV->GhostFunction);
  // Gives up the processor for one tick, so that repeated calls while idle do not take all of it.
  sginap(1);
}

// Runs its own input loop, with one drag per pass, until the user ends it. The exits are breaks,
// not returns, so the cursor and the post-pan callback after the loop are always reached.
void ViewingPan() {
  if (!CV) return;
  CursorChange(PanCursor);
  call(CV->PrePanFunction);
  for (;;) {
    if (ViewingSpacePan) {
      // Waits for the pen while Space is down. Letting go of Space with the pen up ends the pan;
      // during a drag it takes effect once the pen is lifted.
      bool pressed = false;
      while (!(pressed = PointerRead() != 0) && spaceHeld()) PointerIdle();
      if (!pressed) break;
    } else {
      while (PointerRead()) PointerIdle();
      // The press that chose the menu row has to end first, or it would count as the first drag.
      // After that, a press outside the window or the Space key ends the pan.
      bool pressed = false;
      while (!(pressed = PointerRead() != 0) && !spaceHeld()) PointerIdle();
      if (!ViewingInside(PointerX, PointerY) || spaceHeld()) break;
    }
    // Drag: the pan follows the pointer in whole screen pixels.
    const float panX = VuGetXPan(), panY = VuGetYPan();
    // The pan is worked out from the start of the drag, not added up step by step, so truncation
    // errors don't build up: from 10.5, a move of 3 pixels gives 13.
    const int16_t startX = PointerX, startY = PointerY;
    ViewingDraw(1);
    while (PointerRead()) {
      if (PointerDeltaX || PointerDeltaY) {
        VuSetPan(std::trunc(panX + float(PointerX - startX)), std::trunc(panY + float(PointerY - startY)));
        ViewingDraw(1);
      } else {
        PointerIdle();
      }
    }
  }
  CursorChange(1);
  call(CV->PostPanFunction);
}

// Works as a toggle: the first use saves the view and goes home, and a second use at home brings
// the saved view back. It changes both pan and zoom, so both pairs of callbacks run. Like the two
// zoom steps it does not redraw; ViewingEvent does so after them.
void ViewingZoomHome() {
  if (!CV) return;
  call(CV->PrePanFunction);
  call(CV->PreZoomFunction);
  if (VuGetZoom() == float(CV->HomeZoom) && VuGetXPan() == 0 && VuGetYPan() == 0) {
    VuRecallZoom();
    VuRecallPan();
  } else {
    VuSaveZoom();
    VuSavePan();
    VuSetZoom(float(CV->HomeZoom));
    VuSetPan(0, 0);
  }
  call(CV->PostPanFunction);
  call(CV->PostZoomFunction);
}

void ViewingZoomPlus() {
  if (!CV) return;
  call(CV->PreZoomFunction);
  VuSetZoom(VuGetZoom() + 1);
  call(CV->PostZoomFunction);
}

void ViewingZoomMinus() {
  if (!CV) return;
  call(CV->PreZoomFunction);
  VuSetZoom(VuGetZoom() - 1);
  call(CV->PostZoomFunction);
}

void ViewingInput(int16_t character) {
  if (CV && CV->KeyboardInputFunction) CV->KeyboardInputFunction(character);
}

// Ctrl with an arrow or Home zooms, Ctrl and Shift with an arrow pans, and any other key goes to
// the module.
void ViewingEvent(int16_t device) {
  if (!CV) return;
  auto module = [&] {
    if (CV->KeyboardEventFunction) CV->KeyboardEventFunction(device);
  };
  if (!down(LEFTCTRLKEY, RIGHTCTRLKEY)) return module();
  // Each case returns, so with Shift held the zoom keys below are not reached. panBy has already
  // redrawn, so the draw at the end is skipped too.
  if (down(LEFTSHIFTKEY, RIGHTSHIFTKEY)) {
    switch (device) {
      case LEFTARROWKEY: return panBy(-ViewingPanStep, 0);
      case RIGHTARROWKEY: return panBy(ViewingPanStep, 0);
      case UPARROWKEY: return panBy(0, ViewingPanStep);
      case DOWNARROWKEY: return panBy(0, -ViewingPanStep);
      default: return module();
    }
  }
  switch (device) {
    case UPARROWKEY: ViewingZoomPlus(); break;
    case DOWNARROWKEY: ViewingZoomMinus(); break;
    case HOMEKEY: ViewingZoomHome(); break;
    default: return module();
  }
  ViewingDraw(1);
}
