// The distort module: the front clip's frames bent between one or two drawn outlines through
// one keyed warp map. Here: the module's state and buffers, the outline record and its
// geometry, start-up, entering and leaving, the drawing of the warped image and of the
// outlines in the pop-up planes, the front-frame loader and the menu table.
#pragma once

#include <cstdint>

#include "base/numeric_record.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "desktop/desktop.h"
#include "warp/warp_map.h"

// ---- Outlines ----
constexpr int32_t DistortLassoPoints = 2000;

struct LassoPointRecord {
  float x, y;
  float weight;  // depth of the point while a weight field is rendered
};

// A closed outline in screen pixels (the last point joins the first), with a move handle, a
// size-and-turn handle and its centre. Copied whole, all slots included.
struct LassoShape {
  float Handle1[2];
  float Handle2[2];
  float Centre[2];
  float CentreWeight;
  void (*Handle1Op)(LassoShape* shape, float x, float y);
  void (*Handle2Op)(LassoShape* shape, float x, float y);
  int32_t Changed;
  int32_t Count;  // 0: not defined
  LassoPointRecord Points[DistortLassoPoints];
};

void LassoInit(LassoShape* shape);
void LassoPrint(const LassoShape* shape);
void LassoGeoCenter(const LassoShape* shape, float result[2]);
void LassoTranslate(LassoShape* dst, const float offset[2], const LassoShape* src);
void LassoScale(LassoShape* dst, float sx, float sy, const LassoShape* src);
// turn in [-1, 1]: +-135 degrees.
void LassoRotate(LassoShape* dst, float turn, const LassoShape* src);
// Every point moved by (dx, dy) times the screen weight under it (DistortZFMap); points off
// the image keep the destination's values.
void LassoDisplace(LassoShape* dst, float dx, float dy, const LassoShape* src);
void LassoHandleTranslate(LassoShape* shape, float x, float y);
void LassoHandleScale(LassoShape* shape, float x, float y);
void LassoResample(LassoShape* shape, float spacing);
void LassoResampleNumber(LassoShape* shape, int32_t n);
void LassoInsideFrame(LassoShape* shape);
int32_t LassoIntersectSegment(const LassoShape* shape, const float p[2], const float q[2], float result[2]);
void LassoProjectInternal(LassoShape* dst, const LassoShape* src, const LassoShape* target);
void LassoProjectInternal2(LassoShape* dst, const LassoShape* src, const LassoShape* target);
void LassoConvexHull(LassoShape* shape);
void LassoCircle(LassoShape* shape, const float centre[2], float radius);
void LassoSquare(LassoShape* shape, float x1, float y1, float x2, float y2);
int32_t LassoContains(const LassoShape* shape, const float point[2]);
int32_t LassoCrosses(const LassoShape* a, const LassoShape* b);

// ---- Module state ----
extern NumericRecord DistortFrameNumeric;   // current frame, from 1
extern NumericRecord DistortFramesNumeric;  // frames of the animation
extern int32_t DistortLoadedFrame;          // frame whose front picture is loaded; 0 none
extern int32_t DistortSeeChannelsOn;
extern int32_t DistortChannelModeValue, DistortChannelInterpValue, DistortChannelExtrapValue;
extern int32_t DistortEditorFirstShow;
extern int32_t DistortMotionUpdateOn;
extern int32_t DistortTool;         // 0 circle, 1 freehand, 2 rectangle
extern int32_t DistortDefineState;  // 0 draw shape 1, 1 draw shape 2, 2 edit, other: nothing
extern int32_t DistortMode;         // 0 pull, 1 stretch, 2 scale, 3 translate, 4 rotate, 7 none
extern int32_t DistortWeightMode;   // mode of the current weight field; 7 none
extern int32_t DistortPreviewStep;
extern Warp* DistortWarp;
extern int32_t DistortInterpCurve;  // 0 cubic, 1 linear
extern float DistortProp[7];
extern float DistortTev[2];
extern float DistortTextureRange;
extern int32_t DistortSetupPending;
extern float DistortTransformCentre[2];
extern float DistortDragStart[2], DistortDragPoint[2];
// The drag that keys have folded into the base since the weight field was made: the inner
// outline still moves from the shape of that time.
extern float DistortKeyedDrag[2];
extern int32_t DistortInnerIsShape1;
extern ChannelStruct* DistortTimeChannel;
extern ChannelEditorStruct* DistortEditor;
extern int32_t DistortZNear, DistortZFar, DistortZMid;
extern float DistortZRange, DistortZScale;
extern int32_t DistortFrameBytes;
constexpr int32_t DistortTableSize = 722;
extern float DistortSin[DistortTableSize], DistortCos[DistortTableSize];

// The buffers, on the shared work buffers FrameA to FrameI while the module is selected.
extern uint8_t* DistortFront;       // the front frame, 24-bit pixels
extern WarpEntry* DistortMap;       // the warp's current map
extern WarpEntry* DistortMapCopy;   // the base of the current drag
extern uint8_t* DistortResult;      // the warped picture read back, 24-bit pixels
extern float* DistortFMap;          // weight of every map entry
extern uint32_t* DistortZMap;       // depth of the image area read back
extern uint32_t* DistortFront32;    // the front frame as packed colours
extern WarpEntry* DistortMapUndo;   // the map before the last edit
extern float* DistortZFMap;         // weight of every screen pixel of the image area

extern LassoShape DistortShape1, DistortShape2, DistortShape1Undo, DistortShape2Undo;
// Whether the saved shapes hold the outlines before the last edit: a frame change empties
// them, and undo then exchanges the map alone.
extern bool DistortShapeUndoHeld;
extern LassoShape DistortInnerShape, DistortInnerBase, DistortOuterShape, DistortScratchShape;

// The desktop's pick of the front and destination clips, replaceable by tests.
extern ClipSet* (*DistortPickClips)(int16_t mask, int16_t flags);

// ---- Operations ----
void DistortBuildTables();
void DistortSelect();
void DistortEnd();
void DistortNew();
void DistortMakeWarp();
// The map for the frame: its key, or the blend of the keys about it; identity without keys.
// Then the picture is drawn again.
void DistortWarpAtFrame(int32_t frame);
// The tile of the buffer transfers that show the frame area: the whole frame, or, for a frame
// larger than the screen, its bottom-left quarter, whose pixels lie at screen (FrameBufferX +
// i, FrameBufferY + j) like those of a whole frame.
int16_t DistortShownTile();
void DistortSetup(int32_t full);
void DistortDisplay();
void DistortDrawAll(int32_t readBack, int32_t step);
void DistortDrawPreview();
void DistortReadResult();
void DistortDefineTexture();
void DistortCopyMap(void* dst, const void* src);
void DistortPostDisplay();
void DistortClearOverlay();
void DistortDrawShapes();
void DistortDrawShape(const LassoShape* shape, int32_t colourIndex);
// The animation time of a frame: the frame itself, or the timing channel's value there.
float DistortTimeAt(float frame);
// The timing channel's keys (1, 1) and (N, N) when it has none and N is at least 2.
void DistortTimeDefaults();
// 1 when the frame (clamped to the front clip) differs from the one loaded last; the front
// buffer then holds it. The frame store is read only when its frame number changes.
int32_t DistortLoadFrames(int32_t frame);

// ---- Weight fields ----
// A weight is rendered as depth: 0 at DistortZNear, 1 at DistortZFar. A pass clears the depth
// of the frame area to the given depth, draws depth only and reads it back into DistortZMap.
void DistortWeightPassBegin(int32_t clearDepth);
void DistortWeightPassEnd();
// The flat top over A (a triangle from its centre a point) and the ramp of quadrilaterals out
// to B, B's point i belonging to A's point i; each vertex at its point's weight. The
// quadrilateral of points i and j = i + 1 is split on its diagonal from A's i to B's j.
void DistortDrawRamp(const LassoShape* a, const LassoShape* b);
// Weight 1 over A falling to 0 at B.
void DistortWeightsPlain(LassoShape* a, LassoShape* b);
// Weight rising across A towards the press point p; all 0 without a far point.
void DistortWeightsPull(LassoShape* a, LassoShape* b, const float p[2]);
// Signed weight -1 ... 1 across A through its centre; without a far point the bell and all 0.
void DistortWeightsStretch(LassoShape* a, LassoShape* b, const float p[2]);
// DistortZMap into screen weights (DistortZFMap) and then one weight per map entry, that of
// the screen pixel where the base map (DistortMapCopy) draws it; 0 on and beyond the border.
void DistortSampleWeights(float* f);
void DistortSampleSignedWeights(float* f);

// ---- The warp drag ----
// Press, drag and release in the image: the undo copies, the inner and outer outlines, the
// weight field of the mode, the coarse preview while the pen moves, the whole map at release.
void DistortPC_Drag();
// DistortMap rebuilt from its base for the drag so far, while the weight field is the mode's.
void DistortApplyCurrentFMap(int32_t step);
// Each on the entries the step chooses (all below 2, else the step's sample grid) from the
// base and the weights, ending with the border put back at identity. Drag and centre in
// screen pixels; turn in [-1, 1] (+-135 degrees); the weight acts squared in scaling.
void DistortMapTranslate(int32_t step, float dx, float dy);
void DistortMapRotate(int32_t step, float cx, float cy, float turn);
void DistortMapScale(int32_t step, float cx, float cy, float sx, float sy);

// ---- Shape and handle editing ----
// The image item's action, and on hover its ghost: the hover wait, then by DistortDefineState
// an outline drawn, a handle dragged or a warp drag.
void DistortPC();
void DistortPCGhost(int32_t reason);
void DistortPC_Circle(LassoShape* shape);
void DistortPC_Square(LassoShape* shape);
void DistortPC_Freehand(LassoShape* shape);
// 1 when (x, y) lies within 7 pixels of the point in x and in y.
int32_t HandlePick(const float point[2], float x, float y);
// Drags handle 2, or else handle 1, when the pointer is on it: 1 when a handle was taken.
int32_t MoveHandle(LassoShape* shape);
void DistortLasso();
void RemoveLasso1();
void RemoveLasso2();
void Define1();
void Define2();
void ChangeMode();
void PullOn();
void StretchOn();
void ScaleOn();
void TranslateOn();
void RotateOn();
// Exchanges the map and the outlines with the state before the last edit.
void DistortUndo();
// The map back to identity once the user confirms (error 10 without); keys and outlines kept.
void DistortReset();

// ---- Keys, time line and the timing channel ----
void DistortKey();
void DistortUnKey();
// The map from the keys at the timed current frame: cubic (DistortInterpCurve 0) or linear (1).
void Distort_Interp(int32_t step);
void DistortScrubFrame();
// Everything brought to the current frame after it changed, the frame limited to [1, N].
void PostAnimSetup();
void Distort_First();
void Distort_Last();
void Distort_StepBackward();
void Distort_StepForward();
void Distort_PreviousKey();
void Distort_NextKey();
void Distort_Backward();
void Distort_Forward();
void Distort_NC_Frame(int32_t reason);
void Distort_NC_Frames(int32_t reason);
void Distort_TimeLine();
void Distort_DisplayTimeLine();
// Where frame i's mark stands on a time line of the given width: the left edge for one frame.
int32_t DistortTimeLineOffset(int32_t frame, int32_t frames, int16_t width);
void DistortEditorRedraw(ChannelEditorStruct* editor);
void DistortEditorExpose(ChannelEditorStruct* editor, int32_t swap, int32_t valuesChanged);
void DistortTimeUpdate(ChannelStruct* channel, float value);
void DistortChannelEditor();
void DistortChannelEditorDraw();
void DistortChannelEditorGhost(int32_t reason);
// The curve editor's edit mode for an entry of the edit-mode row.
int32_t DistortChannelEditMode(int32_t menuIndex);
void DistortChannelModeChanged();
void DistortChannelInterpChanged();
void DistortChannelExtrapChanged();
void DistortChannelUndoPick();
void DistortChannelFrameAllPick();

// ---- Processing ----
// Renders the frames from the current one to the last into a new destination clip; a full
// frame store ends the run keeping the frames written, then raises its error.
void DistortProcess();
// Appends DistortResult to the destination clip: 0 when the store has no free frame.
int32_t DistortSaveFrame();
