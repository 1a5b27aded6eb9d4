// The text module's editing view: the camera of the viewer or of the frame-buffer area, and
// the layers drawn over the background frame with the current layer's decoration, the safe
// frames and the grid.
#include <cstring>

#include "channels/chCamera.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "text/text.h"
#include "zevezazave/frameGeometry.h"

void TextCameraSetup(int32_t screen) {
  if (!textGen || !textGen->camera) return;
  ChCameraStruct* camera = textGen->camera;
  float h = float(FrameBufferYY - FrameBufferY + 1);
  if (!Tiles) h *= 0.5f;
  if (screen) {
    // The stack tells presses inside the viewer from those outside by its viewport.
    TxgSetViewport(ViewingFrameBufferX, ViewingFrameBufferXX, ViewingFrameBufferY, ViewingFrameBufferYY);
    VuSetViewportExact(1);
    VuSetViewport(ViewingFrameBufferX, ViewingFrameBufferXX, ViewingFrameBufferY, ViewingFrameBufferYY);
    ChCameraSetViewport(camera, ViewingFrameBufferX, ViewingFrameBufferXX, ViewingFrameBufferY,
                        ViewingFrameBufferYY);
    ChCameraUsePostMatrix(camera, 1);
    float correction[16];
    VuGetCorrection(correction);
    MathMatrix post;
    std::memcpy(post, correction, sizeof post);
    ChCameraSetPostMatrix(camera, post);
  } else {
    ChCameraSetViewport(camera, FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY);
    ChCameraUsePostMatrix(camera, 0);
  }
  const float a = GraphicsScreenAspectRatio;
  ChCameraSetOrtho(camera, 0, -h * a - 0.5f, h * a - 0.5f, -h - 0.5f, h - 0.5f, -100, 100);
}

void TextCameraMatrix(MathMatrix m) {
  pushmatrix();
  ChCameraSetup(textGen->camera);
  ChCameraGetMatrix(textGen->camera, m);
  popmatrix();
}

void TextViewerDraw() {
  if (!textGen || !textGen->camera) return;
  TextCameraSetup(1);
  wmpack(0xffffffff);
  frontbuffer(FALSE);
  backbuffer(TRUE);
  subpixel(TRUE);
  MathMatrix m;
  TextCameraMatrix(m);
  // The background is written in window pixels, before the camera's viewport is taken.
  if (textBackFrame) ViewingRectWriteBuffer(textBackFrame, TileCurrent, TextFramePixelSize());
  pushviewport();
  pushmatrix();
  ChCameraViewport(textGen->camera);
  // Layers, their boxes and rulers stay inside the picture, off the panels beside it.
  int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ViewingImageToWindow(0, 0, &x0, &y0);
  ViewingImageToWindow(float(FrameWidth), float(FrameHeight), &x1, &y1);
  if (x1 > x0 && y1 > y0) scrmask(x0, x1, y0, y1);
  loadmatrix(m);
  zbuffer(FALSE);
  TxgDrawLayers(textQuickDraw);
  if (!textQuickDraw) TxgDrawDecoration();
  if (textSafeAction || textSafeTitle) {
    cpack(0xFF1F901F);
    TextDrawSafeFrames();
  }
  if (textGridOn) TxgDrawGrid(textGridRealSize);
  zbuffer(FALSE);
  subpixel(FALSE);
  popmatrix();
  popviewport();
}

void TextDrawSafeFrames() {
  pushviewport();
  pushmatrix();
  GraphicsScreen();
  ViewingGraphicsFrameMask();
  const int32_t w = FrameWidth, h = FrameHeight;
  auto outline = [&](double inset) {
    const int32_t i = int32_t(w * inset), j = int32_t(h * inset);
    int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ViewingImageToWindow(float(i), float(j), &x0, &y0);
    ViewingImageToWindow(float(w - i), float(h - j), &x1, &y1);
    rects(x0, y0, x1, y1);
  };
  if (textSafeAction) outline(0.05);
  if (textSafeTitle) outline(0.10);
  popmatrix();
  popviewport();
}
