// The editor record, its settings, its five views and cameras, and the channels that animate
// the perspective camera.
#include "scene/coEditor.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <new>

#include "channels/chCanvas.h"
#include "channels/vector.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "scene/coDatabase.h"
#include "scene/coEditorDraw.h"
#include "scene/coEditorManip.h"
#include "scene/coNode.h"

namespace {

// Width over height of the view, shared by all editors. The cameras take it when they are
// allocated or refitted, so a new ratio has no effect on an existing editor until its next
// CoEditorSetViewport.
float AspectRatio = 1.0f;
int16_t DottedLineStyle = 0;

// The curve editor's mode for each edit mode; edit modes outside the table take mode 0.
constexpr int32_t ChannelEditorModes[CoEditorModeCount] = {
    CeModeSelect, CeModeMove, CeModeAddKey, CeModeDelete, CeModeMoveCurve, CeModeMove,
    CeModeMove,   CeModeMove, CeModeMove,   CeModePan,    CeModeZoom,      CeModeMove,
    CeModeMove,   CeModeMove,
};

// Smallest change of a camera value that is written back into its channel.
constexpr float StoreTolerance = 0.0001f;

ChCameraStruct* Perspective(CoEditor* e) { return e->cameras[CoEditorViewPerspective]; }

// The channel a camera attribute code writes, or null.
ChannelStruct* ChannelOfCode(CoEditor* e, int32_t code) {
  // Position and interest codes resolve to a single leaf of their vector, so one axis can be set
  // or keyed without touching the other two.
  switch (code) {
    case CoEditorCameraPositionX: return ChVectorGetX(e->position);
    case CoEditorCameraPositionY: return ChVectorGetY(e->position);
    case CoEditorCameraPositionZ: return ChVectorGetZ(e->position);
    case CoEditorCameraInterestX: return ChVectorGetX(e->interest);
    case CoEditorCameraInterestY: return ChVectorGetY(e->interest);
    case CoEditorCameraInterestZ: return ChVectorGetZ(e->interest);
    case CoEditorCameraRoll: return e->roll;
    case CoEditorCameraFov: return e->fov;
    case CoEditorCameraNear: return e->nearChannel;
    case CoEditorCameraFar: return e->farChannel;
    default: return nullptr;
  }
}

// Half the orthographic window, in viewport pixels. The width comes from the aspect ratio and not
// from the viewport's own left and right edges: bottom 0, top 1000 and ratio 1.25 give a half
// height of 500 and a half width of 625.
void HalfSizes(const CoEditor* e, float* halfWidth, float* halfHeight) {
  *halfHeight = float(e->vpTop - e->vpBottom) * 0.5f;
  *halfWidth = *halfHeight * AspectRatio;
}

// The schematic camera looks at the XY plane in pixel units of the viewport.
void CoEditorSchematicCamera(CoEditor* e) {
  ChCameraStruct* cam = e->cameras[CoEditorViewSchematic];
  // The viewport edges are inclusive, hence the + 1: left 0 and right 1279 make a width of 1280
  // and a window from -640 to 640, one unit to a pixel.
  const float width = float(e->vpRight - e->vpLeft + 1);
  const float height = float(e->vpTop - e->vpBottom + 1);
  ChCameraSetOrtho(cam, 0, -width / 2, width / 2, -height / 2, height / 2, 1.0f, 10000.0f);
  // With the eye at z 5000 and clipping planes at 1 and 10000, the XY plane lies in the middle of
  // the visible depth.
  ChCameraSetPosition(cam, 0, 0, 5000);
  ChCameraSetPointOfInterest(cam, 0, 0, 0);
}

// Eyes of the orthographic views 1 to 3; their ortho type is the view number less one.
constexpr float OrthoEyes[3][3] = {{0, 0, 5000}, {5000, 0, 0}, {0, 5000, 0}};

// Needs the viewport fields set beforehand. On failure the cameras made so far stay in the array,
// and the caller frees them by disposing the whole editor.
bool CoEditorCamerasAllocate(CoEditor* e) {
  float w, h;
  HalfSizes(e, &w, &h);
  for (int32_t view = 0; view < CoEditorViewCount; ++view) {
    ChCameraStruct* cam = ChCameraAllocate();
    if (!cam) return false;
    // Stored before it is set up, since CoEditorSchematicCamera fetches the camera from the array
    // and a later failure must find it there to free it.
    e->cameras[view] = cam;
    ChCameraSetViewport(cam, e->vpLeft, e->vpRight, e->vpBottom, e->vpTop);
    if (view == CoEditorViewPerspective) {
      ChCameraSetPerspective(cam, 40.0f, AspectRatio, 1.0f, 10000.0f);
      ChCameraSetPosition(cam, 0, 0, 1000);
      ChCameraSetPointOfInterest(cam, 0, 0, 0);
    } else if (view == CoEditorViewSchematic) {
      CoEditorSchematicCamera(e);
    } else {
      // View 2, for example, reads row 1: its eye is at (5000, 0, 0) and its ortho type is 1.
      const float* eye = OrthoEyes[view - 1];
      ChCameraSetOrtho(cam, view - 1, -w, w, -h, h, 1.0f, 10000.0f);
      ChCameraSetPosition(cam, eye[0], eye[1], eye[2]);
      ChCameraSetPointOfInterest(cam, 0, 0, 0);
      ChCameraZoom(cam, 2.0f);
    }
    const MathVector origin = {0, 0, 0};
    ChCameraSetAutoWorkingPlane(cam, &origin, 0);
  }
  return true;
}

// Refits every camera to the viewport: the perspective camera keeps its fov and clipping
// planes, the orthographic views return to their unzoomed window, the schematic is set up anew.
void CoEditorCamerasUpdate(CoEditor* e) {
  float w, h;
  HalfSizes(e, &w, &h);
  for (int32_t view = 0; view < CoEditorViewCount; ++view) {
    ChCameraStruct* cam = e->cameras[view];
    if (!cam) continue;
    ChCameraSetViewport(cam, e->vpLeft, e->vpRight, e->vpBottom, e->vpTop);
    if (view == CoEditorViewPerspective) {
      ChCameraSetPerspective(cam, cam->fov, AspectRatio, cam->nearClip, cam->farClip);
    } else if (view == CoEditorViewSchematic) {
      CoEditorSchematicCamera(e);
    } else {
      ChCameraSetOrtho(cam, cam->orthoType, -w, w, -h, h, 1.0f, 10000.0f);
    }
  }
}

// A default inside the leaf's clipping range, so that a reset never leaves a channel (and the
// camera it drives) at a value the channel itself refuses, such as a near plane at 0.
float ClippedDefault(ChannelStruct* leaf, float value) {
  float lo, hi;
  // A leaf without clipping takes the value unchanged. With the limits set in
  // CoEditorCameraAllocate, a near plane of 0 becomes 0.001 and a fov of 200 becomes 179.5.
  if (!ChGetValueClipping(leaf, &lo, &hi)) return value;
  return value < lo ? lo : value > hi ? hi : value;
}

// Creates the group "camera" with position, interest, roll, fov, near and far under the
// parent channel, and lets the perspective camera follow it.
void CoEditorCameraAllocate(CoEditor* e, ChannelStruct* parent) {
  // All or nothing: the seven channels are created first, and the editor's fields are filled only
  // once none of them is null.
  ChannelStruct* group = ChAllocate("camera");
  ChannelStruct* children[6] = {ChVectorAllocate("position"), ChVectorAllocate("interest"),
                                ChAllocate("roll"), ChAllocate("fov"), ChAllocate("near"),
                                ChAllocate("far")};
  bool complete = group != nullptr;
  for (ChannelStruct*& child : children) {
    if (!child) complete = false;
  }
  if (!complete) {
    // The children do not hang under the group yet, so disposing the group would not reach them
    // and they are disposed one by one.
    for (ChannelStruct*& child : children) ChDispose(&child);
    ChDispose(&group);
    return;
  }
  for (ChannelStruct* child : children) ChSetFather(child, group);
  // These fields must be filled before the update callback is installed and called below, because
  // CoEditorCameraUpdate reads the position, interest, roll, fov, near and far channels through
  // them.
  e->cameraChannel = group;
  e->position = children[0];
  e->interest = children[1];
  e->roll = children[2];
  e->fov = children[3];
  e->nearChannel = children[4];
  e->farChannel = children[5];
  // Position and interest start where the perspective camera was set up; with the leaf
  // default 0 for both, the camera would be put with its eye on its point of interest.
  const ChCameraStruct* cam = Perspective(e);
  // This is why the cameras must exist before the camera channels: the values are read from the
  // perspective camera.
  const float eye[3] = {cam->eye.x, cam->eye.y, cam->eye.z};
  const float interest[3] = {cam->interest.x, cam->interest.y, cam->interest.z};
  ChVectorSetDefaultValue(e->position, eye);
  ChVectorSetDefaultValue(e->interest, interest);
  ChSetDefaultValue(e->fov, 40.0f);
  ChSetDefaultValue(e->roll, 0.0f);
  ChSetDefaultValue(e->nearChannel, 1.0f);
  ChSetDefaultValue(e->farChannel, 10000.0f);
  ChSetValueClipping(e->fov, 1, 0.5f, 179.5f);
  ChSetValueClipping(e->nearChannel, 1, 0.001f, FLT_MAX);
  // The lower limit for far lies above the one for near, so the two planes still differ when both
  // channels are at their minimum.
  ChSetValueClipping(e->farChannel, 1, 0.002f, FLT_MAX);
  ChResetToDefault(group);
  ChSetCollapsedRec(group, 1);
  ChSetFather(group, parent);
  // The editor goes along as client data, which CoEditorCameraUpdate casts back. Defaults and
  // clipping are already in place, so the call that follows brings the camera into line with
  // finished channels at frame 0.
  ChSetUpdateCallbackRec(group, CoEditorCameraUpdate, e);
  ChCallUpdateCallback(group, 0.0f);
}

void CoEditorChannelEditorSetup(CoEditor* e, ChannelStruct* rootGroup) {
  ChannelEditorStruct* ce = e->channelEditor;
  CeSetPrefFlag(ce, CeFlagEmptyPan, 1);
  CeSetEditMode(ce, CeModeMove);
  CeInitTrackDisplay(ce, 20, 18);
  CcSetXGridStep(CeGetTrackCanvas(ce), 1.0f);
  CcSetYGridStep(CeGetTrackCanvas(ce), 0.0f);
  // Without a root group there is nothing for the camera channels to hang under, so none are made
  // and the rest of the set-up goes on.
  if (rootGroup) {
    CeAddChannel(ce, rootGroup);
    CeSetTopLevelChannel(ce, rootGroup);
    CoEditorCameraAllocate(e, rootGroup);
  }
  // The editor pointer handed over here is also the one CoEditorValueDrag gets from
  // CeGetClientData; the value callback below is installed without any of its own.
  CeSetExposeCallback(ce, CoEditorChannelExposeCallback, e);
  CeSetValueUpdateCallback(ce, CoEditorValueDrag);
  // Comes last so that the camera channels are already in the tree when the backup is made.
  CeBackupChannel(ce);
}

}  // namespace

// Builds in order of need: the viewport before the cameras that fit it, the cameras before the
// channels that take their defaults from the perspective one. A failing step hands the half-built
// editor to CoEditorDispose, which also sets e to null; this depends on the pointers not yet
// filled being null from construction.
CoEditor* CoEditorAllocate() {
  CoEditor* e = new (std::nothrow) CoEditor;
  if (!e) return nullptr;
  e->database = CoDatabaseAllocate();
  if (!e->database) {
    CoEditorDispose(&e);
    return nullptr;
  }
  e->vpLeft = 0;
  // The screen size in pixels less one, because the edge is inclusive: 1280 pixels run from 0 to
  // 1279.
  e->vpRight = int16_t(getgdesc(GD_XPMAX) - 1);
  e->vpBottom = 0;
  e->vpTop = int16_t(getgdesc(GD_YPMAX) - 1);
  if (!CoEditorCamerasAllocate(e)) {
    CoEditorDispose(&e);
    return nullptr;
  }
  // Without a curve editor the editor works on, only without camera channels.
  e->channelEditor = CeAllocate();
  if (e->channelEditor) {
    CoEditorChannelEditorSetup(e, CoNodeGetChannel(CoDatabaseGetRoot(e->database)));
  }
  e->trackball = ChTrackballAllocate();
  if (!e->trackball) {
    CoEditorDispose(&e);
    return nullptr;
  }
  ChTrackballSetAppData(e->trackball, e);
  ChTrackballSetExposeCallback(e->trackball, CoEditorTrackballExpose);
  return e;
}

// Clears the caller's pointer as well, so a second call with the same variable does nothing.
void CoEditorDispose(CoEditor** editor) {
  if (!editor || !*editor) return;
  CoEditor* e = *editor;
  for (ChCameraStruct*& cam : e->cameras) ChCameraDispose(&cam);
  ChTrackballDispose(&e->trackball);
  // The database goes before the curve editor: the root node's channel group, with the camera
  // channels below it, hangs under the curve editor's tree and unhooks itself from it.
  CoDatabaseDispose(&e->database);
  CeDispose(&e->channelEditor);
  delete e;
  *editor = nullptr;
}

void CoEditorSetAspectRatio(float ratio) { AspectRatio = ratio; }
float CoEditorGetAspectRatio() { return AspectRatio; }
void CoEditorSetDottedLineStyle(int16_t style) { DottedLineStyle = style; }
int16_t CoEditorGetDottedLineStyle() { return DottedLineStyle; }

// Replaces the client data too, even with null; it is the same field CoEditorSetClientData writes.
// The callback itself receives the editor and can fetch the data with CoEditorGetClientData.
void CoEditorSetExposeCallback(CoEditor* e, CoEditorExposeCallback callback, void* clientData) {
  if (!e) return;
  e->exposeCallback = callback;
  e->clientData = clientData;
}

void CoEditorCallExposeCallback(CoEditor* e, int32_t interactive, int32_t swap) {
  if (!e) return;
  if (e->exposeCallback) {
    e->exposeCallback(e, interactive, swap);
  } else {
    CoEditorDraw(e, 2, swap);  // no owner to redraw the view: draw it solid here
  }
}

void CoEditorSetClientData(CoEditor* e, void* clientData) {
  if (e) e->clientData = clientData;
}

void* CoEditorGetClientData(CoEditor* e) { return e ? e->clientData : nullptr; }

void CoEditorSetHierarchyCallback(CoEditor* e, CoEditorHierarchyCallback callback) {
  if (e) e->hierarchyCallback = callback;
}

// Without a callback the answer is 1, so an editor with no owner to ask agrees to the change; a
// null editor answers 0.
int32_t CoEditorCallHierarchyCallback(CoEditor* e, CoNode* parent, CoNode* child, int32_t cut) {
  if (!e) return 0;
  if (!e->hierarchyCallback) return 1;
  return e->hierarchyCallback(e, parent, child, cut);
}

CoDatabase* CoEditorGetDatabase(CoEditor* e) { return e ? e->database : nullptr; }

CoNode* CoEditorGetRoot(CoEditor* e) { return e ? CoDatabaseGetRoot(e->database) : nullptr; }

void CoEditorSetViewport(CoEditor* e, int16_t left, int16_t right, int16_t bottom, int16_t top) {
  if (!e) return;
  e->vpLeft = left;
  e->vpRight = right;
  e->vpBottom = bottom;
  e->vpTop = top;
  // The refit also picks up the current aspect ratio, so a ratio meant for this viewport has to be
  // set before this call.
  CoEditorCamerasUpdate(e);
}

void CoEditorGetViewport(CoEditor* e, int16_t* left, int16_t* right, int16_t* bottom,
                         int16_t* top) {
  // With a null editor the caller's variables are left as they were; otherwise an edge that is not
  // wanted may be passed as null.
  if (!e) return;
  if (left) *left = e->vpLeft;
  if (right) *right = e->vpRight;
  if (bottom) *bottom = e->vpBottom;
  if (top) *top = e->vpTop;
}

ChannelEditorStruct* CoEditorGetChannelEditor(CoEditor* e) {
  return e ? e->channelEditor : nullptr;
}

// A mode outside the table, such as -1, is still stored and returned by CoEditorGetEditMode, while
// the curve editor falls back to CeModeMove.
void CoEditorSetEditMode(CoEditor* e, int32_t mode) {
  if (!e) return;
  e->editMode = mode;
  const bool listed = mode >= 0 && mode < CoEditorModeCount;
  CeSetEditMode(e->channelEditor, listed ? ChannelEditorModes[mode] : CeModeMove);
}

// A null editor gives CoEditorModeCount, one past the last table entry, which cannot be mistaken
// for a listed mode.
int32_t CoEditorGetEditMode(CoEditor* e) { return e ? e->editMode : CoEditorModeCount; }

// While on, camera changes and value drags are written as keys; while off, they change the
// channel's value without keying it.
void CoEditorSetAutoKey(CoEditor* e, int32_t on) {
  if (e) e->autoKey = on;
}

// The editor keeps its own copy because the curve editor may be absent. A frame change made in the
// curve editor comes back through CoEditorChannelExposeCallback.
void CoEditorSetCurrentFrame(CoEditor* e, float frame) {
  if (!e) return;
  e->currentFrame = frame;
  CeSetCurrentFrame(e->channelEditor, frame);
}

float CoEditorGetCurrentFrame(CoEditor* e) { return e ? e->currentFrame : 0.0f; }

// The schematic flag and the database's camera are changed together, because drawing and picking
// test the flag first and use the camera only when it is 0. CoEditorAllocate does not call this,
// so an owner chooses a view before drawing. A view out of range leaves the present one in place.
void CoEditorSetCamera(CoEditor* e, int32_t view) {
  if (!e || view < 0 || view >= CoEditorViewCount) return;
  e->view = view;
  CoDatabaseSetSchematic(e->database, view == CoEditorViewSchematic ? 1 : 0);
  CoDatabaseSetCamera(e->database, e->cameras[view]);
}

ChCameraStruct* CoEditorGetCamera(CoEditor* e, int32_t view) {
  if (!e || view < 0 || view >= CoEditorViewCount) return nullptr;
  return e->cameras[view];
}

ChCameraStruct* CoEditorGetCurrentCamera(CoEditor* e) {
  return e ? CoEditorGetCamera(e, e->view) : nullptr;
}

void CoEditorSetGrid(CoEditor* e, int32_t mode, int32_t size, int32_t step) {
  if (!e) return;
  e->gridMode = mode;
  e->gridSize = size;
  e->gridStep = step;
}

void CoEditorSetCameraPlane(CoEditor* e, int32_t plane) {
  if (e) e->cameraPlane = plane;
}

void CoEditorSetSnapMode(CoEditor* e, int32_t mode, float step) {
  if (!e) return;
  e->snapMode = mode;
  e->snapStep = step;
}

void CoEditorSetIcons(CoEditor* e, int32_t on) {
  if (e) e->icons = on;
}

ChannelStruct* CoEditorCameraGetChannel(CoEditor* e) { return e ? e->cameraChannel : nullptr; }

void CoEditorCameraSetAttribute(CoEditor* e, int32_t code, float value, int32_t key) {
  if (!e || !Perspective(e)) return;
  // The camera is set directly first, so a code that has no channel still takes effect.
  ChCameraSetAttribute(Perspective(e), code, value);
  ChannelStruct* channel = ChannelOfCode(e, code);
  if (!channel) return;
  ChSetValue(channel, value);
  // A key needs both the caller's request and auto-key.
  if (key && e->autoKey) ChKey(channel, e->currentFrame, 1);
  // The callback sends all the channel values to the camera again, so after this the camera shows
  // what the channels hold and not merely the value passed in.
  ChCallUpdateCallback(channel, e->currentFrame);
}

float CoEditorCameraGetAttribute(CoEditor* e, int32_t code) {
  return e ? ChCameraGetAttribute(Perspective(e), code) : 0.0f;
}

void CoEditorCameraReset(CoEditor* e, float distance, float fov, float nearValue,
                         float farValue) {
  if (!e || !e->cameraChannel) return;
  ChannelStruct* group = e->cameraChannel;
  ChClear(group);
  ChSetInterpType(group, ChInterpHermite);
  ChSetExtrapType(group, ChExtrapConstant);
  // Only the z default of the eye changes; x, y and the interest keep the defaults taken at
  // set-up. A distance of 500 therefore puts the eye at (0, 0, 500), looking at the origin.
  ChSetDefaultValue(ChVectorGetZ(e->position), distance);
  ChSetDefaultValue(e->fov, ClippedDefault(e->fov, fov));
  ChSetDefaultValue(e->nearChannel, ClippedDefault(e->nearChannel, nearValue));
  ChSetDefaultValue(e->farChannel, ClippedDefault(e->farChannel, farValue));
  ChResetToDefault(group);
  ChSetCollapsedRec(group, 1);
  ChCallUpdateCallback(group, 0.0f);
}

void CoEditorCameraUpdate(ChannelStruct* channel, float frame) {
  // The callback is installed on the group and everything below it; calls for a group are dropped
  // and the leaves do the work.
  if (!channel || ChIsGroup(channel)) return;
  CoEditor* e = static_cast<CoEditor*>(ChGetClientData(channel));
  if (!e || !Perspective(e)) return;
  // Only the channel that called is evaluated at the frame. The others contribute the current
  // values they already hold, and the whole camera is written afresh from them.
  ChUpdateMotion(channel, frame);
  ChCameraStruct* cam = Perspective(e);
  float eye[3] = {0, 0, 0}, interest[3] = {0, 0, 0};
  ChVectorGetCurrentValue(e->position, eye);
  ChVectorGetCurrentValue(e->interest, interest);
  for (int32_t i = 0; i < 3; ++i) {
    // Adding i to the X code relies on the X, Y and Z codes being consecutive, for the position
    // and the interest alike.
    ChCameraSetAttribute(cam, CoEditorCameraPositionX + i, eye[i]);
    ChCameraSetAttribute(cam, CoEditorCameraInterestX + i, interest[i]);
  }
  ChCameraSetAttribute(cam, CoEditorCameraRoll, ChGetCurrentValue(e->roll));
  ChCameraSetAttribute(cam, CoEditorCameraFov, ChGetCurrentValue(e->fov));
  ChCameraSetAttribute(cam, CoEditorCameraNear, ChGetCurrentValue(e->nearChannel));
  ChCameraSetAttribute(cam, CoEditorCameraFar, ChGetCurrentValue(e->farChannel));
}

// The way back from CoEditorCameraUpdate: writes a camera that was moved directly into its
// channels. No update callback is called here, as the camera already holds the values. Cameras of
// the other views have no channels and are ignored.
void CoEditorCameraStore(CoEditor* e, ChCameraStruct* camera) {
  if (!e || !camera || camera != Perspective(e) || !e->cameraChannel) return;
  struct VectorPair {
    ChannelStruct* vector;
    int32_t firstCode;
  };
  for (const VectorPair& pair : {VectorPair{e->position, CoEditorCameraPositionX},
                                 VectorPair{e->interest, CoEditorCameraInterestX}}) {
    float values[3] = {0, 0, 0}, target[3];
    ChVectorGetCurrentValue(pair.vector, values);
    bool differs = false;
    // The loop runs through all three axes even after a difference is found, because target must
    // be complete: the vector is stored and keyed as a whole. A shift of 0.00005 on one axis is
    // ignored, one of 0.0002 stores all three.
    for (int32_t i = 0; i < 3; ++i) {
      target[i] = ChCameraGetAttribute(camera, pair.firstCode + i);
      if (std::fabs(values[i] - target[i]) >= StoreTolerance) differs = true;
    }
    if (!differs) continue;
    ChVectorSetValue(pair.vector, target);
    if (e->autoKey) ChKey(pair.vector, e->currentFrame, 1);
  }
  // These four are compared and keyed separately, so changing the fov adds no key to the roll.
  for (int32_t code : {CoEditorCameraRoll, CoEditorCameraFov, CoEditorCameraNear,
                       CoEditorCameraFar}) {
    ChannelStruct* channel = ChannelOfCode(e, code);
    const float target = ChCameraGetAttribute(camera, code);
    if (std::fabs(ChGetCurrentValue(channel) - target) < StoreTolerance) continue;
    ChSetValue(channel, target);
    if (e->autoKey) ChKey(channel, e->currentFrame, 1);
  }
}

void CoEditorChannelExposeCallback(ChannelEditorStruct* ce, int32_t show, int32_t valuesChanged) {
  CoEditor* e = static_cast<CoEditor*>(CeGetClientData(ce));
  if (!e) return;
  // Taken over before the redraw, so the owner's callback already sees the new frame. The field is
  // written directly, since the frame came from the curve editor and need not be sent back.
  e->currentFrame = CeGetCurrentFrame(ce);
  // The two arguments change places: valuesChanged becomes interactive, and show becomes swap.
  CoEditorCallExposeCallback(e, valuesChanged, show);
}

// A variable and not a direct call, so that the pause can be replaced by another function of the
// same type.
long (*CoEditorNap)(long ticks) = sginap;

void CoEditorValueDrag(ChannelEditorStruct* ce) {
  ChannelStruct* channel = CeGetCurrentChannel(ce);
  CoEditor* e = static_cast<CoEditor*>(CeGetClientData(ce));
  // A group has no value of its own: dragging it would set every leaf below it to the drag
  // offset from zero, so only leaves are dragged.
  if (!e || !channel || ChIsGroup(channel)) return;
  // The pause comes before the starting pointer position is read, so movement during it does not
  // count towards the drag.
  CoEditorNap(25);
  // Held for the whole drag, because an expose callback run inside the loop can change the
  // editor's current frame.
  const float frame = e->currentFrame;
  float value = ChGetCurrentValue(channel);
  int16_t x = 0, y = 0;
  CeGetPointer(ce, &x, &y);
  int16_t lastX = x;
  bool first = true;
  do {
    const bool moved = CeGetPointer(ce, &x, &y) != 0;
    // In a do loop, continue jumps to the condition, so CeDragGoesOn is still asked while the
    // pointer rests. The first pass goes through even without movement, so the value is set and
    // shown once at the start.
    if (!moved && !first) continue;
    first = false;
    // One unit per pixel, summed locally and not read back from the channel: from 2.0, moving x
    // from 100 to 103 and then to 101 gives 5.0 and then 3.0.
    value += float(x - lastX);
    lastX = x;
    ChSetValue(channel, value);
    if (e->autoKey) {
      CeChannelSetKey(ce, channel);
    } else {
      ChCallUpdateCallback(channel, frame);
    }
    // Redraws on each step that gets this far, so the view follows the pointer during the drag.
    CoEditorCallExposeCallback(e, 1, 1);
  } while (CeDragGoesOn(ce));
}

void CoEditorBackup(CoEditor* e) {
  if (e) CeBackupChannel(e->channelEditor);
}
