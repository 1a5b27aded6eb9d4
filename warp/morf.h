// The morph module: one record holds its whole state, the six meshes it warps the front and
// back clips with (locked into one ring, so one topology), its channel editor and the
// "Warper" channel tree that animates the meshes, the dissolve and the interpolation. Here:
// the record and its set-up, the input selection, entry and leaving, the full reset, the
// copy of the record into the menu values, the one-level undo, and the mesh animation (shape
// keys tied to the meshes' global keys, going to a frame, the auto mesh, copy and paste).
#pragma once

#include <cstdint>

#include "base/numeric_record.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "desktop/desktop.h"
#include "shell/viewer.h"
#include "warp/mesh/mesh.h"

// The six meshes by index, which is also the current-mesh number of the menu.
enum : int32_t {
  MorfFrontSrc = 0,  // every other mesh is locked to it
  MorfFrontDst = 1,
  MorfBackSrc = 2,
  MorfBackDst = 3,
  MorfAuto = 4,  // blended from two source meshes; has no "shapes" channel in the tree
  MorfCopy = 5,  // the copy buffer; its channel group lies outside the tree
  MorfMeshCount = 6,
};

// One mesh's channel group: the group, then its channels in tree order.
struct MorfMeshChannels {
  ChannelStruct* Group;
  ChannelStruct* Shapes;  // value 0..1000: the fractional global key the mesh is shown at
  ChannelStruct* Rotation;
  ChannelStruct* Translate;
  ChannelStruct* TranslateX;
  ChannelStruct* TranslateY;
  ChannelStruct* Scale;  // percent
  ChannelStruct* ScaleX;
  ChannelStruct* ScaleY;
  ChannelStruct* Axis;  // pivot of scale and rotation relative to the frame centre
  ChannelStruct* AxisX;
  ChannelStruct* AxisY;
};

struct MorfAnimation {
  ChannelStruct* Root;  // "Warper"
  MorfMeshChannels Mesh[MorfMeshCount];
  ChannelStruct* Interpolate;  // client data: the "MorfSrcInterp" field
  ChannelStruct* Dissolve;     // client data: the "MorfDissolve" field
};

// Booleans are 32-bit 0 or 1; colours packed 0xAABBGGRR.
struct MorfRecord {
  int32_t SubMenuMode;
  int32_t CompOp;
  int32_t DisplayMode;  // 0 front, 1 back, 2 matte, 3 result, 4 meshes only, 5 front over CompColor
  int32_t ClipSelect;   // 0 front, 1 front and back, 2 front and matte, 3 all three
  int32_t MapFrontSrc, MapFrontDst, MapBackSrc, MapBackDst;
  int32_t FrontSlip, BackSlip, MatteSlip;
  int32_t FrontLayerMode, BackLayerMode, MatteLayerMode;
  int32_t FieldMode;
  int32_t FieldInteract;
  int32_t ZAnim;
  int32_t TextureRepeat, TextureRender, TextureInteract;
  float TexturePrecision;
  int32_t TextureValid[4];
  int32_t PlayLock;
  int32_t UseDissolveCurves;
  int32_t Resolution;
  int32_t Samples;
  float KernelWidth;
  int32_t MeshMode;  // 0 move, 2 add, 3 delete, 4 select, 5 break, 6 auto, 100 subdivide, 101 split
  MeshMesh* Meshes[MorfMeshCount];
  int32_t ShowMesh[MorfMeshCount];
  int32_t GroupSelect[MorfMeshCount];
  MeshVertex* SelectedVertex[MorfMeshCount];
  int32_t CurrentMesh;
  uint32_t CompColor;
  ChannelEditorStruct* ChannelEditor;
  int32_t CopyValid;
  float CopyValues[7];  // rotation, translate x, y, scale x, y, axis x, y
  int32_t InterpType, ExtrapType;
  int32_t UpdateMode;
  int32_t AutoKeyMode;
  MorfAnimation Anim;
  int32_t ChannelEditMode;
  int32_t NewSelection;
  int32_t MoveMode;  // 0 translate, 1 scale, 2 rotate
  float MoveCentre[2];
  int32_t PropRadiusOn;
  float PropRadius;
  float PropCentre[2];  // follows MoveCentre (set with the menu values)
  int32_t SetupFrameWidth, SetupFrameHeight;
};

// ---- Module statics ----
extern MorfRecord* MorfMain;     // created by the first selection
extern MorfRecord* MorfCurrent;  // the record every handler works on
extern MorfRecord* MorfUndoA;
extern MorfRecord* MorfUndoB;
extern ClipSet MorfClipSet[4];      // the selection each input mode last used
extern int16_t MorfSelectionCode;   // of the last selection; -1 after a "Same"
extern Viewer* MorfViewer;
extern int32_t MorfTextureCapable;
extern int32_t MorfSecondField;
// The image buffers, taken from the shared work buffers on every entry.
extern uint8_t *MorfFront, *MorfBack, *MorfMatte, *MorfResult, *MorfView;
extern uint8_t *MorfWorkF, *MorfWorkG, *MorfWorkH, *MorfWorkJ, *MorfWorkL, *MorfWorkM;
// The channel editor's canvases are laid out again at their next drawing.
extern int32_t MorfChCanvasSetUp;

// Five pick markers drawn over the current mesh, in its coordinates.
struct MorfMarker {
  int32_t Active;
  uint32_t Colour;
  float X, Y;
};
extern MorfMarker MorfMarkers[5];

// The desktop picks, replaceable by tests.
extern ClipSet* (*MorfPickInputs)(int16_t* mask, int16_t flags);
extern ClipSet* (*MorfPickDestination)(int16_t mask, int16_t flags);

// ---- The values the menu items show and edit ----
extern int32_t MorfClipSelectValue, MorfSubMenuValue, MorfDisplayValue;
extern NumericRecord MorfFrontSlipNumeric, MorfBackSlipNumeric, MorfMatteSlipNumeric;
extern int32_t MorfFrontLayerValue, MorfBackLayerValue, MorfMatteLayerValue;
extern int32_t MorfFieldsValue, MorfFieldsInteractValue;
extern int32_t MorfTextureRepeatValue, MorfTextureRenderValue, MorfTextureInteractValue;
extern int32_t MorfZAnimValue;
extern NumericRecord MorfTexturePrecisionNumeric, MorfTextureXResNumeric, MorfTextureYResNumeric;
extern uint32_t MorfCompColorValue;
extern int32_t MorfMapValue[4];  // front source, front destination, back source, back destination
extern int32_t MorfPlayLockValue;
extern int32_t MorfCurrentMeshValue;
extern NumericRecord MorfResolutionNumeric, MorfSamplesNumeric, MorfKernelWidthNumeric;
extern int32_t MorfMoveModeValue;
extern NumericRecord MorfPropRadiusNumeric;
extern int32_t MorfPropRadiusOnValue, MorfUseDissolveCurvesValue;
extern NumericRecord MorfDissolveNumeric, MorfSrcInterpNumeric;
extern int32_t MorfShowValue[MorfMeshCount];
extern int32_t MorfMeshModeValue;
extern int32_t MorfInterpTypeValue, MorfExtrapTypeValue, MorfUpdateValue, MorfAutoKeyValue;
extern NumericRecord MorfFrameNumeric, MorfFramesNumeric;
extern int32_t MorfChModeValue;
extern NumericRecord MorfPositionXNumeric, MorfPositionYNumeric, MorfPositionZNumeric;

// ---- State and set-up ----
// A record with its channel editor, tree and six locked meshes; null, with nothing kept, when
// memory is short.
MorfRecord* MorfOpen();
// Frees a record with its meshes, channels and editor and clears the reference.
void MorfClose(MorfRecord** record);
void MorfClear(MorfRecord* record);
void MorfSetDefaults(MorfRecord* record);
// The six meshes made, coloured and locked to mesh 0: false, with none kept, when memory is short.
bool MorfCreateMeshes(MorfRecord* record);
void MorfUpdateMenus();
void MorfBackup();
void MorfUndo();
void MorfApplyClipSelect();
void MorfClipSelectChanged();
void MorfSelectInputs();
void MorfSameInputs();
void MorfEnter();
void MorfLeave();
void MorfResetAllAsk();
void MorfResetAllConfirmed();
// The channel defaults: every "scale" leaf at 100 without keys, and the two ramps.
void MorfChannelDefaults(MorfRecord* record);
// "interpolate" or "dissolve": 0 at frame 1, 100 at the last frame, clipped to 0..100, valued
// at the current frame.
void MorfResetRamp(ChannelStruct* channel);

// The channel editor's mode for a menu edit mode.
int32_t MorfEditorMode(int32_t menuMode);
// The mesh colours that tell the current mesh from the others.
void MorfSetMeshColours();
void MorfClearMarkers();
void MorfClearOverlay();
void MorfDeselectAll();
// Forgets the selected vertex of every mesh where that vertex has been deleted.
void MorfDropRetiredSelection();
// The cursor glyph of the channel editor's edit mode: the viewer's ghost function.
void MorfChCursor();
// Update callback of every "Warper" channel.
void MorfChannelUpdate(ChannelStruct* channel, float frame);

// ---- Mesh animation ----
// The mesh (0..5) whose "shapes" channel this is, or -1.
int32_t MorfShapesMesh(const ChannelStruct* channel);
// 1 when a shape key was set or recorded again at "MorfFrame"; 0 for another channel, or when
// memory for the keys is short (nothing changes).
int32_t MorfSetShapeKey(ChannelStruct* channel);
int32_t MorfRemoveShapeKey(ChannelStruct* channel);
void MorfClearShapeKeys(ChannelStruct* top, int32_t selectedOnly);
void MorfGotoFrame(float frame);
void MorfUpdateAutoMesh();
void MorfMeshCopy();
void MorfMeshPaste();

// ---- Textures and inputs (warp/morf_texture.h, warp/morf_frames.h) ----
// The texture definitions and their cache afresh, at the size the texture items give.
void MorfTexReset();
// The pictures the settings need at the current frame, read where they changed.
void MorfLoadInputs();

// ---- The position fields and the channel editor item (warp/morf_edit.h) ----
// The three position fields from the current mesh's selected vertex, redrawn when asked.
void MorfRefreshPosition(int32_t redraw);
// Redraws the channel editor item (MenuUpdate of its row with the flag).
void MorfRedrawChannelEditorItem(int32_t flag = 1);
