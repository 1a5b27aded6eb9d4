// The composite's channel tree and its description table, evaluating and keying the channels,
// the layer and camera motion paths, and the module's 2D camera.
#include <cfloat>
#include <cstring>

#include "channels/chCanvas.h"
#include "dve/composite.h"
#include "render/render.h"
#include "shell/graphics.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"

// Builds a tree of animated channels from one table, gives the channels their values at a frame
// and aims the 2D camera with the result. CompBuildChannels has to run first, because it fills the
// CompChannel slots that the rest reads. Setting a frame writes interpolated values into the
// channels, then lets a switched-on motion path overwrite x and y; keying goes the other way, into
// the path or the channel. CompCameraSetup reads current values, so it shows whatever the last
// evaluation or edit left there.
ChannelEditorStruct* CompEditor = nullptr;
ChannelStruct* CompRenderValues = nullptr;
ChPathStruct* CompPaths[2] = {};
CompNamedChannels CompChannel{};

namespace {
// Rows without a real limit are clipped to the whole finite range; the low end is -FLT_MAX because
// FLT_MIN is the smallest positive normal float, not the most negative one.
constexpr float Lo = -FLT_MAX, Hi = FLT_MAX;
CompNamedChannels& n = CompChannel;
}  // namespace

// The crop rows' frame-size limits and defaults are set when the tree is built.
CompChannelDesc CompChannelTable[CompChannelRows + 1] = {
    {"camera", &n.camera, nullptr, 0, 0, 0, 0, ' ', nullptr},
    {"translate", &n.cameraTranslate, &n.camera, 0, 0, 0, 0, ' ', nullptr},
    {"x", &n.cameraX, &n.cameraTranslate, 0, Lo, Hi, 1, 'x', &n.cameraY},
    {"y", &n.cameraY, &n.cameraTranslate, 0, Lo, Hi, 1, 'y', &n.cameraX},
    {"speed", &n.cameraSpeed, &n.cameraTranslate, 0, Lo, Hi, 0, ' ', nullptr},
    {"zoom", &n.cameraZoom, &n.camera, 100, 0.1f, 10000, 0.5f, 'X', nullptr},
    {"roll", &n.cameraRoll, &n.camera, 0, Lo, Hi, 0.5f, 'x', nullptr},
    {"object", &n.object, nullptr, 0, 0, 0, 0, ' ', nullptr},
    {"translate", &n.translate, &n.object, 0, 0, 0, 0, ' ', nullptr},
    {"x", &n.x, &n.translate, 0, Lo, Hi, 1, 'x', &n.y},
    {"y", &n.y, &n.translate, 0, Lo, Hi, 1, 'y', &n.x},
    {"speed", &n.speed, &n.translate, 0, Lo, Hi, 0, ' ', nullptr},
    {"rotate", &n.rotate, &n.object, 0, Lo, Hi, 0.5f, 'x', nullptr},
    {"scale", &n.scale, &n.object, 0, 0, 0, 0, ' ', nullptr},
    {"x", &n.scaleX, &n.scale, 100, Lo, Hi, 0.5f, 'x', &n.scaleY},
    {"y", &n.scaleY, &n.scale, 100, Lo, Hi, 0.5f, 'p', &n.scaleX},
    {"offset", &n.offset, &n.object, 0, 0, 0, 0, ' ', nullptr},
    {"x", &n.offsetX, &n.offset, 0, Lo, Hi, 1, 'x', &n.offsetY},
    {"y", &n.offsetY, &n.offset, 0, Lo, Hi, 1, 'y', &n.offsetX},
    {"shear", &n.shear, &n.object, 0, 0, 0, 0, ' ', nullptr},
    {"x", &n.shearX, &n.shear, 0, Lo, Hi, 0.5f, 'x', &n.shearY},
    {"y", &n.shearY, &n.shear, 0, Lo, Hi, 0.5f, 'p', &n.shearX},
    {"transparency", &n.transparency, &n.object, 0, 0, 100, 0.5f, 'x', nullptr},
    {"blur", &n.blur, &n.object, 0, 0, 200, 1, 'x', nullptr},
    {"shadow", &n.shadow, &n.object, 0, 0, 0, 0, ' ', nullptr},
    {"transparency", &n.shadowTransparency, &n.shadow, 0, 0, 100, 0.5f, 'x', nullptr},
    {"softness", &n.shadowSoftness, &n.shadow, 0, 0, 200, 1, 'x', nullptr},
    {"color", &n.shadowColor, &n.shadow, 0, 0, 0, 0, ' ', nullptr},
    {"r", &n.shadowR, &n.shadowColor, 0, 0, 100, 0.5f, 'x', nullptr},
    {"g", &n.shadowG, &n.shadowColor, 0, 0, 100, 0.5f, 'x', nullptr},
    {"b", &n.shadowB, &n.shadowColor, 0, 0, 100, 0.5f, 'x', nullptr},
    {"translate", &n.shadowTranslate, &n.shadow, 0, 0, 0, 0, ' ', nullptr},
    {"x", &n.shadowX, &n.shadowTranslate, 0, Lo, Hi, 1, 'x', &n.shadowY},
    {"y", &n.shadowY, &n.shadowTranslate, 0, Lo, Hi, 1, 'y', &n.shadowX},
    {"rotate", &n.shadowRotate, &n.shadow, 0, Lo, Hi, 0.5f, 'x', nullptr},
    {"scale", &n.shadowScale, &n.shadow, 0, 0, 0, 0, ' ', nullptr},
    {"x", &n.shadowScaleX, &n.shadowScale, 100, Lo, Hi, 0.5f, 'x', &n.shadowScaleY},
    {"y", &n.shadowScaleY, &n.shadowScale, 100, Lo, Hi, 0.5f, 'p', &n.shadowScaleX},
    {"shear", &n.shadowShear, &n.shadow, 0, 0, 0, 0, ' ', nullptr},
    {"x", &n.shadowShearX, &n.shadowShear, 0, Lo, Hi, 0.5f, 'x', &n.shadowShearY},
    {"y", &n.shadowShearY, &n.shadowShear, 0, Lo, Hi, 0.5f, 'p', &n.shadowShearX},
    {"crop", &n.crop, &n.object, 0, 0, 0, 0, ' ', nullptr},
    {"softness", &n.cropSoftness, &n.crop, 0, 0, 0, 1, 'x', nullptr},
    {"left", &n.cropLeft, &n.crop, 0, 0, 0, 1, 'x', &n.cropBottom},
    {"bottom", &n.cropBottom, &n.crop, 0, 0, 0, 1, 'y', &n.cropLeft},
    {"right", &n.cropRight, &n.crop, 0, 0, 0, 1, 'x', &n.cropTop},
    {"top", &n.cropTop, &n.crop, 0, 0, 0, 1, 'y', &n.cropRight},
    {"trackers", &n.trackers, nullptr, 0, 0, 0, 0, ' ', nullptr},
    {"tracker1", &n.tracker1, &n.trackers, 0, 0, 0, 0, ' ', nullptr},
    {"x", &n.tracker1X, &n.tracker1, 0, Lo, Hi, 1, 'x', &n.tracker1Y},
    {"y", &n.tracker1Y, &n.tracker1, 0, Lo, Hi, 1, 'y', &n.tracker1X},
    {"tracker2", &n.tracker2, &n.trackers, 0, 0, 0, 0, ' ', nullptr},
    {"x", &n.tracker2X, &n.tracker2, 0, Lo, Hi, 1, 'x', &n.tracker2Y},
    {"y", &n.tracker2Y, &n.tracker2, 0, Lo, Hi, 1, 'y', &n.tracker2X},
    {"", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr},
};

// ---- the tree ----

void CompBuildChannels() {
  CompEditor = CeAllocate();
  CeSetPointerFunction(CompEditor, PointerGet);
  CeSetPrefFlag(CompEditor, 6, 1);
  // A parent must stand above its children in the table: its slot is read as soon as a child's row
  // is reached, and would still be null if it came later. The camera's x row, for instance, reads
  // the slot filled one row before.
  for (CompChannelDesc* row = CompChannelTable; row->channel; ++row) {
    ChannelStruct* c = ChAllocate(row->name);
    *row->channel = c;
    if (!row->parent) CeAddChannel(CompEditor, c);
    else ChSetFather(c, *row->parent);
    // The callback and the client data both get the table row, which lives as long as the program;
    // the editor reads the drag factor back through it.
    ChSetUpdateCallback(c, CompChannelUpdate, row);
    ChSetClientData(c, row);
  }
  // Defaults and limits wait for a second pass so that the group test sees the finished tree.
  for (CompChannelDesc* row = CompChannelTable; row->channel; ++row) {
    ChannelStruct* c = *row->channel;
    if (ChIsGroup(c)) continue;
    ChSetDefaultValue(c, row->defaultValue);
    ChSetValueClipping(c, 1, row->minimum, row->maximum);
  }
  // The crop rows hold 0 to 0 in the table, so these calls must follow the loop that applied it.
  // Edges are pixel indices: a frame 720 wide gives right = 719 and a softness limit of 360, and
  // the default crop covers the entire frame.
  const float right = float(FrameWidth - 1), top = float(FrameHeight - 1);
  ChSetValueClipping(n.cropSoftness, 1, 0, float(FrameWidth) * 0.5f);
  ChSetValueClipping(n.cropLeft, 1, 0, right);
  ChSetValueClipping(n.cropRight, 1, 0, right);
  ChSetValueClipping(n.cropBottom, 1, 0, top);
  ChSetValueClipping(n.cropTop, 1, 0, top);
  ChSetDefaultValue(n.cropRight, right);
  ChSetDefaultValue(n.cropTop, top);

  // The reset needs the defaults set above, so it cannot move before them.
  ChResetToDefault(CeGetChannel(CompEditor));
  CeSetExposeCallback(CompEditor, CompEditorExpose, nullptr);
  CeSetEditMode(CompEditor, CompEditMode(CompChannelMode));
  CeSetValueUpdateCallback(CompEditor, CompValueUpdate);
  CeSetCurrentFrame(CompEditor, 1.0f);
  CeBackupChannel(CompEditor);
  CompCollapseChannels();
  // Copied last, so the render values start from the finished tree.
  CompRenderValues = ChCopy(CeGetChannel(CompEditor));
}

void CompCollapseChannels() {
  ChannelStruct* root = CeGetChannel(CompEditor);
  // Everything is closed first and then two levels are opened; the other way round, the recursive
  // call would close them again. This leaves object open, with camera and trackers as closed rows
  // beside it.
  ChSetCollapsedRec(root, 1);
  ChSetCollapsed(root, 0);
  ChSetCollapsed(n.object, 0);
}

// ---- evaluation and keys ----

void CompSetFrame(float frame, int32_t evaluate) {
  CeSetCurrentFrame(CompEditor, frame);
  // Without evaluate, just the editor's frame moves and the channel values stay.
  if (!evaluate) return;
  for (const CompChannelDesc* row = CompChannelTable; row->channel; ++row) {
    ChannelStruct* c = *row->channel;
    // An empty channel is passed over and keeps its present value, so a setting made without keys
    // survives a change of frame.
    if (c && !ChIsGroup(c) && ChGetSize(c) > 0) ChSetValue(c, ChGetInterpolatedValue(c, frame));
  }
  // The paths come after the loop, or keyed x and y values would replace the position on the path.
  CompObjectPathUpdate(frame);
  CompCameraPathUpdate(frame);
}

void CompChannelUpdate(ChannelStruct* channel, float frame) {
  if (!channel || ChIsGroup(channel)) return;
  ChSetValue(channel, ChGetInterpolatedValue(channel, frame));
  // A change of speed is followed by a fresh path evaluation, so that x and y do not keep the
  // position found before it.
  if (channel == n.speed) CompObjectPathUpdate(frame);
  else if (channel == n.cameraSpeed) CompCameraPathUpdate(frame);
}

namespace {
// Puts a path's position at the frame into its x and y channels, while the path is on and keyed.
void pathUpdate(int path, ChannelStruct* x, ChannelStruct* y, float frame) {
  ChPathStruct* p = CompPaths[path];
  // With the path off, missing or empty, x and y keep the values they already have.
  if (!CompPathModes[path] || !p || ChPathGetSize(p) <= 0) return;
  float point[3] = {0, 0, 0};
  ChPathEvaluate(p, frame, point);
  ChSetValue(x, point[0]);
  ChSetValue(y, point[1]);
}
}  // namespace

void CompObjectPathUpdate(float frame) { pathUpdate(0, n.x, n.y, frame); }
void CompCameraPathUpdate(float frame) { pathUpdate(1, n.cameraX, n.cameraY, frame); }

void CompKeyChannel(ChannelStruct* channel, float frame) {
  // Both speed channels are turned away here, so a caller may pass them without sorting them out.
  if (!channel || channel == n.speed || channel == n.cameraSpeed) return;
  if (CompPathModes[0] && (channel == n.x || channel == n.y)) {
    // Keying either coordinate stores both as one path key: with the layer at x 40 and y -12,
    // keying x alone at frame 10 adds the point (40, -12), and the x channel itself gets no key.
    const float point[2] = {ChGetCurrentValue(n.x), ChGetCurrentValue(n.y)};
    ChPathAddKey(CompPaths[0], frame, point);
  } else if (CompPathModes[1] && (channel == n.cameraX || channel == n.cameraY)) {
    const float point[2] = {ChGetCurrentValue(n.cameraX), ChGetCurrentValue(n.cameraY)};
    ChPathAddKey(CompPaths[1], frame, point);
  } else {
    ChKey(channel, frame, 1);
  }
}

void CompPathSetTransform() {
  MathMatrix matrix;
  // The parent matrix goes to the layer's path; the camera's path is given none here.
  RenderParentGetMatrix(CompositeRender, matrix);
  ChPathSetTransform(CompPaths[0], matrix);
}

// ---- camera ----

void CompCameraReset() {
  ChCameraSetViewport(CompCamera, FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY);
  // World 0, 0 becomes the frame centre: 720 by 486 gives -360 to 360 and -243 to 243.
  const float w = float(FrameWidth) / 2, h = float(FrameHeight) / 2;
  ChCameraSetOrtho(CompCamera, 0, -w, w, -h, h, 0.1f, 10000.0f);
  const MathVector origin = {0, 0, 0};
  ChCameraSetAutoWorkingPlane(CompCamera, &origin, 0);
  // CompCameraSetup reuses eye.z, so this distance of 100, between the near and far planes, has to
  // be set before it runs.
  ChCameraSetPosition(CompCamera, 0, 0, 100);
  ChCameraSetPointOfInterest(CompCamera, 0, 0, 0);
}

void CompCameraSetup(int32_t target) {
  ChCameraStruct* camera = CompCamera;
  if (!camera) return;
  // Buffer bounds are inclusive, hence the 1: rows 0 to 485 make 486, and h is 243. With Tiles set
  // h is 486, so the view spans twice as much world in each direction.
  const float rows = float(FrameBufferYY - FrameBufferY + 1);
  const float h = Tiles ? rows : rows * 0.5f;
  const float w = h * GraphicsScreenAspectRatio;
  if (target == 0) {
    ChCameraSetViewport(camera, FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY);
    // Both targets share one camera, so the post matrix switched on for the viewer must be
    // switched off again here.
    ChCameraUsePostMatrix(camera, 0);
  } else {
    VuSetViewportExact(1);
    VuSetViewport(ViewingFrameBufferX, ViewingFrameBufferXX, ViewingFrameBufferY, ViewingFrameBufferYY);
    ChCameraSetViewport(camera, ViewingFrameBufferX, ViewingFrameBufferXX, ViewingFrameBufferY,
                        ViewingFrameBufferYY);
    ChCameraUsePostMatrix(camera, 1);
    float correction[16];
    // Read after the viewport calls, so that the correction is taken with the new viewport in
    // place.
    VuGetCorrection(correction);
    MathMatrix post;
    std::memcpy(post, correction, sizeof post);
    ChCameraSetPostMatrix(camera, post);
  }
  // The half-pixel shift puts whole world positions on pixel centres: with h = 243 the rows run
  // from -243.5 to 242.5, and the lowest one is centred on -243.
  ChCameraSetOrtho(camera, 0, -w - 0.5f, w - 0.5f, -h - 0.5f, h - 0.5f, 0.1f, 10000.0f);
  const float x = ChGetCurrentValue(n.cameraX), y = ChGetCurrentValue(n.cameraY);
  // Eye and point of interest get the same x and y, which keeps the view straight along z while
  // panning.
  ChCameraSetPosition(camera, x, y, camera->eye.z);
  ChCameraSetPointOfInterest(camera, x, y, 0);
  ChCameraSetRoll(camera, ChGetCurrentValue(n.cameraRoll));
  // Zoom is held in percent: 100 gives a factor of 1, and the channel's lower limit of 0.1 keeps
  // the factor above zero.
  ChCameraZoom(camera, ChGetCurrentValue(n.cameraZoom) * 0.01f);
  ChCameraSetJitter(camera, 0, 0);
}
