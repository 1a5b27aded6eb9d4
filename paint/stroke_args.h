// Stroke arguments: the record of live stroke settings with a setting code that names which of
// them a change writes into a stroke, and the stroke's saved state that the geometry undo
// exchanges with the live one.
#pragma once

#include <cstdint>

#include "paint/correct.h"
#include "paint/stroke.h"

// The stroke settings, in field order. Packed colour words hold red in bits 0-7, green 8-15,
// blue 16-23.
struct PaintStrokeArgs {
  int32_t code;  // the setting to write; 0 writes all of them
  int32_t type, drawType, auxDrawType, gradientType, pasteBlendType, pointInterp, shapeInterp;
  int32_t brushSize;  // screen units
  int32_t brushRate, brushPressure, brushColour;
  int32_t brushJitter, brushDirection, brushRoll;
  int32_t brushSizeSource, brushRateSource, brushPressureSource, brushColourSource;
  int32_t brushJitterSource, brushDirectionSource, brushRollSource;
  int32_t medium, filterOn, fillColourSpace;
  int32_t fillR, fillG, fillB, fillY, fillU, fillV;
  uint32_t colour1, colour2, colour3;
  uint32_t gradientStartColour, gradientEndColour;
  int32_t gradientStartAlpha, gradientEndAlpha;
  float gradientStartX, gradientStartY, gradientEndX, gradientEndY;
  float maskAlpha;
  float rotateX, rotateY, rotateZ;
  float scaleX, scaleY, scaleZ;
  float translateX, translateY, translateZ;
  float centreX, centreY;
  int32_t startFrame, endFrame;
  float wireWidth;
  float shadShearX, shadShearY, shadScaleX, shadScaleY, shadColour, shadSoftness;
  float fillRange, fillSoftness;
  float embossLdir, embossOffset;
  char filterName[PaintStrokeNameSize];
  int32_t cloneX, cloneY, cloneOriginX, cloneOriginY;
  int32_t brush, maskMode;
  float textSize, textKern, textItalic;
  char textString[PaintStrokeTextSize];
  char textFont[PaintStrokeNameSize];
};

// Writes the settings the record's code names into the stroke (all of them for code 0):
// fields directly, animated settings by the keyed write at the geometry frame. Nothing for a
// null stroke or record.
void p_setStrokeArgs(PaintStroke* stroke, const PaintStrokeArgs* args);

// Takes a snapshot of the stroke's settings, channel values, points and shapes into its saved
// copy and sets paintStrokeStateSaved; clears geometryUndoBufferValid, as the snapshot starts
// a new undoable change.
void p_saveStrokeState(PaintStroke* stroke);
// Clears the saved flag of every stroke of the list.
void p_clearSaveStrokeState(PaintStroke* list);
// Exchanges the live state with the snapshot; a second exchange restores the first state.
void p_swapStrokeState(PaintStroke* stroke);
// Forgets, without freeing, the saved copy and the parked channels of a stroke whose fields
// were just copied from another stroke.
void p_clearStrokeSaveFields(PaintStroke* stroke);

// Debug dump on standard output of a list with its points, shapes and snapshots.
void p_printStroke(PaintStroke* list, const char* title);
// One point array: x and y of float points, the four values of 16-bit points.
void p_printStrokePoints(const void* points, int32_t count, int32_t pointType, int32_t pointSize,
                         const char* label);
