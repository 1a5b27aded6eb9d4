// The filter module's entry, its viewer and proxy box, its own frame navigation and time line,
// and the processing of the front clip into a new clip.
#include <algorithm>
#include <cmath>

#include "ddr/ddr_process.h"
#include "desktop/desktop.h"
#include "desktop/play.h"
#include "effects/effects.h"
#include "effects/filter.h"
#include "effects/module.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"
#include "frames/memory.h"

Viewer* FilterViewer = nullptr;

constexpr int MessageFilterProgress = 170;
constexpr int ErrorFilterInterrupted = 5;
constexpr int ErrorFilterStoreFull = 113;

namespace {

ProcessTimer filterTimer;

int32_t& current() { return FilterFrameNumeric.Value; }
int32_t count() { return FilterFramesNumeric.Value; }

// The viewer shows a picture only in display modes 0 and 1; on the matrix page its window
// belongs to the matrix cells, which a redraw would wipe.
void redraw() {
  if (FilterViewer && ViewingGetCurrentViewer() == FilterViewer && FilterDisplayMode != 2) ViewingDraw(1);
}

void showFrameField() { MenuUpdate(&FilterFrameNumeric, 0); }

void gotoFrame(int32_t frame) {
  current() = frame;
  showFrameField();
  FilterLoadFramesUpdate();
}

void proxyBox(int16_t colour, int16_t x, int16_t y, int16_t w, int16_t h) {
  GraphicsOverlayBox(colour, x, y, int16_t(x + w - 1), int16_t(y + h - 1));
}

bool viewerShown() { return FilterViewer && ViewingGetCurrentViewer() == FilterViewer; }

// The proxy box follows the pointer while it is pressed, within the picture on screen.
void moveProxyBox() {
  VuSetZoom(1.0f);
  ViewingDraw(1);
  const int16_t w = int16_t(LibraryProxyWidth / 2), h = LibraryProxyHeight;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  FilterPictureArea(&x0, &y0, &x1, &y1);
  FilterProxyX = int16_t(std::max<int32_t>(FilterProxyX, x0));
  FilterProxyY = int16_t(std::max<int32_t>(FilterProxyY, y0));
  proxyBox(1, FilterProxyX, FilterProxyY, w, h);
  int16_t x = PointerX, y = PointerY;
  while (PointerRead()) {
    if (PointerX == x && PointerY == y) {
      PointerIdle();
      continue;
    }
    proxyBox(0, FilterProxyX, FilterProxyY, w, h);
    const int32_t nx = FilterProxyX + PointerX - x, ny = FilterProxyY + PointerY - y;
    FilterProxyX = int16_t(std::clamp<int32_t>(nx, x0, std::max<int32_t>(x0, x1 - w)));
    FilterProxyY = int16_t(std::clamp<int32_t>(ny, y0, std::max<int32_t>(y0, y1 - h)));
    x = PointerX, y = PointerY;
    proxyBox(1, FilterProxyX, FilterProxyY, w, h);
  }
  proxyBox(0, FilterProxyX, FilterProxyY, w, h);
}

// The pan of tile 1 moves against the pointer while it is pressed or Alt is held.
void panTile() {
  int16_t x = PointerX, y = PointerY;
  for (;;) {
    const bool pressed = PointerRead() != 0;
    if (!pressed && !getbutton(LEFTALTKEY)) break;
    int16_t px = PointerX, py = PointerY, pressure = 0;
    if (!pressed) PointerGet(&px, &py, &pressure);
    if (px == x && py == y) continue;
    TilePanX = int16_t(std::clamp<int32_t>(TilePanX - (px - x), 0, FrameWidth / 2));
    TilePanY = int16_t(std::clamp<int32_t>(TilePanY - (py - y), 0, FrameHeight / 2));
    x = px, y = py;
    redraw();
  }
  FilterGenerate();
  MenuDisplay();
}

// Shows each frame in turn from the current one, by `step`, until `last` or a press, which
// the menus then take.
void play(int32_t step, int32_t last) {
  for (;;) {
    showFrameField();
    FilterLoadFramesUpdate();
    if (current() == last) return;
    if (PointerRead()) {
      PointerReProcess(PointerX, PointerY);
      return;
    }
    current() += step;
  }
}

// Ends the destination clip: centred on its reel and closed for the disk recorder.
void endClip() {
  ReelCenterClip(DestinationReel, DestinationClip, 0);
  DdrProcessEnd(0, DestinationClipPtr ? DestinationClipPtr->Frames : 0);
}

}  // namespace

void FilterPictureArea(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  if (!viewerShown()) {
    *x0 = FrameBufferX, *y0 = FrameBufferY, *x1 = FrameBufferXX, *y1 = FrameBufferYY;
    return;
  }
  int16_t ax = 0, ay = 0, bx = 0, by = 0;
  ViewingImageToWindow(0, 0, &ax, &ay);
  ViewingImageToWindow(float(FrameWidth - 1), float(FrameHeight - 1), &bx, &by);
  *x0 = ax, *y0 = ay, *x1 = bx, *y1 = by;
}

bool FilterPicturePixel(int32_t x, int32_t y, int32_t* px, int32_t* py) {
  if (viewerShown()) {
    float ix = 0, iy = 0;
    ViewingWindowToImage(int16_t(std::clamp<int32_t>(x, -32768, 32767)), int16_t(std::clamp<int32_t>(y, -32768, 32767)),
                         &ix, &iy);
    *px = int32_t(std::floor(ix)), *py = int32_t(std::floor(iy));
  } else {
    *px = x - FrameBufferX, *py = y - FrameBufferY;
  }
  return *px >= 0 && *py >= 0 && *px < FrameWidth && *py < FrameHeight;
}

void FilterInit() {
  FilterViewer = ViewingOpen();
  ViewingSetDisplayFunction(FilterDisplay);
  ViewingSetPCFunction(FilterPC);
  ViewingSetGhostFunction(FilterPC);
  ViewingSetFrameBufferSilent(1);
  FilterViewer->Outline = 1;
  FilterClearAllFilters();
}

void FilterSelect() {
  if (!ClipSelect(0x21, 2)) ErrorAbort();
  FilterSelectFront();
}

void FilterSelectFront() {
  FilterIn = FrameA;
  FilterResult = FrameB;
  FilteredBuffer = FrameC;
  FilterView = FrameI;
  current() = FrontFrame + 1;
  const int32_t frames = FrontClipPtr ? FrontClipPtr->Frames : 1;
  FilterFramesNumeric.Value = frames;
  FilterFrameNumeric.Max = frames;
  if (FilterViewer) {
    ViewingSetViewer(FilterViewer);
    VuSetBuffer(FilterView);
  }
  FilterLoadFramesUpdate();
  ReelReDraw = 1;
  CursorChange(1);
}

void FilterEnd() { TileChangeFunction = nullptr; }

void FilterDisplay() {
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  cpack(MenuColors[0].Display);
  clear();
  FilterDisplayImage();
  GraphicsScreen();
  TileChangeFunction = FilterGenerate;
}

void FilterDisplayImage() {
  const uint8_t* shown = FilterDisplayMode == 0 ? FilterIn : FilterDisplayMode == 1 ? FilterResult : nullptr;
  if (!shown) return;
  wmpack(0x00ffffff);
  ViewingRectWriteBuffer(shown, 0, 24);
  wmpack(0xffffffff);
}

void FilterLoadFrames() {
  const int32_t index = current() - 1;
  ClipRecord* front = FrontClipPtr;
  if (!front || !front->Frame || !FilterIn || index < 0 || index >= front->Frames) return;
  if (ModelNeighbours.ReadFrame) ModelNeighbours.ReadFrame(front->Frame[index].No, FilterIn);
}

void FilterLoadFramesUpdate() {
  FilterLoadFrames();
  if (FilterDisplayMode == 1) FilterGenerate();
  else redraw();
}

void FilterPC() {
  if (getbutton(LEFTCTRLKEY)) {
    moveProxyBox();
    return;
  }
  if (Tiles && TileCurrent == 1) panTile();
}

int32_t FilterTimeLineFrame(int32_t x, int32_t left, int32_t width, int32_t frames) {
  if (x < left) return 1;
  if (x >= left + width || width <= 0) return frames;
  return 1 + int32_t(int64_t(frames - 1) * (x - left) / width);
}

void FilterTimeLine() {
  const int32_t left = PickItem ? PickItem->ScreenX : 0, width = PickItem ? PickItem->Width : 1;
  int16_t x = PointerX;
  while (PointerRead()) {
    if (PointerX == x) {
      PointerIdle();
      continue;
    }
    x = PointerX;
    const int32_t f = FilterTimeLineFrame(x, left, width, count());
    if (f == current()) continue;
    current() = f;
    showFrameField();
    FilterLoadFrames();
    redraw();
  }
  FilterLoadFramesUpdate();
}

void FilterDisplayTimeLine() {
  const int32_t width = ButtonCanvasRight - ButtonCanvasLeft + 1, frames = std::max(1, count());
  const int32_t x = ButtonCanvasLeft + int32_t(int64_t(current() - 1) * width / frames);
  uint8_t colour = 0;
  if (MenuItem) colour = MenuItem->Status == 1 ? MenuItem->ActiveColor : MenuItem->InActiveColor;
  cpack(MenuColors[colour].Display);
  rectfi(x, ButtonCanvasBottom, x + 4, ButtonCanvasTop);
}

void FilterFirst() { gotoFrame(1); }
void FilterLast() { gotoFrame(count()); }

void FilterStepBackward() {
  if (current() > 1) gotoFrame(current() - 1);
}

void FilterStepForward() {
  if (current() < count()) gotoFrame(current() + 1);
}

void FilterPreviousKey() {}
void FilterNextKey() {}

void FilterBackward() {
  PointerWaitOff();
  if (count() < 1) return;  // no frame to play: the loop would never reach its end
  // A frame outside 1 .. the count (0 after Last on an empty clip, the count typed in since)
  // would never reach the end: play starts from the last.
  if (current() <= 1 || current() > count()) current() = count();
  play(-1, 1);
}

void FilterForward() {
  PointerWaitOff();
  if (count() < 1) return;
  if (current() < 1 || current() > count()) current() = 1;
  play(1, count());
}

void Filter_NC_Frame(int32_t code) {
  if (code == 2 || code == 3 || code == 5 || code == 6) FilterLoadFramesUpdate();
  if (code == 5 || code == 6) MenuDisplay();
}

void Filter_NC_Frames(int32_t code) {
  FilterFrameNumeric.Max = count();
  if ((code == 2 || code == 3) && current() > count()) {
    current() = count();
    showFrameField();
    FilterLoadFramesUpdate();
  }
}

void FilterProcess() {
  // Frames count from 1: frame 0 (Last on an empty clip, a count typed in since) runs from the
  // first.
  const int32_t last = count(), first = std::max(current(), 1), n = last - first + 1;
  PointerWaitOff();
  FilterSaveCurrentMatrix();  // the clip is filtered with the setup as edited
  ReelAllocateNamedClip("Filter");
  DdrProcessBegin();
  ProcessTimerStart(&filterTimer, n);
  if (first > last) {
    current() = last;
  } else {
    // Whatever ends the run early (a press, a full store) leaves the clip with the frames
    // written, centred and closed.
    try {
      for (int32_t f = first; f <= last; ++f) {
        current() = f;
        ProcessTime(&filterTimer);
        MessageDisplay(MessageFilterProgress, n, f - first, filterTimer.minutesLeft, filterTimer.secondsLeft);
        showFrameField();
        FilterLoadFrames();
        Filter(FilterIn, FilterResult, &FilterGroup);
        // The clip is looked for and the frame taken before its entry is added, so that a full
        // store leaves the clip holding only the frames written, and an entry the clip cannot
        // take gives its frame back. The entry names the frame at once, so that a failed write
        // leaves it in the clip, not lost behind a black entry.
        if (!DestinationClipPtr) Error(ErrorFilterStoreFull);
        const int32_t no = clipstore::allocFreeFrame();
        if (no < 0) Error(ErrorFilterStoreFull);
        ClipFrame* entry = ModuleAddResultEntry(no);
        // Past the front clip's end (a count raised by hand) there is no entry to copy.
        ClipRecord* front = FrontClipPtr;
        if (front && front->Frame && f - 1 < front->Frames) *entry = front->Frame[f - 1];
        entry->No = no;
        DdrProcessRecordFrame(FilterResult, f - 1);
        if (ModelNeighbours.WriteFrame) ModelNeighbours.WriteFrame(no, FilterResult);
        if (PointerRead()) Error(ErrorFilterInterrupted, DestinationClipPtr->Frames);
        redraw();
      }
    } catch (...) {
      endClip();
      throw;
    }
  }
  current() = last;
  endClip();
  if (n > 0) MessageDisplay(MessageFilterProgress, n, n, 0, 0);
}

void FilterPlayResult() { PlayDestination(FilterLoadFramesUpdate, 1); }

void FilterEraseResult() {}
