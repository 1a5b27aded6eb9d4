// The stabilizer's menus and fields, its viewer's boxes, pointer and time line, and the glue
// between the curve editor, the tracker channels and the viewer. Everything works on
// StabilizerCurrent (ctx) unless a context is passed.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"
#include "stabilizer/stabContext.h"

// ---- module values bound by the menu rows ----
extern int32_t StabilizerPage;  // 1..4 tracker pages, 5 curve editor, 6 no tracker
extern int32_t uiShowMenu[7];
extern int32_t uiShowPath;
extern int32_t StabilizerEditMode, StabilizerAutoKey, StabilizerInterpType, StabilizerExtrapType;
extern int32_t StabilizerMatchLuminance, StabilizerMatchEdges, StabilizerOversampling, StabilizerRoll;
extern int32_t debugResultMode, StabilizerResetChoice, StabilizerColorValue, StabilizerShowDebugFlag;
extern NumericRecord StabilizerReferenceLabelField, StabilizerFrameField, StabilizerFramesField,
    StabilizerToleranceField, StabilizerEditorValueField, StabilizerOverField;
// Auto luminance red, green, blue, auto edge red, green, blue, then the six cross values.
extern NumericRecord StabilizerDebugFields[12];
extern int32_t StabilizerProcessing;  // Auto or Apply running

// ---- set-up and refresh ----
void uiBindField(NumericRecord* field, ChannelStruct* channel, ChUpdateCallback callback);
// The channel a field is bound to, null when none.
ChannelStruct* uiFieldChannel(const NumericRecord* field);
int32_t uiSetField(NumericRecord* field, float value, int32_t flag);
void uiRefresh(StabStruct* ctx, int32_t frame, int32_t flag);
void uiSetPage();
void uiSwipeRestore();
void uiGhost();
void uiShowView();
// The picture item's display: on the Curves page the viewer's window is narrowed to the item, so
// that clearing the picture leaves the curve editor beside it; on the other pages the viewer's
// own window comes back.
void uiViewerDisplay();
void uiExit();

// ---- row actions ----
void uiBoxFieldChanged(int32_t reason);
void uiTrackXChanged(int32_t reason);
void uiTrackYChanged(int32_t reason);
void uiShiftXChanged(int32_t reason);
void uiShiftYChanged(int32_t reason);
void uiOffsetChanged(int32_t reason);
void uiEditorKeypad(int32_t reason);
void uiResultMode();
void uiResetAll();
void uiResetTracker();
void uiResetWhat();
void uiKeyInput(int16_t character);
void uiKeyEvent(int16_t device);
void uiFirst();
void uiLast();
void uiStepBackward();
void uiStepForward();
void uiPreviousKey();
void uiNextKey();

// ---- viewer ----
int32_t vuBoxColour(StabStruct* ctx, int32_t tracker);
int32_t vuPickBox(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t px, int16_t py);
void vuDragBox(NumericRecord* x, NumericRecord* y, NumericRecord* w, NumericRecord* h, int32_t code);
void vuPointerControl();
void vuDrawOverlay(StabStruct* ctx, int32_t atFound);
void vuDrawBox(float x, float y, float w, float h, int32_t colour, int32_t lineStyle);
void vuDrawHandle(int16_t x, int16_t y);
void vuClearOverlay();
void uiScrubDisplay();
void uiTimeLinePick();
void uiTimeLineDisplay();
// Where the time-line marker stands: the left of an item `width` wide for the frame.
int16_t uiTimeLineMarker(int16_t left, int16_t width, int32_t frame, int32_t frames);

// ---- curve-editor glue ----
int32_t stResetSelected(ChannelEditorStruct* editor);
int32_t stRemoveSelected(ChannelEditorStruct* editor, int32_t frame);
void stAverageSelected(ChannelEditorStruct* editor, int32_t parameter);
void stJitterSelected(ChannelEditorStruct* editor, int32_t parameter);
void stNegateSelected(ChannelEditorStruct* editor);
void stReverseSelected(ChannelEditorStruct* editor);
void stSetInterpSelected(ChannelEditorStruct* editor, int32_t type);
void stSetExtrapSelected(ChannelEditorStruct* editor, int32_t type);
void stRedraw(StabStruct* ctx, int32_t tracker, int32_t frame, int32_t oversampling);
void stDrawEditor(ChannelEditorStruct* editor);
void stRestoreFront(int32_t whole);
void stEditorDisplay();
void stEditorPick();
void stEditorGhost();
void stOffsetUpdate(ChannelStruct* channel, float frame);
void stBoxUpdate(ChannelStruct* channel, float frame);
void stShiftUpdate(ChannelStruct* channel, float frame);
void stSetZoomStep(float zoom);
void stViewerDisplay();
