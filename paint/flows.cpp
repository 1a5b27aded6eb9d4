#include "paint/flows.h"

#include <cstdlib>

#include "base/message.h"
#include "paint/brushes.h"
#include "paint/canvas.h"
#include "paint/canvas_loop.h"
#include "paint/controls.h"
#include "paint/grid.h"
#include "paint/paint.h"
#include "paint/stroke_list.h"
#include "platform/irisgl/gl.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/pointer.h"
#include "shell/menu_window.h"

float CumulativeX = 0, CumulativeY = 0, IncX = 0, IncY = 0, FloatLinePressure = 0;
int32_t Samples = 0, SampleLines = 0;
int32_t PaintAutoType = 0, PaintAutoDirection = 0, PaintAutoUser = 0, PaintAutoPlayOffset = 0,
        PaintAutoPlayByDistance = 0, PaintAutoImage = 0, autoPaintInteractive = 1;
NumericRecord PaintAutoRandom = {{2000}, {1}, {1000000}, 10.0f};
int32_t autoPaintRunning = 0;
PaintStroke* autoPaintStrokes = nullptr;
PaintStroke* autoPaintCurrentStroke = nullptr;

namespace {

int32_t autoPaintPenDown = 0, autoPaintSampleCount = 0, autoPaintMaxSamples = 0, autoPaintStrokeCount = 0;
int32_t autoPaintOffsetX = 0, autoPaintOffsetY = 0;
int16_t autoPaintPollCounter = 0;

// Snaps the sample to the grid while a grid lock is chosen: the quarter-pixel position, then
// the pixel position.
void gridSnap() {
  if (!paintGridLockType) return;
  p_getGridPoint(&PointerSubX, &PointerSubY, 4);
  p_getGridPoint(&PointerX, &PointerY, 1);
}

// Alt and S alone held while the pen presses: the pressure control's fixed pressure.
void pressureOverride() {
  if (KeyboardStatus == 0x4004 && FloatPointerPressure > 0)
    FloatPointerPressure = float(BrushPressureNumeric.Value) / 100.0f;
}

int32_t pressureOn() { return PointerPressureOn = FloatPointerPressure > 0 ? 1 : 0; }

bool recording() { return PaintAutoType == 2 && PaintAutoUser == 0; }

// Message `n` with its counts; in colour-index graphics in the main window, morph texturing off
// around it.
void autoMessage(int n, int32_t a, int32_t b) {
  wmpack(0xFFFFFF);
  blendfunction(BF_ONE, BF_ZERO);
  if (GraphicsRGB) {
    MessageDisplay(n, a, b);
    return;
  }
  if (PaintMedium == 7) texbind(TX_TEXTURE_0, 0);
  Window_winset(WindowGID, 0, 0);
  MessageDisplay(n, a, b);
  Window_winset(PaintGID, 0, 0);
  if (PaintMedium == 7) {
    texbind(TX_TEXTURE_0, 2);
    tevbind(TV_ENV0, 2);
  }
}

// Point `number` of the played stroke into the sample, shifted by the replay offset.
void readPlayPoint(int32_t number) {
  int16_t x = 0, y = 0, p = 0, d = PointerDirection;
  p_getStrokeShortPoint(autoPaintCurrentStroke, number, &x, &y, &p, &d);
  PointerPressure = p;
  PointerDirection = d;
  FloatPointerPressure = float(p) / 50.0f;
  if (PaintAutoPlayOffset == 1) {
    x = int16_t(x + autoPaintOffsetX);
    y = int16_t(y + autoPaintOffsetY);
  }
  PointerSubX = x;
  PointerSubY = y;
}

}  // namespace

int32_t PointerFlowPaint() {
  PointerFlow();
  gridSnap();
  pressureOverride();
  return pressureOn();
}

int32_t PointerFlowLine() {
  CumulativeX += IncX;
  CumulativeY += IncY;
  PointerSubX = int16_t(CumulativeX);
  PointerSubY = int16_t(CumulativeY);
  const int16_t x = int16_t(PointerSubX / 4), y = int16_t(PointerSubY / 4);
  PointerDeltaX = int16_t(x - PointerX);
  PointerDeltaY = int16_t(y - PointerY);
  PointerX = x;
  PointerY = y;
  if (Samples-- == 0) {
    Samples = 0;
    PointerFlowFunction = PointerFlowPaint;
    FloatPointerPressure = 0;
    return PointerPressureOn = 0;
  }
  FloatPointerPressure = FloatLinePressure;
  return pressureOn();
}

int32_t p_autoPaintStop() {
  if (PaintAutoType < 0 || PaintAutoType > 2) return 0;
  PointerFlowFunction = PointerFlowPaint;
  PointerPressureOn = 0;
  FloatPointerPressure = 0;
  autoPaintRunning = 0;
  if (recording()) {
    PointerWaitOff();
    autoMessage(PaintMessageAutoRecorded, p_countStrokes(autoPaintStrokes, 1), p_countStrokePoints(autoPaintStrokes));
    PaintCanvasNap(100);  // a second for the message to be read
  }
  return 0;
}

int32_t p_autoPaintUserFlow() {
  if (PaintAutoUser == 0) {
    PointerFlow();
    const bool inStroke = autoPaintPenDown == 1;
    if (!inStroke && FloatPointerPressure > 0 &&
        (PointerX < PaintImageBufferX - 50 || PointerX > PaintImageBufferXX + 50 ||
         PointerY < PaintImageBufferY - 50 || PointerY > PaintImageBufferYY + 50))
      return p_autoPaintStop();
    gridSnap();
    pressureOverride();
    pressureOn();
    auto point = [] {
      p_addStrokeShortPoint(autoPaintCurrentStroke, PointerSubX, PointerSubY, int16_t(FloatPointerPressure * 50),
                            PointerDirection);
    };
    if (!inStroke && PointerPressureOn) {
      autoPaintPenDown = 1;
      autoPaintCurrentStroke = p_allocateStroke(4, 1);
      if (autoPaintCurrentStroke) {
        if (!autoPaintStrokes) {
          autoPaintStrokes = autoPaintCurrentStroke;
        } else {
          PaintStroke* last = autoPaintStrokes;
          while (last->next) last = last->next;
          last->next = autoPaintCurrentStroke;
          autoPaintCurrentStroke->previous = last;
        }
      }
      point();
    } else if (inStroke && !PointerPressureOn) {
      autoPaintPenDown = 0;
      if (autoPaintCurrentStroke) autoPaintSampleCount += autoPaintCurrentStroke->pointCount;
      if (autoPaintSampleCount > AutoPaintMaxPoints) return p_autoPaintStop();
      autoMessage(PaintMessageAutoRecording, autoPaintSampleCount, AutoPaintMaxPoints);
    } else if (inStroke && (PointerDeltaX || PointerDeltaY)) {
      point();
    }
    FloatLinePressure = FloatPointerPressure;
    return PointerPressureOn;
  }
  if (!autoPaintCurrentStroke) return p_autoPaintStop();
  if (Samples == 0) {
    autoPaintCurrentStroke = autoPaintCurrentStroke->next;
    if (!autoPaintCurrentStroke) return 0;
    if (autoPaintSampleCount > autoPaintMaxSamples) return p_autoPaintStop();
    Samples = autoPaintCurrentStroke->pointCount;
    readPlayPoint(1);
    PointerDeltaX = PointerDeltaY = 0;
    PointerX = int16_t(PointerSubX / 4);
    PointerY = int16_t(PointerSubY / 4);
    gridSnap();
    return 0;
  }
  if (++autoPaintSampleCount > autoPaintMaxSamples) return p_autoPaintStop();
  readPlayPoint(autoPaintCurrentStroke->pointCount - Samples + 1);
  const int16_t x = int16_t(PointerSubX / 4), y = int16_t(PointerSubY / 4);
  PointerDeltaX = int16_t(x - PointerX);
  PointerDeltaY = int16_t(y - PointerY);
  --Samples;
  PointerX = int16_t(PointerX + PointerDeltaX);
  PointerY = int16_t(PointerY + PointerDeltaY);
  gridSnap();
  return pressureOn();
}

int32_t PointerAutoFlow() {
  if (!recording() && autoPaintInteractive == 1) {
    if (autoPaintPollCounter % 64 == 0) {
      autoPaintPollCounter = 0;
      const int16_t x = PointerX, y = PointerY;
      if (PointerRead()) {
        while (PointerRead()) {
        }
        return p_autoPaintStop();
      }
      PointerX = x;
      PointerY = y;
    }
    ++autoPaintPollCounter;
  }
  switch (PaintAutoType) {
    case 0: {
      if (Samples == 0 && SampleLines == 0) return p_autoPaintStop();
      if (Samples == 0) {
        const int32_t size = BrushSizeNumeric.Value > 0 ? BrushSizeNumeric.Value : 1;
        Samples = ((PaintImageBufferYY - PaintImageBufferY) / size) * 4;
        CumulativeY = PaintImageBufferY;
        --SampleLines;
        CumulativeX += IncX;
      } else {
        --Samples;
        PointerDeltaX = 0;
        PointerDeltaY = int16_t(IncY);
        CumulativeY += IncY;
      }
      if (PaintAutoDirection == 0) PointerDirection = 90;
      if (PaintAutoDirection == 1) PointerDirection = 0;
      if (PaintAutoDirection == 2) PointerDirection = 45;
      PointerX = int16_t(CumulativeX);
      PointerY = int16_t(CumulativeY);
      FloatPointerPressure = FloatLinePressure;
      pressureOn();
      PointerSubX = int16_t(PointerX * 4);
      PointerSubY = int16_t(PointerY * 4);
      gridSnap();
      return PointerPressureOn;
    }
    case 1: {
      if (Samples == 0) return p_autoPaintStop();
      PointerX = int16_t(drand48() * IncX + PaintImageBufferX);
      PointerY = int16_t(drand48() * IncY + PaintImageBufferY);
      PointerDirection = int16_t(drand48() * 360);
      FloatPointerPressure = FloatLinePressure;
      pressureOn();
      PointerSubX = int16_t(PointerX * 4);
      PointerSubY = int16_t(PointerY * 4);
      gridSnap();
      PointerDeltaX = int16_t(int32_t(drand48() * 7) - 3);
      --Samples;
      PointerDeltaY = int16_t(int32_t(drand48() * 7) - 3);
      return PointerPressureOn;
    }
    case 2:
      return p_autoPaintUserFlow() ? PointerPressureOn : 0;
    default:
      autoPaintRunning = 0;
      PointerFlowFunction = PointerFlowPaint;
      FloatPointerPressure = 0;
      return PointerPressureOn = 0;
  }
}

void p_autoPaintStart(int32_t waitRelease, float fraction, int32_t fromStart) {
  const int16_t cursor = CursorCurrent;
  if (!recording()) CursorChange(0);
  autoPaintRunning = 1;
  switch (PaintAutoType) {
    case 0: {
      const int16_t w = int16_t(PaintImageBufferXX - PaintImageBufferX), h = int16_t(PaintImageBufferYY - PaintImageBufferY);
      const int32_t size = BrushSizeNumeric.Value > 0 ? BrushSizeNumeric.Value : 1;
      SampleLines = (w / size) * 4;
      Samples = (h / size) * 4;
      IncX = SampleLines ? float(w) / float(SampleLines) : 0.0f;
      IncY = Samples ? float(h) / float(Samples) : 0.0f;
      CumulativeX = PaintImageBufferX;
      CumulativeY = PaintImageBufferY;
      PointerX = int16_t(CumulativeX);
      PointerY = int16_t(CumulativeY);
      if (waitRelease) PointerWaitOff();
      break;
    }
    case 1:
      Samples = PaintAutoRandom.Value;
      IncX = float(PaintImageBufferXX - PaintImageBufferX + 1);
      IncY = float(PaintImageBufferYY - PaintImageBufferY + 1);
      if (waitRelease) PointerWaitOff();
      break;
    case 2:
      if (PaintAutoUser == 0) {
        CursorChange(11);
        autoPaintPenDown = 0;
        p_disposeAllStrokes(&autoPaintStrokes, 0);
        autoPaintCurrentStroke = nullptr;
        autoPaintSampleCount = 0;
        if (waitRelease) PointerWaitOff();
        PointerWaitOn();
        break;
      }
      if (waitRelease) PointerWaitOff();
      autoPaintCurrentStroke = autoPaintStrokes;
      if (!autoPaintCurrentStroke) break;
      autoPaintMaxSamples = p_getUserMaxSamples(autoPaintStrokes, PaintAutoPlayByDistance, fraction);
      Samples = autoPaintCurrentStroke->pointCount;
      autoPaintOffsetX = autoPaintOffsetY = 0;
      {
        const int32_t keep = PaintAutoPlayOffset;
        PaintAutoPlayOffset = 0;
        readPlayPoint(1);
        PaintAutoPlayOffset = keep;
      }
      if (PaintAutoPlayOffset == 1 && fromStart != 1) {
        autoPaintOffsetX = PointerX * 4 - PointerSubX;
        autoPaintOffsetY = PointerY * 4 - PointerSubY;
        PointerSubX = int16_t(PointerSubX + autoPaintOffsetX);
        PointerSubY = int16_t(PointerSubY + autoPaintOffsetY);
      }
      PointerX = int16_t(PointerSubX / 4);
      PointerY = int16_t(PointerSubY / 4);
      autoPaintSampleCount = 0;
      autoPaintStrokeCount = p_countStrokes(autoPaintStrokes, 1);
      break;
    default:
      if (waitRelease) PointerWaitOff();
      break;
  }
  PointerFlowFunction = PointerAutoFlow;
  FloatLinePressure = 1.0f;
  CursorChange(cursor);
}
