// The DVE's channel tree and its description table, the four cameras, the trackball, the
// fifteen motion paths and how they drive the position channels, and automatic keying.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "channels/chCanvas.h"
#include "channels/chPathDisplay.h"
#include "dve/dve.h"
#include "frames/frames.h"
#include "shell/graphics.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"

// Static initialisation writes the channel table, and DveBuildChannels turns it into a live tree:
// one pass allocates and links the channels, a second sets up the leaves and notes which of them
// each motion path drives. That call also fills the shared state (Slots, Paths, DveChannel, the
// cameras and the path objects), so it must run before the camera, path and trackball functions.
// Playback goes through UpdateCallback, which interpolates a leaf and, on a path's timing channel,
// lets the path write x, y and z. Edits go the other way: DveKeyChannel stores either a key on the
// channel's own curve or one path key holding three coordinates.
ChannelEditorStruct* DveEditor = nullptr;
ChCameraStruct* DveCameras[DveCameraCount] = {};
ChPathStruct* DveMotionPaths[DvePathCount] = {};
ChTrackballStruct* DveTrackball = nullptr;
int32_t DveTrackballTarget = 0;
ChannelStruct* DveRenderValues = nullptr;
ChannelStruct* DveCurrentChannel = nullptr;
DveNamedChannels DveChannel{};

namespace {

// One channel pointer per table row.
ChannelStruct* Slots[DveChannelRows] = {};

// A row's values as the table gives them; unsaid values are the leaf defaults.
struct Values {
  float d = 0, lo = -FLT_MAX, hi = FLT_MAX, s = 1;
  char code = ' ';
  // Zero means no partner, since a row is never paired with itself.
  int partner = 0;  // the partner's row relative to this one: the sibling before or after
  int path = -1;
};

// The table as the rows below write it: parent as a row number (-1 none).
class TableWriter {
 public:
  std::vector<DveChannelDesc> rows;

  // Rows refer to each other by the address of a slot in the fixed Slots array, so a partner may
  // be named before it is added: x at row 5 with partner 1 stores the address of slot 6, which y
  // fills later. A parent has to be added first, because its row number is what the caller passes.
  int add(const char* name, int parent, const Values& v = {}) {
    const int index = int(rows.size());
    rows.push_back({name, &Slots[index], parent < 0 ? nullptr : &Slots[parent], v.d, v.lo, v.hi, v.s,
                    int32_t(v.code), v.partner ? &Slots[index + v.partner] : nullptr, v.path});
    return index;
  }
  // x and y partners of each other, then z.
  void xyz(int parent, Values x, Values y, Values z) {
    x.partner = 1, y.partner = -1;
    add("x", parent, x), add("y", parent, y), add("z", parent, z);
  }
  // A position group of a path: x, y and z partnered in the view, then the path's speed.
  void position(const char* name, int parent, int path, float dx, float dz, char zCode) {
    const int g = add(name, parent);
    xyz(g, {.d = dx, .code = 'x', .path = path}, {.code = 'y', .path = path}, {.d = dz, .code = zCode, .path = path});
    // The speed row carries the path number too, and DveBuildChannels recognises it by name as the
    // path's timing channel. It stays after z because DveKeyChannel takes the group's first three
    // children as the coordinates.
    add("speed", g, {.path = path});
  }
  // rotate (Y, x, x), scale (x, p, x at 100) or shear (x, p, x) groups of the axes, object and shadow.
  void rotate(int parent, float groupStep) {
    const int g = add("rotate", parent, {.s = groupStep});
    // The order of the three leaves matters: DveTrackballExpose writes rotation[0], [1] and [2] to
    // the group's children in turn.
    xyz(g, {.s = 0.5f, .code = 'Y'}, {.s = 0.5f, .code = 'x'}, {.s = 0.5f, .code = 'x'});
  }
  void scaled(const char* name, int parent, float d) {
    const int g = add(name, parent, {.d = d, .s = 0.5f});
    xyz(g, {.d = d, .s = 0.5f, .code = 'x'}, {.d = d, .s = 0.5f, .code = 'p'}, {.d = d, .s = 0.5f, .code = 'x'});
  }
  void colour(const char* name, int parent, float d, float step, float groupStep) {
    const int g = add(name, parent, {.s = groupStep});
    for (const char* c : {"r", "g", "b"}) add(c, g, {.d = d, .lo = 0, .hi = 100, .s = step, .code = 'x'});
  }
};

// Parents are written before their children, because DveBuildChannels links each channel to a
// father it must already have allocated. The names are looked up again by nameChannels and leaf(),
// and the path numbers index PathNames, so a renamed or renumbered row has to be followed there.
std::vector<DveChannelDesc> writeTable() {
  TableWriter t;
  const int camera = t.add("camera", -1);
  // The z default of 722 stands until DveBuildChannels replaces it with DveCameraDistance for the
  // actual frame height.
  t.position("position", camera, 1, 0, 722, 'X');
  t.position("interest", camera, 2, 0, 0, 'X');
  t.add("focal", camera, {.d = 35, .lo = 7.5f, .hi = 2500, .s = 0.5f, .code = 'x'});
  t.add("roll", camera, {.s = 0.5f, .code = 'x'});
  t.add("near", camera, {.d = 1, .lo = 0.001f, .code = 'x'});
  t.add("far", camera, {.d = 10000, .lo = 0.002f, .code = 'x'});

  static const char* const lightNames[8] = {"light1", "light2", "light3", "light4",
                                            "light5", "light6", "light7", "light8"};
  const int lights = t.add("lights", -1);
  for (int n = 0; n < 8; ++n) {
    // The zero limits on this group row are not applied as clipping: DveBuildChannels skips groups
    // when it sets limits and defaults.
    const int light = t.add(lightNames[n], lights, {.lo = 0, .hi = 0, .s = 0});
    t.add("enable", light, {.lo = 0, .hi = 1, .code = 'x'});
    // Lights take paths 3 to 10 and axes 11 to 14, after the object's 0 and the camera's 1 and 2,
    // which together make the fifteen.
    t.position("position", light, 3 + n, 100, 500, 'X');
    const int direction = t.add("direction", light);
    t.xyz(direction, {.s = 0.1f, .code = 'x'}, {.s = 0.1f, .code = 'y'}, {.d = -10, .s = 0.1f, .code = 'x'});
    t.add("spread", direction, {.d = 180, .lo = 0, .hi = 180, .s = 0.5f, .code = 'x'});
    t.add("fall_off", direction, {.lo = 0, .hi = 100, .s = 0.5f, .code = 'x'});
    t.colour("color", light, 100, 1, 1);
  }

  static const char* const axisNames[4] = {"axis1", "axis2", "axis3", "axis4"};
  const int axes = t.add("axes", -1);
  for (int n = 0; n < 4; ++n) {
    const int axis = t.add(axisNames[n], axes);
    const int translate = t.add("translate", axis);
    t.xyz(translate, {.code = 'x', .path = 11 + n}, {.code = 'y', .path = 11 + n}, {.code = 'x', .path = 11 + n});
    t.add("speed", translate, {.path = 11 + n});
    t.rotate(axis, 1);
    t.scaled("scale", axis, 100);
  }

  const int object = t.add("object", -1);
  const int translate = t.add("translate", object);
  t.xyz(translate, {.code = 'x', .path = 0}, {.code = 'y', .path = 0}, {.code = 'x', .path = 0});
  t.add("speed", translate, {.path = 0});
  t.rotate(object, 0.5f);
  t.scaled("scale", object, 100);
  // The offset rows name no path, so their keys go to each channel's own curve.
  const int offset = t.add("offset", object);
  t.xyz(offset, {.code = 'x'}, {.code = 'y'}, {.code = 'X'});
  t.scaled("shear", object, 0);
  const int displacement = t.add("displacement", object);
  t.add("softness", displacement, {.lo = 0, .hi = 200, .code = 'x'});
  t.add("x", displacement, {.code = 'x'});
  t.add("y", displacement, {.code = 'y'});
  t.add("z", displacement, {.code = 'X'});
  const int material = t.add("material", object);
  t.add("transparency", material, {.lo = 0, .hi = 100, .s = 0.5f, .code = 'x'});
  t.add("blur", material, {.lo = 0, .hi = 200, .code = 'x'});
  const int specular = t.add("specular", material);
  t.add("shine", specular, {.lo = 0, .hi = 100, .code = 'x'});
  for (const char* c : {"r", "g", "b"}) t.add(c, specular, {.d = 100, .lo = 0, .hi = 100, .code = 'x'});
  t.colour("ambient", material, 0, 1, 1);
  const int shadow = t.add("shadow", object);
  t.add("transparency", shadow, {.lo = 0, .hi = 100, .s = 0.5f, .code = 'x'});
  t.add("softness", shadow, {.lo = 0, .hi = 200, .code = 'x'});
  t.colour("color", shadow, 0, 0.5f, 0.5f);
  const int shadowTranslate = t.add("translate", shadow);
  t.xyz(shadowTranslate, {.code = 'x'}, {.code = 'y'}, {.code = 'x'});
  t.rotate(shadow, 0.5f);
  t.scaled("scale", shadow, 100);
  t.scaled("shear", shadow, 0);
  const int crop = t.add("crop", object, {.lo = 0});
  t.add("softness", crop, {.lo = 0, .code = 'x'});
  // Left is paired with bottom and right with top, giving two corners of the box. The upper
  // limits, and the defaults of right and top, depend on the frame size and are set in
  // DveBuildChannels.
  t.add("left", crop, {.lo = 0, .code = 'x', .partner = 1});
  t.add("bottom", crop, {.lo = 0, .code = 'y', .partner = -1});
  t.add("right", crop, {.lo = 0, .code = 'x', .partner = 1});
  t.add("top", crop, {.lo = 0, .code = 'y', .partner = -1});
  // The empty name ends both loops over the table. This row counts towards the DveChannelRows + 1
  // entries.
  t.rows.push_back({"", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, -1});
  return t.rows;
}

}  // namespace

// Channels keep pointers to these rows as callback and client data, so the rows must stay in place
// once the tree is built.
DveChannelDesc DveChannelTable[DveChannelRows + 1] = {};
namespace {
// The copy is bounded by the shorter of the two, and the result tells whether the counts agree.
// DveChannelRows has to change with every row added to or taken from writeTable.
const bool DveTableWritten = [] {
  const std::vector<DveChannelDesc> rows = writeTable();
  std::copy_n(rows.begin(), std::min(rows.size(), size_t(DveChannelRows + 1)), DveChannelTable);
  return rows.size() == size_t(DveChannelRows + 1);
}();

// What each path drives: its timing channel and its x, y and z.
struct PathChannels {
  ChannelStruct *timing, *x, *y, *z;
};
// Indexed by path number and filled by the second pass of DveBuildChannels from the rows' path and
// leaf name.
PathChannels Paths[DvePathCount] = {};

// The order is that of the path numbers in the table: entry 0 is the object's translate group, 1
// the camera's position, 2 its interest.
const char* const PathNames[DvePathCount] = {"translation", "eye",        "poi",        "light1_pos", "light2_pos",
                                             "light3_pos",  "light4_pos", "light5_pos", "light6_pos", "light7_pos",
                                             "light8_pos",  "axis1",      "axis2",      "axis3",      "axis4"};

ChannelStruct* byName(const char* fullName) { return ChGetFromFullName(CeGetChannel(DveEditor), fullName); }

// Camera 0 is left for DveSetPerspective; the others become orthographic views from 5000 units
// along z, x and y. With a height of 480 and an aspect of 4/3 they span -320 to 320 by -240 to
// 240. The eyes array has three entries, so DveCameraCount may not exceed four.
void allocateCameras() {
  for (ChCameraStruct*& c : DveCameras) c = ChCameraAllocate();
  const float h = float(FrameBufferYY - FrameBufferY);
  const float halfWidth = h / 2 * GraphicsScreenAspectRatio;
  const MathVector origin = {0, 0, 0};
  const MathVector eyes[3] = {{0, 0, 5000}, {5000, 0, 0}, {0, 5000, 0}};
  for (int i = 1; i < DveCameraCount; ++i) {
    ChCameraSetOrtho(DveCameras[i], i - 1, -halfWidth, halfWidth, -h / 2, h / 2, 1.0f, 100000.0f);
    ChCameraSetPosition(DveCameras[i], eyes[i - 1].x, eyes[i - 1].y, eyes[i - 1].z);
    ChCameraSetAutoWorkingPlane(DveCameras[i], &origin, 0);
  }
}

void allocateTrackball() {
  DveTrackball = ChTrackballAllocate();
  ChTrackballSetPointer(PointerGet);
  ChTrackballSetExposeCallback(DveTrackball, DveTrackballExpose);
}

// Needs the finished tree, since the full names are resolved from the root down through the
// fathers.
void nameChannels() {
  DveNamedChannels& n = DveChannel;
  n.camera = byName("camera");
  n.cameraPosition = byName("camera/position");
  n.cameraInterest = byName("camera/interest");
  n.focal = byName("camera/focal");
  n.roll = byName("camera/roll");
  n.nearPlane = byName("camera/near");
  n.farPlane = byName("camera/far");
  n.lights = byName("lights");
  n.axes = byName("axes");
  n.object = byName("object");
  static const char* const axisRotate[4] = {"axes/axis1/rotate", "axes/axis2/rotate", "axes/axis3/rotate",
                                            "axes/axis4/rotate"};
  for (int i = 0; i < 4; ++i) n.axisRotate[i] = byName(axisRotate[i]);
  n.objectRotate = byName("object/rotate");
  n.shadowRotate = byName("object/shadow/rotate");
  n.shadowSoftness = byName("object/shadow/softness");
  n.materialBlur = byName("object/material/blur");
  n.cropSoftness = byName("object/crop/softness");
  n.cropLeft = byName("object/crop/left");
  n.cropBottom = byName("object/crop/bottom");
  n.cropRight = byName("object/crop/right");
  n.cropTop = byName("object/crop/top");
}

// The leaf's value, 0 when the tree lacks it.
float value(ChannelStruct* c) { return ChGetCurrentValue(c); }

}  // namespace

const DveChannelDesc* DveChannelRow(ChannelStruct* channel) {
  return static_cast<const DveChannelDesc*>(ChGetClientData(channel));
}

float DveCurrentFrame() { return float(DveFrameNumeric.Value); }

void DveBuildChannels() {
  DveEditor = CeAllocate();
  CeSetPointerFunction(DveEditor, PointerGet);
  CeSetPrefFlag(DveEditor, 6, 1);
  allocateCameras();
  allocateTrackball();

  for (DveChannelDesc* row = DveChannelTable; row->name && row->name[0]; ++row) {
    ChannelStruct* c = ChAllocate(row->name);
    *row->channel = c;
    // The father's slot is already filled here, because the table lists parents before children.
    if (!row->parent) CeAddChannel(DveEditor, c);
    else ChSetFather(c, *row->parent);
    ChSetUpdateCallback(c, UpdateCallback, row);
    ChSetClientData(c, row);
  }
  for (DveChannelDesc* row = DveChannelTable; row->name && row->name[0]; ++row) {
    ChannelStruct* c = *row->channel;
    // Asked in a second pass, when each group has received its children.
    if (ChIsGroup(c)) continue;
    ChSetInterpType(c, ChInterpHermite);
    ChSetDefaultValue(c, row->defaultValue);
    ChSetValueClipping(c, 1, row->minimum, row->maximum);
    if (row->path >= 0 && row->path < DvePathCount) {
      PathChannels& p = Paths[row->path];
      const char* name = row->name;
      if (!std::strcmp(name, "speed")) p.timing = c;
      else if (!std::strcmp(name, "x")) p.x = c;
      else if (!std::strcmp(name, "y")) p.y = c;
      else if (!std::strcmp(name, "z")) p.z = c;
    }
  }
  nameChannels();

  // Crop edges are pixel positions, so the last one is the size less one: a 720 by 486 frame gives
  // 719 and 485.
  const float right = float(FrameWidth - 1), top = float(FrameHeight - 1);
  ChSetValueClipping(DveChannel.cropLeft, 1, 0, right);
  ChSetValueClipping(DveChannel.cropRight, 1, 0, right);
  ChSetValueClipping(DveChannel.cropBottom, 1, 0, top);
  ChSetValueClipping(DveChannel.cropTop, 1, 0, top);
  ChSetDefaultValue(DveChannel.cropRight, right);
  ChSetDefaultValue(DveChannel.cropTop, top);
  // Has to follow nameChannels, since DveCameraDistance reads the focal channel's default, and
  // precede the reset below, which turns the defaults into current values.
  ChSetDefaultValue(ChGetByName(DveChannel.cameraPosition, "z"), DveCameraDistance(FrameHeight));
  ChResetToDefault(CeGetChannel(DveEditor));

  CeSetExposeCallback(DveEditor, ExposeCallback, nullptr);
  CeSetEditMode(DveEditor, DveChannelMode);
  ChPathDisplaySetLineStyles(1, 0);

  for (int i = 0; i < DvePathCount; ++i) {
    // The path receives the address of its DvePathModes entry, the same switch that
    // UpdateCallback, DvePathDrive and DveKeyChannel test, so clearing that entry returns x, y and
    // z to their own curves.
    DveMotionPaths[i] = ChPathAllocate(PathNames[i], 3, Paths[i].timing, &DvePathModes[i]);
    DvePathModes[i] = 1;
  }
  ChPathSetSelected(DveMotionPaths[0], 1);

  CeSetCurrentFrame(DveEditor, 1.0f);
  CeBackupChannel(DveEditor);
  DveCollapseChannels();
  // Copied last, so the separate tree of render values starts from the finished defaults.
  DveRenderValues = ChCopy(CeGetChannel(DveEditor));
}

void DveCollapseChannels() {
  ChannelStruct* root = CeGetChannel(DveEditor);
  // The recursive collapse comes first; done afterwards it would close the root and the object
  // again.
  ChSetCollapsedRec(root, 1);
  ChSetCollapsed(root, 0);
  ChSetCollapsed(DveChannel.object, 0);
}

// ---- cameras ----

float DveCameraDistance(int32_t height) {
  // Finds how far the camera must stand for half the picture height plus a margin to fill its half
  // angle. For 486 lines, untiled, at focal 35: 652.05 / 35 is 18.63 degrees, and 243.5 /
  // tan(18.63) is about 722. The focal's default is used, not its current value, so zooming does
  // not move the camera; 35 serves while the channel does not exist yet.
  const double focal = DveChannel.focal ? double(ChGetDefaultValue(DveChannel.focal)) : 35.0;
  const double halfAngle = (652.05 / focal) * std::numbers::pi / 180.0;
  const double margin = Tiles ? 1.0 : 0.5;
  return float((height * 0.5 + margin) / std::tan(halfAngle));
}

void DveSetPerspective(float jitterX, float jitterY) {
  ChCameraStruct* camera = DveCameras[0];
  ChCameraSetViewport(camera, FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY);
  const float focal = value(DveChannel.focal);
  // The full vertical angle in degrees, 1304.1 / focal, is twice the half angle in
  // DveCameraDistance, so the constants belong together. Focal 35 gives 37.26; the channel's
  // limits 7.5 and 2500 give 173.88 and 0.52, both inside the bounds below.
  float fov = float((13041.0 / double(focal)) * 0.1);
  // Held within the angles the projection can take: a focal past the channel's limits either
  // way gives the narrowest or the widest, one below 0 or not a number the narrowest.
  if (!(fov >= 0.5f)) fov = 0.5f;
  // A focal of 0 divides to infinity and is cut to the widest angle here.
  fov = std::min(fov, 179.5f);
  ChCameraSetPerspective(camera, fov, GraphicsScreenAspectRatio, value(DveChannel.nearPlane),
                         value(DveChannel.farPlane));
  ChCameraSetJitter(camera, jitterX, jitterY);
  ChCameraUsePostMatrix(camera, 0);
}

void DveSetupCamera(int32_t inViewer) {
  ChCameraStruct* view = DveCurrentCamera();
  if (!inViewer) {
    ChCameraSetViewport(view, FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY);
    ChCameraUsePostMatrix(view, 0);
    DveSetPerspective(0, 0);
  } else {
    // Must come before the viewer settings: it sets camera 0's viewport to the frame buffer and
    // switches its post matrix off, which would undo the lines below when camera 0 is the current
    // view.
    DveSetPerspective(0, 0);
    VuSetViewportExact(1);
    VuSetViewport(ViewingFrameBufferX, ViewingFrameBufferXX, ViewingFrameBufferY, ViewingFrameBufferYY);
    ChCameraSetViewport(view, ViewingFrameBufferX, ViewingFrameBufferXX, ViewingFrameBufferY,
                        ViewingFrameBufferYY);
    float correction[16];
    VuGetCorrection(correction);
    MathMatrix post;
    std::memcpy(post, correction, sizeof post);
    ChCameraSetPostMatrix(view, post);
    ChCameraUsePostMatrix(view, 1);
  }
  // Camera 0 is placed from the channels in both branches, even while another camera is the
  // current view.
  ChannelStruct* p = DveChannel.cameraPosition;
  ChannelStruct* i = DveChannel.cameraInterest;
  ChCameraSetPosition(DveCameras[0], value(ChGetByName(p, "x")), value(ChGetByName(p, "y")),
                      value(ChGetByName(p, "z")));
  ChCameraSetPointOfInterest(DveCameras[0], value(ChGetByName(i, "x")), value(ChGetByName(i, "y")),
                             value(ChGetByName(i, "z")));
  ChCameraSetRoll(DveCameras[0], value(DveChannel.roll));
}

// ---- updates, paths and keys ----

void UpdateCallback(ChannelStruct* channel, float frame) {
  DveCurrentChannel = CeGetCurrentChannel(DveEditor);
  if (!ChIsGroup(channel)) ChSetValue(channel, ChGetInterpolatedValue(channel, frame));
  // The path runs when its timing channel is updated, and overwrites what interpolation gave x, y
  // and z before it.
  for (int i = 0; i < DvePathCount; ++i)
    if (DvePathModes[i] && Paths[i].timing == channel) DvePathDrive(i, frame);
}

void DvePathDrive(int32_t path, float frame) {
  if (path < 0 || path >= DvePathCount) return;
  ChPathStruct* p = DveMotionPaths[path];
  // A path without keys leaves the coordinates as they are; going on could replace them with the
  // zeros below.
  if (!p || !DvePathModes[path] || ChPathGetSize(p) < 1) return;
  float xyz[3] = {0, 0, 0};
  ChPathEvaluate(p, frame, xyz);
  ChSetValue(Paths[path].x, xyz[0]);
  ChSetValue(Paths[path].y, xyz[1]);
  ChSetValue(Paths[path].z, xyz[2]);
}

void DveKeyChannel(ChannelStruct* channel, int32_t path, float frame) {
  if (!channel) return;
  const char* name = ChGetName(channel);
  // The timing channel of a path gets no key here, whether the path is on or off.
  if (name && !std::strcmp(name, "speed")) return;
  if (path < 0 || path >= DvePathCount || !DvePathModes[path]) {
    ChKey(channel, frame, 1);
    return;
  }
  // With the path on, a group such as "translate" or any other leaf names no coordinate and is
  // ignored.
  if (!name || (std::strcmp(name, "x") && std::strcmp(name, "y") && std::strcmp(name, "z"))) return;
  float xyz[3] = {0, 0, 0};
  // A path key holds the whole point, so the siblings are read as well: with x 10, y 25 and z 30,
  // keying y alone stores (10, 25, 30).
  ChannelStruct* c = ChGetChild(ChGetFather(channel));
  for (int k = 0; k < 3 && c; ++k, c = ChGetBrother(c)) xyz[k] = ChGetCurrentValue(c);
  ChPathAddKey(DveMotionPaths[path], frame, xyz);
}

void DveAutoKey(ChannelStruct* channel) {
  if (DveAutoKeyMode) ChKey(channel, DveCurrentFrame(), 1);
}

// Notes which rotate group the trackball turns: 1 to 4 for the axes, 5 for the object, 6 for the
// shadow, 0 for none. The group itself must be the current channel; selecting one of its leaves
// gives 0. DveTrackballExpose relies on the stored number.
int32_t DveTrackballSelect() {
  ChannelStruct* current = CeGetCurrentChannel(DveEditor);
  DveTrackballTarget = 0;
  if (current) {
    for (int i = 0; i < 4; ++i)
      if (current == DveChannel.axisRotate[i]) DveTrackballTarget = i + 1;
    if (current == DveChannel.objectRotate) DveTrackballTarget = 5;
    if (current == DveChannel.shadowRotate) DveTrackballTarget = 6;
  }
  return DveTrackballTarget != 0;
}

void DveTrackballExpose(ChTrackballStruct* trackball) {
  ChannelStruct* group = nullptr;
  if (DveTrackballTarget >= 1 && DveTrackballTarget <= 4) group = DveChannel.axisRotate[DveTrackballTarget - 1];
  else if (DveTrackballTarget == 5) group = DveChannel.objectRotate;
  else if (DveTrackballTarget == 6) group = DveChannel.shadowRotate;
  if (!group || !trackball) return;
  ChannelStruct* c = ChGetChild(group);
  for (int k = 0; k < 3 && c; ++k, c = ChGetBrother(c)) ChSetValue(c, trackball->rotation[k]);
  // Path -1 sends the key to the group through ChKey, since rotations belong to no motion path.
  if (DveAutoKeyMode) DveKeyChannel(group, -1, DveCurrentFrame());
  ExposeCallback(DveEditor, 1, 1);
}
