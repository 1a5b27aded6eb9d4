// Paint animation: the root channel "Paint" under which the stroke channel trees hang, whose
// keys the frame navigation jumps to, and the channel editor that shows them in the geometry
// menus, with the callbacks that tie its edits back to the canvas, the numeric entry and drag
// of the current channel's value, and the animation menu items.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"

struct ChannelStruct;
struct ChannelEditorStruct;
struct CanvasStruct;

// The paint module's channel tree and its channel editor, null until the module makes them;
// a setting change focuses the editor on the channel it wrote.
extern ChannelStruct* PaintChn;
extern ChannelEditorStruct* PaintChe;
// The editor's spline canvas.
extern CanvasStruct* PaintCheCanvas;

// Menu-bound settings: the edit mode, the interpolation and extrapolation chosen for the
// current channel, and the track view toggle.
extern int32_t paintGeometryAnimEditMode, paintGeometryAnimInterp, paintGeometryAnimExtrap, trackAnim;
// The value the keypad edits: the current channel's value and its limits.
extern NumericRecord PaintAnimationValueNumeric;
// 1 from the keypad's first change of an edit until it closes, with the value it started from.
extern int32_t PaintAnimationEditing;
extern float PaintAnimationStart;
// 1 while a redraw of the editor is owed.
extern int32_t PaintAnimationRedrawPending;

void PaintAnimationInit();
// The editor's current frame; with evaluate 1 every leaf under "Paint" takes its value there.
void PaintAnimationSetFrame(float frame, int32_t evaluate);
// Update callback of "Paint": a leaf takes its interpolated value at the frame.
void Paint_UpdateCallback(ChannelStruct* channel, float frame);
void PaintAnimationRedraw(ChannelEditorStruct* editor, int32_t regenerate);
void PaintAnimationExpose(ChannelEditorStruct* editor, int32_t swap, int32_t geometry);
// 1 when the editor's current channel or its value differ from the last seen, and once more
// after the value stopped changing (settled then set); 0 without a current leaf and on a switch
// to another channel.
int32_t PaintAnimationValueChanged(ChannelEditorStruct* editor, ChannelStruct* last, float lastValue, int32_t* settled);
void PaintAnimationValueUpdate(ChannelEditorStruct* editor);
// The keypad's callback, codes 0 (opened) to 6.
void PaintAnimationValueEntered(int32_t code);
// A value drag of dx pixels at averaged pressure p (0 to 1): the step, halved toward zero.
int32_t PaintAnimationDragStep(int32_t dx, float pressure);
// The value one drag step moves a channel: 0.01 for scale channels ("sx", "scale x", "scale y",
// "sy"), 1 for the others.
float PaintAnimationStepFactor(ChannelStruct* channel);
// The edit mode a held-key mask chooses, -1 for any other mask.
int32_t PaintAnimationModeForKeys(int32_t keys);

// Menu handlers.
void PaintAnimationChannelEdit();
void PaintAnimationChannelEditDisplay();
void PaintAnimationChannelEditGhost(int32_t);
void paintGeometryAnimEditModeChanged();
void paintGeometryAnimInterpChanged();
void paintGeometryAnimExtrapChanged();
void resetSelectAnim();
void resetAllAnim();
void frameSelectAnim();
void frameAllAnim();
void undoAnim();
void nextAnim();
void previousAnim();
void removeKeyAnim();
void setKeyAnim();
void trackAnimChanged();
void copyChannel();
void pasteChannel();
