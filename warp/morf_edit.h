// The morph module's editing and display: the pen over the viewer edits the current mesh by
// the edit mode (move, add, delete, select, break, auto, subdivide, split) with the selection
// moves the keys and position fields use; the viewer's display with the mesh overlay, markers
// and radius; and the embedded channel editor with its value editing, callbacks, channel
// items and the one edit mode it shares with the mesh editing.
#pragma once

#include <cstdint>

#include "channels/chEdit.h"
#include "base/numeric_record.h"
#include "channels/channel.h"
#include "warp/mesh/mesh.h"

// A refused patch deletion.
constexpr int32_t MessageMorfPatchKept = 686;
// The colour of the subdivide and split markers.
constexpr uint32_t MorfPickMarkerColour = 0xff6666ffu;

// ---- Mesh editing ----
// The viewer's pointer callback: one press edited by MeshMode.
void MorfPointerControl();
// The pick matrix of mesh m's view, with the 10 x 10 pick region.
void MorfSetPickMatrix(int32_t m);
void MorfSelectVertex(MeshVertex* vertex, int32_t on);
void MorfSelectSpline(MeshSpline* spline);
void MorfClearGroup();
// Every picked vertex of the current mesh moved by (dx, dy, dz) mesh units.
void MorfMoveSelection(float dx, float dy, float dz);
// The same for a selected vertex, keyed when auto-key is on, and shown.
void MorfNudgeSelection(float dx, float dy, float dz);
// The actions of "MorfPositionX", "MorfPositionY" (both) and "MorfPositionZ".
void MorfPositionXY(int32_t phase);
void MorfPositionZ(int32_t phase);

// ---- Display ----
void MorfDisplay();
void MorfDrawMeshes();
void MorfSetMarker(int32_t slot, uint32_t colour, const float point[2]);
void MorfDrawRadius();
// The menu ghost function while the morph display is active.
void MorfGhost(int32_t);

// ---- Channel editor ----
void MorfDrawChannelEditor();
void MorfChEditDraw();
void MorfChEditPress();
void MorfChValueUpdate(ChannelEditorStruct* editor);
void MorfChKeypad(int32_t phase);
void MorfChExpose(ChannelEditorStruct* editor, int32_t swap, int32_t phase);
void MorfSetChannelValue(ChannelStruct* channel, float value);
// kind 256 or 512: the address holds an int32_t; 1024: a float.
void MorfSetBoundChannel(const void* value, int32_t kind);
float MorfChannelStep(ChannelStruct* channel, int32_t kind);
// The edit mode of "MorfChMode" and the mesh-mode items (100 subdivide, 101 split).
void MorfSetEditMode(ChannelEditorStruct* editor, int32_t mode);
void MorfCopyFrontToBack(int32_t full);
// The keypad's descriptor of the current channel's value.
extern NumericRecord MorfChKeypadNumeric;

// The channel items.
void MorfChSetKey();
void MorfChRemoveKey();
void MorfChUndo();
void MorfChToggleViews();
void MorfChFrameAll();
void MorfChFrameSelection();
void MorfChResetAll();
void MorfChResetSelected();
void MorfChCopyChannel();
void MorfChPasteChannel();
void MorfChInterpType();
void MorfChExtrapType();
void MorfChMode();
