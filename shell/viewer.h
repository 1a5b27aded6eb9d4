// The image viewer: a screen window in which a frame-size image buffer is drawn at a zoom and
// pan the user controls. Each module that shows pictures opens one at its Init, installs its
// callbacks and makes it current whenever it takes over the screen; all operations act on the
// current viewer. Two screen layouts, the home view, dragging and key bindings, option flags,
// and the conversions between window, viewer and image coordinates; zoom and pan themselves
// are the projection layer's (shell/vu.h).
#pragma once

#include <cstdint>

#include "shell/menu.h"
#include "shell/vu.h"

struct Viewer {
  VuContext* Context;
  uint32_t BackColor;     // packed colour the window is cleared to
  uint32_t OutlineColor;  // packed colour of the image outline
  int32_t WindowLeft[2], WindowBottom[2], WindowRight[2], WindowTop[2];
  int32_t WindowWidth[2], WindowHeight[2];
  int32_t ImageWidth[2], ImageHeight[2];
  int32_t Layout;    // 0 or 1
  int32_t HomeZoom;  // zoom value of the home view
  int32_t LastFlag;  // the ViewingFlag last applied
  int32_t OptionA, OptionB, OptionC;  // at most one is set
  int32_t OptionD, OptionE;
  int32_t Anamorphic;
  int32_t Outline;
  void (*DisplayFunction)();
  void (*PCFunction)();
  void (*GhostFunction)();
  void (*KeyboardEventFunction)(int16_t device);
  void (*KeyboardInputFunction)(int16_t character);
  // Told the new layout index, or the new anamorphic flag and factor, before they change.
  void (*ContextFunction)(int32_t value, float factor);
  void (*PreZoomFunction)();
  void (*PostZoomFunction)();
  void (*PrePanFunction)();
  void (*PostPanFunction)();
};

// Rows of the two layouts at the screen's bottom.
constexpr int32_t ViewingLayoutBottom[2] = {78, 315};
constexpr int32_t ViewingPanStep = 20;  // viewer units of one Ctrl+Shift arrow

// The context variables of the current viewer.
extern Viewer* CV;
// The current viewer's window (left, bottom, right, top); empty (right < left) until a
// viewer is made current.
extern int16_t ViewingFrameBufferX, ViewingFrameBufferY, ViewingFrameBufferXX,
    ViewingFrameBufferYY;
extern int16_t ViewingFrameBufferWidth, ViewingFrameBufferHeight;
extern int16_t ViewingFrameBufferCX, ViewingFrameBufferCY;
extern int16_t ViewingFrameWidth, ViewingFrameHeight;
extern int16_t ViewingImageBufferX, ViewingImageBufferY, ViewingImageBufferXX,
    ViewingImageBufferYY;
extern float ViewingImageBufferCX, ViewingImageBufferCY;
extern int32_t ViewingWide;
extern int32_t ViewingFlag;
extern int32_t ViewingSpacePan;

extern MenuFunctionRecord ViewingMenuFunctions[];

Viewer* ViewingOpen();
Viewer* ViewingGetCurrentViewer();
void ViewingSetViewer(Viewer* viewer);
void ViewingInit();
void ViewingUnInit();

void ViewingSetFrameBuffer(int32_t index);
void ViewingSetFrameBufferSilent(int32_t index);
int32_t ViewingGetFrameBuffer();
// Moves the right edge of `viewer`'s window under the menu (layout 1), its width with it; the
// current viewer's placement is handed on to its projection at once.
void ViewingSetMenuWindowRight(Viewer* viewer, int32_t right);
// A page whose own items stand over the right of the picture's window (a curve editor) narrows
// the current viewer's window while it shows, so that clearing the picture leaves them drawn,
// and gives it back on the other pages and when its module is left.
class ViewingWindowNarrowing {
 public:
  // Narrows `viewer` to end at `right` at most, giving back a viewer narrowed before; with
  // `narrow` false (or no viewer) only gives back.
  void apply(Viewer* viewer, bool narrow, int32_t right);
  void restore();

 private:
  Viewer* viewer_ = nullptr;
  int32_t right_ = 0;  // the narrowed viewer's own right edge
};
void ViewingToggleWide();
void ViewingSetAnamorphic(int32_t flag, float factor);
void ViewingToggleAnamorphic();
void ViewingSetFlag();
void ViewingSetHomeZoom(int32_t zoom);

void ViewingSetDisplayFunction(void (*fn)());
void ViewingSetPCFunction(void (*fn)());
void ViewingSetGhostFunction(void (*fn)());
void ViewingSetContextFunction(void (*fn)(int32_t value, float factor));
void ViewingSetPreZoomFunction(void (*fn)());
void ViewingSetPostZoomFunction(void (*fn)());
void ViewingSetPrePanFunction(void (*fn)());
void ViewingSetPostPanFunction(void (*fn)());
void ViewingKeyboardSet(void (*input)(int16_t), void (*event)(int16_t));

void ViewingRectWriteBuffer(const void* buffer, int32_t mode, int32_t pixelSize);
void ViewingRectWriteProxy(const void* buffer, int32_t pixelSize);
void ViewingRectWriteBufferAt(const void* buffer, int32_t mode, int32_t pixelSize, int16_t dx,
                              int16_t dy);
void ViewingRectWrite(const void* buffer, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                      int32_t pixelSize);
void ViewingClear();
void ViewingDraw(int32_t swap);
void ViewingDisplay();
uint32_t ViewingGetBackColor();
void ViewingGraphicsScreen();
// Screen mask = the current viewer's window; with no current viewer the mask stays.
void ViewingGraphicsFrameMask();
// 1 when a viewer is current and has a window.
int32_t ViewingWindowShown();
void ViewingMenuPickBuffer();
void ViewingMenuDrawItemBuffer();

void ViewingWindowToViewer(int16_t x, int16_t y, float* vx, float* vy);
void ViewingViewerToWindow(float vx, float vy, int16_t* x, int16_t* y);
int32_t ViewingWindowToImage(int16_t x, int16_t y, float* ix, float* iy);
void ViewingImageToWindow(float ix, float iy, int16_t* x, int16_t* y);
float ViewingPointerX();
float ViewingPointerY();
float ViewingPointerDeltaX();
float ViewingPointerDeltaY();
int32_t ViewingInside(float x, float y);
int32_t ViewingGetClipping(int32_t* firstColumn, int32_t* firstRow, int32_t* lastColumn,
                           int32_t* lastRow);

void ViewingPC();
void ViewingGhost();
void ViewingPan();
void ViewingZoomHome();
void ViewingZoomPlus();
void ViewingZoomMinus();
void ViewingInput(int16_t character);
void ViewingEvent(int16_t device);
