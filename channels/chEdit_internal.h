// Steps of the curve editor shared by its units (model, presses, drawing, key editing).
#pragma once

#include <cstdint>

#include "channels/chEdit.h"

namespace ceinternal {

// State shared by all editors of the process.
extern ChannelStruct* PasteBuffer;
extern int16_t LastPointerX, LastPointerY;
extern int32_t CursorDragging;
extern int32_t SplineFirstFraming, TrackFirstFraming;

// Flags 0, 1, 5 and 6 and the cursor's handle count as on only with the value 1.
inline bool FlagIsOne(ChannelEditorStruct* e, int32_t i) { return e->prefFlags[i] == 1; }

void Expose(ChannelEditorStruct* e, int32_t show, int32_t valuesChanged);
void Notify(ChannelEditorStruct* e, ChannelStruct* ch, int32_t reason, int32_t key);

// Gives every channel of the tree its pick number in depth-first order from 0; channels past
// ChPickMaxChannels get -1 and are left out of the pick drawings.
void NumberChannels(ChannelStruct* root);
ChannelStruct* ChannelByPickNumber(ChannelStruct* root, int32_t number);

// Reads hit records: the channel's pick number (or -1 when no record names one) and the part
// and key index the last record's element code gives, for the spline (1) or track (0) view.
struct Hit {
  int32_t channel = -1;
  int32_t part = 0;
  int32_t key = -1;
};
Hit DecodeHits(const short* buffer, int32_t bufferSize, int32_t hits, int32_t splineView);

// Whether a view's range along one axis is usable: finite, and wide enough for its pixels to
// map to different world positions (a number of float steps at its bounds).
bool ViewRangeUsable(float low, float high);

int32_t SplinePick(ChannelEditorStruct* e);
int32_t TrackPick(ChannelEditorStruct* e);
// A rectangle dragged in the current view, sorted; 1 when wider than one world unit.
int32_t RubberBand(ChannelEditorStruct* e, float* x0, float* y0, float* x1, float* y1);
// Scrolls the canvas when the point nears its edges; the counter starts at 4 for a drag.
void AutoScroll(CanvasStruct* canvas, float x, float y, int32_t* counter, bool bothAxes);
void EmptySpacePress(ChannelEditorStruct* e);
void Pan(ChannelEditorStruct* e);
void Zoom(ChannelEditorStruct* e);
void ZoomRectangle(ChannelEditorStruct* e);

// Drawing steps.
int32_t ListedRows(ChannelEditorStruct* e);
void DrawFrameCursor(ChannelEditorStruct* e, CanvasStruct* canvas, bool picking);
void DrawCurves(ChannelEditorStruct* e, bool picking);
void KeyLabel(ChannelEditorStruct* e);
void TangentLabel(ChannelEditorStruct* e);

// The mode handlers of the spline and track views.
void SplinePress(ChannelEditorStruct* e, int32_t mode);
void TrackPress(ChannelEditorStruct* e, int32_t mode);

}  // namespace ceinternal
