// The crop box: a rectangle in image coordinates drawn in the pop-up planes over a module's
// viewer, whose edges, corners and whole body the pen drags, with four numeric fields for its
// size and origin and menu rows that fit it to the frame or reset it. A module creates one,
// installs CropBoxDraw and CropBoxPC as its viewer's display and pointer functions and learns
// of every change through the box's value-changed callback.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"
#include "shell/menu.h"

struct CropBox {
  int32_t x1, x2;  // left and right columns, inclusive
  int32_t y1, y2;  // bottom and top rows, inclusive
  int32_t defaultX1, defaultX2, defaultY1, defaultY2;
  int32_t maxWidth, maxHeight;
  int32_t visible;
  void (*valueChanged)(int32_t reason);
};

// Reasons given to valueChanged.
constexpr int32_t CropBoxFinished = 0, CropBoxMoved = 1, CropBoxResized = 2;
// CropBoxSetPosition flags, acted on in this order.
constexpr int32_t CropBoxFlagDraw = 1, CropBoxFlagFinished = 2, CropBoxFlagMoved = 4, CropBoxFlagResized = 8;
constexpr float CropBoxTolerance = 10.0f;

extern CropBox* CropBoxCurrent;
extern NumericRecord CropBoxWidthNumeric, CropBoxHeightNumeric, CropBoxXNumeric, CropBoxYNumeric;
extern MenuFunctionRecord CropBoxMenuFunctions[];

CropBox* CropBoxCreate();
void CropBoxSet(CropBox* box);
void CropBoxSetVisibility(int32_t flag);
void CropBoxSetValueChangedCallback(void (*fn)(int32_t reason));
void CropBoxSetMaxima(int32_t maxWidth, int32_t maxHeight);
void CropBoxSetPosition(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t flags);
void CropBoxGetPosition(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
void CropBoxSetDefaultPosition(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void CropBoxReset(int32_t flags);
void CropBoxDraw();
void CropBoxClear();
void CropBoxPC();
void CropBoxFitWidth();
void CropBoxFitHeight();
void CropBoxFitFrame();
void CropBoxResetItem();
void CropBoxSetWidth(int32_t code);
void CropBoxSetHeight(int32_t code);
void CropBoxSetX(int32_t code);
void CropBoxSetY(int32_t code);
